#pragma once
// Which edition the running program is, for the few places where the
// editions built on the shared application behave differently: the program's
// entry sets it once, before the application starts, and the shared code asks
// for it. Fenk when nobody set it (tests of the shared code).
//
// Also the effect sound ids of the running edition, and the tips, labels and
// print status dialog texts that edition Plinkoro takes from the edition
// text table.
//
// Threads: set on the main thread before other threads start; read from any
// thread.

#include "platform/Window.h"

#include <cstdint>
#include <string>

enum class EditionKind : int32_t {
    kFenk = 0,
    kKorvad = 1,
    kPlinkoro = 2,
};

void SetEditionKind(EditionKind kind);
EditionKind CurrentEditionKind();

// The running edition's id of an effect sound given by edition Fenk's id:
// Fenk's effect sounds lie in collection 0x06B0 (its file 1712), edition
// Plinkoro's one below each of Fenk's in the same collection, edition
// Korvad's one below in collection 0x0064 (its file 100). -1 (no sound), an
// id of another collection, and an id with no sound below it (entry 0) give
// -1 in those editions where there is no counterpart, else the id itself.
int32_t EditionSoundID(int32_t fenkSoundID);

// Where the effect sound ids of the running edition come from:
// - a sound that every edition plays under the same id is played as its
//   constant gives it: the tool bar's New button, the pane scroller's
//   steps, the options panel's scroll buttons, the asset molecule's refused
//   drop and the options picker's buttons;
// - a sound that each edition numbers its own way is named by edition
//   Fenk's id and played through EditionSoundID: the selection frame's
//   resize loop and refused placement, the tool palettes' buttons, the text
//   frame's sounds and the combo boxes' opening sound (edition Korvad's
//   text frame and combo boxes play none of their loop and opening sounds);
// - the picture-drawn scroll bars (the tool bar's pan bars, the choice
//   pages', the options panel's and the photo editor's) play
//   EditionScrollBarSound.
inline constexpr int32_t kFenkScrollBarSound = 0x06B00024;
inline constexpr int32_t kPlinkoroScrollBarSound = 0x06B00023;

// The scroll sound of a picture-drawn scroll bar: edition Fenk's
// 0x06B00024, edition Plinkoro's 0x06B00023; edition Korvad's bars are
// plain scroll bars without a sound (-1).
int32_t EditionScrollBarSound();

// A tool tip or label that edition Plinkoro takes from its text table: the
// table's text `number` there (the fixed text when the table lacks it), the
// fixed text in the other editions.
std::string EditionTableText(const char* fixed, uint32_t number);

// Numbers of the edition text table for the print status dialog (edition
// Plinkoro).
inline constexpr uint32_t kPrintStatusCaptionText = 900;
inline constexpr uint32_t kPrintStatusCancelText = 901;
inline constexpr uint32_t kPrintStatusTitleText = 902;

// Sets the dialog's caption to text 900, its Cancel button's (item 2) text to
// text 901 and its item 100's to text 902. A text the table lacks leaves the
// dialog's own. Runs on the dialog's thread.
void ApplyDialogTexts900(plat::WindowHandle dialog);
