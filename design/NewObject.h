#pragma once
// NewObject: how the design layer makes its engine objects, on the engine's
// object allocator (`new (ALObjectAllocator, 1) T(...)`); null when no
// memory is left, deleted with plain `delete` (or by the owner holding it).
//
// Threads: any; the design layer calls it on the stage thread.

#include "foundation/ALAllocator.h"

#include <utility>

template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), 1) T(std::forward<A>(arguments)...);
}
