#pragma once
// First-generation script files and tables.
//
// MMScriptLoader opens script files ("ZURO Script", see
// MMResourceCollection.h) and keeps up to four of them, by the file number in
// their header (0 to 3): the top two bits of a 16-bit script reference choose
// the file, the low 14 bits the entry.
//
// MMScriptTable reads one entry as a table of fixed-size rows: an int32 row
// count, the rows, then a text pool. Getters take (row, byte offset in the
// row) and answer 0 (or an empty text) for anything outside the table, so
// damaged data reads as empty, never out of bounds. A table that cannot be
// read has 0 rows.
//
// Threads: the main loop's thread. Ownership: the loader owns its files;
// a table owns a copy of its entry.

#include "foundation/UUPath.h"
#include "tavik/engine/MMResourceCollection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class MMScriptLoader {
public:
    // Opens and registers the file; false (the error recorded) when it cannot
    // be opened, is not a script file or its file number is above 3.
    static bool Open(const UUDirectory& folder, const char* name);
    static void CloseAll();
    // The open file for the collection bits, or null.
    static FirstGenResourceFile* File(int32_t collection);
};

class MMScriptTable {
public:
    // Reads the entry the reference names with rows of rowSize bytes.
    MMScriptTable(int32_t reference, int32_t rowSize);

    int32_t RowCount() const { return fRowCount; }
    uint16_t UShortAt(int32_t row, int32_t offset) const;
    int16_t ShortAt(int32_t row, int32_t offset) const { return static_cast<int16_t>(UShortAt(row, offset)); }
    int32_t LongAt(int32_t row, int32_t offset) const;
    // Two int16 (x, y) and four int16 (left, top, right, bottom).
    void PointAt(int32_t row, int32_t offset, int16_t out[2]) const;
    void BoxAt(int32_t row, int32_t offset, int16_t out[4]) const;
    // A 16-bit reference with the table's own collection bits; 0xffff gives -1.
    int32_t ResourceIDAt(int32_t row, int32_t offset) const;
    // The text at the int32 pool offset stored in the row; empty when the
    // offset lies outside the pool or the text has no end inside it.
    std::string StringAt(int32_t row, int32_t offset) const;
    // Rows from start whose int16 at the offset equals the value.
    int32_t CountRows(int32_t start, int32_t offset, int16_t value) const;
    // The row of the n-th such match (n from 0); -1 when there is none.
    int32_t FindRow(int32_t start, int32_t offset, int32_t n, int16_t value) const;

private:
    const uint8_t* Field(int32_t row, int32_t offset, int32_t width) const;

    std::vector<uint8_t> fBytes;
    bool fBigEndian = false;
    int32_t fRowSize;
    int32_t fRowCount = 0;
    int32_t fCollection = 0;
    size_t fPoolStart = 0;
};

// The text of a script text resource (a table of 4-byte rows whose row 0
// holds the text's pool offset), copied into one shared 256-character buffer
// that stays valid until the next call. Empty when there is none.
const char* ScriptText(int32_t id);

} // namespace tavik
