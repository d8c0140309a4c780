/*
 * Checks what a printer configuration reads from its printer, what its setters store, and how it
 * answers without a usable printer. The fixture sets PC_PDF_OUTPUT to a file in its own folder
 * before a test builds a configuration, because the default PDF printer takes its port from there.
 * The tests reach into the configuration through DevNames and DevMode, or swap the printer with
 * KeepPrinter, and then look at the answers. The setup dialog is answered by a script whose lines
 * are used up in order.
 */
#include "framework/AFPrintConfiguration.h"

#include "framework/AFWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Printing.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::TempFolder;

// The window that owns the print dialogs.
AFWindowDescription OwnerDescription() {
    return frameworktest::TestWindowDescription(UUBox(20, 30, 420, 330));
}

// Every test prints to a PDF file of its own folder.
class AFPrintConfigurationTest : public testsupport::GuardedTest {
protected:
    // Runs after the members below are initialised, so fOutput already holds its path; setenv
    // copies the text.
    AFPrintConfigurationTest() { setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1); }
    ~AFPrintConfigurationTest() override { unsetenv("PC_PDF_OUTPUT"); }

    TempFolder fFolder;
    // Must stay below fFolder: members are initialised in the order of their declaration, and this
    // one reads the folder's path.
    std::string fOutput = fFolder.Path() + "out.pdf";
};

TEST_F(AFPrintConfigurationTest, HoldsTheDefaultPrinterWhichIsThePdfPrinterOnABareMachine) {
    // Null means no owner window, which is enough for everything here except the setup dialog.
    AFPrintConfiguration configuration(nullptr);
    ASSERT_TRUE(configuration.HasDevMode());
    ASSERT_NE(configuration.DevNames(), nullptr);
    EXPECT_EQ(configuration.DevNames()->driver, plat::kPdfDriverName);
    EXPECT_EQ(configuration.DevNames()->port, fOutput);
    EXPECT_EQ(configuration.DevMode()->deviceName, plat::kPdfDeviceName);
}

TEST_F(AFPrintConfigurationTest, CapabilitiesComeFromThePrinterWithinTheRoomGiven) {
    AFPrintConfiguration configuration(nullptr);
    *configuration.DevNames() = plat::PrinterNames{plat::kPdfDriverName, plat::kPdfDeviceName, fOutput};
    plat::PrinterCapabilities expected;
    // Asked of the platform with the same names, so that the expected papers follow the printer
    // and are not listed in the test.
    ASSERT_TRUE(plat::QueryPrinterCapabilities(*configuration.DevNames(), expected));
    const int32_t paperCount = static_cast<int32_t>(expected.paperCodes.size());

    using C = AFPrintConfiguration;
    // Without a buffer the answer is just the number of entries, from which a caller can size one.
    EXPECT_EQ(configuration.DeviceCapability(C::kCapabilityPapers, nullptr, 0), paperCount);
    // Only `capacity` entries are written.
    std::vector<int32_t> values(8, -7);
    // The answer is the full count even when the room is smaller. With room for 3, values 0 to 2
    // are written and 3 to 7 keep the -7 they were filled with.
    EXPECT_EQ(configuration.DeviceCapability(C::kCapabilityPapers, values.data(), 3), paperCount);
    EXPECT_EQ(values, (std::vector<int32_t>{expected.paperCodes[0], expected.paperCodes[1], expected.paperCodes[2],
                                            -7, -7, -7, -7, -7}));
    values.assign(8, -7);
    // Capacity counts entries, not integers. A paper size takes two integers, width then height,
    // so 2 entries fill values 0 to 3.
    EXPECT_EQ(configuration.DeviceCapability(C::kCapabilityPaperSize, values.data(), 2), paperCount);
    EXPECT_EQ(values, (std::vector<int32_t>{expected.paperSizes[0].width, expected.paperSizes[0].height,
                                            expected.paperSizes[1].width, expected.paperSizes[1].height, -7, -7,
                                            -7, -7}));
    values.assign(10, -7);
    // Here the room is larger than the list: 4 resolutions of two integers fill 8 values, and the
    // last two keep their -7.
    EXPECT_EQ(configuration.DeviceCapability(C::kCapabilityResolutions, values.data(), 5), 4);
    EXPECT_EQ(values, (std::vector<int32_t>{150, 150, 300, 300, 600, 600, 1200, 1200, -7, -7}));
    // Orientation is no list; the answer is the value itself.
    EXPECT_EQ(configuration.DeviceCapability(C::kCapabilityOrientation, nullptr, 0), 90);
    // A capability that is not known gives -1, which cannot be taken for an empty list.
    EXPECT_EQ(configuration.DeviceCapability(99, values.data(), 5), -1);
}

TEST_F(AFPrintConfigurationTest, ResolutionsAreReadAndSet) {
    AFPrintConfiguration configuration(nullptr);
    *configuration.DevNames() = plat::PrinterNames{plat::kPdfDriverName, plat::kPdfDeviceName, fOutput};
    // Refers to the settings the configuration holds, so the setters' work shows through it. It
    // would dangle if KeepPrinter replaced them.
    plat::PrinterSettings& devMode = *configuration.DevMode();
    // Cleared so that the bits checked below can come only from the setters.
    devMode.fields = 0;

    ASSERT_EQ(configuration.ResolutionCount(), 4);
    AFPrinterResolution list[4];
    ASSERT_TRUE(configuration.Resolutions(4, list));
    EXPECT_EQ(list[3].fX, 1200);
    EXPECT_EQ(list[0].fY, 150);
    // Asking for 5 of 4 entries is an error, so a caller goes by ResolutionCount first.
    EXPECT_FALSE(configuration.Resolutions(5, list)) << "more than the printer lists";

    // Two different values, so that mixing up the two directions would show.
    configuration.SetResolution(600, 300);
    EXPECT_EQ(devMode.printQuality, 600);
    EXPECT_EQ(devMode.yResolution, 300);
    EXPECT_EQ(devMode.fields, plat::kSettingPrintQuality | plat::kSettingYResolution);
    // Replaces the uneven 600 x 300 with 1200 x 1200, the highest of the four listed.
    ASSERT_TRUE(configuration.ChooseSquareResolution());
    EXPECT_EQ(devMode.printQuality, 1200);
    EXPECT_EQ(devMode.yResolution, 1200);

    configuration.SetOrientation(true);
    EXPECT_EQ(devMode.orientation, plat::kOrientationLandscape);
    EXPECT_NE(devMode.fields & plat::kSettingOrientation, 0u);
    configuration.SetOrientation(false);
    EXPECT_EQ(devMode.orientation, plat::kOrientationPortrait);
}

TEST_F(AFPrintConfigurationTest, WithoutAPrinterNothingIsAnswered) {
    AFPrintConfiguration configuration(nullptr);
    // Drops the default printer that the constructor had found.
    configuration.KeepPrinter(nullptr, nullptr);
    EXPECT_FALSE(configuration.HasDevMode());
    int32_t values[4] = {};
    EXPECT_EQ(configuration.DeviceCapability(AFPrintConfiguration::kCapabilityPapers, values, 2), -1);
    // The failed query behind this gives -1, but the count turns it into 0, so a loop over the
    // resolutions simply does nothing.
    EXPECT_EQ(configuration.ResolutionCount(), 0);
    AFPrinterResolution list[1];
    EXPECT_FALSE(configuration.Resolutions(1, list));
    EXPECT_FALSE(configuration.ChooseSquareResolution());
    // With no settings to write to, both setters must do nothing, and must not create settings
    // either.
    configuration.SetOrientation(true);
    configuration.SetResolution(300, 300);
    EXPECT_FALSE(configuration.HasDevMode());

    // A printer that is not known answers nothing either.
    configuration.KeepPrinter(std::make_unique<plat::PrinterSettings>(),
                              std::make_unique<plat::PrinterNames>(plat::PrinterNames{"none", "Gone", ""}));
    // HasDevMode speaks of the settings alone; it stays true although the names lead to no
    // printer.
    EXPECT_TRUE(configuration.HasDevMode());
    EXPECT_EQ(configuration.DeviceCapability(AFPrintConfiguration::kCapabilityResolutions, nullptr, 0), -1);
    EXPECT_EQ(configuration.ResolutionCount(), 0);
}

TEST_F(AFPrintConfigurationTest, TheSetupDialogNeedsAnOwnerAndKeepsWhatItReturns) {
    testsupport::WindowSweep sweep;
    // Two lines are enough: the call without an owner returns before a dialog runs, so it uses up
    // no line and leaves none in the log.
    const std::string script = "printdialog cancel\nprintdialog ok\n";
    DialogLog log(&script);
    AFPrintConfiguration unowned(nullptr);
    EXPECT_FALSE(unowned.RunPrintDialog());

    AFWindow owner(OwnerDescription());
    AFPrintConfiguration configuration(&owner);
    ASSERT_EQ(configuration.DevNames()->driver, plat::kPdfDriverName);
    // A name that no real printer has makes it visible whether the dialog's result was stored.
    configuration.KeepPrinter(std::make_unique<plat::PrinterSettings>(),
                              std::make_unique<plat::PrinterNames>(plat::PrinterNames{"none", "Gone", ""}));
    EXPECT_FALSE(configuration.RunPrintDialog());
    EXPECT_EQ(configuration.DevNames()->device, "Gone") << "a cancelled dialog changes nothing";
    EXPECT_TRUE(configuration.RunPrintDialog());
    EXPECT_EQ(configuration.DevNames()->driver, plat::kPdfDriverName) << "an unknown printer gave way to the default";

    // Both lines show the PDF printer although "Gone" was held, so the dialog had already opened
    // on the default printer, even when it was then cancelled.
    const std::vector<std::string> expected = {
        "printdialog kind=setup printer=\"PDF File\" copies=1 pages=1-1 -> cancel",
        "printdialog kind=setup printer=\"PDF File\" copies=1 pages=1-1 -> ok",
    };
    EXPECT_EQ(log.Lines(), expected);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
