#include "platform/Process.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

namespace {

bool IsPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLockResult InstanceLock::Acquire(const std::string& name) {
    Release();
    const std::string folder = UserRuntimeFolder();
    if (folder.empty() || !IsPlainComponent(name)) {
        return InstanceLockResult::kFailed;
    }
    const std::string path = ToUtf8(folder + name + ".lock");
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return InstanceLockResult::kFailed;
    }
    // flock locks belong to the open file, so a second open in this process
    // is refused too, and the lock goes with the last descriptor when the
    // process ends however it ends.
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(descriptor);
        return held ? InstanceLockResult::kHeldElsewhere : InstanceLockResult::kFailed;
    }
    fDescriptor = descriptor;
    return InstanceLockResult::kAcquired;
}

void InstanceLock::Release() {
    if (fDescriptor >= 0) {
        // The file stays: removing it would let a third start lock a new
        // file of the same name while a second still waits on the old one.
        ::close(fDescriptor);
        fDescriptor = -1;
    }
}

uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

} // namespace plat
