#pragma once
// Scope-bound resource agents: each owns one resource and gives it back when
// it goes out of scope (every destructor calls Release), or earlier through
// Release, after which the agent is empty and may be filled again.
//
//   ArtistAgent      an offscreen 32-bit surface it made
//   BitmapAgent      the pixel description of a surface it borrows
//   WaitCursorAgent  one raised wait count of the stage's cursor state
//
// Also here: the two picture blits the labelled buttons and page views use.
//
// Threads: an agent is used by the thread that made it (the stage thread for
// surfaces and cursors). Agents are not copied.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/MMSurface.h"
#include "zibs/Geometry.h"

#include <cstdint>

class MMStage;
class MMStageCursors;

namespace zibs {

class Agent {
public:
    Agent() = default;
    virtual ~Agent() = default;
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Gives the resource back and leaves the agent empty; nothing when empty.
    virtual void Release() = 0;
};

class ArtistAgent : public Agent {
public:
    ArtistAgent() = default;
    ~ArtistAgent() override { Release(); }

    // A 32-bit surface of (0, 0, width, height), every pixel clear
    // (transparency 255); null when it cannot be made. A surface already held
    // is released first.
    WinMMOffscreenSurface* CreateSurface(const Size& size);
    // The same surface filled with the colour (opaque) instead.
    WinMMOffscreenSurface* CreateSurfaceFilled(const Size& size, const MMColor& colour);
    // Makes every pixel of the held surface clear; returns it (or null).
    WinMMOffscreenSurface* Clear();
    void Release() override;

    WinMMOffscreenSurface* Surface() const { return fSurface.Get(); }

private:
    UUOwned<WinMMOffscreenSurface> fSurface;
};

class BitmapAgent : public Agent {
public:
    BitmapAgent() = default;
    ~BitmapAgent() override { Release(); }

    // Remembers the surface (borrowed) and returns a copy of its pixel
    // description; a surface without pixels gives a description without
    // pixels.
    MMBitmap FromSurface(MMSurface& surface);
    // Forgets the surface; the agent's own description loses its pixels
    // (copies handed out keep theirs while the surface lives).
    void Release() override;

    const MMBitmap& Bitmap() const { return fBitmap; }
    MMSurface* BorrowedSurface() const { return fSurface; }

private:
    MMSurface* fSurface = nullptr;
    MMBitmap fBitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 1, nullptr, 0);
};

class WaitCursorAgent : public Agent {
public:
    // Raises the stage's wait count; the first wait shows the wait cursor.
    explicit WaitCursorAgent(MMStage& stage);
    explicit WaitCursorAgent(MMStageCursors& cursors);
    ~WaitCursorAgent() override { Release(); }
    // Lowers the count once; the last wait ending shows the cursor of before.
    void Release() override;

private:
    MMStageCursors* fCursors;
};

// Blits the whole picture with its top-left corner at position.
void MMBlitBitmapAt(MMSurface& surface, const MMBitmap& picture, const Pair& position, int32_t flags);
// Blits the whole picture into the destination box, with flags as the
// transfer mode (2: an 8-bit picture blends onto a 32-bit target by the
// transparency bytes of its colour table).
void DrawPictureFittedAt(MMSurface& surface, const MMBitmap& picture, const Box& destination, int32_t flags);

} // namespace zibs
