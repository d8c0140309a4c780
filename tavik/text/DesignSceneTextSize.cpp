/*
 * Keeps one process-wide pointer to the installed conversion and looks it up on each Convert call,
 * so installing or removing one takes effect from the next call.
 */
#include "tavik/text/DesignSceneTextSize.h"

namespace tavik {

namespace {
const DesignSceneTextSize* gConversion = nullptr;
} // namespace

void DesignSceneTextSize::SetCurrent(const DesignSceneTextSize* conversion) { gConversion = conversion; }

const DesignSceneTextSize* DesignSceneTextSize::Current() { return gConversion; }

int32_t DesignSceneTextSize::Convert(int32_t storedSize, int32_t assetKind) {
    return gConversion != nullptr ? gConversion->LayoutTextSize(storedSize, assetKind) : storedSize;
}

} // namespace tavik
