// The e-mail viewer program: the agreement dialog, then the main window with
// the document named by the first argument (the path as the shell gave it),
// or one chosen in an Open dialog; then the message loop. Exit status: the
// loop's, 255 when the agreement is refused, 1 when the window cannot be
// made (with a message on standard error).
//
// With PC_VIEWER_LOG naming a file, the program appends to it, once the file
// is read and its first page drawn, what it read: a line "opened <name> kind
// <k> pages <n> form <tavik|zibs> title <0|1> ink <pixels of the page area
// not in its background colour> pid <process id>", or "not opened <name>".
// Tests that start the viewer through the e-mail program see with it what
// the viewer made of the file it was given.
#include "platform/FileDialog.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerWindow.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

void LogWhatWasRead(const viewer::ViewerWindow& window, const viewer::EmailDocument& document,
                    const std::string& path, bool opened) {
    const char* log = std::getenv("PC_VIEWER_LOG");
    if (log == nullptr || log[0] == '\0') return;
    FILE* out = std::fopen(log, "a");
    if (out == nullptr) return;
    const std::string name = path.substr(path.rfind('/') + 1);
    if (!opened) {
        std::fprintf(out, "not opened %s\n", name.c_str());
    } else {
        int64_t ink = 0;
        const std::vector<uint32_t>& pixels = window.Pixels();
        const plat::Box area = viewer::kPageAreaBox;
        if (pixels.size() >= static_cast<size_t>(viewer::kClientWidth) * viewer::kClientHeight) {
            const uint32_t background = pixels[static_cast<size_t>(area.top) * viewer::kClientWidth] & 0xFFFFFFu;
            for (int32_t y = area.top; y < area.bottom; ++y) {
                for (int32_t x = area.left; x < area.right; ++x) {
                    ink += (pixels[static_cast<size_t>(y) * viewer::kClientWidth + x] & 0xFFFFFFu) != background;
                }
            }
        }
        std::fprintf(out, "opened %s kind %d pages %d form %s title %d ink %lld pid %d\n", name.c_str(),
                     static_cast<int>(document.fProjectKind), static_cast<int>(document.PageCount()),
                     document.Form() == viewer::ViewerFileForm::kTavik ? "tavik" : "zibs",
                     document.TitleHeader() != nullptr ? 1 : 0, static_cast<long long>(ink),
                     static_cast<int>(::getpid()));
    }
    std::fclose(out);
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
    if (!path.empty()) {
        const bool opened = window.OpenDocument(path);
        // The first page as the first paint will show it.
        window.Render();
        LogWhatWasRead(window, document, path, opened);
    }
    plat::SetWindowVisible(window.Window(), true);
    plat::InvalidateBox(window.Window());
    plat::Message message;
    while (plat::GetNextMessage(message)) {
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
    return static_cast<int>(message.wParam);
}
