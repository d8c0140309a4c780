// Edition Tavik's font drop-down on a first-generation engine stage driven
// by a hand clock: installed faces ('@' names kept), the 165-wide window and
// its scrolling, choosing by mouse, keys (1009-1012) and name with event 25,
// and the face and rows drawn in palette indices on the 8-bit artists and
// on a 640 x 480 screen artist. Last, the cases where edition Zibs' form
// must agree with it (faces, rows, window, key walks and names), both forms
// built side by side.

#include "tavik/scenes/FontDropDown.h"

#include "platform/tests/MachineNeeds.h"
#include "tavik/scenes/BaseScene.h"
#include "tavik/tests/ItemFixture.h"
#include "zibs/design/FontDropDown.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using itemfixture::kHeldFlags;
using itemfixture::kPressFlags;
using itemfixture::kReleaseFlags;
using tavik::FontDropDown;
using tavik::FontFaceEntry;
using tavik::MMShortBox;
using tavik::MMShortPoint;

plat::FontFamily Outline(const std::string& face) {
    plat::FontFamily family;
    family.face = face;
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

// Records the scene events it gets.
class Owner : public tavik::BaseScene {
public:
    Owner() : BaseScene(kSceneThreadOrder) {}
    void HandleEvent(tavik::EventEnum event, int32_t value) override { fEvents.emplace_back(event, value); }
    std::vector<std::pair<int32_t, int32_t>> fEvents;
};

TEST(TavikFontFaceEntries, OutlineFacesOnlyVerticalNamesKeptSortedStably) {
    plat::FontFamily bitmap = Outline("Bitmap Face");
    bitmap.scalable = false;
    const std::string same(32, 'X');
    std::vector<FontFaceEntry> entries;
    const int16_t count =
        tavik::EnumerateFonts(entries, 0, 0,
                              {Outline("Zeta"), bitmap, Outline("@Vertical"), Outline(same + " second"),
                               Outline("Alpha"), Outline("Alpha"), Outline(same + " first")});
    ASSERT_EQ(count, 5);
    std::vector<std::string> names;
    for (const FontFaceEntry& e : entries) names.push_back(e.faceName);
    // '@' sorts before the letters; the two long names agree in their kept
    // 31 bytes and stay in the platform's order.
    EXPECT_EQ(names, (std::vector<std::string>{"@Vertical", "Alpha", same.substr(0, 31), same.substr(0, 31), "Zeta"}));
    EXPECT_EQ(entries[0].minimumHeight, 1);
    EXPECT_EQ(entries[0].maximumHeight, 32767);
}

// An enclosure over a 640 x 480 screen artist whose colour table gives
// every index its own colour, so that text drawn by index keeps it.
class ScreenEnclosure : public tavik::MMVisualEnclosure {
public:
    ScreenEnclosure() {
        tavik::MMColorEntry colors[256];
        for (int i = 0; i < 256; ++i) {
            colors[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0};
        }
        fScreen = tavik::MMArtist::Create({0, 0, 640, 480}, colors, false);
    }
    void InvalidateBox(const MMShortBox&) override {}
    tavik::MMArtist* Artist() override { return fScreen.get(); }

private:
    std::unique_ptr<tavik::MMArtist> fScreen;
};

class TavikFontDropDownTest : public itemfixture::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        fOwner = std::make_unique<Owner>();
        fOwner->Start(&fScreen);
    }
    // One sample to the interpreter under the mouse (the holder keeps
    // getting them).
    bool Send(MMShortPoint p, int16_t flags) {
        if (!fHeld) {
            tavik::MMVisual* hit = fScreen.FindHit(p);
            tavik::MMMouseInterpreter::SetCurrent(hit != nullptr ? hit->MouseInterpreter() : nullptr);
        }
        tavik::MMMouseInterpreter* current = tavik::MMMouseInterpreter::Current();
        fHeld = current != nullptr && current->HandleEvent({p.x, p.y, flags});
        return fHeld;
    }
    void TearDown() override {
        fDropDown.reset();
        fOwner.reset();
        ItemTest::TearDown();
    }

    FontDropDown& Make(const std::vector<plat::FontFamily>& faces, const char* requested, int16_t maximum = 200) {
        fDropDown = std::make_unique<FontDropDown>(MMShortPoint{300, 40}, maximum, fOwner.get());
        EXPECT_TRUE(fDropDown->Build(requested, faces));
        fDropDown->ShowFace();
        return *fDropDown;
    }
    // The centre of row r as the list shows it now.
    MMShortPoint RowPoint(int r) const {
        const tavik::ListVisual& list = *fDropDown->List();
        const int32_t h = fDropDown->RowHeight();
        return {static_cast<int16_t>(list.Bounds().left + 40),
                static_cast<int16_t>(list.Bounds().top + list.Offset().y + r * h + h / 2)};
    }
    MMShortPoint FacePoint() const { return {360, static_cast<int16_t>(40 + fDropDown->RowHeight() / 2)}; }
    // A held sample ms after the last.
    bool Drag(MMShortPoint p, uint32_t ms) {
        Tick(ms);
        return Send(p, kHeldFlags);
    }

    ScreenEnclosure fScreen;
    std::unique_ptr<Owner> fOwner;
    std::unique_ptr<FontDropDown> fDropDown;
};

TEST_F(TavikFontDropDownTest, TheWindowIs165WideShowsWholeRowsAndScrollsNoFurtherThanTheList) {
    FontDropDown& many = Make(Faces(30), "Face 29");
    const int16_t h = many.RowHeight();
    ASSERT_GT(h, 5);
    const int32_t window = 200 - 200 % h;
    EXPECT_EQ(many.Count(), 30);
    EXPECT_EQ(many.VisibleRows(), window / h);
    EXPECT_EQ(many.List()->Bounds(), (MMShortBox{300, static_cast<int16_t>(40 + h), 465,
                                                 static_cast<int16_t>(40 + h + window)}));
    EXPECT_EQ(many.Face()->Bounds(), (MMShortBox{300, 40, 455, static_cast<int16_t>(40 + h)}));
    EXPECT_EQ(many.FaceSurface()->Bounds().Width(), 165);
    EXPECT_EQ(many.ListSurface()->Bounds(), (MMShortBox{0, 0, 165, static_cast<int16_t>(30 * h)}));
    EXPECT_EQ(many.List()->MaximumScroll(), 30 * h - window);
    EXPECT_EQ(many.List()->Offset().y, -(30 * h - window));
    EXPECT_STREQ(many.CurrentFaceName(), "Face 29");
    // Layers of edition Tavik.
    EXPECT_EQ(many.Face()->Layer(), 10000);
    EXPECT_EQ(many.List()->Layer(), 10000);
    EXPECT_EQ(many.ListArea()->Layer(), 10001);
    EXPECT_EQ(many.BandAbove()->Layer(), 10005);
    EXPECT_EQ(many.BandBelow()->Layer(), 10005);
    EXPECT_EQ(many.OutsideCatcher()->Layer(), 10000);
    EXPECT_EQ(many.Frame()->Layer(), 10006);
    EXPECT_EQ(many.BandBelow()->Bounds().bottom, 480);
    EXPECT_TRUE(many.IsClosed());
    EXPECT_TRUE(many.List()->IsHidden());
    EXPECT_FALSE(many.Face()->IsHidden());

    // Five faces fit: the window is as tall as the rows and never scrolls.
    FontDropDown& few = Make(Faces(5), "Face 04");
    EXPECT_EQ(few.List()->Bounds().Height(), 5 * h);
    EXPECT_EQ(few.VisibleRows(), 5);
    EXPECT_EQ(few.List()->MaximumScroll(), 0);
    few.List()->ScrollDown();
    EXPECT_EQ(few.List()->Offset().y, 0);
    few.List()->ScrollUp();
    EXPECT_EQ(few.List()->Offset().y, 0);

    // No faces: built, an empty list that never opens a row.
    FontDropDown& none = Make({}, "Face 00");
    EXPECT_TRUE(none.IsBuilt());
    EXPECT_EQ(none.Count(), 0);
    EXPECT_STREQ(none.CurrentFaceName(), "");
    none.Open();
    EXPECT_FALSE(none.HandleKey(FontDropDown::kDownKey));
}

TEST_F(TavikFontDropDownTest, PressOnTheFaceOpensRowFollowsAtRestAndReleaseChoosesEvent25) {
    FontDropDown& dropDown = Make(Faces(12), "Face 00");
    Send(FacePoint(), kPressFlags);
    ASSERT_FALSE(dropDown.IsClosed());
    EXPECT_FALSE(dropDown.List()->IsHidden());
    EXPECT_FALSE(dropDown.Frame()->IsHidden());
    // Into the list: the row follows only after more than 80 ms of samples.
    Drag(RowPoint(2), 10);
    EXPECT_TRUE(dropDown.IsMouseInList());
    Drag(RowPoint(3), 50);
    Drag(RowPoint(4), 20);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    Drag(RowPoint(5), 20);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 5);
    // The release chooses the row under it.
    Tick(5);
    Send(RowPoint(6), kReleaseFlags);
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_TRUE(dropDown.List()->IsHidden());
    EXPECT_EQ(dropDown.List()->GetCurrent(), 6);
    EXPECT_STREQ(dropDown.CurrentFaceName(), "Face 06");
    ASSERT_EQ(fOwner->fEvents.size(), 1u);
    EXPECT_EQ(fOwner->fEvents[0], std::make_pair(25, 6));
}

TEST_F(TavikFontDropDownTest, RestingOnTheBandsScrollsAndAReleaseElsewhereCloses) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    const int16_t h = dropDown.RowHeight();
    const MMShortBox window = dropDown.List()->Bounds();
    const MMShortPoint below{360, static_cast<int16_t>(window.bottom + 10)};
    const MMShortPoint above{360, 10};
    // On the band before the list was entered: nothing scrolls.
    Send(FacePoint(), kPressFlags);
    Drag(below, 10);
    Drag(below, 100);
    EXPECT_EQ(dropDown.List()->Offset().y, 0);
    // Through the list, then resting below it: a row per 80 ms and more.
    Drag(RowPoint(1), 10);
    ASSERT_TRUE(dropDown.IsMouseInList());
    Drag(below, 10);
    Drag(below, 90);
    EXPECT_EQ(dropDown.List()->Offset().y, -h);
    Drag(below, 90);
    EXPECT_EQ(dropDown.List()->Offset().y, -2 * h);
    Drag(above, 10);
    Drag(above, 90);
    EXPECT_EQ(dropDown.List()->Offset().y, -h);
    // Up past the top stays at 0.
    Drag(above, 90);
    Drag(above, 90);
    EXPECT_EQ(dropDown.List()->Offset().y, 0);
    // A release over a band closes without a choice; so does one elsewhere.
    Send(above, kReleaseFlags);
    EXPECT_TRUE(dropDown.IsClosed());
    dropDown.Open();
    Send({20, 400}, kPressFlags);
    Send({20, 400}, kReleaseFlags);
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_TRUE(fOwner->fEvents.empty());
}

TEST_F(TavikFontDropDownTest, KeysMoveThroughTheListAndChooseOnlyWhileOpen) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    const int16_t h = dropDown.RowHeight();
    const int16_t visible = dropDown.VisibleRows();
    EXPECT_FALSE(dropDown.HandleKey(FontDropDown::kDownKey)); // closed
    dropDown.Open();
    // 1009 on the first row keeps it.
    EXPECT_TRUE(dropDown.HandleKey(1009));
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    // 1010 walks down; the row past the window scrolls the list one row.
    for (int i = 0; i < visible - 1; ++i) EXPECT_TRUE(dropDown.HandleKey(1010));
    EXPECT_EQ(dropDown.List()->GetCurrent(), visible - 1);
    EXPECT_EQ(dropDown.List()->Offset().y, 0);
    EXPECT_TRUE(dropDown.HandleKey(1010));
    EXPECT_EQ(dropDown.List()->GetCurrent(), visible);
    EXPECT_EQ(dropDown.List()->Offset().y, -h);
    EXPECT_TRUE(dropDown.HandleKey(1009));
    EXPECT_TRUE(dropDown.HandleKey(1009));
    EXPECT_EQ(dropDown.List()->GetCurrent(), visible - 2);
    EXPECT_EQ(dropDown.List()->Offset().y, -h);
    // Edition Zibs' keys are not edition Tavik's.
    EXPECT_FALSE(dropDown.HandleKey(1005));
    EXPECT_FALSE(dropDown.HandleKey(1006));
    // The last row keeps itself.
    dropDown.SelectByName("Face 29");
    dropDown.Open();
    EXPECT_TRUE(dropDown.HandleKey(1010));
    EXPECT_EQ(dropDown.List()->GetCurrent(), 29);
    // 1011 and 1012 choose.
    EXPECT_TRUE(dropDown.HandleKey(1009));
    EXPECT_TRUE(dropDown.HandleKey(1011));
    EXPECT_TRUE(dropDown.IsClosed());
    dropDown.Open();
    EXPECT_TRUE(dropDown.HandleKey(1012));
    EXPECT_EQ(fOwner->fEvents, (std::vector<std::pair<int32_t, int32_t>>{{25, 28}, {25, 28}}));
}

TEST_F(TavikFontDropDownTest, SelectByNameTakesTheExactNameElseTheFirstRow) {
    FontDropDown& dropDown = Make(Faces(30), "Face 00");
    dropDown.SelectByName("Face 20");
    EXPECT_EQ(dropDown.List()->GetCurrent(), 20);
    EXPECT_STREQ(dropDown.CurrentFaceName(), "Face 20");
    EXPECT_EQ(dropDown.List()->Offset().y, std::max(-(dropDown.RowHeight() * 19),
                                                    -int32_t{dropDown.List()->MaximumScroll()}));
    dropDown.SelectByName("face 20"); // letter case counts
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    EXPECT_EQ(dropDown.List()->Offset().y, 0);
    dropDown.SelectByName(nullptr);
    EXPECT_EQ(dropDown.List()->GetCurrent(), 0);
    EXPECT_TRUE(dropDown.IsClosed());
    EXPECT_TRUE(fOwner->fEvents.empty());
}

uint8_t Pixel(const tavik::MMArtist& artist, int32_t x, int32_t y) { return *artist.PixelMap().PixelAddress(x, y); }

// Pixels of the palette index in the box of the artist.
int Count(tavik::MMArtist& artist, const MMShortBox& box, uint8_t index) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) n += Pixel(artist, x, y) == index ? 1 : 0;
    }
    return n;
}

TEST_F(TavikFontDropDownTest, RowsAndTheFaceAreDrawnInPaletteIndicesInTheirOwnFaces) {
    const std::string missing = testsupport::MissingTestFonts();
    if (!missing.empty()) GTEST_SKIP() << "missing font " << missing;
    FontDropDown& dropDown = Make({Outline("DejaVu Sans"), Outline("DejaVu Serif"), Outline("DejaVu Sans Mono"),
                                   Outline(std::string(40, 'W'))},
                                  "DejaVu Serif");
    const int16_t h = dropDown.RowHeight();
    ASSERT_STREQ(dropDown.CurrentFaceName(), "DejaVu Serif");

    // The face: index 2 text on index 0; another face draws other pixels.
    tavik::MMArtist& face = *dropDown.FaceSurface();
    const int serifInk = Count(face, face.Bounds(), FontDropDown::kFaceTextColor);
    EXPECT_GT(serifInk, 30);
    EXPECT_EQ(Count(face, face.Bounds(), FontDropDown::kFaceTextColor) + Count(face, face.Bounds(), 0),
              165 * h);
    dropDown.DrawFace(0);
    EXPECT_NE(Count(face, face.Bounds(), FontDropDown::kFaceTextColor), serifInk);

    // Rows: the current one on 158, the others on 172, text in 10.
    tavik::MMArtist& list = *dropDown.ListSurface();
    const MMShortBox row0{0, 0, 165, h};
    const MMShortBox row2{0, static_cast<int16_t>(2 * h), 165, static_cast<int16_t>(3 * h)};
    EXPECT_GT(Count(list, row0, 172), 165 * h / 2);
    EXPECT_GT(Count(list, row0, 10), 30);
    EXPECT_GT(Count(list, row2, 158), 165 * h / 2);
    EXPECT_GT(Count(list, row2, 10), 30);
    dropDown.List()->SetCurrent(0);
    EXPECT_EQ(Count(list, row2, 158), 0);
    EXPECT_GT(Count(list, row0, 158), 165 * h / 2);

    // The long name is cut with "..." inside the row.
    tavik::MMTextStyle style;
    style.font = dropDown.ListFont();
    const std::string cut = tavik::ShortenToFit(list, std::string(40, 'W'), 3, style);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(list.AlignedTextBox(cut.c_str(), {3, 0}, style).right, 165);
    const std::string longer = cut.substr(0, cut.size() - 3) + "WWWW";
    EXPECT_GT(list.AlignedTextBox(longer.c_str(), {3, 0}, style).right, 165);

    // On a 640 x 480 screen over index 5: closed, the face alone (its clear
    // pixels show the screen); open, the rows and the frame's lines.
    tavik::MMArtist* screen = fScreen.Artist();
    ASSERT_NE(screen, nullptr);
    const MMShortBox all{0, 0, 640, 480};
    const MMShortBox window = dropDown.List()->Bounds();
    const MMShortBox faceBox = dropDown.Face()->Bounds();
    auto draw = [&] {
        screen->FillBox(all, 5);
        fScreen.Draw(*screen, all);
    };
    draw();
    EXPECT_EQ(Count(*screen, window, 172) + Count(*screen, window, 158), 0);
    EXPECT_GT(Count(*screen, faceBox, FontDropDown::kFaceTextColor), 30);
    EXPECT_GT(Count(*screen, faceBox, 5), 155 * h / 2);
    dropDown.Open();
    draw();
    EXPECT_GT(Count(*screen, window, 172), 100 * h);
    EXPECT_GT(Count(*screen, window, 158), 100 * h / 2);
    EXPECT_EQ(Pixel(*screen, window.left, window.top + 5), 239);
    EXPECT_EQ(Pixel(*screen, window.right - 1, window.top + 5), 170);
    EXPECT_EQ(Pixel(*screen, window.left + 5, window.bottom - 1), 170);
    dropDown.Hide();
    draw();
    EXPECT_EQ(Count(*screen, window, 172), 0);
    EXPECT_EQ(Count(*screen, faceBox, FontDropDown::kFaceTextColor), 0);
}

// --- Agreement with edition Zibs' form -----------------------------------------------------------

// Both forms over the same faces: the Zibs form on the third-generation
// stage fixture, the Tavik form on a first-generation engine stage beside it.
class FontListAgreementTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        StartScene(fScene);
        tavik::EngineStage::SetCurrent(&fTavikStage);
        fOwner = std::make_unique<Owner>();
        fOwner->Start(&fEnclosure);
    }
    void TearDown() override {
        fTavik.reset();
        fZibs.reset();
        fOwner.reset();
        tavik::MMMouseInterpreter::SetCurrent(nullptr);
        tavik::EngineStage::SetCurrent(nullptr);
        SceneTest::TearDown();
    }
    void Make(const std::vector<plat::FontFamily>& faces, const char* requested, int16_t maximum) {
        fTavik = std::make_unique<FontDropDown>(MMShortPoint{300, 40}, maximum, fOwner.get());
        ASSERT_TRUE(fTavik->Build(requested, faces));
        fZibs = std::make_unique<zibs::FontDropDown>(zibs::Pair(300, 40), maximum, fScene);
        ASSERT_TRUE(fZibs->Build(requested, faces));
        fTavik->Open();
        fZibs->Open();
    }

    tavik::EngineStage fTavikStage;
    itemfixture::Enclosure fEnclosure;
    std::unique_ptr<Owner> fOwner;
    std::unique_ptr<FontDropDown> fTavik;
    std::unique_ptr<zibs::FontDropDown> fZibs;
};

TEST_F(FontListAgreementTest, RowsWindowKeyWalksAndNamesAgree) {
    enum Key { kUp, kDown, kChoose };
    struct Case {
        const char* name;
        int faces;
        const char* requested;
        int16_t maximum;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"long list, walk down past the window", 30, "Face 00", 200, std::vector<Key>(14, kDown)},
        {"long list from its end, back up", 30, "Face 29", 200, {kDown, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp}},
        {"short list, both ends", 5, "Face 02", 200, {kUp, kUp, kUp, kDown, kDown, kDown, kDown, kDown, kDown}},
        {"unknown face, small window", 12, "No Such Face", 50, {kDown, kDown, kDown, kDown, kUp, kChoose}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(Faces(c.faces), c.requested, c.maximum);
        const int32_t h = fTavik->RowHeight();
        ASSERT_GT(h, 0);
        EXPECT_EQ(fZibs->RowHeight(), h);
        EXPECT_EQ(fZibs->Count(), fTavik->Count());
        for (int16_t row = 0; row < fTavik->Count(); ++row) EXPECT_STREQ(fZibs->FaceName(row), fTavik->FaceName(row));
        EXPECT_EQ(fZibs->VisibleRows(), fTavik->VisibleRows());
        EXPECT_EQ(fZibs->List()->MaximumScroll(), fTavik->List()->MaximumScroll());
        EXPECT_EQ(fZibs->List()->Bounds().Height(), fTavik->List()->Bounds().Height());
        EXPECT_EQ(fZibs->List()->GetCurrent(), fTavik->List()->GetCurrent());
        EXPECT_EQ(fZibs->List()->Offset().fY, fTavik->List()->Offset().y);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const int32_t zibsKey = c.keys[i] == kUp     ? zibs::FontDropDown::kUpKey
                                    : c.keys[i] == kDown ? zibs::FontDropDown::kDownKey
                                                         : zibs::FontDropDown::kChooseKey;
            const int32_t tavikKey = c.keys[i] == kUp     ? FontDropDown::kUpKey
                                     : c.keys[i] == kDown ? FontDropDown::kDownKey
                                                          : FontDropDown::kChooseKey;
            EXPECT_EQ(fZibs->HandleKey(zibsKey), fTavik->HandleKey(tavikKey)) << "key " << i;
            EXPECT_EQ(fZibs->List()->GetCurrent(), fTavik->List()->GetCurrent()) << "key " << i;
            EXPECT_EQ(fZibs->List()->Offset().fY, fTavik->List()->Offset().y) << "key " << i;
            EXPECT_EQ(fZibs->IsClosed(), fTavik->IsClosed()) << "key " << i;
        }
        // The row under a point of the window, and a choice by name.
        for (int y : {0, h - 1, h, 3 * h + 2, 1000}) {
            EXPECT_EQ(fZibs->List()->RowAt(zibs::Pair(310, static_cast<int16_t>(fZibs->List()->Bounds().fTop + y))),
                      fTavik->List()->RowAt({310, static_cast<int16_t>(fTavik->List()->Bounds().top + y)}))
                << "y " << y;
        }
        for (const char* name : {"Face 03", "face 03", "Face 04", ""}) {
            fZibs->SelectByName(name);
            fTavik->SelectByName(name);
            EXPECT_EQ(fZibs->List()->GetCurrent(), fTavik->List()->GetCurrent()) << name;
            EXPECT_EQ(fZibs->List()->Offset().fY, fTavik->List()->Offset().y) << name;
        }
    }
}

} // namespace
