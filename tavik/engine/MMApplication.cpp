/*
 * Starts, runs and shuts down the program. Run climbs a table of start-up rungs, repeats Tick
 * until fQuit is set, then undoes the rungs in reverse. A tick runs the scheduler, redraws, feeds
 * the sound mixer, does busy work and takes window messages, which come back through the two
 * window procedures and go on to the current scene or the application's own commands. Scene and
 * colour changes are first noted in pending fields: the scene is switched late in the tick, and
 * the canvas palette is set at the next redraw.
 */
#include "tavik/engine/MMApplication.h"

#include "foundation/AFErrorState.h"
#include "platform/Clock.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Window.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMDirectDrawInterface.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMSafeHeap.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/MMSoundLoader.h"
#include "tavik/engine/MMSoundMixer.h"
#include "tavik/engine/MMVisual.h"

#include <algorithm>
#include <cstring>

namespace tavik {

namespace {

// Set by Run, so Current gives null before that. A plain pointer that owns nothing.
MMApplication* gApplication = nullptr;

// The application heap lives as long as the process: blocks record it in
// their headers, so it must outlive every block it gave.
MMSafeHeap& ApplicationHeap() {
    static MMSafeHeap* heap = new MMSafeHeap();
    return *heap;
}

constexpr char kMainClass[] = "TavikStudioApplicationClass";
constexpr char kCanvasClass[] = "MMAppCanvasClass";

// The key commands of the accelerator table: key, Shift, command.
struct Accelerator {
    uint32_t key;
    bool shift;
    int32_t command;
};
// Shift must match exactly: Tab, Left and Right have a row for each state, while Shift with Home
// matches no row and goes on as an ordinary key message. The commands all lie in the range 1000 to
// 1017 that HandleCommand offers to the scene as keys.
constexpr Accelerator kAccelerators[] = {
    {plat::kKeyBack, false, 1000},  {plat::kKeyDelete, false, 1001}, {plat::kKeyInsert, false, 1002},
    {plat::kKeyPageUp, false, 1003}, {plat::kKeyPageDown, false, 1004}, {plat::kKeyHome, false, 1005},
    {plat::kKeyEnd, false, 1006},   {plat::kKeyLeft, false, 1007},   {plat::kKeyRight, false, 1008},
    {plat::kKeyUp, false, 1009},    {plat::kKeyDown, false, 1010},   {plat::kKeyReturn, false, 1011},
    {plat::kKeyEscape, false, 1013}, {plat::kKeyTab, false, 1014},   {plat::kKeyTab, true, 1015},
    {plat::kKeyLeft, true, 1016},   {plat::kKeyRight, true, 1017},
};

// Finds a directory entry whose name equals the wanted one ignoring case.
class CaseInsensitiveMatch : public UUDirectoryEntryProcessor {
public:
    explicit CaseInsensitiveMatch(const char* wanted) : fWanted(wanted) {}
    // Directories and links are passed over even when the name fits. The name is kept as the disk
    // spells it, not as it was asked for.
    bool Visit(const UUDirectoryEntry& entry) override {
        if (entry.fIsFile && !entry.fIsLink && strcasecmp(entry.fName.Text(), fWanted) == 0) {
            fFound = entry.fName;
            return false;
        }
        return true;
    }
    UUPathName fFound;

private:
    const char* fWanted;
};

bool FindIn(const UUDirectory& folder, const char* name, UUPathName& diskName) {
    if (!folder.IsSet()) {
        return false;
    }
    // The exact spelling is tried first, so it wins over another file that differs only in case
    // and saves the walk. Otherwise a wanted DATA.RSC can find data.rsc, and diskName then holds
    // the spelling that opening needs on a case-sensitive file system.
    if (UUFileExists(folder, name)) {
        return diskName.Set(name);
    }
    CaseInsensitiveMatch match(name);
    UUWalkDirectory(folder, match);
    if (!match.fFound.IsSet()) {
        return false;
    }
    diskName = match.fFound;
    return true;
}

} // namespace

// One start-up step and its undo. An init that returns false must clean up after itself, since its
// own end is not called; an end that returns false stops the way down, leaving the rungs below it
// as they are.
struct MMApplication::Rung {
    bool (MMApplication::*init)();
    bool (MMApplication::*end)(); // null: nothing to undo
};

// The order carries dependencies: the folders are known before the file rungs search them, the
// windows and canvas exist before the palette and screen rungs use them, and the picture files are
// open before the default colours are read from picture 0. A new rung belongs after the ones it
// uses.
const MMApplication::Rung MMApplication::kRungs[kRungCount] = {
    {&MMApplication::InitScheduler, &MMApplication::EndScheduler},
    {&MMApplication::InitHeap, &MMApplication::EndHeap},
    {&MMApplication::InitListHeap, &MMApplication::EndListHeap},
    {&MMApplication::InitDirectories, &MMApplication::EndDirectories},
    {&MMApplication::InitFonts, &MMApplication::EndFonts},
    {&MMApplication::CreateWindows, &MMApplication::DestroyWindows},
    {&MMApplication::InitCursors, &MMApplication::EndCursors},
    {&MMApplication::OpenScriptFiles, &MMApplication::CloseScriptFiles},
    {&MMApplication::OpenPictureFiles, &MMApplication::ClosePictureFiles},
    {&MMApplication::OpenSoundFiles, &MMApplication::CloseSoundFiles},
    {&MMApplication::CheckVectorFile, nullptr},
    {&MMApplication::InitPalette, &MMApplication::EndPalette},
    {&MMApplication::InitScreen, &MMApplication::EndScreen},
    {&MMApplication::InitAccelerators, &MMApplication::EndAccelerators},
    {&MMApplication::InitScenes, &MMApplication::EndScenes},
    {&MMApplication::InitTables, &MMApplication::EndTables},
};

MMApplication::MMApplication() = default;

MMApplication::~MMApplication() {
    fDefaultInterpreter.reset();
    fCommands.RemoveAll();
    // Only the current application clears the pointer, so destroying another instance leaves it
    // alone.
    if (gApplication == this) {
        gApplication = nullptr;
    }
}

MMApplication* MMApplication::Current() { return gApplication; }

void MMApplication::SetErrorCode(int16_t code) {
    // The first code wins, so a later failure cannot hide the one that started the trouble.
    if (fErrorCode == 0) {
        fErrorCode = code;
    }
}

bool MMApplication::Run() {
    // Set before the rungs run, so that code they call can already reach the application through
    // Current.
    gApplication = this;
    if (!Initialize()) {
        ReportStartupFailure();
        return false;
    }
    fState = kRunning;
    plat::SetWindowVisible(fMainWindow, true);
    plat::PaintNow(fMainWindow);
    plat::PaintNow(fCanvasWindow);
    while (fQuit == 0) {
        Tick();
    }
    fState = kLoopLeft;
    return Shutdown();
}

bool MMApplication::Initialize() {
    int32_t climbed = 0;
    for (; climbed < kRungCount; ++climbed) {
        if (!(this->*kRungs[climbed].init)()) {
            break;
        }
    }
    if (climbed == kRungCount) {
        fState = kInitialized;
        return true;
    }
    fState = kShuttingDown;
    // climbed is the index of the rung that failed. If OpenPictureFiles at index 8 fails, undoing
    // starts at 7 with CloseScriptFiles and ends at 0 with EndScheduler.
    for (int32_t i = climbed - 1; i >= 0; --i) {
        if (kRungs[i].end != nullptr && !(this->*kRungs[i].end)()) {
            break;
        }
    }
    fState = kEnded;
    return false;
}

bool MMApplication::Shutdown() {
    fState = kShuttingDown;
    // Tick ignores a null pending scene, so the switch to no scene is made directly. It stops the
    // scene and purges its resources while the files, the screen and the scheduler are still
    // there.
    SetScene(nullptr, nullptr);
    SwitchScene();
    // Commands made here hold the stage's pointer, so they go before EndScheduler deletes the
    // stage.
    fCommands.RemoveAll();
    // From here CanvasWindowProcedure swallows mouse messages and leaves the rest to the default,
    // so no paint or click reaches objects being taken down.
    fCanvasAttached = false;
    bool result = true;
    for (int32_t i = kRungCount - 1; i >= 0 && result; --i) {
        if (kRungs[i].end != nullptr) {
            result = (this->*kRungs[i].end)();
        }
    }
    fState = kEnded;
    return result;
}

// --- rungs ---------------------------------------------------------------------

bool MMApplication::InitScheduler() {
    // An error recorded before start-up stops the climb at its first rung, with nothing to undo.
    if (fErrorCode != 0) {
        return false;
    }
    fStage = std::make_unique<EngineStage>();
    EngineStage::SetCurrent(fStage.get());
    return true;
}

bool MMApplication::EndScheduler() {
    // Cleared before the stage is deleted, so Current cannot hand out a dangling pointer.
    EngineStage::SetCurrent(nullptr);
    fStage.reset();
    return true;
}

bool MMApplication::InitHeap() {
    // The exchange returns the allocator in use until now, which EndHeap puts back. Blocks handed
    // out in between still belong to the application heap. The list heap rung works the same way.
    fPreviousObjectAllocator = ALObjectAllocator.exchange(&ApplicationHeap());
    return true;
}

bool MMApplication::EndHeap() {
    ALObjectAllocator.store(fPreviousObjectAllocator);
    return true;
}

bool MMApplication::InitListHeap() {
    fPreviousListAllocator = UUListNodeAllocator.exchange(&ApplicationHeap());
    return true;
}

bool MMApplication::EndListHeap() {
    UUListNodeAllocator.store(fPreviousListAllocator);
    return true;
}

bool MMApplication::InitDirectories() {
    if (!UUGetProgramDirectory(fProgramFolder) || !UUDirectoryExists(fProgramFolder)) {
        // An unset folder is no failure here: FindIn skips it, and start-up fails later only if a
        // listed file is in neither folder.
        fProgramFolder.Clear();
    }
    fDataFolder.Clear();
    const char* label = plat::FindStringResource(kStringVolumeLabel);
    if (label != nullptr && label[0] != '\0') {
        UUFindVolumeByLabel(label, fDataFolder);
    }
    return true;
}

bool MMApplication::EndDirectories() { return true; }

bool MMApplication::CreateWindows() {
    // Made before anything can fail, because the steps below use it and DestroyWindows deletes it
    // on the failure path.
    SetDisplayInterface(new MMDirectDrawInterface());
    bool ok = true;
    plat::WindowClass mainClass;
    mainClass.name = kMainClass;
    mainClass.hasBackground = true;
    mainClass.backgroundRgb = 0;
    // Both procedures capture this, so the classes must be unregistered before the application
    // object goes; DestroyWindows does that.
    mainClass.procedure = [this](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
        return MainWindowProcedure(w, m, wp, lp);
    };
    plat::WindowClass canvasClass;
    canvasClass.name = kCanvasClass;
    canvasClass.procedure = [this](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
        return CanvasWindowProcedure(w, m, wp, lp);
    };
    // Clears registrations left under these names, which could hold a procedure bound to another
    // application object.
    plat::UnregisterWindowClass(kMainClass);
    plat::UnregisterWindowClass(kCanvasClass);
    ok = plat::RegisterWindowClass(mainClass) && plat::RegisterWindowClass(canvasClass);

    // The canvas size stands in when no monitor is reported or the first one has an empty box.
    plat::Box screen{0, 0, plat::kCanvasWidth, plat::kCanvasHeight};
    const std::vector<plat::MonitorInfo> monitors = plat::Monitors();
    if (!monitors.empty() && !monitors.front().box.IsEmpty()) {
        screen = monitors.front().box;
    }
    if (ok) {
        plat::WindowCreation creation;
        creation.className = kMainClass;
        const char* title = plat::FindStringResource(kStringTitle);
        // A missing title becomes an empty string, as std::string must not be built from null; a
        // longer one is cut to 99 characters.
        creation.title = std::string(title != nullptr ? title : "").substr(0, 99);
        creation.style = plat::kStylePopup;
        creation.box = screen;
        fMainWindow = plat::CreateWindow(creation);
        ok = fMainWindow != plat::kNoWindow;
    }
    if (ok) {
        DisplayInterface()->Attach(fMainWindow);
        plat::Box client = plat::ClientBox(fMainWindow);
        // If the display takes the canvas size as its mode, the canvas sits at the top left
        // corner; otherwise it is centred in the main window's client area as measured before the
        // attempt.
        plat::Box canvasBox = DisplayInterface()->SetMode(plat::kCanvasWidth, plat::kCanvasHeight)
                                  ? plat::Box{0, 0, plat::kCanvasWidth, plat::kCanvasHeight}
                                  : plat::CentredCanvasBox(client);
        plat::WindowCreation creation;
        creation.className = kCanvasClass;
        creation.title = "canvas";
        creation.style = plat::kStyleChild | plat::kStyleVisible | plat::kStyleClipChildren;
        creation.box = canvasBox;
        creation.parent = fMainWindow;
        fCanvasWindow = plat::CreateWindow(creation);
        ok = fCanvasWindow != plat::kNoWindow;
    }
    if (ok) {
        fCanvas = std::make_unique<plat::Canvas8>(fCanvasWindow);
        // Until this is set, CanvasWindowProcedure drops mouse messages, including those that
        // arrive while the window is being created.
        fCanvasAttached = true;
        return true;
    }
    // DestroyWindows copes with a half-finished state: it tests the main window handle, and
    // resetting an empty canvas does nothing.
    DestroyWindows();
    SetErrorCode(kStartupWindows);
    return false;
}

bool MMApplication::DestroyWindows() {
    fCanvasAttached = false;
    delete DisplayInterface();
    SetDisplayInterface(nullptr);
    // The canvas was made on the window, so it goes first.
    fCanvas.reset();
    if (fMainWindow != plat::kNoWindow) {
        // The canvas window is a child of this one and is not destroyed separately.
        plat::DestroyWindow(fMainWindow);
    }
    fMainWindow = plat::kNoWindow;
    fCanvasWindow = plat::kNoWindow;
    plat::Message message;
    // Destroying the main window posts a quit message. Draining the queue up to it, without
    // dispatching, keeps it from ending a later message loop.
    while (plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
        if (message.message == plat::kMsgQuit) {
            break;
        }
    }
    plat::UnregisterWindowClass(kMainClass);
    plat::UnregisterWindowClass(kCanvasClass);
    return true;
}

bool MMApplication::InitCursors() {
    fCursorManager = std::make_unique<MMCursorManager>();
    fMainCursorManager = std::make_unique<MMCursorManager>();
    return true;
}

bool MMApplication::EndCursors() {
    fMainCursorManager.reset();
    fCursorManager.reset();
    return true;
}

bool MMApplication::FileListEntry(uint16_t stringId, int32_t index, std::string& name) {
    name.clear();
    const char* text = plat::FindStringResource(stringId);
    if (text == nullptr || index < 0) {
        return false;
    }
    // Text past 255 characters is dropped, so a name crossing that limit comes out cut.
    const std::string list = std::string(text).substr(0, 255);
    size_t start = 0;
    for (int32_t i = 0; i < index; ++i) {
        // Each pass moves start behind one more comma. With "a.rsc,b.rsc", index 1 gives start 6
        // and the name b.rsc; index 2 finds no second comma and returns false, which is how
        // OpenFileList knows the list is over.
        start = list.find(',', start);
        if (start == std::string::npos) {
            return false;
        }
        ++start;
    }
    const size_t end = list.find(',', start);
    name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

bool MMApplication::FindDataFolder(const char* name, UUDirectory& folder, UUPathName& diskName) {
    if (name != nullptr && name[0] != '\0') {
        // The program folder comes first, so a file there takes the place of one of the same name
        // in the data folder.
        for (const UUDirectory* candidate : {&fProgramFolder, &fDataFolder}) {
            if (FindIn(*candidate, name, diskName)) {
                folder = *candidate;
                return true;
            }
        }
    }
    folder.Clear();
    diskName.Clear();
    return false;
}

bool MMApplication::OpenFileList(uint16_t stringId, const std::function<bool(const UUDirectory&, const char*)>& open) {
    std::string name;
    // A missing string resource ends the loop at once and counts as success with no files. At the
    // first file that cannot be found or opened the earlier ones stay open, and the caller closes
    // them.
    for (int32_t i = 0; FileListEntry(stringId, i, name); ++i) {
        UUDirectory folder;
        UUPathName diskName;
        if (!FindDataFolder(name.c_str(), folder, diskName) || !open(folder, diskName.Text())) {
            return false;
        }
    }
    return true;
}

bool MMApplication::OpenScriptFiles() {
    if (!OpenFileList(kStringScriptFiles, [](const UUDirectory& f, const char* n) { return MMScriptLoader::Open(f, n); })) {
        MMScriptLoader::CloseAll();
        SetErrorCode(kStartupScriptFiles);
        return false;
    }
    return true;
}

bool MMApplication::CloseScriptFiles() {
    MMScriptLoader::CloseAll();
    return true;
}

bool MMApplication::OpenPictureFiles() {
    if (!OpenFileList(kStringPictureFiles,
                      [](const UUDirectory& f, const char* n) { return MMPictureLoader::Open(f, n) != nullptr; })) {
        MMPictureLoader::CloseAll();
        SetErrorCode(kStartupPictureFiles);
        return false;
    }
    return true;
}

bool MMApplication::ClosePictureFiles() {
    MMPictureLoader::CloseAll();
    return true;
}

bool MMApplication::OpenSoundFiles() {
    if (!OpenFileList(kStringSoundFiles,
                      [](const UUDirectory& f, const char* n) { return MMSoundLoader::Open(f, n) != nullptr; })) {
        MMSoundLoader::CloseAll();
        SetErrorCode(kStartupSoundFiles);
        return false;
    }
    // An empty sound list is allowed, and then there is no mixer; that is why the other methods
    // test fMixer before using it.
    if (MMSoundLoader::AnyOpen()) {
        fMixer = std::make_unique<MMSoundMixer>();
        MMSoundMixer::SetGlobal(fMixer.get());
        fMixer->Start();
    }
    return true;
}

bool MMApplication::CloseSoundFiles() {
    if (fMixer) {
        // The mixer stops before the loaders close the files its sounds come from.
        fMixer->Stop();
        fMixer.reset();
    }
    MMSoundLoader::CloseAll();
    return true;
}

bool MMApplication::CheckVectorFile() {
    std::string name;
    UUDirectory folder;
    UUPathName diskName;
    // The file is only looked up, not opened. Unlike the lists above, a missing string resource
    // fails here.
    if (!FileListEntry(kStringVectorFile, 0, name) || !FindDataFolder(name.c_str(), folder, diskName)) {
        SetErrorCode(kStartupSoundFiles);
        return false;
    }
    return true;
}

bool MMApplication::LoadDefaultColors(MMColorEntry* colors) {
    // Needs the picture files open, so it may run only after the OpenPictureFiles rung.
    MMPictureHandle::MMPictureHandleFromID(0).Colors(colors);
    return true;
}

bool MMApplication::InitPalette() {
    MMColorEntry colors[kColorTableEntries] = {};
    return LoadDefaultColors(colors) && SetPalette(colors);
}

bool MMApplication::EndPalette() {
    SetPalette(nullptr);
    // True whatever SetPalette answers, since it returns false for null and a false from an end
    // rung would stop the shutdown.
    return true;
}

bool MMApplication::SetPalette(const MMColorEntry* colors) {
    if (colors == nullptr) {
        return false;
    }
    // The canvas is never palette-based: all 256 entries come from the table.
    if (fCanvas) {
        fCanvas->SetPalette(colors);
    }
    return true;
}

bool MMApplication::InitScreen() {
    MMColorEntry colors[kColorTableEntries] = {};
    LoadDefaultColors(colors);
    std::unique_ptr<MMArtist> artist =
        MMArtist::Create(MMShortBox{0, 0, plat::kCanvasWidth, plat::kCanvasHeight}, colors, false);
    if (!artist) {
        SetErrorCode(kStartupMemory);
        return false;
    }
    // Filled before the enclosure takes the artist over, so the first paint shows an empty screen
    // and not leftover memory.
    artist->FillBox(artist->Bounds(), MMTopEnclosure::kEmptyScreenIndex);
    MMDirectDrawInterface* display = DisplayInterface();
    fTopEnclosure = std::make_unique<MMTopEnclosure>(display != nullptr ? display->PrimarySurface() : nullptr,
                                                     fCanvas.get(), std::move(artist));
    return true;
}

bool MMApplication::EndScreen() {
    fTopEnclosure.reset();
    return true;
}

bool MMApplication::InitAccelerators() {
    fAccelerators = true;
    return true;
}

bool MMApplication::EndAccelerators() {
    fAccelerators = false;
    return true;
}

// --- scenes, colours ----------------------------------------------------------

void MMApplication::SetScene(MMScene* scene, const MMTransitionEffect* transition) {
    // Only notes the wish, so a running scene can ask for its successor without being stopped in
    // the middle of its own call. The last call before the switch wins, and a null scene cancels a
    // pending change. Both pointers are kept as they are and must stay valid until they are used.
    fPendingScene = scene;
    fPendingTransition = transition;
}

UUOwned<MMCommand> MMApplication::MakeChangeSceneCommand(MMScene* scene, const MMTransitionEffect* transition) {
    return MakeClassCommand("Change Scenes", fStage.get(), this, &MMApplication::SetScene, scene, transition);
}

UUOwned<MMCommand> MMApplication::MakeQuitCommand() {
    return MakeClassCommand("Quit", fStage.get(), this, &MMApplication::Quit);
}

void MMApplication::AddCommand(int32_t id, UUOwned<MMCommand> command) {
    // The id itself is the key, cast to a pointer that is not followed. HandleCommand must use the
    // same cast to find the command.
    fCommands.Add(reinterpret_cast<const void*>(static_cast<intptr_t>(id)), command);
}

void MMApplication::SwitchScene() {
    if (fCurrentScene != nullptr) {
        fCurrentScene->Stop();
        for (MMResourceCollection* collection : MMResourceCollection::Registered()) {
            // Purging follows Stop, so that resources the old scene lets go of there can be freed
            // before the next scene loads its own.
            collection->PurgeUnreferenced();
        }
    }
    fCurrentScene = fPendingScene;
    fSceneTransition = fPendingTransition;
    // Cleared before Start, so a SetScene called while the new scene starts survives and is
    // carried out in a later tick.
    fPendingScene = nullptr;
    fPendingTransition = nullptr;
    if (fCurrentScene != nullptr) {
        fCurrentScene->Start(fTopEnclosure.get());
        MMCursorManager* cursors = MMCursorManager::Global();
        if (cursors != nullptr) {
            cursors->BeginWait();
        }
        const std::vector<MMResourceCollection*> collections = MMResourceCollection::Registered();
        size_t asked = 0;
        bool overall = true;
        while (asked < collections.size() && overall) {
            // asked also counts the collection that failed. If the second of three fails, asked is
            // 2, so EndPreload(false) goes to the second and then the first, and the third is left
            // alone.
            overall = collections[asked++]->PreloadReferenced();
        }
        for (size_t i = asked; i-- > 0;) {
            collections[i]->EndPreload(overall);
        }
        if (cursors != nullptr) {
            cursors->EndWait();
        }
    }
    // Clicks and keys made while the scene was loading must not act on it.
    FlushInput();
}

void MMApplication::SetColors(const MMColorEntry* colors) {
    if (colors == nullptr || SameColors(colors, Colors())) {
        return;
    }
    // The artist draws with the new colours at once, but the canvas palette waits for Redraw, so
    // the window's colours change along with its picture.
    if (fTopEnclosure) {
        fTopEnclosure->ScreenArtist().SetColors(colors);
    }
    CopyColorTable(fPendingColors, colors);
    fColorsChanged = 1;
}

const MMColorEntry* MMApplication::Colors() const {
    // While a change waits, or before there is a screen, the pending table is the one that counts,
    // so a second SetColors compares against the latest request.
    if (fColorsChanged != 0 || !fTopEnclosure) {
        return fPendingColors;
    }
    return fTopEnclosure->ScreenArtist().Colors();
}

bool MMApplication::IsKeyDown(uint32_t key) const { return plat::IsKeyDown(key); }

void MMApplication::Redraw() {
    if (fTopEnclosure) {
        fTopEnclosure->SetRunning(fState == kRunning || fState == kInitialized);
        fTopEnclosure->Refresh(fSceneTransition, fColorsChanged != 0 ? fPendingColors : nullptr);
        if (fColorsChanged != 0 && fCanvas) {
            // Comes after Refresh, which gets the same table and may need the old palette during a
            // transition.
            fCanvas->SetPalette(fPendingColors);
        }
    }
    // Used up by one redraw: the effect belongs to the first picture after a switch.
    fSceneTransition = nullptr;
    fColorsChanged = 0;
}

// --- main loop ------------------------------------------------------------------

void MMApplication::Tick() {
    if (fStage) {
        // Runs before the redraw, so what the threads and posted commands change shows in the same
        // tick.
        fStage->Scheduler().RunPass();
    }
    if (fCurrentScene != nullptr) {
        Redraw();
    }
    if (fMixer) {
        fMixer->Update();
    }
    MMBusyTaskList& busy = MMBusyTaskList::Global();
    busy.RunAll(busy.TickAllowance());
    if (fStage) {
        fStage->SetLastTick(plat::Milliseconds());
    }
    // With a switch already pending, input stays in the queue and does not go to a scene about to
    // stop. The second test below is separate because a message handled here may ask for a switch
    // too.
    if (fPendingScene == nullptr) {
        PumpMessages();
    }
    if (fPendingScene != nullptr) {
        SwitchScene();
        busy.RunAll(busy.TickAllowance());
    }
}

bool MMApplication::TranslateAccelerator(const plat::Message& message) {
    if (!fAccelerators || message.message != plat::kMsgKeyDown) {
        return false;
    }
    const bool shift = plat::IsKeyDown(plat::kKeyShift);
    for (const Accelerator& accelerator : kAccelerators) {
        if (accelerator.key == message.wParam && accelerator.shift == shift) {
            // The high word 1 marks an accelerator and the low word holds the command;
            // MainWindowProcedure takes them apart again. Return gives 65536 + 1011 = 66547.
            plat::SendToWindow(fMainWindow, plat::kMsgCommand,
                               static_cast<plat::WParam>(accelerator.command) | (plat::WParam{1} << 16), 0);
            return true;
        }
    }
    return false;
}

void MMApplication::PumpMessages() {
    while (fQuit == 0) {
        fInputHandled = 0;
        plat::Message message;
        if (!plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            if (fRunningFlag != 0) {
                // With the queue empty, the last mouse event is repeated, so interpreters get one
                // event per tick even when the mouse rests.
                HandleMouse(fLastMouse);
                return;
            }
            // While paused the loop stays here and blocks instead of spinning. No tick runs until
            // a message resumes the application or quits it.
            plat::WaitForMessage();
            continue;
        }
        if (message.message == plat::kMsgQuit) {
            Quit();
            return;
        }
        if (TranslateAccelerator(message)) {
            // The key is used up: it is neither translated nor dispatched, so no character message
            // follows from it.
            return;
        }
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
        // One handled input ends the pumping, so the scene gets a tick between two inputs.
        // Messages that are not input keep the loop going.
        if (fRunningFlag != 0 && fInputHandled != 0) {
            return;
        }
    }
}

bool MMApplication::HandleCommand(int32_t id) {
    if (fCurrentScene != nullptr && fCurrentScene->HandleCommand(id)) {
        return true;
    }
    // The scene gets a second chance at ids in the key range, as a key press. Whatever it refuses
    // falls through to the commands added with AddCommand.
    if (fCurrentScene != nullptr && id >= 1000 && id <= 1017 && fCurrentScene->HandleKeyDown(id)) {
        return true;
    }
    return fCommands.PostFor(reinterpret_cast<const void*>(static_cast<intptr_t>(id)));
}

void MMApplication::HandleChar(int32_t character) {
    if (fCurrentScene != nullptr) {
        fCurrentScene->HandleChar(character);
    }
}

void MMApplication::HandleMouse(MMMouseEvent event) {
    // The edge flags are worked out afresh, because the event may be the stored one repeated by
    // PumpMessages. A press sets kMouseWentDown once; on the repeat the button was already down,
    // so neither edge flag is set.
    event.flags = static_cast<int16_t>(event.flags & ~(kMouseWentDown | kMouseWentUp));
    const bool down = (event.flags & kMouseDown) != 0;
    const bool wasDown = (fLastMouse.flags & kMouseDown) != 0;
    if (down && !wasDown) {
        event.flags |= kMouseWentDown;
    } else if (!down && wasDown) {
        event.flags |= kMouseWentUp;
    }
    fLastMouse = event;
    const bool heldBefore = fMouseHeld != 0;
    // While an interpreter holds the mouse it keeps getting the events, wherever the pointer goes.
    // A new one is looked for only when nothing is held, with the default as fallback, which may
    // be null.
    if (!heldBefore) {
        MMMouseInterpreter* interpreter = fCurrentScene != nullptr ? fCurrentScene->FindInterpreter(event) : nullptr;
        if (interpreter == nullptr) {
            interpreter = fDefaultInterpreter.get();
        }
        MMMouseInterpreter::SetCurrent(interpreter);
    }
    MMMouseInterpreter* current = MMMouseInterpreter::Current();
    const bool held = current != nullptr && current->HandleEvent(event);
    fMouseHeld = held ? 1 : 0;
    // Capture starts and ends with the hold, so a drag that leaves the canvas still reports its
    // moves and its release.
    if (!heldBefore && held && fCanvasWindow != plat::kNoWindow) {
        plat::CaptureMouse(fCanvasWindow);
    } else if (heldBefore && !held) {
        plat::ReleaseMouse();
    }
}

void MMApplication::FlushInput() {
    plat::Message message;
    if (fCanvasWindow != plat::kNoWindow) {
        // Takes out just the mouse range for the canvas, and below the key range for the main
        // window, so paints and other messages stay queued.
        while (plat::PeekNextMessage(message, {fCanvasWindow, plat::kMsgMouseFirst, plat::kMsgMouseLast},
                                     plat::PeekAction::kRemove) &&
               message.message != plat::kMsgQuit) {
        }
    }
    if (fMainWindow != plat::kNoWindow) {
        while (plat::PeekNextMessage(message, {fMainWindow, plat::kMsgKeyFirst, plat::kMsgKeyLast},
                                     plat::PeekAction::kRemove) &&
               message.message != plat::kMsgQuit) {
        }
    }
    // With no button remembered as down, the next event with a button down counts as a fresh
    // press. Until the mouse moves, the repeated event lies outside the canvas at (-1, -1).
    fLastMouse.x = -1;
    fLastMouse.y = -1;
    fLastMouse.flags = 0;
}

int16_t MMApplication::MouseFlags(uint64_t keyState) {
    int16_t flags = 0;
    // Any of the three buttons sets kMouseDown, and the right one adds kMouseRight, so left and
    // middle look the same to a scene. The edge flags are left to HandleMouse.
    if ((keyState & (plat::kMouseLeftButton | plat::kMouseRightButton | plat::kMouseMiddleButton)) != 0) {
        flags |= kMouseDown;
    }
    if ((keyState & plat::kMouseRightButton) != 0) {
        flags |= kMouseRight;
    }
    if ((keyState & plat::kMouseShift) != 0) {
        flags |= kMouseShiftDown;
    }
    if ((keyState & plat::kMouseControl) != 0) {
        flags |= kMouseCtrlDown;
    }
    return flags;
}

void MMApplication::Pause() {
    if (fMixer && fMixer->IsEnabled()) {
        fMixer->Stop();
    }
    fPauseStart = plat::Milliseconds();
    // Makes PumpMessages wait for messages instead of returning to the tick.
    fRunningFlag = 0;
}

void MMApplication::Resume() {
    if (fMixer && !fMixer->IsEnabled()) {
        fMixer->Start();
    }
    fRunningFlag = 1;
    if (fStage) {
        // Hands the stage the length of the pause: paused at 5000 and resumed at 8000, it gets
        // 3000.
        fStage->AddPausedTime(plat::Milliseconds() - fPauseStart);
    }
}

// --- window procedures ------------------------------------------------------------

plat::LResult MMApplication::MainWindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                                 plat::LParam lParam) {
    switch (message) {
    case plat::kMsgDestroy:
        plat::PostQuit(0);
        return 0;
    case plat::kMsgClose:
        // The window is not destroyed here. Quit is asked for, and the shutdown rungs destroy the
        // window in their turn.
        Quit();
        return 0;
    case plat::kMsgEnable:
        return 0;
    case plat::kMsgActivateApp:
        // Both branches test the running flag, so a repeated notice does nothing; a second Pause
        // would move fPauseStart and lose part of the paused time.
        if (wParam == 0 && fRunningFlag != 0) {
            Pause();
        } else if (wParam != 0 && fRunningFlag == 0) {
            Resume();
        }
        return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    case plat::kMsgChar:
        fInputHandled = 1;
        HandleChar(static_cast<int32_t>(wParam & 0xFF));
        return 0;
    case plat::kMsgCommand: {
        fInputHandled = 1;
        const uint16_t high = plat::HighWord(wParam);
        // 1 is what TranslateAccelerator sends. Commands with another high word get the default
        // treatment.
        if (high == 0 || high == 1) {
            HandleCommand(plat::LowWord(wParam));
            return 0;
        }
        return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    }
    default:
        return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

plat::LResult MMApplication::CanvasWindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                                   plat::LParam lParam) {
    if (!fCanvasAttached) {
        return message >= plat::kMsgMouseFirst && message <= plat::kMsgMouseLast
                   ? 0
                   : plat::DefaultWindowProcedure(window, message, wParam, lParam);
    }
    switch (message) {
    case plat::kMsgDestroy:
        plat::PostQuit(0);
        return 0;
    case plat::kMsgPaint: {
        // The update box is taken even before the screen exists, so paints that arrive during
        // start-up are used up without drawing.
        const plat::Box box = plat::TakeUpdateBox(window);
        if (fTopEnclosure) {
            fTopEnclosure->RedrawBox(MMShortBox{ClampToShort(box.left), ClampToShort(box.top), ClampToShort(box.right),
                                                ClampToShort(box.bottom)});
        }
        return 0;
    }
    case plat::kMsgEraseBackground:
        // Claims the background is erased, so it is not wiped before the enclosure draws over it.
        return 1;
    case plat::kMsgSetCursor:
        if (fCursorManager) {
            fCursorManager->ShowCurrent();
        }
        return 1;
    case plat::kMsgMouseMove:
    case plat::kMsgLeftButtonDown:
    case plat::kMsgLeftButtonUp:
    case plat::kMsgRightButtonDown:
    case plat::kMsgRightButtonUp:
    case plat::kMsgMiddleButtonDown:
    case plat::kMsgMiddleButtonUp:
        // While paused, mouse messages are swallowed and fLastMouse stays as it was.
        if (fRunningFlag != 0) {
            fInputHandled = 1;
            const plat::Point point = plat::PointFromParam(static_cast<uint64_t>(lParam));
            HandleMouse(MMMouseEvent{ClampToShort(point.x), ClampToShort(point.y), MouseFlags(wParam)});
        }
        return 0;
    default:
        return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

} // namespace tavik
