#include "tavik/IdeaDirectoryManager.h"

#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using tavik::IdeaDirectoryManager;

class IdeaDirectoryManagerTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        taviktest::TempFolder::SetUp();
        for (const std::string& name : {std::string("idea1.txt"), std::string("idea2.txt"), std::string("IDEA3.txt"),
                                        std::string("notes.txt"), fLongName})
            std::ofstream(fPath + name) << "x";
        std::filesystem::create_directory(fPath + "idea-folder");
    }

    // A name longer than any fixed field would hold.
    const std::string fLongName = std::string(100, 'a') + "-idea-" + std::string(100, 'b') + ".txt";
};

TEST_F(IdeaDirectoryManagerTest, EveryNameIsDealtOnceARound) {
    IdeaDirectoryManager ideas;
    ASSERT_TRUE(ideas.Scan(fFolder, "idea"));
    // Case-sensitive, files only, long names whole.
    ASSERT_EQ(ideas.Count(), 3);
    const std::multiset<std::string> all = {"idea1.txt", "idea2.txt", fLongName};

    EXPECT_TRUE(ideas.HasUnused());
    // Each round deals every name once; the pick after the last one starts
    // the next round.
    for (int round = 0; round < 40; ++round) {
        std::multiset<std::string> dealt;
        for (int i = 0; i < 3; ++i) dealt.insert(ideas.PickRandom());
        EXPECT_EQ(dealt, all) << "round " << round;
        EXPECT_FALSE(ideas.HasUnused());
    }
    EXPECT_EQ(all.count(ideas.PickRandom()), 1u);
    EXPECT_TRUE(ideas.HasUnused());
    std::set<std::string> firstPicks;
    for (int i = 0; i < 40; ++i) {
        ideas.ResetUsed();
        firstPicks.insert(ideas.PickRandom());
    }
    EXPECT_GT(firstPicks.size(), 1u) << "the order is not random";

    // A second scan adds to the first.
    EXPECT_TRUE(ideas.Scan(fFolder, "IDEA"));
    EXPECT_EQ(ideas.Count(), 4);
    ideas.Clear();
    EXPECT_EQ(ideas.Count(), 0);
    EXPECT_FALSE(ideas.HasUnused());
}

TEST_F(IdeaDirectoryManagerTest, NothingToDealIsReported) {
    IdeaDirectoryManager ideas;
    EXPECT_FALSE(ideas.Scan(fFolder, "nothing like it"));
    EXPECT_EQ(ideas.Count(), 0);
    EXPECT_EQ(ideas.PickRandom(), ""); // no endless search in an empty list
    UUDirectory missing;
    ASSERT_TRUE(missing.Set((fPath + "idea-folder/").c_str()));
    std::filesystem::remove(fPath + "idea-folder");
    EXPECT_FALSE(ideas.Scan(missing, ""));
    // An empty pattern takes every file.
    EXPECT_TRUE(ideas.Scan(fFolder, ""));
    EXPECT_EQ(ideas.Count(), 5);
}

} // namespace
