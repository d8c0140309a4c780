#include "zibs/ColorMatcher.h"

#include "engine/MMSurface.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zibs {

namespace {

constexpr int32_t kFarAway = 0x40000;

// The indices of an exclusion list (each below 256), up to its end.
template <class Visit>
void ForEachListed(const int16_t* list, Visit visit) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < ColorMatcher::kMaxListLength; ++i) {
        const auto value = static_cast<uint16_t>(list[i]);
        if (value >= 256) return;
        visit(value);
    }
}

} // namespace

// --- ColorMatcher ---------------------------------------------------------------

ColorMatcher::ColorMatcher(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList) {
    Build(palette, skippedIndex, exclusionList);
}

bool ColorMatcher::IsEligible(int32_t index) const {
    return index != fSkippedIndex && fExcluded[index] == 0;
}

bool ColorMatcher::IsSamePalette(const MMPalette256& palette, int16_t skippedIndex,
                                 const int16_t* exclusionList) const {
    const auto newSkipped = static_cast<uint16_t>(skippedIndex);
    const auto oldSkipped = static_cast<uint16_t>(fSkippedIndex);
    if (newSkipped != oldSkipped && !(newSkipped >= 256 && oldSkipped >= 256)) return false;
    bool listed[256] = {};
    bool same = true;
    ForEachListed(exclusionList, [&](uint16_t i) {
        listed[i] = true;
        if (fExcluded[i] == 0) same = false;
    });
    if (!same) return false;
    for (int32_t i = 0; i < 256; ++i) {
        if (fExcluded[i] != 0 && !listed[i]) return false;
    }
    for (int32_t i = 0; i < 256; ++i) {
        if (!IsEligible(i)) continue;
        const MMRGB& a = palette.fEntries[i];
        const MMRGB& b = fPalette.fEntries[i];
        if (a.fBlue != b.fBlue || a.fGreen != b.fGreen || a.fRed != b.fRed) return false;
    }
    return true;
}

void ColorMatcher::SetPalette(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList) {
    if (!IsSamePalette(palette, skippedIndex, exclusionList)) Build(palette, skippedIndex, exclusionList);
}

void ColorMatcher::Build(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList) {
    fPalette = palette;
    fSkippedIndex = skippedIndex;
    std::fill(std::begin(fExcluded), std::end(fExcluded), int16_t{0});
    ForEachListed(exclusionList, [&](uint16_t i) { fExcluded[i] = 1; });
    std::fill(std::begin(fCellLists), std::end(fCellLists), int16_t{-1});
    std::fill(std::begin(fNextInCell), std::end(fNextInCell), int16_t{-1});
    ClearAnswers();
    for (int32_t i = 0; i < 256; ++i) {
        if (!IsEligible(i)) continue;
        const MMRGB& c = fPalette.fEntries[i];
        const int32_t cell = CellOf(c.fRed, c.fGreen, c.fBlue);
        fNextInCell[i] = fCellLists[cell];
        fCellLists[cell] = static_cast<int16_t>(i);
    }
}

void ColorMatcher::ClearAnswers() {
    std::fill(std::begin(fCellAnswers), std::end(fCellAnswers), int16_t{-1});
}

int16_t ColorMatcher::Match(uint8_t red, uint8_t green, uint8_t blue) {
    const int32_t cell = CellOf(red, green, blue);
    uint32_t packed;
    MatchCell(cell, packed);
    return fCellAnswers[cell];
}

void ColorMatcher::SetAnswer(int32_t cell, int16_t index) {
    fCellAnswers[cell] = index;
    if (index < 0) return;
    const MMRGB& c = fPalette.fEntries[index];
    fCellWords[cell] = uint32_t{c.fRed} | (uint32_t{c.fGreen} << 8) | (uint32_t{c.fBlue} << 16) |
                       (static_cast<uint32_t>(index) << 24);
}

void ColorMatcher::ForceEntry(int32_t index) {
    if (index < 0 || index > 255) return;
    const MMRGB& c = fPalette.fEntries[index];
    SetAnswer(CellOf(c.fRed, c.fGreen, c.fBlue), static_cast<int16_t>(index));
}

uint32_t ColorMatcher::EntryColor(int32_t index) const {
    if (index < 0 || index > 255) return 0;
    const MMRGB& c = fPalette.fEntries[index];
    return (uint32_t{c.fRed} << 16) | (uint32_t{c.fGreen} << 8) | c.fBlue;
}

void ColorMatcher::ScanCell(int32_t r, int32_t g, int32_t b) {
    for (int32_t i = fCellLists[r * 256 + g * 16 + b]; i >= 0; i = fNextInCell[i]) {
        const MMRGB& c = fPalette.fEntries[i];
        const int32_t dr = c.fRed - fCenterRed;
        const int32_t dg = c.fGreen - fCenterGreen;
        const int32_t db = c.fBlue - fCenterBlue;
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < fBestDistance) {
            fBestDistance = distance;
            fBestIndex = static_cast<int16_t>(i);
        }
    }
}

void ColorMatcher::SearchCell(int32_t cell) {
    const int32_t cr = cell >> 8;
    const int32_t cg = (cell >> 4) & 15;
    const int32_t cb = cell & 15;
    fBestDistance = kFarAway;
    fBestIndex = -1;
    fCenterRed = static_cast<int16_t>(16 * cr + 7);
    fCenterGreen = static_cast<int16_t>(16 * cg + 7);
    fCenterBlue = static_cast<int16_t>(16 * cb + 7);
    struct Range { int32_t fFirst, fLast; };
    for (int32_t k = 0; k <= 15; ++k) {
        auto full = [k](int32_t c) { return Range{std::max(0, c - k), std::min(15, c + k)}; };
        auto inner = [k](int32_t c) {
            return Range{c - k < 0 ? 0 : c - k + 1, c + k > 15 ? 15 : c + k - 1};
        };
        auto face = [this](int32_t r0, int32_t r1, int32_t g0, int32_t g1, int32_t b0, int32_t b1) {
            for (int32_t r = r0; r <= r1; ++r)
                for (int32_t g = g0; g <= g1; ++g)
                    for (int32_t b = b0; b <= b1; ++b) ScanCell(r, g, b);
        };
        const Range fg = full(cg), fb = full(cb);
        const Range ir = inner(cr), ig = inner(cg);
        if (cr - k >= 0) face(cr - k, cr - k, fg.fFirst, fg.fLast, fb.fFirst, fb.fLast);
        if (k > 0) {
            if (cr + k <= 15) face(cr + k, cr + k, fg.fFirst, fg.fLast, fb.fFirst, fb.fLast);
            if (cg - k >= 0) face(ir.fFirst, ir.fLast, cg - k, cg - k, fb.fFirst, fb.fLast);
            if (cg + k <= 15) face(ir.fFirst, ir.fLast, cg + k, cg + k, fb.fFirst, fb.fLast);
            if (cb - k >= 0) face(ir.fFirst, ir.fLast, ig.fFirst, ig.fLast, cb - k, cb - k);
            if (cb + k <= 15) face(ir.fFirst, ir.fLast, ig.fFirst, ig.fLast, cb + k, cb + k);
        }
        const int32_t reach = 16 * (k + 1) - 9;
        if (reach * reach > fBestDistance) break;
    }
    SetAnswer(cell, fBestIndex);
}

// --- ErrorDiffusionDitherer -------------------------------------------------------

ErrorDiffusionDitherer::ErrorDiffusionDitherer(int16_t width, ColorMatcher* matcher, int16_t positiveStop,
                                               int16_t negativeStop)
    : fWidth(width), fMatcher(matcher), fErrorBufferSize(3 * int32_t{width} + 8), fPositiveStop(positiveStop),
      fNegativeStop(negativeStop) {
    if (width > 0 && matcher != nullptr) {
        fErrors.reset(new (std::nothrow) int8_t[static_cast<size_t>(3 * width + 12)]);
        ClearErrors();
    }
}

void ErrorDiffusionDitherer::ClearErrors() {
    if (fErrors) std::memset(fErrors.get(), 0, static_cast<size_t>(3 * fWidth + 12));
}

int8_t& ErrorDiffusionDitherer::Slot(int32_t channel, int32_t x) {
    // Slot 0 of the red row is byte 2, of the green row width + 4, of the
    // blue row 2 x width + 6; each row runs from slot -1 to slot width.
    return fErrors[static_cast<size_t>(2 + channel * (fWidth + 2) + x)];
}

namespace {

inline int32_t Channel(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline int32_t ToSlot(int32_t v) {
    return v < -128 ? -128 : (v > 127 ? 127 : v);
}

// The four parts of an error e in -255..255, each k/16 of it rounded half
// away from zero by the shift ((k e + 8) >> 4, or (k e - 8) >> 4 below 0;
// no error has no parts), looked up at e + 255.
struct ErrorParts {
    int8_t fSeven;
    int8_t fFive;
    int8_t fThree;
    int8_t fOne;
};

constexpr std::array<ErrorParts, 511> MakeErrorParts() {
    std::array<ErrorParts, 511> parts{};
    for (int32_t e = -255; e <= 255; ++e) {
        const int32_t s = e > 0 ? 8 : (e < 0 ? -8 : 0);
        parts[static_cast<size_t>(e + 255)] =
            ErrorParts{static_cast<int8_t>((7 * e + s) >> 4), static_cast<int8_t>((5 * e + s) >> 4),
                       static_cast<int8_t>((3 * e + s) >> 4), static_cast<int8_t>((e + s) >> 4)};
    }
    return parts;
}

constexpr std::array<ErrorParts, 511> kErrorParts = MakeErrorParts();

// One channel's error row (slots -1 .. width) while a row is dithered. Pixel
// x's error e goes 7/16 to the next pixel (carried, not stored), 1/16 to slot
// x + 1, 5/16 to slot x and 3/16 to slot x - 1. Slots are signed 8-bit: a sum
// beyond that range is held at its end rather than wrapped into an error of
// the other sign. The two slots still being added to (x - 1 and x) are kept
// in registers and stored once final; slot x + 1 is read (the row above's
// error) before it is overwritten.
struct ErrorRow {
    explicit ErrorRow(int8_t* row) : fRow(row), fCarry(row[0]) { fRow[0] = fRow[-1] = 0; }

    // The carried error of the current pixel.
    int32_t Carry() const { return fCarry; }

    // Spreads pixel x's error (-255..255) and moves on to pixel x + 1.
    void Spread(int32_t x, int32_t e) {
        const ErrorParts& parts = kErrorParts[static_cast<size_t>(e + 255)];
        fCarry = fRow[x + 1] + parts.fSeven;
        fRow[x - 1] = static_cast<int8_t>(ToSlot(fBehind + parts.fThree));
        // A 1/16 part (-17..16) plus a 5/16 part (-81..80) stays in the slot
        // range: no hold needed.
        fBehind = fHere + parts.fFive;
        fHere = parts.fOne;
    }

    // Stores the two slots still held after pixel n - 1.
    void Finish(int32_t n) {
        fRow[n - 1] = static_cast<int8_t>(fBehind);
        fRow[n] = static_cast<int8_t>(fHere);
    }

    int8_t* fRow;
    int32_t fCarry;
    int32_t fBehind = 0;  // slot x - 1
    int32_t fHere = 0;    // slot x
};

} // namespace

void ErrorDiffusionDitherer::DitherRowBGR(const uint8_t* source, uint8_t* destination, int32_t n) {
    if (!fErrors || n <= 0 || n > fWidth || source == nullptr || destination == nullptr) return;
    ErrorRow red(&Slot(0, 0));
    ErrorRow green(&Slot(1, 0));
    ErrorRow blue(&Slot(2, 0));
    // A stop index's errors of one sign are dropped: positive ones are held
    // at or below 0 (ceiling 0), negative ones at or above (floor 0).
    const uint32_t positiveStop = static_cast<uint16_t>(fPositiveStop);
    const uint32_t negativeStop = static_cast<uint16_t>(fNegativeStop);
    ColorMatcher* const matcher = fMatcher;
    for (int32_t x = 0; x < n; ++x, source += 3) {
        const int32_t r = Channel(red.Carry() + source[2]);
        const int32_t g = Channel(green.Carry() + source[1]);
        const int32_t b = Channel(blue.Carry() + source[0]);
        uint32_t packed = 0;
        int32_t er = 0, eg = 0, eb = 0;
        if (matcher->MatchCell(ColorMatcher::CellOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                                    static_cast<uint8_t>(b)),
                               packed)) {
            const uint32_t index = packed >> 24;
            destination[x] = static_cast<uint8_t>(index);
            er = r - static_cast<int32_t>(packed & 255);
            eg = g - static_cast<int32_t>((packed >> 8) & 255);
            eb = b - static_cast<int32_t>((packed >> 16) & 255);
            const int32_t ceiling = index == positiveStop ? 0 : 255;
            const int32_t floor = index == negativeStop ? 0 : -255;
            er = std::clamp(er, floor, ceiling);
            eg = std::clamp(eg, floor, ceiling);
            eb = std::clamp(eb, floor, ceiling);
        } else {
            destination[x] = 255;
        }
        red.Spread(x, er);
        green.Spread(x, eg);
        blue.Spread(x, eb);
    }
    red.Finish(n);
    green.Finish(n);
    blue.Finish(n);
}

// --- DrawOvalMask -----------------------------------------------------------------

void DrawOvalMask(MMDrawingSurface& target, const Box& box) {
    MMBitmap bitmap;
    if (!target.GetBitmap(bitmap) || !box.IsNotEmpty()) return;
    const Box clipped = box.Intersection(bitmap.fBounds);
    if (!clipped.IsNotEmpty()) return;
    const MMRGB& outside = target.Palette().fEntries[10];
    const double cx = (double(box.fLeft) + box.fRight) / 2.0;
    const double cy = (double(box.fTop) + box.fBottom) / 2.0;
    const double rx = box.Width() / 2.0;
    const double ry = box.Height() / 2.0;
    const int32_t keep = outside.fSpare; // 255: the target shows through
    for (int32_t y = clipped.fTop; y < clipped.fBottom; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        for (int32_t x = clipped.fLeft; x < clipped.fRight; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            if (dx * dx + dy * dy <= 1.0) continue;
            uint8_t* p = bitmap.PixelAddress(x, y);
            if (bitmap.fDepthCode == kMMDepth8) {
                *p = 10;
                continue;
            }
            const uint8_t colour[3] = {outside.fBlue, outside.fGreen, outside.fRed};
            for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((colour[c] * (255 - keep) + p[c] * keep) / 255);
            if (bitmap.fDepthCode == kMMDepth32) p[3] = static_cast<uint8_t>(p[3] * keep / 255);
        }
    }
}

} // namespace zibs
