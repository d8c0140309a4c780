#include "foundation/UUFixedString.h"

#include <cstdarg>
#include <cstdio>

bool UUFixedString::Format(UUFixedString& destination, const char* format, ...) {
    destination.Clear();
    if (format == nullptr) return false;
    // Room for more than fits, so that a cut falls on a whole character.
    char wide[4 * kCapacity];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(wide, sizeof wide, format, arguments);
    va_end(arguments);
    if (length < 0) return false;
    return destination.Set(wide) && static_cast<size_t>(length) < sizeof wide;
}
