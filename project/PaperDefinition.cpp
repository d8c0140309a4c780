/*
 * Builds paper definitions from tagged catalog records, answers queries on them, and holds the
 * geometry and the file record of pane placements. Create picks the tag set of the record's form,
 * reads the single values, clamps the cell counts, walks the rows once into lists and then turns
 * the face layout tables into shared arrays of placements. The lists are filled independently and
 * may differ in length, so the accessors check an index against the list they read. Text is kept
 * as numbers and looked up in the pack only when asked for.
 */
#include "project/PaperDefinition.h"

#include "engine/MMScriptFile.h"
#include "foundation/UUStream.h"
#include "project/CatalogRecord.h"
#include "project/ContentCatalog.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

namespace {

// Paper record tags of a record form; -1: the form has no such tag.
struct PaperTags {
    int16_t name;
    int16_t paperID;
    int16_t region;
    int16_t typeName;
    int16_t projectType; // Korvad's form: the entry key
    int16_t entryValue;
    int16_t faceDPI;
    int16_t cellSize;
    int16_t paperSize;
    int16_t orientation;
    int16_t cellsAcrossDown;
    int16_t cellGap;
    int16_t paneButtons;
    int16_t printFitMode;
    int16_t faceLayout;
    int16_t itemPicture;
    int16_t prompt;
};

// The values stand in the order of the fields of PaperTags, so a new field needs its value at the
// same place in both sets. The -1 is entryValue in the base form and region in Korvad's; from
// faceDPI on, Korvad's tags are one higher (6 against 5).
constexpr PaperTags kBaseTags = {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr PaperTags kKorvadTags = {0, 1, -1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Face layout table columns (bytes within a row).
constexpr int32_t kColumnBox = 0;
constexpr int32_t kColumnOverlayArt = 8;
constexpr int32_t kColumnRotation = 12;
constexpr int32_t kColumnPrintFit = 14;
constexpr int32_t kColumnInnerOffsets = 18;
constexpr int32_t kColumnZoomLevel = 26;
constexpr int32_t kColumnZoomedLevel = 30;
constexpr int32_t kColumnPatternScale = 34;
constexpr int32_t kColumnTextSizes = 36;
constexpr int32_t kColumnZoomedTextSizes = 38;
// The columns are packed without padding: the last one starts at byte 38 and takes two bytes,
// which makes 40. Four-byte values therefore start at offsets such as 14 and 26 that are no
// multiples of four.
constexpr int32_t kFaceLayoutRowWidth = 40;

using Traits = UUDefaultGeometryTraits;

// Box arithmetic is done in 64 bits, where sums and differences of 32-bit coordinates cannot
// overflow, and comes back to 32 bits through this call.
int32_t Sat(int64_t value) { return Traits::Saturate(value); }


// A box packed as two points: low 16 bits x, high 16 bits y.
int32_t Pack(int32_t x, int32_t y) {
    // The unsigned casts keep the shift of a negative y well defined, and the mask on x keeps its
    // sign bits out of the y half: Pack(-1, 2) is 0x0002FFFF.
    return static_cast<int32_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu));
}
// The cast to int16_t brings the sign back, so a low half of 0xFFFF reads as -1. A coordinate
// outside -32768 to 32767 does not survive the round trip: 40000 comes back as -25536.
int32_t UnpackX(int32_t word) { return static_cast<int16_t>(static_cast<uint32_t>(word) & 0xFFFFu); }
int32_t UnpackY(int32_t word) { return static_cast<int16_t>(static_cast<uint32_t>(word) >> 16); }

bool WriteBox(UUWriter& writer, const UUBox& box) {
    const int32_t words[2] = {Pack(box.fLeft, box.fTop), Pack(box.fRight, box.fBottom)};
    return writer.WriteLongs(words, 2);
}

bool ReadBox(UUReader& reader, UUBox& box) {
    int32_t words[2] = {0, 0};
    if (!reader.ReadLongs(words, 2)) return false;
    // The box is assigned only once both words have been read, so a failed read leaves the
    // caller's box unchanged.
    box = UUBox(UnpackX(words[0]), UnpackY(words[0]), UnpackX(words[1]), UnpackY(words[1]));
    return true;
}

// The box's centre, halves truncated toward zero.
int64_t CentreX(const UUBox& box) { return int64_t{box.fLeft} + (int64_t{box.fRight} - box.fLeft) / 2; }
int64_t CentreY(const UUBox& box) { return int64_t{box.fTop} + (int64_t{box.fBottom} - box.fTop) / 2; }

// Shortens (fitTooLong) or lengthens the side of box that does not match the
// proportions of size.
void FitBox(UUBox& box, UUDelta size, bool fitTooLong) {
    const int64_t w = size.fDx;
    const int64_t h = size.fDy;
    const int64_t bw = int64_t{box.fRight} - box.fLeft;
    const int64_t bh = int64_t{box.fBottom} - box.fTop;
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return;
    // The cross products compare w / h with bw / bh without dividing: a size of 4 by 3 and a box
    // of 100 by 100 give wide 400 and tall 300, so the size is relatively wider than the box.
    const double wide = static_cast<double>(w) * static_cast<double>(bh);
    const double tall = static_cast<double>(h) * static_cast<double>(bw);
    if (wide == tall) return;
    // When the size is relatively wider, shortening must cut the height and lengthening must add
    // width; when it is relatively taller, the roles swap. For 4 by 3 in the box (0, 0, 100, 100),
    // shortening gives height 75, from top 50 - 37 = 13 to bottom 88. Lengthening gives width 133,
    // from left 50 - 66 = -16 to right 117.
    if ((wide > tall) == fitTooLong) {
        const auto nh = static_cast<int64_t>(static_cast<double>(h) * static_cast<double>(bw) / static_cast<double>(w));
        const int64_t top = CentreY(box) - nh / 2;
        box.fTop = Sat(top);
        // The far edge is taken from the new top plus the full height, not from the centre plus a
        // half, so an odd height loses nothing to the truncated half.
        box.fBottom = Sat(top + nh);
    } else {
        const auto nw = static_cast<int64_t>(static_cast<double>(w) * static_cast<double>(bh) / static_cast<double>(h));
        const int64_t left = CentreX(box) - nw / 2;
        box.fLeft = Sat(left);
        box.fRight = Sat(left + nw);
    }
}

using FaceLayout = UUGrowableArray<PanePlacement>;

// The eight int16 sizes of row 0 of a text-size table (zeros for what it
// lacks), each table loaded once however many placement rows name it.
class TextSizeReader {
public:
    void Read(int32_t tableID, int16_t* sizes) {
        // The entry is made, filled with zeros, before the table is opened, so a table that yields
        // nothing is remembered too and is not opened again for the next row.
        auto [known, added] = fSizes.try_emplace(tableID);
        if (added) {
            const MMScriptTable table(tableID);
            for (int32_t i = 0; i < PanePlacement::kTextSizeCount; ++i)
                known->second[static_cast<size_t>(i)] = static_cast<int16_t>(table.UShortAt(0, 2 * i));
        }
        std::copy(known->second.begin(), known->second.end(), sizes);
    }

private:
    std::unordered_map<int32_t, std::array<int16_t, PanePlacement::kTextSizeCount>> fSizes;
};

// Placement of one row of a face layout table whose rows are wide enough.
PanePlacement PlacementFromRow(const MMScriptTable& table, int32_t row, TextSizeReader& sizes) {
    PanePlacement placement;
    placement.fBox = table.BoxAt(row, kColumnBox);
    placement.fOverlayArt = table.LongAt(row, kColumnOverlayArt);
    placement.fRotation = static_cast<int16_t>(table.UShortAt(row, kColumnRotation));
    placement.fPrintFit = table.LongAt(row, kColumnPrintFit);
    // The inner box is given as offsets from the box, side by side.
    const UUBox offsets = table.BoxAt(row, kColumnInnerOffsets);
    const UUBox& box = placement.fBox;
    // Each edge moves by its own offset, so an inset needs negative right and bottom values: the
    // box (10, 10, 110, 60) with offsets (5, 5, -5, -5) gives (15, 15, 105, 55). Offsets of zero
    // make the inner box equal to the box.
    placement.fInnerBox = UUBox(Sat(int64_t{box.fLeft} + offsets.fLeft), Sat(int64_t{box.fTop} + offsets.fTop),
                                Sat(int64_t{box.fRight} + offsets.fRight), Sat(int64_t{box.fBottom} + offsets.fBottom));
    placement.fZoomLevel = table.LongAt(row, kColumnZoomLevel);
    placement.fZoomedLevel = table.LongAt(row, kColumnZoomedLevel);
    placement.fPatternScale = static_cast<int16_t>(table.UShortAt(row, kColumnPatternScale));
    // The row holds no sizes itself, only the id of a table that does; the reader copies the eight
    // values into the placement, which then no longer depends on that table.
    sizes.Read(table.ResourceIDAt(row, kColumnTextSizes), placement.fTextSizes);
    sizes.Read(table.ResourceIDAt(row, kColumnZoomedTextSizes), placement.fZoomedTextSizes);
    return placement;
}

// The placements of one face layout table; false when the table does not
// load, has no rows or rows narrower than a placement.
bool ReadFaceLayout(int32_t tableID, FaceLayout& out, TextSizeReader& sizes) {
    const MMScriptTable table(tableID);
    // The width is checked once for the whole table, before a row is read, because
    // PlacementFromRow reads its columns up to byte 40 without checks of its own. On false, out
    // has not been touched.
    if (table.RowCount() <= 0 || table.RowWidth() < kFaceLayoutRowWidth) return false;
    out.Reserve(table.RowCount());
    for (int32_t row = 0; row < table.RowCount(); ++row) out.InsertAt(row, PlacementFromRow(table, row, sizes));
    return true;
}

} // namespace

void FitBoxToAspect(UUBox& box, UUDelta size) { FitBox(box, size, true); }

void FitBoxToAspectPhoto(UUBox& box, UUDelta size) { FitBox(box, size, false); }

// --- PanePlacement ---------------------------------------------------------------------------

bool PanePlacement::Save(UUWriter& writer) const {
    // The fields add up to kRecordSize: 8 + 4 + 2 + 4 + 8 + 4 + 4 + 2 = 36 bytes, then eight pairs
    // of 4 bytes for the text sizes, 68 in all. Load must read the same fields in the same order
    // and widths.
    if (!WriteBox(writer, fBox)) return false;
    if (!writer.WriteLongs(&fOverlayArt, 1)) return false;
    if (!writer.WriteShorts(&fRotation, 1)) return false;
    if (!writer.WriteLongs(&fPrintFit, 1)) return false;
    if (!WriteBox(writer, fInnerBox)) return false;
    if (!writer.WriteLongs(&fZoomLevel, 1)) return false;
    if (!writer.WriteLongs(&fZoomedLevel, 1)) return false;
    if (!writer.WriteShorts(&fPatternScale, 1)) return false;
    // The two size lists are interleaved, normal then zoomed for each index, and not stored one
    // after the other.
    for (int32_t i = 0; i < kTextSizeCount; ++i) {
        const int16_t pair[2] = {fTextSizes[i], fZoomedTextSizes[i]};
        if (!writer.WriteShorts(pair, 2)) return false;
    }
    return true;
}

bool PanePlacement::Load(UUReader& reader) {
    // Values go straight into the placement, so after a failure the earlier fields hold new values
    // and the later ones their old ones. A caller that gets false has a mixture.
    if (!ReadBox(reader, fBox)) return false;
    if (!reader.ReadLongs(&fOverlayArt, 1)) return false;
    if (!reader.ReadShorts(&fRotation, 1)) return false;
    if (!reader.ReadLongs(&fPrintFit, 1)) return false;
    if (!ReadBox(reader, fInnerBox)) return false;
    if (!reader.ReadLongs(&fZoomLevel, 1)) return false;
    if (!reader.ReadLongs(&fZoomedLevel, 1)) return false;
    if (!reader.ReadShorts(&fPatternScale, 1)) return false;
    for (int32_t i = 0; i < kTextSizeCount; ++i) {
        int16_t pair[2] = {0, 0};
        if (!reader.ReadShorts(pair, 2)) return false;
        fTextSizes[i] = pair[0];
        fZoomedTextSizes[i] = pair[1];
    }
    return true;
}

UUBox PanePlacement::ViewBox(int32_t level, const UUBox& paneBox, const UUBox& area) {
    const int64_t paneWidth = int64_t{paneBox.fRight} - paneBox.fLeft;
    const int64_t paneHeight = int64_t{paneBox.fBottom} - paneBox.fTop;
    // Both sides are divisors in the cases below, so a pane without area has to leave here.
    if (paneWidth <= 0 || paneHeight <= 0) return area;
    const int64_t areaWidth = int64_t{area.fRight} - area.fLeft;
    const int64_t areaHeight = int64_t{area.fBottom} - area.fTop;
    UUBox view = area;
    switch (level) {
    case eFitWidthToWindow: {
        // With a pane of 100 by 100 and the area (0, 0, 200, 100), the height becomes 200 and the
        // view runs from top -50 to bottom 150: this level may reach beyond the area. The height
        // level gives left 50 and right 150 for the same boxes.
        const int64_t height = areaWidth * paneHeight / paneWidth;
        const int64_t top = CentreY(area) - height / 2;
        view.fTop = Sat(top);
        view.fBottom = Sat(top + height);
        break;
    }
    case eFitHeightToWindow: {
        const int64_t width = areaHeight * paneWidth / paneHeight;
        const int64_t left = CentreX(area) - width / 2;
        view.fLeft = Sat(left);
        view.fRight = Sat(left + width);
        break;
    }
    case eFitToWindowX2: {
        FitBoxToAspect(view, UUDelta(Sat(paneWidth), Sat(paneHeight)));
        const int64_t width = int64_t{view.fRight} - view.fLeft;
        const int64_t height = int64_t{view.fBottom} - view.fTop;
        const int64_t x = CentreX(view);
        const int64_t y = CentreY(view);
        // The fitted box's full width and height serve as half sizes around its centre, which
        // doubles it. A fitted box of (50, 0, 150, 100) becomes (0, -50, 200, 150).
        view = UUBox(Sat(x - width), Sat(y - height), Sat(x + width), Sat(y + height));
        break;
    }
    default:
        FitBoxToAspect(view, UUDelta(Sat(paneWidth), Sat(paneHeight)));
        break;
    }
    return view;
}

// --- PaperDefinition -------------------------------------------------------------------------

PaperDefinition* PaperDefinition::Create(const ContentPack* pack, int32_t id, CatalogRecordForm form) {
    const PaperTags& tags = form == CatalogRecordForm::kKorvad ? kKorvadTags : kBaseTags;
    const CatalogRecord record(id);
    if (!record.IsLoaded() || !record.Has(tags.paperID)) return nullptr;

    PaperDefinition* paper = new (std::nothrow) PaperDefinition();
    if (paper == nullptr) return nullptr;
    paper->fSheet.fFaceDPI = record.Short(tags.faceDPI, 0);
    paper->fSheet.fCellSize = record.Point(tags.cellSize, UUPoint(0, 0));
    paper->fSheet.fPrintFitMode = record.Long(tags.printFitMode, 0);
    paper->fSheet.fPaperSize = record.Long(tags.paperSize, 0);
    paper->fSheet.fOrientation = record.Long(tags.orientation, 0);
    paper->fPaperID = record.Long(tags.paperID, 0);
    // Only the region needs this test among the single values: the other tags read here exist in
    // both forms. Without the tag, fRegion keeps its initial 0.
    if (tags.region >= 0) paper->fRegion = record.Long(tags.region, 0);
    paper->fPaneButtonTable = record.ResourceID(tags.paneButtons);
    paper->fSheet.fCellsAcrossDown = record.Point(tags.cellsAcrossDown, UUPoint(1, 1));
    paper->fSheet.fCellGap = record.Point(tags.cellGap, UUPoint(0, 0));
    paper->fPack = pack;
    paper->fNameText = record.Long(tags.name, 0);

    // A sheet has at least one cell each way; damaged counts never size a
    // huge prompt array.
    UUPoint& cells = paper->fSheet.fCellsAcrossDown;
    // The across count is clamped first because it sets the limit of the down count. 3 by 1000
    // becomes 3 by 341, and 2000 by 5 becomes 1024 by 1; the limit for down never falls below 1,
    // and the product stays within kMaxCells.
    cells.fX = std::clamp<int32_t>(cells.fX, 1, kMaxCells);
    cells.fY = std::clamp<int32_t>(cells.fY, 1, kMaxCells / cells.fX);

    // One walk over the rows: the lists in row order. Prompts beyond the
    // sheet's cells are not kept.
    const int32_t cellCount = cells.fX * cells.fY;
    const int32_t layouts = record.Count(tags.faceLayout);
    // Pictures are kept only when there are at least two face layouts and exactly one picture for
    // each. With three layouts and two pictures the list stays empty, and ItemPicture answers -1
    // for every item.
    const bool keepPictures = layouts >= 2 && record.Count(tags.itemPicture) == layouts;
    UUGrowableArray<int32_t> layoutTables;
    // fPrompts ends up with exactly cellCount entries, which is why CellCount can return its
    // length. A sheet of 2 by 2 with three prompt rows gets a 0 as its fourth entry, and
    // PagePrompt answers null for that cell.
    paper->fPrompts.Reserve(cellCount);
    for (int32_t row = 0; row < record.RowCount(); ++row) {
        const int16_t tag = record.TagAt(row);
        if (tag == tags.typeName) {
            paper->fTypeNames.InsertAt(paper->fTypeNames.Count(), record.LongAtRow(row, 0));
        } else if (tag == tags.projectType) {
            paper->fProjectTypes.InsertAt(paper->fProjectTypes.Count(), record.LongAtRow(row, 0));
        } else if (tag == tags.entryValue && tags.entryValue >= 0) {
            // The base form has -1 as its entryValue tag; the test for a tag of at least 0 keeps a
            // row that is itself tagged -1 from being taken for an entry.
            paper->fEntryValues.InsertAt(paper->fEntryValues.Count(), record.LongAtRow(row, 0));
        } else if (tag == tags.prompt && paper->fPrompts.Count() < cellCount) {
            paper->fPrompts.InsertAt(paper->fPrompts.Count(), record.LongAtRow(row, 0));
        } else if (tag == tags.itemPicture && keepPictures) {
            paper->fItemPictures.InsertAt(paper->fItemPictures.Count(), record.LongAtRow(row, -1));
        } else if (tag == tags.faceLayout) {
            // The walk only notes the table ids; the tables are opened after it, in the same
            // order, so a face layout's index is its position among the rows of this tag.
            layoutTables.InsertAt(layoutTables.Count(), record.ResourceIDAtRow(row));
        }
    }
    while (paper->fPrompts.Count() < cellCount) paper->fPrompts.InsertAt(paper->fPrompts.Count(), 0);

    // Each table is read once and shared by every row that names it, so the
    // placements held never exceed the rows the pack's tables hold.
    std::unordered_map<int32_t, std::shared_ptr<const FaceLayout>> read;
    // One reader serves all the face layout tables of the paper, so a text-size table named by
    // several of them is still loaded once.
    TextSizeReader sizes;
    paper->fFaceLayouts.Reserve(layoutTables.Count());
    for (int32_t i = 0; i < layoutTables.Count(); ++i) {
        const int32_t tableID = *layoutTables.ItemAt(i);
        // This is a reference to the map's own entry, empty on the first use of an id. Setting it
        // below is what lets a later row with the same id skip the reading.
        std::shared_ptr<const FaceLayout>& layout = read[tableID];
        if (!layout) {
            auto placements = std::make_shared<FaceLayout>();
            if (!ReadFaceLayout(tableID, *placements, sizes)) {
                // One table that cannot be built gives up the whole paper, including the layouts
                // already added, so a returned paper has a layout for every row of the tag.
                delete paper;
                return nullptr;
            }
            layout = std::move(placements);
        }
        // The paper's list takes a share of the placements, which keeps them alive when the map
        // goes at the end of this function.
        paper->fFaceLayouts.InsertAt(i, layout);
    }
    return paper;
}

const char* PaperDefinition::Name() const { return fPack ? fPack->Text(fNameText) : nullptr; }

int32_t PaperDefinition::ProjectType(int32_t j) const {
    // The limit is this list's own length, not ProjectTypeCount, which counts the names. With
    // three names and two codes, index 2 has a name but its code reads 0.
    return j >= 0 && j < fProjectTypes.Count() ? *fProjectTypes.ItemAt(j) : 0;
}

int32_t PaperDefinition::EntryValue(int32_t j) const {
    return j >= 0 && j < fEntryValues.Count() ? *fEntryValues.ItemAt(j) : 0;
}

const char* PaperDefinition::NameForProjectType(int32_t j) const {
    if (j < 0 || j >= fTypeNames.Count() || fPack == nullptr) return nullptr;
    return fPack->Text(*fTypeNames.ItemAt(j));
}

const char* PaperDefinition::PagePrompt(int32_t cellIndex) const {
    if (cellIndex < 0 || cellIndex >= fPrompts.Count() || fPack == nullptr) return nullptr;
    // 0 marks a cell without a prompt, whether the record said so or Create filled it in, and is
    // not looked up in the pack.
    const int32_t number = *fPrompts.ItemAt(cellIndex);
    return number != 0 ? fPack->Text(number) : nullptr;
}

int32_t PaperDefinition::ItemPicture(int32_t itemIndex) const {
    if (itemIndex < 0 || itemIndex >= fItemPictures.Count()) return -1;
    return *fItemPictures.ItemAt(itemIndex);
}

int32_t PaperDefinition::PaneCount() const { return PlacementCount(0); }

int32_t PaperDefinition::PlacementCount(int32_t faceLayout) const {
    if (faceLayout < 0 || faceLayout >= fFaceLayouts.Count()) return 0;
    // The items are shared pointers to arrays, hence the extra dereference before Count.
    return (*fFaceLayouts.ItemAt(faceLayout))->Count();
}

PanePlacement PaperDefinition::Placement(int32_t faceLayout, int32_t j) const {
    // PlacementCount is 0 for a face layout out of range, so this one test covers both indexes and
    // must come before the layout is dereferenced. The result is a copy, as the array may be
    // shared by several face layouts.
    if (j < 0 || j >= PlacementCount(faceLayout)) return PanePlacement();
    return *(*fFaceLayouts.ItemAt(faceLayout))->ItemAt(j);
}
