/*
 * Shows the project's pages in two views, an overview and a scrollable magnified view, and leads
 * from there to printing or back to the design scene. Start lays out the paper and draws both
 * views into offscreen surfaces; switching views afterwards only changes what is visible. Frames
 * and hot areas are placed through the same page mapping as the drawing, so they line up with the
 * pages. Picking a page changes the project's current pane and moves the frames of both views.
 * Stop must undo the temporary paper layout and release what the molecules borrowed, in a fixed
 * order.
 */
#include "zibs/preview/PreviewScene.h"

#include "engine/MMMolecule.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/preview/PreviewLayout.h"
#include "zibs/preview/PreviewVisuals.h"
#include "zibs/preview/ProjectPrinting.h"

#include <cmath>
#include <limits>
#include <new>

namespace zibs {

using namespace previewtable;

namespace {

// Keeps the low 16 bits instead of limiting the value, so 40000 becomes -25536. Callers should
// pass coordinates that already fit.
int16_t Cut16(int32_t v) { return static_cast<int16_t>(v); }

Box CutBox16(const Box& b) { return Box(Cut16(b.fLeft), Cut16(b.fTop), Cut16(b.fRight), Cut16(b.fBottom)); }

Size PictureSize(int32_t picture) {
    const MMPictureHandle handle = MMPictureHandle::MMPictureHandleFromID(picture);
    return handle.IsSet() ? handle.Size() : Size(0, 0);
}

// Draws the picture at its own size with its top-left corner at the given point. An ID without a
// picture draws nothing, which lets callers pass -1 from the table lookups.
void DrawPictureAt(MMSurface& surface, int32_t picture, const Pair& at) {
    const MMPictureHandle handle = MMPictureHandle::MMPictureHandleFromID(picture);
    if (!handle.IsSet()) return;
    const Size size = handle.Size();
    MMDrawPicture(surface, handle, UUBox(0, 0, size.fDx, size.fDy),
                  UUBox(at.fX, at.fY, at.fX + size.fDx, at.fY + size.fDy), nullptr, nullptr);
}

// Throws away the mouse and key messages waiting in the calling (stage)
// thread's queue, where the stage's control window gets its input: clicks
// made while the preview was being built are not meant for it. A quit
// request met on the way is put back.
void DiscardPendingInput() {
    if (!plat::HasMessageQueue(plat::CurrentThreadId())) return;
    const plat::MessageFilter filters[] = {{plat::kNoWindow, plat::kMsgMouseFirst, plat::kMsgMouseLast},
                                           {plat::kNoWindow, plat::kMsgKeyFirst, plat::kMsgKeyLast}};
    for (const plat::MessageFilter& filter : filters) {
        plat::Message message;
        while (plat::PeekNextMessage(message, filter)) {
            // A quit message can arrive whatever range the filter asks for. After putting it back
            // the function has to return at once: another peek would fetch the same quit again,
            // and the loop would never end.
            if (message.message == plat::kMsgQuit) {
                plat::PostQuit(static_cast<int32_t>(message.wParam));
                return;
            }
        }
    }
}

void SetShown(MMMolecule* molecule, bool shown) {
    if (molecule != nullptr) molecule->SetVisibility(shown ? MMVisual::kShown : MMVisual::kHidden);
}

} // namespace

PreviewScene::PreviewScene(MMStage* stage, Project* project, ScriptedLeafID previewTable, ScriptedLeafID sceneLeaf)
    : BaseScene(stage, kSceneThreadOrder), fGivenProject(project), fPreviewTable(previewTable),
      fSceneLeaf(sceneLeaf) {}

PreviewScene::~PreviewScene() { FreeButtonArray(); }

// The buttons are the scene's molecules (its Stop deletes them); the array
// is ours.
void PreviewScene::FreeButtonArray() {
    delete[] fButtons;
    fButtons = nullptr;
}

// The project given to the constructor wins over the global one. Everything in the scene asks
// here, so that drawing, picking and the restoring in Stop all work on the same project.
Project& PreviewScene::CurrentProject() const { return fGivenProject != nullptr ? *fGivenProject : TheProject(); }

// Answers true only for the kinds that are refitted to paper. For other kinds the box is left
// untouched, so it may be used only after a true answer.
bool PreviewScene::PaperBoxOfKind(int32_t kind, Box& paper) {
    switch (kind) {
    case kLetterKind: paper = Project::kLetterPortrait; return true;
    case kBannerKind: paper = Project::kLetterLandscape; return true;
    case kEnvelopeKind: paper = Project::kEnvelope; return true;
    default: return false;
    }
}

// --- Activation -------------------------------------------------------------------------------

void PreviewScene::Start() {
    Project& project = CurrentProject();
    // 1.
    fScrollTotal = Pair(0, 0);
    fOverviewPictureOffset = Pair(0, 0);
    fMagnifiedPictureOffset = Pair(0, 0);
    fProjectKind = project.GetKind();
    // The scene always opens on the magnified view, however it was left.
    fOverviewFlag = 0;
    // 2. The pages' texts are drawn through the scene's rich-text control
    // (the stage's current scene may still be the one that was left).
    BaseScene::Start();
    SetDrawingTextProxy(dynamic_cast<TSMRichTextProxyMolecule*>(RichTextProxy()));
    // 3. Letters, banners and envelopes are shown on their paper.
    Box paper;
    fLaidOutOnPaper = PaperBoxOfKind(fProjectKind, paper);
    // The fit changes the project's own face layouts, so it has to come before anything is
    // measured or drawn. fLaidOutOnPaper remembers it for Stop and for printing, which both have
    // to take it back.
    if (fLaidOutOnPaper) project.FitToPrinter(Pair(1000, 1000), paper, paper);
    // 4.
    FreeButtonArray();
    BuildFromLeaf(fSceneLeaf, &fButtons, nullptr, nullptr, nullptr);
    // 5. The first background table of the kind.
    {
        LeafTable table(fPreviewTable, 10);
        const int32_t n = table.CountRows(kBackgroundTableTag, 0);
        for (int32_t i = 0; i < n; ++i) {
            LeafTable background(table.FindRowResourceID(kBackgroundTableTag, 0, i), 10);
            // Only the first background listed for this kind becomes a molecule; later rows for
            // the same kind are ignored.
            if (background.FindRowInt(1, 0, 0) != fProjectKind) continue;
            MakeVisualMolecule(background.FindRowResourceID(0, 0, 0));
            break;
        }
        // 6. The kind's row; the row count when the kind is not listed.
        const int32_t kinds = table.CountRows(kKindTag, 0);
        fKindRow = static_cast<int16_t>(kinds);
        for (int32_t i = 0; i < kinds; ++i) {
            if (table.FindRowInt(kKindTag, 0, i) == fProjectKind) {
                fKindRow = static_cast<int16_t>(i);
                break;
            }
        }
    }
    // 7.
    const LayoutScreen* screen = project.KindScreen();
    // Without a screen the mode is 0, and then no left or right scroll strips are made.
    fLayoutMode = screen != nullptr ? screen->LayoutMode() : 0;
    // The strips come last because their mouse interpreters are given the magnified visual. While
    // the overview is being built the magnified frame is still null, which MoveFrames allows for.
    BuildOverview();
    BuildMagnifiedView();
    BuildScrollStrips();
    // 8.
    FindMoleculePart(fButtons, kShowOverviewEvent, -1, true, 0);
    FindMoleculePart(fButtons, kShowOverviewEvent, -2, true, 0);
    FindMoleculePart(fButtons, kShowMagnifiedEvent, -1, false, 0);
    // 9.
    DiscardPendingInput();
}

void PreviewScene::Stop() {
    // The text proxy belongs to this scene, so the drawing code has to let go of it before the
    // base class deletes the molecules.
    SetDrawingTextProxy(nullptr);
    BaseScene::Stop(); // the molecules, with the visuals and hot areas
    // The artists hold the surfaces that the visuals show, so they are released only after the
    // visuals are gone.
    fOverviewArtist.Release();
    fMagnifiedArtist.Release();
    // The strip visuals were given plain pointers to these interpreters. They are therefore
    // destroyed after the molecules, and each gives up the mouse first.
    for (auto& interpreter : fStripInterpreters) {
        if (interpreter) interpreter->ReleaseMouse();
        interpreter.reset();
    }
    fStrips = {};
    fOverviewVisual = nullptr;
    fMagnifiedVisual = nullptr;
    fOverviewMolecule = nullptr;
    fMagnifiedMolecule = nullptr;
    fOverviewHotAreas.clear();
    fMagnifiedHotAreas.clear();
    fOverviewHotMolecules.clear();
    fMagnifiedHotMolecules.clear();
    FreeButtonArray();
    // Puts back the layouts changed by the fit in Start. Without this the design scene would go on
    // with pages fitted to the preview's paper. The flag is cleared below, so a second Stop does
    // not restore again.
    if (fLaidOutOnPaper) CurrentProject().RestoreFaceLayouts();
    fLaidOutOnPaper = false;
    fOverviewFrame = nullptr;
    fMagnifiedFrame = nullptr;
}

// --- Tables and terms ---------------------------------------------------------------------------

int32_t PreviewScene::PictureOfLeaf(ScriptedLeafID leaf) {
    if (leaf == kNoLeaf) return -1;
    LeafTable picture(leaf, 10);
    return picture.HasTag(0) ? picture.FindRowInt(0, 0, 0) : -1;
}

// Finds the kind's own table through two levels: the preview table's row fKindRow under the tag
// names another leaf. Start must have set fKindRow before this is called.
ScriptedLeafID PreviewScene::KindTable(int16_t tag) const {
    LeafTable table(fPreviewTable, 10);
    return table.FindRowResourceID(tag, 0, fKindRow);
}

int32_t PreviewScene::PictureOfKind(int16_t tag) const {
    const ScriptedLeafID pictures = KindTable(kPictureTableTag);
    if (pictures == kNoLeaf) return -1;
    LeafTable table(pictures, 10);
    return PictureOfLeaf(table.FindRowResourceID(tag, 0, 0));
}

int16_t PreviewScene::CurrentSide() const {
    const Pane* pane = CurrentProject().CurrentPane();
    return pane != nullptr ? pane->Side() : 0;
}

bool PreviewScene::OnBackSide() const { return CurrentProject().KindFlag() && CurrentSide() != 0; }

void PreviewScene::SetPageMapping(const Box& box) {
    fPageMapping.SetSourceBox(CurrentProject().PageBox());
    fPageMapping.SetDestinationBox(box);
}

// Converts an item's centre point on a face from page units to the view's pixels. The mapping is
// shared by both views, so it is set again on each call and no caller can rely on what it held
// before. A face without a template counts as point (0, 0).
Pair PreviewScene::PagePoint(int32_t face, int32_t item, const Box& viewBox) {
    const LayoutPart* part = CurrentProject().FaceTemplate(face);
    const Pair position = part != nullptr ? part->GetPoint(item) : Pair(0, 0);
    SetPageMapping(viewBox);
    return fPageMapping.MapPoint(position.fX, position.fY);
}

// Face 0 gives the size for every face, so markers and hot areas have one size throughout a view.
Size PreviewScene::PageSize(const Box& viewBox) {
    const LayoutPart* part = CurrentProject().FaceTemplate(0);
    const Pair size = part != nullptr ? part->FaceSize() : Pair(0, 0);
    SetPageMapping(viewBox);
    return Size(fPageMapping.ScaleHorizontal(size.fX), fPageMapping.ScaleVertical(size.fY));
}

int32_t PreviewScene::MagnifiedWidth() const {
    const ScriptedLeafID geometryLeaf = KindTable(kGeometryTableTag);
    LeafTable geometry(geometryLeaf, 10);
    const Box box = geometry.FindRowBox(kMagnifiedBoxTag, 0, 0);
    const Box page = CurrentProject().PageBox();
    const int32_t width = geometry.FindRowPoint(kMagnifiedSizeTag, 0, 0).fX;
    // A banner fills the box's height and gets its width from the page's shape: a page of 1100 by
    // 850 in a box 400 high becomes 517 wide, and whatever exceeds the box is reached by scrolling
    // sideways. Other kinds take the width from their table.
    if (fProjectKind == kBannerKind) return PreviewScaledLength(box.Height(), page.Width(), page.Height(), width);
    return width;
}

int32_t PreviewScene::MagnifiedHeight() const {
    const ScriptedLeafID geometryLeaf = KindTable(kGeometryTableTag);
    LeafTable geometry(geometryLeaf, 10);
    const Box box = geometry.FindRowBox(kMagnifiedBoxTag, 0, 0);
    const Box page = CurrentProject().PageBox();
    const int32_t height = geometry.FindRowPoint(kMagnifiedSizeTag, 0, 0).fY;
    if (fProjectKind == kBannerKind) return box.Height();
    // The counterpart for a letter: the box's width is kept and the height follows the page's
    // shape. A page of 850 by 1100 in a box 400 wide becomes 517 high. A page width of 0 falls
    // back to the table's height.
    if (fProjectKind == kLetterKind) return PreviewScaledLength(box.Width(), page.Height(), page.Width(), height);
    return height;
}

// Uses the face's first item only, so a face with several items is framed at its first one. The
// offset must be the one DrawPages worked out for the same view.
Pair PreviewScene::MarkerPosition(int32_t face, const Box& viewBox, const Pair& offset) {
    const Size page = PageSize(viewBox);
    return PreviewMarkerAt(PagePoint(face, 0, viewBox), page, offset);
}

// Only tells the user. Building then goes on with a null surface, and the drawing steps are
// skipped.
void PreviewScene::ReportNoSurface() {
    plat::ShowMessageBox(plat::kNoWindow, "Can't create preview.", "NOT GOOD", plat::MessageBoxButtons::kOkCancel,
                         plat::MessageBoxIcon::kNone);
}

// --- Building -------------------------------------------------------------------------------------

void PreviewScene::DrawPages(MMSurface& surface, int32_t background, int32_t marker, const Box& box, Pair& offset,
                             bool skipAlbumFaces) {
    Project& project = CurrentProject();
    // Background first, then markers, then the pages, so that the pages lie on top of their
    // markers.
    DrawPictureAt(surface, background, Pair(0, 0));
    if (MMPictureHandle::MMPictureHandleFromID(marker).IsSet()) {
        const Size page = PageSize(box);
        const Size markerSize = PictureSize(marker);
        // Half the difference in size centres the marker on the page; a larger marker gives a
        // negative offset. A page of 300 by 200 with a marker of 320 by 220 gives (-10, -10).
        // Without a marker picture the caller's offset stays as Start set it, at zero.
        offset = PreviewMarkerOffset(page, markerSize);
        const int16_t side = CurrentSide();
        for (int32_t i = 0; i < project.FaceCount(); ++i) {
            const LayoutPart* part = project.FaceTemplate(i);
            if (part == nullptr) continue;
            // Side -1 matches whichever side is shown; other faces get markers only on their own
            // side.
            if (part->Side() != -1 && part->Side() != side) continue;
            // These two album faces get no marker here, and ShowPane refuses to select them as
            // well.
            if (skipAlbumFaces && fProjectKind == kAlbumKind && (i == 2 || i == 5)) continue;
            for (int32_t j = 0; j < part->GetPointCount(); ++j) {
                DrawPictureAt(surface, marker, PreviewMarkerAt(PagePoint(i, j, box), page, offset));
            }
        }
    }
    project.DrawSide(surface, box, CurrentSide());
}

void PreviewScene::BuildHotAreas(std::vector<ClickableVisual*>& areas, const Box& viewBox, bool fitted, bool shown) {
    Project& project = CurrentProject();
    // The address of the list decides which molecules are filled, so callers must pass one of the
    // scene's two hot-area members and not a copy.
    std::vector<MMVisualMolecule*>& molecules = &areas == &fOverviewHotAreas ? fOverviewHotMolecules
                                                                              : fMagnifiedHotMolecules;
    areas.assign(static_cast<size_t>(project.FaceCount()) + 1, nullptr);
    molecules.clear();
    const LayoutPart* face0 = project.FaceTemplate(0);
    const int16_t side = CurrentSide();
    const bool elsewhere = face0 != nullptr && face0->Side() != 0 && face0->Side() != side;
    // A face printed on the other side is not drawn here, so it gets no area
    // that could catch clicks meant for the pages shown.
    const Size page = PageSize(viewBox);
    for (int32_t i = 0; i < project.FaceCount(); ++i) {
        const LayoutPart* part = project.FaceTemplate(i);
        if (part == nullptr) continue;
        for (int32_t j = 0; j < part->GetPointCount(); ++j) {
            // An item that is not shown keeps this one-pixel area at the stage's corner, so it
            // still has a visual and a molecule like the others.
            Box area(0, 0, 1, 1);
            const bool otherSide = part->Side() != -1 && part->Side() != side;
            if (!elsewhere && !otherSide) {
                if (fitted) {
                    // A single sheet is clickable over the whole view box instead of a box around
                    // its centre point.
                    area = CutBox16(viewBox);
                } else {
                    area = PreviewPageArea(PagePoint(i, j, viewBox), page);
                }
            }
            // Both commands carry the face index, so all items of one face pick or open the same
            // pane.
            auto interpreter = new (std::nothrow)
                PaneMouseInterpreter(Stage(), MakeEventCommand(kPickPaneEvent, i), MakeEventCommand(kOpenPaneEvent, i),
                                     nullptr, static_cast<int16_t>(i));
            if (interpreter == nullptr) continue;
            auto visual = new (std::nothrow)
                ClickableVisual(area, kHotAreaLayer, UUOwned<MMStandardMouseInterpreter>(interpreter));
            if (visual == nullptr) {
                // The visual takes ownership of the interpreter only when it is constructed. After
                // a failed allocation the interpreter still belongs to this function.
                delete interpreter;
                continue;
            }
            auto molecule = new (std::nothrow) MMVisualMolecule(this, UUOwned<MMVisual>(visual));
            if (molecule == nullptr) continue;
            SetShown(molecule, shown);
            areas[static_cast<size_t>(i)] = visual; // the face keeps its last item's area
            molecules.push_back(molecule);
        }
    }
}

void PreviewScene::BuildOverview() {
    Project& project = CurrentProject();
    LeafTable geometry(KindTable(kGeometryTableTag), 10);
    // 1.
    fOverviewBox = geometry.FindRowBox(kOverviewBoxTag, 0, 0);
    Pair size = geometry.FindRowPoint(kOverviewSizeTag, 0, 0);
    SetPageMapping(fOverviewBox);
    // 2. A single sheet fills the box as far as its shape allows.
    const bool fitted = fProjectKind == kBannerKind || fProjectKind == kLetterKind;
    if (fitted) {
        const Box page = project.PageBox();
        // Changes fOverviewBox itself, so the mapping has to be set again and the drawing size
        // taken from the new box. Frames and hot areas later use the same fitted box.
        FitAspect(fOverviewBox, Size(page.Width(), page.Height()));
        SetPageMapping(fOverviewBox);
        size = Pair(fOverviewBox.Width(), fOverviewBox.Height());
    }
    // 3.
    WinMMOffscreenSurface* surface = nullptr;
    if (size.fX > 0 && size.fY > 0) {
        // The surface is 4 pixels larger each way than the drawn pages, and the visual's box below
        // grows by the same 4, so the two sizes agree for a fitted sheet.
        surface = fOverviewArtist.CreateSurfaceFilled(Size(size.fX + 4, size.fY + 4),
                                                      MMColor::MMColorFromRGB(255, 255, 255));
    }
    if (surface == nullptr) ReportNoSurface();
    // 4 to 6.
    const Box drawBox(0, 0, size.fX, size.fY);
    if (surface != nullptr) {
        const int32_t background =
            OnBackSide() ? PictureOfLeaf(LeafTable(fPreviewTable, 10).FindRowResourceID(kBackOverviewTag, 0, 0))
                         : PictureOfKind(kOverviewBackgroundTag);
        DrawPages(*surface, background, PictureOfKind(kOverviewMarkerTag), drawBox, fOverviewPictureOffset, false);
    }
    // 7.
    Box shown = fOverviewBox;
    shown.fRight += 4;
    shown.fBottom += 4;
    fOverviewVisual = new (std::nothrow) ArtistVisual(surface, shown, kViewLayer);
    if (fOverviewVisual != nullptr) {
        fOverviewMolecule = new (std::nothrow) MMVisualMolecule(this, UUOwned<MMVisual>(fOverviewVisual));
        SetShown(fOverviewMolecule, false);
    }
    // 8.
    const int32_t frame = PictureOfKind(kOverviewFrameTag);
    if (MMPictureHandle::MMPictureHandleFromID(frame).IsSet()) {
        auto clip = new (std::nothrow) ClipVisual(MMPictureHandle::MMPictureHandleFromID(frame),
                                                  MarkerPosition(0, fOverviewBox, fOverviewPictureOffset), kFrameLayer,
                                                  shown);
        if (clip != nullptr) {
            fOverviewFrame = new (std::nothrow) ClippedStaticPicture(this, UUOwned<ClipVisual>(clip));
            if (fOverviewFrame != nullptr) fOverviewFrame->SetVisible(false);
        }
        // The frame was created at face 0; this moves it to the project's current pane.
        ShowPane(project.CurrentPaneIndex());
    }
    // 9.
    BuildHotAreas(fOverviewHotAreas, fOverviewBox, fitted, false);
}

void PreviewScene::BuildMagnifiedView() {
    Project& project = CurrentProject();
    LeafTable geometry(KindTable(kGeometryTableTag), 10);
    const Box box = geometry.FindRowBox(kMagnifiedBoxTag, 0, 0);
    // 1, 2.
    const int32_t width = MagnifiedWidth();
    const int32_t height = MagnifiedHeight();
    WinMMOffscreenSurface* surface = nullptr;
    if (width > 0 && height > 0) {
        surface = fMagnifiedArtist.CreateSurfaceFilled(Size(width, height), MMColor::MMColorFromRGB(255, 255, 255));
    }
    if (surface == nullptr) ReportNoSurface();
    // 3 to 5.
    const Box drawBox(0, 0, width, height);
    if (surface != nullptr) {
        const int32_t background =
            OnBackSide() ? PictureOfLeaf(LeafTable(fPreviewTable, 10).FindRowResourceID(kBackMagnifiedTag, 0, 0))
                         : PictureOfKind(kMagnifiedBackgroundTag);
        DrawPages(*surface, background, PictureOfKind(kMagnifiedMarkerTag), drawBox, fMagnifiedPictureOffset, true);
    }
    // 6.
    fMagnifiedVisual = new (std::nothrow) MagnifiedVisual(surface, box, Size(width, height), this, kViewLayer);
    if (fMagnifiedVisual != nullptr) {
        fMagnifiedMolecule = new (std::nothrow) MMVisualMolecule(this, UUOwned<MMVisual>(fMagnifiedVisual));
        SetShown(fMagnifiedMolecule, true);
    }
    // 7.
    fMagnifiedPageBox = Box(box.fLeft, box.fTop, box.fLeft + width, box.fTop + height);
    const int32_t frame = PictureOfKind(kMagnifiedFrameTag);
    if (MMPictureHandle::MMPictureHandleFromID(frame).IsSet()) {
        auto clip = new (std::nothrow) ClipVisual(MMPictureHandle::MMPictureHandleFromID(frame),
                                                  MarkerPosition(0, fMagnifiedPageBox, fMagnifiedPictureOffset),
                                                  kFrameLayer, box);
        if (clip != nullptr) {
            fMagnifiedFrame = new (std::nothrow) ClippedStaticPicture(this, UUOwned<ClipVisual>(clip));
            if (fMagnifiedFrame != nullptr) fMagnifiedFrame->SetVisible(true);
        }
    }
    // 8.
    ShowPane(project.CurrentPaneIndex());
    // 9.
    BuildHotAreas(fMagnifiedHotAreas, fMagnifiedPageBox, fProjectKind == kBannerKind || fProjectKind == kLetterKind,
                  true);
}

void PreviewScene::BuildScrollStrips() {
    const int16_t t = LeafTable(fPreviewTable, 10).FindRowShort(kStripThicknessTag, 0, 0);
    const Box b = LeafTable(KindTable(kGeometryTableTag), 10).FindRowBox(kMagnifiedBoxTag, 0, 0);
    const std::array<Box, 4> boxes = PreviewStripBoxes(b, t);
    const bool sidewaysOnly = fProjectKind == kBannerKind || fProjectKind == kEnvelopeKind;
    for (int32_t d = 0; d < 4; ++d) {
        // d serves as the index for box, cursor, interpreter and molecule alike, and is also
        // passed on as the scroll direction, so its order must stay that of PreviewStrip.
        if (!PreviewStripShown(d, sidewaysOnly, fLayoutMode)) continue;
        auto& interpreter = fStripInterpreters[static_cast<size_t>(d)];
        interpreter.reset(new (std::nothrow) ScrollMouseInterpreter(Stage(), CursorById(kStripCursors[d]),
                                                                    fMagnifiedVisual, static_cast<int16_t>(d)));
        if (!interpreter) continue;
        auto visual = new (std::nothrow) MMBoxVisual(boxes[static_cast<size_t>(d)], kStripLayer);
        if (visual == nullptr) continue;
        // Passes a plain pointer; fStripInterpreters remains the owner until Stop.
        visual->SetMouseInterpreter(interpreter.get());
        fStrips[static_cast<size_t>(d)] = new (std::nothrow) MMVisualMolecule(this, UUOwned<MMVisual>(visual));
        SetShown(fStrips[static_cast<size_t>(d)], true);
    }
}

// --- Events -----------------------------------------------------------------------------------------

void PreviewScene::HandleEvent(EventEnum event, int32_t value) {
    if (GetOverlayDepth() > 0 && event != 0 && event != 1) PushMouseOverlay(false);
    Project& project = CurrentProject();
    switch (event) {
    case kPrintEvent: {
        // Printing fits banners and envelopes to the printer's paper from
        // their own layout; the preview then shows them on its paper again.
        Box paper;
        const bool onPaper = fLaidOutOnPaper && PaperBoxOfKind(fProjectKind, paper);
        // The first restore takes off the preview's paper fit, so printing starts from the
        // project's own layout. The second, after printing, clears any fit made meanwhile before
        // the preview's is applied again; otherwise one fit would be laid over another.
        if (onPaper) project.RestoreFaceLayouts();
        RunProjectPrintCommand(project);
        if (onPaper) {
            project.RestoreFaceLayouts();
            project.FitToPrinter(Pair(1000, 1000), paper, paper);
        }
        break;
    }
    case kNothingEvent: break;
    case kShowOverviewEvent:
    case kShowMagnifiedEvent: ToggleView(); break;
    case kReturnEvent:
        fOverviewFlag = 0;
        GoToScene(kDesignScene);
        break;
    case kPickPaneEvent: ShowPane(value); break;
    case kOpenPaneEvent:
        fOverviewFlag = 0;
        // An index out of range leaves the current pane alone, but the design scene is opened all
        // the same.
        if (value >= 0 && value < project.FaceCount()) project.SetCurrentPane(value);
        GoToScene(kDesignScene);
        break;
    default: BaseScene::HandleEvent(event, value); break;
    }
}

void PreviewScene::MoveFrames() {
    const int32_t pane = CurrentProject().CurrentPaneIndex();
    if (fOverviewFrame != nullptr) fOverviewFrame->MoveTo(MarkerPosition(pane, fOverviewBox, fOverviewPictureOffset));
    if (fMagnifiedFrame != nullptr) {
        const Pair p = MarkerPosition(pane, fMagnifiedPageBox, fMagnifiedPictureOffset);
        // Page positions are computed for the unscrolled view, so the total scrolling is added
        // here: a marker at 200 in a view scrolled by -150 belongs at 50. The overview never
        // scrolls and needs no correction.
        fMagnifiedFrame->MoveTo(Pair(p.fX + fScrollTotal.fX, p.fY + fScrollTotal.fY));
    }
}

void PreviewScene::ShowPane(int32_t pane) {
    Project& project = CurrentProject();
    // A refused pane changes neither the project nor the frames, so the previous selection stays
    // marked.
    if (pane < 0 || pane >= project.FaceCount()) return;
    if (fProjectKind == kAlbumKind && (pane == 2 || pane == 5)) return;
    project.SetCurrentPane(pane);
    // Both frames follow the pane, so the view shown (and the other, when it
    // comes back) marks the pane just picked.
    MoveFrames();
}

void PreviewScene::ToggleView() {
    // Both views are already built, so switching only flips the flag and shows one set of strips,
    // frames and hot areas while hiding the other. Hidden areas matter as much as hidden pictures:
    // the two views overlap on the stage and need their own click targets.
    fOverviewFlag = fOverviewFlag != 0 ? 0 : 1;
    const bool overview = fOverviewFlag != 0;
    for (MMVisualMolecule* strip : fStrips) SetShown(strip, !overview);
    SetShown(fOverviewMolecule, overview);
    SetShown(fMagnifiedMolecule, !overview);
    if (fOverviewFrame != nullptr) fOverviewFrame->SetVisible(overview);
    if (fMagnifiedFrame != nullptr) fMagnifiedFrame->SetVisible(!overview);
    FindMoleculePart(fButtons, kShowOverviewEvent, -1, !overview, 0);
    FindMoleculePart(fButtons, kShowMagnifiedEvent, -1, overview, 0);
    for (MMVisualMolecule* area : fOverviewHotMolecules) SetShown(area, overview);
    for (MMVisualMolecule* area : fMagnifiedHotMolecules) SetShown(area, !overview);
    if (overview && fMagnifiedVisual != nullptr) {
        // The magnified view comes back with the current pane in sight.
        Project& project = CurrentProject();
        const Pair c = PagePoint(project.CurrentPaneIndex(), 0, fMagnifiedPageBox);
        const UUBox b = fMagnifiedVisual->Bounds();
        if (c.fY > b.fBottom) {
            fMagnifiedVisual->ScrollDown(kPreScroll);
        } else if (c.fY + fMagnifiedVisual->VerticalOffset() < b.fTop) {
            fMagnifiedVisual->ScrollUp(kPreScroll);
        }
        if (fProjectKind == 10 || (fProjectKind == 15 && project.CurrentPaneIndex() % 2 == 0)) {
            const int32_t range = -int32_t{fMagnifiedVisual->VerticalMinimum()};
            if (range > 0) fMagnifiedVisual->ScrollDown(static_cast<int16_t>(range));
        }
    }
    // Selects the current pane again, which puts both frames back at its marker after the switch.
    if (fOverviewFrame != nullptr) ShowPane(CurrentProject().CurrentPaneIndex());
}

void PreviewScene::ShiftMagnifiedHotSpots(int16_t dx, int16_t dy) {
    for (MMVisualMolecule* molecule : fMagnifiedHotMolecules) {
        MMVisual* area = molecule->Visual();
        if (area == nullptr) continue;
        const UUPoint p = area->Position();
        area->SetPosition(UUPoint(p.fX + dx, p.fY + dy));
        area->Invalidate();
    }
    // The hot areas and the frame move by the step alone, while the sum is kept for MoveFrames,
    // which places the frame from scratch. Leaving out either one would make the frame jump at the
    // next pick.
    fScrollTotal = Pair(fScrollTotal.fX + dx, fScrollTotal.fY + dy);
    if (fMagnifiedFrame != nullptr) {
        const UUPoint p = fMagnifiedFrame->Position();
        fMagnifiedFrame->MoveTo(UUPoint(p.fX + dx, p.fY + dy));
    }
}

} // namespace zibs
