#pragma once
// PreviewScene: edition Zibs' preview (scene 3). It shows the whole current
// project as page pictures in one of two views of the same pages, lets the
// user pick a page by clicking it, returns to the design scene (scene 2) with
// the picked page made current, and prints.
//
// - The overview: an offscreen surface drawn once, shown whole in a fixed
//   box (ArtistVisual).
// - The magnified view: a usually larger surface seen through a smaller box
//   (MagnifiedVisual), scrolled by hovering over strips along the box's
//   edges (top and bottom; left and right when the kind's layout mode is 2;
//   banners and envelopes only sideways).
// Exactly one view shows at a time; the scene starts on the magnified view.
// Each view has page markers drawn under the pages, an invisible hot area
// per page (a press picks the page, a double click picks it and returns to
// the design scene) and a selection frame on the picked page.
//
// Leaves (the edition's script file): the scene leaf (buttons: (54, -1)
// shows the overview, (55, -1) the magnified view, (56, x) returns, (7, x)
// prints) and the preview table: tag 0 strip thickness; 3 and 5 the back
// side's overview and magnified backgrounds (picture leaves); per project
// kind a tag-7 row (kind) with parallel tag-8 (picture table) and tag-9
// (geometry table) leaves; tag-10 background tables (tag 1 kind, tag 0 a
// text leaf shown as a visual molecule). Geometry table: 0 overview box, 1
// overview surface size, 2 magnified box, 3 magnified surface size. Picture
// table (picture leaves): 0 and 1 the overview and magnified frames, 2 and 3
// the backgrounds, 4 and 5 the page markers.
//
// While the scene is active, letter and envelope kinds (16, 18, 26) are laid
// out on their paper; deactivation restores the project's own layout.
//
// Threads: the stage thread only.
// Ownership: the stage owns the scene. Each activation builds everything
// anew from the current project; the molecules go at deactivation with the
// scene's others, then the surfaces, the strip interpreters and the arrays.

#include "zibs/CentredBoxMapping.h"
#include "zibs/Agent.h"
#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/scenes/BaseScene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {

class ArtistVisual;
class ClickableVisual;
class ClippedStaticPicture;
class MagnifiedVisual;
class Project;
class ScrollMouseInterpreter;

class PreviewScene : public BaseScene {
public:
    // Events of the scene.
    static constexpr EventEnum kPrintEvent = 7;
    static constexpr EventEnum kNothingEvent = 8;
    static constexpr EventEnum kShowOverviewEvent = 54;
    static constexpr EventEnum kShowMagnifiedEvent = 55;
    static constexpr EventEnum kReturnEvent = 56;
    static constexpr EventEnum kPickPaneEvent = 57;
    static constexpr EventEnum kOpenPaneEvent = 58;
    static constexpr int32_t kDesignScene = 2;
    // The edition's leaves.
    static constexpr ScriptedLeafID kPreviewTableLeaf = 852;
    static constexpr ScriptedLeafID kSceneLeaf = 863;
    // Layers.
    static constexpr int32_t kHotAreaLayer = 299;
    static constexpr int32_t kViewLayer = 300;
    static constexpr int32_t kFrameLayer = 310;
    static constexpr int32_t kStripLayer = 1099;
    // The magnified view's step when the overview shows.
    static constexpr int16_t kPreScroll = 330;
    // Project kinds the preview treats apart.
    static constexpr int32_t kLetterKind = 26;
    static constexpr int32_t kBannerKind = 16;
    static constexpr int32_t kEnvelopeKind = 18;
    static constexpr int32_t kAlbumKind = 4;

    // A null project: the application's (TheProject) at each activation.
    explicit PreviewScene(MMStage* stage, Project* project = nullptr,
                          ScriptedLeafID previewTable = kPreviewTableLeaf, ScriptedLeafID sceneLeaf = kSceneLeaf);
    ~PreviewScene() override;

    void Start() override;
    void Stop() override;
    void HandleEvent(EventEnum event, int32_t value) override;
    bool UsesRichTextProxy() const override { return true; }

    void BuildOverview();
    void BuildMagnifiedView();
    void BuildScrollStrips();
    // Moves the selection frames onto the pane and makes it current; nothing
    // for a pane outside the faces (or faces 2 and 5 of an album).
    void ShowPane(int32_t pane);
    void ToggleView();
    // The magnified view scrolled by (dx, dy): its hot areas and frame move.
    void ShiftMagnifiedHotSpots(int16_t dx, int16_t dy);

    // Item j of face i through the page mapping onto the view box.
    Pair PagePoint(int32_t face, int32_t item, const Box& viewBox);
    // Face 0's page size mapped onto the view box.
    Size PageSize(const Box& viewBox);
    int32_t MagnifiedWidth() const;
    int32_t MagnifiedHeight() const;
    void SetPageMapping(const Box& box);

    // The paper a kind is laid out on while previewed; false for the others.
    static bool PaperBoxOfKind(int32_t kind, Box& paper);

    // --- State, for the program and tests
    Project& CurrentProject() const;
    bool OverviewShown() const { return fOverviewFlag != 0; }
    int16_t KindRow() const { return fKindRow; }
    int32_t LayoutMode() const { return fLayoutMode; }
    const Pair& ScrollTotal() const { return fScrollTotal; }
    const Box& OverviewBox() const { return fOverviewBox; }
    const Box& MagnifiedPageBox() const { return fMagnifiedPageBox; }
    ArtistVisual* Overview() const { return fOverviewVisual; }
    MagnifiedVisual* Magnified() const { return fMagnifiedVisual; }
    WinMMOffscreenSurface* OverviewSurface() const { return fOverviewArtist.Surface(); }
    WinMMOffscreenSurface* MagnifiedSurface() const { return fMagnifiedArtist.Surface(); }
    const std::vector<ClickableVisual*>& OverviewHotAreas() const { return fOverviewHotAreas; }
    const std::vector<ClickableVisual*>& MagnifiedHotAreas() const { return fMagnifiedHotAreas; }
    ClippedStaticPicture* OverviewFrame() const { return fOverviewFrame; }
    ClippedStaticPicture* MagnifiedFrame() const { return fMagnifiedFrame; }
    // Top, bottom, left, right; null where the kind has no strip.
    MMVisualMolecule* Strip(int32_t direction) const { return fStrips[static_cast<size_t>(direction)]; }
    BaseButton** Buttons() const { return fButtons; }

private:
    // The picture id of a picture leaf (-1 none).
    static int32_t PictureOfLeaf(ScriptedLeafID leaf);
    ScriptedLeafID KindTable(int16_t tag) const;
    int32_t PictureOfKind(int16_t tag) const;
    bool OnBackSide() const;
    int16_t CurrentSide() const;
    // Draws background, markers and pages into the surface (0, 0, w, h).
    void DrawPages(MMSurface& surface, int32_t background, int32_t marker, const Box& box, Pair& offset,
                   bool skipAlbumFaces);
    void BuildHotAreas(std::vector<ClickableVisual*>& areas, const Box& viewBox, bool fitted, bool shown);
    Pair MarkerPosition(int32_t face, const Box& viewBox, const Pair& offset);
    void MoveFrames();
    void ReportNoSurface();
    void FreeButtonArray();

    Project* fGivenProject;     // not owned; null: the application's
    ScriptedLeafID fPreviewTable;
    ScriptedLeafID fSceneLeaf;
    int32_t fProjectKind = 0;
    int16_t fKindRow = 0;
    int32_t fLayoutMode = 0;
    BaseButton** fButtons = nullptr; // the array is ours, the buttons the scene's
    ArtistAgent fOverviewArtist;
    ArtistAgent fMagnifiedArtist;
    ArtistVisual* fOverviewVisual = nullptr;       // owned by its molecule
    MagnifiedVisual* fMagnifiedVisual = nullptr;   // owned by its molecule
    MMVisualMolecule* fOverviewMolecule = nullptr; // a molecule of the scene
    MMVisualMolecule* fMagnifiedMolecule = nullptr;
    std::array<MMVisualMolecule*, 4> fStrips{};
    std::array<std::unique_ptr<ScrollMouseInterpreter>, 4> fStripInterpreters;
    uint8_t fOverviewFlag = 0;
    Pair fOverviewPictureOffset{0, 0};
    Pair fMagnifiedPictureOffset{0, 0};
    Pair fScrollTotal{0, 0};
    Box fOverviewBox{0, 0, 0, 0};
    Box fMagnifiedPageBox{0, 0, 0, 0};
    CentredBoxMapping fPageMapping;
    std::vector<ClickableVisual*> fOverviewHotAreas;   // one per face plus a spare
    std::vector<ClickableVisual*> fMagnifiedHotAreas;
    std::vector<MMVisualMolecule*> fOverviewHotMolecules;
    std::vector<MMVisualMolecule*> fMagnifiedHotMolecules;
    ClippedStaticPicture* fOverviewFrame = nullptr;  // a molecule of the scene
    ClippedStaticPicture* fMagnifiedFrame = nullptr;
    bool fLaidOutOnPaper = false;
};

} // namespace zibs
