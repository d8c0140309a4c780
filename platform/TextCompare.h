#pragma once
// Locale-aware comparison and case conversion of text in the active code page
// (see platform/CodePage.h). Comparison follows the user's default locale with
// no options: letter case and accents take part, the order is the one people
// of that locale expect rather than the order of the byte values. Names the
// system itself defines (window classes, properties, atoms, dialog-script
// words) are compared byte by byte with only ASCII letters folded instead.
//
// Every function may be called from any thread; the caller owns the texts.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

// Compares a (aLength bytes) with b (bLength bytes): -1 when a sorts before b,
// 0 when the locale holds them equal, 1 when a sorts after b.
int CompareText(const char* a, size_t aLength, const char* b, size_t bLength);

// Convert length bytes of text in place to upper or lower case, one character
// at a time. Each character keeps its byte length: a character whose converted
// form the page cannot hold in the same number of bytes (a German sharp s
// becoming "SS", a Greek letter missing from the page) stays as it is.
void UpperText(char* text, size_t length);
void LowerText(char* text, size_t length);

// Whether a and b have the same bytes once ASCII letters A-Z are taken as
// a-z; no other byte is folded, whatever the code page.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace plat
