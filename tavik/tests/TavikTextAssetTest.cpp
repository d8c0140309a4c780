// Edition Tavik's text asset: its project packet against hand-made bytes,
// short and damaged packets, runs that survive a round trip, the viewer
// packet, drawing into an artist (written as PNG files into
// <build>/tavik/textasset/ to look at) and the reduction of a picture.

#include "tavik/pages/TXTAsset.h"

#include "tavik/engine/MMFont.h"
#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"
#include "zibs/CentredBoxMapping.h"

#include "foundation/UUMemory.h"

#include <cstring>

namespace tavik {
namespace {

// Copies the bytes out, so the result outlives the memory and can be compared whole or handed back
// to ReadText.
std::vector<uint8_t> StreamBytes(const FSGrowableMemory& memory) {
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

// A text packet: box (1, 2, 300, 400), role 2, two lines over "Hello world",
// an empty run list, the asset part.
Bytes TextPacket(const Bytes& header, const Bytes& lines, const Bytes& text, const Bytes& runs,
                 int32_t role = 2) {
    // The order is fixed: line list, text, run list, asset part. An empty Bytes for one of them
    // leaves that chunk out altogether, which is how the tests build packets without lines or
    // without runs.
    Bytes body;
    body.Add(lines).Add(text).Add(runs).Add(AssetPart(role, kTXTAssetType));
    return Chunk(6, header, body);
}
// The flag tells the reader whether a line-list chunk comes before the text. A caller passing 0
// must also leave the lines out.
Bytes Header(int32_t flag = 1) {
    Bytes h;
    h.S(1).S(2).S(300).S(400).L(2).L(flag);
    return h;
}
// Two line records are written whatever count says, so a count of 3 or -1 contradicts the chunk's
// real contents. Ends are exclusive: 6 to 11 reaches the end of the 11 characters of "Hello
// world", and 12 runs one past it.
Bytes Lines(int32_t count = 2, int32_t secondEnd = 11) {
    Bytes h;
    h.L(count).L(0).L(6).S(50).S(10).S(3).S(14).L(6).L(secondEnd).S(40).S(10).S(3).S(14);
    return Chunk(9, h);
}
// INT32_MIN means "use the real length". Any other value is written as it is, even a negative one,
// so that a test can make the length disagree with the characters.
Bytes TextChunk(const std::string& text, int32_t length = INT32_MIN) {
    Bytes h;
    h.L(length == INT32_MIN ? static_cast<int32_t>(text.size()) : length).Text(text);
    return Chunk(8, h);
}
// A run list that is present but holds no runs. This is valid and reads back as null Runs(),
// whereas a packet without the chunk is refused.
Bytes NoRuns() {
    Bytes h;
    h.L(0);
    return Chunk(10, h);
}

class TavikTextAssetTest : public PageAssetTest {
protected:
    // The maker must be registered before ReadText, because BasePacket::Create finds the class
    // through it. TearDown takes it out again, so no registration is left for later tests.
    void SetUp() override { TXTAsset::Register(); }
    void TearDown() override { BasePacket::RegisterMaker(zibs::kTXTAssetCode, nullptr); }

    // The bytes are taken by value, so the buffer stays alive and writable while the stream reads
    // from it. Null comes back when no TXTAsset could be made, and the damaged cases test for
    // that.
    static std::unique_ptr<TXTAsset> ReadText(std::vector<uint8_t> bytes) {
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
        return std::unique_ptr<TXTAsset>(dynamic_cast<TXTAsset*>(packet.release()));
    }

    // A text in one run of the list's font at size number 1.
    StyleRun* OneRun(int32_t count, int32_t color = kTestBlack, int32_t justification = kJustifyCentre) {
        // The caller owns the run that is returned and releases it with FreeRuns, together with
        // all runs appended to it.
        zibs::FontDescription description;
        description.SetFace(fFace.c_str());
        description.sizeClass = 1;
        RunStyle style;
        InitRunStyle(style, fList.FindOrCreate(1, description), color, justification);
        return NewRun(style, count);
    }
};

TEST_F(TavikTextAssetTest, AProjectPacketReadsFromHandMadeBytesAndIsWrittenBackTheSame) {
    const Bytes packet = TextPacket(Header(), Lines(), TextChunk("Hello world"), NoRuns());
    std::unique_ptr<TXTAsset> asset = ReadText(packet.b);
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->Text(), "Hello world");
    EXPECT_EQ(asset->TextBox(), zibs::Box(1, 2, 300, 400));
    EXPECT_EQ(asset->Role(), 2);
    EXPECT_EQ(asset->Runs(), nullptr);
    ASSERT_NE(asset->Lines(), nullptr);
    ASSERT_EQ(asset->Lines()->size(), 2u);
    const WrappedLine& second = (*asset->Lines())[1];
    EXPECT_EQ(second.start, 6);
    EXPECT_EQ(second.end, 11);
    EXPECT_EQ(second.width, 40);
    EXPECT_EQ(second.height, 14);

    FSGrowableMemory out(0, 256);
    // Comparing the whole packet also covers the two middle values of each line record, which the
    // checks above do not read.
    EXPECT_EQ(asset->Write(out), packet.Size());
    EXPECT_EQ(StreamBytes(out), packet.b);
}

TEST_F(TavikTextAssetTest, AShortHeaderKeepsItsDefaultsAndAFreshAssetHasOneEmptyCentredRun) {
    Bytes header;
    // These 8 bytes hold only the box. With the flag absent no line list is expected, so the empty
    // lines chunk is accepted here although it is refused when the flag is 1.
    header.S(5).S(6).S(70).S(80); // no role, no line-list flag
    std::unique_ptr<TXTAsset> asset = ReadText(TextPacket(header, Bytes{}, TextChunk("Hi"), NoRuns()).b);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->TextBox(), zibs::Box(5, 6, 70, 80));
    EXPECT_EQ(asset->Lines(), nullptr);
    EXPECT_STREQ(asset->Text(), "Hi");

    // A fresh asset has null text, not an empty string, but already owns one run of count 0 that
    // carries the default style. IsEmpty still answers false, so it cannot be used to find out
    // whether there is text.
    TXTAsset fresh;
    EXPECT_EQ(fresh.Text(), nullptr);
    ASSERT_NE(fresh.Runs(), nullptr);
    EXPECT_EQ(fresh.Runs()->count, 0);
    EXPECT_EQ(fresh.Runs()->next, nullptr);
    EXPECT_EQ(fresh.Runs()->style.color, TXTAsset::kDefaultColor);
    EXPECT_EQ(fresh.Runs()->style.justification, kJustifyCentre);
    const zibs::FontDescription* info = fList.GetInfo(fresh.Runs()->style.font);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sizeClass, 2);
    EXPECT_STREQ(info->face, fFace.c_str());
    // The page's questions a text box answers.
    EXPECT_FALSE(fresh.IsEmpty());
    EXPECT_FALSE(fresh.CanClear());
    EXPECT_FALSE(fresh.CanRotate());
    EXPECT_TRUE(fresh.CanResize());
}

// Each case spoils one part of a packet that otherwise reads, so a refusal can be put down to that
// part. The good packet at the end guards against a reader that refuses everything.
TEST_F(TavikTextAssetTest, DamagedPacketsAreRefused) {
    Bytes runsPastText;
    {
        // One run of 20 characters over an 11-character text.
        FSGrowableMemory memory(0, 256);
        // WriteRunList produces the run bytes, so the list itself is well formed and only its
        // total of 20 conflicts with the text.
        StyleRun* run = OneRun(20);
        ASSERT_TRUE(WriteRunList(run, memory));
        FreeRuns(run);
        Bytes h;
        h.b = StreamBytes(memory);
        runsPastText = Chunk(10, h);
    }
    Bytes cutHeader;
    // 8 bytes of box and 2 of the role's 4. A header may end between two fields and keep its
    // defaults, but not within one.
    cutHeader.S(1).S(2).S(300).S(400).S(2); // ends inside the role
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"line count past its chunk", TextPacket(Header(), Lines(3), TextChunk("Hello world"), NoRuns())},
        {"negative line count", TextPacket(Header(), Lines(-1), TextChunk("Hello world"), NoRuns())},
        {"line past the text", TextPacket(Header(), Lines(2, 12), TextChunk("Hello world"), NoRuns())},
        {"flag without lines", TextPacket(Header(), Bytes{}, TextChunk("Hello world"), NoRuns())},
        {"text length past its chunk", TextPacket(Header(0), Bytes{}, TextChunk("Hello", 6), NoRuns())},
        {"negative text length", TextPacket(Header(0), Bytes{}, TextChunk("", -5), NoRuns())},
        {"zero byte in the text", TextPacket(Header(0), Bytes{}, TextChunk(std::string("He\0lo", 5)), NoRuns())},
        {"runs longer than the text", TextPacket(Header(0), Bytes{}, TextChunk("Hello world"), runsPastText)},
        {"no run list", TextPacket(Header(0), Bytes{}, TextChunk("Hello world"), Bytes{})},
        {"header cut inside a field", TextPacket(cutHeader, Bytes{}, TextChunk("Hello world"), NoRuns())},
        {"asset part of another class", Chunk(6, Header(0), Bytes{}.Add(TextChunk("a")).Add(NoRuns()).Add(
                                                                   AssetPart(2, kCalAssetType)))},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadText(c.bytes.b), nullptr) << c.what;
    // The sound packet the cases were made from reads.
    EXPECT_NE(ReadText(TextPacket(Header(), Lines(), TextChunk("Hello world"), NoRuns()).b), nullptr);
}

TEST_F(TavikTextAssetTest, TextRunsAndLinesSurviveARoundTrip) {
    TXTAsset asset(9);
    // The run counts must cover the text: 5 + 6 = 11, the length of "Hello world".
    StyleRun* runs = OneRun(5, kTestRed, kJustifyRight);
    AppendRun(runs, OneRun(6));
    asset.SetTextAndRuns("Hello world", runs);
    // The asset keeps its own copy of the runs, so the caller's list can be freed at once.
    // TextAndRuns likewise returns a list that the caller must free.
    FreeRuns(runs);
    asset.SetTextBox(zibs::Box(-3, 0, 120, 60));
    asset.SetLineList(std::make_unique<std::vector<WrappedLine>>(std::vector<WrappedLine>{{0, 11, 90, 12, 3, 15}}));
    FSGrowableMemory first(0, 512);
    ASSERT_GT(asset.Write(first), 0);
    std::unique_ptr<TXTAsset> read = ReadText(StreamBytes(first));
    ASSERT_NE(read, nullptr);
    std::string text;
    StyleRun* copy = read->TextAndRuns(text);
    EXPECT_EQ(text, "Hello world");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 5);
    EXPECT_EQ(copy->style.color, kTestRed);
    EXPECT_EQ(copy->style.justification, kJustifyRight);
    EXPECT_EQ(copy->style.font, asset.Runs()->style.font);
    ASSERT_NE(copy->next, nullptr);
    EXPECT_EQ(copy->next->count, 6);
    FreeRuns(copy);
    FSGrowableMemory second(0, 512);
    read->Write(second);
    // Writing the asset that was read must give the same bytes again, which would show a loss in
    // fields without a check of their own, such as the line list.
    EXPECT_EQ(StreamBytes(second), StreamBytes(first));
    // Reset drops text and runs; the text box stays on the page.
    EXPECT_TRUE(read->Reset());
    // After Reset there is no run at all, unlike the fresh asset with its one empty run.
    // TextAndRuns must also clear the caller's string, which still holds the old text here.
    EXPECT_EQ(read->Text(), nullptr);
    EXPECT_EQ(read->Runs(), nullptr);
    EXPECT_EQ(read->TextAndRuns(text), nullptr);
    EXPECT_EQ(text, "");
}

// A two-line text laid out in a 200 x 100 text box; the asset's box is 1000
// x 500 layout units at 300 units per inch.
class TavikTextDrawingTest : public TavikTextAssetTest {
protected:
    void SetUp() override {
        TavikTextAssetTest::SetUp();
        fQueries.unitsPerInch = 300;
        // Centre (500, 250) and size 1000 x 500 put the box at (0, 0) to (1000, 500), five times
        // the text box in both directions.
        fAsset.SetCentre(500, 250);
        fAsset.SetSize(1000, 500);
        fAsset.SetTextBox(zibs::Box(0, 0, 200, 100));
        // The line break counts as a character: 5 + 1 + 5 = 11.
        StyleRun* runs = OneRun(11);
        fAsset.SetTextAndRuns("Hello\nworld", runs);
        FreeRuns(runs);
    }
    void LayOut() {
        // The first line, 0 to 6, takes in the line break, so the second starts at 6 with no gap
        // between them.
        fAsset.SetLineList(std::make_unique<std::vector<WrappedLine>>(
            std::vector<WrappedLine>{{0, 6, 70, 22, 6, 30}, {6, 11, 70, 22, 6, 30}}));
    }

    TXTAsset fAsset;
};

TEST_F(TavikTextDrawingTest, TextIsDrawnOnlyOnceLaidOutAndThenSmoothlyIntoItsBox) {
    std::unique_ptr<MMArtist> artist = Artist(200, 100);
    ASSERT_NE(artist, nullptr);
    // Drawing without a line list still returns true, so the result does not tell whether anything
    // was drawn.
    EXPECT_TRUE(fAsset.DrawFitted(*artist));
    EXPECT_EQ(Marked(*artist, artist->Bounds(), kTestWhite), 0) << "no line list yet";

    LayOut();
    EXPECT_TRUE(fAsset.DrawFitted(*artist));
    WriteArtistPng(*artist, OutputFolder("textasset") + "fitted.png");
    // Ink in both lines, centred: the corners and the bottom stay white.
    EXPECT_GT(Marked(*artist, MMShortBox{0, 0, 200, 30}, kTestWhite), 0);
    EXPECT_GT(Marked(*artist, MMShortBox{0, 30, 200, 60}, kTestWhite), 0);
    EXPECT_EQ(Marked(*artist, MMShortBox{0, 70, 200, 100}, kTestWhite), 0);
    EXPECT_EQ(Marked(*artist, MMShortBox{0, 0, 30, 100}, kTestWhite), 0);
    EXPECT_EQ(Marked(*artist, MMShortBox{170, 0, 200, 100}, kTestWhite), 0);
    // The reduction leaves black in the strokes and grey at their edges.
    int32_t black = 0, grey = 0;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            const uint8_t p = Pixel(*artist, x, y);
            black += p == kTestBlack;
            grey += p != kTestBlack && p != kTestWhite;
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(grey, 0);

    // Printing into a context draws the same lines straight.
    std::vector<uint8_t> pixels(200 * 100, kTestWhite);
    plat::PixelImage image{pixels.data(), 200, 100, 200, 8};
    std::unique_ptr<plat::DrawContext> dc = plat::DrawContext::ForPixels(image, fQueries.colors.data());
    // The asset's 1000 x 500 box and the 200 x 100 target have the same proportions, so the
    // mapping is a plain reduction to one fifth.
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(fAsset.Box());
    mapping.SetDestinationBox(zibs::Box(0, 0, 200, 100));
    EXPECT_TRUE(fAsset.Draw(*dc, mapping));
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), kTestBlack), 0);
}

TEST_F(TavikTextDrawingTest, TheExtentIsTheTextOnOneLineAtThePagesSizes) {
    // The extent needs no line list, as LayOut has not been called here.
    const zibs::Size extent = fAsset.TextExtent();
    // Size number 1: 30 points at 300 units per inch, a font 125 units high.
    EXPECT_GT(extent.fDx, 125 * 3);
    EXPECT_GE(extent.fDy, 125);
    // Two lines would be at least 250 high, so staying below 200 shows that the line break does
    // not start a second line.
    EXPECT_LT(extent.fDy, 200);
    TXTAsset empty;
    EXPECT_EQ(empty.TextExtent(), zibs::Size(0, 0));
}

TEST_F(TavikTextDrawingTest, TheViewerPacketCarriesBothPictures) {
    LayOut();
    // The shown size sets only picture 1. Picture 2 takes its size from the asset's box and the
    // units per inch.
    fQueries.shownWidth = 40;
    fQueries.shownHeight = 20;
    FSGrowableMemory memory(0, 4096);
    const int32_t total = fAsset.WriteForViewer(memory, nullptr);
    const std::vector<uint8_t> bytes = StreamBytes(memory);
    ASSERT_EQ(total, static_cast<int32_t>(bytes.size()));
    // The values are copied out because offsets such as 42 and 50 are not aligned for a direct
    // 4-byte read.
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto i16 = [&](size_t at) { return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(i32(0), 6);
    // The text box fills bytes 12 to 19, so its left edge is at 12 and its right edge at 16. The
    // role follows at 20 and the record at 24.
    EXPECT_EQ(i16(12), 0);
    EXPECT_EQ(i16(16), 200);
    EXPECT_EQ(i32(20), 2); // role
    // The record: picture 1 after it, picture 2, picture 1's size, 0.
    const int32_t shownSize = 14 + 40 + 1024 + 40 * 20;
    // Offsets count from the start of the packet. Picture 1 starts at 40 and takes 14 + 40 + 1024
    // + 800 = 1878 bytes, so picture 2 starts at 1918.
    EXPECT_EQ(i32(24), 40);
    EXPECT_EQ(i32(28), 40 + shownSize);
    EXPECT_EQ(i32(32), shownSize);
    EXPECT_EQ(i32(36), 0);
    EXPECT_EQ(bytes[40], 'B');
    EXPECT_EQ(i32(42), shownSize);
    // Each picture is a whole BMP file: the pixels start after 14 + 40 bytes of headers and 256
    // colours of 4 bytes, hence 1078. Widths 40 and 1000 are multiples of 4, so rows need no
    // padding.
    EXPECT_EQ(i32(50), 1078);
    EXPECT_EQ(i32(58), 40);
    EXPECT_EQ(i32(62), 20);
    EXPECT_EQ(bytes[68], 8);
    // BMP stores a colour as blue, green, red and a spare byte, so red is at + 2.
    EXPECT_EQ(bytes[54 + 40 + 4 * kTestRed + 2], 255) << "the colour table's red";
    // Picture 2: the 1000 x 500 box at 300 dots per inch is 1000 x 500.
    const size_t second = static_cast<size_t>(i32(28));
    EXPECT_EQ(i32(second + 18), 1000);
    EXPECT_EQ(i32(second + 22), 500);
    // 1918 + 1078 + 500000 = 502996, which must also be the header's end as stored at byte 8.
    const size_t afterPictures = second + 1078 + 1000 * 500;
    // The header ends there; the asset part is the body.
    EXPECT_EQ(i32(8), static_cast<int32_t>(afterPictures));
    EXPECT_EQ(i32(afterPictures), 4);
    // Some pixels of picture 2 hold the text on index 0.
    const auto pixels2 = bytes.begin() + static_cast<std::ptrdiff_t>(second + 1078);
    EXPECT_GT(std::count_if(pixels2, pixels2 + 1000 * 500, [](uint8_t p) { return p != 0; }), 0);
}

TEST_F(TavikTextAssetTest, APictureIsReducedByAveragingBlocksOverTheTarget) {
    // At factor 3 the 6 x 3 picture gives two blocks side by side. With the origin at (1, 0) they
    // land on target pixels (1, 0) and (2, 0).
    std::unique_ptr<MMArtist> picture = Artist(6, 3, 0);
    std::unique_ptr<MMArtist> target = Artist(4, 2, kTestRed);
    // Block 0 all black; block 1 empty (index 0).
    picture->FillBox(MMShortBox{0, 0, 3, 3}, kTestBlack);
    // Factor 0 gives no block size and 100 is larger than the picture; both must leave the target
    // alone.
    for (int32_t factor : {0, 100}) {
        ReducePicture(*picture, *target, MMShortPoint{1, 0}, factor);
        EXPECT_EQ(Pixel(*target, 1, 0), kTestRed) << factor;
    }
    ReducePicture(*picture, *target, MMShortPoint{1, 0}, 3);
    EXPECT_EQ(Pixel(*target, 1, 0), kTestBlack);
    EXPECT_EQ(Pixel(*target, 2, 0), kTestRed) << "an empty block leaves the target";
    // Pixels left of the origin and below the single row of blocks must keep their red.
    EXPECT_EQ(Pixel(*target, 0, 0), kTestRed);
    EXPECT_EQ(Pixel(*target, 1, 1), kTestRed);
    // Over index 0 an empty block changes nothing.
    std::unique_ptr<MMArtist> clear = Artist(2, 1, 0);
    ReducePicture(*picture, *clear, MMShortPoint{0, 0}, 3);
    EXPECT_EQ(Pixel(*clear, 0, 0), kTestBlack);
    EXPECT_EQ(Pixel(*clear, 1, 0), 0);
}

} // namespace
} // namespace tavik
