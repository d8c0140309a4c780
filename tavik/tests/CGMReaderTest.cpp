/*
 * Checks the CGM reader and the measuring parser against metafiles built element by element with
 * the Cgm helper. RecordingReader stands in for a real drawing class: Read walks the bytes, keeps
 * the current attributes and calls the two primitive hooks, and the hooks append what they were
 * given to a list. The tests then compare that list, the result of Read, the final status and a
 * few getters with values worked out by hand. A reader takes one successful Read only, so tests
 * that try several metafiles make a new reader for each. CGMParser is checked apart, by the bounds
 * and the largest point count it reports.
 */
#include "tavik/clipart/CGMReader.h"

#include "tavik/tests/CgmBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

using taviktest::Bytes;
using taviktest::Cgm;
using taviktest::Shorts;

// One call of a primitive hook as the reader made it.
struct Call {
    char kind = '?'; // 'L' polyline, 'G' polygon
    int32_t count = 0;
    CGMPoint first{};
    CGMPoint last{};
    CGMColour colour{};  // line or fill colour
    CGMColour outline{}; // polygons
    int16_t width = 0;   // line or edge width
    // Depends on the interior style: 0 for hollow and empty, 1 for solid, the index plus one for a
    // pattern, the index itself for a hatch. Polylines record 0.
    int16_t fillParameter = 0;
};

// Copies the first and last point out of the list during the call, so no test depends on the point
// list afterwards. Both hooks index points[0] and points[count - 1] unchecked and so need at least
// one point; the reader is expected to drop polylines under two points and polygons under three
// before it gets here.
class RecordingReader : public CGMReader {
public:
    // In call order and never cleared, so the list also shows what was drawn before an error.
    std::vector<Call> calls;

protected:
    // The unnamed parameters are not recorded, so a change in what the reader passes there goes
    // unnoticed by these tests.
    void DrawPolygon(CGMColour fill, int16_t, CGMColour outline, CGMColour, int16_t fillParameter, int16_t edgeWidth,
                     int16_t, const CGMPointList& points) override {
        calls.push_back(Call{'G', points.count, points.points[0], points.points[points.count - 1], fill, outline,
                             edgeWidth, fillParameter});
    }
    void DrawPolyline(CGMColour colour, int16_t, CGMColour, int16_t width, int16_t,
                      const CGMPointList& points) override {
        calls.push_back(
            Call{'L', points.count, points.points[0], points.points[points.count - 1], colour, {}, width, 0});
    }
};

// Gives one word per call with a space after each, so a polyline of two points and then a polygon
// of three read "L2 G3 ", and no calls give an empty string. The expected texts need that trailing
// space.
std::string Kinds(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& c : calls) text += c.kind + std::to_string(c.count) + ' ';
    return text;
}

// The bytes are a copy, so a case can be filled from a temporary Cgm chain that is gone by the
// time the loop runs.
struct ValidCase {
    const char* name;
    Bytes bytes;
    const char* calls; // kind and point count of each call
};

TEST(CGMReader, ReadsTheSubsetToEndMetafile) {
    // A long-form POLYLINE: length field 31, partitions of 20 bytes (more
    // follow) and 11 bytes (padded to 12): 31 bytes of points, 7 whole points.
    Bytes longForm = Shorts({(4 << 12) | (1 << 5) | 31, 0x8000 | 20});
    // Ten big-endian words, 0 to 9, fill the first partition's 20 bytes.
    for (int i = 0; i < 10; ++i) longForm.insert(longForm.end(), {0, static_cast<uint8_t>(i)});
    // The top bit of this partition word is clear, which marks the last partition.
    longForm.insert(longForm.end(), {0x00, 11});
    // Six words make 12 bytes, but only 11 count, so the low byte of the last word, 15, serves as
    // the pad. Since it is not zero, a reader that failed to skip it would take it for the start
    // of the next element header.
    for (int i = 10; i < 16; ++i) longForm.insert(longForm.end(), {0, static_cast<uint8_t>(i)});

    // The case with an odd tail has 11 parameter bytes: 8 make two points, and the remaining 3 are
    // too few for a third.
    const std::vector<ValidCase> cases = {
        {"one polyline of two points", Cgm().Open().Polyline({1, 2, 3, 4}).Close(), "L2 "},
        {"a polyline of one point and a polygon of two draw nothing",
         Cgm().Open().Polyline({1, 2}).Polygon({1, 2, 3, 4}).Close(), ""},
        {"a polygon of three points", Cgm().Open().Polygon({0, 0, 10, 0, 10, 10}).Close(), "G3 "},
        {"an odd trailing word and a byte are ignored",
         Cgm().Open().E(4, 1, Bytes{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 9}).Close(), "L2 "},
        {"a long-form element is read past whole", Cgm().Open().Raw(longForm).Close(), "L7 "},
        {"escape and external elements are skipped",
         Cgm().Open().E(6, 1, Bytes{1, 2, 3}).E(7, 1, Bytes{4}).Polyline({0, 0, 5, 5}).Close(), "L2 "},
        {"END METAFILE before any picture", Cgm().E(0, 1).E(0, 2), ""},
        {"no-op elements and ignored descriptors",
         Cgm().E(0, 1).E(0, 0).E(1, 1, Shorts({1})).E(1, 11, Shorts({1, 2})).E(1, 13).E(0, 3).E(2, 1, Shorts({0}))
             .E(2, 2, Shorts({1})).E(0, 4).E(5, 35, Shorts({1})).E(3, 9).Polyline({0, 0, 1, 1}).Close(),
         "L2 "},
        {"primitives before the picture still reach the hooks", Cgm().E(0, 1).Polyline({0, 0, 1, 1}).E(0, 2), "L2 "},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReader reader;
        EXPECT_TRUE(reader.Read(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(reader.Status(), kCGMEnded);
        EXPECT_EQ(Kinds(reader.calls), c.calls);
    }
}

// Here the partitions hold 20 and 8 bytes, exactly five and two points, so the break falls between
// points (8, 9) and (10, 11). The words count up from 0, so a lost or repeated byte at the break
// would show in the last point.
TEST(CGMReader, LongFormPointsComeOutInOrder) {
    Bytes longForm = Shorts({(4 << 12) | (1 << 5) | 31, 0x8000 | 20});
    for (int i = 0; i < 10; ++i) longForm.insert(longForm.end(), {0, static_cast<uint8_t>(i)});
    longForm.insert(longForm.end(), {0x00, 8});
    for (int i = 10; i < 14; ++i) longForm.insert(longForm.end(), {0, static_cast<uint8_t>(i)});
    const Bytes bytes = Cgm().Open().Raw(longForm).Close();
    RecordingReader reader;
    ASSERT_TRUE(reader.Read(bytes.data(), bytes.size()));
    // Must be an ASSERT: the lines below index calls[0], which does not exist if nothing was
    // drawn.
    ASSERT_EQ(reader.calls.size(), 1u);
    EXPECT_EQ(reader.calls[0].count, 7);
    EXPECT_EQ(reader.calls[0].first.x, 0);
    EXPECT_EQ(reader.calls[0].first.y, 1);
    EXPECT_EQ(reader.calls[0].last.x, 12);
    EXPECT_EQ(reader.calls[0].last.y, 13);
}

// The status separates two kinds of refusal: kCGMFormatError for data that breaks the encoding or
// the element order, kCGMUnsupported for elements or modes the reader does not take.
struct InvalidCase {
    const char* name;
    Bytes bytes;
    int32_t status;
};

TEST(CGMReader, RefusesWhatIsOutsideTheSubsetOrMalformed) {
    const Bytes noEnd = Cgm().Open().Polyline({0, 0, 1, 1});
    // The partition itself is complete, four words for its 8 bytes, but its top bit promises
    // another partition and the data stops there.
    Bytes cutPartition = Cgm().Open().Raw(Shorts({(4 << 12) | (1 << 5) | 31, 0x8000 | 8, 1, 2, 3, 4}));
    // Cases about a single bad element mostly keep the closing elements after it. Without them the
    // data would also run out, and that gives kCGMFormatError too, which could hide a reader that
    // let the bad element pass.
    const std::vector<InvalidCase> cases = {
        {"one byte", {0}, kCGMFormatError},
        {"a first element other than BEGIN METAFILE", Cgm().E(0, 3).Close(), kCGMFormatError},
        {"the data ends before END METAFILE", noEnd, kCGMFormatError},
        {"the data ends inside an element header", Cgm().E(0, 1).Raw({0x00}), kCGMFormatError},
        {"short-form parameters run past the data", Cgm().E(0, 1).Raw(Shorts({(4 << 12) | (1 << 5) | 8, 1, 2})),
         kCGMFormatError},
        {"a partition runs past the data", Cgm().E(0, 1).Raw(Shorts({(4 << 12) | (1 << 5) | 31, 40, 1, 2})),
         kCGMFormatError},
        {"the data ends where a partition word should follow", cutPartition, kCGMFormatError},
        {"a second BEGIN METAFILE", Cgm().E(0, 1).E(0, 1).E(0, 2), kCGMFormatError},
        {"a second picture", Cgm().Open().E(0, 5).E(0, 3).E(0, 2), kCGMFormatError},
        {"BEGIN PICTURE BODY before BEGIN PICTURE", Cgm().E(0, 1).E(0, 4).E(0, 2), kCGMFormatError},
        {"a metafile descriptor inside the picture", Cgm().Open().E(1, 1, Shorts({1})).Close(), kCGMFormatError},
        {"a picture descriptor in the body", Cgm().Open().E(2, 2, Shorts({1})).Close(), kCGMFormatError},
        {"a value with too few bytes", Cgm().E(0, 1).E(1, 1).E(0, 2), kCGMFormatError},
        {"a description longer than its element", Cgm().E(0, 1).E(1, 2, Bytes{10, 'a', 'b'}).E(0, 2),
         kCGMFormatError},
        {"a colour above the colour value extent",
         Cgm().E(0, 1).E(1, 10, Bytes{0, 0, 0, 100, 100, 100}).E(0, 3).E(2, 2, Shorts({1})).E(0, 4)
             .LineColour(50, 101, 50).Close(),
         kCGMFormatError},
        {"a background colour above the maximum",
         Cgm().E(0, 1).E(1, 10, Bytes{0, 0, 0, 10, 10, 10}).E(0, 3).E(2, 7, Bytes{11, 0, 0}).E(0, 4).Close(),
         kCGMFormatError},
        {"indexed colour (no COLOUR SELECTION MODE 1)", Cgm().E(0, 1).E(0, 3).E(0, 4).LineColour(1, 2, 3).Close(),
         kCGMUnsupported},
        {"LINE WIDTH in scaled mode", Cgm().Open().E(5, 3, Shorts({5})).Close(), kCGMUnsupported},
        {"MARKER SIZE in scaled mode", Cgm().Open().E(5, 7, Shorts({5})).Close(), kCGMUnsupported},
        {"EDGE WIDTH of 4 bytes in scaled mode", Cgm().Open().E(5, 28, Shorts({5, 0})).Close(), kCGMUnsupported},
        {"METAFILE DEFAULTS REPLACEMENT", Cgm().E(0, 1).E(1, 12, Shorts({0})).E(0, 2), kCGMUnsupported},
        {"CHARACTER SET LIST", Cgm().E(0, 1).E(1, 14, Shorts({0})).E(0, 2), kCGMUnsupported},
        {"an unknown metafile descriptor", Cgm().E(0, 1).E(1, 20).E(0, 2), kCGMUnsupported},
        {"an unknown delimiter", Cgm().E(0, 1).E(0, 9).E(0, 2), kCGMUnsupported},
        {"an unknown picture descriptor", Cgm().E(0, 1).E(2, 9).E(0, 2), kCGMUnsupported},
        {"a CIRCLE", Cgm().Open().E(4, 12, Shorts({5, 5, 3})).Close(), kCGMUnsupported},
        {"real VDC points", Cgm().E(0, 1).E(1, 3, Shorts({1})).E(0, 3).E(0, 4).Polyline({0, 0, 1, 1}).Close(),
         kCGMUnsupported},
        {"real VDC clip rectangle", Cgm().E(0, 1).E(1, 3, Shorts({1})).E(3, 5, Shorts({0, 0, 1, 1})).E(0, 2),
         kCGMUnsupported},
        {"VDC INTEGER PRECISION 32", Cgm().E(0, 1).E(3, 1, Shorts({32})).E(0, 2), kCGMUnsupported},
        {"continuous text alignment", Cgm().Open().E(5, 18, Shorts({4, 0})).Close(), kCGMUnsupported},
        {"CHARACTER EXPANSION FACTOR", Cgm().Open().E(5, 12, Shorts({1, 0})).Close(), kCGMUnsupported},
        {"COLOUR TABLE", Cgm().Open().E(5, 34, Bytes{0, 1, 2, 3}).Close(), kCGMUnsupported},
    };
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReader reader;
        EXPECT_FALSE(reader.Read(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(reader.Status(), c.status);
    }
}

// The unsupported element stands between two polylines. The first has already reached the hook and
// stays recorded; the second must not, so a caller can be left with a partial drawing when Read
// returns false.
TEST(CGMReader, ReadingStopsAtTheFirstErrorAndKeepsWhatWasDrawn) {
    const Bytes bytes = Cgm().Open().Polyline({0, 0, 1, 1}).E(4, 12, Shorts({5, 5, 3})).Polyline({0, 0, 2, 2}).Close();
    RecordingReader reader;
    EXPECT_FALSE(reader.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.Status(), kCGMUnsupported);
    EXPECT_EQ(Kinds(reader.calls), "L2 ");
}

TEST(CGMReader, NullDataAndASecondReadFail) {
    RecordingReader reader;
    // The size is not zero, so it is the null pointer that has to be refused. The status stays at
    // not started, and the same reader can still read real data below.
    EXPECT_FALSE(reader.Read(nullptr, 10));
    EXPECT_EQ(reader.Status(), kCGMNotStarted);
    const Bytes bytes = Cgm().Open().Close();
    EXPECT_TRUE(reader.Read(bytes.data(), bytes.size()));
    // The same bytes were accepted a line earlier, so the refusal comes from the reader having
    // been used. It also replaces the ended status with a format error.
    EXPECT_FALSE(reader.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.Status(), kCGMFormatError);
}

// A component becomes value * 255 / maximum, rounded down: 50 of 100 gives 127, and so does 500 of
// 1000. Without an extent element the bytes 10, 20, 30 come through unchanged.
TEST(CGMReader, ColoursScaleByTheColourValueExtent) {
    const Bytes narrow = Cgm().E(0, 1).E(1, 10, Bytes{0, 0, 0, 100, 100, 100}).E(0, 3).E(2, 2, Shorts({1}))
                             .E(0, 4).LineColour(50, 50, 50).Polyline({0, 0, 1, 1}).Close();
    // The extent is given in 16-bit words here, and so is the line colour. Blue has the same
    // minimum and maximum, 0, so this also covers an empty range, which must give 0 and not divide
    // by zero.
    const Bytes wide = Cgm().E(0, 1).E(1, 10, Shorts({0, 0, 0, 1000, 1000, 0})).E(0, 3).E(2, 2, Shorts({1}))
                           .E(0, 4).E(5, 4, Shorts({1000, 500, 0})).Polyline({0, 0, 1, 1}).Close();
    const Bytes plain = Cgm().Open().LineColour(10, 20, 30).Polyline({0, 0, 1, 1}).Close();
    const struct {
        const Bytes& bytes;
        CGMColour colour;
    } cases[] = {{narrow, {127, 127, 127}}, {wide, {255, 127, 0}}, {plain, {10, 20, 30}}};
    for (const auto& c : cases) {
        RecordingReader reader;
        ASSERT_TRUE(reader.Read(c.bytes.data(), c.bytes.size()));
        ASSERT_EQ(reader.calls.size(), 1u);
        EXPECT_EQ(reader.calls[0].colour, c.colour);
    }
}

// Attributes carry over from one polygon to the next, so the order of the chain matters: the edge
// made visible for the third polygon, for example, is still visible for those after it.
TEST(CGMReader, PolygonAttributesFollowTheInteriorStyle) {
    // Default extent 0..32767: maxExtent / 1000 = 32.
    const Bytes bytes = Cgm().Open().FillColour(200, 0, 0).EdgeColour(0, 0, 200)
                            .InteriorStyle(0).Polygon({0, 0, 4, 0, 4, 4})                       // hollow
                            .InteriorStyle(1).Polygon({0, 0, 4, 0, 4, 4})                       // solid, no edge
                            .EdgeVisibility(1).E(5, 28, Shorts({7})).Polygon({0, 0, 4, 0, 4, 4}) // absolute edge
                            .E(5, 25, Shorts({4})).InteriorStyle(2).Polygon({0, 0, 4, 0, 4, 4}) // pattern
                            .E(5, 24, Shorts({6})).InteriorStyle(3).Polygon({0, 0, 4, 0, 4, 4}) // hatch
                            .InteriorStyle(4).Polygon({0, 0, 4, 0, 4, 4})                       // empty
                            .Close();
    RecordingReader reader;
    ASSERT_TRUE(reader.Read(bytes.data(), bytes.size()));
    // Six calls for six polygons: the hook is called for the empty style as well, and it is left
    // to the drawing class to paint nothing.
    ASSERT_EQ(reader.calls.size(), 6u);
    const CGMColour red{200, 0, 0};
    const CGMColour blue{0, 0, 200};
    // Hollow: the outline takes the fill colour; the body's default edge width
    // is 1 in scaled mode.
    EXPECT_EQ(reader.calls[0].fillParameter, 0);
    EXPECT_EQ(reader.calls[0].outline, red);
    // Edge visibility has not been turned on yet, and the solid polygon below gets width 0 for
    // that reason. A hollow polygon keeps its outline regardless.
    EXPECT_EQ(reader.calls[0].width, 1);
    EXPECT_EQ(reader.calls[1].fillParameter, 1);
    // The edge colour is passed even while the edge is invisible; only the width of 0 says that no
    // edge is wanted.
    EXPECT_EQ(reader.calls[1].outline, blue);
    EXPECT_EQ(reader.calls[1].width, 0); // edge not visible
    EXPECT_EQ(reader.calls[2].width, 7); // EDGE WIDTH of 2 bytes switched the mode to absolute
    EXPECT_EQ(reader.calls[3].fillParameter, 5); // pattern index stored plus one
    EXPECT_EQ(reader.calls[4].fillParameter, 6); // hatch index
    EXPECT_EQ(reader.calls[5].fillParameter, 0); // empty
}

TEST(CGMReader, KeepsTheDescriptionAndWidths) {
    // A first byte of 255 announces a long string, whose length follows as a 16-bit word. The
    // parameters come to 1 + 2 + 300 = 303 bytes, too many for a short-form element.
    Bytes longText = {255};
    const Bytes count = Shorts({300});
    longText.insert(longText.end(), count.begin(), count.end());
    longText.insert(longText.end(), 300, 'x');
    Bytes element = Shorts({(1 << 12) | (2 << 5) | 31, static_cast<int32_t>(longText.size())});
    element.insert(element.end(), longText.begin(), longText.end());
    element.push_back(0); // the partition's pad byte
    // Element (2, 3) with value 0 makes line widths absolute. Without it the LINE WIDTH of 9 would
    // be refused as scaled.
    const Bytes bytes = Cgm().E(0, 1).Raw(element).E(0, 3).E(2, 3, Shorts({0})).E(0, 4).E(5, 3, Shorts({9}))
                            .E(5, 15, Shorts({44})).Close();
    RecordingReader reader;
    ASSERT_TRUE(reader.Read(bytes.data(), bytes.size()));
    // Of the 300 characters the first 255 are kept; the rest are dropped without failing the read.
    EXPECT_EQ(std::string(reader.Description()), std::string(255, 'x'));
    EXPECT_EQ(reader.LineWidth(), 9);
    EXPECT_EQ(reader.CharacterHeight(), 44);
}

// Bounds run over the points of both primitives: x from -5 in the polyline to 100 in the polygon,
// y from 0 to 90. The point count is the largest of any one primitive, 4 here, not the total of 6.
TEST(CGMParser, MeasuresAllPoints) {
    const Bytes bytes = Cgm().Open().Polyline({10, 20, -5, 40}).Polygon({0, 0, 100, 3, 7, 90, 8, 8}).Close();
    CGMParser parser;
    ASSERT_TRUE(parser.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(parser.Bounds().x1, -5);
    EXPECT_EQ(parser.Bounds().y1, 0);
    EXPECT_EQ(parser.Bounds().x2, 100);
    EXPECT_EQ(parser.Bounds().y2, 90);
    EXPECT_EQ(parser.MaxPointCount(), 4);

    // A first point at the origin counts like any other.
    CGMParser origin;
    // If the parser took (0, 0) to mean that no point had been seen yet, the box would start at
    // the second point and x1 would be 100, y1 10.
    const Bytes fromOrigin = Cgm().Open().Polygon({0, 0, 100, 10, 100, 100}).Close();
    ASSERT_TRUE(origin.Parse(fromOrigin.data(), fromOrigin.size()));
    EXPECT_EQ(origin.Bounds().x1, 0);
    EXPECT_EQ(origin.Bounds().y1, 0);

    CGMParser empty;
    const Bytes none = Cgm().Open().Close();
    ASSERT_TRUE(empty.Parse(none.data(), none.size()));
    // The four values are or-ed together, so the result is 0 only if each of them is 0.
    EXPECT_EQ(empty.Bounds().x1 | empty.Bounds().y1 | empty.Bounds().x2 | empty.Bounds().y2, 0);
    EXPECT_EQ(empty.MaxPointCount(), 0);
}

// The centre of 10..30 by 20..60 is (20, 40). The file's own extent, (0, 0) to (1, 1), would put
// it near the origin, so the result shows that the preset extent is the one used.
TEST(CGMReader, VdcExtentGivesTheCentreOfThePresetExtent) {
    const Bytes bytes = Cgm().E(0, 1).E(0, 3).E(2, 6, Shorts({0, 0, 1, 1})).E(0, 4).Close();
    RecordingReader reader;
    reader.SetVDCExtent(CGMExtent{10, 20, 30, 60});
    ASSERT_TRUE(reader.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.ExtentCentre().x, 20);
    EXPECT_EQ(reader.ExtentCentre().y, 40);
}

} // namespace
} // namespace tavik
