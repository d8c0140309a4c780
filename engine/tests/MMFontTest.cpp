/*
 * Checks how a system font measures, positions and draws text, using a drawing context laid over a
 * plain array of pixels. The fixture gives each test a white image; the test selects a font into
 * the context, or leaves it unselected on purpose, and then compares widths and metrics or looks
 * for pixels that are no longer white. Expectations on glyph sizes are ranges or relations between
 * two measurements, because exact values depend on the installed face. The active code page is
 * shared state: one test switches it to Japanese and sets the Western one at its end.
 */
#include "engine/MMFont.h"

#include "engine/ProjectServices.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 80;

// A white 32-bit image with a drawing context over it.
class PixelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_MACHINE(testsupport::MissingTestFonts());
        fPixels.assign(static_cast<size_t>(kWidth * kHeight), 0xFFFFFFu);
        plat::PixelImage image;
        // The context draws straight into this memory, so the vector must have its full size
        // before its address is taken and must not be resized afterwards.
        image.topRow = fPixels.data();
        image.width = kWidth;
        image.height = kHeight;
        // Rows are 240 * 4 = 960 bytes with no padding, which is what lets IsInk find a pixel at y
        // * kWidth + x.
        image.strideBytes = kWidth * 4;
        image.bitsPerPixel = 32;
        fContext = plat::DrawContext::ForPixels(image);
        ASSERT_NE(fContext, nullptr);
    }

    // The mask drops the fourth byte, so a change there is not taken for ink, while the faintest
    // grey of a smoothed edge is. Coordinates are not checked and must lie inside the image.
    bool IsInk(int32_t x, int32_t y) const { return (fPixels[static_cast<size_t>(y * kWidth + x)] & 0xFFFFFFu) != 0xFFFFFFu; }

    // The first and last rows holding any ink; -1 when there is none.
    void InkRows(int32_t& top, int32_t& bottom) const {
        top = -1;
        bottom = -1;
        // The break leaves just the inner loop, so the scan goes on to the last row: top stays at
        // the first row with ink and bottom moves down with each later one.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (IsInk(x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
    }

    // Declared before the context because members are destroyed in reverse order: the context goes
    // first, while the pixels it draws on still exist.
    std::vector<uint32_t> fPixels;
    std::unique_ptr<plat::DrawContext> fContext;
};

using MMSystemFontTest = PixelFixture;

MMSystemFont DejaVu(int32_t size = 20, bool italic = false) {
    return MMSystemFont("DejaVu Sans", size, MMSystemFont::kWeightNormal, italic, false);
}

TEST_F(MMSystemFontTest, FirstSelectReadsMetrics) {
    MMSystemFont font("DejaVu Sans", 20, MMSystemFont::kWeightNormal, false, false);
    EXPECT_FALSE(font.MetricsKnown());
    EXPECT_EQ(font.Ascent(), 0) << "unknown before the first selection";

    font.Select(*fContext);
    ASSERT_TRUE(font.MetricsKnown());
    EXPECT_EQ(font.Surface(), fContext.get());
    EXPECT_GE(font.Ascent(), 16);
    EXPECT_LE(font.Ascent(), 22);
    EXPECT_GE(font.Descent(), 3);
    EXPECT_LE(font.Descent(), 7);
    EXPECT_LT(font.TextAscent(), font.Ascent()) << "internal leading taken off";
    EXPECT_GE(font.TextAscent(), 12);
    EXPECT_GE(font.LineHeight(), font.Ascent() + font.Descent());
    EXPECT_LE(font.LineHeight(), 30);

    font.Deselect();
    EXPECT_EQ(font.Surface(), nullptr);
    EXPECT_TRUE(font.MetricsKnown()) << "the metrics stay after deselection";
    EXPECT_GE(font.Ascent(), 16);
}

TEST_F(MMSystemFontTest, TextWidthIsTheSumOfCharacterWidths) {
    MMSystemFont font = DejaVu();
    font.Select(*fContext);

    // Two characters need three slots: the left edge of each and the end of the last. Starting
    // from -1 shows which slots were written.
    int16_t positions[3] = {-1, -1, -1};
    EXPECT_EQ(font.CharPositions(positions, "ab"), 2);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], font.TextWidth("a"));
    EXPECT_EQ(positions[2], font.TextWidth("a") + font.TextWidth("b"));

    // Pairs such as AV and fi are ones that kerning or ligatures may change, so the last position
    // and the text width must agree on how they treat them.
    const std::string text = "Hello, stage! WAVE fij";
    std::vector<int16_t> all(text.size() + 1);
    EXPECT_EQ(font.CharPositions(all.data(), text.c_str()), static_cast<int32_t>(text.size()));
    EXPECT_EQ(all.back(), font.TextWidth(text.c_str()));
    EXPECT_GT(all.back(), 100);

    // Length 0 means up to the terminating zero; a given length counts bytes.
    EXPECT_EQ(font.TextWidth("abcdef", 3), font.TextWidth("abc"));
    EXPECT_EQ(font.TextWidth(""), 0);
    EXPECT_EQ(font.TextWidth(nullptr), 0);
    EXPECT_EQ(font.CharPositions(positions, ""), 0);
    EXPECT_EQ(positions[0], 0);
}

TEST_F(MMSystemFontTest, PositionsStayAtTheEndOfTheirRange) {
    // 2000 wide letters at 100 pixels reach far past what an int16 holds: the
    // positions must not wrap round to negative values.
    MMSystemFont font = DejaVu(100);
    const std::string text(2000, 'W');
    std::vector<int16_t> positions(text.size() + 1);
    font.CharPositions(positions.data(), text.c_str());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Letters only 17 pixels wide would already add up to 34000, so the last position must rest at
    // the int16 maximum.
    EXPECT_EQ(positions.back(), 32767);
}

TEST_F(MMSystemFontTest, DoubleByteTextIsMeasuredPerCharacter) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    {
        MMSystemFont font = DejaVu();
        font.Select(*fContext);
        const char hiragana[] = "\x82\xA0";        // one double-byte character
        // The literal is split before the b because a hex escape takes every hex digit that
        // follows: \xA0b would be read as one number.
        const char mixed[] = "a\x82\xA0" "b\x88\x9F"; // a, hiragana a, b, a kanji
        const int32_t wide = font.TextWidth(hiragana);
        EXPECT_GT(wide, 0);
        // The six bytes are four characters, and a trail byte measured on its own would upset the
        // sum.
        EXPECT_EQ(font.TextWidth(mixed),
                  font.TextWidth("a") + wide + font.TextWidth("b") + font.TextWidth("\x88\x9F"));
        EXPECT_EQ(UUCharByteCount(0x82), 2);
        EXPECT_EQ(UUCharByteCount('a'), 1);
        // A lead byte without its trail byte is no character.
        EXPECT_EQ(font.RightOverhang("\x82"), 0);
        EXPECT_EQ(font.LeftOverhang("\x82"), 0);
        EXPECT_EQ(font.RightOverhang(hiragana), font.RightOverhang("\x82\xA0zzz")) << "two bytes taken";
    }
    // The checks inside the braces are EXPECTs, so a failed one still reaches this line and
    // Japanese does not stay active for later tests.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
    EXPECT_EQ(UUCharByteCount(0x82), 1);
}

TEST_F(MMSystemFontTest, OverhangOfLeaningLetters) {
    MMSystemFont italic = DejaVu(40, true);
    MMSystemFont upright = DejaVu(40);
    // The lean of an italic f carries its ink past its advance width. An upright H leaves bare
    // space on both sides, which counts as 0 and not as a negative overhang.
    EXPECT_GT(italic.RightOverhang("f"), 0);
    EXPECT_EQ(upright.RightOverhang("H"), 0);
    EXPECT_EQ(upright.LeftOverhang("H"), 0);
    EXPECT_EQ(upright.LeftOverhang(""), 0);
    EXPECT_EQ(upright.LeftOverhang(nullptr), 0);
}

TEST_F(MMSystemFontTest, DrawsOnTheBaselineAtTheCurrentPosition) {
    MMSystemFont font = DejaVu();
    font.Select(*fContext);
    const int32_t baseline = 50;
    // Has to come after Select: the position belongs to the surface, and without one the move is
    // lost, as NothingIsDrawnWithoutASurface shows.
    font.MoveTo(20, baseline);
    EXPECT_EQ(font.CurrentPosition(), UUPoint(20, baseline));
    font.DrawText(MMColor::MMColorFromRGB(255, 0, 0), "HEH");

    int32_t top = 0;
    int32_t bottom = 0;
    InkRows(top, bottom);
    ASSERT_GE(top, 0) << "nothing drawn";
    // Capitals sit on the baseline and reach up to about the text ascent.
    EXPECT_GE(bottom, baseline - 2);
    // With the baseline at 50 the lowest inked row may be 48, 49 or 50.
    EXPECT_LT(bottom, baseline + 1);
    EXPECT_GE(top, baseline - font.Ascent());
    EXPECT_LE(top, baseline - font.TextAscent() + 3);
    // The current position moved past the text.
    EXPECT_EQ(font.CurrentPosition(), UUPoint(20 + font.TextWidth("HEH"), baseline));
    // In the colour asked for: the darkest ink pixel is red.
    uint32_t ink = 0xFFFFFFu;
    // Green tells how much ink covers a pixel: red ink on white lowers green from 255 towards 0
    // but leaves the red channel high, so the lowest green marks the strongest ink.
    for (uint32_t p : fPixels)
        if (((p >> 8) & 0xFF) < ((ink >> 8) & 0xFF)) ink = p;
    EXPECT_GE((ink >> 16) & 0xFF, 200u) << "red";
    EXPECT_LE((ink >> 8) & 0xFF, 60u) << "green";
    EXPECT_LE(ink & 0xFF, 60u) << "blue";
}

TEST_F(MMSystemFontTest, NothingIsDrawnWithoutASurface) {
    MMSystemFont font = DejaVu();
    font.MoveTo(10, 10);
    font.DrawText(MMColor::MMColorFromRGB(0, 0, 0), "HEH");
    // The move to (10, 10) had no surface to act on, so the position reads as the origin.
    EXPECT_EQ(font.CurrentPosition(), UUPoint(0, 0));
    font.Select(*fContext);
    font.Deselect();
    font.DrawText(MMColor::MMColorFromRGB(0, 0, 0), "HEH");
    int32_t top = 0;
    int32_t bottom = 0;
    InkRows(top, bottom);
    EXPECT_EQ(top, -1);
}

TEST_F(MMSystemFontTest, DestroyedFontLeavesTheContextUsable) {
    {
        MMSystemFont font = DejaVu();
        // No Deselect follows: the font is destroyed while still selected, so its destructor has
        // to take it out of the context.
        font.Select(*fContext);
    }
    // The context must not draw with the font that is gone.
    fContext->MoveTo(plat::Point{10, 40});
    fContext->TextOut("H");
    int32_t top = 0;
    int32_t bottom = 0;
    InkRows(top, bottom);
    EXPECT_GE(top, 0);
}

TEST_F(MMSystemFontTest, DataFacesResolveToInstalledFaces) {
    for (const char* face : {"Arial", "Times New Roman"}) {
        SCOPED_TRACE(face);
        MMSystemFont font(face, 20, MMSystemFont::kWeightBold, false, false);
        ASSERT_NE(font.PlatformFont(), nullptr);
        const std::string resolved = font.PlatformFont()->ResolvedFace();
        EXPECT_FALSE(resolved.empty());
        // A substitute is expected here, so the resolved name must differ from the requested one
        // while the description keeps the bold weight.
        EXPECT_NE(resolved, face);
        EXPECT_EQ(font.PlatformFont()->Description().weight, MMSystemFont::kWeightBold);
        font.Select(*fContext);
        EXPECT_GT(font.Ascent(), 0);
        EXPECT_GT(font.TextWidth("x"), 0);
    }
}

TEST_F(MMSystemFontTest, LongFaceNamesAreCut) {
    const std::string face(40, 'Q');
    MMSystemFont font(face.c_str(), 20, MMSystemFont::kWeightNormal, false, false);
    // Of 40 letters 31 remain, the longest name that fits a Windows LOGFONT, whose 32 characters
    // include the terminating zero.
    EXPECT_EQ(font.PlatformFont()->Description().face, std::string(31, 'Q'));
    MMSystemFont none(nullptr, 20, MMSystemFont::kWeightNormal, false, false);
    EXPECT_GT(none.TextWidth("x"), 0) << "a default face";
}

TEST_F(MMSystemFontTest, TakesOverAFontMadeElsewhere) {
    plat::FontDescription description;
    description.face = "DejaVu Sans";
    description.characterHeight = 20;
    // The constructor calls in these tests pass no escapement, so finding 900 again shows that the
    // given font itself was kept. The text width must not depend on it.
    description.escapement = 900;
    auto font = MMSystemFont::MMSystemFontFromHandle(std::make_unique<plat::Font>(description));
    EXPECT_EQ(font->PlatformFont()->Description().escapement, 900);
    EXPECT_EQ(font->TextWidth("ab"), DejaVu().TextWidth("ab"));

    // A null handle still yields a font object; selecting it is harmless and its measurements are
    // 0.
    auto empty = MMSystemFont::MMSystemFontFromHandle(nullptr);
    empty->Select(*fContext);
    EXPECT_EQ(empty->TextWidth("ab"), 0);
    EXPECT_EQ(empty->RightOverhang("f"), 0);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
