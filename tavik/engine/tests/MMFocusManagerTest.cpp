/*
 * Checks who holds the keyboard focus and how a command tells single from double clicks. SetFocus
 * asks the present holder to let go and moves the focus only if it agrees; characters then go to
 * the new holder. Posted commands wait until the stage's scheduler makes a pass, so the tests can
 * look at the state between firing and running. The focus manager is global and shared by the
 * tests.
 */
#include "tavik/engine/MMFocusManager.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/tests/HandClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using taviktest::HandClock;

// Counts the focus calls and passes them on to the base class, so the real behaviour is tested. A
// refusal answers false without reaching the base class.
class Editor : public tavik::MMFocusableMolecule {
public:
    void AddToEnclosure(tavik::MMVisualEnclosure*) override {}
    void GainFocus() override {
        ++fGains;
        MMFocusableMolecule::GainFocus();
    }
    bool LoseFocus() override {
        ++fLosses;
        return fRefuses ? false : MMFocusableMolecule::LoseFocus();
    }
    bool HandleChar(int32_t c) override {
        fChars.push_back(c);
        return true;
    }
    int fGains = 0;
    int fLosses = 0;
    bool fRefuses = false;
    std::vector<int32_t> fChars;
};

class MMFocusManagerTest : public ::testing::Test {
protected:
    // Without this, a holder left by one test would still be set when the next begins.
    void TearDown() override { fManager.Clear(); }
    tavik::MMFocusManager& fManager = tavik::MMFocusManager::Global();
};

TEST_F(MMFocusManagerTest, FocusMovesOnlyWithTheHoldersConsentAndRoutesInput) {
    Editor a;
    Editor b;
    EXPECT_FALSE(fManager.HandleChar('x'));
    EXPECT_EQ(fManager.SetFocus(&a), 1);
    EXPECT_TRUE(a.IsFocused());
    EXPECT_TRUE(fManager.HandleChar('x'));
    // Editor does not override the key handler, so the false comes from the base class although
    // there is a holder.
    EXPECT_FALSE(fManager.HandleKeyDown(1007));
    EXPECT_EQ(a.fChars, std::vector<int32_t>{'x'});

    a.fRefuses = true;
    EXPECT_EQ(fManager.SetFocus(&b), 0);
    EXPECT_EQ(fManager.Focused(), &a);
    // The holder is asked first, so after a refusal the new molecule never hears of the attempt.
    EXPECT_EQ(b.fGains, 0);

    a.fRefuses = false;
    EXPECT_EQ(fManager.SetFocus(&a), 1); // asked to lose, then gains again
    EXPECT_EQ(a.fGains, 2);
    EXPECT_EQ(fManager.SetFocus(nullptr), 1);
    EXPECT_EQ(fManager.Focused(), nullptr);
}

TEST_F(MMFocusManagerTest, RemovingTheFocusedMoleculeClearsTheHolderWhenItAgrees) {
    Editor a;
    fManager.SetFocus(&a);
    a.fRefuses = true;
    // Removal does not override a refusal: the focus stays where it is until a later removal finds
    // the molecule willing.
    a.RemoveFromEnclosure(nullptr);
    EXPECT_EQ(fManager.Focused(), &a);
    a.fRefuses = false;
    a.RemoveFromEnclosure(nullptr);
    EXPECT_EQ(fManager.Focused(), nullptr);
}

TEST_F(MMFocusManagerTest, TheSetFocusCommandSetsTheFocusWhenItRuns) {
    tavik::EngineStage stage;
    Editor a;
    UUOwned<MMCommand> command = fManager.MakeSetFocusCommand(&stage, &a);
    EXPECT_STREQ(command->Name().Text(), "set focus");
    // Posting only queues the command, so the focus is still empty until the pass below.
    command->Post();
    EXPECT_EQ(fManager.Focused(), nullptr);
    stage.Scheduler().RunPass();
    EXPECT_EQ(fManager.Focused(), &a);
}

// Appends its text to a log when it runs.
class LogCommand : public MMCommand {
public:
    LogCommand(MMStageBase* stage, std::vector<std::string>& log, const char* text)
        : MMCommand("log", stage), fLog(log), fText(text) {}
    // A clone writes to the same log by reference, so the log has to outlive every copy.
    UUOwned<MMCommand> Clone() const override {
        return UUOwned<MMCommand>(new LogCommand(Stage(), fLog, fText.c_str()));
    }
    void Execute() override { fLog.push_back(fText); }

private:
    std::vector<std::string>& fLog;
    std::string fText;
};

TEST(MMDoubleClickCommand, TellsClicksApartByTheTimeTheyAreFired) {
    HandClock clock(50000);
    tavik::EngineStage stage;
    std::vector<std::string> log;
    tavik::MMDoubleClickCommand clicks(&stage, UUOwned<MMCommand>(new LogCommand(&stage, log, "single")),
                                       UUOwned<MMCommand>(new LogCommand(&stage, log, "double")),
                                       tavik::kDoubleClickMs);
    // Gaps after the first click: 499 ms is a double click, 500 two singles,
    // and after a double click the next quick click is single again.
    const uint32_t gaps[] = {0, 499, 10, 500};
    // The clicks fall at 50000, 50499, 50509 and 51009. The second comes 499 ms after a single and
    // makes a double; the third is close too, but follows a double; the fourth is 500 ms after the
    // third, just too late.
    for (uint32_t gap : gaps) {
        clock.Advance(gap);
        tavik::FireCommand(clicks);
        // The decision is made when fired, even if the pass comes much later.
        clock.Advance(2000);
        stage.Scheduler().RunPass();
        // Takes back the 2000 ms, so the next gap is counted from this click and not from the
        // pass.
        clock.Set(clock.Now() - 2000);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"single", "double", "single", "single"}));

    // A clone has the same commands and a fresh history.
    log.clear();
    UUOwned<MMCommand> copy = clicks.Clone();
    // The clock still stands at the time of the last single click, so an inherited history would
    // make this a double.
    tavik::FireCommand(*copy);
    stage.Scheduler().RunPass();
    EXPECT_EQ(log, std::vector<std::string>{"single"});
}

} // namespace
