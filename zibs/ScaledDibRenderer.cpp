/*
 * Scales a picture into a box of a surface, one destination row at a time. The constructor gathers
 * what stays fixed for the drawing: the target's pixels and clip box, the adjusted colour table
 * and, for 8-bit targets, the colour matcher. Render then works out which source rows and columns
 * each destination pixel covers, sums them through FetchRow, divides by the count and writes the
 * visible part in the target's depth. Brightness and contrast are applied once per picture: to the
 * colour table up to 8 bits, to the averaged row above that.
 */
#include "zibs/ScaledDibRenderer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

namespace zibs {

namespace {

// A renderer reads this pointer when it is built and keeps it through Render, so a matcher has to
// outlive the drawings begun with it, even after another one is set.
std::atomic<ColorMatcher*> gStageMatcher{nullptr};

// floor(2^32 / d) for d >= 1: with it, DivideBy divides without a division
// instruction.
uint64_t Reciprocal(uint32_t d) {
    // For d = 1 the result is 2^32 itself, which is why it needs 64 bits.
    return (uint64_t{1} << 32) / d;
}

// n / d rounded down, exactly, given reciprocal = Reciprocal(d). The product
// is below 2^64 and its top half is n / d or one less (the reciprocal is
// short of 2^32 / d by less than 1, so n x it falls short of n x 2^32 / d by
// less than 2^32); one step corrects it.
inline uint32_t DivideBy(uint32_t n, uint32_t d, uint64_t reciprocal) {
    auto q = static_cast<uint32_t>((uint64_t{n} * reciprocal) >> 32);
    // Example: 9 / 3 has the reciprocal 1431655765; the product's top half is 2, and since (2 + 1)
    // * 3 <= 9 the step raises it to 3. The 64-bit product keeps the test from overflowing.
    if ((uint64_t{q} + 1) * d <= n) ++q;
    return q;
}

// The longest span of a BuildSpans table, its sources clamped below limit.
int32_t LongestSpan(const std::vector<int32_t>& spans, int32_t limit) {
    int32_t longest = 0;
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
        longest = std::max(longest, std::min(spans[i + 1], limit - 1) - spans[i] + 1);
    return longest;
}

} // namespace

const int16_t kZibsExcludedIndices[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   234, 235, 236,
                                        237, 238, 239, 240, 241, 242, 243, 244, 246, 247, 248, 249,
                                        250, 251, 252, 253, 254, 255, 256};

void SetStageColorMatcher(ColorMatcher* matcher) {
    gStageMatcher.store(matcher);
}

ColorMatcher* StageColorMatcher() {
    return gStageMatcher.load();
}

bool CDib::DrawTo(MMSurface& surface, const Box& box) const {
    ScaledDibRenderer renderer(surface, box, *this);
    return renderer.Render();
}

DibAdjustment::DibAdjustment(const CDib& picture) {
    // Brightness 0..100 gives an offset of -128..128 (MulDiv rounding);
    // contrast below 50 scales by (c + 50) / 100, above by 2c / 100.
    const int64_t brightness = std::clamp<int64_t>(picture.Brightness(), -1000, 1000);
    // The half added before dividing takes the sign of the value because C++ division cuts toward
    // zero. Brightness 50 gives 12850 / 100 = 128 and so offset 0; 75 gives 19250 / 100 = 192 and
    // so offset 64.
    fBrightnessOffset = static_cast<int32_t>((brightness * 256 + (brightness >= 0 ? 50 : -50)) / 100) - 128;
    const int32_t contrast = std::clamp(picture.Contrast(), -50, 1000);
    // Contrast 25 scales by 75 / 100 and 75 by 150 / 100. Exactly 50 takes neither branch and
    // keeps the fields' 1 / 1, which Apply recognises as no scaling. The clamp at -50 stops the
    // numerator at 0, so it never turns negative.
    if (contrast < 50) {
        fContrastNumerator = contrast + 50;
        fContrastDenominator = 100;
    } else if (contrast > 50) {
        fContrastNumerator = 2 * contrast;
        fContrastDenominator = 100;
    }
}

ScaledDibRenderer::ScaledDibRenderer(MMSurface& surface, const Box& box, const CDib& picture)
    : fSurface(surface), fBox(box), fPicture(picture), fAdjustment(picture), fSourceWidth(picture.Width()),
      fSourceHeight(picture.Height()), fDestinationWidth(std::max(0, box.Width())),
      fDestinationHeight(std::max(0, box.Height())) {
    fHasPixels = surface.GetBitmap(fBitmap) && fBitmap.fPixelBase != nullptr;
    // Without pixels the clip is empty, so Render skips every row and never touches fBitmap's
    // address.
    fClip = fHasPixels ? fBitmap.fBounds.Intersection(surface.ClipBox()) : Box(0, 0, 0, 0);
    if (picture.BitCount() <= 8 && picture.HasPicture()) {
        std::memcpy(fColorTable, picture.ColorTable(), static_cast<size_t>(DibColorTableSize(picture.BitCount())));
        // Adjusting the table, at most 256 entries, colours all pixels looked up in it later.
        // Render therefore leaves out its own adjustment for these depths; doing both would apply
        // it twice.
        fAdjustment.Apply(&fColorTable[0][0], 1 << picture.BitCount(), 4);
    }
    if (fHasPixels && fBitmap.fDepthCode == kMMDepth8) {
        fMatcher = StageColorMatcher();
        if (fMatcher == nullptr) {
            auto* drawing = dynamic_cast<MMDrawingSurface*>(&surface);
            const MMPalette256 palette = drawing != nullptr ? drawing->Palette() : MMPalette256{};
            // fOwnMatcher only holds ownership; drawing goes through fMatcher, whichever source it
            // came from. A surface that is no MMDrawingSurface is matched against a
            // default-constructed palette.
            fOwnMatcher = std::make_unique<ColorMatcher>(palette, 0, kZibsExcludedIndices);
            fMatcher = fOwnMatcher.get();
        }
    }
}

ScaledDibRenderer::~ScaledDibRenderer() = default;

void ScaledDibRenderer::BuildSpans(int32_t s, int32_t d, std::vector<int32_t>& spans) {
    BuildSpans(s, d, 0, d, spans);
}

void ScaledDibRenderer::BuildSpans(int32_t s, int32_t d, int32_t from, int32_t to, std::vector<int32_t>& spans) {
    from = std::max(from, 0);
    to = std::min(to, d);
    spans.assign(static_cast<size_t>(2 * std::max(to - from, 0)), 0);
    const auto us = static_cast<uint64_t>(s);
    const auto ud = static_cast<uint64_t>(d);
    // Shrinking, pixel i ends at the source pixel before pixel i + 1's
    // first; it starts after pixel i - 1's end.
    auto lastOf = [&](int32_t i) {
        // For 5 source and 2 destination pixels, pixel 0 ends at (5 - 2) / 2 = 1 and pixel 1 at
        // (10 - 2) / 2 = 4, giving the spans 0..1 and 2..4. Starting each span after the previous
        // end leaves no gap and no overlap between them.
        return static_cast<int32_t>(((static_cast<uint64_t>(i) + 1) * us - us / 2) / ud);
    };
    for (int32_t i = from; i < to; ++i) {
        int32_t first, last;
        if (s < d) {
            // Enlarging takes the one source pixel under the destination pixel's centre: 2 pixels
            // drawn as 4 give the indices 0, 0, 1, 1.
            first = last = static_cast<int32_t>(us * (2 * static_cast<uint64_t>(i) + 1) / (2 * ud));
        } else {
            first = i == 0 ? 0 : lastOf(i - 1) + 1;
            last = lastOf(i);
        }
        spans[static_cast<size_t>(2 * (i - from))] = first;
        spans[static_cast<size_t>(2 * (i - from) + 1)] = last;
    }
}

void DibAdjustment::Apply(uint8_t* bytes, int32_t n, int32_t stride) const {
    if (fBrightnessOffset == 0 && fContrastNumerator == fContrastDenominator) return;
    const bool plain = fContrastNumerator == fContrastDenominator;
    for (int32_t i = 0; i < n; ++i, bytes += stride) {
        for (int32_t c = 0; c < 3; ++c) {
            // Contrast scales first and brightness is added after: 100 at 75 / 100 with offset 64
            // becomes 139. The sum can leave 0..255, hence the clamp before it is stored. A fourth
            // byte between entries is left alone.
            int32_t v = plain ? bytes[c] + fBrightnessOffset
                              : static_cast<int32_t>(static_cast<double>(bytes[c]) * fContrastNumerator /
                                                     fContrastDenominator) +
                                    fBrightnessOffset;
            bytes[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

bool ScaledDibRenderer::FetchRow(int32_t y) {
    // When enlarging, neighbouring destination rows often need the same source row, which is then
    // unpacked once. The initial -1 matches no row, as Render clamps y to 0 or more.
    if (y == fCachedRow) return true;
    const int32_t bits = fPicture.BitCount();
    uint8_t* out = fSourceRow.data();
    if (bits == 32) {
        // Top row y is storage row height - 1 - y; blue, green, red of each.
        const uint8_t* row = fPicture.Pixels() + int64_t{fSourceHeight - 1 - y} * fPicture.RowBytes();
        for (int32_t x = 0; x < fSourceWidth; ++x) std::memcpy(out + 3 * x, row + 4 * x, 3);
    } else if (bits == 24) {
        if (!fPicture.GetRow(y, out)) return false;
    } else if (bits <= 8) {
        if (!fPicture.GetRow(y, fUnpacked.data())) return false;
        for (int32_t x = 0; x < fSourceWidth; ++x) std::memcpy(out + 3 * x, fColorTable[fUnpacked[static_cast<size_t>(x)]], 3);
    } else {
        return false;
    }
    // Set only after the row is complete, so a row that failed is not taken for a cached one.
    fCachedRow = y;
    return true;
}

bool ScaledDibRenderer::Render() {
    if (!fPicture.HasPicture() || fDestinationWidth <= 0 || fDestinationHeight <= 0) return false;
    std::vector<int32_t> rows, columns;
    BuildSpans(fSourceHeight, fDestinationHeight, rows);
    BuildSpans(fSourceWidth, fDestinationWidth, columns);
    fSourceRow.assign(static_cast<size_t>(3 * fSourceWidth), 0);
    fUnpacked.assign(static_cast<size_t>(fSourceWidth), 0);
    fAveragedRow.assign(static_cast<size_t>(3 * fDestinationWidth), 0);
    std::vector<uint32_t> sums(static_cast<size_t>(4 * fDestinationWidth));
    // The reciprocals of the pixel counts a destination pixel can have (the
    // longest row span times the longest column span), up to a bound; a
    // larger count is divided directly.
    const int64_t longest = int64_t{LongestSpan(rows, INT32_MAX)} * LongestSpan(columns, fSourceWidth);
    std::vector<uint64_t> reciprocals(static_cast<size_t>(std::clamp<int64_t>(longest, 1, 4096) + 1));
    for (size_t d = 1; d < reciprocals.size(); ++d) reciprocals[d] = Reciprocal(static_cast<uint32_t>(d));
    const Box visible = fBox.Intersection(fClip);
    const bool eight = fHasPixels && fBitmap.fDepthCode == kMMDepth8;
    // One ditherer serves all rows, since error diffusion carries its errors from one row into the
    // next. It sees only the visible columns, so its width is theirs and not the box's.
    std::unique_ptr<ErrorDiffusionDitherer> ditherer;
    if (eight && visible.IsNotEmpty()) {
        ditherer = std::make_unique<ErrorDiffusionDitherer>(
            static_cast<int16_t>(std::min(visible.Width(), 32767)), fMatcher, 11, 10);
        ditherer->ClearErrors();
    }
    for (int32_t r = 0; r < fDestinationHeight; ++r) {
        const int32_t y = fBox.fTop + r;
        if (!visible.IsNotEmpty() || y < visible.fTop || y >= visible.fBottom) continue;
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t sy = rows[static_cast<size_t>(2 * r)]; sy <= rows[static_cast<size_t>(2 * r + 1)]; ++sy) {
            if (!FetchRow(std::clamp(sy, 0, fSourceHeight - 1))) return false;
            for (int32_t c = 0; c < fDestinationWidth; ++c) {
                uint32_t* sum = &sums[static_cast<size_t>(4 * c)];
                // A picture one pixel wide drawn one pixel wide gets the span 0..1; without the
                // clamp, index 1 would be read past the end of fSourceRow.
                const int32_t last = std::min(columns[static_cast<size_t>(2 * c + 1)], fSourceWidth - 1);
                for (int32_t sx = columns[static_cast<size_t>(2 * c)]; sx <= last; ++sx) {
                    const uint8_t* p = &fSourceRow[static_cast<size_t>(3 * sx)];
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++sum[3];
                }
            }
        }
        for (int32_t c = 0; c < fDestinationWidth; ++c) {
            const uint32_t* sum = &sums[static_cast<size_t>(4 * c)];
            // The floor of 1 keeps a pixel whose span is empty from dividing by zero; it comes out
            // as 0.
            const uint32_t count = std::max(sum[3], 1u);
            const uint64_t reciprocal = count < reciprocals.size() ? reciprocals[count] : Reciprocal(count);
            for (int32_t k = 0; k < 3; ++k) {
                // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1)
                // / 2 = 4.
                fAveragedRow[static_cast<size_t>(3 * c + k)] =
                    static_cast<uint8_t>(DivideBy(sum[k] + count / 2, count, reciprocal));
            }
        }
        if (fPicture.BitCount() > 8) fAdjustment.Apply(fAveragedRow.data(), fDestinationWidth, 3);
        // The row was averaged for the whole box, so the part left of the visible area is stepped
        // over: a box starting at -10 with the clip at 0 skips 10 pixels, or 30 bytes.
        const int32_t offset = visible.fLeft - fBox.fLeft;
        const int32_t width = visible.Width();
        const uint8_t* from = fAveragedRow.data() + 3 * offset;
        uint8_t* to = fBitmap.PixelAddress(visible.fLeft, y);
        if (eight) {
            ditherer->DitherRowBGR(from, to, width);
        } else if (fBitmap.fDepthCode == kMMDepth32) {
            for (int32_t x = 0; x < width; ++x, from += 3, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = kMMOpaque;
            }
        } else if (fBitmap.fDepthCode == kMMDepth24) {
            std::memcpy(to, from, static_cast<size_t>(3 * width));
        }
    }
    return true;
}

} // namespace zibs
