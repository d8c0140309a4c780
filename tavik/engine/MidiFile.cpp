/*
 * Takes a Standard MIDI File apart and plays its tracks as one stream of events. The reader checks
 * the header and offers each chunk to a virtual handler; the track reader's handler copies track
 * chunks into memory, and cursors then walk those copies. A cursor holds the absolute tick of its
 * next event, with INT32_MAX standing for an exhausted track, so merging tracks comes down to
 * repeatedly picking the smallest time. Damage found while parsing exhausts the cursor and makes
 * the player end the sink as aborted.
 */
#include "tavik/engine/MidiFile.h"

#include "foundation/UUStream.h"

namespace tavik {

namespace {

bool IsTwoByteStatus(uint8_t status) { return status >= 0xC0 && status <= 0xDF; }

} // namespace

// --- MidiFileReader ----------------------------------------------------------------------------

MidiFileReader::~MidiFileReader() = default;

int32_t MidiFileReader::Read(UURandomAccessStream& stream) {
    if (!stream.IsGood()) return kReadError;
    stream.SetSwapBytes(true);
    uint32_t id = 0;
    uint32_t length = 0;
    if (!stream.ReadLongs(&id, 1)) return kReadError;
    if (id != kMidiHeaderId) return kBadHeader;
    if (!stream.ReadLongs(&length, 1) || length != 6) return kBadHeader;

    uint16_t format = 0;
    if (!stream.ReadShorts(&format, 1)) return kReadError;
    if (format > 2) return kBadHeader;
    if (format == 2) return kFormat2;
    int16_t counts[2] = {};
    if (!stream.ReadShorts(counts, 2)) return kReadError;
    // A zero division would leave ticks without a length. Negative values pass, as they mark
    // time-code based timing.
    if (counts[1] == 0) return kBadHeader;
    fFormat = static_cast<int16_t>(format);
    fTrackCount = counts[0];
    fDivision = counts[1];
    if (!stream.IsGood()) return kReadDone;

    for (;;) {
        // Running out of bytes here is the normal end of the file, while an id without a length is
        // an error. The header's track count does not limit the loop.
        if (!stream.ReadLongs(&id, 1)) break;
        if (!stream.ReadLongs(&length, 1)) return kReadError;
        const int32_t position = stream.Tell();
        if (position < 0) return kReadError;
        if (!HandleChunk(id, length, stream)) return kChunkRefused;
        // A chunk reaching past what a position can hold ends the file.
        if (length > static_cast<uint32_t>(INT32_MAX - position)) break;
        // Seeks from the remembered position, so a handler may leave the stream anywhere. A
        // 100-byte chunk whose data starts at 22 puts the next id at 122.
        if (!stream.Seek(position + static_cast<int32_t>(length), kUUSeekBegin)) break;
    }
    return kReadDone;
}

// --- MidiTrackCursor ---------------------------------------------------------------------------

MidiTrackCursor::MidiTrackCursor(const uint8_t* bytes, int32_t length, int16_t division)
    : fStart(bytes), fLength(bytes != nullptr && length > 0 ? length : 0), fDivision(division) {
    Rewind();
}

void MidiTrackCursor::Rewind() {
    fPointer = fStart;
    fRemaining = fLength;
    fRunningStatus = 0;
    fDamaged = false;
    // Must be zero before the first delta is read, because ReadDelta adds to it.
    fNextTime = 0;
    ReadDelta();
}

bool MidiTrackCursor::Damaged() {
    fRemaining = 0;
    fNextTime = INT32_MAX;
    fDamaged = true;
    return false;
}

bool MidiTrackCursor::ReadByte(uint8_t& byte) {
    if (fRemaining <= 0) return false;
    byte = *fPointer++;
    --fRemaining;
    return true;
}

bool MidiTrackCursor::ReadVarLen(int32_t& value) {
    value = 0;
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        if (!ReadByte(byte)) return false;
        // Seven bits per byte, high group first: 0x81 0x48 gives 1 * 128 + 72 = 200. Four bytes
        // make at most 28 bits, so the shift cannot overflow.
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

bool MidiTrackCursor::ReadDelta() {
    // Running out of bytes between events is a regular end, not damage; an empty track gets here
    // straight from Rewind.
    if (fRemaining <= 0) {
        fNextTime = INT32_MAX;
        return true;
    }
    int32_t delta = 0;
    // Comparing against the room left avoids overflow, and refusing equality keeps INT32_MAX free
    // to mean exhausted.
    if (!ReadVarLen(delta) || delta >= INT32_MAX - fNextTime) return Damaged();
    fNextTime += delta;
    return true;
}

bool MidiTrackCursor::NextEvent(MidiSink& sink) {
    uint8_t first = 0;
    if (fNextTime == INT32_MAX || !ReadByte(first)) return false;
    bool result = true;
    if (first == 0xFF) {
        uint8_t type = 0;
        int32_t length = 0;
        if (!ReadByte(type) || !ReadVarLen(length) || length > kMidiMaxEventLength || length > fRemaining)
            return Damaged();
        // The sink gets a pointer into the track's own bytes. An end-of-track event has no special
        // meaning here; the walk goes on until the bytes run out.
        result = sink.Meta(type, length, fPointer);
        fPointer += length;
        fRemaining -= length;
    } else if (first < 0xF0) {
        uint8_t status = first;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        if ((first & 0x80) != 0) {
            if (!ReadByte(data1)) return Damaged();
        } else {
            // A data byte needs a status to run on.
            if (fRunningStatus == 0) return Damaged();
            status = fRunningStatus;
            // With running status the byte already read is the first data byte, not a status.
            data1 = first;
        }
        fRunningStatus = status;
        if (!IsTwoByteStatus(status) && !ReadByte(data2)) return Damaged();
        // Packed with the status lowest: 0x90 0x3C 0x64 becomes 0x643C90. A one-data-byte message
        // leaves the third byte zero.
        result = sink.ShortMessage(status | (data1 << 8) | (data2 << 16));
    } else {
        int32_t length = 0;
        if (!ReadVarLen(length) || length > kMidiMaxEventLength || length > fRemaining) return Damaged();
        result = sink.SysEx(first != 0xF0, length, fPointer);
        fPointer += length;
        fRemaining -= length;
    }
    // The cursor has moved on even if the sink refused the event. A damaged delta gives false
    // although the event before it was delivered.
    if (!ReadDelta()) return false;
    return result;
}

// --- Playing -----------------------------------------------------------------------------------

bool PlayTracks(const std::vector<MidiTrackCursor*>& cursors, MidiSink& sink) {
    int32_t division = cursors.empty() ? 0 : cursors.back()->Division();
    for (const MidiTrackCursor* cursor : cursors) {
        if (cursor->Division() >= 0) {
            division = cursor->Division();
            break;
        }
    }
    // Comes before the rewinds, so a track damaged in its first delta can still be reported
    // through End(true). If Begin itself refuses, End is not called.
    if (!sink.Begin(division)) return false;
    for (MidiTrackCursor* cursor : cursors) {
        cursor->Rewind();
        if (cursor->IsDamaged()) {
            sink.End(true);
            return false;
        }
    }
    int32_t previous = 0;
    for (;;) {
        MidiTrackCursor* next = nullptr;
        // The strict comparison lets the earlier cursor win a tie. Exhausted cursors compare as
        // latest, so picking one means that all are finished.
        for (MidiTrackCursor* cursor : cursors)
            if (next == nullptr || cursor->NextTime() < next->NextTime()) next = cursor;
        if (next == nullptr || next->NextTime() == INT32_MAX) return sink.End(false);
        const int32_t time = next->NextTime();
        // Time is advanced before each event, also by zero: events at 0, 96 and 96 give steps of
        // 0, 96 and 0.
        if (!sink.AdvanceTime(time - previous) || !next->NextEvent(sink)) {
            sink.End(true);
            return false;
        }
        previous = time;
    }
}

bool PlayTrack(MidiTrackCursor& cursor, MidiSink& sink) { return PlayTracks({&cursor}, sink); }

// --- MidiTrackReader ---------------------------------------------------------------------------

bool MidiTrackReader::HandleChunk(uint32_t id, uint32_t length, UURandomAccessStream& stream) {
    if (id != kMidiTrackId) return true;
    const int32_t position = stream.Tell();
    int32_t end = -1;
    // Seeking to the end yields the file size; the second seek returns to the chunk's data before
    // it is read.
    if (position < 0 || !stream.Seek(0, kUUSeekEnd, &end) || !stream.Seek(position, kUUSeekBegin)) return false;
    // The chunk must lie within the file before anything is allocated for it.
    if (end < position || length > static_cast<uint32_t>(end - position)) return false;
    std::vector<uint8_t> bytes(length);
    if (!stream.ReadBytes(bytes.data(), static_cast<int32_t>(length))) return false;
    fTracks.push_back(std::move(bytes));
    return true;
}

// The cursors point into fTracks, so this reader must outlive them.
std::vector<MidiTrackCursor> MidiTrackReader::Cursors() const {
    std::vector<MidiTrackCursor> cursors;
    cursors.reserve(fTracks.size());
    for (const std::vector<uint8_t>& track : fTracks)
        cursors.emplace_back(track.data(), static_cast<int32_t>(track.size()), Division());
    return cursors;
}

} // namespace tavik
