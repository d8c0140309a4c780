/*
 * Writes a new file under a temporary name beside its target and puts it in the target's place
 * only on Commit. A set fTemporary marks a pending file; Discard, which the destructor and Create
 * also call, closes and deletes it, leaving the target alone.
 */
#include "foundation/UUSafeFile.h"

#include "platform/File.h"
#include "platform/FileReplace.h"

#include <cerrno>
#include <string>

UUSafeFile::~UUSafeFile() {
    Discard();
}

bool UUSafeFile::Create(const UUDirectory& directory, const char* name) {
    Discard();
    fTarget.Clear();
    SetError(kUUErrorNone);
    if (name == nullptr || !UUJoinPath(fTarget, directory, name)) {
        fTarget.Clear();
        SetError(ENOENT);
        return false;
    }
    std::string temporary;
    if (const int error = plat::CreateFileBeside(fTarget.Text(), &temporary)) {
        SetError(error);
        return false;
    }
    UUDirectory folder;
    UUPathName leaf;
    if (!fTemporary.Set(temporary.c_str()) || !UUSplitPath(temporary.c_str(), folder, leaf)) {
        (void)plat::DeleteFile(temporary.c_str());
        fTemporary.Clear();
        SetError(ENAMETOOLONG);
        return false;
    }
    if (!Open(folder, leaf.Text(), kUUFileModeOpenAlways)) {
        // The error is saved across Discard so that the caller learns why Open failed.
        const int32_t error = Error();
        Discard();
        SetError(error);
        return false;
    }
    return true;
}

bool UUSafeFile::Commit() {
    if (!fTemporary.IsSet()) {
        if (IsGood()) SetError(EBADF);
        return false;
    }
    if (!IsGood() || !IsOpen()) {
        const int32_t error = IsGood() ? EBADF : Error();
        Discard();
        SetError(error);
        return false;
    }
    // The data must be closed and synced before the replacement; otherwise a crash could leave the
    // target's name on incomplete contents.
    int error = Close() ? 0 : Error();
    if (error == 0) error = plat::SyncFile(fTemporary.Text());
    if (error == 0) error = plat::ReplaceFile(fTemporary.Text(), fTarget.Text());
    if (error != 0) {
        Discard();
        SetError(error);
        return false;
    }
    // With the name cleared, the destructor has nothing to delete and a second Commit fails.
    fTemporary.Clear();
    return true;
}

void UUSafeFile::Discard() {
    if (IsOpen()) {
        const int32_t error = Error();
        Close();
        SetError(error);
    }
    if (fTemporary.IsSet()) {
        (void)plat::DeleteFile(fTemporary.Text());
        fTemporary.Clear();
    }
}
