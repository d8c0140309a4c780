#include "engine/MMTransitionEffect.h"

#include "engine/MMSurface.h"
#include "platform/Clock.h"
#include "platform/DrawContext.h"

#include <algorithm>

int32_t MMTransitionEffect::sDefaultDuration = 1500;
int32_t MMTransitionEffect::sDefaultTimeLimit = 3000;

int64_t MMTransitionEffect::sLargestCopyArea = 0;
int32_t MMTransitionEffect::sCopyCost = 150;
int32_t MMTransitionEffect::sCopyOverhead = 150;
bool MMTransitionEffect::sCopyOverheadToMeasure = true;
int32_t MMTransitionEffect::sScrollTime = 0;
int32_t MMTransitionEffect::sScrollCount = 0;
bool MMTransitionEffect::sScrollMeasuring = false;

namespace {

// Milliseconds since `start` on the engine clock, across its wrap.
uint32_t Elapsed(uint32_t start) { return plat::Milliseconds() - start; }

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void MMTransitionEffect::ResetMeasurements() {
    sLargestCopyArea = 0;
    sCopyCost = 150;
    sCopyOverhead = 150;
    sCopyOverheadToMeasure = true;
    sScrollTime = 0;
    sScrollCount = 0;
    sScrollMeasuring = false;
}

MMTransitionEffect::MMTransitionEffect() : fDuration(sDefaultDuration), fTimeLimit(sDefaultTimeLimit) {}

void MMTransitionEffect::Begin(MMControlSurface* destination, MMSurface* source) {
    fDestination = destination;
    fSource = source;
    fStartTime = plat::Milliseconds();
}

void MMTransitionEffect::Run(MMControlSurface* destination, MMSurface* source, const UUBox& box,
                             const MMPalette256* palette) {
    if (destination == nullptr || source == nullptr) return;
    Begin(destination, source);
    ApplyPalette(palette);
    MMSurfaceUse useDestination(*destination);
    MMSurfaceUse useSource(*source);
    // The effect would run at the highest thread priority so that its steps
    // land on time; there is no portable way to raise a thread's priority
    // here, so this stays a hint and the stage thread runs at its own.
    if (!Perform(box)) CopyBox(box);
}

bool MMTransitionEffect::Perform(const UUBox&) { return false; }

bool MMTransitionEffect::Pace(int32_t i, int32_t n) {
    if (static_cast<int64_t>(Elapsed(fStartTime)) > fTimeLimit) return false;
    if (sScrollMeasuring) return true;
    if (n <= 0) return true;
    const int64_t due = int64_t{i} * fDuration / n;
    // Spins rather than sleeps: a sleep's granularity would put the steps
    // late.
    while (static_cast<int64_t>(Elapsed(fStartTime)) < due) {
    }
    return true;
}

void MMTransitionEffect::CopyBox(const UUBox& box) {
    if (fDestination && fSource) fDestination->CopyFrom(*fSource, box);
}

void MMTransitionEffect::FillBlackBox(const UUBox& box) {
    if (fDestination) fDestination->FillBlack(box);
}

bool MMTransitionEffect::ScrollBy(const UUBox& box, int32_t dx, int32_t dy) {
    if (fDestination == nullptr) return false;
    const bool exact = fDestination->ScrollBox(box, dx, dy);
    if (sScrollMeasuring) ++sScrollCount;
    return exact;
}

void MMTransitionEffect::ApplyPalette(const MMPalette256* palette) {
    if (palette == nullptr || fDestination == nullptr) return;
    plat::DrawContext* dc = fDestination->DC();
    if (dc == nullptr) return;
    plat::PaletteEntry entries[plat::kPaletteSize];
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        const MMRGB& e = palette->fEntries[i];
        entries[i] = plat::PaletteEntry{e.fBlue, e.fGreen, e.fRed, 0};
    }
    dc->SetPalette(entries);
}

// --- Cut ------------------------------------------------------------------------------------

bool MMTransitionCut::Perform(const UUBox& box) {
    const int64_t area = box.Area();
    if (area > sLargestCopyArea) {
        const uint32_t start = plat::Milliseconds();
        CopyBox(box);
        sCopyCost = ClampToInt32(int64_t{Elapsed(start)} * 100000 / area);
        sLargestCopyArea = area;
    } else {
        CopyBox(box);
    }

    if (sCopyOverheadToMeasure) {
        const UUBox pixel = UUBox::UUBoxBaseFromPointAndSize(box.TopLeft(), UUDelta(1, 1));
        const uint32_t start = plat::Milliseconds();
        for (int i = 0; i < 1000; ++i) CopyBox(pixel);
        sCopyOverhead = std::max(1, ClampToInt32(Elapsed(start)));
        sCopyOverheadToMeasure = false;
    }
    return true;
}
