// The bytes as a first-generation sound file of edition Tavik: opened by the
// sound loader, then every sound's format, length and duration read, its
// bytes read whole and in pieces into exact-size blocks (ranges beyond the
// sound refused), its block pinned and released, and its samples read
// through a channel, once and looping, into an exact-size buffer.

#include "fuzz/ContainerFuzzSupport.h"
#include "foundation/AFErrorState.h"
#include "tavik/engine/MMSoundLoader.h"
#include "tavik/engine/MMSoundMixer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static containerfuzz::WorkFolder folder("tavik-sound-fuzz");
    folder.WriteInput("grelsnd.snd", data, size);
    AFErrorState::Clear();
    tavik::MMSoundLoader* loader = tavik::MMSoundLoader::Open(folder.fDirectory, "grelsnd.snd");
    if (loader != nullptr) {
        const int32_t entries = std::min(loader->EntryCount() + 1, 32);
        for (int32_t entry = 0; entry < entries; ++entry) {
            (void)loader->SoundFormat(entry);
            (void)loader->DurationMs(entry);
            (void)loader->IsStreamed(entry);
            const int32_t length = std::min(loader->ByteLength(entry), 1 << 20);
            containerfuzz::Exact whole(static_cast<size_t>(length));
            (void)loader->ReadBytes(entry, whole.fBytes, 0, length);
            if (length > 2 && loader->ReadBytes(entry, whole.fBytes, length / 2, length - length / 2)) {
                // Beyond the end is refused without writing.
                if (loader->ReadBytes(entry, whole.fBytes, length / 2, length)) {
                    std::abort();
                }
            }
            if (loader->LockBlock(entry) != nullptr) {
                loader->UnlockBlock(entry);
            }
            for (bool loop : {false, true}) {
                tavik::MMSoundChannel channel("fuzz channel");
                channel.PlayNow(tavik::MMResourceReference(loader, static_cast<int16_t>(entry)), loop);
                containerfuzz::Exact buffer(3000);
                int32_t delivered = 0;
                (void)channel.ReadSamples(buffer.fBytes, 3000, &delivered, true);
                if (delivered != 3000) {
                    std::abort();
                }
            }
        }
    }
    tavik::MMSoundLoader::CloseAll();
    AFErrorState::Clear();
    return 0;
}
