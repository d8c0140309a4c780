#pragma once
// The photos users put into shapes, and their place in the project file.
//
// Photos shown by photo-in-shape assets do not live in the assets: each
// photo asset class has one photo group (GroupedCookieData) of four slots,
// and an asset names its group by its class key and a slot by index; several
// assets may show one slot. A slot holds one photo entry (CookieData): the
// photo, the shape art it is shown in and the two boxes that place it there.
// The groups live in one process-wide photo table (PhotoTable::Groups()),
// which outlives projects: a new project adds only the groups it lacks, so a
// photo chosen in one project shows again in the next one of the same run.
// A new group's slots hold their default entries: slot i's photo and shape
// are named by row i of the default photo table (script table 17), the
// photo read from the user's photos folder or the sample disc's, the shape
// from the photo class's art list, the crop box from the shape's "Clip"
// layer (CookieData::MakeDefault).
//
// Chunk 9 of the project file holds the table (little-endian):
//   header  int32 group count
//   body    per group: int32 key, int32 slot count n (0 to 4), then n slot
//           records: byte used; when 1: int32 shape id, crop box and photo
//           box (4 x int32 each), the photo's stored form (MMPhotoImage).
// Only slots the saved project uses (RequiredResourceManager::UsesPhoto) are
// written with their photo; the others are written as 0 and read back as
// the slot's default entry.
//
// Threads: the stage thread only; no locks.
// Ownership: the table owns its groups, a group its four entries, an entry
// its photo. Entries are handed over in owning pointers.

#include "engine/UUBox.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class ContentCatalog;
class MMPhotoImage;
class UUDirectory;
class RequiredResourceManager;
class UUChunkReader;
class UURandomAccessStream;

// The chunk id of the photo table in a project file.
inline constexpr int32_t kPhotoTableChunkId = 9;
// The default photo table (a script table): row i describes slot i's default
// entry, a text at byte 0 (the photo's file name in a photos folder) and an
// int16 at byte 4 (the index of the shape in the photo class's art list).
inline constexpr int32_t kDefaultPhotoTableID = 17;
inline constexpr int32_t kDefaultPhotoNameColumn = 0;
inline constexpr int32_t kDefaultPhotoShapeColumn = 4;
// The layer of a shape's art that is the photo's window: never painted over
// the photo, its bounds are a default entry's crop box.
inline constexpr char kClipLayerName[] = "Clip";

// One photo entry.
class CookieData {
public:
    // The built-in photo a slot shows when its default photo file cannot be
    // read: 50 x 50 pixels, 24-bit.
    static constexpr int32_t kBuiltInPhotoSize = 50;

    // Takes the photo (may be empty). shapeID is the blob id of the shape's
    // vector art (-1: no shape); both boxes are in the art's coordinates.
    CookieData(UUOwned<MMPhotoImage> photo, int32_t shapeID, const UUBox& cropBox, const UUBox& photoBox);
    ~CookieData();
    CookieData(const CookieData&) = delete;
    CookieData& operator=(const CookieData&) = delete;

    // The default entry of the slot of the photo class key, made with the
    // catalog set by SetDefaultsCatalog (see the overload).
    static UUOwned<CookieData> MakeDefault(int32_t key, int32_t slot);
    // The default entry of the slot of the photo class key: the photo whose
    // file name is row `slot` of the default photo table
    // (kDefaultPhotoTableID), read from the first photos folder that has it
    // (DefaultPhotoFolders), else the built-in photo; the shape is the entry
    // of the class's art list that the row names (-1 when the catalog, the
    // class, the row or the entry is missing); the crop box is the bounds of
    // the shape's "Clip" layer (all zero without one: the photo is hidden);
    // the photo box covers the crop box with the photo's proportions.
    static UUOwned<CookieData> MakeDefault(const ContentCatalog* catalog, int32_t key, int32_t slot);
    // Sets (null: clears) the catalog whose photo classes the default
    // entries come from. The caller keeps the catalog alive while it is set.
    static void SetDefaultsCatalog(const ContentCatalog* catalog);
    static const ContentCatalog* DefaultsCatalog();
    // The folders searched for default photos, in order: the user's photos
    // folder (when the program has one), then the sample photos folder
    // (SetSamplePhotosFolder, else "Photos" in the program's folder, where
    // the sample disc's default photos lie). Answers how many were put into
    // folders (at most 2).
    static int32_t DefaultPhotoFolders(UUDirectory folders[2]);
    // Sets (null: back to the program folder's) the sample photos folder.
    static void SetSamplePhotosFolder(const UUDirectory* folder);
    // A name the default photo table may give: not empty, no path separator
    // (either slash) and no "..". Anything else would read outside the
    // photos folder and is refused.
    static bool IsPlainPhotoName(const char* name);
    // The built-in photo (kBuiltInPhotoSize square, 24-bit): a small
    // landscape, so that a missing default still looks like a picture.
    static UUOwned<MMPhotoImage> MakeBuiltInPhoto();

    MMPhotoImage* Photo() const { return fPhoto.Get(); }
    int32_t ShapeID() const { return fShapeID; }
    const UUBox& CropBox() const { return fCropBox; }
    const UUBox& PhotoBox() const { return fPhotoBox; }
    // The width and height of the shape art's bounds; (1, 1) without a shape
    // or when the art does not load or yields no information.
    UUDelta ShapeBounds() const;

private:
    UUOwned<MMPhotoImage> fPhoto;
    int32_t fShapeID;
    UUBox fCropBox;
    UUBox fPhotoBox;
};

// One photo group: the four slots of a photo asset class.
class GroupedCookieData {
public:
    static constexpr int32_t kSlotCount = 4;

    // The key, no slot used, no entries.
    explicit GroupedCookieData(int32_t key);
    ~GroupedCookieData();
    GroupedCookieData(const GroupedCookieData&) = delete;
    GroupedCookieData& operator=(const GroupedCookieData&) = delete;

    // A group of the key whose four slots hold their default entries, none
    // used.
    static UUOwned<GroupedCookieData> MakeDefault(int32_t key);

    int32_t Key() const { return fKey; }
    // False for a slot outside 0 to 3.
    bool IsUsed(int32_t slot) const;
    void SetUsed(int32_t slot, bool used);
    // The slot's entry; null for a slot outside 0 to 3 or without entry.
    CookieData* Entry(int32_t slot) const;
    // The slot takes the entry (the previous one is deleted); nothing for a
    // slot outside 0 to 3 (the entry is then deleted).
    void SetEntry(int32_t slot, UUOwned<CookieData> entry);

private:
    int32_t fKey;
    uint8_t fUsed[kSlotCount] = {};
    UUOwned<CookieData> fEntries[kSlotCount];
};

class PhotoTable {
public:
    PhotoTable() = default;
    ~PhotoTable();
    PhotoTable(const PhotoTable&) = delete;
    PhotoTable& operator=(const PhotoTable&) = delete;

    // The process-wide table, empty at first.
    static PhotoTable& Groups();

    // Appends a default group for the key unless a group has it.
    void AddPhotoGroup(int32_t key);
    // The slot's entry in the first group with the key; null when no group
    // has the key or the slot is outside 0 to 3.
    CookieData* FindPhoto(int32_t key, int32_t slot) const;
    // In the first group with the key the slot takes the entry and is marked
    // used; when no group has the key (or the slot is outside 0 to 3) the
    // entry is deleted and nothing changes.
    void SetPhoto(int32_t key, int32_t slot, UUOwned<CookieData> entry);
    // The first group with the key; null when none has it.
    GroupedCookieData* FindGroup(int32_t key) const;
    int32_t GroupCount() const { return fGroups.Count(); }

    // Deletes every group.
    void Clear();
    // Exchanges the groups of the two tables.
    void Swap(PhotoTable& other);

    // Writes chunk 9 at the stream's position with the slots the project
    // uses (table). Answers the stream's state.
    bool SavePhotos(UURandomAccessStream& stream, const RequiredResourceManager& table) const;
    // Reads chunk 9 at the stream's position (parent: the chunk whose body
    // holds it) and appends its groups, and leaves the stream behind the
    // chunk. False when the chunk is damaged: a group of more than four
    // slots, a photo or a box that cannot be read or runs past the chunk, a
    // count that the chunk cannot hold. The groups read before the damage
    // stay; the stream is good again and behind the chunk whenever the
    // chunk's own head could be read. A chunk of another id is no table: it
    // is left unread (false).
    bool LoadPhotos(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);

private:
    UUList<UUOwned<GroupedCookieData>> fGroups;
};
