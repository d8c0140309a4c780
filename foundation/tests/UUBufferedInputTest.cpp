/*
 * Checks buffered inputs against data whose bytes are known: first those that fill their ring
 * within the consumer's own call, then the asynchronous one that is filled by pulses. A recording
 * stream lies under the ring, so a test can compare both the bytes that come out and the position
 * and length of the reads behind them. Most asynchronous tests call Pulse by hand without a
 * manager, which fixes the order of the reads; the last one hands the input to a real thread.
 * Stream, ring and lock must outlive the input using them.
 */
#include "foundation/UUBufferedInput.h"

#include "foundation/ALAllocator.h"
#include "foundation/UUMemory.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A generous time-out that only turns a hang into a failure.
constexpr uint32_t kHangMs = 20000;

// The i / 251 term keeps the pattern from repeating every 256 bytes. With i * 7 alone, bytes 0 and
// 4096 would be equal, and a 4096-byte ring that gave data of the wrong lap would pass; here they
// are 0 and 16.
Bytes Pattern(int32_t n) {
    Bytes bytes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// A memory stream that records every read (position, length), can fail every
// read that reaches a given position, and releases a semaphore after each
// read so that a test can wait for the pulse thread's reads.
class RecordingStream : public UUMemory {
public:
    explicit RecordingStream(Bytes& bytes) : UUMemory(bytes.data(), static_cast<int32_t>(bytes.size())) {}

    // Judges a read by where it would end: with fFailAt at 20, 16 bytes at 0 pass, while 16 bytes
    // at 16 reach 32 and fail as a whole. Failed reads are recorded too.
    bool Read(void* buffer, int32_t n) override {
        const int32_t at = Tell();
        bool ok = false;
        if (fFailAt >= 0 && at + n > fFailAt) {
            SetError(kUUErrorHandleEOF);
        } else {
            ok = UUMemory::Read(buffer, n);
        }
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fReads.emplace_back(at, n);
        }
        // Released only after the read is in the list, so a test that wakes up finds it there.
        fReadDone.Release();
        return ok;
    }

    std::vector<std::pair<int32_t, int32_t>> Reads() {
        std::lock_guard<std::mutex> lock(fMutex);
        return fReads;
    }
    // Takes count releases from the semaphore, so a later call goes on where the last one stopped:
    // after 4 and then 2, six reads are done. The time-out applies to each read, not to the sum.
    bool WaitForReads(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            if (!fReadDone.Wait(kHangMs)) return false;
        }
        return true;
    }

    // A negative value turns failing off. Read looks at it without the lock, so set it before
    // reads begin.
    int32_t fFailAt = -1;

private:
    std::mutex fMutex;
    std::vector<std::pair<int32_t, int32_t>> fReads;
    plat::Semaphore fReadDone{0, 1 << 20};
};

// Reads everything an input stream gives with the wait flag.
Bytes ReadAll(UUInputStream& input, int32_t chunk = 777) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(chunk));
    for (;;) {
        const int32_t got = input.Read(buffer.data(), chunk, true);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        // Only a read of zero bytes ends the loop, not a short one. That happens at the end of the
        // data and also after a failed read; callers tell the two apart with AtEnd.
        if (got == 0) break;
    }
    return out;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t n) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

template <class T, class... A>
UUOwned<UUBufferedInput> Owned(A&&... arguments) {
    return UUOwned<UUBufferedInput>(new T(std::forward<A>(arguments)...));
}

} // namespace

// ----------------------------------------------------------------------------
// Synchronous inputs

TEST(UUBufferedInputFromReader, RefillsTheEmptyRingInRingSizedReads) {
    Bytes data = Pattern(40);
    RecordingStream stream(data);
    Bytes ring(16);
    UUInputFromBufferedInput input(Owned<UUBufferedInputFromReader>(&stream, ring.data(), 16, 40));

    Bytes five(5);
    EXPECT_EQ(input.Read(five.data(), 5, false), 5); // Peek fills by itself
    EXPECT_EQ(five, Slice(data, 0, 5));
    EXPECT_EQ(ReadAll(input), Slice(data, 5, 35));
    EXPECT_TRUE(input.AtEnd());
    // Asking for 5 bytes already fetches a whole ring. The last read is cut to the 8 bytes that
    // two rings of 16 leave of 40.
    const std::vector<std::pair<int32_t, int32_t>> expected{{0, 16}, {16, 16}, {32, 8}};
    EXPECT_EQ(stream.Reads(), expected);
}

// The item is bytes 5 to 44 of the stream, so item offset 21 is stream byte 26, with 19 bytes
// left.
TEST(UUBufferedInputFromRandomAccessStream, ReadsTheItemAndSeeksWithinIt) {
    Bytes data = Pattern(60);
    RecordingStream stream(data);
    Bytes ring(16);
    auto* buffered = new UUBufferedInputFromRandomAccessStream(&stream, ring.data(), 16, 5, 40);
    UUInputFromBufferedInput input{UUOwned<UUBufferedInput>(buffered)};

    EXPECT_EQ(ReadAll(input), Slice(data, 5, 40));
    input.Seek(21); // ring restarts at 16, then 5 bytes are consumed
    EXPECT_EQ(buffered->Consumed(), 21);
    EXPECT_EQ(ReadAll(input), Slice(data, 26, 19));
    // After the restart at 16 the next ring begins at item offset 32, which is stream position 37,
    // and only 8 bytes remain.
    EXPECT_EQ(stream.Reads().back(), std::make_pair(37, 8));
}

TEST(UUBufferedInputFromReader, AFailedReadEndsTheDataInsteadOfInventingIt) {
    Bytes data = Pattern(40);
    RecordingStream stream(data);
    // The first ring ends at 16 and is good. The second would reach 32, so none of its bytes may
    // come out, not even 16 to 19.
    stream.fFailAt = 20;
    Bytes ring(16);
    UUInputFromBufferedInput input(Owned<UUBufferedInputFromReader>(&stream, ring.data(), 16, 40));
    // With the wait flag the read still returns: the bytes of the good ring.
    EXPECT_EQ(ReadAll(input), Slice(data, 0, 16));
    EXPECT_FALSE(input.AtEnd());
}

TEST(UUBufferedInputFromMemory, PeeksConsumesAndSeeksWithinTheBlock) {
    Bytes data = Pattern(10);
    UUBufferedInputFromMemory memory(data.data(), 10, true);
    EXPECT_TRUE(memory.SwapBytes());
    const uint8_t* at = nullptr;
    EXPECT_EQ(memory.Peek(at), 10);
    EXPECT_EQ(at, data.data());
    memory.Consume(4);
    EXPECT_EQ(memory.Peek(at), 6);
    EXPECT_EQ(at, data.data() + 4);
    memory.SeekTo(50); // held at the end
    EXPECT_TRUE(memory.AtEnd());
    memory.SeekTo(2);
    EXPECT_EQ(memory.Peek(at), 8);
}

TEST(UUSwapWordsFromBufferedInput, ExchangesTheBytesOfWholeWordsOnly) {
    const Bytes data{1, 2, 3, 4, 5, 6, 7};
    // Seven bytes make three whole words and one byte over. The second read asks for 8 with 5 left
    // and gets two words.
    UUSwapWordsFromBufferedInput input(Owned<UUBufferedInputFromMemory>(data.data(), 7, false));
    EXPECT_FALSE(input.IsSwapped());
    Bytes out(8, 0);
    EXPECT_EQ(input.Read(out.data(), 3, false), 2); // odd counts take whole words
    EXPECT_EQ(input.Read(out.data() + 2, 8, true), 4); // the odd last byte cannot come: no hang
    EXPECT_EQ(out, (Bytes{2, 1, 4, 3, 6, 5, 0, 0}));
}

// ----------------------------------------------------------------------------
// Asynchronous input, pulsed by hand (no manager)

namespace {

struct AsyncFixture {
    // Members are built in the order of their declaration, so data must stay above stream, which
    // is built on it.
    AsyncFixture(int32_t fileSize, int32_t ringSize) : data(Pattern(fileSize)), stream(data), ring(ringSize) {}
    Bytes data;
    RecordingStream stream;
    Bytes ring;
    ALCriticalSection streamLock;
};

} // namespace

TEST(AFBufferedInputFromAsyncFile, PulsesFillTheRingChunkByChunkNeverAcrossItsEnd) {
    AsyncFixture f(10100, 4096);
    AFBufferedInputFromAsyncFile input(nullptr, f.ring.data(), 4096, 1024, &f.stream, 100, 10000, &f.streamLock,
                                       false);
    std::vector<int32_t> results;
    for (int i = 0; i < 5; ++i) results.push_back(input.Pulse());
    // Four chunks of 1024 fill the ring. Pulse returns 0 while there is room for more and 250 once
    // the ring is full, which is already so after the fourth read.
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 250, 250}));
    EXPECT_EQ(input.Filled(), 4096);

    // The consumer takes 2048 bytes: two more chunks fit.
    const uint8_t* at = nullptr;
    ASSERT_EQ(input.Peek(at), 4096);
    EXPECT_EQ(Bytes(at, at + 2048), Slice(f.data, 100, 2048));
    input.Consume(2048);
    results.clear();
    for (int i = 0; i < 3; ++i) results.push_back(input.Pulse());
    EXPECT_EQ(results, (std::vector<int32_t>{0, 250, 250}));
    // Filled counts from the start of the item, not the level in the ring: 4096 + 2048.
    EXPECT_EQ(input.Filled(), 6144);
    // The wrapped bytes are the item's bytes 4096 .. 6143.
    EXPECT_EQ(Slice(f.ring, 0, 2048), Slice(f.data, 100 + 4096, 2048));

    // Consume the rest as it comes; the last pulse reports the end.
    int32_t last = 0;
    while (!input.AtEnd()) {
        const int32_t readable = input.Peek(at);
        if (readable > 0) {
            input.Consume(readable);
        } else {
            last = input.Pulse();
        }
    }
    EXPECT_EQ(last, AFPulseTask::kNever);
    int32_t next = 100;
    // Each read must begin where the previous one ended, so no byte is skipped or fetched twice.
    // The item offset modulo 4096 is the place in the ring: at offset 3072 a chunk of 1024 ends
    // exactly at 4096, which is allowed.
    for (const auto& [position, length] : f.stream.Reads()) {
        EXPECT_EQ(position, next);
        EXPECT_LE(length, 1024);
        EXPECT_LE((position - 100) % 4096 + length, 4096) << "read across the ring's end at " << position;
        next = position + length;
    }
    EXPECT_EQ(next, 10100);
}

TEST(AFBufferedInputFromAsyncFile, ReadAheadOfAShortItemNeedsNoRead) {
    AsyncFixture f(3000, 4096);
    // The last argument counts the ring as already holding the start of the item. The item is
    // shorter than the ring, so Filled stops at 3000 and no pulse is due.
    AFBufferedInputFromAsyncFile input(nullptr, f.ring.data(), 4096, 1024, &f.stream, 0, 3000, &f.streamLock, true);
    EXPECT_EQ(input.Filled(), 3000);
    EXPECT_EQ(input.Pulse(), AFPulseTask::kNever);
    EXPECT_TRUE(f.stream.Reads().empty());
}

TEST(AFBufferedInputFromAsyncFile, SeekWithinTheWindowMovesOnlyTheReadPosition) {
    AsyncFixture f(10000, 4096);
    AFBufferedInputFromAsyncFile input(nullptr, f.ring.data(), 4096, 1024, &f.stream, 0, 10000, &f.streamLock,
                                       false);
    input.Fill(); // synchronously up to a full ring
    EXPECT_EQ(input.Filled(), 4096);
    input.SeekTo(3000);
    EXPECT_EQ(input.Consumed(), 3000);
    EXPECT_EQ(input.Filled(), 4096);

    input.SeekTo(7000); // outside: the ring restarts there
    EXPECT_EQ(input.Consumed(), 7000);
    EXPECT_EQ(input.Filled(), 7000);
    const uint8_t* at = nullptr;
    EXPECT_EQ(input.Peek(at), 0);
    EXPECT_EQ(input.Pulse(), 0);
    EXPECT_EQ(f.stream.Reads().back(), std::make_pair(7000, 1024));
    ASSERT_EQ(input.Peek(at), 1024);
    // Ring places follow the item offset even after a restart: 7000 - 4096 = 2904, and 2904 + 1024
    // = 3928 lies before the ring's end, so the chunk is in one piece.
    EXPECT_EQ(at, f.ring.data() + 7000 % 4096);
    EXPECT_EQ(Bytes(at, at + 1024), Slice(f.data, 7000, 1024));
}

TEST(AFBufferedInputFromAsyncFile, ReadWithoutWaitTakesOnlyWhatIsThere) {
    AsyncFixture f(5000, 4096);
    auto* async = new AFBufferedInputFromAsyncFile(nullptr, f.ring.data(), 4096, 1024, &f.stream, 0, 5000,
                                                   &f.streamLock, false);
    UUInputFromBufferedInput input{UUOwned<UUBufferedInput>(async)};
    Bytes out(5000);
    EXPECT_EQ(input.Read(out.data(), 5000, false), 0); // nothing read yet
    async->Pulse();
    EXPECT_EQ(input.Read(out.data(), 5000, false), 1024);
    // With the wait flag the input is filled synchronously to the end.
    EXPECT_EQ(input.Read(out.data() + 1024, 5000, true), 5000 - 1024);
    EXPECT_EQ(out, f.data);
}

TEST(AFBufferedInputFromAsyncFile, AFailedReadStopsTheReaderAndTheWaitingConsumer) {
    AsyncFixture f(10000, 4096);
    f.stream.fFailAt = 2500;
    auto* async = new AFBufferedInputFromAsyncFile(nullptr, f.ring.data(), 4096, 1024, &f.stream, 0, 10000,
                                                   &f.streamLock, false);
    UUInputFromBufferedInput input{UUOwned<UUBufferedInput>(async)};
    EXPECT_EQ(async->Pulse(), 0);
    EXPECT_EQ(async->Pulse(), 0);
    EXPECT_EQ(async->Pulse(), AFPulseTask::kNever); // 2048 .. 3071 fails
    EXPECT_EQ(async->Filled(), 2048);
    // The waiting consumer must get the two good chunks and then a zero read; if the input kept
    // trying, ReadAll would not return.
    const Bytes got = ReadAll(input);
    EXPECT_EQ(got, Slice(f.data, 0, 2048));
    EXPECT_FALSE(input.AtEnd());
}

// ----------------------------------------------------------------------------
// Asynchronous input on a real pulse-task thread

TEST(AFBufferedInputFromAsyncFile, ThePulseThreadRefillsAheadOfTheConsumer) {
    AsyncFixture f(10000, 4096);
    AFPulseTaskManager manager;
    // The manager is declared outside the inner block so that the input, which points to it, is
    // deleted first, while the thread still runs.
    manager.Start();
    {
        auto* async = new AFBufferedInputFromAsyncFile(&manager, f.ring.data(), 4096, 1024, &f.stream, 0, 10000,
                                                       &f.streamLock, false);
        UUInputFromBufferedInput input{UUOwned<UUBufferedInput>(async)};

        // The thread reads four chunks without being asked: the ring is full.
        ASSERT_TRUE(f.stream.WaitForReads(4));
        Bytes out;
        Bytes buffer(2048);
        // The semaphore is released inside the fourth read, so that chunk may not be counted yet.
        // The 2048 bytes asked for here need only the first two chunks, so no wait flag is needed.
        ASSERT_EQ(input.Read(buffer.data(), 2048, false), 2048);
        out.insert(out.end(), buffer.begin(), buffer.end());
        // Consuming woke the thread: it refills the two free chunks.
        ASSERT_TRUE(f.stream.WaitForReads(2));

        // With the wait flag this thread may fill the ring while the pulse thread does so too. The
        // check of the reads at the end shows that together they still read the item once and in
        // order.
        const Bytes rest = ReadAll(input, 1000);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_EQ(out, f.data);
        EXPECT_TRUE(input.AtEnd());
        // Deleting the stream detaches the input from the thread first.
    }
    EXPECT_EQ(manager.EarliestDueTime(), AFPulseTask::kNever);
    manager.Stop();

    int32_t next = 0;
    for (const auto& [position, length] : f.stream.Reads()) {
        EXPECT_EQ(position, next);
        EXPECT_LE(position % 4096 + length, 4096);
        next = position + length;
    }
    EXPECT_EQ(next, 10000);
}
