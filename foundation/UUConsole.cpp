#include "foundation/UUConsole.h"

#include "foundation/UUText.h"

#include <cstdarg>
#include <cstring>

// --- UUConsole ---------------------------------------------------------------------------

UUConsole::~UUConsole() = default;

void UUConsole::Printf(const char* format, ...) {
    char buffer[kPrintfCapacity];
    buffer[0] = '\0';
    if (format == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // An encoding failure leaves nothing worth printing.
    if (written < 0) return;
    if (written >= kPrintfCapacity) {
        // Cut: vsnprintf may have kept the lead byte of a double-byte
        // character without its second byte. Drop it, so the text ends on a
        // whole character.
        const uint16_t end = static_cast<uint16_t>(kPrintfCapacity - 1);
        const uint16_t last = UUCharPrevOffset(buffer, end);
        if (last + 1 == end && !UUIsSingleByteChar(static_cast<uint8_t>(buffer[last]))) buffer[last] = '\0';
    }
    Print(buffer);
}

// --- UULogFileConsole --------------------------------------------------------------------

UULogFileConsole::UULogFileConsole(const UUDirectory& directory, const char* name, bool append) {
    if (!fFile.Open(directory, name, append ? kUUFileModeOpenAlways : kUUFileModeCreate)) return;
    // Opening keeps an existing file's content but starts at its beginning:
    // appending writes after the content instead of over it.
    if (append) fFile.Seek(0, kUUSeekEnd);
}

UULogFileConsole::~UULogFileConsole() {
    fFile.Close();
}

void UULogFileConsole::Print(const char* text) {
    if (text == nullptr || !fFile.IsOpen()) return;
    const size_t length = std::strlen(text);
    // The file takes at most INT32_MAX bytes per write; a console text is
    // never near that, but a longer one is written in pieces.
    const char* rest = text;
    size_t left = length;
    while (left > 0) {
        const int32_t piece = left > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(left);
        if (!fFile.Write(rest, piece)) return;
        rest += piece;
        left -= static_cast<size_t>(piece);
    }
}

// --- UUStandardFileIOConsole -------------------------------------------------------------

void UUStandardFileIOConsole::Print(const char* text) {
    if (fStream != nullptr && text != nullptr) std::fputs(text, fStream);
}

// --- WinUUMonoMonitorConsole -------------------------------------------------------------

WinUUMonoMonitorConsole::WinUUMonoMonitorConsole() : UUStandardFileIOConsole(stderr) {}

WinUUMonoMonitorConsole::~WinUUMonoMonitorConsole() {
    if (fStream != nullptr) std::fflush(fStream);
}

void WinUUMonoMonitorConsole::Print(const char* text) {
    if (fStream == nullptr || text == nullptr) return;
    std::fputs(text, fStream);
    std::fflush(fStream);
}

// --- UUDebugOutput -----------------------------------------------------------------------

void UUDebugOutput(const char*) {
    // The monitor's protocol exists only on one family of old systems; on
    // every other system, this one included, the text goes nowhere.
}
