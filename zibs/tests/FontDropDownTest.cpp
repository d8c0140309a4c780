// The design screen's font drop-down on a headless stage: installed faces,
// the list's window and scrolling, choosing by mouse, keys and name, and the
// face and rows drawn in their own faces.

#include "zibs/design/FontDropDown.h"

#include "engine/MMFont.h"
#include "engine/MMMolecule.h"
#include "platform/tests/MachineNeeds.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zibs;
using scenefixture::Event;

plat::FontFamily Outline(const std::string& face) {
    plat::FontFamily family;
    family.face = face;
    family.pitchAndFamily = plat::kVariablePitch;
    family.charSet = plat::kAnsiCharSet;
    family.scalable = true;
    return family;
}

// n outline faces named "Face 00" .. in reverse order.
std::vector<plat::FontFamily> Faces(int n) {
    std::vector<plat::FontFamily> faces;
    for (int i = n - 1; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "Face %02d", i);
        faces.push_back(Outline(name));
    }
    return faces;
}

std::vector<std::string> Names(const std::vector<FontFaceEntry>& entries) {
    std::vector<std::string> names;
    for (const FontFaceEntry& e : entries) names.push_back(e.faceName);
    return names;
}

TEST(FontFaceEntries, OutlineFacesOnlySortedStablyByTheirFirst32Bytes) {
    EXPECT_EQ(CompareFaceNames("Abc", "Abc"), 0);
    EXPECT_EQ(CompareFaceNames("Abc", "Abd"), -1);
    EXPECT_EQ(CompareFaceNames("Abc", "Ab"), 1);
    EXPECT_EQ(CompareFaceNames("abc", "Abc"), 1);
    // Signed bytes: a byte above 127 sorts before the letters.
    EXPECT_EQ(CompareFaceNames("\xC4pfel", "Apfel"), -1);
    const std::string same(32, 'X');
    EXPECT_EQ(CompareFaceNames((same + "b").c_str(), (same + "a").c_str()), 0);

    plat::FontFamily bitmap = Outline("Bitmap Face");
    bitmap.scalable = false;
    plat::FontFamily greekAlpha = Outline("Alpha");
    greekAlpha.charSet = plat::kGreekCharSet;
    plat::FontFamily longFirst = Outline(same + " first");
    plat::FontFamily longSecond = Outline(same + " second");
    std::vector<FontFaceEntry> entries;
    const int16_t count = EnumerateFonts(entries, 0, 0,
                                         {Outline("Zeta"), bitmap, Outline("@Vertical"), longSecond, Outline("Alpha"),
                                          greekAlpha, longFirst, Outline("Mid")});
    EXPECT_EQ(count, 5);
    // A face reported for two character sets is listed once, with the first
    // report's set. Names are cut to 31 bytes, so the two long ones are equal
    // and keep the platform's order.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"Alpha", "Mid", same.substr(0, 31), same.substr(0, 31), "Zeta"}));
    EXPECT_EQ(entries[0].minimumHeight, 1);
    EXPECT_EQ(entries[0].maximumHeight, 32767);
    EXPECT_EQ(entries[0].charSet, plat::kAnsiCharSet);
}

class FontDropDownTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        StartScene(fScene);
    }
    void TearDown() override {
        fDropDown.reset();
        SceneTest::TearDown();
    }

    FontDropDown& Make(const std::vector<plat::FontFamily>& faces, const char* requested, int16_t maximum = 200) {
        fDropDown = std::make_unique<FontDropDown>(Pair(300, 40), maximum, fScene);
        EXPECT_TRUE(fDropDown->Build(requested, faces));
        fDropDown->ShowFace();
        Tick();
        return *fDropDown;
    }
    // The centre of row r as the list shows it now.
    Pair RowPoint(int r) const {
        const ListVisual& list = *fDropDown->List();
        const UUBox box = list.Bounds();
        return Pair(static_cast<int16_t>(box.fLeft + 40),
                    static_cast<int16_t>(box.fTop + list.Offset().fY + r * fDropDown->RowHeight() +
                                         fDropDown->RowHeight() / 2));
    }
    void Press(const Pair& p) { Mouse(p.fX, p.fY, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld); }
    void Drag(const Pair& p, uint32_t ms) {
        scenefixture::gNow += ms;
        Mouse(p.fX, p.fY, MMStageEvent::kButtonHeld);
    }
    void Release(const Pair& p) { Mouse(p.fX, p.fY, MMStageEvent::kButtonReleased); }
    Pair FacePoint() const { return Pair(360, static_cast<int16_t>(40 + fDropDown->RowHeight() / 2)); }

    std::unique_ptr<FontDropDown> fDropDown;
};

TEST_F(FontDropDownTest, TheWindowShowsWholeRowsAndScrollsNoFurtherThanTheList) {
    FontDropDown& many = Make(Faces(30), "Face 29");
    const int16_t h = many.RowHeight();
    ASSERT_GT(h, 5);
    const int32_t window = 200 - 200 % h;
    EXPECT_EQ(many.Count(), 30);
    EXPECT_EQ(many.VisibleRows(), window / h);
    EXPECT_EQ(many.List()->Bounds(), UUBox(300, 40 + h, 450, 40 + h + window));
    EXPECT_EQ(many.List()->MaximumScroll(), 30 * h - window);
    // The last row was asked for: the list stops at its end, not past it.
    EXPECT_EQ(many.List()->Offset().fY, -(30 * h - window));
    EXPECT_EQ(many.List()->GetCurrent(), 29);
    EXPECT_STREQ(many.CurrentFaceName(), "Face 29");
    // The lower band reaches the stage's bottom.
    EXPECT_EQ(many.BandBelow()->Bounds().fBottom, 480);
    EXPECT_TRUE(many.IsClosed());
    EXPECT_FALSE(many.List()->IsShown());

    FontDropDown& few = Make(Faces(5), "nothing of that name");
    EXPECT_EQ(few.List()->Bounds().Height(), 5 * h);
    EXPECT_EQ(few.List()->MaximumScroll(), 0);
    EXPECT_EQ(few.List()->GetCurrent(), 0);
    few.List()->ScrollDown();
    EXPECT_EQ(few.List()->Offset().fY, 0);
    // More rows than 16-bit offsets reach: the list keeps those that fit and
    // still scrolls to its end.
    FontDropDown& huge = Make(Faces(2500), "None");
    EXPECT_EQ(huge.Count(), 32767 / h);
    EXPECT_GT(huge.List()->MaximumScroll(), 0);
    EXPECT_EQ(huge.List()->GetCurrent(), 0);
    for (int i = 0; i < huge.Count() + 5; ++i) huge.List()->ScrollDown();
    EXPECT_EQ(huge.List()->Offset().fY, -huge.List()->MaximumScroll());
}

TEST_F(FontDropDownTest, PressOnTheFaceOpensAndReleaseOnARowChoosesIt) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    Press(FacePoint());
    EXPECT_FALSE(dropDown.IsClosed());
    EXPECT_TRUE(dropDown.List()->IsShown());
    EXPECT_TRUE(dropDown.Frame()->IsShown());

    // The current row follows the mouse only after it rested 80 ms.
    Drag(RowPoint(2), 10);
    EXPECT_TRUE(dropDown.IsMouseInList());
    Drag(RowPoint(3), 10);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    Drag(RowPoint(4), 90);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 4);

    fScene->TakeEvents();
    Release(RowPoint(5));
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{FontDropDown::kFaceChosenEvent, 5}}));
    EXPECT_STREQ(dropDown.CurrentFaceName(), "Face 05");
    EXPECT_STREQ(dropDown.FaceName(5), "Face 05");
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_FALSE(dropDown.List()->IsShown());
    EXPECT_TRUE(dropDown.Face()->IsShown());
}

TEST_F(FontDropDownTest, RestingOnTheBandsScrollsAndAReleaseElsewhereCloses) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    const int16_t h = dropDown.RowHeight();
    Press(FacePoint());
    // Before the list was entered the band does nothing.
    const Pair below(350, static_cast<int16_t>(dropDown.List()->Bounds().fBottom + 5));
    Drag(below, 100);
    Drag(below, 100);
    EXPECT_EQ(dropDown.List()->Offset().fY, 0);

    Drag(RowPoint(1), 10);
    Drag(below, 10);
    Drag(below, 50);
    EXPECT_EQ(dropDown.List()->Offset().fY, 0);
    Drag(Pair(351, below.fY), 50);
    EXPECT_EQ(dropDown.List()->Offset().fY, -h);
    for (int i = 0; i < 40; ++i) Drag(Pair(static_cast<int16_t>(350 + i % 2), below.fY), 90);
    EXPECT_EQ(dropDown.List()->Offset().fY, -dropDown.List()->MaximumScroll());

    const Pair above(350, 10);
    Drag(RowPoint(28), 10);
    Drag(above, 10);
    Drag(Pair(351, 10), 90);
    EXPECT_EQ(dropDown.List()->Offset().fY, -dropDown.List()->MaximumScroll() + h);

    fScene->TakeEvents();
    Release(above);
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_TRUE(fScene->TakeEvents().empty());

    // A release anywhere else closes it too.
    Press(FacePoint());
    Release(Pair(20, 400));
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_TRUE(fScene->TakeEvents().empty());
}

TEST_F(FontDropDownTest, KeysMoveThroughTheListAndChoose) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    EXPECT_FALSE(dropDown.HandleKey(FontDropDown::kDownKey)); // closed
    dropDown.Open();
    EXPECT_TRUE(dropDown.HandleKey(FontDropDown::kUpKey));
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    const int visible = dropDown.VisibleRows();
    for (int i = 0; i < visible - 1; ++i) EXPECT_TRUE(dropDown.HandleKey(FontDropDown::kDownKey));
    EXPECT_EQ(dropDown.List()->GetCurrent(), visible - 1);
    EXPECT_EQ(dropDown.List()->Offset().fY, 0);
    EXPECT_TRUE(dropDown.HandleKey(FontDropDown::kDownKey));
    EXPECT_EQ(dropDown.List()->GetCurrent(), visible);
    EXPECT_EQ(dropDown.List()->Offset().fY, -dropDown.RowHeight());
    for (int i = 0; i < 40; ++i) dropDown.HandleKey(FontDropDown::kDownKey);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 29);
    EXPECT_FALSE(dropDown.HandleKey(4711));

    fScene->TakeEvents();
    EXPECT_TRUE(dropDown.HandleKey(FontDropDown::kChooseKey));
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{FontDropDown::kFaceChosenEvent, 29}}));
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_FALSE(dropDown.HandleKey(FontDropDown::kChooseKey2));
}

TEST_F(FontDropDownTest, SelectByNameTakesTheExactNameElseTheFirstRow) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    dropDown.SelectByName("Face 17");
    EXPECT_EQ(dropDown.List()->GetCurrent(), 17);
    EXPECT_EQ(dropDown.List()->VisibleRow(17), 1);
    dropDown.SelectByName("face 03");
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    EXPECT_EQ(dropDown.List()->Offset().fY, 0);
    dropDown.SelectByName(nullptr);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    EXPECT_TRUE(dropDown.IsClosed());
}

// Pixels of the colour (0xRRGGBB) in the box of the surface.
int Count(MMSurface& surface, const UUBox& box, uint32_t rgb) { return stagefixture::CountRgb(surface, box, rgb); }
// Pixels that are dark and mostly opaque: text in black.
int DarkPixels(MMSurface& surface, const UUBox& box) {
    MMBitmap image;
    EXPECT_TRUE(surface.GetBitmap(image));
    int dark = 0;
    for (int32_t y = box.fTop; y < box.fBottom; ++y) {
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            dark += p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60 && p[3] < 0x80;
        }
    }
    return dark;
}

TEST_F(FontDropDownTest, TheFaceAndTheCurrentRowAreDrawnInTheirOwnFaces) {
    const std::string missing = testsupport::MissingTestFonts();
    if (!missing.empty()) GTEST_SKIP() << "missing font " << missing;
    const std::vector<plat::FontFamily> faces = {Outline("DejaVu Sans"), Outline("DejaVu Serif"),
                                                 Outline("DejaVu Sans Mono"), Outline(std::string(40, 'W'))};
    // A white page below, so that black text shows on the stage.
    new MMVisualMolecule(fScene, UUOwned<MMVisual>(new MMSolidBoxVisual(UUBox(0, 0, 640, 480),
                                                                        MMColor::MMColorFromRGB(255, 255, 255), 1)));
    FontDropDown& dropDown = Make(faces, "DejaVu Serif");
    const int16_t h = dropDown.RowHeight();
    ASSERT_STREQ(dropDown.CurrentFaceName(), "DejaVu Serif");

    // The face: black text on a clear surface, the same as a row drawn in
    // that face; another face draws other pixels.
    MMSurface& face = *dropDown.FaceSurface();
    const int serifInk = DarkPixels(face, face.Bounds());
    EXPECT_GT(serifInk, 30);
    dropDown.DrawFace(0);
    EXPECT_NE(DarkPixels(face, face.Bounds()), serifInk);

    // Rows: the current one on the light green, the others on the dark.
    MMSurface& list = *dropDown.ListSurface();
    const UUBox row2(0, 2 * h, 150, 3 * h);
    EXPECT_GT(Count(list, UUBox(0, 0, 150, h), 0x5D9231), 150 * h / 2);
    EXPECT_GT(Count(list, row2, 0x8EDB4F), 150 * h / 2);
    EXPECT_GT(DarkPixels(list, row2), 30);
    dropDown.List()->SetCurrent(0);
    EXPECT_EQ(Count(list, row2, 0x8EDB4F), 0);
    EXPECT_GT(Count(list, UUBox(0, 0, 150, h), 0x8EDB4F), 150 * h / 2);

    // The long name is cut with "..." inside the row.
    MMTextAttributes attributes;
    attributes.fFont = dropDown.ListFont();
    const std::string cut = ShortenToFit(list, std::string(40, 'W'), 3, attributes);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(list.MeasureText(cut.c_str(), 3, 0, attributes).fRight, 150);
    const std::string longer = cut.substr(0, cut.size() - 3) + "WWWW";
    EXPECT_GT(list.MeasureText(longer.c_str(), 3, 0, attributes).fRight, 150);
    EXPECT_EQ(ShortenToFit(list, "Short", 3, attributes), "Short");

    // On the stage: closed, only the face; open, the rows and the frame.
    const UUBox window = dropDown.List()->Bounds();
    EXPECT_EQ(Count(*Stage()->Offscreen(), window, 0x5D9231), 0);
    EXPECT_GT(DarkPixels(*Stage()->Offscreen(), UUBox(300, 40, 450, 40 + h)), 30);
    dropDown.Open();
    Tick();
    EXPECT_GT(Count(*Stage()->Offscreen(), window, 0x5D9231), 150 * h);
    EXPECT_GT(Count(*Stage()->Offscreen(), window, 0x8EDB4F), 100 * h / 2);
    dropDown.Hide();
    Tick();
    EXPECT_EQ(Count(*Stage()->Offscreen(), window, 0x5D9231), 0);
    EXPECT_EQ(DarkPixels(*Stage()->Offscreen(), UUBox(300, 40, 450, 40 + h)), 0);
}

} // namespace
