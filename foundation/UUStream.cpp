/*
 * Builds the typed reads and writes of the streams on top of the virtual byte calls Read and
 * Write. Typed reads pass through one template that tests the error word, bounds the byte total,
 * reads, and then swaps in place when the reader's flag is set; typed writes pass through a
 * counterpart with no swap step. ReadByteOrder sets that flag, so it must run before the values it
 * governs. Booleans move through fixed chunks instead, and Tell gets the position from Seek.
 */
#include "foundation/UUStream.h"

#include "foundation/ALMemory.h"

#include <cstring>

namespace {

// Chunk size of the boolean reads and writes and of discarding skips.
constexpr int32_t kChunk = 100;

// A typed read of n elements of the given size, swapped afterwards when the
// reader's flag is set. Counts whose byte total would not fit are refused as a
// range error rather than wrapped.
template <size_t kSize>
bool ReadElements(UUReader& reader, void* buffer, int32_t n, void (*swap)(void*, size_t)) {
    if (!reader.IsGood() || n <= 0) {
        return reader.IsGood();
    }
    // For 4-byte elements the largest accepted n is 2147483647 / 4 = 536870911; one more would
    // overflow the 32-bit product passed to Read.
    if (n > INT32_MAX / static_cast<int32_t>(kSize)) {
        reader.SetError(kUUErrorMemory);
        return false;
    }
    // Read comes first in the test, so a failed read never has its buffer swapped.
    if (reader.Read(buffer, n * static_cast<int32_t>(kSize)) && reader.SwapBytes()) {
        swap(buffer, static_cast<size_t>(n));
    }
    return reader.IsGood();
}

template <size_t kSize>
bool WriteElements(UUWriter& writer, const void* buffer, int32_t n) {
    if (writer.Error() != kUUErrorNone || n <= 0) {
        return writer.Error() == kUUErrorNone;
    }
    // The same bound as for reads; nothing is written when the total is refused, not even a part.
    if (n > INT32_MAX / static_cast<int32_t>(kSize)) {
        writer.SetError(kUUErrorMemory);
        return false;
    }
    writer.Write(buffer, n * static_cast<int32_t>(kSize));
    return writer.Error() == kUUErrorNone;
}

} // namespace

// ----------------------------------------------------------------------------
// UUReader

bool UUReader::Skip(int32_t n) {
    uint8_t scratch[kChunk];
    // A skip of 250 reads 100, 100 and 50 bytes. A count of 0 or below never enters the loop, so
    // this version cannot move backwards.
    while (n > 0 && IsGood()) {
        const int32_t count = n < kChunk ? n : kChunk;
        Read(scratch, count);
        n -= count;
    }
    return IsGood();
}

bool UUReader::ReadBytes(void* buffer, int32_t n) {
    // Single bytes have no order, so the swap step is empty even when the flag is set.
    return ReadElements<1>(*this, buffer, n, [](void*, size_t) {});
}

bool UUReader::ReadShorts(void* buffer, int32_t n) {
    return ReadElements<2>(*this, buffer, n, ALSwapShorts);
}

bool UUReader::ReadLongs(void* buffer, int32_t n) {
    return ReadElements<4>(*this, buffer, n, ALSwapLongs);
}

bool UUReader::ReadDoubleLongs(void* buffer, int32_t n) {
    return ReadElements<8>(*this, buffer, n, ALSwapDoubleLongs);
}

bool UUReader::ReadBooleans(void* buffer, int32_t n) {
    // Read through a chunk so that the destination receives only 0 and 1 and
    // is left untouched by a chunk that failed.
    uint8_t chunk[kChunk];
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t done = 0; done < n && IsGood();) {
        const int32_t count = n - done < kChunk ? n - done : kChunk;
        // Chunks converted before the failure stay in the destination.
        if (!Read(chunk, count)) {
            break;
        }
        for (int32_t i = 0; i < count; ++i) {
            out[done + i] = chunk[i] != 0 ? 1 : 0;
        }
        done += count;
    }
    return IsGood();
}

bool UUReader::ReadByteOrder() {
    uint16_t mark = 0;
    // Each mark is two equal bytes and reads the same in either order, so no swap is needed,
    // whatever an earlier mark left in the flag.
    if (!ReadElements<2>(*this, &mark, 1, [](void*, size_t) {})) {
        return false;
    }
    if (mark == kUUByteOrderIntel) {
        SetSwapBytes(false);
    } else if (mark == kUUByteOrderMotorola) {
        SetSwapBytes(true);
    } else {
        // The swap flag keeps its former value after an unknown mark.
        SetError(kUUErrorBadFormat);
    }
    return IsGood();
}

// ----------------------------------------------------------------------------
// UUWriter

bool UUWriter::WriteBytes(const void* buffer, int32_t n) {
    return WriteElements<1>(*this, buffer, n);
}

bool UUWriter::WriteShorts(const void* buffer, int32_t n) {
    return WriteElements<2>(*this, buffer, n);
}

bool UUWriter::WriteLongs(const void* buffer, int32_t n) {
    return WriteElements<4>(*this, buffer, n);
}

bool UUWriter::WriteDoubleLongs(const void* buffer, int32_t n) {
    return WriteElements<8>(*this, buffer, n);
}

bool UUWriter::WriteBooleans(const void* buffer, int32_t n) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    // done advances even after a failed Write; the error word in the loop condition is what ends
    // the run.
    for (int32_t done = 0; done < n && Error() == kUUErrorNone;) {
        const int32_t count = n - done < kChunk ? n - done : kChunk;
        Write(in + done, count);
        done += count;
    }
    return Error() == kUUErrorNone;
}

bool UUWriter::WriteByteOrder() {
    const uint16_t mark = kUUByteOrderIntel;
    return WriteElements<2>(*this, &mark, 1);
}

// ----------------------------------------------------------------------------
// UUSeeker and UURandomAccessStream

int32_t UUSeeker::Tell() {
    if (Error() != kUUErrorNone) {
        return -1;
    }
    int32_t position = -1;
    if (!Seek(0, kUUSeekCurrent, &position)) {
        return -1;
    }
    return position;
}

bool UURandomAccessStream::Skip(int32_t n) {
    // The signed distance goes straight to Seek, so a negative n asks for a move backwards, which
    // the reading version ignores.
    return Seek(n, kUUSeekCurrent);
}
