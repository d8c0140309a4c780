// What the project model relies on of the stage and media engine beyond
// the classes' own tests: key events as scenes take them, boxes in streams,
// the ink box of a text, mouse-event callbacks and the next drawing
// update's palette.

#include "engine/MMFont.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "engine/tests/StageFixture.h"
#include "foundation/UUMemory.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The payloads come from the event makers themselves, so the test holds the packing in
// MMStageEvent and the unpacking in MMKeyEvent to the same layout.
TEST(MMKeyEvent, SpecialKeysAndCharactersFromTheirEvents) {
    const MMKeyEvent enter = MMKeyEvent::MMKeyEventFromPayload(MMStageEvent::Key(0, 6).fPayload);
    EXPECT_TRUE(enter.IsSpecialKey());
    EXPECT_EQ(enter.fSpecialKey, MMKeyEvent::kEnter);
    EXPECT_EQ(enter.fCharacter, 0);

    const MMKeyEvent a = MMKeyEvent::MMKeyEventFromPayload(MMStageEvent::Character(0, 'a', 0).fPayload);
    EXPECT_FALSE(a.IsSpecialKey());
    // A third argument of 0 means there is no lead byte, so the single byte lands in fCharacter
    // and fSecondCharacter stays 0.
    EXPECT_EQ(a.fCharacter, 'a');
    EXPECT_EQ(a.fSecondCharacter, 0);

    // A double-byte character: lead byte first, trail byte second.
    const MMKeyEvent wide = MMKeyEvent::MMKeyEventFromPayload(MMStageEvent::Character(0, 0x40, 0x82).fPayload);
    EXPECT_FALSE(wide.IsSpecialKey());
    // The event maker takes the trail byte 0x40 before the lead byte 0x82; the key event holds
    // them the other way round, in text order.
    EXPECT_EQ(wide.fCharacter, 0x82);
    EXPECT_EQ(wide.fSecondCharacter, 0x40);
}

TEST(UUBoxes, WriteAndReadFourInt32EachAndStopAtTheEnd) {
    // The extreme values and the box whose right and bottom lie before its left and top must come
    // back unchanged, so nothing on the way may clamp or reorder the edges.
    const UUBox boxes[3] = {UUBox(1, 2, 3, 4), UUBox(INT_MIN, -1, INT_MAX, 0), UUBox(-5, -6, -7, -8)};
    FSGrowableMemory memory(16, 0);
    ASSERT_TRUE(UUWriteBoxes(memory, boxes, 3));
    ASSERT_EQ(memory.Size(), 48);
    // The first 16 bytes pin the stored form: left, top, right, bottom, each with its lowest byte
    // first.
    const std::vector<uint8_t> first(memory.Data(), memory.Data() + 16);
    EXPECT_EQ(first, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

    std::vector<uint8_t> bytes(memory.Data(), memory.Data() + memory.Size());
    UUMemory whole(bytes.data(), static_cast<int32_t>(bytes.size()));
    UUBox back[3] = {};
    ASSERT_TRUE(UUReadBoxes(whole, back, 3));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], boxes[i]) << i;

    // Cut inside the third box: two are read, the third keeps its value.
    UUMemory cut(bytes.data(), 40);
    // Two boxes take 32 of the 40 bytes, leaving 8 for the third. Its left and top could be read,
    // yet the nines must stay: a box is stored whole or not at all.
    UUBox partial[3] = {UUBox::UUBoxBaseZero(), UUBox::UUBoxBaseZero(), UUBox(9, 9, 9, 9)};
    EXPECT_FALSE(UUReadBoxes(cut, partial, 3));
    EXPECT_EQ(partial[1], boxes[1]);
    EXPECT_EQ(partial[2], UUBox(9, 9, 9, 9));
    // A count of 0 reads nothing and reports the state the stream is already in; the test leaves
    // open which state that is after the last byte was read.
    EXPECT_TRUE(UUReadBoxes(whole, back, 0) == whole.IsGood());
}

TEST(MMSurfaceText, InkBoxCoversTheAdvanceAndTheOverhangs) {
    const MMPalette256 palette{};
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, UUBox(0, 0, 64, 64), palette);
    ASSERT_TRUE(surface.IsSet());
    EXPECT_FALSE(MakeOffscreenSurface(16, UUBox(0, 0, 64, 64), palette).IsSet());
    MMSystemFont italic("DejaVu Serif", 40, MMSystemFont::kWeightNormal, true, false);
    surface->SetFont(&italic);
    const UUBox empty = surface->TextInkBox("");
    // Heights are measured from the baseline, hence the negative top. Empty text has no width but
    // keeps the full height of the font, unlike null text, which gives a zero box.
    EXPECT_EQ(empty, UUBox(0, -surface->FontAscent(), 0, surface->FontDescent()));
    const UUBox word = surface->TextInkBox("fly");
    EXPECT_LE(word.fLeft, 0);
    EXPECT_GE(word.fRight, surface->TextWidth("fly"));
    // The overhang of a letter before the last can reach furthest right, so the box has to cover
    // the l as well as the y.
    EXPECT_GE(word.fRight, surface->TextWidth("fl") + surface->RightOverhang("l"));
    EXPECT_EQ(word.fTop, -surface->FontAscent());
    EXPECT_EQ(surface->TextInkBox("flyaway", 3), word) << "a length counts bytes";
    EXPECT_EQ(surface->TextInkBox(nullptr), UUBox::UUBoxBaseZero());
    // The font is declared after the surface and so is destroyed first; the surface has to let go
    // of it before that.
    surface->ReleaseFont();
}

struct Listener {
    void OnEvent(const MMStageEvent& event) { fSeen.push_back(event.MouseFlags()); }
    std::vector<int32_t> fSeen;
};

TEST(MouseEventCallback, CallsTheBoundMember) {
    Listener listener;
    // The callback is bound to a listener on the stack, which has to outlive it.
    MouseEventClassCallback<Listener> callback(&listener, &Listener::OnEvent);
    MouseEventCallback& base = callback;
    base.Call(MMStageEvent::Mouse(0, plat::Point{1, 2}, MMStageEvent::kButtonPressed));
    base.Call(MMStageEvent::Mouse(0, plat::Point{1, 2}, 0));
    EXPECT_EQ(listener.fSeen, (std::vector<int32_t>{MMStageEvent::kButtonPressed, 0}));
    MouseEventClassCallback<Listener> unbound(nullptr, &Listener::OnEvent);
    unbound.Call(MMStageEvent::Mouse(0, plat::Point{0, 0}, 0)); // nothing
}

class NextPaletteTest : public stagefixture::HandStageTest {};

TEST_F(NextPaletteTest, TheNextUpdateTakesTheGivenPalette) {
    StartStage(UUBox(0, 0, 32, 24));
    fStage->Paint(); // the first paint ends the start-up ticks
    fStage->Tick();
    MMPalette256 palette{};
    palette.fEntries[3] = MMRGB::MMRGBFromValues(10, 20, 30);
    fStage->SetNextPalette(palette);
    palette.fEntries[3] = MMRGB::MMRGBFromValues(0, 0, 0); // the stage keeps its own copy
    // Marks something to redraw, so that the next tick makes a drawing update, the step that takes
    // over the palette.
    fStage->AddDirtyBox(UUBox(0, 0, 2, 2));
    fStage->Tick();
    EXPECT_EQ(fStage->Offscreen()->Palette().fEntries[3].fRed, 10);
    EXPECT_EQ(fStage->Offscreen()->Palette().fEntries[3].fBlue, 30);
    EXPECT_FALSE(fStage->IsMouseHeld());
}

} // namespace
