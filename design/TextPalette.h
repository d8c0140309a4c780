#pragma once
// The palettes of styled texts.
//
// - TextBasedToolPalette: a tool palette (ToolPalette.h) with the controls
//   of a styled text: a font-name combo box, plain, bold, italic and
//   underline toggles and a row of colour buttons. It keeps the palette's
//   current style and tells its subclass when the style's flags, colour or
//   face changed. The calendar palette and the text palette derive from it.
//   A text without flags bit 0 (stylable) gets only the base's buttons.
// - TextManipulatorToolPalette: the palette of a text asset (table 12): a
//   font-size combo box and left, centre and right alignment buttons; every
//   change goes to the selection of the text's in-place editor, and the
//   palette follows the editor: when the user moves the caret or types, it
//   shows the style there. It never shows the forward and backward buttons.
//
// Row 0 of a text palette's table, beyond the base palette's columns
// (16-bit resource ids): 20 the font combo's table, 22, 24, 26, 28 the
// toggle descriptions of plain, bold, italic and underline, 30 the table of
// the colour buttons (one toggle description row per colour), and for the
// text palette 32, 34, 36 the left, centre and right toggles and 38 the
// size combo's table. A combo's table holds in row 0 its position (two
// int16 at column 0) and its layer (int16 at column 4).
//
// The colours are those of the edition's colour table (the design layout
// table, row 0, column 16), in table order.
//
// Threads: the stage thread only.
// Ownership: as the base palette; the combos and buttons are molecules of
// the palette scene; the style and the colour list are the palette's. The
// text's editor belongs to the text manipulator (TextManipulator.h), which
// outlives the palette.

#include "design/ToolPalette.h"
#include "engine/FontInfo.h"
#include "engine/MMColor.h"
#include "project/TextStyle.h"

#include <cstdint>
#include <vector>

struct FontListComboBoxInitializer;
struct FontSizeComboBoxInitializer;
struct TextComboBoxInitializer;
class TextAsset;
class TextComboBox;
class TextManipulatorMolecule;
class MMRichTextProxyMolecule;
class TSMRichTextProxyMolecule;
class ToolTippedSixStateToggleButton;

class TextBasedToolPalette : public BaseToolPalette {
public:
    static constexpr int32_t kFontComboColumn = 20;
    static constexpr int32_t kPlainColumn = 22;
    static constexpr int32_t kBoldColumn = 24;
    static constexpr int32_t kItalicColumn = 26;
    static constexpr int32_t kUnderlineColumn = 28;
    static constexpr int32_t kColorButtonsColumn = 30;
    // The style toggles: ChangeStyle's argument.
    enum StyleToggle : int32_t { kPlain = 0, kBold = 1, kItalic = 2, kUnderline = 3 };

    // The base palette; a default style; the colours of the edition's
    // colour table.
    TextBasedToolPalette(ToolTipManagerBase* manager, AssetVisual* visual, int32_t tableId);
    ~TextBasedToolPalette() override;

    // The base's; then, for a stylable asset, the font combo, the style
    // toggles and the colour buttons.
    void Enter() override;
    void Leave() override;

    // "palette style chg cmd": plain turns bold, italic and underline off;
    // the others toggle theirs; then the toggles follow and the subclass is
    // told.
    void ChangeStyle(int32_t toggle);
    // "Font select cmd": the face of the combo's line becomes the style's.
    void FontSelected();
    // "Color choice cmd": colour i becomes the style's, its button alone on.
    void ColorChosen(int32_t index);

    // The toggles as the style says: plain on exactly when none of the
    // others is.
    void SyncStyleButtons();
    // The button of the style's colour on, every other off (all off when
    // the colour is not listed).
    void SyncColor();
    // The combo's line of the style's face (the first line when the face is
    // not installed).
    void SyncFontName();

    // Entry i of the colour list; entry 0 (black without colours) for an
    // index outside it.
    MMColor ColorAt(int32_t index) const;
    // The entry with the colour's red, green and blue; -1 when none.
    int32_t FindColor(const MMColor& colour) const;
    // Button i on, every other off.
    void SelectColorButton(int32_t index);

    const StyleInfo& Style() const { return fStyle; }
    int32_t ColorCount() const { return fColors.Count(); }
    ToolTippedSixStateToggleButton* StyleButton(int32_t toggle) const;
    ToolTippedSixStateToggleButton* ColorButton(int32_t index) const;
    int32_t ColorButtonCount() const { return static_cast<int32_t>(fColorButtons.size()); }
    TextComboBox* FontCombo() const { return fFontCombo; }

protected:
    // What the subclass does with a changed style.
    virtual void StyleFlagsChanged() {}
    virtual void ColorChanged() {}
    virtual void FaceChanged() {}

    // The font combo's rows: the application's font list.
    virtual UUOwned<TextComboBoxInitializer> MakeFontListInitializer();

    StyleInfo& MutableStyle() { return fStyle; }
    // A toggle of the palette scene from the description with the command
    // (and a copy of it for the other state); null without a description.
    ToolTippedSixStateToggleButton* BuildToggle(int32_t descriptionTable, int32_t row, UUOwned<MMCommand> command);
    // A combo of the palette scene placed and layered by the combo table at
    // the column of row 0; null without that table.
    TextComboBox* BuildCombo(int32_t column, UUOwned<TextComboBoxInitializer> initializer);
    bool IsStylable() const;

private:
    void LoadColors();
    void BuildFontCombo();
    void BuildStyleButtons();
    void BuildColorButtons();
    const FontListComboBoxInitializer* FontList() const;

    StyleInfo fStyle;
    ToolTippedSixStateToggleButton* fStyleButtons[4] = {}; // the scene's molecules
    std::vector<ToolTippedSixStateToggleButton*> fColorButtons;
    ColorTable fColors;
    TextComboBox* fFontCombo = nullptr;
};

class TextManipulatorToolPalette : public TextBasedToolPalette {
public:
    static constexpr int32_t kTableId = 12;
    static constexpr int32_t kLeftColumn = 32;
    static constexpr int32_t kCentreColumn = 34;
    static constexpr int32_t kRightColumn = 36;
    static constexpr int32_t kSizeComboColumn = 38;

    TextManipulatorToolPalette(ToolTipManagerBase* manager, AssetVisual* visual);
    ~TextManipulatorToolPalette() override;

    // The text-based palette's, the forward and backward buttons hidden;
    // for a stylable text the size combo, the alignment toggles, then the
    // palette listens to the editor and shows the style at its caret.
    void Enter() override;
    // Stops listening, then as the base.
    void Leave() override;

    // "editor changed cmd": the editor's style at the caret or selection
    // becomes the palette's; every control follows it.
    void EditorChanged();
    // "palette align chg cmd": the justification (0 left, 1 centre, 2
    // right) of the style and of the editor's selection.
    void ChangeAlignment(int32_t alignment);
    // "Size select cmd": the size of the combo's line, to the editor.
    void SizeSelected();

    // The style buttons, colour buttons, alignment toggles, size combo and
    // font combo, in this order, from the style.
    void SyncAll();
    void SyncAlignButtons();
    void SyncSize();

    ToolTippedSixStateToggleButton* AlignButton(int32_t alignment) const;
    TextComboBox* SizeCombo() const { return fSizeCombo; }
    // The text's in-place editor; null while it has none.
    MMRichTextProxyMolecule* Editor() const;

protected:
    // The changed style goes to the editor's selection.
    void StyleFlagsChanged() override;
    void ColorChanged() override;
    void FaceChanged() override;

private:
    void BuildSizeCombo();
    void BuildAlignButtons();
    void ListenForEditorChanges();
    void StopListening();
    // The tool bar's text frame: `wanted` while it is one of the tool bar's
    // molecules; for null, the one that edits the palette's text. Null
    // when there is none.
    TextManipulatorMolecule* TextFrame(const TextManipulatorMolecule* wanted) const;
    const FontSizeComboBoxInitializer* SizeList() const;

    ToolTippedSixStateToggleButton* fAlignButtons[3] = {}; // the scene's molecules
    TextComboBox* fSizeCombo = nullptr;                    // the scene's molecule
    TextManipulatorMolecule* fListenedFrame = nullptr; // the tool bar's; null when not listening
};
