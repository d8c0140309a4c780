/*
 * Keeps a font description within its fixed face field, moves it to and from a stream, and makes
 * screen fonts that equal requests share. FindOrCreate searches the entries first and calls
 * MakeScreenFont only on a miss, then stores the font with a copy of its description. GetInfo
 * leads from a font pointer back to that copy.
 */
#include "zibs/text/FontList.h"

#include "foundation/UUStream.h"
#include "platform/CodePage.h"

#include <cstring>
#include <new>

namespace zibs {

// --- FontDescription ------------------------------------------------------------------------

void FontDescription::SetFace(const char* name) {
    std::memset(face, 0, sizeof face);
    if (name == nullptr) return;
    int32_t length = 0;
    while (name[length] != '\0') {
        // A lead byte directly before the terminator counts as one byte, so the loop cannot step
        // over the terminator.
        const int32_t width = plat::IsLeadByte(static_cast<uint8_t>(name[length])) && name[length + 1] != '\0' ? 2 : 1;
        // At length 126 a double-byte character would need 128 bytes, over the 127 allowed, and is
        // dropped whole.
        if (length + width > kFaceBytes - 1) break;
        length += width;
    }
    std::memcpy(face, name, static_cast<size_t>(length));
}

bool FontDescription::Write(UUWriter& stream) const {
    const int32_t values[4] = {sizeClass, bold != 0 ? 1 : 0, italic != 0 ? 1 : 0, underline != 0 ? 1 : 0};
    const bool faceWritten = stream.WriteBytes(face, kFaceBytes);
    // WriteLongs stands first so that it runs even when the face was not written.
    return stream.WriteLongs(values, 4) && faceWritten;
}

bool FontDescription::Read(UUReader& stream) {
    char readFace[kFaceBytes];
    int32_t values[4] = {};
    if (!stream.ReadBytes(readFace, kFaceBytes) || !stream.ReadLongs(values, 4)) {
        face[kFaceBytes - 1] = '\0';
        return false;
    }
    std::memcpy(face, readFace, sizeof face);
    face[kFaceBytes - 1] = '\0';
    sizeClass = values[0];
    bold = values[1] != 0 ? 1 : 0;
    italic = values[2] != 0 ? 1 : 0;
    underline = values[3] != 0 ? 1 : 0;
    return true;
}

std::unique_ptr<MMSystemFont> MakeScreenFont(int16_t size, const FontDescription* description) {
    if (size <= 0 || description == nullptr) return nullptr;
    char face[FontDescription::kFaceBytes];
    std::memcpy(face, description->face, sizeof face);
    face[FontDescription::kFaceBytes - 1] = '\0';
    return std::unique_ptr<MMSystemFont>(new (std::nothrow) MMSystemFont(
        face, size, description->bold != 0 ? MMSystemFont::kWeightBold : MMSystemFont::kWeightNormal,
        description->italic != 0, description->underline != 0));
}

// --- FontList -------------------------------------------------------------------------------

MMSystemFont* FontList::FindOrCreate(int16_t size, const FontDescription& description) {
    for (const Entry& entry : fEntries) {
        const FontDescription& d = entry.description;
        // Flags compare by value, so 1 and 2 differ here although both mean bold. Bytes behind the
        // face's terminator do not count.
        if (entry.size == size && d.bold == description.bold && d.italic == description.italic &&
            d.underline == description.underline &&
            std::strncmp(d.face, description.face, FontDescription::kFaceBytes) == 0 &&
            d.sizeClass == description.sizeClass)
            return entry.font.get();
    }
    std::unique_ptr<MMSystemFont> font = MakeScreenFont(size, &description);
    if (font == nullptr) return nullptr;
    MMSystemFont* made = font.get();
    fEntries.push_back(Entry{std::move(font), size, description});
    return made;
}

// The result points into fEntries; a later FindOrCreate that appends can move the entries and
// leave it dangling.
const FontDescription* FontList::GetInfo(const MMFont* font) const {
    if (font == nullptr) return nullptr;
    for (const Entry& entry : fEntries)
        if (entry.font.get() == font) return &entry.description;
    return nullptr;
}

FontList& FontList::Application() {
    static FontList list;
    return list;
}

} // namespace zibs
