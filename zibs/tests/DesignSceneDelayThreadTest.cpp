// The design scene's delay thread on a headless stage stepped tick by tick:
// commands run in a later turn and never in the turn they were handed over,
// several run in order, and a stopped thread runs nothing more.

#include "zibs/design/DesignSceneDelayThread.h"

#include "engine/MMStage.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zibs {
namespace {

struct Log {
    void Add(int32_t n) { fText += std::to_string(n); }
    std::string fText;
};

class DesignSceneDelayThreadTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        StartScene(fScene);
        fThread = std::make_unique<DesignSceneDelayThread>(Stage());
        fThread->Activate();
        Tick();
    }
    void TearDown() override {
        fThread->StopIfScheduled();
        fThread.reset();
        SceneTest::TearDown();
    }
    UUOwned<MMCommand> Command(int32_t n) {
        return MakeClassCommand("Delayed DScene Cmd", Stage(), &fLog, &Log::Add, n);
    }

public:
    void HandOver(int32_t n) {
        fLog.fText += "h";
        fThread->Post(Command(n));
    }

protected:
    Log fLog;
    std::unique_ptr<DesignSceneDelayThread> fThread;
};

TEST_F(DesignSceneDelayThreadTest, ACommandRunsInALaterTurnNotInItsOwn) {
    EXPECT_EQ(fThread->State(), MMAbstractThread::kRunning);
    EXPECT_EQ(fThread->Priority(), DesignSceneDelayThread::kThreadOrder);
    EXPECT_EQ(fThread->WaitObject(), &fThread->Semaphore());
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(fLog.fText, "");

    fThread->Post(Command(1));
    EXPECT_EQ(fLog.fText, "");
    EXPECT_EQ(fThread->PendingCount(), 1);
    Tick();
    Tick();
    EXPECT_EQ(fLog.fText, "1");
    EXPECT_EQ(fThread->PendingCount(), 0);
    EXPECT_EQ(fThread->Semaphore().Count(), 1);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(fLog.fText, "1");

    // Handed over while a turn runs: not in that turn.
    MakeClassCommand("hand over", Stage(), this, &DesignSceneDelayThreadTest::HandOver, int32_t{9})->Post();
    Tick();
    EXPECT_EQ(fLog.fText, "1h");
    Tick();
    Tick();
    EXPECT_EQ(fLog.fText, "1h9");
}

TEST_F(DesignSceneDelayThreadTest, CommandsHandedOverTogetherAllRunInOrder) {
    // A second command must not drop the first (it may be a save).
    fThread->Post(Command(1));
    fThread->Post(Command(2));
    fThread->Post(UUOwned<MMCommand>());
    fThread->Post(Command(3));
    EXPECT_EQ(fThread->Semaphore().Count(), 0);
    Tick();
    Tick();
    EXPECT_EQ(fLog.fText, "123");
    fThread->Post(Command(4));
    Tick();
    Tick();
    EXPECT_EQ(fLog.fText, "1234");
}

TEST_F(DesignSceneDelayThreadTest, ACommandBeforeTheFirstStepStillRuns) {
    auto fresh = std::make_unique<DesignSceneDelayThread>(Stage());
    fresh->Post(Command(7));
    fresh->Activate();
    Tick();
    Tick();
    Tick();
    EXPECT_EQ(fLog.fText, "7");
    fresh->StopIfScheduled();
}

TEST_F(DesignSceneDelayThreadTest, AStoppedThreadRunsNothingMore) {
    fThread->Post(Command(5));
    fThread->StopIfScheduled();
    EXPECT_EQ(fThread->State(), MMAbstractThread::kInactive);
    Tick();
    Tick();
    EXPECT_EQ(fLog.fText, "");
}

} // namespace
} // namespace zibs
