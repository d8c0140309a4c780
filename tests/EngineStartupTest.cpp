// Engine start-up and shut-down over the sample disc as the build leaves it:
// the disc is found by its label, every listed file opens, the sound engine
// gets its pulse-task manager, and shut-down closes everything again. The
// failures: a listed file on no search-path folder, a file that is not of its
// kind.

#include "engine/MMEngine.h"

#include "engine/MMPictureCollection.h"
#include "engine/MMSoundLoader.h"
#include "foundation/AFErrorState.h"
#include "engine/MMBlobFile.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "foundation/AFPulseTask.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUPath.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kDisc = PC_DISC_FOLDER;

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "engine-startup-XXXXXX").string();
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(fPath, ignored);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

class EngineStartupTest : public ::testing::Test {
protected:
    void TearDown() override {
        MMEngineShutdown();
        plat::ClearTestVolumes();
        AFErrorState::Clear();
    }
};

template <typename T>
int32_t CountRegistered(const MMCollectionRegistry<T>& registry) {
    int32_t n = 0;
    while (registry.Nth(n)) {
        ++n;
    }
    return n;
}

// The open collections of the four kinds.
int32_t OpenCollections() {
    return CountRegistered(gScriptRegistry) + CountRegistered(gPictureRegistry) + CountRegistered(gSoundRegistry) +
           CountRegistered(gBlobRegistry);
}

TEST_F(EngineStartupTest, FindsTheDiscByItsLabelAndOpensEveryListedFile) {
    plat::AddTestVolume("PCSAMPLE", kDisc);
    const int32_t before = OpenCollections();

    ASSERT_TRUE(MMEngineStartup()) << AFErrorState::Code();
    EXPECT_FALSE(AFErrorState::IsErrorPending());

    // Program folder first, then the disc; the files come from the disc.
    UUDirectory program;
    ASSERT_TRUE(UUGetProgramDirectory(program));
    EXPECT_EQ(MMProgramDirectory(), program);
    EXPECT_EQ(std::string(MMDataDiscDirectory().Text()), kDisc + "/");
    const UUDirectory* found = MMFindInSearchPath("Sample.mmp");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &MMDataDiscDirectory());
    EXPECT_EQ(MMFindInSearchPath("NoSuchFile.mmp"), nullptr);

    // Script, picture, sound and blob file: four more collections; the item
    // after the picture list's gap was never looked for.
    EXPECT_EQ(OpenCollections(), before + 4);
    ASSERT_NE(MMSecondPulseTaskManager(), nullptr);
    EXPECT_TRUE(MMSecondPulseTaskManager()->IsRunning());
    EXPECT_TRUE(MMFirstPulseTaskManager()->IsRunning());
    EXPECT_EQ(gSoundPulseTaskManager.load(), MMSecondPulseTaskManager());

    MMEngineShutdown();
    EXPECT_EQ(OpenCollections(), before);
    EXPECT_EQ(MMFirstPulseTaskManager(), nullptr);
    EXPECT_EQ(MMSecondPulseTaskManager(), nullptr);
    EXPECT_EQ(gSoundPulseTaskManager.load(), nullptr);
    EXPECT_EQ(MMFindInSearchPath("Sample.mmp"), nullptr);

    // A second shut-down, and a second start-up, work as the first.
    MMEngineShutdown();
    ASSERT_TRUE(MMEngineStartup());
    EXPECT_EQ(OpenCollections(), before + 4);
}

TEST_F(EngineStartupTest, WithoutTheDiscAListedFileIsNotFound) {
    const int32_t before = OpenCollections();
    EXPECT_FALSE(MMEngineStartup());
    ASSERT_TRUE(AFErrorState::IsErrorPending());
    EXPECT_EQ(AFErrorState::Code(), 34); // the script file is looked for first
    EXPECT_FALSE(MMDataDiscDirectory().IsSet());
    EXPECT_EQ(OpenCollections(), before);
    EXPECT_EQ(MMSecondPulseTaskManager(), nullptr);
}

TEST_F(EngineStartupTest, AFileOfTheWrongKindClosesWhatWasOpened) {
    // A disc whose picture file is really the sound file: the script file
    // opens, the picture file is refused, and the script file is closed again.
    TempFolder disc;
    ASSERT_FALSE(disc.Path().empty());
    for (const char* name : {"Sample.mms", "Sample.mma", "Sample.mmb"}) {
        fs::copy_file(kDisc + "/" + name, disc.Path() + "/" + name);
    }
    fs::copy_file(kDisc + "/Sample.mma", disc.Path() + "/Sample.mmp");
    plat::AddTestVolume("PCSAMPLE", disc.Path());
    const int32_t before = OpenCollections();

    EXPECT_FALSE(MMEngineStartup());
    ASSERT_TRUE(AFErrorState::IsErrorPending());
    EXPECT_NE(AFErrorState::Code(), 4); // found, but not a picture file
    EXPECT_EQ(OpenCollections(), before);
    EXPECT_EQ(MMSecondPulseTaskManager(), nullptr);
}

TEST_F(EngineStartupTest, ListedFilesAndTheDiscLabelComeFromTheStringResources) {
    UUPathName name;
    ASSERT_TRUE(MMFindListedFile(kMMPictureFileList, 0, name));
    EXPECT_STREQ(name.Text(), "Sample.mmp");
    EXPECT_FALSE(MMFindListedFile(kMMPictureFileList, 1, name));
    EXPECT_FALSE(name.IsSet());
    ASSERT_TRUE(MMFindListedFile(kMMPictureFileList, 2, name)); // behind the gap
    EXPECT_FALSE(MMFindListedFile(kMMBlobFileList, 1, name));

    UUDirectory root;
    EXPECT_FALSE(MMFindDataDisc(root));
    plat::AddTestVolume("PCSAMPLE", kDisc);
    ASSERT_TRUE(MMFindDataDisc(root));
    EXPECT_EQ(std::string(root.Text()), kDisc + "/");
}

} // namespace
