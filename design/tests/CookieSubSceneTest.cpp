// The photo editor over the sample disc's content pack, on the sample sea
// postcard (one photo asset of the photo class, slot 0), with a photo
// editor table and its button tables written by the test: the working copy
// read at the start; the adjustments, turns, flips and size steps that
// change only the copy and keep their limits; Cancel leaving the photo
// table as it was; Ok writing the entry and redrawing the photo assets of
// that slot only; the shape list (a scroll bar only beyond three shapes,
// picks and arrow keys within the class's art list); the import from a
// file through the dialog script; the scanner (the scanner library's test
// device) and a scanner start that never answers; and the shorter table
// form of edition Korvad.

#include "design/CookieSubScene.h"

#include "design/DesignScene.h"
#include "design/PaneSubScene.h"
#include "design/PictureScrollBar.h"
#include "design/TextManipulator.h"
#include "design/UISubScene.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMMolecule.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMStageEvent.h"
#include "framework/Application.h"
#include "framework/TwainSession.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/Scanner.h"
#include "platform/tests/GuiTestSupport.h"
#include "project/AIAsset.h"
#include "project/AIParser.h"
#include "project/AssetClassInfo.h"
#include "project/AssetVisual.h"
#include "project/ContentCatalog.h"
#include "project/CookieAsset.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;

constexpr int32_t kPhotoClass = 400; // two shapes
constexpr int32_t kPartyClass = 100; // clip art, six entries
constexpr int32_t kPostcardType = 22;
constexpr int32_t kFirstButtonTable = 23;
constexpr int32_t kRowWidth = 166;

// The pixels of a photo, for comparing two photos.
std::vector<uint8_t> PixelsOf(const MMPhotoImage& photo) {
    std::vector<uint8_t> bytes;
    const UUBox bounds = photo.Bounds();
    for (int32_t y = bounds.fTop; y < bounds.fBottom; ++y)
        for (int32_t x = bounds.fLeft; x < bounds.fRight; ++x) {
            const uint8_t* p = photo.Bitmap()->PixelAddress(x, y);
            bytes.insert(bytes.end(), p, p + 3);
        }
    return bytes;
}

// Where the editor's pictures are: the values the test's table gives.
struct Placement {
    UUBox fPreviewArea = UUBox(300, 100, 500, 300);
    UUBox fScrollBox = UUBox(520, 120, 540, 280);
    UUBox fFrames[3] = {UUBox(560, 100, 640, 180), UUBox(560, 190, 640, 270), UUBox(560, 280, 640, 360)};
    UUPoint fBackground = UUPoint(250, 50);
    UUPoint fNoTwain = UUPoint(100, 500);
};

class CookieSubSceneTest : public designtest::DiscDesignStageTest {
protected:
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        ASSERT_TRUE(RegisterAIAssetKinds());
        ASSERT_TRUE(RegisterCookieAssetKind());
        WriteEditorTables(Form());
        ASSERT_NO_FATAL_FAILURE(StartDiscScene());
        ASSERT_NO_FATAL_FAILURE(ShowPostcard());
    }
    void TearDown() override {
        CookieSubScene::SetTableForm(CookieSubScene::TableForm::kFull);
        DiscDesignStageTest::TearDown();
        AssetFactory::Unregister(kAssetKindCookie);
    }

    virtual CookieSubScene::TableForm Form() const { return CookieSubScene::TableForm::kFull; }

    // Table 11 in the form and the thirteen button tables (entries 23 to
    // 35): buttons of 30 x 30 along the bottom, button b at x = 20 + 50 b.
    void WriteEditorTables(CookieSubScene::TableForm form) {
        std::map<int32_t, Table> tables;
        tables[16] = Table{40, {Row(40).Point(0, 300, 10).Point(4, 780, 590)}};
        // The default photo table: no photo file (the built-in photo), the
        // first or second shape of the class.
        tables[kDefaultPhotoTableID] =
            Table{6, {Row(6).Short(4, 0), Row(6).Short(4, 1), Row(6).Short(4, 0), Row(6).Short(4, 1)}};
        const int32_t button = StorePicture(30, 30, designtest::colors::kGreen);
        for (int32_t b = 0; b < CookieEditorLayout::kButtonCount; ++b) {
            Row row(24);
            row.Long(0, button).Long(4, button).Long(8, button).Long(12, 0).Point(16, 20 + 50 * b, 550).Short(20, 100);
            tables[kFirstButtonTable + b] = Table{24, {row}};
        }
        const Placement at;
        Row row(kRowWidth);
        for (int32_t b = 0; b < CookieEditorLayout::kButtonCount; ++b) row.Short(2 * b, kFirstButtonTable + b + 1);
        row.Short(40, 20).Point(42, at.fPreviewArea.fLeft, at.fPreviewArea.fTop);
        row.Point(46, at.fPreviewArea.fRight, at.fPreviewArea.fBottom).Short(50, 30);
        row.Point(52, at.fScrollBox.fLeft, at.fScrollBox.fTop).Point(56, at.fScrollBox.fRight, at.fScrollBox.fBottom);
        row.Short(60, 40);
        const int32_t arrow = StorePicture(20, 20, designtest::colors::kBlue);
        const int32_t thumb = StorePicture(20, 20, designtest::colors::kYellow);
        const int32_t track = StorePicture(20, 160, designtest::colors::kGrey);
        fFramePicture = StorePicture(80, 80, designtest::colors::kCyan);
        const int32_t shift = form == CookieSubScene::TableForm::kShort ? 12 : 0;
        if (shift == 0) {
            row.Long(62, arrow).Long(66, arrow).Long(70, arrow).Long(74, arrow).Long(78, thumb).Long(82, thumb);
            row.Long(86, track);
        } else {
            row.Long(62, arrow).Long(66, arrow).Long(70, thumb).Long(74, track);
        }
        row.Long(90 - shift, fFramePicture).Short(94 - shift, 50).Short(96 - shift, 60);
        for (int32_t k = 0; k < 3; ++k) {
            row.Point(98 - shift + 8 * k, at.fFrames[k].fLeft, at.fFrames[k].fTop);
            row.Point(102 - shift + 8 * k, at.fFrames[k].fRight, at.fFrames[k].fBottom);
        }
        row.Point(122 - shift, 8, 8);
        fBackground = StorePicture(420, 420, designtest::colors::kWhite);
        row.Long(126 - shift, fBackground).Point(130 - shift, at.fBackground.fX, at.fBackground.fY);
        fNoTwain = StorePicture(30, 30, designtest::colors::kRed);
        row.Long(134 - shift, fNoTwain).Point(138 - shift, at.fNoTwain.fX, at.fNoTwain.fY);
        for (int32_t i = 0; i < 3; ++i)
            row.Long(142 - shift + 8 * i, fNoTwain).Point(146 - shift + 8 * i, 700, 20 + 40 * i);
        tables[CookieSubScene::kTableID] = Table{kRowWidth, {row}};
        OpenTables(tables);
        CookieSubScene::SetTableForm(form);
    }

    // The sample postcard (its designed ready-made) made current, with the
    // photo the editor opens.
    void ShowPostcard() {
        ASSERT_NO_FATAL_FAILURE(ShowReadyMade(kPostcardType, DesignScene::kDefaultPaper));
        ASSERT_NE(Entry(kPhotoClass, 0), nullptr);
    }

    CookieData* Entry(int32_t key, int32_t slot) const { return fDesign->Document()->FindPhotoEntry(key, slot); }

    CookieSubScene* Open(int32_t key, int32_t slot) {
        fDesign->OpenCookieSubScene(key, slot);
        TickAfter(10);
        return fDesign->CookieEditor();
    }

    // The slot's entry replaced by one of the built-in photo with the
    // boxes, in the same shape.
    void SetEntry(int32_t slot, const UUBox& crop, const UUBox& photo) {
        const int32_t shape = Entry(kPhotoClass, slot)->ShapeID();
        fDesign->Document()->SetPhotoEntry(
            kPhotoClass, slot, UUOwned<CookieData>(new CookieData(CookieData::MakeBuiltInPhoto(), shape, crop, photo)));
    }

    // The photo assets of the class in the current pane.
    std::vector<CookieAsset*> PhotoAssets() const {
        struct Collect : AssetProcessor {
            bool Visit(Asset& asset) override {
                if (auto* cookie = dynamic_cast<CookieAsset*>(&asset)) found.push_back(cookie);
                return true;
            }
            std::vector<CookieAsset*> found;
        } collect;
        fDesign->CurrentPane()->VisitBackToFront(collect);
        return collect.found;
    }

    const AIAssetClassInfoBase* ClassOf(int32_t key) const {
        return dynamic_cast<const AIAssetClassInfoBase*>(fDesign->TheCatalog()->FindAssetClass(key));
    }

    int32_t fFramePicture = -1;
    int32_t fBackground = -1;
    int32_t fNoTwain = -1;
};

TEST_F(CookieSubSceneTest, StartTakesACopyOfTheEntryAndLaysTheEditorOut) {
    const CookieData* entry = Entry(kPhotoClass, 0);
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsActive());
    ASSERT_NE(editor->WorkingPhoto(), nullptr);
    EXPECT_NE(editor->WorkingPhoto(), entry->Photo()) << "a deep copy";
    EXPECT_EQ(PixelsOf(*editor->WorkingPhoto()), PixelsOf(*entry->Photo()));
    EXPECT_EQ(editor->ShapeID(), entry->ShapeID());
    EXPECT_EQ(editor->CropBox(), entry->CropBox());
    EXPECT_EQ(editor->PhotoBox(), entry->PhotoBox());
    EXPECT_EQ(editor->Brightness(), 0);
    EXPECT_EQ(editor->Contrast(), 50);
    EXPECT_EQ(editor->SizeStep(), 10) << "the default entry just covers its crop box";
    ASSERT_NE(editor->ArtInfo(), nullptr);
    EXPECT_FALSE(editor->ArtInfo()->IsLayerEnabled(kClipLayerName));

    // The shape preview fills the area with the shape's proportions; the
    // photo preview is the photo box mapped.
    const UUBox area = Placement().fPreviewArea;
    const UUBox shapeBox = editor->ShapePreview()->Bounds();
    EXPECT_TRUE(area.ContainsBox(shapeBox));
    EXPECT_TRUE(shapeBox.Width() == area.Width() || shapeBox.Height() == area.Height());
    EXPECT_EQ(editor->PhotoPreview()->Bounds(), editor->PreviewMapping().MapBox(editor->PhotoBox()));

    // Two shapes: two thumbnails, no scroll bar; no scanner here, so its
    // picture stands in for its button.
    EXPECT_EQ(editor->ScrollBar(), nullptr);
    ASSERT_NE(editor->Thumbnail(0), nullptr);
    ASSERT_NE(editor->Thumbnail(1), nullptr);
    EXPECT_EQ(editor->Thumbnail(2), nullptr);
    EXPECT_EQ(editor->Thumbnail(1)->Thumbnail(), ClassOf(kPhotoClass)->BlobAt(1).fKey);
    EXPECT_EQ(editor->Thumbnail(0)->Position(), (UUPoint(568, 108))) << "frame corner plus the offset";
    EXPECT_EQ(editor->Button(CookieEditorLayout::kImportFromTwain), nullptr);
    EXPECT_NE(editor->NoTwainPicture(), nullptr);
    for (int32_t b = 0; b < CookieEditorLayout::kButtonCount; ++b) {
        if (b != CookieEditorLayout::kImportFromTwain) {
            EXPECT_NE(editor->Button(b), nullptr) << b;
        }
    }

    // The editor draws over the stage: its background is there.
    Paint();
    EXPECT_EQ(PixelAt(260, 60), designtest::colors::kWhite);
}

TEST_F(CookieSubSceneTest, OpeningTheEditorEndsTheEditOfAText) {
    ASSERT_TRUE(RegisterTextAssetKind());
    ASSERT_NO_FATAL_FAILURE(ShowPostcard());
    Asset* text = nullptr;
    for (Asset* asset : fDesign->CurrentPane()->ListRemovables())
        if (asset->Kind() == kAssetKindText) text = asset;
    ASSERT_NE(text, nullptr) << "the postcard's greeting";
    TextManipulatorMolecule* frame = fDesign->ToolBar()->TextFrame();
    ASSERT_NE(frame, nullptr);

    // Also when the editor is open already (and stays as it is).
    CookieSubScene* editor = nullptr;
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fDesign->SelectAsset(text);
        ASSERT_EQ(fDesign->SelectedAsset(), text);
        ASSERT_EQ(frame->TheAsset(), text);
        CookieSubScene* opened = Open(kPhotoClass, 0);
        ASSERT_NE(opened, nullptr);
        if (editor != nullptr) {
            EXPECT_EQ(opened, editor);
        }
        editor = opened;
        EXPECT_EQ(fDesign->SelectedAsset(), nullptr);
        EXPECT_EQ(frame->TheAsset(), nullptr);
    }
    fDesign->CloseCookieSubScene();
    AssetFactory::Unregister(kAssetKindText);
}

TEST_F(CookieSubSceneTest, TheStartingSizeStepComesFromTheBoxesWithinItsLimits) {
    struct Case {
        UUBox crop, photo;
        int32_t step;
    };
    const Case cases[] = {
        {UUBox(0, 0, 100, 100), UUBox(-100, -50, 200, 150), 20}, // min(30, 20)
        {UUBox(0, 0, 100, 100), UUBox(-10, -20, 110, 140), 12},  // min(16, 12)
        {UUBox(0, 0, 100, 100), UUBox(10, 10, 90, 90), 10},      // below: 10
        {UUBox(0, 0, 0, 0), UUBox(0, 0, 50, 50), 10},            // no crop box: no division
    };
    for (const Case& c : cases) {
        SetEntry(1, c.crop, c.photo);
        CookieSubScene* editor = Open(kPhotoClass, 1);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->SizeStep(), c.step) << c.photo.Width() << " x " << c.photo.Height();
        editor->Cancel();
        ASSERT_EQ(fDesign->CookieEditor(), nullptr);
    }
}

TEST_F(CookieSubSceneTest, AdjustmentsKeepTheirLimitsAndChangeOnlyTheCopyUntilCancel) {
    SetEntry(0, UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100));
    CookieData* entry = Entry(kPhotoClass, 0);
    const std::vector<uint8_t> pixels = PixelsOf(*entry->Photo());
    const UUBox photoBox = entry->PhotoBox();
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);

    for (int32_t i = 0; i < 5; ++i) editor->ChangeContrast(10);
    EXPECT_EQ(editor->Contrast(), 100);
    editor->ChangeContrast(10);
    EXPECT_EQ(editor->Contrast(), 100);
    for (int32_t i = 0; i < 12; ++i) editor->ChangeBrightness(-10);
    EXPECT_EQ(editor->Brightness(), -120);
    editor->ChangeBrightness(-10);
    EXPECT_EQ(editor->Brightness(), -120);

    // Size: step 10 cannot shrink; up to 20 doubles the covering box.
    editor->ChangeSize(-1);
    EXPECT_EQ(editor->SizeStep(), 10);
    EXPECT_EQ(editor->PhotoBox(), UUBox(0, 0, 100, 100));
    for (int32_t i = 0; i < 10; ++i) editor->ChangeSize(1);
    EXPECT_EQ(editor->SizeStep(), 20);
    EXPECT_EQ(editor->PhotoBox().Width(), 200);
    EXPECT_TRUE(editor->PhotoBox().ContainsBox(editor->CropBox()));
    const UUBox doubled = editor->PhotoBox();
    editor->ChangeSize(1);
    EXPECT_EQ(editor->PhotoBox(), doubled);

    // A quarter turn places the photo again, covering, at step 10; flips
    // keep the placement.
    editor->RotatePhoto();
    EXPECT_EQ(editor->SizeStep(), 10);
    EXPECT_EQ(editor->PhotoBox(), UUBox(0, 0, 100, 100));
    const std::vector<uint8_t> turned = PixelsOf(*editor->WorkingPhoto());
    editor->FlipHorizontal();
    editor->FlipVertical();
    EXPECT_NE(PixelsOf(*editor->WorkingPhoto()), turned);
    EXPECT_EQ(editor->PhotoBox(), UUBox(0, 0, 100, 100));
    Paint();

    // Cancel through its button: the table is as it was.
    const UUPoint cancel = editor->Button(CookieEditorLayout::kCancel)->Visual()->Bounds().Center();
    Click(cancel.fX, cancel.fY);
    EXPECT_EQ(fDesign->CookieEditor(), nullptr);
    EXPECT_EQ(Entry(kPhotoClass, 0), entry);
    EXPECT_EQ(PixelsOf(*entry->Photo()), pixels);
    EXPECT_EQ(entry->PhotoBox(), photoBox);
}

// The photo preview shows the photo through the shape's window only, with
// the brightness applied to what it drew, and is hit only there.
TEST_F(CookieSubSceneTest, ThePhotoPreviewDrawsAndHitsOnlyInsideTheCropBox) {
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    JustPhotoPreviewVisual* preview = editor->PhotoPreview();
    const UUBox window = editor->PreviewMapping().MapBox(editor->CropBox());
    ASSERT_TRUE(window.IsNotEmpty());
    const UUPoint inside = window.Center();
    EXPECT_TRUE(preview->HitTest(inside.fX, inside.fY));
    // The photo covers more than the window: beside it nothing is hit.
    editor->ChangeSize(5);
    const UUBox shown = preview->Bounds();
    ASSERT_LT(shown.fLeft, window.fLeft);
    EXPECT_FALSE(preview->HitTest(shown.fLeft + 1, inside.fY));

    const auto sum = [](uint32_t rgb) { return (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF); };
    Paint();
    const uint32_t before = PixelAt(inside.fX, inside.fY);
    const uint32_t beside = PixelAt(shown.fLeft + 1, inside.fY);
    editor->ChangeBrightness(60);
    Paint();
    EXPECT_GT(sum(PixelAt(inside.fX, inside.fY)), sum(before)) << "brighter inside the window";
    EXPECT_EQ(PixelAt(shown.fLeft + 1, inside.fY), beside) << "nothing of the photo outside it";
}

TEST_F(CookieSubSceneTest, APressOutsideTheEditorsPicturesCancelsAndOnTheBackgroundDoesNot) {
    ASSERT_NE(Open(kPhotoClass, 0), nullptr);
    Click(260, 60); // the background
    EXPECT_NE(fDesign->CookieEditor(), nullptr);
    Click(10, 10);
    EXPECT_EQ(fDesign->CookieEditor(), nullptr);
}

TEST_F(CookieSubSceneTest, DraggingMovesThePhotoButNeverUncoversTheCropBox) {
    SetEntry(0, UUBox(0, 0, 100, 100), UUBox(-50, -50, 150, 150));
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->SizeStep(), 20);
    const UUPoint centre = editor->PreviewMapping().MapBox(editor->CropBox()).Center();
    Press(centre.fX, centre.fY);
    Drag(centre.fX + 5, centre.fY);
    EXPECT_EQ(editor->PhotoBox(), UUBox(-50, -50, 150, 150)) << "only the preview moves while dragging";
    EXPECT_GT(editor->PhotoPreview()->Bounds().fLeft, editor->PreviewMapping().MapBox(editor->PhotoBox()).fLeft);
    Drag(centre.fX + 400, centre.fY + 400);
    Release(centre.fX + 400, centre.fY + 400);
    // Far to the right and down: the photo's top-left stops on the crop
    // box's.
    EXPECT_EQ(editor->PhotoBox(), UUBox(0, 0, 200, 200));
    EXPECT_EQ(editor->PhotoPreview()->Bounds(), editor->PreviewMapping().MapBox(editor->PhotoBox()));
    UUBox box(-500, 20, -300, 220);
    editor->KeepPhotoCovering(box);
    EXPECT_EQ(box, UUBox(-100, 0, 100, 200));
}

TEST_F(CookieSubSceneTest, OkWritesTheEntryAndRedrawsOnlyThePhotoAssetsOfThatSlot) {
    std::vector<CookieAsset*> assets = PhotoAssets();
    ASSERT_EQ(assets.size(), 1u);
    ASSERT_EQ(assets[0]->CookieIndex(), 0);
    AssetVisual* visual = assets[0]->Visual();
    ASSERT_NE(visual, nullptr);
    Paint();
    ASSERT_NE(visual->Cache(), nullptr);

    // Another slot's change leaves the asset's drawing alone.
    InvalidateCookies other(kPhotoClass, 1);
    EXPECT_TRUE(other.Visit(*assets[0]));
    InvalidateCookies otherClass(kPartyClass, 0);
    EXPECT_TRUE(otherClass.Visit(*assets[0]));
    EXPECT_NE(visual->Cache(), nullptr);

    CookieData* before = Entry(kPhotoClass, 0);
    const std::vector<uint8_t> pixels = PixelsOf(*before->Photo());
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    editor->ChangeBrightness(30);
    editor->ChangeSize(1);
    const UUBox photoBox = editor->PhotoBox();
    const int32_t shape = editor->ShapeID();
    editor->Ok();
    EXPECT_EQ(fDesign->CookieEditor(), nullptr);

    const CookieData* after = Entry(kPhotoClass, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before) << "a new entry";
    EXPECT_EQ(after->PhotoBox(), photoBox);
    EXPECT_EQ(after->ShapeID(), shape);
    EXPECT_NE(PixelsOf(*after->Photo()), pixels) << "the brightness applied for good";
    EXPECT_TRUE(PhotoTable::Groups().FindGroup(kPhotoClass)->IsUsed(0));
    EXPECT_EQ(visual->Cache(), nullptr) << "the asset of the slot is redrawn";
}

TEST_F(CookieSubSceneTest, ShapesComeOnlyFromTheClasssArtList) {
    // More than three entries: a scroll bar of range n - 3 and three
    // thumbnails.
    PhotoTable::Groups().AddPhotoGroup(kPartyClass);
    const AIAssetClassInfoBase* party = ClassOf(kPartyClass);
    ASSERT_NE(party, nullptr);
    const int32_t n = party->BlobCount();
    ASSERT_GT(n, 5);
    CookieSubScene* editor = Open(kPartyClass, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->ScrollBar(), nullptr);
    EXPECT_NE(dynamic_cast<PictureScrollBarMolecule*>(editor->ScrollBar()), nullptr);
    EXPECT_EQ(editor->ScrollBar()->Range(), n - 3);
    EXPECT_EQ(editor->ScrollBar()->PageStep(), 3);
    ASSERT_NE(editor->Thumbnail(2), nullptr);

    editor->ScrollBar()->ScrollTo(2);
    TickAfter(10);
    EXPECT_EQ(editor->Thumbnail(0)->Thumbnail(), party->BlobAt(2).fKey);
    EXPECT_EQ(editor->Thumbnail(2)->Thumbnail(), party->BlobAt(4).fKey);
    editor->ShapePicked(0);
    EXPECT_EQ(editor->ShapeID(), party->BlobAt(2).fBlobID);
    EXPECT_EQ(editor->SizeStep(), 10);

    // The arrows step to the neighbouring entries of the list and stop at
    // its ends.
    const auto key = [](int16_t special) { return static_cast<uint32_t>(static_cast<uint16_t>(special)); };
    EXPECT_TRUE(editor->KeyDown(key(MMKeyEvent::kRight)));
    EXPECT_EQ(editor->ShapeID(), party->BlobAt(3).fBlobID);
    editor->ShapePicked(2);
    EXPECT_EQ(editor->ShapeID(), party->BlobAt(4).fBlobID);
    for (int32_t i = 0; i < n; ++i) editor->KeyDown(key(MMKeyEvent::kRight));
    EXPECT_EQ(editor->ShapeID(), party->BlobAt(n - 1).fBlobID) << "the last entry stays";
    for (int32_t i = 0; i < n + 2; ++i) editor->KeyDown(key(MMKeyEvent::kLeft));
    EXPECT_EQ(editor->ShapeID(), party->BlobAt(0).fBlobID) << "the first entry stays";
    EXPECT_TRUE(editor->KeyDown(key(MMKeyEvent::kUp))) << "every key is taken";

    // A blob that does not load changes nothing.
    const UUBox crop = editor->CropBox();
    editor->ChangeShape(0x7FFF7FFF);
    EXPECT_EQ(editor->ShapeID(), party->BlobAt(0).fBlobID);
    EXPECT_EQ(editor->CropBox(), crop);
}

TEST_F(CookieSubSceneTest, ThePhotoComesInFromAFileThroughTheImportDialog) {
    const std::string folder = fFolder.Path();
    ASSERT_TRUE(CookieData::MakeBuiltInPhoto()->SaveJPEG(fDirectory, "beach.jpg"));
    const std::string script = "filedialog " + folder + "beach.jpg\n";
    frameworktest::DialogLog log(&script);
    SetEntry(0, UUBox(0, 0, 100, 200), UUBox(0, 0, 100, 200));
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    editor->ChangeSize(1);
    editor->ImportFromFile();
    ASSERT_NE(editor->WorkingPhoto(), nullptr);
    EXPECT_EQ(editor->WorkingPhoto()->Bounds().Size(), UUDelta(50, 50));
    EXPECT_EQ(editor->SizeStep(), 10);
    EXPECT_EQ(editor->PhotoBox(), UUBox(-50, 0, 150, 200)) << "square, covering the crop box";
    EXPECT_NE(Entry(kPhotoClass, 0)->PhotoBox(), editor->PhotoBox()) << "only the copy";
}

// Edition Korvad's table: the same layout from its shorter row.
class CookieSubSceneKorvadTest : public CookieSubSceneTest {
protected:
    CookieSubScene::TableForm Form() const override { return CookieSubScene::TableForm::kShort; }
};

TEST_F(CookieSubSceneKorvadTest, TheShortFormReadsItsColumnsTwelveBytesEarlier) {
    const CookieEditorLayout korvad =
        CookieSubScene::ReadLayout(CookieSubScene::kTableID, CookieSubScene::TableForm::kShort);
    const Placement at;
    EXPECT_EQ(korvad.fButtonTables[CookieEditorLayout::kCancel], MakeResourceID(0, kFirstButtonTable + 12));
    EXPECT_EQ(korvad.fPreviewArea, at.fPreviewArea);
    EXPECT_EQ(korvad.fScrollBox, at.fScrollBox);
    EXPECT_EQ(korvad.fFramePicture, fFramePicture);
    EXPECT_EQ(korvad.fFrameLayer, 50);
    EXPECT_EQ(korvad.fThumbnailLayer, 60);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(korvad.fFrames[k], at.fFrames[k]);
    EXPECT_EQ(korvad.fThumbnailOffset, UUDelta(8, 8));
    EXPECT_EQ(korvad.fBackground, fBackground);
    EXPECT_EQ(korvad.fBackgroundPosition, at.fBackground);
    EXPECT_EQ(korvad.fNoTwainPicture, fNoTwain);
    EXPECT_EQ(korvad.fNoTwainPosition, at.fNoTwain);
    EXPECT_EQ(korvad.fFixedPositions[2], UUPoint(700, 100));
    // Pressed arrows and thumb look as at rest.
    EXPECT_EQ(korvad.fScrollPictures[0], korvad.fScrollPictures[1]);
    EXPECT_EQ(korvad.fScrollPictures[2], korvad.fScrollPictures[3]);
    EXPECT_EQ(korvad.fScrollPictures[4], korvad.fScrollPictures[5]);
    EXPECT_NE(korvad.fScrollPictures[4], korvad.fScrollPictures[6]);

    // The full form read from this row would be wrong from the frame on.
    const CookieEditorLayout misread =
        CookieSubScene::ReadLayout(CookieSubScene::kTableID, CookieSubScene::TableForm::kFull);
    EXPECT_NE(misread.fBackgroundPosition, at.fBackground);

    // A plain scroll bar, without sound; none with fewer than four shapes.
    PhotoTable::Groups().AddPhotoGroup(kPartyClass);
    CookieSubScene* editor = Open(kPartyClass, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->ScrollBar(), nullptr);
    EXPECT_EQ(dynamic_cast<PictureScrollBarMolecule*>(editor->ScrollBar()), nullptr);
    editor->Cancel();
    editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ScrollBar(), nullptr);
    Paint();
    EXPECT_EQ(PixelAt(260, 60), designtest::colors::kWhite) << "the background where the row puts it";
}

// --- The scanner ----------------------------------------------------------------------------

const uint32_t kBitmapReady = plat::RegisterMessage(kTwainBitmapReadyMessageName);
const uint32_t kBringUp = plat::RegisterMessage(kBringUpTwainMessageName);

// An application with an acquisition session that waits for its start at
// most `readyTimeoutMs`.
class ScannerApplication : public Application {
public:
    explicit ScannerApplication(uint32_t readyTimeoutMs) : Application(frameworktest::TestAllocator()) {
        fTwainSession.Set(new (frameworktest::TestAllocator(), 0) TwainSession(readyTimeoutMs));
    }
};

TEST_F(CookieSubSceneTest, AScannerThatDoesNotStartInTimeCountsAsNone) {
    // Nobody serves the start here: the editor waits a moment, not forever.
    ScannerApplication application(20);
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Button(CookieEditorLayout::kImportFromTwain), nullptr);
    EXPECT_NE(editor->NoTwainPicture(), nullptr);
    editor->Cancel();
    plat::Message stale;
    while (plat::PeekNextMessage(stale)) {
    }
}

TEST_F(CookieSubSceneTest, ThePhotoComesInFromTheScannersTestDevice) {
    const std::string script = "choice select frontend-tester (test:1)\nscanner scan\n";
    frameworktest::DialogLog log(&script);
    ScannerApplication application(testsupport::kHangMs);
    TwainSession* session = application.Twain();
    // The UI thread's part of the start, done before the editor waits.
    session->Initialize(&application, plat::kNoWindow);
    CookieSubScene* editor = Open(kPhotoClass, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->Button(CookieEditorLayout::kImportFromTwain), nullptr);
    EXPECT_EQ(editor->NoTwainPicture(), nullptr);

    editor->ImportFromTwain();
    EXPECT_STREQ(session->SourceName(), "frontend-tester (test:1)");
    // This thread's queue as the application's loop reads it.
    bool ready = false;
    for (int32_t round = 0; round < 1000 && !ready; ++round) {
        plat::Message message;
        if (!plat::PeekNextMessage(message)) break;
        if (message.message == kBringUp) session->BringUp();
        else if (message.message == kBitmapReady) ready = true;
        else if (!session->ProcessEvent(message)) plat::DispatchToWindow(message);
    }
    ASSERT_TRUE(ready);
    EXPECT_TRUE(editor->Command(0));
    ASSERT_NE(editor->WorkingPhoto(), nullptr);
    EXPECT_TRUE(editor->WorkingPhoto()->HasImage());
    EXPECT_EQ(editor->SizeStep(), 10);
    EXPECT_TRUE(editor->PhotoBox().ContainsBox(editor->CropBox()));
    editor->Cancel();
    session->Shutdown();
    plat::Message stale;
    while (plat::PeekNextMessage(stale)) {
    }
}

} // namespace

int main(int argc, char** argv) {
    // The scanner library reads its configuration when it starts: its test
    // backend only, two devices.
    frameworktest::TempFolder config;
    std::ofstream(config.Path() + "dll.conf") << "test\n";
    std::ofstream(config.Path() + "test.conf") << "number_of_devices 2\nmode Color\nresolution 50.0\n";
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    setenv("PC_SOUND_OUTPUT", "none", 0);
    return testsupport::RunGuiTests(argc, argv);
}
