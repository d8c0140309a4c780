// Reading viewer files of both editions and drawing their pages; damaged
// files refused whole under the sanitizers.
#include "viewer/EmailDocument.h"

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/tests/ArtistPng.h"
#include "viewer/ViewerAssets.h"
#include "viewer/ViewerPalette.h"
#include "viewer/tests/ViewerFileFixture.h"
#include "zibs/CentredBoxMapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace viewer {
namespace {

using viewertest::Bytes;
using viewertest::Rgb;

// Drives the viewer's document reader with files built in memory, most of them intact or damaged
// fixtures, and checks what is read, painted and printed. ReadBytes feeds a byte array to the one
// document of the fixture, Show paints its current page into a window image and Print draws a
// given page through the printing path; both return pixels the tests probe at fixed points. A read
// must come before Show or Print, and a further read reuses the same document, so a test copies
// what it wants to compare later. The palette test at the end works on the palette bitmap alone,
// without the fixture.
class EmailDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The report is set on the class, not on one document, and the lambda holds this fixture's
        // address, so it is valid only while the test runs.
        EmailDocument::SetDamagedFileReport([this] { ++fReports; });
    }
    // Taking the report away here keeps a later read elsewhere from calling a lambda whose fixture
    // is gone.
    void TearDown() override { EmailDocument::SetDamagedFileReport(nullptr); }

    // Reads the bytes (kept in fBytes, which the document's stream uses).
    bool ReadBytes(const Bytes& bytes) {
        // The stream is built on the address and size of fBytes, so the bytes must be in place
        // first and must not be changed while the document is in use. The previous stream is stale
        // from this assignment until the next line replaces it.
        fBytes = bytes;
        fStream = std::make_unique<UUMemory>(fBytes.data(), static_cast<int32_t>(fBytes.size()));
        return ReadEmailFile(fDocument, *fStream);
    }

    // The screen picture holds one colour index per pixel; the colour comes from looking that
    // index up in the picture's own table. Tests that care which index was used read PixelAddress
    // directly.
    static tavik::MMColorEntry ScreenColour(const tavik::MMArtist& artist, int32_t x, int32_t y) {
        return artist.Colors()[*artist.PixelMap().PixelAddress(x, y)];
    }

    // Writes a picture to look at only when VIEWER_TEST_PNG names a folder; no check depends on
    // it.
    static void WritePng(const tavik::MMArtist& artist, const std::string& name) {
        if (const char* folder = std::getenv("VIEWER_TEST_PNG")) tavik::WriteArtistPng(artist, std::string(folder) + "/" + name);
    }

    // The current page shown in a 200 x 200 window that held `background`.
    std::vector<uint32_t> Show(uint32_t background) {
        // The caller picks the starting colour, so a test can tell pixels the painting left alone
        // from those it filled.
        std::vector<uint32_t> window(200 * 200, background);
        // The row length is in bytes: 200 pixels of 4 bytes make 800.
        plat::PixelImage image{window.data(), 200, 200, 800, 32};
        auto dc = plat::DrawContext::ForPixels(image);
        fDocument.PaintCurrentPage(*dc, zibs::Box(0, 0, 200, 200), 0);
        return window;
    }

    // The page printed into a 200 x 200 image (96 pixels an inch).
    static std::vector<uint32_t> Print(ViewerPane& page) {
        // The image starts in magenta, a colour the tests do not expect from printing, so a pixel
        // still holding 0xFF00FF was never drawn on.
        std::vector<uint32_t> pixels(200 * 200, 0xFF00FFu);
        plat::PixelImage image{pixels.data(), 200, 200, 800, 32};
        auto dc = plat::DrawContext::ForPixels(image);
        zibs::CentredBoxMapping mapping;
        // The source square of 1000 units lands on 200 pixels, 5 units to a pixel, so pixel 50
        // stands for unit 250. Both boxes are square, so nothing is stretched.
        mapping.SetSourceBox(zibs::Box(0, 0, 1000, 1000));
        mapping.SetDestinationBox(zibs::Box(0, 0, 200, 200));
        DrawPageCell(page, *dc, mapping, page.Index());
        return pixels;
    }

    // Works only for the 200-pixel-wide images made above. The casts keep the low 8 bits of each
    // shift, so the unused top byte drops out: 0x00FF8040 gives 255, 128, 64.
    static Rgb At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
        const uint32_t p = pixels[static_cast<size_t>(y) * 200 + static_cast<size_t>(x)];
        return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
    }

    EmailDocument fDocument;
    // Declared before fStream so that it is destroyed after it: the stream points into these
    // bytes.
    Bytes fBytes;
    std::unique_ptr<UUMemory> fStream;
    // Counts damage reports since the last reset. Each test gets a fresh fixture and starts at 0;
    // a test that reads several files sets it back itself before each read it counts.
    int32_t fReports = 0;
};

// Uses EXPECT, so a wrong colour reports each differing channel and the test goes on to its other
// probes.
void ExpectColour(const tavik::MMColorEntry& c, Rgb want, const char* what) {
    EXPECT_EQ(c.red, want.r) << what;
    EXPECT_EQ(c.green, want.g) << what;
    EXPECT_EQ(c.blue, want.b) << what;
}

// The same check for colours taken from 32-bit images through At.
void ExpectRgb(Rgb c, Rgb want, const char* what) {
    EXPECT_EQ(c.r, want.r) << what;
    EXPECT_EQ(c.g, want.g) << what;
    EXPECT_EQ(c.b, want.b) << what;
}

// The baseline for the Tavik form. The probes sit inside the four assets and between them, and the
// same points are looked at on the screen and in print, where the expected colours differ on
// purpose for the calendar and the bare page.
TEST_F(EmailDocumentTest, ReadsTavikFormAndDrawsItsPages) {
    ASSERT_TRUE(ReadBytes(viewertest::TavikFile().b));
    EXPECT_EQ(fReports, 0);
    EXPECT_EQ(fDocument.Form(), ViewerFileForm::kTavik);
    EXPECT_EQ(fDocument.PageCount(), 2);
    EXPECT_EQ(fDocument.Navigation(), ViewerNavigation::kPageArrows);
    EXPECT_NE(fDocument.TitleHeader(), nullptr);
    ViewerPane& page = *fDocument.PageAt(0);
    // The asset of an unknown type code is passed over.
    ASSERT_EQ(page.Assets().size(), 4u);
    // The fixture's first page has content and its second none; the blank one serves the last
    // check below.
    EXPECT_FALSE(page.IsBlank());
    EXPECT_TRUE(fDocument.PageAt(1)->IsBlank());

    // The painting comes before the look at ScreenPicture, because the checks are about the
    // picture this paint used.
    const std::vector<uint32_t> window = Show(0);
    ASSERT_NE(page.ScreenPicture(), nullptr);
    const tavik::MMArtist& screen = *page.ScreenPicture();
    WritePng(screen, "tavik-page.png");
    ExpectColour(ScreenColour(screen, 50, 50), viewertest::kPhotoRed, "photo");
    ExpectColour(ScreenColour(screen, 170, 50), viewertest::kTextBlue, "text");
    // White in a stored picture lets the page show through.
    ExpectColour(ScreenColour(screen, 130, 50), Rgb{250, 250, 250}, "text's white");
    // The calendar's screen picture is placed unscaled: 40 x 40 about the
    // centre of its 60 x 60 box.
    EXPECT_EQ(*screen.PixelMap().PixelAddress(50, 150), viewertest::kCalendarIndex);
    // A picture 40 wide centred in a box 60 wide leaves (60 - 40) / 2 = 10 pixels free on either
    // side. This point lies in that margin, so a picture stretched to fill the box would fail
    // here.
    EXPECT_EQ(*screen.PixelMap().PixelAddress(25, 150), kViewerPageBackground);
    ExpectColour(ScreenColour(screen, 150, 150), viewertest::kClipArtGreen, "clip art");
    ExpectColour(ScreenColour(screen, 100, 100), Rgb{250, 250, 250}, "page");
    // The window shows the cached picture.
    EXPECT_EQ(window[50 * 200 + 50] & 0xFFFFFFu, 0xFF0000u);

    // Printing expects the calendar in kCalendarPrint rather than its screen index, and bare paper
    // as pure 255 white where the screen page has the near white 250.
    const std::vector<uint32_t> printed = Print(page);
    ExpectRgb(At(printed, 50, 50), viewertest::kPhotoRed, "printed photo");
    ExpectRgb(At(printed, 170, 50), viewertest::kTextBlue, "printed text");
    ExpectRgb(At(printed, 50, 150), viewertest::kCalendarPrint, "printed calendar");
    ExpectRgb(At(printed, 150, 150), viewertest::kClipArtGreen, "printed clip art");
    ExpectRgb(At(printed, 100, 100), Rgb{255, 255, 255}, "printed page");
    // A blank page prints nothing, not even white.
    const std::vector<uint32_t> blank = Print(*fDocument.PageAt(1));
    // Row 100, column 100 still holds the magenta that Print put there.
    EXPECT_EQ(blank[100 * 200 + 100], 0xFF00FFu);
}

// The Zibs form is probed at the same points as the Tavik one, so both must lead to the same
// layout. The calendar differs: here the screen already shows the colour that the Tavik test
// expects in print.
TEST_F(EmailDocumentTest, ReadsZibsFormAndDrawsItsPages) {
    ASSERT_TRUE(ReadBytes(viewertest::ZibsFile().b));
    EXPECT_EQ(fDocument.Form(), ViewerFileForm::kZibs);
    EXPECT_EQ(fDocument.PageCount(), 2);
    ViewerPane& page = *fDocument.PageAt(0);
    ASSERT_EQ(page.Assets().size(), 4u);
    const std::vector<uint32_t> window = Show(0);
    ASSERT_NE(page.ScreenPicture(), nullptr);
    const tavik::MMArtist& screen = *page.ScreenPicture();
    WritePng(screen, "zibs-page.png");
    ExpectColour(ScreenColour(screen, 50, 50), viewertest::kPhotoRed, "photo");
    ExpectColour(ScreenColour(screen, 170, 50), viewertest::kTextBlue, "text");
    ExpectColour(ScreenColour(screen, 130, 50), Rgb{250, 250, 250}, "text's white");
    ExpectColour(ScreenColour(screen, 50, 150), viewertest::kCalendarPrint, "calendar");
    ExpectColour(ScreenColour(screen, 150, 150), viewertest::kClipArtGreen, "clip art");
    const std::vector<uint32_t> printed = Print(page);
    ExpectRgb(At(printed, 150, 150), viewertest::kClipArtGreen, "printed clip art");
    ExpectRgb(At(printed, 50, 50), viewertest::kPhotoRed, "printed photo");

    // Damaged path data leaves the clip art out; damage in the page refuses
    // the file whole.
    const viewertest::Writer good = viewertest::ZibsFile();
    {
        // Each damage starts from a copy of the good file; marks gives the offset of a named
        // field, so the patch does not depend on fixed positions.
        viewertest::Writer w = good;
        // 0x7ffffff0 is only 15 below the largest signed 32-bit number, so a size computed from it
        // in 32 bits would overflow. The reader must turn it down and still keep the other three
        // of the four assets.
        w.Patch32(w.marks.at("pointCount"), 0x7ffffff0);
        ASSERT_TRUE(ReadBytes(w.b));
        EXPECT_EQ(fDocument.PageAt(0)->Assets().size(), 3u);
    }
    // These counts belong to the page structure, not to one asset, so the whole read must fail. On
    // the first round the document still holds the two pages of the read above, so a page count of
    // 0 shows that a failed read also clears what was there.
    for (const char* mark : {"itemCount0", "assetCount0", "pageCount"}) {
        viewertest::Writer w = good;
        w.Patch32(w.marks.at(mark), 0x7ffffff0);
        fReports = 0;
        EXPECT_FALSE(ReadBytes(w.b)) << mark;
        EXPECT_EQ(fReports, 1) << mark;
        EXPECT_EQ(fDocument.PageCount(), 0) << mark;
    }
}

// An "MM" file holds every number swapped; it reads and draws the same.
TEST_F(EmailDocumentTest, ReadsSwappedNumbers) {
    ASSERT_TRUE(ReadBytes(viewertest::TavikFile().b));
    Show(0);
    const tavik::MMArtist& plain = *fDocument.PageAt(0)->ScreenPicture();
    // The rows are copied out because the next read goes into the same document, and the picture
    // behind this reference cannot be relied on after it.
    const std::vector<uint8_t> expected(plain.PixelMap().topRow,
                                        plain.PixelMap().topRow + plain.PixelMap().stride * plain.PixelMap().height);
    viewertest::FixtureOptions options;
    options.bigEndian = true;
    ASSERT_TRUE(ReadBytes(viewertest::TavikFile(options).b));
    EXPECT_EQ(fDocument.PageCount(), 2);
    ASSERT_EQ(fDocument.PageAt(0)->Assets().size(), 4u);
    EXPECT_NE(fDocument.TitleHeader(), nullptr);
    Show(0);
    const tavik::MMArtist& swapped = *fDocument.PageAt(0)->ScreenPicture();
    const std::vector<uint8_t> got(swapped.PixelMap().topRow,
                                   swapped.PixelMap().topRow + swapped.PixelMap().stride * swapped.PixelMap().height);
    // Compares colour indices over whole rows, a stricter test than the few probes: a single
    // number left unswapped that moves or recolours anything shows up.
    EXPECT_EQ(got, expected);
}

// A photo carries its brightness and contrast: brightness 100 lifts every
// colour by 128.
TEST_F(EmailDocumentTest, PhotosKeepTheirBrightness) {
    viewertest::Writer w = viewertest::TavikFile();
    // The picture packet follows the photo's head, scale, crop box and flag.
    const size_t brightness = w.marks.at("photo") + 12 + 2 + 16 + 2 + 12;
    // A 16-bit number with its low byte first: 100 and 0 make 100.
    w.b[brightness] = 100;
    w.b[brightness + 1] = 0;
    ASSERT_TRUE(ReadBytes(w.b));
    const std::vector<uint32_t> printed = Print(*fDocument.PageAt(0));
    // The photo is pure red, so red would be 255 + 128 = 383 and is held at 255, while green and
    // blue rise from 0 to 128.
    ExpectRgb(At(printed, 50, 50), Rgb{255, 128, 128}, "brightened photo");
}

// Page 1, blank in the default fixture, is linked to page 0. It must then count as not blank and
// print page 0's photo at the same place.
TEST_F(EmailDocumentTest, LinkedPagePrintsItsTargetsContent) {
    viewertest::FixtureOptions options;
    options.page1Link = 0;
    ASSERT_TRUE(ReadBytes(viewertest::TavikFile(options).b));
    ViewerPane& linked = *fDocument.PageAt(1);
    EXPECT_FALSE(linked.IsBlank());
    const std::vector<uint32_t> printed = Print(linked);
    ExpectRgb(At(printed, 50, 50), viewertest::kPhotoRed, "linked photo");
}

// Kind 1 is one of the round Tavik kinds. Screen and print treat the corners differently: painting
// leaves them as they were, printing makes them white.
TEST_F(EmailDocumentTest, RoundProjectsShowAndPrintAnEllipse) {
    viewertest::FixtureOptions options;
    options.kind = 1;
    ASSERT_TRUE(ReadBytes(viewertest::TavikFile(options).b));
    ASSERT_TRUE(fDocument.IsRoundProject());
    const std::vector<uint32_t> window = Show(0x123456u);
    // Outside the ellipse the window keeps what it had (no near-white fill).
    EXPECT_EQ(window[3 * 200 + 3] & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(window[100 * 200 + 100] & 0xFFFFFFu, 0xFAFAFAu);
    const std::vector<uint32_t> printed = Print(*fDocument.PageAt(0));
    // White and not the magenta Print starts with, so the corner was really drawn on.
    ExpectRgb(At(printed, 2, 2), Rgb{255, 255, 255}, "printed corner");
    ExpectRgb(At(printed, 50, 50), viewertest::kPhotoRed, "printed photo");
}

// The factor is the resolution divided by 180 and rounded up: 600 / 180 is 3.3, so 4, which leaves
// 150 pixels an inch; 1200 / 180 is 6.7, so 7. The pairs 180 and 181, 360 and 361 pin the steps,
// and zero or a negative resolution gives 1, so the result can be used as a divisor.
TEST(PrintReductionFactorTest, KeepsAtMost180PixelsAnInch) {
    const struct {
        int32_t dpi;
        int32_t factor;
    } cases[] = {{96, 1}, {180, 1}, {181, 2}, {360, 2}, {361, 3}, {600, 4}, {1200, 7}, {0, 1}, {-5, 1}};
    for (const auto& c : cases) EXPECT_EQ(PrintReductionFactor(c.dpi), c.factor) << c.dpi;
}

// The kind decides before the page count: kind 5 gets the Inside/Outside button even with one
// page, and kinds 2 and 26 get nothing even with two. Only for the remaining kinds does the count
// matter, with arrows from two pages on.
TEST_F(EmailDocumentTest, NavigationFollowsKindAndPageCount) {
    const struct {
        int32_t kind;
        int32_t pages;
        ViewerNavigation want;
    } cases[] = {
        {7, 1, ViewerNavigation::kNone},          {5, 1, ViewerNavigation::kInsideOutside},
        {6, 2, ViewerNavigation::kInsideOutside}, {2, 2, ViewerNavigation::kNone},
        {26, 2, ViewerNavigation::kNone},         {9, 2, ViewerNavigation::kPageArrows},
    };
    for (const auto& c : cases) {
        // Options are made anew for each case so that nothing carries over from the one before.
        viewertest::FixtureOptions options;
        options.kind = c.kind;
        options.pages = c.pages;
        ASSERT_TRUE(ReadBytes(viewertest::TavikFile(options).b)) << c.kind;
        EXPECT_EQ(fDocument.Navigation(), c.want) << c.kind;
        // In this form kinds 0 to 3 are the round ones, so of these cases only kind 2 is.
        EXPECT_EQ(fDocument.IsRoundProject(), c.kind <= 3) << c.kind;
    }
}

// Edition Zibs numbers its kinds its own way: its cards (kinds 0 to 3) are
// not round, its two-sided kinds are 4, 5 and 15, and other projects of
// several pages get the arrows.
TEST_F(EmailDocumentTest, ZibsKindsAreNeverRoundAndPageByTheirOwnNumbers) {
    // Kinds 2 and 26 are chosen because the Tavik table has them too: here kind 2 has no
    // navigation only because it has one page, and kind 26 gets arrows where Tavik gives none.
    const struct {
        int32_t kind;
        int32_t pages;
        ViewerNavigation want;
    } cases[] = {
        {0, 2, ViewerNavigation::kPageArrows},    {2, 1, ViewerNavigation::kNone},
        {4, 2, ViewerNavigation::kInsideOutside}, {15, 2, ViewerNavigation::kInsideOutside},
        {26, 3, ViewerNavigation::kPageArrows},   {7, 1, ViewerNavigation::kNone},
    };
    for (const auto& c : cases) {
        viewertest::FixtureOptions options;
        options.kind = c.kind;
        options.pages = c.pages;
        ASSERT_TRUE(ReadBytes(viewertest::ZibsFile(options).b)) << c.kind;
        EXPECT_EQ(fDocument.Navigation(), c.want) << c.kind;
        EXPECT_FALSE(fDocument.IsRoundProject()) << c.kind;
    }
}

// Every damage refuses the file whole: false, one report, no pages.
TEST_F(EmailDocumentTest, DamagedFilesAreRefusedWhole) {
    // Collects all damaged files first under readable names, then reads them in one loop, so a
    // failure names the damage and the others still run.
    const viewertest::Writer good = viewertest::TavikFile();
    std::vector<std::pair<std::string, Bytes>> damaged;
    // Cut at every chunk boundary and inside every chunk head.
    for (size_t start : good.chunkStarts) {
        // The four cuts fall at the head's start, 4 and 8 bytes into it, and right after its 12
        // bytes, where the content is missing.
        for (size_t cut : {start, start + 4, start + 8, start + 12}) {
            // Cuts that fall in the last 100 bytes of the file are left out. The subtraction is
            // unsigned, so the fixture must stay longer than 100 bytes.
            if (cut < good.b.size() - 100) damaged.emplace_back("cut at " + std::to_string(cut), Bytes(good.b.begin(), good.b.begin() + static_cast<long>(cut)));
        }
    }
    // Returns a patched copy and leaves the good file as it is. The extra offset reaches a field
    // behind the marked one, as with the page length 4 bytes past the start of page 0.
    const auto patched = [&](const std::string& mark, int64_t value, size_t extra = 0) {
        viewertest::Writer w = good;
        w.Patch32(w.marks.at(mark) + extra, value);
        return w.b;
    };
    // Link numbers take 16 bits, so the 32-bit patch would overwrite the field behind them. The
    // low byte goes first: -7 is stored as 0xF9, 0xFF.
    const auto patched16 = [&](const std::string& mark, int32_t value) {
        viewertest::Writer w = good;
        w.b[w.marks.at(mark)] = static_cast<uint8_t>(value);
        w.b[w.marks.at(mark) + 1] = static_cast<uint8_t>(value >> 8);
        return w.b;
    };
    // Counts are tried just too big, huge and negative, because a check of the upper limit alone
    // would let -1 through.
    damaged.emplace_back("22 pages", patched("pageCount", 22));
    damaged.emplace_back("huge page count", patched("pageCount", 0x7fffffff));
    damaged.emplace_back("negative page count", patched("pageCount", -1));
    damaged.emplace_back("huge asset count", patched("assetCount0", 0x7fffffff));
    // 500 is small enough to pass a plain overflow check; it must be refused because the page's
    // data cannot hold that many assets.
    damaged.emplace_back("asset count beyond the page", patched("assetCount0", 500));
    damaged.emplace_back("huge title", patched("titleSize", 0x7ffffff0));
    damaged.emplace_back("negative title", patched("titleSize", -48));
    damaged.emplace_back("page linked to itself", patched16("link1", 1));
    damaged.emplace_back("link beyond the pages", patched16("link1", 5));
    damaged.emplace_back("link below -1", patched16("link1", -7));
    damaged.emplace_back("page length beyond the project", patched("page0", 0x7fff0000, 4));
    damaged.emplace_back("project type code", patched("project", 0, 0));
    {
        // The offsets count from the 2 bytes of the byte order mark: the outer head starts at 2
        // with its type code, has its length 8 bytes further on, and its text begins after 12
        // bytes, at 14.
        Bytes b = good.b;
        b[2 + 12 + 23] = '!'; // text longer than the version text
        damaged.emplace_back("header text", b);
        Bytes c = good.b;
        c[2 + 8] = 0x99; // outer header length
        damaged.emplace_back("outer header length", c);
        Bytes d = good.b;
        d[2] = 8; // outer type code
        damaged.emplace_back("outer type code", d);
        damaged.emplace_back("empty", Bytes());
        damaged.emplace_back("mark only", Bytes{'I', 'I'});
    }
    {
        // A two-page cycle: page 0 links to page 1 and page 1 to page 0.
        viewertest::FixtureOptions options;
        // The fixture makes the link from page 1 to page 0; the patch below adds the way back.
        // Neither page links to itself, so a check for self-links alone would miss this and
        // following the links would not end.
        options.page1Link = 0;
        viewertest::Writer w = viewertest::TavikFile(options);
        w.b[w.marks.at("link0")] = 1;
        damaged.emplace_back("cyclic links", w.b);
    }
    for (const auto& [name, bytes] : damaged) {
        // Set back for each file, so the check below means exactly one report per read: neither a
        // silent refusal nor a second message.
        fReports = 0;
        EXPECT_FALSE(ReadBytes(bytes)) << name;
        EXPECT_EQ(fReports, 1) << name;
        EXPECT_EQ(fDocument.PageCount(), 0) << name;
        EXPECT_EQ(fDocument.File(), nullptr) << name;
        EXPECT_EQ(fDocument.TitleHeader(), nullptr) << name;
    }
}

// Damage inside a picture or clip-art reference leaves that asset undrawn;
// the rest of the page draws.
TEST_F(EmailDocumentTest, BadReferencesDrawNothing) {
    // Both damages go into one file, which must still read as a whole; only the two assets
    // concerned may be lost when the page is drawn.
    viewertest::Writer w = viewertest::TavikFile();
    const size_t reference = w.marks.at("cgmReference");
    w.Patch32(reference + 8, 0x7fffffff); // clip-art length
    // The calendar's screen picture: 100000 pixels wide.
    const size_t calendar = w.marks.at("calendar");
    // Puts together a 32-bit file position from four bytes, low byte first; the shifts bind
    // tighter than the ors. Bytes 0x10, 0x02, 0, 0 would give 0x210, or 528. The position leads to
    // the screen picture, whose width is then patched.
    const int32_t screenAt = static_cast<int32_t>(w.b[calendar + 18]) | w.b[calendar + 19] << 8 |
                             w.b[calendar + 20] << 16 | w.b[calendar + 21] << 24;
    w.Patch32(static_cast<size_t>(screenAt) + 18, 100000);
    ASSERT_TRUE(ReadBytes(w.b));
    ViewerPane& page = *fDocument.PageAt(0);
    const std::vector<uint32_t> window = Show(0);
    ASSERT_NE(page.ScreenPicture(), nullptr);
    const tavik::MMArtist& screen = *page.ScreenPicture();
    ExpectColour(ScreenColour(screen, 50, 50), viewertest::kPhotoRed, "photo");
    // The intact file shows the calendar and the clip art at these two points; the page's own
    // index here means that nothing of them was drawn.
    EXPECT_EQ(*screen.PixelMap().PixelAddress(50, 150), kViewerPageBackground);
    EXPECT_EQ(*screen.PixelMap().PixelAddress(150, 150), kViewerPageBackground);
}

// The seeds of the fuzz target: the fixtures of both editions and the same
// files damaged. Written into PC_VIEWER_FILE_SEEDS when it names a folder;
// checked either way.
TEST_F(EmailDocumentTest, WritesFuzzSeeds) {
    std::vector<std::pair<std::string, Bytes>> seeds;
    seeds.emplace_back("tavik.vwr", viewertest::TavikFile().b);
    seeds.emplace_back("zibs.vwr", viewertest::ZibsFile().b);
    viewertest::FixtureOptions linked;
    linked.page1Link = 0;
    seeds.emplace_back("tavik-linked.vwr", viewertest::TavikFile(linked).b);
    viewertest::FixtureOptions round;
    round.kind = 0;
    seeds.emplace_back("tavik-round.vwr", viewertest::TavikFile(round).b);
    viewertest::FixtureOptions swapped;
    swapped.bigEndian = true;
    seeds.emplace_back("tavik-swapped.vwr", viewertest::TavikFile(swapped).b);
    // The number of intact seeds, 5 here. The check below goes by position, so a new intact seed
    // must be added above this line and a damaged one below it.
    const size_t good = seeds.size();
    // The writer is taken by value, so the patch stays in this copy and the caller's fixture is
    // not touched.
    const auto damaged = [&](const char* name, viewertest::Writer w, const char* mark, int64_t value) {
        w.Patch32(w.marks.at(mark), value);
        seeds.emplace_back(name, w.b);
    };
    damaged("damaged-22-pages.vwr", viewertest::TavikFile(), "pageCount", 22);
    damaged("damaged-asset-count.vwr", viewertest::TavikFile(), "assetCount0", 0x7fffffff);
    damaged("damaged-title-size.vwr", viewertest::TavikFile(), "titleSize", 0x7ffffff0);
    damaged("damaged-clip-art-length.vwr", viewertest::TavikFile(), "cgmReference", 0x7ffffff0);
    damaged("damaged-zibs-item-count.vwr", viewertest::ZibsFile(), "itemCount0", 0x7ffffff0);
    damaged("damaged-zibs-point-count.vwr", viewertest::ZibsFile(), "pointCount", 0x7ffffff0);
    {
        viewertest::Writer w = viewertest::TavikFile(linked);
        w.b[w.marks.at("link0")] = 1;
        seeds.emplace_back("damaged-cyclic-links.vwr", w.b);
        // Cut 20 bytes after the calendar's mark. It is taken from the file patched just above and
        // so carries the cyclic links as well.
        const Bytes cut(w.b.begin(), w.b.begin() + static_cast<long>(w.marks.at("calendar") + 20));
        seeds.emplace_back("damaged-cut-in-calendar.vwr", cut);
    }
    const char* folder = std::getenv("PC_VIEWER_FILE_SEEDS");
    for (size_t i = 0; i < seeds.size(); ++i) {
        // The read is checked whether or not a folder is given, so the expectations for the seeds
        // are tested in ordinary runs too.
        const bool read = ReadBytes(seeds[i].second);
        // The clip-art length and the point count damage only one asset.
        const bool shouldRead = i < good || seeds[i].first == "damaged-clip-art-length.vwr" ||
                                seeds[i].first == "damaged-zibs-point-count.vwr";
        EXPECT_EQ(read, shouldRead) << seeds[i].first;
        if (folder != nullptr) {
            const std::string path = std::string(folder) + "/" + seeds[i].first;
            // Binary mode keeps the bytes exactly as built. The folder must already exist, as
            // fopen does not make it, and the assertion then ends the test at the first seed.
            FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr) << path;
            EXPECT_EQ(std::fwrite(seeds[i].second.data(), 1, seeds[i].second.size(), file), seeds[i].second.size());
            std::fclose(file);
        }
    }
}

} // namespace
} // namespace viewer

namespace viewer {
namespace {

// The viewer's colours are its palette bitmap's colour table; a bitmap that
// is not an 8-bit picture with 256 colours is refused and changes nothing.
TEST(ViewerPaletteTest, ColoursComeFromThePaletteBitmap) {
    const tavik::MMColorEntry* table = ViewerColorTable();
    const auto rgb = [&](int32_t i) {
        // Rgb and ExpectRgb come from the unnamed namespace further up; within one source file
        // both blocks are the same namespace.
        return Rgb{table[i].red, table[i].green, table[i].blue};
    };
    ExpectRgb(rgb(kViewerWhite), Rgb{255, 255, 255}, "white");
    ExpectRgb(rgb(kViewerTeal), Rgb{0, 128, 128}, "teal");
    ExpectRgb(rgb(kViewerBlack), Rgb{0, 0, 0}, "black");
    ExpectRgb(rgb(kViewerPageBackground), Rgb{250, 250, 250}, "near white");
    tavik::MMColorEntry read[tavik::kColorTableEntries] = {};
    ASSERT_TRUE(ReadPaletteBitmap(kViewerPaletteBitmap, kViewerPaletteBitmapBytes, read));
    for (int32_t i = 0; i < tavik::kColorTableEntries; ++i) {
        // The colour table starts after the 40-byte header and has 4 bytes an entry with blue
        // first, so the blue of entry 2 is byte 40 + 8 = 48.
        EXPECT_EQ(read[i].blue, kViewerPaletteBitmap[40 + 4 * i]) << i;
        // Compares whole entries, including any byte besides the three colours, so the fresh read
        // must match the shared table exactly.
        EXPECT_EQ(std::memcmp(&read[i], &table[i], sizeof read[i]), 0) << i;
    }

    // Each row changes one byte or the length. The row for a short file writes 40 over the header
    // size, which is 40 already, so there only the missing 5 bytes count.
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        size_t size;
    } damaged[] = {
        {"cut short", 0, 40, kViewerPaletteBitmapBytes - 5},
        {"another header size", 0, 12, kViewerPaletteBitmapBytes},
        {"no width", 4, 0, kViewerPaletteBitmapBytes},
        {"four bits", 14, 4, kViewerPaletteBitmapBytes},
        {"compressed", 16, 1, kViewerPaletteBitmapBytes},
        {"sixteen colours", 33, 0, kViewerPaletteBitmapBytes},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes(kViewerPaletteBitmap, kViewerPaletteBitmap + kViewerPaletteBitmapBytes);
        bytes[d.at] = d.value;
        // The number of colours spans more than one byte, low byte first: 256 is 0, 1. Clearing
        // byte 33 alone would leave 0, so byte 32 is set to 16 to make a real count of sixteen.
        if (d.at == 33) bytes[32] = 16;
        tavik::MMColorEntry untouched[tavik::kColorTableEntries] = {};
        EXPECT_FALSE(ReadPaletteBitmap(bytes.data(), d.size, untouched));
        // The table starts as zeros, and its first entry must still be zero: the checks have to
        // come before anything is written to the caller's table.
        EXPECT_EQ(untouched[0].blue, 0);
    }
}

} // namespace
} // namespace viewer
