// The program `viewer` itself: refusing the agreement ends it before any
// window is made, with status 255 (-1); so does closing the dialog.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int RunViewer(const std::string& scriptLine) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("viewer-program-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "script.txt";
    std::ofstream(script) << scriptLine << "\n";
    const std::string command = "PC_DIALOG_SCRIPT='" + script.string() + "' QT_QPA_PLATFORM=offscreen '" +
                                std::string(PC_VIEWER_PROGRAM) + "' /nonexistent/mail.tbm";
    const int status = std::system(command.c_str());
    std::filesystem::remove_all(folder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

TEST(ViewerProgramTest, RefusedAgreementEndsTheProgram) {
    EXPECT_EQ(RunViewer("dialog I Disagree"), 255);
    // A dialog closed without a choice counts as I Disagree.
    EXPECT_EQ(RunViewer("# no answer"), 255);
}

} // namespace
