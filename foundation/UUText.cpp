/*
 * Measures, copies, converts and compares texts in the active code page, and does integer vector
 * arithmetic. The bounded copies share one path: UUFitCharacters finds how many bytes of whole
 * characters fit, UUCopyString moves them and terminates, and UUAppendString and UUCopyAndAppend
 * are built on that copy. The step from one character to the next is decided in a single helper,
 * so counting and copying agree on where characters begin. Scaling a vector relies on the length
 * function for its divisor.
 */
#include "foundation/UUText.h"

#include "platform/CodePage.h"
#include "platform/TextCompare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Size of the character at text: 2 for a lead byte whose next byte is not
// the terminating NUL, else 1.
uint32_t CharacterSize(const char* text) {
    return (plat::IsLeadByte(static_cast<uint8_t>(text[0])) && text[1] != '\0') ? 2 : 1;
}

} // namespace

bool UUIsSingleByteChar(uint8_t byte) {
    return !plat::IsLeadByte(byte);
}

void UUFitCharacters(const char* text, uint32_t room, uint32_t& byteCount, bool& complete) {
    uint32_t count = 0;
    if (text != nullptr) {
        while (text[count] != '\0') {
            const uint32_t size = CharacterSize(text + count);
            // With room 5, "abcd" fits because 3 + 1 stays below 5, while "abcde" stops after four
            // bytes. A two-byte character that would reach room is left out whole. The 64-bit sum
            // cannot wrap.
            if (static_cast<uint64_t>(count) + size >= room)
                break;
            count += size;
        }
    }
    byteCount = count;
    // Judged by where the loop stopped: on the terminator everything fitted, on any other byte
    // something was left over.
    complete = text == nullptr || text[count] == '\0';
}

uint32_t UUCharacterCount(const char* text) {
    if (text == nullptr)
        return 0;
    uint32_t characters = 0;
    for (const char* p = text; *p != '\0'; p += CharacterSize(p))
        ++characters;
    return characters;
}

uint16_t UUCharPrevOffset(const char* start, uint16_t offset) {
    if (start == nullptr)
        return 0;
    // The view ends at offset, so the text needs no terminator.
    return static_cast<uint16_t>(plat::CharPrev(std::string_view(start, offset), offset));
}

bool UUCopyString(const char* source, char* destination, uint32_t capacity) {
    const bool sourceEmpty = source == nullptr || source[0] == '\0';
    // Without a single byte of room not even the terminator can be written.
    if (destination == nullptr || capacity == 0)
        return sourceEmpty;
    if (sourceEmpty) {
        destination[0] = '\0';
        return true;
    }
    // Returns before capacity is looked at, so a text copied onto itself is never shortened.
    if (source == destination)
        return true;
    uint32_t count = 0;
    bool complete = false;
    UUFitCharacters(source, capacity, count, complete);
    // The areas may overlap, as memmove allows. The terminator is written after the move because
    // it may land inside source.
    std::memmove(destination, source, count);
    destination[count] = '\0';
    return complete;
}

bool UUAppendString(const char* source, char* destination, uint32_t capacity) {
    if (destination == nullptr || capacity == 0)
        return source == nullptr || source[0] == '\0';
    // An unterminated destination is full: nothing can go behind it.
    const auto used = static_cast<uint32_t>(strnlen(destination, capacity));
    // With capacity 8 and "abc" in place, 5 bytes remain: four for text and one for the
    // terminator. A full destination leaves 0, and the copy then writes nothing.
    return UUCopyString(source, destination + used, capacity - used);
}

bool UUCopyAndAppend(const char* prefix, char* textBuffer, uint32_t capacity, char* scratch) {
    if (scratch == nullptr || textBuffer == nullptr)
        return false;
    // The old text must be saved before the prefix overwrites it. With capacity 6, prefix "ab" and
    // old text "cdef", the buffer ends as "abcde" and the result is false, because the append had
    // room for only three characters.
    const bool savedWhole = UUCopyString(textBuffer, scratch, capacity);
    const bool prefixWhole = UUCopyString(prefix, textBuffer, capacity);
    const bool appendedWhole = UUAppendString(scratch, textBuffer, capacity);
    return savedWhole && prefixWhole && appendedWhole;
}

void UUCopyBuffer(const void* source, void* destination, size_t n) {
    if (source == destination || source == nullptr || destination == nullptr || n == 0)
        return;
    std::memmove(destination, source, n);
}

void UUToUpper(char* text) {
    if (text != nullptr)
        plat::UpperText(text, std::strlen(text));
}

void UUToLower(char* text) {
    if (text != nullptr)
        plat::LowerText(text, std::strlen(text));
}

int32_t UUCompareStrings(const char* a, const char* b) {
    // Null is passed on with length 0, so strlen never sees it.
    return plat::CompareText(a, a != nullptr ? std::strlen(a) : 0, b, b != nullptr ? std::strlen(b) : 0);
}

int32_t UUCompareStringsCounted(const char* a, uint16_t aLength, const char* b, uint16_t bLength) {
    return plat::CompareText(a, a != nullptr ? aLength : 0, b, b != nullptr ? bLength : 0);
}

int32_t UUMinInt(int32_t a, int32_t b) {
    return a < b ? a : b;
}

int32_t UUVectorLength(int32_t x, int32_t y) {
    // 64-bit arithmetic: the squares of 32-bit coordinates overflow 32 bits
    // from 46341 on, and the magnitude of INT32_MIN does not fit at all.
    const int64_t a = std::llabs(static_cast<int64_t>(x));
    const int64_t b = std::llabs(static_cast<int64_t>(y));
    // The first guess is the larger side plus half the smaller. For (10, 10) it is 15, and the
    // steps below give 14, 14 and 14.
    int64_t estimate = std::max(a, b) + std::min(a, b) / 2;
    // Only the zero vector gives 0 here; returning now keeps the division below from dividing by
    // zero.
    if (estimate == 0)
        return 0;
    const int64_t square = a * a + b * b;
    for (int step = 0; step < 3; ++step)
        estimate = (square / estimate + estimate) / 2;
    // Two sides near INT32_MAX have a length of about 3.03 billion, which is cut to INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(estimate, INT32_MAX));
}

void UUScaleVector(int32_t& x, int32_t& y, int32_t length) {
    // Taken once, before x changes, so both coordinates are divided by the same old length.
    const int32_t current = length == 0 ? 0 : UUVectorLength(x, y);
    // The zero vector has no direction to keep; it stays zero.
    if (current == 0) {
        x = 0;
        y = 0;
        return;
    }
    const auto scale = [&](int32_t value) {
        // Multiplying before dividing keeps the precision: (3, 4) scaled to 10 gives 10 * 3 / 5 =
        // 6 and 10 * 4 / 5 = 8. A negative length reverses the direction. The clamp matters at the
        // edge: length INT32_MIN with (-1, 0) gives 2147483648, one more than fits.
        const int64_t scaled = static_cast<int64_t>(length) * value / current;
        return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
    };
    x = scale(x);
    y = scale(y);
}

int32_t UUWindowsKind() {
    return 0;
}
