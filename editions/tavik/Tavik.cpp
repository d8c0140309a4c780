// Edition Tavik's program: the first-generation application over the disc's
// script, picture and sound files. Its opening screen shows the first
// picture of the disc with the disc's first animation over it and plays the
// first sound; the close key of the desktop ends it.
//
// At the end of its start-up it opens the vector clip-art file for every
// clip-art drawing, makes the palette matcher that clip art is drawn with,
// and loads the project kinds and page layouts from the script file; a
// script file whose kind or layout table is refused ends the start-up as a
// missing file does.
//
// Settings for tests (environment): PC_TAVIK_CLOSE_AFTER_MS=<n> posts the
// close request to the main window n milliseconds after the main loop
// started, as the desktop's close key would.

#include "platform/Clock.h"
#include "platform/Gui.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "tavik/KindTable.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/clipart/VectorFile.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMAnimationMolecule.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/MMSoundMixer.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/engine/Preferences.h"
#include "tavik/engine/SimpleTask.h"
#include "zibs/ColorMatcher.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The opening screen until the title scene exists: picture 0 over the whole
// canvas, the animation of script entry 2 (the small rings of picture 1
// hopping on a loop) centred on it, sound 0 played once.
class OpeningScene : public tavik::MMScene {
public:
    static constexpr int32_t kOpeningAnimation = 2;

    explicit OpeningScene(tavik::MMSoundChannel& channel) : fChannel(channel) {}

    void Build() override {
        AddMolecule(std::make_unique<tavik::MMVisualMolecule<tavik::MMPictureVisual>>(
            std::make_unique<tavik::MMPictureVisual>(0, tavik::MMShortPoint{0, 0}, 0)));
        auto animation = std::make_unique<tavik::MMAnimationMolecule>(kOpeningAnimation, tavik::kAnimationRealtime);
        animation->SetPosition(tavik::MMShortPoint{288, 208});
        animation->SetLayer(1);
        animation->StartAt(1);
        AddMolecule(std::move(animation));
        fChannel.Queue(tavik::SoundReferenceFromID(0), false);
    }

private:
    tavik::MMSoundChannel& fChannel;
};

class TavikApplication : public tavik::MMApplication {
public:
    bool InitScenes() override {
        fTaskThread = std::make_unique<tavik::SimpleTaskThread>(Stage(), tavik::SimpleTaskThread::kDefaultPeriodMs);
        tavik::SimpleTaskThread::SetGlobal(fTaskThread.get());
        fTaskThread->Activate();
        fSoundChannel = std::make_unique<tavik::MMSoundChannel>("Application sound channel");
        fErrorChannel = std::make_unique<tavik::MMSoundChannel>("Error sound channel");
        fOpening = std::make_unique<OpeningScene>(*fSoundChannel);
        SetScene(fOpening.get(), nullptr);
        return true;
    }

    bool EndScenes() override {
        fOpening.reset();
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
        tavik::CGMAsset::Register();

        // The kind table reports its own faults (a file extension used twice)
        // before it refuses; the start-up then ends as for a damaged file.
        if (tavik::TheKindTable().Load(tavik::kKindTableEntry) != tavik::KindTable::LoadResult::kLoaded ||
            !tavik::TheLayoutTable().Load(tavik::kLayoutTableEntry)) {
            std::fprintf(stderr, "tavik: the script file's project kinds or page layouts are damaged\n");
            SetErrorCode(tavik::kStartupScriptFiles);
            EndTables();
            return false;
        }
        return true;
    }

    bool EndTables() override {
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
        if (fCloseAfterMs >= 0 && !fCloseSent) {
            if (fLoopStart == 0) {
                fLoopStart = plat::Milliseconds() | 1;
            } else if (static_cast<int64_t>(plat::Milliseconds() - fLoopStart) >= fCloseAfterMs) {
                fCloseSent = true;
                plat::PostToWindow(MainWindow(), plat::kMsgClose, 0, 0);
            }
        }
        MMApplication::Tick();
    }

    int64_t fCloseAfterMs = -1;

private:
    std::unique_ptr<tavik::SimpleTaskThread> fTaskThread;
    std::unique_ptr<tavik::MMSoundChannel> fSoundChannel;
    std::unique_ptr<tavik::MMSoundChannel> fErrorChannel;
    std::unique_ptr<OpeningScene> fOpening;
    std::unique_ptr<tavik::VectorFile> fVectorFile;
    std::unique_ptr<zibs::ColorMatcher> fMatcher;
    char fPreferences[tavik::kPreferencePathSize] = {};
    uint32_t fLoopStart = 0;
    bool fCloseSent = false;
};

} // namespace

int main(int argc, char** argv) {
    plat::GuiSession gui(argc, argv);
    TavikApplication app;
    if (const char* close = std::getenv("PC_TAVIK_CLOSE_AFTER_MS"); close != nullptr && *close != '\0') {
        app.fCloseAfterMs = std::strtoll(close, nullptr, 10);
    }
    return app.Run() ? 0 : 1;
}
