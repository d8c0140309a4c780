/*
 * Compresses 8-bit pictures row by row, checks such blocks, and draws them. Encoding runs a
 * position counter over the output, noting each row's start in the offset table before the row's
 * code is written. Decoding rests on NextPiece, which splits a row's code into pieces, and on
 * WalkColumns, which clips those pieces to a column range; the pixel reader and both row copies
 * are small callbacks on that walk. The blit either decodes straight into the destination or goes
 * through a shared scratch row for colour maps and scaling. A block has to pass the validity check
 * before it is decoded, since the walk knows no block length.
 */
#include "tavik/engine/MMRunLengthPicture.h"

#include <cstring>
#include <utility>

namespace tavik {

namespace {

// Codes up to 127 are runs and 255 is the fill; what lies between is a literal of code - 126
// bytes, so 128 means 2 and 254 means 128, the same longest piece as a run.
constexpr uint8_t kLastRunCode = 127;
constexpr uint8_t kFillCode = 255;
constexpr int32_t kMaxPiece = 128;
// A run of more than this many equal pixels inside a literal stretch becomes
// a run of its own.
constexpr int32_t kLongestLiteralRepeat = 10;
// A 255 fill covers the rest of any row.
constexpr int32_t kRestOfRow = 0x7FFFFFFF;

// memcpy reads at any alignment, which row tables and file data need not respect. The bytes are
// taken in the machine's own order, so it has to be little-endian to match the block.
inline int16_t ReadShort(const uint8_t* p) {
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline int16_t Flags(const uint8_t* block) { return ReadShort(block + 4); }

inline uint32_t RowOffset(const uint8_t* block, int32_t row) {
    // The flag sets the width of every table entry, so row 3 is read at byte 8 + 12 = 20 with long
    // offsets and at 8 + 6 = 14 with short ones.
    if ((Flags(block) & kRunLengthLongOffsets) != 0) {
        uint32_t offset;
        std::memcpy(&offset, block + kRunLengthHeaderBytes + 4 * static_cast<size_t>(row), sizeof offset);
        return offset;
    }
    uint16_t offset;
    std::memcpy(&offset, block + kRunLengthHeaderBytes + 2 * static_cast<size_t>(row), sizeof offset);
    return offset;
}

// One piece of a row's code: `count` pixels, either all `value` (a run or a
// fill) or the literal bytes at `literal`.
struct Piece {
    int32_t count = 0;
    uint8_t value = 0;
    const uint8_t* literal = nullptr;
};

// Reads the piece at p and answers the code after it.
inline const uint8_t* NextPiece(const uint8_t* p, Piece& piece) {
    const uint8_t code = *p++;
    if (code <= kLastRunCode) {
        piece.count = code + 1;
        piece.value = *p++;
        piece.literal = nullptr;
    } else if (code != kFillCode) {
        piece.count = code - 126;
        piece.literal = p;
        p += piece.count;
    } else {
        piece.count = kRestOfRow;
        piece.value = *p++;
        piece.literal = nullptr;
    }
    return p;
}

// --- Encoding -------------------------------------------------------------------------------

class Encoder {
public:
    // The position starts behind the header and the offset table, and so counts from the block's
    // start, as the row offsets do. With a null output the position still advances, so measuring
    // and writing take the same path and give the same length.
    Encoder(uint8_t* output, size_t capacity, size_t position)
        : fOutput(output), fCapacity(capacity), fPosition(position) {}

    size_t Position() const { return fPosition; }
    bool Failed() const { return fFailed; }

    void Run(uint8_t value, int32_t count) {
        while (count > 0 && !fFailed) {
            // Longer runs are split: 300 pixels become pieces of 128, 128 and 44, six bytes in
            // all.
            const int32_t n = count < kMaxPiece ? count : kMaxPiece;
            const uint8_t bytes[2] = {static_cast<uint8_t>(n - 1), value};
            Put(bytes, 2);
            count -= n;
        }
    }

    void Literal(const uint8_t* pixels, int32_t count) {
        while (count > 0 && !fFailed) {
            const int32_t n = count < kMaxPiece ? count : kMaxPiece;
            // A literal of one would need code 1 + 126 = 127, which reads back as a run of 128
            // pixels. A run of one takes the same two bytes.
            if (n == 1) {
                Run(pixels[0], 1);
            } else {
                const uint8_t code = static_cast<uint8_t>(n + 126);
                // Room is tested for the code byte and its pixels together, so a literal is never
                // left with its code written and its pixels missing. A failed test also ends the
                // loop through fFailed.
                if (Room(1 + static_cast<size_t>(n))) {
                    Put(&code, 1);
                    Put(pixels, n);
                }
            }
            pixels += n;
            count -= n;
        }
    }

    // One row: stretches of zeros are runs; in the stretches between them
    // long repeats are runs and the rest literals.
    void Row(const uint8_t* row, int32_t width) {
        int32_t x = 0;
        while (x < width && !fFailed) {
            int32_t end = x;
            // Zeros are kept out of literals however short the stretch, because the row copies
            // skip runs of 0 but write literal bytes as they are.
            if (row[x] == 0) {
                while (end < width && row[end] == 0) ++end;
                Run(0, end - x);
                x = end;
                continue;
            }
            while (end < width && row[end] != 0) ++end;
            int32_t literalStart = x;
            for (int32_t k = x; k < end;) {
                int32_t g = k;
                while (g < end && row[g] == row[k]) ++g;
                // Eleven equal pixels become a run, ten stay in the literal. Before the run is
                // written, the pending literal from literalStart up to k has to go out, or the
                // pieces would be out of order.
                if (g - k > kLongestLiteralRepeat) {
                    Literal(row + literalStart, k - literalStart);
                    Run(row[k], g - k);
                    literalStart = g;
                }
                k = g;
            }
            // Writes what is left after the last long run; when the stretch ended in such a run
            // the count is 0 and nothing is written.
            Literal(row + literalStart, end - literalStart);
            x = end;
        }
    }

private:
    bool Room(size_t n) {
        // The position is compared first because the unsigned subtraction would wrap if it lay
        // past the capacity. Failure is sticky: once set, later calls write nothing, even if a
        // smaller piece would fit.
        if (fPosition > fCapacity || fCapacity - fPosition < n) fFailed = true;
        return !fFailed;
    }

    void Put(const uint8_t* bytes, size_t n) {
        if (!Room(n)) return;
        if (fOutput != nullptr) std::memcpy(fOutput + fPosition, bytes, n);
        fPosition += n;
    }

    uint8_t* fOutput;
    size_t fCapacity;
    size_t fPosition;
    bool fFailed = false;
};

// --- Row walks ----------------------------------------------------------------------------------

// Calls emit(piece, offset into the piece, count) for the part of every piece
// that falls in columns first .. last, in order.
template <class Emit>
inline void WalkColumns(const uint8_t* code, int32_t first, int32_t last, Emit emit) {
    int32_t covered = 0;
    int32_t column = first;
    Piece piece;
    while (column <= last) {
        code = NextPiece(code, piece);
        // A fill has no length of its own, and adding its marker count to covered would overflow,
        // so its end is the marker itself. It then reaches past last and finishes the walk.
        const int32_t pieceEnd = piece.count == kRestOfRow ? kRestOfRow : covered + piece.count;
        if (pieceEnd > column) {
            const int32_t stop = pieceEnd <= last ? pieceEnd : last + 1;
            emit(piece, column - covered, stop - column);
            column = stop;
        }
        covered = pieceEnd;
    }
}

} // namespace

// --- Encoding -------------------------------------------------------------------------------

size_t EncodeRunLengthPicture(const MMPixelMap& pixels, bool transparent, uint8_t* output, size_t capacity) {
    const int32_t width = pixels.width;
    const int32_t height = pixels.height;
    // A height of 0 is accepted, even without pixels, and yields just the 8-byte header.
    if (width <= 0 || height < 0 || (height > 0 && pixels.topRow == nullptr) || pixels.bytesPerPixel != 1) return 0;
    const size_t table = kRunLengthHeaderBytes + 4 * static_cast<size_t>(height);
    // Each row needs 4 bytes in the table and at least 2 bytes of code, so a smaller capacity can
    // never do. Passing this test also means the header and the table fit, and they are written
    // without further checks.
    if (capacity < kRunLengthHeaderBytes + 6 * static_cast<size_t>(height)) return 0;

    if (output != nullptr) {
        const int16_t header[4] = {static_cast<int16_t>(width), static_cast<int16_t>(height),
                                   static_cast<int16_t>(kRunLengthLongOffsets | (transparent ? kRunLengthTransparent : 0)),
                                   0};
        std::memcpy(output, header, sizeof header);
    }
    Encoder encoder(output, capacity, table);
    for (int32_t row = 0; row < height; ++row) {
        const uint32_t offset = static_cast<uint32_t>(encoder.Position());
        if (output != nullptr) std::memcpy(output + kRunLengthHeaderBytes + 4 * static_cast<size_t>(row), &offset, 4);
        encoder.Row(pixels.PixelAddress(0, row), width);
        // On failure the output may already hold the header and some rows; only a nonzero answer
        // means the block is complete.
        if (encoder.Failed()) return 0;
    }
    return encoder.Position();
}

// --- Checking ---------------------------------------------------------------------------------

bool IsValidRunLengthPicture(const uint8_t* block, size_t length) {
    if (block == nullptr || length < kRunLengthHeaderBytes) return false;
    const int32_t width = RunLengthWidth(block);
    const int32_t height = RunLengthHeight(block);
    if (width <= 0 || height < 0) return false;
    const size_t offsetBytes = (Flags(block) & kRunLengthLongOffsets) != 0 ? 4 : 2;
    // The whole offset table must lie inside the block before RowOffset reads from it.
    if (length - kRunLengthHeaderBytes < offsetBytes * static_cast<size_t>(height)) return false;
    for (int32_t row = 0; row < height; ++row) {
        size_t at = RowOffset(block, row);
        int32_t covered = 0;
        while (covered < width) {
            if (at >= length) return false;
            const uint8_t code = block[at];
            // The size of the piece, code byte included: 2 for a run or a fill, and 3 for code
            // 128, which carries two pixels.
            const size_t bytes = code <= kLastRunCode || code == kFillCode ? 2 : 1 + static_cast<size_t>(code - 126);
            // Since at is below length here, the subtraction cannot wrap, whereas at + bytes
            // could.
            if (length - at < bytes) return false;
            if (code == kFillCode) {
                covered = width;
            } else {
                covered += code <= kLastRunCode ? code + 1 : code - 126;
                // A row whose code covers more pixels than the width
                // overruns its picture.
                if (covered > width) return false;
            }
            at += bytes;
        }
    }
    return true;
}

// A null block counts as 0 by 0, which lets MMEncodedPicture::Size call this without a test of its
// own.
int16_t RunLengthWidth(const uint8_t* block) { return block != nullptr ? ReadShort(block) : 0; }

int16_t RunLengthHeight(const uint8_t* block) { return block != nullptr ? ReadShort(block + 2) : 0; }

const uint8_t* RunLengthRowCode(const uint8_t* block, int32_t row) { return block + RowOffset(block, row); }

// --- Decoding ---------------------------------------------------------------------------------

uint8_t RunLengthRowPixel(const uint8_t* block, int32_t x, int32_t row) {
    uint8_t pixel = 0;
    // A walk over the single column x emits once, and offset is where x falls inside its piece.
    WalkColumns(RunLengthRowCode(block, row), x, x, [&](const Piece& piece, int32_t offset, int32_t) {
        pixel = piece.literal != nullptr ? piece.literal[offset] : piece.value;
    });
    return pixel;
}

void RunLengthRowCopy(const uint8_t* rowCode, int32_t first, int32_t last, uint8_t* destination) {
    WalkColumns(rowCode, first, last, [&](const Piece& piece, int32_t offset, int32_t count) {
        if (piece.literal != nullptr) {
            CopySpan(destination, piece.literal + offset, count);
        } else if (piece.value != 0) {
            FillSpan(destination, piece.value, count);
        }
        // The destination moves on for skipped zeros as well, so later pieces land in their own
        // columns. The skipped pixels keep what was there, so a caller that needs real zeros
        // clears the row first.
        destination += count;
    });
}

void RunLengthRowCopyMirrored(const uint8_t* rowCode, int32_t first, int32_t last, uint8_t* destinationEnd) {
    WalkColumns(rowCode, first, last, [&](const Piece& piece, int32_t offset, int32_t count) {
        if (piece.literal != nullptr) {
            CopySpanBackward(destinationEnd, piece.literal + offset, count);
        } else if (piece.value != 0) {
            // FillSpan writes rightward, so it starts count pixels below the end; the end then
            // moves left by the same count.
            FillSpan(destinationEnd - count, piece.value, count);
        }
        destinationEnd -= count;
    });
}

// --- The blit ------------------------------------------------------------------------------------

void BlitRunLengthPicture(const MMPixelBlitRequest& request, const uint8_t* block) {
    const int32_t width = request.width;
    const int32_t height = request.height;
    if (block == nullptr || width <= 0 || height <= 0 || request.destination == nullptr) return;
    const int32_t pictureWidth = RunLengthWidth(block);
    const int32_t pictureHeight = RunLengthHeight(block);

    // The source columns needed, smaller first.
    int64_t first = request.startX >> 16;
    // Positions are 16.16 fixed point, widened to 64 bits so that the product cannot overflow.
    // With startX 0x30000, a step of -0x10000 and width 4, the last column is 0 and the swap gives
    // 0 to 3.
    int64_t last = (int64_t{request.startX} + int64_t{width - 1} * request.stepX) >> 16;
    if (first > last) std::swap(first, last);
    // The source rows of the first and last destination rows.
    const bool wholeRowSteps = (request.stepY & 0xFFFF) == 0;
    // Whole steps are counted in rows from the converted start; other steps are summed in fixed
    // point and then cut down, so startY 0 and stepY 0x8000 give rows 0, 0, 1, 1.
    auto sourceRow = [&](int32_t j) -> int64_t {
        if (wholeRowSteps) return int64_t{FixedToInt(request.startY)} + int64_t{j} * FixedToInt(request.stepY);
        return (int64_t{request.startY} + int64_t{j} * request.stepY) >> 16;
    };
    const int64_t firstRow = sourceRow(0);
    const int64_t lastRow = sourceRow(height - 1);
    // Rows and columns move in one direction only, so testing both ends covers everything between
    // them.
    if (first < 0 || last >= pictureWidth || firstRow < 0 || firstRow >= pictureHeight || lastRow < 0 ||
        lastRow >= pictureHeight) {
        return;
    }
    const int32_t firstColumn = static_cast<int32_t>(first);
    const int32_t lastColumn = static_cast<int32_t>(last);
    const int32_t columns = lastColumn - firstColumn + 1;

    const bool transparent = (Flags(block) & kRunLengthTransparent) != 0;
    const uint8_t* map = request.colorMap;
    // Straight means one source pixel per destination pixel with no colour map, so no scratch row
    // is needed.
    const bool straight = map == nullptr && (request.stepX == kFixedOne || request.stepX == -kFixedOne);
    const bool mirrored = request.stepX == -kFixedOne;
    const bool sampled = request.stepX != kFixedOne && request.stepX != -kFixedOne;
    // The scratch paths decode into the scratch row; wider ranges are not
    // drawn.
    if (!straight && columns > kScratchRowBytes) return;

    // The scaling state is shared by all blits, so the step and fraction have to be set again for
    // every scaled one.
    MMScalingState& state = ScalingState();
    uint8_t* scratch = state.scratch;
    if (sampled) {
        state.step = request.stepX;
        // The start is taken relative to scratch[0], which holds firstColumn. With a negative step
        // it can exceed one pixel: startX 0x38000 and firstColumn 2 leave 0x18000.
        state.fraction = request.startX - firstColumn * kFixedOne;
    }

    // Decodes a source row: straight into the destination row, or into the
    // scratch row (mirrored and mapped as the paths say).
    auto decode = [&](int32_t row, uint8_t* destinationRow) {
        const uint8_t* code = RunLengthRowCode(block, row);
        if (straight) {
            if (mirrored) {
                RunLengthRowCopyMirrored(code, firstColumn, lastColumn, destinationRow + width);
            } else {
                RunLengthRowCopy(code, firstColumn, lastColumn, destinationRow);
            }
            return;
        }
        // The row copies skip runs of 0, so without this the previous row's pixels would show
        // through in the scratch.
        std::memset(scratch, 0, static_cast<size_t>(columns));
        // Only unit-step mirroring reverses the scratch row; a scaled mirror keeps it in source
        // order and walks it with its negative step.
        if (map != nullptr && mirrored) {
            RunLengthRowCopyMirrored(code, firstColumn, lastColumn, scratch + columns);
        } else {
            RunLengthRowCopy(code, firstColumn, lastColumn, scratch);
        }
        if (map != nullptr) {
            // Mapping happens once, while decoding, so a repeated row can be emitted again from
            // the scratch without being mapped twice. Zeros go through the map too, so emit sees
            // mapped indices.
            for (int32_t k = 0; k < columns; ++k) scratch[k] = map[scratch[k]];
        }
    };
    // Writes the scratch row into the destination row.
    auto emit = [&](uint8_t* destinationRow) {
        if (sampled) {
            if (transparent) {
                CopySpanScaledTransparent(destinationRow, scratch, width);
            } else {
                CopySpanScaled(destinationRow, scratch, width);
            }
        } else if (transparent) {
            CopySpanTransparent(destinationRow, scratch, width);
        } else {
            // With a step of one in either direction columns equals width, so the scratch row
            // holds exactly the pixels copied.
            CopySpan(destinationRow, scratch, width);
        }
    };

    uint8_t* destinationRow = request.destination;
    uint8_t* previousRow = nullptr;
    // Source rows are 0 or more by now, so -1 makes the first pass decode, and previousRow is set
    // before it can be read.
    int64_t previousSource = -1;
    for (int32_t j = 0; j < height; ++j, destinationRow += request.destinationStride) {
        const int32_t row = static_cast<int32_t>(sourceRow(j));
        if (wholeRowSteps || row != previousSource) {
            decode(row, destinationRow);
            if (!straight) emit(destinationRow);
        } else if (straight) {
            // The row repeats: the previous destination row is copied.
            CopySpan(destinationRow, previousRow, width);
        } else {
            // The scratch still holds this source row, so only the writing is repeated.
            emit(destinationRow);
        }
        previousRow = destinationRow;
        previousSource = row;
    }
}

// --- The picture ------------------------------------------------------------------------------

bool MMEncodedPicture::Size(int16_t& width, int16_t& height) const {
    width = RunLengthWidth(fBlock);
    height = RunLengthHeight(fBlock);
    return fBlock != nullptr;
}

// Goes by the header flag alone, without looking for zeros in the pixels; a null block is not
// opaque.
bool MMEncodedPicture::IsOpaque() const { return fBlock != nullptr && (Flags(fBlock) & kRunLengthTransparent) == 0; }

void MMEncodedPicture::Blit(const MMPixelBlitRequest& request) const { BlitRunLengthPicture(request, fBlock); }

} // namespace tavik
