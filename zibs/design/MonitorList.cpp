/*
 * Keeps the monitors' boxes and colour depths in two parallel lists, and the number of the chosen
 * monitor in one process-wide variable. Both constructors fill the lists through AddMonitor and
 * then check the chosen number against the count. The number can be set before a list exists, so
 * one that is too high stands until the next list is made.
 */
#include "zibs/design/MonitorList.h"

#include <cctype>
#include <cstdlib>

namespace zibs {

namespace {

int32_t gChosenMonitor = 1;

// The stage's own size: what a program without a display session draws.
constexpr Box kStageBox{0, 0, 640, 480};
constexpr int32_t kTrueColour = 32;

} // namespace

int32_t ChosenMonitorNumber() { return gChosenMonitor; }
void SetChosenMonitor(int32_t n) { gChosenMonitor = n; }

bool ChosenMonitorFromArguments(const std::vector<std::string>& arguments) {
    bool taken = false;
    for (const std::string& argument : arguments) {
        if (argument.size() < 4 || argument[0] != '/' || std::tolower(static_cast<unsigned char>(argument[1])) != 'm' ||
            argument[2] != ':')
            continue;
        const char* digits = argument.c_str() + 3;
        char* end = nullptr;
        const long n = std::strtol(digits, &end, 10);
        // The number must fill the rest of the argument: "/m:2" is taken, while "/m:", "/m:2x",
        // "/m:0" and "/m:70000" are passed over and leave an earlier choice standing.
        if (end == digits || *end != '\0' || n < 1 || n > 0xFFFF) continue;
        gChosenMonitor = static_cast<int32_t>(n);
        taken = true;
    }
    return taken;
}

MonitorList::MonitorList() {
    EnumerateMonitors();
    CheckChosen();
}

MonitorList::MonitorList(const std::vector<plat::MonitorInfo>& monitors, const std::vector<int32_t>& depths) {
    for (size_t i = 0; i < monitors.size(); ++i) {
        const plat::Box& b = monitors[i].box;
        // A monitor without a matching entry in depths is listed with depth 0.
        AddMonitor(Box(b.left, b.top, b.right, b.bottom), i < depths.size() ? depths[i] : 0);
    }
    CheckChosen();
}

MonitorList::~MonitorList() { Clear(); }

void MonitorList::Clear() {
    fBoxes.clear();
    fDepths.clear();
    fCount = 0;
}

void MonitorList::CheckChosen() const {
    if (fCount < gChosenMonitor) gChosenMonitor = 1;
}

void MonitorList::EnumerateMonitors() {
    Clear();
    const std::vector<plat::MonitorInfo> monitors = plat::Monitors();
    for (const plat::MonitorInfo& monitor : monitors) {
        const plat::Box& b = monitor.box;
        AddMonitor(Box(b.left, b.top, b.right, b.bottom), plat::MonitorDepth(monitor));
    }
    // The list therefore has a monitor 1, the number CheckChosen falls back to.
    if (fCount == 0) AddMonitor(kStageBox, kTrueColour);
}

bool MonitorList::AddMonitor(const Box& box, int32_t bitsPerPixel) {
    fBoxes.push_back(box);
    fDepths.push_back(bitsPerPixel);
    ++fCount;
    return true;
}

Box MonitorList::MonitorBox(int32_t n) const {
    if (n < 1 || n > fCount) return Box(0, 0, 0, 0);
    return fBoxes[static_cast<size_t>(n - 1)];
}

int32_t MonitorList::MonitorDepth(int32_t n) const {
    if (n < 1 || n > fCount) return 0;
    return fDepths[static_cast<size_t>(n - 1)];
}

} // namespace zibs
