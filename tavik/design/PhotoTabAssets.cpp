/*
 * Keeps one entry per photo of the cache's current folder and answers a tab's questions by turning
 * a visible position into an entry. Reload must succeed before positions show anything; it builds
 * the list aside and publishes it with its count at the end. SetThumbnail later swaps single
 * entries as pixels arrive. What Picture returns shares an entry's pixels and is handed to
 * TabPictureVisual, which measures and draws it.
 */
#include "tavik/design/PhotoTabAssets.h"

#include "tavik/engine/MMPicture.h"
#include "tavik/pages/Pane.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavik {

PhotoTabAssets::PhotoTabAssets(ThumbnailCache* cache, int16_t visibleCount)
    : TabAssets(visibleCount), fCache(cache) {}

PhotoTabAssets::~PhotoTabAssets() = default;

bool PhotoTabAssets::IsValid() const { return fThumbnails != nullptr; }

// The size test dereferences fThumbnails, so this relies on EntryOfPosition answering a negative
// entry while there are no entries. The pointer is good only until the next Reload, which frees
// the whole list.
const PhotoTabAssets::ThumbnailEntry* PhotoTabAssets::EntryAt(int16_t position) const {
    const int32_t entry = EntryOfPosition(position);
    if (entry < 0 || static_cast<size_t>(entry) >= fThumbnails->size()) return nullptr;
    return &(*fThumbnails)[static_cast<size_t>(entry)];
}

TabPicture PhotoTabAssets::Picture(int16_t position) const {
    TabPicture picture;
    if (const ThumbnailEntry* entry = EntryAt(position)) {
        picture.fThumbnail = entry->pixels;
        picture.fPending = entry->pending;
    }
    return picture;
}

int16_t PhotoTabAssets::ItemIndex(int16_t position) const {
    const ThumbnailEntry* entry = EntryAt(position);
    return entry != nullptr ? entry->item : int16_t{-1};
}

// The old entries go first, so every failure return leaves the tab not valid, with a count of 0.
bool PhotoTabAssets::Reload() {
    // 1.
    fThumbnails.reset();
    SetCount(0);
    // 2.
    if (fCache == nullptr) return false;
    const int32_t n = std::min(fCache->Count(), int32_t{kThumbnailRecords});
    if (n <= 0) return false;
    // 3.
    std::unique_ptr<std::vector<ThumbnailEntry>> entries(new (std::nothrow) std::vector<ThumbnailEntry>());
    if (!entries) return false;
    entries->resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        ThumbnailEntry& entry = (*entries)[static_cast<size_t>(i)];
        // An entry's item equals its index in the vector, which is why SetThumbnail and PictureKey
        // can index by item directly.
        entry.item = static_cast<int16_t>(i);
        entry.key = fCache->RecordIndexOf(static_cast<int16_t>(i));
        auto pixels = std::make_shared<ThumbnailPixels>();
        switch (fCache->GetThumbnail(i, pixels->data())) {
        case ThumbnailCache::Thumbnail::kPicture: entry.pixels = std::move(pixels); break;
        case ThumbnailCache::Thumbnail::kPlaceholder: entry.pending = true; break;
        // With neither pixels nor the pending mark the entry still counts as a position, but it
        // draws nothing and has an empty box.
        case ThumbnailCache::Thumbnail::kNone: break;
        }
    }
    fThumbnails = std::move(entries);
    SetCount(static_cast<int16_t>(n));
    return true;
}

void PhotoTabAssets::SetThumbnail(int32_t item, const uint8_t* pixels) {
    if (!IsValid() || item < 0 || item >= Count() || static_cast<size_t>(item) >= fThumbnails->size()) return;
    ThumbnailEntry& entry = (*fThumbnails)[static_cast<size_t>(item)];
    entry.key = fCache != nullptr ? fCache->RecordIndexOf(static_cast<int16_t>(item)) : -1;
    if (pixels == nullptr) {
        entry.pixels.reset();
        entry.pending = true;
        return;
    }
    // A fresh buffer replaces the old one instead of being written over it, so a visual still
    // holding the earlier pixels keeps them unchanged until it is given a new picture.
    auto copy = std::make_shared<ThumbnailPixels>();
    std::memcpy(copy->data(), pixels, copy->size());
    entry.pixels = std::move(copy);
    entry.pending = false;
}

int32_t PhotoTabAssets::PictureKey(int32_t item) const {
    if (!IsValid() || item < 0 || static_cast<size_t>(item) >= fThumbnails->size()) return -1;
    return (*fThumbnails)[static_cast<size_t>(item)].key;
}

bool PhotoTabAssets::PhotoPath(int16_t position, std::string& path) const {
    const ThumbnailEntry* entry = EntryAt(position);
    if (entry == nullptr || fCache == nullptr) return false;
    std::string folder;
    std::string name;
    if (!fCache->GetFile(entry->item, folder, name) || name.empty()) return false;
    // Folder "a/b" and name "c" give "a/b/c"; an empty folder leaves the name alone, without a
    // leading slash.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    path = folder + name;
    return true;
}

bool PhotoTabAssets::ChoosePhoto(int16_t position, Pane& page, bool relayout) const {
    std::string path;
    if (!PhotoPath(position, path)) return false;
    return page.SetPhotoFromFile(kPhotoSlot, path, relayout);
}

// --- TabPictureVisual ------------------------------------------------------------------------------

TabPictureVisual::TabPictureVisual(const TabPicture& picture, MMShortPoint position, int16_t layer)
    : MMPointBasedVisual(position, layer), fPicture(picture),
      fHandle(MMPictureHandle::MMPictureHandleFromID(picture.fPictureID)) {}

void TabPictureVisual::SetPicture(const TabPicture& picture) {
    // Bounds is worked out from fPicture and fHandle, so the old box has to be invalidated before
    // either changes.
    Invalidate();
    fPicture = picture;
    fHandle = MMPictureHandle::MMPictureHandleFromID(picture.fPictureID);
    Invalidate();
}

MMShortBox TabPictureVisual::Bounds() const {
    const MMShortPoint at = Position();
    int16_t width = 0;
    int16_t height = 0;
    // The cases are tested in the same order as in DrawContent, so box and drawing agree. A
    // thumbnail at (10, 20) gives (10, 20, 110, 120).
    if (fPicture.fThumbnail || fPicture.fPending) {
        width = height = static_cast<int16_t>(kThumbnailSide);
    } else if (fPicture.fPictureID != -1) {
        fHandle.Size(width, height);
    }
    return MMShortBox{at.x, at.y, static_cast<int16_t>(at.x + width), static_cast<int16_t>(at.y + height)};
}

void TabPictureVisual::DrawContent(MMArtist& artist) {
    const MMShortPoint at = Position();
    if (fPicture.fThumbnail) {
        MMPixelMap map;
        map.width = static_cast<int16_t>(kThumbnailSide);
        map.height = static_cast<int16_t>(kThumbnailSide);
        // The picture only reads its rows.
        map.topRow = const_cast<uint8_t*>(fPicture.fThumbnail->data());
        // The rows lie one after another without padding, so the stride is the width. The map only
        // points into the pixels that fPicture keeps alive during the call.
        map.stride = static_cast<int16_t>(kThumbnailSide);
        const MMRawPicture picture(map, true);
        artist.DrawPicture(picture, at, nullptr);
    } else if (fPicture.fPending) {
        artist.FrameBox(Bounds(), kPendingFrame);
    } else if (fPicture.fPictureID != -1) {
        artist.DrawPicture(fHandle, at, nullptr);
    }
}

} // namespace tavik
