/*
 * Carries a sound from request to current to ended on a millisecond clock that needs no playback
 * buffer. RequestPlay only records the request; the next Update ends a finished or replaced sound,
 * takes the request over, acquires a buffer through the kind's AcquirePhysical and seeks it.
 * fCurrentTime and fClockState belong together: the time is a start time while the clock runs and
 * a position while it is frozen, so a change to one must keep the other in step. The kinds below
 * supply the buffer and the rule for the end without one.
 */
#include "engine/MMLogicalSoundChannel.h"

#include "engine/MMPhysicalSoundChannel.h"
#include "engine/MMSoundManager.h"
#include "foundation/ALThread.h"
#include "foundation/MMStageBase.h"

#include <algorithm>

namespace {

// The ring of a generic channel's streamed physical channel.
constexpr int32_t kGenericRingMs = 1500;

// Clock differences wrap modulo 2^32, as the engine clock does.
int32_t WrapSub(int32_t a, int32_t b) {
    // Subtracting unsigned keeps a wrap defined, where signed overflow would not be: a =
    // -2147483646 and b = 2147483646 give 4, the true distance across the wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

// Copying the counts lets a channel made while the manager is stopped or paused start out
// suspended or paused, so that the later Unsuspend and ResumeOne calls bring its counts back to 0.
MMLogicalSoundChannel::MMLogicalSoundChannel(MMSoundManager* manager)
    : fManager(manager), fPauseCount(manager->PauseCount()), fSuspendCount(manager->StopCount()) {
    fManager->Channels().PushBack(this);
}

MMLogicalSoundChannel::~MMLogicalSoundChannel() {
    SetPhysical(nullptr);
    auto& list = fManager->Channels();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        if (*it.Value() == this) {
            list.Erase(it);
            break;
        }
    }
}

int32_t MMLogicalSoundChannel::Now() const {
    return fClockStage != nullptr ? fClockStage->Now() : ALMilliseconds();
}

// A second request before the next Update replaces the first. The current sound plays on until
// then.
void MMLogicalSoundChannel::RequestPlay(int32_t startMs, bool loop) {
    fPendingSet = true;
    fPendingLoop = loop;
    fPendingTime = startMs;
}

void MMLogicalSoundChannel::Stop() {
    if (fCurrentSet.load()) {
        if (fPhysical) {
            // The buffer is stopped before ResetPlay because an override may give it up there, as
            // the generic kind does. The base version keeps it, so an arcade channel can replay
            // from the same buffer.
            fPhysical->Stop();
        }
        ResetPlay();
    }
    fPendingSet = false;
    fPendingLoop = false;
    fPendingTime = 0;
}

void MMLogicalSoundChannel::EndLoop() {
    if (fCurrentSet.load() && fCurrentLoop.load()) {
        // With the flag cleared IsDone no longer answers false outright. On the clock alone, a
        // generic sound of 2000 ms that has looped for 5000 ms therefore ends at the next Update.
        fCurrentLoop = false;
        if (fPhysical) {
            fPhysical->EndLoop();
        }
    }
}

void MMLogicalSoundChannel::SetVolume(int32_t volume) {
    if (volume != fVolume) {
        fVolume = volume;
        if (fPhysical) {
            // No value is passed: the physical channel reads it back from this object, so the
            // field must be stored first. Pan and pitch work the same way.
            fPhysical->SetVolume();
        }
    }
}

void MMLogicalSoundChannel::SetPan(int32_t pan) {
    if (pan != fPan) {
        fPan = pan;
        if (fPhysical) {
            fPhysical->SetPan();
        }
    }
}

void MMLogicalSoundChannel::SetPitch(int32_t pitch) {
    if (pitch != fPitch) {
        fPitch = pitch;
        if (fPhysical) {
            fPhysical->SetFrequency();
        }
    }
}

void MMLogicalSoundChannel::Suspend() {
    const int32_t before = fSuspendCount;
    fSuspendCount += 1;
    // Only the first of nested suspends gives up the buffer. The clock runs on, and Update
    // acquires a new buffer once the count is back to 0.
    if (before == 0 && fPhysical) {
        SetPhysical(nullptr);
    }
}

int32_t MMLogicalSoundChannel::ElapsedMs() const {
    if (!fCurrentSet.load()) {
        return 0;
    }
    if (fClockState != kMMSoundClockRunning) {
        return fCurrentTime;
    }
    // With a start time of 10000 and Now() at 10250 the position is 250.
    return WrapSub(Now(), fCurrentTime);
}

bool MMLogicalSoundChannel::IsDone() {
    if (fCurrentLoop.load()) {
        return false;
    }
    // A held buffer decides the end; the clock rule counts only without one.
    if (fPhysical) {
        return fPhysical->IsFinished();
    }
    return IsDoneByTime();
}

void MMLogicalSoundChannel::ResetPlay() {
    fCurrentSet = false;
    fCurrentLoop = false;
    fCurrentTime = 0;
}

void MMLogicalSoundChannel::Update() {
    if (fCurrentSet.load() && IsDone()) {
        ResetPlay();
    }
    if (fCurrentSet.load() && fPendingSet) {
        if (fPhysical) {
            fPhysical->Stop();
        }
        ResetPlay();
    }
    if (fPendingSet) {
        // This is a position for the moment, even with the clock running; Seek below turns it into
        // a start time.
        fCurrentTime = fPendingTime;
        fCurrentLoop = fPendingLoop;
        fCurrentSet = true;
        fPendingSet = false;
        fPendingLoop = false;
        fPendingTime = 0;
        Started();
        // A suspended channel skips the buffer but still seeks, so its clock starts and the sound
        // passes silently.
        if (!fPhysical && fSuspendCount == 0) {
            SetPhysical(AcquirePhysical());
        }
        Seek(fCurrentTime);
        return;
    }
    if (fCurrentSet.load() && fSuspendCount == 0) {
        if (fPhysical) {
            SyncPause();
        } else {
            // A sound that lost its buffer resumes where its clock stands.
            SetPhysical(AcquirePhysical());
            // ElapsedMs is read after the acquisition, so the time that took is counted. When no
            // buffer could be had, this branch runs again at the next Update.
            Seek(ElapsedMs());
        }
    }
}

void MMLogicalSoundChannel::SetPhysical(MMPhysicalSoundChannel* channel) {
    if (fPhysical) {
        fPhysical->Release();
        fPhysical.reset();
        // A frozen clock no longer has a paused buffer behind it; the next
        // buffer is paused when it comes.
        if (fClockState == kMMSoundClockFrozenPaused) {
            fClockState = kMMSoundClockFrozenNoPhysical;
        }
    }
    if (channel != nullptr) {
        std::unique_ptr<MMPhysicalSoundChannel> owned(channel);
        // The arcade and special kinds prepare their channel before returning it, hence the
        // IsPrepared test. A channel that fails to prepare is deleted by `owned`, leaving none
        // held.
        if (owned->IsPrepared() || owned->PrepareOnce()) {
            fPhysical = std::move(owned);
        }
    }
    if (fPhysical) {
        // The setters merely store their values while no buffer is held, so a new one needs all
        // three applied.
        fPhysical->SetVolume();
        fPhysical->SetPan();
        fPhysical->SetFrequency();
    }
}

void MMLogicalSoundChannel::SyncPause() {
    if (fPauseCount != 0) {
        if (fClockState == kMMSoundClockRunning) {
            // The same subtraction converts both ways. Paused at 10250 with start 10000, the time
            // becomes position 250; resumed at 20000, it becomes start 19750, and the sound goes
            // on from 250.
            fCurrentTime = WrapSub(Now(), fCurrentTime);
            fClockState = kMMSoundClockFrozenNoPhysical;
        }
        // A clock frozen just above passes straight into this step, so one call both freezes the
        // clock and pauses a held buffer. A buffer acquired during a pause is paused here too.
        if (fClockState == kMMSoundClockFrozenNoPhysical && fPhysical) {
            fPhysical->Pause();
            fClockState = kMMSoundClockFrozenPaused;
        }
        return;
    }
    if (fClockState == kMMSoundClockFrozenPaused && fPhysical) {
        fPhysical->Resume();
    }
    if (fClockState != kMMSoundClockRunning) {
        fCurrentTime = WrapSub(Now(), fCurrentTime);
        fClockState = kMMSoundClockRunning;
    }
}

// SyncPause may rewrite fCurrentTime, from which Update passes ms; ms is a copy, so the position
// survives and is stored afterwards.
void MMLogicalSoundChannel::Seek(int32_t ms) {
    SyncPause();
    if (fPhysical) {
        const MMSoundFormat format = fPhysical->Format();
        // ms x (bytes per second / 25) / 40 in 32 bits, wrapping as the
        // engine's arithmetic does rather than overflowing.
        const int64_t product = static_cast<int64_t>(ms) * (format.BytesPerSecond() / 25);
        // At 176400 bytes per second, 333 ms give 333 x 7056 / 40 = 58741 bytes, cut to 58740 for
        // a block of 4 so that playback starts on a whole sample frame.
        int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product))) / 40;
        if (bytes < 0) {
            bytes = 0;
        } else if (format.BlockAlign() > 0) {
            bytes -= bytes % format.BlockAlign();
        }
        fPhysical->SetPosition(bytes);
    }
    fCurrentTime = ms;
    if (fClockState == kMMSoundClockRunning) {
        fCurrentTime = WrapSub(Now(), ms);
    }
}

// ----------------------------------------------------------------------------

MMGenericSoundChannel::~MMGenericSoundChannel() {
    // The refill task reads the source: stop it before the source goes.
    SetPhysical(nullptr);
    fSource.reset();
}

void MMGenericSoundChannel::Play(const MMSoundHandle& sound, bool loop) {
    // The identifier changes now, the sound at the next Update, which takes over the request
    // before acquiring; the source opened there is the new sound's.
    fSoundID = sound.SoundID();
    if (!sound.IsEmpty()) {
        fDuration = sound.DurationMs();
        RequestPlay(0, loop);
    } else {
        fDuration = 0;
    }
}

MMPhysicalSoundChannel* MMGenericSoundChannel::AcquirePhysical() {
    // No physical channel is held here, so nothing reads the old source; it
    // goes first so that it frees the sound's stream for the new one.
    fSource.reset();
    const MMSoundHandle handle(fSoundID);
    UUOwned<MMLoaderSoundSource> source = handle.CreateSource();
    fSource.reset(source.Release());
    if (!fSource) {
        return nullptr;
    }
    return new MMStreamedPhysicalSoundChannel(this, fSource.get(), kGenericRingMs);
}

void MMGenericSoundChannel::ResetPlay() {
    MMLogicalSoundChannel::ResetPlay();
    // The source may go only after the physical channel whose refills read it.
    SetPhysical(nullptr);
    fSource.reset();
}

bool MMGenericSoundChannel::IsDoneByTime() { return ElapsedMs() >= fDuration; }

// ----------------------------------------------------------------------------

MMArcadeSoundChannel::MMArcadeSoundChannel(MMSoundManager* manager, const MMSoundHandle& sound)
    : MMLogicalSoundChannel(manager), fSoundID(sound.SoundID()), fDuration(sound.DurationMs()), fNext(this) {
    // fNext already points to this channel, which the ring walk in AcquirePhysical needs in order
    // to end.
    if (SuspendCount() == 0) {
        SetPhysical(AcquirePhysical());
    }
}

MMArcadeSoundChannel::MMArcadeSoundChannel(MMArcadeSoundChannel& other)
    : MMLogicalSoundChannel(other.Manager()), fSoundID(other.fSoundID), fDuration(other.fDuration),
      fNext(other.fNext) {
    // A -> B becomes A -> this -> B. Linking comes before acquiring, so that the walk finds a
    // buffer already held in the ring.
    other.fNext = this;
    if (SuspendCount() == 0) {
        SetPhysical(AcquirePhysical());
    }
}

MMArcadeSoundChannel::~MMArcadeSoundChannel() {
    MMArcadeSoundChannel* before = fNext;
    // The ring is linked one way, so the predecessor is found by walking round. In a ring of one
    // that is this channel itself, and the loop ends at once.
    while (before->fNext != this) {
        before = before->fNext;
    }
    before->fNext = fNext;
    fNext = this;
}

MMPhysicalSoundChannel* MMArcadeSoundChannel::AcquirePhysical() {
    std::unique_ptr<MMSinglePagedPhysicalSoundChannel> channel;
    for (MMArcadeSoundChannel* other = fNext; other != this; other = other->fNext) {
        // An arcade channel only ever holds a single-paged channel.
        if (auto* held = static_cast<MMSinglePagedPhysicalSoundChannel*>(other->Physical())) {
            // Built from the held channel, the new one shares its bytes, and the sound is not
            // loaded again.
            channel = std::make_unique<MMSinglePagedPhysicalSoundChannel>(this, *held);
            break;
        }
    }
    if (!channel) {
        const MMSoundHandle handle(fSoundID);
        UUOwned<MMLoaderSoundSource> source = handle.CreateSource();
        if (!source.Get()) {
            return nullptr;
        }
        channel = std::make_unique<MMSinglePagedPhysicalSoundChannel>(this, source.Get(), handle.DecodedLength());
    }
    if (!channel->PrepareOnce()) {
        return nullptr;
    }
    return channel.release();
}

MMSpecialSoundChannel::MMSpecialSoundChannel(MMSoundManager* manager, MMSoundSource* source, int32_t lengthMs)
    : MMLogicalSoundChannel(manager), fLength(lengthMs), fSource(source) {
    if (SuspendCount() == 0) {
        SetPhysical(AcquirePhysical());
    }
}

MMPhysicalSoundChannel* MMSpecialSoundChannel::AcquirePhysical() {
    if (!fSource) {
        return nullptr;
    }
    // The buffer holds the source's first length ms, also when it is
    // acquired again after the manager was stopped.
    fSource->Seek(0);
    // A negative length counts as 0; cast to unsigned, -1 would ask for 4294967295 ms.
    const auto size = static_cast<int32_t>(fSource->Format().BytesForMs(static_cast<uint32_t>(std::max(fLength, 0))));
    auto channel = std::make_unique<MMSinglePagedPhysicalSoundChannel>(this, fSource.get(), size);
    if (!channel->PrepareOnce()) {
        return nullptr;
    }
    return channel.release();
}

// A refill on the pulse-task thread asks this object IsLooping, so the physical channel goes while
// the object is still whole.
MMStreamedSoundChannel::~MMStreamedSoundChannel() { SetPhysical(nullptr); }

MMPhysicalSoundChannel* MMStreamedSoundChannel::AcquirePhysical() {
    if (fSource == nullptr) {
        // Without a source IsDoneByTime is true as well, so a sound that does not loop ends at the
        // next Update.
        return nullptr;
    }
    return new MMStreamedPhysicalSoundChannel(this, fSource, fBufferMs);
}
