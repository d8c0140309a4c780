#include "foundation/MMLZO.h"

#include "foundation/ALAllocator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

// ============================================================================
// Decoder

namespace {

// The copies of the decoder. Most literal runs and matches are a few bytes
// long, too short for a call to memcpy to pay; these copy them with
// fixed-size unaligned loads and stores instead (a memcpy of a constant size
// compiles to one move). The exact copies first: like the plain copies they
// stand for, they read only the bytes they copy and write nothing outside
// to[0, n). The decoder uses them near the ends of the buffers; elsewhere the
// wide copies below.

uint64_t Load8(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}
void Store8(uint8_t* p, uint64_t value) { std::memcpy(p, &value, 8); }
uint32_t Load4(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}
void Store4(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

// 1 to 3 bytes between places that do not overlap, without a branch.
inline void CopyFewBytes(uint8_t* to, const uint8_t* from, size_t n) {
    const uint8_t first = from[0];
    const uint8_t middle = from[n / 2];
    const uint8_t last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
}

// n bytes between places that do not overlap. Up to 16 bytes as two moves
// that may cover the middle twice (both are loaded before either is stored).
inline void CopyBytes(uint8_t* to, const uint8_t* from, size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        const uint64_t head = Load8(from);
        const uint64_t tail = Load8(from + n - 8);
        Store8(to, head);
        Store8(to + n - 8, tail);
    } else if (n >= 4) {
        const uint32_t head = Load4(from);
        const uint32_t tail = Load4(from + n - 4);
        Store4(to, head);
        Store4(to + n - 4, tail);
    } else if (n > 0) {
        CopyFewBytes(to, from, n);
    }
}

// n bytes from `offset` bytes back where offset < n, for the long ones of
// these matches (n > 16 when offset < 8, see CopyMatchBytes). The copy reads
// bytes it has just written, so it repeats the last `offset` bytes as a
// pattern: from its start on, to[i] equals to[i - d] for every multiple d of
// offset with i - d >= -offset. Eight bytes at a time are taken from such a
// distance d of at least 8, so that each load reads only bytes written
// before it.
inline void CopyRepeating(uint8_t* to, size_t offset, size_t n) {
    if (offset == 1) {
        std::memset(to, to[-1], n);
        return;
    }
    size_t i = 0;
    size_t distance = offset;
    if (offset < 8) {
        // The first eight bytes one by one, then from the smallest multiple
        // of offset that is 8 or more (8 to 14).
        const uint8_t* from = to - offset;
        for (; i < 8; ++i) {
            to[i] = from[i];
        }
        distance = (8 + offset - 1) / offset * offset;
    }
    for (; i + 8 <= n; i += 8) {
        Store8(to + i, Load8(to + i - distance));
    }
    if (i < n) {
        // The last bytes as one move ending at n. It reads to[n - 8 -
        // distance, n - distance): written already (n - distance <= n - 8 <
        // i), and inside the pattern because n - 8 - distance >= -offset
        // (distance is the offset itself, or n > 16 and distance - offset
        // is at most 7).
        Store8(to + n - 8, Load8(to + n - 8 - distance));
    }
}

// A match's n bytes from `offset` back, overlapping or not. A match from
// fewer than 8 bytes back reads what the last few stores wrote, and a wide
// load of bytes that several narrower stores wrote cannot take them from the
// stores: it waits until they reach the cache. So short matches from near
// by go byte by byte (the common offset 4 of 32-bit pixels); the rest with
// wide moves.
inline void CopyMatchBytes(uint8_t* to, size_t offset, size_t n) {
    if (offset < 8 && n <= 16) {
        const uint8_t* from = to - offset;
        for (size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    } else if (offset >= n) {
        CopyBytes(to, to - offset, n);
    } else {
        CopyRepeating(to, offset, n);
    }
}

// The wide copies. Where both buffers have room to spare behind the bytes a
// literal run or a match copies, whole 8- or 16-byte moves do it in fewer
// steps, without a branch on the exact length: they may read input bytes
// behind the run and write output bytes behind the copy. Those bytes lie
// inside the buffers (the callers check the room first) and are written
// over by what the stream decodes next; nothing outside the buffers is
// touched.

// Room a wide literal run needs in both buffers: it copies 16 or 32 bytes.
constexpr size_t kWideRun = 32;

inline void Copy16(uint8_t* to, const uint8_t* from) {
    const uint64_t head = Load8(from);
    const uint64_t tail = Load8(from + 8);
    Store8(to, head);
    Store8(to + 8, tail);
}

// A literal run of 1 to kWideRun bytes; from[0, kWideRun) and
// to[0, kWideRun) must lie inside the buffers.
inline void CopyRunWide(uint8_t* to, const uint8_t* from, size_t n) {
    Copy16(to, from);
    if (n > 16) {
        Copy16(to + 16, from + 16);
    }
}

// For a match from fewer than 8 bytes back: the distance from which the
// output repeats itself in steps of 8 or more (the smallest multiple of the
// offset that is 8 or more).
constexpr uint8_t kPatternDistance[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// Room a wide match copy needs past its length: it writes to[0, 8) and
// whole 8-byte steps up to the first multiple of 8 at or past its length
// (the length is 2 or more).
constexpr size_t kWideMatchRoom = 7;

// The first eight bytes of a match, up to 8 bytes long or not; to[0, 8) must
// lie inside the output. From 8 or more back one move. From nearer by the
// bytes one at a time: they repeat what the last few stores wrote, and a
// wide load of bytes that several narrower stores wrote cannot take them
// from the stores (it waits until they reach the cache), while a one-byte
// load can. A match from 4 bytes back after a few literals (32-bit pixels)
// is the commonest instruction of optimised picture streams.
inline void CopyMatchHeadWide(uint8_t* to, size_t offset) {
    const uint8_t* from = to - offset;
    if (offset >= 8) {
        Store8(to, Load8(from));
        return;
    }
    // Written out, not as a loop: each load then has an instruction of its
    // own, whose reading of what a store just before it wrote the processor
    // learns (a shared one would sometimes wait for it, sometimes run ahead
    // and be undone).
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = from[3];
    to[4] = from[4];
    to[5] = from[5];
    to[6] = from[6];
    to[7] = from[7];
}

// A match's n bytes from `offset` back, overlapping or not;
// to[0, n + kWideMatchRoom) must lie inside the output. Eight bytes at a
// time, each load reading only bytes that are final: from 8 or more back
// directly, from nearer by the first eight as above and the rest from the
// nearest multiple of the offset that is 8 or more back.
inline void CopyMatchEights(uint8_t* to, size_t offset, size_t n) {
    CopyMatchHeadWide(to, offset);
    if (n > 8) {
        const size_t distance = offset >= 8 ? offset : kPatternDistance[offset];
        for (size_t i = 8; i < n; i += 8) {
            Store8(to + i, Load8(to + i - distance));
        }
    }
}

// The same for a match of any length: long runs of one byte and long
// matches from 32 or more back go to memset and memcpy, which write exactly
// n bytes.
inline void CopyMatchWide(uint8_t* to, size_t offset, size_t n) {
    const uint8_t* from = to - offset;
    if (n > kWideRun && offset >= kWideRun) {
        // Whole pieces of `offset` bytes, each read from bytes that are
        // final and apart from where it goes (one piece when the match does
        // not overlap itself).
        size_t i = 0;
        for (; n - i > offset; i += offset) {
            std::memcpy(to + i, from + i, offset);
        }
        std::memcpy(to + i, from + i, n - i);
        return;
    }
    if (offset == 1 && n > kWideRun) {
        std::memset(to, from[0], n);
        return;
    }
    CopyMatchEights(to, offset, n);
}

// What the next input byte means.
enum class LZOState {
    kLiteralRun,   // A: a literal run or a match
    kAfterLongRun, // C: after a run of 4 or more literals
    kMatch,        // B: the instruction byte has been read
};

// The decoder keeps its reading and writing positions in local variables and
// never hands their addresses to another function: the output is written
// through byte pointers, which may point anywhere as far as the compiler
// knows, so a position kept in memory would be reloaded after every byte
// stored. The steps below that it calls take the positions by value and
// say how far they got.

size_t Left(const uint8_t* position, const uint8_t* end) { return static_cast<size_t>(end - position); }

// How far one copying step got.
struct LZOStep {
    size_t fRead = 0;    // input bytes taken
    size_t fWritten = 0; // output bytes written
    MMLZOError fError = kMMLZOOk;
};

// n literals from `from`, where `available` input bytes are left, to `to`,
// where `room` output bytes are left: refused before anything is copied when
// the input holds fewer, stopped at the end of the output.
LZOStep CopyRunExact(uint8_t* to, size_t room, const uint8_t* from, size_t available, size_t n) {
    if (n > available) {
        return {0, 0, kMMLZOInputOverrun};
    }
    const size_t copied = std::min(n, room);
    CopyBytes(to, from, copied);
    return {copied, copied, copied == n ? kMMLZOOk : kMMLZOOutputOverrun};
}

// n literals: with the wide copy when both buffers have its room, else
// exactly.
inline LZOStep CopyRun(uint8_t* to, const uint8_t* toEnd, const uint8_t* from, const uint8_t* fromEnd, size_t n) {
    if (n <= kWideRun && Left(from, fromEnd) >= kWideRun && Left(to, toEnd) >= kWideRun) {
        CopyRunWide(to, from, n);
        return {n, n, kMMLZOOk};
    }
    return CopyRunExact(to, Left(to, toEnd), from, Left(from, fromEnd), n);
}

// A match of n bytes from `offset` back (the caller has checked that that
// many bytes are written), where `room` output bytes are left: stopped at
// the end of the output.
LZOStep CopyMatchExact(uint8_t* to, size_t room, size_t offset, size_t n) {
    const size_t copied = std::min(n, room);
    CopyMatchBytes(to, offset, copied);
    return {0, copied, copied == n ? kMMLZOOk : kMMLZOOutputOverrun};
}

// A length whose field was 0, read from in[0, available): `base` plus 255
// for every zero byte plus the first non-zero byte. fRead 0: the input ends
// before that byte.
struct LZOLength {
    size_t fLength = 0;
    size_t fRead = 0;
};
LZOLength ExtendedLength(const uint8_t* in, size_t available, size_t base) {
    for (size_t i = 0; i < available; ++i) {
        if (in[i] != 0) {
            return {base + 255 * i + in[i], i + 1}; // cannot overflow: one input byte per 255
        }
    }
    return {};
}

// The medium and far match instructions (t 16..63) as the quick steps read
// them, by their first byte t: the length (0 where it goes on in more bytes)
// and what the next two bytes' distance (b1 >> 2) + (b2 << 6) is added to
// for the offset: 1 for t 32..63, kFarBase + ((t & 8) << 11) for t 16..31,
// where kFarBase itself (distance 0) is the end marker.
struct MatchForm {
    uint16_t fLength = 0;
    uint16_t fBase = 0;
};

constexpr uint16_t kFarBase = 0x4000;

constexpr std::array<MatchForm, 64> MakeMatchForms() {
    std::array<MatchForm, 64> forms{};
    for (uint32_t t = 16; t < 64; ++t) {
        if (t >= 32) {
            forms[t] = {static_cast<uint16_t>((t & 31) == 0 ? 0 : (t & 31) + 2), 1};
        } else {
            forms[t] = {static_cast<uint16_t>((t & 7) == 0 ? 0 : (t & 7) + 2),
                        static_cast<uint16_t>(kFarBase + ((t & 8) << 11))};
        }
    }
    return forms;
}
constexpr std::array<MatchForm, 64> kMatchForms = MakeMatchForms();

// What the quick steps of the decoder may read and write once an
// instruction's first byte is read. Input: a literal run of up to 18 bytes
// (a wide copy of kWideRun) and the next instruction byte, or a match's up to
// two more bytes, a 4-byte read of its (up to 3) trailing literals and the
// next instruction byte among them. Output: a wide literal run (kWideRun), or
// a match of up to 33 bytes with its wide copy's room and a 4-byte write of
// the literals behind it.
constexpr size_t kQuickInput = kWideRun + 1;
constexpr size_t kQuickOutput = 33 + kWideMatchRoom;
static_assert(kQuickOutput >= kWideRun && kQuickOutput >= 33 + 4);

MMLZODecodeResult Decode(const uint8_t* const input, size_t inputSize, uint8_t* const output, size_t outputSize) {
    const uint8_t* in = input;
    const uint8_t* const inEnd = input + inputSize;
    uint8_t* out = output;
    uint8_t* const outEnd = output + outputSize;
    MMLZOError error = kMMLZOOk;
    uint32_t t = 0;
    LZOState state = LZOState::kLiteralRun;

    if (in != inEnd && *in > 17) {
        const size_t n = *in++ - 17u;
        const LZOStep step = CopyRun(out, outEnd, in, inEnd, n);
        in += step.fRead;
        out += step.fWritten;
        error = step.fError;
        if (error == kMMLZOOk && n < 4) {
            if (in == inEnd) {
                error = kMMLZOInputOverrun;
            } else {
                t = *in++;
                state = LZOState::kMatch;
            }
        } else {
            state = LZOState::kAfterLongRun;
        }
    }

    while (error == kMMLZOOk) {
        // The quick steps: while both buffers hold the largest instruction
        // of the common forms with the room of the wide copies, each
        // instruction is decoded with that room checked once. Long runs and
        // matches (a length field of 0) and the end marker go to the
        // general step below, as does everything near the ends of the
        // buffers, so a stream stops exactly where the general step says.
        //
        // Noisy pictures are mostly short matches of every form after 0 to
        // 3 literals, in no order a branch could learn; so the steps keep
        // few branches of their own. The instruction byte is read before
        // its meaning is looked at: one of 16 or more is a match in every
        // state, so the state matters only for the rarer smaller ones. The
        // trailing literals are copied by one 4-byte move whatever their
        // number (0 to 3). Where the next instruction starts is worked out
        // from the bytes in hand, never read again from the input: every
        // step waits for it.
        if (Left(in, inEnd) > kQuickInput && Left(out, outEnd) >= kQuickOutput) {
            // The last places where a quick step may start.
            const uint8_t* const inQuickEnd = inEnd - kQuickInput;
            const uint8_t* const outQuickEnd = outEnd - kQuickOutput;
            // The state as the quick steps keep it: after a literal run
            // (C), else by the trailing literals of the last match (none:
            // A, else B).
            bool afterRun = state == LZOState::kAfterLongRun;
            size_t trailing = state == LZOState::kMatch ? 1 : 0;
            if (state != LZOState::kMatch) {
                t = *in++;
            }
            for (;;) {
                size_t length = 0;
                size_t offset = 0;
                if (t >= 64) {
                    // A short match, the commonest instruction.
                    length = (t >> 5) + 1;
                    offset = 1 + ((t >> 2) & 7) + (size_t{*in++} << 3);
                    trailing = t & 3u;
                } else if (t >= 16) {
                    const MatchForm& form = kMatchForms[t];
                    const size_t b1 = in[0];
                    offset = form.fBase + (b1 >> 2) + (size_t{in[1]} << 6);
                    // A length that goes on in more bytes, and the end
                    // marker, are the general step's; so is a medium match
                    // from exactly kFarBase back (the general step decodes
                    // them all). The general step reads t as a match in any
                    // state.
                    if ((form.fLength == 0) | (offset == kFarBase)) {
                        afterRun = false;
                        trailing = 1;
                        break;
                    }
                    length = form.fLength;
                    trailing = b1 & 3u;
                    in += 2;
                } else if (!afterRun && trailing == 0) {
                    if (t == 0) {
                        break;
                    }
                    const size_t n = t + 3;
                    CopyRunWide(out, in, n);
                    in += n;
                    out += n;
                    t = *in++;
                    afterRun = true;
                    if (in > inQuickEnd || out > outQuickEnd) {
                        break;
                    }
                    continue;
                } else {
                    // Two bytes after 1 to 3 trailing literals; after a
                    // long run, 3 bytes from 2049 to 3072 back.
                    length = afterRun ? 3 : 2;
                    offset = (afterRun ? 2049 : 1) + (t >> 2) + (size_t{*in++} << 2);
                    trailing = t & 3u;
                }
                if (offset > static_cast<size_t>(out - output)) {
                    error = kMMLZOLookBehindOverrun;
                    break;
                }
                CopyMatchEights(out, offset, length);
                out += length;
                Store4(out, Load4(in));
                out += trailing;
                in += trailing;
                t = *in++;
                afterRun = false;
                if (in > inQuickEnd || out > outQuickEnd) {
                    break;
                }
            }
            if (error != kMMLZOOk) {
                break;
            }
            state = afterRun ? LZOState::kAfterLongRun : trailing != 0 ? LZOState::kMatch : LZOState::kLiteralRun;
            // The general step reads the instruction byte itself, except
            // in state B.
            if (state != LZOState::kMatch) {
                --in;
            }
        }

        size_t length = 0;
        size_t offset = 0;
        if (state != LZOState::kMatch) {
            if (in == inEnd) {
                error = kMMLZOInputOverrun;
                break;
            }
            t = *in++;
            if (t >= 16) {
                state = LZOState::kMatch;
            } else if (state == LZOState::kLiteralRun) {
                // A literal run of t + 3 bytes, or a longer one.
                size_t n = t + 3;
                if (t == 0) {
                    const LZOLength extended = ExtendedLength(in, Left(in, inEnd), 15 + 3);
                    if (extended.fRead == 0) {
                        in = inEnd;
                        error = kMMLZOInputOverrun;
                        break;
                    }
                    in += extended.fRead;
                    n = extended.fLength;
                }
                const LZOStep step = CopyRun(out, outEnd, in, inEnd, n);
                in += step.fRead;
                out += step.fWritten;
                error = step.fError;
                state = LZOState::kAfterLongRun;
                continue;
            } else {
                // After a long run: 3 bytes from 2049 to 3072 back.
                if (in == inEnd) {
                    error = kMMLZOInputOverrun;
                    break;
                }
                length = 3;
                offset = 2049 + (t >> 2) + (size_t{*in++} << 2);
            }
        }

        if (offset == 0) {
            // State B with the instruction t; every form has at least one
            // more byte.
            if (in == inEnd) {
                error = kMMLZOInputOverrun;
                break;
            }
            if (t >= 64) {
                length = (t >> 5) + 1;
                offset = 1 + ((t >> 2) & 7) + (size_t{*in++} << 3);
            } else if (t >= 16) {
                const bool medium = t >= 32;
                const uint32_t field = medium ? t & 31 : t & 7;
                length = field + 2;
                if (field == 0) {
                    const LZOLength extended = ExtendedLength(in, Left(in, inEnd), medium ? 31 + 2 : 7 + 2);
                    if (extended.fRead == 0) {
                        in = inEnd;
                        error = kMMLZOInputOverrun;
                        break;
                    }
                    in += extended.fRead;
                    length = extended.fLength;
                }
                if (Left(in, inEnd) < 2) {
                    in = inEnd;
                    error = kMMLZOInputOverrun;
                    break;
                }
                const size_t d0 = in[0];
                const size_t d1 = in[1];
                in += 2;
                if (medium) {
                    offset = 1 + (d0 >> 2) + (d1 << 6);
                } else {
                    const size_t distance = (size_t{t & 8} << 11) + (d0 >> 2) + (d1 << 6);
                    if (distance == 0) {
                        // The end marker.
                        if (in != inEnd) {
                            error = kMMLZOInputNotConsumed;
                        }
                        break;
                    }
                    offset = distance + 0x4000;
                }
            } else {
                // Two bytes, after 1 to 3 trailing literals.
                length = 2;
                offset = 1 + (t >> 2) + (size_t{*in++} << 2);
            }
        }

        // The match, refused before anything of it is copied when it
        // reaches before the output start.
        if (offset > static_cast<size_t>(out - output)) {
            error = kMMLZOLookBehindOverrun;
            break;
        }
        const size_t room = Left(out, outEnd);
        if (room >= kWideMatchRoom && length <= room - kWideMatchRoom) {
            CopyMatchWide(out, offset, length);
            out += length;
        } else {
            const LZOStep step = CopyMatchExact(out, room, offset, length);
            out += step.fWritten;
            if (step.fError != kMMLZOOk) {
                error = step.fError;
                break;
            }
        }

        // Every instruction is at least two bytes long, so two bytes lie
        // before `in` here.
        const size_t trailing = in[-2] & 3u;
        if (trailing == 0) {
            state = LZOState::kLiteralRun;
            continue;
        }
        if (Left(in, inEnd) >= 4 && Left(out, outEnd) >= 4) {
            Store4(out, Load4(in));
            in += trailing;
            out += trailing;
        } else {
            const LZOStep step = CopyRunExact(out, Left(out, outEnd), in, Left(in, inEnd), trailing);
            in += step.fRead;
            out += step.fWritten;
            if (step.fError != kMMLZOOk) {
                error = step.fError;
                break;
            }
        }
        if (in == inEnd) {
            error = kMMLZOInputOverrun;
            break;
        }
        t = *in++;
        state = LZOState::kMatch;
    }
    return MMLZODecodeResult{error, static_cast<size_t>(in - input), static_cast<size_t>(out - output)};
}

} // namespace

MMLZODecodeResult MMLZODecompress(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize) {
    if (!input) {
        inputSize = 0;
    }
    if (!output) {
        outputSize = 0;
    }
    return Decode(input, inputSize, output, outputSize);
}

// ============================================================================
// Compressor

namespace {

constexpr size_t kWindow = 0xBFFF;      // farthest offset a match may reach
constexpr size_t kMaxMatch = 2048;      // longest match looked for
constexpr size_t kChainCount = 16384;   // hash chains of three-byte sequences
constexpr size_t kPrevRing = 65536;     // chain links, by position modulo this
constexpr size_t kPairCount = 65536;    // two-byte sequences
constexpr size_t kBestOffsets = 34;     // nearest offset per length 0..33

constexpr size_t kTwoByteMaxOffset = 1024;
constexpr size_t kShortMaxOffset = 2048;
constexpr size_t kShortMaxLength = 8;
constexpr size_t kThreeByteMaxOffset = 3072;
constexpr size_t kMediumMaxOffset = 0x4000;
constexpr size_t kMediumDirectLength = 33;
constexpr size_t kFarDirectLength = 9;
constexpr size_t kStartRunMax = 238;
constexpr uint32_t kMaxLazyTries = 2;

struct LZOLevel {
    uint32_t fLazyTries;     // later positions tried for a better match
    size_t fGoodLength;      // a match this long cuts the search to a quarter
    size_t fLazyLimit;       // matches this long are taken without trying later ones
    uint32_t fChainCount;    // candidates searched per position
    bool fShortenFarMatches; // trade a medium or far match for a cheaper shorter one
};

constexpr LZOLevel kLevels[kMMLZOMaxLevel] = {
    {0, 4, 4, 4, false},         // 1
    {0, 4, 4, 8, false},         // 2
    {0, 4, 4, 16, false},        // 3
    {1, 4, 4, 16, false},        // 4
    {1, 8, 16, 32, false},       // 5
    {1, 8, 16, 128, false},      // 6
    {2, 8, 32, 256, false},      // 7
    {2, 32, 128, 2048, true},    // 8
    {2, 2048, 2048, 4096, true}, // 9
};
constexpr bool LazyTriesFit() {
    for (const LZOLevel& level : kLevels) {
        if (level.fLazyTries > kMaxLazyTries) {
            return false;
        }
    }
    return true;
}
static_assert(LazyTriesFit());

// The search structures over the input, which is held whole: matches reach
// back at most kWindow bytes. Positions are stored plus one, so 0 means none.
struct LZODictionary {
    size_t fHead[kChainCount];
    size_t fPrev[kPrevRing];
    size_t fLastPair[kPairCount];
};

struct LZOMatch {
    size_t fLength = 0;
    size_t fOffset = 0;
};

// The best matches found at one position: the longest, and the nearest offset
// giving each length from 2 to 33 (0: none).
struct LZOSearch {
    LZOMatch fLongest;
    size_t fBestOffset[kBestOffsets];
};

// Bytes that the instruction of a match of `length` at `offset` takes when
// `literals` literals precede it (since the previous match or the stream
// start); 0 when the match cannot be coded there.
size_t MatchCost(size_t length, size_t offset, size_t literals) {
    if (length < 2 || offset == 0 || offset > kWindow) {
        return 0;
    }
    if (length == 2) {
        return offset <= kTwoByteMaxOffset && literals >= 1 && literals <= 3 ? 2 : 0;
    }
    if (length <= kShortMaxLength && offset <= kShortMaxOffset) {
        return 2;
    }
    if (length == 3 && literals >= 4) {
        // A medium or far coding would cost as much as the three literals.
        return offset <= kThreeByteMaxOffset ? 2 : 0;
    }
    const size_t direct = offset <= kMediumMaxOffset ? kMediumDirectLength : kFarDirectLength;
    return length <= direct ? 3 : 3 + 1 + (length - direct - 1) / 255;
}

// Bytes that the header of a literal run of n bytes takes.
size_t RunCost(size_t n, bool atStart) {
    if (n == 0) {
        return 0;
    }
    if (atStart) {
        return n <= kStartRunMax ? 1 : 2 + (n - 19) / 255;
    }
    if (n <= 3) {
        return 0; // in the previous match's instruction
    }
    return n <= 18 ? 1 : 2 + (n - 19) / 255;
}

// One compression run: the search over the input and the writer of the
// stream. Writes stop at the capacity but keep counting, so that the size the
// packed data needs is known when it does not fit.
class LZOCoder {
public:
    LZOCoder(const uint8_t* input, size_t inputSize, uint8_t* output, size_t capacity, const LZOLevel& level,
             LZODictionary& dictionary)
        : fInput(input), fInputSize(inputSize), fOutput(output), fCapacity(capacity), fLevel(level),
          fDictionary(dictionary) {}

    // Packs the whole input; returns the packed size.
    size_t Run();

private:
    void InsertUpTo(size_t position);
    void Search(size_t position, LZOSearch& search) const;
    LZOMatch Choose(const LZOSearch& search, size_t literals) const;
    int64_t Gain(const LZOMatch& match, size_t literals) const;

    void Put(uint32_t byte) {
        if (fOut < fCapacity) {
            fOutput[fOut] = static_cast<uint8_t>(byte);
        }
        ++fOut;
    }
    // The remainder of a long length: a zero byte for every further 255, then
    // the rest (1 to 255).
    void PutCount(size_t m) {
        while (m > 255) {
            Put(0);
            m -= 255;
        }
        Put(static_cast<uint32_t>(m));
    }
    void PutRun(size_t start, size_t n);
    void PutMatch(const LZOMatch& match, size_t literals);

    const uint8_t* fInput;
    size_t fInputSize;
    uint8_t* fOutput;
    size_t fCapacity;
    const LZOLevel& fLevel;
    LZODictionary& fDictionary;
    size_t fInserted = 0; // positions below this are in the dictionary
    size_t fOut = 0;
    bool fHaveMatch = false;
    size_t fSlot = 0; // output index of the last match's trailing-literal byte
    LZOSearch fSearches[kMaxLazyTries + 1]; // at the position and the ones tried after it
};

uint32_t TripleHash(const uint8_t* p) {
    const uint32_t h = ((((uint32_t{p[0]} << 5) ^ p[1]) << 5) ^ p[2]) * 0x9F5Fu;
    return (h >> 5) & 0x3FFFu;
}

void LZOCoder::InsertUpTo(size_t position) {
    for (; fInserted < position; ++fInserted) {
        const size_t p = fInserted;
        if (p + 1 < fInputSize) {
            fDictionary.fLastPair[fInput[p] | (fInput[p + 1] << 8)] = p + 1;
        }
        if (p + 2 < fInputSize) {
            const uint32_t h = TripleHash(fInput + p);
            fDictionary.fPrev[p % kPrevRing] = fDictionary.fHead[h];
            fDictionary.fHead[h] = p + 1;
        }
    }
}

// Every position below `position` must be in the dictionary.
void LZOCoder::Search(size_t position, LZOSearch& search) const {
    search.fLongest = LZOMatch();
    std::fill(std::begin(search.fBestOffset), std::end(search.fBestOffset), size_t{0});
    const size_t maxLength = std::min(kMaxMatch, fInputSize - position);
    if (maxLength < 2) {
        return;
    }
    const uint8_t* here = fInput + position;
    const size_t pair = fDictionary.fLastPair[here[0] | (here[1] << 8)];
    if (pair != 0 && position - (pair - 1) <= kWindow) {
        search.fBestOffset[2] = position - (pair - 1);
        search.fLongest = LZOMatch{2, search.fBestOffset[2]};
    }
    if (maxLength < 3) {
        return;
    }

    // Chain entries come nearest first, so the first candidate reaching a
    // length gives that length's nearest offset. Links stay valid: a link is
    // overwritten only 65536 positions later, beyond the window.
    size_t bestLength = 0;
    uint32_t visited = 0;
    for (size_t candidate = fDictionary.fHead[TripleHash(here)]; candidate != 0;) {
        const size_t from = candidate - 1;
        const size_t offset = position - from;
        if (offset > kWindow) {
            break;
        }
        const uint32_t limit =
            bestLength >= fLevel.fGoodLength ? std::max<uint32_t>(1, fLevel.fChainCount / 4) : fLevel.fChainCount;
        if (visited >= limit) {
            break;
        }
        ++visited;
        const uint8_t* there = fInput + from;
        // A candidate that cannot beat the longest also gives no nearer
        // offset for any length: nearer candidates came first.
        if (there[bestLength] == here[bestLength]) {
            size_t length = 0;
            while (length < maxLength && there[length] == here[length]) {
                ++length;
            }
            if (length > bestLength) {
                for (size_t l = std::max<size_t>(bestLength + 1, 3); l <= std::min(length, kBestOffsets - 1); ++l) {
                    search.fBestOffset[l] = offset;
                }
                bestLength = length;
                if (length >= 3) {
                    search.fLongest = LZOMatch{length, offset};
                }
                if (length == maxLength) {
                    break;
                }
            }
        }
        candidate = fDictionary.fPrev[from % kPrevRing];
    }
}

// The match to code after `literals` literals: the longest when it can be
// coded (at levels with the flag, a match one or two bytes shorter when that
// one codes more cheaply), else none.
LZOMatch LZOCoder::Choose(const LZOSearch& search, size_t literals) const {
    LZOMatch match = search.fLongest;
    const size_t cost = MatchCost(match.fLength, match.fOffset, literals);
    if (cost == 0) {
        return LZOMatch();
    }
    if (fLevel.fShortenFarMatches && match.fOffset > kShortMaxOffset) {
        for (size_t cut = 1; cut <= 2; ++cut) {
            if (match.fLength < cut + 2 || match.fLength - cut >= kBestOffsets) {
                continue;
            }
            const size_t shorter = match.fLength - cut;
            const size_t offset = search.fBestOffset[shorter];
            const size_t shorterCost = MatchCost(shorter, offset, literals);
            if (shorterCost != 0 && shorterCost < cost) {
                return LZOMatch{shorter, offset};
            }
        }
    }
    return match;
}

// Bytes a match saves over coding its bytes as literals.
int64_t LZOCoder::Gain(const LZOMatch& match, size_t literals) const {
    return static_cast<int64_t>(match.fLength) -
           static_cast<int64_t>(MatchCost(match.fLength, match.fOffset, literals));
}

void LZOCoder::PutRun(size_t start, size_t n) {
    if (n == 0) {
        return;
    }
    if (!fHaveMatch && n <= kStartRunMax) {
        Put(static_cast<uint32_t>(n + 17));
    } else if (fHaveMatch && n <= 3) {
        if (fSlot < fCapacity) {
            fOutput[fSlot] = static_cast<uint8_t>(fOutput[fSlot] | n);
        }
    } else if (n <= 18) {
        Put(static_cast<uint32_t>(n - 3));
    } else {
        Put(0);
        PutCount(n - 18);
    }
    for (size_t i = 0; i < n; ++i) {
        Put(fInput[start + i]);
    }
}

void LZOCoder::PutMatch(const LZOMatch& match, size_t literals) {
    const size_t length = match.fLength;
    const size_t offset = match.fOffset;
    if (length == 2) {
        const size_t o = offset - 1;
        fSlot = fOut;
        Put(static_cast<uint32_t>((o & 3) << 2));
        Put(static_cast<uint32_t>(o >> 2));
    } else if (length <= kShortMaxLength && offset <= kShortMaxOffset) {
        const size_t o = offset - 1;
        fSlot = fOut;
        Put(static_cast<uint32_t>(((length - 1) << 5) | ((o & 7) << 2)));
        Put(static_cast<uint32_t>(o >> 3));
    } else if (length == 3 && literals >= 4) {
        const size_t o = offset - 2049;
        fSlot = fOut;
        Put(static_cast<uint32_t>((o & 3) << 2));
        Put(static_cast<uint32_t>(o >> 2));
    } else if (offset <= kMediumMaxOffset) {
        const size_t o = offset - 1;
        if (length <= kMediumDirectLength) {
            Put(static_cast<uint32_t>(32 | (length - 2)));
        } else {
            Put(32);
            PutCount(length - kMediumDirectLength);
        }
        fSlot = fOut;
        Put(static_cast<uint32_t>((o & 63) << 2));
        Put(static_cast<uint32_t>(o >> 6));
    } else {
        const size_t d = offset - 0x4000;
        const uint32_t high = static_cast<uint32_t>((d >> 11) & 8);
        if (length <= kFarDirectLength) {
            Put(static_cast<uint32_t>(16 | high | (length - 2)));
        } else {
            Put(16 | high);
            PutCount(length - kFarDirectLength);
        }
        fSlot = fOut;
        Put(static_cast<uint32_t>((d & 63) << 2));
        Put(static_cast<uint32_t>((d >> 6) & 255));
    }
    fHaveMatch = true;
}

size_t LZOCoder::Run() {
    size_t position = 0;
    size_t literals = 0; // pending literals, ending at position
    while (position < fInputSize) {
        InsertUpTo(position);
        Search(position, fSearches[0]);
        LZOMatch match = Choose(fSearches[0], literals);
        if (match.fLength == 0) {
            ++literals;
            ++position;
            continue;
        }

        // Lazy matching: a match one or two positions later wins when it
        // saves more than this one by more than the extra literals it leaves
        // behind, less one (this match would leave a tail of its own).
        size_t delay = 0;
        if (match.fLength < fLevel.fLazyLimit) {
            const bool atStart = !fHaveMatch;
            const int64_t gainNow = Gain(match, literals);
            int64_t bestGain = gainNow;
            for (uint32_t ahead = 1; ahead <= fLevel.fLazyTries && position + ahead < fInputSize; ++ahead) {
                InsertUpTo(position + ahead);
                Search(position + ahead, fSearches[ahead]);
                const size_t laterLiterals = literals + ahead;
                const LZOMatch later = Choose(fSearches[ahead], laterLiterals);
                if (later.fLength == 0) {
                    continue;
                }
                const int64_t runExtra = static_cast<int64_t>(RunCost(laterLiterals, atStart)) -
                                         static_cast<int64_t>(RunCost(literals, atStart));
                const int64_t gain = Gain(later, laterLiterals) - runExtra - (static_cast<int64_t>(ahead) - 1);
                if (gain > bestGain) {
                    bestGain = gain;
                    delay = ahead;
                    match = later;
                }
            }
        }
        literals += delay;
        position += delay;

        PutRun(position - literals, literals);
        PutMatch(match, literals);
        literals = 0;
        position += match.fLength;
    }
    PutRun(position - literals, literals);
    Put(17);
    Put(0);
    Put(0);
    return fOut;
}

template <class T>
struct EngineDelete {
    void operator()(T* object) const { delete object; }
};

} // namespace

MMLZOCompressResult MMLZOCompress(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputCapacity,
                                  size_t* resultSize, ALAllocator* allocator, int32_t level) {
    if (!resultSize) {
        return kMMLZOCompressFailed;
    }
    *resultSize = 0;
    if (level < kMMLZOMinLevel || level > kMMLZOMaxLevel || (!input && inputSize > 0) ||
        (!output && outputCapacity > 0)) {
        return kMMLZOCompressFailed;
    }
    std::unique_ptr<LZODictionary, EngineDelete<LZODictionary>> dictionary(new (allocator, 1) LZODictionary());
    if (!dictionary) {
        return kMMLZOCompressFailed;
    }
    std::unique_ptr<LZOCoder, EngineDelete<LZOCoder>> coder(new (allocator, 1) LZOCoder(
        input, inputSize, output, outputCapacity, kLevels[level - 1], *dictionary));
    if (!coder) {
        return kMMLZOCompressFailed;
    }
    const size_t packedSize = coder->Run();
    *resultSize = packedSize;
    if (packedSize > outputCapacity) {
        return kMMLZOOutputTooSmall;
    }
    MMLZOOptimize(output, packedSize, input, inputSize);
    return kMMLZOCompressed;
}

// ============================================================================
// Optimising pass

namespace {

// Walks a packed stream as the decoder would, without writing, and merges
// short literal runs with the match after them (see MMLZOOptimize).
class LZOOptimizer {
public:
    LZOOptimizer(uint8_t* packed, size_t packedSize, const uint8_t* original, size_t originalSize)
        : fPacked(packed), fSize(packedSize), fOriginal(original), fOriginalSize(originalSize) {}

    size_t Run();

private:
    // Where the 1 to 3 literals in front of the current instruction are
    // counted: in the stream's first byte, in the previous match's
    // instruction, or nowhere (no short run in front of it).
    enum class RunHolder { kNone, kStart, kMatch };

    bool Next(uint32_t& byte) {
        if (fIn >= fSize) {
            return false;
        }
        byte = fPacked[fIn++];
        return true;
    }
    bool ExtendedLength(size_t base, size_t& length) {
        uint32_t byte = 0;
        do {
            if (!Next(byte)) {
                return false;
            }
            base += byte == 0 ? 255 : 0;
        } while (byte == 0);
        length = base + byte;
        return true;
    }
    bool Skip(size_t n) {
        if (n > fSize - fIn || n > fOriginalSize - fOut) {
            return false;
        }
        fIn += n;
        fOut += n;
        return true;
    }
    bool TryMerge(size_t start, size_t length);

    uint8_t* fPacked;
    size_t fSize;
    const uint8_t* fOriginal;
    size_t fOriginalSize;
    size_t fIn = 0;
    size_t fOut = 0;
    RunHolder fHolder = RunHolder::kNone;
    size_t fHolderIndex = 0; // the byte that counts the run
    size_t fRun = 0;         // its length, 1 to 3
    size_t fMerged = 0;
};

// The instruction at packed[start, fIn) codes a match of `length` bytes that
// starts at output position fOut. Turns it into literals when its instruction
// is exactly `length` bytes, a short run comes before it and a match
// instruction comes after its own trailing literals; fIn then stands on that
// next instruction and the merged run is the run in front of it.
bool LZOOptimizer::TryMerge(size_t start, size_t length) {
    if (fHolder == RunHolder::kNone || fIn - start != length || length > fOriginalSize - fOut) {
        return false;
    }
    const size_t trailing = fPacked[fIn - 2] & 3u;
    const size_t next = fIn + trailing;
    if (next >= fSize || fPacked[next] < 16 || trailing > fOriginalSize - fOut - length) {
        return false;
    }
    const size_t merged = fRun + length + trailing;
    if (fHolder == RunHolder::kStart) {
        if (merged > kStartRunMax) {
            return false;
        }
        fPacked[0] = static_cast<uint8_t>(merged + 17);
    } else {
        // After a match the run must stay within its two bits.
        if (merged > 3) {
            return false;
        }
        fPacked[fHolderIndex] = static_cast<uint8_t>((fPacked[fHolderIndex] & ~3u) | merged);
    }
    std::memcpy(fPacked + start, fOriginal + fOut, length);
    fIn = next;
    fOut += length + trailing;
    fRun = merged;
    if (merged > 3) {
        fHolder = RunHolder::kNone;
    }
    ++fMerged;
    return true;
}

size_t LZOOptimizer::Run() {
    uint32_t t = 0;
    LZOState state = LZOState::kLiteralRun;
    if (fSize > 0 && fPacked[0] > 17) {
        fIn = 1;
        const size_t n = fPacked[0] - 17u;
        if (!Skip(n)) {
            return fMerged;
        }
        if (n < 4) {
            fHolder = RunHolder::kStart;
            fHolderIndex = 0;
            fRun = n;
            state = LZOState::kMatch;
        } else {
            state = LZOState::kAfterLongRun;
        }
    }

    for (;;) {
        // After a merge fIn stands on the instruction behind the merged run.
        const size_t start = fIn;
        if (!Next(t)) {
            return fMerged;
        }
        size_t length = 0;
        if (state == LZOState::kLiteralRun && t < 16) {
            size_t run = t;
            if ((t == 0 && !ExtendedLength(15, run)) || !Skip(run + 3)) {
                return fMerged;
            }
            state = LZOState::kAfterLongRun;
            fHolder = RunHolder::kNone;
            continue;
        }
        uint32_t byte = 0;
        if (state == LZOState::kAfterLongRun && t < 16) {
            length = 3;
            if (!Next(byte)) {
                return fMerged;
            }
        } else if (t >= 64) {
            length = (t >> 5) + 1;
            if (!Next(byte)) {
                return fMerged;
            }
        } else if (t >= 32) {
            length = (t & 31) + 2;
            if (((t & 31) == 0 && !ExtendedLength(33, length)) || !Next(byte) || !Next(byte)) {
                return fMerged;
            }
        } else if (t >= 16) {
            length = (t & 7) + 2;
            uint32_t d0 = 0;
            uint32_t d1 = 0;
            if (((t & 7) == 0 && !ExtendedLength(9, length)) || !Next(d0) || !Next(d1)) {
                return fMerged;
            }
            if ((t & 8) == 0 && d0 < 4 && d1 == 0) {
                return fMerged; // the end marker
            }
        } else {
            length = 2;
            if (!Next(byte)) {
                return fMerged;
            }
        }
        if (state != LZOState::kMatch) {
            fHolder = RunHolder::kNone;
        }
        if (TryMerge(start, length)) {
            state = LZOState::kMatch;
            continue;
        }
        if (length > fOriginalSize - fOut) {
            return fMerged;
        }
        fOut += length;
        fHolder = RunHolder::kMatch;
        fHolderIndex = fIn - 2;
        fRun = fPacked[fHolderIndex] & 3u;
        if (fRun == 0) {
            state = LZOState::kLiteralRun;
            fHolder = RunHolder::kNone;
            continue;
        }
        if (!Skip(fRun)) {
            return fMerged;
        }
        state = LZOState::kMatch;
    }
}

} // namespace

size_t MMLZOOptimize(uint8_t* packed, size_t packedSize, const uint8_t* original, size_t originalSize) {
    if (!packed || (!original && originalSize > 0)) {
        return 0;
    }
    return LZOOptimizer(packed, packedSize, original, originalSize).Run();
}

// ============================================================================
// Flag-byte LZSS decoder

bool MMLZSSDecode(uint8_t* output, const uint8_t* input, size_t inputSize, size_t outputSize) {
    constexpr size_t kRing = 1024;
    constexpr size_t kRingStart = 66; // output index of ring position 0
    if (!output) {
        outputSize = 0;
    }
    if (!input) {
        inputSize = 0;
    }
    size_t in = 0;
    size_t out = 0;
    while (out < outputSize) {
        if (in >= inputSize) {
            return false;
        }
        const uint32_t flags = input[in++];
        for (int bit = 0; bit < 8 && out < outputSize; ++bit) {
            if (flags & (1u << bit)) {
                if (in >= inputSize) {
                    return false;
                }
                output[out++] = input[in++];
                continue;
            }
            if (inputSize - in < 2) {
                return false;
            }
            const uint32_t b0 = input[in];
            const uint32_t b1 = input[in + 1];
            in += 2;
            const size_t length = (b0 >> 2) + 3;
            const size_t ringPosition = ((b0 & 3u) << 8) | b1;
            // The source is the index below `out`, at most 1024 back, whose
            // low ten bits are those of ringPosition + kRingStart.
            size_t back = (out - ringPosition - kRingStart) & (kRing - 1);
            if (back == 0) {
                back = kRing;
            }
            for (size_t i = 0; i < length && out < outputSize; ++i) {
                // Index out - back; negative indices read as 0.
                output[out] = out >= back ? output[out - back] : 0;
                ++out;
            }
        }
    }
    return true;
}
