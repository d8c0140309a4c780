/*
 * Round-trips bytes through plat::Deflater and plat::Inflater, and checks what the two report for
 * damaged, truncated and cramped streams and how they use memory handed to them. Compress and
 * Decompress each drive one whole stream: Start, then buffers set and codec calls repeated until a
 * result other than kOk, then End. The callbacks built by Counting keep the address of a
 * CountingMemory, so that object has to outlive the codec using it.
 */
#include "platform/Deflate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Bytes that compress somewhat: a repeating pattern with a counter in it.
std::vector<uint8_t> Sample(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The shifted term changes every 32 bytes, so later repeats of the pattern differ from earlier
    // ones. The cast keeps the low eight bits: i = 40 gives 280 ^ 1 = 281, stored as 25.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return bytes;
}

// Compresses input in one stream, feeding it in pieces of inStep bytes and
// draining a buffer of outStep bytes, as the chunk writer does.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& input, size_t inStep, size_t outStep) {
    plat::Deflater deflater;
    EXPECT_TRUE(deflater.Start());
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(outStep);
    auto drain = [&] {
        // OutputLeft counts the free bytes at the end of the buffer, so with outStep 1024 and 1000
        // left the first 24 are copied. Copying has to come before SetOutput, which hands the same
        // buffer out again for overwriting.
        out.insert(out.end(), buffer.begin(), buffer.begin() + (outStep - deflater.OutputLeft()));
        deflater.SetOutput(buffer.data(), outStep);
    };
    deflater.SetOutput(buffer.data(), outStep);
    for (size_t at = 0; at < input.size(); at += inStep) {
        deflater.SetInput(input.data() + at, std::min(inStep, input.size() - at));
        // A small output buffer can fill before the piece is used up, so one piece may take
        // several calls with a drain after each.
        while (deflater.InputLeft() > 0) {
            EXPECT_EQ(deflater.Deflate(false), plat::CodecResult::kOk);
            drain();
        }
    }
    deflater.SetInput(nullptr, 0);
    plat::CodecResult result;
    do {
        // Repeated because the closing bytes may not fit one buffer; kOk means more are to come.
        // For empty input the loop above does not run and this produces the whole stream.
        result = deflater.Deflate(true);
        drain();
    } while (result == plat::CodecResult::kOk);
    EXPECT_EQ(result, plat::CodecResult::kStreamEnd);
    EXPECT_TRUE(deflater.End());
    return out;
}

struct Inflated {
    plat::CodecResult result = plat::CodecResult::kError;
    std::vector<uint8_t> bytes;
};

// Inflates into room bytes, feeding inStep bytes at a time; stops at the
// first result other than kOk.
Inflated Decompress(const std::vector<uint8_t>& input, size_t room, size_t inStep) {
    plat::Inflater inflater;
    EXPECT_TRUE(inflater.Start());
    Inflated inflated;
    // The extra byte is not offered to the inflater. It keeps the vector non-empty, and so data()
    // a usable pointer, when room is 0.
    inflated.bytes.resize(room + 1);
    inflater.SetOutput(inflated.bytes.data(), room);
    size_t at = 0;
    auto refill = [&] {
        const size_t n = std::min(inStep, input.size() - at);
        inflater.SetInput(input.data() + at, n);
        at += n;
    };
    refill();
    for (;;) {
        inflated.result = inflater.Inflate();
        if (inflated.result != plat::CodecResult::kOk) break;
        if (inflater.InputLeft() == 0) refill();
    }
    inflated.bytes.resize(inflater.TotalOut());
    EXPECT_TRUE(inflater.End());
    return inflated;
}

struct CountingMemory {
    int allocations = 0;
    int releases = 0;
    bool fail = false;
};

plat::CodecMemory Counting(CountingMemory& counts) {
    plat::CodecMemory memory;
    memory.context = &counts;
    memory.allocate = [](void* context, size_t bytes) -> void* {
        auto* c = static_cast<CountingMemory*>(context);
        // Read at each allocation, so a test can switch failure on at a chosen moment. Refused
        // requests are not counted, since no release will follow them.
        if (c->fail) return nullptr;
        ++c->allocations;
        return std::malloc(bytes);
    };
    memory.release = [](void* context, void* block) {
        ++static_cast<CountingMemory*>(context)->releases;
        std::free(block);
    };
    return memory;
}

} // namespace

TEST(Deflate, RoundTripsWhateverTheStepSizes) {
    struct Case {
        size_t size;
        size_t inStep;
        size_t outStep;
    };
    for (const Case& c : {Case{0, 1, 1024}, Case{1, 1, 1024}, Case{5000, 1024, 1024}, Case{70000, 333, 1024},
                          Case{70000, 70000, 7}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " in " << c.inStep << " out " << c.outStep);
        const std::vector<uint8_t> input = Sample(c.size);
        const std::vector<uint8_t> compressed = Compress(input, c.inStep, c.outStep);
        // The zlib format: a header with method 8 (deflate) and a window of
        // 32 KB, whose 16-bit value is a multiple of 31.
        ASSERT_GE(compressed.size(), 6u);
        // The low half of 0x78 is the method, 8, and the high half, 7, gives the window as 2 to
        // the power 7 + 8, or 32768 bytes.
        EXPECT_EQ(compressed[0], 0x78);
        EXPECT_EQ(((compressed[0] << 8) | compressed[1]) % 31, 0);
        for (size_t inStep : {size_t{1}, size_t{1024}, compressed.size()}) {
            const Inflated back = Decompress(compressed, input.size(), inStep);
            EXPECT_EQ(back.result, plat::CodecResult::kStreamEnd);
            EXPECT_EQ(back.bytes, input);
        }
    }
}

TEST(Deflate, DamagedInputIsReportedNeverOverrun) {
    const std::vector<uint8_t> input = Sample(3000);
    const std::vector<uint8_t> compressed = Compress(input, 3000, 1024);

    std::vector<uint8_t> badHeader = compressed;
    badHeader[0] = 0x77; // not deflate
    EXPECT_EQ(Decompress(badHeader, input.size(), 1024).result, plat::CodecResult::kDataError);

    std::vector<uint8_t> badChecksum = compressed;
    // The stream ends with its Adler-32 checksum, so this flip leaves the compressed data intact
    // and the error can come only from the final comparison.
    badChecksum.back() ^= 0x01;
    EXPECT_EQ(Decompress(badChecksum, input.size(), 1024).result, plat::CodecResult::kDataError);

    // Cut short: the input runs out without the end.
    const std::vector<uint8_t> cut(compressed.begin(), compressed.begin() + compressed.size() / 2);
    EXPECT_EQ(Decompress(cut, input.size(), 1024).result, plat::CodecResult::kNoProgress);

    // Too little room: the output fills and no more progress is possible.
    const Inflated small = Decompress(compressed, 100, 1024);
    EXPECT_EQ(small.result, plat::CodecResult::kNoProgress);
    EXPECT_EQ(small.bytes.size(), 100u);
}

TEST(Deflate, StateComesFromTheGivenMemory) {
    CountingMemory counts;
    {
        plat::Deflater deflater(Counting(counts));
        ASSERT_TRUE(deflater.Start());
        EXPECT_GT(counts.allocations, 0);
        EXPECT_FALSE(deflater.Start()); // one stream at a time
        // Ended after data went in but before it finished: incomplete.
        const std::vector<uint8_t> input = Sample(100);
        uint8_t buffer[64];
        deflater.SetInput(input.data(), input.size());
        deflater.SetOutput(buffer, sizeof buffer);
        EXPECT_EQ(deflater.Deflate(false), plat::CodecResult::kOk);
        // End reports the unfinished stream with false but still closes it.
        EXPECT_FALSE(deflater.End());
        EXPECT_FALSE(deflater.IsStarted());
    }
    EXPECT_EQ(counts.allocations, counts.releases);

    counts.fail = true;
    plat::Deflater deflater(Counting(counts));
    EXPECT_FALSE(deflater.Start());
    EXPECT_EQ(deflater.Deflate(true), plat::CodecResult::kError);
    plat::Inflater inflater(Counting(counts));
    EXPECT_FALSE(inflater.Start());
    EXPECT_EQ(inflater.Inflate(), plat::CodecResult::kError);
    EXPECT_FALSE(inflater.End());
}

TEST(Deflate, DestructionEndsAnOpenStream) {
    CountingMemory counts;
    {
        plat::Inflater inflater(Counting(counts));
        ASSERT_TRUE(inflater.Start());
        // Compress uses a Deflater with its default memory, so counts sees the inflater alone.
        const std::vector<uint8_t> compressed = Compress(Sample(2000), 2000, 1024);
        std::vector<uint8_t> out(2000);
        inflater.SetInput(compressed.data(), 10);
        inflater.SetOutput(out.data(), out.size());
        inflater.Inflate(); // the window is allocated on the first data
    }
    EXPECT_GT(counts.allocations, 0);
    EXPECT_EQ(counts.allocations, counts.releases);
}
