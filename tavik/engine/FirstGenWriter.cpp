/*
 * Builds the entries of first-generation resource files as byte vectors and writes them out as one
 * file. The builders put their header numbers through PutU16 and PutU32, low byte first whatever
 * the machine, and append the payload. WriteFirstGenFile then takes finished entries in index
 * order, appends each at the end of the file and notes its offset in the tables that Create set
 * up.
 */
#include "tavik/engine/FirstGenWriter.h"

#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tavik/engine/MMRunLengthPicture.h"
#include "tavik/engine/MMSoundLoader.h"

#include <cstdint>
#include <cstring>

namespace tavik {

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value));
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

std::vector<uint8_t> BuildScriptEntry(int32_t rowSize, const std::vector<uint8_t>& rows, const std::string& pool) {
    std::vector<uint8_t> out;
    // The count is in whole rows, and a rowSize of 0 or less gives 0. The row bytes are appended
    // in full either way, so their size should be a multiple of rowSize.
    PutU32(out, rowSize > 0 ? static_cast<uint32_t>(rows.size() / static_cast<size_t>(rowSize)) : 0);
    out.insert(out.end(), rows.begin(), rows.end());
    out.insert(out.end(), pool.begin(), pool.end());
    return out;
}

// The text becomes a script of one row holding the value 0, followed by the text and its closing
// zero. "Hi" gives 4 bytes of count (1), 4 of row and 3 of text, 11 in all.
std::vector<uint8_t> BuildScriptText(const std::string& text) {
    std::vector<uint8_t> row;
    PutU32(row, 0);
    return BuildScriptEntry(4, row, text + std::string(1, '\0'));
}

std::vector<uint8_t> BuildAnimationEntry(const std::vector<AnimationRow>& rows) {
    std::vector<uint8_t> bytes;
    for (const AnimationRow& row : rows) {
        PutU16(bytes, static_cast<uint16_t>(row.type));
        for (int16_t value : row.values) {
            PutU16(bytes, static_cast<uint16_t>(value));
        }
    }
    // The row count is worked out from kAnimationRowSize, so the build stops if the struct no
    // longer matches it.
    static_assert(sizeof(AnimationRow) == kAnimationRowSize);
    return BuildScriptEntry(kAnimationRowSize, bytes, std::string());
}

std::vector<uint8_t> BuildPictureEntry(uint16_t width, uint16_t height, bool opaque, const MMColorEntry* colors,
                                       const uint8_t* pixels) {
    std::vector<uint8_t> out;
    PutU16(out, width);
    PutU16(out, height);
    PutU16(out, static_cast<uint16_t>((opaque ? kPictureOpaque : 0) | (colors != nullptr ? kPictureHasColors : 0)));
    if (colors != nullptr) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(colors);
        out.insert(out.end(), bytes, bytes + kColorTableBytes);
    }
    // The caller must supply width * height bytes without row padding. A 3 by 2 picture without
    // colours makes 6 header bytes and 6 pixels.
    out.insert(out.end(), pixels, pixels + size_t{width} * height);
    return out;
}

std::vector<uint8_t> BuildEncodedPictureEntry(uint16_t width, uint16_t height, bool opaque,
                                              const MMColorEntry* colors, const uint8_t* pixels) {
    MMPixelMap map;
    map.width = static_cast<int16_t>(width);
    map.height = static_cast<int16_t>(height);
    map.topRow = const_cast<uint8_t*>(pixels);
    map.stride = static_cast<int16_t>(width);
    // The first pass has no output buffer and only yields the length; the second fills a block of
    // exactly that size. Both need the same map and transparency argument, or the length would not
    // fit.
    const size_t length = EncodeRunLengthPicture(map, !opaque, nullptr, SIZE_MAX);
    std::vector<uint8_t> block(length);
    EncodeRunLengthPicture(map, !opaque, block.data(), block.size());
    std::vector<uint8_t> out;
    PutU16(out, width);
    PutU16(out, height);
    PutU16(out, static_cast<uint16_t>(kPictureRowEncoded | (opaque ? kPictureOpaque : 0) |
                                      (colors != nullptr ? kPictureHasColors : 0)));
    if (colors != nullptr) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(colors);
        out.insert(out.end(), bytes, bytes + kColorTableBytes);
    }
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<uint8_t> BuildSoundEntry(uint8_t format, bool streamed, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    out.push_back(format);
    out.push_back(streamed ? kSoundStreamed : 0);
    PutU16(out, 0);
    PutU32(out, static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

bool WriteFirstGenFile(const UUDirectory& folder, const char* name, const char* kind, uint16_t fileNumber,
                       const std::vector<std::vector<uint8_t>>& entries) {
    FirstGenResourceFile file(kind, kMMBlobErrorBase);
    if (!file.Create(folder, name, static_cast<int32_t>(entries.size()), fileNumber)) {
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < entries.size() && ok; ++i) {
        int32_t position = 0;
        // The offset is the end of the file just before the entry is written, so entries lie in
        // index order. The first failing step ends the loop.
        ok = file.Stream().Seek(0, kUUSeekEnd, &position) &&
             file.SetEntryOffset(static_cast<int32_t>(i), static_cast<uint32_t>(position)) &&
             file.Stream().WriteBytes(entries[i].data(), static_cast<int32_t>(entries[i].size()));
    }
    ok = ok && file.SetEndOffset();
    if (!ok) {
        // An error already pending is kept, as it tells more than the general write error reported
        // here.
        if (AFErrorState::NoErrorPending()) {
            file.ReportError(kMMStepBadWrite);
        }
        file.FreeTables(true, true);
        return false;
    }
    return file.CloseWithChecksum(true);
}

} // namespace tavik
