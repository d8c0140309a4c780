#include "foundation/AFCursorSet.h"

#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "platform/Folders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Made and deleted on the UI thread, read by whoever builds a stage.
std::atomic<AFCursorSet*> gCursorSet{nullptr};

} // namespace

// --- AFCursor ---------------------------------------------------------------------

bool AFCursor::Take(plat::CursorLoad load) {
    if (load.cursor) {
        fCursorHandle = std::move(load.cursor);
        fLoaded = 1;
        return true;
    }
    // The earlier shape is gone: the cursor counts as never loaded again, so
    // Apply shows the arrow rather than hiding the pointer.
    fLoaded = 0;
    AFErrorState::RecordCode(AFE_BAD_CURSOR, load.error);
    return false;
}

bool AFCursor::LoadAnimated(int32_t id) {
    fCursorHandle.reset();
    const auto number = static_cast<uint16_t>(id);
    if (const plat::CursorResource* animated = plat::FindCursorResource(number, plat::CursorResourceKind::kAnimated)) {
        plat::CursorLoad load = plat::CursorFromAnimatedResource(*animated);
        if (!load.cursor) {
            // The data was refused: the cursor file of that number, looked
            // for in the program's own folder only (never the current
            // directory, which anyone may fill).
            char name[32];
            std::snprintf(name, sizeof name, "CUR%d.ANI", static_cast<int>(static_cast<int16_t>(id)));
            load = plat::LoadCursorFile(plat::ProgramFolder() + name);
        }
        return Take(std::move(load));
    }
    return Take(plat::LoadCursorResource(number));
}

bool AFCursor::LoadSystem(plat::SystemCursor name) {
    fCursorHandle.reset();
    plat::CursorLoad load;
    load.cursor = plat::SystemCursorShape(name);
    if (!load.cursor) load.error = EINVAL;
    return Take(std::move(load));
}

bool AFCursor::LoadFromModule(uint16_t name) {
    fCursorHandle.reset();
    return Take(plat::LoadCursorResource(name));
}

bool AFCursor::SetNone() {
    fCursorHandle.reset();
    fLoaded = 1;
    return true;
}

void AFCursor::Apply() const {
    if (fLoaded) {
        plat::SetCursor(fCursorHandle);
    } else {
        plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kArrow));
    }
}

// --- AFCursorSet ------------------------------------------------------------------

AFCursorSet::AFCursorSet() {
    gCursorSet.store(this, std::memory_order_release);
}

AFCursorSet::~AFCursorSet() {
    AFCursorSet* self = this;
    gCursorSet.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

AFCursorSet* AFCursorSet::TheCursorSet() {
    return gCursorSet.load(std::memory_order_acquire);
}

bool AFCursorSet::Load() {
    fArrow.Set(new (ALObjectAllocator, 1) AFCursor());
    fText.Set(new (ALObjectAllocator, 1) AFCursor());
    fWait.Set(new (ALObjectAllocator, 1) AFCursor());
    fNone.Set(new (ALObjectAllocator, 1) AFCursor());
    const bool loaded = fArrow.IsSet() && fText.IsSet() && fWait.IsSet() && fNone.IsSet() &&
                        fArrow->LoadSystem(plat::SystemCursor::kArrow) &&
                        fText->LoadSystem(plat::SystemCursor::kIBeam) &&
                        fWait->LoadSystem(plat::SystemCursor::kWait) && fNone->SetNone();
    if (!loaded) {
        AFErrorState::RecordFailureWithoutError();
        return false;
    }
    fArrow->Apply();
    return true;
}
