#pragma once
// Streaming compression in the zlib format (RFC 1950: a two-byte header,
// deflate data, an Adler-32 trailer), as the engine's compressed-data chunks
// store pixel blocks. Deflater and Inflater are thin, step-by-step fronts over
// the compression library: the caller points them at an input range and an
// output buffer, calls Deflate or Inflate, drains or refills, and calls again,
// exactly as it would drive the library itself; no library type appears here.
//
// The codec's working state (about 256 KB for compression, 40 KB for
// decompression) comes from the CodecMemory the caller gives; without one it
// comes from the standard heap. A failed allocation makes Start return false
// or a step report kMemoryError.
//
// Threads: one object is used by one thread at a time; different objects may
// be used on different threads at once. The caller owns every buffer it
// passes, which must stay in place from SetInput/SetOutput until the next
// call that replaces them or until End.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

// Where the codec's working state is allocated. allocate returns null when no
// memory is left; release is given only blocks that allocate returned.
struct CodecMemory {
    void* (*allocate)(void* context, size_t bytes) = nullptr;
    void (*release)(void* context, void* block) = nullptr;
    void* context = nullptr;
};

// The outcome of one Deflate or Inflate step.
enum class CodecResult {
    kOk,         // progress was made; call again (with more room or input) to go on
    kStreamEnd,  // the whole stream has been produced (Deflate) or read (Inflate)
    kNoProgress, // nothing could be done: no room in the output or no input left
    kDataError,  // Inflate: the input is not a valid zlib stream (or its checksum is wrong)
    kMemoryError,
    kError,      // not started, or the codec's state is inconsistent
};

// The library's default compression level (it compresses as level 6).
inline constexpr int32_t kDefaultCompressionLevel = -1;

class Deflater {
public:
    explicit Deflater(const CodecMemory& memory = CodecMemory());
    // Ends a stream still open (as End does).
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Opens a stream: the given level (0 to 9, or the default), a 32 KB
    // window (15 bits), memory level 8, the default strategy. False when the
    // codec cannot be set up (no memory, a bad level) or a stream is open.
    bool Start(int32_t level = kDefaultCompressionLevel);
    void SetInput(const void* data, size_t n);
    void SetOutput(void* buffer, size_t n);
    // Input bytes not yet consumed; output bytes still free.
    size_t InputLeft() const;
    size_t OutputLeft() const;
    // One step. Without finish it compresses what input it can (kOk; the
    // codec may keep output back); with finish it also flushes everything and
    // ends the stream once all output fits (kOk while more output is
    // pending, kStreamEnd when done).
    CodecResult Deflate(bool finish);
    // Closes the stream and frees its state. False when data went in but the
    // stream was not finished, when its state was damaged, or when none is
    // open.
    bool End();
    bool IsStarted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

class Inflater {
public:
    explicit Inflater(const CodecMemory& memory = CodecMemory());
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Opens a stream that reads the zlib format. False when the codec cannot
    // be set up or a stream is open.
    bool Start();
    void SetInput(const void* data, size_t n);
    void SetOutput(void* buffer, size_t n);
    size_t InputLeft() const;
    size_t OutputLeft() const;
    // Bytes produced since Start.
    uint64_t TotalOut() const;
    // One step: decompresses what it can into the output. kStreamEnd once the
    // trailer has been read and its checksum matched.
    CodecResult Inflate();
    // Closes the stream and frees its state. False when none is open or its
    // state was damaged.
    bool End();
    bool IsStarted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat
