#pragma once
// First-generation visuals and the enclosures that hold them.
//
// MMVisual: something drawn on the screen at a layer, with an optional mouse
// interpreter; hidden visuals are neither drawn nor hit. MMPictureVisual
// draws a picture of the picture collections at a point.
//
// MMVisualEnclosure keeps its visuals sorted by layer (lower layers behind),
// draws them into an artist back to front and finds the front-most visible
// visual under a point. MMTopEnclosure is the screen's enclosure: it owns
// the screen artist, collects the invalidated area, and on Refresh draws that
// area's visuals into the artist and shows it on the canvas (platform's
// 8-bit canvas, shown in true colour through the artist's colour table).
//
// Threads: the main loop's thread. Ownership: an enclosure does not own its
// visuals (their molecules do); a visual owns its interpreter; the top
// enclosure owns the screen artist and borrows the canvas.

#include "platform/Canvas8.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMShortBox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMTransitionEffect;
class MMVisualEnclosure;
struct MMDisplaySurface;

class MMVisual {
public:
    explicit MMVisual(int16_t layer) : fLayer(layer) {}
    // A visual deleted while placed leaves its enclosure without a redraw;
    // molecules take their visuals out first.
    virtual ~MMVisual();
    MMVisual(const MMVisual&) = delete;
    MMVisual& operator=(const MMVisual&) = delete;

    // For the update box that meets the bounds: clips the artist to the
    // overlap and draws the content.
    virtual void Draw(MMArtist& artist, const MMShortBox& update);
    virtual MMShortBox Bounds() const = 0;
    // The box that takes the mouse; empty unless a kind says otherwise.
    virtual MMShortBox HitBox() const { return {}; }
    // Asks the enclosure to redraw the bounds.
    virtual void Invalidate();
    virtual void SetPosition(MMShortPoint point);
    virtual MMShortPoint Position() const = 0;
    virtual bool ContainsPoint(MMShortPoint point) const { return HitBox().Contains(point); }
    virtual MMVisual* FindHit(MMShortPoint point) { return ContainsPoint(point) ? this : nullptr; }

    MMMouseInterpreter* MouseInterpreter() const { return fInterpreter.get(); }
    void SetMouseInterpreter(std::unique_ptr<MMMouseInterpreter> interpreter) { fInterpreter = std::move(interpreter); }
    // Gives the interpreter back to the caller (an interpreter that moves
    // between the visuals of one molecule).
    std::unique_ptr<MMMouseInterpreter> TakeMouseInterpreter() { return std::move(fInterpreter); }
    MMVisualEnclosure* Enclosure() const { return fEnclosure; }
    void SetEnclosure(MMVisualEnclosure* enclosure) { fEnclosure = enclosure; }
    int16_t Layer() const { return fLayer; }
    void SetLayer(int16_t layer);
    bool IsHidden() const { return fHidden != 0; }
    void SetHidden(bool hidden);

protected:
    // Moves the visual's own position (SetPosition invalidates around it).
    virtual void MoveTo(MMShortPoint point) = 0;
    virtual void DrawContent(MMArtist& artist) = 0;

private:
    std::unique_ptr<MMMouseInterpreter> fInterpreter;
    MMVisualEnclosure* fEnclosure = nullptr;
    int16_t fLayer;
    int32_t fHidden = 0;
};

class MMPictureVisual : public MMVisual {
public:
    MMPictureVisual(int32_t pictureID, MMShortPoint position, int16_t layer);

    // Shows another picture (-1: none) at the same position; redraws where
    // the old one was and where the new one is.
    void SetPicture(int32_t pictureID);

    MMShortBox Bounds() const override;
    MMShortBox HitBox() const override { return Bounds(); }
    MMShortPoint Position() const override { return fPosition; }
    // Inside the picture's box, on a pixel that is not transparent (index 0)
    // unless the picture is opaque.
    bool ContainsPoint(MMShortPoint point) const override;

protected:
    void MoveTo(MMShortPoint point) override { fPosition = point; }
    void DrawContent(MMArtist& artist) override;

private:
    MMPictureHandle fPicture;
    MMShortPoint fPosition;
};

// A visual anchored at a point; the bounds are left to the kind.
class MMPointBasedVisual : public MMVisual {
public:
    MMPointBasedVisual(MMShortPoint point, int16_t layer) : MMVisual(layer), fPoint(point) {}

    MMShortPoint Position() const override { return fPoint; }

protected:
    void MoveTo(MMShortPoint point) override { fPoint = point; }

private:
    MMShortPoint fPoint;
};

class MMVisualEnclosure {
public:
    MMVisualEnclosure() = default;
    virtual ~MMVisualEnclosure();
    MMVisualEnclosure(const MMVisualEnclosure&) = delete;
    MMVisualEnclosure& operator=(const MMVisualEnclosure&) = delete;

    // Sorted by layer: behind the visuals of higher layers, in front of those
    // of its own layer added earlier.
    void AddVisual(MMVisual* visual);
    void RemoveVisual(MMVisual* visual);
    // Forgets a visual being deleted (its kind is gone: nothing of it is
    // asked, nor redrawn).
    void ForgetVisual(MMVisual* visual);
    // Re-sorts after a layer change.
    void Resort(MMVisual* visual);
    // The front-most visible visual under a stage point (converted with
    // GlobalToLocal), or under a point already in the enclosure's own
    // coordinates.
    MMVisual* FindHit(MMShortPoint point);
    MMVisual* FindHitLocal(MMShortPoint point);
    // The visible visuals that meet the box, back to front.
    void Draw(MMArtist& artist, const MMShortBox& box);
    virtual void InvalidateBox(const MMShortBox& box) = 0;
    virtual MMShortPoint GlobalToLocal(MMShortPoint point) const { return point; }
    // The artist the enclosure draws into, for measuring and for the bounds
    // of its drawing surface; null when it has none.
    virtual MMArtist* Artist() { return nullptr; }
    int32_t VisualCount() const { return static_cast<int32_t>(fVisuals.size()); }

private:
    std::vector<MMVisual*> fVisuals;
};

class MMTopEnclosure : public MMVisualEnclosure {
public:
    // The colour index of the screen where no visual draws.
    static constexpr uint8_t kEmptyScreenIndex = 0;

    MMTopEnclosure(MMDisplaySurface* primary, plat::Canvas8* canvas, std::unique_ptr<MMArtist> screenArtist);
    ~MMTopEnclosure() override;

    void InvalidateBox(const MMShortBox& box) override;
    // Clears the invalid area of the screen artist to the empty screen, draws
    // its visuals there and shows it (the whole screen when a colour table is
    // given) on the canvas through the transition (null: a cut) with the
    // given colours (the artist's when null); then nothing is invalid.
    void Refresh(const MMTransitionEffect* transition, const MMColorEntry* colors);
    // Shows the box of the screen artist on the canvas again, with a cut.
    void RedrawBox(const MMShortBox& box);

    MMArtist& ScreenArtist() { return *fArtist; }
    MMArtist* Artist() override { return fArtist.get(); }
    const MMShortBox& InvalidArea() const { return fInvalid; }
    // Whether the application runs (Refresh draws only then).
    void SetRunning(bool running) { fRunning = running; }

private:
    void Show(const MMShortBox& box, const MMColorEntry* colors, const MMTransitionEffect* transition);

    MMDisplaySurface* fPrimary;
    plat::Canvas8* fCanvas;
    std::unique_ptr<MMArtist> fArtist;
    MMShortBox fInvalid{};
    bool fRunning = true;
};

// A molecule that owns one visual and shows it while placed.
template <class Visual>
class MMVisualMolecule : public MMMolecule {
public:
    explicit MMVisualMolecule(std::unique_ptr<Visual> visual) : fVisual(std::move(visual)) {}
    void AddToEnclosure(MMVisualEnclosure* enclosure) override {
        if (enclosure != nullptr) {
            enclosure->AddVisual(fVisual.get());
        }
    }
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override {
        if (enclosure != nullptr) {
            enclosure->RemoveVisual(fVisual.get());
        }
    }
    Visual* GetVisual() const { return fVisual.get(); }

private:
    std::unique_ptr<Visual> fVisual;
};

} // namespace tavik
