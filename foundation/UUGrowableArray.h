#pragma once
// UUGrowableArray<T>: a contiguous array of values whose capacity doubles as it
// grows. Elements are stored by value in one count-prefixed byte array (an
// engine block from UUGrowableArrayAllocator), which exists only while the
// capacity is above 0. Elements move between blocks and within the block by
// copy construction at the new place followed by destruction at the old one,
// so T needs a copy constructor (UUOwned<T> qualifies: its copy moves).
//
// Indexes are not checked by ItemAt: callers keep them below the count. Insert
// and RemoveRange ignore positions and ranges outside the array. A block that
// cannot be allocated stops the program (out of memory).
//
// Threads: no locking; used by one thread at a time. The array owns its block
// and its elements. Copy construction copies the elements; assignment is not
// offered.

#include "foundation/ALAllocator.h"

#include <cstdint>
#include <functional>
#include <new>

template <class T>
class UUGrowableArray {
public:
    UUGrowableArray() = default;
    // Starts empty, then copies the other's elements (capacity = their count).
    UUGrowableArray(const UUGrowableArray& other) {
        Reserve(other.fCount);
        for (int32_t i = 0; i < other.fCount; ++i) {
            new (static_cast<void*>(fBlock + i)) T(other.fBlock[i]);
            fCount = i + 1;
        }
    }
    UUGrowableArray& operator=(const UUGrowableArray&) = delete;
    ~UUGrowableArray() {
        DestroyRange(0, fCount);
        ALDeleteArrayBlock(fBlock);
    }

    int32_t Count() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    // The address of element i (no bounds test).
    T* ItemAt(int32_t i) const { return fBlock + i; }
    // The elements; null when the count is 0.
    T* Data() const { return fCount != 0 ? fBlock : nullptr; }

    // Makes room for at least n elements: nothing when the capacity suffices,
    // else the capacity becomes max(n, twice the capacity).
    void Reserve(int32_t n) {
        if (fCapacity >= n) {
            return;
        }
        const int32_t capacity = GrownCapacity(n);
        T* block = NewBlock(capacity);
        for (int32_t i = 0; i < fCount; ++i) {
            MoveElement(fBlock + i, block + i);
        }
        ALDeleteArrayBlock(fBlock);
        fBlock = block;
        fCapacity = capacity;
    }

    // Inserts n copies of the value before the position (0..Count). The value
    // may be an element of this array.
    void Insert(int32_t position, int32_t n, const T& value) {
        if (n <= 0 || position < 0 || position > fCount) {
            return;
        }
        if (n > INT32_MAX - fCount) {
            ALStopOutOfMemory("growable array");
        }
        const int32_t newCount = fCount + n;
        const T* source = &value;
        const bool inside = fCount != 0 && !std::less<const T*>()(source, fBlock) &&
                            std::less<const T*>()(source, fBlock + fCount);
        const int32_t sourceIndex = inside ? static_cast<int32_t>(source - fBlock) : 0;
        const int32_t sourceNewIndex = sourceIndex < position ? sourceIndex : sourceIndex + n;

        if (newCount > fCapacity) {
            const int32_t capacity = GrownCapacity(newCount);
            T* block = NewBlock(capacity);
            for (int32_t i = 0; i < position; ++i) {
                MoveElement(fBlock + i, block + i);
            }
            for (int32_t i = position; i < fCount; ++i) {
                MoveElement(fBlock + i, block + i + n);
            }
            ALDeleteArrayBlock(fBlock);
            fBlock = block;
            fCapacity = capacity;
        } else {
            for (int32_t i = fCount - 1; i >= position; --i) {
                MoveElement(fBlock + i, fBlock + i + n);
            }
        }
        // A value taken from this array has moved with its element.
        if (inside) {
            source = fBlock + sourceNewIndex;
        }
        for (int32_t i = position; i < position + n; ++i) {
            new (static_cast<void*>(fBlock + i)) T(*source);
        }
        fCount = newCount;
    }
    void InsertAt(int32_t position, const T& value) { Insert(position, 1, value); }

    // Removes the elements of [first, end) and moves the tail down.
    void RemoveRange(int32_t first, int32_t end) {
        if (first == end || first < 0 || first > end || end > fCount) {
            return;
        }
        DestroyRange(first, end);
        for (int32_t i = end; i < fCount; ++i) {
            MoveElement(fBlock + i, fBlock + first + (i - end));
        }
        fCount = first + (fCount - end);
    }
    // Removes every element; the block stays.
    void RemoveAll() { RemoveRange(0, fCount); }

    // Shrinks the capacity to the count (no block when the count is 0).
    void Compact() {
        if (fCapacity == fCount) {
            return;
        }
        UUGrowableArray fresh;
        fresh.Reserve(fCount);
        for (int32_t i = 0; i < fCount; ++i) {
            fresh.Insert(fresh.fCount, 1, fBlock[i]);
        }
        Exchange(fresh);
        // `fresh` now holds the old elements and block and frees them.
    }

private:
    static_assert(alignof(T) <= kALArrayPrefixSize, "elements are aligned to 16 bytes at most");

    int32_t GrownCapacity(int32_t needed) const {
        const int64_t doubled = int64_t{fCapacity} * 2;
        const int64_t capacity = needed > doubled ? needed : doubled;
        return capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
    }

    static T* NewBlock(int32_t capacity) {
        void* block = ALNewArrayBlock(static_cast<size_t>(capacity) * sizeof(T), 1, UUGrowableArrayAllocator, 1);
        if (!block) {
            ALStopOutOfMemory("growable array");
        }
        return static_cast<T*>(block);
    }

    static void MoveElement(T* from, T* to) {
        new (static_cast<void*>(to)) T(*from);
        from->~T();
    }

    void DestroyRange(int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) {
            fBlock[i].~T();
        }
    }

    void Exchange(UUGrowableArray& other) {
        const int32_t count = fCount;
        const int32_t capacity = fCapacity;
        T* block = fBlock;
        fCount = other.fCount;
        fCapacity = other.fCapacity;
        fBlock = other.fBlock;
        other.fCount = count;
        other.fCapacity = capacity;
        other.fBlock = block;
    }

    int32_t fCount = 0;
    int32_t fCapacity = 0;
    T* fBlock = nullptr;
};
