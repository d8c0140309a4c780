#pragma once
// Shared by the tests of the tool palettes, the text frame and the text
// palettes: assets of one kind on a free-standing pane, a host standing in
// for the pane sub-scene and the design scene around it, the hooks the
// tool bar would give (sounds and undo snapshots, counted or logged), the
// rows of the palettes' button and toggle descriptions and the colour
// table, the handle pictures of the selection frames, and stage fixtures
// with the pane: one with a palette hosted where the tool bar would put it,
// one with the pane shown in its window.
//
// Threads: the thread that runs the stage of the test.
// Ownership: plain test objects; the host and the hooks point to what the
// test keeps (scene, enclosure, log, counter), which outlive them. The
// fixtures own the pane, the pane's window, the assets' molecules and the
// palette's host.

#include "design/ManipulatorMolecule.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMColor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMVisual.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "foundation/AFCallback.h"
#include "foundation/MMCommand.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/BoxMapping.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace palettetest {

// Every class key names a class of the kind, located by its own box.
class ClassesOfKind : public AssetClassDirectory {
public:
    explicit ClassesOfKind(int32_t kind) : fKind(kind) {}
    bool FindClass(int32_t, AssetClassFacts& facts) const override {
        facts.fKind = fKind;
        facts.fLocationMode = Asset::kLocationOwnBox;
        return true;
    }

private:
    int32_t fKind;
};

// A clip-art asset that draws a red box.
class BoxAsset : public Asset {
public:
    BoxAsset(ProjectPane& pane, const AssetFields& fields) : Asset(pane, kAssetKindClipArt, fields) {}
    void Draw(MMSurface& surface, const UUBox& box, int32_t) const override {
        surface.FillBox(box, MMColor::MMColorFromRGB(255, 0, 0));
    }
};

// Box assets as the clip-art kind of the asset factory; true when
// registered (AssetFactory::Unregister ends it).
inline bool RegisterBoxAssets() {
    AssetKindMakers makers;
    makers.fCreate = [](ProjectPane& pane, const AssetFields& fields, const AssetConstructionInfo&) {
        return std::unique_ptr<Asset>(new BoxAsset(pane, fields));
    };
    return AssetFactory::Register(kAssetKindClipArt, makers);
}

// The pane (400 x 300) of the tests that show it in a child window at
// kArea of the stage, at half size at kView of the window: pane (x, y) is
// stage (50 + x / 2, 40 + y / 2).
inline const UUBox kArea(40, 30, 280, 210);
inline const UUBox kPaneBox(0, 0, 400, 300);
inline const UUBox kView(10, 10, 210, 160);

// The pane sub-scene and the design scene as the molecules see them: the
// area and view boxes given, the class behaviour settable, selections and
// "select none" logged.
class Host : public AssetMoleculeHost {
public:
    Host(const UUBox& area, const UUBox& view) : fArea(area), fView(view) {}

    MMBaseScene* Scene() const override { return fScene; }
    MMEnclosure* PaneEnclosure() const override {
        return fEnclosure != nullptr ? fEnclosure : (fScene != nullptr ? fScene->Enclosure() : nullptr);
    }
    UUBox AreaBox() const override { return fArea; }
    UUBox ViewBox() const override { return fView; }
    const MMSurface* MaskDrawing() const override { return nullptr; }
    AssetClassBehaviour ClassBehaviour(int32_t) const override { return fBehaviour; }
    void TakeUndoSnapshot() override {}
    void HideHandles() override {}
    void ShowHandles() override {}
    void FollowSelection() override {}
    UUOwned<MMCommand> MakeSelectCommand(Asset* asset) override {
        if (fScene == nullptr) return UUOwned<MMCommand>();
        return MakeClassCommand("select", fScene->Stage(), this, &Host::Select, asset);
    }
    void SelectNoAsset() override { Select(nullptr); }
    void PlayEffect(int32_t) override {}
    void Select(Asset* asset) { fLog.push_back(asset == nullptr ? "select none" : "select"); }

    MMBaseScene* fScene = nullptr;
    MMEnclosure* fEnclosure = nullptr; // null: the scene's
    UUBox fArea;
    UUBox fView;
    AssetClassBehaviour fBehaviour{80, 0, 0};
    std::vector<std::string> fLog;
};

// The pane's window: a child window at kArea of the scene's enclosure,
// below the frames (layer 100); the host shows the pane in it. Removed and
// deleted with the object.
class PaneWindow {
public:
    explicit PaneWindow(MMBaseScene* scene) : fScene(scene) {
        fWindow = new MMChildWindowVisual(UUOwned<MMChildEnclosure>(new MMChildEnclosure));
        fWindow->SetBox(kArea);
        fWindow->SetLayer(100);
        fScene->Enclosure()->AddVisual(fWindow);
    }
    ~PaneWindow() {
        fScene->Enclosure()->RemoveVisual(fWindow);
        delete fWindow;
    }
    PaneWindow(const PaneWindow&) = delete;
    PaneWindow& operator=(const PaneWindow&) = delete;
    MMEnclosure* Enclosure() const { return fWindow->ChildEnclosure(); }

private:
    MMBaseScene* fScene;          // not owned
    MMChildWindowVisual* fWindow; // owned
};

inline std::string SoundEntry(MMSoundID sound) { return "sound " + std::to_string(sound); }
inline std::string LoopEntry(MMSoundID sound) { return "loop " + std::to_string(sound); }

// The design scene's sound callback, logged.
class Sounds : public DSSoundEffectCallback {
public:
    explicit Sounds(std::vector<std::string>& log) : fLog(log) {}
    void PlayEffect(MMSoundID sound) override { fLog.push_back(SoundEntry(sound)); }
    void StartLoopSound(MMSoundID sound) override { fLog.push_back(LoopEntry(sound)); }
    void StopLoopSound() override { fLog.push_back("loop off"); }
    std::vector<std::string>& fLog;
};

// The design scene's undo snapshot, counted.
class CountingCallback : public AFCallback {
public:
    explicit CountingCallback(int32_t& count) : fCount(count) {}
    void Invoke() override { ++fCount; }
    int32_t& fCount;
};

// The tool bar's hooks on a selection frame: its snapshots counted into
// `undos`, its sounds logged into `log`, and the command a press beside
// the asset runs.
inline void SetToolBarHooks(HandleFrameMolecule& frame, int32_t& undos, std::vector<std::string>& log,
                            UUOwned<MMCommand> deselect) {
    frame.SetUndoCallback(UUOwned<AFCallback>(new CountingCallback(undos)));
    frame.SetSoundCallback(UUOwned<DSSoundEffectCallback>(new Sounds(log)));
    frame.SetDeselectCommand(std::move(deselect));
}

// Molecules the test made, by serial: whether one still lives with its
// asset, and the deletion of those that do at the end.
class Molecules {
public:
    void Add(AssetMolecule* molecule) { fMade.emplace_back(molecule, molecule->Serial()); }
    bool IsLiving(const Asset* asset) const {
        for (const auto& [molecule, serial] : fMade)
            if (AssetMolecule::FindLiving(serial) == molecule && molecule->TheAsset() == asset) return true;
        return false;
    }
    void DeleteLiving() {
        for (const auto& [molecule, serial] : fMade)
            if (AssetMolecule::FindLiving(serial) == molecule) delete molecule;
        fMade.clear();
    }

private:
    std::vector<std::pair<AssetMolecule*, uint64_t>> fMade;
};

// --- Description tables -----------------------------------------------------------------------

// The layer the palettes' buttons and toggles are described at.
inline constexpr int32_t kButtonLayer = 5;

// One row of a toggle description (ToolTippedButton.h): the off picture for
// the off state's three pictures, the on picture for the on state's, no tip
// texts, the place in the palette, kButtonLayer, no sounds.
inline designtest::Row ToggleRow(int32_t off, int32_t on, const UUPoint& at) {
    designtest::Row row(70);
    row.Long(0, off).Long(4, off).Long(8, off).Long(12, -1);
    row.Long(16, on).Long(20, on).Long(24, on).Long(28, -1);
    row.Point(32, at.fX, at.fY).Short(36, kButtonLayer);
    for (int32_t column = 38; column <= 66; column += 4) row.Long(column, -1);
    return row;
}

// Row 0 of a three-state button description: one picture for its three
// states, no tip text, the place in the palette, kButtonLayer; the sound
// cells left zero.
inline designtest::Row ButtonRow(int32_t picture, const UUPoint& at) {
    designtest::Row row(38);
    row.Long(0, picture).Long(4, picture).Long(8, picture).Long(12, -1).Point(16, at.fX, at.fY);
    row.Short(20, kButtonLayer);
    return row;
}

// The text palettes' colours: the design layout table (entry 16, no default
// sounds) naming the colour table at `entry`, and that table, one row per
// colour in order.
inline void AddColorTables(std::map<int32_t, designtest::Table>& tables, int32_t entry,
                           std::span<const MMRGB> colors) {
    designtest::Table layout = designtest::LayoutTable(12, -1, -1, -1, -1);
    layout.fRows[0].Short(16, entry + 1); // relative: entry v - 1
    tables[16] = layout;
    designtest::Table table{8, {}};
    for (const MMRGB& c : colors) {
        designtest::Row row(8);
        row.Short(0, 0).Short(2, c.fRed).Short(4, c.fGreen).Short(6, c.fBlue);
        table.fRows.push_back(row);
    }
    tables[entry] = table;
}

// --- Palettes on the stage --------------------------------------------------------------------

// A palette hosted in a PaletteMolecule of the scene (the scene does not
// own it) with its top-left at `at`, as the tool bar would place it. The
// caller deletes the host, which deletes the palette.
inline PaletteMolecule* HostPalette(MMBaseScene* scene, MMChildScene* palette, const UUPoint& at) {
    auto* host = new PaletteMolecule(scene, UUOwned<MMChildScene>(palette));
    host->SetOwnedByScene(0);
    host->EnclosureVisual()->SetPosition(at);
    return host;
}

// The design stage with a free-standing pane (kPaneBox) of classes of one
// kind, shown at kView, and the host standing in for the pane sub-scene
// with the area box given. The test writes its tables, then starts the
// pane; the pane goes when the test ends.
class PaneStageTest : public designtest::DesignStageTest {
protected:
    PaneStageTest(int32_t kind, const UUBox& area) : fClasses(kind), fPaneHost(area, kView) {}

    void TearDown() override {
        fPane.reset();
        designtest::DesignStageTest::TearDown();
    }

    // After the tables are open: the stage, the pane and its host.
    void StartPane() {
        StartStage();
        fPaneHost.fScene = fScene;
        fPane = std::make_unique<ProjectPane>(kPaneBox, kPaneBox, &fClasses);
        fMapping = BoxMapping(kPaneBox, kView);
    }

    ClassesOfKind fClasses;
    Host fPaneHost;
    std::unique_ptr<ProjectPane> fPane;
    BoxMapping fMapping;
};

// The pane stage where a test attaches one asset's molecule and opens its
// palette; closing (and the end of the test) deletes the palette and the
// molecule.
class PaletteStageTest : public PaneStageTest {
protected:
    explicit PaletteStageTest(int32_t kind) : PaneStageTest(kind, kView) {}

    void TearDown() override {
        ClosePalette();
        PaneStageTest::TearDown();
    }

    // The asset's molecule (the scene does not own it); the asset's visual,
    // which the palette is made for.
    AssetVisual* Attach(Asset& asset) {
        fMolecule = new AssetMolecule(fPaneHost, fMapping, asset, UUOwned<MMCommand>());
        fMolecule->SetOwnedByScene(0);
        return asset.Visual();
    }
    // The palette of the attached asset, hosted at `at` of the scene.
    void Open(MMChildScene* palette, const UUPoint& at) { fPaletteHost = HostPalette(fScene, palette, at); }

    // The palette's host (and the palette), then the asset's molecule.
    void ClosePalette() {
        delete fPaletteHost;
        fPaletteHost = nullptr;
        delete fMolecule;
        fMolecule = nullptr;
    }

    AssetMolecule* fMolecule = nullptr;
    PaletteMolecule* fPaletteHost = nullptr;
};

// The pane stage with the pane shown in its window (PaneWindow, at kArea of
// the scene), where the test adds assets with their molecules; the
// molecules that still live, the pane and the window go when the test
// ends.
class PaneWindowStageTest : public PaneStageTest {
protected:
    explicit PaneWindowStageTest(int32_t kind) : PaneStageTest(kind, kArea) {}

    void TearDown() override {
        fMolecules.DeleteLiving();
        fPane.reset();
        fWindow.reset();
        PaneStageTest::TearDown();
    }

    // After the tables are open: the stage, the pane's window, the pane and
    // its host showing it in the window.
    void StartPaneInWindow() {
        StartPane();
        fWindow = std::make_unique<PaneWindow>(fScene);
        fPaneHost.fEnclosure = fWindow->Enclosure();
    }

    // The asset's molecule, which runs the command when the asset is
    // clicked; the fixture deletes it at the end unless it went before.
    AssetMolecule* AddMolecule(Asset& asset, UUOwned<MMCommand> command) {
        auto* molecule = new AssetMolecule(fPaneHost, fMapping, asset, std::move(command));
        fMolecules.Add(molecule);
        return molecule;
    }
    // Whether the molecule made for the asset still lives with it.
    bool IsLiving(const Asset* asset) const { return fMolecules.IsLiving(asset); }

    std::unique_ptr<PaneWindow> fWindow;
    Molecules fMolecules;
};

// --- Handle pictures --------------------------------------------------------------------------

// Square pictures of one colour stored under design picture ids, in a
// collection of the design pictures' file number, as the selection frames
// find their handles. Keep it until the stage that shows them is gone.
class HandlePictures {
public:
    static constexpr int32_t kSide = 8;

    // The picture of the colour (0xRRGGBB, opaque) under the id.
    void Store(int32_t id, uint32_t rgb) {
        std::vector<uint8_t> bytes = designtest::PictureBytes(kSide, kSide, rgb);
        const MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, kSide, kSide), kMMDepth32, bytes.data(), kSide * 4);
        MMPictureHandle handle = fCollection.StoreBitmap(id & 0xFFFF, bitmap, nullptr);
        ASSERT_EQ(handle.GlobalID(), id);
        fHandles.push_back(handle);
    }

private:
    MMBitmapPictureCollection fCollection{int16_t{0x140}, int16_t{200}};
    std::vector<MMPictureHandle> fHandles; // goes before the collection
};

} // namespace palettetest
