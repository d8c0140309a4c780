#pragma once
// Ini-file preferences: values in the section "Preferences" of one ini file
// named by its full path, read with a default that stands in for a missing or
// unusable value. Edition Tavik keeps its file ("grelpref.ini") in the user's
// settings folder.
//
// Texts are in the system code page. Sizes count the terminating NUL, as the
// callers' buffers do. Threads: any; the ini code serialises writes.

#include <cstdint>

class UUDirectory;
class UUPathName;

namespace tavik {

inline constexpr int32_t kPreferencePathSize = 256;
inline constexpr int32_t kPreferenceNameSize = 64;

// path = folder + name when the folder exists and the two fit in 256
// characters; empty otherwise. Answers whether the path was set.
bool OpenPreferenceFile(char* path, const char* folder, const char* name);
void ClosePreferenceFile(char* path);

// Each takes the preference file first; an empty path reads as missing.
bool ReadPreferenceString(const char* file, const char* key, const char* defaultText, char* out, int32_t size);
bool HasPreferenceString(const char* file, const char* key, char* out, int32_t size);
bool ReadPreferenceShort(const char* file, const char* key, int16_t defaultValue, int16_t* out);
bool ReadPreferenceFolder(const char* file, const char* key, const UUDirectory& defaultFolder, UUDirectory& out);
bool ReadPreferenceFile(const char* file, const char* key, const UUDirectory& defaultFolder,
                        const char* defaultName, UUDirectory& outFolder, UUPathName& outName);
bool WritePreferenceString(const char* file, const char* key, const char* text);
bool WritePreferenceShort(const char* file, const char* key, int16_t value);
bool WritePreferenceFolder(const char* file, const char* key, const UUDirectory& folder);
bool WritePreferenceFile(const char* file, const char* key, const UUDirectory& folder, const char* name);
bool DeletePreference(const char* file, const char* key);

// The number rule: an optional leading '-', then digits only; the value
// accumulates in 16 bits (wrapping). False for any other character.
bool ParsePreferenceShort(const char* text, int16_t* value);

} // namespace tavik
