/*
 * Checks the blob file reader, writer, loader and handles against files put together byte by byte,
 * so that reader and writer are each held to the layout and not just to one another. A Blobs value
 * goes through HandMade to become file bytes; a test writes these as probe.mmb, opens them and
 * compares what comes back with the same value. Loaders stay in a registry outside the fixture, so
 * TearDown empties it before another test uses the same file number. The pending error code
 * outlives a failing call too, so tests clear it where later steps need a clean start.
 */
#include "engine/MMBlobFile.h"

#include "engine/tests/ContainerFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using containerfixture::Bytes;
using containerfixture::Writer;

// ----------------------------------------------------------------------------
// Hand-made files, field by field from the layout

struct Entry {
    const char* name;
    uint32_t value;
    // Has to be as long as Blobs::recordSize: HandMade writes both as given and compares nothing.
    Bytes record; // R bytes
    Bytes bytes;
};

struct Blobs {
    Bytes shared;
    uint32_t recordSize = 0;
    std::vector<Entry> entries;
};

// Combined with an entry index by MakeResourceID to find a loader; kFileNumber + 1 serves as a
// number that no collection has.
constexpr uint16_t kFileNumber = 12;

// Byte k holds from + k, so a partial read is checked with a second call: 4 bytes at offset 10 of
// Counting(20, 100) must equal Counting(4, 110).
Bytes Counting(size_t n, uint8_t from) {
    Bytes bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(from + i));
    return bytes;
}

// Shared data of 5 bytes, records of 3 bytes, entries of 20, 0 and 7 bytes.
Blobs Fixture() {
    // The empty middle entry makes entries 1 and 2 start at the same offset, so a read that leaves
    // entry 1 would land in entry 2.
    Blobs b;
    b.shared = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    b.recordSize = 3;
    b.entries = {
        {"outline", 7, {1, 2, 3}, Counting(20, 100)},
        {"nothing", 8, {4, 5, 6}, {}},
        {"short", 9, {7, 8, 9}, Counting(7, 200)},
    };
    return b;
}

// Byte positions noted while writing, so that a test can damage one header field without working
// out where it lies. headerEnd is the first byte after the records, where entry 0 starts.
struct Layout {
    size_t offsets;
    size_t subVersion;
    size_t sharedSize;
    size_t recordSize;
    size_t headerEnd;
};

// Entry positions are unknown while the headers are written, so PutNamedHeaders returns where the
// offset table lies and the loop below fills it in. The caller gets the field positions only if it
// passes a layout.
Bytes HandMade(bool bigEndian, const Blobs& b, Layout* layout = nullptr) {
    Layout l;
    Writer w(bigEndian);
    l.offsets = containerfixture::PutNamedHeaders(w, bigEndian, "ZURO Blobs", kFileNumber, b.entries);
    l.subVersion = w.Size();
    w.U16(1);
    l.sharedSize = w.Size();
    w.U32(static_cast<uint32_t>(b.shared.size()));
    l.recordSize = w.Size();
    w.U32(b.recordSize);
    w.Raw(b.shared);
    for (const Entry& e : b.entries) w.Raw(e.record);
    l.headerEnd = w.Size();
    const auto n = static_cast<uint32_t>(b.entries.size());
    for (uint32_t i = 0; i < n; ++i) {
        // The offset is taken before the entry's bytes are appended, since the size at this moment
        // is where the entry begins. Slots are 4 bytes wide, hence 4 * i.
        w.Patch(l.offsets + 4 * i, static_cast<uint32_t>(w.Size()), 4);
        w.Raw(b.entries[i].bytes);
    }
    containerfixture::FinishFile(w, l.offsets, n);
    if (layout != nullptr) *layout = l;
    return w.Data();
}

// A null block and a block of no bytes both come out as empty, so tests for an absent block look
// at fBytes itself.
Bytes Of(const MMBlobBytes& block) {
    return block.fBytes != nullptr ? Bytes(block.fBytes, block.fBytes + block.fSize) : Bytes();
}

class MMBlobFileTest : public containerfixture::ContainerFileTest {
protected:
    MMBlobFileTest() : ContainerFileTest("mmblob-test") {}

    void TearDown() override {
        // Tests hold bare loader pointers and delete none themselves; the registry deletes them
        // here, before the base class cleans up.
        MMDeleteAllBlobCollections();
        ContainerFileTest::TearDown();
    }

    MMBlobLoader* OpenLoader(const Bytes& bytes, bool optional = false) {
        // The same file name is used for each call, so a test that opens several files in turn
        // deletes the collections in between.
        WriteFile("probe.mmb", bytes);
        return MMBlobLoader::Open(fDirectory, "probe.mmb", optional);
    }

    // Opens bytes as a blob file; the recorded code when it fails, else 0.
    int32_t OpenCode(const Bytes& bytes, bool optional) {
        // The sizes must read -1 and not 0, because 0 is a valid size for a file without records
        // or shared data.
        return OpenedCode<MMBlobResourceFile>("probe.mmb", bytes, optional, false, [](MMBlobResourceFile& file) {
            EXPECT_EQ(file.RecordSize(), -1);
            EXPECT_EQ(file.SharedSize(), -1);
            EXPECT_EQ(file.SharedData().fBytes, nullptr);
        });
    }
};

// ----------------------------------------------------------------------------
// The file and the loader

TEST_F(MMBlobFileTest, ServesRangesRecordsAndSharedDataInEitherByteOrder) {
    const Blobs b = Fixture();
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        for (const bool optional : {false, true}) {
            MMBlobLoader* loader = OpenLoader(HandMade(bigEndian, b), optional);
            ASSERT_NE(loader, nullptr) << AFErrorState::Code();
            EXPECT_EQ(loader->Number(), kFileNumber);
            EXPECT_EQ(loader->IsSwapped(), bigEndian);
            ASSERT_EQ(loader->EntryCount(), 3);
            // Names are there only when the optional part was asked for; otherwise the name is an
            // empty string, not null.
            EXPECT_STREQ(loader->File().SubfileName(2), optional ? "short" : "");
            // Shared data and records are raw bytes, never swapped.
            EXPECT_EQ(Of(loader->SharedData()), b.shared);
            for (int32_t i = 0; i < 3; ++i) {
                EXPECT_EQ(loader->EntrySize(i), static_cast<int32_t>(b.entries[i].bytes.size()));
                EXPECT_EQ(Of(loader->Record(i)), b.entries[i].record);
            }
            EXPECT_EQ(loader->Record(3).fBytes, nullptr);
            EXPECT_EQ(loader->Record(-1).fSize, 0);

            // Bytes 10 to 13 of entry 0, then the whole of entry 2.
            Bytes four(4, 0);
            ASSERT_TRUE(loader->Read(0, four.data(), 10, 4));
            EXPECT_EQ(four, Counting(4, 110));
            Bytes whole(7, 0);
            ASSERT_TRUE(loader->Read(2, whole.data(), 0, 7));
            EXPECT_EQ(whole, b.entries[2].bytes);
            // The next round rewrites probe.mmb and opens it under the same file number, so this
            // round's loader has to go first.
            MMDeleteAllBlobCollections();
        }
    }
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(MMBlobFileTest, AFileWithoutSharedDataOrRecordsLendsNone) {
    Blobs b = Fixture();
    b.shared.clear();
    b.recordSize = 0;
    // HandMade writes records whatever recordSize says; clearing the size alone would leave 9
    // stray bytes before entry 0.
    for (Entry& e : b.entries) e.record.clear();
    MMBlobLoader* loader = OpenLoader(HandMade(false, b));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->SharedData().fBytes, nullptr);
    EXPECT_EQ(loader->SharedData().fSize, 0);
    EXPECT_EQ(loader->Record(0).fBytes, nullptr);
    EXPECT_EQ(loader->Record(0).fSize, 0);
    EXPECT_EQ(loader->File().RecordSize(), 0);
    EXPECT_EQ(loader->File().SharedSize(), 0);
    Bytes two(2, 0);
    // The last two bytes of entry 0, 100 + 18 = 118 and 119: entries are still found when nothing
    // lies between header and data.
    ASSERT_TRUE(loader->Read(0, two.data(), 18, 2));
    EXPECT_EQ(two, Counting(2, 118));
}

TEST_F(MMBlobFileTest, RefusesDamagedHeadersWithTheirCodes) {
    Layout l;
    const Bytes good = HandMade(false, Fixture(), &l);
    // The undamaged file must open first, or the codes below could come from something other than
    // the damage.
    ASSERT_EQ(OpenCode(good, true), 0);
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        int32_t code;
    };
    // Each case changes one field. 0xFFFFFFF0 would be -16 as a signed number, and 3 records of
    // 0x40000000 bytes need 0xC0000000, beyond the signed 32-bit range. The last two cases miss by
    // a single byte: entry 0 starts on the last record byte, or shared data and records take 6 + 9
    // = 15 bytes where only 14 lie before entry 0.
    const Damage damages[] = {
        {"sub-version 2", l.subVersion, 2, MME_BLOB_RESOURCE_FILE_BAD_VERSION_NUMBER},
        {"shared data beyond the file", l.sharedSize, 0xFFFFFFF0u, MME_BLOB_RESOURCE_FILE_BAD_READ},
        {"records beyond the file", l.recordSize, 0x40000000u, MME_BLOB_RESOURCE_FILE_BAD_READ},
        {"entries inside the records", l.offsets, static_cast<uint32_t>(l.headerEnd - 1),
         MME_BLOB_RESOURCE_FILE_BAD_HEADER},
        {"shared data over the entries", l.sharedSize, 6, MME_BLOB_RESOURCE_FILE_BAD_HEADER},
    };
    for (const Damage& d : damages) {
        Writer patch(false);
        patch.Raw(good);
        // The sub-version is 2 bytes wide. Patching 4 there would also zero the low half of the
        // shared size behind it, turning 5 into 0.
        patch.Patch(d.at, d.value, d.at == l.subVersion ? 2 : 4);
        for (const bool optional : {false, true}) {
            EXPECT_EQ(OpenCode(patch.Data(), optional), d.code) << d.what;
        }
    }
    // Cut just before the record size field, so the header itself runs out.
    EXPECT_EQ(OpenCode(Bytes(good.begin(), good.begin() + static_cast<long>(l.recordSize)), false),
              MME_BLOB_RESOURCE_FILE_BAD_READ);
}

TEST_F(MMBlobFileTest, TheWritersFileIsTheLayoutsFile) {
    const Blobs b = Fixture();
    MMBlobResourceFile file;
    ASSERT_TRUE(file.Create(fDirectory, "written.mmb", 3, kFileNumber));
    EXPECT_EQ(file.SharedDataForWriting(), nullptr);
    // The record size comes first here, although the file stores the shared size first. This call
    // has to precede the pointers for writing: until then there is no shared data to lend.
    ASSERT_TRUE(file.SetBlobSizes(3, 5));
    uint8_t* shared = file.SharedDataForWriting();
    ASSERT_NE(shared, nullptr);
    // The pointers lend the file's own memory; what is copied in reaches the disk by the time the
    // file is closed, with no further write call.
    std::memcpy(shared, b.shared.data(), 5);
    for (int32_t i = 0; i < 3; ++i) {
        const Entry& e = b.entries[i];
        uint8_t* record = file.RecordForWriting(i);
        ASSERT_NE(record, nullptr);
        std::memcpy(record, e.record.data(), 3);
        ASSERT_TRUE(file.SetSubfileName(i, e.name));
        ASSERT_TRUE(file.SetSubfileValue(i, e.value));
        // Tell gives the entry's start only before its bytes are written. Entry 1 then writes 0
        // bytes, possibly from a null pointer, and this has to succeed.
        ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())));
        ASSERT_TRUE(file.Stream().WriteBytes(e.bytes.data(), static_cast<int32_t>(e.bytes.size())));
    }
    EXPECT_EQ(file.RecordForWriting(3), nullptr);
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    AFErrorState::Clear();
    EXPECT_FALSE(file.SetBlobSizes(-1, 0));
    AFErrorState::Clear();
    ASSERT_TRUE(file.SetEndOffset());
    ASSERT_TRUE(file.CloseWithChecksum(true));
    // Comparing whole files covers header, names, offsets and checksum at once, and shows that the
    // two refused calls above changed nothing.
    EXPECT_EQ(ReadFile("written.mmb"), HandMade(false, b));
    EXPECT_EQ(file.RecordSize(), -1);
    EXPECT_EQ(file.SharedSize(), -1);

    // A file of records only, none of them filled.
    MMBlobResourceFile records;
    ASSERT_TRUE(records.Create(fDirectory, "records.mmb", 2, kFileNumber));
    ASSERT_TRUE(records.SetBlobSizes(4, 0));
    EXPECT_EQ(records.SharedDataForWriting(), nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(records.SetEntryOffset(i, static_cast<uint32_t>(records.Stream().Tell())));
    }
    ASSERT_TRUE(records.SetEndOffset());
    ASSERT_TRUE(records.CloseWithChecksum(true));
    MMBlobLoader* loader = MMBlobLoader::Open(fDirectory, "records.mmb", false);
    ASSERT_NE(loader, nullptr);
    // Records that were never filled read back as zeros, not as leftover memory.
    EXPECT_EQ(Of(loader->Record(1)), Bytes(4, 0));
    EXPECT_EQ(loader->SharedData().fBytes, nullptr);
}

TEST_F(MMBlobFileTest, ReadsStayWithinTheirEntry) {
    MMBlobLoader* loader = OpenLoader(HandMade(false, Fixture()));
    ASSERT_NE(loader, nullptr);
    // 0xEE (238) occurs in no entry, which hold 100 to 119 and 200 to 206, so a stray write would
    // show.
    Bytes buffer(32, 0xEE);
    // An empty range may sit at the very end (offset 20 of 20) but not beyond it (21). 16 + 5 = 21
    // is one byte too many. With INT32_MAX and 1 the sum of offset and count does not fit 32 bits,
    // so it cannot simply be compared with the size.
    const struct {
        int32_t i, offset, count;
        bool ok;
    } reads[] = {
        {0, 0, 20, true},   {0, 19, 1, true},   {0, 20, 0, true},  {0, 16, 5, false}, {0, 21, 0, false},
        {0, -1, 2, false},  {0, 2, -1, false},  {1, 0, 0, true},   {1, 0, 1, false},  {3, 0, 1, false},
        {-1, 0, 1, false},  {2, 0, 8, false},   {0, INT32_MAX, 1, false},
    };
    for (const auto& r : reads) {
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        EXPECT_EQ(loader->Read(r.i, buffer.data(), r.offset, r.count), r.ok) << r.i << " " << r.offset << " " << r.count;
        if (!r.ok) {
            EXPECT_EQ(buffer, Bytes(32, 0xEE)) << "a refused read writes nothing";
        }
    }
    // A refused range leaves the file good: the next read works.
    Bytes four(4, 0);
    ASSERT_TRUE(loader->Read(2, four.data(), 3, 4));
    EXPECT_EQ(four, Counting(4, 203));

    // A read that the file cannot serve any more fails, and its stream stays
    // in error: later reads of this loader fail too.
    ASSERT_EQ(truncate((fRoot + "probe.mmb").c_str(), static_cast<off_t>(loader->File().EntryOffset(2) + 2)), 0);
    EXPECT_FALSE(loader->Read(2, four.data(), 0, 4));
    EXPECT_FALSE(loader->Read(0, four.data(), 0, 4));
}

// ----------------------------------------------------------------------------
// Handles and the registry

TEST_F(MMBlobFileTest, HandlesCountTheirUsesOnTheLoader) {
    MMBlobLoader* loader = OpenLoader(HandMade(false, Fixture()));
    ASSERT_NE(loader, nullptr);
    MMReferenceManager* manager = loader->ReferenceManager();
    EXPECT_EQ(MMBlobCollectionFromID(MakeResourceID(kFileNumber, 0)), loader);
    {
        // The count goes 2 for a and b, 3 with the copy c, and stays there for the empty d until
        // the assignment makes it 4. Leaving the scope destroys all four handles and must bring it
        // back to 0.
        const MMBlobHandle a(MakeResourceID(kFileNumber, 0));
        const MMBlobHandle b(loader, 2);
        EXPECT_EQ(manager->UseCount(1), 2) << "one count for every blob of the loader";
        const MMBlobHandle c(a);
        MMBlobHandle d;
        EXPECT_EQ(manager->UseCount(0), 3);
        d = b;
        EXPECT_EQ(manager->UseCount(0), 4);

        EXPECT_EQ(a.BlobID(), MakeResourceID(kFileNumber, 0));
        EXPECT_EQ(d.BlobID(), MakeResourceID(kFileNumber, 2));
        EXPECT_EQ(a.Size(), 20);
        EXPECT_EQ(d.Size(), 7);
        EXPECT_FALSE(a.IsSwapped());
        Bytes two(2, 0);
        ASSERT_TRUE(d.Read(two.data(), 5, 2));
        EXPECT_EQ(two, Counting(2, 205));
        EXPECT_EQ(Of(b.Record()), Bytes({7, 8, 9}));
        EXPECT_EQ(Of(a.SharedData()), Fixture().shared);
    }
    EXPECT_EQ(manager->UseCount(0), 0);

    // Empty handles: -1, an unregistered number, a null collection.
    for (const MMBlobHandle& empty :
         {MMBlobHandle(), MMBlobHandle(-1), MMBlobHandle(MakeResourceID(kFileNumber + 1, 0)), MMBlobHandle(nullptr, 0),
          MMBlobHandle(loader, -1)}) {
        EXPECT_FALSE(empty.IsSet());
        EXPECT_EQ(empty.BlobID(), -1);
        EXPECT_EQ(empty.Size(), 0);
        // Even a read of no bytes fails on an empty handle, while a loader grants it within a real
        // entry.
        EXPECT_FALSE(empty.Read(nullptr, 0, 0));
        EXPECT_EQ(empty.Record().fBytes, nullptr);
        EXPECT_EQ(empty.SharedData().fBytes, nullptr);
    }
    // One of the empty handles was given this loader with index -1; it must neither take nor
    // release a use.
    EXPECT_EQ(manager->UseCount(0), 0);

    // The count is held at 32767.
    for (int32_t k = 0; k < 40000; ++k) MMAcquireBlob(MakeResourceID(kFileNumber, k % 3));
    EXPECT_EQ(manager->UseCount(0), 32767);
    for (int32_t k = 0; k < 40000; ++k) MMReleaseBlob(MakeResourceID(kFileNumber, 1));
    EXPECT_EQ(manager->UseCount(0), 0);
    MMAcquireBlob(MakeResourceID(kFileNumber + 1, 0)); // no such collection: ignored

    MMDeleteAllBlobCollections();
    EXPECT_EQ(MMBlobCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
}

TEST_F(MMBlobFileTest, AFileThatDoesNotOpenGivesNoLoader) {
    EXPECT_EQ(MMBlobLoader::Open(fDirectory, "missing.mmb", false), nullptr);
    EXPECT_EQ(AFErrorState::Code(), MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_READ);
    AFErrorState::Clear();
    Layout l;
    Bytes bytes = HandMade(false, Fixture(), &l);
    // The file is little-endian, so this is the low byte of the sub-version, going from 1 to 2.
    bytes[l.subVersion] = 2;
    EXPECT_EQ(OpenLoader(bytes), nullptr);
    EXPECT_EQ(AFErrorState::Code(), MME_BLOB_RESOURCE_FILE_BAD_VERSION_NUMBER);
    // A failed open must leave nothing in the registry.
    EXPECT_EQ(MMBlobCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
}

// The disc's blob file, written by tools/blob-pack from data/blobs/ into
// <build>/disc/ (beside the folder of this program).
TEST_F(MMBlobFileTest, ServesTheBlobsOfTheSampleDisc) {
    // Relative to the program's folder, so the test does not depend on the directory it is started
    // from.
    const std::string folder = plat::ProgramFolder() + "../disc/";
    ASSERT_TRUE(fs::exists(folder + "Sample.mmb"))
        << "the sample disc is not built: build the target disc (cmake --build <build> --target disc)";
    UUDirectory disc;
    ASSERT_TRUE(disc.Set(folder.c_str()));
    MMBlobLoader* loader = MMBlobLoader::Open(disc, "Sample.mmb", true);
    ASSERT_NE(loader, nullptr) << AFErrorState::Code();
    ASSERT_EQ(loader->EntryCount(), 3);
    EXPECT_STREQ(loader->File().SubfileName(0), "star");
    const MMBlobBytes record = loader->Record(0);
    ASSERT_EQ(record.fSize, 4);
    // The record holds two 16-bit numbers, low byte first. They are joined by hand because the
    // loader hands records out unswapped.
    EXPECT_EQ(record.fBytes[0] | record.fBytes[1] << 8, 40);
    EXPECT_EQ(record.fBytes[2] | record.fBytes[3] << 8, 38);
    const MMBlobHandle star(MakeResourceID(loader->Number(), 0));
    std::string start(4, '\0');
    ASSERT_TRUE(star.Read(start.data(), 0, 4));
    EXPECT_EQ(start, "move");
}

} // namespace
