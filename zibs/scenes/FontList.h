#pragma once
// FontList and FontDescription in the least form the dialog scenes need:
// a font found or made by (face, size class, bold, italic, underline) at a
// point size, kept by the list.
//
// FIXME: the application's font list with its faces, size classes and
// lookups comes with the design scene's text tools; until then this list
// only makes and keeps the fonts asked for.
//
// Threads: the stage thread only.
// Ownership: the list owns its fonts; callers borrow them.

#include "engine/MMFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zibs {

struct FontDescription {
    std::string fFace;
    int16_t fSize = 2; // the size class
    bool fBold = false;
    bool fItalic = false;
    bool fUnderline = false;
};

class FontList {
public:
    // The application's list (stage thread).
    static FontList& Application();

    // The font of the description at the point size; made on first use.
    // Null for an empty face.
    MMSystemFont* FindOrCreate(const FontDescription& description, int16_t pointSize);
    size_t Count() const { return fFonts.size(); }
    void Clear() { fFonts.clear(); }

private:
    struct Entry {
        FontDescription fDescription;
        int16_t fPointSize;
        std::unique_ptr<MMSystemFont> fFont;
    };
    std::vector<Entry> fFonts;
};

} // namespace zibs
