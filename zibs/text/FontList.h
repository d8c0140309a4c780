#pragma once
// The application's font list: screen fonts shared by description and size,
// so that every text drawn in one face, size class, styles and size uses one
// MMSystemFont. The fonts handed out stay owned by the list and live until
// the list goes (with the application); no entry is removed before.
//
// FontDescription is what a calendar, a calendar heading or a dialog text
// keeps of its font: the face (128 bytes), the size class (0 to 4: the
// column of the face layout's item that gives the size), bold, italic and
// underline. Its stream form is 144 bytes: the 128 face bytes as held (also
// those behind the terminator), then the size class and the three flags as
// int32 values (each flag 0 or 1) in the stream's byte order.
//
// Threads: the stage thread; no lock. Ownership: the list owns its fonts and
// a copy of each description; callers borrow both.

#include "engine/MMFont.h"

#include <cstdint>
#include <memory>
#include <vector>

class UUReader;
class UUWriter;

namespace zibs {

struct FontDescription {
    static constexpr int32_t kFaceBytes = 128;
    static constexpr int32_t kStreamBytes = 144;

    char face[kFaceBytes] = {};
    int32_t sizeClass = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;

    // Sets the face, cut to 127 bytes at a whole character (never inside a
    // double-byte character); the rest of the field is cleared.
    void SetFace(const char* name);
    bool HasFace() const { return face[0] != '\0'; }

    // The stream form; true when every field was written.
    bool Write(UUWriter& stream) const;
    // The fields keep their values when the stream fails; the face is
    // always terminated afterwards and the flags read back as 0 or 1.
    bool Read(UUReader& stream);
};

// A new font of the description's face and styles with size as its
// character height (weight 700 when bold, else 400); null when the size is 0
// or less or there is no description. The caller owns it.
std::unique_ptr<MMSystemFont> MakeScreenFont(int16_t size, const FontDescription* description);

class FontList {
public:
    FontList() = default;
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    // The font of the first entry with this size, the same flags, the same
    // face (byte for byte, letter case counts) and the same size class;
    // otherwise a new one appended. Null, keeping nothing, when no font can
    // be made (size 0 or less).
    MMSystemFont* FindOrCreate(int16_t size, const FontDescription& description);
    // The description kept with a font; null for null or a font that is
    // not in the list.
    const FontDescription* GetInfo(const MMFont* font) const;
    int32_t Count() const { return static_cast<int32_t>(fEntries.size()); }

    // The application's list (stage thread).
    static FontList& Application();

private:
    struct Entry {
        std::unique_ptr<MMSystemFont> font;
        int16_t size = 0;
        FontDescription description;
    };
    std::vector<Entry> fEntries;
};

} // namespace zibs
