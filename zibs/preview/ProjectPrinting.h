#pragma once
// Edition Zibs' printing of the project, as the preview's Print button runs
// it: banners and envelopes are fitted to the printer's paper, every sheet
// of the print mode is printed (the sides of a card, the slices of a
// banner), and a two-sided project prints its first side, asks the user to
// refeed the paper (dialog 1006 "Duplex Printing") and prints the second
// side only when the answer is Ready. The edition's program may install its
// own print command (with its print dialog and printer settings); the
// default prints on the default printer.
//
// Threads: the stage thread (the refeed question runs a modal dialog on the
// calling thread).
// Ownership: the session borrows its configuration and project.

#include "framework/AFPrintSession.h"
#include "platform/Message.h"

#include <cstdint>
#include <functional>

namespace zibs {

class Project;

// The refeed question's dialog template.
inline constexpr uint16_t kDuplexDialogTemplate = 1006;
inline constexpr uint16_t kDuplexReadyButton = 1;
inline constexpr uint16_t kDuplexCancelButton = 2;

// Shows "Duplex Printing" modally over the owner; true for Ready.
bool AskDuplexRefeed(plat::WindowHandle owner = plat::kNoWindow);

class ProjectPrintSession : public AFPrintSession {
public:
    using RefeedQuestion = std::function<bool()>;
    // The question defaults to AskDuplexRefeed.
    ProjectPrintSession(AFPrintConfiguration* configuration, Project& project, RefeedQuestion ask = {});

    // Fits, prints the sheets in one document and answers the result code
    // (kPrintDone also when the user declined the second side). The
    // project keeps the fitted layout; the caller restores it.
    int32_t PrintProject(const char* documentName);
    bool PrintPage(int16_t sheet) override;

    int32_t SheetsPrinted() const { return fSheets; }
    bool RefeedAsked() const { return fAsked; }
    // A banner never asks for more than this many slices.
    static constexpr int16_t kMaxSheets = 100;

private:
    Project& fProject;
    RefeedQuestion fAsk;
    bool fMore = false;
    bool fAsked = false;
    int32_t fSheets = 0;
};

// The edition's print command: prints the project.
using ProjectPrintCommand = std::function<void(Project&)>;
// Installs the program's command (empty: back to the default printer).
void SetProjectPrintCommand(ProjectPrintCommand command);
void RunProjectPrintCommand(Project& project);

} // namespace zibs
