// Edition Tavik's program: the first-generation application over the disc's
// script, picture and sound files. It starts into its title scene (scene 0;
// the first sound of the disc plays with its intro) and leaves through its
// credits scene (scene 3): the desktop's close key on the title scene quits
// the title as its quit button does, and the credits end the program at the
// first input or the next close request. A new project chosen on the title
// (a kind of the title's categories) opens the design screen (scene 1) on a
// project of that kind; the title's open shows the design screen's open
// dialog, and goes back to the title when no project was read; the design screen leads to the preview (scene 2,
// when the program has one), back to the title, and through its exit
// countdown to the credits. The scenes find the application, their numbered
// scenes and the preferences file through the program's scene services.
//
// The program owns the one project the design screen edits, the font list
// the styled texts make their fonts from, and the answers clip art asks of
// its page.
//
// At the end of its start-up it opens the vector clip-art file for every
// clip-art drawing, makes the palette matcher that clip art is drawn with,
// and loads the project kinds and page layouts from the script file; a
// script file whose kind or layout table is refused ends the start-up as a
// missing file does.
//
// Settings for tests (environment): PC_TAVIK_CLOSE_AFTER_MS=<n> posts the
// close request to the main window n milliseconds after the main loop
// started, as the desktop's close key would, and again every n milliseconds
// after that; PC_TAVIK_SCENE_LOG=<file> appends the name of every scene
// started ("title", "design", "preview", "credits") to the file, one a line;
// PC_TAVIK_EVENTS="<scene>:<event>:<value> ..." sends button events in turn,
// each once its scene (0 title, 1 design, 2 preview) shows with nothing
// pending (the title: once its content shows): "0:11:5 1:34:0" starts a
// project of kind 5 and previews it, "0:4:0" opens. Further steps:
// "<scene>:type:<text>" posts the text's characters to the main window as
// the keyboard would, one a turn of the main loop ('_' stands for a blank);
// "<scene>:wait:<ms>" lets that many milliseconds pass before the next step
// (for work the scenes put off to a later turn of the main loop, such as
// saving); "<scene>:close:0" posts the close request as the desktop's close
// key would (scene 3 is the credits); "<scene>:shot:<name>" asks for a
// screen shot when PC_TAVIK_SHOTS=<folder> is set: the program makes
// <folder>/<name>.wanted and holds the next steps (the scene goes on
// drawing) until <folder>/<name>.taken exists, or a minute has passed, so a
// test takes its shot at that step however slowly the machine runs.

#include "platform/Clock.h"
#include "platform/Gui.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "tavik/KindTable.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/clipart/VectorFile.h"
#include "tavik/design/DesignScene.h"
#include "tavik/pages/Project.h"
#include "tavik/preview/PreviewScene.h"
#include "tavik/text/FontList.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/MMSoundMixer.h"
#include "tavik/engine/Preferences.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/scenes/CreditsScene.h"
#include "tavik/scenes/SceneServices.h"
#include "tavik/scenes/TitleScene.h"
#include "zibs/ColorMatcher.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The scene names the scene log writes.
const char* SceneName(int32_t number) {
    switch (number) {
    case 0:
        return "title";
    case 1:
        return "design";
    case 2:
        return "preview";
    case 3:
        return "credits";
    default:
        return "scene";
    }
}

// What clip art asks of its page: the page's project kind and its asset of
// a role.
class PaneQueries : public tavik::AssetPaneQueries {
public:
    int32_t ProjectKind(const tavik::Pane& pane) const override { return pane.ProjectKind(); }
    const tavik::Asset* FindAssetOfKind(const tavik::Pane& pane, int32_t role) const override {
        return pane.FindAssetOfKind(role, false);
    }
};

class TavikApplication : public tavik::MMApplication, public tavik::SceneServices {
public:
    // --- Scene services
    tavik::MMApplication* Application() override { return this; }
    tavik::MMScene* StageScene(int32_t number) override {
        switch (number) {
        case 0:
            return fTitle.get();
        case 1:
            return fDesign.get();
        case 2:
            return fPreview.get();
        case 3:
            return fCredits.get();
        default:
            return nullptr;
        }
    }
    const char* PreferenceFile() override { return fPreferences[0] != '\0' ? fPreferences : nullptr; }
    // The labelled buttons the scenes draw are kept in a picture collection
    // of the program's own, under a collection number no picture file of
    // the disc takes.
    int32_t AddGeneratedPicture(int16_t width, int16_t height, const uint8_t* pixels) override {
        if (fGenerated == nullptr) {
            tavik::MMPictureCollection* open =
                tavik::MMPictureLoader::Collection(tavik::MakeFirstGenID(kGeneratedPictures, 0));
            fGenerated = open != nullptr ? dynamic_cast<tavik::MMGeneratedPictureCollection*>(open)
                                         : tavik::MMPictureLoader::OpenGenerated(kGeneratedPictures, kGeneratedCapacity);
        }
        const tavik::MMColorEntry* colors = Colors();
        if (fGenerated == nullptr || colors == nullptr || width <= 0 || height <= 0 || pixels == nullptr) return -1;
        const int32_t entry = fGenerated->Add(tavik::BuildPictureEntry(static_cast<uint16_t>(width),
                                                                        static_cast<uint16_t>(height), true, colors, pixels));
        return entry < 0 ? -1 : tavik::MakeFirstGenID(kGeneratedPictures, entry);
    }

    bool InitScenes() override {
        fTaskThread = std::make_unique<tavik::SimpleTaskThread>(Stage(), tavik::SimpleTaskThread::kDefaultPeriodMs);
        tavik::SimpleTaskThread::SetGlobal(fTaskThread.get());
        fTaskThread->Activate();
        fSoundChannel = std::make_unique<tavik::MMSoundChannel>("Application sound channel");
        fErrorChannel = std::make_unique<tavik::MMSoundChannel>("Error sound channel");
        tavik::SetSceneServices(this);
        fTitle = std::make_unique<ProgramTitle>(*this);
        fDesign = std::make_unique<tavik::DesignScene>(&fProject);
        fPreview = std::make_unique<tavik::PreviewScene>(&fProject);
        fCredits = std::make_unique<tavik::CreditsScene>();
        SetScene(fTitle.get(), nullptr);
        // The intro's sound.
        fSoundChannel->Queue(tavik::SoundReferenceFromID(0), false);
        return true;
    }

    bool EndScenes() override {
        fTitle.reset();
        fDesign.reset();
        fPreview.reset();
        fCredits.reset();
        // The generated pictures stay with their collection, which closes
        // with the picture files (ClosePictureFiles forgets it).
        tavik::SetSceneServices(nullptr);
        fErrorChannel.reset();
        fSoundChannel.reset();
        if (fTaskThread) {
            fTaskThread->StopIfScheduled();
            tavik::SimpleTaskThread::SetGlobal(nullptr);
            fTaskThread.reset();
        }
        return true;
    }

    // The preferences file lives in the user's settings folder.
    // The fonts the styled texts are drawn with: the installed faces.
    bool InitFonts() override {
        fFonts.FillInstalledFaceList();
        tavik::FontList::SetApplicationList(&fFonts);
        return true;
    }
    bool EndFonts() override {
        tavik::FontList::SetApplicationList(nullptr);
        return true;
    }

    bool InitTables() override {
        const std::string folder = plat::IniFolder();
        const char* name = plat::FindStringResource(153);
        std::error_code ignored;
        if (!folder.empty()) {
            std::filesystem::create_directories(folder, ignored);
        }
        tavik::OpenPreferenceFile(fPreferences, folder.c_str(), name != nullptr ? name : "grelpref.ini");

        fVectorFile = std::make_unique<tavik::VectorFile>();
        tavik::VectorFile::SetGlobal(fVectorFile.get());
        // Clip art is matched against the screen palette the start-up set.
        MMPalette256 palette{};
        const tavik::MMColorEntry* colors = Colors();
        for (int32_t i = 0; i < tavik::kColorTableEntries && colors != nullptr; ++i) {
            palette.fEntries[i] = MMRGB::MMRGBFromValues(colors[i].red, colors[i].green, colors[i].blue);
        }
        fMatcher = std::make_unique<zibs::ColorMatcher>(palette, int16_t{-1}, nullptr);
        tavik::SetPaletteMatcher(fMatcher.get());
        tavik::SetAssetPaneQueries(&fPaneQueries);
        tavik::CGMAsset::Register();
        tavik::TXTAsset::Register();
        tavik::CalAsset::Register();
        tavik::CalTextAsset::Register();
        tavik::PhotoAsset::Register();
        tavik::Pane::Register();

        // The kind table reports its own faults (a file extension used twice)
        // before it refuses; the start-up then ends as for a damaged file.
        if (tavik::TheKindTable().Load(tavik::kKindTableEntry) != tavik::KindTable::LoadResult::kLoaded ||
            !tavik::TheLayoutTable().Load(tavik::kLayoutTableEntry)) {
            std::fprintf(stderr, "tavik: the script file's project kinds or page layouts are damaged\n");
            SetErrorCode(tavik::kStartupScriptFiles);
            EndTables();
            return false;
        }
        // The calendars' month and weekday names come from the script file.
        tavik::loadCalendarNames();
        return true;
    }

    // The generated pictures' collection closes with the picture files: its
    // pointer and the labelled copies drawn into it go with it.
    bool ClosePictureFiles() override {
        tavik::ClearLabelledPictures();
        fGenerated = nullptr;
        return MMApplication::ClosePictureFiles();
    }

    bool EndTables() override {
        tavik::SetAssetPaneQueries(nullptr);
        tavik::DesignSceneTextSize::SetCurrent(nullptr);
        tavik::SetPaletteMatcher(nullptr);
        fMatcher.reset();
        tavik::VectorFile::SetGlobal(nullptr);
        fVectorFile.reset();
        tavik::ClosePreferenceFile(fPreferences);
        return true;
    }

    void ReportStartupFailure() override {
        const char* caption = plat::FindStringResource(tavik::kStringTitle);
        const char* text = plat::FindStringResource(static_cast<uint16_t>(tavik::kStartupErrorStringBase + ErrorCode()));
        std::fprintf(stderr, "tavik: %s\n", text != nullptr ? text : "The program could not start.");
        plat::ShowMessageBox(plat::kNoWindow, text != nullptr ? text : "", caption != nullptr ? caption : "",
                             plat::MessageBoxButtons::kOk, plat::MessageBoxIcon::kStop);
    }

    void Tick() override {
        if (fCloseAfterMs >= 0) {
            if (fLoopStart == 0) {
                fLoopStart = plat::Milliseconds() | 1;
            } else if (static_cast<int64_t>(plat::Milliseconds() - fLoopStart) >= fCloseAfterMs) {
                fLoopStart = plat::Milliseconds() | 1;
                plat::PostToWindow(MainWindow(), plat::kMsgClose, 0, 0);
            }
        }
        MMApplication::Tick();
        // The title's open goes on on the design screen: its open dialog
        // and reading; without a project to show, back to the title.
        if (fOpenPending && fDesign != nullptr && CurrentScene() == fDesign.get() && PendingScene() == nullptr) {
            fOpenPending = false;
            fDesign->HandleEvent(tavik::DesignScene::kEventOpen, 0);
            if (fProject.Kind() == tavik::Project::kNoKind) fDesign->GoToScene(tavik::DesignScene::kTitleScene);
        }
        if (fNextEvent < fEvents.size() && PendingScene() == nullptr) {
            const ScriptedEvent& next = fEvents[fNextEvent];
            auto* scene = dynamic_cast<tavik::BaseScene*>(StageScene(next.scene));
            const bool ready = (next.scene != 0 || (fTitle != nullptr && fTitle->IsBuilt())) &&
                               static_cast<int32_t>(plat::Milliseconds() - fWaitFrom) >= fWaitMs;
            if (!fShotHeld.empty()) {
                // A shot asked for: the steps wait until it is taken.
                std::error_code ignored;
                if (std::filesystem::exists(fShotHeld + ".taken", ignored) ||
                    static_cast<int32_t>(plat::Milliseconds() - fWaitFrom) >= kShotHoldMs) {
                    fShotHeld.clear();
                    fWaitMs = 0;
                }
            } else if (scene != nullptr && scene == CurrentScene() && ready && next.kind == ScriptedEvent::kType) {
                // A key a turn, as a person types: each is handled before
                // the next step.
                if (fTyped < next.text.size()) {
                    const char c = next.text[fTyped++];
                    plat::PostToWindow(MainWindow(), plat::kMsgChar, static_cast<uint8_t>(c == '_' ? ' ' : c), 0);
                } else {
                    fTyped = 0;
                    ++fNextEvent;
                }
            } else if (scene != nullptr && scene == CurrentScene() && ready) {
                ++fNextEvent;
                fWaitMs = 0;
                if (next.kind == ScriptedEvent::kClose) {
                    plat::PostToWindow(MainWindow(), plat::kMsgClose, 0, 0);
                } else if (next.kind == ScriptedEvent::kWait) {
                    fWaitFrom = plat::Milliseconds();
                    fWaitMs = next.value;
                } else if (next.kind == ScriptedEvent::kShot) {
                    if (!fShotFolder.empty()) {
                        fShotHeld = fShotFolder + "/" + next.text;
                        std::ofstream(fShotHeld + ".wanted").flush();
                        fWaitFrom = plat::Milliseconds();
                    }
                } else {
                    scene->HandleEvent(next.event, next.value);
                }
            }
        }
        if (CurrentScene() != fLoggedScene && CurrentScene() != nullptr && !fSceneLog.empty()) {
            fLoggedScene = CurrentScene();
            std::ofstream log(fSceneLog, std::ios::app);
            log << SceneName(SceneNumber(CurrentScene())) << "\n";
        }
    }

    // The number of one of the program's scenes; -1 for another.
    int32_t SceneNumber(const tavik::MMScene* scene) const {
        if (scene == nullptr) return -1;
        if (scene == fTitle.get()) return 0;
        if (scene == fDesign.get()) return 1;
        if (scene == fPreview.get()) return 2;
        if (scene == fCredits.get()) return 3;
        return -1;
    }

    // The close key on the title scene quits the title: its quit animation
    // and then the credits; elsewhere it ends the program.
    plat::LResult MainWindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                      plat::LParam lParam) override {
        if (message == plat::kMsgClose && fTitle != nullptr && CurrentScene() == fTitle.get() &&
            PendingScene() == nullptr) {
            fTitle->HandleEvent(tavik::TitleScene::kQuitEvent, 0);
            return 0;
        }
        return MMApplication::MainWindowProcedure(window, message, wParam, lParam);
    }

    int64_t fCloseAfterMs = -1;
    // Button events for tests (PC_TAVIK_EVENTS).
    struct ScriptedEvent {
        enum Kind { kButton, kType, kWait, kClose, kShot };
        int32_t scene;
        int32_t event;
        int32_t value;
        Kind kind = kButton;
        std::string text;
    };
    std::vector<ScriptedEvent> fEvents;
    size_t fNextEvent = 0;
    uint32_t fWaitFrom = 0;
    int32_t fWaitMs = 0;
    size_t fTyped = 0;
    std::string fSceneLog;
    // Where shots are asked for (PC_TAVIK_SHOTS), and the one waited for.
    static constexpr int32_t kShotHoldMs = 60000;
    std::string fShotFolder;
    std::string fShotHeld;

private:
    static constexpr int32_t kGeneratedPictures = 3;
    static constexpr int32_t kGeneratedCapacity = 64;
    tavik::MMGeneratedPictureCollection* fGenerated = nullptr; // owned by the picture loader
    std::unique_ptr<tavik::SimpleTaskThread> fTaskThread;
    std::unique_ptr<tavik::MMSoundChannel> fSoundChannel;
    std::unique_ptr<tavik::MMSoundChannel> fErrorChannel;
    tavik::FontList fFonts;
    PaneQueries fPaneQueries;
    tavik::Project fProject;
    // The title of the program: a new project takes the kind the title
    // chose before the design screen starts; open starts the design screen,
    // which opens the file.
    class ProgramTitle : public tavik::TitleScene {
    public:
        explicit ProgramTitle(TavikApplication& program) : fProgram(program) {}
        void HandleEvent(tavik::EventEnum event, int32_t value) override {
            if (event == kOpenEvent) {
                if (GetOverlayDepth() > 0) PushMouseOverlay(false);
                fProgram.fOpenPending = true;
                GoToScene(tavik::DesignScene::kDesignScene);
                return;
            }
            TitleScene::HandleEvent(event, value);
            // The scene change is posted: the project is ready before it.
            if (event == kNewProjectEvent && ChosenKind() >= 0) {
                fProgram.fProject.SetProjectKind(ChosenKind());
            }
        }

    private:
        TavikApplication& fProgram;
    };

    bool fOpenPending = false;
    std::unique_ptr<tavik::TitleScene> fTitle;
    std::unique_ptr<tavik::DesignScene> fDesign;
    std::unique_ptr<tavik::MMScene> fPreview;
    std::unique_ptr<tavik::CreditsScene> fCredits;
    std::unique_ptr<tavik::VectorFile> fVectorFile;
    std::unique_ptr<zibs::ColorMatcher> fMatcher;
    char fPreferences[tavik::kPreferencePathSize] = {};
    uint32_t fLoopStart = 0;
    tavik::MMScene* fLoggedScene = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    plat::GuiSession gui(argc, argv);
    TavikApplication app;
    if (const char* close = std::getenv("PC_TAVIK_CLOSE_AFTER_MS"); close != nullptr && *close != '\0') {
        app.fCloseAfterMs = std::strtoll(close, nullptr, 10);
    }
    if (const char* events = std::getenv("PC_TAVIK_EVENTS"); events != nullptr) {
        std::istringstream in(events);
        std::string step;
        while (in >> step) {
            int scene = 0;
            int event = 0;
            int value = 0;
            const size_t colon = step.find(':');
            const std::string rest = colon == std::string::npos ? std::string() : step.substr(colon + 1);
            if (std::sscanf(step.c_str(), "%d:%d:%d", &scene, &event, &value) == 3) {
                app.fEvents.push_back({scene, event, value, TavikApplication::ScriptedEvent::kButton, std::string()});
            } else if (std::sscanf(step.c_str(), "%d:", &scene) == 1 && rest.rfind("type:", 0) == 0) {
                app.fEvents.push_back({scene, 0, 0, TavikApplication::ScriptedEvent::kType, rest.substr(5)});
            } else if (std::sscanf(step.c_str(), "%d:wait:%d", &scene, &value) == 2) {
                app.fEvents.push_back({scene, 0, value, TavikApplication::ScriptedEvent::kWait, std::string()});
            } else if (std::sscanf(step.c_str(), "%d:close:%d", &scene, &value) == 2) {
                app.fEvents.push_back({scene, 0, 0, TavikApplication::ScriptedEvent::kClose, std::string()});
            } else if (std::sscanf(step.c_str(), "%d:", &scene) == 1 && rest.rfind("shot:", 0) == 0 &&
                       rest.size() > 5 && rest.find('/') == std::string::npos) {
                app.fEvents.push_back({scene, 0, 0, TavikApplication::ScriptedEvent::kShot, rest.substr(5)});
            }
        }
    }
    if (const char* log = std::getenv("PC_TAVIK_SCENE_LOG"); log != nullptr) {
        app.fSceneLog = log;
    }
    if (const char* shots = std::getenv("PC_TAVIK_SHOTS"); shots != nullptr) {
        app.fShotFolder = shots;
    }
    return app.Run() ? 0 : 1;
}
