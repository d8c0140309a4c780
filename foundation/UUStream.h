#pragma once
// The engine's stream interfaces: UUReader, UUWriter and UUSeeker, each with
// the error word of UUError, and UURandomAccessStream, which combines the three
// over one shared error word. Files and memory blocks (UUFile.h, UUMemory.h)
// are the concrete streams.
//
// Error model: the error word is 0 while the stream is good. The first failing
// operation stores its error; every later operation tests the word first and
// does nothing while it is set, so a caller runs a whole series of reads or
// writes and tests the result once at the end. Fields read after the first
// failure keep what the caller put there before. Only SetError(0) clears the
// word again.
//
// Byte order: writers write values as they are in memory (little-endian) and
// the mark "II"; readers accept "II" and "MM" and swap values after "MM".
//
// Threads: a stream belongs to one thread at a time; nothing here locks. The
// caller owns every buffer it passes.

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "streams write values as they are in memory, which must be little-endian");

// Values of the error word besides the system error numbers (errno) that
// failing system calls store.
inline constexpr int32_t kUUErrorNone = 0;
inline constexpr int32_t kUUErrorBadFormat = 11;  // unknown byte-order mark
inline constexpr int32_t kUUErrorWriteFault = 29; // a file write wrote fewer bytes than asked
inline constexpr int32_t kUUErrorHandleEOF = 38;  // a file read got fewer bytes than asked
inline constexpr int32_t kUUErrorMemory = -1;     // memory-stream range error, failed growth, bad data

// Byte-order marks as 16-bit values.
inline constexpr uint16_t kUUByteOrderIntel = 0x4949;    // "II": little-endian
inline constexpr uint16_t kUUByteOrderMotorola = 0x4D4D; // "MM": big-endian

// Seek origins.
inline constexpr int32_t kUUSeekBegin = 0;
inline constexpr int32_t kUUSeekCurrent = 1;
inline constexpr int32_t kUUSeekEnd = 2;

// The error word interface.
class UUError {
public:
    virtual ~UUError() = default;
    // The current error word; 0 = good.
    virtual int32_t Error() const = 0;
    // Stores a value unconditionally; 0 clears the error.
    virtual void SetError(int32_t error) = 0;
};

// A source of bytes, with the swap flag set by an "MM" byte-order mark.
class UUReader : public UUError {
public:
    ~UUReader() override = default;

    virtual void SetSwapBytes(bool swap) { fSwapBytes = swap; }
    virtual bool SwapBytes() const { return fSwapBytes; }
    // Moves n bytes forward. Here by reading and discarding; random-access
    // streams seek instead.
    virtual bool Skip(int32_t n);
    // Reads n bytes into buffer; records a failure in the error word.
    virtual bool Read(void* buffer, int32_t n) = 0;

    // Typed reads. Each returns the state afterwards (true = error word 0) and
    // does nothing while the word is set; a count of 0 or below reads nothing.
    bool ReadBytes(void* buffer, int32_t n);
    bool ReadShorts(void* buffer, int32_t n);      // n 16-bit values
    bool ReadLongs(void* buffer, int32_t n);       // n 32-bit values
    bool ReadDoubleLongs(void* buffer, int32_t n); // n 64-bit values
    // n bytes, each stored as 1 when non-zero, else 0.
    bool ReadBooleans(void* buffer, int32_t n);
    // One 16-bit mark: "II" clears the swap flag, "MM" sets it, anything else
    // sets error 11.
    bool ReadByteOrder();

    bool IsGood() const { return Error() == kUUErrorNone; }

private:
    bool fSwapBytes = false;
};

// A sink of bytes. Writers never swap.
class UUWriter : public UUError {
public:
    ~UUWriter() override = default;

    // Writes n bytes from buffer; records a failure in the error word.
    virtual bool Write(const void* buffer, int32_t n) = 0;

    // Typed writes, as they are in memory (little-endian). Each returns the
    // state afterwards and does nothing while the word is set.
    bool WriteBytes(const void* buffer, int32_t n);
    bool WriteShorts(const void* buffer, int32_t n);
    bool WriteLongs(const void* buffer, int32_t n);
    bool WriteDoubleLongs(const void* buffer, int32_t n);
    bool WriteBooleans(const void* buffer, int32_t n); // the n bytes unchanged
    bool WriteByteOrder();                              // "II"
};

// A stream with a position.
class UUSeeker : public UUError {
public:
    // Moves the position by distance from the origin (kUUSeekBegin, Current or
    // End). newPosition, when given, receives the new position, -1 on failure.
    virtual bool Seek(int32_t distance, int32_t origin, int32_t* newPosition = nullptr) = 0;

    // The current position (a seek by 0 from the current position); -1 when
    // the stream is in error or the seek fails.
    int32_t Tell();
};

// Reader, writer and seeker over one error word: an error set through one
// side is seen by the other two.
class UURandomAccessStream : public UUReader, public UUWriter, public UUSeeker {
public:
    UURandomAccessStream() = default;
    UURandomAccessStream(const UURandomAccessStream&) = delete;
    UURandomAccessStream& operator=(const UURandomAccessStream&) = delete;
    ~UURandomAccessStream() override = default;

    int32_t Error() const override { return *fErrorInUse; }
    void SetError(int32_t error) override { *fErrorInUse = error; }

    // A relative seek.
    bool Skip(int32_t n) override;

    using UUReader::IsGood;

private:
    int32_t fError = kUUErrorNone;
    int32_t* fErrorInUse = &fError;
};

// ----------------------------------------------------------------------------
// Packed points: one 32-bit value per point, y in the high 16 bits and x in the
// low 16 bits, both sign-extended when read. Point is any type with members x
// and y (the engine's point type); a box is stored as two points.

inline constexpr int32_t kUUPackedPointChunk = 100;

template <class Point>
bool UUReadPackedPoints(UUReader& reader, Point* points, int32_t n) {
    int32_t chunk[kUUPackedPointChunk];
    for (int32_t done = 0; done < n && reader.IsGood();) {
        const int32_t count = n - done < kUUPackedPointChunk ? n - done : kUUPackedPointChunk;
        if (!reader.ReadLongs(chunk, count)) {
            break;
        }
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t word = static_cast<uint32_t>(chunk[i]);
            points[done + i].x = static_cast<int16_t>(word & 0xFFFFu);
            points[done + i].y = static_cast<int16_t>(word >> 16);
        }
        done += count;
    }
    return reader.IsGood();
}

template <class Point>
bool UUReadPackedPointPairs(UUReader& reader, Point* points, int32_t n) {
    return n <= INT32_MAX / 2 ? UUReadPackedPoints(reader, points, 2 * n) : false;
}

template <class Point>
bool UUWritePackedPoints(UUWriter& writer, const Point* points, int32_t n) {
    int32_t chunk[kUUPackedPointChunk];
    for (int32_t done = 0; done < n && writer.Error() == kUUErrorNone;) {
        const int32_t count = n - done < kUUPackedPointChunk ? n - done : kUUPackedPointChunk;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t x = static_cast<uint32_t>(points[done + i].x) & 0xFFFFu;
            const uint32_t y = static_cast<uint32_t>(points[done + i].y) & 0xFFFFu;
            chunk[i] = static_cast<int32_t>((y << 16) | x);
        }
        writer.WriteLongs(chunk, count);
        done += count;
    }
    return writer.Error() == kUUErrorNone;
}

template <class Point>
bool UUWritePackedPointPairs(UUWriter& writer, const Point* points, int32_t n) {
    return n <= INT32_MAX / 2 ? UUWritePackedPoints(writer, points, 2 * n) : false;
}
