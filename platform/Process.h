#pragma once
// What a program claims of and learns about the machine it runs on: the
// single-instance lock, by which a program finds out whether another copy of
// it runs for the same user, and the size of the machine's memory.
//
// Instance lock: a named lock held for the user: the file "<name>.lock" in the
// user's runtime folder (platform/Folders.h), locked while the object holds
// it. The system drops the lock when the holder ends, even when it crashes,
// so a stale file never blocks a later start. Two locks of one name exclude
// each other also within one process. The lock is not inherited by programs
// that the holder starts.
//
// Threads: any thread may use an InstanceLock it owns; PhysicalMemoryBytes may
// be called from any thread.

#include <cstdint>
#include <string>

namespace plat {

enum class InstanceLockResult {
    kAcquired,      // this object holds the lock now
    kHeldElsewhere, // another holder (another process, or another object) has it
    kFailed,        // the lock could not be tried (no runtime folder, a bad name...)
};

class InstanceLock {
public:
    InstanceLock() = default;
    // Releases the lock when held.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries to take the lock of the name (one file-name component in the
    // system code page: not empty, no '/', not "." or ".."), without
    // waiting. A lock held already is released first.
    InstanceLockResult Acquire(const std::string& name);
    void Release();
    bool IsHeld() const { return fDescriptor >= 0; }

private:
    int fDescriptor = -1;
};

// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();

} // namespace plat
