#pragma once
// The settings store: a tree of keys that hold named, typed values, kept per
// user in a file under the user's configuration folder. It stands in for the
// registry: a value is a string, a 32-bit number or a binary block, and the
// types stay distinct (reading a number as a string fails, as it does there).
// The per-machine root is kept per user too, in a file of its own, because a
// program may not write to machine-wide places here.
//
// Key components and value names compare without regard to ASCII case and keep
// the case they were first written with. Texts are 8-bit code-page bytes and
// are stored exactly as given, as are binary blocks.
//
// Where: one file per root, "<folder>/settings/<root>.reg" (`SettingsFileOf`).
// The folder is $PC_CONFIG_HOME when set (tests point the store at a folder of
// their own through it), else "papercraft" in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).
//
// Threads and processes: any thread may use any key object it owns (a key is
// not shared between threads without a lock of the caller's). Every change
// re-reads the file, applies itself and writes a new file, under a lock held
// across processes, and the new file replaces the old one in one rename; so
// two processes writing at once never lose each other's values nor leave a
// damaged file, and a reader never sees half a file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class SettingsRoot : uint8_t {
    kMachine, // the registry's per-machine root (kept per user, see above)
    kUser,    // the registry's per-user root
};

enum class SettingType : uint8_t { kString, kNumber, kBinary };

enum class SettingsResult : uint8_t {
    kOk,
    kNotFound,  // no such key or value
    kWrongType, // the value exists with another type
    kFailed,    // the store could not be read or written, or a name is not allowed
};

// An open key: a root and a path of components. Opening creates every missing
// component, as the registry's create-key does.
class SettingsKey {
public:
    SettingsKey() = default;

    // Opens the key at `path` under `root`, creating it when missing. Fails
    // (and leaves the key closed) when the path is empty, a component is empty,
    // longer than 255 bytes or holds a backslash or a control byte, or the
    // store cannot be written.
    [[nodiscard]] bool Create(SettingsRoot root, const std::vector<std::string>& path);
    bool IsOpen() const { return fOpen; }
    void Close() { fOpen = false; }

    SettingsResult GetString(std::string_view name, std::string& out) const;
    SettingsResult GetNumber(std::string_view name, uint32_t& out) const;
    SettingsResult GetBinary(std::string_view name, std::vector<uint8_t>& out) const;

    // A value written replaces any value of that name, whatever its type.
    SettingsResult SetString(std::string_view name, std::string_view text);
    SettingsResult SetNumber(std::string_view name, uint32_t value);
    SettingsResult SetBinary(std::string_view name, const void* data, size_t size);

    SettingsResult DeleteValue(std::string_view name);

private:
    SettingsResult Get(std::string_view name, SettingType type, std::string& bytes) const;
    SettingsResult Set(std::string_view name, SettingType type, std::string_view bytes);

    bool fOpen = false;
    SettingsRoot fRoot = SettingsRoot::kUser;
    std::string fPath; // components joined with backslashes
};

// The file that holds a root's keys (it need not exist yet), as the file
// system names it (UTF-8); empty when there is no configuration folder.
std::string SettingsFileOf(SettingsRoot root);

} // namespace plat
