/*
 * Saves, loads and compares text styles, and makes fonts from them. StyleInfo calls the FontInfo
 * version of Write, Read and Equals first and then handles its colour and justification, so the
 * font fields always lead in the stream. Read must take fields in exactly the order Write puts
 * them.
 */
#include "engine/FontInfo.h"

#include "engine/MMFont.h"
#include "foundation/UUStream.h"
#include "foundation/UUText.h"
#include "platform/TextCompare.h"

#include <cstring>

FontInfo::FontInfo() { fFace[0] = '\0'; }

void FontInfo::SetFace(const char* face) { UUCopyString(face, fFace, kFaceCapacity); }

bool FontInfo::Write(UUWriter& stream) const {
    // Stopping one byte short of the capacity leaves room for the zero, so the stored length is at
    // most 256. A face "Abc" is written as length 4 and four bytes.
    const size_t length = strnlen(fFace, kFaceCapacity - 1);
    const int16_t faceLength = static_cast<int16_t>(length + 1);
    char face[kFaceCapacity];
    std::memcpy(face, fFace, length);
    face[length] = '\0';
    return stream.WriteShorts(&faceLength, 1) && stream.WriteBytes(face, faceLength) &&
           stream.WriteShorts(&fSize, 1) && stream.WriteBytes(&fBold, 1) && stream.WriteBytes(&fItalic, 1) &&
           stream.WriteBytes(&fUnderline, 1);
}

bool FontInfo::Read(UUReader& stream) {
    int16_t faceLength = 0;
    if (!stream.ReadShorts(&faceLength, 1)) return false;
    if (faceLength < 0) {
        stream.SetError(kUUErrorMemory); // no face has a negative length
        return false;
    }
    // A stored length of 300 reads 256 bytes and skips 44, so that the size is read from its
    // proper place. The buffer has one extra byte for the zero added after a full 256.
    const int32_t kept = faceLength < kFaceCapacity ? faceLength : kFaceCapacity;
    char face[kFaceCapacity + 1];
    if (!stream.ReadBytes(face, kept)) return false;
    if (faceLength > kept && !stream.Skip(faceLength - kept)) return false;
    face[kept] = '\0';
    SetFace(face); // cuts a face without room for its zero at a whole character
    // Read into locals so that a failure here leaves the size and flags unchanged, though the face
    // has already been replaced.
    int16_t size = 0;
    uint8_t flags[3] = {};
    if (!stream.ReadShorts(&size, 1) || !stream.ReadBooleans(flags, 3)) return false;
    fSize = size;
    fBold = flags[0];
    fItalic = flags[1];
    fUnderline = flags[2];
    return true;
}

// Not virtual: a call through a FontInfo reference ignores a StyleInfo's colour and justification.
bool FontInfo::Equals(const FontInfo& other) const {
    return plat::CompareText(fFace, strnlen(fFace, kFaceCapacity), other.fFace,
                             strnlen(other.fFace, kFaceCapacity)) == 0 &&
           fSize == other.fSize && fBold == other.fBold && fItalic == other.fItalic &&
           fUnderline == other.fUnderline;
}

std::unique_ptr<MMSystemFont> FontInfo::MakeFont() const {
    return std::make_unique<MMSystemFont>(fFace, fSize, fBold ? MMSystemFont::kWeightBold : MMSystemFont::kWeightNormal,
                                          fItalic != 0, fUnderline != 0);
}

StyleInfo::StyleInfo() : fColour(MMColor::MMColorFromRGB(0, 0, 0)) {}

bool StyleInfo::Write(UUWriter& stream) const {
    if (!FontInfo::Write(stream)) return false;
    // The bytes are laid out in memory order and copied into the word unconverted. On a
    // little-endian machine pure red gives 0x00FF0000.
    const uint8_t colour[4] = {fColour.fRGB.fBlue, fColour.fRGB.fGreen, fColour.fRGB.fRed, fColour.fRGB.fSpare};
    int32_t word = 0;
    std::memcpy(&word, colour, sizeof word);
    return stream.WriteLongs(&word, 1) && stream.WriteLongs(&fJustification, 1);
}

bool StyleInfo::Read(UUReader& stream) {
    if (!FontInfo::Read(stream)) return false;
    int32_t word = 0;
    if (!stream.ReadLongs(&word, 1)) return false;
    fColour = MMColor::MMColorFromPixel(static_cast<uint32_t>(word));
    return stream.ReadLongs(&fJustification, 1);
}

bool StyleInfo::Equals(const StyleInfo& other) const {
    return FontInfo::Equals(other) && fColour == other.fColour && fJustification == other.fJustification;
}

// Built on the first call; every caller shares the same constant object.
const StyleInfo& DefaultStyleInfo() {
    static const StyleInfo sDefault;
    return sDefault;
}
