/*
 * Puts the common frame around a project packet, checks it on reading, and saves the result
 * through a safe file. The project itself comes in as a callback, so this code knows only the
 * byte-order mark, the header text and the format number. Saving runs from creating the file
 * through the writer callback to Commit, and a failed write is discarded before anything is
 * committed.
 */
#include "zibs/pages/ProjectFileFrame.h"

#include "engine/UUChunkStream.h"
#include "foundation/UUSafeFile.h"
#include "zibs/AlertBox.h"
#include "zibs/BasePacket.h"

#include <cstring>

namespace zibs {

namespace {

// The message boxes' style code for a single OK button.
constexpr int32_t kOkStyle = 128;

} // namespace

void ShowProjectFileMessage(int32_t textId) {
    AlertBox(textId, kOkStyle).Show();
}

bool WriteFramedProject(UURandomAccessStream& stream, const char* headerText, const ProjectPacketWriter& writeProject) {
    stream.WriteByteOrder();
    PacketWriter file;
    file.Begin(stream, kFileHeaderCode);
    char text[kProjectFileHeaderTextSize] = {};
    // At most size - 1 characters are copied into the zeroed array, so a terminating zero always
    // remains; the 20 characters of the Zibs text leave 12 zeros of 32.
    std::memcpy(text, headerText, strnlen(headerText, kProjectFileHeaderTextSize - 1));
    stream.WriteBytes(text, kProjectFileHeaderTextSize);
    const int32_t words[2] = {kProjectFileFormat, 1};
    stream.WriteLongs(words, 2);
    file.EndHeader();
    writeProject(stream);
    // The state is taken before End and again after it, so an error in the project or in closing
    // the packet fails the write. End runs in either case.
    const bool good = stream.IsGood();
    return file.End() != 0 && good && stream.IsGood();
}

bool ReadFramedProject(UURandomAccessStream& stream, const char* headerText, const ProjectPacketReader& readProject) {
    if (!stream.ReadByteOrder()) return false;
    UUChunkReader chunk;
    chunk.Begin(stream, kFileHeaderCode, nullptr);
    // A header too short for the text or the format reads zeros: refused
    // below like any other header.
    char text[kProjectFileHeaderTextSize] = {};
    chunk.ReadHeaderBytes(text, kProjectFileHeaderTextSize, 0);
    int32_t words[2] = {0, 0};
    chunk.ReadHeaderLongs(words, 2, 0);
    // strcmp may run only on text that ends inside the array, so this test must stay ahead of it
    // in the condition below.
    const bool terminated = std::memchr(text, 0, sizeof text) != nullptr;
    if (!chunk.IsValid() || !terminated || std::strcmp(text, headerText) != 0 || words[0] != kProjectFileFormat) {
        chunk.Skip();
        return false;
    }
    bool ok = chunk.SeekData() && readProject(stream, chunk);
    ok = ok && chunk.IsValid() && stream.IsGood();
    // Moves past the packet whether or not the project read; the stream is tested again because
    // this step can fail too.
    chunk.Skip();
    return ok && stream.IsGood();
}

bool SaveFramedProjectTo(const UUDirectory& directory, const char* name, const ProjectFileWriter& write) {
    UUSafeFile file;
    if (!file.Create(directory, name)) {
        ShowProjectFileMessage(kSaveErrorText);
        return false;
    }
    // The other overload shows its own message, so a failure is reported once.
    return SaveFramedProjectTo(file, write);
}

bool SaveFramedProjectTo(UUSafeFile& file, const ProjectFileWriter& write) {
    if (!write(file)) {
        file.Discard();
        ShowProjectFileMessage(kSaveErrorText);
        return false;
    }
    if (!file.Commit()) {
        ShowProjectFileMessage(kSaveErrorText);
        return false;
    }
    return true;
}

// Shows no message; the caller reports a failure.
bool WriteFramedFileTo(const UUDirectory& directory, const char* name, const ProjectFileWriter& write) {
    UUSafeFile file;
    if (!file.Create(directory, name)) return false;
    if (!write(file)) {
        file.Discard();
        return false;
    }
    return file.Commit();
}

bool SplitChosenPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    // A path without a slash or ending in one is refused, and both outputs keep their values.
    // "/home/a" has its last slash at 5 and splits into "/home/" and "a".
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    folder = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
    return true;
}

} // namespace zibs
