/*
 * Reads and writes text values in one section of an ini file. Each read goes through ReadRaw,
 * which turns every failure into an empty text, so a missing value and a stored empty one look the
 * same and the caller's default steps in. Each write goes through Write. Folders and files are
 * stored as a single path text, split again on reading and accepted only if they exist at that
 * moment. Nothing is remembered between calls; the caller passes the ini file's path each time.
 */
#include "tavik/engine/Preferences.h"

#include "foundation/UUPath.h"
#include "platform/IniFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tavik {

namespace {

constexpr char kSection[] = "Preferences";

// The stored text of the key, cut to size - 1 characters; empty when the
// file, the section or the key is missing.
void ReadRaw(const char* file, const char* key, char* out, int32_t size) {
    if (size <= 0) {
        return;
    }
    // Terminated before the lookup, so that each early return below leaves a valid empty text.
    out[0] = '\0';
    std::string value;
    if (file == nullptr || file[0] == '\0' || key == nullptr ||
        !plat::ReadIniString(file, kSection, key, value)) {
        return;
    }
    // One place is kept for the NUL: with size 20, a value of 30 characters keeps 19 and the NUL
    // goes to out[19].
    const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

bool Write(const char* file, const char* key, const char* value) {
    if (file == nullptr || file[0] == '\0' || key == nullptr) {
        return true; // writes report no failure of the system call
    }
    (void)plat::WriteIniString(file, kSection, key, value);
    return true;
}

void CopyText(char* out, const char* text, int32_t size) {
    if (size <= 0) {
        return;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", text != nullptr ? text : "");
}

} // namespace

bool OpenPreferenceFile(char* path, const char* folder, const char* name) {
    path[0] = '\0';
    UUDirectory directory;
    if (folder == nullptr || !directory.Set(folder) || !UUDirectoryExists(directory) || name == nullptr) {
        return false;
    }
    // Nothing is put between the two parts, so the directory's text has to end with its own
    // separator.
    const int n = std::snprintf(path, kPreferencePathSize, "%s%s", directory.Text(), name);
    // snprintf answers the length the whole text needs: 250 + 10 characters give 260, so the path
    // was cut and is emptied rather than left naming another file.
    if (n < 0 || n >= kPreferencePathSize) {
        path[0] = '\0';
        return false;
    }
    return true;
}

void ClosePreferenceFile(char* /*path*/) {}

// False means that the default was used, which is also the case for a stored empty value.
bool ReadPreferenceString(const char* file, const char* key, const char* defaultText, char* out, int32_t size) {
    ReadRaw(file, key, out, size);
    if (size > 0 && out[0] == '\0') {
        CopyText(out, defaultText, size);
        return false;
    }
    return size > 0;
}

bool HasPreferenceString(const char* file, const char* key, char* out, int32_t size) {
    ReadRaw(file, key, out, size);
    return size > 0 && out[0] != '\0';
}

bool ParsePreferenceShort(const char* text, int16_t* value) {
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    uint16_t accumulated = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        // The cast keeps the low 16 bits after every digit: "65537" goes from 6553 to 65537, which
        // is kept as 1.
        accumulated = static_cast<uint16_t>(accumulated * 10u + static_cast<uint16_t>(*p - '0'));
    }
    if (negative) {
        // Negation modulo 65536: "-5" becomes 65531, which is -5 once read as a signed 16-bit
        // value.
        accumulated = static_cast<uint16_t>(0u - accumulated);
    }
    *value = static_cast<int16_t>(accumulated);
    return true;
}

bool ReadPreferenceShort(const char* file, const char* key, int16_t defaultValue, int16_t* out) {
    *out = defaultValue;
    char text[20];
    ReadRaw(file, key, text, sizeof text);
    int16_t value = 0;
    // The empty text is tested first because the parser would accept it as 0 and hide the default.
    if (text[0] == '\0' || !ParsePreferenceShort(text, &value)) {
        return false;
    }
    *out = value;
    return true;
}

bool ReadPreferenceFolder(const char* file, const char* key, const UUDirectory& defaultFolder, UUDirectory& out) {
    char text[256];
    ReadRaw(file, key, text, sizeof text);
    UUDirectory folder;
    UUPathName name;
    // A name left over from the split means that the text is not a plain folder, so the default is
    // taken.
    if (text[0] != '\0' && UUSplitPath(text, folder, name) && !name.IsSet() && UUDirectoryExists(folder)) {
        out = folder;
        return true;
    }
    out = defaultFolder;
    return false;
}

bool ReadPreferenceFile(const char* file, const char* key, const UUDirectory& defaultFolder,
                        const char* defaultName, UUDirectory& outFolder, UUPathName& outName) {
    char text[256];
    ReadRaw(file, key, text, sizeof text);
    UUDirectory folder;
    UUPathName name;
    if (text[0] != '\0' && UUSplitPath(text, folder, name) && name.IsSet() && UUFileExists(folder, name.Text())) {
        outFolder = folder;
        outName = name;
        return true;
    }
    outFolder = defaultFolder;
    char shortName[kPreferenceNameSize];
    CopyText(shortName, defaultName, kPreferenceNameSize);
    outName.Set(shortName);
    return false;
}

bool WritePreferenceString(const char* file, const char* key, const char* text) {
    return Write(file, key, text != nullptr ? text : "");
}

bool WritePreferenceShort(const char* file, const char* key, int16_t value) {
    // The longest text, "-32768", needs 7 characters with its NUL.
    char text[8];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return Write(file, key, text);
}

bool WritePreferenceFolder(const char* file, const char* key, const UUDirectory& folder) {
    if (!folder.IsSet() || !UUDirectoryExists(folder)) {
        return false;
    }
    return Write(file, key, folder.Text());
}

// Only the folder has to exist. A name without a file is stored all the same, but
// ReadPreferenceFile answers its default until that file exists.
bool WritePreferenceFile(const char* file, const char* key, const UUDirectory& folder, const char* name) {
    if (!folder.IsSet() || !UUDirectoryExists(folder)) {
        return false;
    }
    const std::string path = std::string(folder.Text()) + (name != nullptr ? name : "");
    return Write(file, key, path.c_str());
}

bool DeletePreference(const char* file, const char* key) {
    // An empty value reads as missing everywhere above, so it stands for the
    // removed key.
    return Write(file, key, "");
}

} // namespace tavik
