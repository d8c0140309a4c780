#pragma once
// The rich-text proxy: the stage molecule that stands for a rich-text control
// (AFEditRichTextControl) inside a scene, so that text-editing scenes can
// place, show and drive the control like any other molecule.
//
// - MMProxyMolecule: a molecule without visuals of its own that runs
//   callbacks on the UI thread (RunOnUIThread) for the objects it stands for.
// - MMRichTextProxyMolecule: makes the control over the stage window, keeps
//   it placed over the page and shown or hidden with the molecule, forwards
//   every editing operation to it, keeps a stage-side copy of the
//   selection's character and paragraph format (read by the style tools on
//   every tick without a round trip), writes styled text into it, and runs a
//   lightweight thread ("RichTextProxyThread") that posts a command when the
//   selection's format or the text changed.
// - MMRichTextFontCallback: the callback that sets the control's face from a
//   copy of the name.
//
// Threads: the proxy is a stage-thread object; every operation is called on
// the stage thread. The control lives on the UI thread: each operation that
// touches its windows runs there through RunOnUIThread, which blocks the
// stage thread until the UI thread has run it (so arguments may point at the
// caller's locals). Three calls are direct: Show (true) from the tick, Show
// (false) when hidden, and the store of the format target; the control's
// flags and cached formats are read directly under its own protection.
// The format copies belong to the stage thread; the UI thread fills them
// only inside a callback while the stage thread waits.
//
// Ownership: the scene deletes the proxy (a molecule owned by the scene).
// The proxy owns its control (made and deleted on the UI thread), both
// commands and both format copies; the scene and the stage are not owned.
// Without a stage window or without the rich-text facility no control is
// made, and every forwarded operation does nothing and answers its default.

#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "engine/TSMStyledText.h"
#include "engine/UUBox.h"
#include "foundation/AFCallback.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "platform/RichEdit.h"

#include <cstdint>
#include <memory>

class AFEditRichTextControl;
class MMBaseScene;
class MMSurface;
class UUReader;
class UUWriter;

namespace plat {
class DrawContext;
}

// --- The proxy base ------------------------------------------------------------------------

class MMProxyMolecule : public MMMolecule {
public:
    explicit MMProxyMolecule(MMBaseScene* scene) : MMMolecule(scene) {}
    // The molecule's destructor takes it out of its scene.
    ~MMProxyMolecule() override = default;

    // Stage thread. Runs the callback on the UI thread (through the stage
    // window, MMStageWindow::CallInWindowThread) and returns when it has run
    // there; the callback is deleted here whether or not it ran. Nothing runs
    // for an empty owner, or when the molecule's stage is not held by a stage
    // window. True when it ran.
    bool RunOnUIThread(UUOwned<AFCallback> callback);
};

// --- The face callback ---------------------------------------------------------------------

// Sets the control's face through a member of the control's (SetFace) with a
// copy of the face name, so that the caller's buffer need not outlive the
// callback.
class MMRichTextFontCallback : public AFCallback {
public:
    using Member = void (AFEditRichTextControl::*)(const char*, uint8_t, uint8_t);
    static constexpr int32_t kFaceCapacity = 32;

    // Copies at most 31 bytes of the face (never half a double-byte
    // character); a null face is taken as empty.
    MMRichTextFontCallback(AFEditRichTextControl* control, Member member, const char* face, uint8_t pitchAndFamily,
                           uint8_t charSet);

    void Invoke() override;

private:
    AFEditRichTextControl* fControl; // not owned
    Member fMember;
    char fFace[kFaceCapacity];
    uint8_t fPitchAndFamily;
    uint8_t fCharSet;
};

// --- The rich-text proxy -------------------------------------------------------------------

class MMRichTextProxyMolecule : public MMProxyMolecule, public MMLightweightThread {
public:
    static constexpr const char* kThreadName = "RichTextProxyThread";
    // Alignments as the proxy's callers give and read them.
    static constexpr int32_t kAlignLeft = 0;
    static constexpr int32_t kAlignCentre = 1;
    static constexpr int32_t kAlignRight = 2;

    // Stage thread. Makes the control on the UI thread at `box` (scene
    // coordinates, used for both the edit box and the page box). When it
    // exists: the proxy registers for the scene's tick, is shown unless
    // `startHidden`, fills its format copies and activates its thread.
    MMRichTextProxyMolecule(MMBaseScene* scene, const UUBox& box, bool startHidden);
    // Invalidates the area, takes the thread out of the scheduler, frees the
    // format copies, unregisters from the tick, deletes the control on the UI
    // thread (the stage's control window takes the keyboard focus first),
    // then the commands.
    ~MMRichTextProxyMolecule() override;

    // The molecule's stage (the thread's is the same stage).
    using MMMolecule::Stage;

    // --- Molecule operations ---
    // The molecule's, then the thread leaves the scheduler.
    void ReleaseFocus() override;
    // The proxy never takes the scene's focus: the keyboard goes straight to
    // the rich-text window.
    void FocusGained() override {}
    void FocusLost() override {}
    // Shows the control when the molecule is shown and the control is not.
    void Tick() override;

    // --- Thread ---
    // One step: see StepProxy.
    bool StepBody() override { return StepProxy(); }
    // While a command is set: refreshes the format copy and posts the
    // format-change command when the control's format changed, posts the
    // text-change command when its text was touched, then yields. Without
    // command the thread sleeps for ever. False (finished) without control
    // or while terminating.
    bool StepProxy();

    // --- Geometry (scene coordinates) ---
    // The rich-text window goes to the edit box; the clip window covers the
    // page box. The old and the new area are invalidated.
    void SetBoxes(const UUBox& editBox, const UUBox& pageBox);
    void SetBox(const UUBox& box) { SetBoxes(box, box); }
    // The edit box moved to the point, keeping its size, for both boxes.
    void MoveTo(const UUPoint& topLeft);
    const UUBox& EditBox() const { return fEditBox; }
    const UUBox& PageBox() const { return fPageBox; }

    // --- Commands ---
    // Takes the command posted when the selection's format changed.
    void SetChangeCommand(UUOwned<MMCommand> command);
    // Takes the command posted when the text changed, and switches the
    // control's text-change events on (a command) or off (none).
    void SetTextChangeCommand(UUOwned<MMCommand> command);
    MMCommand* ChangeCommand() const { return fFormatChangeCommand.Get(); }
    MMCommand* TextChangeCommand() const { return fTextChangeCommand.Get(); }

    // --- Keys ---
    // A typed character (the key payload of a key event, MMStageEvent) posted
    // to the rich-text window: a plain character as kMsgChar, a double-byte
    // one as kMsgImeChar with wParam = character byte + lead byte x 256.
    // False for a key of the key table or without control.
    bool ForwardKey(uint32_t key);

    // --- Forwarded operations (defaults without control) ---
    bool IsEmpty();                      // true
    bool IsModified();                   // true
    void SetModified(bool modified);
    void SetSelection(int32_t start, int32_t end);
    void GetSelection(int16_t& start, int16_t& end);
    int32_t TextLength();                // 0
    void GetText(char* buffer, int32_t size);
    // n 0: the text up to its NUL; otherwise exactly n bytes of it (a NUL
    // among them ends it). A null text or a negative n does nothing.
    void SetText(const char* text, int32_t n);
    void GetSelectedText(char* buffer, int32_t size);
    void SetTextCounted(const char* text, int32_t n);
    // The content as RTF through the writer; the bytes written (0 without
    // control).
    int32_t WriteRTF(UUWriter& writer);
    // Replaces the content by at most n bytes of RTF from the reader, then
    // refreshes the format copies; the bytes read (0 without control).
    int32_t ReadRTF(UUReader& reader, int32_t n);
    // Draws the whole text into the surface's context over its bounds.
    // Always false.
    bool DrawInto(MMSurface* surface);
    // Draws the whole text into the context within `twips`. Always false.
    bool DrawIntoDC(plat::DrawContext* context, const UUBox& twips);

    // --- Formats (each also updates the format copy) ---
    void SetColor(const MMColor& colour);
    void SetFace(const char* face, uint8_t pitchAndFamily, uint8_t charSet);
    // `size` is a height in pixels of the scene's drawing surface.
    void SetPointSize(int16_t size);
    // kAlignCentre, kAlignRight, anything else left.
    void SetAlignment(int32_t alignment);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    void SetUnderline(bool underline);
    void ClearEffects();
    void Undo();
    void Clear();
    // false: format changes go to the selection; true: to the control's
    // default format. Stored in the control directly.
    void SetFormatTarget(bool toDefault);

    // --- The format copy (no round trip; 0, false, black or null without one) ---
    bool IsBold() const;
    bool IsItalic() const;
    bool IsUnderline() const;
    MMColor Color() const;
    const char* Face() const;
    // Pixels of the scene's drawing surface.
    int16_t PointSize() const;
    // kAlignLeft, kAlignCentre or kAlignRight.
    int32_t Alignment() const;
    // The paragraph's offset and right indent in pixels of the scene's
    // drawing surface; either pointer may be null.
    void GetIndents(int32_t* first, int32_t* second) const;

    // Reads the control's cached formats into the copies (allocating them
    // when missing); false without control or when they cannot be made.
    bool RefreshFormatCache();

    // --- Styled text ---
    // Applies the style to the selection: alignment, face, size, bold,
    // italic, underline, colour, in that order.
    void ApplyStyle(const StyleInfo& style);
    // The style of the format copy.
    void CurrentStyle(StyleInfo& style) const;
    // Replaces the control's content by the styled text, every run in its
    // style: the control is emptied, then each run is applied and inserted at
    // the end. A paragraph takes the alignment of the run it starts with.
    // Afterwards, as after SetText: the selection at the start, the control
    // unmodified and nothing to undo. Nothing for a text without runs.
    void WriteStyledText(const TSMStyledText& text);

    AFEditRichTextControl* Control() const { return fControl.Get(); }
    bool HasFormatCopy() const { return fCharFormat != nullptr; }

protected:
    // Shown: wakes the thread when it sleeps and a command is set. Hidden:
    // puts the thread to sleep, hides the control and gives the keyboard
    // focus to the stage's control window. Without control nothing happens.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

    // UI thread: makes the control over the stage window at the edit box and
    // brings it to the top; deletes it.
    void CreateControl();
    void DestroyControl();

    // The dots per inch (vertical) of the scene's drawing surface; 96 when
    // it has none.
    int32_t SurfaceDpi() const;

private:
    // Invalidates the edit box grown by the control's border, when shown.
    void InvalidateArea();
    // The box (scene coordinates) in the stage window's client coordinates.
    UUBox ToWindow(const UUBox& box) const;
    // The stage control window's top-left in the stage window; (0, 0)
    // without it.
    UUPoint StageOffset() const;
    // Gives the keyboard focus to the stage's control window.
    void FocusStageControl() const;
    bool HasCommand() const { return fFormatChangeCommand.IsSet() || fTextChangeCommand.IsSet(); }
    // Wakes the thread when a command is set and the proxy is shown; puts
    // it to sleep when no command is set.
    void UpdateThreadForCommands();
    // Inserts at most n bytes of the text at the selection, on the UI thread.
    void ReplaceSelection(const char* text, int32_t n);
    void EmptyUndoBuffer();

    UUOwned<MMCommand> fFormatChangeCommand;
    UUOwned<MMCommand> fTextChangeCommand;
    UUOwned<AFEditRichTextControl> fControl; // made and deleted on the UI thread
    std::unique_ptr<plat::CharFormat> fCharFormat;
    std::unique_ptr<plat::ParaFormat> fParaFormat;
    UUBox fEditBox;
    UUBox fPageBox;
};
