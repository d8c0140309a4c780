/*
 * Runs one folder chooser twice on scripted dialog answers, inside a temporary tree where one
 * folder is registered as a CD-ROM volume, and reads the preference back from its file after each
 * run. The volume, the script and the environment variable naming it are set up before the first
 * run and undone at the end.
 */
#include "tavik/photos/PhotoFolderChoice.h"

#include "platform/DialogScript.h"
#include "platform/Volumes.h"
#include "tavik/engine/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace tavik {
namespace {

// The chosen folder goes to the preferences; one on an optical disc is
// replaced by the application's folder.
TEST(PhotoFolderChoiceTest, RemembersTheFolderOrTheApplicationsOwn) {
    char temp[] = "/tmp/photochoiceXXXXXX";
    // mkdtemp writes the final name over the X characters, so the path must be a writable array.
    ASSERT_NE(mkdtemp(temp), nullptr);
    const std::string root = std::string(temp) + "/";
    for (const char* sub : {"pictures", "disc/photos", "program"}) fs::create_directories(root + sub);
    plat::AddTestVolume("PHOTODISC", root + "disc", plat::VolumeType::kCdRom);
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the dialog script restarts. Its lines serve the two runs in order.
    std::ofstream(root + "script") << "filedialog " << root << "pictures/dummy.txt\n"
                                   << "filedialog " << root << "disc/photos/dummy.txt\n";
    setenv("PC_DIALOG_SCRIPT", (root + "script").c_str(), 1);
    plat::RestartDialogScript();

    const std::string preferences = root + "grelpref.ini";
    UUDirectory program;
    ASSERT_TRUE(program.Set((root + "program/").c_str()));
    zibs::SelectDirectory chooser((root + "pictures/").c_str(),
                                  PhotoFolderTraits({".jpg", ".bmp"}, preferences, "PhotoFolder", program, root));
    EXPECT_EQ(chooser.BuildFilter(), "ALL FILES|*.jpg;*.bmp;||");
    UUDirectory read;
    ASSERT_TRUE(chooser.Run());
    ASSERT_TRUE(ReadPreferenceFolder(preferences.c_str(), "PhotoFolder", UUDirectory(), read));
    EXPECT_STREQ(read.Text(), (root + "pictures/").c_str());
    ASSERT_TRUE(chooser.Run());
    // The chooser still reports the disc folder here; only the stored preference differs.
    EXPECT_STREQ(chooser.Chosen().Text(), (root + "disc/photos/").c_str());
    ASSERT_TRUE(ReadPreferenceFolder(preferences.c_str(), "PhotoFolder", UUDirectory(), read));
    EXPECT_STREQ(read.Text(), (root + "program/").c_str());

    plat::ClearTestVolumes();
    unsetenv("PC_DIALOG_SCRIPT");
    plat::RestartDialogScript();
    fs::remove_all(root);
}

} // namespace
} // namespace tavik
