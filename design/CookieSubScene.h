#pragma once
// CookieSubScene: the photo editor, the sub-scene the design scene hosts at
// depth 350 when the user double-clicks a photo-in-shape asset
// (DesignScene::OpenCookieSubScene). It edits one entry of the photo table,
// named by the asset's class (the group key) and its slot: a photo comes in
// from a picture file (design/PictureImport.h) or a scanner (the
// application's acquisition session, framework/TwainSession.h); it is turned
// a quarter, flipped, made brighter or darker, of more or less contrast,
// larger or smaller, dragged inside the shape, and the shape is chosen from
// the photo class's art list. Everything works on a copy: Ok writes a new
// entry into the photo table and redraws every photo asset showing that
// slot (InvalidateCookies); Cancel (or a press anywhere outside the
// editor's pictures) throws the copy away.
//
// The layout comes from photo editor table 11, row 0 (CookieEditorLayout):
// thirteen button tables (three-state descriptions: pictures at 0, 4, 8,
// tip text number at 12, position at 16, layer at 20), the previews, the
// shape-list scroll bar, the shape thumbnails with their frames, the
// background and the fixed pictures. Edition Korvad's table has a shorter
// form (TableForm::kShort, set once by the program): no pressed pictures
// for the scroll bar, so everything from the frame picture on lies 12
// bytes earlier, and its scroll bar plays no sound.
//
// The previews (cache visuals holding the editor):
// - JustCookiePreviewVisual: the current shape's art in its box, smoothed,
//   its "Clip" layer unpainted.
// - JustPhotoPreviewVisual: the working photo with the brightness and
//   contrast applied to the drawn pixels, shown only inside the crop box
//   mapped into the preview; hit only there.
// - CookieThumbnailPreviewVisual: a shape's thumbnail picture; its whole
//   box hits.
//
// Threads: the stage thread. The scanner session runs on the UI thread:
// Start asks for its start and waits for it, at most the session's time-out
// (a start that does not answer in time counts as no scanner); the picture
// comes back as command 0.
// Ownership: the host molecule (the design scene's) owns the editor; the
// editor owns its working photo, shape art, art information, redirector and
// preview mapping; its molecules are its scene's. It names the photo entry
// and never owns it (the photo table does).

#include "design/DesignSubScene.h"
#include "engine/UUBox.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMVisual.h"
#include "foundation/UUOwned.h"
#include "project/AssetProcessor.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"

#include <cstdint>
#include <memory>

class AIAssetClassInfoBase;
class AIBlob;
class AIInfo;
class Application;
class DragInterpreter;
class MMMolecule;
class MMPhotoImage;
class MMPictureButtonMolecule;
class MMScrollBarMolecule;
class MMStageEvent;
class MMSurface;
class ToolTipRedirector;
class ToolTippedThreeStateButton;
class CookieSubScene;

// Row 0 of photo editor table 11, read in either form.
struct CookieEditorLayout {
    // The buttons in the order of the table's first columns.
    enum Button : int32_t {
        kImportFromFile = 0,
        kImportFromTwain,
        kRotate,
        kHFlip,
        kVFlip,
        kContrastUp,
        kContrastDown,
        kBrightnessUp,
        kBrightnessDown,
        kIncreaseSize,
        kDecreaseSize,
        kOk,
        kCancel,
        kButtonCount
    };
    // The scroll bar's pictures: first arrow, its pressed form, second
    // arrow, its pressed form, thumb, its pressed form, track.
    static constexpr int32_t kScrollPictureCount = 7;
    static constexpr int32_t kThumbnailCount = 3;
    static constexpr int32_t kFixedPictureCount = 3;

    int32_t fButtonTables[kButtonCount] = {};
    int32_t fPhotoLayer = 0;
    UUBox fPreviewArea = UUBox(0, 0, 0, 0);
    int32_t fShapeLayer = 0;
    UUBox fScrollBox = UUBox(0, 0, 0, 0);
    int32_t fScrollLayer = 0;
    int32_t fScrollPictures[kScrollPictureCount] = {};
    int32_t fFramePicture = -1;
    int32_t fFrameLayer = 0;
    int32_t fThumbnailLayer = 0;
    UUBox fFrames[kThumbnailCount] = {UUBox(0, 0, 0, 0), UUBox(0, 0, 0, 0), UUBox(0, 0, 0, 0)};
    UUDelta fThumbnailOffset;
    int32_t fBackground = -1;
    UUPoint fBackgroundPosition;
    int32_t fNoTwainPicture = -1;
    UUPoint fNoTwainPosition;
    int32_t fFixedPictures[kFixedPictureCount] = {-1, -1, -1};
    UUPoint fFixedPositions[kFixedPictureCount];
};

// The working shape's art in the shape preview's box.
class JustCookiePreviewVisual : public CacheVisual {
public:
    JustCookiePreviewVisual(CookieSubScene* editor, const UUBox& box, int32_t layer);
    // The art drawn into box unturned and unflipped with the editor's art
    // information; nothing without art.
    void DrawInto(MMSurface& surface, const UUBox& box) override;

private:
    CookieSubScene* fEditor; // not owned (the editor owns the molecule)
};

// The working photo, shown through the shape's window.
class JustPhotoPreviewVisual : public CacheVisual {
public:
    JustPhotoPreviewVisual(CookieSubScene* editor, const UUBox& box, int32_t layer);
    // Only inside the crop box mapped through the preview mapping (and the
    // surface's clip box); nothing when that is empty.
    void Draw(MMSurface& surface, const UURegion& region) override;
    // The photo drawn into the fitted box, then the brightness and contrast
    // applied to the drawn pixels.
    void DrawContent(MMSurface& surface) override;
    void DrawInto(MMSurface& surface, const UUBox& box) override;
    // In the fitted box and in the mapped crop box.
    bool HitTest(int32_t x, int32_t y) const override;
    // The box fitted to the photo's proportions about its centre (the too
    // long side shortened); the box itself without a photo.
    UUBox FittedBox() const;

private:
    CookieSubScene* fEditor; // not owned
};

// A shape thumbnail of the shape list.
class CookieThumbnailPreviewVisual : public MMPictureButtonVisual {
public:
    CookieThumbnailPreviewVisual(int32_t picture, const UUPoint& position, int32_t layer);
    // Shows the picture as normal and highlighted picture.
    void SetThumbnail(int32_t picture);
    int32_t Thumbnail() const { return fPicture; }
    bool HitTest(int32_t x, int32_t y) const override;

private:
    int32_t fPicture;
};

// Redraws the photo assets of one photo slot after the editor changed it.
class InvalidateCookies : public AssetProcessor {
public:
    InvalidateCookies(int32_t groupKey, int32_t slot) : fGroupKey(groupKey), fSlot(slot) {}
    // A photo asset of the class and slot fits its box to the entry's shape
    // again, its visual takes the box again and it is redrawn. Always true.
    bool Visit(Asset& asset) override;

private:
    int32_t fGroupKey;
    int32_t fSlot;
};

class CookieSubScene : public DesignSubScene {
public:
    // The table, its form, and the layers and cursors the editor uses.
    static constexpr int32_t kTableID = 11;
    enum class TableForm : int32_t { kFull = 0, kShort = 1 };
    static constexpr int32_t kCancelBoxLayer = 1;
    static constexpr int32_t kBackgroundLayer = 5;
    static constexpr int32_t kFixedLayer = 500;
    static constexpr int32_t kIdleCursor = 128;
    static constexpr int32_t kDragCursor = 129;
    // Limits and starting values of the adjustments.
    static constexpr int32_t kMinBrightness = -120;
    static constexpr int32_t kMaxBrightness = 120;
    static constexpr int32_t kMinContrast = 0;
    static constexpr int32_t kMaxContrast = 100;
    static constexpr int32_t kStartContrast = 50;
    static constexpr int32_t kMinSizeStep = 10;
    static constexpr int32_t kMaxSizeStep = 20;
    static constexpr int32_t kAdjustmentStep = 10;
    static constexpr int32_t kVisibleShapes = 3;

    // The program's table form (edition Korvad: kShort); any thread before
    // the stage starts.
    static void SetTableForm(TableForm form);
    static TableForm CurrentTableForm();
    // Row 0 of the table of that id in the form.
    static CookieEditorLayout ReadLayout(int32_t tableID, TableForm form);

    CookieSubScene(DesignScene* scene, int32_t groupKey, int32_t slot);
    ~CookieSubScene() override;

    void Start() override;
    void Stop() override;
    // Left and right step to the neighbouring shape of the class's art list;
    // every key is taken.
    bool KeyDown(uint32_t key) override;
    // Command 0: the scanner's photo has arrived. Every command is taken.
    bool Command(int32_t commandId) override;

    // --- the user's actions (the buttons' commands)
    void Ok();
    void Cancel();
    void ImportFromFile();
    void ImportFromTwain();
    void RotatePhoto();
    void FlipHorizontal();
    void FlipVertical();
    void ChangeContrast(int32_t delta);
    void ChangeBrightness(int32_t delta);
    void ChangeSize(int32_t delta);
    void ScrollShapes();
    void ShapePicked(int32_t thumbnail);
    // The shape of that blob id becomes the working shape; a blob that does
    // not load (or has no art information) changes nothing.
    void ChangeShape(int32_t blobID);
    // The photo (may be empty: nothing) becomes the working photo, placed
    // to just cover the crop box.
    void TakeNewPhoto(UUOwned<MMPhotoImage> photo);
    // The box moved (size kept) back over the crop box where it left it.
    void KeepPhotoCovering(UUBox& box) const;

    // The drag interpreter's callbacks.
    void DragStart(const MMStageEvent& event);
    void DragMove(const MMStageEvent& event);
    void DragEnd(const MMStageEvent& event);

    // --- state
    bool IsActive() const { return fActive != 0; }
    int32_t GroupKey() const { return fGroupKey; }
    int32_t Slot() const { return fSlot; }
    MMPhotoImage* WorkingPhoto() const { return fPhoto.Get(); }
    int32_t ShapeID() const { return fShapeID; }
    const AIBlob* Shape() const { return fShape.get(); }
    AIInfo* ArtInfo() const { return fArtInfo.get(); }
    const UUBox& CropBox() const { return fCropBox; }
    const UUBox& PhotoBox() const { return fPhotoBox; }
    int32_t Brightness() const { return fBrightness; }
    int32_t Contrast() const { return fContrast; }
    int32_t SizeStep() const { return fSizeStep; }
    const BoxMapping& PreviewMapping() const { return *fPreviewMapping; }
    const CookieEditorLayout& Layout() const { return fLayout; }
    const AIAssetClassInfoBase* PhotoClass() const { return fClassInfo; }
    JustCookiePreviewVisual* ShapePreview() const { return fShapePreview; }
    JustPhotoPreviewVisual* PhotoPreview() const { return fPhotoPreview; }
    MMScrollBarMolecule* ScrollBar() const { return fScrollBar; }
    // Thumbnail k (0 to 2); null when not shown.
    CookieThumbnailPreviewVisual* Thumbnail(int32_t k) const;
    MMPictureButtonMolecule* ThumbnailButton(int32_t k) const;
    ToolTippedThreeStateButton* Button(int32_t button) const;
    // The picture shown in place of the scanner button; null when the
    // scanner button is there.
    MMMolecule* NoTwainPicture() const { return fNoTwainPicture; }

private:
    // The button of the table with the command, pictures, tip, layer and
    // hit threshold 255.
    ToolTippedThreeStateButton* AddButton(int32_t button, UUOwned<MMCommand> command);
    // Loads the blob as the working shape (its art information with layer
    // bounds, the "Clip" layer off, the colours back to their own); false
    // when it does not load or has no information.
    bool LoadShape(int32_t blobID);
    // The preview box from the preview area and the art's bounds, the
    // mapping from the bounds to it; the shape preview takes it.
    void PlaceShapePreview();
    // The photo preview shows the box (art coordinates) mapped.
    void ShowPhotoBox(const UUBox& box);
    // The crop box grown to the working photo's proportions (the crop box
    // without a photo).
    UUBox CoveringBox() const;
    // The art list's entry index of the shape id; -1 when not in it.
    int32_t ArtListIndexOf(int32_t blobID) const;
    int32_t ArtListCount() const;
    // The movement from the press to the event in art coordinates.
    UUDelta DragDelta(const MMStageEvent& event) const;
    Application* TwainApplication() const;

    // As the data model lists them.
    uint8_t fActive = 0;
    UUOwned<MMPhotoImage> fPhoto;
    int32_t fShapeID = -1;
    std::unique_ptr<AIBlob> fShape;
    std::unique_ptr<AIInfo> fArtInfo;
    UUBox fCropBox = UUBox(0, 0, 0, 0);
    UUBox fPhotoBox = UUBox(0, 0, 0, 0);
    int32_t fBrightness = 0;
    int32_t fContrast = kStartContrast;
    int32_t fSizeStep = kMinSizeStep;
    int32_t fSlot;
    int32_t fGroupKey;
    std::unique_ptr<BoxMapping> fPreviewMapping;
    DragInterpreter* fDragInterpreter = nullptr; // owned by the photo preview's molecule
    UUPoint fDragStart;
    UUOwned<ToolTipRedirector> fRedirector;
    JustCookiePreviewVisual* fShapePreview = nullptr; // owned by its molecule
    JustPhotoPreviewVisual* fPhotoPreview = nullptr;  // owned by its molecule
    const AIAssetClassInfoBase* fClassInfo = nullptr; // the catalog's
    MMScrollBarMolecule* fScrollBar = nullptr;         // the scene's molecules own these
    MMPictureButtonMolecule* fThumbnailButtons[CookieEditorLayout::kThumbnailCount] = {};
    CookieThumbnailPreviewVisual* fThumbnails[CookieEditorLayout::kThumbnailCount] = {};
    ToolTippedThreeStateButton* fButtons[CookieEditorLayout::kButtonCount] = {};
    MMMolecule* fNoTwainPicture = nullptr;
    CookieEditorLayout fLayout;
    uint8_t fTwainStarted = 0;
};
