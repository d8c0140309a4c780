#pragma once
// The first-generation engine's hook for an exclusive full-screen display.
// Here it is never connected: the program's 640 x 480 8-bit canvas is shown
// converted to true colour in a window centred on a black full-screen window
// (platform/Canvas8.h), and the user's screen mode is never changed. So every
// question gets the answer of an absent display driver and every caller takes
// its ordinary drawing path:
//   Attach                  true, nothing done
//   SetMode                 false: the canvas is centred in the main window
//   CreateOffscreenSurface  null: artists keep their pixels in memory
//   CreatePrimarySurface    false: the top enclosure draws through the canvas
//   RestoreAll              false: nothing to restore, no forced redraw
// The operations keep their shape so that callers read as they would with a
// connected display.
//
// One global instance, made by the application while it creates its windows
// and deleted with them; reached through DisplayInterface().
//
// Threads: the application's one thread.

#include "platform/Message.h"

#include <cstdint>
#include <vector>

namespace tavik {

// A display surface of the interface; none is ever made here.
struct MMDisplaySurface;

class MMDirectDrawInterface {
public:
    // The argument (the display driver to use) is ignored.
    explicit MMDirectDrawInterface(const void* driver = nullptr);
    virtual ~MMDirectDrawInterface();
    MMDirectDrawInterface(const MMDirectDrawInterface&) = delete;
    MMDirectDrawInterface& operator=(const MMDirectDrawInterface&) = delete;

    virtual bool Attach(plat::WindowHandle window);
    virtual bool SetMode(int16_t width, int16_t height);
    // Null; rowStride is left as it is.
    virtual MMDisplaySurface* CreateOffscreenSurface(int16_t width, int16_t height, int32_t& rowStride);
    virtual void ReleaseSurface(MMDisplaySurface* surface);
    virtual bool CreatePrimarySurface();
    virtual bool RestoreAll();

    MMDisplaySurface* PrimarySurface() const { return fPrimarySurface; }
    bool IsConnected() const { return fDriver != nullptr; }

private:
    const void* fDriver = nullptr;
    const void* fLibrary = nullptr;
    MMDisplaySurface* fPrimarySurface = nullptr;
    // The driver's and the emulation's capability blocks; the first field of
    // each is its size.
    static constexpr int32_t kCapabilityBytes = 172;
    uint8_t fDriverCapabilities[kCapabilityBytes] = {};
    uint8_t fEmulationCapabilities[kCapabilityBytes] = {};
    std::vector<MMDisplaySurface*> fSurfaces;
};

// The global interface; null while none is made.
MMDirectDrawInterface* DisplayInterface();
// Sets the global interface (the application, when it makes and deletes it).
void SetDisplayInterface(MMDirectDrawInterface* displayInterface);

} // namespace tavik
