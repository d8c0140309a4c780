#include "foundation/ALThread.h"

#include "platform/Clock.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// Only turns a hang into a failure; nothing waits for it to pass.
constexpr uint32_t kHang = 10000;

// Records what its body sees, then holds until told to go on.
class ProbeThread : public ALUserThread {
public:
    explicit ProbeThread(std::atomic<bool>* ran = nullptr) : fRanOut(ran) {}

    plat::Event fEntered{plat::EventReset::kManual};
    plat::Event fGo{plat::EventReset::kManual};
    std::atomic<ALThread*> fCurrent{nullptr};
    std::atomic<uint32_t> fIdInRun{0};
    std::atomic<uint32_t> fCallerId{0};

protected:
    void Run() override {
        if (fRanOut) *fRanOut = true;
        fCurrent = ALCurrentThread();
        fIdInRun = ThreadId();
        fCallerId = plat::CurrentThreadId();
        fEntered.Set();
        fGo.Wait(kHang);
    }

private:
    std::atomic<bool>* fRanOut;
};

TEST(ALMainThread, IsTheCurrentThreadOfTheMainThread) {
    ASSERT_GE(ALThreadTlsIndex(), 0) << "static start-up allocates the slot";
    ALThread* current = ALCurrentThread();
    ASSERT_NE(current, nullptr);
    EXPECT_NE(dynamic_cast<ALMainThread*>(current), nullptr);
    EXPECT_EQ(plat::ThreadSlotGet(ALThreadTlsIndex()), current);
    EXPECT_NE(current->ThreadId(), 0u);
    EXPECT_EQ(current->ThreadId(), plat::CurrentThreadId());
}

TEST(ALUserThread, RunsOnlyAfterResumeAndReportsEachState) {
    std::atomic<bool> ran{false};
    ProbeThread thread(&ran);
    EXPECT_EQ(thread.Status(), ALUserThread::kStatusNotResumed);

    // Another thread runs to its end meanwhile; the suspended one has had as
    // much chance to run and still has not.
    plat::Event otherRan(plat::EventReset::kManual);
    std::thread other([&] { otherRan.Set(); });
    ASSERT_TRUE(otherRan.Wait(kHang));
    other.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(thread.Status(), ALUserThread::kStatusNotResumed);

    thread.Resume();
    ASSERT_TRUE(thread.fEntered.Wait(kHang));
    EXPECT_EQ(thread.Status(), ALUserThread::kStatusRunning);
    thread.fGo.Set();
    thread.Join();
    EXPECT_EQ(thread.Status(), ALUserThread::kStatusEnded);
    thread.Resume();
    thread.Join();
    EXPECT_EQ(thread.Status(), ALUserThread::kStatusEnded) << "a second Resume changes nothing";
}

TEST(ALUserThread, IsTheCurrentThreadOfItsBodyAndKnowsItsId) {
    ALThread* mainThread = ALCurrentThread();
    ProbeThread thread;
    const uint32_t idBeforeResume = thread.ThreadId();
    EXPECT_NE(idBeforeResume, 0u) << "the id is known from creation on";

    thread.Resume();
    thread.fGo.Set();
    thread.Join();
    EXPECT_EQ(thread.fCurrent.load(), static_cast<ALThread*>(&thread));
    EXPECT_EQ(thread.fIdInRun.load(), thread.fCallerId.load());
    EXPECT_EQ(thread.ThreadId(), idBeforeResume);
    EXPECT_NE(thread.ThreadId(), mainThread->ThreadId());
    EXPECT_EQ(ALCurrentThread(), mainThread) << "the main thread's slot is untouched";
}

TEST(ALUserThread, NeverResumedThreadCanBeJoinedAndDeletedWithoutRunning) {
    std::atomic<bool> ran{false};
    auto* thread = new ProbeThread(&ran);
    thread->Join(); // returns at once: a thread never resumed never ends
    EXPECT_EQ(thread->Status(), ALUserThread::kStatusNotResumed);
    delete thread;
    EXPECT_FALSE(ran);
}

TEST(ALThreadTlsIndex, LetsAnotherThreadTakeOverItsCreatorsObject) {
    ALThread* creator = ALCurrentThread();
    ASSERT_NE(creator, nullptr);
    ALThread* before = creator;
    ALThread* after = nullptr;
    std::thread t([&] {
        before = ALCurrentThread();
        plat::ThreadSlotSet(ALThreadTlsIndex(), creator);
        after = ALCurrentThread();
    });
    t.join();
    EXPECT_EQ(before, nullptr) << "a thread of no engine object has none";
    EXPECT_EQ(after, creator);
}

std::atomic<uint32_t> gFakeNow{0};
uint32_t FakeNow() { return gFakeNow.load(); }

// The clock's first-call state lives for the whole process, so one test walks
// through all readings, starting just below the wrap point of the raw clock.
TEST(ALMilliseconds, FirstReadingIsOneAndLaterReadingsWrap) {
    plat::SetMillisecondSourceForTesting(FakeNow);
    constexpr uint32_t kFirst = 0xFFFFFFF0u;
    struct Reading {
        uint32_t raw;
        int32_t expected;
    };
    const Reading readings[] = {
        {kFirst, 1},                      // first call
        {kFirst, 1},                      // same millisecond
        {kFirst + 5, 6},                  //
        {0x00000010u, 0x21},              // the raw clock wrapped to 0
        {kFirst + 0x7FFFFFFEu, INT32_MAX}, // the last positive reading
        {kFirst + 0x7FFFFFFFu, INT32_MIN}, // then the engine clock wraps too
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.raw);
        gFakeNow = r.raw;
        EXPECT_EQ(ALMilliseconds(), r.expected);
    }
    plat::SetMillisecondSourceForTesting(nullptr);
}

} // namespace
