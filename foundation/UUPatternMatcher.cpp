/*
 * Compiles a pattern by recursive descent straight into a bit-set automaton and searches a text
 * with it in one pass, without backtracking. Each atom takes one state bit; the parse methods hand
 * Fragments upwards, and Link turns neighbouring fragments into transitions. Compile then ties the
 * start state to the pattern's first states and stores its last states as accepting, so Matches
 * needs only fTransitions, fAccepting and fError. The parse methods share fPattern and fPosition,
 * which are meaningful only during Compile.
 */
#include "foundation/UUPatternMatcher.h"

#include <bit>
#include <cstring>

namespace {

// The start state is always the first bit: every byte of the text may begin
// a match.
constexpr uint32_t kStartState = 1;

void AddOtherCase(bool bytes[256]) {
    for (int b = 'a'; b <= 'z'; ++b) {
        const int upper = b - 'a' + 'A';
        const bool either = bytes[b] || bytes[upper];
        bytes[b] = either;
        bytes[upper] = either;
    }
}

} // namespace

UUPatternMatcher::UUPatternMatcher() = default;

int32_t UUPatternMatcher::Compile(const char* pattern, bool caseInsensitive) {
    std::memset(fTransitions, 0, sizeof fTransitions);
    std::memset(fEnteredOn, 0, sizeof fEnteredOn);
    fAccepting = 0;
    // Bit 0 is the start state, so atoms take bits 1 to 31; a 32nd atom finds fNextState shifted
    // out to 0 and fails with kTooManyStates.
    fNextState = kStartState << 1;
    fCaseInsensitive = caseInsensitive;
    fPattern = pattern;
    fPosition = 0;
    fError = kNoError;

    if (pattern == nullptr) {
        fError = kNothingCompiled;
    } else {
        Fragment whole;
        if (ParseAlternation(0, whole)) {
            // The alternation stops only at the end or at a ')'; at the top
            // level that ')' closes no group.
            if (fPattern[fPosition] == ')') {
                Fail(kMisplacedClose);
            } else {
                // In "ab*", a is state 2 and b is state 4, so whole has fFirst 2 and fLast 6: the
                // start state goes on to 2 on 'a', and both 2 and 4 accept.
                Link(kStartState, whole.fFirst);
                fAccepting = whole.fLast | (whole.fNullable ? kStartState : 0);
            }
        }
    }
    if (fError != kNoError) {
        std::memset(fTransitions, 0, sizeof fTransitions);
        fAccepting = 0;
    }
    fPattern = nullptr;
    return fError;
}

bool UUPatternMatcher::Matches(const char* text) const {
    if (fError != kNoError || text == nullptr)
        return false;
    StateSet active = kStartState;
    // A pattern that can match nothing matches at once, also in an empty text.
    if ((active & fAccepting) != 0)
        return true;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        StateSet next = kStartState;
        // Clearing the lowest set bit each time runs the loop once per active state. With "ab*"
        // and the text "xa" the set goes 1, 1, 3, and 3 & 6 is a match.
        for (StateSet rest = active; rest != 0; rest &= rest - 1)
            next |= fTransitions[byte][std::countr_zero(rest)];
        if ((next & fAccepting) != 0)
            return true;
        active = next;
    }
    return false;
}

bool UUPatternMatcher::ParseAlternation(int32_t depth, Fragment& result) {
    if (!ParseSequence(depth, result))
        return false;
    while (fPattern[fPosition] == '|') {
        ++fPosition;
        Fragment alternative;
        if (!ParseSequence(depth, alternative))
            return false;
        // Alternatives are united without a link between them, so no path crosses from one to the
        // other.
        result.fFirst |= alternative.fFirst;
        result.fLast |= alternative.fLast;
        result.fNullable = result.fNullable || alternative.fNullable;
    }
    return true;
}

bool UUPatternMatcher::ParseSequence(int32_t depth, Fragment& result) {
    result = Fragment();
    bool expectingItem = true;
    for (;;) {
        const char c = fPattern[fPosition];
        // The end is accepted even where an item is expected, so "" and "a|" compile and match the
        // empty text, while "|a", "a||b" and "()" fail.
        if (c == '\0')
            return true;
        if (c == '|')
            return expectingItem ? Fail(kMisplacedBar) : true;
        if (c == ')')
            return expectingItem ? Fail(kMisplacedClose) : true;
        Fragment item;
        if (!ParseItem(depth, item))
            return false;
        // fLast still holds the states before a nullable item, so in "ab*c" both a and b go on to
        // c. This must run before result is replaced below.
        Link(result.fLast, item.fFirst);
        Fragment joined;
        // A nullable side lets its neighbour show through: "a?b" with states 2 and 4 gets fFirst 6
        // and fLast 4.
        joined.fFirst = result.fFirst | (result.fNullable ? item.fFirst : 0);
        joined.fLast = item.fLast | (item.fNullable ? result.fLast : 0);
        joined.fNullable = result.fNullable && item.fNullable;
        result = joined;
        expectingItem = false;
    }
}

bool UUPatternMatcher::ParseItem(int32_t depth, Fragment& result) {
    if (!ParseAtom(depth, result))
        return false;
    const char c = fPattern[fPosition];
    if (c == '*' || c == '+' || c == '?') {
        ++fPosition;
        // Repeating links the ends back to the starts: "(ab)+" lets b go on to a. One suffix is
        // taken per atom, so the second star of "a**" fails in ParseAtom.
        if (c != '?')
            Link(result.fLast, result.fFirst);
        if (c != '+')
            result.fNullable = true;
    }
    return true;
}

bool UUPatternMatcher::ParseAtom(int32_t depth, Fragment& result) {
    bool bytes[256] = {};
    const auto c = static_cast<uint8_t>(fPattern[fPosition]);
    switch (c) {
    case '*':
    case '+':
    case '?':
        return Fail(kNothingToRepeat);
    case '|':
        return Fail(kMisplacedBar);
    case ')':
        return Fail(kMisplacedClose);
    case '(':
        // depth counts the groups already open, so 32 nested groups pass and the 33rd fails.
        if (depth >= kMaxGroupDepth)
            return Fail(kMisplacedOpen);
        ++fPosition;
        if (!ParseAlternation(depth + 1, result))
            return false;
        if (fPattern[fPosition] != ')')
            return Fail(kUnclosedGroup);
        ++fPosition;
        return true;
    case '.':
        ++fPosition;
        for (bool& b : bytes)
            b = true;
        break;
    case '#':
        ++fPosition;
        for (int b = '0'; b <= '9'; ++b)
            bytes[b] = true;
        break;
    case '[':
        ++fPosition;
        if (!ParseClass(bytes))
            return false;
        break;
    case '\\': {
        ++fPosition;
        const auto escaped = static_cast<uint8_t>(fPattern[fPosition]);
        if (escaped == '\0')
            return Fail(kTrailingBackslash);
        ++fPosition;
        const uint8_t literal = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
        bytes[literal] = true;
        if (fCaseInsensitive)
            AddOtherCase(bytes);
        break;
    }
    default:
        ++fPosition;
        bytes[c] = true;
        if (fCaseInsensitive)
            AddOtherCase(bytes);
        break;
    }
    return NewState(bytes, result);
}

bool UUPatternMatcher::ParseClass(bool bytes[256]) {
    bool negated = false;
    if (fPattern[fPosition] == '^') {
        negated = true;
        ++fPosition;
    }
    for (;;) {
        const auto low = static_cast<uint8_t>(fPattern[fPosition]);
        if (low == '\0')
            return Fail(kUnclosedClass);
        ++fPosition;
        // A ']' closes the class even directly after the '[', so "[]" holds no byte and its state
        // is never entered, while "[^]" holds all 256.
        if (low == ']')
            break;
        // A '-' makes a range only between two bytes; first or last in the
        // class it stands for itself.
        const char after = fPattern[fPosition + (fPattern[fPosition] == '-' ? 1 : 0)];
        if (fPattern[fPosition] == '-' && after != ']' && after != '\0') {
            const auto high = static_cast<uint8_t>(after);
            fPosition += 2;
            if (high < low)
                return Fail(kReversedRange);
            // b is an int because a uint8_t would wrap at a high of 255 and never end the loop.
            for (int b = low; b <= high; ++b)
                bytes[b] = true;
        } else {
            bytes[low] = true;
        }
    }
    // Folding must come before negation: "[^a]" then excludes both cases, whereas in the other
    // order 'A' would bring 'a' back in.
    if (fCaseInsensitive)
        AddOtherCase(bytes);
    if (negated) {
        for (int b = 0; b < 256; ++b)
            bytes[b] = !bytes[b];
    }
    return true;
}

bool UUPatternMatcher::NewState(const bool bytes[256], Fragment& result) {
    if (fNextState == 0)
        return Fail(kTooManyStates);
    const StateSet state = fNextState;
    fNextState <<= 1; // past the last bit nothing is free any more
    for (int b = 0; b < 256; ++b) {
        if (bytes[b])
            fEnteredOn[b] |= state;
    }
    result.fFirst = state;
    result.fLast = state;
    result.fNullable = false;
    return true;
}

// The bytes that lead into a state belong to that state, not to the link, so the states in to must
// already have been through NewState.
void UUPatternMatcher::Link(StateSet from, StateSet to) {
    if (to == 0)
        return;
    for (StateSet rest = from; rest != 0; rest &= rest - 1) {
        const int state = std::countr_zero(rest);
        for (int b = 0; b < 256; ++b)
            fTransitions[b][state] |= fEnteredOn[b] & to;
    }
}

bool UUPatternMatcher::Fail(int32_t error) {
    if (fError == kNoError)
        fError = error;
    return false;
}
