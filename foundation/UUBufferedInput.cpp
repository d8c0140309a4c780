/*
 * Moves the bytes of one data item from a stream or a memory block to a reader through the steps
 * Peek, Consume and Fill. ReadBytes drives them: it peeks at a contiguous run, copies it, consumes
 * it, and asks for a Fill only when nothing is readable and the caller is willing to wait. The
 * ring inputs count filled and consumed as item positions, and the place in the ring is the
 * position modulo the ring size. The synchronous ones read only into an empty ring; the
 * asynchronous one also refills in chunks from Pulse, with fLock guarding both counters.
 */
#include "foundation/UUBufferedInput.h"

#include "foundation/ALAllocator.h"
#include "foundation/ALMemory.h"
#include "foundation/UUStream.h"

#include <algorithm>

// ----------------------------------------------------------------------------
// Synchronous inputs

UUBufferedInputFromReader::UUBufferedInputFromReader(UURandomAccessStream* stream, uint8_t* ring, int32_t ringSize,
                                                     int32_t end)
    : fStream(stream), fRing(ring), fRingSize(ringSize < 0 ? 0 : ringSize), fEnd(end < 0 ? 0 : end) {}

bool UUBufferedInputFromReader::SwapBytes() const {
    return fStream && fStream->SwapBytes();
}

// Reads to the ring's first byte, which agrees with the modulo in Peek because fFilled is a
// multiple of the ring size here. With a ring of 4 and an item of 10 bytes, successive fills bring
// 4, 4 and 2 bytes; the short one reaches fEnd, so reading on never starts from an uneven
// position.
void UUBufferedInputFromReader::Fill() {
    if (fConsumed != fFilled || fFilled >= fEnd || fRingSize == 0 || !fStream) {
        return;
    }
    const int32_t n = std::min(fRingSize, fEnd - fFilled);
    if (fStream->Read(fRing, n)) {
        fFilled += n;
    }
}

int32_t UUBufferedInputFromReader::Peek(const uint8_t*& address) {
    if (fConsumed == fFilled) {
        Fill();
    }
    if (fRingSize == 0) {
        address = nullptr;
        return 0;
    }
    address = fRing + fConsumed % fRingSize;
    // No cut at the ring's end is needed: a fill goes only into an empty ring and starts at its
    // first byte, so the unread run cannot wrap. After a failed fill the counters are equal and
    // this is 0.
    return fFilled - fConsumed;
}

void UUBufferedInputFromReader::Consume(int32_t n) {
    // Never past what was filled: the ring holds nothing beyond it.
    fConsumed = std::min(fConsumed + std::max(n, 0), fFilled);
}

UUBufferedInputFromRandomAccessStream::UUBufferedInputFromRandomAccessStream(UURandomAccessStream* stream,
                                                                             uint8_t* ring, int32_t ringSize,
                                                                             int32_t itemOffset, int32_t end)
    : UUBufferedInputFromReader(stream, ring, ringSize, end), fSeekableStream(stream), fItemOffset(itemOffset) {
    if (fSeekableStream) {
        fSeekableStream->Seek(fItemOffset, kUUSeekBegin);
    }
}

void UUBufferedInputFromRandomAccessStream::SeekTo(int32_t position) {
    if (fRingSize == 0 || !fSeekableStream) {
        return;
    }
    position = std::clamp(position, 0, fEnd);
    // Fill writes from the ring's start, so it has to begin at a multiple of the ring size. With a
    // ring of 4, an item of 10 and position 6, start is 4, bytes 4 to 7 are read and 2 are
    // consumed, which leaves Peek at ring offset 2 with 2 bytes.
    const int32_t start = position - position % fRingSize;
    // Equal counters mark the ring empty; otherwise Fill would return without reading.
    fFilled = fConsumed = start;
    fSeekableStream->Seek(fItemOffset + start, kUUSeekBegin);
    Fill();
    Consume(position % fRingSize);
}

// ----------------------------------------------------------------------------
// Asynchronous input

AFBufferedInputFromAsyncFile::AFBufferedInputFromAsyncFile(AFPulseTaskManager* manager, uint8_t* ring,
                                                           int32_t ringSize, int32_t readSize,
                                                           UURandomAccessStream* stream, int32_t itemOffset,
                                                           int32_t end, ALCriticalSection* streamLock,
                                                           bool readAhead)
    : fRing(ring),
      fRingSize(ringSize < 0 ? 0 : ringSize),
      fReadSize(readSize > 0 ? readSize : (ringSize > 0 ? ringSize : 0)),
      fStream(stream),
      fItemOffset(itemOffset),
      fEnd(end < 0 ? 0 : end),
      fStreamLock(streamLock) {
    // Bytes the caller read ahead count as filled, so the first chunk continues after them. With a
    // ring of 8 and an item of 5 bytes, filled starts at 5.
    fFilled.store(readAhead ? std::min(fRingSize, fEnd) : 0, std::memory_order_release);
    // Last, once the object is complete: the manager's thread may pulse it
    // at once.
    if (manager) {
        manager->Add(this);
    }
}

AFBufferedInputFromAsyncFile::~AFBufferedInputFromAsyncFile() {
    // Must come before the members go away, since a Pulse on the manager's thread uses the ring
    // pointers and fLock.
    Detach();
}

bool AFBufferedInputFromAsyncFile::SwapBytes() const {
    return fStream && fStream->SwapBytes();
}

bool AFBufferedInputFromAsyncFile::ReadChunk() {
    const int32_t filled = fFilled.load(std::memory_order_relaxed);
    const int32_t consumed = fConsumed.load(std::memory_order_relaxed);
    if (fRingSize == 0 || fReadFailed || !fStream) {
        return false;
    }
    const int32_t freeSpace = consumed + fRingSize - filled;
    const int32_t left = fEnd - filled;
    const int32_t offset = filled % fRingSize;
    // The chunk is the smallest of the free space, the rest of the item, the stretch up to the
    // ring's end and the read size. With a ring of 8, consumed 6, filled 10, end 100 and read size
    // 8 these are 4, 90, 6 and 8, so 4 bytes go to offset 2, and unread bytes are not overwritten.
    const int32_t n = std::min({freeSpace, left, fRingSize - offset, fReadSize});
    if (n <= 0) {
        return false;
    }
    bool ok = false;
    {
        // The stream is shared with the synchronous reads of the same file.
        if (fStreamLock) fStreamLock->Enter();
        // Seek and read belong in one hold of the lock, as another user of the stream could move
        // its position in between. A failed seek skips the read.
        ok = fStream->Seek(fItemOffset + filled, kUUSeekBegin) && fStream->Read(fRing + offset, n);
        if (fStreamLock) fStreamLock->Leave();
    }
    if (!ok) {
        // The data stops here rather than go on with bytes never read.
        fReadFailed = true;
        return false;
    }
    // Published only after the bytes are in the ring; the release pairs with the acquire in Peek,
    // so a consumer that sees the new count also sees the data.
    fFilled.store(filled + n, std::memory_order_release);
    return true;
}

void AFBufferedInputFromAsyncFile::SeekTo(int32_t position) {
    {
        ALCriticalSectionLock lock(fLock);
        position = std::clamp(position, 0, fEnd);
        const int32_t filled = fFilled.load(std::memory_order_relaxed);
        const int32_t consumed = fConsumed.load(std::memory_order_relaxed);
        fConsumed.store(position, std::memory_order_release);
        // Only a move forward within the filled bytes keeps the ring, because later chunks may
        // have overwritten what lies before consumed. With consumed 6 and filled 10, position 8
        // leaves 2 bytes readable, while 5 or 10 restarts the ring there.
        if (position >= consumed && position < filled) {
            return;
        }
        fFilled.store(position, std::memory_order_release);
    }
    // Outside the own lock, which the manager's thread takes inside Pulse.
    ScheduleIn(0);
}

void AFBufferedInputFromAsyncFile::Fill() {
    ALCriticalSectionLock lock(fLock);
    // More than one chunk may be needed, since a chunk stops at the ring's end and at the read
    // size. The loop ends because Consume needs the same lock, so no space is freed meanwhile.
    while (ReadChunk()) {
    }
}

int32_t AFBufferedInputFromAsyncFile::Peek(const uint8_t*& address) {
    const int32_t consumed = fConsumed.load(std::memory_order_acquire);
    const int32_t filled = fFilled.load(std::memory_order_acquire);
    if (fRingSize == 0) {
        address = nullptr;
        return 0;
    }
    const int32_t offset = consumed % fRingSize;
    address = fRing + offset;
    if (consumed >= filled) {
        return 0;
    }
    // Cut at the ring's end: with a ring of 8, consumed 6 and filled 10 this gives 2 bytes at
    // offset 6, and after they are consumed the next call gives the other 2 at offset 0.
    return std::min(filled - consumed, fRingSize - offset);
}

void AFBufferedInputFromAsyncFile::Consume(int32_t n) {
    {
        ALCriticalSectionLock lock(fLock);
        const int32_t consumed = fConsumed.load(std::memory_order_relaxed);
        const int32_t filled = fFilled.load(std::memory_order_relaxed);
        fConsumed.store(std::min(consumed + std::max(n, 0), filled), std::memory_order_release);
    }
    // Called after the lock is released, for the same reason as in SeekTo.
    ScheduleIn(0);
}

void AFBufferedInputFromAsyncFile::Detach() {
    if (AFPulseTaskManager* manager = Manager()) {
        manager->Remove(this);
    }
}

int32_t AFBufferedInputFromAsyncFile::Pulse() {
    ALCriticalSectionLock lock(fLock);
    ReadChunk();
    const int32_t filled = fFilled.load(std::memory_order_relaxed);
    // Tested before the full ring: when the whole item fits in the ring both conditions can hold,
    // and nothing is left to retry for.
    if (filled >= fEnd || fReadFailed) {
        return kNever;
    }
    if (filled >= fConsumed.load(std::memory_order_relaxed) + fRingSize) {
        return kFullRetryMs;
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Memory input

void UUBufferedInputFromMemory::SeekTo(int32_t position) {
    fPosition = std::clamp(position, 0, fSize);
}

int32_t UUBufferedInputFromMemory::Peek(const uint8_t*& address) {
    // At the end the address points just past the block and the count is 0, so it must not be
    // read.
    address = fBase ? fBase + fPosition : nullptr;
    return fBase ? fSize - fPosition : 0;
}

void UUBufferedInputFromMemory::Consume(int32_t n) {
    fPosition = std::min(fPosition + std::max(n, 0), fSize);
}

// ----------------------------------------------------------------------------
// Input streams

UUInputFromBufferedInput::~UUInputFromBufferedInput() {
    // Detach takes an asynchronous input away from its manager's thread before the object is
    // destroyed.
    if (fInput.IsSet()) {
        fInput->Detach();
    }
    fInput.Delete();
}

void UUInputFromBufferedInput::Seek(int32_t position) {
    if (fInput.IsSet()) {
        fInput->SeekTo(position);
    }
}

int32_t UUInputFromBufferedInput::Read(void* destination, int32_t n, bool wait) {
    return ReadBytes(destination, n, wait, false);
}

int32_t UUInputFromBufferedInput::ReadBytes(void* destination, int32_t n, bool wait, bool swapWords) {
    if (!fInput.IsSet() || !destination) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (swapWords) {
        // Rounds down to whole words: a request for 7 bytes delivers at most 6.
        n &= ~1;
    }
    int32_t total = 0;
    bool filledOnce = false;
    while (n > 0 && !fInput->AtEnd()) {
        const uint8_t* address = nullptr;
        int32_t readable = fInput->Peek(address);
        if (swapWords) {
            readable &= ~1;
        }
        if (readable > 0 && address) {
            const int32_t count = std::min(readable, n);
            if (swapWords) {
                ALSwapShortsCopy(out, address, static_cast<size_t>(count));
            } else {
                ALCopyBytes(out, address, count);
            }
            fInput->Consume(count);
            out += count;
            n -= count;
            total += count;
            // Progress allows one more Fill, so a long read can empty and refill the ring many
            // times.
            filledOnce = false;
            continue;
        }
        // A Fill that brings nothing twice in a row (a failed read, or a
        // source that cannot give a whole word) ends the read instead of
        // spinning forever.
        if (!wait || filledOnce) {
            break;
        }
        fInput->Fill();
        filledOnce = true;
    }
    return total;
}

int32_t UUSwapWordsFromBufferedInput::Read(void* destination, int32_t n, bool wait) {
    return ReadBytes(destination, n, wait, true);
}
