#pragma once
// Putting a newly written file in the place of another in one step, so that
// the target is at every moment either the old file whole or the new one
// whole: the new content goes into a file of its own beside the target (the
// same folder, hence the same file system), is flushed to the medium, and the
// finished file is renamed over the target. A write that fails or is cut
// short before the rename leaves the target as it was.
//
// Paths are text in the system code page, as everywhere in the platform
// layer. Every call returns 0 or the system error number (errno).
//
// Threads: any thread; nothing is shared between calls.

#include <string>

namespace plat {

// Creates a new, empty file beside target (same folder; a name no file
// there has) and answers its path in *temporary. It gets the target's
// permission bits when the target exists; otherwise the user's file-creation
// mask applies as to any new file. A target that is a symbolic link is
// replaced as the file it names, beside that file.
[[nodiscard]] int CreateFileBeside(const char* target, std::string* temporary);

// Flushes the file's data and size to the medium.
[[nodiscard]] int SyncFile(const char* path);

// Renames from over to in one step (an existing file at to is replaced;
// both must lie in one file system) and flushes the folder, so that the new
// name survives a crash. A to that is a symbolic link: the file it names is
// replaced.
[[nodiscard]] int ReplaceFile(const char* from, const char* to);

} // namespace plat
