/*
 * Checks containers that place child molecules on a surface with coordinates of their own. Placing
 * a container builds its children, adds its visual to the top enclosure and sets the offset that
 * both drawing and hit searches apply to the children; removal undoes this. A button covering the
 * whole surface lies beneath, so the tests can see which clicks and pixels a container lets
 * through. The remaining tests cover centring on a background picture, deletion by command and
 * static pictures.
 */
#include "tavik/engine/MMContainerMolecule.h"

#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMStaticPicture.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using tavik::MMBoxVisual;
using tavik::MMShortBox;
using tavik::MMShortPoint;
using tavik::MMSolidBoxVisual;
using tavik::MMVisual;

// A clickable box: a solid box that takes the mouse through an interpreter.
std::unique_ptr<MMSolidBoxVisual> Clickable(MMShortBox box, uint8_t color, int32_t layer) {
    auto visual = std::make_unique<MMSolidBoxVisual>(box, color, 0, layer);
    visual->SetMouseInterpreter(std::make_unique<tavik::MMDummyMouseInterpreter>());
    return visual;
}

// The containers leave building to a derived class: these hold one
// clickable child at (2, 2, 6, 6) of their own coordinates.
template <class Container>
class WithChild : public Container {
public:
    using Container::Container;
    void Build() override {
        auto molecule = std::make_unique<tavik::MMVisualMolecule<MMSolidBoxVisual>>(Clickable({2, 2, 6, 6}, 4, 1));
        // Taken before the molecule is moved into the container. The container owns the visual
        // from then on, so this pointer is good only while the container keeps its molecules.
        child = molecule->GetVisual();
        // The base class is a template parameter, so the inherited name is found only through
        // this->.
        this->AddMolecule(std::move(molecule));
    }
    MMSolidBoxVisual* child = nullptr;
};
using Palette = WithChild<tavik::MMPaletteMolecule>;
using Dialog = WithChild<tavik::MMDialogMolecule>;

// A scene of one molecule made by the test.
class HolderScene : public tavik::MMScene {
public:
    void Build() override {}
};

// The surface is 40 x 30 and fButton fills it on layer 1. A click that a container does not take
// is therefore found on fButton, and a pixel that nothing else covers reads 2.
class MMContainerMoleculeTest : public taviktest::TempFolder {
protected:
    MMContainerMoleculeTest()
        : fTop(nullptr, nullptr, tavik::MMArtist::Create(MMShortBox{0, 0, 40, 30}, Colors(), false)),
          fButton(Clickable({0, 0, 40, 30}, 2, 1)) {
        fTop.AddVisual(fButton.get());
    }
    // fButton is declared after fTop and so is destroyed first. Taking it out here keeps the
    // enclosure from holding a pointer to a deleted visual.
    ~MMContainerMoleculeTest() override { fTop.RemoveVisual(fButton.get()); }
    void TearDown() override {
        tavik::MMPictureLoader::CloseAll();
        TempFolder::TearDown();
    }

    // Static, so the initialiser of fTop can call it before the fixture is complete, and the array
    // outlives the artist that is given its address. Each call writes the same values again.
    static const tavik::MMColorEntry* Colors() {
        static tavik::MMColorEntry colors[256] = {};
        for (int i = 0; i < 256; ++i) {
            colors[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0};
        }
        return colors;
    }
    // Answers the colour index stored in the 8-bit pixel map, not a colour, so it compares
    // directly with the numbers given to the visuals.
    uint8_t Pixel(int x, int y) { return *fTop.ScreenArtist().PixelMap().PixelAddress(x, y); }
    // Registers a picture of the size as id 0.
    void WritePicture(uint16_t width, uint16_t height) {
        // Widening first matters: two uint16_t values are promoted to int, and 65535 * 65535 would
        // overflow it. Index 6 differs from the child's 4 and the button's 2, so the picture can
        // be told apart on the surface.
        const std::vector<uint8_t> pixels(size_t{width} * height, 6);
        // A failing ASSERT leaves only this helper; the calling test carries on and fails at its
        // own checks.
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "p.pic", tavik::kFirstGenPictureKind, 0,
                                             {tavik::BuildPictureEntry(width, height, true, nullptr, pixels.data())}));
        ASSERT_NE(tavik::MMPictureLoader::Open(fFolder, "p.pic"), nullptr);
    }

    tavik::MMTopEnclosure fTop;
    std::unique_ptr<MMSolidBoxVisual> fButton;
};

TEST_F(MMContainerMoleculeTest, APaletteTakesClicksOnlyForItsChildren) {
    Palette palette(MMShortBox{10, 10, 30, 25}, 5);
    // Build runs as part of the placing, so child is null until this call.
    palette.AddToEnclosure(&fTop);
    ASSERT_NE(palette.child, nullptr);
    EXPECT_TRUE(palette.IsPlaced());
    EXPECT_EQ(palette.ChildEnclosure().Offset(), (MMShortPoint{10, 10}));
    EXPECT_EQ(palette.ContainerVisual()->Box(), (MMShortBox{10, 10, 30, 25}));
    EXPECT_EQ(palette.ContainerVisual()->MouseInterpreter(), nullptr);

    // The search moves the point into the palette's coordinates: (13, 13) less the origin (10, 10)
    // is (3, 3), inside the child's box of 2 to 6.
    EXPECT_EQ(fTop.FindHit({13, 13}), palette.child);   // on the child
    EXPECT_EQ(fTop.FindHit({25, 20}), fButton.get());   // an empty part of the palette
    EXPECT_EQ(fTop.FindHit({1, 1}), fButton.get());     // outside it
    EXPECT_EQ(palette.ChildEnclosure().GlobalToLocal({13, 14}), (MMShortPoint{3, 4}));

    // The children draw at the palette's origin; a child's invalidation
    // reaches the screen moved by it.
    palette.AddBackdrop(9);
    fTop.Refresh(nullptr, nullptr);
    // The child's first pixel is at 10 + 2 = 12, so (11, 11) still shows the backdrop. Right and
    // bottom are exclusive: (29, 24) is the palette's last pixel and (30, 25) already belongs to
    // the button.
    EXPECT_EQ(Pixel(12, 12), 4);
    EXPECT_EQ(Pixel(11, 11), 9);
    EXPECT_EQ(Pixel(29, 24), 9);
    EXPECT_EQ(Pixel(30, 25), 2);
    EXPECT_EQ(Pixel(5, 5), 2);
    // The refresh above has emptied the invalid area, so what is found next comes from the child
    // alone: (2, 2, 6, 6) moved by (10, 10).
    palette.child->Invalidate();
    EXPECT_EQ(fTop.InvalidArea(), (MMShortBox{12, 12, 16, 16}));

    // Taken out: its visual leaves, its molecules go.
    fTop.Refresh(nullptr, nullptr);
    // The child goes with its molecule here, so palette.child must not be used after this call.
    palette.RemoveFromEnclosure(&fTop);
    EXPECT_FALSE(palette.IsPlaced());
    EXPECT_EQ(palette.MoleculeCount(), 0);
    EXPECT_EQ(fTop.VisualCount(), 1);
    EXPECT_EQ(palette.ChildEnclosure().Parent(), nullptr);
    EXPECT_EQ(fTop.FindHit({13, 13}), fButton.get());
}

TEST_F(MMContainerMoleculeTest, ADialogTakesEveryClickItsChildrenDoNotTake) {
    Dialog dialog(MMShortBox{10, 10, 30, 25}, 5);
    dialog.AddToEnclosure(&fTop);
    MMVisual* visual = dialog.ContainerVisual();
    EXPECT_EQ(fTop.FindHit({13, 13}), dialog.child);
    // Only the first point lies in the dialog's box. The other two, near the corners of the
    // surface, reach the dialog as well, which keeps the button beneath from being clicked while
    // the dialog is up.
    for (MMShortPoint point : {MMShortPoint{25, 20}, MMShortPoint{1, 1}, MMShortPoint{39, 29}}) {
        EXPECT_EQ(fTop.FindHit(point), visual);
    }
    ASSERT_NE(visual->MouseInterpreter(), nullptr);
    // False means that the interpreter does not keep the mouse, even with the button down: the
    // click is swallowed, but the dialog does not hold on to later samples.
    EXPECT_FALSE(visual->MouseInterpreter()->HandleEvent(tavik::MMMouseEvent{1, 1, tavik::kMouseDown}));
    dialog.RemoveFromEnclosure(&fTop);
    EXPECT_EQ(fTop.FindHit({1, 1}), fButton.get());

    // Layers: 10000 unless a layer is given.
    tavik::MMChildEnclosure children;
    EXPECT_EQ(tavik::MMDialogVisual(&children).Layer(), 10000);
    // The first argument is a background picture id and the second the layer. These containers are
    // never placed, so no picture with id 3 has to exist.
    EXPECT_EQ(Dialog(3, 7).ContainerVisual()->Layer(), 7);
    EXPECT_EQ(Palette(3, 8).ContainerVisual()->Layer(), 8);
}

TEST_F(MMContainerMoleculeTest, ABackgroundPictureCentresTheContainerOnTheSurface) {
    struct Case {
        uint16_t width;
        uint16_t height;
        MMShortPoint origin;
    };
    // Odd spare room on an even surface: the half is rounded toward zero,
    // also when the picture is larger than the surface.
    const Case cases[] = {{5, 3, {17, 13}}, {45, 33, {-2, -1}}, {40, 30, {0, 0}}};
    // For 5 x 3 the origin is (40 - 5) / 2 = 17 and (30 - 3) / 2 = 13. For 45 x 33 it is -5 / 2 =
    // -2 and -3 / 2 = -1; rounding down instead would give -3 and -2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        WritePicture(c.width, c.height);
        Dialog dialog(0, 6);
        EXPECT_EQ(dialog.BackgroundPictureID(), 0);
        dialog.AddToEnclosure(&fTop);
        EXPECT_EQ(dialog.ChildEnclosure().Offset(), c.origin);
        EXPECT_EQ(dialog.ContainerVisual()->Box(),
                  (MMShortBox{c.origin.x, c.origin.y, static_cast<int16_t>(c.origin.x + c.width),
                              static_cast<int16_t>(c.origin.y + c.height)}));
        ASSERT_NE(dialog.Background(), nullptr);
        // Layer 0 puts the picture beneath the child on layer 1. Its position is (0, 0) because
        // the enclosure's offset already carries the centring.
        EXPECT_EQ(dialog.Background()->GetVisual()->Layer(), 0);
        EXPECT_EQ(dialog.Background()->GetVisual()->Position(), (MMShortPoint{0, 0}));
        EXPECT_EQ(dialog.MoleculeCount(), 2); // the child and the background
        fTop.Refresh(nullptr, nullptr);
        // The box is (17, 13, 22, 16) and the child would cover (19, 15) up to (23, 19), so only
        // columns 19 to 21 of row 15 are left of it.
        if (c.width == 5) {
            EXPECT_EQ(Pixel(17, 13), 6);
            EXPECT_EQ(Pixel(21, 14), 6);
            EXPECT_EQ(Pixel(21, 15), 4); // the child over the picture, cut at the box
            EXPECT_EQ(Pixel(21, 16), 2);
            EXPECT_EQ(Pixel(22, 15), 2);
        }
        dialog.RemoveFromEnclosure(&fTop);
        EXPECT_EQ(dialog.Background(), nullptr);
        EXPECT_EQ(dialog.MoleculeCount(), 0);
        // The next case registers another picture under the same id 0 and file name, so this one
        // has to be closed first.
        tavik::MMPictureLoader::CloseAll();
    }

    // Built from a box: nothing is centred and no background is made.
    Palette boxed(MMShortBox{3, 4, 9, 8}, 2);
    EXPECT_EQ(boxed.BackgroundPictureID(), tavik::kNoBackgroundPicture);
    boxed.AddToEnclosure(&fTop);
    EXPECT_EQ(boxed.ContainerVisual()->Box(), (MMShortBox{3, 4, 9, 8}));
    EXPECT_EQ(boxed.ChildEnclosure().Offset(), (MMShortPoint{3, 4}));
    EXPECT_EQ(boxed.Background(), nullptr);
    EXPECT_EQ(boxed.MoleculeCount(), 1);
    boxed.RemoveFromEnclosure(&fTop);
}

TEST_F(MMContainerMoleculeTest, TheDestroyCommandTakesTheContainerOutAndDeletesIt) {
    HolderScene scene;
    scene.Start(&fTop);
    auto owned = std::make_unique<Palette>(MMShortBox{10, 10, 30, 25}, 5);
    Palette* palette = owned.get();
    // The scene has already been started, so adding the molecule also places it: the hit search
    // finds its child straight away.
    scene.AddMolecule(std::move(owned));
    EXPECT_EQ(fTop.FindHit({13, 13}), palette->child);
    UUOwned<MMCommand> destroy = palette->MakeDestroyCommand(&scene);
    ASSERT_TRUE(destroy.IsSet());
    EXPECT_STREQ(destroy->Name().Text(), "Destroy container molecule");
    // This deletes the palette, so from here on the test looks only at the scene and the
    // enclosure.
    destroy->Execute();
    EXPECT_EQ(scene.MoleculeCount(), 0);
    EXPECT_EQ(fTop.VisualCount(), 1);
    EXPECT_EQ(fTop.FindHit({13, 13}), fButton.get());

    // Without a scene the container is only deleted (the leak checker
    // watches).
    auto* loose = new Dialog(MMShortBox{0, 0, 5, 5}, 1);
    // The command deletes the dialog; a delete in the test would be a second one.
    loose->MakeDestroyCommand(nullptr)->Execute();

    // A container deleted while placed leaves nothing behind.
    auto placed = std::make_unique<Palette>(MMShortBox{0, 0, 8, 8}, 5);
    placed->AddToEnclosure(&fTop);
    // There is no RemoveFromEnclosure first: the destructor itself has to take the visual out of
    // fTop, or the hit search below would meet a deleted visual.
    placed.reset();
    EXPECT_EQ(fTop.VisualCount(), 1);
    EXPECT_EQ(fTop.FindHit({3, 3}), fButton.get());
    scene.Stop();
}

TEST_F(MMContainerMoleculeTest, AStaticPictureShowsItsPictureWhilePlaced) {
    WritePicture(4, 2);
    tavik::MMStaticPicture picture(0, MMShortPoint{5, 6}, 3, 0, 0);
    EXPECT_EQ(picture.GetVisual()->Layer(), 3);
    picture.AddToEnclosure(&fTop);
    fTop.Refresh(nullptr, nullptr);
    // A 4 x 2 picture at (5, 6) ends before (9, 8), so (8, 7) is its last pixel and (9, 7) shows
    // the button again.
    EXPECT_EQ(Pixel(5, 6), 6);
    EXPECT_EQ(Pixel(8, 7), 6);
    EXPECT_EQ(Pixel(9, 7), 2);
    picture.RemoveFromEnclosure(&fTop);
    EXPECT_EQ(fTop.VisualCount(), 1);

    // Taking over a visual sets its layer.
    tavik::MMStaticPicture adopted(std::make_unique<tavik::MMPictureVisual>(0, MMShortPoint{0, 0}, 1), 12);
    EXPECT_EQ(adopted.GetVisual()->Layer(), 12);
}

} // namespace
