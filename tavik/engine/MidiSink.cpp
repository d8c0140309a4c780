/*
 * Receives MIDI events and either writes them to a stream or changes, measures or drops them on
 * the way to another sink. The file sinks add up ticks as time advances and turn them into a delta
 * when an event is really written, so skipped events lose no time. Their bytes pass through a
 * shared buffer, which End flushes even after an aborted run. Filters forward through Forward, and
 * a dropped event answers true so that playing continues. Begin must come first, since it resets
 * the counters and state of a run.
 */
#include "tavik/engine/MidiSink.h"

#include "foundation/UUStream.h"

#include <climits>
#include <cstring>
#include <new>

namespace tavik {

namespace {

constexpr int32_t kStraightWriteLimit = 8193; // writes from this size on bypass the buffer

uint8_t StatusOf(int32_t message) { return static_cast<uint8_t>(message & 0xFF); }

// Data bytes that follow a status: one for program change and channel
// pressure, else two.
int32_t DataBytesOf(uint8_t status) { return (status >= 0xC0 && status <= 0xDF) ? 1 : 2; }

} // namespace

// --- MidiSink ----------------------------------------------------------------------------------

MidiSink::~MidiSink() = default;

bool MidiSink::Begin(int32_t division) {
    fDivision = division;
    return true;
}

bool MidiSink::SysEx(bool, int32_t, const uint8_t*) { return true; }

bool MidiSink::Meta(uint8_t, int32_t, const uint8_t*) { return true; }

bool MidiSink::End(bool) { return true; }

// --- MidiBufferedFileSink ----------------------------------------------------------------------

MidiBufferedFileSink::MidiBufferedFileSink(UUWriter* stream)
    : fStream(stream), fBuffer(new (std::nothrow) uint8_t[kBufferSize]) {}

MidiBufferedFileSink::~MidiBufferedFileSink() = default;

// Several writes below ignore their own result and rely on this check of the stream's error state
// afterwards.
bool MidiBufferedFileSink::IsGood() const { return fStream != nullptr && fStream->Error() == kUUErrorNone; }

bool MidiBufferedFileSink::Begin(int32_t division) {
    MidiSink::Begin(division);
    fBuffered = 0;
    fCurrentTime = 0;
    fLastEventTime = 0;
    return true;
}

bool MidiBufferedFileSink::AdvanceTime(int32_t ticks) {
    // Tests the room left before adding, so the running time cannot overflow.
    if (ticks < 0 || fCurrentTime > INT32_MAX - ticks) return false;
    fCurrentTime += ticks;
    return true;
}

bool MidiBufferedFileSink::End(bool) {
    Write(nullptr, 0);
    return IsGood();
}

// A count of zero is the flush request, and bytes may then be null. An event with an empty payload
// therefore flushes too.
bool MidiBufferedFileSink::Write(const void* bytes, int32_t n) {
    if (fStream == nullptr || n < 0) return false;
    const auto* from = static_cast<const uint8_t*>(bytes);
    // The buffer is allocated without throwing; if that failed, writes go directly to the stream.
    if (!fBuffer) return n == 0 ? IsGood() : fStream->WriteBytes(from, n);
    // The limit counts waiting bytes plus new ones: with 8000 waiting, 193 more go straight out
    // and 192 are buffered. The waiting bytes leave first to keep the order.
    if (n == 0 || n + fBuffered >= kStraightWriteLimit) {
        if (fBuffered > 0) fStream->WriteBytes(fBuffer.get(), fBuffered);
        fBuffered = 0;
        if (n == 0) return IsGood();
        return fStream->WriteBytes(from, n);
    }
    while (n > 0) {
        const int32_t piece = n < kBufferSize - fBuffered ? n : kBufferSize - fBuffered;
        std::memcpy(fBuffer.get() + fBuffered, from, static_cast<size_t>(piece));
        fBuffered += piece;
        from += piece;
        n -= piece;
        // Emptying a full buffer at once leaves room for the next piece, so each pass makes
        // progress.
        if (fBuffered == kBufferSize) {
            fStream->WriteBytes(fBuffer.get(), fBuffered);
            fBuffered = 0;
        }
    }
    return IsGood();
}

bool MidiBufferedFileSink::WriteVarLen(int32_t value) {
    // The arrays below hold four groups of seven bits, so kMidiMaxVarLen must not exceed
    // 0x0FFFFFFF.
    if (value < 0 || value > kMidiMaxVarLen) return false;
    uint8_t groups[4];
    int32_t count = 0;
    // Collects the groups low end first, and the loop below reverses them: 200 gives 0x48, 0x01
    // and is written as 0x81 0x48. Testing at the end makes zero come out as one byte.
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    uint8_t bytes[4];
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] = groups[count - 1 - i];
        if (i + 1 < count) bytes[i] |= 0x80;
    }
    return Write(bytes, count);
}

// Taking the delta also resets it, so call this once per written event. If an event at tick 96 is
// skipped, the next one at 120 gets all ticks since the last written event.
int32_t MidiBufferedFileSink::TakeDelta() {
    const int32_t delta = fCurrentTime - fLastEventTime;
    fLastEventTime = fCurrentTime;
    return delta;
}

bool MidiBufferedFileSink::WriteDelta() { return WriteVarLen(TakeDelta()) && IsGood(); }

// --- MidiFileSinkMidi --------------------------------------------------------------------------

bool MidiFileSinkMidi::Begin(int32_t division) {
    // Zero equals no real status, so the first message is written with its status byte.
    fRunningStatus = 0;
    return MidiBufferedFileSink::Begin(division);
}

bool MidiFileSinkMidi::ShortMessage(int32_t message) {
    const uint8_t status = StatusOf(message);
    const uint8_t bytes[3] = {status, static_cast<uint8_t>(message >> 8), static_cast<uint8_t>(message >> 16)};
    const int32_t dataBytes = DataBytesOf(status);
    if (!WriteDelta()) return false;
    // A repeated status is left out: after one note-on, the next on the same channel needs just
    // its delta and two data bytes.
    if (status == fRunningStatus) {
        Write(bytes + 1, dataBytes);
    } else {
        fRunningStatus = status;
        Write(bytes, 1 + dataBytes);
    }
    return IsGood();
}

bool MidiFileSinkMidi::WriteSysEx(bool continuation, int32_t length, const uint8_t* bytes) {
    if (length < 0 || (length > 0 && bytes == nullptr)) return false;
    // System-exclusive and meta events cancel running status in a MIDI file, so the next short
    // message must write its status again.
    fRunningStatus = 0;
    if (!WriteDelta()) return false;
    const uint8_t status = continuation ? 0xF7 : 0xF0;
    Write(&status, 1);
    if (!WriteVarLen(length)) return false;
    Write(bytes, length);
    return IsGood();
}

bool MidiFileSinkMidi::WriteMeta(uint8_t type, int32_t length, const uint8_t* bytes) {
    // Merged tracks can each bring an end mark, but the output may hold one, which End writes. The
    // delta is not taken, so the time stays for the next event.
    if (type == kMidiMetaEndOfTrack) return true;
    if (length < 0 || (length > 0 && bytes == nullptr)) return false;
    fRunningStatus = 0;
    if (!WriteDelta()) return false;
    const uint8_t head[2] = {0xFF, type};
    Write(head, 2);
    if (!WriteVarLen(length)) return false;
    Write(bytes, length);
    return IsGood();
}

bool MidiFileSinkMidi::End(bool aborted) {
    if (!aborted) {
        static const uint8_t kEndOfTrack[3] = {0xFF, kMidiMetaEndOfTrack, 0x00};
        // The last delta carries the ticks since the last written event, keeping trailing silence
        // in the track's length.
        if (WriteDelta()) Write(kEndOfTrack, 3);
    }
    return MidiBufferedFileSink::End(aborted);
}

// --- MidiFileSinkWindows -----------------------------------------------------------------------

bool MidiFileSinkWindows::WriteRecord(uint32_t event) {
    const auto delta = static_cast<uint32_t>(TakeDelta());
    const uint32_t words[3] = {delta, 0, event};
    uint8_t bytes[12];
    // Shifting the bytes out makes the record little-endian on any host. Message 0x643C90 after 96
    // ticks becomes 60 00 00 00, 00 00 00 00, 90 3C 64 00.
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
    return Write(bytes, 12);
}

bool MidiFileSinkWindows::ShortMessage(int32_t message) { return WriteRecord(static_cast<uint32_t>(message)); }

bool MidiFileSinkWindows::Meta(uint8_t type, int32_t length, const uint8_t* bytes) {
    if (type != kMidiMetaTempo) return true;
    if (length != 3 || bytes == nullptr) return true; // not a tempo change this record can carry
    // Three bytes, high first, in microseconds per quarter note: 07 A1 20 is 500000. The value
    // stays within 24 bits, leaving the top byte to kTempoEvent.
    const uint32_t tempo = (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
    return WriteRecord(kTempoEvent | tempo);
}

bool MidiFileSinkWindows::End(bool aborted) {
    if (!aborted) WriteRecord(kEndEvent);
    return MidiBufferedFileSink::End(aborted);
}

// --- Filters -----------------------------------------------------------------------------------

bool MidiFilter::Begin(int32_t division) {
    // Keeps the division in this sink as well, where MidiTimer reads it later.
    MidiSink::Begin(division);
    return Forward([&](MidiSink& next) { return next.Begin(division); });
}

bool MidiFilter::AdvanceTime(int32_t ticks) {
    return Forward([&](MidiSink& next) { return next.AdvanceTime(ticks); });
}

bool MidiFilter::ShortMessage(int32_t message) {
    return Forward([&](MidiSink& next) { return next.ShortMessage(message); });
}

bool MidiFilter::SysEx(bool continuation, int32_t length, const uint8_t* bytes) {
    return Forward([&](MidiSink& next) { return next.SysEx(continuation, length, bytes); });
}

bool MidiFilter::Meta(uint8_t type, int32_t length, const uint8_t* bytes) {
    return Forward([&](MidiSink& next) { return next.Meta(type, length, bytes); });
}

bool MidiFilter::End(bool aborted) {
    return Forward([&](MidiSink& next) { return next.End(aborted); });
}

bool MidiMetaEventFilter::Meta(uint8_t type, int32_t length, const uint8_t* bytes) {
    if (type != kMidiMetaTempo || length != 3) return true;
    return MidiFilter::Meta(type, length, bytes);
}

// Channels count from zero. 0 to 4 are doubled on 10 to 14, 9 is doubled on 15, 5 to 8 pass once,
// and incoming 10 to 15 are dropped so they cannot mix with the copies.
bool MidiBaseSynthFilter::ShortMessage(int32_t message) {
    const int32_t channel = message & 0x0F;
    if (channel >= 10) return true;
    bool ok = MidiFilter::ShortMessage(message);
    if (channel <= 4) {
        // Adding 10 stays within the channel nibble, so 0x93 becomes 0x9D with kind and data
        // unchanged. The copy is sent even if the first message failed, because the call stands
        // before ok.
        ok = MidiFilter::ShortMessage(message + 10) && ok;
    } else if (channel == 9) {
        ok = MidiFilter::ShortMessage(message - 9 + 15) && ok;
    }
    return ok;
}

bool MidiTimer::Begin(int32_t division) {
    fTempo = kDefaultTempo;
    fTicks = 0;
    return MidiFilter::Begin(division);
}

bool MidiTimer::AdvanceTime(int32_t ticks) {
    fTicks += ticks;
    return MidiFilter::AdvanceTime(ticks);
}

bool MidiTimer::Meta(uint8_t type, int32_t length, const uint8_t* bytes) {
    if (type == kMidiMetaTempo && length == 3 && bytes != nullptr)
        fTempo = (int32_t{bytes[0]} << 16) | (int32_t{bytes[1]} << 8) | bytes[2];
    return MidiFilter::Meta(type, length, bytes);
}

double MidiTimer::ElapsedMs() const {
    // Avoids dividing by zero, and a negative division does not count ticks per quarter note.
    if (fDivision <= 0) return 0.0;
    // At one steady tempo of 500000 and a division of 480, 960 ticks are two quarter notes, or
    // 1000 ms.
    return static_cast<double>(fTicks) / fDivision * fTempo * 0.001;
}

bool MidiInspector::Begin(int32_t division) {
    for (uint16_t& usage : fUsage) usage = 0;
    return MidiFilter::Begin(division);
}

// Records what a channel uses and does not forward the message. The flags add up until the next
// Begin, so read them after playing. Message 0x6407B2, for example, is controller 7 on channel 2
// and sets kUsesVolume there.
bool MidiInspector::ShortMessage(int32_t message) {
    const int32_t channel = message & 0x0F;
    // Keeps the index within fUsage.
    if (channel >= kChannels) return true;
    const int32_t kind = message & 0xF0;
    const int32_t data1 = (message >> 8) & 0xFF;
    uint16_t& usage = fUsage[channel];
    switch (kind) {
    case 0x80:
    case 0x90:
        usage |= kUsesNotes;
        break;
    case 0xE0:
        usage |= kUsesPitchBend;
        break;
    case 0xC0:
        usage |= kUsesProgram;
        break;
    case 0xB0:
        switch (data1) {
        case 1: usage |= kUsesModulation; break;
        case 6: usage |= kUsesDataEntry; break;
        case 7: usage |= kUsesVolume; break;
        case 10: usage |= kUsesPan; break;
        case 11: usage |= kUsesExpression; break;
        case 38: usage |= kUsesDataEntryFine; break;
        case 91: usage |= kUsesReverb; break;
        case 93: usage |= kUsesChorus; break;
        case 100: usage |= kUsesParameterFine; break;
        case 101: usage |= kUsesParameter; break;
        default: break;
        }
        break;
    default:
        break;
    }
    return true;
}

// An out-of-range channel reads as using nothing.
uint16_t MidiInspector::Usage(int32_t channel) const {
    return channel >= 0 && channel < kChannels ? fUsage[channel] : 0;
}

} // namespace tavik
