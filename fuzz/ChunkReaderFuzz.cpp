// Fuzz target: the chunk stream reader.
//
// Each input is walked as a sequence of nested chunks, once read as written
// ("II") and once swapped ("MM"). Compressed-data chunks (id 1) are inflated
// into a bounded buffer; image blocks (id 12) are read into a bitmap built,
// as the photo reader builds it, from the box and depth the block stores;
// every other chunk has its header read with every field type and its body
// walked as nested chunks. The reader must keep its promises: a chunk that
// begins lies within its parent, Skip lands just past it (so every walk moves
// forward), and a bad chunk stops the walk through the stream's error word.
// A broken promise aborts; a read out of bounds is the sanitizers' to catch.

#include "engine/MMBitmap.h"
#include "engine/UUChunkStream.h"
#include "foundation/UUMemory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Bounds that keep one input cheap: nesting depth, and the largest pixel or
// data block the target allocates.
constexpr int kMaxDepth = 8;
constexpr int64_t kMaxBytes = int64_t{1} << 22;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "chunk reader broke its promise: %s\n", promise);
        std::abort();
    }
}

void ReadCompressed(UUMemory& stream, const UUChunkReader* parent) {
    UUCompressedChunkReader reader;
    if (reader.Begin(stream, parent)) {
        const int32_t count = reader.ByteCount();
        Check(count >= 0, "a valid compressed chunk has a byte count of 0 or more");
        // Room for what the chunk says when that is modest; too little room
        // otherwise, which the reader must refuse without writing.
        const int32_t room = count <= kMaxBytes ? count : 64;
        std::vector<uint8_t> buffer(static_cast<size_t>(room) + 1, 0xA5);
        const bool inflated = reader.Inflate(buffer.data(), room);
        Check(!inflated || count <= room, "inflated only what fits");
        Check(buffer[static_cast<size_t>(room)] == 0xA5, "nothing written beyond the room");
        Check(!inflated || stream.Tell() <= reader.Chunk().End(), "input read only within the chunk");
    }
    reader.Skip();
}

void ReadImage(UUMemory& stream, const UUChunkReader* parent, int32_t start) {
    // Peek at the stored box and depth, as the photo reader has them.
    UUChunkReader peek;
    peek.Begin(stream, kMMImageBlockChunkId, parent);
    int32_t fields[5] = {0, 0, 0, 0, 0};
    peek.ReadHeaderLongs(fields, 5, 0);
    int32_t corner = 0;
    peek.ReadHeaderLongs(&corner, 1, 0);
    if (!stream.IsGood()) return;
    const auto x = [](int32_t word) { return static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFF)); };
    const auto y = [](int32_t word) { return word >> 16; };
    const UUBox box(x(fields[4]), y(fields[4]), x(corner), y(corner));
    const int64_t area = (int64_t{box.fRight} - box.fLeft) * (int64_t{box.fBottom} - box.fTop);
    stream.Seek(start, kUUSeekBegin);
    if (box.fRight > box.fLeft && box.fBottom > box.fTop && area * 4 <= kMaxBytes) {
        UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakeRotatableBitmap(box, fields[2], nullptr);
        if (bitmap.IsSet()) {
            const MMBitmap before = *bitmap;
            const bool read = MMReadImageBlock(stream, *bitmap, parent);
            Check(bitmap->fBounds == before.fBounds && bitmap->fRowStride == before.fRowStride &&
                      bitmap->fPixelBase == before.fPixelBase,
                  "the bitmap keeps its layout");
            Check(!read || bitmap->IsValid(), "a read bitmap is valid");
            return;
        }
    }
    UUChunkReader skip;
    skip.Begin(stream, kMMImageBlockChunkId, parent);
    skip.Skip();
}

// Reads header fields of the kind the identifier picks, so that the input
// steers which readers run. Bytes never end inside a field; the other kinds
// meet stored headers of every length, including ones that end mid-field.
void ReadHeaders(UUChunkReader& reader) {
    bool flags[2];
    char plain[3];
    int8_t signedBytes[1];
    uint8_t bytes[2];
    int16_t shorts[2];
    uint16_t unsignedShorts[1];
    int32_t longs[3];
    uint32_t unsignedLongs[1];
    int64_t doubleLongs[2];
    switch (static_cast<uint32_t>(reader.Id()) % 8) {
    case 4: reader.ReadHeaderBooleans(flags, 2, true); break;
    case 5:
        reader.ReadHeaderShorts(shorts, 2, -2);
        reader.ReadHeaderShorts(unsignedShorts, 1, 2);
        break;
    case 6:
        reader.ReadHeaderLongs(longs, 3, 7);
        reader.ReadHeaderLongs(unsignedLongs, 1, 3);
        break;
    case 7:
        reader.ReadHeaderDoubleLongs(doubleLongs, 2, 4, 5);
        reader.ReadHeaderBytes(signedBytes, 1, -1);
        reader.ReadHeaderLongs(longs, 1, 7);
        break;
    default:
        reader.ReadHeaderBytes(plain, 3, 'x');
        reader.ReadHeaderBytes(bytes, 2, 1);
        break;
    }
}

struct Input {
    uint8_t* fData;
    int32_t fSize;
};

// Walks the chunks from the position to end (the parent's end or the
// stream's size). A body is walked through a stream of its own over the same
// bytes, so that a body that holds no chunks (an error there) still lets the
// walk of its parent go on.
void Walk(const Input& input, UUMemory& stream, const UUChunkReader* parent, int64_t end, int depth) {
    while (stream.IsGood()) {
        const int32_t start = stream.Tell();
        if (start < 0 || start >= end) break;
        UUChunkReader reader;
        reader.Begin(stream, 0, parent);
        if (!stream.IsGood()) break;
        Check(reader.HeaderLength() >= kUUChunkHeadSize && reader.TotalLength() >= reader.HeaderLength(),
              "lengths of a chunk that began are sound");
        Check(reader.End() <= end, "a chunk lies within its parent");
        if (reader.Id() == kUUCompressedChunkId) {
            stream.Seek(start, kUUSeekBegin);
            ReadCompressed(stream, parent);
        } else if (reader.Id() == kMMImageBlockChunkId) {
            stream.Seek(start, kUUSeekBegin);
            ReadImage(stream, parent, start);
        } else {
            ReadHeaders(reader);
            if (reader.SeekData() && depth < kMaxDepth) {
                UUMemory body(input.fData, input.fSize);
                body.SetSwapBytes(stream.SwapBytes());
                body.Seek(stream.Tell(), kUUSeekBegin);
                Walk(input, body, &reader, reader.End(), depth + 1);
            }
            reader.Skip();
        }
        if (stream.IsGood()) {
            Check(stream.Tell() == reader.End(), "Skip lands just past the chunk");
            Check(stream.Tell() > start, "the walk moves forward");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(kMaxBytes)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    for (bool swapped : {false, true}) {
        const Input input{bytes.data(), static_cast<int32_t>(bytes.size())};
        UUMemory stream(input.fData, input.fSize);
        stream.SetSwapBytes(swapped);
        Walk(input, stream, nullptr, input.fSize, 0);
    }
    return 0;
}
