/*
 * Keeps the tables that describe each film in a film file, reads and writes them behind the base
 * class's header, and builds whole files from descriptions. The tables are parallel vectors sized
 * together and indexed by entry number, while the palettes form a list of their own. Reading,
 * writing, the header-size sum and the byte-order swap all spell out the same layout, so a field
 * added to one must go into all four. A whole file is built in a fixed order: palettes, header,
 * entries, end offset, checksum. For the other byte order the finished file is then read back,
 * turned and rewritten.
 */
#include "zibs/films/FilmFile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace zibs {

namespace {

// Bytes of the per-entry tables behind the version: flags, palette use, two
// box words, four track bytes, lead time, extra bytes, data rate.
constexpr uint64_t kEntryTableBytes = 1 + 1 + 8 + 4 + 2 + 4 + 2;

// Each half goes through uint16 so that a negative low half can't spread ones over the high one:
// -1 and 5 give 0xFFFF0005.
uint32_t PackHalves(int32_t high, int32_t low) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low);
}

} // namespace

MMFilmResourceFile::MMFilmResourceFile() : MMResourceFileWithNamedSubfiles(kFilmErrorBase) {}

MMFilmResourceFile::~MMFilmResourceFile() = default;

uint64_t MMFilmResourceFile::FilmHeaderEnd(int64_t paletteCount) const {
    // Adds the version, 22 bytes per entry, the palette count and the palettes: ten entries
    // without palettes end 2 + 220 + 2 = 224 bytes behind the named header. The sum is made in 64
    // bits, so large counts from a file can't wrap it past the size checks.
    return uint64_t{NamedHeaderEnd()} + 2 + kEntryTableBytes * static_cast<uint64_t>(EntryCount()) + 2 +
           static_cast<uint64_t>(paletteCount) * kFilmPaletteBytes;
}

// Each count is checked against the file's size before it is used for reading or making room. The
// order of the reads is the file's layout and must stay that of WriteHeader.
bool MMFilmResourceFile::ReadHeader() {
    if (!MMResourceFileWithNamedSubfiles::ReadHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const int32_t n = EntryCount();
    int16_t version = 0;
    if (!stream.ReadShorts(&version, 1)) {
        return ReportError(kMMStepBadRead);
    }
    if (version != kFilmVersion) {
        return ReportError(kMMStepBadVersionNumber);
    }
    // The tables must lie inside the file before anything is read into them.
    if (FilmHeaderEnd(0) > static_cast<uint64_t>(FileSize())) {
        return ReportError(kMMStepBadRead);
    }
    if (n > 0) {
        // The reads go straight into the vectors' storage, so the tables must already have the
        // sizes AllocateTables gives them.
        stream.ReadBytes(fFrameFlags.data(), n);
        stream.ReadBytes(fPaletteUse.data(), n);
        for (int32_t i = 0; i < n && stream.IsGood(); ++i) {
            uint32_t words[2] = {0, 0};
            if (!stream.ReadLongs(words, 2)) break;
            // The low half of each word is the horizontal value and the high half the vertical
            // one: 0x000A0014 holds top 10 and left 20. The int16 casts bring negative coordinates
            // back.
            fBoxes[static_cast<size_t>(i)] =
                UUBox(static_cast<int16_t>(words[0] & 0xFFFFu), static_cast<int16_t>(words[0] >> 16),
                      static_cast<int16_t>(words[1] & 0xFFFFu), static_cast<int16_t>(words[1] >> 16));
        }
        stream.ReadBytes(fTrackFlags.data(), n * kFilmTrackSlots);
        stream.ReadShorts(fLeadTimes.data(), n);
        stream.ReadLongs(fExtraBytes.data(), n);
        stream.ReadShorts(fDataRates.data(), n);
    }
    int16_t paletteCount = 0;
    stream.ReadShorts(&paletteCount, 1);
    // The single test for the table reads above, whose own results aren't looked at, and for the
    // palette count.
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    // The palettes must lie within the file before room is made for them.
    if (paletteCount < 0 || FilmHeaderEnd(paletteCount) > static_cast<uint64_t>(FileSize())) {
        return ReportError(kMMStepBadRead);
    }
    fPalettes.assign(static_cast<size_t>(paletteCount), MMPalette256{});
    for (MMPalette256& palette : fPalettes) {
        if (!MMReadPalettes(stream, &palette, 1)) {
            // An unreadable palette is blanked rather than left half filled; the stream's state,
            // tested after the loop, decides whether the header as a whole fails.
            std::memset(&palette, 0, sizeof palette);
        }
    }
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    // The final header size is known only now that the palettes are counted, so the entries' place
    // is checked last.
    return CheckEntriesStartAt(static_cast<uint32_t>(FilmHeaderEnd(paletteCount)));
}

bool MMFilmResourceFile::WriteHeader() {
    if (!MMResourceFileWithNamedSubfiles::WriteHeader()) {
        return false;
    }
    const auto n = static_cast<size_t>(EntryCount());
    // The loops and writes below take the entry count on trust for every table, so a size that
    // differs would read past a vector or shift the layout. The palette limit comes from the count
    // being stored as an int16.
    if (fFrameFlags.size() != n || fPaletteUse.size() != n || fBoxes.size() != n ||
        fTrackFlags.size() != n * kFilmTrackSlots || fLeadTimes.size() != n || fExtraBytes.size() != n ||
        fDataRates.size() != n || fPalettes.size() > 0x7FFF) {
        return ReportError(kMMStepBadWrite);
    }
    UURandomAccessStream& stream = Stream();
    const int16_t version = kFilmVersion;
    stream.WriteShorts(&version, 1);
    if (n > 0) {
        const auto count = static_cast<int32_t>(n);
        stream.WriteBytes(fFrameFlags.data(), count);
        stream.WriteBytes(fPaletteUse.data(), count);
        for (const UUBox& box : fBoxes) {
            const uint32_t words[2] = {PackHalves(box.fTop, box.fLeft), PackHalves(box.fBottom, box.fRight)};
            stream.WriteLongs(words, 2);
        }
        stream.WriteBytes(fTrackFlags.data(), count * kFilmTrackSlots);
        stream.WriteShorts(fLeadTimes.data(), count);
        stream.WriteLongs(fExtraBytes.data(), count);
        stream.WriteShorts(fDataRates.data(), count);
    }
    const auto paletteCount = static_cast<int16_t>(fPalettes.size());
    stream.WriteShorts(&paletteCount, 1);
    if (paletteCount > 0) {
        MMWritePalettes(stream, fPalettes.data(), paletteCount);
    }
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadWrite);
    }
    return true;
}

bool MMFilmResourceFile::AllocateTables() {
    if (!MMResourceFileWithNamedSubfiles::AllocateTables()) {
        return false;
    }
    const auto n = static_cast<size_t>(EntryCount());
    fFrameFlags.assign(n, 0);
    fPaletteUse.assign(n, 0);
    fBoxes.assign(n, UUBox(0, 0, 0, 0));
    fTrackFlags.assign(n * kFilmTrackSlots, 0);
    fLeadTimes.assign(n, 0);
    fExtraBytes.assign(n, 0);
    fDataRates.assign(n, 0);
    // Palettes aren't counted per entry; their number comes later, from the file or from
    // SetPaletteCount.
    fPalettes.clear();
    return true;
}

bool MMFilmResourceFile::FreeTables(bool deleteFile, bool release) {
    fFrameFlags.clear();
    fPaletteUse.clear();
    fBoxes.clear();
    fTrackFlags.clear();
    fLeadTimes.clear();
    fExtraBytes.clear();
    fDataRates.clear();
    fPalettes.clear();
    return MMResourceFileWithNamedSubfiles::FreeTables(deleteFile, release);
}

// --- readers --------------------------------------------------------------------------------

bool MMFilmResourceFile::IsEightBit(int32_t i) const {
    // The frame flags share one byte: bit 0 eight-bit, bits 1 and 2 the transparency mode, bits 3
    // to 5 the flag field. A byte of 0x2B reads as eight-bit, mode 1, field 5.
    return IsEntry(i) && (fFrameFlags[static_cast<size_t>(i)] & 1) != 0;
}

int32_t MMFilmResourceFile::TransparencyMode(int32_t i) const {
    return IsEntry(i) ? (fFrameFlags[static_cast<size_t>(i)] >> 1) & 3 : 0;
}

int32_t MMFilmResourceFile::FlagField(int32_t i) const {
    return IsEntry(i) ? (fFrameFlags[static_cast<size_t>(i)] >> 3) & 7 : 0;
}

int32_t MMFilmResourceFile::PaletteUse(int32_t i) const {
    if (!IsEntry(i)) return 0;
    const uint8_t use = fPaletteUse[static_cast<size_t>(i)];
    // One byte holds both use and index: 0 and 1 stand for themselves, 2 and above mean use 2 with
    // the index added. A stored 5 is use 2 with palette 3.
    return use >= 2 ? 2 : use;
}

int32_t MMFilmResourceFile::PaletteIndex(int32_t i) const {
    // The index isn't compared with the number of palettes here; Palette answers null for one that
    // lies outside the list.
    return PaletteUse(i) == 2 ? fPaletteUse[static_cast<size_t>(i)] - 2 : -1;
}

UUBox MMFilmResourceFile::Box(int32_t i) const {
    return IsEntry(i) ? fBoxes[static_cast<size_t>(i)] : UUBox(0, 0, 0, 0);
}

int32_t MMFilmResourceFile::TrackCount(int32_t i) const {
    // Counts up to the first slot without the exists bit, so a track behind a gap isn't counted:
    // exists, exists, empty, exists gives 2.
    int32_t count = 0;
    while (IsTrack(i, count) && (TrackFlags(i, count) & kFilmTrackExists) != 0) ++count;
    return count;
}

uint8_t MMFilmResourceFile::TrackFlags(int32_t i, int32_t track) const {
    // The slots of an entry lie side by side, so with four slots entry 3, track 2 is byte 14. A
    // slot that doesn't exist reads as 0, which the readers below turn into 11025, mono, 8-bit and
    // uncompressed.
    return IsTrack(i, track) ? fTrackFlags[static_cast<size_t>(i * kFilmTrackSlots + track)] : 0;
}

int32_t MMFilmResourceFile::TrackRate(int32_t i, int32_t track) const {
    switch (TrackFlags(i, track) & kFilmTrackRateMask) {
    case 1: return 22050;
    case 2: return 44100;
    default: return 11025;
    }
}

bool MMFilmResourceFile::TrackIsSixteenBit(int32_t i, int32_t track) const {
    return (TrackFlags(i, track) & kFilmTrackSixteenBit) != 0;
}

bool MMFilmResourceFile::TrackIsStereo(int32_t i, int32_t track) const {
    return (TrackFlags(i, track) & kFilmTrackStereo) != 0;
}

bool MMFilmResourceFile::TrackIsCompressed(int32_t i, int32_t track) const {
    return (TrackFlags(i, track) & kFilmTrackCompressed) != 0;
}

int16_t MMFilmResourceFile::LeadTime(int32_t i) const {
    return IsEntry(i) ? fLeadTimes[static_cast<size_t>(i)] : 0;
}

int32_t MMFilmResourceFile::ExtraBytes(int32_t i) const {
    return IsEntry(i) ? fExtraBytes[static_cast<size_t>(i)] : 0;
}

int16_t MMFilmResourceFile::DataRate(int32_t i) const {
    return IsEntry(i) ? fDataRates[static_cast<size_t>(i)] : 0;
}

const MMPalette256* MMFilmResourceFile::Palette(int32_t k) const {
    // The pointer leads into the vector and goes stale once SetPaletteCount, AllocateTables or
    // FreeTables changes the list.
    return k >= 0 && k < PaletteCount() ? &fPalettes[static_cast<size_t>(k)] : nullptr;
}

// --- writers --------------------------------------------------------------------------------

bool MMFilmResourceFile::CanSetEntry(bool indexOk) {
    // Every setter passes here before it touches a table. The caller works out the index or range
    // test and hands in the result, so both kinds of refusal are dealt with in one place.
    if (!CanSet()) return false;
    if (!indexOk) return AFErrorState::RecordFailureWithoutError();
    return true;
}

bool MMFilmResourceFile::SetEightBit(int32_t i, bool eightBit) {
    if (!CanSetEntry(IsEntry(i))) return false;
    uint8_t& flags = fFrameFlags[static_cast<size_t>(i)];
    flags = static_cast<uint8_t>(eightBit ? flags | 1 : flags & ~1);
    return true;
}

bool MMFilmResourceFile::SetTransparencyMode(int32_t i, int32_t mode) {
    if (!CanSetEntry(IsEntry(i))) return false;
    uint8_t& flags = fFrameFlags[static_cast<size_t>(i)];
    // Clears the two mode bits, then sets them, leaving the other flags alone: mode 2 turns 0x2B
    // into 0x2D. A mode above 3 is cut to its low two bits.
    flags = static_cast<uint8_t>((flags & ~0x06) | ((mode & 3) << 1));
    return true;
}

bool MMFilmResourceFile::SetFlagField(int32_t i, int32_t field) {
    if (!CanSetEntry(IsEntry(i))) return false;
    uint8_t& flags = fFrameFlags[static_cast<size_t>(i)];
    flags = static_cast<uint8_t>((flags & ~0x38) | ((field & 7) << 3));
    return true;
}

bool MMFilmResourceFile::SetPaletteUse(int32_t i, int32_t use, int32_t index) {
    // The inverse of PaletteUse and PaletteIndex: use 2 with index 3 is stored as 5. The byte
    // limits the index to 253; an index of 254 would need 256 and is refused.
    const int32_t stored = use == 2 ? 2 + index : use;
    if (!CanSetEntry(IsEntry(i) && stored >= 0 && stored <= 255)) return false;
    fPaletteUse[static_cast<size_t>(i)] = static_cast<uint8_t>(stored);
    return true;
}

bool MMFilmResourceFile::SetBox(int32_t i, const UUBox& box) {
    if (!CanSetEntry(IsEntry(i))) return false;
    fBoxes[static_cast<size_t>(i)] = box;
    return true;
}

bool MMFilmResourceFile::SetTrackCount(int32_t i, int32_t n) {
    if (!CanSetEntry(IsEntry(i))) return false;
    // Rewrites all slots, which wipes rate, width, stereo and compression bits. The count must
    // therefore be set before any of these, as MMWriteFilmFile does.
    for (int32_t track = 0; track < kFilmTrackSlots; ++track) {
        fTrackFlags[static_cast<size_t>(i * kFilmTrackSlots + track)] = track < n ? kFilmTrackExists : 0;
    }
    return true;
}

bool MMFilmResourceFile::SetTrackBit(int32_t i, int32_t track, uint8_t bit, bool on) {
    if (!CanSetEntry(IsTrack(i, track))) return false;
    uint8_t& flags = fTrackFlags[static_cast<size_t>(i * kFilmTrackSlots + track)];
    flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
    return true;
}

bool MMFilmResourceFile::SetTrackRate(int32_t i, int32_t track, int32_t rateCode) {
    if (!CanSetEntry(IsTrack(i, track))) return false;
    uint8_t& flags = fTrackFlags[static_cast<size_t>(i * kFilmTrackSlots + track)];
    // Stores the rate code and not the rate in hertz: 1 reads back as 22050, 2 as 44100, any other
    // as 11025.
    flags = static_cast<uint8_t>((flags & ~kFilmTrackRateMask) | (rateCode & kFilmTrackRateMask));
    return true;
}

bool MMFilmResourceFile::SetTrackSixteenBit(int32_t i, int32_t track, bool on) {
    return SetTrackBit(i, track, kFilmTrackSixteenBit, on);
}

bool MMFilmResourceFile::SetTrackStereo(int32_t i, int32_t track, bool on) {
    return SetTrackBit(i, track, kFilmTrackStereo, on);
}

bool MMFilmResourceFile::SetTrackCompressed(int32_t i, int32_t track, bool on) {
    return SetTrackBit(i, track, kFilmTrackCompressed, on);
}

bool MMFilmResourceFile::SetLeadTime(int32_t i, int16_t ms) {
    if (!CanSetEntry(IsEntry(i))) return false;
    fLeadTimes[static_cast<size_t>(i)] = ms;
    return true;
}

bool MMFilmResourceFile::SetExtraBytes(int32_t i, int32_t bytes) {
    if (!CanSetEntry(IsEntry(i))) return false;
    fExtraBytes[static_cast<size_t>(i)] = bytes;
    return true;
}

bool MMFilmResourceFile::SetDataRate(int32_t i, int16_t kilobits) {
    if (!CanSetEntry(IsEntry(i))) return false;
    fDataRates[static_cast<size_t>(i)] = kilobits;
    return true;
}

bool MMFilmResourceFile::SetPaletteCount(int32_t n) {
    if (!CanSetEntry(n >= 0 && n <= 0x7FFF)) return false;
    // Replaces the whole list with fresh palettes, so earlier colours are lost. A new count also
    // changes the header's length, and with it where entries may start.
    fPalettes.assign(static_cast<size_t>(n), MMPalette256{});
    return true;
}

bool MMFilmResourceFile::SetPalette(int32_t k, const MMPalette256& colours) {
    if (!CanSetEntry(k >= 0 && k < PaletteCount())) return false;
    fPalettes[static_cast<size_t>(k)] = colours;
    return true;
}

// --- writing a whole file -------------------------------------------------------------------

bool MMWriteFilmFile(const UUDirectory& folder, const char* name, uint16_t fileNumber,
                     const std::vector<FilmEntryDescription>& films, const std::vector<MMPalette256>& palettes,
                     bool bigEndian) {
    MMFilmResourceFile file;
    if (films.size() > 0xFFFF || !file.Create(folder, name, static_cast<int32_t>(films.size()), fileNumber)) {
        return AFErrorState::RecordFailureWithoutError();
    }
    // Every value from here on goes in the chosen order; the byte-order mark
    // is set once the file is complete.
    file.Stream().SetSwapBytes(bigEndian);
    bool ok = file.SetPaletteCount(static_cast<int32_t>(palettes.size()));
    for (size_t k = 0; ok && k < palettes.size(); ++k) ok = file.SetPalette(static_cast<int32_t>(k), palettes[k]);
    // The palettes make the header longer: the entries go behind its final
    // size.
    ok = ok && file.RewriteHeader();
    for (size_t n = 0; ok && n < films.size(); ++n) {
        const auto i = static_cast<int32_t>(n);
        const FilmEntryDescription& film = films[n];
        // The chain stops at the first setter that fails. SetTrackCount has to stand before the
        // loop over the tracks, because it resets their flags.
        ok = file.SetSubfileName(i, film.fName.c_str()) && file.SetEightBit(i, film.fEightBit) &&
             file.SetTransparencyMode(i, film.fTransparencyMode) && file.SetFlagField(i, film.fFlagField) &&
             file.SetPaletteUse(i, film.fPaletteUse, film.fPaletteIndex) && file.SetBox(i, film.fBox) &&
             film.fTracks.size() <= kFilmTrackSlots &&
             file.SetTrackCount(i, static_cast<int32_t>(film.fTracks.size())) &&
             file.SetLeadTime(i, film.fLeadTime) && file.SetExtraBytes(i, film.fExtraBytes) &&
             file.SetDataRate(i, film.fDataRate);
        for (size_t t = 0; ok && t < film.fTracks.size(); ++t) {
            const auto track = static_cast<int32_t>(t);
            const uint8_t flags = film.fTracks[t];
            // The exists bit of the description isn't looked at: SetTrackCount has set it from the
            // number of tracks.
            ok = file.SetTrackRate(i, track, flags & kFilmTrackRateMask) &&
                 file.SetTrackSixteenBit(i, track, (flags & kFilmTrackSixteenBit) != 0) &&
                 file.SetTrackStereo(i, track, (flags & kFilmTrackStereo) != 0) &&
                 file.SetTrackCompressed(i, track, (flags & kFilmTrackCompressed) != 0);
        }
        // Each entry follows the one before; the header is rewritten at the end.
        const int32_t offset = file.Stream().Tell();
        ok = ok && offset >= 0 && file.SetEntryOffset(i, static_cast<uint32_t>(offset)) &&
             (film.fChunks.empty() ||
              file.Stream().WriteBytes(film.fChunks.data(), static_cast<int32_t>(film.fChunks.size())));
    }
    ok = ok && file.SetEndOffset();
    if (!ok) {
        // An error recorded deeper down is kept, as it names the first cause; the general write
        // error is added when none is pending.
        if (AFErrorState::NoErrorPending()) file.ReportError(kMMStepBadWrite);
        file.FreeTables(true, true);
        return false;
    }
    if (!file.CloseWithChecksum(true)) return false;
    if (!bigEndian) return true;
    // The stream writes in the machine's order only: the other byte order is
    // made from the finished file, field by field as the layout gives them
    // (the entries' chunk streams are big-endian in both).
    const std::string path = std::string(folder.Text()) + name;
    std::vector<uint8_t> bytes;
    // If the file can't be opened, the bytes stay empty and SwapFilmFileOrder refuses them as too
    // short, so this case needs no branch of its own.
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(in);
    }
    bool swapped = SwapFilmFileOrder(bytes);
    if (swapped) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        swapped = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        // Closing can fail while buffered bytes are still being written out, so its result counts
        // as part of the write.
        if (out != nullptr && std::fclose(out) != 0) swapped = false;
    }
    if (!swapped) {
        // The file may now be cut short, or still be in the order that wasn't asked for, so it is
        // removed rather than left under its name.
        std::remove(path.c_str());
        return AFErrorState::Record(kFilmErrorBase + kMMStepBadWrite, folder, name, 0);
    }
    return true;
}

// Walks the header with a cursor, reversing the bytes of each number and stepping over single
// bytes and names. Works on a file marked "II", so a second call on its own result fails. On false
// some fields may already be turned, and the caller must drop the bytes.
bool SwapFilmFileOrder(std::vector<uint8_t>& bytes) {
    size_t at = 0;
    // Reverses count fields of width bytes from the cursor; false when they
    // do not lie inside the bytes.
    auto fields = [&](size_t width, size_t count) {
        // Divides what is left instead of multiplying count by width, so a large count can't
        // overflow the test. The cursor never passes the end, which keeps the subtraction from
        // wrapping.
        if (count > (bytes.size() - at) / width) return false;
        for (size_t k = 0; k < count; ++k, at += width) {
            const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            std::reverse(first, first + static_cast<std::ptrdiff_t>(width));
        }
        return true;
    };
    auto skip = [&](size_t n) {
        if (n > bytes.size() - at) return false;
        at += n;
        return true;
    };
    if (bytes.size() < kMMOffsetTableOffset || bytes[16] != 'I' || bytes[17] != 'I') return false;
    // Read low byte first, while the field still has its old order; the walk below reverses it.
    const size_t n = bytes[34] | (bytes[35] << 8);
    at = 18;
    // The fields from 18 up to the offset table take 2 + 4 + 2 + 8 + 2 bytes and end at 36. The
    // table has one offset more than there are entries. After the names, the steps follow
    // WriteHeader: version, two byte tables, boxes, track bytes, lead times, extra bytes, data
    // rates.
    if (!fields(2, 1) || !fields(4, 1) || !fields(2, 1) || !fields(4, 2) || !fields(2, 1) || !fields(4, n + 1) ||
        !fields(2, 1) || !skip(kMMSubfileNameSize * n) || !fields(4, n) || !fields(2, 1) || !skip(2 * n) ||
        !fields(4, 2 * n) || !skip(kFilmTrackSlots * n) || !fields(2, n) || !fields(4, n) || !fields(2, n) ||
        at + 2 > bytes.size()) {
        return false;
    }
    // Must be read before the next line reverses it. Each palette is turned as 256 words of 4
    // bytes.
    const size_t paletteCount = bytes[at] | (bytes[at + 1] << 8);
    if (!fields(2, 1) || !fields(4, paletteCount * 256)) return false;
    // The mark changes once every field has been found to lie inside the bytes.
    bytes[16] = 'M';
    bytes[17] = 'M';
    // The checksum of the turned bytes, stored in their order.
    const uint32_t checksum = MMChecksum(0, bytes.data() + kMMChecksummedFrom, bytes.size() - kMMChecksummedFrom);
    // Stored high byte first: a checksum of 0x11223344 goes out as 11 22 33 44.
    for (int k = 0; k < 4; ++k) bytes[kMMChecksumOffset + k] = static_cast<uint8_t>(checksum >> (24 - 8 * k));
    return true;
}

} // namespace zibs
