#pragma once
// Shared by the scene tests of edition Tavik: a running first-generation
// application (headless canvas, the files in a labelled test volume) whose
// script file holds typed leaves written with the tool's leaf writer
// (tools/TavikLeafWriter.h), two pictures, and scene services that name the
// application and its numbered scenes. The application owns the scenes the
// test makes and deletes them when its scenes rung ends (while its scheduler
// still runs), as the edition's program does.
//
// Entries of the script file (file 0):
//   0 "Hello", 1 "Sans"                      string lists
//   2 picture leaf: picture 0 at (10, 20), layer 5
//   3 text leaf: "Hello" in Sans 12, colour 9, at (100, 100), layer 7, label 42
//   4 animation script: label 1, picture 0 at (30, 40) for 100 ms, label 2
//   5 animation leaf: script 4, layer 30
//   6 selector with none of tags 0 to 5
//   7 scene leaf: picture 2, two texts 3 between them, animation 5
//   8 scene leaf: picture 2, selector 6 (fails), text 3
//   9 scene leaf of no rows
//  10 button leaf: pictures 0 and 0 labelled "OK", at (200, 200), layer 9,
//     event 33 value 4
//  11 selector: tag 0, button 10
//  12 scene leaf: selector 11
//  132 text-style leaf: alignments 1 and 2
//  441 application leaf: tag 3 the credits palette picture 1
//  884 credits scene leaf: picture 2, text 3, animation script 4 (tag 3)
// Pictures (file 0): 0 is 16 x 8 of colour 7 (1, 2, 3), opaque, its colour
// table (the application's) all distinct colours; 1 is 4 x 4
// with the credits colours (i, 255 - i, 77).

#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Volumes.h"
#include "platform/Window.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/tests/TempFolder.h"
#include "tavik/scenes/SceneServices.h"
#include "tools/TavikLeafWriter.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace taviktest {

inline const plat::StringResource kSceneStrings[] = {
    {1, "Scene Test"},
    {700, "GRELSCENE"},
    {701, "gvt.mms"},
    {702, "grelpic.pic,grelint.pic"},
    {703, "grelsnd.snd"},
    {705, "grelvec.vec"},
};
inline const plat::ResourceTable kSceneStringTable{kSceneStrings, std::size(kSceneStrings), nullptr, 0, 0, 0};
inline const plat::ResourceRegistration kSceneStringRegistration(kSceneStringTable);

// The application: owns the test's scenes and deletes them at its scenes rung.
class SceneTestApp : public tavik::MMApplication {
public:
    template <class Scene>
    Scene* Adopt(std::unique_ptr<Scene> scene) {
        Scene* raw = scene.get();
        fScenes.push_back(std::move(scene));
        return raw;
    }
    bool EndScenes() override {
        fScenes.clear();
        return true;
    }

private:
    std::vector<std::unique_ptr<tavik::MMScene>> fScenes;
};

class SceneServicesForTest : public tavik::SceneServices {
public:
    explicit SceneServicesForTest(tavik::MMApplication* app) : fApp(app) {}
    tavik::MMApplication* Application() override { return fApp; }
    tavik::MMScene* StageScene(int32_t n) override {
        const auto found = fScenes.find(n);
        return found != fScenes.end() ? found->second : nullptr;
    }
    // Keeps what the scenes draw as generated pictures; registers none.
    int32_t AddGeneratedPicture(int16_t width, int16_t height, const uint8_t* pixels) override {
        fGenerated.emplace_back(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        return -1;
    }
    std::map<int32_t, tavik::MMScene*> fScenes;
    std::vector<std::vector<uint8_t>> fGenerated;

private:
    tavik::MMApplication* fApp;
};

// The credits colours of picture 1.
inline tavik::MMColorEntry CreditsColor(int i) {
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77, 0};
}

inline std::vector<std::vector<uint8_t>> SceneScriptEntries() {
    using tavik::TavikLeafWriter;
    std::vector<std::vector<uint8_t>> entries(885, tavik::BuildScriptEntry(10, {}, ""));
    const auto put = [&](size_t index, const TavikLeafWriter& leaf) { entries[index] = leaf.Entry(); };
    entries[0] = tavik::BuildScriptText("Hello");
    entries[1] = tavik::BuildScriptText("Sans");
    TavikLeafWriter picture;
    picture.Long(0, 0);
    picture.Point(1, 10, 20);
    picture.Long(2, 5);
    put(2, picture);
    TavikLeafWriter text;
    text.Leaf(0, 0);
    text.Leaf(1, 1);
    text.Long(2, 7);
    text.Short(3, 12);
    text.Short(4, 9);
    text.Point(5, 100, 100);
    text.Short(8, 42);
    put(3, text);
    entries[4] = tavik::BuildAnimationEntry({{tavik::kAnimationLabel, {1, 0, 0, 0, 0}},
                                             {tavik::kAnimationFrame, {0, 0, 30, 40, 100}},
                                             {tavik::kAnimationLabel, {2, 0, 0, 0, 0}},
                                             {tavik::kAnimationFrame, {0, 0, 30, 40, 100}}});
    TavikLeafWriter animation;
    animation.Leaf(0, 4);
    animation.Long(1, 30);
    put(5, animation);
    TavikLeafWriter badSelector;
    badSelector.Leaf(7, 2);
    put(6, badSelector);
    TavikLeafWriter scene;
    scene.Leaf(1, 3);
    scene.Leaf(0, 2);
    scene.Leaf(1, 3);
    scene.Leaf(5, 5);
    put(7, scene);
    TavikLeafWriter failing;
    failing.Leaf(0, 2);
    failing.Leaf(2, 6);
    failing.Leaf(1, 3);
    put(8, failing);
    put(9, TavikLeafWriter{});
    TavikLeafWriter button;
    button.Long(0, 0);
    button.Long(1, 0);
    button.String(2, "OK");
    button.Point(3, 200, 200);
    button.Long(4, 9);
    button.Long(5, 33);
    button.Long(6, 4);
    put(10, button);
    TavikLeafWriter buttonSelector;
    buttonSelector.Leaf(0, 10);
    put(11, buttonSelector);
    TavikLeafWriter buttonScene;
    buttonScene.Leaf(2, 11);
    put(12, buttonScene);
    TavikLeafWriter textStyle;
    textStyle.Long(0, 1);
    textStyle.Long(1, 2);
    put(132, textStyle);
    TavikLeafWriter application;
    application.Long(3, 1);
    put(441, application);
    TavikLeafWriter credits;
    credits.Leaf(0, 2);
    credits.Leaf(3, 4);
    credits.Leaf(1, 3);
    put(884, credits);
    return entries;
}

class RunningSceneApp : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        plat::AddTestVolume("GRELSCENE", fPath);
        // Every entry its own colour, so that drawing by colour keeps the index.
        tavik::MMColorEntry colors[256];
        for (int i = 0; i < 256; ++i) {
            colors[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0};
        }
        colors[7] = {1, 2, 3, 0};
        std::vector<uint8_t> pixels(16 * 8, 7);
        tavik::MMColorEntry credits[256];
        for (int i = 0; i < 256; ++i) credits[i] = CreditsColor(i);
        std::vector<uint8_t> small(16, 3);
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GVT.MMS", tavik::kFirstGenScriptKind, 0, SceneScriptEntries()));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GRELPIC.PIC", tavik::kFirstGenPictureKind, 0,
                                             {tavik::BuildPictureEntry(16, 8, true, colors, pixels.data()),
                                              tavik::BuildPictureEntry(4, 4, true, credits, small.data())}));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GrelInt.pic", tavik::kFirstGenPictureKind, 1, {}));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "grelsnd.snd", tavik::kFirstGenSoundKind, 0,
                                             {tavik::BuildSoundEntry(2, false, std::vector<uint8_t>(100, 128))}));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GRELVEC.VEC", tavik::kFirstGenScriptKind, 0, {}));
        ASSERT_TRUE(fApp.Initialize());
        tavik::SetSceneServices(&fServices);
    }
    void TearDown() override {
        fApp.Shutdown();
        tavik::SetSceneServices(nullptr);
        plat::ClearTestVolumes();
        ::unsetenv("PC_SOUND_OUTPUT");
        TempFolder::TearDown();
    }
    // Ticks the application n times, 2 ms apart (the scene's thread sleeps
    // 1 ms between its steps).
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fApp.Tick();
        }
    }
    void Show(tavik::MMScene* scene) {
        fApp.SetScene(scene, nullptr);
        Tick();
    }
    void PostMouse(uint32_t message, int x, int y, uint64_t keys) {
        plat::PostToWindow(fApp.CanvasWindow(), message, keys, plat::MakeLongParam(x, y));
    }
    // A click at the point: down in one tick, up in the next.
    void Click(int x, int y) {
        PostMouse(plat::kMsgLeftButtonDown, x, y, plat::kMouseLeftButton);
        Tick();
        PostMouse(plat::kMsgLeftButtonUp, x, y, 0);
        Tick();
    }

    SceneTestApp fApp;
    SceneServicesForTest fServices{&fApp};
};

} // namespace taviktest
