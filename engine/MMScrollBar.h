#pragma once
// Stage-drawn scroll bars: a molecule that keeps an integer position between
// 0 and a range, a visual that lays out and draws the bar's parts, and the
// mouse interpreter that turns presses into steps, auto-repeats them and
// drags the thumb.
//
//   MMScrollBarVisual       the layout of the parts (near arrow, track with
//                           the thumb, far arrow) and which part is pressed;
//                           the kinds draw the three parts
//   MMPlainScrollBarVisual  draws raised and sunken boxes in four colours
//   MMScrollBarInterpreter  presses, auto-repeat (500 ms of stage time) and
//                           thumb drags
//   MMScrollBarMolecule     the position, range, line and page steps, and the
//                           command posted when the bar moves the position
//
// The parts, numbered along the bar: 1 the near arrow (top or left), 2 the
// track before the thumb, 3 the thumb, 4 the track after the thumb, 5 the
// far arrow. The bar is vertical when its box is higher than wide.
//
// Threads: the stage thread only.
// Ownership: the molecule owns its visual, its interpreter and its command;
// the interpreter keeps plain pointers to the molecule and the visual.

#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMScrollBarMolecule;
class MMSurface;

// --- The visual ---------------------------------------------------------------------------

class MMScrollBarVisual : public MMOpaqueBoxVisual {
public:
    enum Part : int32_t {
        kNoPart = 0,
        kNearArrow = 1,
        kTrackBefore = 2,
        kThumb = 3,
        kTrackAfter = 4,
        kFarArrow = 5,
    };

    // No part pressed, then Layout.
    MMScrollBarVisual(const UUBox& box, int32_t layer);

    // Lays the parts out along the box: arrows squares of the bar's
    // thickness at both ends, the track between them overlapping each arrow
    // by one pixel, the thumb a square of the thickness at offset 0 of the
    // track.
    void Layout();
    // The part under the point (the enclosure's coordinates); kNoPart outside
    // the box.
    int32_t PartAt(int32_t x, int32_t y) const;
    // Stores the thumb's offset from the start of the track and invalidates
    // the track.
    void SetThumbPosition(int32_t offset);
    // Invalidates the old part, stores, invalidates the new part.
    void SetPressed(int32_t part);
    // Invalidates the box of a part: nothing for kNoPart, the track for 2 to 4.
    void InvalidatePart(int32_t part);
    // Presses the thumb at the point and remembers where on the thumb it was
    // taken, then Drag.
    void BeginDrag(int32_t x, int32_t y);
    // Moves the thumb so that the point where it was taken follows the
    // point, kept between 0 and the travel.
    void Drag(int32_t x, int32_t y);

    // The track box with its start moved by the thumb offset and its length
    // set to the thumb size.
    UUBox ThumbBox() const;

    int32_t PressedPart() const { return fPressedPart; }
    bool IsVertical() const { return fVertical != 0; }
    int32_t ThumbOffset() const { return fThumbOffset; }
    int32_t ThumbSize() const { return fThumbSize; }
    int32_t TrackLength() const { return fTrackLength; }
    // The largest thumb offset.
    int32_t Travel() const { return fTravel; }
    int32_t ArrowSize() const { return fArrowSize; }
    int32_t Length() const { return fLength; }
    const UUBox& NearArrowBox() const { return fNearArrowBox; }
    const UUBox& TrackBox() const { return fTrackBox; }
    const UUBox& FarArrowBox() const { return fFarArrowBox; }

    // DrawParts.
    void DrawContent(MMSurface& surface) override { DrawParts(surface); }
    // Stores the box and lays the parts out again.
    void DoSetBox(const UUBox& box) override;

    // Each part whose box meets the surface's clip box, with its pressed
    // state: the near arrow, the track (with the thumb box), the far arrow.
    void DrawParts(MMSurface& surface);
    virtual void DrawNearArrow(MMSurface& surface, const UUBox& box, bool pressed) = 0;
    virtual void DrawTrack(MMSurface& surface, const UUBox& trackBox, const UUBox& thumbBox, bool pressed) = 0;
    virtual void DrawFarArrow(MMSurface& surface, const UUBox& box, bool pressed) = 0;

private:
    // The point's coordinate along the bar.
    int32_t Along(int32_t x, int32_t y) const { return fVertical ? y : x; }

    int32_t fPressedPart = kNoPart;
    int32_t fDragOffset = 0;
    uint8_t fVertical = 0;
    int32_t fThumbOffset = 0;
    int32_t fThumbSize = 0;
    int32_t fTrackLength = 0;
    int32_t fTravel = 0;
    int32_t fArrowSize = 0;
    int32_t fLength = 0;
    UUBox fNearArrowBox = UUBox::UUBoxBaseZero();
    UUBox fTrackBox = UUBox::UUBoxBaseZero();
    UUBox fFarArrowBox = UUBox::UUBoxBaseZero();
};

// Classic raised and sunken boxes: arrows as framed buttons (no glyph), the
// track framed and filled (in the shadow colour while pressed), the thumb a
// framed raised button.
class MMPlainScrollBarVisual : public MMScrollBarVisual {
public:
    // Frame black, face (170, 170, 170), highlight white, shadow (85, 85, 85).
    MMPlainScrollBarVisual(const UUBox& box, int32_t layer);
    MMPlainScrollBarVisual(const MMColor& frame, const MMColor& face, const MMColor& highlight,
                           const MMColor& shadow, const UUBox& box, int32_t layer);

    // Stores the four colours (the owner invalidates when the bar is shown).
    void SetColors(const MMColor& frame, const MMColor& face, const MMColor& highlight, const MMColor& shadow);

    // A one-pixel bevel filled with the face colour: sunken (shadow on the
    // top and left edges) when pressed, else raised (highlight top and left,
    // a two-pixel shadow bottom and right).
    void Draw3D(MMSurface& surface, const UUBox& box, bool pressed);

    void DrawNearArrow(MMSurface& surface, const UUBox& box, bool pressed) override;
    void DrawTrack(MMSurface& surface, const UUBox& trackBox, const UUBox& thumbBox, bool pressed) override;
    void DrawFarArrow(MMSurface& surface, const UUBox& box, bool pressed) override;

    const MMColor& FrameColor() const { return fFrameColor; }
    const MMColor& FaceColor() const { return fFaceColor; }
    const MMColor& HighlightColor() const { return fHighlightColor; }
    const MMColor& ShadowColor() const { return fShadowColor; }

private:
    // Frame, then the bevel inside it.
    void DrawArrow(MMSurface& surface, const UUBox& box, bool pressed);

    MMColor fFrameColor;
    MMColor fFaceColor;
    MMColor fHighlightColor;
    MMColor fShadowColor;
};

// --- The interpreter ------------------------------------------------------------------------

// A press on an arrow or the track steps the molecule at once and again for
// every held event from 500 ms of stage time later on, as long as the pointer
// stays over the pressed part (the part shows pressed only then). A press on
// the thumb drags it, and the molecule's position follows. The press ends
// with any event without a held button (a button-up commits a thumb drag),
// with a new press, when the mouse leaves the interpreter or the bar hides.
class MMScrollBarInterpreter : public MMStandardMouseInterpreter {
public:
    // The delay before a held press repeats its step, in milliseconds.
    static constexpr int32_t kRepeatDelay = 500;

    // Without command, with the arrow cursor.
    MMScrollBarInterpreter(MMStage* stage, MMScrollBarMolecule* molecule, MMScrollBarVisual* visual);

    // Events in the enclosure's coordinates; true while a press is active.
    bool HandleEvent(const MMStageEvent& event) override;
    // Ends a press without commit, then as the base.
    void MouseLeft() override;

    // Nothing without a press. A thumb press invalidates the track and, with
    // commit, lets the molecule take the thumb's final place. The visual then
    // shows no part pressed.
    void EndPress(bool commit);

    int32_t PressedPart() const { return fPressedPart; }
    int32_t RepeatTime() const { return fRepeatTime; }

private:
    // Stage time now (0 without a stage).
    int32_t Now() const;

    MMScrollBarMolecule* fMolecule; // not owned
    MMScrollBarVisual* fVisual;     // not owned
    int32_t fRepeatTime = 0;
    int32_t fPressedPart = MMScrollBarVisual::kNoPart;
};

// --- The molecule ----------------------------------------------------------------------------

class MMScrollBarMolecule : public MMMolecule {
public:
    // Range 0, line step 1, page step 1.
    MMScrollBarMolecule(MMBaseScene* scene, UUOwned<MMScrollBarVisual> visual, int32_t layer);
    // The range and page step given, line step 1 (the constructor of
    // MMScrollBarMoleculeWithRange, for kinds that derive from the bar).
    MMScrollBarMolecule(MMBaseScene* scene, UUOwned<MMScrollBarVisual> visual, int32_t range, int32_t pageStep,
                        int32_t layer);
    // A new bar with the range and page step (null when memory runs out).
    static MMScrollBarMolecule* MMScrollBarMoleculeWithRange(MMBaseScene* scene, UUOwned<MMScrollBarVisual> visual,
                                                             int32_t range, int32_t pageStep, int32_t layer);
    // Takes the visual out of the enclosure, then deletes the command, the
    // interpreter and the visual.
    ~MMScrollBarMolecule() override;

    // Position 0, the range stored, the thumb placed.
    void SetRange(int32_t range);
    void SetPageSize(int32_t step);
    // The step of the arrows (Scrolled parts 1 and 5).
    void SetLineStep(int32_t step) { fLineStep = step; }
    // When the position (kept between 0 and the range) differs: stored and
    // the thumb placed. No command.
    void SetPosition(int32_t position);
    // SetPosition and, when the position changed and a command is set, the
    // command posted.
    void ScrollTo(int32_t position);
    // Steps for a pressed part: back by the line step (1), back by the page
    // step less one (2), forward by the page step less one (4), forward by
    // the line step (5); kept between 0 and the range; ScrollTo. Kinds add
    // their reaction and call this.
    virtual void Scrolled(int32_t part);
    // The thumb's offset for the position: travel x position / range (0 for
    // a range of 0).
    void UpdateThumb();
    // ScrollTo the position the thumb shows: thumb offset x range / travel.
    void UpdateFromThumb();
    // UpdateFromThumb once more at the end of a drag.
    void ThumbReleased();

    // Replaces the command (empty: none).
    void SetCommand(UUOwned<MMCommand> command) { fCommand = command; }
    MMCommand* Command() const { return fCommand.Get(); }

    int32_t Position() const { return fPosition; }
    int32_t Range() const { return fRange; }
    int32_t LineStep() const { return fLineStep; }
    int32_t PageStep() const { return fPageStep; }
    // True while ThumbReleased runs.
    bool IsReleasingThumb() const { return fReleasingThumb != 0; }
    MMScrollBarVisual* Visual() const { return fVisual.Get(); }
    MMScrollBarInterpreter* Interpreter() const { return fInterpreter.Get(); }

protected:
    // Hiding first makes the interpreter give up the mouse; then the
    // molecule's visibility and the visual's.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // The interpreter made and attached, the visual placed at the layer.
    void Assemble(int32_t layer);
    // The thumb offset the position gives.
    int32_t ThumbOffsetFor(int32_t position) const;

    UUOwned<MMScrollBarVisual> fVisual;
    UUOwned<MMScrollBarInterpreter> fInterpreter;
    int32_t fRange = 0;
    int32_t fLineStep = 1;
    int32_t fPageStep = 1;
    UUOwned<MMCommand> fCommand;
    uint8_t fReleasingThumb = 0;
    int32_t fPosition = 0;
};
