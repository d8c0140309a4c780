// Speed of the stage's tick while an asset is dragged in the design scene:
// the themed stage (800 x 600, 32 bits) without thread, ticked by hand, shows
// the design scene as the program does (its background, tool bar, options
// panel and pane sub-scene, from the sample disc's files and the content
// catalog of its content pack). Its document is the pack's birthday card,
// whose front pane, beside its pattern, border and three pieces of clip art,
// gets nine more clip-art assets from the pack's classes through the
// classes' own CreateAsset (as a picker makes them): a dozen clip-art assets
// on the pane, laid out so that they overlap. (The card's text is not on the
// pane: no text kind is registered with the asset factory yet.)
//
//   DragTick  the front-most clip-art asset is selected and held; each
//             iteration posts one mouse move with the button held (the
//             asset dragged by 3 x 2 pixels, back and forth over 8 steps)
//             and ticks the stage once: the move reaches the asset's drag
//             interpreter, the asset and its selection frame follow it, the
//             scheduler pass runs and the stage redraws what changed
//             (the asset's old and new places with every asset below).
//
// The category page of a new project, which the design scene opens at its
// start, is hidden first, as when the user closes it.
//
// The engine clock is the program's own: every tick advances it by a
// sixtieth of a second, so the design scene's timers run as often per tick
// as they would at 60 frames per second. The stage has no window, so the
// copy to the window draws nothing: the time is the engine's own work.
//
// Before anything is timed the program checks that the pane holds a dozen
// clip-art assets with molecules, that the dragged asset follows the mouse
// and that its art is drawn where it went; it stops with a message and a
// non-zero status otherwise. It reads the sample disc from the build folder.
//
// One thread (the program's main thread, which also holds the user
// interface session that text drawing needs).

#include "bench/DiscBenchMain.h"
#include "bench/HandStage.h"
#include "design/DesignScene.h"
#include "design/PaneSubScene.h"
#include "engine/MMBitmap.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "framework/DesignSceneServices.h"
#include "framework/VantorStage.h"
#include "platform/Clock.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/AssetClassInfo.h"
#include "project/AssetMolecule.h"
#include "project/ContentCatalog.h"
#include "project/DragInterpreter.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const UUBox kStageBox(0, 0, 800, 600);
constexpr int32_t kClipArtCount = 12;
// The drag: each move goes kStep further, kSteps moves out, then back.
constexpr int32_t kStepX = 3;
constexpr int32_t kStepY = 2;
constexpr int32_t kSteps = 8;

using handstage::BenchHost;
using handstage::gFrame;
using handstage::HandClock;

DesignSceneServices* MakeSceneOnDisc(MMStage* stage) {
    UUDirectory folder;
    if (!folder.Set(PC_DISC_FOLDER "/Content")) return nullptr;
    return new DesignScene(stage, std::make_unique<ContentCatalog>(folder));
}

// The clip art added to the card's front: class key, entry of its blob
// list, box in the units the card was designed in (hundredths of an inch
// on its 425 x 550 front, see InPane).
struct ArtPlace {
    int32_t fClass;
    int32_t fEntry;
    UUBox fBox;
};
const ArtPlace kAddedArt[] = {
    {101, 0, UUBox(20, 250, 130, 360)},  {101, 10, UUBox(90, 300, 200, 410)}, {101, 11, UUBox(280, 240, 390, 350)},
    {102, 0, UUBox(230, 300, 340, 410)}, {102, 3, UUBox(150, 150, 260, 260)}, {100, 4, UUBox(300, 380, 400, 480)},
    {100, 5, UUBox(20, 380, 120, 480)},  {101, 7, UUBox(180, 60, 280, 160)},  {103, 0, UUBox(200, 200, 300, 300)},
};

const UUBox kDesignBox(0, 0, 425, 550);

// A box of the card's design units in the pane's units: its place on the
// pane's placement, as the card's own assets are refitted.
UUBox InPane(const UUBox& box, const UUBox& placement) {
    const auto x = [&](int32_t v) { return placement.fLeft + v * placement.Width() / kDesignBox.Width(); };
    const auto y = [&](int32_t v) { return placement.fTop + v * placement.Height() / kDesignBox.Height(); };
    return UUBox(x(box.fLeft), y(box.fTop), x(box.fRight), y(box.fBottom));
}

// The design scene on a stage driven by hand, showing the card's front with
// a dozen clip-art assets, its front-most clip art selected and pressed.
class DragStage {
public:
    DragStage() {
        gFrame = 0;
        plat::SetMillisecondSourceForTesting(&HandClock);
        SetDesignSceneMaker(&MakeSceneOnDisc);
        fStage = new VantorStage(&fHost, kStageBox, MMStage::ThreadMode::kWithoutThreadForTesting);
        fDesign = dynamic_cast<DesignScene*>(fStage->DesignScene());
        if (!fStage->HasOffscreen() || !fDesign) return;
        fStage->StartForTesting(fDesign);
        Tick();
        fStage->Paint();
        Tick();
        if (fStage->TickMode() != 0) return;
        HideChoicePages();
        if (!ShowCard()) return;
        fStage->Paint();
        Tick();
        fAsset = FrontClipArt();
        if (!fAsset) return;
        fGrip = PointOn(fAsset);
        if (fGrip.fX < 0) return;
        // A click selects, a press starts the drag.
        Mouse(fGrip, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
        Mouse(fGrip, MMStageEvent::kButtonReleased);
        Mouse(fGrip, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
        fReady = fDesign->SelectedAsset() == fAsset;
    }
    ~DragStage() {
        fHost.fStage.Reset(); // stops the scene: its molecules go
        SetDesignSceneMaker(nullptr);
        plat::SetMillisecondSourceForTesting(nullptr);
    }

    bool IsReady() const { return fReady; }
    Asset* DraggedAsset() const { return fAsset; }
    MMStage& Stage() { return *fStage; }
    int32_t ClipArtOnPane() const {
        int32_t n = 0;
        for (Asset* asset : fDesign->CurrentPane()->ListRemovables()) {
            if (asset->Kind() == kAssetKindClipArt && asset->Molecule()) ++n;
        }
        return n;
    }

    // The next move of the drag, posted, and one tick.
    void DragOnce() {
        ++fMove;
        const UUPoint offset = Offset();
        fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{fGrip.fX + offset.fX, fGrip.fY + offset.fY},
                                              MMStageEvent::kButtonHeld));
        Tick();
    }
    // The offset of the last move from the press.
    UUPoint Offset() const {
        const int32_t phase = fMove % (2 * kSteps);
        const int32_t k = phase <= kSteps ? phase : 2 * kSteps - phase;
        return UUPoint(k * kStepX, k * kStepY);
    }

private:
    void Tick() {
        ++gFrame;
        fStage->Tick();
    }
    void Mouse(const UUPoint& p, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{p.fX, p.fY}, flags));
        Tick();
        Tick();
    }

    // The start of the design scene opens the category page of a new
    // project over the pane; it is hidden, as when the user closes it, so
    // that the clicks reach the pane.
    void HideChoicePages() {
        for (auto it = fDesign->Molecules().Begin(); it != fDesign->Molecules().End(); ++it) {
            auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
            if (host && host->EnclosureVisual() && host->EnclosureVisual()->Depth() == DesignScene::kChoicePageDepth) {
                host->SetVisibility(MMVisual::kHidden);
            }
        }
    }

    // The card (the first ready-made of the default project type that is
    // not blank) with the added clip art on its front, made current.
    bool ShowCard() {
        ContentCatalog* catalog = fDesign->TheCatalog();
        UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
        if (!catalog || !catalog->ReadyMadesForProject(DesignScene::kDefaultProjectType, readyMades)) return false;
        const ReadyMadeShortFormInfo* card = nullptr;
        for (int32_t i = 0; i < readyMades.Count() && !card; ++i) {
            if (!(*readyMades.ItemAt(i))->fBlank) card = *readyMades.ItemAt(i);
        }
        if (!card) return false;
        std::unique_ptr<ProjectDocument> document = ProjectDocument::BuildFromReadyMade(
            fDesign, catalog->FindProjectType(DesignScene::kDefaultProjectType),
            catalog->FindPaper(DesignScene::kDefaultPaper), card, *catalog, fDesign->PaneSubScene()->PaneArea());
        if (!document || document->ItemCount() == 0 || document->Item(0)->PaneCount() == 0) return false;
        ProjectPane& front = *document->Item(0)->Pane(0);
        const AssetFlags flags(AssetFlags::kMovable | AssetFlags::kRemovable | AssetFlags::kRotatable |
                               AssetFlags::kFlippable | AssetFlags::kResizable | AssetFlags::kKeepsAspect);
        for (const ArtPlace& place : kAddedArt) {
            const auto* art = dynamic_cast<const AIAssetClassInfoBase*>(catalog->FindAssetClass(place.fClass));
            if (!art || art->Kind() != kAssetKindClipArt || place.fEntry >= art->BlobCount()) return false;
            const AssetConstructionInfo info{AssetConstructionInfo::kBlobID, art->BlobAt(place.fEntry).fBlobID};
            const UUBox box = InPane(place.fBox, front.PlacementBox(0));
            if (!front.AddAsset(art->CreateAsset(front, flags, box, 0, false, false, 0, info))) return false;
        }
        fDesign->TakeDocument(std::move(document));
        return true;
    }

    // The front-most movable clip art of the shown pane.
    Asset* FrontClipArt() const {
        Asset* found = nullptr;
        for (Asset* asset : fDesign->CurrentPane()->ListRemovables()) {
            if (asset->Kind() == kAssetKindClipArt && asset->Layer() == 0 && asset->Flags().IsMovable() &&
                asset->Molecule() && (!found || asset->Depth() > found->Depth())) {
                found = asset;
            }
        }
        return found;
    }

    // A stage point where the mouse goes to the asset's molecule, nearest
    // the middle of its box; (-1, -1) when there is none.
    UUPoint PointOn(Asset* asset) const {
        const UUBox box = asset->Molecule()->StageBox();
        const MMMouseInterpreter* interpreter = asset->Molecule()->Interpreter();
        for (int32_t y = box.fTop + box.Height() / 3; y < box.fBottom; y += 2) {
            for (int32_t x = box.fLeft + box.Width() / 3; x < box.fRight; x += 2) {
                const MMMouseTarget target = fDesign->InterpreterAt(MMStageEvent::Mouse(0, plat::Point{x, y}, 0));
                if (target.fInterpreter != nullptr && target.fInterpreter == interpreter) return UUPoint(x, y);
            }
        }
        return UUPoint(-1, -1);
    }

    BenchHost fHost;
    VantorStage* fStage = nullptr; // owned by fHost
    DesignScene* fDesign = nullptr;
    Asset* fAsset = nullptr;
    UUPoint fGrip{-1, -1};
    int32_t fMove = 0;
    bool fReady = false;
};

void DragTick(benchmark::State& state) {
    DragStage drag;
    if (!drag.IsReady()) {
        state.SkipWithError("the design scene did not start with the dragged asset selected");
        return;
    }
    for (auto _ : state) {
        drag.DragOnce();
    }
}
BENCHMARK(DragTick)->Unit(benchmark::kMicrosecond);

// The pane holds the dozen clip-art assets, the dragged asset follows the
// mouse over a whole back-and-forth and its art is drawn where it went:
// otherwise the ticks would time something other than a drag.
bool DragWorks() {
    DragStage drag;
    if (!drag.IsReady()) {
        std::fprintf(stderr, "bench_drag: the design scene did not start with the dragged asset selected\n");
        return false;
    }
    if (drag.ClipArtOnPane() != kClipArtCount) {
        std::fprintf(stderr, "bench_drag: %d clip-art assets on the pane, not %d\n", drag.ClipArtOnPane(),
                     kClipArtCount);
        return false;
    }
    const UUBox start = drag.DraggedAsset()->Molecule()->StageBox();
    for (int32_t i = 0; i < 2 * kSteps + kSteps / 2; ++i) {
        drag.DragOnce();
        const UUBox now = drag.DraggedAsset()->Molecule()->StageBox();
        const UUPoint offset = drag.Offset();
        if (now.fLeft != start.fLeft + offset.fX || now.fTop != start.fTop + offset.fY) {
            std::fprintf(stderr, "bench_drag: the asset is at (%d, %d) after move %d, not (%d, %d)\n", now.fLeft,
                         now.fTop, i + 1, start.fLeft + offset.fX, start.fTop + offset.fY);
            return false;
        }
    }
    // The art's pixels: its box on the stage differs from the white page in
    // a good part of its pixels.
    const UUBox box = drag.DraggedAsset()->Molecule()->StageBox();
    MMBitmap image;
    if (!drag.Stage().Offscreen()->GetBitmap(image)) return false;
    int64_t drawn = 0;
    for (int32_t y = box.fTop; y < box.fBottom; ++y) {
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            drawn += (p[0] != 255 || p[1] != 255 || p[2] != 255) ? 1 : 0;
        }
    }
    if (drawn < int64_t{box.Width()} * box.Height() / 10) {
        std::fprintf(stderr, "bench_drag: the dragged asset's art is not drawn where it went\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return RunDiscBenchmarks(argc, argv, "bench_drag", [] { return RegisterAIAssetKinds() && DragWorks(); });
}
