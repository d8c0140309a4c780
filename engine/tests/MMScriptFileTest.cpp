/*
 * Exercises script files, the loaders that register them and the row tables read from them.
 * HandMade writes a file field by field from a Script description, so the reader is checked
 * against bytes the library did not produce, and the writer is later compared with those same
 * bytes. Table tests then open such a file through MMScriptLoader, which enters it in a registry
 * by file number; an MMScriptTable built from a resource ID finds its collection there and takes
 * its own copy of the entry. Registry, active code page and error state are shared by the tests,
 * so the fixture resets the first two around them.
 */
#include "engine/MMScriptFile.h"

#include "engine/tests/ContainerFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "platform/CodePage.h"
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

struct Table {
    // One entry of a file. Nothing ties rows to units, so a table that is to open needs rows *
    // width / 2 units: "main" has 3 * 12 / 2 = 18.
    const char* name;
    // Index into Script::widths and Script::formatNames, not a width itself.
    uint16_t format;
    uint32_t rows;
    std::vector<uint16_t> units; // the rows, as 16-bit units
    std::string text;            // the text area, as bytes
};

struct Script {
    // -1 marks Windows texts, which are handed out as stored. 0 marks Mac Roman texts, which are
    // converted to the active code page on loading.
    int16_t macScript = -1;
    uint16_t codePage = 1252;
    uint16_t extra = 77;
    // Row widths in bytes. A field column is also a byte offset, so the third 16-bit unit of a row
    // is column 4.
    std::vector<uint16_t> widths = {8, 12};
    std::vector<std::string> formatNames = {"pairs", "wide"};
    std::vector<Table> tables;
};

// Written into the header and used again in MakeResourceID, so that a table's ID leads to the
// loader of the hand-made file.
constexpr uint16_t kFileNumber = 6;

// Entry 0: three rows of the wide format (12 bytes): a tag in column 0, a
// long at column 2 (0x56781234, low unit first), relative references at 6,
// 8 and 10; a box at column 2; text offsets at columns 2 and 6. Entry 1: no
// rows, only text. Entry 2: four rows of the pairs format (8 bytes) whose
// first field is 5, 1, 5, 5.
Script Fixture() {
    Script s;
    // The texts contain zero bytes, so their lengths are given explicitly; a plain C string would
    // end after "first". 13 is 5 + 1 + 6 + 1, which leaves out the literal's own final terminator.
    s.tables = {
        {"main", 1, 3,
         {5, 0x1234, 0x5678, 3, 0xFFFF, 0,  //
          7, 10, 20, 30, 40, 0x8001,        //
          5, 0, 0, 6, 0, 0},
         std::string("first\0second\0", 13)},
        {"empty", 0, 0, {}, std::string("x\0", 2)},
        {"search", 0, 4, {5, 1, 2, 3, 1, 0, 0, 0, 5, 0, 0, 0, 5, 9, 9, 9}, ""},
    };
    return s;
}

// Joins the names with a zero byte after each one. The size of the result is also what the writer
// test reserves: "pairs" and "wide" give 6 + 5 = 11.
std::string PoolText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + '\0';
    return text;
}

// Writes a name pool: a 16-bit count, the 32-bit size of the text, one 32-bit offset per name,
// then the text. The offsets count from the start of the text, so "pairs" is at 0 and "wide" at 6.
// The damage test relies on the text size lying 2 bytes into the pool.
void PutPool(Writer& w, const std::vector<std::string>& names) {
    const std::string text = PoolText(names);
    w.U16(static_cast<uint32_t>(names.size())).U32(static_cast<uint32_t>(text.size()));
    uint32_t offset = 0;
    for (const std::string& n : names) {
        w.U32(offset);
        offset += static_cast<uint32_t>(n.size() + 1);
    }
    w.Text(text, text.size());
}

// Where the fields of a hand-made file are.
struct Layout {
    // Start of the entry offsets, 4 bytes apiece.
    size_t offsets;
    size_t subVersion;
    size_t formatCount;
    size_t formatPool;
    // 4 bytes per entry, so the count of entry 2 is at rowCounts + 8.
    size_t rowCounts;
    // 2 bytes per entry, so the format of entry 1 is at entryFormats + 2.
    size_t entryFormats;
    size_t headerEnd;
};

// Writes the whole file in the given byte order and, if asked, reports where its fields landed.
// The description is not checked, so a test can pass one that the reader must refuse, such as a
// used format of width 0.
Bytes HandMade(bool bigEndian, const Script& s, Layout* layout = nullptr) {
    Layout l;
    Writer w(bigEndian);
    const auto n = static_cast<uint32_t>(s.tables.size());
    w.Text("ZURO 3 Script", 16).Text(bigEndian ? "MM" : "II", 2).U16(3).U32(0);
    w.U16(kFileNumber).U32(0).U32(0).U16(n);
    l.offsets = w.Size();
    // The offsets are not known until the header is complete, so zeros hold their places. There
    // are n + 1 slots, and the loop over the entries fills the first n.
    for (uint32_t i = 0; i <= n; ++i) w.U32(0);
    l.subVersion = w.Size();
    w.U16(9).U16(static_cast<uint16_t>(s.macScript)).U16(s.codePage).U16(s.extra);
    l.formatCount = w.Size();
    w.U16(static_cast<uint32_t>(s.widths.size()));
    for (const uint16_t width : s.widths) w.U16(width);
    l.formatPool = w.Size();
    PutPool(w, s.formatNames);
    l.rowCounts = w.Size();
    for (const Table& t : s.tables) w.U32(t.rows);
    l.entryFormats = w.Size();
    for (const Table& t : s.tables) w.U16(t.format);
    std::vector<std::string> names;
    for (const Table& t : s.tables) names.push_back(t.name);
    PutPool(w, names);
    l.headerEnd = w.Size();
    for (uint32_t i = 0; i < n; ++i) {
        w.Patch(l.offsets + 4 * i, static_cast<uint32_t>(w.Size()), 4);
        // Rows go out unit by unit, so only the bytes within a unit follow the byte order. A long
        // keeps its low unit first in both kinds of file: 0x56781234 is 34 12 78 56 under "II" and
        // 12 34 56 78 under "MM".
        for (const uint16_t unit : s.tables[i].units) w.U16(unit);
        w.Text(s.tables[i].text, s.tables[i].text.size());
    }
    containerfixture::FinishFile(w, l.offsets, n);
    if (layout != nullptr) *layout = l;
    return w.Data();
}

class MMScriptFileTest : public containerfixture::ContainerFileTest {
protected:
    MMScriptFileTest() : ContainerFileTest("mmscript-test") {}

    // Starts from the western page, so a test that needs another one must set it before it opens a
    // file or converts an expected text.
    void SetUp() override {
        ContainerFileTest::SetUp();
        ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
    }
    void TearDown() override {
        // Loaders live in the registry and not in the test, so they are deleted here even when an
        // assertion ended the test early. This comes before the base fixture's own teardown.
        MMDeleteAllScriptLoaders();
        plat::SetActiveCodePage(plat::kCodePageWestern);
        ContainerFileTest::TearDown();
    }

    // Writes the bytes to the test folder and opens them. The result is null on failure; otherwise
    // the registry owns the loader, and a test must not delete it.
    MMScriptLoader* OpenLoader(const Bytes& bytes, const char* name = "probe.mms") {
        WriteFile(name, bytes);
        return MMScriptLoader::Open(fDirectory, name);
    }

    // Opens bytes as a script file; the recorded code when it fails, else 0.
    int32_t OpenCode(const Bytes& bytes, bool optional) {
        // The checks describe a file that holds nothing, so they can pass only after a failed
        // open: none of the header read before the error may remain visible.
        return OpenedCode<MMScriptFile>("probe.mms", bytes, optional, false, [](MMScriptFile& file) {
            EXPECT_EQ(file.FormatCount(), 0);
            EXPECT_EQ(file.RowCount(0), 0);
            EXPECT_EQ(file.MacScript(), -1);
        });
    }
};

// ----------------------------------------------------------------------------
// The file

TEST_F(MMScriptFileTest, ReadsTheHeaderInEitherByteOrder) {
    // The same description is written both ways, so the expected values do not depend on the byte
    // order.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        WriteFile("probe.mms", HandMade(bigEndian, Fixture()));
        for (const bool optional : {false, true}) {
            MMScriptFile file;
            ASSERT_TRUE(file.Open(fDirectory, "probe.mms", optional, true)) << AFErrorState::Code();
            EXPECT_EQ(file.MacScript(), -1);
            EXPECT_EQ(file.CodePage(), 1252);
            EXPECT_EQ(file.Extra(), 77);
            ASSERT_EQ(file.FormatCount(), 2);
            EXPECT_EQ(file.FormatWidth(0), 8);
            EXPECT_EQ(file.FormatWidth(1), 12);
            // Two formats exist, so index 2 is outside. Such reads give 0 or an empty string and
            // record no error, which the final NoErrorPending confirms.
            EXPECT_EQ(file.FormatWidth(2), 0);
            ASSERT_EQ(file.EntryCount(), 3);
            EXPECT_EQ(file.RowCount(0), 3);
            EXPECT_EQ(file.RowCount(2), 4);
            EXPECT_EQ(file.EntryFormat(0), 1);
            // An entry stores no width of its own: it comes from the entry's format, here format 1
            // with 12 bytes.
            EXPECT_EQ(file.RowWidth(0), 12);
            EXPECT_EQ(file.RowWidth(2), 8);
            EXPECT_EQ(file.RowCount(3), 0);
            // The names only with the optional data.
            EXPECT_STREQ(file.FormatName(1), optional ? "wide" : "");
            EXPECT_STREQ(file.EntryName(2), optional ? "search" : "");
            EXPECT_STREQ(file.EntryName(3), "");
            EXPECT_TRUE(file.CloseIfOpen());
        }
    }
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(MMScriptFileTest, RefusesDamagedHeadersWithTheirCodes) {
    Layout l;
    const Bytes good = HandMade(false, Fixture(), &l);
    ASSERT_EQ(OpenCode(good, true), 0);

    // One field to overwrite: its position, the new value, the number of bytes to write and the
    // code the open must then report.
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
        int32_t code;
    };
    // The values sit close to the limits. Entry 0 has 36 + 13 = 49 bytes, so 4 rows of 12 would
    // still fit and 5 (60 bytes) do not. Format 2 is refused although entry 1 has no rows. For
    // entry 2, 2^32 - 1 rows of 8 bytes come to -8 in signed 32-bit arithmetic, which would pass a
    // careless size check.
    const Damage damages[] = {
        {"sub-version 8", l.subVersion, 8, 2, MME_SCRIPT_FILE_BAD_VERSION_NUMBER},
        {"a format number beyond F", l.entryFormats + 2, 2, 2, MME_SCRIPT_FILE_BAD_HEADER},
        {"rows beyond the entry", l.rowCounts, 5, 4, MME_SCRIPT_FILE_BAD_HEADER},
        {"2^32 - 1 rows", l.rowCounts + 8, 0xFFFFFFFFu, 4, MME_SCRIPT_FILE_BAD_HEADER},
        {"a pool text beyond the file", l.formatPool + 2, 0x7FFFFFF0u, 4, MME_SCRIPT_FILE_BAD_READ},
        {"a pool of 65535 offsets", l.formatPool, 0xFFFF, 2, MME_SCRIPT_FILE_BAD_READ},
        {"more formats than the header holds", l.formatCount, 0xFFFF, 2, MME_SCRIPT_FILE_BAD_READ},
        {"entries inside the header", l.offsets, static_cast<uint32_t>(l.headerEnd - 2), 4,
         MME_SCRIPT_FILE_BAD_HEADER},
    };
    for (const Damage& d : damages) {
        // A fresh copy for each case, so that damages do not add up and the code belongs to this
        // one alone.
        Bytes bytes = good;
        // The writer must use the byte order of the good file, which was made with bigEndian
        // false.
        Writer patch(false);
        patch.Raw(bytes);
        patch.Patch(d.at, d.value, d.width);
        // Both modes must report the same code, so damage in a name pool is noticed even when the
        // names are not wanted.
        for (const bool optional : {false, true}) {
            EXPECT_EQ(OpenCode(patch.Data(), optional), d.code) << d.what << (optional ? " (optional data)" : "");
        }
    }

    // Rows of a format of width 0.
    Script zeroWidth = Fixture();
    // Format 0 is shared by "empty", which has no rows, and "search", whose 4 rows make the zero
    // width matter.
    zeroWidth.widths[0] = 0;
    EXPECT_EQ(OpenCode(HandMade(false, zeroWidth), false), MME_SCRIPT_FILE_BAD_HEADER);
    // Cut inside the script header.
    EXPECT_EQ(OpenCode(Bytes(good.begin(), good.begin() + static_cast<long>(l.subVersion) + 1), false),
              MME_SCRIPT_FILE_BAD_READ);
}

// Builds the fixture through the setters and expects it byte for byte equal to HandMade. The
// format count and both pool sizes are set before any entry is written, because those parts lie
// ahead of the entries and decide where the first one starts.
TEST_F(MMScriptFileTest, TheWritersFileIsTheLayoutsFile) {
    const Script s = Fixture();
    MMScriptFile file;
    ASSERT_TRUE(file.Create(fDirectory, "written.mms", 3, kFileNumber));
    ASSERT_TRUE(file.SetMacScript(-1));
    ASSERT_TRUE(file.SetCodePage(1252));
    ASSERT_TRUE(file.SetExtra(77));
    ASSERT_TRUE(file.SetFormatCount(2));
    ASSERT_TRUE(file.ResetFormatNames(static_cast<uint32_t>(PoolText(s.formatNames).size())));
    // Exactly 5 + 6 + 7 = 18 bytes, so the three names fill the pool and a longer one has no room.
    ASSERT_TRUE(file.ResetEntryNames(static_cast<uint32_t>(PoolText({"main", "empty", "search"}).size())));
    for (int32_t f = 0; f < 2; ++f) {
        ASSERT_TRUE(file.SetFormatWidth(f, s.widths[f]));
        ASSERT_TRUE(file.SetFormatName(f, s.formatNames[f].c_str()));
    }
    for (int32_t i = 0; i < 3; ++i) {
        const Table& t = s.tables[i];
        ASSERT_TRUE(file.SetEntryName(i, t.name));
        ASSERT_TRUE(file.SetRowCount(i, t.rows));
        ASSERT_TRUE(file.SetEntryFormat(i, t.format));
        // The offset is taken from the stream before the entry's bytes are written; taken
        // afterwards it would point at the next entry.
        ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())));
        ASSERT_TRUE(file.Stream().WriteShorts(t.units.data(), static_cast<int32_t>(t.units.size())));
        ASSERT_TRUE(file.Stream().WriteBytes(t.text.data(), static_cast<int32_t>(t.text.size())));
    }
    // The setters refuse what does not fit: a name beyond the pool's text,
    // indexes outside, a format count beyond 16 bits.
    EXPECT_FALSE(file.SetEntryName(0, "no room left"));
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    AFErrorState::Clear();
    EXPECT_FALSE(file.SetRowCount(3, 1));
    AFErrorState::Clear();
    EXPECT_FALSE(file.SetFormatWidth(2, 1));
    AFErrorState::Clear();
    EXPECT_FALSE(file.SetEntryFormat(-1, 0));
    AFErrorState::Clear();
    // Must follow the last entry, since it records where the entries end.
    ASSERT_TRUE(file.SetEndOffset());
    ASSERT_TRUE(file.CloseWithChecksum(true));
    EXPECT_EQ(ReadFile("written.mms"), HandMade(false, s));

    // A file that is not in use takes nothing.
    MMScriptFile unused;
    EXPECT_FALSE(unused.SetExtra(1));
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    AFErrorState::Clear();
    EXPECT_FALSE(unused.SetFormatCount(1));
}

// ----------------------------------------------------------------------------
// Tables

TEST_F(MMScriptFileTest, TypedGettersReadTheSameFieldsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        MMScriptLoader* loader = OpenLoader(HandMade(bigEndian, Fixture()));
        ASSERT_NE(loader, nullptr) << AFErrorState::Code();
        const MMScriptTable t(MakeResourceID(kFileNumber, 0));
        ASSERT_EQ(t.RowCount(), 3);
        EXPECT_EQ(t.RowWidth(), 12);
        // Three rows of 12 bytes plus 13 bytes of text.
        EXPECT_EQ(t.Size(), 36 + 13);
        EXPECT_EQ(t.ID(), MakeResourceID(kFileNumber, 0));
        EXPECT_EQ(t.EntryCount(), 3);
        EXPECT_EQ(t.Extra(), 77);

        EXPECT_EQ(t.UShortAt(0, 0), 5);
        EXPECT_EQ(t.LongAt(0, 2), 0x56781234);
        // The unit at column 2 is 10, and its low byte comes first for both byte orders: the byte
        // getter sees rows already brought into one order, not the bytes of the file.
        EXPECT_EQ(t.ByteAt(1, 2), 10);
        EXPECT_EQ(t.ByteAt(1, 3), 0);
        EXPECT_TRUE(t.BoolAt(0, 6));
        EXPECT_FALSE(t.BoolAt(0, 10));
        EXPECT_EQ(t.UShortAt(1, 10), 0x8001);
        EXPECT_EQ(t.BoxAt(1, 2), UUBox(10, 20, 30, 40));
        EXPECT_EQ(t.PointAt(1, 2), UUPoint(10, 20));
        EXPECT_EQ(t.DeltaAt(1, 6), UUDelta(30, 40));
        // int16 fields are signed: 0x8001 is -32767.
        EXPECT_EQ(t.PointAt(1, 8), UUPoint(40, -32767));

        // Relative references: 3 is entry 2, -1 the last entry, 0 none.
        EXPECT_EQ(t.ResourceIDAt(0, 6), MakeResourceID(kFileNumber, 2));
        EXPECT_EQ(t.ResourceIDAt(0, 8), MakeResourceID(kFileNumber, 2));
        EXPECT_EQ(t.ResourceIDAt(0, 10), -1);
        // -32767 counts back beyond the first entry: nothing.
        EXPECT_EQ(t.ResourceIDAt(1, 10), -1);

        // A text field of 0 is the first text of the area.
        EXPECT_STREQ(t.StringAt(2, 2), "first");
        // The stored 6 skips the five letters of "first" and its terminator.
        EXPECT_STREQ(t.StringAt(2, 6), "second");

        const MMScriptTable empty(MakeResourceID(kFileNumber, 1));
        EXPECT_EQ(empty.RowCount(), 0);
        EXPECT_EQ(empty.Size(), 2);
        // Both rounds use the same file number, so the first loader has to leave the registry
        // before the second is opened. The tables are destroyed only after this call and must not
        // need their loader by then.
        MMDeleteAllScriptLoaders();
    }
}

// FindRow takes the first row, the column, the number of matches to skip and the value. With the
// fields 5, 1, 5, 5, skipping one match from row 0 gives row 2, and skipping three gives -1.
TEST_F(MMScriptFileTest, FindRowAndCountRowsCountMatchesFromTheFirstRow) {
    ASSERT_NE(OpenLoader(HandMade(false, Fixture())), nullptr);
    const MMScriptTable t(MakeResourceID(kFileNumber, 2));
    ASSERT_EQ(t.RowCount(), 4); // first fields 5, 1, 5, 5
    // The expected rows include the edges: a negative first row searches from row 0, one at the
    // row count finds nothing, and a skip count of -1 returns the first row unchanged, even 9 in a
    // table of 4 rows.
    const struct {
        int32_t first, n, value, row;
    } finds[] = {
        {0, 0, 5, 0}, {0, 1, 5, 2}, {0, 2, 5, 3}, {0, 3, 5, -1}, {1, 0, 5, 2}, {1, 1, 5, 3},
        {0, 0, 1, 1}, {2, 0, 1, -1}, {0, 0, 7, -1}, {3, -1, 7, 3}, {9, -1, 5, 9}, {4, 0, 5, -1},
        {-3, 0, 1, 1},
    };
    for (const auto& f : finds) {
        EXPECT_EQ(t.FindRow(f.first, 0, f.n, f.value), f.row) << f.first << " " << f.n << " " << f.value;
    }
    EXPECT_EQ(t.CountRows(0, 0, 5), 3);
    EXPECT_EQ(t.CountRows(1, 0, 5), 2);
    EXPECT_EQ(t.CountRows(0, 0, 1), 1);
    // Row 4 is just past the end, so there is nothing left to count.
    EXPECT_EQ(t.CountRows(4, 0, 5), 0);
    // The values compare as 16 bits: 9 is found as 9 and as 0x10009.
    EXPECT_EQ(t.FindRow(0, 2, 0, 0x10009), 3);
    EXPECT_EQ(t.CountRows(0, 6, 9), 1);
    // A field outside the row is never found.
    EXPECT_EQ(t.FindRow(0, 8, 0, 0), -1);
    // A 16-bit field at column 7 would need byte 8 of an 8-byte row. The value sought is 0, which
    // is also what UShortAt gives for an outside field, so the search must tell "outside" from a
    // stored 0.
    EXPECT_EQ(t.CountRows(0, 7, 0), 0);
}

TEST_F(MMScriptFileTest, GettersOutsideTheTableGiveTheirOutsideValues) {
    Script s = Fixture();
    // A text offset at the end of the text area and one far beyond it.
    s.tables[0].units[13] = 13;
    // These two units form one long, low half first: 0x7FFFFFFF. Added to a position in 32-bit
    // arithmetic it would overflow, so the offset has to be compared with the text size first.
    s.tables[0].units[15] = 0xFFFF;
    s.tables[0].units[16] = 0x7FFF;
    ASSERT_NE(OpenLoader(HandMade(false, s)), nullptr);
    const MMScriptTable t(MakeResourceID(kFileNumber, 0));
    const MMScriptTable none;
    ASSERT_EQ(t.RowCount(), 3);
    // Column 11 lies in the 12-byte row but leaves no room for a 2-byte field. Row INT32_MAX times
    // 12 wraps to -12 in 32 bits, so rows must be checked before they are multiplied.
    const struct {
        int32_t row, column;
    } outside[] = {{3, 0}, {-1, 0}, {0, -1}, {0, 12}, {0, 11}, {INT32_MAX, 0}, {0, INT32_MIN}};
    for (const auto& o : outside) {
        SCOPED_TRACE(std::to_string(o.row) + "," + std::to_string(o.column));
        // A default table has no rows at all and must answer like a real one asked for a field
        // outside it.
        for (const MMScriptTable* table : {&t, &none}) {
            EXPECT_EQ(table->UShortAt(o.row, o.column), 0);
            EXPECT_FALSE(table->BoolAt(o.row, o.column));
            EXPECT_EQ(table->LongAt(o.row, o.column), 0);
            EXPECT_STREQ(table->StringAt(o.row, o.column), "");
            EXPECT_EQ(table->BoxAt(o.row, o.column), UUBox(0, 0, 0, 0));
            EXPECT_EQ(table->PointAt(o.row, o.column), UUPoint(0, 0));
            EXPECT_EQ(table->ResourceIDAt(o.row, o.column), -1);
        }
    }
    // Fields that would run past the row's end.
    EXPECT_EQ(t.ByteAt(0, 11), 0);
    EXPECT_EQ(t.UShortAt(0, 10), 0);
    EXPECT_EQ(t.LongAt(0, 10), 0);
    // The last place where a long fits: columns 8 to 11 hold the units 0xFFFF and 0, low unit
    // first.
    EXPECT_EQ(t.LongAt(0, 8), static_cast<int32_t>(0x0000FFFF));
    EXPECT_EQ(t.BoxAt(0, 6), UUBox(0, 0, 0, 0));
    // A box takes 8 bytes. From column 4 it ends exactly at the row's end; from column 6 it would
    // run 2 bytes over, and then the whole box is zero instead of partly filled.
    EXPECT_EQ(t.BoxAt(0, 4), UUBox(0x5678, 3, -1, 0));
    // Text offsets at or beyond the end of the text area.
    EXPECT_STREQ(t.StringAt(2, 2), "");
    EXPECT_STREQ(t.StringAt(2, 6), "");
    EXPECT_EQ(none.FindRow(0, 0, 0, 0), -1);
    EXPECT_EQ(none.CountRows(0, 0, 0), 0);
    EXPECT_EQ(none.ID(), -1);
}

TEST_F(MMScriptFileTest, CopiesOwnTheirBytes) {
    ASSERT_NE(OpenLoader(HandMade(false, Fixture())), nullptr);
    // Declared outside the block so that it outlives the table it is copied from.
    MMScriptTable copy;
    {
        const MMScriptTable t(MakeResourceID(kFileNumber, 0));
        copy = t;
        const MMScriptTable constructed(t);
        EXPECT_EQ(constructed.LongAt(0, 2), 0x56781234);
        EXPECT_STREQ(constructed.StringAt(2, 6), "second");
        // Compares the pointers, not the texts: equal content at different addresses means that
        // the copy has its own buffer.
        EXPECT_NE(constructed.StringAt(2, 6), t.StringAt(2, 6));
    }
    EXPECT_EQ(copy.RowCount(), 3);
    EXPECT_EQ(copy.Size(), 49);
    EXPECT_EQ(copy.ID(), MakeResourceID(kFileNumber, 0));
    EXPECT_STREQ(copy.StringAt(2, 2), "first");
    EXPECT_EQ(copy.BoxAt(1, 2), UUBox(10, 20, 30, 40));
    // Assigning a table to itself must not release the bytes before they are copied.
    copy = copy;
    EXPECT_EQ(copy.RowCount(), 3);
    copy = MMScriptTable();
    EXPECT_EQ(copy.RowCount(), 0);
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.ID(), -1);
}

TEST_F(MMScriptFileTest, TablesAreLoadedThroughTheRegistryAndNeverCached) {
    MMScriptLoader* loader = OpenLoader(HandMade(false, Fixture()));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(MMScriptCollectionFromID(MakeResourceID(kFileNumber, 0)), loader);
    EXPECT_EQ(loader->Number(), kFileNumber);

    // An unregistered number and an index outside the file give empty tables.
    const MMScriptTable unknown(MakeResourceID(kFileNumber + 1, 0));
    EXPECT_EQ(unknown.RowCount(), 0);
    const MMScriptTable beyond(MakeResourceID(kFileNumber, 3));
    EXPECT_EQ(beyond.RowCount(), 0);
    EXPECT_EQ(beyond.Size(), 0);
    // The index is refused, but the table still learns the entry count of the collection it asked.
    EXPECT_EQ(beyond.EntryCount(), 3);
    const MMScriptTable none(-1);
    EXPECT_EQ(none.RowCount(), 0);

    // Every load reads the entry again: a read that now fails leaves the
    // table empty.
    MMScriptTable t(MakeResourceID(kFileNumber, 2));
    EXPECT_EQ(t.RowCount(), 4);
    // Leaves 4 of the 32 bytes of entry 2 on disk while the loader keeps the file open. The offset
    // is still valid, so only the read itself can fail.
    ASSERT_EQ(truncate((fRoot + "probe.mms").c_str(), static_cast<off_t>(loader->File().EntryOffset(2) + 4)), 0);
    // t still holds 4 rows from its first load; a failed load must drop them and not leave old
    // data behind.
    loader->LoadTable(t, 2);
    EXPECT_EQ(t.RowCount(), 0);
    EXPECT_EQ(t.Size(), 0);
    EXPECT_EQ(t.UShortAt(0, 0), 0);

    MMDeleteAllScriptLoaders();
    EXPECT_EQ(MMScriptCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
    const MMScriptTable gone(MakeResourceID(kFileNumber, 0));
    EXPECT_EQ(gone.RowCount(), 0);
}

TEST_F(MMScriptFileTest, AFileThatDoesNotOpenGivesNoLoader) {
    EXPECT_EQ(MMScriptLoader::Open(fDirectory, "missing.mms"), nullptr);
    EXPECT_EQ(AFErrorState::Code(), MME_SCRIPT_FILE_BAD_OPEN_FOR_READ);
    AFErrorState::Clear();
    Layout l;
    Bytes bytes = HandMade(false, Fixture(), &l);
    // Changes 9 to 10 through the low byte, which comes first in this byte order. The damage test
    // tries 8, so versions on both sides of 9 are refused.
    bytes[l.subVersion] = 10;
    EXPECT_EQ(OpenLoader(bytes), nullptr);
    EXPECT_EQ(AFErrorState::Code(), MME_SCRIPT_FILE_BAD_VERSION_NUMBER);
    EXPECT_EQ(MMScriptCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
}

// ----------------------------------------------------------------------------
// Code pages and Macintosh texts

// A table of one row whose field at column 0 points at each of the texts.
Script TextScript(int16_t macScript, uint16_t codePage, const std::vector<std::string>& texts) {
    Script s;
    s.macScript = macScript;
    s.codePage = codePage;
    s.widths = {static_cast<uint16_t>(4 * texts.size())};
    s.formatNames = {"texts"};
    Table t{"texts", 0, 1, {}, ""};
    for (const std::string& text : texts) {
        t.units.push_back(static_cast<uint16_t>(t.text.size()));
        t.units.push_back(0);
        t.text += text;
        t.text += '\0';
    }
    s.tables = {t};
    return s;
}

TEST_F(MMScriptFileTest, WindowsTextsAreAcceptedOnEverySystemAsTheyAre) {
    // The file names page 932 but is opened under the western page too: with macScript -1 the
    // stored page does not have to match the active one.
    const Script s = TextScript(-1, 932, {"caf\xE9"});
    for (const int page : {plat::kCodePageWestern, plat::kCodePageJapanese}) {
        ASSERT_TRUE(plat::SetActiveCodePage(page));
        ASSERT_NE(OpenLoader(HandMade(false, s)), nullptr) << page;
        const MMScriptTable t(MakeResourceID(kFileNumber, 0));
        EXPECT_STREQ(t.StringAt(0, 0), "caf\xE9") << page;
        MMDeleteAllScriptLoaders();
    }
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(MMScriptFileTest, MacintoshTextsForAnotherCodePageAreRefused) {
    // The file asks for page 1252 while the Japanese page is active. No system call failed, hence
    // the system error number of 0.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    EXPECT_EQ(OpenLoader(HandMade(false, TextScript(0, 1252, {"x"}))), nullptr);
    EXPECT_EQ(AFErrorState::Code(), MME_SCRIPT_FILE_WRONG_LANGUAGE);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), 0);
    EXPECT_EQ(MMScriptCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
}

TEST_F(MMScriptFileTest, MacintoshTextsAreConvertedAsTheTableLoads) {
    // Mac Roman: 0x8E e acute, 0xA5 bullet, 0xD2 and 0xD3 curly quotes, 0xDB
    // the currency sign, 0xF0 a character the western page lacks.
    const std::string longText(450, '\x8E');
    // The first text takes 13 bytes and a terminator, so the second starts at 14. That stored
    // offset must read the same after the conversion.
    const Script s = TextScript(0, 1252, {"caf\x8E \xA5 \xD2ok\xD3 \xDB", "\xF0", "plain", longText});
    for (const bool bigEndian : {false, true}) {
        ASSERT_NE(OpenLoader(HandMade(bigEndian, s)), nullptr);
        const MMScriptTable t(MakeResourceID(kFileNumber, 0));
        EXPECT_STREQ(t.StringAt(0, 0), "caf\xE9 \x95 \x93ok\x94 \xA4");
        EXPECT_STREQ(t.StringAt(0, 4), "?");
        EXPECT_STREQ(t.StringAt(0, 8), "plain");
        // A long text must be converted to its last character, with nothing cut off.
        EXPECT_EQ(std::string(t.StringAt(0, 12)), std::string(450, '\xE9'));
        // The rows stay as they are.
        EXPECT_EQ(t.UShortAt(0, 4), 14);
        MMDeleteAllScriptLoaders();
    }
}

TEST_F(MMScriptFileTest, ConvertedTextsThatChangeLengthKeepTheirOffsets) {
    // In the Japanese page the degree sign (Mac 0xA1) and pi (0xB9) take two
    // bytes and e acute (0x8E) is not there: texts grow and shrink.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // "B" is a literal of its own because it is a hex digit and would otherwise become part of the
    // escape before it.
    const Script s = TextScript(0, 932, {"A\xA1" "B", "\xB9\xB9", "Z", "\x8E"});
    ASSERT_NE(OpenLoader(HandMade(false, s)), nullptr);
    MMScriptTable t(MakeResourceID(kFileNumber, 0));
    // FromUtf8 depends on the active page, so this has to come after the switch to Japanese. The
    // size checks make sure that the texts really grow.
    const std::string degree = plat::FromUtf8("\xC2\xB0");
    const std::string pi = plat::FromUtf8("\xCF\x80");
    ASSERT_EQ(degree.size(), 2u);
    ASSERT_EQ(pi.size(), 2u);
    EXPECT_EQ(std::string(t.StringAt(0, 0)), "A" + degree + "B");
    EXPECT_EQ(std::string(t.StringAt(0, 4)), pi + pi);
    // The stored offsets are 0, 4, 7 and 9, but the converted texts start at 0, 5, 10 and 12. The
    // field still holds 7, so the table must map it to 10 to find "Z".
    EXPECT_STREQ(t.StringAt(0, 8), "Z");
    EXPECT_STREQ(t.StringAt(0, 12), "?");
    // One row of four 4-byte offsets, then the converted texts with their terminators: 16 + 14 =
    // 30 bytes, against 16 + 11 as stored.
    EXPECT_EQ(t.Size(), 16 + static_cast<int32_t>(4 + 1 + 4 + 1 + 2 + 2));

    // A copy keeps the mapping of the stored offsets.
    const MMScriptTable copy(t);
    EXPECT_STREQ(copy.StringAt(0, 8), "Z");
    EXPECT_EQ(std::string(copy.StringAt(0, 0)), "A" + degree + "B");
}

// ----------------------------------------------------------------------------
// Collections that make their tables themselves

// Serves entry i from bytes it holds: one 4-byte row of a text offset, then
// the text area.
class BytesCollection : public MMScriptCollection {
public:
    // Constructing the base with a number is enough to register the collection; the test makes no
    // other call before its tables find it.
    BytesCollection() : MMScriptCollection(kFileNumber) {}
    void LoadTable(MMScriptTable& table, int32_t index) override {
        // A local array, gone when LoadTable returns, so FillTable has to copy what the table
        // keeps.
        const uint8_t bytes[] = {0, 0, 0, 0, 'c', 'a', 'f', 0x8E, 0};
        switch (index) {
        case 0: FillTable(table, index, 5, 4, 1, bytes, sizeof bytes, 0); break;     // Mac Roman texts
        case 1: FillTable(table, index, 5, 4, 1, bytes, sizeof bytes, -1); break;    // Windows texts
        // Three rows of 4 bytes need 12, and only 9 are there. The next two cases would fit in the
        // 9 bytes, so they are refused for their width alone.
        case 2: FillTable(table, index, 5, 4, 3, bytes, sizeof bytes, -1); break;    // rows past the bytes
        case 3: FillTable(table, index, 5, 3, 1, bytes, sizeof bytes, -1); break;    // an odd row width
        case 4: FillTable(table, index, 5, 0, 1, bytes, sizeof bytes, -1); break;    // rows of no width
        default: FillTable(table, index, 5, 4, 0, nullptr, 0, -1); break;            // nothing
        }
    }
};

TEST_F(MMScriptFileTest, CollectionsFillTablesFromTheirOwnBytesWithTheSameChecks) {
    auto* collection = new BytesCollection; // MMDeleteAllScriptLoaders deletes it
    const MMScriptTable mac(MakeResourceID(kFileNumber, 0));
    EXPECT_EQ(mac.ID(), MakeResourceID(kFileNumber, 0));
    EXPECT_EQ(mac.EntryCount(), 5);
    EXPECT_EQ(mac.RowCount(), 1);
    EXPECT_STREQ(mac.StringAt(0, 0), "caf\xE9");
    EXPECT_STREQ(MMScriptTable(MakeResourceID(kFileNumber, 1)).StringAt(0, 0), "caf\x8E");
    // A refused table is empty but keeps the ID it was asked for. Index 5 equals the entry count
    // and reaches the default case.
    for (int32_t refused : {2, 3, 4, 5}) {
        SCOPED_TRACE(refused);
        const MMScriptTable table(MakeResourceID(kFileNumber, refused));
        EXPECT_EQ(table.RowCount(), 0);
        EXPECT_EQ(table.Size(), 0);
        EXPECT_STREQ(table.StringAt(0, 0), "");
        EXPECT_EQ(table.ID(), MakeResourceID(kFileNumber, refused));
    }
    EXPECT_EQ(MMScriptCollectionFromID(MakeResourceID(kFileNumber, 0)), collection);
    MMDeleteAllScriptLoaders();
    EXPECT_EQ(MMScriptCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
}

// ----------------------------------------------------------------------------
// The sample disc

// The disc's script file, written by tools/script-pack from data/scripts/
// into <build>/disc/ (beside the folder of this program).
TEST_F(MMScriptFileTest, LoadsTheTablesOfTheSampleDisc) {
    const std::string folder = plat::ProgramFolder() + "../disc/";
    // A missing disc fails the test and does not skip it, so the disc target has to be built
    // first.
    ASSERT_TRUE(fs::exists(folder + "Sample.mms"))
        << "the sample disc is not built: build the target disc (cmake --build <build> --target disc)";
    UUDirectory disc;
    ASSERT_TRUE(disc.Set(folder.c_str()));
    MMScriptLoader* loader = MMScriptLoader::Open(disc, "Sample.mms");
    ASSERT_NE(loader, nullptr) << AFErrorState::Code();
    // Taken from the loader, so the IDs below follow whatever number the disc's file carries.
    const int16_t number = loader->Number();

    // The animation: its header rows by tag, then frames of tag 5.
    const MMScriptTable intro(MakeResourceID(number, 0));
    ASSERT_GT(intro.RowCount(), 0);
    // FindRow supplies the row for the getter. If the tag is missing it gives -1, and the getter
    // then returns its outside value, so the comparison fails without reading out of bounds.
    EXPECT_STREQ(intro.StringAt(intro.FindRow(0, 0, 0, 0), 2), "intro ball");
    EXPECT_EQ(intro.UShortAt(intro.FindRow(0, 0, 0, 1), 2), 2);
    EXPECT_EQ(intro.BoxAt(intro.FindRow(0, 0, 0, 15), 2), UUBox(0, 0, 320, 240));
    EXPECT_EQ(intro.CountRows(0, 0, 5), 5);
    const int32_t firstFrame = intro.FindRow(0, 0, 0, 5);
    EXPECT_EQ(intro.UShortAt(firstFrame, 2), 1);
    // The search starts at the first frame, so a row with tag 7 ahead of it would not be taken.
    EXPECT_EQ(intro.LongAt(intro.FindRow(firstFrame, 0, 0, 7), 2), MakeResourceID(2, 4));

    // The buttons: positions, pictures and labels.
    const MMScriptTable buttons(MakeResourceID(number, 1));
    ASSERT_EQ(buttons.RowCount(), 3);
    EXPECT_EQ(buttons.PointAt(2, 2), UUPoint(360, 500));
    // This picture field holds a complete resource ID and is read as a long, while the field at
    // column 10 holds a reference relative to this file.
    EXPECT_EQ(buttons.LongAt(2, 6), MakeResourceID(2, 5));
    EXPECT_EQ(buttons.ResourceIDAt(0, 10), MakeResourceID(number, 3));
    EXPECT_EQ(buttons.ResourceIDAt(1, 10), -1);
    EXPECT_STREQ(buttons.StringAt(2, 12), "Quit");
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

} // namespace
