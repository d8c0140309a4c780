/*
 * Exercises a parser that reads a text file line by line and hands out numbers, words, delimiters
 * and quoted texts. Each test writes a small file into a temporary folder, opens a parser on it
 * and pulls tokens in file order, since each read continues where the previous one stopped.
 * Results are checked in three ways: the return value, the output argument, which is set on many
 * failures too, and LastReport, which stays null when nothing was reported.
 */
#include "foundation/TextParser.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class TextParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/textparser-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        ASSERT_TRUE(fDirectory.Set(fFolder.c_str()));
    }
    void TearDown() override {
        // The active code page is not part of the fixture, so a test that switches it would affect
        // later ones. Resetting it here also covers a test that an assertion ended early.
        plat::SetActiveCodePage(plat::kCodePageWestern);
        std::filesystem::remove_all(fFolder);
    }
    void Write(const char* name, const std::string& bytes) {
        // Binary mode keeps carriage returns and double-byte characters as given. The stream
        // closes on return, so a parser opened afterwards sees the whole file, and a second call
        // with the same name replaces the content.
        std::ofstream out(fFolder + "/" + name, std::ios::binary);
        out << bytes;
    }
    std::string fFolder;
    UUDirectory fDirectory;
};

TEST_F(TextParserTest, HandsOutTokensAcrossLinesAndComments) {
    Write("t.txt", "  // a comment line\n"
                   "157 , \"text // not a comment\" // a comment\r\n"
                   "\tword_1 x9\n"
                   "\n"
                   "  0\"last\"");
    // No ReadLine is needed before the first token: the token reads fetch lines themselves,
    // passing over comment lines and empty ones.
    TextParser p(fDirectory, "t.txt");
    ASSERT_TRUE(p.IsOpen());
    uint32_t n = 99;
    char buffer[64];
    EXPECT_TRUE(p.ReadNumber(n));
    EXPECT_EQ(n, 157u);
    EXPECT_TRUE(p.ExpectDelimiter(','));
    EXPECT_TRUE(p.ReadQuoted('"', buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "text // not a comment");
    EXPECT_TRUE(p.ReadWord(buffer, sizeof buffer)) << "the comment and the carriage return are white space";
    EXPECT_STREQ(buffer, "word_1");
    EXPECT_TRUE(p.ReadWord(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "x9");
    EXPECT_TRUE(p.ReadNumber(n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(p.ReadQuoted('"', buffer, sizeof buffer)) << "the text may follow the number at once";
    EXPECT_STREQ(buffer, "last");
    EXPECT_TRUE(p.AtEndOfFile()) << "a last line without a line feed is read whole";
    EXPECT_FALSE(p.SkipSpace());
    char c;
    EXPECT_FALSE(p.NextChar(c));
    EXPECT_EQ(p.LastReport(), nullptr);
}

TEST_F(TextParserTest, LinesAreCutAt1024Characters) {
    // The file comes back as three lines: 1024 a's, then "bc", then "d". The cut sets a report,
    // but ReadLine still succeeds and no character is lost.
    Write("long.txt", std::string(1024, 'a') + "bc\nd");
    TextParser p(fDirectory, "long.txt");
    ASSERT_TRUE(p.ReadLine());
    EXPECT_STREQ(p.LastReport(), "The Line is too long.");
    std::string line;
    char c;
    while (p.ReadChar(c))
        line += c;
    EXPECT_EQ(line, std::string(1024, 'a'));
    EXPECT_EQ(p.LineNumber(), 1);

    ASSERT_TRUE(p.ReadLine()) << "the 1025th character starts the next line";
    line.clear();
    while (p.ReadChar(c))
        line += c;
    EXPECT_EQ(line, "bc");
    ASSERT_TRUE(p.ReadLine());
    ASSERT_TRUE(p.ReadChar(c));
    EXPECT_EQ(c, 'd');
    EXPECT_TRUE(p.AtEndOfFile());
    EXPECT_FALSE(p.ReadLine());
    // Only three lines were read; trying to read past the last one raises the number once more.
    EXPECT_EQ(p.LineNumber(), 4);

    Write("exact.txt", std::string(1024, 'a'));
    TextParser q(fDirectory, "exact.txt");
    ASSERT_TRUE(q.ReadLine());
    // The line is loaded but none of it has been consumed, so neither end may be reported yet.
    EXPECT_TRUE(q.AtEndOfFile() == false && !q.AtEndOfLine());
    q.SkipSpace();
    std::string word;
    while (q.ReadChar(c))
        word += c;
    EXPECT_EQ(word.size(), 1024u) << "1024 characters without a line feed are one line";
    EXPECT_TRUE(q.AtEndOfFile());
}

TEST_F(TextParserTest, ReadNumberTakesExactly32Bits) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
        const char* report;
    };
    // The largest value is 429496729 * 10 + 5, so overflow can show up in two places. 4294967296
    // and 4294967299 have the same first nine digits and fail on the last one, while 4294967300
    // already has too large a prefix, 429496730, although its last digit is 0.
    const Case cases[] = {
        {"0", true, 0, nullptr},
        {"007", true, 7, nullptr},
        {"12abc", true, 12, nullptr},
        {"429496729", true, 429496729u, nullptr},
        {"4294967295", true, 4294967295u, nullptr},
        {"4294967296", false, 0, "number exceeds Ulong max"},
        {"4294967299", false, 0, "number exceeds Ulong max"},
        {"4294967300", false, 0, "number exceeds Ulong max"},
        {"99999999999", false, 0, "number exceeds Ulong max"},
        {"x1", false, 0, nullptr},
        {"-1", false, 0, nullptr},
        {"", false, 0, nullptr},
        {"   // only a comment", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        Write("n.txt", c.text);
        TextParser p(fDirectory, "n.txt");
        // The odd start value shows that ReadNumber stores 0 when it fails instead of leaving the
        // argument alone.
        uint32_t n = 12345;
        EXPECT_EQ(p.ReadNumber(n), c.ok) << c.text;
        EXPECT_EQ(n, c.value) << c.text;
        // Only an overflow is reported. Finding no digit returns false without a report, so a
        // caller can't rely on LastReport to detect failure.
        if (c.report) {
            EXPECT_STREQ(p.LastReport(), c.report) << c.text;
        } else {
            EXPECT_EQ(p.LastReport(), nullptr) << c.text;
        }
    }
    // The character after a number stays for the next token.
    Write("n.txt", "12abc");
    TextParser p(fDirectory, "n.txt");
    uint32_t n;
    ASSERT_TRUE(p.ReadNumber(n));
    char word[8];
    EXPECT_TRUE(p.ReadWord(word, sizeof word));
    EXPECT_STREQ(word, "abc");
}

TEST_F(TextParserTest, ReadWord) {
    Write("w.txt", "abcdefgh 9x");
    TextParser p(fDirectory, "w.txt");
    char word[5];
    EXPECT_TRUE(p.ReadWord(word, sizeof word));
    EXPECT_STREQ(word, "abcd") << "size - 1 characters are kept";
    EXPECT_STREQ(p.LastReport(), "Word Length exceeds maximum allowed.");
    EXPECT_TRUE(p.ReadWord(word, sizeof word)) << "the rest of the long word is read next";
    EXPECT_STREQ(word, "efgh");
    // The next token is "9x". A digit may stand inside a word, as in "word_1" above, but can't
    // start one.
    EXPECT_FALSE(p.ReadWord(word, sizeof word));
    EXPECT_STREQ(p.LastReport(), "Word (starting with letter) expected.");

    Write("w4.txt", "abcd");
    TextParser q(fDirectory, "w4.txt");
    EXPECT_TRUE(q.ReadWord(word, sizeof word));
    EXPECT_STREQ(word, "abcd");
    EXPECT_EQ(q.LastReport(), nullptr) << "a word that fits exactly is no problem";
}

TEST_F(TextParserTest, ReadQuotedEscapesAndFailures) {
    struct Case {
        const char* file;
        int32_t size;
        bool ok;
        const char* text;
        const char* report;
    };
    // On failure the buffer still holds the text read so far, ended by a NUL. An unescaped line
    // end inside the quotes stops the text with the same report as a full buffer. With size 8 the
    // limit is 8 - 3 = 5 bytes, so "abcde" fits and "abcdef" fails after "abcde".
    const Case cases[] = {
        {"\"a\\nb\\rc\\td\\\"e\"", 64, true, "a\nb\rc\td\"e", nullptr},
        {"\"a\\qb\"", 64, true, "a\\qb", nullptr},               // not an escape: both kept
        {"\"a\\\\b\"", 64, true, "a\\\\b", nullptr},             // a backslash pair stays a pair
        {"|a\\|b|", 64, true, "a|b", nullptr},                  // backslash before the delimiter
        {"\"\"", 64, true, "", nullptr},
        {"\"abc\\", 64, false, "abc\\", "End of file found before final delimiter."},
        {"\"abc\ndef\"\n1", 64, false, "abc", "String too long."},
        {"\"abc", 64, false, "abc", "End of file found before final delimiter."},
        {"\"abcdef\"", 8, false, "abcde", "String too long."},  // size - 3 bytes at most
        {"\"abcde\"", 8, true, "abcde", nullptr},
        {"x\"abc\"", 64, false, "", "Delimiter expected."},
        {"", 64, false, "", nullptr},
    };
    for (const Case& c : cases) {
        Write("q.txt", c.file);
        TextParser p(fDirectory, "q.txt");
        char buffer[64];
        // Filling the buffer first means the comparison passes only if ReadQuoted wrote its own
        // NUL, even for the empty file.
        std::memset(buffer, 'Z', sizeof buffer);
        // The delimiter follows from the first character of the file. The case starting with x
        // falls back to the double quote and so meets a wrong opening character.
        const char delimiter = c.file[0] == '|' ? '|' : '"';
        EXPECT_EQ(p.ReadQuoted(delimiter, buffer, c.size), c.ok) << c.file;
        EXPECT_STREQ(buffer, c.text) << c.file;
        if (c.report) {
            EXPECT_STREQ(p.LastReport(), c.report) << c.file;
        } else {
            EXPECT_EQ(p.LastReport(), nullptr) << c.file;
        }
    }
}

TEST_F(TextParserTest, DoubleByteCharactersStayWholeInQuotedText) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // 0x95 0x5C is one character whose second byte is a backslash; 0x83 0x7C
    // one whose second byte is '|'.
    Write("j.txt", "\"\x95\x5c\" |\x83\x7c|");
    TextParser p(fDirectory, "j.txt");
    char buffer[16];
    ASSERT_TRUE(p.ReadQuoted('"', buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "\x95\x5c");
    ASSERT_TRUE(p.ReadQuoted('|', buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "\x83\x7c");

    // Under the Western page the same bytes are two characters: the
    // backslash escapes the quote and the text runs on.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
    // The first parser has already passed the quoted text, so a second one starts again from the
    // beginning of the file.
    TextParser w(fDirectory, "j.txt");
    EXPECT_FALSE(w.ReadQuoted('"', buffer, sizeof buffer));
}

TEST_F(TextParserTest, AMissingFileEndsEveryReadAtOnce) {
    TextParser p(fDirectory, "missing.txt");
    EXPECT_FALSE(p.IsOpen());
    EXPECT_TRUE(p.AtEndOfFile());
    EXPECT_FALSE(p.ReadLine());
    EXPECT_FALSE(p.SkipSpace());
    char c;
    EXPECT_FALSE(p.NextChar(c));
    uint32_t n;
    EXPECT_FALSE(p.ReadNumber(n));
    char buffer[8];
    EXPECT_FALSE(p.ReadQuoted('"', buffer, sizeof buffer));
    EXPECT_FALSE(p.ReadWord(buffer, sizeof buffer));
}

// A stream that fails half-way (the file shrank after its size was taken)
// ends the parse instead of looping on a line that never comes.
TEST_F(TextParserTest, AStreamErrorEndsTheFile) {
    Write("s.txt", "1 2\n   \n   \n");
    TextParser p(fDirectory, "s.txt");
    // Only "1 " is left on disk, while the parser was opened on the longer file.
    std::filesystem::resize_file(fFolder + "/s.txt", 2);
    uint32_t n;
    // Either outcome is accepted here: the number is read, or the stream error shows at once.
    EXPECT_TRUE(p.ReadNumber(n) || p.Error() != kUUErrorNone);
    // The original file held two numbers and the line above may have taken one, so three more in a
    // row can't succeed. The first failure ends the chain, and the checks below then require the
    // end of the file.
    EXPECT_FALSE(p.ReadNumber(n) && p.ReadNumber(n) && p.ReadNumber(n));
    EXPECT_TRUE(p.AtEndOfFile());
    EXPECT_FALSE(p.SkipSpace());
}

} // namespace
