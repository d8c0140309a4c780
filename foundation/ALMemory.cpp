#include "foundation/ALMemory.h"

#include "platform/Memory.h"

#include <cstring>

namespace {

// Elements are read and written through memcpy because callers pass buffers
// at any alignment.
template <class Word, Word (*Swap)(Word)>
void SwapCopy(void* destination, const void* source, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < count; ++i) {
        Word word;
        std::memcpy(&word, from + i * sizeof(Word), sizeof(Word));
        word = Swap(word);
        std::memcpy(to + i * sizeof(Word), &word, sizeof(Word));
    }
}

uint16_t Swap16(uint16_t v) {
    return __builtin_bswap16(v);
}
uint32_t Swap32(uint32_t v) {
    return __builtin_bswap32(v);
}
uint64_t Swap64(uint64_t v) {
    return __builtin_bswap64(v);
}

} // namespace

void ALCopyBytes(void* destination, const void* source, int64_t n) {
    if (n <= 0) {
        return;
    }
    // memmove gives the forward copy's result wherever that is defined (no
    // overlap, or the destination before the source) and is also safe for
    // the other overlap.
    std::memmove(destination, source, static_cast<size_t>(n));
}

void ALSwapShortsCopy(void* destination, const void* source, size_t n) {
    SwapCopy<uint16_t, Swap16>(destination, source, n / 2);
}

void ALSwapLongsCopy(void* destination, const void* source, size_t n) {
    SwapCopy<uint32_t, Swap32>(destination, source, n / 4);
}

void ALSwapDoubleLongsCopy(void* destination, const void* source, size_t n) {
    SwapCopy<uint64_t, Swap64>(destination, source, n / 8);
}

void ALSwapShorts(void* address, size_t n) {
    SwapCopy<uint16_t, Swap16>(address, address, n);
}

void ALSwapLongs(void* address, size_t n) {
    SwapCopy<uint32_t, Swap32>(address, address, n);
}

void ALSwapDoubleLongs(void* address, size_t n) {
    SwapCopy<uint64_t, Swap64>(address, address, n);
}

bool ALCanRead(const void* address, size_t n) {
    return plat::CanRead(address, n);
}

bool ALCanWrite(void* address, size_t n) {
    return plat::CanWrite(address, n);
}
