#pragma once
// The asset tabs of edition Tavik's design screen: each row of picture slots
// (clip art, frames, photos) is fed by a tab object that answers, for the
// visible positions of the row, which picture to show and which asset class
// a pick makes.
//
// TabAssets reads a tab table of the script file (10-byte rows, an int16
// tag and its value):
//
//   tag 0  short       how many positions the row shows (the visible count)
//   tag 1  long, list  asset classes, in order
//   tag 2  long, list  picture identifiers of the entries, in the same order
//
// The entry count is the smaller of the two lists' lengths; a table that
// cannot be read, or table -1, gives an empty tab (no entries, counts 0).
// The photo tab (PhotoTabAssets.h) shows thumbnails of the chosen photo
// folder instead.
//
// AssetTabSet holds the tabs the design screen makes when it starts: the
// first and second asset tab, the photo tab for the kinds that take photos
// (when the scene's photo cache is usable) or else the further tabs, and
// replaces the second tab when the page's orientation changes.
//
// Threads: the stage thread. Ownership: the design screen owns its tab set,
// the set its tabs; a tab owns its entries; a TabPicture's thumbnail is
// shared, so a slot may keep it after the tab reloads.

#include "tavik/scenes/ScriptLeaf.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class PhotoTabAssets;
class ThumbnailCache;

// 100 rows of 100 palette indices, top row first (a photo thumbnail).
using ThumbnailPixels = std::array<uint8_t, 100 * 100>;

// What one position of a tab shows: a picture of the edition's picture
// files, a photo thumbnail held in memory, a photo whose thumbnail is still
// being made, or nothing.
struct TabPicture {
    int32_t fPictureID = -1;
    std::shared_ptr<const ThumbnailPixels> fThumbnail;
    bool fPending = false;

    bool IsEmpty() const { return fPictureID == -1 && !fThumbnail && !fPending; }
};

class TabAssets {
public:
    // An entry that was not filled.
    static constexpr int32_t kNoClass = -1;

    // The tab of the table; -1 gives an empty tab.
    explicit TabAssets(ScriptedLeafID table);
    virtual ~TabAssets();
    TabAssets(const TabAssets&) = delete;
    TabAssets& operator=(const TabAssets&) = delete;

    // True when the tab has entries.
    virtual bool IsValid() const;
    // The entry count.
    virtual int16_t Count() const { return fCount; }
    // The picture of entry (first visible + position) when the tab is
    // valid, 0 <= position < visible count and the entry exists; an empty
    // picture otherwise.
    virtual TabPicture Picture(int16_t position) const;
    // The asset class of that entry under the same conditions, else -1.
    virtual int32_t AssetClass(int16_t position) const;
    // The item a position stands for: 0 for a table's tab.
    virtual int16_t ItemIndex(int16_t position) const;

    // Scrolls: 0 when fewer entries than visible positions, else first kept
    // within 0 .. entry count - visible count. Always true.
    bool SetFirstVisible(int16_t first);
    int16_t FirstVisible() const { return fFirstVisible; }
    int16_t VisibleCount() const { return fVisibleCount; }
    // The clamping of SetFirstVisible for a tab of count entries.
    static int16_t ClampFirstVisible(int16_t first, int16_t count, int16_t visible);

protected:
    // A tab without a table (the photo tab fills its own entries).
    explicit TabAssets(int16_t visibleCount);
    // The entry index of a position; -1 when the position shows nothing.
    int32_t EntryOfPosition(int16_t position) const;
    void SetCount(int16_t count);

private:
    struct Entry {
        int32_t assetClass = kNoClass;
        int32_t picture = -1;
    };

    int16_t fCount = 0;
    int16_t fFirstVisible = 0;
    int16_t fVisibleCount = 0;
    std::unique_ptr<Entry[]> fEntries;
};

// Project kinds whose pages take photos.
bool ProjectKindTakesPhotos(int32_t kind);

// The tabs the design screen keeps while it runs.
class AssetTabSet {
public:
    // Positions the photo tab shows.
    static constexpr int16_t kPhotoVisibleCount = 3;
    // Tables of the second tab by the page's orientation.
    static constexpr ScriptedLeafID kPortraitTable = 1301;
    static constexpr ScriptedLeafID kLandscapeTable = 1302;
    // Further tabs read at most.
    static constexpr int32_t kMostFurtherTabs = 1;

    AssetTabSet();
    ~AssetTabSet();
    AssetTabSet(const AssetTabSet&) = delete;
    AssetTabSet& operator=(const AssetTabSet&) = delete;

    // The set-up of the scene's start: the first and second tab from their
    // tables unless they exist; then, for a kind that takes photos with a
    // usable cache, the photo tab over the cache (reloaded) unless it
    // exists; otherwise the further tabs: the further table's rows (at most
    // one) each name a tab table in their tag-0 value. A tab that cannot be
    // made stays absent.
    void SetUp(ScriptedLeafID firstTable, ScriptedLeafID secondTable, ScriptedLeafID furtherTable,
               int32_t projectKind, ThumbnailCache* cache);
    // The second tab made anew from the orientation's table (1 portrait,
    // else landscape), scrolled to first (clamped); null when it cannot be
    // made.
    TabAssets* ReplaceSecond(int32_t orientation, int16_t first);
    // Deletes every tab (the scene's end).
    void Clear();

    TabAssets* First() const { return fFirst.get(); }
    TabAssets* Second() const { return fSecond.get(); }
    PhotoTabAssets* Photo() const { return fPhoto.get(); }
    int32_t FurtherCount() const { return static_cast<int32_t>(fFurther.size()); }
    TabAssets* Further(int32_t i) const;

    static ScriptedLeafID OrientationTable(int32_t orientation) {
        return orientation == 1 ? kPortraitTable : kLandscapeTable;
    }

private:
    std::unique_ptr<TabAssets> fFirst;
    std::unique_ptr<TabAssets> fSecond;
    std::unique_ptr<PhotoTabAssets> fPhoto;
    std::vector<std::unique_ptr<TabAssets>> fFurther;
};

} // namespace tavik
