/*
 * Tests how cursors are loaded, which source wins when several could serve, and what is shown
 * after a failed load. The resources are built in memory at start-up: one valid animated cursor,
 * and bytes that no loader accepts, registered under chosen numbers. A load by number tries the
 * animated resource, then either a static resource or a CUR file in the program folder, and
 * records an error only when these fail too. The tests share process-wide state, namely the
 * registered resources, the current cursor, the current folder and the pending error, so the
 * fixture clears the error around each test.
 */
#include "foundation/AFCursorSet.h"

#include "foundation/AFErrorState.h"
#include "platform/Cursor.h"
#include "platform/Folders.h"
#include "platform/tests/CursorFileBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// --- A one-frame animated cursor, laid out as the format stores it ----------------

using cursorbytes::BitmapHeader;
using cursorbytes::Bytes;
using cursorbytes::Chunk;
using cursorbytes::Directory;

// "RIFF" "ACON": the header (1 frame, 1 step, 6 jiffies, cursor frames) and
// one frame: a cursor directory with a 1 x 1 32-bit image, opaque red, hot
// spot (0, 0).
Bytes OneFrameAnimatedCursor() {
    Bytes image = BitmapHeader(1, 1, 32, 0);
    image.U32(0xFFFF0000); // blue 0, green 0, red 255, alpha 255
    image.U32(0);          // the mask row
    const Bytes directory = Directory(image, 1, 1, 0, 0);
    Bytes header;
    // Nine 32-bit fields make 36 bytes, and the first field holds that size, itself included.
    header.U32(36).U32(1).U32(1).U32(0).U32(0).U32(0).U32(0).U32(6).U32(1);
    Bytes form;
    form.Tag("ACON").Add(Chunk("anih", header)).Add(Chunk("LIST", Bytes().Tag("fram").Add(Chunk("icon", directory))));
    // The RIFF size counts what follows it, the form tag and its chunks, but not the eight bytes
    // of "RIFF" and the size itself.
    return Bytes().Tag("RIFF").U32(static_cast<uint32_t>(form.size())).Add(form);
}

// Must stay above kEntries: objects of one source file are initialized in order, and the table
// takes this object's data pointer and size.
const Bytes kAnimated = OneFrameAnimatedCursor();
// A well-formed envelope whose size of 4 covers just the form tag. The tag is not "ACON", so a
// loader has to refuse it by content.
const Bytes kRefused = [] {
    Bytes b;
    b.Tag("RIFF").U32(4).Tag("ACOX");
    return b;
}();

// Animated resources of this test program (the static ones, 128 to 134, are
// the program's own from data/cursors/).
const plat::CursorResource kEntries[] = {
    {5001, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
    {5002, plat::CursorResourceKind::kAnimated, kRefused.data(), kRefused.size(), 0, 0},
    {5003, plat::CursorResourceKind::kAnimated, kRefused.data(), kRefused.size(), 0, 0},
    {65535, plat::CursorResourceKind::kAnimated, kRefused.data(), kRefused.size(), 0, 0},
    // A static resource too, which an animated one of the same number hides.
    {5001, plat::CursorResourceKind::kImage, kRefused.data(), kRefused.size(), 0, 0},
};
const plat::CursorResourceTable kTable{kEntries, sizeof kEntries / sizeof kEntries[0]};
// Defined last, once the bytes and the table exist, so the resources are in place before the test
// bodies run.
plat::CursorResourceRegistration gRegistration(kTable);

// Writes bytes to a file; removes it when the scope ends.
class ScopedFile {
public:
    // A failed open is reported with EXPECT and an early return, because the ASSERT macros cannot
    // be used in a constructor.
    ScopedFile(std::string path, const Bytes& bytes) : fPath(std::move(path)) {
        FILE* out = std::fopen(fPath.c_str(), "wb");
        EXPECT_NE(out, nullptr) << fPath;
        if (!out) return;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    ~ScopedFile() { std::remove(fPath.c_str()); }

private:
    std::string fPath;
};

class AFCursorSetTest : public ::testing::Test {
protected:
    // The first recorded error stays until it is cleared, so one left by an earlier test would
    // hide the error a test expects.
    void SetUp() override { AFErrorState::Clear(); }
    void TearDown() override { AFErrorState::Clear(); }
};

TEST_F(AFCursorSetTest, LoadMakesTheFourCursorsAndAppliesTheArrow) {
    // Start from a shape other than the arrow, so that the arrow seen below can only come from
    // Load.
    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kWait));
    AFCursorSet set;
    EXPECT_EQ(AFCursorSet::TheCursorSet(), &set);
    EXPECT_EQ(set.ArrowCursor(), nullptr) << "four empty owners until Load";
    ASSERT_TRUE(set.Load());
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kArrow));
    EXPECT_EQ(set.TextCursor()->Handle(), plat::SystemCursorShape(plat::SystemCursor::kIBeam));
    EXPECT_EQ(set.WaitCursor()->Handle(), plat::SystemCursorShape(plat::SystemCursor::kWait));
    // Loaded with a null handle is a valid state. IsLoaded, not the handle, tells it from a failed
    // load.
    ASSERT_TRUE(set.NoCursor()->IsLoaded());
    EXPECT_EQ(set.NoCursor()->Handle(), nullptr);
    set.NoCursor()->Apply();
    EXPECT_EQ(plat::CurrentCursor(), nullptr) << "the none cursor hides the pointer";

    // Loading again replaces the cursors.
    const AFCursor* first = set.ArrowCursor();
    // The old arrow is replaced here, so the pointer kept in first is only compared afterwards,
    // not followed.
    ASSERT_TRUE(set.Load());
    EXPECT_NE(set.ArrowCursor(), first);
    EXPECT_FALSE(AFErrorState::IsErrorPending());
}

TEST_F(AFCursorSetTest, TheProgramsCursorsLoadFromItsStaticResources) {
    // No animated resource of these numbers: the static ones are taken.
    struct Expected {
        int32_t id;
        int32_t hotX;
        int32_t hotY;
    };
    const Expected expected[] = {{128, 8, 8}, {129, 8, 9}, {130, 6, 1}, {131, 10, 10},
                                 {132, 7, 7}, {133, 1, 18}, {134, 10, 10}};
    for (const Expected& e : expected) {
        AFCursor cursor;
        ASSERT_TRUE(cursor.LoadAnimated(e.id)) << e.id;
        EXPECT_TRUE(cursor.IsLoaded());
        ASSERT_NE(cursor.Handle(), nullptr);
        ASSERT_EQ(cursor.Handle()->Frames().size(), 1u);
        const plat::CursorFrame& frame = cursor.Handle()->Frames()[0];
        EXPECT_EQ(frame.hotX, e.hotX) << e.id;
        EXPECT_EQ(frame.hotY, e.hotY) << e.id;
    }
    // The pointing hand's fingertip, as drawn: clear, black outline, white.
    AFCursor module;
    ASSERT_TRUE(module.LoadFromModule(130));
    const plat::CursorFrame& hand = module.Handle()->Frames()[0];
    EXPECT_EQ(hand.width, 18);
    // The top byte of a pixel is its alpha, so 0 here means fully clear.
    EXPECT_EQ(hand.pixels[0] >> 24, 0u);
    EXPECT_EQ(hand.pixels[5], 0xFF000000u);
    // Pixels are stored row by row: row 1, column 6 is index 1 * 18 + 6 = 24, the hot spot (6, 1)
    // listed above for 130.
    EXPECT_EQ(hand.pixels[static_cast<size_t>(1 * hand.width + 6)], 0xFFFFFFFFu);
    EXPECT_FALSE(AFErrorState::IsErrorPending());
}

TEST_F(AFCursorSetTest, AnAnimatedResourceComesBeforeTheStaticOne) {
    AFCursor cursor;
    // The static entry 5001 holds refused bytes, so a successful load with the red pixel proves
    // that the animated entry was used.
    ASSERT_TRUE(cursor.LoadAnimated(5001));
    const plat::CursorFrame& frame = cursor.Handle()->Frames()[0];
    EXPECT_EQ(frame.width, 1);
    EXPECT_EQ(frame.pixels[0], 0xFFFF0000u);
}

TEST_F(AFCursorSetTest, ARefusedAnimatedResourceFallsBackToTheFileInTheProgramFolder) {
    ScopedFile file(plat::ProgramFolder() + "CUR5002.ANI", kAnimated);
    AFCursor cursor;
    EXPECT_TRUE(cursor.LoadAnimated(5002));
    EXPECT_TRUE(cursor.IsLoaded());

    // The number is written as a signed 16-bit value.
    ScopedFile negative(plat::ProgramFolder() + "CUR-1.ANI", kAnimated);
    AFCursor minusOne;
    // 65535 is 0xFFFF, which read as signed 16 bits is -1, hence CUR-1.ANI.
    EXPECT_TRUE(minusOne.LoadAnimated(65535));
    EXPECT_FALSE(AFErrorState::IsErrorPending());
}

TEST_F(AFCursorSetTest, WithoutTheFileTheLoadFailsWithBadCursor) {
    // A file of that name in the current folder is never used.
    const std::string folder =
        plat::TempFolder() + "pc-cursor-cwd-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "/";
    // The clock value keeps the name apart from earlier runs, and create_directory returns false
    // if the folder already exists.
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string previous = plat::CurrentFolder();
    ASSERT_EQ(plat::SetCurrentFolder(folder.c_str()), 0);
    {
        ScopedFile inCurrentFolder(folder + "CUR5003.ANI", kAnimated);
        AFCursor cursor;
        EXPECT_FALSE(cursor.LoadAnimated(5003));
        EXPECT_FALSE(cursor.IsLoaded());
        EXPECT_EQ(cursor.Handle(), nullptr);
    }
    // Go back before deleting the folder, so that the process is not left in a folder that is
    // gone. EXPECT lets the clean-up go on after a failure.
    EXPECT_EQ(plat::SetCurrentFolder(previous.c_str()), 0);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(AFErrorState::IsErrorPending());
    EXPECT_EQ(AFErrorState::Code(), AFE_BAD_CURSOR);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), ENOENT);

    // The first error stays; a cursor that never loaded shows the arrow.
    AFCursor missing;
    EXPECT_FALSE(missing.LoadFromModule(4999));
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), ENOENT);
    // With no cursor set beforehand, the arrow must come from Apply.
    plat::SetCursor(nullptr);
    missing.Apply();
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kArrow));
}

TEST_F(AFCursorSetTest, AFailedLoadOfAResourceRecordsTheDataError) {
    AFCursor cursor;
    // The animated 5001 would load, but LoadFromModule takes the static entry. The data is present
    // but unusable, hence EINVAL and not the ENOENT of a missing file.
    EXPECT_FALSE(cursor.LoadFromModule(5001)) << "a static resource whose bytes are no image";
    EXPECT_EQ(AFErrorState::Code(), AFE_BAD_CURSOR);
    EXPECT_EQ(AFErrorState::SystemErrorNumber(), EINVAL);
}

TEST_F(AFCursorSetTest, AFailedReloadLeavesACursorThatShowsTheArrow) {
    AFCursor cursor;
    // SetNone gives a loaded cursor with a null handle. If the failed load kept that state, Apply
    // would hide the pointer.
    ASSERT_TRUE(cursor.SetNone());
    EXPECT_FALSE(cursor.LoadFromModule(4999));
    EXPECT_FALSE(cursor.IsLoaded()) << "the earlier load is gone with its shape";
    plat::SetCursor(nullptr);
    cursor.Apply();
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kArrow))
        << "never the hidden pointer of the none cursor";
}

} // namespace
