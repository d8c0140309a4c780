#pragma once
// Shared by the tests of the script-built scenes: a writer of small Zibs
// script files (the version-7 container of tools/zibs-script-pack, written
// straight from the layout), a headless stage driven by hand with a clock
// the test advances, a picture collection of solid test pictures, the
// generated-picture collection of labelled buttons, scene services that
// record what the scenes ask of the program, and a scene that records the
// events its handler gets.
//
// Threads: the test's own thread, which stands in for the stage thread.
// Ownership: the fixture owns the host (which owns the stage and its
// scenes), the collections, the services and the script loader, and ends
// them after each test.

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMStageEvent.h"
#include "engine/tests/StageFixture.h"
#include "platform/Clock.h"
#include "platform/tests/ScopedEnvironment.h"
#include "zibs/Agent.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/SceneServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scenefixture {

using zibs::ScriptedLeafID;

// --- Writing leaves ---------------------------------------------------------------------------

// Leaves of one little-endian Zibs script file; a leaf is named by its entry
// index, and every reference maps to the index of the same number.
class LeafWriter {
public:
    // A typed leaf (10-byte rows); answers its index.
    int Typed() {
        fLeaves.push_back(Leaf{10, {}});
        return static_cast<int>(fLeaves.size()) - 1;
    }
    // A string-list leaf (4-byte rows).
    int Strings(const std::vector<std::string>& texts) {
        fLeaves.push_back(Leaf{4, {}});
        for (const std::string& text : texts) fLeaves.back().fRows.push_back(Row{0, {}, text, true});
        return static_cast<int>(fLeaves.size()) - 1;
    }

    void Short(int leaf, uint16_t tag, int16_t v) { Add(leaf, tag, {static_cast<uint16_t>(v)}); }
    void Byte(int leaf, uint16_t tag, uint8_t v) { Add(leaf, tag, {v}); }
    void Long(int leaf, uint16_t tag, int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        Add(leaf, tag, {static_cast<uint16_t>(u), static_cast<uint16_t>(u >> 16)});
    }
    void Point(int leaf, uint16_t tag, int16_t x, int16_t y) {
        Add(leaf, tag, {static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    }
    void BoxRow(int leaf, uint16_t tag, int16_t l, int16_t t, int16_t r, int16_t b) {
        Add(leaf, tag, {static_cast<uint16_t>(l), static_cast<uint16_t>(t), static_cast<uint16_t>(r),
                        static_cast<uint16_t>(b)});
    }
    void String(int leaf, uint16_t tag, const std::string& text) {
        fLeaves[static_cast<size_t>(leaf)].fRows.push_back(Row{tag, {0, 0}, text, true});
    }
    // A reference to another leaf (-1: none).
    void LeafRow(int leaf, uint16_t tag, int target) {
        Add(leaf, tag, {static_cast<uint16_t>(target < 0 ? 0xFFFF : target)});
    }

    // A colour leaf.
    int Color(int16_t red, int16_t green, int16_t blue) {
        const int leaf = Typed();
        Short(leaf, 0, red);
        Short(leaf, 1, green);
        Short(leaf, 2, blue);
        return leaf;
    }
    // A picture leaf.
    int Picture(int32_t pictureId, int16_t x, int16_t y, int32_t layer) {
        const int leaf = Typed();
        Long(leaf, 0, pictureId);
        Point(leaf, 1, x, y);
        Long(leaf, 2, layer);
        return leaf;
    }
    // A text leaf (face "Sans", size 14, black) at the anchor with a label
    // number (0: none given).
    int Text(const std::string& text, int16_t x, int16_t y, int16_t label = 0) {
        const int textList = Strings({text});
        const int face = Strings({"Sans"});
        const int color = Color(0, 0, 0);
        const int leaf = Typed();
        LeafRow(leaf, 0, textList);
        LeafRow(leaf, 1, face);
        Long(leaf, 2, 30000);
        Short(leaf, 3, 14);
        LeafRow(leaf, 4, color);
        Point(leaf, 5, x, y);
        if (label != 0) Short(leaf, 8, label);
        return leaf;
    }
    // A selector naming the item leaf under the tag.
    int Selector(uint16_t tag, int item) {
        const int leaf = Typed();
        LeafRow(leaf, tag, item);
        return leaf;
    }

    // Writes the file into the folder; the loader registers it under the
    // file number.
    std::unique_ptr<zibs::ScriptLoader> Write(const std::string& folder, const char* name, uint16_t fileNumber) {
        std::vector<uint8_t> b(16, 0);
        std::memcpy(b.data(), "ZURO 3 Script", 13);
        b.push_back('I');
        b.push_back('I');
        U16(b, 3);
        U32(b, 0);
        U16(b, fileNumber);
        U32(b, 0);
        U32(b, 0);
        const auto n = static_cast<uint32_t>(fLeaves.size());
        U16(b, n);
        const size_t offsets = b.size();
        for (uint32_t i = 0; i <= n; ++i) U32(b, 0);
        U16(b, 7);
        U16(b, 0xFFFF);
        U16(b, 0);
        for (uint32_t i = 0; i < n; ++i) U16(b, i);
        for (uint32_t i = 0; i < n; ++i) U16(b, i);
        for (uint32_t i = 0; i <= n; ++i) {
            const auto at = static_cast<uint32_t>(b.size());
            std::memcpy(b.data() + offsets + 4 * i, &at, 4);
            if (i < n) {
                const std::vector<uint8_t> entry = Entry(fLeaves[i]);
                b.insert(b.end(), entry.begin(), entry.end());
            }
        }
        std::FILE* file = std::fopen((folder + name).c_str(), "wb");
        if (file == nullptr) return nullptr;
        std::fwrite(b.data(), 1, b.size(), file);
        std::fclose(file);
        return zibs::ScriptLoader::Open(UUDirectory(folder.c_str()), name);
    }

private:
    struct Row {
        uint16_t fTag;
        std::vector<uint16_t> fWords;
        std::string fText;
        bool fHasText = false;
    };
    struct Leaf {
        int fWidth;
        std::vector<Row> fRows;
    };

    void Add(int leaf, uint16_t tag, std::vector<uint16_t> words) {
        fLeaves[static_cast<size_t>(leaf)].fRows.push_back(Row{tag, std::move(words), {}, false});
    }

    static void U16(std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void U32(std::vector<uint8_t>& b, uint32_t v) {
        U16(b, v & 0xFFFF);
        U16(b, v >> 16);
    }

    static std::vector<uint8_t> Entry(const Leaf& leaf) {
        std::vector<uint8_t> b;
        std::string pool;
        U32(b, static_cast<uint32_t>(leaf.fRows.size()));
        for (const Row& row : leaf.fRows) {
            std::vector<uint16_t> words = row.fWords;
            if (row.fHasText) {
                const auto offset = static_cast<uint32_t>(pool.size());
                pool += row.fText;
                pool += '\0';
                words = {static_cast<uint16_t>(offset), static_cast<uint16_t>(offset >> 16)};
            }
            if (leaf.fWidth == 10) {
                U16(b, row.fTag);
                words.resize(4, 0);
            } else {
                words.resize(2, 0);
            }
            for (uint16_t w : words) U16(b, w);
        }
        b.insert(b.end(), pool.begin(), pool.end());
        return b;
    }

    std::vector<Leaf> fLeaves;
};

// --- Services that record ------------------------------------------------------------------------

class RecordingServices : public zibs::SceneServices {
public:
    bool ConfirmQuit() override {
        ++fQuitQuestions;
        return fMayQuit;
    }
    MMBaseScene* StageScene(int32_t n) override { return n == fSceneNumber ? fScene : nullptr; }
    void SetStagePalette(const MMPalette256& palette) override {
        ++fPaletteChanges;
        fPalette = palette;
    }
    MMBitmapPictureCollection* GeneratedPictures() override { return fGenerated; }
    int32_t DefaultHorizontalAlignment() override { return 1; }
    int32_t DefaultVerticalAlignment() override { return 2; }
    void PlayEffect(int32_t sound) override { fSounds.push_back(sound); }

    bool fMayQuit = true;
    int fQuitQuestions = 0;
    int32_t fSceneNumber = -1;
    MMBaseScene* fScene = nullptr;
    int fPaletteChanges = 0;
    MMPalette256 fPalette{};
    MMBitmapPictureCollection* fGenerated = nullptr;
    std::vector<int32_t> fSounds;
};

// --- A scene that records its events ------------------------------------------------------------

struct Event {
    zibs::EventEnum fEvent;
    int32_t fValue;
    friend bool operator==(const Event&, const Event&) = default;
};

class RecordingScene : public zibs::BaseScene {
public:
    using BaseScene::BaseScene;
    void HandleEvent(zibs::EventEnum event, int32_t value) override {
        fEvents.push_back(Event{event, value});
        if (fPassOn) BaseScene::HandleEvent(event, value);
    }
    std::vector<Event> TakeEvents() { return std::exchange(fEvents, {}); }

    std::vector<Event> fEvents;
    bool fPassOn = true;
};

// --- The stage and its pictures ---------------------------------------------------------------

inline uint32_t gNow = 1000;
inline uint32_t TestClock() { return gNow; }

class SceneTest : public ::testing::Test {
protected:
    static constexpr int16_t kPictureFile = 0x2A;  // the test pictures' collection number
    static constexpr int16_t kGeneratedFile = static_cast<int16_t>(48879); // the program's number
    static constexpr uint16_t kScriptFile = 0x33;

    void SetUp() override {
        gNow = 1000;
        plat::SetMillisecondSourceForTesting(&TestClock);
        char folder[] = "/tmp/zibsscenesXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = std::string(folder) + "/";
        fPictures = std::make_unique<MMBitmapPictureCollection>(16, kPictureFile);
        fGenerated = std::make_unique<MMBitmapPictureCollection>(1024, kGeneratedFile);
        fServices.fGenerated = fGenerated.get();
        zibs::SetSceneServices(&fServices);
        fHost = std::make_unique<stagefixture::CountingHost>();
        new MMStage(fHost.get(), UUBox(0, 0, 640, 480), 32, MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_NE(Stage(), nullptr);
        ASSERT_TRUE(Stage()->HasOffscreen());
        fRed = AddPicture(0, 40, 20, 0xFF0000);
        fBlue = AddPicture(1, 40, 20, 0x0000FF);
        fScene = new RecordingScene(Stage(), zibs::BaseScene::kSceneThreadOrder);
    }
    void TearDown() override {
        fHost.reset(); // the stage and its scenes
        zibs::ClearLabelledPictures();
        zibs::SetSceneServices(nullptr);
        fGenerated.reset();
        fHandles.clear();
        fPictures.reset();
        fLoader.reset();
        MMDeleteAllScriptLoaders(); // animation scripts a test opened
        std::filesystem::remove_all(fFolder);
        plat::SetMillisecondSourceForTesting(nullptr);
    }

    MMStage* Stage() const { return fHost->fStage.Get(); }

    // A solid picture of the size and colour (0xRRGGBB) in slot `slot`;
    // answers its identifier.
    int32_t AddPicture(int32_t slot, int32_t width, int32_t height, uint32_t rgb,
                       const MMPalette256* palette = nullptr) {
        zibs::ArtistAgent artist;
        WinMMOffscreenSurface* surface = artist.CreateSurfaceFilled(
            zibs::Size(width, height), MMColor::MMColorFromRGB(static_cast<uint8_t>(rgb >> 16),
                                                               static_cast<uint8_t>(rgb >> 8),
                                                               static_cast<uint8_t>(rgb)));
        EXPECT_NE(surface, nullptr);
        zibs::BitmapAgent pixels;
        const MMBitmap bitmap = pixels.FromSurface(*surface);
        fHandles.push_back(fPictures->StoreBitmap(slot, bitmap, palette));
        EXPECT_TRUE(fHandles.back().IsSet());
        return MakeResourceID(kPictureFile, slot);
    }

    // Writes the leaves and registers the file.
    void WriteLeaves() {
        fLoader = fLeaves.Write(fFolder, "scene.mms", kScriptFile);
        ASSERT_NE(fLoader, nullptr);
    }
    static ScriptedLeafID Id(int leaf) { return zibs::MakeLeafID(kScriptFile, static_cast<uint16_t>(leaf)); }

    // A push-button leaf at layer 200; a highlighted picture of -1 leaves
    // tag 1 out.
    int ButtonLeaf(int32_t normal, int32_t highlighted, const std::string& label, int16_t x, int16_t y,
                   int32_t event = 40, int32_t value = 7) {
        const int button = fLeaves.Typed();
        fLeaves.Long(button, 0, normal);
        if (highlighted != -1) fLeaves.Long(button, 1, highlighted);
        fLeaves.String(button, 2, label);
        fLeaves.Point(button, 3, x, y);
        fLeaves.Long(button, 4, 200);
        fLeaves.Long(button, 5, event);
        fLeaves.Long(button, 6, value);
        return button;
    }
    // A shift hot-spot leaf of the red picture at layer 200.
    int ShiftHotSpotLeaf(int16_t x, int16_t y, int32_t event, int32_t value, int16_t dx, int16_t dy) {
        const int shift = fLeaves.Typed();
        fLeaves.Long(shift, 0, fRed);
        fLeaves.Point(shift, 1, x, y);
        fLeaves.Long(shift, 2, 200);
        fLeaves.Long(shift, 3, event);
        fLeaves.Long(shift, 4, value);
        fLeaves.Point(shift, 5, dx, dy);
        return shift;
    }
    // A pop-up leaf from 0 to 100 in steps of 10 over the cell box (400, 50,
    // 440, 66), margin 1, layer 300: black on white, highlighted white on
    // navy, a grey frame; sounds 901 and 902 on entering and leaving.
    int PopUpLeaf(int32_t tag) {
        auto& w = fLeaves;
        const int popUp = w.Typed();
        w.Long(popUp, 0, tag);
        w.Long(popUp, 1, 0);
        w.Long(popUp, 2, 100);
        w.Long(popUp, 3, 10);
        w.Long(popUp, 4, 300);
        w.LeafRow(popUp, 5, w.Strings({"Sans"}));
        w.Short(popUp, 6, 12);
        w.Short(popUp, 7, 2);
        w.BoxRow(popUp, 8, 400, 50, 440, 66);
        w.Short(popUp, 9, 1);
        w.LeafRow(popUp, 10, w.Color(128, 128, 128));
        w.LeafRow(popUp, 11, w.Color(0, 0, 0));
        w.LeafRow(popUp, 12, w.Color(255, 255, 255));
        w.LeafRow(popUp, 13, w.Color(255, 255, 255));
        w.LeafRow(popUp, 14, w.Color(0, 0, 128));
        w.Long(popUp, 15, 901);
        w.Long(popUp, 16, 902);
        return popUp;
    }

    // Starts the scene and brings the stage to full ticks.
    void StartScene(MMBaseScene* scene) { stagefixture::StartToFullTicks(*Stage(), scene); }

    // One full tick with the clock moved on by ms first.
    void Tick(uint32_t ms = 1) {
        gNow += ms;
        Stage()->Tick();
    }
    // A mouse event at the point, then a tick that handles it.
    void Mouse(int32_t x, int32_t y, int32_t flags) {
        Stage()->PostInput(MMStageEvent::Mouse(static_cast<int32_t>(gNow), plat::Point{x, y}, flags));
        Tick();
    }
    void Click(int32_t x, int32_t y) {
        Mouse(x, y, 0);
        Mouse(x, y, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
        Mouse(x, y, MMStageEvent::kButtonReleased);
    }

    testsupport::ScopedEnvironment fNoSound{"PC_SOUND_OUTPUT", "none"};
    std::string fFolder;
    std::unique_ptr<MMBitmapPictureCollection> fPictures;
    std::unique_ptr<MMBitmapPictureCollection> fGenerated;
    std::vector<MMPictureHandle> fHandles;
    RecordingServices fServices;
    std::unique_ptr<stagefixture::CountingHost> fHost;
    LeafWriter fLeaves;
    std::unique_ptr<zibs::ScriptLoader> fLoader;
    // Two 40 x 20 pictures, and a scene not yet started (the stage owns it).
    int32_t fRed = -1;
    int32_t fBlue = -1;
    RecordingScene* fScene = nullptr;
};

} // namespace scenefixture
