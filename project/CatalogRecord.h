#pragma once
// CatalogRecord: one tagged record of a content pack (the pack index, a
// category, a project type, a paper, an asset class, a ready-made, the
// part-file record), read from its script table. Every row starts with an
// int16 tag at byte 0 and carries its value from byte 2 on; the value of a
// tag is that of the first row with the tag, and the rows of a tag, in row
// order, form its list.
//
// Every read is bounded by the entry: a tag without a row, or a row too
// narrow for the value asked for, gives the caller's fallback; texts are read
// only inside the entry's string area and resource ids only name entries of
// the record's own file (MMScriptTable does both checks). Nothing here reads
// row -1 or past the rows.
//
// Threads: the stage thread (like every script table). The record owns its
// copy of the entry's bytes; texts it returns live as long as the record.

#include "engine/MMScriptFile.h"
#include "engine/UUBox.h"

#include <cstdint>

class CatalogRecord {
public:
    // Loads the entry of the resource id; an id whose file is not open, or
    // -1, gives a record without rows.
    explicit CatalogRecord(int32_t id);

    // The entry loaded and has at least one row, each holding a tag and an
    // int32 (narrower rows are no catalog record).
    bool IsLoaded() const;
    int32_t ID() const { return fTable.ID(); }
    int32_t RowCount() const { return fTable.RowCount(); }
    const MMScriptTable& Table() const { return fTable; }

    // The tag of a row (0 outside the rows).
    int16_t TagAt(int32_t row) const;
    // The number of rows with the tag.
    int32_t Count(int16_t tag) const;
    bool Has(int16_t tag) const { return Row(tag, 0) >= 0; }
    // The n-th row (from 0) with the tag; -1 when there is none.
    int32_t Row(int16_t tag, int32_t n) const;

    // --- the value of a tag's first row; the fallback when there is none or
    // the row is too narrow for the value

    int32_t Long(int16_t tag, int32_t fallback) const;
    int16_t Short(int16_t tag, int16_t fallback) const;
    bool Bool(int16_t tag, bool fallback) const;
    UUPoint Point(int16_t tag, UUPoint fallback) const;
    UUBox Box(int16_t tag, UUBox fallback) const;
    // -1 when there is none (or the row names no entry).
    int32_t ResourceID(int16_t tag) const;
    // "" when there is none or the offset lies outside the string area.
    const char* Text(int16_t tag) const;

    // --- the value of one row (any tag); the fallback outside the rows or
    // when the row is too narrow

    int32_t LongAtRow(int32_t row, int32_t fallback) const;
    int32_t ResourceIDAtRow(int32_t row) const;

private:
    // The row holds a value of width bytes behind its tag.
    bool Fits(int32_t row, int32_t width) const;

    MMScriptTable fTable;
};
