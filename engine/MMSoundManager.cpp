#include "engine/MMSoundManager.h"

#include "engine/MMLogicalSoundChannel.h"

#include <algorithm>

MMSoundFormat MMPrimarySoundFormat{10};

plat::SoundFormat MMPlatformSoundFormat(MMSoundFormat format) {
    return plat::SoundFormat{format.Channels(), format.SampleRate(), format.BytesPerSample() * 8};
}

MMSoundManager::MMSoundManager(plat::WindowHandle window) : fWindow(window) {}

MMSoundManager::~MMSoundManager() {
    fChannels.Clear();
    fOutput.reset();
}

int32_t MMSoundManager::Start() {
    fStopCount -= 1;
    if (fStopCount == 0) {
        CreateDirectSound();
    }
    for (auto it = fChannels.Begin(); it != fChannels.End(); ++it) {
        (*it.Value())->Unsuspend();
    }
    return fStopCount;
}

int32_t MMSoundManager::Stop() {
    // The channels release their buffers before the output goes away.
    for (auto it = fChannels.Begin(); it != fChannels.End(); ++it) {
        (*it.Value())->Suspend();
    }
    if (fStopCount == 0) {
        fOutput.reset();
    }
    fStopCount += 1;
    return fStopCount;
}

void MMSoundManager::Pause() {
    fPauseCount += 1;
    for (auto it = fChannels.Begin(); it != fChannels.End(); ++it) {
        (*it.Value())->PauseOne();
    }
}

int32_t MMSoundManager::Resume() {
    for (auto it = fChannels.Begin(); it != fChannels.End(); ++it) {
        (*it.Value())->ResumeOne();
    }
    fPauseCount -= 1;
    return fPauseCount;
}

void MMSoundManager::Update() {
    for (auto it = fChannels.Begin(); it != fChannels.End(); ++it) {
        (*it.Value())->Update();
    }
}

void MMSoundManager::CreateDirectSound() {
    // The cooperative level and the primary buffer have no counterpart: the
    // mix is made in the primary format from the start.
    fOutput = plat::SoundOutput::Open(MMPlatformSoundFormat(MMPrimarySoundFormat));
}

std::unique_ptr<MMSoundBuffer> MMSoundManager::CreateBuffer(MMSoundFormat format, int32_t size, uint32_t flags) {
    (void)flags; // every buffer of the mixer can do what any flag asks
    if (!fOutput) {
        return nullptr;
    }
    return fOutput->CreateBuffer(MMPlatformSoundFormat(format), size);
}

std::unique_ptr<MMSoundBuffer> MMSoundManager::DuplicateBuffer(const MMSoundBuffer& buffer) {
    if (!fOutput) {
        return nullptr;
    }
    return fOutput->DuplicateBuffer(buffer);
}

int32_t MMGetSystemVolume() {
    uint32_t level = 0xFFFF;
    const int32_t devices = plat::SoundDeviceCount();
    for (int32_t device = 0; device < devices; ++device) {
        uint32_t volume = 0;
        if (plat::GetSoundDeviceVolume(device, &volume)) {
            level = std::min(level, volume & 0xFFFF);
        }
    }
    int32_t result = static_cast<int32_t>(level >> 6);
    return result == 1023 ? 1024 : result;
}

void MMSetSystemVolume(int32_t v) {
    if (v == 1024) {
        v = 1023;
    }
    // A value outside 0..1024 is held to it, so it never spills into the
    // other channel's half of the word.
    const uint32_t level = static_cast<uint32_t>(std::clamp(v, 0, 1023));
    const uint32_t w = ((level >> 4) | (level << 6)) & 0xFFFF;
    const int32_t devices = plat::SoundDeviceCount();
    for (int32_t device = 0; device < devices; ++device) {
        plat::SetSoundDeviceVolume(device, w | (w << 16));
    }
}
