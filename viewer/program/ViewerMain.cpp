// The e-mail viewer program: the agreement dialog, then the main window with
// the document named by the first argument (the path as the shell gave it),
// or one chosen in an Open dialog; then the message loop. Exit status: the
// loop's, 255 when the agreement is refused, 1 when the window cannot be
// made (with a message on standard error).
#include "platform/FileDialog.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerWindow.h"

#include <cstdio>
#include <string>

namespace {

// The extensions edition Tavik gives its e-mail data file, one per project
// type.
constexpr const char* kExtensions[] = {"tbm", "tca", "tpc", "tkc", "tcf", "tce", "tcp", "tdi", "tdl", "tgc",
                                       "tpg", "tlh", "tnt", "tnd", "tpf", "tpl", "tpm", "tlp", "tbr", "tbp"};

bool ChooseEmailFile(plat::WindowHandle owner, const std::string& programFolder, std::string& path) {
    plat::FileFilter filter{"All Types ", ""};
    for (const char* extension : kExtensions) {
        if (!filter.patterns.empty()) filter.patterns += ';';
        filter.patterns += std::string("*.") + extension;
    }
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kOpen;
    request.owner = owner;
    request.filters = {filter};
    request.initialDirectory = programFolder;
    request.refuseReadOnly = false;
    return plat::RunFileDialog(request, path);
}

} // namespace

int main(int argc, char** argv) {
    plat::GuiSession gui(argc, argv);
    if (!viewer::ShowAgreementDialog()) return -1;
    viewer::EmailDocument document;
    viewer::ViewerWindow window(document);
    if (!window.Create()) {
        std::fprintf(stderr, "viewer: the window cannot be made\n");
        return 1;
    }
    std::string path = argc > 1 ? argv[1] : "";
    if (path.empty()) {
        std::string folder = argv[0];
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash);
        if (!ChooseEmailFile(window.Window(), folder, path)) path.clear();
    }
    if (!path.empty()) window.OpenDocument(path);
    plat::SetWindowVisible(window.Window(), true);
    plat::InvalidateBox(window.Window());
    plat::Message message;
    while (plat::GetNextMessage(message)) {
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
    return static_cast<int>(message.wParam);
}
