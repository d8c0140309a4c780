/*
 * Checks palette matching by colour cell, the error diffusion built on it, and the painting of an
 * oval mask. The matcher cuts each channel into 16 steps and gives one answer per cell, judged
 * from the cell's centre; answers stay cached until an eligible entry, the skipped index or the
 * exclusions change. A ditherer asks its matcher for every pixel and carries errors from row to
 * row, so rows have to be fed in picture order. PlainDitherer is the slow reference that the real
 * ditherer must equal byte for byte.
 */
#include "zibs/ColorMatcher.h"

#include "engine/MMSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace zibs {
namespace {

MMPalette256 Grey() {
    MMPalette256 palette{};
    for (int i = 0; i < 256; ++i) palette.fEntries[i] = MMRGB::MMRGBFromValues(i, i, i);
    return palette;
}

// The squared distance is enough for ranking and needs no root. It is at most 3 * 255 * 255 =
// 195075, well below the 1 << 30 that the search for the best starts from.
int32_t Distance(const MMRGB& c, int32_t r, int32_t g, int32_t b) {
    return (c.fRed - r) * (c.fRed - r) + (c.fGreen - g) * (c.fGreen - g) + (c.fBlue - b) * (c.fBlue - b);
}

TEST(ColorMatcher, AnswersTheEntryNearestToTheCellCentre) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        MMPalette256 palette{};
        for (MMRGB& e : palette.fEntries) {
            e = MMRGB::MMRGBFromValues(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                       static_cast<uint8_t>(random()));
        }
        // No length goes with the list: a value above 255 ends it, here 300, elsewhere 256 or 999.
        const int16_t excluded[] = {1, 2, 3, 250, 300};
        const int16_t skipped = static_cast<int16_t>(round == 0 ? -1 : 40);
        // In the last round entries 8 to 255 are copies of entry 0, which leaves five distinct
        // eligible colours. Most cells then hold no entry, and the nearest one lies far off.
        const int16_t count = static_cast<int16_t>(round == 3 ? 8 : 256);
        if (count < 256) {
            for (int i = count; i < 256; ++i) palette.fEntries[i] = palette.fEntries[0];
        }
        ColorMatcher matcher(palette, skipped, excluded);
        for (int32_t cell = 0; cell < ColorMatcher::kCells; cell += 7) {
            // The cell number holds red, green and blue in four bits each, and + 7 gives the
            // centre. Cell 294 is 0x126, so its centre is (23, 39, 103).
            const int32_t r = (cell >> 8) * 16 + 7, g = ((cell >> 4) & 15) * 16 + 7, b = (cell & 15) * 16 + 7;
            int32_t best = 1 << 30;
            for (int i = 0; i < 256; ++i) {
                if (i == skipped || i == 1 || i == 2 || i == 3 || i == 250) continue;
                best = std::min(best, Distance(palette.fEntries[i], r, g, b));
            }
            // Red is asked at the low edge of the cell and green at the high edge, for cell 294
            // (16, 47, 103), so the answer must come from the cell and not from the exact colour.
            const int16_t answer = matcher.Match(static_cast<uint8_t>(r - 7), static_cast<uint8_t>(g + 8),
                                                 static_cast<uint8_t>(b));
            ASSERT_GE(answer, 0);
            EXPECT_NE(answer, skipped);
            EXPECT_TRUE(answer != 1 && answer != 2 && answer != 3 && answer != 250);
            // Distances are compared, not indices, since several entries may be equally near,
            // above all the copies in the last round.
            EXPECT_EQ(Distance(palette.fEntries[answer], r, g, b), best) << round << " " << cell;
        }
    }
}

TEST(ColorMatcher, OneAnswerPerCellAndTheFirstOfEqualDistances) {
    MMPalette256 palette = Grey();
    // Entries 20 and 30 lie at the same distance from the centre (7, 7, 7)
    // of the first cell, with 30 met first (cell lists run downward).
    palette.fEntries[20] = MMRGB::MMRGBFromValues(6, 7, 7);
    palette.fEntries[30] = MMRGB::MMRGBFromValues(8, 7, 7);
    const int16_t none[] = {256};
    int16_t excludeGreys[257];
    // Excludes all entries but 20 and 30. Their places in the list hold 0, which is excluded
    // anyway, because a value above 255 there would end the list early.
    for (int i = 0; i < 256; ++i) excludeGreys[i] = static_cast<int16_t>(i == 20 || i == 30 ? 0 : i);
    excludeGreys[256] = 256;
    ColorMatcher matcher(palette, 0, excludeGreys);
    EXPECT_EQ(matcher.Match(0, 0, 0), 30);
    EXPECT_EQ(matcher.Match(15, 15, 15), 30);
    ColorMatcher all(palette, -1, none);
    EXPECT_EQ(all.Match(0, 0, 0), all.Match(15, 15, 15));
    // Entry 7 is the centre itself, at distance 0. It wins even for (15, 15, 15), although entry
    // 15 has exactly that colour.
    EXPECT_EQ(all.Match(0, 0, 0), 7);
}

TEST(ColorMatcher, KeepsCachedAnswersWhileThePaletteIsTheSame) {
    MMPalette256 palette = Grey();
    const int16_t list[] = {5, 6, 5, 999};
    const int16_t reordered[] = {6, 5, 256};
    const int16_t other[] = {5, 256};
    ColorMatcher matcher(palette, -1, list);
    // 200 falls in the cell 192 to 207, whose centre 199 is the colour of entry 199. An answer of
    // 200 therefore proves that the forced entry is still cached.
    matcher.ForceEntry(200); // the cell of (200, 200, 200) now answers 200 whatever
    // Exclusions compare as sets: 5, 6, 5 and 6, 5 are the same, whatever their order, repeats or
    // end value. A skipped index outside 0 to 255 counts as none, so 300 equals -1.
    EXPECT_TRUE(matcher.IsSamePalette(palette, 300, reordered)); // both skip none
    EXPECT_FALSE(matcher.IsSamePalette(palette, 7, list));
    EXPECT_FALSE(matcher.IsSamePalette(palette, -1, other));
    MMPalette256 skippedChanged = palette;
    skippedChanged.fEntries[6] = MMRGB::MMRGBFromValues(1, 2, 3); // excluded: no change
    matcher.SetPalette(skippedChanged, -1, reordered);
    EXPECT_EQ(matcher.Match(200, 200, 200), 200);
    // When only an excluded entry differs, SetPalette returns without copying, so the matcher's
    // colour for that entry can differ from the palette last handed in.
    EXPECT_EQ(matcher.EntryColor(6), 0x060606u); // nothing was taken
    MMPalette256 changed = palette;
    changed.fEntries[200] = MMRGB::MMRGBFromValues(0, 0, 0);
    matcher.SetPalette(changed, -1, list);
    EXPECT_EQ(matcher.Match(200, 200, 200), 199); // 199 and 201 are as near; 199 is met first
}

TEST(ColorMatcher, NothingEligibleAnswersMinusOne) {
    int16_t everything[257];
    for (int i = 0; i < 256; ++i) everything[i] = static_cast<int16_t>(i);
    everything[256] = 256;
    ColorMatcher matcher(Grey(), -1, everything);
    EXPECT_EQ(matcher.Match(10, 20, 30), -1);
    // The second call must repeat the -1, so "no entry" has to survive as an answer of its own.
    EXPECT_EQ(matcher.Match(10, 20, 30), -1);
    // Forcing ignores the exclusions: 11 is on the list and still answers for its cell.
    matcher.ForceEntry(11);
    EXPECT_EQ(matcher.Match(11, 11, 11), 11);
}

TEST(ErrorDiffusionDitherer, MiddleGreyAlternatesBlackAndWhite) {
    MMPalette256 palette{};
    palette.fEntries[1] = MMRGB::MMRGBFromValues(255, 255, 255);
    ColorMatcher matcher(palette, -1, nullptr);
    constexpr int kWidth = 16;
    ErrorDiffusionDitherer ditherer(kWidth, &matcher, -1, -1);
    uint8_t row[kWidth * 3];
    std::fill(std::begin(row), std::end(row), uint8_t{128});
    int white = 0;
    for (int y = 0; y < 8; ++y) {
        uint8_t out[kWidth] = {};
        ditherer.DitherRowBGR(row, out, kWidth);
        // All entries but 1 are black, so whichever black index is chosen, only 1 counts as white.
        // The mean brightness asks for 128 * 128 / 255, about 64 white pixels.
        for (uint8_t i : out) white += i == 1 ? 1 : 0;
    }
    // Half the pixels, give or take the error left at the edges.
    EXPECT_NEAR(white, 64, 6);
    // A row of 17 pixels is too wide for a ditherer of 16 and leaves the output as it was, and so
    // does a ditherer without a matcher.
    uint8_t untouched[kWidth + 1];
    std::fill(std::begin(untouched), std::end(untouched), uint8_t{77});
    uint8_t wide[(kWidth + 1) * 3] = {};
    ditherer.DitherRowBGR(wide, untouched, kWidth + 1);
    EXPECT_EQ(untouched[0], 77);
    ErrorDiffusionDitherer noMatcher(kWidth, nullptr, -1, -1);
    noMatcher.DitherRowBGR(row, untouched, 4);
    EXPECT_EQ(untouched[0], 77);
}

TEST(ErrorDiffusionDitherer, StopIndicesPassNoErrorOfTheirSign) {
    MMPalette256 palette{};
    palette.fEntries[1] = MMRGB::MMRGBFromValues(100, 100, 100);
    palette.fEntries[2] = MMRGB::MMRGBFromValues(140, 140, 140);
    ColorMatcher matcher(palette, 0, nullptr); // 1 and 2 only
    // 110 matches 1 (error +10), whose 7/16 push the next 125 (alone: 1)
    // up to 2.
    const uint8_t row[6] = {110, 110, 110, 125, 125, 125};
    uint8_t out[2];
    ErrorDiffusionDitherer spreading(2, &matcher, -1, -1);
    // The share passed on is (7 * 10 + 8) >> 4 = 4, so 125 becomes 129. That crosses from the cell
    // with centre 119, nearer to 100, into the one with centre 135, nearer to 140.
    spreading.DitherRowBGR(row, out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    ErrorDiffusionDitherer stopped(2, &matcher, 1, -1);
    stopped.DitherRowBGR(row, out, 2);
    EXPECT_EQ(out[1], 1);
    // 130 matches 2 (error -10), which pulls the next 130 down to 1 unless
    // 2 is the negative stop.
    const uint8_t down[6] = {130, 130, 130, 130, 130, 130};
    ErrorDiffusionDitherer negative(2, &matcher, -1, 2);
    negative.DitherRowBGR(down, out, 2);
    EXPECT_EQ(out[1], 2);
    ErrorDiffusionDitherer plain(2, &matcher, -1, -1);
    // Here the share is (7 * -10 - 8) >> 4 = -5, which takes 130 to 125 and so back into the cell
    // that answers 1.
    plain.DitherRowBGR(down, out, 2);
    EXPECT_EQ(out[1], 1);
}

// A plain ditherer, pixel by pixel as the diffusion is defined: three error
// rows of signed 8-bit slots -1 .. width, each pixel's error spread 7/16,
// 1/16, 5/16 and 3/16 with half-away rounding, sums held at the slot range,
// stop indices dropping errors of their sign.
class PlainDitherer {
public:
    PlainDitherer(int32_t width, ColorMatcher& matcher, int32_t positiveStop, int32_t negativeStop)
        : fMatcher(matcher), fPositiveStop(positiveStop), fNegativeStop(negativeStop) {
        // Two slots more than pixels: the first pixel also writes to slot -1 and the last one to
        // slot width.
        for (auto& row : fRows) row.assign(static_cast<size_t>(width + 2), 0);
    }

    void Row(const uint8_t* source, uint8_t* destination, int32_t n) {
        int32_t carry[3];
        for (int32_t c = 0; c < 3; ++c) {
            // Slot 0 holds what the row above left for the first pixel. It is taken out and
            // cleared, because from here on the slots behind the current pixel gather errors for
            // the row below.
            carry[c] = Slot(c, 0);
            Slot(c, 0) = Slot(c, -1) = 0;
        }
        for (int32_t x = 0; x < n; ++x) {
            int32_t value[3], error[3] = {0, 0, 0};
            // The source is in B, G, R order, so channel 0, red, is read from byte 2. The error is
            // later measured from this clamped value.
            for (int32_t c = 0; c < 3; ++c) value[c] = std::clamp(carry[c] + source[3 * x + 2 - c], 0, 255);
            const int16_t index = fMatcher.Match(static_cast<uint8_t>(value[0]), static_cast<uint8_t>(value[1]),
                                                 static_cast<uint8_t>(value[2]));
            destination[x] = static_cast<uint8_t>(index);
            // With no eligible entry the byte written is 255, from -1, and the error stays 0.
            if (index >= 0) {
                const MMRGB& entry = fMatcher.Palette().fEntries[index];
                const int32_t channels[3] = {entry.fRed, entry.fGreen, entry.fBlue};
                for (int32_t c = 0; c < 3; ++c) {
                    error[c] = value[c] - channels[c];
                    // If one index is both stops, the two lines together leave 0, so that entry
                    // passes no error on at all.
                    if (index == fPositiveStop) error[c] = std::min(error[c], 0);
                    if (index == fNegativeStop) error[c] = std::max(error[c], 0);
                }
            }
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t e = error[c];
                const int32_t half = e > 0 ? 8 : -8;
                // Zero needs its own case: it would take the half of -8, and -8 >> 4 is -1, an
                // error out of nothing.
                auto part = [&](int32_t sixteenths) { return e == 0 ? 0 : (sixteenths * e + half) >> 4; };
                // The slot ahead still holds the error from the row above, so it must be read
                // before the next line overwrites it with this pixel's share for the row below.
                carry[c] = Slot(c, x + 1) + part(7);
                Slot(c, x + 1) = static_cast<int8_t>(part(1));
                // The shares of three pixels can meet in one slot, up to 16 + 80 + 48 = 144, which
                // a signed byte cannot hold.
                Slot(c, x) = static_cast<int8_t>(std::clamp(Slot(c, x) + part(5), -128, 127));
                Slot(c, x - 1) = static_cast<int8_t>(std::clamp(Slot(c, x - 1) + part(3), -128, 127));
            }
        }
    }

private:
    int8_t& Slot(int32_t channel, int32_t x) { return fRows[channel][static_cast<size_t>(x + 1)]; }

    ColorMatcher& fMatcher;
    int32_t fPositiveStop;
    int32_t fNegativeStop;
    std::vector<int8_t> fRows[3];
};

// The ditherer against the plain one over rows of several widths (full and
// shorter than the ditherer's width, so that slots past the row's end carry
// over), pictures from smooth to harsh, palettes with stops, a skipped index,
// exclusions, a forced entry and none eligible.
TEST(ErrorDiffusionDitherer, MatchesThePlainDiffusionOnEveryRow) {
    std::mt19937 random(2024);
    MMPalette256 coloured{};
    for (MMRGB& e : coloured.fEntries) e = MMRGB{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                                 static_cast<uint8_t>(random()), 0};
    MMPalette256 few{};
    few.fEntries[3] = MMRGB::MMRGBFromValues(0, 0, 0);
    few.fEntries[4] = MMRGB::MMRGBFromValues(255, 255, 255);
    few.fEntries[5] = MMRGB::MMRGBFromValues(200, 40, 40);
    const int16_t excluded[] = {3, 7, 8, 256};
    int16_t everything[257];
    for (int16_t i = 0; i <= 256; ++i) everything[i] = i;
    struct Case {
        const char* what;
        const MMPalette256* palette;
        int16_t skipped;
        const int16_t* exclusions;
        int16_t positiveStop;
        int16_t negativeStop;
        int32_t forced;
    };
    const Case cases[] = {
        {"random palette, Zibs stops", &coloured, 0, excluded, 11, 10, -1},
        {"random palette, one index both stops", &coloured, -1, nullptr, 20, 20, 33},
        {"three colours, stops on them", &few, 0, nullptr, 4, 3, -1},
        {"nothing eligible", &few, -1, everything, -1, -1, -1},
    };
    for (const Case& c : cases) {
        for (int32_t width : {1, 2, 3, 7, 64, 101}) {
            for (int32_t harshness : {4, 64, 256}) {
                SCOPED_TRACE(testing::Message() << c.what << ", width " << width << ", harshness " << harshness);
                ColorMatcher matcher(*c.palette, c.skipped, c.exclusions);
                // Each ditherer has a matcher of its own, so neither run can lean on answers the
                // other has cached.
                ColorMatcher plainMatcher(*c.palette, c.skipped, c.exclusions);
                matcher.ForceEntry(c.forced);
                plainMatcher.ForceEntry(c.forced);
                ErrorDiffusionDitherer ditherer(static_cast<int16_t>(width), &matcher, c.positiveStop,
                                                c.negativeStop);
                PlainDitherer plain(width, plainMatcher, c.positiveStop, c.negativeStop);
                for (int32_t y = 0; y < 6; ++y) {
                    // Rows 2 and 5 are short. At width 7 they have 3 pixels, so row 3 finds in
                    // slots 4 to 6 what row 1 left there.
                    const int32_t n = y % 3 == 2 ? std::max(1, width / 2) : width;
                    std::vector<uint8_t> row(static_cast<size_t>(3 * n));
                    for (int32_t i = 0; i < 3 * n; ++i) {
                        // A ramp over the row plus noise: harshness 4 adds -2 to 1, and 256 adds
                        // -128 to 127. The random value is cast to signed before the subtraction,
                        // which could otherwise wrap around.
                        const int32_t smooth = (i * 255) / (3 * n);
                        row[static_cast<size_t>(i)] = static_cast<uint8_t>(
                            std::clamp(smooth + static_cast<int32_t>(random() % harshness) - harshness / 2, 0, 255));
                    }
                    std::vector<uint8_t> fast(static_cast<size_t>(n)), expected(static_cast<size_t>(n));
                    ditherer.DitherRowBGR(row.data(), fast.data(), n);
                    plain.Row(row.data(), expected.data(), n);
                    ASSERT_EQ(fast, expected) << "row " << y;
                }
            }
        }
    }
}

TEST(DrawOvalMask, PaintsOnlyOutsideTheEllipse) {
    MMPalette256 palette{};
    palette.fEntries[10] = MMRGB::MMRGBFromValues(255, 0, 0);
    for (int depth : {8, 32}) {
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(depth, Box(0, 0, 20, 12), palette);
        ASSERT_TRUE(surface.IsSet());
        DrawOvalMask(*surface, Box(2, 2, 22, 12)); // partly outside the surface
        MMBitmap bitmap;
        ASSERT_TRUE(surface->GetBitmap(bitmap));
        // At 8 bits the pixel is the palette index, 10 where painted; at 32 bits byte 2 is read,
        // the red channel. The ellipse is centred on (12, 7), so (2, 2) lies in the box but
        // outside the curve.
        const uint8_t corner = depth == 8 ? *bitmap.PixelAddress(2, 2) : bitmap.PixelAddress(2, 2)[2];
        const uint8_t centre = depth == 8 ? *bitmap.PixelAddress(12, 7) : bitmap.PixelAddress(12, 7)[2];
        const uint8_t outsideBox = depth == 8 ? *bitmap.PixelAddress(1, 1) : bitmap.PixelAddress(1, 1)[2];
        EXPECT_EQ(corner, depth == 8 ? 10 : 255) << depth;
        EXPECT_EQ(centre, 0) << depth;
        EXPECT_EQ(outsideBox, 0) << depth;
    }
}

} // namespace
} // namespace zibs
