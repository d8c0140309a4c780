#pragma once
// The photo tab of edition Tavik's design screen: its positions show the
// thumbnails of the photos in the chosen photo folder, as the thumbnail
// cache (tavik/photos/ThumbnailCache.h) holds them, and choosing one loads
// that photo file into the page's photo slot.
//
// Each entry keeps the file's position in the cache's current folder (its
// item index), the cache record that holds it (the picture key), its
// thumbnail pixels and whether the thumbnail is still being made. Reload
// rebuilds the entries after a caching pass; SetThumbnail replaces one when
// the cache's thread reports a finished thumbnail. A photo is not an asset
// class: AssetClass always answers -1.
//
// TabPictureVisual shows what a tab position answers: a picture of the
// picture files by id, a thumbnail (opaque, in the stage's palette), or for
// a pending thumbnail a framed box of the thumbnail's size.
//
// Threads: the stage thread. Ownership: the tab borrows the cache (the
// design screen owns both); the thumbnails are shared with the slots that
// show them.

#include "tavik/design/AssetTabs.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/photos/ThumbnailCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class Pane;

class PhotoTabAssets : public TabAssets {
public:
    // The photo slot of a page.
    static constexpr int32_t kPhotoSlot = 5;

    PhotoTabAssets(ThumbnailCache* cache, int16_t visibleCount);
    ~PhotoTabAssets() override;

    // True when the tab has thumbnail entries.
    bool IsValid() const override;
    // The thumbnail of entry (first visible + position) when valid and in
    // range; an empty picture otherwise.
    TabPicture Picture(int16_t position) const override;
    int32_t AssetClass(int16_t) const override { return kNoClass; }
    // The entry's item index; -1 when not valid or out of range.
    int16_t ItemIndex(int16_t position) const override;

    // Rebuilds the entries from the cache's current folder; false (no
    // entries) when the cache has no photos there or is absent.
    bool Reload();
    // Replaces the thumbnail of the entry of the item index (pixels: 100
    // rows of 100 indices; null: still pending); nothing for an index
    // outside the entries.
    void SetThumbnail(int32_t item, const uint8_t* pixels);

    // The photo file a position shows (the cache's folder and name); false
    // when the position shows none.
    bool PhotoPath(int16_t position, std::string& path) const;
    // Loads the position's photo into the page's photo slot; false when the
    // position shows no photo or the file gives no picture.
    bool ChoosePhoto(int16_t position, Pane& page, bool relayout) const;

    // The cache record of the entry of an item index, -1 when none.
    int32_t PictureKey(int32_t item) const;

private:
    struct ThumbnailEntry {
        int16_t item = -1;
        int32_t key = -1;
        std::shared_ptr<const ThumbnailPixels> pixels;
        bool pending = false;
    };
    const ThumbnailEntry* EntryAt(int16_t position) const;

    std::unique_ptr<std::vector<ThumbnailEntry>> fThumbnails;
    ThumbnailCache* fCache;
};

// Shows one tab position at a point.
class TabPictureVisual : public MMPointBasedVisual {
public:
    // Frame colour of a pending thumbnail.
    static constexpr uint8_t kPendingFrame = 255;

    TabPictureVisual(const TabPicture& picture, MMShortPoint position, int16_t layer);
    // Shows another picture; redraws the old and the new box.
    void SetPicture(const TabPicture& picture);
    const TabPicture& Picture() const { return fPicture; }

    MMShortBox Bounds() const override;
    MMShortBox HitBox() const override { return Bounds(); }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    TabPicture fPicture;
    MMPictureHandle fHandle;
};

} // namespace tavik
