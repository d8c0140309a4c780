// The e-mail command on a small project with the built starter and a
// stand-in viewer script: the program it makes is a zip that unzip lists and
// tests, runs the viewer on the project's viewer file, and the private work
// folder is gone afterwards. Failures (no work folder, a project of too many
// pages, a missing viewer, an output folder that does not exist) tell the
// user and leave neither a work folder nor a program behind.

#include "zibs/mail/MakeEmailFile.h"

#include "foundation/UUMemory.h"
#include "platform/DialogScript.h"
#include "platform/Resources.h"
#include "zibs/mail/EmailPackerTools.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/ViewerFile.h"
#include "zibs/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace zibs {
namespace {

// The message boxes' caption; their texts come from zibs/AlertTexts.txt.
const plat::StringResource kStrings[] = {{1, "Zibs"}};
const plat::ResourceTable kTable{kStrings, 1, nullptr, 0, 0, 0};
const plat::ResourceRegistration kRegistration(kTable);

constexpr ViewerScreenBoxes kScreen{Box(10, 20, 110, 150), Box(10, 20, 150, 110)};

class MakeEmailFileTest : public test::PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        if (HasFatalFailure()) return;
        fMail = fFolder + "mail/";
        for (const char* sub : {"", "program", "tmp", "out", "run"}) fs::create_directory(fMail + sub);
        fPlaces = EmailFilePlaces{fMail + "program/", fMail + "tmp/"};
        fs::copy_file(EMAIL_STARTER_PATH, fPlaces.fProgramFolder + kEmailStarterName);
        // The stand-in viewer records its argument's name and the bytes it
        // was given.
        Write(fPlaces.fProgramFolder + kEmailViewerName,
              "#!/bin/sh\n{ basename \"$1\"; cat \"$1\"; } > '" + fMail + "record'\nexit 0\n", fs::perms(0755));
        fOutput = fMail + "out/Card.run";
        setenv("PC_DIALOG_SCRIPT", (fMail + "script").c_str(), 1);
        setenv("PC_DIALOG_LOG", (fMail + "log").c_str(), 1);
        Script("");
        fProject->SetProjectKind(0);
    }
    void TearDown() override {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        PagesFixture::TearDown();
    }

    static void Write(const std::string& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        fs::permissions(path, mode);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Script(const std::string& lines) {
        std::ofstream(fMail + "script") << lines;
        std::ofstream(fMail + "log", std::ios::trunc);
        plat::RestartDialogScript();
    }
    bool Make() {
        PlatformZipLibrary zip;
        PlatformSelfExtractorBuilder builder;
        return MakeEmailFileAs(nullptr, *fProject, kScreen, fOutput, fPlaces, zip, builder);
    }
    // Runs a command through the shell; its exit status, its output in
    // "out.txt".
    int Shell(const std::string& command) {
        const int status = std::system((command + " > '" + fMail + "out.txt' 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() { return Read(fMail + "out.txt"); }
    bool TempFolderEmpty() { return fs::is_empty(fMail + "tmp/"); }
    std::string ViewerFileBytes() {
        FSGrowableMemory memory(1024, 4096);
        EXPECT_TRUE(WriteViewerFile(*fProject, memory, kScreen));
        return std::string(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
    }

    std::string fMail;
    EmailFilePlaces fPlaces;
    std::string fOutput;
};

TEST_F(MakeEmailFileTest, PacksTheProjectAndRemovesTheWorkFolder) {
    ASSERT_TRUE(Make()) << Read(fMail + "log");
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_TRUE(Read(fMail + "log").empty()) << Read(fMail + "log");
    ASSERT_EQ(Shell("unzip -l '" + fOutput + "'"), 0) << Output();
    EXPECT_NE(Output().find(" viewer\n"), std::string::npos) << Output();
    EXPECT_NE(Output().find(" " + EmailDataFileName() + "\n"), std::string::npos) << Output();
    ASSERT_EQ(Shell("unzip -t '" + fOutput + "'"), 0) << Output();
    // The receiver's run: the viewer gets the project's viewer file.
    ASSERT_EQ(Shell("TMPDIR='" + fMail + "run' '" + fOutput + "'"), 0) << Output();
    EXPECT_EQ(Read(fMail + "record"), EmailDataFileName() + "\n" + ViewerFileBytes());
    EXPECT_TRUE(fs::is_empty(fMail + "run"));
}

TEST_F(MakeEmailFileTest, FailuresTellTheUserAndLeaveNothingBehind) {
    enum Fault { kNoTempFolder, kTooManyPages, kNoViewer, kNoOutputFolder, kOutputIsAFolder };
    const struct {
        const char* fName;
        Fault fFault;
        const char* fMessage;
    } cases[] = {
        {"no temp folder", kNoTempFolder, "enough disk space"},
        {"too many pages", kTooManyPages, "Error loading project!"},
        {"no viewer", kNoViewer, "A required file is missing"},
        {"no output folder", kNoOutputFolder, "A required file is missing"},
        {"output is a folder", kOutputIsAFolder, "disk space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fName);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Script("messagebox ok\n");
        switch (c.fFault) {
        case kNoTempFolder: fPlaces.fTempFolder = fMail + "missing/"; break;
        case kTooManyPages:
            while (fProject->PaneCount() <= kViewerMostPages) fProject->AppendPane(std::make_unique<Pane>());
            break;
        case kNoViewer: fs::remove(fPlaces.fProgramFolder + kEmailViewerName); break;
        case kNoOutputFolder: fOutput = fMail + "gone/Card.run"; break;
        case kOutputIsAFolder: fs::create_directory(fOutput); break;
        }
        EXPECT_FALSE(Make());
        EXPECT_NE(Read(fMail + "log").find(c.fMessage), std::string::npos) << Read(fMail + "log");
        EXPECT_TRUE(TempFolderEmpty());
        EXPECT_FALSE(fs::is_regular_file(fOutput));
    }
}

// A builder that reports success but leaves a cut-off program.
class CuttingBuilder : public PlatformSelfExtractorBuilder {
public:
    int32_t Make(SelfExtractorContext& context, int32_t flags) override {
        const int32_t result = PlatformSelfExtractorBuilder::Make(context, flags);
        if (result == 0) fs::resize_file(context.fOutputPath, fs::file_size(context.fOutputPath) - 10);
        return result;
    }
};

TEST_F(MakeEmailFileTest, AProgramThatIsNotWholeIsRemovedAndTold) {
    Script("messagebox ok\n");
    PlatformZipLibrary zip;
    CuttingBuilder builder;
    EXPECT_FALSE(MakeEmailFileAs(nullptr, *fProject, kScreen, fOutput, fPlaces, zip, builder));
    EXPECT_NE(Read(fMail + "log").find("disk space"), std::string::npos) << Read(fMail + "log");
    EXPECT_FALSE(fs::exists(fOutput));
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(MakeEmailFileTest, NothingWithoutAskingOrWhenCancelled) {
    EXPECT_FALSE(MakeEmailFile(nullptr, *fProject, kScreen, false));
    Script("filedialog cancel\n");
    EXPECT_FALSE(MakeEmailFile(nullptr, *fProject, kScreen, true));
    EXPECT_NE(Read(fMail + "log").find("filedialog"), std::string::npos) << Read(fMail + "log");
    EXPECT_TRUE(TempFolderEmpty());
}

} // namespace
} // namespace zibs
