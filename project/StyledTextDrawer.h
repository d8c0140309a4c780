#pragma once
// Drawing styled text the way the rich-text control laid it out. A text
// asset is edited in the control but drawn, on screen and in print, by the
// program: StyledTextDrawer takes the asset's text box (in the units of its
// layout), its TSMStyledText and the control's line layout (LineFixins) and
// draws every line into a destination box of any surface through a
// BoxMapping, turned by a quarter-turn rotation.
//
// Each line starts on its baseline (the line's top plus its ascent, mapped)
// and is justified by the style of its first character within the width of
// the text box as it lies in the destination; trailing blanks (space, CR,
// LF) are not drawn. Each character is drawn in a font made for its own
// style at the mapping's scale; a line wider than the box at that scale is
// drawn with fonts one unit smaller per step until it fits or every font is
// at size 1. Fonts turn with the mapping: their baseline runs the way the
// mapping turns the text's x axis.
//
// Fonts: a font is made once per face, height, weight, italic, underline and
// direction and kept in a StyledTextFontCache, so a page of text makes a font
// per style, not per character, and a cache that outlives one draw (a text
// asset keeps one) makes none on later frames. A drawer without a cache of
// its caller's uses one of its own for the one draw.
//
// Threads: one thread at a time per drawer and per cache (the stage thread
// for the stage's surfaces); a cache shared by threads is locked for the
// whole of each draw (StyledTextFontCache::Lock).
// Ownership: the drawer is a plain value made for one draw; it owns neither
// the text, the layout nor the cache, which must outlive it. Fonts live in
// SharedFont holders; the last holder deletes its font.

#include "engine/FontInfo.h"
#include "engine/MMFont.h"
#include "engine/UUBox.h"
#include "project/BoxMapping.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

class LineFixins;
class MMSurface;
class TSMStyledText;

// A counted holder of a font: copies share the font; the last one to go
// deletes it.
class SharedFont {
public:
    SharedFont() = default;
    explicit SharedFont(std::unique_ptr<MMSystemFont> font) : fFont(std::move(font)) {}
    MMSystemFont* Get() const { return fFont.get(); }
    explicit operator bool() const { return fFont != nullptr; }
    long UseCount() const { return fFont.use_count(); }

private:
    std::shared_ptr<MMSystemFont> fFont;
};

// Fonts by description. Bounded: when it holds kCapacity fonts, the next new
// one empties it first (fonts still held elsewhere live on in their holders).
class StyledTextFontCache {
public:
    static constexpr size_t kCapacity = 64;

    // The font of the description, made when the cache has none.
    SharedFont Find(const char* face, int32_t height, int32_t weight, bool italic, bool underline,
                    int32_t escapement);
    // How many fonts this cache has made.
    int32_t Creations() const { return fCreations; }
    size_t Size() const { return fFonts.size(); }
    void Clear() { fFonts.clear(); }
    // Held by a draw for its whole length.
    std::mutex& Lock() { return fLock; }

private:
    using Key = std::tuple<std::string, int32_t, int32_t, bool, bool, int32_t>;
    std::map<Key, SharedFont> fFonts;
    int32_t fCreations = 0;
    std::mutex fLock;
};

class StyledTextDrawer {
public:
    // The text box in the layout's units; text and layout may be null (then
    // nothing is drawn). cache null: the drawer's own, for one draw.
    StyledTextDrawer(const UUBox& box, const TSMStyledText* text, const LineFixins* layout,
                     StyledTextFontCache* cache = nullptr);

    // Draws the text box's content into the destination box of the surface,
    // turned by the rotation (0, 90, 180 or 270, as BoxMapping takes it).
    // Nothing without a layout or lines.
    void Draw(MMSurface& surface, const UUBox& destination, int32_t rotation);

    // The vector the characters from byte `first` up to byte `end` take
    // when drawn with the shrink: the summed widths, turned by the mapping's
    // rotation. atMinimum: every one of their fonts came out at size 1.
    UUDelta MeasureLine(MMSurface& surface, int32_t first, int32_t end, int32_t shrink, const BoxMapping& mapping,
                        bool& atMinimum);
    // The font of one character of the style (see StyledTextDrawer.cpp).
    SharedFont MakeFont(const StyleInfo& style, int32_t shrink, const BoxMapping& mapping, bool& atMinimum);
    // The style of the character at the byte offset (the default style
    // outside the text).
    const StyleInfo& StyleAt(int32_t byteOffset) const;

    // The font escapement (tenths of a degree, counter-clockwise) whose
    // baseline runs the way the mapping turns the x axis.
    static int32_t EscapementOf(const BoxMapping& mapping);

private:
    UUBox fBox;
    const TSMStyledText* fText;
    const LineFixins* fLayout;
    StyledTextFontCache fOwnCache;
    StyledTextFontCache* fCache;
};

// A space, a carriage return or a line feed.
bool IsBlankCharacter(char character);
