// The Get Photos dialog over a headless stage, with a recording design
// screen: pictures taken from files (the disc's photographs through the
// picture import dialog, answered by the dialog script) and from the
// scanner library's `test` backend (two devices, configured through a
// private SANE_CONFIG_DIR), and the acquire button without a usable scanner.

#include "zibs/design/GetPhotoDialog.h"

#include "engine/MMBitmap.h"
#include "engine/MMMolecule.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMVisual.h"
#include "engine/tests/PhotoFixture.h"
#include "framework/Application.h"
#include "framework/TwainSession.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/MessageQueue.h"
#include "platform/Scanner.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "zibs/design/PictureImportDialog.h"
#include "zibs/tests/SampleDisc.h"
#include "zibs/tests/SceneFixture.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zibs {
namespace {

using frameworktest::DialogLog;
using frameworktest::TempFolder;
using frameworktest::TestAllocator;

// The design screen as the dialog sees it: records the photos placed and
// hides the dialog when asked to close it.
class RecordingHost : public GetPhotoDialogHost {
public:
    struct Placed {
        CDibPtr picture;
        std::string path;
    };
    void PlacePhoto(CDibPtr picture, const std::string& path) override {
        fPlaced.push_back(Placed{std::move(picture), path});
    }
    void CloseGetPhotoDialog() override {
        ++fCloses;
        if (fHolder != nullptr) fHolder->Hide();
    }

    GetPhotoDialogHolder* fHolder = nullptr;
    std::vector<Placed> fPlaced;
    int fCloses = 0;
};

// An application whose acquisition session waits at most `readyTimeoutMs`
// for its start.
class PhotoApplication : public Application {
public:
    explicit PhotoApplication(uint32_t readyTimeoutMs = kTwainReadyTimeoutMs) : Application(TestAllocator()) {
        fTwainSession.Set(new (TestAllocator(), 0) TwainSession(readyTimeoutMs));
    }
};

class GetPhotoDialogTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fScene->fPassOn = false;
        // Drop notices of sessions of earlier tests.
        plat::Message stale;
        while (plat::PeekNextMessage(stale)) {
        }
        auto& w = fLeaves;
        fStandIn = w.Picture(fBlue, 300, 100, 150);
        const int dialog = w.Typed();
        w.LeafRow(dialog, 0, w.Picture(fRed, 0, 0, 100));
        w.LeafRow(dialog, 0, fStandIn);
        const int file = ButtonLeaf(fRed, fBlue, "File", 100, 100, GetPhotoDialog::kEventImportFile, 0);
        const int scan = ButtonLeaf(fRed, fBlue, "Scan", 300, 100, GetPhotoDialog::kEventAcquire, 0);
        const int close = ButtonLeaf(fRed, fBlue, "Close", 500, 100, GetPhotoDialog::kEventClose, 0);
        for (int button : {file, scan, close}) w.LeafRow(dialog, 2, w.Selector(0, button));
        WriteLeaves();
        StartScene(fScene);
        fHolder = std::make_unique<GetPhotoDialogHolder>(fScene, fRecorder);
        fHolder->SetLeaves(Id(dialog), Id(fStandIn));
        fRecorder.fHolder = fHolder.get();
    }
    void TearDown() override {
        plat::SetScanManagerAbsentForTesting(false);
        fHolder.reset();
        SceneTest::TearDown();
        // The scene's pictures went with its stop, before their loaders.
        fArt.reset();
        fDisc.reset();
    }

    BaseButton* AcquireButton() const {
        for (BaseButton* button : fHolder->Dialog()->Buttons()) {
            if (button->Event() == GetPhotoDialog::kEventAcquire) return button;
        }
        return nullptr;
    }
    MMPictureMolecule* StandInPicture() const {
        const auto& pictures = fHolder->Dialog()->Pictures();
        return pictures.size() == 2 ? pictures[1] : nullptr;
    }
    // The acquire button shown with its stand-in hidden (offered), the
    // other way round (not offered), or anything else (mixed).
    std::string AcquireState() const {
        BaseButton* button = AcquireButton();
        MMPictureMolecule* standIn = StandInPicture();
        if (button == nullptr || standIn == nullptr) return "not built";
        if (!button->IsPartHidden() && standIn->IsHidden()) return "offered";
        if (button->IsPartHidden() && !standIn->IsHidden()) return "not offered";
        return "mixed";
    }

    RecordingHost fRecorder;
    std::unique_ptr<GetPhotoDialogHolder> fHolder;
    // The disc's script and pictures, for the test of its dialog leaf.
    std::unique_ptr<test::SampleDisc> fDisc;
    std::unique_ptr<MMPictureLoader> fArt;
    int fStandIn = 0;
};

// The dialog over the disc's photographs: each gives its thumbnail, the
// import picks one and hands it with its path to the design screen, which
// closes the dialog; a cancelled import leaves it open. Showing it again
// reuses the dialog built the first time.
TEST_F(GetPhotoDialogTest, PicksADiscPhotographAndHandsItToTheDesignScreen) {
    const std::string photos = plat::ProgramFolder() + "../disc/Photos/";
    if (!fs::exists(photos + "Dogs.jpg")) GTEST_SKIP() << "the disc's photos are not built (target disc-photos)";
    UUDirectory folder;
    ASSERT_TRUE(folder.Set(photos.c_str()));
    fHolder->SetImportFolder(folder);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(photos)) {
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 2u);
    for (const std::string& name : names) {
        CDibPtr picture = ReadImportPicture(photos, name);
        ASSERT_NE(picture, nullptr) << name;
        plat::PreviewPicture thumbnail;
        ASSERT_TRUE(PreviewOfDib(*picture, kImportPreviewSize, kImportPreviewSize, thumbnail)) << name;
        // The disc's photographs are 320 x 240: fitted to 200 x 150.
        EXPECT_EQ(thumbnail.width, 200) << name;
        EXPECT_EQ(thumbnail.height, 150) << name;
        EXPECT_TRUE(std::any_of(thumbnail.pixels.begin(), thumbnail.pixels.end(), [](uint32_t p) { return p != 0; }))
            << name;
    }

    const std::string script = "filedialog cancel\nfiledialog " + photos + names[1] + "\n";
    DialogLog log(&script);
    fHolder->Show();
    ASSERT_NE(fHolder->Dialog(), nullptr);
    EXPECT_EQ(fHolder->Dialog()->BuildCount(), 1);
    EXPECT_FALSE(fHolder->Molecule()->IsHidden());
    EXPECT_EQ(AcquireState(), "not offered") << "no application, no scanner";

    fHolder->Dialog()->ForwardEvent(GetPhotoDialog::kEventImportFile, 0);
    EXPECT_TRUE(fRecorder.fPlaced.empty());
    EXPECT_EQ(fRecorder.fCloses, 0);
    EXPECT_FALSE(fHolder->Molecule()->IsHidden()) << "a cancelled import leaves the dialog open";

    fHolder->Dialog()->ForwardEvent(GetPhotoDialog::kEventImportFile, 0);
    ASSERT_EQ(fRecorder.fPlaced.size(), 1u);
    EXPECT_EQ(fRecorder.fPlaced[0].path, photos + names[1]);
    ASSERT_NE(fRecorder.fPlaced[0].picture, nullptr);
    EXPECT_EQ(fRecorder.fPlaced[0].picture->Width(), 320);
    EXPECT_EQ(fRecorder.fPlaced[0].picture->Height(), 240);
    EXPECT_EQ(fRecorder.fPlaced[0].picture->Uses(), 1) << "one use, the design screen's";
    EXPECT_EQ(fRecorder.fCloses, 1);
    EXPECT_TRUE(fHolder->Molecule()->IsHidden());

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("folder=\"" + photos + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("filters=\"BMP JPEG (*.bmp,*.jpg) (*.bmp;*.jpg)\""), std::string::npos) << lines[0];

    fHolder->Show();
    EXPECT_FALSE(fHolder->Molecule()->IsHidden());
    EXPECT_EQ(fHolder->Dialog()->BuildCount(), 1) << "shown again, not built again";
    // Its Close button closes it.
    Tick();
    Click(510, 105);
    EXPECT_EQ(fRecorder.fCloses, 2);
    EXPECT_TRUE(fHolder->Molecule()->IsHidden());
    EXPECT_TRUE(fScene->TakeEvents().empty()) << "the dialog handles its own buttons";
}

// Without a usable scanner the acquire button is hidden and its stand-in
// shows: no application, a session that never finishes starting (the wait
// ends at its time-out) and a session without a device manager.
TEST_F(GetPhotoDialogTest, NoScannerOrATimeOutHidesTheAcquireButton) {
    fHolder->Show();
    EXPECT_EQ(AcquireState(), "not offered") << "no application";
    {
        PhotoApplication application(50);
        application.Twain()->CreateReadyEvent(); // asked for, never started
        fHolder->Show();
        EXPECT_EQ(AcquireState(), "not offered") << "time-out";
    }
    {
        PhotoApplication application;
        plat::SetScanManagerAbsentForTesting(true);
        application.Twain()->CreateReadyEvent();
        application.Twain()->Initialize(&application, plat::kNoWindow);
        fHolder->Show();
        EXPECT_EQ(AcquireState(), "not offered") << "no manager";
    }
    EXPECT_TRUE(fRecorder.fPlaced.empty());
}

// The disc's dialog (its own leaves, which the design screen's holder uses
// by default): its panel and the scan button's stand-in, the three buttons;
// without a scanner the stand-in takes the scan button's place.
TEST_F(GetPhotoDialogTest, TheDiscsDialogLeafBuildsTheButtonsAndTheScannerStandIn) {
    fDisc = std::make_unique<test::SampleDisc>();
    ASSERT_NE(fDisc->Loader(), nullptr) << "build the target disc-zibs-II";
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    fArt.reset(MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false));
    ASSERT_NE(fArt, nullptr) << "build the target disc-zibs-art";
    fHolder = std::make_unique<GetPhotoDialogHolder>(fScene, fRecorder);
    fRecorder.fHolder = fHolder.get();
    fHolder->Show();
    ASSERT_NE(fHolder->Dialog(), nullptr);
    std::vector<int32_t> events;
    for (BaseButton* button : fHolder->Dialog()->Buttons()) events.push_back(button->Event());
    EXPECT_EQ(events, (std::vector<int32_t>{GetPhotoDialog::kEventImportFile, GetPhotoDialog::kEventAcquire,
                                            GetPhotoDialog::kEventClose}));
    ASSERT_EQ(fHolder->Dialog()->Pictures().size(), 2u);
    const int32_t standIn = PictureLeaf(GetPhotoDialog::kTwainStandInLeaf).PictureID();
    EXPECT_NE(standIn, -1);
    const auto* visual = dynamic_cast<const MMPictureBasedVisual*>(StandInPicture()->Visual());
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->Picture().GlobalID(), standIn);
    EXPECT_EQ(AcquireState(), "not offered");
    // The close button hides it again.
    fHolder->Dialog()->ForwardEvent(GetPhotoDialog::kEventClose, 0);
    EXPECT_EQ(fRecorder.fCloses, 1);
    EXPECT_TRUE(fHolder->Molecule()->IsHidden());
}

// Reads this thread's queue as the application's loop does for the
// acquisition: bring-up requests start the source, the source's messages go
// to the session; answers the notices (0 picture ready, 1 shut down).
std::vector<int> PumpAcquisition(TwainSession& session) {
    static const uint32_t bringUp = plat::RegisterMessage(kBringUpTwainMessageName);
    static const uint32_t ready = plat::RegisterMessage(kTwainBitmapReadyMessageName);
    static const uint32_t shutDown = plat::RegisterMessage(kTwainShutDownMessageName);
    std::vector<int> notices;
    plat::Message message;
    while (plat::PeekNextMessage(message)) {
        if (message.message == bringUp) {
            session.BringUp();
        } else if (message.message == ready) {
            notices.push_back(0);
        } else if (message.message == shutDown) {
            notices.push_back(1);
        } else if (!session.ProcessEvent(message)) {
            plat::DispatchToWindow(message);
        }
    }
    return notices;
}

// With two devices the acquire button asks for the device first (a cancel
// starts nothing); the scan of the chosen device arrives with stage command
// 62, which closes the dialog and hands the picture to the design screen;
// command 65 closes it.
TEST_F(GetPhotoDialogTest, AScanFromTheTestDeviceArrivesAsAPicture) {
    testsupport::WindowSweep sweep;
    const plat::WindowHandle window = testsupport::MakeWindow(
        testsupport::RegisterTestClass(plat::DefaultWindowProcedure), plat::kStyleOverlapped | plat::kStyleVisible,
        plat::Box{0, 0, 400, 300});
    ASSERT_NE(window, plat::kNoWindow);
    const std::string script = "choice cancel\nchoice select frontend-tester (test:1)\nscanner scan\n";
    DialogLog log(&script);
    PhotoApplication application;
    TwainSession& session = *application.Twain();
    session.CreateReadyEvent();
    session.Initialize(&application, window);
    fHolder->Show();
    EXPECT_EQ(AcquireState(), "offered");
    ASSERT_EQ(session.Sources().Count(), 2);

    fHolder->Dialog()->ForwardEvent(GetPhotoDialog::kEventAcquire, 0);
    EXPECT_TRUE(PumpAcquisition(session).empty()) << "the device choice was cancelled";
    EXPECT_FALSE(session.IsSourceEnabled());

    fHolder->Dialog()->ForwardEvent(GetPhotoDialog::kEventAcquire, 0);
    const std::vector<int> notices = PumpAcquisition(session);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0], 0);
    EXPECT_FALSE(fHolder->Molecule()->IsHidden()) << "the dialog waits for the picture";
    EXPECT_TRUE(fRecorder.fPlaced.empty());

    EXPECT_TRUE(fHolder->Command(GetPhotoDialog::kCommandTwainPicture));
    EXPECT_EQ(fRecorder.fCloses, 1);
    EXPECT_TRUE(fHolder->Molecule()->IsHidden());
    ASSERT_EQ(fRecorder.fPlaced.size(), 1u);
    EXPECT_TRUE(fRecorder.fPlaced[0].path.empty());
    const CDib* picture = fRecorder.fPlaced[0].picture.get();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->BitCount(), 24);
    EXPECT_GT(picture->Width(), 1);
    EXPECT_GT(picture->Height(), 1);
    EXPECT_TRUE(fHolder->Command(GetPhotoDialog::kCommandTwainShutDown));
    EXPECT_EQ(fRecorder.fCloses, 2);
    EXPECT_FALSE(fHolder->Command(61));
    EXPECT_EQ(fRecorder.fPlaced.size(), 1u) << "the photo was taken once";

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("caption=\"Choose Twain Device\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("-> cancel"), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find("scanner source=\"frontend-tester (test:1)\""), std::string::npos) << lines[2];
}

// The acquired photo becomes a 24-bit picture with the same pixels.
TEST(GetPhotoDialogPicture, AnAcquiredPhotoKeepsItsPixels) {
    UUOwned<MMPhotoImage> photo = photofixture::MakePhoto(9, 5, kMMDepth24);
    ASSERT_TRUE(photo.IsSet());
    CDibPtr dib = DibFromPhoto(*photo);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->Width(), 9);
    EXPECT_EQ(dib->Height(), 5);
    EXPECT_EQ(dib->BitCount(), 24);
    std::vector<uint8_t> row(static_cast<size_t>(dib->PixelRowBytes()));
    for (int32_t y = 0; y < 5; ++y) {
        ASSERT_TRUE(dib->GetRow(y, row.data()));
        for (int32_t x = 0; x < 9; ++x) {
            // The photo keeps its rows bottom-up.
            const uint8_t* p = photo->Bitmap()->PixelAddress(x, 4 - y);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(row[static_cast<size_t>(3 * x + c)], p[c]) << x << ", " << y;
        }
    }
    MMPhotoImage empty{UUOwned<MMRotatableBitmapWithPixels>(), UUOwned<MMPalette256>()};
    EXPECT_EQ(DibFromPhoto(empty), nullptr);
}

} // namespace
} // namespace zibs

int main(int argc, char** argv) {
    // The scanner library reads its configuration when it starts.
    frameworktest::TempFolder config;
    testsupport::WriteTestScannerConfig(config.Path(), 2);
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    setenv("PC_SOUND_OUTPUT", "none", 0);
    return testsupport::RunGuiTests(argc, argv);
}
