/*
 * Supplies edition Tavik's parts to the shared e-mail packer: the data file's name, the page count
 * and a callback that writes the viewer file. The interactive entry only finds the output path and
 * then hands over to the entry that takes its folders, zip library and builder from the caller, so
 * packing can run without a dialog.
 */
#include "tavik/mail/MakeEmailFile.h"

#include "platform/FileDialog.h"
#include "tavik/KindTable.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/ViewerFileWriter.h"
#include "zibs/mail/EmailPackerTools.h"

namespace tavik {

std::string EmailDataFileName(int32_t kind) {
    const char* extension = TheKindTable().Extension(kind);
    // A std::string can't be built from null, so a missing extension becomes empty and yields the
    // bare stem, as "a/b" or ".." does.
    const std::string text = extension != nullptr ? extension : "";
    // The name is joined to the work folder: a text that is not a plain
    // name must not lead out of it.
    const bool plain = !text.empty() && text.find('/') == std::string::npos && text != "." && text != "..";
    return plain ? std::string(zibs::kEmailDataStem) + "." + text : std::string(zibs::kEmailDataStem);
}

bool MakeEmailFile(Project& project, const zibs::ViewerScreenBoxes& screen, bool askForName,
                   const std::string& startFolder) {
    if (!askForName) return false;
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kSave;
    request.filters = {plat::FileFilter{"Save Email File As: (*.run)", "*.run"}};
    request.defaultExtension = zibs::kEmailProgramExtension;
    request.initialDirectory = startFolder.empty() ? zibs::EmailProgramFolder() : startFolder;
    std::string outputPath;
    if (!plat::RunFileDialog(request, outputPath)) return false;
    // Both live on this stack frame and are lent by reference for the one call.
    zibs::PlatformZipLibrary zip;
    zibs::PlatformSelfExtractorBuilder builder;
    return MakeEmailFileAs(project, screen, outputPath, zibs::DefaultEmailFilePlaces(), zip, builder);
}

bool MakeEmailFileAs(Project& project, const zibs::ViewerScreenBoxes& screen, const std::string& outputPath,
                     const zibs::EmailFilePlaces& places, zibs::ZipLibrary& zip, zibs::SelfExtractorBuilder& builder) {
    return zibs::MakeEmailProgram(
        nullptr, zibs::EmailForm::kTavik, project.PaneCount(),
        [&](UURandomAccessStream& stream) { return WriteViewerFile(project, stream, screen); },
        EmailDataFileName(project.Kind()), outputPath, places, zip, builder);
}

} // namespace tavik
