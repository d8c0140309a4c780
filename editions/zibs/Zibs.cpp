// Edition Zibs' program: a window over the chosen monitor ("/m:n" on the
// command line) with the edition's 640 x 480 stage, which runs through its
// scenes by number: 0 the intro (its film; a click or a key skips it), 1 the
// pick-a-project scene, where choosing a project button starts a project of
// that kind, 2 the design screen, 3 the preview and 4 the credits. The
// disc's files are read from beside the program: Zibs/Sample.mms (leaves),
// Zibs/Sample.mmp (pictures), the film files of the string table's list
// (Zibs/ZibsIntr.MMF) and Photos/ (the photo folder). Closing the window,
// the scenes' quit (Ctrl+Q) or the credits end the program, except on the
// design screen, where the quit is the screen's exit: it arms the screen's
// exit countdown (its event 5), which the program drives with the time that
// passes, and a second later the screen asks about a modified project and
// goes to the credits, which end the program at a click or a key. Beside
// the program the build puts the e-mail program's starter (zibs-mail-stub)
// and the viewer (viewer), which the design screen's E-mail packs into
// NAME.run.
//
// The application object answers what the scenes ask of the program
// (SceneServices): the scenes by number, the stage window's palette, the
// generated-picture collection of labelled buttons, the default alignments
// of text leaves (leaf 125) and the closing question, which on the preview
// asks about a modified project and saves it on Yes, and on the design
// screen starts its exit countdown instead.
// At start-up it also makes the stage's colour matcher from the palette
// picture of leaf 468.
// It also answers the pick-a-project scene (PickAProjectServices): the
// group variants are numbered settings in the program's registry key, the
// open button reads a project file chosen in an open dialog, and a project
// button sets the kind of the program's project.
//
// The program owns the scanner session that the Get Photos dialog's scan
// button uses (zibs/design/DesignSceneScanner.h): the main loop starts the
// session when the design screen first starts (the dialog waits for the
// start at most the session's time-out, and a time-out counts as no scanner),
// brings the source up when the dialog asks, offers every message to the
// source and, when the source has closed, hands the stage command 62 (the
// scanned picture, which the design screen places on the current page)
// and 65 (the dialog closes).
//
// Threads: the main thread runs the window and its messages (and the
// scanner's session); the stage has its own thread, on which the scenes run
// (and with them the services).

#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEngine.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "foundation/ALThread.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/UUFile.h"
#include "foundation/UUPath.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/AFSettings.h"
#include "framework/AFWindow.h"
#include "framework/MMStageWindow.h"
#include "platform/FileDialog.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/Message.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "zibs/AlertBox.h"
#include "zibs/ColorMatcher.h"
#include "zibs/ScaledDibRenderer.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/design/DesignScene.h"
#include "zibs/design/DesignSceneScanner.h"
#include "zibs/design/MonitorList.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/films/IntroScene.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ProjectFile.h"
#include "zibs/preview/PreviewScene.h"
#include "zibs/scenes/CreditsScene.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/scenes/PickProjectScene.h"
#include "zibs/scenes/SceneServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kStageWidth = 640;
constexpr int32_t kStageHeight = 480;
// The generated-picture collection: its size and collection number.
constexpr int32_t kGeneratedPictures = 1024;
constexpr int16_t kGeneratedCollection = static_cast<int16_t>(48879);
// Leaf 125: the default horizontal (tag 0) and vertical (tag 1) alignment of
// text leaves that give none.
constexpr zibs::ScriptedLeafID kAlignmentLeaf = zibs::MakeLeafID(0, 125);
// Leaf 468: tag 2 the palette picture, whose colours the stage's colour
// matcher answers from.
constexpr zibs::ScriptedLeafID kApplicationLeaf = zibs::MakeLeafID(0, 468);
constexpr int16_t kPalettePictureTag = 2;
// The stage's scenes by number.
enum SceneNumber : int32_t {
    kIntroSceneNumber = 0,
    kPickAProjectSceneNumber = 1,
    kDesignSceneNumber = 2,
    kPreviewSceneNumber = 3,
    kCreditsSceneNumber = 4,
    kSceneCount = 5,
};
// The closing question about a modified project (Yes, No, Cancel).
constexpr int32_t kModifiedQuestionText = 200;
// The project files' type list ("name|patterns||") and their extension.
constexpr uint16_t kProjectFilterText = 170;
constexpr uint16_t kProjectExtensionText = 171;

// Where the program keeps its settings: the registry key holds the
// pick-a-project groups' variants; the projects folder is where the open
// and save dialogs start.
constexpr AFSettingsNames kZibsNames = {
    "Software\\Vantor Interactive\\Zibs\\1.0", // registry key (per machine)
    "zibs.ini",                               // ini file in the program folder
    "kto.ini",                                // ini file shared by the editions
    "zibs",                                   // folder in the user's data folder
};

std::string StringResource(uint16_t id) {
    const char* text = plat::FindStringResource(id);
    return text != nullptr ? text : "";
}

// The type list of a file dialog from a text of pairs "name|patterns|",
// ended by an empty name ("Projects (*.KVT)|*.KVT||").
std::vector<plat::FileFilter> FiltersFromText(const std::string& text) {
    std::vector<plat::FileFilter> filters;
    size_t at = 0;
    while (at < text.size()) {
        const size_t bar = text.find('|', at);
        if (bar == std::string::npos || bar == at) break;
        const size_t end = text.find('|', bar + 1);
        const std::string patterns = text.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        if (patterns.empty()) break;
        filters.push_back(plat::FileFilter{text.substr(at, bar - at), patterns});
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return filters;
}

// A project file dialog of the disc's type list, starting in the folder.
plat::FileDialogRequest ProjectFileRequest(plat::FileDialogKind kind, const std::string& folder) {
    plat::FileDialogRequest request;
    request.kind = kind;
    request.filters = FiltersFromText(StringResource(kProjectFilterText));
    request.defaultExtension = StringResource(kProjectExtensionText);
    request.initialDirectory = folder;
    return request;
}

// What the pick-a-project scene asks of the program: the numbered settings
// live in the program's registry key (by the names of the disc's
// settings-name leaf), the kind goes to the program's project (the
// default), and the open button reads a project file chosen in a dialog.
class ZibsPickServices : public zibs::PickAProjectServices {
public:
    explicit ZibsPickServices(AFSettings& settings)
        : zibs::PickAProjectServices(settings.RegistryKey()), fSettings(settings) {}

    // The file chosen in the open dialog, read into the program's project.
    // The project takes the file's folder and name only once the whole file
    // read: a file that cannot be read leaves the open project as it was
    // (with the reader's message). A cancelled dialog or a file that does not
    // open: false, no message.
    bool OpenProjectDialog() override {
        UUDirectory start;
        fSettings.ProjectsFolder(start);
        std::string chosen;
        if (!plat::RunFileDialog(ProjectFileRequest(plat::FileDialogKind::kOpen, start.Text()), chosen)) return false;
        UUDirectory folder;
        UUPathName name;
        if (!UUSplitPath(chosen.c_str(), folder, name) || name.Text()[0] == '\0') return false;
        UUFile file;
        if (!file.Open(folder, name.Text(), kUUFileModeRead)) return false;
        zibs::Project& project = zibs::TheProject();
        if (!zibs::ReadProjectFile(project, file)) return false;
        project.SetFile(folder.Text(), name.Text());
        (void)fSettings.SetProjectsFolder(folder);
        return true;
    }

private:
    AFSettings& fSettings;
};

// Drives the design screen's exit countdown while the screen runs: every
// step passes the milliseconds since the step before, on the stage thread
// (the countdown asks its question and changes the scene from there).
class ExitCountdownThread : public MMLightweightThread {
public:
    explicit ExitCountdownThread(zibs::DesignScene* scene)
        : MMLightweightThread("Exit countdown", scene->Stage()), fScene(scene),
          fLast(std::chrono::steady_clock::now()) {}

    bool StepBody() override {
        if (State() == kTerminating) return false;
        if (State() == kRunning) {
            const auto now = std::chrono::steady_clock::now();
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - fLast).count();
            fLast = now;
            // A clock that jumps cannot run the countdown more than a step.
            fScene->AddElapsedTime(static_cast<int32_t>(std::min<int64_t>(elapsed, 1000)));
        }
        SleepFor(kStepMs);
        return true;
    }

private:
    static constexpr int32_t kStepMs = 50;
    zibs::DesignScene* fScene; // not owned; owns this thread
    std::chrono::steady_clock::time_point fLast;
};

// The design screen with its exit countdown driven while it runs. It keeps
// the class name of the screen it extends: scripts and logs know the screen
// by it.
class DesignScene : public zibs::DesignScene {
public:
    explicit DesignScene(MMStage* stage) : zibs::DesignScene(stage) {}
    ~DesignScene() override { EndCountdown(); }

    void Start() override {
        zibs::DesignScene::Start();
        // The scanner's session starts on the window thread while the
        // screen is in use, so that the Get Photos dialog finds it ready.
        if (zibs::DesignSceneScanner* scanner = zibs::ProgramScanner()) scanner->AskToStart();
        fCountdown.Set(new (std::nothrow) ExitCountdownThread(this));
        if (fCountdown.IsSet()) fCountdown->Activate();
    }
    void Stop() override {
        EndCountdown();
        zibs::DesignScene::Stop();
    }
    // The screen's exit: the countdown's event.
    void Exit() { HandleEvent(kEventCountdown, -1); }

private:
    void EndCountdown() {
        if (fCountdown.IsSet()) fCountdown->StopIfScheduled();
        fCountdown.Reset();
    }

    UUOwned<ExitCountdownThread> fCountdown;
};

class ZibsApplication : public zibs::SceneServices {
public:
    ZibsApplication() : fSettings(kZibsNames, ProgramDirectory()) {}

    // On the design screen the quit is the screen's exit: its countdown
    // asks about a modified project and leaves for the credits, so the
    // program does not quit here. On the preview, a modified project asks
    // whether to save it first: Yes saves (quitting when the save
    // succeeds), No quits, Cancel stays. Elsewhere nothing is asked.
    bool ConfirmQuit() override {
        MMBaseScene* current = fStage != nullptr ? fStage->CurrentScene() : nullptr;
        if (current != nullptr && current == fScenes[kDesignSceneNumber]) {
            static_cast<DesignScene*>(current)->Exit();
            return false;
        }
        const bool showsProject = current != nullptr && current == fScenes[kPreviewSceneNumber];
        if (!showsProject || !zibs::TheProject().IsChanged()) return true;
        switch (zibs::AlertBox(kModifiedQuestionText, zibs::AlertBox::kYesNoCancel).Show()) {
        case 1: return SaveProject();
        case 2: return true;
        default: return false;
        }
    }
    // Whether the desktop's close request must take the scenes' quit path
    // (which asks about the changed project) instead of ending at once: on
    // the design screen and the preview while the project has changes.
    bool CloseNeedsQuestion() const {
        MMBaseScene* current = fStage != nullptr ? fStage->CurrentScene() : nullptr;
        const bool showsProject = current != nullptr && (current == fScenes[kDesignSceneNumber] ||
                                                          current == fScenes[kPreviewSceneNumber]);
        return showsProject && zibs::TheProject().IsChanged();
    }
    MMStage* Stage() const { return fStage; }
    MMBaseScene* StageScene(int32_t number) override {
        return number >= 0 && number < kSceneCount ? fScenes[number] : nullptr;
    }
    void SetStagePalette(const MMPalette256& palette) override {
        if (fWindow != nullptr) fWindow->SetPalette(palette);
    }
    MMBitmapPictureCollection* GeneratedPictures() override { return fGenerated.get(); }
    int32_t DefaultHorizontalAlignment() override { return fHorizontal; }
    int32_t DefaultVerticalAlignment() override { return fVertical; }

    // Opens the disc's files and the program's settings; false (with a
    // message) when a disc file is missing.
    bool OpenData(const std::string& folder) {
        fLeaves = zibs::ScriptLoader::Open(UUDirectory((folder + "Zibs/").c_str()), "Sample.mms");
        fArt = MMPictureLoader::Open(UUDirectory((folder + "Zibs/").c_str()), "Sample.mmp", false);
        if (fLeaves == nullptr || fArt == nullptr) {
            std::fprintf(stderr, "zibs: the disc's files Zibs/Sample.mms and Zibs/Sample.mmp are missing in %s\n",
                         folder.c_str());
            return false;
        }
        // The film files of the string table's list (the intro's first).
        const std::vector<std::string> films = zibs::FilmFileNames();
        if (films.empty() || !zibs::MMOpenFilmFiles(UUDirectory((folder + "Zibs/").c_str()), films)) {
            std::fprintf(stderr, "zibs: the disc's film files (Zibs/ZibsIntr.MMF) cannot be opened in %s\n",
                         folder.c_str());
            return false;
        }
        zibs::RegisterScriptAnimations(fLeaves->FileNumber());
        zibs::RegisterAssetPacketMakers();
        fGenerated = std::make_unique<MMBitmapPictureCollection>(kGeneratedPictures, kGeneratedCollection);
        const zibs::DesignLeaf alignments(kAlignmentLeaf, 2);
        fHorizontal = alignments.Long(0);
        fVertical = alignments.Long(1);
        zibs::SetPhotoFolders(folder + "Photos/", folder + "Photos/");
        if (!zibs::TheLayoutList().Load(zibs::kLayoutListLeaf)) {
            std::fprintf(stderr, "zibs: the disc's project kinds cannot be read\n");
            return false;
        }
        MakeColorMatcher();
        fSettings.OpenRegistryKey();
        fPickServices = std::make_unique<ZibsPickServices>(fSettings);
        return true;
    }

    // The stage's scenes, made with the stage, which starts on the intro.
    void MakeScenes(MMStage* stage, AFWindow* window) {
        fStage = stage;
        fWindow = window;
        fScenes[kIntroSceneNumber] = new zibs::IntroScene(stage);
        auto* pick = new zibs::PickAProjectScene(stage);
        pick->SetServices(fPickServices.get());
        fScenes[kPickAProjectSceneNumber] = pick;
        fScenes[kDesignSceneNumber] = new DesignScene(stage);
        fScenes[kPreviewSceneNumber] = new zibs::PreviewScene(stage);
        fScenes[kCreditsSceneNumber] = new zibs::CreditsScene(stage);
    }
    MMBaseScene* FirstScene() const { return fScenes[kIntroSceneNumber]; }
    // The stage has ended and deleted its scenes.
    void ForgetScenes() {
        for (MMBaseScene*& scene : fScenes) scene = nullptr;
        fStage = nullptr;
        fWindow = nullptr;
    }

    void CloseData() {
        zibs::TheProject().SetProjectKind(zibs::Project::kNoKind);
        zibs::SetStageColorMatcher(nullptr);
        fMatcher.reset();
        fPickServices.reset();
        zibs::ClearLabelledPictures();
        fGenerated.reset();
        delete fArt;
        fArt = nullptr;
        zibs::MMDeleteAllFilmLoaders();
        MMDeleteAllScriptLoaders();
        fLeaves.reset();
        zibs::SetPhotoFolders("", "");
    }

private:
    static UUDirectory ProgramDirectory() {
        UUDirectory directory;
        UUGetProgramDirectory(directory);
        return directory;
    }

    // The stage's colour matcher: the palette picture's colours with entry 0
    // black and entry 255 white, index 0 skipped and the stage's reserved
    // entries excluded. Without the picture or its colour table there is
    // none, and 8-bit drawings match against their own surface's palette.
    void MakeColorMatcher() {
        const int32_t picture = zibs::TypedLeaf(kApplicationLeaf, 3).FindRowInt(kPalettePictureTag, 0, 0);
        MMPalette256 palette{};
        if (!zibs::PictureExists(picture) || !MMPictureHandle::MMPictureHandleFromID(picture).CopyPalette(palette))
            return;
        palette.fEntries[0] = MMRGB{0, 0, 0, 0};
        palette.fEntries[MMPalette256::kEntries - 1] = MMRGB{255, 255, 255, 0};
        fMatcher = std::make_unique<zibs::ColorMatcher>(palette, 0, zibs::kZibsExcludedIndices);
        zibs::SetStageColorMatcher(fMatcher.get());
    }

    // Saves the project into its file, or into one chosen in a save dialog
    // when it has none yet; a failed save shows its message. True when the
    // project was saved.
    bool SaveProject() {
        zibs::Project& project = zibs::TheProject();
        if (!project.Folder().empty() && !project.FileName().empty())
            return zibs::SaveProjectFileTo(project, UUDirectory(project.Folder().c_str()), project.FileName().c_str());
        UUDirectory start;
        fSettings.ProjectsFolder(start);
        plat::FileDialogRequest request = ProjectFileRequest(plat::FileDialogKind::kSave, start.Text());
        request.initialName = project.FileName();
        std::string chosen;
        if (!plat::RunFileDialog(request, chosen)) return false;
        UUDirectory folder;
        UUPathName name;
        if (!UUSplitPath(chosen.c_str(), folder, name) || name.Text()[0] == '\0') return false;
        if (!zibs::SaveProjectFileTo(project, folder, name.Text())) return false;
        project.SetFile(folder.Text(), name.Text());
        (void)fSettings.SetProjectsFolder(folder);
        return true;
    }

    AFSettings fSettings;
    std::unique_ptr<ZibsPickServices> fPickServices;
    MMStage* fStage = nullptr;            // the window's
    AFWindow* fWindow = nullptr;          // the program's
    MMBaseScene* fScenes[kSceneCount] = {}; // the stage's
    std::unique_ptr<zibs::ScriptLoader> fLeaves;
    MMPictureLoader* fArt = nullptr;
    std::unique_ptr<MMBitmapPictureCollection> fGenerated;
    std::unique_ptr<zibs::ColorMatcher> fMatcher;
    int32_t fHorizontal = 0;
    int32_t fVertical = 0;
};

const AFWindowClass& StageWindowClass() {
    static const AFWindowClass sClass = [] {
        AFWindowClass windowClass;
        windowClass.fClassName = "ZibsStageWindow";
        return windowClass;
    }();
    return sClass;
}

// The stage's window: the scene's quit closes it; its end ends the loop.
// The desktop's close request on a changed project is handed to the stage
// as the scenes' quit (Ctrl+Q), which asks whether to save it and stays
// when the answer is Cancel or the save fails; the window closes when that
// quit comes back here.
class ZibsWindow : public MMStageWindow {
public:
    ZibsWindow(const AFWindowDescription& description, std::atomic<bool>* ended, const ZibsApplication* application)
        : MMStageWindow(description), fEnded(ended), fApplication(application) {}
    ~ZibsWindow() override {
        // The stage ends with the window: a scene still waiting for the
        // scanner's start gets its answer first.
        if (fScanner != nullptr) fScanner->EndServing();
        *fEnded = true;
    }
    void SetScanner(zibs::DesignSceneScanner* scanner) { fScanner = scanner; }
    void QuitApplication() override {
        fQuitConfirmed = true;
        plat::PostToWindow(Handle(), plat::kMsgClose, 0, 0);
    }
    bool CanClose() override {
        if (fQuitConfirmed || !fApplication->CloseNeedsQuestion()) return true;
        MMStage* stage = fApplication->Stage();
        if (stage == nullptr) return true;
        stage->PostInput(MMStageEvent::Character(static_cast<int32_t>(ALMilliseconds()), kCtrlQCharacter, 0));
        return false;
    }

private:
    static constexpr uint8_t kCtrlQCharacter = 17;
    std::atomic<bool>* fEnded;
    const ZibsApplication* fApplication;
    zibs::DesignSceneScanner* fScanner = nullptr; // the program's; outlives the window
    bool fQuitConfirmed = false;
};

} // namespace

int main(int argc, char** argv) {
    plat::GuiSession gui(argc, argv);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    zibs::ChosenMonitorFromArguments(arguments);

    // The rich-text facility: the design screen edits and draws its texts
    // through rich-text controls.
    AFEditRichTextControl::LoadLibrary();
    // The engine's pulse-task managers: the films' streams refill on the
    // first, the sound engine works on the second.
    if (!MMEngineStartup()) {
        std::fprintf(stderr, "zibs: the engine cannot start\n");
        MMEngineShutdown();
        AFEditRichTextControl::FreeLibrary();
        return 1;
    }
    ZibsApplication application;
    zibs::SetSceneServices(&application);
    if (!application.OpenData(plat::ProgramFolder())) {
        application.CloseData();
        zibs::SetSceneServices(nullptr);
        MMEngineShutdown();
        AFEditRichTextControl::FreeLibrary();
        return 1;
    }

    // The window is the stage's size, centred on the chosen monitor.
    UUBox box(0, 0, kStageWidth, kStageHeight);
    {
        const zibs::MonitorList monitors;
        const zibs::Box screen = monitors.MonitorBox(zibs::ChosenMonitorNumber());
        const int32_t left = screen.fLeft + (screen.Width() - kStageWidth) / 2;
        const int32_t top = screen.fTop + (screen.Height() - kStageHeight) / 2;
        box = UUBox(left, top, left + kStageWidth, top + kStageHeight);
    }
    AFWindowDescription description;
    description.fClass = &StageWindowClass();
    description.fBox = box;
    description.fStyle = plat::kStyleCaption;
    std::atomic<bool> ended{false};
    std::unique_ptr<zibs::DesignSceneScanner> scanner;
    auto* window = new ZibsWindow(description, &ended, &application);
    int status = 0;
    if (window->Handle() == plat::kNoWindow) {
        std::fprintf(stderr, "zibs: the window cannot be made\n");
        status = 1;
    } else {
        const char* title = plat::FindStringResource(1);
        window->SetTitle(title != nullptr ? title : "Zibs");
        auto* stage = new MMStage(window, UUBox(0, 0, kStageWidth, kStageHeight), zibs::StageDrawingDepth());
        // The scanner's session is served by the loop below; its pictures
        // reach the stage as commands.
        scanner = std::make_unique<zibs::DesignSceneScanner>(window->Handle());
        scanner->SetServed([stage](int32_t command) {
            stage->PostInput(MMStageEvent::Command(static_cast<int32_t>(ALMilliseconds()), command));
        });
        window->SetScanner(scanner.get());
        zibs::SetProgramScanner(scanner.get());
        // The stage keeps the scenes; it starts on the intro, whose end (or
        // a click or key) changes to the pick-a-project scene.
        application.MakeScenes(stage, window);
        stage->Start(application.FirstScene());
        plat::Message message;
        while (!ended) {
            while (!ended && plat::PeekNextMessage(message)) {
                if (message.message == plat::kMsgQuit) ended = true;
                else if (!scanner->ProcessEvent(message)) plat::DispatchToWindow(message);
            }
            if (!ended) scanner->Serve();
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (!ended) delete window; // ends the stage: the scene stops on its thread
    application.ForgetScenes();
    // The stage has ended: nothing asks the scanner any more; its session
    // shuts down here, on the thread that served it.
    zibs::SetProgramScanner(nullptr);
    scanner.reset();
    // The films go before the managers that refill their streams.
    application.CloseData();
    zibs::SetSceneServices(nullptr);
    MMEngineShutdown();
    AFEditRichTextControl::FreeLibrary();
    return status;
}
