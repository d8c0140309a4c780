#include "project/PhotoTable.h"

#include "engine/MMPhotoImage.h"
#include "engine/UUChunkStream.h"
#include "foundation/UUStream.h"
#include "project/RequiredResourceManager.h"

#include <utility>

namespace {

CookieData::DefaultMaker& DefaultMakerSlot() {
    static CookieData::DefaultMaker sMaker;
    return sMaker;
}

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
    const DefaultMaker& maker = DefaultMakerSlot();
    if (maker) {
        UUOwned<CookieData> made = maker(key, slot);
        if (made.IsSet()) return made;
    }
    // FIXME: the default photo and shape of a slot come from the photo
    // classes (their art lists and default photo table); until those exist
    // a default entry shows nothing.
    return UUOwned<CookieData>(new CookieData(UUOwned<MMPhotoImage>(), -1, UUBox::UUBoxBaseZero(),
                                              UUBox::UUBoxBaseZero()));
}

void CookieData::SetDefaultMaker(DefaultMaker maker) {
    DefaultMakerSlot() = std::move(maker);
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
