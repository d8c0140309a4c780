#pragma once
// MonitorList: the display monitors with their boxes (screen coordinates)
// and colour depths, in the order the platform reports them (monitor 1 is
// the first reported). Edition Zibs shows its full-screen stage on the
// chosen monitor; the program start and the stage make a short-lived list
// whenever they need that monitor's box or depth.
//
// The chosen monitor is process-wide, counted from 1 (default 1); the
// command line option "/m:" followed by a number sets it, and making a list
// brings it back to 1 when fewer monitors exist.
//
// Threads: the program's interface thread (the platform answers depths
// there). Ownership: the list owns its entries.

#include "platform/Gui.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zibs {

class MonitorList {
public:
    // The platform's monitors; without any (no display session), one entry
    // of the stage's size, 640 x 480 at 32 bits, at (0, 0).
    MonitorList();
    // The given monitors with their depths (what the platform would report).
    MonitorList(const std::vector<plat::MonitorInfo>& monitors, const std::vector<int32_t>& depths);
    ~MonitorList();
    MonitorList(const MonitorList&) = delete;
    MonitorList& operator=(const MonitorList&) = delete;

    // Lists the platform's monitors again.
    void EnumerateMonitors();
    // Appends a monitor; always true.
    bool AddMonitor(const Box& box, int32_t bitsPerPixel);

    int32_t Count() const { return fCount; }
    // Monitor n, counted from 1; an empty box and depth 0 outside 1 to count.
    Box MonitorBox(int32_t n) const;
    int32_t MonitorDepth(int32_t n) const;

private:
    void Clear();
    // ChosenMonitor falls back to 1 when fewer monitors exist.
    void CheckChosen() const;

    int32_t fCount = 0;
    std::vector<Box> fBoxes;
    std::vector<int32_t> fDepths;
};

// The chosen monitor (from 1).
int32_t ChosenMonitorNumber();
void SetChosenMonitor(int32_t n);
// Reads "/m:<n>" among the arguments (case-insensitive); the last one given
// counts. A number below 1 or not a number leaves the choice alone. True when
// an option was taken.
bool ChosenMonitorFromArguments(const std::vector<std::string>& arguments);

} // namespace zibs
