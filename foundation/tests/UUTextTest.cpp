#include "foundation/UUText.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// Comparisons follow the user's locale: pin it before anything reads it, so
// that the expected order does not depend on the machine.
class PinnedLocale : public ::testing::Environment {
public:
    void SetUp() override { setenv("LC_ALL", "en_US.UTF-8", 1); }
};
const auto* const gPinnedLocale = ::testing::AddGlobalTestEnvironment(new PinnedLocale);

// Each test selects the page it needs; the western page is the default.
class UUText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern)); }
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }
};

// A heap copy of text that is exactly as long as the text and its NUL, so
// that reading one byte too far is caught by the address sanitizer.
std::unique_ptr<char[]> Exact(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

TEST_F(UUText, CopyStringKeepsWholeCharactersAndTellsWhetherAllFitted) {
    const struct {
        int page;
        std::string source;
        uint32_t capacity;
        std::string copied;
        bool complete;
    } cases[] = {
        {1252, "0123456789", 5, "0123", false},
        {1252, "0123456789", 10, "012345678", false},
        {1252, "0123456789", 11, "0123456789", true},
        {1252, "", 5, "", true},
        {1252, "x", 1, "", false},
        // Where the character is double-byte, a cut would leave half of it.
        {932, "abcd\x82\xa0", 6, "abcd", false},
        {932, "abcd\x82\xa0", 7, "abcd\x82\xa0", true},
        {932, "abc\x82\xa0z", 5, "abc", false},
        {1252, "abc\x82\xa0z", 5, "abc\x82", false},
        // A lead byte cut off at the end is copied as one byte, nothing more is read.
        {932, "ab\x82", 10, "ab\x82", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " into " + std::to_string(c.capacity));
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        const auto source = Exact(c.source);
        std::string destination(16, '#');
        EXPECT_EQ(UUCopyString(source.get(), destination.data(), c.capacity), c.complete);
        EXPECT_EQ(std::string(destination.c_str()), c.copied);
        EXPECT_EQ(destination.substr(c.copied.size() + 1), std::string(16 - c.copied.size() - 1, '#'))
            << "bytes behind the terminator are untouched";
    }
}

TEST_F(UUText, CopyStringEdgeArguments) {
    char buffer[8] = "keep";
    EXPECT_TRUE(UUCopyString(nullptr, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");

    std::strcpy(buffer, "keep");
    EXPECT_FALSE(UUCopyString("x", buffer, 0)) << "no room even for the terminator";
    EXPECT_TRUE(UUCopyString("", buffer, 0));
    EXPECT_STREQ(buffer, "keep");

    EXPECT_TRUE(UUCopyString(buffer, buffer, 2)) << "the same buffer is left alone";
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(UUText, AppendStringFillsTheRoomBehindTheText) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    char buffer[8] = "ab";
    EXPECT_TRUE(UUAppendString("cd", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_FALSE(UUAppendString("e\x82\xa0", buffer, 7));
    EXPECT_STREQ(buffer, "abcde");

    // Appending a text to itself works from the text as it was.
    char twice[8] = "abc";
    EXPECT_TRUE(UUAppendString(twice, twice, sizeof twice));
    EXPECT_STREQ(twice, "abcabc");

    // A destination without a terminator inside its capacity has no room.
    char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_FALSE(UUAppendString("a", full, sizeof full));
    EXPECT_EQ(std::string(full, 4), "wxyz");
}

TEST_F(UUText, CopyAndAppendPutsThePrefixInFront) {
    const struct {
        int page;
        std::string prefix;
        std::string text;
        uint32_t capacity;
        std::string result;
        bool complete;
    } cases[] = {
        {1252, "pre-", "text", 16, "pre-text", true},
        {1252, "pre-", "text", 6, "pre-t", false},
        {1252, "prefix", "text", 4, "pre", false},
        {1252, "", "text", 16, "text", true},
        {932, "ab", "\x82\xa0\x82\xa2", 6, "ab\x82\xa0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix + "+" + c.text);
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        char buffer[16];
        char scratch[16];
        std::strcpy(buffer, c.text.c_str());
        EXPECT_EQ(UUCopyAndAppend(c.prefix.c_str(), buffer, c.capacity, scratch), c.complete);
        EXPECT_EQ(std::string(buffer), c.result);
    }
    char buffer[8] = "text";
    EXPECT_FALSE(UUCopyAndAppend("pre", buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(buffer, "text");
}

TEST_F(UUText, CopyBufferMovesOverlappingBytes) {
    char bytes[] = "abcdef";
    UUCopyBuffer(bytes, bytes + 2, 4);
    EXPECT_STREQ(bytes, "ababcd");
    UUCopyBuffer(bytes + 2, bytes, 4);
    EXPECT_STREQ(bytes, "abcdcd");
    UUCopyBuffer(bytes, bytes, 6);
    EXPECT_STREQ(bytes, "abcdcd");
}

TEST_F(UUText, CharactersAreCountedAndSteppedBackByThePage) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    EXPECT_FALSE(UUIsSingleByteChar(0x82));
    EXPECT_TRUE(UUIsSingleByteChar('a'));
    EXPECT_TRUE(UUIsSingleByteChar(0xA0));
    EXPECT_EQ(UUCharacterCount("\x82\xa0"), 1u);
    EXPECT_EQ(UUCharacterCount("a\x82\xa0" "b"), 3u);
    EXPECT_EQ(UUCharacterCount(Exact("ab\x82").get()), 3u);
    EXPECT_EQ(UUCharacterCount(nullptr), 0u);

    // 0x9F, the second byte of the first character, is also a lead byte value.
    const char* text = "\x88\x9f" "A" "\x82\xa0";
    EXPECT_EQ(UUCharPrevOffset(text, 5), 3);
    EXPECT_EQ(UUCharPrevOffset(text, 3), 2);
    EXPECT_EQ(UUCharPrevOffset(text, 2), 0);
    EXPECT_EQ(UUCharPrevOffset(text, 0), 0);

    uint32_t bytes = 0;
    bool complete = true;
    UUFitCharacters("a\x82\xa0", 3, bytes, complete);
    EXPECT_EQ(bytes, 1u);
    EXPECT_FALSE(complete);

    ASSERT_TRUE(plat::SetActiveCodePage(1252));
    EXPECT_TRUE(UUIsSingleByteChar(0x82));
    EXPECT_EQ(UUCharacterCount("a\x82\xa0" "b"), 4u);
    EXPECT_EQ(UUCharPrevOffset(text, 5), 4);
}

TEST_F(UUText, CaseConversionKeepsEveryCharactersLength) {
    const struct {
        int page;
        std::string text;
        std::string upper;
        std::string lower;
    } cases[] = {
        // a-umlaut and y-diaeresis have both cases in the page; sharp s would
        // become two letters and micro's capital is not in the page.
        {1252, "aZ\xe4\xff\xdf\xb5\x8a", "AZ\xc4\x9f\xdf\xb5\x8a", "az\xe4\xff\xdf\xb5\x9a"},
        {1252, "1-2 \x81!", "1-2 \x81!", "1-2 \x81!"},
        // Full-width letters change case inside their two bytes; the trail
        // byte 0x61 of a katakana is not the letter a.
        {932, "a\x82\x81\x83\x61", "A\x82\x60\x83\x61", "a\x82\x81\x83\x61"},
        {932, "Z\x82\x60", "Z\x82\x60", "z\x82\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        std::string upper = c.text;
        UUToUpper(upper.data());
        EXPECT_EQ(upper, c.upper);
        std::string lower = c.text;
        UUToLower(lower.data());
        EXPECT_EQ(lower, c.lower);
    }
    UUToUpper(nullptr);
}

TEST_F(UUText, CompareStringsFollowsTheLocale) {
    const struct {
        int page;
        const char* a;
        const char* b;
        int32_t expected;
    } cases[] = {
        {1252, "abc", "abc", 0},
        {1252, "abc", "abd", -1},
        {1252, "abd", "abc", 1},
        {1252, "ab", "abc", -1},
        {1252, "", "a", -1},
        {1252, nullptr, "", 0},
        // Byte order would put every capital before every small letter and
        // accented letters after z.
        {1252, "a", "B", -1},
        {1252, "B", "a", 1},
        {1252, "\xe9", "f", -1},
        {932, "\x82\xa0", "\x82\xa2", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a != nullptr ? c.a : "(null)") + " vs " + (c.b != nullptr ? c.b : "(null)"));
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        EXPECT_EQ(UUCompareStrings(c.a, c.b), c.expected);
    }
    EXPECT_EQ(UUCompareStringsCounted("abcX", 3, "abcY", 3), 0);
    EXPECT_EQ(UUCompareStringsCounted("abcX", 4, "abcY", 4), -1);
    EXPECT_EQ(UUCompareStringsCounted("abc", 2, "abc", 3), -1);
}

TEST(UUNumbers, VectorLength) {
    const struct {
        int32_t x;
        int32_t y;
        int32_t length;
    } cases[] = {
        {3, 4, 5},       {0, 0, 0},         {-3, -4, 5},        {5, -12, 13},      {1, 1, 1},
        {7, 0, 7},       {0, -7, 7},        {30000, 40000, 50000}, {46341, 46341, 65536},
        {INT32_MAX, 0, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UUVectorLength(c.x, c.y), c.length) << c.x << ", " << c.y;
}

TEST(UUNumbers, ScaleVector) {
    const struct {
        int32_t x;
        int32_t y;
        int32_t length;
        int32_t scaledX;
        int32_t scaledY;
    } cases[] = {
        {3, 4, 10, 6, 8},
        {-3, 4, 5, -3, 4},
        {3, 4, 0, 0, 0},
        {0, 0, 10, 0, 0}, // no direction: stays zero instead of dividing by zero
        {30000, 40000, 100000, 60000, 80000},
    };
    for (const auto& c : cases) {
        int32_t x = c.x;
        int32_t y = c.y;
        UUScaleVector(x, y, c.length);
        EXPECT_EQ(x, c.scaledX) << c.x << ", " << c.y << " to " << c.length;
        EXPECT_EQ(y, c.scaledY) << c.x << ", " << c.y << " to " << c.length;
    }
}

TEST(UUNumbers, MinIntAndWindowsKind) {
    EXPECT_EQ(UUMinInt(-2, 3), -2);
    EXPECT_EQ(UUMinInt(INT32_MAX, INT32_MIN), INT32_MIN);
    EXPECT_EQ(UUWindowsKind(), 0);
}

} // namespace
