#pragma once
// Address-range checks: whether the calling process may read or write every
// byte of a range right now. The answer is the memory map at the moment of
// the call; another thread may change the map afterwards. Any thread may call
// these; they allocate nothing.

#include <cstddef>

namespace plat {

// True when every byte of [address, address + n) lies in mapped, readable
// (CanRead) or writable (CanWrite) memory. An empty range (n = 0) is
// acceptable; a range that wraps around the end of the address space is not.
bool CanRead(const void* address, size_t n);
bool CanWrite(const void* address, size_t n);

} // namespace plat
