/*
 * Turns script leaves into layout objects: a Load opens a leaf of its kind, copies fields by tag
 * and reports whether the list that makes the object usable came out filled. Loading the layout
 * list reads the whole tree, since screens load their faces and faces their word lists and items.
 * Records stand outside that tree; the record list reads one when it is first asked for and keeps
 * it. Look-ups then work on the copies and no longer touch the leaves.
 */
#include "zibs/pages/LayoutRecord.h"

namespace zibs {

namespace {

// Row widths of the untyped layout leaves.
constexpr int32_t kWordRowWidth = 2;
// A 4-byte key followed by five 2-byte values, 4 + 10 = 14 bytes.
constexpr int32_t kItemRowWidth = 14;

// The kind numbers of the typed layout leaves.
constexpr int16_t kListKind = 1;
constexpr int16_t kPartKind = 9;
constexpr int16_t kScreenKind = 10;
constexpr int16_t kRecordKind = 11;

// A typed leaf opened to read the layout fields.
class LayoutLeaf : public TypedLeaf {
public:
    LayoutLeaf(ScriptedLeafID leaf, int16_t kind) : TypedLeaf(leaf, kind) {}
    using TypedLeaf::Count;
    using TypedLeaf::Leaf;
    using TypedLeaf::Long;
    using TypedLeaf::Short;
    // n picks among the rows that share the tag, which is how repeated fields are walked.
    Pair PointOf(int16_t tag, int32_t n = 0) const { return FindRowPoint(tag, 0, n); }
    Box BoxOf(int16_t tag, int32_t n = 0) const { return FindRowBox(tag, 0, n); }
};

} // namespace

// --- Word lists ----------------------------------------------------------------

void LayoutWordList::Clear() {
    fLeaf = kNoLeaf;
    fWords.clear();
}

bool LayoutWordList::Load(ScriptedLeafID leaf) {
    Clear();
    // The identifier is kept even when the leaf turns out to hold no words.
    fLeaf = leaf;
    const LeafTable table(leaf, kWordRowWidth);
    fWords.reserve(static_cast<size_t>(table.RowCount()));
    for (int32_t row = 0; row < table.RowCount(); ++row) fWords.push_back(table.ShortAt(row, 0));
    return HasData();
}

int32_t LayoutWordList::At(int32_t index) const {
    // A stored 0 looks the same as a missing entry, so compare with Count where that matters.
    return index < 0 || index >= Count() ? 0 : fWords[static_cast<size_t>(index)];
}

// --- Record --------------------------------------------------------------------

bool LayoutRecord::Load(ScriptedLeafID leaf) {
    const LayoutLeaf table(leaf, kRecordKind);
    fLoaded = false;
    // Without rows the record turns unloaded, but its other fields keep what an earlier load left.
    if (table.RowCount() == 0) return false;
    fRecordValue = table.Long(0);
    fRecordBox = table.BoxOf(1);
    fPicture = table.Long(2);
    // The fallbacks build on one another, so the order matters: this box falls back to the record
    // box, and the boxes of tags 8 and 6 fall back to this one. A leaf with tag 1 but none of 4, 6
    // and 8 gives the same box four times.
    fBox4 = table.HasTag(4) ? table.BoxOf(4) : fRecordBox;
    // The picture's box means nothing without a picture.
    if (fPicture != kNoLeaf) fPictureBox = table.BoxOf(5);
    fRecordValue7 = table.HasTag(7) ? table.Long(7) : kNoLeaf;
    fBox8 = table.HasTag(8) ? table.BoxOf(8) : fBox4;
    fBox6 = table.HasTag(6) ? table.BoxOf(6) : fBox4;
    fLeafID = leaf;
    fRecordShort = table.Short(3);
    fEntries.clear();
    // Kinds (tag 9) and boxes (tag 10) are paired by position, and an unpaired row is dropped:
    // five kinds and four boxes make four placements.
    const int32_t count = Min(table.Count(9), table.Count(10));
    fEntries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) fEntries.push_back(Entry{table.Long(9, i), table.BoxOf(10, i)});
    fLoaded = !fEntries.empty();
    return fLoaded;
}

const LayoutRecord::Entry* LayoutRecord::GetAssetAt(int32_t index) const {
    return index < 0 || index >= GetEntryCount() ? nullptr : &fEntries[static_cast<size_t>(index)];
}

bool LayoutRecord::GetAssetBox(int32_t kind, Box& box) const {
    for (const Entry& entry : fEntries) {
        if (entry.fKind == kind) {
            box = entry.fBox;
            return true;
        }
    }
    // On failure the caller's box is left as it was.
    return false;
}

// --- Part ----------------------------------------------------------------------

bool LayoutPart::Load(ScriptedLeafID leaf) {
    // The lists are emptied before the leaf is checked, so a face reloaded from a leaf without
    // rows holds no old items, positions or words.
    fItems.clear();
    fPoints.clear();
    fWordsA.Clear();
    fWordsB.Clear();
    const LayoutLeaf table(leaf, kPartKind);
    fLoaded = false;
    if (table.RowCount() == 0) return false;
    if (table.HasTag(2)) fWordsA.Load(table.Leaf(2));
    if (table.HasTag(5)) fWordsB.Load(table.Leaf(5));
    fFaceValue = table.Long(0);
    fFaceSize = table.PointOf(1);
    fFaceShort1 = table.HasTag(3) ? table.Short(3) : 0;
    fFaceShort2 = table.HasTag(4) ? table.Short(4) : 1;
    // The item leaves of all tag 7 rows run together into one list, so when a key occurs in two of
    // them, the earlier leaf's item answers GetItemValue.
    for (int32_t i = 0; i < table.Count(7); ++i) {
        const LeafTable items(table.Leaf(7, i), kItemRowWidth);
        for (int32_t row = 0; row < items.RowCount(); ++row) {
            Item item{items.LongAt(row, 0), {}};
            // Columns count 16-bit words here: the key fills words 0 and 1, the values words 2 to
            // 6.
            for (int32_t v = 0; v < 5; ++v) item.fValues[v] = items.ShortAt(row, 2 + v);
            fItems.push_back(item);
        }
    }
    for (int32_t i = 0; i < table.Count(8); ++i) fPoints.push_back(table.PointOf(8, i));
    fContentLeaf = table.HasTag(6) ? table.Leaf(6) : kNoLeaf;
    // Positions decide; a face with items but no position counts as not loaded, though its fields
    // are filled.
    fLoaded = !fPoints.empty();
    return fLoaded;
}

int32_t LayoutPart::GetItemValue(int32_t key, int32_t index) const {
    if (index < 0 || index > 4) return 0;
    for (const Item& item : fItems) {
        if (item.fKey == key) return item.fValues[index];
    }
    return 0;
}

Pair LayoutPart::GetPoint(int32_t index) const {
    return index < 0 || index >= GetPointCount() ? Pair(0, 0) : fPoints[static_cast<size_t>(index)];
}

// --- Screen --------------------------------------------------------------------

bool LayoutScreen::Load(ScriptedLeafID leaf) {
    const LayoutLeaf table(leaf, kScreenKind);
    fLoaded = false;
    if (table.RowCount() == 0) return false;
    fProjectKind = table.Long(0);
    fScreenValue1 = table.Short(1);
    fScreenValue2 = table.Long(2);
    fPageBox = table.BoxOf(5);
    fScreenValue3 = table.Long(3);
    fScreenValue4 = table.Long(4);
    fScreenFlag = table.HasTag(8) ? table.Short(8) : 0;
    fParts.clear();
    for (int32_t i = 0; i < table.Count(9); ++i) {
        auto part = std::make_unique<LayoutPart>();
        // The result is ignored on purpose of position: keeping a face that did not load lets
        // GetPart(i) match the i-th row of tag 9.
        part->Load(table.Leaf(9, i));
        fParts.push_back(std::move(part));
    }
    fLoaded = !fParts.empty();
    return fLoaded;
}

const LayoutPart* LayoutScreen::GetPart(int32_t index) const {
    return index < 0 || index >= GetPartCount() ? nullptr : fParts[static_cast<size_t>(index)].get();
}

// --- Lists ---------------------------------------------------------------------

bool LayoutList::Load(ScriptedLeafID leaf) {
    fScreens.clear();
    const LayoutLeaf table(leaf, kListKind);
    for (int32_t i = 0; i < table.Count(0); ++i) {
        auto screen = std::make_unique<LayoutScreen>();
        // Unlike faces, failed screens are dropped, so a screen's index can differ from its row;
        // find screens by kind.
        if (screen->Load(table.Leaf(0, i))) fScreens.push_back(std::move(screen));
    }
    fLoaded = !fScreens.empty();
    return fLoaded;
}

const LayoutScreen* LayoutList::FindByKind(int32_t projectKind) const {
    for (const auto& screen : fScreens) {
        if (screen->ProjectKind() == projectKind) return screen.get();
    }
    return nullptr;
}

Box LayoutList::GetBoxOfKind(int32_t projectKind) const {
    const LayoutScreen* screen = FindByKind(projectKind);
    return screen == nullptr ? Box(0, 0, 0, 0) : screen->PageBox();
}

bool LayoutList::IsLandscape(int32_t projectKind) const {
    const Box box = GetBoxOfKind(projectKind);
    // A square page and an unknown kind, whose zero box compares 0 > 0, both answer false.
    return box.Width() > box.Height();
}

const LayoutRecord* LayoutRecordList::FindOrLoad(ScriptedLeafID leaf) {
    for (const auto& record : fRecords) {
        if (record->LeafID() == leaf) return record.get();
    }
    auto record = std::make_unique<LayoutRecord>();
    if (!record->Load(leaf)) return nullptr;
    // The list holds pointers, so a record handed out earlier stays at its address when the vector
    // grows. A failed read is not stored.
    fRecords.push_back(std::move(record));
    return fRecords.back().get();
}

LayoutList& TheLayoutList() {
    // Made at the first call and empty until its Load runs.
    static LayoutList list;
    return list;
}

LayoutRecordList& TheLayoutRecordList() {
    static LayoutRecordList list;
    return list;
}

} // namespace zibs
