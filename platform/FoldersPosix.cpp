/*
 * Works out folder paths from environment variables, the account database, user-dirs.dirs and
 * /proc. The helpers pass native UTF-8 paths to one another with an empty string meaning "not
 * found", so a caller tries its fallback whenever the step before came back empty. File system
 * calls use that native form, and ToSystem converts the result to the system code page as the last
 * step; SetCurrentFolder converts the other way. The only state kept between calls is the program
 * path.
 */
#include "platform/Folders.h"

#include "platform/CodePage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// A native (UTF-8) absolute folder path, ending in '/'; empty for anything
// that is not absolute.
std::string AsFolder(std::string path) {
    // Relative values count as unset, so callers take their fallback. The check also lets back()
    // below rely on a non-empty string.
    if (path.empty() || path[0] != '/') {
        return std::string();
    }
    if (path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool NativeIsDirectory(const std::string& path) {
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string NativeHome() {
    std::string home = AsFolder(Environment("HOME"));
    if (!home.empty()) {
        return home;
    }
    // sysconf gives -1 when the system names no limit, hence the fixed size instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    // pw_dir points into buffer and has to be copied before this function returns.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir) {
        return AsFolder(result->pw_dir);
    }
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string XdgFolder(const char* variable, const char* fallback) {
    std::string folder = AsFolder(Environment(variable));
    if (folder.empty()) {
        const std::string home = NativeHome();
        if (!home.empty()) {
            // The fallback is appended directly: home already ends in '/', and the fallback must
            // bring its own closing '/'.
            folder = home + fallback;
        }
    }
    return folder;
}

std::string NativeTemp() {
    const std::string temp = AsFolder(Environment("TMPDIR"));
    return NativeIsDirectory(temp) ? temp : std::string("/tmp/");
}

// The value of the key (XDG_DESKTOP_DIR, XDG_DOCUMENTS_DIR...) in
// user-dirs.dirs: a quoted path that may start with $HOME. Empty when the
// line is missing or malformed.
std::string FromUserDirs(const std::string& home, const char* name) {
    const std::string file = XdgFolder("XDG_CONFIG_HOME", ".config/") + "user-dirs.dirs";
    FILE* stream = std::fopen(file.c_str(), "re");
    if (!stream) {
        return std::string();
    }
    std::string result;
    char line[PATH_MAX + 64];
    while (std::fgets(line, sizeof line, stream)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const std::string key = std::string(name) + "=\"";
        // The length test keeps the opening quote of a line that stops right after it from passing
        // as the closing one; the length computed below would then wrap around.
        if (text.compare(0, key.size(), key) != 0 || text.size() < key.size() + 1 || text.back() != '"') {
            continue;
        }
        std::string value = text.substr(key.size(), text.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) {
            if (home.empty()) {
                continue;
            }
            // home ends in '/', so the slash after $HOME is skipped too: with home "/home/u/",
            // "$HOME/Desktop" gives "/home/u/Desktop", and a bare "$HOME" gives "/home/u/".
            value = home + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        }
        // The loop runs on, so the last usable line for a key wins.
        result = AsFolder(value);
    }
    std::fclose(stream);
    return result;
}

std::string ToSystem(const std::string& native) {
    return native.empty() ? std::string() : FromUtf8(native);
}

} // namespace

std::string ProgramPath() {
    // Read once, on the first call, and a failed read is kept as well. The native form is stored
    // and converted anew on each call.
    static const std::string path = [] {
        char buffer[PATH_MAX];
        // readlink adds no terminating zero, so the string is built from the returned length.
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }();
    return ToSystem(path);
}

std::string ProgramFolder() {
    std::string path = ProgramPath();
    const size_t slash = path.rfind('/');
    // Keeps the slash: "/opt/app/run" gives "/opt/app/". An empty program path has no slash and
    // stays empty.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? ToSystem(buffer) : std::string();
}

int SetCurrentFolder(const char* path) {
    const std::string native = path ? ToUtf8(path) : std::string();
    if (native.empty()) {
        return ENOENT;
    }
    return ::chdir(native.c_str()) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

std::string TempFolder() {
    return ToSystem(NativeTemp());
}

std::string HomeFolder() {
    return ToSystem(NativeHome());
}

std::string UserDataFolder() {
    return ToSystem(XdgFolder("XDG_DATA_HOME", ".local/share/"));
}

std::string UserCacheFolder() {
    return ToSystem(XdgFolder("XDG_CACHE_HOME", ".cache/"));
}

std::string UserConfigFolder() {
    return ToSystem(XdgFolder("XDG_CONFIG_HOME", ".config/"));
}

std::string UserRuntimeFolder() {
    std::string folder = AsFolder(Environment("XDG_RUNTIME_DIR"));
    if (folder.empty()) {
        folder = NativeTemp() + "runtime-" + std::to_string(::getuid()) + "/";
        // EEXIST is the normal case after the first use; the owner is checked next.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::string();
        }
        // Someone else's folder of that name must not be used.
        struct stat status;
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
            return std::string();
        }
    }
    return ToSystem(folder);
}

namespace {

// The user folder of the key in user-dirs.dirs, else the home folder's
// subfolder of the fallback name; empty without either.
std::string NativeUserFolder(const char* key, const char* fallback) {
    const std::string home = NativeHome();
    std::string folder = FromUserDirs(home, key);
    if (folder.empty() && !home.empty()) {
        folder = home + fallback;
    }
    return folder;
}

} // namespace

std::string DesktopFolder() {
    const std::string folder = NativeUserFolder("XDG_DESKTOP_DIR", "Desktop/");
    return NativeIsDirectory(folder) ? ToSystem(folder) : std::string();
}

std::string DocumentsFolder() {
    return ToSystem(NativeUserFolder("XDG_DOCUMENTS_DIR", "Documents/"));
}

std::string PicturesFolder() {
    const std::string folder = NativeUserFolder("XDG_PICTURES_DIR", "Pictures/");
    return NativeIsDirectory(folder) ? ToSystem(folder) : std::string();
}

} // namespace plat
