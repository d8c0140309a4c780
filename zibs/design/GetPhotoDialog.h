#pragma once
// The Get Photos dialog of the design screen: a script-built dialog scene
// with three buttons, take a picture file (the picture import dialog), acquire
// a picture from a scanner or camera (the acquisition session: the program's
// own scanner when it set one, DesignSceneScanner.h, else the framework
// application's), and close. It is hosted over the design screen in a
// child-window molecule that the design screen makes at the first showing
// and then only hides and shows again (GetPhotoDialogHolder).
//
//   event 63  import a picture file: a picture taken is handed to the host
//             (the design screen's event 66) and the dialog closes; a
//             cancelled import leaves it open
//   event 64  acquire: with one source at once, with several after the
//             device chooser confirmed one; the dialog stays open and the
//             picture arrives later as stage command 62
//   event 65  close
//   stage command 62  (picture acquired) close, then hand the picture over
//   stage command 65  (acquisition ended) close
//
// The acquire button shows only while the session is usable: started
// successfully with at least one source. The wait for its start is bounded
// by the session's time-out, and a time-out counts as no scanner; then the
// picture of the stand-in leaf takes the button's place.
//
// Threads: the stage thread only (the dialogs it opens run on the UI thread
// while it waits). Ownership: the host molecule owns the dialog; the
// design screen (the host) outlives both; pictures handed over carry one
// use, which goes to the host.

#include "foundation/UUPath.h"
#include "zibs/CDib.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/scenes/BaseDialogScene.h"

#include <cstdint>
#include <string>

class MMBaseScene;
class MMChildWindowMolecule;
class MMPhotoImage;
class TwainSession;

namespace zibs {

// What the dialog asks of the design screen that hosts it.
class GetPhotoDialogHost {
public:
    virtual ~GetPhotoDialogHost() = default;
    // Event 66: place the picture (one use, passed on) in the current page's
    // photo slot. path: the file it was read from; empty for an acquired one.
    virtual void PlacePhoto(CDibPtr picture, const std::string& path) = 0;
    // Hides the dialog and puts the design screen's Get Photos button (event
    // 42) back to its idle look.
    virtual void CloseGetPhotoDialog() = 0;
};

class GetPhotoDialog : public BaseDialogScene {
public:
    static constexpr ScriptedLeafID kDialogLeaf = MakeLeafID(0, 484);
    // A picture leaf whose picture stands in for the acquire button.
    static constexpr ScriptedLeafID kTwainStandInLeaf = MakeLeafID(0, 474);
    enum : int32_t {
        kEventImportFile = 63,
        kEventAcquire = 64,
        kEventClose = 65,
        kEventPlacePhoto = 66, // the design screen's event
    };
    enum : int32_t {
        kCommandTwainPicture = 62,
        kCommandTwainShutDown = 65,
    };

    explicit GetPhotoDialog(GetPhotoDialogHost& host, ScriptedLeafID dialogLeaf = kDialogLeaf,
                            ScriptedLeafID standInLeaf = kTwainStandInLeaf);

    // Builds the dialog leaf (once: the molecule starts the scene once).
    void Start() override;
    // The buttons' events (see the head of this file); others go on to the
    // base dialog scene.
    void ForwardEvent(EventEnum event, int32_t value) override;

    // Hides the acquire button and shows its stand-in picture while the
    // session is not usable, the other way round while it is.
    void UpdateTwainButtons();
    // The program's scanner, else the application's session, started
    // successfully (waiting at most its time-out) and lists at least one
    // source.
    static bool IsTwainUsable();

    // Where the picture import dialog starts; by default the application's
    // photo folder.
    void SetImportFolder(const UUDirectory& folder) { fImportFolder = folder; }
    const UUDirectory& ImportFolder() const { return fImportFolder; }

    int32_t BuildCount() const { return fBuildCount; }

private:
    void ImportFile();
    void Acquire();

    GetPhotoDialogHost& fHost;
    ScriptedLeafID fDialogLeaf;
    ScriptedLeafID fStandInLeaf;
    UUDirectory fImportFolder;
    int32_t fBuildCount = 0;
};

// The acquired photo as a 24-bit picture with one use; null without one.
CDibPtr DibFromPhoto(const MMPhotoImage& photo);

// The design screen's photo dialog molecule: made at the first showing,
// kept (hidden between showings) for the design screen's life. The design
// screen's scene owns the molecule and deletes it with its Stop; call
// Forget then.
class GetPhotoDialogHolder {
public:
    GetPhotoDialogHolder(MMBaseScene* scene, GetPhotoDialogHost& host) : fScene(scene), fHost(host) {}

    // Makes the dialog and its molecule when there is none (which builds the
    // dialog's leaf); false when they could not be made.
    bool MakeGetPhotoDialog();
    // Makes the dialog when needed, updates the acquire button and shows the
    // molecule when hidden. The design screen ends its text editing first.
    void Show();
    // Hides the molecule when there is one (the host's CloseGetPhotoDialog
    // calls it, then resets its button).
    void Hide();
    // Stage commands 62 (close, then place the acquired picture) and 65
    // (close); true when the code was one of them.
    bool Command(int32_t code);
    void Forget() { fMolecule = nullptr; }

    GetPhotoDialog* Dialog() const;
    MMChildWindowMolecule* Molecule() const { return fMolecule; }
    // The leaves the dialog is made with (tests give their own).
    void SetLeaves(ScriptedLeafID dialogLeaf, ScriptedLeafID standInLeaf) {
        fDialogLeaf = dialogLeaf;
        fStandInLeaf = standInLeaf;
    }
    void SetImportFolder(const UUDirectory& folder) { fImportFolder = folder; fHasImportFolder = true; }

private:
    // The acquired picture, moved out of the program's scanner or the
    // application's session; null when there is none.
    static CDibPtr TakeAcquiredPicture();

    MMBaseScene* fScene;
    GetPhotoDialogHost& fHost;
    MMChildWindowMolecule* fMolecule = nullptr; // owned by the scene
    ScriptedLeafID fDialogLeaf = GetPhotoDialog::kDialogLeaf;
    ScriptedLeafID fStandInLeaf = GetPhotoDialog::kTwainStandInLeaf;
    UUDirectory fImportFolder;
    bool fHasImportFolder = false;
};

} // namespace zibs
