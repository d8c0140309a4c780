#pragma once
// UUNodePool: a process-wide pool of small cells, taken and given back one at a
// time (the design scene keeps shared reference counts in them). A cell is
// pointer-sized (8 bytes) and pointer-aligned: a free cell holds the address
// of the next free cell.
//
// Cells come from blocks of 256 (a count-prefixed array from
// UUNodePoolAllocator): cell 0 of a block links the blocks, cells 1 to 255 are
// handed out, from cell 255 down. Blocks exist only while at least one cell is
// in use: giving back the last cell frees every block.
//
// Threads: the stage thread only; no locking.

#include <cstddef>
#include <cstdint>

class UUNodePool {
public:
    static constexpr size_t kCellsPerBlock = 256;

    // A cell whose content is undefined (the caller sets it); null when no
    // block can be allocated.
    static void* Take();
    // Gives a cell back (null is ignored).
    static void Give(void* cell);
};
