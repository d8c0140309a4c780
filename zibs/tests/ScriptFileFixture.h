#pragma once
// A test's own Zibs script file: entries built from rows in the test, written
// little-endian into a temporary folder and opened as a registered loader.
// Entry i has the reference i, so a leaf row names entry i by writing i.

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
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        Put32(b, static_cast<uint32_t>(fRows));
        for (uint16_t w : fWords) Put16(b, w);
        return b;
    }

    static void Put16(std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>& b, uint32_t v) {
        Put16(b, v & 0xFFFF);
        Put16(b, v >> 16);
    }

private:
    int32_t fWidth;
    int32_t fRows = 0;
    std::vector<uint16_t> fWords;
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
        std::vector<uint8_t> b(16, 0);
        std::memcpy(b.data(), "ZURO 3 Script", 13);
        b.push_back('I');
        b.push_back('I');
        Entry::Put16(b, 3);
        Entry::Put32(b, 0);
        Entry::Put16(b, kFileNumber);
        Entry::Put32(b, 0);
        Entry::Put32(b, 0);
        const auto n = static_cast<uint32_t>(entries.size());
        Entry::Put16(b, n);
        const size_t offsets = b.size();
        for (uint32_t i = 0; i <= n; ++i) Entry::Put32(b, 0);
        Entry::Put16(b, kZibsScriptVersion);
        Entry::Put16(b, 0xFFFF);
        Entry::Put16(b, 0);
        for (uint32_t i = 0; i < n; ++i) Entry::Put16(b, i);
        for (uint32_t i = 0; i < n; ++i) Entry::Put16(b, i);
        for (uint32_t i = 0; i <= n; ++i) {
            const auto at = static_cast<uint32_t>(b.size());
            std::memcpy(b.data() + offsets + 4 * i, &at, 4);
            if (i < n) {
                const std::vector<uint8_t> bytes = entries[i].Bytes();
                b.insert(b.end(), bytes.begin(), bytes.end());
            }
        }
        std::FILE* file = std::fopen((fFolder + "pages.mms").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(b.data(), 1, b.size(), file);
        std::fclose(file);
        fLoader = ScriptLoader::Open(UUDirectory(fFolder.c_str()), "pages.mms");
        ASSERT_NE(fLoader, nullptr);
    }

    std::string fFolder;
    std::unique_ptr<ScriptLoader> fLoader;
};

} // namespace zibs::test
