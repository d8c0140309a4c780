#pragma once
// The active system code page: the 8-bit encoding of all text of the programs
// (file contents, names, messages). At first use it is the page of the user's
// locale (CodePageOfLocale), unless a setting names another page: the
// environment variable PC_CODEPAGE (a page number such as 932), also read at
// first use, or SetActiveCodePage later. A page may be single-byte or
// double-byte; in a double-byte page a lead byte and the byte after it form
// one character. Text crosses into UTF-8 only at the platform edge, through
// the conversions below.
//
// Every function may be called from any thread. The lead-byte table of each
// page is derived once (through iconv) and kept for the life of the process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline constexpr int kCodePageWestern = 1252;
inline constexpr int kCodePageJapanese = 932;

// The page all text helpers use now.
int ActiveCodePage();

// The page of a locale named as POSIX names it, language[_territory]
// [.codeset][@modifier] ("ja_JP.UTF-8", "sr_RS@latin"): Japanese 932,
// Simplified Chinese 936, Korean 949, Traditional Chinese 950 (Taiwan, Hong
// Kong, Macau), Central European 1250, Cyrillic 1251, Greek 1253, Turkish
// 1254, Hebrew 1255, Arabic 1256, Baltic 1257, Vietnamese 1258, Thai 874;
// the western page 1252 for every other name, "C", "POSIX" and none.
int CodePageOfLocale(std::string_view localeName);

// The locale that decides the page: the first of LC_ALL, LC_CTYPE and LANG
// that is set and not empty; empty when none is.
std::string CharacterLocaleName();

// Makes codePage the active page. Returns false, and leaves the active page as
// it was, when the platform has no converter for that page.
bool SetActiveCodePage(int codePage);

// True when byte starts a double-byte character in the active page.
bool IsLeadByte(uint8_t byte);

// Byte offset of the character after the one at offset: offset + 2 for a lead
// byte followed by a byte within the text that is not NUL, else offset + 1;
// text.size() at or past the end.
size_t CharNext(std::string_view text, size_t offset);

// Byte offset of the character before offset, never inside a double-byte
// character: the last character start below offset when scanning from the
// beginning of text. 0 when offset is 0. Reads only text[0 .. offset).
size_t CharPrev(std::string_view text, size_t offset);

// Converts text of the active page to UTF-8. A byte the page does not define
// becomes U+FFFD, except bytes 0x80 to 0x9F of a single-byte gap, which become
// the control characters U+0080 to U+009F so that they survive a round trip.
// When unconvertible is given it receives the number of such bytes.
std::string ToUtf8(std::string_view text, size_t* unconvertible = nullptr);

// Converts UTF-8 to the active page. A character the page cannot hold, and a
// byte that is not valid UTF-8, become '?'. When unconvertible is given it
// receives the number of such replacements.
std::string FromUtf8(std::string_view utf8, size_t* unconvertible = nullptr);

// Appends the UTF-8 bytes of a Unicode code point (one to four bytes; the
// caller passes a scalar value, below 0x110000 and not a surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace plat
