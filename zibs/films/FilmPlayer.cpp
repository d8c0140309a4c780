/*
 * Plays one film at a time inside a scene, turning the chunks of the film's stream into a bitmap
 * that a visual draws and into sound pieces for one channel per track. A lightweight thread calls
 * Step, which waits for the due time and then lets ProcessFrame run chunks; the chunk handlers
 * change the due time, the frame mark and the track marks that the next step reads. The commands
 * move fState and wake the thread or put it to sleep, while starts, pauses and resumes are only
 * noted as flags until ApplyTimeFlags turns them into clock times. A track's fStartFrame is either
 * a frame number or a mark for its state. Nothing plays before Load has succeeded, and Eject takes
 * everything down again.
 */
#include "zibs/films/FilmPlayer.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMEnclosure.h"
#include "engine/MMPhysicalSoundChannel.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "foundation/ALAllocator.h"
#include "zibs/scenes/SceneServices.h"

#include <algorithm>

namespace zibs {

// --- Sound channel ---------------------------------------------------------------------------

MMFilmSoundChannel::~MMFilmSoundChannel() { SetPhysical(nullptr); }

MMPhysicalSoundChannel* MMFilmSoundChannel::AcquirePhysical() {
    // Without a source there is nothing to play from, so the channel gets no physical channel.
    if (fSource == nullptr) return nullptr;
    return new MMPermanentPhysicalSoundChannel(this, fSource, fBufferMs);
}

void MMFilmSoundChannel::Feed() {
    // The cast relies on AcquirePhysical making no other kind. With no physical channel nothing is
    // taken, and the source keeps the piece's bytes when SoundData clears it.
    if (auto* physical = static_cast<MMPermanentPhysicalSoundChannel*>(Physical())) physical->Refill();
}

// --- Thread ----------------------------------------------------------------------------------

MMFilmPlayerThread::MMFilmPlayerThread(MMFilmPlayerMolecule* molecule, MMStageBase* stage)
    : MMLightweightThread("film thread", stage), fMolecule(molecule) {}

bool MMFilmPlayerThread::StepBody() {
    if (fState != kActivated && fState != kRunning) return false;
    // Step may itself pause the film and put this thread to sleep; it then answers kUntilWoken, so
    // the sleep chosen below agrees with it.
    const int32_t delay = fMolecule->Step();
    if (delay == MMFilmPlayerMolecule::kUntilWoken) {
        SleepForever();
    } else {
        SleepFor(delay);
    }
    return true;
}

// --- Visual ----------------------------------------------------------------------------------

MMFilmPlayerVisual::MMFilmPlayerVisual(MMFilmPlayerMolecule* molecule, int32_t layer)
    : MMBoxBasedVisual(UUBox(0, 0, 0, 0), layer), fMolecule(molecule) {}

UUBox MMFilmPlayerVisual::OpaqueArea() const {
    // Only transparency mode 0 covers the whole box; in any other mode an empty area is reported,
    // as single pixels may let the background through.
    return fMolecule->Transparency() == 0 ? Bounds() : UUBox(0, 0, 0, 0);
}

bool MMFilmPlayerVisual::HitTest(int32_t x, int32_t y) const {
    const UUBox box = Bounds();
    // Right and bottom edges are outside: a box from 10 to 20 is hit at x = 19 but not at x = 20.
    if (x < box.fLeft || x >= box.fRight || y < box.fTop || y >= box.fBottom) return false;
    if (fMolecule->Transparency() == 0) return true;
    const MMBitmapWithPixels* frame = fMolecule->Frame();
    if (frame == nullptr) return false;
    const UUBox& bounds = frame->fBounds;
    // The visual's box and the bitmap's bounds are separate values, so the point is tested again
    // before a pixel address is computed from it.
    if (x < bounds.fLeft || x >= bounds.fRight || y < bounds.fTop || y >= bounds.fBottom) return false;
    const uint8_t* pixel = frame->PixelAddress(x, y);
    // See-through pixels are index 0 in an 8-bit frame and a fourth byte of 255 in the deeper
    // ones, so there 255 means no hit.
    return frame->fBitsPerPixel == 8 ? pixel[0] != 0 : pixel[3] != 255;
}

void MMFilmPlayerVisual::DrawContent(MMSurface& surface) {
    const MMBitmapWithPixels* frame = fMolecule->Frame();
    if (frame == nullptr) return;
    MMDrawingSurfaceBlitRequest request;
    // 8-bit frames without a palette of their own take the application's.
    const MMPalette256* palette = fMolecule->FramePalette();
    request.fColorTable = palette != nullptr ? palette : CurrentSceneServices().ApplicationPalette();
    if (request.SetUpToBox(*frame, surface, Bounds())) request.Execute();
}

// --- Molecule --------------------------------------------------------------------------------

MMFilmPlayerMolecule::MMFilmPlayerMolecule(MMBaseScene* scene)
    : MMMolecule(scene), fThread(this, Stage()) {
    fVisual.Set(new (ALObjectAllocator.load(), 1) MMFilmPlayerVisual(this, kVisualLayer));
    // The player also works without a visual, which is why each later use of fVisual tests IsSet
    // first.
    if (fVisual.IsSet()) {
        fVisual->Show();
        if (MMEnclosure* enclosure = Enclosure()) enclosure->AddVisual(fVisual.Get());
    }
    fThread.Activate();
    scene->Register(this, MMBaseScene::kTick);
}

MMFilmPlayerMolecule::~MMFilmPlayerMolecule() {
    // Eject comes first, while the thread, the stage and the visual it uses are still there. The
    // visual leaves its enclosure at the end because it holds a plain pointer to this molecule.
    Eject();
    Scene()->UnregisterAll(this);
    fThread.StopIfScheduled();
    if (fVisual.IsSet() && fVisual->Enclosure() != nullptr) fVisual->Enclosure()->RemoveVisual(fVisual.Get());
}

int32_t MMFilmPlayerMolecule::Now() const { return Stage()->Now(); }

int32_t MMFilmPlayerMolecule::TrackStartFrame(int32_t track) const {
    // A track number out of range reads as not started. The answer can also be one of the marks
    // kDataComplete or kCut instead of a frame.
    return track >= 0 && track < TrackCount() ? fTracks[static_cast<size_t>(track)].fStartFrame : kNotStarted;
}

MMFilmSoundChannel* MMFilmPlayerMolecule::TrackChannel(int32_t track) const {
    return track >= 0 && track < TrackCount() ? fTracks[static_cast<size_t>(track)].fChannel.get() : nullptr;
}

MMFilmSoundSource* MMFilmPlayerMolecule::TrackSource(int32_t track) const {
    return track >= 0 && track < TrackCount() ? fTracks[static_cast<size_t>(track)].fSource.get() : nullptr;
}

void MMFilmPlayerMolecule::Load(const MMFilm& film) {
    // The old film goes before the new one is tried, so any early return below leaves the player
    // empty and not with the former film.
    if (fState != kEmpty) Eject();
    // A box from a damaged file could ask for gigabytes: a film is a part
    // of the stage, at most kMaxSide pixels a side.
    const UUBox box = film.Box();
    if (box.fRight - box.fLeft > kMaxSide || box.fBottom - box.fTop > kMaxSide) return;
    std::unique_ptr<MMFilmStream> stream = film.OpenStream();
    if (!stream) return;
    const int32_t trackCount = film.TrackCount();
    fTransparency = film.TransparencyMode();
    fBox = film.Box();
    fHasPalette = false;
    if (const MMPalette256* palette = film.Palette()) {
        // The palette is copied because the pointer leads into data of the film's loader.
        fPalette = *palette;
        fHasPalette = true;
    }
    fFrame = MMMakeBitmap(fBox, film.DepthCode(), ALObjectAllocator.load());
    if (!fFrame.IsSet()) return; // the stream goes with this scope
    fFrame->fTransferMode = fTransparency;
    std::fill_n(fFrame->fPixelBlock, int64_t{fFrame->fRowStride} * (fBox.fBottom - fBox.fTop), uint8_t{0});
    fTracks.clear();
    fLeadTime = 0;
    if (trackCount > 0) {
        fLeadTime = std::max(film.LeadTime(), 0);
        MMSoundManager* manager = Stage()->SoundManager();
        fTracks.resize(static_cast<size_t>(trackCount));
        for (int32_t t = 0; t < trackCount; ++t) {
            Track& track = fTracks[static_cast<size_t>(t)];
            track.fSource = film.MakeSoundSource(t);
            if (track.fSource && manager != nullptr) {
                // The channel keeps a plain pointer to the track's source, and its buffer length
                // is the film's lead time. Without a sound manager a track has a source but no
                // channel and stays silent.
                track.fChannel = std::make_unique<MMFilmSoundChannel>(manager, track.fSource.get(), fLeadTime);
                track.fChannel->SetClockStage(Stage());
            }
        }
    }
    fStream = std::move(stream);
    SetInput(&fStream->Input());
    SetFrame(fFrame->fPixelBlock, fBox, fFrame->fBitsPerPixel);
    ClearDamage();
    if (fVisual.IsSet()) {
        fVisual->SetBox(fBox);
        fVisual->SetVisibility(Visibility());
    }
    // The state changes only once stream, frame and tracks are all in place, since every state but
    // kEmpty makes Step read chunks.
    fState = kLoaded;
    fFilm = film;
    fFrameCounter = 0;
    fFrameMark = false;
    fDueTime = 0;
    fTimeFlags = 0;
    // The woken thread runs one ProcessFrame in the loaded state, which brings up the first
    // picture, and then sleeps until Play.
    fThread.WakeNow();
}

void MMFilmPlayerMolecule::LoadAndPlay(const MMFilm& film) {
    Load(film);
    Play();
}

void MMFilmPlayerMolecule::Play() {
    if (fState != kLoaded && fState != kPaused && fState != kEnded) return;
    // Rewind turns kEnded into kLoaded, so the test below sees a fresh start and not a resume.
    if (fState == kEnded) Rewind();
    const bool fromLoaded = fState == kLoaded;
    // Every channel the pause paused resumes, so that no pause count is left
    // behind on a track that had not started yet.
    ResumeChannels();
    for (Track& track : fTracks) {
        // Chunks read while the film was only loaded may already have given a track its start
        // frame or its end. ProcessFrame starts no channel outside kPlaying, so those channels are
        // started here.
        if ((track.fStartFrame >= 0 || track.fStartFrame == kDataComplete) && track.fChannel && fromLoaded) {
            track.fChannel->Replay(false);
        }
    }
    fState = kPlaying;
    fTimeFlags = fromLoaded ? kStartPending : kResumePending;
    fThread.WakeNow();
}

void MMFilmPlayerMolecule::Pause() {
    if (fState != kPlaying) return;
    fState = kPaused;
    // The flag is added, not assigned: if the start is still pending, ApplyTimeFlags gives start
    // and pause the same time, and no playing time counts as passed.
    fTimeFlags |= kPausePending;
    PauseChannels();
    fThread.SleepForever();
}

void MMFilmPlayerMolecule::Rewind() {
    // A loaded film is left alone, so RewindAndPlay on it is a plain Play.
    if (fState != kPlaying && fState != kPaused && fState != kEnded) return;
    fState = kLoaded;
    fFrameCounter = 0;
    fFrameMark = false;
    fDueTime = 0;
    ClearDamage();
    if (fStream) fStream->Input().SeekTo(0);
    // The pause is lifted before the channels stop, so no pause count is carried into the next
    // play. DropData then discards the kept bytes, which would otherwise sound ahead of the film's
    // beginning.
    ResumeChannels();
    for (Track& track : fTracks) {
        if (track.fChannel) track.fChannel->Stop();
        if (track.fSource) track.fSource->DropData();
        track.fStartFrame = kNotStarted;
    }
    fThread.WakeNow();
}

void MMFilmPlayerMolecule::RewindAndPlay() {
    Rewind();
    Play();
}

void MMFilmPlayerMolecule::Eject() {
    if (fState == kEmpty) return;
    fState = kEmpty;
    fTimeFlags = 0;
    fFilm = MMFilm();
    fThread.SleepForever();
    // The chunk reader's input points into fStream and its frame into fFrame, so both are detached
    // before either is freed.
    SetInput(nullptr);
    SetFrame(nullptr, UUBox(0, 0, 0, 0), 8);
    fStream.reset();
    if (fVisual.IsSet()) fVisual->Invalidate();
    fFrame.Delete();
    // Channels stop before fTracks is cleared, because they read from the sources that go with it.
    // The end and cue commands are not touched and serve the next film too.
    StopChannels();
    fTracks.clear();
    fChannelsPaused = false;
    if (fVisual.IsSet()) fVisual->Show();
}

// --- Commands --------------------------------------------------------------------------------

UUOwned<MMCommand> MMFilmPlayerMolecule::LoadCommand(const MMFilm& film) {
    return MakeClassCommand("Load film", Stage(), this, &MMFilmPlayerMolecule::Load, film);
}
UUOwned<MMCommand> MMFilmPlayerMolecule::LoadAndPlayCommand(const MMFilm& film) {
    return MakeClassCommand("Load & Play film", Stage(), this, &MMFilmPlayerMolecule::LoadAndPlay, film);
}
UUOwned<MMCommand> MMFilmPlayerMolecule::PlayCommand() {
    return MakeClassCommand("Play film", Stage(), this, &MMFilmPlayerMolecule::Play);
}
UUOwned<MMCommand> MMFilmPlayerMolecule::PauseCommand() {
    return MakeClassCommand("Pause film", Stage(), this, &MMFilmPlayerMolecule::Pause);
}
UUOwned<MMCommand> MMFilmPlayerMolecule::RewindCommand() {
    return MakeClassCommand("Rewind film", Stage(), this, &MMFilmPlayerMolecule::Rewind);
}
UUOwned<MMCommand> MMFilmPlayerMolecule::RewindAndPlayCommand() {
    return MakeClassCommand("Rewind & Play film", Stage(), this, &MMFilmPlayerMolecule::RewindAndPlay);
}
UUOwned<MMCommand> MMFilmPlayerMolecule::EjectCommand() {
    return MakeClassCommand("Eject film", Stage(), this, &MMFilmPlayerMolecule::Eject);
}

void MMFilmPlayerMolecule::SetEndCommand(UUOwned<MMCommand> command) { fEndCommand = command; }

void MMFilmPlayerMolecule::SetCueCommand(uint32_t cue, UUOwned<MMCommand> command) {
    // The cue number is the item's key: an identity, never an address.
    const void* key = reinterpret_cast<const void*>(static_cast<uintptr_t>(cue) + 1);
    // The added 1 keeps cue 0 from giving a null key: cue 0 has key 1 and cue 7 has key 8. A
    // number holds one command, so a second one replaces the first.
    if (fCueCommands.Find(key) != nullptr) {
        fCueCommands.Replace(key, command);
    } else {
        fCueCommands.Add(key, command);
    }
}

// --- Time and steps --------------------------------------------------------------------------

void MMFilmPlayerMolecule::ApplyTimeFlags() {
    if (fTimeFlags == 0) return;
    const int32_t now = Now();
    if ((fTimeFlags & kStartPending) != 0) fStartTime = now;
    if ((fTimeFlags & kPausePending) != 0) fPauseTime = now;
    // The start moves by the length of the pause, which keeps the wait that was left. With start
    // 1000, due time 2500 and a pause at 3000, 500 ms remain; resumed at 5000, the start becomes
    // 3000 and the frame is due at 5500.
    if ((fTimeFlags & kResumePending) != 0) fStartTime += now - fPauseTime;
    fTimeFlags = 0;
}

int32_t MMFilmPlayerMolecule::Step() {
    if (fState == kEmpty) return kUntilWoken;
    // In 64 bits: the due time comes from the film and may be any value.
    const int64_t now = Now();
    // Before the due time the thread just comes round again. While a time flag is pending
    // fStartTime is not yet valid, so the step goes on without waiting.
    if (fState == kPlaying && fTimeFlags == 0 && now < int64_t{fStartTime} + fDueTime) return 0;
    ProcessFrame();
    if (fState == kPlaying) {
        // The due time is the one the chunks just read have left. With start 1000, due time 500
        // and lead time 200, the tracks are cut once the clock is past 1700.
        if ((fTimeFlags & (kStartPending | kResumePending)) == 0 &&
            now > int64_t{fStartTime} + fDueTime + fLeadTime) {
            // Too far behind to keep the sound in step: the tracks stop for
            // the rest of the play, the pictures go on.
            for (Track& track : fTracks) {
                if (track.fStartFrame == kCut) continue;
                if (track.fChannel) track.fChannel->Stop();
                if (track.fSource) track.fSource->DropData();
                // While this mark stands SoundData passes over the track's chunks, and the loop
                // above does not stop it a second time.
                track.fStartFrame = kCut;
            }
        }
        return 0;
    }
    return kUntilWoken;
}

void MMFilmPlayerMolecule::ProcessFrame() {
    // A frame's time chunk only sets the mark; the counter moves at the next call, so it still
    // names the current frame when the tracks are compared with it below.
    if (fFrameMark) {
        fFrameMark = false;
        ++fFrameCounter;
    }
    // A chunk handler can change the state, and once the film is ejected there is no input left to
    // read.
    while (fState != kEmpty && ProcessChunk()) {
    }
    if (fState != kPlaying) return;
    for (Track& track : fTracks) {
        if (!track.fChannel) continue;
        // A track whose start field was 3 begins in the call where the counter is 3; the IsPlaying
        // test keeps it from being started over.
        if (track.fStartFrame == fFrameCounter && !track.fChannel->IsPlaying()) {
            track.fChannel->Replay(false);
        } else if (track.fStartFrame == kDataComplete) {
            // No more chunks will feed this track, so each frame moves on what its source still
            // holds. When the channel falls silent the track returns to kNotStarted and can take
            // another sound.
            track.fChannel->Feed();
            if (!track.fChannel->IsPlaying()) track.fStartFrame = kNotStarted;
        }
    }
}

void MMFilmPlayerMolecule::PostEndCommand() {
    if (fEndCommand.IsSet()) fEndCommand->Post();
}

// --- Chunks ----------------------------------------------------------------------------------

void MMFilmPlayerMolecule::SoundData(uint32_t length) {
    uint32_t n = 0;
    uint32_t trackNumber = 0;
    int32_t startField = 0;
    if (!ReadU32(n) || !ReadU32(trackNumber) || !ReadI32(startField)) return;
    // The length includes the header and must not be smaller than it, as the unsigned subtraction
    // would wrap.
    const uint32_t payload = length - kFilmSoundHeaderBytes;
    if (n > payload) {
        MarkDamaged();
        return;
    }
    // A track the film does not have is ignored.
    if (!IsTrack(trackNumber)) {
        Skip(payload);
        return;
    }
    Track& track = fTracks[trackNumber];
    // A track without a start frame takes data only if it is kNotStarted and the field names a
    // frame of 0 or more. Once it has one, the start fields of later chunks are ignored.
    if (track.fStartFrame < 0 && (startField < 0 || track.fStartFrame != kNotStarted)) {
        Skip(payload);
        return;
    }
    if (track.fStartFrame == kNotStarted) track.fStartFrame = startField;
    uint32_t left = n;
    while (left > 0) {
        const uint8_t* address = nullptr;
        // Peek may offer less than was asked, so the samples go out in pieces until n bytes are
        // used.
        const int32_t piece = Peek(address, left);
        if (piece <= 0) return;
        if (track.fSource) {
            track.fSource->SetData(address, piece);
            if (track.fChannel) track.fChannel->Feed();
            // ClearData saves the bytes the channel did not take, and must come before Consume,
            // after which the address may no longer hold this piece.
            track.fSource->ClearData();
        }
        Consume(piece);
        left -= static_cast<uint32_t>(piece);
    }
    // With a payload of 1000 bytes and n of 990, the last 10 are skipped so that reading goes on
    // at the next chunk.
    Skip(payload - n);
}

void MMFilmPlayerMolecule::SoundEnd(uint32_t trackNumber) {
    if (!IsTrack(trackNumber)) return;
    Track& track = fTracks[trackNumber];
    // The source reports its end only when its remaining bytes are delivered; the mark below hands
    // the feeding over from SoundData to ProcessFrame.
    if (track.fSource) track.fSource->MarkEnded();
    track.fStartFrame = kDataComplete;
}

void MMFilmPlayerMolecule::Cue(uint32_t cue) {
    // The same added 1 as in SetCueCommand, or the key would not be found.
    fCueCommands.PostFor(reinterpret_cast<const void*>(static_cast<uintptr_t>(cue) + 1));
}

void MMFilmPlayerMolecule::FrameTime(int32_t t) {
    fDueTime = t;
    fFrameMark = true;
}

// Moves the due time without marking a frame, so the frame counter that starts the tracks does not
// advance.
void MMFilmPlayerMolecule::TimeChunk(int32_t t) { fDueTime = t; }

void MMFilmPlayerMolecule::EndOfFilm() {
    // Only a playing film ends: a loaded one shows its first frame and waits
    // for Play, whose next step meets the end again.
    if (fState != kPlaying) return;
    fState = kEnded;
    StopChannels();
    for (Track& track : fTracks) track.fStartFrame = kNotStarted;
    // Posted last, so the film is already in kEnded with its channels stopped, and a Play from the
    // command rewinds it.
    PostEndCommand();
}

void MMFilmPlayerMolecule::PauseMark() {
    // A pause written into the film counts only while it plays; a film that is merely loaded reads
    // past it. Play resumes it just as after Pause.
    if (fState != kPlaying) return;
    fState = kPaused;
    fTimeFlags = kPausePending;
    PauseChannels();
    fThread.SleepForever();
}

void MMFilmPlayerMolecule::FrameChanged(const UUBox& box) {
    if (!fVisual.IsSet()) return;
    // The changed box is cut to the film's: in a film from 0 to 320, a change from 300 to 340
    // redraws 300 to 320, and one wholly outside redraws nothing.
    const UUBox part(std::max(box.fLeft, fBox.fLeft), std::max(box.fTop, fBox.fTop),
                     std::min(box.fRight, fBox.fRight), std::min(box.fBottom, fBox.fBottom));
    if (part.fLeft < part.fRight && part.fTop < part.fBottom) fVisual->InvalidatePart(part);
}

void MMFilmPlayerMolecule::StopChannels() {
    for (Track& track : fTracks) {
        if (track.fChannel) track.fChannel->Stop();
    }
}

void MMFilmPlayerMolecule::PauseChannels() {
    // The flag limits the player to one pause per channel, however often it is called, so that the
    // single ResumeOne in ResumeChannels balances it.
    if (fChannelsPaused) return;
    fChannelsPaused = true;
    for (Track& track : fTracks) {
        if (track.fChannel) track.fChannel->PauseOne();
    }
}

void MMFilmPlayerMolecule::ResumeChannels() {
    if (!fChannelsPaused) return;
    fChannelsPaused = false;
    for (Track& track : fTracks) {
        if (track.fChannel) track.fChannel->ResumeOne();
    }
}

void MMFilmPlayerMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    // With no film loaded a hide does not reach the visual, only the molecule; Load sets the
    // visual from Visibility() when a film arrives.
    if (fVisual.IsSet() && (visibility == MMVisual::kShown || fState != kEmpty)) fVisual->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}

} // namespace zibs
