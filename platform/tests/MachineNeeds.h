#pragma once
// Shared by the tests that need something from the machine beyond what the
// build makes: a program (poppler, ImageMagick, libjpeg's tools, Xvfb), the
// font families the tests name, or a font that covers a script.
// tools/install-deps.sh installs every one of them. A test whose need is
// missing fails with a message that says what is missing and which Debian
// package brings it, instead of skipping quietly or passing by luck on a
// machine that happens to have it:
//
//   NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
//   NEED_MACHINE(testsupport::MissingTestFonts());
//   NEED_MACHINE(testsupport::MissingFontFor(plat::kShiftJisCharSet, "Japanese", "fonts-ipafont-gothic"));
//
// Threads: the test's own thread. The font checks call plat::FontFamilies,
// which starts the headless Qt application on first use (see FontList.h).

#include "platform/FontList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Writes the scanner library's configuration into the folder for its test
// backend: that many devices giving colour pictures at 50 dots per inch;
// with none, no backend at all. SANE_CONFIG_DIR then names the folder.
inline void WriteTestScannerConfig(const std::string& folder, int devices) {
    std::ofstream(folder + "/dll.conf") << (devices > 0 ? "test\n" : "");
    std::ofstream(folder + "/test.conf") << "number_of_devices " << devices
                                         << "\nmode Color\nresolution 50.0\ntest-picture \"Color pattern\"\n";
}

// A program or font family and the Debian package that brings it.
struct MachineNeed {
    const char* name;
    const char* package;
};

// The programs the tests run.
inline constexpr MachineNeed kTestPrograms[] = {
    {"pdfinfo", "poppler-utils"},   {"pdftoppm", "poppler-utils"},    {"convert", "imagemagick"},
    {"identify", "imagemagick"},    {"import", "imagemagick"},        {"cjpeg", "libjpeg-turbo-progs"},
    {"djpeg", "libjpeg-turbo-progs"}, {"jpegtran", "libjpeg-turbo-progs"}, {"scanimage", "sane-utils"},
    {"xvfb-run", "xvfb"},           {"Xvfb", "xvfb"},                 {"xauth", "xauth"},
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
    for (const MachineNeed& known : kTestPrograms) {
        if (std::string(known.name) == name) {
            return message + " (Debian package " + known.package + ", which tools/install-deps.sh installs)";
        }
    }
    return message + ", which tools/install-deps.sh does not install";
}

// The font families the tests name and measure: the faces the test texts
// use and the metric-compatible faces the font configuration gives for the
// faces the programs' data names (Arial, Times New Roman, Courier New).
inline constexpr MachineNeed kTestFontFamilies[] = {
    {"DejaVu Sans", "fonts-dejavu-core"},      {"DejaVu Sans Mono", "fonts-dejavu-core"},
    {"DejaVu Serif", "fonts-dejavu-core"},     {"Liberation Sans", "fonts-liberation2"},
    {"Liberation Serif", "fonts-liberation2"}, {"Liberation Mono", "fonts-liberation2"},
};

// Empty when every family of kTestFontFamilies is installed, else the first
// that is missing.
inline std::string MissingTestFonts() {
    const std::vector<plat::FontFamily> families = plat::FontFamilies();
    for (const MachineNeed& need : kTestFontFamilies) {
        bool found = false;
        for (const plat::FontFamily& family : families) found = found || family.face == need.name;
        if (!found) {
            return std::string("this test needs the font family \"") + need.name + "\" (Debian package " +
                   need.package + ", which tools/install-deps.sh installs)";
        }
    }
    return {};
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
