// tavik-pack runs as the build runs it: script entries placed by number in
// any order, the gaps left empty, and a number given twice refused with a
// message naming the line; read back through the first-generation loader.

#include "foundation/UUPath.h"
#include "tavik/engine/MMScriptTable.h"
#include "tools/tests/ToolTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TavikPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        fWork = tooltest::FreshTestFolder(PC_TEST_WORK_FOLDER);
    }
    void TearDown() override { tavik::MMScriptLoader::CloseAll(); }

    // Packs the manifest into GVT.MMS; true when the tool succeeded. Its
    // messages go to fMessages.
    bool Pack(const std::string& manifest) {
        tooltest::WriteFile(fWork / "gvt.manifest", manifest);
        const std::string command = std::string("'") + PC_TAVIK_PACK + "' '" + (fWork / "gvt.manifest").string() +
                                    "' '" + (fWork / "GVT.MMS").string() + "' 2> '" +
                                    (fWork / "messages.txt").string() + "'";
        const int status = std::system(command.c_str());
        fMessages = tooltest::ReadFile(fWork / "messages.txt");
        return status == 0;
    }

    fs::path fWork;
    std::string fMessages;
};

TEST_F(TavikPackTest, EntriesArePlacedByNumberInAnyOrder) {
    // Two blocks as two authors append them: the second goes back to a
    // number below the first block's.
    ASSERT_TRUE(Pack("kind script\n"
                     "at 6\n"
                     "text six\n"
                     "text seven\n"
                     "# the second block\n"
                     "at 2\n"
                     "text two\n"
                     "table 10\n"
                     "row s16:1 ref:6 u16:0 u16:0 u16:0\n"))
        << fMessages;
    UUDirectory folder((fWork.string() + "/").c_str());
    ASSERT_TRUE(tavik::MMScriptLoader::Open(folder, "GVT.MMS"));
    EXPECT_STREQ(tavik::ScriptText(2), "two");
    EXPECT_STREQ(tavik::ScriptText(6), "six");
    EXPECT_STREQ(tavik::ScriptText(7), "seven");
    EXPECT_STREQ(tavik::ScriptText(4), "") << "a gap is an empty entry";
    const tavik::MMScriptTable table(3, 10);
    ASSERT_EQ(table.CountRows(0, 0, 1), 1);
    EXPECT_EQ(table.ResourceIDAt(table.FindRow(0, 0, 0, 1), 2), 6);
    EXPECT_EQ(tavik::MMScriptTable(8, 10).CountRows(0, 0, 1), 0) << "past the last entry";
}

TEST_F(TavikPackTest, ANumberGivenTwiceIsRefused) {
    const std::vector<std::string> manifests = {
        "kind script\nat 3\ntext a\nat 3\ntext b\n",
        "kind script\nat 3\ntext a\ntext b\nat 2\ntext c\ntable 10\nrow s16:1 s32:0 u16:0 u16:0\n",
        "kind script\ntext zero\nat 0\nleaf\nshort 0 1\n",
    };
    for (const std::string& manifest : manifests) {
        SCOPED_TRACE(manifest);
        EXPECT_FALSE(Pack(manifest));
        EXPECT_NE(fMessages.find("is given twice"), std::string::npos) << fMessages;
        EXPECT_FALSE(fs::exists(fWork / "GVT.MMS")) << "no output is left behind";
    }
}

} // namespace
