/*
 * Plays channels' sounds by mixing them into a ring of buffers queued on a wave device. A channel
 * holds the sound and its timing; while audible it also borrows one of the mixer's voices, which
 * points at a pinned block or at a streaming window. Update starts queued sounds, retires finished
 * ones and refills windows, and FillBuffers collects played buffers and mixes new ones. Both must
 * keep running during playback. A channel without a voice still runs by the clock, so sounds end
 * on time with no device or free voice.
 */
#include "tavik/engine/MMSoundMixer.h"

#include "platform/Clock.h"
#include "tavik/engine/MMSoundLoader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavik {

namespace {

// Null when there is no mixer. Channels test it before use and then keep time by the clock alone.
MMSoundMixer* gMixer = nullptr;

int32_t Now() { return static_cast<int32_t>(plat::Milliseconds()); }

// The sizes of a format byte: output buffer and streaming window.
int32_t SampleScale(uint8_t format) {
    return (format & 7) * ((format & 8) != 0 ? 2 : 1) * ((format & 16) != 0 ? 2 : 1);
}

uint8_t* AllocateWindow(int32_t size) {
    auto* window = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    // Purges one heap entry at a time until the allocation succeeds or nothing is left to purge.
    // The nothrow form is needed to get null instead of an exception.
    while (window == nullptr && MMResourceHeap::PurgeLeastRecentlyUsed()) {
        window = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    }
    return window;
}

} // namespace

MMResourceReference SoundReferenceFromID(int32_t id) {
    MMSoundLoader* loader = MMSoundLoader::Loader(id);
    return loader != nullptr ? MMResourceReference(loader, static_cast<int16_t>(EntryOfID(id))) : MMResourceReference();
}

// --- channel ------------------------------------------------------------------

MMSoundChannel::MMSoundChannel(const char* name) : fName(name) {
    if (gMixer != nullptr) {
        gMixer->AddChannel(this);
    }
}

MMSoundChannel::~MMSoundChannel() {
    if (gMixer != nullptr) {
        // Releasing returns the window or the pin, so it has to happen while fCurrent still
        // exists.
        gMixer->ReleaseVoice(*this);
        gMixer->RemoveChannel(this);
    }
}

MMSoundLoader* MMSoundChannel::Loader() const { return static_cast<MMSoundLoader*>(fCurrent.Collection()); }

void MMSoundChannel::Queue(const MMResourceReference& sound, bool loop) {
    // Only noted here; UpdateChannel starts it. A second call before that replaces the first.
    fQueued = sound;
    fQueuedLoop = loop ? 1 : 0;
}

void MMSoundChannel::PlayNow(const MMResourceReference& sound, bool loop) {
    if (gMixer != nullptr) {
        // The old voice must go before fCurrent changes, because ReleaseVoice unpins the block
        // through fCurrent. Stop and UpdateChannel keep the same order.
        gMixer->ReleaseVoice(*this);
    }
    fCurrent = sound;
    fLoop = loop ? 1 : 0;
    fReadPosition = 0;
    if (gMixer != nullptr) {
        // Under a pushed pause the sound gets no voice, but its times are still set and run on.
        if (fPauseCount <= 0) {
            gMixer->StartVoice(*this);
        }
        gMixer->SetTimes(*this);
    } else {
        fStartTime = Now();
        MMSoundLoader* loader = Loader();
        fEndTime = fStartTime + (loader != nullptr ? loader->DurationMs(fCurrent.Index()) : 0);
    }
}

void MMSoundChannel::Stop() {
    if (gMixer != nullptr) {
        gMixer->ReleaseVoice(*this);
    }
    fCurrent.Release();
}

void MMSoundChannel::StopLooping() {
    if (fVoiceActive != 0 && gMixer != nullptr) {
        gMixer->fVoiceFlags[static_cast<size_t>(fVoice)] &= static_cast<uint8_t>(~kVoiceLooping);
    }
    fLoop = 0;
}

void MMSoundChannel::Pause() {
    if (fPaused != 0) {
        return;
    }
    if (fVoiceActive != 0 && gMixer != nullptr) {
        // The voice and its position are kept; MixBuffer skips voices without this flag. Samples
        // already queued on the device still play.
        gMixer->fVoiceFlags[static_cast<size_t>(fVoice)] &= static_cast<uint8_t>(~kVoicePlaying);
    }
    fPaused = 1;
    fPauseStart = Now();
}

void MMSoundChannel::Resume() {
    if (fPaused == 0) {
        return;
    }
    if (fVoiceActive != 0 && gMixer != nullptr) {
        gMixer->fVoiceFlags[static_cast<size_t>(fVoice)] |= kVoicePlaying;
    }
    // Shifts both times by the length of the pause. A sound due to end at 5000, paused at 3000 and
    // resumed at 4500, now ends at 6500.
    const int32_t pausedFor = Now() - fPauseStart;
    fStartTime += pausedFor;
    fEndTime += pausedFor;
    fPaused = 0;
}

void MMSoundChannel::PushPause() {
    ++fPauseCount;
    // Unlike Pause, this gives the voice up and loses its position. These pauses nest, and when
    // the last one is popped only looping sounds start again, from their beginning.
    if (gMixer != nullptr) {
        gMixer->ReleaseVoice(*this);
    }
}

void MMSoundChannel::PopPause() {
    if (fPauseCount > 0 && --fPauseCount == 0 && gMixer != nullptr) {
        gMixer->RestartLooping(*this);
    }
}

int32_t MMSoundChannel::ElapsedMs() const {
    if (!fQueued.IsEmpty()) {
        return 0;
    }
    if (fCurrent.IsEmpty()) {
        // With nothing queued or current, the answer is larger than any real time.
        return INT_MAX;
    }
    // Negative just after a start while earlier buffers are still queued, as fStartTime then lies
    // in the future.
    return Now() - fStartTime;
}

bool MMSoundChannel::IsFinished() const {
    if (fLoop != 0) {
        return false;
    }
    if (fVoiceActive != 0 && gMixer != nullptr) {
        // The flag is set when the buffer with the last samples comes back from the device, not
        // when they are mixed.
        return (gMixer->VoiceFlags(fVoice) & kVoiceFinished) != 0;
    }
    if (fPaused != 0) {
        return false;
    }
    return Now() > fEndTime;
}

bool MMSoundChannel::ReadSamples(uint8_t* destination, int32_t maximum, int32_t* delivered, bool countSilence) {
    *delivered = 0;
    MMSoundLoader* loader = Loader();
    const int32_t length = loader != nullptr ? loader->ByteLength(fCurrent.Index()) : 0;
    const uint8_t format = loader != nullptr ? loader->SoundFormat(fCurrent.Index()) : kOutputFormat;
    int32_t left = maximum;
    // With 1000 bytes of sound, position 900 and room for 400, a looping sound delivers the last
    // 100 and then 300 from the start. A one-shot delivers 100 and the rest becomes silence.
    // Without a loader the length is 0, so the loop never touches the null pointer.
    while (left > 0 && fReadPosition < length) {
        const int32_t count = std::min(length - fReadPosition, left);
        if (!loader->ReadBytes(fCurrent.Index(), destination + *delivered, fReadPosition, count)) {
            break;
        }
        fReadPosition += count;
        *delivered += count;
        left -= count;
        if (fReadPosition >= length && fLoop != 0) {
            fReadPosition = 0;
        }
    }
    if (*delivered < maximum) {
        // Silence is 0 for signed 16-bit samples and 0x80 for unsigned 8-bit ones.
        std::memset(destination + *delivered, (format & 8) != 0 ? 0 : 0x80,
                    static_cast<size_t>(maximum - *delivered));
        if (countSilence) {
            *delivered = maximum;
        }
    }
    // A looping sound has already wrapped to 0 here, so only a one-shot reports its end.
    return length > 0 && fReadPosition == length;
}

// --- mixer --------------------------------------------------------------------

MMSoundMixer::MMSoundMixer() : fBusyTask(*this) {}

MMSoundMixer::~MMSoundMixer() {
    CloseDevice();
    // Channels may outlive the mixer, and they could not return their voices once it is gone.
    for (MMSoundChannel* channel : std::vector<MMSoundChannel*>(fChannels)) {
        ReleaseVoice(*channel);
    }
    if (gMixer == this) {
        gMixer = nullptr;
    }
}

MMSoundMixer* MMSoundMixer::Global() { return gMixer; }

void MMSoundMixer::SetGlobal(MMSoundMixer* mixer) { gMixer = mixer; }

void MMSoundMixer::OpenDevice() {
    if (fDevice) {
        return;
    }
    const int32_t scale = SampleScale(kOutputFormat);
    fBytesPerSecond = scale * 11025;
    fBufferSize = 1024 * scale;
    // One and a half seconds of output, rounded up to a multiple of 4096. A scale of 2 gives 33075
    // bytes, rounded to 36864.
    fWindowSize = (scale * 1058400 / 64 + 4095) / 4096 * 4096;
    for (size_t i = 0; i < fBuffers.size(); ++i) {
        fBuffers[i].assign(static_cast<size_t>(fBufferSize), 0x80);
        fHeaders[i] = MMWaveHeader{};
        fHeaders[i].data = fBuffers[i].data();
        fHeaders[i].length = fBufferSize;
    }
    // Forgets every voice, so no channel may still hold one. Stop and SuspendDevice release them
    // before closing the device.
    fVoiceFlags.fill(0);
    fVoiceList.clear();
    fWriteIndex = 0;
    fOldestIndex = 0;
    fQueuedBytes = 0;
    fDevice = MMWaveOut::Open(kOutputFormat);
    if (!fDevice) {
        return;
    }
    for (MMWaveHeader& header : fHeaders) {
        if (!fDevice->Prepare(header)) {
            fDevice.reset();
            return;
        }
    }
    MMBusyTaskList::Global().Add(&fBusyTask);
}

void MMSoundMixer::CloseDevice() {
    MMBusyTaskList::Global().Remove(&fBusyTask);
    if (!fDevice) {
        return;
    }
    fDevice->Reset();
    for (MMWaveHeader& header : fHeaders) {
        fDevice->Unprepare(header);
    }
    fDevice.reset();
    fQueuedBytes = 0;
}

void MMSoundMixer::Start() {
    OpenDevice();
    for (MMSoundChannel* channel : fChannels) {
        channel->Enable();
        if (channel->fPauseCount == 0) {
            RestartLooping(*channel);
        }
    }
    // Set even if no device opened; Update then still retires sounds by the clock.
    fEnabled = 1;
}

void MMSoundMixer::Stop() {
    fEnabled = 0;
    for (MMSoundChannel* channel : fChannels) {
        ReleaseVoice(*channel);
        channel->Disable();
    }
    CloseDevice();
}

void MMSoundMixer::SuspendDevice() {
    ++fSuspendDepth;
    for (MMSoundChannel* channel : fChannels) {
        channel->PushPause();
    }
    CloseDevice();
}

void MMSoundMixer::ResumeDevice() {
    if (fSuspendDepth <= 0) {
        return;
    }
    --fSuspendDepth;
    // Must come before the pops, because a loop restarted by PopPause needs an open device to get
    // a voice.
    OpenDevice();
    for (MMSoundChannel* channel : fChannels) {
        channel->PopPause();
    }
}

void MMSoundMixer::PauseAll() {
    ++fPauseDepth;
    for (MMSoundChannel* channel : fChannels) {
        channel->PushPause();
    }
}

void MMSoundMixer::ResumeAll() {
    if (fPauseDepth <= 0) {
        return;
    }
    --fPauseDepth;
    for (MMSoundChannel* channel : fChannels) {
        channel->PopPause();
    }
}

void MMSoundMixer::AddChannel(MMSoundChannel* channel) {
    fChannels.push_back(channel);
    // A channel made while every channel is paused or the device suspended
    // starts paused as deep, so the matching resumes balance for it too.
    channel->fPauseCount = static_cast<int16_t>(fPauseDepth + fSuspendDepth);
    if (fEnabled == 0) {
        channel->Stop();
        channel->Disable();
    }
}

void MMSoundMixer::RemoveChannel(MMSoundChannel* channel) {
    auto it = std::find(fChannels.begin(), fChannels.end(), channel);
    if (it != fChannels.end()) {
        fChannels.erase(it);
    }
}

int32_t MMSoundMixer::LatencyMs() const {
    return fBytesPerSecond > 0 ? static_cast<int32_t>(int64_t{fQueuedBytes} * 1000 / fBytesPerSecond) : 0;
}

void MMSoundMixer::SetTimes(MMSoundChannel& channel) {
    MMSoundLoader* loader = channel.Loader();
    // New samples are heard only after those already queued. With 4410 bytes queued at 22050 per
    // second, the sound starts 200 ms from now.
    channel.fStartTime = Now() + LatencyMs();
    channel.fEndTime = channel.fStartTime + (loader != nullptr ? loader->DurationMs(channel.fCurrent.Index()) : 0);
}

void MMSoundMixer::StartVoice(MMSoundChannel& channel) {
    MMSoundLoader* loader = channel.Loader();
    const int32_t index = channel.fCurrent.Index();
    // MixBuffer adds raw bytes without conversion, so only sounds in the output format get a
    // voice. The channel must not hold a voice already, or that one would be lost.
    if (loader == nullptr || loader->SoundFormat(index) != kOutputFormat || !fDevice) {
        return;
    }
    int16_t voice = -1;
    for (int16_t v = 0; v < kVoiceCount; ++v) {
        if ((fVoiceFlags[static_cast<size_t>(v)] & kVoiceAllocated) == 0) {
            voice = v;
            break;
        }
    }
    if (voice < 0) {
        return;
    }
    const int32_t length = loader->ByteLength(index);
    bool looping = channel.fLoop != 0;
    if (loader->IsStreamed(index)) {
        const int32_t window = std::min(fWindowSize, length);
        uint8_t* data = window > 0 ? AllocateWindow(window) : nullptr;
        if (data == nullptr) {
            return;
        }
        channel.fData = data;
        channel.fDataLength = window;
        channel.fStreamed = 1;
        channel.fReadPosition = 0;
        channel.fFillPosition = 0;
        int32_t delivered = 0;
        const bool reachedEnd = channel.ReadSamples(data, window, &delivered, true);
        // A sound that does not fit its window uses it as a ring, so the voice has to loop even
        // for a one-shot. Refill replaces the played part.
        looping = looping || !reachedEnd;
    } else {
        const uint8_t* block = loader->LockBlock(index);
        if (block == nullptr || length <= 0) {
            if (block != nullptr) {
                loader->UnlockBlock(index);
            }
            return;
        }
        channel.fLockedBlock = block;
        // The cast only serves the shared field; Refill writes to streamed windows, never to a
        // pinned block.
        channel.fData = const_cast<uint8_t*>(block);
        channel.fDataLength = length;
        channel.fStreamed = 0;
    }
    const auto v = static_cast<size_t>(voice);
    fVoiceFlags[v] = kVoiceAllocated;
    // The newest voice goes to the front, where MixBuffer looks first for voices to be heard.
    fVoiceList.insert(fVoiceList.begin(), voice);
    fVoiceData[v] = channel.fData;
    fVoiceEnd[v] = channel.fDataLength;
    fVoicePosition[v] = 0;
    fVoiceFlags[v] |= looping ? (kVoicePlaying | kVoiceLooping) : kVoicePlaying;
    channel.fVoice = voice;
    channel.fVoiceActive = 1;
}

void MMSoundMixer::ReleaseVoice(MMSoundChannel& channel) {
    if (channel.fVoiceActive == 0 || channel.fVoice < 0) {
        channel.fVoiceActive = 0;
        channel.fVoice = -1;
        return;
    }
    const int16_t voice = channel.fVoice;
    for (MMWaveHeader& header : fHeaders) {
        // Otherwise a buffer returning later would mark the voice's next owner as finished.
        header.user &= ~(1u << voice);
    }
    fVoiceFlags[static_cast<size_t>(voice)] = 0;
    fVoiceData[static_cast<size_t>(voice)] = nullptr;
    fVoiceList.erase(std::find(fVoiceList.begin(), fVoiceList.end(), voice));
    channel.fVoice = -1;
    channel.fVoiceActive = 0;
    if (channel.fStreamed != 0) {
        delete[] channel.fData;
    } else if (channel.fLockedBlock != nullptr) {
        if (MMSoundLoader* loader = channel.Loader()) {
            loader->UnlockBlock(channel.fCurrent.Index());
        }
    }
    channel.fData = nullptr;
    channel.fLockedBlock = nullptr;
    channel.fStreamed = 0;
}

void MMSoundMixer::RestartLooping(MMSoundChannel& channel) {
    // One-shots are not restarted; they run out by their end time.
    if (channel.fCurrent.IsEmpty() || channel.fLoop == 0 || channel.fVoiceActive != 0) {
        return;
    }
    channel.fReadPosition = 0;
    StartVoice(channel);
    if (channel.fPaused != 0 && channel.fVoiceActive != 0) {
        // A paused channel stays paused with its new voice.
        fVoiceFlags[static_cast<size_t>(channel.fVoice)] &= static_cast<uint8_t>(~kVoicePlaying);
        channel.fPauseStart = Now();
    }
}

void MMSoundMixer::Update() {
    if (fEnabled == 0) {
        return;
    }
    for (MMSoundChannel* channel : std::vector<MMSoundChannel*>(fChannels)) {
        UpdateChannel(*channel);
    }
}

void MMSoundMixer::UpdateChannel(MMSoundChannel& channel) {
    if (!channel.fQueued.IsEmpty()) {
        ReleaseVoice(channel);
        channel.fCurrent = channel.fQueued;
        channel.fLoop = channel.fQueuedLoop;
        channel.fReadPosition = 0;
        if (channel.fPauseCount <= 0) {
            StartVoice(channel);
        }
        SetTimes(channel);
        channel.fQueued.Release();
        channel.fQueuedLoop = 0;
    } else if (!channel.fCurrent.IsEmpty() && channel.fLoop == 0) {
        // With a voice the device decides, without one the clock does. A channel stopped by Pause
        // does not expire by the clock.
        const bool finished =
            (channel.fVoiceActive != 0 && (fVoiceFlags[static_cast<size_t>(channel.fVoice)] & kVoiceFinished) != 0) ||
            (channel.fVoiceActive == 0 && channel.fPaused == 0 && channel.fEndTime < Now());
        if (finished) {
            ReleaseVoice(channel);
            channel.fCurrent.Release();
        }
    }
    if (channel.fVoiceActive != 0 && channel.fStreamed != 0) {
        Refill(channel);
    }
}

void MMSoundMixer::Refill(MMSoundChannel& channel) {
    const auto v = static_cast<size_t>(channel.fVoice);
    const int32_t p = fVoicePosition[v];
    const int32_t length = channel.fDataLength;
    int32_t& w = channel.fFillPosition;
    // p is the play position and w the next byte to refill; when they are equal nothing has been
    // played since the last fill. Update must run before a whole window is played, or p overtakes
    // w unnoticed. With a window of 1000, w = 800 and p = 300, the tail from 800 is filled first,
    // then bytes 0 to 299.
    if (p >= length || p == w) {
        return;
    }
    if (p < w) {
        int32_t delivered = 0;
        if (channel.ReadSamples(channel.fData + w, length - w, &delivered, false)) {
            // The voice stops after the sound's real data.
            fVoiceFlags[v] &= static_cast<uint8_t>(~kVoiceLooping);
            fVoiceEnd[v] = w + delivered;
            return;
        }
        w = 0;
        if (p == 0) {
            return;
        }
    }
    int32_t delivered = 0;
    // Silence counts as delivered, so w always catches up with p, even past the end of the sound.
    channel.ReadSamples(channel.fData + w, p - w, &delivered, true);
    w += delivered;
}

int32_t MMSoundMixer::MixBuffer(MMWaveHeader& header) {
    int32_t n = fBufferSize;
    std::array<int16_t, kVoicesHeard> heard{};
    int32_t heardCount = 0;
    for (int16_t voice : fVoiceList) {
        const auto v = static_cast<size_t>(voice);
        if ((fVoiceFlags[v] & kVoicePlaying) != 0 && heardCount < kVoicesHeard) {
            heard[static_cast<size_t>(heardCount++)] = voice;
            // The shortest remainder limits the buffer, so no heard voice is read past its end.
            // Voices with 600 and 2000 bytes left give at most 600 bytes.
            n = std::min(n, fVoiceEnd[v] - fVoicePosition[v]);
        }
    }
    if (heardCount == 0 || n <= 0) {
        return 0;
    }
    uint8_t* out = header.data;
    const uint8_t* a = fVoiceData[static_cast<size_t>(heard[0])] + fVoicePosition[static_cast<size_t>(heard[0])];
    if (heardCount == 1) {
        std::memcpy(out, a, static_cast<size_t>(n));
    } else {
        const uint8_t* b = fVoiceData[static_cast<size_t>(heard[1])] + fVoicePosition[static_cast<size_t>(heard[1])];
        if (heardCount == 2) {
            for (int32_t i = 0; i < n; ++i) {
                // Each unsigned sample is centred on 128, so the extra offset is taken off: 200 +
                // 100 gives 172. Three voices need 256 taken off.
                out[i] = static_cast<uint8_t>(std::clamp(a[i] + b[i] - 128, 0, 255));
            }
        } else {
            const uint8_t* c =
                fVoiceData[static_cast<size_t>(heard[2])] + fVoicePosition[static_cast<size_t>(heard[2])];
            for (int32_t i = 0; i < n; ++i) {
                out[i] = static_cast<uint8_t>(std::clamp(a[i] + b[i] + c[i] - 256, 0, 255));
            }
        }
    }
    header.user = 0;
    for (int16_t voice : fVoiceList) {
        const auto v = static_cast<size_t>(voice);
        if ((fVoiceFlags[v] & (kVoiceAllocated | kVoicePlaying)) != (kVoiceAllocated | kVoicePlaying)) {
            continue;
        }
        // Playing voices that were not heard advance too, so they stay in time and may pass their
        // end by more than one round.
        fVoicePosition[v] += n;
        if ((fVoiceFlags[v] & kVoiceLooping) != 0) {
            // The test for a positive end keeps an empty voice from looping here forever.
            while (fVoicePosition[v] >= fVoiceEnd[v] && fVoiceEnd[v] > 0) {
                fVoicePosition[v] -= fVoiceEnd[v];
            }
        } else if (fVoicePosition[v] >= fVoiceEnd[v]) {
            fVoicePosition[v] = fVoiceEnd[v];
            fVoiceFlags[v] &= static_cast<uint8_t>(~kVoicePlaying);
            // Recorded in the buffer, since these last samples have yet to be played; FillBuffers
            // sets kVoiceFinished when it returns.
            header.user |= 1u << voice;
        }
    }
    return n;
}

void MMSoundMixer::FillBuffers(int32_t ms) {
    if (!fDevice) {
        return;
    }
    fDevice->Poll();
    // Buffers from fOldestIndex up to fWriteIndex are queued, and equal indices mean none are.
    // They are retired strictly in order.
    while (fOldestIndex != fWriteIndex && (fHeaders[static_cast<size_t>(fOldestIndex)].flags & MMWaveHeader::kDone) != 0) {
        MMWaveHeader& header = fHeaders[static_cast<size_t>(fOldestIndex)];
        fQueuedBytes -= header.length;
        for (int32_t voice = 0; voice < kVoiceCount; ++voice) {
            if ((header.user & (1u << voice)) != 0) {
                fVoiceFlags[static_cast<size_t>(voice)] |= kVoiceFinished;
            }
        }
        header.user = 0;
        header.flags &= ~MMWaveHeader::kDone;
        fOldestIndex = static_cast<int16_t>((fOldestIndex + 1) % kOutputBufferCount);
    }
    int64_t want = int64_t{ms} * fBytesPerSecond / 1000 - fQueuedBytes;
    if (fOldestIndex != fWriteIndex) {
        // The oldest buffer may be nearly played out, so it is not counted. For 200 ms at 22050
        // bytes per second, with 3000 queued and 1000 of them in the oldest, 4410 - 3000 + 1000 =
        // 2410 bytes are wanted.
        want += fHeaders[static_cast<size_t>(fOldestIndex)].length;
    }
    auto next = [](int16_t i) { return static_cast<int16_t>((i + 1) % kOutputBufferCount); };
    // One buffer stays unused, so that a full ring differs from an empty one.
    if (next(fWriteIndex) == fOldestIndex) {
        return;
    }
    while (want > 0) {
        MMWaveHeader& header = fHeaders[static_cast<size_t>(fWriteIndex)];
        const int32_t n = MixBuffer(header);
        // With nothing to play the device is left to run dry instead of being fed silence.
        if (n == 0) {
            break;
        }
        header.length = n;
        if (!fDevice->Write(header)) {
            break;
        }
        fQueuedBytes += n;
        fWriteIndex = next(fWriteIndex);
        want -= n;
        if (next(fWriteIndex) == fOldestIndex) {
            break;
        }
    }
}

} // namespace tavik
