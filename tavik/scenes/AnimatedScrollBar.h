#pragma once
// AnimatedScrollBar: edition Tavik's animated scroll bar, a small animated
// scene of its owner: a thumb (AnimatedThumbButton.h) walks along a track
// between two arrows (AnimatedArrowButton.h), turns to face the way it
// moves, bumps into the ends and, left alone for more than ten seconds,
// fidgets with idle animations. It reports the scroll value (0 to 15000) to
// its owner scene as scene event 19.
//
// Every user action and every cue of the thumb's animation arrives as an
// event of the bar's own queue (EventManager.h). The handler decides which
// state the thumb should go to (the requested state) and Advance looks the
// new state up in the transition table given at construction: 34 rows (the
// current state) of 36 entries (the requested state); -1 gives state 1. The
// thumb then plays the state's animation. Events:
//   0/1 forward arrow pressed/released, 2/3 back arrow, 4/5 track pressed or
//   held/released (with the point), 6/7/8 thumb grabbed/let go/dragged,
//   10-33 the thumb's cues (cues 0-11 give 10-21, 14 22, 15 23, 20 24,
//   21 25, 22 26, 23 27, 24 30, 25 31, 26 28, 27 29, 28 32, 29 33),
//   34 ambient tick, 35 refresh of the arrows, 36 set the value.
//
// The bar is built from a script entry of 10-byte rows (tag int16, value),
// the first row of each tag: 0, 1, 2 the animation scripts of the thumb, the
// forward and the back arrow; 5 layer (track; arrows + 1; thumb + 10); 6
// the thumb's axis; 7 the track box; 8 the thumb's start; 9 its width; 10
// its inset; 15, 16 arrow and page step; 17, 18 ambient period bounds
// (ms); 19 the number of idle animations; 21, 22 the back and forward
// arrow's pressable boxes.
//
// Threads: the main loop's thread; the bar is a lightweight thread of the
// current stage (its owner activates it), the ambient thread too.
// Ownership: the bar owns its thumb, arrows, track and ambient thread and
// places them in its owner's enclosure; the owner scene is not owned and
// outlives the bar.

#include "tavik/scenes/AnimatedArrowButton.h"
#include "tavik/scenes/AnimatedThumbButton.h"
#include "tavik/scenes/BaseButton.h"
#include "tavik/scenes/EventManager.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tavik {

class BaseScene;
class ScrollBarInterpreter;

using ScrollBarTransitions = std::array<std::array<int16_t, 36>, 34>;

// The transition table of the title scene's bar.
extern const ScrollBarTransitions kTitleScrollBarTransitions;

class AnimatedScrollBar : public BaseButton, public EventManager, public ArrowScrollBar, public ThumbOwner {
public:
    static constexpr int32_t kMaxValue = AnimatedThumbButton::kMaxValue;
    // The scene event that carries the value to the owner.
    static constexpr int32_t kValueEvent = 19;
    // Quiet time before idle animations may play.
    static constexpr int32_t kIdleDelay = 10000;
    static constexpr int32_t kStateCount = 34;
    static constexpr int32_t kRequestCount = 36;
    enum EventKind : int32_t {
        kForwardPressed = 0, kForwardReleased = 1, kBackPressed = 2, kBackReleased = 3,
        kTrackPressed = 4, kTrackReleased = 5, kThumbGrabbed = 6, kThumbLetGo = 7, kThumbDragged = 8,
        kAmbientTick = 34, kRefreshArrows = 35, kSetValue = 36,
    };

    // State 1, requested 1, direction 2 (stopped), facing the maximum, idle
    // animations allowed; nothing built. The owner may be null (no reports,
    // nothing placed); the table is not owned and outlives the bar.
    AnimatedScrollBar(int32_t scriptEntry, BaseScene* owner, const ScrollBarTransitions* transitions);
    // Terminates the ambient thread; the parts leave the owner's enclosure.
    ~AnimatedScrollBar() override;

    // Build, then the ambient thread ("Ambient Thread", posting event 34,
    // order 100) activated.
    virtual void Start();
    // Reads the script entry and makes the thumb, the arrows and the track
    // in the owner's enclosure; lastActivity = now.
    virtual void Build();

    // BaseButton part: the last SetHidden argument; hides or shows the
    // arrows, the thumb and the track; idle animations allowed = not hidden.
    bool IsPartHidden() const override { return fHidden; }
    void HidePart(bool hide) override;

    void HandleEvent(EventHandle event) override;
    // The handling of one event (what HandleEvent does with each).
    virtual void HandleEventKind(int32_t kind, MMShortPoint point, int32_t value);
    // state = transitions[state][requested] (-1: 1), then the state's
    // animations and looks.
    void Advance();

    // Moves the thumb to the value (0 to 15000) and, when it moved, reports
    // it; at 0 the back arrow is disabled and the forward one enabled at
    // rest, at 15000 the reverse.
    void SetValue(int32_t value);
    // The thumb's value; 0 without a thumb. (Hides the button part's event
    // value, which a scroll bar does not use: it is -1.)
    int32_t Value() const;
    // Store the step; refused (false, unchanged) above 15000.
    bool SetArrowStep(int32_t step);
    bool SetPageStep(int32_t step);
    int32_t ArrowStep() const { return fArrowStep; }
    int32_t PageStep() const { return fPageStep; }
    // 1 facing the maximum, -1 the minimum (1 without a thumb).
    int32_t Facing() const;
    // A thumb facing the minimum plays 12 (else 1) and faces the maximum;
    // otherwise 11 (else 201) and faces the minimum.
    void TurnAround();

    MMShortPoint ThumbPosition() const;
    virtual void SetThumbPosition(MMShortPoint point);
    bool CanMoveTowardMin() const;
    bool CanMoveTowardMax() const;
    MMShortPoint ClampToMin(MMShortPoint point) const;
    MMShortPoint ClampToMax(MMShortPoint point) const;
    // x: the thumb's x on the nearest multiple of (maxX - minX) / 23 from
    // minX; y: the point's.
    MMShortPoint SnapToStep(MMShortPoint point) const;

    // ThumbOwner / ArrowScrollBar.
    void ReportValue(int32_t value) override;
    void PostThumbEvent(int32_t kind, MMShortPoint point) override { PostEvent(kind, point); }
    void SetIdleAllowed(bool allowed) override { fIdleAllowed = allowed; }

    int32_t BarState() const { return fBarState; }
    // The facing shared by all bars (a new bar finds the way the last one
    // faced: event 35).
    static bool SharedFacingMax() { return sFacingMax; }
    static void SetSharedFacingMax(bool max) { sFacingMax = max; }
    int32_t Requested() const { return fRequested; }
    int32_t Direction() const { return fDirection; }
    bool FacingMax() const { return fFacingMax; }
    bool ForwardHeld() const { return fForwardHeld; }
    bool BackHeld() const { return fBackHeld; }
    bool Tracking() const { return fTracking; }
    bool IdleAllowed() const { return fIdleAllowed; }
    int32_t LastActivity() const { return fLastActivity; }
    int32_t ReportedValue() const { return fValue; }
    int32_t IdleCount() const { return fIdleCount; }
    MMShortPoint TargetPoint() const { return fTargetPoint; }
    AnimatedThumbButton* Thumb() const { return fThumb.get(); }
    AnimatedArrowButton* ForwardArrow() const { return fForwardArrow.get(); }
    AnimatedArrowButton* BackArrow() const { return fBackArrow.get(); }
    MMBoxVisual* Track() const;
    ScrollBarInterpreter* TrackInterpreter() const { return fTrackInterpreter; }
    AmbientThread* Ambient() const { return fAmbient.get(); }

protected:
    // Binds the thumb's cues to the bar's events.
    virtual void BindThumbCues();
    // The parts as the script entry gives them (Build's work).
    void MakeParts();
    static int32_t Now();
    void Touch() { fLastActivity = Now(); }
    void ArrowAtRest(AnimatedArrowButton* arrow, bool enabled);
    void ArrowDisabled(AnimatedArrowButton* arrow);
    // The facing of the thumb and of the flag shared by all bars.
    void Face(bool max);
    // Requests the state (Advance runs after the event).
    void Request(int32_t state) { fRequested = state; fAdvance = true; }

    int32_t fScriptEntry;
    BaseScene* fOwner; // not owned
    const ScrollBarTransitions* fTransitions; // not owned
    std::unique_ptr<AnimatedThumbButton> fThumb;
    std::unique_ptr<AnimatedArrowButton> fForwardArrow;
    std::unique_ptr<AnimatedArrowButton> fBackArrow;
    std::unique_ptr<MMVisualMolecule<MMBoxVisual>> fTrack;
    ScrollBarInterpreter* fTrackInterpreter = nullptr; // owned by the track's visual
    std::unique_ptr<AmbientThread> fAmbient;
    int32_t fBarState = 1;
    int32_t fRequested = 1;
    int32_t fDirection = 2;
    bool fFacingMax = true;
    bool fForwardHeld = false;
    bool fBackHeld = false;
    bool fTracking = false;
    bool fHidden = false;
    bool fIdleAllowed = true;
    bool fAdvance = false;
    MMShortPoint fPressPoint{0, 0};
    MMShortPoint fTargetPoint{0, 0};
    MMShortPoint fGrabOffset{0, 0};
    int32_t fLastActivity = 0;
    int16_t fLayer = 0;
    int32_t fAxis = 1;
    int32_t fAmbientMin = 0;
    int32_t fAmbientMax = 0;
    int32_t fIdleCount = 0;
    int32_t fValue = 0;
    int32_t fArrowStep = 0;
    int32_t fPageStep = 0;
    MMVisualEnclosure* fPlaced = nullptr;

    // The facing shared by all bars.
    static inline bool sFacingMax = true;
};

// The track's interpreter: while enabled, a button down or held posts event
// 4 with the point (pressed), a release posts 5; keeps the mouse while
// pressed.
class ScrollBarInterpreter : public MMMouseInterpreter {
public:
    explicit ScrollBarInterpreter(AnimatedScrollBar* bar);
    bool HandleEvent(const MMMouseEvent& event) override;
    void ShowCursor() override;

    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }
    bool IsPressed() const { return fPressed; }
    int32_t EnteredAt() const { return fEnteredAt; }

private:
    AnimatedScrollBar* fBar; // not owned
    bool fPressed = false;
    bool fEnabled = true;
    int32_t fEnteredAt = 0;
};

} // namespace tavik
