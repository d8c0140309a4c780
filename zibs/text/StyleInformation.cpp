/*
 * Holds a text style's values and lends its font to a surface while text is measured or drawn.
 * Activate builds the font and selects it, Deactivate takes it back, and the measuring methods
 * call the pair themselves when the style is not yet active. StyleRunMeasurer walks a range run by
 * run, activates a clone of each run's style, and adds up what MeasureChar reports. The surface
 * holds only a plain pointer to the font, so the font has to be released there before it is
 * deleted.
 */
#include "zibs/text/StyleInformation.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "engine/ProjectServices.h"
#include "zibs/text/TSMStyledText.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zibs {

// --- StyleInformation

StyleInformation::StyleInformation() = default;

StyleInformation::StyleInformation(const MMColor& colour, const char* face, int16_t size, int32_t alignment,
                                   bool underline, bool italic, bool bold)
    : fColor(colour), fAlignment(alignment), fSize(size), fUnderline(underline ? 1 : 0), fItalic(italic ? 1 : 0),
      fBold(bold ? 1 : 0) {
    SetFace(face);
}

StyleInformation::~StyleInformation() { Deactivate(); }

// The old face is freed before the new one is read, so face must not be this style's own Face(). A
// font that is already active is left as it is; the new face takes effect at the next Activate.
bool StyleInformation::SetFace(const char* face) {
    fFace.reset();
    if (face == nullptr || face[0] == '\0') {
        return true;
    }
    const size_t length = std::strlen(face);
    // Two extra bytes for the two terminating zeros: "Arial" has 5 characters and takes 7 bytes,
    // with zeros at 5 and 6.
    fFace.reset(new (std::nothrow) char[length + 2]);
    if (fFace == nullptr) {
        return false;
    }
    std::memcpy(fFace.get(), face, length);
    fFace[length] = '\0';
    fFace[length + 1] = '\0';
    return true;
}

std::unique_ptr<StyleInfoBase> StyleInformation::Clone() const {
    std::unique_ptr<StyleInformation> copy(new (std::nothrow) StyleInformation());
    // CopyInto also answers null when the face cannot be allocated; the partly filled copy is then
    // freed and the caller gets null.
    if (copy == nullptr || CopyInto(*copy) == nullptr) {
        return nullptr;
    }
    return copy;
}

StyleInfoBase* StyleInformation::CopyInto(StyleInfoBase& other) const {
    auto* style = dynamic_cast<StyleInformation*>(&other);
    if (style == nullptr) {
        return nullptr;
    }
    // Copying onto itself must stop here, as SetFace would free the very face it is about to copy.
    if (style == this) {
        return style;
    }
    // The target's font was built from its old values. The active state is not copied, so the
    // target ends up inactive.
    style->Deactivate();
    style->fColor = fColor;
    style->fAlignment = fAlignment;
    style->fSize = fSize;
    style->fUnderline = fUnderline;
    style->fItalic = fItalic;
    style->fBold = fBold;
    // When this fails, the other six values have already been taken over and the target has no
    // face.
    if (!style->SetFace(fFace.get())) {
        return nullptr;
    }
    return style;
}

bool StyleInformation::IsEqual(const StyleInfoBase& other) const {
    const auto* style = dynamic_cast<const StyleInformation*>(&other);
    if (style == nullptr) {
        return false;
    }
    const char* a = fFace.get();
    const char* b = style->fFace.get();
    // The first test settles the case where only one face is null, so strcmp is reached only with
    // two real strings.
    if ((a == nullptr) != (b == nullptr) || (a != nullptr && std::strcmp(a, b) != 0)) {
        return false;
    }
    if (fAlignment != style->fAlignment || fSize != style->fSize || fUnderline != style->fUnderline ||
        fItalic != style->fItalic || fBold != style->fBold) {
        return false;
    }
    const MMColor& c = style->fColor;
    if (fColor.fIndex < MMColor::kRGBIndex && c.fIndex < MMColor::kRGBIndex) {
        return true; // neither has a colour
    }
    // Once either side is a palette index, the indices alone decide: 5 and 5 are equal, 5 and an
    // RGB colour are not, whatever colour the palette holds there.
    if (fColor.fIndex >= 0 || c.fIndex >= 0) {
        return fColor.fIndex == c.fIndex;
    }
    return fColor.IsRGB() && c.IsRGB() && fColor.fRGB.fRed == c.fRGB.fRed && fColor.fRGB.fGreen == c.fRGB.fGreen &&
           fColor.fRGB.fBlue == c.fRGB.fBlue;
}

void StyleInformation::Activate(MMSurface& surface) {
    Deactivate();
    // fActive stays 0 here, so a later Deactivate does not release a font that this style never
    // selected.
    if (fFace == nullptr) {
        return;
    }
    fActiveFont.reset(new (std::nothrow) MMSystemFont(fFace.get(), fSize,
                                                      fBold != 0 ? MMSystemFont::kWeightBold
                                                                 : MMSystemFont::kWeightNormal,
                                                      fItalic != 0, fUnderline != 0));
    if (fActiveFont == nullptr) {
        return;
    }
    fSurface = &surface;
    surface.SetFont(fActiveFont.get());
    fActive = 1;
}

void StyleInformation::Deactivate() {
    // The surface lets go of the font before the reset below deletes it. Calling this on an
    // inactive style does no harm, which lets Activate, CopyInto and the destructor call it
    // unconditionally.
    if (fActive != 0 && fSurface != nullptr) {
        fSurface->ReleaseFont();
    }
    fActive = 0;
    fSurface = nullptr;
    fActiveFont.reset();
}

void StyleInformation::Measure(MMSurface& surface, const char* text, int32_t length, int32_t* width,
                               int32_t* ascent, int32_t* descent) {
    // An already active style keeps its font across calls, so a run of characters needs one font
    // instead of one per call. The surface must then be the one it was activated on, as no font is
    // selected into another.
    const bool wasActive = fActive != 0;
    if (!wasActive) {
        Activate(surface);
    }
    // With no text or a length of 0, the caller's width is left as it was, not set to 0.
    if (width != nullptr && text != nullptr && length > 0) {
        *width = surface.TextWidth(text, length);
    }
    if (ascent != nullptr) {
        *ascent = surface.FontAscent();
    }
    if (descent != nullptr) {
        *descent = surface.FontDescent();
    }
    if (!wasActive) {
        Deactivate();
    }
}

bool StyleInformation::MeasureChar(MMSurface& surface, const char* character, int32_t length, int32_t* width,
                                   int32_t* ascent, int32_t* descent, int32_t* leftOverhang,
                                   int32_t* rightOverhang, int32_t* lineHeight) {
    // Activated out here rather than left to Measure, which would drop the font again before the
    // overhangs and line height are read.
    const bool wasActive = fActive != 0;
    if (!wasActive) {
        Activate(surface);
    }
    Measure(surface, character, length, width, ascent, descent);
    if (leftOverhang != nullptr) {
        *leftOverhang = surface.LeftOverhang(character);
    }
    if (rightOverhang != nullptr) {
        *rightOverhang = surface.RightOverhang(character);
    }
    if (lineHeight != nullptr) {
        *lineHeight = surface.FontLineHeight();
    }
    if (!wasActive) {
        Deactivate();
    }
    return wasActive;
}

UUPoint StyleInformation::DrawRun(MMSurface& surface, UUPoint point, const char* text, int32_t length) {
    // Starting afresh picks up values changed since the last activation. The style is inactive
    // afterwards even if it was active before the call.
    Deactivate();
    Activate(surface);
    surface.MoveTo(point.fX, point.fY);
    for (int32_t at = 0; text != nullptr && at < length;) {
        // A lead byte at the very end of the text, with no second byte within length, is taken as
        // a single byte, so reading stays within the given length.
        const int32_t size =
            at + 1 < length && UUCharByteCount(static_cast<uint8_t>(text[at])) == 2 ? 2 : 1;
        if (text[at] != '\n') {
            surface.DrawText(fColor, text + at, size);
        }
        at += size;
    }
    // No code here moves the pen between characters; DrawText is relied on to advance it, and the
    // final position becomes the result.
    const UUPoint end = surface.CurrentPosition();
    Deactivate();
    return end;
}

// --- StyleRunMeasurer

void StyleRunMeasurer::MeasureRange(int32_t first, int32_t count, int32_t* width, int32_t* height,
                                    int32_t* descent, int32_t* minimumX, int32_t* maximumX, int32_t* lineHeight) {
    int32_t x = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    int32_t largestAscent = 0;
    int32_t largestDescent = 0;
    int32_t largestLineHeight = 0;
    StyleRunCursor cursor(&fText);
    cursor.SeekTo(first);
    int32_t remaining = count;
    while (cursor.IsValid() && remaining > 0) {
        const StyleInfoBase* style = cursor.GetStyle();
        std::unique_ptr<StyleInfoBase> clone = style != nullptr ? style->Clone() : nullptr;
        auto* active = dynamic_cast<ActiveStyleInfoBase*>(clone.get());
        // A null style, a failed clone and a style of another kind all end up here; the sums
        // gathered so far are still written out.
        if (active == nullptr) {
            break; // a style that cannot measure ends the measuring
        }
        active->Activate(fSurface);
        bool newRun = false;
        while (!newRun && remaining > 0 && cursor.IsValid()) {
            int32_t advance = 0;
            int32_t ascent = 0;
            int32_t characterDescent = 0;
            int32_t left = 0;
            int32_t right = 0;
            int32_t characterLineHeight = 0;
            active->MeasureChar(fSurface, cursor.CurrentChar(), cursor.GetByteWidth(), &advance, &ascent,
                                &characterDescent, &left, &right, &characterLineHeight);
            // The left reach is taken before the advance and the right reach after it. Two
            // characters with advance 10, left 2 and right 1 give lowest -2, then x = 20 and
            // highest 21.
            lowest = std::min(lowest, x - left);
            x += advance;
            highest = std::max(highest, x + right);
            largestAscent = std::max(largestAscent, ascent);
            largestDescent = std::max(largestDescent, characterDescent);
            largestLineHeight = std::max(largestLineHeight, characterLineHeight);
            --remaining;
            cursor.NextChar(&newRun);
        }
        // StyleInformation does not override this, so its font is released by the clone's
        // destructor, before the next run's clone selects its own.
        active->EndRun();
        clone.reset(); // releases the clone's font
    }
    if (descent != nullptr) {
        *descent = largestDescent;
    }
    if (width != nullptr) {
        *width = x;
    }
    if (height != nullptr) {
        *height = largestAscent + largestDescent;
    }
    if (minimumX != nullptr) {
        *minimumX = lowest;
    }
    if (maximumX != nullptr) {
        *maximumX = highest;
    }
    if (lineHeight != nullptr) {
        *lineHeight = largestLineHeight;
    }
}

UUDelta StyleRunMeasurer::MeasureSize(int32_t first, int32_t count) {
    int32_t width = 0;
    int32_t height = 0;
    // Both values are written even for an empty range, which gives (0, 0).
    MeasureRange(first, count, &width, &height, nullptr, nullptr, nullptr, nullptr);
    return UUDelta(width, height);
}

} // namespace zibs
