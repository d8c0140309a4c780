// The film file: its tables read alike in both byte orders from files made
// by hand from the layout, the file's own writer writes exactly that layout,
// and damaged files are refused with their error.

#include "zibs/films/FilmDecoder.h"
#include "zibs/films/FilmFile.h"
#include "zibs/tests/FilmFixture.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zibs {
namespace {

using filmfixture::FilmFolder;
using filmfixture::HandFilm;
using filmfixture::HandFilmFile;
using filmfixture::HandPalette;

// Each index gives a number whose four bytes mostly differ, so swapped bytes or a wrong entry show
// up in a comparison. For c = 9 the product is 0x09121B24, and the seed 0xA5000000 turns it into
// 0xAC121B24. Large indexes wrap around in 32 bits, which is well defined for unsigned numbers.
HandPalette Palette(uint32_t seed) {
    HandPalette palette(256);
    for (uint32_t c = 0; c < 256; ++c) palette[c] = (c * 0x01020304u) ^ seed;
    return palette;
}

// Three films: an 8-bit one with palette 1, a track gap and every flag bit
// in use; a 32-bit one with palette use 1 and no first track; an empty one.
std::vector<HandFilm> ThreeFilms() {
    HandFilm a;
    a.fName = "opening";
    // Bit 0 marks an 8-bit film, bits 1 and 2 hold the transparency mode and bits 3 to 5 the flag
    // field. Here 1 + 4 + 40 = 45, read back as eight-bit, mode 2 and field 5.
    a.fFrameFlags = 1 | (2 << 1) | (5 << 3);
    // The byte holds the use and the palette index together: from 2 upwards the use is 2 and the
    // index is the byte minus 2, so 3 means use 2 with palette 1.
    a.fPaletteUse = 3;
    a.fLeft = -5;
    a.fTop = 10;
    a.fRight = 300;
    a.fBottom = 200;
    // Bit 0x40 marks a track as present, the low two bits are the rate code, 4 is sixteen-bit, 8
    // is stereo and 16 is compressed. This byte is a 22050 Hz sixteen-bit mono track, the next one
    // a 44100 Hz compressed stereo track.
    a.fTracks[0] = 0x40 | 1 | 4;
    a.fTracks[1] = 0x40 | 2 | 8 | 16;
    a.fTracks[2] = 0x00 | 3;
    a.fTracks[3] = 0x40;
    a.fLeadTime = 250;
    a.fExtraBytes = -12;
    a.fDataRate = 300;
    a.fChunks = {0xF7, 0x89, 0x00, 0x07, 0, 0, 0, 0};
    HandFilm b;
    b.fName = "second";
    b.fPaletteUse = 1;
    b.fRight = 64;
    b.fBottom = 48;
    b.fTracks[1] = 0x40;
    b.fTracks[2] = 0x40;
    b.fLeadTime = -1;
    // Too large for 16 bits, so a reader that took this field for a short one would fail here.
    b.fExtraBytes = 70000;
    b.fDataRate = 32767;
    b.fChunks = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    HandFilm c;
    c.fName = "empty";
    return {a, b, c};
}

class FilmFileTest : public ::testing::Test {
protected:
    // The error state is shared by the whole program, and several tests end with an error set on
    // purpose; clearing it keeps that error out of the next test.
    void TearDown() override { AFErrorState::Clear(); }

    // Opens the bytes as a film file; the error code when it is refused.
    bool Open(MMFilmResourceFile& file, const std::vector<uint8_t>& bytes, const std::string& name = "film.mmf") {
        // The default name is overwritten on each call, so a test with many cases needs one name
        // only. Clearing the error after the write means that a code found afterwards comes from
        // this Open.
        fFolder.Write(name, bytes);
        AFErrorState::Clear();
        return file.Open(fFolder.Directory(), name.c_str(), true, false);
    }

    FilmFolder fFolder;
};

TEST_F(FilmFileTest, BothByteOrdersReadTheSameTables) {
    const std::vector<HandPalette> palettes = {Palette(0x11), Palette(0xA5000000)};
    MMFilmResourceFile little;
    MMFilmResourceFile big;
    ASSERT_TRUE(Open(little, HandFilmFile(false, 77, ThreeFilms(), palettes), "II.mmf"));
    ASSERT_TRUE(Open(big, HandFilmFile(true, 77, ThreeFilms(), palettes), "MM.mmf"));

    // Both files are held against the same literal values rather than just against each other, so
    // a mistake made alike in both byte orders is still found.
    for (MMFilmResourceFile* file : {&little, &big}) {
        SCOPED_TRACE(file == &little ? "II" : "MM");
        EXPECT_EQ(file->FileNumber(), 77);
        ASSERT_EQ(file->EntryCount(), 3);
        EXPECT_STREQ(file->SubfileName(0), "opening");
        EXPECT_TRUE(file->IsEightBit(0));
        EXPECT_EQ(file->TransparencyMode(0), 2);
        EXPECT_EQ(file->FlagField(0), 5);
        EXPECT_EQ(file->PaletteUse(0), 2);
        EXPECT_EQ(file->PaletteIndex(0), 1);
        // The layout packs each corner into one 32-bit number with the vertical value in the upper
        // half: top 10 and left -5 make 0x000AFFFB. The two halves therefore trade places between
        // the byte orders, and the left edge must be sign-extended.
        EXPECT_EQ(file->Box(0), UUBox(-5, 10, 300, 200));
        // The third track byte lacks bit 6: counting stops there.
        EXPECT_EQ(file->TrackCount(0), 2);
        EXPECT_EQ(file->TrackRate(0, 0), 22050);
        EXPECT_TRUE(file->TrackIsSixteenBit(0, 0));
        EXPECT_FALSE(file->TrackIsStereo(0, 0));
        EXPECT_EQ(file->TrackRate(0, 1), 44100);
        EXPECT_TRUE(file->TrackIsStereo(0, 1));
        EXPECT_TRUE(file->TrackIsCompressed(0, 1));
        // The track getters take the slot's byte as it stands, even past TrackCount: slot 2 holds
        // 0x03, with no present bit.
        EXPECT_EQ(file->TrackRate(0, 2), 11025); // rate code 3
        EXPECT_EQ(file->LeadTime(0), 250);
        EXPECT_EQ(file->ExtraBytes(0), -12);
        EXPECT_EQ(file->DataRate(0), 300);

        EXPECT_FALSE(file->IsEightBit(1));
        EXPECT_EQ(file->TransparencyMode(1), 0);
        EXPECT_EQ(file->PaletteUse(1), 1);
        EXPECT_EQ(file->PaletteIndex(1), -1);
        EXPECT_EQ(file->Box(1), UUBox(0, 0, 64, 48));
        // No first track: none, whatever the later bytes say.
        EXPECT_EQ(file->TrackCount(1), 0);
        EXPECT_EQ(file->LeadTime(1), -1);
        EXPECT_EQ(file->ExtraBytes(1), 70000);
        EXPECT_EQ(file->DataRate(1), 32767);
        EXPECT_EQ(file->PaletteUse(2), 0);
        EXPECT_EQ(file->PaletteIndex(2), -1);
        // An entry's size is the distance to the next offset, so an empty film has two equal
        // offsets. That is why the table holds one offset more than there are films.
        EXPECT_EQ(file->EntrySize(2), 0);

        // Outside the tables.
        EXPECT_EQ(file->Box(3), UUBox(0, 0, 0, 0));
        EXPECT_EQ(file->TrackCount(-1), 0);
        EXPECT_EQ(file->Palette(2), nullptr);

        ASSERT_EQ(file->PaletteCount(), 2);
        // Blue in the lowest byte of the number, in both files.
        const MMPalette256* p = file->Palette(1);
        ASSERT_NE(p, nullptr);
        // Palette(0xA5000000)[9] is 0xAC121B24, so blue is 0x24, green 0x1B, red 0x12 and the
        // spare byte 0xAC.
        const uint32_t colour = Palette(0xA5000000)[9];
        EXPECT_EQ(p->fEntries[9].fBlue, colour & 0xFF);
        EXPECT_EQ(p->fEntries[9].fGreen, (colour >> 8) & 0xFF);
        EXPECT_EQ(p->fEntries[9].fRed, (colour >> 16) & 0xFF);
        EXPECT_EQ(p->fEntries[9].fSpare, colour >> 24);
    }
    // The chunk streams are the same bytes in both.
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(little.EntrySize(i), big.EntrySize(i));
        // The extra byte keeps the vectors from being empty for the third film, whose size is 0,
        // so data() still points at real storage. Both extra bytes stay 0 and do not disturb the
        // comparison.
        std::vector<uint8_t> a(static_cast<size_t>(little.EntrySize(i)) + 1);
        std::vector<uint8_t> b(a.size());
        little.Stream().Seek(static_cast<int32_t>(little.EntryOffset(i)), kUUSeekBegin);
        big.Stream().Seek(static_cast<int32_t>(big.EntryOffset(i)), kUUSeekBegin);
        ASSERT_TRUE(little.Stream().ReadBytes(a.data(), little.EntrySize(i)));
        ASSERT_TRUE(big.Stream().ReadBytes(b.data(), big.EntrySize(i)));
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(std::memcmp(little.Palette(0), big.Palette(0), sizeof(MMPalette256)), 0);
}

TEST_F(FilmFileTest, NoPalettesLeaveTheTableEmpty) {
    MMFilmResourceFile file;
    ASSERT_TRUE(Open(file, HandFilmFile(true, 1, ThreeFilms(), {})));
    EXPECT_EQ(file.PaletteCount(), 0);
    // Palette use 3 names palette 1, which the file lacks.
    EXPECT_EQ(file.Palette(file.PaletteIndex(0)), nullptr);
}

// The file's own writer writes the layout as the hand-made file does, in
// both byte orders (the checksum aside, which the hand-made file leaves 0).
TEST_F(FilmFileTest, WriterWritesTheLayoutInBothOrders) {
    std::vector<HandFilm> hand = ThreeFilms();
    hand[0].fTracks[2] = 0; // the writer's tracks come from a count
    hand[0].fTracks[3] = 0;
    // The description below collects present tracks into a list without gaps. Left in place, these
    // two would move from slots 1 and 2 to slots 0 and 1, and the written bytes would differ from
    // the hand-made ones.
    hand[1].fTracks[1] = hand[1].fTracks[2] = 0;
    std::vector<FilmEntryDescription> films(3);
    for (size_t i = 0; i < 3; ++i) {
        const HandFilm& h = hand[i];
        FilmEntryDescription& d = films[i];
        d.fName = h.fName;
        d.fEightBit = (h.fFrameFlags & 1) != 0;
        d.fTransparencyMode = (h.fFrameFlags >> 1) & 3;
        d.fFlagField = (h.fFrameFlags >> 3) & 7;
        d.fPaletteUse = h.fPaletteUse >= 2 ? 2 : h.fPaletteUse;
        // For uses 0 and 1 this gives -2 and -1. The byte comparison below then also checks that
        // the writer stores the plain use and lets such an index have no effect.
        d.fPaletteIndex = h.fPaletteUse - 2;
        d.fBox = UUBox(h.fLeft, h.fTop, h.fRight, h.fBottom);
        for (uint8_t t : h.fTracks) {
            if (t & 0x40) d.fTracks.push_back(t);
        }
        d.fLeadTime = h.fLeadTime;
        d.fExtraBytes = h.fExtraBytes;
        d.fDataRate = h.fDataRate;
        d.fChunks = h.fChunks;
    }
    std::vector<MMPalette256> palettes(2);
    const std::vector<HandPalette> handPalettes = {Palette(3), Palette(0x80808080)};
    // The numbers are copied just as the machine holds them. MMPalette256 must not be larger than
    // the 256 * 4 = 1024 bytes of a HandPalette, or the copy would read past its end.
    for (size_t k = 0; k < 2; ++k) std::memcpy(&palettes[k], handPalettes[k].data(), sizeof(MMPalette256));

    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const char* name = bigEndian ? "written-MM.mmf" : "written-II.mmf";
        // File number 300 is 0x012C, with two different bytes that are both non-zero, so a wrong
        // byte order in that field cannot go unseen.
        ASSERT_TRUE(MMWriteFilmFile(fFolder.Directory(), name, 300, films, palettes, bigEndian));
        std::vector<uint8_t> written = fFolder.Read(name);
        std::vector<uint8_t> expected = HandFilmFile(bigEndian, 300, hand, handPalettes);
        ASSERT_EQ(written.size(), expected.size());
        // The checksum lies behind the 16-byte kind, the 2-byte order mark and the 2-byte version:
        // 16 + 2 + 2 = 20. Just the copy in memory is zeroed; the file opened below keeps the
        // checksum that was written.
        std::memset(&written[20], 0, 4);
        EXPECT_EQ(written, expected);
        MMFilmResourceFile file;
        ASSERT_TRUE(file.Open(fFolder.Directory(), name, true, true)) << AFErrorState::Code();
        EXPECT_EQ(file.TrackCount(0), 2);
    }
}

TEST_F(FilmFileTest, DamagedFilesAreRefused) {
    const std::vector<HandPalette> onePalette = {Palette(1)};
    const std::vector<uint8_t> good = HandFilmFile(false, 5, ThreeFilms(), onePalette);
    // The film tables start behind the common and named headers.
    const size_t tables = 36 + 4 * 4 + 2 + 36 * 3;
    // Behind the 2-byte version each film takes 1 + 1 + 8 + 4 + 2 + 4 + 2 = 22 bytes over the
    // seven tables, so the palette count lies at 162 + 2 + 66 = 230. A change of the layout must
    // be followed in both sums.
    const size_t paletteCount = tables + 2 + 22 * 3;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t step;
    };
    // Overwrites bytes in a copy of the good file and leaves its size alone. The patch must fit
    // inside the file, since std::copy does not make the vector grow.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> bytes = good;
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    auto cut = [&](size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // Inside this lambda paletteCount is the count to be written, and hides the outer constant of
    // that name, which is an offset.
    const auto hand = [&](int16_t version, uint16_t marker, int32_t paletteCount) {
        return HandFilmFile(false, 5, ThreeFilms(), onePalette, version, marker, paletteCount);
    };
    const int32_t actual = filmfixture::kActualCount;
    // Each case spoils one thing in a file of 1275 bytes, whose first entry starts at 1256. The
    // offsets begin at 36, so 36 + 12 is the last of the four, and 65535 points far past the end.
    // A first entry at 162 + 4 = 166 would lie inside the tables. The cut at 227 falls within the
    // data rates, the one at 330 is 98 bytes into the palette, and 40 palettes would need 40960
    // bytes.
    const std::vector<Case> cases = {
        {"another kind", patched(0, {'Z', 'U', 'R', 'O', ' ', 'S'}), kMMStepBadHeader},
        {"a bad byte-order mark", patched(16, {'I', 'M'}), kMMStepBadHeader},
        {"container version 3", patched(18, {3, 0}), kMMStepBadHeader},
        {"a named-subfile marker not 0", hand(5, 1, actual), kMMStepBadVersionNumber},
        {"film version 4", hand(4, 0, actual), kMMStepBadVersionNumber},
        {"a negative palette count", hand(5, 0, -1), kMMStepBadRead},
        {"more palettes than the file holds", hand(5, 0, 40), kMMStepBadRead},
        {"the first entry inside the film tables",
         patched(36, {static_cast<uint8_t>(tables + 4), static_cast<uint8_t>((tables + 4) >> 8), 0, 0}),
         kMMStepBadHeader},
        {"the file ends in the version", cut(tables + 1), kMMStepBadRead},
        {"the file ends in the tables", cut(paletteCount - 3), kMMStepBadRead},
        {"the file ends in the palettes", cut(paletteCount + 100), kMMStepBadRead},
        {"an entry count of 65535", patched(34, {0xFF, 0xFF}), kMMStepBadRead},
        {"the last offset beyond the file", patched(36 + 12, {0xFF, 0xFF, 0, 0}), kMMStepBadRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MMFilmResourceFile file;
        EXPECT_FALSE(Open(file, c.bytes));
        // The code is the film base plus the step that failed, so a file refused for another
        // reason than the intended one fails the test, unless both reasons share a step.
        EXPECT_EQ(AFErrorState::Code(), kFilmErrorBase + c.step);
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(FilmFileTest, SettersRefuseBadIndexes) {
    ASSERT_TRUE(MMWriteFilmFile(fFolder.Directory(), "one.mmf", 2, std::vector<FilmEntryDescription>(1), {}, false));
    MMFilmResourceFile file;
    ASSERT_TRUE(file.Open(fFolder.Directory(), "one.mmf", true, false));
    EXPECT_FALSE(file.SetLeadTime(1, 5));
    EXPECT_FALSE(file.SetTrackRate(0, 4, 1));
    EXPECT_FALSE(file.SetPalette(0, MMPalette256{}));
    // Stored as index + 2, palette 254 would need the value 256, one more than the use byte can
    // hold.
    EXPECT_FALSE(file.SetPaletteUse(0, 2, 254));
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    AFErrorState::Clear();
    // Unknown indexes are refused even on a file being written.
    std::vector<FilmEntryDescription> films(1);
    // The layout has four track bytes per film, so a fifth track has no place. The writer must
    // refuse the list rather than shorten it, and must leave no file behind.
    films[0].fTracks = {0x40, 0x40, 0x40, 0x40, 0x40};
    EXPECT_FALSE(MMWriteFilmFile(fFolder.Directory(), "five.mmf", 2, films, {}, false));
    EXPECT_FALSE(std::filesystem::exists(fFolder.Path() + "five.mmf"));
}

// Counts the frames and the sound of a whole chunk stream.
class CountingDecoder : public FilmChunkDecoder {
public:
    void FrameTime(int32_t) override { ++fFrames; }
    void EndOfFilm() override { fEnded = true; }
    // The override has to pass over the sound bytes itself, or the next chunk would be read from
    // the middle of them.
    void SoundData(uint32_t length) override {
        fSoundBytes += length;
        Skip(length);
    }
    // Starts at 1 because FrameTime is counted between pictures: n calls give n + 1 frames.
    int fFrames = 1;
    bool fEnded = false;
    uint32_t fSoundBytes = 0;
};

// The disc's sample films (tools/zibs-film-pack): the intro and one film per
// pick-a-project group, the same in both byte orders, each a whole chunk
// stream of animated frames with sound.
TEST_F(FilmFileTest, SampleFilmsReadTheSameInBothOrders) {
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    ASSERT_TRUE(std::filesystem::exists(folder + "ZibsIntr.MMF")) << "build the target disc first";
    MMFilmResourceFile little;
    MMFilmResourceFile big;
    ASSERT_TRUE(little.Open(UUDirectory(folder.c_str()), "ZibsIntr.MMF", true, true));
    ASSERT_TRUE(big.Open(UUDirectory(folder.c_str()), "ZibsIntr-MM.MMF", true, true));
    ASSERT_EQ(little.EntryCount(), 8);
    ASSERT_EQ(big.EntryCount(), 8);
    EXPECT_EQ(little.FileNumber(), 0);
    EXPECT_STREQ(little.SubfileName(0), "intro");
    EXPECT_EQ(little.Box(0), UUBox(0, 0, 640, 480));
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            // Entries 1 to 7 are named pap-group-11 to pap-group-17.
            EXPECT_EQ(std::string(little.SubfileName(i)), "pap-group-" + std::to_string(10 + i));
        }
        EXPECT_STREQ(little.SubfileName(i), big.SubfileName(i));
        EXPECT_EQ(little.Box(i), big.Box(i));
        EXPECT_EQ(little.IsEightBit(i), big.IsEightBit(i));
        EXPECT_EQ(little.TrackCount(i), 1);
        EXPECT_EQ(big.TrackCount(i), 1);
        EXPECT_EQ(little.TrackFlags(i, 0), big.TrackFlags(i, 0));
        EXPECT_EQ(little.LeadTime(i), big.LeadTime(i));
        EXPECT_EQ(little.DataRate(i), big.DataRate(i));
        EXPECT_GT(little.DataRate(i), 0);
        ASSERT_EQ(little.EntrySize(i), big.EntrySize(i));
        std::vector<uint8_t> a(static_cast<size_t>(little.EntrySize(i)));
        std::vector<uint8_t> b(a.size());
        little.Stream().Seek(static_cast<int32_t>(little.EntryOffset(i)), kUUSeekBegin);
        big.Stream().Seek(static_cast<int32_t>(big.EntryOffset(i)), kUUSeekBegin);
        ASSERT_TRUE(little.Stream().ReadBytes(a.data(), static_cast<int32_t>(a.size())));
        ASSERT_TRUE(big.Stream().ReadBytes(b.data(), static_cast<int32_t>(b.size())));
        // Must stop the test on a difference, because from here on just the little-endian file's
        // bytes are decoded and stand for both.
        ASSERT_EQ(a, b);

        const UUBox box = little.Box(i);
        // The decoder draws at 32 bits whatever the film's own depth, so the buffer is sized for
        // 32 as well. Frame and input are declared before the decoder and so outlive it.
        std::vector<uint8_t> frame(static_cast<size_t>(FilmRowBytes(box.fRight - box.fLeft, 32)) *
                                   static_cast<size_t>(box.fBottom - box.fTop));
        UUBufferedInputFromMemory input(a.data(), static_cast<int32_t>(a.size()), false);
        CountingDecoder decoder;
        decoder.SetInput(&input);
        decoder.SetFrame(frame.data(), box, 32);
        std::vector<uint8_t> first;
        // The limit of 1000 chunks ends the loop for a stream whose end is not reached; the check
        // of fEnded below then fails instead of the test hanging.
        for (int step = 0; step < 1000 && !decoder.fEnded; ++step) {
            decoder.ProcessChunk();
            // Keeps the picture as it stands after the first chunk. The frame buffer is not empty,
            // so the copy is made once.
            if (first.empty()) first = frame;
        }
        EXPECT_TRUE(decoder.fEnded);
        EXPECT_FALSE(decoder.IsDamaged());
        EXPECT_GT(decoder.fFrames, 10);
        EXPECT_GT(decoder.fSoundBytes, 1000u);
        // Animated: the last frame is not the first.
        EXPECT_NE(frame, first);
    }
}

} // namespace
} // namespace zibs
