#pragma once
// MMTaskName: the short trace name that every queued task, command, engine
// thread and semaphore carries so that a trace or a debugger can tell them
// apart. It is a fixed 32-byte buffer, always terminated, so it holds at most
// 31 bytes of text; it never ends in the first half of a double-byte
// character. A name is a plain value owned by the object that holds it; it
// takes no lock, so one thread at a time uses it.

#include <cstdint>

class MMTaskName {
public:
    static constexpr int32_t kSize = 32;          // bytes, terminator included
    static constexpr int32_t kFormatBufferSize = 132;

    MMTaskName();                                 // the empty name
    explicit MMTaskName(const char* text);        // Assign(text)
    // Copying copies all 32 bytes.
    MMTaskName(const MMTaskName& other) = default;
    MMTaskName& operator=(const MMTaskName& other) = default;

    // The name becomes the whole characters of the text that fit in 31 bytes;
    // null or empty text makes it empty.
    void Assign(const char* text);
    // Adds the whole characters of the text that fit behind the current text.
    void Append(const char* text);
    // Formats with printf rules into a bounded 132-byte buffer, then assigns
    // the result (cut to whole characters like Assign).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* Text() const { return fText; }
    bool IsEmpty() const { return fText[0] == '\0'; }

private:
    char fText[kSize];
};
