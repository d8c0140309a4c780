#pragma once
// A film's chunk stream and its decoding into one frame of pixels; the film
// player (FilmPlayer.h) builds on it, and the fuzz target drives it alone.
//
// Chunk: u32 type, u32 length, then length bytes of payload; every number
// big-endian in both byte orders of the film file.
//
//   0xF7890000 full frame   height x row bytes of pixels (rows top down)
//   0xF7890001 delta frame  20 rectangles of 4 x int16 (top, left, bottom,
//                           right), then run records to the payload's end
//   0xF7890002 sound data   u32 n, u32 track, int32 start frame, n sample
//                           bytes, padding
//   0xF7890003 sound end    u32 track
//   0xF7890004 cue          u32 cue number
//   0xF7890005 rectangle    4 x int16 (top, left, bottom, right)
//   0xF7890006 frame time   int32 t: the next frame is due at t ms; ends the step
//   0xF7890007 end of film  ends the step
//   0xF7890008 time         int32 t: due time t, no new frame; ends the step
//   0xF7890009 pause mark   ends the step
//
// Frame pixels: row bytes = width x bytes per pixel rounded up to a multiple
// of 4. 8-bit frames hold palette indexes; 32-bit frames hold big-endian
// words (transparency, red, green, blue), stored in memory as blue, green,
// red, transparency.
//
// Delta-frame run records: int16 skip (added to the output position, which
// starts at the frame's first byte), int16 count; a negative count is
// followed by a 4-byte value stored as (-count) / 4 words (8 bytes a record),
// a count of 0 or more by count literal bytes (4 + count bytes a record). In
// 32-bit frames the value and the literal bytes are swapped as 32-bit words.
//
// Bad data never writes or reads outside the frame: a chunk whose payload is
// shorter than its fields, a full frame shorter than the frame, a run record
// that reaches outside the frame or past its payload, or data that ends
// inside a chunk makes the film damaged, and the step ends as at the end of
// the film. A chunk of an unknown type is skipped whole.
//
// Threads: the stage thread (the input's refills run on their own thread,
// UUBufferedInput.h). Ownership: the input and the frame's pixels belong to
// the caller and must outlive their use here.

#include "engine/UUBox.h"
#include "foundation/UUBufferedInput.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zibs {

enum FilmChunkType : uint32_t {
    kFilmChunkFullFrame = 0xF7890000u,
    kFilmChunkDeltaFrame = 0xF7890001u,
    kFilmChunkSoundData = 0xF7890002u,
    kFilmChunkSoundEnd = 0xF7890003u,
    kFilmChunkCue = 0xF7890004u,
    kFilmChunkRectangle = 0xF7890005u,
    kFilmChunkFrameTime = 0xF7890006u,
    kFilmChunkEndOfFilm = 0xF7890007u,
    kFilmChunkTime = 0xF7890008u,
    kFilmChunkPauseMark = 0xF7890009u,
};

inline constexpr int32_t kFilmDeltaRectangles = 20;
inline constexpr uint32_t kFilmDeltaHeaderBytes = 160;
inline constexpr uint32_t kFilmSoundHeaderBytes = 12;

// The row bytes of a frame of the width and bits per pixel (8 or 32).
int32_t FilmRowBytes(int32_t width, int32_t bitsPerPixel);

class FilmChunkDecoder {
public:
    FilmChunkDecoder() = default;
    virtual ~FilmChunkDecoder() = default;
    FilmChunkDecoder(const FilmChunkDecoder&) = delete;
    FilmChunkDecoder& operator=(const FilmChunkDecoder&) = delete;

    // The chunk stream (null: none; every read fails).
    void SetInput(UUBufferedInput* input) { fInput = input; }
    // The frame the picture chunks write: height rows of FilmRowBytes bytes,
    // one after the other, in the box's coordinates (null pixels: none, and
    // picture chunks are skipped).
    void SetFrame(uint8_t* pixels, const UUBox& box, int32_t bitsPerPixel);
    void ClearDamage() { fDamaged = false; }
    bool IsDamaged() const { return fDamaged; }

    // Reads one chunk and hands it to its operation; true when the step goes
    // on, false after a chunk that ends the step (or data that ends, or
    // damage, both handed to EndOfFilm).
    virtual bool ProcessChunk();

protected:
    // --- the operations; each reads the rest of its chunk's payload.
    // Copies the pixels (32-bit frames swapped as words) and reports the
    // whole frame changed.
    virtual void FullFrame(uint32_t length);
    // Reads the rectangles, reports each non-empty one changed, then applies
    // the run records.
    virtual void DeltaFrame(uint32_t length);
    // Skips the payload here (the player feeds its tracks).
    virtual void SoundData(uint32_t length);
    virtual void SoundEnd(uint32_t track);
    virtual void Cue(uint32_t cue);
    // Hands the rectangle to RectangleHook.
    virtual void RectangleChunk(const UUBox& box);
    virtual void FrameTime(int32_t t);
    virtual void EndOfFilm();
    virtual void TimeChunk(int32_t t);
    virtual void PauseMark();
    virtual void RectangleHook(const UUBox&) {}
    // A part of the frame changed (film coordinates of the box; the whole
    // frame for a full frame). Nothing here.
    virtual void FrameChanged(const UUBox&) {}

    // --- reading the stream: each fails (and marks the film damaged) when
    // the data ends first.
    bool Read(void* destination, uint32_t n);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadI16(int16_t& value);
    bool Skip(uint32_t n);
    // The contiguous bytes now available, at most max, waiting for the input
    // when none are; 0 when the data ended (the film is then damaged).
    int32_t Peek(const uint8_t*& address, uint32_t max);
    void Consume(int32_t n);
    void MarkDamaged() { fDamaged = true; }

    const UUBox& FrameBox() const { return fBox; }
    uint8_t* FramePixels() const { return fPixels; }
    int32_t FrameBitsPerPixel() const { return fBitsPerPixel; }

private:
    // The run records of a delta frame over `remaining` payload bytes.
    void ApplyRuns(uint32_t remaining);

    UUBufferedInput* fInput = nullptr; // not owned
    uint8_t* fPixels = nullptr;        // not owned
    UUBox fBox = UUBox(0, 0, 0, 0);
    int32_t fBitsPerPixel = 8;
    int32_t fRowBytes = 0;
    int64_t fFrameBytes = 0;
    bool fDamaged = false;
};

// --- Writing chunk streams --------------------------------------------------------------------

// Builds a film's chunk stream (the data tool writes the sample films with
// it). Frames are given in memory order (rows of FilmRowBytes bytes; 32-bit
// pixels blue, green, red, transparency) and written in the stream's order.
class FilmChunkWriter {
public:
    explicit FilmChunkWriter(int32_t bitsPerPixel) : fBitsPerPixel(bitsPerPixel == 32 ? 32 : 8) {}

    void FullFrame(const std::vector<uint8_t>& frame);
    // The changes from previous to next (same size) as run records, with up
    // to 20 rectangles (film box coordinates) around the changed rows: one
    // per band of rows. Words that differ are written as literal runs, or as
    // one fill record when a run repeats one word.
    void DeltaFrame(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& next, const UUBox& box);
    void SoundData(uint32_t track, int32_t startFrame, const uint8_t* samples, uint32_t n);
    void SoundEnd(uint32_t track);
    void Cue(uint32_t cue);
    void Rectangle(const UUBox& box);
    void FrameTime(int32_t t);
    void Time(int32_t t);
    void EndOfFilm();
    void PauseMark();
    // A chunk of any type and payload, as it stands.
    void Raw(uint32_t type, const std::vector<uint8_t>& payload);

    const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
    void Header(uint32_t type, uint32_t length);
    void Put16(int32_t v);
    void Put32(uint32_t v);
    // Bytes of a frame in the stream's order.
    void PutPixels(const uint8_t* pixels, size_t n);

    int32_t fBitsPerPixel;
    std::vector<uint8_t> fBytes;
};

} // namespace zibs
