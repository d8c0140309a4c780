#pragma once
// Container molecules: a molecule that is at the same time a scene. It owns
// a child enclosure in which its own molecules live, and shows that
// enclosure through one visual in the parent enclosure.
//
// MMPaletteMolecule shows its children through an MMPaletteVisual: the
// palette answers the mouse only for its children, so a click on its empty
// parts reaches what lies below. MMDialogMolecule shows them through an
// MMDialogVisual, which is modal: every point its children do not take hits
// the dialog visual itself, whose interpreter ignores it, so nothing under a
// placed dialog can be clicked.
//
// A container made with a background picture centres itself on the parent
// enclosure's drawing surface when placed, at the picture's size, and shows
// the picture behind its children. One made with a box stays at that box.
//
// The classes are abstract: a derived class builds the container's own
// molecules (MMScene::Build).
//
// Threads: the main loop's thread. Ownership: the container owns its visual,
// its child enclosure and (through its scene side) its molecules and the
// background picture molecule; the parent enclosure is not owned. A
// container closes itself by posting its destroy command, so that it is not
// deleted while one of its own interpreters or commands runs.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMScene.h"

#include <cstdint>

namespace tavik {

class MMStaticPicture;

inline constexpr int32_t kNoBackgroundPicture = -1;
// The layer of a dialog made without a box: above a scene's ordinary layers.
inline constexpr int32_t kDialogLayer = 10000;

class MMPaletteVisual : public MMBoxBasedVisual {
public:
    MMPaletteVisual(const MMShortBox& box, int32_t layer, MMChildEnclosure* children);

    // The children that meet the update box and the palette's box, drawn
    // through the child enclosure.
    void Draw(MMArtist& artist, const MMShortBox& update) override;
    // What the child enclosure holds under the point, or null.
    MMVisual* FindHit(MMShortPoint point) override;
    MMChildEnclosure* Children() const { return fChildren; }

protected:
    void DrawContent(MMArtist&) override {}

private:
    MMChildEnclosure* fChildren; // not owned
};

class MMDialogVisual : public MMPaletteVisual {
public:
    // Without a box (the form used with a background picture): layer 10000.
    explicit MMDialogVisual(MMChildEnclosure* children);
    MMDialogVisual(const MMShortBox& box, int32_t layer, MMChildEnclosure* children);

    // A child's hit, else the dialog itself, for every point.
    MMVisual* FindHit(MMShortPoint point) override;
};

class MMContainerMolecule : public MMMolecule, public MMScene {
public:
    ~MMContainerMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* parent) override;
    void RemoveFromEnclosure(MMVisualEnclosure* parent) override;
    virtual MMPaletteVisual* ContainerVisual() = 0;

    // A molecule of the container's own scene that fills the container's
    // box (at (0, 0)) with the palette colour, at layer 0.
    void AddBackdrop(uint8_t color);
    // "Destroy container molecule": takes the container out of the scene
    // (when not null) and deletes it.
    UUOwned<MMCommand> MakeDestroyCommand(MMScene* scene);
    void DestroyIn(MMScene* scene);

    // A container's scene side builds into its child enclosure without the
    // wait that a change of the application's scene shows.
    void Start(MMVisualEnclosure* enclosure) override { Attach(enclosure); }
    void Stop() override { Detach(); }

    MMChildEnclosure& ChildEnclosure() { return fChildEnclosure; }
    int32_t BackgroundPictureID() const { return fBackgroundPictureID; }
    MMStaticPicture* Background() const { return fBackground; }
    bool IsPlaced() const { return fPlaced; }

protected:
    // The child enclosure starts at the offset.
    MMContainerMolecule(int32_t backgroundPictureID, MMShortPoint offset);

private:
    MMChildEnclosure fChildEnclosure;
    int32_t fBackgroundPictureID;
    MMStaticPicture* fBackground = nullptr; // held by the scene side while placed
    bool fPlaced = false;
};

class MMPaletteMolecule : public MMContainerMolecule {
public:
    // Centred on the parent's surface at the picture's size when placed.
    MMPaletteMolecule(int32_t pictureID, int32_t layer);
    MMPaletteMolecule(const MMShortBox& box, int32_t layer);
    ~MMPaletteMolecule() override;

    MMPaletteVisual* ContainerVisual() override { return &fVisual; }

private:
    MMPaletteVisual fVisual;
};

class MMDialogMolecule : public MMContainerMolecule {
public:
    MMDialogMolecule(int32_t pictureID, int32_t layer);
    MMDialogMolecule(const MMShortBox& box, int32_t layer);
    ~MMDialogMolecule() override;

    // Places the dialog, then drops the input queued before it appeared.
    void AddToEnclosure(MMVisualEnclosure* parent) override;
    MMPaletteVisual* ContainerVisual() override { return &fVisual; }

private:
    MMDialogVisual fVisual;
};

} // namespace tavik
