/*
 * Keeps up to four sound files registered by file number and serves their sounds from memory or
 * straight from disk. InfoOf reads and checks a sound's header on first use and caches the
 * verdict; the other per-sound methods build on it and treat format 0 as no sound. Load brings the
 * samples into the heap, and LockBlock adds a pin that must be given back with UnlockBlock.
 * ReadBytes works without loading anything.
 */
#include "tavik/engine/MMSoundLoader.h"

#include <algorithm>
#include <array>

namespace tavik {

namespace {

std::array<std::unique_ptr<MMSoundLoader>, 4>& Loaders() {
    static std::array<std::unique_ptr<MMSoundLoader>, 4> loaders;
    return loaders;
}


} // namespace

int32_t SoundBytesPerSecond(uint8_t format) {
    // Format 0x1A has rate code 2 with the 16-bit and stereo bits set: 2 * 11025 * 2 * 2 = 88200.
    return (format & 7) * 11025 * ((format & 8) != 0 ? 2 : 1) * ((format & 16) != 0 ? 2 : 1);
}

MMSoundResourceHeap::MMSoundResourceHeap(const char* name, int32_t entryCount)
    : MMResourceHeap(name, entryCount), fPins(static_cast<size_t>(std::max(entryCount, 0)), 0) {}

void* MMSoundResourceHeap::Pin(int32_t entry) {
    if (entry < 0 || entry >= EntryCount()) {
        return nullptr;
    }
    // Only the first pin sets the flag and only the last Unpin clears it, but each pin also takes
    // a heap lock, which Unpin returns.
    if (++fPins[static_cast<size_t>(entry)] == 1) {
        SetFlags(entry, kPinned);
    }
    return Lock(entry);
}

void MMSoundResourceHeap::Unpin(int32_t entry) {
    if (entry < 0 || entry >= EntryCount() || fPins[static_cast<size_t>(entry)] <= 0) {
        return;
    }
    Unlock(entry);
    if (--fPins[static_cast<size_t>(entry)] == 0) {
        ClearFlags(entry, kPinned);
    }
}

int16_t MMSoundResourceHeap::PinCount(int32_t entry) const {
    return entry >= 0 && entry < EntryCount() ? fPins[static_cast<size_t>(entry)] : 0;
}

// The base is initialised while the parameter still owns the file; after that only fFile may be
// used. fFile is declared before fInfo, whose size depends on it.
MMSoundLoader::MMSoundLoader(std::unique_ptr<FirstGenResourceFile> file)
    : MMResourceCollection("sound heap", file->EntryCount()), fFile(std::move(file)),
      fInfo(static_cast<size_t>(fFile->EntryCount())) {
    // SoundHeap casts the heap to this type without a check, so no other kind may be set.
    SetHeap(std::make_unique<MMSoundResourceHeap>("sound heap", fFile->EntryCount()));
}

MMSoundLoader::~MMSoundLoader() { fFile->CloseIfOpen(); }

MMSoundLoader* MMSoundLoader::Open(const UUDirectory& folder, const char* name) {
    auto file = OpenNumberedFile(folder, name, kFirstGenSoundKind, kMMSoundErrorBase);
    if (!file) {
        return nullptr;
    }
    const uint16_t number = file->FileNumber();
    // A loader already registered under this number is destroyed, and pointers to it become
    // invalid.
    Loaders()[number] = std::make_unique<MMSoundLoader>(std::move(file));
    return Loaders()[number].get();
}

void MMSoundLoader::CloseAll() {
    for (auto& loader : Loaders()) {
        loader.reset();
    }
}

MMSoundLoader* MMSoundLoader::Loader(int32_t id) {
    return id < 0 ? nullptr : Loaders()[static_cast<size_t>(CollectionOfID(id))].get();
}

bool MMSoundLoader::AnyOpen() {
    for (const auto& loader : Loaders()) {
        if (loader) {
            return true;
        }
    }
    return false;
}

MMSoundResourceHeap& MMSoundLoader::SoundHeap() { return static_cast<MMSoundResourceHeap&>(Heap()); }

const MMSoundLoader::Info& MMSoundLoader::InfoOf(int32_t index) {
    static const Info kNone{};
    if (index < 0 || index >= EntryCount()) {
        return kNone;
    }
    Info& info = fInfo[static_cast<size_t>(index)];
    if (!info.checked) {
        // Marked before reading, so a failed read is not tried again.
        info.checked = true;
        uint8_t header[kSoundHeaderBytes];
        if (fFile->ReadEntryPart(index, 0, header, kSoundHeaderBytes)) {
            const bool bigEndian = fFile->Stream().SwapBytes();
            const uint32_t length = ReadU32(header + 4, bigEndian);
            const int32_t room = fFile->EntrySize(index) - kSoundHeaderBytes;
            const uint8_t rate = header[0] & 7;
            // The unsigned comparison also refuses lengths beyond the int32 range. An entry of
            // 1008 bytes can hold at most 1000 bytes of samples. Since the rate code must be 1, 2
            // or 4, a good format is never 0.
            info.good = length <= static_cast<uint32_t>(room) && (rate == 1 || rate == 2 || rate == 4) &&
                        (header[0] & ~0x1F) == 0;
            info.format = header[0];
            info.flags = header[1];
            info.length = static_cast<int32_t>(length);
        }
    }
    return info.good ? info : kNone;
}

bool MMSoundLoader::Load(int32_t entry) {
    const Info& info = InfoOf(entry);
    if (info.format == 0) {
        return false;
    }
    if (Heap().IsLoaded(entry)) {
        return true;
    }
    void* block = Heap().Allocate(entry, info.length);
    if (block == nullptr || !fFile->ReadEntryPart(entry, kSoundHeaderBytes, block, info.length)) {
        // Gives up the entry's block, so a partly read sound does not count as loaded.
        Heap().Unload(entry);
        return false;
    }
    return true;
}

uint8_t MMSoundLoader::SoundFormat(int32_t index) { return InfoOf(index).format; }

int32_t MMSoundLoader::DurationMs(int32_t index) {
    const Info& info = InfoOf(index);
    if (info.format == 0) {
        return 0;
    }
    // The product needs 64 bits, as it passes the int32 range from about 2.1 million bytes on. The
    // divisor is not 0 for a checked format.
    return static_cast<int32_t>(int64_t{info.length} * 1000 / SoundBytesPerSecond(info.format));
}

int32_t MMSoundLoader::ByteLength(int32_t index) { return InfoOf(index).length; }

bool MMSoundLoader::IsStreamed(int32_t index) { return (InfoOf(index).flags & kSoundStreamed) != 0; }

bool MMSoundLoader::ReadBytes(int32_t index, void* destination, int32_t offset, int32_t count) {
    const Info& info = InfoOf(index);
    // Comparing with the remaining length avoids overflow in offset + count.
    if (info.format == 0 || offset < 0 || count < 0 || offset > info.length || count > info.length - offset) {
        return false;
    }
    if (Heap().IsLoaded(index)) {
        const auto* bytes = static_cast<const uint8_t*>(Heap().Lock(index));
        if (bytes != nullptr) {
            std::copy_n(bytes + offset, count, static_cast<uint8_t*>(destination));
            Heap().Unlock(index);
            return true;
        }
    }
    // Offsets count from the first sample, so the header is skipped here.
    return fFile->ReadEntryPart(index, kSoundHeaderBytes + offset, destination, count);
}

const uint8_t* MMSoundLoader::LockBlock(int32_t index) {
    if (!Load(index)) {
        return nullptr;
    }
    return static_cast<const uint8_t*>(SoundHeap().Pin(index));
}

void MMSoundLoader::UnlockBlock(int32_t index) { SoundHeap().Unpin(index); }

} // namespace tavik
