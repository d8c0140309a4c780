/*
 * Wraps one settings key in typed getters and setters that turn the store's result codes into a
 * plain bool. The constructor splits the path and opens the key once; the other methods work on
 * that fKey. Getters check type, size or form before they accept a value and otherwise hand out
 * the caller's default, except GetBinary, which has none. The path getters and setters are built
 * on string values.
 */
#include "foundation/UURegistryKey.h"

#include "foundation/UUText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A string_view must not be built from a null pointer, so a null name becomes the empty name.
std::string_view Name(const char* name) {
    return name ? std::string_view(name) : std::string_view();
}

// The string value of the name, when it is present as a string.
bool ReadString(const plat::SettingsKey& key, const char* name, std::string& text) {
    return key.GetString(Name(name), text) == plat::SettingsResult::kOk;
}

} // namespace

UURegistryKey::UURegistryKey(UURegistryRoot root, const char* keyPath) {
    if (!keyPath) {
        return;
    }
    const size_t length = std::strlen(keyPath);
    if (length == 0 || length > kMaxPathLength) {
        return;
    }
    // Empty components (a leading, doubled or final backslash) open the key
    // reached so far again, as the registry does; they are skipped.
    std::vector<std::string> components;
    std::string component;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || keyPath[i] == '\\') {
            if (!component.empty()) {
                components.push_back(component);
            }
            component.clear();
        } else {
            component += keyPath[i];
        }
    }
    (void)fKey.Create(root == UURegistryRoot::kLocalMachine ? plat::SettingsRoot::kMachine : plat::SettingsRoot::kUser,
                      components);
}

bool UURegistryKey::GetString(const char* name, const char* defaultText, char* out, uint32_t size) const {
    if (!out || size == 0) {
        return false;
    }
    std::string text;
    // The strict comparison leaves room for the NUL: a size of 4 takes at most three characters.
    // Text with a NUL inside is refused because the caller would see it cut short.
    if (ReadString(fKey, name, text) && text.size() < size && text.find('\0') == std::string::npos) {
        std::memcpy(out, text.c_str(), text.size() + 1);
        return true;
    }
    UUCopyString(defaultText, out, size);
    return false;
}

bool UURegistryKey::GetNumber(const char* name, uint32_t defaultValue, uint32_t& out) const {
    out = defaultValue;
    uint32_t value = 0;
    if (fKey.GetNumber(Name(name), value) != plat::SettingsResult::kOk) {
        return false;
    }
    out = value;
    return true;
}

bool UURegistryKey::GetBoolean(const char* name, bool defaultValue, bool& out) const {
    out = defaultValue;
    uint32_t value = 0;
    // A stored 2 counts as no boolean, so the caller gets the default and false.
    if (fKey.GetNumber(Name(name), value) != plat::SettingsResult::kOk || value > 1) {
        return false;
    }
    out = value == 1;
    return true;
}

bool UURegistryKey::GetDirectory(const char* name, const UUDirectory& defaultDirectory, UUDirectory& out) const {
    std::string text;
    UUDirectory directory;
    UUPathName fileName;
    // The split must leave no file name; a string that names a file is refused here and belongs to
    // GetFilePath. Local objects keep out unchanged until the outcome is known.
    if (ReadString(fKey, name, text) && UUSplitPath(text.c_str(), directory, fileName) && !fileName.IsSet()) {
        out = directory;
        return true;
    }
    out = defaultDirectory;
    return false;
}

bool UURegistryKey::GetFilePath(const char* name, const UUDirectory& defaultDirectory, const char* defaultName,
                                UUDirectory& outDirectory, UUPathName& outName) const {
    std::string text;
    UUDirectory directory;
    UUPathName fileName;
    // The order matters: the file is looked up only after the split has given a directory and a
    // name. If a step fails, both outputs take the defaults, so a stored directory is never paired
    // with a default name.
    if (ReadString(fKey, name, text) && UUSplitPath(text.c_str(), directory, fileName) && fileName.IsSet() &&
        UUFileExists(directory, fileName.Text())) {
        outDirectory = directory;
        outName = fileName;
        return true;
    }
    outDirectory = defaultDirectory;
    outName.Set(defaultName);
    return false;
}

bool UURegistryKey::GetBinary(const char* name, void* buffer, uint32_t& size) const {
    std::vector<uint8_t> bytes;
    if (fKey.GetBinary(Name(name), bytes) != plat::SettingsResult::kOk) {
        return false;
    }
    // This has to be decided before size is overwritten with the value's length. For a 10-byte
    // value, a null buffer or a size of 4 gives false with size set to 10, so the caller can
    // allocate and ask again. When the value can't be read at all, size keeps what the caller
    // passed.
    const bool fits = bytes.size() <= size && (buffer || bytes.empty());
    size = static_cast<uint32_t>(bytes.size());
    if (!fits) {
        return false;
    }
    if (!bytes.empty()) {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    return true;
}

bool UURegistryKey::SetString(const char* name, const char* text) {
    // Null text is stored as an empty string, not treated as a failure.
    return fKey.SetString(Name(name), text ? std::string_view(text) : std::string_view()) == plat::SettingsResult::kOk;
}

bool UURegistryKey::SetNumber(const char* name, uint32_t value) {
    return fKey.SetNumber(Name(name), value) == plat::SettingsResult::kOk;
}

bool UURegistryKey::SetBoolean(const char* name, bool value) {
    // Stored as a number, which is the form GetBoolean reads back.
    return SetNumber(name, value ? 1 : 0);
}

bool UURegistryKey::SetDirectory(const char* name, const UUDirectory& directory) {
    if (!UUDirectoryExists(directory)) {
        return false;
    }
    return SetString(name, directory.Text());
}

bool UURegistryKey::SetFilePath(const char* name, const UUDirectory& directory, const char* fileName) {
    UUPathName path;
    if (!fileName || !UUJoinPath(path, directory, fileName)) {
        return false;
    }
    return SetString(name, path.Text());
}

bool UURegistryKey::SetBinary(const char* name, const void* data, uint32_t size) {
    // Null data is allowed with size 0, which stores an empty value.
    if (!data && size > 0) {
        return false;
    }
    return fKey.SetBinary(Name(name), data, size) == plat::SettingsResult::kOk;
}

bool UURegistryKey::DeleteValue(const char* name) {
    return fKey.DeleteValue(Name(name)) == plat::SettingsResult::kOk;
}
