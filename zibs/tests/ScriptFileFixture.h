#pragma once
// A test's own Zibs script file: entries built from rows in the test, written
// into a temporary folder in either byte order ("II" or "MM": every value of
// the headers, the row count and each 16-bit row word in that order) and
// opened as a registered loader. Entry i has the reference i, so a leaf row
// names entry i by writing i. An entry may end in a string pool (bytes, never
// swapped). The file number is 9 unless the test sets fFileNumber first.

#include "zibs/ScriptLeaf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zibs::test {

// One entry: a row count and rows of a fixed width.
class Entry {
public:
    explicit Entry(int32_t width = 10) : fWidth(width) {}
    // A typed row: the tag, then 16-bit words (padded with 0 to the width).
    Entry& Row(uint16_t tag, std::initializer_list<int32_t> words = {}) {
        std::vector<uint16_t> row{tag};
        for (int32_t w : words) row.push_back(static_cast<uint16_t>(w));
        return Raw(row);
    }
    // A typed row holding one long value.
    Entry& Long(uint16_t tag, int32_t value) { return Row(tag, {value & 0xFFFF, (value >> 16) & 0xFFFF}); }
    Entry& Box(uint16_t tag, int32_t l, int32_t t, int32_t r, int32_t b) { return Row(tag, {l, t, r, b}); }
    // An untyped row of 16-bit words.
    Entry& Raw(std::vector<uint16_t> words) {
        words.resize(static_cast<size_t>(fWidth / 2), 0);
        fWords.insert(fWords.end(), words.begin(), words.end());
        ++fRows;
        return *this;
    }
    // A row of 32-bit values, each as two words, the low one first.
    Entry& Longs(std::initializer_list<int32_t> values) {
        std::vector<uint16_t> row;
        for (int32_t v : values) {
            row.push_back(static_cast<uint16_t>(v & 0xFFFF));
            row.push_back(static_cast<uint16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF));
        }
        return Raw(row);
    }
    // Adds a NUL-terminated string to the pool; returns its offset.
    int32_t Text(const std::string& text) {
        const auto offset = static_cast<int32_t>(fPool.size());
        fPool.insert(fPool.end(), text.begin(), text.end());
        fPool.push_back(0);
        return offset;
    }
    std::vector<uint8_t> Bytes(bool bigEndian = false) const {
        std::vector<uint8_t> b;
        Put32(b, static_cast<uint32_t>(fRows), bigEndian);
        for (uint16_t w : fWords) Put16(b, w, bigEndian);
        b.insert(b.end(), fPool.begin(), fPool.end());
        return b;
    }

    static void Put16(std::vector<uint8_t>& b, uint32_t v, bool bigEndian = false) {
        const auto low = static_cast<uint8_t>(v);
        const auto high = static_cast<uint8_t>(v >> 8);
        b.push_back(bigEndian ? high : low);
        b.push_back(bigEndian ? low : high);
    }
    static void Put32(std::vector<uint8_t>& b, uint32_t v, bool bigEndian = false) {
        Put16(b, bigEndian ? v >> 16 : v & 0xFFFF, bigEndian);
        Put16(b, bigEndian ? v & 0xFFFF : v >> 16, bigEndian);
    }

private:
    int32_t fWidth;
    int32_t fRows = 0;
    std::vector<uint16_t> fWords;
    std::vector<uint8_t> fPool;
};

class ScriptFileFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kFileNumber = 9;

    void SetUp() override {
        char folder[] = "/tmp/zibspagesXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = std::string(folder) + "/";
    }
    void TearDown() override {
        fLoader.reset();
        std::filesystem::remove_all(fFolder);
    }

    static ScriptedLeafID Leaf(uint16_t index) { return MakeLeafID(kFileNumber, index); }

    // Writes the entries as the script file and opens it.
    void Write(const std::vector<Entry>& entries) {
        fLoader.reset();
        const bool big = fBigEndian;
        std::vector<uint8_t> b(16, 0);
        std::memcpy(b.data(), "ZURO 3 Script", 13);
        b.push_back(big ? 'M' : 'I');
        b.push_back(big ? 'M' : 'I');
        Entry::Put16(b, 3, big);
        Entry::Put32(b, 0, big);
        Entry::Put16(b, fFileNumber, big);
        Entry::Put32(b, 0, big);
        Entry::Put32(b, 0, big);
        const auto n = static_cast<uint32_t>(entries.size());
        Entry::Put16(b, n, big);
        const size_t offsets = b.size();
        for (uint32_t i = 0; i <= n; ++i) Entry::Put32(b, 0, big);
        Entry::Put16(b, kZibsScriptVersion, big);
        Entry::Put16(b, 0xFFFF, big);
        Entry::Put16(b, 0, big);
        for (uint32_t i = 0; i < n; ++i) Entry::Put16(b, i, big);
        for (uint32_t i = 0; i < n; ++i) Entry::Put16(b, i, big);
        for (uint32_t i = 0; i <= n; ++i) {
            std::vector<uint8_t> at;
            Entry::Put32(at, static_cast<uint32_t>(b.size()), big);
            std::memcpy(b.data() + offsets + 4 * i, at.data(), 4);
            if (i < n) {
                const std::vector<uint8_t> bytes = entries[i].Bytes(big);
                b.insert(b.end(), bytes.begin(), bytes.end());
            }
        }
        std::FILE* file = std::fopen((fFolder + "pages.mms").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(b.data(), 1, b.size(), file);
        std::fclose(file);
        fLoader = ScriptLoader::Open(UUDirectory(fFolder.c_str()), "pages.mms");
        ASSERT_NE(fLoader, nullptr);
        EXPECT_EQ(fLoader->File().IsSwapped(), big);
    }

    std::string fFolder;
    std::unique_ptr<ScriptLoader> fLoader;
    bool fBigEndian = false;
    uint16_t fFileNumber = kFileNumber;
};

} // namespace zibs::test
