/*
 * Tests reading, writing and refusing resource files whose entries are addressed by an offset
 * table in the header. Fixtures are assembled field by field with a separate writer and checksum
 * routine, so the code under test is compared with bytes it did not produce. The reading tests
 * write such a fixture, or a damaged variant, into a fresh temporary folder and open it. The
 * writing tests go the other way: they create a file, fill in entries and header fields, close it
 * with a checksum and read it back. Failures are judged through the shared AFErrorState, which has
 * to be cleared before each expected error.
 */
#include "foundation/MMResourceFile.h"

#include "foundation/AFErrorState.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture-kind file read as far as the container goes: the common header
// and the named-subfile part.
class TestPictureFile : public MMResourceFileWithNamedSubfiles {
public:
    // The error base passed here is what failing steps are added to, so a refused picture file
    // reports kMMPictureErrorBase plus the step's number.
    TestPictureFile() : MMResourceFileWithNamedSubfiles(kMMPictureErrorBase) {}
    const char* Extension() const override { return kMMPictureExtension; }
    const char* KindName() const override { return kMMPictureKindName; }
};

// The container's checksum as the file format describes it, worked out bit by
// bit here rather than through a table, so that a wrong table in the code
// cannot agree with the fixtures.
uint32_t FormatChecksum(const std::string& bytes, size_t from) {
    // Starts at 0 and applies no final inversion, so a checksum can be continued from an earlier
    // value and an empty range gives 0.
    uint32_t value = 0;
    for (size_t i = from; i < bytes.size(); ++i) {
        const uint32_t index = ((value >> 24) ^ static_cast<uint8_t>(bytes[i])) & 0xFFu;
        uint32_t term = 0;
        // Works out what a table would hold for this index: each set bit j contributes the
        // polynomial shifted left by j, and bits pushed past bit 31 are simply lost. For index
        // 0x40 only j = 6 counts, and 0x04C11DB7 << 6 cut to 32 bits is 0x30476DC0.
        for (uint32_t j = 0; j < 8; ++j) {
            if ((index >> j) & 1u) {
                term ^= 0x04C11DB7u << j;
            }
        }
        value = (value << 8) ^ term;
    }
    return value;
}

// Bytes of a file in either byte order, written field by field.
class Bytes {
public:
    explicit Bytes(bool bigEndian) : fBigEndian(bigEndian) {}
    Bytes& Text(const std::string& text, size_t width) {
        // Cuts long text and pads short text with NULs to exactly width bytes, so later fields
        // keep their positions. Text that fills the width gets no NUL at all.
        std::string field = text.substr(0, width);
        field.resize(width, '\0');
        fData += field;
        return *this;
    }
    Bytes& Raw(const std::string& bytes) {
        fData += bytes;
        return *this;
    }
    Bytes& U16(uint16_t v) { return Put(v, 2); }
    Bytes& U32(uint32_t v) { return Put(v, 4); }
    // Returned by reference so that a caller can replace the whole contents and then patch them,
    // as the damaged-file cases do.
    std::string& Data() { return fData; }
    size_t Size() const { return fData.size(); }

    // Overwrites a u32 at offset in the file's byte order.
    void PatchU32(size_t offset, uint32_t v) {
        // Writes over four existing bytes without growing the data, so offset + 3 must already lie
        // inside it.
        for (int i = 0; i < 4; ++i) {
            const int shift = fBigEndian ? 8 * (3 - i) : 8 * i;
            fData[offset + i] = static_cast<char>((v >> shift) & 0xFF);
        }
    }

private:
    Bytes& Put(uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            // Picks the byte to append at step i: the highest first for big-endian, the lowest
            // first otherwise. U16(200) gives 00 C8 in a big-endian file and C8 00 in a
            // little-endian one.
            const int shift = fBigEndian ? 8 * (width - 1 - i) : 8 * i;
            fData += static_cast<char>((v >> shift) & 0xFF);
        }
        return *this;
    }
    bool fBigEndian;
    std::string fData;
};

// One expected subfile: the name and value go into the header's named part, the bytes into the
// area the offsets point at.
struct Entry {
    std::string name;
    uint32_t value;
    std::string bytes;
};

const char kLongName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"; // fills all 32 bytes

// Covers an ordinary entry, an empty one and one with a full-width name. The last content starts
// with a NUL, so its length of 7 is given explicitly; without it the string would end up empty.
const std::vector<Entry> kEntries = {
    {"first", 1, "hello"},
    {"second", 0x01020304, ""},
    {kLongName, 0xFFFFFFFF, std::string("\0\x01\x02\xFF\xFEzz", 7)},
};

constexpr uint16_t kFileNumber = 200;
constexpr uint32_t kFirstStamp = 0x26FF7EFB;
constexpr uint32_t kSecondStamp = 0x00020000;

// A named-subfile picture file laid out field by field as the format gives
// it, with a correct checksum.
std::string NamedFile(bool bigEndian, const std::vector<Entry>& entries = kEntries,
                      const std::string& kind = kMMPictureKindName) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    Bytes b(bigEndian);
    // Fixed part of 36 bytes: kind name at 0, byte-order mark at 16, version at 18, checksum at 20
    // (0 until patched), file number at 24, the two stamps at 26 and 30, entry count at 34. The
    // damaged-file cases rely on these positions.
    b.Text(kind, 16).Raw(bigEndian ? "MM" : "II").U16(3).U32(0);
    b.U16(kFileNumber).U32(kFirstStamp).U32(kSecondStamp).U16(static_cast<uint16_t>(n));
    // The first entry starts behind the fixed part, n + 1 offsets, the reserved u16, and 32 name
    // bytes plus 4 value bytes per entry. For three entries that is 36 + 16 + 2 + 108 = 162.
    uint32_t offset = 36 + 4 * (n + 1) + 2 + 36 * n;
    for (const Entry& e : entries) {
        b.U32(offset);
        offset += static_cast<uint32_t>(e.bytes.size());
    }
    // The extra offset marks the end of the last entry, so each size is the difference of two
    // neighbours. The default entries of 5, 0 and 7 bytes give 162, 167, 167 and 174.
    b.U32(offset);
    b.U16(0);
    // All names come first and then all values; they are two separate arrays, not pairs.
    for (const Entry& e : entries) {
        b.Text(e.name, 32);
    }
    for (const Entry& e : entries) {
        b.U32(e.value);
    }
    for (const Entry& e : entries) {
        b.Raw(e.bytes);
    }
    // Has to come last, because the checksum covers everything from byte 24 to the end. The field
    // itself sits at 20, outside that range, so patching it does not change the result.
    b.PatchU32(20, FormatChecksum(b.Data(), 24));
    return b.Data();
}

// Gives each test its own temporary folder and a cleared error state, and removes the folder with
// its contents afterwards.
class MMResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // rather than a pointer to a literal.
        char pattern[] = "/tmp/mmresource-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets the helpers form a path by plain concatenation of fRoot and a
        // file name.
        fRoot = std::string(pattern) + "/";
        ASSERT_TRUE(fDirectory.Set(fRoot.c_str()));
        AFErrorState::Clear();
    }
    void TearDown() override {
        AFErrorState::Clear();
        fs::remove_all(fRoot);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        // Binary mode and streaming a std::string write every byte by length, including NULs
        // inside the fixture.
        std::ofstream out(fRoot + name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(fRoot + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string EntryBytes(MMGenericResourceFile& file, int32_t i) {
        // Sized from the offset table first, then filled by seeking to the entry. EXPECT is used
        // because the ASSERT macros need a function that returns void.
        std::string bytes(static_cast<size_t>(file.EntrySize(i)), '\0');
        EXPECT_TRUE(file.Stream().Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin));
        EXPECT_TRUE(file.Stream().ReadBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
        return bytes;
    }

    std::string fRoot;
    UUDirectory fDirectory;
};

} // namespace

TEST(MMChecksumTest, MatchesTheFormatsCheckValues) {
    EXPECT_EQ(MMChecksum(0, "abc", 3), 0x56A6F1B6u);
    // Entries with bit 6 set differ from the usual CRC-32 table.
    EXPECT_EQ(MMChecksum(0, "\x40", 1), 0x30476DC0u);
    EXPECT_EQ(MMChecksum(0, "", 0), 0u);
    // Continuing a value gives the checksum of the whole.
    const std::string text = "The quick brown fox jumps over the lazy dog";
    // The first result is passed in as the starting value for the remaining bytes, which is how a
    // checksum can be built up in pieces.
    EXPECT_EQ(MMChecksum(MMChecksum(0, text.data(), 10), text.data() + 10, text.size() - 10),
              MMChecksum(0, text.data(), text.size()));
    EXPECT_EQ(MMChecksum(0, text.data(), text.size()), FormatChecksum(text, 0));
}

TEST_F(MMResourceFileTest, ReadsAHandMadeFileInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        for (const bool optional : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (optional ? " with names" : " without names"));
            WriteFile("pictures.mmp", NamedFile(bigEndian));
            TestPictureFile file;
            ASSERT_TRUE(file.Open(fDirectory, "pictures.mmp", optional, true));
            EXPECT_TRUE(file.IsOpen());
            // Swapping is expected for the "MM" file and not for "II", which presumes a
            // little-endian host.
            EXPECT_EQ(file.Stream().SwapBytes(), bigEndian);
            EXPECT_EQ(file.EntryCount(), 3);
            EXPECT_EQ(file.FileNumber(), kFileNumber);
            EXPECT_EQ(file.FirstTimeStamp(), kFirstStamp);
            EXPECT_EQ(file.SecondTimeStamp(), kSecondStamp);
            const uint32_t firstEntry = 36 + 4 * 4 + 2 + 36 * 3;
            EXPECT_EQ(file.EntryOffset(0), firstEntry);
            // Index 3 is valid for offsets although there are only three entries: it is the end
            // offset, 162 + 5 + 0 + 7 = 174.
            EXPECT_EQ(file.EntryOffset(3), firstEntry + 12);
            for (int32_t i = 0; i < 3; ++i) {
                EXPECT_EQ(file.EntrySize(i), static_cast<int32_t>(kEntries[i].bytes.size()));
                EXPECT_EQ(EntryBytes(file, i), kEntries[i].bytes);
                // Opening without the optional part still succeeds; names then read as empty and
                // values as 0 instead of failing.
                EXPECT_STREQ(file.SubfileName(i), optional ? kEntries[i].name.c_str() : "");
                EXPECT_EQ(file.SubfileValue(i), optional ? kEntries[i].value : 0u);
            }
            // Outside the table: nothing, never a read beyond it.
            EXPECT_EQ(file.EntrySize(-1), 0);
            EXPECT_EQ(file.EntrySize(3), 0);
            EXPECT_EQ(file.EntryOffset(4), 0u);
            EXPECT_STREQ(file.SubfileName(3), "");
            EXPECT_TRUE(file.CloseIfOpen());
            EXPECT_FALSE(file.IsOpen());
            EXPECT_TRUE(AFErrorState::NoErrorPending());
        }
    }
}

TEST_F(MMResourceFileTest, AcceptsWhatTheFormatLeavesOpen) {
    // The kind name compares up to its NUL; what follows is not looked at,
    // nor covered by the checksum.
    std::string bytes = NamedFile(false);
    // Overwrites the last two bytes of the 16-byte kind field. Verification is on below, so this
    // also shows that the checksum starts later in the file.
    std::memcpy(&bytes[14], "xy", 2);
    WriteFile("a.mmp", bytes);
    // A file without entries has one offset, the end.
    WriteFile("empty.mmp", NamedFile(false, {}));

    TestPictureFile picture;
    EXPECT_TRUE(picture.Open(fDirectory, "a.mmp", true, true));
    EXPECT_TRUE(picture.CloseIfOpen());
    ASSERT_TRUE(picture.Open(fDirectory, "empty.mmp", true, true));
    EXPECT_EQ(picture.EntryCount(), 0);
    // With no entries the header is 36 + 4 for the single offset + 2 for the reserved field = 42
    // bytes.
    EXPECT_EQ(picture.EntryOffset(0), 42u);
    EXPECT_EQ(picture.EntrySize(0), 0);
    EXPECT_TRUE(picture.CloseIfOpen());

    // The placeholder kind takes any kind name and reads the common header.
    WriteFile("sounds.mma", NamedFile(false, kEntries, kMMSoundKindName));
    MMDummyResourceFile dummy(kMMSoundErrorBase);
    ASSERT_TRUE(dummy.Open(fDirectory, "sounds.mma", false, true));
    EXPECT_EQ(dummy.EntryCount(), 3);
    EXPECT_STREQ(dummy.Extension(), "???");
    EXPECT_TRUE(dummy.CloseIfOpen());
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(MMResourceFileTest, RefusesDamagedFilesWithTheStepsCode) {
    const std::string good = NamedFile(false);
    const size_t firstEntry = 36 + 4 * 4 + 2 + 36 * 3;
    // Patches a copy in little-endian order, matching the "II" fixture. The checksum is not
    // updated, so the cases using it leave verification off to reach the check on the offsets
    // themselves.
    auto patch32 = [](std::string bytes, size_t offset, uint32_t v) {
        Bytes b(false);
        b.Data() = bytes;
        b.PatchU32(offset, v);
        return b.Data();
    };
    auto cut = [&](size_t length) { return good.substr(0, length); };
    // Offsets here follow the three-entry layout: offset table at 36 to 51, reserved field at 52,
    // names from 54, values from 150, entries from 162 to 174. In "offsets fall", for example, the
    // second offset becomes 168 while the third stays 167. In "last entry beyond the end", the end
    // offset becomes 175 in a file of 174 bytes.
    const struct {
        const char* what;
        std::string bytes;
        bool verify;
        bool optional;
        int32_t step;
    } kCases[] = {
        {"other kind", NamedFile(false, kEntries, kMMSoundKindName), false, false, kMMStepBadHeader},
        {"kind name without NUL", "ZURO PicturesXYZ" + good.substr(16), false, false, kMMStepBadHeader},
        {"unknown byte-order mark", good.substr(0, 16) + "IM" + good.substr(18), false, false, kMMStepBadHeader},
        {"version 2", good.substr(0, 18) + std::string("\x02\x00", 2) + good.substr(20), false, false,
         kMMStepBadHeader},
        {"reserved field 1", good.substr(0, 52) + std::string("\x01\x00", 2) + good.substr(54), false, false,
         kMMStepBadVersionNumber},
        {"entry byte changed", good.substr(0, good.size() - 1) + "!", true, false, kMMStepBadChecksum},
        {"file number changed", good.substr(0, 24) + "\x07" + good.substr(25), true, true, kMMStepBadChecksum},
        {"offsets fall", patch32(good, 40, firstEntry + 6), false, false, kMMStepBadHeader},
        {"entries inside the offsets", patch32(good, 36, 40), false, false, kMMStepBadHeader},
        {"entries inside the names", patch32(good, 36, firstEntry - 4), false, true, kMMStepBadHeader},
        {"last entry beyond the end", patch32(good, 48, static_cast<uint32_t>(good.size()) + 1), false, false,
         kMMStepBadRead},
        {"unset end offset", patch32(good, 48, kMMUnsetOffset), false, false, kMMStepBadRead},
        {"empty file", "", false, false, kMMStepBadHeader},
        {"cut in the kind name", cut(10), false, false, kMMStepBadHeader},
        {"cut in the mark", cut(17), false, false, kMMStepBadHeader},
        {"cut in the version", cut(19), false, false, kMMStepBadHeader},
        {"cut in the checksum", cut(22), false, false, kMMStepBadRead},
        {"cut in the checksum, verifying", cut(22), true, false, kMMStepBadRead},
        {"cut in the count", cut(35), false, false, kMMStepBadRead},
        {"cut in the offsets", cut(42), false, false, kMMStepBadRead},
        {"cut in the reserved field", cut(53), false, false, kMMStepBadRead},
        {"cut in the names", cut(80), false, true, kMMStepBadRead},
        {"cut in the names, skipped", cut(80), false, false, kMMStepBadRead},
        {"cut in the values", cut(firstEntry - 2), false, true, kMMStepBadRead},
        {"cut in the entries", cut(good.size() - 3), false, false, kMMStepBadRead},
        {"65535 entries announced", good.substr(0, 34) + std::string("\xFF\xFF", 2) + good.substr(36), false, true,
         kMMStepBadRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        AFErrorState::Clear();
        WriteFile("bad.mmp", c.bytes);
        TestPictureFile file;
        // Open takes the optional flag before the verify flag, the reverse of their order in the
        // case table.
        EXPECT_FALSE(file.Open(fDirectory, "bad.mmp", c.optional, c.verify));
        // The exact step matters, not just the refusal: a cut up to the version counts as a bad
        // header, while a cut in a later field is a bad read.
        EXPECT_EQ(AFErrorState::Code(), kMMPictureErrorBase + c.step);
        // Damaged data is no system error.
        EXPECT_EQ(AFErrorState::SystemErrorNumber(), 0);
        // A refused file is released with nothing of it kept.
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.IsInUse());
        EXPECT_EQ(file.EntryCount(), 0);
        EXPECT_EQ(file.EntrySize(0), 0);
        EXPECT_STREQ(file.SubfileName(0), "");
    }

    // A missing file and a missing folder report the system's error.
    AFErrorState::Clear();
    // One object serves both attempts, so a failed Open must leave it ready for another.
    TestPictureFile file;
    EXPECT_FALSE(file.Open(fDirectory, "none.mmp", false, false));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), ENOENT);
    AFErrorState::Clear();
    EXPECT_FALSE(file.Open(UUDirectory((fRoot + "gone/").c_str()), "none.mmp", false, false));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), ENOENT);
}

TEST_F(MMResourceFileTest, WritesExactlyTheFormatsBytes) {
    TestPictureFile file;
    ASSERT_TRUE(file.Create(fDirectory, "out.mmp", 3, kFileNumber));
    for (int32_t i = 0; i < 3; ++i) {
        // The current position is recorded before the entry is written, so right after Create the
        // stream must already stand at the first entry's place, behind the space for the header.
        // The second entry is empty, so a write of 0 bytes has to succeed too.
        ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())));
        ASSERT_TRUE(file.Stream().WriteBytes(kEntries[i].bytes.data(), static_cast<int32_t>(kEntries[i].bytes.size())));
        // The third name is shortened to 31 characters, because the setter refuses the 32-byte one
        // that the fixture uses.
        ASSERT_TRUE(file.SetSubfileName(i, i == 2 ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234" : kEntries[i].name.c_str()));
        ASSERT_TRUE(file.SetSubfileValue(i, kEntries[i].value));
    }
    ASSERT_TRUE(file.SetEndOffset());
    ASSERT_TRUE(file.SetFirstTimeStamp(kFirstStamp));
    ASSERT_TRUE(file.SetSecondTimeStamp(kSecondStamp));
    ASSERT_TRUE(file.CloseWithChecksum(true));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(AFErrorState::NoErrorPending());

    // Names are written with their NUL, so at most 31 bytes.
    std::vector<Entry> expected = kEntries;
    expected[2].name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    const std::string written = ReadFile("out.mmp");
    // Comparing the whole file covers the byte order, the padding, the offsets and the checksum at
    // once.
    EXPECT_EQ(written, NamedFile(false, expected));

    TestPictureFile reader;
    ASSERT_TRUE(reader.Open(fDirectory, "out.mmp", true, true));
    EXPECT_STREQ(reader.SubfileName(2), expected[2].name.c_str());

    // Closing a file that was read never writes, even when asked to finish.
    const auto writtenAt = fs::last_write_time(fRoot + "out.mmp");
    // The stamp is changed in memory first, so a header written back by mistake would alter the
    // contents. Comparing the write time also catches a rewrite with identical bytes.
    EXPECT_TRUE(reader.SetFirstTimeStamp(1));
    EXPECT_TRUE(reader.CloseWithChecksum(true));
    EXPECT_EQ(ReadFile("out.mmp"), written);
    EXPECT_EQ(fs::last_write_time(fRoot + "out.mmp"), writtenAt);
}

TEST_F(MMResourceFileTest, FinishesAFileOfThe65535Entries) {
    // The largest number of entries the 16-bit count field can hold.
    const int32_t n = 0xFFFF;
    TestPictureFile file;
    ASSERT_TRUE(file.Create(fDirectory, "big.mmp", n, 1));
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())));
        const char byte = static_cast<char>(i);
        ASSERT_TRUE(file.Stream().WriteBytes(&byte, 1));
    }
    // Sets the end offset by its index n. Without it the last entry would have no end from which
    // to work out its size.
    ASSERT_TRUE(file.SetEntryOffset(n, static_cast<uint32_t>(file.Stream().Tell())));
    ASSERT_TRUE(file.CloseWithChecksum(true));

    TestPictureFile reader;
    ASSERT_TRUE(reader.Open(fDirectory, "big.mmp", false, true));
    EXPECT_EQ(reader.EntryCount(), n);
    EXPECT_EQ(reader.EntrySize(n - 1), 1);
    // Entry 300 holds only the low byte of its index, 300 - 256 = 44.
    EXPECT_EQ(EntryBytes(reader, 300), std::string(1, static_cast<char>(300)));
}

TEST_F(MMResourceFileTest, ReopenAppendsBehindARewrittenHeader) {
    TestPictureFile file;
    ASSERT_TRUE(file.Create(fDirectory, "re.mmp", 2, 7));
    // These nine bytes must disappear: after RewriteHeader the file ends at the header, 36 + 12 +
    // 2 + 72 = 122 bytes for two entries.
    ASSERT_TRUE(file.Stream().WriteBytes("left over", 9));
    ASSERT_TRUE(file.RewriteHeader());
    const uint32_t headerEnd = 36 + 4 * 3 + 2 + 36 * 2;
    // Measured on disk while the stream is still open, so the header must have reached the file
    // system by then and not just a buffer.
    EXPECT_EQ(fs::file_size(fRoot + "re.mmp"), headerEnd);
    ASSERT_TRUE(file.CloseStream());

    // CloseStream gives up only the stream; the object still knows its file and header, which lets
    // Reopen continue at byte 122.
    ASSERT_TRUE(file.Reopen());
    EXPECT_EQ(file.Stream().Tell(), static_cast<int32_t>(headerEnd));
    ASSERT_TRUE(file.SetEntryOffset(0, headerEnd));
    ASSERT_TRUE(file.Stream().WriteBytes("abc", 3));
    ASSERT_TRUE(file.SetEntryOffset(1, headerEnd + 3));
    ASSERT_TRUE(file.Stream().WriteBytes("de", 2));
    ASSERT_TRUE(file.SetEndOffset());
    // Recording the end offset must not move the stream, which stays behind the last byte written,
    // at 127.
    EXPECT_EQ(file.Stream().Tell(), static_cast<int32_t>(headerEnd + 5));
    ASSERT_TRUE(file.CloseWithChecksum(true));

    TestPictureFile reader;
    ASSERT_TRUE(reader.Open(fDirectory, "re.mmp", true, true));
    EXPECT_EQ(EntryBytes(reader, 0), "abc");
    EXPECT_EQ(EntryBytes(reader, 1), "de");
}

TEST_F(MMResourceFileTest, AFailedWriteLeavesNoFile) {
    // A folder that does not exist: nothing is created.
    TestPictureFile file;
    EXPECT_FALSE(file.Create(UUDirectory((fRoot + "gone/").c_str()), "x.mmp", 1, 0));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_WRITE);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), ENOENT);
    EXPECT_FALSE(file.IsInUse());

    // A header that cannot be written on closing: the half-written file goes.
    AFErrorState::Clear();
    ASSERT_TRUE(file.Create(fDirectory, "half.mmp", 1, 0));
    ASSERT_TRUE(fs::exists(fRoot + "half.mmp"));
    // Closing the stream early is what makes the header impossible to write in CloseWithChecksum,
    // which then has to report the failure and delete the file.
    ASSERT_TRUE(file.CloseStream());
    EXPECT_FALSE(file.CloseWithChecksum(true));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_WRITE);
    EXPECT_FALSE(fs::exists(fRoot + "half.mmp"));
    EXPECT_FALSE(file.IsInUse());
}

TEST_F(MMResourceFileTest, SettersRefuseWhatTheFileCannotHold) {
    TestPictureFile file;
    // Not in use: a failure without error.
    EXPECT_FALSE(file.SetFirstTimeStamp(1));
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);

    AFErrorState::Clear();
    ASSERT_TRUE(file.Create(fDirectory, "s.mmp", 2, 0));
    // Each setter is wrapped in a function so that it runs inside the loop, after the error state
    // has been cleared. The file has two entries, so offsets accept 0 to 2 but names and values
    // only 0 and 1.
    const struct {
        const char* what;
        std::function<bool()> set;
    } kCases[] = {
        {"offset index -1", [&] { return file.SetEntryOffset(-1, 0); }},
        {"offset index N + 1", [&] { return file.SetEntryOffset(3, 0); }},
        {"name index N", [&] { return file.SetSubfileName(2, "x"); }},
        {"value index -1", [&] { return file.SetSubfileValue(-1, 0); }},
        {"name of 32 bytes", [&] { return file.SetSubfileName(0, kLongName); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        AFErrorState::Clear();
        EXPECT_FALSE(c.set());
        EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    }
    AFErrorState::Clear();
    // Index 2 is the end offset of a two-entry file and therefore allowed, unlike index 3 above.
    EXPECT_TRUE(file.SetEntryOffset(2, 0));
    // 0x10000 is one more than the 16-bit entry count can express.
    EXPECT_FALSE(file.Create(fDirectory, "t.mmp", 0x10000, 0));
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
}
