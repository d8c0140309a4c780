#pragma once
// Edition Zibs' film files: the engine's resource container of kind
// "ZURO Films" (extension "MMF", container version 2) whose entries are
// films, each a chunk stream (FilmDecoder.h) that the loader streams from the
// file while the film plays (FilmLoader.h).
//
// Layout behind the common and the named-subfile header
// (foundation/MMResourceFile.h), every value in the file's byte order:
//
//   int16        version, 5
//   N bytes      frame flags: bit 0 8-bit paletted frames (else 32-bit),
//                bits 1-2 transparency mode (0 opaque), bits 3-5 a field
//                that is carried along, not interpreted
//   N bytes      palette use: 0 and 1 no palette of its own, 2 + k palette k
//   N x 2 u32    boxes: top << 16 | left, then bottom << 16 | right, each
//                half a signed 16-bit value
//   4N bytes     track flags, four per entry: bits 0-1 rate code (0 and 3
//                11025 Hz, 1 22050 Hz, 2 44100 Hz), bit 2 16-bit samples,
//                bit 3 stereo, bit 4 8-bit sound-byte codes, bit 6 the track
//                exists
//   N x int16    lead times (ms of data buffered ahead of play)
//   N x int32    extra bytes added to an entry's stream buffer
//   N x int16    data rates (kbit/s, 1024 bits)
//   int16        palette count P
//   P x 1024     palettes of 256 four-byte entries (blue, green, red, spare
//                in a little-endian file; reversed in a big-endian one)
//
// The entries' chunk streams are big-endian in both byte orders.
//
// Checks: the tables and palettes must lie inside the file before the first
// entry (a negative palette count or palettes past the file refuse the file
// with the read error); indexes outside the tables answer 0, false, an empty
// box or no palette; setters refuse them.
//
// Threads: a film file belongs to its loader, which reads the entries'
// bytes on the stage thread and on its pulse-task thread under its own lock.
// The tables are read only after the header was read and stay unchanged.

#include "engine/MMColor.h"
#include "engine/MMImageDescription.h"
#include "engine/UUBox.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zibs {

// The film files' run of error codes, in the order of every resource-file
// kind (not found, then the steps of MMResourceFileStep), placed after the
// engine's own codes.
enum FilmErrorCode : int32_t {
    MME_FILM_RESOURCE_FILE_NOT_FOUND = kAFErrorCodeCount,
    MME_FILM_RESOURCE_FILE_BAD_OPEN_FOR_READ,
    MME_FILM_RESOURCE_FILE_BAD_OPEN_FOR_WRITE,
    MME_FILM_RESOURCE_FILE_BAD_CLOSE,
    MME_FILM_RESOURCE_FILE_BAD_HEADER,
    MME_FILM_RESOURCE_FILE_BAD_VERSION_NUMBER,
    MME_FILM_RESOURCE_FILE_BAD_CHECKSUM,
    MME_FILM_RESOURCE_FILE_BAD_READ,
    MME_FILM_RESOURCE_FILE_BAD_WRITE,
    MME_FILM_RESOURCE_FILE_BAD_SEEK,
};

inline constexpr const char kFilmKindName[] = "ZURO Films";
inline constexpr const char kFilmExtension[] = "MMF";
inline constexpr int32_t kFilmErrorBase = MME_FILM_RESOURCE_FILE_BAD_OPEN_FOR_READ;
inline constexpr uint16_t kFilmContainerVersion = 2;
inline constexpr int16_t kFilmVersion = 5;
inline constexpr int32_t kFilmTrackSlots = 4;
inline constexpr int32_t kFilmPaletteBytes = 1024;

// Track flag bits.
inline constexpr uint8_t kFilmTrackRateMask = 3;
inline constexpr uint8_t kFilmTrackSixteenBit = 4;
inline constexpr uint8_t kFilmTrackStereo = 8;
inline constexpr uint8_t kFilmTrackCompressed = 16;
inline constexpr uint8_t kFilmTrackExists = 64;

class MMFilmResourceFile : public MMResourceFileWithNamedSubfiles {
public:
    MMFilmResourceFile();
    ~MMFilmResourceFile() override;

    const char* Extension() const override { return kFilmExtension; }
    const char* KindName() const override { return kFilmKindName; }
    uint16_t ContainerVersion() const override { return kFilmContainerVersion; }

    // The named-subfile header, the version (code 6 when it cannot be read,
    // 4 unless 5), the tables and the palettes (code 6 when the file ends
    // inside them or the stream fails; 3 when the entries start inside them).
    bool ReadHeader() override;
    // The named-subfile header, version 5, the tables and the palettes; code
    // 7 when a table does not hold N entries or the stream fails.
    bool WriteHeader() override;
    // The base's tables, then the seven per-entry tables for N entries (empty
    // boxes, zeros) and no palettes.
    bool AllocateTables() override;
    bool FreeTables(bool deleteFile, bool release) override;

    // --- readers (entry i, track 0..3, palette k)
    bool IsEightBit(int32_t i) const;
    int32_t TransparencyMode(int32_t i) const;
    int32_t FlagField(int32_t i) const;
    // 0, 1 or 2 (2 for every stored value of 2 and above).
    int32_t PaletteUse(int32_t i) const;
    // The stored value - 2; -1 without a palette of its own.
    int32_t PaletteIndex(int32_t i) const;
    UUBox Box(int32_t i) const;
    // The track-flag bytes with bit 6 counted from the first, up to the first
    // without it.
    int32_t TrackCount(int32_t i) const;
    int32_t TrackRate(int32_t i, int32_t track) const;
    bool TrackIsSixteenBit(int32_t i, int32_t track) const;
    bool TrackIsStereo(int32_t i, int32_t track) const;
    bool TrackIsCompressed(int32_t i, int32_t track) const;
    uint8_t TrackFlags(int32_t i, int32_t track) const;
    int16_t LeadTime(int32_t i) const;
    int32_t ExtraBytes(int32_t i) const;
    int16_t DataRate(int32_t i) const;
    // Null outside 0..P-1.
    const MMPalette256* Palette(int32_t k) const;
    int32_t PaletteCount() const { return static_cast<int32_t>(fPalettes.size()); }

    // --- writers: true while the file is in use without stream error and the
    // index is inside the tables; otherwise a failure without error is
    // recorded (unless an error is pending) and false returned.
    bool SetEightBit(int32_t i, bool eightBit);
    bool SetTransparencyMode(int32_t i, int32_t mode);
    bool SetFlagField(int32_t i, int32_t field);
    // Stores use, or 2 + index when use is 2.
    bool SetPaletteUse(int32_t i, int32_t use, int32_t index);
    bool SetBox(int32_t i, const UUBox& box);
    // Bit 6 on the first n track bytes and clear on the others; every other
    // bit of the four bytes cleared.
    bool SetTrackCount(int32_t i, int32_t n);
    bool SetTrackRate(int32_t i, int32_t track, int32_t rateCode);
    bool SetTrackSixteenBit(int32_t i, int32_t track, bool on);
    bool SetTrackStereo(int32_t i, int32_t track, bool on);
    bool SetTrackCompressed(int32_t i, int32_t track, bool on);
    bool SetLeadTime(int32_t i, int16_t ms);
    bool SetExtraBytes(int32_t i, int32_t bytes);
    bool SetDataRate(int32_t i, int16_t kilobits);
    // n all-zero palettes (0 to 32767).
    bool SetPaletteCount(int32_t n);
    bool SetPalette(int32_t k, const MMPalette256& colours);

private:
    bool IsEntry(int32_t i) const { return i >= 0 && i < EntryCount(); }
    bool IsTrack(int32_t i, int32_t track) const { return IsEntry(i) && track >= 0 && track < kFilmTrackSlots; }
    // CanSet plus the index check (a failure without error for a bad index).
    bool CanSetEntry(bool indexOk);
    bool SetTrackBit(int32_t i, int32_t track, uint8_t bit, bool on);
    // The end of the film header for P palettes.
    uint64_t FilmHeaderEnd(int64_t paletteCount) const;

    std::vector<uint8_t> fFrameFlags;
    std::vector<uint8_t> fPaletteUse;
    std::vector<UUBox> fBoxes;
    std::vector<uint8_t> fTrackFlags;
    std::vector<int16_t> fLeadTimes;
    std::vector<int32_t> fExtraBytes;
    std::vector<int16_t> fDataRates;
    std::vector<MMPalette256> fPalettes;
};

// One film of a file to write: its tables and its chunk stream.
struct FilmEntryDescription {
    std::string fName;
    bool fEightBit = false;
    int32_t fTransparencyMode = 0;
    int32_t fFlagField = 0;
    int32_t fPaletteUse = 0;   // 0 none, 2 palette fPaletteIndex of the file
    int32_t fPaletteIndex = 0;
    UUBox fBox = UUBox(0, 0, 0, 0);
    // One flag byte per track (bit 6 is added).
    std::vector<uint8_t> fTracks;
    int16_t fLeadTime = 0;
    int32_t fExtraBytes = 0;
    int16_t fDataRate = 0;
    std::vector<uint8_t> fChunks;
};

// Writes folder + name as a film file of the films and palettes through the
// file's own writer: little-endian, or with bigEndian every value of the
// tables in the other byte order ("MM"). True when written; otherwise the
// error is recorded and nothing stays behind.
bool MMWriteFilmFile(const UUDirectory& folder, const char* name, uint16_t fileNumber,
                     const std::vector<FilmEntryDescription>& films, const std::vector<MMPalette256>& palettes,
                     bool bigEndian);
// Turns the bytes of a little-endian film file into its big-endian twin
// (every header and table value reversed, the entries as they are, the
// checksum made again). False,
// the bytes partly turned, when they are no whole little-endian film header.
bool SwapFilmFileOrder(std::vector<uint8_t>& bytes);

} // namespace zibs
