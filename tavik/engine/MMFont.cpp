/*
 * Measures text with a platform font and draws it through an artist's drawing context. Select ties
 * the font to one artist at a time, and the position and drawing calls do nothing until then.
 * Measuring goes straight to the platform font, so it works without an artist. Each GetDC is
 * paired with a ReleaseDC, also when no context came back.
 */
#include "tavik/engine/MMFont.h"

#include "tavik/engine/MMArtist.h"

#include "platform/DrawContext.h"
#include "platform/Font.h"

#include <cstring>
#include <string_view>

namespace tavik {

namespace {

// The bytes a count stands for: 0 is the whole zero-terminated text.
std::string_view TextOf(const char* text, int16_t count) {
    if (text == nullptr) return {};
    // A positive count is used as it stands, so the text must hold at least that many bytes; a
    // negative count gives an empty view.
    const size_t n = count > 0 ? static_cast<size_t>(count) : (count == 0 ? std::strlen(text) : 0);
    return std::string_view(text, n);
}

int16_t Short(int32_t value) { return ClampToShort(value); }

} // namespace

MMFont::MMFont(const char* face, int16_t size, bool bold, bool italic, bool underline) {
    plat::FontDescription description;
    description.face = face != nullptr ? face : "";
    description.characterHeight = size;
    description.weight = bold ? plat::kFontWeightBold : plat::kFontWeightNormal;
    description.italic = italic;
    description.underline = underline;
    fFont = std::make_unique<plat::Font>(description);
}

// The context must drop the font before the fFont member is destroyed, so a selected font needs
// its artist alive here.
MMFont::~MMFont() { MMFont::Deselect(); }

void MMFont::CacheMetrics() const {
    if (fMetricsCached) return;
    const plat::TextMetrics metrics = fFont->Metrics();
    // With ascent 15 and internal leading 3 this is 12; height 19 and external leading 1 make a
    // line spacing of 20.
    fAscentLessLeading = Short(metrics.ascent - metrics.internalLeading);
    fAscent = Short(metrics.ascent);
    fDescent = Short(metrics.descent);
    fLineSpacing = Short(metrics.height + metrics.externalLeading);
    int32_t widths[256] = {};
    // Both ends are included, so the table covers each uint8_t value and CharWidth needs no range
    // check. If the call fails, the table keeps its zeros.
    if (fFont->CharWidths(0, 255, widths)) {
        for (int32_t i = 0; i < 256; ++i) fWidths[i] = Short(widths[i]);
    }
    fMetricsCached = true;
}

void MMFont::Select(MMArtist& artist) {
    if (fArtist != nullptr && fArtist != &artist) Deselect();
    fArtist = &artist;
    if (plat::DrawContext* context = artist.GetDC()) context->SelectFont(fFont.get());
    artist.ReleaseDC();
    CacheMetrics();
}

void MMFont::Deselect() {
    if (fArtist == nullptr) return;
    MMArtist* artist = fArtist;
    // Cleared first, so a second Deselect returns at once.
    fArtist = nullptr;
    if (plat::DrawContext* context = artist->GetDC()) context->SelectFont(nullptr);
    artist->ReleaseDC();
}

int16_t MMFont::AscentLessLeading() const {
    CacheMetrics();
    return fAscentLessLeading;
}

int16_t MMFont::Ascent() const {
    CacheMetrics();
    return fAscent;
}

int16_t MMFont::Descent() const {
    CacheMetrics();
    return fDescent;
}

int16_t MMFont::LineSpacing() const {
    CacheMetrics();
    return fLineSpacing;
}

int16_t MMFont::TextWidth(const char* text, int16_t count) const {
    std::string_view bytes = TextOf(text, count);
    // The empty test must come first, because front() and back() need at least one byte.
    if (bytes.empty() || bytes.front() == '\n') return 0;
    // Only one newline is dropped: "ab\n\n" is measured as "ab\n".
    if (bytes.back() == '\n') bytes.remove_suffix(1);
    return Short(fFont->TextWidth(bytes));
}

int16_t MMFont::CharWidth(uint8_t character) const {
    CacheMetrics();
    return fWidths[character];
}

int16_t MMFont::LeftOverhang(uint8_t character) const {
    plat::AbcWidths widths;
    const char c = static_cast<char>(character);
    if (!fFont->CharAbcWidths(std::string_view(&c, 1), widths)) return 0;
    // A negative a means the ink starts left of the pen: -2 gives 2, while 1 gives 0.
    return Short(widths.a < 0 ? -widths.a : 0);
}

int16_t MMFont::RightOverhang(uint8_t character) const {
    plat::AbcWidths widths;
    const char c = static_cast<char>(character);
    if (!fFont->CharAbcWidths(std::string_view(&c, 1), widths)) return 0;
    return Short(widths.c < 0 ? -widths.c : 0);
}

void MMFont::MoveTo(MMShortPoint point) {
    if (fArtist == nullptr) return;
    if (plat::DrawContext* context = fArtist->GetDC()) context->MoveTo(plat::Point{point.x, point.y});
    fArtist->ReleaseDC();
}

MMShortPoint MMFont::CurrentPosition() const {
    if (fArtist == nullptr) return {};
    MMShortPoint position;
    if (plat::DrawContext* context = fArtist->GetDC()) {
        const plat::Point p = context->CurrentPosition();
        position = MMShortPoint{Short(p.x), Short(p.y)};
    }
    fArtist->ReleaseDC();
    return position;
}

void MMFont::DrawText(uint8_t color, const char* text, int16_t count) {
    if (fArtist == nullptr) return;
    const std::string_view bytes = TextOf(text, count);
    if (plat::DrawContext* context = fArtist->GetDC()) {
        context->SetTextColour(plat::PaletteColour(color));
        // The bytes go out as they are; unlike TextWidth, a final newline is not removed here.
        context->TextOut(bytes);
    }
    fArtist->ReleaseDC();
}

} // namespace tavik
