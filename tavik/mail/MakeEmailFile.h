#pragma once
// The e-mail command of edition Tavik: the current project becomes one
// program, NAME.run, that the user attaches to an e-mail. The same path as
// edition Zibs' (zibs/mail/MakeEmailFile.h): the viewer file, in edition
// Tavik's form (tavik/pages/ViewerFileWriter.h), is written into a private
// work folder under "49836453." and the kind's extension, packed with the
// viewer by zibs::EmailPacker in edition Tavik's form (its own temporary
// archive name, no start-program step), checked, and the work folder
// removed whatever happened. Every failure is told and answered false.
//
// Threads: the stage thread (the design screen's command); the dialogs and
// message boxes run on the UI thread through the platform layer. The
// design screen shows its own wait cursor around the call.
// Ownership: nothing is kept between calls.

#include "zibs/mail/MakeEmailFile.h"
#include "zibs/pages/ViewerFile.h"

#include <string>

namespace tavik {

class Project;

// The viewer file's name in the work folder: "49836453." and the kind
// table's extension for the kind (the stem alone for a kind without one).
std::string EmailDataFileName(int32_t kind);

// The design screen's e-mail command. With askForName false nothing happens
// (false). Otherwise the user names the program in a save dialog that
// starts in startFolder, extension "run"; cancelling answers false. Then
// MakeEmailFileAs with the real zip library and builder. startFolder is a
// folder the application keeps for its e-mail programs, not the project's
// own folder; empty (the application keeps none), the dialog starts on the
// desktop, else in the home folder, as edition Zibs' does.
bool MakeEmailFile(Project& project, const zibs::ViewerScreenBoxes& screen, bool askForName,
                   const std::string& startFolder);

// Packs the project into the program at outputPath; true when the program
// was written and checked. A project of more than 21 pages is refused with
// message 212 before anything is made.
bool MakeEmailFileAs(Project& project, const zibs::ViewerScreenBoxes& screen, const std::string& outputPath,
                     const zibs::EmailFilePlaces& places, zibs::ZipLibrary& zip, zibs::SelfExtractorBuilder& builder);

} // namespace tavik
