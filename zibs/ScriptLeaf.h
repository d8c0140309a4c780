#pragma once
// Edition Zibs' script files and the leaves read from them.
//
// A Zibs script file is the engine's resource container (kind name
// "ZURO 3 Script", foundation/MMResourceFile.h) with its own header behind
// the common one, every value in the file's byte order:
//
//   u16        version, 7
//   int16      Macintosh script code of the texts; -1 when the texts are
//              already Windows texts
//   u16        a value carried along, not interpreted
//   u16 x N    index table: entry reference r (as found in a row) -> entry index
//   u16 x N    entry index -> its reference (the inverse; not read here)
//
// Entry (a leaf): int32 row count n, n rows of a width the reader fixes,
// then the string pool (NUL-terminated strings) up to the entry's end. In a
// file marked "MM" the row count is swapped as one 32-bit value and the rows
// as 16-bit words, so a 32-bit value is two words, the low word first.
//
// Typed rows are 10 bytes: a 16-bit tag, then the value at byte 2 in the
// form the leaf's layout gives the tag (short, byte, long, point, box,
// string offset into the pool, leaf reference). Several rows with one tag
// form a list in row order.
//
// Checks (bad data never reads outside the entry): the header's tables must
// lie inside the file before the first entry; a row count below 0 or rows
// that do not fit the entry give a table without rows; a value read from a
// missing row, or a field beyond the row's width, gives the neutral value (0,
// false, an empty point or box, an empty text, -1 for a leaf or an
// identifier); a string offset outside the pool, or a string without its NUL
// inside the pool, gives the empty text; a leaf reference outside the index
// table, or an index-table value naming no entry, gives -1. Macintosh texts
// are converted into a new string on each read, never in place.
//
// Threads: loaders are opened and closed on one thread (the stage thread);
// tables read a registered loader under the registry's lock, so tables may be
// loaded from any thread while no loader is being closed.
// Ownership: a loader owns its file; the registry does not own loaders. A
// table owns a copy of its entry's bytes and shares the file's index table.

#include "foundation/MMResourceFile.h"
#include "foundation/UUPath.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zibs {

// The script file number in the high 16 bits, the entry index in the low 16
// bits; -1 names no leaf.
using ScriptedLeafID = int32_t;
using MMScriptedLeafID = ScriptedLeafID;
inline constexpr ScriptedLeafID kNoLeaf = -1;

constexpr ScriptedLeafID MakeLeafID(uint16_t fileNumber, uint16_t index) {
    return static_cast<ScriptedLeafID>((uint32_t{fileNumber} << 16) | index);
}

inline constexpr uint16_t kZibsScriptVersion = 7;

// --- The file -------------------------------------------------------------

class ScriptFile : public MMGenericResourceFile {
public:
    static constexpr int16_t kNoMacScript = -1;

    ScriptFile();
    ~ScriptFile() override;

    const char* Extension() const override { return kMMScriptExtension; }
    const char* KindName() const override { return kMMScriptKindName; }

    // The common header, then the version (code 4 unless 7) and the two
    // tables (code 6 when the file ends inside them, code 3 when the entries
    // start inside them).
    bool ReadHeader() override;
    // Zibs script files are written by the data tool, not through this class.
    bool WriteHeader() override { return false; }
    bool AllocateTables() override;
    bool FreeTables(bool deleteFile, bool release) override;

    int16_t MacScript() const { return fMacScript; }
    uint16_t Extra() const { return fExtra; }
    // The entry index of reference r; -1 when r or its index lies outside.
    int32_t IndexOfReference(int32_t reference) const;
    // The index table as read (not checked against the entry count), shared
    // with the tables loaded from the file: it is never changed once read,
    // and closing the file only drops the file's hold on it. Null when no
    // header has been read.
    const std::shared_ptr<const std::vector<uint16_t>>& IndexTable() const { return fIndexTable; }
    bool IsSwapped() { return Stream().SwapBytes(); }

private:
    int16_t fMacScript = kNoMacScript;
    uint16_t fExtra = 0;
    std::shared_ptr<const std::vector<uint16_t>> fIndexTable;
};

// The registered reader of one script file, under its file number.
class ScriptLoader {
public:
    // Opens directory + name and registers the loader under the file's
    // number (replacing none: a number already registered refuses the file).
    // Null when the file does not open (the pending error names it) or the
    // number is taken.
    static std::unique_ptr<ScriptLoader> Open(const UUDirectory& directory, const char* name);
    // The loader registered under the number; null when none.
    static ScriptLoader* Find(uint16_t fileNumber);

    ~ScriptLoader();
    ScriptLoader(const ScriptLoader&) = delete;
    ScriptLoader& operator=(const ScriptLoader&) = delete;

    // The bytes of entry index; false (bytes empty) for an index outside the
    // file or a failed read.
    bool ReadEntry(int32_t index, std::vector<uint8_t>& bytes);

    ScriptFile& File() { return *fFile; }
    uint16_t FileNumber() const { return fFileNumber; }

private:
    explicit ScriptLoader(std::unique_ptr<ScriptFile> file);

    std::unique_ptr<ScriptFile> fFile;
    uint16_t fFileNumber;
};

// --- Tables ---------------------------------------------------------------

// One leaf loaded with a row width fixed by the reader. A table that could
// not be loaded has no rows.
class LeafTable {
public:
    LeafTable(ScriptedLeafID leaf, int32_t rowWidth);
    virtual ~LeafTable() = default;
    LeafTable(const LeafTable&) = delete;
    LeafTable& operator=(const LeafTable&) = delete;

    // The index of the n-th row (from 0) at or after start whose tag equals
    // tag (both as signed 16 bits); -1 when none. n = -1: start itself,
    // unchecked against the tag (still -1 when it is no row).
    int32_t FindRow(int16_t tag, int32_t start, int32_t n) const;
    // Rows at or after start with the tag; 0 when start is past the end.
    int32_t CountRows(int16_t tag, int32_t start) const;
    bool HasTag(int16_t tag) const { return FindRow(tag, 0, 0) >= 0; }

    int16_t FindRowShort(int16_t tag, int32_t start, int32_t n) const;
    uint8_t FindRowByte(int16_t tag, int32_t start, int32_t n) const;
    int32_t FindRowInt(int16_t tag, int32_t start, int32_t n) const;
    int32_t FindRowPointer(int16_t tag, int32_t start, int32_t n) const { return FindRowInt(tag, start, n); }
    Pair FindRowPoint(int16_t tag, int32_t start, int32_t n) const;
    Box FindRowBox(int16_t tag, int32_t start, int32_t n) const;
    std::string FindRowString(int16_t tag, int32_t start, int32_t n) const;
    ScriptedLeafID FindRowResourceID(int16_t tag, int32_t start, int32_t n) const;

    // Fields of a row by unit (16-bit word) index; neutral values outside.
    int16_t ShortAt(int32_t row, int32_t unit) const;
    int32_t LongAt(int32_t row, int32_t unit) const;
    // The pool's text at offset, converted from the Macintosh set when the
    // file says so; "" outside the pool or without a NUL inside it.
    std::string PoolText(int64_t offset) const;

    int32_t RowCount() const { return fRowCount; }
    int32_t RowWidth() const { return fRowWidth; }
    ScriptedLeafID ID() const { return fID; }
    // The pool's bytes as stored (texts not converted), the Macintosh script
    // of the leaf's file and its entry count (none: -1 and 0).
    const std::vector<char>& Pool() const { return fPool; }
    int16_t MacScript() const { return fMacScript; }
    int32_t EntryCount() const { return fEntryCount; }

private:
    ScriptedLeafID fID;
    int32_t fRowWidth;
    int32_t fRowCount = 0;
    // The rows as host-order 16-bit words, then the pool's bytes.
    std::vector<uint16_t> fRows;
    std::vector<char> fPool;
    int16_t fMacScript = ScriptFile::kNoMacScript;
    // The index table of the leaf's file, shared with the file (read-only)
    // so that references resolve without the loader and without a copy per
    // leaf.
    std::shared_ptr<const std::vector<uint16_t>> fIndexTable;
    int32_t fEntryCount = 0;
};

// A string-list leaf: 4-byte rows, row i the pool offset of string i.
class StringListLeaf : public LeafTable {
public:
    explicit StringListLeaf(ScriptedLeafID leaf) : LeafTable(leaf, 4) {}
    // "" for a row the leaf does not have.
    std::string StringAt(int32_t row) const {
        return row < 0 || row >= RowCount() ? std::string() : PoolText(static_cast<uint32_t>(LongAt(row, 0)));
    }
};

// Base of the typed leaves: 10-byte rows and the layout's kind number (the
// count of tags it defines; kept, not compared with the entry).
class TypedLeaf : public LeafTable {
public:
    TypedLeaf(ScriptedLeafID leaf, int16_t kind) : LeafTable(leaf, 10), fKind(kind) {}
    int16_t Kind() const { return fKind; }

protected:
    int16_t Short(int16_t tag, int32_t n = 0) const { return FindRowShort(tag, 0, n); }
    int32_t Long(int16_t tag, int32_t n = 0) const { return FindRowInt(tag, 0, n); }
    ScriptedLeafID Leaf(int16_t tag, int32_t n = 0) const { return FindRowResourceID(tag, 0, n); }
    int32_t Count(int16_t tag) const { return CountRows(tag, 0); }

private:
    int16_t fKind;
};

// Scene (kind 7): lists of picture leaves (tag 0), text leaves shown as
// visual molecules (1), molecule selectors (2), animation leaves (5) and
// text leaves shown as point texts (6).
class SceneLeaf : public TypedLeaf {
public:
    explicit SceneLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 7) {}
    int32_t PictureCount() const { return Count(0); }
    ScriptedLeafID Picture(int32_t i) const { return Leaf(0, i); }
    int32_t TextCount() const { return Count(1); }
    ScriptedLeafID Text(int32_t i) const { return Leaf(1, i); }
    int32_t SelectorCount() const { return Count(2); }
    ScriptedLeafID Selector(int32_t i) const { return Leaf(2, i); }
    int32_t AnimationCount() const { return Count(5); }
    ScriptedLeafID Animation(int32_t i) const { return Leaf(5, i); }
    int32_t PointTextCount() const { return Count(6); }
    ScriptedLeafID PointText(int32_t i) const { return Leaf(6, i); }
};

// Picture (kind 3): picture identifier, position, layer.
class PictureLeaf : public TypedLeaf {
public:
    explicit PictureLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 3) {}
    int32_t PictureID() const { return Long(0); }
    Pair Position() const { return FindRowPoint(1, 0, 0); }
    int32_t Layer() const { return Long(2); }
};

// Colour (kind 3): red, green, blue as shorts 0..255.
class ColorLeaf : public TypedLeaf {
public:
    explicit ColorLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 3) {}
    int16_t Red() const { return Short(0); }
    int16_t Green() const { return Short(1); }
    int16_t Blue() const { return Short(2); }
};

// Animation (kind 2): the animation script leaf and the layer.
class AnimationLeaf : public TypedLeaf {
public:
    explicit AnimationLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 2) {}
    ScriptedLeafID Script() const { return Leaf(0); }
    int32_t Layer() const { return Long(1); }
};

// Text (kind 9): text and face string lists, layer, size, colour leaf,
// anchor, two optional style words and an optional label number.
class TextLeaf : public TypedLeaf {
public:
    explicit TextLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 9) {}
    ScriptedLeafID TextList() const { return Leaf(0); }
    ScriptedLeafID FaceList() const { return Leaf(1); }
    int32_t Layer() const { return Long(2); }
    int16_t FontSize() const { return Short(3); }
    ScriptedLeafID Color() const { return Leaf(4); }
    Pair Anchor() const { return FindRowPoint(5, 0, 0); }
    bool HasFirstStyle() const { return HasTag(6); }
    int32_t FirstStyle() const { return Long(6); }
    bool HasSecondStyle() const { return HasTag(7); }
    int32_t SecondStyle() const { return Long(7); }
    // 0 when the row is absent.
    int16_t LabelNumber() const { return Short(8); }
};

// Molecule selector (kind 6): one of tags 0..4 names the leaf to build.
class SelectorLeaf : public TypedLeaf {
public:
    enum Choice : int16_t { kButton = 0, kShiftHotSpot, kTwoPictureHotSpot, kPopUp, kAnimatedButton, kNothing };
    explicit SelectorLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 6) {}
    // The first of tags 0..5 present; -1 when none.
    int16_t ChoiceTag() const;
    ScriptedLeafID ChoiceLeaf() const;
};

} // namespace zibs
