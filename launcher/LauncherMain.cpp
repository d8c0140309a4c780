// The launcher program: runs the autorun decision for the folder it lies in
// (the disc's root) and ends with its status. Its arguments are not used.
//
// It has no window: a refusal is shown in a message box when a display (or
// the dialog script of platform/DialogScript.h) is there, else written to
// standard error (also on Qt's headless platforms).

#include "launcher/Autorun.h"

#include "platform/DialogScript.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr char kCaption[] = "Spryloom";

// A box is shown only where someone can close it: on a display, not on a
// headless platform, where it would keep the launcher waiting for ever.
bool DisplayAvailable() {
    if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
        const std::string_view name(platform);
        if (name == "offscreen" || name == "minimal") return false;
        if (!name.empty()) return true;
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') return true;
    }
    return false;
}

} // namespace

int main() {
    // Made only when a message is to be shown: the usual run never starts
    // the user interface.
    std::unique_ptr<plat::GuiSession> gui;
    const int status = RunAutorun(plat::ProgramFolder(), [&gui](const std::string& message) {
        if (!gui && !plat::DialogScriptActive() && DisplayAvailable()) {
            gui = std::make_unique<plat::GuiSession>();
        }
        (void)plat::ShowMessageBox(plat::kNoWindow, message, kCaption, plat::MessageBoxButtons::kOk,
                                   plat::MessageBoxIcon::kStop);
    });
    return status;
}
