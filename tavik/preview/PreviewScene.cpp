/*
 * Shows a project's pages in two views built side by side, a small overview and a magnified one
 * that scrolls, and lets the user pick or open a pane. Start resets the offsets and flag, and
 * Build then fits the project to its paper, finds the kind's row in the preview table and makes
 * pictures, frames, hot areas and strips from it. Clicks come back as events to HandleEvent, which
 * swaps the views, moves the frames or leaves for the design scene. The scene's molecules own the
 * visuals, so the pointers kept here hold only until Stop, which also restores the project's
 * layouts.
 */
#include "tavik/preview/PreviewScene.h"

#include "platform/MessageBox.h"
#include "tavik/KindTable.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/preview/ProjectSheets.h"
#include "tavik/scenes/SceneServices.h"
#include "zibs/preview/PreviewLayout.h"

#include <new>
#include <utility>

namespace tavik {

using namespace zibs::previewtable;

namespace {

// Paper of the kinds shown on paper (thousandths of an inch).
constexpr zibs::Box kA4Portrait(0, 0, 8268, 11693);
constexpr zibs::Box kA4Landscape(0, 0, 11693, 8268);

// Each edge is converted on its own, so a box that reaches past the 16-bit range can change its
// size and not just its position.
MMShortBox ToShort(const zibs::Box& b) {
    return MMShortBox{ClampToShort(b.fLeft), ClampToShort(b.fTop), ClampToShort(b.fRight), ClampToShort(b.fBottom)};
}
zibs::Box FromShort(const MMShortBox& b) { return zibs::Box(b.left, b.top, b.right, b.bottom); }
MMShortPoint ToShort(const zibs::Pair& p) { return MMShortPoint{ClampToShort(p.fX), ClampToShort(p.fY)}; }

// The id -1 stands for no picture, as PictureOfLeaf returns it. Other ids must still resolve to a
// valid handle, so callers may pass on the result of a table lookup unchecked.
bool PictureExists(int32_t picture) {
    return picture != -1 && MMPictureHandle::MMPictureHandleFromID(picture).IsValid();
}

// A missing picture and a failed size query both give 0 by 0, so the result alone does not tell
// them apart.
zibs::Size PictureSize(int32_t picture) {
    int16_t width = 0;
    int16_t height = 0;
    if (!PictureExists(picture) || !MMPictureHandle::MMPictureHandleFromID(picture).Size(width, height)) {
        return zibs::Size(0, 0);
    }
    return zibs::Size(width, height);
}

// A missing picture draws nothing. A kind without a background picture therefore keeps the white
// fill made by MakePagePicture.
void DrawPictureAt(MMArtist& artist, int32_t picture, const zibs::Pair& at) {
    if (!PictureExists(picture)) return;
    artist.DrawPicture(MMPictureHandle::MMPictureHandleFromID(picture), ToShort(at), nullptr);
}

// Null without an application; WhiteIndex accepts that and answers 0.
const MMColorEntry* ApplicationColors() {
    MMApplication* application = CurrentSceneServices().Application();
    return application != nullptr ? application->Colors() : nullptr;
}

// The entry of the colour table nearest to white (page pictures start
// white whatever the palette).
uint8_t WhiteIndex(const MMColorEntry* colors) {
    if (colors == nullptr) return 0;
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < kColorTableEntries; ++i) {
        // The distance is the sum of what the three channels lack to 255: an entry of 250, 255,
        // 240 scores 5 + 0 + 15 = 20, and pure white scores 0.
        const int32_t distance = (255 - colors[i].red) + (255 - colors[i].green) + (255 - colors[i].blue);
        // The strict comparison keeps the lowest index when several entries are equally near to
        // white.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

// Null is accepted because frames, strips and views that were not made stay null, and ToggleView
// passes them all through here.
void SetShown(MMVisual* visual, bool shown) {
    if (visual != nullptr) visual->SetHidden(!shown);
}

} // namespace

// Only stores its arguments; the visuals are made in Build. The project may be null, which is why
// the methods below test it before use.
PreviewScene::PreviewScene(Project* project, ScriptedLeafID previewTable, ScriptedLeafID sceneLeaf)
    : BaseScene(kSceneThreadOrder), fProject(project), fPreviewTable(previewTable), fSceneLeaf(sceneLeaf) {}

// Stop frees the array too and sets the pointer to null, so after a Stop this delete does nothing.
PreviewScene::~PreviewScene() {
    // The buttons are the scene's molecules; the array is ours.
    delete[] fButtons;
}

// When the kind has no paper, the box is left as the caller passed it, so it may be used only
// after a true result.
bool PreviewScene::PaperBoxOfKind(int32_t kind, zibs::Box& paper) {
    switch (kind) {
    case kPortraitSheetKind: paper = kA4Portrait; return true;
    case kLandscapeSheetKind: paper = kA4Landscape; return true;
    default: return false;
    }
}

// --- Activation ------------------------------------------------------------------------------------

void PreviewScene::Start(MMVisualEnclosure* enclosure) {
    // 1.
    fScrollTotal = zibs::Pair(0, 0);
    // DrawPages writes these offsets only when the kind has a marker picture. Without the reset, a
    // kind that has none would place its frames with the offset of an earlier activation.
    fOverviewPictureOffset = zibs::Pair(0, 0);
    fMagnifiedPictureOffset = zibs::Pair(0, 0);
    fProjectKind = fProject != nullptr ? fProject->Kind() : Project::kNoKind;
    // The scene always opens on the magnified view, however it was left.
    fOverviewFlag = 0;
    // 2; the engine scene's start builds (steps 3 to 9).
    BaseScene::Start(enclosure);
}

// The order matters: the project is fitted to its paper before its page box and panes are
// measured, the kind's row is known before a table is read through KindTable, and the magnified
// visual exists before the strips that take a pointer to it.
void PreviewScene::Build() {
    // 3. Single-sheet kinds are shown on their paper (the project acts for
    // the banner only).
    zibs::Box paper;
    // Remembers that the project's layout was changed. Stop and the print event test this flag to
    // know whether there is a layout to restore.
    fLaidOutOnPaper = fProject != nullptr && PaperBoxOfKind(fProjectKind, paper);
    if (fLaidOutOnPaper) FitProjectToPrinter(*fProject, zibs::Pair(1000, 1000), paper, paper);
    // 4.
    delete[] fButtons;
    // Cleared at once, so that the freed array cannot be reached through the old pointer while the
    // new buttons are built.
    fButtons = nullptr;
    BuildFromLeaf(fSceneLeaf, &fButtons, nullptr, nullptr, nullptr);
    // 5. The first background table of the kind.
    const TypedLeaf table(fPreviewTable, 2);
    const int32_t backgrounds = table.Count(kBackgroundTableTag);
    for (int32_t i = 0; i < backgrounds; ++i) {
        const TypedLeaf background(table.Leaf(kBackgroundTableTag, i), 2);
        // In each entry, long 1 is the kind and leaf 0 the molecule to make. The loop ends at the
        // first match, so later entries for the same kind have no effect.
        if (background.Long(1) != fProjectKind) continue;
        MakeVisualMolecule(background.Leaf(0));
        break;
    }
    // 6. The kind's row; the row count when the kind is not listed.
    const int32_t kinds = table.Count(kKindTag);
    // The row is kept in 16 bits, hence the limit. With 5 rows and no match it stays 5, one past
    // the last row, so an unlisted kind does not borrow the tables of another one.
    fKindRow = static_cast<int16_t>(std::min(kinds, 0x7FFF));
    for (int32_t i = 0; i < kinds; ++i) {
        if (table.Long(kKindTag, i) == fProjectKind) {
            fKindRow = static_cast<int16_t>(i);
            break;
        }
    }
    // 7.
    fLayoutMode = TheKindTable().Value2(fProjectKind);
    BuildOverview();
    BuildMagnifiedView();
    BuildScrollStrips();
    // 8.
    FindMoleculePart(fButtons, kShowOverviewEvent, kOverviewButton, true, 0);
    FindMoleculePart(fButtons, kShowOverviewEvent, kOverviewButton2, true, 0);
    // The button states set here match the magnified view being open; ToggleView passes the
    // opposite values at each swap.
    FindMoleculePart(fButtons, kShowMagnifiedEvent, kMagnifiedButton, false, 0);
    // 9. Clicks made while the preview was being built are not meant for it.
    if (MMApplication* application = CurrentSceneServices().Application()) application->FlushInput();
}

void PreviewScene::Stop() {
    // The molecules go with the scene's others: visuals, hot areas, strips
    // (with their interpreters) and frames.
    BaseScene::Stop();
    // The visuals went with their molecules in BaseScene::Stop, so these pointers are stale from
    // there on and must be cleared before anything tests them.
    fOverviewVisual = nullptr;
    fMagnifiedVisual = nullptr;
    // The view visuals were given raw pointers to these pictures, so the pictures may go only
    // after the visuals have gone.
    fOverviewArtist.reset();
    fMagnifiedArtist.reset();
    fStrips = {};
    fOverviewHotAreas.clear();
    fMagnifiedHotAreas.clear();
    fOverviewHotVisuals.clear();
    fMagnifiedHotVisuals.clear();
    delete[] fButtons;
    fButtons = nullptr;
    // Undoes the fit made in Build, so that the project leaves the preview with its own layout.
    // Clearing the flag afterwards keeps a second Stop from restoring again.
    if (fLaidOutOnPaper && fProject != nullptr) RestoreProjectLayouts(*fProject);
    fLaidOutOnPaper = false;
    fOverviewFrame = nullptr;
    fMagnifiedFrame = nullptr;
}

// --- Tables and terms ------------------------------------------------------------------------------

int32_t PreviewScene::PictureOfLeaf(ScriptedLeafID leaf) {
    // Returns -1 both for an absent leaf and for a leaf without tag 0; the picture id is read only
    // once the tag is known to be there.
    if (IsNoLeaf(leaf)) return -1;
    const PictureLeaf picture(leaf);
    return picture.HasTag(0) ? picture.PictureID() : -1;
}

// Depends on fKindRow, so it gives the right table only after Build has looked up the kind.
ScriptedLeafID PreviewScene::KindTable(int16_t tag) const {
    return TypedLeaf(fPreviewTable, 2).Leaf(tag, fKindRow);
}

// Looks up in two steps, first the kind's picture table and then the picture under the tag. A miss
// at either step gives -1, which the drawing helpers take as nothing to draw.
int32_t PreviewScene::PictureOfKind(int16_t tag) const {
    const ScriptedLeafID pictures = KindTable(kPictureTableTag);
    if (IsNoLeaf(pictures)) return -1;
    return PictureOfLeaf(TypedLeaf(pictures, 6).Leaf(tag));
}

// Zero without a project, so loops bounded by this count never reach a null fProject.
int32_t PreviewScene::FaceCount() const { return fProject != nullptr ? fProject->PaneCount() : 0; }

// The sheet of the current pane, or 0 when there is no project or no such pane. The pictures and
// hot areas take it while they are built, so they show the side that was current at that moment.
int16_t PreviewScene::CurrentSide() const {
    const Pane* pane = fProject != nullptr ? fProject->PaneAt(fProject->CurrentPaneIndex()) : nullptr;
    return pane != nullptr ? pane->Sheet() : int16_t{0};
}

bool PreviewScene::OnBackSide() const {
    return fProject != nullptr && fProject->SecondSideFlag() != 0 && CurrentSide() != 0;
}

// fPageMapping is shared by both views and keeps the box it was given last. PagePoint and PageSize
// therefore set it again before they map anything; new code that uses it must do the same.
void PreviewScene::SetPageMapping(const zibs::Box& box) {
    fPageMapping.SetSourceBox(fProject != nullptr ? fProject->PageBox() : zibs::Box(0, 0, 0, 0));
    fPageMapping.SetDestinationBox(box);
}

// An absent pane or an item other than 0 is no error: the point (0, 0) of the page is mapped in
// its place, so callers that care must check the pane first.
zibs::Pair PreviewScene::PagePoint(int32_t face, int32_t item, const zibs::Box& viewBox) {
    const Pane* pane = fProject != nullptr ? fProject->PaneAt(face) : nullptr;
    // A page has one item position: its centre.
    const zibs::Pair position = pane != nullptr && item == 0 ? pane->PageCentre() : zibs::Pair(0, 0);
    SetPageMapping(viewBox);
    return fPageMapping.MapPoint(position.fX, position.fY);
}

// The size of pane 0 stands for every pane, so markers and hot areas of one view all get the same
// size.
zibs::Size PreviewScene::PageSize(const zibs::Box& viewBox) {
    const Pane* pane = fProject != nullptr ? fProject->PaneAt(0) : nullptr;
    const zibs::Pair size = pane != nullptr ? pane->PageSize() : zibs::Pair(0, 0);
    SetPageMapping(viewBox);
    return zibs::Size(fPageMapping.ScaleHorizontal(size.fX), fPageMapping.ScaleVertical(size.fY));
}

// For the landscape sheet the box height is fixed and the width follows the page's shape: a box
// 300 high and a page of 11693 by 8268 call for a width of about 424. Other kinds take the width
// from the table.
int32_t PreviewScene::MagnifiedWidth() const {
    const TypedLeaf geometry(KindTable(kGeometryTableTag), 4);
    const int32_t width = geometry.Point(kMagnifiedSizeTag).x;
    if (fProjectKind != kLandscapeSheetKind || fProject == nullptr) return width;
    const zibs::Box page = fProject->PageBox();
    return zibs::PreviewScaledLength(FromShort(geometry.Box(kMagnifiedBoxTag)).Height(), page.Width(), page.Height(),
                                     width);
}

// The counterpart of MagnifiedWidth. A landscape sheet is exactly as high as the box, so it can
// overflow only sideways; a portrait sheet gets its height from the box width and the page's
// shape; other kinds use the table.
int32_t PreviewScene::MagnifiedHeight() const {
    const TypedLeaf geometry(KindTable(kGeometryTableTag), 4);
    const zibs::Box box = FromShort(geometry.Box(kMagnifiedBoxTag));
    const int32_t height = geometry.Point(kMagnifiedSizeTag).y;
    if (fProjectKind == kLandscapeSheetKind) return box.Height();
    if (fProjectKind != kPortraitSheetKind || fProject == nullptr) return height;
    const zibs::Box page = fProject->PageBox();
    return zibs::PreviewScaledLength(box.Width(), page.Height(), page.Width(), height);
}

// Uses the same formula as the markers in DrawPages, with the offset stored there, so a frame
// lands on the marker drawn for its pane. Only the box differs: stage coordinates here, the
// picture's own there.
zibs::Pair PreviewScene::MarkerPosition(int32_t face, const zibs::Box& viewBox, const zibs::Pair& offset) {
    const zibs::Size page = PageSize(viewBox);
    return zibs::PreviewMarkerAt(PagePoint(face, 0, viewBox), page, offset);
}

// Building goes on after this message: the view's visual is still made, with a null picture.
void PreviewScene::ReportNoPicture() {
    plat::ShowMessageBox(plat::kNoWindow, "Can't create preview.", "NOT GOOD", plat::MessageBoxButtons::kOkCancel,
                         plat::MessageBoxIcon::kNone);
}

// --- Building --------------------------------------------------------------------------------------

std::unique_ptr<MMArtist> PreviewScene::MakePagePicture(int32_t width, int32_t height) {
    // The bounds are 16-bit, so 32767 is the largest side. A width of 40000 would become -25536 in
    // the cast below; it gives null instead, which the callers report.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
    const MMColorEntry* colors = ApplicationColors();
    std::unique_ptr<MMArtist> artist =
        MMArtist::Create(MMShortBox{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)}, colors, false);
    if (artist != nullptr) artist->FillBox(artist->Bounds(), WhiteIndex(colors));
    return artist;
}

// Takes over the visual and hands it to the scene inside a molecule. The returned pointer is only
// for looking at and moving it, and is null when something could not be allocated.
MMVisual* PreviewScene::AddVisual(std::unique_ptr<MMVisual> visual, bool shown) {
    if (visual == nullptr) return nullptr;
    MMVisual* raw = visual.get();
    SetShown(raw, shown);
    auto molecule = std::unique_ptr<VisualMolecule>(new (std::nothrow) VisualMolecule(std::move(visual)));
    // The visual is destroyed on this path, so raw must not be handed out.
    if (molecule == nullptr) return nullptr;
    AddToScene(std::move(molecule));
    return raw;
}

// Paints from back to front: background, one marker per visible pane, then the project's sheet
// over them. The offset is an output, left unchanged when the kind has no marker picture.
void PreviewScene::DrawPages(MMArtist& artist, int32_t background, int32_t marker, const zibs::Box& box,
                             zibs::Pair& offset, bool skipAlbumFaces) {
    DrawPictureAt(artist, background, zibs::Pair(0, 0));
    const int16_t side = CurrentSide();
    if (PictureExists(marker)) {
        const zibs::Size page = PageSize(box);
        offset = zibs::PreviewMarkerOffset(page, PictureSize(marker));
        // No null test of fProject is needed inside, since FaceCount is 0 without a project.
        for (int32_t i = 0; i < FaceCount(); ++i) {
            const Pane* pane = fProject->PaneAt(i);
            // A pane on sheet -1 is shown on whichever side is current. With side 1, panes on
            // sheets -1 and 1 get a marker and panes on sheet 0 are skipped.
            if (pane == nullptr || (pane->Sheet() != -1 && pane->Sheet() != side)) continue;
            // Panes 2 and 5 of an album are also the ones ShowPane refuses to select.
            if (skipAlbumFaces && fProjectKind == kAlbumKind && (i == 2 || i == 5)) continue;
            DrawPictureAt(artist, marker, zibs::PreviewMarkerAt(PagePoint(i, 0, box), page, offset));
        }
    }
    if (fProject != nullptr) DrawProjectSheet(*fProject, artist, box, side);
}

void PreviewScene::BuildHotAreas(std::vector<ClickableVisual*>& areas, const zibs::Box& viewBox, bool fitted,
                                 bool shown) {
    // The list is chosen by the address of the argument, so areas must be one of the two members.
    // It is kept beside areas because it holds no gaps: areas is indexed by pane and may contain
    // nulls, visuals can be walked without tests.
    std::vector<MMVisual*>& visuals = &areas == &fOverviewHotAreas ? fOverviewHotVisuals : fMagnifiedHotVisuals;
    // One entry more than there are panes; the loop below does not fill the last one, so it stays
    // null.
    areas.assign(static_cast<size_t>(FaceCount()) + 1, nullptr);
    visuals.clear();
    if (fProject == nullptr) return;
    const int16_t side = CurrentSide();
    const Pane* face0 = fProject->PaneAt(0);
    // Pages printed on another sheet are not drawn here, so they get no
    // area that could catch clicks meant for the pages shown.
    const bool elsewhere = face0 != nullptr && face0->Sheet() != 0 && face0->Sheet() != side;
    const zibs::Size page = PageSize(viewBox);
    for (int32_t i = 0; i < FaceCount(); ++i) {
        const Pane* pane = fProject->PaneAt(i);
        if (pane == nullptr) continue;
        // A pane that is not shown keeps this 1 by 1 box at the origin: it still gets its visual
        // and its entry in areas, but hardly any surface to hit.
        zibs::Box area(0, 0, 1, 1);
        const bool otherSide = pane->Sheet() != -1 && pane->Sheet() != side;
        // A fitted sheet fills its view, so the whole box is its area. Otherwise the area is
        // worked out from the pane's mapped centre and the common page size.
        if (!elsewhere && !otherSide) area = fitted ? viewBox : zibs::PreviewPageArea(PagePoint(i, 0, viewBox), page);
        // Both commands carry the pane's index, which arrives in HandleEvent as value.
        auto interpreter = std::unique_ptr<MMMouseInterpreter>(new (std::nothrow) PaneMouseInterpreter(
            EngineStage::Current(), MakeEventCommand(kPickPaneEvent, i), MakeEventCommand(kOpenPaneEvent, i), nullptr,
            static_cast<int16_t>(i)));
        if (interpreter == nullptr) continue;
        auto visual = std::unique_ptr<ClickableVisual>(
            new (std::nothrow) ClickableVisual(ToShort(area), kHotAreaLayer, std::move(interpreter)));
        // Taken before the move empties visual. It may be null after a failed allocation;
        // AddVisual then returns null as well and the pane's entry stays null.
        ClickableVisual* raw = visual.get();
        if (AddVisual(std::move(visual), shown) == nullptr) continue;
        areas[static_cast<size_t>(i)] = raw;
        visuals.push_back(raw);
    }
}

void PreviewScene::BuildOverview() {
    const TypedLeaf geometry(KindTable(kGeometryTableTag), 4);
    // 1.
    fOverviewBox = FromShort(geometry.Box(kOverviewBoxTag));
    const MMShortPoint sizePoint = geometry.Point(kOverviewSizeTag);
    zibs::Pair size(sizePoint.x, sizePoint.y);
    SetPageMapping(fOverviewBox);
    // 2. A single sheet fills the box as far as its shape allows.
    const bool fitted = IsFittedKind();
    // FitAspect changes fOverviewBox itself: a 300 by 300 box and a page of 8000 by 12000 leave
    // 200 by 300. The mapping and the picture size must be taken again from the changed box, and
    // frame and hot areas use it later.
    if (fitted && fProject != nullptr) {
        const zibs::Box page = fProject->PageBox();
        zibs::FitAspect(fOverviewBox, zibs::Size(page.Width(), page.Height()));
        SetPageMapping(fOverviewBox);
        size = zibs::Pair(fOverviewBox.Width(), fOverviewBox.Height());
    }
    // 3. A kind without geometry has no picture (its box is empty).
    fOverviewArtist.reset();
    // The picture is 4 larger each way than the page area, and the shown box below grows by the
    // same 4, so a size of 200 by 300 gives 204 by 304 in both. The pages are still laid out in
    // 200 by 300.
    if (size.fX > 0 && size.fY > 0) fOverviewArtist = MakePagePicture(size.fX + 4, size.fY + 4);
    if (fOverviewArtist == nullptr) ReportNoPicture();
    // 4 to 6.
    if (fOverviewArtist != nullptr) {
        // The back side's background sits in the preview table itself, one for all kinds; the
        // front's comes from the kind's own pictures.
        const int32_t background = OnBackSide() ? PictureOfLeaf(TypedLeaf(fPreviewTable, 2).Leaf(kBackOverviewTag))
                                                : PictureOfKind(kOverviewBackgroundTag);
        // The box starts at (0, 0) because drawing happens in the picture's coordinates, not the
        // stage's.
        DrawPages(*fOverviewArtist, background, PictureOfKind(kOverviewMarkerTag), zibs::Box(0, 0, size.fX, size.fY),
                  fOverviewPictureOffset, false);
    }
    // 7.
    zibs::Box shown = fOverviewBox;
    shown.fRight += 4;
    shown.fBottom += 4;
    // Added hidden, since the scene opens on the magnified view. The visual only borrows the
    // picture; fOverviewArtist must outlive it.
    fOverviewVisual = static_cast<ArtistVisual*>(AddVisual(
        std::unique_ptr<MMVisual>(new (std::nothrow) ArtistVisual(fOverviewArtist.get(), ToShort(shown), kViewLayer)),
        false));
    // 8.
    const int32_t frame = PictureOfKind(kOverviewFrameTag);
    if (PictureExists(frame)) {
        fOverviewFrame = static_cast<ClipVisual*>(
            AddVisual(std::unique_ptr<MMVisual>(new (std::nothrow) ClipVisual(
                          frame, ToShort(MarkerPosition(0, fOverviewBox, fOverviewPictureOffset)), kFrameLayer,
                          ToShort(shown))),
                      false));
        // The frame was made at pane 0; this moves it to the current pane.
        if (fProject != nullptr) ShowPane(fProject->CurrentPaneIndex());
    }
    // 9.
    BuildHotAreas(fOverviewHotAreas, fOverviewBox, fitted, false);
}

// Unlike the overview, the picture may be larger than the box it is seen through, and the visual
// scrolls it there. Frame and hot areas are placed against the whole unscrolled page area,
// fMagnifiedPageBox.
void PreviewScene::BuildMagnifiedView() {
    const TypedLeaf geometry(KindTable(kGeometryTableTag), 4);
    const zibs::Box box = FromShort(geometry.Box(kMagnifiedBoxTag));
    // 1, 2.
    const int32_t width = MagnifiedWidth();
    const int32_t height = MagnifiedHeight();
    fMagnifiedArtist = MakePagePicture(width, height);
    if (fMagnifiedArtist == nullptr) ReportNoPicture();
    // 3 to 5.
    if (fMagnifiedArtist != nullptr) {
        const int32_t background = OnBackSide() ? PictureOfLeaf(TypedLeaf(fPreviewTable, 2).Leaf(kBackMagnifiedTag))
                                                : PictureOfKind(kMagnifiedBackgroundTag);
        DrawPages(*fMagnifiedArtist, background, PictureOfKind(kMagnifiedMarkerTag), zibs::Box(0, 0, width, height),
                  fMagnifiedPictureOffset, true);
    }
    // 6.
    fMagnifiedVisual = static_cast<MagnifiedVisual*>(
        AddVisual(std::unique_ptr<MMVisual>(new (std::nothrow) MagnifiedVisual(
                      fMagnifiedArtist.get(), ToShort(box), width, height, this, kViewLayer)),
                  true));
    // 7.
    fMagnifiedPageBox = zibs::Box(box.fLeft, box.fTop, box.fLeft + width, box.fTop + height);
    const int32_t frame = PictureOfKind(kMagnifiedFrameTag);
    if (PictureExists(frame)) {
        // Clipped to the visible box, so the frame cannot show outside it when its pane is
        // scrolled out of sight.
        fMagnifiedFrame = static_cast<ClipVisual*>(
            AddVisual(std::unique_ptr<MMVisual>(new (std::nothrow) ClipVisual(
                          frame, ToShort(MarkerPosition(0, fMagnifiedPageBox, fMagnifiedPictureOffset)), kFrameLayer,
                          ToShort(box))),
                      true));
    }
    // 8.
    if (fProject != nullptr) ShowPane(fProject->CurrentPaneIndex());
    // 9.
    BuildHotAreas(fMagnifiedHotAreas, fMagnifiedPageBox, IsFittedKind(), true);
}

// Must run after BuildMagnifiedView, because each strip's interpreter is given fMagnifiedVisual
// when it is made.
void PreviewScene::BuildScrollStrips() {
    const int16_t t = TypedLeaf(fPreviewTable, 2).Short(kStripThicknessTag);
    const zibs::Box b = FromShort(TypedLeaf(KindTable(kGeometryTableTag), 4).Box(kMagnifiedBoxTag));
    const std::array<zibs::Box, 4> boxes = zibs::PreviewStripBoxes(b, t);
    // Kinds 16 and 18 scroll only sideways.
    const bool sidewaysOnly = fProjectKind == 16 || fProjectKind == 18;
    // d selects the box, the cursor and the entry in fStrips, and is also passed to the
    // interpreter, so all of these must keep the same order of directions.
    for (int32_t d = 0; d < 4; ++d) {
        if (!zibs::PreviewStripShown(d, sidewaysOnly, fLayoutMode)) continue;
        auto visual = std::unique_ptr<MMBoxVisual>(
            new (std::nothrow) MMBoxVisual(ToShort(boxes[static_cast<size_t>(d)]), kStripLayer));
        if (visual == nullptr) continue;
        visual->SetMouseInterpreter(std::unique_ptr<MMMouseInterpreter>(new (std::nothrow) ScrollMouseInterpreter(
            CursorById(kStripCursors[d]), fMagnifiedVisual, static_cast<int16_t>(d))));
        // Entries of strips that are not shown or could not be made stay null, which SetShown
        // tolerates.
        MMBoxVisual* raw = visual.get();
        if (AddVisual(std::move(visual), true) != nullptr) fStrips[static_cast<size_t>(d)] = raw;
    }
}

// --- Events ----------------------------------------------------------------------------------------

void PreviewScene::HandleEvent(EventEnum event, int32_t value) {
    if (GetOverlayDepth() > 0 && event != 0 && event != 1) PushMouseOverlay(false);
    switch (event) {
    case kPrintEvent: {
        if (fProject == nullptr) break;
        // Printing fits the banner to the printer's paper from its own
        // layout; the preview then shows it on its paper again.
        zibs::Box paper;
        const bool onPaper = fLaidOutOnPaper && PaperBoxOfKind(fProjectKind, paper);
        if (onPaper) RestoreProjectLayouts(*fProject);
        RunTavikPrintCommand(*fProject);
        if (onPaper) {
            // Printing has fitted the project to the printer's paper, so its own layout is
            // restored once more before the fit for the preview.
            RestoreProjectLayouts(*fProject);
            FitProjectToPrinter(*fProject, zibs::Pair(1000, 1000), paper, paper);
        }
        break;
    }
    case kNothingEvent: break;
    // Both events flip the view, so the outcome depends on fOverviewFlag and not on which of the
    // two arrived.
    case kShowOverviewEvent:
    case kShowMagnifiedEvent: ToggleView(); break;
    case kReturnEvent:
        fOverviewFlag = 0;
        GoToScene(kDesignScene);
        break;
    case kPickPaneEvent: ShowPane(value); break;
    case kOpenPaneEvent:
        fOverviewFlag = 0;
        // An index outside the panes leaves the current pane as it was, and the scene still
        // changes. ShowPane differs: it falls back to pane 0.
        if (fProject != nullptr && value >= 0 && value < FaceCount()) fProject->SetCurrentPane(value);
        GoToScene(kDesignScene);
        break;
    default: BaseScene::HandleEvent(event, value); break;
    }
}

// Also called without a click, after building and after a swap, to put the frames on the current
// pane. For album panes 2 and 5 it returns before anything changes, so the previous selection and
// frames stay.
void PreviewScene::ShowPane(int32_t pane) {
    if (fProject == nullptr) return;
    // 1.
    if (fProjectKind == kAlbumKind && (pane == 2 || pane == 5)) return;
    // A pane the project does not have shows the first.
    if (pane < 0 || pane >= FaceCount()) pane = 0;
    // 2. Both frames follow the pane: the one of the view shown, which the
    // click came from, and the other, which shows when the views swap.
    if (fOverviewFrame != nullptr) {
        fOverviewFrame->SetPosition(ToShort(MarkerPosition(pane, fOverviewBox, fOverviewPictureOffset)));
    }
    if (fMagnifiedFrame != nullptr) {
        // MarkerPosition knows nothing of scrolling, so the total is added here: a marker at y 500
        // with a vertical total of -120 puts the frame at 380.
        const zibs::Pair p = MarkerPosition(pane, fMagnifiedPageBox, fMagnifiedPictureOffset);
        fMagnifiedFrame->SetPosition(ToShort(zibs::Pair(p.fX + fScrollTotal.fX, p.fY + fScrollTotal.fY)));
    }
    // 3.
    fProject->SetCurrentPane(pane);
}

// Flips the flag first and derives every visibility from it, so exactly one view's visuals are
// meant to be shown afterwards. Strips belong to the magnified view.
void PreviewScene::ToggleView() {
    fOverviewFlag = fOverviewFlag != 0 ? 0 : 1;
    const bool overview = fOverviewFlag != 0;
    for (MMBoxVisual* strip : fStrips) SetShown(strip, !overview);
    SetShown(fOverviewVisual, overview);
    SetShown(fMagnifiedVisual, !overview);
    SetShown(fOverviewFrame, overview);
    SetShown(fMagnifiedFrame, !overview);
    FindMoleculePart(fButtons, kShowOverviewEvent, kOverviewButton, !overview, 0);
    FindMoleculePart(fButtons, kShowMagnifiedEvent, kMagnifiedButton, overview, 0);
    for (MMVisual* area : fOverviewHotVisuals) SetShown(area, overview);
    for (MMVisual* area : fMagnifiedHotVisuals) SetShown(area, !overview);
    // The scrolling is done while the magnified view is hidden, on the way to the overview, so it
    // is already in place at the next swap.
    if (overview && fMagnifiedVisual != nullptr && fProject != nullptr) {
        // The magnified view comes back with the current pane in sight.
        const int32_t current = fProject->CurrentPaneIndex();
        // The pane's centre in unscrolled coordinates; the test against the top edge adds the
        // visual's vertical offset to it.
        const zibs::Pair c = PagePoint(current, 0, fMagnifiedPageBox);
        const MMShortBox b = fMagnifiedVisual->Bounds();
        if (c.fY > b.bottom) {
            fMagnifiedVisual->ScrollDown(kPreScroll);
        } else if (c.fY + fMagnifiedVisual->VerticalOffset() < b.top) {
            fMagnifiedVisual->ScrollUp(kPreScroll);
        }
        if (fProjectKind == 10 || (fProjectKind == 15 && current % 2 == 0)) {
            // The minimum is negated to get a distance: -350 gives 350 to scroll down, while 0
            // means there is nowhere to go.
            const int32_t range = -int32_t{fMagnifiedVisual->VerticalMinimum()};
            if (range > 0) fMagnifiedVisual->ScrollDown(static_cast<int16_t>(range));
        }
    }
    // Comes after the scrolling, so that the magnified frame is placed with the latest
    // fScrollTotal.
    if (fOverviewFrame != nullptr && fProject != nullptr) ShowPane(fProject->CurrentPaneIndex());
}

// Takes a scroll step, not a position: hot areas, running total and frame must all move by the
// same dx and dy, or clicks would hit the wrong pane.
void PreviewScene::ShiftMagnifiedHotSpots(int16_t dx, int16_t dy) {
    for (MMVisual* area : fMagnifiedHotVisuals) {
        const MMShortPoint p = area->Position();
        // Added in 32 bits and then clamped, because a sum such as 32000 + 1000 does not fit into
        // 16.
        area->SetPosition(MMShortPoint{ClampToShort(int32_t{p.x} + dx), ClampToShort(int32_t{p.y} + dy)});
        area->Invalidate();
    }
    // Kept so that ShowPane can place the frame from scratch; it must equal the sum of the steps
    // applied to the areas.
    fScrollTotal = zibs::Pair(fScrollTotal.fX + dx, fScrollTotal.fY + dy);
    if (fMagnifiedFrame != nullptr) {
        const MMShortPoint p = fMagnifiedFrame->Position();
        fMagnifiedFrame->SetPosition(MMShortPoint{ClampToShort(int32_t{p.x} + dx), ClampToShort(int32_t{p.y} + dy)});
    }
}

} // namespace tavik
