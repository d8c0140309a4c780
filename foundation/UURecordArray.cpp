/*
 * Moves records between memory and a stream one field group at a time, stopping at the first
 * stream error and reporting the stream's final state.
 */
#include "foundation/UURecordArray.h"

bool UUReadRecordArray(UUReader& reader, UURecord* records, int32_t count) {
    for (int32_t i = 0; i < count && reader.IsGood(); ++i) {
        // Read into a copy so that a record cut short stays as it was.
        UURecord record = records[i];
        reader.ReadLongs(&record.fWords[0], 1);
        reader.ReadLongs(&record.fWords[1], 32);
        // Word 34 comes before word 33 in the stream. The writer keeps the same order; changing
        // one side alone would exchange the two words in each record read back.
        reader.ReadLongs(&record.fWords[34], 1);
        reader.ReadLongs(&record.fWords[33], 1);
        if (reader.IsGood()) {
            records[i] = record;
        }
    }
    return reader.IsGood();
}

bool UUWriteRecordArray(UUWriter& writer, const UURecord* records, int32_t count) {
    for (int32_t i = 0; i < count && writer.Error() == kUUErrorNone; ++i) {
        const UURecord& record = records[i];
        writer.WriteLongs(&record.fWords[0], 1);
        writer.WriteLongs(&record.fWords[1], 32);
        writer.WriteLongs(&record.fWords[34], 1);
        writer.WriteLongs(&record.fWords[33], 1);
    }
    return writer.Error() == kUUErrorNone;
}
