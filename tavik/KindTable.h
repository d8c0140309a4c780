#pragma once
// Edition Tavik's project kinds and page layouts, read from its script file
// (tavik/engine/MMScriptTable.h) at start-up and kept for the whole run.
//
// Every table is made of 10-byte rows: an int16 tag at byte 0 and a value at
// byte 2 (int32, int16, a box of four int16 or a 16-bit reference to another
// entry of the file). "First" below is the first row with the tag, "i-th" the
// i-th row with it. Texts are script texts (tavik::ScriptText).
//
// The kind table (entry 1165): tag 0 names the table (a text reference), tag
// 1 has one row per kind entry, exactly 32. A kind entry: tag 0 the kind
// number 0..31, 1 layout units per inch (> 0), 2 value2, 4 orientation (2
// landscape), 5 flag5, 6 value6 (kept as int16), 7 the paper (0 letter, 1
// A4, 2 and 3 further sizes), 8-11 the page box (not empty), 12 and 13 the
// pane width and height (> 0), 14 panes flagged when 0, 15 the kind's name
// and 16 the extension of its files (text references), 17 the print-setup
// flag (optional int16), 18 the text-size keys (up to 4 used), 19 five text
// sizes in points per key (uint16, in key order; exactly 5 per key row), and
// one row per pane of tags 21 and 22 (its centre; equally many, at least
// one), 20 (its template reference; -1 past the last row), 23 and 24 (two
// values kept as int16). The text-size keys are slots of a page: 2 the first
// text, whose sizes the calendar text uses too, 9 the second text.
//
// The table loads only whole: 32 valid entries, each with its own kind
// number and an extension (not empty) of its own. Any other table is refused
// and every accessor answers its default (the program goes on). Extensions used more than once are
// each reported in a message box ("** Show Stopper **") before the refusal,
// since the kind's files are known by their extension.
//
// The layout table (entry 1081): one tag-0 row per layout entry. A layout:
// tag 0 the kind (0..31), 1 value1, 2 value2 (the page's rotation), 3-6 the
// reference box (not empty), 7 value7 (not -1: box B is made square), 8-11
// box B, 12-15 box C and 16-19 box D (each not empty and containing the
// reference box), 20 value20 (optional, -1), 21 box E (optional, four int16;
// the reference box when absent), and one item per row index of tags 22
// (its id) and 23-26 (its box, not empty). A layout that breaks a rule is
// kept with kind -1; an item with an empty box is dropped.
//
// Threads: both tables are loaded on the UI thread during start-up, before
// the stage thread runs, and only read afterwards (the scaled answers are
// computed per call, so reading needs no lock). Ownership: the globals live
// for the whole run; LayoutTable::LayoutFor hands its copy to the caller.

#include "zibs/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

inline constexpr int32_t kKindTableEntry = 1165;
inline constexpr int32_t kLayoutTableEntry = 1081;
inline constexpr int32_t kKindCount = 32;
// Keys and sizes per key that a kind entry uses.
inline constexpr int32_t kTextSizeKeys = 4;
inline constexpr int32_t kTextSizesPerKey = 5;

struct KindPane {
    int32_t layout = -1;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int16_t valueA = 0;
    int16_t valueB = 0;
};

struct KindTableEntry {
    int32_t kind = -1;
    int32_t unitsPerInch = 0;
    int32_t value2 = 0;
    int32_t orientation = 0;
    bool flag5 = false;
    int16_t value6 = 0;
    int32_t paper = 0;
    zibs::Box pageBox{0, 0, 0, 0};
    int32_t paneWidth = 0;
    int32_t paneHeight = 0;
    int32_t panesFlag = 0;
    std::string name;
    std::string extension;
    bool printSetupFlag = false;
    int32_t keyCount = 0;
    std::array<int32_t, kTextSizeKeys> keys{};
    std::array<uint16_t, kTextSizeKeys * kTextSizesPerKey> sizes{};
    std::vector<KindPane> panes;
};

class KindTable {
public:
    // What Load made of the table.
    enum class LoadResult {
        kLoaded,
        kWrongEntryCount,    // not exactly 32 kind entries (or no table at all)
        kInvalidEntry,       // an entry breaks a rule or cannot be read
        kKindTaken,          // two entries give the same kind number
        kDuplicateExtension, // an extension is used more than once (reported)
    };

    // The table read from the script file's entry (kKindTableEntry).
    LoadResult Load(int32_t entry);
    bool IsLoaded() const { return fLoaded; }

    // Each accessor answers its default when the table is not loaded or the
    // kind lies outside 0..31.
    const char* Name(int32_t kind) const;      // the table's name
    const char* Extension(int32_t kind) const; // null
    int32_t UnitsPerInch(int32_t kind) const;  // 0
    int32_t Value2(int32_t kind) const;        // 0
    int32_t Orientation(int32_t kind) const;   // 2
    bool IsLandscape(int32_t kind) const;      // false
    bool Flag5(int32_t kind) const;            // false
    int16_t Value6(int32_t kind) const;        // 0
    int32_t Paper(int32_t kind) const;         // 0
    bool PanesFlagged(int32_t kind) const;     // false
    bool PrintSetupFlag(int32_t kind) const;   // false
    int32_t PaneCount(int32_t kind) const;     // 0
    // Pane i's template reference; -1 also for i out of range.
    int32_t PaneLayout(int32_t kind, int32_t i) const;
    int16_t PaneValueA(int32_t kind, int32_t i) const; // 0
    int16_t PaneValueB(int32_t kind, int32_t i) const; // 0
    // The n-th (0..4) text size of the key in points; 0 when the key is not
    // among the kind's keys or n is out of range.
    int32_t TextSize(int32_t kind, int32_t key, int32_t n) const;
    // Scaled answers: mapped from the page box into box (a
    // zibs::CentredBoxMapping); unscaled when box is null.
    zibs::Box PageBox(int32_t kind, const zibs::Box* box) const; // empty box
    zibs::Size PaneSize(int32_t kind, const zibs::Box* box) const; // 0, 0
    zibs::Pair PaneCentre(int32_t kind, int32_t i, const zibs::Box* box) const; // 0, 0

private:
    const KindTableEntry* Entry(int32_t kind) const;

    std::array<std::unique_ptr<KindTableEntry>, kKindCount> fEntries;
    bool fLoaded = false;
    std::string fName;
};

struct LayoutItem {
    int32_t id = 0;
    zibs::Box box{0, 0, 0, 0};
};

struct Layout {
    int32_t id = -1;
    int32_t kind = -1; // -1: the layout broke a rule
    int32_t value1 = 0;
    zibs::Box referenceBox{0, 0, 0, 0};
    int32_t value7 = -1;
    zibs::Box boxB{0, 0, 0, 0};
    zibs::Box boxC{0, 0, 0, 0};
    zibs::Box boxD{0, 0, 0, 0};
    int32_t value20 = -1;
    int32_t value2 = 0;
    zibs::Box boxE{0, 0, 0, 0};
    std::vector<LayoutItem> items;

    int32_t ItemCount() const { return static_cast<int32_t>(items.size()); }
    // False (outputs untouched) for i out of range.
    bool Item(int32_t i, int32_t& itemId, zibs::Box& itemBox) const;
};

class LayoutTable {
public:
    // The table read from the script file's entry (kLayoutTableEntry); true
    // when it lists at least one layout and every listed layout was read.
    bool Load(int32_t entry);
    bool IsLoaded() const { return fLoaded; }
    int32_t Count() const { return static_cast<int32_t>(fLayouts.size()); }

    // A copy of the first layout loaded through reference id, every box and
    // item box mapped from its reference box into box when box is not empty;
    // a layout of kind -1 without items when there is none.
    std::unique_ptr<Layout> LayoutFor(int32_t id, const zibs::Box& box) const;

    // One layout as the table reads it (with no target box).
    static Layout ReadLayout(int32_t reference);

private:
    bool fLoaded = false;
    std::vector<Layout> fLayouts;
};

// The program's tables, loaded at start-up (KindTable::Load (kKindTableEntry),
// LayoutTable::Load (kLayoutTableEntry)).
KindTable& TheKindTable();
LayoutTable& TheLayoutTable();

} // namespace tavik
