// The file dialog request: the caller's filter form, the initial folder, and
// the chosen path split into folder and name. The dialog is answered from
// the dialog script (platform/DialogScript.h), which also logs what it
// would have shown.

#include "foundation/AFFileDialog.h"

#include "platform/tests/DialogScriptTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A fresh folder with a photos folder, the dialog script and its log for
// each test.
class AFFileDialogTest : public testsupport::DialogScriptTest {
protected:
    // Paths are built by appending straight to fFolder, so it has to end in a separator for photos
    // to lie inside it.
    void SetUp() override { std::filesystem::create_directory(fFolder + "photos"); }
};

TEST_F(AFFileDialogTest, TheFiltersLastCharacterSeparatesItsStrings) {
    struct Case {
        const char* filter;
        std::string block; // with its NULs
        std::vector<std::pair<std::string, std::string>> filters;
    };
    // Each expected length is the filter's own length plus one. "JPEG Files;*.jpg;;" has 18
    // characters and its block 19 bytes, because every separator becomes a NUL in place and the
    // closing NUL is counted. In the second case '|' comes last, so the ';' between the two
    // patterns is ordinary text and stays. A name without patterns still fills a block but yields
    // no filter.
    const Case cases[] = {
        {"JPEG Files;*.jpg;;", std::string("JPEG Files\0*.jpg\0\0", 19), {{"JPEG Files", "*.jpg"}}},
        {"Pictures|*.jpg;*.bmp|All|*.*||", std::string("Pictures\0*.jpg;*.bmp\0All\0*.*\0\0", 31),
         {{"Pictures", "*.jpg;*.bmp"}, {"All", "*.*"}}},
        {"Name only;;", std::string("Name only\0\0", 12), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        AFFileDialog dialog(true, nullptr, nullptr, c.filter, nullptr);
        ASSERT_NE(dialog.FilterBlock(), nullptr);
        // The size has to be passed: a string built from the pointer alone would end at the first
        // NUL, after "JPEG Files".
        EXPECT_EQ(std::string(dialog.FilterBlock(), dialog.FilterBlockSize()), c.block);
        std::vector<std::pair<std::string, std::string>> filters;
        for (const plat::FileFilter& f : dialog.Request().filters) filters.emplace_back(f.name, f.patterns);
        EXPECT_EQ(filters, c.filters);
    }
    // A null filter and an empty one both have no last character to take as separator, so no block
    // is made.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        AFFileDialog dialog(false, nullptr, nullptr, none, nullptr);
        EXPECT_EQ(dialog.FilterBlock(), nullptr);
        EXPECT_TRUE(dialog.Request().filters.empty());
    }
}

TEST_F(AFFileDialogTest, TheInitialFolderLosesItsTrailingSeparator) {
    struct Case {
        const char* given;
        const char* passed;
    };
    // The root "/" keeps its only character, since stripping it would turn the root into no
    // folder. A null folder is passed on as an empty string.
    const Case cases[] = {{"/tmp/photos/", "/tmp/photos"}, {"/tmp/photos", "/tmp/photos"}, {"/", "/"}, {"", ""},
                          {nullptr, ""}};
    for (const Case& c : cases) {
        AFFileDialog dialog(true, nullptr, nullptr, nullptr, c.given);
        // A null pointer must not be streamed as a C string, hence the substitute text.
        EXPECT_STREQ(dialog.InitialDirectory(), c.passed) << (c.given ? c.given : "null");
        EXPECT_EQ(dialog.Request().initialDirectory, c.passed);
    }
    // False as the first argument asks for a save dialog. The suggested name is already in the
    // file buffer before Choose runs.
    AFFileDialog save(false, "jpg", "Picture.jpg", nullptr, nullptr);
    EXPECT_STREQ(save.FileBuffer().Text(), "Picture.jpg");
    EXPECT_EQ(save.Request().kind, plat::FileDialogKind::kSave);
    EXPECT_EQ(save.Request().initialName, "Picture.jpg");
    EXPECT_EQ(save.Request().defaultExtension, "jpg");
    EXPECT_TRUE(save.Request().confirmOverwrite);
    EXPECT_TRUE(save.Request().centreOnScreen);
}

TEST_F(AFFileDialogTest, AFileChosenInAnExistingFolderIsSplitIntoFolderAndName) {
    Answer("filedialog " + fFolder + "photos/Beach.jpg\n");
    // The folder goes in with its separator and is logged without it, while ResultDirectory below
    // ends in one.
    const std::string initial = fFolder + "photos/";
    AFFileDialog dialog(true, "jpg", nullptr, "JPEG Files;*.jpg;;", initial.c_str());
    ASSERT_TRUE(dialog.Choose());
    EXPECT_TRUE(dialog.Chosen());
    EXPECT_STREQ(dialog.ResultDirectory().Text(), (fFolder + "photos/").c_str());
    EXPECT_STREQ(dialog.ResultName().Text(), "Beach.jpg");
    EXPECT_STREQ(dialog.FileBuffer().Text(), (fFolder + "photos/Beach.jpg").c_str());
    EXPECT_EQ(Log(), std::vector<std::string>{"filedialog kind=open folder=\"" + fFolder +
                                              "photos\" name=\"\" filters=\"JPEG Files (*.jpg)\" -> \"" + fFolder +
                                              "photos/Beach.jpg\""});
}

TEST_F(AFFileDialogTest, ANameTypedWithoutExtensionGetsTheDefaultOne) {
    Answer("filedialog " + fFolder + "photos/Card\n");
    AFFileDialog dialog(false, "jpg", "Untitled.jpg", nullptr, nullptr);
    ASSERT_TRUE(dialog.Choose());
    EXPECT_STREQ(dialog.ResultName().Text(), "Card.jpg");
}

TEST_F(AFFileDialogTest, ACancelOrAFolderThatDoesNotExistAnswersFalse) {
    // Each Choose uses up one line of the script: the first is cancelled, the second gets a path
    // whose folder was never created.
    Answer("filedialog cancel\nfiledialog " + fFolder + "missing/Beach.jpg\n");
    AFFileDialog dialog(true, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(dialog.Choose());
    EXPECT_FALSE(dialog.Chosen());
    // The same dialog is asked again. Chosen now tells the two false answers apart: it was false
    // after the cancel and is true after this one.
    EXPECT_FALSE(dialog.Choose());
    EXPECT_TRUE(dialog.Chosen()) << "chosen, but the path does not split";
    EXPECT_FALSE(dialog.ResultDirectory().IsSet());
    EXPECT_FALSE(dialog.ResultName().IsSet());
}

TEST_F(AFFileDialogTest, SavingOntoAReadOnlyFileIsRefusedButOpeningItIsNot) {
    const std::string file = fFolder + "photos/Locked.jpg";
    // The temporary stream closes at the end of this statement, so the content is written before
    // the mode changes.
    std::ofstream(file) << "jpeg";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Both dialogs get the same path, so only their kind can make the results differ.
    Answer("filedialog " + file + "\nfiledialog " + file + "\n");
    AFFileDialog save(false, "jpg", nullptr, nullptr, nullptr);
    EXPECT_FALSE(save.Choose());
    AFFileDialog open(true, "jpg", nullptr, nullptr, nullptr);
    EXPECT_TRUE(open.Choose());
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u);
    // The script itself turns the answer into a cancel for a save, so Choose sees no path at all.
    EXPECT_EQ(log[0], "filedialog kind=save folder=\"\" name=\"\" filters=\"\" -> cancel (script: \"" + file +
                          "\" is read-only)");
}

} // namespace
