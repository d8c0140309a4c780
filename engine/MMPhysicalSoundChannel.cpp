#include "engine/MMPhysicalSoundChannel.h"

#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kRingGranule = 4096;
constexpr int32_t kRefillPeriodMs = 100;
// While the end of the data plays out, the channel looks at the play
// position this often: often enough to stop within a few milliseconds of the
// end, without keeping the pulse-task thread spinning.
constexpr int32_t kDrainPollMs = 10;

} // namespace

// ----------------------------------------------------------------------------
// Base

MMPhysicalSoundChannel::MMPhysicalSoundChannel(MMLogicalSoundChannel* logical) : fLogical(logical) {}

MMPhysicalSoundChannel::~MMPhysicalSoundChannel() = default;

MMSoundManager* MMPhysicalSoundChannel::Manager() const { return fLogical->Manager(); }

void MMPhysicalSoundChannel::SetPosition(int32_t bytes) {
    ALCriticalSectionLock hold(fLock);
    if (!fBuffer) {
        return;
    }
    fBuffer->SetCurrentPosition(bytes);
    fLoop = WantsLoop();
    if (!fPaused) {
        fBuffer->Play(fLoop);
    }
}

void MMPhysicalSoundChannel::Stop() {
    ALCriticalSectionLock hold(fLock);
    if (fBuffer) {
        fBuffer->Stop();
    }
}

void MMPhysicalSoundChannel::Pause() {
    ALCriticalSectionLock hold(fLock);
    if (fBuffer) {
        fBuffer->Stop();
    }
    fPaused = true;
}

void MMPhysicalSoundChannel::Resume() {
    ALCriticalSectionLock hold(fLock);
    if (fBuffer) {
        fBuffer->Play(fLoop);
    }
    fPaused = false;
}

int32_t MMPhysicalSoundChannel::VolumeInHundredthsOfDb(int32_t volume) {
    if (volume <= 0) {
        return plat::kSoundVolumeMin;
    }
    const double db = 1000.0 * std::log2(volume / 1024.0);
    return std::max(static_cast<int32_t>(std::trunc(db)), plat::kSoundVolumeMin);
}

int32_t MMPhysicalSoundChannel::PanInHundredthsOfDb(int32_t pan) {
    // Full left or right (log2 of 0) is taken as that side alone.
    const double x = std::clamp(pan / 1024.0, -1.0, 1.0);
    double value = 0.0;
    if (x > 0.0001) {
        value = x >= 1.0 ? plat::kSoundPanRight : -1000.0 * std::log2(1.0 - x);
    } else if (x < -0.0001) {
        value = x <= -1.0 ? plat::kSoundPanLeft : 1000.0 * std::log2(1.0 + x);
    }
    value = std::clamp(value, static_cast<double>(plat::kSoundPanLeft), static_cast<double>(plat::kSoundPanRight));
    return static_cast<int32_t>(std::trunc(value));
}

int32_t MMPhysicalSoundChannel::FrequencyFor(int32_t sampleRate, int32_t pitch) {
    const double frequency = std::trunc(static_cast<double>(sampleRate) * pitch / 65536.0 + 0.5);
    return static_cast<int32_t>(std::clamp(frequency, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

void MMPhysicalSoundChannel::SetFrequency() {
    const int32_t frequency = FrequencyFor(fFormat.SampleRate(), fLogical->Pitch());
    ALCriticalSectionLock hold(fLock);
    if (fBuffer) {
        fBuffer->SetFrequency(frequency);
    }
}

void MMPhysicalSoundChannel::SetVolume() {
    const int32_t volume = VolumeInHundredthsOfDb(fLogical->Volume());
    ALCriticalSectionLock hold(fLock);
    if (fBuffer) {
        fBuffer->SetVolume(volume);
    }
}

void MMPhysicalSoundChannel::SetPan() {
    const int32_t pan = PanInHundredthsOfDb(fLogical->Pan());
    ALCriticalSectionLock hold(fLock);
    if (fBuffer) {
        fBuffer->SetPan(pan);
    }
}

bool MMPhysicalSoundChannel::WantsLoop() { return fLogical->IsLooping(); }

bool MMPhysicalSoundChannel::PrepareOnce() {
    fPrepared = Prepare();
    return fPrepared;
}

void MMPhysicalSoundChannel::Release() {
    // Outside the lock: removing the refill task waits for a running Refill,
    // which takes the lock.
    Detach();
    {
        ALCriticalSectionLock hold(fLock);
        fBuffer.reset();
    }
    fPrepared = false;
}

bool MMPhysicalSoundChannel::IsFinished() {
    if (fPaused) {
        return false;
    }
    ALCriticalSectionLock hold(fLock);
    return !fBuffer || fBuffer->Status() == 0;
}

// ----------------------------------------------------------------------------
// Single-paged

MMSinglePagedPhysicalSoundChannel::MMSinglePagedPhysicalSoundChannel(MMLogicalSoundChannel* logical,
                                                                     MMSoundSource* source, int32_t size)
    : MMPhysicalSoundChannel(logical), fSize(size) {
    if (source == nullptr) {
        return;
    }
    fFormat = source->Format();
    fBuffer = Manager()->CreateBuffer(fFormat, size, kDSBCapsStatic);
    if (!fBuffer) {
        return;
    }
    void* region = nullptr;
    int32_t length = 0;
    if (fBuffer->Lock(0, size, &region, &length)) {
        // A short read leaves the rest of the buffer as it was (silent).
        source->Read(region, length, true);
        fBuffer->Unlock(length);
    }
}

MMSinglePagedPhysicalSoundChannel::MMSinglePagedPhysicalSoundChannel(MMLogicalSoundChannel* logical,
                                                                     const MMSinglePagedPhysicalSoundChannel& other)
    : MMPhysicalSoundChannel(logical), fSize(other.fSize) {
    fFormat = other.fFormat;
    if (other.fBuffer) {
        fBuffer = Manager()->DuplicateBuffer(*other.fBuffer);
    }
}

void MMSinglePagedPhysicalSoundChannel::SetPosition(int32_t bytes) {
    if (fSize <= 0) {
        return;
    }
    if (fLogical->IsLooping()) {
        bytes %= fSize;
    } else {
        bytes = std::min(bytes, fSize);
    }
    MMPhysicalSoundChannel::SetPosition(std::max(bytes, 0));
}

void MMSinglePagedPhysicalSoundChannel::EndLoop() {
    ALCriticalSectionLock hold(fLock);
    fLoop = false;
    // A paused buffer stays stopped; its Resume plays on without looping.
    if (fBuffer && !fPaused) {
        fBuffer->Play(false);
    }
}

// ----------------------------------------------------------------------------
// Permanent

MMPermanentPhysicalSoundChannel::MMPermanentPhysicalSoundChannel(MMLogicalSoundChannel* logical,
                                                                 MMSoundSource* source, int32_t ms)
    : MMPhysicalSoundChannel(logical), fSource(source) {
    if (source == nullptr) {
        return;
    }
    fFormat = source->Format();
    const int64_t bytes = fFormat.BytesForMs(static_cast<uint32_t>(std::max(ms, 0)));
    const int64_t rounded = (bytes + kRingGranule - 1) / kRingGranule * kRingGranule;
    fRingSize = static_cast<int32_t>(std::min<int64_t>(rounded, INT32_MAX / kRingGranule * kRingGranule));
}

bool MMPermanentPhysicalSoundChannel::Prepare() {
    ALCriticalSectionLock hold(fLock);
    if (fSource != nullptr && fRingSize > 0) {
        fBuffer = Manager()->CreateBuffer(fFormat, fRingSize, 0);
    }
    fWritePosition = 0;
    return fBuffer != nullptr;
}

void MMPermanentPhysicalSoundChannel::SetPosition(int32_t) {
    ALCriticalSectionLock hold(fLock);
    if (!fBuffer) {
        return;
    }
    Fill(fRingSize, true);
    MMPhysicalSoundChannel::SetPosition(0);
    fFillState = 1;
}

void MMPermanentPhysicalSoundChannel::Stop() {
    ALCriticalSectionLock hold(fLock);
    MMPhysicalSoundChannel::Stop();
    fWritePosition = 0;
}

int32_t MMPermanentPhysicalSoundChannel::FillState() const {
    ALCriticalSectionLock hold(const_cast<ALCriticalSection&>(fLock));
    return fFillState;
}

int32_t MMPermanentPhysicalSoundChannel::WritePosition() const {
    ALCriticalSectionLock hold(const_cast<ALCriticalSection&>(fLock));
    return fWritePosition;
}

bool MMPermanentPhysicalSoundChannel::Fill(int32_t target, bool wait) {
    void* region = nullptr;
    int32_t length = 0;
    if (!fBuffer->Lock(fWritePosition, target - fWritePosition, &region, &length)) {
        return false;
    }
    const int32_t read = std::clamp(fSource->Read(region, length, wait), 0, length);
    fBuffer->Unlock(length);
    fWritePosition += read;
    if (fWritePosition >= fRingSize) {
        fWritePosition = 0;
    }
    return read == length;
}

void MMPermanentPhysicalSoundChannel::FillSilence(int32_t target) {
    void* region = nullptr;
    int32_t length = 0;
    if (!fBuffer->Lock(fWritePosition, target - fWritePosition, &region, &length)) {
        return;
    }
    std::memset(region, fFormat.BytesPerSample() == 1 ? 128 : 0, static_cast<size_t>(length));
    fBuffer->Unlock(length);
    fWritePosition += length;
    if (fWritePosition >= fRingSize) {
        fWritePosition = 0;
    }
}

int32_t MMPermanentPhysicalSoundChannel::Refill() {
    ALCriticalSectionLock hold(fLock);
    if (!fBuffer || fSource == nullptr) {
        return AFPulseTask::kNever;
    }
    // 1. Where the buffer plays now.
    int32_t play = 0;
    if (fFillState != 0) {
        play = fBuffer->CurrentPosition();
    }
    // 2. Data: fill the part of the ring that has been played.
    if (fFillState == 0 || fFillState == 1) {
        const int32_t w = fWritePosition;
        if (play < w || (fFillState == 0 && w == 0)) {
            // From the write position to the ring's end, then from its start
            // up to the play position.
            if (Fill(fRingSize, false) && play > 0 && !fSource->AtEnd()) {
                Fill(play, false);
            }
        } else if (fFillState == 1 && play > w) {
            Fill(play, false);
        }
        if (!fSource->AtEnd()) {
            return kRefillPeriodMs;
        }
        if (fLogical->IsLooping()) {
            fSource->Seek(0);
            // A source with no data at all is still at its end after the
            // rewind: wait a period rather than rewind again at once, for
            // ever.
            return fSource->AtEnd() ? kRefillPeriodMs : 0;
        }
        fEndPosition = fWritePosition;
        if (fFillState == 0) {
            return 0;
        }
        fFillState = 2;
    }
    // 3. The data has ended: silence behind it.
    if (fFillState == 2) {
        const int32_t w = fWritePosition;
        if (play > w) {
            FillSilence(play);
            return kDrainPollMs;
        }
        if (play == w) {
            return kDrainPollMs;
        }
        FillSilence(fRingSize);
        if (fLoop) {
            // Plays on to the ring's end once and stops there. A paused
            // buffer stays stopped; its Resume plays on without looping.
            if (!fPaused) {
                fBuffer->Play(false);
            }
            fLoop = false;
        }
        fFillState = 3;
    }
    // 4. Playing out: stop once the play position has passed the data's end.
    // A buffer that already stopped at the ring's end (its position back at
    // 0) has passed it too.
    if (fFillState == 3) {
        if (play > fEndPosition || (!fPaused && fBuffer->Status() == 0)) {
            fBuffer->Stop();
            fFillState = 0;
            return AFPulseTask::kNever;
        }
        return kDrainPollMs;
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Streamed

int32_t WinMMStreamedPhysicalSoundChannelTask::Pulse() { return fChannel->Refill(); }

MMStreamedPhysicalSoundChannel::MMStreamedPhysicalSoundChannel(MMLogicalSoundChannel* logical,
                                                               MMSoundSource* source, int32_t ms)
    : MMPermanentPhysicalSoundChannel(logical, source, ms) {}

MMStreamedPhysicalSoundChannel::~MMStreamedPhysicalSoundChannel() { Detach(); }

void MMStreamedPhysicalSoundChannel::Detach() {
    if (!fRefillTask) {
        return;
    }
    if (AFPulseTaskManager* manager = fRefillTask->Manager()) {
        manager->Remove(fRefillTask.get());
    }
    fRefillTask.reset();
}

void MMStreamedPhysicalSoundChannel::SetPosition(int32_t bytes) {
    // The old task goes first, outside the lock (Remove waits for a running
    // Refill, which takes the lock); no refill runs until the new task.
    Detach();
    {
        ALCriticalSectionLock hold(fLock);
        if (!fBuffer || fSource == nullptr) {
            return;
        }
        fSource->Seek(bytes);
        MMPermanentPhysicalSoundChannel::SetPosition(bytes);
    }
    AFPulseTaskManager* manager = gSoundPulseTaskManager.load();
    if (manager != nullptr) {
        fRefillTask = std::make_unique<WinMMStreamedPhysicalSoundChannelTask>(this);
        manager->Add(fRefillTask.get());
    }
}
