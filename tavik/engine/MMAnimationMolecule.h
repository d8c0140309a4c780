#pragma once
// MMAnimationMolecule: a molecule that plays a scripted animation, a table of
// a script file (MMScriptTable) whose rows say which picture each of its
// visual layers shows, where, and for how long, with labels to start at,
// jumps, cues and an end.
//
// The script's rows and the checks a script must pass are in
// MMAnimationScript.h; a script that fails them is refused (no layers, no
// labels, it never plays).
//
// Playing: the molecule's lightweight thread "Animation Thread" runs on the
// current stage's scheduler (EngineStage::Current), which the application
// passes once per tick. Each step runs the rows that are due and sleeps until
// the next frame is. In mode kAnimationPaced a frame lasts its full duration
// from the step that showed it; in mode kAnimationRealtime the frames keep
// the script's cadence on the engine clock, so a late tick skips the frames
// whose time has passed (their cues are still posted, in order), and an
// animation that falls more than a second behind starts its timing afresh.
//
// Threads: the main loop's thread. Ownership: the molecule owns its thread,
// its layer visuals, its end command and its cue commands; posted clones of
// the commands run in later scheduler steps and must only name objects that
// outlive them. The thread keeps a plain pointer back to the molecule.

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMAnimationScript.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMShortBox.h"
#include "tavik/engine/MMVisual.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

enum MMAnimationMode : int16_t {
    kAnimationPaced = 0,
    kAnimationRealtime = 1,
};

// One visual layer of an animation: a picture at the animation's position
// moved by the frame's offset.
class MMAnimationLayer : public MMPictureVisual {
public:
    // Shows the first frame (picture -1: none, the layer hidden).
    MMAnimationLayer(int16_t layer, int32_t firstPicture, MMShortPoint firstOffset, MMShortPoint origin);

    // Shows a frame: the picture (-1 hides the layer) at the offset.
    void ShowFrame(int32_t pictureID, MMShortPoint offset);
    // Shows the layer's first frame again.
    void ShowFirstFrame() { ShowFrame(fFirstPicture, fFirstOffset); }
    // Moves the layer with the animation's position.
    void SetOrigin(MMShortPoint origin);

    int32_t PictureID() const { return fPictureID; }
    MMShortPoint Offset() const { return fOffset; }

private:
    MMShortPoint Place() const;

    int32_t fFirstPicture;
    MMShortPoint fFirstOffset;
    int32_t fPictureID;
    MMShortPoint fOffset;
    MMShortPoint fOrigin;
};

class MMAnimationMolecule : public MMMolecule {
public:
    // Reads and checks the script of the 16-bit script reference (top two
    // bits: the script file, low 14 bits: the entry). Stopped; the layers
    // show their first frames at (0, 0) on layers 0 up.
    MMAnimationMolecule(int32_t animationID, MMAnimationMode mode);
    ~MMAnimationMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    // Starts, or restarts, the animation after label n; its first rows run at
    // the thread's next step. False (nothing changes) when there is no such
    // label.
    bool StartAt(int16_t label);
    bool HasLabel(int16_t label) const;
    // Stops where it is: the layers keep their frames, no end command.
    void Stop();
    bool IsPlaying() const;

    // The command posted each time the animation ends (an end row or the
    // last row run); owned. Empty: none.
    void SetEndCommand(UUOwned<MMCommand> command);
    // The command posted when the animation reaches the cue; owned, replacing
    // one bound before. Empty: the cue posts nothing.
    void SetCommand(int16_t cue, UUOwned<MMCommand> command);

    // Moves every layer with the animation's position.
    void SetPosition(MMShortPoint point);
    MMShortPoint Position() const { return fPosition; }
    // Moves every layer's visual layer by the change.
    void SetLayer(int16_t layer);
    int16_t Layer() const { return fLayer; }

    // The thread's ordering value in the scheduler.
    void SetOrder(int16_t value);
    int32_t Order() const;

    int16_t LayerCount() const { return static_cast<int16_t>(fLayers.size()); }
    // Layer i's visual; null outside 0 to LayerCount() - 1.
    MMAnimationLayer* LayerVisual(int32_t i) const;
    // Whether the script was read and passed its checks.
    bool IsValid() const { return fValid; }
    MMAnimationMode Mode() const { return fMode; }

private:
    class Thread;

    bool ReadScript(int32_t animationID);
    // The thread's step: runs the rows that are due; false once the
    // animation ended.
    bool Advance();
    void Ended();

    MMAnimationMode fMode;
    bool fValid = false;
    std::vector<AnimationRow> fRows;
    std::vector<std::unique_ptr<MMAnimationLayer>> fLayers;
    std::unique_ptr<Thread> fThread;
    UUOwned<MMCommand> fEndCommand;
    MMCommandSet fCueCommands;
    MMShortPoint fPosition{0, 0};
    int16_t fLayer = 0;
    int32_t fPC = 0;
    int32_t fDue = 0;
};

} // namespace tavik
