#pragma once
// WrappedLineDrawer: draws the lines of an edition Tavik text asset into a
// drawing context, line by line, at any quarter turn of the mapping. The
// lines are those the word-wrap layout measured on the screen (WrappedLine,
// in text-box units); the characters carry their style runs.
//
// Fonts do not scale in proportion from the screen to another device, so
// each line's font size is adjusted until the line is about as wide on the
// device as the layout made it: FitSizeDelta searches a size delta (growing
// in steps of 10, shrinking by one step of -10, then halving the interval)
// whose width is nearest the target, a tie going to the larger delta; the
// line is then drawn character by character at that delta.
//
// Placement: a line starts at the device box's start corner for the angle
// ((left, top) at 0, (left, bottom) at 90, (right, bottom) at 180, (right,
// top) at 270), its baseline one mapped ascent further across the line, and
// the next line one mapped height further. Trailing line feeds are never
// drawn; trailing spaces are left out on the text's last line and on a line
// that ended with a line feed, unless they are underlined. Centred and
// right-justified lines are placed within the box's extent along the line.
//
// Font size of a run: the project kind's text size (points) of the asset's
// slot and the run's size number, in layout units (x units per inch / 72,
// truncated), mapped vertically, plus the delta; at least 1. One font exists
// at a time: it is made again only when its description changes.
//
// Colours: colour mode 1 (through an artist) takes each run's palette index
// from the colour table; mode 0 (straight into a device context) draws index
// 11 pure white and 10 pure black, others from the table.
//
// Threads: the stage thread. Ownership: the drawer serves one DrawLines call
// and owns only its font; the caller keeps the text, runs, lines and asset
// alive for it.

#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "tavik/engine/MMColorTable.h"
#include "tavik/text/FontList.h"
#include "tavik/text/StyledWordWrapVisual.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {
class CentredBoxMapping;
}

namespace tavik {

class TXTAsset;
struct StyleRun;

class WrappedLineDrawer {
public:
    static constexpr int32_t kGrowStep = 10;

    // colors: the colour table (kColorTableEntries entries; null: every
    // index black).
    WrappedLineDrawer(const char* text, const StyleRun* runs, const std::vector<WrappedLine>* lines,
                      const TXTAsset& asset, const MMColorEntry* colors);
    virtual ~WrappedLineDrawer();
    WrappedLineDrawer(const WrappedLineDrawer&) = delete;
    WrappedLineDrawer& operator=(const WrappedLineDrawer&) = delete;

    // Every line; nothing without lines or text. Leaves no font of the
    // drawer selected.
    void DrawLines(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, const zibs::Box& box,
                   int32_t colourMode);
    // Line index from the start point; answers the next line's start.
    zibs::Pair DrawLine(int32_t index, zibs::Pair start, plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping,
                        const zibs::Box& box);
    // The delta whose width of characters first..end-1 comes nearest the
    // target.
    int16_t FitSizeDelta(plat::DrawContext& dc, int32_t first, int32_t end, int32_t target,
                         const zibs::CentredBoxMapping& mapping, int32_t angle);
    // Makes the run's font at the delta current in the context.
    void SelectRunFont(const StyleRun& run, int32_t delta, const zibs::CentredBoxMapping& mapping, int32_t angle,
                       plat::DrawContext& dc);

    // The device size of a run's font at delta 0 (before the 1 minimum).
    int32_t RunDeviceSize(const StyleRun& run, const zibs::CentredBoxMapping& mapping) const;
    // The text colour of a palette index in a colour mode.
    static plat::ColourValue TextColour(int32_t colourMode, int32_t index, const MMColorEntry* colors);
    // The run holding the character; the last run past the end; null
    // without runs.
    const StyleRun* RunOf(int32_t index) const;
    // The description of a run's font in the application's font list (an
    // empty one when the list does not know it).
    static zibs::FontDescription RunDescription(const StyleRun& run);

protected:
    // Width of the characters first..end-1 at the delta, one at a time.
    virtual int32_t RangeWidth(plat::DrawContext& dc, int32_t first, int32_t end, int32_t delta,
                               const zibs::CentredBoxMapping& mapping, int32_t angle);

private:
    // A vertical and a horizontal length of the text box on the device.
    int32_t Vertical(int32_t length, const zibs::CentredBoxMapping& mapping) const;
    int32_t Horizontal(int32_t length, const zibs::CentredBoxMapping& mapping) const;

    int32_t fColourMode = 1;
    const char* fText;
    const StyleRun* fRuns;
    const std::vector<WrappedLine>* fLines;
    const TXTAsset& fAsset;
    const MMColorEntry* fColors;
    std::unique_ptr<plat::Font> fFont;
    plat::FontDescription fFontDescription;
};

// The start corner of a box for a quarter-turn angle, the box's extent
// along a line, and an offset along and across the line turned by it.
zibs::Pair StartCorner(const zibs::Box& box, int32_t angle);
int32_t ExtentAlongLine(const zibs::Box& box, int32_t angle);
zibs::Pair TurnOffset(int32_t dx, int32_t dy, int32_t angle);

} // namespace tavik
