/*
 * Moves the keyboard focus between molecules and sorts clicks into single and double ones.
 * SetFocus makes the old holder give up the focus before the new one gains it. Execute compares
 * the clock with the previous click's time and passes the verdict to HandleClick, which posts a
 * command.
 */
#include "tavik/engine/MMFocusManager.h"

#include "platform/Clock.h"

namespace tavik {

namespace {
// Far enough back that, for clock values from 0 up, the first click is single: -999999 + 500 =
// -999499.
constexpr int32_t kNoClickYet = -999999;
constexpr int32_t kAfterDoubleClick = -9999999;
} // namespace

void MMFocusableMolecule::RemoveFromEnclosure(MMVisualEnclosure* /*enclosure*/) {
    // A molecule without the focus stops here, so removing it cannot take the focus from another
    // holder.
    if (!IsFocused()) {
        return;
    }
    MMFocusManager& manager = MMFocusManager::Global();
    MMFocusableMolecule* holder = manager.Focused();
    if (holder == nullptr || holder->LoseFocus()) {
        manager.Clear();
    }
}

void MMFocusableMolecule::GainFocus() { fFocused = 1; }

bool MMFocusableMolecule::LoseFocus() {
    fFocused = 0;
    return true;
}

bool MMFocusableMolecule::HandleChar(int32_t /*character*/) { return false; }

bool MMFocusableMolecule::HandleKeyDown(int32_t /*key*/) { return false; }

MMFocusManager& MMFocusManager::Global() {
    static MMFocusManager manager;
    return manager;
}

int32_t MMFocusManager::SetFocus(MMFocusableMolecule* molecule) {
    if (fFocused != nullptr && !fFocused->LoseFocus()) {
        return 0;
    }
    fFocused = molecule;
    if (molecule != nullptr) {
        molecule->GainFocus();
    }
    return 1;
}

bool MMFocusManager::HandleChar(int32_t character) {
    return fFocused != nullptr && fFocused->HandleChar(character);
}

bool MMFocusManager::HandleKeyDown(int32_t key) { return fFocused != nullptr && fFocused->HandleKeyDown(key); }

UUOwned<MMCommand> MMFocusManager::MakeSetFocusCommand(MMStageBase* stage, MMFocusableMolecule* molecule) {
    return MakeClassCommand("set focus", stage, this, &MMFocusManager::SetFocusFromCommand, molecule);
}

MMDoubleClickProcessor::MMDoubleClickProcessor(MMStageBase* stage, int32_t intervalMs)
    : MMCommand("double click", stage), fInterval(intervalMs), fLastClick(kNoClickYet) {}

MMDoubleClickProcessor::MMDoubleClickProcessor(const MMDoubleClickProcessor& other)
    : MMCommand(other), fInterval(other.fInterval), fLastClick(kNoClickYet) {}

void MMDoubleClickProcessor::Execute() {
    // With an interval of 500 and a last click at 1000, a click at 1499 is double and one at 1500
    // is single.
    const auto now = static_cast<int32_t>(plat::Milliseconds());
    // In 64 bits, so that the first click's sum cannot overflow.
    const bool isDouble = int64_t{now} < int64_t{fLastClick} + fInterval;
    HandleClick(isDouble);
    // Clicks at 1000, 1300 and 1400 give single, double, single: the double click leaves no time
    // for the third to pair with.
    fLastClick = isDouble ? kAfterDoubleClick : now;
}

MMDoubleClickCommand::MMDoubleClickCommand(MMStageBase* stage, int32_t intervalMs)
    : MMDoubleClickProcessor(stage, intervalMs) {}

MMDoubleClickCommand::MMDoubleClickCommand(MMStageBase* stage, UUOwned<MMCommand> single, UUOwned<MMCommand> dbl,
                                           int32_t intervalMs)
    : MMDoubleClickProcessor(stage, intervalMs), fSingle(single), fDouble(dbl) {}

MMDoubleClickCommand::~MMDoubleClickCommand() = default;

UUOwned<MMCommand> MMDoubleClickCommand::Clone() const {
    UUOwned<MMCommand> single = fSingle.IsSet() ? fSingle->Clone() : UUOwned<MMCommand>();
    UUOwned<MMCommand> dbl = fDouble.IsSet() ? fDouble->Clone() : UUOwned<MMCommand>();
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1) MMDoubleClickCommand(Stage(), single, dbl, fInterval));
}

// The first click posts its command without waiting for a second, so a double click posts the
// single command and then the double one.
void MMDoubleClickCommand::HandleClick(bool isDouble) {
    const UUOwned<MMCommand>& command = isDouble ? fDouble : fSingle;
    if (command.IsSet()) {
        command->Post();
    }
}

void FireCommand(MMCommand& command) {
    // Post queues a clone, and a clone starts with no previous click, so posted copies would take
    // each click as single.
    if (auto* clicks = dynamic_cast<MMDoubleClickProcessor*>(&command)) {
        clicks->PostNow();
    } else {
        command.Post();
    }
}

} // namespace tavik
