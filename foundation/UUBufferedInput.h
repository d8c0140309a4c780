#pragma once
// Buffered input: sound data read sequentially into a ring buffer and handed
// to decoders.
//
// UUBufferedInput is the producer side. It does not own the ring; it knows
// how much of the data item has been filled into the ring and how much has
// been consumed. Positions count from the start of the data item, not of the
// file that holds it. Three kinds:
//   UUBufferedInputFromReader / ...FromRandomAccessStream  fill the ring
//       synchronously from a stream when the consumer has emptied it;
//   AFBufferedInputFromAsyncFile  fills the ring ahead of the consumer on a
//       pulse-task thread, so that a streamed sound never waits for the disc
//       on the stage thread;
//   UUBufferedInputFromMemory  hands out a memory block that holds the whole
//       item.
//
// UUInputStream is the consumer side. UUInputFromBufferedInput hands out the
// bytes of an owned buffered input as they are; UUSwapWordsFromBufferedInput
// hands out 16-bit words with their two bytes exchanged.
//
// Failures: a stream read that fails leaves the ring as it was (the stream
// keeps its error word), so the data stops there instead of being made up;
// Read then returns fewer bytes, also when asked to wait.
//
// Threads: a synchronous input and every input stream belong to one thread
// (the stage thread). An asynchronous input is shared by its consumer thread
// (Peek, Consume, SeekTo, Fill, Detach) and its pulse-task thread (Pulse):
// filled and consumed change only under its own lock; every seek-and-read of
// the shared stream happens under the stream lock, always taken after the own
// lock.
//
// Ownership: rings, streams and stream locks belong to the caller and must
// outlive the input. An input stream owns its buffered input and calls Detach
// before it deletes it.

#include "foundation/AFPulseTask.h"
#include "foundation/UUOwned.h"

#include <atomic>
#include <cstdint>

class ALCriticalSection;
class UURandomAccessStream;

// ----------------------------------------------------------------------------
// Producer side

class UUBufferedInput {
public:
    UUBufferedInput() = default;
    virtual ~UUBufferedInput() = default;
    UUBufferedInput(const UUBufferedInput&) = delete;
    UUBufferedInput& operator=(const UUBufferedInput&) = delete;

    // True when the source's byte order needs swapping.
    virtual bool SwapBytes() const = 0;
    // True when every byte of the item has been consumed.
    virtual bool AtEnd() const = 0;
    // Moves the read position to byte `position` of the item.
    virtual void SeekTo(int32_t position) = 0;
    // Makes bytes readable now, reading synchronously where needed.
    virtual void Fill() = 0;
    // Sets address to the next unread byte; returns the number of bytes
    // readable there without wrapping (0: none now; address may be null).
    virtual int32_t Peek(const uint8_t*& address) = 0;
    // Marks n bytes read.
    virtual void Consume(int32_t n) = 0;
    // Called by the consumer before it deletes the input.
    virtual void Detach() {}
};

// Fills the ring from a stream whenever the consumer has emptied it.
class UUBufferedInputFromReader : public UUBufferedInput {
public:
    // end: the item's length in bytes. The stream is read from where it
    // stands. filled = consumed = 0.
    UUBufferedInputFromReader(UURandomAccessStream* stream, uint8_t* ring, int32_t ringSize, int32_t end);

    bool SwapBytes() const override;
    bool AtEnd() const override { return fConsumed >= fEnd; }
    void SeekTo(int32_t) override {}
    // Only with an empty ring and bytes left: reads min(ring size, end -
    // filled) bytes to the ring's start. A failed read changes nothing.
    void Fill() override;
    // Fills first when the ring is empty.
    int32_t Peek(const uint8_t*& address) override;
    void Consume(int32_t n) override;

    int32_t Filled() const { return fFilled; }
    int32_t Consumed() const { return fConsumed; }

protected:
    UURandomAccessStream* fStream;
    uint8_t* fRing;
    int32_t fRingSize;
    int32_t fEnd;
    int32_t fFilled = 0;
    int32_t fConsumed = 0;
};

// The same over a seekable stream that holds the item at an offset.
class UUBufferedInputFromRandomAccessStream : public UUBufferedInputFromReader {
public:
    // Seeks the stream to the item's offset.
    UUBufferedInputFromRandomAccessStream(UURandomAccessStream* stream, uint8_t* ring, int32_t ringSize,
                                          int32_t itemOffset, int32_t end);

    // Restarts the ring at position rounded down to a multiple of the ring
    // size, fills it and consumes the rest of the way to position.
    void SeekTo(int32_t position) override;

private:
    UURandomAccessStream* fSeekableStream;
    int32_t fItemOffset;
};

// Fills the ring ahead of the consumer on a pulse-task manager's thread.
class AFBufferedInputFromAsyncFile final : public UUBufferedInput, public AFPulseTask {
public:
    // Pulse's result when the ring is full: try again in 250 ms (a Consume
    // reschedules at once anyway).
    static constexpr int32_t kFullRetryMs = 250;

    // The item lies at itemOffset in stream and is end bytes long; every read
    // of the stream happens under streamLock. readAhead: the caller already
    // put the item's first min(ring size, end) bytes into the ring. A read
    // size of 0 or below reads up to the ring size at a time. Adds the input
    // to the manager (when there is one), so the first Pulse runs at once.
    AFBufferedInputFromAsyncFile(AFPulseTaskManager* manager, uint8_t* ring, int32_t ringSize, int32_t readSize,
                                 UURandomAccessStream* stream, int32_t itemOffset, int32_t end,
                                 ALCriticalSection* streamLock, bool readAhead);
    // Detaches first when the owner has not.
    ~AFBufferedInputFromAsyncFile() override;

    bool SwapBytes() const override;
    bool AtEnd() const override { return fConsumed.load(std::memory_order_acquire) >= fEnd; }
    // Inside [consumed, filled) only consumed moves; elsewhere the ring
    // restarts at position and the next Pulse is due at once.
    void SeekTo(int32_t position) override;
    // Reads chunks synchronously until the ring is full, the item ends or a
    // read fails.
    void Fill() override;
    // Reads consumed and filled without the lock: a stale value only delays
    // data.
    int32_t Peek(const uint8_t*& address) override;
    // consumed += n; the next Pulse is due at once to refill.
    void Consume(int32_t n) override;
    // Takes the input out of its manager, waiting while its Pulse runs. The
    // caller must not hold this input's lock or the stream lock.
    void Detach() override;

    // On the manager's thread: reads one chunk. kNever when the item is read
    // to its end (or a read failed), kFullRetryMs when the ring is full, else
    // 0 (again at once).
    int32_t Pulse() override;

    int32_t Filled() const { return fFilled.load(std::memory_order_acquire); }
    int32_t Consumed() const { return fConsumed.load(std::memory_order_acquire); }

private:
    // Under fLock: reads the next chunk into the ring. False when there was
    // nothing to read or the read failed.
    bool ReadChunk();

    uint8_t* fRing;
    int32_t fRingSize;
    int32_t fReadSize;
    UURandomAccessStream* fStream;
    int32_t fItemOffset;
    int32_t fEnd;
    // Written under fLock; atomic because Peek and AtEnd read them unlocked.
    std::atomic<int32_t> fConsumed{0};
    std::atomic<int32_t> fFilled{0};
    bool fReadFailed = false; // under fLock
    ALCriticalSection* fStreamLock;
    ALCriticalSection fLock;
};

// A memory block that holds the whole item.
class UUBufferedInputFromMemory : public UUBufferedInput {
public:
    UUBufferedInputFromMemory(const uint8_t* base, int32_t size, bool swapped)
        : fBase(base), fSize(size < 0 ? 0 : size), fSwapped(swapped) {}

    bool SwapBytes() const override { return fSwapped; }
    bool AtEnd() const override { return fPosition >= fSize; }
    // Held within the block.
    void SeekTo(int32_t position) override;
    void Fill() override {}
    int32_t Peek(const uint8_t*& address) override;
    void Consume(int32_t n) override;

private:
    const uint8_t* fBase;
    int32_t fSize;
    bool fSwapped;
    int32_t fPosition = 0;
};

// ----------------------------------------------------------------------------
// Consumer side

class UUInputStream {
public:
    UUInputStream() = default;
    virtual ~UUInputStream() = default;
    UUInputStream(const UUInputStream&) = delete;
    UUInputStream& operator=(const UUInputStream&) = delete;

    virtual bool AtEnd() = 0;
    // True when the delivered 16-bit data is in swapped byte order.
    virtual bool IsSwapped() = 0;
    // Moves to a byte position of the delivered data.
    virtual void Seek(int32_t position) = 0;
    // Delivers up to n bytes into destination and returns how many. Without
    // wait only what is available now; with wait the input is asked to Fill
    // whenever nothing is available, and the read stops at the end of the
    // data (or when a Fill brings nothing, e.g. after a failed read).
    virtual int32_t Read(void* destination, int32_t n, bool wait) = 0;
};

// The bytes of an owned buffered input as they are.
class UUInputFromBufferedInput : public UUInputStream {
public:
    explicit UUInputFromBufferedInput(UUOwned<UUBufferedInput> input) : fInput(input) {}
    // Detaches the input, then deletes it.
    ~UUInputFromBufferedInput() override;

    bool AtEnd() override { return !fInput.IsSet() || fInput->AtEnd(); }
    // The input's byte order: the bytes are delivered as they are.
    bool IsSwapped() override { return fInput.IsSet() && fInput->SwapBytes(); }
    void Seek(int32_t position) override;
    int32_t Read(void* destination, int32_t n, bool wait) override;

    UUBufferedInput* Input() const { return fInput.Get(); }

protected:
    // The read loop; copies with the bytes of each 16-bit word exchanged
    // and only whole words when swapWords is set.
    int32_t ReadBytes(void* destination, int32_t n, bool wait, bool swapWords);

    UUOwned<UUBufferedInput> fInput;
};

// 16-bit words with their two bytes exchanged; only even byte counts. The
// source always delivers whole words.
class UUSwapWordsFromBufferedInput : public UUInputFromBufferedInput {
public:
    using UUInputFromBufferedInput::UUInputFromBufferedInput;

    // The words come out in the machine's order.
    bool IsSwapped() override { return false; }
    int32_t Read(void* destination, int32_t n, bool wait) override;
};
