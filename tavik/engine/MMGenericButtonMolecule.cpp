/*
 * Turns mouse samples into button presses, posted commands and changes of the visual shown. The
 * interpreter, held by the current visual, runs the hit test and calls Press or Release, which go
 * through the virtual SetPressed and SetChecked. The standard classes override these to store the
 * state and then pick a visual, and Swap moves the interpreter along with it. Radio buttons are
 * linked in a singly linked ring, which SetChecked walks to uncheck the others.
 */
#include "tavik/engine/MMGenericButtonMolecule.h"

#include "tavik/engine/MMVisual.h"

#include <algorithm>

namespace tavik {

namespace {

// The look classes' visual index: pressed state + 2 x checked. Any non-zero
// value counts as set, so that an odd value passed to a setter cannot pick a
// visual outside the set.
int16_t LookIndex(int32_t pressed, int32_t checked) {
    // Pressed 1 and checked 1 give 1 + 2 = 3, the checked pressed visual; pressed 2 and checked 0
    // give 1.
    return static_cast<int16_t>((pressed != 0 ? 1 : 0) + (checked != 0 ? 2 : 0));
}

} // namespace

// --- MMGenericButtonMolecule

MMGenericButtonMolecule::MMGenericButtonMolecule()
    : fInterpreter(std::make_unique<MMGenericButtonInterpreter>(this)) {
    // The plain address is kept because fInterpreter is null while a visual holds the interpreter,
    // and Interpreter() must still answer then.
    fInterpreterAddress = static_cast<MMGenericButtonInterpreter*>(fInterpreter.get());
}

MMGenericButtonMolecule::~MMGenericButtonMolecule() = default;

void MMGenericButtonMolecule::SetPressed(int32_t state) { fPressed = state; }

bool MMGenericButtonMolecule::HitTest(const MMMouseEvent& event) const {
    const MMVisual* visual = CurrentVisual();
    if (visual == nullptr) {
        return false;
    }
    // The point the enclosure's own hit search would test.
    MMShortPoint point{event.x, event.y};
    // Without an enclosure the event's point is tested unconverted.
    if (const MMVisualEnclosure* enclosure = visual->Enclosure()) {
        point = enclosure->GlobalToLocal(point);
    }
    return visual->ContainsPoint(point);
}

void MMGenericButtonMolecule::Press() { SetPressed(1); }

void MMGenericButtonMolecule::Release(bool inside) {
    SetPressed(0);
    if (inside) {
        PostCommand();
    }
}

void MMGenericButtonMolecule::PostCommand() const {
    if (fCommand.IsSet()) {
        fCommand->Post();
    }
}

std::unique_ptr<MMMouseInterpreter> MMGenericButtonMolecule::LendInterpreter() { return std::move(fInterpreter); }

void MMGenericButtonMolecule::TakeBackInterpreter(std::unique_ptr<MMMouseInterpreter> interpreter) {
    // A null is ignored, so a visual that hands nothing back cannot wipe out an interpreter the
    // core already holds.
    if (interpreter != nullptr) {
        fInterpreter = std::move(interpreter);
    }
}

// --- MMGenericButtonInterpreter

MMGenericButtonInterpreter::MMGenericButtonInterpreter(MMGenericButtonMolecule* molecule)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fMolecule(molecule) {}

bool MMGenericButtonInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (fPressed == 0 && (event.flags & kMouseWentDown) != 0 && fMolecule->HitTest(event)) {
        // In the standard looks this call moves the interpreter from one visual to another while
        // its own HandleEvent is running. That works because only the ownership moves; the object
        // stays alive at the same address.
        fMolecule->Press();
        fPressed = 1;
    }
    // Not an else: a sample that saw the button go down and up again is a
    // whole click.
    if (fPressed != 0 && (event.flags & kMouseWentUp) != 0) {
        // Tested before Release, which can show another visual: the click is judged against the
        // visual the user sees pressed.
        const bool inside = fMolecule->HitTest(event);
        fPressed = 0;
        fMolecule->Release(inside);
    }
    return fPressed != 0;
}

// --- check boxes and radio buttons

void MMGenericCheckableButtonMolecule::SetChecked(int32_t checked) { fChecked = checked; }

void MMGenericCheckBoxMolecule::Release(bool inside) {
    if (inside) {
        // The flag changes while the button is still pressed. A standard check box that starts
        // unchecked goes from visual 1 to 1 + 2 = 3 here, and SetPressed(0) then shows 2. The
        // command is posted last, when both states are final.
        SetChecked(Checked() == 0 ? 1 : 0);
    }
    SetPressed(0);
    if (inside) {
        PostCommand();
    }
}

// Without this the previous ring member would keep a pointer to a deleted button.
MMGenericRadioButtonMolecule::~MMGenericRadioButtonMolecule() { LeaveGroup(); }

void MMGenericRadioButtonMolecule::Release(bool inside) {
    // A click on a checked button skips this but still posts the command below.
    if (inside && Checked() == 0) {
        SetChecked(1);
    }
    SetPressed(0);
    if (inside) {
        PostCommand();
    }
}

void MMGenericRadioButtonMolecule::SetChecked(int32_t checked) {
    if (checked != 0 && Checked() != 0) {
        return;
    }
    MMGenericCheckableButtonMolecule::SetChecked(checked);
    if (Checked() == 0) {
        return;
    }
    // The walk starts behind this button and stops on reaching it, so its own flag stays set and a
    // ring of one does nothing. Each SetChecked(0) returns before this loop, so the calls do not
    // spread round the ring again.
    for (MMGenericRadioButtonMolecule* member = fNext; member != this; member = member->fNext) {
        if (member->Checked() != 0) {
            member->SetChecked(0);
        }
    }
}

bool MMGenericRadioButtonMolecule::IsInGroupOf(const MMGenericRadioButtonMolecule* other) const {
    const MMGenericRadioButtonMolecule* member = this;
    do {
        if (member == other) {
            return true;
        }
        // A null other matches no member, so the walk goes once round and ends in false.
        member = member->fNext;
    } while (member != this);
    return false;
}

void MMGenericRadioButtonMolecule::JoinGroup(MMGenericRadioButtonMolecule* other) {
    // Splicing a member of our own ring would cut the ring into two.
    if (other == nullptr || IsInGroupOf(other)) {
        return;
    }
    MMGenericRadioButtonMolecule* member = other;
    do {
        // The old link is read before it is overwritten. With this = A in the ring A, B and other
        // = X in the ring X, Y, the first pass gives A, X, B and the second A, Y, X, B; the saved
        // link then leads back to X and the loop ends.
        MMGenericRadioButtonMolecule* next = member->fNext;
        member->fNext = fNext;
        fNext = member;
        member = next;
    } while (member != other);
}

void MMGenericRadioButtonMolecule::LeaveGroup() {
    MMGenericRadioButtonMolecule* previous = this;
    // The ring has no back links, so the predecessor is found by going all the way round. A ring
    // of one stops at once and stays as it is.
    while (previous->fNext != this) {
        previous = previous->fNext;
    }
    previous->fNext = fNext;
    fNext = this;
}

// --- MMButtonMoleculeWithExclusiveVisuals

MMButtonMoleculeWithExclusiveVisuals::MMButtonMoleculeWithExclusiveVisuals(std::initializer_list<MMVisual*> visuals)
    : fVisuals(visuals) {
    for (MMVisual* visual : fVisuals) {
        const bool owned = std::any_of(fOwned.begin(), fOwned.end(),
                                       [visual](const std::unique_ptr<MMVisual>& v) { return v.get() == visual; });
        // A null visual keeps its place in fVisuals, so the later indexes hold, but it is not
        // owned.
        if (visual != nullptr && !owned) {
            fOwned.emplace_back(visual);
        }
    }
    if (!fVisuals.empty()) {
        // There is no enclosure yet, but this already lends the interpreter to the first visual.
        // The virtual base is built before this class, so the interpreter exists by now.
        Swap(nullptr, fVisuals.front());
    }
}

MMButtonMoleculeWithExclusiveVisuals::~MMButtonMoleculeWithExclusiveVisuals() {
    // The core deletes the interpreter; the visual must not.
    if (fCurrent != nullptr) {
        // The visuals in fOwned are destroyed after this body and the virtual base after them, so
        // the interpreter must be back in the core now.
        TakeBackInterpreter(fCurrent->TakeMouseInterpreter());
    }
}

MMVisual* MMButtonMoleculeWithExclusiveVisuals::Visual(int16_t index) const {
    return index >= 0 && index < VisualCount() ? fVisuals[static_cast<size_t>(index)] : nullptr;
}

// Passing the current visual changes only the enclosure; the interpreter stays where it is.
void MMButtonMoleculeWithExclusiveVisuals::AddToEnclosure(MMVisualEnclosure* enclosure) { Swap(enclosure, fCurrent); }

void MMButtonMoleculeWithExclusiveVisuals::RemoveFromEnclosure(MMVisualEnclosure*) { Swap(nullptr, fCurrent); }

void MMButtonMoleculeWithExclusiveVisuals::ShowVisual(int16_t index) {
    if (index < 0 || index >= VisualCount()) {
        return;
    }
    Swap(fEnclosure, fVisuals[static_cast<size_t>(index)]);
}

void MMButtonMoleculeWithExclusiveVisuals::Swap(MMVisualEnclosure* enclosure, MMVisual* visual) {
    // This needs the old enclosure and the old visual, so it must run before either field is
    // overwritten.
    if (fEnclosure != nullptr && fCurrent != nullptr) {
        fEnclosure->RemoveVisual(fCurrent);
    }
    fEnclosure = enclosure;
    if (visual != fCurrent) {
        if (fCurrent != nullptr) {
            // There is only one interpreter, so it must come back before LendInterpreter can hand
            // it to the next visual.
            TakeBackInterpreter(fCurrent->TakeMouseInterpreter());
        }
        fCurrent = visual;
        if (fCurrent != nullptr) {
            fCurrent->SetMouseInterpreter(LendInterpreter());
        }
    }
    // Added last, so the visual already holds the interpreter when it enters the enclosure. An
    // unchanged visual is also taken out and added again.
    if (fEnclosure != nullptr && fCurrent != nullptr) {
        fEnclosure->AddVisual(fCurrent);
    }
}

// --- the standard looks

MMStandardButtonMolecule::MMStandardButtonMolecule(MMVisual* up, MMVisual* pressed)
    : MMButtonMoleculeWithExclusiveVisuals({up, pressed}) {}

void MMStandardButtonMolecule::SetPressed(int32_t state) {
    MMGenericButtonMolecule::SetPressed(state);
    // Checked is fixed at 0, which keeps the index at 0 or 1, the two visuals of a push button.
    ShowVisual(LookIndex(state, 0));
}

MMStandardCheckBoxMolecule::MMStandardCheckBoxMolecule(MMVisual* uncheckedUp, MMVisual* uncheckedPressed,
                                                       MMVisual* checkedUp, MMVisual* checkedPressed)
    : MMButtonMoleculeWithExclusiveVisuals({uncheckedUp, uncheckedPressed, checkedUp, checkedPressed}) {}

void MMStandardCheckBoxMolecule::SetPressed(int32_t state) {
    MMGenericButtonMolecule::SetPressed(state);
    ShowVisual(LookIndex(state, Checked()));
}

void MMStandardCheckBoxMolecule::SetChecked(int32_t checked) {
    MMGenericCheckBoxMolecule::SetChecked(checked);
    ShowVisual(LookIndex(Pressed(), checked));
}

MMStandardRadioButtonMolecule::MMStandardRadioButtonMolecule(MMVisual* uncheckedUp, MMVisual* uncheckedPressed,
                                                             MMVisual* checkedUp, MMVisual* checkedPressed)
    : MMButtonMoleculeWithExclusiveVisuals({uncheckedUp, uncheckedPressed, checkedUp, checkedPressed}) {}

void MMStandardRadioButtonMolecule::SetPressed(int32_t state) {
    MMGenericButtonMolecule::SetPressed(state);
    ShowVisual(LookIndex(state, Checked()));
}

void MMStandardRadioButtonMolecule::SetChecked(int32_t checked) {
    MMGenericRadioButtonMolecule::SetChecked(checked);
    // This also runs when another ring member unchecks this button: unpressed, it goes from visual
    // 2 to 0.
    ShowVisual(LookIndex(Pressed(), Checked()));
}

} // namespace tavik
