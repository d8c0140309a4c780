#pragma once
// Keyboard focus and double click.
//
// At most one molecule of the program holds the keyboard focus: one global
// MMFocusManager remembers the holder, hands the focus on only when the old
// holder agrees to lose it, and routes characters and key commands (the
// accelerator command ids 1000 to 1017) to the holder.
//
// MMDoubleClickCommand is the command a mouse interpreter fires on every
// click: it tells a double click from a single one by the time since the
// previous click, at the moment the interpreter fires (not when the scheduler
// would reach a queued copy), and posts the matching one of its two commands.
//
// Threads: the main loop's thread. The manager does not own the holder; a
// double-click command owns its two commands.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMMolecule.h"

#include <cstdint>

namespace tavik {

class MMFocusableMolecule : public MMMolecule {
public:
    MMFocusableMolecule() = default;

    // When focused, asks the manager's holder to lose the focus; when there is
    // no holder or it agrees, the manager forgets the holder.
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    virtual void GainFocus();
    // Clears the flag and agrees; a derived molecule may refuse.
    virtual bool LoseFocus();
    // Not handled unless a derived molecule handles them.
    virtual bool HandleChar(int32_t character);
    virtual bool HandleKeyDown(int32_t key);

    bool IsFocused() const { return fFocused != 0; }

protected:
    int32_t fFocused = 0;
};

class MMFocusManager {
public:
    static MMFocusManager& Global();

    // 0 when the holder refuses to lose the focus (nothing changes); else the
    // molecule (null: none) becomes the holder and gains the focus, and 1.
    int32_t SetFocus(MMFocusableMolecule* molecule);
    bool HandleChar(int32_t character);
    bool HandleKeyDown(int32_t key);
    // Forgets the holder without asking it.
    void Clear() { fFocused = nullptr; }
    MMFocusableMolecule* Focused() const { return fFocused; }

    // "set focus": calls SetFocus with the molecule when it runs.
    UUOwned<MMCommand> MakeSetFocusCommand(MMStageBase* stage, MMFocusableMolecule* molecule);

private:
    // The command's member: SetFocus with its result dropped.
    void SetFocusFromCommand(MMFocusableMolecule* molecule) { SetFocus(molecule); }

    MMFocusableMolecule* fFocused = nullptr;
};

// The engine's double-click time.
inline constexpr int32_t kDoubleClickMs = 500;

class MMDoubleClickProcessor : public MMCommand {
public:
    MMDoubleClickProcessor(MMStageBase* stage, int32_t intervalMs);

    // The click test: a double click when the click comes less than the
    // interval after the last one (signed 32-bit times); after a double click
    // the next click is single again.
    void Execute() override;
    virtual void HandleClick(bool isDouble) = 0;

    // What firing does: runs the click test at once.
    virtual void PostNow() { Execute(); }

protected:
    MMDoubleClickProcessor(const MMDoubleClickProcessor& other);

    int32_t fInterval;
    int32_t fLastClick;
};

class MMDoubleClickCommand : public MMDoubleClickProcessor {
public:
    MMDoubleClickCommand(MMStageBase* stage, int32_t intervalMs);
    MMDoubleClickCommand(MMStageBase* stage, UUOwned<MMCommand> single, UUOwned<MMCommand> dbl, int32_t intervalMs);
    ~MMDoubleClickCommand() override;

    // Clones of both commands, the same interval, a fresh click history.
    UUOwned<MMCommand> Clone() const override;
    // Posts the double-click or the single-click command (a queued clone);
    // nothing when that one is null.
    void HandleClick(bool isDouble) override;

    void SetSingleCommand(UUOwned<MMCommand> command) { fSingle.Assign(command); }
    void SetDoubleCommand(UUOwned<MMCommand> command) { fDouble.Assign(command); }

private:
    UUOwned<MMCommand> fSingle;
    UUOwned<MMCommand> fDouble;
};

// How an interpreter fires a command: a double-click command runs its click
// test at once, any other command is posted (a clone is queued).
void FireCommand(MMCommand& command);

} // namespace tavik
