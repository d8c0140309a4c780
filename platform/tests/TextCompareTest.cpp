#include "platform/TextCompare.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"Cancel", "cANCEL", true},
        {"ok", "ok ", false},          // lengths differ
        {"[\\]^_`", "{|}~\x7f@", false}, // the bytes around the letters are not letters
        {"\xC4", "\xE4", false},        // a letter of the western page beyond ASCII
        {"\x82\x60", "\x82\x81", false}, // double-byte characters are bytes, not letters
        {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(plat::EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

} // namespace
