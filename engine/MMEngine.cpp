#include "engine/MMEngine.h"

#include "engine/MMBlit.h"
#include "engine/MMBlobFile.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMSoundLoader.h"
#include "engine/WinMMX.h"
#include "foundation/AFErrorState.h"
#include "foundation/AFPulseTask.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUList.h"
#include "foundation/UUPath.h"
#include "foundation/UUStrings.h"

#include <memory>

namespace {

// The error codes of a listed file that no search-path folder holds.
constexpr int32_t kScriptFileNotFound = 34;
constexpr int32_t kPictureFileNotFound = 4;
constexpr int32_t kSoundFileNotFound = 14;
constexpr int32_t kBlobFileNotFound = 24;

struct EngineState {
    UUDirectory programDirectory;
    UUDirectory dataDiscDirectory;
    // Points at the two folders above, front to back.
    UUList<UUDirectory*> searchPath;
    std::unique_ptr<AFPulseTaskManager> firstManager;
    std::unique_ptr<AFPulseTaskManager> secondManager;
};

EngineState& State() {
    static EngineState state;
    return state;
}

// Opens one file of a kind from the folder; false when it cannot be opened
// (the opener may have recorded its own error).
using FileOpener = bool (*)(const UUDirectory& directory, const char* name);

bool OpenScriptFile(const UUDirectory& directory, const char* name) {
    return MMScriptLoader::Open(directory, name) != nullptr;
}
bool OpenPictureFile(const UUDirectory& directory, const char* name) {
    return MMPictureLoader::Open(directory, name, false) != nullptr;
}
bool OpenSoundFile(const UUDirectory& directory, const char* name) {
    return MMOpenSoundFile(directory, name) != nullptr;
}
bool OpenBlobFile(const UUDirectory& directory, const char* name) {
    return MMBlobLoader::Open(directory, name, false) != nullptr;
}

// Opens every file of the list, item 0 upwards until the first missing item.
bool OpenListedFiles(uint32_t list, int32_t notFoundCode, FileOpener open) {
    for (uint32_t item = 0;; ++item) {
        UUPathName name;
        if (!MMFindListedFile(list, item, name)) {
            return true;
        }
        const UUDirectory* directory = MMFindInSearchPath(name.Text());
        if (!directory) {
            AFErrorState::Record(notFoundCode, UUDirectory(), name.Text(), 0);
            return false;
        }
        if (!open(*directory, name.Text())) {
            if (!AFErrorState::IsErrorPending()) {
                AFErrorState::RecordFailureWithoutError();
            }
            return false;
        }
    }
}

} // namespace

bool MMFindListedFile(uint32_t list, uint32_t item, UUPathName& name) {
    name.Clear();
    UUFixedString text;
    if (!UULoadListString(list, item, text)) {
        return false;
    }
    return name.Set(text.Text());
}

bool MMFindDataDisc(UUDirectory& root) {
    root.Clear();
    UUFixedString label;
    if (!UULoadString(kMMDataDiscLabelString, label) || label.IsEmpty()) {
        return false;
    }
    return UUFindVolumeByLabel(label.Text(), root);
}

const UUDirectory* MMFindInSearchPath(const char* fileName) {
    if (!fileName || !*fileName) {
        return nullptr;
    }
    UUList<UUDirectory*>& path = State().searchPath;
    for (auto it = path.Begin(); it != path.End(); ++it) {
        const UUDirectory* directory = *it.Value();
        if (UUFileExists(*directory, fileName)) {
            return directory;
        }
    }
    return nullptr;
}

const UUDirectory& MMProgramDirectory() { return State().programDirectory; }
const UUDirectory& MMDataDiscDirectory() { return State().dataDiscDirectory; }
AFPulseTaskManager* MMFirstPulseTaskManager() { return State().firstManager.get(); }
AFPulseTaskManager* MMSecondPulseTaskManager() { return State().secondManager.get(); }

bool MMEngineStartup() {
    EngineState& state = State();

    // 1. The fast copy kernels, when the processor offers what they need.
    WinDetectCPUFeatures();
    MMEnableFastKernels(WinGetCPUFeatures().fMMX);

    // 2. The search path: the program folder, then the data disc's root.
    state.searchPath.Clear();
    UUGetProgramDirectory(state.programDirectory);
    if (state.programDirectory.IsSet()) {
        state.searchPath.PushBack(&state.programDirectory);
    }
    if (MMFindDataDisc(state.dataDiscDirectory) && !(state.dataDiscDirectory == state.programDirectory)) {
        state.searchPath.PushBack(&state.dataDiscDirectory);
    }

    // 3.-6. Every listed file of every kind.
    bool opened = OpenListedFiles(kMMScriptFileList, kScriptFileNotFound, OpenScriptFile) &&
                  OpenListedFiles(kMMPictureFileList, kPictureFileNotFound, OpenPictureFile) &&
                  OpenListedFiles(kMMSoundFileList, kSoundFileNotFound, OpenSoundFile) &&
                  OpenListedFiles(kMMBlobFileList, kBlobFileNotFound, OpenBlobFile);
    if (!opened) {
        MMEngineShutdown();
        if (!AFErrorState::IsErrorPending()) {
            AFErrorState::RecordFailureWithoutError();
        }
        return false;
    }

    // 7. The two pulse-task managers; the sound engine uses the second.
    state.firstManager = std::make_unique<AFPulseTaskManager>();
    state.firstManager->Start();
    state.secondManager = std::make_unique<AFPulseTaskManager>();
    state.secondManager->Start();
    gSoundPulseTaskManager.store(state.secondManager.get());
    return true;
}

void MMEngineShutdown() {
    EngineState& state = State();

    // 1. The managers, the one made second first. Nothing may queue sound
    // work on a manager that is going away.
    gSoundPulseTaskManager.store(nullptr);
    for (std::unique_ptr<AFPulseTaskManager>* manager : {&state.secondManager, &state.firstManager}) {
        if (*manager) {
            if ((*manager)->IsRunning()) {
                (*manager)->Stop();
            }
            manager->reset();
        }
    }

    // 2. Every collection: blobs, sounds, pictures, then script loaders.
    MMDeleteAllBlobCollections();
    MMSoundCollection::DeleteAll();
    MMDeleteAllPictureCollections();
    MMDeleteAllScriptLoaders();

    // 3. The search path (the folders keep their text).
    state.searchPath.Clear();
}
