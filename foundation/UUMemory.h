#pragma once
// Memory streams: UUMemory over a fixed block that the caller owns;
// FSGrowableMemory, a block of its own that grows as it is written; FSVoid,
// which keeps nothing and only measures what is written to it.
//
// Every range failure stores -1 in the error word (a position outside the
// stream, a read past its end, a failed growth); operations do nothing while
// the word is set (UUStream.h).
//
// Threads: a memory stream is used by one thread at a time.

#include "foundation/UUStream.h"

#include <cstdint>

class UUMemory : public UURandomAccessStream {
public:
    // The block stays the caller's and must outlive the stream.
    UUMemory(void* block, int32_t size);

    // The position always moves to the result; a result below 0 or beyond the
    // size stores -1.
    bool Seek(int32_t distance, int32_t origin, int32_t* newPosition = nullptr) override;
    // Fewer than n bytes behind the position: -1, nothing copied.
    bool Read(void* buffer, int32_t n) override;
    bool Write(const void* buffer, int32_t n) override;

private:
    uint8_t* fBlock;
    int32_t fSize;
    int32_t fPosition = 0;
};

class FSGrowableMemory : public UURandomAccessStream {
public:
    // Allocates the initial block (a failed allocation leaves capacity 0; the
    // first write then tries again). A growth step of 0 or below grows to
    // exactly what a write needs.
    FSGrowableMemory(int32_t initialSize, int32_t growthStep);
    ~FSGrowableMemory() override;

    // The stream keeps its error in a 16-bit word of its own.
    int32_t Error() const override { return fError; }
    void SetError(int32_t error) override { fError = static_cast<int16_t>(error); }

    // Grows first when the write passes the capacity (growth failure: -1,
    // nothing written); the data size becomes the highest position written.
    bool Write(const void* buffer, int32_t n) override;
    // Reading past the data size delivers the bytes up to it and stores -1.
    bool Read(void* buffer, int32_t n) override;
    // As UUMemory with the data size as the end.
    bool Seek(int32_t distance, int32_t origin, int32_t* newPosition = nullptr) override;

    // Makes the capacity at least needed: the capacity plus whole growth steps.
    // False when that cannot be allocated (the old block is kept then).
    bool Grow(int32_t needed);
    // Data size and position 0; the block is kept.
    void Clear();
    // Reads n bytes from another stream into the block at the position and
    // advances; returns the other stream's state. A failed growth stores -1
    // here and reads nothing.
    bool ReadFrom(UUReader& stream, int32_t n);

    int32_t Capacity() const { return fCapacity; }
    int32_t Size() const { return fSize; }
    int32_t Position() const { return fPosition; }
    // The data; Size() bytes are valid. Null when nothing was ever allocated.
    const uint8_t* Data() const { return fBlock; }

private:
    // Makes room for n bytes at the position; stores -1 when it cannot.
    bool MakeRoom(int32_t n);

    int32_t fCapacity = 0;
    int32_t fSize = 0;
    int32_t fPosition = 0;
    int32_t fInitialSize;
    int32_t fGrowthStep;
    uint8_t* fBlock = nullptr;
    int16_t fError = kUUErrorNone;
};

class FSVoid : public UURandomAccessStream {
public:
    FSVoid() = default;

    int32_t Error() const override { return fError; }
    void SetError(int32_t error) override { fError = error; }

    // Advances the position and raises the size; keeps no data.
    bool Write(const void* buffer, int32_t n) override;
    // Advances the position, producing no data; passing the size stores -1.
    bool Read(void* buffer, int32_t n) override;
    bool Seek(int32_t distance, int32_t origin, int32_t* newPosition = nullptr) override;

    int32_t Size() const { return fSize; }

private:
    int32_t fSize = 0;
    int32_t fPosition = 0;
    int32_t fError = kUUErrorNone;
};
