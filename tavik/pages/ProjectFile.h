#pragma once
// Edition Tavik's project file, in the frame both editions share
// (zibs/pages/ProjectFileFrame.h):
//
//   offset  width  field
//   0       2      "II" (a reader also takes "MM" and swaps)
//   2       12     code 7, total length, header length 52
//   14      32     "Tavik Version 1.0", its zero, zeros after it
//   46      4      format 1
//   50      4      1 (read, not checked)
//   54             the project packet (Project.h) with its pages (Pane.h)
//                  and their assets
//
// A project's files carry its kind's extension from the kind table; the
// open dialog lists every kind's name and extension.
//
// The file is a user's document that travels between machines, so reading
// trusts nothing in it (Project.h and Pane.h say what each packet refuses).
// A file is read into a fresh project that replaces the open project's
// contents only when the whole file read; a bad file leaves the open project
// exactly as it was. Saving to a file writes a temporary file in the
// target's folder and renames it over the target once it is complete, so a
// failed save never costs the old file.
//
// Threads: the stage thread, like the project.

#include "zibs/pages/ProjectFileFrame.h"

#include <cstdint>
#include <string>

class UUDirectory;
class UURandomAccessStream;
class UUSafeFile;

namespace tavik {

class Project;

// The header text of a project file.
inline constexpr char kProjectFileHeaderText[] = "Tavik Version 1.0";

// The extension (without the dot) of the kind's project files; empty when
// the kind table gives none.
std::string ProjectFileExtension(int32_t kind);
// The open dialog's type list: "<name> (*.<ext>)|*.<ext>|" for every kind
// the table gives an extension, then one more "|" closing the list (the
// form AFFileDialog takes).
std::string ProjectFileFilter();

// --- Writing ---
// Writes the whole file into the stream; the project is not changed. True
// when the stream is still good.
bool WriteProjectFile(Project& project, UURandomAccessStream& stream);
// WriteProjectFile; a stream error shows text 203 and leaves the project
// marked changed, success marks it saved.
bool SaveProjectFile(Project& project, UURandomAccessStream& stream);
// Saves into the file name in directory through a temporary file renamed
// over it; the project is marked saved only once the file is in place. Any
// failure shows text 203 and leaves the old file byte for byte.
bool SaveProjectFileTo(Project& project, const UUDirectory& directory, const char* name);
// The same through a safe file the caller created (UUSafeFile::Create).
bool SaveProjectFileTo(Project& project, UUSafeFile& file);

// --- Reading ---
// Reads a whole file from the stream's position into the project, which
// changes only when the file read completely. No message.
bool LoadProjectFile(Project& project, UURandomAccessStream& stream);
// LoadProjectFile; a file that cannot be read shows text 212.
bool ReadProjectFile(Project& project, UURandomAccessStream& stream);

} // namespace tavik
