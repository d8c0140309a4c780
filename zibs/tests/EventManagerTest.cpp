// The event manager's queue, its blocking between posts, its peeks, the
// counted event handles and the event command, on a stage whose scheduler the
// test steps by hand.

#include "zibs/scenes/EventManager.h"

#include "foundation/MMCommand.h"
#include "foundation/tests/FakeStage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using zibs::EventHandle;
using zibs::EventManagerEvent;
using zibs::Pair;

// Notes the kinds it handles; kind 100 + n posts a follow-up of kind n.
class RecordingManager : public zibs::EventManager {
public:
    explicit RecordingManager(MMStageBase* stage) : EventManager(stage) {}
    ~RecordingManager() override = default;

    // Counts the slices the scheduler gives the manager and leaves the work to the base, so the
    // tests can tell a blocked manager from one that ran and found nothing.
    bool StepBody() override {
        ++fSteps;
        return EventManager::StepBody();
    }
    void HandleEvent(EventHandle event) override {
        fKinds.push_back(event->kind);
        // The follow-up is posted while the step is still working through the queue, which is the
        // case the first test depends on.
        if (event->kind >= 100) PostEvent(event->kind - 100);
        fLastUseCount = event.Count();
    }

    std::vector<int32_t> fKinds;
    int32_t fSteps = 0;
    int32_t fLastUseCount = 0;
};

// Takes the events of one kind.
class KindPeek : public zibs::EventPeek {
public:
    // The base constructor registers the peek with the manager, so peeks are asked in the order in
    // which they are constructed.
    KindPeek(zibs::EventManager* manager, int32_t kind) : EventPeek(manager), fKind(kind) {}
    bool Peek(EventHandle event) override {
        // Noted before the decision, so fSeen also holds the events that this peek let pass.
        // Returning true takes the event away from later peeks and from the manager.
        fSeen.push_back(event->kind);
        return event->kind == fKind;
    }
    int32_t fKind;
    std::vector<int32_t> fSeen;
};

// Counts its own deletions.
struct CountedAttachment : zibs::EventAttachment {
    explicit CountedAttachment(int32_t* deletions) : fDeletions(deletions) {}
    ~CountedAttachment() override { ++*fDeletions; }
    int32_t* fDeletions;
};

class EventManagerTest : public ::testing::Test {
protected:
    // Activation is part of the setup, but no step runs until a test calls Pass.
    void SetUp() override {
        fManager = std::make_unique<RecordingManager>(&fStage);
        fManager->Activate();
    }
    void TearDown() override {
        fManager->Terminate();
        fManager.reset();
    }
    void Pass() { fStage.fScheduler.RunPass(); }

    // Declared before the manager, which was given its address, so it is destroyed after it.
    foundationtest::FakeStage fStage;
    std::unique_ptr<RecordingManager> fManager;
};

} // namespace

TEST_F(EventManagerTest, HandlesQueuedEventsInOrderAndFollowUpsInTheSameStep) {
    Pass(); // the first step finds nothing and waits
    EXPECT_EQ(fManager->fSteps, 1);
    fManager->PostEvent(104);
    fManager->PostEvent(2);
    EXPECT_TRUE(fManager->fKinds.empty()); // posting never handles
    Pass();
    EXPECT_EQ(fManager->fSteps, 2);
    // The follow-up of 104 is 4 and joins the end of the queue, behind the 2 that was already
    // waiting. One step handles all three.
    EXPECT_EQ(fManager->fKinds, (std::vector<int32_t>{104, 2, 4}));
    EXPECT_EQ(fManager->QueuedCount(), 0);
}

TEST_F(EventManagerTest, BlocksWhileItsQueueIsEmptyAndRunsAgainAfterAPost) {
    Pass();
    Pass();
    Pass();
    // Three passes but one step: the first step found the queue empty and blocked, and the
    // scheduler then passed the manager over.
    EXPECT_EQ(fManager->fSteps, 1);
    EXPECT_EQ(fManager->Semaphore().Count(), 1);

    fManager->PostEvent(7);
    fManager->PostEvent(8); // the count is already 0: stays 0
    // Two posts wake the manager once, and the single step that follows handles both events.
    EXPECT_EQ(fManager->Semaphore().Count(), 0);
    Pass();
    EXPECT_EQ(fManager->fSteps, 2);
    EXPECT_EQ(fManager->fKinds, (std::vector<int32_t>{7, 8}));
    Pass();
    EXPECT_EQ(fManager->fSteps, 2);
}

TEST_F(EventManagerTest, TerminatingClearsTheQueueAndFinishes) {
    Pass();
    fManager->PostEvent(1);
    fManager->PostEvent(2);
    fManager->Terminate(); // a final slice in state 3
    // The queue is emptied inside Terminate, with no further pass, and the two events are dropped
    // unhandled. TearDown calls Terminate a second time on the same manager.
    EXPECT_EQ(fManager->QueuedCount(), 0);
    EXPECT_TRUE(fManager->fKinds.empty());
    EXPECT_FALSE(fManager->IsScheduled());
}

TEST_F(EventManagerTest, PeeksSeeEventsFirstInOrderAndTheFirstTakerStopsThem) {
    KindPeek first(fManager.get(), 3);
    KindPeek second(fManager.get(), 5);
    EXPECT_TRUE(first.IsRegistered());
    EXPECT_TRUE(fManager->HasPeek(&second));
    fManager->PostEvent(3);
    fManager->PostEvent(5);
    fManager->PostEvent(9);
    Pass();
    // The first peek sees all three events and takes 3, so the second is shown just 5 and 9. It
    // takes 5, which leaves 9 for the manager.
    EXPECT_EQ(first.fSeen, (std::vector<int32_t>{3, 5, 9}));
    EXPECT_EQ(second.fSeen, (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(fManager->fKinds, std::vector<int32_t>{9});

    fManager->RemovePeek(&first);
    fManager->RemovePeek(&first); // not registered: nothing
    EXPECT_FALSE(fManager->HasPeek(&first));
    EXPECT_TRUE(fManager->HasPeek(&second));
}

TEST_F(EventManagerTest, PeeksAndManagersUnlinkEachOtherWhicheverGoesFirst) {
    {
        KindPeek peek(fManager.get(), 1);
        EXPECT_TRUE(fManager->HasPeek(&peek));
    }
    fManager->PostEvent(1);
    Pass(); // the deleted peek is no longer asked
    EXPECT_EQ(fManager->fKinds, std::vector<int32_t>{1});

    auto other = std::make_unique<RecordingManager>(&fStage);
    KindPeek survivor(other.get(), 1);
    // The manager goes first here: its end clears the peek's pointer back, so the peek's own
    // destructor later has no dead manager to reach for.
    other.reset();
    EXPECT_FALSE(survivor.IsRegistered());
    EXPECT_EQ(survivor.Manager(), nullptr);
}

TEST(EventHandleTest, CountsSharersAndDeletesTheEventAndItsAttachmentWithTheLast) {
    int32_t deletions = 0;
    EventManagerEvent value(4, Pair(1, 2), 9);
    // The attachment belongs to the event from here on; its destructor adds to the counter, which
    // shows when the event was really deleted.
    value.attachment.Set(new CountedAttachment(&deletions));
    {
        EventHandle handle(value); // the attachment moves into the shared event
        EXPECT_FALSE(value.attachment.IsSet());
        ASSERT_TRUE(handle.IsSet());
        EXPECT_EQ(handle.Count(), 1);
        EXPECT_EQ(handle->point, Pair(1, 2));
        EXPECT_EQ(handle->value, 9);
        {
            // The copy shares the same event: the count goes from 1 to 2 and back to 1 at the end
            // of this block, and nothing is deleted yet.
            EventHandle copy = handle;
            EXPECT_EQ(handle.Count(), 2);
            EXPECT_EQ(copy.Get(), handle.Get());
        }
        EXPECT_EQ(handle.Count(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
    // An empty handle has no event to count and answers 0.
    EXPECT_EQ(EventHandle().Count(), 0);
}

TEST_F(EventManagerTest, EventCommandsPostOneSharedEventEachTimeTheyRun) {
    Pass();
    EventHandle event(EventManagerEvent(12, Pair(3, 4)));
    UUOwned<MMCommand> command = zibs::EventManager::MakeEventCommand(&fStage, event, fManager.get());
    ASSERT_TRUE(command.IsSet());
    EXPECT_STREQ(command->Name().Text(), "Event Command");
    EXPECT_EQ(event.Count(), 2); // the command holds a copy
    command->Post();
    command->Post();
    // Two handles before, the test's and the command's, plus one for each of the two queued
    // clones.
    EXPECT_EQ(event.Count(), 4); // each queued clone shares the event
    Pass();                      // the clones post it; the manager runs in the next pass
    Pass();
    EXPECT_EQ(fManager->fKinds, (std::vector<int32_t>{12, 12}));
    command.Set(nullptr);
    // The clones and the manager's queue have let go of their handles as well; the test's own is
    // the last.
    EXPECT_EQ(event.Count(), 1);
}

TEST_F(EventManagerTest, PostLaterGoesThroughTheStage) {
    Pass();
    fManager->PostLater(EventHandle(EventManagerEvent(21, Pair(0, 0))));
    // Unlike PostEvent, the event is not in the manager's queue straight after the call; it is
    // handled after the two passes below.
    EXPECT_EQ(fManager->QueuedCount(), 0);
    Pass();
    Pass();
    EXPECT_EQ(fManager->fKinds, std::vector<int32_t>{21});
}
