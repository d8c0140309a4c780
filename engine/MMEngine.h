#pragma once
// Engine start-up and shut-down, and the data-file lookups they share with the
// application's data-disc search.
//
// MMEngineStartup (called once by the application's Init, before the stage
// exists) turns on the fast copy kernels the processor allows, builds the
// search path (the program folder, then the data disc's root when a volume
// carries the label of string 475), opens every file of the program's numbered
// file lists (scripts 475, pictures 476, sounds 477, blobs 480) from the first
// search-path folder that holds it, and starts the engine's two pulse-task
// managers (the sound engine queues its work on the second). On failure it
// shuts down what it opened, leaves the pending error (AFErrorState) saying
// why, and answers false.
//
// MMEngineShutdown (called by the application's Exit, after the stage is
// gone) stops and deletes the managers, deletes every blob, sound, picture and
// script collection, and empties the search path. It is safe after a failed or
// partial start-up, and twice.
//
// Threads: the UI thread, with no stage running. The search path, its two
// folders and the managers are process-wide; the lookups below read them.

#include <cstdint>

class AFPulseTaskManager;
class UUDirectory;
class UUPathName;

// The numbered file lists of the program's string resources.
inline constexpr uint32_t kMMScriptFileList = 475;
inline constexpr uint32_t kMMPictureFileList = 476;
inline constexpr uint32_t kMMSoundFileList = 477;
inline constexpr uint32_t kMMBlobFileList = 480;
// String 475 (a plain string number) is the data disc's volume label.
inline constexpr uint32_t kMMDataDiscLabelString = 475;

bool MMEngineStartup();
void MMEngineShutdown();

// Item i of list k (string k x 1000 + i, low 16 bits) as a file name; false
// when the item does not exist or does not fit a path name.
bool MMFindListedFile(uint32_t list, uint32_t item, UUPathName& name);
// The root of the mounted volume labelled as string 475 says; false when the
// string is missing or no volume carries the label.
bool MMFindDataDisc(UUDirectory& root);
// The first search-path folder that holds the file; null when none does (or
// before start-up). The folder stays valid until shut-down.
const UUDirectory* MMFindInSearchPath(const char* fileName);

// The program folder and the data disc's root as start-up found them (empty
// until then; the disc's stays empty without a disc).
const UUDirectory& MMProgramDirectory();
const UUDirectory& MMDataDiscDirectory();

// The two global pulse-task managers (null outside the engine's run): the
// first has no tasks here; the second carries the sound engine's refills and
// loads.
AFPulseTaskManager* MMFirstPulseTaskManager();
AFPulseTaskManager* MMSecondPulseTaskManager();
