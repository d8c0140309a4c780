/*
 * Reads and writes the two-byte order mark and writes arrays of integers, swapping their bytes
 * when the write flag is set.
 */
#include "tavik/engine/FSFile.h"

#include <cstring>
#include <vector>

namespace tavik {

namespace {

// Takes bytes from the low end and pushes them in from the right: 0x1234 becomes 0x34, then
// 0x3412.
template <class T>
T Swapped(T value) {
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        result = static_cast<T>((result << 8) | ((value >> (8 * i)) & 0xFF));
    }
    return result;
}

template <class T>
bool WriteValues(UUWriter& writer, const void* values, int32_t n, bool swap) {
    if (n <= 0) {
        return writer.Error() == kUUErrorNone;
    }
    // Swapping happens in a copy, so the caller's values stay untouched and need no particular
    // alignment.
    std::vector<T> copy(static_cast<size_t>(n));
    std::memcpy(copy.data(), values, copy.size() * sizeof(T));
    if (swap) {
        for (T& value : copy) {
            value = Swapped(value);
        }
    }
    return writer.WriteBytes(copy.data(), static_cast<int32_t>(copy.size() * sizeof(T)));
}

} // namespace

bool FSFile::ReadByteOrder() {
    uint8_t mark[2] = {};
    // A failed read leaves the swap flag as it was.
    if (!ReadBytes(mark, 2)) {
        return false;
    }
    SetSwapBytes(!(mark[0] == 'I' && mark[1] == 'I'));
    return IsGood();
}

bool FSFile::WriteByteOrder() { return WriteBytes(fWriteSwap ? "MM" : "II", 2); }

bool FSFile::WriteShorts(const void* values, int32_t n) { return WriteValues<uint16_t>(*this, values, n, fWriteSwap); }

bool FSFile::WriteLongs(const void* values, int32_t n) { return WriteValues<uint32_t>(*this, values, n, fWriteSwap); }

} // namespace tavik
