#pragma once
// Script resource files and script tables: most of the system's data that is
// not a picture or a sound (layouts of scenes and tool bars, positions,
// animation scripts, catalogs) is a table of fixed-width rows of 16-bit
// fields followed by a text area, one table per entry of a script file (kind
// "ZURO 3 Script", extension "MMS").
//
// MMScriptFile reads and writes the script header; MMScriptLoader is the
// script collection of one file and loads an entry into an MMScriptTable on
// request (never cached: every load reads the entry again); MMScriptTable
// gives typed access to a field by (row, byte column). Collections of other
// sources (an edition's own script format) fill their tables from bytes of
// their own through MMScriptCollection::FillTable, with the loader's checks.
//
// Script header, directly behind the common header (MMResourceFile.h; there
// is no named-subfile part), F = the format count, N = the entry count, every
// value in the file's byte order:
//
//   u16          sub-version, 9
//   int16        Macintosh script code of the texts; -1 when the texts are
//                already in a Windows code page
//   u16          the Windows code page the texts are meant for
//   u16          a value carried into every table ("extra"), not interpreted
//   u16          F
//   u16 x F      the row width of each format, in bytes
//   text pool    the format names
//   u32 x N      the row count of each entry
//   u16 x N      the format number of each entry
//   text pool    the entry names
//
// A text pool is u16 count, u32 text size, then count x u32 offsets into the
// text and the text bytes (NUL-terminated strings). The offsets and the text
// are read only with the read-optional-data flag; otherwise they are skipped.
//
// Entry i: row count x row width bytes of rows (16-bit units, swapped for a
// file marked "MM"), then its text area up to the end of the entry. A text
// field holds a 32-bit offset into the text area (low 16-bit unit first).
//
// Checks: ReadHeader refuses a file that ends inside the script header or a
// text pool (code 6 over the scripts' base 35), a sub-version other than 9
// (code 4), entries that start inside the header (code 3), and an entry whose
// format number names no format or whose rows do not fit its bytes (code 3).
// A table's getters check the row and the column against the table and
// answer 0, false, an empty text, a zero box or point, or -1 (no resource)
// outside it, so no field read leaves the table's bytes whatever the file
// held.
//
// Texts written on a Macintosh (script code not -1) are converted to the
// system code page as each table is loaded: into a new text area, since a
// converted text may be longer or shorter than the stored one; the table
// maps the stored offsets onto the new area. A file whose stored code page is
// not the system's is refused by MMScriptLoader::Open when its texts are
// Macintosh texts (MME_SCRIPT_FILE_WRONG_LANGUAGE).
//
// Writing (the data tools; the system itself never writes scripts): Create,
// SetFormatCount, ResetFormatNames, ResetEntryNames (each rewrites the header,
// whose size they change), the other setters, then each entry's bytes
// appended with SetEntryOffset, SetEndOffset and CloseWithChecksum(true).
//
// Threads: the loaders, the script registry and the tables have no lock;
// callers never load tables from two threads at the same time (the stage
// thread in the engine).
//
// Ownership: a loader owns its file (open for reading for the loader's whole
// life); the registry does not own loaders, except that
// MMDeleteAllScriptLoaders deletes them at shut-down. A table owns its copy of
// the entry's bytes.

#include "engine/MMLoudnessEnvelope.h"
#include "engine/UUBox.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUPath.h"

#include <cstdint>
#include <vector>

class MMScriptLoader;

// --- The file ---------------------------------------------------------------------

class MMScriptFile : public MMGenericResourceFile {
public:
    // The header value of texts that are already in a Windows code page.
    static constexpr int16_t kNoMacScript = -1;

    MMScriptFile();
    ~MMScriptFile() override;

    const char* Extension() const override { return kMMScriptExtension; }
    const char* KindName() const override { return kMMScriptKindName; }

    // The generic forms extended by the script header (see the checks
    // above). WriteHeader records code 7 when a write fails.
    bool ReadHeader() override;
    bool WriteHeader() override;
    // After the container's tables: N row counts and N format numbers, all
    // -1 (a new file being built, or one about to be read).
    bool AllocateTables() override;
    // Empties every table and pool and sets the header values back to -1,
    // -1, 0, 0.
    bool FreeTables(bool deleteFile, bool release) override;

    // --- header values

    int16_t MacScript() const { return fMacScript; }
    uint16_t CodePage() const { return static_cast<uint16_t>(fCodePage); }
    int16_t Extra() const { return fExtra; }
    int32_t FormatCount() const { return fFormatCount; }

    // --- per-format and per-entry values; an index outside answers 0 (or "")

    int32_t FormatWidth(int32_t f) const;
    int32_t RowCount(int32_t i) const;
    int32_t EntryFormat(int32_t i) const;
    // The width of entry i's format; 0 when its format number names none.
    int32_t RowWidth(int32_t i) const;
    // The names, when the pools were read (read-optional-data) or set; ""
    // otherwise or for an offset outside the pool's text.
    const char* FormatName(int32_t f) const;
    const char* EntryName(int32_t i) const;

    // --- writing side: each returns like the container's setters (false
    // after recording a failure without error when the file is not in use,
    // its stream has an error, or an index or value does not fit)

    bool SetMacScript(int16_t script);
    bool SetCodePage(uint16_t codePage);
    bool SetExtra(int16_t extra);
    // F formats of width -1 each; rewrites the header.
    bool SetFormatCount(int32_t formatCount);
    bool SetFormatWidth(int32_t f, uint16_t width);
    // A pool of F (or N) offsets of -1 and an empty text of textSize bytes;
    // rewrites the header.
    bool ResetFormatNames(uint32_t textSize);
    bool ResetEntryNames(uint32_t textSize);
    // Appends the text and its NUL at the pool's fill position and stores its
    // offset; refused when the text does not fit the rest of the pool.
    bool SetFormatName(int32_t f, const char* text);
    bool SetEntryName(int32_t i, const char* text);
    bool SetRowCount(int32_t i, uint32_t rows);
    bool SetEntryFormat(int32_t i, uint16_t format);

private:
    // A text pool: its count, its text size, the fill position used when
    // writing, the offsets (-1 when sized) and the text, which carries one NUL
    // beyond its size so that every offset inside it reads a terminated text.
    struct TextPool {
        uint16_t fCount = 0;
        uint32_t fSize = 0;
        uint32_t fFill = 0;
        UUGrowableArray<uint32_t> fOffsets;
        UUGrowableArray<char> fText;

        void Clear();
        void Reset(uint16_t count, uint32_t size);
        const char* TextAt(int32_t k) const;
    };

    bool ReadPool(TextPool& pool);
    bool WritePool(const TextPool& pool);
    bool SetPoolText(TextPool& pool, int32_t k, const char* text);
    // The per-entry checks of ReadHeader; code 3 for the first that fails.
    bool CheckEntries();
    bool CanSetEntry(int32_t i);

    int16_t fMacScript = kNoMacScript;
    int16_t fCodePage = -1;
    int16_t fExtra = 0;
    int32_t fFormatCount = 0;
    UUGrowableArray<uint16_t> fFormatWidths;
    TextPool fFormatNames;
    UUGrowableArray<uint32_t> fRowCounts;
    UUGrowableArray<uint16_t> fEntryFormats;
    TextPool fEntryNames;
};

// --- Tables -----------------------------------------------------------------------

// One loaded entry, read by (row, byte column): the field lies at row x row
// width + column. A value type: copies copy the bytes. A table that could not
// be loaded is empty (no data, size 0, row count 0) and every getter answers
// its "outside" value.
class MMScriptTable {
public:
    // An empty table of id -1.
    MMScriptTable() = default;
    // Loads the table of a resource identifier through its script collection
    // (MMScriptCollectionFromID); an identifier whose collection is not
    // registered leaves the table empty.
    explicit MMScriptTable(int32_t id);
    // Loads the table of the identifier into this table in place of what it
    // held, as the constructor does; -1 leaves it empty.
    void Load(int32_t id);
    // Copies that cannot get memory for the bytes are empty.
    MMScriptTable(const MMScriptTable& other);
    MMScriptTable& operator=(const MMScriptTable& other);
    ~MMScriptTable() = default;

    // --- fields; outside the table (a row not below the row count, a field
    // that does not lie within the row) the answers are 0, false, "", zero
    // boxes and points and -1

    uint8_t ByteAt(int32_t row, int32_t column) const;
    uint16_t UShortAt(int32_t row, int32_t column) const;
    // The 16-bit field is not 0.
    bool BoolAt(int32_t row, int32_t column) const;
    // The two 16-bit units at the column, the low one first.
    int32_t LongAt(int32_t row, int32_t column) const;
    // The text whose offset into the text area is the field's LongAt; ""
    // when the offset lies outside the text area.
    const char* StringAt(int32_t row, int32_t column) const;
    // Four int16 fields: left, top, right, bottom.
    UUBox BoxAt(int32_t row, int32_t column) const;
    // Two int16 fields: x, y (dx, dy).
    UUPoint PointAt(int32_t row, int32_t column) const;
    UUDelta DeltaAt(int32_t row, int32_t column) const;
    // A relative reference in an int16 field v: v > 0 names entry v - 1, v < 0
    // entry N + v (-1 the last) of the number of the table's own file, 0
    // none (-1). A negative v that counts back beyond the first entry names
    // nothing (-1).
    int32_t ResourceIDAt(int32_t row, int32_t column) const;

    // From firstRow on, the row whose 16-bit field equals value (as 16 bits)
    // for the (n + 1)-th time; -1 when there is none. With n = -1 (or below)
    // firstRow itself, without searching.
    int32_t FindRow(int32_t firstRow, int32_t column, int32_t n, int32_t value) const;
    // The number of rows from firstRow on whose 16-bit field equals value.
    int32_t CountRows(int32_t firstRow, int32_t column, int32_t value) const;

    int32_t RowCount() const { return fRowCount; }
    int32_t NumberOfRows() const { return fRowCount; }
    int32_t RowWidth() const { return fRowWidth; }
    // The bytes of rows and text area (after a conversion of Macintosh texts,
    // of the converted area).
    int32_t Size() const { return fSize; }
    int32_t ID() const { return fID; }
    // N of the table's file, which relative references count from.
    int32_t EntryCount() const { return fEntryCount; }
    int16_t Extra() const { return fExtra; }

private:
    friend class MMScriptLoader;
    friend class MMScriptCollection;

    // A text whose stored length changed in the conversion of Macintosh
    // texts: where it began in the stored text area, its stored and new
    // lengths (without the NUL), and by how much every later offset moves.
    struct Relocation {
        int32_t fStart;
        int32_t fStoredLength;
        int32_t fNewLength;
        int64_t fShiftAfter;
    };

    // No data, size 0, row count 0; id, entry count and extra stay.
    void MakeEmpty();
    // The field's address when width bytes at (row, column) lie within the
    // row, else null.
    const uint8_t* Field(int32_t row, int32_t column, int32_t width) const;
    int16_t ShortAt(const uint8_t* field, int32_t unit) const;
    // The converted-area offset of a stored text offset.
    int64_t RelocatedOffset(int64_t offset) const;
    // Converts every text of the text area from the Macintosh script to the
    // system code page, into a new block; the table keeps its stored texts
    // when the script has no converter or no memory is left.
    void ConvertMacTexts(int32_t script);

    int32_t fID = -1;
    // size + 1 bytes: the rows, the text area and a NUL behind it, so that
    // any offset inside the text area reads a terminated text.
    MMByteBlock fData;
    int32_t fSize = 0;
    int32_t fRowCount = 0;
    int32_t fRowWidth = 0;
    int32_t fEntryCount = 0;
    int16_t fExtra = 0;
    // The size of the text area as stored in the file; offsets are checked
    // against it.
    int32_t fStoredTextSize = 0;
    // Sorted by start; empty unless a conversion changed a text's length.
    std::vector<Relocation> fRelocations;
};

// --- Collections ------------------------------------------------------------------

// A source of script tables, registered in the script registry
// (gScriptRegistry) under its collection number from construction to
// destruction.
class MMScriptCollection {
public:
    explicit MMScriptCollection(int16_t number);
    virtual ~MMScriptCollection();
    MMScriptCollection(const MMScriptCollection&) = delete;
    MMScriptCollection& operator=(const MMScriptCollection&) = delete;

    // Fills table with entry index; an entry that cannot be loaded leaves the
    // table empty.
    virtual void LoadTable(MMScriptTable& table, int32_t index) = 0;

    int16_t Number() const { return fNumber; }

protected:
    // For collections that make their tables from bytes of their own: the
    // table becomes entry index of this collection, of rowCount rows of
    // rowWidth bytes (16-bit units in host order) followed by the text area,
    // copied from size bytes; its texts are converted as a file's of that
    // Macintosh script (kNoMacScript: none). Left empty when the rows do not
    // fit the bytes, a row width is odd or no memory is left.
    void FillTable(MMScriptTable& table, int32_t index, int32_t entryCount, int32_t rowWidth, int32_t rowCount,
                   const uint8_t* bytes, int32_t size, int16_t macScript) const;

private:
    int16_t fNumber;
};

// The script collection of one script file.
class MMScriptLoader : public MMScriptCollection {
public:
    // Opens directory + name as a script file (no optional data, no checksum
    // verification). Null when the file does not open (the pending error
    // names it), when its texts are Macintosh texts meant for a code page
    // other than the system's (MME_SCRIPT_FILE_WRONG_LANGUAGE, system error
    // 0), or when no memory is left.
    static MMScriptLoader* Open(const UUDirectory& directory, const char* name);

    // Closes and deletes the file.
    ~MMScriptLoader() override;

    // One seek and one read of the entry, swapped for a file marked "MM" and
    // with its Macintosh texts converted; the table's id becomes the entry's
    // identifier (this collection's number, index). The table is left empty
    // for an index outside the file, an entry whose rows do not fit it, or a
    // failed seek, read or allocation (nothing is recorded).
    void LoadTable(MMScriptTable& table, int32_t index) override;

    MMScriptFile& File() { return *fFile; }

private:
    // Takes the open file as its own.
    MMScriptLoader(MMScriptFile* file, int16_t number);

    MMScriptFile* fFile;
};

// Deletes every registered script collection (each unregisters itself).
void MMDeleteAllScriptLoaders();
