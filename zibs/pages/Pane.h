#pragma once
// One page (face) of an edition Zibs project: a card's front or inside, a
// calendar page, a sticker, a banner, an envelope. The page owns the assets
// shown on it and places them by layout records: the user picks content
// for a slot (clip art, photo, text, calendar) and the page puts it where
// the applied layout says, cycling through the face's alternative layouts
// on request.
//
// Slots (the asset's kind) and what the page does with them:
//    0 photo; its file name selects the layout; setting it re-lays out
//    1 clip art; removed together with slot 10
//    2 clip art; while it holds content the face's second layout list is
//      used; removing it re-lays out
//    3 first text box; never turned or flipped
//    4 clip art; removing it also removes slot 6; banners set slot 6 too
//    6 clip art paired with slot 4 (the banner's two ends)
//    7 photo printed through the photo path, the one the user may drag
//    8 calendar, 9 calendar heading (dated from today on calendar kinds)
//   10 background clip art; its leaf selects the layout; setting it
//      re-lays out; removing it removes slot 1 and re-lays out
//   11 second text box
//   12 clip art that clearing the project keeps
//
// Layouts. The face template (the project kind's face at the page's index)
// lists alternative layout records; the layout cycle picks one. Choosing:
// a background clip art (slot 10) listed in table 1401 for the kind, else
// the face's second list while slot 2 holds content; a slot-0 photo's file
// name listed in table 1399 overrides both; else the face's first list.
// The tables are script leaves of 10-byte rows:
//   1401  the n-th tag-0 row names kind n's table: tag-1 rows hold clip-art
//         leaves (int32), the tag-7 row of the same number its layout list;
//         kind 4 also looks in tags 4 (list in tag 8) and 6 (list in tag 9)
//   1399  tag-0 row 0 names a table whose tag-10 rows name photo files
//         (text leaves) and whose tag-7 row of the same number is the
//         layout list (one more tag-7 row for any other photo)
//   list  tag-1 rows, each an int32 layout-record identifier
// Ready-made face content (a face's content leaf): tags 0 to 4 a clip-art
// leaf (int32) for slots 4, 1, 10, 2, 12; tags 8 and 7 a photo file name
// (string) in the first and second photo folder for slots 0 and 7; tags 5
// and 6 the text and style leaves of slot 3, tags 9 and 10 of slot 11. A
// tag counts only when one row carries it.
//
// Project-file packet (code 3), header: int32 layoutIntact, int32 face
// value, four int32 page box, int32 layoutIntact again (the reader keeps
// this one), packed outer box, int32 first overlay, packed box, int32 second
// overlay, packed box, int32 layout id, int16 rotation, int32 item count and
// packed points, int32 count of non-empty assets and their packets, packed
// background-slot box, int16 side, int16 layout cycle; body: the end
// marker. A packed box is two words (top << 16 | left, bottom << 16 |
// right), a packed point one (y << 16 | x), each half sign-extended.
//
// Drawing, printing and fitting to the printer are in PageDrawing.cpp.
//
// Threads: the stage thread.
// Ownership: the project owns its pages; a page owns its assets and keeps
// a plain pointer to its project.

#include "engine/MMColor.h"
#include "zibs/BasePacket.h"
#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/text/FontList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MMSurface;

namespace plat {
class DrawContext;
}

namespace zibs {

class Asset;
class AIAsset;
class CalAsset;
class CalTextAsset;
class CDib;
class CentredBoxMapping;
class LayoutPart;
class LayoutRecord;
class PhotoAsset;
class Project;
class TextEditorProxy;
class TXTAsset;

class Pane : public BasePacket {
public:
    // The slots the page treats by name.
    enum Slot : int32_t {
        kPhotoSlot = 0,
        kClipArtSlot = 1,
        kSecondListSlot = 2,
        kTextSlot = 3,
        kBannerSlot = 4,
        kBannerPairSlot = 6,
        kPrintPhotoSlot = 7,
        kCalendarSlot = 8,
        kCalendarTextSlot = 9,
        kBackgroundSlot = 10,
        kSecondTextSlot = 11,
        kKeptClipArtSlot = 12,
    };
    // ApplyLayout's flags.
    enum LayoutFlags : uint32_t {
        kNoLayoutFlags = 0,
        // The project's layout-dirty mark is cleared.
        kClearFlag = 1,
        // Every slot takes its layout box; photos reset their crop.
        kResetPhotos = 2,
    };
    // The stage layer of the first slot of a layout.
    static constexpr int32_t kFirstSlotLayer = 15;
    // The project kinds the page treats apart.
    static constexpr int32_t kPairKind = 4;
    static constexpr int32_t kCalendarKind = 6;
    static constexpr int32_t kCalendarKind2 = 7;
    static constexpr int32_t kBannerKind = 16;
    static constexpr int32_t kEnvelopeKind = 18;
    static constexpr int32_t kOrientedKind = 20;
    // Where the clip-art and photo leaves that choose layouts are listed.
    static constexpr ScriptedLeafID kClipArtLayoutTable = 1401;
    static constexpr ScriptedLeafID kPhotoLayoutTable = 1399;

    Pane();
    ~Pane() override;
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // --- Packets ---
    // The viewer form (written with the viewer file): int32 face value,
    // centre and size (two int32 each), packed outer box, int16 rotation,
    // side and layout cycle, int32 first and second overlay, int32 item
    // count and each item's print box, the outer box (four int16 each, the
    // low halves), int32 count of every asset and their viewer packets
    // (written with pane, or this page when null); body: the end marker.
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    // The project-file packet; returns its total length.
    int32_t Write(UURandomAccessStream& stream) override;
    // Replaces the page's assets and items by the packet's; dropped assets
    // are passed over. False for a damaged packet or a missing end marker.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // --- Identity ---
    Project* Owner() const { return fOwner; }
    void SetOwner(Project* project) { fOwner = project; }
    // The position in the project's list; the list length when absent (0
    // without a project).
    int32_t Index() const;
    // The face template of the page (the project kind's face at Index);
    // null when there is none.
    const LayoutPart* FaceLayout() const;
    int32_t FaceValue() const { return fFaceValue; }
    void SetFaceValue(int32_t value) { fFaceValue = value; }
    int16_t Side() const { return fSide; }
    void SetSide(int16_t side) { fSide = side; }

    // --- Slots and content ---
    // The first asset of the slot; an empty one only when includeEmpty.
    Asset* FindAssetOfKind(int32_t slot, bool includeEmpty) const;
    // True when the page has no asset or every asset is empty.
    bool IsBlank() const;
    // Deletes the slot's asset and what goes with it (see the slot table).
    void RemoveSlot(int32_t slot);
    // Clip art of a slot (never slot 3).
    void SetClipArt(int32_t slot, ScriptedLeafID leaf);
    // Loads the photo of a slot from a file; false when the file gives no
    // picture. Slot 0 always re-lays out, other slots when relayout is set.
    bool SetPhotoFromFile(int32_t slot, const std::string& path, bool relayout);
    // The same with a picture (one use taken; null empties the photo).
    void SetPhotoPicture(int32_t slot, CDib* picture, bool relayout);
    // The face's ready-made content (a script table read by tag).
    void FillFromLeaf(ScriptedLeafID leaf);
    // Text of a slot from a text leaf and a style leaf, through the design
    // screen's text editor; nothing without one.
    void FillText(int32_t slot, ScriptedLeafID textLeaf, ScriptedLeafID styleLeaf);
    // The slot's text asset, made (and placed by the layout) when missing;
    // null when the slot holds another kind of asset that is not empty.
    TXTAsset* TextAssetOfSlot(int32_t slot);
    // The slot's text asset takes the editor's box and text.
    void SetTextFromEditor(int32_t slot, TextEditorProxy& editor);
    // Every clearable asset is emptied, then the layout is applied with
    // the clear flag.
    void ClearPane();
    // The slot's non-empty asset takes the box; a changed box leaves the
    // layout. Marks the project changed.
    void SetSlotBox(int32_t slot, const Box& box);
    // Turn and mirror the slot's non-empty asset when the slot allows it.
    void RotateSlot(int32_t slot, int16_t angle);
    void FlipSlot(int32_t slot);
    // The next of the face's alternative layouts.
    void NextLayout();
    // 15 + the slot's place in the applied layout (15 + the number of
    // places when it has none, or without a layout).
    int32_t LayerOfSlot(int32_t slot) const;
    // The applied layout (before one is applied, the one the page would
    // apply) has a place for the slot.
    bool LayoutPlaces(int32_t slot) const;

    // --- Layouts ---
    // The layout the page's content and cycle choose; -1 none.
    int32_t ChooseLayoutID() const;
    // The layout listed for a background clip art on the kind; -1 none.
    int32_t LayoutForClipArt(int32_t kind, ScriptedLeafID leaf) const;
    // The layout listed for the slot-0 photo's file name; -1 none.
    int32_t LayoutForPhoto() const;
    // Places the assets by the chosen layout; nothing when none is chosen.
    void ApplyLayout(uint32_t flags = kNoLayoutFlags);
    // Gives a new asset to the page (owned from now on) in the stacking
    // place its slot has in the project's frame record, and its box there.
    Asset* InsertInLayoutOrder(std::unique_ptr<Asset> asset);

    // --- Calendar (slot 8) and calendar heading (slot 9) ---
    // Setters mark the project changed, make the asset when missing
    // (replacing one of another class) and re-lay out when relayout is set.
    void SetCalendarDate(int32_t slot, int32_t day, int32_t month, int32_t year, bool relayout);
    void SetCalendarFace(int32_t slot, const std::string& face, bool relayout);
    // Null when the slot holds no calendar.
    const FontDescription* CalendarFont(int32_t slot) const;
    void SetCalendarColor(int32_t slot, const MMRGB& color, bool relayout);
    // Black without a calendar.
    MMRGB CalendarColor(int32_t slot) const;
    void SetCalendarSize(int32_t slot, int16_t sizeClass, bool relayout);
    // 2 without a calendar.
    int16_t CalendarSize(int32_t slot) const;
    // which: 0 clears bold, italic and underline; 1, 2, 3 toggle one.
    void ToggleCalendarStyle(int32_t slot, int32_t which, bool relayout);
    bool CalendarBold(int32_t slot) const;
    bool CalendarItalic(int32_t slot) const;
    bool CalendarUnderline(int32_t slot) const;

    void SetCalendarTextFace(int32_t slot, const std::string& face, bool relayout);
    const FontDescription* CalendarTextFont(int32_t slot) const;
    void SetCalendarTextColor(int32_t slot, const MMRGB& color, bool relayout);
    MMRGB CalendarTextColor(int32_t slot) const;
    void SetCalendarTextSize(int32_t slot, int16_t sizeClass, bool relayout);
    int16_t CalendarTextSize(int32_t slot) const;
    void ToggleCalendarTextStyle(int32_t slot, int32_t which, bool relayout);
    bool CalendarTextBold(int32_t slot) const;
    bool CalendarTextItalic(int32_t slot) const;
    bool CalendarTextUnderline(int32_t slot) const;
    void SetCalendarTextDate(int32_t slot, int32_t month, int32_t year, int32_t day, bool relayout);
    // False (nothing written) when the slot holds no calendar heading.
    bool GetCalendarTextDate(int32_t slot, int32_t& month, int32_t& year, int32_t& day) const;

    // --- Photo of a slot (only a non-empty photo is changed) ---
    void AdjustBrightness(int32_t slot, int32_t delta);
    void AdjustContrast(int32_t slot, int32_t delta);
    void AdjustScale(int32_t slot, int32_t delta);
    // 50, 50 and 75 without a photo.
    int32_t Brightness(int32_t slot) const;
    int32_t Contrast(int32_t slot) const;
    int32_t ScalePercent(int32_t slot) const;
    // SetBrightness also marks the project changed.
    void SetBrightness(int32_t slot, int32_t value);
    void SetContrast(int32_t slot, int32_t value);
    void SetScalePercent(int32_t slot, int32_t value);

    // --- Geometry ---
    // Takes the box; the outer box becomes it cut to 16 bits. Assets stay.
    void SetPageBox(const Box& box);
    const Box& GetBox() const { return fPageBox; }
    const Pair& PageCentre() const { return fPageCentre; }
    const Pair& PageSize() const { return fPageSize; }
    // Moves the page box's centre to the point, the assets with it.
    void MoveCentreTo(const Pair& point);
    // 2 when the page is wider than high, else 1.
    int32_t PageOrientation() const;
    // The page box's size centred on item position i (16-bit values).
    Box ItemBox(int32_t i) const;
    // ItemBox moved out by the outer box's margins on every edge.
    Box PrintItemBox(int32_t i) const;
    int32_t ItemCount() const { return static_cast<int32_t>(fItems.size()); }
    // The empty point outside the list.
    Pair ItemPosition(int32_t i) const;
    void AddItemPosition(const Pair& point) { fItems.push_back(point); }
    void ClearItemPositions() { fItems.clear(); }
    // Nothing outside the list.
    void SetItemPosition(int32_t i, const Pair& point);

    // --- Fields the drawing and the design screen read ---
    // The assets, the top of the stacking order first.
    int32_t AssetCount() const { return static_cast<int32_t>(fAssets.size()); }
    // Null outside the list.
    Asset* AssetAt(int32_t i) const;
    // The place of the asset in the list; -1 when it is not the page's.
    int32_t IndexOfAsset(const Asset* asset) const;
    const Box& OuterBox() const { return fOuterBox; }
    int16_t Rotation() const { return fRotation; }
    void SetRotation(int16_t degrees) { fRotation = degrees; }
    ScriptedLeafID FirstOverlayID() const { return fFirstOverlayID; }
    const Box& FirstOverlayBox() const { return fFirstOverlayBox; }
    ScriptedLeafID SecondOverlayID() const { return fSecondOverlayID; }
    const Box& SecondOverlayBox() const { return fSecondOverlayBox; }
    const Box& BackgroundSlotBox() const { return fBackgroundSlotBox; }
    int32_t LayoutID() const { return fLayoutID; }
    bool IsLayoutIntact() const { return fLayoutIntact != 0; }
    int16_t LayoutCycle() const { return fLayoutCycle; }

    // --- Drawing, printing and fitting (PageDrawing.cpp) ---
    // The outer box drawn into the box of a surface.
    void RenderFace(MMSurface& surface, const Box& box);
    // A new 32-bit surface of the page's picture at the mapping's size;
    // the caller owns it.
    std::unique_ptr<MMSurface> RenderFaceBitmap(const CentredBoxMapping& mapping, bool halfSize);
    // Every copy of the page on a sheet surface, for a side.
    void DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t side);
    // Every copy of the page into a printer's context, for a side.
    void DrawToDevice(plat::DrawContext& dc, const CentredBoxMapping& mapping, int32_t side);
    // Re-lay out a banner or an envelope on the printer's paper (boxes in
    // device dots relative to the printable area's origin).
    void FitBannerToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox);
    void FitEnvelopeToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox);

private:
    // The layout record of an id through the project's record list.
    const LayoutRecord* Record(int32_t id) const;
    // The applied layout, else the one the page would apply.
    const LayoutRecord* PlacingLayout() const;
    int32_t ProjectKind() const;
    void MarkChanged() const;
    // Deletes the asset at i.
    void DeleteAssetAt(int32_t i);
    void DeleteSlotAsset(int32_t slot);
    // The slot's asset of the type number: made (replacing one of another
    // type) when missing; null when it cannot be made.
    Asset* AssetOfType(int32_t slot, int32_t typeNumber);
    CalAsset* Calendar(int32_t slot) const;
    CalTextAsset* CalendarText(int32_t slot) const;
    CalAsset* MakeCalendar(int32_t slot);
    CalTextAsset* MakeCalendarText(int32_t slot);
    PhotoAsset* Photo(int32_t slot) const;
    PhotoAsset* MakePhoto(int32_t slot);
    void AfterSet(bool relayout);
    // Reads the items and assets of a packet after its header fields.
    bool ReadBody(UURandomAccessStream& stream, UUChunkReader& chunk);

    Project* fOwner = nullptr;
    std::vector<std::unique_ptr<Asset>> fAssets;
    std::vector<Pair> fItems;
    uint8_t fReserved = 0;
    uint8_t fLayoutIntact = 1;
    int32_t fFaceValue = 0;
    Box fPageBox{0, 0, 1, 1};
    int32_t fLayoutID = -1;
    Pair fPageCentre{0, 0};
    Pair fPageSize{1, 1};
    int16_t fRotation = 0;
    int16_t fSide = 0;
    Box fOuterBox{0, 0, 1, 1};
    ScriptedLeafID fFirstOverlayID = kNoLeaf;
    Box fFirstOverlayBox{0, 0, 0, 0};
    ScriptedLeafID fSecondOverlayID = kNoLeaf;
    Box fSecondOverlayBox{0, 0, 0, 0};
    Box fBackgroundSlotBox{0, 0, 0, 0};
    int16_t fLayoutCycle = 0;
};

} // namespace zibs
