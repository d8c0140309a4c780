#pragma once
// UURegistryKey: an open key of the settings store (platform/Settings.h,
// which stands in for the registry) through which the application reads and
// writes its settings as strings, numbers, booleans, folders, file paths and
// binary blocks, each getter with a default.
//
// The key path is split at backslashes; each component is opened, or created
// when missing. The per-machine root is kept per user (see the store). A key
// that could not be opened makes every operation fail. Failures are silent:
// getters return false with the default in place, setters return false.
// Values keep their type: a string read as a number fails, and so on.
//
// Threads: one thread at a time per key object; the store itself is safe
// across threads and processes. The key owns nothing but its handle.

#include "foundation/UUPath.h"
#include "platform/Settings.h"

#include <cstdint>

enum class UURegistryRoot : uint8_t {
    kLocalMachine, // per machine (kept per user here)
    kCurrentUser,
};

class UURegistryKey {
public:
    // At most this many characters of key path.
    static constexpr uint32_t kMaxPathLength = 199;

    // Opens or creates the key. An empty path, a path longer than
    // kMaxPathLength or one without any component leaves the key unopened.
    UURegistryKey(UURegistryRoot root, const char* keyPath);
    ~UURegistryKey() = default;
    UURegistryKey(const UURegistryKey&) = delete;
    UURegistryKey& operator=(const UURegistryKey&) = delete;

    bool IsOpen() const { return fKey.IsOpen(); }

    // A string value: true and its text when present as a string that fits
    // size bytes with its NUL; else the default (cut to fit) and false.
    bool GetString(const char* name, const char* defaultText, char* out, uint32_t size) const;
    // A number value: out = default first; true and the value when present as
    // a number.
    bool GetNumber(const char* name, uint32_t defaultValue, uint32_t& out) const;
    // As GetNumber, and the value must be 0 or 1.
    bool GetBoolean(const char* name, bool defaultValue, bool& out) const;
    // A string that names an existing directory; else the default and false.
    bool GetDirectory(const char* name, const UUDirectory& defaultDirectory, UUDirectory& out) const;
    // A string that names an existing file: its directory and name; else the
    // defaults and false.
    bool GetFilePath(const char* name, const UUDirectory& defaultDirectory, const char* defaultName,
                     UUDirectory& outDirectory, UUPathName& outName) const;
    // A binary value: size is the buffer's size on the way in and the value's
    // on the way out. True when present as binary and it fits (the buffer is
    // untouched otherwise; a value too big still reports its size).
    bool GetBinary(const char* name, void* buffer, uint32_t& size) const;

    bool SetString(const char* name, const char* text);
    bool SetNumber(const char* name, uint32_t value);
    bool SetBoolean(const char* name, bool value);
    // Only when the directory exists.
    bool SetDirectory(const char* name, const UUDirectory& directory);
    // The string directory + name; only when the directory exists.
    bool SetFilePath(const char* name, const UUDirectory& directory, const char* fileName);
    bool SetBinary(const char* name, const void* data, uint32_t size);
    bool DeleteValue(const char* name);

private:
    plat::SettingsKey fKey;
};
