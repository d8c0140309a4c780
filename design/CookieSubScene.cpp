/*
 * Runs the editor in which the user fits a photo into a shape, previews the result and stores it
 * as one entry of the shared photo table. Start copies the entry into working members, and the
 * buttons, keys, drags and imports change only those. Ok writes them back and refreshes every
 * cookie showing the entry, while Cancel just closes. The crop box and photo box are in the
 * shape's own units, and the preview mapping, set by PlaceShapePreview, turns them into stage
 * positions. It must therefore be current before a photo box is shown. The design scene's
 * functions at the end open, find and delete the editor.
 */
#include "design/CookieSubScene.h"

#include "design/DesignScene.h"
#include "design/NewObject.h"
#include "design/OptionsSubScene.h"
#include "design/PictureImport.h"
#include "design/PictureScrollBar.h"
#include "design/ToolTipManager.h"
#include "design/ToolTippedButton.h"
#include "engine/MMBitmap.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScriptFile.h"
#include "engine/MMScrollBar.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "framework/AFApplication.h"
#include "foundation/MMCommand.h"
#include "foundation/TwainChooseDevice.h"
#include "framework/AFWindow.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "framework/TwainSession.h"
#include "framework/VantorStage.h"
#include "project/AIDrawer.h"
#include "project/AIParser.h"
#include "project/AssetClassInfo.h"
#include "project/ContentCatalog.h"
#include "project/CookieAsset.h"
#include "project/DragInterpreter.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Shared by the whole process. Start reads it once for the layout and again to choose the kind of
// scroll bar, so it has to be set before an editor starts; one already started keeps the layout it
// read.
std::atomic<CookieSubScene::TableForm> gTableForm{CookieSubScene::TableForm::kFull};

// The columns of table 11's row 0 in the full form. From the frame picture
// on, the short form's columns lie kShortFormShift bytes earlier (it has no
// pressed pictures for the scroll bar).
constexpr int32_t kButtonColumns[CookieEditorLayout::kButtonCount] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
constexpr int32_t kPhotoLayerColumn = 40;
constexpr int32_t kPreviewAreaColumn = 42;
constexpr int32_t kShapeLayerColumn = 50;
constexpr int32_t kScrollBoxColumn = 52;
constexpr int32_t kScrollLayerColumn = 60;
constexpr int32_t kScrollPicturesColumn = 62;
constexpr int32_t kFramePictureColumn = 90;
constexpr int32_t kFrameLayerColumn = 94;
constexpr int32_t kThumbnailLayerColumn = 96;
// The 24 bytes up to the thumbnail offset hold three boxes of eight bytes each.
constexpr int32_t kFramesColumn = 98;
constexpr int32_t kThumbnailOffsetColumn = 122;
constexpr int32_t kBackgroundColumn = 126;
constexpr int32_t kNoTwainColumn = 134;
// A run of eight-byte records, an int32 picture id followed by a point. The background at 126 and
// the no-scanner picture at 134 are built the same way.
constexpr int32_t kFixedPicturesColumn = 142;
// Three int32 ids fewer make 12 bytes. The seven full-form scroll pictures fill bytes 62 to 89 and
// the frame picture follows at 90; the four of the short form end at 77, so it lies at 78.
constexpr int32_t kShortFormShift = 12;

// A box of the given size about the centre of another.
UUBox SizedAbout(const UUPoint& centre, int32_t width, int32_t height) {
    // The far edges are computed from the near ones, so an odd size is kept exactly: a width of 15
    // about 50 gives 43 to 58, not 43 to 57.
    const int32_t left = centre.fX - width / 2;
    const int32_t top = centre.fY - height / 2;
    return UUBox(left, top, left + width, top + height);
}

// The sum is taken in 64 bits, since two large coordinates could overflow 32. The division drops
// the fraction towards zero, so 0 and 15 give 7.
UUPoint CentreOf(const UUBox& box) {
    return UUPoint(static_cast<int32_t>((int64_t{box.fLeft} + box.fRight) / 2),
                   static_cast<int32_t>((int64_t{box.fTop} + box.fBottom) / 2));
}

// Wraps a member function for the drag interpreter. The callback keeps the bare object pointer, so
// the object has to outlive the interpreter; here both belong to the editor, and Stop deletes the
// interpreter's molecule.
template <class T>
UUOwned<MouseEventCallback> Callback(T* object, void (T::*member)(const MMStageEvent&)) {
    return UUOwned<MouseEventCallback>(NewObject<MouseEventClassCallback<T>>(object, member));
}

} // namespace

// --- The table ----------------------------------------------------------------------------------

void CookieSubScene::SetTableForm(TableForm form) { gTableForm.store(form, std::memory_order_release); }

CookieSubScene::TableForm CookieSubScene::CurrentTableForm() { return gTableForm.load(std::memory_order_acquire); }

// Reads everything from row 0 in one pass and touches no editor state, so a layout can be read for
// either form without an editor. The columns before the frame picture are the same in both forms.
CookieEditorLayout CookieSubScene::ReadLayout(int32_t tableID, TableForm form) {
    const MMScriptTable table(tableID);
    CookieEditorLayout layout;
    for (int32_t b = 0; b < CookieEditorLayout::kButtonCount; ++b)
        layout.fButtonTables[b] = table.ResourceIDAt(0, kButtonColumns[b]);
    // The narrowing to int16 restores the sign of the stored value: 0xFFFF becomes layer -1
    // instead of 65535.
    const auto shortAt = [&](int32_t column) { return static_cast<int32_t>(static_cast<int16_t>(table.UShortAt(0, column))); };
    layout.fPhotoLayer = shortAt(kPhotoLayerColumn);
    layout.fPreviewArea = table.BoxAt(0, kPreviewAreaColumn);
    layout.fShapeLayer = shortAt(kShapeLayerColumn);
    layout.fScrollBox = table.BoxAt(0, kScrollBoxColumn);
    layout.fScrollLayer = shortAt(kScrollLayerColumn);
    const bool shortForm = form == TableForm::kShort;
    if (shortForm) {
        // Four pictures: each arrow and the thumb look the same pressed.
        const int32_t firstArrow = table.LongAt(0, kScrollPicturesColumn);
        const int32_t secondArrow = table.LongAt(0, kScrollPicturesColumn + 4);
        const int32_t thumb = table.LongAt(0, kScrollPicturesColumn + 8);
        const int32_t track = table.LongAt(0, kScrollPicturesColumn + 12);
        // Filled into the order of the full form (normal then pressed for each arrow and the
        // thumb, the track last), so Start can hand over the seven entries without asking which
        // form they came from.
        const int32_t pictures[CookieEditorLayout::kScrollPictureCount] = {firstArrow, firstArrow, secondArrow,
                                                                           secondArrow, thumb, thumb, track};
        std::copy(std::begin(pictures), std::end(pictures), layout.fScrollPictures);
    } else {
        for (int32_t i = 0; i < CookieEditorLayout::kScrollPictureCount; ++i)
            layout.fScrollPictures[i] = table.LongAt(0, kScrollPicturesColumn + 4 * i);
    }
    const int32_t shift = shortForm ? kShortFormShift : 0;
    layout.fFramePicture = table.LongAt(0, kFramePictureColumn - shift);
    layout.fFrameLayer = shortAt(kFrameLayerColumn - shift);
    layout.fThumbnailLayer = shortAt(kThumbnailLayerColumn - shift);
    for (int32_t k = 0; k < CookieEditorLayout::kThumbnailCount; ++k)
        layout.fFrames[k] = table.BoxAt(0, kFramesColumn - shift + 8 * k);
    layout.fThumbnailOffset = table.DeltaAt(0, kThumbnailOffsetColumn - shift);
    layout.fBackground = table.LongAt(0, kBackgroundColumn - shift);
    layout.fBackgroundPosition = table.PointAt(0, kBackgroundColumn - shift + 4);
    layout.fNoTwainPicture = table.LongAt(0, kNoTwainColumn - shift);
    layout.fNoTwainPosition = table.PointAt(0, kNoTwainColumn - shift + 4);
    for (int32_t i = 0; i < CookieEditorLayout::kFixedPictureCount; ++i) {
        layout.fFixedPictures[i] = table.LongAt(0, kFixedPicturesColumn - shift + 8 * i);
        layout.fFixedPositions[i] = table.PointAt(0, kFixedPicturesColumn - shift + 8 * i + 4);
    }
    return layout;
}

// --- The previews -------------------------------------------------------------------------------

JustCookiePreviewVisual::JustCookiePreviewVisual(CookieSubScene* editor, const UUBox& box, int32_t layer)
    : CacheVisual(true, box, layer), fEditor(editor) {}

// The blob and its parsed info are set together by LoadShape. Until one load has succeeded there
// is nothing to draw and the area stays as it is.
void JustCookiePreviewVisual::DrawInto(MMSurface& surface, const UUBox& box) {
    const AIBlob* shape = fEditor != nullptr ? fEditor->Shape() : nullptr;
    if (shape == nullptr || !shape->IsLoaded() || fEditor->ArtInfo() == nullptr) return;
    AIDrawArt(shape->Words(), surface, box, 0, false, false, fEditor->ArtInfo());
}

JustPhotoPreviewVisual::JustPhotoPreviewVisual(CookieSubScene* editor, const UUBox& box, int32_t layer)
    : CacheVisual(false, box, layer), fEditor(editor) {}

void JustPhotoPreviewVisual::Draw(MMSurface& surface, const UURegion& region) {
    if (fEditor == nullptr) return;
    const UUBox saved = surface.ClipBox();
    // The photo is normally larger than the crop box, so the clip is narrowed to the part of the
    // crop box that the caller's clip leaves open. When nothing is left the method returns before
    // changing the clip; otherwise the saved clip is put back after drawing, or later visuals
    // would be cut to this window.
    const UUBox window = fEditor->PreviewMapping().MapBox(fEditor->CropBox()).Intersection(saved);
    if (!window.IsNotEmpty()) return;
    surface.SetClip(window);
    CacheVisual::Draw(surface, region);
    surface.SetClip(saved);
}

// The visual's bounds come from rounded mapping, so the box is fitted to the photo's proportions
// again here. Drawing and hit testing both use this result and so agree on where the photo is.
// Without an image it is simply the bounds.
UUBox JustPhotoPreviewVisual::FittedBox() const {
    UUBox box = Bounds();
    const MMPhotoImage* photo = fEditor != nullptr ? fEditor->WorkingPhoto() : nullptr;
    if (photo != nullptr && photo->HasImage()) FitBoxToAspect(box, photo->Bounds().Size());
    return box;
}

void JustPhotoPreviewVisual::DrawContent(MMSurface& surface) { DrawInto(surface, Bounds()); }

// Ignores the box passed in and draws at the fitted bounds, so that the picture lies exactly where
// HitTest expects it.
void JustPhotoPreviewVisual::DrawInto(MMSurface& surface, const UUBox&) {
    const MMPhotoImage* photo = fEditor != nullptr ? fEditor->WorkingPhoto() : nullptr;
    if (photo == nullptr || !photo->HasImage()) return;
    const UUBox fitted = FittedBox();
    (void)photo->Draw(surface, fitted);
    // At the neutral settings the pixels are already right, so fetching and adjusting the
    // surface's bitmap is skipped.
    if (fEditor->Brightness() == 0 && fEditor->Contrast() == CookieSubScene::kStartContrast) return;
    // The adjustment acts on the pixels just drawn, never on the photo.
    MMBitmap pixels;
    if (!surface.GetBitmap(pixels)) return;
    // Limited to the photo, the clip and the bitmap at once: pixels beside the photo must keep
    // their look, and the sub-bitmap must not reach outside the bitmap.
    const UUBox drawn = fitted.Intersection(surface.ClipBox()).Intersection(pixels.fBounds);
    if (!drawn.IsNotEmpty()) return;
    MMBitmap part = pixels.SubBitmap(drawn);
    part.AdjustBrightnessContrast(fEditor->Brightness(), fEditor->Contrast());
}

bool JustPhotoPreviewVisual::HitTest(int32_t x, int32_t y) const {
    if (fEditor == nullptr) return false;
    const UUPoint point(x, y);
    // A drag can start only where the photo is really seen, so the point has to lie both on the
    // photo and inside the crop window. The parts of the photo cut off by the crop box do not
    // react.
    return FittedBox().Contains(point) && fEditor->PreviewMapping().MapBox(fEditor->CropBox()).Contains(point);
}

CookieThumbnailPreviewVisual::CookieThumbnailPreviewVisual(int32_t picture, const UUPoint& position, int32_t layer)
    : MMPictureButtonVisual(MMPictureHandle::MMPictureHandleFromID(picture),
                            MMPictureHandle::MMPictureHandleFromID(picture), position, layer),
      fPicture(picture) {}

// Both states get the same picture, so a thumbnail looks no different when highlighted.
// ScrollShapes calls this to reuse the existing buttons for other shapes.
void CookieThumbnailPreviewVisual::SetThumbnail(int32_t picture) {
    fPicture = picture;
    const MMPictureHandle handle = MMPictureHandle::MMPictureHandleFromID(picture);
    SetNormalPicture(handle);
    SetHighlightPicture(handle);
    Invalidate();
}

bool CookieThumbnailPreviewVisual::HitTest(int32_t x, int32_t y) const { return Bounds().Contains(UUPoint(x, y)); }

// --- InvalidateCookies ------------------------------------------------------------------------

bool InvalidateCookies::Visit(Asset& asset) {
    // Several cookies may show the same entry, so they are matched by class and slot and not by
    // pointer. Assets that do not match are passed over with the same true result, so one of them
    // does not end the walk.
    auto* cookie = dynamic_cast<CookieAsset*>(&asset);
    if (cookie == nullptr || cookie->AssetClass() != fGroupKey || cookie->CookieIndex() != fSlot) return true;
    // The new entry may hold a shape of other proportions, so the cookie is refitted before its
    // visual takes over the box and is redrawn.
    cookie->FitToShape();
    if (AssetVisual* visual = cookie->Visual()) visual->UpdateBox();
    cookie->Invalidate();
    return true;
}

// --- CookieSubScene ---------------------------------------------------------------------------

CookieSubScene::CookieSubScene(DesignScene* scene, int32_t groupKey, int32_t slot)
    : DesignSubScene(scene), fSlot(slot), fGroupKey(groupKey), fPreviewMapping(std::make_unique<BoxMapping>()) {}

// Stop returns at once when the scene was already stopped or never started, so this is harmless
// after an explicit Stop.
CookieSubScene::~CookieSubScene() { Stop(); }

// Gives the application only when it has a scanner session. Callers that get a non-null result can
// therefore use its Twain() without another check.
Application* CookieSubScene::TwainApplication() const {
    Application* application = Application::Current();
    return application != nullptr && application->Twain() != nullptr ? application : nullptr;
}

// The index is not checked here and must be one of the layout's buttons. The redirector and the
// layout must be set first, since both are read for the new button. The scene keeps the molecule;
// fButtons only remembers it.
ToolTippedThreeStateButton* CookieSubScene::AddButton(int32_t button, UUOwned<MMCommand> command) {
    auto* made = NewObject<ToolTippedThreeStateButton>(this, fRedirector.Get(), std::move(command),
                                                       fLayout.fButtonTables[button], nullptr);
    if (made != nullptr && made->Visual() != nullptr) made->Visual()->SetHitThreshold(255);
    fButtons[button] = made;
    return made;
}

// Builds the editor in a fixed order: scanner session, tool-tip redirector, layout, buttons,
// working copy, previews, shape list. Later steps use what earlier ones left in members. A second
// call while active does nothing.
void CookieSubScene::Start() {
    if (fActive != 0) return;
    fActive = 1;
    RequestKeyboardFocus();
    Application* twain = TwainApplication();
    // Begun before anything is built, so the session can come up meanwhile; the answer is waited
    // for only when the scanner button is due. The flag also tells Stop whether there is a session
    // to end.
    fTwainStarted = twain != nullptr && twain->InitializeTwain() ? 1 : 0;

    DesignScene* scene = Scene();
    if (auto* manager = dynamic_cast<ToolTipManager*>(scene != nullptr ? scene->ToolTips() : nullptr))
        fRedirector.Set(NewObject<ToolTipRedirector>(manager, Enclosure()));

    // A press anywhere no picture of the editor covers cancels.
    const UUBox stage = Enclosure() != nullptr ? Enclosure()->Bounds() : UUBox(0, 0, 0, 0);
    (void)NewObject<MMMouseVisualMolecule>(
        this, MakeClassCommand("Cookie SubScene: Cancel", Stage(), this, &CookieSubScene::Cancel), stage,
        kCancelBoxLayer, nullptr);

    fLayout = ReadLayout(kTableID, CurrentTableForm());
    (void)NewObject<MMPictureMolecule>(this, fLayout.fBackground, fLayout.fBackgroundPosition, kBackgroundLayer);

    using B = CookieEditorLayout;
    AddButton(B::kOk, MakeClassCommand("Cookie SubScene: Ok", Stage(), this, &CookieSubScene::Ok));
    AddButton(B::kImportFromFile,
              MakeClassCommand("Cookie SubScene: ImportFromFile", Stage(), this, &CookieSubScene::ImportFromFile));
    AddButton(B::kRotate, MakeClassCommand("Cookie SubScene: RotatePhoto", Stage(), this, &CookieSubScene::RotatePhoto));
    AddButton(B::kHFlip, MakeClassCommand("Cookie SubScene: HFlip", Stage(), this, &CookieSubScene::FlipHorizontal));
    AddButton(B::kVFlip, MakeClassCommand("Cookie SubScene: VFlip", Stage(), this, &CookieSubScene::FlipVertical));
    AddButton(B::kContrastUp, MakeClassCommand("Cookie SubScene: ChangeContrast", Stage(), this,
                                               &CookieSubScene::ChangeContrast, kAdjustmentStep));
    AddButton(B::kContrastDown, MakeClassCommand("Cookie SubScene: ChangeContrast", Stage(), this,
                                                 &CookieSubScene::ChangeContrast, -kAdjustmentStep));
    AddButton(B::kBrightnessUp, MakeClassCommand("Cookie SubScene: ChangeBrightness", Stage(), this,
                                                 &CookieSubScene::ChangeBrightness, kAdjustmentStep));
    AddButton(B::kBrightnessDown, MakeClassCommand("Cookie SubScene: ChangeBrightness", Stage(), this,
                                                   &CookieSubScene::ChangeBrightness, -kAdjustmentStep));
    AddButton(B::kIncreaseSize, MakeClassCommand("Cookie SubScene: IncreaseSize", Stage(), this,
                                                 &CookieSubScene::ChangeSize, int32_t{1}));
    AddButton(B::kDecreaseSize, MakeClassCommand("Cookie SubScene: DecreaseSize", Stage(), this,
                                                 &CookieSubScene::ChangeSize, int32_t{-1}));
    AddButton(B::kCancel, MakeClassCommand("Cookie SubScene: Cancel", Stage(), this, &CookieSubScene::Cancel));

    // The scanner button only when the session started in time (the wait
    // is bounded: a start that never answers counts as no scanner).
    if (fTwainStarted != 0 && twain->Twain()->WaitForTransfer()) {
        AddButton(B::kImportFromTwain, MakeClassCommand("Cookie SubScene: ImportFromTWAIN", Stage(), this,
                                                        &CookieSubScene::ImportFromTwain));
    } else {
        fNoTwainPicture = NewObject<MMPictureMolecule>(this, fLayout.fNoTwainPicture, fLayout.fNoTwainPosition, kFixedLayer);
    }
    for (int32_t i = 0; i < CookieEditorLayout::kFixedPictureCount; ++i)
        (void)NewObject<MMPictureMolecule>(this, fLayout.fFixedPictures[i], fLayout.fFixedPositions[i], kFixedLayer);

    // The working state: a copy of the entry (the photo table is the
    // document's too).
    const CookieData* entry = PhotoTable::Groups().FindPhoto(fGroupKey, fSlot);
    fBrightness = 0;
    fContrast = kStartContrast;
    if (entry != nullptr) {
        // A real copy is needed because rotating and flipping change the photo in place. With the
        // table's own photo, Cancel could not leave the document as it was.
        if (entry->Photo() != nullptr) fPhoto = entry->Photo()->Copy();
        fShapeID = entry->ShapeID();
        fCropBox = entry->CropBox();
        fPhotoBox = entry->PhotoBox();
        (void)LoadShape(fShapeID);
    }
    // An entry whose crop box has no area (a shape without "Clip" layer)
    // gives no proportion to step from.
    const int32_t cropWidth = fCropBox.Width(), cropHeight = fCropBox.Height();
    // The step counts tenths of the covering size. It is worked out from the stored boxes so that
    // the size buttons go on from the saved size: a crop box of 100 by 100 and a photo box of 150
    // by 200 give 15 and 20, and the smaller, 15, is taken before clamping.
    fSizeStep = kMinSizeStep;
    if (cropWidth > 0 && cropHeight > 0) {
        const int64_t byHeight = int64_t{fPhotoBox.Height()} * 10 / cropHeight;
        const int64_t byWidth = int64_t{fPhotoBox.Width()} * 10 / cropWidth;
        fSizeStep = static_cast<int32_t>(std::clamp<int64_t>(std::min(byHeight, byWidth), kMinSizeStep, kMaxSizeStep));
    }

    // The shape preview, then the photo preview with its drag.
    auto* shapeVisual = NewObject<JustCookiePreviewVisual>(this, fLayout.fPreviewArea, fLayout.fShapeLayer);
    fShapePreview = shapeVisual;
    (void)NewObject<MMVisualMolecule>(this, UUOwned<MMVisual>(shapeVisual));
    // Has to come before the photo preview is made, because it sets the mapping that turns the
    // photo box into that visual's first position.
    PlaceShapePreview();

    auto* photoVisual =
        NewObject<JustPhotoPreviewVisual>(this, fPreviewMapping->MapBox(fPhotoBox), fLayout.fPhotoLayer);
    fPhotoPreview = photoVisual;
    auto* stageWithCursors = dynamic_cast<VantorStage*>(Stage());
    // The cursor comes from the stage when it is a VantorStage; on any other stage the interpreter
    // gets none. The molecule made below takes over the interpreter, and fDragInterpreter is only
    // a reference to it.
    auto* drag = NewObject<DragInterpreter>(
        Stage(), stageWithCursors != nullptr ? stageWithCursors->CursorForType(kIdleCursor) : nullptr);
    fDragInterpreter = drag;
    if (drag != nullptr) {
        drag->SetPressCallback(Callback(this, &CookieSubScene::DragStart));
        drag->SetDragCallback(Callback(this, &CookieSubScene::DragMove));
        drag->SetReleaseCallback(Callback(this, &CookieSubScene::DragEnd));
    }
    (void)NewObject<MMMouseVisualMolecule>(this, UUOwned<MMStandardMouseInterpreter>(drag),
                                           UUOwned<MMVisual>(photoVisual));

    // The shape list.
    fClassInfo = nullptr;
    // The cast gives null when the catalog's class is not one with art shapes. The shape count is
    // then 0, and neither scroll bar nor thumbnails are made.
    if (scene != nullptr && scene->TheCatalog() != nullptr)
        fClassInfo = dynamic_cast<const AIAssetClassInfoBase*>(scene->TheCatalog()->FindAssetClass(fGroupKey));
    const int32_t n = ArtListCount();
    // The bar exists only when not every shape fits. Its range is the number of shapes left over,
    // so the last position still fills the row: were three visible, ten shapes would give a range
    // of 7 and the last position would show shapes 7 to 9.
    if (n > kVisibleShapes) {
        const int32_t* p = fLayout.fScrollPictures;
        UUOwned<PictureScrollBarVisual> bar(NewObject<PictureScrollBarVisual>(
            fLayout.fScrollBox, p[0], p[1], p[2], p[3], p[4], p[5], p[6], fLayout.fScrollLayer));
        // The short form has no pressed pictures of its own and uses the general scroll bar
        // without a sound. Both kinds end up in the same pointer, so the code that reads the
        // position need not tell them apart.
        if (CurrentTableForm() == TableForm::kShort) {
            fScrollBar = MMScrollBarMolecule::MMScrollBarMoleculeWithRange(this, UUOwned<MMScrollBarVisual>(bar.Release()),
                                                                           n - kVisibleShapes, kVisibleShapes,
                                                                           fLayout.fScrollLayer);
        } else {
            auto* pictureBar = NewObject<PictureScrollBarMolecule>(this, std::move(bar), n - kVisibleShapes,
                                                                   kVisibleShapes, fLayout.fScrollLayer);
            if (pictureBar != nullptr) pictureBar->SetSound(EditionScrollBarSound());
            fScrollBar = pictureBar;
        }
        if (fScrollBar != nullptr)
            fScrollBar->SetCommand(
                MakeClassCommand("Cookie SubScene: new scroll position", Stage(), this, &CookieSubScene::ScrollShapes));
    }
    // With fewer shapes than frames the remaining slots stay null, and ScrollShapes skips them.
    // Entering the loop implies that fClassInfo is set, since n is 0 without it.
    for (int32_t k = 0; k < CookieEditorLayout::kThumbnailCount && k < n; ++k) {
        const UUPoint frame = fLayout.fFrames[k].TopLeft();
        (void)NewObject<MMPictureMolecule>(this, fLayout.fFramePicture, frame, fLayout.fFrameLayer);
        UUPoint at = frame;
        at.fX += fLayout.fThumbnailOffset.fDx;
        at.fY += fLayout.fThumbnailOffset.fDy;
        // Each shape has two ids: fKey is the picture shown in the list, fBlobID the art that
        // ChangeShape loads. They are not interchangeable. The button's command carries only the
        // slot k; ShapePicked adds the scroll position when it runs.
        auto* thumbnail = NewObject<CookieThumbnailPreviewVisual>(fClassInfo->BlobAt(k).fKey, at, fLayout.fThumbnailLayer);
        fThumbnails[k] = thumbnail;
        fThumbnailButtons[k] = NewObject<MMPictureButtonMolecule>(
            this, UUOwned<MMVisual>(thumbnail),
            MakeClassCommand("Cookie SubScene: Cookie Picked", Stage(), this, &CookieSubScene::ShapePicked, k), nullptr,
            UUOwned<MMPushButtonInterpreter>());
    }
}

// The flag is cleared first, so a further call, such as the destructor's, finds nothing to do. The
// scanner session is ended only if this editor started it.
void CookieSubScene::Stop() {
    if (fActive == 0) return;
    fActive = 0;
    fPhoto.Reset();
    if (fTwainStarted != 0) {
        if (Application* twain = TwainApplication()) (void)twain->DestroyTwain();
        fTwainStarted = 0;
    }
    // The molecules go with the scene; the pointers into them with them.
    MMBaseScene::Stop();
    fShapePreview = nullptr;
    fPhotoPreview = nullptr;
    fDragInterpreter = nullptr;
    fScrollBar = nullptr;
    fNoTwainPicture = nullptr;
    std::fill(std::begin(fThumbnails), std::end(fThumbnails), nullptr);
    std::fill(std::begin(fThumbnailButtons), std::end(fThumbnailButtons), nullptr);
    std::fill(std::begin(fButtons), std::end(fButtons), nullptr);
    // Released last, because the buttons were made with a plain pointer to the redirector and must
    // be gone before it is.
    fRedirector.Reset();
}

CookieThumbnailPreviewVisual* CookieSubScene::Thumbnail(int32_t k) const {
    return k >= 0 && k < CookieEditorLayout::kThumbnailCount ? fThumbnails[k] : nullptr;
}

MMPictureButtonMolecule* CookieSubScene::ThumbnailButton(int32_t k) const {
    return k >= 0 && k < CookieEditorLayout::kThumbnailCount ? fThumbnailButtons[k] : nullptr;
}

ToolTippedThreeStateButton* CookieSubScene::Button(int32_t button) const {
    return button >= 0 && button < CookieEditorLayout::kButtonCount ? fButtons[button] : nullptr;
}

// --- Keys and commands ------------------------------------------------------------------------

bool CookieSubScene::KeyDown(uint32_t key) {
    const MMKeyEvent event = MMKeyEvent::MMKeyEventFromPayload(key);
    const int32_t step = event.fSpecialKey == MMKeyEvent::kLeft ? -1 : event.fSpecialKey == MMKeyEvent::kRight ? 1 : 0;
    // The arrows step through the class's own shapes only (a neighbouring
    // blob id of the blob file may be any art at all); the ends stay.
    const int32_t index = ArtListIndexOf(fShapeID);
    if (step != 0 && fClassInfo != nullptr) {
        // A current shape that is not in the list gives index -1, and either arrow then goes to
        // the first shape. Otherwise a step past an end is dropped: with five shapes, Right on
        // index 4 gives 5 and nothing changes.
        const int32_t next = index < 0 ? 0 : index + step;
        if (next >= 0 && next < ArtListCount() && next != index) ChangeShape(fClassInfo->BlobAt(next).fBlobID);
    }
    // The result is true for every key, not only for the arrows.
    return true;
}

bool CookieSubScene::Command(int32_t commandId) {
    // Id 0 is where a scanned picture is fetched from the session. TakeNewPhoto ignores an unset
    // result, so a scan that yields no picture leaves the present photo alone.
    if (commandId == 0) {
        Application* twain = TwainApplication();
        if (twain != nullptr) TakeNewPhoto(twain->Twain()->TakeImage());
    }
    return true;
}

// --- Ok and Cancel ------------------------------------------------------------------------------

void CookieSubScene::Ok() {
    DesignScene* scene = Scene();
    // Taken before the table entry is replaced, so that the snapshot can still hold the old state.
    SaveUndoSnapshot();
    // Until now brightness and contrast were applied only to the preview's pixels. Here they are
    // worked into the photo once, because the entry built below has no fields for them.
    if (fPhoto.IsSet() && fPhoto->HasImage()) fPhoto->AdjustBrightnessContrast(fBrightness, fContrast);
    UUOwned<CookieData> entry(new CookieData(fPhoto, fShapeID, fCropBox, fPhotoBox));
    fPhoto.Reset();
    PhotoTable::Groups().SetPhoto(fGroupKey, fSlot, std::move(entry));
    // The entry is stored even without a design scene; only the refresh and the closing need one.
    if (scene == nullptr) return;
    ProjectDocument* document = scene->Document();
    scene->SelectAsset(nullptr);
    if (OptionsSubScene* options = scene->Options()) options->RedrawPictureSet();
    if (document != nullptr) {
        // One entry can be shown on several items and panes, so the whole document is walked and
        // not just the cookie from which the editor was opened.
        InvalidateCookies invalidate(fGroupKey, fSlot);
        for (int32_t i = 0; i < document->ItemCount(); ++i) {
            ProjectItem* item = document->Item(i);
            for (int32_t p = 0; item != nullptr && p < item->PaneCount(); ++p)
                if (ProjectPane* pane = item->Pane(p)) (void)pane->VisitBackToFront(invalidate);
        }
    }
    scene->CloseCookieSubScene(); // deletes this editor: nothing may follow
}

void CookieSubScene::Cancel() {
    if (DesignScene* scene = Scene()) scene->CloseCookieSubScene(); // deletes this editor
}

// --- Importing ----------------------------------------------------------------------------------

void CookieSubScene::ImportFromFile() {
    UUOwned<MMPhotoImage> photo = RunPictureImportDialog();
    // An unset result leaves the working photo and its placing untouched.
    if (photo.IsSet()) TakeNewPhoto(std::move(photo));
}

void CookieSubScene::ImportFromTwain() {
    Application* twain = TwainApplication();
    if (twain == nullptr) return;
    TwainSession* session = twain->Twain();
    // The user is asked only when there is a choice to make, and declining ends the import.
    // Nothing is returned here; the picture is taken later in Command.
    if (session->Sources().Count() > 1) {
        AFWindow* main = twain->MainWindow();
        if (!TwainChooseDevice(*session, main != nullptr ? main->Handle() : plat::kNoWindow)) return;
    }
    (void)twain->BringUpTwain();
}

// --- The photo ----------------------------------------------------------------------------------

UUBox CookieSubScene::CoveringBox() const {
    UUBox box = fCropBox;
    if (fPhoto.IsSet() && fPhoto->HasImage()) FitBoxToAspectPhoto(box, fPhoto->Bounds().Size());
    return box;
}

// Moves the visual without storing the box, which lets DragMove show a position that is not final.
// The visual is invalidated before the move for the area it leaves, and its drawing afterwards for
// the new place.
void CookieSubScene::ShowPhotoBox(const UUBox& box) {
    if (fPhotoPreview == nullptr) return;
    fPhotoPreview->Invalidate();
    fPhotoPreview->SetBox(fPreviewMapping->MapBox(box));
    fPhotoPreview->InvalidateDrawing();
}

void CookieSubScene::TakeNewPhoto(UUOwned<MMPhotoImage> photo) {
    if (!photo.IsSet()) return;
    if (photo.Get() != fPhoto.Get()) fPhoto = photo;
    // Another photo may have other proportions, so the old position and size are dropped.
    // Brightness and contrast stay as set and apply to the new photo too.
    fPhotoBox = CoveringBox();
    fSizeStep = kMinSizeStep;
    ShowPhotoBox(fPhotoBox);
}

void CookieSubScene::RotatePhoto() {
    if (!fPhoto.IsSet()) return;
    fPhoto->Rotate();
    // Turning changes the photo's proportions, so the box is worked out afresh and earlier
    // dragging and sizing are lost. The flips keep the proportions and therefore the box.
    fPhotoBox = CoveringBox();
    fSizeStep = kMinSizeStep;
    ShowPhotoBox(fPhotoBox);
}

void CookieSubScene::FlipHorizontal() {
    if (!fPhoto.IsSet()) return;
    fPhoto->FlipHorizontal();
    if (fPhotoPreview != nullptr) fPhotoPreview->InvalidateDrawing();
}

void CookieSubScene::FlipVertical() {
    if (!fPhoto.IsSet()) return;
    fPhoto->FlipVertical();
    if (fPhotoPreview != nullptr) fPhotoPreview->InvalidateDrawing();
}

void CookieSubScene::ChangeContrast(int32_t delta) {
    // Only the setting changes and the photo's pixels do not, so stepping up and down again loses
    // nothing. Beyond the limits the value stays at the limit.
    fContrast = std::clamp(fContrast + delta, kMinContrast, kMaxContrast);
    if (fPhotoPreview != nullptr) fPhotoPreview->InvalidateDrawing();
}

void CookieSubScene::ChangeBrightness(int32_t delta) {
    fBrightness = std::clamp(fBrightness + delta, kMinBrightness, kMaxBrightness);
    if (fPhotoPreview != nullptr) fPhotoPreview->InvalidateDrawing();
}

// Sizes are worked out from the covering box and not from the present one, so repeated steps do
// not add up rounding. A covering box of 200 by 100 at step 15 gives 300 by 150, before the fit to
// the photo's proportions.
void CookieSubScene::ChangeSize(int32_t delta) {
    const int32_t step = std::clamp(fSizeStep + delta, kMinSizeStep, kMaxSizeStep);
    if (step == fSizeStep) return;
    fSizeStep = step;
    const UUBox covering = CoveringBox();
    UUBox q = SizedAbout(CentreOf(covering), static_cast<int32_t>(int64_t{step} * covering.Width() / 10),
                         static_cast<int32_t>(int64_t{step} * covering.Height() / 10));
    if (fPhoto.IsSet() && fPhoto->HasImage()) FitBoxToAspect(q, fPhoto->Bounds().Size());
    // Only the size of q is used. The centre is that of the present photo box, so the part the
    // user dragged into view stays in the middle, as far as the crop box remains covered.
    UUBox box = SizedAbout(CentreOf(fPhotoBox), q.Width(), q.Height());
    KeepPhotoCovering(box);
    fPhotoBox = box;
    ShowPhotoBox(fPhotoBox);
}

// Moves the box and never resizes it, at most once per axis, so it has to be at least as large as
// the crop box in both directions. With a crop from 0 to 100, a box from 10 to 130 moves to 0 to
// 120, and one from -50 to 80 moves to -30 to 100.
void CookieSubScene::KeepPhotoCovering(UUBox& box) const {
    if (fCropBox.fTop < box.fTop)
        box.Offset(UUDelta(0, fCropBox.fTop - box.fTop));
    else if (fCropBox.fBottom > box.fBottom)
        box.Offset(UUDelta(0, fCropBox.fBottom - box.fBottom));
    if (fCropBox.fLeft < box.fLeft)
        box.Offset(UUDelta(fCropBox.fLeft - box.fLeft, 0));
    else if (fCropBox.fRight > box.fRight)
        box.Offset(UUDelta(fCropBox.fRight - box.fRight, 0));
}

// --- Dragging -----------------------------------------------------------------------------------

UUDelta CookieSubScene::DragDelta(const MMStageEvent& event) const {
    const UUPoint now(event.fPoint.x, event.fPoint.y);
    // Both points are taken back to shape units before subtracting, because the photo box is in
    // those units. The distance is measured from the press and not from the last move.
    return fPreviewMapping->UnmapPoint(now) - fPreviewMapping->UnmapPoint(fDragStart);
}

void CookieSubScene::DragStart(const MMStageEvent& event) {
    fDragStart = UUPoint(event.fPoint.x, event.fPoint.y);
    auto* stage = dynamic_cast<VantorStage*>(Stage());
    if (fDragInterpreter != nullptr && stage != nullptr) fDragInterpreter->SetCursor(stage->CursorForType(kDragCursor));
}

void CookieSubScene::DragMove(const MMStageEvent& event) {
    // Works on a copy: the delta is the whole way since the press, so adding it to fPhotoBox on
    // every move would count the same distance again and again.
    UUBox moved = fPhotoBox;
    moved.Offset(DragDelta(event));
    KeepPhotoCovering(moved);
    ShowPhotoBox(moved);
}

void CookieSubScene::DragEnd(const MMStageEvent& event) {
    auto* stage = dynamic_cast<VantorStage*>(Stage());
    if (fDragInterpreter != nullptr && stage != nullptr) fDragInterpreter->SetIdleCursor(stage->CursorForType(kIdleCursor));
    // The only place where a drag changes the stored box, once and by the full distance. The
    // covering rule is applied again, so the result matches what the last move showed for the same
    // point.
    fPhotoBox.Offset(DragDelta(event));
    KeepPhotoCovering(fPhotoBox);
    ShowPhotoBox(fPhotoBox);
}

// --- Shapes -------------------------------------------------------------------------------------

int32_t CookieSubScene::ArtListCount() const { return fClassInfo != nullptr ? fClassInfo->BlobCount() : 0; }

// Gives -1 for an id outside the class's list, and for any id when there is no class info.
int32_t CookieSubScene::ArtListIndexOf(int32_t blobID) const {
    for (int32_t i = 0; i < ArtListCount(); ++i)
        if (fClassInfo->BlobAt(i).fBlobID == blobID) return i;
    return -1;
}

// Builds the blob and its info in local owners and moves them into the members only when both
// succeeded, so a failed load leaves the shape in use intact. The id -1 stands for no shape.
bool CookieSubScene::LoadShape(int32_t blobID) {
    auto blob = std::make_unique<AIBlob>();
    if (blobID == -1 || !blob->Load(blobID)) return false;
    std::unique_ptr<AIInfo> info = GrabAIInfo(blob->Words(), true);
    if (!info) return false;
    // The clip layer only marks where the photo goes. It is switched off so that the preview does
    // not paint it; ChangeShape still reads its bounds for the crop box.
    info->SetLayerEnabled(kClipLayerName, false);
    info->BumpLayerCounters();
    for (int32_t s = 0; s < info->ColorLayerCount(); ++s) info->ColorLayerAt(s).SetColorOrDefault(MMColor());
    fShape = std::move(blob);
    fArtInfo = std::move(info);
    return true;
}

void CookieSubScene::PlaceShapePreview() {
    // Starts from the layout's full area each time, so a narrow shape does not shrink the space
    // left for the next one.
    UUBox box = fLayout.fPreviewArea;
    const UUBox bounds = fArtInfo ? fArtInfo->Bounds() : UUBox(0, 0, 0, 0);
    if (fArtInfo) FitBoxToAspect(box, bounds.Size());
    *fPreviewMapping = BoxMapping(bounds, box);
    if (fShapePreview != nullptr) {
        fShapePreview->Invalidate();
        fShapePreview->SetBox(box);
        fShapePreview->InvalidateDrawing();
    }
}

// The order matters: the crop box comes from the newly loaded art, the mapping is renewed next,
// and only then is the photo box computed from the one and shown through the other. When the load
// fails, shape, crop box and photo all stay.
void CookieSubScene::ChangeShape(int32_t blobID) {
    if (!LoadShape(blobID)) return;
    fShapeID = blobID;
    fCropBox = fArtInfo->LayerBounds(kClipLayerName);
    PlaceShapePreview();
    fPhotoBox = CoveringBox();
    fSizeStep = kMinSizeStep;
    ShowPhotoBox(fPhotoBox);
}

void CookieSubScene::ScrollShapes() {
    // Without a scroll bar every shape is already in view, and the list starts at 0. ShapePicked
    // reads the position the same way, so a thumbnail's picture and its pick refer to the same
    // shape.
    const int32_t position = fScrollBar != nullptr ? fScrollBar->Position() : 0;
    for (int32_t k = 0; k < CookieEditorLayout::kThumbnailCount; ++k)
        if (fThumbnails[k] != nullptr && fClassInfo != nullptr)
            fThumbnails[k]->SetThumbnail(fClassInfo->BlobAt(position + k).fKey);
}

void CookieSubScene::ShapePicked(int32_t thumbnail) {
    if (fClassInfo == nullptr) return;
    const int32_t position = fScrollBar != nullptr ? fScrollBar->Position() : 0;
    const int32_t index = position + thumbnail;
    // Guards the list access, since slot and scroll position are added only when the command runs.
    if (index < 0 || index >= ArtListCount()) return;
    ChangeShape(fClassInfo->BlobAt(index).fBlobID);
}

// --- The design scene's side ------------------------------------------------------------------

void DesignScene::OpenCookieSubScene(long classKey, int slot) {
    // The text being edited is closed first, whether or not the editor is
    // open already: its editor would stay over the photo editor.
    DeselectEditedText();
    // One editor at a time: a request for another class or slot is dropped while one is open, and
    // its unsaved work stays.
    if (CookieEditor() != nullptr) return;
    UUOwned<MMChildScene> editor(NewObject<CookieSubScene>(this, static_cast<int32_t>(classKey), slot));
    (void)Host(std::move(editor), kCookieEditorDepth);
}

// The editor is looked up among the hosted child windows on each call. No pointer to it is kept
// here, so none has to be cleared when it is deleted.
CookieSubScene* DesignScene::CookieEditor() const {
    const UUList<MMMolecule*>& molecules = Molecules();
    for (auto it = molecules.Begin(); it != molecules.End(); ++it) {
        auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
        if (auto* editor = host != nullptr ? dynamic_cast<CookieSubScene*>(host->ChildScene()) : nullptr) return editor;
    }
    return nullptr;
}

void DesignScene::CloseCookieSubScene() {
    CookieSubScene* editor = CookieEditor();
    // Deleting the host takes the editor with it. Ok and Cancel run inside that editor, so they
    // must not touch a member after this call. With no editor open nothing happens.
    if (editor != nullptr) delete editor->Host();
}
