/*
 * Writes and reads length-prefixed chunks on a seekable stream, along with two chunk kinds built
 * on them: a zlib-compressed run of bytes and a bitmap whose pixels are stored as such a run.
 * Writers put placeholders where lengths and counts belong and seek back to fill them in when the
 * chunk closes, so nested writers must close innermost first. Readers check the stored lengths
 * once, when they begin, and afterwards move by absolute positions computed from the chunk's
 * start. Failures collect in the stream's error word, which lets a run of calls go unchecked until
 * one test at the end.
 */
#include "engine/UUChunkStream.h"

#include "engine/MMBitmap.h"
#include "foundation/ALAllocator.h"
#include "platform/Deflate.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// The codec's state is taken from an engine allocator.
void* AllocateCodecMemory(void* context, size_t bytes) {
    // The codec asks for plain bytes without saying what they will hold, so the block gets the
    // strictest fundamental alignment. The context is the allocator that CodecMemoryFrom stored.
    return ALNewBlock(bytes, alignof(std::max_align_t), static_cast<ALAllocator*>(context));
}

void ReleaseCodecMemory(void*, void* block) {
    ALDeleteBlock(block);
}

plat::CodecMemory CodecMemoryFrom(ALAllocator* allocator) {
    plat::CodecMemory memory;
    memory.allocate = &AllocateCodecMemory;
    memory.release = &ReleaseCodecMemory;
    memory.context = allocator;
    return memory;
}

// Moves the stream to an absolute position computed in 64 bits. A position
// outside the 32-bit range is damage.
bool SeekTo(UURandomAccessStream& stream, int64_t position) {
    // Tested first so that an error already on the stream is not replaced by the one below.
    if (!stream.IsGood()) return false;
    // Seek takes 32 bits, so a larger sum must be caught before the cast. A start of 2147483000
    // plus a length of 1000 gives 2147484000, above the limit of 2147483647, and is refused
    // instead of wrapping negative.
    if (position < 0 || position > std::numeric_limits<int32_t>::max()) {
        stream.SetError(kUUErrorMemory);
        return false;
    }
    return stream.Seek(static_cast<int32_t>(position), kUUSeekBegin);
}

// The stream's end (its size), leaving the position where it was; -1 when
// the stream cannot tell.
int64_t StreamEnd(UURandomAccessStream& stream) {
    const int32_t here = stream.Tell();
    int32_t end = -1;
    // Seek's third argument receives the position reached, which at the end of the stream is its
    // size. The second seek restores the caller's place; if either fails, the size is not
    // reported.
    if (here < 0 || !stream.Seek(0, kUUSeekEnd, &end) || !stream.Seek(here, kUUSeekBegin)) return -1;
    return end;
}

// The image block's header: the head plus seven int32 fields and one byte.
constexpr int32_t kImageBlockHeaderLength = kUUChunkHeadSize + 7 * 4 + 1;

// A point as the packed-point reader and writer take it.
struct PackedPoint {
    int32_t x;
    int32_t y;
};

bool Fits16(int32_t value) {
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

} // namespace

// Tests each edge by itself: a right edge of 32767 passes and 32768 does not, however small the
// box is.
bool UUBoxFitsPackedPoints(const UUBox& box) {
    return Fits16(box.fLeft) && Fits16(box.fTop) && Fits16(box.fRight) && Fits16(box.fBottom);
}

// ----------------------------------------------------------------------------
// UUChunkWriter

void UUChunkWriter::Begin(UURandomAccessStream& stream, int32_t id) {
    fStream = &stream;
    // Taken before the head is written, so both lengths count the head's 12 bytes.
    fStart = stream.Tell();
    const int32_t head[3] = {id, id, id};
    stream.WriteLongs(head, 3);
    // Forgets the body position of an earlier chunk, so a reused writer does not carry it over.
    fDataStart = -1;
}

void UUChunkWriter::BeginData() {
    if (fStream != nullptr) fDataStart = fStream->Tell();
}

bool UUChunkWriter::End() {
    if (fStream == nullptr) return false;
    UURandomAccessStream& stream = *fStream;
    const int32_t end = stream.Tell();
    // After an error the positions cannot be relied on, so the head keeps its placeholders.
    if (!stream.IsGood() || fStart < 0 || end < fStart) return stream.IsGood();
    // Without BeginData everything after the head counts as header.
    const int32_t dataStart = fDataStart >= fStart ? fDataStart : end;
    // Both lengths run from the chunk's start. A chunk at 100 with one int32 header field and 50
    // body bytes has its body at 116 and its end at 166, which stores 66 and 16.
    const int32_t lengths[2] = {end - fStart, dataStart - fStart};
    // Steps over the id, which Begin already wrote in its final form.
    if (stream.Seek(fStart + 4, kUUSeekBegin)) {
        stream.WriteLongs(lengths, 2);
        // An enclosing writer takes the stream's position as its own end, so the position must
        // return to the end of this chunk.
        stream.Seek(end, kUUSeekBegin);
    }
    return stream.IsGood();
}

// Measured from the stream's current position, so the result is meaningful while the stream stands
// at the end of what was written. Without an open chunk it is 0.
int32_t UUChunkWriter::SizeSoFar() const {
    if (fStream == nullptr) return 0;
    const int32_t position = fStream->Tell();
    return position >= 0 && fStart >= 0 ? position - fStart : 0;
}

// ----------------------------------------------------------------------------
// UUCompressedChunkWriter

UUCompressedChunkWriter::UUCompressedChunkWriter() : fAllocator(ALDefaultAllocator.load()) {}

UUCompressedChunkWriter::UUCompressedChunkWriter(ALAllocator* allocator) : fAllocator(allocator) {}

UUCompressedChunkWriter::~UUCompressedChunkWriter() = default;

void UUCompressedChunkWriter::Begin(UURandomAccessStream& stream) {
    fChunk.Begin(stream, kUUCompressedChunkId);
    fByteCount = 0;
    // Remembered so that End can replace the 0 written here with the real count. The body is
    // marked right after this field, making the header 16 bytes long.
    fCountPosition = stream.Tell();
    stream.WriteLongs(&fByteCount, 1);
    fChunk.BeginData();
    fDeflater.reset();
    fGood = true;
}

bool UUCompressedChunkWriter::IsGood() const {
    // Before the first Begin both the flag and the stream pointer say no, so Write and StartStream
    // refuse to run.
    return fGood && fChunk.Stream() != nullptr && fChunk.Stream()->IsGood();
}

bool UUCompressedChunkWriter::Fail() {
    fGood = false;
    UURandomAccessStream* stream = fChunk.Stream();
    // An error the stream already holds is kept. The fixed false result lets callers fail and
    // return in one statement.
    if (stream != nullptr && stream->IsGood()) stream->SetError(kUUErrorMemory);
    return false;
}

bool UUCompressedChunkWriter::Drain() {
    // OutputLeft is the free part of the buffer: with 1000 of 1024 bytes left, 24 were produced
    // and are written. The buffer is then handed back empty for the next codec call.
    const size_t produced = sizeof fBuffer - fDeflater->OutputLeft();
    if (produced > 0) fChunk.Stream()->WriteBytes(fBuffer, static_cast<int32_t>(produced));
    fDeflater->SetOutput(fBuffer, sizeof fBuffer);
    return fChunk.Stream()->IsGood();
}

// Shared end of Write and FinishStream. The input must already be set; this drives the codec to
// the end of the zlib stream and then drops it.
bool UUCompressedChunkWriter::RunFinish() {
    // With a fresh 1024-byte buffer each turn every call makes progress, so
    // the loop ends: kOk while output is pending, kStreamEnd when done.
    fDeflater->SetOutput(fBuffer, sizeof fBuffer);
    plat::CodecResult result = plat::CodecResult::kOk;
    do {
        result = fDeflater->Deflate(true);
        // A failed stream write leaves the loop early. Whatever the codec's last result was, the
        // return value is still false, because either the test below fails or IsGood sees the
        // stream's error.
        if (!Drain()) break;
    } while (result == plat::CodecResult::kOk);
    const bool ended = fDeflater->End();
    // An empty pointer is how End knows that the stream was finished.
    fDeflater.reset();
    if (result != plat::CodecResult::kStreamEnd || !ended) return Fail();
    return IsGood();
}

bool UUCompressedChunkWriter::Write(const void* data, int32_t n) {
    // A set fDeflater means an incremental stream is open. The call is refused without marking the
    // writer as failed.
    if (!IsGood() || fDeflater) return false;
    // The limit is written as a subtraction so that the sum cannot overflow. With 2147483000 bytes
    // counted, 647 more are accepted and 648 are refused. Null data is accepted for zero bytes,
    // which still yields a complete, empty zlib stream.
    if (n < 0 || (n > 0 && data == nullptr) || n > std::numeric_limits<int32_t>::max() - fByteCount)
        return Fail();
    fDeflater = std::make_unique<plat::Deflater>(CodecMemoryFrom(fAllocator));
    if (!fDeflater->Start(plat::kDefaultCompressionLevel)) {
        fDeflater.reset();
        return Fail();
    }
    fDeflater->SetInput(data, static_cast<size_t>(n));
    fByteCount += n;
    return RunFinish();
}

// Leaves fDeflater set, which is what WriteBlock and FinishStream test for. It writes nothing to
// the chunk itself.
bool UUCompressedChunkWriter::StartStream() {
    if (!IsGood() || fDeflater) return false;
    fDeflater = std::make_unique<plat::Deflater>(CodecMemoryFrom(fAllocator));
    if (!fDeflater->Start(plat::kDefaultCompressionLevel)) {
        fDeflater.reset();
        return Fail();
    }
    return true;
}

bool UUCompressedChunkWriter::WriteBlock(const void* data, int32_t n) {
    if (!IsGood() || !fDeflater) return false;
    if (n < 0 || (n > 0 && data == nullptr) || n > std::numeric_limits<int32_t>::max() - fByteCount)
        return Fail();
    fDeflater->SetInput(data, static_cast<size_t>(n));
    // Nothing is lost by starting with an empty buffer, since Drain wrote out whatever the
    // previous call produced.
    fDeflater->SetOutput(fBuffer, sizeof fBuffer);
    // Runs until the codec has taken the whole block, so data is not needed after the return. The
    // codec may still hold back output, which comes out with later blocks or in RunFinish.
    while (fDeflater->InputLeft() > 0) {
        const plat::CodecResult result = fDeflater->Deflate(false);
        if (!Drain()) return false;
        if (result != plat::CodecResult::kOk) return Fail();
    }
    // Counted after the block went through completely; the count is of uncompressed bytes.
    fByteCount += n;
    return IsGood();
}

bool UUCompressedChunkWriter::FinishStream() {
    if (!fDeflater) return false;
    // No new data remains; RunFinish asks the codec for what it still holds and for the end of the
    // stream.
    fDeflater->SetInput(nullptr, 0);
    return RunFinish();
}

bool UUCompressedChunkWriter::End() {
    UURandomAccessStream* stream = fChunk.Stream();
    if (stream == nullptr) return false;
    if (fDeflater) {
        // A stream never finished: what was written is not a whole zlib stream.
        fDeflater.reset();
        Fail();
    }
    // Skipped after a failure, including the unfinished stream above, so the count in the file
    // remains the 0 that Begin wrote.
    if (stream->IsGood() && fCountPosition >= 0) {
        const int32_t end = stream->Tell();
        if (stream->Seek(fCountPosition, kUUSeekBegin)) {
            stream->WriteLongs(&fByteCount, 1);
            // fChunk.End reads the stream's position as the chunk's end. Left at the count field,
            // it would store a length that cuts off the compressed data.
            stream->Seek(end, kUUSeekBegin);
        }
    }
    fChunk.End();
    return IsGood();
}

// ----------------------------------------------------------------------------
// UUChunkReader

bool UUChunkReader::Begin(UURandomAccessStream& stream, int32_t expectedId, const UUChunkReader* parent) {
    fStream = &stream;
    // Clears what an earlier chunk left, so a failure below does not leave old lengths behind.
    fValid = false;
    fId = 0;
    fTotalLength = 0;
    fHeaderLength = 0;
    fStart = stream.Tell();
    if (fStart < 0) return false;

    int32_t head[3] = {0, 0, 0};
    if (!stream.ReadLongs(head, 3)) return false;
    fId = head[0];
    fTotalLength = head[1];
    fHeaderLength = head[2];

    // The chunk must lie inside its parent's body, or inside the stream.
    int64_t limit = -1;
    int64_t lowest = 0;
    if (parent != nullptr) {
        // A nested chunk may start no earlier than its parent's body and must end by the parent's
        // end. In a parent at 0 with header length 41 and total length 200, a chunk at 41 may be
        // at most 159 bytes long.
        limit = parent->End();
        lowest = int64_t{parent->fStart} + parent->fHeaderLength;
    } else {
        limit = StreamEnd(stream);
    }
    // Finding the stream's end can itself fail; that error is kept rather than reported as bad
    // lengths.
    if (!stream.IsGood()) return false;
    // The sum is formed in 64 bits, because a stored length near the 32-bit limit would otherwise
    // overflow and slip past the comparison.
    if (fHeaderLength < kUUChunkHeadSize || fTotalLength < fHeaderLength || fStart < lowest ||
        int64_t{fStart} + fTotalLength > limit) {
        stream.SetError(kUUErrorMemory);
        return false;
    }
    // Another identifier is no error: the stream stays good and the checked lengths are kept, so
    // the caller can Skip the chunk.
    fValid = fId == expectedId;
    return IsValid();
}

bool UUChunkReader::IsValid() const {
    return fValid && fStream != nullptr && fStream->IsGood();
}

// Common core of the typed header readers. It works out from the stream's position how many whole
// fields the stored header still has, reads that many through read, and fills the rest with the
// default.
template <class T, class Read>
bool UUChunkReader::ReadHeader(T* destination, int32_t n, T defaultValue, Read read) {
    if (fStream == nullptr) return false;
    UURandomAccessStream& stream = *fStream;
    if (!stream.IsGood() || n <= 0) return stream.IsGood();
    // Held in 64 bits so that n * size below cannot overflow. For booleans the count relies on a
    // bool taking one byte, since one byte is read for each.
    const int64_t size = sizeof(T);
    const int32_t position = stream.Tell();
    if (position < 0) return false;
    // Zero or less once the header is used up; then nothing is read and every requested field
    // takes the default.
    const int64_t remaining = int64_t{fStart} + fHeaderLength - position;
    int64_t k = 0;
    if (remaining > 0) {
        // For three int32 fields, 8 bytes left gives two stored values and one default, while 10
        // bytes left is damage. Asking for two fields with 10 left is fine, as the odd bytes lie
        // beyond the request.
        if (n * size >= remaining && remaining % size != 0) {
            // The stored header ends inside a field.
            stream.SetError(kUUErrorMemory);
            return false;
        }
        k = std::min<int64_t>(remaining / size, n);
        if (!read(destination, static_cast<int32_t>(k))) return false;
    }
    std::fill(destination + k, destination + n, defaultValue);
    return stream.IsGood();
}

bool UUChunkReader::ReadHeaderBooleans(bool* destination, int32_t n, bool defaultValue) {
    return ReadHeader(destination, n, defaultValue, [this](bool* out, int32_t k) {
        // Through bytes, so that the destination only ever holds true or false.
        for (int32_t i = 0; i < k; ++i) {
            uint8_t byte = 0;
            if (!fStream->ReadBytes(&byte, 1)) return false;
            out[i] = byte != 0;
        }
        return true;
    });
}

bool UUChunkReader::ReadHeaderBytes(char* destination, int32_t n, char defaultValue) {
    return ReadHeader(destination, n, defaultValue, [this](char* out, int32_t k) { return fStream->ReadBytes(out, k); });
}

bool UUChunkReader::ReadHeaderBytes(int8_t* destination, int32_t n, int8_t defaultValue) {
    return ReadHeader(destination, n, defaultValue,
                      [this](int8_t* out, int32_t k) { return fStream->ReadBytes(out, k); });
}

bool UUChunkReader::ReadHeaderBytes(uint8_t* destination, int32_t n, uint8_t defaultValue) {
    return ReadHeader(destination, n, defaultValue,
                      [this](uint8_t* out, int32_t k) { return fStream->ReadBytes(out, k); });
}

bool UUChunkReader::ReadHeaderShorts(int16_t* destination, int32_t n, int16_t defaultValue) {
    return ReadHeader(destination, n, defaultValue,
                      [this](int16_t* out, int32_t k) { return fStream->ReadShorts(out, k); });
}

bool UUChunkReader::ReadHeaderShorts(uint16_t* destination, int32_t n, uint16_t defaultValue) {
    return ReadHeader(destination, n, defaultValue,
                      [this](uint16_t* out, int32_t k) { return fStream->ReadShorts(out, k); });
}

bool UUChunkReader::ReadHeaderLongs(int32_t* destination, int32_t n, int32_t defaultValue) {
    return ReadHeader(destination, n, defaultValue,
                      [this](int32_t* out, int32_t k) { return fStream->ReadLongs(out, k); });
}

bool UUChunkReader::ReadHeaderLongs(uint32_t* destination, int32_t n, uint32_t defaultValue) {
    return ReadHeader(destination, n, defaultValue,
                      [this](uint32_t* out, int32_t k) { return fStream->ReadLongs(out, k); });
}

bool UUChunkReader::ReadHeaderDoubleLongs(int64_t* destination, int32_t n, uint32_t defaultLow,
                                          uint32_t defaultHigh) {
    // Combined as unsigned values, so the low half is not sign-extended into the high one. High 1
    // and low 5 give 4294967301; all bits set in both give -1.
    const int64_t defaultValue = static_cast<int64_t>((uint64_t{defaultHigh} << 32) | defaultLow);
    return ReadHeader(destination, n, defaultValue,
                      [this](int64_t* out, int32_t k) { return fStream->ReadDoubleLongs(out, k); });
}

bool UUChunkReader::SeekData() {
    if (fStream == nullptr || fStart < 0) return false;
    // Computed from the chunk's start, not from the current position, so unread header fields do
    // not matter and the call can be repeated.
    return SeekTo(*fStream, int64_t{fStart} + fHeaderLength);
}

// Does not ask for a valid reader, so it also passes chunks with another identifier or with
// contents rejected through Invalidate.
bool UUChunkReader::Skip() {
    if (fStream == nullptr || fStart < 0) return false;
    return SeekTo(*fStream, End());
}

// ----------------------------------------------------------------------------
// UUCompressedChunkReader

UUCompressedChunkReader::UUCompressedChunkReader() : fAllocator(ALDefaultAllocator.load()) {}

UUCompressedChunkReader::UUCompressedChunkReader(ALAllocator* allocator) : fAllocator(allocator) {}

bool UUCompressedChunkReader::Begin(UURandomAccessStream& stream, const UUChunkReader* parent) {
    fByteCount = 0;
    fInflated = false;
    // Another chunk is only skipped: its header is none of this reader's
    // business.
    if (fChunk.Begin(stream, kUUCompressedChunkId, parent)) {
        // A header of just the 12-byte head has no count, which then reads as 0.
        fChunk.ReadHeaderLongs(&fByteCount, 1, 0);
        if (stream.IsGood() && fByteCount < 0) stream.SetError(kUUErrorMemory);
    }
    fChunk.SeekData();
    return IsValid();
}

// Both kinds of failure make this reader invalid. Only damage also stops the stream; otherwise the
// caller can Skip and go on with the next chunk.
bool UUCompressedChunkReader::Fail(bool damaged) {
    UURandomAccessStream* stream = fChunk.Stream();
    if (damaged && stream != nullptr && stream->IsGood()) stream->SetError(kUUErrorMemory);
    fChunk.Invalidate();
    return false;
}

bool UUCompressedChunkReader::Inflate(void* destination, int32_t capacity) {
    if (!IsValid() || fInflated) return false;
    // Set before any check, so a failed attempt also uses up the one call; the position may no
    // longer be at the start of the body.
    fInflated = true;
    UURandomAccessStream& stream = *fChunk.Stream();
    // Too little room is the caller's matter, not damage: the stream stays good.
    if (fByteCount > capacity || (fByteCount > 0 && destination == nullptr)) return Fail(false);

    const int32_t position = stream.Tell();
    int64_t left = fChunk.End() - position; // compressed bytes up to the chunk's end
    if (position < 0 || left < 0) return Fail(true);

    // The output is set to exactly the announced byte count, so the codec cannot write past it
    // even if the data would inflate to more.
    plat::Inflater inflater(CodecMemoryFrom(fAllocator));
    if (!inflater.Start()) return Fail(true);
    uint8_t none = 0; // an output place for an empty result
    inflater.SetOutput(fByteCount > 0 ? destination : &none, static_cast<size_t>(fByteCount));

    // Input comes in buffers of 1024 bytes, never from beyond the chunk.
    auto refill = [&]() {
        // With 2500 compressed bytes the turns bring 1024, 1024, 452 and then 0. The empty turn
        // still succeeds, and the codec then reports that it cannot go on, which ends the loop.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, sizeof fInput));
        if (n > 0 && !stream.ReadBytes(fInput, n)) return false;
        left -= n;
        inflater.SetInput(fInput, static_cast<size_t>(n));
        return true;
    };
    // Every kOk step consumed input or produced output, and both are
    // bounded, so the loop ends: at the stream's end, at an error, or with
    // kNoProgress once the input is used up or the output is full.
    bool readable = refill();
    // Starts as an error so that a failed first read, which skips the loop, is not taken for
    // success.
    plat::CodecResult result = plat::CodecResult::kError;
    while (readable) {
        result = inflater.Inflate();
        if (result != plat::CodecResult::kOk) break;
        if (inflater.InputLeft() == 0) readable = refill();
    }
    const bool ended = inflater.End();
    // Reaching the end of the zlib stream is not enough: data announced as 100 bytes that ends
    // after 90 is damage.
    if (result != plat::CodecResult::kStreamEnd || !ended ||
        inflater.TotalOut() != static_cast<uint64_t>(fByteCount))
        return Fail(true);
    return IsValid();
}

// ----------------------------------------------------------------------------
// Image block

bool MMWriteImageBlock(UURandomAccessStream& stream, const MMRotatableBitmapWithPixels& bitmap) {
    // Every check comes before the first write, so a refused bitmap leaves the stream good and
    // unchanged.
    if (!stream.IsGood()) return false;
    const UUBox& box = bitmap.fBounds;
    const int64_t height = int64_t{box.fBottom} - box.fTop;
    // The packed points hold 16-bit coordinates: a larger box would come back
    // as another box.
    if (!bitmap.IsValid() || bitmap.fRowStride <= 0 || !UUBoxFitsPackedPoints(box) ||
        height * bitmap.fRowStride > std::numeric_limits<int32_t>::max())
        return false;

    UUChunkWriter chunk;
    chunk.Begin(stream, kMMImageBlockChunkId);
    // The order and widths of the fields from here to BeginData must match MMReadImageBlock, which
    // reads them without defaults. They take 29 bytes, for a header length of 41 with the head.
    const int32_t format[4] = {bitmap.fBitsPerPixel, static_cast<int32_t>(bitmap.fBytesPerPixel),
                               bitmap.fDepthCode, bitmap.fTransferMode};
    stream.WriteLongs(format, 4);
    const PackedPoint corners[2] = {{box.fLeft, box.fTop}, {box.fRight, box.fBottom}};
    UUWritePackedPoints(stream, corners, 2);
    stream.WriteLongs(&bitmap.fRowStride, 1);
    stream.WriteBytes(&bitmap.fSquareTurn, 1);
    chunk.BeginData();

    UUCompressedChunkWriter pixels;
    pixels.Begin(stream);
    // The cast cannot lose bits because the product was checked above: 480 rows of 2560 bytes make
    // 1228800. A failure here needs no test, since End reports it.
    pixels.Write(bitmap.fPixelBase, static_cast<int32_t>(height * bitmap.fRowStride));
    const bool written = pixels.End();
    // Follows pixels.End, so that the block's total length includes the whole nested chunk.
    chunk.End();
    return written && stream.IsGood();
}

bool MMReadImageBlock(UURandomAccessStream& stream, MMRotatableBitmapWithPixels& bitmap, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kMMImageBlockChunkId, parent)) {
        // Passes a block with another identifier; if the stream is in error, this does nothing.
        chunk.Skip();
        return false;
    }
    // The fields are read plainly, so the stored header must hold all of them.
    if (chunk.HeaderLength() < kImageBlockHeaderLength) {
        stream.SetError(kUUErrorMemory);
        return false;
    }
    int32_t format[4] = {0, 0, 0, 0};
    PackedPoint corners[2] = {{0, 0}, {0, 0}};
    int32_t rowStride = 0;
    uint8_t squareTurn = 0;
    // The reads go untested because a stream in error ignores the later ones; the single test
    // after SeekData covers them all.
    stream.ReadLongs(format, 4);
    UUReadPackedPoints(stream, corners, 2);
    stream.ReadLongs(&rowStride, 1);
    stream.ReadBytes(&squareTurn, 1);
    chunk.SeekData();
    if (!stream.IsGood()) return false;

    // The stored description, over the bitmap's pixels.
    MMBitmap stored = bitmap;
    // The file's values go into a copy, so bitmap keeps its description if any check fails.
    stored.fBitsPerPixel = format[0];
    stored.fBytesPerPixel = static_cast<uint32_t>(format[1]);
    stored.fDepthCode = format[2];
    stored.fTransferMode = format[3];
    stored.fBounds = UUBox(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    stored.fRowStride = rowStride;

    // Room in the bitmap's block from pixelBase on.
    int64_t room = -1;
    const uint8_t* block = bitmap.fPixelBlock;
    if (block != nullptr && bitmap.fPixelBase >= block) {
        // Rows may start inside the block: with 1000 bytes in the block and the base at offset
        // 200, the room is 800. A base outside the block leaves room at -1, which is refused
        // below.
        const int64_t offset = bitmap.fPixelBase - block;
        const int64_t count = static_cast<int64_t>(ALArrayCount(block));
        if (offset <= count) room = count - offset;
    }
    const int64_t height = int64_t{stored.fBounds.fBottom} - stored.fBounds.fTop;
    // The block was made for the bitmap's own layout (quarter turns rely on
    // it too), so the stored one must be that layout.
    const bool sameLayout = stored.fBounds == bitmap.fBounds && stored.fDepthCode == bitmap.fDepthCode &&
                            stored.fBitsPerPixel == bitmap.fBitsPerPixel &&
                            stored.fBytesPerPixel == bitmap.fBytesPerPixel && rowStride == bitmap.fRowStride &&
                            squareTurn == bitmap.fSquareTurn;
    // The product is formed in 64 bits, so a large stored stride cannot overflow and appear to
    // fit.
    if (!stored.IsValid() || rowStride <= 0 || !sameLayout || room < 0 || height * rowStride > room) {
        stream.SetError(kUUErrorMemory);
        return false;
    }

    UUCompressedChunkReader pixels;
    bool inflated = false;
    // Passing the block as parent confines the pixel chunk to this block's body.
    if (pixels.Begin(stream, &chunk)) {
        // The capacity is all the room from the pixel base on, capped because the parameter has 32
        // bits.
        inflated = pixels.Inflate(bitmap.fPixelBase, static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX)));
    }
    // A byte count too large for the block is damage here.
    if (!inflated && stream.IsGood() && pixels.Chunk().Id() == kUUCompressedChunkId)
        stream.SetError(kUUErrorMemory);
    pixels.Skip();
    const bool valid = chunk.IsValid() && inflated;
    // Moves to the end of the block by its own length, wherever the nested chunk left the stream.
    chunk.Skip();
    if (!valid || !stream.IsGood()) return false;
    // The other description fields were found equal to the stored ones, so this is the one left to
    // copy. After a failed Inflate the pixels may be partly overwritten although the description
    // is unchanged.
    bitmap.fTransferMode = stored.fTransferMode;
    return true;
}

// ----------------------------------------------------------------------------
// Boxes

bool UUReadBoxes(UUReader& stream, UUBox* boxes, int32_t n) {
    for (int32_t i = 0; i < n && stream.IsGood(); ++i) {
        // Read into a local array first, so a failed read does not leave a box half changed.
        int32_t values[4];
        if (!stream.ReadLongs(values, 4)) break;
        boxes[i] = UUBox(values[0], values[1], values[2], values[3]);
    }
    return stream.IsGood();
}

bool UUWriteBoxes(UUWriter& stream, const UUBox* boxes, int32_t n) {
    for (int32_t i = 0; i < n && stream.Error() == kUUErrorNone; ++i) {
        // The same order as UUReadBoxes expects. Each box takes 16 bytes, so three boxes take 48,
        // and no count is stored: the reader must know n.
        const int32_t values[4] = {boxes[i].fLeft, boxes[i].fTop, boxes[i].fRight, boxes[i].fBottom};
        stream.WriteLongs(values, 4);
    }
    return stream.Error() == kUUErrorNone;
}
