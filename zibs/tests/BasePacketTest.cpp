/*
 * Checks how packets are framed on a stream and how reading copes with damaged framing. A packet
 * starts with three int32 words: its code, its total length and its header length, both in bytes
 * and both counting these 12 bytes. Header fields follow, then the body, which here is only an end
 * marker. A small packet class is registered as the maker for its code so that BasePacket::Create
 * can build it, and the tests then compare exact words, defaults and stream positions.
 */
#include "zibs/BasePacket.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zibs {
namespace {

// A packet of code 2 with two header fields (defaults 7 and 8) and the end
// marker as its body.
class TestPacket : public BasePacket {
public:
    TestPacket() : BasePacket(kProjectClass) {}
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane*) override { return Write(stream); }
    int32_t Write(UURandomAccessStream& stream) override {
        PacketWriter writer;
        writer.Begin(stream, kProjectCode);
        // With fStoredFields at 0 the header is only its 12 framing bytes, as a writer that knew
        // neither field would leave it; the packet is then 12 + 12 = 24 bytes instead of 32.
        stream.WriteLongs(fFields, fStoredFields);
        writer.EndHeader();
        WriteEndMarker(stream);
        return writer.End();
    }
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override {
        UUChunkReader chunk;
        bool ok = chunk.Begin(stream, kProjectCode, parent);
        if (ok) {
            chunk.ReadHeaderLongs(&fFields[0], 1, 7);
            chunk.ReadHeaderLongs(&fFields[1], 1, 8);
            // Moves to the body by the stored header length, so the body is found however many
            // fields the header held.
            chunk.SeekData();
            ok = ReadEndMarker(stream, &chunk) && stream.IsGood();
        }
        // Runs on failure too, so the stream ends up behind the packet even when the code did not
        // match.
        chunk.Skip();
        return ok;
    }
    // These differ from the read defaults 7 and 8, so a stored field can be told from a defaulted
    // one.
    int32_t fFields[2] = {1, 2};
    int32_t fStoredFields = 2;
};

std::unique_ptr<BasePacket> MakeTest() {
    return std::make_unique<TestPacket>();
}

class BasePacketTest : public ::testing::Test {
protected:
    void SetUp() override { BasePacket::RegisterMaker(kProjectCode, MakeTest); }
    // The registration outlives the fixture object, so it is taken back before another test runs.
    void TearDown() override { BasePacket::RegisterMaker(kProjectCode, nullptr); }

    // The little-endian int32 words of a stream.
    static std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        size_t at = 0;
        for (int32_t w : words) {
            std::memcpy(bytes.data() + at, &w, 4);
            at += 4;
        }
        return bytes;
    }
};

TEST_F(BasePacketTest, FramingAndEndMarker) {
    FSGrowableMemory stream(64, 64);
    EXPECT_EQ(BasePacket::WriteEndMarker(stream), 12);
    TestPacket empty;
    empty.fStoredFields = 0;
    EXPECT_EQ(empty.Write(stream), 24);
    TestPacket full;
    EXPECT_EQ(full.Write(stream), 32);
    // Three records: the marker (0, 12, 12), the packet without fields (total 24, header 12) and
    // the one with both (total 32, header 12 + 8 = 20).
    const std::vector<uint8_t> expected = Words({0, 12, 12, 2, 24, 12, 0, 12, 12, 2, 32, 20, 1, 2, 0, 12, 12});
    ASSERT_EQ(stream.Size(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::memcmp(stream.Data(), expected.data(), expected.size()), 0);

    stream.Seek(0, kUUSeekBegin);
    EXPECT_TRUE(BasePacket::ReadEndMarker(stream));
    // A shorter header from an older writer reads its defaults and finds the body.
    std::unique_ptr<BasePacket> shortHeader = BasePacket::Create(stream);
    ASSERT_NE(shortHeader, nullptr);
    EXPECT_EQ(static_cast<TestPacket&>(*shortHeader).fFields[0], 7);
    EXPECT_EQ(static_cast<TestPacket&>(*shortHeader).fFields[1], 8);
    std::unique_ptr<BasePacket> read = BasePacket::Create(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<TestPacket&>(*read).fFields[1], 2);
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST_F(BasePacketTest, FactoryLeavesUnknownCodesUnread) {
    // Code 4 has no maker, so Create must leave the position at 0 for the caller.
    std::vector<uint8_t> bytes = Words({4, 24, 12, 0, 12, 12});
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(BasePacket::Create(stream), nullptr);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_TRUE(stream.IsGood());
    // A marker that is not code 0 still moves past itself.
    std::vector<uint8_t> other = Words({5, 16, 12, 99, 0, 12, 12});
    UUMemory second(other.data(), static_cast<int32_t>(other.size()));
    EXPECT_FALSE(BasePacket::ReadEndMarker(second));
    EXPECT_EQ(second.Tell(), 16);
    EXPECT_TRUE(BasePacket::ReadEndMarker(second));
}

TEST_F(BasePacketTest, DamagedLengthsAreRefused) {
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // Each case breaks one rule of the framing. In the parent case a total of 16 less a header of
    // 12 leaves 4 bytes of body, too few for the 12-byte marker.
    const Case cases[] = {
        {"total below 12", Words({2, 8, 8, 0, 12, 12})},
        {"header below 12", Words({2, 24, 4, 0, 12, 12})},
        {"header beyond total", Words({2, 24, 28, 0, 12, 12, 0})},
        {"total beyond the stream", Words({2, 400, 12, 0, 12, 12})},
        {"body marker beyond its parent", Words({2, 16, 12, 0, 12, 12})},
        {"no end marker", Words({2, 24, 12, 3, 12, 12})},
        {"negative total", Words({2, -12, 12, 0, 12, 12})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(BasePacket::Create(stream), nullptr) << c.what;
    }
    // A mismatched code in the packet's own reader skips to its end.
    std::vector<uint8_t> bytes = Words({3, 24, 12, 0, 12, 12});
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    TestPacket packet;
    EXPECT_FALSE(packet.Read(stream, nullptr));
    EXPECT_EQ(stream.Tell(), 24);
}

} // namespace
} // namespace zibs
