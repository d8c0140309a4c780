#pragma once
// ButterflyScrollBar: the vertical animated scroll bar of the design
// scene's picture rows, whose thumb flies up and down its track. It is an
// AnimatedScrollBar (same parts, ambient thread, idle animations, values)
// with its own build (only five cues of the thumb bound: 1 gives event 27,
// 2 31, 3 29, 4 21, 5 19) and its own event handling without the state
// table: every animation of the thumb is started by the handler.
//
// Forward is down the screen (toward the thumb's maximum y), back is up.
// Moves are steps along y: 4 units per cue 1 while an arrow is held, 7 per
// cue while the track is held. A track press plays the take-off animation
// (80 below the thumb, 60 above) once until the thumb has landed again
// (cues 4 and 5) or has been dragged.
//
// Threads and ownership as AnimatedScrollBar.

#include "tavik/scenes/AnimatedScrollBar.h"

#include <cstdint>

namespace tavik {

class ButterflyScrollBar : public AnimatedScrollBar {
public:
    // The design scene's thread ordering value for the bar.
    static constexpr int16_t kThreadOrder = 29998;

    // An animated scroll bar without a transition table.
    ButterflyScrollBar(int32_t scriptEntry, BaseScene* owner);

    // The steps for n rows that do not fit: both 15000 when all fit (n at
    // most 0); otherwise the arrow step 15000 / n + 1 and the page step
    // 3 x (15000 / n), each held to 15000 (one or two rows too many would
    // give more, which the bar refuses and would keep a stale step).
    static void StepsForRows(int32_t rowsNotFitting, int32_t& arrowStep, int32_t& pageStep);
    // Sets both steps from StepsForRows.
    void SetRowSteps(int32_t rowsNotFitting);

    // Moves the thumb to the point and reports the value from y.
    void SetThumbPosition(MMShortPoint point) override;
    void HandleEventKind(int32_t kind, MMShortPoint point, int32_t value) override;

    bool CanMoveBack() const;
    bool CanMoveForward() const;
    bool MayTakeOffForward() const { return fMayTakeOffForward; }
    bool MayTakeOffBack() const { return fMayTakeOffBack; }
    bool Dragging() const { return fDragging; }

protected:
    void BindThumbCues() override;

private:
    // The arrow of that end disabled with its disabled look.
    void BackEndLooks() { ArrowDisabled(fBackArrow.get()); }
    void ForwardEndLooks() { ArrowDisabled(fForwardArrow.get()); }
    int32_t CentreY() const;

    bool fMayTakeOffForward = true;
    bool fMayTakeOffBack = true;
    bool fDragging = false;
};

} // namespace tavik
