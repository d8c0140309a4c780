// A program on the engine's stage: one 800 x 600 stage window showing the
// demo scene (framework/demo/StageDemoScene.h): boxes, pictures and text in
// nested enclosures, the sample disc's intro animation and the disc's row of
// picture buttons. The stage thread draws only what changed; the boxes light
// up under the mouse, the buttons restart the animation, wake it and quit.
//
//   stage-demo [--disc <folder>] [--still] [--quit-after-ms <ms>]
//
// The pictures and scripts come from the sample disc (Sample.mms, Sample.mmp,
// Sample.mma): beside the program, or on the volume labelled as the
// program's string 475 says. --disc names a folder that stands for that
// volume (the build's <build>/disc), absolute or relative to the current
// folder; a folder that cannot serve (missing, not a folder, without the
// disc's files) is named with the reason and the program ends. --still leaves the animation standing,
// so nothing moves until the mouse does. --quit-after-ms ends the program
// once the stage has run that long (unattended runs).
// The exit status is 0 when the run ended without an error, 1 after an
// error, 2 for a wrong command line.

#include "engine/MMEngine.h"
#include "engine/MMStage.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "framework/MMStageWindow.h"
#include "framework/demo/StageDemoScene.h"
#include "foundation/UUPath.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/Resources.h"
#include "platform/Volumes.h"
#include "platform/Window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kAllocationFlag = 1;

struct DemoOptions {
    std::string fDisc;
    StageDemoScene::Animation fAnimation = StageDemoScene::Animation::kPlay;
    int32_t fQuitAfterMs = -1;
};

// Reads the options; false (with a message) for anything else.
bool ReadOptions(int argc, char** argv, DemoOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--still") == 0) {
            options.fAnimation = StageDemoScene::Animation::kStill;
        } else if (std::strcmp(argument, "--disc") == 0 && i + 1 < argc) {
            options.fDisc = argv[++i];
        } else if (std::strcmp(argument, "--quit-after-ms") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long ms = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || ms < 0 || ms > INT32_MAX) {
                std::fprintf(stderr, "stage-demo: --quit-after-ms takes a number of milliseconds\n");
                return false;
            }
            options.fQuitAfterMs = static_cast<int32_t>(ms);
        } else {
            std::fprintf(stderr, "usage: stage-demo [--disc <folder>] [--still] [--quit-after-ms <ms>]\n");
            return false;
        }
    }
    return true;
}

// The --disc folder as an absolute path ending in '/' (a relative one is
// taken from the current folder, as the shell means it), or "" after a
// message that names the folder and why it cannot stand for the disc. The
// engine finds the disc's volume only by an absolute path and would otherwise
// fail later with no word of the folder.
std::string UsableDiscFolder(const std::string& given) {
    std::string folder = given;
    if (folder.empty() || folder.front() != '/') folder = plat::CurrentFolder() + "/" + folder;
    const auto unusable = [&folder](const std::string& why) {
        std::fprintf(stderr, "stage-demo: the disc folder %s %s\n", folder.c_str(), why.c_str());
        return std::string();
    };
    if (!plat::Exists(folder.c_str())) return unusable("does not exist");
    if (!plat::IsDirectory(folder.c_str())) return unusable("is not a folder");
    UUDirectory directory;
    if (!directory.Set(folder.c_str())) return unusable("has a path too long for the engine");
    for (const uint32_t list : {kMMScriptFileList, kMMPictureFileList, kMMSoundFileList, kMMBlobFileList}) {
        UUPathName name;
        for (uint32_t item = 0; MMFindListedFile(list, item, name); ++item) {
            if (!UUFileExists(directory, name.Text())) {
                return unusable(std::string("has no ") + name.Text() +
                                " (the build writes the sample disc into <build>/disc/)");
            }
        }
    }
    return directory.Text();
}

class StageDemoApplication : public AFApplication {
public:
    StageDemoApplication(ALAllocator* allocator, const DemoOptions& options)
        : AFApplication(allocator), fOptions(options) {}

    // The cursors, then the engine over the sample disc.
    bool Init() override {
        if (!AFApplication::Init()) return false;
        if (!fOptions.fDisc.empty()) {
            const char* label = plat::FindStringResource(kMMDataDiscLabelString);
            if (label) plat::AddTestVolume(label, fOptions.fDisc);
        }
        return MMEngineStartup();
    }

    // The stage window is gone by now (its stage with it).
    void Exit() override {
        MMEngineShutdown();
        AFApplication::Exit();
    }

    // No documents: the options were read before the run.
    bool ParseCommandLine() override { return false; }

    // The stage window, centred on the primary monitor; the stage on it with
    // the demo scene. The stage's first tick shows the window.
    bool CreateMainWindow() override {
        static const AFWindowClass sClass = [] {
            AFWindowClass windowClass;
            windowClass.fStyle = plat::kClassOwnDc;
            windowClass.fHasBackground = true;
            windowClass.fBackgroundRgb = 0x000000;
            windowClass.fClassName = "StageDemoClass";
            return windowClass;
        }();
        constexpr int32_t width = StageDemoScene::kWidth;
        constexpr int32_t height = StageDemoScene::kHeight;
        int32_t left = 100;
        int32_t top = 100;
        const auto monitors = plat::Monitors();
        if (!monitors.empty()) {
            const plat::Box& work = monitors.front().workBox;
            left = work.left + (work.right - work.left - width) / 2;
            top = work.top + (work.bottom - work.top - height) / 2;
        }
        AFWindowDescription description;
        description.fClass = &sClass;
        description.fBox = UUBox(left, top, left + width, top + height);
        description.fStyle = plat::kStyleCaption;
        auto* window = new (Allocator(), kAllocationFlag) MMStageWindow(description);
        if (!window) return AFErrorState::RecordFailureWithoutError();
        if (window->Handle() == plat::kNoWindow) {
            delete window;
            return AFErrorState::RecordFailureWithoutError();
        }
        window->SetTitle("Stage demo");

        // The window takes the stage as it is made (unless its image could
        // not be made: then nothing took it).
        auto* stage = new (Allocator(), kAllocationFlag) MMStage(window, UUBox(0, 0, width, height), 32);
        if (!stage) return AFErrorState::RecordFailureWithoutError();
        if (!stage->HasOffscreen()) {
            delete stage;
            return AFErrorState::RecordFailureWithoutError();
        }
        auto* scene = new (Allocator(), kAllocationFlag) StageDemoScene(stage, fOptions.fAnimation);
        if (!scene) return AFErrorState::RecordFailureWithoutError();
        scene->SetQuitTime(fOptions.fQuitAfterMs);
        stage->Start(scene);
        return true;
    }

private:
    DemoOptions fOptions;
};

} // namespace

int main(int argc, char** argv) {
    DemoOptions options;
    if (!ReadOptions(argc, argv, options)) return 2;
    if (!options.fDisc.empty()) {
        options.fDisc = UsableDiscFolder(options.fDisc);
        if (options.fDisc.empty()) return 1;
    }
    plat::GuiSession gui(argc, argv);
    AFSetCommandLine(argc, argv);
    ALAllocator allocator;
    bool ok = false;
    {
        StageDemoApplication application(&allocator, options);
        ok = application.Run();
    }
    return ok ? 0 : 1;
}
