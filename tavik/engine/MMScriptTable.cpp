/*
 * Registers script files in four slots by file number and reads single entries of them as
 * bounds-checked tables. A table finds its file through the loader while it is constructed and
 * fills its own byte vector, so the file must be open by then but is not needed later. The getters
 * rely on Field to turn a row and offset into an address or null, and StringAt follows the stored
 * offset on into the text pool.
 */
#include "tavik/engine/MMScriptTable.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tavik {

namespace {

std::array<std::unique_ptr<FirstGenResourceFile>, 4>& Files() {
    static std::array<std::unique_ptr<FirstGenResourceFile>, 4> files;
    return files;
}

} // namespace

bool MMScriptLoader::Open(const UUDirectory& folder, const char* name) {
    auto file = OpenNumberedFile(folder, name, kFirstGenScriptKind, kMMScriptErrorBase);
    if (!file) {
        return false;
    }
    // std::move is only a cast, so the number is still read from a live file. A file already in
    // the slot is destroyed.
    Files()[file->FileNumber()] = std::move(file);
    return true;
}

void MMScriptLoader::CloseAll() {
    for (auto& file : Files()) {
        if (file) {
            file->CloseIfOpen();
            file.reset();
        }
    }
}

FirstGenResourceFile* MMScriptLoader::File(int32_t collection) { return Files()[static_cast<size_t>(collection & 3)].get(); }

MMScriptTable::MMScriptTable(int32_t reference, int32_t rowSize)
    : fRowSize(rowSize), fCollection(CollectionOfID(reference)) {
    FirstGenResourceFile* file = MMScriptLoader::File(fCollection);
    if (file == nullptr || rowSize <= 0 || !file->ReadEntry(EntryOfID(reference), fBytes) || fBytes.size() < 4) {
        fBytes.clear();
        return;
    }
    fBigEndian = file->Stream().SwapBytes();
    const auto count = static_cast<int32_t>(ReadU32(fBytes.data(), fBigEndian));
    const size_t rowsBytes = fBytes.size() - 4;
    // Dividing avoids an overflow in count * rowSize. With 4-byte rows, a 20-byte entry has 16
    // bytes after the count, so at most 4 rows pass; a count of 3 puts the pool at byte 16.
    if (count < 0 || static_cast<size_t>(count) > rowsBytes / static_cast<size_t>(rowSize)) {
        fBytes.clear();
        return;
    }
    fRowCount = count;
    fPoolStart = 4 + static_cast<size_t>(count) * static_cast<size_t>(rowSize);
}

const uint8_t* MMScriptTable::Field(int32_t row, int32_t offset, int32_t width) const {
    // Subtracting the width keeps the sum from overflowing and refuses fields wider than the row.
    // A 2-byte field in a 4-byte row may start at 0 to 2.
    if (row < 0 || row >= fRowCount || offset < 0 || offset > fRowSize - width) {
        return nullptr;
    }
    return fBytes.data() + 4 + static_cast<size_t>(row) * static_cast<size_t>(fRowSize) + static_cast<size_t>(offset);
}

uint16_t MMScriptTable::UShortAt(int32_t row, int32_t offset) const {
    const uint8_t* p = Field(row, offset, 2);
    return p != nullptr ? ReadU16(p, fBigEndian) : 0;
}

int32_t MMScriptTable::LongAt(int32_t row, int32_t offset) const {
    const uint8_t* p = Field(row, offset, 4);
    return p != nullptr ? static_cast<int32_t>(ReadU32(p, fBigEndian)) : 0;
}

void MMScriptTable::PointAt(int32_t row, int32_t offset, int16_t out[2]) const {
    for (int32_t i = 0; i < 2; ++i) {
        out[i] = ShortAt(row, offset + 2 * i);
    }
}

void MMScriptTable::BoxAt(int32_t row, int32_t offset, int16_t out[4]) const {
    for (int32_t i = 0; i < 4; ++i) {
        out[i] = ShortAt(row, offset + 2 * i);
    }
}

int32_t MMScriptTable::ResourceIDAt(int32_t row, int32_t offset) const {
    const uint16_t reference = UShortAt(row, offset);
    // Only a stored 0xFFFF is turned into -1 here; a field outside the table reads as 0 and goes
    // on as reference 0.
    if (reference == 0xFFFF) {
        return -1;
    }
    return MakeFirstGenID(fCollection, reference);
}

std::string MMScriptTable::StringAt(int32_t row, int32_t offset) const {
    // Checked separately because LongAt answers 0 for a missing field, which would pass as the
    // first text of the pool.
    if (Field(row, offset, 4) == nullptr) {
        return {};
    }
    const int32_t textOffset = LongAt(row, offset);
    const size_t poolSize = fBytes.size() - fPoolStart;
    if (textOffset < 0 || static_cast<size_t>(textOffset) >= poolSize) {
        return {};
    }
    const auto* start = reinterpret_cast<const char*>(fBytes.data() + fPoolStart + static_cast<size_t>(textOffset));
    const size_t room = poolSize - static_cast<size_t>(textOffset);
    const size_t length = strnlen(start, room);
    // No terminator was found before the pool's end.
    if (length == room) {
        return {};
    }
    return std::string(start, length);
}

int32_t MMScriptTable::CountRows(int32_t start, int32_t offset, int16_t value) const {
    int32_t count = 0;
    for (int32_t row = std::max(start, 0); row < fRowCount; ++row) {
        if (Field(row, offset, 2) != nullptr && ShortAt(row, offset) == value) {
            ++count;
        }
    }
    return count;
}

int32_t MMScriptTable::FindRow(int32_t start, int32_t offset, int32_t n, int16_t value) const {
    for (int32_t row = std::max(start, 0); row < fRowCount; ++row) {
        // n counts down on matches only, as the tests before it short-circuit. For the values 5,
        // 7, 5, looking for 5 with n = 1 gives row 2.
        if (Field(row, offset, 2) != nullptr && ShortAt(row, offset) == value && n-- == 0) {
            return row;
        }
    }
    return -1;
}

const char* ScriptText(int32_t id) {
    static char buffer[256];
    const MMScriptTable table(id, 4);
    const std::string text = table.StringAt(0, 0);
    // Longer texts are cut to 255 bytes to leave room for the terminator.
    const size_t n = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

} // namespace tavik
