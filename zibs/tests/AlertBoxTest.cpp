/*
 * Runs message boxes without a user: each test writes the answers to a script file, shows the box,
 * and reads back from a log file what would have been on screen. The fixture points two
 * environment variables at files in a temporary folder, and the dialog layer has to be restarted
 * after each new script. The plain test at the end checks the pure mappings from code to style and
 * from button to answer, which need no files.
 */
#include "zibs/AlertBox.h"

#include "platform/DialogScript.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zibs {
namespace {

// 256 characters, a length the box refuses: text 225 below comes back empty.
const std::string kLong(256, 'x');
// The message texts come from zibs/AlertTexts.txt, compiled into this test;
// the title and an over-long text are added here.
const plat::StringResource kStrings[] = {
    {1, "Zibs"},
    {225, kLong.c_str()},
};
const plat::ResourceTable kTable{kStrings, 2, nullptr, 0, 0, 0};
// A static object, so the strings are registered before the first test runs.
const plat::ResourceRegistration kRegistration(kTable);

class AlertBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a literal pointer.
        char folder[] = "/tmp/alertboxXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        setenv("PC_DIALOG_SCRIPT", (fFolder + "/script").c_str(), 1);
        setenv("PC_DIALOG_LOG", (fFolder + "/log").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        std::remove((fFolder + "/script").c_str());
        std::remove((fFolder + "/log").c_str());
        // The folder goes last because std::remove deletes a directory only once it is empty.
        std::remove(fFolder.c_str());
    }
    void Script(const std::string& lines) {
        // The temporary stream closes at the end of this statement, so the lines are on disk
        // before the restart makes the dialog layer begin with them.
        std::ofstream(fFolder + "/script") << lines;
        plat::RestartDialogScript();
    }
    std::string Log() {
        std::ifstream in(fFolder + "/log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string fFolder;
};

TEST_F(AlertBoxTest, ShowsTextCaptionButtonsAndIcon) {
    Script("messagebox no\nmessagebox cancel\n");
    // Answers are used in script order: this box takes "no" and gives 2, the next takes "cancel"
    // and gives 3.
    EXPECT_EQ(AlertBox(200, 131).Show(), 2);
    EXPECT_EQ(AlertBox(224, 129).Show(), 3);
    const std::string log = Log();
    EXPECT_NE(log.find("icon=question buttons=yes-no caption=\"Zibs\" text=\"This project has been modified."),
              std::string::npos) << log;
    EXPECT_NE(log.find("icon=none buttons=ok-cancel caption=\"Zibs\" text=\"You don't have enough memory"),
              std::string::npos) << log;
}

TEST_F(AlertBoxTest, TextsOfTheTable) {
    EXPECT_STREQ(AlertBox(211, 128).Text(),
                 "A required file is missing. Please re-install Vantor/Zelko's Folivant, A Zib's Tale.");
    EXPECT_STREQ(AlertBox(219, 128).Text(), "Choose a Directory");
    Script("messagebox ok\n");
    EXPECT_EQ(AlertBox(219, 128).Show(), 1);
    EXPECT_NE(Log().find("icon=none buttons=ok"), std::string::npos) << Log();
}

TEST_F(AlertBoxTest, MissingOrTooLongTextsAreEmpty) {
    EXPECT_STREQ(AlertBox(201, 128).Text(), "");
    EXPECT_STREQ(AlertBox(225, 128).Text(), "");
    Script("messagebox ok\n");
    // A missing text does not stop the box: it is shown with an empty text and still returns the
    // scripted answer.
    EXPECT_EQ(AlertBox(201, 128).Show(), 1);
    EXPECT_NE(Log().find("icon=question buttons=ok caption=\"Zibs\" text=\"\""), std::string::npos) << Log();
}

TEST(AlertBox, StylesAndAnswers) {
    struct Case { int32_t code; int32_t id; int32_t style; };
    const Case cases[] = {
        {128, 203, AlertBox::kOk | AlertBox::kIconHand},
        {130, 206, AlertBox::kRetryCancel | AlertBox::kIconAsterisk},
        {132, 202, AlertBox::kYesNoCancel | AlertBox::kIconQuestion},
        {131, 212, AlertBox::kYesNo | AlertBox::kIconHand},
        {129, 219, AlertBox::kOkCancel},
        {128, 223, AlertBox::kIconHand},
        {128, 199, AlertBox::kOk},
        {0x24, 300, 0x24},
    };
    // The icon depends on the message as well as the code: code 128 gives the hand for 203 and 223
    // but no icon for 199. The code 0x24 comes back unchanged.
    for (const Case& c : cases) EXPECT_EQ(AlertBox::StyleFor(c.code, c.id), c.style) << c.id;
    EXPECT_EQ(AlertBox::AnswerFor(1), 1);
    // 2 gives 3 and 7 gives 2, the same answers the scripted "cancel" and "no" led to above; 1 and
    // 6 both give 1.
    EXPECT_EQ(AlertBox::AnswerFor(2), 3);
    EXPECT_EQ(AlertBox::AnswerFor(4), 4);
    EXPECT_EQ(AlertBox::AnswerFor(6), 1);
    EXPECT_EQ(AlertBox::AnswerFor(7), 2);
}

} // namespace
} // namespace zibs
