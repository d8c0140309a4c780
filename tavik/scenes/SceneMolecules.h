#pragma once
// The small molecules and visuals edition Tavik's script-built scenes are
// made of, on the first-generation engine:
//
// - MMPointTextVisual: one line of text drawn at a point, with its layer and
//   style (font, palette colour, horizontal and vertical alignment codes of
//   MMTextStyle). Without a font it draws nothing and covers no box.
// - StaticTextVisual: a point text with a label number by which its scene
//   finds it (the text leaf's tag 8).
// - StaticTextMolecule: the molecule that shows one text label.
// - MMMouseVisualMolecule: an invisible box at a layer whose interpreter
//   fires a command when a click ends on it, with its cursor; the scenes'
//   full-screen input blockers and click catchers.
// - SceneFont: the shared fonts of the text labels, by face and size.
//
// Threads: the main loop's thread. Ownership: a visual does not own its
// font (the scene fonts live until ClearSceneFonts); the mouse molecule owns
// its visual, which owns the interpreter and its command; the cursor handle
// is not owned.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMVisual.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavik {

class MMCursorHandle;

class MMPointTextVisual : public MMVisual {
public:
    MMPointTextVisual(MMShortPoint point, const char* text, int32_t layer = 0);

    // Font (not owned; null: none), palette colour, vertical and horizontal
    // alignment; redraws.
    void SetStyle(MMFont* font, int32_t color, int32_t verticalAlignment, int32_t horizontalAlignment);
    void SetText(const char* text);
    const std::string& Text() const { return fText; }
    const MMTextStyle& Style() const { return fStyle; }

    // The box the text covers in the enclosure's artist; empty without a
    // font, a text or an artist.
    MMShortBox Bounds() const override;
    MMShortPoint Position() const override { return fPoint; }

protected:
    void MoveTo(MMShortPoint point) override { fPoint = point; }
    void DrawContent(MMArtist& artist) override;

private:
    MMShortPoint fPoint;
    std::string fText;
    MMTextStyle fStyle;
};

class StaticTextVisual : public MMPointTextVisual {
public:
    StaticTextVisual(MMShortPoint anchor, const char* text, int16_t labelNumber, int32_t layer = 0)
        : MMPointTextVisual(anchor, text, layer), fLabelNumber(labelNumber) {}
    int16_t LabelNumber() const { return fLabelNumber; }

private:
    int16_t fLabelNumber;
};

using StaticTextMolecule = MMVisualMolecule<StaticTextVisual>;

class MMMouseVisualMolecule : public MMMolecule {
public:
    // An invisible box of the box and layer; its interpreter fires the
    // command (none: nothing fires) and shows the cursor (null: the current
    // one).
    MMMouseVisualMolecule(UUOwned<MMCommand> command, const MMShortBox& box, int32_t layer, MMCursorHandle* cursor);
    ~MMMouseVisualMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    MMBoxVisual* GetVisual() const { return fVisual.get(); }
    MMMouseInterpreter* Interpreter() const { return fVisual->MouseInterpreter(); }

private:
    std::unique_ptr<MMBoxVisual> fVisual;
};

// The engine's arrow cursor (800); null before the cursor manager exists.
MMCursorHandle* ArrowCursor();

// The shared font of the face and size, made on first use. Fonts stay until
// ClearSceneFonts, as labels may still use them, so at most 64 are made;
// null for a size of 0 or less, an empty face, or once 64 are made.
MMFont* SceneFont(const std::string& face, int16_t size);
// Deletes every scene font (after every text label is gone).
void ClearSceneFonts();

} // namespace tavik
