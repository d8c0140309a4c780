// The design scene on the themed stage without thread, with the sample
// disc's content pack: it starts with the default project and shows its
// first pane on a white page in the pane area of the layout table; the
// sample birthday card handed to it shows its art, whose assets select on a
// click and move in the model when dragged. The pane sub-scene's layout:
// a pane smaller than the area is centred and shifted by the table's delta
// and cannot scroll; a zoomed pane larger than the area scrolls exactly by
// its overhang. A project file named on the command line that cannot be
// opened or read is named in a message and the project on screen stays; one
// that opened only partly says so and counts as changed.

#include "design/DesignScene.h"

#include "design/OptionsSubScene.h"
#include "design/UISubScene.h"
#include "design/ManipulatorMolecule.h"
#include "design/PaneSubScene.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMMolecule.h"
#include "foundation/CommandTimer.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/ContentCatalog.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/tests/ProjectFileFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;
using namespace designtest::colors;

// The pane area of the test's layout table (the stage is 320 x 240) and
// the shift of a pane that fits.
const UUBox kArea(20, 10, 300, 230);
constexpr int32_t kShiftX = 3;
constexpr int32_t kShiftY = -2;
constexpr uint32_t kBlack = 0x000000;

Table LayoutWithArea() {
    Row row(40);
    row.Point(0, kArea.fLeft, kArea.fTop).Point(4, kArea.fRight, kArea.fBottom).Point(8, kShiftX, kShiftY);
    return Table{40, {row}};
}

class DesignSceneTest : public designtest::DiscDesignStageTest {
protected:
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        ASSERT_TRUE(RegisterAIAssetKinds());
        OpenTables({{16, LayoutWithArea()}});
        ASSERT_NO_FATAL_FAILURE(StartDesignScene(UUBox(0, 0, designtest::kStageWidth, designtest::kStageHeight)));
        Paint();
    }

    // The sample birthday card made current and drawn.
    void ShowBirthdayCard() {
        ASSERT_NO_FATAL_FAILURE(DiscDesignStageTest::ShowBirthdayCard());
        Paint();
    }

    // The movable middle-list assets of the current pane.
    std::vector<Asset*> MovableAssets() const {
        std::vector<Asset*> assets;
        ProjectPane* pane = fDesign->CurrentPane();
        for (Asset* asset : pane ? pane->ListRemovables() : std::vector<Asset*>{}) {
            if (asset->Layer() == 0 && asset->Flags().IsMovable() && asset->Molecule()) assets.push_back(asset);
        }
        return assets;
    }

    int32_t Count(const UUBox& box, uint32_t rgb) {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) n += PixelAt(x, y) == rgb ? 1 : 0;
        return n;
    }
    int32_t CountNot(const UUBox& box, uint32_t rgb) {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) n += PixelAt(x, y) != rgb ? 1 : 0;
        return n;
    }
};

TEST_F(DesignSceneTest, StartsWithTheDefaultProjectsFirstPaneOnAWhitePageInTheArea) {
    ProjectDocument* document = fDesign->Document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->ProjectID(), DesignScene::kDefaultProjectType);
    EXPECT_EQ(document->PaperID(), DesignScene::kDefaultPaper);
    EXPECT_EQ(fDesign->CurrentProject(), document);
    ASSERT_NE(fDesign->CurrentPane(), nullptr);
    EXPECT_EQ(fDesign->CurrentPane(), document->Item(0)->Pane(0));
    EXPECT_EQ(fDesign->ItemIndex(), 0);
    EXPECT_EQ(fDesign->PaneIndex(), 0);
    // The type's first ready-made is the designed card: the program starts
    // on sample art.
    EXPECT_GT(fDesign->CurrentPane()->AssetCount(), 0);

    // The timer, the tool tips, the effect channel and the three hosted
    // sub-scenes at their depths.
    ASSERT_NE(fDesign->Timer(), nullptr);
    EXPECT_STREQ(fDesign->Timer()->Name().Text(), DesignScene::kTimerName);
    EXPECT_NE(fDesign->ToolTips(), nullptr);
    EXPECT_NE(fDesign->EffectChannel(), nullptr);
    std::vector<int32_t> depths;
    const UUList<MMMolecule*>& molecules = fDesign->Molecules();
    for (auto it = molecules.Begin(); it != molecules.End(); ++it) {
        if (auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value())) {
            depths.push_back(host->EnclosureVisual()->Depth());
        }
    }
    // Then the category page that the posted "New Project" opened.
    EXPECT_EQ(depths, (std::vector<int32_t>{DesignScene::kToolBarDepth, DesignScene::kPaneDepth,
                                            DesignScene::kOptionsDepth, 400}));

    // The page is centred in the area and shifted by the table's delta;
    // around it the stage shows what lies below (here nothing: black).
    PaneSubScene* pane = fDesign->PaneSubScene();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->PaneArea(), UUBox(0, 0, kArea.Width(), kArea.Height()));
    const UUBox view = pane->ViewBox();
    ASSERT_GT(view.Width(), 0);
    const UUBox window = pane->Window();
    EXPECT_EQ(window.Width(), view.Width());
    EXPECT_EQ(window.Height(), view.Height());
    EXPECT_EQ(window.fLeft, (kArea.fLeft + kArea.fRight) / 2 - view.Width() / 2 + kShiftX);
    EXPECT_EQ(pane->ScrollLimits(), UUBox(kArea.fLeft, kArea.fTop, kArea.fLeft, kArea.fTop)) << "cannot scroll";
    // The card's pattern covers its page.
    EXPECT_NE(PixelAt(window.fLeft + 2, window.fTop + 2), kBlack);
    EXPECT_NE(PixelAt(window.fRight - 3, window.fBottom - 3), kBlack);
    EXPECT_GT(CountNot(window, kWhite), window.Width() * window.Height() / 2) << "the card, not a bare white page";
    EXPECT_NE(PixelAt(window.fLeft - 2, window.fTop + 5), kWhite);
}

TEST_F(DesignSceneTest, ShowPaneIgnoresIndexesOutOfRangeAndANewDocumentStartsAtItsFirstPane) {
    ShowBirthdayCard();
    ProjectDocument* card = fDesign->Document();
    ASSERT_EQ(card->Item(0)->PaneCount(), 4);
    fDesign->ShowPane(0, 2);
    EXPECT_EQ(fDesign->CurrentPane(), card->Item(0)->Pane(2));
    EXPECT_EQ(fDesign->PaneSubScene()->Pane(), card->Item(0)->Pane(2));
    for (auto [item, paneIndex] : {std::pair<int16_t, int16_t>{1, 0}, {0, 4}, {-1, 0}, {0, -1}}) {
        fDesign->ShowPane(item, paneIndex);
        EXPECT_EQ(fDesign->CurrentPane(), card->Item(0)->Pane(2)) << item << " " << paneIndex;
    }
    // The other pane's molecules went with it; only the shown one has them.
    for (int32_t j = 0; j < 4; ++j) {
        for (Asset* asset : card->Item(0)->Pane(j)->ListRemovables()) {
            EXPECT_EQ(asset->Molecule() != nullptr, j == 2) << "pane " << j;
        }
    }
}

TEST_F(DesignSceneTest, TheCardsArtIsDrawnAndAClickSelectsAnAssetAndADragMovesItInTheModel) {
    // The category page opened at the start goes, as when the user closes it.
    HideChoicePages();
    ShowBirthdayCard();
    // On this small stage the options panel lies over the pane's left part:
    // it goes, so that the clicks below reach the assets.
    fDesign->Options()->SetPane(nullptr);
    const UUBox window = fDesign->PaneSubScene()->Window();
    EXPECT_GT(CountNot(window, kWhite), 2000) << "the card's art on the page";

    const std::vector<Asset*> assets = MovableAssets();
    ASSERT_GE(assets.size(), 2u);
    Asset* asset = assets.back(); // the front-most of the middle list
    const UUBox stageBox = asset->Molecule()->StageBox();
    EXPECT_GT(CountNot(stageBox, kWhite), stageBox.Width() * stageBox.Height() / 10) << "the asset is drawn";

    const UUPoint p = PointOn(asset);
    ASSERT_GE(p.fX, 0) << "no point of the asset takes the mouse";
    const UUBox around(stageBox.fLeft - 8, stageBox.fTop - 8, stageBox.fRight + 8, stageBox.fBottom + 8);
    const int32_t blackBefore = Count(around, kBlack);
    Click(p.fX, p.fY);
    EXPECT_EQ(fDesign->SelectedAsset(), asset);
    EXPECT_TRUE(asset->Molecule()->IsSelected());
    ASSERT_NE(fDesign->ToolBar()->Manipulator(), nullptr);
    EXPECT_EQ(fDesign->ToolBar()->Manipulator()->TheAsset(), asset);
    Paint();
    EXPECT_GT(Count(around, kBlack), blackBefore + stageBox.Width()) << "the selection frame around the asset";

    // Dragged by (12, 9) on the stage: the visual and the asset's place in
    // the pane move with the mouse.
    const UUBox before = asset->OwnLocation();
    Press(p.fX, p.fY);
    Drag(p.fX + 6, p.fY + 4);
    Drag(p.fX + 12, p.fY + 9);
    Release(p.fX + 12, p.fY + 9);
    Paint();
    EXPECT_EQ(asset->Molecule()->StageBox().TopLeft(), UUPoint(stageBox.fLeft + 12, stageBox.fTop + 9));
    const UUBox after = asset->OwnLocation();
    EXPECT_GT(after.fLeft, before.fLeft);
    EXPECT_GT(after.fTop, before.fTop);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(fDesign->SelectedAsset(), asset) << "still selected after the drop";

    // Another asset clicked takes the selection.
    Asset* other = assets.front();
    const UUPoint q = PointOn(other);
    ASSERT_GE(q.fX, 0);
    Click(q.fX, q.fY);
    EXPECT_EQ(fDesign->SelectedAsset(), other);
    EXPECT_FALSE(asset->Molecule()->IsSelected());

    // Selecting nothing detaches the manipulator.
    fDesign->SelectAsset(nullptr);
    EXPECT_EQ(fDesign->SelectedAsset(), nullptr);
    EXPECT_FALSE(other->Molecule()->IsSelected());
}

TEST_F(DesignSceneTest, DeleteRemovesTheSelectedAssetAndCtrlDSendsItToTheBack) {
    ShowBirthdayCard();
    ProjectPane* pane = fDesign->CurrentPane();
    const std::vector<Asset*> assets = MovableAssets();
    ASSERT_GE(assets.size(), 3u);
    const int32_t count = pane->AssetCount();

    // Nothing selected: both keys are taken and change nothing.
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Key(0, MMKeyEvent::kDelete).fPayload));
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Character(0, DesignScene::kCtrlD, 0).fPayload));
    TickAfter(10);
    EXPECT_EQ(pane->AssetCount(), count);
    EXPECT_FALSE(fDesign->KeyDown(MMStageEvent::Character(0, 'a', 0).fPayload)) << "a plain letter";

    // Ctrl+D: the front-most middle asset goes behind the others.
    Asset* front = assets.back();
    fDesign->SelectAsset(front);
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Character(0, DesignScene::kCtrlD, 0).fPayload));
    EXPECT_EQ(pane->MiddleList().Begin().Value()->Get(), front);
    EXPECT_LT(front->Depth(), assets.front()->Depth());

    // Delete: the selected asset leaves the pane and the stage, nothing is
    // selected.
    fDesign->SelectAsset(front);
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Key(0, MMKeyEvent::kDelete).fPayload));
    TickAfter(10);
    TickAfter(10);
    EXPECT_EQ(pane->AssetCount(), count - 1);
    EXPECT_EQ(fDesign->SelectedAsset(), nullptr);
    for (Asset* asset : pane->ListRemovables()) EXPECT_NE(asset, front);
}

TEST_F(DesignSceneTest, AZoomedPaneLargerThanTheAreaScrollsByItsOverhangOnly) {
    ShowBirthdayCard();
    ProjectPane* pane = fDesign->CurrentPane();
    ASSERT_NE(pane->SecondZoom(), pane->FirstZoom());
    pane->SetZoom(pane->SecondZoom());
    PaneSubScene* sub = fDesign->PaneSubScene();
    sub->SetPane(pane);
    const UUBox view = sub->ViewBox();
    ASSERT_TRUE(view.Width() > kArea.Width() || view.Height() > kArea.Height()) << "the zoomed pane is larger";
    EXPECT_EQ(sub->Window().fTop, view.Height() > kArea.Height() ? kArea.fTop : sub->Window().fTop);
    const UUBox limits = sub->ScrollLimits();
    if (view.Height() > kArea.Height()) {
        EXPECT_EQ(sub->Window().fTop, kArea.fTop);
        EXPECT_EQ(sub->Window().fBottom, kArea.fBottom);
        EXPECT_EQ(limits.fBottom - limits.fTop,
                  std::max(0, view.fBottom - kArea.Height()) - std::min(0, view.fTop)) << "exactly the overhang";
    }
    // Scrolling far beyond clamps to the limits; a vertical scroll keeps x.
    MMChildEnclosure* enclosure = fDesign->PaneSubScene()->Host()->EnclosureVisual()->ChildEnclosure();
    const int32_t x0 = enclosure->Offset().fDx;
    sub->ScrollView(-10000, -10000, PaneSubScene::kScrollVertical);
    EXPECT_EQ(enclosure->Offset().fDx, x0);
    EXPECT_EQ(enclosure->Offset().fDy, limits.fTop);
    sub->ScrollView(10000, 10000, 2);
    EXPECT_EQ(enclosure->Offset().fDy, std::max(limits.fTop, limits.fBottom));
    EXPECT_EQ(enclosure->Offset().fDx, std::max(limits.fLeft, limits.fRight));

    // Null stops the sub-scene: no pane, no molecules.
    sub->SetPane(nullptr);
    EXPECT_FALSE(sub->IsStarted());
    EXPECT_TRUE(sub->Molecules().Count() == 0);
    for (Asset* asset : pane->ListRemovables()) EXPECT_EQ(asset->Molecule(), nullptr);
}

TEST_F(DesignSceneTest, StoppingTheSceneTakesItsMoleculesAndTimerAndKeepsTheDocument) {
    ShowBirthdayCard();
    ProjectDocument* card = fDesign->Document();
    LeaveDesignScene();
    EXPECT_TRUE(fDesign->Molecules().Count() == 0);
    EXPECT_EQ(fDesign->Timer(), nullptr);
    EXPECT_EQ(fDesign->PaneSubScene(), nullptr);
    EXPECT_EQ(fDesign->Document(), card);
    for (Asset* asset : card->Item(0)->Pane(0)->ListRemovables()) EXPECT_EQ(asset->Molecule(), nullptr);
}

} // namespace

namespace {

// A catalog without packs: no default project.
class EmptyCatalogDesignSceneTest : public DesignSceneTest {
protected:
    void SetUp() override {
        designtest::gCatalogFolder = fEmpty.Path();
        DesignSceneTest::SetUp();
    }
    frameworktest::TempFolder fEmpty;
};

TEST_F(EmptyCatalogDesignSceneTest, StartsWithoutADocumentAndShowsNoPane) {
    EXPECT_EQ(fDesign->Document(), nullptr);
    EXPECT_EQ(fDesign->CurrentProject(), nullptr);
    EXPECT_EQ(fDesign->CurrentPane(), nullptr);
    fDesign->ShowPane(0, 0);
    EXPECT_EQ(fDesign->CurrentPane(), nullptr);
    ASSERT_NE(fDesign->PaneSubScene(), nullptr);
    EXPECT_EQ(fDesign->PaneSubScene()->Pane(), nullptr);
    EXPECT_FALSE(fDesign->KeyDown(MMStageEvent::Character(0, 'x', 0).fPayload));
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Key(0, MMKeyEvent::kDelete).fPayload));
}

} // namespace

namespace {

// --- The project file named on the command line ------------------------------------------------

// The design scene with the disc's edition texts, opening the file named on
// a command line; each message box is answered OK.
class StartupFileTest : public DesignSceneTest {
protected:
    void SetUp() override {
        DesignSceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDiscTexts());
    }
    void TearDown() override {
        fTexts.reset();
        const char* const program[] = {"fenk"};
        AFSetCommandLine(1, program);
        DesignSceneTest::TearDown();
    }

    struct Opened {
        bool read = false;
        std::vector<std::string> boxes; // the dialog log's lines
        int32_t unsaved = -1;           // the application's unsaved count afterwards
    };
    // OpenStartupFile with the path as the command line's project.
    Opened Open(const std::string& path) {
        const char* const arguments[] = {"fenk", path.c_str()};
        AFSetCommandLine(2, arguments);
        Application application(frameworktest::TestAllocator());
        (void)application.ParseCommandLine();
        EXPECT_EQ(std::string(application.ProjectPath().Text()), path);
        const std::string script = "messagebox ok\n";
        frameworktest::DialogLog log(&script);
        Opened opened;
        opened.read = fDesign->OpenStartupFile();
        opened.boxes = log.Lines();
        opened.unsaved = application.UnsavedCount();
        return opened;
    }

    // The stop box of the text with "%s" replaced by the path.
    static std::string Box(std::string text, const std::string& path) {
        text.replace(text.find("%s"), 2, path);
        return frameworktest::MessageBoxLine("stop", "ok", "Fenk Folivant", text, "ok");
    }

    // Type 21's designed card, made without a scene.
    std::unique_ptr<ProjectDocument> Card() const {
        ContentCatalog* catalog = fDesign->TheCatalog();
        UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
        EXPECT_TRUE(catalog->ReadyMadesForProject(DesignScene::kDefaultProjectType, readyMades));
        if (readyMades.Count() == 0) return nullptr;
        return ProjectDocument::BuildFromReadyMade(nullptr, catalog->FindProjectType(DesignScene::kDefaultProjectType),
                                                   catalog->FindPaper(DesignScene::kDefaultPaper),
                                                   *readyMades.ItemAt(0), *catalog, UUBox(0, 0, 800, 600));
    }
    // Saves the document as name in the test's folder; answers the path.
    std::string Save(const ProjectDocument& document, const char* name) {
        EXPECT_EQ(ProjectFile::SaveToFile(document, PhotoTable::Groups(), UUDirectory(fFiles.Path().c_str()), name),
                  ProjectFile::SaveResult::kSaved);
        return fFiles.Path() + name;
    }

    static constexpr const char* kCannotOpen = "The file %s could not be opened.";
    static constexpr const char* kNotAProject =
        "The file %s is not a Fenk Folivant project or is damaged, and could not be opened.";
    static constexpr const char* kPartlyDamaged =
        "The project %s was partly damaged. Fenk Folivant opened as much of it as could be read; some of its "
        "pieces may be missing.";

    frameworktest::TempFolder fFiles;
};

TEST_F(StartupFileTest, AFileThatCannotBeOpenedOrReadIsNamedInAMessageAndTheProjectStays) {
    const std::string folder = fFiles.Path();
    std::filesystem::create_directory(folder + "a folder");
    std::ofstream(folder + "empty.prj", std::ios::binary).flush();
    {
        std::ofstream random(folder + "random.prj", std::ios::binary);
        uint32_t seed = 12345;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1103515245u + 12345u;
            random.put(static_cast<char>(seed >> 24));
        }
    }
    const std::unique_ptr<ProjectDocument> card = Card();
    ASSERT_NE(card, nullptr);
    {
        std::ifstream in(Save(*card, "card.prj"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 100u);
        std::ofstream(folder + "cut.prj", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        const char* what;
        std::string path;
        const char* text;
    };
    std::vector<Case> cases = {
        {"a missing file", folder + "missing.prj", kCannotOpen},
        {"a file in a missing folder", folder + "nowhere/card.prj", kCannotOpen},
        {"a folder", folder + "a folder", kCannotOpen},
        {"an empty file", folder + "empty.prj", kNotAProject},
        {"random bytes", folder + "random.prj", kNotAProject},
        {"a file cut short", folder + "cut.prj", kNotAProject},
    };
    // Permissions do not stop the superuser.
    if (geteuid() != 0) {
        std::ofstream(folder + "locked.prj") << "locked";
        std::filesystem::permissions(folder + "locked.prj", std::filesystem::perms::none);
        cases.push_back({"an unreadable file", folder + "locked.prj", kCannotOpen});
    }
    ProjectDocument* before = fDesign->Document();
    ASSERT_NE(before, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened opened = Open(c.path);
        EXPECT_FALSE(opened.read);
        EXPECT_EQ(opened.boxes, std::vector<std::string>{Box(c.text, c.path)});
        EXPECT_EQ(fDesign->Document(), before) << "the project on screen stays";
        EXPECT_EQ(fDesign->CurrentPane(), before->Item(0)->Pane(0));
        EXPECT_EQ(opened.unsaved, 0);
    }
}

TEST_F(StartupFileTest, AFileThatOpensOnlyPartlySaysSoAndCountsAsChanged) {
    const std::unique_ptr<ProjectDocument> card = Card();
    ASSERT_NE(card, nullptr);
    ProjectPane& front = *card->Item(0)->Pane(0);
    const int32_t assets = front.AssetCount();
    ASSERT_GT(assets, 0);
    const std::string good = Save(*card, "good.prj");

    // The same card with a text on its front, written while texts could be
    // read and opened when they cannot: the text is lost, the rest opens.
    ASSERT_TRUE(AssetFactory::Register(kAssetKindText, projectfiletest::StoredMakers(kAssetKindText)));
    projectfiletest::AddStored(front, kAssetKindText, 200, UUBox(30, 440, 395, 520), 0, 1);
    const std::string damaged = Save(*card, "damaged.prj");
    AssetFactory::Unregister(kAssetKindText);

    const Opened goodOpened = Open(good);
    EXPECT_TRUE(goodOpened.read);
    EXPECT_EQ(goodOpened.boxes, std::vector<std::string>{});
    EXPECT_EQ(goodOpened.unsaved, 0);
    ASSERT_NE(fDesign->Document(), nullptr);
    EXPECT_STREQ(fDesign->Document()->FileName().Text(), "good.prj");
    EXPECT_EQ(fDesign->CurrentPane()->AssetCount(), assets);

    const Opened damagedOpened = Open(damaged);
    EXPECT_TRUE(damagedOpened.read);
    EXPECT_EQ(damagedOpened.boxes, std::vector<std::string>{Box(kPartlyDamaged, damaged)});
    EXPECT_NE(damagedOpened.unsaved, 0) << "saving must not pass for the file the user had";
    ASSERT_NE(fDesign->Document(), nullptr);
    EXPECT_STREQ(fDesign->Document()->FileName().Text(), "damaged.prj");
    EXPECT_EQ(fDesign->CurrentPane(), fDesign->Document()->Item(0)->Pane(0));
    EXPECT_EQ(fDesign->CurrentPane()->AssetCount(), assets) << "all but the text";
}

} // namespace
