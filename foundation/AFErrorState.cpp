#include "foundation/AFErrorState.h"

#include "foundation/ALAllocator.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "foundation/UUText.h"
#include "platform/CodePage.h"

#include <cstring>
#include <string>
#include <system_error>

namespace {

constexpr const char* kCodeNames[kAFErrorCodeCount] = {
    "APE_NO_ERROR",
    "AFE_BAD_CURSOR",
    "AFE_FAILURE_WITHOUT_ERROR",
    "AFE_USER_ERROR",
    "MME_PICTURE_RESOURCE_FILE_NOT_FOUND",
    "MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ",
    "MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_WRITE",
    "MME_PICTURE_RESOURCE_FILE_BAD_CLOSE",
    "MME_PICTURE_RESOURCE_FILE_BAD_HEADER",
    "MME_PICTURE_RESOURCE_FILE_BAD_VERSION_NUMBER",
    "MME_PICTURE_RESOURCE_FILE_BAD_CHECKSUM",
    "MME_PICTURE_RESOURCE_FILE_BAD_READ",
    "MME_PICTURE_RESOURCE_FILE_BAD_WRITE",
    "MME_PICTURE_RESOURCE_FILE_BAD_SEEK",
    "MME_SOUND_RESOURCE_FILE_NOT_FOUND",
    "MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_READ",
    "MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_WRITE",
    "MME_SOUND_RESOURCE_FILE_BAD_CLOSE",
    "MME_SOUND_RESOURCE_FILE_BAD_HEADER",
    "MME_SOUND_RESOURCE_FILE_BAD_VERSION_NUMBER",
    "MME_SOUND_RESOURCE_FILE_BAD_CHECKSUM",
    "MME_SOUND_RESOURCE_FILE_BAD_READ",
    "MME_SOUND_RESOURCE_FILE_BAD_WRITE",
    "MME_SOUND_RESOURCE_FILE_BAD_SEEK",
    "MME_BLOB_RESOURCE_FILE_NOT_FOUND",
    "MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_READ",
    "MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_WRITE",
    "MME_BLOB_RESOURCE_FILE_BAD_CLOSE",
    "MME_BLOB_RESOURCE_FILE_BAD_HEADER",
    "MME_BLOB_RESOURCE_FILE_BAD_VERSION_NUMBER",
    "MME_BLOB_RESOURCE_FILE_BAD_CHECKSUM",
    "MME_BLOB_RESOURCE_FILE_BAD_READ",
    "MME_BLOB_RESOURCE_FILE_BAD_WRITE",
    "MME_BLOB_RESOURCE_FILE_BAD_SEEK",
    "MME_SCRIPT_FILE_NOT_FOUND",
    "MME_SCRIPT_FILE_BAD_OPEN_FOR_READ",
    "MME_SCRIPT_FILE_BAD_OPEN_FOR_WRITE",
    "MME_SCRIPT_FILE_BAD_CLOSE",
    "MME_SCRIPT_FILE_BAD_HEADER",
    "MME_SCRIPT_FILE_BAD_VERSION_NUMBER",
    "MME_SCRIPT_FILE_BAD_CHECKSUM",
    "MME_SCRIPT_FILE_BAD_READ",
    "MME_SCRIPT_FILE_BAD_WRITE",
    "MME_SCRIPT_FILE_BAD_SEEK",
    "MME_SCRIPT_FILE_WRONG_LANGUAGE",
    "MME_RESOURCE_FILE_NUMBER_IN_USE",
};

// Entries of one list are numbered 0 to 999.
constexpr uint32_t kListSize = 1000;

struct PendingError {
    int32_t fCode = APE_NO_ERROR;
    char fUserText[AFErrorState::kUserTextCapacity] = {};
    UUDirectory fDirectory;
    UUPathName fFileName;
    int32_t fSystemError = 0;
    // The last text of MessageText or SystemText.
    char fText[AFErrorState::kTextCapacity] = {};
};

// Made on first use, so that a failure recorded while static objects are
// still being constructed finds them ready.
PendingError& ThePendingError() {
    static PendingError sPendingError;
    return sPendingError;
}

ALCriticalSection& TheLock() {
    static ALCriticalSection sLock;
    return sLock;
}

// Stores the fields when nothing is pending; the caller holds the lock.
void Store(PendingError& pending, int32_t code, const UUDirectory& directory, const char* fileName,
           int32_t systemError) {
    pending.fCode = code;
    pending.fDirectory = directory;
    if (!pending.fFileName.Set(fileName)) {
        pending.fFileName.Clear();
    }
    pending.fSystemError = systemError;
}

// The message of the code's name in list 425, into out. An entry that starts
// with the key followed by '=' sends the search, from the first entry on, to
// the key after the '='; an entry that starts with the key followed by any
// other character (the file writes ':') holds the message after that
// character. False when the list ends before an entry matches, when the key
// or the message is empty, or when the aliases run in a circle.
bool LookUpMessage(const char* name, UUFixedString& out) {
    out.Clear();
    UUFixedString key(name);
    UUFixedString entry;
    for (int32_t step = 0; step <= AFErrorState::kMaxAliasSteps; ++step) {
        const size_t keyLength = std::strlen(key.Text());
        // An empty key (an alias "NAME=") would match any entry.
        if (keyLength == 0) {
            return false;
        }
        bool found = false;
        for (uint32_t i = 0; i < kListSize && !found; ++i) {
            if (!UUGetListString(kAFErrorMessageList, i, entry)) {
                return false;
            }
            found = std::strncmp(entry.Text(), key.Text(), keyLength) == 0;
        }
        if (!found) {
            return false;
        }
        const char* rest = entry.Text() + keyLength;
        if (*rest == '=') {
            key.Set(rest + 1);
            continue;
        }
        // An entry that is the key alone has no separator and no message.
        if (*rest == '\0') {
            return false;
        }
        out.Set(rest + 1);
        return !out.IsEmpty();
    }
    return false;
}

// Appends the first length bytes of text (which end at a character boundary)
// behind the text in destination, whole characters only, within capacity.
// True when all of the part fitted.
bool AppendPart(char* destination, uint32_t capacity, const char* text, size_t length) {
    const size_t used = strnlen(destination, capacity);
    if (used >= capacity) {
        return length == 0;
    }
    const size_t room = capacity - used;
    // Characters are counted while they end below the room given, so the
    // part stops at length and never splits a character at the buffer's end.
    const size_t limit = length + 1 < room ? length + 1 : room;
    uint32_t count = 0;
    bool complete = false;
    UUFitCharacters(text, static_cast<uint32_t>(limit), count, complete);
    std::memcpy(destination + used, text, count);
    destination[used + count] = '\0';
    return count == length;
}

// The system's text for an error number, or an empty text when it has none.
std::string SystemErrorText(int32_t error) {
    // The system words an unknown number as a fixed text followed by the
    // number ("Unknown error 4711"). Comparing both texts without their
    // trailing digits and sign tells an unknown number whatever the language.
    auto stem = [](std::string text) {
        while (!text.empty() && ((text.back() >= '0' && text.back() <= '9') || text.back() == '-')) {
            text.pop_back();
        }
        return text;
    };
    const std::string text = std::generic_category().message(error);
    static const std::string sUnknownStem = stem(std::generic_category().message(0x7FFFFFF7));
    if (text.empty() || stem(text) == sUnknownStem) {
        return std::string();
    }
    // The system's texts are UTF-8; the program's are in the system code page.
    return plat::FromUtf8(text);
}

} // namespace

std::string AFSystemErrorText(int32_t error) { return SystemErrorText(error); }

// The message with its first "%s" replaced by the file text, bounded by the
// buffer. Nothing else of the message is interpreted: the message is never a
// printf format. What does not fit is cut at the first character that does
// not fit, so no later character follows a gap.
void AFReplaceFileMark(const char* message, const char* fileText, char* out, uint32_t capacity) {
    out[0] = '\0';
    // '%' is never the trail byte of a double-byte character, so a byte
    // search finds only real "%s".
    const char* mark = std::strstr(message, "%s");
    if (mark == nullptr) {
        UUCopyString(message, out, capacity);
        return;
    }
    if (AppendPart(out, capacity, message, static_cast<size_t>(mark - message)) &&
        UUAppendString(fileText, out, capacity)) {
        UUAppendString(mark + 2, out, capacity);
    }
}

const char* AFErrorCodeName(int32_t code) {
    return code >= 0 && code < kAFErrorCodeCount ? kCodeNames[code] : nullptr;
}

bool AFErrorState::Record(int32_t code, const UUDirectory& directory, const char* fileName, int32_t systemError) {
    ALCriticalSectionLock lock(TheLock());
    PendingError& pending = ThePendingError();
    if (pending.fCode == APE_NO_ERROR) {
        Store(pending, code, directory, fileName, systemError);
    }
    return false;
}

bool AFErrorState::RecordUserError(const char* text, const UUDirectory& directory, const char* fileName,
                                   int32_t systemError) {
    ALCriticalSectionLock lock(TheLock());
    PendingError& pending = ThePendingError();
    if (pending.fCode == APE_NO_ERROR) {
        UUCopyString(text, pending.fUserText, kUserTextCapacity);
        Store(pending, AFE_USER_ERROR, directory, fileName, systemError);
    }
    return false;
}

bool AFErrorState::RecordCode(int32_t code, int32_t systemError) {
    return Record(code, UUDirectory(), nullptr, systemError);
}

bool AFErrorState::RecordFailureWithoutError() {
    return Record(AFE_FAILURE_WITHOUT_ERROR, UUDirectory(), nullptr, 0);
}

void AFErrorState::Clear() {
    ALCriticalSectionLock lock(TheLock());
    PendingError& pending = ThePendingError();
    pending.fCode = APE_NO_ERROR;
    pending.fDirectory.Clear();
    pending.fFileName.Clear();
    pending.fSystemError = 0;
}

bool AFErrorState::IsErrorPending() {
    return Code() != APE_NO_ERROR;
}

bool AFErrorState::NoErrorPending() {
    return !IsErrorPending();
}

int32_t AFErrorState::Code() {
    ALCriticalSectionLock lock(TheLock());
    return ThePendingError().fCode;
}

int32_t AFErrorState::SystemErrorNumber() {
    ALCriticalSectionLock lock(TheLock());
    return ThePendingError().fSystemError;
}

const char* AFErrorState::MessageText() {
    ALCriticalSectionLock lock(TheLock());
    PendingError& pending = ThePendingError();

    // The message: the user's own, or the code's from list 425.
    UUFixedString listMessage;
    const char* message = nullptr;
    if (pending.fCode == AFE_USER_ERROR) {
        message = pending.fUserText;
    } else {
        const char* name = AFErrorCodeName(pending.fCode);
        if (name == nullptr || !LookUpMessage(name, listMessage)) {
            UUGetStringWithDefault(kAFUnknownErrorNumber, listMessage, kAFUnknownErrorDefault);
        }
        message = listMessage.Text();
    }

    // The file: folder and name while both fit beside the message, else the
    // name alone, else the "unknown file" text.
    UUPathName joined;
    const char* fileText = "";
    if (pending.fDirectory.IsSet() && UUJoinPath(joined, pending.fDirectory, pending.fFileName.Text())) {
        fileText = joined.Text();
        if (std::strlen(message) + std::strlen(fileText) > kTextCapacity) {
            fileText = "";
        }
    }
    UUFixedString unknownFile;
    if (fileText[0] == '\0') {
        if (pending.fFileName.IsSet()) {
            fileText = pending.fFileName.Text();
        } else {
            UUGetStringWithDefault(kAFUnknownFileNumber, unknownFile, kAFUnknownFileDefault);
            fileText = unknownFile.Text();
        }
    }

    AFReplaceFileMark(message, fileText, pending.fText, kTextCapacity);
    return pending.fText;
}

const char* AFErrorState::SystemText() {
    ALCriticalSectionLock lock(TheLock());
    PendingError& pending = ThePendingError();
    const std::string text = SystemErrorText(pending.fSystemError);
    if (text.empty()) {
        UUFixedString unknown;
        UUGetStringWithDefault(kAFUnknownSystemErrorNumber, unknown, kAFUnknownSystemErrorDefault);
        UUCopyString(unknown.Text(), pending.fText, kTextCapacity);
    } else {
        UUCopyString(text.c_str(), pending.fText, kTextCapacity);
    }
    return pending.fText;
}
