/*
 * Shows a scene by building its molecules into an enclosure and ends it by taking them out and
 * deleting them, with a wait cursor covering the gap between two scenes. Stop begins the wait and
 * the next Start, usually of another scene, ends it, so the pending flag is shared by all scenes
 * rather than kept per object. Mouse events are resolved through the enclosure, while characters
 * and keys go straight to the focus manager.
 */
#include "tavik/engine/MMScene.h"

#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMFocusManager.h"
#include "tavik/engine/MMVisual.h"

#include <algorithm>

namespace tavik {

namespace {
// Whether a stopped scene left a wait that the next start ends.
bool gWaitPending = false;
} // namespace

MMScene::~MMScene() { DeleteMolecules(); }

void MMScene::Start(MMVisualEnclosure* enclosure) {
    // Building comes first, so the wait cursor stays until the new molecules are in place.
    Attach(enclosure);
    if (gWaitPending) {
        gWaitPending = false;
        if (MMCursorManager* manager = MMCursorManager::Global()) {
            manager->EndWait();
        }
    }
}

void MMScene::Stop() {
    if (!gWaitPending) {
        if (MMCursorManager* manager = MMCursorManager::Global()) {
            manager->BeginWait();
            // Set once the wait has begun, so a second Stop before the next Start does not begin
            // another.
            gWaitPending = true;
        }
    }
    Detach();
}

void MMScene::Attach(MMVisualEnclosure* enclosure) {
    fEnclosure = enclosure;
    Build();
}

void MMScene::Detach() {
    // The molecules are removed from fEnclosure here, so it may be cleared only afterwards.
    DeleteMolecules();
    fEnclosure = nullptr;
}

void MMScene::DeleteMolecules() {
    while (!fMolecules.empty()) {
        // The last molecule added goes first, and it has left the list before its removal code
        // runs.
        std::unique_ptr<MMMolecule> molecule = std::move(fMolecules.back());
        fMolecules.pop_back();
        molecule->RemoveFromEnclosure(fEnclosure);
    }
}

MMMouseInterpreter* MMScene::FindInterpreter(const MMMouseEvent& event) {
    if (fEnclosure == nullptr) {
        return nullptr;
    }
    MMVisual* visual = fEnclosure->FindHit(MMShortPoint{event.x, event.y});
    return visual != nullptr ? visual->MouseInterpreter() : nullptr;
}

bool MMScene::HandleChar(int32_t character) { return MMFocusManager::Global().HandleChar(character); }

bool MMScene::HandleKeyDown(int32_t key) { return MMFocusManager::Global().HandleKeyDown(key); }

bool MMScene::HandleCommand(int32_t /*id*/) { return false; }

void MMScene::AddMolecule(std::unique_ptr<MMMolecule> molecule) {
    molecule->AddToEnclosure(fEnclosure);
    fMolecules.push_back(std::move(molecule));
}

std::unique_ptr<MMMolecule> MMScene::TakeMolecule(MMMolecule* molecule) {
    auto it = std::find_if(fMolecules.begin(), fMolecules.end(), [&](const auto& m) { return m.get() == molecule; });
    if (it == fMolecules.end()) {
        return nullptr;
    }
    std::unique_ptr<MMMolecule> taken = std::move(*it);
    fMolecules.erase(it);
    taken->RemoveFromEnclosure(fEnclosure);
    return taken;
}

// Dropping the returned pointer deletes the molecule.
void MMScene::RemoveMolecule(MMMolecule* molecule) { TakeMolecule(molecule); }

} // namespace tavik
