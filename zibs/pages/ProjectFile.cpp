#include "zibs/pages/ProjectFile.h"

#include "engine/UUChunkStream.h"
#include "foundation/UUSafeFile.h"
#include "zibs/AlertBox.h"
#include "zibs/BasePacket.h"
#include "zibs/pages/Project.h"

#include <cstring>

namespace zibs {

namespace {

// The message boxes' style code for a single OK button.
constexpr int32_t kOkStyle = 128;

void ShowMessage(int32_t textId) {
    AlertBox(textId, kOkStyle).Show();
}

} // namespace

bool WriteProjectFile(Project& project, UURandomAccessStream& stream) {
    stream.WriteByteOrder();
    PacketWriter file;
    file.Begin(stream, kFileHeaderCode);
    char text[kProjectFileHeaderTextSize] = {};
    std::memcpy(text, kProjectFileHeaderText, sizeof kProjectFileHeaderText);
    stream.WriteBytes(text, kProjectFileHeaderTextSize);
    const int32_t words[2] = {kProjectFileFormat, 1};
    stream.WriteLongs(words, 2);
    file.EndHeader();
    project.Write(stream);
    const bool good = stream.IsGood();
    return file.End() != 0 && good && stream.IsGood();
}

bool SaveProjectFile(Project& project, UURandomAccessStream& stream) {
    if (!WriteProjectFile(project, stream)) {
        ShowMessage(kSaveErrorText);
        return false;
    }
    project.MarkSaved();
    return true;
}

bool SaveProjectFileTo(Project& project, const UUDirectory& directory, const char* name) {
    UUSafeFile file;
    if (!file.Create(directory, name)) {
        ShowMessage(kSaveErrorText);
        return false;
    }
    return SaveProjectFileTo(project, file);
}

bool SaveProjectFileTo(Project& project, UUSafeFile& file) {
    // The project counts as saved only once the new file has replaced the
    // old one: a write or the rename may still fail.
    if (!WriteProjectFile(project, file)) {
        file.Discard();
        ShowMessage(kSaveErrorText);
        return false;
    }
    if (!file.Commit()) {
        ShowMessage(kSaveErrorText);
        return false;
    }
    project.MarkSaved();
    return true;
}

bool LoadProjectFile(Project& project, UURandomAccessStream& stream) {
    if (!stream.ReadByteOrder()) return false;
    UUChunkReader chunk;
    chunk.Begin(stream, kFileHeaderCode, nullptr);
    // A header too short for the text or the format reads zeros: refused
    // below like any other header.
    char text[kProjectFileHeaderTextSize] = {};
    chunk.ReadHeaderBytes(text, kProjectFileHeaderTextSize, 0);
    int32_t words[2] = {0, 0};
    chunk.ReadHeaderLongs(words, 2, 0);
    const bool terminated = std::memchr(text, 0, sizeof text) != nullptr;
    if (!chunk.IsValid() || !terminated || std::strcmp(text, kProjectFileHeaderText) != 0 ||
        words[0] != kProjectFileFormat) {
        chunk.Skip();
        return false;
    }
    // Read into a project of its own, so that a file that fails half-way
    // leaves the open project as it was.
    Project fresh(project.Layouts(), project.Records());
    bool ok = chunk.SeekData() && fresh.Read(stream, &chunk);
    ok = ok && chunk.IsValid() && stream.IsGood();
    chunk.Skip();
    ok = ok && stream.IsGood();
    if (ok) project.SwapContents(fresh);
    return ok;
}

bool ReadProjectFile(Project& project, UURandomAccessStream& stream) {
    if (LoadProjectFile(project, stream)) return true;
    ShowMessage(kLoadErrorText);
    return false;
}

} // namespace zibs
