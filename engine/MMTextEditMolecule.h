#pragma once
// A one-line text entry field drawn by the stage.
//
//   MMTextEditMolecule            the field: a fixed-capacity byte buffer, a
//                                 text visual that shows it, a cursor bar
//                                 after its last character that blinks while
//                                 the field has the keyboard focus, and a
//                                 mouse interpreter that gives the field the
//                                 focus when it is clicked
//   MMTEditTextVisual             the kind of visual that shows the text and
//                                 says where the cursor goes
//   MMStandardTEditTextVisual     the text in a font and colour, a fixed
//                                 width wide
//   MMTEditCursorVisual           the kind of visual of the cursor, which blinks
//   MMStandardTEditCursorVisual   a bar two pixels wide, the font's height tall
//   MMTEditCursorThread           the lightweight thread that blinks the cursor
//                                 every 200 ms of stage time
//
// Typing appends a character (one byte, or two for a double-byte character),
// Backspace takes the last whole character off; there is no caret movement
// and no selection. The text never holds more than the capacity's bytes.
// Control characters, and keys of the key table other than Backspace (Tab,
// Escape, Return ...), are left to the scene.
//
// Threads: the stage thread only; the cursor thread is stepped by the
// stage's scheduler.
// Ownership: the molecule owns its buffer, both visuals, the cursor thread
// and the interpreter; it takes the visuals out of the enclosure and the
// thread out of the scheduler before deleting them. A visual does not own
// its molecule or its font; the cursor thread does not own its visual.

#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <memory>

class MMBaseScene;
class MMSingleEventInterpreter;
class MMSurface;
class MMSystemFont;
class MMTextEditMolecule;

// --- Text visuals ---------------------------------------------------------------------------

class MMTEditTextVisual : public MMPointBasedVisual {
public:
    MMTEditTextVisual(const UUPoint& point, int32_t layer) : MMPointBasedVisual(point, layer) {}

    // The field whose text the visual shows (not owned; null before the
    // field takes the visual).
    void SetMolecule(MMTextEditMolecule* molecule) { fMolecule = molecule; }
    MMTextEditMolecule* Molecule() const { return fMolecule; }
    // The field's text; empty without a field.
    const char* Text() const;

    // The point lies inside Bounds.
    bool HitTest(int32_t x, int32_t y) const override;
    // Where the cursor goes: on the baseline after the text's end.
    virtual UUPoint CursorPoint() = 0;

private:
    MMTextEditMolecule* fMolecule = nullptr;
};

class MMStandardTEditTextVisual : public MMTEditTextVisual {
public:
    // The text's baseline anchor is placed at point by the vertical anchor
    // (0 the baseline, 1 half a cap height above it, 2 a cap height above
    // it); the field is width pixels wide from point's x.
    MMStandardTEditTextVisual(int32_t width, int32_t verticalAnchor, const MMColor& colour, MMSystemFont* font,
                              const UUPoint& point, int32_t layer);

    void SetColour(const MMColor& colour);
    void SetFont(MMSystemFont* font);
    const MMColor& Colour() const { return fColour; }
    MMSystemFont* Font() const { return fFont; }
    int32_t Width() const { return fWidth; }

    // From x to x + width across, from the font's ascent above the baseline
    // to its descent below; measured through the enclosure's surface and
    // kept until the visual moves or changes font. Empty while the visual is
    // not placed.
    UUBox Bounds() const override;
    void DoSetPosition(const UUPoint& position) override;
    // The text from the position (drawn, as every visual, inside its bounds).
    void DrawContent(MMSurface& surface) override;
    // (the end of the text, but not beyond x + width; the baseline). The
    // position itself while the visual is not placed.
    UUPoint CursorPoint() override;

private:
    int32_t fVerticalAnchor;
    MMColor fColour;
    MMSystemFont* fFont; // not owned
    int32_t fWidth;
    mutable UUBox fBounds = UUBox::UUBoxBaseZero();
    mutable uint8_t fBoundsStale = 1;
};

// --- Cursor visuals -------------------------------------------------------------------------

class MMTEditCursorVisual : public MMPointBasedVisual {
public:
    explicit MMTEditCursorVisual(int32_t layer) : MMPointBasedVisual(UUPoint(0, 0), layer) {}

    // Shows the cursor when hidden, hides it when shown.
    virtual void Blink() = 0;
};

class MMStandardTEditCursorVisual : public MMTEditCursorVisual {
public:
    MMStandardTEditCursorVisual(const MMColor& colour, MMSystemFont* font, int32_t layer);

    void SetColour(const MMColor& colour);
    void SetFont(MMSystemFont* font);
    const MMColor& Colour() const { return fColour; }

    // Two pixels wide from the position (on the baseline), from the font's
    // ascent above it to its descent below; empty while not placed.
    UUBox Bounds() const override;
    // Fills the bounds with the colour.
    void DrawContent(MMSurface& surface) override;
    void Blink() override;

private:
    MMColor fColour;
    MMSystemFont* fFont; // not owned
};

// --- Cursor thread --------------------------------------------------------------------------

class MMTEditCursorThread : public MMLightweightThread {
public:
    static constexpr int32_t kBlinkMs = 200;

    // Named "cursor thread".
    MMTEditCursorThread(MMStageBase* stage, MMTEditCursorVisual* cursor);

    // Blinks the cursor and sleeps kBlinkMs; finished (false) once the
    // thread is being terminated, without touching the cursor.
    bool StepBody() override;

private:
    MMTEditCursorVisual* fCursor; // not owned
};

// --- The field ----------------------------------------------------------------------------

class MMTextEditMolecule : public MMMolecule {
public:
    // The key code of Backspace (the stage's key table).
    static constexpr uint16_t kBackspaceKey = 2;

    // A standard text visual (width, vertical anchor, text colour, font,
    // text point, layer) and a standard cursor (cursor colour, font, layer +
    // 1); then as below.
    MMTextEditMolecule(MMBaseScene* scene, int32_t capacity, const UUPoint& textPoint, int32_t width,
                       int32_t verticalAnchor, const MMColor& textColour, MMSystemFont* font,
                       const MMColor& cursorColour, int32_t layer);
    // Takes the two visuals. Both are placed in the scene's enclosure, the
    // cursor one layer in front of the text, hidden, at the text's cursor
    // point; the cursor thread sleeps until the field gets the focus; a click
    // on the text gives the field the focus. The text is empty. A capacity
    // below 0 counts as 0.
    MMTextEditMolecule(MMBaseScene* scene, int32_t capacity, UUOwned<MMTEditTextVisual> textVisual,
                       UUOwned<MMTEditCursorVisual> cursorVisual);
    ~MMTextEditMolecule() override;

    // A key payload (MMStageEvent): Backspace takes the last character off
    // (handled also when the text is empty); another key of the key table is
    // not handled. A typed character below 32 is not handled; any other is
    // appended when it fits the capacity, and handled either way.
    bool KeyDown(uint32_t key) override;
    // The cursor starts blinking at once.
    void FocusGained() override;
    // The cursor stops blinking and is hidden.
    void FocusLost() override;

    // Redraws the text and moves the cursor to its end.
    virtual void UpdateCursor();

    // Copies as many whole characters of the text as the capacity holds (a
    // null text empties the field).
    void SetText(const char* text);
    const char* Text() const { return fText.get(); }
    int32_t Length() const { return fLength; }
    int32_t Capacity() const { return fCapacity; }

    // The text at layer, the cursor at layer + 1.
    void SetLayer(int32_t layer);
    int32_t Layer() const;

    MMTEditTextVisual* TextVisual() const { return fTextVisual.Get(); }
    MMTEditCursorVisual* CursorVisual() const { return fCursorVisual.Get(); }
    MMTEditCursorThread* CursorThread() const { return fCursorThread.Get(); }
    MMSingleEventInterpreter* Interpreter() const { return fInterpreter.Get(); }

protected:
    // Hiding gives back the mouse and the scene's focus; the text visual
    // follows the molecule's visibility.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    void SetUp();

    int32_t fCapacity;
    int32_t fLength = 0;
    std::unique_ptr<char[]> fText;
    UUOwned<MMTEditTextVisual> fTextVisual;
    UUOwned<MMTEditCursorVisual> fCursorVisual;
    UUOwned<MMTEditCursorThread> fCursorThread;
    UUOwned<MMSingleEventInterpreter> fInterpreter;
};
