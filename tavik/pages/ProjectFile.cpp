/*
 * Saves and loads a whole project by handing the project packet's Write or Read to the shared
 * frame functions as a callback. WriteProjectFile is the common core of the three ways to save,
 * each of which marks the project saved only after its own write has succeeded. Loading fills a
 * separate project and swaps it in, to which ReadProjectFile adds just the error message.
 */
#include "tavik/pages/ProjectFile.h"

#include "engine/UUChunkStream.h"
#include "foundation/UUSafeFile.h"
#include "tavik/KindTable.h"
#include "tavik/pages/Project.h"

namespace tavik {

std::string ProjectFileExtension(int32_t kind) {
    const char* extension = TheKindTable().Extension(kind);
    return extension != nullptr ? std::string(extension) : std::string();
}

std::string ProjectFileFilter() {
    std::string filter;
    const KindTable& kinds = TheKindTable();
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        const std::string extension = ProjectFileExtension(kind);
        if (extension.empty()) continue;
        // A kind named Card with the extension abc adds "Card (*.abc)|*.abc|".
        filter += std::string(kinds.Name(kind)) + " (*." + extension + ")|*." + extension + "|";
    }
    return filter.empty() ? filter : filter + "|";
}

bool WriteProjectFile(Project& project, UURandomAccessStream& stream) {
    return zibs::WriteFramedProject(stream, kProjectFileHeaderText,
                                    [&project](UURandomAccessStream& s) { project.Write(s); });
}

bool SaveProjectFile(Project& project, UURandomAccessStream& stream) {
    if (!WriteProjectFile(project, stream)) {
        zibs::ShowProjectFileMessage(zibs::kSaveErrorText);
        return false;
    }
    project.MarkSaved();
    return true;
}

namespace {

// The returned writer holds the project by reference, so it must not be kept longer than the
// project lives.
zibs::ProjectFileWriter WriterOf(Project& project) {
    return [&project](UURandomAccessStream& stream) { return WriteProjectFile(project, stream); };
}

} // namespace

bool SaveProjectFileTo(Project& project, const UUDirectory& directory, const char* name) {
    // The project counts as saved only once the new file has replaced the
    // old one: a write or the rename may still fail.
    if (!zibs::SaveFramedProjectTo(directory, name, WriterOf(project))) return false;
    project.MarkSaved();
    return true;
}

bool SaveProjectFileTo(Project& project, UUSafeFile& file) {
    if (!zibs::SaveFramedProjectTo(file, WriterOf(project))) return false;
    project.MarkSaved();
    return true;
}

bool LoadProjectFile(Project& project, UURandomAccessStream& stream) {
    // Read into a project of its own, so that a file that fails half-way
    // leaves the open project as it was.
    Project fresh;
    const bool ok = zibs::ReadFramedProject(stream, kProjectFileHeaderText,
                                            [&fresh](UURandomAccessStream& s, const UUChunkReader& file) {
                                                return fresh.Read(s, &file);
                                            });
    // After the swap fresh holds the old pages and destroys them on return, so pointers to the
    // project's former pages must not be used after a load. The change count is not swapped: a
    // project that was marked changed still is.
    if (ok) project.SwapContents(fresh);
    return ok;
}

bool ReadProjectFile(Project& project, UURandomAccessStream& stream) {
    if (LoadProjectFile(project, stream)) return true;
    zibs::ShowProjectFileMessage(zibs::kLoadErrorText);
    return false;
}

} // namespace tavik
