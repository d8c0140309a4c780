#pragma once
// Shared by the tests of the tool palettes, the text frame and the text
// palettes: assets of one kind on a free-standing pane, a host standing in
// for the pane sub-scene and the design scene around it, and the hooks the
// tool bar would give (sounds and undo snapshots, counted or logged).
//
// Threads: the thread that runs the stage of the test.
// Ownership: plain test objects; the host and the hooks point to what the
// test keeps (scene, enclosure, log, counter), which outlive them.

#include "design/ManipulatorMolecule.h"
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

#include <cstdint>
#include <memory>
#include <string>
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

} // namespace palettetest
