#pragma once
// A private work folder for files a program writes only to hand them on
// (to a packer, a converter): a folder with a new, unguessable name that
// only the user may enter, files created in it that cannot already exist
// (no file, no link of that name is reused or followed), and its removal
// with everything in it. Two programs running at once never share one, and
// no other user can place a link where a file is to be written.
//
// Paths are text in the system code page, as everywhere in the platform
// layer. Every call returns 0 or the system error number (errno).
//
// Threads: any thread; nothing is shared between calls.

#include <cstddef>
#include <string>

namespace plat {

// Makes a new folder of mode 0700 inside parent, named prefix and six
// random characters; *folder receives its path ending in '/'.
[[nodiscard]] int MakePrivateFolder(const std::string& parent, const char* prefix, std::string* folder);

// Writes size bytes into a new file at path (mode 0600). Any existing name
// there, a symbolic link included, is refused with EEXIST. A file that could
// not be written whole is removed again.
[[nodiscard]] int WriteNewFile(const std::string& path, const void* bytes, size_t size);

// Removes the folder and everything in it; links are removed as links,
// never followed. A folder that does not exist counts as removed.
[[nodiscard]] int RemoveFolderTree(const std::string& folder);

} // namespace plat
