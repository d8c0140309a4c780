#pragma once
// The parts of an animated scroll bar that feed its event manager
// (EventManager.h) and need no button:
//
// - AnimatedScrollThumb: the thumb, an animated creature that walks along a
//   straight track. It maps scroll values to positions on the track and mouse
//   points back to values, and has an invisible grab box whose interpreter
//   posts thumb pressed, dragged and released (events 17, 18, 19).
// - PressDownReleaseEventInterpreter: posts one event kind when a press
//   starts, another for every event while it lasts and a third when it ends.
// - AmbientThread: posts its command at random intervals, so that the idle
//   creature fidgets.
//
// None of them scrolls anything: they post events and the manager decides.
//
// Threads: the stage thread only.
// Ownership: the thumb owns its grab box and its interpreter (as well as what
// its animation owns); the manager is not owned. The ambient thread owns its
// command; its owner terminates it before deleting it.

#include "engine/MMAnimation.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"

#include <cstdint>

class MMBaseScene;
class MMStage;
class MMStageBase;

namespace zibs {

class EventManager;

// Press, drag and release of a visual, posted to a manager as events with
// the mouse point.
class PressDownReleaseEventInterpreter : public MMStandardMouseInterpreter {
public:
    // The stage's default cursor, no command; a press of any button starts.
    PressDownReleaseEventInterpreter(MMStage* stage, EventManager* manager, int32_t pressKind, int32_t dragKind,
                                     int32_t releaseKind);
    ~PressDownReleaseEventInterpreter() override;

    // An event counts when it is an accepted press, or while pressed when a
    // button is still held. The first counting event posts the press kind,
    // later ones the drag kind; the first event that no longer counts posts
    // the release kind. Keeps the mouse while pressed.
    bool HandleEvent(const MMStageEvent& event) override;
    // Not pressed any more, without posting.
    void MouseLeft() override;

    bool IsPressed() const { return fPressed; }
    EventManager* Manager() const { return fManager; }

private:
    void PostKind(int32_t kind, const MMStageEvent& event);

    EventManager* fManager; // not owned
    int32_t fPressKind;
    int32_t fDragKind;
    int32_t fReleaseKind;
    bool fPressed = false;
};

class AnimatedScrollThumb : public MMAnimationMolecule {
public:
    // Event kinds the grab box posts.
    static constexpr int32_t kPressKind = 17;
    static constexpr int32_t kDragKind = 18;
    static constexpr int32_t kReleaseKind = 19;

    // The animation of the script (resource mode 1, the default thread); the
    // grab box (the thumb box moved by the track start, at layer + offset)
    // with an interpreter posting to the manager, in the scene's enclosure;
    // then moved to the initial value and placed at the layer.
    AnimatedScrollThumb(MMBaseScene* scene, ScriptedLeafID script, EventManager* manager, const Box& thumbBox,
                        int32_t initialValue, const Pair& trackStart, const Pair& trackEnd, int32_t range,
                        int32_t layer, int32_t boxLayerOffset, int32_t callerValue);
    // Takes the grab box out of its enclosure; the interpreter and the box go.
    ~AnimatedScrollThumb() override;

    // start + round((end - start) x value / range) on both axes; the start
    // when the range is not above 0.
    Pair PositionForValue(int32_t value) const;
    // Along the longer axis of the track (vertical for equal lengths): the
    // point's distance from the start, clamped to the track, scaled to the
    // range and rounded. 0 on a track of no length.
    int32_t ValueForPosition(const Pair& point) const;
    // The grab box and the animation go to the value's position.
    void MoveToValue(int32_t value);
    // The thumb box moved by the animation's current position.
    Box GetThumbBox() const;
    int32_t GetRange() const { return fRange; }
    // Whether the grab box is being held.
    bool IsDragging() const;

    const Pair& TrackStart() const { return fTrackStart; }
    const Pair& TrackEnd() const { return fTrackEnd; }
    int32_t InitialValue() const { return fInitialValue; }
    int32_t CallerValue() const { return fCallerValue; }
    MMBoxVisual* BoxVisual() const { return fBoxVisual.Get(); }
    PressDownReleaseEventInterpreter* Interpreter() const { return fInterpreter.Get(); }
    EventManager* Manager() const { return fManager; }

private:
    Pair fTrackStart;
    Pair fTrackEnd;
    int32_t fInitialValue;
    int32_t fRange;
    Box fThumbBox;
    UUOwned<MMBoxVisual> fBoxVisual;
    EventManager* fManager; // not owned
    int32_t fCallerValue;
    UUOwned<PressDownReleaseEventInterpreter> fInterpreter;
};

// Runs its command at random intervals.
class AmbientThread : public MMLightweightThread {
public:
    // The lightweight thread "Ambient Thread" with the command (taken over)
    // and the interval's bounds in milliseconds.
    AmbientThread(MMStageBase* stage, UUOwned<MMCommand> command, int32_t lower, int32_t upper);
    ~AmbientThread() override;

    // The first step after activation only sleeps; later steps post the
    // command, then sleep a random time from lower to upper (both
    // included). Terminating: finished.
    bool StepBody() override;

    MMCommand* Command() const { return fCommand.Get(); }
    int32_t Lower() const { return fLower; }
    int32_t Upper() const { return fUpper; }

private:
    UUOwned<MMCommand> fCommand;
    int32_t fLower;
    int32_t fUpper;
};

} // namespace zibs
