#include "foundation/SKUTextTable.h"

#include "platform/CodePage.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixture text file: comments, escapes, a text of double-byte characters
// (code page 932: 0x95 0x5C has a backslash as its second byte), a text
// numbered 0 without a comma and a number given twice.
const char kFixture[] = "// Texts of the test edition\n"
                        "157, \"Another copy is running.\"   // trailing comment\n"
                        "  162 ,\n"
                        "    \"Tab\\there, \\\"quoted\\\", line\\nend\\r\"\n"
                        "0\"zero // not a comment\"\n"
                        "425003, \"FILE_NOT_FOUND:The file %s was not found.\"\n"
                        "5, \"\x95\x5c\x82\xa0\"\n"
                        "157, \"second 157\"\n";

class SKUTextTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/skutext-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        fs::create_directories(fRoot + "/program");
        const char* cache = std::getenv("XDG_CACHE_HOME");
        fHadCache = cache != nullptr;
        if (cache)
            fSavedCache = cache;
        setenv("XDG_CACHE_HOME", (fRoot + "/cache").c_str(), 1);
        ASSERT_TRUE(fProgram.Set((fRoot + "/program").c_str()));
        ASSERT_TRUE(SKUTextTable::CacheDirectory(fProgram, fCacheDirectory));
        fCacheFile = std::string(fCacheDirectory.Text()) + "System.itx";
        fTextFile = fRoot + "/program/System.txt";
        fBase = fs::file_time_type::clock::now() - std::chrono::hours(24);
        ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    }
    void TearDown() override {
        plat::SetActiveCodePage(plat::kCodePageWestern);
        if (fHadCache)
            setenv("XDG_CACHE_HOME", fSavedCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        fs::remove_all(fRoot);
    }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets the last-write time to the base time plus seconds.
    void SetTime(const std::string& path, int seconds) {
        fs::last_write_time(path, fBase + std::chrono::seconds(seconds));
    }
    static uint32_t DosTimeOf(const std::string& path) {
        int64_t seconds = 0;
        EXPECT_EQ(plat::GetLastWriteTime(path.c_str(), &seconds), 0);
        return plat::DosDateTime(seconds);
    }
    SKUTextTable* Load() { return SKUTextTable::Create(fProgram, "System"); }
    // The text of number in a freshly loaded table ("<none>" when the table
    // or the text is missing).
    std::string LoadedText(uint32_t number) {
        SKUTextTable* table = Load();
        const char* text = table ? table->Find(number) : nullptr;
        std::string result = text ? text : "<none>";
        SKUTextTable::Delete(table);
        return result;
    }

    std::string fRoot;
    bool fHadCache = false;
    std::string fSavedCache;
    UUDirectory fProgram;
    UUDirectory fCacheDirectory;
    std::string fCacheFile;
    std::string fTextFile;
    fs::file_time_type fBase;
};

// A cache file built byte by byte from the layout, independently of the
// table's own writer.
struct CacheFixture {
    std::string header = std::string("SKU Text binary v2") + '\0';
    std::string mark = "II";
    uint32_t source = 0;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    std::string texts; // the texts with their NULs
    bool bigEndian = false;
    // Overrides of T and C (when not ~0) and of the final byte.
    uint32_t textBytes = ~0u;
    uint32_t count = ~0u;
    char finalByte = '\0';

    std::string Bytes() const {
        std::string out = header + mark;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
                out += static_cast<char>((v >> shift) & 0xFF);
            }
        };
        u32(source);
        u32(textBytes != ~0u ? textBytes : static_cast<uint32_t>(texts.size()));
        u32(count != ~0u ? count : static_cast<uint32_t>(entries.size()));
        for (const auto& [number, offset] : entries) {
            u32(number);
            u32(offset);
        }
        out += texts;
        out += finalByte;
        return out;
    }
};

CacheFixture ValidCache(uint32_t source) {
    CacheFixture c;
    c.source = source;
    c.texts = std::string("from cache") + '\0' + "second" + '\0';
    c.entries = {{157, 0}, {162, 11}};
    return c;
}

TEST_F(SKUTextTableTest, ParsesTheTextFile) {
    WriteFile(fTextFile, kFixture);
    SKUTextTable* table = Load();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 6u);
    EXPECT_STREQ(table->Find(157), "Another copy is running.") << "the first of two entries wins";
    EXPECT_STREQ(table->Find(162), "Tab\there, \"quoted\", line\nend\r");
    EXPECT_STREQ(table->Find(0), "zero // not a comment");
    EXPECT_STREQ(table->Find(425003), "FILE_NOT_FOUND:The file %s was not found.");
    EXPECT_STREQ(table->Find(5), "\x95\x5c\x82\xa0");
    EXPECT_EQ(table->Find(1), nullptr);
    EXPECT_EQ(table->SourceDateTime(), DosTimeOf(fTextFile));
    SKUTextTable::Delete(table);
    SKUTextTable::Delete(nullptr);
}

TEST_F(SKUTextTableTest, EntryGrammar) {
    struct Case {
        const char* text;
        bool loads;
    };
    const Case cases[] = {
        {"157, \"a\"\n0 \"b\"", true},
        {"0\"abcdef\"", true}, // the last text runs up to the end of the file
        {"0, \"x\"", false},   // after 0 the text follows at once
        {"157 \"x\"", false},  // after any other number, a comma
        {"157, x", false},
        {"157, \"open\n\"", false},
        {"4294967296, \"x\"", false},
        {"4294967295, \"x\"", true},
        {"", false},           // no entry: no table
        {"// only a comment\n", false},
        {"1, \"a\" junk", false},
    };
    for (const Case& c : cases) {
        WriteFile(fTextFile, c.text);
        fs::remove(fCacheFile);
        SKUTextTable* table = Load();
        EXPECT_EQ(table != nullptr, c.loads) << c.text;
        SKUTextTable::Delete(table);
    }
    WriteFile(fTextFile, "4294967295, \"max\"");
    EXPECT_EQ(LoadedText(4294967295u), "max");
}

TEST_F(SKUTextTableTest, WritesTheCacheInTheUserCacheFolderAsLaidOut) {
    WriteFile(fTextFile, "157, \"a\"\n0\"bc\"\n");
    SetTime(fTextFile, 0);
    SKUTextTable::Delete(Load());

    EXPECT_FALSE(fs::exists(fRoot + "/program/System.itx")) << "the program folder may be read-only";
    EXPECT_EQ(std::string(fCacheDirectory.Text()).rfind(fRoot + "/cache/", 0), 0u);
    CacheFixture expected;
    expected.source = DosTimeOf(fTextFile);
    expected.texts = std::string("a") + '\0' + "bc" + '\0';
    expected.entries = {{157, 0}, {0, 2}};
    EXPECT_EQ(ReadFile(fCacheFile), expected.Bytes());

    // Another folder with a table of the same name keeps its own cache.
    UUDirectory other;
    ASSERT_TRUE(other.Set((fRoot + "/cache-other").c_str()));
    UUDirectory otherCache;
    ASSERT_TRUE(SKUTextTable::CacheDirectory(other, otherCache));
    EXPECT_FALSE(otherCache == fCacheDirectory);
}

TEST_F(SKUTextTableTest, ACurrentCacheIsUsedAndAnOlderOneIgnored) {
    WriteFile(fTextFile, "1, \"old\"");
    SetTime(fTextFile, 0);
    EXPECT_EQ(LoadedText(1), "old");
    SetTime(fCacheFile, 100);

    // Same date-time, other content: the cache answers.
    WriteFile(fTextFile, "1, \"new\"");
    SetTime(fTextFile, 0);
    EXPECT_EQ(LoadedText(1), "old");

    // The cache older than the text file: parsed again, cache rewritten.
    SetTime(fCacheFile, -100);
    EXPECT_EQ(LoadedText(1), "new");
    EXPECT_NE(ReadFile(fCacheFile).find("new"), std::string::npos);

    // Touching the text file makes the next load parse again.
    WriteFile(fTextFile, "1, \"newer\"");
    SetTime(fTextFile, 200);
    SetTime(fCacheFile, 100);
    EXPECT_EQ(LoadedText(1), "newer");

    // Without the text file the cache is used.
    fs::remove(fTextFile);
    EXPECT_EQ(LoadedText(1), "newer");
}

TEST_F(SKUTextTableTest, ACacheMadeFromAnotherTextFileIsIgnored) {
    WriteFile(fTextFile, "1, \"first\"");
    SetTime(fTextFile, 0);
    EXPECT_EQ(LoadedText(1), "first");
    SetTime(fCacheFile, 100);
    // A text file put back with an older date than the one the cache was
    // made from: the cache is newer, but not made from this file.
    WriteFile(fTextFile, "1, \"replaced\"");
    SetTime(fTextFile, -50);
    EXPECT_EQ(LoadedText(1), "replaced");
}

TEST_F(SKUTextTableTest, ASyntaxErrorFailsTheLoadEvenWithAnOlderCache) {
    WriteFile(fTextFile, "1, \"good\"");
    SetTime(fTextFile, 0);
    EXPECT_EQ(LoadedText(1), "good");
    SetTime(fCacheFile, 10);
    WriteFile(fTextFile, "1, \"good\"\n2 \"missing comma\"");
    SetTime(fTextFile, 100);
    EXPECT_EQ(Load(), nullptr);
    EXPECT_EQ(SKUTextTable::Create(fProgram, "Nothing"), nullptr);
}

TEST_F(SKUTextTableTest, AHandMadeCacheIsRead) {
    for (bool bigEndian : {false, true}) {
        CacheFixture c = ValidCache(0x12345678);
        c.bigEndian = bigEndian;
        c.mark = bigEndian ? "MM" : "II";
        WriteFile(fCacheFile, c.Bytes());
        SKUTextTable* table = Load(); // no text file: the cache alone
        ASSERT_NE(table, nullptr) << bigEndian;
        EXPECT_STREQ(table->Find(157), "from cache");
        EXPECT_STREQ(table->Find(162), "second");
        EXPECT_EQ(table->SourceDateTime(), 0x12345678u);
        SKUTextTable::Delete(table);
    }
}

// Damaged caches are refused: with a text file present the text file is
// parsed instead; without one nothing loads.
TEST_F(SKUTextTableTest, DamagedCachesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(CacheFixture&)> damage;
        size_t cut = 0; // bytes cut off the end
    };
    const std::vector<Case> cases = {
        {"other header text", [](CacheFixture& c) { c.header[17] = '1'; }},
        {"header without its NUL", [](CacheFixture& c) { c.header.back() = ' '; }},
        {"unknown byte-order mark", [](CacheFixture& c) { c.mark = "IM"; }},
        {"offset past the text block", [](CacheFixture& c) { c.entries[1].second = 18; }},
        {"offset far past the block", [](CacheFixture& c) { c.entries[0].second = 0x7FFFFFFF; }},
        {"last text without its NUL", [](CacheFixture& c) { c.texts.back() = 'x'; }},
        {"missing final byte", [](CacheFixture& c) { c.finalByte = 'x'; }},
        {"count beyond the file", [](CacheFixture& c) { c.count = 0x20000000; }},
        {"count one too many", [](CacheFixture& c) { c.count = 3; }},
        {"text bytes beyond the file", [](CacheFixture& c) { c.textBytes = 0xFFFFFFF0u; }},
        {"no entries", [](CacheFixture& c) { c.entries.clear(); }},
        {"no text bytes", [](CacheFixture& c) { c.textBytes = 0; }},
        {"cut in the texts", [](CacheFixture&) {}, 5},
        {"cut in the entries", [](CacheFixture&) {}, 22},
        {"cut in the header", [](CacheFixture&) {}, 30},
    };
    WriteFile(fTextFile, "157, \"from text\"");
    SetTime(fTextFile, 0);
    const uint32_t source = DosTimeOf(fTextFile);
    for (const Case& c : cases) {
        CacheFixture fixture = ValidCache(source);
        c.damage(fixture);
        std::string bytes = fixture.Bytes();
        bytes.resize(bytes.size() - c.cut);

        ASSERT_TRUE(fs::exists(fTextFile));
        WriteFile(fCacheFile, bytes);
        SetTime(fCacheFile, 100);
        EXPECT_EQ(LoadedText(157), "from text") << c.what;

        const std::string text = ReadFile(fTextFile);
        fs::remove(fTextFile);
        WriteFile(fCacheFile, bytes);
        EXPECT_EQ(Load(), nullptr) << c.what;
        WriteFile(fTextFile, text);
        SetTime(fTextFile, 0);
    }
    // The undamaged fixture, for contrast, is taken.
    WriteFile(fCacheFile, ValidCache(source).Bytes());
    SetTime(fCacheFile, 100);
    EXPECT_EQ(LoadedText(157), "from cache");
}

TEST_F(SKUTextTableTest, TheEditionTableIsProcessWide) {
    EXPECT_EQ(UUEditionTextTable(), nullptr);
    WriteFile(fTextFile, "1, \"x\"");
    SKUTextTable* table = Load();
    ASSERT_NE(table, nullptr);
    UUSetEditionTextTable(table);
    EXPECT_EQ(UUEditionTextTable(), table);
    UUSetEditionTextTable(nullptr);
    SKUTextTable::Delete(table);
}

} // namespace
