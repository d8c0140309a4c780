/*
 * Turns a file's bytes into lines and the lines into tokens. ReadFileByte serves bytes from a
 * read-ahead block, ReadLine gathers them in fLine up to a newline, and the token readers move
 * fPosition through that line, fetching further lines through SkipSpace or NextChar. fPosition and
 * fLength give the place in the line, fConsumed the place in the file. A token reader that fails
 * does not put the position back, so the same token cannot be retried.
 */
#include "foundation/TextParser.h"

#include "foundation/UUText.h"

#include <cctype>

namespace {

// The cast matters: bytes above 127 can be negative as char, and isspace is undefined for such
// values.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

} // namespace

TextParser::TextParser(const UUDirectory& directory, const char* name) : UUFile(directory, name) {
    fLine[0] = '\0';
    UUGetFileSize(directory, name, fFileSize);
}

TextParser::~TextParser() {
    if (IsOpen()) {
        Close();
    }
}

bool TextParser::AtEndOfLine() const {
    return fPosition >= fLength;
}

bool TextParser::AtEndOfFile() const {
    // A failed stream delivers nothing more; counting it as the end keeps every
    // loop that reads lines until the end from running forever.
    return AtEndOfLine() && (fConsumed >= fFileSize || Error() != kUUErrorNone);
}

bool TextParser::ReadFileByte(char& out) {
    // fAhead holds the bytes from fAheadStart on. All three counters start at 0, so the first call
    // fills the block. In a file of 5000 bytes the first read takes 4096 and the second the
    // remaining 904. The block's start and count change only after a good read.
    if (fConsumed - fAheadStart >= fAheadCount) {
        const int32_t left = fFileSize - fConsumed;
        const int32_t n = left < static_cast<int32_t>(sizeof(fAhead)) ? left : static_cast<int32_t>(sizeof(fAhead));
        if (n <= 0 || !Read(fAhead, n)) {
            return false;
        }
        fAheadStart = fConsumed;
        fAheadCount = n;
    }
    out = fAhead[fConsumed - fAheadStart];
    ++fConsumed;
    return true;
}

bool TextParser::ReadLine() {
    ++fLineNumber;
    fPosition = 0;
    fLength = 0;
    fLine[0] = '\0';
    if (Error() != kUUErrorNone || fConsumed >= fFileSize) {
        return false;
    }
    char c;
    while (fConsumed < fFileSize && ReadFileByte(c)) {
        if (c == '\n') {
            fLine[fLength] = '\0';
            return true;
        }
        fLine[fLength++] = c;
        fLine[fLength] = '\0';
        // fLine has one byte more than kLineCapacity, so at 1024 characters the NUL still fits at
        // index 1024. The line is handed out as it is, and the rest of it arrives as the next line
        // with its own line number.
        if (fLength >= kLineCapacity) {
            Report("The Line is too long.");
            return true;
        }
    }
    // A last line without a newline still counts as a line.
    return fLength > 0;
}

bool TextParser::ReadChar(char& out) {
    if (AtEndOfLine()) {
        return false;
    }
    out = fLine[fPosition++];
    return true;
}

bool TextParser::NextChar(char& out) {
    // A blank line leaves the position at the end of the line again, hence a loop rather than a
    // single read.
    while (AtEndOfLine() && !AtEndOfFile()) {
        if (!ReadLine()) {
            break;
        }
    }
    if (AtEndOfFile()) {
        return false;
    }
    return ReadChar(out);
}

// After true, fPosition is below fLength, so callers may look at fLine[fPosition] without a
// further check.
bool TextParser::SkipSpace() {
    for (;;) {
        if (AtEndOfFile()) {
            return false;
        }
        if (AtEndOfLine()) {
            // The result can be ignored because the test at the top of the loop notices the end of
            // the file or a failed stream.
            ReadLine();
            continue;
        }
        const char c = fLine[fPosition];
        if (IsSpace(c)) {
            ++fPosition;
        } else if (c == '/' && fPosition + 1 < fLength && fLine[fPosition + 1] == '/') {
            fPosition = fLength;
        } else {
            return true;
        }
    }
}

// The character read is consumed even when it is not the delimiter.
bool TextParser::ExpectDelimiter(char delimiter) {
    SkipSpace();
    char c = 0;
    if (NextChar(c) && c == delimiter) {
        return true;
    }
    Report("Delimiter expected.");
    return false;
}

// A missing digit fails without a report, while a number that is too large is reported. In both
// cases out stays 0.
bool TextParser::ReadNumber(uint32_t& out) {
    out = 0;
    if (AtEndOfFile() || !SkipSpace()) {
        return false;
    }
    if (!IsDigit(fLine[fPosition])) {
        return false;
    }
    uint32_t value = 0;
    while (!AtEndOfLine()) {
        const char c = fLine[fPosition];
        if (!IsDigit(c)) {
            break;
        }
        const uint32_t digit = static_cast<uint32_t>(c - '0');
        // Exact: 429496729 still takes the digits 0 to 5 (4294967295 is the
        // largest value), and nothing above it wraps round to a small number.
        if (value > 429496729u || (value == 429496729u && digit > 5)) {
            Report("number exceeds Ulong max");
            return false;
        }
        value = value * 10 + digit;
        ++fPosition;
    }
    out = value;
    return true;
}

bool TextParser::ReadWord(char* buffer, int32_t size) {
    if (!buffer || size < 1) {
        return false;
    }
    buffer[0] = '\0';
    if (!SkipSpace()) {
        return false;
    }
    if (!IsLetter(fLine[fPosition])) {
        Report("Word (starting with letter) expected.");
        return false;
    }
    int32_t n = 0;
    while (!AtEndOfLine()) {
        const char c = fLine[fPosition];
        if (!IsLetter(c) && !IsDigit(c) && c != '_') {
            break;
        }
        // A long word is cut, not refused: with size 4, "abcde" gives "abc" and true, and the next
        // token starts at "d".
        if (n >= size - 1) {
            Report("Word Length exceeds maximum allowed.");
            break;
        }
        buffer[n++] = c;
        ++fPosition;
    }
    buffer[n] = '\0';
    return true;
}

bool TextParser::ReadQuoted(char delimiter, char* buffer, int32_t size) {
    if (!buffer || size < 1) {
        return false;
    }
    buffer[0] = '\0';
    if (AtEndOfFile() || !ExpectDelimiter(delimiter)) {
        return false;
    }
    // At most size - 3 bytes, so that a step that stores two bytes still
    // leaves room for the NUL.
    const int32_t limit = size - 3;
    // With size 10 the limit is 7: a step entered at n = 6 can bring n to 8, and the NUL goes to
    // buffer[8]. With size 3 or less nothing is copied, and only an empty string succeeds.
    int32_t n = 0;
    while (n < limit && !AtEndOfLine()) {
        const char c = fLine[fPosition];
        if (c == delimiter) {
            break;
        }
        const bool hasNext = fPosition + 1 < fLength;
        if (c == '\\' && hasNext) {
            const char next = fLine[fPosition + 1];
            if (next == delimiter) {
                buffer[n++] = delimiter;
            } else if (next == 'n') {
                buffer[n++] = '\n';
            } else if (next == 'r') {
                buffer[n++] = '\r';
            } else if (next == 't') {
                buffer[n++] = '\t';
            } else if (!UUIsSingleByteChar(static_cast<uint8_t>(next))) {
                // Not an escape; the double-byte character after it is taken
                // whole by the next step.
                buffer[n++] = c;
                ++fPosition;
                continue;
            } else {
                // Not an escape: both characters are kept as they stand.
                buffer[n++] = c;
                buffer[n++] = next;
            }
            // Stepping over both characters keeps the second backslash of a pair from escaping a
            // delimiter that follows it.
            fPosition += 2;
        } else if (!UUIsSingleByteChar(static_cast<uint8_t>(c)) && hasNext) {
            buffer[n++] = c;
            buffer[n++] = fLine[fPosition + 1];
            fPosition += 2;
        } else {
            buffer[n++] = c;
            ++fPosition;
        }
    }
    buffer[n] = '\0';
    // Tested after the loop whatever ended it, so a text that exactly reaches the limit still
    // succeeds when its delimiter comes next.
    if (!AtEndOfLine() && fLine[fPosition] == delimiter) {
        ++fPosition;
        return true;
    }
    Report(AtEndOfFile() ? "End of file found before final delimiter." : "String too long.");
    return false;
}

// Successful reads do not clear the message, so it may stem from an earlier token.
void TextParser::Report(const char* message) {
    fLastReport = message;
}
