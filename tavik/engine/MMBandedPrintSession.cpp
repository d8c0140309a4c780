/*
 * Turns a page into one or more bitmap transfers to the printer. WalkBands is the core: it takes
 * the page size, derives a band thickness from the memory budget, makes a single artist and reuses
 * it for every band. The hooks run in a fixed order: BeginBands once, then DrawBand and SendBand
 * for each band, then EndBands. The visuals session uses them to fill an enclosure before the
 * first band, draw it into each one and delete it at the end. The single-artist session skips the
 * walk and scales its artist onto the page in one transfer.
 */
#include "tavik/engine/MMBandedPrintSession.h"

#include "platform/DrawContext.h"
#include "platform/PrintDocument.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMArtist.h"

#include <algorithm>
#include <new>

namespace tavik {

namespace {

// Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 bytes are 15 bytes and take 16.
int32_t RowBytes(int32_t pixels, int32_t bytesPerPixel) { return (pixels * bytesPerPixel + 3) & ~3; }

} // namespace

int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t{value} * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t divisor = denominator < 0 ? uint64_t(-int64_t{denominator}) : uint64_t(denominator);
    // Adding half the divisor before dividing rounds to the nearest, and working on magnitudes
    // makes halves go away from zero: 7/2 gives 4 and -7/2 gives -4.
    const auto quotient = static_cast<int64_t>((magnitude + divisor / 2) / divisor);
    // The quotient can exceed 32 bits, as with INT32_MIN x 1 / -1, and is then held at the limit.
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -quotient : quotient, INT32_MIN, INT32_MAX));
}

// --- MMPrintArtist -----------------------------------------------------------------------------

plat::Box MMPrintArtist::FitToPage(int32_t width, int32_t height, int32_t horizontal, int32_t vertical) {
    if (width <= 0 || height <= 0 || horizontal <= 0 || vertical <= 0) return {};
    // Compares the two scale factors by cross-multiplying in 64 bits, which avoids fractions and
    // overflow. A 640 x 480 artist on a 3000 x 2000 page is limited by height: the width becomes
    // 2667 and the left edge 166.
    if (int64_t{vertical} * width < int64_t{horizontal} * height) {
        const int32_t w = MulDiv(width, vertical, height);
        const int32_t left = (horizontal - w) / 2;
        return plat::Box{left, 0, left + w, vertical};
    }
    const int32_t h = MulDiv(height, horizontal, width);
    const int32_t top = (vertical - h) / 2;
    return plat::Box{0, top, horizontal, top + h};
}

bool MMPrintArtist::PrintPage(int16_t) {
    if (fArtist == nullptr || DC() == nullptr) return false;
    const plat::DeviceCaps caps = DC()->Capabilities();
    const MMShortBox bounds = fArtist->Bounds();
    const plat::Box destination = FitToPage(bounds.Width(), bounds.Height(), caps.width, caps.height);
    // Covers rejected sizes and also a very thin artist whose scaled side rounds to 0.
    if (destination.IsEmpty()) return false;
    return SendArtistToPrinter(*fArtist, destination);
}

// --- MMBandedPrintSession ----------------------------------------------------------------------

void MMBandedPrintSession::SquarePageSize(int32_t horizontal, int32_t vertical, int32_t dpiX, int32_t dpiY,
                                          int32_t& width, int32_t& height) {
    width = horizontal;
    height = vertical;
    if (dpiX <= 0 || dpiY <= 0) return;
    // Stretches the coarser axis: at 600 x 300 dpi, 3000 device rows become 6000 units. Equal
    // resolutions leave both sides as they are.
    if (dpiY < dpiX) height = MulDiv(vertical, dpiX, dpiY);
    if (dpiX < dpiY) width = MulDiv(horizontal, dpiY, dpiX);
}

void MMBandedPrintSession::PageSize(int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    if (DC() == nullptr) return;
    const plat::DeviceCaps caps = DC()->Capabilities();
    SquarePageSize(caps.width, caps.height, caps.dpiX, caps.dpiY, width, height);
}

bool MMBandedPrintSession::BeginBands(int16_t, MMArtist&) { return true; }

bool MMBandedPrintSession::SendBand(int16_t, MMArtist& artist, const plat::Box& deviceBand) {
    return SendArtistToPrinter(artist, deviceBand);
}

void MMBandedPrintSession::EndBands(int16_t, MMArtist&) {}

const MMColorEntry* MMBandedPrintSession::BandColors() const {
    if (fColors != nullptr) return fColors;
    const MMApplication* application = MMApplication::Current();
    return application != nullptr ? application->Colors() : nullptr;
}

int64_t MMBandedPrintSession::BandBytesPerUnit(int32_t across, bool strips, int16_t depth) {
    // Strips are multiples of 4 wide, so their rows need no padding; a band's
    // rows are `across` pixels long, padded to 4 bytes.
    if (strips) return int64_t{across} * (depth == 24 ? 4 : 1);
    // A 24-bit band pads its colour rows and its companion's rows separately: 10 pixels across
    // take 32 + 12 = 44 bytes.
    return depth == 24 ? int64_t{RowBytes(across, 3)} + RowBytes(across, 1) : RowBytes(across, 1);
}

std::unique_ptr<MMArtist> MMBandedPrintSession::CreateBandArtist(const MMShortBox& box, int16_t depth) {
    if (depth == 24) return MM24BitArtist::Create(box, BandColors(), true, true);
    return MMArtist::Create(box, BandColors(), true);
}

bool MMBandedPrintSession::PrintBands(int16_t page) { return WalkBands(page, 8); }

bool MMBandedPrintSession::PrintBands24(int16_t page) { return WalkBands(page, 24); }

bool MMBandedPrintSession::WalkBands(int16_t page, int16_t depth) {
    int32_t width = 0;
    int32_t height = 0;
    PageSize(width, height);
    // Artists measure in int16 units.
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return false;

    const bool strips = width > height;
    const int32_t length = strips ? width : height; // the side the bands walk along
    const int64_t unitBytes = BandBytesPerUnit(strips ? height : width, strips, depth);
    int32_t thickness = length;
    // The product is 64-bit because a large 24-bit page can exceed the int32 range.
    if (unitBytes * length > fMemoryBudget) {
        const int64_t units = fMemoryBudget > 0 ? fMemoryBudget / unitBytes : 0;
        // Integer division drops the remainder. With 2400 bytes per unit and a budget of
        // 1,005,000, 418 units fit and the thickness is 416; a page 3000 long then takes eight
        // bands, the last one 88 thick.
        thickness = static_cast<int32_t>(units / 4 * 4);
    }
    // Not even a band of 4 fits the budget: the page cannot be printed.
    if (thickness <= 0) return false;

    // The sizes are within int16 (checked above) and so is every edge.
    const auto side = static_cast<int16_t>(strips ? height : width);
    auto bandAt = [&](int32_t start, int32_t end) {
        const auto from = static_cast<int16_t>(start);
        const auto to = static_cast<int16_t>(end);
        return strips ? MMShortBox{from, 0, to, side} : MMShortBox{0, from, side, to};
    };
    MMShortBox band = bandAt(0, thickness);
    std::unique_ptr<MMArtist> artist = CreateBandArtist(band, depth);
    if (artist == nullptr) return false;
    // EndBands is not called on this path, so an override that returns false must first undo its
    // own setup.
    if (!BeginBands(page, *artist)) return false;

    // Bands are measured in square units of the finer resolution; on a
    // printer whose resolutions differ they are scaled to its device pixels.
    const plat::DeviceCaps caps = DC() != nullptr ? DC()->Capabilities() : plat::DeviceCaps{};
    const int32_t finer = std::max(caps.dpiX, caps.dpiY);
    // Each edge is converted by itself, so neighbouring bands share the same device edge without
    // gap or overlap. At 600 x 300 dpi, rows 416 to 832 land on device rows 208 to 416.
    auto deviceBox = [&](const MMShortBox& box) {
        if (caps.dpiX <= 0 || caps.dpiY <= 0) return plat::Box{box.left, box.top, box.right, box.bottom};
        return plat::Box{MulDiv(box.left, caps.dpiX, finer), MulDiv(box.top, caps.dpiY, finer),
                         MulDiv(box.right, caps.dpiX, finer), MulDiv(box.bottom, caps.dpiY, finer)};
    };

    // The negated corner maps the band's first page unit to the artist's first pixel, so drawing
    // code can keep using page coordinates.
    artist->SetOrigin(MMShortPoint{static_cast<int16_t>(-band.left), static_cast<int16_t>(-band.top)});
    bool complete = false;
    for (;;) {
        artist->PushClip(band);
        // A reused artist still holds the last band: start from what a new
        // artist holds.
        artist->FillBox(band, 0);
        // The companion is an artist of its own and gets its own fill.
        if (auto* wide = dynamic_cast<MM24BitArtist*>(artist.get()); wide != nullptr && wide->Companion() != nullptr)
            wide->Companion()->FillBox(band, 0);
        // A band that fails to draw is not sent. The clip is popped before the result is tested,
        // so pushes and pops stay balanced on failure too.
        const bool ok = DrawBand(page, *artist) && SendBand(page, *artist, deviceBox(band));
        artist->PopClip();
        const int32_t farEdge = strips ? band.right : band.bottom;
        if (!ok) break;
        if (farEdge >= length) {
            complete = true;
            break;
        }
        // The next band starts exactly where this one ended, and the last is cut at the page's
        // end. The artist keeps the size of the first band, so no later band may be thicker.
        band = bandAt(farEdge, std::min(farEdge + thickness, length));
        artist->SetOrigin(strips ? MMShortPoint{static_cast<int16_t>(-band.left), 0}
                                 : MMShortPoint{0, static_cast<int16_t>(-band.top)});
    }
    // Runs after success and failure alike, while the band artist still exists.
    EndBands(page, *artist);
    return complete;
}

// --- MMPrintEnclosure and MMPrintVisuals -------------------------------------------------------

MMPrintEnclosure::~MMPrintEnclosure() { DeleteVisuals(); }

void MMPrintEnclosure::Adopt(std::unique_ptr<MMVisual> visual) {
    if (visual == nullptr) return;
    AddVisual(visual.get());
    fOwned.push_back(std::move(visual));
}

void MMPrintEnclosure::DeleteVisuals() {
    // Each visual leaves the enclosure before it is deleted, so the enclosure keeps no pointer to
    // a dead visual.
    for (std::unique_ptr<MMVisual>& visual : fOwned) RemoveVisual(visual.get());
    fOwned.clear();
}

MMPrintVisuals::~MMPrintVisuals() = default;

void MMPrintVisuals::DropEnclosure() {
    if (fEnclosure) fEnclosure->DeleteVisuals();
    fEnclosure.reset();
}

bool MMPrintVisuals::BeginBands(int16_t page, MMArtist& artist) {
    // Drops anything left from an earlier page, so that its visuals cannot show up on this one.
    DropEnclosure();
    fEnclosure.reset(new (std::nothrow) MMPrintEnclosure(&artist));
    if (fEnclosure == nullptr) return false;
    int32_t width = 0;
    int32_t height = 0;
    PageSize(width, height);
    const MMShortBox pageBox{0, 0, static_cast<int16_t>(std::min<int32_t>(width, INT16_MAX)),
                             static_cast<int16_t>(std::min<int32_t>(height, INT16_MAX))};
    if (!AddVisuals(pageBox, *fEnclosure, page)) {
        // The walk skips EndBands when this method fails, so visuals already adopted must be
        // deleted here.
        DropEnclosure();
        return false;
    }
    return true;
}

bool MMPrintVisuals::DrawBand(int16_t, MMArtist& artist) {
    if (fEnclosure == nullptr) return false;
    fEnclosure->Draw(artist, artist.Bounds());
    return true;
}

void MMPrintVisuals::EndBands(int16_t, MMArtist&) { DropEnclosure(); }

// --- MMPrintSceneCommand -----------------------------------------------------------------------

UUOwned<MMCommand> MMPrintSceneCommand::Clone() const {
    return Own(new (std::nothrow) MMPrintSceneCommand(Stage()));
}

void MMPrintSceneCommand::Execute() {
    MMApplication* application = MMApplication::Current();
    if (application == nullptr || application->TopEnclosure() == nullptr) return;
    MMPrintConfiguration configuration;
    MMPrintArtist session(&configuration, &application->TopEnclosure()->ScreenArtist());
    // Without a device context the command ends before the dialog is shown.
    if (session.DC() == nullptr) return;
    if (session.RunPrintDialog()) session.PrintDocument("current scene");
}

} // namespace tavik
