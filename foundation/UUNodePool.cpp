#include "foundation/UUNodePool.h"

#include "foundation/ALAllocator.h"

namespace {

// A cell as the pool sees it: a link.
using Cell = void*;

constinit Cell* sFreeList = nullptr; // head of the free cells
constinit Cell* sBlocks = nullptr;   // the most recent block; its cell 0 links on
constinit int64_t sCellsInUse = 0;

} // namespace

void* UUNodePool::Take() {
    if (!sFreeList) {
        Cell* block = static_cast<Cell*>(ALNewArrayBlock(kCellsPerBlock, sizeof(Cell), UUNodePoolAllocator, 1));
        if (!block) {
            return nullptr;
        }
        block[0] = sBlocks;
        sBlocks = block;
        // Cell 255 heads the list, each cell points to the one below it and
        // cell 1 to the old head (empty here).
        block[1] = sFreeList;
        for (size_t i = 2; i < kCellsPerBlock; ++i) {
            block[i] = &block[i - 1];
        }
        sFreeList = &block[kCellsPerBlock - 1];
    }
    Cell* cell = sFreeList;
    sFreeList = static_cast<Cell*>(*cell);
    ++sCellsInUse;
    return cell;
}

void UUNodePool::Give(void* cell) {
    if (!cell) {
        return;
    }
    Cell* given = static_cast<Cell*>(cell);
    *given = sFreeList;
    sFreeList = given;
    --sCellsInUse;
    if (sCellsInUse == 0) {
        Cell* block = sBlocks;
        while (block) {
            Cell* previous = static_cast<Cell*>(block[0]);
            ALDeleteArrayBlock(block);
            block = previous;
        }
        sBlocks = nullptr;
        sFreeList = nullptr;
    }
}
