// The animation leaves of a Zibs script file served to the engine as script
// tables: the disc's sample in both byte orders gives the same tables, and
// a leaf too short for its rows, or no longer registered, loads empty.

#include "zibs/ScriptAnimations.h"

#include "engine/MMAnimation.h"
#include "engine/MMScriptFile.h"
#include "foundation/MMResourceID.h"
#include "platform/Folders.h"
#include "zibs/ScriptLeaf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zibs {
namespace {

using Context = MMScriptedAnimationContext;

// The sample scene's leaf and the rows of its scroll-bar leaf (data/zibs/
// sample.manifest).
constexpr uint16_t kSampleScene = 9;
constexpr int16_t kScrollBarTag = 9;
constexpr int32_t kPictureFile = 300;

// Every field of a table as 16-bit units, then its text area's first text.
std::vector<uint16_t> Units(const MMScriptTable& table) {
    std::vector<uint16_t> units;
    for (int32_t row = 0; row < table.RowCount(); ++row)
        for (int32_t column = 0; column < table.RowWidth(); column += 2) units.push_back(table.UShortAt(row, column));
    return units;
}

class ScriptAnimationsTest : public ::testing::Test {
protected:
    void TearDown() override {
        delete fCollection;
        fLoader.reset();
    }
    void Open(const char* name) {
        delete fCollection;
        fCollection = nullptr;
        fLoader.reset();
        const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
        ASSERT_TRUE(std::filesystem::exists(folder + name)) << "build the target disc first";
        fLoader = ScriptLoader::Open(UUDirectory(folder.c_str()), name);
        ASSERT_NE(fLoader, nullptr);
        fCollection = RegisterScriptAnimations(fLoader->FileNumber());
        ASSERT_NE(fCollection, nullptr);
    }
    // The scroll bar's thumb script, reached from the scene leaf.
    static ScriptedLeafID ThumbScript() {
        const SceneLeaf scene(MakeLeafID(0, kSampleScene));
        const TypedLeaf bar(scene.FindRowResourceID(kScrollBarTag, 0, 0), 0);
        return bar.FindRowResourceID(0, 0, 0);
    }

    std::unique_ptr<ScriptLoader> fLoader;
    ScriptAnimationCollection* fCollection = nullptr;
};

TEST_F(ScriptAnimationsTest, TheSampleInBothByteOrdersGivesTheSameAnimationTables) {
    std::vector<uint16_t> first;
    for (const char* name : {"Sample.mms", "Sample-MM.mms"}) {
        SCOPED_TRACE(name);
        Open(name);
        const ScriptedLeafID thumb = ThumbScript();
        ASSERT_NE(thumb, kNoLeaf);
        EXPECT_EQ(MMScriptCollectionFromID(thumb), fCollection);
        const MMScriptTable table(thumb);
        EXPECT_EQ(table.ID(), thumb);
        EXPECT_EQ(table.RowWidth(), 10);
        EXPECT_EQ(table.EntryCount(), fLoader->File().EntryCount());
        ASSERT_GT(table.RowCount(), 100);
        // One layer, then the resting look: frame 1, placed, its picture.
        EXPECT_EQ(table.UShortAt(0, 0), Context::kTagLayerCount);
        EXPECT_EQ(table.UShortAt(0, 2), 1);
        EXPECT_EQ(table.UShortAt(1, 0), Context::kTagFrame);
        EXPECT_EQ(table.UShortAt(1, 2), 1);
        EXPECT_EQ(table.UShortAt(3, 0), Context::kTagPicture);
        EXPECT_EQ(table.LongAt(3, 2), MakeResourceID(kPictureFile, 15));
        // A frame that posts its cue: label 5 posts 32.
        const int32_t frame5 = table.FindRow(0, 2, 0, 5);
        ASSERT_GE(frame5, 0);
        EXPECT_EQ(table.UShortAt(frame5 + 3, 0), Context::kTagPostCommand);
        EXPECT_EQ(table.UShortAt(frame5 + 3, 2), 32);
        if (first.empty()) first = Units(table);
        else EXPECT_EQ(Units(table), first);
    }
}

TEST_F(ScriptAnimationsTest, LeavesThatAreNoAnimationsAndClosedFilesLoadEmpty) {
    Open("Sample.mms");
    // A string list too short for one row (the face, entry 5), an index past
    // the file.
    const MMScriptTable strings(MakeLeafID(0, 5));
    EXPECT_EQ(strings.RowCount(), 0);
    const MMScriptTable past(MakeLeafID(0, 5000));
    EXPECT_EQ(past.RowCount(), 0);
    EXPECT_EQ(past.ID(), MakeLeafID(0, 5000));
    // A second collection of the number, or one without a Zibs file, is
    // refused.
    EXPECT_EQ(RegisterScriptAnimations(fLoader->FileNumber()), nullptr);
    EXPECT_EQ(RegisterScriptAnimations(4321), nullptr);
    // The Zibs file closed: the collection answers empty tables.
    const ScriptedLeafID thumb = ThumbScript();
    fLoader.reset();
    const MMScriptTable closed(thumb);
    EXPECT_EQ(closed.RowCount(), 0);
    EXPECT_EQ(closed.Size(), 0);
    // Deleting the collection leaves the engine's number free.
    delete fCollection;
    fCollection = nullptr;
    EXPECT_EQ(MMScriptCollectionFromID(thumb), nullptr);
}

} // namespace
} // namespace zibs
