// Fuzz target: the content catalog's record readers.
//
// Each input is written to a file "Fuzz.mms" and read two ways. First it is
// opened as a script file and every entry (up to kMaxRecords) is read as
// each kind of catalog record: category, project type, ready-made, paper
// definition (every placement of every face layout, its view box at every
// zoom level, every prompt) and asset class (blob and bitmap entries, tool
// tip, preview picture, merged with itself). Then the folder is scanned as a
// data folder, so that the pack index, the part-file record and the
// registration run, and everything the catalog registered is listed as the
// choice pages list it, in regions 0, 1 and 2. Every reader bounds its rows,
// tags, texts and resource ids by the entry; the sanitizers see any byte
// read outside a table. A broken promise aborts.
//
// Seeds (corpus/content-catalog/): `Basics.mms` is the sample disc's content
// pack as the build writes it (tools/content-pack); the others are written by
// the catalog's tests' fixture (project/tests/CatalogFixture.h):
// `cards.mms` the hand-made pack of ContentCatalogTest, `broken.mms` its
// damaged records, `papers.mms` papers with face layouts.

#include "engine/MMScriptFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "fuzz/ContainerFuzzSupport.h"
#include "platform/CodePage.h"
#include "project/AssetClassInfo.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Entries beyond these are not read as records (time, not safety).
constexpr int32_t kMaxRecords = 256;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "catalog reader broke its promise: %s\n", promise);
        std::abort();
    }
}

// A text is terminated where it is given (the sanitizers check the bytes).
void Touch(const char* text) {
    if (text != nullptr) (void)std::strlen(text);
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("catalog-fuzz");
    return sWork;
}

void ReadPaper(const PaperDefinition& paper) {
    Check(paper.CellCount() >= 1 && paper.CellCount() <= PaperDefinition::kMaxCells, "a paper has 1 to 1024 cells");
    for (int32_t j = -1; j <= paper.ProjectTypeCount(); ++j) {
        (void)paper.ProjectType(j);
        Touch(paper.NameForProjectType(j));
    }
    for (int32_t i = -1; i <= paper.CellCount(); ++i) Touch(paper.PagePrompt(i));
    for (int32_t i = -1; i <= paper.FaceLayoutCount(); ++i) {
        (void)paper.ItemPicture(i);
        for (int32_t j = -1; j <= paper.PlacementCount(i); ++j) {
            const PanePlacement placement = paper.Placement(i, j);
            for (int32_t level = -1; level <= 4; ++level) {
                (void)PanePlacement::ViewBox(level, placement.fBox, UUBox(0, 0, 800, 600));
                (void)PanePlacement::ViewBox(level, placement.fInnerBox, placement.fBox);
            }
        }
    }
    Touch(paper.Name());
}

void ReadClass(AssetClassInfoBase& info) {
    Touch(info.ToolTipText());
    (void)info.PreviewPicture();
    (void)info.PackNumber();
    if (auto* blobs = dynamic_cast<AIAssetClassInfoBase*>(&info)) {
        Check(info.IsBlobBased(), "a blob class is blob-based");
        for (int32_t i = -1; i <= blobs->BlobCount(); ++i) (void)blobs->BlobAt(i);
        const int32_t count = blobs->BlobCount();
        blobs->MergeFrom(info);
        Check(blobs->BlobCount() == count, "a class never merges itself");
    }
    if (auto* bitmaps = dynamic_cast<BitmapAssetClassInfo*>(&info)) {
        for (int32_t i = -1; i <= bitmaps->BitmapCount(); ++i) Touch(bitmaps->BitmapAt(i).fName.Text());
    }
}

void ReadEveryEntry(int16_t number, int32_t entries) {
    for (int32_t i = 0; i < entries && i < kMaxRecords; ++i) {
        const int32_t id = MakeResourceID(number, i);
        delete ContentCatalog::ReadCategory(nullptr, id);
        delete ContentCatalog::ReadProjectType(nullptr, id);
        if (std::unique_ptr<ReadyMadeShortFormInfo> readyMade{ContentCatalog::ReadReadyMade(nullptr, id)}) {
            Check(readyMade->Name() == nullptr, "no texts without a pack");
            (void)readyMade->ServesProject(21);
        }
        if (std::unique_ptr<PaperDefinition> paper{PaperDefinition::Create(nullptr, id)}) ReadPaper(*paper);
        if (std::unique_ptr<AssetClassInfoBase> info{MakeAssetClassInfo(nullptr, id)}) ReadClass(*info);
    }
}

void ListCatalog(const ContentCatalog& catalog) {
    UUGrowableArray<const ProjectTypeRecord*> types;
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    UUGrowableArray<PaperListEntry> papers;
    for (int32_t i = 0; i < catalog.CategoryCount(); ++i) {
        Touch(catalog.CategoryAt(i)->Name());
        (void)catalog.CollectEntriesWithKey(catalog.CategoryAt(i)->fCategoryID, types);
    }
    for (int32_t i = 0; i < catalog.ProjectTypeCount(); ++i) {
        const ProjectTypeRecord* type = catalog.ProjectTypeAt(i);
        Touch(type->Name());
        Touch(type->Extension());
        (void)catalog.ReadyMadesForProject(type->fProjectID, readyMades);
        for (int32_t region = 0; region <= 2; ++region) {
            (void)catalog.PapersForProjectType(type->fProjectID, region, papers);
            for (int32_t j = 0; j < papers.Count(); ++j) Touch(papers.ItemAt(j)->fName.Text());
        }
    }
    for (int32_t i = 0; i < catalog.PaperCount(); ++i) ReadPaper(*catalog.PaperAt(i));
    for (int32_t i = 0; i < catalog.AssetClassCount(); ++i) ReadClass(*catalog.AssetClassAt(i));
    for (int32_t i = 0; i < catalog.PackCount(); ++i) Touch(catalog.PackName(catalog.PackAt(i)->FileNumber()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const containerfuzz::WorkFolder& work = Work();
    plat::SetActiveCodePage(plat::kCodePageWestern);
    work.WriteInput("Fuzz.mms", data, size);

    if (MMScriptLoader* loader = MMScriptLoader::Open(work.fDirectory, "Fuzz.mms")) {
        ReadEveryEntry(loader->Number(), loader->File().EntryCount());
        delete loader;
    }
    AFErrorState::Clear();

    {
        const ContentCatalog catalog(work.fDirectory);
        Check(catalog.PackCount() <= 1, "one file is at most one pack");
        ListCatalog(catalog);
    }
    Check(AFErrorState::NoErrorPending(), "the catalog leaves no error pending");
    AFErrorState::Clear();
    return 0;
}
