/*
 * Exercises the MIDI code in both directions: sinks that write tracks, a reader that splits a file
 * into tracks, cursors that decode them, and players that merge cursors into a sink. Everything
 * passes through the sink calls Begin, AdvanceTime, the event calls and End, so a recording sink
 * can log what any reader, filter or player sends. Byte vectors built by small helpers serve as
 * files, both intact and damaged ones. A song written here is also read by an outside library, so
 * that an error shared by writer and reader would still be found.
 */
#include "tavik/engine/MidiFile.h"
#include "tavik/engine/MidiSink.h"

#include "foundation/UUMemory.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using tavik::MidiFileReader;
using tavik::MidiFileSinkMidi;
using tavik::MidiFileSinkWindows;
using tavik::MidiTrackCursor;
using tavik::MidiTrackReader;

// Pads with zeros to at least the given number of digits. A 32-bit value needs 8 at most, so 16
// characters hold every use here.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

std::string HexBytes(const uint8_t* bytes, int32_t length) {
    std::string text;
    for (int32_t i = 0; i < length; ++i) text += Hex(bytes[i], 2);
    return text;
}

// One line per call, with the absolute time of events.
class RecordingSink : public tavik::MidiSink {
public:
    bool Begin(int32_t division) override {
        MidiSink::Begin(division);
        fLines.push_back("begin " + std::to_string(division));
        return true;
    }
    // Time does not count as an event: it is accepted even when the sink is set to refuse, and the
    // raw deltas are kept beside their running sum.
    bool AdvanceTime(int32_t ticks) override {
        fDeltas.push_back(ticks);
        fTime += ticks;
        return true;
    }
    bool ShortMessage(int32_t message) override {
        fLines.push_back(At() + "short " + Hex(static_cast<uint32_t>(message), 6));
        return Answer();
    }
    bool SysEx(bool continuation, int32_t length, const uint8_t* bytes) override {
        // All the bytes are copied for exact comparison, while the log line shows at most the
        // first eight to keep long messages readable.
        fLastSysEx.assign(bytes, bytes + length);
        fLines.push_back(At() + (continuation ? "sysex+ " : "sysex ") + std::to_string(length) + " " +
                         HexBytes(bytes, std::min<int32_t>(length, 8)));
        return Answer();
    }
    bool Meta(uint8_t type, int32_t length, const uint8_t* bytes) override {
        fLines.push_back(At() + "meta " + Hex(type, 2) + " " + HexBytes(bytes, length));
        return Answer();
    }
    // Logged regardless of fAnswersLeft, so the last line tells whether the player finished or
    // aborted.
    bool End(bool aborted) override {
        fLines.push_back(aborted ? "end aborted" : "end");
        return true;
    }

    std::vector<std::string> fLines;
    std::vector<int32_t> fDeltas;
    Bytes fLastSysEx;
    int32_t fTime = 0;
    int32_t fAnswersLeft = -1; // events answered true before one is refused; -1: all

private:
    std::string At() const { return "@" + std::to_string(fTime) + " "; }
    // With fAnswersLeft at 1 the first event is accepted and leaves 0, and the second is refused
    // and leaves -1. From then on events are accepted again, so exactly one is refused. A refused
    // event has already been logged by then.
    bool Answer() { return fAnswersLeft < 0 || fAnswersLeft-- > 0; }
};

Bytes Contents(const FSGrowableMemory& memory) {
    // An empty memory gives an empty vector without its data pointer being used.
    return memory.Size() > 0 ? Bytes(memory.Data(), memory.Data() + memory.Size()) : Bytes{};
}

// The event bytes of one track written by the Standard MIDI File writer.
Bytes WriteTrack(const std::function<void(MidiFileSinkMidi&)>& events, bool aborted = false) {
    FSGrowableMemory memory(0, 0);
    MidiFileSinkMidi sink(&memory);
    // The division goes into the file header, not into the track, so 96 does not appear in the
    // bytes returned here.
    EXPECT_TRUE(sink.Begin(96));
    events(sink);
    // The contents are taken only after End, because the sink buffers its output and may still
    // hold bytes before it.
    EXPECT_TRUE(sink.End(aborted));
    return Contents(memory);
}

void Put32(Bytes& out, uint32_t value) {
    // Numbers in a MIDI file are big-endian, so the top byte goes first: 6 becomes 00 00 00 06.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The result is 14 bytes long: four of id, four of length, then three 16-bit fields. The length 6
// counts only those fields. Tests damage a header by changing or cutting these bytes.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    Bytes out{'M', 'T', 'h', 'd'};
    Put32(out, 6);
    Put16(out, format);
    Put16(out, tracks);
    Put16(out, division);
    return out;
}

Bytes Chunk(const char* id, const Bytes& body) {
    // Exactly four characters are taken, so the string's terminating zero does not get into the
    // file.
    Bytes out(id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes SmfFile(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
    // The track count in the header is taken from the list, so it agrees with the chunks that
    // follow. Tests needing a mismatch build the file by hand.
    Bytes out = Header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const Bytes& track : tracks) {
        const Bytes chunk = Chunk("MTrk", track);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

// Reads a file from memory; the reader's code.
int32_t ReadFile(Bytes file, MidiTrackReader& reader) {
    // An empty vector may have a null data pointer. Reserving a byte makes sure that an empty file
    // is presented as a valid pointer with size 0.
    if (file.empty()) file.reserve(1);
    UUMemory memory(file.data(), static_cast<int32_t>(file.size()));
    // The file is a local copy that is gone after the return, yet the tests go on to play the
    // reader's tracks. The reader must therefore hold track bytes of its own.
    return reader.Read(memory);
}

bool PlayAll(const MidiTrackReader& reader, tavik::MidiSink& sink) {
    std::vector<MidiTrackCursor> cursors = reader.Cursors();
    std::vector<MidiTrackCursor*> list;
    // Pointers are taken only once the cursor vector is complete, since growing it afterwards
    // would invalidate them.
    for (MidiTrackCursor& cursor : cursors) list.push_back(&cursor);
    return tavik::PlayTracks(list, sink);
}

TEST(MidiFileSinkMidiTest, VariableLengthQuantitiesAreWrittenAndReadBack) {
    // Each byte carries seven bits, the highest group first, and all but the last have the top bit
    // set. 128 is 1 * 128 + 0, hence 81 00; four bytes hold 28 bits, which makes 0x0FFFFFFF the
    // largest value.
    const struct {
        int32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {16384, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        FSGrowableMemory memory(0, 0);
        MidiFileSinkMidi sink(&memory);
        sink.Begin(96);
        EXPECT_TRUE(sink.WriteVarLen(c.value));
        // Ending as aborted adds no end event, so the memory holds the quantity and nothing else.
        sink.End(true);
        EXPECT_EQ(Contents(memory), c.bytes);
        // As a delta before an event, the cursor reads the same value.
        Bytes track = c.bytes;
        // An empty text event follows the quantity, because a delta has to be followed by an event
        // for the cursor to accept it.
        track.insert(track.end(), {0xFF, 0x01, 0x00});
        MidiTrackCursor cursor(track.data(), static_cast<int32_t>(track.size()), 96);
        EXPECT_EQ(cursor.NextTime(), c.value);
    }
    // Values no quantity holds are refused, nothing written.
    FSGrowableMemory memory(0, 0);
    MidiFileSinkMidi sink(&memory);
    sink.Begin(96);
    // This value needs 29 bits, one more than four groups of seven can hold.
    EXPECT_FALSE(sink.WriteVarLen(0x10000000));
    EXPECT_FALSE(sink.WriteVarLen(-1));
    EXPECT_FALSE(sink.AdvanceTime(-1));
    sink.End(true);
    EXPECT_EQ(memory.Size(), 0);
}

TEST(MidiFileSinkMidiTest, RunningStatusHoldsOnlyBetweenChannelMessages) {
    const uint8_t tempo[3] = {0x07, 0xA1, 0x20};
    const uint8_t sysex[2] = {0x01, 0x02};
    const Bytes track = WriteTrack([&](MidiFileSinkMidi& sink) {
        // A short message is packed with the status in the lowest byte: 0x403C90 is status 90,
        // then data 3C and 40.
        EXPECT_TRUE(sink.ShortMessage(0x403C90));
        sink.AdvanceTime(10);
        EXPECT_TRUE(sink.ShortMessage(0x403E90)); // same status: data bytes only
        EXPECT_TRUE(sink.ShortMessage(0x05C0));   // program change: one data byte
        EXPECT_TRUE(sink.ShortMessage(0x06C0));
        EXPECT_TRUE(sink.Meta(0x51, 3, tempo));
        EXPECT_TRUE(sink.ShortMessage(0x403C90)); // status again after a meta event
        EXPECT_TRUE(sink.SysEx(false, 2, sysex));
        EXPECT_TRUE(sink.ShortMessage(0x403C90)); // and after a system-exclusive one
        EXPECT_TRUE(sink.SysEx(true, 2, sysex));
        // Answered with true but not written. Otherwise a track copied from a cursor, which
        // delivers its end event too, would end twice.
        EXPECT_TRUE(sink.Meta(0x2F, 0, nullptr)); // the end is End's to write
        sink.AdvanceTime(200);
    });
    // The pair 81 48 near the end is the last delta: 200 is 1 * 128 + 72, and 72 is 48 in
    // hexadecimal. It belongs to the end event that End writes.
    const Bytes expected = {0x00, 0x90, 0x3C, 0x40, 0x0A, 0x3E, 0x40, 0x00, 0xC0, 0x05, 0x00, 0x06,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x40, 0x00,
                            0xF0, 0x02, 0x01, 0x02, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xF7, 0x02, 0x01,
                            0x02, 0x81, 0x48, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(track, expected);
    // An aborted track gets no end event.
    EXPECT_EQ(WriteTrack([](MidiFileSinkMidi& sink) { sink.ShortMessage(0x7F4090); }, true),
              (Bytes{0x00, 0x90, 0x40, 0x7F}));
}

TEST(MidiFileSinkMidiTest, LongEventsCrossTheBufferIntact) {
    Bytes pieces(5000), straight(9000);
    // The odd factors 7 and 13 make each pattern run through all 256 byte values before repeating,
    // so lost, doubled or swapped bytes show up in the comparison.
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < straight.size(); ++i) straight[i] = static_cast<uint8_t>(i * 13);
    const Bytes track = WriteTrack([&](MidiFileSinkMidi& sink) {
        sink.ShortMessage(0x403C90);
        EXPECT_TRUE(sink.SysEx(false, 5000, pieces.data()));  // copied in pieces
        EXPECT_TRUE(sink.SysEx(false, 9000, straight.data())); // straight to the stream
        sink.AdvanceTime(3);
        sink.ShortMessage(0x003C90);
    });
    MidiTrackCursor cursor(track.data(), static_cast<int32_t>(track.size()), 96);
    RecordingSink sink;
    ASSERT_TRUE(cursor.NextEvent(sink));
    ASSERT_TRUE(cursor.NextEvent(sink));
    EXPECT_EQ(sink.fLastSysEx, pieces);
    ASSERT_TRUE(cursor.NextEvent(sink));
    EXPECT_EQ(sink.fLastSysEx, straight);
    ASSERT_TRUE(cursor.NextEvent(sink));
    // The time reads 0 although the event lies at tick 3, because NextEvent delivers the event
    // alone. Advancing the sink's time is left to the player.
    EXPECT_EQ(sink.fLines.back(), "@0 short 003c90");
    // All four events are consumed, so this is the time of the end event, which follows the last
    // note with a delta of 0.
    EXPECT_EQ(cursor.NextTime(), 3);
}

TEST(MidiFileSinkMidiTest, AFailedStreamMakesEveryOperationFalse) {
    // The two lengths take the two ways through the sink, straight to the stream and in pieces,
    // and both must notice that 8 bytes of room are not enough.
    for (const int32_t length : {9000, 5000}) {
        SCOPED_TRACE(length);
        uint8_t block[8];
        UUMemory memory(block, sizeof block);
        MidiFileSinkMidi sink(&memory);
        const Bytes data(static_cast<size_t>(length), 0x11);
        sink.Begin(96);
        EXPECT_FALSE(sink.SysEx(false, length, data.data()));
        // The failure sticks: even a short message that would fit in the buffer is refused from
        // now on, and so is End.
        EXPECT_FALSE(sink.ShortMessage(0x403C90));
        EXPECT_FALSE(sink.End(false));
    }
    // The player stops at the first refused event and ends aborted.
    const Bytes track = WriteTrack([](MidiFileSinkMidi& sink) {
        // Through running status each event after the first takes three bytes, about 9000 in all.
        // That is enough for the full 16-byte stream to be noticed while events are still being
        // sent and not only at the end.
        for (int i = 0; i < 3000; ++i) {
            sink.ShortMessage(0x403C90);
            sink.AdvanceTime(1);
        }
    });
    uint8_t block[16];
    UUMemory memory(block, sizeof block);
    MidiFileSinkMidi sink(&memory);
    MidiTrackCursor cursor(track.data(), static_cast<int32_t>(track.size()), 96);
    // The sink refuses by returning false, and the player has to pass that on as its own result.
    EXPECT_FALSE(tavik::PlayTrack(cursor, sink));
}

TEST(MidiFileSinkWindowsTest, StreamRecordsCarryNotesTempoAndTheEnd) {
    FSGrowableMemory memory(0, 0);
    MidiFileSinkWindows sink(&memory);
    const uint8_t tempo[3] = {0x06, 0x1A, 0x80};
    const uint8_t name[4] = {'T', 'u', 'n', 'e'};
    sink.Begin(96);
    EXPECT_TRUE(sink.Meta(0x51, 3, tempo));
    EXPECT_TRUE(sink.Meta(0x03, 4, name)); // not recorded
    // Answered with true all the same: an event that is left out is not a failure, and a false
    // here would stop a player.
    EXPECT_TRUE(sink.Meta(0x51, 2, tempo)); // too short for a tempo: not recorded
    sink.AdvanceTime(10);
    EXPECT_TRUE(sink.SysEx(false, 3, name)); // not recorded; its time stays with the next record
    sink.AdvanceTime(5);
    EXPECT_TRUE(sink.ShortMessage(0x403C90));
    sink.AdvanceTime(7);
    EXPECT_TRUE(sink.End(false));
    const Bytes bytes = Contents(memory);
    ASSERT_EQ(bytes.size(), 36u);
    std::vector<uint32_t> words;
    // Three records of three little-endian words each, 36 bytes: delta, a zero, then the event.
    // The top byte is widened before the shift so that it cannot reach the sign bit of an int.
    for (size_t i = 0; i < bytes.size(); i += 4)
        words.push_back(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (uint32_t{bytes[i + 3]} << 24));
    // A tempo is marked by 01 in the top byte above its 24-bit value. The 15 is 10 + 5, the time
    // on both sides of the dropped system-exclusive message, and the end is recorded as FF 2F
    // after 7 more ticks.
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 0, 0x01061A80, 15, 0, 0x00403C90, 7, 0, 0x00002FFF}));
}

TEST(MidiPlayerTest, TracksAreMergedInTimeOrder) {
    // Events at 0 and 10 in one track, at 5 in the other.
    const Bytes a = {0x00, 0x90, 0x3C, 0x40, 0x0A, 0x80, 0x3C, 0x00};
    const Bytes b = {0x05, 0x91, 0x40, 0x40};
    // The first division is negative and the second positive. The merged stream must take the
    // positive one, hence "begin 96" below.
    MidiTrackCursor first(a.data(), static_cast<int32_t>(a.size()), -6000);
    MidiTrackCursor second(b.data(), static_cast<int32_t>(b.size()), 96);
    RecordingSink sink;
    EXPECT_TRUE(tavik::PlayTracks({&first, &second}, sink));
    // The sink gets differences between merged events, not the deltas of either track: the events
    // at 0, 5 and 10 give 0, 5 and 5.
    EXPECT_EQ(sink.fDeltas, (std::vector<int32_t>{0, 5, 5}));
    EXPECT_EQ(sink.fLines, (std::vector<std::string>{"begin 96", "@0 short 403c90", "@5 short 404091",
                                                     "@10 short 003c80", "end"}));
    // Played again from the start; all divisions negative: the last one's.
    MidiTrackCursor third(b.data(), static_cast<int32_t>(b.size()), -7000);
    RecordingSink again;
    EXPECT_TRUE(tavik::PlayTracks({&first, &third}, again));
    EXPECT_EQ(again.fLines.front(), "begin -7000");
    // One begin, three events and one end: the first cursor was used up by the earlier run, so the
    // player must rewind the cursors it is given.
    EXPECT_EQ(again.fLines.size(), 5u);
    // A sink refusing an event stops the player, which ends aborted.
    RecordingSink refusing;
    refusing.fAnswersLeft = 1;
    EXPECT_FALSE(tavik::PlayTracks({&first, &second}, refusing));
    EXPECT_EQ(refusing.fLines.back(), "end aborted");
    // The begin, the accepted event, the refused one, which is logged before it is answered, and
    // the aborted end.
    EXPECT_EQ(refusing.fLines.size(), 4u);
}

// A two-track song: a tempo track and a track of notes with running status,
// controls, pitch bend, a system-exclusive message and the drum channel.
Bytes WriteSong() {
    const uint8_t tempo[3] = {0x06, 0x1A, 0x80}; // 400000 microseconds per quarter note
    const uint8_t name[4] = {'T', 'u', 'n', 'e'};
    const uint8_t sysex[5] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Tempo and name stand in a track of their own at time 0, so the notes get their tempo only if
    // the reader and player treat both tracks as running together.
    const Bytes tempoTrack = WriteTrack([&](MidiFileSinkMidi& sink) {
        sink.Meta(0x51, 3, tempo);
        sink.Meta(0x03, 4, name);
    });
    const Bytes notes = WriteTrack([&](MidiFileSinkMidi& sink) {
        sink.ShortMessage(0x05C0);
        sink.ShortMessage(0x6407B0);
        sink.ShortMessage(0x643C90);
        sink.ShortMessage(0x5A4090);
        sink.AdvanceTime(96);
        sink.ShortMessage(0x003C90);
        sink.ShortMessage(0x004090);
        sink.AdvanceTime(48);
        // Both data bytes are 0, the lowest pitch bend, on channel 1. The outside reader shows it
        // as -8192.
        sink.ShortMessage(0x0000E1);
        sink.SysEx(false, 5, sysex);
        sink.AdvanceTime(48);
        sink.ShortMessage(0x702499);
        sink.AdvanceTime(96);
        sink.ShortMessage(0x002499);
    });
    return SmfFile(1, 96, {tempoTrack, notes});
}

TEST(MidiFileReaderTest, ASongWrittenHereIsReadBackAsWritten) {
    const Bytes file = WriteSong();
    MidiTrackReader reader;
    ASSERT_EQ(ReadFile(file, reader), MidiFileReader::kReadDone);
    EXPECT_EQ(reader.Format(), 1);
    EXPECT_EQ(reader.TrackCount(), 2);
    EXPECT_EQ(reader.Division(), 96);
    // Asserted rather than expected, because the second track is fetched by index further down.
    ASSERT_EQ(reader.TrackBytesCount(), 2);

    RecordingSink sink;
    tavik::MidiTimer timer(&sink);
    // The timer sits between player and sink and passes everything on, so one run checks both the
    // events and the elapsed time. At equal times the first track's events come first, and each
    // track delivers its own end event.
    EXPECT_TRUE(PlayAll(reader, timer));
    EXPECT_EQ(sink.fLines,
              (std::vector<std::string>{"begin 96", "@0 meta 51 061a80", "@0 meta 03 54756e65", "@0 meta 2f ",
                                        "@0 short 0005c0",
                                        "@0 short 6407b0", "@0 short 643c90", "@0 short 5a4090",
                                        "@96 short 003c90", "@96 short 004090", "@144 short 0000e1",
                                        "@144 sysex 5 7e7f0901f7", "@192 short 702499", "@288 short 002499",
                                        "@288 meta 2f ", "end"}));
    // 288 ticks of 96 per quarter note at 400000 microseconds per quarter.
    EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 1200.0);

    // Played into the writer, a track comes out byte for byte as it was.
    std::vector<MidiTrackCursor> cursors = reader.Cursors();
    // The cursor delivers the end event to the writer, which leaves it to End, so the copy has
    // just one. Running status is chosen by the same rules as before, which is why even the bytes
    // agree.
    FSGrowableMemory memory(0, 0);
    MidiFileSinkMidi writer(&memory);
    EXPECT_TRUE(tavik::PlayTrack(cursors[1], writer));
    EXPECT_EQ(Contents(memory), reader.TrackBytes(1));
}

// Debian's MIDI library (python3-mido) run by the Debian interpreter.
constexpr const char* kPython = "/usr/bin/python3";

// The status is what pclose returns, a wait status rather than a bare exit code, so only the
// comparison with 0 is meaningful. It is -1 when the pipe cannot be opened.
std::string RunProgram(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    // Lines longer than the array arrive in several parts, and appending them joins the parts
    // again.
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) output += line;
    status = pclose(pipe);
    return output;
}

class MidiOutsideReaderTest : public taviktest::TempFolder {};

TEST_F(MidiOutsideReaderTest, AnOutsideReaderReadsTheSameNotesAndTimes) {
    int status = 0;
    // A trial import finds out whether the module is there. Its error text is discarded, since the
    // failure message below says what to install.
    RunProgram(std::string(kPython) + " -c 'import mido' 2>/dev/null", status);
    if (status != 0)
        FAIL() << "this test needs the Python module mido for " << kPython
               << " (Debian package python3-mido, which tools/install-deps.sh installs)";

    const std::string path = fPath + "song.mid";
    const Bytes file = WriteSong();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the other program opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    const std::string script = fPath + "list.py";
    std::ofstream(script) << "import sys, mido\n"
                             "song = mido.MidiFile(sys.argv[1])\n"
                             "print('type', song.type, 'ticks', song.ticks_per_beat,\n"
                             "      'seconds', round(song.length, 6))\n"
                             "for number, track in enumerate(song.tracks):\n"
                             "    for message in track:\n"
                             "        print(number, message)\n";
    // Error output is joined to the normal output, so a Python traceback appears in the failure
    // message.
    const std::string output = RunProgram(std::string(kPython) + " '" + script + "' '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << output;
    // Times here are deltas within each track, not absolute ones: 96, 48, 48 and 96 add up to 288
    // ticks. The closing F7 of the system-exclusive message is not part of the data shown.
    EXPECT_EQ(output, "type 1 ticks 96 seconds 1.2\n"
                      "0 MetaMessage('set_tempo', tempo=400000, time=0)\n"
                      "0 MetaMessage('track_name', name='Tune', time=0)\n"
                      "0 MetaMessage('end_of_track', time=0)\n"
                      "1 program_change channel=0 program=5 time=0\n"
                      "1 control_change channel=0 control=7 value=100 time=0\n"
                      "1 note_on channel=0 note=60 velocity=100 time=0\n"
                      "1 note_on channel=0 note=64 velocity=90 time=0\n"
                      "1 note_on channel=0 note=60 velocity=0 time=96\n"
                      "1 note_on channel=0 note=64 velocity=0 time=0\n"
                      "1 pitchwheel channel=1 pitch=-8192 time=48\n"
                      "1 sysex data=(126,127,9,1) time=0\n"
                      "1 note_on channel=9 note=36 velocity=112 time=48\n"
                      "1 note_on channel=9 note=36 velocity=0 time=96\n"
                      "1 MetaMessage('end_of_track', time=0)\n");
}

TEST(MidiFileReaderTest, DamagedFilesAreRefused) {
    // A track of n events whose deltas add up past int32.
    Bytes lateTrack;
    // Each delta is the largest allowed, 268435455. Eight add up to 2147483640, still within
    // int32, and the ninth goes past it.
    for (int i = 0; i < 9; ++i) lateTrack.insert(lateTrack.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40});
    // The length 82 80 00 is 2 * 16384 = 32768. All those bytes are really present, so only the
    // limit on the length can make the player refuse it.
    Bytes hugeMeta = {0x00, 0xFF, 0x01, 0x82, 0x80, 0x00};
    hugeMeta.resize(hugeMeta.size() + 32768, 0x41);
    const Bytes good = {0x00, 0x90, 0x3C, 0x40};
    Bytes cutHeader = Header(1, 1, 96);
    cutHeader.resize(10);
    Bytes longChunk = Header(0, 1, 96);
    // The chunk claims 0x64, that is 100 bytes, but only four follow.
    longChunk.insert(longChunk.end(), {'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x64, 0x00, 0x90, 0x3C, 0x40});
    Bytes hugeChunk = Header(0, 1, 96);
    // Read as a signed 32-bit number this length would be -1, so a plain comparison with the bytes
    // left could let it through.
    hugeChunk.insert(hugeChunk.end(), {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    Bytes cutChunkHead = Header(0, 1, 96);
    cutChunkHead.insert(cutChunkHead.end(), {'M', 'T', 'r', 'k', 0x00, 0x00});
    Bytes wrongLength = Header(0, 1, 96);
    // Index 7 is the lowest byte of the header's length field, which turns the 6 into a 7.
    wrongLength[7] = 7;
    Bytes unknownChunk = Header(0, 1, 96);
    // The body has an odd length and no padding byte after it, so the reader must skip exactly
    // three bytes to find the track that follows.
    const Bytes other = Chunk("XFIH", {1, 2, 3});
    unknownChunk.insert(unknownChunk.end(), other.begin(), other.end());
    const Bytes track = Chunk("MTrk", good);
    unknownChunk.insert(unknownChunk.end(), track.begin(), track.end());

    const struct {
        const char* name;
        Bytes file;
        int32_t code;
        int played; // -1: not played; 0 the player reports the damage; 1 plays to the end
    } cases[] = {
        {"empty file", {}, MidiFileReader::kReadError, -1},
        {"not a header", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, MidiFileReader::kBadHeader, -1},
        {"header length 7", wrongLength, MidiFileReader::kBadHeader, -1},
        {"format 2", Header(2, 1, 96), MidiFileReader::kFormat2, -1},
        {"format 3", Header(3, 1, 96), MidiFileReader::kBadHeader, -1},
        {"division 0", Header(1, 1, 0), MidiFileReader::kBadHeader, -1},
        {"header cut short", cutHeader, MidiFileReader::kReadError, -1},
        {"chunk cut in its length", cutChunkHead, MidiFileReader::kReadError, -1},
        {"track longer than the file", longChunk, MidiFileReader::kChunkRefused, -1},
        {"track length 4 GB", hugeChunk, MidiFileReader::kChunkRefused, -1},
        {"header without chunks", Header(0, 0, 96), MidiFileReader::kReadDone, 1},
        {"unknown chunk skipped", unknownChunk, MidiFileReader::kReadDone, 1},
        {"meta longer than the track", SmfFile(0, 96, {{0x00, 0xFF, 0x01, 0x10, 0x41}}), 0, 0},
        {"meta longer than 32766", SmfFile(0, 96, {hugeMeta}), 0, 0},
        {"sysex longer than the track", SmfFile(0, 96, {{0x00, 0xF0, 0x05, 0x01, 0x02}}), 0, 0},
        {"data byte before any status", SmfFile(0, 96, {{0x00, 0x3C, 0x40}}), 0, 0},
        {"message cut by the end", SmfFile(0, 96, {{0x00, 0x90, 0x3C}}), 0, 0},
        {"first delta of five bytes", SmfFile(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}}), 0, 0},
        {"delta cut by the end", SmfFile(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x81}}), 0, 0},
        {"time past int32", SmfFile(0, 96, {lateTrack}), 0, 0},
        {"meta length of five bytes", SmfFile(0, 96, {{0x00, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00}}), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiTrackReader reader;
        EXPECT_EQ(ReadFile(c.file, reader), c.code);
        // Files the reader turns down are not played. Where played is 0 the chunks themselves are
        // intact and the damage lies within a track, so it comes to light only when a cursor
        // decodes the events.
        if (c.played < 0) continue;
        RecordingSink sink;
        EXPECT_EQ(PlayAll(reader, sink), c.played == 1);
        // Damage within a track must still bring an End call, so that a sink can finish its work,
        // with the aborted flag telling it that the track is incomplete.
        EXPECT_EQ(sink.fLines.back(), c.played == 1 ? "end" : "end aborted");
    }
}

TEST(MidiFilterTest, FiltersPassOnWhatTheyKeep) {
    // The base-synth doubling, per channel: what the next sink sees.
    const struct {
        int32_t channel;
        std::vector<std::string> seen;
    } channels[] = {
        {0, {"@0 short 403c90", "@0 short 403c9a"}},
        {4, {"@0 short 403c94", "@0 short 403c9e"}},
        {5, {"@0 short 403c95"}},
        {8, {"@0 short 403c98"}},
        {9, {"@0 short 403c99", "@0 short 403c9f"}},
        {10, {}},
        {15, {}},
    };
    for (const auto& c : channels) {
        SCOPED_TRACE(c.channel);
        RecordingSink sink;
        tavik::MidiBaseSynthFilter filter(&sink);
        // The channel is the low four bits of the status byte. Channel 0 is doubled on 10, 4 on 14
        // and 9 on 15, while 5 and 8 pass once and 10 and 15 are dropped, yet the answer is true
        // for all of them.
        EXPECT_TRUE(filter.ShortMessage(0x403C90 | c.channel));
        EXPECT_EQ(sink.fLines, c.seen);
    }
    {
        // Both calls count: a refused copy makes the message refused.
        RecordingSink sink;
        // The original message is accepted and its copy refused, so the filter must combine both
        // answers. Both still reach the log.
        sink.fAnswersLeft = 1;
        tavik::MidiBaseSynthFilter filter(&sink);
        EXPECT_FALSE(filter.ShortMessage(0x403C90));
        EXPECT_EQ(sink.fLines.size(), 2u);
    }
    {
        const uint8_t data[4] = {0x07, 0xA1, 0x20, 0x00};
        RecordingSink sink;
        tavik::MidiMetaEventFilter metas(&sink);
        // Events enter at the last filter built and go through the meta filter to the sink, so
        // each filter must pass on the kinds it does not judge.
        tavik::MidiSysExMsgFilter sysex(&metas);
        EXPECT_TRUE(sysex.Begin(96));
        EXPECT_TRUE(sysex.SysEx(false, 2, data));
        EXPECT_TRUE(sysex.Meta(0x51, 3, data));
        EXPECT_TRUE(sysex.Meta(0x51, 4, data));
        EXPECT_TRUE(sysex.Meta(0x03, 2, data));
        EXPECT_TRUE(sysex.ShortMessage(0x05C0));
        EXPECT_TRUE(sysex.End(false));
        // Of the meta events only the three-byte tempo is left; the four-byte one and the name are
        // dropped. Dropped events are still answered with true, so a player would go on.
        EXPECT_EQ(sink.fLines, (std::vector<std::string>{"begin 96", "@0 meta 51 07a120", "@0 short 0005c0", "end"}));
        // A filter without a next sink drops everything.
        tavik::MidiSysExMsgFilter alone(nullptr);
        EXPECT_TRUE(alone.ShortMessage(0x403C90));
        EXPECT_TRUE(alone.End(true));
    }
    {
        RecordingSink sink;
        tavik::MidiTimer timer(&sink);
        timer.Begin(96);
        timer.AdvanceTime(96);
        // One quarter note at the default tempo lasts 500 ms, as 96 ticks at 96 per quarter show.
        EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 500.0);
        // 0x0F4240 is 1000000 microseconds, one second per quarter note, which doubles the time of
        // the same 96 ticks.
        const uint8_t second[3] = {0x0F, 0x42, 0x40};
        timer.Meta(0x51, 2, second); // too short: no tempo
        EXPECT_EQ(timer.Tempo(), tavik::MidiTimer::kDefaultTempo);
        timer.Meta(0x51, 3, second);
        EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 1000.0); // the current tempo for all ticks
        EXPECT_EQ(sink.fDeltas, (std::vector<int32_t>{96}));
        // A division of 0 gives no tick length. The timer must report 0 and not divide by it.
        timer.Begin(0);
        timer.AdvanceTime(5);
        EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 0.0);
    }
}

TEST(MidiFilterTest, TheInspectorRecordsTheControlsOfTenChannels) {
    RecordingSink sink;
    tavik::MidiInspector inspector(&sink);
    inspector.Begin(96);
    using I = tavik::MidiInspector;
    // Each message names its channel in its lowest four bits. Rows with usage 0 are either kinds
    // that are not recorded, such as controller 0x40 or both kinds of pressure, or lie on channels
    // 12 and 15, beyond the recorded ten. A note-off counts as use of notes.
    const struct {
        int32_t message;
        int32_t channel;
        uint16_t usage;
    } cases[] = {
        {0x403C90, 0, I::kUsesNotes},          {0x003C81, 1, I::kUsesNotes},
        {0x2000E2, 2, I::kUsesPitchBend},      {0x05C3, 3, I::kUsesProgram},
        {0x4001B4, 4, I::kUsesModulation},     {0x4006B4, 4, I::kUsesDataEntry},
        {0x4007B4, 4, I::kUsesVolume},         {0x400AB4, 4, I::kUsesPan},
        {0x400BB4, 4, I::kUsesExpression},     {0x4026B4, 4, I::kUsesDataEntryFine},
        {0x405BB4, 4, I::kUsesReverb},         {0x405DB4, 4, I::kUsesChorus},
        {0x4064B4, 4, I::kUsesParameterFine},  {0x4065B4, 4, I::kUsesParameter},
        {0x4040B5, 5, 0},                      {0x403CA6, 6, 0},
        {0x40D7, 7, 0},                        {0x403C99, 9, I::kUsesNotes},
        {0x403C9C, 12, 0},                     {0x7FEF, 15, 0},
    };
    uint16_t expected[16] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_TRUE(inspector.ShortMessage(c.message));
        // Usage builds up over messages, so the expectation is combined the same way and earlier
        // bits must survive later messages.
        expected[c.channel] |= c.usage;
        EXPECT_EQ(inspector.Usage(c.channel), expected[c.channel]);
    }
    // Channel 4 received ten different controllers, and this value has exactly ten bits set, so no
    // two of them share a bit.
    EXPECT_EQ(inspector.Usage(4), 0x0FDE);
    EXPECT_EQ(sink.fLines, (std::vector<std::string>{"begin 96"})); // nothing passed on
    inspector.Begin(96);
    // Begin must clear the record, or the usage of one song would be carried over into the next.
    EXPECT_EQ(inspector.Usage(0), 0);
}

} // namespace
