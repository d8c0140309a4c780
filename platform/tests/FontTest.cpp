#include "platform/Font.h"

#include "platform/CodePage.h"
#include "platform/tests/MachineNeeds.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// These tests make no GuiSession: the first Font makes the headless Qt
// application itself (see main).

namespace {

using namespace plat;

FontDescription DejaVu(int32_t height = 20) {
    FontDescription d;
    d.face = "DejaVu Sans";
    d.characterHeight = height;
    return d;
}

TEST(Font, WorksWithoutAGuiSession) {
    // The first Font in a process without a Qt application makes a headless
    // one: no display is needed.
    EXPECT_GT(Font(DejaVu()).TextWidth("x"), 0);
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

TEST(Font, DataFacesResolveToInstalledFaces) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    // The metric-compatible faces the system's configuration names for them.
    const struct {
        const char* face;
        const char* expected; // null: any installed face but the one asked for
    } cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"MS Sans Serif", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        FontDescription d = DejaVu();
        d.face = c.face;
        const std::string resolved = Font(d).ResolvedFace();
        if (c.expected != nullptr)
            EXPECT_EQ(resolved, c.expected);
        else
            EXPECT_TRUE(!resolved.empty() && resolved != c.face) << resolved;
    }
}

TEST(Font, DescriptionIsNormalised) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    FontDescription d = DejaVu(0);
    d.weight = 5000;
    d.escapement = 3700;
    const Font font(d);
    EXPECT_EQ(font.Description().characterHeight, kDefaultCharacterHeight);
    EXPECT_EQ(font.Description().weight, 1000);
    EXPECT_EQ(font.Description().escapement, 100);
    d.weight = 0;
    EXPECT_EQ(Font(d).Description().weight, kFontWeightNormal);
}

TEST(Font, MetricsOfDejaVuSansAt20PixelsAreInRange) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const TextMetrics m = Font(DejaVu(20)).Metrics();
    EXPECT_GE(m.ascent, 17);
    EXPECT_LE(m.ascent, 20);
    EXPECT_GE(m.descent, 4);
    EXPECT_LE(m.descent, 6);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(m.internalLeading, m.height - 20);
    EXPECT_GE(m.internalLeading, 2);
    EXPECT_LE(m.internalLeading, 6);
    EXPECT_GE(m.externalLeading, 0);
    EXPECT_LE(m.externalLeading, 3);
    EXPECT_GE(m.averageCharWidth, 8);
    EXPECT_LE(m.averageCharWidth, 13);
    EXPECT_GE(m.maxCharWidth, m.averageCharWidth);
    EXPECT_EQ(m.overhang, 0);

    // Twice the height, about twice the metrics.
    const TextMetrics big = Font(DejaVu(40)).Metrics();
    EXPECT_NEAR(big.ascent, 2 * m.ascent, 2);
    EXPECT_NEAR(big.descent, 2 * m.descent, 2);
}

TEST(Font, TextWidthIsTheSumOfTheCharacterWidths) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const Font font(DejaVu());
    int32_t widths[256] = {};
    ASSERT_TRUE(font.CharWidths(0, 255, widths));
    EXPECT_EQ(font.TextWidth(""), 0);
    for (const std::string text : {"a", "ab", "Hello, world", "WWiill", "caf\xE9 \x80"}) {
        int32_t sum = 0;
        for (unsigned char c : text) sum += widths[c];
        EXPECT_EQ(font.TextWidth(text), sum) << text;
    }
    EXPECT_GT(widths['W'], widths['i']);
    EXPECT_GT(widths[0xE9], 0) << "code page 1252: e acute";

    // A part of the table lands at the start of the buffer.
    int32_t part[2] = {-1, -1};
    ASSERT_TRUE(font.CharWidths('a', 'b', part));
    EXPECT_EQ(part[0], widths['a']);
    EXPECT_EQ(part[1], widths['b']);
    // Ranges outside single bytes, or reversed, are refused untouched.
    EXPECT_FALSE(font.CharWidths('b', 'a', part));
    EXPECT_FALSE(font.CharWidths(0, 256, widths));
    EXPECT_FALSE(font.CharWidths(0, 1, nullptr));
    EXPECT_EQ(part[0], widths['a']);
}

TEST(Font, AbcWidthsSumToTheAdvance) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    for (bool italic : {false, true}) {
        FontDescription d = DejaVu(40);
        d.italic = italic;
        const Font font(d);
        int32_t widths[256] = {};
        ASSERT_TRUE(font.CharWidths(0, 255, widths));
        for (unsigned char c : std::string("AjfgW. ")) {
            SCOPED_TRACE(std::string(1, static_cast<char>(c)) + (italic ? " italic" : ""));
            AbcWidths abc;
            ASSERT_TRUE(font.CharAbcWidths(std::string(1, static_cast<char>(c)), abc));
            EXPECT_EQ(abc.a + abc.b + abc.c, widths[c]);
            EXPECT_GE(abc.b, 0);
        }
    }
    const Font upright(DejaVu(40));
    AbcWidths abc;
    ASSERT_TRUE(upright.CharAbcWidths("W", abc));
    EXPECT_GT(abc.b, 20) << "the ink of a wide letter";
    ASSERT_TRUE(upright.CharAbcWidths(" ", abc));
    EXPECT_EQ(abc.b, 0) << "a blank has no ink";
    EXPECT_FALSE(upright.CharAbcWidths("", abc));

    // A leaning letter reaches past its advance on the right.
    FontDescription d = DejaVu(40);
    d.italic = true;
    ASSERT_TRUE(Font(d).CharAbcWidths("f", abc));
    EXPECT_LT(abc.c, 0);
}

TEST(Font, OutlineOfOIsTwoContoursOfQuadraticCurves) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const Font font(DejaVu(20));
    GlyphOutline outline;
    ASSERT_TRUE(font.Outline("O", outline));
    ASSERT_EQ(outline.contours.size(), 2u) << "outer and inner ring";
    int32_t widths[1] = {};
    ASSERT_TRUE(font.CharWidths('O', 'O', widths));
    EXPECT_EQ(outline.advance, widths[0]);

    const int32_t height = font.Metrics().ascent * 65536;
    for (const OutlineContour& contour : outline.contours) {
        size_t curves = 0;
        for (const OutlineRecord& record : contour.records) {
            ASSERT_FALSE(record.points.empty());
            if (record.kind == OutlineRecord::Kind::kQuadratic) {
                ++curves;
                EXPECT_GE(record.points.size(), 2u);
            }
            for (const FixedPoint& p : record.points) {
                // Above the baseline (y points up) and within the cell.
                EXPECT_GE(p.y, -65536);
                EXPECT_LE(p.y, height);
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x, widths[0] * 65536);
            }
        }
        EXPECT_GT(curves, 0u);
        EXPECT_GT(contour.start.y, 0);
    }

    // A straight letter has lines only; a blank has no contour.
    ASSERT_TRUE(font.Outline("l", outline));
    ASSERT_FALSE(outline.contours.empty());
    for (const OutlineContour& contour : outline.contours)
        for (const OutlineRecord& record : contour.records) EXPECT_EQ(record.kind, OutlineRecord::Kind::kLine);
    ASSERT_TRUE(font.Outline(" ", outline));
    EXPECT_TRUE(outline.contours.empty());
    EXPECT_GT(outline.advance, 0);
    EXPECT_FALSE(font.Outline("", outline));
}

TEST(Font, DoubleByteCharactersMeasureAsOne) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    ASSERT_TRUE(SetActiveCodePage(kCodePageJapanese));
    const Font font(DejaVu(20));
    // Hiragana A: one character of two bytes, from a face that has it.
    const std::string a = "\x82\xA0";
    const int32_t width = font.TextWidth(a);
    EXPECT_GT(width, 10);
    EXPECT_EQ(font.TextWidth(a + a), 2 * width);
    AbcWidths abc;
    ASSERT_TRUE(font.CharAbcWidths(a + "x", abc));
    EXPECT_EQ(abc.a + abc.b + abc.c, width);
    // A lead byte without its second byte is one unknown character.
    EXPECT_GE(font.TextWidth("\x82"), 0);
    ASSERT_TRUE(SetActiveCodePage(kCodePageWestern));
}

} // namespace

// The headless application that the first Font made is ended after the
// tests, so that the font configuration frees what it holds before the
// leak check at exit.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete QCoreApplication::instance();
    return result;
}
