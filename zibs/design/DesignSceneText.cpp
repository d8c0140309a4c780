// The design scene's text editing: the rich-text editor over a text slot and
// its frame, the text tools applied to it and following it, the text going
// back into the slot's text asset, the font list of the text tab, and the
// delay thread for commands that must wait a turn.

#include "zibs/design/DesignScene.h"

#include "engine/MMStage.h"
#include "foundation/UUMemory.h"
#include "framework/Application.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "zibs/ScriptText.h"
#include "zibs/design/DesignSceneDelayThread.h"
#include "zibs/design/EditDialog.h"
#include "zibs/design/FontDropDown.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/pages/TextAssetVisual.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zibs {

namespace {

// Keeps one rich-text editor at a time over a text slot of the current page and sends the text
// tools to it. BeginTextEditing finds or makes the slot's text, places the editor and its frame,
// applies the defaults and loads the stored RTF; EndTextEditing writes the text back to the pane
// and destroys both. In between, two commands set on the editor refresh the tool buttons and pass
// typed text to the page's visual. The tool setters call EnsureTextEditing, so using one can open
// the editor. The shared state is one TextEditing object, made by Text() on first use.
constexpr int32_t kTextSlot = 3;
constexpr int32_t kSecondTextSlot = 11;
constexpr int32_t kCalendarTextSlot = 12;
constexpr int32_t kStageRight = 640;
constexpr int32_t kStageBottom = 480;
// Bottom right corner for an editor box that would otherwise reach the stage's edge, 5 units
// inside both sides. A box of 300 by 200 then runs from (335, 275) to (635, 475).
constexpr UUPoint kFarCorner = UUPoint(635, 475);
constexpr int32_t kDefaultSizeIndex = 2;
constexpr int32_t kNoSizeButton = -1;
// NearestSizeIndex accepts only distances below this, so a point size 15000 or more away from
// every button's size selects no button.
constexpr int32_t kBestDistanceStart = 15000;
// The font list sits this far from its leaf's point.
constexpr UUDelta kFontListOffset = UUDelta(4, 7);

// The twelve text colours. The last is not pure white (254 blue), so that
// white text stays apart from the paper.
constexpr std::array<MMRGB, DesignScene::kTextColorCount> kTextColors = {{
    MMRGB::MMRGBFromValues(0, 0, 0),
    MMRGB::MMRGBFromValues(0, 0, 128),
    MMRGB::MMRGBFromValues(128, 0, 128),
    MMRGB::MMRGBFromValues(0, 0, 255),
    MMRGB::MMRGBFromValues(0, 128, 0),
    MMRGB::MMRGBFromValues(255, 0, 255),
    MMRGB::MMRGBFromValues(255, 0, 0),
    MMRGB::MMRGBFromValues(0, 128, 128),
    MMRGB::MMRGBFromValues(0, 255, 0),
    MMRGB::MMRGBFromValues(0, 255, 255),
    MMRGB::MMRGBFromValues(255, 255, 0),
    MMRGB::MMRGBFromValues(255, 255, 254),
}};

// Slots 3 and 11 can be edited here. The calendar's text slot, 12, is left out on purpose:
// EnsureTextEditing turns to slot 3 when 12 is selected.
bool IsTextSlot(int32_t slot) { return slot == kTextSlot || slot == kSecondTextSlot; }

bool SameRGB(const MMRGB& a, const MMRGB& b) { return a.fRed == b.fRed && a.fGreen == b.fGreen && a.fBlue == b.fBlue; }

// The editor as the pages see it: its box, its text as RTF and its
// selection.
class EditorText : public TextEditorProxy {
public:
    // Keeps a reference only, so the editor must outlive the adapter. The adapters in this file
    // are locals, made for one call and dropped before the editor is deleted.
    explicit EditorText(MMRichTextProxyMolecule& editor) : fEditor(editor) {}

    Box EditBox() const override { return fEditor.EditBox(); }
    void SetEditBox(const Box& box) override { fEditor.SetBox(box); }
    // Writes the editor's content as RTF into a growing buffer and copies it out. A count of zero
    // or less, or a buffer without data, gives an empty string.
    std::string Text() const override {
        FSGrowableMemory out(1024, 256);
        const int32_t n = fEditor.WriteRTF(out);
        if (n <= 0 || out.Data() == nullptr) return {};
        // The smaller of the reported count and the buffer's size is taken, so the copy cannot run
        // past what was stored.
        return std::string(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(std::min(n, out.Size())));
    }
    // Chooses the format by the first five characters: text that begins with {\rtf goes through
    // the RTF reader, anything else, an empty string included, is set as plain text.
    void SetText(const std::string& text) override {
        if (text.compare(0, 5, "{\\rtf") == 0) {
            FSGrowableMemory in(1024, 256);
            in.Write(text.data(), static_cast<int32_t>(text.size()));
            // Back to offset 0, so that the reader starts at the first byte just written.
            in.Seek(0, 0);
            fEditor.ReadRTF(in, static_cast<int32_t>(text.size()));
        } else {
            fEditor.SetText(text.c_str(), 0);
        }
    }
    int32_t SelectionStart() const override {
        int16_t start = 0;
        int16_t end = 0;
        fEditor.GetSelection(start, end);
        return start;
    }
    int32_t SelectionEnd() const override {
        int16_t start = 0;
        int16_t end = 0;
        fEditor.GetSelection(start, end);
        return end;
    }
    // Looks up the face's character set and pitch first, because SetFace needs them with the name.
    // The colour is not a parameter: the text becomes black whatever it was.
    void SetStyle(const std::string& face, int32_t size, bool bold, bool italic, bool underline,
                  int32_t justification) override {
        uint8_t charSet = 0;
        uint8_t pitch = 1;
        DesignScene::FindFontFlags(face.c_str(), charSet, pitch);
        fEditor.SetFace(face.c_str(), pitch, charSet);
        // Clamped before the cast to 16 bits: 40000 becomes 32767 instead of wrapping to a
        // negative size, and 0 becomes 1.
        fEditor.SetPointSize(static_cast<int16_t>(std::clamp(size, 1, 0x7FFF)));
        fEditor.SetBold(bold);
        fEditor.SetItalic(italic);
        fEditor.SetUnderline(underline);
        fEditor.SetAlignment(justification);
        fEditor.SetColor(MMColor::MMColorFromRGB(0, 0, 0));
    }
    bool IsModified() const override { return fEditor.IsModified(); }
    void SetModified(bool modified) override { fEditor.SetModified(modified); }

private:
    MMRichTextProxyMolecule& fEditor; // not owned
};

} // namespace

// --- The text state --------------------------------------------------------------------------------

// What the frame asks of the scene.
class DesignSceneEditHost : public EditDialogHost {
public:
    explicit DesignSceneEditHost(DesignScene& scene) : fScene(scene) {}
    MMRichTextProxyMolecule* GetEditedText() override { return fScene.GetEditedText(); }
    UUOwned<MMCommand> NewTextEditingSuicideCommand() override { return fScene.NewTextEditingSuicideCommand(); }
    ScriptedLeafID EditFrameTable() const override { return DesignScene::kEditFrameTable; }

private:
    DesignScene& fScene;
};

// All the scene keeps for text editing. The host is a member, so it lives as long as this object
// and outlasts the frame, which is given a reference to it.
struct DesignScene::TextEditing {
    explicit TextEditing(DesignScene& scene) : host(scene) {}

    MMRichTextProxyMolecule* editor = nullptr; // owned (not by the scene)
    // The slot under edit, or -1 while there is no editor.
    int32_t slot = -1;
    std::unique_ptr<EditDialog> frame;
    std::unique_ptr<DesignSceneDelayThread> delayThread;
    std::unique_ptr<FontDropDown> fontList;
    std::array<MMRGB, kTextColorCount> colors{};
    // Set to 1 by the tool setters even when no editor could be opened, so it records that a style
    // was picked, not that it was applied to text.
    uint8_t styleChosen = 0;
    bool textChanged = false;
    bool pending = false;
    DesignSceneEditHost host;
};

// Tears down in order: the frame, then the editor, the font list and the thread. Unlike
// EndTextEditing, it does not store the editor's text, so editing must be ended beforehand if the
// text is to be kept.
void DesignScene::TextEditingDeleter::operator()(TextEditing* text) const {
    if (text == nullptr) return;
    text->frame.reset();
    if (text->editor != nullptr) {
        // BeginTextEditing set this to 0. It goes back to 1 before the delete, as in
        // EndTextEditing.
        text->editor->SetOwnedByScene(1);
        delete text->editor;
    }
    text->fontList.reset();
    // The thread is stopped here, before deleting the struct destroys its unique_ptr.
    if (text->delayThread) text->delayThread->StopIfScheduled();
    delete text;
}

// Makes the state on first use. fText must be set before FillColorTable runs, because that method
// calls Text() again and would otherwise recurse without end.
DesignScene::TextEditing& DesignScene::Text() const {
    if (!fText) {
        fText.reset(new TextEditing(*const_cast<DesignScene*>(this)));
        const_cast<DesignScene*>(this)->FillColorTable();
    }
    return *fText;
}

void DesignScene::FillColorTable() { Text().colors = kTextColors; }

// An index outside the table gives the first entry, black, so a caller that must tell a bad index
// from black has to check the range itself, as SetTextColor does.
MMRGB DesignScene::ColorTableEntry(int32_t index) const {
    if (index < 0 || index >= kTextColorCount) return kTextColors[0];
    return Text().colors[static_cast<size_t>(index)];
}

// This query and the four after it read fText directly instead of calling Text(), so asking about
// the state does not create it.
bool DesignScene::IsEditingText() const { return fText && fText->editor != nullptr; }
MMRichTextProxyMolecule* DesignScene::GetEditedText() const { return fText ? fText->editor : nullptr; }
EditDialog* DesignScene::EditFrame() const { return fText ? fText->frame.get() : nullptr; }
int32_t DesignScene::EditedSlot() const { return IsEditingText() ? fText->slot : -1; }
bool DesignScene::StyleChosen() const { return fText && fText->styleChosen != 0; }

void DesignScene::ClearPendingMark(bool flag) {
    // With flag true the pending mark flips: false becomes true, and a second call makes it false
    // again. With flag false it is cleared. The text counts as changed either way.
    TextEditing& text = Text();
    text.textChanged = true;
    text.pending = flag && !text.pending;
}

// --- Fonts ---------------------------------------------------------------------------------------

void DesignScene::FindFontFlags(const char* face, uint8_t& charSet, uint8_t& pitchAndFamily) {
    // These defaults stand when there is no application, no face name or no matching font, so
    // callers can use both values without checking for a match.
    charSet = 0;
    pitchAndFamily = 1;
    const Application* application = Application::Current();
    if (application == nullptr || face == nullptr) return;
    const UUList<EnumFont>& fonts = application->FontList();
    for (auto it = fonts.Begin(); it != fonts.End(); ++it) {
        const EnumFont& font = *it.Value();
        // An exact, case-sensitive comparison over at most kFaceNameSize characters. The first
        // font that matches decides.
        if (std::strncmp(font.fFaceName, face, EnumFont::kFaceNameSize) != 0) continue;
        charSet = font.fCharSet;
        pitchAndFamily = font.fPitchAndFamily;
        return;
    }
}

// Prefers the face named in the string resource, provided it is installed; otherwise the first
// font of the list is used. With no application or an empty list, the resource name is returned
// unchecked, or an empty string if it did not load.
std::string DesignScene::DefaultFace() {
    char name[64];
    const bool named = LoadStringToBuffer(kDefaultFaceString, name, sizeof name);
    const Application* application = Application::Current();
    // Handling the empty list here is what allows the last line to dereference Begin().
    if (application == nullptr || application->FontList().Begin() == application->FontList().End())
        return named ? name : "";
    const UUList<EnumFont>& fonts = application->FontList();
    for (auto it = fonts.Begin(); named && it != fonts.End(); ++it) {
        if (std::strncmp(it.Value()->fFaceName, name, EnumFont::kFaceNameSize) == 0) return name;
    }
    return fonts.Begin().Value()->fFaceName;
}

void DesignScene::ShowFontList(bool show) {
    TextEditing& text = Text();
    // Hiding keeps the list object, so the next show reuses it instead of building it again.
    // Hiding a list that was never built does nothing.
    if (!show) {
        if (text.fontList) text.fontList->Hide();
        return;
    }
    if (!text.fontList) {
        const LeafTable place(kFontListPlaceLeaf, 10);
        const Pair point = place.FindRowPoint(0, 0, 0);
        char face[FontDropDown::kRequestedFaceBytes];
        LoadStringToBuffer(kFontListFaceString, face, sizeof face);
        text.fontList.reset(new (std::nothrow) FontDropDown(
            Pair(static_cast<int16_t>(point.fX + kFontListOffset.fDx), static_cast<int16_t>(point.fY + kFontListOffset.fDy)),
            kFontListHeight, this));
        // Without memory for the list the tab simply goes without one; the other methods test the
        // pointer before using it.
        if (!text.fontList) return;
        text.fontList->Build(face);
    }
    text.fontList->ShowFace();
}

FontDropDown* DesignScene::FontList() const { return fText ? fText->fontList.get() : nullptr; }

// --- The editor ----------------------------------------------------------------------------------

bool DesignScene::BeginTextEditing(int32_t slot, bool enableLater) {
    // Returns true at once if an editor is open, whichever slot it covers, so moving to another
    // slot takes an EndTextEditing first. False means that no editor was opened.
    TextEditing& text = Text();
    // 1.
    if (text.editor != nullptr) return true;
    Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : nullptr;
    if (pane == nullptr || !IsTextSlot(slot)) return false;
    // 2.
    auto* asset = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(slot, false));
    // An asset of another kind, or a text asset without text, is taken out of the slot before a
    // text asset is asked for.
    if (asset == nullptr || !asset->HasText()) {
        pane->RemoveSlot(slot);
        asset = pane->TextAssetOfSlot(slot);
        if (asset == nullptr) return false;
    }
    // 3. A text just made for a slot of the page's layout has no visual
    // yet: the page shows it from now on (else a page without a headline
    // could never get one). A slot the layout does not place stays without.
    if (fPageMolecule->TextVisualOfKind(slot) == nullptr && pane->LayoutPlaces(slot)) {
        fPageMolecule->MakeTextVisual(slot);
    }
    if (fPageMolecule->TextVisualOfKind(slot) == nullptr) return false;
    // 4. The editor's box: the slot's size (doubled where the text is laid
    // out at double scale) at the editor's place, pulled back onto the stage.
    const Box slotBox = fPageMolecule->SlotScreenBox(slot);
    const int32_t scale = fPageMolecule->TextScaleFactor();
    int32_t width = std::max(1, slotBox.Width());
    int32_t height = std::max(1, slotBox.Height());
    // Text laid out at double scale needs a box twice as large: a slot of 200 by 50 gets an editor
    // of 400 by 100. ApplyEditorDefaults multiplies the point size by the same factor.
    if (scale == 2) {
        width *= 2;
        height *= 2;
    }
    UUBox box = UUBox::UUBoxBaseFromPointAndSize(kEditorPlace, UUDelta(width, height));
    // Reaching either edge moves the box on both axes, so that its bottom right corner lands on
    // kFarCorner. Its size is kept.
    if (box.fRight >= kStageRight || box.fBottom >= kStageBottom)
        box = UUBox(kFarCorner.fX - width, kFarCorner.fY - height, kFarCorner.fX, kFarCorner.fY);
    // 5.
    text.editor = new (std::nothrow) MMRichTextProxyMolecule(this, box, true);
    if (text.editor == nullptr) return false;
    text.editor->SetOwnedByScene(0);
    text.slot = slot;
    EditorText editor(*text.editor);
    asset->SetTextBox(editor);
    // 6.
    text.frame.reset(new (std::nothrow) EditDialog(this, text.host, Pair(static_cast<int16_t>(box.fLeft),
                                                                         static_cast<int16_t>(box.fTop)),
                                                   Pair(static_cast<int16_t>(box.fRight),
                                                        static_cast<int16_t>(box.fBottom)),
                                                   kEditFrameLayer));
    // Editing goes on without a frame if the allocation failed, which is why later uses of the
    // frame test it. The unique_ptr owns it, hence the 0.
    if (text.frame) text.frame->SetOwnedByScene(0);
    // 7.
    text.editor->SetChangeCommand(MakeClassCommand("atrChange cmd", Stage(), this, &DesignScene::UpdateStyleControls));
    // Runs as the text changes and keeps the page's visual in step. The pane's own text is not
    // written until StoreEditorText.
    text.editor->SetTextChangeCommand(MakeClassCommand("textChange cmd", Stage(), this, &DesignScene::CommitTypedText));
    // 8.
    ApplyEditorDefaults(slot);
    // 9.
    if (asset->HasText()) {
        // strlen gives a size_t while the stream takes 32-bit lengths, so the length is capped at
        // INT32_MAX before the cast.
        const auto length = static_cast<int32_t>(std::min<size_t>(std::strlen(asset->Text()), INT32_MAX));
        FSGrowableMemory stream(1024, 256);
        stream.Write(asset->Text(), length);
        stream.Seek(0, 0);
        text.editor->ReadRTF(stream, length);
        int32_t start = 0;
        int32_t end = 0;
        asset->GetSelection(&start, &end);
        // Puts back the selection saved with the asset. When none was saved, the caret is left
        // where loading put it.
        if (start != TXTAsset::kNoSelection) text.editor->SetSelection(start, end);
        UpdateStyleControls();
    }
    // 10.
    if (enableLater) PostEnableControl();
    // 11.
    text.editor->SetModified(false);
    return true;
}

// Gives the editor its starting look: black, default face, no effects, centred, size button 2. The
// editor must exist, as it is dereferenced without a test. BeginTextEditing calls this before
// reading the stored RTF, so formatting in the RTF comes after the defaults.
void DesignScene::ApplyEditorDefaults(int32_t slot) {
    MMRichTextProxyMolecule& editor = *Text().editor;
    const int32_t scale = fPageMolecule != nullptr ? fPageMolecule->TextScaleFactor() : 1;
    editor.SetFormatTarget(true);
    // From 0 to -1 is the rich edit convention for the whole text. It has to precede the setters
    // below, which act on the selection.
    editor.SetSelection(0, -1);
    editor.SetColor(MMColor::MMColorFromRGB(kTextColors[0].fRed, kTextColors[0].fGreen, kTextColors[0].fBlue));
    const std::string face = DefaultFace();
    uint8_t charSet = 0;
    uint8_t pitch = 1;
    FindFontFlags(face.c_str(), charSet, pitch);
    editor.SetFace(face.c_str(), pitch, charSet);
    editor.ClearEffects();
    editor.SetAlignment(MMRichTextProxyMolecule::kAlignCentre);
    // If ScreenTextSize gave 18, a page at double scale would get 36 points. The clamp keeps the
    // value within 16 bits.
    editor.SetPointSize(static_cast<int16_t>(std::clamp(scale * ScreenTextSize(kDefaultSizeIndex, slot), 0, 0x7FFF)));
    editor.SetSelection(0, 0);
    editor.SetFormatTarget(false);
}

// Can be called at any time: without state or without an editor there is nothing to store. The
// frame goes first, even when there is no editor.
void DesignScene::EndTextEditing() {
    if (!fText) return;
    TextEditing& text = *fText;
    text.frame.reset();
    if (text.editor == nullptr) return;
    MMRichTextProxyMolecule* editor = text.editor;
    // The editor leaves the screen first; its text is then stored and it
    // goes (the pointer is cleared before, so that nothing it runs while
    // going finds it).
    editor->SetVisibility(MMVisual::kHidden);
    // Must come before the slot is reset to -1 below, since StoreEditorText refuses anything but a
    // text slot.
    StoreEditorText(text.slot, *editor);
    text.editor = nullptr;
    text.slot = -1;
    editor->SetOwnedByScene(1);
    delete editor;
}

// EndTextEditing destroys the frame, so the frame is handed a command bound to the scene, which
// does not depend on the frame to run.
UUOwned<MMCommand> DesignScene::NewTextEditingSuicideCommand() {
    return MakeClassCommand("Text Editing Suicide", Stage(), this, &DesignScene::EndTextEditing);
}

void DesignScene::StoreEditorText(int32_t slot, MMRichTextProxyMolecule& editor) {
    Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : nullptr;
    if (pane == nullptr || !IsTextSlot(slot)) return;
    // An editor without its control holds no text: storing would empty the
    // slot's text.
    if (editor.Control() == nullptr) return;
    EditorText text(editor);
    pane->SetTextFromEditor(slot, text);
    // BeginTextEditing clears the modified flag after loading, so opening and closing an editor
    // without a change does not mark the project changed.
    if (editor.IsModified()) {
        TheProject().MarkChanged();
        editor.SetModified(false);
    }
    // The visual is marked even for unmodified text, because the pane's text has just been set
    // again from the editor.
    if (TextAssetVisual* visual = fPageMolecule->TextVisualOfKind(slot)) visual->MarkDirty();
}

// Hands the current text to the page's visual and marks the frame's ghost stale. An editor without
// its control is passed over, as in StoreEditorText.
void DesignScene::CommitTypedText() {
    if (!IsEditingText() || fPageMolecule == nullptr) return;
    TextEditing& text = *fText;
    if (TextAssetVisual* visual = fPageMolecule->TextVisualOfKind(text.slot); visual && text.editor->Control()) {
        EditorText editor(*text.editor);
        visual->CommitEditor(editor);
    }
    if (text.frame) text.frame->MarkGhostStale();
}

// Opens an editor for the selected slot if none is open, and reports whether there is one
// afterwards. Callers must test the result before touching fText->editor.
bool DesignScene::EnsureTextEditing() {
    if (IsEditingText()) return true;
    if (fPageMolecule == nullptr) return false;
    Pane* pane = fPageMolecule->GetPane();
    const int32_t slot = fPageMolecule->SelectedSlot();
    // In a calendar page the heading slot cannot be edited itself, so if slot 3 holds a text the
    // selection moves there and that text is edited.
    if (slot == kCalendarTextSlot && pane != nullptr &&
        dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(kTextSlot, false)) != nullptr) {
        fPageMolecule->SelectSlot(kTextSlot, false);
        BeginTextEditing(kTextSlot, false);
    } else if (IsTextSlot(slot)) {
        BeginTextEditing(slot, false);
    }
    return IsEditingText();
}

// Sends the selected text once through the editor and back into its asset by opening and closing
// an editor at once. If one is already open, BeginTextEditing leaves it as it is and it is stored
// and closed. With no text selected, only the buttons are brought up to date.
void DesignScene::RefreshText() {
    Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : nullptr;
    const int32_t slot = fPageMolecule != nullptr ? fPageMolecule->SelectedSlot() : -1;
    if (pane != nullptr && IsTextSlot(slot) && dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(slot, false)) != nullptr) {
        BeginTextEditing(slot, false);
        EndTextEditing();
        return;
    }
    UpdateStyleControls();
}

// --- The text tools ------------------------------------------------------------------------------

void DesignScene::UpdateStyleControls() {
    TextEditing& text = Text();
    MMRichTextProxyMolecule* editor = text.editor;
    // Without an editor the buttons show what a new text would get from ApplyEditorDefaults: size
    // 2, plain, black, centred and the default face.
    if (editor == nullptr) {
        SelectButtonInGroup(kSizeGroup, kDefaultSizeIndex, 0, 4, false, false);
        SelectButtonInGroup(kStyleGroup, 0, 0, 3, false, false);
        SelectButtonInGroup(kColorGroup, 0, 0, kTextColorCount - 1, false, false);
        SelectButtonInGroup(kAlignmentGroup, 1, 0, 2, false, false);
        if (text.fontList) text.fontList->SelectByName(DefaultFace().c_str());
        return;
    }
    SetStyleButtons(editor->IsBold(), editor->IsItalic(), editor->IsUnderline());
    const int32_t color = ColorTableIndex(editor->Color());
    // A colour outside the table leaves the colour buttons as they were.
    if (color >= 0) SelectButtonInGroup(kColorGroup, color, 0, kTextColorCount - 1, false, false);
    if (text.fontList) text.fontList->SelectByName(editor->Face());
    UpdateSizeControl();
    SelectButtonInGroup(kAlignmentGroup, editor->Alignment(), 0, 2, false, false);
}

// Works out the five sizes with the same formula as SetEditorSize, so a size set by a button is
// found again at distance 0.
void DesignScene::UpdateSizeControl() {
    MMRichTextProxyMolecule* editor = GetEditedText();
    if (editor == nullptr || fPageMolecule == nullptr) return;
    const int32_t scale = fPageMolecule->TextScaleFactor();
    std::array<int32_t, 5> sizes{};
    for (int32_t i = 0; i < 5; ++i) sizes[static_cast<size_t>(i)] = scale * ScreenTextSize(i, fText->slot);
    SelectButtonInGroup(kSizeGroup, NearestSizeIndex(sizes, editor->PointSize()), 0, 4, false, false);
}

// Finds the button whose size is closest. With sizes 10, 14, 18, 24, 36 and a size of 20, the
// distances are 10, 6, 2, 4 and 16, so the result is 2. An exact match ends the loop early.
int32_t DesignScene::NearestSizeIndex(const std::array<int32_t, 5>& sizes, int32_t size) {
    int32_t best = kBestDistanceStart;
    int32_t chosen = kNoSizeButton;
    for (int32_t i = 0; i < 5 && best != 0; ++i) {
        const int32_t distance = std::abs(sizes[static_cast<size_t>(i)] - size);
        // Strictly less, so the earlier button wins a tie: 16 lies 2 away from both 14 and 18 and
        // gives the index of 14.
        if (distance < best) {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

// Needs an exact match on the three channels. Pure white (255, 255, 255) therefore gives -1, as
// the last entry is (255, 255, 254), and so does a colour that is not RGB.
int32_t DesignScene::ColorTableIndex(const MMColor& color) const {
    if (!color.IsRGB()) return -1;
    for (int32_t i = 0; i < kTextColorCount; ++i) {
        if (SameRGB(color.fRGB, Text().colors[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

// The choice is recorded and shown in the font list even when no text can be edited. A null face
// changes nothing.
void DesignScene::SetEditorFace(const char* face) {
    if (face == nullptr) return;
    if (EnsureTextEditing()) {
        uint8_t charSet = 0;
        uint8_t pitch = 1;
        FindFontFlags(face, charSet, pitch);
        fText->editor->SetFace(face, pitch, charSet);
    }
    TextEditing& text = Text();
    text.styleChosen = 1;
    if (text.fontList) text.fontList->SelectByName(face);
}

void DesignScene::SetEditorSize(int32_t sizeIndex) {
    if (EnsureTextEditing() && fPageMolecule != nullptr) {
        const int32_t size = fPageMolecule->TextScaleFactor() * ScreenTextSize(sizeIndex, fText->slot);
        fText->editor->SetPointSize(static_cast<int16_t>(std::clamp(size, 0, 0x7FFF)));
    }
    Text().styleChosen = 1;
    SelectButtonInGroup(kSizeGroup, sizeIndex, 0, 4, false, false);
}

// Kinds 1 to 3 flip one effect and keep the others: italic pressed on bold text gives bold italic.
// Any other kind clears the effects. Without an editor the three flags stay false, so the plain
// button is shown.
void DesignScene::SetEditorStyle(int32_t kind) {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    if (EnsureTextEditing()) {
        MMRichTextProxyMolecule& editor = *fText->editor;
        bold = editor.IsBold();
        italic = editor.IsItalic();
        underline = editor.IsUnderline();
        switch (kind) {
        // The assignment inside the call keeps the local flag equal to what the editor was given,
        // for SetStyleButtons below.
        case 1: editor.SetBold(bold = !bold); break;
        case 2: editor.SetItalic(italic = !italic); break;
        case 3: editor.SetUnderline(underline = !underline); break;
        default:
            editor.ClearEffects();
            bold = italic = underline = false;
            break;
        }
    }
    Text().styleChosen = 1;
    SetStyleButtons(bold, italic, underline);
}

// The range is checked before EnsureTextEditing, so a bad index neither opens an editor nor
// indexes the table.
void DesignScene::SetEditorColor(int32_t index) {
    if (index < 0 || index >= kTextColorCount) return;
    if (EnsureTextEditing()) {
        const MMRGB& c = Text().colors[static_cast<size_t>(index)];
        fText->editor->SetColor(MMColor::MMColorFromRGB(c.fRed, c.fGreen, c.fBlue));
    }
    Text().styleChosen = 1;
    SelectButtonInGroup(kColorGroup, index, 0, kTextColorCount - 1, false, false);
}

// Kind 1 is centre, 2 is right and anything else left. The same number selects the button.
void DesignScene::SetEditorAlignment(int32_t kind) {
    if (EnsureTextEditing()) {
        fText->editor->SetAlignment(kind == 1   ? MMRichTextProxyMolecule::kAlignCentre
                                    : kind == 2 ? MMRichTextProxyMolecule::kAlignRight
                                                : MMRichTextProxyMolecule::kAlignLeft);
    }
    Text().styleChosen = 1;
    SelectButtonInGroup(kAlignmentGroup, kind, 0, 2, false, false);
}

// --- Delayed commands ----------------------------------------------------------------------------

void DesignScene::StartDelayThread() {
    // A second call keeps the running thread. If the thread cannot be made, the methods that post
    // commands fall back to posting or calling directly.
    TextEditing& text = Text();
    if (text.delayThread) return;
    text.delayThread.reset(new (std::nothrow) DesignSceneDelayThread(Stage()));
    if (text.delayThread) text.delayThread->Activate();
}

void DesignScene::StopDelayThread() {
    if (!fText || !fText->delayThread) return;
    fText->delayThread->StopIfScheduled();
    fText->delayThread.reset();
}

DesignSceneDelayThread* DesignScene::DelayThread() const { return fText ? fText->delayThread.get() : nullptr; }

// With no editor open the method runs at once, inside this call. Otherwise editing ends first, so
// the method finds the text already stored, and the call itself waits as a command.
void DesignScene::DelayCall(void (DesignScene::*method)()) {
    if (method == nullptr) return;
    if (!IsEditingText()) {
        (this->*method)();
        return;
    }
    EndTextEditing();
    UUOwned<MMCommand> command = MakeClassCommand("Delayed DScene Cmd", Stage(), this, method);
    if (DesignSceneDelayThread* thread = DelayThread()) thread->Post(command);
    else if (command.IsSet()) command->Post(); // no thread: still after this turn's work
}

// Posts the command whether or not text is being edited, and does not end editing itself, unlike
// DelayCall.
void DesignScene::PostShowPhoto() {
    UUOwned<MMCommand> command = MakeClassCommand("ShowPhotoCmd", Stage(), this, &DesignScene::ShowGetPhotoDialog);
    if (DesignSceneDelayThread* thread = DelayThread()) thread->Post(command);
    else if (command.IsSet()) command->Post();
}

void DesignScene::PostEnableControl() {
    // Bound to the scene, not the frame: editing may end before it runs.
    if (DesignSceneDelayThread* thread = DelayThread())
        thread->Post(MakeClassCommand("EnableControlCmd", Stage(), this, &DesignScene::EnableEditorControl));
    else EnableEditorControl();
}

// Looks the frame up when it runs, so a command that arrives after editing has ended does nothing.
void DesignScene::EnableEditorControl() {
    if (EditDialog* frame = EditFrame()) frame->Commit();
}

// Editing ends first, so that its text is stored, and the thread goes last. The TextEditing object
// stays, with its colours and the chosen-style mark.
void DesignScene::StopTextEditing() {
    EndTextEditing();
    if (fText) fText->fontList.reset();
    StopDelayThread();
}

} // namespace zibs
