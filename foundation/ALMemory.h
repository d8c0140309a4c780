#pragma once
// Byte copying, byte-order swapping and address-range checks used by streams,
// resource loaders and pixel code. None of them allocates; any thread may call
// them on memory it may use.
//
// The copying swappers count bytes, the in-place swappers count elements.
// Bytes at the end of a range that do not make a whole element are neither
// read nor written.

#include <cstddef>
#include <cstdint>

// Copies n bytes forwards; nothing when n is 0 or negative. The areas must not
// overlap unless the destination lies before the source.
void ALCopyBytes(void* destination, const void* source, int64_t n);

// Copy, exchanging the two bytes of every 16-bit word (n bytes, even).
void ALSwapShortsCopy(void* destination, const void* source, size_t n);
// Copy, reversing the four bytes of every 32-bit word (n bytes, multiple of 4).
void ALSwapLongsCopy(void* destination, const void* source, size_t n);
// Copy, reversing the eight bytes of every 64-bit value (n bytes, multiple of
// 8).
void ALSwapDoubleLongsCopy(void* destination, const void* source, size_t n);

// In place: the bytes of n 16-bit words, n 32-bit words, n 64-bit values.
void ALSwapShorts(void* address, size_t n);
void ALSwapLongs(void* address, size_t n);
void ALSwapDoubleLongs(void* address, size_t n);

// True when the process may read (write) every byte of the range now; an empty
// range is acceptable.
bool ALCanRead(const void* address, size_t n);
bool ALCanWrite(void* address, size_t n);
