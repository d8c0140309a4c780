#include "project/AssetProcessor.h"

#include "project/Asset.h"
#include "project/PaperDefinition.h"

namespace {

// value x numerator / denominator rounded to nearest (halves away from
// zero); the value unchanged when the denominator is 0.
int64_t ScaleRounded(int64_t value, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return value;
    const __int128 product = static_cast<__int128>(value) * numerator;
    const __int128 half = (denominator < 0 ? -denominator : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const __int128 magnitude = (product < 0 ? -product : product) + half;
    const __int128 quotient = magnitude / (denominator < 0 ? -denominator : denominator);
    const __int128 result = negative ? -quotient : quotient;
    if (result > INT64_MAX / 2) return INT64_MAX / 2;
    if (result < INT64_MIN / 2) return INT64_MIN / 2;
    return static_cast<int64_t>(result);
}

} // namespace

bool AssetDrawer::Visit(Asset& asset) {
    asset.Draw(fSurface, fMapping.MapBox(asset.Location()), fMapping.Rotation());
    return true;
}

bool AssetRejigger::Visit(Asset& asset) {
    // The asset's own box, designed in the ready-made's box: an asset that
    // fills the pane or its inner box takes those boxes as it draws, and its
    // own box (still saved with it) must not take the pane's place twice.
    const UUBox old = asset.OwnLocation();
    UUBox mapped = fMapping.MapBox(old);
    const AssetFlags flags = asset.Flags();
    if (!flags.IsResizable() && !flags.KeepsAspect()) {
        const int64_t width = ScaleRounded(int64_t{old.fRight} - old.fLeft, fNewScale, fOldScale);
        const int64_t height = ScaleRounded(int64_t{old.fBottom} - old.fTop, fNewScale, fOldScale);
        const UUPoint centre = mapped.Center();
        const int64_t left = centre.fX - width / 2;
        const int64_t top = centre.fY - height / 2;
        mapped = UUBox(UUDefaultGeometryTraits::Saturate(left), UUDefaultGeometryTraits::Saturate(top),
                       UUDefaultGeometryTraits::Saturate(left + width), UUDefaultGeometryTraits::Saturate(top + height));
    } else if (flags.KeepsAspect()) {
        FitBoxToAspect(mapped, old.Size());
    }
    asset.SetBox(mapped);
    return true;
}
