#include "engine/MMTextEditMolecule.h"

#include "engine/MMFont.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/tests/StageFixture.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

uint32_t gClock = 0;
uint32_t HandClock() { return gClock; }

constexpr uint32_t kClockBase = 50000;
constexpr int32_t kWidth = 120;
const UUPoint kTextPoint(20, 60);

uint32_t Typed(uint8_t character, uint8_t leadByte = 0) {
    return MMStageEvent::Character(0, character, leadByte).fPayload;
}
uint32_t Key(uint16_t code) { return MMStageEvent::Key(0, code).fPayload; }

// A headless stage on a hand-set clock, at full ticks from stage time 0, with
// a field (capacity 8, 120 pixels wide, layer 5) on its scene.
class MMTextEditMoleculeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        gClock = kClockBase;
        plat::SetMillisecondSourceForTesting(&HandClock);
        fStage = new MMStage(nullptr, UUBox(0, 0, 300, 200), 32, MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        fScene = new stagefixture::EmptyScene(fStage); // the stage deletes it
        stagefixture::StartToFullTicks(*fStage, fScene);
        ASSERT_EQ(fStage->Now(), 0);
    }
    void TearDown() override {
        delete fField;
        delete fStage;
        plat::SetMillisecondSourceForTesting(nullptr);
        ::unsetenv("PC_SOUND_OUTPUT");
        plat::SetActiveCodePage(plat::kCodePageWestern);
    }

    void MakeField(int32_t capacity = 8, int32_t verticalAnchor = 0) {
        fField = new MMTextEditMolecule(fScene, capacity, kTextPoint, kWidth, verticalAnchor, kBlack, &fFont, kBlue, 5);
    }

    // One full tick at stage time t.
    void TickAt(int32_t t) {
        gClock = kClockBase + static_cast<uint32_t>(t);
        fStage->Tick();
        ASSERT_EQ(fStage->Now(), t);
    }

    int32_t TextWidth(const char* text) {
        MMSurface* surface = fStage->Offscreen();
        surface->SetFont(&fFont);
        const int32_t width = surface->TextWidth(text);
        surface->ReleaseFont();
        return width;
    }

    bool CursorShown() const { return fField->CursorVisual()->IsShown(); }
    std::string Text() const { return fField->Text(); }

    static constexpr MMColor kBlack = MMColor::MMColorFromRGB(0, 0, 0);
    static constexpr MMColor kBlue = MMColor::MMColorFromRGB(0, 0, 255);

    MMSystemFont fFont{"DejaVu Sans", 16, MMSystemFont::kWeightNormal, false, false};
    MMStage* fStage = nullptr;
    stagefixture::EmptyScene* fScene = nullptr;
    MMTextEditMolecule* fField = nullptr;
};

TEST_F(MMTextEditMoleculeTest, TypingAppendsWithinTheCapacityAndBackspaceRemoves) {
    MakeField(3);
    fField->SetText("ab");
    // A double-byte character needs two bytes: 2 + 2 > 3 is refused, but the
    // key is the field's all the same.
    EXPECT_TRUE(fField->KeyDown(Typed(0xA0, 0x82)));
    EXPECT_EQ(Text(), "ab");
    EXPECT_TRUE(fField->KeyDown(Typed('c')));
    EXPECT_EQ(Text(), "abc");
    EXPECT_TRUE(fField->KeyDown(Typed('d')));
    EXPECT_EQ(Text(), "abc") << "full";
    EXPECT_EQ(fField->Length(), 3);

    for (const char* expected : {"ab", "a", "", ""}) {
        EXPECT_TRUE(fField->KeyDown(Key(MMTextEditMolecule::kBackspaceKey)));
        EXPECT_EQ(Text(), expected);
    }
    EXPECT_EQ(fField->Length(), 0);

    // Bytes from 0x80 on are characters of the page (negative as signed bytes).
    EXPECT_TRUE(fField->KeyDown(Typed(0xE9)));
    EXPECT_TRUE(fField->KeyDown(Typed(0xFF)));
    EXPECT_EQ(Text(), "\xE9\xFF");
}

TEST_F(MMTextEditMoleculeTest, KeysAndControlCharactersThatAreNotTheFieldsGoToTheScene) {
    MakeField();
    fField->SetText("ab");
    // Delete, Tab, Shift+Tab, Escape, Return, Ctrl+Return, Left, F1.
    for (uint16_t code : {1, 3, 4, 5, 6, 7, 10, 38}) EXPECT_FALSE(fField->KeyDown(Key(code))) << code;
    for (uint8_t character : {0x00, 0x08, 0x09, 0x0D, 0x1B, 0x1F}) EXPECT_FALSE(fField->KeyDown(Typed(character)));
    EXPECT_EQ(Text(), "ab");

    // Through the scene: the focus molecule gets the key.
    fScene->SetFocus(fField);
    fStage->PostInput(MMStageEvent::Character(0, 'z', 0));
    TickAt(10);
    EXPECT_EQ(Text(), "abz");
}

TEST_F(MMTextEditMoleculeTest, DoubleByteCharactersGoInAndOutWhole) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    MakeField(6);
    EXPECT_TRUE(fField->KeyDown(Typed('a')));
    // The lead byte comes first in the text.
    EXPECT_TRUE(fField->KeyDown(Typed(0xA0, 0x82)));
    EXPECT_EQ(Text(), "a\x82\xA0");
    // 0x82 is also a valid second byte: only a scan from the start tells
    // where the last character begins.
    EXPECT_TRUE(fField->KeyDown(Typed(0x82, 0x82)));
    EXPECT_EQ(Text(), "a\x82\xA0\x82\x82");
    EXPECT_TRUE(fField->KeyDown(Typed(0xA0, 0x82)));
    EXPECT_EQ(Text(), "a\x82\xA0\x82\x82") << "5 + 2 > 6";

    for (const char* expected : {"a\x82\xA0", "a", ""}) {
        EXPECT_TRUE(fField->KeyDown(Key(MMTextEditMolecule::kBackspaceKey)));
        EXPECT_EQ(Text(), expected);
    }

    // SetText keeps whole characters within the capacity.
    fField->SetText("abcd\x82\xA0\x82\xA0");
    EXPECT_EQ(Text(), "abcd\x82\xA0");
    fField->SetText("abcde\x82\xA0");
    EXPECT_EQ(Text(), "abcde");
    EXPECT_EQ(fField->Length(), 5);
    fField->SetText(nullptr);
    EXPECT_EQ(Text(), "");
}

TEST_F(MMTextEditMoleculeTest, TheCursorSitsAfterTheTextButNotBeyondTheField) {
    MakeField(40);
    MMTEditTextVisual* text = fField->TextVisual();
    MMTEditCursorVisual* cursor = fField->CursorVisual();
    EXPECT_EQ(cursor->Position(), kTextPoint) << "the empty text: at its start, on the baseline";
    EXPECT_FALSE(cursor->IsShown());

    fField->KeyDown(Typed('W'));
    fField->KeyDown(Typed('i'));
    EXPECT_EQ(cursor->Position(), UUPoint(kTextPoint.fX + TextWidth("Wi"), kTextPoint.fY));
    fField->SetText("A text much longer than the field is wide");
    ASSERT_GT(TextWidth(fField->Text()), kWidth);
    EXPECT_EQ(cursor->Position(), UUPoint(kTextPoint.fX + kWidth, kTextPoint.fY));

    // The field's bounds: its width across, the font's height down; the
    // cursor: two pixels across, as tall.
    MMSurface* surface = fStage->Offscreen();
    surface->SetFont(&fFont);
    const int32_t ascent = surface->FontAscent();
    const int32_t descent = surface->FontDescent();
    surface->ReleaseFont();
    EXPECT_EQ(text->Bounds(), UUBox(20, 60 - ascent, 20 + kWidth, 60 + descent));
    EXPECT_EQ(cursor->Bounds(), UUBox(20 + kWidth, 60 - ascent, 22 + kWidth, 60 + descent));
    EXPECT_TRUE(text->HitTest(20, 60));
    EXPECT_FALSE(text->HitTest(20 + kWidth, 60));

    // Moving the field measures its bounds again.
    text->SetPosition(UUPoint(30, 100));
    EXPECT_EQ(text->Bounds(), UUBox(30, 100 - ascent, 30 + kWidth, 100 + descent));
}

TEST_F(MMTextEditMoleculeTest, ALongTextIsDrawnOnlyInsideTheField) {
    const MMColor white = MMColor::MMColorFromRGB(255, 255, 255);
    fField = new MMTextEditMolecule(fScene, 60, kTextPoint, kWidth, 0, white, &fFont, white, 5);
    fField->SetText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    ASSERT_GT(TextWidth(fField->Text()), 2 * kWidth);
    fStage->AddDirtyBox(UUBox(0, 0, 300, 200));
    fStage->Redraw();
    const MMSurface& image = *fStage->Offscreen();
    EXPECT_GT(stagefixture::CountRgb(image, UUBox(kTextPoint.fX, 30, kTextPoint.fX + kWidth, 80), 0xFFFFFF), 0);
    EXPECT_EQ(stagefixture::CountRgb(image, UUBox(kTextPoint.fX + kWidth, 0, 300, 200), 0), (300 - 140) * 200)
        << "nothing beyond the field's right edge";
}

TEST_F(MMTextEditMoleculeTest, AVerticalAnchorPlacesTextAndCursorBelowTheAnchor) {
    MakeField(8, 2);
    MMSurface* surface = fStage->Offscreen();
    surface->SetFont(&fFont);
    const int32_t capHeight = surface->FontCapHeight();
    const int32_t ascent = surface->FontAscent();
    surface->ReleaseFont();
    ASSERT_GT(capHeight, 0);
    // Anchor 2: the point is a cap height above the baseline.
    EXPECT_EQ(fField->CursorVisual()->Position(), UUPoint(kTextPoint.fX, kTextPoint.fY + capHeight));
    EXPECT_EQ(fField->TextVisual()->Bounds().fTop, kTextPoint.fY + capHeight - ascent);
}

TEST_F(MMTextEditMoleculeTest, TheCursorBlinksByTheStageClockWhileFocused) {
    MakeField();
    TickAt(100);
    EXPECT_FALSE(CursorShown()) << "asleep until the field is focused";

    // A click on the text makes the field the scene's focus.
    fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{kTextPoint.fX + 5, kTextPoint.fY - 2},
                                          MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld));
    TickAt(110);
    TickAt(111);
    ASSERT_EQ(fScene->Focus(), fField);
    EXPECT_FALSE(fField->IsFocused()) << "the stage has no keyboard focus yet";

    fStage->KeyboardFocusGained();
    EXPECT_TRUE(fField->IsFocused());
    TickAt(120);
    EXPECT_TRUE(CursorShown()) << "woken at once";
    TickAt(319);
    EXPECT_TRUE(CursorShown());
    TickAt(320);
    EXPECT_FALSE(CursorShown());
    TickAt(520);
    EXPECT_TRUE(CursorShown());

    // Losing the focus hides the cursor and stops the blinking.
    fStage->KeyboardFocusLost();
    EXPECT_FALSE(CursorShown());
    EXPECT_FALSE(fField->IsFocused());
    for (int32_t t = 720; t <= 1520; t += 200) {
        TickAt(t);
        EXPECT_FALSE(CursorShown()) << t;
    }
    EXPECT_TRUE(fStage->Scheduler().Contains(fField->CursorThread()));
}

TEST_F(MMTextEditMoleculeTest, HidingGivesBackTheMouseAndTheFocus) {
    MakeField();
    // The mouse over the text makes its interpreter the stage's current one.
    fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{kTextPoint.fX + 5, kTextPoint.fY - 2}, 0));
    TickAt(10);
    ASSERT_EQ(fStage->MouseInterpreter(), fField->Interpreter());
    fScene->SetFocus(fField);

    fField->SetVisibility(MMVisual::kHidden);
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(fScene->Focus(), nullptr);
    EXPECT_FALSE(fField->TextVisual()->IsShown());
    fField->SetVisibility(MMVisual::kShown);
    EXPECT_TRUE(fField->TextVisual()->IsShown());
    EXPECT_FALSE(fField->CursorVisual()->IsShown()) << "the cursor waits for the focus";
}

TEST_F(MMTextEditMoleculeTest, LayersAndDeletion) {
    MakeField();
    EXPECT_EQ(fField->Layer(), 5);
    EXPECT_EQ(fField->CursorVisual()->Depth(), 6);
    fField->SetLayer(9);
    EXPECT_EQ(fField->TextVisual()->Depth(), 9);
    EXPECT_EQ(fField->CursorVisual()->Depth(), 10);
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), 2);

    // Deleted while the cursor blinks: the visuals leave the enclosure and
    // the thread the scheduler, and later ticks touch neither.
    fScene->SetFocus(fField);
    fStage->KeyboardFocusGained();
    TickAt(10);
    ASSERT_TRUE(CursorShown());
    const MMTEditCursorThread* thread = fField->CursorThread();
    delete fField;
    fField = nullptr;
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), 0);
    EXPECT_FALSE(fStage->Scheduler().Contains(thread));
    TickAt(210);
    TickAt(410);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
