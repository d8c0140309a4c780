/*
 * Checks opening, reading, writing, seeking and error reporting of files on real files in a test
 * folder, then the disc file that prompts for its medium and tries again. The plain tests close or
 * leave the scope of a file before reading its contents back. The disc tests use a subclass that
 * makes the first reads fail with a device error and answers the prompt from a list, so the path
 * from failed read through prompt and reopening to the repeated read runs without a disc or a
 * user.
 */
#include "foundation/UUFile.h"

#include "foundation/tests/FolderFixture.h"
#include "platform/DialogScript.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using foundationtest::FolderFixture;

using UUFileTest = FolderFixture;

TEST_F(UUFileTest, ReadingAMissingFileGivesFileNotFound) {
    UUFile file(fDirectory, "missing.bin");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), 2);
    EXPECT_TRUE(file.IsReadOnly());
}

TEST_F(UUFileTest, ADirectoryThatDoesNotExistLeavesThePathEmpty) {
    UUDirectory missing((fPath + "/nowhere").c_str());
    UUFile file;
    // Even the mode that creates files does not create the folder, and the failed open leaves a
    // path that is not set.
    EXPECT_FALSE(file.Open(missing, "a.bin", kUUFileModeCreate));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Path().IsSet());
    EXPECT_NE(file.Error(), kUUErrorNone);
    EXPECT_FALSE(fs::exists(fPath + "/nowhere"));
}

TEST_F(UUFileTest, CreateEmptiesOpenAlwaysKeepsAndStartsAtZero) {
    WriteText("a.bin", "0123456789");
    {
        UUFile file(fDirectory, "a.bin", kUUFileModeOpenAlways);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.IsReadOnly());
        EXPECT_EQ(file.Tell(), 0);
        char buffer[4] = {};
        ASSERT_TRUE(file.ReadBytes(buffer, 4));
        EXPECT_EQ(std::string(buffer, 4), "0123");
        // Reading and writing share one position: after 4 bytes are read, the 2 written bytes
        // replace "45" and the rest of the file stays.
        ASSERT_TRUE(file.WriteBytes("ab", 2));
    }
    EXPECT_EQ(ReadText("a.bin"), "0123ab6789");
    {
        UUFile file(fDirectory, "a.bin", 7); // any mode above 1 opens always
        ASSERT_TRUE(file.IsOpen());
    }
    EXPECT_EQ(ReadText("a.bin"), "0123ab6789");
    {
        UUFile file(fDirectory, "a.bin", kUUFileModeCreate);
        ASSERT_TRUE(file.IsOpen());
    }
    EXPECT_EQ(ReadText("a.bin"), "");
    {
        UUFile file(fDirectory, "new.bin", kUUFileModeOpenAlways);
        EXPECT_TRUE(file.IsOpen());
    }
    EXPECT_TRUE(fs::exists(fPath + "/new.bin"));
}

TEST_F(UUFileTest, ShortReadSetsThirtyEightAndStopsLaterReads) {
    WriteText("short.bin", "II\x01\x02\x03");
    UUFile file(fDirectory, "short.bin");
    ASSERT_TRUE(file.ReadByteOrder());
    uint32_t value = 0xAAAAAAAAu;
    // The byte order mark takes two of the five bytes, so three are left for a long of four. The
    // error then sticks: the next read fails without touching its buffer, although it asks for one
    // byte only, and Tell gives -1.
    EXPECT_FALSE(file.ReadLongs(&value, 1));
    EXPECT_EQ(file.Error(), kUUErrorHandleEOF);
    uint8_t byte = 0xAA;
    EXPECT_FALSE(file.ReadBytes(&byte, 1));
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(file.Tell(), -1);
}

TEST_F(UUFileTest, WritingAReadOnlyFileFails) {
    WriteText("r.bin", "abc");
    UUFile file(fDirectory, "r.bin");
    EXPECT_FALSE(file.WriteBytes("x", 1));
    // The system's refusal also comes up short, and the short write is
    // stored last.
    EXPECT_EQ(file.Error(), kUUErrorWriteFault);
    EXPECT_EQ(ReadText("r.bin"), "abc");
}

TEST_F(UUFileTest, SeekTellAndTruncate) {
    UUFile file(fDirectory, "t.bin", kUUFileModeCreate);
    ASSERT_TRUE(file.WriteBytes("0123456789", 10));
    int32_t position = 0;
    EXPECT_TRUE(file.Seek(-3, kUUSeekEnd, &position));
    EXPECT_EQ(position, 7);
    EXPECT_TRUE(file.Seek(-2, kUUSeekCurrent, &position));
    EXPECT_EQ(position, 5);
    // Cuts at the current position, which the two seeks brought to 10 - 3 - 2 = 5.
    EXPECT_TRUE(file.Truncate());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText("t.bin"), "01234");

    ASSERT_TRUE(file.Open(fDirectory, "t.bin", kUUFileModeOpenAlways));
    EXPECT_FALSE(file.Seek(-1, kUUSeekBegin, &position));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(file.Error(), EINVAL);
    EXPECT_TRUE(file.Open(fDirectory, "t.bin", kUUFileModeRead)) << "Open clears the error";
    EXPECT_TRUE(file.IsReadOnly());
}

TEST_F(UUFileTest, ReopeningReleasesThePreviousHandle) {
    WriteText("x.bin", "x");
    auto openDescriptors = [] {
        // Counts the entries of the process's descriptor folder. Walking the folder opens a
        // descriptor of its own, but it is in both counts and cancels out. A handle kept by each
        // Open would raise the second count by 50.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    UUFile file;
    ASSERT_TRUE(file.Open(fDirectory, "x.bin", kUUFileModeRead));
    const auto before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(file.Open(fDirectory, "x.bin", kUUFileModeRead));
    }
    EXPECT_EQ(openDescriptors(), before);
}

// ----------------------------------------------------------------------------

// A disc file whose first reads fail as if the disc had been taken out, and
// whose prompt answers from a list (or, without one, shows the real box).
class EjectedCDFile : public UURecoverableCDFile {
public:
    EjectedCDFile(const UUDirectory& directory, const char* name, int failures)
        : UURecoverableCDFile(directory, name), fFailures(failures) {}

    std::vector<bool> fAnswers; // empty: the real message box
    int fPrompts = 0;
    std::function<void(int)> fOnPrompt;

protected:
    // Each planned failure moves the file by half the request before it reports an error, so a
    // retry that simply read on would return the wrong bytes. EIO is set last, to replace whatever
    // the partial read stored; it must differ from the end-of-file error, which does not prompt.
    bool ReadOnce(void* buffer, int32_t n) override {
        if (fFailures > 0) {
            --fFailures;
            // Half of the data arrives before the device fails.
            UURecoverableCDFile::ReadOnce(buffer, n / 2);
            SetError(EIO);
            return false;
        }
        return UURecoverableCDFile::ReadOnce(buffer, n);
    }
    bool AskForMedium() override {
        // Counted before the callback, which therefore sees 1 for the first prompt. The answers
        // repeat from the start when the list runs out, so a single true means OK every time.
        ++fPrompts;
        if (fOnPrompt) {
            fOnPrompt(fPrompts);
        }
        if (fAnswers.empty()) {
            return UURecoverableCDFile::AskForMedium();
        }
        return fAnswers[static_cast<size_t>(fPrompts - 1) % fAnswers.size()];
    }

private:
    int fFailures;
};

using UURecoverableCDFileTest = FolderFixture;

TEST_F(UURecoverableCDFileTest, ShortReadOfADamagedFileIsAnErrorNotAPrompt) {
    WriteText("cut.bin", "abc");
    EjectedCDFile file(fDirectory, "cut.bin", 0);
    file.fAnswers = {true}; // a prompt loop would never end
    char buffer[8];
    EXPECT_FALSE(file.Read(buffer, 8));
    EXPECT_EQ(file.Error(), kUUErrorHandleEOF);
    EXPECT_EQ(file.fPrompts, 0);
}

TEST_F(UURecoverableCDFileTest, OkReopensAndReadsAgainFromWhereTheReadStarted) {
    WriteText("disc.bin", "0123456789");
    EjectedCDFile file(fDirectory, "disc.bin", 2);
    file.fAnswers = {true};
    ASSERT_TRUE(file.Seek(2, kUUSeekBegin));
    char buffer[6] = {};
    // Starts at 2 and fails twice. The first failure leaves the file at 5, so "234567" comes out
    // only if the retry goes back to 2.
    EXPECT_TRUE(file.Read(buffer, 6));
    EXPECT_EQ(std::string(buffer, 6), "234567");
    EXPECT_EQ(file.fPrompts, 2);
    EXPECT_EQ(file.Tell(), 8);
}

TEST_F(UURecoverableCDFileTest, CancelKeepsTheReadsError) {
    WriteText("disc.bin", "0123456789");
    EjectedCDFile file(fDirectory, "disc.bin", 1);
    file.fAnswers = {false};
    char buffer[4];
    EXPECT_FALSE(file.Read(buffer, 4));
    EXPECT_EQ(file.Error(), EIO);
    EXPECT_EQ(file.fPrompts, 1);
}

TEST_F(UURecoverableCDFileTest, AsksAgainUntilTheFileIsBack) {
    WriteText("disc.bin", "0123456789");
    EjectedCDFile file(fDirectory, "disc.bin", 1);
    // Only one read fails, so the second prompt comes from the reopening: after the first OK the
    // name is still missing. The rename happens inside the second prompt, before its answer is
    // returned.
    file.fAnswers = {true};
    // The file disappears with the disc; it is back after the second answer.
    fs::rename(fPath + "/disc.bin", fPath + "/away.bin");
    file.fOnPrompt = [this](int prompt) {
        if (prompt == 2) {
            fs::rename(fPath + "/away.bin", fPath + "/disc.bin");
        }
    };
    char buffer[4];
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.fPrompts, 2);
}

TEST_F(UURecoverableCDFileTest, ThePromptIsAnOkCancelMessageBox) {
    WriteText("disc.bin", "0123456789");
    WriteText("script.txt", "messagebox ok\nmessagebox cancel\n");
    const std::string log = fPath + "/log.txt";
    ::setenv("PC_DIALOG_SCRIPT", (fPath + "/script.txt").c_str(), 1);
    ::setenv("PC_DIALOG_LOG", log.c_str(), 1);
    // Restarted after the variables are set, so that the script and log named above are used.
    plat::RestartDialogScript();

    EjectedCDFile file(fDirectory, "disc.bin", 2);
    EXPECT_STREQ(file.PromptText().Text(), "Reinsert the CD");
    EXPECT_STREQ(file.PromptCaption().Text(), "Missing CD");
    char buffer[4];
    // With no answers in the list the real box is shown. OK leads to the second planned failure,
    // and Cancel then ends the read with that error.
    EXPECT_FALSE(file.Read(buffer, 4)) << "OK, then Cancel";
    EXPECT_EQ(file.fPrompts, 2);
    EXPECT_EQ(file.Error(), EIO);

    ::unsetenv("PC_DIALOG_SCRIPT");
    ::unsetenv("PC_DIALOG_LOG");
    // Puts the dialogs back for later tests. Only EXPECT checks stand between the setup and here,
    // so a failed one does not skip this.
    plat::RestartDialogScript();
    const std::string logged = ReadText("log.txt");
    EXPECT_NE(logged.find("buttons=ok-cancel"), std::string::npos) << logged;
    EXPECT_NE(logged.find("caption=\"Missing CD\" text=\"Reinsert the CD\" -> ok"), std::string::npos) << logged;
    EXPECT_NE(logged.find("-> cancel"), std::string::npos) << logged;
}

} // namespace
