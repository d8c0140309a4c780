/*
 * Decodes a big-endian chunk stream into a caller's frame, and builds such streams. The decoder
 * takes one chunk a call: it reads type and length, checks the length against the fields needed,
 * and passes the payload or its values to a virtual operation. All reading goes through one
 * bounded look at the input, and a failure anywhere sets a sticky damage flag that ends the step.
 * Input and frame must be set before the first chunk if pictures are wanted. The writer appends to
 * one byte vector and mirrors the decoder's field order and word swapping, so a change to one side
 * needs the same change in the other.
 */
#include "zibs/films/FilmDecoder.h"

#include <algorithm>
#include <cstring>

namespace zibs {

namespace {

uint32_t BigEndian32(const uint8_t* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// Reverses the bytes of every whole 32-bit word of n bytes.
void SwapWords(uint8_t* bytes, int64_t n) {
    // A tail of one to three bytes stays as it is, since the loop stops when no whole word is
    // left. Swapping twice gives the first order back, so decoder and writer can share this.
    for (int64_t k = 0; k + 4 <= n; k += 4) {
        std::swap(bytes[k], bytes[k + 3]);
        std::swap(bytes[k + 1], bytes[k + 2]);
    }
}

} // namespace

int32_t FilmRowBytes(int32_t width, int32_t bitsPerPixel) {
    // Rounds up to a multiple of 4: an 8-bit row of 5 pixels takes 8 bytes, a 32-bit row of 3
    // pixels takes 12. The sum is made in 64 bits and capped at the largest int32 multiple of 4,
    // so a huge width can't wrap.
    const int64_t bytes = int64_t{std::max(width, 0)} * (bitsPerPixel / 8);
    return static_cast<int32_t>(std::min<int64_t>((bytes + 3) & ~int64_t{3}, INT32_MAX & ~3));
}

void FilmChunkDecoder::SetFrame(uint8_t* pixels, const UUBox& box, int32_t bitsPerPixel) {
    fPixels = pixels;
    fBox = box;
    fBitsPerPixel = bitsPerPixel == 32 ? 32 : 8;
    const int32_t width = std::max<int32_t>(box.fRight - box.fLeft, 0);
    const int32_t height = std::max<int32_t>(box.fBottom - box.fTop, 0);
    fRowBytes = FilmRowBytes(width, fBitsPerPixel);
    // Every bounds test on picture data rests on this size, so it is 64 bits wide. The buffer
    // behind pixels must really hold that many bytes.
    fFrameBytes = pixels != nullptr ? int64_t{fRowBytes} * height : 0;
}

// --- Reading ---------------------------------------------------------------------------------

int32_t FilmChunkDecoder::Peek(const uint8_t*& address, uint32_t max) {
    address = nullptr;
    if (fInput == nullptr || max == 0) return 0;
    int32_t available = fInput->Peek(address);
    // Nothing is buffered. One refill is tried, unless the input is at its end; if that brings no
    // bytes either, the data counts as ended and the film as damaged.
    if (available <= 0) {
        // Wait for the data: the input reads what the file holds now.
        if (fInput->AtEnd()) {
            fDamaged = true;
            return 0;
        }
        fInput->Fill();
        available = fInput->Peek(address);
        if (available <= 0) {
            fDamaged = true;
            return 0;
        }
    }
    // The cap keeps a caller from seeing bytes past its own request. The answer may be shorter
    // than asked, which is why Read and Skip loop.
    return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(available), max));
}

void FilmChunkDecoder::Consume(int32_t n) {
    if (fInput != nullptr && n > 0) fInput->Consume(n);
}

bool FilmChunkDecoder::Read(void* destination, uint32_t n) {
    auto* out = static_cast<uint8_t*>(destination);
    // A value may straddle two buffered pieces: of a 4-byte number, 3 bytes can come in the first
    // round and 1 in the second. On failure the destination may be partly written.
    while (n > 0) {
        const uint8_t* address = nullptr;
        const int32_t piece = Peek(address, n);
        if (piece <= 0) return false;
        std::memcpy(out, address, static_cast<size_t>(piece));
        Consume(piece);
        out += piece;
        n -= static_cast<uint32_t>(piece);
    }
    return true;
}

bool FilmChunkDecoder::Skip(uint32_t n) {
    while (n > 0) {
        const uint8_t* address = nullptr;
        const int32_t piece = Peek(address, n);
        if (piece <= 0) return false;
        Consume(piece);
        n -= static_cast<uint32_t>(piece);
    }
    return true;
}

bool FilmChunkDecoder::ReadU32(uint32_t& value) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    value = BigEndian32(b);
    return true;
}

bool FilmChunkDecoder::ReadI32(int32_t& value) {
    uint32_t u = 0;
    if (!ReadU32(u)) return false;
    value = static_cast<int32_t>(u);
    return true;
}

bool FilmChunkDecoder::ReadI16(int16_t& value) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    // The cast keeps the sign: bytes 0xFF 0xFE give -2. Run records need this, as a negative count
    // selects a fill.
    value = static_cast<int16_t>((b[0] << 8) | b[1]);
    return true;
}

// --- Dispatch --------------------------------------------------------------------------------

bool FilmChunkDecoder::ProcessChunk() {
    uint32_t type = 0;
    uint32_t length = 0;
    // A stream that stops where a chunk header is due ends the film even without an end chunk; the
    // failed read has also marked it damaged.
    if (!ReadU32(type) || !ReadU32(length)) {
        EndOfFilm();
        return false;
    }
    // The fields each chunk needs before its operation runs; a shorter
    // payload is damage.
    auto fields = [&](uint32_t needed) {
        // Also answers false when damage was marked earlier, so a damaged film runs none of the
        // operations guarded by this test.
        if (length < needed) fDamaged = true;
        return !fDamaged;
    };
    bool goesOn = true;
    switch (type) {
    case kFilmChunkFullFrame:
        // Needs no field test here: FullFrame compares the length with the frame's size itself.
        FullFrame(length);
        break;
    case kFilmChunkDeltaFrame:
        if (fields(kFilmDeltaHeaderBytes)) DeltaFrame(length);
        break;
    case kFilmChunkSoundData:
        if (fields(kFilmSoundHeaderBytes)) SoundData(length);
        break;
    case kFilmChunkSoundEnd:
    case kFilmChunkCue: {
        uint32_t value = 0;
        // The order matters: the length is known to be at least 4 before 4 is taken from it, so
        // the unsigned difference can't wrap. The operation runs once the whole payload is
        // consumed.
        if (fields(4) && ReadU32(value) && Skip(length - 4)) {
            if (type == kFilmChunkSoundEnd) {
                SoundEnd(value);
            } else {
                Cue(value);
            }
        }
        break;
    }
    case kFilmChunkRectangle: {
        int16_t v[4] = {0, 0, 0, 0};
        if (fields(8) && ReadI16(v[0]) && ReadI16(v[1]) && ReadI16(v[2]) && ReadI16(v[3]) && Skip(length - 8)) {
            // The stream gives top, left, bottom, right, while UUBox takes left, top, right,
            // bottom: 10, 20, 30, 40 becomes UUBox(20, 10, 40, 30).
            RectangleChunk(UUBox(v[1], v[0], v[3], v[2]));
        }
        break;
    }
    case kFilmChunkFrameTime:
    case kFilmChunkTime: {
        int32_t t = 0;
        if (fields(4) && ReadI32(t) && Skip(length - 4)) {
            if (type == kFilmChunkFrameTime) {
                FrameTime(t);
            } else {
                TimeChunk(t);
            }
            goesOn = false;
        }
        break;
    }
    case kFilmChunkEndOfFilm:
        if (Skip(length)) {
            EndOfFilm();
            // Leaves at once, past the damage test below, so EndOfFilm runs a single time for this
            // chunk.
            return false;
        }
        break;
    case kFilmChunkPauseMark:
        if (Skip(length)) {
            PauseMark();
            goesOn = false;
        }
        break;
    default:
        // No meaning in this design: skipped whole.
        Skip(length);
        break;
    }
    // One test serves all operations, which return nothing and report failure through the flag. It
    // stays set until ClearDamage, so until then each further call ends in EndOfFilm too.
    if (fDamaged) {
        EndOfFilm();
        return false;
    }
    return goesOn;
}

// --- Pictures --------------------------------------------------------------------------------

void FilmChunkDecoder::FullFrame(uint32_t length) {
    if (fPixels == nullptr) {
        Skip(length);
        return;
    }
    // Once this test has passed, the frame's size is no larger than a uint32 length, which makes
    // the casts below lossless.
    if (length < fFrameBytes) {
        fDamaged = true;
        return;
    }
    if (!Read(fPixels, static_cast<uint32_t>(fFrameBytes)) || !Skip(length - static_cast<uint32_t>(fFrameBytes))) {
        return;
    }
    if (fBitsPerPixel == 32) SwapWords(fPixels, fFrameBytes);
    FrameChanged(fBox);
}

void FilmChunkDecoder::DeltaFrame(uint32_t length) {
    std::array<UUBox, kFilmDeltaRectangles> boxes;
    for (UUBox& box : boxes) {
        int16_t v[4] = {0, 0, 0, 0};
        if (!ReadI16(v[0]) || !ReadI16(v[1]) || !ReadI16(v[2]) || !ReadI16(v[3])) return;
        box = UUBox(v[1], v[0], v[3], v[2]);
    }
    if (fPixels == nullptr) {
        Skip(length - kFilmDeltaHeaderBytes);
        return;
    }
    // Reported before the runs are applied: an override of FrameChanged still finds the old pixels
    // here and should note the box rather than draw from the frame.
    for (const UUBox& box : boxes) {
        if (box.fLeft < box.fRight && box.fTop < box.fBottom) FrameChanged(box);
    }
    ApplyRuns(length - kFilmDeltaHeaderBytes);
}

// Each record moves the output position, then writes at it. With position 0, skip 8 and count -12,
// three copies of the value land at bytes 8 to 19, the position becomes 20 and 8 payload bytes are
// used up. Records before a damaged one stay applied.
void FilmChunkDecoder::ApplyRuns(uint32_t remaining) {
    int64_t position = 0;
    while (remaining > 0) {
        int16_t skip = 0;
        int16_t count = 0;
        if (remaining < 4 || !ReadI16(skip) || !ReadI16(count)) {
            fDamaged = true;
            return;
        }
        position += skip;
        // A negative skip may move back, but not before the first byte. A position equal to the
        // frame's size is allowed, since a record with count 0 writes nothing there.
        if (position < 0 || position > fFrameBytes) {
            fDamaged = true;
            return;
        }
        if (count < 0) {
            uint8_t value[4];
            // Widened before the sign change, so even -32768 is exact and gives 8192 words. A
            // count of -1 to -3 gives no words, yet its value is still read.
            const int64_t words = -int64_t{count} / 4;
            if (remaining < 8 || position + words * 4 > fFrameBytes || !Read(value, 4)) {
                fDamaged = true;
                return;
            }
            if (fBitsPerPixel == 32) SwapWords(value, 4);
            for (int64_t k = 0; k < words; ++k) std::memcpy(fPixels + position + k * 4, value, 4);
            position += words * 4;
            remaining -= 8;
        } else {
            const uint32_t bytes = static_cast<uint32_t>(count);
            // The tests run left to right and the read comes last, because it writes straight into
            // the frame. At least 4 bytes remain here, so the subtraction can't wrap.
            if (remaining - 4 < bytes || position + bytes > fFrameBytes || !Read(fPixels + position, bytes)) {
                fDamaged = true;
                return;
            }
            if (fBitsPerPixel == 32) SwapWords(fPixels + position, bytes);
            position += bytes;
            remaining -= 4 + bytes;
        }
    }
}

// --- The rest: nothing but reading here ---------------------------------------------------

void FilmChunkDecoder::SoundData(uint32_t length) { Skip(length); }
// From here on ProcessChunk has consumed the payload before the call, so an override works with
// the value alone and must not read the stream. FullFrame, DeltaFrame and SoundData get a length
// and must use up their payload themselves.
void FilmChunkDecoder::SoundEnd(uint32_t) {}
void FilmChunkDecoder::Cue(uint32_t) {}
void FilmChunkDecoder::RectangleChunk(const UUBox& box) { RectangleHook(box); }
void FilmChunkDecoder::FrameTime(int32_t) {}
void FilmChunkDecoder::EndOfFilm() {}
void FilmChunkDecoder::TimeChunk(int32_t) {}
void FilmChunkDecoder::PauseMark() {}

// --- Writing ---------------------------------------------------------------------------------

void FilmChunkWriter::Put16(int32_t v) {
    fBytes.push_back(static_cast<uint8_t>(v >> 8));
    fBytes.push_back(static_cast<uint8_t>(v));
}

void FilmChunkWriter::Put32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) fBytes.push_back(static_cast<uint8_t>(v >> shift));
}

void FilmChunkWriter::Header(uint32_t type, uint32_t length) {
    Put32(type);
    Put32(length);
}

void FilmChunkWriter::PutPixels(const uint8_t* pixels, size_t n) {
    const size_t start = fBytes.size();
    fBytes.insert(fBytes.end(), pixels, pixels + n);
    // Swaps the copy inside the stream, so the caller's frame keeps its memory order.
    if (fBitsPerPixel == 32) SwapWords(fBytes.data() + start, static_cast<int64_t>(n));
}

void FilmChunkWriter::FullFrame(const std::vector<uint8_t>& frame) {
    Header(kFilmChunkFullFrame, static_cast<uint32_t>(frame.size()));
    PutPixels(frame.data(), frame.size());
}

// Works in two passes over the same words: the first finds the changed rectangles, the second
// builds the runs. The runs collect in a buffer of their own because the chunk's length has to be
// written ahead of them.
void FilmChunkWriter::DeltaFrame(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& next,
                                 const UUBox& box) {
    const int32_t width = box.fRight - box.fLeft;
    const int32_t height = box.fBottom - box.fTop;
    const int32_t rowBytes = FilmRowBytes(width, fBitsPerPixel);
    // Takes the shorter frame and whole words, so no comparison reaches past either vector.
    const size_t size = std::min(previous.size(), next.size()) & ~size_t{3};
    const int32_t bytesPerPixel = fBitsPerPixel / 8;
    // The rectangles: per band of rows, the box around the changed words.
    std::array<UUBox, kFilmDeltaRectangles> boxes;
    boxes.fill(UUBox(0, 0, 0, 0));
    // Rounds up so that 20 bands cover all rows: 480 rows give bands of 24, 10 rows give bands of
    // 1 with half the rectangles left empty.
    const int32_t bandRows = std::max(1, (height + kFilmDeltaRectangles - 1) / kFilmDeltaRectangles);
    for (int32_t y = 0; y < height && rowBytes > 0; ++y) {
        UUBox& band = boxes[static_cast<size_t>(std::min(y / bandRows, kFilmDeltaRectangles - 1))];
        for (int32_t x = 0; x + 4 <= rowBytes; x += 4) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x);
            if (at + 4 > size || std::memcmp(&previous[at], &next[at], 4) == 0) continue;
            const int32_t left = box.fLeft + x / bytesPerPixel;
            // The right edge is exclusive. At x = 8 an 8-bit word covers columns 8 to 11 and ends
            // at 12; a 32-bit word covers column 2 and ends at 3. The limit cuts off padding bytes
            // behind the last pixel.
            const int32_t right = std::min(box.fLeft + (x + 4 + bytesPerPixel - 1) / bytesPerPixel, box.fRight);
            if (band.fLeft >= band.fRight) {
                band = UUBox(left, box.fTop + y, right, box.fTop + y + 1);
            } else {
                band = UUBox(std::min(band.fLeft, left), band.fTop, std::max(band.fRight, right), box.fTop + y + 1);
            }
        }
    }
    std::vector<uint8_t> runs;
    auto put16 = [&runs](int32_t v) {
        runs.push_back(static_cast<uint8_t>(v >> 8));
        runs.push_back(static_cast<uint8_t>(v));
    };
    size_t position = 0; // the decoder's output position
    size_t at = 0;
    while (at < size) {
        if (std::memcmp(&previous[at], &next[at], 4) == 0) {
            at += 4;
            continue;
        }
        // A run stops at 32764 bytes, the largest multiple of 4 an int16 holds with either sign; a
        // longer change continues in a further record.
        size_t end = at;
        while (end < size && end - at < 32764 && std::memcmp(&previous[end], &next[end], 4) != 0) end += 4;
        // Skips longer than an int16 go in empty literal records.
        while (at - position > 32767) {
            // A gap of 40000 bytes becomes one empty record of 32767 and a skip of 7233 in the
            // record that follows.
            put16(32767);
            put16(0);
            position += 32767;
        }
        const auto skip = static_cast<int32_t>(at - position);
        // A fill pays from two equal words on: a single word costs 8 bytes either way. A hundred
        // equal words take 8 bytes as a fill with count -400, against 404 as literals.
        bool same = end - at >= 8;
        for (size_t k = at + 4; same && k < end; k += 4) same = std::memcmp(&next[k], &next[at], 4) == 0;
        put16(skip);
        if (same) {
            put16(-static_cast<int32_t>(end - at));
            uint8_t value[4];
            std::memcpy(value, &next[at], 4);
            if (fBitsPerPixel == 32) SwapWords(value, 4);
            runs.insert(runs.end(), value, value + 4);
        } else {
            put16(static_cast<int32_t>(end - at));
            const size_t start = runs.size();
            runs.insert(runs.end(), next.begin() + static_cast<std::ptrdiff_t>(at),
                        next.begin() + static_cast<std::ptrdiff_t>(end));
            if (fBitsPerPixel == 32) SwapWords(runs.data() + start, static_cast<int64_t>(end - at));
        }
        position = end;
        at = end;
    }
    Header(kFilmChunkDeltaFrame, static_cast<uint32_t>(kFilmDeltaHeaderBytes + runs.size()));
    // Bands without a change go out as empty boxes, which the decoder doesn't report; the header
    // keeps its fixed 160 bytes.
    for (const UUBox& b : boxes) {
        Put16(b.fTop);
        Put16(b.fLeft);
        Put16(b.fBottom);
        Put16(b.fRight);
    }
    fBytes.insert(fBytes.end(), runs.begin(), runs.end());
}

void FilmChunkWriter::SoundData(uint32_t track, int32_t startFrame, const uint8_t* samples, uint32_t n) {
    // Pads the samples to a multiple of 4: n = 5 takes 3 more bytes, n = 8 none. The unpadded n is
    // written as a field, so a reader can tell samples from padding.
    const uint32_t padding = (4 - n % 4) % 4;
    Header(kFilmChunkSoundData, kFilmSoundHeaderBytes + n + padding);
    Put32(n);
    Put32(track);
    Put32(static_cast<uint32_t>(startFrame));
    fBytes.insert(fBytes.end(), samples, samples + n);
    fBytes.insert(fBytes.end(), padding, 0);
}

void FilmChunkWriter::SoundEnd(uint32_t track) {
    Header(kFilmChunkSoundEnd, 4);
    Put32(track);
}

void FilmChunkWriter::Cue(uint32_t cue) {
    Header(kFilmChunkCue, 4);
    Put32(cue);
}

void FilmChunkWriter::Rectangle(const UUBox& box) {
    Header(kFilmChunkRectangle, 8);
    Put16(box.fTop);
    Put16(box.fLeft);
    Put16(box.fBottom);
    Put16(box.fRight);
}

void FilmChunkWriter::FrameTime(int32_t t) {
    Header(kFilmChunkFrameTime, 4);
    Put32(static_cast<uint32_t>(t));
}

void FilmChunkWriter::Time(int32_t t) {
    Header(kFilmChunkTime, 4);
    Put32(static_cast<uint32_t>(t));
}

void FilmChunkWriter::EndOfFilm() { Header(kFilmChunkEndOfFilm, 0); }

void FilmChunkWriter::PauseMark() { Header(kFilmChunkPauseMark, 0); }

void FilmChunkWriter::Raw(uint32_t type, const std::vector<uint8_t>& payload) {
    Header(type, static_cast<uint32_t>(payload.size()));
    // The payload isn't swapped, even for 32-bit films, so the caller gives it in stream order.
    fBytes.insert(fBytes.end(), payload.begin(), payload.end());
}

} // namespace zibs
