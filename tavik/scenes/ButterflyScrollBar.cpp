/*
 * Turns pointer, animation cue and ambient tick events into steps of the thumb along y, and
 * derives the bar's step sizes from a row count. Press and release events mostly set flags in
 * HandleEventKind; the cues bound by BindThumbCues come back as further events, which read those
 * flags and take the next step. Movement under a held arrow or track is therefore paced by the
 * thumb's animation. The two take-off flags keep a take-off from being started again during one
 * flight.
 */
#include "tavik/scenes/ButterflyScrollBar.h"

#include "foundation/UURandom.h"

#include <algorithm>

namespace tavik {

namespace {

constexpr double kArrowStep = 4;
constexpr double kTrackStep = 7;
// These are animation numbers for PlayIfPresent. kFlying is also started on landing and when a
// forward flight passes its target.
constexpr int16_t kTakeOffForward = 80;
constexpr int16_t kTakeOffBack = 60;
constexpr int16_t kFlying = 20;
constexpr int16_t kLanding = 40;
constexpr int16_t kGrabbed = 5;

} // namespace

ButterflyScrollBar::ButterflyScrollBar(int32_t scriptEntry, BaseScene* owner)
    : AnimatedScrollBar(scriptEntry, owner, nullptr) {}

void ButterflyScrollBar::StepsForRows(int32_t rowsNotFitting, int32_t& arrowStep, int32_t& pageStep) {
    // Returning here also keeps zero out of the divisions below.
    if (rowsNotFitting <= 0) {
        arrowStep = pageStep = kMaxValue;
        return;
    }
    // The added 1 makes up for the truncated division, so n arrow steps cover the whole range. For
    // 7 rows, 15000 / 7 is 2142, the arrow step is 2143 and 7 steps give 15001; the page step is
    // 6426.
    arrowStep = std::min(kMaxValue, kMaxValue / rowsNotFitting + 1);
    pageStep = std::min(kMaxValue, 3 * (kMaxValue / rowsNotFitting));
}

void ButterflyScrollBar::SetRowSteps(int32_t rowsNotFitting) {
    int32_t arrow = 0;
    int32_t page = 0;
    StepsForRows(rowsNotFitting, arrow, page);
    SetArrowStep(arrow);
    SetPageStep(page);
}

void ButterflyScrollBar::BindThumbCues() {
    // Indexed by cue number, so slot 0 is unused. The values must match the bare case numbers in
    // HandleEventKind.
    static constexpr int32_t kEvents[6] = {0, 27, 31, 29, 21, 19};
    for (int16_t cue = 1; cue <= 5; ++cue) fThumb->SetCommand(cue, MakeEventCommand(Stage(), kEvents[cue], this));
}

void ButterflyScrollBar::SetThumbPosition(MMShortPoint point) {
    if (fThumb) fThumb->SetPosition(point);
}

bool ButterflyScrollBar::CanMoveBack() const { return fThumb != nullptr && fThumb->Position().y > fThumb->MinY(); }

bool ButterflyScrollBar::CanMoveForward() const {
    return fThumb != nullptr && fThumb->Position().y < fThumb->MaxY();
}

// Reads fThumb without a test; HandleEventKind calls it only after its own null check.
int32_t ButterflyScrollBar::CentreY() const { return fThumb->Position().y + fThumb->Width() / 2; }

void ButterflyScrollBar::HandleEventKind(int32_t kind, MMShortPoint point, int32_t value) {
    if (fThumb == nullptr) return;
    const MMShortPoint thumb = fThumb->Position();
    switch (kind) {
    case kForwardPressed:
        Touch();
        fForwardHeld = true;
        ArrowAtRest(fBackArrow.get(), true);
        fForwardArrow->ShowPressed();
        break;
    case kForwardReleased:
        Touch();
        fForwardHeld = false;
        break;
    case kBackPressed:
        Touch();
        fBackHeld = true;
        ArrowAtRest(fForwardArrow.get(), true);
        fBackArrow->ShowPressed();
        break;
    case kBackReleased:
        Touch();
        fBackHeld = false;
        break;
    case kTrackPressed:
        Touch();
        fTargetPoint = point;
        // While tracking, a further press event only moves the target, so the flight under way
        // goes on toward the new point.
        if (!fTracking) {
            fTracking = true;
            ArrowAtRest(fForwardArrow.get(), true);
            ArrowAtRest(fBackArrow.get(), true);
            // Direction comes from the thumb's centre: at 100 with a press at 150 it goes forward.
            // A press exactly at the centre counts as back.
            if (CentreY() < point.y) {
                if (fMayTakeOffForward) {
                    fThumb->PlayIfPresent(kTakeOffForward);
                    fMayTakeOffForward = false;
                }
                fThumb->StepY(kTrackStep);
            } else {
                if (fMayTakeOffBack) {
                    fThumb->PlayIfPresent(kTakeOffBack);
                    fMayTakeOffBack = false;
                }
                fThumb->StepY(-kTrackStep);
            }
        }
        break;
    case kTrackReleased:
        Touch();
        fTracking = false;
        break;
    case kThumbGrabbed:
        Touch();
        fThumb->PlayIfPresent(kGrabbed);
        // Keeps the distance from pointer to thumb so the thumb doesn't jump when dragged. Thumb y
        // 200 grabbed at 210 gives -10; dragging to 250 then puts it at 240.
        fGrabOffset = {static_cast<int16_t>(thumb.x - point.x), static_cast<int16_t>(thumb.y - point.y)};
        ArrowAtRest(fForwardArrow.get(), true);
        ArrowAtRest(fBackArrow.get(), true);
        fMayTakeOffForward = fMayTakeOffBack = true;
        break;
    case kThumbLetGo:
        Touch();
        if (thumb.y <= fThumb->MinY()) BackEndLooks();
        if (thumb.y >= fThumb->MaxY()) ForwardEndLooks();
        fMayTakeOffForward = fMayTakeOffBack = true;
        fThumb->Restart(1);
        fDragging = false;
        break;
    case kThumbDragged: {
        fMayTakeOffForward = fMayTakeOffBack = true;
        // Set by the first drag rather than by the grab, and cleared on letting go; until then
        // kAmbientTick starts no idle animation.
        fDragging = true;
        const int32_t y = std::clamp<int32_t>(point.y + fGrabOffset.y, fThumb->MinY(), fThumb->MaxY());
        // Keeps the old x, so sideways pointer movement has no effect.
        SetThumbPosition({thumb.x, static_cast<int16_t>(y)});
        break;
    }
    case 19: // cue 5: landed after flying back
        fMayTakeOffBack = true;
        if (CanMoveBack()) {
            // Nothing is started here while the track is held and there is still room; at the end
            // of the track the animation plays either way.
            if (!fTracking) fThumb->PlayIfPresent(kFlying);
        } else {
            BackEndLooks();
            fThumb->PlayIfPresent(kFlying);
        }
        break;
    case 21: // cue 4: landed after flying forward
        fMayTakeOffForward = true;
        if (CanMoveForward()) {
            if (!fTracking) fThumb->PlayIfPresent(kFlying);
        } else {
            ForwardEndLooks();
            fThumb->PlayIfPresent(kFlying);
        }
        break;
    case 27: // cue 1: a wing beat while an arrow is held
        // Forward wins when both arrows are held and there is room below.
        if (fForwardHeld && CanMoveForward()) {
            fThumb->StepY(kArrowStep);
            // Testing again after the step disables the arrow and drops the held flag on the same
            // beat that reaches the limit, without waiting for another cue.
            if (!CanMoveForward()) {
                ForwardEndLooks();
                fForwardHeld = false;
            }
        } else if (fBackHeld && CanMoveBack()) {
            fThumb->StepY(-kArrowStep);
            if (!CanMoveBack()) {
                BackEndLooks();
                fBackHeld = false;
            }
        }
        break;
    case 29: // cue 3: flying forward along the track
        if (!fTracking) break;
        // Stops once the centre has passed the target, so the thumb may overshoot by less than one
        // step. From centre 100 to target 110, the press moves it to 107, the next cue to 114, and
        // the cue after that ends the flight. fTracking stays set until release.
        if (fTargetPoint.y < CentreY()) {
            if (thumb.y >= fThumb->MaxY()) ForwardEndLooks();
            fThumb->PlayIfPresent(kFlying);
            fMayTakeOffForward = true;
        } else if (CanMoveForward()) {
            fThumb->StepY(kTrackStep);
        } else {
            ForwardEndLooks();
            fMayTakeOffForward = true;
        }
        break;
    case 31: // cue 2: flying back along the track
        if (!fTracking) break;
        // Mirror of cue 3 with the comparison reversed; it ends when the centre lies above the
        // target.
        if (fTargetPoint.y > CentreY()) {
            if (thumb.y <= fThumb->MinY()) BackEndLooks();
            fThumb->PlayIfPresent(kLanding);
            fMayTakeOffBack = true;
        } else if (CanMoveBack()) {
            fThumb->StepY(-kTrackStep);
        } else {
            BackEndLooks();
            fMayTakeOffBack = true;
        }
        break;
    case kAmbientTick:
        // Idling needs every held, drag and track flag clear and more than kIdleDelay since the
        // last activity. The test for a positive fIdleCount keeps the random range below from
        // ending at -1.
        if (!fForwardHeld && !fBackHeld && !fDragging && !fTracking && Now() - fLastActivity > kIdleDelay &&
            fIdleAllowed && fIdleCount > 0) {
            fThumb->SetFacing(sFacingMax ? 1 : -1);
            fThumb->PlayIdle(RandomInRange(0, fIdleCount - 1));
        }
        break;
    case kRefreshArrows:
        // Only disables arrows at a limit; an arrow with room to move is left as it is.
        if (thumb.y <= fThumb->MinY()) BackEndLooks();
        if (thumb.y >= fThumb->MaxY()) ForwardEndLooks();
        break;
    case kSetValue:
        SetValue(value);
        break;
    default:
        break;
    }
}

} // namespace tavik
