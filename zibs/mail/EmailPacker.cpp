/*
 * Turns the paths of one packing into a finished program in two stages: two zip calls make and
 * test a temporary archive, then a fixed chain of builder calls wraps it. The request and the
 * context are members, so what one method sets, such as the zip name or the level, is what the
 * next call hands on. A zip failure is shown at once by the callback's message box and leaves the
 * failure text at 0, while a builder failure is stored as a text id for the caller.
 */
#include "zibs/mail/EmailPacker.h"

#include "platform/Folders.h"
#include "zibs/AlertBox.h"

namespace zibs {

namespace {

constexpr int32_t kTextNoDiskSpace = 222;
constexpr int32_t kTextFileMissing = 223;
constexpr int32_t kTextNoMemory = 224;
constexpr int32_t kTextRequiredFileMissing = 211;

// The message for a builder failure code.
int32_t BuilderFailureText(int32_t result) {
    // Refusals share the default with missing files, so codes 1 and 2 both give 223. Success (0)
    // would give 223 too, so Step filters it out first.
    switch (result) {
    case SelfExtractorBuilder::kNoMemory: return kTextNoMemory;
    case SelfExtractorBuilder::kWriteFailed: return kTextNoDiskSpace;
    default: return kTextFileMissing;
    }
}

} // namespace

std::string EmailProgramFolder() {
    const std::string desktop = plat::DesktopFolder();
    if (!desktop.empty()) return desktop;
    // "/home/x" becomes "/home/x/", and "/home/x/" stays as it is. An empty home folder stays
    // empty, because adding the slash would turn it into the root folder.
    std::string home = plat::HomeFolder();
    if (!home.empty() && home.back() != '/') home += '/';
    return home;
}

EmailParameterBlock MakeEmailParameterBlock(EmailForm form, const std::string& programFolder,
                                            const std::string& workFolder, const std::string& outputPath,
                                            const std::string& dataFileName) {
    using E = EmailParameterBlock;
    EmailParameterBlock block;
    // One string serves as file list, first member and start program.
    // PlatformSelfExtractorBuilder::Make refuses a start program whose path differs from the first
    // member's, so these must stay equal.
    const std::string viewer = programFolder + kEmailViewerName;
    block.fEntries[E::kViewerFiles] = viewer;
    block.fEntries[E::kZipFile] = workFolder + (form == EmailForm::kZibs ? kEmailZipNameZibs : kEmailZipNameTavik);
    block.fEntries[E::kStarter] = programFolder + kEmailStarterName;
    block.fEntries[E::kOutput] = outputPath;
    block.fEntries[E::kViewerMember] = viewer;
    block.fEntries[E::kDataFile] = workFolder + dataFileName;
    // The packer must be made with the same form as the block. A kZibs packer given a Tavik block
    // would send an empty start program, which the platform builder refuses.
    if (form == EmailForm::kZibs) {
        block.fEntries[E::kStartProgram] = viewer + ";0";
        block.fEntries[E::kProgramFolder] = programFolder;
    }
    return block;
}

int32_t EmailZipErrorText(int32_t kind) {
    // PlatformZipLibrary reports kinds 1, 2, 10, 11 and 18, which give the texts 224, 223, 211,
    // 222 and 222.
    switch (kind) {
    case 1:
    case 3:
    case 4: return kTextNoMemory;
    case 10:
    case 12: return kTextRequiredFileMissing;
    case 11:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19: return kTextNoDiskSpace;
    default: return kTextFileMissing;
    }
}

int32_t EmailPackerCallback(int32_t type, int32_t, int32_t kind, int32_t, std::string* text, int32_t, int32_t) {
    switch (type) {
    // Only the kind chooses the message; the text that type 12 filled in is not read here.
    case 11:
        AlertBox(EmailZipErrorText(kind), AlertBox::kOk).Show();
        return 1;
    case 12:
        if (text != nullptr) *text = "File to be zipped not found";
        return 1;
    case 13: return 0;
    default: return 1;
    }
}

EmailPacker::EmailPacker(ZipLibrary& zip, SelfExtractorBuilder& builder, EmailForm form)
    : fZip(zip), fBuilder(builder), fForm(form) {
    fRequest.fCallback = &EmailPackerCallback;
}

bool EmailPacker::Build(const EmailParameterBlock& block) {
    using E = EmailParameterBlock;
    // Cleared before the zip calls, so that a zip failure does not leave the id of an earlier
    // build behind.
    fFailureText = 0;
    // Must be set before Begin, which keeps this one field of the context and resets the others.
    fContext.fStarterPath = block.fEntries[E::kStarter];
    SetZipName(block.fEntries[E::kZipFile]);
    if (!ZipFiles(block.fEntries[E::kViewerFiles])) return false;
    return BuildSelfExtractor(block.fEntries[E::kZipFile], block.fEntries[E::kOutput],
                              block.fEntries[E::kViewerMember], block.fEntries[E::kDataFile],
                              block.fEntries[E::kStartProgram], block.fEntries[E::kProgramFolder]);
}

void EmailPacker::SetZipName(const std::string& path) {
    fRequest.fZipName = path;
}

bool EmailPacker::ZipFiles(const std::string& fileList) {
    fRequest.fFunctionCode = ZipRequest::kAddFiles;
    // An empty list keeps what AddFile has gathered in the request; any other list replaces it.
    if (!fileList.empty()) fRequest.fFileList = fileList;
    if (CallZip() != 0) return false;
    // The test reuses the request, so it reads back the archive just written under the same zip
    // name.
    fRequest.fFunctionCode = ZipRequest::kTest;
    return CallZip() == 0;
}

void EmailPacker::AddFile(const std::string& name) {
    fRequest.fFileList += name;
}

bool EmailPacker::SetLevel(int32_t level) {
    if (level < 0 || level > 10) return false;
    fRequest.fLevel = level;
    return true;
}

int32_t EmailPacker::CallZip() {
    return fZip.Zip(fRequest);
}

bool EmailPacker::Step(int32_t result) {
    if (result == 0) return true;
    fFailureText = BuilderFailureText(result);
    return false;
}

bool EmailPacker::BuildSelfExtractor(const std::string& zipPath, const std::string& outputPath,
                                     const std::string& viewerPath, const std::string& dataPath,
                                     const std::string& viewerMember, const std::string& /*folder*/) {
    using B = SelfExtractorBuilder;
    SelfExtractorContext& c = fContext;
    fFailureText = 0;
    // Begin has to come first: the platform builder refuses settings until it has run.
    if (!Step(fBuilder.Begin(c))) return false;
    if (!Step(fBuilder.SetNumber(c, B::kDefaults, 0))) return false;
    if (!Step(fBuilder.SetNumber(c, B::kZipArchive, 1))) return false;
    if (!Step(fBuilder.SetText(c, B::kArchivePath, zipPath))) return false;
    if (!Step(fBuilder.SetText(c, B::kOutputPath, outputPath))) return false;
    if (!Step(fBuilder.SetNumber(c, B::kStartAfterUnpacking, 1))) return false;
    // Edition Tavik names no program to start: the first member starts.
    if (fForm == EmailForm::kZibs && !Step(fBuilder.SetText(c, B::kStartProgram, viewerMember))) return false;
    if (!Step(fBuilder.SetNumber(c, B::kAskForFolder, 0))) return false;
    if (!Step(fBuilder.SetNumber(c, B::kRemoveAfterwards, 1))) return false;
    // Slots must come in order without gaps: 8500 the viewer, 8600 the data file, 8700 the bare
    // "1;" that ends the list. The viewer takes the first slot because the first member is the one
    // started.
    if (!Step(fBuilder.SetText(c, B::kFirstMember, "1;" + viewerPath))) return false;
    if (!Step(fBuilder.SetText(c, B::kFirstMember + B::kMemberStep, "1;" + dataPath))) return false;
    if (!Step(fBuilder.SetText(c, B::kFirstMember + 2 * B::kMemberStep, "1;"))) return false;
    return Step(fBuilder.Make(c, 0));
}

} // namespace zibs
