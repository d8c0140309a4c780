// zibs-film-pack: builds an edition Zibs film file (the resource container
// of kind "ZURO Films", zibs/films/FilmFile.h) of short animated films made
// from raw pictures and sounds, each film a chunk stream of one full frame,
// delta frames, sound and cues (zibs/films/FilmDecoder.h).
//
//   zibs-film-pack <manifest> <output file> [--big-endian]
//   zibs-film-pack --help
//
// With --big-endian the file's tables are written in the other byte order
// ("MM"); the films' chunk streams are the same in both.
//
// The manifest holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped. File names are relative to the
// manifest's folder.
//
//   file-number <n>               the file number (0 to 65535)
//   film <name> <left> <top> <right> <bottom>
//                                 starts a film (entry by entry, in order)
//                                 with its box on the stage
//   backdrop <file>               the film's still backdrop: raw RGBA bytes
//                                 of the box's size (transparency from the
//                                 alpha: 0 opaque is alpha 255)
//   frames <count> <ms>           count frames (1 to 1000), ms each (1 to
//                                 10000)
//   sprite <file> <w> <h> <x0> <y0> <x1> <y1> <zoom0> <zoom1>
//                                 a raw RGBA picture of w x h drawn over the
//                                 backdrop, its top-left moving from (x0,
//                                 y0) to (x1, y1) in film coordinates and its
//                                 size from zoom0 to zoom1 percent over the
//                                 frames; later sprites are drawn over
//                                 earlier ones
//   sound <file> <rate>           raw 16-bit big-endian mono samples at 11025,
//                                 22050 or 44100 Hz, played from the first
//                                 frame (track 0)
//   cue <frame> <number>          a cue with the frame
//   lead <ms>                     the lead time (default 500 ms)
//
// Every frame is 32-bit. The first is a full frame, each later one a delta
// from the one before; the sound is sent one lead time ahead of the
// pictures. The data rate is the film's bytes over its length.

#include "foundation/AFErrorState.h"
#include "foundation/UUPath.h"
#include "tools/PackTool.h"
#include "zibs/films/FilmDecoder.h"
#include "zibs/films/FilmFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using packtool::Fail;

namespace {

constexpr const char kHelp[] =
    "zibs-film-pack <manifest> <output file> [--big-endian]: an edition Zibs film file; the statements are\n"
    "described at the head of tools/zibs-film-pack.cpp.\n";

struct Sprite {
    std::string fPath;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    std::vector<uint8_t> fRgba;
    double fX0 = 0, fY0 = 0, fX1 = 0, fY1 = 0, fZoom0 = 100, fZoom1 = 100;
};

struct Film {
    std::string fName;
    UUBox fBox = UUBox(0, 0, 0, 0);
    std::string fBackdropPath;
    std::vector<uint8_t> fBackdrop;
    int32_t fFrames = 1;
    int32_t fFrameMs = 100;
    std::vector<Sprite> fSprites;
    std::string fSoundPath;
    int32_t fRate = 0;
    std::vector<uint8_t> fSound;
    std::vector<std::pair<int32_t, uint32_t>> fCues;
    int32_t fLeadMs = 500;
};

packtool::CommonManifest gCommon;
std::vector<Film> gFilms;
fs::path gFolder;

bool Number(const std::string& token, int64_t low, int64_t high, int64_t& value) {
    const bool negative = !token.empty() && token[0] == '-';
    uint64_t magnitude = 0;
    if (!packtool::ParseNumber(negative ? token.substr(1) : token, static_cast<uint64_t>(INT32_MAX), magnitude)) {
        return false;
    }
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return value >= low && value <= high;
}

bool ReadRaw(const std::string& name, size_t size, std::vector<uint8_t>& bytes, const std::string& where) {
    std::string text;
    if (!packtool::ReadWholeFile(gFolder / name, text)) return Fail(where + name + ": cannot be read");
    if (size != 0 && text.size() != size) {
        return Fail(where + name + ": holds " + std::to_string(text.size()) + " bytes, not " + std::to_string(size));
    }
    bytes.assign(text.begin(), text.end());
    return true;
}

packtool::Statement ReadStatement(const std::string& keyword, const std::vector<std::string>& a,
                                  const std::string&, const std::string& where) {
    using packtool::Statement;
    std::vector<int64_t> n(a.size(), 0);
    auto numbers = [&](size_t from, size_t count, int64_t low, int64_t high) {
        for (size_t k = from; k < from + count; ++k) {
            if (!Number(a[k], low, high, n[k])) return false;
        }
        return true;
    };
    if (keyword == "film") {
        if (a.size() != 5 || !numbers(1, 4, -32768, 32767) || n[3] <= n[1] || n[4] <= n[2]) {
            Fail(where + "film <name> <left> <top> <right> <bottom> with a box that is not empty");
            return Statement::kFailed;
        }
        Film film;
        film.fName = a[0];
        film.fBox = UUBox(static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]), static_cast<int32_t>(n[3]),
                          static_cast<int32_t>(n[4]));
        gFilms.push_back(film);
        return Statement::kDone;
    }
    if (gFilms.empty()) return Statement::kUnknown;
    Film& film = gFilms.back();
    const size_t width = static_cast<size_t>(film.fBox.fRight - film.fBox.fLeft);
    const size_t height = static_cast<size_t>(film.fBox.fBottom - film.fBox.fTop);
    if (keyword == "backdrop" && a.size() == 1) {
        film.fBackdropPath = a[0];
        return ReadRaw(a[0], width * height * 4, film.fBackdrop, where) ? Statement::kDone : Statement::kFailed;
    }
    if (keyword == "frames" && a.size() == 2 && numbers(0, 1, 1, 1000) && numbers(1, 1, 1, 10000)) {
        film.fFrames = static_cast<int32_t>(n[0]);
        film.fFrameMs = static_cast<int32_t>(n[1]);
        return Statement::kDone;
    }
    if (keyword == "sprite" && a.size() == 9 && numbers(1, 2, 1, 4096) && numbers(3, 4, -32768, 32767) &&
        numbers(7, 2, 1, 1000)) {
        Sprite sprite;
        sprite.fPath = a[0];
        sprite.fWidth = static_cast<int32_t>(n[1]);
        sprite.fHeight = static_cast<int32_t>(n[2]);
        sprite.fX0 = static_cast<double>(n[3]);
        sprite.fY0 = static_cast<double>(n[4]);
        sprite.fX1 = static_cast<double>(n[5]);
        sprite.fY1 = static_cast<double>(n[6]);
        sprite.fZoom0 = static_cast<double>(n[7]);
        sprite.fZoom1 = static_cast<double>(n[8]);
        if (!ReadRaw(a[0], static_cast<size_t>(n[1] * n[2] * 4), sprite.fRgba, where)) return Statement::kFailed;
        film.fSprites.push_back(sprite);
        return Statement::kDone;
    }
    if (keyword == "sound" && a.size() == 2 && numbers(1, 1, 11025, 44100) &&
        (n[1] == 11025 || n[1] == 22050 || n[1] == 44100)) {
        film.fSoundPath = a[0];
        film.fRate = static_cast<int32_t>(n[1]);
        if (!ReadRaw(a[0], 0, film.fSound, where)) return Statement::kFailed;
        film.fSound.resize(film.fSound.size() & ~size_t{1});
        return Statement::kDone;
    }
    if (keyword == "cue" && a.size() == 2 && numbers(0, 1, 0, 999) && numbers(1, 1, 0, INT32_MAX)) {
        film.fCues.emplace_back(static_cast<int32_t>(n[0]), static_cast<uint32_t>(n[1]));
        return Statement::kDone;
    }
    if (keyword == "lead" && a.size() == 1 && numbers(0, 1, 0, 32767)) {
        film.fLeadMs = static_cast<int32_t>(n[0]);
        return Statement::kDone;
    }
    if (keyword == "backdrop" || keyword == "frames" || keyword == "sprite" || keyword == "sound" ||
        keyword == "cue" || keyword == "lead") {
        Fail(where + "bad arguments for '" + keyword + "' (see zibs-film-pack --help)");
        return Statement::kFailed;
    }
    return Statement::kUnknown;
}

bool ReadManifest(const fs::path& path) {
    gFolder = path.parent_path();
    if (!packtool::ReadManifestLines(path, gCommon, ReadStatement)) return false;
    for (const Film& film : gFilms) {
        if (film.fBackdrop.empty()) return Fail(path.string() + ": film " + film.fName + " has no backdrop");
    }
    return packtool::CheckEntryCount(path, gFilms.size(), "films");
}

// Frame k of the film in memory order (blue, green, red, transparency).
std::vector<uint8_t> Compose(const Film& film, int32_t k) {
    const int32_t width = film.fBox.fRight - film.fBox.fLeft;
    const int32_t height = film.fBox.fBottom - film.fBox.fTop;
    const int32_t rowBytes = zibs::FilmRowBytes(width, 32);
    std::vector<uint8_t> frame(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = &film.fBackdrop[(static_cast<size_t>(y) * width + x) * 4];
            uint8_t* out = &frame[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 4];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = static_cast<uint8_t>(255 - in[3]);
        }
    }
    const double t = film.fFrames > 1 ? static_cast<double>(k) / (film.fFrames - 1) : 0.0;
    for (const Sprite& sprite : film.fSprites) {
        const double zoom = (sprite.fZoom0 + (sprite.fZoom1 - sprite.fZoom0) * t) / 100.0;
        const auto w = std::max(1, static_cast<int32_t>(std::lround(sprite.fWidth * zoom)));
        const auto h = std::max(1, static_cast<int32_t>(std::lround(sprite.fHeight * zoom)));
        const auto left = static_cast<int32_t>(std::lround(sprite.fX0 + (sprite.fX1 - sprite.fX0) * t));
        const auto top = static_cast<int32_t>(std::lround(sprite.fY0 + (sprite.fY1 - sprite.fY0) * t));
        for (int32_t sy = 0; sy < h; ++sy) {
            const int32_t y = top + sy - film.fBox.fTop;
            if (y < 0 || y >= height) continue;
            const int32_t from = std::min(sprite.fHeight - 1, sy * sprite.fHeight / h);
            for (int32_t sx = 0; sx < w; ++sx) {
                const int32_t x = left + sx - film.fBox.fLeft;
                if (x < 0 || x >= width) continue;
                const int32_t column = std::min(sprite.fWidth - 1, sx * sprite.fWidth / w);
                const uint8_t* in = &sprite.fRgba[(static_cast<size_t>(from) * sprite.fWidth + column) * 4];
                uint8_t* out = &frame[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 4];
                const int32_t alpha = in[3];
                for (int c = 0; c < 3; ++c) {
                    out[c] = static_cast<uint8_t>((in[2 - c] * alpha + out[c] * (255 - alpha) + 127) / 255);
                }
                out[3] = static_cast<uint8_t>(std::min<int32_t>(out[3], 255 - alpha));
            }
        }
    }
    return frame;
}

zibs::FilmEntryDescription MakeFilm(const Film& film) {
    zibs::FilmEntryDescription entry;
    entry.fName = film.fName;
    entry.fBox = film.fBox;
    entry.fLeadTime = static_cast<int16_t>(film.fLeadMs);
    zibs::FilmChunkWriter out(32);
    // The samples of ms milliseconds, whole samples.
    const auto bytesFor = [&](int64_t ms) {
        return static_cast<size_t>(ms * film.fRate / 1000) * 2;
    };
    size_t soundSent = 0;
    bool soundEnded = film.fSound.empty();
    // Sends the sound up to ms (one lead time ahead of the frame that asks).
    const auto sendSound = [&](int32_t frame, int64_t untilMs) {
        if (soundEnded) return;
        const size_t until = std::min(film.fSound.size(), bytesFor(untilMs));
        if (until > soundSent) {
            out.SoundData(0, frame, film.fSound.data() + soundSent, static_cast<uint32_t>(until - soundSent));
            soundSent = until;
        }
        if (soundSent >= film.fSound.size()) {
            out.SoundEnd(0);
            soundEnded = true;
        }
    };
    const auto cues = [&](int32_t frame) {
        for (const auto& [at, cue] : film.fCues) {
            if (at == frame) out.Cue(cue);
        }
    };
    std::vector<uint8_t> previous = Compose(film, 0);
    out.FullFrame(previous);
    sendSound(0, film.fFrameMs + film.fLeadMs);
    cues(0);
    out.Time(0);
    for (int32_t k = 1; k < film.fFrames; ++k) {
        out.FrameTime(k * film.fFrameMs);
        std::vector<uint8_t> next = Compose(film, k);
        out.DeltaFrame(previous, next, film.fBox);
        previous = std::move(next);
        sendSound(k, int64_t{k + 1} * film.fFrameMs + film.fLeadMs);
        cues(k);
    }
    sendSound(film.fFrames, INT32_MAX);
    out.FrameTime(film.fFrames * film.fFrameMs);
    out.EndOfFilm();
    entry.fChunks = out.Bytes();
    if (!film.fSound.empty()) {
        const uint8_t rateCode = film.fRate == 11025 ? 0 : film.fRate == 22050 ? 1 : 2;
        entry.fTracks = {static_cast<uint8_t>(zibs::kFilmTrackExists | rateCode | zibs::kFilmTrackSixteenBit)};
    }
    // kbit/s (1024 bits) over the film's length, rounded up.
    const double seconds = std::max(1, film.fFrames * film.fFrameMs) / 1000.0;
    const double kilobits = static_cast<double>(entry.fChunks.size()) * 8.0 / 1024.0 / seconds;
    entry.fDataRate = static_cast<int16_t>(std::clamp<double>(std::ceil(kilobits), 1.0, 32767.0));
    return entry;
}

bool Pack(const fs::path& output, bool bigEndian) {
    std::vector<zibs::FilmEntryDescription> films;
    for (const Film& film : gFilms) films.push_back(MakeFilm(film));
    const UUDirectory folder((output.parent_path().string() + "/").c_str());
    const std::string name = output.filename().string();
    if (!zibs::MMWriteFilmFile(folder, name.c_str(), gCommon.fFileNumber, films, {}, bigEndian)) {
        return packtool::FailWithPendingError(output);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool big = argc > 1 && std::strcmp(argv[argc - 1], "--big-endian") == 0;
    return packtool::RunTool(big ? argc - 1 : argc, argv, "zibs-film-pack", ReadManifest,
                             [big](const fs::path& output) { return Pack(output, big); }, kHelp);
}
