/*
 * Checks the RTF reader and writer by building rich text in memory, writing it, reading it back
 * and comparing, and by reading RTF strings whose expected paragraphs, runs and formats are
 * spelled out. Foreign and damaged input is also read, written and read again, which must change
 * nothing. The last tests cover the helpers that limit, merge and name formats. Text bytes and
 * face names depend on the active code page, shared state that a test sets before using them and
 * the fixture restores.
 */
#include "platform/Rtf.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Heights are in twentieths of a point, while \fs counts half points, so \fs28 is 280 here. In
// pitchAndFamily the low four bits hold the \fprq pitch and the high four the family:
// \froman\fprq2 gives 0x12.
plat::CharFormat Format(const char* face, int32_t height, uint32_t effects, plat::ColourValue colour = 0,
                        uint8_t charSet = 0, uint8_t pitchAndFamily = 0) {
    plat::CharFormat format;
    format.mask = plat::kCharMaskAll;
    format.effects = effects;
    format.height = height;
    format.textColour = colour;
    format.charSet = charSet;
    format.pitchAndFamily = pitchAndFamily;
    plat::SetFaceName(format, face);
    return format;
}

// The start indent is that of the first line, and the offset is how far later lines stand from it.
// RTF counts the other way round, with \li for the later lines and \fi for the first line relative
// to them.
plat::ParaFormat Para(uint16_t alignment, int32_t start = 0, int32_t right = 0, int32_t offset = 0) {
    plat::ParaFormat format;
    format.mask = plat::kParaMaskAll;
    format.alignment = alignment;
    format.startIndent = start;
    format.rightIndent = right;
    format.offset = offset;
    return format;
}

constexpr uint32_t kAuto = plat::kEffectAutoColour;

// Joins the runs, so text can be checked without regard to where formats split it.
std::string TextOf(const plat::RichParagraph& paragraph) {
    std::string text;
    for (const plat::RichRun& run : paragraph.runs) text += run.text;
    return text;
}

// Read, write, read: the second reading gives the same rich text.
void ExpectStable(const std::string& data) {
    plat::RichText first;
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(plat::ReadRtf(data, first));
    ASSERT_FALSE(first.paragraphs.empty());
    plat::RichText second;
    // The written bytes are not compared with the input, since the same content can be spelled in
    // several ways in RTF.
    ASSERT_TRUE(plat::ReadRtf(plat::WriteRtf(first), second));
    EXPECT_EQ(first, second);
}

class RtfTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that chose code page 932 cannot pass it on to
    // the next one.
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }
};

TEST_F(RtfTest, WhatTheControlHoldsComesBackUnchanged) {
    const plat::CharFormat arial = Format("Arial", 200, kAuto, 0, 0, 0x22);
    const plat::CharFormat redBold =
        Format("Times New Roman", 280, plat::kEffectBold, plat::RgbColour(255, 0, 0), 0, 0x12);
    const plat::CharFormat blueAll =
        Format("Courier New", 90, plat::kEffectItalic | plat::kEffectUnderline | plat::kEffectProtected,
               plat::RgbColour(0, 0, 255), 2, 0x31);
    // Explicit black has the same colour value, 0, as automatic colour; only the missing kAuto bit
    // tells them apart, and it must survive the round trip.
    const plat::CharFormat black = Format("", 32760, plat::kEffectProtected, plat::RgbColour(0, 0, 0));
    plat::RichText text;
    text.paragraphs.push_back({Para(plat::kAlignCenter, 720, 360, -360), arial,
                               {{arial, "Plain "},
                                {redBold, "bold \\ {braces} \tand; tab"},
                                {blueAll, "\xe9t\xe9 \x80"}}});
    text.paragraphs.push_back({Para(plat::kAlignLeft), redBold, {}}); // empty, with its own mark
    // The mark is black although the last run is Arial, so a mark cannot be taken from the run
    // before it. The two spaces at the end must also survive.
    text.paragraphs.push_back({Para(plat::kAlignRight, 0, 0, 1440), black,
                               {{black, "control \x01\x1f\x7f bytes"}, {arial, "A  "}}});
    text.paragraphs.push_back({Para(plat::kAlignLeft, -100), blueAll, {}}); // an empty last paragraph

    const std::string rtf = plat::WriteRtf(text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << rtf;
    for (char c : rtf) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "only printable ASCII";
    plat::RichText back;
    ASSERT_TRUE(plat::ReadRtf(rtf, back));
    EXPECT_EQ(back, text) << rtf;
}

TEST_F(RtfTest, DoubleByteTextKeepsItsTrailBytes) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Trail bytes 0x5C, 0x7B and 0x7D read as \ { } in ASCII.
    const std::string japanese = "\x95\x5c\x8e\x7b\x83\x7d A\x82\xa0"s;
    // The face name has double-byte characters too, so the font table is tested along with the
    // text.
    const plat::CharFormat gothic = Format("\x82\x6c\x82\x72 Gothic", 200, kAuto, 0, 128);
    plat::RichText text;
    text.paragraphs.push_back({Para(plat::kAlignLeft), gothic, {{gothic, japanese}}});
    const std::string rtf = plat::WriteRtf(text);
    EXPECT_NE(rtf.find("\\ansicpg932"), std::string::npos);
    EXPECT_NE(rtf.find("\\'95\\'5c"), std::string::npos) << "both bytes escaped: " << rtf;
    plat::RichText back;
    ASSERT_TRUE(plat::ReadRtf(rtf, back));
    EXPECT_EQ(back, text);
}

TEST_F(RtfTest, HandWrittenFileWithTablesAndEscapesReadsRight) {
    // The colour table's empty first entry is number 0, so \cf1 is red and \cf2 blue. The last
    // paragraph has no \par; the end of the document closes it.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Some writer;}{\\info{\\title ignored}}"
        "\\pard\\qc\\li1440\\fi-720\\plain\\f1\\fs28\\cf1\\b Caf\\'e9 \\cf2\\i bleu\\par\r\n"
        "\\pard\\plain\\f0\\fs20 \\'80 fin\\ul  under\\ulnone\\tab x\\protect p}";
    plat::RichText text;
    ASSERT_TRUE(plat::ReadRtf(rtf, text));
    ASSERT_EQ(text.paragraphs.size(), 2u);

    const plat::RichParagraph& first = text.paragraphs[0];
    EXPECT_EQ(first.format, Para(plat::kAlignCenter, 720, 0, 720));
    // \cf2 and \i both come before any new text, so together they start one run, not two.
    ASSERT_EQ(first.runs.size(), 2u);
    EXPECT_EQ(first.runs[0].text, "Caf\xe9 ");
    EXPECT_EQ(first.runs[0].format,
              Format("Times New Roman", 280, plat::kEffectBold, plat::RgbColour(255, 0, 0), 0, 0x12));
    EXPECT_EQ(first.runs[1].text, "bleu");
    EXPECT_EQ(first.runs[1].format, Format("Times New Roman", 280, plat::kEffectBold | plat::kEffectItalic,
                                           plat::RgbColour(0, 0, 255), 0, 0x12));

    const plat::RichParagraph& second = text.paragraphs[1];
    EXPECT_EQ(second.format, Para(plat::kAlignLeft));
    EXPECT_EQ(TextOf(second), "\x80 fin under\txp");
    ASSERT_EQ(second.runs.size(), 4u);
    // \plain has dropped the bold, italic and blue of the paragraph before. The font entry names
    // no pitch, so only the family part, 0x20, is set.
    EXPECT_EQ(second.runs[0].format, Format("Arial", 200, kAuto, 0, 0, 0x20));
    EXPECT_EQ(second.runs[1].text, " under") << "one space ends the control word, the next is text";
    EXPECT_EQ(second.runs[1].format.effects, kAuto | plat::kEffectUnderline);
    EXPECT_EQ(second.runs[2].text, "\tx");
    EXPECT_EQ(second.runs[3].format.effects, kAuto | plat::kEffectProtected);
    EXPECT_EQ(second.mark, second.runs[3].format) << "the state at the end is the last paragraph's mark";
    ExpectStable(rtf);
}

TEST_F(RtfTest, ReaderOfOtherWritersSkipsWhatItDoesNotShow) {
    const struct {
        const char* name;
        std::string rtf;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"unicode with fallback", "{\\rtf1\\uc1 a\\u8364?b\\uc2\\u233xyc\\u-3913?}", {"a\x80" "b\xe9" "c?"}},
        {"a surrogate pair becomes one replacement", "{\\rtf1 x\\u-10179?\\u-8704?y}", {"x?y"}},
        {"binary data is skipped", "{\\rtf1 a\\bin3 {}\\}", {"a"}},
        {"skipped destinations", "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\*\\unknown{x}y}{\\header h}t}", {"t"}},
        {"line and paragraph breaks", "{\\rtf1 a\\line b\\\r\nc\\par}", {"a", "b", "c", ""}},
        {"special characters", "{\\rtf1 \\lquote x\\rquote\\~\\_\\-}", {"\x91x\x92\xa0-"}},
        {"text after the document is ignored", "{\\rtf1 in} out", {"in"}},
        {"a bad escape is left as it stands", "{\\rtf1 \\'zz\\'4}", {"zz4"}},
        {"unknown font and colour numbers", "{\\rtf1{\\fonttbl{\\f3 X;}}\\f9\\cf7 z}", {"z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::RichText text;
        ASSERT_TRUE(plat::ReadRtf(c.rtf, text));
        std::vector<std::string> paragraphs;
        for (const plat::RichParagraph& p : text.paragraphs) paragraphs.push_back(TextOf(p));
        EXPECT_EQ(paragraphs, c.paragraphs);
        ExpectStable(c.rtf);
    }
    // A font number without a table entry takes the default font's face.
    plat::RichText text;
    // \deff3 comes before the font table, so the reader can look up the default face only after
    // the table is read.
    ASSERT_TRUE(plat::ReadRtf("{\\rtf1\\deff3{\\fonttbl{\\f3\\fswiss Helv;}}\\f9 z}", text));
    EXPECT_STREQ(text.paragraphs[0].runs[0].format.faceName, "Helv");
}

TEST_F(RtfTest, DamagedDataGivesUsableTextAndNeverMore) {
    plat::RichText text;
    EXPECT_FALSE(plat::ReadRtf("plain words", text));
    EXPECT_TRUE(text.paragraphs.empty());
    EXPECT_FALSE(plat::ReadRtf("", text));
    // Cut off inside the signature, this is refused, whereas a bare "{\rtf1" in the list below is
    // accepted.
    EXPECT_FALSE(plat::ReadRtf("{\\rt", text));

    // Recursing once per brace could exhaust the stack. The text before the braces is kept and the
    // read still succeeds.
    const std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "hidden";
    ASSERT_TRUE(plat::ReadRtf(deep, text));
    ASSERT_EQ(text.paragraphs.size(), 1u);
    EXPECT_EQ(TextOf(text.paragraphs[0]), "a") << "reading stops where groups nest too deep";

    // ExpectStable demands a successful read with at least one paragraph, even where no text
    // remains. The s suffix keeps the NUL bytes, which would otherwise end the string.
    const std::string cases[] = {
        "{\\rtf1",
        "{\\rtf1 \\",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'4",
        "{\\rtf1 }}}}}",
        "{\\rtf1 \\fs99999999999999999999 big\\fs-5 small\\li-99999999999 x\\cf-3 y}",
        "{\\rtf1 \\bin99999999999 x}",
        "{\\rtf1{\\fonttbl{\\f0 " + std::string(5000, 'n') + "}}\\f0 t}",
        "{\\rtf1{\\colortbl" + std::string(10000, ';') + "}\\cf9999 t}",
        "{\\rtf1 " + std::string(100, '\\') + "}",
        "{\\rtf1 \\" + std::string(1000, 'w') + "12345678901234567890 t}",
        "{\\rtf1 \0\0\0 x}"s,
        "{\\rtf1\\uc99999 \\u65 abcdef}",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(data.substr(0, 60));
        ExpectStable(data);
    }
    ASSERT_TRUE(plat::ReadRtf("{\\rtf1{\\fonttbl{\\f0 " + std::string(5000, 'n') + ";}}\\f0 t}", text));
    EXPECT_EQ(std::string(text.paragraphs[0].runs[0].format.faceName), std::string(31, 'n'));
    // Out-of-range sizes are clamped, not ignored; the two limits differ, so "a" and "b" stay
    // separate runs.
    ASSERT_TRUE(plat::ReadRtf("{\\rtf1 \\fs99999999 a\\fs0 b}", text));
    EXPECT_EQ(text.paragraphs[0].runs[0].format.height, plat::kMaxCharHeight);
    EXPECT_EQ(text.paragraphs[0].runs[1].format.height, plat::kMinCharHeight);
}

TEST_F(RtfTest, HeldFormatsAreWhatRtfCanState) {
    // Height 247 is 24.7 half points, which rounds to 25 and so to 250.
    plat::CharFormat format = Format("Arial", 247, plat::kEffectBold | 0x100 | 0x8, 0x01123456, 7, 0x97);
    const plat::CharFormat held = plat::HeldCharFormat(format);
    EXPECT_EQ(held.height, 250) << "whole half points";
    EXPECT_EQ(held.effects, plat::kEffectBold) << "only the effects held";
    EXPECT_EQ(held.textColour, 0x123456u) << "the RGB part";
    EXPECT_EQ(held.pitchAndFamily, 0x00) << "family 9 and pitch 7 are none RTF names";
    format.effects = kAuto;
    EXPECT_EQ(plat::HeldCharFormat(format).textColour, 0u) << "an automatic colour has no value";
    // Alignment 9 is unknown and falls back to left; both indents are clamped, each on its own
    // side of zero.
    plat::ParaFormat para = Para(9, plat::kMaxIndent + 5, -plat::kMaxIndent - 5);
    EXPECT_EQ(plat::HeldParaFormat(para), Para(plat::kAlignLeft, plat::kMaxIndent, -plat::kMaxIndent));

    // Merging writes only what the mask names.
    plat::CharFormat change;
    change.mask = plat::kCharMaskItalic | plat::kCharMaskColour;
    // Bold is set here but not named in the mask, so it must not reach the result.
    change.effects = plat::kEffectItalic | plat::kEffectBold;
    change.textColour = plat::RgbColour(1, 2, 3);
    const plat::CharFormat merged = plat::MergeCharFormat(Format("Arial", 200, kAuto | plat::kEffectUnderline), change);
    // The colour mask also governs the automatic colour bit: the change lacks it, so kAuto goes,
    // while underline, outside the mask, stays.
    EXPECT_EQ(merged.effects, plat::kEffectItalic | plat::kEffectUnderline);
    EXPECT_EQ(merged.textColour, plat::RgbColour(1, 2, 3));
    EXPECT_STREQ(merged.faceName, "Arial");
}

TEST_F(RtfTest, FaceNamesHoldThirtyOneBytesWithoutCuttingACharacter) {
    plat::CharFormat format;
    const std::string exact(31, 'x');
    plat::SetFaceName(format, exact);
    EXPECT_EQ(std::string(format.faceName), exact);
    plat::SetFaceName(format, exact + "yz");
    EXPECT_EQ(std::string(format.faceName), exact);
    // Set over a longer name, so leftover x bytes would show. The explicit length below reads the
    // whole array, 5 + 27 = 32 bytes, past the first NUL.
    plat::SetFaceName(format, "short");
    EXPECT_EQ(std::string(format.faceName, plat::kFaceNameCapacity), "short" + std::string(27, '\0'))
        << "zero-filled behind the name";
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // 30 + 2 bytes exceed the 31 available. Cutting at 31 would leave the lead byte 0x82 alone, so
    // the whole character is dropped.
    plat::SetFaceName(format, std::string(30, 'x') + "\x82\xa0");
    EXPECT_EQ(std::string(format.faceName), std::string(30, 'x')) << "the double-byte character does not fit";
}

} // namespace
