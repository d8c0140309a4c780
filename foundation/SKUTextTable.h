#pragma once
// SKUTextTable: the numbered texts of an edition (every message, caption and
// label it shows) or of a content pack, read from a text file "<base>.txt" and
// kept in a binary cache "<base>.itx".
//
// Text file: entries of a decimal number (0 to 4294967295) and, when the
// number is above 0, a comma, then a text in double quotes on one line, with
// the escapes \n, \r, \t and \"; white space and "//" comments may stand
// between the parts. The bytes are the system code page's; a double-byte
// character is copied whole.
//
// Cache: the table in binary form (layout in SKUTextTable.cpp), written after
// every parse of the text file and used instead of parsing when it is not older
// than the text file and was made from a text file of the same date-time. The
// program folder may be read-only, so the cache lives in the user's cache
// folder, in a folder of its own for each folder of text files
// (CacheDirectory). A cache that is damaged in any way is ignored and the text
// file parsed again.
//
// Threads: a table is loaded once by its creator and only read afterwards;
// lookups take no lock. The table owns its entries and its text block; Find
// returns texts in place (callers copy them).

#include "foundation/UUGrowableArray.h"
#include "foundation/UUPath.h"

#include <cstdint>

class SKUTextTable {
public:
    // Builds a table and loads it from the cache or the text file of the base
    // name in the directory; null when neither could be loaded.
    static SKUTextTable* Create(const UUDirectory& directory, const char* baseName);
    // Frees the table (null: nothing).
    static void Delete(SKUTextTable* table);

    // The text of the first entry (in file order) with that number; null when
    // there is none.
    const char* Find(uint32_t number) const;

    uint32_t Count() const { return fCount; }
    // The text file's last-write time (DOS date high, DOS time low) the table
    // was made from.
    uint32_t SourceDateTime() const { return fSourceDateTime; }

    // The folder of the caches of text files in textDirectory: a folder of the
    // user's cache folder named after textDirectory. False when there is no
    // cache folder.
    static bool CacheDirectory(const UUDirectory& textDirectory, UUDirectory& cacheDirectory);

    SKUTextTable(const SKUTextTable&) = delete;
    SKUTextTable& operator=(const SKUTextTable&) = delete;

private:
    struct Entry {
        uint32_t fNumber;
        uint32_t fOffset;
    };

    SKUTextTable() = default;
    ~SKUTextTable();

    bool Load(const UUDirectory& directory, const char* baseName);
    bool ReadCache(const UUDirectory& directory, const char* cacheName, uint32_t expectedSource, bool checkSource);
    bool Parse(const UUDirectory& directory, const char* textName);
    bool WriteCache(const UUDirectory& directory, const char* cacheName);
    // Back to an empty table with a new text block of the given capacity (0:
    // none). False when the block cannot be had.
    bool Reset(uint32_t capacity);

    uint32_t fSourceDateTime = 0;
    uint32_t fTextBytes = 0; // T: the texts with their NULs
    uint32_t fCount = 0;     // C
    UUGrowableArray<Entry> fEntries;
    char* fText = nullptr;   // engine block of fCapacity bytes
    uint32_t fCapacity = 0;
};

// The edition's text table, which the numbered-text lookups read
// (UUStrings.h). The program sets it once at start-up, before any other
// thread runs, and clears it at the end before deleting the table; any thread
// may read it in between. Null when there is none.
SKUTextTable* UUEditionTextTable();
void UUSetEditionTextTable(SKUTextTable* table);

// Looks in a directory listing for the entry whose name equals the wanted one
// (ASCII letters compared without regard to case) and records its kind, size
// and date-time; stops the walk there.
class AssessorDirectoryProcessor : public UUDirectoryEntryProcessor {
public:
    explicit AssessorDirectoryProcessor(const char* wantedName);
    bool Visit(const UUDirectoryEntry& entry) override;

    bool Found() const { return fFound; }
    bool IsFile() const { return fIsFile; }
    int32_t Size() const { return fSize; }
    uint32_t DateTime() const { return fDateTime; }

private:
    const char* fWanted;
    bool fFound = false;
    bool fIsFile = false;
    int32_t fSize = -1;
    uint32_t fDateTime = 0;
};
