#include "foundation/WinTab.h"

#include <atomic>

namespace {

// What every entry of an absent library answers.
intptr_t Placeholder(...) {
    return 0;
}

// Null while not loaded (always, on this platform).
std::atomic<void*> gModule{nullptr};
WinTabEntry gEntries[kWinTabEntryCount] = {Placeholder, Placeholder, Placeholder, Placeholder,
                                           Placeholder, Placeholder, Placeholder};

} // namespace

bool WinTabLoad() {
    // No tablet library exists for this platform: nothing is loaded and the
    // entries stay placeholders.
    return WinTabIsLoaded();
}

bool WinTabIsLoaded() {
    return gModule.load() != nullptr;
}

void WinTabUnload() {
    gModule.store(nullptr);
    for (WinTabEntry& entry : gEntries) entry = Placeholder;
}

WinTabEntry WinTabEntryAt(int32_t index) {
    if (index < 0 || index >= kWinTabEntryCount) return Placeholder;
    return gEntries[index];
}
