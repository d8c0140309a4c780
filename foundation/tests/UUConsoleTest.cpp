#include "foundation/UUConsole.h"

#include "foundation/tests/FolderFixture.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A console that keeps what it was asked to print.
class RecordingConsole : public UUConsole {
public:
    void Print(const char* text) override { fPrinted.push_back(text ? text : "<null>"); }
    std::vector<std::string> fPrinted;
};

class UUConsoleTest : public foundationtest::FolderFixture {
protected:
    void TearDown() override {
        plat::SetActiveCodePage(plat::kCodePageWestern);
        FolderFixture::TearDown();
    }
};

TEST_F(UUConsoleTest, PrintfFormatsAndPrintsOnce) {
    RecordingConsole console;
    console.Printf("%s=%d, %04x", "count", -7, 0xBEEFu);
    console.Printf("%s", "");
    ASSERT_EQ(console.fPrinted.size(), 2u);
    EXPECT_EQ(console.fPrinted[0], "count=-7, beef");
    EXPECT_EQ(console.fPrinted[1], "");
}

TEST_F(UUConsoleTest, PrintfNeverOverrunsItsBufferAndCutsOnlyWholeCharacters) {
    // A text of any length stops at the buffer's last byte before the zero.
    RecordingConsole console;
    const std::string longText(5000, 'x');
    console.Printf("<%s>", longText.c_str());
    ASSERT_EQ(console.fPrinted.size(), 1u);
    EXPECT_EQ(console.fPrinted[0], "<" + std::string(UUConsole::kPrintfCapacity - 2, 'x'));

    // In a double-byte page a character cut in two by the buffer's end goes
    // whole. After "ab" the pairs put a lead byte at the last place before
    // the zero; after "a" a pair ends exactly there.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    std::string pairs;
    for (int i = 0; i < 600; ++i) pairs += "\x82\xa0";
    constexpr size_t kRoom = UUConsole::kPrintfCapacity - 1;
    console.fPrinted.clear();
    console.Printf("ab%s", pairs.c_str());
    console.Printf("a%s", pairs.c_str());
    ASSERT_EQ(console.fPrinted.size(), 2u);
    EXPECT_EQ(console.fPrinted[0], "ab" + pairs.substr(0, kRoom - 3)) << "the lone lead byte is dropped";
    EXPECT_EQ(console.fPrinted[1], "a" + pairs.substr(0, kRoom - 1)) << "nothing to drop";
}

TEST_F(UUConsoleTest, LogFileAppendsOrStartsAfreshAndWritesTheBytesAsTheyAre) {
    struct Case {
        bool append;
        const char* expected;
    };
    for (const Case& c : {Case{false, "one\ntwo"}, Case{true, "old log\none\ntwo"}}) {
        WriteText("console.log", "old log\n");
        {
            UULogFileConsole console(fDirectory, "console.log", c.append);
            ASSERT_TRUE(console.IsOpen());
            console.Print("one\n");
            console.Printf("%s", "two");
            console.Print(nullptr);
        }
        // No terminating zero and no added line end.
        EXPECT_EQ(ReadText("console.log"), c.expected) << "append " << c.append;
    }
}

TEST_F(UUConsoleTest, LogFileIsMadeWhenMissingAndAConsoleWithoutFileWritesNothing) {
    {
        UULogFileConsole console(fDirectory, "new.log", true);
        console.Print("first");
    }
    EXPECT_EQ(ReadText("new.log"), "first");

    UULogFileConsole nowhere(UUDirectory((fPath + "/missing/").c_str()), "x.log", false);
    EXPECT_FALSE(nowhere.IsOpen());
    nowhere.Print("lost");
}

TEST_F(UUConsoleTest, StandardStreamConsoleWritesWithAndWithoutStream) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    {
        UUStandardFileIOConsole console(stream);
        console.Print("abc");
        console.Printf(" %d", 12);
        console.Print(nullptr);
    }
    // The console does not own the stream: it is still open here.
    std::rewind(stream);
    char read[16] = {};
    EXPECT_EQ(std::fread(read, 1, sizeof read - 1, stream), 6u);
    EXPECT_STREQ(read, "abc 12");
    std::fclose(stream);

    UUStandardFileIOConsole none(nullptr);
    none.Print("nothing");
    none.Printf("%s", "nothing");
}

TEST_F(UUConsoleTest, MonitorConsoleWritesToStandardErrorAndDebugOutputGoesNowhere) {
    testing::internal::CaptureStderr();
    {
        WinUUMonoMonitorConsole monitor;
        EXPECT_EQ(monitor.Stream(), stderr);
        monitor.Print("monitor line\n");
        monitor.Printf("%s %d\n", "value", 3);
    }
    const std::string longText(20000, 'y');
    UUDebugOutput("to the debug monitor");
    UUDebugOutput(longText.c_str());
    UUDebugOutput(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "monitor line\nvalue 3\n");
    // The standard error stream stays usable after the console is gone.
    EXPECT_NE(std::fputs("", stderr), EOF);
}

} // namespace
