#pragma once
// Debug consoles: developer output channels of the engine's toolkit.
//
//   UUConsole                 the interface: Print a text; Printf formats it first
//   UULogFileConsole          appends or writes the texts to a log file
//   UUStandardFileIOConsole   writes the texts to a standard-library stream
//   WinUUMonoMonitorConsole   writes the texts to the developer's monitor
//                             stream and flushes each one
//   UUDebugOutput             hands a text to the system's debug-output monitor
//
// The monochrome monitor device of the original machines does not exist
// here: WinUUMonoMonitorConsole writes to the process's standard error
// stream, which is where a developer watches this system's output. The
// shared-memory debug-output monitor exists only on one family of old
// systems and on every other system the routine returns at once; this is
// such a system, so UUDebugOutput does nothing.
//
// Texts are 8-bit in the system code page and written as they are (no line
// end is added).
//
// Threads: a console is used by one thread at a time. UUDebugOutput may be
// called from any thread.
// Ownership: a log-file console owns its file; a standard-stream console
// does not own its stream (its owner closes it); the monitor console does
// not close the standard error stream.

#include "foundation/UUFile.h"
#include "foundation/UUPath.h"

#include <cstdint>
#include <cstdio>

class UUConsole {
public:
    // The most bytes Printf formats, the terminating zero included.
    static constexpr int32_t kPrintfCapacity = 1000;

    UUConsole() = default;
    virtual ~UUConsole();
    UUConsole(const UUConsole&) = delete;
    UUConsole& operator=(const UUConsole&) = delete;

    // Writes the zero-terminated text; a null text writes nothing.
    virtual void Print(const char* text) = 0;

    // Formats with printf rules into a buffer of kPrintfCapacity bytes and
    // Prints it. A longer result is cut at the last whole character that
    // fits, so the buffer is never overrun whatever the arguments.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class UULogFileConsole : public UUConsole {
public:
    // Opens directory + name: with the append flag the file is created when
    // missing and kept otherwise, and the texts go after its content;
    // without it the file is created or emptied. A file that cannot be
    // opened leaves a console that writes nothing.
    UULogFileConsole(const UUDirectory& directory, const char* name, bool append);
    // Closes the file.
    ~UULogFileConsole() override;

    // Writes the text's bytes without the terminating zero.
    void Print(const char* text) override;

    bool IsOpen() const { return fFile.IsOpen(); }

private:
    UUFile fFile;
};

class UUStandardFileIOConsole : public UUConsole {
public:
    // The stream may be null: the console then writes nothing.
    explicit UUStandardFileIOConsole(FILE* stream) : fStream(stream) {}

    // fputs of the text when the stream is set.
    void Print(const char* text) override;

    FILE* Stream() const { return fStream; }

protected:
    FILE* fStream; // not owned
};

class WinUUMonoMonitorConsole : public UUStandardFileIOConsole {
public:
    // Writes to the standard error stream (see the header comment).
    WinUUMonoMonitorConsole();
    // Leaves the standard error stream open: it belongs to the process.
    ~WinUUMonoMonitorConsole() override;

    // Writes the text and flushes the stream, so that each text shows at once.
    void Print(const char* text) override;
};

// Hands the text to the system's debug-output monitor; on this system there
// is none and the call returns at once (see the header comment).
void UUDebugOutput(const char* text);
