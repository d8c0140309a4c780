#pragma once
// WinDisplayDepths: the system's display monitors with their bits per pixel,
// as the platform enumerates them (the primary monitor first). Start-up takes
// from it the box of the monitor the program window goes on. Monitors are
// numbered from 1 in enumeration order.
//
// A monitor is kept by its handle, the platform's name for it: asking for its
// box later gives its box at that time, and fails once the monitor is gone.
//
// The class-wide monitor number is the monitor that start-up chose (its
// setting, default 1); a record that finds fewer monitors sets it back to 1.
//
// Threads: a record belongs to the thread that made it; it may be made on
// any thread (the depths are asked on the UI thread, which must not be
// waiting for the caller). The monitor number may be read and set by any
// thread.

#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "platform/Gui.h"

#include <cstdint>
#include <string>

// The handle of one monitor: its name on the platform.
struct WinMonitorHandle {
    std::string fName;
};

class WinDisplayDepths {
public:
    // Enumerates the monitors; afterwards, when fewer were found than the
    // class-wide monitor number, that number is set back to 1.
    WinDisplayDepths();
    WinDisplayDepths(const WinDisplayDepths&) = delete;
    WinDisplayDepths& operator=(const WinDisplayDepths&) = delete;

    // The monitors found.
    int32_t Count() const { return fCount; }
    // The platform's description of monitor n (1..Count) as it is now. False
    // when n names no monitor or the monitor is gone.
    bool MonitorInfo(int32_t n, plat::MonitorInfo& info) const;
    // Enumerates the monitors again, refreshing the stored depth of each known
    // monitor (an unknown monitor ends the enumeration), and returns the
    // depth of monitor n; 0 when n names no monitor.
    int32_t DepthOf(int32_t n);

    // The enumeration's steps, one call per monitor; each returns whether the
    // enumeration goes on. AddMonitor appends the monitor and its depth;
    // UpdateMonitor refreshes the depth of a monitor already held and stops
    // at one that is not.
    bool AddMonitor(const plat::MonitorInfo& monitor, int32_t depth);
    bool UpdateMonitor(const plat::MonitorInfo& monitor, int32_t depth);

    // The class-wide monitor number (default 1).
    static int32_t MonitorNumber();
    static void SetMonitorNumber(int32_t number);

private:
    int32_t fCount = 0;
    UUGrowableArray<WinMonitorHandle> fMonitors;
    UUGrowableArray<int32_t> fDepths;
};

// The full box of monitor n of the record, in screen coordinates; the
// all-zero box when the monitor's description cannot be had.
UUBox WinMonitorBox(const WinDisplayDepths& record, int32_t n);
