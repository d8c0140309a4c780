// Fuzz target: the BMP reader of the platform (platform/ImageCodec.h) on
// arbitrary bytes, in each of its entry forms, and the engine's loader of
// packed DIBs (the scanner-transfer path) on the same bytes.
//
// Every input is read
//   - as a BMP file in memory, with rows in each form the reader offers
//     (indices, or colours of three or four bytes, the colour table applied);
//   - from byte 14 on as a packed DIB, and split at the bits offset that
//     MeasurePackedDib gives into a header block and a bits block apart;
//   - from byte 14 on by MMLoadImageFromDIB.
// Every block lies in a malloc block of exactly its size, and so does each
// row destination, so that the sanitizers see the first byte outside.
//
// Promises checked (a broken one aborts): the header callback comes once,
// before any row; rows come in order 0 .. height - 1, each of the announced
// size and form; colour rows of four bytes end in 0; a picture read as
// indices and read with the colour table applied agree through that table;
// rows delivered into the caller's destinations are the rows delivered
// through the codec's own buffer; a successful read delivered every row; the
// packed DIB read whole and read split give the same rows.
//
// Pictures of more than 1 << 20 pixels are refused in the header callback
// (the reader's own caps are tested in platform/tests), and the engine
// loader only sees inputs whose picture is that small.
//
// Seeds (corpus/bmp-reader/): small files of 1, 4, 8 (plain and RLE8), 16
// (555 and 565 bit fields), 24 and 32 bits written by ImageMagick; by hand:
// RLE4 with deltas and absolute runs, a top-down 24-bit file, an OS/2 core
// header, a short colour table, alpha bit fields; and damaged ones: cut in
// the bits, the colour table and the header, bits offset beyond the file,
// RLE absolute runs beyond the data, huge sizes, non-contiguous masks.

#include "engine/MMImageImport.h"
#include "engine/MMPhotoImage.h"
#include "fuzz/ImageFuzzSupport.h"
#include "platform/ImageCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using imagefuzz::Check;

// Bytes in a malloc block of exactly their size.
struct Exact : containerfuzz::Exact {
    Exact(const uint8_t* data, size_t n) : containerfuzz::Exact(n) {
        if (n > 0) std::memcpy(fBytes, data, n);
    }
};

// Adds the BMP reader's promises about colour tables, and keeps the table.
class Collector : public imagefuzz::Collector {
public:
    std::vector<uint8_t> fTable;

protected:
    void CheckHeader(const plat::ImageInfo& info) override {
        const bool indices = info.fRowForm == plat::RowForm::kIndex8;
        Check(indices == (info.fColourTable != nullptr), "a colour table exactly with index rows");
        Check(info.fColoursInFile >= 0 && info.fColoursInFile <= 256, "at most 256 colours");
        if (indices) {
            fTable.assign(info.fColourTable, info.fColourTable + 1024);
            for (int i = 0; i < 256; ++i) Check(fTable[4 * i + 3] == 0, "colour entries end in 0");
        }
    }
};

plat::ImportOptions Options(plat::ImportOptions::Direct direct, bool expand) {
    plat::ImportOptions options;
    options.fDirectForm = direct;
    options.fExpandColourTable = expand;
    return options;
}

void ReadFileForm(const uint8_t* data, size_t size) {
    Exact block(data, size);
    Collector plain;
    const plat::ImageCodecResult result =
        plat::ImportBmpMemory(block.fBytes, block.fSize, plain.Callbacks(), plat::ImportOptions());
    plain.CheckOutcome(result);

    Collector destined;
    destined.fUseDestinations = true;
    const plat::ImageCodecResult again = plat::ImportBmpMemory(block.fBytes, block.fSize, destined.Callbacks());
    destined.CheckOutcome(again);
    Check(again == result && destined.fRows == plain.fRows, "destinations give the same rows");

    // Three bytes a pixel, the colour table applied.
    Collector expanded;
    const plat::ImageCodecResult third = plat::ImportBmpMemory(
        block.fBytes, block.fSize, expanded.Callbacks(), Options(plat::ImportOptions::Direct::kBgr24, true));
    expanded.CheckOutcome(third);
    Check(third == result, "the form does not change the outcome");
    if (result != plat::ImageCodecResult::kOk) return;
    Check(expanded.fInfo.fRowForm == plat::RowForm::kBgr24, "the asked form");
    for (size_t y = 0; y < plain.fRows.size(); ++y)
        for (int32_t x = 0; x < plain.fInfo.fWidth; ++x) {
            const uint8_t* want = plain.fInfo.fRowForm == plat::RowForm::kIndex8
                                      ? &plain.fTable[4 * plain.fRows[y][x]]
                                      : &plain.fRows[y][4 * size_t(x)];
            Check(std::memcmp(want, &expanded.fRows[y][3 * size_t(x)], 3) == 0, "forms agree pixel for pixel");
        }
}

// Returns whether the DIB holds a small enough picture for the engine.
bool ReadDibForms(const uint8_t* data, size_t size) {
    Exact dib(data, size);
    Collector whole;
    const plat::ImageCodecResult result = plat::ImportBmpPackedDib(dib.fBytes, dib.fSize, whole.Callbacks());
    whole.CheckOutcome(result);

    plat::PackedDibLayout layout;
    if (plat::MeasurePackedDib(dib.fBytes, dib.fSize, &layout) == plat::ImageCodecResult::kOk) {
        Check(layout.fBitsOffset == layout.fHeaderBytes + layout.fColourTableBytes, "the layout adds up");
        if (layout.fBitsOffset <= size) {
            Exact header(data, layout.fBitsOffset);
            Exact bits(data + layout.fBitsOffset, size - layout.fBitsOffset);
            Collector split;
            const plat::ImageCodecResult apart =
                plat::ImportBmpDib(header.fBytes, header.fSize, bits.fBytes, bits.fSize, split.Callbacks());
            split.CheckOutcome(apart);
            Check(apart == result && split.fRows == whole.fRows, "split and whole DIBs agree");
        }
    } else {
        Check(result != plat::ImageCodecResult::kOk, "a DIB that reads can be measured");
    }
    return whole.Small();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 22)) return 0;
    ReadFileForm(data, size);
    if (size > 14) {
        if (ReadDibForms(data + 14, size - 14)) {
            Exact dib(data + 14, size - 14);
            UUOwned<MMPhotoImage> photo = MMLoadImageFromDIB(dib.fBytes, dib.fSize);
            if (photo.Get() != nullptr && photo->HasImage()) {
                const UUBox bounds = photo->Bounds();
                Check(bounds.fRight > bounds.fLeft && bounds.fBottom > bounds.fTop, "a photo has a size");
            }
        }
    }
    return 0;
}
