#pragma once
// Tool tips of the design scene: a one-line tip, black text in the tip face
// on a white box, that comes up at the mouse point when the mouse has rested
// on a button for more than half a second, and goes when the mouse leaves
// the button, when a mouse button is pressed or held, on a double click or
// with the control key held, and four seconds after it came up.
//
// - ToolTipManager: the design scene's one manager; it does the timing and
//   draws the tip on top of the design scene (the box at its layer, the text
//   one above). Buttons reach it through ToolTipManagerBase
//   (framework/ToolTipManagerBase.h).
// - ToolTipRedirector: what the buttons of a child scene (a tool palette,
//   the options sub-scene, the photo editor) are given instead: it converts
//   their events' points from the child scene's enclosure into the design
//   scene's and hands everything on to the manager.
// - VirtualPointTextVisual, VirtualSolidBoxVisual: the tip's text and box;
//   they are never hit, so the tip never takes the mouse from the button
//   under it.
//
// The timing, by the manager's state: 0 idle; SetText gives 1 (from any
// state); the next event notes the point and the due time (now + 500 ms)
// and gives 2; in 2 an event at another point notes it again, and an event
// after the due time shows the tip (3) with a new due time (now + 4000 ms);
// in 3 an event after the due time hides it. An event with any of the flags
// 0xC3 (button held, press, control held, double click) hides at once. Hide
// gives 0 and removes a shown tip. Times are the engine clock
// (ALMilliseconds), compared across its wrap.
//
// Threads: the stage thread only.
// Ownership: the design scene owns its manager (from its start to its
// stop); the manager owns the tip's two molecules (they are not the scene's
// to delete) and the tip's font. A child scene owns its redirector. Neither
// owns the scene or the enclosures it points to.

#include "engine/MMColor.h"
#include "engine/MMFont.h"
#include "engine/MMMolecule.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUOwned.h"
#include "framework/ToolTipManagerBase.h"

#include <cstdint>
#include <memory>

class MMBaseScene;
class MMEnclosure;

class VirtualPointTextVisual : public MMPointTextVisual {
public:
    using MMPointTextVisual::MMPointTextVisual;
    // Never hits.
    bool HitTest(int32_t x, int32_t y) const override;
};

class VirtualSolidBoxVisual : public MMSolidBoxVisual {
public:
    using MMSolidBoxVisual::MMSolidBoxVisual;
    // Never hits.
    bool HitTest(int32_t x, int32_t y) const override;
};

class ToolTipManager : public ToolTipManagerBase {
public:
    enum State : int32_t {
        kIdle = 0,
        kTextGiven = 1,
        kWaiting = 2,
        kShown = 3,
    };
    // How long the mouse must rest before the tip shows, and how long it
    // stays, in milliseconds.
    static constexpr int32_t kRestMs = 500;
    static constexpr int32_t kShowMs = 4000;
    // Event flags that hide the tip: a button held, a press, the control key
    // held, a double click.
    static constexpr int32_t kHidingFlags = 0xC3;
    // The edition text that names the tip face.
    static constexpr uint32_t kFaceText = 102;
    // The tip font's size where the design layout table gives none.
    static constexpr int16_t kFallbackSize = 12;

    // White box, black text; the face from edition text 102 and the size
    // from the design layout table (row 0, column 12); idle, no font, no
    // molecules. designScene is where the tips are drawn (its enclosure
    // bounds them); layer is the box's layer, the text lies one above.
    ToolTipManager(MMBaseScene* designScene, int16_t layer);
    // Deletes the text molecule, then the box molecule, then the font.
    ~ToolTipManager() override;

    // Copies the text (at most 255 bytes, whole characters; null: empty)
    // and gives state 1, whatever the state was; a shown tip is removed
    // first.
    void SetText(const char* text) override;
    // The timing above, for one event (the design scene's coordinates).
    void HandleEvent(const MMStageEvent& event) override;
    // A shown tip is removed (box, then text); state 0.
    void Hide() override;

    int32_t State() const { return fState; }
    const char* Text() const { return fText.Text(); }
    const char* Face() const { return fFace.Text(); }
    int16_t Size() const { return fSize; }
    int16_t Layer() const { return fLayer; }
    UUPoint NotedPoint() const { return fPoint; }
    int32_t Due() const { return fDue; }
    MMBaseScene* DesignScene() const { return fDesignScene; }
    // The tip's molecules while it is shown (null otherwise).
    MMVisualMolecule* BoxMolecule() const { return fBoxMolecule.Get(); }
    MMVisualMolecule* TextMolecule() const { return fTextMolecule.Get(); }

private:
    // Notes where the mouse rests and when the tip is due.
    void NotePoint(const MMStageEvent& event, int32_t now);
    // Makes the font, the text and the box (kept inside the design scene's
    // enclosure: moved left and up, never right or down); state 3.
    void Show(int32_t now);
    // Deletes a molecule of the tip (its visual leaves the enclosure).
    static void DeleteMolecule(UUOwned<MMVisualMolecule>& molecule);

    MMColor fBoxColor;
    MMColor fTextColor;
    int16_t fSize;
    UUFixedString fFace;
    int16_t fLayer;
    std::unique_ptr<MMSystemFont> fFont;
    int32_t fState = kIdle;
    UUFixedString fText;
    int32_t fDue = 0;
    UUPoint fPoint{-1, -1};
    UUOwned<MMVisualMolecule> fBoxMolecule;
    UUOwned<MMVisualMolecule> fTextMolecule;
    MMBaseScene* fDesignScene; // not owned
};

class ToolTipRedirector : public ToolTipManagerBase {
public:
    // target: the design scene's manager; childEnclosure: the enclosure of
    // the child scene whose buttons use this redirector. The design
    // enclosure is taken from the target's scene now. Neither may be null
    // for the redirector to pass events on.
    ToolTipRedirector(ToolTipManager* target, MMEnclosure* childEnclosure);
    ~ToolTipRedirector() override;

    // Handed on unchanged.
    void SetText(const char* text) override;
    void Hide() override;
    // A copy of the event, its point taken from the child enclosure to the
    // stage and from there into the design enclosure, handed to the target.
    void HandleEvent(const MMStageEvent& event) override;

private:
    ToolTipManager* fTarget;          // not owned
    MMEnclosure* fChildEnclosure;     // not owned
    MMEnclosure* fDesignEnclosure;    // not owned
};
