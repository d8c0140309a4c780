#pragma once
// Which edition the running program is, for the few places where the
// editions built on the shared application behave differently: the program's
// entry sets it once, before the application starts, and the shared code asks
// for it. Fenk when nobody set it (tests of the shared code).
//
// Also the effect sound ids of the running edition, and the print status
// dialog's texts of edition Plinkoro, which takes them from the edition text
// table.
//
// Threads: set on the main thread before other threads start; read from any
// thread.

#include "platform/Window.h"

#include <cstdint>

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

// Numbers of the edition text table for the print status dialog (edition
// Plinkoro).
inline constexpr uint32_t kPrintStatusCaptionText = 900;
inline constexpr uint32_t kPrintStatusCancelText = 901;
inline constexpr uint32_t kPrintStatusTitleText = 902;

// Sets the dialog's caption to text 900, its Cancel button's (item 2) text to
// text 901 and its item 100's to text 902. A text the table lacks leaves the
// dialog's own. Runs on the dialog's thread.
void ApplyDialogTexts900(plat::WindowHandle dialog);
