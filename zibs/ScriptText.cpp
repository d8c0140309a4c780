/*
 * Turns string resources and script leaf texts into bounded strings and hands out cached system
 * fonts. Macintosh bytes go through one 128-entry table in MacToWindowsByte, which
 * MacToWindowsText applies byte by byte. The text functions share no changeable state, while a
 * font cache owns its fonts, so it must outlive any use of the pointers it returns.
 */
#include "zibs/ScriptText.h"

#include "platform/Resources.h"

#include <algorithm>
#include <cstring>

namespace zibs {

namespace {

// Bytes 128 to 255 of the Macintosh Roman set as Windows 1252 bytes; the
// characters without a counterpart are 129.
constexpr uint8_t kMacHigh[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1,  // 0x80
    0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,  // 0x88
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3,  // 0x90
    0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,  // 0x98
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF,  // 0xA0
    0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x81, 0xC6, 0xD8,  // 0xA8
    0x81, 0xB1, 0x81, 0x81, 0xA5, 0xB5, 0xF0, 0x81,  // 0xB0
    0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xE6, 0xF8,  // 0xB8
    0xBF, 0xA1, 0xAC, 0x81, 0x83, 0x81, 0x81, 0xAB,  // 0xC0
    0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,  // 0xC8
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x81,  // 0xD0
    0xFF, 0x9F, 0x81, 0xA4, 0x8B, 0x9B, 0x81, 0x81,  // 0xD8
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1,  // 0xE0
    0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,  // 0xE8
    0x81, 0xD2, 0xDA, 0xDB, 0xD9, 0x81, 0x88, 0x98,  // 0xF0
    0xAF, 0x81, 0x81, 0x81, 0xB8, 0x81, 0x81, 0x81,  // 0xF8
};

constexpr size_t kMaxMacText = 256;

} // namespace

bool LoadStringToBuffer(int32_t id, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return false;
    buffer[0] = '\0';
    // The range check comes before the cast because 65536 would otherwise wrap to resource 0.
    const char* text = id < 0 || id > 0xFFFF ? nullptr : plat::FindStringResource(static_cast<uint16_t>(id));
    if (text == nullptr) return false;
    // One byte is kept for the NUL: with size 4, "Hello" becomes "Hel". Size 1 leaves no room for
    // text, so the result is false.
    const size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length > 0;
}

uint8_t MacToWindowsByte(uint8_t macByte) {
    return macByte < 0x80 ? macByte : kMacHigh[macByte - 0x80];
}

std::string MacToWindowsText(std::string_view text) {
    // Without a NUL, find gives npos, the largest size_t, so the size or the limit decides: 300
    // bytes without a NUL give 256.
    const size_t end = std::min(text.find('\0'), std::min(text.size(), kMaxMacText));
    std::string out(text.substr(0, end));
    for (char& c : out) c = static_cast<char>(MacToWindowsByte(static_cast<uint8_t>(c)));
    return out;
}

std::string LoadScriptText(ScriptedLeafID leaf) {
    const StringListLeaf list(leaf);
    if (list.RowCount() < 1) return std::string();
    // The pool text is already converted when the file holds Macintosh
    // texts; the cut to 256 bytes is the conversion's.
    const std::string text = list.StringAt(0);
    return text.substr(0, std::min(text.size(), kMaxMacText));
}

MMSystemFont* FontCache::Find(const char* face, int16_t size) {
    if (face == nullptr || face[0] == '\0') return nullptr;
    for (Node& node : fNodes) {
        if (node.fSize == size && node.fFace == face) return node.fFont.get();
    }
    // Checked after the search, so a full cache still finds the fonts it has.
    if (fNodes.size() >= kMaxFonts) return nullptr;
    auto font = std::make_unique<MMSystemFont>(face, size, MMSystemFont::kWeightNormal, false, false);
    MMSystemFont* made = font.get();
    // The returned pointer survives later insertions, since moving a node moves only its
    // unique_ptr and not the font.
    fNodes.insert(fNodes.begin(), Node{std::move(font), std::string(face), size});
    return made;
}

} // namespace zibs
