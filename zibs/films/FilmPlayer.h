#pragma once
// The film player: one film at a time on the stage. It decodes the film's
// chunk stream (FilmDecoder.h) into a frame bitmap shown by its visual,
// paces the frames by the stage clock, feeds each sound track into a channel
// of its own, posts cue commands and an end command, and obeys seven
// commands (load, load and play, play, pause, rewind, rewind and play,
// eject). A lightweight thread, the "film thread", steps it.
//
// States: 0 empty, 1 loaded, 2 playing, 3 paused, 4 ended. Load: any to 1
// (0 when the film cannot be opened); play: 1, 3 or 4 to 2 (4 rewinds
// first); pause: 2 to 3; rewind: 2, 3 or 4 to 1; eject: any but 0 to 0. The
// end-of-film chunk (or a damaged film) takes 2 to 4, a pause mark 2 to 3.
//
// Timing: the step after Play starts the clock at the next scene tick (time
// flag 1); pausing notes the pause time (flag 2) and playing again moves the
// start on by the paused span (flag 4), so no frame is skipped. A step whose
// frame is due more than the lead time ago stops every track for the rest of
// the play (its later sound data is skipped); the pictures go on.
//
// Tracks: start frame -1 not started, n >= 0 the frame that starts it, -2
// cut, -3 data complete. Sound data for a track the film does not have is
// ignored.
//
// Threads: the stage thread only (commands, thread steps, the tick); the
// stream's refills run on its pulse-task thread.
// Ownership: the molecule owns its visual, thread, stream, frame bitmap,
// tracks (source and channel), cue commands and end command. The film handle
// keeps the film's entry in use while loaded.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMMolecule.h"
#include "engine/MMVisual.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "zibs/films/FilmDecoder.h"
#include "zibs/films/FilmLoader.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {

class MMFilmPlayerMolecule;

// A permanent channel over one track's source, with a ring of lead-time
// milliseconds of samples.
class MMFilmSoundChannel final : public MMPermanentSoundChannel {
public:
    MMFilmSoundChannel(MMSoundManager* manager, MMSoundSource* source, int32_t leadTimeMs)
        : MMPermanentSoundChannel(manager, source, leadTimeMs) {}
    ~MMFilmSoundChannel() override;

    // The physical channel, when there is one, takes what the source holds
    // now into its ring.
    void Feed();

protected:
    MMPhysicalSoundChannel* AcquirePhysical() override;
};

// Steps the player on the stage thread.
class MMFilmPlayerThread final : public MMLightweightThread {
public:
    MMFilmPlayerThread(MMFilmPlayerMolecule* molecule, MMStageBase* stage);
    // While activated or running: sleeps for the player's step (INT_MAX:
    // until woken) and stays queued.
    bool StepBody() override;

private:
    MMFilmPlayerMolecule* fMolecule; // not owned
};

// Shows the frame bitmap at the film's box.
class MMFilmPlayerVisual final : public MMBoxBasedVisual {
public:
    MMFilmPlayerVisual(MMFilmPlayerMolecule* molecule, int32_t layer);

    // The box when the film is opaque, else nothing.
    UUBox OpaqueArea() const;
    // In the box; with transparency the frame pixel must not be clear.
    bool HitTest(int32_t x, int32_t y) const override;
    // The frame at the box, with the film's palette when it has one.
    void DrawContent(MMSurface& surface) override;
    // Marks a box of the frame for redrawing.
    void InvalidatePart(const UUBox& box) { InvalidateBoxOfVisual(box); }

private:
    MMFilmPlayerMolecule* fMolecule; // not owned
};

class MMFilmPlayerMolecule : public MMMolecule, protected FilmChunkDecoder {
public:
    enum PlayState : int32_t { kEmpty = 0, kLoaded = 1, kPlaying = 2, kPaused = 3, kEnded = 4 };
    enum TimeFlag : int32_t { kStartPending = 1, kPausePending = 2, kResumePending = 4 };
    static constexpr int32_t kNotStarted = -1;
    static constexpr int32_t kCut = -2;
    static constexpr int32_t kDataComplete = -3;
    static constexpr int32_t kVisualLayer = 100;
    static constexpr int32_t kUntilWoken = INT_MAX;
    // The largest film side Load takes.
    static constexpr int32_t kMaxSide = 4096;

    // State 0; the visual shown at layer 100 in the scene's enclosure; the
    // thread activated; registered for the scene's tick.
    explicit MMFilmPlayerMolecule(MMBaseScene* scene);
    // Ejects, unregisters, terminates the thread, removes the visual.
    ~MMFilmPlayerMolecule() override;

    // --- the seven operations
    void Load(const MMFilm& film);
    void LoadAndPlay(const MMFilm& film);
    void Play();
    void Pause();
    void Rewind();
    void RewindAndPlay();
    void Eject();

    // Commands for the caller to post: "Load film", "Load & Play film",
    // "Play film", "Pause film", "Rewind film", "Rewind & Play film",
    // "Eject film". Empty when memory runs out.
    UUOwned<MMCommand> LoadCommand(const MMFilm& film);
    UUOwned<MMCommand> LoadAndPlayCommand(const MMFilm& film);
    UUOwned<MMCommand> PlayCommand();
    UUOwned<MMCommand> PauseCommand();
    UUOwned<MMCommand> RewindCommand();
    UUOwned<MMCommand> RewindAndPlayCommand();
    UUOwned<MMCommand> EjectCommand();

    // The command posted at the film's end (empty: none), and per cue.
    void SetEndCommand(UUOwned<MMCommand> command);
    void SetCueCommand(uint32_t cue, UUOwned<MMCommand> command);

    // The scene's tick.
    void Tick() override { ApplyTimeFlags(); }
    void ApplyTimeFlags();

    // The thread's step: the delay in ms before the next (kUntilWoken: until
    // woken).
    virtual int32_t Step();
    virtual void ProcessFrame();
    virtual void PostEndCommand();

    int32_t FilmState() const { return fState; }
    int32_t FrameCounter() const { return fFrameCounter; }
    int32_t DueTime() const { return fDueTime; }
    int32_t StartTime() const { return fStartTime; }
    int32_t TimeFlags() const { return fTimeFlags; }
    int32_t TrackCount() const { return static_cast<int32_t>(fTracks.size()); }
    int32_t TrackStartFrame(int32_t track) const;
    MMFilmSoundChannel* TrackChannel(int32_t track) const;
    MMFilmSoundSource* TrackSource(int32_t track) const;
    // Null while no film is loaded.
    const MMBitmapWithPixels* Frame() const { return fFrame.Get(); }
    const MMFilm& Film() const { return fFilm; }
    int32_t Transparency() const { return fTransparency; }
    const UUBox& Box() const { return fBox; }
    // The film's palette; null when it has none.
    const MMPalette256* FramePalette() const { return fHasPalette ? &fPalette : nullptr; }
    MMFilmPlayerVisual* Visual() const { return fVisual.Get(); }
    MMFilmPlayerThread& Thread() { return fThread; }
    bool WasDamaged() const { return IsDamaged(); }

protected:
    void DoSetVisibility(MMVisual::Visibility visibility) override;

    // The chunk operations.
    void SoundData(uint32_t length) override;
    void SoundEnd(uint32_t track) override;
    void Cue(uint32_t cue) override;
    void FrameTime(int32_t t) override;
    void EndOfFilm() override;
    void TimeChunk(int32_t t) override;
    void PauseMark() override;
    void FrameChanged(const UUBox& box) override;

private:
    struct Track {
        std::unique_ptr<MMFilmSoundSource> fSource;
        std::unique_ptr<MMFilmSoundChannel> fChannel; // goes before its source
        int32_t fStartFrame = kNotStarted;
    };

    bool IsTrack(uint32_t track) const { return track < fTracks.size(); }
    void StopChannels();
    // Pause every channel once; resume them once (nothing when not paused).
    void PauseChannels();
    void ResumeChannels();
    int32_t Now() const;

    MMCommandSet fCueCommands;
    UUOwned<MMCommand> fEndCommand;
    MMFilmPlayerThread fThread;
    UUOwned<MMFilmPlayerVisual> fVisual;
    int32_t fState = kEmpty;
    MMFilm fFilm;
    UUOwned<MMBitmapWithPixels> fFrame;
    std::vector<Track> fTracks;
    std::unique_ptr<MMFilmStream> fStream;
    int32_t fTransparency = 0;
    UUBox fBox = UUBox(0, 0, 0, 0);
    int32_t fLeadTime = 0;
    MMPalette256 fPalette{};
    bool fHasPalette = false;
    int32_t fStartTime = 0;
    int32_t fPauseTime = 0;
    int32_t fTimeFlags = 0;
    int32_t fFrameCounter = 0;
    bool fFrameMark = false;
    int32_t fDueTime = 0;
    bool fChannelsPaused = false;
};

} // namespace zibs
