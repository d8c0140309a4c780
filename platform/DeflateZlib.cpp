/*
 * Runs zlib's streaming calls behind the Deflater and Inflater objects. Start initialises the
 * z_stream, SetInput and SetOutput write its ranges, and each step makes one library call and
 * translates the result code. zlib itself advances the remaining counts, which InputLeft and
 * OutputLeft simply read. fStarted guards every library call that needs an open stream, and
 * ensures that the codec state is released once, by End or by the destructor.
 */
#include "platform/Deflate.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>

namespace plat {
namespace {

// A positive value selects the zlib wrapper; zlib takes negative values to mean raw deflate data.
// For inflating, 15 accepts streams written with any smaller window too.
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

// The opaque pointer is the address of the stream's own CodecMemory. A null result makes zlib give
// up with Z_MEM_ERROR.
voidpf Allocate(voidpf opaque, uInt items, uInt size) {
    const CodecMemory* memory = static_cast<const CodecMemory*>(opaque);
    const size_t bytes = static_cast<size_t>(items) * size; // both below 2^32: no overflow in 64 bits
    if (memory->allocate != nullptr) return memory->allocate(memory->context, bytes);
    return std::malloc(bytes);
}

// Chooses by the release pointer alone, so a CodecMemory must set both functions or neither;
// otherwise a block would return to a heap it did not come from.
void Release(voidpf opaque, voidpf block) {
    const CodecMemory* memory = static_cast<const CodecMemory*>(opaque);
    if (memory->release != nullptr) {
        memory->release(memory->context, block);
    } else {
        std::free(block);
    }
}

CodecResult FromZlib(int result) {
    switch (result) {
    case Z_OK: return CodecResult::kOk;
    case Z_STREAM_END: return CodecResult::kStreamEnd;
    // Z_BUF_ERROR is not fatal in zlib: the stream goes on once it has more input or room.
    case Z_BUF_ERROR: return CodecResult::kNoProgress;
    case Z_DATA_ERROR: return CodecResult::kDataError;
    case Z_NEED_DICT: return CodecResult::kDataError; // no stream of ours uses a preset dictionary
    case Z_MEM_ERROR: return CodecResult::kMemoryError;
    default: return CodecResult::kError;
    }
}

// zlib counts in 32-bit units: a larger range is handed over in its first
// 4 GB, and the caller sees the rest as still left.
uInt Clamp(size_t n) { return n > UINT_MAX ? UINT_MAX : static_cast<uInt>(n); }

// The state both directions share.
struct Stream {
    explicit Stream(const CodecMemory& memory) : fMemory(memory) {
        fStream.zalloc = &Allocate;
        fStream.zfree = &Release;
        // zlib keeps this address until the stream ends, so the object must not move. Holding Impl
        // through a unique_ptr keeps it in place.
        fStream.opaque = &fMemory;
    }
    void SetInput(const void* data, size_t n) {
        fStream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        // A null pointer counts as an empty range, whatever n says.
        fStream.avail_in = data != nullptr ? Clamp(n) : 0;
    }
    void SetOutput(void* buffer, size_t n) {
        fStream.next_out = static_cast<Bytef*>(buffer);
        fStream.avail_out = buffer != nullptr ? Clamp(n) : 0;
    }

    CodecMemory fMemory;
    z_stream fStream{};
    bool fStarted = false;
};

} // namespace

// ----------------------------------------------------------------------------
// Deflater

struct Deflater::Impl : Stream {
    using Stream::Stream;
};

Deflater::Deflater(const CodecMemory& memory) : fImpl(std::make_unique<Impl>(memory)) {}

Deflater::~Deflater() {
    if (fImpl->fStarted) deflateEnd(&fImpl->fStream);
}

bool Deflater::Start(int32_t level) {
    if (fImpl->fStarted) return false;
    // On failure zlib has already freed what it allocated, so there is nothing to end when
    // fStarted stays false.
    fImpl->fStarted = deflateInit2(&fImpl->fStream, level, Z_DEFLATED, kWindowBits, kMemoryLevel,
                                   Z_DEFAULT_STRATEGY) == Z_OK;
    return fImpl->fStarted;
}

void Deflater::SetInput(const void* data, size_t n) { fImpl->SetInput(data, n); }
void Deflater::SetOutput(void* buffer, size_t n) { fImpl->SetOutput(buffer, n); }
size_t Deflater::InputLeft() const { return fImpl->fStream.avail_in; }
size_t Deflater::OutputLeft() const { return fImpl->fStream.avail_out; }
bool Deflater::IsStarted() const { return fImpl->fStarted; }

CodecResult Deflater::Deflate(bool finish) {
    if (!fImpl->fStarted) return CodecResult::kError;
    // Once finish has been passed, each later step must pass it too until kStreamEnd; zlib rejects
    // a return to Z_NO_FLUSH.
    return FromZlib(deflate(&fImpl->fStream, finish ? Z_FINISH : Z_NO_FLUSH));
}

bool Deflater::End() {
    if (!fImpl->fStarted) return false;
    // Cleared before the call because deflateEnd frees the state even when it reports an
    // unfinished stream; the destructor must not end it again.
    fImpl->fStarted = false;
    return deflateEnd(&fImpl->fStream) == Z_OK;
}

// ----------------------------------------------------------------------------
// Inflater

struct Inflater::Impl : Stream {
    using Stream::Stream;
};

Inflater::Inflater(const CodecMemory& memory) : fImpl(std::make_unique<Impl>(memory)) {}

Inflater::~Inflater() {
    if (fImpl->fStarted) inflateEnd(&fImpl->fStream);
}

bool Inflater::Start() {
    if (fImpl->fStarted) return false;
    // inflateInit reads next_in and avail_in; nothing is there yet.
    fImpl->fStream.next_in = nullptr;
    // Input set before Start is dropped here, so SetInput must follow Start; an output buffer set
    // earlier stays.
    fImpl->fStream.avail_in = 0;
    fImpl->fStarted = inflateInit2(&fImpl->fStream, kWindowBits) == Z_OK;
    return fImpl->fStarted;
}

void Inflater::SetInput(const void* data, size_t n) { fImpl->SetInput(data, n); }
void Inflater::SetOutput(void* buffer, size_t n) { fImpl->SetOutput(buffer, n); }
size_t Inflater::InputLeft() const { return fImpl->fStream.avail_in; }
size_t Inflater::OutputLeft() const { return fImpl->fStream.avail_out; }
uint64_t Inflater::TotalOut() const { return fImpl->fStream.total_out; }
bool Inflater::IsStarted() const { return fImpl->fStarted; }

CodecResult Inflater::Inflate() {
    if (!fImpl->fStarted) return CodecResult::kError;
    // Bytes after the trailer are not consumed, so InputLeft tells the caller how many follow the
    // stream.
    return FromZlib(inflate(&fImpl->fStream, Z_NO_FLUSH));
}

bool Inflater::End() {
    if (!fImpl->fStarted) return false;
    fImpl->fStarted = false;
    return inflateEnd(&fImpl->fStream) == Z_OK;
}

} // namespace plat
