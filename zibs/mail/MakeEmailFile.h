#pragma once
// The e-mail command of edition Zibs: the current project becomes one
// program that the user attaches to an e-mail (EmailPacker.h). The project
// is written as a viewer file into a private work folder (a new folder only
// the user may enter, its files created new, so that no other user or second
// copy of the program can swap or read them), packed with the viewer into
// NAME.run, checked, and the work folder removed whatever happened. Every
// failure is told to the user and answered false; it leaves no work folder
// and no broken program behind.
//
// Threads: the stage thread (the design scene's command); the dialogs and
// message boxes run on the UI thread through the platform layer.
// Ownership: nothing is kept between calls.

#include "zibs/mail/EmailPacker.h"

#include "engine/UUChunkStream.h"

#include <cstdint>
#include <functional>
#include <string>

class MMStage;

namespace zibs {

class Project;
struct ViewerScreenBoxes;

// The base name of the viewer file inside the work folder; its extension
// is script text 287.
inline constexpr int32_t kEmailDataExtensionText = 287;

// Where the e-mail command finds the starter and the viewer (the program
// folder) and where it makes its work folder; both end in '/'.
struct EmailFilePlaces {
    std::string fProgramFolder;
    std::string fTempFolder;
};
// The program's own folder and the temp folder.
EmailFilePlaces DefaultEmailFilePlaces();

// The viewer file's name in the work folder: "49836453." and the extension
// of script text 287 (no extension when the text is empty or is not a plain
// name).
std::string EmailDataFileName();

// The design scene's e-mail command. With askForName false nothing happens
// (false). Otherwise the user names the program in a save dialog that starts
// in EmailProgramFolder() (extension "run"); cancelling answers false. Then
// MakeEmailFileAs with the real zip library and builder.
bool MakeEmailFile(MMStage* stage, Project& project, const ViewerScreenBoxes& screen, bool askForName);

// Packs the project into the program at outputPath; true when the program
// was written and checked. A project of more pages than the viewer file
// holds is refused with message 212 before anything is made; a work folder
// or viewer file that cannot be made or written gives message 222; a failed
// packing the message that fits it (the zip library shows its own). The wait
// cursor is shown on the stage while it runs (none without a stage).
bool MakeEmailFileAs(MMStage* stage, Project& project, const ViewerScreenBoxes& screen,
                     const std::string& outputPath, const EmailFilePlaces& places, ZipLibrary& zip,
                     SelfExtractorBuilder& builder);

// What both editions' e-mail commands share once the program's path is
// chosen: a project of more than 21 pages is refused with message 212; the
// viewer file is written whole by writeViewerFile (false or nothing written
// gives message 222), put into a private work folder under dataName, packed
// in the edition's form, the work folder removed, and the program checked.
// True when the program was written and checked. The wait cursor is shown
// on the stage while it runs (none without a stage).
using ViewerFileWriting = std::function<bool(UURandomAccessStream& stream)>;
bool MakeEmailProgram(MMStage* stage, EmailForm form, int32_t pageCount, const ViewerFileWriting& writeViewerFile,
                      const std::string& dataName, const std::string& outputPath, const EmailFilePlaces& places,
                      ZipLibrary& zip, SelfExtractorBuilder& builder);

} // namespace zibs
