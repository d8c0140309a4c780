#include "foundation/MMTaskName.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/UUText.h"

MMTaskName::MMTaskName() : fText{} {}

MMTaskName::MMTaskName(const char* text) : fText{} { Assign(text); }

void MMTaskName::Assign(const char* text) {
    UUCopyString(text, fText, kSize);
}

void MMTaskName::Append(const char* text) {
    UUAppendString(text, fText, kSize);
}

void MMTaskName::Format(const char* format, ...) {
    char buffer[kFormatBufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        // vsnprintf may cut a double-byte character at the end of the buffer;
        // Assign keeps only the first 31 bytes' whole characters anyway.
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
    }
    Assign(buffer);
}
