#pragma once
// Scenes: a set of molecules (MMMolecule.h) shown together on the stage.
//
// - MMBaseScene holds the molecule list, the focus molecule and the
//   notification registrations, and forwards keys, commands and notifications
//   to molecules.
// - MMScene is a full scene: the stage shows one at a time and switches
//   between them (MMStage.h). Its visuals go into the stage's top enclosure.
// - MMChildScene is shown inside a full scene (or another child scene) by a
//   host molecule (MMChildWindowMolecule), in a child enclosure of its own
//   that the host places in its parent's enclosure.
// - MMDialogScene is a child scene that also lays an invisible blocker over
//   the whole stage, so that the scenes below it get no mouse.
//
// Notifications: a molecule registers with its scene for a kind (0 to 7);
// the scene operation of that kind calls the molecule operation of the same
// name on every registration of the kind, first to last. The stage calls the
// operations on the current full scene; a host molecule passes them on to its
// child scene.
//
// Focus: the focus molecule of a scene takes its keys and commands. A host
// molecule that is the focus passes them on into its child scene, so keys
// travel down the chain of focus molecules. The focus molecule is told
// FocusGained / FocusLost only while the stage control window holds the
// keyboard focus; a focus taken while it does not asks for the keyboard focus
// and is told when it arrives.
//
// Threads: the stage thread only.
//
// Ownership: a full scene is owned by the stage (it adds itself to the
// stage's scene list when constructed and removes itself when destroyed). A
// child scene is owned by its host molecule. A scene's lists own no molecule:
// molecules add and remove themselves; Stop deletes the molecules whose
// owned-by-scene flag is set, and those delete the molecules they own.

#include "engine/MMEnclosure.h"
#include "engine/MMStageEvent.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMChildWindowMolecule;
class MMEnclosureVisual;
class MMMolecule;
class MMStage;
class MMVisual;

class MMBaseScene {
public:
    // The notification kinds a molecule can register for.
    enum NotificationKind : int32_t {
        kAppActivated = 0,      // the application became active
        kAppDeactivated = 1,    // the application became inactive
        kWindowActivated = 2,   // the stage window became active
        kWindowDeactivated = 3, // the stage window became inactive
        kPause = 4,             // the stage pauses
        kResume = 5,            // the stage resumes
        kTick = 6,              // every tick, after the screen update
        kAfterTick = 7,         // every tick, after the sound update
    };
    static constexpr int32_t kNotificationKindCount = 8;

    // One registration: the molecule is told of notifications of the kind.
    struct NotificationRegistration {
        MMMolecule* fMolecule;
        int32_t fKind;
    };

    MMBaseScene();
    // Destroys the two lists; the molecules themselves are not deleted here
    // (Stop deletes them).
    virtual ~MMBaseScene();
    MMBaseScene(const MMBaseScene&) = delete;
    MMBaseScene& operator=(const MMBaseScene&) = delete;

    // Builds the scene's molecules.
    virtual void Start() = 0;
    // Deletes the molecules that the scene owns (those owned by another
    // molecule leave with their owner).
    virtual void Stop();

    // The mouse interpreter under the event's point (stage coordinates) and
    // the enclosure that holds its visual: the front-most visual hit in the
    // scene's enclosure, when it has an interpreter (MMEnclosure::
    // MouseTarget). Both null otherwise, and without enclosure.
    virtual MMMouseTarget InterpreterAt(const MMStageEvent& event);

    // Passes a key (the key payload of a key event, MMStageEvent) to the focus
    // molecule; true when it took the key, false without focus.
    virtual bool KeyDown(uint32_t key);
    // Passes a command identifier to the focus molecule; true when it took
    // it, false without focus.
    virtual bool Command(int32_t commandId);

    // The stage the scene is shown on (null for a child scene without host).
    virtual MMStage* Stage() = 0;
    // The enclosure that holds the scene's visuals (null when there is none).
    virtual MMEnclosure* Enclosure() = 0;

    // Broadcasts of kinds 0 to 3.
    virtual void AppActivated();
    virtual void AppDeactivated();
    virtual void WindowActivated();
    virtual void WindowDeactivated();

    // The stage control window received the keyboard focus: the focus
    // molecule gets FocusGained.
    virtual void KeyboardFocusGained();
    // The stage control window lost the keyboard focus: the focus molecule
    // gets FocusLost and is forgotten (a molecule must take the focus again).
    virtual void KeyboardFocusLost();

    // Broadcasts of kinds 4 to 7.
    virtual void Pause();
    virtual void Resume();
    virtual void Tick();
    virtual void AfterTick();

    // Asks for the keyboard focus for this scene.
    virtual void RequestKeyboardFocus() = 0;

    // --- molecules (called by the molecule constructor and destructor)

    // Appends the molecule to the molecule list.
    void AddMolecule(MMMolecule* molecule);
    // Removes the molecule from the list; nothing when it is not there.
    void RemoveMolecule(MMMolecule* molecule);
    // Every molecule of the scene, in order of construction.
    const UUList<MMMolecule*>& Molecules() const { return fMolecules; }

    // --- notifications

    // Appends a registration; duplicates are allowed (the molecule is then
    // called once per registration). A kind outside 0 to 7 is ignored.
    void Register(MMMolecule* molecule, int32_t kind);
    // Removes the first registration equal to (molecule, kind); nothing when
    // there is none.
    void Unregister(MMMolecule* molecule, int32_t kind);
    // Removes every registration of the molecule (a molecule being deleted).
    void UnregisterAll(MMMolecule* molecule);
    bool IsRegistered(MMMolecule* molecule, int32_t kind) const;
    bool IsRegisteredAny(MMMolecule* molecule) const;

    // --- focus

    // Makes the molecule (or none) the focus molecule. With the keyboard
    // focus on the stage control window: the old focus gets FocusLost, the
    // new one FocusGained. Without it: the molecule is recorded and, when
    // set, the scene asks for the keyboard focus (RequestKeyboardFocus).
    void SetFocus(MMMolecule* molecule);
    MMMolecule* Focus() const { return fFocus; }
    // Forgets the focus molecule without telling it (a molecule being
    // deleted while it is the focus).
    void ForgetFocus(MMMolecule* molecule);

protected:
    // Whether the stage control window holds the keyboard focus.
    bool StageHasKeyboardFocus();

private:
    // Calls the molecule operation of the kind on every registration of the
    // kind, first to last. A registration added during the walk is reached in
    // the same walk; one removed during it is skipped and erased after the
    // outermost walk.
    void Broadcast(int32_t kind);
    // Erases the registrations that were removed during a walk.
    void EraseRemovedRegistrations();

    MMMolecule* fFocus = nullptr;                      // not owned
    UUList<MMMolecule*> fMolecules;                    // not owned
    UUList<NotificationRegistration> fRegistrations;
    // Nesting depth of Broadcast, and whether a registration was removed
    // (its molecule cleared) while it was above 0.
    int32_t fBroadcastDepth = 0;
    bool fRegistrationRemoved = false;
};

// A full scene on the stage.
class MMScene : public MMBaseScene {
public:
    // Adds the scene to the stage's scene list.
    explicit MMScene(MMStage* stage);
    // Removes the scene from the stage's scene list.
    ~MMScene() override;

    // The stage.
    MMStage* Stage() override { return fStage; }
    // The stage's top enclosure.
    MMEnclosure* Enclosure() override;
    // Gives the keyboard focus to the stage control window.
    void RequestKeyboardFocus() override;

private:
    MMStage* fStage; // not owned
};

// A scene shown inside another scene by a host molecule.
class MMChildScene : public MMBaseScene {
public:
    MMChildScene();
    ~MMChildScene() override;

    // The host molecule's stage; null without host.
    MMStage* Stage() override;
    // The child enclosure shown by the host's enclosure visual; null without
    // host.
    MMEnclosure* Enclosure() override;
    // The host molecule takes the focus in its own scene, which climbs up to
    // the full scene and the stage control window.
    void RequestKeyboardFocus() override;

    // A new child enclosure inside a new enclosure visual at layer 10000
    // covering the whole stage (the top enclosure's bounds); empty when it
    // cannot be made.
    virtual UUOwned<MMEnclosureVisual> CreateEnclosureVisual();
    // The visual laid over the stage below the child's enclosure visual;
    // empty here (no blocker).
    virtual UUOwned<MMVisual> CreateBlocker();

    // The host molecule, none until a host molecule takes the scene. Only the
    // host molecule sets it.
    MMChildWindowMolecule* Host() const { return fHost; }
    void SetHost(MMChildWindowMolecule* host) { fHost = host; }

    // The layers of the enclosure visual and of a dialog's blocker.
    static constexpr int32_t kEnclosureVisualLayer = 10000;
    static constexpr int32_t kBlockerLayer = 9999;

private:
    MMChildWindowMolecule* fHost = nullptr; // not owned; owns this scene
};

// A child scene whose blocker keeps the mouse from the scenes below it.
class MMDialogScene : public MMChildScene {
public:
    MMDialogScene();
    ~MMDialogScene() override;

    // An invisible box visual over the whole stage at layer 9999, without
    // interpreter: where it is the front-most hit, the mouse does nothing.
    UUOwned<MMVisual> CreateBlocker() override;
};
