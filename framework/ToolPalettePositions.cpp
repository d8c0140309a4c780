#include "framework/ToolPalettePositions.h"

#include "engine/MMEnclosure.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "foundation/UURegistryKey.h"

#include <cstdio>
#include <string>

namespace {

// The names of palette n's two numbers.
void ValueNames(int32_t n, char (&xName)[24], char (&yName)[24]) {
    std::snprintf(xName, sizeof xName, "asset%dx", static_cast<int>(n));
    std::snprintf(yName, sizeof yName, "asset%dy", static_cast<int>(n));
}

} // namespace

ToolPalettePositions::ToolPalettePositions(const char* editionKeyPath) {
    // Without the edition's key the sub-key stays unopened (not one at the
    // root of the store).
    const bool named = editionKeyPath && editionKeyPath[0] != '\0';
    const std::string path = named ? std::string(editionKeyPath) + "\\" + kSubKeyName : std::string();
    fKey.Set(new UURegistryKey(UURegistryRoot::kLocalMachine, named ? path.c_str() : nullptr));
}

ToolPalettePositions::~ToolPalettePositions() = default;

UUPoint ToolPalettePositions::Limited(const UUPoint& point, const UUDelta& paletteSize) const {
    if (!fStage || !fStage->TopEnclosure()) {
        return point;
    }
    UUBox limit = fStage->TopEnclosure()->Bounds();
    limit.fRight = UUDefaultGeometryTraits::Saturate(int64_t{limit.fRight} - paletteSize.fDx);
    limit.fBottom = UUDefaultGeometryTraits::Saturate(int64_t{limit.fBottom} - paletteSize.fDy);
    // The limit box is half-open, its clamp takes the closed range: a palette
    // whose right edge meets the stage's is inside and stays where it is.
    return limit.Contains(point) ? point : limit.ClampPoint(point);
}

UUPoint ToolPalettePositions::Position(int32_t n, const UUDelta& paletteSize) const {
    const MMScriptTable layout(kLayoutTableID);
    UUPoint point = layout.PointAt(0, kDefaultPointColumn);
    char xName[24];
    char yName[24];
    ValueNames(n, xName, yName);
    uint32_t x = 0;
    uint32_t y = 0;
    // Both or neither: a lone coordinate would pair with the default's other.
    if (fKey->GetNumber(xName, 0, x) && fKey->GetNumber(yName, 0, y)) {
        point = UUPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    return Limited(point, paletteSize);
}

void ToolPalettePositions::SavePosition(int32_t n, const UUPoint& point, const UUDelta& paletteSize) {
    const UUPoint limited = Limited(point, paletteSize);
    char xName[24];
    char yName[24];
    ValueNames(n, xName, yName);
    if (fKey->SetNumber(xName, static_cast<uint32_t>(limited.fX))) {
        (void)fKey->SetNumber(yName, static_cast<uint32_t>(limited.fY));
    }
}
