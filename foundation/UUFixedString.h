#pragma once
// UUFixedString: a text of at most 255 bytes held by value in a 256-byte
// buffer, always terminated. Numbered-text lookups, prompts and control texts
// return one. Assignment copies whole characters only (never half of a
// double-byte character) and cuts what does not fit.
//
// Threads: a plain value; one thread at a time.

#include "foundation/UUText.h"

#include <cstdint>

class UUFixedString {
public:
    static constexpr uint32_t kCapacity = 256;

    UUFixedString() { fText[0] = '\0'; }
    explicit UUFixedString(const char* text) { Set(text); }

    // Copies text (null: empty); false when it had to be cut.
    bool Set(const char* text) { return UUCopyString(text, fText, kCapacity); }
    // printf-style formatting into destination, cut like Set (whole
    // characters); false when it had to be cut or the format failed (the
    // destination is then what fitted, or empty).
    static bool Format(UUFixedString& destination, const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Clear() { fText[0] = '\0'; }
    bool IsEmpty() const { return fText[0] == '\0'; }

    const char* Text() const { return fText; }
    // The buffer itself, for calls that fill it (kCapacity bytes).
    char* Buffer() { return fText; }

private:
    char fText[kCapacity];
};
