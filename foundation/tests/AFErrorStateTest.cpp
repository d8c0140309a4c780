#include "foundation/AFErrorState.h"

#include "foundation/SKUTextTable.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// List 425 as an edition writes it, with the cases the look-up must handle:
// an alias whose target stands before it (the search starts again from the
// first entry), a circle of aliases, an entry without separator, an empty
// message, a message with printf-like marks that must stay as they are, and
// a gap after which nothing is found.
const char kTexts[] =
    "425000, \"AFE_BAD_CURSOR:The cursor could not be loaded.\"\n"
    "425001, \"MME_PICTURE_RESOURCE_FILE_BAD_READ:Cannot read %s.\"\n"
    "425002, \"MME_SOUND_RESOURCE_FILE_BAD_READ=MME_PICTURE_RESOURCE_FILE_BAD_READ\"\n"
    "425003, \"MME_SCRIPT_FILE_NOT_FOUND:The script file %s is missing (%d, %s, 100%%).\"\n"
    "425004, \"MME_BLOB_RESOURCE_FILE_BAD_SEEK=LOOP_A\"\n"
    "425005, \"LOOP_A=LOOP_B\"\n"
    "425006, \"LOOP_B=LOOP_A\"\n"
    "425007, \"MME_BLOB_RESOURCE_FILE_BAD_READ\"\n"
    "425008, \"AFE_FAILURE_WITHOUT_ERROR:\"\n"
    "425009, \"MME_SOUND_RESOURCE_FILE_BAD_SEEK=MME_SOUND_RESOURCE_FILE_BAD_READ\"\n"
    "425010, \"MME_SCRIPT_FILE_BAD_WRITE=\"\n"
    "425012, \"MME_SCRIPT_FILE_BAD_HEADER:Beyond the gap.\"\n"
    "426, \"(no file)\"\n"
    "427, \"Something went wrong.\"\n"
    "428, \"The system gave no reason.\"\n";

class AFErrorStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/aferror-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = std::string(pattern) + "/";
        fs::create_directories(fRoot + "program");
        fs::create_directories(fRoot + "data");
        const char* cache = std::getenv("XDG_CACHE_HOME");
        fHadCache = cache != nullptr;
        if (cache) {
            fSavedCache = cache;
        }
        setenv("XDG_CACHE_HOME", (fRoot + "cache").c_str(), 1);
        ASSERT_TRUE(fData.Set((fRoot + "data").c_str()));
        AFErrorState::Clear();
    }

    void TearDown() override {
        AFErrorState::Clear();
        UUSetEditionTextTable(nullptr);
        SKUTextTable::Delete(fTable);
        plat::SetActiveCodePage(plat::kCodePageWestern);
        if (fHadCache) {
            setenv("XDG_CACHE_HOME", fSavedCache.c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
        fs::remove_all(fRoot);
    }

    // Loads the texts as the edition's text table.
    void UseTexts(const std::string& texts) {
        {
            std::ofstream out(fRoot + "program/System.txt", std::ios::binary | std::ios::trunc);
            out << texts;
        }
        UUDirectory program((fRoot + "program").c_str());
        fTable = SKUTextTable::Create(program, "System");
        ASSERT_NE(fTable, nullptr);
        UUSetEditionTextTable(fTable);
    }

    static std::string Message() { return AFErrorState::MessageText(); }

    std::string fRoot;
    UUDirectory fData;
    SKUTextTable* fTable = nullptr;
    bool fHadCache = false;
    std::string fSavedCache;
};

} // namespace

TEST_F(AFErrorStateTest, EveryCodeIsNamedAfterItsEnumerator) {
#define AF_CODE(name) {name, #name}
    const struct {
        int32_t code;
        const char* name;
    } kCodes[] = {
        AF_CODE(APE_NO_ERROR),
        AF_CODE(AFE_BAD_CURSOR),
        AF_CODE(AFE_FAILURE_WITHOUT_ERROR),
        AF_CODE(AFE_USER_ERROR),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_NOT_FOUND),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_WRITE),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_CLOSE),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_HEADER),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_VERSION_NUMBER),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_CHECKSUM),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_READ),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_WRITE),
        AF_CODE(MME_PICTURE_RESOURCE_FILE_BAD_SEEK),
        AF_CODE(MME_SOUND_RESOURCE_FILE_NOT_FOUND),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_READ),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_WRITE),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_CLOSE),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_HEADER),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_VERSION_NUMBER),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_CHECKSUM),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_READ),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_WRITE),
        AF_CODE(MME_SOUND_RESOURCE_FILE_BAD_SEEK),
        AF_CODE(MME_BLOB_RESOURCE_FILE_NOT_FOUND),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_READ),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_WRITE),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_CLOSE),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_HEADER),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_VERSION_NUMBER),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_CHECKSUM),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_READ),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_WRITE),
        AF_CODE(MME_BLOB_RESOURCE_FILE_BAD_SEEK),
        AF_CODE(MME_SCRIPT_FILE_NOT_FOUND),
        AF_CODE(MME_SCRIPT_FILE_BAD_OPEN_FOR_READ),
        AF_CODE(MME_SCRIPT_FILE_BAD_OPEN_FOR_WRITE),
        AF_CODE(MME_SCRIPT_FILE_BAD_CLOSE),
        AF_CODE(MME_SCRIPT_FILE_BAD_HEADER),
        AF_CODE(MME_SCRIPT_FILE_BAD_VERSION_NUMBER),
        AF_CODE(MME_SCRIPT_FILE_BAD_CHECKSUM),
        AF_CODE(MME_SCRIPT_FILE_BAD_READ),
        AF_CODE(MME_SCRIPT_FILE_BAD_WRITE),
        AF_CODE(MME_SCRIPT_FILE_BAD_SEEK),
        AF_CODE(MME_SCRIPT_FILE_WRONG_LANGUAGE),
        AF_CODE(MME_RESOURCE_FILE_NUMBER_IN_USE),
    };
#undef AF_CODE
    ASSERT_EQ(std::size(kCodes), static_cast<size_t>(kAFErrorCodeCount));
    for (size_t i = 0; i < std::size(kCodes); ++i) {
        EXPECT_EQ(kCodes[i].code, static_cast<int32_t>(i));
        ASSERT_NE(AFErrorCodeName(kCodes[i].code), nullptr) << kCodes[i].name;
        EXPECT_STREQ(AFErrorCodeName(kCodes[i].code), kCodes[i].name);
    }
    EXPECT_EQ(AFErrorCodeName(-1), nullptr);
    EXPECT_EQ(AFErrorCodeName(kAFErrorCodeCount), nullptr);
}

TEST_F(AFErrorStateTest, FirstErrorWinsUntilCleared) {
    UseTexts(kTexts);
    EXPECT_TRUE(AFErrorState::NoErrorPending());

    // A script file is missing; the engine start-up then fails because of it.
    EXPECT_FALSE(AFErrorState::Record(MME_SCRIPT_FILE_NOT_FOUND, fData, "KFO.mms", 0));
    EXPECT_FALSE(AFErrorState::Record(MME_PICTURE_RESOURCE_FILE_BAD_READ, fData, "pictures.mmp", EIO));
    EXPECT_FALSE(AFErrorState::RecordCode(AFE_BAD_CURSOR, ENOENT));
    EXPECT_FALSE(AFErrorState::RecordUserError("later", fData, "x", 5));
    EXPECT_FALSE(AFErrorState::RecordFailureWithoutError());

    EXPECT_TRUE(AFErrorState::IsErrorPending());
    EXPECT_FALSE(AFErrorState::NoErrorPending());
    EXPECT_EQ(AFErrorState::Code(), MME_SCRIPT_FILE_NOT_FOUND);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), 0);
    EXPECT_EQ(Message(), "The script file " + fRoot + "data/KFO.mms is missing (%d, %s, 100%%).");

    AFErrorState::Clear();
    EXPECT_TRUE(AFErrorState::NoErrorPending());
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), 0);
    EXPECT_FALSE(AFErrorState::RecordCode(AFE_BAD_CURSOR, ENOENT));
    EXPECT_EQ(AFErrorState::Code(), AFE_BAD_CURSOR);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), ENOENT);
    EXPECT_EQ(Message(), "The cursor could not be loaded.");
}

TEST_F(AFErrorStateTest, LooksUpMessagesFollowingAliases) {
    UseTexts(kTexts);
    const struct {
        int32_t code;
        const char* message;
    } kCases[] = {
        {MME_PICTURE_RESOURCE_FILE_BAD_READ, "Cannot read %F."},
        // The alias's target stands before it: the search starts again.
        {MME_SOUND_RESOURCE_FILE_BAD_READ, "Cannot read %F."},
        // Two aliases in a row.
        {MME_SOUND_RESOURCE_FILE_BAD_SEEK, "Cannot read %F."},
        // Aliases in a circle, an entry without separator, an empty
        // message, an alias to the empty key, an entry beyond a gap in the
        // list, a code without entry and a value that is no code: text 427.
        {MME_BLOB_RESOURCE_FILE_BAD_SEEK, "Something went wrong."},
        {MME_BLOB_RESOURCE_FILE_BAD_READ, "Something went wrong."},
        {AFE_FAILURE_WITHOUT_ERROR, "Something went wrong."},
        {MME_SCRIPT_FILE_BAD_WRITE, "Something went wrong."},
        {MME_SCRIPT_FILE_BAD_HEADER, "Something went wrong."},
        {MME_SCRIPT_FILE_WRONG_LANGUAGE, "Something went wrong."},
        {4711, "Something went wrong."},
    };
    for (const auto& c : kCases) {
        AFErrorState::Clear();
        AFErrorState::Record(c.code, UUDirectory(), "f.mmp", 0);
        std::string expected = c.message;
        if (const size_t mark = expected.find("%F"); mark != std::string::npos) {
            expected.replace(mark, 2, "f.mmp");
        }
        EXPECT_EQ(Message(), expected) << "code " << c.code;
    }
}

TEST_F(AFErrorStateTest, NamesTheFileAsFarAsItIsKnown) {
    UseTexts(kTexts);
    const std::string missing = fRoot + "gone/";
    const struct {
        std::string directory;
        const char* name;
        std::string file;
    } kCases[] = {
        {fRoot + "data/", "KFO.mms", fRoot + "data/KFO.mms"},
        // A folder that does not exist cannot be joined: the name alone.
        {missing, "KFO.mms", "KFO.mms"},
        {"", "KFO.mms", "KFO.mms"},
        // Nothing known: text 426.
        {"", "", "(no file)"},
        {missing, "", "(no file)"},
    };
    for (const auto& c : kCases) {
        AFErrorState::Clear();
        AFErrorState::Record(MME_PICTURE_RESOURCE_FILE_BAD_READ, UUDirectory(c.directory.c_str()), c.name, 0);
        EXPECT_EQ(Message(), "Cannot read " + c.file + ".") << c.directory << c.name;
    }
}

TEST_F(AFErrorStateTest, DefaultTextsWithoutTextTable) {
    AFErrorState::Record(MME_SCRIPT_FILE_NOT_FOUND, UUDirectory(), nullptr, 0x7FFFFF00);
    EXPECT_EQ(Message(), "Unknown error.");
    EXPECT_STREQ(AFErrorState::SystemText(), "Unknown system error.");

    AFErrorState::Clear();
    AFErrorState::RecordUserError("Put the disc %s in.", UUDirectory(), "", 0);
    EXPECT_EQ(Message(), "Put the disc <unknown file> in.");
}

TEST_F(AFErrorStateTest, UserErrorKeepsItsTextAsRecorded) {
    UseTexts(kTexts);
    AFErrorState::RecordUserError("Disc %s: 50% done, %d %x %n %s.", fData, "Fenk", 0);
    EXPECT_EQ(AFErrorState::Code(), AFE_USER_ERROR);
    EXPECT_EQ(Message(), "Disc " + fRoot + "data/Fenk: 50% done, %d %x %n %s.");

    // Clearing leaves the user text; a plain record of the user code shows it.
    AFErrorState::Clear();
    AFErrorState::Record(AFE_USER_ERROR, UUDirectory(), "other", 0);
    EXPECT_EQ(Message(), "Disc other: 50% done, %d %x %n %s.");
}

TEST_F(AFErrorStateTest, OverlongTextsAreBounded) {
    UseTexts(std::string(kTexts) + "425011, \"MME_SCRIPT_FILE_BAD_READ:" + std::string(400, 'm') + "\"\n");
    const uint32_t capacity = AFErrorState::kTextCapacity;

    // A table text beyond the 255 bytes of a text look-up.
    AFErrorState::Record(MME_SCRIPT_FILE_BAD_READ, fData, "KFO.mms", 0);
    EXPECT_EQ(Message(), std::string(255 - std::strlen("MME_SCRIPT_FILE_BAD_READ:"), 'm'));

    // A user text far beyond both buffers.
    AFErrorState::Clear();
    AFErrorState::RecordUserError(std::string(5000, 'u').c_str(), UUDirectory(), "", 0);
    EXPECT_EQ(Message(), std::string(capacity - 1, 'u'));

    // Message and joined path together beyond the buffer: the name alone.
    AFErrorState::Clear();
    const std::string longMessage = std::string(1000, 'x') + "%s";
    AFErrorState::RecordUserError(longMessage.c_str(), fData, "KFO.mms", 0);
    EXPECT_EQ(Message(), std::string(1000, 'x') + "KFO.mms");

    // The name alone still too long: cut at the buffer's end.
    AFErrorState::Clear();
    const std::string longName(200, 'n');
    AFErrorState::RecordUserError(longMessage.c_str(), UUDirectory(), longName.c_str(), 0);
    EXPECT_EQ(Message(), std::string(1000, 'x') + std::string(capacity - 1 - 1000, 'n'));

    // A file text that fills the buffer leaves no room for the rest.
    AFErrorState::Clear();
    AFErrorState::RecordUserError((std::string(1000, 'x') + "%s tail").c_str(), UUDirectory(), longName.c_str(), 0);
    EXPECT_EQ(Message().size(), capacity - 1);
    EXPECT_EQ(Message().find("tail"), std::string::npos);
}

TEST_F(AFErrorStateTest, NeverCutsADoubleByteCharacter) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    const uint32_t capacity = AFErrorState::kTextCapacity;
    const std::string kanji = "\x8a\xbf"; // one double-byte character
    // The double-byte character would end one byte past the buffer.
    const std::string text = std::string(capacity - 2, 'a') + kanji + "b";
    AFErrorState::RecordUserError(text.c_str(), UUDirectory(), "", 0);
    EXPECT_EQ(Message(), std::string(capacity - 2, 'a'));

    // The same at the end of the part before "%s": nothing follows a gap.
    AFErrorState::Clear();
    AFErrorState::RecordUserError((text + "%s").c_str(), UUDirectory(), "f", 0);
    EXPECT_EQ(Message(), std::string(capacity - 2, 'a'));

    // And at the end of the file text.
    AFErrorState::Clear();
    const std::string name = std::string(20, 'n') + kanji;
    AFErrorState::RecordUserError((std::string(capacity - 22, 'a') + "%s!").c_str(), UUDirectory(), name.c_str(), 0);
    EXPECT_EQ(Message(), std::string(capacity - 22, 'a') + std::string(20, 'n'));
}

TEST_F(AFErrorStateTest, SystemTextNamesTheSystemError) {
    UseTexts(kTexts);
    AFErrorState::RecordCode(AFE_BAD_CURSOR, ENOENT);
    const std::string known = AFErrorState::SystemText();
    EXPECT_FALSE(known.empty());
    EXPECT_NE(known, "The system gave no reason.");
    EXPECT_EQ(known.find("Unknown"), std::string::npos);

    // SystemText and MessageText share one buffer: the second call replaces
    // the first text.
    const char* system = AFErrorState::SystemText();
    EXPECT_EQ(AFErrorState::MessageText(), system);

    // A number the system has no text for: text 428.
    for (const int32_t unknown : {0x7FFFFF00, -5, 100000}) {
        AFErrorState::Clear();
        AFErrorState::RecordCode(AFE_BAD_CURSOR, unknown);
        EXPECT_STREQ(AFErrorState::SystemText(), "The system gave no reason.") << unknown;
    }
}
