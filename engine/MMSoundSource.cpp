#include "engine/MMSoundSource.h"

MMLoaderSoundSource::~MMLoaderSoundSource() {
    // The stream first: deleting it stops the refills of a streaming ring,
    // which the release may unload.
    fInput.Delete();
    if (fRelease.IsSet()) {
        fRelease->Invoke();
    }
    fRelease.Delete();
}

void MMLoaderSoundSource::Seek(int32_t position) {
    if (fInput.IsSet()) {
        fInput->Seek(position);
    }
}

int32_t MMLoaderSoundSource::Read(void* destination, int32_t n, bool wait) {
    return fInput.IsSet() ? fInput->Read(destination, n, wait) : 0;
}

UUSoundBytesUncompressFromBufferedInput::UUSoundBytesUncompressFromBufferedInput(UUOwned<UUBufferedInput> input,
                                                                                 int32_t channels)
    : UUInputFromBufferedInput(input) {
    fState.fChannels = channels == 2 ? 2 : 1;
}

void UUSoundBytesUncompressFromBufferedInput::Seek(int32_t position) {
    fState.fPrevious[0] = 0;
    fState.fPrevious[1] = 0;
    if (fInput.IsSet()) {
        fInput->SeekTo(position / 2);
    }
}

int32_t UUSoundBytesUncompressFromBufferedInput::Read(void* destination, int32_t n, bool wait) {
    if (!fInput.IsSet() || !destination) {
        return 0;
    }
    const int32_t frameBytes = 2 * fState.fChannels;
    const int32_t wanted = n - n % frameBytes;
    uint8_t* out = static_cast<uint8_t*>(destination);
    int32_t total = 0;
    bool filledOnce = false;
    // The decoding loop is asked not to wait: a Fill that brings nothing (a
    // failed read) must end the read here rather than spin.
    while (total < wanted && !fInput->AtEnd()) {
        const int32_t got = UUSoundBytesReadDecoded(*fInput, fState, out + total, wanted - total, false);
        total += got;
        if (got > 0) {
            filledOnce = false;
            continue;
        }
        if (!wait || filledOnce) {
            break;
        }
        fInput->Fill();
        filledOnce = true;
    }
    return total;
}
