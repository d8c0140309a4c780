#pragma once
// UUSafeFile: a file stream for saving a user's file without ever losing the
// old one. Create opens a new temporary file beside the target (in the same
// folder); everything is written there; Commit flushes it to the medium and
// renames it over the target in one step. A save that fails on the way (the
// stream's error word is set, the disc is full, the program stops) never
// reaches the rename: the target keeps its old bytes, and Discard (or the
// destructor) deletes the temporary file.
//
// Threads: one thread at a time, like every file. The stream owns its
// temporary file until Commit hands it over as the target.

#include "foundation/UUFile.h"
#include "foundation/UUPath.h"

class UUSafeFile : public UUFile {
public:
    UUSafeFile() = default;
    // Discards a temporary file that was not committed.
    ~UUSafeFile() override;

    // Creates and opens (read and write) the temporary file for the target
    // directory + name; a temporary file still open is discarded first.
    // Returns the state: false, with the system's error in the error word,
    // when the folder is missing or not writable.
    bool Create(const UUDirectory& directory, const char* name);
    // Closes the temporary file, flushes it and renames it over the target.
    // Nothing happens to the target unless every write so far succeeded
    // (the error word is 0) and the file was flushed: otherwise the
    // temporary file is deleted and the result is false, the error word
    // holding the reason. Returns true when the target now holds the new
    // bytes.
    bool Commit();
    // Closes and deletes the temporary file; the target stays as it was.
    void Discard();

    // The file the save replaces (empty before Create).
    const UUPathName& TargetPath() const { return fTarget; }
    // The temporary file while one exists (empty otherwise).
    const UUPathName& TemporaryPath() const { return fTemporary; }

private:
    UUPathName fTarget;
    UUPathName fTemporary;
};
