/*
 * Fills two parallel lists, names and depths, once in the constructor; monitor n sits at index n -
 * 1 in both. Boxes are not stored: MonitorInfo finds the stored name in a fresh enumeration, while
 * DepthOf rewrites the stored depths before it answers. The chosen monitor number lives outside
 * the records, in one atomic that they share.
 */
#include "engine/WinDisplayDepths.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<int32_t> sMonitorNumber{1};

} // namespace

WinDisplayDepths::WinDisplayDepths() {
    for (const plat::MonitorInfo& monitor : plat::Monitors()) {
        if (!AddMonitor(monitor, plat::MonitorDepth(monitor))) break;
    }
    // With one monitor found, a stored number of 2 goes back to 1.
    if (fCount < sMonitorNumber.load()) sMonitorNumber.store(1);
}

bool WinDisplayDepths::AddMonitor(const plat::MonitorInfo& monitor, int32_t depth) {
    ++fCount;
    fMonitors.InsertAt(fMonitors.Count(), WinMonitorHandle{monitor.name});
    fDepths.InsertAt(fDepths.Count(), depth);
    return true;
}

bool WinDisplayDepths::UpdateMonitor(const plat::MonitorInfo& monitor, int32_t depth) {
    for (int32_t i = 0; i < fMonitors.Count(); ++i) {
        if (fMonitors.ItemAt(i)->fName == monitor.name) {
            *fDepths.ItemAt(i) = depth;
            return true;
        }
    }
    return false;
}

bool WinDisplayDepths::MonitorInfo(int32_t n, plat::MonitorInfo& info) const {
    // With two monitors held, 1 and 2 pass; 0 and 3 fail and leave info untouched.
    if (n < 1 || n > fMonitors.Count()) return false;
    const std::string& name = fMonitors.ItemAt(n - 1)->fName;
    for (const plat::MonitorInfo& monitor : plat::Monitors()) {
        if (monitor.name == name) {
            info = monitor;
            return true;
        }
    }
    return false;
}

int32_t WinDisplayDepths::DepthOf(int32_t n) {
    for (const plat::MonitorInfo& monitor : plat::Monitors()) {
        // Monitors enumerated after an unknown one keep the depths stored earlier.
        if (!UpdateMonitor(monitor, plat::MonitorDepth(monitor))) break;
    }
    if (n < 1 || n > fDepths.Count()) return 0;
    return *fDepths.ItemAt(n - 1);
}

int32_t WinDisplayDepths::MonitorNumber() {
    return sMonitorNumber.load();
}

void WinDisplayDepths::SetMonitorNumber(int32_t number) {
    sMonitorNumber.store(number);
}

UUBox WinMonitorBox(const WinDisplayDepths& record, int32_t n) {
    plat::MonitorInfo info;
    if (!record.MonitorInfo(n, info)) return UUBox::UUBoxBaseZero();
    return UUBox(info.box.left, info.box.top, info.box.right, info.box.bottom);
}
