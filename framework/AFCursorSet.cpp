/*
 * Answers success without touching any state, so repeated calls change nothing.
 */
#include "framework/AFCursorSet.h"

bool AFCursorSet::Load() {
    return true;
}
