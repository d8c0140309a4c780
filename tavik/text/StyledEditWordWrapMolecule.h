#pragma once
// StyledEditWordWrapMolecule: the editor of a styled word-wrapped text. It
// owns the editable text visual, the caret-and-selection visual (only while
// placed in an enclosure) and, through the text visual, a triple-click
// mouse interpreter. It takes the keyboard focus, turns characters and key
// commands (accelerator ids 1000 to 1017) into edits and caret moves, and
// turns presses, drags and single, double and triple clicks into caret
// placement and selections.
//
// Mouse: every point of a press-drag-release gesture arrives at ClickAt
// (before the press's own command runs, which is queued); the press command
// starts selecting and takes the focus, the release ends selecting, a double
// click selects a word and a triple click a line.
//
// The caret never stays after a line's final newline on that line: it is
// moved before the newline, or to the next line's start. Positions past the
// laid-out text (text no region holds) are pulled back after each edit.
//
// Threads: the main loop's thread; events come through the scheduler.
// Ownership: the molecule owns its visuals; the text visual owns the
// interpreter; the scene owns the molecule.

#include "tavik/engine/MMFocusManager.h"
#include "tavik/text/StyledEditWordWrapVisual.h"
#include "tavik/text/TextMouseInterpreter.h"

#include <cstdint>
#include <memory>

namespace tavik {

class StyledEditWordWrapMolecule : public MMFocusableMolecule, public ClickLocationCallback {
public:
    enum SEWWMEvent : int32_t {
        SEWWMPress = 0,
        SEWWMRelease = 1,
        SEWWMDoubleClick = 2,
        SEWWMTripleClick = 3,
    };

    // Key commands.
    static constexpr int32_t kKeyBackspace = 1000;
    static constexpr int32_t kKeyDelete = 1001;
    static constexpr int32_t kKeyLeft = 1007;
    static constexpr int32_t kKeyRight = 1008;
    static constexpr int32_t kKeyUp = 1009;
    static constexpr int32_t kKeyDown = 1010;
    static constexpr int32_t kKeyReturn = 1011;
    static constexpr int32_t kKeyEnter = 1012;
    static constexpr int32_t kKeyShiftLeft = 1016;
    static constexpr int32_t kKeyShiftRight = 1017;

    // The text visual (layer + 1) holds the text with copies of the runs,
    // the caret at its end. Commands are made on the current engine stage.
    StyledEditWordWrapMolecule(int16_t layer, int16_t cursorColor, const char* text, const StyleRun* runs,
                               int32_t maximumLength, int16_t caretWidth, int16_t blinkPeriodMs);
    // An empty text in the style.
    StyledEditWordWrapMolecule(int16_t layer, int16_t cursorColor, const RunStyle& style, int32_t maximumLength,
                               int16_t caretWidth, int16_t blinkPeriodMs);
    ~StyledEditWordWrapMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    void GainFocus() override;
    bool LoseFocus() override;
    bool HandleChar(int32_t character) override;
    bool HandleKeyDown(int32_t key) override;
    void ClickAt(int16_t x, int16_t y) override;
    void HandleEvent(SEWWMEvent event);

    // --- Regions ---
    void AddRegion(const TextRegion& region);
    // A new box for the first region; the text is laid out again.
    void SetBox(const MMShortBox& box);
    void UpdateCursorClip();

    // --- Appearance ---
    void SetLayer(int16_t layer);
    void SetCursorColour(int16_t color);
    void SetBlinkPeriod(int16_t ms);

    // --- Selection and edits ---
    void SetSelection(int32_t start, int32_t end);
    void SelectAll();
    bool InsertText(const char* text, const StyleRun* runs);
    bool ApplyStyle(const RunStyle& style);
    bool ApplyRuns(const StyleRun* runs);
    bool ApplyStyleToAll(const RunStyle& style);
    bool ApplyRunsToAll(const StyleRun* runs);
    void Undo();
    // HandleChar without its filter.
    bool InsertCharacter(int32_t character);

    UUOwned<MMCommand> MakeEventCommand(SEWWMEvent event);
    // The new visual takes over the text and its runs (and the old one's
    // place in the enclosure) and gets a new interpreter; the old one goes.
    void ReplaceTextVisual(std::unique_ptr<StyledEditWordWrapVisual> visual);
    // Deletes the old interpreter; the new one works on the text visual.
    void ReplaceInterpreter(std::unique_ptr<TripleClickMouseInterpreter> interpreter);
    // Top-left of a caret placed after the laid-out text.
    MMShortPoint CaretPointAtEnd();

    StyledEditWordWrapVisual* TextVisual() const { return fTextVisual.get(); }
    WordWrapCursorVisual* CursorVisual() const { return fCursorVisual.get(); }
    TripleClickMouseInterpreter* Interpreter() const { return fInterpreter; }
    bool IsSelecting() const { return fSelecting != 0; }

private:
    // Makes the interpreter (with the four event commands) of the text
    // visual.
    void Build();
    // Shows start..end: a caret box, or the selection's boxes.
    void ShowSelection(int32_t start, int32_t end, int16_t startRegion = -1, int16_t startLine = -1,
                       int16_t endRegion = -1, int16_t endLine = -1);
    void ShowBufferSelection();
    // The caret box of the buffer's caret.
    void UpdateCaretBox();
    void KeepCaretInLaidOutText();
    // A caret left after its line's newline moves before it (or, going
    // right, to the next line's start).
    CaretPlace NewlineRule(CaretPlace place, bool rightward);
    bool AfterNewlineAtLineEnd(const CaretPlace& place) const;
    bool HandleEdit(int32_t key);

    TripleClickMouseInterpreter* fInterpreter = nullptr; // owned by the text visual
    std::unique_ptr<StyledEditWordWrapVisual> fTextVisual;
    std::unique_ptr<WordWrapCursorVisual> fCursorVisual;
    MMVisualEnclosure* fEnclosure = nullptr;
    int16_t fCursorColor;
    int16_t fCaretWidth;
    int16_t fBlinkPeriod;
    int32_t fSelecting = 0;
    int32_t fSelectionStart = 0;
    int32_t fSelectionEnd = 0;
    int32_t fAnchor = 0;
};

} // namespace tavik
