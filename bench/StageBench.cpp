// Speed of the stage's tick on the stage demo's scene (framework/demo/
// StageDemoScene.h: boxes, pictures and text in nested enclosures, the
// picture buttons of the sample disc), on a stage without thread whose
// 800 x 600 image is 32 bits deep:
//
//   FullStageTick  the whole stage marked dirty, then one tick: input, the
//                  scheduler pass, every visual of the scene drawn into the
//                  image, the copy to the window, the scene's tick
//   IdleTick       one tick with nothing changed (what an idle stage repeats
//                  between its waits for input)
//
// The stage has no window here, so the copy to the window draws nothing:
// the time is the engine's own drawing. The animation stands still, so every
// full tick draws the same picture.
//
// The scene's pictures and scripts come from the sample disc the build
// leaves in <build>/disc, found as the labelled volume of the demo's string
// resources. The program stops with a message and a non-zero status when
// the disc does not open or the scene does not draw.
//
// One thread (the program's main thread, which also holds the user
// interface session that text drawing needs).

#include "bench/DiscBenchMain.h"
#include "engine/MMBitmap.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "framework/demo/StageDemoScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A stage without thread showing the demo scene after its first paint.
class DemoStage {
public:
    DemoStage() {
        fStage = std::make_unique<MMStage>(nullptr, StageDemoScene::kStageBox, 32,
                                           MMStage::ThreadMode::kWithoutThreadForTesting);
        if (!fStage->HasOffscreen()) return;
        fScene = new StageDemoScene(fStage.get(), StageDemoScene::Animation::kStill);
        fStage->StartForTesting(fScene);
        fStage->Tick();
        fStage->Paint();
        fStage->Tick();
    }
    MMStage& Stage() { return *fStage; }
    bool IsRunning() const { return fStage->HasOffscreen() && fStage->TickMode() == 0; }

private:
    std::unique_ptr<MMStage> fStage; // owns the scene
    StageDemoScene* fScene = nullptr;
};

void FullStageTick(benchmark::State& state) {
    DemoStage demo;
    if (!demo.IsRunning()) {
        state.SkipWithError("the stage did not start");
        return;
    }
    MMStage& stage = demo.Stage();
    for (auto _ : state) {
        stage.AddDirtyBox(StageDemoScene::kStageBox);
        stage.Tick();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{StageDemoScene::kWidth} * StageDemoScene::kHeight * 4);
}
BENCHMARK(FullStageTick)->Unit(benchmark::kMicrosecond);

void IdleTick(benchmark::State& state) {
    DemoStage demo;
    if (!demo.IsRunning()) {
        state.SkipWithError("the stage did not start");
        return;
    }
    MMStage& stage = demo.Stage();
    for (auto _ : state) {
        stage.Tick();
    }
}
BENCHMARK(IdleTick)->Unit(benchmark::kMicrosecond);

// Every visual of the scene draws something: a full redraw that leaves a
// pixel of each kind unchanged from the zero image would mean nothing was
// timed.
bool SceneDraws() {
    DemoStage demo;
    if (!demo.IsRunning()) return false;
    MMBitmap image;
    if (!demo.Stage().Offscreen()->GetBitmap(image)) return false;
    const uint8_t* background = image.PixelAddress(2, 2);
    const uint8_t* panel = image.PixelAddress(StageDemoScene::kPanelBox.fLeft + 2, StageDemoScene::kPanelBox.fBottom - 2);
    return background[0] == StageDemoScene::kBackgroundColor.fRGB.fBlue &&
           panel[0] == StageDemoScene::kPanelColor.fRGB.fBlue;
}

} // namespace

int main(int argc, char** argv) {
    return RunDiscBenchmarks(argc, argv, "bench_stage", [] {
        if (SceneDraws()) return true;
        std::fprintf(stderr, "bench_stage: the demo scene does not draw\n");
        return false;
    });
}
