// The design screen's scanner session served by a program's loop: the
// test's main thread serves it as the program's window thread does, another
// thread asks as the stage does. The scanner library's `test` backend (one
// device, configured through a private SANE_CONFIG_DIR) scans; the dialog
// script answers the device's settings dialog.

#include "zibs/design/DesignSceneScanner.h"

#include "framework/TwainSession.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace zibs {
namespace {

using Clock = std::chrono::steady_clock;

// Serves the scanner on this thread, as the program's loop does, until the
// job's answer is there (at most 30 seconds); the stage commands it told.
template <typename T>
void ServeUntil(DesignSceneScanner& scanner, std::future<T>& job) {
    const Clock::time_point bound = Clock::now() + std::chrono::seconds(30);
    plat::Message message;
    while (job.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && Clock::now() < bound) {
        while (plat::PeekNextMessage(message)) {
            if (!scanner.ProcessEvent(message)) plat::DispatchToWindow(message);
        }
        scanner.Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Serves until the source has closed and its notices are told.
void ServeAcquisition(DesignSceneScanner& scanner, const std::vector<int32_t>& notices) {
    const Clock::time_point bound = Clock::now() + std::chrono::seconds(30);
    plat::Message message;
    while ((notices.empty() || notices.back() != DesignSceneScanner::kCommandShutDown) && Clock::now() < bound) {
        while (plat::PeekNextMessage(message)) {
            if (!scanner.ProcessEvent(message)) plat::DispatchToWindow(message);
        }
        scanner.Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A scanner whose loop never serves: the stage's question ends at the
// time-out and counts as no scanner; nothing can be brought up. When the
// loop ends, a question still waiting gets its answer at once, and later
// ones answer no scanner without waiting.
TEST(DesignSceneScannerTest, AStartThatIsNotServedTimesOutAndTheLoopsEndAnswersTheWait) {
    {
        DesignSceneScanner scanner(plat::kNoWindow, 100);
        std::vector<int32_t> notices;
        scanner.SetServed([&notices](int32_t command) { notices.push_back(command); });
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(scanner.IsAvailable());
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_GE(waited, 90);
        EXPECT_LT(waited, 5000);
        EXPECT_FALSE(scanner.ChooseSource());
        EXPECT_TRUE(notices.empty());
    }
    {
        DesignSceneScanner scanner(plat::kNoWindow, 60000);
        scanner.SetServed([](int32_t) {});
        auto asked = std::async(std::launch::async, [&scanner] { return scanner.IsAvailable(); });
        // The loop ends without a turn, whether the question came before
        // (the start runs now) or comes after (no scanner at once): either
        // way the answer does not wait for the time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        scanner.EndServing();
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        (void)asked.get();
        EXPECT_FALSE(scanner.BringUp()) << "nobody serves it any more";
    }
    {
        DesignSceneScanner scanner(plat::kNoWindow, 60000);
        scanner.SetServed([](int32_t) {});
        scanner.EndServing();
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(scanner.IsAvailable());
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
    }
}

// The design screen's start asks ahead: one turn of the loop starts the
// session, and the dialog's question later answers without a wait.
TEST(DesignSceneScannerTest, AStartAskedAheadIsReadyForTheQuestion) {
    DesignSceneScanner scanner(plat::kNoWindow, 60000);
    scanner.SetServed([](int32_t) {});
    scanner.AskToStart();
    EXPECT_FALSE(scanner.Session()->IsInitialized()) << "the loop starts it";
    scanner.Serve();
    EXPECT_TRUE(scanner.Session()->IsInitialized());
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(scanner.IsAvailable());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
}

// Served: the loop starts the session for the stage's question, brings the
// source up when asked and serves its answers; a scan tells command 62 then
// 65 and its picture is taken once; a cancel tells 65 alone.
TEST(DesignSceneScannerTest, TheLoopServesTheStagesScanAndTellsTheStage) {
    const std::string script = "scanner scan\nscanner cancel\n";
    frameworktest::DialogLog log(&script);
    DesignSceneScanner scanner(plat::kNoWindow);
    std::vector<int32_t> notices;
    scanner.SetServed([&notices](int32_t command) { notices.push_back(command); });
    EXPECT_FALSE(scanner.BringUp()) << "not started yet";

    auto asked = std::async(std::launch::async, [&scanner] { return scanner.ChooseSource() && scanner.BringUp(); });
    ServeUntil(scanner, asked);
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_TRUE(asked.get());
    ASSERT_EQ(scanner.Session()->Sources().Count(), 1);
    ServeAcquisition(scanner, notices);
    EXPECT_EQ(notices, (std::vector<int32_t>{DesignSceneScanner::kCommandPictureReady,
                                             DesignSceneScanner::kCommandShutDown}));
    EXPECT_FALSE(scanner.Session()->IsSourceEnabled());
    CDibPtr picture = scanner.TakePicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->BitCount(), 24);
    EXPECT_GT(picture->Width(), 1);
    EXPECT_GT(picture->Height(), 1);
    EXPECT_EQ(scanner.TakePicture(), nullptr) << "taken once";

    notices.clear();
    ASSERT_TRUE(scanner.BringUp());
    ServeAcquisition(scanner, notices);
    EXPECT_EQ(notices, (std::vector<int32_t>{DesignSceneScanner::kCommandShutDown})) << "cancelled";
    EXPECT_EQ(scanner.TakePicture(), nullptr);

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("-> scan"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("-> cancel"), std::string::npos) << lines[1];
}

} // namespace
} // namespace zibs

int main(int argc, char** argv) {
    // The scanner library reads its configuration when it starts.
    frameworktest::TempFolder config;
    testsupport::WriteTestScannerConfig(config.Path(), 1);
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    return testsupport::RunGuiTests(argc, argv);
}
