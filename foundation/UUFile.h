#pragma once
// UUFile: a random-access stream over a file named by a directory and a file
// name; UURecoverableCDFile: a file on the data disc whose reads ask the user
// to put the disc back and retry when the medium has gone.
//
// Failures end in the stream's error word (UUStream.h): the system error
// number (errno) of a failing call, 29 for a short write, 38 for a short read.
// Operations do nothing while the word is set; Open clears it.
//
// Threads: a file is used by one thread at a time. The recoverable file's
// message box blocks the calling thread until it is answered. The file owns its
// handle and closes it on destruction.

#include "foundation/UUFixedString.h"
#include "foundation/UUPath.h"
#include "foundation/UUStream.h"
#include "platform/File.h"

#include <cstdint>

// Open modes.
inline constexpr int32_t kUUFileModeRead = 0;       // read only; the file must exist
inline constexpr int32_t kUUFileModeCreate = 1;     // read and write; created or emptied
inline constexpr int32_t kUUFileModeOpenAlways = 2; // read and write; created when missing, content kept
                                                    // (every mode above 1 means this)

class UUFile : public UURandomAccessStream {
public:
    // Closed, read-only flag set.
    UUFile();
    // Opens for reading (mode 0).
    UUFile(const UUDirectory& directory, const char* name);
    UUFile(const UUDirectory& directory, const char* name, int32_t mode);
    ~UUFile() override;

    // Clears the error word and opens directory + name in the mode; the
    // directory must exist. A file that was open is closed first. Returns the
    // state (true = open).
    bool Open(const UUDirectory& directory, const char* name, int32_t mode);
    // Closes an open file; returns the state.
    bool Close();
    // Ends the file at the current position.
    bool Truncate();

    bool IsOpen() const { return fOpen; }
    bool IsReadOnly() const { return fReadOnly; }
    // The path the file was last opened with (empty before).
    const UUPathName& Path() const { return fPath; }

    // Positions beyond INT32_MAX are refused (EOVERFLOW): the system never
    // uses files that large.
    bool Seek(int32_t distance, int32_t origin, int32_t* newPosition = nullptr) override;
    bool Read(void* buffer, int32_t n) override;
    bool Write(const void* buffer, int32_t n) override;

protected:
    // Closes the handle and opens Path() for reading again at position; for a
    // medium that was taken out and put back. Returns the state.
    bool ReopenForReading(int64_t position);
    // The position of the handle, -1 when it cannot be read.
    int64_t HandlePosition();
    // The system error of the last failing read or write (0: none). A short
    // read overwrites the error word with 38; this keeps what the system said.
    int32_t LastSystemError() const { return fLastSystemError; }

private:
    plat::File fHandle;
    bool fOpen = false;
    bool fReadOnly = true;
    int32_t fLastSystemError = 0;
    UUPathName fPath;
};

class UURecoverableCDFile : public UUFile {
public:
    UURecoverableCDFile();
    // Opens for reading.
    UURecoverableCDFile(const UUDirectory& directory, const char* name);

    // Reads like UUFile. When the read fails because the medium has gone (the
    // device reports an I/O failure or the file is no longer there), asks the
    // user to put it back: OK clears the error, reopens the file at the
    // position the read started from and reads again (asking again while the
    // file cannot be opened); Cancel leaves the error set. A short read of a
    // file that is still there is an error (38) without a prompt.
    bool Read(void* buffer, int32_t n) override;

    const UUFixedString& PromptText() const { return fPromptText; }
    const UUFixedString& PromptCaption() const { return fPromptCaption; }

protected:
    // One read of the file; the retry loop calls it.
    virtual bool ReadOnce(void* buffer, int32_t n);
    // Shows the prompt text and caption in a message box (OK and Cancel, error
    // icon, no owner window) and waits for the answer: true for OK. A box that
    // cannot be shown counts as Cancel.
    virtual bool AskForMedium();

private:
    bool MediumGone();

    UUFixedString fPromptText;
    UUFixedString fPromptCaption;
};
