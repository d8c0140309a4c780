#pragma once
// Shared by the transition tests: a hand-driven engine clock that can watch
// every reading, two pattern images (an old one shown on a stage control and
// a new one in 32 or 8 bits), and the comparison of what the control shows
// with them.
//
// Threads: the test's own thread, which is the UI thread of the test program
// (run under testsupport::RunGuiTests). The clock is process-wide while a
// fixture lives; the fixture puts the real clock and the class-wide
// transition settings back when it ends.

#include "engine/MMSurface.h"
#include "engine/MMTransitionEffect.h"
#include "engine/tests/StageFixture.h"
#include "platform/Clock.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace transitionfixture {

// The hand clock: each reading first calls gOnRead (when set), then answers
// the time and advances it by gStep.
inline std::atomic<uint32_t> gNow{0};
inline std::atomic<uint32_t> gStep{0};
inline std::function<void()> gOnRead;
inline uint32_t HandClock() {
    if (gOnRead) gOnRead();
    return gNow.fetch_add(gStep.load());
}

// 0xRRGGBB of the old and the new pattern at (x, y): neighbours differ.
inline uint32_t OldColour(int32_t x, int32_t y) {
    return (uint32_t((x * 3 + y) & 255) << 16) | (uint32_t((y * 7) & 255) << 8) | 0x40u;
}
inline uint32_t NewColour(int32_t x, int32_t y) {
    return (uint32_t((x * 5 + 100) & 255) << 16) | (uint32_t((x + y * 3) & 255) << 8) | uint32_t((x ^ y) & 255);
}

// The palette of the 8-bit image: distinct colours, none black.
inline MMPalette256 NewPalette() {
    MMPalette256 palette{};
    for (int i = 0; i < MMPalette256::kEntries; ++i)
        palette.fEntries[i] = MMRGB::MMRGBFromValues(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                                     static_cast<uint8_t>((i * 37 + 1) | 1));
    return palette;
}
inline uint8_t NewIndex(int32_t x, int32_t y) { return static_cast<uint8_t>((x + 3 * y) & 255); }

// 0xRRGGBB of a pixel of a 32-, 24- or 8-bit drawing surface (8-bit through
// its palette).
inline uint32_t ColourAt(const MMDrawingSurface& surface, int32_t x, int32_t y) {
    MMBitmap image;
    EXPECT_TRUE(surface.GetBitmap(image));
    const uint8_t* p = image.PixelAddress(x, y);
    if (image.fBitsPerPixel == 8) {
        const MMRGB& e = surface.Palette().fEntries[p[0]];
        return uint32_t{e.fRed} << 16 | uint32_t{e.fGreen} << 8 | e.fBlue;
    }
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// A control of kWidth x kHeight showing the old pattern; the new pattern in
// a 32-bit and an 8-bit image of the same bounds. The clock is the hand
// clock (1000, one millisecond a reading), the time limit out of reach so
// that effects run to their end, the measurements fresh.
class TransitionTest : public stagefixture::ShownControlTest {
protected:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 120;
    static constexpr UUBox kBounds = UUBox(0, 0, kWidth, kHeight);

    TransitionTest() : ShownControlTest(kBounds, plat::Box{0, 0, kWidth + 40, kHeight + 40}) {
        fOld = MMMakeOffscreenSurface(32, kBounds, MMPalette256{});
        fNew32 = MMMakeOffscreenSurface(32, kBounds, MMPalette256{});
        fNew8 = MMMakeOffscreenSurface(8, kBounds, NewPalette());
        Paint(*fOld, OldColour);
        Paint(*fNew32, NewColour);
        MMBitmap image;
        fNew8->GetBitmap(image);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) *image.PixelAddress(x, y) = NewIndex(x, y);
        fSurface.CopyFrom(*fOld, kBounds);

        gNow = 1000;
        gStep = 1;
        gOnRead = nullptr;
        plat::SetMillisecondSourceForTesting(HandClock);
        MMTransitionEffect::ResetMeasurements();
        fTimeLimit = MMTransitionEffect::sDefaultTimeLimit;
        MMTransitionEffect::sDefaultTimeLimit = 1 << 30;
    }
    ~TransitionTest() override {
        gOnRead = nullptr;
        plat::SetMillisecondSourceForTesting(nullptr);
        MMTransitionEffect::ResetMeasurements();
        MMTransitionEffect::sDefaultTimeLimit = fTimeLimit;
    }

    // Paints a 24- or 32-bit surface with the pattern.
    static void Paint(WinMMOffscreenSurface& surface, uint32_t (*colour)(int32_t, int32_t)) {
        MMBitmap image;
        surface.GetBitmap(image);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                uint8_t* p = image.PixelAddress(x, y);
                const uint32_t c = colour(x, y);
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c >> 16);
                if (image.fBitsPerPixel == 32) p[3] = 0;
            }
        }
    }

    // What the control shows, 0xRRGGBB row after row.
    std::vector<uint32_t> ShownPixels() {
        testsupport::Drain();
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        if (!plat::GrabWindowPixels(fControl.Handle(), pixels, width, height) || width != kWidth ||
            height != kHeight) {
            ADD_FAILURE() << "the control's pixels could not be read";
            return std::vector<uint32_t>(size_t{kWidth} * kHeight, 0xDEADBEEFu);
        }
        for (uint32_t& p : pixels) p &= 0xFFFFFFu;
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }

    // The pixels that differ from the new image inside the box and from the
    // old one outside it.
    int Mismatches(const MMDrawingSurface& newImage, const UUBox& box) {
        const std::vector<uint32_t> shown = ShownPixels();
        int wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t expected =
                    box.Contains(UUPoint(x, y)) ? ColourAt(newImage, x, y) : OldColour(x, y);
                wrong += At(shown, x, y) != expected;
            }
        }
        return wrong;
    }

    UUOwned<WinMMOffscreenSurface> fOld;
    UUOwned<WinMMOffscreenSurface> fNew32;
    UUOwned<WinMMOffscreenSurface> fNew8;
    int32_t fTimeLimit = 0;
};

} // namespace transitionfixture
