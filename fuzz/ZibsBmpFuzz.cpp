// Fuzz target: BMP files (and JPEG files, by name) loaded as CDib pictures.
//
// The input is written as a ".bmp" file and as a ".jpg" file and loaded
// through LoadPictureFile. A picture that loads must have a valid header and
// a whole block; it is read row by row, turned, mirrored, copied, drawn
// scaled into small 8-bit and 32-bit surfaces and stored as a packet that
// must read back to the same bytes. The sanitizers see any byte read or
// written outside the file's bytes or the picture's block.
//
// Seeds (corpus/zibs-bmp/, made by hand from the BMP layout with a small
// script, the JPEG with ImageMagick from a drawn gradient): 1, 4, 8, 16, 24
// and 32-bit files, RLE8 and RLE4 files with runs, literals, deltas and ends
// of line, a top-down file, and damaged ones: a run past its row, a delta
// past the picture, a colour count beyond the table, a cut file, an info
// header of 41 bytes.

#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "fuzz/ContainerFuzzSupport.h"
#include "zibs/CDib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "picture loader broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("zibs-bmp-fuzz");
    return sWork;
}

void Exercise(zibs::CDib& dib) {
    Check(zibs::IsValidDibHeader(dib.Header()), "a valid header");
    Check(static_cast<size_t>(zibs::DibBlockSize(dib.Header())) <= dib.BlockSize(), "a whole block");
    if (int64_t{dib.Width()} * dib.Height() > 1 << 20) return;
    std::vector<uint8_t> row(static_cast<size_t>(dib.PixelRowBytes()));
    for (int32_t y = 0; y < dib.Height(); ++y) dib.GetRow(y, row.data());
    FSGrowableMemory out(256, 4096);
    dib.Write(out);
    out.Seek(0, kUUSeekBegin);
    zibs::CDib again;
    Check(again.Read(out) && again.HasPicture(), "a loaded picture stores and reads");
    Check(std::memcmp(again.Header(), dib.Header(), static_cast<size_t>(zibs::DibBlockSize(dib.Header()))) == 0,
          "the stored picture is the same");
    zibs::CDibPtr copy = dib.Duplicate();
    Check(copy != nullptr, "a copy");
    copy->Rotate(270);
    copy->MirrorVertical();
    copy->MirrorHorizontal();
    for (int depth : {8, 24, 32}) {
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(depth, zibs::Box(0, 0, 9, 9), MMPalette256{});
        if (surface.IsSet()) copy->DrawTo(*surface, zibs::Box(2, -2, 20, 7));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* name : {"input.bmp", "input.jpg"}) {
        Work().WriteInput(name, data, size);
        zibs::CDibPtr dib = zibs::LoadPictureFile((Work().fPath + name).c_str());
        if (dib) Exercise(*dib);
    }
    return 0;
}
