/*
 * Both HandleEvent methods pass the event to one shared routine, Track, and differ only in the
 * lambda it runs on a press: one fires the base class's command, the other executes the click
 * command on the spot. Track keeps the state of the gesture in fTracking and ignores events until
 * a button goes down. The click command reads the clock, works out the count from the time of the
 * previous press and posts the matching command. Its history lasts from one gesture to the next,
 * since the clicks of a double click are separate gestures.
 */
#include "tavik/text/TextMouseInterpreter.h"

#include "platform/Clock.h"
#include "tavik/engine/MMVisual.h"

namespace tavik {

namespace {
// A last-click time so far back that the first press is always a single one.
constexpr int32_t kNoClickYet = -999999;
} // namespace

// --- click counting ------------------------------------------------------

MMTripleClickProcessor::MMTripleClickProcessor(MMStageBase* stage, int32_t intervalMs)
    : MMCommand("Triple click", stage), fInterval(intervalMs), fLastClickTime(kNoClickYet), fClickCount(0) {}

MMTripleClickProcessor::MMTripleClickProcessor(const MMTripleClickProcessor& other)
    : MMCommand(other), fInterval(other.fInterval), fLastClickTime(kNoClickYet), fClickCount(0) {}

void MMTripleClickProcessor::Execute() {
    const auto now = static_cast<int32_t>(plat::Milliseconds());
    // In 64 bits, so that the first press's sum cannot overflow.
    if (int64_t{now} >= int64_t{fLastClickTime} + fInterval) {
        // With an interval of 500, presses at 1000, 1400, 1800 and 2200 count 1, 2, 3 and 1; a
        // press at 1500 after one at 1000 is exactly 500 later and counts 1.
        fClickCount = 1;
    } else if (++fClickCount > 3) {
        fClickCount = 1;
    }
    HandleClicks(fClickCount);
    // The time read at the top is stored, so whatever time HandleClicks takes counts towards the
    // interval.
    fLastClickTime = now;
}

MMTripleClickCommand::MMTripleClickCommand(MMStageBase* stage, int32_t intervalMs)
    : MMTripleClickProcessor(stage, intervalMs) {}

MMTripleClickCommand::MMTripleClickCommand(MMStageBase* stage, UUOwned<MMCommand> single, UUOwned<MMCommand> dbl,
                                           UUOwned<MMCommand> triple, int32_t intervalMs)
    : MMTripleClickProcessor(stage, intervalMs), fSingle(single), fDouble(dbl), fTriple(triple) {}

MMTripleClickCommand::~MMTripleClickCommand() = default;

UUOwned<MMCommand> MMTripleClickCommand::Clone() const {
    auto copy = [](const UUOwned<MMCommand>& command) {
        // An empty slot stays empty in the clone, which then posts nothing for that count either.
        return command.IsSet() ? command->Clone() : UUOwned<MMCommand>();
    };
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1) MMTripleClickCommand(
        Stage(), copy(fSingle), copy(fDouble), copy(fTriple), fInterval));
}

void MMTripleClickCommand::HandleClicks(int16_t count) {
    const UUOwned<MMCommand>& command = count == 2 ? fDouble : (count == 3 ? fTriple : fSingle);
    if (command.IsSet()) {
        command->Post();
    }
}

// --- interpreters --------------------------------------------------------

TextEditMouseInterpreter::TextEditMouseInterpreter(MMVisual* textVisual, UUOwned<MMCommand> press,
                                                   UUOwned<MMCommand> release, MMCursorHandle* cursor,
                                                   ClickLocationCallback* callback)
    : MMMouseInterpreter(press, cursor), fCallback(callback), fTextVisual(textVisual), fRelease(release) {}

TextEditMouseInterpreter::~TextEditMouseInterpreter() = default;

MMShortPoint TextEditMouseInterpreter::LocalPoint(const MMMouseEvent& event) const {
    const MMShortPoint point{event.x, event.y};
    // The enclosure is looked up for each event, so a change of visual takes effect with the next
    // one; without a visual or an enclosure the event's own coordinates are used.
    MMVisualEnclosure* enclosure = fTextVisual != nullptr ? fTextVisual->Enclosure() : nullptr;
    return enclosure != nullptr ? enclosure->GlobalToLocal(point) : point;
}

template <class OnPress>
bool TextEditMouseInterpreter::Track(const MMMouseEvent& event, OnPress pressed) {
    const MMShortPoint point = LocalPoint(event);
    // While the button is held every event is reported, and a further press neither fires again
    // nor restarts the gesture.
    if (fTracking != 0) {
        if (fCallback != nullptr) {
            fCallback->ClickAt(point.x, point.y);
        }
        if ((event.flags & kMouseWentUp) != 0) {
            if (fRelease.IsSet()) {
                fRelease->Post();
            }
            fTracking = 0;
            return false;
        }
    } else if ((event.flags & kMouseWentDown) != 0) {
        if (fCallback != nullptr) {
            fCallback->ClickAt(point.x, point.y);
        }
        pressed();
        // Set last, so IsTracking still answers false during the callback and the press action.
        fTracking = 1;
    }
    return fTracking != 0;
}

bool TextEditMouseInterpreter::HandleEvent(const MMMouseEvent& event) {
    return Track(event, [this] { Fire(); });
}

TripleClickMouseInterpreter::TripleClickMouseInterpreter(MMStageBase* stage, MMVisual* textVisual,
                                                         UUOwned<MMCommand> single, UUOwned<MMCommand> release,
                                                         UUOwned<MMCommand> dbl, UUOwned<MMCommand> triple,
                                                         MMCursorHandle* cursor, ClickLocationCallback* callback)
    : TextEditMouseInterpreter(textVisual, UUOwned<MMCommand>(), release, cursor, callback),
      fClickCommand(new (ALObjectAllocator, 1) MMTripleClickCommand(stage, single, dbl, triple, kTripleClickMs)) {}

TripleClickMouseInterpreter::~TripleClickMouseInterpreter() = default;

bool TripleClickMouseInterpreter::HandleEvent(const MMMouseEvent& event) {
    return Track(event, [this] {
        if (fClickCommand.IsSet()) {
            fClickCommand->PostNow();
        }
    });
}

} // namespace tavik
