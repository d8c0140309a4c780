/*
 * Builds the tool palettes for text and keeps a current style in step with their buttons and combo
 * boxes. A click changes the style first, then updates the buttons where needed, then calls a
 * change method that passes the new value to the rich-text editor of the selected text. In the
 * other direction the text's frame invokes EditorChanged, which reads the style from the editor
 * and sets the controls to match. Controls exist only between Enter and Leave and only for a
 * stylable asset, so the code that uses them allows for null pointers and an empty colour list.
 */
#include "design/TextPalette.h"

#include "design/DesignLayout.h"
#include "design/NewObject.h"
#include "design/TextComboBox.h"
#include "design/ToolTipManager.h"
#include "design/ToolTippedButton.h"
#include "engine/MMStage.h"
#include "engine/MMScriptFile.h"
#include "design/TextManipulator.h"
#include "engine/MMScene.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "project/Asset.h"
#include "project/TextAsset.h"
#include "project/TextStyle.h"

// --- Construction -----------------------------------------------------------------------------

TextBasedToolPalette::TextBasedToolPalette(ToolTipManagerBase* manager, AssetVisual* visual, int32_t tableId)
    : BaseToolPalette(manager, visual, tableId) {
    // The colours are loaded once for the palette's life, while the buttons that show them are
    // built anew at each Enter.
    LoadColors();
}

TextBasedToolPalette::~TextBasedToolPalette() = default;

void TextBasedToolPalette::LoadColors() { fColors = ColorTable::OfDesignLayout(); }

bool TextBasedToolPalette::IsStylable() const {
    const Asset* asset = TheAsset();
    return asset != nullptr && asset->Flags().IsStylable();
}

// --- Entering and leaving ---------------------------------------------------------------------

void TextBasedToolPalette::Enter() {
    BaseToolPalette::Enter();
    // Without a stylable asset no control is built; the pointers stay null and the sync methods
    // pass over them.
    if (!IsStylable()) return;
    BuildFontCombo();
    BuildStyleButtons();
    BuildColorButtons();
}

void TextBasedToolPalette::Leave() {
    // The base leaves first, then the pointers are forgotten. Nothing is deleted here; clearing
    // them keeps a later sync from reaching controls of an earlier Enter.
    BaseToolPalette::Leave();
    for (ToolTippedSixStateToggleButton*& button : fStyleButtons) button = nullptr;
    fColorButtons.clear();
    fFontCombo = nullptr;
}

ToolTippedSixStateToggleButton* TextBasedToolPalette::BuildToggle(int32_t descriptionTable, int32_t row,
                                                                  UUOwned<MMCommand> command) {
    // A table ID of -1 means that the palette's table names no such button. Callers get null and
    // must allow for it.
    if (descriptionTable == -1 || !command.IsSet()) return nullptr;
    // One command for each state: whatever its state, a click runs it.
    UUOwned<MMCommand> copy = command->Clone();
    return NewObject<ToolTippedSixStateToggleButton>(this, Redirector(), descriptionTable, command, copy, row, nullptr);
}

TextComboBox* TextBasedToolPalette::BuildCombo(int32_t column, UUOwned<TextComboBoxInitializer> initializer) {
    // The palette's table holds in this column the ID of a second table, which describes the combo
    // box itself: its position in the first cell, its layer in column 4 of the same row.
    const int32_t comboTable = Table().ResourceIDAt(0, column);
    if (comboTable == -1 || !initializer.IsSet()) return nullptr;
    const MMScriptTable table(comboTable);
    initializer->fPosition = TablePoint(table, 0, 0, initializer->fPosition);
    const int32_t layer = TableShort(table, 0, 4, 0);
    return NewObject<TextComboBox>(this, initializer, layer);
}

UUOwned<TextComboBoxInitializer> TextBasedToolPalette::MakeFontListInitializer() {
    return UUOwned<TextComboBoxInitializer>(NewObject<FontListComboBoxInitializer>());
}

void TextBasedToolPalette::BuildFontCombo() {
    UUOwned<TextComboBoxInitializer> initializer = MakeFontListInitializer();
    // The command has to be in the initializer before BuildCombo hands it to the new combo box.
    if (initializer.IsSet())
        initializer->fCommand = MakeClassCommand("Font select cmd", Stage(), this, &TextBasedToolPalette::FontSelected);
    fFontCombo = BuildCombo(kFontComboColumn, initializer);
}

void TextBasedToolPalette::BuildStyleButtons() {
    // Listed in the order of the toggle constants, because the same number indexes this array,
    // fStyleButtons and the flags in SyncStyleButtons. A new toggle has to be added to all of
    // them.
    const int32_t columns[] = {kPlainColumn, kBoldColumn, kItalicColumn, kUnderlineColumn};
    for (int32_t toggle = kPlain; toggle <= kUnderline; ++toggle) {
        ToolTippedSixStateToggleButton* button =
            BuildToggle(Table().ResourceIDAt(0, columns[toggle]), 0,
                        MakeClassCommand("palette style chg cmd", Stage(), this, &TextBasedToolPalette::ChangeStyle,
                                         toggle));
        // Their whole box takes the mouse (the colour and alignment buttons
        // keep their pictures' own hit test).
        if (button != nullptr && button->Visual() != nullptr)
            button->Visual()->SetHitThreshold(kWholeBoxHitThreshold);
        fStyleButtons[toggle] = button;
    }
}

void TextBasedToolPalette::BuildColorButtons() {
    const int32_t buttonTable = Table().ResourceIDAt(0, kColorButtonsColumn);
    if (buttonTable == -1) return;
    // One button for each table row. The row number goes to ColorChosen as the colour index, so
    // the rows must stand in the order of the colour table: a click on the third button passes 2
    // and picks ColorAt(2).
    const int32_t rows = MMScriptTable(buttonTable).RowCount();
    for (int32_t i = 0; i < rows; ++i) {
        ToolTippedSixStateToggleButton* button = BuildToggle(
            buttonTable, i,
            MakeClassCommand("Color choice cmd", Stage(), this, &TextBasedToolPalette::ColorChosen, i));
        if (button != nullptr) fColorButtons.push_back(button);
    }
}

ToolTippedSixStateToggleButton* TextBasedToolPalette::StyleButton(int32_t toggle) const {
    return toggle >= kPlain && toggle <= kUnderline ? fStyleButtons[toggle] : nullptr;
}

ToolTippedSixStateToggleButton* TextBasedToolPalette::ColorButton(int32_t index) const {
    return index >= 0 && index < ColorButtonCount() ? fColorButtons[static_cast<size_t>(index)] : nullptr;
}

// A result other than null also proves that fFontCombo is set, which is why FontSelected and
// SyncFontName use the combo box without a test of their own.
const FontListComboBoxInitializer* TextBasedToolPalette::FontList() const {
    return fFontCombo != nullptr ? dynamic_cast<const FontListComboBoxInitializer*>(fFontCombo->Initializer())
                                 : nullptr;
}

// --- Style ------------------------------------------------------------------------------------

void TextBasedToolPalette::ChangeStyle(int32_t toggle) {
    // Plain clears all three flags, while the others flip just their own. From bold and italic,
    // kBold leaves italic alone. An unknown toggle returns before the buttons or the editor are
    // touched.
    switch (toggle) {
    case kPlain:
        fStyle.fBold = 0;
        fStyle.fItalic = 0;
        fStyle.fUnderline = 0;
        break;
    case kBold:
        fStyle.fBold = fStyle.fBold ? 0 : 1;
        break;
    case kItalic:
        fStyle.fItalic = fStyle.fItalic ? 0 : 1;
        break;
    case kUnderline:
        fStyle.fUnderline = fStyle.fUnderline ? 0 : 1;
        break;
    default:
        return;
    }
    // fStyle is already changed at this point, and both calls read it: the first for the buttons,
    // the second for whatever the derived palette does with the flags.
    SyncStyleButtons();
    StyleFlagsChanged();
}

void TextBasedToolPalette::SyncStyleButtons() {
    const bool flags[] = {false, fStyle.fBold != 0, fStyle.fItalic != 0, fStyle.fUnderline != 0};
    for (int32_t toggle = kBold; toggle <= kUnderline; ++toggle)
        if (fStyleButtons[toggle] != nullptr) fStyleButtons[toggle]->SetState(flags[toggle]);
    // Plain has no flag of its own; it is on exactly when the other three are off. A click on
    // Plain in an already plain style therefore sets its button on again.
    const bool plain = !flags[kBold] && !flags[kItalic] && !flags[kUnderline];
    if (fStyleButtons[kPlain] != nullptr) fStyleButtons[kPlain]->SetState(plain);
}

void TextBasedToolPalette::FontSelected() {
    const FontListComboBoxInitializer* fonts = FontList();
    const char* face = fonts != nullptr ? fonts->FaceAt(fFontCombo->Selection()) : nullptr;
    // With no font list or no face for the selection, the style and the editor keep the face they
    // had.
    if (face == nullptr) return;
    fStyle.SetFace(face);
    FaceChanged();
}

void TextBasedToolPalette::SyncFontName() {
    const FontListComboBoxInitializer* fonts = FontList();
    if (fonts != nullptr) fFontCombo->SetSelection(fonts->IndexOfFace(fStyle.fFace));
}

// --- Colours ----------------------------------------------------------------------------------

MMColor TextBasedToolPalette::ColorAt(int32_t index) const {
    // An index out of range gives the first colour, so the caller gets a colour from the table
    // even for -1.
    return fColors.ColorAt(index >= 0 && index < ColorCount() ? index : 0);
}

int32_t TextBasedToolPalette::FindColor(const MMColor& colour) const {
    // Gives -1 for a colour that is not RGB, without searching the table.
    return colour.IsRGB() ? fColors.Find(colour) : -1;
}

void TextBasedToolPalette::SelectColorButton(int32_t index) {
    // An index that matches no button, such as the -1 from FindColor, switches them all off; that
    // is how a colour outside the palette is shown.
    for (int32_t i = 0; i < ColorButtonCount(); ++i) fColorButtons[static_cast<size_t>(i)]->SetState(i == index);
}

void TextBasedToolPalette::ColorChosen(int32_t index) {
    fStyle.fColour = ColorAt(index);
    SelectColorButton(index);
    ColorChanged();
}

void TextBasedToolPalette::SyncColor() { SelectColorButton(FindColor(fStyle.fColour)); }

// --- TextManipulatorToolPalette ---------------------------------------------------------------

TextManipulatorToolPalette::TextManipulatorToolPalette(ToolTipManagerBase* manager, AssetVisual* visual)
    : TextBasedToolPalette(manager, visual, kTableId) {}

// The callback held by the frame points at this palette, so it must be taken back before the
// palette is gone.
TextManipulatorToolPalette::~TextManipulatorToolPalette() { StopListening(); }

void TextManipulatorToolPalette::Enter() {
    TextBasedToolPalette::Enter();
    // A text has no place among the pane's middle list to step through.
    for (ToolTippedThreeStateButton* button : {ForwardButton(), BackwardButton()})
        if (button != nullptr) button->SetVisibility(MMVisual::kHidden);
    if (!IsStylable()) return;
    BuildSizeCombo();
    BuildAlignButtons();
    ListenForEditorChanges();
    // Called once by hand, because the listener reports only later changes; this sets the new
    // controls to the style the editor has now.
    EditorChanged();
}

void TextManipulatorToolPalette::Leave() {
    // Comes first, so that no editor change arrives while the controls are being dropped.
    StopListening();
    TextBasedToolPalette::Leave();
    for (ToolTippedSixStateToggleButton*& button : fAlignButtons) button = nullptr;
    fSizeCombo = nullptr;
}

void TextManipulatorToolPalette::BuildSizeCombo() {
    auto* text = dynamic_cast<TextAsset*>(TheAsset());
    // Sizes are listed for a particular text, so any other asset gets no size box and SizeList
    // stays null.
    if (text == nullptr) return;
    UUOwned<TextComboBoxInitializer> initializer(NewObject<FontSizeComboBoxInitializer>(*text));
    if (initializer.IsSet())
        initializer->fCommand =
            MakeClassCommand("Size select cmd", Stage(), this, &TextManipulatorToolPalette::SizeSelected);
    fSizeCombo = BuildCombo(kSizeComboColumn, initializer);
}

void TextManipulatorToolPalette::BuildAlignButtons() {
    // The position is the alignment value itself: 0 left, 1 centre, 2 right. It is stored in
    // fJustification and passed to the editor unchanged.
    const int32_t columns[] = {kLeftColumn, kCentreColumn, kRightColumn};
    for (int32_t alignment = 0; alignment < 3; ++alignment) {
        fAlignButtons[alignment] =
            BuildToggle(Table().ResourceIDAt(0, columns[alignment]), 0,
                        MakeClassCommand("palette align chg cmd", Stage(), this,
                                         &TextManipulatorToolPalette::ChangeAlignment, alignment));
    }
}

// Searches in two ways. With wanted set, it asks whether that very frame is still in the tool bar;
// the pointer is only compared, never followed, so it may be stale. With null, it looks for the
// frame that holds this palette's asset, and finds none when there is no asset.
TextManipulatorMolecule* TextManipulatorToolPalette::TextFrame(const TextManipulatorMolecule* wanted) const {
    MMChildWindowMolecule* host = Host();
    MMBaseScene* toolBar = host != nullptr ? host->Scene() : nullptr;
    Asset* asset = TheAsset();
    if (toolBar == nullptr) return nullptr;
    for (auto it = toolBar->Molecules().Begin(); it != toolBar->Molecules().End(); ++it) {
        auto* frame = dynamic_cast<TextManipulatorMolecule*>(*it.Value());
        if (frame == nullptr) continue;
        if (wanted != nullptr ? frame == wanted : (asset != nullptr && frame->TheAsset() == asset)) return frame;
    }
    return nullptr;
}

// The frame sets this proxy on a text when it attaches it and clears it on letting go, so null
// means that the text is not open for editing. The change methods then alter only the palette's
// own style.
MMRichTextProxyMolecule* TextManipulatorToolPalette::Editor() const {
    auto* text = dynamic_cast<TextAsset*>(TheAsset());
    return text != nullptr ? text->RichTextProxy() : nullptr;
}

void TextManipulatorToolPalette::ListenForEditorChanges() {
    TextManipulatorMolecule* frame = TextFrame(nullptr);
    if (frame == nullptr) return;
    frame->SetEditorChangedCallback(UUOwned<AFCallback>(
        NewObject<AFClassCallback<TextManipulatorToolPalette>>(this, &TextManipulatorToolPalette::EditorChanged)));
    // Remembered only once the callback is in place, so StopListening has nothing to do if no
    // frame was found.
    fListenedFrame = frame;
}

void TextManipulatorToolPalette::StopListening() {
    // The frame that took the callback, while it is still a molecule of the
    // tool bar (it may hold another text by now).
    TextManipulatorMolecule* frame = fListenedFrame != nullptr ? TextFrame(fListenedFrame) : nullptr;
    // Forgotten at once, so a second call does nothing, as when the destructor runs after Leave.
    fListenedFrame = nullptr;
    if (frame != nullptr) frame->SetEditorChangedCallback(UUOwned<AFCallback>());
}

const FontSizeComboBoxInitializer* TextManipulatorToolPalette::SizeList() const {
    return fSizeCombo != nullptr ? dynamic_cast<const FontSizeComboBoxInitializer*>(fSizeCombo->Initializer())
                                 : nullptr;
}

ToolTippedSixStateToggleButton* TextManipulatorToolPalette::AlignButton(int32_t alignment) const {
    return alignment >= 0 && alignment < 3 ? fAlignButtons[alignment] : nullptr;
}

// --- Following the editor ---------------------------------------------------------------------

void TextManipulatorToolPalette::EditorChanged() {
    MMRichTextProxyMolecule* editor = Editor();
    if (editor == nullptr) return;
    // Overwrites the palette's style with the editor's. Nothing here writes back to the editor
    // directly; SyncAll sets only button states and combo selections.
    editor->CurrentStyle(MutableStyle());
    SyncAll();
}

void TextManipulatorToolPalette::SyncAll() {
    SyncStyleButtons();
    SyncColor();
    SyncAlignButtons();
    SyncSize();
    SyncFontName();
}

void TextManipulatorToolPalette::SyncAlignButtons() {
    for (int32_t alignment = 0; alignment < 3; ++alignment)
        if (fAlignButtons[alignment] != nullptr)
            fAlignButtons[alignment]->SetState(Style().fJustification == alignment);
}

void TextManipulatorToolPalette::SyncSize() {
    if (const FontSizeComboBoxInitializer* sizes = SizeList()) fSizeCombo->SetSelection(sizes->IndexOfSize(Style().fSize));
}

// --- Changes to the editor's selection --------------------------------------------------------

void TextManipulatorToolPalette::StyleFlagsChanged() {
    MMRichTextProxyMolecule* editor = Editor();
    if (editor == nullptr) return;
    const StyleInfo& style = Style();
    // With all three off, one ClearEffects replaces the separate calls. Otherwise each flag is
    // sent, including those that are off: dropping bold from bold italic sends false, true, false.
    if (!style.fBold && !style.fItalic && !style.fUnderline) {
        editor->ClearEffects();
        return;
    }
    editor->SetBold(style.fBold != 0);
    editor->SetItalic(style.fItalic != 0);
    editor->SetUnderline(style.fUnderline != 0);
}

void TextManipulatorToolPalette::ColorChanged() {
    if (MMRichTextProxyMolecule* editor = Editor()) editor->SetColor(Style().fColour);
}

void TextManipulatorToolPalette::FaceChanged() {
    if (MMRichTextProxyMolecule* editor = Editor()) editor->SetFace(Style().fFace, 0, 0);
}

void TextManipulatorToolPalette::ChangeAlignment(int32_t alignment) {
    // Stored before the sync, since SyncAlignButtons compares each button's number with
    // fJustification and so switches the previous one off.
    MutableStyle().fJustification = alignment;
    SyncAlignButtons();
    if (MMRichTextProxyMolecule* editor = Editor()) editor->SetAlignment(alignment);
}

void TextManipulatorToolPalette::SizeSelected() {
    const FontSizeComboBoxInitializer* sizes = SizeList();
    if (sizes == nullptr) return;
    // The chosen row is turned into a size and kept in the style, so the palette holds it even
    // when there is no editor to take it.
    MutableStyle().fSize = sizes->SizeAt(fSizeCombo->Selection());
    if (MMRichTextProxyMolecule* editor = Editor()) editor->SetPointSize(MutableStyle().fSize);
}
