#pragma once
// Edition Tavik's pane molecule: the molecule through which the design
// screen shows and edits one page. Placed in an enclosure it builds one
// asset visual per picture slot (3, 1, 0, 4, 10, 6, 7, 8, 5), a text visual
// and a text frame per text slot that holds text (2 and 9), and it keeps
// the selected slot with its selection frame and the five handle places of
// the selection (PaneHandles.h). It routes the tool pickers' content
// changes to the page and empties a slot when its visual asks for it (the
// "Asset Visual Suicide" command: a photo dragged off the page, a click
// that deletes).
//
// The page is drawn through the mapping of its screen frame
// (Pane::FrameBox) onto the molecule's screen box (origin, origin + size).
//
// Slots that may be selected, by the design screen's tool mode:
//   0: 0 2 6 7 9   1: 1 2 6 7 9   2: 2 6 7 9   3, 4: 2 3 5 6 7 9
//   5: 2 6 7 8 9   any other mode: every slot
//
// Threads: the main loop's thread. Ownership: the design screen owns the
// molecule; the molecule owns its visuals, frames, handles and the text
// picture molecules; the page and the design screen are borrowed.

#include "foundation/MMCommand.h"
#include "tavik/design/PaneHost.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/pages/TextAssetVisual.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tavik {

class AssetVisual;
class MMStaticPicture;
class MMVisual;
class MMVisualEnclosure;
class Pane;
class PaneFrameVisual;
class PaneMolManipulatorVisual;
struct MMMouseEvent;
struct StyleRun;

class PaneMolecule : public MMMolecule, private TextVisualHost {
public:
    // The picture slots with a visual, in the order of their fields.
    static constexpr int32_t kSlotVisualCount = 9;
    static constexpr std::array<int32_t, kSlotVisualCount> kSlotVisualSlots{3, 1, 0, 4, 10, 6, 7, 8, 5};
    static constexpr int32_t kHandleCount = 5;
    // Where the picture shown over a text that does not fit is named (tag
    // 2, row 0).
    static constexpr int32_t kTextPictureTable = 1228;
    // The frames' picture resource and the text frames' layer.
    static constexpr int32_t kFramePicture = 1259;
    static constexpr int16_t kTextFrameLayer = 10;
    // The command an asset visual posts to have its slot emptied.
    using SuicideCommand = MMClassCommand1Parameter<PaneMolecule, void (PaneMolecule::*)(int32_t), int32_t>;

    // Only stores its arguments (page may be null); the visuals are made by
    // Build.
    PaneMolecule(PaneHost* designScene, const zibs::Pair& origin, const zibs::Pair& size, Pane* pane);
    // Tears down first when still placed.
    ~PaneMolecule() override;

    // --- Placing (the engine's molecule calls) ---
    // Makes the visuals and adds them to the enclosure.
    void Build(MMVisualEnclosure* enclosure);
    // Removes and deletes every visual, frame, handle and text picture.
    void TearDown(MMVisualEnclosure* enclosure);
    void AddToEnclosure(MMVisualEnclosure* enclosure) override { Build(enclosure); }
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override { TearDown(enclosure); }
    MMVisualEnclosure* Enclosure() const { return fEnclosure; }

    // --- What the visuals ask ---
    Pane* GetPane() const { return fPane; }
    PaneHost* Host() const { return fScene; }
    const zibs::CentredBoxMapping& Mapping() const { return fMapping; }
    // The visual of slots 0, 1, 3, 4, 5, 6, 7, 8, 10; null for others.
    AssetVisual* AssetVisualOfKind(int32_t slot) const;
    // Slot 2 gives the first text visual, any other slot the second; null
    // while it does not exist.
    TextAssetVisual* TextVisualOfKind(int32_t slot) const;

    // --- Geometry ---
    // The slot's non-empty asset's box on the screen; (-1, -1, -1, -1)
    // without one.
    zibs::Box SlotScreenBox(int32_t slot) const;
    // (origin, origin + size).
    zibs::Box ScreenBox() const;
    // The page's box on the screen, and a box cut by it.
    zibs::Box PageScreenBox() const;
    zibs::Box ClipToPageScreenBox(const zibs::Box& box) const;

    // --- Content ---
    // A tool picker's picture for a slot (-1 only drops the visual's
    // picture).
    void ChangeAssetContent(int32_t slot, int32_t picture);
    // The slot's photo from a file or the application's current picture;
    // the visual is rebuilt. False when the slot has no visual or the file
    // gives no picture.
    bool SetSlotPhotoFile(int32_t slot, const std::string& path);
    void SetSlotPhotoFromApplication(int32_t slot);
    // Rebuilds the slot's visual (slots 0, 3 and 5 are selected first).
    void RefreshSlotVisual(int32_t slot);

    // --- Selection ---
    int32_t SelectedSlot() const { return fSelectedSlot; }
    bool CanSelectSlot(int32_t slot) const;
    // Selects a slot with content that the tool mode allows; otherwise the
    // selection is cleared. True when the slot is selected afterwards.
    bool SelectSlot(int32_t slot);
    void Deselect();
    // The calendar (6) or calendar heading (7) shown in the tool controls.
    void LoadCalendarOptions();
    // Empties the selected slot; false (with the refusal sound when nothing
    // is selected) when it cannot.
    bool DeleteSelected();
    // The selected visual takes its slot's layer again; with nothing
    // selected only text editing ends.
    void RelayerSelected() override;
    // The body of the "Asset Visual Suicide" command.
    void OnAssetVisualSuicide(int32_t slot);
    // The next "Asset Visual Suicide" command is swallowed.
    void IgnoreNextClick() { fIgnoreNextClick = 1; }
    // A new "Asset Visual Suicide" command for the slot.
    UUOwned<MMCommand> MakeSuicideCommand(int32_t slot);

    // --- Selection frame and handles ---
    // Replaces the frame by one around the slot's screen box cut to the
    // page (slots 2, 6, 7 and 9 only); the frame or null.
    MMVisual* FrameVisualFor(int32_t slot);
    // Removes and deletes the frame and the handles.
    void RemoveSelectionFrame();
    MMVisual* SelectionFrame() const;
    // Places a handle (owned from now on) at place 0-4 of the selection,
    // replacing the one there; a place outside 0-4 deletes the handle.
    void SetSelectionHandle(int32_t place, std::unique_ptr<PaneMolManipulatorVisual> handle);
    PaneMolManipulatorVisual* SelectionHandle(int32_t place) const;
    // Notes the selection's place as a drag of it begins.
    void NoteDragStart();
    const zibs::Pair& DragAnchor() const { return fDragAnchor; }
    // The mouse events a move handle passes on (non-zero keeps the mouse).
    int32_t TrackMouse(const MMMouseEvent& event);

    // --- Texts ---
    // Makes the text visual of a text slot holding text (nothing when it
    // exists).
    void MakeTextVisual(int32_t slot);
    void DropTextVisual(int32_t slot);
    MMVisual* TextFrameOf(int32_t slot) const;
    // The text picture molecule of a text slot, made once at the point one
    // layer above the layer; null for other slots or without the picture.
    MMStaticPicture* TextPictureMolecule(int32_t slot, const zibs::Pair& point, int32_t layer);
    void RemoveTextPictureMolecule(int32_t slot);
    MMStaticPicture* TextPictureOf(int32_t slot) const;
    int32_t TextPictureID() const { return fTextPictureID; }
    // Every run's font converted for the screen for the slot.
    void ScaleStyleSizes(StyleRun* runs, int32_t slot) const;
    // 2 for kinds whose text is laid out at double scale, else 1.
    int16_t TextScale() const;

private:
    struct TextSlot;

    // --- TextVisualHost ---
    Asset* SlotAsset(int32_t slot) override;
    zibs::Box MapToScreen(const zibs::Box& pageBox) const override;
    zibs::Box MapToPage(const zibs::Box& screenBox) const override;
    void MoveSelection(const MMShortBox& box) override;
    void SetSlotBox(int32_t slot, const zibs::Box& pageBox) override;
    void ComposeTextPicture(MMArtist& text, int16_t scale, int32_t slot, MMArtist& picture) override;

    std::unique_ptr<AssetVisual>* SlotVisualField(int32_t slot);
    TextSlot& TextField(int32_t slot) const;
    void MakeAssetVisual(int32_t slot);
    void MakeTextVisual(int32_t slot, bool convertFonts);
    void MakeTextFrame(int32_t slot);
    // The text picture rule: a text that is not laid out whole shows the
    // picture, one that is drops it.
    void UpdateTextPicture(int32_t slot);
    bool HasContent(int32_t slot) const;
    int32_t ProjectKind() const;
    void RebuildAllAssetVisuals();
    void Place(MMVisual* visual);
    void Unplace(MMVisual* visual);

    PaneHost* fScene;
    zibs::Pair fOrigin;
    zibs::Pair fSize;
    Pane* fPane;
    MMVisualEnclosure* fEnclosure = nullptr;
    zibs::CentredBoxMapping fMapping;
    std::array<std::unique_ptr<AssetVisual>, kSlotVisualCount> fSlotVisuals;
    std::unique_ptr<TextSlot> fTextSlots[2];
    std::unique_ptr<PaneFrameVisual> fFrameVisual;
    std::array<std::unique_ptr<PaneMolManipulatorVisual>, kHandleCount> fHandles;
    zibs::Pair fDragAnchor{0, 0};
    zibs::Pair fDragFrameOffset{0, 0};
    zibs::Pair fDragSlotOffset{0, 0};
    int32_t fSelectedSlot = -1;
    int32_t fTextPictureID = -1;
    uint8_t fIgnoreNextClick = 0;
    uint8_t fTracking = 0;
    uint8_t fStartEditing = 0;
};

} // namespace tavik
