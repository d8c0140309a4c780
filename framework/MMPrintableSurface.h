#pragma once
// Printing a drawing surface's image (for example the stage's offscreen
// image) as one page:
//
//   MMPrintableSurface  a printable item that stretches the surface's pixels
//                       onto a destination box of the page
//   MMPrintSurface      a print session of one page holding that item, its
//                       box fitted to the printable area with the image's
//                       proportions kept and centred
//
// Everything else of a job (print dialog, status dialog, copies, the
// document loop) is the print session's (framework/AFPrintSession.h).
//
// Threads: made, printed and deleted on the thread that prints the job (in
// the programs the stage thread, which owns the surface). Ownership: the
// surface is not owned and must outlive both; the session owns its
// printable item.

#include "engine/UUBox.h"
#include "framework/AFPrintSession.h"
#include "framework/AFPrintable.h"

#include <cstdint>
#include <memory>

class AFPrintConfiguration;
class MMDrawingSurface;

class MMPrintableSurface : public AFPrintable {
public:
    // box: where the image goes, in the page's device pixels. The surface's
    // image must have pixels (an offscreen surface).
    MMPrintableSurface(const UUBox& box, MMDrawingSurface* surface);

    // Stretches the surface's whole image onto the box (8-bit pixels through
    // the surface's palette). False outside a page, without a surface or
    // pixels, or when nothing could be drawn (an empty box).
    bool PrintOn(AFPrintSession& session) override;

    void SetBox(const UUBox& box) { fBox = box; }
    const UUBox& Box() const { return fBox; }

private:
    UUBox fBox;
    MMDrawingSurface* fSurface; // not owned
};

class MMPrintSurface : public AFPrintSession {
public:
    // A session with the configuration and the surface's palette; its item's
    // box is the surface's bounds fitted to the printable area of the
    // session's printer.
    MMPrintSurface(AFPrintConfiguration* configuration, MMDrawingSurface* surface);
    ~MMPrintSurface() override;

    // Fits the box again to the printer as it is now (the print dialog may
    // have changed it) and prints the item; the page number is not used.
    bool PrintPage(int16_t page) override;

    // Where the image goes on the page.
    UUBox PrintableBox() const { return fPrintable->Box(); }

private:
    // The surface's bounds fitted into (0, 0) .. the printable size.
    UUBox FittedBox() const;

    MMDrawingSurface* fSurface; // not owned
    std::unique_ptr<MMPrintableSurface> fPrintable;
};
