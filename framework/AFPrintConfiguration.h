#pragma once
// AFPrintConfiguration: the chosen printer and its settings for print jobs,
// and the questions the printer's driver answers about itself.
//
// It holds the printer's settings (plat::PrinterSettings: paper, orientation,
// resolution) and its names (plat::PrinterNames: driver, device, port), both
// absent when no printer is known, and the window that owns the print
// dialogs. Made, it holds the default printer without showing anything
// (platform/Printing.h: with no printer set up, the PDF printer). Kinds of
// configuration adjust the settings before the user sees the print dialog;
// a print session (framework/AFPrintSession.h) prints with them.
//
// Threads: one thread at a time (in the programs the stage thread, which
// runs the print command); the dialog runs on the UI thread while that
// thread waits. Ownership: the configuration owns its settings and names;
// the owner window is not owned and must outlive the configuration's
// dialogs. The configuration must outlive the sessions made with it.

#include <cstdint>
#include <memory>

class AFWindow;

namespace plat {
struct PrintDialogRequest;
struct PrinterNames;
struct PrinterSettings;
} // namespace plat

// One resolution a printer offers, in pixels per inch.
struct AFPrinterResolution {
    int32_t fX = 0;
    int32_t fY = 0;
};

class AFPrintConfiguration {
public:
    // What DeviceCapability asks the driver.
    static constexpr int32_t kCapabilityPapers = 2;          // paper codes, one value each
    static constexpr int32_t kCapabilityPaperSize = 3;       // paper sizes: width, height (tenths of a mm)
    static constexpr int32_t kCapabilityResolutions = 13;    // resolutions: x, y
    static constexpr int32_t kCapabilityOrientation = 17;    // the landscape angle (the answer; no values)
    // The most resolutions read; a printer that lists more offers none.
    static constexpr int32_t kMaxResolutions = 100;

    // The default printer, found without showing anything. `owner` (may be
    // null) owns the print dialogs.
    explicit AFPrintConfiguration(AFWindow* owner);
    virtual ~AFPrintConfiguration();
    AFPrintConfiguration(const AFPrintConfiguration&) = delete;
    AFPrintConfiguration& operator=(const AFPrintConfiguration&) = delete;

    // --- Virtual operations ---

    // The print setup dialog over the owner window, starting from the kept
    // printer; what it returns is kept. False without an owner window or when
    // the user cancelled.
    virtual bool RunPrintDialog();

    // --- Services ---

    bool HasDevMode() const { return fDevMode != nullptr; }
    // The printer's answer to the capability: the number of entries it has
    // (kCapabilityOrientation: the angle). `output` (may be null) receives
    // the values of at most `capacity` entries (two values an entry for
    // sizes and resolutions). -1 when no printer is held or the capability
    // is not one of the above.
    int32_t DeviceCapability(int32_t capability, int32_t* output, int32_t capacity) const;
    void SetOrientation(bool landscape);
    // The number of listed resolutions; 0 when the printer lists more than
    // kMaxResolutions or cannot say.
    int16_t ResolutionCount() const;
    // Copies the first `count` listed resolutions into `out` (room for
    // `count` entries). False when the list cannot be read, holds fewer than
    // `count` entries, or any listed value lies outside 1..30000.
    bool Resolutions(int16_t count, AFPrinterResolution* out) const;
    void SetResolution(int32_t x, int32_t y);
    // Sets the largest listed resolution whose x equals its y; false when the
    // list cannot be read or holds no such resolution.
    bool ChooseSquareResolution();

    // The kept settings and names (null when no printer is known), for the
    // session and for kinds of configuration that adjust them.
    plat::PrinterSettings* DevMode() const { return fDevMode.get(); }
    plat::PrinterNames* DevNames() const { return fDevNames.get(); }
    AFWindow* OwnerWindow() const { return fOwner; }
    // Keeps the settings and names a dialog returned (both or neither).
    void KeepPrinter(std::unique_ptr<plat::PrinterSettings> devMode, std::unique_ptr<plat::PrinterNames> devNames);
    // Runs the print dialog of `request` over the owner window, starting
    // from the kept printer (or none), and keeps the printer it returns when
    // the user confirmed; the request holds the dialog's answers either way.
    // False without an owner window or when the user cancelled.
    bool RunDialogFromKeptPrinter(plat::PrintDialogRequest& request);

private:
    std::unique_ptr<plat::PrinterSettings> fDevMode;
    std::unique_ptr<plat::PrinterNames> fDevNames;
    AFWindow* fOwner; // not owned
};
