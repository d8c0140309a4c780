// Fuzz target: the edition text table's reader of its binary cache.
//
// Each input becomes the cache "Fuzz.itx" of a small valid text file
// "Fuzz.txt" (texts 1 "One" and 2 "Two"), placed where the table looks for
// its cache and newer than the text file, whose date is fixed at
// 2001-01-01 12:00:00 local time: a cache made from that text file (such as
// the committed seeds) is taken. The target decodes the input by itself from
// the cache layout and requires the table to agree:
// - a cache that is whole and consistent (header text, byte-order mark, the
//   text file's date, at least one entry and one text byte, entries and texts
//   within the file, every offset inside the texts, the texts ending in two
//   NULs) is used: the table has its count and date and finds, for each
//   number, the text of its first entry;
// - any other cache is refused: the table is the text file's, and the cache
//   is rewritten as a valid one.
// A read out of bounds is the sanitizers' to catch.

#include "fuzz/TextFuzzSupport.h"

#include "foundation/SKUTextTable.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utime.h>
#include <vector>

namespace {

using textfuzz::Check;

constexpr char kBaseName[] = "Fuzz";
constexpr char kText[] = "// The fallback of every refused cache.\n1, \"One\"\n2, \"Two\"\n";
// 2001-01-01 12:00:00 as a DOS date (high half) and time (low half).
constexpr uint32_t kTextDateTime = (((2001u - 1980u) << 9 | 1u << 5 | 1u) << 16) | (12u << 11);
constexpr char kHeader[] = "SKU Text binary v2";
constexpr size_t kFixedSize = 33;
constexpr size_t kMaxLookups = 64;

// The text file, written once with its fixed date.
struct TextFile {
    TextFile() {
        const textfuzz::WorkFolder& work = textfuzz::Work();
        const std::string path = work.TextPath() + kBaseName + ".txt";
        textfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(kText), sizeof(kText) - 1);
        std::tm local{};
        local.tm_year = 2001 - 1900;
        local.tm_mon = 0;
        local.tm_mday = 1;
        local.tm_hour = 12;
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        Check(when != static_cast<std::time_t>(-1), "the fixed date is a time");
        const utimbuf times{when, when};
        Check(utime(path.c_str(), &times) == 0, "the text file takes its date");
        UUDirectory cacheDirectory;
        Check(SKUTextTable::CacheDirectory(work.Text(), cacheDirectory), "the table has a cache folder");
        std::filesystem::create_directories(cacheDirectory.Text());
        fCachePath = std::string(cacheDirectory.Text()) + kBaseName + ".itx";
    }
    std::string fCachePath;
};

const TextFile& Text() {
    static const TextFile sText;
    return sText;
}

// The cache as the layout reads it; fValid when the table must use it.
struct Decoded {
    bool fValid = false;
    uint32_t fSource = 0;
    uint32_t fCount = 0;
    std::vector<std::pair<uint32_t, std::string>> fEntries;
};

Decoded Decode(const uint8_t* data, size_t size) {
    Decoded decoded;
    if (size < kFixedSize || std::memcmp(data, kHeader, sizeof(kHeader)) != 0) {
        return decoded;
    }
    bool bigEndian;
    if (data[19] == 'I' && data[20] == 'I') {
        bigEndian = false;
    } else if (data[19] == 'M' && data[20] == 'M') {
        bigEndian = true;
    } else {
        return decoded;
    }
    auto u32 = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t byte = data[at + (bigEndian ? i : 3 - i)];
            value = value << 8 | byte;
        }
        return value;
    };
    const uint32_t source = u32(21);
    const uint32_t textBytes = u32(25);
    const uint32_t count = u32(29);
    if (source != kTextDateTime || count == 0 || textBytes == 0 ||
        kFixedSize + uint64_t{count} * 8 + textBytes + 1 > size) {
        return decoded;
    }
    const uint8_t* texts = data + kFixedSize + size_t{count} * 8;
    if (texts[textBytes - 1] != 0 || texts[textBytes] != 0) {
        return decoded;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = u32(kFixedSize + size_t{i} * 8 + 4);
        if (offset >= textBytes) {
            decoded.fEntries.clear();
            return decoded;
        }
        decoded.fEntries.emplace_back(u32(kFixedSize + size_t{i} * 8), reinterpret_cast<const char*>(texts + offset));
    }
    decoded.fValid = true;
    decoded.fSource = source;
    decoded.fCount = count;
    return decoded;
}

// The text of the first entry with that number.
std::optional<std::string> FirstText(const Decoded& decoded, uint32_t number) {
    for (const auto& [entryNumber, text] : decoded.fEntries) {
        if (entryNumber == number) {
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Found(const SKUTextTable& table, uint32_t number) {
    const char* text = table.Find(number);
    return text ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const textfuzz::WorkFolder& work = textfuzz::Work();
    const TextFile& text = Text();
    // Written now: newer than the text file.
    textfuzz::WriteFile(text.fCachePath, data, size);

    const Decoded decoded = Decode(data, size);
    SKUTextTable* table = SKUTextTable::Create(work.Text(), kBaseName);
    Check(table != nullptr, "a refused cache falls back to the text file");
    if (decoded.fValid) {
        Check(table->Count() == decoded.fCount, "a used cache gives its entry count");
        Check(table->SourceDateTime() == decoded.fSource, "a used cache gives its date");
        std::vector<uint32_t> numbers = {1, 2};
        for (size_t i = 0; i < decoded.fEntries.size() && i < kMaxLookups; ++i) {
            numbers.push_back(decoded.fEntries[i].first);
        }
        for (const uint32_t number : numbers) {
            Check(Found(*table, number) == FirstText(decoded, number), "a used cache gives the first entry's text");
        }
    } else {
        Check(table->Count() == 2 && Found(*table, 1) == std::string("One") && Found(*table, 2) == std::string("Two"),
              "a refused cache leaves the text file's table");
        std::ifstream in(text.fCachePath, std::ios::binary);
        const std::vector<uint8_t> rewritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Decoded again = Decode(rewritten.data(), rewritten.size());
        Check(again.fValid && again.fCount == 2 && FirstText(again, 2) == std::string("Two"),
              "a refused cache is replaced by the text file's");
    }
    SKUTextTable::Delete(table);
    return 0;
}
