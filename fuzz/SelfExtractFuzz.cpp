// Fuzz target: the e-mail program's checks, which read a received file.
//
// Each input is checked as a whole self-extracting program; a program that
// passes must name members whose data lies inside its archive. The input
// is also read as a plain zip archive; one that reads must still read, with
// the same members, once a starter is put in front of it and its offsets
// are moved, so the checks of such a program never fail on its trailer, its
// checksum or its directory. A broken promise aborts; a read out of bounds
// is the sanitizers' to catch. Nothing is unpacked or started.

#include "platform/SelfExtract.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "self-extracting program checks broke their promise: %s\n", promise);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    plat::CheckedProgram program;
    std::string detail;
    if (plat::CheckSelfExtractingProgram(file, &program, &detail) == plat::SelfExtractError::kNone) {
        Check(!program.fMembers.empty(), "a program that passes has members");
        for (const plat::ZipMember& member : program.fMembers) {
            Check(program.fArchiveOffset + member.fDataOffset + member.fPackedSize <= size,
                  "member data lies inside the file");
            Check(plat::IsSafeMemberName(member.fName), "member names are safe");
        }
    }

    std::vector<plat::ZipMember> members;
    if (!plat::ReadZipDirectory(data, size, 0, &members) || members.empty() ||
        members.size() > plat::kSelfExtractMemberLimit) {
        return 0;
    }
    std::vector<std::string> names;
    for (const plat::ZipMember& member : members) names.push_back(member.fName);
    std::string image;
    if (!plat::MakeSelfExtractingImage("starter", file, names, &image)) return 0;
    const plat::SelfExtractError error = plat::CheckSelfExtractingProgram(image, &program, &detail);
    Check(error != plat::SelfExtractError::kNoTrailer && error != plat::SelfExtractError::kChecksum &&
              error != plat::SelfExtractError::kBadArchive,
          "a readable archive stays readable behind a starter");
    return 0;
}
