// The cases where edition Tavik's scene items and edition Zibs' twins must
// agree, run on both forms: the looks of animated buttons and arrows with
// their fallbacks, the cycling of captions, and the cells of the integer
// pop-up. The Zibs forms run on the third-generation stage fixture, the
// Tavik forms on a first-generation engine stage beside it.

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/scenes/AnimatedArrowButton.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/HotSpotVisuals.h"
#include "tavik/scenes/ItemMolecules.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/BaseButton.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/tests/AnimatedPartsFixture.h"

#include "engine/MMVisual.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tavik::AnimationRow;

// The Tavik script of the labels: a holding frame each, moved right by its
// label, so the look shown reads back from the layer's offset.
std::vector<AnimationRow> TavikLooks(const std::vector<int16_t>& labels) {
    // Each label yields three rows, so {1, 7} gives six. The label is also the frame's x shift:
    // once label 7 plays, the layer's offset reads 7, which is what TavikShown returns.
    std::vector<AnimationRow> rows;
    for (int16_t label : labels) {
        rows.push_back({tavik::kAnimationLabel, {label, 0, 0, 0, 0}});
        rows.push_back({tavik::kAnimationFrame, {0, 0, label, 0, 100}});
        rows.push_back({tavik::kAnimationEnd, {0, 0, 0, 0, 0}});
    }
    return rows;
}

// Runs both editions side by side in one test. Each has its own stage and must be driven by its
// own helper: TavikShown runs a pass of the Tavik scheduler, ZibsShown ticks the Zibs stage, and
// neither moves the other.
class TavikZibsAgreementTest : public zibstest::AnimatedPartsFixture {
protected:
    void SetUp() override {
        AnimatedPartsFixture::SetUp();
        tavik::EngineStage::SetCurrent(&fTavikStage);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the Tavik scripts and the current Tavik stage go first, the
        // base fixture last.
        tavik::MMScriptLoader::CloseAll();
        tavik::EngineStage::SetCurrent(nullptr);
        AnimatedPartsFixture::TearDown();
    }

    // Writes the label sets as Tavik animations 0 up.
    void WriteTavikScripts(const std::vector<std::vector<int16_t>>& sets) {
        // An entry's position is its set's index, so the test finds the script of set 3 with
        // MakeFirstGenID(0, 3). The function must stay void, because the ASSERT macros return
        // without a value.
        std::vector<std::vector<uint8_t>> entries;
        for (const auto& labels : sets) entries.push_back(tavik::BuildAnimationEntry(TavikLooks(labels)));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fDirectory, "tavik.mms", tavik::kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fDirectory, "tavik.mms"));
    }
    int16_t TavikShown(const tavik::AnimatedButtonMolecule& button) {
        // A look asked for is read back only after this pass, so that the layer has taken on the
        // new frame's offset.
        fTavikStage.Scheduler().RunPass();
        return button.LayerVisual(0)->Offset().x;
    }
    int32_t ZibsShown(const zibs::AnimatedButtonMolecule* button) {
        fStage->Tick();
        return Playing(button);
    }

    tavik::EngineStage fTavikStage;
};

// The looks named as both forms name them.
enum Look { kRest, kPressed, kReleased, kDisabled, kInactive, kEnd, kArrowReleased, kArrowDisabled };

// Turns a shared look into the Zibs call. Names differ between the editions: rest is ShowIdle here
// and ShowRest in Tavik, inactive is ShowSelected(false) here and ShowInactive there. A new look
// needs a case in both functions, or the button would just keep its first label.
void ZibsLook(zibs::AnimatedArrowButton* b, Look look) {
    switch (look) {
    case kRest: b->ShowIdle(); break;
    case kPressed: b->ShowPressed(); break;
    // The qualified name calls the base class's version even if the arrow overrides it. The two
    // differ: with set 0 the base release shows label 1, the arrow's own release label 6.
    case kReleased: b->AnimatedButtonMolecule::ShowReleased(); break;
    case kDisabled: b->ShowDisabled(); break;
    case kInactive: b->ShowSelected(false); break;
    case kEnd: b->PlayEndAnimation(); break;
    case kArrowReleased: b->ShowReleased(); break;
    case kArrowDisabled: b->SetDisabledLook(true); break;
    }
}

void TavikLook(tavik::AnimatedArrowButton& b, Look look) {
    switch (look) {
    case kRest: b.ShowRest(); break;
    case kPressed: b.ShowPressed(); break;
    case kReleased: b.AnimatedButtonMolecule::ShowReleased(); break;
    case kDisabled: b.ShowDisabled(); break;
    case kInactive: b.ShowInactive(); break;
    case kEnd: b.PlayEndAnimation(); break;
    case kArrowReleased: b.ShowReleased(); break;
    case kArrowDisabled: b.SetDisabledLook(true); break;
    }
}

TEST_F(TavikZibsAgreementTest, AnimatedLooksPickTheSameLabelsInBothEditions) {
    // Set 0 has every label the looks ask for; the others leave some out to force the fallbacks.
    // Set 3 lacks label 1, so its resting look is its first label, 2.
    const std::vector<std::vector<int16_t>> sets = {{1, 5, 6, 7, 999}, {1, 7}, {1}, {2, 5}, {1, 6}};
    WriteTavikScripts(sets);
    struct Case {
        int set;
        Look look;
        int16_t shown; // the label shown after the look, from the set's first label
    };
    // Fallbacks by example: inactive shows 6 in set 0, falls back to 7 in set 1 where 6 is
    // missing, and stays at 1 in set 2 which has neither. The way back isn't open to the arrow's
    // disabled look: set 4 has 6 but no 7, and 1 stays.
    const Case cases[] = {
        {0, kRest, 1},         {0, kPressed, 5},        {0, kReleased, 1},      {0, kDisabled, 7},
        {0, kInactive, 6},     {0, kEnd, 999},          {0, kArrowReleased, 6}, {0, kArrowDisabled, 7},
        {1, kPressed, 1},      {1, kInactive, 7},       {1, kArrowReleased, 7}, {1, kEnd, 1},
        {2, kDisabled, 1},     {2, kInactive, 1},       {2, kArrowReleased, 1}, {2, kArrowDisabled, 1},
        {3, kRest, 2},         {3, kDisabled, 2},       {3, kInactive, 2},      {3, kPressed, 5},
        {4, kInactive, 6},     {4, kArrowDisabled, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " look " << c.look);
        const int16_t first = sets[static_cast<size_t>(c.set)][0];

        auto* zibsArrow = new zibs::AnimatedArrowButton(fScene, 1, 1, 0, 0, Load({Looks(sets[size_t(c.set)])}), 5,
                                                        true, 800, {}, 100, 1);
        // Starting from a known label makes a look that finds nothing visible as "no change". The
        // check that follows proves the start before the look is applied.
        zibsArrow->PlayIfPresent(first);
        EXPECT_EQ(ZibsShown(zibsArrow), first);
        ZibsLook(zibsArrow, c.look);
        EXPECT_EQ(ZibsShown(zibsArrow), c.shown) << "zibs";
        // Read now because the arrow is deleted before its Tavik twin is built. The latch has no
        // expected value of its own; the editions only have to agree on it.
        const bool zibsLatched = zibsArrow->IsLatched();
        delete zibsArrow;

        tavik::AnimatedArrowButton tavikArrow(nullptr, 1, 1, 0, 0, tavik::MakeFirstGenID(0, c.set),
                                              UUOwned<MMCommand>(), 5, 800, {}, 100, 1);
        tavikArrow.PlayIfPresent(first);
        EXPECT_EQ(TavikShown(tavikArrow), first);
        TavikLook(tavikArrow, c.look);
        EXPECT_EQ(TavikShown(tavikArrow), c.shown) << "tavik";
        EXPECT_EQ(tavikArrow.IsLatched(), zibsLatched);
    }
}

TEST_F(TavikZibsAgreementTest, CaptionsCycleAlikeInBothEditions) {
    zibs::CaptionList zibsCaptions;
    tavik::CaptionList tavikCaptions;
    for (const char* text : {"a", "b", "c", "d"}) {
        zibsCaptions.emplace_back(new MMPointTextVisual(UUPoint(10, 10), text, 5));
        tavikCaptions.emplace_back(new tavik::MMPictureVisual(-1, {10, 10}, 5));
    }
    zibs::BaseButton zibsButton(nullptr, zibs::BaseButton::kPushButton, 1, 2, std::move(zibsCaptions));
    // Only passes the captions on, with the same 1 and 2 the Zibs button gets, so both buttons
    // start alike.
    struct TavikButton : tavik::BaseButton {
        explicit TavikButton(tavik::CaptionList c) : BaseButton(kPushButton, 1, 2, std::move(c)) {}
    } tavikButton(std::move(tavikCaptions));

    // Four captions make 0 to 3 the plain indices; the others lie on or beyond either end. Both
    // buttons keep their state from one round to the next, so the order of the list is part of the
    // test.
    for (int32_t index : {-1, 9, -9, 4, 3, 0, -4, 100, -100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(tavikButton.SetCurrent(index), zibsButton.SetCurrent(index));
        // One edition reports hidden, the other shown, hence the negation. Comparing every caption
        // also catches a second one left visible.
        for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(!tavikButton.Caption(i)->IsHidden(), zibsButton.Caption(i)->IsShown());
        EXPECT_EQ(tavikButton.Next(), zibsButton.Next());
    }
}

TEST_F(TavikZibsAgreementTest, PopUpCellsAgreeInBothEditions) {
    struct Case {
        int32_t tag, minimum, maximum, step;
    };
    // Besides even ranges these cover a step that misses the maximum (5, 15 and so on to 95, never
    // 97), a negative minimum, a step of zero, a range of one value and a different tag.
    const Case cases[] = {{'x', 0, 100, 10}, {'0', 50, 200, 25}, {'x', 5, 97, 10}, {'x', -30, 30, 7},
                          {'x', 0, 100, 0},  {'x', 40, 40, 5},   {'.', 0, 100, 33}};
    // The editions take their colours in different forms, and none of them is compared; they only
    // fill the constructors.
    zibs::IntegerPopUpVisual::Colors zibsColors;
    zibsColors.fText = MMColor::MMColorFromRGB(0, 0, 0);
    zibsColors.fBackground = MMColor::MMColorFromRGB(255, 255, 255);
    zibsColors.fHighlightedText = MMColor::MMColorFromRGB(255, 255, 255);
    zibsColors.fHighlightedBackground = MMColor::MMColorFromRGB(0, 0, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " by " << c.step);
        zibs::IntegerPopUpVisual zibsPopUp(nullptr, nullptr, c.tag, c.minimum, c.maximum, c.step, 300, "Sans", 12, 2,
                                           zibs::Box(100, 50, 140, 66), 1, MMColor::MMColorFromRGB(128, 128, 128),
                                           zibsColors, -1, zibs::Pair(0, 0), zibs::Pair(1, 1));
        tavik::IntegerPopUpVisual tavikPopUp(nullptr, nullptr, c.tag, c.minimum, c.maximum, c.step, 300, "Sans", 12,
                                             2, {100, 50, 140, 66}, 1, 9, {1, 2, 3, 4}, -1, {0, 0}, {1, 1});
        // Must stop the test on a mismatch, because the loop below uses the Tavik count to ask
        // both pop-ups.
        ASSERT_EQ(tavikPopUp.CellCount(), zibsPopUp.CellCount());
        EXPECT_EQ(tavikPopUp.CurrentValue(), zibsPopUp.CurrentValue());
        // Starts one cell before the first and ends one past the last, so answers for cells that
        // don't exist must agree too.
        for (int32_t cell = -1; cell <= tavikPopUp.CellCount(); ++cell) {
            EXPECT_EQ(tavikPopUp.CellValue(cell), zibsPopUp.CellValue(cell)) << cell;
        }
        // The Zibs box is narrowed to 16 bits for the comparison, so the cases must keep the
        // list's coordinates within that range.
        const zibs::Box& list = zibsPopUp.ListBox();
        EXPECT_EQ(tavikPopUp.ListBox(), (tavik::MMShortBox{int16_t(list.fLeft), int16_t(list.fTop),
                                                          int16_t(list.fRight), int16_t(list.fBottom)}));
        // Probes a column inside the box's width from 10 above its top, y = 40, down to y = 270 in
        // steps of 5, so points off the cells are compared as well. This happens before the
        // pop-ups are tracked.
        for (int16_t y = 40; y < 67 + 16 * 13; y += 5) {
            EXPECT_EQ(tavikPopUp.CellAt({110, y}), zibsPopUp.CellAt(zibs::Pair(110, y))) << y;
        }
        // Opening syncs the photo choosers alike.
        tavikPopUp.TrackPoint({0, 0});
        // The point (0, 0) lies outside the box (100, 50)-(140, 66). Both pop-ups get it, and
        // afterwards value and open state must still match.
        zibsPopUp.TrackPoint(zibs::Pair(0, 0));
        EXPECT_EQ(tavikPopUp.CurrentValue(), zibsPopUp.CurrentValue());
        EXPECT_EQ(tavikPopUp.IsOpen(), zibsPopUp.IsOpen());
    }
}

} // namespace
