/*
 * Checks which cursor the platform shows while a manager deals with waits, cursor changes and
 * animation. The manager is given handles, a handle points to a shape, and a shape is either a
 * single cursor or a series of frames stepped by a global task on the busy task list. The wait
 * depth, that task and the list outlive any one manager, so each test has to leave them at rest.
 */
#include "tavik/engine/MMCursorManager.h"

#include "tavik/engine/tests/HandClock.h"

#include <gtest/gtest.h>

namespace {

using taviktest::HandClock;

plat::CursorRef System(plat::SystemCursor shape) { return plat::SystemCursorShape(shape); }

TEST(MMCursorManager, TheWaitCursorStaysUntilTheLastEndWaitThenTheLatestCursorShows) {
    tavik::MMCursorManager manager;
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kArrow));

    manager.BeginWait();
    manager.BeginWait();
    EXPECT_EQ(tavik::MMCursorManager::WaitDepth(), 2);
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kWait));
    // The request is remembered, not shown: the depth is 2 here, and only the second EndWait
    // brings up the I-beam.
    manager.SetCursor(manager.IBeamHandle()); // asked for during the wait
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kWait));
    manager.ShowCurrent();
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kWait));
    manager.EndWait();
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kWait));
    manager.EndWait();
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kIBeam));

    // Asking for the handle already current does nothing, even in a wait.
    manager.BeginWait();
    manager.SetCursor(manager.IBeamHandle());
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kWait));
    manager.EndWait();
}

TEST(MMCursorManager, DeletingTheManagerEndsAnyWaitAndShowsTheArrow) {
    {
        tavik::MMCursorManager manager;
        manager.SetCursor(manager.NoneHandle());
        EXPECT_EQ(plat::CurrentCursor(), nullptr);
        // Left without its EndWait, so the destructor has to reset the static depth; otherwise the
        // count would carry over to the next manager. The arrow is expected although the latest
        // cursor was the hidden one.
        manager.BeginWait();
    }
    EXPECT_EQ(tavik::MMCursorManager::WaitDepth(), 0);
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kArrow));
}

TEST(MMCursorManager, AMissingResourceGivesAnInvalidShapeThatHidesThePointer) {
    tavik::MMCursorManager manager;
    tavik::MMCursorHandle missing(29999);
    EXPECT_FALSE(missing.Shape()->IsValid());
    manager.SetCursor(&missing);
    EXPECT_EQ(plat::CurrentCursor(), nullptr);
    // Re-pointing the handle on screen shows the new shape at once.
    tavik::MMCursorShape wait(tavik::kCursorWait);
    missing.SetShape(&wait);
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kWait));
    // The shape and the handle are destroyed before the manager, so another handle has to be
    // current by then.
    manager.SetCursor(manager.ArrowHandle());
}

TEST(MMCursorManager, AnAnimatedCursorSkipsFramesWhenStepsComeLate) {
    HandClock clock;
    tavik::MMCursorManager manager;
    tavik::MMCursorShape animated(100, {tavik::kCursorArrow, tavik::kCursorIBeam, tavik::kCursorWait,
                                        tavik::kCursorArrow});
    auto handle = tavik::MMCursorHandle::MMCursorHandleOn(&animated);
    manager.SetCursor(handle.get());
    tavik::MMAnimateCursorTask& task = tavik::MMAnimateCursorTask::Global();
    EXPECT_EQ(task.Playing(), animated.Animation());
    EXPECT_TRUE(tavik::MMBusyTaskList::Global().Contains(&task));

    // Frames last 100 ms, so one late step covers three whole frames and keeps the remaining 50
    // ms.
    clock.Advance(350);
    tavik::MMBusyTaskList::Global().RunAll(0);
    EXPECT_EQ(animated.Animation()->CurrentFrame(), 3);
    EXPECT_EQ(animated.Animation()->Elapsed(), 50);
    // 50 + 60 = 110 ms is one more frame, which wraps from 3 to 0 and keeps 10 ms. The next 100 ms
    // then lead to frame 1, the I-beam.
    clock.Advance(60);
    tavik::MMBusyTaskList::Global().RunAll(0);
    EXPECT_EQ(animated.Animation()->CurrentFrame(), 0);
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kArrow));
    clock.Advance(100);
    tavik::MMBusyTaskList::Global().RunAll(0);
    EXPECT_EQ(plat::CurrentCursor(), System(plat::SystemCursor::kIBeam));

    // A plain cursor stops the animation.
    manager.SetCursor(manager.ArrowHandle());
    // The animation is destroyed before the manager, so the global task must not go on pointing to
    // it.
    EXPECT_EQ(task.Playing(), nullptr);
    EXPECT_FALSE(tavik::MMBusyTaskList::Global().Contains(&task));
}

} // namespace
