/*
 * Keeps the thumb's exact position as floating-point numbers and shows it rounded to whole pixels.
 * The methods that move the thumb all end in ShowAt, and all but MoveToValue then report a scroll
 * value to the bar, so the bar can set a value without hearing it back. Mouse input does not move
 * the thumb here: HandleMouse only posts events to the bar, which answers by calling the moving
 * methods. PlayState turns the bar's state into an animation label of the script.
 */
#include "tavik/scenes/AnimatedThumbButton.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

constexpr int32_t kThreadOrder = 100;
constexpr int32_t kStepsPerTrack = 23;

int16_t Shown(double position) { return static_cast<int16_t>(std::trunc(position + 0.5)); }

} // namespace

AnimatedThumbButton::AnimatedThumbButton(ThumbOwner* bar, int32_t script, int32_t layer, const MMShortBox& track,
                                         int16_t inset, MMShortPoint start, int32_t width, int32_t axis)
    : AnimatedButtonMolecule(0, 0, script, UUOwned<MMCommand>(), layer, kArrowCursor, {}, kThreadOrder, 1),
      fBar(bar), fAxis(axis), fMinX(static_cast<int16_t>(track.left + inset)),
      fMinY(static_cast<int16_t>(track.top + inset)), fMaxX(static_cast<int16_t>(track.right - inset)),
      fMaxY(static_cast<int16_t>(track.bottom - inset)), fPosX(start.x), fPosY(start.y), fWidth(width) {
    ShowAt();
}

MMShortPoint AnimatedThumbButton::Position() const { return {Shown(fPosX), Shown(fPosY)}; }

void AnimatedThumbButton::ShowAt() { SetOffset(Position()); }

// Works from the rounded position, not the exact one. With a range of 10 to 240, a thumb shown at
// 125 gives 115 / 230 x 15000 = 7500.
int32_t AnimatedThumbButton::Value() const {
    const MMShortPoint p = Position();
    const bool alongX = fAxis == 1;
    const int16_t low = alongX ? fMinX : fMinY;
    const auto range = static_cast<uint16_t>((alongX ? fMaxX : fMaxY) - low);
    if (range == 0) return 0;
    return static_cast<int32_t>(double((alongX ? p.x : p.y) - low) / range * kMaxValue);
}

bool AnimatedThumbButton::MoveToValue(int32_t value) {
    const bool alongX = fAxis == 1;
    const int16_t low = alongX ? fMinX : fMinY;
    const int16_t high = alongX ? fMaxX : fMaxY;
    // The target is a whole pixel, so a value need not read back unchanged. In a range of 10 to
    // 240, 5000 leads to 86.67, which becomes 87, and Value then answers 5021.
    const double at = std::floor(low + double(high - low) * value / kMaxValue + 0.5);
    if (at < low || at > high) return false;
    (alongX ? fPosX : fPosY) = at;
    ShowAt();
    return true;
}

void AnimatedThumbButton::SetPosition(MMShortPoint point) {
    fPosX = point.x;
    fPosY = point.y;
    ShowAt();
    if (fBar != nullptr) fBar->ReportValue(Value());
}

int32_t AnimatedThumbButton::Scaled(double position, int16_t low, int16_t high) {
    if (high <= low) return 0;
    const double part = std::clamp((position - low) / (high - low), 0.0, 1.0);
    return static_cast<int32_t>(part * kMaxValue);
}

// Fractions add up in the exact position, so slow steps are not lost to rounding. With a range of
// 10 to 240 and speed 4, a step is 230 / 23 / 4 = 2.5 pixels: from 10 the thumb goes to 12.5, is
// shown at 13 and reports 163. A speed of 0 is refused because it is a divisor.
void AnimatedThumbButton::Step(int32_t direction, int32_t speed) {
    if (speed == 0) return;
    fPosX += double(fMaxX - fMinX) / kStepsPerTrack / speed * direction;
    ShowAt();
    if (fBar != nullptr) fBar->ReportValue(Scaled(fPosX, fMinX, fMaxX));
}

void AnimatedThumbButton::StepY(double delta) {
    fPosY += delta;
    ShowAt();
    if (fBar != nullptr) fBar->ReportValue(Scaled(fPosY, fMinY, fMaxY));
}

void AnimatedThumbButton::PlayIdle(int32_t k) { PlayIfPresent((fFacing == 1 ? 70 : 270) + k); }

void AnimatedThumbButton::Restart(int16_t label) {
    for (int32_t i = 0; i < LayerCount(); ++i) LayerVisual(i)->ShowFirstFrame();
    PlayIfPresent(label);
}

void AnimatedThumbButton::PlayState(int32_t state, int32_t requested) {
    // The animation of each state; 0: none.
    static constexpr int16_t kAnimations[34] = {1,  1,  201, 201, 185, 185, 165, 165, 0,   0,   1,   201,
                                                1,  201, 20, 28,  40,  48,  80,  85,  60,  65,  5,   205,
                                                6,  206, 12, 11,  299, 201, 99,  1,   208, 8};
    if (state < 0 || state >= 34) return;
    switch (state) {
    // These states rewind every layer before playing label 1 or 201. States 10 and 11 use the same
    // two labels but play them without the rewind.
    case 0: case 1: case 12: case 2: case 3: case 13: case 29: case 31:
        Restart(kAnimations[state]);
        return;
    case 17:
        PlayIfPresent(requested == 17 ? 48 : 50);
        return;
    default:
        if (kAnimations[state] != 0) PlayIfPresent(kAnimations[state]);
        return;
    }
}

bool AnimatedThumbButton::HandleMouse(const MMMouseEvent& event) {
    const MMShortPoint point{event.x, event.y};
    if (IsPress(event) && HitTest(point)) {
        fGrabbed = true;
        if (fBar != nullptr) fBar->PostThumbEvent(kGrabEvent, point);
    } else if ((event.flags & kMouseWentUp) != 0) {
        if (fBar != nullptr) fBar->PostThumbEvent(kLetGoEvent, point);
        fGrabbed = false;
    } else if ((event.flags & kMouseDown) != 0 && fGrabbed) {
        if (fBar != nullptr) fBar->PostThumbEvent(kDragEvent, point);
    }
    // True from the press on the thumb until the release, so a drag is still followed when the
    // pointer has left the picture.
    return fGrabbed;
}

void AnimatedThumbButton::MouseEntered() {
    if (fBar != nullptr) fBar->SetIdleAllowed(false);
}

void AnimatedThumbButton::MouseLeaving() {
    if (IsEnabled() && !fGrabbed && !HasLabel(4)) {
        for (int32_t i = 0; i < LayerCount(); ++i) LayerVisual(i)->ShowFirstFrame();
    }
    if (fBar != nullptr) fBar->SetIdleAllowed(true);
}

} // namespace tavik
