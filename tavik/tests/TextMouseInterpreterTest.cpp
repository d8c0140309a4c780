#include "tavik/text/TextMouseInterpreter.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/engine/tests/HandClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using tavik::MMMouseEvent;

// Appends its text to a log when it runs.
class LogCommand : public MMCommand {
public:
    LogCommand(MMStageBase* stage, Log& log, const char* text) : MMCommand("log", stage), fLog(log), fText(text) {}
    UUOwned<MMCommand> Clone() const override { return UUOwned<MMCommand>(new LogCommand(Stage(), fLog, fText.c_str())); }
    void Execute() override { fLog.push_back(fText); }

private:
    Log& fLog;
    std::string fText;
};

class LogCallback : public tavik::ClickLocationCallback {
public:
    explicit LogCallback(Log& log) : fLog(log) {}
    void ClickAt(int16_t x, int16_t y) override { fLog.push_back("at " + std::to_string(x) + "," + std::to_string(y)); }

private:
    Log& fLog;
};

// An enclosure whose local coordinates lie 100 to the left of the screen's.
class ShiftedEnclosure : public tavik::MMVisualEnclosure {
public:
    void InvalidateBox(const tavik::MMShortBox&) override {}
    tavik::MMShortPoint GlobalToLocal(tavik::MMShortPoint p) const override {
        return {static_cast<int16_t>(p.x - 100), p.y};
    }
};

class Box : public tavik::MMVisual {
public:
    Box() : MMVisual(1) {}
    tavik::MMShortBox Bounds() const override { return {0, 0, 50, 50}; }
    tavik::MMShortPoint Position() const override { return {}; }

protected:
    void MoveTo(tavik::MMShortPoint) override {}
    void DrawContent(tavik::MMArtist&) override {}
};

class TextMouseInterpreterTest : public ::testing::Test {
protected:
    TextMouseInterpreterTest() { fEnclosure.AddVisual(&fVisual); }
    ~TextMouseInterpreterTest() override { fEnclosure.RemoveVisual(&fVisual); }

    UUOwned<MMCommand> Command(const char* text) { return UUOwned<MMCommand>(new LogCommand(&fStage, fLog, text)); }
    // Handles the event and then runs what it queued.
    bool Send(tavik::MMMouseInterpreter& interpreter, int16_t x, int16_t flags) {
        const bool keeps = interpreter.HandleEvent(MMMouseEvent{x, 7, flags});
        fStage.Scheduler().RunPass();
        return keeps;
    }

    taviktest::HandClock fClock{50000};
    tavik::EngineStage fStage;
    Log fLog;
    LogCallback fCallback{fLog};
    ShiftedEnclosure fEnclosure;
    Box fVisual;
};

TEST_F(TextMouseInterpreterTest, ADragReportsEveryPointAndFiresPressThenRelease) {
    tavik::TextEditMouseInterpreter interpreter(&fVisual, Command("press"), Command("release"), nullptr, &fCallback);
    // A release without a press changes nothing.
    EXPECT_FALSE(Send(interpreter, 150, tavik::kMouseWentUp));
    EXPECT_TRUE(fLog.empty());

    EXPECT_TRUE(Send(interpreter, 110, tavik::kMouseWentDown | tavik::kMouseDown));
    EXPECT_TRUE(Send(interpreter, 120, tavik::kMouseDown));
    EXPECT_TRUE(Send(interpreter, 130, tavik::kMouseDown));
    EXPECT_FALSE(Send(interpreter, 140, tavik::kMouseWentUp));
    EXPECT_FALSE(interpreter.IsTracking());
    EXPECT_EQ(fLog, (Log{"at 10,7", "press", "at 20,7", "at 30,7", "at 40,7", "release"}));

    // Moves without the button are not reported.
    fLog.clear();
    EXPECT_FALSE(Send(interpreter, 150, 0));
    EXPECT_TRUE(fLog.empty());
}

TEST_F(TextMouseInterpreterTest, PressesCountAsSingleDoubleAndTripleClicks) {
    tavik::TripleClickMouseInterpreter interpreter(&fStage, &fVisual, Command("single"), Command("release"),
                                                   Command("double"), Command("triple"), nullptr, &fCallback);
    // Gaps before each press: 499 ms counts on, a fourth quick press starts
    // again at one, 500 ms is a new series.
    const uint32_t gaps[] = {0, 499, 499, 499, 500, 10, 500};
    for (uint32_t gap : gaps) {
        fClock.Advance(gap);
        Send(interpreter, 100, tavik::kMouseWentDown | tavik::kMouseDown);
        // The count is taken when pressed, however late the pass runs.
        fClock.Advance(2000);
        Send(interpreter, 100, tavik::kMouseWentUp);
        fClock.Set(fClock.Now() - 2000);
    }
    Log clicks;
    for (const std::string& entry : fLog)
        if (entry != "release" && entry != "at 0,7") clicks.push_back(entry);
    EXPECT_EQ(clicks, (Log{"single", "double", "triple", "single", "single", "double", "single"}));
    // The callback hears the press before the click command runs.
    EXPECT_EQ(Log(fLog.begin(), fLog.begin() + 4), (Log{"at 0,7", "single", "at 0,7", "release"}));

    // A clone counts afresh with copies of the commands.
    fLog.clear();
    UUOwned<MMCommand> copy = interpreter.ClickCommand()->Clone();
    static_cast<tavik::MMTripleClickCommand&>(*copy).PostNow();
    fStage.Scheduler().RunPass();
    EXPECT_EQ(fLog, Log{"single"});
}

} // namespace
