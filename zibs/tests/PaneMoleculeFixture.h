#pragma once
// Shared by the page molecule and asset visual tests: the pages fixture's
// projects shown by a page molecule on a headless stage driven tick by tick
// with synthetic mouse events, a design screen that records what the
// molecule asks of it, and a test asset that draws a known pattern.
//
// The molecule shows the page in the screen box (100, 20) - (355, 375): the
// records' screen frame (-50, -50, 5050, 7050) at a twentieth.
//
// Threads: the test's own thread, which stands in for the stage thread.
// Ownership: the fixture owns the stage (which owns its scene) and deletes
// the molecule before it.

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/tests/StageFixture.h"
#include "platform/Clock.h"
#include "platform/tests/ScopedEnvironment.h"
#include "zibs/Agent.h"
#include "zibs/design/AssetVisual.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/Asset.h"
#include "zibs/tests/PagesFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace zibs::test {

// What the page molecule asks of the design screen, as text lines.
class RecordingHost : public PaneHost {
public:
    int32_t CurrentTab() const override { return fTab; }
    void SwitchTab(int32_t tab, bool rebuild) override {
        Note("SwitchTab " + std::to_string(tab) + (rebuild ? " rebuild" : ""));
        fTab = tab;
    }
    int32_t FrameLayer() const override { return kFrameLayer; }
    Pair DefaultVisualSize() const override { return Pair(20, 10); }
    MMCursor* HoverCursor() const override { return nullptr; }
    MMCursor* DragCursor() const override { return nullptr; }
    void PlayRefusalSound() override { Note("PlayRefusalSound"); }
    MMRGB ColorTableEntry(int32_t index) const override {
        static const MMRGB kTable[12] = {
            MMRGB::MMRGBFromValues(0, 0, 0),       MMRGB::MMRGBFromValues(0, 0, 128),
            MMRGB::MMRGBFromValues(128, 0, 128),   MMRGB::MMRGBFromValues(0, 0, 255),
            MMRGB::MMRGBFromValues(0, 128, 0),     MMRGB::MMRGBFromValues(255, 0, 255),
            MMRGB::MMRGBFromValues(255, 0, 0),     MMRGB::MMRGBFromValues(0, 128, 128),
            MMRGB::MMRGBFromValues(0, 255, 0),     MMRGB::MMRGBFromValues(0, 255, 255),
            MMRGB::MMRGBFromValues(255, 255, 0),   MMRGB::MMRGBFromValues(255, 255, 254)};
        return kTable[index >= 0 && index < 12 ? index : 0];
    }
    void SelectButtonInGroup(int32_t event, int32_t value, int32_t first, int32_t last, bool passThrough,
                             bool action) override {
        Note("Group " + std::to_string(event) + " " + std::to_string(value) + " " + std::to_string(first) + "-" +
             std::to_string(last) + (passThrough ? " pass" : "") + (action ? " action" : ""));
    }
    void SetStyleButtons(bool bold, bool italic, bool underline) override {
        Note(std::string("Style ") + (bold ? "B" : "-") + (italic ? "I" : "-") + (underline ? "U" : "-"));
    }
    void SelectFontByName(const std::string& face) override { Note("Font " + face); }
    bool BeginTextEditing(int32_t slot, bool enableLater) override {
        Note("BeginTextEditing " + std::to_string(slot) + (enableLater ? " later" : ""));
        fEditing = true;
        return true;
    }
    void EndTextEditing() override {
        if (fEditing) Note("EndTextEditing");
        fEditing = false;
    }
    bool IsEditingText() const override { return fEditing; }
    void ClearPendingMark(bool flag) override { Note(std::string("ClearPendingMark ") + (flag ? "1" : "0")); }
    CDib* ApplicationPicture() const override { return fPicture; }

    std::vector<std::string> Take() { return std::exchange(fCalls, {}); }
    void Note(const std::string& call) { fCalls.push_back(call); }

    static constexpr int32_t kFrameLayer = 90;
    int32_t fTab = 0;
    bool fEditing = false;
    CDib* fPicture = nullptr;
    std::vector<std::string> fCalls;
};

// An asset of a slot that draws its left half in a colour and leaves its
// right half clear.
class PatternAsset : public Asset {
public:
    PatternAsset(int32_t kind, uint32_t rgb) : Asset(kPatternType, kind, 0), fRgb(rgb) {}
    // A type number no page asset has.
    static constexpr int32_t kPatternType = 99;

    int32_t WriteForViewer(UURandomAccessStream&, const Pane*) override { return 0; }
    bool IsEmpty() const override { return false; }
    bool Reset() override { return true; }
    bool Draw(plat::DrawContext&, const CentredBoxMapping&) override { return false; }
    bool DrawToSurface(MMSurface&, const CentredBoxMapping&, int32_t) override { return false; }
    bool DrawFitted(MMSurface& surface) override {
        ++fFittedDrawings;
        fLastFittedSize = Pair(surface.Bounds().Width(), surface.Bounds().Height());
        zibs::Box left = surface.Bounds();
        left.fRight = left.fLeft + left.Width() / 2;
        surface.FillBox(left, MMColor::MMColorFromRGB(static_cast<uint8_t>(fRgb >> 16), static_cast<uint8_t>(fRgb >> 8),
                                                      static_cast<uint8_t>(fRgb)));
        SetTransparencyInBox(surface, left, 0);
        return true;
    }

    uint32_t fRgb;
    int fFittedDrawings = 0;
    Pair fLastFittedSize{0, 0};
};

inline uint32_t gPaneClock = 1000;
inline uint32_t PaneClock() { return gPaneClock; }

class PaneMoleculeFixture : public PagesFixture {
protected:
    // The text marker: a 6 x 4 blue picture of the test collection.
    static constexpr int16_t kPictureFile = 0x2A;
    static constexpr int32_t kMarkerPicture = 0x2A0005;

    void SetUp() override {
        PagesFixture::SetUp();
        // The text visuals' marker picture.
        Entry markers;
        markers.Long(2, kMarkerPicture);
        fEntries[PaneMolecule::kTextMarkerTable] = markers;
        Write(fEntries);
        fPictures = std::make_unique<MMBitmapPictureCollection>(16, kPictureFile);
        {
            ArtistAgent artist;
            WinMMOffscreenSurface* blue = artist.CreateSurfaceFilled(Size(6, 4), MMColor::MMColorFromRGB(0, 0, 255));
            ASSERT_NE(blue, nullptr);
            BitmapAgent pixels;
            fMarker = fPictures->StoreBitmap(kMarkerPicture & 0xFFFF, pixels.FromSurface(*blue), nullptr);
            ASSERT_TRUE(fMarker.IsSet());
        }
        gPaneClock = 1000;
        plat::SetMillisecondSourceForTesting(&PaneClock);
        fStage = new MMStage(nullptr, UUBox(0, 0, 640, 480), 32, MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        fScene = new stagefixture::EmptyScene(fStage);
        stagefixture::StartToFullTicks(*fStage, fScene);
    }
    void TearDown() override {
        fMolecule.reset();
        delete fStage;
        fStage = nullptr;
        fMarker = MMPictureHandle();
        fPictures.reset();
        plat::SetMillisecondSourceForTesting(nullptr);
        PagesFixture::TearDown();
    }

    // The project of the kind; page index shown.
    Pane* MakeProject(int32_t kind, int32_t index = 0) {
        fMolecule.reset();
        fProject->SetProjectKind(kind);
        fProject->SetCurrentPane(index);
        return fProject->Pane(index);
    }
    // A pattern asset in the slot, placed by the layout.
    PatternAsset* AddPattern(Pane& pane, int32_t slot, uint32_t rgb) {
        return static_cast<PatternAsset*>(pane.InsertInLayoutOrder(std::make_unique<PatternAsset>(slot, rgb)));
    }
    // The molecule over the page (not owned by the scene); a page without a
    // layout takes its layout first, which gives the slots their layers.
    PaneMolecule& Show(Pane* pane) {
        fMolecule.reset();
        if (pane != nullptr && pane->LayoutID() == -1) pane->ApplyLayout();
        fMolecule = std::make_unique<PaneMolecule>(fScene, Pair(100, 20), Pair(255, 355), &fHost, pane);
        fMolecule->SetOwnedByScene(0);
        fHost.Take();
        return *fMolecule;
    }

    void Tick() {
        gPaneClock += 1;
        fStage->Tick();
    }
    void Mouse(int32_t x, int32_t y, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(static_cast<int32_t>(gPaneClock), plat::Point{x, y}, flags));
        Tick();
    }
    void Press(const Pair& at) {
        Mouse(at.fX, at.fY, 0);
        Mouse(at.fX, at.fY, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
    }
    void Release(const Pair& at) { Mouse(at.fX, at.fY, MMStageEvent::kButtonReleased); }
    void Click(const Pair& at) {
        Press(at);
        Release(at);
    }
    // Press at from, move to to, release there.
    void Drag(const Pair& from, const Pair& to) {
        Press(from);
        Mouse(to.fX, to.fY, MMStageEvent::kButtonHeld);
        Release(to);
    }

    // The stage's drawn pixel as 0xRRGGBB.
    uint32_t StagePixel(int32_t x, int32_t y) const { return stagefixture::RgbAt(*fStage->Offscreen(), x, y); }
    // The transparency byte of a pixel of a visual's cached picture.
    static int CacheAlpha(const AssetVisual& visual, int32_t x, int32_t y) {
        MMBitmap pixels;
        if (visual.Cache() == nullptr || !visual.Cache()->GetBitmap(pixels)) return -1;
        return pixels.PixelAddress(x, y)[3];
    }
    static Pair Centre(const Box& box) { return Pair(box.fLeft + box.Width() / 2, box.fTop + box.Height() / 2); }

    testsupport::ScopedEnvironment fNoSound{"PC_SOUND_OUTPUT", "none"};
    std::unique_ptr<MMBitmapPictureCollection> fPictures;
    MMPictureHandle fMarker;
    MMStage* fStage = nullptr;
    stagefixture::EmptyScene* fScene = nullptr;
    RecordingHost fHost;
    std::unique_ptr<PaneMolecule> fMolecule;
};

} // namespace zibs::test
