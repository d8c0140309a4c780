// Fuzz target: the loading of one script table and its typed access.
//
// Each input is one table: an 8-byte preface, then the entry's bytes (rows
// and text area). The preface gives the row width (u16, little-endian), the
// row count (u32, held to what the entry holds), and flags: bit 0 the file
// is written in big-endian order ("MM"), bit 1 its texts are Macintosh
// texts of the Roman script, bit 2 the system code page is the Japanese
// (double-byte) one, bit 3 the entry is preceded by two more entries so that
// relative references have entries to name. The target writes a script file
// around the table (the stored code page is the system's) and loads it
// through a script loader, so the bytes pass the swap of "MM" rows and the
// conversion of Macintosh texts, whose texts may grow or shrink. The table
// is then read at every row and column around its extent, searched, copied,
// and its texts are compared with the copy's. The sanitizers see any byte
// read outside the table. A broken promise aborts.
//
// Seeds (corpus/script-table/), each written by hand: the animation rows of
// the sample disc, a table of texts in either byte order, Macintosh texts
// for the western and the Japanese page (one of 450 bytes, and texts that
// grow), text offsets at and beyond the end of the text area and inside a
// text, a table without rows, rows that claim more than the entry holds, an
// odd row width.

#include "engine/MMScriptFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "fuzz/ContainerFuzzSupport.h"
#include "fuzz/ScriptFuzzSupport.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kPreface = 8;
constexpr uint16_t kFileNumber = 3;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "script table broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("script-table-fuzz");
    return sWork;
}

// Bytes of a file in either byte order.
class FileBytes {
public:
    explicit FileBytes(bool bigEndian) : fBigEndian(bigEndian) {}
    void Put(uint32_t value, int width) {
        for (int k = 0; k < width; ++k) {
            const int shift = fBigEndian ? 8 * (width - 1 - k) : 8 * k;
            fBytes += static_cast<char>((value >> shift) & 0xFFu);
        }
    }
    void Patch(size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k) {
            const int shift = fBigEndian ? 8 * (3 - k) : 8 * k;
            fBytes[at + static_cast<size_t>(k)] = static_cast<char>((value >> shift) & 0xFFu);
        }
    }
    std::string fBytes;

private:
    bool fBigEndian;
};

// A script file of one format and the entries (the table last). The rows'
// 16-bit units are stored in the file's byte order, as a writer on such a
// machine would store them; the text area as it is.
std::string MakeFile(bool bigEndian, int16_t macScript, uint16_t codePage, uint16_t width, uint32_t rows,
                     const uint8_t* entry, size_t size, int32_t entries) {
    FileBytes f(bigEndian);
    f.fBytes.append("ZURO 3 Script\0\0\0", 16);
    f.fBytes.append(bigEndian ? "MM" : "II");
    f.Put(3, 2);
    f.Put(0, 4);
    f.Put(kFileNumber, 2);
    f.Put(0, 4);
    f.Put(0, 4);
    f.Put(static_cast<uint32_t>(entries), 2);
    const size_t offsets = f.fBytes.size();
    for (int32_t i = 0; i <= entries; ++i) f.Put(0, 4);
    f.Put(9, 2);
    f.Put(static_cast<uint16_t>(macScript), 2);
    f.Put(codePage, 2);
    f.Put(0, 2);
    f.Put(1, 2);
    f.Put(width, 2);
    f.Put(0, 2); // no format names
    f.Put(0, 4);
    for (int32_t i = 0; i < entries; ++i) f.Put(i + 1 == entries ? rows : 0, 4);
    for (int32_t i = 0; i < entries; ++i) f.Put(0, 2);
    f.Put(0, 2); // no entry names
    f.Put(0, 4);
    for (int32_t i = 0; i < entries; ++i) {
        f.Patch(offsets + 4 * static_cast<size_t>(i), static_cast<uint32_t>(f.fBytes.size()));
    }
    const size_t rowBytes = static_cast<size_t>(rows) * width;
    for (size_t at = 0; at + 1 < rowBytes; at += 2) {
        f.Put(static_cast<uint32_t>(entry[at] | entry[at + 1] << 8), 2);
    }
    if (rowBytes % 2 != 0) f.fBytes += static_cast<char>(entry[rowBytes - 1]);
    f.fBytes.append(reinterpret_cast<const char*>(entry) + rowBytes, size - rowBytes);
    f.Patch(offsets + 4 * static_cast<size_t>(entries), static_cast<uint32_t>(f.fBytes.size()));
    return f.fBytes;
}

void Walk(const MMScriptTable& table, const MMScriptTable& copy) {
    const int32_t width = table.RowWidth();
    uint64_t sum = 0;
    scriptfuzz::ForEachPlaceAround(table, [&](int32_t row, int32_t column) {
        sum += scriptfuzz::ReadEveryField(table, row, column);
        const char* text = table.StringAt(row, column);
        Check(std::strcmp(text, copy.StringAt(row, column)) == 0, "a copy has the same texts");
        Check(table.LongAt(row, column) == copy.LongAt(row, column), "a copy has the same fields");
        if (row < 0 || row >= table.RowCount() || column < 0 || column + 4 > width) {
            Check(*text == '\0' && table.LongAt(row, column) == 0, "outside values outside");
        }
    });
    for (int32_t n = -1; n < 4; ++n) {
        for (int32_t column = 0; column + 2 <= width && column < 8; column += 2) {
            const int32_t found = table.FindRow(0, column, n, 0);
            Check(found == (n < 0 ? 0 : found), "n = -1 gives the first row");
            Check(found < table.RowCount() || n < 0, "a found row is a row");
            if (n == 0) Check((found == -1) == (table.CountRows(0, column, 0) == 0), "find and count agree");
        }
    }
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kPreface || size > (1u << 22)) {
        return 0;
    }
    const uint16_t width = static_cast<uint16_t>(data[0] | data[1] << 8);
    uint32_t rows = static_cast<uint32_t>(data[2] | data[3] << 8 | data[4] << 16) | static_cast<uint32_t>(data[5]) << 24;
    const uint8_t flags = data[6];
    const bool bigEndian = (flags & 1) != 0;
    const int16_t macScript = (flags & 2) != 0 ? 0 : -1;
    const int page = (flags & 4) != 0 ? plat::kCodePageJapanese : plat::kCodePageWestern;
    const int32_t entries = (flags & 8) != 0 ? 3 : 1;
    const uint8_t* entry = data + kPreface;
    const size_t entrySize = size - kPreface;
    // Rows that do not fit the entry make the file refused; hold them to
    // what it holds, so that most inputs reach the table.
    if (width == 0) {
        rows = 0;
    } else if (static_cast<uint64_t>(rows) * width > entrySize) {
        rows = static_cast<uint32_t>(entrySize / width);
    }

    const containerfuzz::WorkFolder& work = Work();
    const std::string file = MakeFile(bigEndian, macScript, static_cast<uint16_t>(page), width, rows, entry,
                                      entrySize, entries);
    work.WriteInput("table.mms", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    plat::SetActiveCodePage(page);

    AFErrorState::Clear();
    MMScriptLoader* loader = MMScriptLoader::Open(work.fDirectory, "table.mms");
    Check(loader != nullptr, "a well-formed table's file opens");
    const MMScriptTable table(MakeResourceID(kFileNumber, entries - 1));
    Check(table.RowCount() == static_cast<int32_t>(rows), "the table has its rows");
    Check(table.RowWidth() == width, "the table has its width");
    Check(table.EntryCount() == entries, "the table knows its file's entries");
    if (macScript == -1) {
        Check(table.Size() == static_cast<int32_t>(entrySize), "a table of Windows texts is its entry");
        // Unswapped rows read as they were given.
        if (rows > 0 && width >= 2) Check(table.UShortAt(0, 0) == (entry[0] | entry[1] << 8), "rows as written");
    }
    MMScriptTable copy;
    copy = table;
    Walk(table, copy);
    MMDeleteAllScriptLoaders();
    plat::SetActiveCodePage(plat::kCodePageWestern);
    AFErrorState::Clear();
    return 0;
}
