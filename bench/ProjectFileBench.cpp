// Speed of the project file (project/ProjectFile.h): a project of four
// panes, each showing one of four 24-bit 800 x 600 photos of the photo
// table, saved into memory (ProjectFile/save) and opened again
// (ProjectFile/open), beside zlib compressing the same four photos' pixel
// bytes at the level the file uses (Zlib/compress) and decompressing them
// (Zlib/decompress) in the same run. The photos' pixels are most of the
// file, so (save + open) / (compress + decompress) is what the file's
// framing, its checks and the photo records cost over the codec itself.
//
// The project is the sample disc's blank greeting card (type 21, paper 0,
// its first ready-made) with one least photo-in-shape asset (the common
// fields and its slot) per pane. The photos are smooth gradients with a
// little noise, as scanned pictures are. Before anything is timed the saved
// file must open with the four photos as they were, and zlib must give the
// pixel bytes back; the program stops with a message and a non-zero status
// otherwise. It reads the sample disc from the build folder.
//
// One thread.

#include "engine/MMPhotoImage.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "platform/DialogScript.h"
#include "project/Asset.h"
#include "project/ContentCatalog.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/tests/SlotAsset.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kPhotoClass = 400;
constexpr int32_t kPhotos = 4;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

using slotasset::SlotAsset;

// A 24-bit photo: gradients across and down, a soft wave, a little noise.
UUOwned<MMPhotoImage> MakePhoto(uint32_t seed) {
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(UUBox(0, 0, kWidth, kHeight), kMMDepth24);
    if (!bitmap.IsSet()) return UUOwned<MMPhotoImage>();
    uint32_t noise = seed * 2654435761u + 1;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = bitmap->PixelAddress(0, y);
        for (int32_t x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int32_t grain = static_cast<int32_t>(noise >> 29) - 4;
            const int32_t wave = ((x * 3 + y * 5 + static_cast<int32_t>(seed) * 40) % 256 < 128) ? 12 : -12;
            row[3 * x] = static_cast<uint8_t>((x * 255 / kWidth + grain + 256) % 256);
            row[3 * x + 1] = static_cast<uint8_t>((y * 255 / kHeight + wave + grain + 256) % 256);
            row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight) + seed * 50 + grain) % 256);
        }
    }
    return UUOwned<MMPhotoImage>(new MMPhotoImage(bitmap, UUOwned<MMPalette256>()));
}

std::vector<uint8_t> Stored(const MMPhotoImage* photo) {
    FSGrowableMemory memory(0, 0);
    if (photo != nullptr) photo->Write(memory);
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

struct Setup {
    std::unique_ptr<ContentCatalog> fCatalog;
    std::unique_ptr<ProjectDocument> fDocument;
    PhotoTable fPhotos;
    std::vector<uint8_t> fFile;
    std::vector<std::vector<uint8_t>> fPixels;     // each photo's pixel block
    std::vector<std::vector<uint8_t>> fCompressed; // each block through zlib
};

Setup* gSetup = nullptr;

void RunSave(benchmark::State& state) {
    for (auto _ : state) {
        FSGrowableMemory memory(static_cast<int32_t>(gSetup->fFile.size()), 1 << 20);
        if (!ProjectFile::Save(*gSetup->fDocument, gSetup->fPhotos, memory)) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(memory.Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPhotos * kWidth * kHeight * 3);
}

void RunOpen(benchmark::State& state) {
    for (auto _ : state) {
        PhotoTable photos;
        UUMemory stream(gSetup->fFile.data(), static_cast<int32_t>(gSetup->fFile.size()));
        std::unique_ptr<ProjectDocument> document =
            ProjectFile::Load(nullptr, *gSetup->fCatalog, stream, photos, nullptr);
        if (document == nullptr) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPhotos * kWidth * kHeight * 3);
}

void RunCompress(benchmark::State& state) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(gSetup->fPixels[0].size())));
    for (auto _ : state) {
        for (const std::vector<uint8_t>& pixels : gSetup->fPixels) {
            uLongf size = static_cast<uLongf>(out.size());
            if (compress2(out.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()),
                          Z_DEFAULT_COMPRESSION) != Z_OK)
                state.SkipWithError("compress failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPhotos * kWidth * kHeight * 3);
}

void RunDecompress(benchmark::State& state) {
    std::vector<uint8_t> out(gSetup->fPixels[0].size());
    for (auto _ : state) {
        for (const std::vector<uint8_t>& compressed : gSetup->fCompressed) {
            uLongf size = static_cast<uLongf>(out.size());
            if (uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK)
                state.SkipWithError("decompress failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPhotos * kWidth * kHeight * 3);
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_projectfile: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A missing pack would ask the user; nobody is there.
    setenv("PC_DIALOG_SCRIPT", "/dev/null", 1);
    plat::RestartDialogScript();

    Setup s;
    gSetup = &s;
    slotasset::RegisterSlotAssetKind();

    s.fCatalog = std::make_unique<ContentCatalog>(UUDirectory(PC_DISC_FOLDER "/Content/"));
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    if (!s.fCatalog->ReadyMadesForProject(21, readyMades) || readyMades.Count() == 0)
        return Fail("the sample disc's content pack has no greeting card");
    s.fDocument = ProjectDocument::BuildFromReadyMade(nullptr, s.fCatalog->FindProjectType(21), s.fCatalog->FindPaper(0),
                                                      *readyMades.ItemAt(0), *s.fCatalog, UUBox(0, 0, 800, 600));
    if (s.fDocument == nullptr || s.fDocument->ItemCount() != 1 || s.fDocument->Item(0)->PaneCount() != kPhotos)
        return Fail("the greeting card is not one item of four panes");

    s.fPhotos.AddPhotoGroup(kPhotoClass);
    for (int32_t slot = 0; slot < kPhotos; ++slot) {
        ProjectPane& pane = *s.fDocument->Item(0)->Pane(slot);
        AssetFields fields;
        fields.fAssetClass = kPhotoClass;
        fields.fLocation = pane.InnerBox();
        pane.AddAsset(std::make_unique<SlotAsset>(pane, fields, slot));
        UUOwned<MMPhotoImage> photo = MakePhoto(static_cast<uint32_t>(slot + 1));
        if (!photo.IsSet()) return Fail("no memory for the photos");
        const MMRotatableBitmapWithPixels& bitmap = *photo->Bitmap();
        const auto* base = static_cast<const uint8_t*>(bitmap.fPixelBase);
        s.fPixels.emplace_back(base, base + static_cast<size_t>(bitmap.fRowStride) * kHeight);
        s.fPhotos.SetPhoto(kPhotoClass, slot,
                           UUOwned<CookieData>(new CookieData(photo, -1, UUBox(0, 0, kWidth, kHeight),
                                                              UUBox(0, 0, kWidth, kHeight))));
    }

    FSGrowableMemory memory(0, 1 << 20);
    if (!ProjectFile::Save(*s.fDocument, s.fPhotos, memory)) return Fail("the project does not save");
    s.fFile.assign(memory.Data(), memory.Data() + memory.Size());
    PhotoTable opened;
    UUMemory stream(s.fFile.data(), static_cast<int32_t>(s.fFile.size()));
    ProjectFile::LoadReport report;
    const std::unique_ptr<ProjectDocument> document = ProjectFile::Load(nullptr, *s.fCatalog, stream, opened, &report);
    if (document == nullptr || report.fDamaged) return Fail("the saved project does not open whole");
    for (int32_t slot = 0; slot < kPhotos; ++slot) {
        const CookieData* entry = opened.FindPhoto(kPhotoClass, slot);
        if (entry == nullptr || Stored(entry->Photo()) != Stored(s.fPhotos.FindPhoto(kPhotoClass, slot)->Photo()))
            return Fail("a photo does not come back as it was saved");
    }
    size_t compressedBytes = 0;
    for (const std::vector<uint8_t>& pixels : s.fPixels) {
        std::vector<uint8_t> out(compressBound(static_cast<uLong>(pixels.size())));
        uLongf size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()), Z_DEFAULT_COMPRESSION) !=
            Z_OK)
            return Fail("zlib does not compress the pixels");
        out.resize(size);
        std::vector<uint8_t> back(pixels.size());
        uLongf backSize = static_cast<uLongf>(back.size());
        if (uncompress(back.data(), &backSize, out.data(), size) != Z_OK || back != pixels)
            return Fail("zlib does not give the pixels back");
        compressedBytes += size;
        s.fCompressed.push_back(std::move(out));
    }
    std::printf("bench_projectfile: file %zu bytes, pixels %zu bytes, zlib alone %zu bytes\n", s.fFile.size(),
                s.fPixels.size() * s.fPixels[0].size(), compressedBytes);

    benchmark::RegisterBenchmark("ProjectFile/save", RunSave);
    benchmark::RegisterBenchmark("ProjectFile/open", RunOpen);
    benchmark::RegisterBenchmark("Zlib/compress", RunCompress);
    benchmark::RegisterBenchmark("Zlib/decompress", RunDecompress);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
