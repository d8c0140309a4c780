/*
 * Keeps one printer, as a pair of settings and names, and answers questions about its abilities.
 * The constructor and the dialogs fill the pair through KeepPrinter, the setters edit the settings
 * in place, and DeviceCapability queries the driver by the names. The resolution methods build on
 * one another: ChooseSquareResolution takes its count and list from ResolutionCount and
 * Resolutions, then stores its choice with SetResolution.
 */
#include "framework/AFPrintConfiguration.h"

#include "framework/AFWindow.h"
#include "platform/Printing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The printer's resolutions, at most kMaxResolutions of them; false when
// the printer cannot say.
bool ReadResolutions(const AFPrintConfiguration& configuration, std::vector<AFPrinterResolution>& list) {
    constexpr int32_t kRoom = AFPrintConfiguration::kMaxResolutions;
    // Each resolution takes two values, x then y, so 100 entries need 200 integers.
    int32_t values[2 * kRoom];
    const int32_t count = configuration.DeviceCapability(AFPrintConfiguration::kCapabilityResolutions, values, kRoom);
    if (count < 0) return false;
    list.clear();
    // The count is what the printer has, not what was written, so it is cut to kRoom: a printer
    // with 150 resolutions fills 100 entries here.
    for (int32_t i = 0; i < std::min(count, kRoom); ++i) list.push_back(AFPrinterResolution{values[2 * i], values[2 * i + 1]});
    return true;
}

} // namespace

AFPrintConfiguration::AFPrintConfiguration(AFWindow* owner) : fOwner(owner) {
    auto devMode = std::make_unique<plat::PrinterSettings>();
    auto devNames = std::make_unique<plat::PrinterNames>();
    plat::PrintDialogRequest request;
    request.flags = plat::kPrintDialogReturnDefault;
    // When no default is found, both pointers stay null; DeviceCapability then answers -1 and the
    // setters do nothing.
    if (plat::RunPrintDialog(plat::kNoWindow, request, *devNames, *devMode)) KeepPrinter(std::move(devMode), std::move(devNames));
}

AFPrintConfiguration::~AFPrintConfiguration() = default;

bool AFPrintConfiguration::RunPrintDialog() {
    plat::PrintDialogRequest request;
    request.flags = plat::kPrintDialogPrintSetup;
    return RunDialogFromKeptPrinter(request);
}

bool AFPrintConfiguration::RunDialogFromKeptPrinter(plat::PrintDialogRequest& request) {
    if (!fOwner) return false;
    // The dialog works on copies, so cancelling leaves the kept printer as it was, whatever was
    // changed in the copies.
    auto devMode = std::make_unique<plat::PrinterSettings>();
    auto devNames = std::make_unique<plat::PrinterNames>();
    if (fDevMode && fDevNames) {
        *devMode = *fDevMode;
        *devNames = *fDevNames;
    }
    const bool confirmed = plat::RunPrintDialog(fOwner->Handle(), request, *devNames, *devMode);
    if (confirmed) KeepPrinter(std::move(devMode), std::move(devNames));
    return confirmed;
}

void AFPrintConfiguration::KeepPrinter(std::unique_ptr<plat::PrinterSettings> devMode,
                                       std::unique_ptr<plat::PrinterNames> devNames) {
    // Settings and names describe the same printer, so half a pair is dropped together with the
    // old one.
    if (devMode && devNames) {
        fDevMode = std::move(devMode);
        fDevNames = std::move(devNames);
    } else {
        fDevMode.reset();
        fDevNames.reset();
    }
}

int32_t AFPrintConfiguration::DeviceCapability(int32_t capability, int32_t* output, int32_t capacity) const {
    if (!fDevMode || !fDevNames) return -1;
    plat::PrinterCapabilities capabilities;
    if (!plat::QueryPrinterCapabilities(*fDevNames, capabilities)) return -1;
    // A null output or a negative capacity leaves no room, yet the full count is still answered.
    // That lets a caller ask for the size first, as ResolutionCount does.
    const int32_t room = output ? std::max(capacity, 0) : 0;
    switch (capability) {
    case kCapabilityPapers: {
        const int32_t count = static_cast<int32_t>(capabilities.paperCodes.size());
        for (int32_t i = 0; i < std::min(count, room); ++i) output[i] = capabilities.paperCodes[i];
        return count;
    }
    case kCapabilityPaperSize: {
        const int32_t count = static_cast<int32_t>(capabilities.paperSizes.size());
        for (int32_t i = 0; i < std::min(count, room); ++i) {
            output[2 * i] = capabilities.paperSizes[i].width;
            output[2 * i + 1] = capabilities.paperSizes[i].height;
        }
        return count;
    }
    case kCapabilityResolutions: {
        const int32_t count = static_cast<int32_t>(capabilities.resolutions.size());
        // With 3 resolutions and a capacity of 2, this writes output[0] to output[3] and the
        // answer is still 3.
        for (int32_t i = 0; i < std::min(count, room); ++i) {
            output[2 * i] = capabilities.resolutions[i].x;
            output[2 * i + 1] = capabilities.resolutions[i].y;
        }
        return count;
    }
    case kCapabilityOrientation: return capabilities.landscapeAngle;
    default: return -1;
    }
}

void AFPrintConfiguration::SetOrientation(bool landscape) {
    if (!fDevMode) return;
    fDevMode->orientation = landscape ? plat::kOrientationLandscape : plat::kOrientationPortrait;
    fDevMode->fields |= plat::kSettingOrientation;
}

int16_t AFPrintConfiguration::ResolutionCount() const {
    const int32_t count = DeviceCapability(kCapabilityResolutions, nullptr, 0);
    if (count < 0 || count > kMaxResolutions) return 0;
    return static_cast<int16_t>(count);
}

bool AFPrintConfiguration::Resolutions(int16_t count, AFPrinterResolution* out) const {
    std::vector<AFPrinterResolution> list;
    if (!ReadResolutions(*this, list)) return false;
    if (count < 0 || count > static_cast<int32_t>(list.size())) return false;
    // Every entry read is checked, not only the first `count`, so one odd value makes the whole
    // list unusable. `out` is untouched on failure.
    for (const AFPrinterResolution& r : list)
        if (r.fX < 1 || r.fX > 30000 || r.fY < 1 || r.fY > 30000) return false;
    std::copy_n(list.begin(), count, out);
    return true;
}

void AFPrintConfiguration::SetResolution(int32_t x, int32_t y) {
    if (!fDevMode) return;
    // The settings hold 16-bit values. Clamping turns 70000 into 32767, where a plain cast would
    // give 4464.
    fDevMode->printQuality = static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
    fDevMode->yResolution = static_cast<int16_t>(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
    fDevMode->fields |= plat::kSettingPrintQuality | plat::kSettingYResolution;
}

bool AFPrintConfiguration::ChooseSquareResolution() {
    const int16_t count = ResolutionCount();
    if (count == 0) return false;
    std::vector<AFPrinterResolution> list(static_cast<size_t>(count));
    if (!Resolutions(count, list.data())) return false;
    const AFPrinterResolution* best = nullptr;
    // Of 300x300, 600x600 and 1200x600 this picks 600x600, since the last is not square. `best`
    // points into `list`, which must not change until the resolution is set.
    for (const AFPrinterResolution& r : list)
        if (r.fX == r.fY && (!best || r.fX > best->fX)) best = &r;
    if (!best) return false;
    SetResolution(best->fX, best->fY);
    return true;
}
