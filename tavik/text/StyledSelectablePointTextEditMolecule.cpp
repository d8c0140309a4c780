/*
 * Joins an editable line of text, its caret box and a mouse interpreter into one focusable text
 * field. Keys and characters change the text visual's buffer, whose selection is then copied back;
 * mouse selection goes the other way, from fSelectionStart and fSelectionEnd through ShowSelection
 * into the buffer. One box serves as blinking caret and as steady selection highlight. It exists
 * only between AddToEnclosure and RemoveFromEnclosure, so code that uses it checks for null. A
 * click must reach ClickAt before its press event reaches HandleEvent, since the press turns later
 * clicks into drags.
 */
#include "tavik/text/StyledSelectablePointTextEditMolecule.h"

#include "platform/CodePage.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMCursorManager.h"

#include <algorithm>
#include <string_view>

namespace tavik {

namespace {

// The text block of a point-text field starts at this size.
constexpr int32_t kPointTextCapacity = 512;

} // namespace

// The text goes one layer above the given one, and AddToEnclosure puts the caret one below the
// text: for layer 5 the text is on 6 and the caret on 5.
StyledSelectablePointTextEditMolecule::StyledSelectablePointTextEditMolecule(
    MMShortPoint position, int16_t layer, int16_t caretColor, const char* text, const StyleRun* runs,
    int32_t maximumLength, int16_t caretWidth, int16_t blinkPeriodMs, int16_t maximumWidth)
    : fTextVisual(std::make_unique<StyledPointTextEditVisual>(position, static_cast<int16_t>(layer + 1), text, runs,
                                                              kPointTextCapacity,
                                                              StyledTextBuffer::kPointTextGrowStep, maximumLength,
                                                              maximumWidth)),
      fCaretColor(caretColor), fCaretWidth(caretWidth), fBlinkPeriod(blinkPeriodMs) {
    MMCursorManager* cursors = MMCursorManager::Global();
    auto interpreter = std::make_unique<TextEditMouseInterpreter>(
        fTextVisual.get(), MakeEventCommand(SSPTEMPress), MakeEventCommand(SSPTEMRelease),
        cursors != nullptr ? cursors->IBeamHandle() : nullptr, this);
    // Taken before the move, because the text visual owns the interpreter from then on; this
    // pointer only borrows it.
    fInterpreter = interpreter.get();
    fTextVisual->SetMouseInterpreter(std::move(interpreter));
}

StyledSelectablePointTextEditMolecule::~StyledSelectablePointTextEditMolecule() {
    if (fEnclosure != nullptr) RemoveFromEnclosure(fEnclosure);
    // The focus manager must not be left pointing to a destroyed molecule.
    if (MMFocusManager::Global().Focused() == this) MMFocusManager::Global().Clear();
}

UUOwned<MMCommand> StyledSelectablePointTextEditMolecule::MakeEventCommand(SSPTEMEvent event) {
    return MakeClassCommand("point text edit event", EngineStage::Current(), this,
                            &StyledSelectablePointTextEditMolecule::HandleEvent, event);
}

// --- placement -------------------------------------------------------------

void StyledSelectablePointTextEditMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) return;
    fEnclosure = enclosure;
    enclosure->AddVisual(fTextVisual.get());
    // A new caret visual is made for each placement, with height 0; PlaceCaretVisual gives it its
    // real position and height before it is added.
    fCaretVisual = std::make_unique<PointTextEditCursorVisual>(
        MMShortPoint{}, static_cast<int16_t>(fTextVisual->Layer() - 1), fCaretColor, fCaretWidth, fBlinkPeriod, 0);
    // Stays hidden and inactive until the field gets the focus or a press.
    fCaretVisual->SetHidden(true);
    PlaceCaretVisual(fCaretWidth);
    enclosure->AddVisual(fCaretVisual.get());
}

void StyledSelectablePointTextEditMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (fCaretVisual) {
        // The enclosure must let go of the visual before reset destroys it.
        if (enclosure != nullptr) enclosure->RemoveVisual(fCaretVisual.get());
        fCaretVisual.reset();
    }
    if (enclosure != nullptr) enclosure->RemoveVisual(fTextVisual.get());
    // Tells the destructor that there is nothing left to remove.
    fEnclosure = nullptr;
    MMFocusableMolecule::RemoveFromEnclosure(enclosure);
}

void StyledSelectablePointTextEditMolecule::SetBlinkPeriod(int16_t ms) {
    // Kept here as well, so that a caret visual made later starts with the same period.
    fBlinkPeriod = ms;
    if (fCaretVisual) fCaretVisual->SetBlinkPeriod(ms);
}

// --- showing the selection ---------------------------------------------------

void StyledSelectablePointTextEditMolecule::TakeBufferSelection() {
    fSelectionStart = fTextVisual->Buffer().SelectionStart();
    fSelectionEnd = fTextVisual->Buffer().SelectionEnd();
}

void StyledSelectablePointTextEditMolecule::PlaceCaretVisual(int16_t width) {
    if (!fCaretVisual) return;
    // The caret point lies on the baseline; the box reaches down to the
    // font's descent so that it stands beside the characters, not above.
    const int32_t index = fTextVisual->CaretIndex();
    const MMShortPoint point = fTextVisual->CaretPoint();
    // With the baseline at 50, ascent 12 and descent 3, the bottom is 53 and the height 15, so the
    // box spans 38 to 53 like the text.
    fCaretVisual->SetPosition({point.x, ClampToShort(point.y + fTextVisual->DescentAt(index))});
    fCaretVisual->SetHeight(fTextVisual->LineHeightAt(index));
    fCaretVisual->SetWidth(width);
}

// The left edge comes from the buffer's selection start, through PlaceCaretVisual, and the width
// from this molecule's copy, so both must agree before the call. Ends at x 10 and x 50 give a box
// 40 wide.
void StyledSelectablePointTextEditMolecule::StretchCaretOverSelection() {
    const int32_t x0 = fTextVisual->PointOfIndex(fSelectionStart).x;
    const int32_t x1 = fTextVisual->PointOfIndex(fSelectionEnd).x;
    PlaceCaretVisual(ClampToShort(x1 - x0));
}

// For use after the buffer has changed: takes over its selection, brings a stretched box back to
// caret width and lets it blink again.
void StyledSelectablePointTextEditMolecule::ShowCaret() {
    TakeBufferSelection();
    if (!fCaretVisual) return;
    PlaceCaretVisual(fCaretWidth);
    fCaretVisual->SetShowAllowed(true);
}

// Hands this molecule's selection to the buffer and reads it back, so both hold what the buffer
// made of it. The caret visual changes only while the field has the focus; the selection itself is
// set either way.
void StyledSelectablePointTextEditMolecule::ShowSelection() {
    if (fSelectionStart == fSelectionEnd) {
        fTextVisual->SetCaret(fSelectionStart);
        TakeBufferSelection();
        if (IsFocused() && fCaretVisual) {
            PlaceCaretVisual(fCaretWidth);
            fCaretVisual->SetShowAllowed(true);
        }
        return;
    }
    fTextVisual->Select(fSelectionStart, fSelectionEnd);
    TakeBufferSelection();
    if (!IsFocused() || !fCaretVisual) return;
    StretchCaretOverSelection();
    // Shown right away rather than at the next blink; the line below then keeps the blink from
    // hiding it.
    if (fCaretVisual->IsHidden()) fCaretVisual->SetHidden(false);
    fCaretVisual->SetShowAllowed(false);
}

void StyledSelectablePointTextEditMolecule::SelectAll() {
    fSelectionStart = 0;
    // An empty text gives 0..0, which ShowSelection treats as a plain caret.
    fSelectionEnd = fTextVisual->Buffer().Length();
    ShowSelection();
}

// --- mouse -------------------------------------------------------------------

void StyledSelectablePointTextEditMolecule::ClickAt(int16_t x, int16_t y) {
    const int32_t index = fTextVisual->IndexAtX({x, y});
    // While dragging, the anchor stays and the range is kept in ascending order: from anchor 5,
    // index 2 gives 2..5 and index 9 gives 5..9.
    if (fSelecting != 0) {
        if (index < fAnchor) {
            fSelectionStart = index;
            fSelectionEnd = fAnchor;
        } else if (index > fAnchor) {
            fSelectionStart = fAnchor;
            fSelectionEnd = index;
        }
    } else {
        fSelectionStart = fSelectionEnd = fAnchor = index;
    }
    ShowSelection();
}

void StyledSelectablePointTextEditMolecule::HandleEvent(SSPTEMEvent event) {
    switch (event) {
    case SSPTEMPress:
        // Must be set before SetFocus: GainFocus selects the whole text when fSelecting is 0,
        // which would replace the place just clicked.
        fSelecting = 1;
        if (fCaretVisual) fCaretVisual->SetActive(true);
        if (!IsFocused()) MMFocusManager::Global().SetFocus(this);
        break;
    case SSPTEMRelease:
        fSelecting = 0;
        break;
    }
}

// --- focus -------------------------------------------------------------------

void StyledSelectablePointTextEditMolecule::GainFocus() {
    fFocused = 1;
    if (fSelecting == 0) SelectAll();
    if (fCaretVisual) fCaretVisual->SetActive(true);
}

bool StyledSelectablePointTextEditMolecule::LoseFocus() {
    if (fCaretVisual) {
        // Deactivated first, since an active caret is shown again by its next blink step.
        fCaretVisual->SetActive(false);
        fCaretVisual->SetHidden(true);
    }
    fFocused = 0;
    return true;
}

// --- keys and characters -----------------------------------------------------

bool StyledSelectablePointTextEditMolecule::HandleChar(int32_t character) {
    // Control characters are left to others, and typing is refused during a drag. A double-byte
    // character arrives as two calls, one for each byte.
    if (character < 32 || fSelecting != 0) return false;
    if (!fTextVisual->InsertChar(static_cast<char>(character), nullptr)) return true; // swallowed
    ShowCaret();
    return true;
}

bool StyledSelectablePointTextEditMolecule::HandleKeyDown(int32_t key) {
    if (fSelecting != 0) return false;
    // The buffer's selection is the one that counts for keys, so the copy is refreshed before it
    // is used.
    TakeBufferSelection();
    const StyledTextBuffer& buffer = fTextVisual->Buffer();
    // A view into the buffer's own text, valid only until an edit; each case below reads it before
    // it changes the buffer.
    const std::string_view text(buffer.Text(), static_cast<size_t>(buffer.Length()));
    const int32_t s0 = fSelectionStart;
    const int32_t s1 = fSelectionEnd;
    switch (key) {
    case kKeyBackspace:
        fTextVisual->Delete();
        break;
    case kKeyDelete:
        if (s0 == s1) {
            // With nothing after the caret the key is reported as not handled.
            if (s0 >= buffer.Length()) return false;
            // Delete removes backwards from a caret, so the caret first steps over the next
            // character: from 2 it goes to 3, and the single-byte character between them is
            // removed.
            fTextVisual->SetCaret(static_cast<int32_t>(plat::CharNext(text, static_cast<size_t>(s0))));
        }
        fTextVisual->Delete();
        break;
    // Left starts from the selection's start and Right from its end, and both leave a plain caret:
    // with 2..5 selected in single-byte text they give 1 and 6. At either end of the text the
    // caret stays there.
    case kKeyLeft:
        // Steps by characters, so a double-byte character is passed whole.
        fTextVisual->SetCaret(s0 > 0 ? static_cast<int32_t>(plat::CharPrev(text, static_cast<size_t>(s0))) : s0);
        break;
    case kKeyRight:
        fTextVisual->SetCaret(s1 < buffer.Length() ? static_cast<int32_t>(plat::CharNext(text, static_cast<size_t>(s1)))
                                                   : s1);
        break;
    default:
        return false;
    }
    ShowCaret();
    return true;
}

// --- edits -------------------------------------------------------------------

bool StyledSelectablePointTextEditMolecule::InsertString(const char* s, const StyleRun* runs) {
    if (!fTextVisual->InsertString(s, runs)) return false;
    TakeBufferSelection();
    // Unlike ShowCaret, this leaves the caret visual alone while the field is without focus.
    ShowSelection();
    return true;
}

bool StyledSelectablePointTextEditMolecule::ApplyStyle(const RunStyle& style) {
    if (!fTextVisual->ApplyStyle(style)) return false;
    TakeBufferSelection();
    // Another font can change the width of the selected characters, so the highlight is measured
    // again.
    if (fSelectionStart != fSelectionEnd) StretchCaretOverSelection();
    return true;
}

bool StyledSelectablePointTextEditMolecule::ApplyRuns(const StyleRun* runs) {
    if (!fTextVisual->ApplyRuns(runs)) return false;
    TakeBufferSelection();
    if (fSelectionStart != fSelectionEnd) StretchCaretOverSelection();
    return true;
}

void StyledSelectablePointTextEditMolecule::Undo() {
    fTextVisual->Undo();
    // Undo can leave a caret or a range, so the buffer is asked again and ShowSelection picks the
    // matching display.
    TakeBufferSelection();
    ShowSelection();
}

} // namespace tavik
