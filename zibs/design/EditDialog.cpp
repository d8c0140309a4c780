/*
 * Runs the movable frame around a text editor on the stage. The constructor calls Setup, which
 * enlarges the given box, reads pictures and colours from the host's table and places the visuals,
 * with one mouse interpreter shared by the title bar and the icon. A press beside the icon makes
 * or reuses a snapshot of the editor, shows it in the editor's place and starts a drag. Held moves
 * pass through Follow to MoveTo, which shifts all parts together, and the release brings the
 * editor back. A press on the icon instead ends the editing with a command obtained from the host.
 */
#include "zibs/design/EditDialog.h"

#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "zibs/Agent.h"
#include "zibs/design/FontListRules.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/SceneServices.h"

#include <new>

namespace zibs {

namespace {

// A colour stored as a box whose first three numbers are red, green and
// blue; no colour when the table has no such row.
MMColor TableColor(const LeafTable& table, int16_t tag) {
    // A missing tag is normal: the default colour it yields fails HasColor, so the edge is left
    // undrawn. The numbers should lie in 0 to 255, since the casts keep just the low byte (300
    // becomes 44).
    if (!table.HasTag(tag)) return MMColor();
    const Box box = table.FindRowBox(tag, 0, 0);
    return MMColor::MMColorFromRGB(static_cast<uint8_t>(box.fLeft), static_cast<uint8_t>(box.fTop),
                                   static_cast<uint8_t>(box.fRight));
}

bool HasColor(const MMColor& color) { return color.IsRGB() || color.fIndex >= 0; }

Pair PointOf(const MMStageEvent& event) {
    return Pair(static_cast<int16_t>(event.fPoint.x), static_cast<int16_t>(event.fPoint.y));
}

} // namespace

// --- EditBoxVisual -------------------------------------------------------------------------------

void EditBoxVisual::DrawContent(MMSurface& surface) {
    // Boxes exclude their right and bottom. For a box from (0,0) to (10,10) the fill covers 1 to 7
    // both ways, the light lines take column 0 and row 0 up to 8, and the dark edges take columns
    // and rows 8 and 9.
    const UUBox b = Bounds();
    // 1.
    surface.FillBox(UUBox(b.fLeft + 1, b.fTop + 1, b.fRight - 2, b.fBottom - 2), fFill);
    // 2.
    if (HasColor(fLight)) {
        surface.FillBox(UUBox(b.fLeft, b.fTop, b.fLeft + 1, b.fBottom - 1), fLight);
        surface.FillBox(UUBox(b.fLeft, b.fTop, b.fRight - 1, b.fTop + 1), fLight);
    }
    // 3. 4.
    if (HasColor(fDark)) {
        surface.FillBox(UUBox(b.fLeft + 1, b.fBottom - 2, b.fRight, b.fBottom), fDark);
        surface.FillBox(UUBox(b.fRight - 2, b.fTop + 1, b.fRight, b.fBottom), fDark);
        // The boxes above leave two corner pixels uncovered, top right and bottom left; in the
        // example they are (9,0) and (0,9).
        surface.SetPixel(b.fRight - 1, b.fTop, fDark);
        surface.SetPixel(b.fLeft, b.fBottom - 1, fDark);
    }
}

// --- DragBoxInterpreter --------------------------------------------------------------------------

DragBoxInterpreter::DragBoxInterpreter(MMStage* stage, EditBoxVisual* titleBar)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fTitleBar(titleBar) {}

// The grab offset keeps the same spot of the bar under the mouse: grabbed at (30,10) with the
// mouse now at (200,110), the corner goes to (170,100). fSize is set once in Setup and stays right
// because MoveTo never changes the size.
void DragBoxInterpreter::Follow(const Pair& point) {
    const Pair topLeft(static_cast<int16_t>(point.fX - fGrabOffset.fX),
                       static_cast<int16_t>(point.fY - fGrabOffset.fY));
    // Inside the stage or not at all: a move that would leave it is ignored.
    if (!EditFrameFits(topLeft.fX, topLeft.fY, fSize.fX, fSize.fY)) return;
    if (fTitleBar != nullptr) fTitleBar->SetPosition(UUPoint(topLeft.fX, topLeft.fY));
    if (fOwner != nullptr) fOwner->MoveTo(topLeft);
}

bool DragBoxInterpreter::HandleEvent(const MMStageEvent& event) {
    if (event.fKind != MMStageEvent::kMouse || fTitleBar == nullptr || fOwner == nullptr) return false;
    const int32_t flags = event.MouseFlags();
    const Pair point = PointOf(event);
    // 1. A press over the title bar.
    if ((flags & MMStageEvent::kButtonPressed) != 0) {
        if (!fTitleBar->Bounds().Contains(UUPoint(point.fX, point.fY))) return false;
        // The snapshot comes first, so the ghost has its picture before BeginDrag hides the editor
        // and shows the ghost.
        fOwner->RenderGhost();
        fOwner->BeginDrag();
        fDragging = true;
        fPressPoint = point;
        const UUPoint corner = fTitleBar->Position();
        // The offset is measured from the title bar's corner, which is also the frame's. With the
        // bar at (100,50), a press at (108,60) gives (8,10), which lies in kIconBox, so it counts
        // as the icon.
        fGrabOffset = Pair(static_cast<int16_t>(point.fX - corner.fX), static_cast<int16_t>(point.fY - corner.fY));
        if (OnIcon()) {
            fDragging = false;
            // The frame is gone by the time the posted command runs; the
            // editor shows again until then.
            fOwner->Commit();
            fOwner->Close();
            ReleaseMouse();
            return false;
        }
        return true;
    }
    if (!fDragging) return false;
    // 3. The release.
    if ((flags & MMStageEvent::kButtonReleased) != 0 || (flags & MMStageEvent::kButtonHeld) == 0) {
        Follow(point);
        fOwner->Commit();
        fDragging = false;
        if (OnIcon()) fOwner->Close();
        return false;
    }
    // 2. Held.
    Follow(point);
    // True is returned just while a drag is running: after the press that starts it and after each
    // held move.
    return true;
}

// --- EditDialog ----------------------------------------------------------------------------------

EditDialog::EditDialog(BaseScene* scene, EditDialogHost& host, const Pair& topLeft, const Pair& bottomRight,
                       int16_t layer)
    : MMMolecule(scene), fHost(host), fTopLeft(topLeft), fBottomRight(bottomRight), fLayer(layer) {
    Setup();
}

EditDialog::~EditDialog() {
    // Both visuals point to the same interpreter, and it points to the title bar, so it is
    // detached from both and deleted before them.
    if (fTitleBar != nullptr) fTitleBar->SetMouseInterpreter(nullptr);
    if (fIcon != nullptr) fIcon->SetMouseInterpreter(nullptr);
    fInterpreter.reset();
    Unplace(fTitleBar.get());
    Unplace(fIcon.get());
    Unplace(fGhost.get());
    Unplace(fBody.get());
    fTitleBar.reset();
    fIcon.reset();
    fGhost.reset();
    fBody.reset();
    // The ghost visual is gone by now, so this just gives the picture's slot back to its
    // collection.
    ClearGhostPicture();
}

void EditDialog::Place(MMVisual* visual) {
    if (visual != nullptr && Enclosure() != nullptr) Enclosure()->AddVisual(visual);
}

// Asks the visual for its own enclosure, so a visual that was never placed is passed over.
void EditDialog::Unplace(MMVisual* visual) {
    if (visual != nullptr && visual->Enclosure() != nullptr) visual->Enclosure()->RemoveVisual(visual);
}

bool EditDialog::Setup() {
    // Once per frame: a second call would grow the frame again.
    if (fBody != nullptr || fTitleBar != nullptr) return fBody != nullptr && fTitleBar != nullptr;
    // 1.
    fTopLeft = Pair(static_cast<int16_t>(fTopLeft.fX - 1), static_cast<int16_t>(fTopLeft.fY - kTitleHeight));
    // An editor box from (100,100) to (300,200) becomes a frame from (99,80) to (301,201). Adding
    // kEditorOffset (1,20) to the new corner leads back to (100,100), so the growth and that
    // offset must change together.
    fBottomRight = Pair(static_cast<int16_t>(fBottomRight.fX + 1), static_cast<int16_t>(fBottomRight.fY + 1));
    // 2.
    {
        const LeafTable table(fHost.EditFrameTable(), 10);
        // -1 stands for no picture: the icon is then made with an empty handle, and Close leaves
        // its picture alone.
        fIconPicture = table.HasTag(0) ? table.FindRowInt(0, 0, 0) : -1;
        fClosingPicture = table.HasTag(1) ? table.FindRowInt(1, 0, 0) : -1;
        fColorA = TableColor(table, 3);
        fColorB = TableColor(table, 4);
        fColorC = TableColor(table, 5);
        fColorD = TableColor(table, 6);
    }
    const UUPoint corner(fTopLeft.fX, fTopLeft.fY);
    // 3. The ghost, where the editor is.
    fGhost.reset(new (std::nothrow) MMPictureVisual(corner + kEditorOffset, fLayer + 1));
    if (fGhost != nullptr) {
        fGhost->Hide();
        Place(fGhost.get());
    }
    // 4. The body.
    const Box frame(fTopLeft.fX, fTopLeft.fY, fBottomRight.fX, fBottomRight.fY);
    fBody.reset(new (std::nothrow) EditBoxVisual(frame, MMColor::MMColorFromRGB(255, 255, 255), fLayer));
    if (fBody != nullptr) {
        fBody->SetLightColor(fColorA);
        fBody->SetDarkColor(fColorC);
        Place(fBody.get());
    }
    // 5. The title bar and its icon, one interpreter for both.
    fTitleBar.reset(new (std::nothrow) EditBoxVisual(
        Box(frame.fLeft, frame.fTop, frame.fRight, frame.fTop + kTitleHeight), fColorB, fLayer));
    if (fTitleBar != nullptr) {
        fTitleBar->SetLightColor(fColorA);
        fTitleBar->SetDarkColor(fColorC);
        Place(fTitleBar.get());
        fInterpreter.reset(new (std::nothrow) DragBoxInterpreter(Stage(), fTitleBar.get()));
        if (fInterpreter != nullptr) {
            fInterpreter->SetOwner(this);
            // Must follow the growth in step 1, as Follow tests this size against the stage.
            fInterpreter->SetSize(FrameSize());
            fTitleBar->SetMouseInterpreter(fInterpreter.get());
        }
    }
    const MMPictureHandle icon =
        fIconPicture != -1 ? MMPictureHandle::MMPictureHandleFromID(fIconPicture) : MMPictureHandle();
    fIcon.reset(new (std::nothrow) MMPictureVisual(corner + kIconOffset, icon, fLayer));
    if (fIcon != nullptr) {
        fIcon->SetMouseInterpreter(fInterpreter.get());
        Place(fIcon.get());
    }
    // The ghost and the icon may be missing; the other methods test for them.
    return fTitleBar != nullptr && fBody != nullptr;
}

void EditDialog::MoveTo(const Pair& p) {
    // 1.
    const Pair size = FrameSize();
    // The size is taken above, before the corners change, because FrameSize works from them.
    fTopLeft = p;
    fBottomRight = Pair(static_cast<int16_t>(p.fX + size.fX), static_cast<int16_t>(p.fY + size.fY));
    const UUPoint corner(p.fX, p.fY);
    // 2.
    if (fBody != nullptr) fBody->SetPosition(corner);
    if (fTitleBar != nullptr) fTitleBar->SetPosition(corner);
    if (fIcon != nullptr) fIcon->SetPosition(corner + kIconOffset);
    // 3. 4.
    const UUPoint editor = corner + kEditorOffset;
    // The editor is asked for afresh at each use and may be null; the frame then moves alone.
    if (MMRichTextProxyMolecule* proxy = fHost.GetEditedText()) proxy->MoveTo(editor);
    if (fGhost != nullptr) fGhost->SetPosition(editor);
}

void EditDialog::Close() {
    if (fIcon != nullptr && fClosingPicture != -1)
        fIcon->SetPicture(MMPictureHandle::MMPictureHandleFromID(fClosingPicture));
    UUOwned<MMCommand> command = fHost.NewTextEditingSuicideCommand();
    if (command.IsSet()) command->Post();
}

void EditDialog::BeginDrag() {
    if (MMRichTextProxyMolecule* proxy = fHost.GetEditedText()) proxy->SetVisibility(MMVisual::kHidden);
    if (fGhost != nullptr) fGhost->Show();
}

void EditDialog::Commit() {
    if (MMRichTextProxyMolecule* proxy = fHost.GetEditedText()) proxy->SetVisibility(MMVisual::kShown);
    if (fGhost != nullptr) fGhost->Hide();
}

// The visual lets go of the picture before its slot is released, and the handle is emptied so that
// a second call does not release the slot twice.
void EditDialog::ClearGhostPicture() {
    if (!fGhostPicture.IsSet()) return;
    if (fGhost != nullptr) fGhost->SetPicture(MMPictureHandle());
    fGhostPicture.Collection()->Release(fGhostPicture.Index());
    fGhostPicture = MMPictureHandle();
}

void EditDialog::RenderGhost() {
    if (!fGhostOutOfDate || fGhost == nullptr) return;
    // The old picture goes before the new one is made. The early returns below leave the ghost
    // without a picture and still marked stale, so the next press on the title bar tries again.
    ClearGhostPicture();
    MMRichTextProxyMolecule* proxy = fHost.GetEditedText();
    MMBitmapPictureCollection* pictures = CurrentSceneServices().GeneratedPictures();
    if (proxy == nullptr || pictures == nullptr) return;
    const UUBox box = proxy->EditBox();
    if (!box.IsNotEmpty()) return;
    // A clear surface of the editor's size that the editor draws its text
    // into.
    ArtistAgent artist;
    WinMMOffscreenSurface* surface = artist.CreateSurface(Size(box.Width(), box.Height()));
    if (surface == nullptr) return;
    proxy->DrawInto(surface);
    BitmapAgent pixels;
    const MMBitmap bitmap = pixels.FromSurface(*surface);
    if (bitmap.fPixelBase == nullptr) return;
    const MMPalette256* palette = CurrentSceneServices().ApplicationPalette();
    fGhostPicture = pictures->StoreBitmapInFreeSlot(bitmap, palette);
    if (!fGhostPicture.IsSet()) return;
    fGhost->SetPicture(fGhostPicture);
    fGhostOutOfDate = false;
}

} // namespace zibs
