// Fuzz target: the edition text table's reader of text files.
//
// Each input becomes the text file "Fuzz.txt" of a folder without a cache,
// and the table is loaded from it. The numbers written in the input (and 0
// and 1) are looked up. Promises: a text file that does not load leaves no
// cache behind; one that loads has an entry and leaves a cache that, with the
// text file gone, loads by itself into the very same table (count, date and
// the text of every number looked up). A read out of bounds of the text block
// is the sanitizers' to catch.

#include "fuzz/TextFuzzSupport.h"

#include "foundation/SKUTextTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using textfuzz::Check;

constexpr char kBaseName[] = "Fuzz";
constexpr size_t kMaxProbes = 64;

// 0, 1 and the decimal numbers written in the input that fit 32 bits.
std::vector<uint32_t> Probes(const uint8_t* data, size_t size) {
    std::vector<uint32_t> probes = {0, 1};
    for (size_t i = 0; i < size && probes.size() < kMaxProbes;) {
        if (data[i] < '0' || data[i] > '9') {
            ++i;
            continue;
        }
        uint64_t value = 0;
        size_t digits = 0;
        for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i, ++digits) {
            if (digits < 11) {
                value = value * 10 + (data[i] - '0');
            }
        }
        if (digits <= 10 && value <= UINT32_MAX) {
            probes.push_back(static_cast<uint32_t>(value));
        }
    }
    return probes;
}

std::vector<std::optional<std::string>> Look(const SKUTextTable& table, const std::vector<uint32_t>& probes) {
    std::vector<std::optional<std::string>> texts;
    for (const uint32_t number : probes) {
        const char* text = table.Find(number);
        texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const textfuzz::WorkFolder& work = textfuzz::Work();
    UUDirectory cacheDirectory;
    Check(SKUTextTable::CacheDirectory(work.Text(), cacheDirectory), "the table has a cache folder");
    const std::string textPath = work.TextPath() + kBaseName + ".txt";
    const std::string cachePath = std::string(cacheDirectory.Text()) + kBaseName + ".itx";
    std::error_code ignored;
    // The cache of the previous input may carry the same date as this text
    // file (the date counts in two seconds) and would be taken for its cache.
    std::filesystem::remove(cachePath, ignored);
    textfuzz::WriteFile(textPath, data, size);

    const std::vector<uint32_t> probes = Probes(data, size);
    SKUTextTable* parsed = SKUTextTable::Create(work.Text(), kBaseName);
    std::filesystem::remove(textPath, ignored);
    if (!parsed) {
        Check(!std::filesystem::exists(cachePath, ignored), "a text file that does not load writes no cache");
        return 0;
    }
    Check(parsed->Count() >= 1, "a loaded table has an entry");
    const std::vector<std::optional<std::string>> expected = Look(*parsed, probes);
    const uint32_t count = parsed->Count();
    const uint32_t source = parsed->SourceDateTime();
    SKUTextTable::Delete(parsed);

    // The text file is gone: only the cache can give the table now.
    SKUTextTable* cached = SKUTextTable::Create(work.Text(), kBaseName);
    Check(cached != nullptr, "the cache written after a parse loads");
    Check(cached->Count() == count, "the cache keeps every entry");
    Check(cached->SourceDateTime() == source, "the cache keeps the text file's date");
    Check(Look(*cached, probes) == expected, "the cache gives the texts of the text file");
    SKUTextTable::Delete(cached);
    std::filesystem::remove(cachePath, ignored);
    return 0;
}
