/*
 * Turns tagged rows of the script file into checked kind entries and layouts, then answers lookups
 * from them, scaled to a target box on request. TaggedRows indexes one table entry by tag, and
 * both readers work through it. Kinds are all or nothing: ReadEntry gives null for a bad entry and
 * KindTable::Load then drops the whole set. Layouts are judged one by one: ReadLayout marks a bad
 * one with kind -1 and LayoutTable still keeps it. Scaling works on copies or computed results, so
 * the stored tables stay in their own units.
 */
#include "tavik/KindTable.h"

#include "platform/MessageBox.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMScriptTable.h"
#include "zibs/CentredBoxMapping.h"

#include <algorithm>
#include <map>

namespace tavik {

namespace {

constexpr int32_t kRowSize = 10;
constexpr int32_t kValue = 2; // byte offset of a row's value

constexpr const char kShowStopperTitle[] = "** Show Stopper **";

// The rows of one table entry grouped by tag in one pass, so that looking up
// the i-th row of a tag costs nothing however long a damaged entry is.
class TaggedRows {
public:
    // Rows are appended in table order, so the i-th row of one tag pairs with the i-th row of
    // another. Panes and layout items are put together by that pairing.
    explicit TaggedRows(int32_t reference) : fTable(reference, kRowSize) {
        for (int32_t row = 0; row < fTable.RowCount(); ++row) {
            fRows[fTable.ShortAt(row, 0)].push_back(row);
        }
    }

    int32_t Count(int16_t tag) const {
        const auto it = fRows.find(tag);
        return it == fRows.end() ? 0 : static_cast<int32_t>(it->second.size());
    }
    // The i-th row with the tag; -1 when there is none.
    int32_t Row(int16_t tag, int32_t i = 0) const {
        const auto it = fRows.find(tag);
        if (it == fRows.end() || i < 0 || i >= static_cast<int32_t>(it->second.size())) return -1;
        return it->second[static_cast<size_t>(i)];
    }
    bool Has(int16_t tag) const { return Row(tag) >= 0; }
    // Values of the i-th row with the tag; 0 (or -1 for a reference) when
    // there is no such row.
    int32_t Long(int16_t tag, int32_t i = 0) const { return fTable.LongAt(Row(tag, i), kValue); }
    uint16_t UShort(int16_t tag, int32_t i = 0) const { return fTable.UShortAt(Row(tag, i), kValue); }
    // A missing row gives -1 rather than 0, so that the reference < 0 tests in Text and ReadEntry
    // catch it.
    int32_t Reference(int16_t tag, int32_t i = 0) const {
        const int32_t row = Row(tag, i);
        return row < 0 ? -1 : fTable.ResourceIDAt(row, kValue);
    }
    std::string Text(int16_t tag) const {
        const int32_t reference = Reference(tag);
        return reference < 0 ? std::string() : std::string(ScriptText(reference));
    }
    // Four int32 rows of consecutive tags.
    zibs::Box LongBox(int16_t firstTag, int32_t i = 0) const {
        // The tags run left, top, right, bottom: a first tag of 8 reads tags 8, 9, 10 and 11, each
        // at its own i-th row.
        return zibs::Box(Long(firstTag, i), Long(static_cast<int16_t>(firstTag + 1), i),
                         Long(static_cast<int16_t>(firstTag + 2), i), Long(static_cast<int16_t>(firstTag + 3), i));
    }
    // One row holding four int16.
    zibs::Box ShortBox(int16_t tag) const {
        int16_t box[4];
        fTable.BoxAt(Row(tag), kValue, box);
        return zibs::Box(box[0], box[1], box[2], box[3]);
    }

private:
    MMScriptTable fTable;
    std::map<int16_t, std::vector<int32_t>> fRows;
};

// Fills the entry from all its rows first and judges it at the end, so a bad value never stops the
// reading halfway. Load uses the kind number as an array index without checking it again, which
// makes the range test here a precondition of Load.
std::unique_ptr<KindTableEntry> ReadEntry(int32_t reference) {
    if (reference < 0) return nullptr;
    const TaggedRows rows(reference);
    auto entry = std::make_unique<KindTableEntry>();
    KindTableEntry& e = *entry;
    e.kind = rows.Long(0);
    e.unitsPerInch = rows.Long(1);
    e.value2 = rows.Long(2);
    e.orientation = rows.Long(4);
    e.flag5 = rows.Long(5) != 0;
    e.value6 = static_cast<int16_t>(rows.Long(6));
    e.paper = rows.Long(7);
    e.pageBox = rows.LongBox(8);
    e.paneWidth = rows.Long(12);
    e.paneHeight = rows.Long(13);
    e.panesFlag = rows.Long(14);
    e.name = rows.Text(15);
    e.extension = rows.Text(16);
    e.printSetupFlag = rows.Has(17) && rows.UShort(17) != 0;
    const int32_t keyRows = rows.Count(18);
    const int32_t sizeRows = rows.Count(19);
    // The arrays hold four keys and twenty sizes, so further key rows are ignored but still
    // counted in the check: 6 key rows keep 4 keys and read 20 sizes, yet the entry needs 30 size
    // rows to be valid. Key i owns sizes i * 5 to i * 5 + 4, the layout TextSize relies on.
    e.keyCount = std::min(keyRows, kTextSizeKeys);
    for (int32_t i = 0; i < e.keyCount; ++i) e.keys[static_cast<size_t>(i)] = rows.Long(18, i);
    for (int32_t i = 0; i < e.keyCount * kTextSizesPerKey; ++i) e.sizes[static_cast<size_t>(i)] = rows.UShort(19, i);
    const int32_t paneCount = rows.Count(21);
    e.panes.resize(static_cast<size_t>(paneCount));
    for (int32_t i = 0; i < paneCount; ++i) {
        KindPane& pane = e.panes[static_cast<size_t>(i)];
        // Only the counts of tags 21 and 22 are compared below. A pane past the last row of tag
        // 20, 23 or 24 takes -1 for its layout or 0 for the value and stays valid.
        pane.layout = rows.Reference(20, i);
        pane.centreX = rows.Long(21, i);
        pane.centreY = rows.Long(22, i);
        pane.valueA = static_cast<int16_t>(rows.Long(23, i));
        pane.valueB = static_cast<int16_t>(rows.Long(24, i));
    }
    // The extension names the kind's files, so an entry without one (its
    // text missing or unreadable) is as unusable as one without panes.
    const bool valid = paneCount > 0 && paneCount == rows.Count(22) && sizeRows == kTextSizesPerKey * keyRows &&
                       e.unitsPerInch > 0 && e.pageBox.IsNotEmpty() && e.paneWidth > 0 && e.paneHeight > 0 &&
                       e.kind >= 0 && e.kind < kKindCount && !e.extension.empty();
    return valid ? std::move(entry) : nullptr;
}

void ShowStopper(const std::string& extension, int32_t uses) {
    // Built by hand: the extension comes from data and is never a format.
    const std::string text = "File extension " + extension + " is used " + std::to_string(uses) + " times.";
    plat::WindowHandle owner = plat::kNoWindow;
    // Without a current application the message box is shown with no owner window.
    if (const MMApplication* application = MMApplication::Current()) owner = application->MainWindow();
    plat::ShowMessageBox(owner, text, kShowStopperTitle, plat::MessageBoxButtons::kOk, plat::MessageBoxIcon::kNone);
}

// The source is the stored box, a page box or a layout's reference box, and the destination is the
// caller's box, so the mapping leads from table units to the target.
zibs::CentredBoxMapping MappingFrom(const zibs::Box& from, const zibs::Box& to) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(from);
    mapping.SetDestinationBox(to);
    return mapping;
}

} // namespace

// --- KindTable -----------------------------------------------------------------------

KindTable::LoadResult KindTable::Load(int32_t entry) {
    // Cleared before anything is read, so a reload that fails cannot leave entries of the earlier
    // table behind.
    for (auto& slot : fEntries) slot.reset();
    fLoaded = false;
    const TaggedRows table(entry);
    // Read ahead of every check: Name falls back to this text, even after the table has been
    // refused.
    fName = table.Text(0);
    if (table.Count(1) != kKindCount) return LoadResult::kWrongEntryCount;
    LoadResult result = LoadResult::kLoaded;
    for (int32_t i = 0; i < kKindCount && result == LoadResult::kLoaded; ++i) {
        std::unique_ptr<KindTableEntry> kind = ReadEntry(table.Reference(1, i));
        if (kind == nullptr) {
            result = LoadResult::kInvalidEntry;
        } else if (fEntries[static_cast<size_t>(kind->kind)] != nullptr) {
            result = LoadResult::kKindTaken;
        } else {
            // The kind number chooses the slot, so the rows may come in any order. Since 32 rows
            // must each fill a free slot out of 32, a loop that ends with kLoaded has left no slot
            // null, and the extension check below can dereference them all.
            fEntries[static_cast<size_t>(kind->kind)] = std::move(kind);
        }
    }
    if (result == LoadResult::kLoaded) {
        // Each later entry counts one more use of the first earlier entry
        // with its extension: one message per extension, with its count.
        std::array<int32_t, kKindCount> extraUses{};
        for (size_t i = 1; i < fEntries.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (fEntries[j]->extension == fEntries[i]->extension) {
                    ++extraUses[j];
                    // Stopping at the first match puts all uses on one slot. If slots 0, 2 and 3
                    // share an extension, extraUses[0] becomes 2; without the break slot 3 would
                    // also count against slot 2 and the extension would be reported twice.
                    break;
                }
            }
        }
        // Goes through all slots even after a duplicate is found, so each shared extension gets
        // its message. The added 1 is the first use itself: 2 extra uses are reported as 3.
        for (size_t i = 0; i < fEntries.size(); ++i) {
            if (extraUses[i] != 0) {
                ShowStopper(fEntries[i]->extension, extraUses[i] + 1);
                result = LoadResult::kDuplicateExtension;
            }
        }
    }
    // The entries are dropped only now because the messages above still needed their extensions.
    // fLoaded is still false from the start of Load.
    if (result != LoadResult::kLoaded) {
        for (auto& slot : fEntries) slot.reset();
        return result;
    }
    fLoaded = true;
    return result;
}

// The gate for the lookups below, which turn its null into their defaults. The pointer, like the
// texts handed out by Name and Extension, belongs to the table and ends with the next Load.
const KindTableEntry* KindTable::Entry(int32_t kind) const {
    if (!fLoaded || kind < 0 || kind >= kKindCount) return nullptr;
    return fEntries[static_cast<size_t>(kind)].get();
}

const char* KindTable::Name(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->name.c_str() : fName.c_str();
}

const char* KindTable::Extension(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->extension.c_str() : nullptr;
}

int32_t KindTable::UnitsPerInch(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->unitsPerInch : 0;
}

int32_t KindTable::Value2(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->value2 : 0;
}

int32_t KindTable::Orientation(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->orientation : 2;
}

bool KindTable::IsLandscape(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    // Tests the entry directly instead of calling Orientation, whose default of 2 would make a
    // missing entry landscape.
    return e != nullptr && e->orientation == 2;
}

bool KindTable::Flag5(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr && e->flag5;
}

int16_t KindTable::Value6(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->value6 : 0;
}

int32_t KindTable::Paper(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? e->paper : 0;
}

bool KindTable::PanesFlagged(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    // The stored value works in reverse: 0 means flagged. An entry with no tag-14 row reads as 0
    // and is therefore flagged too.
    return e != nullptr && e->panesFlag == 0;
}

bool KindTable::PrintSetupFlag(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr && e->printSetupFlag;
}

int32_t KindTable::PaneCount(int32_t kind) const {
    const KindTableEntry* e = Entry(kind);
    return e != nullptr ? static_cast<int32_t>(e->panes.size()) : 0;
}

namespace {

// Accepts a null entry, so callers can pass the result of Entry straight in and test one pointer
// for a bad kind and a bad pane index alike.
const KindPane* PaneOf(const KindTableEntry* e, int32_t i) {
    if (e == nullptr || i < 0 || i >= static_cast<int32_t>(e->panes.size())) return nullptr;
    return &e->panes[static_cast<size_t>(i)];
}

} // namespace

int32_t KindTable::PaneLayout(int32_t kind, int32_t i) const {
    const KindPane* pane = PaneOf(Entry(kind), i);
    return pane != nullptr ? pane->layout : -1;
}

int16_t KindTable::PaneValueA(int32_t kind, int32_t i) const {
    const KindPane* pane = PaneOf(Entry(kind), i);
    return pane != nullptr ? pane->valueA : 0;
}

int16_t KindTable::PaneValueB(int32_t kind, int32_t i) const {
    const KindPane* pane = PaneOf(Entry(kind), i);
    return pane != nullptr ? pane->valueB : 0;
}

int32_t KindTable::TextSize(int32_t kind, int32_t key, int32_t n) const {
    const KindTableEntry* e = Entry(kind);
    if (e == nullptr || n < 0 || n >= kTextSizesPerKey) return 0;
    for (int32_t i = 0; i < e->keyCount; ++i) {
        // The first matching key wins. For key index 1 and n = 3 the size is at 1 * 5 + 3 = 8.
        if (e->keys[static_cast<size_t>(i)] == key) return e->sizes[static_cast<size_t>(i * kTextSizesPerKey + n)];
    }
    return 0;
}

zibs::Box KindTable::PageBox(int32_t kind, const zibs::Box* box) const {
    const KindTableEntry* e = Entry(kind);
    if (e == nullptr) return zibs::Box(0, 0, 0, 0);
    if (box == nullptr) return e->pageBox;
    zibs::Box mapped;
    MappingFrom(e->pageBox, *box).MapBoxesWide(&mapped, &e->pageBox, 1);
    return mapped;
}

zibs::Size KindTable::PaneSize(int32_t kind, const zibs::Box* box) const {
    const KindTableEntry* e = Entry(kind);
    if (e == nullptr) return zibs::Size(0, 0);
    if (box == nullptr) return zibs::Size(e->paneWidth, e->paneHeight);
    const zibs::CentredBoxMapping mapping = MappingFrom(e->pageBox, *box);
    // A size takes only the scale of each axis; a pane's centre is a position and goes through
    // MapPoint instead.
    return zibs::Size(mapping.ScaleHorizontal(e->paneWidth), mapping.ScaleVertical(e->paneHeight));
}

zibs::Pair KindTable::PaneCentre(int32_t kind, int32_t i, const zibs::Box* box) const {
    const KindTableEntry* e = Entry(kind);
    const KindPane* pane = PaneOf(e, i);
    // A pane that is not null also proves that e is not null, so e is used below without a test of
    // its own.
    if (pane == nullptr) return zibs::Pair(0, 0);
    if (box == nullptr) return zibs::Pair(pane->centreX, pane->centreY);
    return MappingFrom(e->pageBox, *box).MapPoint(pane->centreX, pane->centreY);
}

// --- LayoutTable ---------------------------------------------------------------------

bool Layout::Item(int32_t i, int32_t& itemId, zibs::Box& itemBox) const {
    if (i < 0 || i >= ItemCount()) return false;
    itemId = items[static_cast<size_t>(i)].id;
    itemBox = items[static_cast<size_t>(i)].box;
    return true;
}

// Reads on after a broken rule and gathers the verdict in valid, so even a refused layout carries
// its id and whatever boxes and items could be read.
Layout LayoutTable::ReadLayout(int32_t reference) {
    const TaggedRows rows(reference);
    Layout layout;
    layout.id = reference;
    bool valid = true;
    layout.kind = rows.Long(0);
    layout.referenceBox = rows.LongBox(3);
    valid = valid && layout.kind >= 0 && layout.kind < kKindCount && layout.referenceBox.IsNotEmpty();
    layout.boxE = rows.Has(21) ? rows.ShortBox(21) : layout.referenceBox;
    layout.boxC = rows.LongBox(12);
    layout.boxD = rows.LongBox(16);
    for (const zibs::Box& outer : {layout.boxC, layout.boxD}) {
        valid = valid && outer.IsNotEmpty() && outer.ContainsBox(layout.referenceBox);
    }
    layout.value2 = rows.Long(2);
    layout.value1 = rows.Long(1);
    // A missing row reads as 0, not -1, so a layout without tag 7 has its box B squared as well.
    layout.value7 = rows.Long(7);
    layout.boxB = rows.LongBox(8);
    if (layout.value7 != -1) {
        // Square about the centre: the shorter side grows by half the
        // difference (truncated toward zero) on each side.
        zibs::Box& b = layout.boxB;
        // Computed in 64 bits because the distance between two int32 edges can exceed the int32
        // range; clamp brings the moved edges back into it.
        const int64_t width = int64_t{b.fRight} - b.fLeft;
        const int64_t height = int64_t{b.fBottom} - b.fTop;
        const auto clamp = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        if (width > height) {
            // A box 0, 0, 100, 60 has half = 20 and becomes 0, -20, 100, 80. An odd difference
            // leaves the side one unit short: height 61 gives half = 19 and a new height of 99.
            const int64_t half = (width - height) / 2;
            b = zibs::Box(b.fLeft, clamp(b.fTop - half), b.fRight, clamp(b.fBottom + half));
        } else if (height > width) {
            const int64_t half = (height - width) / 2;
            b = zibs::Box(clamp(b.fLeft - half), b.fTop, clamp(b.fRight + half), b.fBottom);
        }
        // Tests the box after squaring, not as stored. With value7 at -1, box B is neither squared
        // nor tested.
        valid = valid && b.Intersects(layout.referenceBox);
    }
    // Has is asked first because Long answers 0 for a missing row, which could not be told from a
    // stored 0.
    layout.value20 = rows.Has(20) ? rows.Long(20) : -1;
    const int32_t itemCount = rows.Count(22);
    bool countsAgree = true;
    // Ids and box edges are paired by row index, so unequal counts would join an id to another
    // item's edges. In that case no item is read at all.
    for (int16_t tag = 23; tag <= 26; ++tag) countsAgree = countsAgree && rows.Count(tag) == itemCount;
    if (countsAgree) {
        for (int32_t i = 0; i < itemCount; ++i) {
            const zibs::Box box = rows.LongBox(23, i);
            if (box.IsNotEmpty()) {
                layout.items.push_back(LayoutItem{rows.Long(22, i), box});
            } else {
                // An empty box costs more than its item: the whole layout ends up with kind -1.
                // Later items move down one place, so an item's index need not be its row index.
                valid = false;
            }
        }
    } else {
        valid = false;
    }
    if (!valid) layout.kind = -1;
    return layout;
}

bool LayoutTable::Load(int32_t entry) {
    fLayouts.clear();
    const TaggedRows table(entry);
    const int32_t count = table.Count(0);
    fLayouts.reserve(static_cast<size_t>(count));
    // A reference listed again is read once: a damaged table that lists one
    // large entry many times costs no more than the file's size.
    std::map<int32_t, size_t> firstOf;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t reference = table.Reference(0, i);
        // The size before the push is the index the new layout will get. References 7, 9, 7 record
        // 7 at 0 and 9 at 1, and the third row copies layout 0, so the count still equals the
        // number of rows.
        const auto [it, isNew] = firstOf.emplace(reference, fLayouts.size());
        fLayouts.push_back(isNew ? ReadLayout(reference) : fLayouts[it->second]);
    }
    // Layouts marked with kind -1 count here too: one bad layout does not make the table unloaded,
    // so users of a layout must look at its kind.
    fLoaded = count > 0;
    return fLoaded;
}

// The result is never null; an unknown id gives a default layout, told by its kind of -1.
std::unique_ptr<Layout> LayoutTable::LayoutFor(int32_t id, const zibs::Box& box) const {
    auto layout = std::make_unique<Layout>();
    const auto found = std::find_if(fLayouts.begin(), fLayouts.end(), [id](const Layout& l) { return l.id == id; });
    if (found == fLayouts.end()) return layout;
    *layout = *found;
    // A layout whose own reference box is empty has nothing to map from and comes back unscaled,
    // as it does for an empty target box.
    if (box.IsNotEmpty() && layout->referenceBox.IsNotEmpty()) {
        // Built once, before the loop, which overwrites referenceBox first; a mapping made anew
        // for each box would start from an already scaled one.
        const zibs::CentredBoxMapping mapping = MappingFrom(layout->referenceBox, box);
        for (zibs::Box* b : {&layout->referenceBox, &layout->boxB, &layout->boxC, &layout->boxD, &layout->boxE}) {
            mapping.MapBoxesWide(b, b, 1);
        }
        for (LayoutItem& item : layout->items) mapping.MapBoxesWide(&item.box, &item.box, 1);
    }
    return layout;
}

// Made empty on the first call. Until Load succeeds, lookups give only their defaults.
KindTable& TheKindTable() {
    static KindTable table;
    return table;
}

// Also usable before Load: LayoutFor then finds nothing and hands back a layout of kind -1.
LayoutTable& TheLayoutTable() {
    static LayoutTable table;
    return table;
}

} // namespace tavik
