#pragma once
// MIDI event sinks: what a played track's events go to (MidiFile.h plays
// them). A sink gets Begin with the song's division, then per event the time
// that passed (AdvanceTime, in ticks) and the event (ShortMessage, SysEx,
// Meta), and End. Any operation answering false stops the player.
//
// Packed short message: status byte in bits 0-7, first data byte in bits
// 8-15, second data byte in bits 16-23; channel = status & 0x0F.
//
// Writers: MidiFileSinkMidi writes the events of one Standard MIDI File
// track (delta times as variable-length quantities, running status; the
// chunk header "MTrk" and its length are the caller's); MidiFileSinkWindows
// writes stream records of three little-endian 32-bit words (delta ticks,
// stream id 0, event word) for short messages, tempo changes and the end.
// Both buffer 4096 bytes and report false once the output stream's error
// word is set. A delta outside 0 .. 0x0FFFFFFF (no variable-length quantity
// holds it) is refused rather than written damaged.
//
// Filters pass every operation on to the next sink (none: dropped, true) and
// answer false only when that sink did: MidiSysExMsgFilter drops system
// exclusive events, MidiMetaEventFilter passes only tempo changes,
// MidiBaseSynthFilter doubles channels 0-4 on 10-14 and 9 on 15 and drops
// 10-15, MidiTimer measures the time played, MidiInspector records which
// controls channels 0-9 use.
//
// No MIDI device is opened here: the sinks write bytes or records only.
//
// Threads: one thread at a time. Ownership: a writer does not own its
// stream, a filter not its next sink; both must outlive it.

#include <cstdint>
#include <memory>

class UUWriter;

namespace tavik {

inline constexpr uint8_t kMidiMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kMidiMetaTempo = 0x51;
inline constexpr int32_t kMidiMaxVarLen = 0x0FFFFFFF;

class MidiSink {
public:
    MidiSink() = default;
    virtual ~MidiSink();
    MidiSink(const MidiSink&) = delete;
    MidiSink& operator=(const MidiSink&) = delete;

    // Stores the division (ticks per quarter note, or a negative time code).
    virtual bool Begin(int32_t division);
    virtual bool AdvanceTime(int32_t ticks) = 0;
    virtual bool ShortMessage(int32_t message) = 0;
    // Ignored here (true).
    virtual bool SysEx(bool continuation, int32_t length, const uint8_t* bytes);
    // Ignored here (true).
    virtual bool Meta(uint8_t type, int32_t length, const uint8_t* bytes);
    virtual bool End(bool aborted);

    int32_t Division() const { return fDivision; }

protected:
    int32_t fDivision = 0;
};

// A writer's buffer and times.
class MidiBufferedFileSink : public MidiSink {
public:
    static constexpr int32_t kBufferSize = 4096;

    // Without memory for the buffer, bytes go straight to the stream.
    explicit MidiBufferedFileSink(UUWriter* stream);
    ~MidiBufferedFileSink() override;

    // Clears the buffer and both times.
    bool Begin(int32_t division) override;
    // Negative ticks, or a time past int32, are refused (false).
    bool AdvanceTime(int32_t ticks) override;
    // Flushes; true when the stream's error word is clear.
    bool End(bool aborted) override;

    // n 0 flushes; small writes collect in the buffer, larger ones (with the
    // buffer, above 8192 bytes) go straight to the stream after a flush.
    bool Write(const void* bytes, int32_t n);
    // A value of at most 0x0FFFFFFF as 7-bit groups, highest first, bit 7 set
    // on all but the last; false for a value outside that range.
    bool WriteVarLen(int32_t value);
    // The variable-length quantity of (current time - last event time); the
    // last event time becomes the current time. False when the stream is in
    // error or the delta cannot be written.
    bool WriteDelta();

    int32_t CurrentTime() const { return fCurrentTime; }
    bool IsGood() const;

protected:
    // The ticks since the last event; the last event time becomes the current
    // time.
    int32_t TakeDelta();

    UUWriter* fStream; // not owned
    std::unique_ptr<uint8_t[]> fBuffer;
    int32_t fBuffered = 0;
    int32_t fCurrentTime = 0;
    int32_t fLastEventTime = 0;
};

// Events of one Standard MIDI File track.
class MidiFileSinkMidi : public MidiBufferedFileSink {
public:
    explicit MidiFileSinkMidi(UUWriter* stream) : MidiBufferedFileSink(stream) {}

    bool Begin(int32_t division) override;
    bool ShortMessage(int32_t message) override;
    bool SysEx(bool continuation, int32_t length, const uint8_t* bytes) override {
        return WriteSysEx(continuation, length, bytes);
    }
    bool Meta(uint8_t type, int32_t length, const uint8_t* bytes) override { return WriteMeta(type, length, bytes); }
    // Not aborted: the end-of-track event; then flushes.
    bool End(bool aborted) override;

    bool WriteSysEx(bool continuation, int32_t length, const uint8_t* bytes);
    // The end of track is written by End only (true here).
    bool WriteMeta(uint8_t type, int32_t length, const uint8_t* bytes);

private:
    int32_t fRunningStatus = 0;
};

// Stream records: delta ticks, stream id 0, event word.
class MidiFileSinkWindows : public MidiBufferedFileSink {
public:
    static constexpr uint32_t kTempoEvent = 0x01000000;
    static constexpr uint32_t kEndEvent = 0x00002FFF;

    explicit MidiFileSinkWindows(UUWriter* stream) : MidiBufferedFileSink(stream) {}

    // The packed message as the event word.
    bool ShortMessage(int32_t message) override;
    // Only a tempo change of 3 bytes: kTempoEvent | the tempo.
    bool Meta(uint8_t type, int32_t length, const uint8_t* bytes) override;
    // Not aborted: a record with kEndEvent; then flushes.
    bool End(bool aborted) override;

private:
    bool WriteRecord(uint32_t event);
};

class MidiFilter : public MidiSink {
public:
    explicit MidiFilter(MidiSink* next) : fNext(next) {}

    bool Begin(int32_t division) override;
    bool AdvanceTime(int32_t ticks) override;
    bool ShortMessage(int32_t message) override;
    bool SysEx(bool continuation, int32_t length, const uint8_t* bytes) override;
    bool Meta(uint8_t type, int32_t length, const uint8_t* bytes) override;
    bool End(bool aborted) override;

    MidiSink* Next() const { return fNext; }

protected:
    // The next sink's answer; true when there is none.
    template <class Call>
    bool Forward(Call call) {
        return fNext == nullptr || call(*fNext);
    }

private:
    MidiSink* fNext; // not owned
};

class MidiSysExMsgFilter : public MidiFilter {
public:
    using MidiFilter::MidiFilter;
    bool SysEx(bool, int32_t, const uint8_t*) override { return true; }
};

class MidiMetaEventFilter : public MidiFilter {
public:
    using MidiFilter::MidiFilter;
    // Tempo changes of 3 bytes pass; every other meta event is dropped.
    bool Meta(uint8_t type, int32_t length, const uint8_t* bytes) override;
};

class MidiBaseSynthFilter : public MidiFilter {
public:
    using MidiFilter::MidiFilter;
    bool ShortMessage(int32_t message) override;
};

class MidiTimer : public MidiFilter {
public:
    static constexpr int32_t kDefaultTempo = 500000; // microseconds per quarter note

    using MidiFilter::MidiFilter;
    bool Begin(int32_t division) override;
    bool AdvanceTime(int32_t ticks) override;
    // A tempo change of 3 bytes sets the tempo.
    bool Meta(uint8_t type, int32_t length, const uint8_t* bytes) override;

    // All ticks at the current tempo; 0 without a division in ticks.
    double ElapsedMs() const;
    int32_t Tempo() const { return fTempo; }
    int64_t Ticks() const { return fTicks; }

private:
    int32_t fTempo = kDefaultTempo;
    int64_t fTicks = 0;
};

class MidiInspector : public MidiFilter {
public:
    static constexpr int32_t kChannels = 10;
    static constexpr uint16_t kUsesProgram = 0x0001;
    static constexpr uint16_t kUsesVolume = 0x0002;
    static constexpr uint16_t kUsesPan = 0x0004;
    static constexpr uint16_t kUsesExpression = 0x0008;
    static constexpr uint16_t kUsesModulation = 0x0010;
    static constexpr uint16_t kUsesReverb = 0x0040;
    static constexpr uint16_t kUsesChorus = 0x0080;
    static constexpr uint16_t kUsesParameterFine = 0x0100;
    static constexpr uint16_t kUsesParameter = 0x0200;
    static constexpr uint16_t kUsesDataEntry = 0x0400;
    static constexpr uint16_t kUsesDataEntryFine = 0x0800;
    static constexpr uint16_t kUsesNotes = 0x1000;
    static constexpr uint16_t kUsesPitchBend = 0x2000;

    using MidiFilter::MidiFilter;
    // Clears the usage words.
    bool Begin(int32_t division) override;
    // Recorded for channels 0-9 (10-15 are ignored), never passed on.
    bool ShortMessage(int32_t message) override;

    // 0 for a channel outside 0-9.
    uint16_t Usage(int32_t channel) const;

private:
    uint16_t fUsage[kChannels] = {};
};

} // namespace tavik
