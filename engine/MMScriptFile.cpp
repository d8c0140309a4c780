/*
 * Reads and writes files of fixed-width rows of 16-bit units, each entry's rows being followed by
 * a text area, and hands single entries out as tables held in memory. Opening a loader checks the
 * file's code page and registers the loader under its number; a table built from a resource ID
 * looks up its collection and has it fill in the bytes. Typed readers then take fields out of the
 * rows by row and column, and string fields are offsets into the text area. Macintosh Roman texts
 * are converted once while a table is filled, and a list of relocations keeps the stored offsets
 * usable afterwards. On the writing side the format count must be set before the format names are
 * reset, and a name pool must be reset before names go into it.
 */
#include "engine/MMScriptFile.h"

#include "foundation/ALAllocator.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceTimeStamp.h"
#include "foundation/UUStream.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr int32_t kAllocationFlag = 1;

// The unset value of the per-format and per-entry tables and pool offsets.
constexpr uint16_t kUnsetShort = 0xFFFF;
// No pool offset with this value can be below a pool's 32-bit size, so TextAt gives an empty text
// for it, and RowCount reads it as no rows. In the same way 0xFFFF as an entry's format is at or
// above every possible format count, so CheckEntries refuses it.
constexpr uint32_t kUnsetLong = 0xFFFFFFFFu;

// The Macintosh script of the Roman alphabet, the one whose texts this
// system converts (code page 10000).
constexpr int32_t kMacScriptRoman = 0;

// Code page 10000: the characters of the bytes 0x80 to 0xFF (the bytes below
// are ASCII). 0xDB is the currency sign, 0xF0 the private-use character of
// the maker's logo, as the system's own conversion of that page gives them.
constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// A text of length 0 counts as ASCII.
bool IsAscii(const uint8_t* text, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (text[k] >= 0x80) {
            return false;
        }
    }
    return true;
}

// One Roman-script text in the system code page. ASCII is the same in both
// pages, so such a text stays as it is.
std::string MacRomanToSystem(const uint8_t* text, int32_t length) {
    if (IsAscii(text, length)) {
        return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
    // The table gives Unicode values, so the text goes through UTF-8 before it reaches the
    // system's page. Twice the length is an estimate: a character such as U+2020 takes three
    // bytes, and the string then grows by itself.
    std::string utf8;
    utf8.reserve(static_cast<size_t>(length) * 2);
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t byte = text[k];
        // The table starts at byte 0x80. Byte 0x8E, for example, is item 14, which is U+00E9.
        plat::AppendUtf8(utf8, byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80]);
    }
    return plat::FromUtf8(utf8);
}

// Copies the two bytes instead of casting the pointer, because a column may be odd and the address
// then not aligned for a 16-bit read. The value is taken in the machine's own byte order, which
// the rows must already have.
uint16_t ReadUnit(const uint8_t* at) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// ----------------------------------------------------------------------------
// Text pools

void MMScriptFile::TextPool::Clear() {
    fCount = 0;
    fSize = 0;
    fFill = 0;
    fOffsets.RemoveAll();
    fOffsets.Compact();
    fText.RemoveAll();
    fText.Compact();
}

// Gives the pool count slots without a text and size bytes of room. Texts held before are lost,
// and pointers TextAt gave out for them are no longer valid.
void MMScriptFile::TextPool::Reset(uint16_t count, uint32_t size) {
    Clear();
    fCount = count;
    fSize = size;
    fOffsets.Insert(0, count, kUnsetLong);
    // One NUL more than the size, so that the last text ends even when its stored bytes carry no
    // NUL.
    fText.Insert(0, static_cast<int32_t>(size) + 1, '\0');
}

// The result is never null: a bad index, an unset slot and an empty pool all give an empty text.
// Otherwise it points into the pool and holds until the pool is cleared or reset.
const char* MMScriptFile::TextPool::TextAt(int32_t k) const {
    if (k < 0 || k >= fOffsets.Count() || fText.Count() == 0) {
        return "";
    }
    const uint32_t offset = *fOffsets.ItemAt(k);
    return offset < fSize ? fText.ItemAt(static_cast<int32_t>(offset)) : "";
}

// ----------------------------------------------------------------------------
// MMScriptFile: header and tables

MMScriptFile::MMScriptFile() : MMGenericResourceFile(kMMScriptErrorBase) {}

MMScriptFile::~MMScriptFile() = default;

// Reads a 16-bit count, a 32-bit text size, the offsets and then the text. The stream ends up
// behind the pool whether its content is kept or skipped, as the next header field starts there.
bool MMScriptFile::ReadPool(TextPool& pool) {
    UURandomAccessStream& stream = Stream();
    uint16_t count = 0;
    uint32_t size = 0;
    stream.ReadShorts(&count, 1);
    stream.ReadLongs(&size, 1);
    const int32_t at = stream.Tell();
    if (!stream.IsGood() || at < 0) {
        return ReportError(kMMStepBadRead);
    }
    // The offsets and the text must lie within the file, whether they are
    // read or skipped: a pool that runs past the end is a file cut short.
    const int64_t end = int64_t{at} + 4 * int64_t{count} + int64_t{size};
    if (end > FileSize()) {
        return ReportError(kMMStepBadRead);
    }
    if (!ReadsOptionalData()) {
        if (!stream.Seek(static_cast<int32_t>(end), kUUSeekBegin)) {
            return ReportError(kMMStepBadSeek);
        }
        return true;
    }
    pool.Reset(count, size);
    // A pool read from a file counts as full, so SetPoolText refuses further texts until the pool
    // is reset.
    pool.fFill = size;
    stream.ReadLongs(pool.fOffsets.Data(), count);
    stream.ReadBytes(pool.fText.Data(), static_cast<int32_t>(size));
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    return true;
}

// Reads the fields in the order WriteHeader puts them out; the two must change together. The base
// header comes first, as it brings the entry count that sizes the per-entry lists.
bool MMScriptFile::ReadHeader() {
    if (!MMGenericResourceFile::ReadHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    uint16_t subVersion = 0;
    if (!stream.ReadShorts(&subVersion, 1)) {
        return ReportError(kMMStepBadRead);
    }
    // Exactly one sub-version is accepted, so neither older nor newer layouts are read.
    if (subVersion != kMMScriptSubVersion) {
        return ReportError(kMMStepBadVersionNumber);
    }
    uint16_t values[4] = {};
    if (!stream.ReadShorts(values, 4)) {
        return ReportError(kMMStepBadRead);
    }
    fMacScript = static_cast<int16_t>(values[0]);
    fCodePage = static_cast<int16_t>(values[1]);
    fExtra = static_cast<int16_t>(values[2]);
    fFormatCount = values[3];
    // Emptied first, so that reading a header again replaces the widths and does not add to them.
    fFormatWidths.RemoveAll();
    fFormatWidths.Insert(0, fFormatCount, kUnsetShort);
    if (!stream.ReadShorts(fFormatWidths.Data(), fFormatCount)) {
        return ReportError(kMMStepBadRead);
    }
    if (!ReadPool(fFormatNames)) {
        return false;
    }
    const int32_t n = EntryCount();
    // Both lists must already hold n items, the size AllocateTables gives them, because the values
    // are read straight into their storage.
    stream.ReadLongs(fRowCounts.Data(), n);
    stream.ReadShorts(fEntryFormats.Data(), n);
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    if (!ReadPool(fEntryNames)) {
        return false;
    }
    const int32_t headerEnd = stream.Tell();
    if (!stream.IsGood() || headerEnd < 0) {
        return ReportError(kMMStepBadRead);
    }
    return CheckEntriesStartAt(static_cast<uint32_t>(headerEnd)) && CheckEntries();
}

// Makes sure that every entry names an existing format and is large enough for its rows. It needs
// the widths, row counts and formats, so it runs when the whole header has been read.
bool MMScriptFile::CheckEntries() {
    const int32_t n = EntryCount();
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t format = *fEntryFormats.ItemAt(i);
        if (format >= fFormatCount) {
            return ReportError(kMMStepBadHeader);
        }
        const int64_t width = *fFormatWidths.ItemAt(format);
        const int64_t rows = *fRowCounts.ItemAt(i);
        // Rows without bytes cannot be addressed; rows must fit their entry.
        if (rows > 0 && width == 0) {
            return ReportError(kMMStepBadHeader);
        }
        // The product of a 32-bit count and a 16-bit width fits in 64 bits. An entry of 700 bytes
        // with 100 rows of 6 bytes passes, and the 100 bytes left over are its text area.
        if (rows * width > EntrySize(i)) {
            return ReportError(kMMStepBadHeader);
        }
    }
    return true;
}

// Puts out the layout ReadPool expects. The extra NUL that Reset adds behind the text is not
// written, as the stored size does not count it.
bool MMScriptFile::WritePool(const TextPool& pool) {
    UURandomAccessStream& stream = Stream();
    stream.WriteShorts(&pool.fCount, 1);
    stream.WriteLongs(&pool.fSize, 1);
    // The offsets are written straight from the list's storage, so a list shorter than the count
    // would be read past its end.
    if (pool.fCount > 0 && pool.fOffsets.Count() != pool.fCount) {
        return ReportError(kMMStepBadWrite);
    }
    stream.WriteLongs(pool.fOffsets.Data(), pool.fCount);
    if (pool.fSize > 0) {
        if (pool.fText.Count() < static_cast<int64_t>(pool.fSize)) {
            return ReportError(kMMStepBadWrite);
        }
        stream.WriteBytes(pool.fText.Data(), static_cast<int32_t>(pool.fSize));
    }
    return stream.IsGood() || ReportError(kMMStepBadWrite);
}

bool MMScriptFile::WriteHeader() {
    if (!MMGenericResourceFile::WriteHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const int32_t n = EntryCount();
    // The writes below take fFormatCount and n items straight from the lists, so lists of another
    // length are refused before they are used.
    if (fFormatWidths.Count() != fFormatCount || fRowCounts.Count() != n || fEntryFormats.Count() != n) {
        return ReportError(kMMStepBadWrite);
    }
    const uint16_t values[5] = {kMMScriptSubVersion, static_cast<uint16_t>(fMacScript),
                                static_cast<uint16_t>(fCodePage), static_cast<uint16_t>(fExtra),
                                static_cast<uint16_t>(fFormatCount)};
    stream.WriteShorts(values, 5);
    stream.WriteShorts(fFormatWidths.Data(), fFormatCount);
    if (!WritePool(fFormatNames)) {
        return false;
    }
    stream.WriteLongs(fRowCounts.Data(), n);
    stream.WriteShorts(fEntryFormats.Data(), n);
    if (!WritePool(fEntryNames)) {
        return false;
    }
    return stream.IsGood() || ReportError(kMMStepBadWrite);
}

// New entries start with no row count and no format. Both must be set before the header can pass
// CheckEntries.
bool MMScriptFile::AllocateTables() {
    if (!MMGenericResourceFile::AllocateTables()) {
        return false;
    }
    const int32_t n = EntryCount();
    fRowCounts.RemoveAll();
    fEntryFormats.RemoveAll();
    fRowCounts.Insert(0, n, kUnsetLong);
    fEntryFormats.Insert(0, n, kUnsetShort);
    return true;
}

// Brings the script's own values back to their unset state before the base class frees its part,
// whose result is passed on.
bool MMScriptFile::FreeTables(bool deleteFile, bool release) {
    fMacScript = kNoMacScript;
    fCodePage = -1;
    fExtra = 0;
    fFormatCount = 0;
    fFormatWidths.RemoveAll();
    fFormatWidths.Compact();
    fFormatNames.Clear();
    fRowCounts.RemoveAll();
    fRowCounts.Compact();
    fEntryFormats.RemoveAll();
    fEntryFormats.Compact();
    fEntryNames.Clear();
    return MMGenericResourceFile::FreeTables(deleteFile, release);
}

// ----------------------------------------------------------------------------
// Per-format and per-entry values

int32_t MMScriptFile::FormatWidth(int32_t f) const {
    return f >= 0 && f < fFormatWidths.Count() ? *fFormatWidths.ItemAt(f) : 0;
}

int32_t MMScriptFile::RowCount(int32_t i) const {
    if (i < 0 || i >= fRowCounts.Count()) {
        return 0;
    }
    const uint32_t rows = *fRowCounts.ItemAt(i);
    // A count beyond the signed range, the unset value among them, reads as no rows, so callers
    // never get a negative number.
    return rows > static_cast<uint32_t>(INT32_MAX) ? 0 : static_cast<int32_t>(rows);
}

int32_t MMScriptFile::EntryFormat(int32_t i) const {
    return i >= 0 && i < fEntryFormats.Count() ? *fEntryFormats.ItemAt(i) : 0;
}

// Tests the index itself instead of going through EntryFormat, which answers 0 for a bad index.
// That is also a real format number, and its width would come back for an entry that does not
// exist.
int32_t MMScriptFile::RowWidth(int32_t i) const {
    if (i < 0 || i >= fEntryFormats.Count()) {
        return 0;
    }
    return FormatWidth(*fEntryFormats.ItemAt(i));
}

const char* MMScriptFile::FormatName(int32_t f) const {
    return fFormatNames.TextAt(f);
}

const char* MMScriptFile::EntryName(int32_t i) const {
    return fEntryNames.TextAt(i);
}

// ----------------------------------------------------------------------------
// Writing side

bool MMScriptFile::CanSetEntry(int32_t i) {
    if (!CanSet()) {
        return false;
    }
    // The lists are tested as well as the entry count, since the setters write through ItemAt and
    // need an index inside the lists themselves.
    if (i < 0 || i >= EntryCount() || i >= fRowCounts.Count() || i >= fEntryFormats.Count()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    return true;
}

// Like the other setters of single values, this changes the value in memory; it reaches the file
// when WriteHeader next runs.
bool MMScriptFile::SetMacScript(int16_t script) {
    if (!CanSet()) {
        return false;
    }
    fMacScript = script;
    return true;
}

bool MMScriptFile::SetCodePage(uint16_t codePage) {
    if (!CanSet()) {
        return false;
    }
    // Page numbers above 32767 turn negative in the signed field: 65001 is kept as -535. The 16
    // bits are the same when WriteHeader casts them back.
    fCodePage = static_cast<int16_t>(codePage);
    return true;
}

bool MMScriptFile::SetExtra(int16_t extra) {
    if (!CanSet()) {
        return false;
    }
    fExtra = extra;
    return true;
}

// Drops all widths set so far and leaves the new ones unset. The number of widths changes the
// length of the header, which is why it is written again at once.
bool MMScriptFile::SetFormatCount(int32_t formatCount) {
    if (!CanSet()) {
        return false;
    }
    // The count is stored in 16 bits.
    if (formatCount < 0 || formatCount > 0xFFFF) {
        return AFErrorState::RecordFailureWithoutError();
    }
    fFormatCount = formatCount;
    fFormatWidths.RemoveAll();
    fFormatWidths.Insert(0, formatCount, kUnsetShort);
    return RewriteHeader();
}

bool MMScriptFile::SetFormatWidth(int32_t f, uint16_t width) {
    if (!CanSet()) {
        return false;
    }
    if (f < 0 || f >= fFormatWidths.Count()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    *fFormatWidths.ItemAt(f) = width;
    return true;
}

// Takes the number of slots from fFormatCount, so SetFormatCount must come first. textSize must
// include the NUL of every name.
bool MMScriptFile::ResetFormatNames(uint32_t textSize) {
    if (!CanSet()) {
        return false;
    }
    // Reset inserts one byte more than the size as a signed 32-bit count, so INT32_MAX itself is
    // already too large.
    if (textSize >= static_cast<uint32_t>(INT32_MAX)) {
        return AFErrorState::RecordFailureWithoutError();
    }
    fFormatNames.Reset(static_cast<uint16_t>(fFormatCount), textSize);
    return RewriteHeader();
}

bool MMScriptFile::ResetEntryNames(uint32_t textSize) {
    if (!CanSet()) {
        return false;
    }
    if (textSize >= static_cast<uint32_t>(INT32_MAX)) {
        return AFErrorState::RecordFailureWithoutError();
    }
    fEntryNames.Reset(static_cast<uint16_t>(EntryCount()), textSize);
    return RewriteHeader();
}

// Appends the text at the fill mark and points slot k at it. In a fresh pool of 10 bytes "abc"
// gets offset 0 and moves the mark to 4; a next text of up to 5 characters still fits. Setting a
// slot twice uses new room, and the bytes of the first text are not reclaimed. A null text is
// stored as an empty one.
bool MMScriptFile::SetPoolText(TextPool& pool, int32_t k, const char* text) {
    if (!CanSet()) {
        return false;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // fFill never passes fSize, so the unsigned subtraction cannot wrap. The one added to the
    // length is the NUL.
    if (k < 0 || k >= pool.fOffsets.Count() || length + 1 > pool.fSize - pool.fFill) {
        return AFErrorState::RecordFailureWithoutError();
    }
    if (length > 0) {
        std::memcpy(pool.fText.ItemAt(static_cast<int32_t>(pool.fFill)), text, length);
    }
    *pool.fText.ItemAt(static_cast<int32_t>(pool.fFill + length)) = '\0';
    *pool.fOffsets.ItemAt(k) = pool.fFill;
    pool.fFill += static_cast<uint32_t>(length + 1);
    return true;
}

bool MMScriptFile::SetFormatName(int32_t f, const char* text) {
    return SetPoolText(fFormatNames, f, text);
}

bool MMScriptFile::SetEntryName(int32_t i, const char* text) {
    return SetPoolText(fEntryNames, i, text);
}

bool MMScriptFile::SetRowCount(int32_t i, uint32_t rows) {
    if (!CanSetEntry(i)) {
        return false;
    }
    *fRowCounts.ItemAt(i) = rows;
    return true;
}

bool MMScriptFile::SetEntryFormat(int32_t i, uint16_t format) {
    if (!CanSetEntry(i)) {
        return false;
    }
    *fEntryFormats.ItemAt(i) = format;
    return true;
}

// ----------------------------------------------------------------------------
// MMScriptTable

MMScriptTable::MMScriptTable(int32_t id) : fID(id) {
    if (MMScriptCollection* collection = MMScriptCollectionFromID(id)) {
        collection->LoadTable(*this, MMResourceEntryIndex(id));
    }
}

void MMScriptTable::Load(int32_t id) {
    *this = MMScriptTable(id);
}

// Starts from a default table so that the assignment finds its members set.
MMScriptTable::MMScriptTable(const MMScriptTable& other) : MMScriptTable() {
    *this = other;
}

MMScriptTable& MMScriptTable::operator=(const MMScriptTable& other) {
    if (this == &other) {
        return *this;
    }
    // The ID, entry count and extra value are taken over even if the bytes cannot be copied. Sizes
    // and row counts follow after the length test, so that they never describe bytes this table
    // lacks.
    fID = other.fID;
    fEntryCount = other.fEntryCount;
    fExtra = other.fExtra;
    fData = other.fData;
    // A copy that got no memory for the bytes is an empty table.
    if (fData.Length() != other.fData.Length()) {
        MakeEmpty();
        return *this;
    }
    fSize = other.fSize;
    fRowCount = other.fRowCount;
    fRowWidth = other.fRowWidth;
    fStoredTextSize = other.fStoredTextSize;
    fRelocations = other.fRelocations;
    return *this;
}

// Leaves the ID, entry count and extra value alone, so a table whose load failed can still be
// identified.
void MMScriptTable::MakeEmpty() {
    fData = MMByteBlock();
    fSize = 0;
    fRowCount = 0;
    fRowWidth = 0;
    fStoredTextSize = 0;
    fRelocations.clear();
}

// The one bounds check behind all typed readers: it gives the field's address, or null unless all
// width bytes lie inside the row. With rows of 6 bytes, a field of 4 may start at columns 0 to 2.
// Subtracting the width from the row width avoids the overflow that adding it to a large column
// could cause.
const uint8_t* MMScriptTable::Field(int32_t row, int32_t column, int32_t width) const {
    if (fData.Bytes() == nullptr || row < 0 || row >= fRowCount || column < 0 || column > fRowWidth - width) {
        return nullptr;
    }
    return fData.Bytes() + int64_t{row} * fRowWidth + column;
}

// Does no check of its own: the caller must have got the field from Field with a width that covers
// the unit. BoxAt asks for 8 bytes, so units 0 to 3 are allowed.
int16_t MMScriptTable::ShortAt(const uint8_t* field, int32_t unit) const {
    return static_cast<int16_t>(ReadUnit(field + 2 * unit));
}

uint8_t MMScriptTable::ByteAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 1);
    return field != nullptr ? *field : 0;
}

uint16_t MMScriptTable::UShortAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 2);
    return field != nullptr ? ReadUnit(field) : 0;
}

bool MMScriptTable::BoolAt(int32_t row, int32_t column) const {
    return UShortAt(row, column) != 0;
}

int32_t MMScriptTable::LongAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 4);
    if (field == nullptr) {
        return 0;
    }
    const uint32_t low = ReadUnit(field);
    const uint32_t high = ReadUnit(field + 2);
    // The low half is stored first, and the halves are joined here because rows are byte-swapped
    // as 16-bit units, not as 32-bit values. Units 0x0002 and 0x0001 give 0x00010002, which is
    // 65538.
    return static_cast<int32_t>((high << 16) | low);
}

// Turns an offset into the stored text area into one for the converted area. If a text of one byte
// at offset 0 became two bytes, its shift is 1, and the next text moves from offset 2 to 3.
int64_t MMScriptTable::RelocatedOffset(int64_t offset) const {
    if (fRelocations.empty()) {
        return offset;
    }
    // The last relocated text that begins at or before the offset.
    auto after = std::upper_bound(fRelocations.begin(), fRelocations.end(), offset,
                                  [](int64_t o, const Relocation& r) { return o < r.fStart; });
    if (after == fRelocations.begin()) {
        return offset;
    }
    const Relocation& r = *(after - 1);
    const int64_t into = offset - r.fStart;
    if (into > r.fStoredLength) {
        return offset + r.fShiftAfter;
    }
    // Inside the text (or at its NUL): the same distance into the new text,
    // held at its NUL.
    const int64_t newStart = r.fStart + r.fShiftAfter - (int64_t{r.fNewLength} - r.fStoredLength);
    return newStart + std::min<int64_t>(into, r.fNewLength);
}

const char* MMScriptTable::StringAt(int32_t row, int32_t column) const {
    if (Field(row, column, 4) == nullptr) {
        return "";
    }
    const int64_t offset = LongAt(row, column);
    // Rows keep their stored offsets after a conversion, so the limit is the stored size and not
    // that of the converted text.
    if (offset < 0 || offset >= fStoredTextSize) {
        return "";
    }
    const int64_t rows = int64_t{fRowCount} * fRowWidth;
    // The result points into the table's own bytes and must not be used once the table is loaded
    // again, assigned to or destroyed. The NUL added behind the data ends a last text that has
    // none.
    return reinterpret_cast<const char*>(fData.Bytes() + rows + RelocatedOffset(offset));
}

UUBox MMScriptTable::BoxAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 8);
    if (field == nullptr) {
        return UUBox(0, 0, 0, 0);
    }
    return UUBox(ShortAt(field, 0), ShortAt(field, 1), ShortAt(field, 2), ShortAt(field, 3));
}

UUPoint MMScriptTable::PointAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 4);
    if (field == nullptr) {
        return UUPoint(0, 0);
    }
    return UUPoint(ShortAt(field, 0), ShortAt(field, 1));
}

UUDelta MMScriptTable::DeltaAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 4);
    if (field == nullptr) {
        return UUDelta(0, 0);
    }
    return UUDelta(ShortAt(field, 0), ShortAt(field, 1));
}

// Positive values count entries from 1, negative ones back from the end, and 0 means none. In a
// file of 10 entries, 1 is entry 0, -1 is entry 9, and -11 gives -1. The entry is taken to be in
// the same file as this table.
int32_t MMScriptTable::ResourceIDAt(int32_t row, int32_t column) const {
    const uint8_t* field = Field(row, column, 2);
    if (field == nullptr) {
        return -1;
    }
    const int32_t v = ShortAt(field, 0);
    int32_t entry = -1;
    if (v > 0) {
        entry = v - 1;
    } else if (v < 0 && fEntryCount + v >= 0) {
        entry = fEntryCount + v;
    }
    return entry < 0 ? -1 : MakeResourceID(MMResourceFileNumber(fID), entry);
}

// n says how many matches to pass over: 0 finds the first match at or after firstRow, 1 the
// second. A negative n returns firstRow unchanged, without looking at the table.
int32_t MMScriptTable::FindRow(int32_t firstRow, int32_t column, int32_t n, int32_t value) const {
    if (n < 0) {
        return firstRow;
    }
    // Testing row 0 settles two cases at once: a column outside the row and a table without rows.
    if (Field(0, column, 2) == nullptr) {
        return -1;
    }
    // Cut to 16 bits like the stored field, so searching for -1 matches 0xFFFF.
    const auto wanted = static_cast<uint16_t>(value);
    for (int32_t row = std::max(firstRow, 0); row < fRowCount; ++row) {
        // n goes down only on a match, as the right side is not evaluated otherwise.
        if (UShortAt(row, column) == wanted && n-- == 0) {
            return row;
        }
    }
    return -1;
}

int32_t MMScriptTable::CountRows(int32_t firstRow, int32_t column, int32_t value) const {
    if (Field(0, column, 2) == nullptr) {
        return 0;
    }
    const auto wanted = static_cast<uint16_t>(value);
    int32_t count = 0;
    for (int32_t row = std::max(firstRow, 0); row < fRowCount; ++row) {
        if (UShortAt(row, column) == wanted) {
            ++count;
        }
    }
    return count;
}

// Expects a table that was emptied and then given its stored bytes, as both callers do. Each early
// return leaves bytes and relocations as they were, so the stored offsets still lead to the
// unconverted texts.
void MMScriptTable::ConvertMacTexts(int32_t script) {
    // FIXME: only the Roman script (code page 10000) has a converter here;
    // the texts of other scripts stay as they are stored until the platform
    // layer converts between any two code pages.
    if (script != kMacScriptRoman || fData.Bytes() == nullptr) {
        return;
    }
    const int64_t rows = int64_t{fRowCount} * fRowWidth;
    const uint8_t* text = fData.Bytes() + rows;
    const int32_t textSize = fStoredTextSize;

    // Each text converted on its own, the stored area left untouched while
    // it is walked; the new area is built beside it.
    std::string converted;
    converted.reserve(static_cast<size_t>(textSize));
    std::vector<Relocation> relocations;
    int64_t shift = 0;
    bool changed = false;
    for (int32_t at = 0; at < textSize;) {
        const uint8_t* start = text + at;
        // The last text may run to the end of the area without a NUL; its length is then what
        // remains.
        const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(textSize - at)));
        const auto length = static_cast<int32_t>(nul != nullptr ? nul - start : textSize - at);
        if (length > 0) {
            const std::string out = MacRomanToSystem(start, length);
            const auto newLength = static_cast<int64_t>(out.size());
            // The comparison is reached only when both lengths are equal, so it cannot read past
            // the converted text.
            if (newLength != length || std::memcmp(out.data(), start, static_cast<size_t>(length)) != 0) {
                changed = true;
            }
            // Texts that keep their length need no relocation, even if their bytes changed. The
            // shift is a running total, so one record also serves all texts up to the next one.
            if (newLength != length) {
                shift += newLength - length;
                relocations.push_back(Relocation{at, length, static_cast<int32_t>(newLength), shift});
            }
            converted += out;
        }
        // Empty texts pass through here with just their NUL, so neighbouring NULs survive and the
        // offsets behind them stay right.
        if (nul != nullptr) {
            converted += '\0';
        }
        at += length + (nul != nullptr ? 1 : 0);
    }
    if (!changed) {
        return;
    }
    const int64_t newSize = rows + static_cast<int64_t>(converted.size());
    if (newSize >= INT32_MAX) {
        return;
    }
    uint8_t* bytes = MMByteBlock::NewBytes(static_cast<int32_t>(newSize) + 1);
    if (bytes == nullptr) {
        return;
    }
    std::memcpy(bytes, fData.Bytes(), static_cast<size_t>(rows));
    std::memcpy(bytes + rows, converted.data(), converted.size());
    bytes[newSize] = 0;
    // This replaces the block that text points into, so text must not be used from here on.
    // fStoredTextSize keeps its old value on purpose, because StringAt checks stored offsets
    // against it.
    fData = MMByteBlock(bytes, static_cast<int32_t>(newSize) + 1);
    fSize = static_cast<int32_t>(newSize);
    fRelocations = std::move(relocations);
}

// ----------------------------------------------------------------------------
// Collections

MMScriptCollection::MMScriptCollection(int16_t number) : fNumber(number) {
    // The signed number goes in as its unsigned 16-bit value, so -1 becomes 65535. The destructor
    // has to convert it in the same way.
    gScriptRegistry.Register(this, static_cast<uint16_t>(fNumber));
}

MMScriptCollection::~MMScriptCollection() {
    gScriptRegistry.UnregisterUnlessReplaced(this, static_cast<uint16_t>(fNumber));
}

// Builds a table from bytes in memory. They are copied, so the caller keeps its own, and they are
// not swapped, so the rows must be in the machine's byte order. With bad arguments or no memory
// the table stays empty but has its ID and entry count.
void MMScriptCollection::FillTable(MMScriptTable& table, int32_t index, int32_t entryCount, int32_t rowWidth,
                                   int32_t rowCount, const uint8_t* bytes, int32_t size, int16_t macScript) const {
    table.MakeEmpty();
    table.fID = MakeResourceID(Number(), index);
    table.fEntryCount = entryCount;
    table.fExtra = 0;
    const int64_t rowBytes = int64_t{rowCount} * rowWidth;
    if (rowCount < 0 || rowWidth < 0 || rowWidth % 2 != 0 || (rowCount > 0 && rowWidth == 0) || size < 0 || size == INT32_MAX || rowBytes > size ||
        (size > 0 && bytes == nullptr)) {
        return;
    }
    uint8_t* copy = MMByteBlock::NewBytes(size + 1);
    if (copy == nullptr) {
        return;
    }
    if (size > 0) {
        std::memcpy(copy, bytes, static_cast<size_t>(size));
    }
    copy[size] = 0;
    table.fData = MMByteBlock(copy, size + 1);
    table.fSize = size;
    table.fRowCount = rowCount;
    table.fRowWidth = rowWidth;
    // What the rows leave over is text: 3 rows of 4 bytes in 20 bytes leave 8.
    table.fStoredTextSize = static_cast<int32_t>(size - rowBytes);
    if (macScript != MMScriptFile::kNoMacScript) {
        table.ConvertMacTexts(macScript);
    }
}

void MMDeleteAllScriptLoaders() {
    gScriptRegistry.DeleteAll();
}

MMScriptLoader* MMScriptLoader::Open(const UUDirectory& directory, const char* name) {
    MMScriptFile* file = MMOpenFileForLoader<MMScriptFile>(directory, name, false);
    if (file == nullptr) {
        return nullptr;
    }
    // Macintosh texts are converted from their script to the system's page,
    // which must be the page they were meant for.
    const auto systemPage = static_cast<uint16_t>(plat::ActiveCodePage());
    // A file without a Macintosh script is accepted whatever its code page says, since its texts
    // are not converted.
    if (file->MacScript() != MMScriptFile::kNoMacScript && file->CodePage() != systemPage) {
        AFErrorState::Record(MME_SCRIPT_FILE_WRONG_LANGUAGE, directory, name, 0);
        file->CloseIfOpen();
        delete file;
        return nullptr;
    }
    // Script files carry no stamps of their own for the look-up.
    MMLookUpTimeStamp(file->Extension(), file->FileNumber(), 0, 0);
    return MMLoaderOwningFile(
        new (ALObjectAllocator.load(), kAllocationFlag) MMScriptLoader(file, static_cast<int16_t>(file->FileNumber())),
        file);
}

MMScriptLoader::MMScriptLoader(MMScriptFile* file, int16_t number) : MMScriptCollection(number), fFile(file) {}

// The loader owns its file and closes it before deleting it.
MMScriptLoader::~MMScriptLoader() {
    fFile->CloseIfOpen();
    delete fFile;
    fFile = nullptr;
}

// Reads one entry afresh from the file on each call. If anything fails, the table stays empty but
// keeps its ID, entry count and extra value.
void MMScriptLoader::LoadTable(MMScriptTable& table, int32_t index) {
    MMScriptFile& file = *fFile;
    table.MakeEmpty();
    table.fID = MakeResourceID(Number(), index);
    table.fEntryCount = file.EntryCount();
    table.fExtra = file.Extra();
    if (index < 0 || index >= file.EntryCount()) {
        return;
    }
    // The header's checks hold these for a file read from the disk; they are
    // made again as the tables could have been set since.
    const int32_t size = file.EntrySize(index);
    const int32_t format = file.EntryFormat(index);
    const int64_t rows = file.RowCount(index);
    const int64_t width = file.FormatWidth(format);
    // The products are 64-bit, so large counts cannot wrap. INT32_MAX is refused because one byte
    // is added to the size for the final NUL.
    if (format >= file.FormatCount() || rows * width > size || (rows > 0 && width == 0) || size == INT32_MAX) {
        return;
    }
    uint8_t* bytes = MMByteBlock::NewBytes(size + 1);
    if (bytes == nullptr) {
        return;
    }
    UURandomAccessStream& stream = file.Stream();
    if (!stream.Seek(static_cast<int32_t>(file.EntryOffset(index)), kUUSeekBegin) || !stream.ReadBytes(bytes, size)) {
        // The table has not taken the buffer over yet, so it must be freed by hand here.
        MMByteBlock::DeleteBytes(bytes);
        return;
    }
    bytes[size] = 0;
    // The rows are 16-bit units; the text area is bytes.
    const int64_t rowBytes = rows * width;
    // Must be done before any field is read, as ReadUnit takes units in the machine's order. The
    // loop stops at the end of the rows, because swapping the text area would scramble its
    // characters.
    if (stream.SwapBytes()) {
        for (int64_t at = 0; at + 1 < rowBytes; at += 2) {
            std::swap(bytes[at], bytes[at + 1]);
        }
    }
    table.fData = MMByteBlock(bytes, size + 1);
    table.fSize = size;
    table.fRowCount = static_cast<int32_t>(rows);
    table.fRowWidth = static_cast<int32_t>(width);
    table.fStoredTextSize = static_cast<int32_t>(size - rowBytes);
    // Comes last, as the conversion finds the text area from the row count, row width and stored
    // size set above.
    if (file.MacScript() != MMScriptFile::kNoMacScript) {
        table.ConvertMacTexts(file.MacScript());
    }
}
