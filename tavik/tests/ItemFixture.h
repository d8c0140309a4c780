#pragma once
// Shared by the scene-item tests: a temporary folder with a picture file
// (pictures 0 and 1 are 20 x 10 opaque boxes of colours 5 and 6; picture 2
// has a transparent left half and colour 7 on its right) and a script file
// of animations written with FirstGenWriter, the current engine stage driven
// tick by tick on a hand clock, an enclosure, synthetic mouse samples handed
// out as the main loop hands them, counting commands and a sound recorder.
// Test thread only.

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/engine/tests/HandClock.h"
#include "tavik/engine/tests/TempFolder.h"
#include "tavik/scenes/ItemMolecules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace itemfixture {

using tavik::AnimationRow;
using tavik::MMShortBox;
using tavik::MMShortPoint;

constexpr int16_t kPressFlags = tavik::kMouseDown | tavik::kMouseWentDown;
constexpr int16_t kHeldFlags = tavik::kMouseDown;
constexpr int16_t kReleaseFlags = tavik::kMouseWentUp;

inline AnimationRow Frame(int16_t layer, int16_t picture, int16_t x, int16_t y, int16_t ms) {
    return {tavik::kAnimationFrame, {layer, picture, x, y, ms}};
}
inline AnimationRow Cue(int16_t n) { return {tavik::kAnimationCue, {n, 0, 0, 0, 0}}; }
inline AnimationRow Label(int16_t n) { return {tavik::kAnimationLabel, {n, 0, 0, 0, 0}}; }
inline AnimationRow End() { return {tavik::kAnimationEnd, {0, 0, 0, 0, 0}}; }

// Picture id n of the picture file (file number 1).
inline int32_t Pic(int32_t n) { return tavik::MakeFirstGenID(1, n); }

class Enclosure : public tavik::MMVisualEnclosure {
public:
    void InvalidateBox(const MMShortBox&) override {}
};

// Counts the runs of its clones under a name.
class CountCommand : public MMCommand {
public:
    CountCommand(MMStageBase* stage, std::map<std::string, int>& runs, std::string name, int* deaths = nullptr)
        : MMCommand("count", stage), fRuns(runs), fName(std::move(name)), fDeaths(deaths) {}
    ~CountCommand() override {
        if (fDeaths != nullptr) ++*fDeaths;
    }
    UUOwned<MMCommand> Clone() const override { return UUOwned<MMCommand>(new CountCommand(Stage(), fRuns, fName)); }
    void Execute() override { ++fRuns[fName]; }

private:
    std::map<std::string, int>& fRuns;
    std::string fName;
    int* fDeaths;
};

class ItemTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        tavik::EngineStage::SetCurrent(&fStage);
        fStage.SetLastTick(fClock.Now());
        std::vector<uint8_t> normal(200, 5);
        std::vector<uint8_t> lit(200, 6);
        std::vector<uint8_t> half(200, 0);
        for (int y = 0; y < 10; ++y) {
            for (int x = 10; x < 20; ++x) half[static_cast<size_t>(y * 20 + x)] = 7;
        }
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "pics.mmp", tavik::kFirstGenPictureKind, 1,
                                             {tavik::BuildPictureEntry(20, 10, true, nullptr, normal.data()),
                                              tavik::BuildPictureEntry(20, 10, true, nullptr, lit.data()),
                                              tavik::BuildPictureEntry(20, 10, false, nullptr, half.data())}));
        ASSERT_NE(tavik::MMPictureLoader::Open(fFolder, "pics.mmp"), nullptr);
        tavik::SetItemSoundPlayer([this](int32_t sound) { fSounds.push_back(sound); });
    }
    void TearDown() override {
        tavik::MMMouseInterpreter::SetCurrent(nullptr);
        tavik::SetItemSoundPlayer(nullptr);
        tavik::MMScriptLoader::CloseAll();
        tavik::MMPictureLoader::CloseAll();
        tavik::EngineStage::SetCurrent(nullptr);
        TempFolder::TearDown();
    }

    // Writes the animations as script file 0; animation i is script
    // MakeFirstGenID (0, i).
    void WriteScripts(const std::vector<std::vector<AnimationRow>>& animations) {
        tavik::MMScriptLoader::CloseAll();
        std::vector<std::vector<uint8_t>> entries;
        for (const auto& rows : animations) entries.push_back(tavik::BuildAnimationEntry(rows));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "anim.mms", tavik::kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "anim.mms"));
    }

    // One sample to the interpreter under the mouse, as the main loop hands
    // it: the holder keeps getting samples, otherwise the enclosure's hit
    // search picks the interpreter. Answers whether it keeps the mouse.
    bool Send(MMShortPoint p, int16_t flags) {
        if (!fHeld) {
            tavik::MMVisual* hit = fEnclosure.FindHit(p);
            tavik::MMMouseInterpreter::SetCurrent(hit != nullptr ? hit->MouseInterpreter() : nullptr);
        }
        tavik::MMMouseInterpreter* current = tavik::MMMouseInterpreter::Current();
        fHeld = current != nullptr && current->HandleEvent({p.x, p.y, flags});
        return fHeld;
    }
    // One tick of the main loop, ms after the last: the posted commands and
    // the animations run.
    void Tick(uint32_t ms = 0) {
        fClock.Advance(ms);
        fStage.SetLastTick(fClock.Now());
        fStage.Scheduler().RunPass();
    }
    UUOwned<MMCommand> Command(const std::string& name, int* deaths = nullptr) {
        return UUOwned<MMCommand>(new CountCommand(&fStage, fRuns, name, deaths));
    }
    int Runs(const std::string& name) {
        Tick();
        return fRuns[name];
    }

    taviktest::HandClock fClock{5000};
    tavik::EngineStage fStage;
    Enclosure fEnclosure;
    bool fHeld = false;
    std::map<std::string, int> fRuns;
    std::vector<int32_t> fSounds;
};

} // namespace itemfixture
