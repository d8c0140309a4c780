/*
 * Implements the common part of every placed asset: geometry, stacking order, the binary record,
 * the text dump and the table of makers. Both input paths, ReadAsset for records and
 * BuildAssetsFromRows for design tables, first gather the shared values in an AssetFields and then
 * hand over to the maker that the asset's kind registered, so registration must come before
 * loading. Writing goes the other way, with WriteAsset wrapping the virtual WriteBinary in a
 * chunk. The Move methods keep list order, depth numbers and visual layers in agreement, and they
 * act only on assets found in the pane's middle list.
 */
#include "project/Asset.h"

#include "engine/MMScriptFile.h"
#include "engine/UUChunkStream.h"
#include "foundation/UUStream.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Bytes of the common body fields: class, flags, layer, two location words,
// rotation, two flip bytes.
constexpr int32_t kCommonBodyBytes = 4 * 6 + 2;

// Longest line of the ready-made text, without its terminating zero.
constexpr int32_t kDumpLineMax = 255;

// Middle-list depths at which the pane renumbers its list.
constexpr int32_t kRenumberAtOrAbove = 2000;
constexpr int32_t kRenumberAtOrBelow = 100;

// The value column of a ready-made row (behind the row's 16-bit tag).
constexpr int32_t kRowValue = 2;

// Callers compute in 64 bits and narrow here, so an extreme coordinate or depth stops at the limit
// instead of wrapping.
int32_t Sat(int64_t value) { return UUDefaultGeometryTraits::Saturate(value); }

// Expects a normalised angle: 90 and 270 are sideways, 0 and 180 are not.
bool IsSideways(int32_t degrees) { return degrees != 0 && degrees != 180; }

// One packed location word: low 16 bits x, high 16 bits y; coordinates
// outside the int16 range are clamped (the record keeps 16 bits each).
uint32_t PackPoint(int32_t x, int32_t y) {
    // The cast to uint16_t keeps a negative value's low 16 bits and stops its sign from spreading
    // into the other half of the word. For example -1 packs as 0xFFFF, and 40000 is first clamped
    // to 32767.
    const auto clamp16 = [](int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    return uint32_t{clamp16(x)} | (uint32_t{clamp16(y)} << 16);
}

// The place of asset in the pane's middle list; End when it is not there.
UUList<UUOwned<Asset>>::Iterator FindInMiddle(UUList<UUOwned<Asset>>& list, const Asset* asset) {
    for (auto it = list.Begin(); it != list.End(); ++it)
        if (it.Value()->Get() == asset) return it;
    return list.End();
}

// Depth and visual layer must change together, or the stage would stack assets differently from
// the list. An asset without a visual gets only the depth.
void GiveDepth(Asset* asset, int32_t depth) {
    asset->SetDepth(depth);
    if (asset->Visual() != nullptr) asset->Visual()->SetLayer(depth);
}

} // namespace

// --- Construction ------------------------------------------------------------------------

Asset::Asset(ProjectPane& pane, int32_t kind, int32_t assetClass, AssetFlags flags, const UUBox& location,
             int32_t rotation, bool horizFlip, bool vertFlip, int32_t layer)
    : fKind(kind),
      fAssetClass(assetClass),
      fPane(pane),
      fItem(pane.Item()),
      fDocument(pane.Document()),
      fFlags(flags),
      fLayer(layer),
      fLocation(location),
      fHorizFlip(horizFlip ? 1 : 0),
      fVertFlip(vertFlip ? 1 : 0) {
    const int32_t normalized = NormalizeRotation(rotation);
    // On a rotatable asset 90 stays 90, while 45 becomes 0; without the rotatable flag both become
    // 0.
    fRotation = flags.IsRotatable() && normalized % 90 == 0 ? normalized : 0;
    AssetClassFacts facts;
    // The mode is looked up once and kept, so a later change in the class directory does not reach
    // existing assets.
    if (FindClassFacts(facts)) fLocationMode = facts.fLocationMode;
}

Asset::Asset(ProjectPane& pane, int32_t kind, const AssetFields& fields)
    : Asset(pane, kind, fields.fAssetClass, fields.fFlags, fields.fLocation, fields.fRotation, fields.fHorizFlip,
            fields.fVertFlip, fields.fLayer) {}

Asset::~Asset() = default;

bool Asset::FindClassFacts(AssetClassFacts& facts) const {
    const AssetClassDirectory* classes = fPane.Classes();
    return classes != nullptr && classes->FindClass(fAssetClass, facts);
}

// --- Virtual operations -------------------------------------------------------------------

void Asset::SetBox(const UUBox& box) { fLocation = box; }

void Asset::SetRotation(int32_t degrees) {
    if (degrees == fRotation) return;
    const int32_t normalized = NormalizeRotation(degrees);
    // The box changes shape only when the turn crosses between upright and sideways; going from 0
    // to 180 or from 90 to 270 leaves it alone.
    if (IsSideways(normalized) != IsSideways(fRotation)) {
        // Swap width and height about the old centre.
        const UUBox old = Location();
        const int64_t width = int64_t{old.fRight} - old.fLeft;
        const int64_t height = int64_t{old.fBottom} - old.fTop;
        const int64_t centreX = old.fLeft + width / 2;
        const int64_t centreY = old.fTop + height / 2;
        const int64_t left = centreX - height / 2;
        const int64_t top = centreY - width / 2;
        // Worked example: the box (10,20,110,60) is 100 wide and 40 high with its centre at
        // (60,40). It becomes (40,-10,80,90), which is 40 wide and 100 high about the same centre.
        SetBox(UUBox(Sat(left), Sat(top), Sat(left + height), Sat(top + width)));
        Invalidate();
    }
    fRotation = normalized;
}

bool Asset::ToggleHorizFlip() {
    fHorizFlip = fHorizFlip ? 0 : 1;
    return fHorizFlip != 0;
}

bool Asset::ToggleVertFlip() {
    fVertFlip = fVertFlip ? 0 : 1;
    return fVertFlip != 0;
}

bool Asset::WriteBinary(UUWriter& stream) const {
    // The order and sizes here are the file format: three longs, two packed points, the rotation
    // and two bytes make 26 bytes, which is kCommonBodyBytes. ReadAsset reads them back in the
    // same order, so a change must be made in both methods and in the constant. The asset's own
    // box is stored even when Location() answers one of the pane's boxes.
    const int32_t head[3] = {fAssetClass, static_cast<int32_t>(fFlags.fBits), fLayer};
    const uint32_t location[2] = {PackPoint(fLocation.fLeft, fLocation.fTop),
                                  PackPoint(fLocation.fRight, fLocation.fBottom)};
    const uint8_t flips[2] = {fHorizFlip, fVertFlip};
    return stream.WriteLongs(head, 3) && stream.WriteLongs(location, 2) && stream.WriteLongs(&fRotation, 1) &&
           stream.WriteBytes(flips, 2);
}

void Asset::AddRequiredPacks(RequiredResourceManager& table) const {
    AssetClassFacts facts;
    // An asset whose class is not found adds no pack.
    if (FindClassFacts(facts)) table.AddPack(static_cast<int16_t>(facts.fPackNumber));
}

void Asset::Draw(MMSurface&, const UUBox&, int32_t) const {}

bool Asset::WriteStyleDeclarations(UUWriter& stream, const char*) const { return stream.Error() == kUUErrorNone; }

bool Asset::WriteDumpLine(UUWriter& stream, const char* format, ...) {
    char line[kDumpLineMax + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return false;
    // The length is measured again because vsnprintf returns the length the full text would have
    // had. For a line of 300 characters n is 300, but the buffer holds only 255.
    return stream.WriteBytes(line, static_cast<int32_t>(std::strlen(line)));
}

bool Asset::WriteTextDump(UUWriter& stream, const char*) const {
    // The dump uses the effective box, made relative to the pane's corner: with the pane at
    // (100,50), an asset whose corner is (130,80) is written as (30,30). The last entry ends
    // without a comma or line break, so whatever follows must supply its own separator.
    UUBox box = Location();
    const UUPoint origin = fPane.Box().TopLeft();
    box -= UUDelta(origin.fX, origin.fY);
    return WriteDumpLine(stream, "    { assetClass(%d) },\r\n", fAssetClass) &&
           WriteDumpLine(stream, "    { location(UUBox(%d,%d,%d,%d)) },\r\n", box.fLeft, box.fTop, box.fRight,
                         box.fBottom) &&
           WriteDumpLine(stream, "    { layer(%d) },\r\n", fLayer) &&
           WriteDumpLine(stream, "    { flags(%d) },\r\n", static_cast<int32_t>(fFlags.fBits)) &&
           WriteDumpLine(stream, "    { rotation(%d) },\r\n", fRotation) &&
           WriteDumpLine(stream, "    { horizFlip(%s) },\r\n", fHorizFlip ? "true" : "false") &&
           WriteDumpLine(stream, "    { vertFlip(%s) }", fVertFlip ? "true" : "false");
}

// --- The record ---------------------------------------------------------------------------

bool Asset::WriteAsset(UURandomAccessStream& stream) const {
    UUChunkWriter chunk;
    chunk.Begin(stream, kAssetChunkId);
    // The kind belongs to the chunk header, so it has to be written between Begin and BeginData;
    // ReadAsset uses it to choose a maker before it touches the body.
    stream.WriteLongs(&fKind, 1);
    chunk.BeginData();
    const bool body = WriteBinary(stream);
    // End is called first so that the chunk is closed even when writing the body failed.
    return chunk.End() && body;
}

std::unique_ptr<Asset> Asset::ReadAsset(ProjectPane& pane, UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    chunk.Begin(stream, kAssetChunkId, parent);
    int32_t kind = kAssetKindNone;
    chunk.ReadHeaderLongs(&kind, 1, kAssetKindNone);
    chunk.SeekData();
    std::unique_ptr<Asset> asset;
    const AssetKindMakers* makers = AssetFactory::Find(kind);
    if (chunk.IsValid() && makers != nullptr && makers->fRead) {
        // Checked before reading, because a short body would otherwise let these reads run on into
        // the data of the next chunk.
        if (chunk.End() - stream.Tell() < kCommonBodyBytes) {
            stream.SetError(kUUErrorMemory); // the body ends inside the common fields
        } else {
            int32_t head[3] = {};
            uint32_t location[2] = {};
            int32_t rotation = 0;
            uint8_t flips[2] = {};
            if (stream.ReadLongs(head, 3) && stream.ReadLongs(location, 2) && stream.ReadLongs(&rotation, 1) &&
                stream.ReadBytes(flips, 2)) {
                AssetFields fields;
                fields.fAssetClass = head[0];
                fields.fFlags = AssetFlags(static_cast<uint32_t>(head[1]));
                fields.fLayer = head[2];
                // The casts to int16_t restore the sign that packing dropped, so 0xFFFF reads as
                // -1 and not as 65535.
                fields.fLocation = UUBox(static_cast<int16_t>(location[0] & 0xFFFFu), static_cast<int16_t>(location[0] >> 16),
                                         static_cast<int16_t>(location[1] & 0xFFFFu), static_cast<int16_t>(location[1] >> 16));
                if (kind != kAssetKindText) {
                    // A text asset is always upright and unflipped.
                    fields.fRotation = rotation;
                    fields.fHorizFlip = flips[0] != 0;
                    fields.fVertFlip = flips[1] != 0;
                }
                asset = makers->fRead(pane, fields, stream);
                // A kind's reader is not bounded by the chunk itself, so its end position is
                // checked afterwards. An asset built from bytes beyond the chunk is discarded, and
                // the error is set if the stream has none yet.
                if (asset && (!stream.IsGood() || stream.Tell() > chunk.End())) {
                    // The kind's fields ran past the chunk.
                    if (stream.IsGood()) stream.SetError(kUUErrorMemory);
                    asset.reset();
                }
            }
        }
    }
    // Reached on every path, including unknown kinds and chunks that made no asset, so that the
    // caller can go on with the next chunk. The stream is tested once more afterwards, since
    // skipping can fail too.
    chunk.Skip();
    if (!stream.IsGood()) asset.reset();
    return asset;
}

// Rows 0 to 6 are common to all kinds and the remainder belongs to the kind, so a text has three
// rows of its own. A bitmap has only the common rows; its count lets the walk step over it
// although it makes no asset.
int32_t Asset::RowCountOfKind(int32_t kind) {
    switch (kind) {
    case kAssetKindClipArt:
    case kAssetKindCookie:
    case kAssetKindPattern:
    case kAssetKindBorder: return 8;
    case kAssetKindText: return 10;
    case kAssetKindCalendar: return 9;
    case kAssetKindBitmap: return 7;
    default: return 0;
    }
}

std::unique_ptr<Asset> Asset::BuildAssetsFromRows(ProjectPane& pane, const MMScriptTable& rows, int32_t* rowCursor,
                                                  const AssetClassDirectory& classes,
                                                  const std::function<const char*(int32_t)>& texts) {
    if (rowCursor == nullptr) return nullptr;
    const int32_t r = *rowCursor;
    const int32_t rowCount = rows.RowCount();
    if (r < 0 || r >= rowCount) {
        *rowCursor = rowCount;
        return nullptr;
    }
    AssetClassFacts facts;
    // The class key in the first row is the only clue to the layout: it gives the kind, and the
    // kind gives the number of rows to take.
    const int32_t kind = classes.FindClass(rows.LongAt(r, kRowValue), facts) ? facts.fKind : kAssetKindNone;
    const int32_t span = RowCountOfKind(kind);
    // The sum is made in 64 bits so it cannot overflow. With 100 rows, a text starting at row 95
    // would need rows up to 104, so the walk ends there.
    if (span == 0 || int64_t{r} + span > rowCount) {
        // An unknown class or a cut design: nothing after it can be placed
        // reliably, so the walk stops.
        *rowCursor = rowCount;
        return nullptr;
    }
    *rowCursor = r + span;

    // The cursor has already moved, so the early returns below skip just this asset and a calling
    // loop still advances.
    AssetFields fields;
    fields.fAssetClass = rows.LongAt(r, kRowValue);
    fields.fLocation = rows.BoxAt(r + 1, kRowValue);
    fields.fLayer = rows.LongAt(r + 2, kRowValue);
    fields.fFlags = AssetFlags(static_cast<uint32_t>(rows.LongAt(r + 3, kRowValue)));
    if (kind != kAssetKindText) {
        // The cell is read as unsigned; the cast brings back negative angles, so 65446 becomes -90
        // before the constructor normalises it.
        fields.fRotation = static_cast<int16_t>(rows.UShortAt(r + 4, kRowValue));
        fields.fHorizFlip = rows.UShortAt(r + 5, kRowValue) != 0;
        fields.fVertFlip = rows.UShortAt(r + 6, kRowValue) != 0;
    }
    // A text needs a text number (row 7) and a style table (row 8); without
    // either its rows make no asset.
    if (kind == kAssetKindText &&
        (rows.LongAt(r + 7, kRowValue) == 0 || rows.ResourceIDAt(r + 8, kRowValue) == -1))
        return nullptr;
    const AssetKindMakers* makers = AssetFactory::Find(kind);
    if (makers == nullptr || !makers->fFromRows) return nullptr;
    static const std::function<const char*(int32_t)> sNoTexts;
    // This bundle holds references only and lasts for the maker call, so a maker must copy
    // whatever it wants to keep.
    const AssetRows assetRows{rows, r, classes, texts ? texts : sNoTexts};
    return makers->fFromRows(pane, fields, assetRows);
}

// --- Where it lies ------------------------------------------------------------------------

int32_t Asset::ItemIndex() const { return fItem != nullptr ? fItem->IndexInDocument() : 0; }

// In the two pane modes the answer follows the pane at each call and fLocation is ignored, so
// SetBox then has no visible effect on the position.
UUBox Asset::Location() const {
    switch (fLocationMode) {
    case kLocationOwnBox: return fLocation;
    case kLocationPaneInnerBox: return fPane.InnerBox();
    default: return fPane.Box();
    }
}

void Asset::Invalidate() {
    if (fVisual != nullptr) fVisual->InvalidateDrawing();
}

// --- Place in the middle list -------------------------------------------------------------

void Asset::MoveForward() {
    UUList<UUOwned<Asset>>& list = fPane.MiddleList();
    if (list.Count() < 2) return;
    auto self = FindInMiddle(list, this);
    if (self == list.End()) return;
    auto next = self;
    ++next;
    if (next == list.End()) return;
    Asset* other = next.Value()->Get();
    const int32_t depth = fDepth;
    // The neighbours trade depth values and then trade places, which keeps the list sorted without
    // new numbers. If this asset has depth 3 and the next has 7, this one ends with 7 behind the
    // other's 3.
    GiveDepth(this, other->Depth());
    GiveDepth(other, depth);
    auto after = next;
    ++after;
    list.SpliceRange(after, list, self, next); // this behind its old neighbour
}

void Asset::MoveBackward() {
    UUList<UUOwned<Asset>>& list = fPane.MiddleList();
    if (list.Count() < 2) return;
    auto self = FindInMiddle(list, this);
    if (self == list.End() || self == list.Begin()) return;
    // Swapping with the previous asset is that asset moving forward.
    --self;
    self.Value()->Get()->MoveForward();
}

void Asset::MoveToFront() {
    UUList<UUOwned<Asset>>& list = fPane.MiddleList();
    if (list.Count() < 2) return;
    auto self = FindInMiddle(list, this);
    if (self == list.End()) return;
    auto after = self;
    ++after;
    // The asset must be spliced to the end before its depth is chosen, because the value comes
    // from the neighbour it then follows.
    list.SpliceRange(list.End(), list, self, after);
    // The new last asset before this one.
    auto last = list.End();
    // The first step back from End lands on this asset and the second on the former front one. The
    // check for at least two entries makes both steps valid.
    --last;
    --last;
    const int32_t depth = Sat(int64_t{last.Value()->Get()->Depth()} + 1);
    GiveDepth(this, depth);
    // Each move to the front can raise the highest depth by one, so depths drift upwards; reaching
    // 2000 has the pane renumber. If the former front has 1999, this asset gets 2000 and triggers
    // it.
    if (depth >= kRenumberAtOrAbove) fPane.RenumberMiddle();
}

void Asset::MoveToBack() {
    UUList<UUOwned<Asset>>& list = fPane.MiddleList();
    if (list.Count() < 2) return;
    auto self = FindInMiddle(list, this);
    if (self == list.End() || self == list.Begin()) return;
    // Read before the splice, since afterwards Begin() would be this asset itself.
    const int32_t depth = Sat(int64_t{list.Begin().Value()->Get()->Depth()} - 1);
    auto after = self;
    ++after;
    list.SpliceRange(list.Begin(), list, self, after);
    GiveDepth(this, depth);
    // The new depth must be set before this call, so that the list and its depths agree when the
    // pane renumbers. A former back asset at 101 gives 100 here, which is enough to trigger it.
    if (depth <= kRenumberAtOrBelow) fPane.RenumberMiddle();
}

// --- The factory --------------------------------------------------------------------------

namespace {

constexpr int32_t kRegistrableKinds = kAssetKindBorder + 1;

// The flag is kept apart from the makers because a kind may be registered with some or all makers
// empty. Find then still answers an entry, so its users test the particular function before
// calling it.
struct FactoryTable {
    std::array<AssetKindMakers, kRegistrableKinds> fMakers;
    std::array<bool, kRegistrableKinds> fRegistered{};
};

// A static inside the function is built on first use, so registrations made during static
// initialisation work whatever the order of the source files.
FactoryTable& Table() {
    static FactoryTable sTable;
    return sTable;
}

// Guards each array access; a negative kind cast to size_t would otherwise become a huge index.
bool IsRegistrable(int32_t kind) { return kind >= 0 && kind < kRegistrableKinds; }

} // namespace

bool AssetFactory::Register(int32_t kind, AssetKindMakers makers) {
    if (!IsRegistrable(kind)) return false;
    Table().fMakers[static_cast<size_t>(kind)] = std::move(makers);
    Table().fRegistered[static_cast<size_t>(kind)] = true;
    return true;
}

void AssetFactory::Unregister(int32_t kind) {
    if (!IsRegistrable(kind)) return;
    // Assigning empty makers also destroys the stored functions together with anything they
    // captured.
    Table().fMakers[static_cast<size_t>(kind)] = AssetKindMakers();
    Table().fRegistered[static_cast<size_t>(kind)] = false;
}

const AssetKindMakers* AssetFactory::Find(int32_t kind) {
    if (!IsRegistrable(kind) || !Table().fRegistered[static_cast<size_t>(kind)]) return nullptr;
    // The pointer leads into the shared table, so a later Register or Unregister of the same kind
    // changes what it shows.
    return &Table().fMakers[static_cast<size_t>(kind)];
}

std::unique_ptr<Asset> AssetFactory::Create(int32_t kind, ProjectPane& pane, const AssetFields& fields,
                                            const AssetConstructionInfo& info) {
    const AssetKindMakers* makers = Find(kind);
    if (makers == nullptr || !makers->fCreate) return nullptr;
    // A copy is needed because the caller's fields are const. Clearing the turn and flips for text
    // gives a picked text the same upright state as one that was read or built from rows.
    AssetFields given = fields;
    if (kind == kAssetKindText) {
        given.fRotation = 0;
        given.fHorizFlip = false;
        given.fVertFlip = false;
    }
    return makers->fCreate(pane, given, info);
}
