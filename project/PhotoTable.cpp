#include "project/PhotoTable.h"

#include "engine/MMPhotoImage.h"
#include "engine/UUChunkStream.h"
#include "foundation/UUStream.h"
#include "engine/MMImageImport.h"
#include "engine/MMScriptFile.h"
#include "foundation/UUPath.h"
#include "framework/Application.h"
#include "project/AIParser.h"
#include "project/AssetClassInfo.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/RequiredResourceManager.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

const ContentCatalog* gDefaultsCatalog = nullptr;
// Set by SetSamplePhotosFolder; unset: the program folder's.
UUDirectory gSamplePhotosFolder;

// The sample disc's folder of default photos, under the program's folder.
constexpr char kSamplePhotosFolderName[] = "Photos";

// The least bytes of one group in the body: its key and slot count.
constexpr int32_t kGroupHeadBytes = 8;
// The fields of a used slot before its photo: shape id and two boxes.
constexpr int32_t kUsedSlotFieldBytes = 4 + 16 + 16;

// Bytes from the stream's position to the chunk's end; negative when the
// stream stands past it or is in error.
int64_t BytesLeftIn(UURandomAccessStream& stream, const UUChunkReader& chunk) {
    const int32_t position = stream.Tell();
    return position < 0 ? -1 : chunk.End() - position;
}

} // namespace

// --- CookieData -------------------------------------------------------------------------------

CookieData::CookieData(UUOwned<MMPhotoImage> photo, int32_t shapeID, const UUBox& cropBox, const UUBox& photoBox)
    : fPhoto(photo), fShapeID(shapeID), fCropBox(cropBox), fPhotoBox(photoBox) {}

CookieData::~CookieData() = default;

UUOwned<CookieData> CookieData::MakeDefault(int32_t key, int32_t slot) {
    return MakeDefault(gDefaultsCatalog, key, slot);
}

UUOwned<CookieData> CookieData::MakeDefault(const ContentCatalog* catalog, int32_t key, int32_t slot) {
    const AssetClassInfoBase* found = catalog != nullptr ? catalog->FindAssetClass(key) : nullptr;
    const auto* photoClass = dynamic_cast<const AIAssetClassInfoBase*>(found);

    // The row of the slot; a table without it (or too narrow for its
    // cells) names no photo and no shape.
    const MMScriptTable table(kDefaultPhotoTableID);
    const bool hasRow = slot >= 0 && slot < table.RowCount() &&
                        table.RowWidth() >= kDefaultPhotoShapeColumn + 2;
    const char* name = hasRow ? table.StringAt(slot, kDefaultPhotoNameColumn) : "";
    const int32_t shapeIndex = hasRow ? static_cast<int16_t>(table.UShortAt(slot, kDefaultPhotoShapeColumn)) : -1;

    UUOwned<MMPhotoImage> photo;
    if (IsPlainPhotoName(name)) {
        UUDirectory folders[2];
        const int32_t count = DefaultPhotoFolders(folders);
        for (int32_t i = 0; i < count && !photo.IsSet(); ++i) {
            UUOwned<MMPhotoImage> loaded = LoadImageFile(folders[i], name);
            if (loaded.IsSet() && loaded->HasImage()) photo = loaded;
        }
    }
    if (!photo.IsSet()) photo = MakeBuiltInPhoto();

    const int32_t shapeID = photoClass != nullptr ? photoClass->BlobAt(shapeIndex).fBlobID : -1;
    UUBox cropBox = UUBox::UUBoxBaseZero();
    AIBlob blob;
    if (shapeID != -1 && blob.Load(shapeID)) {
        const std::unique_ptr<AIInfo> info = GrabAIInfo(blob.Words(), true);
        if (info) cropBox = info->LayerBounds(kClipLayerName);
    }
    UUBox photoBox = cropBox;
    if (photo.IsSet() && photo->HasImage()) FitBoxToAspectPhoto(photoBox, photo->Bounds().Size());
    return UUOwned<CookieData>(new CookieData(photo, shapeID, cropBox, photoBox));
}

void CookieData::SetDefaultsCatalog(const ContentCatalog* catalog) {
    gDefaultsCatalog = catalog;
}

const ContentCatalog* CookieData::DefaultsCatalog() {
    return gDefaultsCatalog;
}

int32_t CookieData::DefaultPhotoFolders(UUDirectory folders[2]) {
    int32_t count = 0;
    auto* application = Application::Current();
    if (application != nullptr && application->EnsurePhotosFolder(folders[count])) ++count;
    if (gSamplePhotosFolder.IsSet()) {
        folders[count++] = gSamplePhotosFolder;
    } else {
        UUDirectory program;
        if (UUGetProgramDirectory(program) && UUMakeSubdirectoryPath(program, kSamplePhotosFolderName, folders[count]))
            ++count;
    }
    return count;
}

void CookieData::SetSamplePhotosFolder(const UUDirectory* folder) {
    if (folder != nullptr) {
        gSamplePhotosFolder = *folder;
    } else {
        gSamplePhotosFolder.Clear();
    }
}

bool CookieData::IsPlainPhotoName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strstr(name, "..") == nullptr;
}

// Sky above, a green hill below, a sun: the rows are filled bottom-up as
// photos keep them (memory row 0 is the picture's bottom row).
UUOwned<MMPhotoImage> CookieData::MakeBuiltInPhoto() {
    constexpr int32_t n = kBuiltInPhotoSize;
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(UUBox(0, 0, n, n), kMMDepth24);
    if (!bitmap.IsSet()) return UUOwned<MMPhotoImage>();
    for (int32_t row = 0; row < n; ++row) {
        const int32_t y = n - 1 - row; // from the picture's top
        for (int32_t x = 0; x < n; ++x) {
            const int32_t dx = x - 36, dy = y - 12;
            const int32_t hill = 32 + (x - 25) * (x - 25) / 60;
            uint8_t r = 120, g = 180, b = 240; // sky
            if (dx * dx + dy * dy <= 36) {
                r = 255, g = 210, b = 60; // sun
            } else if (y >= hill) {
                r = 70, g = static_cast<uint8_t>(150 - (y - hill)), b = 60; // hill
            }
            uint8_t* pixel = bitmap->PixelAddress(x, row);
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
        }
    }
    return UUOwned<MMPhotoImage>(new MMPhotoImage(std::move(bitmap), UUOwned<MMPalette256>()));
}

UUDelta CookieData::ShapeBounds() const {
    AIBlob blob;
    if (fShapeID == -1 || !blob.Load(fShapeID)) return UUDelta(1, 1);
    const std::unique_ptr<AIInfo> info = GrabAIInfo(blob.Words(), false);
    if (!info) return UUDelta(1, 1);
    return info->Bounds().Size();
}

// --- GroupedCookieData ------------------------------------------------------------------------

GroupedCookieData::GroupedCookieData(int32_t key) : fKey(key) {}

GroupedCookieData::~GroupedCookieData() = default;

UUOwned<GroupedCookieData> GroupedCookieData::MakeDefault(int32_t key) {
    UUOwned<GroupedCookieData> group(new GroupedCookieData(key));
    for (int32_t slot = 0; slot < kSlotCount; ++slot) group->SetEntry(slot, CookieData::MakeDefault(key, slot));
    return group;
}

bool GroupedCookieData::IsUsed(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount && fUsed[slot] != 0;
}

void GroupedCookieData::SetUsed(int32_t slot, bool used) {
    if (slot >= 0 && slot < kSlotCount) fUsed[slot] = used ? 1 : 0;
}

CookieData* GroupedCookieData::Entry(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? fEntries[slot].Get() : nullptr;
}

void GroupedCookieData::SetEntry(int32_t slot, UUOwned<CookieData> entry) {
    if (slot >= 0 && slot < kSlotCount) fEntries[slot] = entry;
}

// --- PhotoTable -------------------------------------------------------------------------------

PhotoTable::~PhotoTable() = default;

PhotoTable& PhotoTable::Groups() {
    static PhotoTable sGroups;
    return sGroups;
}

GroupedCookieData* PhotoTable::FindGroup(int32_t key) const {
    for (auto it = fGroups.Begin(); it != fGroups.End(); ++it) {
        if ((*it.Value())->Key() == key) return it.Value()->Get();
    }
    return nullptr;
}

void PhotoTable::AddPhotoGroup(int32_t key) {
    if (FindGroup(key) == nullptr) fGroups.PushBack(GroupedCookieData::MakeDefault(key));
}

CookieData* PhotoTable::FindPhoto(int32_t key, int32_t slot) const {
    const GroupedCookieData* group = FindGroup(key);
    return group != nullptr ? group->Entry(slot) : nullptr;
}

void PhotoTable::SetPhoto(int32_t key, int32_t slot, UUOwned<CookieData> entry) {
    GroupedCookieData* group = FindGroup(key);
    if (group == nullptr || slot < 0 || slot >= GroupedCookieData::kSlotCount) return; // entry deleted here
    group->SetEntry(slot, entry);
    group->SetUsed(slot, true);
}

void PhotoTable::Clear() {
    fGroups.Clear();
}

void PhotoTable::Swap(PhotoTable& other) {
    if (&other == this) return;
    UUList<UUOwned<GroupedCookieData>> mine;
    mine.SpliceAll(mine.End(), fGroups);
    fGroups.SpliceAll(fGroups.End(), other.fGroups);
    other.fGroups.SpliceAll(other.fGroups.End(), mine);
}

bool PhotoTable::SavePhotos(UURandomAccessStream& stream, const RequiredResourceManager& table) const {
    UUChunkWriter chunk;
    chunk.Begin(stream, kPhotoTableChunkId);
    const int32_t groupCount = fGroups.Count();
    stream.WriteLongs(&groupCount, 1);
    chunk.BeginData();
    for (auto it = fGroups.Begin(); it != fGroups.End(); ++it) {
        const GroupedCookieData& group = **it.Value();
        const int32_t key = group.Key();
        // The reader numbers slots by their place in the file: the slots up
        // to the last entry are all written, an emptied one as unused (it
        // reads back as its default), so none behind it moves forward.
        int32_t slotCount = 0;
        for (int32_t slot = 0; slot < GroupedCookieData::kSlotCount; ++slot)
            if (group.Entry(slot) != nullptr) slotCount = slot + 1;
        stream.WriteLongs(&key, 1);
        stream.WriteLongs(&slotCount, 1);
        for (int32_t slot = 0; slot < slotCount; ++slot) {
            const CookieData* entry = group.Entry(slot);
            // A photo the user chose but no asset of this project shows is
            // not the project's: it is left out.
            const uint8_t used = entry != nullptr && group.IsUsed(slot) && table.UsesPhoto(key, slot) ? 1 : 0;
            stream.WriteBytes(&used, 1);
            if (used == 0) continue;
            const int32_t shapeID = entry->ShapeID();
            stream.WriteLongs(&shapeID, 1);
            UUWriteBoxes(stream, &entry->CropBox(), 1);
            UUWriteBoxes(stream, &entry->PhotoBox(), 1);
            const MMPhotoImage* photo = entry->Photo();
            // A photo that cannot be stored (its bounds beyond the stored
            // form's) fails the save rather than leave a record cut short.
            if (photo != nullptr ? !photo->Write(stream) : !MMPhotoImage().Write(stream)) {
                if (stream.IsGood()) stream.SetError(kUUErrorMemory);
            }
        }
    }
    const bool good = stream.IsGood();
    chunk.End();
    return good && stream.IsGood();
}

bool PhotoTable::LoadPhotos(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kPhotoTableChunkId, parent)) {
        // Another chunk (the table is missing) is the next reader's.
        if (stream.IsGood()) stream.Seek(chunk.Start(), kUUSeekBegin);
        return false;
    }
    int32_t groupCount = 0;
    chunk.ReadHeaderLongs(&groupCount, 1, 0);
    chunk.SeekData();
    bool intact = stream.IsGood() && groupCount >= 0 && groupCount <= BytesLeftIn(stream, chunk) / kGroupHeadBytes;
    for (int32_t g = 0; intact && g < groupCount; ++g) {
        int32_t head[2] = {0, 0};
        if (!stream.ReadLongs(head, 2)) {
            intact = false;
            break;
        }
        const int32_t key = head[0];
        const int32_t slotCount = head[1];
        // Every group this program writes has four slots; a group naming
        // more (or fewer than none) is not ours to guess at.
        if (slotCount < 0 || slotCount > GroupedCookieData::kSlotCount) {
            intact = false;
            break;
        }
        UUOwned<GroupedCookieData> group(new GroupedCookieData(key));
        for (int32_t slot = 0; intact && slot < slotCount; ++slot) {
            uint8_t used = 0;
            if (!stream.ReadBytes(&used, 1)) {
                intact = false;
                break;
            }
            if (used == 0) {
                group->SetEntry(slot, CookieData::MakeDefault(key, slot));
                continue;
            }
            int32_t shapeID = -1;
            UUBox boxes[2] = {UUBox::UUBoxBaseZero(), UUBox::UUBoxBaseZero()};
            UUOwned<MMPhotoImage> photo(new MMPhotoImage());
            if (BytesLeftIn(stream, chunk) < kUsedSlotFieldBytes || !stream.ReadLongs(&shapeID, 1) ||
                !UUReadBoxes(stream, boxes, 2) || !photo->Read(stream) || BytesLeftIn(stream, chunk) < 0) {
                intact = false;
                break;
            }
            group->SetEntry(slot, UUOwned<CookieData>(new CookieData(photo, shapeID, boxes[0], boxes[1])));
            group->SetUsed(slot, true);
        }
        if (!intact) break;
        // Slots the file does not name hold their defaults, so that every
        // group has its four entries.
        for (int32_t slot = slotCount; slot < GroupedCookieData::kSlotCount; ++slot)
            group->SetEntry(slot, CookieData::MakeDefault(key, slot));
        fGroups.PushBack(group);
    }
    if (!intact) {
        // The chunk's own head was sound: the rest of the file lies behind
        // it, whatever broke inside.
        stream.SetError(kUUErrorNone);
    }
    chunk.Skip();
    return intact && stream.IsGood();
}
