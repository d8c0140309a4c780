// Edition Tavik's design screen: the photo, calendar, style and delete tools
// on the current page (refusal sounds, disabled step buttons), the project
// operations (save and open give the model back, a bad file leaves the open
// project alone, a failed save keeps the scene and the old file, the banner
// limit) and the page commands (copy onto the next blank page, two-page
// layouts, the sides of two sheets). The questions are answered by the
// dialog script.
#include "tavik/tests/DesignOpsFixture.h"

#include "foundation/UUMemory.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/pages/ProjectFile.h"
#include "tavik/preview/ProjectSheets.h"
#include "tavik/text/StyleRuns.h"
#include "zibs/CDib.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/ItemRules.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace designops {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using tavik::Pane;

// Turns the whole project into its file form in memory. The tests compare two such results to show
// that a project came back, or stayed, exactly as it was. A null data pointer gives an empty
// vector, so no arithmetic is done on null.
Bytes Written(tavik::Project& project) {
    FSGrowableMemory memory(1024, 4096);
    EXPECT_TRUE(tavik::WriteProjectFile(project, memory));
    const uint8_t* data = memory.Data();
    return data != nullptr ? Bytes(data, data + memory.Size()) : Bytes();
}

// A file that cannot be opened gives an empty vector, not an error, so a test that needs the file
// has to check for it separately.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Picks the message boxes out of the log in the order they appeared. Searching backwards from
// position 0 can match at the start of the line alone, so a line that mentions the word later on
// is not counted.
std::vector<std::string> MessageBoxes(const frameworktest::DialogLog& log) {
    std::vector<std::string> boxes;
    for (const std::string& line : log.Lines()) {
        if (line.rfind("messagebox", 0) == 0) boxes.push_back(line);
    }
    return boxes;
}

bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// A 4 x 4 picture of 24 bits.
zibs::CDibPtr SmallPicture() {
    constexpr size_t kHeader = 40;
    // A row is 4 pixels of 3 bytes, 12 in all. That is already a multiple of four, so the rows
    // need no padding and the block is 40 + 48 = 88 bytes.
    constexpr size_t kSize = kHeader + 4 * 12;
    auto block = std::make_unique<unsigned char[]>(kSize);
    // Fills the pixels with a mid grey. The header gets the same bytes for the moment, so all 40
    // of them have to be written afterwards.
    std::memset(block.get(), 0x80, kSize);
    // The header's own size, then width and height; planes and bits per pixel follow at offset 12.
    const uint32_t words[] = {40, 4, 4};
    std::memcpy(block.get(), words, sizeof words);
    const uint16_t planes[] = {1, 24};
    std::memcpy(block.get() + 12, planes, sizeof planes);
    // Clears the remaining 24 header bytes. Compression must be 0 for plain pixels, and the grey
    // filling would otherwise still stand there.
    std::memset(block.get() + 16, 0, kHeader - 16);
    zibs::CDibPtr picture(new zibs::CDib());
    // The picture takes over the block, so the pointer here is empty afterwards.
    EXPECT_TRUE(picture->AttachBlock(std::move(block), kSize));
    return picture;
}

// Files written while it lives fail beyond the limit (as on a full disc).
class FileSizeLimit {
public:
    // Ignores the signal before the limit is set. Writing past the limit raises SIGXFSZ, which
    // ends the process by default; when it is ignored, the write call fails instead and the code
    // under test sees an error.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        // Lowers the soft limit and leaves the hard one alone, because an ordinary process can
        // raise its soft limit again but not its hard one.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undoes the constructor in reverse: the limit goes first, so that it is never in force
        // while the old signal handling is back.
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    // A copy would restore the old limit when it died, while the first object still counted on the
    // lower one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit fOld{};
    void (*fOldHandler)(int) = nullptr;
};

class TavikDesignSceneOpsTest : public DesignOpsTest {
protected:
    void TearDown() override {
        // The print command is set for the whole program, and the banner test replaces it. It is
        // cleared after each test, including one that stopped early at a failed assertion.
        tavik::SetTavikPrintCommand({});
        DesignOpsTest::TearDown();
    }
    std::string Path(const char* name) const { return fPath + "/" + name; }
    // The scene leaves the stage before the next start replaces the pages.
    void StopScene() {
        fApp.SetScene(nullptr, nullptr);
        Tick();
    }
    // Looks up the photo tab's button for a step. A missing button is recorded as a failure and
    // then counts as disabled, so an EXPECT_FALSE around this call cannot pass unnoticed when
    // there is no button.
    bool Enabled(int32_t value) const {
        tavik::AnimatedButtonMolecule* button = TabButton(DesignScene::kEventPhotoStep, value);
        EXPECT_NE(button, nullptr) << value;
        return button != nullptr && button->IsEnabled();
    }
};

TEST_F(TavikDesignSceneOpsTest, PhotoStepsFollowThePhotoOfThePageAndRefuseWithoutOne) {
    OpsScene* scene = Start(kCardKind);
    scene->SwitchTab(DesignScene::kPhotoTab, false);
    ASSERT_EQ(scene->CurrentTab(), DesignScene::kPhotoTab);
    // No photo: every step that changes a value is disabled; mirror, turn
    // and the pop-ups refuse.
    for (const int32_t value : {0, 1, 4, 5, 6, 7}) EXPECT_FALSE(Enabled(value)) << value;
    scene->HandleEvent(DesignScene::kEventPhotoStep, 2);
    scene->HandleEvent(DesignScene::kEventPhotoStep, 3);
    scene->HandleEvent(DesignScene::kEventBrightness, 60);
    // The three events above were refused once each. The count is checked again at the end and
    // must still be 3, so none of the steps made with a photo may be refused.
    EXPECT_EQ(scene->fRefusals, 3);
    EXPECT_FALSE(fProject.IsChanged());

    zibs::CDibPtr picture = SmallPicture();
    Page(0)->SetPhotoPicture(DesignScene::kPhotoKind, picture.get(), false);
    // 190 is one step below the top: the next step up reaches 200, and the button for it goes dark
    // while the one for stepping down stays lit.
    scene->SetPhotoScale(190);
    EXPECT_TRUE(Enabled(0));
    scene->HandleEvent(DesignScene::kEventPhotoStep, 0);
    EXPECT_EQ(Page(0)->ScalePercent(DesignScene::kPhotoKind), 200);
    EXPECT_FALSE(Enabled(0));
    EXPECT_TRUE(Enabled(1));
    // Sends the event straight to the scene, past the disabled button. The scale has to stay at
    // 200 by the page's own limit.
    scene->HandleEvent(DesignScene::kEventPhotoStep, 0);
    EXPECT_EQ(Page(0)->ScalePercent(DesignScene::kPhotoKind), 200);

    scene->HandleEvent(DesignScene::kEventBrightness, 3);
    // Step 5 lowers the brightness. From 3 it ends exactly on 0, the floor, and not below it.
    scene->HandleEvent(DesignScene::kEventPhotoStep, 5);
    EXPECT_EQ(Page(0)->Brightness(DesignScene::kPhotoKind), 0);
    EXPECT_FALSE(Enabled(5));
    EXPECT_TRUE(Enabled(4));
    // 100 is the top of the contrast, so step 6 upwards is disabled and step 7 downwards is not.
    scene->HandleEvent(DesignScene::kEventContrast, 100);
    EXPECT_FALSE(Enabled(6));
    EXPECT_TRUE(Enabled(7));
    EXPECT_EQ(scene->fRefusals, 3);
    EXPECT_TRUE(fProject.IsChanged());
}

TEST_F(TavikDesignSceneOpsTest, ThePhotoChoosersOpenAtTheShownPagesPhotoWhileTheSceneRuns) {
    // The value is asked for by tag alone, without a scene or a page, so the running scene has to
    // supply what the shown page holds.
    const auto opened = [](int32_t tag) { return ::zibs::PhotoChooserValue(tag); };
    OpsScene* scene = Start(kCardKind);
    // Without a photo the choosers open at neutral values: 50 for brightness and 100 percent for
    // the zoom.
    EXPECT_EQ(opened(::zibs::kBrightnessChooserTag), 50) << "no photo on the page";
    EXPECT_EQ(opened(::zibs::kZoomChooserTag), 100);
    zibs::CDibPtr picture = SmallPicture();
    Page(0)->SetPhotoPicture(DesignScene::kPhotoKind, picture.get(), false);
    scene->HandleEvent(DesignScene::kEventBrightness, 70);
    scene->HandleEvent(DesignScene::kEventContrast, 20);
    scene->SetPhotoScale(150);
    // The three values differ from each other and from the neutral ones, so a mixed-up tag or a
    // value that was not passed on would show.
    EXPECT_EQ(opened(::zibs::kBrightnessChooserTag), 70);
    EXPECT_EQ(opened(::zibs::kContrastChooserTag), 20);
    EXPECT_EQ(opened(::zibs::kZoomChooserTag), 150);
    EXPECT_EQ(opened('x'), -1) << "not a photo chooser";
}

TEST_F(TavikDesignSceneOpsTest, MonthAndYearStepTheCalendarAndItsHeading) {
    OpsScene* scene = Start(kCalendarKind);
    // The grid takes day, month, year and the heading month, year, day; both calls mean 31 January
    // 2000.
    Page(0)->SetCalendarDate(DesignScene::kCalendarKind, 31, 1, 2000, false);
    Page(0)->SetCalendarTextDate(DesignScene::kCalendarHeadingKind, 1, 2000, 31, false);
    // The dates were set on the page directly, so the pane is shown again to let the scene take
    // them up before it steps.
    scene->ShowPane(0, -1);
    // Looks the grid up again at every call, so that no pointer is kept across a step.
    const auto calendar = [this] {
        return dynamic_cast<const tavik::CalAsset*>(Page(0)->FindAssetOfKind(DesignScene::kCalendarKind, true));
    };
    ASSERT_NE(calendar(), nullptr);
    struct Step {
        int32_t event;
        int32_t value;
        int32_t day, month, year;
    };
    // Value 1 steps forwards and 0 back. From 31 January 2000 the month step lands on 29 February,
    // since 2000 is a leap year. A year back there is no 29th, so the day becomes 28. Another
    // month back gives 28 January: the day was shortened for good and does not return to 31.
    const Step steps[] = {
        {DesignScene::kEventMonth, 1, 29, 2, 2000},
        {DesignScene::kEventYear, 0, 28, 2, 1999},
        {DesignScene::kEventMonth, 0, 28, 1, 1999},
        // The day belongs to diary pages: nothing here.
        {DesignScene::kEventDay, 1, 28, 1, 1999},
    };
    for (const Step& s : steps) {
        // Joins event and value into one number, so a failure tells which step it belongs to.
        SCOPED_TRACE(s.event * 10 + s.value);
        scene->HandleEvent(s.event, s.value);
        int32_t day = 0, month = 0, year = 0;
        ASSERT_TRUE(Page(0)->GetCalendarTextDate(DesignScene::kCalendarHeadingKind, month, year, day));
        EXPECT_EQ(day, s.day);
        EXPECT_EQ(month, s.month);
        EXPECT_EQ(year, s.year);
        // The grid has no day to compare, but its month and year must move together with the
        // heading's.
        EXPECT_EQ(calendar()->Month(), s.month);
        EXPECT_EQ(calendar()->Year(), s.year);
        EXPECT_EQ(LabelText(DesignScene::kYearLabel), std::to_string(s.year));
        EXPECT_EQ(LabelText(DesignScene::kMonthLabel), std::to_string(s.month));
        EXPECT_EQ(LabelText(DesignScene::kDayLabel), std::to_string(s.day));
    }
}

TEST_F(TavikDesignSceneOpsTest, DiaryPagesStepTheHeadingAloneAndItsDay) {
    OpsScene* scene = Start(kDiaryKind);
    // Starts on the last day of a month that is also the end of a year, where a step could spill
    // over into both.
    Page(0)->SetCalendarTextDate(DesignScene::kCalendarHeadingKind, 12, 2005, 31, false);
    scene->ShowPane(0, -1);
    const auto date = [this] {
        int32_t day = 0, month = 0, year = 0;
        Page(0)->GetCalendarTextDate(DesignScene::kCalendarHeadingKind, month, year, day);
        return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
    };
    // The day runs round within its month: after 31 comes 1, still in December 2005, and a step
    // back gives 31 again. Neither month nor year is carried along.
    scene->HandleEvent(DesignScene::kEventDay, 1);
    EXPECT_EQ(date(), "1.12.2005");
    scene->HandleEvent(DesignScene::kEventDay, 0);
    EXPECT_EQ(date(), "31.12.2005");
    scene->HandleEvent(DesignScene::kEventYear, 1);
    EXPECT_EQ(date(), "31.12.2006");
    EXPECT_EQ(LabelText(DesignScene::kDayLabel), "31");
    // The diary has no month grid, and the steps make none.
    EXPECT_EQ(Page(0)->FindAssetOfKind(DesignScene::kCalendarKind, true), nullptr);
}

TEST_F(TavikDesignSceneOpsTest, TextToolsReachTheCalendarOrItsHeadingAsSelected) {
    OpsScene* scene = Start(kCalendarKind);
    Page(0)->SetCalendarDate(DesignScene::kCalendarKind, 1, 3, 2001, false);
    Page(0)->SetCalendarTextDate(DesignScene::kCalendarHeadingKind, 3, 2001, 1, false);
    scene->ShowPane(0, -1);
    ASSERT_NE(scene->PageMolecule(), nullptr);
    // The selected slot decides which of the two calendars the text tools change. The same calls
    // further down reach the grid because the selection has moved.
    ASSERT_TRUE(scene->PageMolecule()->SelectSlot(DesignScene::kCalendarHeadingKind));
    scene->SetTextFace("Heading Face");
    ASSERT_NE(Page(0)->CalendarTextFont(DesignScene::kCalendarHeadingKind), nullptr);
    EXPECT_STREQ(Page(0)->CalendarTextFont(DesignScene::kCalendarHeadingKind)->face, "Heading Face");
    scene->SetTextColor(3);
    // The tool is given an index, while the page stores the colour that ColorEntry finds for it.
    EXPECT_EQ(Page(0)->CalendarTextColor(DesignScene::kCalendarHeadingKind), scene->ColorEntry(3));
    EXPECT_NE(Page(0)->CalendarColor(DesignScene::kCalendarKind), scene->ColorEntry(3));

    ASSERT_TRUE(scene->PageMolecule()->SelectSlot(DesignScene::kCalendarKind));
    scene->SetTextFace("Grid Face");
    scene->HandleEvent(DesignScene::kEventTextSize, 4);
    EXPECT_STREQ(Page(0)->CalendarFont(DesignScene::kCalendarKind)->face, "Grid Face");
    EXPECT_EQ(Page(0)->CalendarSize(DesignScene::kCalendarKind), 4);
    // The heading still has its own face after the grid was changed, so the tools do not write to
    // both.
    EXPECT_STREQ(Page(0)->CalendarTextFont(DesignScene::kCalendarHeadingKind)->face, "Heading Face");
    // Calendars keep their own alignment; no editor is opened.
    scene->HandleEvent(DesignScene::kEventTextAlignment, 2);
    EXPECT_FALSE(scene->IsEditingText());
    EXPECT_TRUE(fProject.IsChanged());
}

TEST_F(TavikDesignSceneOpsTest, StyleButtonsToggleWhileNoTextIsEdited) {
    OpsScene* scene = Start(kCardKind);
    ASSERT_EQ(scene->CurrentTab(), DesignScene::kTextTab);
    const auto pressed = [this](int32_t value) {
        tavik::AnimatedButtonMolecule* button = TabButton(DesignScene::kEventTextStyle, value);
        EXPECT_NE(button, nullptr) << value;
        return button != nullptr && button->IsPressedLook();
    };
    // Value 0 is the plain button. It looks pressed exactly while no style is on, so it is the
    // starting state here.
    EXPECT_TRUE(pressed(0));
    scene->HandleEvent(DesignScene::kEventTextStyle, 1);
    EXPECT_TRUE(pressed(1));
    EXPECT_FALSE(pressed(0));
    // A pressed style answers a second press, which turns it off.
    EXPECT_TRUE(TabButton(DesignScene::kEventTextStyle, 1)->IsEnabled());
    scene->HandleEvent(DesignScene::kEventTextStyle, 3);
    EXPECT_TRUE(pressed(1));
    EXPECT_TRUE(pressed(3));
    // Styles add up and are taken away one by one. After 1 and 3 were switched on, this leaves 3,
    // and the next event leaves none, which makes the plain button look pressed again.
    scene->HandleEvent(DesignScene::kEventTextStyle, 1);
    scene->HandleEvent(DesignScene::kEventTextStyle, 3);
    EXPECT_TRUE(pressed(0));
    EXPECT_FALSE(pressed(1));
    EXPECT_FALSE(pressed(3));
    EXPECT_FALSE(scene->IsEditingText());
}

TEST_F(TavikDesignSceneOpsTest, TheStyleTogglesStartPlainEachTimeTheTextTabOpens) {
    OpsScene* scene = Start(kCardKind);
    // Switches style 2 on through the scene, without any text being edited, so the toggle lives in
    // the scene and not in a text.
    scene->HandleEvent(DesignScene::kEventTextStyle, 2);
    ASSERT_TRUE(scene->StyleToggle(2));
    scene->HandleEvent(DesignScene::kEventSwitchTab, DesignScene::kPhotoTab);
    // Away from the text tab the toggles are kept...
    EXPECT_TRUE(scene->StyleToggle(2));
    scene->HandleEvent(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    // ...and coming back shows the plain button with no toggle behind it.
    EXPECT_FALSE(scene->StyleToggle(2));
    EXPECT_TRUE(TabButton(DesignScene::kEventTextStyle, 0)->IsPressedLook());
    // The same press as at the start must switch the style on again. Had the old toggle merely
    // been hidden behind the plain look, this press would switch it off.
    scene->HandleEvent(DesignScene::kEventTextStyle, 2);
    EXPECT_TRUE(scene->StyleToggle(2));
}

TEST_F(TavikDesignSceneOpsTest, TheAlignmentReachesADiaryPagesTextButNoCalendar) {
    // Reads the alignment of the first run of page 0. The value -1 stands for a page without text
    // or runs, so a missing text is not mistaken for an alignment.
    const auto justification = [this] {
        const tavik::TXTAsset* text = TextAsset(0);
        return text != nullptr && text->Runs() != nullptr ? text->Runs()->style.justification : -1;
    };
    struct Case {
        int32_t kind;
        bool headingSelected;
        int32_t expected;
    };
    // All three cases ask for right alignment. It arrives when a diary's text is selected; with
    // the diary's heading selected, or on a calendar page, the text stays centred.
    const Case cases[] = {
        {kDiaryKind, false, tavik::kJustifyRight},
        {kDiaryKind, true, tavik::kJustifyCentre},
        {kCalendarKind, false, tavik::kJustifyCentre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + (c.headingSelected ? 1 : 0));
        // Each case needs a project of its own kind, and the scene of the case before must be off
        // the stage before Start makes the new pages.
        StopScene();
        OpsScene* scene = Start(c.kind);
        PutText(*Page(0), "Dear diary");
        // Gives the page a heading, which the second case needs in order to select it.
        Page(0)->SetCalendarTextDate(DesignScene::kCalendarHeadingKind, 5, 2004, 3, false);
        scene->ShowPane(0, -1);
        ASSERT_NE(scene->PageMolecule(), nullptr);
        ASSERT_TRUE(scene->PageMolecule()->SelectSlot(c.headingSelected ? DesignScene::kCalendarHeadingKind
                                                                         : DesignScene::kTextKind));
        scene->HandleEvent(DesignScene::kEventTextAlignment, tavik::kJustifyRight);
        EXPECT_EQ(justification(), c.expected);
        // Setting the alignment can open the text editor. It is closed here, before the next round
        // stops the scene and replaces the page being edited.
        if (scene->IsEditingText()) scene->EndTextEditing();
    }
}

TEST_F(TavikDesignSceneOpsTest, ClearingATwoSidedProjectShowsItsFirstSideAgain) {
    // Runs once for a project of one pair and once for one of sheets, since both have a first and
    // a second side.
    for (const int32_t kind : {kPairKind, kSheetsKind}) {
        SCOPED_TRACE(kind);
        StopScene();
        OpsScene* scene = Start(kind);
        const auto firstSideShown = [scene] { return !scene->IsFirstSideHidden(); };
        // The second side on screen offers the first.
        EXPECT_FALSE(firstSideShown());
        scene->HandleEvent(DesignScene::kEventSecondSide, -1);
        ASSERT_EQ(fProject.CurrentPaneIndex(), 1);
        ASSERT_TRUE(firstSideShown());
        // Leaves no unsaved change behind, since this test has no dialog script to answer a
        // question about saving.
        fProject.MarkSaved();
        scene->ClearProject();
        // The project's index and the page on screen are checked separately: both have to return
        // to the first side, and so does the button.
        EXPECT_EQ(fProject.CurrentPaneIndex(), 0);
        EXPECT_EQ(scene->PageMolecule()->GetPane(), Page(0));
        EXPECT_FALSE(firstSideShown());
        // Cleared on the first side, the buttons stay as they are.
        scene->ClearProject();
        EXPECT_FALSE(firstSideShown());
    }
}

TEST_F(TavikDesignSceneOpsTest, TheSecondTabFollowsTheOrientationOfAColouringPage) {
    constexpr int32_t kColouringKind = 22;
    OpsScene* scene = Start(kColouringKind);
    ASSERT_NE(scene->Tabs().Second(), nullptr);
    // Without slot-1 clip art the page's shape does not count.
    Page(0)->SetSize(zibs::Pair(kPageHeight, kPageWidth));
    // The page is landscape by now, but without clip art in slot 1 the orientation stays 1, the
    // portrait table.
    scene->FollowPageOrientation();
    EXPECT_EQ(scene->SecondTabOrientation(), 1);
    Page(0)->SetClipArt(1, 80, false);
    // With the clip art in place the same call answers 2, the landscape table, which has three
    // entries where the portrait one has two.
    scene->FollowPageOrientation();
    EXPECT_EQ(scene->SecondTabOrientation(), 2);
    ASSERT_NE(scene->Tabs().Second(), nullptr);
    EXPECT_EQ(scene->Tabs().Second()->Count(), 3);
    // The remembered slot's entry of the landscape table takes the slot.
    const auto* art = dynamic_cast<const tavik::CGMAsset*>(Page(0)->FindAssetOfKind(1, false));
    ASSERT_NE(art, nullptr);
    // The picture set above was 80. Changing the table replaced it by 90, the landscape table's
    // entry at the same position.
    EXPECT_EQ(art->Picture(), 90);
    // Back to a portrait page: the portrait table again.
    Page(0)->SetSize(zibs::Pair(kPageWidth, kPageHeight));
    scene->FollowPageOrientation();
    EXPECT_EQ(scene->SecondTabOrientation(), 1);
    EXPECT_EQ(scene->Tabs().Second()->Count(), 2);
    // Other kinds keep their table.
    StopScene();
    // The scene pointer is taken anew, because the old scene left the stage with StopScene.
    scene = Start(kCardKind);
    Page(0)->SetClipArt(1, 80, false);
    Page(0)->SetSize(zibs::Pair(kPageHeight, kPageWidth));
    // Clip art and landscape shape are both given here, so the kind of the project is the one
    // thing that keeps the portrait table.
    scene->FollowPageOrientation();
    EXPECT_EQ(scene->SecondTabOrientation(), 1);
}

TEST_F(TavikDesignSceneOpsTest, DeleteRefusesWhatThePageKeeps) {
    OpsScene* scene = Start(kCardKind);
    PutText(*Page(0), "Keep");
    scene->ShowPane(0, -1);
    // The text has to be selected first, so that the refusal is about this slot and not about an
    // empty selection.
    ASSERT_TRUE(scene->PageMolecule()->SelectSlot(DesignScene::kTextKind));
    scene->HandleEvent(DesignScene::kEventDeleteAsset, -1);
    EXPECT_EQ(scene->fRefusals, 1);
    EXPECT_EQ(TextOf(0), "Keep");
}

TEST_F(TavikDesignSceneOpsTest, SaveThenOpenGivesBackTheProject) {
    OpsScene* scene = Start(kCardKind);
    PutText(*Page(0), "Happy birthday");
    // The screen lays out every page's text: the lines are saved too.
    scene->RelayoutPageTexts();
    // Makes sure the layout has produced lines. They are part of the saved bytes, so taking the
    // bytes before the layout would give something that the saved file does not match.
    ASSERT_NE(dynamic_cast<const tavik::TXTAsset*>(Page(0)->FindAssetOfKind(2, true))->Lines(), nullptr);
    fProject.MarkChanged();
    const Bytes saved = Written(fProject);

    const std::string path = Path("card.k3");
    // The answers are used up in order: the first file dialog belongs to saving, the message box
    // and the second file dialog to opening. A missing or extra question would shift all that
    // follow.
    std::string script = "filedialog " + path + "\n";
    // Opening the modified project asks first; No opens without saving.
    script += "messagebox no\nfiledialog " + path + "\n";
    frameworktest::DialogLog log(&script);
    scene->HandleEvent(DesignScene::kEventSave, -1);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(FileBytes(path), saved);
    EXPECT_FALSE(fProject.IsChanged());
    // The project keeps the bare file name, without the folder it was saved in.
    EXPECT_EQ(fProject.FileName(), "card.k3");

    // Changes the text, a layout and the current page, so that opening has three different things
    // to bring back.
    PutText(*Page(0), "Something else");
    Page(1)->NextLayout();
    fProject.SetCurrentPane(1);
    fProject.MarkChanged();
    scene->HandleEvent(DesignScene::kEventOpen, -1);

    // Compares the whole project, which covers the layout and the current page without naming
    // them.
    EXPECT_EQ(Written(fProject), saved);
    EXPECT_EQ(TextOf(0), "Happy birthday");
    EXPECT_FALSE(fProject.IsChanged());
    ASSERT_NE(scene->PageMolecule(), nullptr);
    // Opening replaces the pages, so the screen must point to a page of the new project and not to
    // one from before.
    EXPECT_EQ(scene->PageMolecule()->GetPane(), scene->CurrentPane());
    const std::vector<std::string> boxes = MessageBoxes(log);
    // The single box is the question before opening; saving and a successful opening show none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Has(boxes[0], "buttons=yes-no-cancel")) << boxes[0];
}

TEST_F(TavikDesignSceneOpsTest, ABadFileIsToldAndLeavesTheOpenProjectAlone) {
    OpsScene* scene = Start(kCardKind);
    PutText(*Page(0), "Keep me");
    // With nothing unsaved, opening asks no question first, so the script needs just the file
    // dialog and the OK for the error.
    fProject.MarkSaved();
    const Bytes before = Written(fProject);
    Pane* shown = scene->PageMolecule()->GetPane();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cut file is the first half of a valid one. It begins correctly and fails later on, so a
    // reader that changed the open project while still reading would be caught.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "not a project file at all"},
        {"cut", std::string(reinterpret_cast<const char*>(before.data()), before.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("damaged.k3");
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disc before the file is opened. Truncating removes what a longer case left behind.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string script = "filedialog " + path + "\nmessagebox ok\n";
        frameworktest::DialogLog log(&script);
        scene->HandleEvent(DesignScene::kEventOpen, -1);
        EXPECT_EQ(Written(fProject), before);
        // The same pointer as before, not just the same content: the pages were not even rebuilt.
        EXPECT_EQ(scene->PageMolecule()->GetPane(), shown);
        const std::vector<std::string> boxes = MessageBoxes(log);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(Has(boxes[0], "buttons=ok")) << boxes[0];
        // The project does not take the name of a file that it could not read.
        EXPECT_TRUE(fProject.FileName().empty());
    }
    // A cancelled dialog changes nothing and says nothing.
    std::string script = "filedialog cancel\n";
    frameworktest::DialogLog log(&script);
    scene->HandleEvent(DesignScene::kEventOpen, -1);
    EXPECT_EQ(Written(fProject), before);
    EXPECT_TRUE(MessageBoxes(log).empty());
}

TEST_F(TavikDesignSceneOpsTest, AFailedSaveKeepsTheOldFileAndTheScene) {
    OpsScene* scene = Start(kCardKind);
    PutText(*Page(0), std::string(600, 'a'));
    const std::string path = Path("card.k3");
    {
        // The first save runs in a block of its own, so its dialog log is gone before the logs of
        // the failing saves are made.
        std::string script = "filedialog " + path + "\n";
        frameworktest::DialogLog log(&script);
        ASSERT_TRUE(scene->SaveProject());
    }
    const Bytes old = FileBytes(path);
    // The file is longer than the 600 characters of text, which shows that the first save really
    // wrote the page.
    ASSERT_GT(old.size(), 600u);
    // Longer than the old text, within the editor's 1024 characters, which
    // leaving lays out again.
    PutText(*Page(0), std::string(1000, 'b'));
    fProject.MarkChanged();

    // Leaving (events 31 and 56): Yes saves, the save fails, Cancel gives
    // up retrying; the scene stays.
    for (const int32_t event : {DesignScene::kEventLeave, DesignScene::kEventLeaveToo}) {
        SCOPED_TRACE(event);
        // Yes asks for saving, the file dialog names the old file, Retry makes a second attempt
        // and Cancel ends it. That makes three message boxes: the question and one for each failed
        // attempt.
        std::string script = "messagebox yes\nfiledialog " + path + "\nmessagebox retry\nmessagebox cancel\n";
        frameworktest::DialogLog log(&script);
        {
            // The new text is 400 characters longer than the old one, so 100 bytes above the old
            // size are not enough. The limit ends with this block, before the checks read the
            // file.
            const FileSizeLimit limit(old.size() + 100);
            scene->HandleEvent(event, -1);
        }
        EXPECT_TRUE(scene->fScenes.empty());
        // The old file is complete, so a failed save must not have begun by emptying it.
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_TRUE(fProject.IsChanged());
        const std::vector<std::string> boxes = MessageBoxes(log);
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(Has(boxes[0], "buttons=yes-no-cancel")) << boxes[0];
        EXPECT_TRUE(Has(boxes[1], "buttons=retry-cancel")) << boxes[1];
    }
    size_t files = 0;
    // Counts the names that start with "card", the comparison adding 1 for each. One means that
    // the failed attempts left no partly written file under such a name beside the old one.
    for (const auto& entry : fs::directory_iterator(fPath)) files += entry.path().filename().string().rfind("card", 0) == 0;
    EXPECT_EQ(files, 1u);
    // Cancel stays; No leaves for the title without saving.
    std::string script = "messagebox cancel\nmessagebox no\n";
    frameworktest::DialogLog log(&script);
    scene->HandleEvent(DesignScene::kEventLeave, -1);
    EXPECT_TRUE(scene->fScenes.empty());
    scene->HandleEvent(DesignScene::kEventLeave, -1);
    // Cancel asked for no scene at all. No asked for exactly one, the title, and the file on disc
    // still holds the first text.
    EXPECT_EQ(scene->fScenes, std::vector<int32_t>{DesignScene::kTitleScene});
    EXPECT_EQ(FileBytes(path), old);
}

TEST_F(TavikDesignSceneOpsTest, CopyPageGoesRoundToTheNextBlankPage) {
    OpsScene* scene = Start(kCardKind);
    ASSERT_EQ(fProject.PaneCount(), 3);
    // Pages 1 and 2 get text and page 0 stays blank. Starting from page 2, the search has to run
    // past the end and on to the front.
    PutText(*Page(1), "Second");
    PutText(*Page(2), "Third");
    fProject.SetCurrentPane(2);
    scene->ShowPane(2, -1);
    // Kept for comparison: the copy takes over the content but must leave the target page at its
    // own place and not move it to that of the source.
    const zibs::Pair firstCentre = Page(0)->PageCentre();
    scene->HandleEvent(DesignScene::kEventCopyPage, -1);
    EXPECT_EQ(fProject.CurrentPaneIndex(), 0);
    EXPECT_EQ(TextOf(0), "Third");
    EXPECT_EQ(Page(0)->PageCentre(), firstCentre);
    EXPECT_EQ(scene->PageMolecule()->GetPane(), Page(0));
    // The label counts from 1, so index 0 is shown as page 1 of 3.
    EXPECT_EQ(LabelText(DesignScene::kPageLabel), "1 / 3");
    EXPECT_EQ(scene->fRefusals, 0);
    // No page is blank any more.
    scene->HandleEvent(DesignScene::kEventCopyPage, -1);
    // With all pages filled the command is refused and the current page stays where it is.
    EXPECT_EQ(scene->fRefusals, 1);
    EXPECT_EQ(fProject.CurrentPaneIndex(), 0);
}

TEST_F(TavikDesignSceneOpsTest, TwoPageLayoutsAndTheSidesOfTwoSheets) {
    OpsScene* scene = Start(kSheetsKind);
    ASSERT_EQ(fProject.PaneCount(), 4);
    // The four pages form two sheets, 0 with 1 and 2 with 3. Starting on page 3 tells the second
    // sheet from the first.
    fProject.SetCurrentPane(3);
    scene->ShowPane(3, -1);
    scene->HandleEvent(DesignScene::kEventNextLayout, -1);
    // The layout moves on for both pages of the current sheet, while the other sheet keeps its
    // own.
    EXPECT_EQ(Page(0)->LayoutCycle(), 0);
    EXPECT_EQ(Page(1)->LayoutCycle(), 0);
    EXPECT_EQ(Page(2)->LayoutCycle(), 1);
    EXPECT_EQ(Page(3)->LayoutCycle(), 1);
    // The sides are those of the sheet on screen.
    scene->HandleEvent(DesignScene::kEventFirstSide, -1);
    // The first side of the second sheet is page 2; going to page 0 would mean the command ignored
    // the sheet.
    EXPECT_EQ(fProject.CurrentPaneIndex(), 2);
    scene->HandleEvent(DesignScene::kEventSecondSide, -1);
    EXPECT_EQ(fProject.CurrentPaneIndex(), 3);
    // Sets just the project's index, without showing the page. The next event must go by this
    // index and lead to page 1.
    fProject.SetCurrentPane(0);
    scene->HandleEvent(DesignScene::kEventSecondSide, -1);
    EXPECT_EQ(fProject.CurrentPaneIndex(), 1);
    EXPECT_EQ(scene->PageMolecule()->GetPane(), Page(1));
}

TEST_F(TavikDesignSceneOpsTest, ABannerTooLongIsNeitherPrintedNorPreviewed) {
    // Static, so that the print command can count without capturing anything, and set to 0 again
    // in case the test runs more than once in the same process.
    static int printed = 0;
    printed = 0;
    tavik::SetTavikPrintCommand([](tavik::Project&) { ++printed; });
    OpsScene* scene = Start(kBannerKind);
    std::string text(40, 'W');
    PutText(*Page(0), text);
    // Reads the width of the laid-out text. The text is looked up at each call, because the page
    // is given a new one in between.
    const auto extent = [this] {
        return dynamic_cast<const tavik::TXTAsset*>(Page(0)->FindAssetOfKind(2, true))->TextExtent().fDx;
    };
    ASSERT_GT(extent(), 0);
    // Both bounds are needed: the text must be laid out at all, and it must start below the limit,
    // or the print that is expected to work would be refused.
    ASSERT_LT(extent(), DesignScene::kBannerLimit);
    {
        frameworktest::DialogLog log;
        scene->HandleEvent(DesignScene::kEventPrint, -1);
        EXPECT_EQ(printed, 1);
        EXPECT_TRUE(MessageBoxes(log).empty());
    }
    // Long enough to pass the limit.
    while (extent() <= DesignScene::kBannerLimit) {
        // Doubling the text, from 40 to 80 to 160 characters and so on, reaches the limit after a
        // few rounds.
        text += text;
        PutText(*Page(0), text);
    }
    std::string script = "messagebox ok\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    scene->HandleEvent(DesignScene::kEventPrint, -1);
    scene->HandleEvent(DesignScene::kEventPreview, -1);
    // The count is still 1 from the short banner, so the long one never reached the print command,
    // and no preview scene was asked for.
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(scene->fScenes.empty());
    const std::vector<std::string> boxes = MessageBoxes(log);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Has(boxes[0], "Banner must be 20 pages")) << boxes[0];
}

TEST_F(TavikDesignSceneOpsTest, EmailWithoutTheViewerProgramIsToldAndLeavesNothing) {
    OpsScene* scene = Start(kCardKind);
    PutText(*Page(0), "Mail me");
    fProject.MarkSaved();
    const Bytes before = Written(fProject);
    {
        // Cancelling the file dialog ends the command quietly: it answers false but shows no
        // message.
        std::string script = "filedialog cancel\n";
        frameworktest::DialogLog log(&script);
        EXPECT_FALSE(scene->MailProject());
        EXPECT_TRUE(MessageBoxes(log).empty());
    }
    // The test program's folder holds no viewer: the packing fails, is
    // told, and neither the program nor the work folder stays.
    const std::string output = Path("card.run");
    // Three answers are ready, but how many boxes appear is left open; the check below asks for at
    // least one.
    std::string script = "filedialog " + output + "\nmessagebox ok\nmessagebox ok\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    EXPECT_FALSE(scene->MailProject());
    EXPECT_FALSE(MessageBoxes(log).empty());
    EXPECT_FALSE(fs::exists(output));
    // Looks through the system's folder for temporary files, where a work folder would lie, for
    // any folder whose name starts with "tavik-mail-".
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
        if (!entry.is_directory()) continue;
        EXPECT_NE(entry.path().filename().string().rfind("tavik-mail-", 0), 0u) << entry.path();
    }
    // Packing must neither alter the project nor mark it as changed, even when it fails.
    EXPECT_EQ(Written(fProject), before);
    EXPECT_FALSE(fProject.IsChanged());
}

} // namespace
} // namespace designops
