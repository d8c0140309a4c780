/*
 * Keeps one shared list of system fonts and lends out pointers to them, making a font the first
 * time its exact description and point size are asked for.
 */
#include "zibs/scenes/FontList.h"

namespace zibs {

FontList& FontList::Application() {
    static FontList list;
    return list;
}

MMSystemFont* FontList::FindOrCreate(const FontDescription& description, int16_t pointSize) {
    if (description.fFace.empty()) return nullptr;
    for (Entry& entry : fFonts) {
        const FontDescription& d = entry.fDescription;
        if (d.fFace == description.fFace && d.fSize == description.fSize && d.fBold == description.fBold &&
            d.fItalic == description.fItalic && d.fUnderline == description.fUnderline &&
            entry.fPointSize == pointSize)
            return entry.fFont.get();
    }
    auto font = std::make_unique<MMSystemFont>(description.fFace.c_str(), pointSize,
                                               description.fBold ? MMSystemFont::kWeightBold
                                                                 : MMSystemFont::kWeightNormal,
                                               description.fItalic, description.fUnderline);
    // The pointer is taken before the move empties font. It stays good when fFonts grows, because
    // the entries move but the font each one owns does not.
    MMSystemFont* made = font.get();
    fFonts.push_back(Entry{description, pointSize, std::move(font)});
    return made;
}

} // namespace zibs
