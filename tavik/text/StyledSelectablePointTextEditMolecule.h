#pragma once
// StyledSelectablePointTextEditMolecule: the editor of one line of styled
// text no wider than a maximum width. It owns the point-text edit visual,
// the caret visual (only while placed in an enclosure) and, through the
// text visual, a text mouse interpreter. It takes the keyboard focus, types
// characters, handles Backspace, Delete, Left and Right, and lets a press
// place the caret and a drag select.
//
// Focus: gaining it selects the whole text (unless a press is selecting);
// a typed character then replaces the selection. The caret blinks at a
// caret; over a selection it is a steady box the width of the selection.
// The caret box reaches from the top of the font's ascent down to its
// descent, so it covers the characters beside it.
//
// Mouse: every point of a press-drag-release gesture arrives at ClickAt
// (the press's point before the press's own command runs, which is
// queued); the press command starts selecting and takes the focus, the
// release ends selecting. Keys and characters are not taken while
// selecting.
//
// Threads: the main loop's thread; events come through the scheduler.
// Ownership: the molecule owns its visuals; the text visual owns the
// interpreter; the scene owns the molecule.

#include "tavik/engine/MMFocusManager.h"
#include "tavik/text/StyledPointTextVisual.h"
#include "tavik/text/TextMouseInterpreter.h"

#include <cstdint>
#include <memory>

namespace tavik {

class StyledSelectablePointTextEditMolecule : public MMFocusableMolecule, public ClickLocationCallback {
public:
    enum SSPTEMEvent : int32_t {
        SSPTEMPress = 0,
        SSPTEMRelease = 1,
    };

    // Key commands.
    static constexpr int32_t kKeyBackspace = 1000;
    static constexpr int32_t kKeyDelete = 1001;
    static constexpr int32_t kKeyLeft = 1007;
    static constexpr int32_t kKeyRight = 1008;

    // The text visual (layer + 1) holds the text in the first run's style,
    // limited to the maximum length and width; caret at 0. Commands are
    // made on the current engine stage.
    StyledSelectablePointTextEditMolecule(MMShortPoint position, int16_t layer, int16_t caretColor, const char* text,
                                          const StyleRun* runs, int32_t maximumLength, int16_t caretWidth,
                                          int16_t blinkPeriodMs, int16_t maximumWidth);
    ~StyledSelectablePointTextEditMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    void GainFocus() override;
    bool LoseFocus() override;
    bool HandleChar(int32_t character) override;
    // Delete at the end of the text and codes that are not the four keys
    // return false, so the command goes on to the application.
    bool HandleKeyDown(int32_t key) override;
    void ClickAt(int16_t x, int16_t y) override;
    void HandleEvent(SSPTEMEvent event);

    bool InsertString(const char* s, const StyleRun* runs);
    bool ApplyStyle(const RunStyle& style);
    bool ApplyRuns(const StyleRun* runs);
    void Undo();
    void SelectAll();
    void SetBlinkPeriod(int16_t ms);

    UUOwned<MMCommand> MakeEventCommand(SSPTEMEvent event);

    StyledPointTextEditVisual* TextVisual() const { return fTextVisual.get(); }
    PointTextEditCursorVisual* CaretVisual() const { return fCaretVisual.get(); }
    TextEditMouseInterpreter* Interpreter() const { return fInterpreter; }
    bool IsSelecting() const { return fSelecting != 0; }
    int32_t SelectionStart() const { return fSelectionStart; }
    int32_t SelectionEnd() const { return fSelectionEnd; }

private:
    // Shows start..end: a blinking caret, or (focused) a steady box over
    // the range.
    void ShowSelection();
    // The caret visual at the caret, the width given and as high as the
    // font there.
    void PlaceCaretVisual(int16_t width);
    // The caret visual over the selection's characters.
    void StretchCaretOverSelection();
    // After a typed character or a key: a blinking caret at the caret.
    void ShowCaret();
    void TakeBufferSelection();

    TextEditMouseInterpreter* fInterpreter = nullptr; // owned by the text visual
    std::unique_ptr<StyledPointTextEditVisual> fTextVisual;
    std::unique_ptr<PointTextEditCursorVisual> fCaretVisual;
    MMVisualEnclosure* fEnclosure = nullptr;
    int16_t fCaretColor;
    int16_t fCaretWidth;
    int16_t fBlinkPeriod;
    int32_t fSelecting = 0;
    int32_t fSelectionStart = 0;
    int32_t fSelectionEnd = 0;
    int32_t fAnchor = 0;
};

} // namespace tavik
