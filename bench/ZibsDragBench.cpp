// Speed of the stage's tick while the photo is dragged on edition Zibs'
// design screen: the edition's 640 x 480 stage (32 bits) without thread,
// ticked by hand, shows the design scene (zibs/design/DesignScene.h) as the
// program does, built from the sample disc's leaves and pictures
// (Zibs/Sample.mms, Zibs/Sample.mmp, read from the build folder): the tab
// row, the standing buttons, the page frame and the page molecule over the
// first page of a greeting card. That page is the program's sample page: a
// photograph of the disc's photo folder in the photo slot (7), the
// catalog's first clip art in slot 4 and a headline in the text slot.
//
//   DragTick  the photo is pressed (its asset visual, the one draggable
//             visual of the page, takes the mouse); each iteration posts
//             one mouse move with the button held (the photo dragged by
//             3 x 2 pixels, back and forth over 8 steps) and ticks the
//             stage once: the move reaches the visual's interpreter, the
//             visual follows it, the scheduler pass runs and the stage
//             redraws the visual's old and new places with everything
//             below and above them (the page, its clip art and text, the
//             frame picture).
//
// Goal: under 4 ms a tick, about a quarter of a frame at 60 frames a second;
// the counter `frame_percent` is the tick's processor time in per cent of
// a 16.7 ms frame.
//
// The engine clock is the program's own: every tick advances it by a
// sixtieth of a second, so the scene's timers and animations run as often
// per tick as they would at 60 frames per second. The stage has no window:
// the time is the engine's own work, nothing is copied to a screen.
//
// Before anything is timed the program checks that the photo's visual is
// draggable and pressed, and that it follows the mouse over a whole
// back-and-forth (its box moved by each move's offset); it stops with a
// message and a non-zero status otherwise.
//
// One thread (the program's main thread, which also holds the user
// interface session that text drawing needs, and stands in for the stage
// thread).

#include "bench/HandStage.h"
#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "platform/Clock.h"
#include "platform/Gui.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/design/AssetVisual.h"
#include "zibs/design/DesignScene.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/SceneServices.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kStageWidth = 640;
constexpr int32_t kStageHeight = 480;
constexpr int32_t kStageDepth = 32;
// The program's generated-picture collection: its size and number.
constexpr int32_t kGeneratedPictures = 1024;
constexpr int16_t kGeneratedCollection = static_cast<int16_t>(48879);
// Leaf 125: the default alignments of text leaves that give none.
constexpr zibs::ScriptedLeafID kAlignmentLeaf = zibs::MakeLeafID(0, 125);
// The sample page: a greeting card's first page with a photograph, the
// catalog's first clip art and a headline.
constexpr int32_t kCardKind = 0;
constexpr zibs::ScriptedLeafID kClipArtCatalog = zibs::MakeLeafID(0, 1500);
constexpr const char* kPhoto = "Dogs.jpg";
constexpr int32_t kPhotoSlot = zibs::Pane::kPrintPhotoSlot;
constexpr int32_t kArtSlot = 4;
constexpr int32_t kTextSlot = zibs::Pane::kTextSlot;
constexpr const char* kHeadline = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Sans;}}"
                                  "{\\colortbl ;\\red160\\green20\\blue60;}\\qc\\f0\\fs28\\cf1 Happy Birthday}";
// The drag: each move goes kStep further, kSteps moves out, then back.
constexpr int32_t kStepX = 3;
constexpr int32_t kStepY = 2;
constexpr int32_t kSteps = 8;
constexpr double kFramesPerSecond = 60.0;

[[noreturn]] void Stop(const char* why) {
    std::fprintf(stderr, "bench_zibs_drag: %s\n", why);
    std::exit(1);
}

using handstage::BenchHost;
using handstage::gFrame;
using handstage::HandClock;

// What the scenes ask of the program: its generated pictures (the labelled
// buttons) and the disc's default text alignments; sounds are silent.
class BenchServices : public zibs::SceneServices {
public:
    MMBitmapPictureCollection* GeneratedPictures() override { return &fGenerated; }
    int32_t DefaultHorizontalAlignment() override { return fHorizontal; }
    int32_t DefaultVerticalAlignment() override { return fVertical; }

    MMBitmapPictureCollection fGenerated{kGeneratedPictures, kGeneratedCollection};
    int32_t fHorizontal = 0;
    int32_t fVertical = 0;
};

// The design scene over the sample page on a stage driven by hand, its
// photo pressed.
class DragStage {
public:
    DragStage() {
        gFrame = 0;
        plat::SetMillisecondSourceForTesting(&HandClock);
        OpenDisc();
        MakeSamplePage();
        zibs::SetSceneServices(&fServices);
        zibs::DesignScene::SetKeepState(false);
        new MMStage(&fHost, UUBox(0, 0, kStageWidth, kStageHeight), kStageDepth,
                    MMStage::ThreadMode::kWithoutThreadForTesting);
        if (!fHost.fStage.IsSet() || !fHost.fStage->HasOffscreen()) Stop("the stage has no offscreen");
        fDesign = new zibs::DesignScene(fHost.fStage.Get());
        // The first tick switches to the scene, the first paint lets the next
        // tick finish the start; from then on every tick is a full one.
        fHost.fStage->StartForTesting(fDesign);
        Tick();
        fHost.fStage->Paint();
        Tick();
        if (fHost.fStage->TickMode() != 0) Stop("the stage does not reach full ticks");
        for (int32_t i = 0; i < 3; ++i) Tick();
        PressPhoto();
    }
    ~DragStage() {
        fHost.fStage.Reset(); // the stage and the scene's molecules, before their pictures go
        zibs::TheProject().SetProjectKind(zibs::Project::kNoKind);
        zibs::ClearLabelledPictures();
        zibs::SetSceneServices(nullptr);
        delete fArt;
        MMDeleteAllScriptLoaders(); // the animation scripts
        fLeaves.reset();
        zibs::SetPhotoFolders("", "");
        plat::SetMillisecondSourceForTesting(nullptr);
    }
    DragStage(const DragStage&) = delete;
    DragStage& operator=(const DragStage&) = delete;

    zibs::AssetVisual& Photo() const { return *fPhoto; }
    // The stage's drawn pixels inside the box, row after row (4 bytes a
    // pixel); empty when the stage has none.
    std::vector<uint8_t> StagePixels(const zibs::Box& box) const {
        MMBitmap image;
        std::vector<uint8_t> pixels;
        if (fHost.fStage->Offscreen() == nullptr || !fHost.fStage->Offscreen()->GetBitmap(image)) return pixels;
        for (int32_t y = box.fTop; y < box.fBottom; ++y) {
            const uint8_t* row = image.PixelAddress(box.fLeft, y);
            pixels.insert(pixels.end(), row, row + static_cast<size_t>(box.Width()) * 4);
        }
        return pixels;
    }
    const zibs::Pair& Grip() const { return fGrip; }

    // The next move of the drag, posted, and one tick.
    void DragOnce() {
        ++fMove;
        const zibs::Pair offset = Offset();
        fHost.fStage->PostInput(MMStageEvent::Mouse(
            0, plat::Point{fGrip.fX + offset.fX, fGrip.fY + offset.fY}, MMStageEvent::kButtonHeld));
        Tick();
    }
    // The offset of the last move from the press.
    zibs::Pair Offset() const {
        const int32_t phase = fMove % (2 * kSteps);
        const int32_t k = phase <= kSteps ? phase : 2 * kSteps - phase;
        return zibs::Pair(k * kStepX, k * kStepY);
    }

private:
    void Tick() {
        ++gFrame;
        fHost.fStage->Tick();
    }
    void Mouse(const zibs::Pair& p, int32_t flags) {
        fHost.fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{p.fX, p.fY}, flags));
        Tick();
    }

    // The disc's files, as the program opens them.
    void OpenDisc() {
        const std::string disc = PC_DISC_FOLDER "/";
        const std::string folder = disc + "Zibs/";
        fLeaves = zibs::ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
        if (fLeaves == nullptr) Stop("the sample disc's Zibs/Sample.mms does not open (build the target disc-zibs-II)");
        fArt = MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false);
        if (fArt == nullptr) Stop("the sample disc's Zibs/Sample.mmp does not open (build the target disc-zibs-art)");
        if (zibs::RegisterScriptAnimations(fLeaves->FileNumber()) == nullptr) Stop("no animation scripts");
        zibs::RegisterAssetPacketMakers();
        const zibs::DesignLeaf alignments(kAlignmentLeaf, 2);
        fServices.fHorizontal = alignments.Long(0);
        fServices.fVertical = alignments.Long(1);
        zibs::SetPhotoFolders(disc + "Photos/", disc + "Photos/");
        if (!zibs::TheLayoutList().Load(zibs::kLayoutListLeaf)) Stop("the disc's project kinds cannot be read");
    }

    // The program's sample page: the card's first page with the photograph,
    // the clip art and the headline.
    static void MakeSamplePage() {
        zibs::Project& project = zibs::TheProject();
        project.SetProjectKind(kCardKind);
        zibs::Pane* page = project.Pane(0);
        if (page == nullptr) Stop("the card has no first page");
        if (!page->SetPhotoFromFile(kPhotoSlot, zibs::PhotoFolder(1) + kPhoto, true)) {
            Stop("the photograph does not go into the photo slot (build the target disc-photos)");
        }
        const zibs::DesignLeaf catalog(kClipArtCatalog, 1);
        if (catalog.Leaf(0) == zibs::kNoLeaf) Stop("the disc has no clip-art catalog");
        page->SetClipArt(kArtSlot, catalog.Leaf(0));
        if (zibs::TXTAsset* text = page->TextAssetOfSlot(kTextSlot)) {
            text->SetText(kHeadline);
            zibs::CentredBoxMapping screen;
            if (zibs::MapPaneToDesignScreen(*page, screen)) {
                const zibs::Box box = text->Box();
                text->SetTextBox(
                    zibs::Box(0, 0, screen.ScaleHorizontal(box.Width()), screen.ScaleVertical(box.Height())));
            }
        }
        project.MarkSaved();
    }

    // Finds the photo's visual and a point where the mouse reaches it
    // (nearest the middle of its box), moves there and presses.
    void PressPhoto() {
        zibs::PaneMolecule* page = fDesign->PageMolecule();
        if (page == nullptr) Stop("the design scene shows no page");
        fPhoto = page->AssetVisualOfKind(kPhotoSlot);
        if (fPhoto == nullptr || !fPhoto->IsDraggable()) Stop("the page has no draggable photo visual");
        const zibs::Box box = fPhoto->Bounds();
        if (!box.IsNotEmpty()) Stop("the photo's visual has an empty box");
        fGrip = zibs::Pair(-1, -1);
        for (int32_t y = box.fTop + box.Height() / 3; y < box.fBottom && fGrip.fX < 0; y += 2) {
            for (int32_t x = box.fLeft + box.Width() / 3; x < box.fRight; x += 2) {
                const MMMouseTarget target = fDesign->InterpreterAt(MMStageEvent::Mouse(0, plat::Point{x, y}, 0));
                if (target.fInterpreter != nullptr && target.fInterpreter == fPhoto->Interpreter()) {
                    fGrip = zibs::Pair(x, y);
                    break;
                }
            }
        }
        if (fGrip.fX < 0) Stop("the mouse reaches the photo nowhere");
        Mouse(fGrip, 0);
        Mouse(fGrip, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
        if (!fPhoto->IsPressed()) Stop("the press does not reach the photo");
    }

    BenchServices fServices;
    std::unique_ptr<zibs::ScriptLoader> fLeaves;
    MMPictureLoader* fArt = nullptr;
    BenchHost fHost;                      // owns the stage, which owns the scene
    zibs::DesignScene* fDesign = nullptr; // the stage's
    zibs::AssetVisual* fPhoto = nullptr;  // the page molecule's
    zibs::Pair fGrip{-1, -1};
    int32_t fMove = 0;
};

// The photo follows the mouse over a whole back-and-forth and the stage
// redraws it where it goes: the pixels of its first box differ when it is
// furthest out and are the same again when it is back. Otherwise the ticks
// would time something other than a drag.
void CheckDrag() {
    DragStage drag;
    const zibs::Box start = drag.Photo().Bounds();
    const std::vector<uint8_t> before = drag.StagePixels(start);
    if (before.empty()) Stop("the stage's pixels cannot be read");
    for (int32_t i = 0; i < 2 * kSteps + kSteps / 2; ++i) {
        drag.DragOnce();
        const zibs::Box now = drag.Photo().Bounds();
        const zibs::Pair offset = drag.Offset();
        if (now.fLeft != start.fLeft + offset.fX || now.fTop != start.fTop + offset.fY ||
            now.Width() != start.Width() || now.Height() != start.Height()) {
            std::fprintf(stderr, "bench_zibs_drag: the photo is at (%d, %d) after move %d, not (%d, %d)\n",
                         now.fLeft, now.fTop, i + 1, start.fLeft + offset.fX, start.fTop + offset.fY);
            std::exit(1);
        }
        if (i + 1 == kSteps && drag.StagePixels(start) == before) Stop("the stage does not redraw the moved photo");
        if (i + 1 == 2 * kSteps && drag.StagePixels(start) != before) {
            Stop("the stage does not draw the photo back where it started");
        }
    }
    if (!drag.Photo().IsPressed()) Stop("the photo let the mouse go during the drag");
}

void DragTick(benchmark::State& state) {
    DragStage drag;
    const std::clock_t begin = std::clock();
    for (auto _ : state) {
        drag.DragOnce();
    }
    // The processor time of a tick (as the CPU column counts it) in per cent
    // of a frame at 60 frames per second (16.7 ms).
    const double seconds = static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
    if (state.iterations() > 0) {
        state.counters["frame_percent"] = 100.0 * seconds * kFramesPerSecond / static_cast<double>(state.iterations());
    }
}
BENCHMARK(DragTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PC_SOUND_OUTPUT", "none", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    plat::GuiSession gui;
    CheckDrag();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
