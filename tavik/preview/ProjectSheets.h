#pragma once
// Edition Tavik's project on sheets: the sheet pictures the preview draws,
// the fitting of a banner or an envelope to the paper and its undoing, and
// printing through the shared sheet print session
// (zibs/preview/ProjectPrinting.h).
//
// Sheets: each page belongs to a printing pass (its sheet; -1 every pass).
// A banner (kind 18) prints in slices over as many sheets as it needs, with
// cut marks; every other kind prints one sheet per pass, the paper refed
// between passes, each pass's pages at their places on the project's page
// box mapped onto the paper.
//
// Threads: the stage thread (printing runs its dialogs on it).
// Ownership: nothing is kept; the printable-sheets adapter borrows its
// project.

#include "tavik/pages/Project.h"
#include "zibs/Geometry.h"
#include "zibs/preview/ProjectPrinting.h"

#include <cstdint>
#include <functional>

namespace tavik {

class MMArtist;

inline constexpr int32_t kBannerKind = 18;
inline constexpr int32_t kEnvelopeKind = 20;

// Draws the pages of the sheet (those whose sheet is -1 or equal), from the
// last to the first, through the mapping of the project's page box onto the
// target box.
void DrawProjectSheet(const Project& project, MMArtist& artist, const zibs::Box& targetBox, int32_t sheet);
// Fits page 0 to the paper for a banner or an envelope; nothing for the
// other kinds.
void FitProjectToPrinter(Project& project, const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                         const zibs::Box& printableBox);
// Undoes the fitting for a banner or an envelope: every page's centre and
// size and the page box from the kind table again, each layout re-applied.
void RestoreProjectLayouts(Project& project);
// The passes a project prints: one more than the highest sheet of its
// pages, at least 1.
int16_t ProjectSheetPasses(const Project& project);

// The project as printable sheets.
class TavikProjectSheets : public zibs::PrintableSheets {
public:
    explicit TavikProjectSheets(Project& project) : fProject(project) {}
    void FitToPrinter(const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                      const zibs::Box& printableBox) override;
    bool PrintsSlices() const override { return fProject.Kind() == kBannerKind; }
    int16_t SheetPasses() const override { return ProjectSheetPasses(fProject); }
    bool PrintSheet(const zibs::PrintSheetRequest& request) override;

private:
    Project& fProject;
};

// The edition's print command: prints the project (fits it to the paper
// for the job and restores its layout afterwards).
using TavikPrintCommand = std::function<void(Project&)>;
// Installs the program's command (empty: the default printer).
void SetTavikPrintCommand(TavikPrintCommand command);
void RunTavikPrintCommand(Project& project);
// Prints on the configuration's printer with the refeed question (the
// default one when empty); the session's result code.
int32_t PrintTavikProject(Project& project, AFPrintConfiguration* configuration,
                          zibs::SheetPrintSession::RefeedQuestion ask = {}, int32_t* sheetsPrinted = nullptr);

} // namespace tavik
