#pragma once
// Writing edition Tavik's typed leaves (tavik/scenes/ScriptLeaf.h): script
// entries of 10-byte rows, an int16 tag at byte 0 and the value at byte 2,
// then the text pool. tavik-pack writes them from its `leaf` statements and
// the tests write their scenes with the same code, so what the tool writes is
// what the scenes read.
//
// Every value is checked before it is written: a tag is 0 to 32767, shorts
// and point or box coordinates -32768 to 32767, a leaf reference an entry of
// 0 to 16383 (or none, written 0xFFFF); a row that fails leaves the leaf as
// it was and answers false.
//
// Threads: any one thread at a time. Header only, over FirstGenWriter.h.

#include "tavik/engine/FirstGenWriter.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavik {

class TavikLeafWriter {
public:
    static constexpr int32_t kRowWidth = 10;
    static constexpr int32_t kMaxEntry = 0x3FFF;
    static constexpr int32_t kNone = -1;

    bool Short(int32_t tag, int32_t value) { return CheckShort(value) && Row(tag, {U16(value)}); }
    // A byte is the low byte of a short.
    bool Byte(int32_t tag, int32_t value) { return value >= 0 && value <= 255 && Row(tag, {U16(value)}); }
    bool Long(int32_t tag, int64_t value) {
        if (value < INT32_MIN || value > UINT32_MAX) return false;
        const auto bits = static_cast<uint32_t>(value);
        return Row(tag, {static_cast<uint16_t>(bits & 0xFFFF), static_cast<uint16_t>(bits >> 16)});
    }
    bool Point(int32_t tag, int32_t x, int32_t y) { return CheckShort(x) && CheckShort(y) && Row(tag, {U16(x), U16(y)}); }
    bool Box(int32_t tag, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return CheckShort(left) && CheckShort(top) && CheckShort(right) && CheckShort(bottom) &&
               Row(tag, {U16(left), U16(top), U16(right), U16(bottom)});
    }
    // The entry (0 to 16383) of a leaf in the same script file, or kNone.
    bool Leaf(int32_t tag, int32_t entry) {
        if (entry != kNone && (entry < 0 || entry > kMaxEntry)) return false;
        return Row(tag, {entry == kNone ? uint16_t{0xFFFF} : static_cast<uint16_t>(entry)});
    }
    // A text of the leaf's pool (no NUL inside).
    bool String(int32_t tag, const std::string& text) {
        if (text.find('\0') != std::string::npos || fPool.size() > UINT32_MAX - text.size() - 1) return false;
        const auto offset = static_cast<uint32_t>(fPool.size());
        if (!Row(tag, {static_cast<uint16_t>(offset & 0xFFFF), static_cast<uint16_t>(offset >> 16)})) return false;
        fPool += text;
        fPool.push_back('\0');
        return true;
    }

    int32_t RowCount() const { return static_cast<int32_t>(fRows.size() / kRowWidth); }
    // The script entry: the row count, the rows, the pool.
    std::vector<uint8_t> Entry() const { return BuildScriptEntry(kRowWidth, fRows, fPool); }

private:
    static bool CheckShort(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }
    static uint16_t U16(int32_t value) { return static_cast<uint16_t>(static_cast<int16_t>(value)); }
    bool Row(int32_t tag, std::initializer_list<uint16_t> words) {
        if (tag < 0 || tag > INT16_MAX || fRows.size() / kRowWidth >= INT32_MAX / kRowWidth - 1) return false;
        PutU16(fRows, static_cast<uint16_t>(tag));
        size_t written = 2;
        for (uint16_t word : words) {
            PutU16(fRows, word);
            written += 2;
        }
        for (; written < kRowWidth; written += 2) PutU16(fRows, 0);
        return true;
    }

    std::vector<uint8_t> fRows;
    std::string fPool;
};

} // namespace tavik
