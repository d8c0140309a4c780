/*
 * Drives a rich-text proxy molecule from the stage thread and checks what reaches the real
 * rich-text window, which belongs to the UI thread. Bodies given to Step act on the proxy, and
 * results are read either inside that step, straight from the platform window, or after Step has
 * returned. Formats exist twice, in the control and in a copy kept by the proxy, so several tests
 * compare the two or refresh the copy first. Proxies are made and deleted inside steps, and a
 * control handle needed after deletion has to be saved beforehand.
 */
#include "framework/MMRichTextProxyMolecule.h"

#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "platform/RichEdit.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using proxytest::RunCounter;

// In scene coordinates, 200 wide and 100 high; window positions expected below add the stage's own
// left and top to it.
constexpr UUBox kEditBox(10, 20, 210, 120);

class MMRichTextProxyMoleculeTest : public proxytest::ProxyStageTest {
protected:
    // Stage thread: the proxy's text as the control holds it.
    static std::string TextOf(MMRichTextProxyMolecule* proxy) {
        // Zeroed so that the string built from it ends at a terminator even when GetText writes
        // nothing; the result stops at the first zero byte.
        char buffer[256] = {};
        proxy->GetText(buffer, sizeof buffer);
        return buffer;
    }
    // Any thread: the control's rich-text window as a platform handle.
    static plat::RichEdit EditOf(MMRichTextProxyMolecule* proxy) {
        // Goes through the control without a check, so it may only be used while the proxy has
        // one.
        return plat::RichEdit(proxy->Control()->RichEditHandle());
    }

    // The constructor runs inside a step, and the pointer can be read straight afterwards because
    // the step's body has finished by then. A missing control is only reported here; the proxy is
    // still returned.
    MMRichTextProxyMolecule* MakeProxy(bool startHidden) {
        MMRichTextProxyMolecule* proxy = nullptr;
        Step([&] { proxy = new MMRichTextProxyMolecule(fScene, kEditBox, startHidden); });
        EXPECT_NE(proxy->Control(), nullptr);
        return proxy;
    }
    // Local counters and commands' targets in a test must outlive this call, since the proxy may
    // hold commands that point at them.
    void DeleteProxy(MMRichTextProxyMolecule* proxy) {
        Step([&] { delete proxy; });
    }
};

// Notes the thread it ran on and writes through a pointer to the caller's
// local; counts its deletions.
class ProbeCallback : public AFCallback {
public:
    ProbeCallback(uint32_t* ranOn, int* value, int* deleted) : fRanOn(ranOn), fValue(value), fDeleted(deleted) {}
    ~ProbeCallback() override { ++*fDeleted; }
    void Invoke() override {
        *fRanOn = plat::CurrentThreadId();
        *fValue = 42;
    }

private:
    // None of the three targets is owned. They may sit on the stack of a waiting thread, so the
    // callback must have run and been destroyed before that frame ends.
    uint32_t* fRanOn;
    int* fValue;
    int* fDeleted;
};

} // namespace

TEST_F(MMRichTextProxyMoleculeTest, RunsCallbacksOnTheUiThreadAndOnlyThroughAStageWindow) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    // Taken outside any step, where the test body itself runs on the UI thread.
    const uint32_t uiThread = plat::CurrentThreadId();
    uint32_t ranOn = 0;
    int value = 0;
    int deleted = 0;
    bool ran = false;
    Step([&] {
        // Lives on the stage thread's stack while another thread writes to it, which works only
        // because RunOnUIThread blocks until the callback has finished.
        int local = 0;
        ran = proxy->RunOnUIThread(UUOwned<AFCallback>(new ProbeCallback(&ranOn, &local, &deleted)));
        // The stage thread waited: the output is here and the callback gone.
        value = local;
        EXPECT_EQ(deleted, 1);
        // An empty owner is allowed: nothing is run and the answer is false.
        EXPECT_FALSE(proxy->RunOnUIThread(UUOwned<AFCallback>()));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(value, 42);
    DeleteProxy(proxy);

    // A stage without stage window runs nothing and frees the callback.
    MMStage headless(nullptr, UUBox(0, 0, 50, 50), 32, MMStage::ThreadMode::kWithoutThreadForTesting);
    auto* scene = new stagefixture::EmptyScene(&headless);
    // The base molecule is enough here, as running a callback needs a stage window but no
    // rich-text control.
    MMProxyMolecule molecule(scene);
    ranOn = 0;
    value = 0;
    // Reset so that the 1 expected below counts the second callback alone; a value still at 0 then
    // shows that it was destroyed without being invoked.
    deleted = 0;
    EXPECT_FALSE(molecule.RunOnUIThread(UUOwned<AFCallback>(new ProbeCallback(&ranOn, &value, &deleted))));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(value, 0);
}

TEST_F(MMRichTextProxyMoleculeTest, MakesAndPlacesTheControlOverTheStageWindow) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    AFEditRichTextControl* control = proxy->Control();
    // Saved now because the control can no longer be asked for it once the proxy is deleted.
    const plat::WindowHandle richEdit = control->RichEditHandle();
    // Scene coordinates start at the stage's corner and window coordinates at the parent's, so
    // each expected window box is a scene box plus this offset.
    const UUDelta offset(proxytest::kStageBox.fLeft, proxytest::kStageBox.fTop);
    EXPECT_EQ(control->ParentWindow(), fWindow);
    EXPECT_EQ(plat::WindowThreadId(control->Handle()), plat::CurrentThreadId()) << "the control is the UI thread's";
    EXPECT_EQ(control->Box(), kEditBox + offset) << "scene coordinates moved by the stage's place";
    EXPECT_EQ(plat::RelatedWindow(StageControlWindow(), plat::WindowRelation::kFirst), control->Handle())
        << "the clip window in front of the stage";
    EXPECT_TRUE(fScene->IsRegistered(proxy, MMBaseScene::kTick));
    EXPECT_EQ(proxy->Name().Text(), std::string("RichTextProxyThread"));

    Step([&] {
        EXPECT_TRUE(proxy->HasFormatCopy());
        EXPECT_TRUE(proxy->IsScheduled());
        // The first box places the editable text, the second the page that clips it. The outer
        // window takes the page box and the child takes the edit box, each moved by the offset.
        proxy->SetBoxes(UUBox(30, 40, 130, 90), UUBox(0, 0, 300, 200));
        EXPECT_EQ(proxy->EditBox(), UUBox(30, 40, 130, 90));
    });
    EXPECT_EQ(control->Box(), UUBox(0, 0, 300, 200) + offset) << "the clip window covers the page";
    EXPECT_EQ(control->ChildBox(), UUBox(30, 40, 130, 90) + offset);
    // Moving keeps the edit box's size, 100 by 50, so it becomes (50, 60, 150, 110). The page box
    // does not keep its 300 by 200: it collapses onto the edit box, and both windows follow.
    Step([&] { proxy->MoveTo(UUPoint(50, 60)); });
    EXPECT_EQ(proxy->EditBox(), UUBox(50, 60, 150, 110));
    EXPECT_EQ(proxy->PageBox(), UUBox(50, 60, 150, 110));
    EXPECT_EQ(control->Box(), UUBox(50, 60, 150, 110) + offset);
    EXPECT_EQ(control->ChildBox(), UUBox(50, 60, 150, 110) + offset);

    DeleteProxy(proxy);
    EXPECT_FALSE(plat::WindowExists(richEdit)) << "deleted with the proxy";
    // The keyboard must not stay with a window that has gone, so deletion hands the focus back to
    // the stage.
    EXPECT_EQ(plat::FocusWindow(), StageControlWindow());
    EXPECT_FALSE(fScene->IsRegisteredAny(proxy));
}

// Made hidden, the control waits for the molecule to be shown; the next tick
// shows it. Hiding hides it at once and gives the keyboard to the stage.
TEST_F(MMRichTextProxyMoleculeTest, ShowsTheControlOnTheTickAfterTheMoleculeIsShown) {
    MMRichTextProxyMolecule* proxy = MakeProxy(true);
    AFEditRichTextControl* control = proxy->Control();
    Step([&] { EXPECT_TRUE(proxy->IsHidden()); });
    EXPECT_FALSE(control->IsVisible()) << "ticks leave a hidden proxy's control alone";

    // Starts as true so that the false expected later can only come from the read inside the step.
    bool visibleRightAway = true;
    Step([&] {
        proxy->SetVisibility(MMVisual::kShown);
        visibleRightAway = control->IsVisible();
    });
    EXPECT_FALSE(visibleRightAway);
    // An empty body still lets the stage pass through a tick, and that tick is what shows the
    // control and moves the focus to it.
    Step([] {});
    EXPECT_TRUE(control->IsVisible());
    EXPECT_TRUE(plat::IsWindowVisible(control->RichEditHandle()));
    EXPECT_EQ(plat::FocusWindow(), control->RichEditHandle());

    Step([&] { proxy->SetVisibility(MMVisual::kHidden); });
    EXPECT_FALSE(control->IsVisible());
    EXPECT_EQ(plat::FocusWindow(), StageControlWindow());
    Step([] {});
    EXPECT_FALSE(control->IsVisible()) << "stays hidden";
    DeleteProxy(proxy);
}

// Without command the thread sleeps; a format-change command wakes it, and a
// selection onto differently formatted text posts the command once.
TEST_F(MMRichTextProxyMoleculeTest, PostsTheFormatChangeCommandOncePerChange) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    RunCounter counter;
    Step([&] {
        // A count of 0 takes the whole string up to its terminator; a positive count takes that
        // many bytes.
        proxy->SetText("ab", 0);
        proxy->SetSelection(0, 1);
        proxy->SetBold(true);
        // Only the \"a\" is bold, so putting the caret behind the \"b\" leaves a plain format as
        // the starting point for the change below.
        proxy->SetSelection(2, 2);
    });
    Step([&] {
        EXPECT_TRUE(proxy->IsAsleep()) << "no command: asleep";
        // Without this the earlier changes would still be pending when the command is set, and it
        // could be posted before the selection moves.
        proxy->RefreshFormatCache(); // takes the changes so far
        EXPECT_FALSE(proxy->IsBold());
        proxy->SetChangeCommand(MakeClassCommand("format changed", fStage, &counter, &RunCounter::Run));
        EXPECT_FALSE(proxy->IsAsleep());
    });
    // A whole pass goes by before this body runs, which proves that setting the command does not
    // post it. Selecting the bold \"a\" then changes the format from plain to bold.
    Step([&] {
        EXPECT_EQ(counter.fRuns, 0) << "nothing changed yet";
        EXPECT_FALSE(proxy->IsAsleep()) << "steps on every pass";
        proxy->SetSelection(0, 1);
    });
    Step([&] {
        EXPECT_EQ(counter.fRuns, 1);
        EXPECT_TRUE(proxy->IsBold()) << "the copy was refreshed before the command";
    });
    // One more pass with the selection unchanged must leave the count at 1, as the change has
    // already been taken.
    Step([&] { EXPECT_EQ(counter.fRuns, 1) << "once"; });

    // Hidden, the thread sleeps, and a command set meanwhile does not wake it.
    Step([&] {
        proxy->SetVisibility(MMVisual::kHidden);
        EXPECT_TRUE(proxy->IsAsleep());
        proxy->SetChangeCommand(MakeClassCommand("format changed", fStage, &counter, &RunCounter::Run));
        EXPECT_TRUE(proxy->IsAsleep());
        // Being awake takes both conditions, a shown molecule and a command. Showing it wakes the
        // thread because the command set while hidden was kept; clearing the command puts it back
        // to sleep.
        proxy->SetVisibility(MMVisual::kShown);
        EXPECT_FALSE(proxy->IsAsleep());
        proxy->SetChangeCommand(UUOwned<MMCommand>());
        EXPECT_TRUE(proxy->IsAsleep()) << "no command left";
    });
    DeleteProxy(proxy);
}

// Colour protects text; with a text-change command set, an edit of it is
// reported once through the command.
TEST_F(MMRichTextProxyMoleculeTest, PostsTheTextChangeCommandWhenTheUserEditsText) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    RunCounter counter;
    Step([&] {
        proxy->SetText("abc", 0);
        proxy->SetSelection(0, 3);
        // Colouring the selection marks it as protected, but the control reports edits of
        // protected text only while its event mask asks for that, which is why the mask is checked
        // before and after the command is set.
        proxy->SetColor(MMColor::MMColorFromRGB(200, 0, 0));
        proxy->SetSelection(1, 1);
        EXPECT_FALSE(EditOf(proxy).EventMask() & plat::kRichEditEventProtected);
        proxy->SetTextChangeCommand(MakeClassCommand("text changed", fStage, &counter, &RunCounter::Run));
        EXPECT_TRUE(EditOf(proxy).EventMask() & plat::kRichEditEventProtected);
        EXPECT_TRUE(proxy->ForwardKey(MMStageEvent::Character(0, 'x', 0).fPayload));
    });
    // ForwardKey only hands the character on; reading the text before the queue is drained could
    // still give \"abc\". With the caret at 1, the result is \"axbc\".
    testsupport::Drain(); // the typed character arrives
    Step([&] {
        EXPECT_EQ(TextOf(proxy), "axbc");
        EXPECT_EQ(counter.fRuns, 1);
    });
    Step([&] {
        EXPECT_EQ(counter.fRuns, 1) << "once";
        // Clearing the command also takes the event out of the mask, and with no command of either
        // kind left the thread sleeps.
        proxy->SetTextChangeCommand(UUOwned<MMCommand>());
        EXPECT_FALSE(EditOf(proxy).EventMask() & plat::kRichEditEventProtected);
        EXPECT_TRUE(proxy->IsAsleep());
    });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, ForwardsTypedCharactersButNoKeysOfTheTable) {
    // Code page 932 is a double-byte one, so the control joins a lead and a trail byte into one
    // character. It is set before the proxy is made.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    Step([&] {
        // A key event is refused and a character event accepted; the answer tells the caller
        // whether the proxy took the input.
        EXPECT_FALSE(proxy->ForwardKey(MMStageEvent::Key(0, 0x25).fPayload));
        EXPECT_TRUE(proxy->ForwardKey(MMStageEvent::Character(0, 'A', 0).fPayload));
        // A double-byte character: both bytes above 0x7F.
        EXPECT_TRUE(proxy->ForwardKey(MMStageEvent::Character(0, 0xA0, 0x82).fPayload));
        EXPECT_TRUE(proxy->ForwardKey(MMStageEvent::Character(0, 0xE0, 0x88).fPayload));
    });
    testsupport::Drain();
    // The third argument of Character is the lead byte and comes first in the text: 0xA0 with 0x82
    // is read back as 82 A0.
    Step([&] { EXPECT_EQ(TextOf(proxy), "A\x82\xa0\x88\xe0"); });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, ForwardsTextOperations) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    Step([&] {
        EXPECT_TRUE(proxy->IsEmpty());
        // Exactly n bytes of a longer text.
        proxy->SetText("Hello there", 5);
        EXPECT_EQ(TextOf(proxy), "Hello");
        EXPECT_FALSE(proxy->IsEmpty());
        EXPECT_FALSE(proxy->IsModified());
        EXPECT_EQ(proxy->TextLength(), 5);
        proxy->SetText(nullptr, 3);
        EXPECT_EQ(TextOf(proxy), "Hello") << "a null text does nothing";

        proxy->SetSelection(1, 4);
        // Both start at a value no selection here gives, so an output left unwritten would fail
        // the checks.
        int16_t start = -1;
        int16_t end = -1;
        proxy->GetSelection(start, end);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 4);
        char selected[8] = {};
        proxy->GetSelectedText(selected, sizeof selected);
        EXPECT_STREQ(selected, "ell");
        // Removes just the selected \"ell\", from 1 up to but not including 4, so \"Hello\"
        // becomes \"Ho\" and counts as modified; Undo brings the three letters back.
        proxy->Clear();
        EXPECT_EQ(TextOf(proxy), "Ho");
        EXPECT_TRUE(proxy->IsModified());
        proxy->Undo();
        EXPECT_EQ(TextOf(proxy), "Hello");
        proxy->SetModified(false);
        EXPECT_FALSE(proxy->IsModified());
        proxy->SetTextCounted("abcdef", 3);
        EXPECT_EQ(TextOf(proxy), "abc");
    });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, FormatSettersReachTheControlAndTheCopy) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    Step([&] {
        proxy->SetText("styled", 0);
        proxy->SetSelection(0, 6);
        proxy->SetColor(MMColor::MMColorFromRGB(10, 20, 30));
        proxy->SetFace("Courier New", 0, 1);
        proxy->SetBold(true);
        proxy->SetItalic(true);
        proxy->SetUnderline(true);
        EXPECT_EQ(proxy->Color(), MMColor::MMColorFromRGB(10, 20, 30));
        EXPECT_STREQ(proxy->Face(), "Courier New");
        EXPECT_TRUE(proxy->IsBold() && proxy->IsItalic() && proxy->IsUnderline());
        // Read from the platform window rather than through the proxy, so a setter that updated
        // only the proxy's copy would be caught.
        const plat::CharFormat held = EditOf(proxy).CharFormatOf(plat::FormatTarget::kSelection);
        EXPECT_EQ(held.textColour, plat::RgbColour(10, 20, 30));
        EXPECT_STREQ(held.faceName, "Courier New");
        EXPECT_EQ(held.effects & (plat::kEffectBold | plat::kEffectItalic | plat::kEffectUnderline),
                  plat::kEffectBold | plat::kEffectItalic | plat::kEffectUnderline);

        // The selection is still the whole word, so the three effects are cleared both in the copy
        // and in the control.
        proxy->ClearEffects();
        EXPECT_FALSE(proxy->IsBold() || proxy->IsItalic() || proxy->IsUnderline());
        EXPECT_EQ(EditOf(proxy).CharFormatOf(plat::FormatTarget::kSelection).effects &
                      (plat::kEffectBold | plat::kEffectItalic | plat::kEffectUnderline),
                  0u);
    });
    DeleteProxy(proxy);
}

// Sizes are pixels of the scene's 96-dpi surface, held as whole half points.
TEST_F(MMRichTextProxyMoleculeTest, PointSizesRoundTripThroughHalfPoints) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    Step([&] {
        // At 96 dpi, 20 pixels are 20 * 72 / 96 = 15 points, and the control counts in twentieths
        // of a point: 15 * 20 = 300.
        proxy->SetPointSize(20);
        EXPECT_EQ(EditOf(proxy).CharFormatOf(plat::FormatTarget::kSelection).height, 300) << "15 points";
        EXPECT_EQ(proxy->PointSize(), 20);
        // A half point is two thirds of a pixel, so rounding to one moves a size by at most a
        // third of a pixel and rounding back recovers it. For example 7 pixels are 10.5 half
        // points; 10 gives 6.67 pixels and 11 gives 7.33, both 7 again. Whole half points make the
        // height a multiple of 10.
        for (int16_t size = 1; size <= 120; ++size) {
            proxy->SetPointSize(size);
            EXPECT_EQ(proxy->PointSize(), size);
            EXPECT_EQ(EditOf(proxy).CharFormatOf(plat::FormatTarget::kSelection).height % 10, 0);
        }
    });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, AlignmentsMapToTheControlsAndBack) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    struct Case {
        int32_t given;
        uint16_t held;
        int32_t read;
    };
    // Values outside 0 to 2 fall back to left and are read back as 0, not as given. Left follows
    // right in the list, so a setter that ignored 0 would leave the text right-aligned and fail.
    const Case cases[] = {
        {1, plat::kAlignCenter, 1}, {2, plat::kAlignRight, 2}, {0, plat::kAlignLeft, 0},
        {7, plat::kAlignLeft, 0},   {-1, plat::kAlignLeft, 0}, {2, plat::kAlignRight, 2},
    };
    Step([&] {
        proxy->SetText("line", 0);
        for (const Case& c : cases) {
            proxy->SetAlignment(c.given);
            EXPECT_EQ(EditOf(proxy).ParaFormatOf().alignment, c.held) << c.given;
            EXPECT_EQ(proxy->Alignment(), c.read) << c.given;
        }
    });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, IndentsComeInPixelsOfTheSurface) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    Step([&] {
        proxy->SetText("indented", 0);
        plat::ParaFormat format;
        // The control takes over only the fields named in the mask, so each field set below needs
        // its bit here.
        format.mask = plat::kParaMaskOffset | plat::kParaMaskRightIndent | plat::kParaMaskAlignment;
        format.offset = 1440;
        format.rightIndent = -725;
        format.alignment = plat::kAlignRight;
        EditOf(proxy).SetParaFormat(format);
        // The paragraph format was set behind the proxy's back. The control has to read its
        // formats again on the UI thread first, and only then can the proxy take them into its
        // copy; the other order would give old indents.
        proxy->RunOnUIThread(MakeClassCallback(proxy->Control(), &AFEditRichTextControl::RefreshFormats));
        // A failed assertion leaves only this lambda, so the proxy is still deleted at the end of
        // the test.
        ASSERT_TRUE(proxy->RefreshFormatCache());
        int32_t first = 0;
        int32_t second = 0;
        proxy->GetIndents(&first, &second);
        // 1440 twips are one inch, hence 96 pixels. The other indent is -725 * 96 / 1440 = -48.33,
        // which signed division cuts towards zero to -48; rounding down would give -49.
        EXPECT_EQ(first, 96);
        EXPECT_EQ(second, -48) << "signed division";
        // Either output may be null when the caller wants just one of them.
        proxy->GetIndents(nullptr, &second);
        proxy->GetIndents(&first, nullptr);
    });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, StreamsRtfThroughTheEnginesStreams) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    // The first space after \\b0 ends the control word and the second belongs to the text, so the
    // words stay apart. \\fs24 counts half points: 12 points, or 16 pixels at 96 dpi.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Hello \\b bold\\b0  world}";
    Step([&] {
        // At most the limit.
        std::string bytes = rtf;
        UUMemory limited(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(proxy->ReadRTF(limited, 10), 10);

        // A new stream over the same bytes, because the first one has already been read from.
        UUMemory whole(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(proxy->ReadRTF(whole, static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(TextOf(proxy), "Hello bold world");
        EXPECT_EQ(proxy->PointSize(), 16) << "12 points, the copy refreshed";

        FSGrowableMemory out(16, 256);
        const int32_t written = proxy->WriteRTF(out);
        EXPECT_GT(written, 0);
        // The answer is the number of bytes written, so it must match what the growing stream
        // holds.
        EXPECT_EQ(written, out.Size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), 5), "{\\rtf");

        // A writer that fails: nothing counted, its error kept.
        char small[8];
        // Eight bytes cannot hold the RTF text, so the write fails partway. The result is 0 rather
        // than a partial count, and the reason stays in the stream.
        UUMemory tooSmall(small, sizeof small);
        EXPECT_EQ(proxy->WriteRTF(tooSmall), 0);
        EXPECT_EQ(tooSmall.Error(), kUUErrorMemory);
    });
    DeleteProxy(proxy);
}

TEST_F(MMRichTextProxyMoleculeTest, DrawsTheTextIntoASurface) {
    MMRichTextProxyMolecule* proxy = MakeProxy(false);
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 200, 60), MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    // With a plain white ground, every pixel that is no longer white must come from the drawing.
    surface->FillBox(UUBox(0, 0, 200, 60), MMColor::MMColorFromRGB(255, 255, 255));
    bool answer = true;
    Step([&] {
        proxy->SetText("Ink", 0);
        // An end of -1 reaches to the end of the text, so the size set next applies to all of it.
        proxy->SetSelection(0, -1);
        proxy->SetPointSize(30);
        // The answer is false even though the text is drawn, so it must not be read as a failure;
        // starting from true shows that it was assigned.
        answer = proxy->DrawInto(surface.Get());
    });
    EXPECT_FALSE(answer);
    const int white = stagefixture::CountRgb(*surface, UUBox(0, 0, 200, 60), 0xFFFFFF);
    EXPECT_LT(white, 200 * 60) << "ink drawn";
    DeleteProxy(proxy);
}

// Without the rich-text facility there is no control: every operation
// answers its default and the molecule never registers for ticks.
TEST_F(MMRichTextProxyMoleculeTest, WithoutControlEveryOperationAnswersItsDefault) {
    // Must come before the proxy is made, since the constructor is where the control would be
    // created. If the facility cannot be freed the rest proves nothing, so the test stops.
    ASSERT_TRUE(AFEditRichTextControl::FreeLibrary());
    MMRichTextProxyMolecule* proxy = nullptr;
    Step([&] {
        proxy = new MMRichTextProxyMolecule(fScene, kEditBox, false);
        EXPECT_EQ(proxy->Control(), nullptr);
        EXPECT_FALSE(fScene->IsRegisteredAny(proxy));
        EXPECT_FALSE(proxy->IsScheduled());
        EXPECT_TRUE(proxy->IsEmpty());
        EXPECT_TRUE(proxy->IsModified());
        EXPECT_EQ(proxy->TextLength(), 0);
        char buffer[4] = {'x', 0, 0, 0};
        proxy->GetText(buffer, sizeof buffer);
        // The buffer is left untouched, not emptied, so callers without a control keep whatever
        // they put in it.
        EXPECT_STREQ(buffer, "x");
        proxy->SetText("abc", 3);
        proxy->SetBold(true);
        proxy->SetPointSize(20);
        // Even the proxy's own boxes stay as constructed; the call has no effect at all without a
        // control.
        proxy->SetBoxes(UUBox(0, 0, 5, 5), UUBox(0, 0, 5, 5));
        EXPECT_EQ(proxy->EditBox(), kEditBox);
        EXPECT_FALSE(proxy->ForwardKey(MMStageEvent::Character(0, 'a', 0).fPayload));
        char bytes[4] = {};
        UUMemory stream(bytes, sizeof bytes);
        EXPECT_EQ(proxy->WriteRTF(stream), 0);
        EXPECT_EQ(proxy->ReadRTF(stream, 4), 0);
        EXPECT_FALSE(proxy->RefreshFormatCache());
        EXPECT_FALSE(proxy->IsBold());
        EXPECT_EQ(proxy->Color(), MMColor::MMColorFromRGB(0, 0, 0));
        EXPECT_EQ(proxy->Face(), nullptr);
        EXPECT_EQ(proxy->PointSize(), 0);
        EXPECT_EQ(proxy->Alignment(), 0);
        // Unlike the text buffer, these outputs are written: 5 turns into 0.
        int32_t first = 5;
        int32_t second = 5;
        proxy->GetIndents(&first, &second);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        proxy->SetVisibility(MMVisual::kHidden);
        EXPECT_FALSE(proxy->IsHidden()) << "nothing happens without control";
        delete proxy;
    });
    // The facility is shared by the whole process, so it has to be loaded again for tests that run
    // later.
    EXPECT_TRUE(AFEditRichTextControl::LoadLibrary());
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
