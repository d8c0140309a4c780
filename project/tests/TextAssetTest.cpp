/*
 * Checks text assets first by themselves on a pane without a document, then together with a rich
 * text proxy on a stage. The first group covers sizes, creation, the file record, the ready-made
 * text lines and drawing; the second lets the proxy lay out and edit texts and follows them into a
 * record and back. Both register the text kind with the asset factory before a test and unregister
 * it afterwards, as that registration outlives a fixture. The second group also hands its proxy to
 * TextAsset through a static setter, and must take it back before deleting the proxy.
 */
#include "project/TextAsset.h"

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "foundation/UUMemory.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "platform/DrawContext.h"
#include "platform/tests/MachineNeeds.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Point sizes of the pane's first placement: at its first zoom level and at
// the other one.
constexpr int16_t kTextSizes[8] = {8, 10, 12, 14, 18, 24, 36, 48};
// Twice the first table entry by entry, so a test can tell which table was used: index 3 is 14
// points in one and 28 in the other.
constexpr int16_t kZoomedTextSizes[8] = {16, 20, 24, 28, 36, 48, 72, 96};

constexpr int32_t kTextClass = 20;
constexpr UUBox kPaneBox(0, 0, 720, 720);
// Its edges halve without a remainder, so at the first zoom level the text box is exactly (36, 72,
// 324, 216).
constexpr UUBox kLocation(72, 144, 648, 432);

// `size` is an index from 0 to 7 into the pane's size tables, not a number of points. TextAsset's
// constructor turns it into the display size, so the styled text ends up with another number than
// the one given here.
StyleInfo Style(int16_t size, int32_t justification = StyleInfo::kJustifyLeft) {
    StyleInfo style;
    style.SetFace("DejaVu Sans");
    style.fSize = size;
    style.fJustification = justification;
    return style;
}

// A free-standing pane at 72 units per inch (no document) shown at half
// size at its first zoom level (0) and at full size at the other (1).
struct TextPane {
    TextPane() : fPane(kPaneBox, kPaneBox, nullptr) {
        UUGrowableArray<PanePlacement> placements;
        PanePlacement placement;
        placement.fBox = kPaneBox;
        placement.fInnerBox = kPaneBox;
        placement.fZoomLevel = 0;
        placement.fZoomedLevel = 1;
        // Copies 16 bytes, eight sizes of two bytes, so the placement's tables must have the same
        // element type and at least that length.
        std::memcpy(placement.fTextSizes, kTextSizes, sizeof kTextSizes);
        std::memcpy(placement.fZoomedTextSizes, kZoomedTextSizes, sizeof kZoomedTextSizes);
        placements.InsertAt(0, placement);
        fPane.SetPlacements(placements);
        // One view box for each zoom level. The pane is 720 wide, so 360 gives half size at level
        // 0, and the pane's own box gives full size at level 1.
        fPane.SetViewBoxes(UUBox(0, 0, 360, 360), kPaneBox);
    }
    ProjectPane fPane;
};

// Copies the bytes, so records can be compared and kept after the memory they were written to is
// gone.
Bytes BytesOf(const FSGrowableMemory& memory) { return Bytes(memory.Data(), memory.Data() + memory.Size()); }

// A whole text record: the common fields of `shape`, then the kind's fields
// as given, with `declared` as the rich text's length and `rich` after it.
Bytes TextRecord(const TextAsset& shape, int16_t start, int16_t end, int32_t zoom, int32_t declared,
                 const std::string& rich) {
    FSGrowableMemory memory(64, 0);
    UUChunkWriter chunk;
    chunk.Begin(memory, kAssetChunkId);
    const int32_t kind = kAssetKindText;
    memory.WriteLongs(&kind, 1);
    chunk.BeginData();
    // The qualified call bypasses virtual dispatch and writes the common fields alone. The kind's
    // own fields follow by hand, which lets a test store values that `shape` doesn't have.
    EXPECT_TRUE(shape.Asset::WriteBinary(memory));
    const int16_t selection[2] = {start, end};
    // `declared` is written as given and not taken from `rich`, so a record can claim 6 bytes and
    // carry 5.
    const int32_t fields[2] = {zoom, declared};
    memory.WriteShorts(selection, 2);
    memory.WriteLongs(fields, 2);
    if (!rich.empty()) memory.WriteBytes(rich.data(), static_cast<int32_t>(rich.size()));
    EXPECT_TRUE(chunk.End());
    return BytesOf(memory);
}

// Takes the bytes by value because the stream wants a pointer to writable memory; the caller's
// record stays as it was. Returns null when the record is refused.
std::unique_ptr<Asset> Read(ProjectPane& pane, Bytes bytes) {
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    return Asset::ReadAsset(pane, stream);
}

class TextAssetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RegisterTextAssetKind()); }
    // The factory's entry is not part of the fixture. Left in place, it would still be there when
    // the next test registers the kind.
    void TearDown() override { AssetFactory::Unregister(kAssetKindText); }

    TextPane fText;
    // Refers into fText, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    ProjectPane& fPane = fText.fPane;
};

} // namespace

// Size index -> points of the zoom level's table -> pane units -> display
// units through the zoom mapping (half size at level 0, full at level 1).
TEST_F(TextAssetTest, SizesFollowThePaneTablesAndTheZoomMapping) {
    TextAsset first(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3), "Hi", 0);
    EXPECT_EQ(first.PointsForSizeIndex(3), 14);
    EXPECT_EQ(first.UnitsForSizeIndex(3), 14);
    // At 72 units per inch 14 points are 14 units, and half size makes them 7. The way back
    // doubles 7 to 14 again.
    EXPECT_EQ(first.SizeToDisplay(3), 7);
    EXPECT_EQ(first.SizeFromDisplay(7), 14);
    EXPECT_EQ(first.TextBox(), UUBox(36, 72, 324, 216));
    EXPECT_TRUE(first.IsAtPaneZoom());
    ASSERT_NE(first.StyledText(), nullptr);
    EXPECT_EQ(first.StyledText()->FirstRun()->fStyle.fSize, 7) << "the size index became the display size";
    EXPECT_EQ(first.Rotation(), 0);

    TextAsset zoomed(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3), "Hi", 1);
    // Level 1 takes the other table and is shown at full size, so 28 points stay 28 on the
    // display.
    EXPECT_EQ(zoomed.PointsForSizeIndex(3), 28);
    EXPECT_EQ(zoomed.SizeToDisplay(3), 28);
    EXPECT_FALSE(zoomed.IsAtPaneZoom());

    // Distances decide, and a tie goes to the smaller size: 13 lies midway between 12 and 14 and
    // gives index 2, and 11 gives index 1. 15 is nearer to 14 than to 18. Values beyond either end
    // take the first or last index.
    const struct {
        int32_t units;
        int32_t index;
    } nearest[] = {{14, 3}, {13, 2}, {15, 3}, {0, 0}, {1000, 7}, {11, 1}};
    for (const auto& n : nearest) EXPECT_EQ(first.NearestSizeIndex(n.units), n.index) << n.units;
    // Indexes outside 0 to 7 give 0 points instead of reading past the table.
    EXPECT_EQ(first.PointsForSizeIndex(8), 0);
    EXPECT_EQ(first.PointsForSizeIndex(-1), 0);
}

TEST_F(TextAssetTest, PickersMakeUprightEmptyTextsAtTheirZoomLevel) {
    AssetFields fields;
    fields.fAssetClass = kTextClass;
    fields.fLocation = kLocation;
    // The turn and the flip are set on purpose: a text made by the factory must come out without
    // them, while the zoom level in the construction info is kept.
    fields.fRotation = 90;
    fields.fHorizFlip = true;
    const auto asset = AssetFactory::Create(kAssetKindText, fPane, fields, AssetConstructionInfo{AssetConstructionInfo::kZoomLevel, 1});
    auto* text = dynamic_cast<TextAsset*>(asset.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Rotation(), 0);
    EXPECT_FALSE(text->HorizFlip());
    EXPECT_EQ(text->ZoomLevel(), 1);
    ASSERT_NE(text->StyledText(), nullptr);
    EXPECT_EQ(text->StyledText()->CharacterCount(), 0);
    EXPECT_EQ(TextAsset::DefaultStyle().fJustification, StyleInfo::kJustifyCentre);
}

// The kind's fields go out and come back; a stored rotation and flips are
// dropped; rich text comes back byte for byte.
TEST_F(TextAssetTest, FileFieldsRoundTrip) {
    TextAsset shape(fPane, kTextClass, AssetFlags(AssetFlags::kMovable), kLocation, 0, Style(2), "x", 2);
    FSGrowableMemory memory(64, 0);
    // `shape` was never reflowed, so it has a styled "x" but no rich text. The record carries rich
    // text and not the styled characters, so the copy comes back without any.
    ASSERT_TRUE(shape.WriteAsset(memory));
    auto read = Read(fPane, BytesOf(memory));
    auto* text = dynamic_cast<TextAsset*>(read.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ZoomLevel(), 2);
    EXPECT_EQ(text->SelectionStart(), 0);
    EXPECT_EQ(text->SelectionEnd(), 0);
    EXPECT_EQ(text->RichText(), nullptr) << "no rich text was ever stored";
    EXPECT_EQ(text->OwnLocation(), kLocation);
    EXPECT_EQ(text->Flags(), AssetFlags(AssetFlags::kMovable));

    const std::string rich = "{\\rtf1 Hello}";
    // Assigning to `read` destroys the first asset, which leaves `text` dangling until the cast on
    // the next line.
    read = Read(fPane, TextRecord(shape, 2, 5, 3, static_cast<int32_t>(rich.size()), rich));
    text = dynamic_cast<TextAsset*>(read.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->SelectionStart(), 2);
    EXPECT_EQ(text->SelectionEnd(), 5);
    EXPECT_EQ(text->ZoomLevel(), 3);
    ASSERT_NE(text->RichText(), nullptr);
    // Building a string from the bare pointer relies on a terminating zero. The record holds just
    // the 13 bytes of the text, so the zero is added on reading.
    EXPECT_EQ(std::string(text->RichText()), rich);
    EXPECT_EQ(text->RichTextLength(), static_cast<int32_t>(rich.size()));

    // And written again as read.
    FSGrowableMemory again(64, 0);
    ASSERT_TRUE(text->WriteAsset(again));
    // Compares with the record built by hand, which pins the order and width of the fields: two
    // shorts for the selection, then a long for the zoom level, a long for the length, and the
    // text.
    EXPECT_EQ(BytesOf(again), TextRecord(shape, 2, 5, 3, static_cast<int32_t>(rich.size()), rich));
}

// A length that the record cannot hold is refused before anything is
// allocated for it, and no asset comes back.
TEST_F(TextAssetTest, DamagedRichTextLengthsAreRefused) {
    TextAsset shape(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(2), "x", 0);
    const struct {
        const char* name;
        int32_t declared;
        std::string rich;
    } cases[] = {
        {"negative", -1, ""},
        {"one more than follows", 6, "abcde"},
        {"the largest", std::numeric_limits<int32_t>::max(), "abc"},
        {"the most negative", std::numeric_limits<int32_t>::min(), ""},
    };
    // Two cases are negative; the other two claim more than the record holds, 6 bytes where 5
    // follow and 2147483647 where 3 follow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(fPane, TextRecord(shape, 0, 0, 0, c.declared, c.rich)), nullptr);
    }
    // A record cut inside the kind's fields.
    Bytes cut = TextRecord(shape, 0, 0, 0, 0, "");
    // Without rich text the four-byte length is the last field, so dropping two bytes leaves half
    // of it.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(Read(fPane, cut), nullptr);
}

TEST_F(TextAssetTest, ReadyMadeTextLines) {
    TextAsset text(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3, StyleInfo::kJustifyCentre), "12", 3);
    FSGrowableMemory declarations(64, 0);
    // The name built here from "Card" must be the same one that the dump refers to as its styleID,
    // or the two outputs would not fit together.
    ASSERT_TRUE(text.WriteStyleDeclarations(declarations, "Card"));
    const Bytes d = BytesOf(declarations);
    // The size goes out as the index 3 that the asset was made with, not as a display size.
    EXPECT_EQ(std::string(d.begin(), d.end()),
              "\r\nTextStyle CardTextStyleItem0Pane0Layer1 [] = {\r\n"
              " { \"DejaVu Sans\", 3, 0, 0, 0, eJustifyCenter, eColor1 }\r\n};\r\n");

    FSGrowableMemory dump(64, 0);
    ASSERT_TRUE(text.WriteTextDump(dump, "Card"));
    const Bytes b = BytesOf(dump);
    const std::string lines(b.begin(), b.end());
    // A text made of digits is written as a bare number without quotes.
    EXPECT_NE(lines.find(",\r\n    { text(12) },\r\n    { styleID(CardTextStyleItem0Pane0Layer1) },\r\n"
                         "    { zoomLevel(eFitToWindowX2) }"),
              std::string::npos)
        << lines;

    TextAsset empty(fPane, kTextClass, AssetFlags(), kLocation, 0);
    FSGrowableMemory none(64, 0);
    // With no text there is no style to declare, so nothing is written and the same memory can
    // take the dump below. The dump then has text 0 and an invalid style.
    ASSERT_TRUE(empty.WriteStyleDeclarations(none, "Card"));
    EXPECT_EQ(none.Size(), 0);
    ASSERT_TRUE(empty.WriteTextDump(none, "Card"));
    const Bytes e = BytesOf(none);
    EXPECT_NE(std::string(e.begin(), e.end()).find(",\r\n    { text(0) },\r\n    { styleID(invalid) },\r\n"
                                                  "    { zoomLevel(eFitToWindow) }"),
              std::string::npos);
    // A level without a name of its own gets the same name as the empty text's level above.
    EXPECT_STREQ(ZoomLevelName(7), "eFitToWindow");

    // A typed text is written as itself, quoted; a line break and a quote
    // are escaped, never read as a number.
    TextAsset typed(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3, StyleInfo::kJustifyLeft),
                    "Say \"hi\"\r2nd line", 3);
    FSGrowableMemory typedDump(64, 0);
    ASSERT_TRUE(typed.WriteTextDump(typedDump, "Card"));
    const Bytes t = BytesOf(typedDump);
    // In the output the quotes inside the text have a backslash before them, and the carriage
    // return has become the two characters backslash and r.
    EXPECT_NE(std::string(t.begin(), t.end()).find(",\r\n    { text(\"Say \\\"hi\\\"\\r2nd line\") },\r\n"),
              std::string::npos)
        << std::string(t.begin(), t.end());
}

// An empty text shows a grey outline on screen and prints nothing.
TEST_F(TextAssetTest, AnEmptyTextIsOutlinedOnScreenOnly) {
    TextAsset empty(fPane, kTextClass, AssetFlags(), kLocation, 0);
    UUOwned<WinMMOffscreenSurface> screen = MMMakeOffscreenSurface(32, UUBox(0, 0, 40, 40), MMPalette256{});
    ASSERT_TRUE(screen.IsSet());
    empty.Draw(*screen, UUBox(5, 5, 30, 30), 0);
    MMBitmap bitmap;
    ASSERT_TRUE(screen->GetBitmap(bitmap));
    const auto pixelAt = [&](int32_t x, int32_t y) { return bitmap.PixelAddress(x, y); };
    // (5, 5) is the corner of the destination box and so lies on the outline; (15, 15) is inside
    // it and must still be black.
    EXPECT_EQ(pixelAt(5, 5)[0], 178);
    EXPECT_EQ(pixelAt(5, 5)[2], 178);
    EXPECT_EQ(pixelAt(15, 15)[0], 0) << "only the outline";

    // The page starts white, so a grey outline would show. The image points into this vector,
    // which must live until the last draw.
    std::vector<uint32_t> page(40 * 40, 0xFFFFFFFFu);
    plat::PixelImage image{page.data(), 40, 40, 40 * 4, 32};
    auto context = plat::DrawContext::ForPixels(image);
    ASSERT_NE(context, nullptr);
    DeviceSurface printer(*context);
    empty.Draw(printer, UUBox(5, 5, 30, 30), 0);
    // Row 5, column 5: the same corner that was grey on the screen surface.
    EXPECT_EQ(page[5 * 40 + 5], 0xFFFFFFFFu) << "nothing printed";
}

// --- With the design scene's proxy on a real stage -----------------------------------------------

namespace {

// Adds the proxy to the stage fixture. Work that reaches the proxy runs inside Step, and so does
// destroying the assets that were read or added to the pane.
class TextAssetProxyTest : public proxytest::ProxyStageTest {
protected:
    void SetUp() override {
        ProxyStageTest::SetUp();
        ASSERT_TRUE(RegisterTextAssetKind());
        Step([&] { fProxy = new TSMRichTextProxyMolecule(fScene, UUBox(0, 0, 1, 1), true); });
        ASSERT_NE(fProxy->Control(), nullptr);
        // Set on the class and not on one asset, so assets that are created while reading a record
        // find the proxy too.
        TextAsset::SetDesignSceneProxy(fProxy);
    }
    void TearDown() override {
        // The order matters: first the shared pointer is cleared, then the proxy is deleted, and
        // the base goes last because the proxy was built on its scene.
        TextAsset::SetDesignSceneProxy(nullptr);
        Step([&] { delete fProxy; });
        AssetFactory::Unregister(kAssetKindText);
        ProxyStageTest::TearDown();
    }

    // The length is passed along because the text is counted in bytes. An asset without a styled
    // text gives "", the same as an empty one.
    static std::string TextOf(const TextAsset& asset) {
        const TSMStyledText* text = asset.StyledText();
        return text != nullptr ? std::string(text->Text(), static_cast<size_t>(text->ByteLength())) : std::string();
    }

    TSMRichTextProxyMolecule* fProxy = nullptr;
    TextPane fText;
    ProjectPane& fPane = fText.fPane;
};

} // namespace

// Reflow stores the control's rich text and lines; the record then carries
// the rich text, and reading it back rebuilds the styled text, its styles
// and its lines through the proxy.
TEST_F(TextAssetProxyTest, TextAndLinesRoundTripThroughTheProxyAndTheFile) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const StyleInfo style = Style(5, StyleInfo::kJustifyRight);
    TextAsset original(fPane, kTextClass, AssetFlags(), kLocation, 0, style, "Happy\r\nBirthday", 1);
    Bytes record;
    std::unique_ptr<Asset> read;
    Step([&] {
        // Must come before the writing: it is what gives the asset the rich text that goes into
        // the record. An assertion that fails inside this lambda leaves just the lambda, so the
        // results are checked again below.
        original.Reflow();
        FSGrowableMemory memory(64, 0);
        ASSERT_TRUE(original.WriteAsset(memory));
        record = BytesOf(memory);
        read = Read(fPane, record);
    });
    ASSERT_NE(original.RichText(), nullptr);
    ASSERT_NE(original.LineLayout(), nullptr);
    EXPECT_EQ(original.LineLayout()->fLines.Count(), 2);

    auto* text = dynamic_cast<TextAsset*>(read.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(*text), "Happy\r\nBirthday");
    ASSERT_NE(text->StyledText()->FirstRun(), nullptr);
    const StyleInfo& back = text->StyledText()->FirstRun()->fStyle;
    // Index 5 at level 1 is 48 points shown at full size, so the size read back is 48 and no
    // longer the index.
    EXPECT_EQ(back.fSize, original.SizeToDisplay(5));
    EXPECT_EQ(back.fJustification, StyleInfo::kJustifyRight);
    EXPECT_EQ(text->StyledText()->RunCount(), 1);
    ASSERT_NE(text->LineLayout(), nullptr);
    EXPECT_EQ(text->LineLayout()->fLines.Count(), 2);
    EXPECT_GT(text->LineLayout()->fLines.Begin().Value()->fAscent, 0) << "lines measured with the text's fonts";
    Step([&] { read.reset(); });
}

// Writing a text while it is edited saves what the editor holds now,
// selection included.
TEST_F(TextAssetProxyTest, WritingAnEditedTextSavesTheEditorsText) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    TextAsset asset(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3), "Before", 0);
    asset.SetTextNumber(47); // a ready-made's default text
    std::unique_ptr<Asset> read;
    Step([&] {
        asset.Reflow();
        // The editor gets the asset's text first; then the asset is tied to the proxy, which makes
        // the writing below ask the editor and not use the stored "Before".
        asset.LoadIntoEditor(fProxy);
        asset.SetRichTextProxy(fProxy);
        fProxy->SetText("After edit", 0);
        fProxy->SetSelection(1, 4);
        FSGrowableMemory memory(64, 0);
        ASSERT_TRUE(asset.WriteAsset(memory));
        // Untied before reading, because the new asset rebuilds its text through this same proxy
        // and would replace what the editor holds.
        asset.SetRichTextProxy(nullptr);
        read = Read(fPane, BytesOf(memory));
    });
    // Writing also updates the asset itself, not just the record.
    EXPECT_EQ(TextOf(asset), "After edit");
    EXPECT_EQ(asset.TextNumber(), 0) << "edited words are no longer the numbered default text";
    auto* text = dynamic_cast<TextAsset*>(read.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(*text), "After edit");
    EXPECT_EQ(text->SelectionStart(), 1);
    EXPECT_EQ(text->SelectionEnd(), 4);
    Step([&] { read.reset(); });
}

// The developer's swap: a text typed as a number above 0 takes the default
// text of that number and remembers it; other texts, and numbers without a
// text, stay as they were.
TEST_F(TextAssetProxyTest, NumberedTextsTakeTheirDefaultTexts) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    auto* numbered = new TextAsset(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3), "12", 0);
    auto* words = new TextAsset(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3), "Hello", 0);
    auto* unknown = new TextAsset(fPane, kTextClass, AssetFlags(), kLocation, 0, Style(3), "77", 0);
    // The pane owns the assets from here on; the raw pointers are kept for the checks and are
    // valid until the assets are removed at the end.
    fPane.AddAsset(std::unique_ptr<Asset>(numbered));
    fPane.AddAsset(std::unique_ptr<Asset>(words));
    fPane.AddAsset(std::unique_ptr<Asset>(unknown));
    Step([&] {
        for (TextAsset* text : {numbered, words, unknown}) text->Reflow();
        // Returning null means that the number has no text: "77" is asked for, finds nothing and
        // stays, with its number still 0.
        fPane.SwapDefaultTexts([](int32_t number) -> const char* { return number == 12 ? "Happy Holidays" : nullptr; });
    });
    EXPECT_EQ(TextOf(*numbered), "Happy Holidays");
    EXPECT_EQ(numbered->TextNumber(), 12);
    EXPECT_EQ(TextOf(*words), "Hello");
    EXPECT_EQ(words->TextNumber(), 0);
    EXPECT_EQ(TextOf(*unknown), "77");
    EXPECT_EQ(unknown->TextNumber(), 0);
    Step([&] {
        // Destroys the assets while the proxy still exists. Left in the pane, they would go with
        // the fixture's members, after TearDown has deleted the proxy.
        for (TextAsset* text : {numbered, words, unknown}) fPane.RemoveAsset(text).reset();
    });
}

// A text with neither rich text nor characters takes the default style in
// the editor: the default face, the display size of index 3, centred.
TEST_F(TextAssetProxyTest, AnEmptyTextGetsTheDefaultStyleInTheEditor) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    TextAsset empty(fPane, kTextClass, AssetFlags(), kLocation, 0);
    StyleInfo style;
    Step([&] {
        empty.LoadIntoEditor(fProxy);
        // Asks the editor and not the asset, since the default style is applied on loading.
        fProxy->CurrentStyle(style);
    });
    EXPECT_EQ(style.fJustification, StyleInfo::kJustifyCentre);
    // Index 3 at the first zoom level is 14 points at half size, so the editor shows 7.
    EXPECT_EQ(style.fSize, empty.SizeToDisplay(TextAsset::kDefaultSizeIndex));
    EXPECT_STREQ(style.fFace, TextAsset::DefaultStyle().fFace);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
