#include "foundation/SKUTextTable.h"

#include "foundation/ALAllocator.h"
#include "foundation/TextParser.h"
#include "foundation/UUFile.h"
#include "platform/File.h"
#include "platform/Folders.h"

#include <atomic>
#include <cstring>
#include <string>

// Cache file layout (all values little-endian as written; a file marked "MM"
// is read with its values swapped):
//
//   offset   width       field
//   0        19          "SKU Text binary v2" and its NUL
//   19       2           byte-order mark "II"
//   21       4           the text file's last-write time: DOS date (high 16
//                        bits) and DOS time (low 16 bits)
//   25       4           T, the number of text bytes (all texts with their NULs)
//   29       4           C, the number of entries
//   33       C x 8       per entry in file order: number, offset of its text
//   33 + 8C  T + 1       the texts, each NUL-terminated, then one more 0 byte

namespace {

constexpr char kCacheHeader[] = "SKU Text binary v2";
constexpr int32_t kCacheHeaderSize = sizeof(kCacheHeader); // with its NUL: 19
static_assert(kCacheHeaderSize == 19);
constexpr int64_t kCacheFixedSize = 33;

// While parsing, the text block holds the file's size and a little more: the
// tokenizer keeps 3 bytes of its room in reserve, and a table whose last text
// runs up to the end of the file must still fit.
constexpr uint32_t kParseSlack = 3;

// Entries are read from the cache in chunks of this many pairs.
constexpr int32_t kEntryChunk = 128;

constinit std::atomic<SKUTextTable*> gEditionTextTable{nullptr};

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNamesIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) {
            return false;
        }
        if (*a == '\0') {
            return true;
        }
    }
}

} // namespace

// ----------------------------------------------------------------------------
// AssessorDirectoryProcessor

AssessorDirectoryProcessor::AssessorDirectoryProcessor(const char* wantedName) : fWanted(wantedName ? wantedName : "") {}

bool AssessorDirectoryProcessor::Visit(const UUDirectoryEntry& entry) {
    if (!EqualNamesIgnoringCase(entry.fName.Text(), fWanted)) {
        return true;
    }
    fFound = true;
    fIsFile = entry.fIsFile;
    fSize = entry.fSize;
    fDateTime = entry.fDateTime;
    return false;
}

// ----------------------------------------------------------------------------
// SKUTextTable

SKUTextTable* SKUTextTable::Create(const UUDirectory& directory, const char* baseName) {
    SKUTextTable* table = new SKUTextTable;
    if (!table->Load(directory, baseName)) {
        delete table;
        return nullptr;
    }
    return table;
}

void SKUTextTable::Delete(SKUTextTable* table) {
    delete table;
}

SKUTextTable::~SKUTextTable() {
    Reset(0);
}

const char* SKUTextTable::Find(uint32_t number) const {
    for (int32_t i = 0; i < fEntries.Count(); ++i) {
        const Entry* entry = fEntries.ItemAt(i);
        if (entry->fNumber == number) {
            return fText + entry->fOffset;
        }
    }
    return nullptr;
}

bool SKUTextTable::CacheDirectory(const UUDirectory& textDirectory, UUDirectory& cacheDirectory) {
    cacheDirectory.Clear();
    const std::string base = plat::UserCacheFolder();
    if (base.empty()) {
        return false;
    }
    // FNV-1a of the text folder's path names the cache's folder, so that the
    // tables of two folders with the same base name keep separate caches.
    uint64_t hash = 14695981039346656037ull;
    for (const char* p = textDirectory.Text(); *p; ++p) {
        hash = (hash ^ static_cast<uint8_t>(*p)) * 1099511628211ull;
    }
    char name[17];
    for (int i = 15; i >= 0; --i) {
        name[i] = "0123456789abcdef"[hash & 15];
        hash >>= 4;
    }
    name[16] = '\0';
    const std::string path = base + "papercraft/text/" + name + "/";
    return cacheDirectory.Set(path.c_str());
}

bool SKUTextTable::Reset(uint32_t capacity) {
    fEntries.RemoveAll();
    if (fText) {
        ALDeleteBlock(fText);
        fText = nullptr;
    }
    fCapacity = 0;
    fSourceDateTime = 0;
    fTextBytes = 0;
    fCount = 0;
    if (capacity == 0) {
        return true;
    }
    fText = static_cast<char*>(ALNewBlock(capacity, 16, ALDefaultAllocator.load()));
    if (!fText) {
        return false;
    }
    fCapacity = capacity;
    fText[0] = '\0';
    return true;
}

bool SKUTextTable::Load(const UUDirectory& directory, const char* baseName) {
    if (!baseName) {
        return false;
    }
    UUPathName cacheName;
    UUPathName textName;
    const std::string base = baseName;
    if (!cacheName.Set((base + ".itx").c_str()) || !textName.Set((base + ".txt").c_str())) {
        return false;
    }

    AssessorDirectoryProcessor text(textName.Text());
    UUWalkDirectory(directory, text);
    const bool textExists = text.Found() && text.IsFile();

    UUDirectory cacheDirectory;
    const bool haveCacheDirectory = CacheDirectory(directory, cacheDirectory);
    if (haveCacheDirectory) {
        AssessorDirectoryProcessor cache(cacheName.Text());
        UUWalkDirectory(cacheDirectory, cache);
        if (cache.Found() && cache.IsFile()) {
            // A cache is used when the text file is gone, or when it is not
            // older than the text file and was made from a text file of that
            // very date-time (a text file put back with an older date is not
            // hidden behind a newer cache).
            const bool current = !textExists || cache.DateTime() >= text.DateTime();
            if (current && ReadCache(cacheDirectory, cacheName.Text(), text.DateTime(), textExists)) {
                return true;
            }
        }
    }

    if (textExists && Parse(directory, textName.Text())) {
        if (haveCacheDirectory) {
            WriteCache(cacheDirectory, cacheName.Text());
        }
        return true;
    }
    return false;
}

bool SKUTextTable::ReadCache(const UUDirectory& directory, const char* cacheName, uint32_t expectedSource,
                             bool checkSource) {
    Reset(0);
    UUFile file(directory, cacheName);
    if (!file.IsOpen()) {
        return false;
    }
    int32_t fileSize = -1;
    if (!file.Seek(0, kUUSeekEnd, &fileSize) || !file.Seek(0, kUUSeekBegin)) {
        return false;
    }

    char header[kCacheHeaderSize];
    uint32_t source = 0;
    uint32_t textBytes = 0;
    uint32_t count = 0;
    file.ReadBytes(header, kCacheHeaderSize);
    file.ReadByteOrder();
    file.ReadLongs(&source, 1);
    file.ReadLongs(&textBytes, 1);
    file.ReadLongs(&count, 1);
    if (!file.IsGood() || std::memcmp(header, kCacheHeader, kCacheHeaderSize) != 0) {
        return false;
    }
    if (checkSource && source != expectedSource) {
        return false;
    }
    // The entries and the texts must lie within the file before anything is
    // allocated for them; an empty table is no table.
    const int64_t needed = kCacheFixedSize + int64_t{count} * 8 + int64_t{textBytes} + 1;
    if (count == 0 || textBytes == 0 || needed > fileSize) {
        return false;
    }
    if (!Reset(textBytes + 1)) {
        return false;
    }
    fEntries.Reserve(static_cast<int32_t>(count));
    uint32_t pairs[2 * kEntryChunk];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < kEntryChunk ? count - done : kEntryChunk;
        if (!file.ReadLongs(pairs, static_cast<int32_t>(2 * n))) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            // An offset must start a text inside the block; the block ends in
            // a NUL (tested below), so every such text is terminated.
            if (pairs[2 * i + 1] >= textBytes) {
                return false;
            }
            fEntries.InsertAt(fEntries.Count(), Entry{pairs[2 * i], pairs[2 * i + 1]});
        }
        done += n;
    }
    if (!file.ReadBytes(fText, static_cast<int32_t>(textBytes + 1))) {
        return false;
    }
    if (fText[textBytes - 1] != '\0' || fText[textBytes] != '\0') {
        return false;
    }
    fSourceDateTime = source;
    fTextBytes = textBytes;
    fCount = count;
    return true;
}

bool SKUTextTable::Parse(const UUDirectory& directory, const char* textName) {
    AssessorDirectoryProcessor text(textName);
    UUWalkDirectory(directory, text);
    if (!text.Found() || !text.IsFile() || text.Size() < 0) {
        return false;
    }
    if (!Reset(static_cast<uint32_t>(text.Size()) + kParseSlack)) {
        return false;
    }
    fSourceDateTime = text.DateTime();

    TextParser parser(directory, textName);
    if (!parser.IsOpen()) {
        return false;
    }
    while (!parser.AtEndOfFile()) {
        uint32_t number = 0;
        if (!parser.ReadNumber(number)) {
            return false;
        }
        if (number > 0 && !parser.ExpectDelimiter(',')) {
            return false;
        }
        // Room for the text and its NUL, keeping the byte after the last text.
        const uint32_t room = fCapacity - fTextBytes - 1;
        const int32_t size = room > INT32_MAX ? INT32_MAX : static_cast<int32_t>(room);
        char* destination = fText + fTextBytes;
        if (!parser.ReadQuoted('"', destination, size)) {
            return false;
        }
        fEntries.InsertAt(fEntries.Count(), Entry{number, fTextBytes});
        fTextBytes += static_cast<uint32_t>(std::strlen(destination)) + 1;
        fText[fTextBytes] = '\0';
        ++fCount;
        if (!parser.SkipSpace()) {
            break;
        }
    }
    return fCount >= 1;
}

bool SKUTextTable::WriteCache(const UUDirectory& directory, const char* cacheName) {
    // Make the cache's folder and the folders above it.
    std::string path;
    for (const char* p = directory.Text(); *p; ++p) {
        path += *p;
        if (*p == '/' && path.size() > 1 && !plat::IsDirectory(path.c_str())) {
            (void)plat::MakeDirectory(path.c_str());
        }
    }
    bool good;
    {
        UUFile file(directory, cacheName, kUUFileModeCreate);
        file.WriteBytes(kCacheHeader, kCacheHeaderSize);
        file.WriteByteOrder();
        file.WriteLongs(&fSourceDateTime, 1);
        file.WriteLongs(&fTextBytes, 1);
        file.WriteLongs(&fCount, 1);
        for (int32_t i = 0; i < fEntries.Count(); ++i) {
            const Entry* entry = fEntries.ItemAt(i);
            const uint32_t pair[2] = {entry->fNumber, entry->fOffset};
            file.WriteLongs(pair, 2);
        }
        file.WriteBytes(fText, static_cast<int32_t>(fTextBytes + 1));
        good = file.IsGood() && file.IsOpen();
        good = file.Close() && good;
    }
    if (!good) {
        // Leave no half-written cache behind.
        UUDeleteFile(directory, cacheName);
    }
    return good;
}

// ----------------------------------------------------------------------------
// The edition's table

SKUTextTable* UUEditionTextTable() {
    return gEditionTextTable.load(std::memory_order_acquire);
}

void UUSetEditionTextTable(SKUTextTable* table) {
    gEditionTextTable.store(table, std::memory_order_release);
}
