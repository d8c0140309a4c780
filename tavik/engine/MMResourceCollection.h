#pragma once
// First-generation resource collections and their files.
//
// The script, picture and sound files of edition Tavik use the engine's
// resource-file container (foundation/MMResourceFile.h) with container
// version 2 and their own kind texts: "ZURO Script", "ZURO Pictures" and
// "ZURO Sounds". A first-generation resource id is 16 bits: the top two bits
// name one of four collections of a kind (the file number of the file, 0 to
// 3), the low 14 bits the entry; -1 is none.
//
// Entry layouts (values in the file's byte order, "II" little-endian as the
// tools write them, "MM" big-endian):
//   script table   int32 row count, the rows (the reader knows the row
//                  size: 10 for tables, 4 for texts, 12 for animations),
//                  then a text pool that row fields point into by int32
//                  offsets
//   picture        u16 width, u16 height, u16 flags (1 opaque, 2 row-encoded
//                  rows, 4 a colour table follows), [1024-byte colour table
//                  of blue, green, red, 0], then the pixels: width x height
//                  bytes, top row first, or the row-encoded block
//   sound          u8 format (rate code 1, 2 or 4 for 11025, 22050 or 44100
//                  Hz, + 8 for 16-bit, + 16 for stereo), u8 flags (1 read
//                  through a streaming window), u16 0, u32 byte count, the
//                  sample bytes
// Every count and size is checked against the entry before it is used.
//
// MMResourceCollection: a collection registers itself in one process-wide
// table in construction order. Around a scene change the application tells
// every registered collection: PurgeUnreferenced after a scene stopped,
// PreloadReferenced after the next one started (every referenced entry is
// loaded and locked), then EndPreload with the overall result, which releases
// those locks. MMResourceReference counts references to one entry.
//
// Threads: the main loop's thread. Ownership: a collection owns its file and
// its heap.

#include "foundation/MMResourceFile.h"
#include "tavik/engine/MMResourceHeap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

inline constexpr uint16_t kFirstGenContainerVersion = 2;
inline constexpr char kFirstGenScriptKind[] = "ZURO Script";
inline constexpr char kFirstGenPictureKind[] = "ZURO Pictures";
inline constexpr char kFirstGenSoundKind[] = "ZURO Sounds";

// The collection bits and the entry of a first-generation id.
constexpr int32_t CollectionOfID(int32_t id) { return (id >> 14) & 3; }
constexpr int32_t EntryOfID(int32_t id) { return id & 0x3FFF; }
constexpr int32_t MakeFirstGenID(int32_t collection, int32_t entry) { return ((collection & 3) << 14) | (entry & 0x3FFF); }

// A first-generation file of one kind: the common container header only.
class FirstGenResourceFile : public MMGenericResourceFile {
public:
    FirstGenResourceFile(const char* kind, int32_t errorBase) : MMGenericResourceFile(errorBase), fKind(kind) {}
    const char* Extension() const override { return "MMF"; }
    const char* KindName() const override { return fKind; }
    uint16_t ContainerVersion() const override { return kFirstGenContainerVersion; }

    // The entry's bytes, read whole; false (and out empty) when the entry is
    // outside the file or cannot be read.
    bool ReadEntry(int32_t entry, std::vector<uint8_t>& out);
    // count bytes of the entry from offset; false when they lie outside it.
    bool ReadEntryPart(int32_t entry, int32_t offset, void* out, int32_t count);

private:
    const char* fKind;
};

// Opens a first-generation file of the kind; null (and the error recorded)
// when it cannot be opened or is not of the kind.
std::unique_ptr<FirstGenResourceFile> OpenFirstGenFile(const UUDirectory& folder, const char* name, const char* kind,
                                                       int32_t errorBase);

// The same for the files kept by collection bits: null also (with code 3 of
// the kind recorded) when the file number is above 3.
std::unique_ptr<FirstGenResourceFile> OpenNumberedFile(const UUDirectory& folder, const char* name, const char* kind,
                                                       int32_t errorBase);

// Value readers in a byte order.
uint16_t ReadU16(const uint8_t* p, bool bigEndian);
uint32_t ReadU32(const uint8_t* p, bool bigEndian);

class MMResourceCollection {
public:
    MMResourceCollection(const char* heapName, int32_t entryCount);
    virtual ~MMResourceCollection();
    MMResourceCollection(const MMResourceCollection&) = delete;
    MMResourceCollection& operator=(const MMResourceCollection&) = delete;

    MMResourceHeap& Heap() { return *fHeap; }
    int32_t EntryCount() const { return fHeap->EntryCount(); }

    // Makes the entry's bytes present in the heap; true when they are.
    virtual bool Load(int32_t entry) = 0;

    void PurgeUnreferenced() { fHeap->PurgeUnreferenced(); }
    // Loads and locks every referenced entry; false when one cannot be loaded
    // (the entries before it stay locked until EndPreload).
    bool PreloadReferenced();
    // Releases the locks PreloadReferenced took.
    void EndPreload(bool overall);

    // The registered collections in construction order.
    static const std::vector<MMResourceCollection*>& Registered();

protected:
    // The heap the collection keeps its entries in (a kind may bring its own).
    void SetHeap(std::unique_ptr<MMResourceHeap> heap) { fHeap = std::move(heap); }

private:
    std::unique_ptr<MMResourceHeap> fHeap;
    std::vector<int32_t> fPreloaded;
};

// A counted reference to one entry of a collection; empty when it names none.
class MMResourceReference {
public:
    MMResourceReference() = default;
    MMResourceReference(MMResourceCollection* collection, int16_t index);
    MMResourceReference(const MMResourceReference& other);
    MMResourceReference& operator=(const MMResourceReference& other);
    ~MMResourceReference();

    // Refers to another entry; the old one is released.
    void Attach(MMResourceCollection* collection, int16_t index);
    void Release();

    bool IsEmpty() const { return fCollection == nullptr; }
    MMResourceCollection* Collection() const { return fCollection; }
    int16_t Index() const { return fIndex; }

private:
    MMResourceCollection* fCollection = nullptr;
    int16_t fIndex = -1;
};

} // namespace tavik
