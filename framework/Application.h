#pragma once
// Application: the edition's application class, and the program entry that
// runs it (WinMain).
//
// Program entry: the sound format, the edition text table (its base name is
// string resource 651, the table is looked for in the program folder), the
// display-monitor setting, the start checks (CheckStartConditions: one copy
// per user, a display of at least 16 bits per pixel and 800 x 600 pixels), the
// wait cursor, then the application made on an allocator of the entry's own
// and run; at the end the text table is freed. The entry answers the
// process's exit status: 0 when the run ended without an error, 1 when a
// start check failed (its box was shown) or the run ended with the error box.
//
// The application's life (AFApplication::Run): Init opens the rich-text
// facility, the edition's registry key and the cursors, locates the data files
// (all in the program folder, else on the data disc: the volume labelled as
// string resource 475 says, asked for with text 136 until it is found or the
// user gives up), starts the engine, makes the image-acquisition session and
// fills the font list. The command line names the project to open (the
// design scene opens it and the intro is skipped). CreateMainWindow puts the
// one main window (VantorStageWindow) over the whole chosen monitor with the
// 800 x 600 stage (VantorStage) centred in it and starts the stage with its
// first scene. The edition's message loop then runs until the credits (or
// the last window's close) quit it; Exit shuts the engine down again.
//
// The edition's loop differs from the framework's default loop: it serves the
// five thread messages of the image-acquisition session (registered by name),
// offers every other message to the session first, does not look at the
// pending error, and also ends when the quit flag is set and its queue is
// empty, so that a quit whose message was taken by another loop (a dialog's)
// still ends the program.
//
// Services for the scenes: the unsaved-changes state and the closing
// question, the placement of the window on activation, the data-disc
// presence test, the settings and folders (AFSettings.h) and access to the
// stage, the design scene's catalog and project.
//
// Threads: the object belongs to the UI thread, where Run, the loop and the
// window operations run. The stage thread calls Quit, the posting operations,
// the unsaved-changes operations, ProjectPath and the other accessors (the
// stage and its window exist while the stage thread runs), IsDataDiscPresent
// and AskForDataDisc (whose boxes it shows); the flags it writes are atomic.
// Ownership: the application owns its settings (and with them the registry
// key), the palette position store, the calendar data, the font list and the
// acquisition session; the main window (which owns the stage) belongs to the
// window system's list and is deleted by DestroyThreadWindows or when it is
// closed. The program entry owns the application and its allocator.

#include "engine/UUBox.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "framework/AFApplication.h"
#include "framework/AFSettings.h"
#include "framework/EnumFont.h"
#include "platform/Gui.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CalendarLocaleData;
class ContentCatalogServices;
class ProjectDocumentServices;
class ToolPalettePositions;
class TwainSession;
class VantorStage;
class VantorStageWindow;

// The names under which the five acquisition requests are registered.
inline constexpr char kInitializeTwainMessageName[] = "KorvadFolivant::InitializeTwain";
inline constexpr char kDestroyTwainMessageName[] = "KorvadFolivant::DestroyTwain";
inline constexpr char kBringUpTwainMessageName[] = "KorvadFolivant::BringUpTwainMessage";
inline constexpr char kTwainBitmapReadyMessageName[] = "KorvadFolivant::TwainBitmapReadyMessage";
inline constexpr char kTwainShutDownMessageName[] = "KorvadFolivant::TwainShutDown";

// --- Program entry --------------------------------------------------------------------

// The name of the single-instance lock and of the main window's class.
inline constexpr char kApplicationInstanceName[] = "KorvadFolivantSemephore";
inline constexpr char kApplicationWindowClassName[] = "KorvadAppClass";

// String resources of the program: the text table's base name and the data
// disc's volume label (the caption of the second-copy box when the text
// table has no title, text 1).
inline constexpr uint32_t kTextTableNameString = 651;
inline constexpr char kTextTableNameDefault[] = "System";
inline constexpr uint32_t kDataDiscLabelString = 475;

// The stage's size, and the display the edition needs.
inline constexpr int32_t kStageWidth = 800;
inline constexpr int32_t kStageHeight = 600;
inline constexpr int32_t kMinimumBitsPerPixel = 16;

// Texts of the edition text table that the start-up shows.
inline constexpr uint32_t kEditionTitleText = 1;
inline constexpr uint32_t kAlreadyRunningText = 157;
// After text 157 when the command line names a project: it was not opened
// (%s stands for the project).
inline constexpr uint32_t kProjectNotOpenedText = 158;
inline constexpr uint32_t kColorDepthText = 162;
inline constexpr uint32_t kScreenSizeText = 163;
inline constexpr char kDisplaySettingsCaption[] = "Display Settings";
inline constexpr uint32_t kDiscRequiredText = 135;
inline constexpr uint32_t kInsertDiscText = 136;
inline constexpr char kDiscRequiredDefault[] = "Vantor Folivant, Korvad  requires a CD.";
inline constexpr char kInsertDiscDefault[] =
    "A required file is missing. Please insert Vantor Folivant, Korvad CD or re-install Vantor Folivant, Korvad ";
inline constexpr uint32_t kSaveChangesText = 100;

// The resource cache's budget: half the physical memory, never below this.
inline constexpr uint64_t kMinimumCacheBytes = 6291456;

// The whole program between the process's start and its end (see the header
// comment); the edition names its settings. Runs on the main thread, which
// becomes the UI thread. Answers the exit status.
int WinMain(int argc, char** argv, const AFSettingsNames& names);

// The one-copy, colour-depth and screen-size checks, each with its message
// box; true when the program may start. The lock that marks the running copy
// is kept for the life of the process.
bool CheckStartConditions();

// The box of the chosen display monitor: monitor n (counted from 1 in the
// platform's order, the primary first) for a setting n, monitor 1 when the
// setting is greater than the number of monitors; an empty box for a
// setting that names no monitor (0 or below) or when there is none.
UUBox ScreenBox();
UUBox ScreenBox(const std::vector<plat::MonitorInfo>& monitors, int32_t setting);
// The 800 x 600 box centred in a box of the screen box's size, relative to
// its top-left corner (the main window's client coordinates); each half
// truncated towards zero.
UUBox CenteredWindowBox();
UUBox CenteredWindowBox(const UUBox& screenBox);

// The display-monitor setting (1 until set; the program entry sets it from
// the shared ini file before the checks).
int32_t MonitorSetting();
void SetMonitorSetting(int32_t monitor);

// --- The application --------------------------------------------------------------------

class Application : public AFApplication {
public:
    // The application part (AFApplication) on the allocator; registers the
    // five request messages; makes the calendar data and, with the edition's
    // names (which must outlive the application), the settings and the
    // palette position store (without names there are none: settings read
    // as their defaults); sets the resource cache's budget.
    explicit Application(ALAllocator* allocator, const AFSettingsNames* names = nullptr);
    ~Application() override;

    // The running application as an edition's; null when there is none or
    // it is another kind.
    static Application* Current();

    // --- Virtual operations ---

    // Posts the quit message to the UI thread and sets the quit flag.
    void Quit() override;
    // Rich text, registry key, cursors, data files, engine, acquisition
    // session and font list, in that order; false at the first failure.
    bool Init() override;
    // The engine shut down, the cursors deleted, the rich-text facility ended.
    void Exit() override;
    // The main window, the stage and the first scene (see the header).
    bool CreateMainWindow() override;
    // The edition's loop (see above).
    void MessageLoop() override;
    // Keeps the first argument after the program path as the project path;
    // always false, so that the main window is made.
    bool ParseCommandLine() override;

    // --- Data files ---

    // Tests the listed picture, sound and script files in the program folder;
    // when one is missing, looks for the data disc until it is found (true)
    // or the user gives up (false, with a user error recorded).
    bool FindDataDisc();
    // True when the data comes from the disc.
    bool DataFromDisc() const { return fDataFromDisc.load(std::memory_order_acquire); }
    // True when the data does not come from the disc, or the disc's volume is
    // still there where it was found.
    bool IsDataDiscPresent() const;
    // Asks for the disc (text 136, OK and Cancel) until it is present (true)
    // or the user cancels (false). Stage thread.
    bool AskForDataDisc();
    const char* DiscLabel() const { return fDiscLabel.Text(); }
    const UUDirectory& DiscRoot() const { return fDiscRoot; }

    // --- Stage and design scene ---

    // The main window's stage as the themed stage; null when there is none.
    VantorStage* Stage() const;
    VantorStageWindow* MainStageWindow() const;
    // The 800 x 600 stage area in the main window's client coordinates.
    const UUBox& StageBox() const { return fStageBox; }
    // The project named on the command line; empty when none.
    const UUPathName& ProjectPath() const { return fProjectPath; }
    // The design scene's catalog and current project; null without a stage
    // or a design scene.
    ContentCatalogServices* ContentCatalog() const;
    ProjectDocumentServices* CurrentProject() const;
    // The design scene's save (false without one).
    bool SaveProject();

    // --- Unsaved changes ---

    // The count (0 none, 1 after the first change, 2 after more), and the
    // flag set to count != 0.
    void SetUnsaved(int32_t count);
    // A change: the count becomes 1 when it was 0, else 2; the flag is set.
    void MarkUnsaved();
    // The flag alone.
    void SetUnsavedFlag(bool unsaved) { fUnsavedFlag.store(unsaved, std::memory_order_release); }
    bool IsUnsaved() const { return fUnsavedFlag.load(std::memory_order_acquire); }
    int32_t UnsavedCount() const { return fUnsavedCount.load(std::memory_order_acquire); }
    // Asked before the main window closes: true when nothing is unsaved, or
    // the user answers No, or Yes and the project was saved.
    bool ConfirmDiscard();

    // --- Window ---

    // Moves the main window over the current screen box and the stage's
    // control window to the centred box (on every activation of the window).
    void PlaceWindow();
    // An OK box with the text over the main window, captioned with text 1.
    void ShowMessage(const char* text);

    // --- Settings and folders (AFSettings.h; defaults without settings) ---

    int32_t PaperRegion() const;
    void PhotoFolder(UUDirectory& out) const;
    bool SetPhotoFolder(const UUDirectory& directory);
    bool EnsurePhotosFolder(UUDirectory& out) const;
    void ProjectsFolder(UUDirectory& out) const;
    bool SetProjectsFolder(const UUDirectory& directory);
    void IniPath(UUPathName& out) const;
    UUDelta PrintNudge() const;
    bool IsVantorUser() const;
    AFSettings* Settings() const { return fSettings.Get(); }
    ToolPalettePositions* PalettePositions() const { return fToolPalettePositions.Get(); }
    CalendarLocaleData* CalendarDate() const { return fCalendarLocaleData.Get(); }
    const UUList<EnumFont>& FontList() const { return fFontList; }

    // --- Requests to the UI thread (any thread; each posts one message) ---

    // Prepares the session's ready event and asks for the initialisation.
    // True when the request was posted.
    bool InitializeTwain();
    // Asks for the session to be closed. True when posted.
    bool DestroyTwain();
    // Asks for the current source to be brought up; only when the session
    // exists. True when posted.
    bool BringUpTwain();
    // Tells the UI thread that a photo has arrived (the main window gets
    // command 0) or that the source has closed (command 1). True when posted.
    bool PostTwainBitmapReady();
    bool PostTwainShutDown();
    TwainSession* Twain() const { return fTwainSession.Get(); }

protected:
    // Created by Init; none before.
    UUOwned<TwainSession> fTwainSession;

private:
    // Hands a command of the acquisition session to the main window.
    void HandToMainWindow(int32_t commandId);
    // The main window while it exists (it may have been closed by the user).
    VantorStageWindow* LiveMainWindow() const;

    UUPathName fProjectPath;
    UUOwned<AFSettings> fSettings; // holds the registry key
    VantorStageWindow* fMainWindow = nullptr; // not owned
    plat::WindowHandle fMainWindowHandle = plat::kNoWindow;
    UUBox fStageBox = UUBox::UUBoxBaseZero();
    std::atomic<bool> fUnsavedFlag{false};
    std::atomic<bool> fDataFromDisc{false};
    UUFixedString fDiscLabel;
    UUDirectory fDiscRoot;
    std::atomic<bool> fQuitFlag{false};
    UUList<EnumFont> fFontList;
    UUOwned<CalendarLocaleData> fCalendarLocaleData;
    UUOwned<ToolPalettePositions> fToolPalettePositions;
    std::atomic<int32_t> fUnsavedCount{0};

    uint32_t fBringUpTwainMessage;
    uint32_t fTwainBitmapReadyMessage;
    uint32_t fTwainShutDownMessage;
    uint32_t fInitializeTwainMessage;
    uint32_t fDestroyTwainMessage;
};
