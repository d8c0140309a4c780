#pragma once
// Engine-free helpers of the script-built scenes that both editions' scene
// classes use (zibs/scenes/BaseScene.h, tavik/scenes/BaseScene.h): the
// null-terminated item arrays of the leaf builder, the building of one list
// of a scene leaf, and the searches of button arrays by event and value.
//
// Threads: plain functions.

#include <algorithm>
#include <cstdint>
#include <new>

namespace zibs {

// An item array of count + 1 null entries; null when memory runs out.
template <class T>
T** NewItemArray(int32_t count) {
    T** array = new (std::nothrow) T*[static_cast<size_t>(count) + 1];
    if (array != nullptr) std::fill(array, array + count + 1, nullptr);
    return array;
}

// One list (tag) of a scene leaf: counted (a count above maxRows or below 0
// fails the build), its array made when the caller asked for it (out not
// null), its items made in row order while the build has not failed; a null
// item fails it. After a failure nothing more is allocated or built; what was
// built stays, the array null-terminated at the failed entry.
template <class T, class Leaf, class Make>
void BuildItemList(const Leaf& leaf, int16_t tag, int32_t maxRows, T*** out, bool& ok, Make make) {
    const int32_t count = leaf.CountRows(tag, 0);
    if (count > maxRows || count < 0) ok = false;
    if (!ok) return;
    T** array = nullptr;
    if (out != nullptr) {
        array = NewItemArray<T>(count);
        if (array == nullptr) {
            ok = false;
            return;
        }
        *out = array;
    }
    for (int32_t i = 0; i < count && ok; ++i) {
        T* item = make(leaf.FindRowResourceID(tag, 0, i));
        if (item == nullptr) ok = false;
        else if (array != nullptr) array[i] = item;
    }
}

// The n-th button of the array (from 0; a negative n counts as 0) whose
// event and value are those given; null when there are fewer.
template <class Button>
Button* FindItem(Button** array, int32_t event, int32_t value, int32_t n) {
    if (array == nullptr) return nullptr;
    if (n < 0) n = 0;
    for (Button** p = array; *p != nullptr; ++p) {
        if ((*p)->Event() == event && (*p)->Value() == value && n-- == 0) return *p;
    }
    return nullptr;
}

// How many buttons of the array have that event and value.
template <class Button>
int32_t CountItems(Button** array, int32_t event, int32_t value) {
    int32_t count = 0;
    if (array == nullptr) return 0;
    for (Button** p = array; *p != nullptr; ++p) count += (*p)->Event() == event && (*p)->Value() == value;
    return count;
}

} // namespace zibs
