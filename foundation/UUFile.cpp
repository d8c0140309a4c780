/*
 * Reads and writes files through a platform handle, and lets reads from a removable medium resume
 * after the user puts it back. Failures are kept as the file's error, and Read, Write, Seek and
 * Truncate do nothing while one is set; Open clears it. UURecoverableCDFile builds on this: when a
 * read fails because the medium is gone, it prompts, clears the error, reopens the stored path at
 * the old position and repeats the whole read.
 */
#include "foundation/UUFile.h"

#include "foundation/UUStrings.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <climits>

namespace {

// The prompt's process-wide texts: entries 0 and 1 of list 375 of the edition
// text table, loaded once on the first construction of a recoverable file.
constexpr uint32_t kPromptList = 375;

struct PromptDefaults {
    UUFixedString fText;
    UUFixedString fCaption;
};

// The static is initialised once, also when several threads arrive together, and later calls
// return the same texts. The English literals are the defaults passed along for the list entries.
const PromptDefaults& LoadPromptDefaults() {
    static const PromptDefaults defaults = [] {
        PromptDefaults loaded;
        UUGetListStringWithDefault(kPromptList, 0, loaded.fText, "Reinsert the CD");
        UUGetListStringWithDefault(kPromptList, 1, loaded.fCaption, "Missing CD");
        return loaded;
    }();
    return defaults;
}

plat::FileAccess AccessOfMode(int32_t mode) {
    return mode == kUUFileModeRead ? plat::FileAccess::kRead : plat::FileAccess::kReadWrite;
}

// A mode other than read or create falls through to kOpenAlways, and AccessOfMode gives it read
// and write access.
plat::FileCreation CreationOfMode(int32_t mode) {
    if (mode == kUUFileModeRead) {
        return plat::FileCreation::kOpenExisting;
    }
    return mode == kUUFileModeCreate ? plat::FileCreation::kCreateAlways : plat::FileCreation::kOpenAlways;
}

} // namespace

// ----------------------------------------------------------------------------
// UUFile

UUFile::UUFile() = default;

UUFile::UUFile(const UUDirectory& directory, const char* name) {
    Open(directory, name, kUUFileModeRead);
}

UUFile::UUFile(const UUDirectory& directory, const char* name, int32_t mode) {
    Open(directory, name, mode);
}

UUFile::~UUFile() {
    if (fOpen) {
        (void)fHandle.Close();
    }
}

// May be called on an open file: the old handle is closed first and its close result dropped.
// After a failure fOpen stays false, so neither Close nor the destructor touches the handle.
bool UUFile::Open(const UUDirectory& directory, const char* name, int32_t mode) {
    if (fOpen) {
        (void)fHandle.Close();
        fOpen = false;
    }
    SetError(kUUErrorNone);
    fLastSystemError = 0;
    fReadOnly = mode == kUUFileModeRead;
    // A directory that does not exist leaves the path empty, which no file
    // system opens.
    if (!UUJoinPath(fPath, directory, name)) {
        SetError(ENOENT);
        return false;
    }
    if (const int error = fHandle.Open(fPath.Text(), AccessOfMode(mode), CreationOfMode(mode))) {
        SetError(error);
        return false;
    }
    fOpen = true;
    return IsGood();
}

bool UUFile::Close() {
    if (!fOpen) {
        return IsGood();
    }
    // Cleared before the handle is closed, so that a failing close is not tried again by the
    // destructor.
    fOpen = false;
    if (const int error = fHandle.Close()) {
        SetError(error);
    }
    return IsGood();
}

bool UUFile::Truncate() {
    if (!IsGood()) {
        return false;
    }
    if (const int error = fHandle.SetEnd()) {
        SetError(error);
    }
    return IsGood();
}

// On every failure newPosition, when given, holds -1.
bool UUFile::Seek(int32_t distance, int32_t origin, int32_t* newPosition) {
    if (newPosition) {
        *newPosition = -1;
    }
    if (!IsGood()) {
        return false;
    }
    plat::SeekOrigin platformOrigin;
    switch (origin) {
    case kUUSeekBegin: platformOrigin = plat::SeekOrigin::kBegin; break;
    case kUUSeekCurrent: platformOrigin = plat::SeekOrigin::kCurrent; break;
    case kUUSeekEnd: platformOrigin = plat::SeekOrigin::kEnd; break;
    default: SetError(EINVAL); return false;
    }
    int64_t position = -1;
    if (const int error = fHandle.Seek(distance, platformOrigin, &position)) {
        SetError(error);
        return false;
    }
    // Positions are handed out as 32 bits: one of 3,000,000,000 is above 2,147,483,647 and ends in
    // EOVERFLOW, although the handle has already moved there.
    if (position > INT32_MAX) {
        SetError(EOVERFLOW);
        return false;
    }
    if (newPosition) {
        *newPosition = static_cast<int32_t>(position);
    }
    return true;
}

// Succeeds only when all n bytes arrive. If 60 of 100 come, the error is end of file and those 60
// stay in the buffer. A count of 0 or less reads nothing and reports the present state.
bool UUFile::Read(void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    int32_t done = 0;
    if (const int error = fHandle.Read(buffer, n, &done)) {
        // Kept separately because the short-read error below replaces this one, and MediumGone
        // still needs the system's reason.
        fLastSystemError = error;
        SetError(error);
    }
    // Stored last, so a read that failed in the system call and came up short
    // ends with 38.
    if (done < n) {
        SetError(kUUErrorHandleEOF);
    }
    return IsGood();
}

bool UUFile::Write(const void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    int32_t done = 0;
    if (const int error = fHandle.Write(buffer, n, &done)) {
        fLastSystemError = error;
        SetError(error);
    }
    if (done < n) {
        SetError(kUUErrorWriteFault);
    }
    return IsGood();
}

int64_t UUFile::HandlePosition() {
    int64_t position = -1;
    return fHandle.Tell(&position) == 0 ? position : -1;
}

// Opens read-only, whatever mode the file had before. The caller must clear the error first, since
// the result is IsGood and an old error would make a successful reopen look failed.
bool UUFile::ReopenForReading(int64_t position) {
    if (fOpen) {
        (void)fHandle.Close();
        fOpen = false;
    }
    fLastSystemError = 0;
    if (const int error = fHandle.Open(fPath.Text(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting)) {
        SetError(error);
        return false;
    }
    fOpen = true;
    int64_t reached = -1;
    // If this fails the file stays marked open, so the next attempt closes the handle before it
    // opens the path again.
    if (const int error = fHandle.Seek(position, plat::SeekOrigin::kBegin, &reached)) {
        SetError(error);
        return false;
    }
    return IsGood();
}

// ----------------------------------------------------------------------------
// UURecoverableCDFile

UURecoverableCDFile::UURecoverableCDFile() {
    const PromptDefaults& defaults = LoadPromptDefaults();
    fPromptText = defaults.fText;
    fPromptCaption = defaults.fCaption;
}

// Delegates first so that the prompt texts are set before the file is opened. A failure to open
// here does not prompt.
UURecoverableCDFile::UURecoverableCDFile(const UUDirectory& directory, const char* name) : UURecoverableCDFile() {
    Open(directory, name, kUUFileModeRead);
}

bool UURecoverableCDFile::ReadOnce(void* buffer, int32_t n) {
    // The qualified name selects the plain read; an unqualified call would enter the recovering
    // Read again and recurse.
    return UUFile::Read(buffer, n);
}

bool UURecoverableCDFile::AskForMedium() {
    return plat::ShowMessageBox(plat::kNoWindow, fPromptText.Text(), fPromptCaption.Text(),
                                plat::MessageBoxButtons::kOkCancel,
                                plat::MessageBoxIcon::kStop) == plat::MessageBoxAnswer::kOk;
}

bool UURecoverableCDFile::MediumGone() {
    // Both errors are checked because a failed read that also came up short leaves only end of
    // file in Error().
    if (plat::IsMediumGoneError(Error()) || plat::IsMediumGoneError(LastSystemError())) {
        return true;
    }
    // A system failure on a file that is no longer there: the medium went.
    // A plain short read (no system failure) is a damaged or cut file.
    return LastSystemError() != 0 && !plat::Exists(Path().Text());
}

bool UURecoverableCDFile::Read(void* buffer, int32_t n) {
    if (!IsGood() || n <= 0) {
        return IsGood();
    }
    // Taken before the first attempt, as a failed read may already have moved the handle. If 300
    // of 1000 bytes arrive from position 4096, the retry goes back to 4096 and reads all 1000
    // again over them.
    const int64_t start = HandlePosition();
    for (;;) {
        if (ReadOnce(buffer, n)) {
            return true;
        }
        // Without a known start position the read cannot be repeated, so it fails without a
        // prompt.
        if (start < 0 || !MediumGone()) {
            return false;
        }
        // Ask until the file can be opened again or the user gives up.
        for (;;) {
            if (!AskForMedium()) {
                return false; // Cancel: the error stays
            }
            SetError(kUUErrorNone);
            // A failed reopen sets a new error and the user is asked again; that error is what
            // remains after Cancel.
            if (ReopenForReading(start)) {
                break;
            }
        }
    }
}
