#pragma once
// One page of an edition Tavik project: a card's front or inside, a
// calendar month, a sticker, a banner. The page owns the assets shown on it
// and places them by the layout table's layouts (KindTable.h): the user
// picks content for a slot and the page puts it where the applied layout
// says, cycling through the page's alternative layouts on request.
//
// Slots (an asset's role) and what the page does with them:
//    0 clip art (a pattern); cleared together with slot 8
//    1 clip art; while it holds content the layout comes from script table
//      1048 (1045 for kind 22); clearing it re-applies the layout
//    2 first text (clip art is never put here)
//    3 clip art; clearing it clears slot 4 too
//    4 clip art paired with slot 3 (a banner's two ends)
//    5 photo
//    6 calendar, 7 calendar heading (dated today on kinds 8, 9 and 21)
//    8 frame art; its picture chooses the layout through script table 1311;
//      clearing it clears slot 0 and re-applies the layout from the start
//    9 second text
//   10 clip art that clearing the page keeps
// Operations look at the first asset of a slot in list order; an empty one
// counts only where asked.
//
// Templates and layouts. The kind table names each page's template (a
// script table of 10-byte rows: int16 tag, value at byte 2). Its tag-1 row
// references the list of the page's layouts (tag-1 rows, each a layout
// reference); its other tags are the ready-made content, each counted only
// when exactly one row carries it: 2, 3, 4, 6 clip art (int32 picture
// index) for slots 3 (and 4 on banners), 0, 8 and 10; 7 and 8 the text and
// style of slot 2, 10 and 11 of slot 9; 9 a photo's file name in the photos
// folder. A style table holds tag 0 the face (a text reference), 1 the size
// key, 2-4 bold, italic and underline, 5 the justification, 6 the colour.
// Script table 1311: the n-th tag-0 row references kind n's table, whose
// tag-1 rows hold pictures (int32) and the tag-7 row of the same number
// their layout list (kind 5 also looks in tags 4 and 6, lists in 8 and 9).
// Tables 1048 and 1045 list layouts in tag-1 rows. A list of no rows gives
// no layout.
//
// Packet (code 3), the same fields in the project and the viewer file:
// header: int32 flag, int32 centre x and y, int32 width and height, int16
// rotation, int16 link, int16 sheet, int16 layout cycle, int32 asset count
// and the assets' packets (each asset's own writer of the form); body: the
// end marker. Read refuses another code, a header that ends inside its
// fields, a link or sheet below -1, a negative or impossible asset count,
// an asset packet that is damaged or ends outside the header, and a missing
// end marker; unknown asset codes are passed over.
//
// The page answers its assets' questions (PageAssetQueries and
// AssetPaneQueries) once Register has run.
//
// Threads: the stage thread. Ownership: the project owns its pages; a page
// owns its assets and keeps a plain pointer to its owner.

#include "tavik/Asset.h"
#include "tavik/KindTable.h"
#include "tavik/text/StyleRuns.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zibs {
class CDib;
}

namespace tavik {

class CalAsset;
class CalTextAsset;
class CGMAsset;
class PhotoAsset;
class TXTAsset;
struct CalendarFontChoice;

// What a page asks of the project that holds it, and through the project of
// the application and the design screen. The project implements it.
class PaneOwner {
public:
    virtual ~PaneOwner() = default;
    virtual int32_t Kind() const = 0;
    virtual int32_t PaneCount() const = 0;
    // Null outside the list.
    virtual Pane* PaneAt(int32_t i) const = 0;
    virtual void MarkChanged() = 0;
    virtual void MarkSaved() = 0;
    // The application's photos folder with its separator; empty when it
    // does not exist.
    virtual std::string PhotosFolder() const { return std::string(); }
    // Today's date (the system clock unless the application says else).
    virtual void Today(int32_t& day, int32_t& month, int32_t& year) const;
    // The application's refusal sound.
    virtual void PlayRefusal() {}
    // The design screen shows the orientation tab (1 portrait, 2 landscape).
    virtual void SelectOrientationTab(int32_t) {}
    // The project's page box (fitting a banner or an envelope to paper).
    virtual void SetProjectPageBox(const zibs::Box&) {}
    // The size of the picture the design screen shows for a slot; false
    // when it shows none.
    virtual bool ShownPictureSize(int32_t, int16_t&, int16_t&) const { return false; }
};

class Pane : public BasePacket {
public:
    enum Slot : int32_t {
        kPatternSlot = 0,
        kLayoutClipArtSlot = 1,
        kFirstTextSlot = 2,
        kClipArtSlot = 3,
        kPairSlot = 4,
        kPhotoSlot = 5,
        kCalendarSlot = 6,
        kCalendarTextSlot = 7,
        kFrameSlot = 8,
        kSecondTextSlot = 9,
        kKeptClipArtSlot = 10,
    };
    // ApplyLayout's flags.
    enum LayoutFlags : uint32_t {
        kNoLayoutFlags = 0,
        kClearFlag = 1,   // the layout cycle starts again
        kResetPhotos = 2, // photos take their boxes and lose their crop
    };
    // The project kinds the page treats apart.
    static constexpr int32_t kWideKind = 0;
    static constexpr int32_t kPairKind = 5;
    static constexpr int32_t kCalendarKind = 8;
    static constexpr int32_t kCalendarKind2 = 9;
    static constexpr int32_t kBannerKind = 18;
    static constexpr int32_t kEnvelopeKind = 20;
    static constexpr int32_t kDiaryKind = 21;
    static constexpr int32_t kOrientedKind = 22;
    // The script tables that choose layouts.
    static constexpr int32_t kClipArtLayoutTable = 1311;
    static constexpr int32_t kClipArtListTable = 1048;
    static constexpr int32_t kOrientedListTable = 1045;
    // The longest photo name a template gives.
    static constexpr size_t kMaxPhotoName = 64;
    // Stacking layers: no item, the first item, the step, past the ninth.
    static constexpr int32_t kLayerWithoutItem = 14;
    static constexpr int32_t kFirstItemLayer = 15;
    static constexpr int32_t kLayerStep = 5;
    static constexpr int32_t kLastLayer = 60;
    // Pixels the printed photo keeps from the page's edge.
    static constexpr int32_t kPhotoPrintInset = 10;
    // Most assets a packet may hold.
    static constexpr int32_t kMostAssets = 256;

    Pane();
    ~Pane() override;
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Makes the packet factory read code 3 as a page, and installs the
    // page's answers to its assets' questions.
    static void Register();
    static std::unique_ptr<BasePacket> Make();

    // --- Packets ---
    int32_t Write(UURandomAccessStream& stream) override;
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    // Replaces the page's assets and fields by the packet's.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // --- Identity ---
    PaneOwner* Owner() const { return fOwner; }
    void SetOwner(PaneOwner* owner) { fOwner = owner; }
    // The owner's kind; -1 without an owner.
    int32_t ProjectKind() const;
    // The position in the owner's list; -1 when absent.
    int32_t Index() const;
    void MarkChanged() const;

    // --- Slots and content ---
    Asset* FindAssetOfKind(int32_t slot, bool includeEmpty) const;
    // Follows the links; blank when the page reached has no asset or only
    // empty ones.
    bool IsBlank() const;
    // The page at index link of the owner; null for none (also for a link
    // to the page itself, which shows its own content).
    Pane* LinkedPane() const;
    void SetClipArt(int32_t slot, int32_t picture, bool relayout);
    // False when the file gives no picture (the photo stays, empty).
    bool SetPhotoFromFile(int32_t slot, const std::string& path, bool relayout);
    void SetPhotoPicture(int32_t slot, zibs::CDib* picture, bool relayout);
    // The slot's text asset (made when missing) takes copies of both.
    void SetStyledText(int32_t slot, const char* text, const StyleRun* runs, bool relayout);
    // The slot's text into buffer and a copy of its runs (FreeRuns); null,
    // buffer untouched, without a text asset.
    StyleRun* TextOfSlot(int32_t slot, std::string& buffer) const;
    void RemoveSlot(int32_t slot);
    void ClearPane();
    void SetSlotBox(int32_t slot, const zibs::Box& box);
    void RotateSlot(int32_t slot, int16_t angle);
    void FlipSlot(int32_t slot);
    // The asset below the given one in the stacking order; the top asset
    // for null; null past the bottom or for an asset not on the page.
    Asset* AssetBefore(const Asset* asset) const;
    void FillFromLeaf(int32_t templateReference);
    void FillText(int32_t slot, int32_t textReference, int32_t styleReference);

    // --- Layouts ---
    int32_t ChooseLayoutID() const;
    int32_t LayoutForClipArt(int32_t kind, int32_t picture) const;
    void ApplyLayout(uint32_t flags = kNoLayoutFlags);
    void NextLayout();
    // Gives a new asset to the page (owned from now on) in its layout's
    // stacking place, with its layout box.
    Asset* InsertInLayoutOrder(std::unique_ptr<Asset> asset);
    int32_t LayerOfSlot(int32_t slot) const;
    // The box the design screen frames.
    zibs::Box FrameBox() const;
    // After reading a file: the layout the content chooses, no asset moves.
    void RecomputeLayoutID();

    // --- Calendar (slot 6) and calendar heading (slot 7) ---
    // Setters mark the project changed, make the asset when missing
    // (replacing one of another class) and re-lay out when relayout is set.
    void SetCalendarDate(int32_t slot, int32_t day, int32_t month, int32_t year, bool relayout);
    void SetCalendarFace(int32_t slot, const std::string& face, bool relayout);
    const CalendarFontChoice* CalendarFont(int32_t slot) const; // null
    void SetCalendarColor(int32_t slot, int16_t color, bool relayout);
    int16_t CalendarColor(int32_t slot) const; // 0
    void SetCalendarSize(int32_t slot, int32_t sizeClass, bool relayout);
    int32_t CalendarSize(int32_t slot) const; // 2
    // which: 0 clears bold, italic and underline; 1, 2, 3 toggle one.
    void ToggleCalendarStyle(int32_t slot, int32_t which, bool relayout);
    int32_t CalendarBold(int32_t slot) const; // 0
    int32_t CalendarItalic(int32_t slot) const;
    int32_t CalendarUnderline(int32_t slot) const;
    // The face is cut to 128 characters with its terminator.
    void SetCalendarTextFace(int32_t slot, const std::string& face, bool relayout);
    const CalendarFontChoice* CalendarTextFont(int32_t slot) const;
    void SetCalendarTextColor(int32_t slot, int16_t color, bool relayout);
    int16_t CalendarTextColor(int32_t slot) const; // 0
    void SetCalendarTextSize(int32_t slot, int32_t sizeClass, bool relayout);
    int32_t CalendarTextSize(int32_t slot) const; // 2
    void ToggleCalendarTextStyle(int32_t slot, int32_t which, bool relayout);
    int32_t CalendarTextBold(int32_t slot) const;
    int32_t CalendarTextItalic(int32_t slot) const;
    int32_t CalendarTextUnderline(int32_t slot) const;
    void SetCalendarTextDate(int32_t slot, int32_t month, int32_t year, int32_t day, bool relayout);
    bool GetCalendarTextDate(int32_t slot, int32_t& month, int32_t& year, int32_t& day) const;

    // --- Photo of a slot (only a non-empty photo changes) ---
    void AdjustBrightness(int32_t slot, int32_t delta);
    void AdjustContrast(int32_t slot, int32_t delta);
    void AdjustScale(int32_t slot, int32_t delta);
    int32_t Brightness(int32_t slot) const;   // 50
    int32_t Contrast(int32_t slot) const;     // 50
    int32_t ScalePercent(int32_t slot) const; // 75
    void SetBrightness(int32_t slot, int32_t value);
    void SetContrast(int32_t slot, int32_t value);
    void SetScalePercent(int32_t slot, int32_t value);

    // --- Geometry ---
    void SetCentre(const zibs::Pair& centre) { fPageCentre = centre; }
    void SetSize(const zibs::Pair& size) { fPageSize = size; }
    // Moves the page and its assets; marks the project changed.
    void MoveCentreTo(const zibs::Pair& point);
    // 2 when the page is wider than high, else 1.
    int32_t PageOrientation() const;
    // left = centre x - width / 2 ... (halves truncated toward zero).
    zibs::Box PageBox() const;
    const zibs::Pair& PageCentre() const { return fPageCentre; }
    const zibs::Pair& PageSize() const { return fPageSize; }

    // --- Fields ---
    int32_t AssetCount() const { return static_cast<int32_t>(fAssets.size()); }
    Asset* AssetAt(int32_t i) const; // null outside the list
    int32_t IndexOfAsset(const Asset* asset) const; // -1
    int16_t LayoutCycle() const { return fLayoutCycle; }
    int16_t Link() const { return fLink; }
    void SetLink(int16_t link) { fLink = link; }
    int16_t Sheet() const { return fSheet; }
    void SetSheet(int16_t sheet) { fSheet = sheet; }
    int32_t Flag() const { return fFlag; }
    void SetFlag(int32_t flag) { fFlag = flag; }
    int32_t LayoutID() const { return fLayoutID; }
    int16_t Rotation() const { return fRotation; }

    // --- Drawing ---
    // The page's content (assets from the bottom up, then the applied
    // layout's overlays) through a mapping from page units.
    void DrawContent(MMArtist& artist, const zibs::CentredBoxMapping& mapping) const;
    // Every place the page shows on a sheet through the sheet mapping: its
    // own and, but on kind 21, those of the pages linked to it; a linked
    // page draws nothing itself, but on kind 21 the linked content in its
    // own place. A blank page draws nothing.
    void DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& sheet) const;
    // Printing: the page (or, for a link, the linked page's content) in
    // its own place, clipped to the layout's box D less a pixel each side.
    // A slot-5 photo goes through a 24-bit picture of at most the print
    // resolution (zibs::MaxPrintResolution), made white where clip art lies
    // over it, stretched onto the page box less 10 pixels each side.
    void DrawToDevice(plat::DrawContext& dc, const zibs::CentredBoxMapping& sheet) const;
    // The mapping of the page's box onto a box of its size centred on the
    // point, turned by its rotation, through the sheet mapping.
    zibs::CentredBoxMapping PlacementMapping(const zibs::CentredBoxMapping& sheet, const zibs::Pair& centre) const;

    // --- Fitting to the printer's paper (boxes in device dots relative to
    // the printable area's origin) ---
    // A banner (kind 18): pictures of slots 3 and 4 at the ends of the
    // paper run, the text of slot 2 between them, as many sheets long as
    // the text needs; the page becomes the content box.
    void FitBannerToPrinter(const zibs::Pair& dotsPerInch, const zibs::Box& paperBox, const zibs::Box& printableBox);
    // An envelope (kind 20), turned when the paper is narrower than high:
    // return address (slot 2), address (slot 9) and picture (slot 3); the
    // page becomes the paper.
    void FitEnvelopeToPrinter(const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                              const zibs::Box& printableBox);

private:
    // The slot's asset of the type: made (an asset of another type deleted
    // first) when missing; null when it cannot be made.
    Asset* AssetOfType(int32_t slot, int32_t type);
    CalAsset* Calendar(int32_t slot) const;
    CalTextAsset* CalendarText(int32_t slot) const;
    CalAsset* MakeCalendar(int32_t slot);
    CalTextAsset* MakeCalendarText(int32_t slot);
    PhotoAsset* Photo(int32_t slot) const;
    PhotoAsset* MakePhoto(int32_t slot);
    void AfterSet(bool relayout);
    void DeleteAsset(const Asset* asset);
    void MoveToTop(const Asset* asset);
    int32_t WritePacket(UURandomAccessStream& stream, bool viewerForm);
    // The applied layout mapped onto the page box; null for none.
    std::unique_ptr<Layout> AppliedLayout() const;
    void DrawOverlays(MMArtist& artist, const zibs::CentredBoxMapping& mapping) const;
    void PrintContent(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) const;
    // Centre and size from the box.
    void TakeBox(const zibs::Box& box);

    PaneOwner* fOwner = nullptr;
    std::vector<std::unique_ptr<Asset>> fAssets;
    int16_t fLayoutCycle = 0;
    int16_t fLink = -1;
    int16_t fSheet = 0;
    zibs::Pair fPageCentre{0, 0};
    zibs::Pair fPageSize{1, 1};
    int32_t fFlag = 0;
    int32_t fLayoutID = -1;
    int16_t fRotation = 0;
};

} // namespace tavik
