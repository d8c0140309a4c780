#pragma once
// Text styles of edition Zibs' styled text, and measuring a styled text.
//
//   StyleInfoBase         the root: clone, copy into, compare
//   ActiveStyleInfoBase   a style that can be made active on a surface
//                         (its font selected there), measure and draw
//   StyleInformation      face, colour, alignment, size, underline, italic,
//                         bold; its font while active
//   StyleRunMeasurer      sums the metrics of a range of a styled text, each
//                         run measured in its own style's font
//
// Every run of a styled text owns one style object; neighbouring runs are
// joined when their styles compare equal (IsEqual), and runs are copied by
// cloning. Measuring works on clones, so that a run's own style never stays
// active.
//
// Threads: the stage thread (the text editor and the text assets run there).
// Ownership: Clone's object belongs to the caller; a style owns its face and,
// while active, its font, which is selected into a surface it does not own
// (the surface must outlive the activation).

#include "engine/MMColor.h"
#include "engine/UUBox.h"

#include <cstdint>
#include <memory>

class MMSurface;
class MMSystemFont;

namespace zibs {

class TSMStyledText;

class StyleInfoBase {
public:
    StyleInfoBase() = default;
    virtual ~StyleInfoBase() = default;
    StyleInfoBase(const StyleInfoBase&) = delete;
    StyleInfoBase& operator=(const StyleInfoBase&) = delete;

    // A new equal style owned by the caller; null when memory runs out.
    virtual std::unique_ptr<StyleInfoBase> Clone() const = 0;
    // Gives other this style's values; answers other, or null when other is
    // of another kind (then it is unchanged).
    virtual StyleInfoBase* CopyInto(StyleInfoBase& other) const = 0;
    // True when both describe the same style; the root knows no values, so
    // it answers false.
    virtual bool IsEqual(const StyleInfoBase& other) const {
        (void)other;
        return false;
    }
};

class ActiveStyleInfoBase : public StyleInfoBase {
public:
    // Draws length bytes of text from the point (the baseline's start) and
    // answers where the pen ended.
    virtual UUPoint DrawRun(MMSurface& surface, UUPoint point, const char* text, int32_t length) = 0;
    // Makes the style's font current on the surface; the base has no font.
    virtual void Activate(MMSurface& surface) { (void)surface; }
    // The end of a run while measuring; nothing to do in the base.
    virtual void EndRun() {}
    // Each output may be null. width is measured only for a text of
    // length > 0.
    virtual void Measure(MMSurface& surface, const char* text, int32_t length, int32_t* width, int32_t* ascent,
                         int32_t* descent) = 0;
    // One character of length 1 or 2 bytes; answers whether the style was
    // active already.
    virtual bool MeasureChar(MMSurface& surface, const char* character, int32_t length, int32_t* width,
                             int32_t* ascent, int32_t* descent, int32_t* leftOverhang, int32_t* rightOverhang,
                             int32_t* lineHeight) = 0;
};

class StyleInformation : public ActiveStyleInfoBase {
public:
    enum Alignment : int32_t { kLeft = 0, kCentre = 1, kRight = 2 };

    // No face, colour RGB (0, 0, 0), left, size 0, no effects, inactive.
    StyleInformation();
    // The values; the face is copied (null or empty: none).
    StyleInformation(const MMColor& colour, const char* face, int16_t size, int32_t alignment, bool underline,
                     bool italic, bool bold);
    // Deactivates and frees the face.
    ~StyleInformation() override;

    // Frees the old face; a null or empty face leaves none (true), else a
    // copy (false, leaving none, when it cannot be allocated).
    bool SetFace(const char* face);

    std::unique_ptr<StyleInfoBase> Clone() const override;
    // Other's font is released first; it takes the seven values with its own
    // copy of the face.
    StyleInfoBase* CopyInto(StyleInfoBase& other) const override;
    // Faces equal byte for byte (or both none), alignment, size and effects
    // equal, and the colours equal: both without colour, the same palette
    // index, or both RGB with the same red, green and blue.
    bool IsEqual(const StyleInfoBase& other) const override;

    // Deactivates, then, when the style has a face, makes its font and
    // selects it into the surface. Without a face the surface keeps its own
    // font.
    void Activate(MMSurface& surface) override;
    // Releases the font from the surface and deletes it (when active).
    void Deactivate();
    // Activates around the call when the style was inactive.
    void Measure(MMSurface& surface, const char* text, int32_t length, int32_t* width, int32_t* ascent,
                 int32_t* descent) override;
    bool MeasureChar(MMSurface& surface, const char* character, int32_t length, int32_t* width, int32_t* ascent,
                     int32_t* descent, int32_t* leftOverhang, int32_t* rightOverhang, int32_t* lineHeight) override;
    // Activates for its own duration; draws character by character in the
    // style's colour, never cutting a double-byte character and skipping
    // line feeds.
    UUPoint DrawRun(MMSurface& surface, UUPoint point, const char* text, int32_t length) override;

    // --- the values
    const char* Face() const { return fFace.get(); } // null for none
    const MMColor& Color() const { return fColor; }
    void SetColor(const MMColor& colour) { fColor = colour; }
    int32_t Alignment() const { return fAlignment; }
    void SetAlignment(int32_t alignment) { fAlignment = alignment; }
    int16_t Size() const { return fSize; }
    void SetSize(int16_t size) { fSize = size; }
    bool Underline() const { return fUnderline != 0; }
    bool Italic() const { return fItalic != 0; }
    bool Bold() const { return fBold != 0; }
    void SetUnderline(bool on) { fUnderline = on ? 1 : 0; }
    void SetItalic(bool on) { fItalic = on ? 1 : 0; }
    void SetBold(bool on) { fBold = on ? 1 : 0; }
    bool IsActive() const { return fActive != 0; }

private:
    std::unique_ptr<char[]> fFace; // the face with two terminating zeros
    MMColor fColor = MMColor::MMColorFromRGB(0, 0, 0);
    int32_t fAlignment = kLeft;
    int16_t fSize = 0;
    uint8_t fUnderline = 0;
    uint8_t fItalic = 0;
    uint8_t fBold = 0;
    std::unique_ptr<MMSystemFont> fActiveFont; // while active
    uint8_t fActive = 0;
    MMSurface* fSurface = nullptr; // the surface the font is selected into, not owned
};

// Sums the metrics of character ranges of a styled text on one surface. The
// text and the surface must outlive the measurer.
class StyleRunMeasurer {
public:
    StyleRunMeasurer(const TSMStyledText& text, MMSurface& surface) : fText(text), fSurface(surface) {}

    // count characters from first, run by run: width = the sum of the
    // advances, height = the largest ascent + the largest descent, descent =
    // the largest descent, minimumX / maximumX = how far the ink reaches left
    // of 0 / right of 0 (overhangs included), lineHeight = the largest line
    // height. Each output may be null; all are 0 when nothing is measured.
    void MeasureRange(int32_t first, int32_t count, int32_t* width, int32_t* height, int32_t* descent,
                      int32_t* minimumX, int32_t* maximumX, int32_t* lineHeight);
    // (width, height) of the range.
    UUDelta MeasureSize(int32_t first, int32_t count);

private:
    const TSMStyledText& fText;
    MMSurface& fSurface;
};

} // namespace zibs
