#include "tavik/engine/MMFont.h"

#include "platform/Font.h"

namespace tavik {

// FIXME: bodies follow in the next commit; these keep the interface building.
MMFont::MMFont(const char* face, int16_t size, bool bold, bool italic, bool underline) {
    plat::FontDescription description;
    description.face = face != nullptr ? face : "";
    description.characterHeight = size;
    description.weight = bold ? plat::kFontWeightBold : plat::kFontWeightNormal;
    description.italic = italic;
    description.underline = underline;
    fFont = std::make_unique<plat::Font>(description);
}
MMFont::~MMFont() = default;
void MMFont::Select(MMArtist& artist) { fArtist = &artist; }
void MMFont::Deselect() { fArtist = nullptr; }
int16_t MMFont::AscentLessLeading() const { return fAscentLessLeading; }
int16_t MMFont::Ascent() const { return fAscent; }
int16_t MMFont::Descent() const { return fDescent; }
int16_t MMFont::LineSpacing() const { return fLineSpacing; }
int16_t MMFont::TextWidth(const char*, int16_t) const { return 0; }
int16_t MMFont::CharWidth(uint8_t character) const { return fWidths[character]; }
int16_t MMFont::LeftOverhang(uint8_t) const { return 0; }
int16_t MMFont::RightOverhang(uint8_t) const { return 0; }
void MMFont::MoveTo(MMShortPoint) {}
MMShortPoint MMFont::CurrentPosition() const { return {}; }
void MMFont::DrawText(uint8_t, const char*, int16_t) {}
void MMFont::CacheMetrics() { fMetricsCached = true; }

} // namespace tavik
