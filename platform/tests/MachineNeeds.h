#pragma once
// Shared by the tests that need something from the machine beyond what the
// build makes: a program (poppler, ImageMagick, libjpeg's tools, Xvfb), a font
// family the test names, or a font that covers a script. tools/install-deps.sh
// installs every one of them. A test whose need is missing fails with a
// message that says what is missing and which Debian package brings it,
// instead of skipping quietly or passing by luck on a machine that happens
// to have it:
//
//   NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
//   NEED_MACHINE(testsupport::MissingFontFor(plat::kShiftJisCharSet, "Japanese", "fonts-ipafont-gothic"));
//
// Threads: the test's own thread. The font checks call plat::FontFamilies,
// which starts the headless Qt application on first use (see FontList.h).

#include "platform/FontList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// The programs the tests run and the Debian packages that bring them.
struct ProgramPackage {
    const char* program;
    const char* package;
};
inline constexpr ProgramPackage kTestPrograms[] = {
    {"pdfinfo", "poppler-utils"},  {"pdftoppm", "poppler-utils"},       {"convert", "imagemagick"},
    {"identify", "imagemagick"},   {"import", "imagemagick"},           {"cjpeg", "libjpeg-turbo-progs"},
    {"djpeg", "libjpeg-turbo-progs"}, {"jpegtran", "libjpeg-turbo-progs"}, {"xvfb-run", "xvfb"},
    {"Xvfb", "xvfb"},              {"xauth", "xauth"},
};

// Empty when the program `name` is on the path, else what is missing (with
// its package when kTestPrograms knows it).
inline std::string MissingProgram(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (::access((folder + "/" + name).c_str(), X_OK) == 0) return {};
        start = end + 1;
    }
    std::string message = std::string("this test needs the program ") + name;
    for (const ProgramPackage& known : kTestPrograms) {
        if (std::string(known.program) == name) {
            return message + " (Debian package " + known.package + ", which tools/install-deps.sh installs)";
        }
    }
    return message + ", which tools/install-deps.sh does not install";
}

// Empty when the font family `face` is installed under that name, else what
// is missing.
inline std::string MissingFontFamily(const char* face, const char* package) {
    for (const plat::FontFamily& family : plat::FontFamilies()) {
        if (family.face == face) return {};
    }
    return std::string("this test needs the font family \"") + face + "\" (Debian package " + package +
           ", which tools/install-deps.sh installs)";
}

// Empty when an installed family covers the script of `charSet` (FontList.h),
// else what is missing; `script` names it in the message.
inline std::string MissingFontFor(uint8_t charSet, const char* script, const char* package) {
    for (const plat::FontFamily& family : plat::FontFamilies()) {
        if (family.charSet == charSet) return {};
    }
    return std::string("this test needs a font that covers ") + script + " characters (Debian package " +
           package + ", which tools/install-deps.sh installs)";
}

} // namespace testsupport

// Fails the running test with the message when a need is missing; the test
// goes no further (like ASSERT_*, it returns from the enclosing function).
#define NEED_MACHINE(missing)                                                                      \
    do {                                                                                           \
        const std::string needMachineMissing = (missing);                                          \
        if (!needMachineMissing.empty()) FAIL() << needMachineMissing;                             \
    } while (false)
