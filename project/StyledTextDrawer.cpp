#include "project/StyledTextDrawer.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "engine/TSMStyledText.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"

#include <algorithm>
#include <cstdlib>

namespace {

int64_t Abs(int64_t value) { return value < 0 ? -value : value; }

// The delta turned by the rotation alone.
UUDelta Turned(const UUDelta& delta, int32_t rotation) {
    const UUBox unit(0, 0, 1, 1);
    return BoxMapping(unit, unit, rotation).MapDelta(delta);
}

// Calls body (style, bytes, count) for each stretch of one run between the
// byte offsets first and end of the text.
template <class Body>
void ForEachStretch(const TSMStyledText& text, int32_t first, int32_t end, Body body) {
    TSMStyleRunIterator it(&text);
    it.SeekToByte(first);
    while (it.IsValid() && it.ByteOffset() < end) {
        const int32_t count = std::min(it.RemainingBytesInRun(), end - it.ByteOffset());
        if (count > 0) body(it.CurrentStyle(), it.CurrentChar(), count);
        it.NextRun();
    }
}

} // namespace

bool IsBlankCharacter(char character) { return character == ' ' || character == '\r' || character == '\n'; }

// --- Font cache ---------------------------------------------------------------------------------

SharedFont StyledTextFontCache::Find(const char* face, int32_t height, int32_t weight, bool italic, bool underline,
                                     int32_t escapement) {
    Key key(face != nullptr ? face : "", height, weight, italic, underline, escapement);
    auto found = fFonts.find(key);
    if (found != fFonts.end()) return found->second;
    if (fFonts.size() >= kCapacity) fFonts.clear();
    plat::FontDescription description;
    description.face = std::get<0>(key);
    description.characterHeight = height;
    description.weight = weight;
    description.italic = italic;
    description.underline = underline;
    description.escapement = escapement;
    SharedFont font(MMSystemFont::MMSystemFontFromHandle(std::make_unique<plat::Font>(description)));
    ++fCreations;
    fFonts.emplace(std::move(key), font);
    return font;
}

// --- Drawer ---------------------------------------------------------------------------------------

StyledTextDrawer::StyledTextDrawer(const UUBox& box, const TSMStyledText* text, const LineFixins* layout,
                                   StyledTextFontCache* cache)
    : fBox(box), fText(text), fLayout(layout), fCache(cache != nullptr ? cache : &fOwnCache) {}

const StyleInfo& StyledTextDrawer::StyleAt(int32_t byteOffset) const {
    TSMStyleRunIterator it(fText);
    it.SeekToByte(byteOffset);
    return it.CurrentStyle();
}

int32_t StyledTextDrawer::EscapementOf(const BoxMapping& mapping) {
    const UUDelta direction = Turned(UUDelta(1, 0), mapping.Rotation());
    // Escapement turns counter-clockwise as the eye sees it; on a surface
    // whose y runs down, a baseline running down is 270 degrees.
    if (direction.fDy > 0) return 2700;
    if (direction.fDy < 0) return 900;
    return direction.fDx < 0 ? 1800 : 0;
}

// The font height: the style's size mapped as a delta, the smaller of its two
// components' magnitudes, plus the shrink (which is 0 or negative); 1 at the
// least, which is the minimum size.
SharedFont StyledTextDrawer::MakeFont(const StyleInfo& style, int32_t shrink, const BoxMapping& mapping,
                                      bool& atMinimum) {
    const UUDelta size = mapping.MapDelta(UUDelta(style.fSize, style.fSize));
    int64_t height = std::min(Abs(size.fDx) + shrink, Abs(size.fDy) + shrink);
    atMinimum = height <= 1;
    if (atMinimum) height = 1;
    height = std::min<int64_t>(height, INT32_MAX);
    return fCache->Find(style.fFace, static_cast<int32_t>(height),
                        style.fBold ? MMSystemFont::kWeightBold : MMSystemFont::kWeightNormal, style.fItalic != 0,
                        style.fUnderline != 0, EscapementOf(mapping));
}

UUDelta StyledTextDrawer::MeasureLine(MMSurface& surface, int32_t first, int32_t end, int32_t shrink,
                                      const BoxMapping& mapping, bool& atMinimum) {
    atMinimum = true;
    int64_t sum = 0;
    if (fText == nullptr) return UUDelta(0, 0);
    ForEachStretch(*fText, first, end, [&](const StyleInfo& style, const char* bytes, int32_t count) {
        bool minimum = false;
        const SharedFont font = MakeFont(style, shrink, mapping, minimum);
        atMinimum = atMinimum && minimum;
        surface.SetFont(font.Get());
        // Widths add up character by character (no kerning), so a stretch
        // of one font measures as its characters do one by one.
        sum += surface.TextWidth(bytes, count);
        surface.ReleaseFont();
    });
    const int32_t width = UUDefaultGeometryTraits::Saturate(sum);
    return Turned(UUDelta(width, 0), mapping.Rotation());
}

void StyledTextDrawer::Draw(MMSurface& surface, const UUBox& destination, int32_t rotation) {
    if (fLayout == nullptr || fLayout->fLines.Count() == 0 || fText == nullptr) return;
    std::lock_guard<std::mutex> lock(fCache->Lock());
    const BoxMapping mapping(fBox, destination, rotation);
    const UUDelta available = mapping.MapDelta(UUDelta(fBox.Width(), 0));
    const int32_t length = fText->ByteLength();

    for (auto it = fLayout->fLines.Begin(); it != fLayout->fLines.End(); ++it) {
        const LineFixins::LineInfo& line = *it.Value();
        const int32_t first = std::clamp(line.fFirst, 0, length);
        const int32_t end = std::clamp(line.fEnd, first, length);

        // Trailing blanks are not drawn: the line ends after its last
        // character that is not blank.
        int32_t drawnEnd = first;
        TSMStyleRunIterator walk(fText);
        walk.SeekToByte(first);
        while (walk.IsValid() && walk.ByteOffset() < end) {
            const int32_t size = walk.CurrentCharSize();
            if (!IsBlankCharacter(*walk.CurrentChar())) drawnEnd = walk.ByteOffset() + size;
            walk.NextChar();
        }
        if (drawnEnd <= first) continue;

        UUPoint start = mapping.MapPoint(UUPoint(
            fBox.fLeft, UUDefaultGeometryTraits::Saturate(int64_t{fBox.fTop} + line.fPosition.fY + line.fAscent)));

        int32_t shrink = 0;
        UUDelta extent(0, 0);
        for (;;) {
            bool atMinimum = false;
            extent = MeasureLine(surface, first, drawnEnd, shrink, mapping, atMinimum);
            if ((Abs(extent.fDx) <= Abs(available.fDx) && Abs(extent.fDy) <= Abs(available.fDy)) || atMinimum) break;
            --shrink;
        }

        const UUDelta room(UUDefaultGeometryTraits::Saturate(int64_t{available.fDx} - extent.fDx),
                           UUDefaultGeometryTraits::Saturate(int64_t{available.fDy} - extent.fDy));
        const int32_t justification = StyleAt(first).fJustification;
        if (justification == StyleInfo::kJustifyCentre) {
            start += room / 2;
        } else if (justification != StyleInfo::kJustifyLeft) {
            start += room;
        }

        MMSurfaceUse use(surface);
        plat::DrawContext* context = surface.DC();
        if (context == nullptr) return;
        context->MoveTo(plat::Point{start.fX, start.fY});
        ForEachStretch(*fText, first, drawnEnd, [&](const StyleInfo& style, const char* bytes, int32_t count) {
            bool minimum = false;
            const SharedFont font = MakeFont(style, shrink, mapping, minimum);
            surface.SetFont(font.Get());
            surface.DrawText(style.fColour, bytes, count);
            surface.ReleaseFont();
        });
    }
}
