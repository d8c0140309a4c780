/*
 * Runs a scene where the user scrolls a wide panorama, steps project items through variants and
 * starts or opens a project. Start makes the scroll bar's manager first, since Build hands it to
 * the arrows, thumb, track area and ambient thread. Mouse input and the thumb's animation cues
 * reach the manager as numbered events, and its mode, facing and held flags decide which animation
 * label or value change comes next. ScrollTo turns a value into panorama, item and label
 * positions. The chosen variants are kept through the services, the scroll value in the scene
 * between Stop and the next Start.
 */
#include "zibs/scenes/PickProjectScene.h"

#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "foundation/UURandom.h"
#include "foundation/UURegistryKey.h"
#include "framework/AFSettings.h"
#include "framework/Application.h"
#include "zibs/Agent.h"
#include "zibs/pages/Project.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace zibs {

// --- Services -------------------------------------------------------------------------------------

UURegistryKey* PickAProjectServices::Key() const {
    // A key given to the services wins over the application's settings. With neither the answer is
    // null; the slot methods then keep values in fSlots.
    if (fKey != nullptr) return fKey;
    Application* application = Application::Current();
    AFSettings* settings = application != nullptr ? application->Settings() : nullptr;
    return settings != nullptr ? settings->RegistryKey() : nullptr;
}

std::string PickAProjectServices::ValueName(int32_t slot) const {
    // The range is tested before the cast to 16 bits, which would wrap: 65536 would read the row
    // of slot 0. The slot methods take an empty name as one that cannot be stored.
    if (slot < 0 || slot > INT16_MAX) return {};
    return TypedLeaf(fNames, 0).FindRowString(static_cast<int16_t>(slot), 0, 0);
}

int32_t PickAProjectServices::RegistrySlot(int32_t slot) {
    // A value that could not be stored is the run's.
    if (const auto kept = fSlots.find(slot); kept != fSlots.end()) return kept->second;
    UURegistryKey* key = Key();
    const std::string name = ValueName(slot);
    if (key != nullptr && !name.empty()) {
        uint32_t value = 0;
        key->GetNumber(name.c_str(), 0, value);
        return static_cast<int32_t>(value);
    }
    return 0;
}

void PickAProjectServices::SetRegistrySlot(int32_t slot, int32_t value) {
    UURegistryKey* key = Key();
    const std::string name = ValueName(slot);
    // A setting that cannot be written is still kept for the run.
    if (key == nullptr || name.empty() || !key->SetNumber(name.c_str(), static_cast<uint32_t>(value)))
        fSlots[slot] = value;
}

void PickAProjectServices::SetProjectKind(int32_t kind) { TheProject().SetProjectKind(kind); }

// --- The scroll bar's manager ---------------------------------------------------------------------

PPScrollBarEventManager::PPScrollBarEventManager(MMStageBase* stage) : EventManager(stage) {}

PPScrollBarEventManager::~PPScrollBarEventManager() = default;

int32_t PPScrollBarEventManager::Range() const { return fThumb != nullptr ? fThumb->GetRange() : 0; }

bool PPScrollBarEventManager::CanIncrease() const {
    // The comparison is unsigned, so a negative value counts as huge and cannot increase: -1
    // becomes 4294967295.
    return fThumb != nullptr && static_cast<uint32_t>(fValue) < static_cast<uint32_t>(fThumb->GetRange());
}

// Asks the controls themselves, not the held flags, which change only once a posted event is
// handled. Until both arrows and the thumb are set, the bar counts as not busy.
bool PPScrollBarEventManager::IsBusy() const {
    if (fPlusArrow == nullptr || fMinusArrow == nullptr || fThumb == nullptr) return false;
    return fPlusArrow->IsLatched() || fMinusArrow->IsLatched() || fThumb->IsDragging() ||
           (fScene != nullptr && fScene->IsTrackPressed());
}

void PPScrollBarEventManager::Goto(int32_t label) {
    if (fThumb != nullptr) fThumb->Goto(label);
}

// The box is half-open: with left 100 and right 130, x 129 is on the thumb and x 130 is off it.
// The test uses the last track position, so a moving thumb can reach a resting pointer, which is
// how paging comes to an end.
bool PPScrollBarEventManager::TrackOffThumb() const {
    if (fThumb == nullptr) return false;
    const Box box = fThumb->GetThumbBox();
    return !(fTrackMouse.fX >= box.fLeft && fTrackMouse.fX < box.fRight && fTrackMouse.fY >= box.fTop &&
             fTrackMouse.fY < box.fBottom);
}

// held is set even when the arrow cannot act, and UpdateArrow then leaves the arrow alone until
// its release. It is set after kNextStep is posted, so ChooseNextAction sees the press only when
// that event is handled after this call.
void PPScrollBarEventManager::PressArrow(AnimatedArrowButton* arrow, bool can, bool& held) {
    if (arrow != nullptr && can) arrow->ShowPressed();
    PostEvent(kNextStep);
    held = true;
}

// A released arrow goes to label 2 when the last mouse position still hits it, else to 4, as it
// does without a stage. An arrow whose value reached the end of the range while held goes through
// kUpdateArrows instead, which can disable it once held is false.
void PPScrollBarEventManager::ReleaseArrow(AnimatedArrowButton* arrow, bool can, bool& held) {
    if (arrow != nullptr && can) {
        arrow->ShowReleased();
        bool over = false;
        if (MMStage* stage = arrow->Stage()) {
            const MMStageEvent mouse = stage->LastMouseEventValue();
            over = arrow->HitTest(UUPoint(mouse.fPoint.x, mouse.fPoint.y));
        }
        arrow->Goto(over ? 2 : 4);
    } else {
        PostEvent(kUpdateArrows);
    }
    held = false;
}

// ShowIdle runs only on the change from disabled to enabled; run on repeated updates it would
// replace the look an enabled arrow has at that moment.
void PPScrollBarEventManager::UpdateArrow(AnimatedArrowButton* arrow, bool can, bool held) {
    if (arrow == nullptr || held) return;
    if (!can) {
        // Disabled: neither latched nor enabled, the disabled look.
        arrow->SetEnabled(false, false);
        arrow->SetDisabledLook(true);
    } else if (!arrow->IsEnabled()) {
        arrow->SetEnabled(true, false);
        arrow->ShowIdle();
    }
}

// A turn already running the same way is left alone, because kNextStep may ask for it again before
// it ends and another Goto would start it over. A turn the other way replaces it. Faced and
// kSetValue clear the flags.
void PPScrollBarEventManager::Turn(bool up, int32_t label) {
    if (fThumb == nullptr) return;
    if (up ? fTurningUp : fTurningDown) return;
    fTurningUp = up;
    fTurningDown = !up;
    Goto(label);
}

// Ends a turn. With the new facing stored, the kNextStep posted here gives a control that is still
// held its step or page instead of another turn. While that control is held, allowed is false and
// the rest look (201 facing minus, 1 facing plus) is skipped, since an action is about to follow.
void PPScrollBarEventManager::Faced(bool minus, bool allowed) {
    fTurningUp = false;
    fTurningDown = false;
    if (allowed && fThumb != nullptr) Goto(minus ? 201 : 1);
    fFacing = minus ? 1 : 0;
    PostEvent(kNextStep);
}

void PPScrollBarEventManager::PlayIdleAnimation() {
    if (fThumb == nullptr) return;
    // Each facing has its own pair of idle labels, 270 and 271 for minus, 70 and 71 for plus; the
    // draw chooses within the pair at about even odds.
    const int32_t r = RandomInRange(0, 100);
    if (r < 50) {
        Goto(fFacing == 1 ? 270 : 70);
    } else {
        Goto(fFacing == 1 ? 271 : 71);
    }
}

// Starts an action only in kIdle. The order of the tests is the priority: minus arrow, plus arrow,
// thumb, track. An arrow or track action against the current facing posts a turn first, and the
// end of that turn leads back here through Faced.
void PPScrollBarEventManager::ChooseNextAction() {
    switch (fMode) {
    case kIdle:
        if (fMinusHeld) {
            PostEvent(fFacing == 1 ? kStepDown : kTurnDown);
            if (fMinusArrow != nullptr) fMinusArrow->Goto(5);
        } else if (fPlusHeld) {
            PostEvent(fFacing == 1 ? kTurnUp : kStepUp);
            if (fPlusArrow != nullptr) fPlusArrow->Goto(5);
        } else if (fThumbHeld) {
            PostEvent(kStartDrag);
        } else if (fTrackPressed && fThumb != nullptr && TrackOffThumb()) {
            // The side comes from the thumb's position for the current value: with that at x 200,
            // a press at x 80 pages down, or first turns when the thumb faces plus.
            const Pair p = fThumb->PositionForValue(fValue);
            if (fTrackMouse.fX < p.fX) {
                PostEvent(fFacing == 1 ? kPageDown : kTurnDownForTrack);
            } else {
                PostEvent(fFacing == 1 ? kTurnUpForTrack : kPageUp);
            }
        }
        break;
    case kSteppingDown:
        // Latching the opposite arrow or pressing the track breaks off the stepping. The mode must
        // be kIdle before the posted kNextStep is handled, or the tests above would not run.
        if ((fPlusArrow != nullptr && fPlusArrow->IsLatched()) || fTrackPressed) {
            fMode = kIdle;
            PostEvent(kNextStep);
        }
        break;
    case kSteppingUp:
        if ((fMinusArrow != nullptr && fMinusArrow->IsLatched()) || fTrackPressed) {
            fMode = kIdle;
            PostEvent(kNextStep);
        }
        break;
    default:
        break;
    }
}

void PPScrollBarEventManager::HandleEvent(EventHandle handle) {
    if (!handle.IsSet()) return;
    const EventManagerEvent& event = *handle;
    const int32_t range = Range();
    switch (event.kind) {
    case kPlusPressed:
        PressArrow(fPlusArrow, CanIncrease(), fPlusHeld);
        break;
    case kPlusReleased:
        ReleaseArrow(fPlusArrow, CanIncrease(), fPlusHeld);
        break;
    case kMinusPressed:
        PressArrow(fMinusArrow, CanDecrease(), fMinusHeld);
        break;
    case kMinusReleased:
        ReleaseArrow(fMinusArrow, CanDecrease(), fMinusHeld);
        break;
    case kTrackPressed:
        fTrackPressed = true;
        fTrackMouse = event.point;
        PostEvent(kNextStep);
        break;
    case kTrackDragged:
        fTrackMouse = event.point;
        break;
    case kTrackReleased:
        fTrackPressed = false;
        break;
    case kAmbient:
        // Idle play waits while the pointer is over an arrow, an action is under way or a control
        // is pressed, because its Goto would replace the animation that belongs to them.
        if (fHoverCount == 0 && fMode == kIdle && !IsBusy()) PlayIdleAnimation();
        break;
    case kUpdateArrows:
        UpdateArrow(fMinusArrow, CanDecrease(), fMinusHeld);
        UpdateArrow(fPlusArrow, CanIncrease(), fPlusHeld);
        break;
    case kSetValue:
        fTurningUp = false;
        fTurningDown = false;
        // The value is stored as it comes; the step and page cases below hold theirs to 0 .. range
        // before posting. The arrows are updated afterwards because reaching or leaving an end of
        // the range changes which of them can act.
        fValue = event.value;
        if (fThumb != nullptr) fThumb->MoveToValue(fValue);
        if (fScene != nullptr) fScene->SetScrollValue(fValue);
        PostEvent(kUpdateArrows);
        break;
    case kThumbPressed:
        fThumbHeld = true;
        fThumbMouse = event.point;
        // The offset keeps the grabbed spot under the pointer: with the anchor at x 200 and a
        // press at x 212 it is -12, so a drag to x 250 asks for the value at x 238.
        if (fThumb != nullptr) fGrabOffset = fThumb->Anchor() - event.point;
        PostEvent(kNextStep);
        break;
    case kThumbDragged:
        fThumbMouse = event.point;
        // Moves that arrive before kStartDrag has set the mode are only recorded; the value
        // follows the pointer from then on.
        if (fMode == kDragging && fThumb != nullptr) {
            PostValue(fThumb->ValueForPosition(event.point + fGrabOffset));
            PostEvent(kNextStep);
        }
        break;
    case kThumbReleased:
        fThumbHeld = false;
        PostEvent(kNextStep);
        break;
    case kArrowEntered:
        // Both arrows share this count, so enter and leave must come in pairs; a count left above
        // 0 would hold back the idle animations.
        ++fHoverCount;
        break;
    case kArrowLeft:
        --fHoverCount;
        break;
    case kNextStep:
        ChooseNextAction();
        break;
    case kStepDown:
        if (CanDecrease() && fThumb != nullptr) Goto(40);
        fMode = kSteppingDown;
        break;
    case kStepUp:
        if (CanIncrease() && fThumb != nullptr) Goto(20);
        fMode = kSteppingUp;
        break;
    case kTurnUp:
        Turn(true, 12);
        break;
    case kTurnDown:
        Turn(false, 11);
        break;
    case kFacedPlus:
        Faced(false, !fPlusHeld);
        break;
    case kFacedMinus:
        Faced(true, !fMinusHeld);
        break;
    case kPageUp:
        // The pointer is tested again because it or the thumb may have moved since the event was
        // posted. When it no longer lies beyond the right edge, nothing starts and the mode stays
        // as it was.
        if (fThumb != nullptr && TrackOffThumb() && fTrackMouse.fX > fThumb->GetThumbBox().fRight) {
            Goto(800);
            fMode = kPagingUp;
        }
        break;
    case kPageDown:
        if (fThumb != nullptr && TrackOffThumb() && fTrackMouse.fX < fThumb->GetThumbBox().fLeft) {
            Goto(600);
            fMode = kPagingDown;
        }
        break;
    case kPageStepDown:
        // Moves at most one page per event, and none once the thumb has reached the pointer. The
        // lower bound cuts the last page short: from 3, a page of 10 would end at 0 and not at -7.
        if (fThumb != nullptr && CanDecrease() && TrackOffThumb() && fThumb->GetThumbBox().fLeft > fTrackMouse.fX)
            PostValue(std::max(0, fValue - kPage));
        break;
    case kPageStepUp:
        if (fThumb != nullptr && CanIncrease() && TrackOffThumb() && fTrackMouse.fX > fThumb->GetThumbBox().fRight)
            PostValue(std::min(range, fValue + kPage));
        break;
    case kPagingDownGoesOn:
        // Label 610 goes on paging while the track is pressed and the thumb still lies right of
        // the pointer; a release, or a thumb that has arrived, takes 165 instead. Paging up
        // mirrors this with 810 and 185.
        if (fThumb != nullptr)
            Goto(TrackOffThumb() && fTrackPressed && fThumb->GetThumbBox().fLeft >= fTrackMouse.fX ? 610 : 165);
        break;
    case kPagingUpGoesOn:
        if (fThumb != nullptr)
            Goto(TrackOffThumb() && fTrackPressed && fThumb->GetThumbBox().fRight <= fTrackMouse.fX ? 810 : 185);
        break;
    case kPagingDownEnds:
    case kPagingUpEnds:
        if (fThumb != nullptr) {
            // The mode is set to idle ahead of kNextStep because ChooseNextAction starts actions
            // only from there, such as a drag or another page for a control still held.
            fMode = kIdle;
            Goto(event.kind == kPagingDownEnds ? 201 : 1);
            PostEvent(kNextStep);
            PostEvent(kUpdateArrows);
        }
        break;
    case kTurnUpForTrack:
        Turn(true, 9);
        break;
    case kTurnDownForTrack:
        Turn(false, 10);
        break;
    case kFacedPlusForTrack:
        Faced(false, !fTrackPressed);
        break;
    case kFacedMinusForTrack:
        Faced(true, !fTrackPressed);
        break;
    case kStartDrag:
        if (fThumb != nullptr) {
            Goto(5);
            fMode = kDragging;
        }
        break;
    case kDragGoesOn:
        // Releasing the thumb does not leave kDragging by itself: it only makes this case choose
        // label 6 instead of 8, and the mode lasts until kDragEnds arrives.
        if (fThumb != nullptr) Goto(fThumbHeld ? 8 : 6);
        break;
    case kDragEnds:
        if (fThumb != nullptr) {
            Goto(1);
            fMode = kIdle;
            PostEvent(kNextStep);
            PostEvent(kUpdateArrows);
        }
        break;
    case kStepEnded:
        fMode = kIdle;
        // Called directly and not posted, so an arrow that is still held gets its next action
        // within this same event.
        ChooseNextAction();
        break;
    case kOneStepUp:
        if (CanIncrease() && fThumb != nullptr) PostValue(std::min(range, fValue + kStep));
        break;
    case kStepUpGoesOn:
        // Label 30 is taken only while the plus arrow is held and the value can still rise;
        // otherwise 125. Each value change is a separate kOneStepUp event, so the animation sets
        // the pace of a held arrow.
        if (fThumb != nullptr) Goto(CanIncrease() && fPlusHeld ? 30 : 125);
        break;
    case kOneStepDown:
        if (CanDecrease()) PostValue(std::max(0, fValue - kStep));
        break;
    case kStepDownGoesOn:
        if (fThumb != nullptr) Goto(CanDecrease() && fMinusHeld ? 50 : 145);
        break;
    case kBackToIdle:
        fMode = kIdle;
        break;
    default:
        break; // 4 to 7 and 11 to 13 have no meaning here
    }
}

// --- The scene ------------------------------------------------------------------------------------

namespace {

// The thumb's animation cues and the manager events they post.
constexpr std::pair<int16_t, int32_t> kThumbCues[] = {
    {2, 28},  {3, 27},  {4, 46},  {5, 46},  {6, 48},  {7, 48},  {8, 33},  {9, 33},  {10, 34},
    {11, 34}, {12, 39}, {13, 40}, {15, 43}, {20, 45}, {21, 45}, {22, 47}, {23, 47}, {24, 31},
    {25, 31}, {26, 32}, {27, 32}, {30, 44}, {31, 49}, {32, 42}, {33, 35}, {34, 36},
};

// Rows of the scroll-bar table.
constexpr int16_t kThumbScriptTag = 0;
constexpr int16_t kPlusScriptTag = 1;
constexpr int16_t kMinusScriptTag = 2;
constexpr int16_t kBaseLayerTag = 5;
constexpr int16_t kTrackBoxTag = 7;
constexpr int16_t kTravelStartTag = 8;
constexpr int16_t kThumbWidthTag = 9;
constexpr int16_t kAmbientLowerTag = 17;
constexpr int16_t kAmbientUpperTag = 18;
constexpr int16_t kThumbBoxTag = 20;
// The scene leaf's row naming the scroll-bar table.
constexpr int16_t kScrollTableTag = 4;

// Keys: open a project; swallowed.
constexpr uint32_t kOpenKey = 15;
constexpr uint32_t kIgnoredKey = 19;

// One instance serves the scenes that were given no services of their own, so settings that could
// not be written, kept in its fSlots, outlast a single scene.
PickAProjectServices& DefaultServices() {
    static PickAProjectServices services;
    return services;
}

} // namespace

PickAProjectScene::PickAProjectScene(MMStage* stage, ScriptedLeafID sceneLeaf)
    : BaseScene(stage, kSceneThreadOrder), fSceneLeaf(sceneLeaf) {}

PickAProjectScene::~PickAProjectScene() {
    // The track interpreter was given the manager's plain pointer, so it goes before the manager.
    // After a Stop the handles are already empty and the checks pass over them.
    RemoveTrackArea();
    if (fManager.IsSet()) fManager->StopIfScheduled();
    fManager.Reset();
    if (fAmbient.IsSet()) fAmbient->StopIfScheduled();
    fAmbient.Reset();
    // The molecules belong to the scene; only the arrays go.
    FreeButtons(&fMolecules, false);
    delete[] fMolecules;
    delete[] fPictures;
    delete[] fAnimations;
    delete[] fVisuals;
}

PickAProjectServices& PickAProjectScene::Services() {
    return fServices != nullptr ? *fServices : DefaultServices();
}

void PickAProjectScene::Start() {
    BaseScene::Start();
    // The manager must exist before Build, which passes its pointer to the commands of the arrows,
    // the thumb and the ambient thread. fFirstScroll makes ScrollTo read the position of the newly
    // built panorama instead of using the one left from the last activation.
    fManager.Set(new PPScrollBarEventManager(Stage()));
    fManager->Activate();
    fManager->SetScene(this);
    fFirstScroll = true;
    Build(fFirstActivation);
    if (MMStageControl* control = Stage() != nullptr ? Stage()->StageControl() : nullptr) control->FlushInput();
}

void PickAProjectScene::Build(bool firstActivation) {
    const SceneLeaf scene(fSceneLeaf);
    const ScriptedLeafID tableId = scene.FindRowResourceID(kScrollTableTag, 0, 0);
    BuildFromLeaf(fSceneLeaf, &fMolecules, &fPictures, &fAnimations, &fVisuals);
    // The first picture of the scene leaf is taken as the panorama, so it must stay first there.
    // Without pictures the pointer is null and ScrollTo does nothing.
    fPanorama = fPictures != nullptr ? fPictures[0] : nullptr;

    const TypedLeaf table(tableId, 0);
    BuildArrows(table);
    BuildThumb(table);

    MMStage* stage = Stage();
    fAmbient.Set(new AmbientThread(
        stage, EventManager::MakeEventCommand(stage, PPScrollBarEventManager::kAmbient, fManager.Get()),
        table.FindRowInt(kAmbientLowerTag, 0, 0), table.FindRowInt(kAmbientUpperTag, 0, 0)));
    fAmbient->SetOrder(100);
    fAmbient->Activate();

    fManager->PostEvent(PPScrollBarEventManager::kUpdateArrows);
    // At the first activation the manager's starting value stands. Later ones send the value saved
    // by Stop as an event, so that the thumb, the scene and the arrows all follow it.
    if (!firstActivation) fManager->PostEvent(PPScrollBarEventManager::kSetValue, Pair(0, 0), fRememberedValue);
    for (const Group& group : kGroups) RestoreVariant(group);
}

// The direction is 1 for plus and -1 for minus. Press and release events differ between the
// arrows, while enter and leave are the same for both and feed the manager's single hover count.
AnimatedArrowButton* PickAProjectScene::MakeArrow(int32_t direction, ScriptedLeafID script, int32_t layer,
                                                  int32_t press, int32_t release) {
    MMStage* stage = Stage();
    auto* arrow = new AnimatedArrowButton(this, 1, direction, 0, 0, script, layer, true, 800, {}, 100, 1);
    PPScrollBarEventManager* manager = fManager.Get();
    arrow->SetPressCommand(EventManager::MakeEventCommand(stage, press, manager));
    arrow->SetReleaseCommand(EventManager::MakeEventCommand(stage, release, manager));
    arrow->SetEnterCommand(EventManager::MakeEventCommand(stage, PPScrollBarEventManager::kArrowEntered, manager));
    arrow->SetLeaveCommand(EventManager::MakeEventCommand(stage, PPScrollBarEventManager::kArrowLeft, manager));
    // The rest look, as every animated item of a scene starts; the manager's
    // first update turns it to the disabled look where the arrow cannot act.
    arrow->Goto(1);
    return arrow;
}

void PickAProjectScene::BuildArrows(const TypedLeaf& table) {
    const int32_t layer = table.FindRowInt(kBaseLayerTag, 0, 0);
    fPlusArrow = MakeArrow(1, table.FindRowResourceID(kPlusScriptTag, 0, 0), layer,
                           PPScrollBarEventManager::kPlusPressed, PPScrollBarEventManager::kPlusReleased);
    fMinusArrow = MakeArrow(-1, table.FindRowResourceID(kMinusScriptTag, 0, 0), layer,
                            PPScrollBarEventManager::kMinusPressed, PPScrollBarEventManager::kMinusReleased);
    fManager->SetPlusArrow(fPlusArrow);
    fManager->SetMinusArrow(fMinusArrow);
}

void PickAProjectScene::BuildThumb(const TypedLeaf& table) {
    MMStage* stage = Stage();
    const int32_t layer = table.FindRowInt(kBaseLayerTag, 0, 0);
    const Box track = table.FindRowBox(kTrackBoxTag, 0, 0);
    const Pair start = table.FindRowPoint(kTravelStartTag, 0, 0);
    const int32_t thumbWidth = table.FindRowInt(kThumbWidthTag, 0, 0);
    // The travel is the track's width less the thumb's, so the thumb does not run past the track:
    // a track 400 wide, a thumb 40 wide and a start at x 100 give an end at x 460, where the thumb
    // reaches x 500.
    const Pair end(start.fX + (track.Width() - thumbWidth), start.fY);
    fThumb = new AnimatedScrollThumb(this, table.FindRowResourceID(kThumbScriptTag, 0, 0), fManager.Get(),
                                     table.FindRowBox(kThumbBoxTag, 0, 0), 0, start, end, kRange, layer + 10, 5,
                                     thumbWidth);
    // The thumb's script drives the manager through these cues, so its cue numbers and the table
    // must change together. Several cues may post one event, as 4 and 5 both post 46.
    for (const auto& [cue, kind] : kThumbCues)
        fThumb->SetCommand(cue, EventManager::MakeEventCommand(stage, kind, fManager.Get()));
    fThumb->Goto(1);
    fManager->SetThumb(fThumb);

    fTrackInterpreter.Set(new PressDownReleaseEventInterpreter(stage, fManager.Get(),
                                                               PPScrollBarEventManager::kTrackPressed,
                                                               PPScrollBarEventManager::kTrackDragged,
                                                               PPScrollBarEventManager::kTrackReleased));
    fTrackArea.Set(new MMBoxVisual(track, layer));
    fTrackArea->SetMouseInterpreter(fTrackInterpreter.Get());
    Enclosure()->AddVisual(fTrackArea.Get());
}

bool PickAProjectScene::IsTrackPressed() const {
    return fTrackInterpreter.IsSet() && fTrackInterpreter->IsPressed();
}

BaseButton* PickAProjectScene::GroupButton(EventEnum code) const {
    return fMolecules != nullptr ? FindMolecule(fMolecules, code, -1, 0) : nullptr;
}

void PickAProjectScene::ShowVariant(int32_t baseKind, int32_t index) {
    const int32_t count = CountMolecules(fMolecules, kProjectEvent, baseKind);
    if (count <= 1) return;
    // The double modulo also brings negative indices into range: with 3 variants, 4 shows variant
    // 1 and -1 shows variant 2.
    const int32_t shown = ((index % count) + count) % count;
    for (int32_t i = 0; i < count; ++i) {
        BaseButton* button = FindMoleculePart(fMolecules, kProjectEvent, baseKind, i != shown, i);
        // An animated button's part is only its caption: the inactive
        // variant's animation (its picture and hot spot) is hidden too.
        if (auto* animated = dynamic_cast<AnimatedButtonMolecule*>(button))
            animated->SetVisibility(i != shown ? MMVisual::kHidden : MMVisual::kShown);
    }
}

void PickAProjectScene::RestoreVariant(const Group& group) {
    BaseButton* button = GroupButton(group.code);
    if (button == nullptr) return;
    const int32_t n = Services().RegistrySlot(group.slot);
    // Stepping n times is the index n modulo the variants; a stored value
    // that is negative or huge takes no more steps than there are variants.
    const int32_t variants = button->CaptionCount();
    // With 3 captions a stored 7 takes 1 step and -1 takes 2. ShowVariant reduces the same number
    // by the count of project items, so caption and item agree for every stored value only if both
    // counts are equal.
    const int32_t steps = variants > 0 ? ((n % variants) + variants) % variants : 0;
    for (int32_t i = 0; i < steps; ++i) button->Next();
    ShowVariant(group.baseKind, n);
}

void PickAProjectScene::NextVariant(const Group& group) {
    BaseButton* button = GroupButton(group.code);
    if (button == nullptr) return;
    const int32_t v = button->Next();
    // The index is stored at each change, not when the scene stops, and RestoreVariant reads it
    // back at the next Build.
    Services().SetRegistrySlot(group.slot, v);
    ShowVariant(group.baseKind, v);
}

int32_t PickAProjectScene::KindForBase(int32_t baseKind) const {
    for (const Group& group : kGroups) {
        if (group.baseKind != baseKind) continue;
        // The kinds of a group's variants must follow its base kind without gaps: base 4 with the
        // third caption current (index 2) gives kind 6. A base without a group, or whose group has
        // no button, is returned unchanged.
        if (BaseButton* button = GroupButton(group.code)) return baseKind + button->Current();
        break;
    }
    return baseKind;
}

void PickAProjectScene::StartProject(int32_t kind) {
    // A kind outside 0 .. kKindCount - 1 is not stored, so the project keeps the kind it had, but
    // the design scene is entered all the same.
    if (kind >= 0 && kind < kKindCount) Services().SetProjectKind(kind);
    GoToScene(kDesignScene);
}

void PickAProjectScene::OpenProject() {
    bool read = false;
    if (Stage() != nullptr) {
        // The inner block ends the wait cursor's life before the scene changes. read stays false
        // when there is no stage or the dialog reports no project, and the user then remains in
        // this scene.
        WaitCursorAgent wait(*Stage());
        read = Services().OpenProjectDialog();
    }
    if (read) GoToScene(kDesignScene);
}

void PickAProjectScene::HandleEvent(EventEnum event, int32_t value) {
    if (GetOverlayDepth() > 0 && event != 0 && event != 1) PushMouseOverlay(false);
    if (event == kOpenProjectEvent) {
        OpenProject();
    } else if (event == kCreditsEvent) {
        GoToScene(kCreditsScene);
    } else if (event == kProjectEvent) {
        StartProject(KindForBase(value));
    } else if (event >= kFirstGroupEvent && event <= kLastGroupEvent) {
        // The event's distance from the first group event is the index, so kGroups must list the
        // groups in the order of their event codes without gaps: the first code plus 2 uses entry
        // 2.
        NextVariant(kGroups[event - kFirstGroupEvent]);
    } else if (event == kScrollEvent) {
        ScrollTo(value);
    } else {
        BaseScene::HandleEvent(event, value);
    }
}

bool PickAProjectScene::KeyDown(uint32_t key) {
    // While an overlay is up every key counts as handled, so none opens a project or reaches the
    // base scene.
    if (GetOverlayDepth() > 0) return true;
    if (key == kOpenKey) {
        HandleEvent(kOpenProjectEvent, 0);
        return true;
    }
    if (key == kIgnoredKey) return true;
    return BaseScene::KeyDown(key);
}

void PickAProjectScene::ScrollTo(int32_t value) {
    if (fPanorama == nullptr || fPanorama->Visual() == nullptr) return;
    MMVisual* panorama = fPanorama->Visual();
    const int32_t extent = panorama->Bounds().Width() - kScreenWidth;
    // The product in 64 bits: a value outside the range never overflows.
    const auto offset = static_cast<int32_t>(std::llabs(int64_t{extent} * value / kRange));
    const UUPoint at = panorama->Position();
    if (fFirstScroll) {
        fPanoramaX = static_cast<int16_t>(at.fX);
        fFirstScroll = false;
    }
    // The position stays between -extent and 0. With an extent of 1000, half of kRange gives -500,
    // and twice kRange would give -2000 but stops at -1000. A panorama narrower than the screen
    // has a negative extent and stays at 0. The extent must fit 16 bits.
    auto x = static_cast<int16_t>(std::max(-offset, -extent));
    x = std::min<int16_t>(x, 0);
    panorama->SetPosition(UUPoint(x, at.fY));
    const int32_t delta = x - fPanoramaX;
    fPanoramaX = x;

    const UUDelta shift(x, 0);
    for (int32_t i = 0; fMolecules != nullptr && fMolecules[i] != nullptr; ++i) {
        BaseButton* button = fMolecules[i];
        // Only project items within the known kinds and the group buttons travel with the
        // panorama; other molecules keep their place on the screen.
        const bool project = button->Event() == kProjectEvent && button->Value() >= 0 && button->Value() < kKindCount;
        const bool group = button->Event() >= kFirstGroupEvent && button->Event() <= kLastGroupEvent;
        if (!project && !group) continue;
        if (auto* animated = dynamic_cast<AnimatedButtonMolecule*>(button)) animated->SetOffset(shift);
    }
    for (int32_t i = 0; fAnimations != nullptr && fAnimations[i] != nullptr; ++i) fAnimations[i]->SetOffset(shift);
    for (int32_t i = 0; fVisuals != nullptr && fVisuals[i] != nullptr; ++i) {
        auto* label = dynamic_cast<StaticTextVisual*>(fVisuals[i]->Visual());
        if (label == nullptr || label->LabelNumber() == 0) continue;
        const UUPoint p = label->Position();
        // Labels are moved by the change since the last scroll, because their own position is
        // overwritten each time, while the items above take the whole offset. Going from -500 to
        // -520 moves a label from x 300 to 280 and gives the items -520. Labels numbered 0 stay
        // put.
        label->SetPosition(UUPoint(p.fX + delta, p.fY));
    }
}

// Must run while the manager is alive. The area is detached from its interpreter and its enclosure
// before the handles are dropped, so neither link outlives its object. A second call finds the
// handles empty and does nothing.
void PickAProjectScene::RemoveTrackArea() {
    if (fTrackInterpreter.IsSet()) fTrackInterpreter->MouseLeft();
    if (fTrackArea.IsSet()) {
        fTrackArea->SetMouseInterpreter(nullptr);
        if (MMEnclosure* enclosure = fTrackArea->Enclosure()) enclosure->RemoveVisual(fTrackArea.Get());
    }
    fTrackArea.Reset();
    fTrackInterpreter.Reset();
}

void PickAProjectScene::Stop() {
    FreeButtons(&fMolecules, true);
    FreePictures(&fPictures, true);
    FreeAnimations(&fAnimations, true);
    FreeVisuals(&fVisuals, true);
    fPanorama = nullptr;
    RemoveTrackArea();
    // The arrows and the thumb are not freed here; only the pointers are dropped, in the scene and
    // then in the manager, whose methods check them for null.
    fPlusArrow = nullptr;
    fMinusArrow = nullptr;
    fThumb = nullptr;
    if (fManager.IsSet()) {
        fManager->SetPlusArrow(nullptr);
        fManager->SetMinusArrow(nullptr);
        fManager->SetThumb(nullptr);
        fManager->StopIfScheduled();
        // The value has to be read before the manager is released; Build sends it to the next
        // manager once fFirstActivation is false.
        fRememberedValue = fManager->GetValue();
        fManager.Reset();
    }
    if (fAmbient.IsSet()) fAmbient->StopIfScheduled();
    fAmbient.Reset();
    fFirstActivation = false;
    BaseScene::Stop();
}

} // namespace zibs
