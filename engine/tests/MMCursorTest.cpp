/*
 * Checks the stage's cursor state: which cursor is requested, which one is shown, and which
 * pointer the platform really has. The fixture loads the cursor set and then starts the stage;
 * each test drives the cursor state or mouse events and compares the result with fixed system
 * shapes. Noting cursors write to a shared journal, so the order of shows and hides can be checked
 * along with the final pointer. The picture cursor tests add a bitmap collection and follow a
 * visual through the stage's top enclosure.
 */
#include "engine/MMCursor.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEnclosure.h"
#include "engine/MMImageDescription.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMSoundManager.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFCursorSet.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Notes when it is shown and hidden.
class NotingCursor : public MMCursor {
public:
    // The journal is borrowed and must outlive the cursor; the tests pass the fixture's own.
    NotingCursor(std::vector<std::string>* journal, std::string name, AFCursor* handle)
        : MMCursor(handle), fJournal(journal), fName(std::move(name)) {}
    // Only the journal is written here and the base version isn't called, so a pointer change seen
    // in a test comes from the handle given to the constructor.
    void Show() override { fJournal->push_back(fName + " show"); }
    void Hide() override { fJournal->push_back(fName + " hide"); }

private:
    std::vector<std::string>* fJournal;
    std::string fName;
};

plat::CursorRef Shape(plat::SystemCursor shape) { return plat::SystemCursorShape(shape); }
const plat::CursorRef kArrow = Shape(plat::SystemCursor::kArrow);
const plat::CursorRef kBeam = Shape(plat::SystemCursor::kIBeam);
const plat::CursorRef kWait = Shape(plat::SystemCursor::kWait);

MMStageEvent Mouse(int32_t x, int32_t y) { return MMStageEvent::Mouse(0, plat::Point{x, y}, 0); }

// The stage, with the application's cursor set loaded: what the cursor
// state applies shows as the test thread's cursor (platform/Cursor.h).
class MMCursorTest : public stagefixture::HandStageTest {
protected:
    void SetUp() override {
        HandStageTest::SetUp();
        // A failed load ends SetUp before the stage starts, and gtest then skips the test body.
        // The set comes first because the stage's standard cursors are expected to carry its
        // handles.
        ASSERT_TRUE(fSet.Load());
        fBeam.LoadSystem(plat::SystemCursor::kIBeam);
        StartStage(UUBox(0, 0, 80, 60));
    }

    AFCursorSet fSet;
    // Has the I-beam shape, so a noting cursor that uses it can be told from both the arrow and
    // the wait pointer.
    AFCursor fBeam;
    std::vector<std::string> fJournal;
};

TEST_F(MMCursorTest, StandardCursorsComeFromTheApplicationsSet) {
    EXPECT_EQ(Cursors().ArrowCursor()->CursorHandle(), fSet.ArrowCursor());
    EXPECT_EQ(Cursors().TextCursor()->CursorHandle(), fSet.TextCursor());
    EXPECT_EQ(Cursors().WaitCursor()->CursorHandle(), fSet.WaitCursor());
    EXPECT_EQ(Cursors().NoCursor()->CursorHandle(), fSet.NoCursor());
    EXPECT_EQ(Cursors().Current(), Cursors().ArrowCursor());
    EXPECT_EQ(Cursors().Shown(), Cursors().ArrowCursor());
}

TEST_F(MMCursorTest, WaitsNestAndKeepTheRequest) {
    NotingCursor hand(&fJournal, "hand", &fBeam);
    Cursors().SetCursor(&hand);
    EXPECT_EQ(plat::CurrentCursor(), kBeam);

    Cursors().BeginWait();
    Cursors().BeginWait();
    EXPECT_EQ(plat::CurrentCursor(), kWait);
    Cursors().EndWait();
    EXPECT_EQ(plat::CurrentCursor(), kWait) << "one wait is still in progress";
    EXPECT_EQ(Cursors().Shown(), Cursors().WaitCursor());
    Cursors().EndWait();
    EXPECT_EQ(plat::CurrentCursor(), kBeam);
    // Three entries for four wait calls: only the first BeginWait hides the hand and only the last
    // EndWait shows it again. The inner pair leaves no trace.
    EXPECT_EQ(fJournal, (std::vector<std::string>{"hand show", "hand hide", "hand show"}));

    // A request during a wait changes nothing on screen until the wait ends.
    NotingCursor other(&fJournal, "other", fSet.ArrowCursor());
    fJournal.clear();
    Cursors().BeginWait();
    Cursors().SetCursor(&other);
    EXPECT_EQ(Cursors().Current(), &other);
    EXPECT_EQ(Cursors().Shown(), Cursors().WaitCursor());
    EXPECT_EQ(plat::CurrentCursor(), kWait);
    Cursors().EndWait();
    EXPECT_EQ(Cursors().Shown(), &other);
    EXPECT_EQ(plat::CurrentCursor(), kArrow);
    // The hand was hidden when the wait began and isn't shown again in between: ending the wait
    // goes straight to the latest request.
    EXPECT_EQ(fJournal, (std::vector<std::string>{"hand hide", "other show"}));
    // Moves the state off the noting cursors before these locals are destroyed.
    Cursors().SetCursor(Cursors().ArrowCursor());
}

TEST_F(MMCursorTest, RequestingTheRequestedCursorAgainDoesNothing) {
    NotingCursor hand(&fJournal, "hand", &fBeam);
    Cursors().SetCursor(&hand);
    plat::SetCursor(kWait); // someone else changed the cursor meanwhile
    fJournal.clear();
    // The request is compared with the previous request, not with the pointer on screen, so the
    // foreign wait pointer stays.
    Cursors().SetCursor(&hand);
    EXPECT_TRUE(fJournal.empty());
    EXPECT_EQ(plat::CurrentCursor(), kWait);
    // Refresh (the control window's cursor request) applies it again.
    Cursors().Refresh();
    EXPECT_EQ(plat::CurrentCursor(), kBeam);
    EXPECT_TRUE(fJournal.empty()) << "already the shown cursor";
    Cursors().BeginWait();
    plat::SetCursor(kArrow);
    // During a wait, Refresh applies the wait pointer and not the requested hand.
    Cursors().Refresh();
    EXPECT_EQ(plat::CurrentCursor(), kWait);
    Cursors().EndWait();
    Cursors().SetCursor(Cursors().ArrowCursor());
}

TEST_F(MMCursorTest, AnEndWaitWithoutWaitDoesNotUnbalanceTheCount) {
    // The count must stop at 0. Were it to drop to -1, the BeginWait below would only bring it
    // back to 0 and no wait pointer would appear.
    Cursors().EndWait();
    EXPECT_EQ(Cursors().WaitCount(), 0);
    Cursors().BeginWait();
    EXPECT_EQ(plat::CurrentCursor(), kWait);
    Cursors().EndWait();
    EXPECT_EQ(plat::CurrentCursor(), kArrow);
}

TEST_F(MMCursorTest, ACursorDeletedWhileInUseIsForgotten) {
    auto* hand = new NotingCursor(&fJournal, "hand", &fBeam);
    Cursors().SetCursor(hand);
    delete hand;
    EXPECT_EQ(Cursors().Current(), Cursors().ArrowCursor());
    EXPECT_EQ(Cursors().Shown(), Cursors().ArrowCursor());
    EXPECT_EQ(plat::CurrentCursor(), kArrow);

    // Requested during a wait, deleted, and the wait ends.
    hand = new NotingCursor(&fJournal, "hand", &fBeam);
    Cursors().BeginWait();
    Cursors().SetCursor(hand);
    // Here the hand is requested but not shown, so its deletion has to clear the request alone;
    // otherwise EndWait would show a deleted cursor.
    delete hand;
    Cursors().EndWait();
    EXPECT_EQ(Cursors().Shown(), Cursors().ArrowCursor());

    // A cursor that outlives a cursor state it was shown by.
    NotingCursor survivor(&fJournal, "survivor", &fBeam);
    {
        // This second state dies at the end of the block, before the survivor does. The survivor's
        // destructor must then not reach back into it; the test passes by getting through that.
        MMStageCursors state(fStage);
        state.SetCursor(&survivor);
    }
    fJournal.clear();
}

TEST_F(MMCursorTest, DeletingTheStateEndsWaitsAndLeavesTheApplicationsArrow) {
    NotingCursor hand(&fJournal, "hand", &fBeam);
    auto* state = new MMStageCursors(fStage);
    state->SetCursor(&hand);
    state->BeginWait();
    state->BeginWait();
    // Gives this state's arrow the beam handle, so the arrow expected after the deletion can only
    // come from the application's set.
    state->ArrowCursor()->SetCursorHandle(&fBeam);
    delete state;
    EXPECT_EQ(plat::CurrentCursor(), kArrow);
    // The hide dates from the first BeginWait. Ending the waits by deletion must not show the hand
    // again.
    EXPECT_EQ(fJournal.back(), "hand hide");
}

TEST_F(MMCursorTest, TheApplicationsCursorSetLoadsAndAppliesTheArrow) {
    // Starts from another pointer, so that finding the arrow afterwards proves Load applied it.
    plat::SetCursor(kWait);
    AFCursorSet set;
    ASSERT_TRUE(set.Load());
    EXPECT_EQ(AFCursorSet::TheCursorSet(), &set);
    EXPECT_EQ(plat::CurrentCursor(), kArrow);
    EXPECT_EQ(set.TextCursor()->Handle(), kBeam);
    EXPECT_TRUE(set.NoCursor()->IsLoaded());
    // The none cursor counts as loaded although applying it leaves a null pointer, so null here
    // doesn't mean a failed load.
    set.NoCursor()->Apply();
    EXPECT_EQ(plat::CurrentCursor(), nullptr) << "the none cursor hides the pointer";
}

// --- Picture cursors ----------------------------------------------------------------------

// A 4 x 4 opaque picture.
class MMPictureCursorTest : public MMCursorTest {
protected:
    MMPictureCursorTest() : fCollection(2, 30) {
        // A row is 4 pixels of 4 bytes, hence 16.
        MMBitmap image = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 4), kMMDepth32, fPixels.data(), 16);
        fPicture = fCollection.StoreBitmap(0, image, nullptr);
    }
    void SetUp() override {
        MMCursorTest::SetUp();
        // Checked here because gtest's fatal assertions can't be used in a constructor, where the
        // picture is stored.
        ASSERT_TRUE(fPicture.IsSet());
    }

    std::vector<uint8_t> fPixels = std::vector<uint8_t>(4 * 4 * 4, 0x40);
    MMBitmapPictureCollection fCollection;
    // Declared after the collection, so the handle is destroyed first, while the collection it
    // refers to still exists.
    MMPictureHandle fPicture;
};

TEST_F(MMPictureCursorTest, FollowsTheMouseWhileShown) {
    const int32_t before = fStage->TopEnclosure()->Visuals().Count();
    auto* cursor = new MMPictureCursor(fStage, fPicture, UUDelta(-2, -3), 100);
    MMVisual* visual = cursor->Visual();
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), before + 1);
    EXPECT_FALSE(visual->IsShown());
    EXPECT_EQ(cursor->CursorHandle(), fSet.NoCursor());

    // Shown while the mouse is outside the stage: stays hidden, and the
    // system pointer is hidden.
    Cursors().SetCursor(cursor);
    // Being active and being visible are separate: the picture waits for a mouse position.
    EXPECT_TRUE(cursor->IsActive());
    EXPECT_FALSE(visual->IsShown());
    EXPECT_EQ(plat::CurrentCursor(), nullptr);

    // Each mouse event the stage records moves the picture.
    fStage->MouseInput(Mouse(20, 30));
    EXPECT_TRUE(visual->IsShown());
    // Mouse plus offset: 20 - 2 = 18 and 30 - 3 = 27.
    EXPECT_EQ(visual->Position(), UUPoint(18, 27));
    fStage->MouseInput(Mouse(40, 10));
    EXPECT_EQ(visual->Position(), UUPoint(38, 7));
    fStage->MouseLeftInput(MMStageEvent::MouseLeft(0));
    EXPECT_FALSE(visual->IsShown());
    fStage->MouseInput(Mouse(41, 11));
    EXPECT_TRUE(visual->IsShown());

    // Another cursor replaces it: hidden, and it stays hidden.
    Cursors().SetCursor(Cursors().ArrowCursor());
    EXPECT_FALSE(visual->IsShown());
    fStage->MouseInput(Mouse(42, 12));
    EXPECT_FALSE(visual->IsShown());
    // Still the place from the event at (41, 11). Had it kept following, it would be at (40, 9).
    EXPECT_EQ(visual->Position(), UUPoint(39, 8));

    delete cursor;
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), before);
    // The stage's last mouse event no longer calls the deleted cursor.
    fStage->MouseInput(Mouse(43, 13));
}

TEST_F(MMPictureCursorTest, ThePictureUnderTheMouseIsNeverHit) {
    // With no offset the picture's corner sits exactly on the mouse, so the picture covers the
    // points tested below.
    MMPictureCursor cursor(fStage, fPicture, UUDelta(0, 0), 100);
    MMPictureVisual plain(UUPoint(10, 10), fPicture, 50);
    // Entering the plain visual requests the picture cursor again.
    MMSingleEventInterpreter interpreter(fStage, UUOwned<MMCommand>(), &cursor);
    plain.SetMouseInterpreter(&interpreter);
    fStage->TopEnclosure()->AddVisual(&plain);

    Cursors().SetCursor(&cursor);
    fStage->MouseInput(Mouse(11, 11));
    ASSERT_TRUE(cursor.Visual()->IsShown());
    ASSERT_EQ(cursor.Visual()->Bounds(), UUBox(11, 11, 15, 15));
    // The same picture as a plain visual would be hit; the cursor's is not,
    // so the visual below it keeps reacting.
    EXPECT_FALSE(cursor.Visual()->HitTest(12, 12));
    EXPECT_TRUE(plain.HitTest(12, 12));
    // (12, 12) lies in both pictures, the plain one covering 10 to 13 each way and the cursor's 11
    // to 14. Getting the plain visual's interpreter shows that the search passes through the
    // cursor's picture.
    const MMMouseTarget target = fStage->TopEnclosure()->MouseTarget(Mouse(12, 12));
    EXPECT_EQ(target.fInterpreter, &interpreter);

    // The interpreter and the plain visual are locals, so the stage has to let go of both before
    // the test returns.
    fStage->SetMouseInterpreter(nullptr, nullptr);
    fStage->TopEnclosure()->RemoveVisual(&plain);
}

} // namespace
