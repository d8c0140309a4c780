/*
 * Small picture buttons turn a press and its release into requests to the pane molecule. A mouse
 * event enters through the interpreter, which passes it to HandleMouse; the move kind branches off
 * to HandleMoveMouse and ends in the molecule's TrackMouse, while the other kinds act on release.
 * The flag fDragging ties a release to an earlier press on the same handle. The pictures must be
 * set before the handle is centred, because the centring measures the normal picture.
 */
#include "tavik/design/PaneHandles.h"

#include "tavik/design/PaneMolecule.h"
#include "tavik/engine/MMPictureCollection.h"

namespace tavik {

namespace {

MMCursorHandle* ArrowCursor() {
    MMCursorManager* manager = MMCursorManager::Global();
    return manager != nullptr ? manager->ArrowHandle() : nullptr;
}

} // namespace

// --- Picture button -----------------------------------------------------------------------

MMPictureButtonVisual::MMPictureButtonVisual(MMShortPoint position, int16_t layer)
    : MMPictureVisual(-1, position, layer) {}

void MMPictureButtonVisual::SetNormalPicture(int32_t pictureID) {
    fNormal = pictureID;
    ShowPicture();
}

void MMPictureButtonVisual::SetHighlightPicture(int32_t pictureID) {
    fHighlight = pictureID;
    ShowPicture();
}

void MMPictureButtonVisual::SetHighlight(bool on) {
    const uint8_t value = on ? 1 : 0;
    if (value == fHighlighted) return;
    fHighlighted = value;
    ShowPicture();
}

void MMPictureButtonVisual::ShowPicture() {
    // A handle without a highlight picture keeps showing its normal one while pressed, so it does
    // not vanish.
    SetPicture(fHighlighted != 0 && fHighlight != -1 ? fHighlight : fNormal);
}

// --- Interpreter --------------------------------------------------------------------------

PaneMolManipulatorInterpreter::PaneMolManipulatorInterpreter(PaneMolManipulatorVisual& manipulator)
    : MMMouseInterpreter(UUOwned<MMCommand>(), ArrowCursor()), fManipulator(manipulator) {}

bool PaneMolManipulatorInterpreter::HandleEvent(const MMMouseEvent& event) {
    return fManipulator.HandleMouse(event) != 0;
}

// Only the picture changes here; fDragging stays set, so a release that comes later is still
// matched to its press.
void PaneMolManipulatorInterpreter::MouseLeft() {
    fManipulator.SetHighlight(false);
    MMMouseInterpreter::MouseLeft();
}

// --- Handle -------------------------------------------------------------------------------

PaneMolManipulatorVisual::PaneMolManipulatorVisual(PaneMolecule* paneMolecule, MMShortPoint centre,
                                                   int32_t normalPicture, int32_t highlightPicture,
                                                   std::unique_ptr<MMMouseInterpreter> interpreter, int16_t layer,
                                                   int32_t kind, int32_t dragsSelection, int32_t releaseInside)
    : MMPictureButtonVisual(MMShortPoint{0, 0}, layer),
      fHandleKind(kind),
      fPaneMolecule(paneMolecule),
      fDragsSelection(dragsSelection),
      fReleaseInside(releaseInside) {
    // 1.
    SetNormalPicture(normalPicture);
    SetHighlightPicture(highlightPicture);
    // 3.
    MoveCentreTo(centre);
    // 4.
    if (interpreter == nullptr) interpreter = std::make_unique<PaneMolManipulatorInterpreter>(*this);
    SetMouseInterpreter(std::move(interpreter));
    // 5.
    SetLayer(layer);
    // 6.
    PaneHost* host = fPaneMolecule != nullptr ? fPaneMolecule->Host() : nullptr;
    // Without a molecule or a host both cursors stay null, and HandleMoveMouse then passes null to
    // SetCursor.
    if (host != nullptr) {
        fHoverCursor = std::make_unique<MMCursorHandle>(host->HoverCursorID());
        fDragCursor = std::make_unique<MMCursorHandle>(host->DragCursorID());
    }
}

// The interpreter belongs to the base class, which is destroyed after this class's cursor members;
// it has to be dropped by hand here.
PaneMolManipulatorVisual::~PaneMolManipulatorVisual() {
    if (Enclosure() != nullptr) Enclosure()->RemoveVisual(this);
    // The interpreter goes before the cursors it may show.
    SetMouseInterpreter(nullptr);
}

void PaneMolManipulatorVisual::MoveCentreTo(MMShortPoint point) {
    int16_t width = 0;
    int16_t height = 0;
    // When the size cannot be read, both halves become 0 and the given point itself is used as the
    // top-left corner.
    if (!MMPictureHandle::MMPictureHandleFromID(NormalPicture()).Size(width, height)) {
        width = 0;
        height = 0;
    }
    // Integer halves are subtracted: a picture 15 wide and 20 high centred on (100, 60) is placed
    // at (93, 50).
    SetPosition(MMShortPoint{static_cast<int16_t>(point.x - width / 2), static_cast<int16_t>(point.y - height / 2)});
}

int32_t PaneMolManipulatorVisual::HandleMouse(const MMMouseEvent& event) {
    const bool onHandle = ContainsPoint(MMShortPoint{event.x, event.y});
    if (fHandleKind == kMoveKind) return HandleMoveMouse(event, onHandle);
    const bool wentDown = (event.flags & kMouseWentDown) != 0;
    const bool wentUp = (event.flags & kMouseWentUp) != 0;
    // 1.
    if (wentDown && onHandle) {
        fDragging = 1;
        // The molecule records its drag offsets at the press, before later events can move
        // anything.
        if (fDragsSelection == 1 && fPaneMolecule != nullptr) fPaneMolecule->NoteDragStart();
        SetHighlight(true);
        return 1;
    }
    // 2.
    if ((event.flags & kMouseDown) != 0 && fDragsSelection == 1 && fDragging == 1) return 1;
    // 3.
    if (!wentUp || fDragging == 0) return 0;
    // 4.
    if (fReleaseInside == 1 && !onHandle) return 0;
    // 5.
    fDragging = 0;
    SetHighlight(false);
    if (fHandleKind == kStopSoundKind) {
        if (PaneHost* host = fPaneMolecule != nullptr ? fPaneMolecule->Host() : nullptr) host->StopLoopingSound();
    } else if (fHandleKind == kDeleteKind && fPaneMolecule != nullptr) {
        // DeleteSelected can destroy this very handle, because it calls RemoveSelectionFrame,
        // which resets the molecule's handles. Read no member after this call; the constant return
        // below keeps to that.
        fPaneMolecule->DeleteSelected();
    }
    return 0;
}

// The branches only choose the cursor and keep fDragging. Whichever is taken, the event goes on to
// TrackMouse, and its answer decides whether the mouse is kept.
int32_t PaneMolManipulatorVisual::HandleMoveMouse(const MMMouseEvent& event, bool onHandle) {
    MMMouseInterpreter* interpreter = MouseInterpreter();
    if ((event.flags & kMouseWentDown) != 0 && onHandle) {
        // 1.
        fDragging = 1;
        if (interpreter != nullptr) interpreter->SetCursor(fDragCursor.get());
    } else if ((event.flags & kMouseWentUp) != 0 && fDragging != 0 && (fReleaseInside == 0 || onHandle)) {
        // 2.
        fDragging = 0;
        if (interpreter != nullptr) interpreter->SetCursor(fHoverCursor.get());
    } else if ((event.flags & kMouseDown) != 0 && fDragging != 0) {
        // 3.
    } else if (!onHandle) {
        // 4.
        if (MMCursorManager* manager = MMCursorManager::Global()) manager->ShowCurrent();
    } else if (interpreter != nullptr) {
        // 5.
        interpreter->SetCursor(fHoverCursor.get());
    }
    return fPaneMolecule != nullptr ? fPaneMolecule->TrackMouse(event) : 0;
}

} // namespace tavik
