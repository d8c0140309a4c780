#pragma once
// Texts of edition Zibs' pages: strings of the program's string table, texts
// of script leaves converted from the Macintosh character set the script
// data was written in, and a small cache of system fonts by (face, size).
//
// Every converted text is returned as a new string: nothing is converted in
// place and there is no shared static buffer, so calls may nest and run on
// different threads.
//
// Threads: LoadStringToBuffer, MacToWindowsText and LoadScriptText may run
// on any thread. A FontCache is used by one thread at a time (the stage
// thread); it owns its fonts.

#include "engine/MMFont.h"
#include "zibs/ScriptLeaf.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zibs {

// Empties the buffer (size bytes, at least 1) and loads string resource id
// into it, cut to size - 1 bytes; true when at least one character was
// loaded.
bool LoadStringToBuffer(int32_t id, char* buffer, size_t size);

// The text translated byte for byte from the Macintosh Roman character set
// to Windows code page 1252: bytes below 128 unchanged; a character without
// a counterpart becomes byte 129. At most 256 bytes are taken; the text ends
// at its first NUL.
std::string MacToWindowsText(std::string_view text);
// The table behind it: the 1252 byte of every Macintosh byte.
uint8_t MacToWindowsByte(uint8_t macByte);

// Row 0 of the string-list leaf (the text of a text leaf), through
// MacToWindowsText; empty when the leaf has no such row.
std::string LoadScriptText(ScriptedLeafID leaf);

// One system font per (face, size), made on first use with weight 400, not
// italic, not underlined. Bounded: at most kMaxFonts fonts are kept; past
// that, a face and size not yet cached gets no font (null), since handing
// out a font means it must live until the cache is cleared.
class FontCache {
public:
    static constexpr size_t kMaxFonts = 64;

    FontCache() = default;
    ~FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font for face and size; null for an empty face or a full cache.
    // The font stays owned by the cache until Clear.
    MMSystemFont* Find(const char* face, int16_t size);
    // Deletes every font.
    void Clear() { fNodes.clear(); }
    size_t Count() const { return fNodes.size(); }

private:
    struct Node {
        std::unique_ptr<MMSystemFont> fFont;
        std::string fFace;
        int16_t fSize;
    };
    // Most recently made first, as new nodes go to the front.
    std::vector<Node> fNodes;
};

} // namespace zibs
