#pragma once
// AnimatedThumbButton: the thumb of edition Tavik's animated scroll bars
// (AnimatedScrollBar.h), an animated button that lies on the bar's track,
// plays numbered animations of its script (one label per animation), turns
// to the end it moves toward, can be dragged and moves in small steps. Its
// position converts to and from the scroll value 0 to 15000; every move is
// reported to the bar (ThumbOwner::ReportValue).
//
// Travel range: the track box less the inset on every side. The position is
// kept exactly (floats); the picture shows it rounded (value + 0.5,
// truncated). Steps are a 23rd of the range divided by a speed and are not
// clamped: the bar steps only while the thumb is short of the end.
//
// Mouse (only while enabled): a press on the thumb's picture posts event 6
// with the point and grabs; a release posts 7 and lets go; a held button
// while grabbed posts 8. The mouse on the thumb stops the bar's idle
// animations, leaving it allows them again.
//
// Threads: the main loop's thread. Ownership: the bar owns the thumb; the
// thumb does not own its bar.

#include "tavik/scenes/AnimatedButtonMolecule.h"

#include <cstdint>

namespace tavik {

// What the thumb asks of its scroll bar.
class ThumbOwner {
public:
    // The thumb moved: the scroll value 0 to 15000 of its new position.
    virtual void ReportValue(int32_t value) = 0;
    // A mouse event of the thumb (6 grabbed, 7 let go, 8 dragged) at the
    // point, queued for the bar.
    virtual void PostThumbEvent(int32_t kind, MMShortPoint point) = 0;
    virtual void SetIdleAllowed(bool allowed) = 0;

protected:
    ~ThumbOwner() = default;
};

class AnimatedThumbButton : public AnimatedButtonMolecule {
public:
    static constexpr int32_t kMaxValue = 15000;
    static constexpr int32_t kGrabEvent = 6;
    static constexpr int32_t kLetGoEvent = 7;
    static constexpr int32_t kDragEvent = 8;

    // The animated button of the script at the layer (arrow cursor, thread
    // order 100, the script's cadence), the travel range from the track box
    // (left, top, right, bottom) less the inset, placed at the start point.
    // Axis 1: the thumb moves along x; otherwise along y.
    AnimatedThumbButton(ThumbOwner* bar, int32_t script, int32_t layer, const MMShortBox& track, int16_t inset,
                        MMShortPoint start, int32_t width, int32_t axis);

    // The shown position as a value: (x - minX) / (maxX - minX) x 15000 on
    // the x axis, likewise y; the range as an unsigned 16-bit difference,
    // truncated. 0 for a range of no length.
    int32_t Value() const;
    // Moves to min + (max - min) x v / 15000, rounded, without a report;
    // false (nothing moves) when that lies outside the range.
    bool MoveToValue(int32_t value);
    // Moves to the point and reports the value of the thumb's axis.
    void SetPosition(MMShortPoint point);
    // One step along x: (maxX - minX) / 23 / speed times the direction;
    // reports (posX - minX) / (maxX - minX) clamped to 0..1, times 15000.
    void Step(int32_t direction, int32_t speed);
    // posY += delta; reports as Step does along y.
    void StepY(double delta);
    // Idle animation k: 70 + k facing the maximum, 270 + k otherwise, each
    // only when the script has it.
    void PlayIdle(int32_t k);
    // The animation of a scroll-bar state; requested tells 17's two
    // animations apart. Optional animations play only when present.
    void PlayState(int32_t state, int32_t requested);
    // Label n from its first frames (every layer restarts).
    void Restart(int16_t label);

    MMShortPoint Position() const;
    int16_t MinX() const { return fMinX; }
    int16_t MaxX() const { return fMaxX; }
    int16_t MinY() const { return fMinY; }
    int16_t MaxY() const { return fMaxY; }
    double ExactX() const { return fPosX; }
    double ExactY() const { return fPosY; }
    int32_t Width() const { return fWidth; }
    int32_t Axis() const { return fAxis; }
    int32_t Facing() const { return fFacing; }
    void SetFacing(int32_t facing) { fFacing = facing; }
    bool IsGrabbed() const { return fGrabbed; }

    // See the header comment.
    bool HandleMouse(const MMMouseEvent& event) override;
    void MouseEntered() override;
    void MouseLeaving() override;

private:
    static int32_t Scaled(double position, int16_t low, int16_t high);
    void ShowAt();

    ThumbOwner* fBar; // not owned
    int32_t fAxis;
    int16_t fMinX;
    int16_t fMinY;
    int16_t fMaxX;
    int16_t fMaxY;
    double fPosX;
    double fPosY;
    int32_t fWidth;
    int32_t fFacing = 1;
    bool fGrabbed = false;
};

} // namespace tavik
