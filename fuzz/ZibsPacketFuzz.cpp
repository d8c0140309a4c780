// Fuzz target: edition Zibs' packets holding CDib pictures.
//
// The input is read as a stream of packets, in both byte orders: each is
// offered to the packet factory (no kind registered: it must leave the stream
// where it was), then read as a CDib packet until the stream ends or fails.
// A CDib that reads must keep its promises (a valid header whose block size
// is its block's) and must write a packet that reads back to the same
// picture and settings; it is then turned, mirrored and drawn into small
// 8-bit and 32-bit surfaces. The sanitizers see any byte read or written out
// of bounds, and the inflated size is capped before anything is allocated.
//
// Seeds (corpus/zibs-packet/, made by hand from the packet layout with a
// small script): pictures of 1, 4, 8, 24 and 32 bits, an empty picture, two
// packets in a row, an end marker, and damaged ones: a count that differs
// from the header's block size, a stream cut short, a header of 41 bytes, a
// total length beyond the stream, a block reaching past its packet.

#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "zibs/BasePacket.h"
#include "zibs/CDib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "packet reader broke its promise: %s\n", promise);
        std::abort();
    }
}

void Exercise(zibs::CDib& dib) {
    Check(zibs::IsValidDibHeader(dib.Header()), "a valid header");
    Check(static_cast<size_t>(zibs::DibBlockSize(dib.Header())) <= dib.BlockSize(), "a whole block");
    FSGrowableMemory out(256, 4096);
    const int32_t written = dib.Write(out);
    Check(written == out.Size(), "a packet of its written size");
    out.Seek(0, kUUSeekBegin);
    zibs::CDib again;
    Check(again.Read(out), "what was read reads again");
    Check(again.Brightness() == dib.Brightness() && again.Contrast() == dib.Contrast(), "settings kept");
    Check(std::memcmp(again.Header(), dib.Header(), static_cast<size_t>(zibs::DibBlockSize(dib.Header()))) == 0,
          "pixels kept");
    if (int64_t{dib.Width()} * dib.Height() > 1 << 20) return;
    dib.Rotate(90);
    dib.MirrorHorizontal();
    dib.Rotate(180);
    for (int depth : {8, 32}) {
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(depth, zibs::Box(0, 0, 13, 7), MMPalette256{});
        if (surface.IsSet()) dib.DrawTo(*surface, zibs::Box(-3, 1, 11, 9));
    }
}

void ReadAll(std::vector<uint8_t>& bytes, bool swapped) {
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetSwapBytes(swapped);
    for (int packets = 0; packets < 16 && stream.IsGood() && stream.Tell() < static_cast<int32_t>(bytes.size());
         ++packets) {
        const int32_t start = stream.Tell();
        Check(zibs::BasePacket::Create(stream) == nullptr, "no kind is made");
        if (!stream.IsGood()) break;
        Check(stream.Tell() == start, "the factory leaves the stream at the packet");
        zibs::CDib dib;
        const bool read = dib.Read(stream);
        if (read && dib.HasPicture()) Exercise(dib);
        if (!read) Check(!dib.HasPicture(), "a refused packet gives no picture");
        if (stream.IsGood()) Check(stream.Tell() > start, "reading moves forward");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ReadAll(bytes, false);
    ReadAll(bytes, true);
    return 0;
}
