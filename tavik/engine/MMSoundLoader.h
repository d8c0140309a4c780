#pragma once
// First-generation sound files and their collections.
//
// MMSoundLoader opens a sound file ("ZURO Sounds", entry layout in
// MMResourceCollection.h) as a collection registered by its file number (0
// to 3, the top two bits of a sound id). Per sound it answers the format
// byte, the duration, the byte length, reads bytes from any offset, and pins
// a sound's memory for playing in place (LockBlock / UnlockBlock). A sound
// marked streamed is read through ReadBytes instead. Every entry is checked
// against its length before any of its bytes is used.
//
// MMSoundResourceHeap adds a pin count per entry: a pinned entry is never
// purged.
//
// Threads: the main loop's thread. Ownership: the registry owns the loaders;
// a loader owns its file and heap.

#include "foundation/UUPath.h"
#include "tavik/engine/MMResourceCollection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

inline constexpr int32_t kSoundHeaderBytes = 8;
inline constexpr uint8_t kSoundStreamed = 1;

// Bytes per second of a format byte (rate code x 11025, x 2 for 16-bit,
// x 2 for stereo).
int32_t SoundBytesPerSecond(uint8_t format);

class MMSoundResourceHeap : public MMResourceHeap {
public:
    MMSoundResourceHeap(const char* name, int32_t entryCount);

    // One more pin; at 1 the entry is kept from purges. The entry's block, or
    // null when it holds none.
    void* Pin(int32_t entry);
    void Unpin(int32_t entry);
    int16_t PinCount(int32_t entry) const;

private:
    std::vector<int16_t> fPins;
};

class MMSoundLoader : public MMResourceCollection {
public:
    explicit MMSoundLoader(std::unique_ptr<FirstGenResourceFile> file);
    ~MMSoundLoader() override;

    // Opens and registers the file; null (the error recorded) when it cannot
    // be opened or its file number is above 3.
    static MMSoundLoader* Open(const UUDirectory& folder, const char* name);
    static void CloseAll();
    // The loader of a sound id's top two bits, or null.
    static MMSoundLoader* Loader(int32_t id);
    // Whether any loader is open.
    static bool AnyOpen();

    bool Load(int32_t entry) override;

    // 0 for a sound that is not there or fails its checks.
    uint8_t SoundFormat(int32_t index);
    int32_t DurationMs(int32_t index);
    int32_t ByteLength(int32_t index);
    bool IsStreamed(int32_t index);
    // count bytes of the sound from offset; false when they lie outside it
    // or cannot be read.
    bool ReadBytes(int32_t index, void* destination, int32_t offset, int32_t count);
    // Loads the sound, pins it and answers its first sample byte; null when
    // it cannot be loaded.
    const uint8_t* LockBlock(int32_t index);
    void UnlockBlock(int32_t index);

private:
    struct Info {
        bool checked = false;
        bool good = false;
        uint8_t format = 0;
        uint8_t flags = 0;
        int32_t length = 0;
    };
    const Info& InfoOf(int32_t index);
    MMSoundResourceHeap& SoundHeap();

    std::unique_ptr<FirstGenResourceFile> fFile;
    std::vector<Info> fInfo;
};

} // namespace tavik
