/*
 * Loads first-generation picture entries into a heap, validates them and hands them to artists
 * through picture handles. A handle asks its collection for a View, which loads the entry if
 * needed, parses its header and points into the heap block; size, pixel and blit calls work from
 * that View. Four registry slots, filled by the loader, own the collections, and an id's
 * collection bits select the slot. The generated collection replaces the file read with a copy
 * from bytes it keeps, so its entries pass through the same checks.
 */
#include "tavik/engine/MMPictureCollection.h"

#include "tavik/engine/MMPixelSpans.h"
#include "tavik/engine/MMRunLengthPicture.h"

#include <array>
#include <climits>
#include <cstring>

namespace tavik {

namespace {

std::array<std::unique_ptr<MMPictureCollection>, 4>& Collections() {
    static std::array<std::unique_ptr<MMPictureCollection>, 4> collections;
    return collections;
}

} // namespace

// The base class is initialised first, so it can still read file before the move. fChecked is
// declared after fFile and must ask fFile, because file is empty by then.
MMPictureCollection::MMPictureCollection(std::unique_ptr<FirstGenResourceFile> file)
    : MMResourceCollection("picture heap", file->EntryCount()), fFile(std::move(file)),
      fChecked(static_cast<size_t>(fFile->EntryCount()), 0) {}

MMPictureCollection::MMPictureCollection(int32_t entryCount)
    : MMResourceCollection("picture heap", entryCount), fChecked(static_cast<size_t>(entryCount), 0) {}

MMPictureCollection::~MMPictureCollection() {
    if (fFile) fFile->CloseIfOpen();
}

bool MMPictureCollection::Load(int32_t entry) {
    if (entry < 0 || entry >= EntryCount()) {
        return false;
    }
    if (Heap().IsLoaded(entry)) {
        return true;
    }
    const int32_t size = fFile->EntrySize(entry);
    void* block = Heap().Allocate(entry, size);
    // A failed read unloads the block, or IsLoaded would report half-filled bytes as a good entry
    // next time.
    if (block == nullptr || !fFile->ReadEntryPart(entry, 0, block, size)) {
        Heap().Unload(entry);
        return false;
    }
    return true;
}

// Pointers in the view lead into the heap block and hold only while the entry stays loaded. A
// failed load leaves fChecked alone, so a later call tries again; a failed check does not.
bool MMPictureCollection::ViewOf(int32_t entry, View& view) {
    if (entry < 0 || entry >= EntryCount() || fChecked[static_cast<size_t>(entry)] < 0 || !Load(entry)) {
        return false;
    }
    auto* bytes = static_cast<const uint8_t*>(Heap().Lock(entry));
    if (bytes == nullptr) {
        return false;
    }
    // The block stays where it is while it is loaded; the lock only stamps
    // its use.
    Heap().Unlock(entry);
    const auto size = static_cast<size_t>(Heap().Size(entry));
    // Generated entries have no file and are read as little-endian.
    const bool bigEndian = fFile && fFile->Stream().SwapBytes();
    bool good = size >= static_cast<size_t>(kPictureHeaderBytes);
    if (good) {
        const uint16_t width = ReadU16(bytes, bigEndian);
        const uint16_t height = ReadU16(bytes + 2, bigEndian);
        view.flags = ReadU16(bytes + 4, bigEndian);
        size_t offset = kPictureHeaderBytes;
        // Tested while still unsigned: 0x8000 would turn negative as an int16_t.
        good = width <= 0x7FFF && height <= 0x7FFF;
        view.width = static_cast<int16_t>(width);
        view.height = static_cast<int16_t>(height);
        view.colors = nullptr;
        if (good && (view.flags & kPictureHasColors) != 0) {
            // The subtraction cannot wrap, as size is at least the 6 header bytes here.
            good = size - offset >= static_cast<size_t>(kColorTableBytes);
            if (good) {
                // Colour entries are bytes (blue, green, red, 0): no byte order.
                view.colors = reinterpret_cast<const MMColorEntry*>(bytes + offset);
                offset += kColorTableBytes;
            }
        }
        view.pixels = bytes + offset;
        view.pixelBytes = good ? size - offset : 0;
        if (good) {
            if ((view.flags & kPictureRowEncoded) != 0) {
                // The encoded block states its own size, which must agree with the header, since
                // Size reports the header's while the blit is given just the block.
                good = IsValidRunLengthPicture(view.pixels, view.pixelBytes) &&
                       RunLengthWidth(view.pixels) == view.width && RunLengthHeight(view.pixels) == view.height;
            } else {
                // A 320 x 200 raw picture needs 64000 bytes after the header and any colour table;
                // extra bytes are accepted.
                good = view.pixelBytes >= size_t{width} * height;
            }
        }
    }
    // Only -1 matters to later calls: it refuses the entry before loading, while a good entry is
    // parsed again to fill the view.
    fChecked[static_cast<size_t>(entry)] = good ? 1 : -1;
    return good;
}

MMGeneratedPictureCollection::MMGeneratedPictureCollection(int32_t capacity) : MMPictureCollection(capacity) {}

int32_t MMGeneratedPictureCollection::Add(std::vector<uint8_t> entry) {
    if (entry.empty() || entry.size() > static_cast<size_t>(INT32_MAX) ||
        fEntries.size() >= static_cast<size_t>(EntryCount())) {
        return -1;
    }
    fEntries.push_back(std::move(entry));
    return static_cast<int32_t>(fEntries.size()) - 1;
}

bool MMGeneratedPictureCollection::Load(int32_t entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= fEntries.size()) {
        return false;
    }
    if (Heap().IsLoaded(entry)) {
        return true;
    }
    // The kept bytes are the source for reloading, so an entry the heap has dropped can be filled
    // again.
    const std::vector<uint8_t>& bytes = fEntries[static_cast<size_t>(entry)];
    void* block = Heap().Allocate(entry, static_cast<int32_t>(bytes.size()));
    if (block == nullptr) {
        return false;
    }
    std::memcpy(block, bytes.data(), bytes.size());
    return true;
}

MMGeneratedPictureCollection* MMPictureLoader::OpenGenerated(int32_t number, int32_t capacity) {
    if (number < 0 || number > 3 || capacity < 1 || capacity > 0x3FFF) {
        return nullptr;
    }
    auto collection = std::make_unique<MMGeneratedPictureCollection>(capacity);
    MMGeneratedPictureCollection* made = collection.get();
    // Destroys any collection already in the slot, so pointers to it become invalid.
    Collections()[static_cast<size_t>(number)] = std::move(collection);
    return made;
}

MMPictureCollection* MMPictureLoader::Open(const UUDirectory& folder, const char* name) {
    auto file = OpenNumberedFile(folder, name, kFirstGenPictureKind, kMMPictureErrorBase);
    if (!file) {
        return nullptr;
    }
    // Read before the move below empties file.
    const uint16_t number = file->FileNumber();
    Collections()[number] = std::make_unique<MMPictureCollection>(std::move(file));
    return Collections()[number].get();
}

void MMPictureLoader::CloseAll() {
    for (auto& collection : Collections()) {
        collection.reset();
    }
}

MMPictureCollection* MMPictureLoader::Collection(int32_t id) {
    return id < 0 ? nullptr : Collections()[static_cast<size_t>(CollectionOfID(id))].get();
}

MMPictureHandle MMPictureHandle::MMPictureHandleFromID(int32_t id) {
    MMPictureHandle handle;
    // With no collection the reference stays unattached, GetView fails and the handle draws
    // nothing.
    if (MMPictureCollection* collection = MMPictureLoader::Collection(id)) {
        handle.fReference.Attach(collection, static_cast<int16_t>(EntryOfID(id)));
    }
    return handle;
}

bool MMPictureHandle::GetView(MMPictureCollection::View& view) const {
    auto* collection = static_cast<MMPictureCollection*>(fReference.Collection());
    return collection != nullptr && collection->ViewOf(fReference.Index(), view);
}

bool MMPictureHandle::IsValid() const {
    MMPictureCollection::View view;
    return GetView(view);
}

bool MMPictureHandle::Size(int16_t& width, int16_t& height) const {
    MMPictureCollection::View view;
    if (!GetView(view)) {
        width = 0;
        height = 0;
        return false;
    }
    width = view.width;
    height = view.height;
    return true;
}

bool MMPictureHandle::IsOpaque() const {
    MMPictureCollection::View view;
    return GetView(view) && (view.flags & kPictureOpaque) != 0;
}

void MMPictureHandle::Blit(const MMPixelBlitRequest& request) const {
    MMPictureCollection::View view;
    if (!GetView(view)) {
        return;
    }
    if ((view.flags & kPictureRowEncoded) != 0) {
        BlitRunLengthPicture(request, view.pixels);
        return;
    }
    MMPixelMap map;
    map.width = view.width;
    map.height = view.height;
    // The map wants a writable pointer, but the blit only reads its source. Stride equals width
    // because raw rows are packed, as ViewOf's length check assumes.
    map.topRow = const_cast<uint8_t*>(view.pixels);
    map.stride = view.width;
    MMRawPicture(map, (view.flags & kPictureOpaque) != 0).Blit(request);
}

uint8_t MMPictureHandle::PixelAt(int32_t x, int32_t y) const {
    MMPictureCollection::View view;
    if (!GetView(view) || x < 0 || y < 0 || x >= view.width || y >= view.height) {
        return 0;
    }
    if ((view.flags & kPictureRowEncoded) != 0) {
        return RunLengthRowPixel(view.pixels, x, y);
    }
    // At width 10, pixel (3, 2) is byte 2 * 10 + 3 = 23.
    return view.pixels[static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x)];
}

bool MMPictureHandle::Colors(MMColorEntry* out) const {
    MMPictureCollection::View view;
    if (!GetView(view) || view.colors == nullptr) {
        return false;
    }
    // out must have room for kColorTableBytes.
    std::memcpy(static_cast<void*>(out), view.colors, kColorTableBytes);
    return true;
}

} // namespace tavik
