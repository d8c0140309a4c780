#pragma once
// FSFile: the first-generation file stream. It keeps a swap flag for reading
// and one for writing (set for big-endian data), so a stream can read one
// byte order and write another. Its byte-order mark differs from the later
// streams' in one point: any mark other than "II" means swapped data and is
// no error.
//
// Threads: one thread at a time. The stream owns its file handle.

#include "foundation/UUFile.h"

#include <cstdint>

namespace tavik {

class FSFile : public UUFile {
public:
    FSFile() = default;
    // Opened for reading.
    FSFile(const UUDirectory& directory, const char* name) : UUFile(directory, name) {}

    // "II" clears the read swap flag; any other mark sets it. True while the
    // stream is good.
    bool ReadByteOrder();
    // Writes the mark of the write byte order ("MM" when writes swap).
    bool WriteByteOrder();

    void SetWriteSwap(bool swap) { fWriteSwap = swap; }
    bool WriteSwap() const { return fWriteSwap; }
    void SetReadSwap(bool swap) { SetSwapBytes(swap); }

    // n 16-bit or 32-bit values in the write byte order.
    bool WriteShorts(const void* values, int32_t n);
    bool WriteLongs(const void* values, int32_t n);

private:
    bool fWriteSwap = false;
};

} // namespace tavik
