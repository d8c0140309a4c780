// The monitor list: monitors in the platform's order with their depths, the
// chosen monitor's fall-back, the "/m:" option, the stage's drawing depth
// rule.
#include "zibs/design/MonitorList.h"

#include "zibs/design/DesignScene.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

plat::MonitorInfo Monitor(int32_t left, int32_t top, int32_t right, int32_t bottom, bool primary = false) {
    plat::MonitorInfo info;
    info.box = plat::Box{left, top, right, bottom};
    info.primary = primary;
    return info;
}

class MonitorListTest : public ::testing::Test {
protected:
    void TearDown() override { SetChosenMonitor(1); }
};

TEST_F(MonitorListTest, ListsMonitorsInReportedOrderCountedFromOne) {
    // The second reported monitor is the primary one: numbers follow the
    // report, not the primary flag.
    const MonitorList list({Monitor(0, 0, 1024, 768), Monitor(1024, 0, 2304, 1024, true)}, {8, 32});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.MonitorBox(1), Box(0, 0, 1024, 768));
    EXPECT_EQ(list.MonitorDepth(1), 8);
    EXPECT_EQ(list.MonitorBox(2), Box(1024, 0, 2304, 1024));
    EXPECT_EQ(list.MonitorDepth(2), 32);
    // Outside 1 to count: an empty box and no depth.
    for (int32_t n : {0, -1, 3}) {
        EXPECT_EQ(list.MonitorBox(n), Box(0, 0, 0, 0)) << n;
        EXPECT_EQ(list.MonitorDepth(n), 0) << n;
    }
}

TEST_F(MonitorListTest, AChosenMonitorBeyondTheListFallsBackToTheFirst) {
    SetChosenMonitor(2);
    { const MonitorList two({Monitor(0, 0, 800, 600), Monitor(800, 0, 1600, 600)}, {32, 32}); }
    EXPECT_EQ(ChosenMonitorNumber(), 2);
    { const MonitorList one({Monitor(0, 0, 800, 600)}, {32}); }
    EXPECT_EQ(ChosenMonitorNumber(), 1);
}

TEST_F(MonitorListTest, WithoutADisplayOneStageSizedTrueColourEntry) {
    // The tests run without a display session: the platform lists nothing.
    SetChosenMonitor(2);
    const MonitorList list;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.MonitorBox(1), Box(0, 0, 640, 480));
    EXPECT_EQ(list.MonitorDepth(1), 32);
    EXPECT_EQ(ChosenMonitorNumber(), 1);
    // So the stage draws in 32 bits.
    EXPECT_EQ(StageDrawingDepth(), 32);
}

TEST_F(MonitorListTest, TheMonitorOptionOfTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        bool taken;
        int32_t chosen;
    };
    const Case cases[] = {
        {{"/m:2"}, true, 2},
        {{"/M:3", "project.zib"}, true, 3},
        {{"/m:2", "/m:4"}, true, 4},  // the last one counts
        {{"/m:0"}, false, 1},         // no monitor 0
        {{"/m:x"}, false, 1},
        {{"/m:2x"}, false, 1},
        {{"/m:"}, false, 1},
        {{"-m:2"}, false, 1},
        {{}, false, 1},
    };
    for (const Case& c : cases) {
        SetChosenMonitor(1);
        EXPECT_EQ(ChosenMonitorFromArguments(c.arguments), c.taken) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(ChosenMonitorNumber(), c.chosen) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

} // namespace
} // namespace zibs
