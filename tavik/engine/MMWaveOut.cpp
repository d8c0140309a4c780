/*
 * Plays sample blocks through one ring, tracked by two running byte counts: what has been written
 * and what has been played. Each count modulo the ring size gives its place in the ring, and their
 * difference is the sound still to come. Writing polls first, then copies the block and queues its
 * header with the count at which it ends. Polling turns the ring's movement into played bytes and
 * releases headers whose end is reached. Polls must come less than one ring length of playback
 * apart.
 */
#include "tavik/engine/MMWaveOut.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavik {

// The low three bits are a multiple of 11025 Hz, bit 3 selects 16-bit samples and bit 4 stereo; a
// higher bit refuses the format. So 0x1A means 22050 Hz, 16-bit, stereo.
std::unique_ptr<MMWaveOut> MMWaveOut::Open(uint8_t format) {
    const int32_t rate = format & 7;
    if ((rate != 1 && rate != 2 && rate != 4) || (format & ~0x1F) != 0) {
        return nullptr;
    }
    plat::SoundFormat blockFormat;
    blockFormat.channels = (format & 16) != 0 ? 2 : 1;
    blockFormat.sampleRate = rate * 11025;
    blockFormat.bitsPerSample = (format & 8) != 0 ? 16 : 8;
    plat::SoundFormat primary = blockFormat;
    primary.bitsPerSample = 16;
    auto output = plat::SoundOutput::Open(primary);
    if (!output) {
        return nullptr;
    }
    auto ring = output->CreateBuffer(blockFormat, kRingBytes);
    if (!ring) {
        return nullptr;
    }
    // Eight-bit samples are unsigned around 0x80, 16-bit samples signed around zero.
    const uint8_t silence = blockFormat.bitsPerSample == 8 ? 0x80 : 0;
    return std::unique_ptr<MMWaveOut>(new MMWaveOut(std::move(output), std::move(ring), silence));
}

MMWaveOut::MMWaveOut(std::unique_ptr<plat::SoundOutput> output, std::unique_ptr<plat::SoundBuffer> ring,
                     uint8_t silence)
    : fOutput(std::move(output)), fRing(std::move(ring)), fSilence(silence) {}

MMWaveOut::~MMWaveOut() {
    Reset();
    // The ring goes before the output it plays on.
    fRing.reset();
}

bool MMWaveOut::Prepare(MMWaveHeader& header) {
    header.flags |= MMWaveHeader::kPrepared;
    return true;
}

bool MMWaveOut::Unprepare(MMWaveHeader& header) {
    if ((header.flags & MMWaveHeader::kInQueue) != 0) {
        return false;
    }
    header.flags &= ~MMWaveHeader::kPrepared;
    return true;
}

// A pass covers at most the bytes up to the ring's end. 400 bytes at offset 262000 of the 262144
// go in as 144 there and 256 at offset 0.
void MMWaveOut::CopyIntoRing(int64_t at, const uint8_t* bytes, int32_t count, bool silence) {
    auto offset = static_cast<int32_t>(at % kRingBytes);
    while (count > 0) {
        const int32_t part = std::min(count, kRingBytes - offset);
        void* region = nullptr;
        int32_t length = 0;
        if (!fRing->Lock(offset, part, &region, &length)) {
            return;
        }
        if (silence) {
            std::memset(region, fSilence, static_cast<size_t>(length));
        } else {
            std::memcpy(region, bytes, static_cast<size_t>(length));
            bytes += length;
        }
        fRing->Unlock(length);
        count -= length;
        offset = (offset + length) % kRingBytes;
    }
}

bool MMWaveOut::Write(MMWaveHeader& header) {
    if ((header.flags & MMWaveHeader::kPrepared) == 0 || (header.flags & MMWaveHeader::kInQueue) != 0 ||
        header.data == nullptr || header.length <= 0 || header.length > kRingBytes / 2) {
        return false;
    }
    // Brings the played count up to date for the room test and, if the ring ran dry, moves the
    // play position to where this block goes.
    Poll();
    // Room: what is queued and not yet played plus the block must fit.
    if (fWritten - fPlayed + header.length > kRingBytes) {
        return false;
    }
    CopyIntoRing(fWritten, header.data, header.length, false);
    fWritten += header.length;
    header.flags = (header.flags & ~MMWaveHeader::kDone) | MMWaveHeader::kInQueue;
    fQueue.push_back({&header, fWritten});
    if ((fRing->Status() & plat::kSoundStatusPlaying) == 0) {
        fRing->Play(true);
    }
    return true;
}

void MMWaveOut::Poll() {
    const int32_t position = fRing->CurrentPosition();
    // Adding the ring size handles a wrap: from 262000 to 100 the move is 244 bytes. A full lap
    // would read as 0.
    const int32_t moved = (position - fLastPosition + kRingBytes) % kRingBytes;
    if (moved > 0) {
        // What was played becomes silence, so running dry plays silence.
        CopyIntoRing(fPlayed, nullptr, moved, true);
        fPlayed += moved;
        fLastPosition = position;
    }
    while (!fQueue.empty() && fPlayed >= fQueue.front().end) {
        MMWaveHeader* header = fQueue.front().header;
        header->flags = (header->flags & ~MMWaveHeader::kInQueue) | MMWaveHeader::kDone;
        fQueue.pop_front();
    }
    if (fPlayed >= fWritten && (fRing->Status() & plat::kSoundStatusPlaying) != 0) {
        // Ran dry: stop where the next block will go.
        fRing->Stop();
        // Playback may have run into the silence past the last block. Left ahead, the played count
        // would treat the start of the next block as already played.
        fPlayed = fWritten;
        fLastPosition = static_cast<int32_t>(fWritten % kRingBytes);
        fRing->SetCurrentPosition(fLastPosition);
    }
}

// Writes to the headers still queued, so they must be alive here and in the destructor. Dropped
// bytes count as played afterwards.
void MMWaveOut::Reset() {
    fRing->Stop();
    for (const Queued& queued : fQueue) {
        queued.header->flags = (queued.header->flags & ~MMWaveHeader::kInQueue) | MMWaveHeader::kDone;
    }
    fQueue.clear();
    const int64_t unplayed = fWritten - fPlayed;
    if (unplayed > 0) {
        CopyIntoRing(fPlayed, nullptr, static_cast<int32_t>(std::min<int64_t>(unplayed, kRingBytes)), true);
    }
    fPlayed = fWritten;
    fLastPosition = static_cast<int32_t>(fWritten % kRingBytes);
    fRing->SetCurrentPosition(fLastPosition);
}

} // namespace tavik
