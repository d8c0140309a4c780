#pragma once
// The page molecule: the stage molecule through which the design screen
// shows and edits one page. It owns one asset visual per picture slot and a
// text visual per text slot (3 and 11), keeps the selected slot, frames a
// selected calendar, switches the design screen's tool group to the one that
// fits the selected slot, routes content changes from the tool pickers to
// the page, and empties a slot when its visual asks for it (the "Asset Visual
// Suicide" command: a photo dragged off the page, a click that deletes).
//
// The page is drawn by the mapping of the page's screen frame (box 6 of the
// layout record the page's face value names) onto the molecule's screen box.
//
// Tool group of a slot (the design screen's tab shown while it is selected):
//   1 -> 6 when slot 10 holds content, else 1;  2 -> 2;  3, 8, 9, 11 -> 3;
//   4, 6 -> 4;  7 -> 5;  10 -> 6;  12 -> none (-1);  any other -> 0.
//
// Threads: the stage thread. Ownership: the design screen owns the molecule;
// the molecule owns its visuals, the selection frame and the text picture
// molecules; the page and the design screen are borrowed.

#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/TextAssetVisual.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class FrameVisual;
class MMBaseScene;
class MMCursor;

namespace zibs {

class AssetVisual;
class CDib;
class Pane;

// What the page molecule and its asset visuals ask of the design screen. The
// design scene implements it; tests use a recording stand-in.
class PaneHost {
public:
    virtual ~PaneHost() = default;

    // --- Tool groups ---
    // The tab (tool group) shown now.
    virtual int32_t CurrentTab() const = 0;
    // Shows the tab; rebuild also rebuilds its content.
    virtual void SwitchTab(int32_t tab, bool rebuild) = 0;

    // --- Look and feel ---
    // The stage layer of selection frames.
    virtual int32_t FrameLayer() const = 0;
    // The size of an asset visual whose slot has no box yet.
    virtual Pair DefaultVisualSize() const = 0;
    // The cursors shown over a draggable visual and while dragging it (null:
    // the arrow).
    virtual MMCursor* HoverCursor() const = 0;
    virtual MMCursor* DragCursor() const = 0;
    // The refusal sound (a deletion with nothing selected).
    virtual void PlayRefusalSound() = 0;

    // --- Tool buttons ---
    // Entry i (0..11) of the 12-colour text colour table.
    virtual MMRGB ColorTableEntry(int32_t index) const = 0;
    // Radio group of the tab buttons of an event: the button of the value
    // shows selected, the others from first to last ready (a value outside
    // the range leaves every button ready).
    virtual void SelectButtonInGroup(int32_t event, int32_t value, int32_t first, int32_t last, bool passThrough,
                                     bool action) = 0;
    // The style group from bold, italic and underline.
    virtual void SetStyleButtons(bool bold, bool italic, bool underline) = 0;
    // The font list shows the face (row 0 when it has no such face).
    virtual void SelectFontByName(const std::string& face) = 0;

    // --- Text editing ---
    // Opens the editor over the slot's text; enableLater enables the
    // editor's control one scheduler turn later. True when a text is being
    // edited afterwards.
    virtual bool BeginTextEditing(int32_t slot, bool enableLater) = 0;
    // Stores the edited text and closes the editor; nothing when none.
    virtual void EndTextEditing() = 0;
    virtual bool IsEditingText() const = 0;
    // The text-changed mark; the pending flag only from false to true when
    // flag is set.
    virtual void ClearPendingMark(bool flag) = 0;

    // --- Photos ---
    // The application's current picture (not owned; null when none).
    virtual CDib* ApplicationPicture() const = 0;
};

class PaneMolecule : public MMMolecule, public PaneView {
public:
    // Number of picture-slot visuals and the slot of each, in the order of
    // their fields.
    static constexpr int32_t kAssetVisualCount = 10;
    static constexpr std::array<int32_t, kAssetVisualCount> kAssetVisualSlots{4, 2, 1, 6, 12, 8, 9, 10, 7, 0};
    // Where the text visuals' marker picture is named (tag 2, row 0).
    static constexpr int32_t kTextMarkerTable = 1304;
    // The command an asset visual posts to have its slot emptied.
    using SuicideCommand = MMClassCommand1Parameter<PaneMolecule, void (PaneMolecule::*)(int32_t), int32_t>;

    // Shows the page (may be null) in the box (origin, origin + size) of the
    // scene's stage; builds every visual. The design screen must be given.
    PaneMolecule(MMBaseScene* scene, const Pair& origin, const Pair& size, PaneHost* designScene, Pane* pane);
    // Removes every visual from the enclosure and deletes it, the selection
    // frame and the text picture molecules.
    ~PaneMolecule() override;

    // --- What the visuals ask ---
    Pane* GetPane() const { return fPane; }
    PaneHost* Host() const { return fScene; }
    const CentredBoxMapping& Mapping() const { return fMapping; }
    // The visual of a picture slot (0, 1, 2, 4, 6, 7, 8, 9, 10, 12); null for
    // others.
    AssetVisual* AssetVisualOfKind(int32_t slot) const;
    // The pixels of that visual's cached picture; false without any.
    bool AssetVisualOfKind(int32_t slot, MMBitmap& bitmap) const override;
    // Slot 3 gives the first text visual, any other slot the second; null
    // while it does not exist.
    TextAssetVisual* TextVisualOfKind(int32_t slot) const;

    // --- Geometry ---
    // The slot's non-empty asset's box mapped onto the stage; (-1, -1, -1,
    // -1) when the slot has none.
    Box SlotScreenBox(int32_t slot) const;
    Pair SlotScreenSize(int32_t slot) const;
    // (origin, origin + size).
    Box ScreenBox() const;
    // The page's box mapped onto the stage.
    Box PageScreenBox() const;
    // The box cut by the page's box on the stage.
    Box ClipToPageScreenBox(const Box& box) const;

    // --- Content ---
    // A tool picker's choice for a slot (-1 only stops the visual's
    // animation and drops its picture).
    void ChangeAssetContent(int32_t slot, int32_t leaf);
    // The slot's photo from a file or from the application's current
    // picture; the visual is rebuilt. False when the slot has no visual or
    // the file gives no picture.
    bool SetSlotPhotoFile(int32_t slot, const std::string& path);
    void SetSlotPhotoFromApplication(int32_t slot);
    // Rebuilds the slot's visual from its asset (slots 0, 1, 4 and 7 are
    // selected first).
    void RefreshSlotVisual(int32_t slot);

    // --- Selection ---
    int32_t SelectedSlot() const { return fSelectedSlot; }
    // Selects a slot with content; false for an empty slot (the previous
    // selection is gone then). Switches the design screen's tool group. With
    // notify a text slot starts editing, and the answer is whether it did.
    bool SelectSlot(int32_t slot, bool notify);
    // Selects the selected slot again from scratch (nothing when none).
    void ReselectSlot();
    void Deselect();
    // Shows the slot's visual in its selected look when the slot has
    // content (slots 1, 2, 4, 10, 3 and 11); false when it has none.
    bool HighlightSlot(int32_t slot);
    // Empties the selected slot; false (with the refusal sound when nothing
    // is selected) when it cannot.
    bool DeleteSelected();
    // The selected visual takes its slot's layer again; with nothing
    // selected only text editing ends.
    void RelayerSelected();
    // Makes the text visual of a text slot (3 or 11) that holds a text
    // asset, empty or not; nothing when it exists already. The visuals of
    // the texts the page holds are made with the molecule; one made for a
    // text added later (a headline just begun) comes from here.
    void MakeTextVisual(int32_t slot);
    // Deletes the text visual of a text slot.
    void DropTextVisual(int32_t slot);
    // The body of the "Asset Visual Suicide" command.
    void OnAssetVisualSuicide(int32_t slot);
    // The next "Asset Visual Suicide" command is swallowed.
    void IgnoreNextClick() { fIgnoreNextClick = 1; }

    // --- Selection frame ---
    // Replaces the frame by one around the slot's screen box cut to the
    // page (calendars, 8 and 9, only): the engine's selection frame, a
    // one-pixel outline drawn by exclusive or on the design screen's frame
    // layer. Returns it; null for other slots.
    FrameVisual* FrameVisualFor(int32_t slot);
    void RemoveSelectionFrame();
    FrameVisual* SelectionFrame() const { return fFrameVisual.get(); }

    // --- Dragging and text pictures ---
    // Notes the selection's place as a drag of it begins.
    void NoteDragStart();
    // The marker picture molecule of a text slot (3 or 11), made on first
    // use at the point, one layer above the layer; null for other slots.
    MMPictureMolecule* TextPictureMolecule(int32_t slot, const Pair& point, int32_t layer);
    int32_t TextPictureID() const { return fTextPictureID; }
    // The marker picture as the text visuals show it on a text that does not
    // fit its box (a 32-bit copy); null when the picture cannot be had.
    const MMBitmap* TextMarker() const { return fTextMarker.fPixelBase != nullptr ? &fTextMarker : nullptr; }

    // 2 for projects whose text is laid out at double scale, else 1.
    int32_t TextScaleFactor() const;
    // The tool group of a slot (table above).
    int32_t ToolGroupOfSlot(int32_t slot) const;

private:
    // The text visuals' view of this molecule.
    class TextOwner : public TextAssetVisual::Owner {
    public:
        explicit TextOwner(PaneMolecule& molecule) : fMolecule(molecule) {}
        Pane* ShownPane() const override;
        const CentredBoxMapping& PageMapping() const override;
        void SelectSlot(int32_t slot, bool edit) override;

    private:
        PaneMolecule& fMolecule;
    };
    struct TextSlot;

    // The visual field of a picture slot; null for other slots.
    std::unique_ptr<AssetVisual>* AssetVisualField(int32_t slot);
    // The field of a text slot (3: first, any other: second).
    TextSlot& TextField(int32_t slot);
    const TextSlot& TextField(int32_t slot) const;
    void MakeAssetVisual(int32_t slot);
    // A 32-bit copy of the text marker picture.
    void LoadTextMarker();
    // The page holds a non-empty asset in the slot.
    bool HasContent(int32_t slot) const;
    // The screen frame: box 6 of the layout record the page's face value
    // names (the face's first layout when the value is -1).
    Box PageScreenFrame() const;
    int32_t ProjectKind() const;
    // The calendar of slot 8 or 9 shown in the tool buttons.
    void ShowCalendarOptions(int32_t slot);
    void RebuildAllAssetVisuals();

    CentredBoxMapping fMapping;
    Pair fOrigin;
    Pair fSize;
    Pair fDragAnchor{0, 0};
    Pair fDragFrameOffset{0, 0};
    Pair fDragSlotOffset{0, 0};
    Box fDragBox{0, 0, 0, 0};
    Pane* fPane;
    PaneHost* fScene;
    std::unique_ptr<FrameVisual> fFrameVisual;
    Pair fReserved{0, 0};
    std::array<std::unique_ptr<AssetVisual>, kAssetVisualCount> fSlotVisuals;
    std::unique_ptr<TextSlot> fTextSlots[2];
    int32_t fSelectedSlot = -1;
    uint8_t fIgnoreNextClick = 0;
    int32_t fTextPictureID = -1;
    ArtistAgent fTextMarkerAgent;
    MMBitmap fTextMarker = MMBitmap::MMBitmapOver(Box(0, 0, 0, 0), 1, nullptr, 0);
    TextOwner fTextOwner;
};

} // namespace zibs
