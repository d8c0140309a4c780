#pragma once
// The frame of the rich-text editor while the design screen edits a text: a
// white body with a bevelled edge around the editor and a 20-pixel title bar
// above it that carries an icon. Dragging the title bar moves the frame and
// the editor together; during the drag the live editor is hidden and a
// snapshot of it (the ghost, made once and reused until marked stale)
// follows the mouse instead. A press on the icon ends the editing through
// the scene's "Text Editing Suicide" command.
//
// Script table (a typed leaf): tag 0 the icon picture, 1 the closing
// picture, 3 to 6 colours A to D, each a box whose first three numbers are
// red, green and blue (A light edges, B the title bar, C dark edges, D
// kept). Tag 2 of the same table is the text visuals' overflow marker,
// which the page molecule reads.
//
// Threads: the stage thread only.
// Ownership: the scene owns the frame as one of its molecules (or its
// maker deletes it); the frame owns its visuals (in the scene's enclosure
// while it lives), the title bar's interpreter and the ghost's picture. The
// host, the scene and the editor are not owned.

#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"

#include <cstdint>
#include <memory>

class MMRichTextProxyMolecule;

namespace zibs {

class BaseScene;
class EditDialog;

// What the frame asks of the design scene.
class EditDialogHost {
public:
    virtual ~EditDialogHost() = default;
    // The editor of the text being edited; null when none.
    virtual MMRichTextProxyMolecule* GetEditedText() = 0;
    // A new "Text Editing Suicide" command (empty when it cannot be made).
    virtual UUOwned<MMCommand> NewTextEditingSuicideCommand() = 0;
    // The frame's script table.
    virtual ScriptedLeafID EditFrameTable() const = 0;
};

// A solid box with a 1-pixel light edge at top and left and a 2-pixel dark
// edge at bottom and right; edges of no colour are not drawn.
class EditBoxVisual : public MMSolidBoxVisual {
public:
    EditBoxVisual(const Box& box, const MMColor& fill, int32_t layer)
        : MMSolidBoxVisual(box, fill, layer), fFill(fill) {}

    void SetLightColor(const MMColor& color) { fLight = color; }
    void SetDarkColor(const MMColor& color) { fDark = color; }
    const MMColor& FillColor() const { return fFill; }
    const MMColor& LightColor() const { return fLight; }
    const MMColor& DarkColor() const { return fDark; }
    void DrawContent(MMSurface& surface) override;

private:
    MMColor fFill; // the solid box's, kept to draw inside the edges
    MMColor fLight;
    MMColor fDark;
};

// Drags the frame by its title bar; a press or release on the icon ends the
// editing. Serves the title bar and the icon.
class DragBoxInterpreter : public MMStandardMouseInterpreter {
public:
    // The icon's part of the title bar (grab offsets x 5 to 14, y 4 to 14).
    static constexpr UUBox kIconBox = UUBox(5, 4, 15, 15);

    DragBoxInterpreter(MMStage* stage, EditBoxVisual* titleBar);
    void SetOwner(EditDialog* owner) { fOwner = owner; }
    void SetSize(const Pair& size) { fSize = size; }
    bool HandleEvent(const MMStageEvent& event) override;

    bool IsDragging() const { return fDragging; }
    const Pair& GrabOffset() const { return fGrabOffset; }

private:
    // Moves the frame to point - grab offset when it stays inside the stage.
    void Follow(const Pair& point);
    bool OnIcon() const { return kIconBox.Contains(UUPoint(fGrabOffset.fX, fGrabOffset.fY)); }

    EditBoxVisual* fTitleBar; // the frame's
    bool fDragging = false;
    Pair fPressPoint{0, 0};
    Pair fGrabOffset{0, 0};
    EditDialog* fOwner = nullptr;
    Pair fSize{0, 0};
};

class EditDialog : public MMMolecule {
public:
    static constexpr int32_t kTitleHeight = 20;
    static constexpr int32_t kStageWidth = 640;
    static constexpr int32_t kStageHeight = 480;
    // Where the icon and the editor sit from the frame's top-left.
    static constexpr UUDelta kIconOffset = UUDelta(5, 1);
    static constexpr UUDelta kEditorOffset = UUDelta(1, 20);

    // The frame around the box (topLeft, bottomRight) at the layer: stores
    // them, then Setup.
    EditDialog(BaseScene* scene, EditDialogHost& host, const Pair& topLeft, const Pair& bottomRight, int16_t layer);
    // Takes the visuals out of the enclosure and deletes them with the
    // interpreter and the ghost's picture.
    ~EditDialog() override;

    // Grows the frame by the title bar and the edges and makes its visuals;
    // true when the title bar and the body exist.
    bool Setup();
    // Moves the frame, the editor and the ghost; the frame's top-left to p.
    void MoveTo(const Pair& p);
    // The icon shows the closing picture and the scene's end-of-editing
    // command is posted.
    void Close();
    // The editor hides and the ghost shows in its place.
    void BeginDrag();
    // The editor shows again and the ghost hides.
    void Commit();
    // Snapshots the editor into the ghost when the ghost is out of date.
    void RenderGhost();
    // The next drag snapshots the editor again (its text changed).
    void MarkGhostStale() { fGhostOutOfDate = true; }

    const Pair& TopLeft() const { return fTopLeft; }
    const Pair& BottomRight() const { return fBottomRight; }
    Pair FrameSize() const { return Pair(fBottomRight.fX - fTopLeft.fX, fBottomRight.fY - fTopLeft.fY); }
    int16_t Layer() const { return fLayer; }
    bool IsGhostOutOfDate() const { return fGhostOutOfDate; }
    const MMColor& ColorA() const { return fColorA; }
    const MMColor& ColorB() const { return fColorB; }
    const MMColor& ColorC() const { return fColorC; }
    const MMColor& ColorD() const { return fColorD; }
    int32_t IconPicture() const { return fIconPicture; }
    int32_t ClosingPicture() const { return fClosingPicture; }
    EditBoxVisual* TitleBar() const { return fTitleBar.get(); }
    EditBoxVisual* Body() const { return fBody.get(); }
    MMPictureVisual* Icon() const { return fIcon.get(); }
    MMPictureVisual* Ghost() const { return fGhost.get(); }
    DragBoxInterpreter* Interpreter() const { return fInterpreter.get(); }

private:
    void Place(MMVisual* visual);
    void Unplace(MMVisual* visual);
    void ClearGhostPicture();

    EditDialogHost& fHost;
    Pair fTopLeft;
    Pair fBottomRight;
    int16_t fLayer;
    MMColor fColorA;
    MMColor fColorB;
    MMColor fColorC;
    MMColor fColorD;
    int32_t fIconPicture = -1;
    int32_t fClosingPicture = -1;
    std::unique_ptr<MMPictureVisual> fIcon;
    std::unique_ptr<MMPictureVisual> fGhost;
    bool fGhostOutOfDate = true;
    std::unique_ptr<EditBoxVisual> fTitleBar;
    std::unique_ptr<EditBoxVisual> fBody;
    std::unique_ptr<DragBoxInterpreter> fInterpreter;
    MMPictureHandle fGhostPicture; // holds one use of its slot while set
};

} // namespace zibs
