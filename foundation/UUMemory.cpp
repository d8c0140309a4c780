/*
 * Three memory-backed streams share one seek routine: a block of fixed size handed in by the
 * caller, a buffer that grows as it is written, and a stream that counts bytes without storing
 * them. They work on a current position and an end, and do nothing once their error state is set.
 * Range and allocation failures are recorded as kUUErrorMemory. Growing writes go through
 * MakeRoom, which checks the position and calls Grow when the capacity is too small, and only then
 * copy and advance.
 */
#include "foundation/UUMemory.h"

#include "foundation/ALAllocator.h"

#include <cstring>

namespace {

// The position a seek asks for, computed wide so that no distance wraps.
int64_t SeekTarget(int32_t distance, int32_t origin, int32_t position, int32_t end) {
    int64_t base = 0;
    if (origin == kUUSeekCurrent) {
        base = position;
    } else if (origin == kUUSeekEnd) {
        base = end;
    }
    // Any origin other than current or end counts from 0.
    return base + distance;
}

// Moves position to the target as far as it can be held; true when the target
// lies within 0 to end.
bool MoveTo(int64_t target, int32_t end, int32_t& position) {
    // The position changes even when the target is refused: with an end of 10, a target of -3
    // stores -3 and returns false. Code that uses the position later must therefore test both
    // bounds.
    if (target < INT32_MIN) {
        position = INT32_MIN;
    } else if (target > INT32_MAX) {
        position = INT32_MAX;
    } else {
        position = static_cast<int32_t>(target);
    }
    return target >= 0 && target <= end;
}

// Bytes that remain behind position in a stream of the given end; 0 when the
// position lies outside it.
int32_t Remaining(int32_t position, int32_t end) {
    return position >= 0 && position <= end ? end - position : 0;
}

// The seek of every memory stream: moves position by the distance from the
// origin; outside 0 to end it records the memory-stream range error. The new
// position, or -1 on failure, goes to newPosition when one is given.
template <class Stream>
bool SeekWithin(Stream& stream, int32_t distance, int32_t origin, int32_t& position, int32_t end,
                int32_t* newPosition) {
    // Set up front so that both failure returns below report -1.
    if (newPosition) {
        *newPosition = -1;
    }
    if (!stream.IsGood()) {
        return false;
    }
    if (!MoveTo(SeekTarget(distance, origin, position, end), end, position)) {
        stream.SetError(kUUErrorMemory);
        return false;
    }
    if (newPosition) {
        *newPosition = position;
    }
    return true;
}

} // namespace

// ----------------------------------------------------------------------------
// UUMemory

UUMemory::UUMemory(void* block, int32_t size)
    : fBlock(static_cast<uint8_t*>(block)), fSize(block && size > 0 ? size : 0) {}

bool UUMemory::Seek(int32_t distance, int32_t origin, int32_t* newPosition) {
    return SeekWithin(*this, distance, origin, fPosition, fSize, newPosition);
}

bool UUMemory::Read(void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    // All or nothing: with 4 bytes left, a read of 8 copies nothing and leaves the position alone,
    // unlike FSGrowableMemory::Read.
    if (n > Remaining(fPosition, fSize)) {
        SetError(kUUErrorMemory);
        return false;
    }
    std::memcpy(buffer, fBlock + fPosition, static_cast<size_t>(n));
    fPosition += n;
    return true;
}

bool UUMemory::Write(const void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    if (n > Remaining(fPosition, fSize)) {
        SetError(kUUErrorMemory);
        return false;
    }
    std::memcpy(fBlock + fPosition, buffer, static_cast<size_t>(n));
    fPosition += n;
    return true;
}

// ----------------------------------------------------------------------------
// FSGrowableMemory

FSGrowableMemory::FSGrowableMemory(int32_t initialSize, int32_t growthStep)
    : fInitialSize(initialSize > 0 ? initialSize : 0), fGrowthStep(growthStep) {
    fBlock = static_cast<uint8_t*>(ALNewArrayBlock(static_cast<size_t>(fInitialSize), 1, ALDefaultAllocator.load(), 0));
    // A failed allocation leaves a capacity of 0, so the first write tries again through Grow.
    fCapacity = fBlock ? fInitialSize : 0;
}

FSGrowableMemory::~FSGrowableMemory() {
    ALDeleteArrayBlock(fBlock);
}

bool FSGrowableMemory::Grow(int32_t needed) {
    if (needed <= fCapacity && fBlock) {
        return true;
    }
    int64_t capacity = fCapacity;
    if (fGrowthStep > 0) {
        // Whole steps, computed at once: the same result as adding the step
        // until it suffices.
        const int64_t missing = static_cast<int64_t>(needed) - capacity;
        if (missing > 0) {
            // Rounds the shortfall up to whole steps: capacity 100, needed 250 and step 64 give
            // 150 missing, 3 steps, and a new capacity of 292.
            capacity += (missing + fGrowthStep - 1) / fGrowthStep * fGrowthStep;
        }
    } else {
        capacity = needed;
    }
    // Rounding up can pass INT32_MAX even when needed itself fits; growth then fails.
    if (capacity > INT32_MAX) {
        return false;
    }
    auto* block = static_cast<uint8_t*>(
        ALNewArrayBlock(static_cast<size_t>(capacity), 1, ALDefaultAllocator.load(), 0));
    // The old block is released only after the copy, so a failure here keeps the contents and
    // capacity as they were.
    if (!block) {
        return false;
    }
    if (fBlock && fSize > 0) {
        std::memcpy(block, fBlock, static_cast<size_t>(fSize));
    }
    ALDeleteArrayBlock(fBlock);
    fBlock = block;
    fCapacity = static_cast<int32_t>(capacity);
    return true;
}

bool FSGrowableMemory::MakeRoom(int32_t n) {
    // A refused seek can leave the position outside the contents; this keeps the copy inside the
    // block and prevents a gap behind fSize.
    if (fPosition < 0 || fPosition > fSize) {
        SetError(kUUErrorMemory);
        return false;
    }
    // Summed in 64 bits, since position plus n can exceed INT32_MAX.
    const int64_t end = static_cast<int64_t>(fPosition) + n;
    if (end > INT32_MAX || (end > fCapacity && !Grow(static_cast<int32_t>(end)))) {
        SetError(kUUErrorMemory);
        return false;
    }
    return true;
}

bool FSGrowableMemory::Write(const void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    if (!MakeRoom(n)) {
        return false;
    }
    std::memcpy(fBlock + fPosition, buffer, static_cast<size_t>(n));
    fPosition += n;
    // Overwriting in the middle leaves the size alone; only passing the old end extends it.
    if (fPosition > fSize) {
        fSize = fPosition;
    }
    return true;
}

bool FSGrowableMemory::Read(void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    int32_t count = n;
    const int32_t remaining = Remaining(fPosition, fSize);
    // A read past the end still delivers what is left: at position 6 of 10, a read of 8 copies 4
    // bytes, moves to 10, sets the error and returns false.
    if (count > remaining) {
        SetError(kUUErrorMemory);
        count = remaining;
    }
    if (count > 0) {
        std::memcpy(buffer, fBlock + fPosition, static_cast<size_t>(count));
        fPosition += count;
    }
    return IsGood();
}

bool FSGrowableMemory::Seek(int32_t distance, int32_t origin, int32_t* newPosition) {
    return SeekWithin(*this, distance, origin, fPosition, fSize, newPosition);
}

// Keeps the block and its capacity for reuse, and leaves the error state untouched.
void FSGrowableMemory::Clear() {
    fSize = 0;
    fPosition = 0;
}

// Reads straight into the buffer at the current position. The result is the source's state, so a
// failure to make room shows only in this object's own error. Position and size advance only after
// a successful read.
bool FSGrowableMemory::ReadFrom(UUReader& stream, int32_t n) {
    if (!IsGood() || n <= 0) {
        return stream.IsGood();
    }
    if (!MakeRoom(n)) {
        return stream.IsGood();
    }
    if (stream.Read(fBlock + fPosition, n)) {
        fPosition += n;
        if (fPosition > fSize) {
            fSize = fPosition;
        }
    }
    return stream.IsGood();
}

// ----------------------------------------------------------------------------
// FSVoid

bool FSVoid::Write(const void*, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    // Nothing is stored, so the only limit is what a 32-bit position can hold.
    const int64_t end = static_cast<int64_t>(fPosition) + n;
    if (fPosition < 0 || end > INT32_MAX) {
        SetError(kUUErrorMemory);
        return false;
    }
    fPosition = static_cast<int32_t>(end);
    if (fPosition > fSize) {
        fSize = fPosition;
    }
    return true;
}

// Leaves the caller's buffer untouched; only the position and the range check are simulated. At
// position 8 of 10, a read of 5 moves to 13 and fails.
bool FSVoid::Read(void*, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    const int64_t end = static_cast<int64_t>(fPosition) + n;
    if (fPosition < 0 || end > fSize) {
        // The position still advances, as far as it can be held.
        MoveTo(end, fSize, fPosition);
        SetError(kUUErrorMemory);
        return false;
    }
    fPosition = static_cast<int32_t>(end);
    return true;
}

bool FSVoid::Seek(int32_t distance, int32_t origin, int32_t* newPosition) {
    return SeekWithin(*this, distance, origin, fPosition, fSize, newPosition);
}
