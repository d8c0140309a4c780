// Edition Tavik's design scene: the tools on the current page. The text
// tab's face, size, style, colour and alignment act on the text editor, or
// in calendar projects on the calendar and its heading; the calendar's
// month, year and (diary pages) day; the photo tab's scale, brightness,
// contrast, mirror and turn; deleting the selected asset.
//
// Calendar projects are kinds 8, 9 and 21. Kinds 8 and 9 show a month grid
// (slot 6) under its heading (slot 7): the text tools act on the heading
// while it is selected, else on the grid. Kind 21 (diary pages) has the
// dated heading alone: the text tools reach it only while it is selected
// (otherwise they act on the page's text), and the date steps act on it
// only.
#include "tavik/design/DesignScene.h"

#include "tavik/Asset.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/SceneMolecules.h"
#include "zibs/pages/CalendarNames.h"

#include <cstdio>

namespace tavik {

namespace {

constexpr int32_t kStyleCount = 4; // plain, bold, italic, underline
constexpr int32_t kSizeClassCount = 5;
constexpr int32_t kLastAlignment = 2;
constexpr int32_t kDiaryKind = 21;
constexpr int32_t kToneMaximum = 100;

AnimatedButtonMolecule* AnimatedTabButton(BaseButton** buttons, EventEnum event, int32_t value) {
    BaseButton* button = BaseScene::FindMolecule(buttons, event, value, 0);
    return button != nullptr && button->Kind() == BaseButton::kAnimatedButton
               ? dynamic_cast<AnimatedButtonMolecule*>(button)
               : nullptr;
}

// A button shown pressed; a pressed style button still answers, so that a
// second press turns its style off.
void ShowButtonPressed(AnimatedButtonMolecule& button, bool answers) {
    button.ShowPressed();
    button.SetEnabled(answers);
}

void ShowButtonReady(AnimatedButtonMolecule& button) {
    button.ShowRest();
    button.SetEnabled(true);
}

void ShowLabelNumber(StaticTextMolecule** texts, int16_t label, int32_t value) {
    StaticTextMolecule* molecule = BaseScene::FindTextVisual(texts, label);
    if (molecule == nullptr || molecule->GetVisual() == nullptr) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    molecule->GetVisual()->SetText(text);
}

// The day before, wrapping within the month as NextDay wraps forward.
void PreviousDay(zibs::CalendarDate& date) {
    if (--date.day >= 1) return;
    date.day = zibs::DaysInMonth(date.month, date.year);
    if (date.day < 1) date.day = 1;
}

} // namespace

// --- Pages the tools act on ----------------------------------------------------------------------

namespace {

// The page a tool acts on: the page molecule's, else the project's current.
Pane* ToolPaneOf(const PaneMolecule* molecule, const DesignScene& scene) {
    if (molecule != nullptr && molecule->GetPane() != nullptr) return molecule->GetPane();
    return scene.CurrentPane();
}

} // namespace

Pane* DesignScene::CalendarPane() const {
    if (!IsCalendarKind(ProjectKind()) || fPageMolecule == nullptr) return nullptr;
    return fPageMolecule->GetPane();
}

int32_t DesignScene::CalendarToolSlot() const {
    if (CalendarPane() == nullptr) return -1;
    const bool headingSelected = fPageMolecule->SelectedSlot() == kCalendarHeadingKind;
    if (ProjectKind() == kDiaryKind) return headingSelected ? kCalendarHeadingKind : -1;
    return headingSelected ? kCalendarHeadingKind : kCalendarKind;
}

// --- Text tools ----------------------------------------------------------------------------------

void DesignScene::SetTextFace(const char* face) {
    if (face == nullptr || face[0] == '\0') return;
    const int32_t slot = CalendarToolSlot();
    if (slot != -1) {
        Pane* pane = CalendarPane();
        if (slot == kCalendarHeadingKind) pane->SetCalendarTextFace(slot, face, true);
        else pane->SetCalendarFace(slot, face, true);
        ShowPane(CurrentPaneIndex(), slot);
        SelectFontByName(face);
        return;
    }
    SetEditorFace(face);
}

void DesignScene::SetTextSize(int32_t sizeClass) {
    SelectButtonInGroup(kEventTextSize, sizeClass, 0, kSizeClassCount - 1, false, true);
    const int32_t slot = CalendarToolSlot();
    if (slot != -1) {
        if (sizeClass < 0 || sizeClass >= kSizeClassCount) return;
        Pane* pane = CalendarPane();
        if (slot == kCalendarHeadingKind) pane->SetCalendarTextSize(slot, sizeClass, true);
        else pane->SetCalendarSize(slot, sizeClass, true);
        ShowPane(CurrentPaneIndex(), -1);
        return;
    }
    SetEditorSize(sizeClass);
}

void DesignScene::SetTextStyle(int32_t style) {
    ShowStyleButtons(style);
    const int32_t slot = CalendarToolSlot();
    if (slot != -1) {
        Pane* pane = CalendarPane();
        if (slot == kCalendarHeadingKind) pane->ToggleCalendarTextStyle(slot, style, true);
        else pane->ToggleCalendarStyle(slot, style, true);
        ShowPane(CurrentPaneIndex(), -1);
        // A second press turns a style off: the group shows what is set.
        ShowCalendarStyles(slot);
        return;
    }
    if (IsEditingText()) {
        SetEditorStyle(style);
        return;
    }
    // Begins editing the selected text when there is one.
    SetEditorStyle(style);
    if (IsEditingText()) return;
    ShowStyleButtons(0);
    if (style >= 1 && style < kStyleCount) {
        bool& toggle = fStyleToggles[static_cast<size_t>(style - 1)];
        toggle = !toggle;
    } else {
        fStyleToggles.fill(false);
    }
    bool any = false;
    for (int32_t s = 1; s < kStyleCount; ++s) {
        if (!fStyleToggles[static_cast<size_t>(s - 1)]) continue;
        ShowStyleButtons(s);
        any = true;
    }
    if (!any) ShowStyleButtons(0);
}

void DesignScene::ShowCalendarStyles(int32_t slot) {
    const Pane* pane = CalendarPane();
    if (pane == nullptr) return;
    if (slot == kCalendarHeadingKind)
        SetStyleButtons(pane->CalendarTextBold(slot) != 0, pane->CalendarTextItalic(slot) != 0,
                        pane->CalendarTextUnderline(slot) != 0);
    else SetStyleButtons(pane->CalendarBold(slot) != 0, pane->CalendarItalic(slot) != 0, pane->CalendarUnderline(slot) != 0);
}

bool DesignScene::StyleToggle(int32_t style) const {
    return style >= 1 && style < kStyleCount && fStyleToggles[static_cast<size_t>(style - 1)];
}

void DesignScene::ShowStyleButtons(int32_t style) {
    if (style != 0) {
        if (AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kEventTextStyle, style))
            ShowButtonPressed(*button, true);
        if (AnimatedButtonMolecule* plain = AnimatedTabButton(fTabButtons, kEventTextStyle, 0)) ShowButtonReady(*plain);
        return;
    }
    if (AnimatedButtonMolecule* plain = AnimatedTabButton(fTabButtons, kEventTextStyle, 0)) ShowButtonPressed(*plain, false);
    for (int32_t value = 1; value < kStyleCount; ++value) {
        if (AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kEventTextStyle, value))
            ShowButtonReady(*button);
    }
}

void DesignScene::SetStyleButton(bool on, int32_t value) {
    AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kEventTextStyle, value);
    // Only a button whose look disagrees changes.
    if (button == nullptr || button->IsPressedLook() == on) return;
    if (on) ShowButtonPressed(*button, value != 0);
    else ShowButtonReady(*button);
}

void DesignScene::SetStyleButtons(bool bold, bool italic, bool underline) {
    SetStyleButton(!bold && !italic && !underline, 0);
    SetStyleButton(bold, 1);
    SetStyleButton(italic, 2);
    SetStyleButton(underline, 3);
}

void DesignScene::ShowStyleButton(int32_t button) {
    // The page molecule names one style of a calendar text, or 0 for none.
    SetStyleButtons(button == 1, button == 2, button == 3);
}

void DesignScene::SelectTextButtons(int32_t sizeClass, int32_t style, int32_t color, int32_t alignment) {
    SelectButtonInGroup(kEventTextSize, sizeClass, 0, kSizeClassCount - 1, false, false);
    SelectButtonInGroup(kEventTextStyle, style, 0, kStyleCount - 1, false, false);
    SelectButtonInGroup(kEventTextColor, color, 0, kTextColorCount - 1, false, false);
    SelectButtonInGroup(kEventTextAlignment, alignment, 0, kLastAlignment, false, false);
}

void DesignScene::SetTextColor(int32_t index) {
    SelectButtonInGroup(kEventTextColor, index, 0, kTextColorCount - 1, true, true);
    const int32_t slot = CalendarToolSlot();
    if (slot != -1) {
        if (index < 0 || index >= kTextColorCount) return;
        Pane* pane = CalendarPane();
        const int16_t color = ColorEntry(index);
        const int32_t page = CurrentPaneIndex();
        if (slot == kCalendarHeadingKind) pane->SetCalendarTextColor(slot, color, true);
        else pane->SetCalendarColor(slot, color, true);
        ShowPane(page, kCalendarHeadingKind);
        if (ProjectKind() != kDiaryKind) ShowPane(page, kCalendarKind);
        return;
    }
    SetEditorColor(index);
}

void DesignScene::SetTextAlignment(int32_t alignment) {
    // Calendars set their own alignment: the tool does nothing on them. A
    // diary page's text takes it while the heading is not selected.
    const int32_t kind = ProjectKind();
    if (IsCalendarKind(kind) && (kind != kDiaryKind || CalendarToolSlot() != -1)) return;
    SetEditorAlignment(alignment);
    SelectButtonInGroup(kEventTextAlignment, alignment, 0, kLastAlignment, false, true);
}

// --- Calendar date -------------------------------------------------------------------------------

void DesignScene::StepMonth(int32_t value) { StepCalendarDate(kStepMonth, value == 1); }

void DesignScene::StepYear(int32_t value) { StepCalendarDate(kStepYear, value == 1); }

void DesignScene::StepDay(int32_t value) {
    if (ProjectKind() != kDiaryKind) return;
    StepCalendarDate(kStepDay, value == 1);
}

void DesignScene::StepCalendarDate(int32_t unit, bool forward) {
    Pane* pane = CalendarPane();
    if (pane == nullptr) return;
    zibs::CalendarDate date;
    // A page without a heading has no date to step.
    if (!pane->GetCalendarTextDate(kCalendarHeadingKind, date.month, date.year, date.day)) return;
    switch (unit) {
    case kStepYear: forward ? zibs::NextYear(date) : zibs::PreviousYear(date); break;
    case kStepMonth: forward ? zibs::NextMonth(date) : zibs::PreviousMonth(date); break;
    default:
        if (forward) zibs::NextDay(date);
        else PreviousDay(date);
        break;
    }
    const int32_t index = CurrentPaneIndex();
    const bool grid = ProjectKind() != kDiaryKind;
    if (grid) pane->SetCalendarDate(kCalendarKind, date.day, date.month, date.year, false);
    pane->SetCalendarTextDate(kCalendarHeadingKind, date.month, date.year, date.day, false);
    if (grid) ShowPane(index, kCalendarKind);
    ShowPane(index, kCalendarHeadingKind);
    ShowCalendarDate();
}

void DesignScene::ShowCalendarDate() {
    const Pane* pane = CalendarPane();
    if (pane == nullptr) return;
    zibs::CalendarDate date;
    if (!pane->GetCalendarTextDate(kCalendarHeadingKind, date.month, date.year, date.day)) return;
    ShowLabelNumber(fLayoutTexts, kYearLabel, date.year);
    ShowLabelNumber(fLayoutTexts, kMonthLabel, date.month);
    ShowLabelNumber(fLayoutTexts, kDayLabel, date.day);
}

// --- Photo tools ---------------------------------------------------------------------------------

void DesignScene::UpdatePhotoButtons() {
    if (fCurrentTab != kPhotoTab) return;
    const Pane* pane = ToolPaneOf(fPageMolecule, *this);
    const bool photo = pane != nullptr && pane->FindAssetOfKind(kPhotoKind, false) != nullptr;
    const int32_t scale = photo ? pane->ScalePercent(kPhotoKind) : 0;
    const int32_t brightness = photo ? pane->Brightness(kPhotoKind) : 0;
    const int32_t contrast = photo ? pane->Contrast(kPhotoKind) : 0;
    const struct {
        int32_t value;
        bool enabled;
    } buttons[] = {
        {1, photo && scale > PhotoAsset::kMinScalePercent},
        {0, photo && scale < PhotoAsset::kMaxScalePercent},
        {5, photo && brightness > 0},
        {4, photo && brightness < kToneMaximum},
        {7, photo && contrast > 0},
        {6, photo && contrast < kToneMaximum},
    };
    for (const auto& b : buttons) {
        AnimatedButtonMolecule* button = AnimatedTabButton(fTabButtons, kEventPhotoStep, b.value);
        if (button == nullptr || button->IsEnabled() == b.enabled) continue;
        // A disabled button neither answers nor looks ready.
        button->SetEnabled(b.enabled);
        if (b.enabled) button->ShowRest();
        else button->ShowDisabled();
    }
}

void DesignScene::AdjustPhoto(int32_t step) {
    Pane* pane = ToolPaneOf(fPageMolecule, *this);
    const int32_t index = CurrentPaneIndex();
    const bool photo = pane != nullptr && pane->FindAssetOfKind(kPhotoKind, false) != nullptr;
    switch (step) {
    case 0:
    case 1:
        if (pane != nullptr) pane->AdjustScale(kPhotoKind, step == 0 ? kScaleStep : -kScaleStep);
        break;
    case 2:
    case 3:
        if (!photo) {
            PlayRefusalSound();
            break;
        }
        if (step == 2) pane->FlipSlot(kPhotoKind);
        else pane->RotateSlot(kPhotoKind, 90);
        break;
    case 4:
    case 5:
        if (pane != nullptr) pane->AdjustBrightness(kPhotoKind, step == 4 ? kToneStep : -kToneStep);
        break;
    case 6:
    case 7:
        if (pane != nullptr) pane->AdjustContrast(kPhotoKind, step == 6 ? kToneStep : -kToneStep);
        break;
    default:
        break;
    }
    ShowPane(index, kPhotoKind);
    UpdatePhotoButtons();
}

void DesignScene::SetPhotoValue(void (Pane::*set)(int32_t, int32_t), int32_t value) {
    Pane* pane = ToolPaneOf(fPageMolecule, *this);
    if (pane == nullptr || pane->FindAssetOfKind(kPhotoKind, false) == nullptr) {
        PlayRefusalSound();
        return;
    }
    (pane->*set)(kPhotoKind, value);
    pane->MarkChanged();
    UpdatePhotoButtons();
    ShowPane(CurrentPaneIndex(), kPhotoKind);
}

void DesignScene::SetPhotoContrast(int32_t value) { SetPhotoValue(&Pane::SetContrast, value); }

void DesignScene::SetPhotoBrightness(int32_t value) { SetPhotoValue(&Pane::SetBrightness, value); }

void DesignScene::SetPhotoScale(int32_t value) { SetPhotoValue(&Pane::SetScalePercent, value); }

void DesignScene::AcquirePhoto() {
    if (fPageMolecule == nullptr || fPageMolecule->GetPane() == nullptr) {
        PlayRefusalSound();
        return;
    }
    // The scanned picture stays with the scene, which the page molecule
    // asks for it; a cancelled or failed scan places nothing.
    fScannedPicture = ScanPicture();
    if (fScannedPicture == nullptr) {
        PlayRefusalSound();
        return;
    }
    fPageMolecule->SetSlotPhotoFromApplication(kPhotoKind);
    fPageMolecule->GetPane()->MarkChanged();
    fScannedPicture.reset();
    ShowPane(CurrentPaneIndex(), -1);
    UpdatePhotoButtons();
}

// --- Deleting ------------------------------------------------------------------------------------

void DesignScene::DeleteSelected() {
    if (fPageMolecule == nullptr) return;
    const int32_t kind = fPageMolecule->SelectedSlot();
    if (kind == -1) return;
    const Pane* pane = fPageMolecule->GetPane();
    const Asset* asset = pane != nullptr ? pane->FindAssetOfKind(kind, false) : nullptr;
    if (asset == nullptr || !asset->CanClear()) {
        PlayRefusalSound();
        return;
    }
    if (fPageMolecule->DeleteSelected()) ShowPane(CurrentPaneIndex(), -1);
    if (kind == kPhotoKind) UpdatePhotoButtons();
}

} // namespace tavik
