/*
 * Checks a text style first as a plain value, then as a font in use on a drawing surface. The
 * value tests compare, clone and copy styles without a surface. The drawing tests work on a 200 by
 * 80 offscreen surface made anew for each test, and take their expected widths and heights from a
 * font built directly from the same style values. They also check that a font selected for one
 * call is gone from the surface afterwards, since the next measurement selects its own.
 */
#include "zibs/text/StyleInformation.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "platform/CodePage.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "zibs/text/TSMStyledText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using zibs::StyleInfoBase;
using zibs::StyleInformation;
using zibs::StyleRunMeasurer;
using zibs::TSMStyledText;

constexpr const char* kFace = "DejaVu Sans";

// Two tests rely on the colour 10, 20, 30: the case with another blue differs from it in the last
// value alone, and the ink count looks for these three values in the bitmap. A change here has to
// be made there too.
std::unique_ptr<StyleInformation> Style(const char* face = kFace, int16_t size = 20, bool bold = false) {
    return std::make_unique<StyleInformation>(MMColor::MMColorFromRGB(10, 20, 30), face, size, 0, false, false,
                                              bold);
}

// A style of another kind.
class OtherStyle : public StyleInfoBase {
public:
    std::unique_ptr<StyleInfoBase> Clone() const override { return std::make_unique<OtherStyle>(); }
    // There are no values to copy, so the cast alone decides: the target comes back if it is of
    // this class, otherwise null.
    StyleInfoBase* CopyInto(StyleInfoBase& other) const override { return dynamic_cast<OtherStyle*>(&other); }
};

TEST(StyleInformation, ComparesEveryValue) {
    struct Case {
        const char* what;
        // Each function gets a fresh style with the defaults of Style, so a case changes just the
        // values it is about, and an empty lambda keeps the defaults.
        std::function<void(StyleInformation&)> changeA;
        std::function<void(StyleInformation&)> changeB;
        bool equal;
    } cases[] = {
        {"same", [](StyleInformation&) {}, [](StyleInformation&) {}, true},
        {"both without colour", [](StyleInformation& s) { s.SetColor(MMColor()); },
         [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromIndex(-3)); }, true},
        {"no colour against RGB", [](StyleInformation& s) { s.SetColor(MMColor()); }, [](StyleInformation&) {},
         false},
        {"equal RGB", [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromRGB(1, 2, 3)); },
         [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromRGB(1, 2, 3)); }, true},
        {"other blue", [](StyleInformation&) {},
         [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromRGB(10, 20, 31)); }, false},
        {"same index", [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromIndex(5)); },
         [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromIndex(5)); }, true},
        {"other index", [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromIndex(5)); },
         [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromIndex(6)); }, false},
        {"index against RGB", [](StyleInformation& s) { s.SetColor(MMColor::MMColorFromIndex(5)); },
         [](StyleInformation&) {}, false},
        {"letter case of the face", [](StyleInformation&) {},
         [](StyleInformation& s) { s.SetFace("dejavu sans"); }, false},
        {"face against none", [](StyleInformation&) {}, [](StyleInformation& s) { s.SetFace(nullptr); }, false},
        {"both without face", [](StyleInformation& s) { s.SetFace(""); },
         [](StyleInformation& s) { s.SetFace(nullptr); }, true},
        {"size", [](StyleInformation&) {}, [](StyleInformation& s) { s.SetSize(21); }, false},
        {"alignment", [](StyleInformation&) {}, [](StyleInformation& s) { s.SetAlignment(2); }, false},
        {"underline", [](StyleInformation&) {}, [](StyleInformation& s) { s.SetUnderline(true); }, false},
        {"italic", [](StyleInformation&) {}, [](StyleInformation& s) { s.SetItalic(true); }, false},
        {"bold", [](StyleInformation&) {}, [](StyleInformation& s) { s.SetBold(true); }, false},
    };
    for (const Case& c : cases) {
        auto a = Style();
        auto b = Style();
        c.changeA(*a);
        c.changeB(*b);
        // Both directions are asserted because a comparison that looks at one side first, for
        // instance at its kind of colour, could answer differently when the sides are exchanged.
        EXPECT_EQ(a->IsEqual(*b), c.equal) << c.what;
        EXPECT_EQ(b->IsEqual(*a), c.equal) << c.what;
    }
    EXPECT_FALSE(Style()->IsEqual(OtherStyle()));
    // OtherStyle does not override IsEqual, so the inherited one answers, and it answers false
    // even for two objects of one class. A style class that needs equality has to bring its own
    // comparison.
    EXPECT_FALSE(OtherStyle().IsEqual(OtherStyle())) << "the root knows no values";
}

TEST(StyleInformation, ClonesAndCopiesItsValues) {
    // A new style: no face, black RGB, left, size 0, no effects.
    const StyleInformation empty;
    EXPECT_EQ(empty.Face(), nullptr);
    EXPECT_TRUE(empty.Color() == MMColor::MMColorFromRGB(0, 0, 0));
    EXPECT_EQ(empty.Alignment(), 0);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_FALSE(empty.Bold() || empty.Italic() || empty.Underline() || empty.IsActive());

    StyleInformation style(MMColor::MMColorFromIndex(7), "Serif", 33, 1, true, true, false);
    const char* face = style.Face();
    ASSERT_NE(face, nullptr);
    // The first zero after Serif is at index 5, so this reads index 6. The read stays in bounds
    // because the style stores the second zero with the name.
    EXPECT_EQ(face[std::strlen("Serif") + 1], '\0') << "two terminating zeros";

    const std::unique_ptr<StyleInfoBase> clone = style.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsEqual(style));
    EXPECT_NE(static_cast<const StyleInformation&>(*clone).Face(), face) << "its own copy of the face";

    // Every argument differs from the one given to the source style above, so a value that the
    // copy leaves out makes the comparison below fail.
    StyleInformation target(MMColor(), nullptr, 1, 2, false, false, true);
    EXPECT_EQ(style.CopyInto(target), &target);
    EXPECT_TRUE(target.IsEqual(style));
    EXPECT_STREQ(target.Face(), "Serif");
    EXPECT_NE(target.Face(), face);
    OtherStyle other;
    EXPECT_EQ(style.CopyInto(other), nullptr);

    // A style without a face copies as one without a face.
    EXPECT_EQ(empty.CopyInto(target), &target);
    // The target still held Serif from the copy before, so null here shows that copying clears an
    // existing face instead of passing over it.
    EXPECT_EQ(target.Face(), nullptr);
    EXPECT_TRUE(target.SetFace(""));
    EXPECT_EQ(target.Face(), nullptr);
}

class StyleInformationDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_MACHINE(testsupport::MissingTestFonts());
        ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
        // The pixel scan in the drawing test runs over the same 200 by 80 box, so the two sizes
        // have to change together.
        fOffscreen = MMMakeOffscreenSurface(32, UUBox(0, 0, 200, 80), MMPalette256());
        ASSERT_TRUE(fOffscreen.IsSet());
    }
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }

    // What the style's font measures, made the way the style makes it.
    int32_t FontWidth(const StyleInformation& style, const char* text) {
        MMSystemFont font(style.Face(), style.Size(),
                          style.Bold() ? MMSystemFont::kWeightBold : MMSystemFont::kWeightNormal, style.Italic(),
                          style.Underline());
        fOffscreen->SetFont(&font);
        const int32_t width = fOffscreen->TextWidth(text, static_cast<int32_t>(std::strlen(text)));
        fAscent = fOffscreen->FontAscent();
        fDescent = fOffscreen->FontDescent();
        // The surface was given the address of a local object, so the font has to be released
        // before the function returns.
        fOffscreen->ReleaseFont();
        return width;
    }

    UUOwned<WinMMOffscreenSurface> fOffscreen;
    int32_t fAscent = 0;
    int32_t fDescent = 0;
};

TEST_F(StyleInformationDrawing, ActivatesAroundMeasuringAndDrawing) {
    MMSurface& surface = *fOffscreen;
    auto style = Style();
    const int32_t abWidth = FontWidth(*style, "ab");

    // No measurement gives -1 here, so an output that Measure fails to write cannot pass for a
    // result.
    int32_t width = -1;
    int32_t ascent = -1;
    int32_t descent = -1;
    style->Measure(surface, "ab", 2, &width, &ascent, &descent);
    EXPECT_EQ(width, abWidth);
    EXPECT_EQ(ascent, fAscent);
    EXPECT_EQ(descent, fDescent);
    EXPECT_FALSE(style->IsActive()) << "activated for the call only";
    EXPECT_EQ(surface.SelectedFont(), nullptr);

    style->Activate(surface);
    EXPECT_TRUE(style->IsActive());
    EXPECT_NE(surface.SelectedFont(), nullptr);
    int32_t lineHeight = 0;
    // Here the caller has activated the style, so the call must leave it active, unlike Measure
    // above, which ends with no font selected. Outputs that are not wanted may be null.
    EXPECT_TRUE(style->MeasureChar(surface, "a", 1, &width, nullptr, nullptr, nullptr, nullptr, &lineHeight));
    EXPECT_GT(lineHeight, 0);
    EXPECT_TRUE(style->IsActive());
    // The style is still active at this point. Its destructor reaches for the surface, so the
    // surface must outlive an active style.
    style.reset(); // the destructor releases the font
    EXPECT_EQ(surface.SelectedFont(), nullptr);

    // Without a face nothing is activated.
    StyleInformation faceless;
    faceless.Activate(surface);
    EXPECT_FALSE(faceless.IsActive());
    EXPECT_FALSE(faceless.MeasureChar(surface, "a", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    // A line feed between two characters is skipped: the pen moves by
    // their widths only, and ink appears in the style's colour.
    auto drawn = Style(kFace, 30, true);
    // The two widths are taken separately because the pen advances one character at a time, and
    // the width of the pair ab may round differently.
    const int32_t a = FontWidth(*drawn, "a");
    const int32_t b = FontWidth(*drawn, "b");
    const UUPoint end = drawn->DrawRun(surface, UUPoint(10, 50), "a\nb", 3);
    EXPECT_EQ(end.fX, 10 + a + b);
    EXPECT_EQ(end.fY, 50);
    EXPECT_FALSE(drawn->IsActive());
    MMBitmap bitmap;
    ASSERT_TRUE(surface.GetBitmap(bitmap));
    int ink = 0;
    for (int32_t y = 0; y < 80; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            const uint8_t* pixel = bitmap.PixelAddress(x, y);
            // The bitmap stores blue first, so RGB 10, 20, 30 is read as 30, 20, 10. Pixels
            // blended with the background do not match, which is why the test asks for a minimum
            // and not for an exact number.
            ink += pixel[0] == 30 && pixel[1] == 20 && pixel[2] == 10 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 20);
}

TEST_F(StyleInformationDrawing, TheMeasurerSumsRunsInTheirOwnFonts) {
    MMSurface& surface = *fOffscreen;
    auto small = Style(kFace, 12);
    auto large = Style(kFace, 24);
    auto text = TSMStyledText::Create("abc", small.get(), 16, 8, 64);
    ASSERT_TRUE(text->InsertText(3, "DEF", *large));
    // The range measured below starts at 1 and takes 4 characters: b and c in the small font, D
    // and E in the large one. The expected width is therefore the sum of these two pairs.
    const int32_t smallWidth = FontWidth(*small, "bc");
    const int32_t smallAscent = fAscent;
    const int32_t largeWidth = FontWidth(*large, "DE");
    const int32_t largeAscent = fAscent;
    const int32_t largeDescent = fDescent;
    // With equal ascents the height check below could not tell whether the larger run was taken
    // into account.
    ASSERT_GT(largeAscent, smallAscent);

    StyleRunMeasurer measurer(*text, surface);
    int32_t width = -1;
    int32_t height = -1;
    int32_t descent = -1;
    int32_t minimumX = -1;
    int32_t maximumX = -1;
    int32_t lineHeight = -1;
    measurer.MeasureRange(1, 4, &width, &height, &descent, &minimumX, &maximumX, &lineHeight);
    // Character by character the advances may round apart from the width of
    // the pair; allow one pixel per character.
    EXPECT_NEAR(width, smallWidth + largeWidth, 4);
    // Heights are not added up over the runs. The larger font decides, although its run comes
    // second in the range.
    EXPECT_EQ(height, largeAscent + largeDescent);
    EXPECT_EQ(descent, largeDescent);
    // The extents cover at least the way of the pen from 0 to the width, and glyphs may reach
    // beyond it on both sides.
    EXPECT_LE(minimumX, 0);
    EXPECT_GE(maximumX, width);
    EXPECT_GE(lineHeight, height);
    EXPECT_EQ(surface.SelectedFont(), nullptr) << "the clones' fonts are released";
    EXPECT_FALSE(static_cast<const StyleInformation*>(text->FirstRun()->Style())->IsActive());

    // Nothing measured: all 0.
    measurer.MeasureRange(2, 0, &width, &height, &descent, &minimumX, &maximumX, &lineHeight);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(lineHeight, 0);
    // The text has six characters, so 6 is its end. Such a start gives an empty size, as a
    // negative one does.
    EXPECT_EQ(measurer.MeasureSize(6, 3), UUDelta(0, 0));
    EXPECT_EQ(measurer.MeasureSize(-1, 3), UUDelta(0, 0));
    // Past the end: up to the end.
    EXPECT_EQ(measurer.MeasureSize(4, 50).fDy, largeAscent + largeDescent);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
