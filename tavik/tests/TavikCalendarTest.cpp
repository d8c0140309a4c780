// Edition Tavik's calendar and calendar heading: their project packets
// against hand-made bytes, short and damaged packets, the setters and the
// diary's next-day flag, a month drawn through the calendar engine and a
// heading fitted to its screen width (written as PNG files into
// <build>/tavik/calendar/ to look at), and the viewer packets.

#include "tavik/pages/CalTextAsset.h"

#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/CalendarNames.h"

#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMScriptTable.h"

#include <stdlib.h>

#include <filesystem>

#include <cstring>

namespace tavik {
namespace {

// Copies the written bytes out of the stream, so that they can be compared with hand-made packets
// and read at offsets by I32 and I16.
std::vector<uint8_t> StreamBytes(const FSGrowableMemory& memory) {
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

// Lays the font out as the packets hold it: the face with its field size of 128, then size class,
// bold, italic and underline in that order. The reading tests depend on this order; swapping two
// flags would still build a packet of the right length.
Bytes FontChoice(const std::string& face, int32_t size, int32_t bold, int32_t italic, int32_t underline) {
    Bytes b;
    b.Text(face, 128).L(size).L(bold).L(italic).L(underline);
    return b;
}

// Uses memcpy because the offsets asked for, such as 18, 22 and 30, are not multiples of four, and
// reading an int32_t through a misaligned pointer is undefined. The caller must know that four
// bytes exist from the offset on.
int32_t I32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}
// Joins the low byte first, whatever the host's byte order. The year 2026 is stored as 234 and 7,
// and 234 + 7 * 256 gives 2026 back. The cast turns values above 32767 negative.
int16_t I16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Makes both packet types known to BasePacket before a test runs. ReadAs depends on this, because
// BasePacket::Create picks the class by the code in the bytes.
class TavikCalendarTest : public PageAssetTest {
protected:
    void SetUp() override {
        CalAsset::Register();
        CalTextAsset::Register();
    }
    void TearDown() override {
        // The makers are registered with the class and not with a test, so they are taken out
        // again to leave no trace for tests of other fixtures.
        BasePacket::RegisterMaker(zibs::kCalAssetCode, nullptr);
        BasePacket::RegisterMaker(zibs::kCalTextAssetCode, nullptr);
    }

    // Reads one packet and gives it back as the wanted type. The result is null both when Create
    // refuses the bytes and when the packet turns out to be of another type, so a refusal test
    // accepts either. The bytes are taken by value, which gives the stream a buffer of its own for
    // the whole read.
    template <class T>
    static std::unique_ptr<T> ReadAs(std::vector<uint8_t> bytes) {
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
        return std::unique_ptr<T>(dynamic_cast<T*>(packet.release()));
    }
};

TEST_F(TavikCalendarTest, PacketsReadFromHandMadeBytesAndAreWrittenBackTheSame) {
    Bytes calendarHeader;
    // The header order is month, year, colour, font. The bold flag is 5 on purpose: a reader that
    // reduced flags to 0 or 1 would fail both the check of the flag and the comparison of the
    // bytes.
    calendarHeader.S(2).S(2026).S(kTestRed).Add(FontChoice("Serif", 3, 5, 0, 1));
    const Bytes calendar = Chunk(11, calendarHeader, AssetPart(6, kCalAssetType));
    std::unique_ptr<CalAsset> cal = ReadAs<CalAsset>(calendar.b);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Month(), 2);
    EXPECT_EQ(cal->Year(), 2026);
    EXPECT_EQ(cal->Color(), kTestRed);
    EXPECT_EQ(cal->Font().Face(), "Serif");
    EXPECT_EQ(cal->Font().sizeClass, 3);
    EXPECT_EQ(cal->Font().bold, 5) << "flags read back as stored";
    EXPECT_EQ(cal->Font().underline, 1);
    EXPECT_EQ(cal->Role(), 6);
    FSGrowableMemory out(0, 512);
    // Write returns the length of the whole chunk, asset part included.
    EXPECT_EQ(cal->Write(out), calendar.Size());
    EXPECT_EQ(StreamBytes(out), calendar.b);

    Bytes headingHeader;
    // A heading packet starts with the day, which a calendar packet lacks; month, year, colour and
    // font then follow in the same order.
    headingHeader.S(14).S(2).S(2026).S(230).Add(FontChoice("Sans", 4, 0, 1, 0));
    const Bytes heading = Chunk(15, headingHeader, AssetPart(7, kCalTextAssetType));
    std::unique_ptr<CalTextAsset> text = ReadAs<CalTextAsset>(heading.b);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Day(), 14);
    EXPECT_EQ(text->Month(), 2);
    EXPECT_EQ(text->Year(), 2026);
    EXPECT_EQ(text->Color(), 230);
    EXPECT_EQ(text->Font().Face(), "Sans");
    EXPECT_EQ(text->Font().italic, 1);
    FSGrowableMemory out2(0, 512);
    EXPECT_EQ(text->Write(out2), heading.Size());
    EXPECT_EQ(StreamBytes(out2), heading.b);
}

TEST_F(TavikCalendarTest, ShortHeadersKeepTheirDefaultsAndDamagedPacketsAreRefused) {
    Bytes shortHeader;
    // The header ends cleanly after the year. Ending between two values is allowed, and what was
    // not read stays zero or empty, unlike the cuts inside a value further down.
    shortHeader.S(3).S(2027);
    std::unique_ptr<CalAsset> cal = ReadAs<CalAsset>(Chunk(11, shortHeader, AssetPart(6, kCalAssetType)).b);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Month(), 3);
    EXPECT_EQ(cal->Year(), 2027);
    EXPECT_EQ(cal->Color(), 0);
    EXPECT_EQ(cal->Font().Face(), "");
    EXPECT_EQ(cal->Font().sizeClass, 0);
    Bytes shortText;
    shortText.S(9);
    std::unique_ptr<CalTextAsset> text =
        ReadAs<CalTextAsset>(Chunk(15, shortText, AssetPart(7, kCalTextAssetType)).b);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Day(), 9);
    EXPECT_EQ(text->Month(), 0);

    Bytes cutShort;
    cutShort.S(2).S(2026);
    // One lone byte stands where the two-byte colour should be, so the header ends in the middle
    // of a value.
    cutShort.b.push_back(7);
    Bytes cutFont;
    // The face is complete, but the size class has just the two bytes of a short where FontChoice
    // writes a long.
    cutFont.S(2).S(2026).S(10).Text("Serif", 128).S(3);
    Bytes good;
    good.S(2).S(2026).S(10).Add(FontChoice("Serif", 2, 0, 0, 0));
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header cut inside a value", Chunk(11, cutShort, AssetPart(6, kCalAssetType))},
        {"header cut inside the font choice", Chunk(11, cutFont, AssetPart(6, kCalAssetType))},
        {"asset part of the calendar text", Chunk(11, good, AssetPart(6, kCalTextAssetType))},
        {"no asset part", Chunk(11, good)},
        {"role outside the page", Chunk(11, good, AssetPart(12, kCalAssetType))},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAs<CalAsset>(c.bytes.b), nullptr) << c.what;
    // The undamaged header with a matching asset part is accepted. This shows that the cases built
    // on the same header were refused for their asset part and not for the header.
    EXPECT_NE(ReadAs<CalAsset>(Chunk(11, good, AssetPart(6, kCalAssetType)).b), nullptr);
    // A heading packet is not a calendar.
    EXPECT_EQ(ReadAs<CalAsset>(Chunk(15, good, AssetPart(6, kCalAssetType)).b), nullptr);
}

TEST_F(TavikCalendarTest, SettersAndTheDiarysNextDayFlag) {
    CalTextAsset plain;
    EXPECT_EQ(plain.Color(), CalTextAsset::kDefaultColor);
    EXPECT_FALSE(plain.NextDay());
    // The face field has 128 places including the terminator, so 200 characters are cut to 127.
    plain.SetFaceName(std::string(200, 'x'));
    EXPECT_EQ(plain.Font().Face().size(), 127u);
    // ToggleStyle returns the new state of the style: 1 after the first call, 0 after the second.
    EXPECT_EQ(plain.ToggleStyle(2), 1);
    EXPECT_EQ(plain.ToggleStyle(2), 0);
    plain.ToggleStyle(1);
    // Style 0 is plain: it clears what the call before it switched on and answers 0 itself.
    EXPECT_EQ(plain.ToggleStyle(0), 0);
    EXPECT_EQ(plain.Font().bold, 0);

    // The project kind must be set before the heading is made, because the new heading already has
    // the diary's colour and the flag switched on.
    fQueries.kind = kDiaryProjectKind;
    CalTextAsset diary;
    EXPECT_EQ(diary.Color(), CalTextAsset::kDiaryColor);
    EXPECT_TRUE(diary.NextDay());
    // The heading takes month, year, day, so this is 31 December 2026.
    diary.SetDate(12, 2026, 31);
    EXPECT_TRUE(diary.NextDay());
    // The year found must start four characters before the end, so it has to close the text as
    // well as be the right one.
    EXPECT_EQ(diary.HeadingText(true, true).find("2027"), diary.HeadingText(true, true).size() - 4)
        << "the day after 31 December is in the next year";
    // Pictures of a diary's pages alternate between the two days.
    std::unique_ptr<MMArtist> artist = Artist(100, 40);
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(diary.Box());
    mapping.SetDestinationBox(zibs::Box(0, 0, 100, 40));
    diary.DrawToArtist(*artist, mapping, false);
    // Drawing changes the object: the flag goes from true to false with the first picture and back
    // with the second. An extra drawing in between would turn both expectations round.
    EXPECT_FALSE(diary.NextDay());
    diary.DrawToArtist(*artist, mapping, false);
    EXPECT_TRUE(diary.NextDay());
    fQueries.kind = 5;
    diary.SetColor(3);
    EXPECT_FALSE(diary.NextDay());

    CalAsset cal;
    // Unlike the heading, the calendar takes day, month, year. The arguments are all plain
    // integers, so the compiler does not notice when the two orders are mixed up.
    cal.SetDate(17, 2, 2026);
    EXPECT_EQ(cal.Month(), 2);
    EXPECT_EQ(cal.Year(), 2026);
    const std::string face = cal.Font().Face();
    cal.SetFaceName("");
    EXPECT_EQ(cal.Font().Face(), face) << "an empty name changes nothing";
}

TEST_F(TavikCalendarTest, DefaultFacesAndNamesComeFromTheCalendarNamesLeaf) {
    EXPECT_EQ(CalendarNamesText(kHeadingFaceTag), "") << "no script file";
    char pattern[] = "/tmp/tavik-calendar-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, which is why the pattern is a writable
    // array and not a pointer to a literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/";
    UUDirectory folder;
    ASSERT_TRUE(folder.Set(path.c_str()));
    // The names leaf: rows of tags 0 and 1 (the faces), 2 (January), 4
    // (March) and 14 (Sunday) reference string lists; the other names are
    // missing.
    const std::vector<std::pair<uint16_t, std::string>> texts = {
        {0, "Grid Face"}, {1, "Heading Face"}, {2, "Primo"}, {4, "Terzo"}, {14, "Solday"}};
    std::vector<uint8_t> rows;
    // An entry is found by its index. The ones before the leaf stay empty, the leaf sits at its
    // own number and the five texts follow directly, so text i has the index kCalendarNamesLeaf +
    // 1 + i.
    std::vector<std::vector<uint8_t>> entries(kCalendarNamesLeaf + 1 + texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // A row is five 16-bit values: the tag, the index of the text entry and three zeros.
        PutU16(rows, texts[i].first);
        PutU16(rows, static_cast<uint16_t>(kCalendarNamesLeaf + 1 + i));
        for (int n = 0; n < 3; ++n) PutU16(rows, 0);
        entries[kCalendarNamesLeaf + 1 + i] = BuildScriptText(texts[i].second);
    }
    entries[kCalendarNamesLeaf] = BuildScriptEntry(10, rows, std::string());
    ASSERT_TRUE(WriteFirstGenFile(folder, "gvt.mms", kFirstGenScriptKind, 0, entries));
    ASSERT_TRUE(MMScriptLoader::Open(folder, "gvt.mms"));
    // The objects are made after the script file was opened, because a new object takes its
    // default face at construction.
    EXPECT_EQ(CalAsset().Font().Face(), "Grid Face");
    EXPECT_EQ(CalTextAsset().Font().Face(), "Heading Face");
    // The program's names: what the leaf names, empty for the rest.
    loadCalendarNames();
    const zibs::CalendarNames& names = zibs::TheCalendarNames();
    // Months count from 1 and start at tag 2, so March, month 3, is tag 4. Weekdays count from 0
    // and start at tag 14 with Sunday.
    EXPECT_STREQ(names.MonthName(1), "Primo");
    EXPECT_STREQ(names.MonthName(2), "");
    EXPECT_STREQ(names.MonthName(3), "Terzo");
    EXPECT_STREQ(names.WeekdayName(0), "Solday");
    EXPECT_STREQ(names.WeekdayName(1), "");
    EXPECT_EQ(names.HeadingFace(), "Heading Face");
    CalTextAsset heading;
    heading.SetDate(3, 2027, 1);
    EXPECT_NE(heading.HeadingText(false, false).find("Terzo"), std::string::npos) << heading.HeadingText(false, false);
    // The names are shared by the whole program. They are emptied again because the test that
    // draws a month expects no weekday names.
    zibs::TheCalendarNames() = zibs::CalendarNames();
    // The script file is closed before its folder is removed.
    MMScriptLoader::CloseAll();
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

TEST_F(TavikCalendarTest, AMonthIsDrawnThroughTheCalendarEngine) {
    // 1400 x 1000 units (300 an inch) onto 280 x 200 pixels.
    fQueries.unitsPerInch = 300;
    CalAsset cal;
    // Centre and size together put the calendar's box at 0, 0 to 1400, 1000, so five units fall on
    // one pixel in both directions.
    cal.SetCentre(700, 500);
    cal.SetSize(1400, 1000);
    cal.SetColor(kTestRed);
    cal.SetFaceName(fFace);
    const struct {
        int16_t month;
        int16_t firstColumn;
        const char* file;
    } months[] = {{2, 0, "february-2026.png"}, {1, 4, "january-2026.png"}};
    // Columns start with Sunday. 1 February 2026 is a Sunday, column 0, and 1 January 2026 is a
    // Thursday, column 4, so both a month without leading blanks and one with four are drawn.
    for (const auto& m : months) {
        cal.SetDate(1, m.month, 2026);
        std::unique_ptr<MMArtist> artist = Artist(280, 200);
        ASSERT_NE(artist, nullptr);
        EXPECT_TRUE(cal.DrawFitted(*artist));
        WriteArtistPng(*artist, OutputFolder("calendar") + m.file);
        // This second engine draws nothing here; it tells where rows and days lie. Its box, month
        // and year must match the picture's, or the pixel checks below look in the wrong places.
        CalendarDrawingEngine engine(UUBox(0, 0, 280, 200), m.month, 2026, 0, false, &zibs::TheCalendarNames());
        EXPECT_EQ(engine.FirstColumn(), m.firstColumn) << m.file;
        // The grid is black; the day numbers are red, day 1 in its column.
        EXPECT_GT(Marked(*artist, artist->Bounds(), kTestWhite), 0);
        int32_t black = 0;
        // Adds 1 for each black pixel along the line at the top of row 1. More than 200 of 280
        // must be black, which leaves room for margins but not for a missing line.
        for (int32_t x = 0; x < 280; ++x) black += Pixel(*artist, x, engine.RowY(1)) == kTestBlack;
        EXPECT_GT(black, 200) << m.file;
        auto red = [&](const UUBox& box) {
            int32_t n = 0;
            for (int32_t y = box.fTop; y < box.fBottom; ++y) {
                for (int32_t x = box.fLeft; x < box.fRight; ++x) n += Pixel(*artist, x, y) == kTestRed;
            }
            return n;
        };
        EXPECT_GT(red(engine.DayBox(1)), 0) << m.file;
        // Day 28 exists in every month, so the same check serves January and February.
        EXPECT_GT(red(engine.DayBox(28)), 0) << m.file;
        // January alone gets here; its column 0 has no day in the first week.
        if (m.firstColumn > 0) {
            EXPECT_EQ(red(engine.WeekdayBox(0)), 0) << "no names loaded";
        }
    }
}

TEST_F(TavikCalendarTest, TheHeadingIsPrintedAsWideAsTheScreenShowedIt) {
    fQueries.unitsPerInch = 300;
    CalTextAsset heading;
    heading.SetCentre(700, 100);
    heading.SetSize(1400, 200);
    heading.SetColor(kTestRed);
    heading.SetFaceName(fFace);
    heading.SetDate(2, 2026, 1);
    std::unique_ptr<MMArtist> screen = Artist(280, 40);
    // This drawing must come before the one on paper: it leaves the measured width behind that the
    // next check looks for.
    EXPECT_TRUE(heading.DrawFitted(*screen));
    WriteArtistPng(*screen, OutputFolder("calendar") + "heading-screen.png");
    ASSERT_GT(heading.MeasuredWidth(), 0);
    const auto shown = InkColumns(*screen, kTestWhite);
    ASSERT_GT(shown.second, shown.first);

    // Twice the size: the fitted heading is about twice as wide.
    std::unique_ptr<MMArtist> paper = Artist(560, 80);
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(heading.Box());
    mapping.SetDestinationBox(zibs::Box(0, 0, 560, 80));
    EXPECT_TRUE(heading.DrawToArtist(*paper, mapping, false));
    WriteArtistPng(*paper, OutputFolder("calendar") + "heading-paper.png");
    const auto printed = InkColumns(*paper, kTestWhite);
    // Compares the inked widths, not the picture sizes. If the ink spans 200 columns on screen,
    // the paper may show 340 to 460.
    const double ratio = double(printed.second - printed.first) / (shown.second - shown.first);
    EXPECT_NEAR(ratio, 2.0, 0.3);
    // Centred both times.
    EXPECT_NEAR((shown.first + shown.second) / 2.0, 140, 6);
    // The middle of 560 columns is 280, and the tolerance doubles with the size.
    EXPECT_NEAR((printed.first + printed.second) / 2.0, 280, 12);
}

TEST_F(TavikCalendarTest, ViewerPacketsCarryTheValuesAndBothPictures) {
    // Sets the size of the small picture. A width of 28 is a multiple of four, so its bitmap rows
    // need no padding and the size below is simply 28 * 20 plus the headers.
    fQueries.shownWidth = 28;
    fQueries.shownHeight = 20;
    CalAsset cal;
    cal.SetSize(140, 100); // 1.4 x 1 inch: 420 x 300 at 300 dots per inch
    cal.SetDate(1, 2, 2026);
    cal.SetColor(kTestRed);
    FSGrowableMemory memory(0, 4096);
    const int32_t total = cal.WriteForViewer(memory, nullptr);
    std::vector<uint8_t> bytes = StreamBytes(memory);
    ASSERT_EQ(total, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(I32(bytes, 0), 11);
    EXPECT_EQ(I16(bytes, 12), 2);
    EXPECT_EQ(I16(bytes, 14), 2026);
    EXPECT_EQ(I16(bytes, 16), kTestRed);
    // 1078 bytes come before the pixels of an 8-bit bitmap: 14 of file header, 40 of info header
    // and 256 colours of 4 bytes. With 560 pixels the first picture takes 1638 bytes.
    const int32_t shownSize = 1078 + 28 * 20;
    EXPECT_EQ(I32(bytes, 18), 34);
    // The pictures lie one behind the other: the first starts at 34, directly after the header,
    // and the second at 34 + 1638 = 1672.
    EXPECT_EQ(I32(bytes, 22), 34 + shownSize);
    EXPECT_EQ(I32(bytes, 26), shownSize);
    EXPECT_EQ(I32(bytes, 30), 0);
    EXPECT_EQ(bytes[34], 'B');
    const size_t second = static_cast<size_t>(I32(bytes, 22));
    // A bitmap file holds its width at offset 18 and its height at offset 22, so these values are
    // read from inside the second picture.
    EXPECT_EQ(I32(bytes, second + 18), 420);
    EXPECT_EQ(I32(bytes, second + 22), 300);
    // The asset part starts where the second picture ends: 1672 + 1078 + 126000 = 128750.
    EXPECT_EQ(I32(bytes, 8), static_cast<int32_t>(second + 1078 + 420 * 300));
    EXPECT_EQ(I32(bytes, static_cast<size_t>(I32(bytes, 8))), 4) << "the asset part follows";

    CalTextAsset heading;
    heading.SetSize(140, 20);
    heading.SetDate(2, 2026, 14);
    heading.SetColor(kTestRed);
    FSGrowableMemory memory2(0, 4096);
    heading.WriteForViewer(memory2, nullptr);
    bytes = StreamBytes(memory2);
    EXPECT_EQ(I32(bytes, 0), 15);
    EXPECT_EQ(I16(bytes, 12), 14);
    EXPECT_EQ(I16(bytes, 14), 2);
    EXPECT_EQ(I16(bytes, 16), 2026);
    EXPECT_EQ(I16(bytes, 18), kTestRed);
    // The day in front moves everything after it by two bytes: the first picture's offset stands
    // at 20 instead of 18 and has the value 36 instead of 34.
    EXPECT_EQ(I32(bytes, 20), 36);
    EXPECT_EQ(I32(bytes, 28), shownSize);
}

} // namespace
} // namespace tavik
