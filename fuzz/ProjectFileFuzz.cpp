// Fuzz target: the project file reader with its photo table
// (project/ProjectFile.h, project/PhotoTable.h).
//
// Each input is read as a project file against the sample disc's content
// pack, with every asset kind the programs register (clip art, pattern and
// border, photo in shape, text, calendar) registered as they register them.
// Promises checked (a broken one aborts): a file that opens writes again;
// that file opens again, undamaged (unless its assets name packs the
// catalog lacks), with the same items, panes, placements and assets, and
// writes the very same bytes; the open project's photos stay in place when a
// file is refused; every pane holds as many assets as its walk visits. The
// input is also read as a pane's asset block (an undo snapshot) into a
// free-standing pane. Message boxes (a missing pack) are dismissed through
// an empty dialog script. Inputs larger than 256 KiB are skipped.
//
// Seeds (corpus/project-file/): files the writer makes, written by the
// project file's test (project/tests/ProjectFileTest.cpp,
// PC_PROJECT_FILE_SEEDS=<folder>): the sample pack's birthday card with
// texts and photos in three slots (one not shown by any asset), a blank
// postcard, a designed calendar, an empty calendar project, and damaged
// copies of the card (an asset of an unknown kind, a photo group of five
// slots, a pane header cut short, a text's rich text past the file, the
// file cut inside its second pane).

#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "platform/DialogScript.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/AssetProcessor.h"
#include "project/CalAsset.h"
#include "project/ContentCatalog.h"
#include "project/CookieAsset.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/TextAsset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kMaxInput = 256 * 1024;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "project file broke its promise: %s\n", promise);
        std::abort();
    }
}

class Counter : public AssetProcessor {
public:
    bool Visit(Asset&) override {
        ++fCount;
        return true;
    }
    int32_t fCount = 0;
};

const ContentCatalog& Catalog() {
    static const ContentCatalog* sCatalog = [] {
        setenv("PC_DIALOG_SCRIPT", "/dev/null", 1);
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        RegisterAIAssetKinds();
        RegisterCalendarAssetKind();
        RegisterCookieAssetKind();
        RegisterTextAssetKind();
        const ContentCatalog* catalog = new ContentCatalog(UUDirectory(PC_DISC_FOLDER "/Content/"));
        Check(catalog->FindPaper(0) != nullptr && catalog->FindProjectType(21) != nullptr,
              "the sample disc's content pack is there");
        return catalog;
    }();
    return *sCatalog;
}

std::vector<uint8_t> Saved(const ProjectDocument& document, const PhotoTable& photos) {
    FSGrowableMemory memory(0, 0);
    Check(ProjectFile::Save(document, photos, memory), "a document that opened writes");
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

bool HasEveryPack(const ProjectDocument& document, const ContentCatalog& catalog) {
    RequiredResourceManager table(&catalog);
    document.CollectRequired(table);
    for (auto it = table.Packs().Begin(); it != table.Packs().End(); ++it) {
        if (!catalog.HasPack(it.Value()->fPack)) return false;
    }
    return true;
}

// Items, panes, placements and each asset's kind and class in order.
std::vector<int32_t> Shape(const ProjectDocument& document) {
    class Kinds : public AssetProcessor {
    public:
        explicit Kinds(std::vector<int32_t>& out) : fOut(out) {}
        bool Visit(Asset& asset) override {
            fOut.push_back(asset.Kind());
            fOut.push_back(asset.AssetClass());
            return true;
        }

    private:
        std::vector<int32_t>& fOut;
    };
    std::vector<int32_t> shape{document.ItemCount(), document.RestrictionListCount()};
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        const ProjectItem& item = *document.Item(i);
        shape.push_back(item.PaneCount());
        for (int32_t j = 0; j < item.PaneCount(); ++j) {
            shape.push_back(item.Pane(j)->PlacementCount());
            shape.push_back(item.Pane(j)->AssetCount());
            Kinds kinds(shape);
            item.Pane(j)->VisitBackToFront(kinds);
        }
    }
    return shape;
}

void CheckPanes(const ProjectDocument& document) {
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        const ProjectItem& item = *document.Item(i);
        for (int32_t j = 0; j < item.PaneCount(); ++j) {
            Counter counter;
            item.Pane(j)->VisitBackToFront(counter);
            Check(counter.fCount == item.Pane(j)->AssetCount(), "a pane's walk visits every asset it counts");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const ContentCatalog& catalog = Catalog();
    std::vector<uint8_t> input(data, data + size);
    input.reserve(1);

    PhotoTable photos;
    photos.AddPhotoGroup(-12345); // the open project's
    UUMemory stream(input.data(), static_cast<int32_t>(size));
    ProjectFile::LoadReport report;
    const std::unique_ptr<ProjectDocument> document = ProjectFile::Load(nullptr, catalog, stream, photos, &report);
    if (document == nullptr) {
        Check(photos.GroupCount() == 1 && photos.FindGroup(-12345) != nullptr, "a refused file keeps the photos");
    } else {
        CheckPanes(*document);
        std::vector<uint8_t> first = Saved(*document, photos);
        PhotoTable again;
        UUMemory firstStream(first.data(), static_cast<int32_t>(first.size()));
        ProjectFile::LoadReport secondReport;
        const std::unique_ptr<ProjectDocument> second =
            ProjectFile::Load(nullptr, catalog, firstStream, again, &secondReport);
        // Assets may name blobs of packs the file's table did not list; the
        // new file lists them, and a pack the catalog lacks refuses it.
        Check(second != nullptr || !HasEveryPack(*document, catalog), "what was written opens");
        if (second == nullptr) return 0;
        Check(!secondReport.fDamaged, "what was written is whole");
        CheckPanes(*second);
        Check(Shape(*second) == Shape(*document), "what was read keeps its items, panes and assets");
        Check(Saved(*second, again) == first, "what was read is what is written");
    }

    // The bytes as an undo snapshot of a pane.
    ProjectPane pane(UUBox(0, 0, 400, 300), UUBox(10, 10, 390, 290), nullptr);
    UUMemory block(input.data(), static_cast<int32_t>(size));
    ProjectFile::ReplaceAssets(pane, block);
    Counter counter;
    pane.VisitBackToFront(counter);
    Check(counter.fCount == pane.AssetCount(), "the snapshot's pane visits every asset it counts");
    return 0;
}
