/*
 * Checks the pattern matcher through Compile, Matches and Error. One table pairs patterns with
 * texts and the expected search result, a second pairs faulty patterns with the error code Compile
 * must return, and a last test covers a matcher without a usable pattern. The first table builds a
 * new matcher for each row, while the other tests reuse one object, so they also show that nothing
 * carries over from an earlier compile. Compile has to succeed before Matches can find anything.
 */
#include "foundation/UUPatternMatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct MatchCase {
    const char* pattern;
    bool caseInsensitive;
    const char* text;
    bool matches;
};

// Matchers are large (a transition table per byte value): keep them off the stack.
std::unique_ptr<UUPatternMatcher> Compiled(const char* pattern, bool caseInsensitive) {
    auto matcher = std::make_unique<UUPatternMatcher>();
    // EXPECT rather than ASSERT, because the fatal gtest macros can't be used in a function that
    // returns a value. After a failed compile the matcher is still returned, and the caller's row
    // then reports its own result too.
    EXPECT_EQ(matcher->Compile(pattern, caseInsensitive), UUPatternMatcher::kNoError) << pattern;
    return matcher;
}

TEST(UUPatternMatcher, SearchesAnywhereInTheText) {
    // A match may begin at any position, so a failed attempt must not end the search: "x##" fails
    // at the "x4 " of "x4 x42" and succeeds at "x42". In these patterns # stands for one digit.
    const MatchCase cases[] = {
        {"ab*c", false, "xxacxx", true},
        {"ab*c", false, "abbbc", true},
        {"ab*c", false, "ab", false},
        {"ab+c", false, "xacx", false},
        {"ab+c", false, "abbc", true},
        {"ab?c", false, "abbc", false},
        {"ab?c", false, "zabc", true},
        {"a.c", false, "a-c", true},
        {"a.c", false, "ac", false},
        {"#", false, "no digits", false},
        {"x##", false, "x4 x42", true},
        {"cat|dog", false, "hotdog", true},
        {"cat|dog", false, "cow", false},
        {"a(bc)+d", false, "abcbcd", true},
        {"a(bc)+d", false, "abcbd", false},
        {"a(b|c)*d", false, "acbbcd", true},
        {"(a|b)(c|d)", false, "xbd", true},
        {"((ab)|c)?e", false, "e", true},
        // Classes, negation and ranges.
        {"[abc]x", false, "cx", true},
        {"[a-c]x", false, "dx", false},
        {"[^a-c]x", false, "cx", false},
        {"[^a-c]x", false, "dx", true},
        {"[a-]", false, "-", true},
        {"[]x", false, "x", false},
        // Escapes.
        {"a\\*", false, "a*", true},
        {"a\\*", false, "aa", false},
        {"\\t\\n\\r", false, "x\t\n\r", true},
        {"\\.", false, "x", false},
        // The case flag.
        {"a[x-z]", true, "AY", true},
        {"a[x-z]", false, "AY", false},
        {"[^y]", true, "YyY", false},
        {"hello", true, "say HeLLo", true},
        {"\\Q", true, "q", true},
        // A pattern that can match nothing matches every text.
        {"a*", false, "", true},
        {"", false, "anything", true},
        {"x|", false, "", true},
    };
    for (const auto& c : cases) {
        const auto matcher = Compiled(c.pattern, c.caseInsensitive);
        EXPECT_EQ(matcher->Matches(c.text), c.matches)
            << c.pattern << (c.caseInsensitive ? " (any case)" : "") << " in \"" << c.text << "\"";
    }
}

TEST(UUPatternMatcher, ReportsEachErrorCode) {
    const std::string tooManyStates(32, 'a'); // 31 items and the start state fit
    const std::string deepGroups = std::string(33, '(') + "a" + std::string(33, ')');
    const struct {
        std::string pattern;
        int32_t error;
    } cases[] = {
        {"*a", UUPatternMatcher::kNothingToRepeat},
        {"a**", UUPatternMatcher::kNothingToRepeat},
        {"a|+", UUPatternMatcher::kNothingToRepeat},
        {"ab\\", UUPatternMatcher::kTrailingBackslash},
        {tooManyStates, UUPatternMatcher::kTooManyStates},
        {"(ab", UUPatternMatcher::kUnclosedGroup},
        {"((a)", UUPatternMatcher::kUnclosedGroup},
        {"[ab", UUPatternMatcher::kUnclosedClass},
        {"[a-", UUPatternMatcher::kUnclosedClass},
        {"[z-a]", UUPatternMatcher::kReversedRange},
        {"|a", UUPatternMatcher::kMisplacedBar},
        {"a||b", UUPatternMatcher::kMisplacedBar},
        {"()", UUPatternMatcher::kMisplacedClose},
        {"(a|)", UUPatternMatcher::kMisplacedClose},
        {"ab)c", UUPatternMatcher::kMisplacedClose},
        {deepGroups, UUPatternMatcher::kMisplacedOpen},
    };
    // One matcher serves all the rows, so Error() has to follow the latest compile and not keep
    // the code of an earlier row.
    auto matcher = std::make_unique<UUPatternMatcher>();
    for (const auto& c : cases) {
        EXPECT_EQ(matcher->Compile(c.pattern.c_str(), false), c.error) << c.pattern;
        EXPECT_EQ(matcher->Error(), c.error);
        EXPECT_FALSE(matcher->Matches(c.pattern.c_str())) << "a failed compile matches nothing";
    }
    // The accepting side of both limits, on the object that has just failed repeatedly: 31 items
    // compile where 32 did not.
    EXPECT_EQ(matcher->Compile(tooManyStates.substr(1).c_str(), false), UUPatternMatcher::kNoError);
    // deepGroups has 67 characters. Taking 64 from index 1 gives 32 opening brackets, the "a" and
    // 31 closing ones, and the added bracket balances them: 32 nested groups compile where 33 did
    // not.
    EXPECT_EQ(matcher->Compile((deepGroups.substr(1, 64) + ")").c_str(), false), UUPatternMatcher::kNoError);
}

TEST(UUPatternMatcher, NothingCompiledMatchesNothing) {
    auto matcher = std::make_unique<UUPatternMatcher>();
    EXPECT_EQ(matcher->Error(), UUPatternMatcher::kNothingCompiled);
    EXPECT_FALSE(matcher->Matches(""));
    EXPECT_EQ(matcher->Compile(nullptr, false), UUPatternMatcher::kNothingCompiled);

    // A new compile replaces the old automaton completely.
    ASSERT_EQ(matcher->Compile("abc", false), UUPatternMatcher::kNoError);
    // If states of "abc" survived this compile, the search for "abc" below would still succeed.
    ASSERT_EQ(matcher->Compile("x", false), UUPatternMatcher::kNoError);
    EXPECT_FALSE(matcher->Matches("abc"));
    EXPECT_TRUE(matcher->Matches("x"));
    EXPECT_FALSE(matcher->Matches(nullptr));
}

} // namespace
