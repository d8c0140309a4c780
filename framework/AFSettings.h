#pragma once
// AFSettings: the handful of settings an edition keeps and the two folders it
// knows, behind the operations its application offers (the application holds
// one AFSettings and answers PaperRegion, PhotoFolder, ProjectsFolder and the
// rest with it).
//
// Where each setting lives:
// - The edition's registry key (per machine, kept per user in the typed
//   settings store): "paper", the paper region (number), and the last photo
//   folder (string, its name is text 206 of the edition text table).
// - The edition's ini file in the program folder: section "Printing", keys
//   "NudgeX" and "NudgeY" (extra printing offsets, thousandths of an inch);
//   section "Vantor", key "VantorUser" (developer functions). Other readers
//   find the file through IniPath.
// - The shared ini file, named without a folder, so it lives in the user's
//   settings folder (platform/IniFile.h): section "Debug", key "Monitor", the
//   display monitor that carries the window.
// - The projects folder is a visible folder named after the edition (text 1
//   of the edition text table) in the user's documents folder, made when
//   missing; the folder the user last saved a project in or opened one from
//   (registry string "Project Directory") takes its place while it exists.
//   Where no documents folder can be made, it is the folder of text 208
//   ("Projects") in the edition's own folder in the user's data folder
//   ("papercraft/<edition>/" there). Never the program folder, which may be
//   read-only.
// - The photos folder, where the photo import starts: the last folder a
//   picture was imported from (registry string, text 206); by default the
//   folder of text 203 ("Photos") in the edition's data folder when it
//   exists, else the user's pictures folder, else the home folder.
//
// The edition names its key, its files and its data folder (AFSettingsNames);
// nothing here is particular to one edition.
//
// Failures: a registry key that cannot be opened or created reads every value
// as its default and writes nothing; a missing ini file or key reads as its
// default.
//
// Threads: OpenRegistryKey runs on the UI thread while the application starts,
// before any other thread uses the object. After that any thread may call
// the other operations (the settings store and the ini reader are safe across
// threads). Ownership: the object owns its registry key; the names it is given
// must outlive it (they are the edition's constants).

#include "engine/UUBox.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"

#include <cstdint>

class UURegistryKey;

// What an edition calls its settings.
struct AFSettingsNames {
    // The edition's registry key under the per-machine root, components
    // separated by backslashes ("Software\\Maker\\Program\\1.0").
    const char* fRegistryKeyPath;
    // The edition's ini file in the program folder ("program.ini").
    const char* fIniName;
    // The ini file shared by the editions, named without a folder.
    const char* fSharedIniName;
    // The edition's folder in the user's data folder (one component).
    const char* fDataFolderName;
};

class AFSettings {
public:
    // Text numbers of the edition text table, with the defaults used when the
    // table lacks them.
    static constexpr uint32_t kPhotoFolderValueText = 206; // "Photo Directory"
    static constexpr uint32_t kPhotosFolderText = 203;     // "Photos"
    static constexpr uint32_t kProjectsFolderText = 208;   // "Projects"
    static constexpr uint32_t kEditionNameText = 1;        // the edition's name

    // Keeps the names and the program folder (where the edition's ini file
    // is). Opens nothing.
    AFSettings(const AFSettingsNames& names, const UUDirectory& programDirectory);
    ~AFSettings();
    AFSettings(const AFSettings&) = delete;
    AFSettings& operator=(const AFSettings&) = delete;

    // Opens the edition's registry key, creating it when missing. A key that
    // cannot be opened is kept unopened (see Failures above); there is no
    // error to report.
    void OpenRegistryKey();
    // The key; null before OpenRegistryKey.
    UURegistryKey* RegistryKey() const { return fRegistryKey.Get(); }

    // --- Registry values ---

    // The registry number "paper": 1 or 2; anything else (and no value) is 0.
    int32_t PaperRegion() const;
    // The registry string named by text 206, by default the photos folder
    // when it exists (else the user's pictures folder, else the home
    // folder), as a directory: empty when the text is empty or does not
    // start at the root.
    void PhotoFolder(UUDirectory& out) const;
    // Writes that string value; false when it could not be written.
    bool SetPhotoFolder(const UUDirectory& directory);

    // --- Folders ---

    // The photos folder when it exists (true); else an empty directory
    // (false). Nothing is created.
    bool EnsurePhotosFolder(UUDirectory& out) const;
    // The projects folder (see the header comment); made (with the folders
    // above it) when missing; when it cannot be made, the edition's data
    // folder itself (empty when the user has no data folder).
    void ProjectsFolder(UUDirectory& out) const;
    // Remembers the folder a project was last saved in or opened from;
    // false when it could not be written.
    bool SetProjectsFolder(const UUDirectory& directory);
    // The edition's folder in the user's documents folder (not made here);
    // false and empty without a documents folder or an edition name.
    bool EditionDocumentsFolder(UUDirectory& out) const;
    // The edition's folder in the user's data folder (not made here); false
    // and empty when the user has no data folder.
    bool DataFolder(UUDirectory& out) const;

    // --- Ini values ---

    // The program folder joined with the edition's ini file name; empty when
    // the program folder does not exist.
    void IniPath(UUPathName& out) const;
    // "NudgeX" and "NudgeY" of section "Printing" (default 0 each).
    UUDelta PrintNudge() const;
    // "VantorUser" of section "Vantor" is not 0 (default 0).
    bool IsVantorUser() const;
    // "Monitor" of section "Debug" of the shared ini file (default 1).
    int32_t MonitorSetting() const;

private:
    int32_t ReadIniNumber(const char* section, const char* key, int32_t defaultValue) const;

    const AFSettingsNames fNames;
    UUDirectory fProgramDirectory;
    UUOwned<UURegistryKey> fRegistryKey;
};
