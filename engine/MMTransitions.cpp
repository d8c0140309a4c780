#include "engine/MMTransitions.h"

#include "engine/MMBitmap.h"
#include "platform/DrawContext.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr MMPalette256 kBlackPalette{};

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t CeilDiv(int64_t a, int64_t b) { return ClampToInt32((a + b - 1) / b); }

// The pacing mask of a dissolve: the clock is consulted every (mask + 1)
// steps, about `paces` times in all.
int64_t PacingMask(int64_t count, int64_t perPace) {
    return (int64_t{1} << MMBitCount(count / std::max<int64_t>(1, perPace))) - 1;
}

// The channel map of step i of a fade in from black over n steps: each
// value v is treated as a palette channel whose final value is v.
void FadeInTable(int32_t n, int32_t i, uint8_t* table) {
    for (int32_t v = 0; v < 256; ++v) table[v] = MMPaletteRamp::Channel(0, v, n, i);
}

// Step t of a fade out to black over n steps.
void FadeOutTable(int32_t n, int32_t t, uint8_t* table) {
    for (int32_t v = 0; v < 256; ++v) table[v] = MMPaletteRamp::Channel(v, 0, n, t);
}

// A palette from a context's entries (same byte order).
MMPalette256 ToPalette(const plat::PaletteEntry* entries) {
    MMPalette256 palette{};
    if (entries == nullptr) return palette;
    for (int i = 0; i < MMPalette256::kEntries; ++i)
        palette.fEntries[i] = MMRGB{entries[i].blue, entries[i].green, entries[i].red, 0};
    return palette;
}

// The source's image and the part of box inside it; false when there is no
// image or nothing of box lies on it (pixels outside the source's image are
// left, as a copy leaves them).
bool SourceImageArea(MMSurface* source, const UUBox& box, MMBitmap& image, UUBox& area) {
    if (source == nullptr || !source->GetBitmap(image) || !image.IsValid()) return false;
    area = box;
    area.ClipTo(image.fBounds);
    return area.IsNotEmpty();
}

} // namespace

// --- Palette ramp ----------------------------------------------------------------------------------

MMPaletteRamp::MMPaletteRamp(const MMPalette256& start, const MMPalette256& final, int32_t steps)
    : fFinal(final), fSteps(std::max(1, steps)) {
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        const MMRGB& s = start.fEntries[i];
        const MMRGB& f = final.fEntries[i];
        // Truncating toward zero, as integer division does.
        fIncrements[i][0] = (int32_t{s.fRed} - f.fRed) * 65536 / fSteps;
        fIncrements[i][1] = (int32_t{s.fGreen} - f.fGreen) * 65536 / fSteps;
        fIncrements[i][2] = (int32_t{s.fBlue} - f.fBlue) * 65536 / fSteps;
    }
}

MMPalette256 MMPaletteRamp::Step(int32_t i) const {
    const int64_t remaining = fSteps - 1 - std::clamp(i, 0, fSteps - 1);
    MMPalette256 palette = fFinal;
    for (int e = 0; e < MMPalette256::kEntries; ++e) {
        MMRGB& entry = palette.fEntries[e];
        // An arithmetic shift: negative increments round down, as the
        // fixed-point steps always have.
        entry.fRed = static_cast<uint8_t>(entry.fRed + ((fIncrements[e][0] * remaining) >> 16));
        entry.fGreen = static_cast<uint8_t>(entry.fGreen + ((fIncrements[e][1] * remaining) >> 16));
        entry.fBlue = static_cast<uint8_t>(entry.fBlue + ((fIncrements[e][2] * remaining) >> 16));
    }
    return palette;
}

uint8_t MMPaletteRamp::Channel(int32_t start, int32_t final, int32_t steps, int32_t i) {
    steps = std::max(1, steps);
    const int64_t increment = (int64_t{start} - final) * 65536 / steps;
    const int64_t remaining = steps - 1 - std::clamp(i, 0, steps - 1);
    return static_cast<uint8_t>(std::clamp<int64_t>(final + ((increment * remaining) >> 16), 0, 255));
}

// --- Direct-colour frame ---------------------------------------------------------------------------

bool DirectColourFrame::Make(const UUBox& box) {
    Release();
    fSurface = MMMakeOffscreenSurface(32, box, kBlackPalette);
    if (!fSurface.IsSet()) return false;
    fBox = box;
    return true;
}

void DirectColourFrame::Keep() {
    MMBitmap pixels;
    if (!fSurface.IsSet() || !fSurface->GetBitmap(pixels)) return;
    const int32_t width = fBox.Width();
    fKept.assign(static_cast<size_t>(width) * static_cast<size_t>(fBox.Height()), 0);
    for (int32_t y = fBox.fTop; y < fBox.fBottom; ++y)
        std::memcpy(&fKept[static_cast<size_t>(y - fBox.fTop) * static_cast<size_t>(width)],
                    pixels.PixelAddress(fBox.fLeft, y), static_cast<size_t>(width) * 4);
}

bool DirectColourFrame::KeepImage(const MMBitmap& image, const UUBox& box) {
    if (!image.IsValid() || (image.fBitsPerPixel != 24 && image.fBitsPerPixel != 32)) return false;
    UUBox part = box;
    part.ClipTo(image.fBounds);
    if (!part.IsNotEmpty() || !Make(part)) return false;
    MMBitmap pixels;
    if (!fSurface->GetBitmap(pixels)) return false;
    const int32_t bytes = image.fBitsPerPixel / 8;
    for (int32_t y = part.fTop; y < part.fBottom; ++y) {
        const uint8_t* from = image.PixelAddress(part.fLeft, y);
        uint8_t* to = pixels.PixelAddress(part.fLeft, y);
        for (int32_t x = 0; x < part.Width(); ++x, from += bytes, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0;
        }
    }
    Keep();
    return true;
}

void DirectColourFrame::Map(const uint8_t* table) {
    MMBitmap pixels;
    if (!fSurface.IsSet() || !fSurface->GetBitmap(pixels) || fKept.empty()) return;
    const int32_t width = fBox.Width();
    for (int32_t y = fBox.fTop; y < fBox.fBottom; ++y) {
        const uint32_t* from = &fKept[static_cast<size_t>(y - fBox.fTop) * static_cast<size_t>(width)];
        uint8_t* to = pixels.PixelAddress(fBox.fLeft, y);
        for (int32_t x = 0; x < width; ++x, to += 4) {
            const uint32_t v = from[x];
            to[0] = table[v & 0xFF];
            to[1] = table[(v >> 8) & 0xFF];
            to[2] = table[(v >> 16) & 0xFF];
            to[3] = 0;
        }
    }
}

void DirectColourFrame::Release() {
    if (fSurface.IsSet()) fSurface->ReleaseResources();
    fSurface = UUOwned<WinMMOffscreenSurface>();
    fKept.clear();
    fKept.shrink_to_fit();
    fBox = UUBox::UUBoxBaseZero();
}

// --- Random dissolve -------------------------------------------------------------------------------

WinMMTransitionRandomDissolve::WinMMTransitionRandomDissolve(int32_t cellWidth, int32_t cellHeight)
    : fCellWidth(cellWidth), fCellHeight(cellHeight) {}

bool WinMMTransitionRandomDissolve::Perform(const UUBox& box) {
    if (fCellWidth < 1 || fCellHeight < 1 || fDestination == nullptr || fSource == nullptr) return false;
    if (!box.IsNotEmpty()) return true;
    if (fCellWidth == 1 && fCellHeight == 1) return DissolvePixels(box);

    // Partial cells at the right and bottom edges are part of the grid, so
    // that every pixel of the box is reached.
    const int32_t width = CeilDiv(box.Width(), fCellWidth);
    const int32_t height = CeilDiv(box.Height(), fCellHeight);
    MMDissolveSequence sequence(width, height);
    if (!sequence.IsUsable()) return false;
    const int64_t count = int64_t{width} * height;
    const int64_t mask = PacingMask(count, 1000);
    auto copyCell = [&](const UUPoint& cell) {
        const int64_t left = box.fLeft + int64_t{cell.fX} * fCellWidth;
        const int64_t top = box.fTop + int64_t{cell.fY} * fCellHeight;
        CopyBox(UUBox(static_cast<int32_t>(left), static_cast<int32_t>(top),
                      static_cast<int32_t>(std::min<int64_t>(left + fCellWidth, box.fRight)),
                      static_cast<int32_t>(std::min<int64_t>(top + fCellHeight, box.fBottom))));
    };
    int64_t i = 0;
    while (!sequence.IsDone()) {
        copyCell(sequence.Next());
        ++i;
        if ((i & mask) == 0 && !Pace(ClampToInt32(i), ClampToInt32(count))) return false;
    }
    copyCell(UUPoint(0, 0));
    return true;
}

bool WinMMTransitionRandomDissolve::DissolvePixels(const UUBox& box) {
    MMBitmap image;
    UUBox area;
    if (!SourceImageArea(fSource, box, image, area)) return false;
    MMDissolveSequence sequence(area.Width(), area.Height());
    if (!sequence.IsUsable()) return false;
    const plat::PaletteEntry* palette = SourcePalette();
    const int64_t count = area.Area();
    const int64_t mask = PacingMask(count, 1000);
    int64_t i = 0;
    while (!sequence.IsDone()) {
        const UUPoint cell = sequence.Next();
        CopyPixel(image, palette, area.fLeft + cell.fX, area.fTop + cell.fY);
        ++i;
        if ((i & mask) == 0 && !Pace(ClampToInt32(i), ClampToInt32(count))) return false;
    }
    CopyBox(UUBox(area.fLeft, area.fTop, area.fLeft + 1, area.fTop + 1));
    return true;
}

// --- Buffer dissolve -------------------------------------------------------------------------------

WinMMTransitionBufferDissolve::WinMMTransitionBufferDissolve(int32_t pixelsPerStep) : fPixelsPerStep(pixelsPerStep) {}

bool WinMMTransitionBufferDissolve::Perform(const UUBox& box) {
    if (fDestination == nullptr || fSource == nullptr) return false;
    const int32_t format = fSource->PixelFormat();
    if (format != kMMDepth8 && format != kMMDepth32) return false;
    MMBitmap image;
    UUBox area;
    if (!SourceImageArea(fSource, box, image, area)) return false;
    MMDissolveSequence sequence(area.Width(), area.Height());
    if (!sequence.IsUsable()) return false;

    // The buffer is direct colour whatever the source: it starts as what the
    // window shows, which has no palette, and 8-bit pixels go in as their
    // colours. It covers only the area that changes.
    UUOwned<WinMMOffscreenSurface> buffer = MMMakeOffscreenSurface(32, area, kBlackPalette);
    MMBitmap pixels;
    if (!buffer.IsSet() || !buffer->GetBitmap(pixels) || !ReadDestination(area, *buffer)) return false;

    const plat::PaletteEntry* palette = SourcePalette();
    auto take = [&](int32_t x, int32_t y) {
        const uint8_t* from = image.PixelAddress(x, y);
        uint8_t* to = pixels.PixelAddress(x, y);
        if (format == kMMDepth8) {
            const plat::PaletteEntry& entry = palette[from[0]];
            to[0] = entry.blue;
            to[1] = entry.green;
            to[2] = entry.red;
        } else {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
        to[3] = 0;
    };
    const int64_t count = area.Area();
    const int64_t mask = PacingMask(count, fPixelsPerStep);
    int64_t i = 0;
    while (!sequence.IsDone()) {
        const UUPoint cell = sequence.Next();
        take(area.fLeft + cell.fX, area.fTop + cell.fY);
        ++i;
        if ((i & mask) == 0) {
            if (!Pace(ClampToInt32(i), ClampToInt32(count))) return false;
            fDestination->CopyFrom(*buffer, area);
        }
    }
    take(area.fLeft, area.fTop);
    fDestination->CopyFrom(*buffer, area);
    return true;
}

// --- Palette fades ---------------------------------------------------------------------------------

MMPaletteFadeTransition::MMPaletteFadeTransition(int32_t steps) : fSteps(std::max(0, steps)) {}

void MMPaletteFadeTransition::TakeScenePalette(MMSurface* source, const MMPalette256* palette) {
    if (palette) {
        fScenePalette = *palette;
    } else if (auto* drawing = dynamic_cast<MMDrawingSurface*>(source)) {
        fScenePalette = drawing->Palette();
    } else {
        fScenePalette = kBlackPalette;
    }
}

bool MMPaletteFadeTransition::PrepareSource(const UUBox& box) {
    EndSource();
    fDrawingSource = dynamic_cast<MMDrawingSurface*>(fSource);
    if (fDrawingSource == nullptr || fDestination == nullptr) return false;
    fBox = box;
    // A palette colours 8-bit pixels by itself; direct-colour pixels are
    // kept aside to be shown through each step's channel map. Without
    // memory for that the steps show the image unchanged.
    MMBitmap image;
    if (fDrawingSource->PixelFormat() != kMMDepth8 && fDrawingSource->GetBitmap(image))
        fFrame.KeepImage(image, box);
    return true;
}

void MMPaletteFadeTransition::ShowSource(const MMPalette256& palette, const uint8_t* table) {
    if (fDrawingSource == nullptr) return;
    fDrawingSource->SetPalette(palette);
    ApplyPalette(&palette);
    if (fFrame.IsSet()) {
        fFrame.Map(table);
        fDestination->CopyFrom(*fFrame.Surface(), fFrame.Box());
    } else {
        CopyBox(fBox);
    }
}

void MMPaletteFadeTransition::ShowFadeInStep(const MMPaletteRamp& ramp, int32_t i) {
    uint8_t table[256];
    FadeInTable(ramp.Steps(), i, table);
    ShowSource(ramp.Step(i), table);
}

void MMPaletteFadeTransition::ShowScenePalette() {
    uint8_t identity[256];
    for (int32_t v = 0; v < 256; ++v) identity[v] = static_cast<uint8_t>(v);
    ShowSource(fScenePalette, identity);
}

void MMPaletteFadeTransition::RestoreScenePalette() {
    if (fDrawingSource == nullptr) return;
    fDrawingSource->SetPalette(fScenePalette);
    ApplyPalette(&fScenePalette);
}

void MMPaletteFadeTransition::EndSource() {
    fFrame.Release();
    fDrawingSource = nullptr;
}

// --- Cut to black, then fade in --------------------------------------------------------------------

WinMMTransitionCutToBlackThenPaletteFadeIn::WinMMTransitionCutToBlackThenPaletteFadeIn(int32_t steps)
    : MMPaletteFadeTransition(steps) {}

void WinMMTransitionCutToBlackThenPaletteFadeIn::Run(MMControlSurface* destination, MMSurface* source,
                                                     const UUBox& box, const MMPalette256* palette) {
    TakeScenePalette(source, palette);
    MMTransitionEffect::Run(destination, source, box, nullptr);
    EndSource();
}

bool WinMMTransitionCutToBlackThenPaletteFadeIn::Perform(const UUBox& box) {
    if (!PrepareSource(box)) return false;
    const uint8_t black[256] = {};
    ShowSource(kBlackPalette, black);
    const MMPaletteRamp ramp(kBlackPalette, fScenePalette, fSteps);
    for (int32_t i = 0; i < fSteps; ++i) {
        ShowFadeInStep(ramp, i);
        if (!Pace(i, fSteps)) {
            RestoreScenePalette();
            return false;
        }
    }
    // The last ramp step is the scene palette itself; with no steps at all
    // the image is shown under it at once rather than left black.
    if (fSteps == 0) ShowScenePalette();
    return true;
}

// --- Fade to black, then fade in -------------------------------------------------------------------

WinMMTransitionFadeToBlackThenPaletteFadeIn::WinMMTransitionFadeToBlackThenPaletteFadeIn(int32_t steps)
    : MMPaletteFadeTransition(steps) {}

void WinMMTransitionFadeToBlackThenPaletteFadeIn::Run(MMControlSurface* destination, MMSurface* source,
                                                      const UUBox& box, const MMPalette256* palette) {
    TakeScenePalette(source, palette);
    const plat::DrawContext* window = destination ? destination->DC() : nullptr;
    fPreviousPalette = ToPalette(window ? window->Palette() : nullptr);
    MMTransitionEffect::Run(destination, source, box, nullptr);
    EndSource();
}

bool WinMMTransitionFadeToBlackThenPaletteFadeIn::Perform(const UUBox& box) {
    if (!PrepareSource(box)) return false;
    const int32_t total = fSteps;
    const int32_t outSteps = total - total / 2;
    const int32_t inSteps = total / 2;
    int32_t counter = 0;

    // 1. The old image fades out. The window shows direct colour: what it
    // shows is read back and each step shown through the fade-out map, while
    // the window gets each step's palette. When it cannot be read, only the
    // palettes are applied.
    {
        const MMPaletteRamp ramp(fPreviousPalette, kBlackPalette, outSteps);
        DirectColourFrame shown;
        UUBox part = box;
        part.ClipTo(fDestination->Bounds());
        bool haveShown = false;
        if (fDestination->PixelFormat() != 0 && part.IsNotEmpty() && shown.Make(part) &&
            ReadDestination(part, *shown.Surface())) {
            shown.Keep();
            haveShown = true;
        }
        uint8_t table[256];
        for (int32_t t = 0; t < outSteps; ++t) {
            const MMPalette256 palette = ramp.Step(t);
            ApplyPalette(&palette);
            if (haveShown) {
                FadeOutTable(outSteps, t, table);
                shown.Map(table);
                fDestination->CopyFrom(*shown.Surface(), shown.Box());
            }
            if (!Pace(counter++, total)) {
                RestoreScenePalette();
                return false;
            }
        }
    }

    // 2. Black.
    const uint8_t black[256] = {};
    ShowSource(kBlackPalette, black);

    // 3. The new image fades in.
    const MMPaletteRamp ramp(kBlackPalette, fScenePalette, inSteps);
    for (int32_t g = 0; g < inSteps; ++g) {
        ShowFadeInStep(ramp, g);
        if (!Pace(counter++, total)) {
            RestoreScenePalette();
            return false;
        }
    }
    if (inSteps == 0) ShowScenePalette();
    return true;
}
