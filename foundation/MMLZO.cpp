#include "foundation/MMLZO.h"

#include "foundation/ALAllocator.h"

#include <algorithm>
#include <cstring>
#include <memory>

// ============================================================================
// Decoder

namespace {

// The copies of the decoder's hot loop. Most literal runs and matches are a
// few bytes long, too short for a call to memcpy to pay; these copy them with
// fixed-size unaligned loads and stores instead (a memcpy of a constant size
// compiles to one move). Like the plain copies they stand for, they read only
// the bytes they copy and write nothing outside to[0, n).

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

// Reading position and writing position of one decoding run, with the checks
// that keep both inside their buffers. The positions are pointers into the
// buffers (fIn from fInput to fInputEnd, fOut from fOutput to fOutputEnd).
class LZODecoder {
public:
    LZODecoder(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize)
        : fInput(input), fInputEnd(input + inputSize), fOutput(output), fOutputEnd(output + outputSize), fIn(input),
          fOut(output) {}

    MMLZODecodeResult Run();

private:
    size_t InputLeft() const { return static_cast<size_t>(fInputEnd - fIn); }
    size_t OutputLeft() const { return static_cast<size_t>(fOutputEnd - fOut); }
    size_t Written() const { return static_cast<size_t>(fOut - fOutput); }

    // The next input byte into `byte`; false (input overrun) at the end.
    bool Next(uint32_t& byte) {
        if (fIn == fInputEnd) {
            return Fail(kMMLZOInputOverrun);
        }
        byte = *fIn++;
        return true;
    }

    // A length whose field was 0: `base` plus 255 for every zero byte plus
    // the first non-zero byte.
    bool ExtendedLength(size_t base, size_t& length) {
        uint32_t byte = 0;
        for (;;) {
            if (!Next(byte)) {
                return false;
            }
            if (byte != 0) {
                break;
            }
            base += 255; // cannot overflow: one input byte per 255
        }
        length = base + byte;
        return true;
    }

    bool CopyLiterals(size_t n) {
        if (n > InputLeft()) {
            return Fail(kMMLZOInputOverrun);
        }
        const size_t copied = std::min(n, OutputLeft());
        CopyBytes(fOut, fIn, copied);
        fOut += copied;
        fIn += copied;
        return copied == n || Fail(kMMLZOOutputOverrun);
    }

    // The 1 to 3 literals after a match.
    bool CopyTrailingLiterals(size_t n) {
        if (n > InputLeft()) {
            return Fail(kMMLZOInputOverrun);
        }
        if (n > OutputLeft()) {
            return CopyLiterals(n); // stops at the output size
        }
        CopyFewBytes(fOut, fIn, n);
        fOut += n;
        fIn += n;
        return true;
    }

    bool CopyMatch(size_t offset, size_t length) {
        if (offset > Written()) {
            return Fail(kMMLZOLookBehindOverrun);
        }
        const size_t room = OutputLeft();
        if (length <= room) {
            CopyMatchBytes(fOut, offset, length);
            fOut += length;
            return true;
        }
        // Only the first bytes fit.
        CopyMatchBytes(fOut, offset, room);
        fOut += room;
        return Fail(kMMLZOOutputOverrun);
    }

    bool Fail(MMLZOError error) {
        fError = error;
        return false;
    }

    MMLZODecodeResult Stop() const {
        return MMLZODecodeResult{fError, static_cast<size_t>(fIn - fInput), Written()};
    }

    const uint8_t* const fInput;
    const uint8_t* const fInputEnd;
    uint8_t* const fOutput;
    uint8_t* const fOutputEnd;
    const uint8_t* fIn;
    uint8_t* fOut;
    MMLZOError fError = kMMLZOOk;
};

// What the next input byte means.
enum class LZOState {
    kLiteralRun,   // A: a literal run or a match
    kAfterLongRun, // C: after a run of 4 or more literals
    kMatch,        // B: the instruction byte has been read
};

// The largest short match (t >= 64) with its literals: its second byte, 3
// literals and the next instruction byte to read; 8 + 3 bytes to write.
constexpr size_t kShortMatchInput = 5;
constexpr size_t kShortMatchOutput = 11;

MMLZODecodeResult LZODecoder::Run() {
    uint32_t t = 0;
    LZOState state = LZOState::kLiteralRun;

    if (fIn != fInputEnd && *fIn > 17) {
        const size_t n = *fIn++ - 17u;
        if (!CopyLiterals(n)) {
            return Stop();
        }
        if (n < 4) {
            if (!Next(t)) {
                return Stop();
            }
            state = LZOState::kMatch;
        } else {
            state = LZOState::kAfterLongRun;
        }
    }

    for (;;) {
        if (state == LZOState::kMatch) {
            // The commonest instruction, a short match and the literals
            // behind it, while both buffers hold its largest form: the room
            // is checked once for all of it. The general steps below take
            // over near the ends, so a stream stops exactly where they say.
            while (t >= 64 && InputLeft() >= kShortMatchInput && OutputLeft() >= kShortMatchOutput) {
                const size_t offset = 1 + ((t >> 2) & 7) + (size_t{*fIn++} << 3);
                if (offset > Written()) {
                    Fail(kMMLZOLookBehindOverrun);
                    return Stop();
                }
                const size_t length = (t >> 5) + 1;
                if (offset < 8) {
                    // 3 to 8 bytes from near by, byte by byte as in
                    // CopyMatchBytes; the first three unconditionally.
                    const uint8_t* from = fOut - offset;
                    fOut[0] = from[0];
                    fOut[1] = from[1];
                    fOut[2] = from[2];
                    for (size_t i = 3; i < length; ++i) {
                        fOut[i] = from[i];
                    }
                } else {
                    CopyMatchBytes(fOut, offset, length);
                }
                fOut += length;
                const size_t trailing = t & 3u; // t is the byte two before fIn
                if (trailing == 0) {
                    state = LZOState::kLiteralRun;
                    break;
                }
                CopyFewBytes(fOut, fIn, trailing);
                fOut += trailing;
                fIn += trailing;
                t = *fIn++;
            }
        }

        size_t length = 0;
        size_t offset = 0;
        if (state == LZOState::kLiteralRun) {
            if (!Next(t)) {
                return Stop();
            }
            if (t < 16) {
                size_t run = t;
                if (t == 0 && !ExtendedLength(15, run)) {
                    return Stop();
                }
                if (!CopyLiterals(run + 3)) {
                    return Stop();
                }
                state = LZOState::kAfterLongRun;
                continue;
            }
        } else if (state == LZOState::kAfterLongRun) {
            if (!Next(t)) {
                return Stop();
            }
            if (t < 16) {
                uint32_t next = 0;
                if (!Next(next)) {
                    return Stop();
                }
                length = 3;
                offset = 2049 + (t >> 2) + (size_t{next} << 2);
            }
        }

        if (offset == 0) {
            // State B with the instruction t.
            uint32_t d0 = 0;
            uint32_t d1 = 0;
            if (t >= 64) {
                uint32_t next = 0;
                if (!Next(next)) {
                    return Stop();
                }
                length = (t >> 5) + 1;
                offset = 1 + ((t >> 2) & 7) + (size_t{next} << 3);
            } else if (t >= 32) {
                length = (t & 31) + 2;
                if ((t & 31) == 0 && !ExtendedLength(31 + 2, length)) {
                    return Stop();
                }
                if (!Next(d0) || !Next(d1)) {
                    return Stop();
                }
                offset = 1 + (d0 >> 2) + (size_t{d1} << 6);
            } else if (t >= 16) {
                length = (t & 7) + 2;
                if ((t & 7) == 0 && !ExtendedLength(7 + 2, length)) {
                    return Stop();
                }
                if (!Next(d0) || !Next(d1)) {
                    return Stop();
                }
                const size_t distance = (size_t{t & 8} << 11) + (d0 >> 2) + (size_t{d1} << 6);
                if (distance == 0) {
                    if (fIn != fInputEnd) {
                        fError = kMMLZOInputNotConsumed;
                    }
                    return Stop();
                }
                offset = distance + 0x4000;
            } else {
                uint32_t next = 0;
                if (!Next(next)) {
                    return Stop();
                }
                length = 2;
                offset = 1 + (t >> 2) + (size_t{next} << 2);
            }
        }

        if (!CopyMatch(offset, length)) {
            return Stop();
        }
        // Every instruction is at least two bytes long, so two bytes lie
        // before fIn here.
        const size_t trailing = fIn[-2] & 3u;
        if (trailing == 0) {
            state = LZOState::kLiteralRun;
            continue;
        }
        if (!CopyTrailingLiterals(trailing) || !Next(t)) {
            return Stop();
        }
        state = LZOState::kMatch;
    }
}

} // namespace

MMLZODecodeResult MMLZODecompress(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize) {
    if (!input) {
        inputSize = 0;
    }
    if (!output) {
        outputSize = 0;
    }
    return LZODecoder(input, inputSize, output, outputSize).Run();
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
