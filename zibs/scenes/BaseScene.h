#pragma once
// BaseScene: the full scene of edition Zibs that every full-screen scene of
// the edition derives from (intro, credits, design, pick-a-project,
// preview). It adds to the engine scene:
//
// - a builder that turns a scene leaf into molecules: pictures, buttons,
//   hot spots, pop-ups, animated buttons, animations and text labels;
// - scene events: each item carries an event code and a value; pressing it
//   runs the scene's handler with them, at once (MakeEventCommand) or one
//   step of the scene's own timer thread later (MakeButtonEventCommand);
// - a stack of full-screen input blockers (event 61 pushes one);
// - quitting (event 6, Ctrl+Q), switching to another scene by number, and
//   an optional palette change once the scene has started.
//
// Subclasses override HandleEvent and call the builder with their leaves.
//
// Arrays returned by the builder hold n + 1 pointers, the last null; they
// belong to the caller, who frees them with FreeButtons and its siblings
// (the items themselves belong to the scene unless freed with deletion).
//
// Threads: the stage thread only; the timer and palette threads are
// lightweight threads stepped by the stage's scheduler. The pending event is
// one slot: a second deferred event before the timer's next step replaces
// the first.
// Ownership: the stage owns the scene; the scene owns every object it
// makes (timer threads, blocker, proxy, palette background, the handed-over
// mouse molecule) and frees it at Stop or destruction.

#include "engine/MMAnimation.h"
#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "engine/MMVisual.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/ScriptText.h"
#include "zibs/scenes/BaseButton.h"

#include <cstdint>

class MMCursor;
class MMRichTextProxyMolecule;

namespace zibs {

class BaseScene;

// A point text with a label number by which its scene finds it.
class StaticTextVisual : public MMPointTextVisual {
public:
    StaticTextVisual(const UUPoint& anchor, const char* text, int16_t labelNumber, int32_t layer = 0)
        : MMPointTextVisual(anchor, text, layer), fLabelNumber(labelNumber) {}
    ~StaticTextVisual() override;
    int16_t LabelNumber() const { return fLabelNumber; }

private:
    int16_t fLabelNumber;
};

// The scene's timer ("Base Scene Timer"): delivers a deferred button event
// in its first running step after the event was recorded.
class BSceneThread : public MMLightweightThread {
public:
    explicit BSceneThread(BaseScene* scene);
    bool StepBody() override;

private:
    BaseScene* fScene; // not owned; owns this thread
};

// One-shot thread of the palette change: applies the scene's palette
// picture in its second running step.
class PaletteChangeTimer : public MMLightweightThread {
public:
    explicit PaletteChangeTimer(BaseScene* scene);
    bool StepBody() override;

private:
    BaseScene* fScene; // not owned; owns this thread
    bool fFirstStep = true;
};

// The font cache the scenes' text labels share (stage thread).
FontCache& SceneFontCache();
// A new text label of a text leaf (not yet in a molecule or an enclosure);
// null when it cannot be made. A font that cannot be had leaves the label
// in the engine's default style, without a layer.
StaticTextVisual* MakeStaticTextVisual(ScriptedLeafID textLeaf);
// The text labels of a leaf's list under the tag, in row order.
CaptionList MakeCaptionList(const TypedLeaf& leaf, int16_t tag);
// The labelled copy of a picture (push buttons): the picture on white with
// the label in black centred on it, kept in the program's generated-picture
// collection. Each (picture, label) is drawn once and reused, so rebuilding
// buttons never fills the collection. The picture itself when it does not
// exist, the label is empty, or any step fails.
int32_t MakeLabelledPicture(int32_t pictureId, const char* label);
// Frees every labelled copy (before the generated-picture collection goes).
void ClearLabelledPictures();

class BaseScene : public MMScene {
public:
    // The input blocker's and the palette background's layer, and the box
    // they cover.
    static constexpr int32_t kOverlayLayer = 20099;
    static constexpr UUBox kFullSceneBox = UUBox(0, 0, 640, 480);
    // The ordering values scenes pass: the design scene's, the others'.
    static constexpr int16_t kDesignThreadOrder = 29999;
    static constexpr int16_t kSceneThreadOrder = 200;
    // The largest row count of a scene leaf's list.
    static constexpr int32_t kMaxListRows = 32766;

    BaseScene(MMStage* stage, int16_t threadOrder);
    // Pops every blocker level, ends the timer thread and deletes the
    // handed-over mouse molecule.
    ~BaseScene() override;

    // --- Scene life
    // The timer thread, the proxy when the scene uses one, the palette
    // change when a palette picture is set. Subclasses build after it.
    void Start() override;
    // Palette change, proxy, blocker, timer thread and handed-over mouse
    // molecule go; then the engine scene's Stop.
    void Stop() override;
    // Character 10 is swallowed; Ctrl+Q asks ConfirmQuit and quits when
    // allowed (handled either way); other keys go to the engine scene.
    bool KeyDown(uint32_t key) override;
    bool HandleKey(uint32_t key) { return KeyDown(key); }

    // --- Events
    // 6 quits, 61 pushes the input blocker; other codes do nothing.
    virtual void HandleEvent(EventEnum event, int32_t value);
    // False here; a scene that edits text answers true.
    virtual bool UsesRichTextProxy() const { return false; }
    // Switches the stage to its scene of that number, under a wait cursor.
    virtual void GoToScene(int32_t sceneNumber);

    // "event command": runs HandleEvent (event, value) when it runs.
    UUOwned<MMCommand> MakeEventCommand(EventEnum event, int32_t value);
    // "Button event command": records (event, value) for the timer thread.
    UUOwned<MMCommand> MakeButtonEventCommand(EventEnum event, int32_t value);
    // Records the pending event; the timer delivers it on its next step.
    void PostButtonEvent(EventEnum event, int32_t value);
    EventEnum PendingEvent() const { return fPendingEvent; }
    int32_t PendingValue() const { return fPendingValue; }

    // Pushes (true) or pops (false) the full-screen input blocker.
    void PushMouseOverlay(bool push);
    int16_t GetOverlayDepth() const { return fOverlayDepth; }
    MMMouseVisualMolecule* Overlay() const { return fOverlay; }

    // Posts a copy of the stage's quit command.
    void Quit();
    // The palette picture's colour table becomes the stage's palette.
    void ApplyPalette();
    // The picture applied after Start; -1 none. Set before Start.
    void SetPalettePicture(int32_t pictureId) { fPalettePicture = pictureId; }
    int32_t PalettePicture() const { return fPalettePicture; }
    // A mouse molecule the scene deletes at Stop and destruction.
    void SetOwnedMouseMolecule(UUOwned<MMMouseVisualMolecule> molecule);

    // The stage's cursor of the identifier on the edition's stage; the
    // stage's arrow otherwise.
    MMCursor* CursorById(int32_t cursorId);

    // --- Building from leaves
    // Builds the pictures (tag 0), selected items (tag 2), animations (tag
    // 5) and text molecules (tag 1) of the scene leaf; any out array may be
    // null. False at the first failure (what was built stays).
    bool BuildFromLeaf(ScriptedLeafID sceneLeaf, BaseButton*** molecules, MMPictureMolecule*** pictures,
                       MMAnimationMolecule*** animations, MMVisualMolecule*** texts);

    MMPictureMolecule* MakePicture(ScriptedLeafID pictureLeaf);
    BaseButton* MakeSelected(ScriptedLeafID selectorLeaf);
    MMAnimationMolecule* MakeAnimation(ScriptedLeafID animationLeaf);
    MMVisualMolecule* MakeVisualMolecule(ScriptedLeafID textLeaf);
    // A new text label, not yet in a molecule; null on failure.
    StaticTextVisual* MakeStaticText(ScriptedLeafID textLeaf) { return MakeStaticTextVisual(textLeaf); }
    // The items of a selector (null when the leaf cannot be built).
    BaseButton* MakeButton(ScriptedLeafID leaf);
    BaseButton* MakeShiftHotSpot(ScriptedLeafID leaf);
    BaseButton* MakeTwoPictureHotSpot(ScriptedLeafID leaf);
    BaseButton* MakePopUp(ScriptedLeafID leaf);
    BaseButton* MakeAnimatedButton(ScriptedLeafID leaf);

    // Walk the array to its null entry; with the flag, delete every element
    // (buttons by their kind, kinds above 4 skipped) and the array, and
    // clear the caller's pointer.
    static void FreeButtons(BaseButton*** array, bool deleteThem);
    static void FreePictures(MMPictureMolecule*** array, bool deleteThem);
    static void FreeAnimations(MMAnimationMolecule*** array, bool deleteThem);
    static void FreeVisuals(MMVisualMolecule*** array, bool deleteThem);

    // The n-th button (from 0; negative counts as 0) with that event and
    // value; null when there are fewer.
    static BaseButton* FindMolecule(BaseButton** array, EventEnum event, int32_t value, int32_t n);
    static int32_t CountMolecules(BaseButton** array, EventEnum event, int32_t value);
    // FindMolecule, then hides (true) or shows its part.
    static BaseButton* FindMoleculePart(BaseButton** array, EventEnum event, int32_t value, bool hide, int32_t n);
    // The first text molecule whose visual is a label of that number.
    static MMVisualMolecule* FindTextVisual(MMVisualMolecule** array, int16_t labelNumber);

    // For the timer thread.
    void DeliverPendingEvent();
    int16_t ThreadOrder() const { return fThreadOrder; }
    BSceneThread* TimerThread() const { return fTimerThread.Get(); }
    PaletteChangeTimer* PaletteTimer() const { return fPaletteTimer.Get(); }
    MMVisualMolecule* Background() const { return fBackground; }
    MMRichTextProxyMolecule* RichTextProxy() const { return fRichTextProxy; }

private:
    void EndPaletteChange();
    void EndTimerThread();
    void DeleteOverlay();

    EventEnum fPendingEvent = kNoEvent;
    int32_t fPendingValue = -1;
    int16_t fThreadOrder;
    MMRichTextProxyMolecule* fRichTextProxy = nullptr; // owned
    MMMouseVisualMolecule* fOverlay = nullptr;         // owned
    int16_t fOverlayDepth = 0;
    UUOwned<BSceneThread> fTimerThread;
    int32_t fPalettePicture = -1;
    MMVisualMolecule* fBackground = nullptr; // a molecule of the scene
    UUOwned<PaletteChangeTimer> fPaletteTimer;
    UUOwned<MMMouseVisualMolecule> fOwnedMouseMolecule;
};

} // namespace zibs
