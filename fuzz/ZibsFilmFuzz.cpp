// Fuzz target: edition Zibs' film files and the films' chunk streams.
//
// An input that starts with the kind name "ZURO Films" is written to a file
// and opened as a film file (with and without the entry names, with and
// without checksum verification): every table reader is asked about every
// entry and track around the tables' extent. A file that opens is opened
// again through the film loader, and every entry (the first kMaxFilms) is
// streamed, twice at once, through the chunk decoder into a frame of the
// film's box and depth (boxes over kMaxPixels get no frame), its sound data
// handed in pieces to a sound source of the track's kind and read out.
// Any other input is a chunk stream: the first byte picks the depth (bit 0:
// 32 bits), the rest is decoded into a 13 x 7 frame held in a block of
// exactly its size.
//
// Promises checked: track counts stay within the four slots, a palette
// index names a palette or none, a decoder that ends without damage met the
// end of the film or a step end, and the sanitizers see every byte read or
// written outside the entry, the frame or a sample buffer.
//
// Seeds (corpus/zibs-film/): `films.mmf` written by tools/zibs-film-pack from
// seeds/zibs-film/ (test zibs-film-pack_remakes_zibs-film_seeds), `films-mm.mmf`
// the same source written with --big-endian; `damaged-*.mmf` are `films.mmf`
// with one fault each (film version 4, a palette count beyond the file, cut
// inside the tables, a delta record whose skip leaves the frame, a chunk
// longer than its entry); `chunks-*.bin` are chunk streams made by hand (every
// chunk kind in 8 and 32 bits, an unknown chunk, a cut delta).

#include "fuzz/ContainerFuzzSupport.h"
#include "zibs/films/FilmDecoder.h"
#include "zibs/films/FilmFile.h"
#include "zibs/films/FilmLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kMaxFilms = 16;
constexpr int64_t kMaxPixels = 1 << 18;
constexpr int kMaxSteps = 4096;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "film reader broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("zibs-film-fuzz");
    return sWork;
}

// Decodes a stream, handing sound data to sources of the track kinds.
class Decoder : public zibs::FilmChunkDecoder {
public:
    explicit Decoder(const std::vector<uint8_t>& trackFlags) {
        for (uint8_t flags : trackFlags) fSources.push_back(zibs::MakeFilmSoundSource(flags));
    }
    using zibs::FilmChunkDecoder::ProcessChunk;

    void Run() {
        for (int step = 0; step < kMaxSteps && !fEnded; ++step) {
            if (!ProcessChunk() && IsDamaged()) {
                Check(fEnded, "damage ends the film");
            }
        }
    }

protected:
    void EndOfFilm() override { fEnded = true; }
    void SoundData(uint32_t length) override {
        uint32_t n = 0;
        uint32_t track = 0;
        int32_t start = 0;
        if (!ReadU32(n) || !ReadU32(track) || !ReadI32(start)) return;
        if (n > length - zibs::kFilmSoundHeaderBytes) {
            MarkDamaged();
            return;
        }
        zibs::MMFilmSoundSource* source = track < fSources.size() ? fSources[track].get() : nullptr;
        uint32_t left = n;
        while (left > 0) {
            const uint8_t* address = nullptr;
            const int32_t piece = Peek(address, left);
            if (piece <= 0) return;
            if (source != nullptr) {
                source->SetData(address, piece);
                uint8_t samples[257];
                while (source->Fill(samples, static_cast<int32_t>(sizeof samples)) > 0) {
                }
                source->ClearData();
            }
            Consume(piece);
            left -= static_cast<uint32_t>(piece);
        }
        Skip(length - zibs::kFilmSoundHeaderBytes - n);
    }
    void SoundEnd(uint32_t track) override {
        if (track < fSources.size()) fSources[track]->MarkEnded();
    }

private:
    std::vector<std::unique_ptr<zibs::MMFilmSoundSource>> fSources;
    bool fEnded = false;
};

void AskTables(const zibs::MMFilmResourceFile& file) {
    for (int32_t i = -1; i <= file.EntryCount(); ++i) {
        const int32_t tracks = file.TrackCount(i);
        Check(tracks >= 0 && tracks <= zibs::kFilmTrackSlots, "tracks within the slots");
        for (int32_t t = -1; t <= zibs::kFilmTrackSlots; ++t) {
            (void)file.TrackRate(i, t);
            (void)file.TrackIsCompressed(i, t);
        }
        const int32_t index = file.PaletteIndex(i);
        Check(index == -1 || index >= 0, "a palette index or none");
        (void)file.Palette(index);
        (void)file.Box(i);
        (void)file.LeadTime(i);
        (void)file.ExtraBytes(i);
        (void)file.DataRate(i);
        (void)file.SubfileName(i);
    }
}

void DecodeFilm(zibs::MMFilmLoader& loader, int32_t i) {
    zibs::MMFilmResourceFile& file = *loader.File();
    std::vector<uint8_t> tracks;
    for (int32_t t = 0; t < file.TrackCount(i); ++t) tracks.push_back(file.TrackFlags(i, t));
    const UUBox box = file.Box(i);
    const int64_t width = int64_t{box.fRight} - box.fLeft;
    const int64_t height = int64_t{box.fBottom} - box.fTop;
    const int32_t bits = file.IsEightBit(i) ? 8 : 32;
    std::vector<uint8_t> frame;
    if (width > 0 && height > 0 && width * height <= kMaxPixels) {
        frame.resize(static_cast<size_t>(zibs::FilmRowBytes(static_cast<int32_t>(width), bits)) *
                     static_cast<size_t>(height));
    }
    std::unique_ptr<zibs::MMFilmStream> first = loader.OpenStream(i);
    std::unique_ptr<zibs::MMFilmStream> second = loader.OpenStream(i);
    for (zibs::MMFilmStream* stream : {first.get(), second.get()}) {
        if (stream == nullptr) continue;
        Decoder decoder(tracks);
        decoder.SetInput(&stream->Input());
        decoder.SetFrame(frame.empty() ? nullptr : frame.data(), box, bits);
        decoder.Run();
    }
}

void FuzzFile(const uint8_t* data, size_t size) {
    Work().WriteInput("input.mmf", data, size);
    for (bool names : {false, true}) {
        for (bool verify : {false, true}) {
            zibs::MMFilmResourceFile file;
            if (file.Open(Work().fDirectory, "input.mmf", names, verify)) {
                AskTables(file);
                file.CloseIfOpen();
            }
            AFErrorState::Clear();
        }
    }
    zibs::MMFilmLoader* loader = zibs::MMOpenFilmFile(Work().fDirectory, "input.mmf");
    AFErrorState::Clear();
    if (loader == nullptr) return;
    for (int32_t i = 0; i < loader->EntryCount() && i < kMaxFilms; ++i) DecodeFilm(*loader, i);
    zibs::MMDeleteAllFilmLoaders();
}

void FuzzChunks(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const int32_t bits = (data[0] & 1) != 0 ? 32 : 8;
    const UUBox box(3, 5, 16, 12);
    std::unique_ptr<uint8_t[]> frame(new uint8_t[static_cast<size_t>(zibs::FilmRowBytes(13, bits)) * 7]);
    UUBufferedInputFromMemory input(data + 1, static_cast<int32_t>(size - 1), false);
    Decoder decoder({0x40, 0x44, 0x5C});
    decoder.SetInput(&input);
    decoder.SetFrame(frame.get(), box, bits);
    decoder.Run();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 10 && std::memcmp(data, zibs::kFilmKindName, 10) == 0) {
        FuzzFile(data, size);
    } else {
        FuzzChunks(data, size);
    }
    return 0;
}
