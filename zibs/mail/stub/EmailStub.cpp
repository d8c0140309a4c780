// The starter of the e-mail program: the front of every program the e-mail
// command writes. It checks the archive that follows it, unpacks the viewer
// and the project's file into a private folder, starts the viewer on the
// file, waits for it, cleans up and ends with the viewer's status. Every
// failure is told on the error output and ends with kFailed.
//
// No Qt here: the starter runs on the receiver's machine before anything
// else of ours, so it links only the platform's self-extraction part and
// zlib.

#include "platform/SelfExtract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFailed = 125;
// What the system's program loader answers when a shared library is missing.
constexpr int kLoaderFailed = 127;

std::string SystemText(int error) {
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

std::string MessageFor(const plat::SelfExtractResult& r) {
    using E = plat::SelfExtractError;
    const std::string member = r.fDetail.empty() ? std::string() : " \"" + r.fDetail + "\"";
    switch (r.fError) {
    case E::kNone: return std::string();
    case E::kCannotRead: return "This program cannot read its own file" + SystemText(r.fSystemError) + ".";
    case E::kNoTrailer: return "This program is damaged: the archive it carries cannot be found.";
    case E::kChecksum: return "This program is damaged: the archive it carries does not match its checksum.";
    case E::kBadArchive: return "This program is damaged: the archive it carries cannot be read.";
    case E::kUnexpectedMember:
        return "This program carries a file it does not expect" + member + "; nothing was unpacked.";
    case E::kMissingMember: return "This program lacks a file it needs" + member + ".";
    case E::kUnsafeName:
        return "This program carries a file with an unsafe name" + member + "; nothing was unpacked.";
    case E::kLink: return "This program carries a link" + member + "; nothing was unpacked.";
    case E::kUnsupported: return "This program carries a file in a form it cannot unpack" + member + ".";
    case E::kTooLarge:
        return "This program carries a file that is too large" + member + "; nothing was unpacked.";
    case E::kDamagedMember:
        return "This program is damaged: a file it carries does not unpack correctly" + member + ".";
    case E::kNoFolder: return "A private folder to unpack into cannot be made" + SystemText(r.fSystemError) + ".";
    case E::kCannotWrite: return "A file cannot be unpacked" + member + SystemText(r.fSystemError) + ".";
    case E::kCannotStart: return "The viewer cannot be started" + SystemText(r.fSystemError) + ".";
    case E::kCannotRemove:
        return "The unpacked files in " + r.fFolder + " cannot all be removed" + SystemText(r.fSystemError) + ".";
    }
    return "This program failed.";
}

} // namespace

int main() {
    const char* temp = std::getenv("TMPDIR");
    const std::string tempFolder = temp != nullptr && temp[0] == '/' ? std::string(temp) : std::string();
    const plat::SelfExtractResult result = plat::RunSelfExtractingProgram("/proc/self/exe", tempFolder);
    if (result.fError != plat::SelfExtractError::kNone) {
        std::fprintf(stderr, "%s\n", MessageFor(result).c_str());
        if (result.fError != plat::SelfExtractError::kCannotRemove || result.fExitStatus == 0) return kFailed;
        return result.fExitStatus;
    }
    if (result.fExitStatus == kLoaderFailed) {
        std::fprintf(stderr, "The viewer could not start. It needs the Qt 6 libraries; on Debian and Ubuntu "
                             "install the packages libqt6core6, libqt6gui6, libqt6widgets6 and "
                             "libqt6printsupport6.\n");
    }
    return result.fExitStatus;
}
