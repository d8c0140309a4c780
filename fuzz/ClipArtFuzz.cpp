// Fuzz target of the vector clip-art reader and drawer: the bytes are a
// drawing's word stream as a blob holds it (whole 32-bit words, lowest byte
// first; bytes past the last whole word are dropped, as loading drops them).
// The stream is grabbed with and without layer bounds, then drawn into a
// small 32-bit image: without an info, with the grabbed info (its first
// layer switched off, its colour layers recoloured) in a turn and flips
// chosen by the input's length, and repeated into two placed boxes of its
// first layer. The same words are read once more with every word's bytes
// reversed, as a "MM" blob file gives them. The parser and both grabbers
// must agree on whether the stream reads, and no drawing may leave the
// image's context with another fill mode or a saved state.

#include "project/AIDrawer.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kSide = 48;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ClipArtFuzz: %s\n", what);
        std::abort();
    }
}

void DrawAll(const AIWords& words, size_t size) {
    const bool parses = AIParser(words).Parse();
    std::unique_ptr<AIInfo> info = GrabAIInfo(words, true);
    std::unique_ptr<AIInfo> plain = GrabAIInfo(words, false);
    Check((info != nullptr) == parses && (plain != nullptr) == parses, "the grabbers and the parser disagree");

    std::vector<uint32_t> pixels(kSide * kSide, 0xFF000000u);
    auto context = plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), kSide, kSide, kSide * 4, 32});
    Check(context != nullptr, "no context");
    context->SetFillMode(plat::FillMode::kAlternate);
    const UUBox target(2, 3, kSide - 4, kSide - 1);
    const int32_t rotation = static_cast<int32_t>(size % 4) * 90;
    const bool horizFlip = (size & 4) != 0;
    const bool vertFlip = (size & 8) != 0;

    AIDrawer(words, nullptr).Draw(*context, target, 0, false, false);
    if (info != nullptr) {
        if (info->Layers().Count() > 0) info->SetLayerEnabled(info->Layers().Front().fName, false);
        for (int32_t i = 0; i < info->ColorLayerCount(); ++i)
            info->ColorLayerAt(i).SetColorOrDefault(i % 2 == 0 ? MMColor() : MMColor::MMColorFromRGB(9, 8, 7));
        info->BumpLayerCounters();
        AIDrawer(words, info.get()).Draw(*context, target, rotation, horizFlip, vertFlip);

        // Two elements of the first layer, placed; the layer's name is its
        // number when it has one.
        const long number = info->Layers().Count() > 0 ? std::strtol(info->Layers().Front().fName, nullptr, 10) : 0;
        const auto layerNumber = static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
        const UUBox boxes[] = {UUBox(0, 0, 10, 10), UUBox(20, 5, 30, 25), UUBox(0, 0, 30, 30)};
        info->SetPlacement(boxes, 2, layerNumber);
        AIDrawer(words, info.get()).Draw(*context, target, rotation, false, false);
        info->SetPlacement(nullptr, 0, 0);
    }
    Check(context->SetFillMode(plat::FillMode::kAlternate) == plat::FillMode::kAlternate,
          "the drawing changed the fill mode");
    Check(!context->RestoreState(), "the drawing left a saved state behind");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t count = size / 4;
    // An exact-size block, so that any read past the words is seen.
    std::unique_ptr<int32_t[]> words(new int32_t[count > 0 ? count : 1]);
    if (count > 0) std::memcpy(words.get(), data, count * 4);
    const AIWords stream{count > 0 ? words.get() : nullptr, static_cast<int32_t>(count)};
    DrawAll(stream, size);

    // As a "MM" file gives the same bytes.
    for (size_t i = 0; i < count; ++i) {
        const auto w = static_cast<uint32_t>(words[i]);
        words[i] = static_cast<int32_t>((w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24));
    }
    DrawAll(stream, size);
    return 0;
}
