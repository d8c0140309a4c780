/*
 * Shows one text slot on the design screen and turns mouse presses on it into the slot's command.
 * The constructor decides once whether the slot is empty, and from then on exactly one of the
 * frame visual and the text visual exists; the other methods branch on which one it is. The text
 * visual sits hidden in the enclosure and does the layout, while DrawContent draws it into a
 * temporary picture, has the host compose that into fPicture and copies the result to the artist.
 * AddRegion and DrawContent both read fScale, so the scale must be set before regions are added.
 */
#include "tavik/pages/TextAssetVisual.h"

#include "foundation/MMCommand.h"
#include "tavik/Asset.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/pages/PageAssetSupport.h"

#include <cstring>

namespace tavik {

namespace {

MMShortBox ShortBox(const zibs::Box& box) {
    return MMShortBox{ClampToShort(box.fLeft), ClampToShort(box.fTop), ClampToShort(box.fRight),
                      ClampToShort(box.fBottom)};
}

// The one-pixel frame of an empty slot.
class SlotFrameVisual final : public MMBoxBasedVisual {
public:
    SlotFrameVisual(const MMShortBox& box, uint8_t color, int16_t layer) : MMBoxBasedVisual(box, layer), fColor(color) {}

protected:
    void DrawContent(MMArtist& artist) override { artist.FrameBox(Bounds(), fColor); }

private:
    uint8_t fColor;
};

} // namespace

TextAssetVisualInterpreter::TextAssetVisualInterpreter(TextAssetVisual& visual)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fVisual(visual) {}

// Passing false for fromPane means a press counts only inside the box, and the move branch of
// HandleMouse, which needs fromPane, is not reached by this route.
bool TextAssetVisualInterpreter::HandleEvent(const MMMouseEvent& event) { return fVisual.HandleMouse(event, false); }

TextAssetVisual::TextAssetVisual(TextVisualHost& host, MMArtist* picture, UUOwned<MMCommand> slotCommand,
                                 int16_t layer, const char* text, const StyleRun* runs, int32_t slot)
    : MMBoxBasedVisual(MMShortBox{}, layer), fHost(host), fPicture(picture), fSlot(slot),
      fSlotCommand(std::move(slotCommand)) {
    fEmpty = text == nullptr || runs == nullptr || text[0] == '\0' ? 1 : 0;
    // Looked up once and used again when a drag ends, so the asset must live as long as this
    // visual handles events.
    fAsset = host.SlotAsset(slot);
    // Without an asset the box stays zero. It has to be set before the frame and the picture are
    // made, since both take their size from it.
    if (fAsset != nullptr) SetBox(ShortBox(host.MapToScreen(fAsset->Box())));
    SetMouseInterpreter(std::make_unique<TextAssetVisualInterpreter>(*this));
    if (fEmpty != 0) {
        fFrameVisual = std::make_unique<SlotFrameVisual>(Box(), kFrameColor, layer);
    } else {
        fTextVisual = std::make_unique<StyledWordWrapVisual>(layer, text, runs, kMaximumLength);
    }
    if (fPicture == nullptr) {
        fOwnPicture = MakePageArtist(Box().Width(), Box().Height(), nullptr, 0);
        fPicture = fOwnPicture.get();
    }
}

TextAssetVisual::~TextAssetVisual() {
    // The text and frame visuals leave their enclosures before they go.
    for (MMVisual* visual : {static_cast<MMVisual*>(fTextVisual.get()), static_cast<MMVisual*>(fFrameVisual.get())}) {
        if (visual != nullptr && visual->Enclosure() != nullptr) visual->Enclosure()->RemoveVisual(visual);
    }
}

void TextAssetVisual::AddRegion(const TextRegion& region) {
    if (fTextVisual == nullptr) return;
    TextRegion added = region;
    // Only the size doubles, the top left corner stays: a box of (10, 20, 110, 60) becomes (10,
    // 20, 210, 100). A column's extent is taken from its Bounds(), that of other kinds from their
    // box.
    if (fScale == 2) {
        const MMShortBox bounds = region.kind == kRegionColumn ? region.Bounds() : region.box;
        added.box = MMShortBox{bounds.left, bounds.top, ClampToShort(bounds.left + 2 * bounds.Width()),
                               ClampToShort(bounds.top + 2 * bounds.Height())};
    }
    fTextVisual->AddRegion(added);
}

void TextAssetVisual::AddToEnclosure(MMVisualEnclosure& enclosure) {
    if (fFrameVisual != nullptr) {
        enclosure.AddVisual(fFrameVisual.get());
        return;
    }
    fTextVisual->SetLayer(1);
    fTextVisual->SetPosition(MMShortPoint{0, 0});
    // It only serves this visual's drawing: hidden, it never shows its text
    // a second time at the screen's corner where nothing lies over layer 1.
    fTextVisual->SetHidden(true);
    enclosure.AddVisual(fTextVisual.get());
}

void TextAssetVisual::RemoveFromEnclosure(MMVisualEnclosure& enclosure) {
    MMVisual* visual = fFrameVisual != nullptr ? static_cast<MMVisual*>(fFrameVisual.get()) : fTextVisual.get();
    // A call for an enclosure the visual is not in does nothing.
    if (visual != nullptr && visual->Enclosure() == &enclosure) enclosure.RemoveVisual(visual);
}

bool TextAssetVisual::AllTextLaidOut() { return fTextVisual == nullptr || fTextVisual->AllTextLaidOut(); }

void TextAssetVisual::PostCommand() {
    if (fSlotCommand.IsSet()) fSlotCommand->Post();
}

void TextAssetVisual::Invalidate() {
    // DrawContent draws nothing for an empty slot; its pixels belong to the frame visual, so that
    // is the one to redraw.
    if (fFrameVisual != nullptr) {
        fFrameVisual->Invalidate();
        return;
    }
    MMBoxBasedVisual::Invalidate();
}

void TextAssetVisual::DrawContent(MMArtist& artist) {
    if (fTextVisual == nullptr || fPicture == nullptr) return;
    // The temporary picture grows like the regions in AddRegion: at scale 2 a box of 120 x 40
    // gives 240 x 80, which the host brings back to fPicture's size.
    const int32_t factor = fScale != 1 ? fScale : 1;
    std::unique_ptr<MMArtist> text =
        MakePageArtist(Box().Width() * factor, Box().Height() * factor, fPicture->Colors(), 0);
    if (text == nullptr) return;
    fTextVisual->Draw(*text, text->Bounds());
    fHost.ComposeTextPicture(*text, fScale, fSlot, *fPicture);
    artist.CopyArtist(*fPicture, Position(), true, nullptr);
}

bool TextAssetVisual::HandleMouse(const MMMouseEvent& event, bool fromPane) {
    const MMShortPoint point{event.x, event.y};
    if ((event.flags & kMouseWentDown) != 0 && (ContainsPoint(point) || fromPane)) {
        fHost.RelayerSelected();
        fDragging = 1;
        fPressPoint = point;
        // Where in the box the press landed, so that a move keeps that point under the mouse: a
        // press at (130, 75) in a box at (100, 50) stores (30, 25), and a move to (140, 90) puts
        // the corner at (110, 65).
        fPressOffset = MMShortPoint{ClampToShort(int32_t{point.x} - Box().left),
                                    ClampToShort(int32_t{point.y} - Box().top)};
        Invalidate();
        return true;
    }
    // Without SetMovable(true) a move falls through to the last return with fDragging still set,
    // so the release still posts the command.
    if ((event.flags & kMouseDown) != 0 && fDragging != 0 && fMovable && fromPane) {
        SetPosition(MMShortPoint{ClampToShort(int32_t{point.x} - fPressOffset.x),
                                 ClampToShort(int32_t{point.y} - fPressOffset.y)});
        if (fFrameVisual != nullptr) fFrameVisual->SetPosition(Position());
        if (fTextVisual != nullptr) fTextVisual->SetRegionGeometry(0, Box());
        fHost.MoveSelection(Box());
        return true;
    }
    if ((event.flags & kMouseWentUp) != 0 && fDragging != 0) {
        Invalidate();
        if (fMovable && fromPane && fAsset != nullptr) {
            // Re-centred on the box's centre, the size kept.
            const zibs::Box page =
                fHost.MapToPage(zibs::Box(Box().left, Box().top, Box().right, Box().bottom));
            const zibs::Box old = fAsset->Box();
            const int32_t cx = page.fLeft + page.Width() / 2;
            const int32_t cy = page.fTop + page.Height() / 2;
            // Right and bottom are built from left and top plus the full size, so odd sizes
            // survive the halving: width 101 around centre 300 gives 250 to 351.
            fHost.SetSlotBox(fSlot, zibs::Box(cx - old.Width() / 2, cy - old.Height() / 2,
                                              cx - old.Width() / 2 + old.Width(),
                                              cy - old.Height() / 2 + old.Height()));
        }
        // Posted for each release that ends a press, whether or not the mouse moved or is still
        // inside the box.
        PostCommand();
        fDragging = 0;
        return false;
    }
    return false;
}

} // namespace tavik
