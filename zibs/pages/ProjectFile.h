#pragma once
// Edition Zibs' project file ("KVT"): the byte-order mark "II", then one
// file header packet (code 7) that carries the project packet, in the frame
// both editions share (ProjectFileFrame.h):
//
//   offset  width  field
//   0       2      "II" (a reader also takes "MM" and swaps)
//   2       12     code 7, total length, header length 52
//   14      32     "ZibsTale Version 1.0", its zero, zeros after it
//   46      4      format 1
//   50      4      1 (read, not checked)
//   54             the project packet (Project.h), its pages, their assets
//                  and the background picture
//
// The file is a user's document that travels between machines, so reading
// trusts nothing in it: every packet must end inside its parent, every
// count is bounded by the bytes that hold it, the reading loops stop at the
// first stream error, and header fields a short header lacks take their
// defaults. A file is read into a fresh project that replaces the open
// project's contents only when the whole file read; a bad file leaves the
// open project exactly as it was.
//
// Saving to a file writes a temporary file in the target's folder and
// renames it over the target once it is complete and flushed, so a failed
// save never costs the old file.
//
// Threads: the stage thread, like the project.

#include "zibs/pages/ProjectFileFrame.h"

#include <cstdint>

class UUDirectory;
class UURandomAccessStream;
class UUSafeFile;

namespace zibs {

class Project;

// The header text of a project file.
inline constexpr char kProjectFileHeaderText[] = "ZibsTale Version 1.0";

// --- Writing ---
// Writes the whole file into the stream; the project is not changed. True
// when the stream is still good.
bool WriteProjectFile(Project& project, UURandomAccessStream& stream);
// WriteProjectFile; a stream error shows text 203 and leaves the project
// marked changed, success marks it saved. True when the stream is good.
bool SaveProjectFile(Project& project, UURandomAccessStream& stream);
// Saves into the file name in directory through a temporary file renamed
// over it; the project is marked saved only once the file is in place.
// Any failure shows text 203 and leaves the old file byte for byte.
bool SaveProjectFileTo(Project& project, const UUDirectory& directory, const char* name);
// The same through a safe file the caller created (UUSafeFile::Create); it
// is committed on success and discarded on failure.
bool SaveProjectFileTo(Project& project, UUSafeFile& file);

// --- Reading ---
// Reads a whole file from the stream's position into the project, which
// changes only when the file read completely. No message.
bool LoadProjectFile(Project& project, UURandomAccessStream& stream);
// LoadProjectFile; a file that cannot be read shows text 212.
bool ReadProjectFile(Project& project, UURandomAccessStream& stream);

} // namespace zibs
