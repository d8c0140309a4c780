// Fuzz target: the tokenizer of hand-edited text files.
//
// Each input is written to a file and read to its end with every kind of
// token: at each step a number, else a word, else a delimited string (whose
// opening delimiter, when another character stands there, is taken as a
// stray delimiter). The file is read three times: with the double quote and
// roomy buffers, with the single quote and buffers so small that every word
// and string is cut, and with the double quote in a double-byte code page,
// where a lead byte takes the byte after it.
//
// Promises: the reading ends (each step takes at least one character or
// reads a line, so the steps are bounded by the file's size); a failed number
// leaves 0; a word is a letter followed by letters, digits and underscores
// and fits its buffer with its NUL; a string fits its buffer with its NUL;
// the line number never falls. The buffers are heap blocks of exactly the
// given size, so a write past one is the sanitizers' to catch.

#include "fuzz/TextFuzzSupport.h"

#include "foundation/TextParser.h"
#include "platform/CodePage.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using textfuzz::Check;

struct Pass {
    char fDelimiter;
    int32_t fWordSize;
    int32_t fQuotedSize;
    int fCodePage;
};

const Pass kPasses[] = {
    {'"', 64, 1024, plat::kCodePageWestern},
    {'\'', 4, 4, plat::kCodePageWestern},
    {'"', 16, 6, plat::kCodePageJapanese},
};

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

void ReadToEnd(const Pass& pass, size_t size) {
    TextParser parser(textfuzz::Work().Text(), "input.txt");
    Check(parser.IsOpen(), "a written file opens");
    const std::unique_ptr<char[]> word(new char[static_cast<size_t>(pass.fWordSize)]);
    const std::unique_ptr<char[]> quoted(new char[static_cast<size_t>(pass.fQuotedSize)]);

    // Every step consumes a character or a line; a file has at most size + 1
    // lines. Anything beyond that is a loop that does not end.
    const size_t stepLimit = 2 * size + 16;
    size_t steps = 0;
    uint16_t line = parser.LineNumber();
    while (!parser.AtEndOfFile()) {
        Check(++steps <= stepLimit, "the tokenizer reaches the end of the file");
        uint32_t number = 1;
        if (parser.ReadNumber(number)) {
            // Any value; the digits were taken.
        } else {
            Check(number == 0, "a failed number leaves 0");
            if (parser.ReadWord(word.get(), pass.fWordSize)) {
                const size_t length = std::strlen(word.get());
                Check(length >= 1 && length < static_cast<size_t>(pass.fWordSize), "a word fits its buffer");
                Check(std::isalpha(static_cast<unsigned char>(word[0])) != 0, "a word starts with a letter");
                for (size_t i = 1; i < length; ++i) {
                    Check(IsWordChar(word[i]), "a word holds letters, digits and underscores");
                }
            } else {
                (void)parser.ReadQuoted(pass.fDelimiter, quoted.get(), pass.fQuotedSize);
                Check(std::strlen(quoted.get()) < static_cast<size_t>(pass.fQuotedSize), "a string fits its buffer");
            }
        }
        Check(parser.LineNumber() >= line, "the line number never falls");
        line = parser.LineNumber();
    }
    char c = 0;
    Check(!parser.NextChar(c) && !parser.SkipSpace(), "nothing is read after the end of the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tokenizer counts lines in 16 bits: an input stays below 65535
    // lines, so that the count cannot wrap.
    if (size > (1u << 15)) {
        return 0;
    }
    textfuzz::WriteFile(textfuzz::Work().TextPath() + "input.txt", data, size);
    for (const Pass& pass : kPasses) {
        if (!plat::SetActiveCodePage(pass.fCodePage)) {
            continue;
        }
        ReadToEnd(pass, size);
    }
    plat::SetActiveCodePage(plat::kCodePageWestern);
    return 0;
}
