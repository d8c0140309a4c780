#pragma once
// The loader of the optional tablet library (pressure-sensitive pens).
//
// The library is looked for by name at run time and, when found, seven of its
// entries are taken by their numbers (kWinTabOrdinals, in that order). No
// part of the system loads it or calls an entry; the loader stays so that
// the places that ask find a consistent answer. This platform has no tablet
// library: WinTabLoad always reports that none is there, and every entry is a
// placeholder that answers 0, as the entries of an absent library do.
//
// Threads: any thread; the state is process-wide and changes only in Load
// and Unload, which must not run while another thread reads an entry.

#include <cstdint>

inline constexpr int32_t kWinTabEntryCount = 7;
// The entry numbers, in the order of the entry table.
inline constexpr uint16_t kWinTabOrdinals[kWinTabEntryCount] = {20, 21, 22, 24, 40, 41, 85};

// An entry of the library; the placeholder takes any arguments.
using WinTabEntry = intptr_t (*)(...);

// Loads the library and fills the entry table; true when it is loaded. Here
// always false: there is no tablet library.
bool WinTabLoad();
// True while the library is loaded.
bool WinTabIsLoaded();
// Gives the library back and puts every entry back to its placeholder.
void WinTabUnload();
// The entry of table position `index` (0 to kWinTabEntryCount - 1); the
// placeholder while the library is not loaded and for an index outside the
// table.
WinTabEntry WinTabEntryAt(int32_t index);
