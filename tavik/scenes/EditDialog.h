#pragma once
// Edition Tavik's frame of the word-wrap text editor while the design screen
// edits a text, on the first-generation engine (the twin of
// zibs/design/EditDialog.h; where a dragged frame may go follows
// zibs/design/FontListRules.h): a body in palette index 11 with a bevelled
// edge around the editor and a 20-pixel title bar above it that carries an
// icon. Dragging the title bar moves the frame and the editor together (the
// editor stays visible: there is no ghost). A press on the icon shows the
// closing picture; releasing the button after it ends the editing through
// the design scene's end-of-editing command.
//
// Script table (a typed leaf, the host's EditFrameTable): tag 0 the icon
// picture, 1 the closing picture, 6 a box whose first three numbers are red,
// green and blue (colour D, matched to the application's palette and kept).
// The edges and the title bar take fixed palette indices.
//
// The frame builds itself when it is first placed (AddToEnclosure): the
// body and the title bar go into the enclosure, the icon's picture molecule
// with them; RemoveFromEnclosure takes them out.
//
// Threads: the main loop's thread. Ownership: the frame owns its visuals,
// the icon molecule and the title bar's interpreter; the host is not owned.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMStaticPicture.h"
#include "tavik/scenes/ScriptLeaf.h"

#include <cstdint>
#include <memory>

namespace tavik {

class EditDialog;

// What the frame asks of the design scene.
class EditDialogHost {
public:
    virtual ~EditDialogHost() = default;
    // The editor takes the box (its edit box and page box), lays its text
    // out again and gets the keyboard focus back.
    virtual void MoveEditor(const MMShortBox& box) = 0;
    // The editor is active again: enabled and taking the keys.
    virtual void ActivateEditor() = 0;
    // A new end-of-editing command (empty when it cannot be made).
    virtual UUOwned<MMCommand> NewTextEditingSuicideCommand() = 0;
    // The frame's script table.
    virtual ScriptedLeafID EditFrameTable() const = 0;
};

// The icon's picture molecule.
class GhostPicture : public MMStaticPicture {
public:
    using MMStaticPicture::MMStaticPicture;
};

// A solid box in palette indices with a 1-pixel light edge at top and left
// and a 2-pixel dark edge at bottom and right; edges of no colour (-1) are
// not drawn.
class EditBoxVisual : public MMSolidBoxVisual {
public:
    EditBoxVisual(const MMShortBox& box, uint8_t fill, int32_t layer) : MMSolidBoxVisual(box, fill, 0, layer) {}

    void SetLightColor(int16_t color) { fLight = color; }
    void SetDarkColor(int16_t color) { fDark = color; }
    int16_t LightColor() const { return fLight; }
    int16_t DarkColor() const { return fDark; }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    int16_t fLight = -1;
    int16_t fDark = -1;
};

// Drags the frame by its title bar; a press on the icon shows the closing
// picture and the release after it ends the editing. Serves the title bar
// (and, through the icon's forwarding interpreter, the icon).
class DragBoxInterpreter : public MMMouseInterpreter {
public:
    // The icon's part of the title bar (grab offsets x and y 6 to 14).
    static constexpr MMShortBox kIconBox{6, 6, 15, 15};

    explicit DragBoxInterpreter(EditBoxVisual* titleBar);
    void SetOwner(EditDialog* owner) { fOwner = owner; }
    void SetSize(MMShortPoint size) { fSize = size; }
    bool HandleEvent(const MMMouseEvent& event) override;

    bool IsDragging() const { return fDragging; }
    MMShortPoint GrabOffset() const { return fGrabOffset; }

private:
    // Moves the frame to point - grab offset when it stays inside the screen.
    void Follow(MMShortPoint point);
    bool OnIcon() const { return kIconBox.Contains(fGrabOffset); }

    EditBoxVisual* fTitleBar; // the frame's
    bool fDragging = false;
    MMShortPoint fPressPoint{};
    MMShortPoint fGrabOffset{};
    EditDialog* fOwner = nullptr;
    MMShortPoint fSize{};
};

class EditDialog : public MMMolecule {
public:
    static constexpr int32_t kTitleHeight = 20;
    // How far the right edge reaches past the editor.
    static constexpr int32_t kRightMargin = 4;
    static constexpr MMShortPoint kIconOffset{5, 5};
    // Palette indices: A light edges, B the title bar, C dark edges, the
    // body.
    static constexpr uint8_t kColorA = 194;
    static constexpr uint8_t kColorB = 217;
    static constexpr uint8_t kColorC = 157;
    static constexpr uint8_t kBodyColor = 11;

    // The frame around the editor's box (topLeft, bottomRight) at the layer;
    // built when first placed.
    EditDialog(EditDialogHost& host, MMShortPoint topLeft, MMShortPoint bottomRight, int16_t layer);
    ~EditDialog() override;

    // Builds the frame (once) when it has no body yet, then places the body,
    // the title bar and the icon.
    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    // Grows the frame by the title bar and the right margin and makes its
    // parts; true when the title bar and the body exist. Once per frame.
    bool Setup();
    // Moves the frame's top-left to p with its parts and the editor.
    void MoveTo(MMShortPoint p);
    // The icon shows the closing picture and the end-of-editing command is
    // posted.
    void Close();
    // The icon shows the closing picture.
    void ShowClosingPicture();
    // The design scene's editor is active again (the host's ActivateEditor).
    void Commit();
    // The frame keeps no snapshot of the editor (the editor stays visible
    // while it is dragged), so a change of the text leaves nothing stale;
    // the operation is there for the design scene's calls that both
    // editions make.
    void MarkGhostStale() {}

    MMShortPoint TopLeft() const { return fTopLeft; }
    MMShortPoint BottomRight() const { return fBottomRight; }
    MMShortPoint FrameSize() const {
        return {ClampToShort(fBottomRight.x - fTopLeft.x), ClampToShort(fBottomRight.y - fTopLeft.y)};
    }
    // The editor's box: below the title bar, inside the right margin.
    MMShortBox EditorBox() const;
    int16_t Layer() const { return fLayer; }
    int16_t ColorD() const { return fColorD; }
    int32_t IconPicture() const { return fIconPicture; }
    int32_t ClosingPicture() const { return fClosingPicture; }
    EditBoxVisual* TitleBar() const { return fTitleBar.get(); }
    EditBoxVisual* Body() const { return fBody.get(); }
    GhostPicture* Icon() const { return fIcon.get(); }
    DragBoxInterpreter* Interpreter() const;

private:
    EditDialogHost& fHost;
    MMShortPoint fTopLeft;
    MMShortPoint fBottomRight;
    int16_t fLayer;
    int16_t fColorD = -1;
    int32_t fIconPicture = -1;
    int32_t fClosingPicture = -1;
    std::unique_ptr<GhostPicture> fIcon;
    std::unique_ptr<EditBoxVisual> fTitleBar;
    std::unique_ptr<EditBoxVisual> fBody;
    MMVisualEnclosure* fEnclosure = nullptr; // where the parts stand
};

} // namespace tavik
