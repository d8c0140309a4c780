#include "engine/WinDisplayDepths.h"

#include "platform/Gui.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts the class-wide monitor number back after a test.
class MonitorNumberScope {
public:
    MonitorNumberScope() : fSaved(WinDisplayDepths::MonitorNumber()) {}
    ~MonitorNumberScope() { WinDisplayDepths::SetMonitorNumber(fSaved); }

private:
    int32_t fSaved;
};

} // namespace

TEST(WinDisplayDepthsWithoutGui, FindsNoMonitorAndGivesEmptyAnswers) {
    ASSERT_FALSE(plat::HasGui());
    MonitorNumberScope scope;
    WinDisplayDepths::SetMonitorNumber(2);
    WinDisplayDepths record;
    EXPECT_EQ(record.Count(), 0);
    EXPECT_EQ(WinDisplayDepths::MonitorNumber(), 1);
    EXPECT_EQ(WinMonitorBox(record, 1), UUBox(0, 0, 0, 0));
    EXPECT_EQ(record.DepthOf(1), 0);
}

// The monitors of a real session: under QT_QPA_PLATFORM=offscreen one
// screen of 800 x 600 or more.
class WinDisplayDepthsWithGui : public testing::Test {
protected:
    static void SetUpTestSuite() { sSession = std::make_unique<plat::GuiSession>(); }
    static void TearDownTestSuite() { sSession.reset(); }

    static std::unique_ptr<plat::GuiSession> sSession;
};

std::unique_ptr<plat::GuiSession> WinDisplayDepthsWithGui::sSession;

TEST_F(WinDisplayDepthsWithGui, EnumeratesThePlatformsMonitorsWithTheirDepths) {
    const std::vector<plat::MonitorInfo> monitors = plat::Monitors();
    ASSERT_FALSE(monitors.empty());
    WinDisplayDepths record;
    ASSERT_EQ(record.Count(), static_cast<int32_t>(monitors.size()));

    // Monitor 1 is the primary one, large enough for the program window.
    const UUBox primary = WinMonitorBox(record, 1);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(primary, UUBox(monitors[0].box.left, monitors[0].box.top, monitors[0].box.right, monitors[0].box.bottom));
    EXPECT_GE(primary.fRight - primary.fLeft, 800);
    EXPECT_GE(primary.fBottom - primary.fTop, 600);
    plat::MonitorInfo info;
    ASSERT_TRUE(record.MonitorInfo(1, info));
    EXPECT_EQ(info.name, monitors[0].name);

    for (int32_t n = 1; n <= record.Count(); ++n) {
        const int32_t depth = record.DepthOf(n);
        EXPECT_TRUE(depth == 8 || depth == 16 || depth == 24 || depth == 32) << depth;
        EXPECT_EQ(depth, plat::MonitorDepth(monitors[n - 1]));
    }
}

TEST_F(WinDisplayDepthsWithGui, NumbersWithoutAMonitorGiveTheZeroBox) {
    WinDisplayDepths record;
    for (int32_t n : {0, -1, record.Count() + 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(WinMonitorBox(record, n), UUBox(0, 0, 0, 0));
        EXPECT_EQ(record.DepthOf(n), 0);
        plat::MonitorInfo info;
        EXPECT_FALSE(record.MonitorInfo(n, info));
    }
}

TEST_F(WinDisplayDepthsWithGui, AMonitorNumberBeyondTheMonitorsFallsBackToThePrimary) {
    MonitorNumberScope scope;
    const int32_t count = static_cast<int32_t>(plat::Monitors().size());
    // The setting asks for one monitor more than there are (monitor 2 with
    // one monitor).
    WinDisplayDepths::SetMonitorNumber(count + 1);
    WinDisplayDepths record;
    EXPECT_EQ(WinDisplayDepths::MonitorNumber(), 1);
    const plat::Box box = plat::Monitors()[0].box;
    EXPECT_EQ(WinMonitorBox(record, WinDisplayDepths::MonitorNumber()), UUBox(box.left, box.top, box.right, box.bottom));

    // A number that exists stays.
    WinDisplayDepths::SetMonitorNumber(count);
    WinDisplayDepths again;
    EXPECT_EQ(WinDisplayDepths::MonitorNumber(), count);
}

TEST_F(WinDisplayDepthsWithGui, DepthOfRefreshesKnownMonitorsAndStopsAtAnUnknownOne) {
    WinDisplayDepths record;
    const plat::MonitorInfo first = plat::Monitors()[0];
    const int32_t real = record.DepthOf(1);
    // A stale depth is replaced by the monitor's depth now.
    EXPECT_TRUE(record.UpdateMonitor(first, 1));
    EXPECT_EQ(record.DepthOf(1), real);

    plat::MonitorInfo stranger = first;
    stranger.name = "no such monitor";
    EXPECT_FALSE(record.UpdateMonitor(stranger, 8));
    // A monitor added by hand that the platform does not know has no box.
    EXPECT_TRUE(record.AddMonitor(stranger, 8));
    EXPECT_EQ(record.Count(), static_cast<int32_t>(plat::Monitors().size()) + 1);
    EXPECT_EQ(WinMonitorBox(record, record.Count()), UUBox(0, 0, 0, 0));
    EXPECT_EQ(record.DepthOf(record.Count()), 8);
}
