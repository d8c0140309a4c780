/*
 * Checks the loading of the kind table and the layout table from script files. GoodScript drafts a
 * sound script as editable row lists, Entries turns the draft into file entries, and the fixture
 * writes and opens them before a table is loaded by its entry number. The tests then read values
 * back, map boxes into other boxes, or damage the draft or its bytes and expect a stated outcome.
 * The tables answer bad data differently: a kind table is refused whole, while a layout table
 * still loads and marks the broken layout with kind -1.
 */
#include "tavik/KindTable.h"

#include "foundation/AFErrorState.h"
#include "foundation/UUPath.h"
#include "platform/DialogScript.h"
#include "platform/Folders.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMScriptTable.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavik {
namespace {

using Rows = std::vector<uint8_t>;

// 10-byte rows: the tag, then a value padded to the row's size.
void Long(Rows& rows, int16_t tag, int32_t value) {
    PutU16(rows, static_cast<uint16_t>(tag));
    PutU32(rows, static_cast<uint32_t>(value));
    PutU32(rows, 0);
}
// The reference sits at byte 2 of the row, right after the tag; three zero words fill the row up
// to ten bytes.
void Ref(Rows& rows, int16_t tag, uint16_t reference) {
    PutU16(rows, static_cast<uint16_t>(tag));
    PutU16(rows, reference);
    for (int i = 0; i < 3; ++i) PutU16(rows, 0);
}
// Four 16-bit edges fill the row exactly, so this box needs one row where LongBox needs four.
void ShortBox(Rows& rows, int16_t tag, int16_t l, int16_t t, int16_t r, int16_t b) {
    PutU16(rows, static_cast<uint16_t>(tag));
    for (int16_t v : {l, t, r, b}) PutU16(rows, static_cast<uint16_t>(v));
}
// Spreads the box over four rows with consecutive tags: a box at tag 8 also takes 9, 10 and 11, so
// the next free tag is 12.
void LongBox(Rows& rows, int16_t firstTag, int32_t l, int32_t t, int32_t r, int32_t b) {
    Long(rows, firstTag, l);
    Long(rows, static_cast<int16_t>(firstTag + 1), t);
    Long(rows, static_cast<int16_t>(firstTag + 2), r);
    Long(rows, static_cast<int16_t>(firstTag + 3), b);
}
std::vector<uint8_t> Table(const Rows& rows) { return BuildScriptEntry(10, rows, std::string()); }

// The script file the tests build: the kind table at 1165 with its kinds
// from 1166, their texts from 1300, the layout table at 1081 with its
// layouts from 1082.
constexpr uint16_t kFirstKind = 1166;
// The ranges must not overlap, because Entries writes them into one list by index. With 32 kinds
// the kind entries end at 1197, and the texts run from the title at 1300 through the names to the
// last extension at 1364.
constexpr uint16_t kFirstText = 1300;
constexpr uint16_t kFirstLayout = 1082;

// One kind entry: kind k, 100 units per inch, letter page (0, 0, 850, 1100),
// two panes of 425 x 550, text sizes of keys 2 and 9.
Rows KindRows(int32_t kind, uint16_t nameText, uint16_t extensionText) {
    Rows r;
    Long(r, 0, kind);
    Long(r, 1, 100);
    Long(r, 2, 7);
    // Even kinds get orientation 2 and odd ones 1, so that neighbouring kinds such as 3 and 4 test
    // both answers of IsLandscape.
    Long(r, 4, kind % 2 == 0 ? 2 : 1);
    Long(r, 5, 1);
    // Wider than 16 bits on purpose: the accessor is expected to give only the low half, 0x2345.
    Long(r, 6, 0x12345);
    Long(r, 7, 1);
    LongBox(r, 8, 0, 0, 850, 1100);
    Long(r, 12, 425);
    Long(r, 13, 550);
    Long(r, 14, kind % 2);
    Ref(r, 15, nameText);
    Ref(r, 16, extensionText);
    // The keys and the sizes are separate lists, matched by position: each key owns the next five
    // sizes.
    Long(r, 18, 2);
    Long(r, 18, 9);
    for (int i = 0; i < 10; ++i) Long(r, 19, 10 + i); // key 2: 10..14, key 9: 15..19
    // Only one layout reference is given for two panes, so that the second pane shows the answer
    // for a missing row.
    Ref(r, 20, kFirstLayout);
    // Tags 21 and 22 hold the x and y of a pane's centre, and each pair makes one pane. The second
    // pane below has no rows 23 and 24, so its values fall back to 0.
    Long(r, 21, 212);
    Long(r, 22, 275);
    Long(r, 23, 0x10005);
    Long(r, 24, -3);
    Long(r, 21, 637);
    Long(r, 22, 825);
    return r;
}

// A script in a form the cases can edit row by row before Entries builds the bytes. The indexes of
// kinds and exts are slots in the file; the kind number itself is the tag 0 row within the slot's
// rows.
struct Script {
    std::vector<std::vector<uint8_t>> entries;
    std::vector<Rows> kinds;        // the kind entries, changed by a case
    std::vector<std::string> exts;  // their extensions
    Rows kindTable;                 // the kind table's rows
    Rows layoutTable;
    std::vector<Rows> layouts;
};

Script GoodScript() {
    Script s;
    // The title text. Name answers with it for kind numbers out of range.
    Ref(s.kindTable, 0, kFirstText);
    for (int32_t k = 0; k < kKindCount; ++k) {
        // Slot k takes its name from entry 1301 + k and its extension from 1333 + k: kind 7 uses
        // 1308 and 1340.
        s.kinds.push_back(KindRows(k, static_cast<uint16_t>(kFirstText + 1 + k),
                                   static_cast<uint16_t>(kFirstText + 1 + kKindCount + k)));
        s.exts.push_back("k" + std::to_string(k));
        // Listed from the last kind down: the slots follow the kind numbers.
        Ref(s.kindTable, 1, static_cast<uint16_t>(kFirstKind + kKindCount - 1 - k));
    }
    Rows layout;
    // Tag 0 is the layout's kind. The boxes follow at tags 3, 8, 12 and 16, and each item is a tag
    // 22 row with its id followed by a box from tag 23.
    Long(layout, 0, 3);
    LongBox(layout, 3, 0, 0, 425, 550);
    Long(layout, 7, -1);
    LongBox(layout, 8, 10, 10, 100, 100);
    // Reaches 10 units beyond the reference box on each side, because this box has to contain the
    // reference box for the layout to be accepted.
    LongBox(layout, 12, -10, -10, 435, 560);
    LongBox(layout, 16, 0, 0, 425, 550);
    Long(layout, 22, 2);
    LongBox(layout, 23, 20, 300, 400, 500);
    Long(layout, 22, 5);
    LongBox(layout, 23, 20, 20, 400, 280);
    s.layouts.push_back(layout);
    Ref(s.layoutTable, 0, kFirstLayout);
    return s;
}

std::vector<std::vector<uint8_t>> Entries(const Script& s) {
    // One slot for the title and two for each kind after kFirstText: 1300 + 1 + 64 = 1365 entries.
    // Slots that are not filled below stay empty.
    std::vector<std::vector<uint8_t>> e(kFirstText + 1 + 2 * kKindCount);
    e[kLayoutTableEntry] = Table(s.layoutTable);
    for (size_t i = 0; i < s.layouts.size(); ++i) e[kFirstLayout + i] = Table(s.layouts[i]);
    e[kKindTableEntry] = Table(s.kindTable);
    e[kFirstText] = BuildScriptText("Test kinds");
    // Reads kKindCount elements of kinds and exts without a check, so a case may change their
    // contents but must not shorten the lists. To drop a kind, a case removes its row from
    // kindTable instead.
    for (int32_t k = 0; k < kKindCount; ++k) {
        e[kFirstKind + static_cast<size_t>(k)] = Table(s.kinds[static_cast<size_t>(k)]);
        e[kFirstText + 1 + static_cast<size_t>(k)] = BuildScriptText("Kind " + std::to_string(k));
        e[kFirstText + 1 + kKindCount + static_cast<size_t>(k)] = BuildScriptText(s.exts[static_cast<size_t>(k)]);
    }
    return e;
}

// Replaces the rows of one tag of kind entry k (none: drops them).
void SetRows(Script& s, size_t k, int16_t tag, const Rows& with) {
    // The new rows go to the end of the entry, not to the place of the old ones. Rows of other
    // tags keep their order among themselves.
    Rows kept;
    const Rows& old = s.kinds[k];
    for (size_t at = 0; at + 10 <= old.size(); at += 10) {
        // The tag is stored low byte first, so it is put together from two bytes here.
        const auto rowTag = static_cast<int16_t>(old[at] | (old[at + 1] << 8));
        if (rowTag != tag) kept.insert(kept.end(), old.begin() + static_cast<long>(at), old.begin() + static_cast<long>(at + 10));
    }
    kept.insert(kept.end(), with.begin(), with.end());
    s.kinds[k] = kept;
}

Rows One(int16_t tag, int32_t value) {
    Rows r;
    Long(r, tag, value);
    return r;
}

// Gives each test its own folder and a dialog log in it, so a test can tell which message boxes a
// load has shown. The script file, the dialog settings and the error state are shared by the whole
// process, which is why both SetUp and TearDown reset them.
class KindTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tavik-kinds-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // File names are appended directly to this path, so it has to end with a slash.
        fPath = std::string(pattern) + "/";
        ASSERT_TRUE(fFolder.Set(fPath.c_str()));
        AFErrorState::Clear();
        std::ofstream(fPath + "script"); // no answers: every box is dismissed and logged
        setenv("PC_DIALOG_SCRIPT", (fPath + "script").c_str(), 1);
        setenv("PC_DIALOG_LOG", (fPath + "log").c_str(), 1);
        // Comes after both variables are set, as the restart in TearDown comes after both are
        // removed.
        plat::RestartDialogScript();
    }
    void TearDown() override {
        // The open script file lies in the folder that is removed below, so it is closed first.
        MMScriptLoader::CloseAll();
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        AFErrorState::Clear();
        // With an error code, a removal that fails does not throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }

    void Open(const std::vector<std::vector<uint8_t>>& entries) {
        // Each call writes the same file name again, so the file opened by the call before is
        // closed first. A failed ASSERT leaves only this helper; the calling test goes on.
        MMScriptLoader::CloseAll();
        ASSERT_TRUE(WriteFirstGenFile(fFolder, "gvt.mms", kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(MMScriptLoader::Open(fFolder, "gvt.mms"));
    }
    // The message boxes shown since the last call, one log line each.
    std::vector<std::string> Messages() {
        std::vector<std::string> lines;
        std::ifstream in(fPath + "log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Deleting the log makes the next call start afresh. If no box was shown since, the file
        // is missing and the answer is an empty list.
        std::filesystem::remove(fPath + "log");
        return lines;
    }

    std::string fPath;
    UUDirectory fFolder;
};

TEST_F(KindTableTest, TheSampleDiscDefinesEveryKindAndItsLayouts) {
    const std::string disc = plat::ProgramFolder() + "../disc-tavik/";
    // Depends on a disc built beforehand next to the program's folder; without it the test stops
    // here with the hint.
    ASSERT_TRUE(std::filesystem::exists(disc + "GVT.MMS")) << "build the target disc-tavik first";
    UUDirectory folder;
    ASSERT_TRUE(folder.Set(disc.c_str()));
    ASSERT_TRUE(MMScriptLoader::Open(folder, "GVT.MMS"));

    KindTable kinds;
    ASSERT_EQ(kinds.Load(kKindTableEntry), KindTable::LoadResult::kLoaded);
    EXPECT_TRUE(Messages().empty());
    LayoutTable layouts;
    ASSERT_TRUE(layouts.Load(kLayoutTableEntry));
    std::set<std::string> extensions;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_STRNE(kinds.Name(kind), "");
        extensions.insert(kinds.Extension(kind));
        EXPECT_GT(kinds.UnitsPerInch(kind), 0);
        ASSERT_GT(kinds.PaneCount(kind), 0);
        // Every size of the first text's key is set and they grow.
        for (int32_t n = 0; n < kTextSizesPerKey; ++n) {
            // Comparing with the size before proves strict growth, and the 0 used for the first
            // size makes it positive as well.
            EXPECT_GT(kinds.TextSize(kind, 2, n), n == 0 ? 0 : kinds.TextSize(kind, 2, n - 1));
        }
        const zibs::Box page = kinds.PageBox(kind, nullptr);
        for (int32_t i = 0; i < kinds.PaneCount(kind); ++i) {
            EXPECT_TRUE(page.Contains(kinds.PaneCentre(kind, i, nullptr)));
            // Each page's template lists layouts of the table that fit its kind.
            MMScriptTable tmpl(kinds.PaneLayout(kind, i), 10);
            // Follows two references: the pane's template has a row naming a list entry, and the
            // list's rows name the layouts. Offset 2 in ResourceIDAt skips the row's tag.
            const int32_t listRow = tmpl.FindRow(0, 0, 0, 1);
            ASSERT_GE(listRow, 0);
            MMScriptTable list(tmpl.ResourceIDAt(listRow, 2), 10);
            ASSERT_GT(list.CountRows(0, 0, 1), 0);
            for (int32_t n = 0; n < list.CountRows(0, 0, 1); ++n) {
                // An empty box asks for the layout as it was read, without mapping.
                const auto layout = layouts.LayoutFor(list.ResourceIDAt(list.FindRow(0, 0, n, 1), 2), zibs::Box());
                // A layout found broken has kind -1, so this comparison also rejects a damaged
                // layout on the disc.
                EXPECT_EQ(layout->kind, kind);
                EXPECT_GT(layout->ItemCount(), 0);
            }
        }
    }
    // The set drops repeats, so a full count means that no two kinds share an extension.
    EXPECT_EQ(extensions.size(), static_cast<size_t>(kKindCount));
    EXPECT_STREQ(kinds.Name(18), "Banner");
    EXPECT_TRUE(kinds.IsLandscape(18));
    EXPECT_STREQ(kinds.Name(20), "Envelope");
    EXPECT_STREQ(kinds.Name(8), "Calendar");
}

TEST_F(KindTableTest, AccessorsAnswerTheEntryOfTheKind) {
    Open(Entries(GoodScript()));
    KindTable kinds;
    ASSERT_EQ(kinds.Load(kKindTableEntry), KindTable::LoadResult::kLoaded);
    EXPECT_TRUE(kinds.IsLoaded());
    EXPECT_STREQ(kinds.Name(7), "Kind 7");
    EXPECT_STREQ(kinds.Extension(31), "k31");
    EXPECT_EQ(kinds.UnitsPerInch(3), 100);
    EXPECT_EQ(kinds.Value2(3), 7);
    EXPECT_EQ(kinds.Orientation(3), 1);
    EXPECT_FALSE(kinds.IsLandscape(3));
    EXPECT_TRUE(kinds.IsLandscape(4));
    EXPECT_TRUE(kinds.Flag5(3));
    EXPECT_EQ(kinds.Value6(3), 0x2345);
    EXPECT_EQ(kinds.Paper(3), 1);
    EXPECT_TRUE(kinds.PanesFlagged(4));
    EXPECT_FALSE(kinds.PanesFlagged(3));
    EXPECT_FALSE(kinds.PrintSetupFlag(3));
    EXPECT_EQ(kinds.PaneCount(3), 2);
    EXPECT_EQ(kinds.PaneLayout(3, 0), kFirstLayout);
    EXPECT_EQ(kinds.PaneLayout(3, 1), -1); // past the last tag-20 row
    EXPECT_EQ(kinds.PaneValueA(3, 0), 5);  // int32 kept as int16
    EXPECT_EQ(kinds.PaneValueB(3, 0), -3);
    EXPECT_EQ(kinds.PaneValueA(3, 1), 0);
    // The third size of each key's group of five.
    EXPECT_EQ(kinds.TextSize(3, 2, 2), 12);
    // Key 9 is the second key, so its group begins after five sizes: 15 + 2 = 17.
    EXPECT_EQ(kinds.TextSize(3, 9, 2), 17);
    EXPECT_EQ(kinds.TextSize(3, 9, 4), 19);
    // A key that is not listed gives 0. So does an index outside 0 to 4: index 5 of key 2 must not
    // run on into key 9's first size, 15.
    EXPECT_EQ(kinds.TextSize(3, 7, 0), 0);
    EXPECT_EQ(kinds.TextSize(3, 2, 5), 0);
    EXPECT_EQ(kinds.TextSize(3, 2, -1), 0);

    // Scaled into a box of half the size, moved: lengths halve, points follow.
    const zibs::Box half(100, 200, 525, 750);
    EXPECT_EQ(kinds.PageBox(3, &half), half);
    EXPECT_EQ(kinds.PageBox(3, nullptr), zibs::Box(0, 0, 850, 1100));
    // Halves round differently for sizes and points. The width 425 / 2 = 212.5 becomes 212, while
    // the centre below is 100 + 318.5 = 418.5, given as 419, and 200 + 412.5 = 612.5, given as
    // 613.
    EXPECT_EQ(kinds.PaneSize(3, &half), zibs::Size(212, 275));
    EXPECT_EQ(kinds.PaneSize(3, nullptr), zibs::Size(425, 550));
    EXPECT_EQ(kinds.PaneCentre(3, 1, &half), zibs::Pair(419, 613));
    EXPECT_EQ(kinds.PaneCentre(3, 1, nullptr), zibs::Pair(637, 825));
    // The pane index is checked against the pane count.
    EXPECT_EQ(kinds.PaneCentre(3, 2, nullptr), zibs::Pair(0, 0));
    EXPECT_EQ(kinds.PaneCentre(3, -1, &half), zibs::Pair(0, 0));

    // Out of range, the name is the table's title but the extension is null, so a caller must
    // check before using it as a string. The orientation is 2 although IsLandscape says no, so the
    // two are not interchangeable here.
    for (int32_t kind : {-1, 32, 1000}) {
        EXPECT_STREQ(kinds.Name(kind), "Test kinds");
        EXPECT_EQ(kinds.Extension(kind), nullptr);
        EXPECT_EQ(kinds.Orientation(kind), 2);
        EXPECT_FALSE(kinds.IsLandscape(kind));
        EXPECT_EQ(kinds.PaneCount(kind), 0);
        EXPECT_EQ(kinds.PaneLayout(kind, 0), -1);
        EXPECT_EQ(kinds.PageBox(kind, &half), zibs::Box(0, 0, 0, 0));
        EXPECT_EQ(kinds.PaneSize(kind, &half), zibs::Size(0, 0));
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KindTableTest, DamagedTablesAreRefusedWhole) {
    using Result = KindTable::LoadResult;
    // The damage gets both the draft and the built entries, so it can work on rows or on raw
    // bytes.
    struct Case {
        const char* what;
        std::function<void(Script&, std::vector<std::vector<uint8_t>>&)> damage;
        Result result;
        std::vector<std::string> messages; // texts of the boxes shown
    };
    // Wraps a change to the draft: the entries are built again afterwards, otherwise the change
    // would not reach the file.
    const auto onScript = [](std::function<void(Script&)> f) {
        return [f](Script& s, std::vector<std::vector<uint8_t>>& e) {
            f(s);
            e = Entries(s);
        };
    };
    // Row 0 of the kind table is the title, so bytes 12 and 13 hold the first kind reference and
    // 22 and 23 the second, low byte first: 0xF0, 0x3F is 0x3FF0, far past the last entry. Giving
    // slot 5 the number 6 makes 6 appear twice, and setting tag 10, the right edge, to 0 leaves
    // the page box without width.
    const std::vector<Case> cases = {
        {"31 kind entries", onScript([](Script& s) { s.kindTable.resize(s.kindTable.size() - 10); }),
         Result::kWrongEntryCount, {}},
        {"33 kind entries", onScript([](Script& s) { Ref(s.kindTable, 1, kFirstKind); }), Result::kWrongEntryCount, {}},
        {"no kind table", [](Script&, auto& e) { e[kKindTableEntry].clear(); }, Result::kWrongEntryCount, {}},
        {"kind table rows too short",
         [](Script&, auto& e) { e[kKindTableEntry].resize(e[kKindTableEntry].size() - 3); },
         Result::kWrongEntryCount, {}},
        {"kind entry rows too short",
         [](Script&, auto& e) { e[kFirstKind + 9].resize(e[kFirstKind + 9].size() - 5); }, Result::kInvalidEntry, {}},
        {"reference to a missing entry", onScript([](Script& s) { s.kindTable[12] = 0xF0; s.kindTable[13] = 0x3F; }),
         Result::kInvalidEntry, {}},
        {"reference to none", onScript([](Script& s) { s.kindTable[22] = 0xFF; s.kindTable[23] = 0xFF; }),
         Result::kInvalidEntry, {}},
        {"reference to a text",
         onScript([](Script& s) { s.kindTable[12] = kFirstText & 0xFF; s.kindTable[13] = kFirstText >> 8; }),
         Result::kInvalidEntry, {}},
        {"extension text missing",
         [](Script&, auto& e) { e[kFirstText + 1 + kKindCount + 4].clear(); }, Result::kInvalidEntry, {}},
        {"a kind number twice", onScript([](Script& s) { SetRows(s, 5, 0, One(0, 6)); }), Result::kKindTaken, {}},
        {"kind number 32", onScript([](Script& s) { SetRows(s, 5, 0, One(0, 32)); }), Result::kInvalidEntry, {}},
        {"no units per inch", onScript([](Script& s) { SetRows(s, 5, 1, One(1, 0)); }), Result::kInvalidEntry, {}},
        {"empty page box", onScript([](Script& s) { SetRows(s, 5, 10, One(10, 0)); }), Result::kInvalidEntry, {}},
        {"no pane height", onScript([](Script& s) { SetRows(s, 5, 13, {}); }), Result::kInvalidEntry, {}},
        {"no panes", onScript([](Script& s) { SetRows(s, 5, 21, {}); SetRows(s, 5, 22, {}); }),
         Result::kInvalidEntry, {}},
        {"pane rows unequal", onScript([](Script& s) { SetRows(s, 5, 22, One(22, 1)); }), Result::kInvalidEntry, {}},
        {"four keys and 19 sizes", onScript([](Script& s) {
             // Four keys need 4 * 5 = 20 sizes, so 19 leaves the last group one short.
             Rows keys;
             for (int i = 0; i < 4; ++i) Long(keys, 18, i);
             Rows sizes;
             for (int i = 0; i < 19; ++i) Long(sizes, 19, 8);
             SetRows(s, 5, 18, keys);
             SetRows(s, 5, 19, sizes);
         }),
         Result::kInvalidEntry, {}},
        {"three kinds share an extension, two another",
         onScript([](Script& s) { s.exts[3] = s.exts[7] = s.exts[30] = "card"; s.exts[1] = s.exts[2] = "tag"; }),
         Result::kDuplicateExtension,
         {"File extension tag is used 2 times.", "File extension card is used 3 times."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script script = GoodScript();
        // Built before the damage because the cases that cut bytes need finished entries to work
        // on.
        std::vector<std::vector<uint8_t>> entries = Entries(script);
        c.damage(script, entries);
        Open(entries);
        // Drops the lines logged by the round before, so that only this load's boxes are counted.
        Messages();
        KindTable kinds;
        EXPECT_EQ(kinds.Load(kKindTableEntry), c.result);
        EXPECT_FALSE(kinds.IsLoaded());
        // Kinds 0 and 31 are sound in many cases and still give nothing: one bad entry empties the
        // whole table.
        for (int32_t kind : {0, 5, 31}) {
            EXPECT_EQ(kinds.Extension(kind), nullptr);
            EXPECT_EQ(kinds.PaneCount(kind), 0);
            EXPECT_EQ(kinds.TextSize(kind, 2, 0), 0);
        }
        // Compared in order. The extension shared from kind 1 on, tag, is reported before card,
        // whose first user is kind 3.
        const std::vector<std::string> shown = Messages();
        ASSERT_EQ(shown.size(), c.messages.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NE(shown[i].find("caption=\"** Show Stopper **\" text=\"" + c.messages[i] + "\""),
                      std::string::npos)
                << shown[i];
        }
        // A refused table may still be loaded again from sound data.
        Open(Entries(GoodScript()));
        // Uses the same object again, which shows that a refused load leaves nothing behind that
        // would spoil the next.
        EXPECT_EQ(kinds.Load(kKindTableEntry), Result::kLoaded);
    }
}

// --- layouts

struct LayoutDraft {
    // The defaults make a sound layout, so a case changes only the field it is about.
    int32_t kind = 3;
    zibs::Box reference{0, 0, 400, 200};
    // With -1 box B stays as given. The values 0 and 5 used by the cases make the loader square
    // it.
    int32_t value7 = -1;
    zibs::Box b{10, 10, 50, 30};
    zibs::Box c{-5, -5, 405, 205};
    zibs::Box d{0, 0, 400, 200};
    std::vector<LayoutItem> items{{2, {0, 0, 200, 100}}, {9, {200, 100, 400, 200}}};
    // Appends further rows after the regular ones, for optional tags or rows that do not belong.
    std::function<void(Rows&)> extra;
};

Rows LayoutRows(const LayoutDraft& s) {
    Rows r;
    Long(r, 0, s.kind);
    Long(r, 1, 11);
    Long(r, 2, 90);
    LongBox(r, 3, s.reference.fLeft, s.reference.fTop, s.reference.fRight, s.reference.fBottom);
    Long(r, 7, s.value7);
    LongBox(r, 8, s.b.fLeft, s.b.fTop, s.b.fRight, s.b.fBottom);
    LongBox(r, 12, s.c.fLeft, s.c.fTop, s.c.fRight, s.c.fBottom);
    LongBox(r, 16, s.d.fLeft, s.d.fTop, s.d.fRight, s.d.fBottom);
    // Ids and boxes alternate, so each box directly follows the id it belongs to.
    for (const LayoutItem& item : s.items) {
        Long(r, 22, item.id);
        LongBox(r, 23, item.box.fLeft, item.box.fTop, item.box.fRight, item.box.fBottom);
    }
    if (s.extra) s.extra(r);
    return r;
}

class LayoutTableTest : public KindTableTest {
protected:
    // Layouts from kFirstLayout, listed in order.
    void OpenLayouts(const std::vector<Rows>& layouts) {
        // The list ends with the last layout. Without layouts its last slot is the table's own
        // entry at 1081, which is then written with no rows.
        std::vector<std::vector<uint8_t>> e(kFirstLayout + layouts.size());
        Rows table;
        for (size_t i = 0; i < layouts.size(); ++i) {
            e[kFirstLayout + i] = Table(layouts[i]);
            Ref(table, 0, static_cast<uint16_t>(kFirstLayout + i));
        }
        e[kLayoutTableEntry] = Table(table);
        Open(e);
    }
};

TEST_F(LayoutTableTest, LayoutsReadAndMapIntoABox) {
    LayoutDraft second;
    second.extra = [](Rows& r) {
        Long(r, 20, 77);
        ShortBox(r, 21, 1, 2, 3, 4);
    };
    OpenLayouts({LayoutRows(LayoutDraft()), LayoutRows(second)});
    LayoutTable table;
    ASSERT_TRUE(table.Load(kLayoutTableEntry));
    EXPECT_EQ(table.Count(), 2);

    const auto plain = table.LayoutFor(kFirstLayout, zibs::Box());
    EXPECT_EQ(plain->id, kFirstLayout);
    EXPECT_EQ(plain->kind, 3);
    EXPECT_EQ(plain->value1, 11);
    EXPECT_EQ(plain->value2, 90);
    EXPECT_EQ(plain->value20, -1);
    // The second layout below carries tag 21 and so gets a box of its own instead.
    EXPECT_EQ(plain->boxE, plain->referenceBox); // absent: the reference box
    EXPECT_EQ(plain->boxB, zibs::Box(10, 10, 50, 30));
    ASSERT_EQ(plain->ItemCount(), 2);
    int32_t id = 0;
    zibs::Box box;
    ASSERT_TRUE(plain->Item(1, id, box));
    EXPECT_EQ(id, 9);
    EXPECT_EQ(box, zibs::Box(200, 100, 400, 200));
    // Item reports an index on either side of the range by its result, so id and box count only
    // after true.
    EXPECT_FALSE(plain->Item(2, id, box));
    EXPECT_FALSE(plain->Item(-1, id, box));

    const auto withOptions = table.LayoutFor(kFirstLayout + 1, zibs::Box());
    EXPECT_EQ(withOptions->value20, 77);
    EXPECT_EQ(withOptions->boxE, zibs::Box(1, 2, 3, 4));

    // Into a box of twice the size elsewhere: every box follows.
    const auto mapped = table.LayoutFor(kFirstLayout, zibs::Box(1000, 1000, 1800, 1400));
    EXPECT_EQ(mapped->referenceBox, zibs::Box(1000, 1000, 1800, 1400));
    // Scaled by two and moved by 1000: 10 becomes 1020, 50 becomes 1100 and 30 becomes 1060.
    // Negative edges follow too, so -5 in box C becomes 990.
    EXPECT_EQ(mapped->boxB, zibs::Box(1020, 1020, 1100, 1060));
    EXPECT_EQ(mapped->boxC, zibs::Box(990, 990, 1810, 1410));
    ASSERT_EQ(mapped->ItemCount(), 2);
    EXPECT_EQ(mapped->items[0].box, zibs::Box(1000, 1000, 1400, 1200));
    // The table's own layout stays as read.
    EXPECT_EQ(table.LayoutFor(kFirstLayout, zibs::Box())->boxB, zibs::Box(10, 10, 50, 30));

    // An unknown id still gives an object, with kind -1 and no items, so the caller tests the kind
    // and not the pointer.
    const auto none = table.LayoutFor(4242, zibs::Box(0, 0, 10, 10));
    EXPECT_EQ(none->kind, -1);
    EXPECT_EQ(none->ItemCount(), 0);
}

TEST_F(LayoutTableTest, BrokenLayoutsAreKeptWithKindMinusOne) {
    struct Case {
        const char* what;
        LayoutDraft draft;
        int32_t kind;
        int32_t items;
        zibs::Box boxB;
    };
    const zibs::Box b{10, 10, 50, 30};
    const auto draft = [](std::function<void(LayoutDraft&)> f) {
        LayoutDraft s;
        f(s);
        return s;
    };
    // Squaring widens the shorter side by half the difference at both ends. For 20 x 45 that is 25
    // / 2 = 12, so 100 and 120 become 88 and 132, and the width ends at 44. A box B clear of the
    // reference box is refused only when it was squared. A box without an id loses the whole item
    // list, while an empty item box leaves the two items before it.
    const std::vector<Case> cases = {
        {"sound", LayoutDraft(), 3, 2, b},
        // Square about its centre: 40 x 20 at (0, 0) becomes (0, -10, 40, 30).
        {"square box B", draft([](LayoutDraft& s) { s.value7 = 5; s.b = {0, 0, 40, 20}; }), 3, 2, {0, -10, 40, 30}},
        {"tall box B, odd difference", draft([](LayoutDraft& s) { s.value7 = 0; s.b = {100, 0, 120, 45}; }), 3, 2,
         {88, 0, 132, 45}},
        {"square box B off the reference box", draft([](LayoutDraft& s) { s.value7 = 5; s.b = {500, 500, 540, 520}; }),
         -1, 2, {500, 490, 540, 530}},
        {"box B off the reference box, not squared", draft([](LayoutDraft& s) { s.b = {500, 500, 540, 520}; }), 3, 2,
         {500, 500, 540, 520}},
        {"kind 32", draft([](LayoutDraft& s) { s.kind = 32; }), -1, 2, b},
        {"kind -2", draft([](LayoutDraft& s) { s.kind = -2; }), -1, 2, b},
        {"empty reference box", draft([](LayoutDraft& s) { s.reference = {0, 0, 0, 200}; }), -1, 2, b},
        {"box C not holding the reference box", draft([](LayoutDraft& s) { s.c = {10, -5, 405, 205}; }), -1, 2, b},
        {"box D too small", draft([](LayoutDraft& s) { s.d = {0, 0, 100, 200}; }), -1, 2, b},
        {"an item box without its id",
         draft([](LayoutDraft& s) { s.extra = [](Rows& r) { LongBox(r, 23, 1, 1, 2, 2); }; }), -1, 0, b},
        {"an empty item box", draft([](LayoutDraft& s) { s.items.push_back({4, {5, 5, 5, 9}}); }), -1, 2, b},
    };
    std::vector<Rows> layouts;
    for (const Case& c : cases) layouts.push_back(LayoutRows(c.draft));
    OpenLayouts(layouts);
    LayoutTable table;
    // Loads although most of the listed layouts are broken; the damage shows only in each layout's
    // kind.
    ASSERT_TRUE(table.Load(kLayoutTableEntry));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto layout = table.LayoutFor(static_cast<int32_t>(kFirstLayout + i), zibs::Box());
        EXPECT_EQ(layout->kind, cases[i].kind);
        EXPECT_EQ(layout->ItemCount(), cases[i].items);
        EXPECT_EQ(layout->boxB, cases[i].boxB);
    }
}

TEST_F(LayoutTableTest, AnEmptyOrMissingTableIsNotLoaded) {
    OpenLayouts({});
    LayoutTable table;
    EXPECT_FALSE(table.Load(kLayoutTableEntry));
    // An entry number past the end of the file gives the same result as a table without rows.
    EXPECT_FALSE(table.Load(4000));
    EXPECT_EQ(table.LayoutFor(kFirstLayout, zibs::Box())->kind, -1);
}

} // namespace
} // namespace tavik
