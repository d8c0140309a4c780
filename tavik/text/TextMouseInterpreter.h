#pragma once
// The mouse of the styled-text editors.
//
// ClickLocationCallback: what an editor implements to hear every point of a
// press-drag-release gesture, in the coordinates of its text visual's
// enclosure.
//
// TextEditMouseInterpreter fires a press command on a press and a release
// command on the release; TripleClickMouseInterpreter counts each press as a
// single, double or triple click (MMTripleClickCommand) instead. Both report
// the press point to the callback before the press command runs (the
// command is queued), then every point while the button is held, and the
// release point; they keep the mouse from the press to the release.
//
// MMTripleClickProcessor counts presses: a press less than the interval
// after the previous one adds one to the count, and a fourth starts again
// at 1; every press restarts the interval. MMTripleClickCommand posts its
// single-, double- or triple-click command by the count.
//
// Threads: the main loop's thread. Ownership: an interpreter owns its
// release command and (the triple-click one) its click command with the
// three commands; the callback and the text visual are not owned.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMShortBox.h"

#include <cstdint>

namespace tavik {

class MMVisual;

// The program's triple-click time.
inline constexpr int32_t kTripleClickMs = 500;

class ClickLocationCallback {
public:
    virtual ~ClickLocationCallback() = default;
    virtual void ClickAt(int16_t x, int16_t y) = 0;
};

class MMTripleClickProcessor : public MMCommand {
public:
    MMTripleClickProcessor(MMStageBase* stage, int32_t intervalMs);

    // Counts the press at the clock's time and hands the count on.
    void Execute() override;
    virtual void HandleClicks(int16_t count) = 0;

    int16_t ClickCount() const { return fClickCount; }

protected:
    // A fresh history: no click yet.
    MMTripleClickProcessor(const MMTripleClickProcessor& other);

    int32_t fInterval;
    int32_t fLastClickTime;
    int16_t fClickCount;
};

class MMTripleClickCommand : public MMTripleClickProcessor {
public:
    MMTripleClickCommand(MMStageBase* stage, int32_t intervalMs);
    MMTripleClickCommand(MMStageBase* stage, UUOwned<MMCommand> single, UUOwned<MMCommand> dbl,
                         UUOwned<MMCommand> triple, int32_t intervalMs);
    ~MMTripleClickCommand() override;

    // How the interpreter fires it: counts at once, so the press's time is
    // the time it was fired, not when the scheduler would reach a copy.
    void PostNow() { Execute(); }
    // Clones of the three commands, the same interval, a fresh history.
    UUOwned<MMCommand> Clone() const override;
    // Posts the double-click command for 2, the triple-click command for 3,
    // the single-click command otherwise; nothing when that one is missing.
    void HandleClicks(int16_t count) override;

    // Each deletes the command it replaces.
    void SetSingle(UUOwned<MMCommand> command) { fSingle.Assign(command); }
    void SetDouble(UUOwned<MMCommand> command) { fDouble.Assign(command); }
    void SetTriple(UUOwned<MMCommand> command) { fTriple.Assign(command); }

private:
    UUOwned<MMCommand> fSingle;
    UUOwned<MMCommand> fDouble;
    UUOwned<MMCommand> fTriple;
};

class TextEditMouseInterpreter : public MMMouseInterpreter {
public:
    TextEditMouseInterpreter(MMVisual* textVisual, UUOwned<MMCommand> press, UUOwned<MMCommand> release,
                             MMCursorHandle* cursor, ClickLocationCallback* callback);
    ~TextEditMouseInterpreter() override;

    bool HandleEvent(const MMMouseEvent& event) override;

    bool IsTracking() const { return fTracking != 0; }
    void SetTextVisual(MMVisual* textVisual) { fTextVisual = textVisual; }

protected:
    // The event's point in the text visual's enclosure.
    MMShortPoint LocalPoint(const MMMouseEvent& event) const;
    // The tracking steps shared by both interpreters; pressed runs on a press.
    template <class OnPress>
    bool Track(const MMMouseEvent& event, OnPress pressed);

private:
    ClickLocationCallback* fCallback;
    MMVisual* fTextVisual;
    UUOwned<MMCommand> fRelease;
    int32_t fTracking = 0;
};

class TripleClickMouseInterpreter : public TextEditMouseInterpreter {
public:
    // The base's own press command stays empty: presses go to the click
    // command, made of the three commands and the triple-click time.
    TripleClickMouseInterpreter(MMStageBase* stage, MMVisual* textVisual, UUOwned<MMCommand> single,
                                UUOwned<MMCommand> release, UUOwned<MMCommand> dbl, UUOwned<MMCommand> triple,
                                MMCursorHandle* cursor, ClickLocationCallback* callback);
    ~TripleClickMouseInterpreter() override;

    bool HandleEvent(const MMMouseEvent& event) override;

    MMTripleClickCommand* ClickCommand() const { return fClickCommand.Get(); }

private:
    UUOwned<MMTripleClickCommand> fClickCommand;
};

} // namespace tavik
