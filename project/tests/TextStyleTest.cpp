#include "project/TextStyle.h"

#include "engine/MMScriptFile.h"
#include "project/tests/ScriptTableFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripttable::Rows;
using scripttable::ScriptTableTest;

TEST(TextStyleNames, ColourAndJustificationNames) {
    const std::pair<int32_t, const char*> colours[] = {
        {0, "eColor1"}, {1, "eColor2"}, {10, "eColor11"}, {11, "eColor12"}, {12, "eColor1"}, {-1, "eColor1"}};
    for (const auto& [index, name] : colours) EXPECT_STREQ(ColorIndexName(index), name) << index;
    const std::pair<int32_t, const char*> justifications[] = {
        {0, "eJustifyLeft"}, {1, "eJustifyCenter"}, {2, "eJustifyRight"}, {7, "eJustifyRight"}, {-1, "eJustifyRight"}};
    for (const auto& [value, name] : justifications) EXPECT_STREQ(JustifyName(value), name) << value;
    EXPECT_EQ(NormalizeJustification(1), 1);
    EXPECT_EQ(NormalizeJustification(-5), 2);
}

TEST(TextStyleNames, IndexOfLooksAtRedGreenAndBlueOnly) {
    ColorTable table;
    table.Append(MMRGB::MMRGBFromValues(255, 0, 0));
    table.Append(MMRGB::MMRGBFromValues(0, 0, 255));
    table.Append(MMRGB::MMRGBFromValues(0, 0, 255));
    MMColor blue = MMColor::MMColorFromRGB(0, 0, 255);
    EXPECT_EQ(table.IndexOf(blue), 1) << "the first entry that matches";
    blue.fIndex = 3; // a palette index does not take part
    EXPECT_EQ(table.IndexOf(blue), 1);
    EXPECT_STREQ(table.ColorName(blue), "eColor2");
    EXPECT_EQ(table.IndexOf(MMColor::MMColorFromRGB(1, 2, 3)), 0) << "a colour not in the table";
    EXPECT_TRUE(table.ColorAt(0) == MMColor::MMColorFromRGB(255, 0, 0));
    EXPECT_TRUE(table.ColorAt(3) == MMColor::MMColorFromRGB(0, 0, 0)) << "outside the table: black";
    EXPECT_TRUE(table.ColorAt(-1) == MMColor::MMColorFromRGB(0, 0, 0));
}

class TextStyleTableTest : public ScriptTableTest {};

TEST_F(TextStyleTableTest, ColourTableTakesTheTagZeroRowsInOrderThroughTheSettings) {
    // 0: settings (row 0 names table 2 at byte 16: relative reference 3 =
    // entry 2); 1: a settings table naming nothing; 2: the colours, with a
    // row of another tag among them and a narrow last row.
    std::vector<uint16_t> settings(10, 0);
    settings[8] = 3;
    OpenTables({
        scripttable::Table{20, settings, ""},
        scripttable::Table{20, std::vector<uint16_t>(10, 0), ""},
        Rows(8).Row(0, {10, 20, 30}).Row(4, {1, 1, 1}).Row(0, {0x1FF, 0, 256}).Row(0, {7, 8, 9}).Done(),
    });
    const ColorTable colours = ColorTable::FromSettings(MMScriptTable(TableID(0)));
    ASSERT_EQ(colours.Count(), 3);
    EXPECT_TRUE(colours.ColorAt(0) == MMColor::MMColorFromRGB(10, 20, 30));
    EXPECT_TRUE(colours.ColorAt(1) == MMColor::MMColorFromRGB(0xFF, 0, 0));
    EXPECT_TRUE(colours.ColorAt(2) == MMColor::MMColorFromRGB(7, 8, 9));
    EXPECT_EQ(ColorTable::FromSettings(MMScriptTable(TableID(1))).Count(), 0);
    EXPECT_EQ(ColorTable::FromSettings(MMScriptTable()).Count(), 0);
}

TEST_F(TextStyleTableTest, StyleTableRowZeroGivesTheStyle) {
    // Row 0 of a 22-byte style table: face text at 0, size int32 at 4, bold
    // 8, italic 10, underline 12, justification int32 at 14, colour index
    // int32 at 18.
    const std::string text = std::string("Comic\0", 6);
    const std::vector<uint16_t> row = {0, 0, 28, 0, 1, 0, 1, 1, 0, 2, 0};
    const std::vector<uint16_t> huge = {0, 0, 0xFFFF, 0x7F, 0, 0, 0, 9, 0, 40, 0};
    OpenTables({
        scripttable::Table{22, row, text},
        scripttable::Table{22, huge, ""},
        scripttable::Table{22, {}, "x"},
    });
    ColorTable colours;
    colours.Append(MMRGB::MMRGBFromValues(1, 1, 1));
    colours.Append(MMRGB::MMRGBFromValues(2, 2, 2));
    colours.Append(MMRGB::MMRGBFromValues(200, 100, 50));

    StyleInfo style;
    ASSERT_TRUE(StyleInfoFromStyleTable(MMScriptTable(TableID(0)), colours, style));
    EXPECT_STREQ(style.fFace, "Comic");
    EXPECT_EQ(style.fSize, 28);
    EXPECT_EQ(style.fBold, 1);
    EXPECT_EQ(style.fItalic, 0);
    EXPECT_EQ(style.fUnderline, 1);
    EXPECT_EQ(style.fJustification, 1);
    EXPECT_TRUE(style.fColour == MMColor::MMColorFromRGB(200, 100, 50));

    // A size beyond int16 is clamped, justification 9 is right, a colour
    // index outside the table is black, a text offset outside the string
    // area reads "".
    StyleInfo clamped;
    ASSERT_TRUE(StyleInfoFromStyleTable(MMScriptTable(TableID(1)), colours, clamped));
    EXPECT_EQ(clamped.fSize, INT16_MAX);
    EXPECT_EQ(clamped.fJustification, 2);
    EXPECT_TRUE(clamped.fColour == MMColor::MMColorFromRGB(0, 0, 0));
    EXPECT_STREQ(clamped.fFace, "");

    // No row 0: refused, the style unchanged.
    StyleInfo untouched = style;
    EXPECT_FALSE(StyleInfoFromStyleTable(MMScriptTable(TableID(2)), colours, untouched));
    EXPECT_TRUE(untouched.Equals(style));
}

} // namespace
