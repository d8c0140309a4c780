#pragma once
// The special folders of the running program and its user.
//
// Folders are returned as text in the active system code page (CodePage.h)
// and end in '/', except CurrentFolder, which is the text the system gives.
// An empty text means the folder could not be determined. The user folders
// follow the XDG base-directory variables with their usual fallbacks under
// the home folder; they are not created here, except the runtime folder,
// which must exist to be of use (its fallback is made private to the user).
//
// Threads: any thread may call these. The program folder is fixed for the
// life of the process; the others read the environment on every call.

#include <string>

namespace plat {

// The full path of the program file (/proc/self/exe).
std::string ProgramPath();
// The folder of the program file.
std::string ProgramFolder();
// The process's current folder, as getcwd gives it (no '/' added).
std::string CurrentFolder();
[[nodiscard]] int SetCurrentFolder(const char* path);
// $TMPDIR when it names a folder, else /tmp/.
std::string TempFolder();
// $HOME, else the home folder of the user's account.
std::string HomeFolder();
// $XDG_DATA_HOME, else ~/.local/share/.
std::string UserDataFolder();
// $XDG_CACHE_HOME, else ~/.cache/.
std::string UserCacheFolder();
// $XDG_CONFIG_HOME, else ~/.config/.
std::string UserConfigFolder();
// $XDG_RUNTIME_DIR, else a folder private to the user under the temp folder,
// made on first use.
std::string UserRuntimeFolder();
// XDG_DESKTOP_DIR of the user's user-dirs.dirs, else ~/Desktop/; empty when
// that folder does not exist.
std::string DesktopFolder();
// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else ~/Documents/, whether
// or not it exists yet (a caller may make it).
std::string DocumentsFolder();
// XDG_PICTURES_DIR of the user's user-dirs.dirs, else ~/Pictures/; empty
// when that folder does not exist.
std::string PicturesFolder();

} // namespace plat
