// Edition Zibs' program: a window over the chosen monitor ("/m:n" on the
// command line) with the edition's 640 x 480 stage, which starts on the
// intro (its film; a click or a key skips it) and then shows the design
// screen with a greeting card of the sample disc: a photograph, clip art and
// a headline on its first page. The disc's files are read from beside the
// program: Zibs/Sample.mms (leaves), Zibs/Sample.mmp (pictures), the film
// files of the string table's list (Zibs/ZibsIntr.MMF) and Photos/ (the
// photo folder). Closing the window, or the scene's quit (Ctrl+Q), ends the
// program.
//
// The application object answers what the scenes ask of the program
// (SceneServices): the scenes by number (0 the intro, 2 the design screen),
// the generated-picture collection of labelled buttons, the default
// alignments of text leaves (leaf 125) and the closing question.
//
// Threads: the main thread runs the window and its messages; the stage has
// its own thread, on which the scenes run.

#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEngine.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMStage.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/AFWindow.h"
#include "framework/MMStageWindow.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/Message.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/design/DesignScene.h"
#include "zibs/design/MonitorList.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/films/IntroScene.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/scenes/SceneServices.h"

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
// The sample project: a greeting card; the first clip art of the catalog,
// the first photograph and string 900 as its headline.
constexpr int32_t kSampleKind = 0;
constexpr zibs::ScriptedLeafID kClipArtCatalog = zibs::MakeLeafID(0, 1500);
constexpr const char* kSamplePhoto = "Dogs.jpg";
constexpr uint16_t kHeadlineString = 900;
constexpr int32_t kPhotoSlot = 7;
constexpr int32_t kArtSlot = 4;
constexpr int32_t kTextSlot = 3;
constexpr int32_t kIntroSceneNumber = 0;
constexpr int32_t kPickAProjectSceneNumber = 1;
constexpr int32_t kDesignSceneNumber = 2;

class ZibsApplication : public zibs::SceneServices {
public:
    bool ConfirmQuit() override { return true; }
    // FIXME: the pick-a-project scene comes later; until then the intro
    // leads straight to the design screen, which stands in for it.
    MMBaseScene* StageScene(int32_t number) override {
        switch (number) {
        case kIntroSceneNumber: return fIntroScene;
        case kPickAProjectSceneNumber:
        case kDesignSceneNumber: return fDesignScene;
        default: return nullptr;
        }
    }
    MMBitmapPictureCollection* GeneratedPictures() override { return fGenerated.get(); }
    int32_t DefaultHorizontalAlignment() override { return fHorizontal; }
    int32_t DefaultVerticalAlignment() override { return fVertical; }

    // Opens the disc's files; false (with a message) when one is missing.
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
        return true;
    }

    // The greeting card of the sample disc with a photograph, clip art and
    // a headline on its first page.
    void MakeSampleProject() {
        zibs::Project& project = zibs::TheProject();
        project.SetProjectKind(kSampleKind);
        zibs::Pane* page = project.Pane(0);
        if (page == nullptr) return;
        page->SetPhotoFromFile(kPhotoSlot, zibs::PhotoFolder(1) + kSamplePhoto, true);
        const zibs::DesignLeaf catalog(kClipArtCatalog, 1);
        const zibs::ScriptedLeafID art = catalog.Leaf(0);
        if (art != zibs::kNoLeaf) page->SetClipArt(kArtSlot, art);
        if (zibs::TXTAsset* text = page->TextAssetOfSlot(kTextSlot)) {
            // Texts are kept as rich text: the headline centred and large.
            const char* headline = plat::FindStringResource(kHeadlineString);
            const std::string rich =
                std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Sans;}}"
                            "{\\colortbl ;\\red160\\green20\\blue60;}\\qc\\f0\\fs28\\cf1 ") +
                (headline != nullptr ? headline : "") + "}";
            text->SetText(rich.c_str());
            // The text's box as the design screen's editor shows it.
            zibs::CentredBoxMapping screen;
            if (zibs::MapPaneToDesignScreen(*page, screen)) {
                const zibs::Box box = text->Box();
                text->SetTextBox(zibs::Box(0, 0, screen.ScaleHorizontal(box.Width()), screen.ScaleVertical(box.Height())));
            }
        }
        project.MarkSaved();
    }

    void CloseData() {
        zibs::TheProject().SetProjectKind(zibs::Project::kNoKind);
        zibs::ClearLabelledPictures();
        fGenerated.reset();
        delete fArt;
        fArt = nullptr;
        zibs::MMDeleteAllFilmLoaders();
        MMDeleteAllScriptLoaders();
        fLeaves.reset();
        zibs::SetPhotoFolders("", "");
    }

    MMBaseScene* fIntroScene = nullptr;  // the stage's
    MMBaseScene* fDesignScene = nullptr; // the stage's

private:
    std::unique_ptr<zibs::ScriptLoader> fLeaves;
    MMPictureLoader* fArt = nullptr;
    std::unique_ptr<MMBitmapPictureCollection> fGenerated;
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
class ZibsWindow : public MMStageWindow {
public:
    ZibsWindow(const AFWindowDescription& description, std::atomic<bool>* ended)
        : MMStageWindow(description), fEnded(ended) {}
    ~ZibsWindow() override { *fEnded = true; }
    void QuitApplication() override { plat::PostToWindow(Handle(), plat::kMsgClose, 0, 0); }

private:
    std::atomic<bool>* fEnded;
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
    application.MakeSampleProject();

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
    auto* window = new ZibsWindow(description, &ended);
    int status = 0;
    if (window->Handle() == plat::kNoWindow) {
        std::fprintf(stderr, "zibs: the window cannot be made\n");
        status = 1;
    } else {
        const char* title = plat::FindStringResource(1);
        window->SetTitle(title != nullptr ? title : "Zibs");
        auto* stage = new MMStage(window, UUBox(0, 0, kStageWidth, kStageHeight), zibs::StageDrawingDepth());
        // The stage keeps both scenes; it starts on the intro, whose end
        // (or a click or key) changes to the next scene.
        application.fDesignScene = new zibs::DesignScene(stage);
        auto* intro = new zibs::IntroScene(stage);
        application.fIntroScene = intro;
        stage->Start(intro);
        plat::Message message;
        while (!ended) {
            while (!ended && plat::PeekNextMessage(message)) {
                if (message.message == plat::kMsgQuit) ended = true;
                else plat::DispatchToWindow(message);
            }
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (!ended) delete window; // ends the stage: the scene stops on its thread
    application.fDesignScene = nullptr;
    application.fIntroScene = nullptr;
    // The films go before the managers that refill their streams.
    application.CloseData();
    zibs::SetSceneServices(nullptr);
    MMEngineShutdown();
    AFEditRichTextControl::FreeLibrary();
    return status;
}
