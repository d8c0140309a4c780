#pragma once
// Edition Tavik's text slots (2 and 9) on the design screen: the slot's
// text laid out by a StyledWordWrapVisual in the slot's screen box, drawn
// into an 8-bit picture of the visual and composed over the page's other
// assets by the design scene; an empty slot shows only a one-pixel frame in
// palette colour 239. A click on the visual posts the slot command the pane
// molecule gave it, which starts text editing.
//
// Scale: 2 at construction; the pane molecule sets 2 for project kinds that
// lay text out at double size and 1 otherwise. At scale 2 the region given
// to the text visual is twice the box in width and height, and the drawn
// text is reduced onto the visual's picture by the design scene.
//
// The pane molecule and design scene are above this layer: the visual asks
// them through TextVisualHost (the screen mapping of the page, the
// selection's layer and frame, the slot's box on the page, and the
// composition of the text picture).
//
// Mouse: a press on the visual (or any press the pane molecule passes on
// for its first text slot) gives the selected visual its layer again and
// starts a drag; the release posts the slot command. Text visuals are never
// movable, so a drag does not move them.
//
// Threads: the stage thread. Ownership: the visual owns the picture it made,
// its interpreter, its slot command, its frame or text visual; the host,
// the given picture and the asset are not owned.

#include "foundation/UUOwned.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/text/StyledWordWrapVisual.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>

class MMCommand;

namespace tavik {

class Asset;
class MMArtist;
class TextAssetVisual;

class TextVisualHost {
public:
    virtual ~TextVisualHost() = default;
    // The page's asset of the slot; null when it has none.
    virtual Asset* SlotAsset(int32_t slot) = 0;
    // A box of the page on the screen and back (the pane molecule's mapping).
    virtual zibs::Box MapToScreen(const zibs::Box& pageBox) const = 0;
    virtual zibs::Box MapToPage(const zibs::Box& screenBox) const = 0;
    // Gives the selected visual its layer again (ending text editing on a
    // text slot).
    virtual void RelayerSelected() = 0;
    // Moves the selection frame along with a dragged visual.
    virtual void MoveSelection(const MMShortBox& box) = 0;
    // Stores the slot's box on the page.
    virtual void SetSlotBox(int32_t slot, const zibs::Box& pageBox) = 0;
    // Composes the text drawn at the scale into the visual's picture (the
    // design scene's composition).
    virtual void ComposeTextPicture(MMArtist& text, int16_t scale, int32_t slot, MMArtist& picture) = 0;
};

// Turns the visual's mouse events into its HandleMouse.
class TextAssetVisualInterpreter : public MMMouseInterpreter {
public:
    explicit TextAssetVisualInterpreter(TextAssetVisual& visual);
    bool HandleEvent(const MMMouseEvent& event) override;

private:
    TextAssetVisual& fVisual;
};

class TextAssetVisual : public MMBoxBasedVisual {
public:
    static constexpr uint8_t kFrameColor = 239;
    // The text of a slot is shown whole: no length limit.
    static constexpr int32_t kMaximumLength = INT32_MAX;

    // picture may be null: the visual makes one of its box's size. The
    // visual is empty without text, without runs or with an empty text.
    TextAssetVisual(TextVisualHost& host, MMArtist* picture, UUOwned<MMCommand> slotCommand, int16_t layer,
                    const char* text, const StyleRun* runs, int32_t slot);
    ~TextAssetVisual() override;

    // Adds a region to the text visual (nothing when empty); at scale 2 its
    // width and height are doubled first.
    void AddRegion(const TextRegion& region);
    // The frame visual when empty, else the text visual (at layer 1 and
    // position (0, 0): it only serves the drawing and lies under the page).
    void AddToEnclosure(MMVisualEnclosure& enclosure);
    void RemoveFromEnclosure(MMVisualEnclosure& enclosure);
    // True when empty.
    bool AllTextLaidOut();
    void PostCommand();
    // Answers whether the visual keeps the mouse.
    bool HandleMouse(const MMMouseEvent& event, bool fromPane);

    MMShortBox HitBox() const override { return Bounds(); }
    void Invalidate() override;

    bool IsEmpty() const { return fEmpty != 0; }
    int32_t Slot() const { return fSlot; }
    void SetScale(int16_t scale) { fScale = scale; }
    int16_t Scale() const { return fScale; }
    void SetMovable(bool movable) { fMovable = movable; }
    bool IsDragging() const { return fDragging != 0; }
    MMArtist* Picture() const { return fPicture; }
    StyledWordWrapVisual* TextVisual() const { return fTextVisual.get(); }
    MMVisual* FrameVisual() const { return fFrameVisual.get(); }
    Asset* SlotAssetAtStart() const { return fAsset; }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    TextVisualHost& fHost;
    MMArtist* fPicture = nullptr; // the given one, or fOwnPicture
    std::unique_ptr<MMArtist> fOwnPicture;
    int32_t fEmpty = 0;
    int32_t fSlot;
    Asset* fAsset = nullptr;
    int32_t fDragging = 0;
    MMShortPoint fPressPoint{};
    MMShortPoint fPressOffset{};
    bool fMovable = false;
    int16_t fScale = 2;
    UUOwned<MMCommand> fSlotCommand;
    std::unique_ptr<StyledWordWrapVisual> fTextVisual;
    std::unique_ptr<MMBoxBasedVisual> fFrameVisual;
};

} // namespace tavik
