/*
 * Carries out the packer's two interfaces with the platform's archive functions. The zip side
 * makes or tests an archive and reports a failure through the request's callback before returning
 * its kind. The builder side checks the settings as they come and gathers the paths in the
 * caller's context; files are touched only in Make, which tests the archive, adds the members it
 * lacks and writes the program. Platform errors arrive as errno values and are translated into
 * kinds or failure codes on the way out.
 */
#include "zibs/mail/EmailPackerTools.h"

#include "platform/ProgramStart.h"
#include "platform/SelfExtract.h"
#include "platform/ZipWriter.h"

#include <algorithm>
#include <cerrno>

namespace zibs {

namespace {

// Error kinds the zip library reports through the callback.
constexpr int32_t kKindNoMemory = 1;
constexpr int32_t kKindUnknownRequest = 2;
constexpr int32_t kKindFileMissing = 10;
constexpr int32_t kKindCannotWrite = 11;
constexpr int32_t kKindBadArchive = 18;

// Returns the kind it was given, so a caller can report and fail in one statement; kinds must be
// non-zero, since 0 means success. Type 12 goes first so that the text is filled when type 11
// passes it on. Without a callback the failure is only returned.
int32_t Report(ZipRequest& request, int32_t kind, bool fileMissing) {
    if (request.fCallback != nullptr) {
        std::string text;
        if (fileMissing) request.fCallback(12, 0, kind, 0, &text, 0, 0);
        request.fCallback(11, 0, kind, 0, &text, 0, 0);
    }
    return kind;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines are dropped: "a\n\nb" gives "a" and "b". An empty text takes one pass and adds
    // nothing; after the last line, start lies beyond the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int32_t AddFiles(ZipRequest& request) {
    const std::vector<std::string> files = Lines(request.fFileList);
    // Checked before Open, so that a request without files or a name creates no archive.
    if (files.empty() || request.fZipName.empty()) return Report(request, kKindFileMissing, true);
    // EmailPacker::SetLevel lets 10 through, but the writer gets at most 9, so 10 packs like 9.
    const int32_t level = std::min(request.fLevel, 9);
    if (level < 0) return Report(request, kKindUnknownRequest, false);
    plat::ZipWriter writer;
    int error = writer.Open(request.fZipName.c_str(), plat::ZipWriter::Mode::kCreate);
    if (error != 0) return Report(request, error == ENOMEM ? kKindNoMemory : kKindCannotWrite, false);
    for (const std::string& file : files) {
        error = writer.AddFile(FileNameOf(file).c_str(), file.c_str(), level);
        if (error != 0) {
            // These three errors are laid to the file being added (kind 10); apart from lack of
            // memory, the others count as trouble writing the archive (kind 11).
            if (error == ENOENT || error == EISDIR || error == EINVAL) {
                return Report(request, kKindFileMissing, true);
            }
            return Report(request, error == ENOMEM ? kKindNoMemory : kKindCannotWrite, false);
        }
    }
    // The archive counts as made only when Close succeeds too.
    error = writer.Close();
    return error == 0 ? 0 : Report(request, kKindCannotWrite, false);
}

int32_t BuilderCode(int error) {
    switch (error) {
    case 0: return 0;
    case ENOMEM: return SelfExtractorBuilder::kNoMemory;
    case ENOENT: return SelfExtractorBuilder::kFileMissing;
    case EINVAL: return SelfExtractorBuilder::kRefused;
    default: return SelfExtractorBuilder::kWriteFailed;
    }
}

} // namespace

int32_t PlatformZipLibrary::Zip(ZipRequest& request) {
    switch (request.fFunctionCode) {
    case ZipRequest::kAddFiles: return AddFiles(request);
    case ZipRequest::kTest:
        // Whatever error the test gives, the answer is kind 18, for which the packer's callback
        // shows text 222.
        if (plat::TestZipArchive(request.fZipName.c_str(), nullptr) != 0) {
            return Report(request, kKindBadArchive, false);
        }
        return 0;
    default: return Report(request, kKindUnknownRequest, false);
    }
}

int32_t PlatformSelfExtractorBuilder::Begin(SelfExtractorContext& context) {
    // Copied out first, because the assignment below wipes the whole context, including members
    // and the end mark of an earlier run.
    const std::string starter = context.fStarterPath;
    context = SelfExtractorContext();
    context.fStarterPath = starter;
    context.fBegun = true;
    return 0;
}

int32_t PlatformSelfExtractorBuilder::SetNumber(SelfExtractorContext& context, int32_t setting, int32_t value) {
    struct Accepted {
        int32_t fSetting;
        int32_t fValue;
    };
    // Each number setting has exactly one accepted value and nothing is stored: (501, 1) answers
    // 0, while (501, 0) or an unlisted setting is refused.
    static constexpr Accepted kAccepted[] = {
        {kDefaults, 0}, {kZipArchive, 1}, {kStartAfterUnpacking, 1}, {kAskForFolder, 0}, {kRemoveAfterwards, 1},
    };
    if (!context.fBegun) return kRefused;
    for (const Accepted& accepted : kAccepted) {
        if (accepted.fSetting == setting) return accepted.fValue == value ? 0 : kRefused;
    }
    return kRefused;
}

int32_t PlatformSelfExtractorBuilder::SetText(SelfExtractorContext& context, int32_t setting,
                                              const std::string& text) {
    if (!context.fBegun) return kRefused;
    switch (setting) {
    case kArchivePath:
        if (text.empty()) return kRefused;
        context.fZipPath = text;
        return 0;
    case kOutputPath:
        if (text.empty()) return kRefused;
        context.fOutputPath = text;
        return 0;
    case kStartProgram: {
        // The last semicolon is taken, so the path itself may contain some. "/p/viewer;0" stores
        // "/p/viewer"; an empty path or an ending other than "0" is refused.
        const size_t semicolon = text.rfind(';');
        if (semicolon == std::string::npos || semicolon == 0 ||
            text.compare(semicolon + 1, std::string::npos, "0") != 0) {
            return kRefused;
        }
        context.fStartProgram = text.substr(0, semicolon);
        return 0;
    }
    default: break;
    }
    // Members come slot by slot; "1;" alone ends the list.
    const int32_t slot = (setting - kFirstMember) / kMemberStep;
    // The slot must equal the number of members held so far. Setting 8600 gives slot 1 and is
    // taken only when one member is stored; 8650 is off the step and 8800 is slot 3, so both are
    // refused.
    if (setting < kFirstMember || (setting - kFirstMember) % kMemberStep != 0 || slot >= kMemberSlots ||
        context.fMembersEnded || static_cast<size_t>(slot) != context.fMemberPaths.size() ||
        text.compare(0, 2, "1;") != 0) {
        return kRefused;
    }
    if (text.size() == 2) {
        context.fMembersEnded = true;
    } else {
        context.fMemberPaths.push_back(text.substr(2));
    }
    return 0;
}

int32_t PlatformSelfExtractorBuilder::Make(SelfExtractorContext& context, int32_t flags) {
    // The start program may be empty here, as in Tavik's form; the comparison with the first
    // member is then passed over.
    if (!context.fBegun || flags != 0 || context.fZipPath.empty() || context.fOutputPath.empty() ||
        context.fMemberPaths.empty()) {
        return kRefused;
    }
    // The program started is always the first member.
    if (!context.fStartProgram.empty() && context.fStartProgram != context.fMemberPaths.front()) return kRefused;

    plat::ProgramFileFacts facts;
    // The starter is checked before the loop below, which may change the archive on disk.
    if (plat::GetProgramFileFacts(context.fStarterPath.c_str(), &facts) != 0 || !facts.fIsRegular) {
        return kFileMissing;
    }
    std::vector<std::string> held;
    if (const int error = plat::TestZipArchive(context.fZipPath.c_str(), &held); error != 0) {
        return BuilderCode(error);
    }
    std::vector<std::string> members;
    for (const std::string& path : context.fMemberPaths) {
        const std::string name = FileNameOf(path);
        // Members are known by file name alone, so "/a/x" and "/b/x" would clash as "x" and are
        // refused.
        if (!plat::IsSafeMemberName(name) || std::find(members.begin(), members.end(), name) != members.end()) {
            return kRefused;
        }
        members.push_back(name);
        // After the packer's zip calls the archive already holds the viewer, so normally just the
        // data file is added.
        if (std::find(held.begin(), held.end(), name) != held.end()) continue;
        plat::ZipWriter writer;
        int error = writer.Open(context.fZipPath.c_str(), plat::ZipWriter::Mode::kAdd);
        if (error == 0) error = writer.AddFile(name.c_str(), path.c_str(), 6);
        // When Open or AddFile failed, that error is the one reported, and Close's own result is
        // dropped.
        if (error == 0) {
            error = writer.Close();
        } else {
            (void)writer.Close();
        }
        if (error != 0) return BuilderCode(error);
    }
    // The names go over in slot order, the program to start first.
    return BuilderCode(plat::WriteSelfExtractingProgram(context.fStarterPath.c_str(), context.fZipPath.c_str(),
                                                        members, context.fOutputPath.c_str()));
}

} // namespace zibs
