#include "foundation/UUFixedString.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UUFixedString, FormatKeepsWholeCharactersOfWhatFits) {
    UUFixedString text("old");
    EXPECT_TRUE(UUFixedString::Format(text, "asset%dx", 42));
    EXPECT_STREQ(text.Text(), "asset42x");

    // 300 characters: the first 255 are kept and the cut is reported.
    EXPECT_FALSE(UUFixedString::Format(text, "%s", std::string(300, 'a').c_str()));
    EXPECT_EQ(std::string(text.Text()), std::string(255, 'a'));

    // A double-byte character that would end at byte 256 is left out whole.
    plat::SetActiveCodePage(plat::kCodePageJapanese);
    const std::string kanji = std::string(254, 'a') + "\x88\x9f";
    EXPECT_FALSE(UUFixedString::Format(text, "%s", kanji.c_str()));
    EXPECT_EQ(std::string(text.Text()), std::string(254, 'a'));
    plat::SetActiveCodePage(plat::kCodePageWestern);

    EXPECT_FALSE(UUFixedString::Format(text, nullptr));
    EXPECT_STREQ(text.Text(), "");
}

} // namespace
