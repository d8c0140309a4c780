// Where editions Fenk, Korvad and Plinkoro differ, one row a difference,
// each row observed in each edition's design scene over the sample disc as
// that edition's program starts it: its own text table (disc-korvad/,
// disc-plinkoro/), Korvad's scene scripts with the shorter photo editor
// layout. A row gives the value every edition must show, so a difference
// that falls back to edition Fenk's, or a Fenk value that leaks into
// another edition, fails by its row and edition. Rows where the editions
// agree are here too: they hold what some other edition might be thought
// to number its own way.

#include "design/ChoiceDialogs.h"
#include "design/CookieSubScene.h"
#include "design/DesignScene.h"
#include "design/OptionsSubScene.h"
#include "design/PaneSubScene.h"
#include "design/PictureScrollBar.h"
#include "design/ThreeStateButton.h"
#include "design/ToolTippedButton.h"
#include "design/UIItemScroll.h"
#include "design/UIPaneScroll.h"
#include "design/UISubScene.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMScriptFile.h"
#include "foundation/UUMemory.h"
#include "foundation/UUStrings.h"
#include "framework/AnimatedButton.h"
#include "framework/Edition.h"
#include "framework/ToolTipManagerBase.h"
#include "framework/VantorPrint.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Printing.h"
#include "project/AIAsset.h"
#include "project/AssetMolecule.h"
#include "project/CookieAsset.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPostcardType = 22;
constexpr int32_t kPartyClass = 100; // clip art of six pieces: a shape list with a scroll bar
constexpr int32_t kPatternClass = 500; // base size 10%
// Hex prints this value as "none", so a bar without a sound reads the same in an observed value
// and in the expected table.
constexpr MMSoundID kNoSound = -1;

// Observed and expected sound ids are compared as text, so a failing row prints readable ids. The
// form is eight uppercase hex digits after 0x, such as 0x06B00025. Without the early return, -1
// would come out as 0xFFFFFFFF. The cast is there because %X takes an unsigned value.
std::string Hex(int32_t value) {
    if (value == -1) return "none";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(value));
    return text;
}

// The folder of the edition's own files over the sample disc; the disc's
// for edition Fenk.
std::string EditionFolder(EditionKind edition) {
    // There is no default case: kFenk breaks out to the return below the switch, which also gives
    // a result for a value outside the enumerators.
    switch (edition) {
    case EditionKind::kKorvad:
        return PC_KORVAD_DISC_FOLDER;
    case EditionKind::kPlinkoro:
        return PC_PLINKORO_DISC_FOLDER;
    case EditionKind::kFenk:
        break;
    }
    return PC_DISC_FOLDER;
}

// The returned word becomes the last part of the test's name, as in
// Editions/EditionDifferencesTest.EachEditionShowsItsOwnValue/Korvad. GoogleTest wants these names
// to be unique and made of letters, digits and underscores, so a further edition needs a case of
// its own here.
std::string EditionName(const ::testing::TestParamInfo<EditionKind>& info) {
    switch (info.param) {
    case EditionKind::kKorvad:
        return "Korvad";
    case EditionKind::kPlinkoro:
        return "Plinkoro";
    case EditionKind::kFenk:
        break;
    }
    return "Fenk";
}

// Starts the design scene once per edition and offers observers that each bring the scene into the
// state they need and return what they see as text. They return a bracketed remark, such as "(no
// bar)", when the thing to observe is absent, so the row fails with a reason instead of crashing
// on a null pointer.
class EditionDifferencesTest : public designtest::DiscDesignStageTest,
                               public ::testing::WithParamInterface<EditionKind> {
protected:
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        // The edition is chosen before the asset kinds, the texts, the scripts and the stage, so
        // that all of them are set up under it.
        SetEditionKind(GetParam());
        // The short form belongs with Korvad's own Scenes.mms, which is opened further down. The
        // two choices must stay in step.
        if (GetParam() == EditionKind::kKorvad) CookieSubScene::SetTableForm(CookieSubScene::TableForm::kShort);
        ASSERT_TRUE(RegisterAIAssetKinds());
        ASSERT_TRUE(RegisterTextAssetKind());
        ASSERT_TRUE(RegisterCookieAssetKind());
        // Binary mode keeps the file's line ends as they are on the disc.
        std::ifstream in(EditionFolder(GetParam()) + "/System.txt", std::ios::binary);
        std::ostringstream texts;
        texts << in.rdbuf();
        // A file that cannot be opened leaves the stream empty. Stopping here shows the cause at
        // once, rather than as many rows with wrong texts.
        ASSERT_FALSE(texts.str().empty());
        fTexts = std::make_unique<frameworktest::EditionTexts>(texts.str());
        // Edition Korvad's scene scripts hold its photo editor layout.
        UUDirectory scripts;
        // Unlike EditionFolder, this sends Plinkoro to the sample disc's folder: it has its own
        // text table but shares its scene scripts with Fenk.
        const std::string scriptFolder = GetParam() == EditionKind::kKorvad ? PC_KORVAD_DISC_FOLDER : PC_DISC_FOLDER;
        ASSERT_TRUE(scripts.Set((scriptFolder + "/").c_str()));
        ASSERT_NE(MMScriptLoader::Open(scripts, "Scenes.mms"), nullptr);
        // A fatal assertion inside a helper returns only from that helper. The wrapper makes SetUp
        // stop as well, so later steps do not run on a half-built stage.
        ASSERT_NO_FATAL_FAILURE(MakeDesignStage(UUBox(0, 0, kDiscStageWidth, kDiscStageHeight)));
        ASSERT_NO_FATAL_FAILURE(OpenDesignPictures());
        ASSERT_NO_FATAL_FAILURE(OpenEffectSounds());
        stagefixture::StartToFullTicks(*fStage, fDesign);
        RunCommands(); // the category page opens
    }
    // The base class tears down first, while the edition and table form the scene was built under
    // are still set. Both settings are made through static or free functions and outlive the
    // fixture, so they go back to Fenk's values for whichever test runs next.
    void TearDown() override {
        DiscDesignStageTest::TearDown();
        CookieSubScene::SetTableForm(CookieSubScene::TableForm::kFull);
        SetEditionKind(EditionKind::kFenk);
    }

    // Reads the text table in force at the moment of the call, so it gives this edition's wording
    // only after SetUp has installed the texts. The returned string is a copy, made before the
    // local buffer goes away.
    static std::string Text(uint32_t number) {
        UUFixedString text;
        return UUGetString(number, text) ? text.Text() : "(missing)";
    }

    // The choice page on screen.
    BaseChoiceDialog* ShownPage() const {
        // Choice pages are child scenes of child window molecules in the design scene. The first
        // host that is not hidden and whose child scene is a choice page wins. Other molecules
        // fail the first cast, and windows with another kind of scene fail the second. The result
        // is null when no page is shown.
        const UUList<MMMolecule*>& molecules = fDesign->Molecules();
        for (auto it = molecules.Begin(); it != molecules.End(); ++it) {
            auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
            auto* page = host != nullptr && !host->IsHidden() ? dynamic_cast<BaseChoiceDialog*>(host->ChildScene())
                                                               : nullptr;
            if (page != nullptr) return page;
        }
        return nullptr;
    }
    // The same remark covers a missing button and a button without a tip interpreter.
    static std::string Tip(ToolTippedThreeStateButton* button) {
        return button != nullptr && button->TipInterpreter() != nullptr ? button->TipInterpreter()->ToolTipText()
                                                                         : "(no button)";
    }
    // A bar's scroll sound; a plain bar has none.
    static std::string BarSound(MMScrollBarMolecule* bar) {
        // A missing bar must not read as "none": that is the value expected of Korvad's plain
        // bars, and the row would pass without any bar on screen.
        if (bar == nullptr) return "(no bar)";
        auto* picture = dynamic_cast<PictureScrollBarMolecule*>(bar);
        return Hex(picture != nullptr ? picture->Sound() : kNoSound);
    }

    // The birthday card made current, the category page closed.
    void ShowCard() {
        HideChoicePages();
        ShowBirthdayCard();
    }
    // The first clip art of the card's shown pane.
    AIAsset* CardArt() {
        // Also changes the scene: the card stays current for the rows that follow. The result is
        // null when the pane lists no clip art.
        ShowCard();
        for (Asset* asset : fDesign->CurrentPane()->ListRemovables())
            if (auto* art = dynamic_cast<AIAsset*>(asset)) return art;
        return nullptr;
    }

public:
    // The values the rows observe.
    std::string ChoiceCloseTip() { return ShownPage() ? Tip(ShownPage()->CloseButton()) : "(no page)"; }
    // Like the other choice page observers, this reads the page that SetUp left open and opens
    // none itself. Once another observer has called HideChoicePages it has no page to read, so
    // these rows come first in the table.
    std::string ChoiceBackTip() { return ShownPage() ? Tip(ShownPage()->BackButton()) : "(no page)"; }
    std::string ChoiceBarSound() { return ShownPage() ? BarSound(ShownPage()->ScrollBar()) : "(no page)"; }
    std::string OptionsBarSound() {
        ShowCard();
        return fDesign->Options() ? BarSound(fDesign->Options()->ScrollBar()) : "(no panel)";
    }
    std::string PanBarSound() {
        ShowCard();
        ProjectPane* pane = fDesign->CurrentPane();
        // The zoom is set on the pane itself, so the same item and pane are shown again afterwards
        // to bring the tool bar's bars in line with it. Only the vertical bar is read, for both
        // pan bars.
        pane->SetZoom(pane->SecondZoom());
        fDesign->ShowPane(fDesign->ItemIndex(), fDesign->PaneIndex());
        return BarSound(fDesign->ToolBar()->VerticalPanBar());
    }
    std::string PhotoEditorBarSound() {
        HideChoicePages();
        ShowReadyMade(kPostcardType, DesignScene::kDefaultPaper);
        // The group is added before the editor opens on that class, so that the editor has the
        // class's shapes to list.
        PhotoTable::Groups().AddPhotoGroup(kPartyClass);
        fDesign->OpenCookieSubScene(kPartyClass, 0);
        TickAfter(10);
        CookieSubScene* editor = fDesign->CookieEditor();
        // The sound is taken as a string before the editor is closed, so nothing is read from the
        // bar afterwards. Closing it leaves the design scene free for the next row.
        const std::string sound = editor ? BarSound(editor->ScrollBar()) : "(no editor)";
        fDesign->CloseCookieSubScene();
        return sound;
    }
    std::string NewButtonSounds() {
        ToolTippedThreeStateButton* button = fDesign->ToolBar()->NewButton();
        return Hex(button->PressSound()) + " " + Hex(button->HighlightSound()) + " " + Hex(button->LeaveSound());
    }
    // Index 0 is the first pane and index 1 stands for the others. The two pairs are joined by a
    // slash, giving for example "0x06B00018 0x06B00019 / 0x06B0001C 0x06B0001D".
    std::string PaneScrollerSounds() {
        ShowCard();
        UIPaneScroll* panes = fDesign->ToolBar()->PaneScroll();
        std::string sounds;
        for (int16_t index : {0, 1}) {
            panes->SetCurrent(index);
            sounds += Hex(panes->PressSound()) + " " + Hex(panes->ReleaseSound()) + (index == 0 ? " / " : "");
        }
        return sounds;
    }
    std::string PickerButtonSounds() {
        ShowCard();
        AssetButton* cell = fDesign->Options() ? fDesign->Options()->Cell(0) : nullptr;
        auto* button = cell != nullptr ? dynamic_cast<ThreeStateButton*>(cell->Button()) : nullptr;
        // Enter comes before press here, the reverse of NewButtonSounds, and the expected strings
        // follow that order. A cell whose button is not a ThreeStateButton also ends as "(no
        // cell)".
        return button ? Hex(button->HighlightSound()) + " " + Hex(button->PressSound()) : "(no cell)";
    }
    std::string RefusedDropSound() {
        AIAsset* art = CardArt();
        if (art == nullptr) return "(no art)";
        const UUPoint at = PointOn(art);
        // Selected by its molecule alone: no tool palette opens, whose
        // closing after the drop would play its own sound.
        art->Molecule()->SetSelected(true);
        // Clears whatever the preparation played, so the sound read at the end can only come from
        // the press, the drag or the release.
        ForgetSound();
        Press(at.fX, at.fY);
        Drag(at.fX + 2, at.fY + 2);
        Drag(kDiscStageWidth - 2, kDiscStageHeight - 2);
        Release(kDiscStageWidth - 2, kDiscStageHeight - 2); // off the pane
        return Hex(LastSound());
    }
    std::string NoPrinterMessage() {
        VantorPrintConfiguration configuration(fDesign->Document(), nullptr);
        // Null arguments leave the configuration without a printer, which is the case whose
        // message is wanted.
        configuration.KeepPrinter(nullptr, nullptr);
        const std::string script = "messagebox ok\n";
        // The log takes a pointer to the script, so the script is declared first and outlives it.
        // The scripted answer closes the message box without a user.
        frameworktest::DialogLog log(&script);
        fDesign->PrintWith(configuration);
        const std::vector<std::string> lines = log.Lines();
        // Exactly one dialog is expected. Any other number is returned as a count, so the failure
        // tells whether the message was absent or repeated.
        return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " messages)";
    }
    // The last line, the blob's number written as "N".
    std::string ReadyMadeBlobLine() {
        AIAsset* art = CardArt();
        if (art == nullptr) return "(no art)";
        FSGrowableMemory memory(64, 0);
        if (!art->WriteTextDump(memory, "x")) return "(not written)";
        const std::string dump(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
        // Takes what follows the last line break; the 2 skips the break's own two characters.
        std::string line = dump.substr(dump.rfind("\r\n") + 2);
        const std::string number = "(" + std::to_string(art->BlobID()) + ")";
        // The blob's number is replaced so that the expected line does not depend on it: with blob
        // 7, "blobID(7)" becomes "blobID(N)". A line without the number, such as Fenk's, stays as
        // it is.
        const size_t at = line.find(number);
        if (at != std::string::npos) line.replace(at, number.size(), "(N)");
        return line;
    }
    std::string Pack6666() {
        // The pack number is stored low byte first: 6666 is 0x1A0A, so the bytes are 0x0A and
        // 0x1A.
        std::vector<uint8_t> bytes = {1, 0, 0, 0, 6666 & 0xFF, 6666 >> 8};
        const std::string name = "Extras";
        bytes.insert(bytes.end(), name.begin(), name.end());
        // Pads the name with zeros to its fixed field width. The six bytes before it stay in
        // place, so the whole table is 6 + kNameBytes long.
        bytes.resize(bytes.size() + RequiredResourceManager::kNameBytes - name.size(), 0);
        UUMemory memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        RequiredResourceManager table(fDesign->TheCatalog());
        if (!table.Read(memory)) return "(not read)";
        const std::string script = "messagebox ok\n";
        // The log is in place before the check, so a message box raised by it is answered and
        // counted. An edition that lets the pack pass must show none.
        frameworktest::DialogLog log(&script);
        const bool available = table.CheckAvailable();
        return std::string(available ? "passes" : "missing") + ", " + std::to_string(log.Lines().size()) + " messages";
    }
    // The upper limit of a resize of the postcard's background pattern
    // (whose class's base size is small enough for 6 x base to stay inside
    // the pane area): 6 x its base size, or the area's size.
    std::string ResizeLimit() {
        HideChoicePages();
        ShowReadyMade(kPostcardType, DesignScene::kDefaultPaper);
        // The loop does not stop at a match, so with several patterns on the pane the last one
        // listed is measured.
        Asset* pattern = nullptr;
        for (Asset* asset : fDesign->CurrentPane()->ListRemovables())
            if (asset->AssetClass() == kPatternClass) pattern = asset;
        if (pattern == nullptr || pattern->Molecule() == nullptr) return "(no pattern)";
        const UUDelta base = pattern->Molecule()->BaseSize();
        // Asks for a half size of 1048576 on each side, far beyond the pane area, so what comes
        // back is the upper limit itself.
        const UUDelta high = pattern->Molecule()->ClampHalfSize(UUDelta(1 << 20, 1 << 20));
        const UUBox area = fDesign->PaneSubScene()->AreaBox();
        // Each side is judged on its own. With a base of 10, a limit of 60 reads "6 x base". That
        // test comes first, so it also wins if the area happens to have the same size. A limit
        // that fits neither rule is returned as its number, which then shows in the failure.
        const auto side = [](int32_t limit, int32_t baseSide, int32_t areaSide) -> std::string {
            if (limit == 6 * baseSide) return "6 x base";
            return limit == areaSide ? "area" : std::to_string(limit);
        };
        return side(high.fDx, base.fDx, area.Width()) + ", " + side(high.fDy, base.fDy, area.Height());
    }
    std::string ItemLabel() {
        HideChoicePages();
        ShowReadyMade(23, 2); // the calendar: twelve items
        return Tip(fDesign->ToolBar()->ItemScroll()->LabelButton());
    }
    std::string ToolBarSaveTip() {
        // These buttons carry their tip in the interpreter, so Tip, which takes a
        // ToolTippedThreeStateButton, does not serve here. A button with another kind of
        // interpreter also reads as "(no button)".
        AnimatedButton* button = fDesign->ToolBar()->Button(UISubScene::kSaveCommand);
        auto* tip = button != nullptr
                        ? dynamic_cast<ToolTipInterpreter<AnimatedButtonInterpreter>*>(button->Interpreter())
                        : nullptr;
        return tip != nullptr ? std::string(tip->ToolTipText()) : "(no button)";
    }
};

// One difference: what it is, how it is seen, and what each edition shows
// (Fenk, Korvad, Plinkoro).
struct Difference {
    const char* fWhat;
    // A pointer to the observer, not its result: the scene is driven only when the row's turn
    // comes. The observers are public because the test body, a class derived from the fixture,
    // could not form these pointers to protected members.
    std::string (EditionDifferencesTest::*fObserve)();
    // Indexed by the numeric value of EditionKind, so the order here must match the enumerators,
    // with Fenk at 0, Korvad at 1 and Plinkoro at 2.
    std::string fExpected[3];
};

TEST_P(EditionDifferencesTest, EachEditionShowsItsOwnValue) {
    const std::string fenkBar = Hex(kFenkScrollBarSound);
    const std::string plinkoroBar = Hex(kPlinkoroScrollBarSound);
    const std::string none = Hex(kNoSound);
    const std::string text1 = Text(1);
    // Builds the line the dialog log is expected to hold for an information box answered with ok.
    // Only the message text differs between editions.
    const auto noPrinter = [&](const std::string& text) {
        return frameworktest::MessageBoxLine("information", "ok", text1, text, "ok");
    };
    // Expected values that come from Text are looked up here, in the running edition's table. In
    // the other editions' columns they hold this edition's wording too, but only the running
    // edition's column is compared.
    const Difference differences[] = {
        {"choice pages: the Close button's tip",
         &EditionDifferencesTest::ChoiceCloseTip,
         {"Close", "Close", Text(263)}},
        {"choice pages: the Back button's tip", &EditionDifferencesTest::ChoiceBackTip, {"Back", "Back", Text(262)}},
        {"choice pages: the scroll bar's sound", &EditionDifferencesTest::ChoiceBarSound, {fenkBar, none, plinkoroBar}},
        {"options panel: the scroll bar's sound",
         &EditionDifferencesTest::OptionsBarSound,
         {fenkBar, none, plinkoroBar}},
        {"photo editor: the shape list's scroll bar's sound",
         &EditionDifferencesTest::PhotoEditorBarSound,
         {fenkBar, none, plinkoroBar}},
        {"tool bar: the pan bars' sound", &EditionDifferencesTest::PanBarSound, {fenkBar, none, plinkoroBar}},
        {"tool bar: the New button's press, enter and leave sounds",
         &EditionDifferencesTest::NewButtonSounds,
         {"0x06B00025 0x06B00027 0x06B00026", "0x06B00025 0x06B00027 0x06B00026",
          "0x06B00025 0x06B00027 0x06B00026"}},
        {"tool bar: the pane scroller's press and release sounds (first pane / others)",
         &EditionDifferencesTest::PaneScrollerSounds,
         {"0x06B00018 0x06B00019 / 0x06B0001C 0x06B0001D", "0x06B00018 0x06B00019 / 0x06B0001C 0x06B0001D",
          "0x06B00018 0x06B00019 / 0x06B0001C 0x06B0001D"}},
        {"tool bar: the Save button's tip",
         &EditionDifferencesTest::ToolBarSaveTip,
         {Text(250), "Save Current Project", Text(250)}},
        {"tool bar: the item scroller's label",
         &EditionDifferencesTest::ItemLabel,
         {"1 of 12", "1 of 12", "Item 1 of 12"}},
        {"options panel: the picker buttons' enter and press sounds",
         &EditionDifferencesTest::PickerButtonSounds,
         {"0x06B00020 0x06B0001F", "0x06B00020 0x06B0001F", "0x06B00020 0x06B0001F"}},
        {"asset molecule: the sound of a refused drop",
         &EditionDifferencesTest::RefusedDropSound,
         {"0x06B0000D", "0x06B0000D", "0x06B0000D"}},
        {"printing without a printer: the message",
         &EditionDifferencesTest::NoPrinterMessage,
         {noPrinter(Text(209)), noPrinter("No printer is available"), noPrinter(Text(209))}},
        {"ready-made export: the clip art's blob line",
         &EditionDifferencesTest::ReadyMadeBlobLine,
         // Edition Fenk names the blob by its entry name, which a pack
         // opened without the developer flag does not keep.
         {"    { blobID() }", "    { blobID(N) }", "    { blobID(N) }"}},
        {"required packs: a project that needs only pack 6666, which is missing",
         &EditionDifferencesTest::Pack6666,
         {"missing, 1 messages", "missing, 1 messages", "passes, 0 messages"}},
        {"resizing: the upper limit of an asset's half size",
         &EditionDifferencesTest::ResizeLimit,
         {"area, area", "6 x base, 6 x base", "area, area"}},
    };
    const auto column = static_cast<size_t>(GetParam());
    // The rows share one stage and run in table order, each starting from what the one before left
    // behind. A new row should therefore set up what it needs itself or be placed with care.
    // EXPECT_EQ lets the remaining rows run after a failure, so one run reports every row that
    // differs.
    for (const Difference& difference : differences) {
        EXPECT_EQ((this->*difference.fObserve)(), difference.fExpected[column]) << difference.fWhat;
    }
}

// Each edition runs as its own test with a fresh fixture, so nothing a row does to the scene
// reaches another edition's run.
INSTANTIATE_TEST_SUITE_P(Editions, EditionDifferencesTest,
                         ::testing::Values(EditionKind::kFenk, EditionKind::kKorvad, EditionKind::kPlinkoro),
                         EditionName);

} // namespace
