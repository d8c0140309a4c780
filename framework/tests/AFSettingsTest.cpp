#include "framework/AFSettings.h"

#include "foundation/UURegistryKey.h"
#include "framework/tests/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kKeyPath[] = "Software\\Maker\\Program\\1.0";
const AFSettingsNames kNames = {kKeyPath, "program.ini", "shared.ini", "program"};

// Every place a setting may live is a folder of the test: the settings store
// and shared ini files (PC_CONFIG_HOME), the user's data folder
// (XDG_DATA_HOME), the home folder with its user folders (no user-dirs.dirs:
// Documents and Pictures) and the program folder.
class AFSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string& root = fRoot.Path();
        setenv("PC_CONFIG_HOME", (root + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "xdg-config").c_str(), 1);
        fOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", (root + "home").c_str(), 1);
        fs::create_directories(root + "home");
        fs::create_directories(root + "program");
        ASSERT_TRUE(fProgram.Set((root + "program").c_str()));
        fEdition = root + "data/papercraft/program/";
        fDocuments = root + "home/Documents/program/";
    }
    void TearDown() override {
        unsetenv("PC_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", fOldHome.c_str(), 1);
    }

    // The edition's key as another part of the program sees it.
    UURegistryKey Key() const { return UURegistryKey(UURegistryRoot::kLocalMachine, kKeyPath); }
    void PutIni(const std::string& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Text(const UUDirectory& directory) { return directory.Text(); }

    frameworktest::TempFolder fRoot;
    UUDirectory fProgram;
    std::string fEdition;   // the edition's data folder
    std::string fDocuments; // the edition's folder in the documents folder
    std::string fOldHome;
};

// Only the numbers 1 and 2 are regions; a value of any other type (the store
// keeps types apart) or none is region 0.
TEST_F(AFSettingsTest, PaperRegionIsOneTwoOrZero) {
    AFSettings settings(kNames, fProgram);
    settings.OpenRegistryKey();
    ASSERT_TRUE(settings.RegistryKey()->IsOpen());
    EXPECT_EQ(settings.PaperRegion(), 0);

    const uint8_t one[4] = {1, 0, 0, 0};
    struct Case {
        const char* what;
        void (*store)(UURegistryKey&, const uint8_t*);
        int32_t expected;
    };
    const Case cases[] = {
        {"number 1", [](UURegistryKey& k, const uint8_t*) { ASSERT_TRUE(k.SetNumber("paper", 1)); }, 1},
        {"number 2", [](UURegistryKey& k, const uint8_t*) { ASSERT_TRUE(k.SetNumber("paper", 2)); }, 2},
        {"number 3", [](UURegistryKey& k, const uint8_t*) { ASSERT_TRUE(k.SetNumber("paper", 3)); }, 0},
        {"number 0", [](UURegistryKey& k, const uint8_t*) { ASSERT_TRUE(k.SetNumber("paper", 0)); }, 0},
        {"number -1", [](UURegistryKey& k, const uint8_t*) { ASSERT_TRUE(k.SetNumber("paper", 0xFFFFFFFFu)); }, 0},
        {"string \"1\"", [](UURegistryKey& k, const uint8_t*) { ASSERT_TRUE(k.SetString("paper", "1")); }, 0},
        {"binary 1", [](UURegistryKey& k, const uint8_t* b) { ASSERT_TRUE(k.SetBinary("paper", b, 4)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UURegistryKey key = Key();
        c.store(key, one);
        EXPECT_EQ(settings.PaperRegion(), c.expected);
    }
}

// The last photo folder: a string value named by text 206; by default the
// photos folder when it exists, else the user's pictures folder, else the
// home folder.
TEST_F(AFSettingsTest, PhotoFolderIsAStringValueWithThePhotosOrPicturesFolderAsDefault) {
    AFSettings settings(kNames, fProgram);
    settings.OpenRegistryKey();
    UUDirectory folder;
    settings.PhotoFolder(folder);
    EXPECT_EQ(Text(folder), fRoot.Path() + "home/");
    fs::create_directories(fRoot.Path() + "home/Pictures");
    settings.PhotoFolder(folder);
    EXPECT_EQ(Text(folder), fRoot.Path() + "home/Pictures/");

    fs::create_directories(fEdition + "Photos");
    settings.PhotoFolder(folder);
    EXPECT_EQ(Text(folder), fEdition + "Photos/");

    // A value of another type does not count.
    ASSERT_TRUE(Key().SetNumber("Photo Directory", 7));
    settings.PhotoFolder(folder);
    EXPECT_EQ(Text(folder), fEdition + "Photos/");

    const UUDirectory chosen((fRoot.Path() + "pictures").c_str());
    ASSERT_TRUE(settings.SetPhotoFolder(chosen));
    char stored[512];
    ASSERT_TRUE(Key().GetString("Photo Directory", "", stored, sizeof stored));
    EXPECT_EQ(std::string(stored), fRoot.Path() + "pictures/");
    // It need not exist: the value is taken as it is, as a directory.
    settings.PhotoFolder(folder);
    EXPECT_EQ(Text(folder), fRoot.Path() + "pictures/");

    // A text that is no full path gives no directory.
    ASSERT_TRUE(Key().SetString("Photo Directory", "relative/photos"));
    settings.PhotoFolder(folder);
    EXPECT_FALSE(folder.IsSet());
}

// The texts of the edition text table name the value and the folders: the
// edition's name (text 1) its folder in the documents folder.
TEST_F(AFSettingsTest, EditionTextsNameTheValueAndTheFolders) {
    frameworktest::EditionTexts texts(
        "1, \"Fenk / Folivant\"\n203, \"Fotos\"\n206, \"Fotoordner\"\n208, \"Projekte\"\n");
    AFSettings settings(kNames, fProgram);
    settings.OpenRegistryKey();
    fs::create_directories(fEdition + "Fotos");
    UUDirectory folder;
    ASSERT_TRUE(settings.EnsurePhotosFolder(folder));
    EXPECT_EQ(Text(folder), fEdition + "Fotos/");

    ASSERT_TRUE(settings.SetPhotoFolder(UUDirectory("/srv/pictures")));
    char stored[512];
    EXPECT_TRUE(Key().GetString("Fotoordner", "", stored, sizeof stored));
    EXPECT_FALSE(Key().GetString("Photo Directory", "", stored, sizeof stored));

    settings.ProjectsFolder(folder);
    EXPECT_EQ(Text(folder), fRoot.Path() + "home/Documents/Fenk - Folivant/") << "one folder, named after the edition";

    // Without a documents folder to make it in, the data folder's.
    fs::remove_all(fRoot.Path() + "home/Documents");
    PutIni(fRoot.Path() + "home/Documents", "a file where the folder would be");
    settings.ProjectsFolder(folder);
    EXPECT_EQ(Text(folder), fEdition + "Projekte/");
}

// A key that cannot be opened reads every value as its default and writes
// nothing; before OpenRegistryKey there is no key at all.
TEST_F(AFSettingsTest, UnopenedKeyReadsDefaultsAndWritesNothing) {
    fs::create_directories(fEdition + "Photos");
    AFSettings early(kNames, fProgram);
    EXPECT_EQ(early.RegistryKey(), nullptr);
    EXPECT_EQ(early.PaperRegion(), 0);
    EXPECT_FALSE(early.SetPhotoFolder(UUDirectory("/srv")));

    // The settings store's folder is a file: no key can be made there.
    PutIni(fRoot.Path() + "config", "not a folder");
    AFSettings settings(kNames, fProgram);
    settings.OpenRegistryKey();
    ASSERT_NE(settings.RegistryKey(), nullptr);
    EXPECT_FALSE(settings.RegistryKey()->IsOpen());
    EXPECT_EQ(settings.PaperRegion(), 0);
    EXPECT_FALSE(settings.SetPhotoFolder(UUDirectory("/srv")));
    UUDirectory folder;
    settings.PhotoFolder(folder);
    EXPECT_EQ(Text(folder), fEdition + "Photos/");
}

// The photos folder is only looked for; the projects folder is a visible
// folder named after the edition in the user's documents folder, made with
// the folders above it; the folder last saved in or opened from takes its
// place while it exists.
TEST_F(AFSettingsTest, TheProjectsFolderIsTheEditionsFolderInDocumentsOrTheLastOneUsed) {
    AFSettings settings(kNames, fProgram);
    settings.OpenRegistryKey();
    UUDirectory folder;
    EXPECT_FALSE(settings.EnsurePhotosFolder(folder));
    EXPECT_FALSE(folder.IsSet());
    EXPECT_FALSE(fs::exists(fEdition + "Photos"));

    settings.ProjectsFolder(folder);
    EXPECT_EQ(Text(folder), fDocuments);
    EXPECT_TRUE(fs::is_directory(fDocuments));
    settings.ProjectsFolder(folder); // found the second time
    EXPECT_EQ(Text(folder), fDocuments);

    const std::string used = fRoot.Path() + "elsewhere/";
    fs::create_directories(used);
    ASSERT_TRUE(settings.SetProjectsFolder(UUDirectory(used.c_str())));
    settings.ProjectsFolder(folder);
    EXPECT_EQ(Text(folder), used);
    fs::remove_all(used);
    settings.ProjectsFolder(folder);
    EXPECT_EQ(Text(folder), fDocuments) << "a remembered folder that is gone";

    ASSERT_TRUE(settings.DataFolder(folder));
    EXPECT_EQ(Text(folder), fEdition);
    // Nothing went to the program folder.
    EXPECT_TRUE(fs::is_empty(fRoot.Path() + "program"));
}

// When neither the documents folder's nor the data folder's projects folder
// can be made, the edition's data folder stands in for it; without a data
// folder name there is no folder at all.
TEST_F(AFSettingsTest, ProjectsFolderFallsBackToTheDataFolder) {
    PutIni(fRoot.Path() + "home/Documents", "a file where the folder would be");
    fs::create_directories(fEdition);
    PutIni(fEdition + "Projects", "a file where the folder would be");
    AFSettings settings(kNames, fProgram);
    UUDirectory folder;
    settings.ProjectsFolder(folder);
    EXPECT_EQ(Text(folder), fEdition);

    for (const char* bad : {"", "a/b", "..", "."}) {
        SCOPED_TRACE(bad);
        const AFSettingsNames names = {kKeyPath, "program.ini", "shared.ini", bad};
        AFSettings odd(names, fProgram);
        odd.ProjectsFolder(folder);
        EXPECT_FALSE(folder.IsSet());
    }
}

// The edition's ini file in the program folder: printing offsets and the
// developer switch, each 0 when the file or the key is missing.
TEST_F(AFSettingsTest, ReadsTheEditionIniFileInTheProgramFolder) {
    AFSettings settings(kNames, fProgram);
    UUPathName path;
    settings.IniPath(path);
    EXPECT_EQ(std::string(path.Text()), fRoot.Path() + "program/program.ini");
    EXPECT_EQ(settings.PrintNudge(), UUDelta(0, 0));
    EXPECT_FALSE(settings.IsVantorUser());

    PutIni(path.Text(), "[printing]\nnudgex=500\nNudgeY=-20\n[Vantor]\nVantorUser=1\nReadyMadeDir=/srv/out\n");
    EXPECT_EQ(settings.PrintNudge(), UUDelta(500, -20));
    EXPECT_TRUE(settings.IsVantorUser());

    struct Case {
        const char* value;
        bool expected;
    };
    for (const Case& c : {Case{"0", false}, Case{"2", true}, Case{"-1", true}, Case{"no", false}, Case{"", false}}) {
        SCOPED_TRACE(c.value);
        PutIni(path.Text(), std::string("[Vantor]\nVantorUser=") + c.value + "\n");
        EXPECT_EQ(settings.IsVantorUser(), c.expected);
    }

    // Without the program folder there is no path and every value is 0.
    AFSettings lost(kNames, UUDirectory((fRoot.Path() + "gone").c_str()));
    lost.IniPath(path);
    EXPECT_FALSE(path.IsSet());
    EXPECT_EQ(lost.PrintNudge(), UUDelta(0, 0));
}

// The shared ini file is named without a folder: it lives in the user's
// settings folder, beside the settings store.
TEST_F(AFSettingsTest, MonitorSettingComesFromTheSharedIniFile) {
    AFSettings settings(kNames, fProgram);
    EXPECT_EQ(settings.MonitorSetting(), 1);
    fs::create_directories(fRoot.Path() + "config");
    PutIni(fRoot.Path() + "config/shared.ini", "[Debug]\nMonitor=2\n");
    EXPECT_EQ(settings.MonitorSetting(), 2);
    // Not the program folder's file of that name.
    PutIni(fRoot.Path() + "program/shared.ini", "[Debug]\nMonitor=3\n");
    EXPECT_EQ(settings.MonitorSetting(), 2);
}

} // namespace
