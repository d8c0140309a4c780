#pragma once
// Push buttons, check boxes and radio buttons of the first-generation stage.
//
// Behaviour and look are kept apart. The generic classes hold the behaviour
// (press, release, toggle, exclusive group) and leave the visual abstract;
// MMButtonMoleculeWithExclusiveVisuals owns a fixed set of visuals of which
// exactly one is in the enclosure at a time; the three standard classes join
// the two. The button core is a virtual base, so a standard check box or
// radio button holds one core although it reaches it along two paths.
//
//   MMGenericButtonMolecule               core: pressed state, command, interpreter
//   MMGenericButtonInterpreter            turns mouse samples into Press / Release
//   MMGenericCheckableButtonMolecule      adds the checked flag
//   MMGenericCheckBoxMolecule             a release inside toggles the flag
//   MMGenericRadioButtonMolecule          a ring of buttons of which one is checked
//   MMButtonMoleculeWithExclusiveVisuals  the visuals, one shown at a time
//   MMStandardButtonMolecule              visuals: up, pressed
//   MMStandardCheckBoxMolecule            visuals: unchecked up, unchecked pressed,
//   MMStandardRadioButtonMolecule           checked up, checked pressed
//
// A press is a down inside the current visual; from then on the button stays
// pressed (also while the mouse is dragged out) until the next up anywhere,
// and only the point of that up decides whether the click counts.
//
// Threads: the main loop's thread. Ownership: the core owns its command and
// its interpreter; the interpreter is lent to whichever visual is shown (the
// visual holds it while it is current, so that hits on it reach the button)
// and taken back when another is shown. The exclusive-visuals molecule owns
// its visuals; a visual given twice is owned (and deleted) once.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tavik {

class MMVisual;
class MMVisualEnclosure;
class MMGenericButtonInterpreter;

class MMGenericButtonMolecule : public MMMolecule {
public:
    // Deletes the command and the interpreter.
    ~MMGenericButtonMolecule() override;

    // Stores the state (0 up, 1 pressed); look classes also change the visual.
    virtual void SetPressed(int32_t state);
    // True when the event's point lies in the current visual (its own point
    // test, in the coordinates of the visual's enclosure).
    virtual bool HitTest(const MMMouseEvent& event) const;
    virtual MMVisual* CurrentVisual() const = 0;
    // SetPressed(1).
    virtual void Press();
    // SetPressed(0); a release inside then posts the command.
    virtual void Release(bool inside);

    int32_t Pressed() const { return fPressed; }
    // The command posted by a click; the molecule owns and deletes it.
    void SetCommand(UUOwned<MMCommand> command) { fCommand = command; }
    MMCommand* Command() const { return fCommand.Get(); }
    MMGenericButtonInterpreter* Interpreter() const { return fInterpreterAddress; }

protected:
    MMGenericButtonMolecule();

    // Queues a clone of the command when one is set.
    void PostCommand() const;

    // The interpreter moves to the visual shown and back (see the header
    // comment); exactly one of the core and one visual holds it.
    std::unique_ptr<MMMouseInterpreter> LendInterpreter();
    void TakeBackInterpreter(std::unique_ptr<MMMouseInterpreter> interpreter);

private:
    int32_t fPressed = 0;
    UUOwned<MMCommand> fCommand;
    std::unique_ptr<MMMouseInterpreter> fInterpreter; // null while lent
    MMGenericButtonInterpreter* fInterpreterAddress = nullptr;
};

class MMGenericButtonInterpreter : public MMMouseInterpreter {
public:
    explicit MMGenericButtonInterpreter(MMGenericButtonMolecule* molecule);

    // A went-down sample inside presses; the next went-up sample releases,
    // inside or not. True (keep the mouse) while pressed.
    bool HandleEvent(const MMMouseEvent& event) override;

    int32_t IsPressed() const { return fPressed; }

private:
    int32_t fPressed = 0;
    MMGenericButtonMolecule* fMolecule; // not owned: the molecule owns this
};

class MMGenericCheckableButtonMolecule : public virtual MMGenericButtonMolecule {
public:
    // Stores the flag.
    virtual void SetChecked(int32_t checked);
    int32_t Checked() const { return fChecked; }

protected:
    MMGenericCheckableButtonMolecule() = default;

private:
    int32_t fChecked = 0;
};

class MMGenericCheckBoxMolecule : public MMGenericCheckableButtonMolecule {
public:
    // Inside: toggles the flag (through SetChecked), then comes up and posts
    // the command. Outside: only comes up.
    void Release(bool inside) override;

protected:
    MMGenericCheckBoxMolecule() = default;
};

class MMGenericRadioButtonMolecule : public MMGenericCheckableButtonMolecule {
public:
    // Leaves its group.
    ~MMGenericRadioButtonMolecule() override;

    // Inside: checks the button when it is not checked (a click never
    // unchecks a radio button), then as the check box.
    void Release(bool inside) override;
    // Checking unchecks every other checked member of the ring (through
    // their own SetChecked); checking a checked button changes nothing.
    void SetChecked(int32_t checked) override;

    // Splices the other button's whole ring into this one's, each member
    // directly behind this button. Nothing when other is null or already in
    // this ring.
    void JoinGroup(MMGenericRadioButtonMolecule* other);
    // Unlinks this button; it becomes a ring of itself.
    void LeaveGroup();
    MMGenericRadioButtonMolecule* NextInGroup() const { return fNext; }
    bool IsInGroupOf(const MMGenericRadioButtonMolecule* other) const;

protected:
    MMGenericRadioButtonMolecule() = default;

private:
    MMGenericRadioButtonMolecule* fNext = this; // the ring: a new button is a ring of itself
};

class MMButtonMoleculeWithExclusiveVisuals : public virtual MMGenericButtonMolecule {
public:
    // Deletes every visual once, also one given more than once.
    ~MMButtonMoleculeWithExclusiveVisuals() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    MMVisual* CurrentVisual() const override { return fCurrent; }

    // Shows visual number index instead of the current one; an index outside
    // the set changes nothing.
    void ShowVisual(int16_t index);
    int16_t VisualCount() const { return static_cast<int16_t>(fVisuals.size()); }
    MMVisual* Visual(int16_t index) const;
    MMVisualEnclosure* Enclosure() const { return fEnclosure; }

protected:
    // Takes ownership of the visuals, in index order; the first is current.
    explicit MMButtonMoleculeWithExclusiveVisuals(std::initializer_list<MMVisual*> visuals);

private:
    // Takes the current visual out of the old enclosure, lends the
    // interpreter to the new visual and places it in the new enclosure.
    void Swap(MMVisualEnclosure* enclosure, MMVisual* visual);

    MMVisualEnclosure* fEnclosure = nullptr;
    MMVisual* fCurrent = nullptr;
    std::vector<MMVisual*> fVisuals;              // by index; may repeat a visual
    std::vector<std::unique_ptr<MMVisual>> fOwned; // each visual once
};

class MMStandardButtonMolecule : public MMButtonMoleculeWithExclusiveVisuals {
public:
    // Owns the visuals (the same one may be given twice).
    MMStandardButtonMolecule(MMVisual* up, MMVisual* pressed);

    // Shows visual 0 up, 1 pressed.
    void SetPressed(int32_t state) override;
};

class MMStandardCheckBoxMolecule : public MMGenericCheckBoxMolecule, public MMButtonMoleculeWithExclusiveVisuals {
public:
    // Owns the visuals, in index order.
    MMStandardCheckBoxMolecule(MMVisual* uncheckedUp, MMVisual* uncheckedPressed, MMVisual* checkedUp,
                               MMVisual* checkedPressed);

    // Both show visual pressed + 2 x checked.
    void SetPressed(int32_t state) override;
    void SetChecked(int32_t checked) override;
};

class MMStandardRadioButtonMolecule : public MMGenericRadioButtonMolecule,
                                      public MMButtonMoleculeWithExclusiveVisuals {
public:
    MMStandardRadioButtonMolecule(MMVisual* uncheckedUp, MMVisual* uncheckedPressed, MMVisual* checkedUp,
                                  MMVisual* checkedPressed);

    void SetPressed(int32_t state) override;
    // The radio rules, then the visual (also when nothing changed).
    void SetChecked(int32_t checked) override;
};

} // namespace tavik
