#pragma once
// AFErrorState: the process's one pending error.
//
// The system throws no exceptions of its own: an operation that fails returns
// false (or a small code) and, when the user must learn about it, records the
// failure here. The first recorded error wins: while an error is pending every
// further record is ignored, so the message finally shown names the first
// cause and not its consequences. Every recording operation returns false, so
// that a failing operation can end with `return AFErrorState::Record(...)`.
//
// The pending error lives in the foundation layer although the application
// shows it: the engine's resource files, at the bottom of the system, are its
// first recorders.
//
// Texts: MessageText and SystemText format into one process-wide buffer of
// kTextCapacity bytes and return a pointer into it, so a caller copies the
// first result before asking for the second. Message texts come from list 425
// of the edition text table (UUStrings.h); they are never used as printf
// formats: the first "%s" of a message is replaced by the file concerned and
// every other character stays as it is.
//
// Threads: the UI thread records during start-up, the stage thread while it
// opens resource files. Recording, clearing and the queries pass one lock, so
// the first recorder wins even when two threads fail at once. The shared text
// buffer belongs to the one thread that shows the error.

#include "foundation/UUPath.h"

#include <cstdint>
#include <string>

// The error codes. The enumerator names are also the keys of the messages in
// list 425 (AFErrorCodeName gives them as texts). Each resource-file kind owns
// a run of ten codes in the same order, starting at 4 (pictures), 14 (sounds),
// 24 (blobs) and 34 (scripts). The first code of a run (file not found) is
// recorded by the engine start-up; a resource file reports the code after it,
// its kind's error base, plus the failing step (MMResourceFile.h).
enum AFErrorCode : int32_t {
    APE_NO_ERROR = 0,
    AFE_BAD_CURSOR = 1,            // cursor loading, with the system error
    AFE_FAILURE_WITHOUT_ERROR = 2, // a failure without a more specific cause
    AFE_USER_ERROR = 3,            // the data-disc search: a message of its own
    MME_PICTURE_RESOURCE_FILE_NOT_FOUND = 4,
    MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ = 5,
    MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_WRITE = 6,
    MME_PICTURE_RESOURCE_FILE_BAD_CLOSE = 7,
    MME_PICTURE_RESOURCE_FILE_BAD_HEADER = 8,
    MME_PICTURE_RESOURCE_FILE_BAD_VERSION_NUMBER = 9,
    MME_PICTURE_RESOURCE_FILE_BAD_CHECKSUM = 10,
    MME_PICTURE_RESOURCE_FILE_BAD_READ = 11,
    MME_PICTURE_RESOURCE_FILE_BAD_WRITE = 12,
    MME_PICTURE_RESOURCE_FILE_BAD_SEEK = 13,
    MME_SOUND_RESOURCE_FILE_NOT_FOUND = 14,
    MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_READ = 15,
    MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_WRITE = 16,
    MME_SOUND_RESOURCE_FILE_BAD_CLOSE = 17,
    MME_SOUND_RESOURCE_FILE_BAD_HEADER = 18,
    MME_SOUND_RESOURCE_FILE_BAD_VERSION_NUMBER = 19,
    MME_SOUND_RESOURCE_FILE_BAD_CHECKSUM = 20,
    MME_SOUND_RESOURCE_FILE_BAD_READ = 21,
    MME_SOUND_RESOURCE_FILE_BAD_WRITE = 22,
    MME_SOUND_RESOURCE_FILE_BAD_SEEK = 23,
    MME_BLOB_RESOURCE_FILE_NOT_FOUND = 24,
    MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_READ = 25,
    MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_WRITE = 26,
    MME_BLOB_RESOURCE_FILE_BAD_CLOSE = 27,
    MME_BLOB_RESOURCE_FILE_BAD_HEADER = 28,
    MME_BLOB_RESOURCE_FILE_BAD_VERSION_NUMBER = 29,
    MME_BLOB_RESOURCE_FILE_BAD_CHECKSUM = 30,
    MME_BLOB_RESOURCE_FILE_BAD_READ = 31,
    MME_BLOB_RESOURCE_FILE_BAD_WRITE = 32,
    MME_BLOB_RESOURCE_FILE_BAD_SEEK = 33,
    MME_SCRIPT_FILE_NOT_FOUND = 34,
    MME_SCRIPT_FILE_BAD_OPEN_FOR_READ = 35,
    MME_SCRIPT_FILE_BAD_OPEN_FOR_WRITE = 36,
    MME_SCRIPT_FILE_BAD_CLOSE = 37,
    MME_SCRIPT_FILE_BAD_HEADER = 38,
    MME_SCRIPT_FILE_BAD_VERSION_NUMBER = 39,
    MME_SCRIPT_FILE_BAD_CHECKSUM = 40,
    MME_SCRIPT_FILE_BAD_READ = 41,
    MME_SCRIPT_FILE_BAD_WRITE = 42,
    MME_SCRIPT_FILE_BAD_SEEK = 43,
    MME_SCRIPT_FILE_WRONG_LANGUAGE = 44,
    // A resource file whose number is already taken by an open file of its
    // kind: opening it would take the other file's number over.
    MME_RESOURCE_FILE_NUMBER_IN_USE = 45,
};

inline constexpr int32_t kAFErrorCodeCount = 46;

// The name of a code as a text ("MME_SCRIPT_FILE_NOT_FOUND"); null for a
// value outside 0 .. kAFErrorCodeCount - 1.
const char* AFErrorCodeName(int32_t code);

// Writes the message into out (capacity bytes, always terminated) with its
// first "%s" replaced by fileText; every other character stays as it is (the
// message is never a printf format). What does not fit is cut at a whole
// character.
void AFReplaceFileMark(const char* message, const char* fileText, char* out, uint32_t capacity);

// The system's text for an error number (errno), in the system code page;
// empty when the system has none for it.
std::string AFSystemErrorText(int32_t error);

// Numbers of the edition text table used for errors, with the program's own
// texts for when the table lacks them.
inline constexpr uint32_t kAFErrorCaptionNumber = 425;     // the error box's caption
inline constexpr uint32_t kAFUnknownFileNumber = 426;      // stands in for a missing file
inline constexpr uint32_t kAFUnknownErrorNumber = 427;     // a code without a message
inline constexpr uint32_t kAFUnknownSystemErrorNumber = 428; // a system error without a text
inline constexpr int32_t kAFErrorMessageList = 425;        // entries "NAME:message" or "NAME=OTHER"

inline constexpr const char kAFErrorCaptionDefault[] = "Application Error";
inline constexpr const char kAFUnknownFileDefault[] = "<unknown file>";
inline constexpr const char kAFUnknownErrorDefault[] = "Unknown error.";
inline constexpr const char kAFUnknownSystemErrorDefault[] = "Unknown system error.";

class AFErrorState {
public:
    // Capacity of the user text buffer (at most one byte less is kept) and of
    // the shared text buffer, terminating NUL included.
    static constexpr uint32_t kUserTextCapacity = 2048;
    static constexpr uint32_t kTextCapacity = 1024;
    // At most this many "NAME=OTHER" steps are followed in list 425; a longer
    // chain is taken for a circle and the code has no message.
    static constexpr int32_t kMaxAliasSteps = 64;

    AFErrorState() = delete;

    // --- recording: each does nothing while an error is pending; each
    // returns false.

    // Stores the code, the folder and the name of the file concerned (either
    // may be empty) and the system error number (errno; 0 for none).
    static bool Record(int32_t code, const UUDirectory& directory, const char* fileName, int32_t systemError);
    // AFE_USER_ERROR with a message of the caller's own; at most
    // kUserTextCapacity - 1 bytes of it are kept (whole characters).
    static bool RecordUserError(const char* text, const UUDirectory& directory, const char* fileName,
                                int32_t systemError);
    // The code with no file.
    static bool RecordCode(int32_t code, int32_t systemError);
    // AFE_FAILURE_WITHOUT_ERROR, no file, system error 0.
    static bool RecordFailureWithoutError();

    // Nothing pending any more: code 0, no file, system error 0. The user text
    // stays as it is. For code that shows an error itself and goes on.
    static void Clear();

    // --- queries

    static bool IsErrorPending();
    static bool NoErrorPending();
    static int32_t Code();
    static int32_t SystemErrorNumber();

    // The message of the pending error: the user text for AFE_USER_ERROR,
    // else the code's message from list 425 (text 427 when it has none), with
    // its first "%s" replaced by the file concerned: the folder and the name
    // when the folder exists and both fit beside the message in the buffer,
    // else the name alone, else text 426. Points into the shared buffer.
    static const char* MessageText();
    // The system's text for the pending system error number (text 428 when
    // the system has none). Points into the shared buffer.
    static const char* SystemText();
};
