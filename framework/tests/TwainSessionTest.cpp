// The acquisition session over the device manager with the scanner
// library's `test` backend (two devices, a colour test picture at 50 dpi),
// configured through a private SANE_CONFIG_DIR. The source's dialog, the
// device choice and the error boxes are answered from the dialog script.
// The session runs on this thread as the UI thread's loop runs it; the
// application's own loop is driven once with a stage thread, as the photo
// work of the design scene drives it.

#include "framework/TwainSession.h"

#include "engine/MMPhotoImage.h"
#include "foundation/TwainChooseDevice.h"
#include "framework/AFWindow.h"
#include "framework/Application.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/Scanner.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::MessageBoxLine;
using frameworktest::TempFolder;
using frameworktest::TestAllocator;

constexpr char kTest0[] = "frontend-tester (test:0)";
constexpr char kTest1[] = "frontend-tester (test:1)";

TempFolder* gConfig = nullptr;

// The picture scanimage takes from `device` in colour at 50 dpi, as rows of
// red, green, blue from the top.
bool ScanImage(const char* device, int& width, int& height, std::string& pixels) {
    const std::string file = gConfig->Path() + "scanimage.pnm";
    const std::string command = "SANE_CONFIG_DIR='" + gConfig->Path() + "' timeout 60 scanimage -d " + device +
                                " --format=pnm --mode Color --resolution 50 > '" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(file, std::ios::binary);
    std::string magic, comment;
    int maxValue = 0;
    in >> magic >> std::ws;
    while (in.peek() == '#') std::getline(in, comment);
    in >> width >> height >> maxValue;
    in.get();
    pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return magic == "P6" && maxValue == 255 && pixels.size() == static_cast<size_t>(width) * height * 3;
}

// The photo against scanimage's picture: the photo keeps the picture
// bottom-up, 32-bit blue, green, red, 0.
::testing::AssertionResult PhotoShowsTheDevicesPicture(const MMPhotoImage& photo, const char* device) {
    int width = 0, height = 0;
    std::string pixels;
    if (!ScanImage(device, width, height, pixels)) {
        return ::testing::AssertionFailure() << "scanimage failed; " << testsupport::MissingProgram("scanimage");
    }
    if (!photo.HasImage()) return ::testing::AssertionFailure() << "no image";
    const UUBox bounds = photo.Bounds();
    if (bounds.Width() != width || bounds.Height() != height) {
        return ::testing::AssertionFailure() << "photo " << bounds.Width() << " x " << bounds.Height() << ", picture "
                                             << width << " x " << height;
    }
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = photo.Bitmap()->PixelAddress(bounds.fLeft + x, bounds.fBottom - 1 - row);
            const auto* q = reinterpret_cast<const uint8_t*>(pixels.data()) + (static_cast<size_t>(row) * width + x) * 3;
            if (p[0] != q[2] || p[1] != q[1] || p[2] != q[0] || p[3] != 0) {
                return ::testing::AssertionFailure() << "pixel " << x << ", " << row;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> SourceNames(const TwainSession& session) {
    std::vector<std::string> names;
    for (auto it = session.Sources().Begin(); it != session.Sources().End(); ++it) {
        names.push_back(it.Value()->productName);
    }
    return names;
}

const uint32_t kBitmapReady = plat::RegisterMessage(kTwainBitmapReadyMessageName);
const uint32_t kShutDown = plat::RegisterMessage(kTwainShutDownMessageName);

// Reads this thread's queue as the application's loop does, offering each
// message to the session first; answers the session's notices that came
// (0 bitmap ready, 1 shut down), in order.
std::vector<int> Pump(TwainSession& session) {
    std::vector<int> notices;
    plat::Message message;
    while (plat::PeekNextMessage(message)) {
        if (message.message == kBitmapReady) {
            notices.push_back(0);
        } else if (message.message == kShutDown) {
            notices.push_back(1);
        } else if (!session.ProcessEvent(message)) {
            plat::DispatchToWindow(message);
        }
    }
    return notices;
}

// A main window that the source's dialog disables; each test makes the
// application whose posting operations carry the session's notices.
class TwainSessionTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        // Notices of earlier tests' sessions still wait in this thread's queue.
        plat::Message stale;
        while (plat::PeekNextMessage(stale)) {
        }
        fWindow = testsupport::MakeWindow(testsupport::RegisterTestClass(plat::DefaultWindowProcedure),
                                          plat::kStyleOverlapped | plat::kStyleVisible, plat::Box{0, 0, 400, 300});
        ASSERT_NE(fWindow, plat::kNoWindow);
    }
    void TearDown() override {
        plat::SetScanTimeoutForTesting(0);
        plat::SetScanManagerAbsentForTesting(false);
    }

    testsupport::WindowSweep fSweep;
    plat::WindowHandle fWindow = plat::kNoWindow;
};

TEST_F(TwainSessionTest, AcquiresThePictureOfTheTestDeviceAsAPhoto) {
    Application application(TestAllocator());
    const std::string script = "scanner scan\n";
    DialogLog log(&script);
    TwainSession session;
    session.CreateReadyEvent();
    session.Initialize(&application, fWindow);
    ASSERT_TRUE(session.WaitForTransfer());
    EXPECT_EQ(session.State(), 3);
    EXPECT_EQ(session.SourceCount(), 2);
    EXPECT_EQ(SourceNames(session), (std::vector<std::string>{kTest0, kTest1}));
    EXPECT_STREQ(session.SourceName(), kTest0) << "the default source";
    EXPECT_STREQ(session.MessageText(), kTwainNoError);

    session.BringUp();
    EXPECT_EQ(session.State(), 5);
    EXPECT_TRUE(session.IsSourceEnabled());
    EXPECT_FALSE(plat::IsWindowEnabled(fWindow)) << "the main window waits for the source";

    const std::vector<int> notices = Pump(session);
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices[0], 0) << "bitmap ready first";
    for (size_t i = 1; i < notices.size(); ++i) EXPECT_EQ(notices[i], 1) << "then shut down";
    EXPECT_EQ(session.State(), 3);
    EXPECT_FALSE(session.IsSourceEnabled());
    EXPECT_TRUE(plat::IsWindowEnabled(fWindow));

    UUOwned<MMPhotoImage> photo = session.TakeImage();
    ASSERT_TRUE(photo.IsSet());
    EXPECT_TRUE(PhotoShowsTheDevicesPicture(*photo, "test:0"));
    EXPECT_FALSE(session.TakeImage().IsSet()) << "the photo was moved out";
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> scan"});

    session.Shutdown();
    EXPECT_EQ(session.State(), 1);
    EXPECT_FALSE(session.IsInitialized());
    EXPECT_TRUE(session.Sources().Begin() == session.Sources().End());
    EXPECT_FALSE(session.WaitForTransfer());
}

TEST_F(TwainSessionTest, TheDeviceDialogSelectsTheSourceToAcquireFrom) {
    Application application(TestAllocator());
    const std::string script = "choice select frontend-tester (test:1)\nscanner scan\n";
    DialogLog log(&script);
    TwainSession session;
    session.Initialize(&application, fWindow);
    ASSERT_TRUE(session.WaitForTransfer());
    ASSERT_TRUE(TwainChooseDevice(session, fWindow));
    EXPECT_STREQ(session.SourceName(), kTest1);
    session.BringUp();
    Pump(session);
    UUOwned<MMPhotoImage> photo = session.TakeImage();
    ASSERT_TRUE(photo.IsSet());
    EXPECT_TRUE(PhotoShowsTheDevicesPicture(*photo, "test:1"));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "choice caption=\"Choose Twain Device\" items=\"frontend-tester (test:0)|frontend-tester (test:1)\" "
                  "selected=\"frontend-tester (test:0)\" -> \"frontend-tester (test:1)\"",
                  "scanner source=\"frontend-tester (test:1)\" resolution=50 mode=\"Color\" -> scan"}));
}

TEST_F(TwainSessionTest, ASearchByANameNoSourceCarriesFallsBackToTheDefault) {
    Application application(TestAllocator());
    TwainSession session;
    session.Initialize(&application, fWindow);
    session.SelectSourceByIndex(1);
    EXPECT_STREQ(session.SourceName(), kTest1);
    session.SelectSourceByIndex(2);
    session.SelectSourceByIndex(-1);
    EXPECT_STREQ(session.SourceName(), kTest1) << "no such entry: nothing changes";
    session.SelectSourceByName("frontend-tester");
    EXPECT_EQ(session.LastResult(), plat::kScanSuccess);
    EXPECT_STREQ(session.SourceName(), kTest0);
    EXPECT_STREQ(session.SourceIdentity().productName, kTest0);
    session.SelectSourceByIndex(1);
    session.SelectSourceByName(nullptr);
    EXPECT_STREQ(session.SourceName(), kTest0) << "no name: the default source";
}

TEST_F(TwainSessionTest, WithoutAManagerNothingIsLoadedOrShownAndTheStageGoesOn) {
    Application application(TestAllocator());
    DialogLog log;
    plat::SetScanManagerAbsentForTesting(true);
    TwainSession session;
    session.CreateReadyEvent();
    session.Initialize(&application, fWindow);
    EXPECT_FALSE(session.WaitForTransfer());
    EXPECT_EQ(session.State(), 1);
    EXPECT_EQ(session.LastResult(), 1);
    EXPECT_TRUE(session.IsInitialized());
    EXPECT_TRUE(log.Lines().empty());
    plat::Message message;
    message.message = plat::kMsgUser;
    EXPECT_FALSE(session.ProcessEvent(message));
}

TEST_F(TwainSessionTest, InitializeTwiceAndShutdownWithoutInitializeDoNothing) {
    Application application(TestAllocator());
    TwainSession idle;
    idle.Shutdown();
    EXPECT_EQ(idle.State(), 1);
    EXPECT_STREQ(idle.MessageText(), kTwainNotInitialized);
    EXPECT_STREQ(idle.ApplicationIdentity().productName, "product name");
    EXPECT_EQ(idle.ApplicationIdentity().supportedGroups, 3u);
    EXPECT_STREQ(idle.SourceIdentity().productName, "product name");

    TwainSession session;
    session.Initialize(&application, fWindow);
    session.SelectSourceByIndex(1);
    session.Initialize(&application, fWindow);
    EXPECT_EQ(session.SourceCount(), 2);
    EXPECT_EQ(SourceNames(session).size(), 2u);
    EXPECT_STREQ(session.SourceName(), kTest1) << "not listed again";
    session.Shutdown();
    session.Initialize(&application, fWindow);
    EXPECT_EQ(session.State(), 3) << "after a shutdown it starts again";
    EXPECT_EQ(SourceNames(session).size(), 2u);
}

TEST_F(TwainSessionTest, NoMessageIsConsumedWhileNoSourceIsEnabled) {
    Application application(TestAllocator());
    const std::string script = "scanner cancel\n";
    DialogLog log(&script);
    TwainSession session;
    session.Initialize(&application, fWindow);
    plat::Message message;
    message.message = plat::RegisterMessage("Platform::ScannerSourceEvent");
    EXPECT_FALSE(session.ProcessEvent(message));

    // A cancel in the source's dialog closes it: no photo, no box.
    session.BringUp();
    EXPECT_EQ(Pump(session), std::vector<int>{1});
    EXPECT_EQ(session.State(), 3);
    EXPECT_TRUE(plat::IsWindowEnabled(fWindow));
    EXPECT_FALSE(session.TakeImage().IsSet());
    EXPECT_STREQ(session.MessageText(), kTwainNoError);
    EXPECT_FALSE(session.ProcessEvent(message));
}

// The device thread is held by the test: every call waiting for it gives up
// after the time-out.
class SilentDevice {
public:
    SilentDevice() {
        plat::SetScanTimeoutForTesting(100);
        plat::RunOnScanThreadForTesting([release = fRelease] { release->Wait(testsupport::kHangMs); });
    }
    ~SilentDevice() {
        fRelease->Set();
        auto drained = std::make_shared<plat::Event>(plat::EventReset::kManual);
        plat::RunOnScanThreadForTesting([drained] { drained->Set(); });
        EXPECT_TRUE(drained->Wait(testsupport::kHangMs));
        plat::SetScanTimeoutForTesting(0);
    }

private:
    std::shared_ptr<plat::Event> fRelease = std::make_shared<plat::Event>(plat::EventReset::kManual);
};

TEST_F(TwainSessionTest, ASourceThatDoesNotOpenIsReportedInABoxAndTheStageHearsItClosed) {
    Application application(TestAllocator());
    const std::string script = "messagebox ok\n";
    DialogLog log(&script);
    TwainSession session;
    session.Initialize(&application, fWindow);
    {
        SilentDevice silent;
        session.BringUp();
    }
    EXPECT_EQ(session.State(), 3);
    EXPECT_FALSE(session.IsSourceEnabled());
    EXPECT_TRUE(plat::IsWindowEnabled(fWindow));
    EXPECT_EQ(Pump(session), std::vector<int>{1});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{MessageBoxLine("stop", "ok", "", kTwainNoDevices, "ok")});
}

TEST_F(TwainSessionTest, ATransferThatFailsGivesNoPhotoAndClosesTheSource) {
    Application application(TestAllocator());
    const std::string script = "scanner scan\n";
    DialogLog log(&script);
    TwainSession session;
    session.Initialize(&application, fWindow);
    session.BringUp();
    ASSERT_EQ(session.State(), 5);
    {
        SilentDevice silent;
        Pump(session);
    }
    EXPECT_EQ(session.State(), 3);
    EXPECT_FALSE(session.TakeImage().IsSet());
    EXPECT_TRUE(plat::IsWindowEnabled(fWindow));
    EXPECT_EQ(log.Lines().size(), 1u) << "no box";
}

TEST_F(TwainSessionTest, AStageWaitingForAnInitialisationThatNeverComesIsLetGo) {
    Application application(TestAllocator());
    TwainSession session(50);
    session.CreateReadyEvent();
    EXPECT_FALSE(session.WaitForTransfer());
    session.Initialize(&application, fWindow);
    EXPECT_TRUE(session.WaitForTransfer());
}

// --- Through the application's loop ---------------------------------------------------------

// The main window of the loop test: records the commands the loop hands it.
class CommandWindow : public AFWindow {
public:
    CommandWindow()
        : AFWindow(frameworktest::TestWindowDescription(UUBox(0, 0, 200, 100), plat::kStyleOverlapped)) {}
    bool HandleCommand(int32_t commandId) override {
        fCommands.push_back(commandId);
        if (commandId == 0) fPhotoReady.Set();
        return true;
    }
    std::vector<int32_t> fCommands; // UI thread
    plat::Event fPhotoReady{plat::EventReset::kManual};
};

class SessionApplication : public Application {
public:
    SessionApplication() : Application(TestAllocator()) {
        fTwainSession.Set(new (TestAllocator(), 0) TwainSession());
    }
};

// The stage thread asks as the photo work does; the UI thread's loop
// initialises, brings the source up, takes the picture and hands the main
// window command 0 (then 1 as the source closes). The stage asks for the
// shutdown and quits as soon as it has the photo, while the loop is still
// busy with the closing notices or has just found its queue empty: the
// shutdown posted before the quit must be served all the same.
TEST_F(TwainSessionTest, TheApplicationsLoopServesTheStagesRequests) {
    const std::string script = "scanner scan\n";
    DialogLog log(&script);
    SessionApplication application;
    CommandWindow window;
    application.SetActiveWindow(&window);
    TwainSession* session = application.Twain();
    ASSERT_NE(session, nullptr);
    UUOwned<MMPhotoImage> photo;
    bool offered = false;
    std::thread stage([&] {
        EXPECT_TRUE(application.InitializeTwain());
        offered = session->WaitForTransfer();
        if (offered) {
            EXPECT_TRUE(application.BringUpTwain());
            if (window.fPhotoReady.Wait(testsupport::kHangMs)) photo = session->TakeImage();
        }
        EXPECT_TRUE(application.DestroyTwain());
        application.Quit();
    });
    application.MessageLoop();
    stage.join();
    EXPECT_TRUE(offered);
    ASSERT_TRUE(photo.IsSet());
    EXPECT_TRUE(photo->HasImage());
    ASSERT_GE(window.fCommands.size(), 2u);
    EXPECT_EQ(window.fCommands[0], 0);
    for (size_t i = 1; i < window.fCommands.size(); ++i) EXPECT_EQ(window.fCommands[i], 1);
    EXPECT_FALSE(session->IsInitialized()) << "destroyed at the stage's request";
    EXPECT_EQ(session->State(), 1);
}

} // namespace

int main(int argc, char** argv) {
    // The library reads its configuration when it starts (on first use).
    TempFolder config;
    testsupport::WriteTestScannerConfig(config.Path(), 2);
    gConfig = &config;
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    setenv("PC_SOUND_OUTPUT", "none", 0);
    return testsupport::RunGuiTests(argc, argv);
}
