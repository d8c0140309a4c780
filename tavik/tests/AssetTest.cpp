/*
 * Checks the asset part that a packet carries: its byte layout, its defaults, the damage it
 * refuses and the box arithmetic. A small packet kind defined here wraps that part behind one
 * int32, and the fixture registers its maker so that BasePacket::Create can turn a stream back
 * into an object. Data runs from the setters through Write into a growing memory stream, then from
 * the start of that stream back through the factory. The maker table is shared state, so these
 * reads succeed only while the maker is registered.
 */
#include "tavik/Asset.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tavik {
namespace {

// A small asset kind of the tests' own: packet code 99 with one int32 header
// field (its content) and the asset part as its body.
constexpr int32_t kTestCode = 99;

class TestAsset : public Asset {
public:
    TestAsset() : Asset(kCGMAssetClass, kNoRole, kCGMAssetType) {}

    // The asset part is written after EndHeader, so it becomes the body of this packet. End
    // returns the length of the whole packet, body included.
    int32_t Write(UURandomAccessStream& stream) override {
        PacketWriter writer;
        writer.Begin(stream, kTestCode);
        stream.WriteLongs(&fContent, 1);
        writer.EndHeader();
        Asset::Write(stream);
        return writer.End();
    }
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane*) override { return Write(stream); }
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override {
        UUChunkReader chunk;
        // The chain stops at the first step that fails. Passing &chunk as the parent bounds the
        // asset part by this packet, which is why a part claiming 36 bytes in a body of 32 is
        // refused.
        bool ok = chunk.Begin(stream, kTestCode, parent) && chunk.ReadHeaderLongs(&fContent, 1, -1) &&
                  chunk.SeekData() && Asset::Read(stream, &chunk);
        // Skip runs whether or not the chain held and leaves the stream at the packet's end, so a
        // caller can go on reading behind it.
        chunk.Skip();
        return ok && stream.IsGood();
    }
    bool CanRotate() const override { return true; }
    bool CanFlip() const override { return true; }
    bool CanMove() const override { return true; }
    bool CanResize() const override { return true; }
    bool IsEmpty() const override { return fContent == -1; }
    bool Reset() override {
        fContent = -1;
        return true;
    }

    int32_t fContent = -1;
};

std::unique_ptr<BasePacket> MakeTestAsset() { return std::make_unique<TestAsset>(); }

// Little-endian words, and a stream over them.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words) {
        // The cast to unsigned keeps the shift well defined for negative numbers: -40 comes out as
        // D8 FF FF FF.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    }
    return bytes;
}

class AssetTest : public ::testing::Test {
protected:
    void SetUp() override { BasePacket::RegisterMaker(kTestCode, MakeTestAsset); }
    // The maker table outlives the fixture, so the code has to be cleared for whatever test runs
    // next.
    void TearDown() override { BasePacket::RegisterMaker(kTestCode, nullptr); }
};

TEST_F(AssetTest, WrittenAssetsComeBackThroughTheFactory) {
    TestAsset asset;
    asset.fContent = 1234;
    asset.SetRole(3);
    asset.SetCentre(-40, 70);
    asset.SetSize(301, 99);
    asset.SetRotation(270);
    asset.ToggleFlip();
    FSGrowableMemory stream(64, 64);
    // Head (12) + content (4), the asset part (12 + 30 header + 12 end marker).
    EXPECT_EQ(asset.Write(stream), 70);
    ASSERT_EQ(stream.Size(), 70);
    const uint8_t* bytes = static_cast<const uint8_t*>(stream.Data());
    // The part starts at byte 16, behind code, length, header length and content. It opens with
    // its own code 4, length 54 and header length 42, then role, type, centre and size: nine
    // words, 36 bytes.
    const std::vector<uint8_t> part = Words({4, 54, 42, 3, kCGMAssetType, -40, 70, 301, 99});
    EXPECT_EQ(std::memcmp(bytes + 16, part.data(), part.size()), 0);
    // The rotation takes only two bytes, at 16 + 36 = 52, so the words behind it start at 54 and
    // are not aligned to four.
    EXPECT_EQ(bytes[52] | (bytes[53] << 8), 270);
    // The flip flag, then the end marker: code 0 with total and header length both 12.
    const std::vector<uint8_t> tail = Words({1, 0, 12, 12});
    EXPECT_EQ(std::memcmp(bytes + 54, tail.data(), tail.size()), 0);

    stream.Seek(0, kUUSeekBegin);
    std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(stream.Tell(), 70);
    const auto& read = static_cast<TestAsset&>(*packet);
    EXPECT_EQ(read.fContent, 1234);
    EXPECT_EQ(read.Role(), 3);
    EXPECT_EQ(read.Type(), kCGMAssetType);
    EXPECT_EQ(read.Centre(), zibs::Pair(-40, 70));
    EXPECT_EQ(read.Width(), 301);
    EXPECT_EQ(read.Height(), 99);
    EXPECT_EQ(read.Rotation(), 270);
    EXPECT_TRUE(read.Flip());
    EXPECT_EQ(read.Box(), asset.Box());
}

TEST_F(AssetTest, AShorterAssetPartKeepsTheDefaults) {
    // Only role and type number stored: centre 0, 0, size 100 x 100.
    std::vector<uint8_t> bytes = Words({kTestCode, 48, 16, 5, 4, 32, 20, 7, kCGMAssetType, 0, 12, 12});
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
    ASSERT_NE(packet, nullptr);
    const auto& read = static_cast<TestAsset&>(*packet);
    EXPECT_EQ(read.fContent, 5);
    EXPECT_EQ(read.Role(), 7);
    EXPECT_EQ(read.Box(), zibs::Box(-50, -50, 50, 50));
    EXPECT_FALSE(read.Flip());
}

TEST_F(AssetTest, DamagedPacketsAreRefused) {
    // The packet: code 99, content 5, then the asset part with role r, type t
    // and the end marker; the numbers are changed one case at a time.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const auto packet = [](int32_t partCode, int32_t partTotal, int32_t role, int32_t type, int32_t endCode) {
        // Twelve words make 48 bytes: 16 of head and content, 20 of part header and 12 of end
        // marker, so the sound part is 32 long.
        return Words({kTestCode, 48, 16, 5, partCode, partTotal, 20, role, type, endCode, 12, 12});
    };
    const Case cases[] = {
        {"asset part of another code", packet(3, 32, 1, kCGMAssetType, 0)},
        {"asset part past its packet", packet(4, 36, 1, kCGMAssetType, 0)},
        {"asset part shorter than its header", packet(4, 16, 1, kCGMAssetType, 0)},
        {"no end marker", packet(4, 32, 1, kCGMAssetType, 7)},
        {"role 11", packet(4, 32, 11, kCGMAssetType, 0)},
        {"role -2", packet(4, 32, -2, kCGMAssetType, 0)},
        {"another type number", packet(4, 32, 1, kTXTAssetType, 0)},
        {"packet past the stream", Words({kTestCode, 400, 16, 5, 4, 32, 20, 1, 1, 0, 12, 12})},
        {"packet header below 12", Words({kTestCode, 48, 8, 5, 4, 32, 20, 1, 1, 0, 12, 12})},
        {"no asset part", Words({kTestCode, 16, 16, 5})},
        {"cut inside the header", Words({kTestCode, 52, 16})},
    };
    // The sound packet reads, so each case fails for its own damage.
    std::vector<uint8_t> sound = packet(4, 32, 1, kCGMAssetType, 0);
    UUMemory soundStream(sound.data(), static_cast<int32_t>(sound.size()));
    ASSERT_NE(BasePacket::Create(soundStream), nullptr);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(BasePacket::Create(stream), nullptr) << c.what;
    }
}

TEST_F(AssetTest, TheFactoryMakesOnlyRegisteredKinds) {
    TestAsset asset;
    FSGrowableMemory stream(64, 64);
    asset.Write(stream);
    BasePacket::RegisterMaker(kTestCode, nullptr);
    stream.Seek(0, kUUSeekBegin);
    EXPECT_EQ(BasePacket::Create(stream), nullptr);
    EXPECT_EQ(stream.Tell(), 0); // left unread
    // The Zibs factory is another one: its makers are not edition Tavik's.
    zibs::BasePacket::RegisterMaker(kTestCode, nullptr);
    BasePacket::RegisterMaker(kTestCode, MakeTestAsset);
    // If this call moved the stream, the Create after it would not start at byte 0 and would fail.
    EXPECT_EQ(zibs::BasePacket::Create(stream), nullptr);
    EXPECT_NE(BasePacket::Create(stream), nullptr);
}

TEST_F(AssetTest, BoxAndSetters) {
    TestAsset asset;
    EXPECT_EQ(asset.Box(), zibs::Box(-50, -50, 50, 50)); // 100 x 100 about 0, 0
    // Odd sizes: the extra unit goes right and down.
    asset.SetCentre(10, -10);
    asset.SetSize(5, 7);
    // The halves are 5 / 2 = 2 and 7 / 2 = 3, so left is 10 - 2 = 8 and top is -10 - 3 = -13;
    // right and bottom add the full size.
    EXPECT_EQ(asset.Box(), zibs::Box(8, -13, 13, -6));
    asset.SetWidth(4);
    asset.SetHeight(-3); // halves truncate toward zero
    // -3 / 2 is -1, so top is -10 + 1 = -9 and bottom is -9 - 3 = -12: a negative height gives an
    // upside-down box.
    EXPECT_EQ(asset.Box(), zibs::Box(8, -9, 12, -12));
    asset.SetBox(zibs::Box(100, 200, 131, 260));
    // The width 31 halves to 15, giving 100 + 15 = 115. Box() takes off the same truncated half,
    // so an odd size survives the round trip.
    EXPECT_EQ(asset.Centre(), zibs::Pair(115, 230));
    EXPECT_EQ(asset.Box(), zibs::Box(100, 200, 131, 260));
    EXPECT_FALSE(asset.Flip());
    asset.ToggleFlip();
    asset.ToggleFlip();
    EXPECT_FALSE(asset.Flip());
    for (int32_t role = kNoRole; role < kRoleCount; ++role) {
        asset.SetRole(role);
        EXPECT_EQ(asset.CanClear(), role != 10) << role;
    }
}

} // namespace
} // namespace tavik
