#pragma once
// The main program of a benchmark over the build's sample disc: a headless
// GUI session, the disc found by its label (PC_DISC_FOLDER, a test volume),
// the engine started over it; then `Ready` checks what is to be timed and
// only when it answers true are the benchmarks run. The engine is shut down
// before the session ends.
//
// Threads: the main thread only.

#include "engine/MMEngine.h"
#include "foundation/AFErrorState.h"
#include "platform/Gui.h"
#include "platform/Resources.h"
#include "platform/Volumes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// Runs the program; `name` prefixes its error messages. `Ready` prints why
// it answers false.
template <class Ready>
int RunDiscBenchmarks(int argc, char** argv, const char* name, Ready ready) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PC_SOUND_OUTPUT", "none", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    plat::GuiSession gui;

    const char* label = plat::FindStringResource(kMMDataDiscLabelString);
    if (label) plat::AddTestVolume(label, PC_DISC_FOLDER);
    if (!MMEngineStartup()) {
        std::fprintf(stderr, "%s: the sample disc %s does not open (error %d)\n", name, PC_DISC_FOLDER,
                     static_cast<int>(AFErrorState::Code()));
        return 1;
    }
    int status = 0;
    if (!ready()) {
        status = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    MMEngineShutdown();
    return status;
}
