#pragma once
// MMWaveOut: a wave-out device on the platform's sound output. Blocks of
// samples written to it play one after the other, in the order written; each
// block's header says when the device is done with it. The device is polled
// (Poll), not called back: the engine checks the done flags on its own
// thread.
//
// The blocks are copied into one looping ring buffer of the platform's
// output; what has been played is overwritten with silence at once, so a
// device that runs out of blocks plays silence until the next Poll stops it.
// Which output is used follows the platform's setting (PC_SOUND_OUTPUT): the
// audio device, none (Open fails: the engine stays silent), or a WAV capture,
// which tests clock by hand through Output().
//
// Threads: the main loop's thread. The platform mixes on its own thread
// behind its own lock. Ownership: the caller owns the device and its headers;
// the device copies block bytes when they are written.

#include "platform/SoundOutput.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace tavik {

struct MMWaveHeader {
    enum Flags : uint32_t { kDone = 1, kPrepared = 2, kInQueue = 0x10 };
    uint8_t* data = nullptr;
    int32_t length = 0;
    uint32_t user = 0;
    uint32_t flags = 0;
};

class MMWaveOut {
public:
    // The device for a format byte (rate code, 16-bit and stereo bits); null
    // when there is no sound output or the format is not valid.
    static std::unique_ptr<MMWaveOut> Open(uint8_t format);
    ~MMWaveOut();
    MMWaveOut(const MMWaveOut&) = delete;
    MMWaveOut& operator=(const MMWaveOut&) = delete;

    bool Prepare(MMWaveHeader& header);
    bool Unprepare(MMWaveHeader& header);
    // Queues the block behind the ones queued; false when the header is not
    // prepared, already queued, empty, or larger than the device can hold.
    bool Write(MMWaveHeader& header);
    // Stops playing; every queued block is done.
    void Reset();
    // Marks the blocks that have been played as done.
    void Poll();

    // The platform output (for a test that clocks a capture by hand).
    plat::SoundOutput& Output() { return *fOutput; }
    // Bytes written and played so far.
    int64_t BytesWritten() const { return fWritten; }
    int64_t BytesPlayed() const { return fPlayed; }

    // The ring's size: room for 16 buffers of the largest block size.
    static constexpr int32_t kRingBytes = 16 * 1024 * 4 * 2 * 2;

private:
    MMWaveOut(std::unique_ptr<plat::SoundOutput> output, std::unique_ptr<plat::SoundBuffer> ring, uint8_t silence);
    // Writes count bytes at the ring position of `at` (wrapping).
    void CopyIntoRing(int64_t at, const uint8_t* bytes, int32_t count, bool silence);

    struct Queued {
        MMWaveHeader* header;
        int64_t end;
    };
    std::unique_ptr<plat::SoundOutput> fOutput;
    std::unique_ptr<plat::SoundBuffer> fRing;
    uint8_t fSilence;
    std::deque<Queued> fQueue;
    int64_t fWritten = 0;
    int64_t fPlayed = 0;
    int32_t fLastPosition = 0;
};

} // namespace tavik
