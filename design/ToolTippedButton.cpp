/*
 * Assembles buttons whose mouse interpreter also drives the tool tip, taking pictures, texts,
 * places and sounds from table cells or from the caller. The base class needs a visual and an
 * interpreter at once, so the table constructors pass in placeholders and fill them in the body. A
 * three-state button keeps its tip text in the interpreter alone. A toggle button keeps one text
 * per state and copies the right one into the interpreter whenever ShowPictures runs.
 */
#include "design/ToolTippedButton.h"

#include "design/DesignLayout.h"
#include "design/NewObject.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "foundation/UUStrings.h"


namespace {

using TipInterpreterType = ToolTipInterpreter<ThreeStateInterpreter>;

MMStage* StageOf(MMBaseScene* scene) { return scene ? scene->Stage() : nullptr; }

// Both button classes get their interpreter here and later cast it back to TipInterpreterType
// without a check. An interpreter of another type in its place would make those casts invalid.
UUOwned<MMStandardMouseInterpreter> MakeInterpreter(MMBaseScene* scene, const char* text,
                                                    ToolTipManagerBase* manager, UUOwned<MMCommand> command,
                                                    MMCursor* cursor) {
    return UUOwned<MMStandardMouseInterpreter>(
        NewObject<TipInterpreterType>(text, manager, StageOf(scene), command, cursor));
}

UUOwned<ThreeStateVisual> MakeVisual(int32_t normalPicture, int32_t highlightedPicture, int32_t pressedPicture,
                                     const UUPoint& position, int32_t layer) {
    return UUOwned<ThreeStateVisual>(
        NewObject<ThreeStateVisual>(normalPicture, highlightedPicture, pressedPicture, position, layer));
}

// A picture id of -1 means no picture, so this visual shows nothing until the constructor's body
// has read the table.
UUOwned<ThreeStateVisual> MakeEmptyVisual() { return MakeVisual(-1, -1, -1, UUPoint(0, 0), 0); }

// The edition text whose number is the table's cell; empty without the cell
// or the text.
void ReadText(const MMScriptTable& table, int32_t row, int32_t column, UUFixedString& text) {
    text.Clear();
    const int32_t number = TableLong(table, row, column, -1);
    // The default of -1 marks a missing cell and is caught before the cast to unsigned. Clearing
    // after a failed lookup keeps the result empty whatever the lookup did to the text.
    if (number < 0 || !UUGetString(static_cast<uint32_t>(number), text)) text.Clear();
}

// The visual's layer, then its position, from the cells (left as they are
// without them).
void PlaceFrom(ThreeStateVisual* visual, const MMScriptTable& table, int32_t row, int32_t layerColumn,
               int32_t positionColumn) {
    if (!visual) return;
    // The visual's present values are the defaults, so a missing cell changes nothing.
    visual->SetLayer(TableShort(table, row, layerColumn, visual->Depth()));
    visual->SetPosition(TablePoint(table, row, positionColumn, visual->Position()));
}

} // namespace

// --- ToolTippedThreeStateButton -----------------------------------------------------------

ToolTippedThreeStateButton::ToolTippedThreeStateButton(MMBaseScene* scene, const char* text,
                                                       ToolTipManagerBase* manager, UUOwned<MMCommand> command,
                                                       const UUPoint& position, int32_t normalPicture,
                                                       int32_t highlightedPicture, int32_t pressedPicture,
                                                       int32_t layer, MMCursor* cursor)
    : ThreeStateButton(scene, MakeVisual(normalPicture, highlightedPicture, pressedPicture, position, layer),
                       MakeInterpreter(scene, text, manager, command, cursor)) {}

// The tip text starts as null because the table is read only after the base class is built;
// SetTipText below supplies it.
ToolTippedThreeStateButton::ToolTippedThreeStateButton(MMBaseScene* scene, ToolTipManagerBase* manager,
                                                       UUOwned<MMCommand> command, int32_t descriptionTableId,
                                                       MMCursor* cursor)
    : ThreeStateButton(scene, MakeEmptyVisual(), MakeInterpreter(scene, nullptr, manager, command, cursor)) {
    const MMScriptTable table(descriptionTableId);
    if (ThreeStateVisual* visual = Visual()) {
        visual->SetNormalPicture(TableLong(table, 0, 0, -1));
        visual->SetHighlightedPicture(TableLong(table, 0, 4, -1));
        visual->SetPressedPicture(TableLong(table, 0, 8, -1));
    }
    UUFixedString text;
    ReadText(table, 0, 12, text);
    SetTipText(text.Text());
    // Columns are byte offsets, so their spacing follows the cell sizes: the position takes four
    // bytes from 16, the layer two from 20, and the first sound therefore starts at 22, not 24.
    PlaceFrom(Visual(), table, 0, 20, 16);
    // Each sound falls back to the one the base constructor left, so a short table keeps the
    // defaults instead of silencing the button.
    SetHighlightSound(TableLong(table, 0, 22, HighlightSound()));
    SetLeaveSound(TableLong(table, 0, 26, LeaveSound()));
    SetPressSound(TableLong(table, 0, 30, PressSound()));
    SetReleaseSound(TableLong(table, 0, 34, ReleaseSound()));
}

// Gives null when the button has no interpreter, which SetTipText then ignores.
TipInterpreterType* ToolTippedThreeStateButton::TipInterpreter() const {
    return static_cast<TipInterpreterType*>(Interpreter());
}

void ToolTippedThreeStateButton::SetTipText(const char* text) {
    if (TipInterpreterType* interpreter = TipInterpreter()) interpreter->SetTipText(text);
}

// --- ToolTippedSixStateToggleButton -------------------------------------------------------

ToolTippedSixStateToggleButton::ToolTippedSixStateToggleButton(MMBaseScene* scene, ToolTipManagerBase* manager,
                                                               int32_t descriptionTableId,
                                                               UUOwned<MMCommand> offCommand,
                                                               UUOwned<MMCommand> onCommand, int32_t row,
                                                               MMCursor* cursor)
    : SixStateToggleButton(scene, MakeEmptyVisual(),
                           MakeInterpreter(scene, nullptr, manager, UUOwned<MMCommand>(), cursor), kToggleMode) {
    // The interpreter was made with an empty command because each state has its own; SetCommand
    // below hands both over.
    const MMScriptTable table(descriptionTableId);
    SetPictures(false, TableLong(table, row, 0, -1), TableLong(table, row, 4, -1), TableLong(table, row, 8, -1));
    SetPictures(true, TableLong(table, row, 16, -1), TableLong(table, row, 20, -1), TableLong(table, row, 24, -1));
    // Unlike the three-state button, a missing sound cell here gives -1, no sound, and not the
    // current value. The off sounds start at 38, just after the two-byte layer at 36; four sounds
    // of four bytes put the on sounds at 54.
    SetSounds(false, TableLong(table, row, 38, -1), TableLong(table, row, 42, -1), TableLong(table, row, 46, -1),
              TableLong(table, row, 50, -1));
    SetSounds(true, TableLong(table, row, 54, -1), TableLong(table, row, 58, -1), TableLong(table, row, 62, -1),
              TableLong(table, row, 66, -1));
    ReadText(table, row, 12, fTipTexts[0]);
    ReadText(table, row, 28, fTipTexts[1]);
    SetCommand(false, offCommand);
    SetCommand(true, onCommand);
    PlaceFrom(Visual(), table, row, 36, 32);
    // Comes last because it uses what was stored above: it gives the interpreter the current
    // state's tip text and shows that state's pictures. The base constructor could not do this,
    // since a virtual call there does not reach this class's override and fTipTexts does not exist
    // yet.
    ShowPictures(IsOn());
}

ToolTippedSixStateToggleButton::ToolTippedSixStateToggleButton(MMBaseScene* scene, ToolTipManagerBase* manager,
                                                               const char* text, int32_t tabTableId,
                                                               const UUPoint& position, UUOwned<MMCommand> offCommand,
                                                               UUOwned<MMCommand> onCommand, int32_t layer,
                                                               Mode mode, int32_t row, MMCursor* cursor)
    : SixStateToggleButton(scene, MakeEmptyVisual(),
                           MakeInterpreter(scene, nullptr, manager, UUOwned<MMCommand>(), cursor), mode) {
    const MMScriptTable table(tabTableId);
    SetPictures(false, TableLong(table, row, 0, -1), TableLong(table, row, 4, -1), TableLong(table, row, 8, -1));
    // In this table the on pictures follow the off pictures directly, at 12, where the toggle
    // description has a tip text number. The two layouts cannot be exchanged.
    SetPictures(true, TableLong(table, row, 12, -1), TableLong(table, row, 16, -1), TableLong(table, row, 20, -1));
    // Both states get the same text, so switching the tab leaves its tip unchanged until
    // SetTipText gives one state another.
    fTipTexts[0].Set(text);
    fTipTexts[1].Set(text);
    SetCommand(false, offCommand);
    SetCommand(true, onCommand);
    if (ThreeStateVisual* visual = Visual()) {
        visual->SetLayer(layer);
        visual->SetPosition(position);
    }
    ShowPictures(IsOn());
}

TipInterpreterType* ToolTippedSixStateToggleButton::TipInterpreter() const {
    return static_cast<TipInterpreterType*>(Interpreter());
}

// Only stores the text. The interpreter receives it at the next ShowPictures for that state, so a
// change to the state now showing needs that call to take effect.
void ToolTippedSixStateToggleButton::SetTipText(bool on, const char* text) { fTipTexts[on ? 1 : 0].Set(text); }

// Every change of the shown state has to pass through this override, or the interpreter would keep
// the other state's tip.
void ToolTippedSixStateToggleButton::ShowPictures(bool on) {
    if (TipInterpreterType* interpreter = TipInterpreter()) interpreter->SetTipText(TipText(on));
    SixStateToggleButton::ShowPictures(on);
}
