/*
 * Builds cursor files in memory and checks that the platform reads them into frames, steps and hot
 * spots, refuses damaged ones, finds cursors among registered resources and shows them on the Qt
 * widgets of windows. Animated assembles a file from ImageA and ImageB, and AniFaults can alter
 * its parts, so one builder serves both good and damaged cases; kPixelsA and kPixelsB hold the
 * pixels expected back. The window tests hand loaded cursors and system shapes to SetCursor and
 * read the result from the widget. Cursors belong to threads, so the last test sets one from a
 * second thread.
 */
#include "platform/Cursor.h"

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/WidgetsQt.h"
#include "platform/tests/CursorFileBytes.h"
#include "platform/tests/GuiTestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::GuardedTest;

// --- Writing cursor files, byte by byte as the formats lay them out ----------------

using cursorbytes::BitmapFaults;
using cursorbytes::BitmapHeader;
using cursorbytes::Bytes;
using cursorbytes::Chunk;
using cursorbytes::Directory;

// Frame A: 2 x 2, 32 bits with transparency. Top row red (opaque) and green
// (half); bottom row blue (opaque) and clear. Rows bottom-up, then an empty
// mask (4 bytes a row).
Bytes ImageA(const BitmapFaults& f = {}) {
    Bytes b = BitmapHeader(2, 2, 32, 0, f);
    // The bytes of a pixel run blue, green, red, alpha, so FF 00 00 FF is opaque blue, 0xFF0000FF
    // in kPixelsA.
    b.Raw({0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}); // bottom: blue, clear
    b.Raw({0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80}); // top: red, green at half
    b.U32(0).U32(0);
    return b;
}
// Rows run top-down here, the reverse of the file, and colours are not multiplied by alpha: the
// green at half reads 0x8000FF00.
const std::vector<uint32_t> kPixelsA = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00000000};

// Frame B: 3 x 2, 1 bit with a palette of black and white. Top row white,
// black, white (bits 101); bottom row black, white, black (010). The mask
// clears the top row's third pixel.
Bytes ImageB(const BitmapFaults& f = {}) {
    Bytes b = BitmapHeader(3, 2, 1, 2, f);
    b.Raw({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}); // palette
    // Rows are filled to 4 bytes, with the first pixel in the highest bit: 0x40 is 010 and 0xA0 is
    // 101. The mask's 0x20 is 001 and hits the third pixel of the top row.
    b.Raw({0x40, 0, 0, 0, 0xA0, 0, 0, 0});                   // colour rows, bottom-up
    b.Raw({0x00, 0, 0, 0, 0x20, 0, 0, 0});                   // mask rows, bottom-up
    return b;
}
// The masked pixel keeps its white and loses only its alpha, hence 0x00FFFFFF.
const std::vector<uint32_t> kPixelsB = {0xFFFFFFFF, 0xFF000000, 0x00FFFFFF,
                                        0xFF000000, 0xFFFFFFFF, 0xFF000000};

// Everything an animated cursor of the test may get wrong.
struct AniFaults {
    // The defaults describe a readable file. A size delta changes the recorded size alone and
    // leaves the bytes, so 1 claims one byte more than there are.
    int32_t riffSizeDelta = 0;
    const char* form = "ACON";
    bool header = true;
    // Nine 32-bit fields. Animated cuts the written header to this length, so 20 keeps the first
    // five, while the first field still says 36.
    uint32_t headerSize = 36;
    uint32_t frameCount = 2;
    uint32_t stepCount = 3;
    // 1 says that the frames are icon or cursor images, 2 that a sequence is present.
    uint32_t flags = 3;
    std::vector<uint32_t> rates = {6, 12, 3};
    bool withRates = true;
    std::vector<uint32_t> sequence = {1, 0, 1};
    bool withSequence = true;
    int32_t iconSizeDelta = 0;
    BitmapFaults imageB;
    uint16_t directoryType = 2;
    uint32_t offsetDelta = 0;
    int hotXOfB = 2;
};

// An animated cursor: an information list (skipped, with an odd-sized chunk),
// the header (2 frames, 3 steps, 10 jiffies default, icon + sequence flags),
// rates 6, 12, 3 jiffies, sequence 1, 0, 1, and the frames A (hot spot 1, 0)
// and B (hot spot 2, 1).
Bytes Animated(const AniFaults& f = {}) {
    Bytes info;
    // The body is "test" and a zero, 5 bytes, so Chunk adds a pad byte, which counts in the size
    // of the list around it but not in the chunk's own.
    info.Tag("INFO").Add(Chunk("INAM", Bytes().Raw({'t', 'e', 's', 't', 0})));
    Bytes header;
    header.U32(36).U32(f.frameCount).U32(f.stepCount).U32(0).U32(0).U32(0).U32(0).U32(10).U32(f.flags);
    header.resize(f.headerSize);
    Bytes rates, sequence;
    for (uint32_t r : f.rates) rates.U32(r);
    for (uint32_t s : f.sequence) sequence.U32(s);
    Bytes frames;
    frames.Tag("fram");
    frames.Add(Chunk("icon", Directory(ImageA(), 2, 2, 1, 0)));
    // The faults of an image, its directory and its chunk size go to the second frame, so the
    // reader meets them after a good first one.
    frames.Add(Chunk("icon", Directory(ImageB(f.imageB), 3, 2, f.hotXOfB, 1, f.directoryType, f.offsetDelta),
                     f.iconSizeDelta));

    Bytes form;
    form.Tag(f.form).Add(Chunk("LIST", info));
    if (f.header) form.Add(Chunk("anih", header));
    if (f.withRates) form.Add(Chunk("rate", rates));
    if (f.withSequence) form.Add(Chunk("seq ", sequence));
    form.Add(Chunk("LIST", frames));
    Bytes file;
    // The recorded size leaves out the 8 bytes of the tag and the size itself but counts the
    // form's own tag.
    file.Tag("RIFF").U32(static_cast<uint32_t>(static_cast<int64_t>(form.size()) + f.riffSizeDelta)).Add(form);
    return file;
}

// PNG bytes of a w x h image whose pixel (x, y) is `pixel(x, y)` (0xAARRGGBB).
template <class Pixel>
Bytes Png(int width, int height, Pixel pixel) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, pixel(x, y));
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    Bytes b;
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// --- Reading cursor files -------------------------------------------------------------

TEST(Cursor, AnimatedFileGivesFramesStepsAndHotSpots) {
    const Bytes file = Animated();
    const plat::CursorLoad load = plat::CursorFromCursorFile(file.data(), file.size());
    ASSERT_NE(load.cursor, nullptr) << load.error;
    const plat::Cursor& cursor = *load.cursor;
    EXPECT_FALSE(cursor.IsSystem());
    EXPECT_TRUE(cursor.IsAnimated());
    ASSERT_EQ(cursor.Frames().size(), 2u);
    const plat::CursorFrame& a = cursor.Frames()[0];
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.hotX, 1);
    EXPECT_EQ(a.hotY, 0);
    EXPECT_EQ(a.pixels, kPixelsA);
    const plat::CursorFrame& b = cursor.Frames()[1];
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(b.hotX, 2);
    EXPECT_EQ(b.hotY, 1);
    EXPECT_EQ(b.pixels, kPixelsB);

    // The sequence picks the frames, the rates (in 1/60 s) time them.
    ASSERT_EQ(cursor.Steps().size(), 3u);
    const uint32_t frames[] = {1, 0, 1};
    // A jiffy is 1/60 s, so 6 jiffies are 6 * 1000 / 60 = 100 ms, and 12 and 3 are 200 and 50.
    const uint32_t durations[] = {100, 200, 50};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cursor.Steps()[i].frame, frames[i]) << i;
        EXPECT_EQ(cursor.Steps()[i].durationMs, durations[i]) << i;
    }
}

TEST(Cursor, AnimatedFileWithoutRatesOrSequenceUsesTheHeader) {
    AniFaults f;
    f.stepCount = 0; // 0: one step per frame
    f.flags = 1;
    f.withSequence = false;
    f.withRates = false;
    const Bytes file = Animated(f);
    const plat::CursorLoad load = plat::CursorFromCursorFile(file.data(), file.size());
    ASSERT_NE(load.cursor, nullptr);
    // Each frame in order, for the header's 10 jiffies.
    ASSERT_EQ(load.cursor->Steps().size(), 2u);
    EXPECT_EQ(load.cursor->Steps()[0].frame, 0u);
    EXPECT_EQ(load.cursor->Steps()[1].frame, 1u);
    // 10 * 1000 / 60 is 166.67, cut to 166.
    EXPECT_EQ(load.cursor->Steps()[0].durationMs, 166u);
}

TEST(Cursor, DamagedAnimatedFilesAreRefused) {
    struct Case {
        const char* what;
        AniFaults faults;
    };
    std::vector<Case> cases;
    // Each case starts from the defaults and changes one field, so a refusal can be laid to that
    // field.
    auto add = [&](const char* what, auto change) {
        AniFaults f;
        change(f);
        cases.push_back({what, f});
    };
    add("form longer than the file", [](AniFaults& f) { f.riffSizeDelta = 1; });
    add("not an animated cursor form", [](AniFaults& f) { f.form = "ACOX"; });
    add("no header", [](AniFaults& f) { f.header = false; });
    add("short header", [](AniFaults& f) { f.headerSize = 20; });
    add("frames are not cursor images", [](AniFaults& f) { f.flags = 2; });
    add("more frames than stored", [](AniFaults& f) { f.frameCount = 3; });
    add("no frame", [](AniFaults& f) { f.frameCount = 0; });
    // The third step would need a third frame when no sequence maps the steps to the two frames.
    add("more steps than frames without sequence", [](AniFaults& f) { f.withSequence = false; });
    // Frames are numbered from 0, so 2 is one past the last.
    add("sequence names a missing frame", [](AniFaults& f) { f.sequence = {1, 2, 0}; });
    add("short sequence", [](AniFaults& f) { f.sequence = {1, 0}; });
    add("short rates", [](AniFaults& f) { f.rates = {6, 12}; });
    add("too many steps", [](AniFaults& f) { f.stepCount = 5000; });
    // B's chunk is the last in the file, so 400 more bytes run past the list and the file's end.
    add("frame chunk longer than its list", [](AniFaults& f) { f.iconSizeDelta = 400; });
    add("compressed image", [](AniFaults& f) { f.imageB.compression = 1; });
    add("16-bit image", [](AniFaults& f) { f.imageB.bits = 16; });
    // One bit picks from two colours, so 3 is one too many.
    add("palette larger than the depth allows", [](AniFaults& f) { f.imageB.colorsUsed = 3; });
    // Frame B is 22 bytes of directory and 64 of image, 86 in all; the recorded offset becomes
    // 222.
    add("image offset past the frame", [](AniFaults& f) { f.offsetDelta = 200; });
    add("neither icon nor cursor directory", [](AniFaults& f) { f.directoryType = 3; });
    add("hot spot outside the image", [](AniFaults& f) { f.hotXOfB = 3; });

    for (const Case& c : cases) {
        const Bytes file = Animated(c.faults);
        const plat::CursorLoad load = plat::CursorFromCursorFile(file.data(), file.size());
        EXPECT_EQ(load.cursor, nullptr) << c.what;
        EXPECT_EQ(load.error, EINVAL) << c.what;
    }
}

TEST(Cursor, NoChangedOrCutByteReadsOutsideTheFile) {
    // Under the address sanitizer a read past the bytes fails the test; the
    // answer for each variant may be a cursor or a refusal.
    const Bytes file = Animated();
    for (size_t i = 0; i < file.size(); ++i) {
        // In the top byte of a 32-bit field 0x7F makes a huge positive number and 0xFF one that
        // turns negative if read as signed; 0x00 shrinks counts and sizes.
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            Bytes changed = file;
            changed[i] = value;
            const plat::CursorLoad load = plat::CursorFromCursorFile(changed.data(), changed.size());
            EXPECT_TRUE(load.cursor != nullptr || load.error == EINVAL) << i;
        }
        // Cut here, with the form's size saying so.
        Bytes cut;
        cut.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(i));
        // Shorter pieces have no complete size field to set. With the size made right, the reader
        // cannot refuse on that mismatch and has to notice the cut within the chunks.
        if (cut.size() >= 8) {
            const uint32_t size = static_cast<uint32_t>(cut.size() - 8);
            for (int k = 0; k < 4; ++k) cut[4 + static_cast<size_t>(k)] = static_cast<uint8_t>(size >> (8 * k));
        }
        const plat::CursorLoad load = plat::CursorFromCursorFile(cut.data(), cut.size());
        // Frame B's mask ends the file with no pad byte after it, so even losing one byte damages
        // a frame.
        EXPECT_EQ(load.cursor, nullptr) << "cut at " << i;
    }
}

TEST(Cursor, SingleImageCursorFile) {
    // There is no RIFF form around the directory, so the same function has to tell the two kinds
    // of file apart by their content.
    const Bytes file = Directory(ImageB(), 3, 2, 0, 1);
    const plat::CursorLoad load = plat::CursorFromCursorFile(file.data(), file.size());
    ASSERT_NE(load.cursor, nullptr);
    EXPECT_FALSE(load.cursor->IsAnimated());
    ASSERT_EQ(load.cursor->Frames().size(), 1u);
    EXPECT_EQ(load.cursor->Frames()[0].pixels, kPixelsB);
    EXPECT_EQ(load.cursor->Frames()[0].hotX, 0);
    EXPECT_EQ(load.cursor->Frames()[0].hotY, 1);

    // An icon directory has no hot spot of its own: the centre is taken.
    const Bytes icon = Directory(ImageA(), 2, 2, 0, 0, 1);
    const plat::CursorLoad iconLoad = plat::CursorFromCursorFile(icon.data(), icon.size());
    ASSERT_NE(iconLoad.cursor, nullptr);
    // 2 / 2 gives 1 on both axes, and the entry itself holds 0, 0, so the 1 cannot come from
    // there.
    EXPECT_EQ(iconLoad.cursor->Frames()[0].hotX, 1);
    EXPECT_EQ(iconLoad.cursor->Frames()[0].hotY, 1);
}

TEST(Cursor, PngFrameInsideACursorFile) {
    const Bytes png = Png(4, 3, [](int x, int y) { return x == y ? 0xFF102030u : 0x00000000u; });
    // The image is a whole PNG in place of the 40-byte header and its rows. Column 3, row 2 is the
    // last pixel of 4 x 3, the farthest hot spot still inside.
    const Bytes file = Directory(png, 4, 3, 3, 2);
    const plat::CursorLoad load = plat::CursorFromCursorFile(file.data(), file.size());
    ASSERT_NE(load.cursor, nullptr);
    const plat::CursorFrame& frame = load.cursor->Frames()[0];
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.height, 3);
    EXPECT_EQ(frame.hotX, 3);
    EXPECT_EQ(frame.hotY, 2);
    EXPECT_EQ(frame.pixels[0], 0xFF102030u);
    EXPECT_EQ(frame.pixels[1], 0x00000000u);
}

TEST(Cursor, LoadCursorFileReadsTheFileOrGivesTheSystemError) {
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = plat::TempFolder() + "pc-cursor-test-" + std::to_string(getpid()) + ".ani";
    const Bytes file = Animated();
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
    std::fclose(out);
    const plat::CursorLoad load = plat::LoadCursorFile(path);
    // Removed before the checks, so a failed one leaves no file behind, and the same path then
    // serves as the missing file.
    std::remove(path.c_str());
    ASSERT_NE(load.cursor, nullptr);
    EXPECT_EQ(load.cursor->Frames().size(), 2u);

    const plat::CursorLoad missing = plat::LoadCursorFile(path);
    EXPECT_EQ(missing.cursor, nullptr);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(Cursor, FramesAreCheckedWhenACursorIsMade) {
    plat::CursorFrame good{2, 2, 1, 1, std::vector<uint32_t>(4, 0xFF000000)};
    EXPECT_NE(plat::Cursor::FromFrames({good}), nullptr);
    plat::CursorFrame hotOutside = good;
    hotOutside.hotX = 2;
    plat::CursorFrame shortPixels = good;
    shortPixels.pixels.pop_back();
    // The pixel count and hot spot fit here, so the width of 300 is what must be refused.
    plat::CursorFrame tooLarge{300, 1, 0, 0, std::vector<uint32_t>(300, 0)};
    EXPECT_EQ(plat::Cursor::FromFrames({hotOutside}), nullptr);
    EXPECT_EQ(plat::Cursor::FromFrames({shortPixels}), nullptr);
    EXPECT_EQ(plat::Cursor::FromFrames({tooLarge}), nullptr);
    EXPECT_EQ(plat::Cursor::FromFrames({}), nullptr);
    EXPECT_EQ(plat::Cursor::FromFrames({good}, {plat::CursorStep{1, 10}}), nullptr) << "a step past the frames";
}

// --- Cursor resources -----------------------------------------------------------------

TEST(Cursor, ImageResourcesAreFoundByNumberAndKind) {
    const Bytes png = Png(5, 4, [](int x, int) { return x < 2 ? 0xFF0000FFu : 0x00000000u; });
    const Bytes notAnImage = Bytes().Raw({1, 2, 3, 4});
    const Bytes ani = Animated();
    // The entries point at the bytes of the three vectors above, which therefore have to outlive
    // the registration. 7001 stands twice, once for each kind, so a lookup needs number and kind
    // together.
    const plat::CursorResource entries[] = {
        {7001, plat::CursorResourceKind::kImage, png.data(), png.size(), 2, 3},
        {7002, plat::CursorResourceKind::kImage, notAnImage.data(), notAnImage.size(), 0, 0},
        {7003, plat::CursorResourceKind::kImage, png.data(), png.size(), 5, 0},
        {7001, plat::CursorResourceKind::kAnimated, ani.data(), ani.size(), 0, 0},
    };
    const plat::CursorResourceTable table{entries, 4};
    plat::CursorResourceRegistration registration(table);

    const plat::CursorLoad load = plat::LoadCursorResource(7001);
    ASSERT_NE(load.cursor, nullptr);
    const plat::CursorFrame& frame = load.cursor->Frames()[0];
    EXPECT_EQ(frame.width, 5);
    EXPECT_EQ(frame.height, 4);
    EXPECT_EQ(frame.hotX, 2);
    EXPECT_EQ(frame.hotY, 3);
    EXPECT_EQ(frame.pixels[1], 0xFF0000FFu);
    EXPECT_EQ(frame.pixels[2], 0x00000000u);

    EXPECT_EQ(plat::LoadCursorResource(7002).error, EINVAL) << "bytes no image reader takes";
    EXPECT_EQ(plat::LoadCursorResource(7003).error, EINVAL) << "hot spot outside the image";
    // An unknown number gives ENOENT, while a found but unusable resource gives EINVAL.
    EXPECT_EQ(plat::LoadCursorResource(7004).error, ENOENT);

    const plat::CursorResource* animated = plat::FindCursorResource(7001, plat::CursorResourceKind::kAnimated);
    ASSERT_NE(animated, nullptr);
    const plat::CursorLoad animatedLoad = plat::CursorFromAnimatedResource(*animated);
    ASSERT_NE(animatedLoad.cursor, nullptr);
    EXPECT_TRUE(animatedLoad.cursor->IsAnimated());
    EXPECT_EQ(plat::FindCursorResource(7002, plat::CursorResourceKind::kAnimated), nullptr);
}

// --- Showing cursors on windows ---------------------------------------------------------

class CursorWindowTest : public GuardedTest {
protected:
    void SetUp() override {
        fClass = testsupport::RegisterTestClass(plat::DefaultWindowProcedure);
        fWindow = testsupport::MakeWindow(fClass, plat::kStyleVisible, plat::Box{0, 0, 200, 100});
        ASSERT_NE(fWindow, plat::kNoWindow);
    }

    QWidget* Widget(plat::WindowHandle window) { return plat::ws::WindowWidgetOf(window); }

    std::string fClass;
    plat::WindowHandle fWindow = plat::kNoWindow;
    testsupport::WindowSweep fSweep;
};

TEST_F(CursorWindowTest, ThreadCursorShowsOverItsWindows) {
    QWidget* widget = Widget(fWindow);
    ASSERT_NE(widget, nullptr);

    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kWait));
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kWait));
    // No events are run in between: on the window's own thread the widget changes before SetCursor
    // returns.
    EXPECT_EQ(widget->cursor().shape(), Qt::WaitCursor);

    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kIBeam));
    EXPECT_EQ(widget->cursor().shape(), Qt::IBeamCursor);

    // No cursor: the pointer disappears over the window.
    plat::SetCursor(nullptr);
    EXPECT_EQ(plat::CurrentCursor(), nullptr);
    EXPECT_EQ(widget->cursor().shape(), Qt::BlankCursor);

    // A cursor of pixels, with its hot spot.
    const Bytes png = Png(6, 5, [](int, int) { return 0xFF00FF00u; });
    const plat::CursorLoad load = plat::CursorFromImage(png.data(), png.size(), 4, 3);
    ASSERT_NE(load.cursor, nullptr);
    plat::SetCursor(load.cursor);
    EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(widget->cursor().pixmap().size(), QSize(6, 5));
    EXPECT_EQ(widget->cursor().hotSpot(), QPoint(4, 3));
    EXPECT_EQ(widget->cursor().pixmap().toImage().pixel(0, 0), 0xFF00FF00u);
}

TEST_F(CursorWindowTest, AnimatedCursorStepsByATimerOfTheWidget) {
    QWidget* widget = Widget(fWindow);
    ASSERT_NE(widget, nullptr);
    const Bytes file = Animated();
    const plat::CursorLoad load = plat::CursorFromCursorFile(file.data(), file.size());
    ASSERT_NE(load.cursor, nullptr);

    plat::SetCursor(load.cursor);
    // The first step shows frame 1 (3 x 2, hot spot 2, 1) for 100 ms.
    EXPECT_EQ(widget->cursor().pixmap().size(), QSize(3, 2));
    EXPECT_EQ(widget->cursor().hotSpot(), QPoint(2, 1));
    // The lookup goes by type alone, among the widget's direct children; a second QTimer there
    // would make it ambiguous.
    QTimer* timer = widget->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);

    // A still cursor ends the animation.
    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kArrow));
    // The timer has to be gone at once: one that was merely stopped, or left for a later delete,
    // would still be found.
    EXPECT_EQ(widget->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CursorWindowTest, AnotherThreadsCursorShowsOverItsChildWindowOnly) {
    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kArrow));
    std::atomic<plat::WindowHandle> child{plat::kNoWindow};
    const std::string childClass = testsupport::RegisterTestClass(plat::DefaultWindowProcedure);
    // The lambda runs on the new thread, so the child belongs to that thread and SetCursor sets
    // that thread's cursor. Reading child right after relies on the constructor waiting for the
    // lambda.
    testsupport::LoopThread stage([&] {
        child = testsupport::MakeWindow(childClass, plat::kStyleChild | plat::kStyleVisible,
                                        plat::Box{10, 10, 60, 60}, fWindow);
        plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kWait));
    });
    ASSERT_NE(child.load(), plat::kNoWindow);
    // The thread's requests wait in the UI thread's Qt queue: one pump
    // carries them out.
    QCoreApplication::processEvents();

    QWidget* childWidget = Widget(child);
    ASSERT_NE(childWidget, nullptr);
    EXPECT_EQ(childWidget->cursor().shape(), Qt::WaitCursor);
    // A Qt child without a cursor of its own shows its parent's; this attribute tells that the
    // child was given one.
    EXPECT_TRUE(childWidget->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(Widget(fWindow)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kArrow))
        << "each thread keeps its own cursor";

    // The lambda refers to this test's locals, so the thread ends before they do.
    stage.Quit();
    stage.Join();
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
