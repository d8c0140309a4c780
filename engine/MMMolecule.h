#pragma once
// Molecules: the interactive objects of a scene (MMScene.h). A molecule owns
// the visuals that show it (MMVisual.h) and the mouse interpreters that make
// them react (MMMouseInterpreter.h); it can hold its scene's focus and then
// receives keys and commands, and it can register for the scene's
// notifications (activation, pause, tick).
//
// Kinds supplied here:
// - MMVisualMolecule: one visual.
// - MMMouseVisualMolecule: one visual (a box-shaped hit area by default) with
//   a standard mouse interpreter attached.
// - MMPictureMolecule: one picture visual.
// - MMPictureButtonMolecule: a picture button visual (normal and highlighted
//   picture) with a push-button interpreter.
// - MMChildWindowMolecule: the host of a child scene; it places the child's
//   enclosure visual (and a dialog's blocker) in its own scene's enclosure,
//   passes every notification on to the child scene and, while it is the
//   focus, keys and commands too.
//
// Threads: the stage thread only.
//
// Ownership: a molecule adds itself to its scene's molecule list when it is
// constructed and removes itself when it is deleted. The scene's Stop deletes
// the molecules whose owned-by-scene flag is set (the default). A molecule
// that owns another clears that one's flag right after making it, deletes it
// itself and sets the flag back just before deleting it. A molecule owns its
// visuals and interpreters; deleting it takes its visuals out of the
// enclosure before they are deleted, so they are no longer drawn or hit.

#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMBaseScene;
class MMChildScene;
class MMCursor;
class MMPushButtonInterpreter;
class MMStage;
class MMStandardMouseInterpreter;

class MMMolecule {
public:
    // Shown, not focused, owned by the scene; adds itself to the scene's
    // molecule list.
    explicit MMMolecule(MMBaseScene* scene);
    // Removes the molecule from its scene: from the molecule list, from the
    // notification registrations and, when it is the scene's focus, from the
    // focus (without FocusLost).
    virtual ~MMMolecule();
    MMMolecule(const MMMolecule&) = delete;
    MMMolecule& operator=(const MMMolecule&) = delete;

    // When focused, the scene's focus becomes none.
    virtual void ReleaseFocus();
    // The deepest focused molecule along the focus chain: this molecule when
    // focused, else none.
    virtual MMMolecule* FocusTarget();
    // A key (the key payload of a key event) or a command identifier; true
    // when the molecule took it. Neither is taken here.
    virtual bool KeyDown(uint32_t key);
    virtual bool Command(int32_t commandId);
    // The molecule became / stopped being the focus while the stage control
    // window holds the keyboard focus.
    virtual void FocusGained();
    virtual void FocusLost();

    // The scene's notifications, called for the kinds the molecule registered
    // for (MMBaseScene::Register); nothing here.
    virtual void AppActivated();
    virtual void AppDeactivated();
    virtual void WindowActivated();
    virtual void WindowDeactivated();
    virtual void Pause();
    virtual void Resume();
    virtual void Tick();
    virtual void AfterTick();

    // The scene's stage and enclosure (where the molecule's visuals go).
    MMStage* Stage() const;
    MMEnclosure* Enclosure() const;
    MMBaseScene* Scene() const { return fScene; }

    MMVisual::Visibility Visibility() const { return fVisibility; }
    bool IsHidden() const { return fVisibility == MMVisual::kHidden; }
    bool IsFocused() const { return fFocused; }
    // When the value differs from the current one, DoSetVisibility; else
    // nothing.
    void SetVisibility(MMVisual::Visibility visibility);

    // The scene's SetFocus with this molecule.
    void TakeFocus();

    // Whether the scene's Stop deletes the molecule (1) or another molecule
    // owns it (0).
    void SetOwnedByScene(int32_t flag) { fOwnedByScene = flag; }
    bool IsOwnedByScene() const { return fOwnedByScene != 0; }

    // Commands for the caller to post (empty when memory runs out):
    // "SetVisible molecule" shows the molecule, "SetInvisible molecule" hides
    // it, "Focus molecule" makes it its scene's focus.
    UUOwned<MMCommand> MakeShowCommand();
    UUOwned<MMCommand> MakeHideCommand();
    UUOwned<MMCommand> MakeFocusCommand();

protected:
    // Stores the visibility; kinds first pass it on to their visuals.
    virtual void DoSetVisibility(MMVisual::Visibility visibility);

private:
    MMVisual::Visibility fVisibility = MMVisual::kShown;
    bool fFocused = false;
    MMBaseScene* fScene;     // not owned
    int32_t fOwnedByScene = 1;
};

// A molecule shown by one visual.
class MMVisualMolecule : public MMMolecule {
public:
    // Takes the visual and adds it to the molecule's enclosure.
    MMVisualMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual);
    // Removes the visual from the enclosure and deletes it.
    ~MMVisualMolecule() override;

    virtual int32_t Layer() const;
    virtual void SetLayer(int32_t layer);
    virtual UUPoint Position() const;
    virtual void SetPosition(const UUPoint& point);

    MMVisual* Visual() const { return fVisual.Get(); }

protected:
    // The visual's visibility first, then the molecule's.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    UUOwned<MMVisual> fVisual;
};

// A visual molecule whose visual reacts to the mouse through a standard
// interpreter.
class MMMouseVisualMolecule : public MMVisualMolecule {
public:
    // An invisible box visual (box, layer) with a single-event interpreter
    // that posts the command on a press, showing the cursor (none: the arrow).
    MMMouseVisualMolecule(MMBaseScene* scene, UUOwned<MMCommand> command, const UUBox& box, int32_t layer,
                          MMCursor* cursor);
    // An invisible box visual (box, layer) with the given interpreter.
    MMMouseVisualMolecule(MMBaseScene* scene, UUOwned<MMStandardMouseInterpreter> interpreter, const UUBox& box,
                          int32_t layer);
    // The given visual with the given interpreter.
    MMMouseVisualMolecule(MMBaseScene* scene, UUOwned<MMStandardMouseInterpreter> interpreter,
                          UUOwned<MMVisual> visual);
    // Deletes the interpreter, then as a visual molecule.
    ~MMMouseVisualMolecule() override;

    MMStandardMouseInterpreter* Interpreter() const { return fInterpreter.Get(); }

protected:
    // Hiding first makes the interpreter give back the mouse.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // Attaches the interpreter to the visual.
    void AttachInterpreter();

    UUOwned<MMStandardMouseInterpreter> fInterpreter;
};

// A molecule shown by one picture visual.
class MMPictureMolecule : public MMMolecule {
public:
    // The given visual.
    MMPictureMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual);
    // A picture visual without picture.
    MMPictureMolecule(MMBaseScene* scene, const UUPoint& position, int32_t layer);
    // A picture visual showing the picture.
    MMPictureMolecule(MMBaseScene* scene, const MMPictureHandle& picture, const UUPoint& position, int32_t layer);
    // A picture visual showing the picture of the identifier.
    MMPictureMolecule(MMBaseScene* scene, int32_t pictureId, const UUPoint& position, int32_t layer);
    // Removes the visual from the enclosure and deletes it.
    ~MMPictureMolecule() override;

    MMVisual* Visual() const { return fVisual.Get(); }

protected:
    // The visual's visibility first, then the molecule's.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // Adds the visual to the enclosure.
    void Place();

    UUOwned<MMVisual> fVisual;
};

// A button shown by a picture button visual (normal and highlighted picture)
// with a push-button interpreter: highlighted while pressed over it, acting
// when released over it.
class MMPictureButtonMolecule : public MMMolecule {
public:
    // A picture button visual (normal, highlighted, position, layer). When
    // the interpreter owner is empty, a push-button interpreter posting the
    // command with the cursor is made for it.
    MMPictureButtonMolecule(MMBaseScene* scene, const UUPoint& position, int32_t normalPictureId,
                            int32_t highlightedPictureId, UUOwned<MMCommand> command, int32_t layer,
                            MMCursor* cursor, UUOwned<MMPushButtonInterpreter> interpreter);
    // The given visual (a picture button visual) with a push-button
    // interpreter without command.
    MMPictureButtonMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual);
    // The given visual with the given interpreter or, when that is empty, a
    // push-button interpreter posting the command with the cursor.
    MMPictureButtonMolecule(MMBaseScene* scene, UUOwned<MMVisual> visual, UUOwned<MMCommand> command,
                            MMCursor* cursor, UUOwned<MMPushButtonInterpreter> interpreter);
    // Removes the visual from the enclosure, deletes the interpreter, then the
    // visual.
    ~MMPictureButtonMolecule() override;

    // Attaches the new interpreter to the visual and deletes the old one.
    void ReplaceInterpreter(UUOwned<MMPushButtonInterpreter> interpreter);

    MMVisual* Visual() const { return fVisual.Get(); }
    MMPushButtonInterpreter* Interpreter() const { return fInterpreter.Get(); }

protected:
    // The visual's visibility first, then the molecule's.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // Makes the default interpreter when none was given, attaches it and
    // places the visual.
    void Assemble(UUOwned<MMCommand> command, MMCursor* cursor);

    UUOwned<MMVisual> fVisual;
    UUOwned<MMPushButtonInterpreter> fInterpreter;
};

// The host of a child scene.
class MMChildWindowMolecule : public MMMolecule {
public:
    // Takes the child scene and becomes its host; places the child's
    // enclosure visual (and its blocker, when it has one) in this molecule's
    // enclosure; registers for all eight notification kinds; starts the child
    // scene.
    MMChildWindowMolecule(MMBaseScene* scene, UUOwned<MMChildScene> childScene);
    // Unregisters, stops the child scene (its molecules are deleted), removes
    // the blocker and the enclosure visual from the enclosure, then deletes
    // the child scene, the blocker and the enclosure visual.
    ~MMChildWindowMolecule() override;

    // None when not focused; else the child scene's focus target when it has
    // one, else this molecule.
    MMMolecule* FocusTarget() override;
    // Passed on to the child scene.
    bool KeyDown(uint32_t key) override;
    bool Command(int32_t commandId) override;
    void AppActivated() override;
    void AppDeactivated() override;
    void WindowActivated() override;
    void WindowDeactivated() override;
    void Pause() override;
    void Resume() override;
    void Tick() override;
    void AfterTick() override;

    MMChildScene* ChildScene() const { return fChildScene.Get(); }
    MMEnclosureVisual* EnclosureVisual() const { return fEnclosureVisual.Get(); }
    MMVisual* Blocker() const { return fBlocker.Get(); }

protected:
    // The enclosure visual's and the blocker's visibility, then the
    // molecule's.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    UUOwned<MMEnclosureVisual> fEnclosureVisual;
    UUOwned<MMVisual> fBlocker;
    UUOwned<MMChildScene> fChildScene;
};
