#pragma once
// Shared by the tests of the animated buttons, arrows, thumb and scroll-bar
// manager: the engine's headless animation stage (a hand-driven stage and
// clock, a picture collection, script files written on demand) with eight
// 10 x 10 opaque pictures, where picture slot n shows look n (1 to 7) and
// slot 0 the end look 999, and helpers to send mouse events and read the
// shown look.
//
// Threads: the test thread only. The stage owns the scene and its molecules;
// tests delete what they own (managers, threads) before the stage goes.

#include "engine/MMAnimation.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/tests/AnimationScriptFixture.h"
#include "engine/tests/AnimationStageFixture.h"

#include <cstdint>
#include <vector>

namespace zibstest {

using animationscript::Script;
using animationstage::Counter;

constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;
constexpr int32_t kMove = 0;

class AnimatedPartsFixture : public animationstage::AnimationStageFixture {
protected:
    void StorePictures() override {
        for (int32_t i = 0; i < 8; ++i) StorePicture(10, 10);
    }

    // The picture slot of a look (other labels share the slots).
    static int32_t SlotOf(int32_t label) { return label % 8; }

    // A one-layer script with a holding frame for each label, showing the
    // label's picture at (0, 0); cues[i], when given, is posted by the frame
    // of labels[i] (0: none).
    static Script Looks(const std::vector<int16_t>& labels, const std::vector<int16_t>& cues = {}) {
        Script s;
        s.Layers(1);
        for (size_t i = 0; i < labels.size(); ++i) {
            s.Frame(labels[i]).Place(0, 0).Picture(PictureID(SlotOf(labels[i])));
            if (i < cues.size() && cues[i] != 0) s.Post(cues[i]);
        }
        return s;
    }

    // The label a molecule's animation last went to: the frame marker at or
    // before the row its thread stands at; -1 when it has none or its first
    // layer is hidden.
    static int32_t Playing(const MMAnimationMolecule* animation) {
        const MMPictureVisual* layer = animation->Visual(0);
        if (layer == nullptr || !layer->IsShown()) return -1;
        const MMScriptTable& script = animation->Script();
        int32_t row = animation->Thread()->PC();
        if (row < 0 || row > script.RowCount()) return -1;
        for (row = row - 1; row >= 0; --row) {
            if (static_cast<int16_t>(script.UShortAt(row, 0)) == MMScriptedAnimationContext::kTagFrame) {
                return static_cast<int16_t>(script.UShortAt(row, 2));
            }
        }
        return -1;
    }

    // The picture slot the first layer shows; -1 when hidden.
    static int32_t Shown(const MMAnimationMolecule* animation) {
        const MMPictureVisual* layer = animation->Visual(0);
        if (layer == nullptr || !layer->IsShown()) return -1;
        return layer->Picture().GlobalID() & 0xFFFF;
    }

    // Queues one mouse event and runs the tick that dispatches it.
    void Send(int32_t x, int32_t y, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{x, y}, flags));
        fStage->Tick();
    }
    // The same, and a second tick that lets the animations and the posted
    // commands run; that idle tick repeats the event as a move (a button
    // still held stays held).
    void Mouse(int32_t x, int32_t y, int32_t flags) {
        Send(x, y, flags);
        fStage->Tick();
    }

    void Ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) fStage->Tick();
    }
};

} // namespace zibstest
