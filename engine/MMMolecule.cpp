/*
 * Ties the parts of a scene to their visuals, mouse interpreters and child scenes. A molecule
 * joins its scene in the base constructor, then the derived one puts its visual into the scene's
 * enclosure and attaches an interpreter where it has one. Destruction runs the other way: the
 * derived part withdraws its visuals and interpreters first, and the base part leaves the scene
 * last. Visibility changes pass from SetVisibility to the DoSetVisibility overrides, which update
 * the visuals and end in the base version that records the value.
 */
#include "engine/MMMolecule.h"

#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "foundation/ALAllocator.h"

namespace {

constexpr int32_t kAllocationFlag = 1;

// Takes the visual out of the enclosure that holds it (if any).
void Unplace(MMVisual* visual) {
    // The visual is asked for its enclosure, not the molecule, so one that was never placed is
    // left alone.
    if (visual && visual->Enclosure()) visual->Enclosure()->RemoveVisual(visual);
}

// An interpreter about to be deleted gives back the mouse (the stage would
// otherwise keep calling it) and leaves its visual.
void Retire(MMStandardMouseInterpreter* interpreter, MMVisual* visual) {
    if (!interpreter) return;
    interpreter->ReleaseMouse();
    // The visual is cleared only if it still points to this interpreter; one attached since then
    // stays.
    if (visual && visual->MouseInterpreter() == interpreter) visual->SetMouseInterpreter(nullptr);
}

} // namespace

// --- MMMolecule ------------------------------------------------------------------------------

MMMolecule::MMMolecule(MMBaseScene* scene) : fScene(scene) {
    // The derived part is not built yet at this point, so a virtual call from AddMolecule would
    // reach only the base versions.
    if (fScene) fScene->AddMolecule(this);
}

MMMolecule::~MMMolecule() {
    // A molecule without a scene never joined one, so there is nothing to undo.
    if (!fScene) return;
    // Nothing of the scene may keep pointing at a deleted molecule.
    fScene->ForgetFocus(this);
    fScene->UnregisterAll(this);
    fScene->RemoveMolecule(this);
}

void MMMolecule::ReleaseFocus() {
    // The test keeps a molecule without the focus from clearing the focus another one holds.
    if (fFocused && fScene) fScene->SetFocus(nullptr);
}

MMMolecule* MMMolecule::FocusTarget() {
    return fFocused ? this : nullptr;
}

bool MMMolecule::KeyDown(uint32_t) { return false; }
bool MMMolecule::Command(int32_t) { return false; }
// These two keep the flag that ReleaseFocus and FocusTarget go by, so an override must still call
// them.
void MMMolecule::FocusGained() { fFocused = true; }
void MMMolecule::FocusLost() { fFocused = false; }
void MMMolecule::AppActivated() {}
void MMMolecule::AppDeactivated() {}
void MMMolecule::WindowActivated() {}
void MMMolecule::WindowDeactivated() {}
void MMMolecule::Pause() {}
void MMMolecule::Resume() {}
void MMMolecule::Tick() {}
void MMMolecule::AfterTick() {}

MMStage* MMMolecule::Stage() const {
    // Null without a scene, and so is Enclosure below; the constructors that place a visual test
    // for that.
    return fScene ? fScene->Stage() : nullptr;
}

MMEnclosure* MMMolecule::Enclosure() const {
    return fScene ? fScene->Enclosure() : nullptr;
}

void MMMolecule::SetVisibility(MMVisual::Visibility visibility) {
    // Setting the current value again stops here and does not reach the overrides.
    if (visibility != fVisibility) DoSetVisibility(visibility);
}

// An override that does not end with this call would leave fVisibility at the old value, and
// SetVisibility would then compare against the wrong state.
void MMMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    fVisibility = visibility;
}

void MMMolecule::TakeFocus() {
    // The flag is not set here; it changes when FocusGained is called.
    if (fScene) fScene->SetFocus(this);
}

UUOwned<MMCommand> MMMolecule::MakeShowCommand() {
    // The command calls SetVisibility rather than DoSetVisibility, so running it on a molecule
    // already shown changes nothing.
    return MakeClassCommand("SetVisible molecule", Stage(), this, &MMMolecule::SetVisibility, MMVisual::kShown);
}

UUOwned<MMCommand> MMMolecule::MakeHideCommand() {
    return MakeClassCommand("SetInvisible molecule", Stage(), this, &MMMolecule::SetVisibility, MMVisual::kHidden);
}

UUOwned<MMCommand> MMMolecule::MakeFocusCommand() {
    // The target is the scene, with this molecule as the argument, because the scene holds the
    // focus.
    return MakeClassCommand("Focus molecule", Stage(), fScene, &MMBaseScene::SetFocus, this);
}

// --- MMVisualMolecule ------------------------------------------------------------------------

MMVisualMolecule::MMVisualMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual)
    : MMMolecule(scene), fVisual(visual) {
    MMEnclosure* enclosure = Enclosure();
    // Without a scene there is no enclosure; the molecule then keeps its visual unplaced.
    if (fVisual.IsSet() && enclosure) enclosure->AddVisual(fVisual.Get());
}

MMVisualMolecule::~MMVisualMolecule() {
    // The visual leaves the enclosure before it is deleted, or the enclosure would keep a pointer
    // to a deleted object.
    Unplace(fVisual.Get());
    fVisual.Reset();
}

int32_t MMVisualMolecule::Layer() const {
    // The layer given to SetLayer is read back as the visual's Depth, and as 0 when there is no
    // visual.
    return fVisual.IsSet() ? fVisual->Depth() : 0;
}

void MMVisualMolecule::SetLayer(int32_t layer) {
    if (fVisual.IsSet()) fVisual->SetLayer(layer);
}

UUPoint MMVisualMolecule::Position() const {
    return fVisual.IsSet() ? fVisual->Position() : UUPoint(0, 0);
}

void MMVisualMolecule::SetPosition(const UUPoint& point) {
    if (fVisual.IsSet()) fVisual->SetPosition(point);
}

void MMVisualMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (fVisual.IsSet()) fVisual->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}

// --- MMMouseVisualMolecule -------------------------------------------------------------------

MMMouseVisualMolecule::MMMouseVisualMolecule(MMBaseScene* scene, UUOwned<MMCommand> command, const UUBox& box,
                                             int32_t layer, MMCursor* cursor)
    : MMVisualMolecule(scene, UUOwned<MMVisual>(new (ALObjectAllocator.load(), kAllocationFlag)
                                                    MMBoxVisual(box, layer))) {
    // Stage() goes through the scene stored by the base constructor, which has run by now. It is
    // null for a molecule without a scene.
    fInterpreter.Set(new (ALObjectAllocator.load(), kAllocationFlag)
                         MMSingleEventInterpreter(Stage(), command, cursor));
    AttachInterpreter();
}

MMMouseVisualMolecule::MMMouseVisualMolecule(MMBaseScene* scene, UUOwned<MMStandardMouseInterpreter> interpreter,
                                             const UUBox& box, int32_t layer)
    : MMVisualMolecule(scene, UUOwned<MMVisual>(new (ALObjectAllocator.load(), kAllocationFlag)
                                                    MMBoxVisual(box, layer))),
      fInterpreter(interpreter) {
    AttachInterpreter();
}

MMMouseVisualMolecule::MMMouseVisualMolecule(MMBaseScene* scene, UUOwned<MMStandardMouseInterpreter> interpreter,
                                             UUOwned<MMVisual> visual)
    : MMVisualMolecule(scene, visual), fInterpreter(interpreter) {
    AttachInterpreter();
}

MMMouseVisualMolecule::~MMMouseVisualMolecule() {
    // This destructor runs before that of MMVisualMolecule, so the visual still exists and can be
    // detached from the interpreter. The base destructor then takes it out of the enclosure.
    Retire(fInterpreter.Get(), Visual());
    fInterpreter.Reset();
}

void MMMouseVisualMolecule::AttachInterpreter() {
    // A molecule given no interpreter sets null here, which also clears one the visual brought
    // along.
    if (Visual()) Visual()->SetMouseInterpreter(fInterpreter.Get());
}

void MMMouseVisualMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    // The mouse is given back before the visual is hidden, so that a hidden visual's interpreter
    // does not go on holding it. Other visibility values leave the mouse where it is.
    if (visibility == MMVisual::kHidden && fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    MMVisualMolecule::DoSetVisibility(visibility);
}

// --- MMPictureMolecule -----------------------------------------------------------------------

MMPictureMolecule::MMPictureMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual)
    : MMMolecule(scene), fVisual(visual) {
    Place();
}

MMPictureMolecule::MMPictureMolecule(MMBaseScene* scene, const UUPoint& position, int32_t layer)
    : MMMolecule(scene),
      fVisual(new (ALObjectAllocator.load(), kAllocationFlag) MMPictureVisual(position, layer)) {
    Place();
}

MMPictureMolecule::MMPictureMolecule(MMBaseScene* scene, const MMPictureHandle& picture, const UUPoint& position,
                                     int32_t layer)
    : MMMolecule(scene),
      fVisual(new (ALObjectAllocator.load(), kAllocationFlag) MMPictureVisual(position, picture, layer)) {
    Place();
}

MMPictureMolecule::MMPictureMolecule(MMBaseScene* scene, int32_t pictureId, const UUPoint& position,
                                     int32_t layer)
    : MMPictureMolecule(scene, MMPictureHandle::MMPictureHandleFromID(pictureId), position, layer) {}

MMPictureMolecule::~MMPictureMolecule() {
    Unplace(fVisual.Get());
    fVisual.Reset();
}

void MMPictureMolecule::Place() {
    MMEnclosure* enclosure = Enclosure();
    // The enclosure comes from the scene, so the base part must be built first; the constructors
    // call this from their bodies.
    if (fVisual.IsSet() && enclosure) enclosure->AddVisual(fVisual.Get());
}

void MMPictureMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (fVisual.IsSet()) fVisual->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}

// --- MMPictureButtonMolecule -----------------------------------------------------------------

MMPictureButtonMolecule::MMPictureButtonMolecule(MMBaseScene* scene, const UUPoint& position,
                                                 int32_t normalPictureId, int32_t highlightedPictureId,
                                                 UUOwned<MMCommand> command, int32_t layer, MMCursor* cursor,
                                                 UUOwned<MMPushButtonInterpreter> interpreter)
    : MMMolecule(scene),
      fVisual(new (ALObjectAllocator.load(), kAllocationFlag)
                  MMPictureButtonVisual(MMPictureHandle::MMPictureHandleFromID(normalPictureId),
                                        MMPictureHandle::MMPictureHandleFromID(highlightedPictureId), position,
                                        layer)),
      fInterpreter(interpreter) {
    Assemble(command, cursor);
}

MMPictureButtonMolecule::MMPictureButtonMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual)
    : MMMolecule(scene), fVisual(visual) {
    // With an empty command and no interpreter given, Assemble still makes a push button
    // interpreter for the visual.
    Assemble(UUOwned<MMCommand>(), nullptr);
}

MMPictureButtonMolecule::MMPictureButtonMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual,
                                                 UUOwned<MMCommand> command, MMCursor* cursor,
                                                 UUOwned<MMPushButtonInterpreter> interpreter)
    : MMMolecule(scene), fVisual(visual), fInterpreter(interpreter) {
    Assemble(command, cursor);
}

MMPictureButtonMolecule::~MMPictureButtonMolecule() {
    // The visual leaves the enclosure first but is deleted last: Retire still detaches the
    // interpreter from it, and an interpreter made by Assemble was given a pointer to it.
    Unplace(fVisual.Get());
    Retire(fInterpreter.Get(), fVisual.Get());
    fInterpreter.Reset();
    fVisual.Reset();
}

void MMPictureButtonMolecule::Assemble(UUOwned<MMCommand> command, MMCursor* cursor) {
    // An interpreter handed in is used as it is, and command and cursor then go unused. Without a
    // visual none is made, since it would have nothing to act on.
    if (!fInterpreter.IsSet() && fVisual.IsSet()) {
        fInterpreter.Set(new (ALObjectAllocator.load(), kAllocationFlag)
                             MMPushButtonInterpreter(Stage(), command, fVisual.Get(), cursor));
    }
    // Attached before the visual is added, so the button enters the enclosure with its interpreter
    // in place.
    if (fVisual.IsSet()) fVisual->SetMouseInterpreter(fInterpreter.Get());
    MMEnclosure* enclosure = Enclosure();
    if (fVisual.IsSet() && enclosure) enclosure->AddVisual(fVisual.Get());
}

void MMPictureButtonMolecule::ReplaceInterpreter(UUOwned<MMPushButtonInterpreter> interpreter) {
    // `old` keeps the previous interpreter alive through the exchange, as the visual points to it
    // until the new one is set.
    UUOwned<MMPushButtonInterpreter> old(fInterpreter);
    fInterpreter.Assign(interpreter);
    // The old one gives back the mouse while it is still attached, so its
    // MouseLeft can still reach the visual.
    Retire(old.Get(), nullptr);
    // The visual moves to the new interpreter, or to none when null was given, before the old one
    // is deleted on the next line.
    if (fVisual.IsSet()) fVisual->SetMouseInterpreter(fInterpreter.Get());
    old.Reset();
}

void MMPictureButtonMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (fVisual.IsSet()) fVisual->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}

// --- MMChildWindowMolecule -------------------------------------------------------------------

MMChildWindowMolecule::MMChildWindowMolecule(MMBaseScene* scene, UUOwned<MMChildScene> childScene)
    : MMMolecule(scene), fChildScene(childScene) {
    // Without a child scene the molecule stays an empty shell: it creates no visuals, registers
    // for nothing, and its handlers do nothing or return false.
    if (!fChildScene.IsSet()) return;
    // The host is set before the child scene creates its visuals and starts, so it is known
    // throughout those calls.
    fChildScene->SetHost(this);
    MMEnclosure* enclosure = Enclosure();
    fEnclosureVisual = fChildScene->CreateEnclosureVisual();
    if (fEnclosureVisual.IsSet() && enclosure) enclosure->AddVisual(fEnclosureVisual.Get());
    fBlocker = fChildScene->CreateBlocker();
    // The blocker is added after the enclosure visual, and the order of these two calls is the
    // order in which the enclosure receives them.
    if (fBlocker.IsSet() && enclosure) enclosure->AddVisual(fBlocker.Get());
    if (scene) {
        // Registering for all kinds, 0 up to the count, brings the scene's notifications to the
        // handlers below, which pass them on to the child scene.
        for (int32_t kind = 0; kind < MMBaseScene::kNotificationKindCount; ++kind) scene->Register(this, kind);
    }
    // Starting comes last, when the visuals are placed and the registrations made.
    fChildScene->Start();
}

MMChildWindowMolecule::~MMChildWindowMolecule() {
    if (Scene()) {
        // The base destructor unregisters too, but by then the overrides here are gone. Doing it
        // first means no notification reaches a child scene that is being stopped.
        for (int32_t kind = 0; kind < MMBaseScene::kNotificationKindCount; ++kind) Scene()->Unregister(this, kind);
    }
    if (fChildScene.IsSet()) fChildScene->Stop();
    Unplace(fBlocker.Get());
    Unplace(fEnclosureVisual.Get());
    // The child scene is stopped and its visuals are out of the enclosure by now. It is deleted
    // before the blocker and the enclosure visual it created, so those outlast it.
    fChildScene.Reset();
    fBlocker.Reset();
    fEnclosureVisual.Reset();
}

MMMolecule* MMChildWindowMolecule::FocusTarget() {
    if (!IsFocused()) return nullptr;
    MMMolecule* childFocus = fChildScene.IsSet() ? fChildScene->Focus() : nullptr;
    // The search goes down through nested child windows: if this window's child scene has its
    // focus on another child window, that one is asked in turn. When nothing below answers, this
    // molecule is the target, so a focused window never returns null.
    MMMolecule* target = childFocus ? childFocus->FocusTarget() : nullptr;
    return target ? target : this;
}

bool MMChildWindowMolecule::KeyDown(uint32_t key) {
    // The child scene's answer is passed back unchanged; without a child scene the key is refused.
    // Command does the same.
    return fChildScene.IsSet() && fChildScene->KeyDown(key);
}

bool MMChildWindowMolecule::Command(int32_t commandId) {
    return fChildScene.IsSet() && fChildScene->Command(commandId);
}

void MMChildWindowMolecule::AppActivated() {
    // From here to AfterTick the notifications are handed down as they come, so the child scene
    // follows the application, window, pause and tick events of the outer scene.
    if (fChildScene.IsSet()) fChildScene->AppActivated();
}
void MMChildWindowMolecule::AppDeactivated() {
    if (fChildScene.IsSet()) fChildScene->AppDeactivated();
}
void MMChildWindowMolecule::WindowActivated() {
    if (fChildScene.IsSet()) fChildScene->WindowActivated();
}
void MMChildWindowMolecule::WindowDeactivated() {
    if (fChildScene.IsSet()) fChildScene->WindowDeactivated();
}
void MMChildWindowMolecule::Pause() {
    if (fChildScene.IsSet()) fChildScene->Pause();
}
void MMChildWindowMolecule::Resume() {
    if (fChildScene.IsSet()) fChildScene->Resume();
}
void MMChildWindowMolecule::Tick() {
    if (fChildScene.IsSet()) fChildScene->Tick();
}
void MMChildWindowMolecule::AfterTick() {
    if (fChildScene.IsSet()) fChildScene->AfterTick();
}

void MMChildWindowMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (fEnclosureVisual.IsSet()) fEnclosureVisual->SetVisibility(visibility);
    // The blocker takes the same value as the enclosure visual, so hiding the window does not
    // leave its blocker behind. The child scene itself is not told and goes on receiving ticks.
    if (fBlocker.IsSet()) fBlocker->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}
