/*
 * Gives fixed answers to display requests without calling any display library, and holds the
 * global pointer through which callers reach the interface.
 */
#include "tavik/engine/MMDirectDrawInterface.h"

#include <cstring>

namespace tavik {

namespace {
MMDirectDrawInterface* gDisplayInterface = nullptr;
} // namespace

MMDirectDrawInterface::MMDirectDrawInterface(const void* /*driver*/) {
    // Puts 172 into the first four bytes of each block and leaves the rest zero; memcpy avoids
    // writing an integer through a byte array's address.
    const int32_t size = kCapabilityBytes;
    std::memcpy(fDriverCapabilities, &size, sizeof size);
    std::memcpy(fEmulationCapabilities, &size, sizeof size);
}

MMDirectDrawInterface::~MMDirectDrawInterface() {
    // Nothing was ever connected, so nothing is released but the list.
    fSurfaces.clear();
    fPrimarySurface = nullptr;
}

bool MMDirectDrawInterface::Attach(plat::WindowHandle /*window*/) { return true; }

bool MMDirectDrawInterface::SetMode(int16_t /*width*/, int16_t /*height*/) { return false; }

MMDisplaySurface* MMDirectDrawInterface::CreateOffscreenSurface(int16_t /*width*/, int16_t /*height*/,
                                                                int32_t& /*rowStride*/) {
    return nullptr;
}

void MMDirectDrawInterface::ReleaseSurface(MMDisplaySurface* surface) {
    // A surface that is not in the list, null included, changes nothing.
    std::erase(fSurfaces, surface);
}

bool MMDirectDrawInterface::CreatePrimarySurface() { return false; }

bool MMDirectDrawInterface::RestoreAll() { return false; }

MMDirectDrawInterface* DisplayInterface() { return gDisplayInterface; }

// Only stores the pointer: the previous instance is not deleted, and the caller must set null
// before deleting the current one.
void SetDisplayInterface(MMDirectDrawInterface* displayInterface) { gDisplayInterface = displayInterface; }

} // namespace tavik
