// The first-generation event manager and edition Zibs' manager run the same
// cases on one engine stage: delivery in posting order at the manager's step
// only, follow-ups handled in the same step, waking a waiting manager,
// termination dropping the queue, and "Event Command"s whose clones share
// one event.

#include "tavik/engine/EngineStage.h"
#include "tavik/scenes/EventManager.h"
#include "zibs/scenes/EventManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<int32_t>;

// What differs between the two forms: the manager, the handle and the point.
struct ZibsForm {
    using Manager = zibs::EventManager;
    using Handle = zibs::EventHandle;
    static Handle Make(int32_t kind, int32_t value) {
        return Handle(zibs::EventManagerEvent(kind, zibs::Pair(3, 4), value));
    }
    static bool PointIsThreeFour(const Handle& h) { return h->point.fX == 3 && h->point.fY == 4; }
};

struct TavikForm {
    using Manager = tavik::EventManager;
    using Handle = tavik::EventHandle;
    static Handle Make(int32_t kind, int32_t value) {
        return Handle(tavik::EventManagerEvent(kind, tavik::MMShortPoint{3, 4}, value));
    }
    static bool PointIsThreeFour(const Handle& h) { return h->point.x == 3 && h->point.y == 4; }
};

// Records every event's kind (and value as kind * 100 + value when the value
// is not 0); posts the follow-ups it is given for a kind.
template <class Form>
class Recorder : public Form::Manager {
public:
    using Handle = typename Form::Handle;
    explicit Recorder(MMStageBase* stage) : Form::Manager(stage) {}
    void HandleEvent(Handle event) override {
        fLog.push_back(event->value != 0 ? event->kind * 100 + event->value : event->kind);
        fPointsKept = fPointsKept && Form::PointIsThreeFour(event);
        const auto found = fFollowUps.find(event->kind);
        if (found != fFollowUps.end()) this->Post(Form::Make(found->second, 0));
    }
    Log fLog;
    std::map<int32_t, int32_t> fFollowUps;
    bool fPointsKept = true;
};

// One step of a case: post kind n ('p'), run a scheduler pass ('s'), post an
// "Event Command" of kind n that the next pass runs ('c'), terminate the
// manager ('t'); then the log must be as given.
struct Step {
    char op;
    int32_t kind;
    Log logAfter;
};

struct Case {
    const char* what;
    std::map<int32_t, int32_t> followUps;
    std::vector<Step> steps;
};

const std::vector<Case> kCases = {
    {"posting only queues; the step delivers in posting order",
     {},
     {{'p', 1, {}}, {'p', 2, {}}, {'p', 3, {}}, {'s', 0, {1, 2, 3}}, {'s', 0, {1, 2, 3}}}},
    {"a follow-up posted by the handler comes in the same step, after the queued events",
     {{2, 9}, {9, 8}},
     {{'p', 1, {}}, {'p', 2, {}}, {'p', 3, {}}, {'s', 0, {1, 2, 3, 9, 8}}}},
    {"a manager waiting on its empty queue wakes when an event is posted",
     {},
     {{'s', 0, {}}, {'s', 0, {}}, {'p', 5, {}}, {'s', 0, {5}}, {'p', 6, {5}}, {'p', 7, {5}}, {'s', 0, {5, 6, 7}}}},
    {"terminating drops what is queued",
     {},
     {{'s', 0, {}}, {'p', 1, {}}, {'p', 2, {}}, {'t', 0, {}}, {'s', 0, {}}}},
    {"an event command posts its event when it runs",
     {},
     {{'s', 0, {}}, {'c', 4, {}}, {'s', 0, {}}, {'s', 0, {4}}, {'c', 5, {4}}, {'c', 5, {4}}, {'s', 0, {4}},
      {'s', 0, {4, 5, 5}}}},
};

template <class Form>
class EventManagerTwinsTest : public ::testing::Test {
protected:
    void SetUp() override { tavik::EngineStage::SetCurrent(&fStage); }
    void TearDown() override { tavik::EngineStage::SetCurrent(nullptr); }
    // A pass a few milliseconds after the last.
    void Pass() {
        fStage.SetLastTick(fStage.LastTick() + 5);
        fStage.Scheduler().RunPass();
    }
    tavik::EngineStage fStage;
};

using Forms = ::testing::Types<ZibsForm, TavikForm>;
TYPED_TEST_SUITE(EventManagerTwinsTest, Forms);

TYPED_TEST(EventManagerTwinsTest, BothFormsRunTheSameCases) {
    for (const Case& c : kCases) {
        Recorder<TypeParam> manager(&this->fStage);
        manager.fFollowUps = c.followUps;
        manager.Activate();
        std::vector<UUOwned<MMCommand>> commands;
        int step = 0;
        for (const Step& s : c.steps) {
            switch (s.op) {
            case 'p': manager.Post(TypeParam::Make(s.kind, 0)); break;
            case 's': this->Pass(); break;
            case 'c':
                commands.push_back(
                    TypeParam::Manager::MakeEventCommand(&this->fStage, TypeParam::Make(s.kind, 0), &manager));
                commands.back()->Post();
                break;
            case 't': manager.Terminate(); break;
            }
            EXPECT_EQ(manager.fLog, s.logAfter) << c.what << ", step " << step;
            ++step;
        }
        EXPECT_TRUE(manager.fPointsKept) << c.what;
        manager.Terminate();
        EXPECT_EQ(manager.QueuedCount(), 0) << c.what;
    }
}

TYPED_TEST(EventManagerTwinsTest, AnEventIsSharedByItsHandlesAndGoesWithTheLast) {
    Recorder<TypeParam> manager(&this->fStage);
    manager.Activate();
    typename TypeParam::Handle event = TypeParam::Make(7, 2);
    manager.Post(event);
    manager.Post(event);
    EXPECT_EQ(event.Count(), 3);
    EXPECT_EQ(manager.QueuedCount(), 2);
    this->Pass();
    EXPECT_EQ(manager.fLog, (Log{702, 702}));
    EXPECT_EQ(event.Count(), 1);
    // An empty handle is dropped.
    manager.Post(typename TypeParam::Handle());
    EXPECT_EQ(manager.QueuedCount(), 0);
    manager.Terminate();
}

TYPED_TEST(EventManagerTwinsTest, ACommandsClonesShareOneEvent) {
    Recorder<TypeParam> manager(&this->fStage);
    typename TypeParam::Handle event = TypeParam::Make(3, 1);
    UUOwned<MMCommand> command = TypeParam::Manager::MakeEventCommand(&this->fStage, event, &manager);
    EXPECT_EQ(event.Count(), 2);
    {
        UUOwned<MMCommand> clone = command->Clone();
        EXPECT_EQ(event.Count(), 3);
        EXPECT_STREQ(clone->Name().Text(), "Event Command");
    }
    EXPECT_EQ(event.Count(), 2);
    command.Reset();
    EXPECT_EQ(event.Count(), 1);
}

} // namespace
