#pragma once
// Shared by the film tests: a film file written byte by byte straight from
// the file layout (the common header, the named-subfile header, the film
// tables, the palettes and the entries) in either byte order, independent of
// the file class's own writer, and a temporary folder for the files.
//
// Threads: the test's own thread. Ownership: a FilmFolder removes its folder
// and everything in it.

#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace filmfixture {

// One entry of a hand-made file, its table values as the layout gives them.
struct HandFilm {
    std::string fName;
    uint8_t fFrameFlags = 0;
    uint8_t fPaletteUse = 0;
    int16_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    uint8_t fTracks[4] = {0, 0, 0, 0};
    int16_t fLeadTime = 0;
    int32_t fExtraBytes = 0;
    int16_t fDataRate = 0;
    std::vector<uint8_t> fChunks;
};

// A palette of 256 four-byte entries as numbers 0xXXRRGGBB (blue in the
// lowest byte).
using HandPalette = std::vector<uint32_t>;

class HandWriter {
public:
    explicit HandWriter(bool big) : fBig(big) {}

    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        fOut.insert(fOut.end(), b, b + n);
    }
    void U8(uint8_t v) { fOut.push_back(v); }
    void U16(uint16_t v) {
        if (fBig) {
            U8(static_cast<uint8_t>(v >> 8));
            U8(static_cast<uint8_t>(v));
        } else {
            U8(static_cast<uint8_t>(v));
            U8(static_cast<uint8_t>(v >> 8));
        }
    }
    void U32(uint32_t v) {
        if (fBig) {
            U16(static_cast<uint16_t>(v >> 16));
            U16(static_cast<uint16_t>(v));
        } else {
            U16(static_cast<uint16_t>(v));
            U16(static_cast<uint16_t>(v >> 16));
        }
    }
    std::vector<uint8_t>& Out() { return fOut; }

private:
    bool fBig;
    std::vector<uint8_t> fOut;
};

inline constexpr int32_t kActualCount = INT32_MIN;

// The whole file. version and subfile marker can be given wrong on purpose.
inline std::vector<uint8_t> HandFilmFile(bool big, uint16_t fileNumber, const std::vector<HandFilm>& films,
                                         const std::vector<HandPalette>& palettes, int16_t version = 5,
                                         uint16_t marker = 0, int32_t paletteCountField = kActualCount) {
    const auto n = static_cast<uint32_t>(films.size());
    const uint32_t headerEnd = 36 + 4 * (n + 1) + 2 + 36 * n + 2 + 22 * n + 2 +
                               1024 * static_cast<uint32_t>(palettes.size());
    HandWriter w(big);
    char kind[16] = "ZURO Films";
    w.Bytes(kind, 16);
    w.Bytes(big ? "MM" : "II", 2);
    w.U16(2);
    w.U32(0); // checksum, not verified for films
    w.U16(fileNumber);
    w.U32(0);
    w.U32(0);
    w.U16(static_cast<uint16_t>(n));
    uint32_t offset = headerEnd;
    for (const HandFilm& film : films) {
        w.U32(offset);
        offset += static_cast<uint32_t>(film.fChunks.size());
    }
    w.U32(offset);
    w.U16(marker);
    for (const HandFilm& film : films) {
        char name[32] = {};
        film.fName.copy(name, 31);
        w.Bytes(name, 32);
    }
    for (uint32_t i = 0; i < n; ++i) w.U32(0);
    w.U16(static_cast<uint16_t>(version));
    for (const HandFilm& film : films) w.U8(film.fFrameFlags);
    for (const HandFilm& film : films) w.U8(film.fPaletteUse);
    for (const HandFilm& film : films) {
        w.U32((static_cast<uint32_t>(static_cast<uint16_t>(film.fTop)) << 16) | static_cast<uint16_t>(film.fLeft));
        w.U32((static_cast<uint32_t>(static_cast<uint16_t>(film.fBottom)) << 16) |
              static_cast<uint16_t>(film.fRight));
    }
    for (const HandFilm& film : films) w.Bytes(film.fTracks, 4);
    for (const HandFilm& film : films) w.U16(static_cast<uint16_t>(film.fLeadTime));
    for (const HandFilm& film : films) w.U32(static_cast<uint32_t>(film.fExtraBytes));
    for (const HandFilm& film : films) w.U16(static_cast<uint16_t>(film.fDataRate));
    w.U16(static_cast<uint16_t>(paletteCountField == kActualCount ? static_cast<int32_t>(palettes.size())
                                                                  : paletteCountField));
    for (const HandPalette& palette : palettes) {
        for (uint32_t colour : palette) w.U32(colour);
    }
    EXPECT_EQ(w.Out().size(), headerEnd);
    for (const HandFilm& film : films) w.Bytes(film.fChunks.data(), film.fChunks.size());
    return w.Out();
}

// A temporary folder for film files.
class FilmFolder {
public:
    FilmFolder() {
        char folder[] = "/tmp/zibsfilmsXXXXXX";
        if (mkdtemp(folder) != nullptr) fPath = std::string(folder) + "/";
    }
    ~FilmFolder() {
        if (!fPath.empty()) std::filesystem::remove_all(fPath);
    }
    FilmFolder(const FilmFolder&) = delete;
    FilmFolder& operator=(const FilmFolder&) = delete;

    const std::string& Path() const { return fPath; }
    UUDirectory Directory() const { return UUDirectory(fPath.c_str()); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(fPath + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(fPath + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string fPath;
};

} // namespace filmfixture
