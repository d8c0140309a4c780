/*
 * Reads and writes an edition's settings and works out its folders, falling back step by step when
 * a source is absent. Registry values need OpenRegistryKey first; until then reads take their
 * fallbacks and the setters answer false. Folder lookups build on one another: the photo folder
 * starts from the photos folder in the data folder, and the projects folder tries the remembered
 * folder, then the documents folder, then the data folder. Ini values are read from their file at
 * each call, and nothing is cached.
 */
#include "framework/AFSettings.h"

#include "foundation/UUFixedString.h"
#include "foundation/UURegistryKey.h"
#include "foundation/UUStrings.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <cstring>
#include <string>

namespace {

constexpr char kPaperValue[] = "paper";
constexpr char kPhotoFolderValueDefault[] = "Photo Directory";
constexpr char kPhotosFolderDefault[] = "Photos";
constexpr char kProjectsFolderDefault[] = "Projects";
constexpr char kProjectFolderValue[] = "Project Directory";

constexpr char kPrintingSection[] = "Printing";
constexpr char kNudgeXKey[] = "NudgeX";
constexpr char kNudgeYKey[] = "NudgeY";
constexpr char kVantorSection[] = "Vantor";
constexpr char kVantorUserKey[] = "VantorUser";
constexpr char kDebugSection[] = "Debug";
constexpr char kMonitorKey[] = "Monitor";

// The folder that holds every edition's data folder, in the user's data
// folder.
constexpr char kOwnDataFolder[] = "papercraft/";

// Makes the directory and every missing directory above it; true when it
// exists afterwards.
bool MakeDirectories(const UUDirectory& directory) {
    // Each slash after the first character ends a prefix to make, so "/a/b/" makes "/a" and then
    // "/a/b". A last component is made only when a slash follows it, which is why the folder paths
    // built below end in one. Single failures are ignored because the final existence test
    // decides.
    const std::string text = directory.Text();
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '/') {
            const std::string part = text.substr(0, i);
            if (!plat::IsDirectory(part.c_str())) {
                (void)plat::MakeDirectory(part.c_str());
            }
        }
    }
    return UUDirectoryExists(directory);
}

} // namespace

AFSettings::AFSettings(const AFSettingsNames& names, const UUDirectory& programDirectory)
    : fNames(names), fProgramDirectory(programDirectory) {}

AFSettings::~AFSettings() = default;

void AFSettings::OpenRegistryKey() {
    fRegistryKey.Set(new UURegistryKey(UURegistryRoot::kLocalMachine, fNames.fRegistryKeyPath));
}

// --- Registry values ---------------------------------------------------------------

int32_t AFSettings::PaperRegion() const {
    uint32_t region = 0;
    if (fRegistryKey.IsSet()) {
        (void)fRegistryKey->GetNumber(kPaperValue, 0, region);
    }
    // A stored number outside the known regions, such as 3, reads as 0, the same as no value.
    return region == 1 || region == 2 ? static_cast<int32_t>(region) : 0;
}

void AFSettings::PhotoFolder(UUDirectory& out) const {
    UUDirectory photos;
    // The fallback is worked out before the registry is asked, because it serves both as the
    // answer without a key and as the default handed to GetString.
    if (!EnsurePhotosFolder(photos)) {
        // Pictures the user imports start in the user's pictures folder.
        std::string pictures = plat::PicturesFolder();
        if (pictures.empty()) pictures = plat::HomeFolder();
        (void)photos.Set(pictures.c_str());
    }
    out.Clear();
    if (!fRegistryKey.IsSet()) {
        out = photos;
        return;
    }
    // The value's name itself comes from the text table. SetPhotoFolder must look it up in the
    // same way, or a saved folder would not be found again.
    UUFixedString name;
    (void)UUGetStringWithDefault(kPhotoFolderValueText, name, kPhotoFolderValueDefault);
    char text[kUUPathCapacity];
    (void)fRegistryKey->GetString(name.Text(), photos.Text(), text, sizeof text);
    (void)out.Set(text);
}

bool AFSettings::SetPhotoFolder(const UUDirectory& directory) {
    if (!fRegistryKey.IsSet()) {
        return false;
    }
    UUFixedString name;
    (void)UUGetStringWithDefault(kPhotoFolderValueText, name, kPhotoFolderValueDefault);
    return fRegistryKey->SetString(name.Text(), directory.Text());
}

// --- Folders -----------------------------------------------------------------------

bool AFSettings::DataFolder(UUDirectory& out) const {
    out.Clear();
    const char* name = fNames.fDataFolderName;
    // The name must be exactly one path component. A slash, "." or ".." would lead to a folder
    // other than the edition's own, so these are refused and `out` stays empty.
    if (!name || name[0] == '\0' || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return false;
    }
    const std::string base = plat::UserDataFolder();
    if (base.empty()) {
        return false;
    }
    // No separator is added after `base`, so it has to end in a slash already.
    return out.Set((base + kOwnDataFolder + name + "/").c_str());
}

bool AFSettings::EnsurePhotosFolder(UUDirectory& out) const {
    UUDirectory data;
    UUFixedString name;
    (void)UUGetStringWithDefault(kPhotosFolderText, name, kPhotosFolderDefault);
    // UUMakeSubdirectoryPath answers only for a folder that exists.
    return DataFolder(data) && UUMakeSubdirectoryPath(data, name.Text(), out);
}

void AFSettings::ProjectsFolder(UUDirectory& out) const {
    out.Clear();
    // The folder the user last saved in or opened from, while it exists.
    if (fRegistryKey.IsSet()) {
        char text[kUUPathCapacity];
        // The stored folder counts only if it is an absolute path that still exists. A folder
        // deleted since then falls through to the choices below, and `out` is cleared because Set
        // may already have filled it.
        if (fRegistryKey->GetString(kProjectFolderValue, "", text, sizeof text) && text[0] == '/' &&
            out.Set(text) && UUDirectoryExists(out)) {
            return;
        }
        out.Clear();
    }
    // A visible folder named after the edition in the user's documents
    // folder, made when missing.
    UUDirectory documents;
    // Although this method is const, it can create folders on disk here and again further down.
    if (EditionDocumentsFolder(documents) && MakeDirectories(documents)) {
        out = documents;
        return;
    }
    UUDirectory data;
    if (!DataFolder(data)) {
        return;
    }
    UUFixedString name;
    (void)UUGetStringWithDefault(kProjectsFolderText, name, kProjectsFolderDefault);
    // An existing folder is taken first; creation is tried only when this lookup fails.
    if (UUMakeSubdirectoryPath(data, name.Text(), out)) {
        return;
    }
    // The edition's data folder may not exist yet: make it first.
    if (MakeDirectories(data) && UUCreateSubdirectory(data, name.Text(), out) && UUDirectoryExists(out)) {
        return;
    }
    // Last resort: the data folder's path is answered even if making it failed, so callers cannot
    // assume that it exists.
    out = data;
}

bool AFSettings::SetProjectsFolder(const UUDirectory& directory) {
    // An empty directory is refused, so it cannot overwrite the remembered folder.
    return fRegistryKey.IsSet() && directory.IsSet() && fRegistryKey->SetString(kProjectFolderValue, directory.Text());
}

bool AFSettings::EditionDocumentsFolder(UUDirectory& out) const {
    out.Clear();
    const std::string documents = plat::DocumentsFolder();
    if (documents.empty()) return false;
    UUFixedString edition;
    (void)UUGetStringWithDefault(kEditionNameText, edition, fNames.fDataFolderName ? fNames.fDataFolderName : "");
    // The name is one folder: a slash in it would make two.
    std::string name = edition.Text();
    // An edition called "A/B" gets the folder "A-B". The test for unusable names follows, since
    // "." or ".." would mean the documents folder itself or its parent.
    for (char& c : name) {
        if (c == '/') c = '-';
    }
    if (name.empty() || name == "." || name == "..") return false;
    return out.Set((documents + name + "/").c_str());
}

// --- Ini values --------------------------------------------------------------------

void AFSettings::IniPath(UUPathName& out) const {
    (void)UUJoinPath(out, fProgramDirectory, fNames.fIniName);
}

int32_t AFSettings::ReadIniNumber(const char* section, const char* key, int32_t defaultValue) const {
    UUPathName path;
    IniPath(path);
    // Without a path there is no file to ask, so the caller's default stands.
    if (!path.IsSet()) {
        return defaultValue;
    }
    return plat::ReadIniInt(path.Text(), section, key, defaultValue);
}

UUDelta AFSettings::PrintNudge() const {
    return UUDelta(ReadIniNumber(kPrintingSection, kNudgeXKey, 0), ReadIniNumber(kPrintingSection, kNudgeYKey, 0));
}

bool AFSettings::IsVantorUser() const {
    return ReadIniNumber(kVantorSection, kVantorUserKey, 0) != 0;
}

int32_t AFSettings::MonitorSetting() const {
    // This bypasses ReadIniNumber because the shared file does not depend on the program folder.
    return plat::ReadIniInt(fNames.fSharedIniName, kDebugSection, kMonitorKey, 1);
}
