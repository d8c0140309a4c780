#pragma once
// Starting another program, and what a starter weighs before it does: who
// owns the program file, who may change it, where a path really leads.
//
// A program is started from its path with an argument list, never through a
// shell, so no character of a path or an argument has a meaning of its own.
// The new program gets this process's environment and current folder, and
// none of its descriptors that are marked close-on-exec.
//
// Paths are text in the system code page (CodePage.h). Every call returns 0 or
// the system's error number; outputs are written only on success.
//
// Threads: any thread may call these. StartProgramAndWait blocks its caller
// until the started program ends.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// What the file system says of the path itself (a final symbolic link is not
// followed).
struct ProgramFileFacts {
    bool fIsLink = false;           // the path names a symbolic link
    bool fIsRegular = false;        // a regular file (not a link, folder, device...)
    bool fExecutable = false;       // at least one execute permission bit is set
    bool fOwnedByUserOrRoot = false; // owned by root or by this process's user
    bool fWritableByOthers = false;  // the group or world write permission bit is set
};

// ENOENT when nothing is at the path (also not a dangling link).
[[nodiscard]] int GetProgramFileFacts(const char* path, ProgramFileFacts* facts);

// The absolute path without symbolic links, "." or ".." that the path leads
// to; the path must exist.
[[nodiscard]] int ResolvePath(const char* path, std::string* resolved);

// Starts the program at `path` with `arguments` as its argument list (the
// first is the name the program sees as its own; an empty list gives it the
// path) and waits until it ends. exitStatus receives its exit code, or 128
// plus the signal's number when a signal ended it. The error is the reason
// the program could not be started (ENOENT, EACCES, ENOEXEC...), found before
// this returns.
[[nodiscard]] int StartProgramAndWait(const char* path, const std::vector<std::string>& arguments,
                                      int32_t* exitStatus);

} // namespace plat
