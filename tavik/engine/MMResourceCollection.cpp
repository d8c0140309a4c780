/*
 * Reads entries out of first-generation files and keeps count of which heap entries are in use.
 * Collections enter a shared table as they are built, and references raise and lower counts in a
 * collection's heap. Those counts decide what a preload loads and locks, and the collection
 * remembers its locks until EndPreload gives them back.
 */
#include "tavik/engine/MMResourceCollection.h"

#include <algorithm>

namespace tavik {

namespace {
// Built on first use, so a collection constructed during static initialisation finds it ready, and
// it outlives such a collection at exit.
std::vector<MMResourceCollection*>& Table() {
    static std::vector<MMResourceCollection*> table;
    return table;
}
} // namespace

bool FirstGenResourceFile::ReadEntryPart(int32_t entry, int32_t offset, void* out, int32_t count) {
    const int32_t size = EntrySize(entry);
    // The last test subtracts instead of adding offset and count, which could overflow. With size
    // 100 and offset 90, a count of 20 exceeds the remaining 10 and is refused.
    if (entry < 0 || entry >= EntryCount() || offset < 0 || count < 0 || offset > size || count > size - offset) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    UURandomAccessStream& stream = Stream();
    stream.SetError(kUUErrorNone);
    // Added in 64 bits because the sum may pass the 32-bit position that Seek takes.
    const int64_t start = int64_t{EntryOffset(entry)} + offset;
    if (start > INT32_MAX) {
        return false;
    }
    return stream.Seek(static_cast<int32_t>(start), kUUSeekBegin) && stream.ReadBytes(out, count);
}

// An empty entry succeeds with an empty vector, so callers must tell failure by the result and not
// by the size.
bool FirstGenResourceFile::ReadEntry(int32_t entry, std::vector<uint8_t>& out) {
    out.clear();
    if (entry < 0 || entry >= EntryCount()) {
        return false;
    }
    out.resize(static_cast<size_t>(EntrySize(entry)));
    if (!ReadEntryPart(entry, 0, out.data(), static_cast<int32_t>(out.size()))) {
        out.clear();
        return false;
    }
    return true;
}

std::unique_ptr<FirstGenResourceFile> OpenFirstGenFile(const UUDirectory& folder, const char* name, const char* kind,
                                                       int32_t errorBase) {
    auto file = std::make_unique<FirstGenResourceFile>(kind, errorBase);
    if (!file->Open(folder, name, false, false)) {
        return nullptr;
    }
    return file;
}

std::unique_ptr<FirstGenResourceFile> OpenNumberedFile(const UUDirectory& folder, const char* name, const char* kind,
                                                       int32_t errorBase) {
    auto file = OpenFirstGenFile(folder, name, kind, errorBase);
    // An id has two collection bits, so a file numbered 4 or more could not be named by any id.
    if (file && file->FileNumber() > 3) {
        file->ReportError(kMMStepBadHeader);
        file.reset();
    }
    return file;
}

// Bytes 12 34 (hex) read as 0x1234 big-endian and 0x3412 little-endian. Reading bytewise puts no
// alignment demand on the pointer.
uint16_t ReadU16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The high half is widened before the shift, since a promoted 16-bit value could overflow a signed
// int.
uint32_t ReadU32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? (uint32_t{ReadU16(p, true)} << 16) | ReadU16(p + 2, true)
                     : uint32_t{ReadU16(p, false)} | (uint32_t{ReadU16(p + 2, false)} << 16);
}

MMResourceCollection::MMResourceCollection(const char* heapName, int32_t entryCount)
    : fHeap(std::make_unique<MMResourceHeap>(heapName, entryCount)) {
    Table().push_back(this);
}

// The constructor always registers and copying is deleted, so the search finds this object.
// Erasing invalidates iterators held over Registered().
MMResourceCollection::~MMResourceCollection() {
    auto& table = Table();
    table.erase(std::find(table.begin(), table.end(), this));
}

const std::vector<MMResourceCollection*>& MMResourceCollection::Registered() { return Table(); }

bool MMResourceCollection::PreloadReferenced() {
    for (int32_t entry = 0; entry < EntryCount(); ++entry) {
        if (fHeap->References(entry) == 0) {
            continue;
        }
        if (!Load(entry) || fHeap->Lock(entry) == nullptr) {
            return false;
        }
        // Recorded only once locked, so after a failure EndPreload releases exactly the locks
        // taken. It must be called in that case too.
        fPreloaded.push_back(entry);
    }
    return true;
}

void MMResourceCollection::EndPreload(bool /*overall*/) {
    for (int32_t entry : fPreloaded) {
        fHeap->Unlock(entry);
    }
    fPreloaded.clear();
}

MMResourceReference::MMResourceReference(MMResourceCollection* collection, int16_t index) { Attach(collection, index); }

MMResourceReference::MMResourceReference(const MMResourceReference& other) { Attach(other.fCollection, other.fIndex); }

MMResourceReference& MMResourceReference::operator=(const MMResourceReference& other) {
    if (this != &other) {
        Attach(other.fCollection, other.fIndex);
    }
    return *this;
}

MMResourceReference::~MMResourceReference() { Release(); }

// An invalid collection or index leaves the reference empty rather than keeping the old entry.
void MMResourceReference::Attach(MMResourceCollection* collection, int16_t index) {
    if (collection != nullptr && index >= 0 && index < collection->EntryCount()) {
        // The new reference is counted before the old one is released. Attaching again to the same
        // entry takes its count from 1 to 2 and back to 1, never through 0.
        collection->Heap().AddReference(index);
    } else {
        collection = nullptr;
        index = -1;
    }
    Release();
    fCollection = collection;
    fIndex = index;
}

// Clearing the fields makes a second call, or the destructor after it, harmless to the count. The
// collection must still exist while a reference names it.
void MMResourceReference::Release() {
    if (fCollection != nullptr) {
        fCollection->Heap().RemoveReference(fIndex);
    }
    fCollection = nullptr;
    fIndex = -1;
}

} // namespace tavik
