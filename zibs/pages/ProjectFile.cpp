#include "zibs/pages/ProjectFile.h"

#include "engine/UUChunkStream.h"
#include "foundation/UUSafeFile.h"
#include "zibs/pages/Project.h"

namespace zibs {

bool WriteProjectFile(Project& project, UURandomAccessStream& stream) {
    return WriteFramedProject(stream, kProjectFileHeaderText,
                              [&project](UURandomAccessStream& s) { project.Write(s); });
}

bool SaveProjectFile(Project& project, UURandomAccessStream& stream) {
    if (!WriteProjectFile(project, stream)) {
        ShowProjectFileMessage(kSaveErrorText);
        return false;
    }
    project.MarkSaved();
    return true;
}

namespace {

ProjectFileWriter WriterOf(Project& project) {
    return [&project](UURandomAccessStream& stream) { return WriteProjectFile(project, stream); };
}

} // namespace

bool SaveProjectFileTo(Project& project, const UUDirectory& directory, const char* name) {
    // The project counts as saved only once the new file has replaced the
    // old one: a write or the rename may still fail.
    if (!SaveFramedProjectTo(directory, name, WriterOf(project))) return false;
    project.MarkSaved();
    return true;
}

bool SaveProjectFileTo(Project& project, UUSafeFile& file) {
    if (!SaveFramedProjectTo(file, WriterOf(project))) return false;
    project.MarkSaved();
    return true;
}

bool LoadProjectFile(Project& project, UURandomAccessStream& stream) {
    // Read into a project of its own, so that a file that fails half-way
    // leaves the open project as it was.
    Project fresh(project.Layouts(), project.Records());
    const bool ok = ReadFramedProject(stream, kProjectFileHeaderText,
                                      [&fresh](UURandomAccessStream& s, const UUChunkReader& file) {
                                          return fresh.Read(s, &file);
                                      });
    if (ok) project.SwapContents(fresh);
    return ok;
}

bool ReadProjectFile(Project& project, UURandomAccessStream& stream) {
    if (LoadProjectFile(project, stream)) return true;
    ShowProjectFileMessage(kLoadErrorText);
    return false;
}

} // namespace zibs
