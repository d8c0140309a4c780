#pragma once
// Mouse interpreters: what a visual does under the mouse. An interpreter is
// attached to a visual (MMVisual::SetMouseInterpreter); the stage makes the
// interpreter of the front-most visual hit under the mouse its current one
// (MMStage::SetMouseInterpreter: the old one gets MouseLeft, the new one
// MouseEntered, which requests its cursor) and hands it every mouse event
// with the point converted into the coordinates of the visual's enclosure.
// While HandleEvent answers true the interpreter keeps the mouse: the stage
// stops hit testing and sends it every event until it answers false.
//
// The family:
//   MMMouseInterpreter            the base: a stage and a cursor
//   MMStandardMouseInterpreter    an owned command, an event filter, its cursor
//     MMSingleEventInterpreter    posts its command on every accepted event
//       MMTrackActivationInterpreter  posts commands on entering and leaving
//       MMHighlightInterpreter        highlights while the mouse is over it
//     MMModalInterpreter          press, drag, release tracking
//       MMHighlightModalInterpreter   highlighted while pressed over its target
//         MMPushButtonInterpreter     the target is a visual: a push button
//
// Commands are posted, never run here: MMCommand::Post queues a clone on the
// stage's scheduler, so the interpreter's own command stays and fires again.
//
// Threads: the stage thread only.
// Ownership: the molecule that owns the visual owns its interpreter. An
// interpreter owns its commands; it does not own its stage, cursor,
// highlightable or target visual. An interpreter deleted while it is the
// stage's current one first makes the stage's interpreter none.

#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMCursor;
class MMHighlightable;
class MMStage;
class MMVisual;

class MMMouseInterpreter {
public:
    // Without a cursor; kinds set one.
    explicit MMMouseInterpreter(MMStage* stage);
    // When this is the stage's current interpreter, the stage's interpreter
    // becomes none first, so the stage never keeps a deleted one.
    virtual ~MMMouseInterpreter();
    MMMouseInterpreter(const MMMouseInterpreter&) = delete;
    MMMouseInterpreter& operator=(const MMMouseInterpreter&) = delete;

    // The interpreter became the stage's current one: the stage's cursor
    // state requests this interpreter's cursor.
    virtual void MouseEntered();
    // One mouse event, its point in the enclosure's coordinates. True keeps
    // the mouse.
    virtual bool HandleEvent(const MMStageEvent& event) = 0;
    // The interpreter stopped being the current one; nothing here.
    virtual void MouseLeft();

    MMStage* Stage() const { return fStage; }
    MMCursor* Cursor() const { return fCursor; }
    // True when the stage's current interpreter is this one.
    bool IsCurrent() const;

protected:
    MMStage* fStage;            // not owned
    MMCursor* fCursor = nullptr; // not owned
};

// An owned command (may be empty), an event filter and a cursor.
class MMStandardMouseInterpreter : public MMMouseInterpreter {
public:
    // The default filter: a press or double click of any button.
    static constexpr int32_t kDefaultAcceptMask = MMStageEvent::kButtonPressed;
    static constexpr int32_t kDefaultAcceptValue = MMStageEvent::kButtonPressed;

    // Takes the command; without a cursor, the arrow of the stage's cursor
    // state.
    MMStandardMouseInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor);
    ~MMStandardMouseInterpreter() override;

    // (event flags AND mask) == value.
    virtual bool Accepts(const MMStageEvent& event) const;
    // Posts the owned command when there is one.
    virtual void Act();

    // When it differs from the current cursor: stores it and, when this
    // interpreter is the stage's current one, requests it at once.
    void SetCursor(MMCursor* cursor);
    // When this interpreter is the stage's current one, the stage's
    // interpreter becomes none (this one gets MouseLeft, the arrow is
    // requested). For a molecule that hides its visual under the mouse.
    void ReleaseMouse();
    // Replaces the owned command (empty: none).
    void SetClickCommand(UUOwned<MMCommand> command);
    MMCommand* Command() const { return fCommand.Get(); }

    int32_t AcceptMask() const { return fAcceptMask; }
    int32_t AcceptValue() const { return fAcceptValue; }

protected:
    int32_t fAcceptMask = kDefaultAcceptMask;
    int32_t fAcceptValue = kDefaultAcceptValue;
    UUOwned<MMCommand> fCommand;
};

// Acts on every accepted event and never keeps the mouse.
class MMSingleEventInterpreter : public MMStandardMouseInterpreter {
public:
    // Without command, with the arrow.
    explicit MMSingleEventInterpreter(MMStage* stage);
    MMSingleEventInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor);

    // Act when the event is accepted; always false.
    bool HandleEvent(const MMStageEvent& event) override;
};

// A single-event interpreter that also posts a command when the mouse enters
// and another when it leaves.
class MMTrackActivationInterpreter : public MMSingleEventInterpreter {
public:
    // No enter or leave command yet.
    MMTrackActivationInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor);

    void SetEnterCommand(UUOwned<MMCommand> command) { fEnterCommand = command; }
    void SetLeaveCommand(UUOwned<MMCommand> command) { fLeaveCommand = command; }

    // As the base, then posts the enter command when set.
    void MouseEntered() override;
    // Posts the leave command when set, then as the base.
    void MouseLeft() override;

private:
    UUOwned<MMCommand> fEnterCommand;
    UUOwned<MMCommand> fLeaveCommand;
};

// A single-event interpreter that highlights its highlightable while the
// mouse is over it.
class MMHighlightInterpreter : public MMSingleEventInterpreter {
public:
    MMHighlightInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMHighlightable* highlightable,
                           MMCursor* cursor);

    // As the base, then Highlight.
    void MouseEntered() override;
    // Unhighlight, then as the base.
    void MouseLeft() override;

private:
    MMHighlightable* fHighlightable; // not owned
};

// A highlight interpreter that also holds the visual it serves (a hot
// spot): the visual's highlightable part is highlighted while the mouse is
// over the visual.
class MMHighlightHotSpotInterpreter : public MMHighlightInterpreter {
public:
    MMHighlightHotSpotInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMVisual* visual,
                                  MMHighlightable* highlightable, MMCursor* cursor)
        : MMHighlightInterpreter(stage, command, highlightable, cursor), fVisual(visual) {}

    MMVisual* Visual() const { return fVisual; }

private:
    MMVisual* fVisual; // not owned
};

// Press, drag and release tracking: an accepted press starts the tracking
// and keeps the mouse; every event while a button is held goes to TrackMove;
// the release ends the tracking and acts when TrackMove answers that the
// point is over the target.
class MMModalInterpreter : public MMStandardMouseInterpreter {
public:
    // Without command, with the arrow.
    explicit MMModalInterpreter(MMStage* stage);
    MMModalInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor);

    bool HandleEvent(const MMStageEvent& event) override;
    // Ends a tracking in progress, then as the base.
    void MouseLeft() override;

    // Follows the mouse while tracking; true when the point is over the
    // target.
    virtual bool TrackMove(const MMStageEvent& event) = 0;
    // The tracking ended (released, or the mouse was taken away).
    virtual void EndTracking() = 0;

    bool IsTracking() const { return fTracking; }

protected:
    bool fTracking = false;
};

// Tracks with a highlightable: highlighted while the tracked point is over
// the target.
class MMHighlightModalInterpreter : public MMModalInterpreter {
public:
    MMHighlightModalInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMHighlightable* highlightable,
                                MMCursor* cursor);

    // SetHighlight (IsOver (point)); answers IsOver (point) asked again.
    bool TrackMove(const MMStageEvent& event) override;
    // Unhighlight.
    void EndTracking() override;

    // Whether the point (in the enclosure's coordinates) is over the target.
    virtual bool IsOver(const UUPoint& point) = 0;

    MMHighlightable* Highlightable() const { return fHighlightable; }

protected:
    MMHighlightable* fHighlightable; // not owned
};

// The push button: the target is a visual that is also its highlightable
// (an MMPictureButtonVisual); over means the visual's hit test.
class MMPushButtonInterpreter : public MMHighlightModalInterpreter {
public:
    // The target is the visual and the highlightable is the same visual
    // seen as one (an MMPictureButtonVisual is); a visual that is no
    // highlightable still works as a target, never highlighted.
    MMPushButtonInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMVisual* visual, MMCursor* cursor);
    // No command, the arrow.
    MMPushButtonInterpreter(MMStage* stage, MMVisual* visual);

    // The target's hit test at the point; false without a target.
    bool IsOver(const UUPoint& point) override;

    MMVisual* Target() const { return fTarget; }

private:
    MMVisual* fTarget; // not owned
};

// A callback object called with a mouse event (the drag handlers of a
// molecule); MouseEventClassCallback binds an object and one of its member
// operations. Neither owns the object, which must outlive the callback.
class MouseEventCallback {
public:
    virtual ~MouseEventCallback() = default;
    virtual void Call(const MMStageEvent& event) = 0;
};

template <class T>
class MouseEventClassCallback : public MouseEventCallback {
public:
    using Member = void (T::*)(const MMStageEvent&);

    MouseEventClassCallback(T* object, Member member) : fObject(object), fMember(member) {}
    // Calls the member on the object; nothing without an object.
    void Call(const MMStageEvent& event) override {
        if (fObject != nullptr && fMember != nullptr) (fObject->*fMember)(event);
    }

private:
    T* fObject;
    Member fMember;
};
