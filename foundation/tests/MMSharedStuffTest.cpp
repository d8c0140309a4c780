#include "foundation/MMSharedStuff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// A payload that counts its deaths.
struct MouseEvent {
    ~MouseEvent() { ++sDeaths; }
    int32_t fX;
    int32_t fY;
    static inline int32_t sDeaths = 0;
};

using Handle = MMSharedStuffHandle<MouseEvent>;

// Appends its name to a shared log when its handle's callback runs.
struct Listener {
    void Changed() { *fLog += fName; }
    std::string* fLog;
    char fName;
};

// A callback that counts its deaths.
class CountedCallback : public AFCallback {
public:
    explicit CountedCallback(int32_t& deaths) : fDeaths(deaths) {}
    ~CountedCallback() override { ++fDeaths; }
    void Invoke() override {}

private:
    int32_t& fDeaths;
};

class MMSharedStuffHandleTest : public ::testing::Test {
protected:
    void SetUp() override { MouseEvent::sDeaths = 0; }
};

TEST_F(MMSharedStuffHandleTest, PayloadLivesWhileAnyHandleIsAttached) {
    auto first = std::make_unique<Handle>();
    ASSERT_NE(first->Payload(), nullptr);
    EXPECT_EQ(first->Payload()->fX, 0) << "made empty";
    EXPECT_EQ(first->Stuff()->HandleCount(), 1);

    auto second = std::make_unique<Handle>(first->Stuff());
    EXPECT_EQ(second->Payload(), first->Payload());
    EXPECT_EQ(first->Stuff()->HandleCount(), 2);

    // A third handle made with its own payload moves over: its old payload
    // had no other handle and dies.
    auto third = std::make_unique<Handle>();
    third->Share(*first);
    EXPECT_EQ(MouseEvent::sDeaths, 1);
    EXPECT_EQ(third->Payload(), first->Payload());
    EXPECT_EQ(first->Stuff()->HandleCount(), 3);

    first->BeginChange()->fX = 5;
    first->EndChange();
    first.reset();
    third.reset();
    EXPECT_EQ(MouseEvent::sDeaths, 1);
    EXPECT_EQ(second->Payload()->fX, 5);
    EXPECT_EQ(second->Stuff()->HandleCount(), 1);
    second.reset();
    EXPECT_EQ(MouseEvent::sDeaths, 2);
}

TEST_F(MMSharedStuffHandleTest, ShareRunsOwnCallbackOnlyWhenMovingToAnotherPayload) {
    std::string log;
    Listener listener{&log, 'b'};
    Handle a;
    Handle b;
    b.SetCallback(MakeClassCallback(&listener, &Listener::Changed));

    b.Share(a);
    EXPECT_EQ(log, "b");
    EXPECT_EQ(b.Payload(), a.Payload());
    b.Share(a);
    b.Share(b);
    a.Share(b);
    EXPECT_EQ(log, "b") << "same payload: nothing happens";
}

TEST_F(MMSharedStuffHandleTest, EndChangeRunsEveryCallbackNewestFirstAfterClearingTheFlag) {
    std::string log;
    Listener one{&log, '1'};
    Listener three{&log, '3'};
    Handle h1;
    Handle h2(h1.Stuff());
    Handle h3(h1.Stuff());
    h1.SetCallback(MakeClassCallback(&one, &Listener::Changed));
    h3.SetCallback(MakeClassCallback(&three, &Listener::Changed));
    MMSharedStuff<MouseEvent>* stuff = h1.Stuff();

    MouseEvent* event = h2.BeginChange();
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(stuff->IsChanging());
    event->fY = 7;
    EXPECT_EQ(log, "") << "nothing is called before the change ends";
    h2.EndChange();
    EXPECT_FALSE(stuff->IsChanging());
    EXPECT_EQ(log, "31");
    EXPECT_EQ(h3.Payload()->fY, 7);
}

TEST_F(MMSharedStuffHandleTest, CallbackIsDeletedWhenReplacedAndWithItsHandle) {
    int32_t deaths = 0;
    {
        Handle h;
        h.SetCallback(UUOwned<AFCallback>(new CountedCallback(deaths)));
        h.SetCallback(UUOwned<AFCallback>(new CountedCallback(deaths)));
        EXPECT_EQ(deaths, 1);
        Handle bare; // no callback: its end deletes nothing
    }
    EXPECT_EQ(deaths, 2);
}

TEST_F(MMSharedStuffHandleTest, WithoutPayloadEveryOperationIsHarmless) {
    Handle none(nullptr);
    EXPECT_EQ(none.Payload(), nullptr);
    EXPECT_EQ(none.BeginChange(), nullptr);
    none.EndChange();
    Handle other;
    other.Share(none);
    EXPECT_EQ(other.Payload(), nullptr) << "left its payload for none";
    EXPECT_EQ(MouseEvent::sDeaths, 1);
}

// Callbacks that delete handles, their own included, and make changes of
// their own while a change is being reported.
class Churn {
public:
    std::string log;
    std::unique_ptr<Handle> a, b, c, d, e;
    bool nested = false;

    void E() {
        log += 'e';
        if (nested) return;
        nested = true;
        // A change inside the change: this round reaches d first and d
        // deletes itself, the handle the outer round would call next.
        e->BeginChange();
        e->EndChange();
    }
    void D() {
        log += 'd';
        d.reset();
    }
    void C() { log += 'c'; }
    void B() { log += 'b'; }
};

TEST_F(MMSharedStuffHandleTest, CallbacksMayDeleteHandlesWhileAChangeIsReported) {
    Churn churn;
    churn.a = std::make_unique<Handle>();
    MMSharedStuff<MouseEvent>* stuff = churn.a->Stuff();
    churn.b = std::make_unique<Handle>(stuff);
    churn.c = std::make_unique<Handle>(stuff);
    churn.d = std::make_unique<Handle>(stuff);
    churn.e = std::make_unique<Handle>(stuff);
    churn.b->SetCallback(MakeClassCallback(&churn, &Churn::B));
    churn.c->SetCallback(MakeClassCallback(&churn, &Churn::C));
    churn.d->SetCallback(MakeClassCallback(&churn, &Churn::D));
    churn.e->SetCallback(MakeClassCallback(&churn, &Churn::E));

    churn.a->BeginChange();
    churn.a->EndChange();
    EXPECT_EQ(churn.log, "eedcbcb");
    EXPECT_EQ(stuff->HandleCount(), 4);

    // The last handle deletes itself in its callback: the payload outlives
    // the round and then dies.
    churn.log.clear();
    churn.a.reset();
    churn.b.reset();
    churn.c.reset();
    churn.d = std::make_unique<Handle>(stuff);
    churn.d->SetCallback(MakeClassCallback(&churn, &Churn::D));
    churn.e.reset();
    EXPECT_EQ(MouseEvent::sDeaths, 0);
    churn.d->BeginChange();
    churn.d->EndChange();
    EXPECT_EQ(churn.log, "d");
    EXPECT_FALSE(churn.d);
    EXPECT_EQ(MouseEvent::sDeaths, 1);
}

} // namespace
