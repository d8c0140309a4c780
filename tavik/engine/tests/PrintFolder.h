#pragma once
// Shared by the engine's printing tests: a fresh folder (TempFolder.h) with
// the default printer, the PDF printer, writing fOutput there; test printers
// are removed afterwards, and a watchdog turns a hang into a failure. Test
// thread only.

#include "platform/Printing.h"
#include "platform/tests/GuiTestSupport.h"
#include "tavik/engine/tests/TempFolder.h"

#include <stdlib.h>

#include <string>

namespace taviktest {

class PrintFolder : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        fOutput = fPath + "out.pdf";
        setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PC_PDF_OUTPUT");
        plat::RemoveTestPrinters();
        TempFolder::TearDown();
    }

    std::string fOutput;
    testsupport::Watchdog fWatchdog;
};

} // namespace taviktest
