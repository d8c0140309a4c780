/*
 * For a stylable calendar, entering the palette builds month and year steppers from resource
 * tables and copies the calendar's font and colour into the palette's style. A stepper's button
 * runs a command that calls StepMonth or StepYear, while style changes arrive through the base
 * class's hooks. Either way the handler looks up the calendar, takes the undo snapshot and only
 * then changes it. The two text pointers stay null when their controls were not built, and
 * ShowText allows for that.
 */
#include "design/CalendarToolPalette.h"

#include "design/DesignLayout.h"
#include "design/NewObject.h"
#include "design/ToolTipManager.h"
#include "design/ToolTippedButton.h"
#include "engine/MMFont.h"
#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "foundation/UUStrings.h"
#include "project/CalAsset.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace {

// A month as the palette steps it: round within the year.
int16_t WrappedMonth(int32_t month) {
    // Meant for single steps: 12 + 1 gives 13 and so 1, 1 - 1 gives 0 and so 12. A larger step
    // would lose its remainder, since every value above 12 lands on 1.
    if (month <= 0) return 12;
    if (month > 12) return 1;
    return static_cast<int16_t>(month);
}

void ShowText(MMPointTextVisual* visual, const std::string& text) {
    if (visual != nullptr) visual->SetText(text.c_str(), static_cast<int32_t>(text.size()));
}

} // namespace

CalendarToolPalette::CalendarToolPalette(ToolTipManagerBase* manager, AssetVisual* visual)
    : TextBasedToolPalette(manager, visual, kTableId) {}

CalendarToolPalette::~CalendarToolPalette() = default;

// Looked up afresh by each caller instead of being kept, so no pointer to a vanished asset can
// linger here.
CalAsset* CalendarToolPalette::Calendar() const { return dynamic_cast<CalAsset*>(TheAsset()); }

// --- Entering and leaving ---------------------------------------------------------------------

void CalendarToolPalette::Enter() {
    TextBasedToolPalette::Enter();
    CalAsset* calendar = Calendar();
    if (calendar == nullptr || !IsStylable()) return;
    // The font comes before the controls, whose texts are handed a bare pointer to it; ShowDate
    // comes last because it writes into those texts.
    MakePaletteFont();
    BuildMonthControls();
    BuildYearControls();
    ShowDate();

    StyleInfo& style = MutableStyle();
    // Assigns only the FontInfo part of the style; the colour is a separate field and follows
    // below.
    static_cast<FontInfo&>(style) = calendar->Font();
    SyncFontName();
    SyncStyleButtons();
    const MMRGB& colour = calendar->TextColor();
    style.fColour = MMColor::MMColorFromRGB(colour.fRed, colour.fGreen, colour.fBlue);
    SyncColor();
}

void CalendarToolPalette::BuildMonthControls() {
    fMonthText = BuildControls(kMonthControlsColumn, "month down cmd", "month up cmd", &CalendarToolPalette::StepMonth);
}

void CalendarToolPalette::BuildYearControls() {
    fYearText = BuildControls(kYearControlsColumn, "year down cmd", "year up cmd", &CalendarToolPalette::StepYear);
}

void CalendarToolPalette::Leave() {
    // The base goes first: the texts it deletes still point at fPaletteFont, so the font may be
    // dropped only after them.
    TextBasedToolPalette::Leave();
    fMonthText = nullptr;
    fYearText = nullptr;
    fPaletteFont.Reset();
}

void CalendarToolPalette::MakePaletteFont() {
    UUFixedString face;
    (void)UUGetStringWithDefault(CalAsset::kFaceText, face, "");
    fPaletteFont = UUOwned<MMSystemFont>(
        NewObject<MMSystemFont>(face.Text(), kLabelSize, kLabelWeight, false, false));
}

MMPointTextVisual* CalendarToolPalette::BuildControls(int32_t column, const char* downName, const char* upName,
                                                      void (CalendarToolPalette::*step)(short)) {
    const int32_t tableId = Table().ResourceIDAt(0, column);
    if (tableId == -1) return nullptr;
    const MMScriptTable table(tableId);
    // Both buttons share one handler; the step bound into each command, -1 or 1, tells down from
    // up.
    for (const auto& [descriptionColumn, name, d] :
         {std::tuple{kDownColumn, downName, short{-1}}, std::tuple{kUpColumn, upName, short{1}}}) {
        (void)BuildButtonFromDescription(table.ResourceIDAt(0, descriptionColumn),
                                         MakeClassCommand(name, Stage(), this, step, d));
    }
    const UUPoint anchor = TablePoint(table, 0, kAnchorColumn, UUPoint(0, 0));
    const int32_t layer = TableShort(table, 0, kLayerColumn, 0);
    auto* text = NewObject<MMPointTextVisual>(anchor, layer);
    if (text == nullptr) return nullptr;
    // Not placed yet: the setter only stores. The anchor lies on the
    // baseline at the middle of the text.
    text->SetStyle(fPaletteFont.Get(), MMColor::MMColorFromRGB(0, 0, 0), 0, 1);
    // The molecule takes over the text, so the pointer returned is only borrowed. If no molecule
    // is made, null is returned and the controls have no text to update.
    return NewObject<MMVisualMolecule>(this, UUOwned<MMVisual>(text)) != nullptr ? text : nullptr;
}

void CalendarToolPalette::ShowDate() {
    const CalAsset* calendar = Calendar();
    if (calendar == nullptr) return;
    std::string text;
    calendar->MonthText(text);
    ShowText(fMonthText, text);
    calendar->YearText(text);
    ShowText(fYearText, text);
}

// --- Actions ----------------------------------------------------------------------------------

void CalendarToolPalette::StepMonth(short d) {
    CalAsset* calendar = Calendar();
    if (calendar == nullptr) return;
    // The snapshot has to precede the change, or undo would bring back the new month.
    TakeUndoSnapshot();
    calendar->SetMonth(WrappedMonth(calendar->Month() + d));
    ShowDate();
}

void CalendarToolPalette::StepYear(short d) {
    CalAsset* calendar = Calendar();
    if (calendar == nullptr) return;
    TakeUndoSnapshot();
    // The year is an int16 in the calendar and its file; it stops at its
    // ends rather than wrapping round.
    const int32_t year = calendar->Year() + d;
    // The sum is held in 32 bits so it can pass the int16 ends before it is clamped: 32767 + 1 is
    // 32768 and is stored as 32767.
    calendar->SetYear(static_cast<int16_t>(year < INT16_MIN ? INT16_MIN : year > INT16_MAX ? INT16_MAX : year));
    ShowDate();
}

void CalendarToolPalette::ApplyFont() {
    CalAsset* calendar = Calendar();
    if (calendar == nullptr) return;
    TakeUndoSnapshot();
    calendar->SetFont(Style());
}

void CalendarToolPalette::StyleFlagsChanged() { ApplyFont(); }

void CalendarToolPalette::FaceChanged() { ApplyFont(); }

void CalendarToolPalette::ColorChanged() {
    CalAsset* calendar = Calendar();
    if (calendar == nullptr) return;
    TakeUndoSnapshot();
    const MMColor& colour = Style().fColour;
    // The calendar takes plain RGB, so a colour of any other kind becomes black.
    calendar->SetTextColor(colour.IsRGB() ? colour.fRGB : MMRGB::MMRGBFromValues(0, 0, 0));
}
