// The picture import dialog answered through the dialog script: a picture
// is taken with its folder, a file that is no picture and Cancel take
// nothing, and the preview fits a picture to the pane's proportions.

#include "design/PictureImport.h"

#include "engine/tests/PhotoFixture.h"
#include "platform/DialogScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each fixture test gets its own temporary folder holding a real 120 by 60 JPEG and a text file
// that only bears a picture's name. A test writes its answers with Script, runs the dialog once
// per answer, and then reads through Log what the dialog recorded. The preview test needs no
// dialog, so it runs without the fixture and calls the scaling directly.
class PictureImportTest : public testing::Test {
protected:
    void SetUp() override {
        // This must be a writable array, because mkdtemp replaces the X characters in place with
        // the name it picked.
        char pattern[] = "/tmp/pc-picture-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        ASSERT_TRUE(fDirectory.Set(fFolder.c_str()));
        UUOwned<MMPhotoImage> photo = photofixture::MakePhoto(120, 60, kMMDepth24);
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->SaveJPEG(fDirectory, "beach.jpg"));
        std::ofstream(fFolder + "/notes.jpg") << "not a picture";
    }
    // The variables go before the restart, so that later tests are not answered from this script.
    // The error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
    void Script(const std::string& lines) {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the restart below.
        std::ofstream(fFolder + "/script") << lines;
        setenv("PC_DIALOG_SCRIPT", (fFolder + "/script").c_str(), 1);
        setenv("PC_DIALOG_LOG", (fFolder + "/log").c_str(), 1);
        plat::RestartDialogScript();
    }
    // Without a log file the result is empty, not an error.
    std::vector<std::string> Log() const {
        std::ifstream in(fFolder + "/log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string fFolder;
    UUDirectory fDirectory;
};

TEST_F(PictureImportTest, TakesThePictureChosenAndItsFolderOrNothing) {
    // The answers are used up in order: the first by the run below, the other three by the loop.
    Script("filedialog " + fFolder + "/beach.jpg\n" + "filedialog " + fFolder + "/notes.jpg\n" + "filedialog " +
           fFolder + "/missing.jpg\n" + "filedialog cancel\n");
    UUDirectory chosen;
    UUOwned<MMPhotoImage> picture = RunPictureImportDialog(fDirectory, &chosen);
    ASSERT_TRUE(picture.IsSet());
    EXPECT_EQ(picture->Bounds().Width(), 120);
    EXPECT_EQ(picture->Bounds().Height(), 60);
    EXPECT_EQ(std::string(chosen.Text()).find(fFolder), 0u);
    EXPECT_EQ(std::string(LastImportFolder()), fFolder);

    for (int i = 0; i < 3; ++i) {
        UUDirectory untouched;
        ASSERT_TRUE(untouched.Set("/nowhere"));
        EXPECT_FALSE(RunPictureImportDialog(fDirectory, &untouched).IsSet()) << i;
        // Set adds the closing slash, so this is the unchanged value.
        EXPECT_STREQ(untouched.Text(), "/nowhere/") << "the folder is only given for a picture taken";
    }
    const std::vector<std::string> log = Log();
    // This has to stop the test on failure, since the lines below index up to log[3].
    ASSERT_EQ(log.size(), 4u);
    // A camera's ".jpeg" files are listed with the others.
    EXPECT_NE(log[0].find("filters=\"BMP JPEG (*.bmp,*.jpg,*.jpeg) (*.bmp;*.jpg;*.jpeg)\" -> \""), std::string::npos)
        << log[0];
    EXPECT_NE(log[1].find("-> cancel (script: \"" + fFolder + "/notes.jpg\" shows no picture)"), std::string::npos)
        << log[1];
    EXPECT_NE(log[2].find("shows no picture"), std::string::npos) << log[2];
    EXPECT_NE(log[3].find("-> cancel"), std::string::npos);
}

TEST(PicturePreviewTest, APictureIsFittedToThePanesProportions) {
    struct Case {
        int32_t width, height, previewWidth, previewHeight;
    };
    // The longer side becomes 200 and the other follows: 400 by 100 is halved to 200 by 50, while
    // 60 by 120 is enlarged to 100 by 200.
    for (const Case& c : {Case{400, 100, 200, 50}, Case{60, 120, 100, 200}, Case{200, 200, 200, 200}}) {
        UUOwned<MMPhotoImage> photo = photofixture::MakePhoto(c.width, c.height, kMMDepth24);
        ASSERT_TRUE(photo.IsSet());
        plat::PreviewPicture preview;
        ASSERT_TRUE(PreviewOf(*photo, kImportPreviewSize, kImportPreviewSize, preview));
        EXPECT_EQ(preview.width, c.previewWidth);
        EXPECT_EQ(preview.height, c.previewHeight);
        // There is one element per pixel, with no padding at the row ends.
        EXPECT_EQ(preview.pixels.size(), size_t(c.previewWidth) * size_t(c.previewHeight));
    }
    plat::PreviewPicture none;
    EXPECT_FALSE(PreviewOf(MMPhotoImage(), 200, 200, none));
}

} // namespace
