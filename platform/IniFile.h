#pragma once
// Settings files of the ini kind ("private profile" files): lines of
// "[section]" headers and "key=value" entries, read and written one value at
// a time.
//
// Rules, as the programs' ini files expect them:
// - Section and key names compare without regard to case (ASCII letters; the
//   bytes of a double-byte character compare exactly). Blanks and tabs around
//   names and values do not count; a value in matching double or single
//   quotes loses them when read.
// - A line whose first non-blank character is ';' or '#' is a comment. Text
//   after a header's ']' does not count. A line that is none of blank,
//   comment, header or entry (no '=', or an empty key) is damaged: it is
//   skipped when reading and kept as it stands when writing. A header without
//   its ']' is damaged too; the entries below it belong to no section until
//   the next sound header, so that they are never taken for another
//   section's.
// - When a section or a key appears more than once, the first entry of the
//   key in any section of that name counts (top to bottom).
// - Writing keeps every other line (comments, damaged lines, blank lines),
//   their order, a leading UTF-8 byte-order mark and the file's line ends
//   ("\r\n" when its first line ends so, else "\n"). A key that exists gets
//   its new value in place (its own spelling and what stands before the '='
//   stay); a new key goes behind the last entry of the first section of that
//   name, a new section at the end of the file.
//
// Files: a name without any '/' is a shared settings file: it lives in the
// user's settings folder (IniFolder), where the programs' shared files are
// kept, and that folder is made when a value is written. Any other path is
// used as it stands. Paths, names and values are text in the system code page
// (CodePage.h); the bytes of values are kept exactly. A file that is missing,
// unreadable or larger than kMaxIniFileSize reads as empty (every read gives
// its default).
//
// Threads and processes: any thread may call these. A write reads the file,
// changes it and writes a new file that replaces the old one in one rename,
// so a reader never sees half a file; writes from threads of one process are
// serialised, writes from two processes at once may lose one of the two.

#include <cstdint>
#include <string>

namespace plat {

// Files above this size are not read (their values read as defaults) nor
// written.
inline constexpr int64_t kMaxIniFileSize = 16 * 1024 * 1024;

// The user's settings folder, where files named without a folder live:
// $PC_CONFIG_HOME when set, else "papercraft" in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config); the folder of the typed settings
// store (Settings.h). Ends in '/'; empty when there is none.
std::string IniFolder();

// The path a file name stands for: a name without '/' in IniFolder, any other
// path as it stands. Empty for an empty name (or no settings folder).
std::string IniFilePath(const char* file);

// The value of the key in the section: true and the value (blanks around it
// and one pair of enclosing quotes removed), or false and value untouched when
// the file, the section or the key is missing. An entry with an empty value
// is present (true, empty value).
bool ReadIniString(const char* file, const char* section, const char* key, std::string& value);

// The value as a number: the default when the key is missing or its value is
// empty; otherwise an optional sign and the decimal digits that follow it
// (0 when there are none; other characters end the number), held to the
// int32 range.
int32_t ReadIniInt(const char* file, const char* section, const char* key, int32_t defaultValue);

// Sets the key's value, adding the key and the section when missing (see the
// rules above). 0 on success, else an error number: EINVAL for names or a
// value that would break the file's structure (an empty or untrimmed section
// or key, a line break anywhere, ']' in a section, '=' in a key, a key
// starting with ';', '#' or '['), EFBIG for a file above kMaxIniFileSize, or
// the system's error when the file cannot be read or written.
[[nodiscard]] int WriteIniString(const char* file, const char* section, const char* key, const char* value);

} // namespace plat
