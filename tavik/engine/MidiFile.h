#pragma once
// Standard MIDI Files: MidiFileReader reads the header ("MThd", big-endian)
// and hands every chunk to HandleChunk; MidiTrackCursor walks the events of
// one track's bytes and gives them to a sink (MidiSink.h); PlayTracks merges
// the tracks of a song in time order. MidiTrackReader keeps the bytes of a
// file's "MTrk" chunks and makes cursors over them.
//
// Bounds: a track's delta times and lengths are variable-length quantities
// of at most four bytes; a meta or system-exclusive length above 32766 or
// past the track's end, a quantity of more than four bytes, a data byte
// without a status, a message cut off by the track's end or a time past
// int32 ends the track at that event, and the player reports it (the sink's
// End(true), false). A chunk longer than what is left of the file is
// refused by MidiTrackReader.
//
// Threads: one thread at a time. Ownership: a cursor borrows its bytes (a
// MidiTrackReader owns the bytes of the cursors it makes).

#include "tavik/engine/MidiSink.h"

#include <cstdint>
#include <vector>

class UURandomAccessStream;

namespace tavik {

inline constexpr uint32_t kMidiHeaderId = 0x4D546864; // "MThd"
inline constexpr uint32_t kMidiTrackId = 0x4D54726B;  // "MTrk"
inline constexpr int32_t kMidiMaxEventLength = 32766;

class MidiFileReader {
public:
    static constexpr int32_t kReadDone = 0;
    static constexpr int32_t kReadError = 1;
    static constexpr int32_t kBadHeader = 2;
    static constexpr int32_t kFormat2 = 3;
    static constexpr int32_t kChunkRefused = 4;

    MidiFileReader() = default;
    virtual ~MidiFileReader();
    MidiFileReader(const MidiFileReader&) = delete;
    MidiFileReader& operator=(const MidiFileReader&) = delete;

    // Reads the header and every chunk (the stream reads big-endian from then
    // on); one of the codes above.
    int32_t Read(UURandomAccessStream& stream);
    // Called with the stream at the chunk's first byte; the reader seeks past
    // the chunk afterwards. False refuses the file.
    virtual bool HandleChunk(uint32_t id, uint32_t length, UURandomAccessStream& stream) = 0;

    int16_t TrackCount() const { return fTrackCount; }
    int16_t Division() const { return fDivision; }
    int16_t Format() const { return fFormat; }

private:
    int16_t fTrackCount = 0;
    int16_t fDivision = 0;
    int16_t fFormat = 0;
};

class MidiTrackCursor {
public:
    // Positioned at the first event (its delta read).
    MidiTrackCursor(const uint8_t* bytes, int32_t length, int16_t division);

    void Rewind();
    // Gives the next event to the sink and reads the following delta; false
    // when the event is damaged (the track is then exhausted) or the sink
    // answered false.
    bool NextEvent(MidiSink& sink);

    // INT32_MAX once the track is exhausted.
    int32_t NextTime() const { return fNextTime; }
    int16_t Division() const { return fDivision; }
    bool IsExhausted() const { return fNextTime == INT32_MAX; }
    // The track was ended at a damaged event or delta.
    bool IsDamaged() const { return fDamaged; }

private:
    // False, reading nothing more, when no byte is left.
    bool ReadByte(uint8_t& byte);
    // At most four bytes; false when it runs past the end or is longer.
    bool ReadVarLen(int32_t& value);
    // Reads the next delta into the next time, or ends the track.
    bool ReadDelta();
    // Ends the track (nothing remains, next time INT32_MAX); false.
    bool Damaged();

    const uint8_t* fStart;
    int32_t fLength;
    int16_t fDivision;
    const uint8_t* fPointer = nullptr;
    int32_t fRemaining = 0;
    uint8_t fRunningStatus = 0;
    int32_t fNextTime = INT32_MAX;
    bool fDamaged = false;
};

// The events of the cursors in time order (the first listed first among
// equals), each after AdvanceTime by the ticks since the previous one. The
// division is that of the first cursor whose division is not negative, else
// the last one's.
bool PlayTracks(const std::vector<MidiTrackCursor*>& cursors, MidiSink& sink);
bool PlayTrack(MidiTrackCursor& cursor, MidiSink& sink);

// Keeps the "MTrk" chunks of a file (other chunks are skipped).
class MidiTrackReader : public MidiFileReader {
public:
    bool HandleChunk(uint32_t id, uint32_t length, UURandomAccessStream& stream) override;

    int32_t TrackBytesCount() const { return static_cast<int32_t>(fTracks.size()); }
    const std::vector<uint8_t>& TrackBytes(int32_t index) const { return fTracks[static_cast<size_t>(index)]; }
    // One cursor per kept track, with the file's division.
    std::vector<MidiTrackCursor> Cursors() const;

private:
    std::vector<std::vector<uint8_t>> fTracks;
};

} // namespace tavik
