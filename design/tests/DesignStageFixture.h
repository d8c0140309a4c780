#pragma once
// Shared by the design layer's tests: the themed stage without thread on a
// hand-set clock, with an empty scene of the test's as its current scene
// (the buttons and tips live there; the stage's design scene is not started
// and only plays the sound effects), pictures the test makes, a file of
// silent sounds, script tables the test writes into a script file of
// number 0 (the design layout table is its entry 16), and the edition texts.
//
// The sounds asked for are seen on the design scene's effect channel: each
// sound of the file is its own id, so the channel's sound id tells which
// sound played last; a request that plays nothing leaves it as it was.
//
// The tests whose build names the sample disc's folder (PC_DISC_FOLDER) also
// get DiscDesignStageTest: the stage with the real design scene over the
// disc's content pack, started as the program starts it (at the program's
// size with the disc's design pictures, or at a size of the test's), and
// the helpers of the tests that drive that scene.
//
// Threads: the test's thread, the UI thread of the test program. The fixture
// owns the stage (which owns its scenes), the picture collection and a handle
// to each stored picture; the temporary folder goes when the test ends.

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEnclosure.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundResourceFile.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUPath.h"
#include "framework/DesignSceneServices.h"
#include "framework/VantorStage.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Clock.h"

#ifdef PC_DISC_FOLDER
#include "design/DesignScene.h"
#include "design/PaneSubScene.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureLoader.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/ContentCatalog.h"
#include "project/ProjectDocument.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace designtest {

// Hides the scene's child scenes hosted at the depth, as when the user
// closes them (the category page the design scene opens at its start would
// take the clicks of a test).
inline void HideHostedAt(MMBaseScene& scene, int32_t depth) {
    for (auto it = scene.Molecules().Begin(); it != scene.Molecules().End(); ++it) {
        auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
        if (host && host->EnclosureVisual() && host->EnclosureVisual()->Depth() == depth) {
            host->SetVisibility(MMVisual::kHidden);
        }
    }
}

inline uint32_t gClock = 0;
inline uint32_t HandClock() { return gClock; }
inline constexpr uint32_t kClockStart = 100000;

inline constexpr int16_t kPictureNumber = 5;
inline constexpr uint16_t kSoundNumber = 7;
inline constexpr int32_t kSoundCount = 16;
inline constexpr int32_t kStageWidth = 320;
inline constexpr int32_t kStageHeight = 240;

// Colours of test pictures and surfaces, as 0xRRGGBB.
namespace colors {
inline constexpr uint32_t kRed = 0xFF0000;
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kBlue = 0x0000FF;
inline constexpr uint32_t kYellow = 0xFFFF00;
inline constexpr uint32_t kCyan = 0x00FFFF;
inline constexpr uint32_t kMagenta = 0xFF00FF;
inline constexpr uint32_t kGrey = 0x808080;
inline constexpr uint32_t kWhite = 0xFFFFFF;
} // namespace colors

inline int32_t PictureID(int32_t slot) { return MakeResourceID(kPictureNumber, slot); }
inline int32_t SoundID(int32_t n) { return MakeResourceID(kSoundNumber, n); }

// Counts how often its commands ran.
struct Counter {
    void Hit() { ++fHits; }
    int32_t fHits = 0;
};

// One row of a script table, written cell by cell (little-endian).
class Row {
public:
    explicit Row(int32_t width) : fBytes(static_cast<size_t>(width), 0) {}
    Row& Long(int32_t column, int32_t value) {
        return Short(column, static_cast<int16_t>(value & 0xFFFF)).Short(column + 2, static_cast<int16_t>(value >> 16));
    }
    Row& Short(int32_t column, int32_t value) {
        fBytes.at(static_cast<size_t>(column)) = static_cast<uint8_t>(value & 0xFF);
        fBytes.at(static_cast<size_t>(column) + 1) = static_cast<uint8_t>((value >> 8) & 0xFF);
        return *this;
    }
    Row& Point(int32_t column, int32_t x, int32_t y) { return Short(column, x).Short(column + 2, y); }
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

// A table: its row width and rows.
struct Table {
    int32_t fWidth = 4;
    std::vector<Row> fRows;
};

// Writes a script file of number 0 whose entry n is tables[n]; the entries
// up to the highest are one-row tables of zeros unless given.
inline bool WriteTables(const UUDirectory& directory, const char* name, const std::map<int32_t, Table>& tables) {
    const int32_t entries = tables.empty() ? 1 : tables.rbegin()->first + 1;
    MMScriptFile file;
    if (!file.Create(directory, name, entries, 0)) return false;
    if (!(file.SetMacScript(MMScriptFile::kNoMacScript) && file.SetFormatCount(entries))) return false;
    std::vector<Table> all(static_cast<size_t>(entries));
    for (int32_t i = 0; i < entries; ++i) {
        auto it = tables.find(i);
        all[static_cast<size_t>(i)] = it != tables.end() ? it->second : Table{4, {Row(4)}};
        const Table& table = all[static_cast<size_t>(i)];
        if (!(file.SetFormatWidth(i, static_cast<uint16_t>(table.fWidth)) &&
              file.SetRowCount(i, static_cast<uint32_t>(table.fRows.size())) &&
              file.SetEntryFormat(i, static_cast<uint16_t>(i)))) {
            return false;
        }
    }
    if (!file.RewriteHeader()) return false;
    UURandomAccessStream& stream = file.Stream();
    for (int32_t i = 0; i < entries; ++i) {
        if (!file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell()))) return false;
        for (const Row& row : all[static_cast<size_t>(i)].fRows) {
            stream.WriteBytes(row.Bytes().data(), static_cast<int32_t>(row.Bytes().size()));
        }
    }
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}

// kSoundCount silent sounds of 100 ms.
inline bool WriteSounds(const UUDirectory& directory, const char* name) {
    MMSoundResourceFile file;
    if (!file.Create(directory, name, kSoundCount, kSoundNumber)) return false;
    for (int32_t i = 0; i < kSoundCount; ++i) {
        if (!(file.SetRateCode(i, 1) && file.SetSixteenBit(i, true) && file.SetStereo(i, true) &&
              file.SetStreamMode(i, 0) && file.SetEnvelopeMode(i, 0) && file.SetCompressed(i, false) &&
              file.SetEnvelopeSize(i, 0) && file.SetDecodedLength(i, 0))) {
            return false;
        }
    }
    if (!file.RewriteHeader()) return false;
    const std::vector<uint8_t> bytes(static_cast<size_t>(22050 / 10) * 4, 0);
    UURandomAccessStream& stream = file.Stream();
    for (int32_t i = 0; i < kSoundCount; ++i) {
        if (!file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell()))) return false;
        stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}

// The pixels (32-bit, blue green red alpha) of a width x height picture of
// one colour (0xRRGGBB): opaque (alpha 0) but for a clear margin of
// `margin` pixels around the middle.
inline std::vector<uint8_t> PictureBytes(int32_t width, int32_t height, uint32_t rgb, int32_t margin = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 4), 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &bytes[static_cast<size_t>((y * width + x) * 4)];
            p[0] = static_cast<uint8_t>(rgb);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb >> 16);
            const bool inside = x >= margin && y >= margin && x < width - margin && y < height - margin;
            p[3] = inside ? 0 : 255;
        }
    }
    return bytes;
}

// The design layout table's row 0: the tip size and the four default sounds
// of picture buttons.
inline Table LayoutTable(int16_t tipSize, int32_t enter, int32_t press, int32_t leave, int32_t release) {
    Row row(40);
    row.Short(12, tipSize).Long(24, enter).Long(28, press).Long(32, leave).Long(36, release);
    return Table{40, {row}};
}

class DesignStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        gClock = kClockStart;
        plat::SetMillisecondSourceForTesting(&HandClock);
        AFErrorState::Clear();
        ASSERT_TRUE(fDirectory.Set(fFolder.Path().c_str()));
        fPictures = std::make_unique<MMBitmapPictureCollection>(int16_t{16}, kPictureNumber);
        ASSERT_TRUE(WriteSounds(fDirectory, "sounds.mma"));
        ASSERT_NE(MMOpenSoundFile(fDirectory, "sounds.mma"), nullptr);
    }

    void TearDown() override {
        fHost.fStage.Reset(); // stops the scene: its molecules go
        fHandles.clear();
        fPictures.reset();
        MMDeleteAllScriptLoaders();
        MMSoundCollection::DeleteAll();
        plat::SetMillisecondSourceForTesting(nullptr);
        ::unsetenv("PC_SOUND_OUTPUT");
        AFErrorState::Clear();
    }

    // Writes and opens the tables (entry 16 is the design layout table).
    void OpenTables(const std::map<int32_t, Table>& tables) {
        const std::string name = "tables" + std::to_string(fTableFiles++) + ".mms";
        ASSERT_TRUE(WriteTables(fDirectory, name.c_str(), tables));
        ASSERT_NE(MMScriptLoader::Open(fDirectory, name.c_str()), nullptr);
    }

    // A width x height picture of one colour (red, green, blue) in the next
    // slot; a clear margin of `margin` pixels around an opaque middle.
    int32_t StorePicture(int32_t width, int32_t height, uint32_t rgb, int32_t margin = 0) {
        std::vector<uint8_t> bytes = PictureBytes(width, height, rgb, margin);
        const MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), kMMDepth32, bytes.data(), width * 4);
        MMPictureHandle handle = fPictures->StoreBitmapInFreeSlot(bitmap, nullptr);
        EXPECT_TRUE(handle.IsSet());
        fHandles.push_back(handle);
        return handle.GlobalID();
    }

    // The themed stage without thread, an empty scene started on it at full
    // ticks, at stage time 0. The scene has a black background at layer 0,
    // so that what goes from the stage is drawn over.
    void StartStage() {
        fStage = new VantorStage(&fHost, UUBox(0, 0, kStageWidth, kStageHeight),
                                 MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        fScene = new stagefixture::EmptyScene(fStage); // the stage deletes it
        new MMVisualMolecule(fScene, UUOwned<MMVisual>(new MMSolidBoxVisual(
                                         UUBox(0, 0, kStageWidth, kStageHeight), MMColor::MMColorFromRGB(0, 0, 0), 0)));
        stagefixture::StartToFullTicks(*fStage, fScene);
        AFErrorState::Clear(); // the test registers no cursors
    }

    // Advances the clock and ticks once.
    void TickAfter(int32_t ms) {
        gClock += static_cast<uint32_t>(ms);
        fStage->Tick();
    }
    // One mouse event and the tick that dispatches it; a second tick lets
    // the commands it posted run.
    void Mouse(int32_t x, int32_t y, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{x, y}, flags));
        TickAfter(10);
        TickAfter(10);
    }
    void Move(int32_t x, int32_t y) { Mouse(x, y, 0); }
    void Press(int32_t x, int32_t y) { Mouse(x, y, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld); }
    void Drag(int32_t x, int32_t y) { Mouse(x, y, MMStageEvent::kButtonHeld); }
    void Release(int32_t x, int32_t y) { Mouse(x, y, MMStageEvent::kButtonReleased); }
    void Click(int32_t x, int32_t y) {
        Press(x, y);
        Release(x, y);
    }

    // The sound the design scene's effect channel was last asked to play
    // (-1 before any); a marker set with ForgetSound stays when nothing
    // plays.
    MMSoundID LastSound() const {
        MMGenericSoundChannel* channel = fStage->DesignScene()->EffectChannel();
        return channel ? channel->SoundID() : -1;
    }
    // Plays a marker sound (the last one of the file), so that a request
    // that plays nothing shows as the marker.
    void ForgetSound() { fStage->DesignScene()->PlaySoundEffect(kMarkerSound); }
    static constexpr MMSoundID kMarkerSound = MakeResourceID(kSoundNumber, kSoundCount - 1);

    // The stage's pixel (red, green, blue) after a paint.
    uint32_t PixelAt(int32_t x, int32_t y) {
        MMBitmap image;
        EXPECT_TRUE(fStage->Offscreen()->GetBitmap(image));
        const uint8_t* p = image.PixelAddress(x, y);
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    void Paint() {
        fStage->Paint();
        TickAfter(1);
    }

    frameworktest::TempFolder fFolder;
    UUDirectory fDirectory;
    std::unique_ptr<MMBitmapPictureCollection> fPictures;
    std::vector<MMPictureHandle> fHandles;
    stagefixture::CountingHost fHost;
    VantorStage* fStage = nullptr; // owned by fHost
    stagefixture::EmptyScene* fScene = nullptr;
    int32_t fTableFiles = 0;
};

#ifdef PC_DISC_FOLDER

// --- The design scene over the sample disc ----------------------------------------------------

// The sample disc's content pack.
inline std::string DiscContentFolder() { return (std::filesystem::path(PC_DISC_FOLDER) / "Content").string(); }

// The folder whose packs the tests' design scene reads instead of the
// disc's content pack; empty: the disc's. DiscDesignStageTest empties it
// when the test ends.
inline std::string gCatalogFolder;

// The tests' design scene maker: the design scene over the catalog folder
// (null when the folder cannot be named).
inline DesignSceneServices* MakeDesignSceneOnDisc(MMStage* stage) {
    UUDirectory folder;
    const std::string path = gCatalogFolder.empty() ? DiscContentFolder() + "/" : gCatalogFolder;
    if (!folder.Set(path.c_str())) return nullptr;
    return new DesignScene(stage, std::make_unique<ContentCatalog>(folder));
}

// The design stage whose design scene is the real one over the sample
// disc's content pack (or the folder gCatalogFolder names), made as the
// program makes it; the disc's design pictures, effect sounds and edition
// texts when the test opens them.
class DiscDesignStageTest : public DesignStageTest {
protected:
    // The program's stage size.
    static constexpr int32_t kDiscStageWidth = 800;
    static constexpr int32_t kDiscStageHeight = 600;

    // The stage and its design scene go, then the scene's pictures, the
    // maker, the catalog folder and the edition texts.
    void TearDown() override {
        DesignStageTest::TearDown();
        fDesignPictures.reset();
        SetDesignSceneMaker(nullptr);
        gCatalogFolder.clear();
        fTexts.reset();
    }

    // Once the test's tables are open: the themed stage of the box without
    // thread, whose design scene is the scene over the catalog folder, the
    // scene not yet started. Call it inside ASSERT_NO_FATAL_FAILURE.
    void MakeDesignStage(const UUBox& stageBox) {
        ASSERT_TRUE(std::filesystem::exists(DiscContentFolder() + "/Basics/Basics.mms")) << DiscContentFolder();
        SetDesignSceneMaker(&MakeDesignSceneOnDisc);
        fStage = new VantorStage(&fHost, stageBox, MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        fDesign = dynamic_cast<DesignScene*>(fStage->DesignScene());
        ASSERT_NE(fDesign, nullptr);
    }
    // The stage made as MakeDesignStage makes it, and its design scene
    // started at full ticks as the program starts it (the start opens the
    // category page). Call it inside ASSERT_NO_FATAL_FAILURE.
    void StartDesignScene(const UUBox& stageBox) {
        ASSERT_NO_FATAL_FAILURE(MakeDesignStage(stageBox));
        stagefixture::StartToFullTicks(*fStage, fDesign);
    }
    // The themed stage of the program's size over the disc's content pack,
    // the scene's pictures (the panels, buttons and cells) from the disc,
    // the scene started at full ticks, and the category page the start
    // opened hidden, as when the user closes it (it would take the clicks).
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void StartDiscScene() {
        ASSERT_NO_FATAL_FAILURE(MakeDesignStage(UUBox(0, 0, kDiscStageWidth, kDiscStageHeight)));
        ASSERT_NO_FATAL_FAILURE(OpenDesignPictures());
        stagefixture::StartToFullTicks(*fStage, fDesign);
        HideChoicePages();
    }

    // The disc's design pictures: the panels, buttons, cells and the
    // selection frames' handles.
    void OpenDesignPictures() {
        UUDirectory disc;
        ASSERT_TRUE(disc.Set(PC_DISC_FOLDER "/"));
        fDesignPictures.reset(MMPictureLoader::Open(disc, "Design.mmp", false));
        ASSERT_NE(fDesignPictures, nullptr);
    }
    // The disc's effect sounds, which the design scene plays.
    static void OpenEffectSounds() {
        UUDirectory disc;
        ASSERT_TRUE(disc.Set(PC_DISC_FOLDER "/"));
        ASSERT_NE(MMOpenSoundFile(disc, "Effects.mma"), nullptr) << "the effect sounds";
    }
    // The disc's edition texts, in use until the test ends or resets them.
    void OpenDiscTexts() {
        std::ifstream in(std::string(PC_DISC_FOLDER) + "/System.txt", std::ios::binary);
        std::ostringstream texts;
        texts << in.rdbuf();
        ASSERT_FALSE(texts.str().empty());
        fTexts = std::make_unique<frameworktest::EditionTexts>(texts.str());
    }

    // The choice pages (the category page the start opened) hidden, as
    // when the user closes them.
    void HideChoicePages() { HideHostedAt(*fDesign, DesignScene::kChoicePageDepth); }
    // Lets the posted commands run (each may post the next).
    void RunCommands() {
        for (int i = 0; i < 8; ++i) TickAfter(10);
    }
    // The stage switches to an empty scene: the design scene stops.
    void LeaveDesignScene() {
        stagefixture::StartToFullTicks(*fStage, fScene = new stagefixture::EmptyScene(fStage));
    }

    // The first of the project type's ready-mades that is (or is not)
    // blank; null when there is none.
    const ReadyMadeShortFormInfo* ReadyMade(GlobalProjectID type, bool blank) const {
        ContentCatalog* catalog = fDesign->TheCatalog();
        UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
        if (catalog == nullptr || !catalog->ReadyMadesForProject(type, readyMades)) return nullptr;
        for (int32_t i = 0; i < readyMades.Count(); ++i) {
            if ((*readyMades.ItemAt(i))->fBlank == blank) return *readyMades.ItemAt(i);
        }
        return nullptr;
    }
    // A new project of the type on the paper, built from that ready-made
    // for the pane area, made current. Call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void ShowReadyMade(GlobalProjectID type, GlobalPaperID paper, bool blank = false) {
        const ContentCatalog* catalog = fDesign->TheCatalog();
        const ReadyMadeShortFormInfo* readyMade = ReadyMade(type, blank);
        ASSERT_NE(readyMade, nullptr);
        std::unique_ptr<ProjectDocument> document =
            ProjectDocument::BuildFromReadyMade(fDesign, catalog->FindProjectType(type), catalog->FindPaper(paper),
                                                readyMade, *catalog, fDesign->PaneSubScene()->PaneArea());
        ASSERT_NE(document, nullptr);
        fDesign->TakeDocument(std::move(document));
        ASSERT_NE(fDesign->Document(), nullptr);
        ASSERT_EQ(fDesign->Document()->ProjectID(), type);
    }
    // The sample birthday card (the default project type's designed
    // ready-made on the default paper) made current.
    void ShowBirthdayCard() {
        ShowReadyMade(DesignScene::kDefaultProjectType, DesignScene::kDefaultPaper);
    }

    // A stage point where the scene's mouse goes to the asset's molecule;
    // (-1, -1) when there is none.
    UUPoint PointOn(Asset* asset) {
        const UUBox box = asset->Molecule()->StageBox();
        for (int32_t y = box.fTop + box.Height() / 4; y < box.fBottom; y += 2) {
            for (int32_t x = box.fLeft + box.Width() / 4; x < box.fRight; x += 2) {
                const MMMouseTarget target = fDesign->InterpreterAt(MMStageEvent::Mouse(0, plat::Point{x, y}, 0));
                if (target.fInterpreter != nullptr &&
                    target.fInterpreter == reinterpret_cast<MMMouseInterpreter*>(asset->Molecule()->Interpreter())) {
                    return UUPoint(x, y);
                }
            }
        }
        return UUPoint(-1, -1);
    }

    std::unique_ptr<MMPictureLoader> fDesignPictures;
    std::unique_ptr<frameworktest::EditionTexts> fTexts;
    DesignScene* fDesign = nullptr; // the stage's design scene
};

#endif // PC_DISC_FOLDER

} // namespace designtest
