/*
 * Inspects a program file, resolves its real path, and runs it to its end. Each function first
 * converts its path through Native and refuses an empty result with ENOENT, then makes its system
 * calls. They share no state of their own, so a starter passes the findings of one call to the
 * next itself.
 */
#include "platform/ProgramStart.h"

#include "platform/CodePage.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

int LastError() {
    return errno != 0 ? errno : EIO;
}

// The file system's form of a path; empty for an empty path.
std::string Native(const char* path) {
    // A null path is treated as an empty one, so callers need a single test for both.
    if (path == nullptr || path[0] == '\0') {
        return std::string();
    }
    return ToUtf8(path);
}

} // namespace

int GetProgramFileFacts(const char* path, ProgramFileFacts* facts) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    struct stat status;
    // For a symbolic link, lstat gives the link's own mode and owner, so the facts below do not
    // describe its target.
    if (::lstat(native.c_str(), &status) != 0) {
        return LastError();
    }
    ProgramFileFacts result;
    result.fIsLink = S_ISLNK(status.st_mode);
    result.fIsRegular = S_ISREG(status.st_mode);
    result.fExecutable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    result.fOwnedByUserOrRoot = status.st_uid == 0 || status.st_uid == ::geteuid();
    result.fWritableByOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    *facts = result;
    return 0;
}

int ResolvePath(const char* path, std::string* resolved) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    // Given a null buffer, realpath allocates the result itself, so it must be freed once copied.
    char* real = ::realpath(native.c_str(), nullptr);
    if (real == nullptr) {
        return LastError();
    }
    *resolved = FromUtf8(real);
    std::free(real);
    return 0;
}

int StartProgramAndWait(const char* path, const std::vector<std::string>& arguments, int32_t* exitStatus) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    std::vector<std::string> nativeArguments;
    if (arguments.empty()) {
        nativeArguments.push_back(native);
    } else {
        for (const std::string& argument : arguments) {
            nativeArguments.push_back(ToUtf8(argument));
        }
    }
    std::vector<char*> argv;
    // The pointers lead into nativeArguments, so that vector must be complete before this loop and
    // stay unchanged until the spawn; growing it could move the strings.
    for (std::string& argument : nativeArguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // glibc's posix_spawn reports a failed exec (a missing file, no execute
    // permission, an unknown format) as its own result, so a program that
    // could not start is never mistaken for one that ended.
    pid_t child = 0;
    // posix_spawn returns the error number directly, so errno is not consulted here.
    const int error = ::posix_spawn(&child, native.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        return error;
    }
    int status = 0;
    pid_t waited;
    // A signal handler can interrupt the wait; without the retry the call would return while the
    // program still runs.
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        return LastError();
    }
    // An exit code of 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFEXITED(status)) {
        *exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        *exitStatus = 128 + WTERMSIG(status);
    } else {
        *exitStatus = 128;
    }
    return 0;
}

} // namespace plat
