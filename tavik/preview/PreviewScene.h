#pragma once
// PreviewScene: edition Tavik's preview (its stage's scene 2). It shows the
// whole current project as page pictures in one of two views of the same
// pages, lets the user pick a page by clicking it, returns to the design
// screen (scene 1) with the picked page made current, and prints.
//
// - The overview: an offscreen picture drawn once, shown whole in a fixed
//   box (ArtistVisual).
// - The magnified view: a usually larger picture seen through a smaller
//   box (MagnifiedVisual), scrolled by hovering over strips along the box's
//   edges (top and bottom but for kinds 16 and 18; left and right when the
//   kind's layout mode, the kind table's value2, is 2).
// Exactly one view shows at a time; the scene starts on the magnified view.
// Each view has page markers drawn under the pages, an invisible hot area
// per page (a press picks the page, a double click picks it and returns to
// the design screen) and a selection frame on the picked page.
//
// The faces of the preview are the project's pages: face i's side is page
// i's sheet (-1 every sheet), its one item position the page's centre, and
// face 0's page size the first page's size.
//
// Leaves (the edition's script file): the scene leaf 882 (buttons: (54, 1)
// shows the overview, (55, 1) the magnified view, (56, x) returns, (7, x)
// prints) and the preview table 871: tag 0 strip thickness; 3 and 5 the
// second sheet's overview and magnified backgrounds (picture leaves); per
// project kind a tag-7 row (kind) with parallel tag-8 (picture table) and
// tag-9 (geometry table) leaves; tag-10 background tables (tag 1 kind, tag 0
// a text leaf shown as a label). Geometry table: 0 overview box, 1 overview
// picture size, 2 magnified box, 3 magnified picture size. Picture table
// (picture leaves): 0 and 1 the overview and magnified frames, 2 and 3 the
// backgrounds, 4 and 5 the page markers.
//
// The single-sheet kinds 18 (banner, A4 landscape) and 31 (A4 portrait) are
// fitted to their view box; while the scene is active the banner is laid
// out on its paper and deactivation restores the project's own layout.
//
// Threads: the main loop's thread.
// Ownership: the application owns the scene. Each activation builds
// everything anew from the current project; the molecules go with the
// scene's others at deactivation, then the page pictures and the arrays.

#include "tavik/preview/PreviewVisuals.h"
#include "tavik/scenes/BaseScene.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class Project;

class PreviewScene : public BaseScene, public MagnifiedScrollListener {
public:
    // Events of the scene.
    static constexpr EventEnum kPrintEvent = 7;
    static constexpr EventEnum kNothingEvent = 8;
    static constexpr EventEnum kShowOverviewEvent = 54;
    static constexpr EventEnum kShowMagnifiedEvent = 55;
    static constexpr EventEnum kReturnEvent = 56;
    static constexpr EventEnum kPickPaneEvent = 57;
    static constexpr EventEnum kOpenPaneEvent = 58;
    // The button values of the view buttons.
    static constexpr int32_t kOverviewButton = 1;
    static constexpr int32_t kOverviewButton2 = 2;
    static constexpr int32_t kMagnifiedButton = 1;
    static constexpr int32_t kDesignScene = 1;
    // The edition's leaves.
    static constexpr ScriptedLeafID kPreviewTableLeaf = 871;
    static constexpr ScriptedLeafID kSceneLeaf = 882;
    // Layers.
    static constexpr int32_t kHotAreaLayer = 299;
    static constexpr int32_t kViewLayer = 300;
    static constexpr int32_t kFrameLayer = 310;
    static constexpr int32_t kStripLayer = 1099;
    // The magnified view's step when the overview shows.
    static constexpr int16_t kPreScroll = 330;
    // Project kinds the preview treats apart.
    static constexpr int32_t kLandscapeSheetKind = 18; // the banner
    static constexpr int32_t kPortraitSheetKind = 31;
    static constexpr int32_t kAlbumKind = 5;

    // The project shown (not owned; null shows empty views).
    explicit PreviewScene(Project* project, ScriptedLeafID previewTable = kPreviewTableLeaf,
                          ScriptedLeafID sceneLeaf = kSceneLeaf);
    ~PreviewScene() override;

    void Start(MMVisualEnclosure* enclosure) override;
    void Build() override;
    void Stop() override;
    void HandleEvent(EventEnum event, int32_t value) override;

    void BuildOverview();
    void BuildMagnifiedView();
    void BuildScrollStrips();
    // Moves the selection frames of both views onto the pane and makes it
    // current; a pane not below the face count becomes pane 0;
    // nothing for faces 2 and 5 of kind 5.
    void ShowPane(int32_t pane);
    void ToggleView();
    void ShiftMagnifiedHotSpots(int16_t dx, int16_t dy) override;

    // The face's item through the page mapping onto the view box.
    zibs::Pair PagePoint(int32_t face, int32_t item, const zibs::Box& viewBox);
    // Face 0's page size mapped onto the view box.
    zibs::Size PageSize(const zibs::Box& viewBox);
    int32_t MagnifiedWidth() const;
    int32_t MagnifiedHeight() const;
    void SetPageMapping(const zibs::Box& box);
    int32_t FaceCount() const;

    // The paper a kind is shown on while previewed; false for the others.
    static bool PaperBoxOfKind(int32_t kind, zibs::Box& paper);

    // --- State, for the program and tests
    Project* CurrentProject() const { return fProject; }
    void SetProject(Project* project) { fProject = project; }
    bool OverviewShown() const { return fOverviewFlag != 0; }
    int16_t KindRow() const { return fKindRow; }
    int32_t LayoutMode() const { return fLayoutMode; }
    const zibs::Pair& ScrollTotal() const { return fScrollTotal; }
    const zibs::Box& OverviewBox() const { return fOverviewBox; }
    const zibs::Box& MagnifiedPageBox() const { return fMagnifiedPageBox; }
    ArtistVisual* Overview() const { return fOverviewVisual; }
    MagnifiedVisual* Magnified() const { return fMagnifiedVisual; }
    MMArtist* OverviewArtist() const { return fOverviewArtist.get(); }
    MMArtist* MagnifiedArtist() const { return fMagnifiedArtist.get(); }
    const std::vector<ClickableVisual*>& OverviewHotAreas() const { return fOverviewHotAreas; }
    const std::vector<ClickableVisual*>& MagnifiedHotAreas() const { return fMagnifiedHotAreas; }
    ClipVisual* OverviewFrame() const { return fOverviewFrame; }
    ClipVisual* MagnifiedFrame() const { return fMagnifiedFrame; }
    // Top, bottom, left, right; null where the kind has no strip.
    MMBoxVisual* Strip(int32_t direction) const { return fStrips[static_cast<size_t>(direction)]; }
    BaseButton** Buttons() const { return fButtons; }
    bool LaidOutOnPaper() const { return fLaidOutOnPaper; }

private:
    using VisualMolecule = MMVisualMolecule<MMVisual>;

    static int32_t PictureOfLeaf(ScriptedLeafID leaf);
    ScriptedLeafID KindTable(int16_t tag) const;
    int32_t PictureOfKind(int16_t tag) const;
    int16_t CurrentSide() const;
    bool OnBackSide() const;
    bool IsFittedKind() const { return fProjectKind == kLandscapeSheetKind || fProjectKind == kPortraitSheetKind; }
    std::unique_ptr<MMArtist> MakePagePicture(int32_t width, int32_t height);
    void DrawPages(MMArtist& artist, int32_t background, int32_t marker, const zibs::Box& box, zibs::Pair& offset,
                   bool skipAlbumFaces);
    void BuildHotAreas(std::vector<ClickableVisual*>& areas, const zibs::Box& viewBox, bool fitted, bool shown);
    zibs::Pair MarkerPosition(int32_t face, const zibs::Box& viewBox, const zibs::Pair& offset);
    MMVisual* AddVisual(std::unique_ptr<MMVisual> visual, bool shown);
    void ReportNoPicture();

    Project* fProject; // not owned
    ScriptedLeafID fPreviewTable;
    ScriptedLeafID fSceneLeaf;
    int32_t fProjectKind = 0;
    int16_t fKindRow = 0;
    int32_t fLayoutMode = 0;
    BaseButton** fButtons = nullptr; // the array is ours, the buttons the scene's
    std::unique_ptr<MMArtist> fOverviewArtist;
    std::unique_ptr<MMArtist> fMagnifiedArtist;
    ArtistVisual* fOverviewVisual = nullptr; // owned by its molecule, a molecule of the scene
    MagnifiedVisual* fMagnifiedVisual = nullptr;
    std::array<MMBoxVisual*, 4> fStrips{};
    uint8_t fOverviewFlag = 0;
    zibs::Pair fOverviewPictureOffset{0, 0};
    zibs::Pair fMagnifiedPictureOffset{0, 0};
    zibs::Pair fScrollTotal{0, 0};
    zibs::Box fOverviewBox{0, 0, 0, 0};
    zibs::Box fMagnifiedPageBox{0, 0, 0, 0};
    zibs::CentredBoxMapping fPageMapping;
    std::vector<ClickableVisual*> fOverviewHotAreas; // one per face plus a spare
    std::vector<ClickableVisual*> fMagnifiedHotAreas;
    std::vector<MMVisual*> fOverviewHotVisuals;      // every item's area
    std::vector<MMVisual*> fMagnifiedHotVisuals;
    ClipVisual* fOverviewFrame = nullptr;
    ClipVisual* fMagnifiedFrame = nullptr;
    bool fLaidOutOnPaper = false;
};

} // namespace tavik
