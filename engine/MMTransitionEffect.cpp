/*
 * Brings a new image from a source surface onto a control surface, either at once or in timed
 * steps, with palette changes on the way. Run stores the surfaces and start time, applies the
 * palette and calls Perform; a false result makes it copy the whole box, so a step routine may
 * give up at any point. The step routines copy parts of the box and call Pace after each step,
 * which waits for the step's due time or reports that the time limit has passed. Step sizes come
 * from speed measurements shared by all effects: Cut times copies, and the first push times
 * scrolls.
 */
#include "engine/MMTransitionEffect.h"

#include "engine/MMStageControl.h"
#include "engine/MMSurface.h"
#include "platform/Clock.h"
#include "platform/DrawContext.h"
#include "platform/Window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

// Both defaults are in milliseconds and are read by the constructor, so a change reaches effects
// built afterwards, not existing ones.
int32_t MMTransitionEffect::sDefaultDuration = 1500;
int32_t MMTransitionEffect::sDefaultTimeLimit = 3000;

// Area in pixels of the largest copy a cut has timed; a cut measures again only when its box is
// larger than this.
int64_t MMTransitionEffect::sLargestCopyArea = 0;
// Milliseconds per 100000 pixels copied. At 150, a 640 x 480 box (307200 pixels) is estimated at
// 460 ms.
int32_t MMTransitionEffect::sCopyCost = 150;
// Milliseconds for 1000 copies of one pixel, which is the same number as microseconds of fixed
// cost per copy.
int32_t MMTransitionEffect::sCopyOverhead = 150;
bool MMTransitionEffect::sCopyOverheadToMeasure = true;
// Milliseconds the measured push took, with sScrollCount the scrolls it made in that time. Zero
// means not yet timed and makes ScrollStep begin a measurement.
int32_t MMTransitionEffect::sScrollTime = 0;
int32_t MMTransitionEffect::sScrollCount = 0;
// Set while a push is being timed. Pace then stops waiting, as waits would count as scrolling
// time.
bool MMTransitionEffect::sScrollMeasuring = false;

namespace {

// Milliseconds since `start` on the engine clock, across its wrap.
uint32_t Elapsed(uint32_t start) { return plat::Milliseconds() - start; }

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Rounds up for a non-negative a and a positive b: 10 / 3 gives (10 + 2) / 3 = 4.
int32_t CeilDiv(int64_t a, int64_t b) { return ClampToInt32((a + b - 1) / b); }

// The tap masks of the dissolve register by total bit count: each runs a
// right-shifting Galois register through all non-zero values of that many
// bits.
constexpr uint32_t kTapMasks[MMDissolveSequence::kMaxBits + 1] = {
    0,          0,          0x3,        0x6,        0xC,        0x14,       0x30,       0x60,       0xB8,
    0x110,      0x240,      0x500,      0xCA0,      0x1B00,     0x3500,     0x6000,     0xB400,     0x12000,
    0x20400,    0x72000,    0x90000,    0x140000,   0x300000,   0x420000,   0xD80000,   0x1200000,  0x3880000,
    0x7200000,  0x9000000,  0x14000000, 0x32800000, 0x48000000, 0xA3000000,
};

// The dither rectangles of one 32 x 32 tile, pass by pass: size bytes
// (width / 2 in the high nibble, height / 2 in the low one) and offset bytes
// (x / 2, y / 2 likewise). Together the 80 rectangles tile the 32 x 32 tile
// exactly once.
constexpr int32_t kDitherPasses = 80;
// Entry i here belongs with entry i of kDitherOffsets, so a reordering must be made in both
// tables.
constexpr uint8_t kDitherSizes[kDitherPasses] = {
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 18, 33, 18, 18, 18, 33,
    18, 18, 34, 34, 34, 34, 34, 34, 34, 34, 50, 50, 35, 50, 35, 35, 35, 35, 51, 51,
    51, 51, 35, 50, 35, 50, 50, 50, 50, 50, 34, 34, 34, 34, 34, 34, 34, 34, 18, 33,
    33, 33, 18, 33, 33, 18, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,
};
constexpr uint8_t kDitherOffsets[kDitherPasses] = {
    48,  201, 12,  71,  177, 108, 237, 130, 7,   214, 36,  173, 211, 104, 248, 63,  134, 180, 240, 50,
    218, 112, 40,  138, 100, 238, 75,  3,   126, 53,  120, 14,  182, 64,  205, 227, 72,  234, 131, 26,
    0,   170, 93,  192, 21,  158, 86,  124, 51,  128, 8,   61,  98,  196, 150, 216, 178, 230, 105, 13,
    146, 169, 5,   210, 107, 10,  82,  168, 45,  55,  189, 122, 253, 215, 220, 242, 49,  85,  35,  176,
};

// The dither order's fixed first and last values; the others follow in a
// fixed scattered order between them.
constexpr uint16_t kDitherHead[] = {41, 2083, 2238, 1924, 2785, 3436, 3286, 686, 2386, 3984};
// Head and tail values must be distinct and below kDitherOrderSize. A repeated value would leave
// one more in the middle list, and DitherOrder would then write past the end of its array.
constexpr uint16_t kDitherTail[] = {302, 455, 1801, 4018};

// The most rows RandomRows shuffles.
constexpr int32_t kMaxRandomRows = 480;

} // namespace

// --- Bit count and dissolve sequence -------------------------------------------------------------

int32_t MMBitCount(int64_t v) {
    // Counts the bits up to the highest one set: 4 and 5 both give 3. Zero and negative values
    // give 0.
    int32_t bits = 0;
    for (; v > 0; v >>= 1) ++bits;
    return bits;
}

uint32_t MMDissolveSequence::TapMask(int32_t bitCount) {
    return bitCount >= 0 && bitCount <= kMaxBits ? kTapMasks[bitCount] : 0;
}

// The register holds the row in its low fYBitCount bits and the column above them. A 3 x 2 grid
// needs 2 + 2 bits, hence the mask for 4 bits. Because a bit count is rounded up to cover the
// size, some register values lie outside the grid and are skipped.
MMDissolveSequence::MMDissolveSequence(int32_t width, int32_t height)
    : fWidth(width), fHeight(height), fYBitCount(MMBitCount(height)) {
    // Shifting a 32-bit value by 32 is undefined, so a full-width row count gets its mask
    // directly.
    fYMask = fYBitCount >= 32 ? UINT32_MAX : (uint32_t{1} << fYBitCount) - 1;
    fTapMask = TapMask(MMBitCount(width) + fYBitCount);
    Reset();
}

// Leaves the register on the first cell inside the grid, so that Next can return a cell without
// searching first. With a height of 1 the start value 1 means row 1, which is outside, and
// stepping begins here.
void MMDissolveSequence::Reset() {
    fRegister = 1;
    fDone = 0;
    // An empty grid has no cell to visit; a grid beyond the tap table would
    // never bring the register back to 1.
    if (fWidth <= 0 || fHeight <= 0 || !IsUsable()) {
        fDone = 1;
        return;
    }
    while (!Inside() && !IsDone()) Step();
}

// One step of the Galois register: shift right, and apply the tap mask if a 1 fell out. The cycle
// has closed when the value is 1 again, the value Reset started from.
void MMDissolveSequence::Step() {
    const uint32_t low = fRegister & 1;
    fRegister >>= 1;
    if (low) fRegister ^= fTapMask;
    fDone = fRegister == 1;
}

// Returns the current cell and then moves to the next one inside, so IsDone already turns true
// with the last cell handed out; callers test it before each call. A 3 x 2 grid gives (0,1),
// (1,1), (2,1), (2,0), (1,0). Cell (0,0) would need the register value 0, which does not occur, so
// a user of the sequence must cover that cell some other way.
UUPoint MMDissolveSequence::Next() {
    const UUPoint cell(static_cast<int32_t>(fYBitCount >= 32 ? 0 : fRegister >> fYBitCount),
                       static_cast<int32_t>(fRegister & fYMask));
    if (!IsDone()) {
        do {
            Step();
        } while (!Inside() && !IsDone());
    }
    return cell;
}

bool MMDissolveSequence::Inside() const {
    const uint32_t x = fYBitCount >= 32 ? 0 : fRegister >> fYBitCount;
    const uint32_t y = fRegister & fYMask;
    // The casts to unsigned rely on positive sizes; Reset marks an empty grid done before it gets
    // here.
    return x < static_cast<uint32_t>(fWidth) && y < static_cast<uint32_t>(fHeight);
}

// --- Transition effect -----------------------------------------------------------------------------

void MMTransitionEffect::ResetMeasurements() {
    // These values repeat the initialisers of the static members above; the two lists must be kept
    // the same.
    sLargestCopyArea = 0;
    sCopyCost = 150;
    sCopyOverhead = 150;
    sCopyOverheadToMeasure = true;
    sScrollTime = 0;
    sScrollCount = 0;
    sScrollMeasuring = false;
}

MMTransitionEffect::MMTransitionEffect() : fDuration(sDefaultDuration), fTimeLimit(sDefaultTimeLimit) {}

// Pace measures both the due times and the time limit from this moment.
void MMTransitionEffect::Begin(MMControlSurface* destination, MMSurface* source) {
    fDestination = destination;
    fSource = source;
    fStartTime = plat::Milliseconds();
}

void MMTransitionEffect::Run(MMControlSurface* destination, MMSurface* source, const UUBox& box,
                             const MMPalette256* palette) {
    // Without both surfaces nothing happens at all, not even the palette change.
    if (destination == nullptr || source == nullptr) return;
    Begin(destination, source);
    ApplyPalette(palette);
    MMSurfaceUse useDestination(*destination);
    MMSurfaceUse useSource(*source);
    // The effect would run at the highest thread priority so that its steps
    // land on time; there is no portable way to raise a thread's priority
    // here, so this stays a hint and the stage thread runs at its own.
    if (!Perform(box)) CopyBox(box);
}

// The base effect has no steps of its own: false sends Run to its plain copy. An override returns
// true only if the box needs no further copy.
bool MMTransitionEffect::Perform(const UUBox&) { return false; }

// Waits until step i of n is due, counted from the start of the effect, so a slow step is made up
// for by shorter waits later. Returns false once the time limit has passed, and the caller then
// stops stepping.
bool MMTransitionEffect::Pace(int32_t i, int32_t n) {
    if (static_cast<int64_t>(Elapsed(fStartTime)) > fTimeLimit) return false;
    // Tested after the time limit, so even a measuring push is cut off when it takes too long.
    if (sScrollMeasuring) return true;
    if (n <= 0) return true;
    // With 1500 ms and 24 steps, step 1 is due at 62 ms and step 24 at 1500 ms. The product is
    // taken in 64 bits because step counts can be large.
    const int64_t due = int64_t{i} * fDuration / n;
    // Spins rather than sleeps: a sleep's granularity would put the steps
    // late.
    while (static_cast<int64_t>(Elapsed(fStartTime)) < due) {
    }
    return true;
}

void MMTransitionEffect::CopyBox(const UUBox& box) {
    if (fDestination && fSource) fDestination->CopyFrom(*fSource, box);
}

void MMTransitionEffect::FillBlackBox(const UUBox& box) {
    if (fDestination) fDestination->FillBlack(box);
}

// Passes on the surface's answer, which Push collects to decide whether the box must be copied
// afresh. The count is kept only during a measurement, as it is the other half of sScrollTime.
bool MMTransitionEffect::ScrollBy(const UUBox& box, int32_t dx, int32_t dy) {
    if (fDestination == nullptr) return false;
    const bool exact = fDestination->ScrollBox(box, dx, dy);
    if (sScrollMeasuring) ++sScrollCount;
    return exact;
}

void MMTransitionEffect::ApplyPalette(const MMPalette256* palette) {
    if (palette == nullptr || fDestination == nullptr) return;
    plat::DrawContext* dc = fDestination->DC();
    if (dc == nullptr) return;
    plat::PaletteEntry entries[plat::kPaletteSize];
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        const MMRGB& e = palette->fEntries[i];
        // The values are given by position, so they depend on the order in which PaletteEntry
        // declares its members.
        entries[i] = plat::PaletteEntry{e.fBlue, e.fGreen, e.fRed, 0};
    }
    dc->SetPalette(entries);
}

// --- Cut ------------------------------------------------------------------------------------

bool MMTransitionCut::Perform(const UUBox& box) {
    const int64_t area = box.Area();
    // The recorded area starts at 0, so an area that passes this test is positive and can be
    // divided by. Large boxes are preferred because the clock counts whole milliseconds.
    if (area > sLargestCopyArea) {
        const uint32_t start = plat::Milliseconds();
        CopyBox(box);
        // For example, 30 ms for 307200 pixels gives 3000000 / 307200 = 9, rounded down.
        sCopyCost = ClampToInt32(int64_t{Elapsed(start)} * 100000 / area);
        sLargestCopyArea = area;
    } else {
        CopyBox(box);
    }

    // Done once, after the picture is already up. The pixel copied 1000 times is the box's own
    // corner, so the repeats show no change.
    if (sCopyOverheadToMeasure) {
        const UUBox pixel = UUBox::UUBoxBaseFromPointAndSize(box.TopLeft(), UUDelta(1, 1));
        const uint32_t start = plat::Milliseconds();
        for (int i = 0; i < 1000; ++i) CopyBox(pixel);
        // At least 1, since the step calculations divide by this value.
        sCopyOverhead = std::max(1, ClampToInt32(Elapsed(start)));
        sCopyOverheadToMeasure = false;
    }
    return true;
}

// --- Cut through black -------------------------------------------------------------------------

void MMTransitionEffect::CutThroughBlack(MMControlSurface* destination, MMSurface* source, const UUBox& box,
                                         const MMPalette256* palette) {
    // Black appears only when a palette comes with the image: the old picture is covered before
    // the colours change, so it is not seen in the new ones. Without a palette this is a plain
    // copy. No step is paced.
    if (destination == nullptr || source == nullptr) return;
    Begin(destination, source);
    MMSurfaceUse useDestination(*destination);
    MMSurfaceUse useSource(*source);
    if (palette) {
        FillBlackBox(box);
        ApplyPalette(palette);
    }
    CopyBox(box);
}

// --- Step sizes ----------------------------------------------------------------------------------

namespace {

// A box from 64-bit edges, cut to `within` (so that it always fits the
// coordinate range).
UUBox CutBox(int64_t left, int64_t top, int64_t right, int64_t bottom, const UUBox& within) {
    left = std::max<int64_t>(left, within.fLeft);
    top = std::max<int64_t>(top, within.fTop);
    right = std::min<int64_t>(right, within.fRight);
    bottom = std::min<int64_t>(bottom, within.fBottom);
    // A part wholly outside would come out with its edges reversed; it is collapsed to an empty
    // box instead. A cell at 1024..1040 in a box ending at 640 becomes 1024..1024.
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    return UUBox(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom));
}

} // namespace

// Milliseconds of the duration left over once the copying of the box's pixels is paid for: 1500 -
// 460 = 1040 for 640 x 480 at the starting cost. The result may be negative, and callers treat
// that as no time to spare.
int64_t MMTransitionEffect::Budget(const UUBox& box) const {
    const int64_t area = std::max<int64_t>(0, box.Area());
    int64_t cost = 0;
    // An overflowing product counts as the greatest possible cost, which drives the budget far
    // below zero.
    if (__builtin_mul_overflow(area, int64_t{std::max(0, sCopyCost)}, &cost)) cost = INT64_MAX;
    return int64_t{fDuration} - cost / 100000;
}

// Width in pixels of one wipe strip, from the number of copies whose fixed cost fits the budget.
// With 1040 ms and 5000 microseconds per copy, 208 copies fit, and a size of 640 gives strips of
// 640 / 208 = 3. When fewer than two fit, the whole size is one strip.
int32_t MMTransitionEffect::WipeStep(const UUBox& box, int32_t size) const {
    const int64_t budget = Budget(box);
    if (budget < 1) return size;
    const int64_t copies = budget * 1000 / std::max(1, sCopyOverhead);
    if (copies > size) return 1;
    if (copies < 2) return size;
    return static_cast<int32_t>(size / copies);
}

// Counts copies, not zoom steps, and may return 0 when a single copy exceeds the budget.
int32_t MMTransitionEffect::ZoomSteps(const UUBox& box, int32_t n) const {
    const int64_t budget = Budget(box);
    if (budget < 1) return 1;
    return ClampToInt32(std::min<int64_t>(budget * 1000 / std::max(1, sCopyOverhead), n));
}

// Pixels to move per scroll. When it starts a measurement, the caller must end it with
// EndScrollMeasure or clear sScrollMeasuring, or later effects would run without waiting.
int32_t MMTransitionEffect::ScrollStep(const UUBox& box, int32_t size) {
    if (sScrollTime == 0) {
        // Never timed: this push measures, at steps of 2 and without waiting.
        sScrollMeasuring = true;
        sScrollCount = 0;
        fScrollMeasureStart = plat::Milliseconds();
        return 2;
    }
    // Scrolls that fit the budget at the measured speed. With 320 scrolls in 1280 ms and a budget
    // of 1040 ms, 260 fit; a size of 640 then needs steps of 3, which the rounding below makes 4.
    const int64_t scrolls = int64_t{sScrollCount} * Budget(box) / sScrollTime;
    // The full size stands when fewer than two scrolls fit, and Push refuses a step that large.
    int64_t step = size;
    if (scrolls > size)
        step = 1;
    else if (scrolls >= 2)
        step = (int64_t{size} + scrolls - 1) / scrolls;
    // Copies through the display's drawing library (a palette display and a
    // direct-colour source) want whole groups of 4 pixels.
    const bool drawDib = fSource && fDestination && fSource->PixelFormat() != 0 && fDestination->PixelFormat() == 0;
    if (step > 2 || drawDib) step = (step + 3) / 4 * 4;
    return ClampToInt32(step);
}

// Does nothing outside a measurement. If the push took less than one clock tick, the time stays 0
// and the next push measures again.
void MMTransitionEffect::EndScrollMeasure() {
    if (!sScrollMeasuring) return;
    sScrollTime = ClampToInt32(Elapsed(fScrollMeasureStart));
    sScrollMeasuring = false;
}

// --- Wipes and pushes ----------------------------------------------------------------------------

bool MMTransitionEffect::Wipe(const UUBox& box, bool vertical, bool fromFar) {
    // The axis comes from vertical; fromFar starts at the right or bottom edge instead of the left
    // or top.
    const int32_t size = vertical ? box.Height() : box.Width();
    if (size <= 0) return true;
    const int32_t strip = std::max(1, WipeStep(box, size));
    // Rounded up so that a remainder gets its own strip: 640 in strips of 3 makes 214, the last
    // one pixel wide.
    const int32_t strips = CeilDiv(size, strip);
    for (int32_t k = 0; k < strips; ++k) {
        // Pixels near .. far from the starting edge; the last strip is cut
        // to the box.
        const int64_t nearEnd = int64_t{k} * strip;
        const int64_t farEnd = std::min<int64_t>(size, nearEnd + strip);
        UUBox part = box;
        if (!vertical && !fromFar)
            part = CutBox(box.fLeft + nearEnd, box.fTop, box.fLeft + farEnd, box.fBottom, box);
        else if (!vertical)
            part = CutBox(box.fRight - farEnd, box.fTop, box.fRight - nearEnd, box.fBottom, box);
        else if (!fromFar)
            part = CutBox(box.fLeft, box.fTop + nearEnd, box.fRight, box.fTop + farEnd, box);
        else
            part = CutBox(box.fLeft, box.fBottom - farEnd, box.fRight, box.fBottom - nearEnd, box);
        CopyBox(part);
        // Paced with k + 1, so the last strip is followed by a wait to the end of the full
        // duration.
        if (!Pace(k + 1, strips)) return false;
    }
    return true;
}

bool MMTransitionEffect::WipeFromLeft(const UUBox& box) { return Wipe(box, false, false); }
bool MMTransitionEffect::WipeFromRight(const UUBox& box) { return Wipe(box, false, true); }
bool MMTransitionEffect::WipeFromTop(const UUBox& box) { return Wipe(box, true, false); }
bool MMTransitionEffect::WipeFromBottom(const UUBox& box) { return Wipe(box, true, true); }

// Here forward is 1 for a move to the right or down and -1 for left or up. The result is true only
// if each scroll was exact and the push stayed in time; otherwise Run repairs the picture with a
// full copy.
bool MMTransitionEffect::Push(const UUBox& box, bool vertical, int32_t forward) {
    if (fDestination == nullptr || fSource == nullptr) return false;
    const int32_t size = vertical ? box.Height() : box.Width();
    if (size <= 0) return true;
    const int32_t step = ScrollStep(box, size);
    // Steps this coarse are refused, and the image is left to Run's copy. For a size of 640 that
    // means 320 or more.
    if (step < 1 || step >= size / 2) {
        // Nothing was scrolled: a measuring run just begun is dropped, so
        // that the next push measures.
        sScrollMeasuring = false;
        sScrollCount = 0;
        return false;
    }
    bool exact = true;
    bool inTime = true;
    int32_t covered = 0;
    while (covered < size) {
        // The last step is shortened to what is left, so covered ends exactly at size.
        const int32_t part = std::min(step, size - covered);
        covered += part;
        // The old image moves away from the entry edge; the uncovered strip
        // there shows the next part of the new image, taken from its far end
        // so that the new image slides in.
        const int32_t move = forward * part;
        // An inexact scroll does not stop the movement; it is remembered for the result.
        if (!ScrollBy(box, vertical ? 0 : move, vertical ? move : 0)) exact = false;
        UUBox strip = box;
        UUPoint from = box.TopLeft();
        if (!vertical && forward > 0) {
            strip.fRight = box.fLeft + part;
            // In a box from 0 to 640 with steps of 4, the first strip at 0..4 shows source columns
            // 636..640. The next scroll moves those to 4..8, and 632..636 are drawn beside them.
            from.fX = box.fRight - covered;
        } else if (!vertical) {
            strip.fLeft = box.fRight - part;
            // Entering from the right, the strip stays at 636..640 while the source start goes 0,
            // 4, 8 and so on.
            from.fX = box.fLeft + covered - part;
        } else if (forward > 0) {
            strip.fBottom = box.fTop + part;
            from.fY = box.fBottom - covered;
        } else {
            strip.fTop = box.fBottom - part;
            from.fY = box.fTop + covered - part;
        }
        fDestination->CopyFromTo(*fSource, from, strip);
        // Paced by pixels covered rather than by steps, so a short last step gets a matching short
        // wait.
        if (!Pace(covered, size)) {
            inTime = false;
            break;
        }
    }
    // Reached also after running out of time, so that a measurement is closed on both ways out of
    // the loop.
    EndScrollMeasure();
    return inTime && exact;
}

bool MMTransitionEffect::PushFromLeft(const UUBox& box) { return Push(box, false, 1); }
bool MMTransitionEffect::PushFromTop(const UUBox& box) { return Push(box, true, 1); }
bool MMTransitionEffect::PushFromRight(const UUBox& box) { return Push(box, false, -1); }
bool MMTransitionEffect::PushFromBottom(const UUBox& box) { return Push(box, true, -1); }

// --- Zoom, blinds, rows, cells -------------------------------------------------------------------

bool MMTransitionEffect::ZoomOpen(const UUBox& box) {
    // A step takes up to four copies, and moving each side one pixel at a time takes half the
    // width in steps; twice the width is therefore the most copies worth making. For 640 that is
    // 1280 copies, or 320 steps.
    const int32_t n = ZoomSteps(box, ClampToInt32(int64_t{box.Width()} * 2));
    // Fewer than 12 copies would give under three steps, too few for a zoom.
    if (n <= 11) return false;
    const int32_t steps = n / 4;
    const UUPoint centre = box.Center();
    // Each side at i / steps of its way from the centre.
    auto at = [steps](int32_t middle, int32_t edge, int32_t i) {
        // At i equal to steps the division is exact and gives the box's own edge, so the last step
        // reaches the full box.
        return int64_t{middle} + (int64_t{edge} - middle) * i / steps;
    };
    UUBox previous = UUBox::UUBoxBaseZero();
    for (int32_t i = 1; i <= steps; ++i) {
        const UUBox current = CutBox(at(centre.fX, box.fLeft, i), at(centre.fY, box.fTop, i),
                                     at(centre.fX, box.fRight, i), at(centre.fY, box.fBottom, i), box);
        // The first step has no previous box to leave out, so it is copied whole.
        if (i == 1) {
            if (current.IsNotEmpty()) CopyBox(current);
        } else {
            // The four parts of this box outside the previous one.
            const UUBox parts[] = {
                UUBox(current.fLeft, current.fTop, current.fRight, previous.fTop),
                UUBox(current.fLeft, previous.fTop, previous.fLeft, previous.fBottom),
                UUBox(previous.fRight, previous.fTop, current.fRight, previous.fBottom),
                UUBox(current.fLeft, previous.fBottom, current.fRight, current.fBottom),
            };
            for (const UUBox& part : parts)
                if (part.IsNotEmpty()) CopyBox(part);
        }
        // The next step copies only the ring around this box, so pixels already shown are not
        // copied again.
        previous = current;
        if (!Pace(i, steps)) return false;
    }
    return true;
}

bool MMTransitionEffect::Blinds(const UUBox& box) {
    constexpr int32_t kPasses = 24;
    for (int32_t i = 0; i < kPasses; ++i) {
        // Pass i shows row i and each 24th row after it. A box of 480 rows gets 20 rows per pass,
        // and the 24 passes together cover it without repeats.
        for (int64_t y = int64_t{box.fTop} + i; y < box.fBottom; y += kPasses)
            CopyBox(CutBox(box.fLeft, y, box.fRight, y + 1, box));
        if (!Pace(i, kPasses)) return false;
    }
    return true;
}

bool MMTransitionEffect::RandomRows(const UUBox& box) {
    const int32_t rows = box.Height();
    // The order array has a fixed size, so a taller box is refused and Run copies it at once.
    if (rows > kMaxRandomRows) return false;
    if (rows <= 0) return true;
    std::array<int32_t, kMaxRandomRows> order{};
    std::iota(order.begin(), order.begin() + rows, 0);
    // A Fisher-Yates shuffle: the last open slot is swapped with a random one at or below it. Each
    // row number stays in the list exactly once, so no row is missed.
    for (int32_t n = rows; n >= 1; --n) std::swap(order[static_cast<size_t>(n - 1)], order[std::rand() % n]);
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t y = box.fTop + order[static_cast<size_t>(k)];
        CopyBox(UUBox(box.fLeft, y, box.fRight, y + 1));
        if (!Pace(k + 1, rows)) return false;
    }
    return true;
}

bool MMTransitionEffect::CellDissolve(const UUBox& box) {
    constexpr int32_t kCell = 16;
    const uint16_t* order = DitherOrder();
    for (int32_t i = 0; i < kDitherOrderSize; ++i) {
        // The high bits of an entry are the column and the low six the row: 67 is column 1, row 3,
        // at (16, 48) from the box's corner.
        const int64_t left = box.fLeft + int64_t{order[i] >> 6} * kCell;
        const int64_t top = box.fTop + int64_t{order[i] & 63} * kCell;
        const UUBox cell = CutBox(left, top, left + kCell, top + kCell, box);
        if (cell.IsNotEmpty()) CopyBox(cell);
        // Cells outside a small box are paced too, so the dissolve keeps its duration whatever the
        // box size.
        if (!Pace(i, kDitherOrderSize)) return false;
    }
    // The 64 x 64 cells reach 1024 pixels each way; the rest of a larger box
    // is left to the run's copy.
    return box.Width() <= 64 * kCell && box.Height() <= 64 * kCell;
}

// --- Dithers ---------------------------------------------------------------------------------------

const uint16_t* MMTransitionEffect::DitherOrder() {
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid. It lists each value below kDitherOrderSize once; the dithers rely on that to reach
    // each pixel.
    static const std::array<uint16_t, kDitherOrderSize> sOrder = [] {
        std::array<bool, kDitherOrderSize> fixed{};
        for (uint16_t v : kDitherHead) fixed[v] = true;
        for (uint16_t v : kDitherTail) fixed[v] = true;
        std::vector<uint16_t> middle;
        for (int32_t v = 0; v < kDitherOrderSize; ++v)
            if (!fixed[static_cast<size_t>(v)]) middle.push_back(static_cast<uint16_t>(v));
        // A fixed scatter of the others: a shuffle driven by a linear
        // congruential generator with a constant seed.
        uint32_t state = 0x2545F491u;
        for (size_t i = middle.size(); i > 1; --i) {
            // Unsigned arithmetic wraps by definition, so the order is the same on each run. The
            // low bits of such a generator repeat quickly, hence the shift by 8 before the
            // remainder.
            state = state * 1664525u + 1013904223u;
            std::swap(middle[i - 1], middle[(state >> 8) % i]);
        }
        std::array<uint16_t, kDitherOrderSize> order{};
        auto out = std::copy(std::begin(kDitherHead), std::end(kDitherHead), order.begin());
        out = std::copy(middle.begin(), middle.end(), out);
        std::copy(std::begin(kDitherTail), std::end(kDitherTail), out);
        return order;
    }();
    return sOrder.data();
}

bool MMTransitionEffect::DitherDissolve(const UUBox& box) {
    // These bitmaps only test whether both surfaces give direct access to their pixels. If not,
    // the dissolve goes through box copies in larger rectangles.
    MMBitmap source, destination;
    if (fSource && fDestination && fSource->GetBitmap(source) && fDestination->GetBitmap(destination))
        return DitherCopyPixels(box);
    return DitherRectangles(box, BoxOperation::kCopy);
}

bool MMTransitionEffect::DitherThroughBlack(const UUBox& box) {
    const int32_t duration = fDuration;
    // Each half gets half the duration. The member is changed because Pace reads it, and it must
    // be put back before returning.
    fDuration /= 2;
    bool result = true;
    MMBitmap source, destination;
    if (fSource && fDestination && fSource->GetBitmap(source) && fDestination->GetBitmap(destination)) {
        DitherFillPixels(box, 0);
        // The clock starts anew for the second half, which also gives that half a fresh time
        // limit.
        fStartTime = plat::Milliseconds();
        result = DitherCopyPixels(box);
    } else {
        // A half that runs out of time is completed here at once, so this branch leaves the result
        // true.
        if (!DitherRectangles(box, BoxOperation::kFillBlack)) FillBlackBox(box);
        fStartTime = plat::Milliseconds();
        if (!DitherRectangles(box, BoxOperation::kCopy)) CopyBox(box);
    }
    fDuration = duration;
    return result;
}

namespace {

// Copies (from non-null) or fills with `value` every pixel of `area` whose
// offset from the box's top-left is (dx, dy) modulo 64.
void DitherPixelsAt(const MMBitmap& to, const MMBitmap* from, uint8_t value, const UUBox& box, const UUBox& area,
                    int32_t dx, int32_t dy) {
    const size_t bytes = static_cast<size_t>(to.fBitsPerPixel / 8);
    // Starts from the box's corner, not the clipped area's, so that the pattern stays in place
    // when part of the box is cut off. Positions before the area are passed over.
    for (int64_t y = int64_t{box.fTop} + dy; y < area.fBottom; y += 64) {
        if (y < area.fTop) continue;
        for (int64_t x = int64_t{box.fLeft} + dx; x < area.fRight; x += 64) {
            if (x < area.fLeft) continue;
            uint8_t* target = to.PixelAddress(static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (from)
                std::memcpy(target, from->PixelAddress(static_cast<int32_t>(x), static_cast<int32_t>(y)), bytes);
            else
                std::memset(target, value, bytes);
        }
    }
}

} // namespace

bool MMTransitionEffect::DitherCopyPixels(const UUBox& box) {
    MMBitmap to, from;
    if (!fDestination || !fSource || !fDestination->GetBitmap(to) || !fSource->GetBitmap(from)) return false;
    // Pixels are copied as raw bytes, so both images need the same depth and at least one whole
    // byte per pixel.
    if (!to.IsValid() || !from.IsValid() || to.fBitsPerPixel != from.fBitsPerPixel || to.fBitsPerPixel < 8)
        return false;
    UUBox area = box;
    // Clipped to both images, as each address is computed in the two of them without a further
    // check.
    area.ClipTo(to.fBounds);
    area.ClipTo(from.fBounds);
    const uint16_t* order = DitherOrder();
    for (int32_t i = 0; i < kDitherOrderSize; ++i) {
        // Here the low six bits are the x offset and the high ones y, the reverse of CellDissolve.
        // In a 640 x 480 box one entry touches 10 columns by 7 or 8 rows, so 70 or 80 pixels.
        if (area.IsNotEmpty()) DitherPixelsAt(to, &from, 0, box, area, order[i] & 63, order[i] >> 6);
        if (!Pace(i, kDitherOrderSize)) return false;
    }
    return true;
}

bool MMTransitionEffect::DitherFillPixels(const UUBox& box, uint8_t value) {
    MMBitmap to;
    if (!fDestination || !fDestination->GetBitmap(to) || !to.IsValid() || to.fBitsPerPixel < 8) return false;
    UUBox area = box;
    area.ClipTo(to.fBounds);
    const uint16_t* order = DitherOrder();
    for (int32_t i = 0; i < kDitherOrderSize; ++i) {
        // The value is repeated over all bytes of a pixel, so it is not a colour in general.
        if (area.IsNotEmpty()) DitherPixelsAt(to, nullptr, value, box, area, order[i] & 63, order[i] >> 6);
        if (!Pace(i, kDitherOrderSize)) return false;
    }
    return true;
}

bool MMTransitionEffect::DitherRectangles(const UUBox& box, BoxOperation operation) {
    constexpr int32_t kTile = 32;
    // One pass draws the same rectangle in each tile, so the whole box changes evenly. After the
    // last pass the tiles are full.
    for (int32_t i = 0; i < kDitherPasses; ++i) {
        // Both nibbles count pairs of pixels: a size byte of 18 (0x12) is 2 wide and 4 tall.
        const int32_t width = (kDitherSizes[i] >> 4) * 2;
        const int32_t height = (kDitherSizes[i] & 15) * 2;
        const int32_t x = (kDitherOffsets[i] >> 4) * 2;
        const int32_t y = (kDitherOffsets[i] & 15) * 2;
        for (int64_t tileTop = box.fTop; tileTop < box.fBottom; tileTop += kTile) {
            for (int64_t tileLeft = box.fLeft; tileLeft < box.fRight; tileLeft += kTile) {
                // Tiles start at the box's corner and may reach past its right and bottom edges,
                // where their rectangles are cut or dropped.
                const UUBox part =
                    CutBox(tileLeft + x, tileTop + y, tileLeft + x + width, tileTop + y + height, box);
                if (!part.IsNotEmpty()) continue;
                if (operation == BoxOperation::kCopy)
                    CopyBox(part);
                else
                    FillBlackBox(part);
            }
        }
        if (!Pace(i, kDitherPasses)) return false;
    }
    return true;
}

// --- Three-pass dissolve ---------------------------------------------------------------------------

bool MMTransitionEffect::ThreePassDissolve(const UUBox& box) {
    if (fDestination == nullptr || fSource == nullptr) return false;
    const int64_t area = box.Area();
    if (!box.IsNotEmpty() || area <= 0) return true;
    // Each pass makes at most this many copies, of 1, 4 and then 16 pixels. For 640 x 480 that is
    // 19200 copies, showing about a sixteenth, a quarter and finally nearly all of the picture.
    const int64_t perPass = area / 16;
    const int32_t paceCount = ClampToInt32(area * 3 / 16);
    // Makes a mask of low bits so that long runs do not read the clock at each step. For 640 x
    // 480, 307200 * 3 / 16000 = 57 has 6 bits, so the mask is 63 and each 64th step is paced.
    // Below 5334 pixels the mask is 0 and each step is.
    const int64_t mask = (int64_t{1} << MMBitCount(area * 3 / 16000)) - 1;
    int64_t counter = 0;
    // Counts one step; paces every (mask + 1) steps. False: give up.
    auto stepDone = [&] {
        ++counter;
        return (counter & mask) != 0 || Pace(ClampToInt32(counter), paceCount);
    };

    MMBitmap image;
    // Single pixels need direct access to the source. Without it this pass is left out, and the
    // pace, still counted for three passes, ends about a third early.
    if (fSource->GetBitmap(image) && image.IsValid()) {
        const plat::PaletteEntry* palette = SourcePalette();
        MMDissolveSequence pixels(box.Width(), box.Height());
        for (int64_t k = 0; k < perPass && !pixels.IsDone(); ++k) {
            const UUPoint cell = pixels.Next();
            CopyPixel(image, palette, box.fLeft + cell.fX, box.fTop + cell.fY);
            if (!stepDone()) return false;
        }
    }
    for (int32_t cellSize : {2, 4}) {
        // The sizes are rounded down, so columns and rows left over at the right and bottom are
        // not in the sequence. A box narrower than a cell gives an empty grid that is done at
        // once.
        MMDissolveSequence cells(box.Width() / cellSize, box.Height() / cellSize);
        for (int64_t k = 0; k < perPass && !cells.IsDone(); ++k) {
            const UUPoint cell = cells.Next();
            const int64_t left = box.fLeft + int64_t{cell.fX} * cellSize;
            const int64_t top = box.fTop + int64_t{cell.fY} * cellSize;
            CopyBox(CutBox(left, top, left + cellSize, top + cellSize, box));
            if (!stepDone()) return false;
        }
    }
    // Fills in what the passes leave: the sequence's missing cell (0,0), the uneven edges and
    // copies beyond perPass.
    CopyBox(box);
    return true;
}

// --- Helpers -----------------------------------------------------------------------------------------

void MMTransitionEffect::CopyPixel(const MMBitmap& source, const plat::PaletteEntry* palette, int32_t x, int32_t y) {
    if (fDestination == nullptr || !source.fBounds.Contains(UUPoint(x, y))) return;
    const uint8_t* p = source.PixelAddress(x, y);
    MMColor colour;
    if (source.fBitsPerPixel == 8) {
        // The image's own colour for the index: the window shows direct
        // colour, whose palette may not be the image's.
        if (palette == nullptr) return;
        const plat::PaletteEntry& entry = palette[p[0]];
        colour = MMColor::MMColorFromRGB(entry.red, entry.green, entry.blue);
    } else if (source.fBitsPerPixel == 32 || source.fBitsPerPixel == 24) {
        // Direct-colour pixels hold blue, green and red in that byte order.
        colour = MMColor::MMColorFromRGB(p[2], p[1], p[0]);
    } else {
        return;
    }
    fDestination->SetPixel(x, y, colour);
}

bool MMTransitionEffect::ReadDestination(const UUBox& box, MMDrawingSurface& buffer) {
    if (fDestination == nullptr || fDestination->Control() == nullptr) return false;
    MMBitmap image;
    // Grabbed pixels are 32-bit values and are copied row by row as they are, so the buffer must
    // have that depth.
    if (!buffer.GetBitmap(image) || !image.IsValid() || image.fBitsPerPixel != 32) return false;
    // What the window shows; a picture of another size than the window's
    // client area (a scaled display) cannot be matched pixel for pixel.
    std::vector<uint32_t> shown;
    int32_t width = 0, height = 0;
    if (!plat::GrabWindowPixels(fDestination->Control()->Handle(), shown, width, height)) return false;
    const UUBox client = fDestination->Bounds();
    if (width != client.Width() || height != client.Height()) return false;
    UUBox part = box;
    // Clipped to the grabbed picture and to the buffer, so both ends of each row copy stay in
    // range.
    part.ClipTo(UUBox(0, 0, width, height));
    part.ClipTo(image.fBounds);
    for (int32_t y = part.fTop; y < part.fBottom; ++y)
        std::memcpy(image.PixelAddress(part.fLeft, y),
                    &shown[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(part.fLeft)],
                    static_cast<size_t>(part.Width()) * 4);
    return true;
}

// Without a source or drawing context the answer is a palette of zeros, so the caller has a table
// to index. That table is static and outlives the call.
const plat::PaletteEntry* MMTransitionEffect::SourcePalette() {
    static const plat::PaletteEntry sBlack[plat::kPaletteSize] = {};
    const plat::DrawContext* dc = fSource ? fSource->DC() : nullptr;
    return dc ? dc->Palette() : sBlack;
}
