// Edition Tavik's software mixer: eight looping voices mixed for one second
// of output (22050 bytes, eleven buffers), with the device played by hand
// between the rounds (outside the timing). The goal is under 1% of that
// second, 10 ms; the counter "per_second" is the processor time one second of
// output takes.

#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tavik/engine/MMSoundLoader.h"
#include "tavik/engine/MMSoundMixer.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void MixEightVoicesForOneSecond(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count.
    // mkdtemp fills in the X's in place, hence the writable array, and gives each call its own
    // folder.
    char pattern[] = "/tmp/tavik-mixer-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no work folder");
        return;
    }
    const std::string folder = std::string(pattern) + "/";
    ::setenv("PC_SOUND_OUTPUT", ("wav:" + folder + "mix.wav").c_str(), 1);
    ::setenv("PC_SOUND_CLOCK", "hand", 1);
    std::vector<std::vector<uint8_t>> sounds;
    for (int voice = 0; voice < 8; ++voice) {
        std::vector<uint8_t> samples(30000);
        for (size_t i = 0; i < samples.size(); ++i) {
            // Unsigned 8-bit samples swing around the midpoint 128 and stay within 108 to 148.
            // Voice 0 repeats about every 628 samples, voice 7 about every 78.
            samples[i] = static_cast<uint8_t>(128 + 20 * std::sin(0.01 * static_cast<double>(i) * (voice + 1)));
        }
        sounds.push_back(tavik::BuildSoundEntry(2, voice % 2 == 1, samples));
    }
    const UUDirectory directory(folder.c_str());
    if (!tavik::WriteFirstGenFile(directory, "bench.snd", tavik::kFirstGenSoundKind, 0, sounds) ||
        tavik::MMSoundLoader::Open(directory, "bench.snd") == nullptr) {
        state.SkipWithError("no sound file");
        return;
    }
    {
        tavik::MMSoundMixer mixer;
        tavik::MMSoundMixer::SetGlobal(&mixer);
        mixer.Start();
        // This branch does not return, so the mixer is still stopped and the folder removed when
        // there is no device.
        if (mixer.Device() == nullptr) {
            state.SkipWithError("no capture device");
        } else {
            std::vector<std::unique_ptr<tavik::MMSoundChannel>> channels;
            for (int voice = 0; voice < 8; ++voice) {
                channels.push_back(std::make_unique<tavik::MMSoundChannel>("bench channel"));
                channels.back()->PlayNow(tavik::SoundReferenceFromID(voice), true);
            }
            for (auto _ : state) {
                mixer.FillBuffers(1000);
                mixer.Update();
                state.PauseTiming();
                mixer.Device()->Output().Mix(mixer.QueuedBytes());
                state.ResumeTiming();
            }
            // One iteration mixes one second of output, so the inverted rate is seconds of
            // processor time per second of output: 100 iterations in 0.5 s give 200 per second,
            // inverted 0.005 s, or 5 ms.
            state.counters["per_second"] =
                benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
            // The channels go while the mixer is still started and still the global one.
            channels.clear();
        }
        mixer.Stop();
        // The mixer is a local of this block, so the global pointer must be cleared before the
        // block ends or it would dangle.
        tavik::MMSoundMixer::SetGlobal(nullptr);
    }
    tavik::MMSoundLoader::CloseAll();
    std::filesystem::remove_all(folder);
}
BENCHMARK(MixEightVoicesForOneSecond)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
