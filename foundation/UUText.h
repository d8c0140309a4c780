#pragma once
// Text and number helpers shared by the engine.
//
// Text is 8-bit in the active system code page (plat::ActiveCodePage), which
// may be a double-byte page: a character is one byte, or two when its first
// byte is a lead byte. The bounded copies below never split such a character;
// they always leave the destination terminated when its capacity is at least
// one byte. A lead byte followed by the terminating NUL counts as a one-byte
// character, so no helper reads past the end of a text.
//
// Every function may be called from any thread; none allocates engine memory.
// The caller owns every buffer it passes; capacities count bytes including the
// terminating NUL.

#include <cstddef>
#include <cstdint>

// --- characters ----------------------------------------------------------

// True when the byte is not a lead byte of the active code page.
bool UUIsSingleByteChar(uint8_t byte);

// Counts the bytes of the whole characters of text that fit into room bytes
// while keeping one byte for the terminating NUL: a character is added while
// count + its size stays below room. complete tells whether the whole text
// fitted. A null text counts as empty.
void UUFitCharacters(const char* text, uint32_t room, uint32_t& byteCount, bool& complete);

// Number of characters of text (0 for null).
uint32_t UUCharacterCount(const char* text);

// Offset of the character before offset in the text that starts at start,
// never inside a double-byte character; 0 when offset is 0. Reads only the
// bytes before offset.
uint16_t UUCharPrevOffset(const char* start, uint16_t offset);

// --- bounded copies ------------------------------------------------------

// Copies the whole characters of source that fit into destination (capacity
// bytes) and terminates it. A null or empty source empties the destination;
// source == destination changes nothing. Returns true when all of source was
// copied. A capacity of 0 writes nothing (true only for an empty source).
bool UUCopyString(const char* source, char* destination, uint32_t capacity);

// The same into the room behind destination's current text; capacity is the
// size of the whole destination buffer.
bool UUAppendString(const char* source, char* destination, uint32_t capacity);

// textBuffer becomes prefix followed by its old text, both bounded by
// capacity. scratch is a buffer of at least capacity bytes that the call may
// overwrite. Returns true when everything fitted; a null scratch changes
// nothing and returns false.
bool UUCopyAndAppend(const char* prefix, char* textBuffer, uint32_t capacity, char* scratch);

// Copies n bytes (the areas may overlap); nothing when source and destination
// are the same.
void UUCopyBuffer(const void* source, void* destination, size_t n);

// --- case and comparison -------------------------------------------------

// Convert text in place, character by character, to upper or lower case in
// the active code page. A character whose converted form the code page cannot
// hold in the same number of bytes stays as it is.
void UUToUpper(char* text);
void UUToLower(char* text);

// Compare two texts in the user's default locale: -1 when a sorts before b,
// 0 when they are equal, 1 when a sorts after b. Null counts as empty.
int32_t UUCompareStrings(const char* a, const char* b);

// The same with the lengths of the two texts given in bytes.
int32_t UUCompareStringsCounted(const char* a, uint16_t aLength, const char* b, uint16_t bLength);

// --- numbers -------------------------------------------------------------

int32_t UUMinInt(int32_t a, int32_t b);

// Integer length of the vector (x, y): an estimate refined by three Newton
// steps, every division truncating. (3, 4) gives 5, (0, 0) gives 0.
int32_t UUVectorLength(int32_t x, int32_t y);

// Scales (x, y) to the given length: x = length * x / UUVectorLength(x, y),
// y likewise. Length 0, and the zero vector, give (0, 0).
void UUScaleVector(int32_t& x, int32_t& y, int32_t length);

// --- operating system ----------------------------------------------------

// The kind of operating system: 2 on the Win32s platform, 1 when the version
// cannot be read, 0 otherwise. This system never runs on Win32s: always 0.
int32_t UUWindowsKind();
