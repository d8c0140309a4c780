#pragma once
// Animations: molecules whose picture layers and sound channels are driven by
// a small script, one table of a script resource file (MMScriptFile.h).
//
// - MMAnimationMolecule: a molecule with a number of picture layers (picture
//   visuals) and sound channels, an optional own enclosure that clips its
//   layers, a set of commands the script can post by key, a done command
//   posted when the script runs to its end and an optional click command.
// - MMAnimationThread: the lightweight thread (MMAbstractThread.h) of the
//   stage's scheduler that interprets the script frame by frame: it places
//   layers, changes their pictures, plays sounds, posts commands, jumps to
//   labels and repeats blocks of frames, sleeping between frames for their
//   duration in stage time. In realtime mode it keeps the script's cadence
//   on the stage clock, dropping frames when it is late; otherwise each frame
//   lasts its full duration from the moment it was shown.
// - MMAnchoredAnimationThread: adds a hotspot, a position and horizontal or
//   vertical mirroring of the whole animation around that position.
//
// Script rows: each row starts with a 16-bit tag (column 0) and carries its
// value from byte column 2 (see MMScriptedAnimationContext). The header rows
// (tags 0 to 4) are found by tag anywhere in the table; execution starts at
// the first frame marker (tag 5). A frame is a frame marker and the rows that
// follow it up to the next frame marker.
//
// Timing is in stage time (MMStageBase::Now). A frame of duration 0 or less
// holds until the animation is woken (WakeUp, Goto); while it holds, the
// thread counts as suspended: its timing and channels stop. The first
// after-tick after the timing starts moves the schedule by the time the first
// frame took to show.
//
// Sound rows play on the molecule's channels, made on the stage's sound
// manager; where the stage has none, the channels are null and sound rows
// play nothing (timing is unchanged).
//
// Threads: the stage thread only: the molecule is used by scenes and
// commands, the thread is stepped by the stage's scheduler pass.
//
// Ownership: the molecule owns its thread, script table, layer visuals,
// sound channels, command set, done command, click interpreter and own
// enclosure visual (which owns its child enclosure). The thread keeps a
// plain pointer back to the molecule that bound it.

#include "engine/MMPictureHandle.h"
#include "engine/MMScriptFile.h"
#include "engine/MMMolecule.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMTaskName.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMAnimationMolecule;
class MMBaseScene;
class MMCursor;
class MMEnclosure;
class MMGenericSoundChannel;
class MMSingleEventInterpreter;
class MMStageBase;

// When an animation holds the pictures and sounds its frames name.
class MMAnimationResourceUsage {
public:
    enum : int32_t {
        // Held for the molecule's whole life, loaded by the next scene load.
        kHoldForLife = 1,
        // Held for the molecule's whole life and loaded at once.
        kHoldAndLoadForLife = 2,
        // Held and loaded while the thread runs; released when it finishes,
        // is stopped or sleeps without end.
        kHoldWhileRunning = 3,
        // Any other value never holds them.
    };
};

// The layout of animation script rows.
class MMScriptedAnimationContext {
public:
    // Column of the tag and of the row's value, in bytes.
    static constexpr int32_t kTagColumn = 0;
    static constexpr int32_t kValueColumn = 2;

    enum Tag : int16_t {
        kTagName = 0,           // text: the thread's trace name
        kTagLayerCount = 1,     // int16
        kTagChannelCount = 2,   // int16
        kTagRealtime = 3,       // int16: realtime timing when not 0
        kTagEnclosureLayer = 4, // int16: layer of the own enclosure visual
        kTagFrame = 5,          // label, duration, repeat frames, repeat times
        kTagPlaceLayer = 6,     // layer, depth, x, y
        kTagPicture = 7,        // int32 picture identifier
        kTagSelectChannel = 8,  // channel, only-if-playing, loop, (not read)
        kTagSound = 9,          // int32 sound identifier
        kTagPostCommand = 10,   // int16 command key
        kTagGoto = 11,          // int16 label
        kTagGotoIfIdle = 12,    // channel, label
        kTagNoCatchUp = 13,     // int16 flag
        kTagReserved = 14,      // four int16, ignored
        kTagEnclosureBox = 15,  // box of the own enclosure visual
    };

    // The label that Goto takes as "the end of the script".
    static constexpr int32_t kEndLabel = -1;
    // The label at which showing a stopped animation starts it.
    static constexpr int32_t kStartLabel = 1;
};

// The thread that plays an animation's script.
class MMAnimationThread : public MMLightweightThread,
                          public MMAnimationResourceUsage,
                          public MMScriptedAnimationContext {
public:
    static constexpr int32_t kOrder = 100;
    // nextDue of a frame that holds until the animation is woken.
    static constexpr int32_t kHold = 0x7FFFFFFF;

    enum TimingState : int32_t {
        kTimingStopped = 0,
        kTimingStarted = 1, // waiting for the first after-tick
        kTimingRunning = 2,
    };

    // Named "some animation thread" until a script names it; ordering value
    // 100; not bound to a molecule.
    explicit MMAnimationThread(MMStageBase* stage);
    // Releases the frames' pictures and sounds when they are held.
    ~MMAnimationThread() override;

    // The thread went to sleep without end: timing stops, every channel
    // stops, and resources held only while running are released.
    void Suspended() override;
    // The thread was woken from such a sleep: resources held only while
    // running are held (and loaded) again.
    void Resumed() override;
    // One step: runs the frames that are due, then sleeps until the next one
    // is; at the end of the script (or when terminated) hides every layer,
    // stops every channel and leaves the scheduler.
    bool StepBody() override;

    // Attaches the thread to the molecule and its script: realtime flag,
    // trace name, the first frame; holds the resources for the molecule's
    // resource usage 1 or 2.
    virtual void Bind(MMAnimationMolecule* molecule);
    // A new layer visual: a picture visual at (0, 0) without picture at the
    // depth.
    virtual UUOwned<MMPictureVisual> MakeLayerVisual(int32_t index, int32_t depth);
    // The next frame to run: the first frame marker with the label, the end
    // of the script for -1 or an unknown label. Ends a repeat block.
    virtual void Goto(int32_t label);
    // After-tick: the first after-tick after the timing started moves the
    // schedule by the time the first frame took to show.
    virtual void SyncAfterTick();
    // Moves every layer and the own enclosure by (point - anchor); anchor =
    // point.
    virtual void SetAnchor(const UUPoint& point);
    // Changes the depth of every layer and of the own enclosure by
    // (n - base layer); base layer = n.
    virtual void SetBaseLayer(int32_t n);

    // Runs one frame's rows and its timing; true asks for the next frame at
    // once (a realtime frame that is already too late to be shown).
    virtual bool RunFrame();
    // Executes the row at pc by its tag.
    virtual void ExecuteRow();

    // The row kinds (tags 5 to 15).
    virtual void FrameMarker(int32_t label, int32_t duration, int32_t repeatFrames, int32_t repeatTimes);
    virtual void PlaceLayer(int32_t layer, int32_t depth, const UUPoint& point);
    virtual void SetLayerPicture(const MMPictureHandle& picture);
    virtual void SelectChannel(int32_t channel, bool onlyIfPlaying, bool loop, int32_t unused);
    virtual void PlaySound(int32_t soundId);
    virtual void PostCommand(int32_t key);
    // Posts the molecule's done command when it has one.
    virtual void PostDoneCommand();
    // Sets noCatchUp when the flag is set (never clears it).
    virtual void SetNoCatchUp(bool flag);
    virtual void GotoLabel(int32_t label);
    virtual void GotoIfIdle(int32_t channel, int32_t label);
    virtual bool Reserved(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void SetEnclosureBox(const UUBox& box);

    // Timing: started at now, waiting for the first after-tick.
    virtual void StartTiming();
    // Timing stopped; returns the old state.
    virtual int32_t StopTiming();
    // Acquires one use of the picture of every tag-7 row and of the sound of
    // every tag-9 row; with load, the resource collections load them now
    // (the result of that load is returned). Nothing when already held.
    virtual bool HoldResources(bool load);
    // Gives back the uses HoldResources took; nothing when none are held.
    virtual void ReleaseResources();

    // --- state, for the molecule and for tests

    int32_t PC() const { return fPC; }
    int32_t FrameDuration() const { return fFrameDuration; }
    bool IsRealtime() const { return fRealtime; }
    int32_t TimingState() const { return fTimingState; }
    int32_t NextDue() const { return fNextDue; }
    int32_t Lateness() const { return fLateness; }
    bool IsRepeating() const { return fRepeating; }
    bool ResourcesHeld() const { return fResourcesHeld; }
    const UUPoint& Anchor() const { return fAnchor; }
    int32_t BaseLayer() const { return fBaseLayer; }
    MMAnimationMolecule* Molecule() const { return fMolecule; }
    // The trace name: "some animation thread" until the script names it.
    const char* ThreadName() const { return Name().Text(); }

protected:
    // The stage time.
    int32_t Now() const;
    // The tag of a row.
    int16_t TagAt(int32_t row) const;
    int32_t RowCount() const;
    // The molecule's layer visual i, or null.
    MMPictureVisual* Layer(int32_t i) const;
    // The molecule's sound channel i, or null (no such channel, or the stage
    // has no sound manager).
    MMGenericSoundChannel* Channel(int32_t i) const;
    bool IsChannelPlaying(int32_t i) const;
    void HideAllLayers();
    void StopAllChannels();
    // The end of the animation: timing stops, layers hidden, channels
    // stopped, the done command posted when the script ended, resources held
    // while running released. Returns false (the thread leaves).
    bool End(bool scriptEnded);
    // Clears the repeat block.
    void ClearRepeat();

    int32_t fPC = -1;
    int32_t fCurrentLayer = -1;
    int32_t fCurrentChannel = -1;
    bool fLoopSound = false;
    int32_t fFrameDuration = 0;
    bool fRealtime = false;
    bool fNoCatchUp = false;
    int32_t fTimingState = kTimingStopped;
    int32_t fTimingStart = 0;
    int32_t fNextDue = 0;
    int32_t fLateness = 0;
    bool fRepeating = false;
    int32_t fRepeatStart = -1;
    int32_t fRepeatFrames = 0;
    int32_t fRepeatCounter = 0;
    int32_t fRepeatTimes = 0;
    bool fResourcesHeld = false;
    MMAnimationMolecule* fMolecule = nullptr; // not owned
    const MMScriptTable* fScript = nullptr;   // the molecule's
    UUPoint fAnchor{0, 0};
    int32_t fBaseLayer = 0;
};

// An animation thread that places the animation around a position by a
// hotspot and can mirror it horizontally or vertically.
class MMAnchoredAnimationThread : public MMAnimationThread {
public:
    explicit MMAnchoredAnimationThread(MMStageBase* stage);
    ~MMAnchoredAnimationThread() override;

    // As the base, and records every layer's position as its base position.
    void Bind(MMAnimationMolecule* molecule) override;
    // Places the layer at position + (point - hotspot), mirrored as set.
    void PlaceLayer(int32_t layer, int32_t depth, const UUPoint& point) override;
    // A mirrored layer keeps its far edge when its picture changes size.
    void SetLayerPicture(const MMPictureHandle& picture) override;

    // Stores both; moves the animation to the new anchor.
    virtual void SetHotspotAndPosition(const UUPoint& hotspot, const UUPoint& position);
    // Mirrors the animation: moves the anchor and places every layer again
    // at its mirrored place, setting the layer visuals' mirror flags.
    virtual void SetFlip(bool horizontal, bool vertical);
    // Moves the anchor to the point; the position follows.
    void SetPosition(const UUPoint& point);

    const UUPoint& Hotspot() const { return fHotspot; }
    const UUPoint& Position() const { return fPosition; }
    bool FlipHorizontal() const { return fFlipHorizontal; }
    bool FlipVertical() const { return fFlipVertical; }

private:
    // position + (flipH ? hotspot.x : -hotspot.x, flipV ? hotspot.y : -hotspot.y).
    UUPoint AnchorFromPosition() const;
    // (point - hotspot), mirrored by the flags around the layer's picture.
    UUPoint Mirrored(int32_t layer, const UUPoint& point) const;

    UUPoint fHotspot{0, 0};
    UUPoint fPosition{0, 0};
    UUGrowableArray<UUPoint> fBasePositions;
    bool fFlipHorizontal = false;
    bool fFlipVertical = false;
};

// A molecule played by an animation thread.
class MMAnimationMolecule : public MMMolecule,
                            public MMAnimationResourceUsage,
                            public MMScriptedAnimationContext {
public:
    // Loads the script; takes the thread or makes an MMAnimationThread on the
    // stage; makes the own enclosure (when the script has a tag-15 row), the
    // layers and the sound channels (none without a sound manager); binds the
    // thread; places every layer hidden; registers for the after-tick.
    MMAnimationMolecule(MMBaseScene* scene, int32_t scriptId, int32_t resourceUsage,
                        UUOwned<MMAnimationThread> thread);
    // Stops the thread and deletes it, takes the visuals out of their
    // enclosures and frees the rest.
    ~MMAnimationMolecule() override;

    // The thread's schedule follows the first after-tick after a start.
    void AfterTick() override;
    // The layer visual's visibility.
    virtual void SetLayerVisibility(int32_t layer, MMVisual::Visibility visibility);

    // Plays from the label (-1: ends at the next step), waking or activating
    // the thread.
    void Goto(int32_t label);
    // Stops a running animation first (without its done command), then Goto.
    void InterruptGoto(int32_t label);
    // Stops the animation (without its done command).
    void Stop();
    // The thread sleeps until woken.
    void Sleep();
    void WakeUp();
    bool IsRunning() const;
    bool IsAsleep() const;

    // Moves the animation to the anchor (delta taken as a point).
    void SetOffset(const UUDelta& delta);
    UUPoint Anchor() const;
    // Changes the base layer of every layer.
    void SetLayerOffset(int32_t n);
    int32_t LayerOffset() const;

    // Layer visuals and sound channels; null outside the range (and every
    // channel null when the stage has no sound manager).
    MMPictureVisual* Visual(int32_t i) const;
    int32_t LayerCount() const { return fLayers.Count(); }
    void ShowLayer(int32_t i);
    void HideLayer(int32_t i);
    MMVisual::Visibility LayerVisibility(int32_t i) const;
    MMGenericSoundChannel* Channel(int32_t i) const;
    int32_t ChannelCount() const { return fChannels.Count(); }

    // With a command: replaces the key's command or adds it; with an empty
    // owner: removes the key's command.
    void SetCommand(int32_t key, UUOwned<MMCommand> command);
    MMCommand* FindCommand(int32_t key) const;
    // Keeps the command for the molecule's life (a command that other
    // commands of the molecule refer to), deleting the one kept before.
    void AdoptCommand(UUOwned<MMCommand> command) { fAdoptedCommand = command; }
    MMCommand* AdoptedCommand() const { return fAdoptedCommand.Get(); }
    // Posted when the script runs to its end.
    void SetDoneCommand(UUOwned<MMCommand> command);
    MMCommand* DoneCommand() const { return fDoneCommand.Get(); }
    // A click on any layer posts the command (none: no click interpreter).
    void SetClickCommand(UUOwned<MMCommand> command);
    void SetClickCursor(MMCursor* cursor);
    MMSingleEventInterpreter* ClickInterpreter() const { return fClickInterpreter.Get(); }

    int32_t ResourceUsage() const { return fResourceUsage; }
    const char* ThreadName() const;
    MMAnimationThread* Thread() const { return fThread.Get(); }
    const MMScriptTable& Script() const { return fScript; }
    MMEnclosureVisual* EnclosureVisual() const { return fEnclosureVisual.Get(); }
    // Where the layers are placed: the own child enclosure, else the
    // molecule's enclosure.
    MMEnclosure* LayerEnclosure() const;

    // Command makers (empty when memory runs out). Goto, InterruptGoto,
    // Stop, Sleep and WakeUp run just before the thread in the same pass.
    UUOwned<MMCommand> MakeGotoCommand(int32_t label);
    UUOwned<MMCommand> MakeInterruptGotoCommand(int32_t label);
    UUOwned<MMCommand> MakeStopCommand();
    UUOwned<MMCommand> MakeSleepCommand();
    UUOwned<MMCommand> MakeWakeUpCommand();
    UUOwned<MMCommand> MakeSetOffsetCommand(int32_t dx, int32_t dy);
    UUOwned<MMCommand> MakeSetLayerOffsetCommand(int32_t n);

protected:
    // Stores the visibility; showing a stopped animation starts it at label
    // 1, hiding stops it and gives back the mouse.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // The command set's key of a script key.
    static const void* CommandKey(int32_t key);
    // The thread's ordering value + 1, so that a command runs just before the
    // thread in the same pass.
    int16_t CommandOrder() const;
    // The command with that ordering value.
    UUOwned<MMCommand> BeforeThread(UUOwned<MMCommand> command) const;

    UUOwned<MMAnimationThread> fThread;
    MMScriptTable fScript;
    int32_t fResourceUsage;
    UUGrowableArray<UUOwned<MMPictureVisual>> fLayers;
    UUGrowableArray<UUOwned<MMGenericSoundChannel>> fChannels;
    MMCommandSet fCommands;
    UUOwned<MMCommand> fDoneCommand;
    UUOwned<MMCommand> fAdoptedCommand;
    UUOwned<MMSingleEventInterpreter> fClickInterpreter;
    UUOwned<MMEnclosureVisual> fEnclosureVisual;
};
