#pragma once
// A small pattern matcher: a pattern is compiled into an automaton of at most
// 32 states, one bit each, and a text is searched by moving the whole set of
// active states one byte at a time.
//
// Pattern grammar:
//   pattern     alternative ('|' alternative)*
//   alternative item*                      (an empty one only at the end)
//   item        atom ('*' | '+' | '?')?    zero or more, one or more, at most one
//   atom        '(' pattern ')'            group
//             | '.'                        any byte
//             | '#'                        a digit 0-9
//             | '[' '^'? (b | b '-' b)* ']'  class of bytes and ranges; '^' negates
//             | '\' c                      \n, \r, \t; any other c stands for itself
//             | any other byte             itself
// With the case flag, letters in atoms and classes match both cases.
//
// Compile returns 0 or one of the error codes below. A matcher is a plain
// value owned by its user; it takes no locks.

#include <cstddef>
#include <cstdint>

class UUPatternMatcher {
public:
    enum Error : int32_t {
        kNoError = 0,
        kNothingCompiled = 1,     // no successful Compile yet
        kNothingToRepeat = 2,     // '*', '+' or '?' with nothing before it
        kTrailingBackslash = 3,   // a backslash at the end of the pattern
        kTooManyStates = 4,       // more than 32 states
        kUnclosedGroup = 5,       // a group without ')'
        kUnclosedClass = 6,       // a class without ']'
        kReversedRange = 7,       // a range whose end is below its start
        kMisplacedBar = 8,        // '|' where an item is expected
        kMisplacedClose = 9,      // ')' where an item is expected, or one that closes no group
        kMisplacedOpen = 10,      // '(' where no further group may open (nested too deep)
    };

    static constexpr int32_t kMaxStates = 32;
    // Groups nest at most this deep; it bounds the parser's recursion.
    static constexpr int32_t kMaxGroupDepth = 32;

    UUPatternMatcher();

    // Compiles pattern (NUL-terminated; null counts as nothing compiled).
    // Returns the error code, which Error reports until the next Compile; a
    // failed compile leaves a matcher that matches nothing.
    int32_t Compile(const char* pattern, bool caseInsensitive);

    // True when some part of text (NUL-terminated) matches the pattern.
    bool Matches(const char* text) const;

    int32_t Error() const { return fError; }

private:
    using StateSet = uint32_t;

    // What a parsed piece of pattern contributes: the states it can start
    // with, the states it can end in, and whether it can match nothing.
    struct Fragment {
        StateSet fFirst = 0;
        StateSet fLast = 0;
        bool fNullable = true;
    };

    bool ParseAlternation(int32_t depth, Fragment& result);
    bool ParseSequence(int32_t depth, Fragment& result);
    bool ParseItem(int32_t depth, Fragment& result);
    bool ParseAtom(int32_t depth, Fragment& result);
    bool ParseClass(bool bytes[256]);
    // Takes a new state that is entered on the given bytes.
    bool NewState(const bool bytes[256], Fragment& result);
    // Lets every state of from go on to every state of to.
    void Link(StateSet from, StateSet to);
    bool Fail(int32_t error);

    StateSet fNextState = 0; // the next free state bit
    StateSet fTransitions[256][kMaxStates] = {};
    StateSet fAccepting = 0;
    bool fCaseInsensitive = false;
    const char* fPattern = nullptr;
    size_t fPosition = 0;
    int32_t fError = kNothingCompiled;
    // While compiling: for each byte, the states entered on it.
    StateSet fEnteredOn[256] = {};
};
