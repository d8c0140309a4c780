#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

using namespace std::string_literals;

// Each test names the page it needs; the western page is restored after it.
class CodePage : public ::testing::Test {
protected:
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }
};

TEST(CodePageOfLocale, FollowsTheLanguageAndWhereItMattersTheTerritoryOrScript) {
    const struct {
        const char* locale;
        int expected;
    } cases[] = {
        {"", 1252},           {"C", 1252},           {"POSIX", 1252},       {"C.UTF-8", 1252},
        {"en_US.UTF-8", 1252}, {"de_DE@euro", 1252},  {"fr", 1252},          {"ja_JP.UTF-8", 932},
        {"ja", 932},          {"zh_CN.GB2312", 936}, {"zh_SG", 936},        {"zh_TW", 950},
        {"zh_HK.UTF-8", 950}, {"ko_KR.EUC-KR", 949}, {"pl_PL", 1250},       {"cs_CZ.UTF-8", 1250},
        {"hu_HU", 1250},      {"ru_RU", 1251},       {"uk_UA.UTF-8", 1251}, {"sr_RS", 1251},
        {"sr_RS@latin", 1250}, {"el_GR", 1253},       {"tr_TR", 1254},       {"uz_UZ", 1254},
        {"uz_UZ@cyrillic", 1251}, {"he_IL", 1255},    {"ar_EG.UTF-8", 1256}, {"fa_IR", 1256},
        {"lt_LT", 1257},      {"et_EE", 1257},       {"vi_VN", 1258},       {"th_TH.UTF-8", 874},
        {"JA_jp", 932},       {"jav_ID", 1252},      {"_JP", 1252},         {"@latin", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::CodePageOfLocale(c.locale), c.expected) << c.locale;
}

// Every page a locale can select has a converter here, so that no locale
// silently falls back to the western page.
TEST_F(CodePage, EveryPageOfALocaleCanBeMadeActive) {
    for (int page : {932, 936, 949, 950, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874}) {
        EXPECT_TRUE(plat::SetActiveCodePage(page)) << page;
        EXPECT_EQ(plat::ActiveCodePage(), page);
    }
}

// The environment is read at the first use only, so each case runs in a fresh
// process.
TEST(CodePageEnvironment, FirstUseFollowsTheSettingElseTheLocale) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* setting; // PC_CODEPAGE; null: unset
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        int expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 1252},
        {nullptr, nullptr, nullptr, "C", 1252},
        {nullptr, nullptr, nullptr, "POSIX", 1252},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 932},
        {nullptr, "ar_EG.UTF-8", nullptr, "de_DE.UTF-8", 1256}, // LC_ALL over LANG
        {nullptr, "ru_RU", "pl_PL", "tr_TR", 1251},            // LC_ALL over all
        {nullptr, nullptr, "pl_PL", "tr_TR", 1250},            // LC_CTYPE over LANG
        {nullptr, "", "", "zh_TW", 950},                       // empty counts as unset
        {nullptr, "C", nullptr, "zh_CN", 1252},                // C is a locale too
        {"932", nullptr, nullptr, nullptr, 932},
        {"1250", "ja_JP.UTF-8", nullptr, nullptr, 1250},       // the setting over the locale
        {"1252", "ar_EG.UTF-8", nullptr, nullptr, 1252},
        {"99999", "ja_JP.UTF-8", nullptr, nullptr, 932},       // no such page: the locale's
        {"932x", nullptr, nullptr, "ru_RU", 1251},
        {"", nullptr, nullptr, nullptr, 1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setting ? c.setting : "-") << " " << (c.lcAll ? c.lcAll : "-")
                                        << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-"));
        const std::pair<const char*, const char*> variables[] = {
            {"PC_CODEPAGE", c.setting}, {"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}};
        const auto firstUse = [&] {
            for (const auto& [name, value] : variables) {
                if (value != nullptr)
                    setenv(name, value, 1);
                else
                    unsetenv(name);
            }
            std::exit(plat::ActiveCodePage() == c.expected ? 0 : 1);
        };
        EXPECT_EXIT(firstUse(), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(CodePage, SetRefusesPagesWithoutConverterAndKeepsTheActiveOne) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // 930 is an EBCDIC page: it has a converter but does not keep ASCII.
    for (int page : {0, -1, 12345, 65001, 930}) {
        EXPECT_FALSE(plat::SetActiveCodePage(page)) << page;
        EXPECT_EQ(plat::ActiveCodePage(), 932);
    }
    EXPECT_TRUE(plat::SetActiveCodePage(1252));
    EXPECT_EQ(plat::ActiveCodePage(), 1252);
}

TEST_F(CodePage, LeadBytesOfTheJapanesePageAndNoneOfTheWesternPage) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(plat::IsLeadByte(static_cast<uint8_t>(b)), lead) << std::hex << b;
    }
    ASSERT_TRUE(plat::SetActiveCodePage(1252));
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(plat::IsLeadByte(static_cast<uint8_t>(b))) << std::hex << b;
}

TEST_F(CodePage, CharNextAndPrevNeverStopInsideADoubleByteCharacter) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // U+4E9C is 0x88 0x9F: its trail byte is also a lead byte value, so only a
    // scan from the start finds the boundaries.
    const std::string text = "\x88\x9f" "A" "\x82\xa0" "b"s;
    const struct {
        size_t offset;
        size_t next;
        size_t prev;
    } cases[] = {{0, 2, 0}, {1, 3, 0}, {2, 3, 0}, {3, 5, 2}, {4, 5, 3}, {5, 6, 3}, {6, 6, 5}, {9, 6, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(plat::CharNext(text, c.offset), c.next) << c.offset;
        EXPECT_EQ(plat::CharPrev(text, c.offset), c.prev) << c.offset;
    }
    // A lead byte at the end, or before a NUL, is a character of one byte.
    EXPECT_EQ(plat::CharNext("a\x82"s, 1), 2u);
    EXPECT_EQ(plat::CharNext("\x82\0x"s, 0), 1u);

    ASSERT_TRUE(plat::SetActiveCodePage(1252));
    EXPECT_EQ(plat::CharNext(text, 0), 1u);
    EXPECT_EQ(plat::CharPrev(text, 3), 2u);
}

TEST_F(CodePage, ConvertsToAndFromUtf8) {
    const struct {
        int page;
        std::string codePage;
        std::string utf8;
    } cases[] = {
        {1252, "plain ASCII", "plain ASCII"},
        {1252, "\x80 caf\xe9 \x9f", "\u20ac caf\u00e9 \u0178"},
        {1252, "a\0b"s, "a\0b"s},
        {932, "\x82\xa0\x88\x9f" "A", "\u3042\u4e9cA"},
        {932, "\xb1", "\uff71"}, // half-width katakana: one byte
        // The Vietnamese page writes a letter and its tone mark apart; the
        // last letter of a text is not lost while a mark could follow.
        {1258, "Vi\xea\xf2t", "Vi\u1ec7t"},
        {1258, "abc", "abc"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        size_t bad = 99;
        EXPECT_EQ(plat::ToUtf8(c.codePage, &bad), c.utf8) << c.utf8;
        EXPECT_EQ(bad, 0u);
        EXPECT_EQ(plat::FromUtf8(c.utf8, &bad), c.codePage) << c.utf8;
        EXPECT_EQ(bad, 0u);
    }
}

TEST(Utf8, AppendsOneToFourBytesAtEachBoundary) {
    const struct {
        char32_t codePoint;
        std::string bytes;
    } cases[] = {
        {U'\0', "\0"s},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},      {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        plat::AppendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<uint32_t>(c.codePoint);
    }
}

TEST_F(CodePage, ReplacesWhatCannotBeConverted) {
    const struct {
        int page;
        std::string codePage;
        std::string utf8;
        size_t bad;
    } toUtf8[] = {
        // The gaps of the western page survive as control characters.
        {1252, "a\x81z", "a\u0081z", 1},
        {932, "a\x82", "a\ufffd", 1},          // lead byte cut off at the end
        {932, "\x82 b", "\ufffd b", 1},        // lead byte before a byte that cannot follow it
        {932, "\xfd\xa0", "\ufffd\ufffd", 2},  // bytes the page does not define
        {1258, "ab\x81" "c", "ab\u0081c", 1},   // the letter held back comes first
    };
    for (const auto& c : toUtf8) {
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        size_t bad = 0;
        EXPECT_EQ(plat::ToUtf8(c.codePage, &bad), c.utf8);
        EXPECT_EQ(bad, c.bad);
    }
    const struct {
        int page;
        std::string utf8;
        std::string codePage;
        size_t bad;
    } fromUtf8[] = {
        {1252, "\u3042x", "?x", 1},             // not in the page
        {1252, "\u0081", "\x81", 0},            // back to its gap
        {932, "\u0081", "?", 1},                // the Japanese page has no such gap
        {1252, "a\xff\xc3", "a??", 2},          // not UTF-8, and a cut-off sequence
        {1252, "\xed\xa0\x80", "???", 3},       // an encoded surrogate is not UTF-8
        {932, "\u00e9", "?", 1},
    };
    for (const auto& c : fromUtf8) {
        ASSERT_TRUE(plat::SetActiveCodePage(c.page));
        size_t bad = 0;
        EXPECT_EQ(plat::FromUtf8(c.utf8, &bad), c.codePage);
        EXPECT_EQ(bad, c.bad);
    }
}

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

TEST_F(CodePage, EveryByteSequenceConvertsToValidUtf8) {
    // Every pair of bytes, ending with a lead byte cut off.
    std::string pairs;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            pairs += static_cast<char>(first);
            pairs += static_cast<char>(second);
        }
    }
    pairs += '\x82';
    for (int page : {1252, 932}) {
        ASSERT_TRUE(plat::SetActiveCodePage(page));
        const std::string utf8 = plat::ToUtf8(pairs);
        EXPECT_TRUE(IsValidUtf8(utf8)) << page;
        // The raw pairs are mostly not UTF-8: every byte comes out as one
        // byte of the page, never more.
        size_t bad = 0;
        const std::string back = plat::FromUtf8(pairs, &bad);
        EXPECT_GT(bad, 0u);
        EXPECT_LE(back.size(), pairs.size());
    }
}

} // namespace
