/*
 * Plays a scripted animation as a small interpreter. The constructor loads and checks the rows and
 * builds the picture layers, StartAt sets fPC behind a label and wakes the thread, and each thread
 * step calls Advance. Advance runs rows from fPC, changing layers and posting cue commands, until
 * a frame still has time left, then sleeps until fDue. Because the script was checked at load,
 * Advance indexes layers and follows gotos without testing them again.
 */
#include "tavik/engine/MMAnimationMolecule.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMScriptTable.h"

#include <algorithm>
#include <cstdint>

namespace tavik {

namespace {

// A realtime animation further behind than this starts its timing afresh
// rather than racing through the frames it missed.
constexpr int32_t kMaxBehindMs = 1000;

const void* CueKey(int16_t cue) { return reinterpret_cast<const void*>(static_cast<intptr_t>(cue)); }

int32_t PictureOfRow(int16_t value) {
    // Goes through uint16_t so that picture ids from 0x8000 up stay positive: a row value of -2
    // becomes 65534, while -1 is 0xFFFF, the hide mark.
    const auto id = static_cast<uint16_t>(value);
    return id == 0xFFFF ? -1 : id;
}

} // namespace

// --- MMAnimationLayer ---------------------------------------------------------

MMAnimationLayer::MMAnimationLayer(int16_t layer, int32_t firstPicture, MMShortPoint firstOffset, MMShortPoint origin)
    : MMPictureVisual(firstPicture, MMShortPoint{0, 0}, layer), fFirstPicture(firstPicture), fFirstOffset(firstOffset),
      fPictureID(firstPicture), fOffset(firstOffset), fOrigin(origin) {
    MoveTo(Place());
    SetHidden(firstPicture < 0);
}

MMShortPoint MMAnimationLayer::Place() const {
    // The shorts add as int, so 32000 + 1000 reaches ClampToShort as 33000 instead of wrapping
    // first.
    return MMShortPoint{ClampToShort(fOrigin.x + fOffset.x), ClampToShort(fOrigin.y + fOffset.y)};
}

void MMAnimationLayer::ShowFrame(int32_t pictureID, MMShortPoint offset) {
    if (pictureID < 0) {
        SetHidden(true);
        // Forgetting the picture makes the next visible frame call SetPicture even when it shows
        // the same picture as before.
        fPictureID = -1;
        return;
    }
    if (pictureID != fPictureID) {
        SetPicture(pictureID);
        fPictureID = pictureID;
    }
    fOffset = offset;
    SetPosition(Place());
    SetHidden(false);
}

void MMAnimationLayer::SetOrigin(MMShortPoint origin) {
    fOrigin = origin;
    SetPosition(Place());
}

// --- the thread -----------------------------------------------------------------

class MMAnimationMolecule::Thread final : public MMLightweightThread {
public:
    Thread(MMAnimationMolecule& molecule, MMStageBase* stage)
        : MMLightweightThread("Animation Thread", stage), fMolecule(molecule) {}

    bool StepBody() override {
        // The final slice of a terminated thread does nothing.
        if (State() == kTerminating) {
            // Leaving before Advance keeps a stopped animation from changing a layer or posting
            // its end command.
            return false;
        }
        return fMolecule.Advance();
    }

private:
    MMAnimationMolecule& fMolecule;
};

// --- MMAnimationMolecule ------------------------------------------------------

MMAnimationMolecule::MMAnimationMolecule(int32_t animationID, MMAnimationMode mode)
    : fMode(mode), fThread(std::make_unique<Thread>(*this, EngineStage::Current())) {
    fValid = ReadScript(animationID) && CheckAnimationScript(fRows);
    if (!fValid) {
        // With no rows, HasLabel and StartAt find nothing; with no layers, the enclosure and
        // position methods loop over nothing.
        fRows.clear();
        return;
    }
    int32_t layerCount = 0;
    for (const AnimationRow& row : fRows) {
        if (row.type == kAnimationFrame) {
            layerCount = std::max(layerCount, row.values[0] + 1);
        }
    }
    // Frames on layers 0 and 3 alone give four layers; 1 and 2 have no frame row, get picture -1
    // and start hidden.
    for (int32_t i = 0; i < layerCount; ++i) {
        // The first frame row of the layer, if any.
        auto first = std::find_if(fRows.begin(), fRows.end(),
                                  [i](const AnimationRow& r) { return r.type == kAnimationFrame && r.values[0] == i; });
        const int32_t picture = first != fRows.end() ? PictureOfRow(first->values[1]) : -1;
        const MMShortPoint offset =
            first != fRows.end() ? MMShortPoint{first->values[2], first->values[3]} : MMShortPoint{};
        fLayers.push_back(std::make_unique<MMAnimationLayer>(static_cast<int16_t>(i), picture, offset, fPosition));
    }
}

// Members are destroyed in reverse order of declaration, so both command members would go before
// the thread that posts them.
MMAnimationMolecule::~MMAnimationMolecule() {
    // Out of the scheduler before anything the thread reaches goes.
    fThread->StopIfScheduled();
}

bool MMAnimationMolecule::ReadScript(int32_t animationID) {
    const MMScriptTable table(animationID, kAnimationRowSize);
    if (table.RowCount() <= 0) {
        return false;
    }
    fRows.resize(static_cast<size_t>(table.RowCount()));
    for (int32_t r = 0; r < table.RowCount(); ++r) {
        AnimationRow& row = fRows[static_cast<size_t>(r)];
        row.type = table.ShortAt(r, 0);
        for (int32_t v = 0; v < 5; ++v) {
            // The type takes bytes 0 and 1; value 4 is read at 2 + 2 * 4 = 10, the last short of
            // the 12-byte row.
            row.values[v] = table.ShortAt(r, 2 + 2 * v);
        }
    }
    return true;
}

void MMAnimationMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) {
        return;
    }
    for (const auto& layer : fLayers) {
        enclosure->AddVisual(layer.get());
    }
}

void MMAnimationMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) {
        return;
    }
    for (const auto& layer : fLayers) {
        enclosure->RemoveVisual(layer.get());
    }
}

bool MMAnimationMolecule::HasLabel(int16_t label) const { return FindAnimationLabel(fRows, label) >= 0; }

bool MMAnimationMolecule::StartAt(int16_t label) {
    const int32_t row = FindAnimationLabel(fRows, label);
    if (row < 0) {
        return false;
    }
    fPC = row + 1;
    fDue = fThread->Stage() != nullptr ? fThread->Stage()->Now() : 0;
    if (fThread->State() == MMAbstractThread::kInactive) {
        fThread->Activate();
    } else {
        // A thread asleep on a long frame would otherwise begin the new rows only when that frame
        // ran out.
        fThread->WakeNow();
    }
    return true;
}

void MMAnimationMolecule::Stop() { fThread->StopIfScheduled(); }

bool MMAnimationMolecule::IsPlaying() const { return fThread->IsScheduled(); }

void MMAnimationMolecule::SetEndCommand(UUOwned<MMCommand> command) { fEndCommand = command; }

void MMAnimationMolecule::SetCommand(int16_t cue, UUOwned<MMCommand> command) {
    fCueCommands.Remove(CueKey(cue));
    if (command.IsSet()) {
        fCueCommands.Add(CueKey(cue), command);
    }
}

void MMAnimationMolecule::SetPosition(MMShortPoint point) {
    fPosition = point;
    for (const auto& layer : fLayers) {
        layer->SetOrigin(point);
    }
}

void MMAnimationMolecule::SetLayer(int16_t layer) {
    // Shifting by the difference keeps the stacking: layers 0, 1, 2 become 10, 11, 12 after
    // SetLayer(10) and 5, 6, 7 after a later SetLayer(5).
    const int32_t change = layer - fLayer;
    fLayer = layer;
    for (const auto& visual : fLayers) {
        visual->SetLayer(ClampToShort(visual->Layer() + change));
    }
}

void MMAnimationMolecule::SetOrder(int16_t value) { fThread->SetOrder(value); }

int32_t MMAnimationMolecule::Order() const { return fThread->Priority(); }

MMAnimationLayer* MMAnimationMolecule::LayerVisual(int32_t i) const {
    return i >= 0 && i < LayerCount() ? fLayers[static_cast<size_t>(i)].get() : nullptr;
}

bool MMAnimationMolecule::Advance() {
    const int32_t now = fThread->Stage()->Now();
    if (fMode == kAnimationRealtime && now - fDue > kMaxBehindMs) {
        fDue = now;
    }
    // A checked script reaches a lasting frame or its end within a pass over
    // its rows; a realtime catch-up passes at most a second of frames.
    while (fPC >= 0 && fPC < static_cast<int32_t>(fRows.size())) {
        // fPC moves on before the row runs, so a frame that sleeps resumes at the row after it,
        // and a goto can overwrite it.
        const AnimationRow& row = fRows[static_cast<size_t>(fPC++)];
        switch (row.type) {
        case kAnimationFrame: {
            fLayers[static_cast<size_t>(row.values[0])]->ShowFrame(PictureOfRow(row.values[1]),
                                                                  MMShortPoint{row.values[2], row.values[3]});
            const int32_t duration = row.values[4];
            if (duration > 0) {
                // Realtime counts from the due time: with fDue 1000, now 1250 and 100 ms frames,
                // one step passes the frames ending at 1100 and 1200 and sleeps on the one ending
                // at 1300. Paced counts from now, so the first lasting frame ends the step.
                fDue = fMode == kAnimationRealtime ? fDue + duration : now + duration;
                if (fDue > now) {
                    fThread->SleepUntil(fDue);
                    return true;
                }
            }
            break;
        }
        case kAnimationCue:
            fCueCommands.PostFor(CueKey(row.values[0]));
            break;
        case kAnimationGoto:
            // The script check guarantees that the label exists; a -1 here would turn into row 0.
            fPC = FindAnimationLabel(fRows, row.values[0]) + 1;
            break;
        case kAnimationEnd:
            Ended();
            return false;
        default: // labels
            break;
        }
    }
    Ended();
    return false;
}

void MMAnimationMolecule::Ended() {
    fPC = static_cast<int32_t>(fRows.size());
    if (fEndCommand.IsSet()) {
        // Posting rather than running the command lets it call StartAt without re-entering
        // Advance.
        fEndCommand->Post();
    }
}

} // namespace tavik
