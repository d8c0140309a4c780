#pragma once
// Printing pictures as bitmaps: a page is far larger than an artist that
// fits in memory, so it is cut into bands. One band-sized artist is made per
// page; each band is drawn into it (DrawBand) and sent to the printer
// (SendBand), and the artist moves on to the next band by changing its
// origin.
//
// MMPrintArtist prints one existing artist fitted to the page.
// MMBandedPrintSession prints a page in 8-bit bands; a derived class draws
// them. MMPrintVisuals draws a set of visuals (held in an MMPrintEnclosure
// while the page prints) into each band. MM24BitBandedSession and
// MM24BitPrintVisuals do the same with 24-bit band artists (each with an
// 8-bit companion).
//
// The page is measured in square units of the printer's finer resolution
// (PageSize). A page wider than high is cut into vertical strips, else into
// horizontal bands. The memory rule: the band artist's pixel memory (rows
// padded to 4 bytes, a 24-bit artist's companion included) stays within the
// session's budget; the band thickness is the most that fits, rounded down
// to a multiple of 4, so a budget that holds the whole page prints it as one
// band. A budget too small for a band of 4, and a band artist that cannot be
// allocated, end the page with false, which the print loop reports as a page
// failure (kPrintPageFailed); no band is ever skipped. Every band starts
// from colour index 0, as the first one does in a new artist.
//
// MMPrintSceneCommand prints the screen artist, fitted to a page of the
// default printer, after the print dialog.
//
// Threads: the thread that prints. Ownership: a session keeps its colour
// table pointer (not owned); a band artist lives for one page; the print
// enclosure lives from BeginBands to EndBands and owns the visuals added to
// it; MMPrintArtist does not own its artist.

#include "foundation/MMCommand.h"
#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMPrintSession.h"
#include "tavik/engine/MMShortBox.h"
#include "tavik/engine/MMVisual.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMArtist;

// Windows' MulDiv: value x numerator / denominator rounded to the nearest
// (halves away from zero); -1 for a denominator of 0.
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator);

class MMPrintArtist : public MMPrintSession {
public:
    MMPrintArtist(MMPrintConfiguration* configuration, MMArtist* artist)
        : MMPrintSession(configuration), fArtist(artist) {}

    // The artist, fitted to the printable area keeping its proportions and
    // centred.
    bool PrintPage(int16_t page) override;

    // The destination of an artist of width x height on a page of
    // horizontal x vertical device pixels.
    static plat::Box FitToPage(int32_t width, int32_t height, int32_t horizontal, int32_t vertical);

private:
    MMArtist* fArtist; // not owned
};

class MMBandedPrintSession : public MMPrintSession {
public:
    // colors null: the application's screen colours.
    MMBandedPrintSession(MMPrintConfiguration* configuration, int32_t memoryBudget, const MMColorEntry* colors)
        : MMPrintSession(configuration), fMemoryBudget(memoryBudget), fColors(colors) {}

    bool PrintPage(int16_t page) override { return PrintBands(page); }

    // --- Band operations ---
    // The page in square units of the finer resolution; (0, 0) without a
    // print document.
    virtual void PageSize(int32_t& width, int32_t& height);
    // Before the first band; false ends the page with false.
    virtual bool BeginBands(int16_t page, MMArtist& artist);
    // Draws the band (the artist's clip box, in page units).
    virtual bool DrawBand(int16_t page, MMArtist& artist) = 0;
    // Sends the band to the printer onto the device box.
    virtual bool SendBand(int16_t page, MMArtist& artist, const plat::Box& deviceBand);
    // After the last band, whether the page succeeded or not.
    virtual void EndBands(int16_t page, MMArtist& artist);

    // The band walk with 8-bit bands; true when the whole page was sent.
    bool PrintBands(int16_t page);
    // The same with 24-bit bands.
    bool PrintBands24(int16_t page);

    int32_t MemoryBudget() const { return fMemoryBudget; }
    // The band artists' colours: the session's, or the application's.
    const MMColorEntry* BandColors() const;

    // The page of horizontal x vertical device pixels at dpiX x dpiY in
    // square units of the finer resolution.
    static void SquarePageSize(int32_t horizontal, int32_t vertical, int32_t dpiX, int32_t dpiY, int32_t& width,
                               int32_t& height);
    // The bytes a band artist of the depth (8 or 24) holds for one unit of
    // thickness across a side of `across` units.
    static int64_t BandBytesPerUnit(int32_t across, bool strips, int16_t depth);

protected:
    // Makes the band artist (bottom-up 8-bit; 24-bit with a bottom-up
    // companion); null when it cannot be allocated.
    virtual std::unique_ptr<MMArtist> CreateBandArtist(const MMShortBox& box, int16_t depth);

private:
    bool WalkBands(int16_t page, int16_t depth);

    int32_t fMemoryBudget;
    const MMColorEntry* fColors; // not owned; null: the application's
};

class MM24BitBandedSession : public MMBandedPrintSession {
public:
    using MMBandedPrintSession::MMBandedPrintSession;
    bool PrintPage(int16_t page) override { return PrintBands24(page); }
};

// The visual enclosure of one printed page: nothing is redrawn on request,
// and the visuals added through Adopt are owned.
class MMPrintEnclosure : public MMVisualEnclosure {
public:
    explicit MMPrintEnclosure(MMArtist* artist) : fArtist(artist) {}
    ~MMPrintEnclosure() override;

    void InvalidateBox(const MMShortBox&) override {}
    // Adds the visual and keeps it until DeleteVisuals.
    void Adopt(std::unique_ptr<MMVisual> visual);
    // Removes every adopted visual and deletes it.
    void DeleteVisuals();
    MMArtist* Artist() const { return fArtist; }

private:
    MMArtist* fArtist; // the band artist, not owned
    std::vector<std::unique_ptr<MMVisual>> fOwned;
};

class MMPrintVisuals : public MMBandedPrintSession {
public:
    using MMBandedPrintSession::MMBandedPrintSession;
    ~MMPrintVisuals() override;

    // A new enclosure on the band artist, filled by AddVisuals; when that
    // fails the enclosure and its visuals are deleted and the page fails.
    bool BeginBands(int16_t page, MMArtist& artist) override;
    // The enclosure's visuals over the band.
    bool DrawBand(int16_t page, MMArtist& artist) override;
    // Deletes the visuals and the enclosure.
    void EndBands(int16_t page, MMArtist& artist) override;

    // Adds the page's visuals to the enclosure (Adopt); false fails the page.
    virtual bool AddVisuals(const MMShortBox& pageBox, MMPrintEnclosure& enclosure, int16_t page) = 0;

    MMPrintEnclosure* Enclosure() const { return fEnclosure.get(); }

private:
    void DropEnclosure();

    std::unique_ptr<MMPrintEnclosure> fEnclosure;
};

class MM24BitPrintVisuals : public MMPrintVisuals {
public:
    using MMPrintVisuals::MMPrintVisuals;
    bool PrintPage(int16_t page) override { return PrintBands24(page); }
};

// "print scene": the screen artist printed on the default printer after the
// print dialog; nothing without an application or a valid printer.
class MMPrintSceneCommand : public MMCommand {
public:
    explicit MMPrintSceneCommand(MMStageBase* stage) : MMCommand("print scene", stage) {}
    UUOwned<MMCommand> Clone() const override;
    void Execute() override;
};

} // namespace tavik
