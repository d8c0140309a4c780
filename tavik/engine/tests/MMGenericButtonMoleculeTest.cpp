#include "tavik/engine/MMGenericButtonMolecule.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMVisual.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tavik::MMMouseInterpreter;
using tavik::MMShortBox;
using tavik::MMShortPoint;
using tavik::MMVisual;

// An invisible box that takes the mouse over its whole box and counts its
// destructions.
class BoxVisual : public MMVisual {
public:
    explicit BoxVisual(MMShortBox box, int* deaths = nullptr) : MMVisual(1), fBox(box), fDeaths(deaths) {}
    ~BoxVisual() override {
        if (fDeaths != nullptr) {
            ++*fDeaths;
        }
    }
    MMShortBox Bounds() const override { return fBox; }
    MMShortBox HitBox() const override { return fBox; }
    MMShortPoint Position() const override { return fBox.TopLeft(); }

protected:
    void MoveTo(MMShortPoint) override {}
    void DrawContent(tavik::MMArtist&) override {}

private:
    MMShortBox fBox;
    int* fDeaths;
};

class Enclosure : public tavik::MMVisualEnclosure {
public:
    void InvalidateBox(const MMShortBox&) override {}
};

// Counts how often its clones ran.
class CountCommand : public MMCommand {
public:
    CountCommand(MMStageBase* stage, int& runs) : MMCommand("count", stage), fRuns(runs) {}
    UUOwned<MMCommand> Clone() const override { return UUOwned<MMCommand>(new CountCommand(Stage(), fRuns)); }
    void Execute() override { ++fRuns; }

private:
    int& fRuns;
};

constexpr MMShortBox kBox{10, 10, 30, 20};
constexpr MMShortPoint kInside{10, 19}; // the box's first column and last row
constexpr MMShortPoint kOutside{30, 15}; // right is outside

class MMGenericButtonTest : public ::testing::Test {
protected:
    void TearDown() override { MMMouseInterpreter::SetCurrent(nullptr); }

    // Hands one sample to the interpreter under the mouse, as the main loop
    // does: the holder keeps getting samples, otherwise the enclosure's hit
    // search picks the interpreter. Answers whether it keeps the mouse.
    bool Send(MMShortPoint p, int16_t flags) {
        if (!fHeld) {
            MMVisual* hit = fEnclosure.FindHit(p);
            MMMouseInterpreter::SetCurrent(hit != nullptr ? hit->MouseInterpreter() : nullptr);
        }
        MMMouseInterpreter* current = MMMouseInterpreter::Current();
        fHeld = current != nullptr && current->HandleEvent({p.x, p.y, flags});
        return fHeld;
    }
    // Down at one point, dragged through a third, up at another.
    void Click(MMShortPoint down, MMShortPoint up, MMShortPoint via = {-1, -1}) {
        Send(down, tavik::kMouseDown | tavik::kMouseWentDown);
        if (via.x >= 0) {
            Send(via, tavik::kMouseDown);
        }
        Send(up, tavik::kMouseWentUp);
    }
    int Posted() {
        fStage.Scheduler().RunPass();
        return fRuns;
    }
    void Attach(tavik::MMGenericButtonMolecule& button) {
        button.SetCommand(UUOwned<MMCommand>(new CountCommand(&fStage, fRuns)));
        button.AddToEnclosure(&fEnclosure);
    }

    tavik::EngineStage fStage;
    Enclosure fEnclosure;
    bool fHeld = false;
    int fRuns = 0;
};

struct FourVisuals {
    BoxVisual* v[4] = {new BoxVisual(kBox), new BoxVisual(kBox), new BoxVisual(kBox), new BoxVisual(kBox)};
};

TEST_F(MMGenericButtonTest, OnlyTheReleasePointDecidesAPushButtonsClick) {
    struct Case {
        MMShortPoint down, via, up;
        bool pressed; // after the down
        int posts;
    } cases[] = {
        {kInside, {-1, -1}, kInside, true, 1},
        {kInside, kOutside, kInside, true, 1},  // dragged out and back
        {kInside, {-1, -1}, kOutside, true, 0}, // up outside
        {kOutside, {-1, -1}, kInside, false, 0}, // a down outside is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "down " << c.down.x << " up " << c.up.x << " via " << c.via.x);
        auto* up = new BoxVisual(kBox);
        auto* down = new BoxVisual(kBox);
        tavik::MMStandardButtonMolecule button(up, down);
        Attach(button);
        fRuns = 0;
        EXPECT_EQ(up->MouseInterpreter(), button.Interpreter());

        EXPECT_EQ(Send(c.down, tavik::kMouseDown | tavik::kMouseWentDown), c.pressed);
        EXPECT_EQ(button.Pressed(), c.pressed ? 1 : 0);
        // The pressed visual replaced the up one in the enclosure and took the
        // interpreter with it; the held interpreter is still the button's.
        EXPECT_EQ(button.CurrentVisual(), c.pressed ? static_cast<MMVisual*>(down) : up);
        EXPECT_EQ(fEnclosure.VisualCount(), 1);
        EXPECT_EQ(button.CurrentVisual()->MouseInterpreter(), button.Interpreter());
        if (c.via.x >= 0) {
            EXPECT_TRUE(Send(c.via, tavik::kMouseDown));
            EXPECT_EQ(button.CurrentVisual(), down) << "the pressed look stays while dragged out";
        }
        EXPECT_FALSE(Send(c.up, tavik::kMouseWentUp));
        EXPECT_EQ(button.Pressed(), 0);
        EXPECT_EQ(button.CurrentVisual(), up);
        EXPECT_EQ(Posted(), c.posts);

        button.RemoveFromEnclosure(&fEnclosure);
        EXPECT_EQ(fEnclosure.VisualCount(), 0);
    }
}

TEST_F(MMGenericButtonTest, ARemovedButtonGetsNoClicksAndADownAndUpInOneSampleIsAClick) {
    tavik::MMStandardButtonMolecule button(new BoxVisual(kBox), new BoxVisual(kBox));
    Attach(button);
    button.RemoveFromEnclosure(&fEnclosure);
    Click(kInside, kInside);
    EXPECT_EQ(Posted(), 0);
    EXPECT_EQ(MMMouseInterpreter::Current(), nullptr);

    button.AddToEnclosure(&fEnclosure);
    EXPECT_FALSE(Send(kInside, tavik::kMouseWentDown | tavik::kMouseWentUp));
    EXPECT_EQ(Posted(), 1);
    EXPECT_EQ(button.Pressed(), 0);
}

TEST_F(MMGenericButtonTest, ACheckBoxTogglesOnAReleaseInsideOnly) {
    FourVisuals v;
    tavik::MMStandardCheckBoxMolecule box(v.v[0], v.v[1], v.v[2], v.v[3]);
    Attach(box);

    Click(kInside, kOutside); // dragged off: no change, no command
    EXPECT_EQ(box.Checked(), 0);
    EXPECT_EQ(box.CurrentVisual(), v.v[0]);
    EXPECT_EQ(Posted(), 0);

    Send(kInside, tavik::kMouseDown | tavik::kMouseWentDown);
    EXPECT_EQ(box.CurrentVisual(), v.v[1]); // unchecked, pressed
    Send(kInside, tavik::kMouseWentUp);
    EXPECT_EQ(box.Checked(), 1);
    EXPECT_EQ(box.CurrentVisual(), v.v[2]); // checked, up
    EXPECT_EQ(Posted(), 1);

    Send(kInside, tavik::kMouseDown | tavik::kMouseWentDown);
    EXPECT_EQ(box.CurrentVisual(), v.v[3]); // checked, pressed
    Send(kInside, tavik::kMouseWentUp);
    EXPECT_EQ(box.Checked(), 0);
    EXPECT_EQ(box.CurrentVisual(), v.v[0]);
    EXPECT_EQ(Posted(), 2);

    // Setting the flag directly shows its visual; only set or clear counts.
    box.SetChecked(7);
    EXPECT_EQ(box.CurrentVisual(), v.v[2]);
    EXPECT_EQ(fEnclosure.VisualCount(), 1);
}

TEST_F(MMGenericButtonTest, OneRadioButtonOfARingIsCheckedAndAClickNeverUnchecksIt) {
    FourVisuals va, vb, vc;
    tavik::MMStandardRadioButtonMolecule a(va.v[0], va.v[1], va.v[2], va.v[3]);
    tavik::MMStandardRadioButtonMolecule b(vb.v[0], vb.v[1], vb.v[2], vb.v[3]);
    tavik::MMStandardRadioButtonMolecule c(vc.v[0], vc.v[1], vc.v[2], vc.v[3]);
    b.JoinGroup(&c);
    a.JoinGroup(&b); // b's whole ring (b, c) joins a's
    EXPECT_TRUE(a.IsInGroupOf(&c));
    EXPECT_TRUE(c.IsInGroupOf(&a));
    a.JoinGroup(&c); // already a member: the ring stays whole
    int members = 0;
    const tavik::MMGenericRadioButtonMolecule* m = &a;
    do {
        ++members;
        m = m->NextInGroup();
    } while (m != &a && members < 10);
    EXPECT_EQ(members, 3);

    a.SetChecked(1);
    EXPECT_EQ(a.CurrentVisual(), va.v[2]);
    Attach(c); // only c is on the stage
    Click(kInside, kInside);
    EXPECT_EQ(Posted(), 1);
    EXPECT_EQ(a.Checked(), 0);
    EXPECT_EQ(b.Checked(), 0);
    EXPECT_EQ(c.Checked(), 1);
    EXPECT_EQ(a.CurrentVisual(), va.v[0]) << "an unchecked member shows its unchecked visual";
    EXPECT_EQ(c.CurrentVisual(), vc.v[2]);

    Click(kInside, kInside); // the checked one again: no change, but the command
    EXPECT_EQ(Posted(), 2);
    EXPECT_EQ(c.Checked(), 1);
    EXPECT_EQ(a.Checked() + b.Checked(), 0);

    c.SetChecked(0); // clearing never touches the others
    EXPECT_EQ(a.Checked() + b.Checked() + c.Checked(), 0);

    b.LeaveGroup();
    EXPECT_EQ(b.NextInGroup(), &b);
    b.SetChecked(1);
    a.SetChecked(1);
    EXPECT_EQ(b.Checked(), 1) << "a button that left the ring is on its own";
    {
        FourVisuals vd;
        tavik::MMStandardRadioButtonMolecule d(vd.v[0], vd.v[1], vd.v[2], vd.v[3]);
        a.JoinGroup(&d);
    } // d leaves the ring when it goes
    EXPECT_TRUE(a.IsInGroupOf(&c));
    c.SetChecked(1);
    EXPECT_EQ(a.Checked(), 0);
    c.RemoveFromEnclosure(&fEnclosure);
}

TEST_F(MMGenericButtonTest, VisualsAreDeletedOnceAndTheHeldMouseIsLetGo) {
    int deaths = 0;
    {
        auto* same = new BoxVisual(kBox, &deaths);
        tavik::MMStandardButtonMolecule button(same, same);
        Attach(button);
        EXPECT_TRUE(Send(kInside, tavik::kMouseDown | tavik::kMouseWentDown));
        EXPECT_EQ(button.CurrentVisual(), same);
        EXPECT_EQ(same->MouseInterpreter(), button.Interpreter());
        EXPECT_EQ(MMMouseInterpreter::Current(), button.Interpreter());
        button.RemoveFromEnclosure(&fEnclosure);
    } // deleted while it holds the mouse
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(MMMouseInterpreter::Current(), nullptr);
    EXPECT_EQ(Posted(), 0);

    deaths = 0;
    {
        auto* up = new BoxVisual(kBox, &deaths);
        auto* checked = new BoxVisual(kBox, &deaths);
        tavik::MMStandardCheckBoxMolecule box(up, up, checked, checked);
        box.SetChecked(1);
    }
    EXPECT_EQ(deaths, 2);
}

} // namespace
