// DesignScene's tools on the current page: the text tab's face, size,
// style, colour and alignment (on the text editor, or in calendar projects
// on the calendar and its heading), the calendar's month and year, the
// photo tab's scale, brightness, contrast, mirror and turn, and deleting the
// selected asset.
#include "zibs/design/DesignScene.h"

#include "engine/MMVisual.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/Asset.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"

#include <algorithm>
#include <cstdio>

namespace zibs {

namespace {

// Applies the design scene's tab tools to the current page and keeps the tab's buttons in step
// with the result. For text, CalendarPane decides the path: if it returns a pane, the tool changes
// the calendar or its heading there and the page is shown again; if not, the call goes on to the
// text editor's setters. Date steps read the heading's date and write it to both heading and
// calendar. Photo tools change the print photo's slot, then refresh the page and the step buttons,
// which are enabled only while their value has room to move.
constexpr int32_t kStyleCount = 4; // plain, bold, italic, underline
constexpr int32_t kSizeClassCount = 5;
constexpr int32_t kLastAlignment = 2;

// The kind is tested before the static_cast, so a button of another class gives null just as a
// missing one does. Callers skip null, which lets them run on tabs without these buttons.
AnimatedButtonMolecule* AnimatedTabButton(BaseButton** buttons, EventEnum event, int32_t value) {
    BaseButton* button = BaseScene::FindMolecule(buttons, event, value, 0);
    return button != nullptr && button->Kind() == BaseButton::kAnimatedButton
               ? static_cast<AnimatedButtonMolecule*>(button)
               : nullptr;
}

// Does nothing if the label is missing or its visual is not point text.
void ShowLabelNumber(MMVisualMolecule** texts, int16_t label, int32_t value) {
    MMVisualMolecule* molecule = BaseScene::FindTextVisual(texts, label);
    if (molecule == nullptr) return;
    auto* visual = dynamic_cast<MMPointTextVisual*>(molecule->Visual());
    if (visual == nullptr) return;
    char text[16];
    // The longest 32-bit value, -2147483648, has 11 characters, so 16 bytes hold the number and
    // its terminator.
    const int length = std::snprintf(text, sizeof text, "%d", value);
    if (length > 0) visual->SetText(text, std::min<int32_t>(length, static_cast<int32_t>(sizeof text) - 1));
}

} // namespace

// --- Pages the tools act on ----------------------------------------------------------------------

Pane* DesignScene::ToolPane() const {
    // The pane on screen comes first; the project's current pane stands in when there is no page
    // molecule or it has no pane. The result can still be null, and callers test it.
    if (fPageMolecule != nullptr && fPageMolecule->GetPane() != nullptr) return fPageMolecule->GetPane();
    return TheProjectOfScene().CurrentPane();
}

// Also serves as the test for the calendar path: null sends the text tools on to the editor, which
// happens in a calendar project too while no page is shown.
Pane* DesignScene::CalendarPane() const {
    if (!IsCalendarProject() || fPageMolecule == nullptr) return nullptr;
    return fPageMolecule->GetPane();
}

// The heading is the target only while it is the selected slot. Any other selection, or none,
// means the calendar itself.
int32_t DesignScene::CalendarToolSlot() const {
    return fPageMolecule != nullptr && fPageMolecule->SelectedSlot() == Pane::kCalendarTextSlot ? Pane::kCalendarTextSlot
                                                                                              : Pane::kCalendarSlot;
}

// --- Text tools ----------------------------------------------------------------------------------

void DesignScene::SetTextFace(const char* face) {
    // Neither the calendar nor the editor is given a null or empty face name.
    if (face == nullptr || face[0] == '\0') return;
    if (Pane* pane = CalendarPane()) {
        const int32_t slot = CalendarToolSlot();
        if (slot == Pane::kCalendarTextSlot) pane->SetCalendarTextFace(slot, face, true);
        else pane->SetCalendarFace(slot, face, true);
        ShowPane(TheProjectOfScene().CurrentPaneIndex(), slot);
        SelectFontByName(face);
        return;
    }
    SetEditorFace(face);
}

// The calendar stores the size class itself, 0 to 4, while SetEditorSize turns the class into a
// point size for the page's scale.
void DesignScene::SetTextSize(int32_t sizeClass) {
    SelectButtonInGroup(kSizeGroup, sizeClass, 0, kSizeClassCount - 1, false, true);
    if (Pane* pane = CalendarPane()) {
        if (sizeClass < 0 || sizeClass >= kSizeClassCount) return;
        const int32_t slot = CalendarToolSlot();
        if (slot == Pane::kCalendarTextSlot) pane->SetCalendarTextSize(slot, static_cast<int16_t>(sizeClass), true);
        else pane->SetCalendarSize(slot, static_cast<int16_t>(sizeClass), true);
        ShowPane(TheProjectOfScene().CurrentPaneIndex(), -1);
        return;
    }
    SetEditorSize(sizeClass);
}

// Three cases: a calendar page toggles the style in the pane, an open editor toggles it in its
// text, and otherwise the scene's own toggles change too. Each ends by showing the buttons from
// the state it changed.
void DesignScene::SetTextStyle(int32_t style) {
    ShowStyleButtons(style);
    if (Pane* pane = CalendarPane()) {
        const int32_t slot = CalendarToolSlot();
        if (slot == Pane::kCalendarTextSlot) pane->ToggleCalendarTextStyle(slot, style, true);
        else pane->ToggleCalendarStyle(slot, style, true);
        ShowPane(TheProjectOfScene().CurrentPaneIndex(), -1);
        // A second press turns a style off: the group shows what is set.
        ShowCalendarStyles(slot);
        return;
    }
    // SetEditorStyle reads the editor's effects and sets the buttons itself, so the scene's
    // toggles are left alone here.
    if (IsEditingText()) {
        SetEditorStyle(style);
        return;
    }
    // Begins editing the selected text when there is one.
    SetEditorStyle(style);
    // Releases the three effect buttons before they are shown again from the toggles. With bold
    // already on, pressing italic turns the second toggle on, and the loop below then presses
    // buttons 1 and 2.
    ShowStyleButtons(0);
    if (style >= 1 && style < kStyleCount) {
        bool& toggle = fStyleToggles[static_cast<size_t>(style - 1)];
        toggle = !toggle;
    } else {
        ClearStyleToggles();
    }
    bool any = false;
    for (int32_t s = 1; s < kStyleCount; ++s) {
        if (!fStyleToggles[static_cast<size_t>(s - 1)]) continue;
        ShowStyleButtons(s);
        any = true;
    }
    if (!any) ShowStyleButtons(0);
}

// Reads the styles back from the pane instead of from the pressed button, so several can show at
// once and one that was toggled off is released.
void DesignScene::ShowCalendarStyles(int32_t slot) {
    const Pane* pane = CalendarPane();
    if (pane == nullptr) return;
    if (slot == Pane::kCalendarTextSlot)
        SetStyleButtons(pane->CalendarTextBold(slot), pane->CalendarTextItalic(slot), pane->CalendarTextUnderline(slot));
    else SetStyleButtons(pane->CalendarBold(slot), pane->CalendarItalic(slot), pane->CalendarUnderline(slot));
}

// Styles 1 to 3 map to toggles 0 to 2. Plain has no toggle, so style 0 gives false, as does any
// value out of range.
bool DesignScene::StyleToggle(int32_t style) const {
    return style >= 1 && style < kStyleCount && fStyleToggles[static_cast<size_t>(style - 1)];
}

// A pressed button is shown selected and disabled, a released one idle and enabled. A style other
// than 0 presses its button and releases plain but leaves the other effects alone, so calls for 1
// and then 2 show bold and italic together. Style 0 presses plain and releases the rest.
void DesignScene::ShowStyleButtons(int32_t style) {
    if (style != 0) {
        if (AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kStyleGroup, style)) {
            button->ShowSelected(false);
            button->SetEnabled(false, true);
        }
        if (AnimatedButtonMolecule* plain = AnimatedTabButton(fTabButtons, kStyleGroup, 0)) {
            plain->ShowIdle();
            plain->SetEnabled(true, false);
        }
        return;
    }
    if (AnimatedButtonMolecule* plain = AnimatedTabButton(fTabButtons, kStyleGroup, 0)) {
        plain->ShowSelected(false);
        plain->SetEnabled(false, false);
    }
    for (int32_t value = 1; value < kStyleCount; ++value) {
        if (AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kStyleGroup, value)) {
            button->ShowIdle();
            button->SetEnabled(true, false);
        }
    }
}

// The enabled state stands for the look: a button that should be on and is still enabled gets
// pressed, while one already disabled is left as it is, so its animation is not started again.
void DesignScene::SetStyleButton(bool on, int32_t value) {
    AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kStyleGroup, value);
    // Only a button whose look disagrees changes: a pressed one is disabled.
    if (button == nullptr || button->IsEnabled() != on) return;
    if (on) {
        button->ShowSelected(false);
        button->SetEnabled(false, false);
    } else {
        button->ShowIdle();
        button->SetEnabled(true, false);
    }
}

// Plain is pressed exactly when no effect is on, which keeps at least one button of the group lit.
void DesignScene::SetStyleButtons(bool bold, bool italic, bool underline) {
    SetStyleButton(!bold && !italic && !underline, 0);
    SetStyleButton(bold, 1);
    SetStyleButton(italic, 2);
    SetStyleButton(underline, 3);
}

// Changes the look of the buttons only; neither the pane nor the editor is touched.
void DesignScene::SelectTextButtons(int32_t sizeClass, int32_t style, int32_t color, int32_t alignment) {
    SelectButtonInGroup(kSizeGroup, sizeClass, 0, kSizeClassCount - 1, false, true);
    SelectButtonInGroup(kStyleGroup, style, 0, kStyleCount - 1, false, true);
    SelectButtonInGroup(kColorGroup, color, 0, kTextColorCount - 1, false, true);
    SelectButtonInGroup(kAlignmentGroup, alignment, 0, kLastAlignment, false, true);
}

void DesignScene::SetTextColor(int32_t index) {
    SelectButtonInGroup(kColorGroup, index, 0, kTextColorCount - 1, true, true);
    if (Pane* pane = CalendarPane()) {
        // Needed because ColorTableEntry answers a bad index with black, which would otherwise
        // recolour the calendar.
        if (index < 0 || index >= kTextColorCount) return;
        const MMRGB color = ColorTableEntry(index);
        const int32_t page = TheProjectOfScene().CurrentPaneIndex();
        if (CalendarToolSlot() == Pane::kCalendarTextSlot) pane->SetCalendarTextColor(Pane::kCalendarTextSlot, color, true);
        else pane->SetCalendarColor(Pane::kCalendarSlot, color, true);
        // Only one of the two slots was recoloured, but both are shown again.
        ShowPane(page, Pane::kCalendarTextSlot);
        ShowPane(page, Pane::kCalendarSlot);
        return;
    }
    SetEditorColor(index);
}

// Alignment applies to edited text only, so in a calendar project the call changes neither text
// nor buttons.
void DesignScene::SetTextAlignment(int32_t alignment) {
    if (IsCalendarProject()) return;
    SetEditorAlignment(alignment);
    SelectButtonInGroup(kAlignmentGroup, alignment, 0, kLastAlignment, false, true);
}

// --- Calendar date -------------------------------------------------------------------------------

void DesignScene::StepMonth(int32_t value) { StepCalendarDate(false, value == 1); }

// As with the month, 1 steps forward and any other value steps back.
void DesignScene::StepYear(int32_t value) { StepCalendarDate(true, value == 1); }

// The heading's date is the source: it is read, stepped once and written to both slots, so
// calendar and heading end on the same month even if they differed before.
void DesignScene::StepCalendarDate(bool year, bool forward) {
    Pane* pane = CalendarPane();
    if (pane == nullptr) return;
    CalendarDate date;
    // A page without a heading has no date to step.
    if (!pane->GetCalendarTextDate(Pane::kCalendarTextSlot, date.month, date.year, date.day)) return;
    if (year) forward ? NextYear(date) : PreviousYear(date);
    else forward ? NextMonth(date) : PreviousMonth(date);
    // The argument orders differ: the calendar takes day, month, year, while the heading below
    // takes month, year, day. The integers would be accepted in the wrong order without a compile
    // error.
    pane->SetCalendarDate(Pane::kCalendarSlot, date.day, date.month, date.year, false);
    pane->SetCalendarTextDate(Pane::kCalendarTextSlot, date.month, date.year, date.day, false);
    const int32_t index = TheProjectOfScene().CurrentPaneIndex();
    ShowPane(index, Pane::kCalendarSlot);
    ShowPane(index, Pane::kCalendarTextSlot);
    ShowCalendarDate();
}

// Takes the numbers from the heading, so without one the labels keep their old text.
void DesignScene::ShowCalendarDate() {
    const Pane* pane = CalendarPane();
    if (pane == nullptr) return;
    CalendarDate date;
    if (!pane->GetCalendarTextDate(Pane::kCalendarTextSlot, date.month, date.year, date.day)) return;
    ShowLabelNumber(fLayoutTexts, kYearLabel, date.year);
    ShowLabelNumber(fLayoutTexts, kMonthLabel, date.month);
    ShowLabelNumber(fLayoutTexts, kDayLabel, date.day);
}

// --- Photo tools ---------------------------------------------------------------------------------

void DesignScene::UpdatePhotoButtons() {
    // The step buttons belong to the photo tools tab, so on another tab there is nothing to
    // refresh.
    if (fCurrentTab != kPhotoToolsTab) return;
    const Pane* pane = ToolPane();
    // Without a photo the values fall back to 0 and each entry below is false. The photo test is
    // needed there, since a brightness of 0 would otherwise enable the button that raises it.
    const bool photo = pane != nullptr && pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false) != nullptr;
    const int32_t scale = photo ? pane->ScalePercent(Pane::kPrintPhotoSlot) : 0;
    const int32_t brightness = photo ? pane->Brightness(Pane::kPrintPhotoSlot) : 0;
    const int32_t contrast = photo ? pane->Contrast(Pane::kPrintPhotoSlot) : 0;
    // The first number is the button's value, the same one AdjustPhoto takes as its step: even
    // raises, odd lowers. At brightness 100, button 4 is refused and button 5 stays enabled. Steps
    // 2 and 3, mirror and turn, have no limit to reach and are not listed.
    const struct {
        int32_t value;
        bool enabled;
    } buttons[] = {
        {1, photo && scale > PhotoAsset::kMinScalePercent},
        {0, photo && scale < PhotoAsset::kMaxScalePercent},
        {5, photo && brightness > 0},
        {4, photo && brightness < 100},
        {7, photo && contrast > 0},
        {6, photo && contrast < 100},
    };
    for (const auto& b : buttons) {
        if (AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kEventPhotoStep, b.value))
            button->SetEnabledWithSound(b.enabled, fRefusalSound);
    }
}

// Steps come in pairs: 0 and 1 scale up and down, 2 mirrors, 3 turns by 90, 4 and 5 change
// brightness, 6 and 7 contrast. An unknown step changes nothing in the photo but still refreshes
// the page and the buttons.
void DesignScene::AdjustPhoto(int32_t step) {
    Pane* pane = ToolPane();
    const int32_t index = TheProjectOfScene().CurrentPaneIndex();
    const bool photo = pane != nullptr && pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false) != nullptr;
    switch (step) {
    case 0:
    case 1:
        if (pane != nullptr) pane->AdjustScale(Pane::kPrintPhotoSlot, step == 0 ? kScaleStep : -kScaleStep);
        break;
    case 2:
    case 3:
        // This test also covers a null pane, so the two calls below can use the pointer directly.
        if (!photo) {
            PlayRefusalSound();
            break;
        }
        if (step == 2) pane->FlipSlot(Pane::kPrintPhotoSlot);
        else pane->RotateSlot(Pane::kPrintPhotoSlot, 90);
        break;
    case 4:
    case 5:
        if (pane != nullptr) pane->AdjustBrightness(Pane::kPrintPhotoSlot, step == 4 ? kToneStep : -kToneStep);
        break;
    case 6:
    case 7:
        if (pane != nullptr) pane->AdjustContrast(Pane::kPrintPhotoSlot, step == 6 ? kToneStep : -kToneStep);
        break;
    default:
        break;
    }
    ShowPane(index, Pane::kPrintPhotoSlot);
    UpdatePhotoButtons();
}

// Shared path for setting an absolute value: the caller passes the Pane setter as a member
// pointer. With no pane or no photo the refusal sound plays and nothing is set. The buttons are
// refreshed because the new value may sit at a limit.
void DesignScene::SetPhotoValue(void (Pane::*set)(int32_t, int32_t), int32_t value) {
    Pane* pane = ToolPane();
    if (pane == nullptr || pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false) == nullptr) {
        PlayRefusalSound();
        return;
    }
    (pane->*set)(Pane::kPrintPhotoSlot, value);
    UpdatePhotoButtons();
    ShowPane(TheProjectOfScene().CurrentPaneIndex(), Pane::kPrintPhotoSlot);
}

void DesignScene::SetPhotoContrast(int32_t value) { SetPhotoValue(&Pane::SetContrast, value); }

// The pane's brightness setter also marks the project changed.
void DesignScene::SetPhotoBrightness(int32_t value) { SetPhotoValue(&Pane::SetBrightness, value); }

void DesignScene::SetPhotoScale(int32_t value) { SetPhotoValue(&Pane::SetScalePercent, value); }

// --- Deleting ------------------------------------------------------------------------------------

void DesignScene::DeleteSelected() {
    if (fPageMolecule == nullptr) return;
    // Read before deleting, because the slot is still needed afterwards to decide on the photo
    // buttons.
    const int32_t kind = fPageMolecule->SelectedSlot();
    if (kind == -1) return;
    const Pane* pane = fPageMolecule->GetPane();
    const Asset* asset = pane != nullptr ? pane->FindAssetOfKind(kind, false) : nullptr;
    // An empty slot and an asset that may not be cleared are refused alike. With nothing selected
    // the method has already returned without a sound.
    if (asset == nullptr || !asset->CanClear()) {
        PlayRefusalSound();
        return;
    }
    if (fPageMolecule->DeleteSelected()) ShowPane(TheProjectOfScene().CurrentPaneIndex(), -1);
    // With the photo gone UpdatePhotoButtons finds none and disables the step buttons, provided
    // the photo tab is showing.
    if (kind == Pane::kPrintPhotoSlot) UpdatePhotoButtons();
}

} // namespace zibs
