// Fuzz target: what edition Zibs' pages draw from data: clip-art leaves and
// photo asset packets.
//
// An input that starts with the script container's kind name is written to
// a file and opened as a Zibs script file; each of its entries (the first
// kMaxPictures) is taken as the top group of a clip-art picture: its leaves
// are collected (every one must name an entry of the same file), and it is
// drawn into a small 32-bit surface whole and in part, turned, flipped and
// kept in shape, and written in its viewer form. Any other input is read
// as a stream of photo asset packets in both byte orders: a photo that
// reads is written and read back to the same frame, zoom and picture size,
// and drawn for the screen and for print. The sanitizers see any byte read
// outside a leaf or a packet; the points and groups a picture may ask for
// are bounded by its reader.
//
// Seeds (corpus/zibs-page-art/): `art.mms` is written by
// tools/zibs-script-pack from seeds/zibs-page-art/art.mms.manifest (the
// test zibs-script-pack_remakes_zibs-page-art_seeds makes it again):
// pictures filled and stroked, of Bezier curves, of nested groups, a group
// that contains itself, a path asking for more points than it has, saves
// left open and restores without saves. `photo-*.packet` were written by
// PhotoAsset::Write from a 4 x 3 picture: carrying its picture, in a turned
// frame at 150 percent, and cut short inside the picture.

#include "engine/MMSurface.h"
#include "foundation/MMResourceFile.h"
#include "foundation/UUMemory.h"
#include "fuzz/ContainerFuzzSupport.h"
#include "platform/DrawContext.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/PhotoAsset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kMaxPictures = 32;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "page art reader broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("zibs-page-art-fuzz");
    return sWork;
}

void DrawPictures(const uint8_t* data, size_t size) {
    Work().WriteInput("input.mms", data, size);
    std::unique_ptr<zibs::ScriptLoader> loader = zibs::ScriptLoader::Open(Work().fDirectory, "input.mms");
    if (!loader) return;
    const uint16_t number = loader->FileNumber();
    const int32_t entries = loader->File().EntryCount();
    const zibs::Box bounds(0, 0, 40, 30);
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, bounds, MMPalette256{});
    Check(surface.IsSet(), "a surface to draw on");
    for (int32_t i = 0; i < entries && i < kMaxPictures; ++i) {
        const zibs::ScriptedLeafID id = zibs::MakeLeafID(number, static_cast<uint16_t>(i));
        const zibs::PathState paths(id);
        std::vector<zibs::ScriptedLeafID> leaves;
        zibs::Box box;
        paths.CollectLeaves(leaves, box);
        for (zibs::ScriptedLeafID leaf : leaves) {
            Check(static_cast<uint32_t>(leaf) >> 16 == number && static_cast<int32_t>(leaf & 0xFFFF) < entries,
                  "a path leaf of the same file");
        }
        const int32_t part[4] = {100, 0, 900, 500};
        paths.DrawLeaf(*surface, zibs::Box(2, 3, 38, 27), 0, false, false, false, zibs::PathState::kWholePicture);
        paths.DrawLeaf(*surface, zibs::Box(2, 3, 38, 27), 90, true, false, true, zibs::PathState::kWholePicture);
        paths.DrawLeaf(*surface, zibs::Box(38, 27, 2, 3), 270, false, true, true, part);
        zibs::PathState::DrawLeaf(*surface, id, bounds, 180);
        // The caller's drawing state comes back as it was.
        Check(surface->DC()->SaveState() == 1 && surface->DC()->RestoreState(), "no state left saved");

        zibs::AIAsset asset(4);
        asset.SetLeaf(id);
        asset.SetBox(zibs::Box(0, 0, 1000, 800));
        FSGrowableMemory out(256, 4096);
        asset.WriteForViewer(out, nullptr);
        zibs::CentredBoxMapping mapping;
        mapping.SetSourceBox(zibs::Box(0, 0, 1000, 800));
        mapping.SetDestinationBox(bounds);
        asset.DrawToSurface(*surface, mapping, 0);
    }
}

void ReadPhotos(std::vector<uint8_t>& bytes, bool swapped) {
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetSwapBytes(swapped);
    for (int packets = 0; packets < 8 && stream.IsGood() && stream.Tell() < static_cast<int32_t>(bytes.size());
         ++packets) {
        const int32_t start = stream.Tell();
        zibs::PhotoAsset photo;
        const bool read = photo.Read(stream, nullptr);
        if (stream.IsGood()) Check(stream.Tell() > start, "reading moves forward");
        if (!read || photo.IsEmpty()) continue;
        const zibs::CDib* picture = photo.Picture();
        Check(picture->Width() > 0 && picture->Height() > 0, "a photo has pixels");
        Check(photo.ScalePercent() >= zibs::PhotoAsset::kMinScalePercent &&
                  photo.ScalePercent() <= zibs::PhotoAsset::kMaxScalePercent,
              "a zoom within its range");
        FSGrowableMemory out(256, 4096);
        photo.Write(out);
        out.Seek(0, kUUSeekBegin);
        zibs::PhotoAsset again;
        Check(again.Read(out, nullptr), "what was read reads again");
        Check(again.FrameBox() == photo.FrameBox() && again.ScalePercent() == photo.ScalePercent(), "frame kept");
        Check(!again.IsEmpty() && again.Picture()->Width() == picture->Width() &&
                  again.Picture()->Height() == picture->Height(),
              "picture kept");
        if (int64_t{picture->Width()} * picture->Height() > 1 << 20) continue;
        const zibs::Box frame = photo.FrameBox();
        if (frame.Width() == 0 || frame.Height() == 0) continue;
        zibs::CentredBoxMapping mapping;
        mapping.SetSourceBox(frame);
        mapping.SetDestinationBox(zibs::Box(0, 0, 23, 17));
        for (int depth : {24, 32}) {
            UUOwned<WinMMOffscreenSurface> surface =
                MMMakeOffscreenSurface(depth, zibs::Box(0, 0, 23, 17), MMPalette256{});
            if (!surface.IsSet()) continue;
            photo.DrawToSurface(*surface, mapping, 0);
            mapping.SetAngle(90);
            photo.DrawForPrint(*surface, mapping);
        }
        (void)photo.VisibleBox();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    const size_t kindLength = std::strlen(kMMScriptKindName);
    if (size >= kindLength && std::memcmp(data, kMMScriptKindName, kindLength) == 0) {
        DrawPictures(data, size);
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    ReadPhotos(bytes, false);
    ReadPhotos(bytes, true);
    return 0;
}
