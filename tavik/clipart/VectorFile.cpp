/*
 * Opens an indexed clip-art file, serves its pictures through a one-picture cache and hands them
 * to the CGM drawer. Open checks the header and reads the whole index into memory; Picture then
 * answers from the cache or has LoadPicture check the entry and read the block. A VectorPicture
 * holds just an index and reaches the data through the global file, so that file must be open and
 * set before anything is drawn. The block passed to the drawer belongs to the file's cache.
 */
#include "tavik/clipart/VectorFile.h"

#include "tavik/clipart/CGMDrawer.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMApplication.h"

#include <cstring>
#include <new>
#include <string>

namespace tavik {

namespace {

VectorFile* gVectorFile = nullptr;

} // namespace

// A failure at any step leaves fOpen false, so callers must test IsOpen instead of expecting an
// error from construction.
VectorFile::VectorFile() {
    MMApplication* application = MMApplication::Current();
    std::string name;
    UUDirectory folder;
    UUPathName diskName;
    if (application == nullptr || !application->FileListEntry(kStringVectorFile, 0, name) ||
        !application->FindDataFolder(name.c_str(), folder, diskName)) {
        return;
    }
    fOpen = Open(folder, diskName.Text());
}

VectorFile::VectorFile(const UUDirectory& folder, const char* name) { fOpen = Open(folder, name); }

VectorFile::~VectorFile() {
    // Clears the global only if it is this instance, so destroying a second file does not unhook
    // the one in use.
    if (gVectorFile == this) gVectorFile = nullptr;
    FreeCache();
    fFile.Close();
}

VectorFile* VectorFile::Global() { return gVectorFile; }

void VectorFile::SetGlobal(VectorFile* file) { gVectorFile = file; }

bool VectorFile::Open(const UUDirectory& folder, const char* name) {
    if (name == nullptr || !fFile.Open(folder, name, kUUFileModeRead)) return false;
    // Swapping must be on before the count and index are read, since they are stored big-endian.
    fFile.SetReadSwap(true);
    fFile.SetWriteSwap(true);
    int32_t size = -1;
    // Seeking to the end yields the size; a file shorter than 25 bytes cannot hold header and
    // count. The second seek returns to the start for the header.
    if (!fFile.Seek(0, kUUSeekEnd, &size) || size < kVectorFileIndexStart || !fFile.Seek(0, kUUSeekBegin)) {
        return false;
    }
    fFileSize = size;
    char header[kVectorFileHeaderBytes];
    int16_t count = 0;
    if (!fFile.ReadBytes(header, kVectorFileHeaderBytes) ||
        std::memcmp(header, kVectorFileHeader, kVectorFileHeaderBytes) != 0 || !fFile.ReadShorts(&count, 1)) {
        return false;
    }
    // The index must lie inside the file.
    if (count < 0 || int64_t{count} * kVectorFileEntryBytes > fFileSize - kVectorFileIndexStart) return false;
    std::vector<int32_t> values(static_cast<size_t>(count) * 2);
    if (count > 0 && !fFile.ReadLongs(values.data(), count * 2)) return false;
    fEntries.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) fEntries[static_cast<size_t>(i)] = VectorFileEntry{values[2 * i], values[2 * i + 1]};
    // Set once the entries are filled, so after a failed open the count is still 0 and Entry
    // answers empty entries.
    fCount = count;
    return true;
}

VectorFileEntry VectorFile::Entry(int32_t index) const {
    if (index < 0 || index >= fCount) return {};
    return fEntries[static_cast<size_t>(index)];
}

void VectorFile::FreeCache() {
    fCachedData.reset();
    fCachedLength = 0;
    fCachedIndex = -1;
}

const uint8_t* VectorFile::Picture(int32_t index, size_t& length) {
    length = 0;
    if (!fOpen) return nullptr;
    // The null test matters because the empty cache has index -1, which a request for -1 would
    // otherwise match.
    const uint8_t* data = index == fCachedIndex && fCachedData != nullptr ? fCachedData.get() : LoadPicture(index);
    if (data != nullptr) length = fCachedLength;
    return data;
}

const uint8_t* VectorFile::LoadPicture(int32_t index) {
    // The old block goes before the new index is even checked, so a failed request also ends the
    // life of the block handed out earlier.
    FreeCache();
    if (index < 0 || index >= fCount) return nullptr;
    const VectorFileEntry entry = fEntries[static_cast<size_t>(index)];
    const int64_t indexEnd = kVectorFileIndexStart + int64_t{fCount} * kVectorFileEntryBytes;
    // With two pictures the index ends at 25 + 16 = 41, so a smaller offset would point into the
    // header or index. The end is summed in 64 bits because offset plus length can pass the int32
    // range.
    if (entry.offset < indexEnd || entry.length <= 0 || entry.length > kMaxPictureBytes ||
        int64_t{entry.offset} + entry.length > fFileSize) {
        return nullptr;
    }
    // A failed read may leave the stream's error word set; clear it by the
    // seek's own rule (a seek on a stream in error does nothing).
    if (!fFile.IsGood()) fFile.SetError(kUUErrorNone);
    if (!fFile.Seek(entry.offset, kUUSeekBegin)) return nullptr;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(entry.length)]);
    if (block == nullptr) return nullptr;
    // Counted before the read, so a read that fails is included.
    ++fLoadCount;
    if (!fFile.ReadBytes(block.get(), entry.length)) return nullptr;
    // The cache is filled after a complete read; until then it stays empty and the next request
    // tries the file again.
    fCachedData = std::move(block);
    fCachedLength = static_cast<size_t>(entry.length);
    fCachedIndex = index;
    return fCachedData.get();
}

// --- VectorPicture ------------------------------------------------------------------------------------

void VectorPicture::DrawIntoArtist(MMArtist* artist, const plat::Box& destBox, const MMShortBox& clipBox, bool hflip,
                                   bool upright, int16_t angle, bool stretch, bool encodedTarget,
                                   bool whiteOut) const {
    VectorFile* file = VectorFile::Global();
    if (fIndex == -1 || artist == nullptr || file == nullptr || !file->IsOpen()) return;
    if (encodedTarget) {
        // The tint must be in place before drawing or copying uses the shades. An artist of
        // another type is left untinted, yet the drawer is still told the target is encoded.
        if (auto* encoded = dynamic_cast<EncodedArtist*>(artist)) encoded->SetTintForPicture(fIndex);
    }
    size_t length = 0;
    const uint8_t* data = file->Picture(fIndex, length);
    if (data == nullptr) return;
    CGMDrawer drawer(artist);
    drawer.SetStretch(stretch);
    drawer.Draw(data, length, destBox, clipBox, hflip, upright, angle, encodedTarget, whiteOut);
}

bool VectorPicture::DrawIntoDC(plat::DrawContext* dc, const plat::Box& destBox, const MMShortBox& clipBox, bool hflip,
                               bool upright, int16_t angle, bool stretch, bool whiteOut) const {
    VectorFile* file = VectorFile::Global();
    if (fIndex == -1 || dc == nullptr || file == nullptr || !file->IsOpen()) return false;
    size_t length = 0;
    const uint8_t* data = file->Picture(fIndex, length);
    if (data == nullptr) return false;
    CGMDrawer drawer(dc);
    drawer.SetStretch(stretch);
    // A drawing context never counts as an encoded target, so false is passed and no tint is
    // looked up.
    return drawer.Draw(data, length, destBox, clipBox, hflip, upright, angle, false, whiteOut);
}

} // namespace tavik
