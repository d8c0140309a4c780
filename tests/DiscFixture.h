#pragma once
// Shared by the tests that read the built disc through the engine's own
// loaders (the disc, the program's art, the sample content pack): whether a
// resource id names one of the entries a file holds. Test thread only.

#include "foundation/MMResourceID.h"

#include <cstdint>

namespace disctest {

// True when id is set and names one of the entryCount entries of the file
// numbered fileNumber.
inline bool NamesEntry(int32_t id, int32_t fileNumber, int32_t entryCount) {
    const int32_t index = MMResourceEntryIndex(id);
    return id != -1 && MMResourceFileNumber(id) == fileNumber && index >= 0 && index < entryCount;
}

} // namespace disctest
