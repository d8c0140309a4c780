/*
 * Keeps three pieces of state for a scene: the molecule list, the notification registrations and
 * the focus molecule. The eight notification operations go through Broadcast, which walks the
 * registrations and lets Notify pick the molecule operation. Keys and commands go straight to the
 * focus molecule instead. The derived scenes supply the stage, the enclosure and the way to ask
 * for the keyboard focus, and the base reaches them through virtual calls. Stop has to run before
 * a scene is destroyed if its molecules are to be deleted, because the destructors only drop the
 * lists.
 */
#include "engine/MMScene.h"

#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMVisual.h"
#include "foundation/ALAllocator.h"
#include "platform/Window.h"

namespace {

constexpr int32_t kAllocationFlag = 1;

// Calls the molecule operation that belongs to a notification kind.
void Notify(MMMolecule* molecule, int32_t kind) {
    switch (kind) {
    case MMBaseScene::kAppActivated: molecule->AppActivated(); break;
    case MMBaseScene::kAppDeactivated: molecule->AppDeactivated(); break;
    case MMBaseScene::kWindowActivated: molecule->WindowActivated(); break;
    case MMBaseScene::kWindowDeactivated: molecule->WindowDeactivated(); break;
    case MMBaseScene::kPause: molecule->Pause(); break;
    case MMBaseScene::kResume: molecule->Resume(); break;
    case MMBaseScene::kTick: molecule->Tick(); break;
    case MMBaseScene::kAfterTick: molecule->AfterTick(); break;
    default: break;
    }
}

// The stage's whole box in stage coordinates: the top enclosure's bounds.
UUBox StageBounds(MMStage* stage) {
    // A child scene without a host has no stage, so the visuals it builds then get this zero box.
    if (!stage || !stage->TopEnclosure()) return UUBox::UUBoxBaseZero();
    return stage->TopEnclosure()->Bounds();
}

} // namespace

// --- MMBaseScene -----------------------------------------------------------------------------

MMBaseScene::MMBaseScene() = default;

MMBaseScene::~MMBaseScene() = default;

void MMBaseScene::Stop() {
    // The search starts over after each delete, since one destructor may take several nodes out of
    // the list and a kept iterator could stand on one of them. With A and C owned by the scene and
    // B owned by A, the first pass deletes A and B leaves with it, the second deletes C, and the
    // loop ends at count 0.
    while (fMolecules.Count() > 0) {
        MMMolecule* owned = nullptr;
        for (auto it = fMolecules.Begin(); it != fMolecules.End(); ++it) {
            if ((*it.Value())->IsOwnedByScene()) {
                owned = *it.Value();
                break;
            }
        }
        if (!owned) {
            // Only molecules that another molecule claims to own are left,
            // yet their owner is gone from the scene. Deleting them could
            // delete them twice; keeping them would make this loop endless.
            // The scene forgets them: their destructors, whenever they run,
            // find nothing of theirs left here.
            fMolecules.Clear();
            break;
        }
        // The destructor removes the molecule from the list (and deletes the
        // molecules it owns, which remove themselves too).
        delete owned;
    }
}

MMMouseTarget MMBaseScene::InterpreterAt(const MMStageEvent& event) {
    MMEnclosure* enclosure = Enclosure();
    if (!enclosure) return MMMouseTarget{};
    return enclosure->MouseTarget(event);
}

bool MMBaseScene::KeyDown(uint32_t key) {
    return fFocus ? fFocus->KeyDown(key) : false;
}

bool MMBaseScene::Command(int32_t commandId) {
    return fFocus ? fFocus->Command(commandId) : false;
}

void MMBaseScene::AppActivated() { Broadcast(kAppActivated); }
void MMBaseScene::AppDeactivated() { Broadcast(kAppDeactivated); }
void MMBaseScene::WindowActivated() { Broadcast(kWindowActivated); }
void MMBaseScene::WindowDeactivated() { Broadcast(kWindowDeactivated); }
void MMBaseScene::Pause() { Broadcast(kPause); }
void MMBaseScene::Resume() { Broadcast(kResume); }
void MMBaseScene::Tick() { Broadcast(kTick); }
void MMBaseScene::AfterTick() { Broadcast(kAfterTick); }

void MMBaseScene::KeyboardFocusGained() {
    if (fFocus) fFocus->FocusGained();
}

void MMBaseScene::KeyboardFocusLost() {
    MMMolecule* focus = fFocus;
    if (focus) focus->FocusLost();
    // Cleared only after the call, so Focus still names the molecule while it handles FocusLost. A
    // focus set from inside that handler is overwritten here.
    fFocus = nullptr;
}

void MMBaseScene::AddMolecule(MMMolecule* molecule) {
    // Duplicates are not checked, and RemoveMolecule takes out only the first match, so a molecule
    // must be added once.
    if (molecule) fMolecules.PushBack(molecule);
}

void MMBaseScene::RemoveMolecule(MMMolecule* molecule) {
    for (auto it = fMolecules.Begin(); it != fMolecules.End(); ++it) {
        if (*it.Value() == molecule) {
            fMolecules.Erase(it);
            // Leaves at once, because the iterator's node has just been erased and must not be
            // stepped from.
            return;
        }
    }
}

void MMBaseScene::Register(MMMolecule* molecule, int32_t kind) {
    if (!molecule || kind < 0 || kind >= kNotificationKindCount) return;
    fRegistrations.PushBack(NotificationRegistration{molecule, kind});
}

void MMBaseScene::Unregister(MMMolecule* molecule, int32_t kind) {
    // Registrations cleared during a walk hold a null molecule until they are erased; a null
    // argument would match them.
    if (!molecule) return;
    for (auto it = fRegistrations.Begin(); it != fRegistrations.End(); ++it) {
        NotificationRegistration* registration = it.Value();
        if (registration->fMolecule == molecule && registration->fKind == kind) {
            if (fBroadcastDepth > 0) {
                // A walk may stand on this node: clear it now, erase it later.
                registration->fMolecule = nullptr;
                fRegistrationRemoved = true;
            } else {
                fRegistrations.Erase(it);
            }
            // One registration goes per call: if (A, kTick) was registered twice, A still gets one
            // Tick call after a single Unregister.
            return;
        }
    }
}

void MMBaseScene::UnregisterAll(MMMolecule* molecule) {
    if (!molecule) return;
    for (auto it = fRegistrations.Begin(); it != fRegistrations.End();) {
        NotificationRegistration* registration = it.Value();
        if (registration->fMolecule != molecule) {
            ++it;
        } else if (fBroadcastDepth > 0) {
            // Clearing the pointer at once keeps a running Broadcast from calling a molecule that
            // is being deleted, while the node stays linked so the walk can step on from it.
            registration->fMolecule = nullptr;
            fRegistrationRemoved = true;
            ++it;
        } else {
            it = fRegistrations.Erase(it);
        }
    }
}

bool MMBaseScene::IsRegistered(MMMolecule* molecule, int32_t kind) const {
    if (!molecule) return false;
    for (auto it = fRegistrations.Begin(); it != fRegistrations.End(); ++it) {
        if (it.Value()->fMolecule == molecule && it.Value()->fKind == kind) return true;
    }
    return false;
}

bool MMBaseScene::IsRegisteredAny(MMMolecule* molecule) const {
    if (!molecule) return false;
    for (auto it = fRegistrations.Begin(); it != fRegistrations.End(); ++it) {
        if (it.Value()->fMolecule == molecule) return true;
    }
    return false;
}

void MMBaseScene::Broadcast(int32_t kind) {
    // A depth rather than a flag, because a handler may start another broadcast on this scene. If
    // a Tick handler causes Pause, the depth goes 1, 2, 1, and the inner walk's end erases nothing
    // under the outer one; erasing waits until it is 0 again.
    ++fBroadcastDepth;
    // The list is circular with the anchor as its end, so a registration
    // appended while the walk runs comes before the end and is reached.
    for (auto it = fRegistrations.Begin(); it != fRegistrations.End(); ++it) {
        // Copied so that the tests and the call use the same values even if the handler clears
        // this node.
        const NotificationRegistration registration = *it.Value();
        if (registration.fMolecule && registration.fKind == kind) Notify(registration.fMolecule, kind);
    }
    // The decrement stands first in the condition so that it happens whether or not anything was
    // removed.
    if (--fBroadcastDepth == 0 && fRegistrationRemoved) EraseRemovedRegistrations();
}

void MMBaseScene::EraseRemovedRegistrations() {
    fRegistrationRemoved = false;
    for (auto it = fRegistrations.Begin(); it != fRegistrations.End();) {
        if (it.Value()->fMolecule) {
            ++it;
        } else {
            it = fRegistrations.Erase(it);
        }
    }
}

void MMBaseScene::SetFocus(MMMolecule* molecule) {
    if (StageHasKeyboardFocus()) {
        MMMolecule* old = fFocus;
        if (old) old->FocusLost();
        // Changed between the two calls: Focus answers the old molecule during FocusLost and the
        // new one during FocusGained. Setting the current focus molecule again therefore sends it
        // both.
        fFocus = molecule;
        if (molecule) molecule->FocusGained();
    } else {
        // The old focus was told FocusLost when the keyboard focus left the
        // stage; the new one hears FocusGained when it comes back.
        fFocus = molecule;
        // The molecule is recorded before the request, so KeyboardFocusGained finds it when the
        // focus arrives. Clearing the focus asks for nothing.
        if (molecule) RequestKeyboardFocus();
    }
}

void MMBaseScene::ForgetFocus(MMMolecule* molecule) {
    if (molecule && fFocus == molecule) fFocus = nullptr;
}

bool MMBaseScene::StageHasKeyboardFocus() {
    MMStage* stage = Stage();
    MMStageControl* control = stage ? stage->StageControl() : nullptr;
    // Tested before the comparison, since a control without a window would otherwise count as
    // focused whenever FocusWindow answers kNoWindow.
    if (!control || control->Handle() == plat::kNoWindow) return false;
    return plat::FocusWindow() == control->Handle();
}

// --- MMScene ---------------------------------------------------------------------------------

MMScene::MMScene(MMStage* stage) : fStage(stage) {
    // The derived part of the scene is not constructed yet, so a virtual call made on it from
    // AddScene would not reach a derived class's override.
    if (fStage) fStage->AddScene(this);
}

MMScene::~MMScene() {
    // The derived part is already gone here, but the base's lists and focus still exist until
    // ~MMBaseScene runs.
    if (fStage) fStage->RemoveScene(this);
}

MMEnclosure* MMScene::Enclosure() {
    return fStage ? fStage->TopEnclosure() : nullptr;
}

void MMScene::RequestKeyboardFocus() {
    MMStageControl* control = fStage ? fStage->StageControl() : nullptr;
    if (control && control->Handle() != plat::kNoWindow) plat::SetFocusWindow(control->Handle());
}

// --- MMChildScene ----------------------------------------------------------------------------

MMChildScene::MMChildScene() = default;

MMChildScene::~MMChildScene() = default;

MMStage* MMChildScene::Stage() {
    return fHost ? fHost->Stage() : nullptr;
}

MMEnclosure* MMChildScene::Enclosure() {
    MMEnclosureVisual* visual = fHost ? fHost->EnclosureVisual() : nullptr;
    return visual ? visual->ChildEnclosure() : nullptr;
}

void MMChildScene::RequestKeyboardFocus() {
    if (fHost) fHost->TakeFocus();
}

UUOwned<MMEnclosureVisual> MMChildScene::CreateEnclosureVisual() {
    UUOwned<MMChildEnclosure> enclosure(new (ALObjectAllocator.load(), kAllocationFlag) MMChildEnclosure());
    if (!enclosure.IsSet()) return UUOwned<MMEnclosureVisual>();
    UUOwned<MMEnclosureVisual> visual(new (ALObjectAllocator.load(), kAllocationFlag) MMEnclosureVisual(enclosure));
    if (visual.IsSet()) {
        // Not placed yet: both setters only store.
        visual->SetLayer(kEnclosureVisualLayer);
        // The host must be set before this call for the box to cover the stage. The bounds are
        // read once, here.
        visual->SetBox(StageBounds(Stage()));
    }
    return visual;
}

UUOwned<MMVisual> MMChildScene::CreateBlocker() {
    return UUOwned<MMVisual>();
}

// --- MMDialogScene ---------------------------------------------------------------------------

MMDialogScene::MMDialogScene() = default;

MMDialogScene::~MMDialogScene() = default;

UUOwned<MMVisual> MMDialogScene::CreateBlocker() {
    // One layer below the child's enclosure visual (9999 against 10000), so the child's own
    // visuals are hit first and the blocker takes the points they leave free. Its box is also read
    // once and needs the host to be set.
    return UUOwned<MMVisual>(new (ALObjectAllocator.load(), kAllocationFlag)
                                 MMBoxVisual(StageBounds(Stage()), kBlockerLayer));
}
