#pragma once
// The frame both editions' project files share, whatever project they carry:
//
//   offset  width  field
//   0       2      "II" (a reader also takes "MM" and swaps)
//   2       12     code 7, total length, header length 52
//   14      32     the edition's header text, its zero, zeros after it
//   46      4      format 1
//   50      4      1 (read, not checked)
//   54             the edition's project packet
//
// Reading checks the mark, the header packet's frame, the text (compared up
// to its zero, which must lie inside the field) and the format before the
// project packet is read, and requires the packet to end inside the file's.
// Saving to a file goes through a safe file (foundation/UUSafeFile.h): a
// temporary file in the target's folder, renamed over the target once it is
// complete, so a failed save never costs the old file.
//
// Threads: the stage thread, like the projects.

#include <cstdint>
#include <functional>
#include <string>

class UUChunkReader;
class UUDirectory;
class UURandomAccessStream;
class UUSafeFile;

namespace zibs {

inline constexpr int32_t kProjectFileHeaderTextSize = 32;
inline constexpr int32_t kProjectFileFormat = 1;
// Message texts: a failed save, a file that cannot be read.
inline constexpr int32_t kSaveErrorText = 203;
inline constexpr int32_t kLoadErrorText = 212;

// Writes the project packet at the stream's position.
using ProjectPacketWriter = std::function<void(UURandomAccessStream& stream)>;
// Reads the project packet at the stream's position, which must end inside
// the file's packet; true when it read whole.
using ProjectPacketReader = std::function<bool(UURandomAccessStream& stream, const UUChunkReader& file)>;
// Writes a whole file into a stream; true when the stream is still good.
using ProjectFileWriter = std::function<bool(UURandomAccessStream& stream)>;

// The mark, the header packet with the text and the project packet written
// by writeProject. True when the stream is still good.
bool WriteFramedProject(UURandomAccessStream& stream, const char* headerText, const ProjectPacketWriter& writeProject);
// Reads the frame from the stream's position and the project packet through
// readProject; true when the frame and the packet read whole.
bool ReadFramedProject(UURandomAccessStream& stream, const char* headerText, const ProjectPacketReader& readProject);

// Writes through a safe file made for the file name in directory and
// commits it; any failure shows text 203 and leaves the old file as it was.
bool SaveFramedProjectTo(const UUDirectory& directory, const char* name, const ProjectFileWriter& write);
// The same through a safe file the caller created (UUSafeFile::Create): it
// is committed on success and discarded on failure.
bool SaveFramedProjectTo(UUSafeFile& file, const ProjectFileWriter& write);

// The same without a message: the design screens ask Retry or Cancel
// themselves. False when the safe file could not be made, written or
// committed; the old file is then as it was.
bool WriteFramedFileTo(const UUDirectory& directory, const char* name, const ProjectFileWriter& write);

// Splits a path chosen in a file dialog into its folder (ending in '/') and
// file name; false for a path without a folder or a name.
bool SplitChosenPath(const std::string& path, std::string& folder, std::string& name);

// The single-button message box of the project files.
void ShowProjectFileMessage(int32_t textId);

} // namespace zibs
