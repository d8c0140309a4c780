/*
 * Turns a leaf of a Zibs script file into an engine script table. LoadTable reads the leaf through
 * LeafTable, lays its rows and then its pool in one buffer and passes that to FillTable. A leaf
 * that could not be read arrives without rows or pool and so becomes an empty table.
 */
#include "zibs/ScriptAnimations.h"

#include "foundation/MMResourceID.h"
#include "zibs/ScriptLeaf.h"

#include <new>
#include <vector>

namespace zibs {

namespace {
// The engine's animation rows: a tag and four 16-bit values.
constexpr int32_t kRowWidth = 10;
constexpr int32_t kRowUnits = kRowWidth / 2;
} // namespace

ScriptAnimationCollection::ScriptAnimationCollection(uint16_t fileNumber)
    : MMScriptCollection(static_cast<int16_t>(fileNumber)) {}

void ScriptAnimationCollection::LoadTable(MMScriptTable& table, int32_t index) {
    const auto number = static_cast<uint16_t>(Number());
    // A leaf identifier has 16 bits for the index; a larger one would be cut and name another
    // entry.
    if (index < 0 || index > 0xFFFF) {
        FillTable(table, index, 0, kRowWidth, 0, nullptr, 0, ScriptFile::kNoMacScript);
        return;
    }
    const LeafTable leaf(MakeLeafID(number, static_cast<uint16_t>(index)), kRowWidth);
    // The rows in host order, then the pool as the text area.
    std::vector<uint8_t> bytes;
    const std::vector<char>& pool = leaf.Pool();
    bytes.reserve(static_cast<size_t>(leaf.RowCount()) * kRowWidth + pool.size());
    for (int32_t row = 0; row < leaf.RowCount(); ++row) {
        for (int32_t unit = 0; unit < kRowUnits; ++unit) {
            const auto value = static_cast<uint16_t>(leaf.ShortAt(row, unit));
            const auto* p = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), p, p + 2);
        }
    }
    bytes.insert(bytes.end(), pool.begin(), pool.end());
    // FillTable takes the size as int32_t. Bytes beyond that are dropped, and the row count
    // follows them to 0.
    if (bytes.size() >= INT32_MAX) bytes.clear();
    const int32_t rows = bytes.empty() ? 0 : leaf.RowCount();
    FillTable(table, index, leaf.EntryCount(), kRowWidth, rows, bytes.data(), static_cast<int32_t>(bytes.size()),
              leaf.MacScript());
}

ScriptAnimationCollection* RegisterScriptAnimations(uint16_t fileNumber) {
    if (ScriptLoader::Find(fileNumber) == nullptr || gScriptRegistry.Find(fileNumber) != nullptr) return nullptr;
    return new (std::nothrow) ScriptAnimationCollection(fileNumber);
}

} // namespace zibs
