/*
 * Tests choosing a photo folder, recognising optical discs and photo disc kinds, and stopping a
 * thumbnail load, all without a person at the screen. Each dialog takes its answer from a script
 * file and reports to a log file, both named by environment variables. A temporary folder
 * registered as a CD-ROM volume plays the disc. The script has to be written before the dialog it
 * answers, because the reader is restarted when it is set.
 */
#include "zibs/PhotoFolders.h"

#include "platform/DialogScript.h"
#include "platform/Volumes.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace zibs {
namespace {

class PhotoFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/photofoldersXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fRoot = std::string(folder) + "/";
        fs::create_directories(fRoot + "pictures");
        fs::create_directories(fRoot + "disc/photos");
        plat::AddTestVolume("PHOTODISC", fRoot + "disc", plat::VolumeType::kCdRom);
        setenv("PC_DIALOG_LOG", (fRoot + "log").c_str(), 1);
    }
    // The variables are removed before the dialog script restarts, so the restart finds no script
    // and later tests do not inherit these answers.
    void TearDown() override {
        plat::ClearTestVolumes();
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        fs::remove_all(fRoot);
    }
    // The unnamed stream is closed at the end of its statement, so the lines are on disk before
    // the restart makes them current.
    void Script(const std::string& lines) {
        std::ofstream(fRoot + "script") << lines;
        setenv("PC_DIALOG_SCRIPT", (fRoot + "script").c_str(), 1);
        plat::RestartDialogScript();
    }
    std::string Log() {
        std::ifstream in(fRoot + "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The callback captures the fixture and copies each chosen path into fRemembered, so a test
    // can count how often a choice was remembered.
    SelectDirectoryTraits Traits() {
        SelectDirectoryTraits traits;
        traits.fExtensions = {".jpg", ".bmp"};
        traits.fDataFolder = fRoot + "pictures/";
        traits.fRemember = [this](const UUDirectory& chosen) { fRemembered.push_back(chosen.Text()); };
        return traits;
    }

    std::string fRoot;
    std::vector<std::string> fRemembered;
};

// The folder open when the user confirms is the choice, whatever file name
// the dialog held; the edition remembers it. Cancel changes nothing.
TEST_F(PhotoFoldersTest, ChoosesTheFolderOpenInTheDialog) {
    // One line answers one dialog: the first Run confirms a file in the pictures folder, the
    // second is cancelled.
    Script("filedialog " + fRoot + "pictures/dummy.txt\nfiledialog cancel\n");
    SelectDirectory chooser((fRoot + "pictures/").c_str(), Traits());
    // Each extension adds a star, itself and a semicolon, so .jpg and .bmp give *.jpg;*.bmp; with
    // the last semicolon kept.
    EXPECT_EQ(chooser.BuildFilter(), "ALL FILES|*.jpg;*.bmp;||");
    ASSERT_TRUE(chooser.Run());
    EXPECT_STREQ(chooser.Chosen().Text(), (fRoot + "pictures/").c_str());
    ASSERT_EQ(fRemembered.size(), 1u);
    EXPECT_EQ(fRemembered[0], fRoot + "pictures/");
    EXPECT_NE(Log().find("filters=\"ALL FILES (*.jpg;*.bmp;)\""), std::string::npos) << Log();
    EXPECT_FALSE(chooser.Run());
    EXPECT_STREQ(chooser.Chosen().Text(), (fRoot + "pictures/").c_str());
    EXPECT_EQ(fRemembered.size(), 1u);
}

// A confirmed folder that is no valid folder (past the path capacity) is a
// failed choice: false, the earlier choice kept, nothing remembered.
TEST_F(PhotoFoldersTest, AFolderThatCannotBeTakenIsAFailedChoice) {
    // The folder name alone is ten characters longer than the path capacity, so it cannot fit
    // whatever the temporary root is called.
    const std::string tooLong = fRoot + std::string(kUUPathCapacity + 10, 'x') + "/dummy.txt";
    Script("filedialog " + fRoot + "pictures/dummy.txt\nfiledialog " + tooLong + "\n");
    SelectDirectory chooser((fRoot + "pictures/").c_str(), Traits());
    ASSERT_TRUE(chooser.Run());
    EXPECT_FALSE(chooser.Run());
    EXPECT_STREQ(chooser.Chosen().Text(), (fRoot + "pictures/").c_str());
    EXPECT_EQ(fRemembered, std::vector<std::string>{fRoot + "pictures/"});
}

// A start on an optical disc starts in the data folder instead.
TEST_F(PhotoFoldersTest, OpticalDiscsAreRecognised) {
    EXPECT_TRUE(IsOnCdRomDrive((fRoot + "disc/photos/a.jpg").c_str()));
    EXPECT_TRUE(IsOnCdRomDrive((fRoot + "disc").c_str()));
    // The path begins with the same letters as the disc's folder but names a sibling, so comparing
    // plain prefixes would wrongly accept it.
    EXPECT_FALSE(IsOnCdRomDrive((fRoot + "discs/a.jpg").c_str()));
    EXPECT_FALSE(IsOnCdRomDrive((fRoot + "pictures/").c_str()));
    EXPECT_FALSE(IsOnCdRomDrive(""));
    EXPECT_FALSE(IsOnCdRomDrive(nullptr));
    SelectDirectory chooser((fRoot + "disc/photos/").c_str(), Traits());
    EXPECT_EQ(chooser.InitialFolder(), fRoot + "pictures/");
}

TEST_F(PhotoFoldersTest, PhotoDiscKindsByEnding) {
    UUDirectory folder;
    ASSERT_TRUE(folder.Set((fRoot + "disc/photos/").c_str()));
    std::ofstream(fRoot + "disc/photos/IMAGE.TMB") << "x";
    // A folder with a picture's ending, which puts an entry beside IMAGE.TMB that is no file.
    // Kinds 3 and 5 must still find nothing, and neither may the out-of-range kinds 0 and 99.
    fs::create_directories(fRoot + "disc/photos/sub.jpg");
    const struct {
        int32_t kind;
        bool found;
    } cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}, {0, false}, {99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CheckPhotoDisk check(c.kind);
        EXPECT_EQ(check.Check(folder), c.found);
    }
    CheckPhotoDisk unset(4);
    // Kind 4 is found in the folder above, so the false here comes from the directory never having
    // been set.
    EXPECT_FALSE(unset.Check(UUDirectory()));
}

// The window's Stop button, pressed by the script, is seen at the next pump
// and clears the flag until the next window is made.
TEST_F(PhotoFoldersTest, StopClearsKeepGoingUntilTheNextWindow) {
    Script("dialog Stop\n");
    ThumbnailLoadingDialog first;
    EXPECT_TRUE(ThumbnailLoadingDialog::KeepGoing());
    ASSERT_TRUE(first.Open());
    EXPECT_TRUE(ThumbnailLoadingDialog::KeepGoing());
    // Opening the window leaves the flag alone; the scripted press takes effect when messages are
    // pumped, so a loading loop has to pump before it asks KeepGoing.
    first.PumpMessages();
    EXPECT_FALSE(ThumbnailLoadingDialog::KeepGoing());
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_NE(Log().find("dialog caption=\"Loading Thumbnails\" -> \"Stop\""), std::string::npos) << Log();
    // The flag is shared by all windows, and constructing a new one sets it again, even before
    // that window is opened.
    ThumbnailLoadingDialog second;
    EXPECT_TRUE(ThumbnailLoadingDialog::KeepGoing());
    ASSERT_TRUE(second.Open());
    second.PumpMessages(); // no line left: nothing pressed
    EXPECT_TRUE(ThumbnailLoadingDialog::KeepGoing());
}

} // namespace
} // namespace zibs

// The program has its own main so that the tests run through the GUI support's runner.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
