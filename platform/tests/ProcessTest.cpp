// The single-instance lock: one holder per name and user, within a process and
// across processes, released by its holder's end; bad names are refused. The
// memory size is plausible.

#include "platform/Process.h"

#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// A runtime folder of the test's own (XDG_RUNTIME_DIR) while the fixture lives.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pc-process-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fRuntime.emplace("XDG_RUNTIME_DIR", fFolder.c_str());
    }
    void TearDown() override {
        fRuntime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }

    // What a forked child process gets when it tries the lock: its exit code
    // is the result's number.
    plat::InstanceLockResult TryInChild(const std::string& name) {
        const pid_t child = fork();
        if (child == 0) {
            plat::InstanceLock lock;
            _exit(static_cast<int>(lock.Acquire(name)));
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        return static_cast<plat::InstanceLockResult>(WEXITSTATUS(status));
    }

    std::string fFolder;
    std::optional<testsupport::ScopedEnvironment> fRuntime;
};

TEST_F(InstanceLockTest, OneHolderPerNameWithinTheProcess) {
    plat::InstanceLock first;
    plat::InstanceLock second;
    plat::InstanceLock other;
    EXPECT_EQ(first.Acquire("Program"), plat::InstanceLockResult::kAcquired);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.Acquire("Program"), plat::InstanceLockResult::kHeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(other.Acquire("Another"), plat::InstanceLockResult::kAcquired);

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire("Program"), plat::InstanceLockResult::kAcquired);
}

TEST_F(InstanceLockTest, AnotherProcessIsRefusedWhileTheLockIsHeld) {
    {
        plat::InstanceLock lock;
        ASSERT_EQ(lock.Acquire("Program"), plat::InstanceLockResult::kAcquired);
        EXPECT_EQ(TryInChild("Program"), plat::InstanceLockResult::kHeldElsewhere);
    }
    // The holder's end (here its destructor) frees the name, though the file
    // stays behind.
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/Program.lock"));
    EXPECT_EQ(TryInChild("Program"), plat::InstanceLockResult::kAcquired);
}

TEST_F(InstanceLockTest, AHolderThatEndsWithoutReleasingFreesTheName) {
    // The child takes the lock and ends without releasing it.
    const pid_t child = fork();
    if (child == 0) {
        auto* lock = new plat::InstanceLock;
        _exit(lock->Acquire("Program") == plat::InstanceLockResult::kAcquired ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    plat::InstanceLock lock;
    EXPECT_EQ(lock.Acquire("Program"), plat::InstanceLockResult::kAcquired);
}

TEST_F(InstanceLockTest, NamesThatAreNotOneComponentAreRefused) {
    for (const char* name : {"", ".", "..", "a/b", "../Program"}) {
        plat::InstanceLock lock;
        EXPECT_EQ(lock.Acquire(name), plat::InstanceLockResult::kFailed) << name;
        EXPECT_FALSE(lock.IsHeld());
    }
}

TEST(PhysicalMemoryTest, IsAtLeastSixteenMegabytes) {
    EXPECT_GE(plat::PhysicalMemoryBytes(), uint64_t{16} << 20);
}

} // namespace
