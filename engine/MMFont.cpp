/*
 * Measures and draws text with a platform font it owns, on a drawing context it only borrows.
 * Select comes first for drawing: it puts the font on the context, remembers that context for the
 * position and drawing calls, and reads the metrics. Width and overhang queries go to the font
 * itself, so they work without a selection. With no font, measurements come back as zero.
 */
#include "engine/MMFont.h"

#include "engine/ProjectServices.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

// The text's byte count: length 0 means up to the terminating zero.
size_t TextLength(const char* text, int32_t length) {
    // A null text or negative length counts as empty, so callers need to test only for zero.
    if (text == nullptr || length < 0) return 0;
    return length == 0 ? std::strlen(text) : static_cast<size_t>(length);
}

} // namespace

MMSystemFont::MMSystemFont(const char* face, int32_t size, int32_t weight, bool italic, bool underline) {
    plat::FontDescription description;
    const std::string_view name = face ? std::string_view(face) : std::string_view();
    size_t kept = 0;
    // Advances by whole characters so that the limit never splits a double-byte one; a character
    // that would end past kMaxFaceLength is dropped entirely.
    while (kept < name.size()) {
        const size_t next = plat::CharNext(name, kept);
        if (next > static_cast<size_t>(kMaxFaceLength)) break;
        kept = next;
    }
    description.face.assign(name.substr(0, kept));
    description.characterHeight = size;
    description.weight = weight;
    description.italic = italic;
    description.underline = underline;
    description.escapement = 0;
    fFont = std::make_unique<plat::Font>(description);
}

MMSystemFont::MMSystemFont(std::unique_ptr<plat::Font> font) : fFont(std::move(font)) {}

std::unique_ptr<MMSystemFont> MMSystemFont::MMSystemFontFromHandle(std::unique_ptr<plat::Font> font) {
    return std::unique_ptr<MMSystemFont>(new MMSystemFont(std::move(font)));
}

MMSystemFont::~MMSystemFont() {
    // A context must not keep pointing at a font that is gone.
    Deselect();
}

void MMSystemFont::Select(plat::DrawContext& context) {
    // Only the address is kept, and the destructor uses it too, so the context must outlive the
    // selection.
    fSurface = &context;
    context.SelectFont(fFont.get());
    // The metrics are read once, on the first selection with a font, and later selections reuse
    // them. An ascent of 13 with internal leading 3 gives a text ascent of 10.
    if (fMetricsKnown == 0 && fFont) {
        const plat::TextMetrics metrics = fFont->Metrics();
        fTextAscent = metrics.ascent - metrics.internalLeading;
        fAscent = metrics.ascent;
        fDescent = metrics.descent;
        fLineHeight = metrics.height + metrics.externalLeading;
        fMetricsKnown = 1;
    }
}

void MMSystemFont::Deselect() {
    if (fSurface) fSurface->SelectFont(nullptr);
    fSurface = nullptr;
}

int32_t MMSystemFont::TextWidth(const char* text, int32_t length) const {
    const size_t count = TextLength(text, length);
    if (count == 0 || !fFont) return 0;
    return fFont->TextWidth(std::string_view(text, count));
}

// Fills count + 1 entries, which the caller must provide room for: widths 5 and 7 give 0, 5, 12.
// Entries are per byte, not per character.
int32_t MMSystemFont::CharPositions(int16_t* positions, const char* text, int32_t length) const {
    if (positions == nullptr) return 0;
    const size_t count = TextLength(text, length);
    int32_t widths[256] = {};
    if (fFont) fFont->CharWidths(0, 255, widths);
    positions[0] = 0;
    int32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += widths[static_cast<uint8_t>(text[i])];
        // Holds the sum at 32767, since a larger one would not survive the narrowing to 16 bits
        // below.
        if (sum > std::numeric_limits<int16_t>::max()) sum = std::numeric_limits<int16_t>::max();
        positions[i + 1] = static_cast<int16_t>(sum);
    }
    return static_cast<int32_t>(count);
}

bool MMSystemFont::AbcWidthsOf(const char* character, int32_t& a, int32_t& c) const {
    if (character == nullptr || character[0] == '\0' || !fFont) return false;
    const int bytes = UUCharByteCount(static_cast<uint8_t>(character[0]));
    // A lead byte whose trail byte is missing is no character.
    if (bytes == 2 && character[1] == '\0') return false;
    plat::AbcWidths widths;
    if (!fFont->CharAbcWidths(std::string_view(character, static_cast<size_t>(bytes)), widths)) return false;
    a = widths.a;
    c = widths.c;
    return true;
}

int32_t MMSystemFont::LeftOverhang(const char* character) const {
    int32_t a = 0;
    int32_t c = 0;
    if (!AbcWidthsOf(character, a, c)) return 0;
    // A negative a width means the glyph starts left of its origin: -2 gives an overhang of 2.
    return a < 0 ? -a : 0;
}

int32_t MMSystemFont::RightOverhang(const char* character) const {
    int32_t a = 0;
    int32_t c = 0;
    if (!AbcWidthsOf(character, a, c)) return 0;
    return c < 0 ? -c : 0;
}

void MMSystemFont::MoveTo(int32_t x, int32_t y) {
    if (fSurface) fSurface->MoveTo(plat::Point{x, y});
}

UUPoint MMSystemFont::CurrentPosition() const {
    // Without a selected context the origin is returned, which looks the same as a real position
    // of (0, 0).
    if (!fSurface) return UUPoint(0, 0);
    return UUPoint::UUPointBaseFromPOINT(fSurface->CurrentPosition());
}

void MMSystemFont::DrawText(const MMColor& colour, const char* text, int32_t length) {
    const size_t count = TextLength(text, length);
    if (!fSurface || count == 0) return;
    fSurface->SetTextColour(colour.ColorRef());
    fSurface->TextOut(std::string_view(text, count));
}
