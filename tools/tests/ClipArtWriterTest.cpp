// The clip-art writer against bytes written out by hand from the drawing
// format's layout: each instruction, a whole path in both byte orders, the
// splitting of long point lists and the refusals.

#include "tools/ClipArtWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using Point = ClipArtWriter::Point;
using Rgb = ClipArtWriter::Rgb;

// "06000000 0a000000" -> the bytes 06 00 00 00 0a 00 00 00.
std::string Hex(const std::string& text) {
    std::string bytes;
    // Holds the digits gathered so far for one byte. It carries over skipped characters, so the
    // spaces between groups never affect the result.
    std::string pair;
    for (const char c : text) {
        // Anything that is not a hex digit is passed over, which lets the expected text be grouped
        // by word. The cast matters because isxdigit is undefined for a negative char.
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) continue;
        pair.push_back(c);
        if (pair.size() == 2) {
            // Two digits make one byte: "f6" parses to 246 and is stored as the char with that bit
            // pattern. A lone digit left at the end of the text would add nothing.
            bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

// One row of the instruction table: the call to make on a fresh writer and the bytes it must
// produce, lowest byte of each word first.
struct InstructionCase {
    const char* fName;
    std::function<void(ClipArtWriter&)> fWrite;
    const char* fIntelBytes;
};

// Each instruction is a 32-bit opcode followed by 32-bit operands. Text is a character count and
// then one word a character, so "Art" takes five words: 1, 3, 0x41, 0x72, 0x74.
TEST(ClipArtWriter, EachInstructionWritesItsOpcodeAndOperands) {
    // Negative numbers are two's complement, so -10 reads f6ffffff, and 300 is 0x12c, written
    // 2c010000. A colour fills a single word whose top byte is zero. The region case spells its
    // name out as 16 characters, hence the count 10000000. The 0xE9 character must not be
    // sign-extended, which would give e9ffffff.
    const std::vector<InstructionCase> cases = {
        {"begin layer", [](ClipArtWriter& w) { w.BeginLayer(); }, "00000000"},
        {"layer name", [](ClipArtWriter& w) { w.LayerName("Art"); },
         "01000000 03000000 41000000 72000000 74000000"},
        {"empty layer name", [](ClipArtWriter& w) { w.LayerName(""); }, "01000000 00000000"},
        {"character above 127 in the low byte only", [](ClipArtWriter& w) { w.LayerName("\xE9"); },
         "01000000 01000000 e9000000"},
        {"end layer", [](ClipArtWriter& w) { w.EndLayer(); }, "02000000"},
        {"art box", [](ClipArtWriter& w) { w.ArtBox({-1, 2, 300, 400}); },
         "03000000 ffffffff 02000000 2c010000 90010000"},
        {"stroke colour: red, green, blue from the lowest byte", [](ClipArtWriter& w) { w.StrokeColor({0x40, 0x80, 0xFF}); },
         "04000000 4080ff00"},
        {"fill colour", [](ClipArtWriter& w) { w.FillColor({1, 2, 3}); }, "05000000 01020300"},
        {"move", [](ClipArtWriter& w) { w.MoveTo({10, -10}); }, "06000000 0a000000 f6ffffff"},
        {"lines", [](ClipArtWriter& w) { w.LineTo(std::vector<Point>{{1, 2}, {3, 4}}); },
         "07000000 02000000 01000000 02000000 03000000 04000000"},
        {"one curve", [](ClipArtWriter& w) { w.CurveTo(std::vector<Point>{{1, 2}, {3, 4}, {5, 6}}); },
         "08000000 03000000 01000000 02000000 03000000 04000000 05000000 06000000"},
        {"stroke", [](ClipArtWriter& w) { w.Stroke(); }, "09000000"},
        {"fill", [](ClipArtWriter& w) { w.Fill(); }, "0a000000"},
        {"fill and stroke", [](ClipArtWriter& w) { w.FillAndStroke(); }, "0b000000"},
        {"end path", [](ClipArtWriter& w) { w.EndPath(); }, "0c000000"},
        {"close", [](ClipArtWriter& w) { w.ClosePath(); }, "0d000000"},
        {"round join", [](ClipArtWriter& w) { w.LineJoin(1); }, "0e000000 01000000"},
        {"square cap", [](ClipArtWriter& w) { w.LineCap(2); }, "0f000000 02000000"},
        {"width", [](ClipArtWriter& w) { w.LineWidth(300); }, "10000000 2c010000"},
        {"save", [](ClipArtWriter& w) { w.Save(); }, "12000000"},
        {"restore", [](ClipArtWriter& w) { w.Restore(); }, "13000000"},
        // "Color 2- 0.0.255": region 2, default colour blue; art colour red.
        {"colour layer by region", [](ClipArtWriter& w) { w.ColorLayer({255, 0, 0}, 2, {0, 0, 255}); },
         "14000000 ff000000 10000000"
         " 43000000 6f000000 6c000000 6f000000 72000000 20000000 32000000 2d000000"
         " 20000000 30000000 2e000000 30000000 2e000000 32000000 35000000 35000000"},
        {"colour layer by name", [](ClipArtWriter& w) { w.ColorLayer({0, 0x80, 0}, "x 3"); },
         "14000000 00800000 03000000 78000000 20000000 33000000"},
        {"end", [](ClipArtWriter& w) { w.End(); }, "15000000"},
    };
    for (const InstructionCase& c : cases) {
        SCOPED_TRACE(c.fName);
        // A new writer for each case keeps the expected bytes down to that one instruction.
        ClipArtWriter writer;
        c.fWrite(writer);
        EXPECT_FALSE(writer.Failed()) << writer.Failure();
        EXPECT_EQ(writer.Bytes(ClipArtWriter::ByteOrder::kIntel), Hex(c.fIntelBytes));
    }
}

TEST(ClipArtWriter, APathInBothByteOrders) {
    ClipArtWriter writer;
    writer.ArtBox({0, 0, 100, 50});
    writer.BeginLayer();
    // Stored as the word 0x00563412, so the colour reads 12345600 in Intel order and 00563412 in
    // Motorola order. It shows that colours are swapped as whole words, like the numbers around
    // them.
    writer.FillColor({0x12, 0x34, 0x56});
    writer.MoveTo({0, 0});
    writer.LineTo(std::vector<Point>{{100, 0}});
    // The count written for a curve is its number of points, 3 here, not its number of segments.
    // The -1 is ffffffff in both byte orders.
    writer.CurveTo(std::vector<Point>{{100, 50}, {0, 50}, {0, -1}});
    writer.ClosePath();
    writer.Fill();
    writer.EndLayer();
    writer.End();
    ASSERT_FALSE(writer.Failed()) << writer.Failure();
    EXPECT_TRUE(writer.Ended());
    // The same writer is asked for its bytes twice: the byte order is chosen on output and does
    // not affect the recorded instructions.
    EXPECT_EQ(writer.Bytes(ClipArtWriter::ByteOrder::kIntel),
              Hex("03000000 00000000 00000000 64000000 32000000"
                  " 00000000"
                  " 05000000 12345600"
                  " 06000000 00000000 00000000"
                  " 07000000 01000000 64000000 00000000"
                  " 08000000 03000000 64000000 32000000 00000000 32000000 00000000 ffffffff"
                  " 0d000000 0a000000 02000000 15000000"));
    // Every word highest byte first in an "MM" file.
    EXPECT_EQ(writer.Bytes(ClipArtWriter::ByteOrder::kMotorola),
              Hex("00000003 00000000 00000000 00000064 00000032"
                  " 00000000"
                  " 00000005 00563412"
                  " 00000006 00000000 00000000"
                  " 00000007 00000001 00000064 00000000"
                  " 00000008 00000003 00000064 00000032 00000000 00000032 00000000 ffffffff"
                  " 0000000d 0000000a 00000002 00000015"));
}

// Readers map one instruction's points into a scratch array of 5000: longer
// lists become several instructions, curves split on segment borders.
TEST(ClipArtWriter, LongPointListsSplitIntoInstructionsReadersCanHold) {
    struct Case {
        bool fCurve;
        size_t fPoints;
        // The point count expected in each instruction, in the order written.
        std::vector<int32_t> fCounts;
    };
    // Lines may fill all 5000 places, so 5001 points leave one for a second instruction. Curves
    // need three points a segment, and 4998 (3 x 1666) is the largest multiple of three that fits;
    // 5001 curve points therefore split into 4998 and 3.
    for (const Case& c : std::vector<Case>{{false, 5000, {5000}},
                                           {false, 5001, {5000, 1}},
                                           {false, 10001, {5000, 5000, 1}},
                                           {true, 4998, {4998}},
                                           {true, 5001, {4998, 3}}}) {
        SCOPED_TRACE(std::to_string(c.fPoints) + (c.fCurve ? " curve points" : " line points"));
        std::vector<Point> points;
        // Point k is (k, -k), so a point's position in the list can be read back from its
        // coordinates, and exchanged x and y would show.
        for (size_t k = 0; k < c.fPoints; ++k) points.push_back({static_cast<int32_t>(k), -static_cast<int32_t>(k)});
        ClipArtWriter writer;
        if (c.fCurve) writer.CurveTo(points);
        else writer.LineTo(points);
        ASSERT_FALSE(writer.Failed()) << writer.Failure();
        const std::vector<int32_t>& words = writer.Words();
        size_t at = 0;
        // Index of the point that should open the next instruction. For 5001 line points it is 0,
        // then 5000, so the second instruction must begin with 5000, -5000.
        int32_t next = 0;
        for (const int32_t count : c.fCounts) {
            // Ends the test when fewer instructions were written than expected, before an opcode
            // and count are read past the end.
            ASSERT_LT(at + 1, words.size());
            EXPECT_EQ(words[at], c.fCurve ? ClipArtWriter::kCurveTo : ClipArtWriter::kLineTo);
            EXPECT_EQ(words[at + 1], count);
            // The points go on in order across the instructions.
            EXPECT_EQ(words[at + 2], next);
            EXPECT_EQ(words[at + 3], -next);
            next += count;
            // Steps over opcode, count and two words a point: 10002 words for 5000 points.
            at += 2 + 2 * static_cast<size_t>(count);
        }
        // Nothing may follow the last expected instruction. With 5001 line points the total is
        // 10002 + 4 = 10006 words.
        EXPECT_EQ(at, words.size());
    }
}

TEST(ClipArtWriter, RefusesWhatReadersCannotTakeAndStaysFailed) {
    // Each entry makes one call that must be refused; the last first makes a valid End. Four curve
    // points fail because they are not a multiple of three. The string with a zero character is
    // built with an explicit length, since it would otherwise stop at "a".
    const std::vector<std::pair<const char*, std::function<void(ClipArtWriter&)>>> cases = {
        {"no line points", [](ClipArtWriter& w) { w.LineTo({}); }},
        {"no curve points", [](ClipArtWriter& w) { w.CurveTo({}); }},
        {"half a curve", [](ClipArtWriter& w) { w.CurveTo(std::vector<Point>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}); }},
        {"join 3", [](ClipArtWriter& w) { w.LineJoin(3); }},
        {"cap -1", [](ClipArtWriter& w) { w.LineCap(-1); }},
        {"negative width", [](ClipArtWriter& w) { w.LineWidth(-2); }},
        {"name of 256 characters", [](ClipArtWriter& w) { w.LayerName(std::string(256, 'a')); }},
        {"zero character", [](ClipArtWriter& w) { w.ColorLayer({}, std::string("a\0b", 3)); }},
        {"negative region", [](ClipArtWriter& w) { w.ColorLayer({}, -1, {}); }},
        {"after the end", [](ClipArtWriter& w) { w.End(); w.Fill(); }},
    };
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        ClipArtWriter writer;
        // A valid instruction goes first, so the test also shows that a refusal leaves earlier
        // words in place.
        writer.BeginLayer();
        const std::vector<int32_t> before = {ClipArtWriter::kBeginLayer};
        write(writer);
        ASSERT_TRUE(writer.Failed());
        EXPECT_FALSE(writer.Failure().empty());
        // Normally just the opening layer's word. The case that writes after the end also keeps
        // its End, which was accepted before Fill was refused.
        const std::vector<int32_t> failed = writer.Words();
        // Nothing half-written, and nothing more once failed.
        EXPECT_TRUE(failed == before || failed == std::vector<int32_t>({ClipArtWriter::kBeginLayer, ClipArtWriter::kEnd}));
        const std::string first = writer.Failure();
        writer.Fill();
        // This call is invalid in its own right, whereas the Fill before it would normally be
        // accepted. Neither may add words, and the first failure's message must not be replaced.
        writer.LineJoin(7);
        EXPECT_EQ(writer.Words(), failed);
        EXPECT_EQ(writer.Failure(), first);
    }
    // The longest name readers keep whole is written.
    ClipArtWriter writer;
    writer.LayerName(std::string(255, 'a'));
    EXPECT_FALSE(writer.Failed());
    // Opcode and count, then one word for each of the 255 characters: 257 words. One character
    // more is refused in the table above.
    EXPECT_EQ(writer.Words().size(), 2u + 255u);
}

} // namespace
