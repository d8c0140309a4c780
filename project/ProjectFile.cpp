#include "project/ProjectFile.h"

#include "engine/UUChunkStream.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUSafeFile.h"
#include "foundation/UUStream.h"
#include "project/Asset.h"
#include "project/AssetProcessor.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The smallest chunk: its head alone.
constexpr int64_t kSmallestChunk = kUUChunkHeadSize;
// One entry of the required-pack table: file number and name.
constexpr int64_t kPackEntryBytes = 2 + RequiredResourceManager::kNameBytes;
// One restriction record: four int32.
constexpr int64_t kRestrictionBytes = 16;

// --- 16-bit boxes ---

bool Fits16(int32_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

bool BoxFits16(const UUBox& box) {
    return Fits16(box.fLeft) && Fits16(box.fTop) && Fits16(box.fRight) && Fits16(box.fBottom);
}

uint32_t Pack(int32_t low, int32_t high) {
    return (static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16);
}

bool WritePackedBox(UUWriter& stream, const UUBox& box) {
    const uint32_t words[2] = {Pack(box.fLeft, box.fTop), Pack(box.fRight, box.fBottom)};
    return stream.WriteLongs(words, 2);
}

bool ReadPackedBox(UUReader& stream, UUBox& box) {
    uint32_t words[2] = {0, 0};
    if (!stream.ReadLongs(words, 2)) return false;
    box = UUBox(static_cast<int16_t>(words[0] & 0xFFFFu), static_cast<int16_t>(words[0] >> 16),
                static_cast<int16_t>(words[1] & 0xFFFFu), static_cast<int16_t>(words[1] >> 16));
    return true;
}

// --- positions ---

// Bytes from the stream's position to end (a stream position); negative
// when the stream stands past it or is in error.
int64_t BytesBefore(UURandomAccessStream& stream, int64_t end) {
    const int32_t position = stream.Tell();
    return position < 0 ? -1 : end - position;
}

// The end of what a block at the stream's position may use: the parent
// chunk's end, or the stream's.
int64_t EndOf(UURandomAccessStream& stream, const UUChunkReader* parent) {
    if (parent != nullptr) return parent->End();
    const int32_t position = stream.Tell();
    int32_t end = -1;
    if (position < 0 || !stream.Seek(0, kUUSeekEnd, &end) || !stream.Seek(position, kUUSeekBegin)) return -1;
    return end;
}

// Keeps count within the records of recordBytes each that fit between the
// stream's position and end; answers whether it was within them.
bool FitCount(UURandomAccessStream& stream, int64_t end, int64_t recordBytes, int32_t& count) {
    const int64_t room = std::max<int64_t>(0, BytesBefore(stream, end) / recordBytes);
    if (count >= 0 && count <= room) return true;
    count = static_cast<int32_t>(std::clamp<int64_t>(count, 0, room));
    return false;
}

// Leaves a chunk whose head was sound: damage inside it (the stream in
// error) is dropped, since the chunk's head says where the next one starts,
// and the stream moves past the chunk. Answers whether the chunk was read
// whole.
bool LeaveChunk(UURandomAccessStream& stream, UUChunkReader& chunk, bool intact) {
    if (!stream.IsGood()) {
        intact = false;
        stream.SetError(kUUErrorNone);
    }
    chunk.Skip();
    return intact && stream.IsGood();
}

// Moves past the asset record that starts at start after reading its fields
// failed (the stream in error): the record's head, when sound, says where
// the next one starts. False, with the stream in error, when the head itself
// is broken, since then nothing tells where the next record lies.
bool SkipDamagedRecord(UURandomAccessStream& stream, int32_t start, const UUChunkReader* parent) {
    if (start < 0) return false;
    stream.SetError(kUUErrorNone);
    UUChunkReader record;
    if (!stream.Seek(start, kUUSeekBegin)) return false;
    record.Begin(stream, kAssetChunkId, parent);
    if (!stream.IsGood()) return false;
    return record.Skip() && stream.IsGood();
}

// --- visitors ---

// Writes each asset as one record; stops at the first that fails.
class FileSaver : public AssetProcessor {
public:
    explicit FileSaver(UURandomAccessStream& stream) : fStream(stream) {}
    bool Visit(Asset& asset) override {
        if (!asset.WriteAsset(fStream)) return false;
        ++fWritten;
        return true;
    }
    int32_t fWritten = 0;

private:
    UURandomAccessStream& fStream;
};

// Answers false (stopping the walk) at the first asset whose own box does
// not fit 16-bit coordinates.
class CoordinateChecker : public AssetProcessor {
public:
    bool Visit(Asset& asset) override { return BoxFits16(asset.OwnLocation()); }
};

class AssetCollector : public AssetProcessor {
public:
    bool Visit(Asset& asset) override {
        fAssets.push_back(&asset);
        return true;
    }
    std::vector<Asset*> fAssets;
};

// Skips the chunk of the id at the stream's position; a chunk of another
// id is left for the next reader, as if the flagged chunk were absent.
void SkipOptionalChunk(UURandomAccessStream& stream, int32_t id, const UUChunkReader& parent) {
    UUChunkReader chunk;
    if (chunk.Begin(stream, id, &parent)) {
        chunk.Skip();
    } else if (stream.IsGood()) {
        stream.Seek(chunk.Start(), kUUSeekBegin);
    }
}

// A file cut short, seen whole: positions reach to where its project chunk
// says it ends, so that the chunks the cut runs through can still be begun,
// but every read of a byte behind the file's end fails. Reading thus keeps
// what lies whole before the cut.
class CutFileStream : public UURandomAccessStream {
public:
    CutFileStream(UURandomAccessStream& file, int32_t position, int32_t fileEnd, int32_t declaredEnd)
        : fFile(file), fPosition(position), fFileEnd(fileEnd), fDeclaredEnd(declaredEnd) {}

    bool Read(void* buffer, int32_t n) override {
        if (!IsGood()) return false;
        if (n < 0 || int64_t{fPosition} + n > fFileEnd) {
            SetError(kUUErrorHandleEOF);
            return false;
        }
        if (!fFile.Seek(fPosition, kUUSeekBegin) || !fFile.Read(buffer, n)) {
            SetError(fFile.IsGood() ? kUUErrorHandleEOF : fFile.Error());
            fFile.SetError(kUUErrorNone);
            return false;
        }
        fPosition += n;
        return true;
    }
    bool Write(const void*, int32_t) override {
        SetError(kUUErrorMemory);
        return false;
    }
    bool Seek(int32_t distance, int32_t origin, int32_t* newPosition = nullptr) override {
        if (newPosition != nullptr) *newPosition = -1;
        if (!IsGood()) return false;
        const int64_t base = origin == kUUSeekBegin ? 0 : origin == kUUSeekCurrent ? fPosition : fDeclaredEnd;
        const int64_t target = base + distance;
        if (target < 0 || target > fDeclaredEnd) {
            SetError(kUUErrorMemory);
            return false;
        }
        fPosition = static_cast<int32_t>(target);
        if (newPosition != nullptr) *newPosition = fPosition;
        return true;
    }

private:
    UURandomAccessStream& fFile;
    int32_t fPosition;
    int32_t fFileEnd;
    int32_t fDeclaredEnd;
};

bool PaneFitsFile(const ProjectPane& pane) {
    if (!BoxFits16(pane.Box()) || !BoxFits16(pane.InnerBox()) || !BoxFits16(pane.FirstViewBox()) ||
        !BoxFits16(pane.ZoomedViewBox()))
        return false;
    for (int32_t l = 0; l < pane.PlacementCount(); ++l) {
        const PanePlacement placement = pane.Placement(l);
        if (!BoxFits16(placement.fBox) || !BoxFits16(placement.fInnerBox)) return false;
    }
    CoordinateChecker checker;
    return pane.VisitBackToFront(checker);
}

} // namespace

// --- The whole project ------------------------------------------------------------------------

bool ProjectFile::FitsFileCoordinates(const ProjectDocument& document) {
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        const ProjectItem& item = *document.Item(i);
        for (int32_t j = 0; j < item.PaneCount(); ++j) {
            if (!PaneFitsFile(*item.Pane(j))) return false;
        }
    }
    return true;
}

bool ProjectFile::Save(const ProjectDocument& document, const PhotoTable& photos, UURandomAccessStream& stream) {
    // Wrong numbers in a file are worse than no file: a box the file cannot
    // hold refuses the save before anything is written.
    if (!FitsFileCoordinates(document)) return false;

    UUChunkWriter project;
    project.Begin(stream, kProjectChunkId);
    const uint8_t flags[2] = {1, 1};
    stream.WriteBytes(flags, 2);
    RequiredResourceManager table(document.Catalog());
    document.CollectRequired(table);
    table.Write(stream);
    const int32_t codes[2] = {document.ProjectID(), document.PaperID()};
    stream.WriteLongs(codes, 2);
    project.BeginData();
    if (!stream.IsGood()) {
        project.End();
        return false;
    }

    UUChunkWriter productName;
    productName.Begin(stream, kProductNameChunkId);
    stream.WriteBytes(kProductName, static_cast<int32_t>(std::strlen(kProductName)) + 1);
    productName.BeginData();
    productName.End();
    UUChunkWriter version;
    version.Begin(stream, kVersionChunkId);
    stream.WriteLongs(&kVersion, 1);
    version.BeginData();
    version.End();

    // More restriction lists or records than the file's 16-bit counts hold
    // would be cut: that fails the save like a failed write.
    const bool records = SaveItemRecords(document, stream);
    photos.SavePhotos(stream, table);
    const int32_t itemCount = document.ItemCount();
    bool written = records && stream.WriteLongs(&itemCount, 1);
    for (int32_t i = 0; written && i < itemCount; ++i) written = SaveItem(*document.Item(i), stream);
    const bool ended = project.End();
    // Every write above leaves its failure in the stream's error word, so a
    // restriction list or a photo that failed fails the save too.
    return written && ended && stream.IsGood();
}

namespace {

// Reads chunk 2 at the stream's position; the items' panes must end by
// wholeEnd (the end of a file cut short, else beyond any position).
std::unique_ptr<ProjectDocument> LoadDocument(DesignScene* scene, const ContentCatalog& catalog,
                                              UURandomAccessStream& stream, PhotoTable& photos,
                                              ProjectFile::LoadReport* report, int64_t wholeEnd) {
    UUChunkReader project;
    if (!project.Begin(stream, ProjectFile::kProjectChunkId) || !stream.IsGood()) return nullptr;
    uint8_t flags[2] = {0, 0};
    project.ReadHeaderBytes(flags, 2, 0);

    // The pack table and the two codes lie in the header: its count must fit
    // there before a single entry is read.
    const int64_t headerEnd = int64_t{project.Start()} + project.HeaderLength();
    const int32_t tableStart = stream.Tell();
    int32_t packCount = -1;
    if (!stream.ReadLongs(&packCount, 1) || !stream.Seek(tableStart, kUUSeekBegin)) return nullptr;
    if (packCount < 0 || packCount > (BytesBefore(stream, headerEnd) - 4 - 8) / kPackEntryBytes) return nullptr;
    RequiredResourceManager table(&catalog);
    const bool tableRead = table.Read(stream);
    if (!table.CheckAvailable() || !tableRead) return nullptr;
    int32_t codes[2] = {0, 0};
    if (!stream.ReadLongs(codes, 2) || BytesBefore(stream, headerEnd) < 0) return nullptr;
    project.SeekData();

    // The product name and the version word mean nothing to the reader.
    if (flags[0] != 0) SkipOptionalChunk(stream, ProjectFile::kProductNameChunkId, project);
    if (flags[1] != 0) SkipOptionalChunk(stream, ProjectFile::kVersionChunkId, project);
    if (!stream.IsGood()) return nullptr;

    const ProjectTypeRecord* type = catalog.FindProjectType(codes[0]);
    const PaperDefinition* paper = catalog.FindPaper(codes[1]);
    if (type == nullptr || paper == nullptr) return nullptr;
    auto document = std::make_unique<ProjectDocument>(*type, *paper, &catalog);
    document->SetScene(scene);

    if (!ProjectFile::LoadItemRecords(*document, stream, &project)) report->fDamaged = true;
    if (!stream.IsGood()) return nullptr;
    // The file's photos take the table's place while the items are read,
    // since photo assets look theirs up there; the old groups come back
    // unless a document is made.
    PhotoTable loaded;
    if (!loaded.LoadPhotos(stream, &project)) report->fDamaged = true;
    photos.Swap(loaded);

    int32_t itemCount = -1;
    stream.ReadLongs(&itemCount, 1);
    bool good = stream.IsGood() && itemCount >= 0 &&
                itemCount <= BytesBefore(stream, project.End()) / kSmallestChunk;
    int32_t panes = 0;
    for (int32_t i = 0; good && i < itemCount; ++i) {
        // Items behind the end of a file cut short are not there.
        if (stream.Tell() >= wholeEnd) break;
        std::unique_ptr<ProjectItem> item = ProjectFile::LoadItem(*document, stream, &project, report, wholeEnd);
        good = item != nullptr;
        if (good) panes += item->PaneCount();
        document->AppendItem(std::move(item));
        if (stream.Tell() > wholeEnd) break;
    }
    // Items without a single pane are no project the user can work on:
    // nothing of it is left whole.
    if (itemCount > 0 && panes == 0) good = false;
    if (!good) {
        photos.Swap(loaded);
        return nullptr;
    }
    project.Skip();
    return document;
}

} // namespace

std::unique_ptr<ProjectDocument> ProjectFile::Load(DesignScene* scene, const ContentCatalog& catalog,
                                                   UURandomAccessStream& stream, PhotoTable& photos,
                                                   LoadReport* report) {
    LoadReport ignored;
    if (report == nullptr) report = &ignored;
    *report = LoadReport();

    // A project chunk that says it ends behind the file's end is a file cut
    // short: it is read through a view that fails at the cut, and what lies
    // whole before the cut is kept.
    const int32_t start = stream.Tell();
    const int64_t fileEnd = EndOf(stream, nullptr);
    int32_t head[3] = {0, 0, 0};
    if (start < 0 || fileEnd < 0 || !stream.ReadLongs(head, 3) || !stream.Seek(start, kUUSeekBegin)) return nullptr;
    const int64_t declaredEnd = int64_t{start} + head[1];
    if (head[0] != kProjectChunkId || declaredEnd <= fileEnd || declaredEnd > INT32_MAX)
        return LoadDocument(scene, catalog, stream, photos, report, INT64_MAX);
    CutFileStream cut(stream, start, static_cast<int32_t>(fileEnd), static_cast<int32_t>(declaredEnd));
    std::unique_ptr<ProjectDocument> document = LoadDocument(scene, catalog, cut, photos, report, fileEnd);
    if (document != nullptr) report->fDamaged = true;
    return document;
}

ProjectFile::SaveResult ProjectFile::SaveToFile(const ProjectDocument& document, const PhotoTable& photos,
                                                const UUDirectory& directory, const char* name) {
    if (!FitsFileCoordinates(document)) return SaveResult::kCoordinatesRange;
    UUSafeFile file;
    if (!file.Create(directory, name)) return SaveResult::kWriteFailed;
    return SaveToFile(document, photos, file);
}

ProjectFile::SaveResult ProjectFile::SaveToFile(const ProjectDocument& document, const PhotoTable& photos,
                                                UUSafeFile& file) {
    if (!FitsFileCoordinates(document)) {
        file.Discard();
        return SaveResult::kCoordinatesRange;
    }
    if (!Save(document, photos, file)) {
        file.Discard();
        return SaveResult::kWriteFailed;
    }
    return file.Commit() ? SaveResult::kSaved : SaveResult::kWriteFailed;
}

// --- Restrictions -----------------------------------------------------------------------------

bool ProjectFile::SaveItemRecords(const ProjectDocument& document, UURandomAccessStream& stream) {
    UUChunkWriter chunk;
    chunk.Begin(stream, kRestrictionsChunkId);
    const int32_t listCount = document.RestrictionListCount();
    // The file counts lists and records in 16 bits; more than that is no
    // design this program builds.
    bool fits = listCount <= INT16_MAX;
    const int16_t lists = static_cast<int16_t>(std::min<int32_t>(listCount, INT16_MAX));
    stream.WriteShorts(&lists, 1);
    for (int32_t l = 0; l < lists; ++l) {
        const UUGrowableArray<AssetRestriction>& list = *document.RestrictionsFor(l);
        fits = fits && list.Count() <= INT16_MAX;
        const int16_t count = static_cast<int16_t>(std::min<int32_t>(list.Count(), INT16_MAX));
        stream.WriteShorts(&count, 1);
        for (int32_t r = 0; r < count; ++r) {
            const AssetRestriction& restriction = *list.ItemAt(r);
            const int32_t fields[4] = {restriction.fClassKey, restriction.fLimit, restriction.fLayer,
                                       restriction.fFlags};
            stream.WriteLongs(fields, 4);
        }
    }
    chunk.BeginData();
    return chunk.End() && fits;
}

bool ProjectFile::LoadItemRecords(ProjectDocument& document, UURandomAccessStream& stream,
                                  const UUChunkReader* parent) {
    UUChunkReader chunk;
    chunk.Begin(stream, kRestrictionsChunkId, parent);
    if (!stream.IsGood()) return false;
    if (!chunk.IsValid()) {
        // Another chunk: the lists are missing, and it is the next reader's.
        stream.Seek(chunk.Start(), kUUSeekBegin);
        return false;
    }
    bool intact = true;
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    int16_t lists = 0;
    chunk.ReadHeaderShorts(&lists, 1, 0);
    if (lists < 0) {
        intact = false;
        lists = 0;
    }
    // Fields beyond the stored header would read as defaults; a list count
    // the header cannot hold is damage, not thousands of empty lists.
    for (int32_t l = 0; intact && l < lists; ++l) {
        if (BytesBefore(stream, headerEnd) < 2) {
            intact = false;
            break;
        }
        int16_t count = 0;
        chunk.ReadHeaderShorts(&count, 1, 0);
        if (count < 0 || count > BytesBefore(stream, headerEnd) / kRestrictionBytes) {
            intact = false;
            break;
        }
        UUGrowableArray<AssetRestriction>& list = document.AppendRestrictionList();
        for (int32_t r = 0; r < count; ++r) {
            int32_t fields[4] = {0, 0, 0, 0};
            chunk.ReadHeaderLongs(fields, 4, 0);
            list.InsertAt(list.Count(), AssetRestriction{fields[0], fields[1], fields[2], fields[3]});
        }
    }
    return LeaveChunk(stream, chunk, intact);
}

// --- Items ------------------------------------------------------------------------------------

bool ProjectFile::SaveItem(const ProjectItem& item, UURandomAccessStream& stream) {
    UUChunkWriter chunk;
    chunk.Begin(stream, kItemChunkId);
    const int32_t paneCount = item.PaneCount();
    stream.WriteLongs(&paneCount, 1);
    chunk.BeginData();
    bool written = stream.IsGood();
    for (int32_t j = 0; written && j < paneCount; ++j) written = SavePane(*item.Pane(j), stream);
    const bool ended = chunk.End();
    return written && ended;
}

std::unique_ptr<ProjectItem> ProjectFile::LoadItem(ProjectDocument& document, UURandomAccessStream& stream,
                                                   const UUChunkReader* parent, LoadReport* report,
                                                   int64_t wholeEnd) {
    UUChunkReader chunk;
    chunk.Begin(stream, kItemChunkId, parent);
    if (!stream.IsGood()) return nullptr;
    bool intact = chunk.IsValid();
    auto item = std::make_unique<ProjectItem>(&document);
    int32_t paneCount = 0;
    chunk.ReadHeaderLongs(&paneCount, 1, 0);
    chunk.SeekData();
    // Every pane takes a chunk of its own: a count the item cannot hold is
    // damage, and only the panes there is room for are made.
    if (!FitCount(stream, chunk.End(), kSmallestChunk, paneCount)) intact = false;
    for (int32_t j = 0; j < paneCount && stream.IsGood(); ++j) {
        auto pane = std::make_unique<ProjectPane>(item.get(), j);
        const bool read = LoadPane(*pane, stream, &chunk);
        // A pane whose own head is broken, or that the end of a file cut
        // short runs through, holds nothing to trust: it is not kept, and
        // the panes behind it cannot be found.
        if (!stream.IsGood() || stream.Tell() > wholeEnd) {
            intact = false;
            break;
        }
        if (!read) intact = false;
        item->AppendPane(std::move(pane));
    }
    // The panes before a broken or cut one stay.
    intact = LeaveChunk(stream, chunk, intact);
    if (!stream.IsGood()) return nullptr;
    if (!intact && report != nullptr) report->fDamaged = true;
    return item;
}

// --- Panes ------------------------------------------------------------------------------------

bool ProjectFile::SavePane(const ProjectPane& pane, UURandomAccessStream& stream) {
    UUChunkWriter chunk;
    chunk.Begin(stream, kPaneChunkId);
    const int16_t rotation = pane.Rotation();
    const int32_t printFit = pane.PrintFit();
    const int32_t zoom = pane.Zoom();
    const bool header = WritePackedBox(stream, pane.Box()) && stream.WriteShorts(&rotation, 1) &&
                        stream.WriteLongs(&printFit, 1) && WritePackedBox(stream, pane.InnerBox()) &&
                        stream.WriteLongs(&zoom, 1) && WritePackedBox(stream, pane.FirstViewBox()) &&
                        WritePackedBox(stream, pane.ZoomedViewBox());
    chunk.BeginData();
    bool written = header;
    if (written) {
        UUChunkWriter placements;
        placements.Begin(stream, kPlacementsChunkId);
        const int32_t count = pane.PlacementCount();
        stream.WriteLongs(&count, 1);
        placements.BeginData();
        for (int32_t l = 0; written && l < count; ++l) written = pane.Placement(l).Save(stream);
        written = placements.End() && written;
    }
    if (written) written = WriteAssets(pane, stream);
    const bool ended = chunk.End();
    return written && ended;
}

bool ProjectFile::LoadPane(ProjectPane& pane, UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    chunk.Begin(stream, kPaneChunkId, parent);
    if (!stream.IsGood()) return false;
    bool intact = chunk.IsValid();

    UUBox box = UUBox::UUBoxBaseZero();
    UUBox innerBox = box;
    UUBox viewBox = box;
    UUBox zoomedViewBox = box;
    int16_t rotation = 0;
    int32_t printFit = 0;
    int32_t zoom = 0;
    // The header is read field by field without defaults, so it must hold
    // all of them.
    const bool header = chunk.HeaderLength() - kUUChunkHeadSize >= kPaneHeaderBytes &&
                        ReadPackedBox(stream, box) && stream.ReadShorts(&rotation, 1) &&
                        stream.ReadLongs(&printFit, 1) && ReadPackedBox(stream, innerBox) &&
                        stream.ReadLongs(&zoom, 1) && ReadPackedBox(stream, viewBox) &&
                        ReadPackedBox(stream, zoomedViewBox);
    chunk.SeekData();
    if (!header) intact = false;

    if (header && stream.IsGood()) {
        UUGrowableArray<PanePlacement> placements;
        UUChunkReader placementChunk;
        placementChunk.Begin(stream, kPlacementsChunkId, &chunk);
        int32_t count = 0;
        placementChunk.ReadHeaderLongs(&count, 1, 0);
        placementChunk.SeekData();
        bool placementsRead = stream.IsGood() && placementChunk.IsValid();
        if (!FitCount(stream, placementChunk.End(), PanePlacement::kRecordSize, count)) placementsRead = false;
        for (int32_t l = 0; l < count && stream.IsGood(); ++l) {
            PanePlacement placement;
            if (!placement.Load(stream)) break;
            placements.InsertAt(placements.Count(), placement);
        }
        placementChunk.Skip();
        placementsRead = placementsRead && stream.IsGood();

        // The placements first: they set the pane's fields from the first
        // one, and the pane's own header fields then hold.
        pane.SetPlacements(placements);
        pane.SetBox(box);
        pane.SetInnerBox(innerBox);
        pane.SetZoom(zoom);
        pane.SetRotation(rotation);
        pane.SetPrintFit(printFit);
        pane.SetViewBoxes(viewBox, zoomedViewBox);

        if (!placementsRead) intact = false;
        else if (!ReadAssets(pane, stream, &chunk)) intact = false;
    }
    // The pane keeps what was read.
    return LeaveChunk(stream, chunk, intact);
}

// --- Asset blocks -----------------------------------------------------------------------------

bool ProjectFile::WriteAssets(const ProjectPane& pane, UURandomAccessStream& stream) {
    const int32_t count = pane.AssetCount();
    if (!stream.WriteLongs(&count, 1)) return false;
    FileSaver saver(stream);
    pane.VisitBackToFront(saver);
    return saver.fWritten == count && stream.IsGood();
}

bool ProjectFile::ReadAssets(ProjectPane& pane, UURandomAccessStream& stream, const UUChunkReader* parent) {
    int32_t count = -1;
    if (!stream.ReadLongs(&count, 1)) return false;
    bool all = FitCount(stream, EndOf(stream, parent), kSmallestChunk, count);
    for (int32_t i = 0; i < count && stream.IsGood(); ++i) {
        const int32_t start = stream.Tell();
        std::unique_ptr<Asset> asset = Asset::ReadAsset(pane, stream, parent);
        if (!asset) {
            // A kind this program cannot make, or a record whose fields are
            // damaged: the record is skipped whole, and the assets behind it
            // are still the user's.
            all = false;
            if (!stream.IsGood() && !SkipDamagedRecord(stream, start, parent)) break;
            continue;
        }
        pane.AddAsset(std::move(asset));
    }
    return all && stream.IsGood();
}

bool ProjectFile::ReplaceAssets(ProjectPane& pane, UURandomAccessStream& stream, const UUChunkReader* parent) {
    AssetCollector collector;
    pane.VisitBackToFront(collector);
    for (Asset* asset : collector.fAssets) pane.RemoveAsset(asset);
    return ReadAssets(pane, stream, parent);
}
