#pragma once
// MMApplication: the application object of the first-generation engine. It
// climbs the start-up ladder of the engine's services (16 rungs; the first
// failure records its error code, unwinds the rungs that succeeded in
// reverse order and ends the start), runs the single-threaded main loop (one
// scheduler pass, redraw, sound update, busy tasks and message pump per
// tick), switches scenes at the end of a tick, turns window input into
// engine events, and sets the screen colours.
//
// Windows: a black full-screen main window and, centred in it, the 640 x 480
// canvas window that shows the 8-bit screen artist converted to true colour
// (platform/Canvas8.h); the display interface is never connected.
//
// Data files are looked for in the program's own folder, then on the volume
// whose label is string 700 (the platform's labelled-volume setting stands
// in for a disc); never in the current folder. Names from the string table
// match the files case-insensitively.
//
// Error codes 1 to 13; the edition's failure report shows string 130 + code.
//
// Threads: everything runs on the thread that calls Run (the UI thread of
// the program). Ownership: the application owns its windows, the top
// enclosure, the scheduler's stage, the cursor managers, the mixer and its
// commands; the edition owns its scenes.

#include "foundation/MMCommand.h"
#include "foundation/UUPath.h"
#include "platform/Canvas8.h"
#include "platform/Message.h"
#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMMouseInterpreter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavik {

class EngineStage;
class MMCursorManager;
class MMScene;
class MMSoundMixer;
class MMTopEnclosure;
class MMTransitionEffect;

enum MMStartupError : int16_t {
    kStartupNone = 0,
    kStartupMemory = 1,
    kStartupWindows = 2,
    kStartupPalette = 3,
    kStartupDirectories = 4,
    kStartupNeedsCD = 5,
    kStartupScriptFiles = 6,
    kStartupPictureFiles = 7,
    kStartupSoundFiles = 8,
    kStartupVectorFile = 9,
    kStartupSounds = 10,
    kStartupMovies = 11,
    kStartupHotKeys = 12,
    kStartupMidi = 13,
};
inline constexpr uint16_t kStartupErrorStringBase = 130;

// String resources the base class reads.
inline constexpr uint16_t kStringTitle = 1;
inline constexpr uint16_t kStringVolumeLabel = 700;
inline constexpr uint16_t kStringScriptFiles = 701;
inline constexpr uint16_t kStringPictureFiles = 702;
inline constexpr uint16_t kStringSoundFiles = 703;
inline constexpr uint16_t kStringVectorFile = 705;

class MMApplication {
public:
    enum State : int32_t {
        kConstructed = 1,
        kInitialized = 2,
        kRunning = 3,
        kLoopLeft = 4,
        kShuttingDown = 5,
        kEnded = 6,
    };
    static constexpr int32_t kRungCount = 16;

    MMApplication();
    virtual ~MMApplication();
    MMApplication(const MMApplication&) = delete;
    MMApplication& operator=(const MMApplication&) = delete;

    // The program's life: Initialize, the main loop until Quit, Shutdown.
    // False when the start failed (after ReportStartupFailure).
    virtual bool Run();
    virtual void Quit() { fQuit = 1; }
    // The scene to switch to at the end of the tick, and the transition its
    // first redraw shows through (null: a cut). The transition is borrowed:
    // its maker keeps it until that redraw.
    virtual void SetScene(MMScene* scene, const MMTransitionEffect* transition);
    virtual UUOwned<MMCommand> MakeChangeSceneCommand(MMScene* scene, const MMTransitionEffect* transition);
    virtual UUOwned<MMCommand> MakeQuitCommand();
    // The folder that holds the file (program folder first, then the data
    // disc) and the file's own spelling there; false and both empty when
    // neither holds it.
    virtual bool FindDataFolder(const char* name, UUDirectory& folder, UUPathName& diskName);
    virtual bool SetPalette(const MMColorEntry* colors);

    virtual bool Initialize();
    virtual bool Shutdown();

    // The rungs and their tear-downs, in ladder order.
    virtual bool InitScheduler();
    virtual bool EndScheduler();
    virtual bool InitHeap();
    virtual bool EndHeap();
    virtual bool InitListHeap();
    virtual bool EndListHeap();
    virtual bool InitDirectories();
    virtual bool EndDirectories();
    virtual bool InitFonts() { return true; }
    virtual bool EndFonts() { return true; }
    virtual bool CreateWindows();
    virtual bool DestroyWindows();
    virtual bool InitCursors();
    virtual bool EndCursors();
    virtual bool OpenScriptFiles();
    virtual bool CloseScriptFiles();
    virtual bool OpenPictureFiles();
    virtual bool ClosePictureFiles();
    virtual bool OpenSoundFiles();
    virtual bool CloseSoundFiles();
    virtual bool CheckVectorFile();
    virtual bool InitPalette();
    virtual bool EndPalette();
    virtual bool InitScreen();
    virtual bool EndScreen();
    virtual bool InitAccelerators();
    virtual bool EndAccelerators();
    virtual bool InitScenes() { return true; }
    virtual bool EndScenes() { return true; }
    virtual bool InitTables() { return true; }
    virtual bool EndTables() { return true; }

    // Entry `index` of a comma-separated string list (as it stands); false
    // when the string is missing or has fewer entries.
    virtual bool FileListEntry(uint16_t stringId, int32_t index, std::string& name);
    // The colour table of picture id 0.
    virtual bool LoadDefaultColors(MMColorEntry* colors);
    virtual void ReportStartupFailure() {}

    // One pass of the main loop.
    virtual void Tick();
    virtual void PumpMessages();
    // The scene's command handler, else the application command of the id.
    virtual bool HandleCommand(int32_t id);
    virtual void HandleMouse(MMMouseEvent event);
    virtual void HandleChar(int32_t character);
    virtual void Redraw();
    virtual void Resume();
    virtual void Pause();
    virtual void SwitchScene();

    // Takes a colour table for the screen (shown at the next Redraw); nothing
    // when it equals the current one in blue, green and red.
    void SetColors(const MMColorEntry* colors);
    const MMColorEntry* Colors() const;
    bool IsKeyDown(uint32_t key) const;
    // Drops queued mouse and key input and forgets the last mouse sample.
    void FlushInput();
    // Adds an application command (menu or key command id).
    void AddCommand(int32_t id, UUOwned<MMCommand> command);

    static MMApplication* Current();

    // --- read access
    int32_t GetState() const { return fState; }
    int16_t ErrorCode() const { return fErrorCode; }
    bool IsRunning() const { return fRunningFlag != 0; }
    bool QuitRequested() const { return fQuit != 0; }
    MMScene* CurrentScene() const { return fCurrentScene; }
    MMScene* PendingScene() const { return fPendingScene; }
    const MMMouseEvent& LastMouse() const { return fLastMouse; }
    const UUDirectory& ProgramFolder() const { return fProgramFolder; }
    const UUDirectory& DataFolder() const { return fDataFolder; }
    plat::WindowHandle MainWindow() const { return fMainWindow; }
    plat::WindowHandle CanvasWindow() const { return fCanvasWindow; }
    plat::Canvas8* Canvas() const { return fCanvas.get(); }
    MMTopEnclosure* TopEnclosure() const { return fTopEnclosure.get(); }
    EngineStage* Stage() const { return fStage.get(); }
    // The mouse flags of the window system's button and modifier bits.
    static int16_t MouseFlags(uint64_t keyState);

protected:
    // Records the error code when none is recorded yet (the first wins).
    void SetErrorCode(int16_t code);
    virtual plat::LResult MainWindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                              plat::LParam lParam);
    virtual plat::LResult CanvasWindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                                plat::LParam lParam);
    // Opens every file of a string list with the opener; false at the first
    // file that is not found or does not open.
    bool OpenFileList(uint16_t stringId, const std::function<bool(const UUDirectory&, const char*)>& open);

private:
    struct Rung;
    static const Rung kRungs[kRungCount];
    bool TranslateAccelerator(const plat::Message& message);

    std::unique_ptr<MMTopEnclosure> fTopEnclosure;
    MMScene* fCurrentScene = nullptr;
    MMScene* fPendingScene = nullptr;
    const MMTransitionEffect* fPendingTransition = nullptr;
    int32_t fQuit = 0;
    uint32_t fPauseStart = 0;
    MMMouseEvent fLastMouse;
    MMCommandSet fCommands;
    std::unique_ptr<MMMouseInterpreter> fDefaultInterpreter;
    int32_t fMouseHeld = 0;
    const MMTransitionEffect* fSceneTransition = nullptr;
    int32_t fColorsChanged = 0;
    MMColorEntry fPendingColors[kColorTableEntries] = {};
    int16_t fErrorCode = 0;
    int32_t fRunningFlag = 1;
    UUDirectory fProgramFolder;
    UUDirectory fDataFolder;
    plat::WindowHandle fMainWindow = plat::kNoWindow;
    plat::WindowHandle fCanvasWindow = plat::kNoWindow;
    std::unique_ptr<plat::Canvas8> fCanvas;
    bool fAccelerators = false;
    int32_t fInputHandled = 0;
    int32_t fState = kConstructed;
    bool fCanvasAttached = false;

    std::unique_ptr<EngineStage> fStage;
    std::unique_ptr<MMCursorManager> fCursorManager;
    std::unique_ptr<MMCursorManager> fMainCursorManager;
    std::unique_ptr<MMSoundMixer> fMixer;
    ALAllocator* fPreviousObjectAllocator = nullptr;
    ALAllocator* fPreviousListAllocator = nullptr;
};

} // namespace tavik
