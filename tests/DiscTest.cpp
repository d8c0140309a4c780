// The sample data disc as the build leaves it in <build>/disc/: its edition
// text table and cache, read through the text table; its container written
// by the generic writer, read through the resource file reader; its script
// and blob files, read through their loaders and checked against their
// sources and against the picture and sound files their tables name.

#include "engine/MMBlobFile.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "foundation/SKUTextTable.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "platform/tests/ScopedEnvironment.h"
#include "tests/DiscFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kDisc = PC_DISC_FOLDER "/";
const std::string kData = PC_DATA_FOLDER "/";

// The last-write time of a file as a DOS date (high 16 bits) and time (low
// 16 bits) of the local time, as text tables record it.
uint32_t DosDateTimeOf(const std::string& path) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (error) return 0;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    const std::tm local = *std::localtime(&seconds);
    const uint32_t date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return (date << 16) | time;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The numbers of the edition's texts that the program looks up by number.
const uint32_t kEditionTexts[] = {1, 100, 135, 136, 157, 160, 162, 163, 375000, 375001, 425, 426, 427, 428};

class DiscTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/disc-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = std::string(pattern) + "/";
        fCache.emplace("XDG_CACHE_HOME", (fRoot + "cache/").c_str());
        ASSERT_TRUE(fDisc.Set(kDisc.c_str()));
    }
    void TearDown() override {
        UUSetEditionTextTable(nullptr);
        AFErrorState::Clear();
        fCache.reset();
        fs::remove_all(fRoot);
    }

    std::string fRoot;
    std::optional<testsupport::ScopedEnvironment> fCache;
    UUDirectory fDisc;
};

TEST_F(DiscTest, TheTextTableHasTheEditionTextsAndItsCacheIsTheTablesOwn) {
    SKUTextTable* table = SKUTextTable::Create(fDisc, "System");
    ASSERT_NE(table, nullptr);
    for (const uint32_t number : kEditionTexts) {
        const char* text = table->Find(number);
        ASSERT_NE(text, nullptr) << number;
        EXPECT_GT(std::strlen(text), 0u) << number;
        EXPECT_LT(std::strlen(text), 256u) << number << ": longer than a looked-up text keeps";
    }
    EXPECT_STREQ(table->Find(1), "Fenk Folivant");
    EXPECT_STREQ(table->Find(375001), "Missing CD");
    EXPECT_STREQ(table->Find(kAFErrorCaptionNumber), kAFErrorCaptionDefault);
    EXPECT_STREQ(table->Find(kAFUnknownFileNumber), kAFUnknownFileDefault);
    EXPECT_STREQ(table->Find(kAFUnknownErrorNumber), kAFUnknownErrorDefault);
    EXPECT_STREQ(table->Find(kAFUnknownSystemErrorNumber), kAFUnknownSystemErrorDefault);
    // The build dates the text file after its content, never the current
    // time, and the table records that date.
    EXPECT_EQ(table->SourceDateTime(), DosDateTimeOf(kDisc + "System.txt"));
    EXPECT_LT(fs::last_write_time(kDisc + "System.txt"), fs::last_write_time(kDisc + "Scenes.mms"));
    SKUTextTable::Delete(table);

    // The table parsed the disc's text file (this test's cache folder was
    // empty) and wrote its cache: the disc's cache has the same bytes.
    UUDirectory cacheDirectory;
    ASSERT_TRUE(SKUTextTable::CacheDirectory(fDisc, cacheDirectory));
    const std::string written = ReadFile(std::string(cacheDirectory.Text()) + "System.itx");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written, ReadFile(kDisc + "System.itx"));
}

// Every tool tip that the tool palettes' button and toggle descriptions name
// (the text, calendar and standard palettes, entries 12 to 14 of Scenes.mms,
// with every row of the colour buttons and the calendar's steppers) is a
// text of the edition table.
TEST_F(DiscTest, TheToolPalettesTipsAreEditionTexts) {
    SKUTextTable* texts = SKUTextTable::Create(fDisc, "System");
    ASSERT_NE(texts, nullptr);
    MMScriptLoader* scripts = MMScriptLoader::Open(fDisc, "Scenes.mms");
    ASSERT_NE(scripts, nullptr);
    std::vector<int32_t> tips;
    const auto addDescription = [&](int32_t id) {
        const MMScriptTable description(id);
        const bool toggle = description.RowWidth() >= 70;
        if (!toggle && description.RowWidth() < 38) return false;
        for (int32_t row = 0; row < description.RowCount(); ++row) {
            tips.push_back(description.LongAt(row, 12));
            if (toggle) tips.push_back(description.LongAt(row, 28));
        }
        return true;
    };
    int32_t colourButtons = 0;
    for (const int32_t paletteTable : {12, 13, 14}) {
        const MMScriptTable palette(MakeResourceID(scripts->Number(), paletteTable));
        for (int32_t column = 12; column + 2 <= palette.RowWidth(); column += 2) {
            const int32_t id = palette.ResourceIDAt(0, column);
            if (id == -1 || addDescription(id)) continue;
            // A table of controls: the calendar's steppers.
            const MMScriptTable controls(id);
            if (controls.RowWidth() == 14)
                for (const int32_t stepper : {0, 2}) addDescription(controls.ResourceIDAt(0, stepper));
        }
        if (paletteTable != 14) colourButtons += MMScriptTable(palette.ResourceIDAt(0, 30)).RowCount();
    }
    EXPECT_EQ(colourButtons, 24) << "twelve colours in each text palette";
    EXPECT_GE(tips.size(), 60u);
    for (const int32_t tip : tips) {
        const char* text = tip > 0 ? texts->Find(static_cast<uint32_t>(tip)) : nullptr;
        ASSERT_NE(text, nullptr) << tip;
        EXPECT_GT(std::strlen(text), 0u) << tip;
        EXPECT_LT(std::strlen(text), 256u) << tip;
    }
    MMDeleteAllScriptLoaders();
    SKUTextTable::Delete(texts);
}

TEST_F(DiscTest, TheDiscCacheLoadsByItselfIntoTheSameTable) {
    SKUTextTable* parsed = SKUTextTable::Create(fDisc, "System");
    ASSERT_NE(parsed, nullptr);

    // A folder without the text file, whose cache is the disc's.
    const std::string folder = fRoot + "cache-only/";
    fs::create_directories(folder);
    UUDirectory cacheOnly;
    ASSERT_TRUE(cacheOnly.Set(folder.c_str()));
    UUDirectory cacheDirectory;
    ASSERT_TRUE(SKUTextTable::CacheDirectory(cacheOnly, cacheDirectory));
    fs::create_directories(cacheDirectory.Text());
    fs::copy_file(kDisc + "System.itx", std::string(cacheDirectory.Text()) + "System.itx");
    SKUTextTable* cached = SKUTextTable::Create(cacheOnly, "System");
    ASSERT_NE(cached, nullptr);

    EXPECT_EQ(cached->Count(), parsed->Count());
    EXPECT_EQ(cached->SourceDateTime(), DosDateTimeOf(kDisc + "System.txt"));
    std::vector<uint32_t> numbers(std::begin(kEditionTexts), std::end(kEditionTexts));
    for (uint32_t i = 0; i <= static_cast<uint32_t>(kAFErrorCodeCount); ++i) {
        numbers.push_back(kAFErrorMessageList * 1000 + i);
    }
    for (const uint32_t number : numbers) {
        const char* a = parsed->Find(number);
        const char* b = cached->Find(number);
        EXPECT_EQ(a == nullptr, b == nullptr) << number;
        if (a && b) {
            EXPECT_STREQ(a, b) << number;
        }
    }
    SKUTextTable::Delete(cached);
    SKUTextTable::Delete(parsed);
}

TEST_F(DiscTest, EveryErrorCodeHasItsOwnMessage) {
    SKUTextTable* table = SKUTextTable::Create(fDisc, "System");
    ASSERT_NE(table, nullptr);
    const uint32_t first = kAFErrorMessageList * 1000;

    // One entry per code, in one run without a gap, each keyed by a code's
    // exact name: the lookup takes the first entry that starts with the name,
    // so a name followed by anything but ':' or '=' would be taken for
    // another code's entry.
    EXPECT_EQ(table->Find(first + kAFErrorCodeCount), nullptr);
    for (int32_t code = 0; code < kAFErrorCodeCount; ++code) {
        const std::string name = AFErrorCodeName(code);
        const char* entry = nullptr;
        for (uint32_t i = 0; i < static_cast<uint32_t>(kAFErrorCodeCount); ++i) {
            const char* text = table->Find(first + i);
            ASSERT_NE(text, nullptr) << "list 425 ends at entry " << i;
            if (!entry && std::strncmp(text, name.c_str(), name.size()) == 0) {
                entry = text;
            }
        }
        ASSERT_NE(entry, nullptr) << name << " has no entry";
        const char separator = entry[name.size()];
        EXPECT_TRUE(separator == ':' || separator == '=') << entry;
        if (separator == '=') {
            bool known = false;
            for (int32_t other = 0; other < kAFErrorCodeCount; ++other) {
                known = known || std::string(entry + name.size() + 1) == AFErrorCodeName(other);
            }
            EXPECT_TRUE(known) << entry << ": an alias names a code";
        }
    }

    // Through the error box's own formatting: every code but the user error
    // (which shows the caller's text) has a message, and the messages of the
    // resource files name the file.
    UUSetEditionTextTable(table);
    const UUDirectory noFolder;
    for (int32_t code = 1; code < kAFErrorCodeCount; ++code) {
        if (code == AFE_USER_ERROR) {
            continue;
        }
        AFErrorState::Clear();
        AFErrorState::Record(code, noFolder, "Probe.mmb", 0);
        const std::string message = AFErrorState::MessageText();
        EXPECT_NE(message, kAFUnknownErrorDefault) << AFErrorCodeName(code);
        EXPECT_EQ(message.find('%'), std::string::npos) << message;
        if (code >= MME_PICTURE_RESOURCE_FILE_NOT_FOUND) {
            EXPECT_NE(message.find("Probe.mmb"), std::string::npos) << message;
        }
    }
    UUFixedString text;
    EXPECT_TRUE(UUGetListString(375, 0, text));
    EXPECT_STREQ(text.Text(), table->Find(375000));
    AFErrorState::Clear();
    UUSetEditionTextTable(nullptr);
    SKUTextTable::Delete(table);
}

// The disc's container of the blob kind, read as a named-subfile container.
class SampleBlobFile : public MMResourceFileWithNamedSubfiles {
public:
    SampleBlobFile() : MMResourceFileWithNamedSubfiles(kMMBlobErrorBase) {}
    const char* Extension() const override { return kMMBlobExtension; }
    const char* KindName() const override { return kMMBlobKindName; }
};

TEST_F(DiscTest, TheSampleContainerHoldsItsSources) {
    struct Entry {
        const char* name;
        uint32_t value;
        const char* source;
    };
    const Entry entries[] = {
        {"greeting", 1, "greeting.txt"},
        {"colors", 2, "colors.txt"},
        {"thanks", 3, "thanks.txt"},
    };
    const int32_t n = static_cast<int32_t>(std::size(entries));

    AFErrorState::Clear();
    SampleBlobFile file;
    ASSERT_TRUE(file.Open(fDisc, "Container.mmb", true, true)) << "code " << AFErrorState::Code();
    EXPECT_EQ(file.FileNumber(), 1);
    ASSERT_EQ(file.EntryCount(), n);
    // The container's header and names, then the blob header (sub-version,
    // shared size, record size: 10 bytes), then the entries.
    EXPECT_EQ(file.EntryOffset(0), static_cast<uint32_t>(kMMOffsetTableOffset + 4 * (n + 1) + 2 + 36 * n + 10));
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_STREQ(file.SubfileName(i), entries[i].name);
        EXPECT_EQ(file.SubfileValue(i), entries[i].value);
        const std::string expected = ReadFile(kData + "containers/" + entries[i].source);
        ASSERT_EQ(file.EntrySize(i), static_cast<int32_t>(expected.size())) << entries[i].name;
        std::string bytes(expected.size(), '\0');
        ASSERT_TRUE(file.Stream().Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin));
        ASSERT_TRUE(file.Stream().ReadBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(bytes, expected) << entries[i].name;
    }
    EXPECT_TRUE(file.CloseIfOpen());
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

// The script file's tables: an animation whose rows carry the tags 0 to 15
// with their values, and a scene of picture buttons. Every picture and sound
// they name is an entry of the disc's picture and sound files.
TEST_F(DiscTest, TheSampleScriptsNameThePicturesAndSoundsOfTheDisc) {
    AFErrorState::Clear();
    MMScriptLoader* scripts = MMScriptLoader::Open(fDisc, "Sample.mms");
    ASSERT_NE(scripts, nullptr) << "code " << AFErrorState::Code();
    MMPictureLoader* pictures = MMPictureLoader::Open(fDisc, "Sample.mmp", false);
    ASSERT_NE(pictures, nullptr) << "code " << AFErrorState::Code();
    MMSoundResourceFile sounds;
    ASSERT_TRUE(sounds.Open(fDisc, "Sample.mma", false, true)) << "code " << AFErrorState::Code();
    const int16_t number = scripts->Number();
    EXPECT_EQ(scripts->File().EntryCount(), 2);
    EXPECT_EQ(scripts->File().MacScript(), MMScriptFile::kNoMacScript);

    const auto isPicture = [&](int32_t id) {
        return disctest::NamesEntry(id, pictures->Number(), pictures->EntryCount()) &&
               pictures->PictureSize(MMResourceEntryIndex(id)).fDx > 0;
    };
    const auto isSound = [&](int32_t id) {
        return disctest::NamesEntry(id, sounds.FileNumber(), sounds.EntryCount());
    };

    const MMScriptTable intro(MakeResourceID(number, 0));
    ASSERT_GT(intro.RowCount(), 0);
    EXPECT_EQ(intro.RowWidth(), 10);
    for (const int32_t tag : {0, 1, 2, 3, 5}) {
        EXPECT_NE(intro.FindRow(0, 0, 0, tag), -1) << "tag " << tag;
    }
    EXPECT_STRNE(intro.StringAt(intro.FindRow(0, 0, 0, 0), 2), "");
    const int32_t layers = intro.UShortAt(intro.FindRow(0, 0, 0, 1), 2);
    const int32_t channels = intro.UShortAt(intro.FindRow(0, 0, 0, 2), 2);
    EXPECT_GT(layers, 0);
    std::vector<int32_t> labels;
    for (int32_t row = 0; row < intro.RowCount(); ++row) {
        if (intro.UShortAt(row, 0) == 5) labels.push_back(intro.UShortAt(row, 2));
    }
    for (int32_t row = 0; row < intro.RowCount(); ++row) {
        const int32_t tag = intro.UShortAt(row, 0);
        ASSERT_LE(tag, 15) << "row " << row;
        const auto value = static_cast<int16_t>(intro.UShortAt(row, 2));
        if (tag == 6) {
            EXPECT_LT(value, layers) << "row " << row;
        } else if (tag == 7) {
            EXPECT_TRUE(isPicture(intro.LongAt(row, 2))) << "row " << row;
        } else if (tag == 8 || tag == 12) {
            EXPECT_LT(value, channels) << "row " << row;
        } else if (tag == 9) {
            EXPECT_TRUE(isSound(intro.LongAt(row, 2))) << "row " << row;
        } else if (tag == 11 && value != -1) {
            EXPECT_NE(std::find(labels.begin(), labels.end(), value), labels.end()) << "row " << row;
        }
    }

    const MMScriptTable buttons(MakeResourceID(number, 1));
    ASSERT_EQ(buttons.RowCount(), 3);
    for (int32_t row = 0; row < buttons.RowCount(); ++row) {
        SCOPED_TRACE(buttons.StringAt(row, 12));
        EXPECT_STRNE(buttons.StringAt(row, 12), "");
        EXPECT_TRUE(isPicture(buttons.LongAt(row, 6)));
        const int32_t pressed = buttons.ResourceIDAt(row, 10);
        EXPECT_TRUE(pressed == -1 || isPicture(pressed));
        const UUPoint at = buttons.PointAt(row, 2);
        EXPECT_TRUE(at.fX >= 0 && at.fX < 800 && at.fY >= 0 && at.fY < 600);
    }
    EXPECT_EQ(buttons.ResourceIDAt(0, 10), MakeResourceID(pictures->Number(), 3));

    EXPECT_TRUE(sounds.CloseIfOpen());
    MMDeleteAllPictureCollections();
    MMDeleteAllScriptLoaders();
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

// The blob file: every blob is its source file, with its record and the
// shared data as the manifest gives them.
TEST_F(DiscTest, TheSampleBlobsAreTheirSources) {
    struct Blob {
        const char* name;
        const char* source;
        uint16_t width;
        uint16_t height;
    };
    const Blob blobs[] = {{"star", "star.txt", 40, 38}, {"wave", "wave.txt", 64, 16}, {"frame", "frame.txt", 48, 32}};

    AFErrorState::Clear();
    MMBlobLoader* loader = MMBlobLoader::Open(fDisc, "Sample.mmb", true);
    ASSERT_NE(loader, nullptr) << "code " << AFErrorState::Code();
    ASSERT_EQ(loader->EntryCount(), 3);
    EXPECT_FALSE(loader->IsSwapped());
    const std::string pen = ReadFile(kData + "blobs/pen.txt");
    const MMBlobBytes shared = loader->SharedData();
    ASSERT_EQ(shared.fSize, static_cast<int32_t>(pen.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared.fBytes), pen.size()), pen);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(blobs[i].name);
        EXPECT_STREQ(loader->File().SubfileName(i), blobs[i].name);
        EXPECT_EQ(loader->File().SubfileValue(i), static_cast<uint32_t>(i + 1));
        const MMBlobHandle handle(MakeResourceID(loader->Number(), i));
        const std::string expected = ReadFile(kData + "blobs/" + blobs[i].source);
        ASSERT_EQ(handle.Size(), static_cast<int32_t>(expected.size()));
        std::string bytes(expected.size(), '\0');
        ASSERT_TRUE(handle.Read(bytes.data(), 0, static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(bytes, expected);
        const MMBlobBytes record = handle.Record();
        ASSERT_EQ(record.fSize, 4);
        EXPECT_EQ(record.fBytes[0] | record.fBytes[1] << 8, blobs[i].width);
        EXPECT_EQ(record.fBytes[2] | record.fBytes[3] << 8, blobs[i].height);
    }
    EXPECT_EQ(loader->ReferenceManager()->UseCount(0), 0);
    MMDeleteAllBlobCollections();
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

} // namespace
