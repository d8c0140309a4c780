// Edition Tavik's design scene: text edited in place. A text slot (2, or 9
// on the kinds with a second text box) is edited in a word-wrap editor laid
// over the stage at (292, 102) inside its frame (EditDialog), sized as the
// slot shows on the page; text that does not fit continues in a region off
// the screen. After every change the editor's text, runs, box and line list
// go into the slot's text asset and the page's text visual is made again,
// so the page follows the typing. The tool buttons and the font list follow
// the selection's first run. Copy, cut and paste go through the scene's own
// buffer of text with its runs: the system clipboard is never touched.
//
// The scene also answers the page molecule's text and calendar requests
// (colour table, tool buttons, the font list, the composition of a text
// drawn at a larger scale) and runs the delay thread for the commands that
// must wait until editing has ended.
#include "tavik/design/DesignScene.h"

#include "tavik/design/AssetVisual.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFocusManager.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/pages/TextAssetVisual.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/EditDialog.h"
#include "tavik/scenes/FontDropDown.h"
#include "tavik/text/FontList.h"
#include "tavik/text/StyleRuns.h"
#include "tavik/text/StyledEditWordWrapMolecule.h"
#include "zibs/design/DesignSceneDelayThread.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tavik {

namespace {

// The editing panel's corner, the editor's look and limits.
constexpr int32_t kPanelLeft = 292;
constexpr int32_t kPanelTop = 102;
constexpr int16_t kEditorLayer = 20300;
constexpr int16_t kEditorCursorColor = 186;
constexpr int16_t kHiddenCursorColor = 10;
constexpr int32_t kMaximumTextLength = 1024;
constexpr int16_t kCaretWidth = 2;
constexpr int16_t kBlinkPeriodMs = 125;
constexpr int16_t kFrameLayer = 20100;
// Where the editor's overflow region and the hidden lay-out editor lie.
constexpr int32_t kOverflowOffset = 1000;
constexpr int32_t kHiddenOffset = 2000;
// The layer the editor takes when the text tools show again.
constexpr int16_t kShownAgainLayer = 95;
// A saved selection that puts the caret after the last character.
constexpr int32_t kSelectionEnd = 99999;
constexpr int32_t kDefaultSizeIndex = 2;
constexpr int32_t kSizeCount = 5;
constexpr int32_t kStyleButtons = 4;
constexpr int32_t kLastJustification = 2;
// The frame's script table: the page molecule's table of text pictures,
// whose icon, closing picture and colour the frame reads.
constexpr ScriptedLeafID kEditFrameTable = PaneMolecule::kTextPictureTable;
// The font list's longest list and the fill of a composed text picture.
constexpr int16_t kFontListHeight = 200;
constexpr uint8_t kComposeFill = 11;

// The twelve text colours (palette indices) in button order.
constexpr std::array<int16_t, DesignScene::kTextColorCount> kTextColors = {
    {10, 11, 230, 89, 109, 136, 239, 235, 105, 223, 190, 229}};

bool IsTextSlot(int32_t slot) { return slot == DesignScene::kTextKind || slot == DesignScene::kSecondTextKind; }

// The kinds whose pages have a second text box.
bool HasSecondTextBox(int32_t kind) { return kind == 10 || kind == 11 || kind == 20; }

TXTAsset* TextAssetOf(const Pane* pane, int32_t slot) {
    return pane != nullptr ? dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(slot, false)) : nullptr;
}

zibs::Box ToBox(const MMShortBox& box) { return zibs::Box(box.left, box.top, box.right, box.bottom); }

// The box a text asset keeps: the laid-out region's bounds from its own
// corner, wherever the editor lies on the stage (the panel, the hidden
// lay-out place), so a text stored while typing and one laid out again
// after opening keep the same box.
zibs::Box StoredTextBox(const TextRegion& region) {
    return ToBox(region.Bounds().Offset(static_cast<int16_t>(-region.box.left), static_cast<int16_t>(-region.box.top)));
}

// The lines of the editor's first region as a text asset keeps them.
std::unique_ptr<std::vector<WrappedLine>> RegionLines(const TextRegion& region) {
    return std::make_unique<std::vector<WrappedLine>>(region.lines);
}

} // namespace

// --- The text state --------------------------------------------------------------------------------

// What the editor's frame asks of the scene.
class DesignSceneFrameHost : public EditDialogHost {
public:
    explicit DesignSceneFrameHost(DesignScene& scene) : fScene(scene) {}
    void MoveEditor(const MMShortBox& box) override { fScene.MoveEditor(box); }
    void ActivateEditor() override { fScene.SetTextEditing(true); }
    UUOwned<MMCommand> NewTextEditingSuicideCommand() override { return fScene.NewTextEditingSuicideCommand(); }
    ScriptedLeafID EditFrameTable() const override { return kEditFrameTable; }

private:
    DesignScene& fScene;
};

// Every change of the edited text goes into the page at once, however it
// came (keys, the mouse, the tools).
class DesignSceneTextListener : public TextStateCallback {
public:
    explicit DesignSceneTextListener(DesignScene& scene) : fScene(scene) {}
    void TextChanged(int32_t, int32_t, int32_t, int32_t) override { fScene.EditorTextChanged(); }

private:
    DesignScene& fScene;
};

struct DesignScene::TextEditing {
    explicit TextEditing(DesignScene& scene) : frameHost(scene), listener(scene) {}
    ~TextEditing() { ClearClipboard(); }
    TextEditing(const TextEditing&) = delete;
    TextEditing& operator=(const TextEditing&) = delete;

    void ClearClipboard() {
        FreeRuns(clipRuns);
        clipRuns = nullptr;
        clipText.reset();
    }

    // The editor and its frame are placed in the scene's enclosure while a
    // text is edited; the scene's state owns them.
    std::unique_ptr<StyledEditWordWrapMolecule> editor;
    std::unique_ptr<EditDialog> frame;
    MMVisualEnclosure* enclosure = nullptr;
    int32_t slot = kTextKind;
    // The saved selections of slots 2 and 9.
    std::array<int32_t, 2> selectionStart{{kSelectionEnd, kSelectionEnd}};
    std::array<int32_t, 2> selectionEnd{{kSelectionEnd, kSelectionEnd}};
    // The scene's clipboard: text bytes and their runs.
    std::unique_ptr<char[]> clipText;
    StyleRun* clipRuns = nullptr;
    std::array<int16_t, kTextColorCount> colors = kTextColors;
    bool textChanged = false;
    uint8_t mouseState = 0;
    std::unique_ptr<zibs::DesignSceneDelayThread> delayThread;
    std::unique_ptr<FontDropDown> fontList;
    DesignSceneFrameHost frameHost;
    DesignSceneTextListener listener;
    bool storing = false;
};

void DesignScene::TextEditingDeleter::operator()(TextEditing* text) const {
    if (text == nullptr) return;
    if (text->enclosure != nullptr) {
        if (text->frame) text->frame->RemoveFromEnclosure(text->enclosure);
        if (text->editor) text->editor->RemoveFromEnclosure(text->enclosure);
    }
    if (text->editor) {
        text->editor->TextVisual()->Buffer().RemoveListener(&text->listener);
        if (MMFocusManager::Global().Focused() == text->editor.get()) MMFocusManager::Global().Clear();
    }
    if (text->delayThread) text->delayThread->StopIfScheduled();
    delete text;
}

DesignScene::TextEditing& DesignScene::Text() const {
    // The table is filled with the state, so no colour event finds it
    // empty; the text tab fills it again when it shows.
    if (!fText) fText.reset(new TextEditing(*const_cast<DesignScene*>(this)));
    return *fText;
}

void DesignScene::FillColorTable() { Text().colors = kTextColors; }

int16_t DesignScene::ColorEntry(int32_t index) const {
    if (index < 0 || index >= kTextColorCount) return kTextColors[0];
    return Text().colors[static_cast<size_t>(index)];
}

bool DesignScene::IsEditingText() const { return fText && fText->editor != nullptr; }

StyledEditWordWrapMolecule* DesignScene::Editor() const { return fText ? fText->editor.get() : nullptr; }

EditDialog* DesignScene::EditFrame() const { return fText ? fText->frame.get() : nullptr; }

int32_t DesignScene::EditedSlot() const { return IsEditingText() ? fText->slot : -1; }

bool DesignScene::IsTextChanged() const { return fText && fText->textChanged; }

void DesignScene::ResetMouseState() { Text().mouseState = 0; }

void DesignScene::ResetTextSelections() {
    TextEditing& text = Text();
    text.selectionStart.fill(kSelectionEnd);
    text.selectionEnd.fill(kSelectionEnd);
}

void DesignScene::SavedSelection(int32_t slot, int32_t& start, int32_t& end) const {
    const size_t i = slot == kSecondTextKind ? 1 : 0;
    start = Text().selectionStart[i];
    end = Text().selectionEnd[i];
}

// --- Sizes and boxes ---------------------------------------------------------------------------------

int32_t DesignScene::TextSizeForKind(int32_t sizeIndex, int32_t slot) const {
    // Kinds whose text is laid out at double scale get fonts twice as high,
    // as the page molecule gives its text visuals.
    const int32_t scale = fPageMolecule != nullptr ? fPageMolecule->TextScale() : 1;
    return ScreenTextSize(sizeIndex, slot) * scale;
}

MMShortBox DesignScene::TextBoxOfSlot(int32_t slot, int32_t pageIndex) const {
    if (fProject == nullptr || fPageMolecule == nullptr) return {};
    const Pane* pane = fProject->PaneAt(pageIndex < 0 ? fProject->CurrentPaneIndex() : pageIndex);
    const Asset* asset = pane != nullptr ? pane->FindAssetOfKind(slot, false) : nullptr;
    if (asset == nullptr) return {};
    const zibs::CentredBoxMapping mapping = fPageMolecule->Mapping();
    const zibs::Box pageBox = asset->Box();
    zibs::Box screen = pageBox;
    if (!mapping.MapBoxesWide(&screen, &pageBox, 1)) return {};
    int32_t width = std::abs(screen.fRight - screen.fLeft);
    int32_t height = std::abs(screen.fBottom - screen.fTop);
    if (fPageMolecule->TextScale() == 2) {
        width *= 2;
        height *= 2;
    }
    return {0, 0, ClampToShort(width), ClampToShort(height)};
}

namespace {

StyleRun* NewDefaultRun(const DesignScene& scene, int32_t slot) {
    MMSystemFont* font = nullptr;
    if (tavik::FontList* list = tavik::FontList::ApplicationList()) {
        zibs::FontDescription description;
        description.SetFace(list->DefaultFace());
        description.sizeClass = kDefaultSizeIndex;
        const int32_t size = scene.TextSizeForKind(kDefaultSizeIndex, slot);
        if (size > 0 && size <= INT16_MAX) font = list->FindOrCreate(static_cast<int16_t>(size), description);
    }
    RunStyle style;
    InitRunStyle(style, font, kTextColors[0], kJustifyCentre);
    return NewRun(style, 0);
}

} // namespace

// --- The editor ------------------------------------------------------------------------------------

bool DesignScene::BeginTextEditing(int32_t slot, bool updateControls) {
    TextEditing& text = Text();
    // 1.
    text.slot = slot == kSecondTextKind ? kSecondTextKind : kTextKind;
    slot = text.slot;
    if (text.editor) return true;
    if (fPageMolecule == nullptr || fProject == nullptr) return false;
    Pane* pane = fPageMolecule->GetPane();
    if (pane == nullptr) return false;
    // 2.
    StyleRun* runs = NewDefaultRun(*this, slot);
    // 3. A slot without a text box gets an empty one first.
    if (TextAssetOf(pane, slot) == nullptr) {
        pane->SetStyledText(slot, "", runs, true);
        ShowPane(CurrentPaneIndex(), -1);
        if (fPageMolecule == nullptr || (pane = fPageMolecule->GetPane()) == nullptr) {
            FreeRuns(runs);
            return false;
        }
        fPageMolecule->DropTextVisual(slot);
        text.selectionStart[slot == kSecondTextKind ? 1 : 0] = 0;
        text.selectionEnd[slot == kSecondTextKind ? 1 : 0] = 0;
    }
    // 4.
    std::string content;
    if (StyleRun* stored = pane->TextOfSlot(slot, content)) {
        FreeRuns(runs);
        runs = stored;
        fPageMolecule->ScaleStyleSizes(runs, slot);
    }
    // 5.
    text.editor.reset(new (std::nothrow) StyledEditWordWrapMolecule(kEditorLayer, kEditorCursorColor, content.c_str(),
                                                                    runs, kMaximumTextLength, kCaretWidth,
                                                                    kBlinkPeriodMs));
    FreeRuns(runs);
    if (!text.editor) return false;
    text.editor->TextVisual()->Buffer().AddListener(&text.listener);
    // 6.
    const MMShortBox box = TextBoxOfSlot(slot, -1).Offset(kPanelLeft, kPanelTop);
    // 7.
    text.enclosure = Enclosure();
    text.frame.reset(new (std::nothrow) EditDialog(text.frameHost, box.TopLeft(), {box.right, box.bottom}, kFrameLayer));
    if (text.frame && text.enclosure != nullptr) text.frame->AddToEnclosure(text.enclosure);
    // 8.
    TextRegion fixed;
    fixed.kind = kRegionFixed;
    fixed.box = box;
    text.editor->AddRegion(fixed);
    TextRegion overflow;
    overflow.kind = kRegionColumn;
    overflow.box = box.Offset(kOverflowOffset, kOverflowOffset);
    text.editor->AddRegion(overflow);
    if (text.enclosure != nullptr) text.editor->AddToEnclosure(text.enclosure);
    // 9. A saved end past the text puts the caret after the last character.
    int32_t start = 0;
    int32_t end = 0;
    SavedSelection(slot, start, end);
    const int32_t length = static_cast<int32_t>(content.size());
    text.editor->SetSelection(std::min(start, length), std::min(end, length));
    // 10.
    MMFocusManager::Global().SetFocus(text.editor.get());
    fPageMolecule->FrameVisualFor(slot);
    // 11.
    if (updateControls) UpdateStyleControls();
    // 12.
    StoreEditorText();
    return true;
}

void DesignScene::EditorTextChanged() {
    if (!IsEditingText() || fText->storing) return;
    fText->textChanged = true;
    if (fProject != nullptr) fProject->MarkChanged();
    StoreEditorText();
    UpdateStyleControls();
}

void DesignScene::StoreEditorText() {
    if (!IsEditingText() || fPageMolecule == nullptr || fText->storing) return;
    TextEditing& text = *fText;
    // What the page does while the text is stored must not store again.
    struct Storing {
        bool& flag;
        explicit Storing(bool& f) : flag(f) { flag = true; }
        ~Storing() { flag = false; }
    } storing(text.storing);
    Pane* pane = fPageMolecule->GetPane();
    if (pane == nullptr) return;
    const int32_t slot = text.slot;
    StyledEditWordWrapVisual* visual = text.editor->TextVisual();
    const StyledTextBuffer& buffer = visual->Buffer();
    const TextRegion* region = visual->Region(0);
    fPageMolecule->DropTextVisual(slot);
    if (buffer.Length() > 0) {
        pane->SetStyledText(slot, buffer.Text(), buffer.FirstRun(), false);
        if (TXTAsset* asset = TextAssetOf(pane, slot); asset != nullptr && region != nullptr) {
            asset->SetTextBox(StoredTextBox(*region));
            asset->SetLineList(RegionLines(*region));
        }
        fPageMolecule->MakeTextVisual(slot);
        fPageMolecule->SelectSlot(slot);
        return;
    }
    StoreEmptyText(slot);
    fPageMolecule->MakeTextVisual(kTextKind);
}

void DesignScene::StoreEmptyText(int32_t slot) {
    Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : nullptr;
    if (pane == nullptr || !IsEditingText()) return;
    if (TextAssetOf(pane, slot) != nullptr) pane->SetStyledText(slot, nullptr, nullptr, true);
    const TextRegion* region = fText->editor->TextVisual()->Region(0);
    if (TXTAsset* asset = TextAssetOf(pane, slot); asset != nullptr && region != nullptr) {
        asset->SetTextBox(StoredTextBox(*region));
        asset->SetLineList(nullptr);
    }
}

void DesignScene::EndTextEditing() {
    if (!fText) return;
    TextEditing& text = *fText;
    // 1.
    if (text.frame) {
        if (text.enclosure != nullptr) text.frame->RemoveFromEnclosure(text.enclosure);
        text.frame.reset();
    }
    if (!text.editor) return;
    const int32_t slot = text.slot;
    StyledEditWordWrapVisual* visual = text.editor->TextVisual();
    const StyledTextBuffer& buffer = visual->Buffer();
    Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : nullptr;
    if (pane != nullptr) {
        if (buffer.Length() == 0) {
            // 2.
            StoreEmptyText(slot);
        } else {
            // 3.
            const size_t i = slot == kSecondTextKind ? 1 : 0;
            text.selectionStart[i] = buffer.SelectionStart();
            text.selectionEnd[i] = buffer.SelectionEnd();
            pane->SetStyledText(slot, buffer.Text(), buffer.FirstRun(), false);
            const TextRegion* region = visual->Region(0);
            if (TXTAsset* asset = TextAssetOf(pane, slot); asset != nullptr && region != nullptr) {
                asset->SetTextBox(StoredTextBox(*region));
                asset->SetLineList(RegionLines(*region));
            }
        }
        // 4.
        fPageMolecule->MakeTextVisual(slot);
    }
    if (MMFocusManager::Global().Focused() == text.editor.get()) MMFocusManager::Global().SetFocus(nullptr);
    // The editor leaves the scene before it goes, so nothing it runs while
    // going finds it.
    std::unique_ptr<StyledEditWordWrapMolecule> editor = std::move(text.editor);
    editor->TextVisual()->Buffer().RemoveListener(&text.listener);
    if (text.enclosure != nullptr) editor->RemoveFromEnclosure(text.enclosure);
    text.enclosure = nullptr;
}

UUOwned<MMCommand> DesignScene::NewTextEditingSuicideCommand() {
    return MakeClassCommand("Text Editing Suicide", EngineStage::Current(), this, &DesignScene::EndTextEditing);
}

void DesignScene::SetTextEditing(bool on) {
    if (!on) {
        if (IsEditingText()) EndTextEditing();
        return;
    }
    if (StyledEditWordWrapMolecule* editor = Editor()) {
        MMFocusManager::Global().SetFocus(editor);
        editor->SetLayer(kShownAgainLayer);
        return;
    }
    RefreshText();
}

void DesignScene::MoveEditor(const MMShortBox& box) {
    StyledEditWordWrapMolecule* editor = Editor();
    if (editor == nullptr) return;
    editor->SetBox(box);
    MMFocusManager::Global().SetFocus(editor);
    StoreEditorText();
}

void DesignScene::RefreshText() {
    TextEditing& text = Text();
    text.slot = text.slot == kSecondTextKind ? kSecondTextKind : kTextKind;
    const Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : nullptr;
    if (TextAssetOf(pane, text.slot) != nullptr) {
        BeginTextEditing(text.slot, false);
        EndTextEditing();
        return;
    }
    UpdateStyleControls();
}

// --- Keys and characters while a text is edited ---------------------------------------------------

bool DesignScene::EditorKey(int32_t key) {
    StyledEditWordWrapMolecule* editor = Editor();
    switch (key) {
    case StyledEditWordWrapMolecule::kKeyBackspace:
    case StyledEditWordWrapMolecule::kKeyDelete: {
        if (editor == nullptr) return true;
        fText->textChanged = true;
        if (fProject != nullptr) fProject->MarkChanged();
        const StyledTextBuffer& buffer = editor->TextVisual()->Buffer();
        const int32_t before = buffer.Length();
        editor->HandleKeyDown(key);
        if (buffer.Length() != before) {
            // The caret's newline rule is applied again.
            const int32_t caret = buffer.SelectionStart();
            editor->HandleKeyDown(StyledEditWordWrapMolecule::kKeyLeft);
            if (buffer.SelectionStart() != caret) editor->HandleKeyDown(StyledEditWordWrapMolecule::kKeyRight);
        }
        StoreEditorText();
        UpdateStyleControls();
        return true;
    }
    case StyledEditWordWrapMolecule::kKeyLeft:
    case StyledEditWordWrapMolecule::kKeyRight:
    case StyledEditWordWrapMolecule::kKeyUp:
    case StyledEditWordWrapMolecule::kKeyDown:
        if (editor == nullptr) return true;
        editor->HandleKeyDown(key);
        UpdateStyleControls();
        return true;
    case StyledEditWordWrapMolecule::kKeyReturn:
    case StyledEditWordWrapMolecule::kKeyEnter:
        // An open font list takes the key first.
        if (FontDropDown* list = fText ? fText->fontList.get() : nullptr; list != nullptr && list->HandleKey(key))
            return true;
        if (editor == nullptr) return false;
        editor->HandleKeyDown(key);
        fText->textChanged = true;
        if (fProject != nullptr) fProject->MarkChanged();
        StoreEditorText();
        UpdateStyleControls();
        return true;
    default:
        return editor != nullptr && editor->HandleKeyDown(key);
    }
}

bool DesignScene::EditorChar(int32_t character) {
    switch (character) {
    case kCopyCharacter: CopyEditedText(); return true;
    case kCutCharacter: CutEditedText(); return true;
    case kPasteCharacter: PasteEditedText(); return true;
    default: break;
    }
    StyledEditWordWrapMolecule* editor = Editor();
    if (editor == nullptr) return false;
    const bool taken = editor->HandleChar(character);
    // A line feed and the quit character go to the editor alone.
    if (character == '\n' || character == kQuitCharacter) return taken;
    StoreEditorText();
    fText->textChanged = true;
    if (fProject != nullptr) fProject->MarkChanged();
    UpdateStyleControls();
    return taken;
}

// --- The text tools applied to the editor ------------------------------------------------------------

bool DesignScene::ChangeSelectionRuns(int32_t change, int32_t value, const char* face) {
    StyledEditWordWrapMolecule* editor = Editor();
    if (editor == nullptr) return false;
    StyledEditWordWrapVisual& visual = *editor->TextVisual();
    StyledTextBuffer& buffer = visual.Buffer();
    // 1. A caret stands for the word around it.
    const int32_t start = buffer.SelectionStart();
    const int32_t end = buffer.SelectionEnd();
    if (start == end) visual.SelectWord();
    // 2.
    StyleRun* runs = buffer.CopySelectionRuns();
    if (runs == nullptr) return false;
    tavik::FontList* list = tavik::FontList::ApplicationList();
    for (StyleRun* run = runs; run != nullptr; run = run->next) {
        const zibs::FontDescription* info = list != nullptr ? list->GetInfo(run->style.font) : nullptr;
        zibs::FontDescription description = info != nullptr ? *info : zibs::FontDescription();
        if (info == nullptr && list != nullptr) {
            description.SetFace(list->DefaultFace());
            description.sizeClass = kDefaultSizeIndex;
        }
        switch (change) {
        case kChangeFace: description.SetFace(face); break;
        case kChangeSize: description.sizeClass = value; break;
        case kChangeColor: run->style.color = value; break;
        default:
            // Each run's own effect is inverted, so a mixed selection stays
            // mixed.
            switch (value) {
            case 1: description.bold = description.bold != 0 ? 0 : 1; break;
            case 2: description.italic = description.italic != 0 ? 0 : 1; break;
            case 3: description.underline = description.underline != 0 ? 0 : 1; break;
            default: description.bold = description.italic = description.underline = 0; break;
            }
            break;
        }
        const int32_t size = TextSizeForKind(description.sizeClass, fText->slot);
        if (list != nullptr && size > 0 && size <= INT16_MAX) {
            if (MMSystemFont* font = list->FindOrCreate(static_cast<int16_t>(size), description)) run->style.font = font;
        }
    }
    // 3.
    editor->ApplyRuns(runs);
    FreeRuns(runs);
    // 4. The word chosen for a caret stays selected.
    if (start == end && buffer.SelectionStart() != buffer.SelectionEnd())
        editor->SetSelection(buffer.SelectionStart(), buffer.SelectionEnd());
    else if (start == end) editor->SetSelection(start, end);
    // 5.
    AfterTextToolChange();
    return true;
}

void DesignScene::AfterTextToolChange() {
    fText->textChanged = true;
    if (fProject != nullptr) fProject->MarkChanged();
    UpdateStyleControls();
    StoreEditorText();
}

void DesignScene::SetEditorFace(const char* face) {
    if (face == nullptr || !EnsureTextEditing()) return;
    const std::string name(face);
    ChangeSelectionRuns(kChangeFace, 0, name.c_str());
    SelectFontByName(name);
}

void DesignScene::SetEditorSize(int32_t sizeIndex) {
    if (sizeIndex < 0 || sizeIndex >= kSizeCount || !EnsureTextEditing()) return;
    ChangeSelectionRuns(kChangeSize, sizeIndex, nullptr);
}

void DesignScene::SetEditorStyle(int32_t kind) {
    if (!EnsureTextEditing()) return;
    ChangeSelectionRuns(kChangeStyle, kind, nullptr);
}

void DesignScene::SetEditorColor(int32_t index) {
    if (index < 0 || index >= kTextColorCount || !EnsureTextEditing()) return;
    ChangeSelectionRuns(kChangeColor, ColorEntry(index), nullptr);
}

void DesignScene::SetEditorAlignment(int32_t justification) {
    StyledEditWordWrapMolecule* editor = EnsureTextEditing() ? Editor() : nullptr;
    if (editor == nullptr) return;
    if (justification < 0 || justification > kLastJustification) justification = kJustifyLeft;
    StyledTextBuffer& buffer = editor->TextVisual()->Buffer();
    const int32_t start = buffer.SelectionStart();
    const int32_t end = buffer.SelectionEnd();
    // The whole text takes the justification, whatever the selection.
    editor->SelectAll();
    if (StyleRun* runs = buffer.CopySelectionRuns()) {
        for (StyleRun* run = runs; run != nullptr; run = run->next) run->style.justification = justification;
        editor->ApplyRuns(runs);
        FreeRuns(runs);
    }
    editor->SetSelection(start, end);
    AfterTextToolChange();
}

bool DesignScene::EnsureTextEditing() {
    if (IsEditingText()) return true;
    if (fPageMolecule == nullptr) return false;
    const int32_t slot = fPageMolecule->SelectedSlot();
    if (IsTextSlot(slot)) BeginTextEditing(slot, false);
    return IsEditingText();
}

void DesignScene::UpdateStyleControls() {
    StyledEditWordWrapMolecule* editor = Editor();
    if (editor == nullptr) return;
    StyleRun* runs = editor->TextVisual()->Buffer().CopySelectionRuns();
    if (runs == nullptr) return;
    const RunStyle& style = runs->style;
    SelectButtonInGroup(kEventTextAlignment, style.justification, 0, kLastJustification, false, false);
    int32_t color = 0;
    for (int32_t i = 0; i < kTextColorCount; ++i) {
        if (Text().colors[static_cast<size_t>(i)] == static_cast<int16_t>(style.color & 0xFFFF)) color = i;
    }
    SelectButtonInGroup(kEventTextColor, color, 0, kTextColorCount - 1, false, false);
    const tavik::FontList* list = tavik::FontList::ApplicationList();
    if (const zibs::FontDescription* description = list != nullptr ? list->GetInfo(style.font) : nullptr) {
        SelectFontByName(description->face);
        SetStyleButtons(description->bold != 0, description->italic != 0, description->underline != 0);
        SelectButtonInGroup(kEventTextSize, description->sizeClass, 0, kSizeCount - 1, false, false);
    }
    FreeRuns(runs);
}

// --- The clipboard -----------------------------------------------------------------------------------

bool DesignScene::CopyText() {
    StyledEditWordWrapMolecule* editor = Editor();
    if (editor == nullptr) return true;
    TextEditing& text = *fText;
    text.ClearClipboard();
    const StyledTextBuffer& buffer = editor->TextVisual()->Buffer();
    const int32_t start = buffer.SelectionStart();
    const int32_t end = buffer.SelectionEnd();
    if (start >= end) return false;
    const auto count = static_cast<size_t>(end - start);
    text.clipText.reset(new (std::nothrow) char[count + 1]);
    text.clipRuns = buffer.CopySelectionRuns();
    if (!text.clipText || text.clipRuns == nullptr) {
        text.ClearClipboard();
        return false;
    }
    std::memcpy(text.clipText.get(), buffer.Text() + start, count);
    text.clipText[count] = '\0';
    return true;
}

bool DesignScene::CutText() {
    if (!IsEditingText()) return true;
    if (!CopyText()) return false;
    Editor()->HandleKeyDown(StyledEditWordWrapMolecule::kKeyBackspace);
    fText->textChanged = true;
    if (fProject != nullptr) fProject->MarkChanged();
    UpdateStyleControls();
    StoreEditorText();
    return true;
}

bool DesignScene::PasteText() {
    StyledEditWordWrapMolecule* editor = Editor();
    if (editor != nullptr && fText->clipText && fText->clipRuns != nullptr) {
        // The pasted text brings its justification to the whole text.
        SetEditorAlignment(fText->clipRuns->style.justification);
        editor->InsertText(fText->clipText.get(), fText->clipRuns);
        // The caret goes after the pasted text, so that a second paste
        // adds to it rather than replacing it.
        const int32_t end = editor->TextVisual()->Buffer().SelectionEnd();
        editor->SetSelection(end, end);
    }
    if (fProject != nullptr && editor != nullptr) fProject->MarkChanged();
    UpdateStyleControls();
    StoreEditorText();
    return true;
}

void DesignScene::CopyEditedText() { CopyText(); }
void DesignScene::CutEditedText() { CutText(); }
void DesignScene::PasteEditedText() { PasteText(); }

void DesignScene::ClearTextClipboard() {
    if (fText) fText->ClearClipboard();
}

const char* DesignScene::ClipboardText() const { return fText && fText->clipText ? fText->clipText.get() : nullptr; }

const StyleRun* DesignScene::ClipboardRuns() const { return fText ? fText->clipRuns : nullptr; }

// --- Laying out every page's texts -------------------------------------------------------------------

void DesignScene::RelayoutPageTexts() {
    if (fProject == nullptr || fPageMolecule == nullptr) return;
    const int32_t current = fProject->CurrentPaneIndex();
    const int32_t slotCount = HasSecondTextBox(fProject->Kind()) ? 2 : 1;
    MMVisualEnclosure* enclosure = Enclosure();
    for (int32_t i = 0; i < fProject->PaneCount(); ++i) {
        Pane* pane = fProject->PaneAt(i);
        for (int32_t n = 0; n < slotCount && pane != nullptr; ++n) {
            const int32_t slot = n == 0 ? kTextKind : kSecondTextKind;
            TXTAsset* asset = TextAssetOf(pane, slot);
            if (asset == nullptr || (i != current && asset->Lines() != nullptr)) continue;
            std::string content;
            StyleRun* runs = pane->TextOfSlot(slot, content);
            if (runs == nullptr) break;
            fPageMolecule->ScaleStyleSizes(runs, slot);
            std::unique_ptr<StyledEditWordWrapMolecule> hidden(new (std::nothrow) StyledEditWordWrapMolecule(
                kEditorLayer, kHiddenCursorColor, content.c_str(), runs, kMaximumTextLength, kCaretWidth,
                kBlinkPeriodMs));
            FreeRuns(runs);
            if (!hidden) continue;
            TextRegion region;
            region.kind = kRegionFixed;
            region.box = TextBoxOfSlot(slot, i).Offset(kHiddenOffset, kHiddenOffset);
            hidden->AddRegion(region);
            // Placed, the editor lays its text out.
            if (enclosure != nullptr) hidden->AddToEnclosure(enclosure);
            StyledEditWordWrapVisual& visual = *hidden->TextVisual();
            visual.RunPendingWrap();
            const StyledTextBuffer& buffer = visual.Buffer();
            asset->SetTextAndRuns(buffer.Text(), buffer.FirstRun());
            if (const TextRegion* laid = visual.Region(0)) {
                asset->SetTextBox(StoredTextBox(*laid));
                asset->SetLineList(RegionLines(*laid));
            }
            if (enclosure != nullptr) hidden->RemoveFromEnclosure(enclosure);
        }
    }
}

// --- What the page molecule asks besides the editor --------------------------------------------------

void DesignScene::ComposeTextPicture(MMArtist& text, int16_t scale, int32_t slot, MMArtist& picture) {
    if (fPageMolecule == nullptr || scale < 1) return;
    if (scale == 1) {
        picture.CopyArtist(text, {0, 0}, true, nullptr);
        return;
    }
    const TextAssetVisual* visual = fPageMolecule->TextVisualOfKind(slot);
    const Pane* pane = fPageMolecule->GetPane();
    picture.FillBox(picture.Bounds(), kComposeFill);
    if (visual != nullptr && pane != nullptr) {
        // What lies over the text on the page shows through its picture:
        // the assets after the text's own, from the last one back.
        const int32_t own = pane->IndexOfAsset(pane->FindAssetOfKind(slot, true));
        const MMShortPoint origin = visual->Position();
        for (int32_t i = pane->AssetCount() - 1; own >= 0 && i > own; --i) {
            const Asset* asset = pane->AssetAt(i);
            const AssetVisual* over = asset != nullptr ? fPageMolecule->AssetVisualOfKind(asset->Role()) : nullptr;
            if (over == nullptr || over->Cache() == nullptr) continue;
            const MMShortPoint at{ClampToShort(over->Position().x - origin.x), ClampToShort(over->Position().y - origin.y)};
            picture.CopyArtist(*over->Cache(), at, true, nullptr);
        }
    }
    ReducePicture(text, picture, {0, 0}, scale);
}

void DesignScene::SetControlValue(int32_t control, int32_t value, int32_t minimum, int32_t maximum) {
    SelectButtonInGroup(control, value, minimum, maximum, false, false);
}

void DesignScene::EnableControlItem(int32_t control, int32_t item) {
    BaseButton* button = FindMolecule(fTabButtons, control, item, 0);
    auto* animated = button != nullptr && button->Kind() == BaseButton::kAnimatedButton
                         ? dynamic_cast<AnimatedButtonMolecule*>(button)
                         : nullptr;
    if (animated == nullptr) return;
    animated->SetEnabled(true);
    animated->ShowRest();
}

void DesignScene::SelectFontByName(const std::string& face) {
    if (FontDropDown* list = fText ? fText->fontList.get() : nullptr) list->SelectByName(face.c_str());
}

// --- The font list -----------------------------------------------------------------------------------

void DesignScene::ShowFontList(bool show) {
    TextEditing& text = Text();
    if (!show) {
        if (text.fontList) text.fontList->Hide();
        return;
    }
    if (!text.fontList) {
        // The list stands where the script places it; without a place the
        // text tools have no font list.
        const LeafTable place(kFontListPlaceLeaf, kLeafRowWidth);
        if (!place.HasTag(0)) return;
        text.fontList.reset(new (std::nothrow) FontDropDown(place.FindRowPoint(0, 0, 0), kFontListHeight, this));
        if (!text.fontList) return;
        const tavik::FontList* list = tavik::FontList::ApplicationList();
        text.fontList->Build(list != nullptr ? list->DefaultFace() : "");
    }
    text.fontList->ShowFace();
}

bool DesignScene::IsFontListOpen() const {
    const FontDropDown* list = fText ? fText->fontList.get() : nullptr;
    return list != nullptr && list->IsBuilt() && !list->IsClosed();
}

FontDropDown* DesignScene::FontList() const { return fText ? fText->fontList.get() : nullptr; }

// --- Delayed commands --------------------------------------------------------------------------------

void DesignScene::StartDelayThread() {
    TextEditing& text = Text();
    if (text.delayThread) return;
    text.delayThread.reset(new (std::nothrow) zibs::DesignSceneDelayThread(EngineStage::Current()));
    if (text.delayThread) text.delayThread->Activate();
}

void DesignScene::StopDelayThread() {
    if (!fText || !fText->delayThread) return;
    fText->delayThread->StopIfScheduled();
    fText->delayThread.reset();
}

void DesignScene::DelayCall(void (DesignScene::*method)()) {
    if (method == nullptr) return;
    if (!IsEditingText()) {
        (this->*method)();
        return;
    }
    EndTextEditing();
    UUOwned<MMCommand> command = MakeClassCommand("Delayed DScene Cmd", EngineStage::Current(), this, method);
    if (fText->delayThread) fText->delayThread->Post(command);
    else if (command.IsSet()) command->Post(); // no thread: still after this turn's work
}

void DesignScene::StopTextEditing() {
    EndTextEditing();
    if (fText) fText->fontList.reset();
    StopDelayThread();
}

} // namespace tavik
