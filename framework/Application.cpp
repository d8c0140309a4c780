#include "framework/Application.h"

#include "engine/MMEngine.h"
#include "engine/MMSoundManager.h"
#include "engine/CalendarLocaleData.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMResourceCache.h"
#include "foundation/SKUTextTable.h"
#include "foundation/UUStrings.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/AFWindow.h"
#include "framework/DesignSceneServices.h"
#include "framework/ToolPalettePositions.h"
#include "framework/TwainSession.h"
#include "framework/VantorStage.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAllocationFlag = 1;

// The mix is made in 22,050 Hz, 16-bit stereo.
constexpr uint32_t kSoundFormatCode = 26;

// The main window's icon in the program's resources.
constexpr uint32_t kMainWindowIcon = 128;

// The file lists tested in the program folder, in this order; the blob list
// is not tested (a missing blob file is reported by the engine's start-up).
constexpr uint32_t kTestedFileLists[] = {kMMPictureFileList, kMMSoundFileList, kMMScriptFileList};
// Item numbers are 16 bits wide within a list.
constexpr uint32_t kListItemLimit = 0x10000;

// Defaults of the texts the start checks show, for a program whose text
// table is missing.
constexpr char kAlreadyRunningDefault[] = "The program is already running.";
constexpr char kProjectNotOpenedDefault[] =
    "The project %s was not opened. Open it in the program that is running, with Open.";
constexpr char kColorDepthDefault[] = "The program needs a display of at least 16 bits per pixel.";
constexpr char kScreenSizeDefault[] = "The program needs a screen of at least 800 x 600 pixels.";

// The process-wide display-monitor setting; written by the program entry
// before any other thread runs.
std::atomic<int32_t> gMonitorSetting{1};

// The lock that marks the running copy; held until the process ends.
plat::InstanceLock& RunningCopyLock() {
    static plat::InstanceLock sLock;
    return sLock;
}

// A text of the edition text table, or the default.
UUFixedString Text(uint32_t number, const char* defaultText) {
    UUFixedString text;
    (void)UUGetStringWithDefault(number, text, defaultText);
    return text;
}

// A string resource of the program; empty when it has none.
UUFixedString StringResource(uint32_t number) {
    UUFixedString text;
    (void)UULoadString(number, text);
    return text;
}

// The error box's caption (text 425).
UUFixedString ErrorCaption() {
    return Text(kAFErrorCaptionNumber, kAFErrorCaptionDefault);
}

plat::WindowHandle MainWindowHandle(const AFApplication* application) {
    AFWindow* main = application ? application->MainWindow() : nullptr;
    return main ? main->Handle() : plat::kNoWindow;
}

// The insert-the-disc question: OK to look again, anything else to give up.
bool AskToInsertDisc(const AFApplication* application) {
    const UUFixedString text = Text(kInsertDiscText, kInsertDiscDefault);
    const UUFixedString caption = ErrorCaption();
    // The platform has no box without an icon; the information icon is its
    // plainest.
    return plat::ShowMessageBox(MainWindowHandle(application), text.Text(), caption.Text(),
                                plat::MessageBoxButtons::kOkCancel,
                                plat::MessageBoxIcon::kInformation) == plat::MessageBoxAnswer::kOk;
}

} // namespace

// --- Program entry --------------------------------------------------------------------

int32_t MonitorSetting() {
    return gMonitorSetting.load(std::memory_order_acquire);
}

void SetMonitorSetting(int32_t monitor) {
    gMonitorSetting.store(monitor, std::memory_order_release);
}

UUBox ScreenBox(const std::vector<plat::MonitorInfo>& monitors, int32_t setting) {
    const int32_t count = static_cast<int32_t>(monitors.size());
    const int32_t n = setting > count ? 1 : setting;
    if (n < 1 || n > count) {
        return UUBox::UUBoxBaseZero();
    }
    const plat::Box& box = monitors[static_cast<size_t>(n - 1)].box;
    return UUBox(box.left, box.top, box.right, box.bottom);
}

UUBox ScreenBox() {
    return ScreenBox(plat::Monitors(), MonitorSetting());
}

UUBox CenteredWindowBox(const UUBox& screenBox) {
    const int32_t left = (screenBox.Width() - kStageWidth) / 2;
    const int32_t top = (screenBox.Height() - kStageHeight) / 2;
    return UUBox(left, top, left + kStageWidth, top + kStageHeight);
}

UUBox CenteredWindowBox() {
    return CenteredWindowBox(ScreenBox());
}

namespace {

// The project the command line names after the program (true), else false.
bool CommandLineProject(std::string& path) {
    // Room for the whole line: a token cut short would leave its rest to be
    // read as the next token (a long program path would name a project), and
    // a project path cut short would name another file.
    const char* line = AFCommandLine();
    std::vector<char> token(std::strlen(line) + 2);
    const uint32_t size = static_cast<uint32_t>(token.size());
    const char* position = AFNextCommandLineToken(line, token.data(), size);
    path.clear();
    if (position == nullptr || AFNextCommandLineToken(position, token.data(), size) == nullptr) return false;
    path = token.data();
    return true;
}

} // namespace

bool CheckStartConditions() {
    // The box is the edition's own, titled with its name.
    UUFixedString caption = Text(kEditionTitleText, "");
    if (caption.Text()[0] == '\0') caption = StringResource(kDataDiscLabelString);

    // Another copy holds the lock. A lock that cannot be tried at all (no
    // runtime folder) does not keep the program from starting. A project
    // named on the command line is not lost without a word: the box says
    // that it was not opened.
    if (RunningCopyLock().Acquire(kApplicationInstanceName) == plat::InstanceLockResult::kHeldElsewhere) {
        std::string text = Text(kAlreadyRunningText, kAlreadyRunningDefault).Text();
        std::string project;
        if (CommandLineProject(project)) {
            const UUFixedString notOpened = Text(kProjectNotOpenedText, kProjectNotOpenedDefault);
            std::vector<char> line(std::strlen(notOpened.Text()) + project.size() + 1);
            AFReplaceFileMark(notOpened.Text(), project.c_str(), line.data(), static_cast<uint32_t>(line.size()));
            text += " ";
            text += line.data();
        }
        (void)plat::ShowMessageBox(plat::kNoWindow, text, caption.Text(), plat::MessageBoxButtons::kOk,
                                   plat::MessageBoxIcon::kInformation);
        return false;
    }

    const std::vector<plat::MonitorInfo> monitors = plat::Monitors();
    const int32_t depth = monitors.empty() ? 0 : plat::MonitorDepth(monitors.front());
    if (depth < kMinimumBitsPerPixel) {
        const UUFixedString text = Text(kColorDepthText, kColorDepthDefault);
        (void)plat::ShowMessageBox(plat::kNoWindow, text.Text(), kDisplaySettingsCaption,
                                   plat::MessageBoxButtons::kOk, plat::MessageBoxIcon::kStop);
        return false;
    }

    const UUBox screen = ScreenBox(monitors, MonitorSetting());
    if (screen.Width() < kStageWidth || screen.Height() < kStageHeight) {
        const UUFixedString text = Text(kScreenSizeText, kScreenSizeDefault);
        (void)plat::ShowMessageBox(plat::kNoWindow, text.Text(), kDisplaySettingsCaption,
                                   plat::MessageBoxButtons::kOk, plat::MessageBoxIcon::kStop);
        return false;
    }
    return true;
}

int WinMain(int argc, char** argv, const AFSettingsNames& names) {
    plat::GuiSession gui(argc, argv);
    AFSetCommandLine(argc, argv);

    MMPrimarySoundFormat = MMSoundFormat(kSoundFormatCode);

    UUDirectory programDirectory;
    (void)UUGetProgramDirectory(programDirectory);
    UUFixedString tableName;
    if (!UULoadString(kTextTableNameString, tableName)) {
        (void)tableName.Set(kTextTableNameDefault);
    }
    // Without a table every text takes its default.
    SKUTextTable* table = SKUTextTable::Create(programDirectory, tableName.Text());
    UUSetEditionTextTable(table);

    SetMonitorSetting(AFSettings(names, programDirectory).MonitorSetting());

    if (!CheckStartConditions()) {
        UUSetEditionTextTable(nullptr);
        SKUTextTable::Delete(table);
        return 1;
    }

    // Until the stage shows its own cursor.
    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kWait));

    bool ok = false;
    {
        ALAllocator allocator;
        Application* application = new (&allocator, kAllocationFlag) Application(&allocator, &names);
        if (application) {
            ok = application->Run();
        } else {
            // No application to show the error: the box is shown here.
            (void)AFErrorState::RecordFailureWithoutError();
            const std::string body = AFErrorState::MessageText();
            const UUFixedString caption = ErrorCaption();
            (void)plat::ShowMessageBox(plat::kNoWindow, body, caption.Text(), plat::MessageBoxButtons::kOk,
                                       plat::MessageBoxIcon::kInformation);
        }
        UUSetEditionTextTable(nullptr);
        SKUTextTable::Delete(table);
        delete application;
    }
    return ok ? 0 : 1;
}

// --- The application --------------------------------------------------------------------

Application* Application::Current() { return dynamic_cast<Application*>(AFApplication::TheApplication()); }

Application::Application(ALAllocator* allocator, const AFSettingsNames* names)
    : AFApplication(allocator),
      fBringUpTwainMessage(plat::RegisterMessage(kBringUpTwainMessageName)),
      fTwainBitmapReadyMessage(plat::RegisterMessage(kTwainBitmapReadyMessageName)),
      fTwainShutDownMessage(plat::RegisterMessage(kTwainShutDownMessageName)),
      fInitializeTwainMessage(plat::RegisterMessage(kInitializeTwainMessageName)),
      fDestroyTwainMessage(plat::RegisterMessage(kDestroyTwainMessageName)) {
    fCalendarLocaleData.Set(new (allocator, kAllocationFlag) CalendarLocaleData());
    if (names != nullptr) {
        UUDirectory programDirectory;
        (void)UUGetProgramDirectory(programDirectory);
        fSettings.Set(new (allocator, kAllocationFlag) AFSettings(*names, programDirectory));
        fToolPalettePositions.Set(new (allocator, kAllocationFlag) ToolPalettePositions(names->fRegistryKeyPath));
    }
    MMResourceCache::SetByteLimit(std::max(plat::PhysicalMemoryBytes() / 2, kMinimumCacheBytes));
}

Application::~Application() {
    fToolPalettePositions.Reset();
    fCalendarLocaleData.Reset();
    fFontList.Clear();
    fTwainSession.Reset();
    fSettings.Reset();
}

void Application::Quit() {
    // The flag first: a loop that takes the quit message and returns to
    // MessageLoop before a later store would find the queue empty and the
    // flag clear, and wait for ever.
    fQuitFlag.store(true, std::memory_order_release);
    AFApplication::Quit();
}

bool Application::Init() {
    // The framework records the failure (the program must not end silently).
    if (!AFEditRichTextControl::LoadLibrary()) {
        return false;
    }
    if (fSettings.IsSet()) {
        fSettings->OpenRegistryKey();
    }
    if (!AFApplication::Init()) {
        return false;
    }
    if (!FindDataDisc()) {
        return false;
    }
    if (!MMEngineStartup()) {
        return false;
    }
    fTwainSession.Set(new (Allocator(), kAllocationFlag) TwainSession());
    (void)EnumerateFonts(fFontList);
    return true;
}

void Application::Exit() {
    // The stage thread, the only reader of the palette store's stage, has
    // ended with the main window.
    if (fToolPalettePositions.IsSet()) {
        fToolPalettePositions->SetStage(nullptr);
    }
    fMainWindow = nullptr;
    fMainWindowHandle = plat::kNoWindow;
    MMEngineShutdown();
    AFApplication::Exit();
    (void)AFEditRichTextControl::FreeLibrary();
}

bool Application::ParseCommandLine() {
    // A path too long for a path name names no project.
    fProjectPath.Clear();
    std::string project;
    if (CommandLineProject(project)) (void)fProjectPath.Set(project.c_str());
    return false;
}

bool Application::CreateMainWindow() {
    static const AFWindowClass sClass = [] {
        AFWindowClass windowClass;
        windowClass.fStyle = plat::kClassOwnDc | plat::kClassDoubleClicks;
        windowClass.fIconsFromProgram = true;
        windowClass.fIcon = kMainWindowIcon;
        windowClass.fHasBackground = true;
        windowClass.fBackgroundRgb = 0x000000;
        windowClass.fClassName = kApplicationWindowClassName;
        return windowClass;
    }();

    const UUBox screen = ScreenBox();
    AFWindowDescription description;
    description.fClass = &sClass;
    description.fBox = screen;
    description.fStyle = plat::kStylePopup | plat::kStyleClipChildren;
    auto* window = new (Allocator(), kAllocationFlag) VantorStageWindow(description);
    if (window == nullptr) {
        return AFErrorState::RecordFailureWithoutError();
    }
    if (window->Handle() == plat::kNoWindow) {
        delete window;
        return AFErrorState::RecordFailureWithoutError();
    }
    fMainWindow = window;
    fMainWindowHandle = window->Handle();
    const UUFixedString title = Text(1, "");
    window->SetTitle(title.Text());
    window->BringToForeground();

    // The window takes the stage as it is made, unless the stage's image
    // could not be made.
    fStageBox = CenteredWindowBox(screen);
    auto* stage = new (Allocator(), kAllocationFlag) VantorStage(window, fStageBox);
    if (stage == nullptr) {
        return AFErrorState::RecordFailureWithoutError();
    }
    if (!stage->HasOffscreen()) {
        delete stage;
        return AFErrorState::RecordFailureWithoutError();
    }
    if (fToolPalettePositions.IsSet()) {
        fToolPalettePositions->SetStage(stage);
    }
    if (fProjectPath.IsSet() && stage->DesignScene() != nullptr) {
        stage->Start(stage->DesignScene());
    } else {
        stage->BeginIntroScene();
    }
    return true;
}

void Application::HandToMainWindow(int32_t commandId) {
    if (AFWindow* main = MainWindow()) {
        main->HandleCommand(commandId);
    }
}

void Application::MessageLoop() {
    plat::Message message;
    for (;;) {
        // The flag is read before the queue is looked at. Quit sets it after
        // the requests its caller posted before it, so once the flag is seen
        // set those requests are queued or served already, and an empty
        // queue then means they are all served. Read after an empty look,
        // the flag could have been set (and a request posted) in between,
        // and the loop would end with that request unserved.
        const bool quitting = fQuitFlag.load(std::memory_order_acquire);
        if (!plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            if (quitting) {
                return;
            }
            plat::WaitForMessage();
            continue;
        }
        const uint32_t number = message.message;
        if (number == plat::kMsgQuit) {
            return;
        }
        // FIXME: the stage thread's priority is lowered while a source is up
        // and raised again when it has closed; the platform has no thread
        // priorities yet, so both steps are left out.
        if (number == fBringUpTwainMessage) {
            if (fTwainSession.IsSet()) {
                fTwainSession->BringUp();
            }
            continue;
        }
        if (number == fTwainBitmapReadyMessage) {
            HandToMainWindow(0);
            continue;
        }
        if (number == fTwainShutDownMessage) {
            HandToMainWindow(1);
            continue;
        }
        if (number == fInitializeTwainMessage) {
            if (fTwainSession.IsSet()) {
                fTwainSession->Initialize(this, fMainWindowHandle);
            }
            continue;
        }
        if (number == fDestroyTwainMessage) {
            if (fTwainSession.IsSet()) {
                fTwainSession->Shutdown();
            }
            continue;
        }
        if (fTwainSession.IsSet() && fTwainSession->ProcessEvent(message)) {
            continue;
        }
        if (TranslateAccelerator(message)) {
            continue;
        }
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
}

// --- Data files ---------------------------------------------------------------------------

bool Application::FindDataDisc() {
    UUDirectory programDirectory;
    (void)UUGetProgramDirectory(programDirectory);
    bool missing = false;
    for (uint32_t list : kTestedFileLists) {
        for (uint32_t item = 0; item < kListItemLimit && !missing; ++item) {
            UUPathName name;
            if (!MMFindListedFile(list, item, name)) {
                break;
            }
            missing = !UUFileExists(programDirectory, name.Text());
        }
        if (missing) {
            break;
        }
    }
    fDataFromDisc.store(missing, std::memory_order_release);
    if (!missing) {
        return true;
    }

    // The engine's start-up adds the disc's root to its search path.
    UUDirectory root;
    while (!MMFindDataDisc(root)) {
        if (!AskToInsertDisc(this)) {
            const UUFixedString text = Text(kDiscRequiredText, kDiscRequiredDefault);
            UUPathName current;
            (void)UUGetCurrentDirectory(current);
            return AFErrorState::RecordUserError(text.Text(), UUDirectory(current.Text()), "", 0);
        }
    }
    (void)fDiscLabel.Set(StringResource(kDataDiscLabelString).Text());
    fDiscRoot = root;
    return true;
}

bool Application::IsDataDiscPresent() const {
    if (!DataFromDisc()) {
        return true;
    }
    UUDirectory root;
    return UUFindVolumeByLabel(fDiscLabel.Text(), root) && root == fDiscRoot;
}

bool Application::AskForDataDisc() {
    while (!IsDataDiscPresent()) {
        if (!AskToInsertDisc(this)) {
            return false;
        }
    }
    return true;
}

// --- Stage and design scene -------------------------------------------------------------

VantorStageWindow* Application::LiveMainWindow() const {
    // A window closed by the user is gone before the run ends: its handle no
    // longer leads to the object.
    if (fMainWindow == nullptr || AFWindow::FromHandle(fMainWindowHandle) != fMainWindow) {
        return nullptr;
    }
    return fMainWindow;
}

VantorStageWindow* Application::MainStageWindow() const {
    return LiveMainWindow();
}

VantorStage* Application::Stage() const {
    VantorStageWindow* window = LiveMainWindow();
    return window ? dynamic_cast<VantorStage*>(window->Stage()) : nullptr;
}

ContentCatalogServices* Application::ContentCatalog() const {
    VantorStage* stage = Stage();
    DesignSceneServices* design = stage ? stage->DesignScene() : nullptr;
    return design ? design->Catalog() : nullptr;
}

ProjectDocumentServices* Application::CurrentProject() const {
    VantorStage* stage = Stage();
    DesignSceneServices* design = stage ? stage->DesignScene() : nullptr;
    return design ? design->CurrentProject() : nullptr;
}

bool Application::SaveProject() {
    VantorStage* stage = Stage();
    DesignSceneServices* design = stage ? stage->DesignScene() : nullptr;
    return design ? design->Save() : false;
}

// --- Unsaved changes ------------------------------------------------------------------------

void Application::SetUnsaved(int32_t count) {
    fUnsavedCount.store(count, std::memory_order_release);
    fUnsavedFlag.store(count != 0, std::memory_order_release);
}

void Application::MarkUnsaved() {
    const int32_t count = fUnsavedCount.load(std::memory_order_acquire);
    fUnsavedCount.store(count == 0 ? 1 : 2, std::memory_order_release);
    fUnsavedFlag.store(true, std::memory_order_release);
}

bool Application::ConfirmDiscard() {
    if (!IsUnsaved()) {
        return true;
    }
    AFMessageBox box(kSaveChangesText, AFMessageBox::kButtonsYesNoCancel, AFMessageBox::kIconQuestion);
    switch (box.Show()) {
    case AFMessageBox::kAnswerOkOrYes:
        return SaveProject();
    case AFMessageBox::kAnswerNo:
        return true;
    default:
        return false;
    }
}

// --- Window -----------------------------------------------------------------------------------

void Application::PlaceWindow() {
    VantorStageWindow* window = LiveMainWindow();
    if (window == nullptr) {
        return;
    }
    const UUBox screen = ScreenBox();
    window->SetClientBox(screen);
    fStageBox = CenteredWindowBox(screen);
    if (MMStageControl* control = window->StageControl()) {
        (void)plat::MoveWindow(control->Handle(), fStageBox.AsRECT());
    }
}

void Application::ShowMessage(const char* text) {
    AFMessageBox box(text, AFMessageBox::kButtonsOk, AFMessageBox::kIconInformation);
    (void)box.Show();
}

// --- Settings and folders ------------------------------------------------------------------

int32_t Application::PaperRegion() const {
    return fSettings.IsSet() ? fSettings->PaperRegion() : 0;
}

void Application::PhotoFolder(UUDirectory& out) const {
    out.Clear();
    if (fSettings.IsSet()) {
        fSettings->PhotoFolder(out);
    }
}

bool Application::SetPhotoFolder(const UUDirectory& directory) {
    return fSettings.IsSet() && fSettings->SetPhotoFolder(directory);
}

bool Application::EnsurePhotosFolder(UUDirectory& out) const {
    out.Clear();
    return fSettings.IsSet() && fSettings->EnsurePhotosFolder(out);
}

void Application::ProjectsFolder(UUDirectory& out) const {
    out.Clear();
    if (fSettings.IsSet()) {
        fSettings->ProjectsFolder(out);
    }
}

bool Application::SetProjectsFolder(const UUDirectory& directory) {
    return fSettings.IsSet() && fSettings->SetProjectsFolder(directory);
}

void Application::IniPath(UUPathName& out) const {
    out.Clear();
    if (fSettings.IsSet()) {
        fSettings->IniPath(out);
    }
}

UUDelta Application::PrintNudge() const {
    return fSettings.IsSet() ? fSettings->PrintNudge() : UUDelta(0, 0);
}

bool Application::IsVantorUser() const {
    return fSettings.IsSet() && fSettings->IsVantorUser();
}

// --- Requests to the UI thread -------------------------------------------------------------

bool Application::InitializeTwain() {
    if (fTwainSession.IsSet()) {
        fTwainSession->CreateReadyEvent();
    }
    return plat::PostToThread(UiThreadId(), fInitializeTwainMessage, 0, 0);
}

bool Application::DestroyTwain() {
    return plat::PostToThread(UiThreadId(), fDestroyTwainMessage, 0, 0);
}

bool Application::BringUpTwain() {
    if (!fTwainSession.IsSet()) {
        return false;
    }
    return plat::PostToThread(UiThreadId(), fBringUpTwainMessage, 0, 0);
}

bool Application::PostTwainBitmapReady() {
    return plat::PostToThread(UiThreadId(), fTwainBitmapReadyMessage, 0, 0);
}

bool Application::PostTwainShutDown() {
    return plat::PostToThread(UiThreadId(), fTwainShutDownMessage, 0, 0);
}
