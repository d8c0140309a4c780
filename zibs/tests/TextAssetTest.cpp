// The page's text asset: its packets through the factory (and damaged
// packets refused), the text box following resizes, the line drawer's
// shrink-to-fit, overflow, blank lines, tabs and double-byte characters,
// and a text loaded into the real rich-text control, drawn by the control's
// own line breaks and written as a PNG picture into <build>/zibs/pictures/;
// an empty box loaded with its defaults, in the face the design scene names.

#include "zibs/pages/TXTAsset.h"

#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Folders.h"
#include "platform/tests/MachineNeeds.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/design/DesignScene.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/TextAssetVisual.h"
#include "zibs/tests/SurfacePng.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zibs;

namespace {

// --- packets ----------------------------------------------------------------------------------

std::vector<uint8_t> Packet(TXTAsset& asset) {
    // The bytes are copied out because this memory ends with the function; the tests then damage
    // or cut their own copies.
    FSGrowableMemory out(256, 256);
    EXPECT_GT(asset.Write(out), 0);
    return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
}

// BasePacket::Create chooses the class from the stream, so RegisterAssetPacketMakers has to run
// first. The vector is taken by value because the reader works on a writable buffer.
std::unique_ptr<TXTAsset> ReadThroughFactory(std::vector<uint8_t> bytes) {
    UUMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::unique_ptr<BasePacket> packet = BasePacket::Create(in);
    return std::unique_ptr<TXTAsset>(dynamic_cast<TXTAsset*>(packet.release()));
}

// Writes the low byte first. The value is made unsigned before the shift, so -5 becomes FB FF FF
// FF. The caller must leave four bytes from the given place; nothing is checked here.
void PutLE32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST(TXTAssetPacketTest, RoundTripsThroughTheFactory) {
    RegisterAssetPacketMakers();
    const std::string rich = "{\\rtf1\\ansi Hello {\\b world}\\par}";
    // The third box shows the 16-bit limit: 32768 comes back as -32768 and 40000 as -25536, so
    // what is read back can differ from what was set. The rich string has to outlive the table,
    // which keeps only its pointer.
    const struct { const char* text; Box box; Box readBack; } cases[] = {
        {rich.c_str(), Box(-20, -10, 3000, 1500), Box(-20, -10, 3000, 1500)},
        {nullptr, Box(0, 0, 100, 50), Box(0, 0, 100, 50)},
        // Coordinates keep their low 16 bits, sign-extended.
        {"x", Box(-32768, 0, 32768, 40000), Box(-32768, 0, -32768, 40000 - 65536)},
    };
    for (const auto& c : cases) {
        TXTAsset asset(11);
        // The page box comes before the text and the text box: once there is text, a change of the
        // page box's size would scale the text box too.
        asset.SetBox(Box(100, 200, 900, 600));
        asset.SetText(c.text);
        asset.SetTextBox(c.box);
        asset.SetSelection(3, 7);
        std::unique_ptr<TXTAsset> back = ReadThroughFactory(Packet(asset));
        ASSERT_NE(back, nullptr);
        // A null text stays "no text" across the packet; it does not come back as an empty string.
        EXPECT_EQ(back->HasText(), c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_STREQ(back->Text(), c.text);
        }
        EXPECT_EQ(back->TextBox(), c.readBack);
        int32_t start = 0;
        int32_t end = 0;
        back->GetSelection(&start, &end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 7);
        EXPECT_EQ(back->GetKind(), 11) << "the kind comes from the base packet";
        EXPECT_EQ(back->Box(), Box(100, 200, 900, 600));
        EXPECT_FALSE(back->IsEmpty()) << "an empty box is kept all the same";
    }

    // No text: a length of 0 and no text bytes.
    TXTAsset empty;
    const std::vector<uint8_t> bytes = Packet(empty);
    int32_t n = -1;
    // The length field stands after 12 and 16 bytes, at 28. It is copied out because the place in
    // a byte vector has no promised alignment, and n starts at -1 so that a 0 must come from the
    // packet.
    std::memcpy(&n, bytes.data() + 12 + 16, 4);
    EXPECT_EQ(n, 0);
    int32_t start = 0;
    // Either end may be left out by passing null.
    empty.GetSelection(&start, nullptr);
    EXPECT_EQ(start, TXTAsset::kNoSelection);
}

TEST(TXTAssetPacketTest, ViewerPacketCarriesTwoBitmaps) {
    TXTAsset asset(11);
    asset.SetBox(Box(0, 0, 1000, 500));
    asset.SetTextBox(Box(-1, 2, 300, 150));
    FSGrowableMemory out(4096, 4096);
    // The null argument stands for the missing screen view, which is what leaves the first bitmap
    // without rows.
    ASSERT_GT(asset.WriteForViewer(out, nullptr), 0);
    const uint8_t* b = out.Data();
    // Reads a 32-bit field at a byte offset; memcpy avoids any demand on alignment.
    const auto at = [&](size_t offset) {
        int32_t v = 0;
        std::memcpy(&v, b + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0), kTXTAssetCode);
    // The text box's left, -1, is in the low half as FFFF and its top, 2, in the high half, giving
    // 0002FFFF.
    EXPECT_EQ(at(12), static_cast<int32_t>((2u << 16) | 0xFFFFu)) << "(left, top) packed";
    EXPECT_EQ(at(20), 11) << "the kind";
    // Without a screen view the first bitmap has no rows; the second is the
    // box at 300 dots per inch (1000 units an inch), rows bottom up.
    const int32_t first = at(24);
    const int32_t second = at(28);
    EXPECT_EQ(first, 40);
    // A bitmap without rows still has its 14-byte file header, 40-byte info header and 1024-byte
    // colour table, 1078 bytes in all. It starts at 40, so the second one starts at 1118.
    EXPECT_EQ(at(32), 14 + 40 + 1024);
    EXPECT_EQ(second, first + at(32));
    int32_t width = 0;
    int32_t height = 0;
    int16_t bits = 0;
    // After the 14-byte file header come the info header's fields: width at 4, height at 8 and
    // bits a pixel at 14.
    std::memcpy(&width, b + second + 14 + 4, 4);
    std::memcpy(&height, b + second + 14 + 8, 4);
    std::memcpy(&bits, b + second + 14 + 14, 2);
    // The page box is 1000 x 500 units, one inch by half an inch, so 300 x 150 pixels. The text
    // box, 301 x 148, plays no part in this.
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 150);
    EXPECT_EQ(bits, 32);
    EXPECT_GE(out.Size(), second + 14 + 40 + 1024 + 300 * 150 * 4);
}

TEST(TXTAssetPacketTest, DamagedPacketsAreRefused) {
    TXTAsset asset;
    asset.SetText("abc");
    asset.SetTextBox(Box(0, 0, 10, 10));
    const std::vector<uint8_t> good = Packet(asset);
    // The length is at byte 28 and the text starts at 32; each kind of damage below changes one
    // field of a copy of the good packet.
    constexpr size_t kLength = 12 + 16; // the text length field
    constexpr size_t kText = kLength + 4;

    struct Damage { const char* what; std::vector<uint8_t> bytes; };
    std::vector<Damage> damaged;
    {
        std::vector<uint8_t> b = good;
        PutLE32(b, kLength, -5);
        damaged.push_back({"negative length", b});
    }
    {
        std::vector<uint8_t> b = good;
        PutLE32(b, kLength, 5000);
        damaged.push_back({"longer than the header", b});
    }
    {
        std::vector<uint8_t> b = good;
        // "abc" takes the bytes 0 to 2, so byte 3 is its terminator; the length stays right and
        // only the closing zero is missing.
        b[kText + 3] = 'd';
        damaged.push_back({"no terminator", b});
    }
    {
        std::vector<uint8_t> b = good;
        // The packet's code is its first field, so the reader meets a packet that is not its own.
        PutLE32(b, 0, 7);
        damaged.push_back({"another packet", b});
    }
    for (Damage& d : damaged) {
        TXTAsset reader;
        // The old text shows whether a refusal also clears what the asset held. For a foreign
        // packet only the refusal is checked, not what becomes of the old text.
        reader.SetText("old");
        UUMemory in(d.bytes.data(), static_cast<int32_t>(d.bytes.size()));
        EXPECT_FALSE(reader.Read(in, nullptr)) << d.what;
        if (std::strcmp(d.what, "another packet") != 0) {
            EXPECT_FALSE(reader.HasText()) << d.what;
        }
    }
    // A stream cut inside the text.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(kText + 2));
    // The cut keeps 34 bytes: the 28 before the length, the length itself and two bytes of text.
    // The length field is intact and promises more than the stream has.
    TXTAsset reader;
    UUMemory in(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_FALSE(reader.Read(in, nullptr));
    EXPECT_FALSE(reader.HasText());
}

// Character limits 10, 20, 30, 40 for the text slot's face item.
class LimitedText : public TXTAsset {
public:
    // Index 0 gives 10 and index 2 gives 30; a key other than 3 gives 0.
    int32_t FaceItemValue(int32_t key, int32_t index) const override { return key == 3 ? (index + 1) * 10 : 0; }
};

// The class is the number of limits the length goes past, and a length equal to a limit is still
// inside it: 30 passes 10 and 20 and gives 2, while 41 passes all four.
TEST(TXTAssetBoxTest, SizeClassesFollowTheFaceLimits) {
    const LimitedText text;
    const struct { int32_t length, sizeClass; } cases[] = {{0, 0}, {10, 0}, {11, 1}, {30, 2}, {40, 3}, {41, 4}};
    for (const auto& c : cases) EXPECT_EQ(text.TextSizeClassForLength(c.length), c.sizeClass) << c.length;
}

TEST(TXTAssetBoxTest, TheTextBoxFollowsSizeChangesOnly) {
    TXTAsset asset;
    asset.SetBox(Box(0, 0, 1000, 500));
    asset.SetTextBox(Box(0, 0, 2000, 1000));
    asset.SetBox(Box(0, 0, 2000, 1000));
    EXPECT_EQ(asset.TextBox(), Box(0, 0, 2000, 1000)) << "without text nothing follows";

    asset.SetText("t");
    // The new box is again 2000 x 1000, only at another place, so there is no size change to
    // follow.
    asset.SetBox(Box(500, 500, 2500, 1500));
    EXPECT_EQ(asset.TextBox(), Box(0, 0, 2000, 1000)) << "a move keeps it";
    // Half the page size halves the text box as well, from 2000 x 1000 to 1000 x 500.
    asset.SetSize(Pair(1000, 500));
    EXPECT_EQ(asset.TextBox().Width(), 1000);
    EXPECT_EQ(asset.TextBox().Height(), 500);

    // A style size in text-box units as page units.
    asset.SetTextBox(Box(0, 0, 2000, 1000));
    // The page box is 1000 wide and the text box 2000, so 100 text units are 100 * 1000 / 2000 =
    // 50 page units.
    EXPECT_EQ(asset.PointSizeToPage(100), 50);
    asset.Reset();
    EXPECT_FALSE(asset.HasText());

    // Without a project (or a layout screen) a pane's text sizes are 0.
    Pane pane;
    // A pane with no project and no pane at all are both answered with 0, so a caller needs no
    // check of its own.
    EXPECT_EQ(PaneFaceItemValue(&pane, 3, 2), 0);
    EXPECT_EQ(PaneFaceItemValue(nullptr, 3, 2), 0);
}

// --- the line drawer --------------------------------------------------------------------------

constexpr const char* kFace = "DejaVu Sans";

// Page, text box, surface and mapping all measure 400 x 200, so the numbers in the line tables can
// be compared with pixel rows and columns directly.
class LineDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_MACHINE(testsupport::MissingTestFonts());
        ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
        // Page units = text-box units = device pixels.
        fAsset.SetBox(Box(0, 0, 400, 200));
        fAsset.SetTextBox(Box(0, 0, 400, 200));
        fSurface = MMMakeOffscreenSurface(32, UUBox(0, 0, 400, 200), MMPalette256{});
        ASSERT_TRUE(fSurface.IsSet());
        fMapping.SetSourceBox(Box(0, 0, 400, 200));
        fMapping.SetDestinationBox(Box(0, 0, 400, 200));
    }
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }

    // The capacity leaves two places beyond the text, and the old text is destroyed here, so the
    // tests make a new drawer after each call.
    void SetText(const std::string& text, int16_t size, int32_t alignment = StyleInformation::kLeft) {
        const StyleInformation style(MMColor::MMColorFromRGB(0, 0, 0), kFace, size, alignment, false, false, false);
        fText = zibs::TSMStyledText::Create(text.c_str(), &style, static_cast<uint32_t>(text.size() + 2), 32, 0xFFFFFFFEu);
        ASSERT_NE(fText, nullptr);
    }
    // Lines as (first, end, y, ascent, descent); width = the box's.
    void SetLines(std::initializer_list<std::array<int32_t, 5>> lines) {
        // The lines are given by hand instead of by the control, so a test chooses exactly where
        // each one breaks and stands.
        fLines.fLines.Clear();
        for (const auto& l : lines)
            fLines.fLines.PushBack(LineFixins::LineInfo{l[0], l[1], UUPoint(0, l[2]), 400,
                                                        static_cast<int16_t>(l[3]), static_cast<int16_t>(l[4]), 0});
    }
    // White paper is put back before each drawing, so that the ink counted belongs to that drawing
    // alone.
    void Fill() { fSurface->FillBox(fSurface->Bounds(), MMColor::MMColorFromRGB(255, 255, 255)); }
    // Dark pixels in the rows top..bottom-1.
    int32_t Ink(int32_t top, int32_t bottom) {
        // The green byte alone decides, which is enough for black text on white; pale pixels at
        // the edges of letters, 128 and above, are not counted.
        MMBitmap b;
        EXPECT_TRUE(fSurface->GetBitmap(b));
        int32_t ink = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < 400; ++x)
                if (b.PixelAddress(x, y)[1] < 128) ++ink;
        return ink;
    }
    // The leftmost and rightmost dark columns.
    std::pair<int32_t, int32_t> InkColumns() {
        // With no ink the result is {400, -1}, left greater than right, which a caller has to rule
        // out before using the pair.
        MMBitmap b;
        EXPECT_TRUE(fSurface->GetBitmap(b));
        int32_t left = 400;
        int32_t right = -1;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 400; ++x)
                if (b.PixelAddress(x, y)[1] < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
    bool Draw(TextLineDrawer& drawer) {
        bool overflow = false;
        // The surface use lasts only for the drawing and has ended when the tests read the pixels.
        MMSurfaceUse use(*fSurface);
        drawer.DrawLines(*fSurface->DC(), fMapping, Box(0, 0, 400, 200), &overflow);
        return overflow;
    }

    TXTAsset fAsset;
    std::unique_ptr<zibs::TSMStyledText> fText;
    LineFixins fLines;
    UUOwned<WinMMOffscreenSurface> fSurface;
    CentredBoxMapping fMapping;
};

TEST_F(LineDrawerTest, LinesShrinkStepByStepUntilTheyFit) {
    // (characters, size, shrinks, reaches size 1)
    const struct { int32_t count; int16_t size; bool shrinks; bool atMinimum; } cases[] = {
        {4, 40, false, false},
        {20, 40, true, false},
        {60, 40, true, false},
        {1200, 4, true, true},
    };
    for (const auto& c : cases) {
        SetText(std::string(static_cast<size_t>(c.count), 'W'), c.size);
        // All the letters form a single line, with an ascent of the size and a descent of a
        // quarter of it, such as 40 and 10.
        SetLines({{0, c.count, 0, c.size, c.size / 4}});
        TextLineDrawer drawer(fAsset, *fText, fLines);
        Fill();
        EXPECT_FALSE(Draw(drawer)) << c.count;
        // The delta is the change in size the drawer settled on: 0 when the line fitted at once,
        // negative when it was made smaller.
        const int32_t delta = drawer.LastSizeDelta();
        EXPECT_EQ(delta < 0, c.shrinks) << c.count;
        bool allAtMinimum = false;
        const int32_t width = drawer.MeasureRange(0, c.count, delta, fMapping, &allAtMinimum);
        // Shrinking ends when the size has reached 1, whether or not the line fits by then, so the
        // width is checked only for the other cases.
        EXPECT_EQ(allAtMinimum, c.atMinimum) << c.count;
        if (!c.atMinimum) {
            EXPECT_LE(width, 400) << c.count;
            // One size larger would not have fitted.
            if (c.shrinks) {
                // Together with the check above this pins the delta exactly: it fits in 400, and
                // one step less of shrinking does not.
                EXPECT_GT(drawer.MeasureRange(0, c.count, delta + 1, fMapping, nullptr), 400) << c.count;
            }
        }
        // Drawn at the size reached (size 1 leaves no visible ink).
        if (!c.atMinimum) {
            EXPECT_GT(Ink(0, 200), 0) << c.count;
        }
    }
}

// A line needs its y plus ascent plus descent within the box: 160 + 30 + 10 = 200 just fits and
// 161 gives 201.
TEST_F(LineDrawerTest, ALineBelowTheBoxOverflowsAndEndsTheDrawing) {
    SetText("one\r\ntwo\r\nthree\r\nfour\r\nfive", 30);
    // (last line's y, overflow): a line whose descent passes 200 overflows.
    const struct { int32_t lastY; bool overflow; } cases[] = {{160, false}, {161, true}, {300, true}};
    for (const auto& c : cases) {
        // The ranges include each line's \r\n, so they join without gaps: "one\r\n" is 0..5 and
        // "three\r\n" is 10..17.
        SetLines({{0, 5, 0, 30, 10}, {5, 10, 40, 30, 10}, {10, 17, 80, 30, 10}, {17, 23, 120, 30, 10},
                  {23, 27, c.lastY, 30, 10}});
        TextLineDrawer drawer(fAsset, *fText, fLines);
        Fill();
        EXPECT_EQ(Draw(drawer), c.overflow) << c.lastY;
        EXPECT_GT(Ink(120, 160), 0) << "the lines before are drawn";
        // A line that overflows is left out whole, not clipped: at 161 nearly all of it would be
        // inside the box, yet its rows stay white.
        EXPECT_EQ(Ink(160, 200) > 0, !c.overflow) << c.lastY;
    }
}

TEST_F(LineDrawerTest, BlankLinesDrawNothingAndDoNotStopTheRest) {
    SetText("   \r\nnext", 30);
    // The first line is three spaces and \r\n, so it holds characters but nothing to draw; "next"
    // follows at 5..9.
    SetLines({{0, 5, 0, 30, 10}, {5, 9, 50, 30, 10}});
    TextLineDrawer drawer(fAsset, *fText, fLines);
    Fill();
    EXPECT_FALSE(Draw(drawer));
    EXPECT_EQ(Ink(0, 45), 0);
    EXPECT_GT(Ink(50, 95), 0);
}

TEST_F(LineDrawerTest, AlignmentAtUprightAndHalfTurns) {
    // (alignment, angle): ink near the left, middle or right of the box,
    // mirrored by a half turn.
    const struct { int32_t alignment; int32_t angle; int32_t expectedCentre; } cases[] = {
        {StyleInformation::kLeft, 0, 30},    {StyleInformation::kCentre, 0, 200},
        {StyleInformation::kRight, 0, 370},  {StyleInformation::kRight, 180, 30},
        {StyleInformation::kCentre, 180, 200},
    };
    for (const auto& c : cases) {
        SetText("Wide", 30, c.alignment);
        SetLines({{0, 4, 80, 30, 10}});
        // The angle belongs to the mapping and not to the text: a half turn takes the centre of a
        // right-aligned line from 370 to 400 - 370 = 30.
        fMapping.SetAngle(c.angle);
        TextLineDrawer drawer(fAsset, *fText, fLines);
        Fill();
        Draw(drawer);
        const auto [left, right] = InkColumns();
        // An empty picture has to be ruled out first: its pair of 400 and -1 has the middle 199
        // and would pass as centred text.
        ASSERT_LE(left, right) << c.alignment << " " << c.angle;
        // The tolerance allows for the width of the word in the font at hand, while 30, 200 and
        // 370 stay far enough apart not to be confused.
        EXPECT_NEAR((left + right) / 2, c.expectedCentre, 40) << c.alignment << " " << c.angle;
    }
}

TEST_F(LineDrawerTest, AQuarterTurnFitsTheLineToTheBoxsHeight) {
    // The page's (0, 0, 400, 200) turned onto an upright (0, 0, 200, 400).
    fSurface = MMMakeOffscreenSurface(32, UUBox(0, 0, 200, 400), MMPalette256{});
    ASSERT_TRUE(fSurface.IsSet());
    fMapping.SetDestinationBox(Box(0, 0, 200, 400));
    fMapping.SetAngle(90);
    SetText("WWWWWWW", 40);
    SetLines({{0, 7, 0, 40, 10}});
    TextLineDrawer drawer(fAsset, *fText, fLines);
    const int32_t width = drawer.MeasureRange(0, 7, 0, fMapping, nullptr);
    // The width has to lie between the box's two sides. Only then does the outcome tell them
    // apart: fitted to 200 the line would shrink, fitted to 400 it keeps its size.
    ASSERT_GT(width, 200);
    ASSERT_LE(width, 400);
    fSurface->FillBox(fSurface->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
    // Starts as true so that the false expected below must come from the drawer.
    bool overflow = true;
    {
        // The block ends the surface use before the pixels are read.
        MMSurfaceUse use(*fSurface);
        drawer.DrawLines(*fSurface->DC(), fMapping, Box(0, 0, 200, 400), &overflow);
    }
    EXPECT_FALSE(overflow);
    EXPECT_EQ(drawer.LastSizeDelta(), 0) << "the line runs along the 400 pixels";
    MMBitmap b;
    ASSERT_TRUE(fSurface->GetBitmap(b));
    int32_t top = 400;
    int32_t bottom = -1;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (b.PixelAddress(x, y)[1] < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Without ink the difference would be -1 - 400, so this also fails on an empty picture.
    EXPECT_GT(bottom - top, 200) << "drawn up the page";
}

TEST_F(LineDrawerTest, TabsAreSkippedAndDoubleByteCharactersStayWhole) {
    SetText("A\tB", 30);
    SetLines({{0, 3, 50, 30, 10}});
    TextLineDrawer tabs(fAsset, *fText, fLines);
    Fill();
    Draw(tabs);
    const auto [left, right] = InkColumns();
    // The ink is wider than the A alone, so something was drawn after the tab and the line did not
    // end there.
    EXPECT_GT(right - left, tabs.MeasureRange(0, 1, 0, fMapping, nullptr)) << "B drawn past the tab";

    // The code page has to change before the next text is made and measured, as it decides which
    // bytes are lead bytes.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // Two double-byte characters, then a line that ends inside the second.
    SetText("\x82\xa0\x82\xa2", 30);
    TextLineDrawer drawer(fAsset, *fText, fLines);
    // An end between the two bytes of a character is moved to the character's end, so 0..1
    // measures like 0..2 and, below, 0..3 like 0..4.
    EXPECT_EQ(drawer.MeasureRange(0, 1, 0, fMapping, nullptr), drawer.MeasureRange(0, 2, 0, fMapping, nullptr))
        << "a lead byte measures its whole character";
    EXPECT_EQ(drawer.MeasureRange(0, 3, 0, fMapping, nullptr), drawer.MeasureRange(0, 4, 0, fMapping, nullptr));
    // The line ends at byte 3, inside the second character, so that drawing meets the same split
    // as measuring did.
    SetLines({{0, 3, 50, 30, 10}});
    TextLineDrawer cut(fAsset, *fText, fLines);
    Fill();
    EXPECT_FALSE(Draw(cut));
}

// --- through the rich-text control --------------------------------------------------------------

class TXTAssetEditorTest : public proxytest::ProxyStageTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the control is made in its scene, fScene.
        ProxyStageTest::SetUp();
        Step([&] { fProxy = new TSMRichTextProxyMolecule(fScene, UUBox(0, 0, 300, 200), true); });
        ASSERT_NE(fProxy, nullptr);
        // The assets take no control as an argument; they find it through this shared setting,
        // which the tests clear to get the case without one.
        SetDrawingTextProxy(fProxy);
    }
    void TearDown() override {
        // The order matters: the shared setting lets go of the control before it is deleted, and
        // the control goes before the base fixture takes down its stage.
        SetDrawingTextProxy(nullptr);
        Step([&] { delete fProxy; });
        ProxyStageTest::TearDown();
    }
    // The control's rich text of a plain text in a styled run.
    std::string RichTextOf(const char* text, int16_t size, int32_t alignment) {
        std::string rich;
        // The text goes into the control as a styled run and comes out as RTF, so the assets get
        // what the control itself writes. The control keeps this text and its style afterwards,
        // which the empty-box test makes use of.
        Step([&] {
            StyleInfo style;
            style.SetFace(kFace);
            style.fSize = size;
            style.fJustification = alignment;
            style.fColour = MMColor::MMColorFromRGB(0, 0, 160);
            // The global TSMStyledText is meant, not the zibs one; with both namespaces open the
            // name alone would be ambiguous.
            std::unique_ptr<::TSMStyledText> styled = ::TSMStyledText::Create(text, &style, 256, 32, 100000);
            // A failure leaves only the lambda, and the caller then gets an empty string.
            ASSERT_NE(styled, nullptr);
            fProxy->WriteStyledText(*styled);
            FSGrowableMemory out(1024, 1024);
            fProxy->WriteRTF(out);
            rich.assign(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.Size()));
        });
        return rich;
    }

    TSMRichTextProxyMolecule* fProxy = nullptr;
};

TEST_F(TXTAssetEditorTest, DrawsByTheControlsLinesAndReportsOverflow) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const std::string rich =
        RichTextOf("A text on a page, in lines that the control breaks\r\ncentred as it was typed", 18, 1);
    ASSERT_FALSE(rich.empty());
    TXTAsset asset;
    // Page box, text box and surface all have the ratio 3 to 2, so the text fills the picture
    // without distortion.
    asset.SetBox(Box(1000, 1000, 4000, 3000));
    asset.SetTextBox(Box(0, 0, 300, 200));
    asset.SetText(rich.c_str());

    UUOwned<WinMMOffscreenSurface> page = MMMakeOffscreenSurface(32, UUBox(0, 0, 600, 400), MMPalette256{});
    ASSERT_TRUE(page.IsSet());
    page->FillBox(page->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
    bool drawn = false;
    // Set to the opposite of what is expected, so that the drawing itself has to write the answer.
    bool overflow = true;
    Step([&] { drawn = asset.DrawInContext(*page, &overflow); });
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(overflow);
    MMBitmap b;
    ASSERT_TRUE(page->GetBitmap(b));
    int32_t ink = 0;
    // Byte 0 is blue and byte 2 is red. White paper has a high red and fails the second test, so
    // only the text's blue pixels count.
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 600; ++x)
            if (b.PixelAddress(x, y)[0] > 100 && b.PixelAddress(x, y)[2] < 100) ++ink; // blue
    EXPECT_GT(ink, 100);
    const std::string folder = plat::ProgramFolder() + "pictures/";
    // Succeeds also when the folder is already there from an earlier run.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(*page, folder + "text-asset.png"));

    // The same text in a box too short for its lines.
    asset.SetTextBox(Box(0, 0, 300, 30));
    Step([&] { drawn = asset.DrawInContext(*page, &overflow); });
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(overflow);

    // Without a control nothing is drawn.
    SetDrawingTextProxy(nullptr);
    // The overflow flag is still true from the drawing before, so the false below shows that it is
    // reset even when nothing is drawn.
    Step([&] { drawn = asset.DrawInContext(*page, &overflow); });
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(overflow);
    SetDrawingTextProxy(fProxy);

    // No text: nothing to draw.
    TXTAsset empty;
    EXPECT_FALSE(empty.DrawInContext(*page, &overflow));
}

TEST_F(TXTAssetEditorTest, AnEmptyBoxLoadsTheDefaults) {
    // Leaves a text and right alignment behind in the control, which loading an empty box has to
    // replace.
    RichTextOf("old words", 30, 2);
    LimitedText empty; // value 2 of the slot's face item: 30
    empty.SetTextBox(Box(0, 0, 200, 100));
    TSMRichTextProxyMolecule* loaded = nullptr;
    int32_t length = -1;
    int16_t size = 0;
    int32_t alignment = -1;
    // Loading and reading back happen in one step, so the values are the control's state directly
    // after the load.
    Step([&] {
        loaded = empty.LoadIntoEditor();
        length = fProxy->TextLength();
        size = fProxy->PointSize();
        alignment = fProxy->Alignment();
    });
    EXPECT_EQ(loaded, fProxy);
    EXPECT_EQ(fProxy->EditBox(), UUBox(0, 0, 200, 100));
    EXPECT_EQ(length, 0) << "the old text is gone";
    EXPECT_EQ(size, 30);
    EXPECT_EQ(alignment, 0);
    // Loading fills the control only; the asset itself does not gain a text by it.
    EXPECT_FALSE(empty.HasText());

    SetDrawingTextProxy(nullptr);
    EXPECT_EQ(empty.LoadIntoEditor(), nullptr) << "no scene with a control";
    SetDrawingTextProxy(fProxy);
}

// The design scene names the disc's face of an empty box: while it exists an
// empty box starts in that face, not in the one the control held last.
TEST_F(TXTAssetEditorTest, AnEmptyBoxStartsInTheDesignScreensFace) {
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    ASSERT_TRUE(std::filesystem::exists(folder + "Sample.mms")) << "build the disc's Zibs files first";
    std::unique_ptr<ScriptLoader> disc = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
    ASSERT_NE(disc, nullptr);
    // Each call first puts the control in a known face, so the answer shows whether loading
    // changed it. An empty answer means that the control was not loaded.
    const auto faceOfAnEmptyBox = [&] {
        TXTAsset empty;
        empty.SetTextBox(Box(0, 0, 200, 100));
        std::string face;
        Step([&] {
            fProxy->SetFace("Monospace", 0, 1);
            if (empty.LoadIntoEditor() == fProxy) face = fProxy->Face();
        });
        return face;
    };
    EXPECT_EQ(faceOfAnEmptyBox(), "Monospace") << "no face named: the control's own";

    DesignScene* scene = nullptr;
    // Nothing is passed on to the asset: the scene's existence alone changes the face, and
    // deleting it below takes the effect away again.
    Step([&] { scene = new DesignScene(fStage); });
    EXPECT_EQ(faceOfAnEmptyBox(), "Sans") << "the disc's face of an empty box";
    Step([&] { delete scene; });
    EXPECT_EQ(faceOfAnEmptyBox(), "Monospace") << "the scene gone, no face is named";
}

// A text of a project of the given kind whose face gives every size class
// a height of one inch (72 points).
class InchHighText : public TXTAsset {
public:
    explicit InchHighText(int32_t projectKind) : fProjectKind(projectKind) {}
    // Answers in place of a project, so the banner rules can be tried without building one.
    int32_t ProjectKind() const override { return fProjectKind; }
    int32_t FaceItemValue(int32_t key, int32_t) const override {
        // The limits for key 3 are set to 10000, far above the 400 letters used here, so the
        // length does not move the text into another size class.
        return key == GlyphRun::kSizeClassItemKey ? 72 : (key == 3 ? 10000 : 0);
    }

private:
    int32_t fProjectKind;
};

TEST_F(TXTAssetEditorTest, BannerTextIsMeasuredAndDrawnAsOutlines) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const std::string shortText = RichTextOf("BANNER", 40, 0);
    const std::string longText = RichTextOf(std::string(400, 'W').c_str(), 40, 0);
    // Both kinds get the same texts and must measure alike; only the verdict on the length may
    // differ.
    for (int32_t kind : {kBannerProjectKind, 0}) {
        InchHighText text(kind);
        text.SetBox(Box(0, 0, 8000, 1000));
        text.SetTextBox(Box(0, 0, 800, 100));
        Size shortExtent;
        Size longExtent;
        // Both flags start opposite to what a banner should give, so a call that wrote nothing
        // would be noticed.
        bool shortTooLong = true;
        bool longTooLong = false;
        Step([&] {
            text.SetText(shortText.c_str());
            shortExtent = text.TextExtent();
            shortTooLong = text.IsBannerTextTooLong();
            text.SetText(longText.c_str());
            longExtent = text.TextExtent();
            longTooLong = text.IsBannerTextTooLong();
        });
        EXPECT_GT(shortExtent.fDx, 2000) << kind;
        EXPECT_GT(shortExtent.fDy, 900) << "an inch high: " << kind;
        // At 1000 units an inch this is more than 220 inches, a length that only the banner kind
        // refuses.
        EXPECT_GT(longExtent.fDx, 220 * 1000) << kind;
        EXPECT_FALSE(shortTooLong) << kind;
        EXPECT_EQ(longTooLong, kind == kBannerProjectKind) << "only banners have a limit: " << kind;

        // Banners draw the glyph outlines through the page mapping.
        if (kind != kBannerProjectKind) continue;
        // The measuring above left the long text in the asset, so the short one is set again
        // before drawing.
        text.SetText(shortText.c_str());
        UUOwned<WinMMOffscreenSurface> page = MMMakeOffscreenSurface(32, UUBox(0, 0, 800, 100), MMPalette256{});
        ASSERT_TRUE(page.IsSet());
        page->FillBox(page->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
        CentredBoxMapping mapping;
        // 8000 x 1000 units onto 800 x 100 pixels makes ten units a pixel, the same in both
        // directions.
        mapping.SetSourceBox(Box(0, 0, 8000, 1000));
        mapping.SetDestinationBox(Box(0, 0, 800, 100));
        bool drawn = false;
        Step([&] { drawn = text.DrawToSurface(*page, mapping, 0); });
        EXPECT_TRUE(drawn);
        MMBitmap b;
        ASSERT_TRUE(page->GetBitmap(b));
        int32_t ink = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 800; ++x)
                if (b.PixelAddress(x, y)[1] < 128) ++ink;
        EXPECT_GT(ink, 500);
        const std::string folder = plat::ProgramFolder() + "pictures/";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePng(*page, folder + "text-banner.png"));
    }
}

// A page view at half scale: page (0, 0, 4000, 3000) onto (0, 0, 2000, 1500).
class HalfScaleView : public TextAssetVisual::Owner {
public:
    HalfScaleView() {
        // Both sides are halved, so a page box of 400..1600 by 400..1000 appears at 200..800 by
        // 200..500.
        fMapping.SetSourceBox(Box(0, 0, 4000, 3000));
        fMapping.SetDestinationBox(Box(0, 0, 2000, 1500));
    }
    Pane* ShownPane() const override { return fPane; }
    const CentredBoxMapping& PageMapping() const override { return fMapping; }
    // Only records the request, so that a test can see which slot the visual asked for and whether
    // it wanted editing.
    void SelectSlot(int32_t slot, bool edit) override {
        fSelected = slot;
        fEdit = edit;
    }

    Pane* fPane = nullptr;
    CentredBoxMapping fMapping;
    int32_t fSelected = -1;
    bool fEdit = false;
};

// Counts exact matches only, so it suits flat colours such as frames and fills and not smoothed
// text. The colour is given in the order of the bytes in memory, and the right and bottom edges
// are not included.
int32_t PixelsOf(MMSurface& surface, const UUBox& box, uint8_t blue, uint8_t green, uint8_t red) {
    MMBitmap b;
    EXPECT_TRUE(surface.GetBitmap(b));
    int32_t n = 0;
    for (int32_t y = box.fTop; y < box.fBottom; ++y)
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = b.PixelAddress(x, y);
            if (p[0] == blue && p[1] == green && p[2] == red) ++n;
        }
    return n;
}

TEST_F(TXTAssetEditorTest, TheVisualShowsFramesAndMarksOverflow) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const std::string rich = RichTextOf("Smooth text on the stage", 20, 0);
    Pane pane;
    // The pane hands out a pointer to its own asset, so changes made here are what the visual sees
    // through the view.
    TXTAsset* text = pane.TextAssetOfSlot(3);
    ASSERT_NE(text, nullptr);
    text->SetBox(Box(400, 400, 1600, 1000));
    text->SetTextBox(Box(0, 0, 300, 150));
    text->SetText(rich.c_str());
    HalfScaleView view;
    view.fPane = &pane;

    TextAssetVisual visual(view, 20, 3);
    EXPECT_EQ(visual.Bounds(), UUBox(200, 200, 800, 500));
    // A green marker, 4 x 3 pixels.
    UUOwned<WinMMOffscreenSurface> marker = MMMakeOffscreenSurface(32, UUBox(0, 0, 4, 3), MMPalette256{});
    ASSERT_TRUE(marker.IsSet());
    marker->FillBox(marker->Bounds(), MMColor::MMColorFromRGB(0, 255, 0));
    MMBitmap markerPixels;
    ASSERT_TRUE(marker->GetBitmap(markerPixels));
    // The visual is given a pointer to this bitmap, so the bitmap and the marker surface behind it
    // stay in scope until the last drawing.
    visual.SetMarkerPicture(&markerPixels);

    UUOwned<WinMMOffscreenSurface> stage = MMMakeOffscreenSurface(32, UUBox(0, 0, 1000, 700), MMPalette256{});
    ASSERT_TRUE(stage.IsSet());
    stage->FillBox(stage->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
    Step([&] { visual.DrawContent(*stage); });
    ASSERT_NE(visual.Image(), nullptr);
    EXPECT_FALSE(visual.IsDirty());
    EXPECT_FALSE(visual.Overflowed());
    // The image has its own origin and only the size of the bounds: 800 - 200 by 500 - 200.
    EXPECT_EQ(visual.Image()->Bounds(), UUBox(0, 0, 600, 300));
    // Text pixels composed onto the stage: bluish, the blue well above red.
    int32_t ink = 0;
    {
        MMBitmap b;
        ASSERT_TRUE(stage->GetBitmap(b));
        // Starts and ends one pixel inside the bounds, which leaves the frame out of the count.
        for (int32_t y = 201; y < 499; ++y)
            for (int32_t x = 201; x < 799; ++x) {
                const uint8_t* p = b.PixelAddress(x, y);
                if (p[0] > p[2] + 60) ++ink;
            }
    }
    EXPECT_GT(ink, 200);
    // One full row at the top edge, 600 pixels wide, must be pure black.
    EXPECT_EQ(PixelsOf(*stage, UUBox(200, 200, 800, 201), 0, 0, 0), 600) << "a black frame";
    const std::string folder = plat::ProgramFolder() + "pictures/";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(*stage, folder + "text-visual.png"));

    visual.Select();
    EXPECT_TRUE(visual.IsSelected());
    // Selecting changes the frame at the next drawing without a call to MarkDirty.
    Step([&] { visual.DrawContent(*stage); });
    EXPECT_EQ(PixelsOf(*stage, UUBox(200, 200, 800, 201), 0, 0, 255), 600) << "red while selected";

    // A box too short for the text: the marker 1 pixel inside the corner.
    text->SetTextBox(Box(0, 0, 300, 10));
    // The asset was changed directly, so the visual has to be told that its finished image is out
    // of date.
    visual.MarkDirty();
    Step([&] { visual.DrawContent(*stage); });
    EXPECT_TRUE(visual.Overflowed());
    // From the image's lower right corner at 600, 300, one pixel of margin and the marker's 4 x 3
    // give 595..599 by 296..299, which is 12 pixels.
    EXPECT_EQ(PixelsOf(*visual.Image(), UUBox(595, 296, 599, 299), 0, 255, 0), 12);

    visual.SelectThisText();
    EXPECT_EQ(view.fSelected, 3);
    EXPECT_TRUE(view.fEdit);

    // No text asset in the slot: the box is filled red.
    TextAssetVisual none(view, 20, 11);
    // With no asset in slot 11 there is no page box to follow, so the bounds are given by hand; 50
    // x 50 makes the 2500 red pixels.
    none.SetBox(UUBox(0, 600, 50, 650));
    Step([&] { none.DrawContent(*stage); });
    EXPECT_EQ(PixelsOf(*stage, UUBox(0, 600, 50, 650), 0, 0, 255), 2500);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
