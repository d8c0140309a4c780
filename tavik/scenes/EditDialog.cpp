/*
 * Frames the text editor and turns mouse samples into moves of the frame or the end of editing.
 * Samples on the title bar, and those the icon forwards, reach one DragBoxInterpreter, which
 * checks the new place and calls the frame's MoveTo; that shifts the parts and tells the host
 * where the editor now belongs. The parts refer to each other by plain pointers, so Setup makes
 * the title bar, its interpreter and the icon in that order, and the destructor frees the icon
 * before the title bar.
 */
#include "tavik/scenes/EditDialog.h"

#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMVisual.h"
#include "zibs/ColorMatcher.h"
#include "zibs/design/FontListRules.h"

#include <new>

namespace tavik {

namespace {

// Adds in 32 bits before narrowing to the point's 16. Negated offsets subtract: point (130, 60)
// moved by (-100, -50) gives (30, 10).
MMShortPoint Moved(MMShortPoint p, int32_t dx, int32_t dy) { return {ClampToShort(p.x + dx), ClampToShort(p.y + dy)}; }

// Hands the icon's mouse samples to the frame's drag interpreter, so that
// one interpreter serves the title bar and the icon.
class ForwardingInterpreter : public MMMouseInterpreter {
public:
    // The target is not owned and must outlive this interpreter. The base gets an empty command,
    // as the target does all the work.
    explicit ForwardingInterpreter(MMMouseInterpreter* target)
        : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fTarget(target) {}
    bool HandleEvent(const MMMouseEvent& event) override {
        return fTarget != nullptr && fTarget->HandleEvent(event);
    }

private:
    MMMouseInterpreter* fTarget; // the title bar's
};

} // namespace

// --- EditBoxVisual -------------------------------------------------------------------------------

void EditBoxVisual::DrawContent(MMArtist& artist) {
    // Right and bottom are exclusive. For a box (0, 0, 100, 20) the fill covers x 1 to 97 and y 1
    // to 17, the light edges x 0 and y 0, the dark edges x 98 to 99 and y 18 to 19.
    const MMShortBox b = Bounds();
    auto box = [](int32_t l, int32_t t, int32_t r, int32_t bottom) {
        return MMShortBox{ClampToShort(l), ClampToShort(t), ClampToShort(r), ClampToShort(bottom)};
    };
    artist.FillBox(box(b.left + 1, b.top + 1, b.right - 2, b.bottom - 2), Color());
    if (fLight >= 0) {
        const auto light = static_cast<uint8_t>(fLight);
        artist.FillBox(box(b.left, b.top, b.left + 1, b.bottom - 1), light);
        artist.FillBox(box(b.left, b.top, b.right - 1, b.top + 1), light);
    }
    if (fDark >= 0) {
        const auto dark = static_cast<uint8_t>(fDark);
        artist.FillBox(box(b.left + 1, b.bottom - 2, b.right, b.bottom), dark);
        artist.FillBox(box(b.right - 2, b.top + 1, b.right, b.bottom), dark);
        // The corners (99, 0) and (0, 19) of that box lie outside both the light and the dark
        // strips, so they are set one by one.
        artist.SetPixel({ClampToShort(b.right - 1), b.top}, dark);
        artist.SetPixel({b.left, ClampToShort(b.bottom - 1)}, dark);
    }
}

// --- DragBoxInterpreter --------------------------------------------------------------------------

DragBoxInterpreter::DragBoxInterpreter(EditBoxVisual* titleBar)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fTitleBar(titleBar) {}

// Subtracting the grab offset keeps the same spot of the title bar under the pointer. Grabbed at
// offset (30, 10), a pointer at (150, 75) puts the corner at (120, 65). The check uses the whole
// frame's size, so SetSize must have been called before a drag.
void DragBoxInterpreter::Follow(MMShortPoint point) {
    const MMShortPoint topLeft = Moved(point, -fGrabOffset.x, -fGrabOffset.y);
    // Inside the screen or not at all: a move that would leave it is ignored.
    if (!zibs::EditFrameFits(topLeft.x, topLeft.y, fSize.x, fSize.y)) return;
    if (fTitleBar != nullptr) fTitleBar->SetPosition(topLeft);
    if (fOwner != nullptr) fOwner->MoveTo(topLeft);
}

// Runs the drag from press to release. True means the press was taken or the drag goes on; false
// means the sample was not wanted or the drag has just ended.
bool DragBoxInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (fTitleBar == nullptr || fOwner == nullptr) return false;
    const MMShortPoint point{event.x, event.y};
    // A press over the title bar starts a drag; on the icon it only shows
    // the closing picture.
    if ((event.flags & kMouseWentDown) != 0) {
        if (!fTitleBar->Bounds().Contains(point)) return false;
        fDragging = true;
        fPressPoint = point;
        // The offset is measured from the title bar's corner and stays fixed for the whole drag.
        // With the corner at (100, 50), a press at (108, 60) gives (8, 10), which lies in the
        // icon's box. OnIcon therefore still tells at the release where the press was, however far
        // the frame has moved.
        const MMShortPoint corner = fTitleBar->Position();
        fGrabOffset = Moved(point, -corner.x, -corner.y);
        if (OnIcon()) fOwner->ShowClosingPicture();
        return true;
    }
    if (!fDragging) return false;
    // The release: the last move, then the end of the editing when the
    // press was on the icon.
    if ((event.flags & kMouseWentUp) != 0 || (event.flags & kMouseDown) == 0) {
        Follow(point);
        fDragging = false;
        if (OnIcon()) fOwner->Close();
        return false;
    }
    Follow(point);
    return true;
}

// --- EditDialog ----------------------------------------------------------------------------------

EditDialog::EditDialog(EditDialogHost& host, MMShortPoint topLeft, MMShortPoint bottomRight, int16_t layer)
    : fHost(host), fTopLeft(topLeft), fBottomRight(bottomRight), fLayer(layer) {}

EditDialog::~EditDialog() {
    // Taken out while the visuals still exist, so the enclosure is not left with pointers to
    // deleted ones.
    if (fEnclosure != nullptr) RemoveFromEnclosure(fEnclosure);
    // The interpreter must not stay the mouse's once its visual goes.
    for (MMVisual* visual : {static_cast<MMVisual*>(fTitleBar.get()),
                             static_cast<MMVisual*>(fIcon != nullptr ? fIcon->GetVisual() : nullptr)}) {
        if (visual != nullptr && visual->MouseInterpreter() != nullptr &&
            MMMouseInterpreter::Current() == visual->MouseInterpreter())
            MMMouseInterpreter::SetCurrent(nullptr);
    }
    // The icon forwards to the title bar's interpreter: it goes first.
    fIcon.reset();
    fTitleBar.reset();
    fBody.reset();
}

// The cast holds because Setup gives the title bar no other kind of interpreter. Null before Setup
// or when the interpreter could not be allocated.
DragBoxInterpreter* EditDialog::Interpreter() const {
    return fTitleBar != nullptr ? static_cast<DragBoxInterpreter*>(fTitleBar->MouseInterpreter()) : nullptr;
}

// Undoes the growth made by Setup: a frame (100, 80) to (304, 200) gives the editor box (100, 100,
// 300, 200).
MMShortBox EditDialog::EditorBox() const {
    return {fTopLeft.x, ClampToShort(fTopLeft.y + kTitleHeight), ClampToShort(fBottomRight.x - kRightMargin),
            fBottomRight.y};
}

void EditDialog::AddToEnclosure(MMVisualEnclosure* enclosure) {
    // Comes before the null check, so even a call without an enclosure builds the frame.
    if (fBody == nullptr) Setup();
    if (enclosure == nullptr) return;
    // The parts stand in one enclosure at a time; a new one first takes them out of the old.
    if (fEnclosure != nullptr && fEnclosure != enclosure) RemoveFromEnclosure(fEnclosure);
    fEnclosure = enclosure;
    if (fBody != nullptr) enclosure->AddVisual(fBody.get());
    if (fTitleBar != nullptr) enclosure->AddVisual(fTitleBar.get());
    if (fIcon != nullptr) fIcon->AddToEnclosure(enclosure);
}

void EditDialog::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) return;
    if (fIcon != nullptr) fIcon->RemoveFromEnclosure(enclosure);
    if (fTitleBar != nullptr) enclosure->RemoveVisual(fTitleBar.get());
    if (fBody != nullptr) enclosure->RemoveVisual(fBody.get());
    // Forgotten only when it is the enclosure the parts stand in; the destructor then has nothing
    // more to remove.
    if (enclosure == fEnclosure) fEnclosure = nullptr;
}

bool EditDialog::Setup() {
    // Once per frame: a second call would grow the frame again.
    if (fBody != nullptr || fTitleBar != nullptr) return fBody != nullptr && fTitleBar != nullptr;
    // From here on the two corners mean the frame, no longer the editor: an editor at (100, 100)
    // to (300, 200) becomes a frame at (100, 80) to (304, 200).
    fTopLeft = Moved(fTopLeft, 0, -kTitleHeight);
    fBottomRight = Moved(fBottomRight, kRightMargin, 0);
    {
        const LeafTable table(fHost.EditFrameTable(), kLeafRowWidth);
        // A missing tag leaves -1, which ShowClosingPicture takes as no closing picture. Likewise
        // colour D stays -1 without its row or without a palette matcher.
        fIconPicture = table.HasTag(0) ? table.FindRowInt(0, 0, 0) : -1;
        fClosingPicture = table.HasTag(1) ? table.FindRowInt(1, 0, 0) : -1;
        if (table.HasTag(6)) {
            const MMShortBox rgb = table.FindRowBox(6, 0, 0);
            if (zibs::ColorMatcher* matcher = PaletteMatcher())
                fColorD = matcher->Match(static_cast<uint8_t>(rgb.left), static_cast<uint8_t>(rgb.top),
                                         static_cast<uint8_t>(rgb.right));
        }
    }
    const MMShortBox frame{fTopLeft.x, fTopLeft.y, fBottomRight.x, fBottomRight.y};
    fBody.reset(new (std::nothrow) EditBoxVisual(frame, kBodyColor, fLayer));
    if (fBody != nullptr) {
        fBody->SetLightColor(kColorA);
        fBody->SetDarkColor(kColorC);
    }
    fTitleBar.reset(new (std::nothrow) EditBoxVisual(
        {frame.left, frame.top, frame.right, ClampToShort(frame.top + kTitleHeight)}, kColorB, fLayer));
    DragBoxInterpreter* interpreter = nullptr;
    if (fTitleBar != nullptr) {
        fTitleBar->SetLightColor(kColorA);
        fTitleBar->SetDarkColor(kColorC);
        interpreter = new (std::nothrow) DragBoxInterpreter(fTitleBar.get());
        if (interpreter != nullptr) {
            interpreter->SetOwner(this);
            // The size is taken after the growth and needs setting only once, because MoveTo
            // shifts both corners equally.
            interpreter->SetSize(FrameSize());
            fTitleBar->SetMouseInterpreter(std::unique_ptr<MMMouseInterpreter>(interpreter));
        }
    }
    fIcon.reset(new (std::nothrow) GhostPicture(fIconPicture, Moved(fTopLeft, kIconOffset.x, kIconOffset.y), fLayer,
                                                0, 0));
    // Without the drag interpreter there is nothing to forward to, so the icon gets no interpreter
    // from here.
    if (fIcon != nullptr && fIcon->GetVisual() != nullptr && interpreter != nullptr) {
        fIcon->GetVisual()->SetMouseInterpreter(
            std::unique_ptr<MMMouseInterpreter>(new (std::nothrow) ForwardingInterpreter(interpreter)));
    }
    return fTitleBar != nullptr && fBody != nullptr;
}

void EditDialog::MoveTo(MMShortPoint p) {
    // Read before the top-left changes, since FrameSize is the difference of the two corners.
    const MMShortPoint size = FrameSize();
    fTopLeft = p;
    fBottomRight = Moved(p, size.x, size.y);
    if (fBody != nullptr) fBody->SetPosition(p);
    if (fTitleBar != nullptr) fTitleBar->SetPosition(p);
    if (fIcon != nullptr && fIcon->GetVisual() != nullptr)
        fIcon->GetVisual()->SetPosition(Moved(p, kIconOffset.x, kIconOffset.y));
    // Comes last, because EditorBox is worked out from the corners just updated.
    fHost.MoveEditor(EditorBox());
}

void EditDialog::ShowClosingPicture() {
    if (fIcon != nullptr && fIcon->GetVisual() != nullptr && fClosingPicture != -1)
        fIcon->GetVisual()->SetPicture(fClosingPicture);
}

void EditDialog::Commit() { fHost.ActivateEditor(); }

// Shows the picture itself, so a direct call works without a press on the icon. When the host
// returns no command, only the picture changes and nothing is posted.
void EditDialog::Close() {
    ShowClosingPicture();
    UUOwned<MMCommand> command = fHost.NewTextEditingSuicideCommand();
    if (command.IsSet()) command->Post();
}

} // namespace tavik
