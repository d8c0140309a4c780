#pragma once
// The chunk stream: the container format of project files and of the photos
// stored in them. A chunk is a self-describing region of a random-access
// stream; a reader can test its identifier, read the header fields it knows
// (fields the stored header lacks take defaults), go to the body, and skip to
// the chunk's end whether or not it understood it.
//
// Layout of one chunk at stream position S (every integer 32 bits, written
// little-endian; read swapped after an "MM" byte-order mark):
//
//   offset         field
//   0              id             chosen by the chunk's owner
//   4              total length   bytes from S to the chunk's end, head included
//   8              header length  bytes from S to the body, head included (>= 12)
//   12             header fields  up to S + header length
//   header length  body           up to S + total length; may hold nested chunks
//
// Also here: the compressed-data chunk (id 1: header = the uncompressed byte
// count, body = one zlib stream) and the image block (id 12: one bitmap
// description and its pixels in a compressed-data chunk).
//
// Damaged data: a reader checks 12 <= header length <= total length and that
// the chunk ends within what its parent chunk (or the stream) holds; a chunk
// that fails stores -1 in the stream's error word, after which every
// operation does nothing (UUStream.h). So Skip always moves forward when the
// stream is good, and no read leaves the parent.
//
// Threads: writers and readers are used by the thread that owns the stream.
// They keep a pointer to the stream (not owned), which must outlive them.

#include "engine/UUBox.h"
#include "foundation/UUStream.h"

#include <cstdint>
#include <memory>

class ALAllocator;
class MMRotatableBitmapWithPixels;

namespace plat {
class Deflater;
}

// Identifiers of the chunks defined here.
inline constexpr int32_t kUUCompressedChunkId = 1;
inline constexpr int32_t kMMImageBlockChunkId = 12;

// Bytes of a chunk's head (id and the two lengths): the smallest header length.
inline constexpr int32_t kUUChunkHeadSize = 12;

// The size of the compressed chunks' input and output buffers.
inline constexpr int32_t kUUCompressedBufferSize = 1024;

// ----------------------------------------------------------------------------
// Writing

// One open chunk. Chunks nest: open a second writer on the same stream while
// the first is open and close it first.
class UUChunkWriter {
public:
    UUChunkWriter() = default;
    UUChunkWriter(const UUChunkWriter&) = delete;
    UUChunkWriter& operator=(const UUChunkWriter&) = delete;

    // Opens a chunk at the stream's position: writes id three times (the
    // second and third words hold the places of the two lengths).
    void Begin(UURandomAccessStream& stream, int32_t id);
    // Marks the start of the body. Called after the header fields; a chunk
    // without header fields calls it right after Begin.
    void BeginData();
    // Writes the two lengths into the head and returns to the chunk's end.
    // A writer that never called BeginData gets an empty body. Returns the
    // stream's state.
    bool End();
    // Bytes written since Begin.
    int32_t SizeSoFar() const;

    UURandomAccessStream* Stream() const { return fStream; }

private:
    int32_t fStart = -1;     // position of the head
    int32_t fDataStart = -1; // position of the body; -1 until BeginData
    UURandomAccessStream* fStream = nullptr;
};

// A compressed-data chunk: Begin, then either one Write of all the data or
// StartStream, WriteBlock as often as needed and FinishStream; End last.
// A failure of the codec (no memory for its state, an unfinished stream)
// clears the writer's good flag and stores -1 in the stream's error word, so
// owners that test the stream at the end see it.
class UUCompressedChunkWriter {
public:
    // The codec's state comes from the process's default allocator.
    UUCompressedChunkWriter();
    // The codec's state comes from allocator (null: the standard heap).
    explicit UUCompressedChunkWriter(ALAllocator* allocator);
    ~UUCompressedChunkWriter();
    UUCompressedChunkWriter(const UUCompressedChunkWriter&) = delete;
    UUCompressedChunkWriter& operator=(const UUCompressedChunkWriter&) = delete;

    // Opens chunk 1 with a byte count of 0 as its header field.
    void Begin(UURandomAccessStream& stream);
    // Compresses n bytes as one whole zlib stream. Returns whether the writer
    // and the stream are good.
    bool Write(const void* data, int32_t n);

    // The incremental form: one zlib stream from several blocks.
    bool StartStream();
    bool WriteBlock(const void* data, int32_t n);
    bool FinishStream();

    // Stores the byte count and closes the chunk. A stream still open here
    // (no FinishStream) was cut short: the writer fails. Returns whether the
    // writer and the stream are good.
    bool End();

    bool IsGood() const;
    int32_t ByteCount() const { return fByteCount; }

private:
    bool Fail();
    bool Drain(); // writes the output buffer's contents and empties it
    bool RunFinish();

    UUChunkWriter fChunk;
    int32_t fCountPosition = -1;
    int32_t fByteCount = 0;
    uint8_t fBuffer[kUUCompressedBufferSize];
    std::unique_ptr<plat::Deflater> fDeflater; // held by the incremental form only
    bool fGood = false;
    ALAllocator* fAllocator;
};

// ----------------------------------------------------------------------------
// Reading

class UUChunkReader {
public:
    UUChunkReader() = default;
    UUChunkReader(const UUChunkReader&) = delete;
    UUChunkReader& operator=(const UUChunkReader&) = delete;

    // Reads the head at the stream's position; the reader is valid when the
    // identifier equals expectedId. parent is the chunk whose body holds this
    // one (null: the stream's top level). Lengths that break the layout, or a
    // chunk that does not end within its parent (or the stream), store -1 in
    // the stream's error word. The stream then stands at the first header
    // field. Returns IsValid.
    bool Begin(UURandomAccessStream& stream, int32_t expectedId, const UUChunkReader* parent = nullptr);
    // The identifier matched and the stream is good.
    bool IsValid() const;

    // Reads n header fields of one type at the current position (fields are
    // read in the order written, right after Begin). The stored header may be
    // shorter than n fields: the missing ones take defaultValue; it may be
    // longer: SeekData passes the rest. A stored header that ends inside a
    // field stores -1 in the error word and reads nothing. Each returns the
    // stream's state; nothing is read or changed while it is in error.
    bool ReadHeaderBooleans(bool* destination, int32_t n, bool defaultValue); // non-zero byte = true
    bool ReadHeaderBytes(char* destination, int32_t n, char defaultValue);
    bool ReadHeaderBytes(int8_t* destination, int32_t n, int8_t defaultValue);
    bool ReadHeaderBytes(uint8_t* destination, int32_t n, uint8_t defaultValue);
    bool ReadHeaderShorts(int16_t* destination, int32_t n, int16_t defaultValue);
    bool ReadHeaderShorts(uint16_t* destination, int32_t n, uint16_t defaultValue);
    bool ReadHeaderLongs(int32_t* destination, int32_t n, int32_t defaultValue);
    bool ReadHeaderLongs(uint32_t* destination, int32_t n, uint32_t defaultValue);
    // The default is given as its low and high 32-bit halves.
    bool ReadHeaderDoubleLongs(int64_t* destination, int32_t n, uint32_t defaultLow, uint32_t defaultHigh);

    // Moves to the body, whatever was read of the header.
    bool SeekData();
    // Moves just past the chunk, also when the identifier did not match.
    bool Skip();

    // Leaves the reader invalid (an owner found the chunk's contents
    // damaged); Skip still moves past the chunk.
    void Invalidate() { fValid = false; }

    int32_t Id() const { return fId; }
    int32_t TotalLength() const { return fTotalLength; }
    int32_t HeaderLength() const { return fHeaderLength; }
    int32_t Start() const { return fStart; }
    // The position just past the chunk.
    int64_t End() const { return int64_t{fStart} + fTotalLength; }
    UURandomAccessStream* Stream() const { return fStream; }

private:
    template <class T, class Read>
    bool ReadHeader(T* destination, int32_t n, T defaultValue, Read read);

    int32_t fId = 0;
    int32_t fTotalLength = 0;
    int32_t fHeaderLength = 0;
    int32_t fStart = -1;
    UURandomAccessStream* fStream = nullptr;
    bool fValid = false;
};

// Reads a compressed-data chunk: Begin, Inflate once, Skip.
class UUCompressedChunkReader {
public:
    UUCompressedChunkReader();
    explicit UUCompressedChunkReader(ALAllocator* allocator);
    UUCompressedChunkReader(const UUCompressedChunkReader&) = delete;
    UUCompressedChunkReader& operator=(const UUCompressedChunkReader&) = delete;

    // Begins chunk 1 (as UUChunkReader::Begin), reads the byte count and moves
    // to the body. A negative byte count is damage (-1). Returns IsValid.
    bool Begin(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);
    // Decompresses the body into destination, which has room for capacity
    // bytes. Input is read only up to the chunk's end. Fails, leaving the
    // reader invalid, when the byte count exceeds capacity (the stream stays
    // good) and when the data is not one whole zlib stream of exactly the byte
    // count, or the codec has no memory (-1 in the error word). Returns
    // IsValid.
    bool Inflate(void* destination, int32_t capacity);
    bool Skip() { return fChunk.Skip(); }

    bool IsValid() const { return fChunk.IsValid(); }
    int32_t ByteCount() const { return fByteCount; }
    const UUChunkReader& Chunk() const { return fChunk; }

private:
    bool Fail(bool damaged);

    UUChunkReader fChunk;
    int32_t fByteCount = 0;
    uint8_t fInput[kUUCompressedBufferSize];
    ALAllocator* fAllocator;
    bool fInflated = false;
};

// ----------------------------------------------------------------------------
// Image block (chunk 12)
//
// Header fields in order: bitsPerPixel, bytesPerPixel, depthCode,
// transferMode (int32 each); the bounds' top-left and bottom-right points
// (packed: y in the high 16 bits, x in the low 16); rowStride (int32);
// squareTurn (1 byte). Body: a compressed-data chunk of height x rowStride
// bytes from pixelBase.

// Whether box's corners fit the 16-bit coordinates of packed points (the
// form image blocks and photo records store their bounds in).
bool UUBoxFitsPackedPoints(const UUBox& box);

// Writes bitmap as an image block. Only a valid bitmap with a positive
// rowStride and bounds within 16-bit coordinates is written; otherwise
// nothing is written and the result is false. Returns the stream's state.
bool MMWriteImageBlock(UURandomAccessStream& stream, const MMRotatableBitmapWithPixels& bitmap);

// Reads an image block into bitmap, which must already own a pixel block made
// for the stored bounds and depth (MMMakeRotatableBitmap). Succeeds only when
// the block is chunk 12, its stored description is valid and equals the
// bitmap's layout (bounds, format, rowStride, squareTurn; the transfer mode
// is taken from the file), and its compressed pixels inflate to a byte count
// that fits the bitmap's block. A block whose description or pixels are
// damaged stores -1 in the stream's error word. Nothing is ever written
// outside the bitmap's block, and the bitmap's description changes only on
// success. The stream stands after the block unless it is in error.
bool MMReadImageBlock(UURandomAccessStream& stream, MMRotatableBitmapWithPixels& bitmap,
                      const UUChunkReader* parent = nullptr);

// n boxes as four int32 each (left, top, right, bottom), in the stream's
// byte order. Each returns the stream's state; a count of 0 or below moves
// nothing. Reading stops at the first failure (later boxes keep their
// values).
bool UUReadBoxes(UUReader& stream, UUBox* boxes, int32_t n);
bool UUWriteBoxes(UUWriter& stream, const UUBox* boxes, int32_t n);
