#include "zibs/mail/MakeEmailFile.h"

#include "foundation/UUMemory.h"
#include "platform/File.h"
#include "platform/FileDialog.h"
#include "platform/Folders.h"
#include "platform/PrivateFolder.h"
#include "platform/SelfExtract.h"
#include "zibs/Agent.h"
#include "zibs/AlertBox.h"
#include "zibs/ScriptText.h"
#include "zibs/mail/EmailPackerTools.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ViewerFile.h"

#include <memory>
#include <optional>

namespace zibs {
namespace {

constexpr int32_t kTextProjectNotLoaded = 212;
constexpr int32_t kTextNoDiskSpace = 222;
constexpr char kWorkFolderPrefix[] = "zibs-mail-";

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

void Tell(int32_t textId) {
    if (textId != 0) AlertBox(textId, AlertBox::kOk).Show();
}

// Whether the file at path is a whole e-mail program: its trailer, checksum
// and members as the starter will check them.
bool IsWholeProgram(const std::string& path) {
    plat::File file;
    if (file.Open(path.c_str(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting) != 0) return false;
    int64_t size = 0;
    if (file.Size(&size) != 0 || size <= 0 || size > INT32_MAX) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    int32_t done = 0;
    if (file.Read(bytes.data(), static_cast<int32_t>(size), &done) != 0 || done != size) return false;
    plat::CheckedProgram checked;
    std::string detail;
    return plat::CheckSelfExtractingProgram(bytes, &checked, &detail) == plat::SelfExtractError::kNone;
}

} // namespace

EmailFilePlaces DefaultEmailFilePlaces() {
    return EmailFilePlaces{WithSlash(plat::ProgramFolder()), WithSlash(plat::TempFolder())};
}

std::string EmailDataFileName() {
    const std::string extension = LoadScriptText(kEmailDataExtensionText);
    // The name is joined to the work folder: a text that is not a plain name
    // must not lead out of it.
    const bool plain = !extension.empty() && extension.find('/') == std::string::npos &&
                       extension.find('\0') == std::string::npos && extension != "." && extension != "..";
    return plain ? std::string(kEmailDataStem) + "." + extension : std::string(kEmailDataStem);
}

bool MakeEmailFile(MMStage* stage, Project& project, const ViewerScreenBoxes& screen, bool askForName) {
    if (!askForName) return false;
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kSave;
    request.filters = {plat::FileFilter{"Save Email File As: (*.run)", "*.run"}};
    request.defaultExtension = kEmailProgramExtension;
    request.initialDirectory = EmailProgramFolder();
    std::string outputPath;
    if (!plat::RunFileDialog(request, outputPath)) return false;
    PlatformZipLibrary zip;
    PlatformSelfExtractorBuilder builder;
    return MakeEmailFileAs(stage, project, screen, outputPath, DefaultEmailFilePlaces(), zip, builder);
}

bool MakeEmailFileAs(MMStage* stage, Project& project, const ViewerScreenBoxes& screen,
                     const std::string& outputPath, const EmailFilePlaces& places, ZipLibrary& zip,
                     SelfExtractorBuilder& builder) {
    return MakeEmailProgram(
        stage, EmailForm::kZibs, project.PaneCount(),
        [&](UURandomAccessStream& stream) { return WriteViewerFile(project, stream, screen); }, EmailDataFileName(),
        outputPath, places, zip, builder);
}

bool MakeEmailProgram(MMStage* stage, EmailForm form, int32_t pageCount, const ViewerFileWriting& writeViewerFile,
                      const std::string& dataName, const std::string& outputPath, const EmailFilePlaces& places,
                      ZipLibrary& zip, SelfExtractorBuilder& builder) {
    std::optional<WaitCursorAgent> wait;
    if (stage != nullptr) wait.emplace(*stage);

    // The viewer file's record holds so many pages; a larger project cannot
    // be viewed, so nothing is made for it.
    if (pageCount > kViewerMostPages) {
        Tell(kTextProjectNotLoaded);
        return false;
    }
    if (outputPath.empty()) return false;

    // The viewer file, whole, before anything is put on disc. It carries
    // every page's pictures (megabytes for a card of photos); the memory
    // grows by a fixed step, so the step is large enough that it is not
    // copied over and over.
    FSGrowableMemory viewerFile(256 * 1024, 1024 * 1024);
    if (!writeViewerFile(viewerFile) || viewerFile.Size() <= 0) {
        Tell(kTextNoDiskSpace);
        return false;
    }

    std::string workFolder;
    if (plat::MakePrivateFolder(WithSlash(places.fTempFolder), kWorkFolderPrefix, &workFolder) != 0) {
        Tell(kTextNoDiskSpace);
        return false;
    }
    if (plat::WriteNewFile(workFolder + dataName, viewerFile.Data(), static_cast<size_t>(viewerFile.Size())) != 0) {
        (void)plat::RemoveFolderTree(workFolder);
        Tell(kTextNoDiskSpace);
        return false;
    }

    const EmailParameterBlock block =
        MakeEmailParameterBlock(form, WithSlash(places.fProgramFolder), workFolder, outputPath, dataName);
    EmailPacker packer(zip, builder, form);
    const bool packed = packer.Build(block);
    // The work folder goes in every case: the archive and the viewer file
    // were only needed for packing.
    (void)plat::RemoveFolderTree(workFolder);
    if (!packed) {
        Tell(packer.FailureText());
        return false;
    }
    // The user attaches what is there: it must be a whole program.
    if (!IsWholeProgram(outputPath)) {
        (void)plat::DeleteFile(outputPath.c_str());
        Tell(kTextNoDiskSpace);
        return false;
    }
    return true;
}

} // namespace zibs
