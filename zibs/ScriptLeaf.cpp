/*
 * Opens Zibs script files, keeps a process-wide registry of them by file number and reads their
 * entries as tables of tagged rows. ScriptFile parses the header and the reference table,
 * ScriptLoader owns an open file and its place in the registry, and LeafTable copies one entry out
 * of it. The one registry lock also covers reading an entry, so a loader must be registered before
 * its leaves are read and cannot go away in the middle. Once built, a LeafTable works on its own
 * copies and the shared reference table, without the lock or the file.
 */
#include "zibs/ScriptLeaf.h"

#include "zibs/ScriptText.h"

#include <cstring>
#include <map>
#include <mutex>

namespace zibs {

namespace {

std::mutex gRegistryLock;
// Built on first use. Callers hold gRegistryLock while they use the map; the mutex is not
// recursive, so nothing called under it may take it again.
std::map<uint16_t, ScriptLoader*>& Registry() {
    static std::map<uint16_t, ScriptLoader*> registry;
    return registry;
}

uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

} // namespace

// --- ScriptFile -------------------------------------------------------------

ScriptFile::ScriptFile() : MMGenericResourceFile(kMMScriptErrorBase) {}

ScriptFile::~ScriptFile() {
    // Closed here, while this class's own members still exist.
    CloseIfOpen();
}

bool ScriptFile::ReadHeader() {
    if (!MMGenericResourceFile::ReadHeader()) return false;
    UURandomAccessStream& stream = Stream();
    uint16_t values[3] = {};
    if (!stream.ReadShorts(values, 3)) return ReportError(kMMStepBadRead);
    if (values[0] != kZibsScriptVersion) return ReportError(kMMStepBadVersionNumber);
    fMacScript = static_cast<int16_t>(values[1]);
    fExtra = values[2];
    const int32_t n = EntryCount();
    // Both tables must lie inside the file before anything is allocated.
    const int64_t tablesEnd = int64_t{stream.Tell()} + 4 * int64_t{n};
    // Each entry has 2 bytes in either table, so 3 entries need 12 bytes. The sum is formed in 64
    // bits so that a large count cannot wrap and pass the test.
    if (tablesEnd > FileSize()) return ReportError(kMMStepBadRead);
    auto table = std::make_shared<std::vector<uint16_t>>(static_cast<size_t>(n), uint16_t{0});
    if (n > 0 && !stream.ReadShorts(table->data(), n)) return ReportError(kMMStepBadRead);
    // Tables loaded from an earlier opening keep the table they share.
    fIndexTable = std::move(table);
    // The second table is stepped over unread; the entries are expected right behind it.
    if (!stream.Skip(2 * n)) return ReportError(kMMStepBadRead);
    return CheckEntriesStartAt(static_cast<uint32_t>(tablesEnd));
}

bool ScriptFile::AllocateTables() {
    fIndexTable.reset();
    return MMGenericResourceFile::AllocateTables();
}

bool ScriptFile::FreeTables(bool deleteFile, bool release) {
    // Only the file's own share is dropped. A LeafTable that holds the table can still resolve
    // references after the file has closed.
    fIndexTable.reset();
    fMacScript = kNoMacScript;
    fExtra = 0;
    return MMGenericResourceFile::FreeTables(deleteFile, release);
}

int32_t ScriptFile::IndexOfReference(int32_t reference) const {
    if (!fIndexTable || reference < 0 || static_cast<size_t>(reference) >= fIndexTable->size()) return -1;
    const int32_t index = (*fIndexTable)[static_cast<size_t>(reference)];
    // A reference is resolved in two steps, and both can fail: with 10 entries, a table value of
    // 12 names no entry and gives -1.
    return index < EntryCount() ? index : -1;
}

// --- ScriptLoader -----------------------------------------------------------

std::unique_ptr<ScriptLoader> ScriptLoader::Open(const UUDirectory& directory, const char* name) {
    auto file = std::make_unique<ScriptFile>();
    if (!file->Open(directory, name, false, false)) return nullptr;
    std::lock_guard<std::mutex> lock(gRegistryLock);
    // The number is known only once the file is open. For a number already taken, the new file is
    // closed again by its destructor and the registered loader stays.
    if (Registry().count(file->FileNumber()) != 0) return nullptr;
    std::unique_ptr<ScriptLoader> loader(new ScriptLoader(std::move(file)));
    // The registry holds a plain pointer; the caller owns the loader, whose destructor takes it
    // out again.
    Registry()[loader->fFileNumber] = loader.get();
    return loader;
}

ScriptLoader* ScriptLoader::Find(uint16_t fileNumber) {
    // The lock ends with this call, so the pointer found is good only while the loader's owner
    // keeps it.
    std::lock_guard<std::mutex> lock(gRegistryLock);
    auto it = Registry().find(fileNumber);
    return it == Registry().end() ? nullptr : it->second;
}

ScriptLoader::ScriptLoader(std::unique_ptr<ScriptFile> file)
    : fFile(std::move(file)), fFileNumber(fFile->FileNumber()) {}

ScriptLoader::~ScriptLoader() {
    {
        // Leaving the registry comes before closing the file: a leaf being read holds this lock
        // and finishes first, and later ones no longer find the loader. The comparison with this
        // keeps a loader from removing another one's entry.
        std::lock_guard<std::mutex> lock(gRegistryLock);
        auto it = Registry().find(fFileNumber);
        if (it != Registry().end() && it->second == this) Registry().erase(it);
    }
    fFile->CloseIfOpen();
}

bool ScriptLoader::ReadEntry(int32_t index, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (index < 0 || index >= fFile->EntryCount()) return false;
    const int32_t size = fFile->EntrySize(index);
    UURandomAccessStream& stream = fFile->Stream();
    // An entry of size 0 counts as a failed read.
    if (size <= 0 || !stream.IsGood()) return false;
    bytes.resize(static_cast<size_t>(size));
    if (!stream.Seek(static_cast<int32_t>(fFile->EntryOffset(index)), kUUSeekBegin) ||
        !stream.Read(bytes.data(), size) || !stream.IsGood()) {
        // The stream's error word would block every later entry: a failed
        // read of one entry must not make the whole file unreadable.
        stream.SetError(kUUErrorNone);
        bytes.clear();
        return false;
    }
    return true;
}

// --- LeafTable --------------------------------------------------------------

LeafTable::LeafTable(ScriptedLeafID leaf, int32_t rowWidth) : fID(leaf), fRowWidth(rowWidth) {
    if (leaf == kNoLeaf || rowWidth < 2 || rowWidth % 2 != 0) return;
    // The identifier carries the file number in its upper half and the entry index in its lower:
    // 0x00120003 is entry 3 of file 0x12.
    const auto fileNumber = static_cast<uint16_t>(static_cast<uint32_t>(leaf) >> 16);
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(leaf) & 0xFFFFu);
    // The loader is used under the registry's lock, so it cannot be closed
    // while its entry is read.
    std::vector<uint8_t> bytes;
    bool swapped = false;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        auto it = Registry().find(fileNumber);
        if (it == Registry().end()) return;
        ScriptLoader& loader = *it->second;
        if (!loader.ReadEntry(index, bytes)) return;
        ScriptFile& file = loader.File();
        swapped = file.IsSwapped();
        fMacScript = file.MacScript();
        fEntryCount = file.EntryCount();
        fIndexTable = file.IndexTable();
    }
    if (bytes.size() < 4) return;
    uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    if (swapped) count = __builtin_bswap32(count);
    const auto rows = static_cast<int32_t>(count);
    // The rows must fit behind the 4-byte count: a 30-byte entry with 2 rows of 10 bytes uses 20
    // of its 26 and leaves a pool of 6. A count with its top bit set turns negative and is refused
    // too.
    if (rows < 0 || int64_t{rows} * rowWidth > static_cast<int64_t>(bytes.size()) - 4) return;
    const size_t units = static_cast<size_t>(rows) * static_cast<size_t>(rowWidth / 2);
    fRows.resize(units);
    if (units > 0) { // a leaf with no rows has nothing to copy (and no buffer)
        std::memcpy(fRows.data(), bytes.data() + 4, units * 2);
    }
    // Only the rows are made of 16-bit units; the pool is text and keeps its byte order.
    if (swapped) {
        for (uint16_t& unit : fRows) unit = Swap16(unit);
    }
    fPool.assign(bytes.begin() + 4 + static_cast<std::ptrdiff_t>(units * 2), bytes.end());
    // Set last, so a return further up never announces rows that were not copied.
    fRowCount = rows;
}

int32_t LeafTable::FindRow(int16_t tag, int32_t start, int32_t n) const {
    if (start < 0 || start >= fRowCount) return -1;
    // An n of -1 means the start row itself, whatever its tag.
    if (n < 0) return n == -1 ? start : -1;
    int32_t seen = 0;
    for (int32_t row = start; row < fRowCount; ++row) {
        // n counts matching rows from 0, and seen advances only on a match: with the tags 5, 7, 5,
        // 5, tag 5 and n = 1 give row 2.
        if (ShortAt(row, 0) == tag && seen++ == n) return row;
    }
    return -1;
}

int32_t LeafTable::CountRows(int16_t tag, int32_t start) const {
    int32_t count = 0;
    // A negative start counts from the first row, whereas FindRow refuses it.
    for (int32_t row = start < 0 ? 0 : start; row < fRowCount; ++row) {
        if (ShortAt(row, 0) == tag) ++count;
    }
    return count;
}

int16_t LeafTable::ShortAt(int32_t row, int32_t unit) const {
    const int32_t perRow = fRowWidth / 2;
    // Reading outside the table gives 0. The FindRow... readers rely on this: they pass on the -1
    // of a missing row unchecked, so their callers cannot tell a missing row from a stored 0.
    if (row < 0 || row >= fRowCount || unit < 0 || unit >= perRow) return 0;
    return static_cast<int16_t>(fRows[static_cast<size_t>(row) * perRow + unit]);
}

int32_t LeafTable::LongAt(int32_t row, int32_t unit) const {
    if (unit + 1 >= fRowWidth / 2) return 0;
    // The low unit comes first in files of either byte order: 0x5678 followed by 0x1234 gives
    // 0x12345678.
    const auto low = static_cast<uint16_t>(ShortAt(row, unit));
    const auto high = static_cast<uint16_t>(ShortAt(row, unit + 1));
    return static_cast<int32_t>(uint32_t{low} | (uint32_t{high} << 16));
}

std::string LeafTable::PoolText(int64_t offset) const {
    if (offset < 0 || offset >= static_cast<int64_t>(fPool.size())) return std::string();
    const char* start = fPool.data() + offset;
    const size_t left = fPool.size() - static_cast<size_t>(offset);
    const void* nul = std::memchr(start, 0, left);
    // A text without its ending zero gives an empty string instead of running past the pool.
    if (nul == nullptr) return std::string();
    std::string text(start, static_cast<const char*>(nul));
    if (fMacScript != ScriptFile::kNoMacScript) {
        // FIXME: only the Roman script has a table here, and it gives
        // Windows 1252 bytes whatever the system's code page; texts of other
        // scripts pass through the same table.
        for (char& c : text) c = static_cast<char>(MacToWindowsByte(static_cast<uint8_t>(c)));
    }
    return text;
}

int16_t LeafTable::FindRowShort(int16_t tag, int32_t start, int32_t n) const {
    return ShortAt(FindRow(tag, start, n), 1);
}

uint8_t LeafTable::FindRowByte(int16_t tag, int32_t start, int32_t n) const {
    return static_cast<uint8_t>(static_cast<uint16_t>(FindRowShort(tag, start, n)) & 0xFF);
}

int32_t LeafTable::FindRowInt(int16_t tag, int32_t start, int32_t n) const {
    return LongAt(FindRow(tag, start, n), 1);
}

Pair LeafTable::FindRowPoint(int16_t tag, int32_t start, int32_t n) const {
    const int32_t row = FindRow(tag, start, n);
    return Pair(ShortAt(row, 1), ShortAt(row, 2));
}

Box LeafTable::FindRowBox(int16_t tag, int32_t start, int32_t n) const {
    const int32_t row = FindRow(tag, start, n);
    return Box(ShortAt(row, 1), ShortAt(row, 2), ShortAt(row, 3), ShortAt(row, 4));
}

std::string LeafTable::FindRowString(int16_t tag, int32_t start, int32_t n) const {
    const int32_t row = FindRow(tag, start, n);
    if (row < 0) return std::string();
    // Widened as unsigned, so an offset with its top bit set stays a large positive number and
    // fails PoolText's range test.
    return PoolText(static_cast<uint32_t>(LongAt(row, 1)));
}

ScriptedLeafID LeafTable::FindRowResourceID(int16_t tag, int32_t start, int32_t n) const {
    const int32_t row = FindRow(tag, start, n);
    // Both tests are needed because ShortAt would answer 0 here, and 0 is a valid reference.
    if (row < 0 || fRowWidth < 4) return kNoLeaf;
    const auto reference = static_cast<uint16_t>(ShortAt(row, 1));
    if (!fIndexTable || reference == 0xFFFF || reference >= fIndexTable->size() ||
        reference >= fEntryCount) {
        return kNoLeaf;
    }
    const uint16_t index = (*fIndexTable)[reference];
    if (index == 0xFFFF || index >= fEntryCount) return kNoLeaf;
    // The leaf found lies in the same file: reference 2 with table value 7, read from a leaf of
    // file 0x12, gives entry 7 of file 0x12.
    return MakeLeafID(static_cast<uint16_t>(static_cast<uint32_t>(fID) >> 16), index);
}

// --- SelectorLeaf -------------------------------------------------------------

int16_t SelectorLeaf::ChoiceTag() const {
    // The tags from kButton to kNothing are tried in rising order, so the lowest one present wins.
    for (int16_t tag = kButton; tag <= kNothing; ++tag) {
        if (HasTag(tag)) return tag;
    }
    return -1;
}

ScriptedLeafID SelectorLeaf::ChoiceLeaf() const {
    const int16_t tag = ChoiceTag();
    // kNothing is a choice without a leaf, so it gives kNoLeaf just as a missing choice does.
    return tag >= kButton && tag < kNothing ? Leaf(tag) : kNoLeaf;
}

} // namespace zibs
