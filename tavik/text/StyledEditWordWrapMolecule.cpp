/*
 * Joins a wrapped styled text and a cursor visual into an editable text that takes mouse, keys and
 * focus. The mouse interpreter's commands reach HandleEvent, characters come in through HandleChar
 * and other keys through HandleKeyDown; they act on the text visual, whose buffer holds the text
 * and its selection. After an insertion or deletion the caret is first pulled back into the
 * laid-out text, then the final newline's style is fixed, and last the cursor visual is refreshed.
 * That visual exists just between AddToEnclosure and RemoveFromEnclosure, so it is tested before
 * use.
 */
#include "tavik/text/StyledEditWordWrapMolecule.h"

#include "platform/CodePage.h"
#include "platform/Message.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMCursorManager.h"

#include <algorithm>
#include <string_view>

namespace tavik {

namespace {

bool ShiftIsDown() {
    MMApplication* application = MMApplication::Current();
    return application != nullptr && application->IsKeyDown(plat::kKeyShift);
}

} // namespace

StyledEditWordWrapMolecule::StyledEditWordWrapMolecule(int16_t layer, int16_t cursorColor, const char* text,
                                                       const StyleRun* runs, int32_t maximumLength,
                                                       int16_t caretWidth, int16_t blinkPeriodMs)
    : fTextVisual(std::make_unique<StyledEditWordWrapVisual>(static_cast<int16_t>(layer + 1), text, runs,
                                                             maximumLength)),
      fCursorColor(cursorColor), fCaretWidth(caretWidth), fBlinkPeriod(blinkPeriodMs) {
    Build();
}

StyledEditWordWrapMolecule::StyledEditWordWrapMolecule(int16_t layer, int16_t cursorColor, const RunStyle& style,
                                                       int32_t maximumLength, int16_t caretWidth,
                                                       int16_t blinkPeriodMs)
    : fCursorColor(cursorColor), fCaretWidth(caretWidth), fBlinkPeriod(blinkPeriodMs) {
    StyleRun run;
    run.style = style;
    fTextVisual = std::make_unique<StyledEditWordWrapVisual>(static_cast<int16_t>(layer + 1), nullptr, &run,
                                                             maximumLength);
    Build();
}

// Binds a new interpreter to the present text visual, which then owns it. It has to run again when
// fTextVisual is replaced, as the old interpreter belongs to the old visual.
void StyledEditWordWrapMolecule::Build() {
    MMCursorManager* cursors = MMCursorManager::Global();
    auto interpreter = std::make_unique<TripleClickMouseInterpreter>(
        EngineStage::Current(), fTextVisual.get(), MakeEventCommand(SEWWMPress), MakeEventCommand(SEWWMRelease),
        MakeEventCommand(SEWWMDoubleClick), MakeEventCommand(SEWWMTripleClick),
        cursors != nullptr ? cursors->IBeamHandle() : nullptr, this);
    fInterpreter = interpreter.get();
    fTextVisual->SetMouseInterpreter(std::move(interpreter));
}

// The enclosure and the focus manager hold plain pointers to the visuals and to this molecule, so
// both are told before the members go away.
StyledEditWordWrapMolecule::~StyledEditWordWrapMolecule() {
    if (fEnclosure != nullptr) RemoveFromEnclosure(fEnclosure);
    if (MMFocusManager::Global().Focused() == this) MMFocusManager::Global().Clear();
}

UUOwned<MMCommand> StyledEditWordWrapMolecule::MakeEventCommand(SEWWMEvent event) {
    return MakeClassCommand("text edit event", EngineStage::Current(), this, &StyledEditWordWrapMolecule::HandleEvent,
                            event);
}

// --- placement -------------------------------------------------------------

void StyledEditWordWrapMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) return;
    fEnclosure = enclosure;
    enclosure->AddVisual(fTextVisual.get());
    fTextVisual->RunPendingWrap();
    // The constructors put the text at layer + 1, so this is the molecule's own layer: with layer
    // 4 the text is at 5 and the cursor at 4.
    fCursorVisual = std::make_unique<WordWrapCursorVisual>(static_cast<int16_t>(fTextVisual->Layer() - 1),
                                                           fCursorColor, fBlinkPeriod);
    fCursorVisual->SetHidden(true);
    enclosure->AddVisual(fCursorVisual.get());
    UpdateCursorClip();
}

// The cursor visual is destroyed here and built anew by the next AddToEnclosure; the text visual
// stays, and with it the text and the selection.
void StyledEditWordWrapMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (fCursorVisual) {
        if (enclosure != nullptr) enclosure->RemoveVisual(fCursorVisual.get());
        fCursorVisual.reset();
    }
    if (enclosure != nullptr) enclosure->RemoveVisual(fTextVisual.get());
    fEnclosure = nullptr;
    MMFocusableMolecule::RemoveFromEnclosure(enclosure);
}

void StyledEditWordWrapMolecule::AddRegion(const TextRegion& region) {
    fTextVisual->AddRegion(region);
    UpdateCursorClip();
}

void StyledEditWordWrapMolecule::SetBox(const MMShortBox& box) {
    fTextVisual->SetRegionGeometry(0, box);
    UpdateCursorClip();
    KeepCaretInLaidOutText();
    if (fCursorVisual) ShowBufferSelection();
}

// Clips to region 0 with 2 units of room on each side for a caret at the edge: left 10 and right
// 110 become 8 and 112. The clamp keeps boxes at the 16-bit limits from wrapping.
void StyledEditWordWrapMolecule::UpdateCursorClip() {
    const TextRegion* first = fTextVisual->Region(0);
    if (!fCursorVisual || first == nullptr) return;
    const MMShortBox b = first->Bounds();
    fCursorVisual->SetClipBox({ClampToShort(b.left - 2), ClampToShort(b.top - 2), ClampToShort(b.right + 2),
                               ClampToShort(b.bottom + 2)});
}

void StyledEditWordWrapMolecule::SetLayer(int16_t layer) {
    fTextVisual->SetLayer(static_cast<int16_t>(layer + 1));
    if (fCursorVisual) fCursorVisual->SetLayer(layer);
}

// The field is kept as well, because the cursor visual may not exist yet and AddToEnclosure builds
// it from the field.
void StyledEditWordWrapMolecule::SetCursorColour(int16_t color) {
    fCursorColor = color;
    if (fCursorVisual) fCursorVisual->SetColor(color);
}

void StyledEditWordWrapMolecule::SetBlinkPeriod(int16_t ms) {
    fBlinkPeriod = ms;
    if (fCursorVisual) fCursorVisual->SetBlinkPeriod(ms);
}

// --- showing the selection ---------------------------------------------------

void StyledEditWordWrapMolecule::ShowSelection(int32_t start, int32_t end, int16_t startRegion, int16_t startLine,
                                               int16_t endRegion, int16_t endLine) {
    // Equal ends show a caret, others a range drawn as boxes. The region and line tell where an
    // end is shown, since an index at a line break can belong to two lines; callers pass -1 for an
    // end whose line they do not know.
    fSelectionStart = start;
    fSelectionEnd = end;
    if (start == end) {
        fTextVisual->SetCaretAt(start, startRegion, startLine);
        UpdateCaretBox();
        return;
    }
    // SelectionBoxes takes no range and reads it from the visual, so the new ends have to be set
    // first.
    fTextVisual->SetSelectionHints(start, end, startRegion, startLine, endRegion, endLine);
    if (!fCursorVisual) return;
    std::vector<MMShortBox> boxes;
    fTextVisual->SelectionBoxes(boxes);
    fCursorVisual->SetBoxes(boxes);
    if (fCursorVisual->IsHidden()) fCursorVisual->SetHidden(false);
    fCursorVisual->SetShowAllowed(false);
}

void StyledEditWordWrapMolecule::ShowBufferSelection() {
    const StyledTextBuffer& buffer = fTextVisual->Buffer();
    ShowSelection(buffer.SelectionStart(), buffer.SelectionEnd(), fTextVisual->StartRegionHint(),
                  fTextVisual->StartLineHint(), fTextVisual->EndRegionHint(), fTextVisual->EndLineHint());
}

void StyledEditWordWrapMolecule::UpdateCaretBox() {
    const StyledTextBuffer& buffer = fTextVisual->Buffer();
    fSelectionStart = buffer.SelectionStart();
    fSelectionEnd = buffer.SelectionEnd();
    if (!fCursorVisual) return;
    const MMShortPoint point = fTextVisual->CaretPoint();
    fCursorVisual->SetCaretBox(point, fTextVisual->LineSpacingAt(buffer.SelectionStart()), fCaretWidth);
    fCursorVisual->SetShowAllowed(true);
}

// Text without room in the regions has no place for a caret. A start behind the last laid-out
// index collapses to that index; a range that merely ends beyond it is left as it is.
void StyledEditWordWrapMolecule::KeepCaretInLaidOutText() {
    const int32_t last = fTextVisual->LastLaidOutIndex();
    if (fTextVisual->Buffer().SelectionStart() > last) fTextVisual->SetCaretAt(last, -1, -1);
}

void StyledEditWordWrapMolecule::SetSelection(int32_t start, int32_t end) {
    const int32_t length = fTextVisual->Buffer().Length();
    start = std::clamp(start, 0, length);
    // end is held from start upward, so reversed ends collapse: 8 and 3 in a text of 10 give 8 and
    // 8, while -5 and 99 give 0 and 10.
    end = std::clamp(end, start, length);
    ShowSelection(start, end);
}

void StyledEditWordWrapMolecule::SelectAll() { SetSelection(0, fTextVisual->Buffer().Length()); }

// --- mouse -------------------------------------------------------------------

bool StyledEditWordWrapMolecule::AfterNewlineAtLineEnd(const CaretPlace& place) const {
    // True for an index right behind a newline that is still placed on the line the newline ends.
    // In "ab\ncd", with the first line ending at 3, index 3 on that line qualifies and on the
    // second line does not. The test for 0 keeps the read inside the text.
    const WrappedLine* line = fTextVisual->Line(place.region, place.line);
    return line != nullptr && place.index == line->end && place.index != 0 &&
           fTextVisual->Buffer().Text()[place.index - 1] == '\n';
}

void StyledEditWordWrapMolecule::ClickAt(int16_t x, int16_t y) {
    if (fTextVisual->Buffer().Length() == 0) return;
    CaretPlace place = fTextVisual->IndexAtPoint({x, y});
    // A click beyond a line's newline is put before it, from 3 to 2 in "ab\ncd", so the caret
    // stays on the clicked line.
    if (AfterNewlineAtLineEnd(place)) --place.index;
    // During a drag fAnchor is the fixed end: with anchor 5, a drag to 2 selects 2 to 5 and a drag
    // to 9 selects 5 to 9. The line is known for the moving end alone, so the other gets -1.
    if (fSelecting != 0) {
        if (place.index < fAnchor) {
            ShowSelection(place.index, fAnchor, place.region, place.line, -1, -1);
        } else if (place.index > fAnchor) {
            ShowSelection(fAnchor, place.index, -1, -1, place.region, place.line);
        } else {
            ShowSelection(place.index, place.index, place.region, place.line, place.region, place.line);
        }
        return;
    }
    // Shift leaves fAnchor alone, so further clicks with it stretch from the same place.
    if (ShiftIsDown()) {
        fSelectionStart = std::min(fAnchor, place.index);
        fSelectionEnd = std::max(fAnchor, place.index);
        return;
    }
    fSelectionStart = fSelectionEnd = fAnchor = place.index;
}

void StyledEditWordWrapMolecule::HandleEvent(SEWWMEvent event) {
    switch (event) {
    case SEWWMPress:
        // While this is set, HandleChar and HandleKeyDown refuse input, so typing cannot shift the
        // text under the anchor of a drag.
        fSelecting = 1;
        if (fCursorVisual) fCursorVisual->SetActive(true);
        if (!IsFocused()) MMFocusManager::Global().SetFocus(this);
        break;
    case SEWWMRelease:
        fSelecting = 0;
        break;
    case SEWWMDoubleClick:
    case SEWWMTripleClick:
        if (event == SEWWMDoubleClick) {
            fTextVisual->SelectWord();
        } else {
            fTextVisual->SelectLine();
        }
        ShowBufferSelection();
        // Ends the drag at once, so a later ClickAt does not stretch the selected word or line
        // from the old anchor.
        fSelecting = 0;
        break;
    }
}

// --- focus -------------------------------------------------------------------

void StyledEditWordWrapMolecule::GainFocus() {
    fFocused = 1;
    if (fCursorVisual) {
        fCursorVisual->SetActive(true);
        fCursorVisual->SetHidden(false);
    }
    ShowBufferSelection();
}

bool StyledEditWordWrapMolecule::LoseFocus() {
    if (fCursorVisual) {
        fCursorVisual->SetActive(false);
        fCursorVisual->SetHidden(true);
    }
    fFocused = 0;
    return true;
}

// --- keys and characters -----------------------------------------------------

bool StyledEditWordWrapMolecule::HandleChar(int32_t character) {
    if (character < 32 || fSelecting != 0) return false;
    return InsertCharacter(character);
}

bool StyledEditWordWrapMolecule::InsertCharacter(int32_t character) {
    if (!fTextVisual->InsertChar(static_cast<char>(character), nullptr)) return true; // swallowed
    KeepCaretInLaidOutText();
    fTextVisual->FixFinalNewlineStyle();
    UpdateCaretBox();
    return true;
}

// Keeps a move from leaving the caret behind a newline but still on the line it ends. Moving right
// goes one step on, if text is left; other moves step back in front of the newline.
CaretPlace StyledEditWordWrapMolecule::NewlineRule(CaretPlace place, bool rightward) {
    if (!AfterNewlineAtLineEnd(place)) return place;
    if (rightward && place.index < fTextVisual->Buffer().Length())
        return fTextVisual->MoveRight(place.index, place.region, place.line);
    return fTextVisual->MoveLeft(place.index, place.region, place.line);
}

bool StyledEditWordWrapMolecule::HandleKeyDown(int32_t key) {
    if (fSelecting != 0) return false;
    return HandleEdit(key);
}

// Selection, hints and last describe the state before the key; the lambdas ask the visual anew
// after an edit. Return calls this method again with an arrow key, past HandleKeyDown's test for a
// drag.
bool StyledEditWordWrapMolecule::HandleEdit(int32_t key) {
    StyledEditWordWrapVisual& visual = *fTextVisual;
    const StyledTextBuffer& buffer = visual.Buffer();
    fSelectionStart = buffer.SelectionStart();
    fSelectionEnd = buffer.SelectionEnd();
    const int32_t s0 = fSelectionStart;
    const int32_t s1 = fSelectionEnd;
    const bool range = s0 != s1;
    const int16_t startRegion = visual.StartRegionHint();
    const int16_t startLine = visual.StartLineHint();
    const int16_t endRegion = visual.EndRegionHint();
    const int16_t endLine = visual.EndLineHint();
    const int32_t last = visual.LastLaidOutIndex();
    auto setCaret = [&](const CaretPlace& place) {
        visual.SetCaretAt(place.index, place.region, place.line);
        UpdateCaretBox();
    };
    auto afterDelete = [&] {
        KeepCaretInLaidOutText();
        visual.FixFinalNewlineStyle();
        UpdateCaretBox();
    };
    switch (key) {
    case kKeyBackspace:
        visual.Delete();
        afterDelete();
        return true;
    case kKeyDelete:
        if (!range) {
            if (s0 >= buffer.Length()) return true;
            const std::string_view text(buffer.Text(), static_cast<size_t>(buffer.Length()));
            // Delete is done as a step and a backspace: the caret moves past the next whole
            // character, which visual.Delete then removes. In "abc" at 1 the caret goes to 2 and b
            // is removed.
            visual.SetCaretAt(static_cast<int32_t>(plat::CharNext(text, static_cast<size_t>(s0))), startRegion,
                              startLine);
        }
        visual.Delete();
        afterDelete();
        return true;
    case kKeyLeft:
    case kKeyUp:
        if (range) {
            setCaret(visual.Resolve(s0, startRegion, startLine));
        } else {
            const CaretPlace moved = key == kKeyLeft ? visual.MoveLeft(s0, startRegion, startLine)
                                                     : visual.MoveUp(s0, startRegion, startLine);
            setCaret(NewlineRule(moved, false));
        }
        return true;
    case kKeyRight:
    case kKeyDown:
        if (range) {
            setCaret(visual.Resolve(std::min(s1, last), endRegion, endLine));
        } else {
            const CaretPlace moved = key == kKeyRight ? visual.MoveRight(s0, startRegion, startLine)
                                                      : visual.MoveDown(s0, startRegion, startLine);
            setCaret(NewlineRule(moved, key == kKeyRight));
        }
        return true;
    case kKeyReturn:
    case kKeyEnter:
        if (!range && s0 == last) {
            const int32_t length = buffer.Length();
            // A text without a final newline gets two, one to end the current line and one behind
            // the new empty line. "ab" becomes "ab\n\n", and the Left key below steps back over
            // the last newline. When a final newline is there already, one more is enough.
            if (length == 0 || buffer.Text()[length - 1] != '\n') {
                visual.InsertString("\n\n", nullptr);
                KeepCaretInLaidOutText();
                visual.FixFinalNewlineStyle();
                ShowBufferSelection();
            } else if (visual.InsertChar('\n', nullptr)) {
                KeepCaretInLaidOutText();
                visual.FixFinalNewlineStyle();
                UpdateCaretBox();
            }
            if (visual.AllTextLaidOut()) HandleEdit(kKeyLeft);
        } else {
            if (visual.InsertChar('\n', nullptr)) {
                KeepCaretInLaidOutText();
                visual.FixFinalNewlineStyle();
                UpdateCaretBox();
            }
            HandleEdit(kKeyRight);
        }
        return true;
    case kKeyShiftLeft:
        // Shift with Left moves just the start, Shift with Right just the end, so they widen the
        // range and do not narrow it: from a caret at 5, Left gives 4 to 5 and Right after it 4 to
        // 6.
        if (s0 > 0) {
            const std::string_view text(buffer.Text(), static_cast<size_t>(buffer.Length()));
            ShowSelection(static_cast<int32_t>(plat::CharPrev(text, static_cast<size_t>(s0))), s1, -1, -1, endRegion,
                          endLine);
        }
        return true;
    case kKeyShiftRight:
        if (s1 < last) {
            const std::string_view text(buffer.Text(), static_cast<size_t>(buffer.Length()));
            ShowSelection(s0, static_cast<int32_t>(plat::CharNext(text, static_cast<size_t>(s1))), startRegion,
                          startLine, -1, -1);
        }
        return true;
    default:
        return false;
    }
}

// --- edits -------------------------------------------------------------------

bool StyledEditWordWrapMolecule::InsertText(const char* text, const StyleRun* runs) {
    const bool inserted = fTextVisual->InsertString(text, runs);
    KeepCaretInLaidOutText();
    fTextVisual->FixFinalNewlineStyle();
    ShowBufferSelection();
    return inserted;
}

bool StyledEditWordWrapMolecule::ApplyStyle(const RunStyle& style) {
    const bool applied = fTextVisual->ApplyStyle(style);
    // New fonts can change the line layout, so the boxes of a range are computed again.
    if (fTextVisual->Buffer().SelectionStart() != fTextVisual->Buffer().SelectionEnd()) ShowBufferSelection();
    return applied;
}

bool StyledEditWordWrapMolecule::ApplyRuns(const StyleRun* runs) {
    const bool applied = fTextVisual->ApplyRuns(runs);
    if (fTextVisual->Buffer().SelectionStart() != fTextVisual->Buffer().SelectionEnd()) ShowBufferSelection();
    return applied;
}

bool StyledEditWordWrapMolecule::ApplyStyleToAll(const RunStyle& style) {
    StyleRun run;
    run.style = style;
    run.count = fTextVisual->Buffer().Length();
    return ApplyRunsToAll(&run);
}

bool StyledEditWordWrapMolecule::ApplyRunsToAll(const StyleRun* runs) {
    StyledTextBuffer& buffer = fTextVisual->Buffer();
    const int32_t start = buffer.SelectionStart();
    const int32_t end = buffer.SelectionEnd();
    // ApplyRuns works on the selection, so the whole text is selected for the call and the saved
    // range is shown again afterwards.
    buffer.Select(0, buffer.Length());
    const bool applied = fTextVisual->ApplyRuns(runs);
    // Asked after the styles are in place, since larger fonts can push text out of the regions: a
    // saved range of 12 to 20 with last at 15 comes back as 12 to 15.
    const int32_t last = fTextVisual->LastLaidOutIndex();
    ShowSelection(std::min(start, last), std::min(end, last));
    return applied;
}

void StyledEditWordWrapMolecule::Undo() {
    fTextVisual->Undo();
    ShowBufferSelection();
}

// --- replacements ------------------------------------------------------------

void StyledEditWordWrapMolecule::ReplaceTextVisual(std::unique_ptr<StyledEditWordWrapVisual> visual) {
    if (!visual) return;
    // A buffer's list has at least one run, so null means that memory ran out; the old visual then
    // stays in use.
    StyleRun* runs = CopyRuns(fTextVisual->Buffer().FirstRun());
    if (runs == nullptr) return;
    visual->SetText(fTextVisual->Buffer().Text(), runs);
    FreeRuns(runs);
    if (fEnclosure != nullptr) {
        // The enclosure gives up its pointer before the assignment below destroys the old visual.
        fEnclosure->RemoveVisual(fTextVisual.get());
        fEnclosure->AddVisual(visual.get());
    }
    fTextVisual = std::move(visual);
    // Needed because the interpreter went with the old visual; one set through ReplaceInterpreter
    // gives way to the default kind.
    Build();
    UpdateCursorClip();
}

void StyledEditWordWrapMolecule::ReplaceInterpreter(std::unique_ptr<TripleClickMouseInterpreter> interpreter) {
    fInterpreter = interpreter.get();
    if (fInterpreter != nullptr) fInterpreter->SetTextVisual(fTextVisual.get());
    fTextVisual->SetMouseInterpreter(std::move(interpreter));
}

// Works from the place one step right of the last laid-out index without setting the caret there.
// The y is lowered by the line spacing at that index: 40 with a spacing of 12 gives 28.
MMShortPoint StyledEditWordWrapMolecule::CaretPointAtEnd() {
    const int32_t last = fTextVisual->LastLaidOutIndex();
    const CaretPlace place = fTextVisual->MoveRight(last, -1, -1);
    return {place.point.x, ClampToShort(place.point.y - fTextVisual->LineSpacingAt(last))};
}

} // namespace tavik
