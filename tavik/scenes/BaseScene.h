#pragma once
// BaseScene: the scene class of edition Tavik that its full-screen scenes
// derive from (title, design, preview, credits), on the first-generation
// engine. It adds to the engine scene:
//
// - a builder that turns a scene leaf (ScriptLeaf.h) into molecules:
//   pictures, buttons, hot spots, pop-ups, animated and click-and-hold
//   buttons, animations and text labels; every builder adds what it made to
//   the scene;
// - scene events: each item carries an event code and a value; pressing it
//   runs the scene's handler with them, at once (MakeEventCommand, ordering
//   value 30000) or one step of the scene's own thread later
//   (MakeButtonEventCommand). The scene is itself that thread ("Scene Button
//   Handler thread"): activated by the constructor, terminated by the
//   destructor, so it stays scheduled for the scene's whole life;
// - a stack of full-screen input blockers (event 60 pushes one);
// - a panel: items built from another scene leaf shown over the scene with
//   a full-screen click catcher that sends event 0, value -1;
// - quitting (event 6, Ctrl+Q) through the application's quit command,
//   switching to another scene by number, and an optional palette change
//   once the scene has started.
//
// Subclasses override HandleEvent and build their contents in Build (which
// the engine scene's Start calls), with BuildFromLeaf and their own
// molecules.
//
// Arrays returned by the builder hold n + 1 pointers, the last null; they
// belong to the caller, who frees them with FreeButtons and its siblings.
// The items belong to the scene until freed: freeing takes each one out of
// the scene; with deletion they and the array go, without it the caller
// owns them from then on.
//
// Threads: the main loop's thread; the scene's thread and the palette timer
// are lightweight threads of the current EngineStage's scheduler. The
// pending event is one slot: a second deferred event before the thread's
// next step replaces the first.
// Ownership: the application owns its scenes; the scene owns every molecule
// it adds and the blocker, panel catcher and palette timer.

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMAnimationMolecule.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/MMStaticPicture.h"
#include "tavik/scenes/BaseButton.h"
#include "tavik/scenes/SceneMolecules.h"
#include "tavik/scenes/ScriptLeaf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class BaseScene;
class MMCursorHandle;

using EventEnum = int32_t;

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

// A new text label of a text leaf (not yet in a molecule or an enclosure);
// null when it cannot be made. A font that cannot be had leaves the label
// without a style and layer (it draws nothing).
std::unique_ptr<StaticTextVisual> MakeStaticTextVisual(ScriptedLeafID textLeaf);
// The text labels of a leaf's list under the tag, in row order.
CaptionList MakeCaptionList(const TypedLeaf& leaf, int16_t tag);

// The labelled copy of a push button's picture: the picture on palette
// entry 11 with the label in entry 10 centred on it, registered with the
// program's generated pictures (SceneServices). Each (picture, label) is
// drawn once and reused. The picture itself when it does not exist, the
// label is empty, the program keeps no generated pictures or any step
// fails.
int32_t MakeLabelledPicture(int32_t pictureId, const std::string& label);
// Forgets the labelled copies (when the program's generated pictures go).
void ClearLabelledPictures();

class BaseScene : public MMScene, public MMLightweightThread {
public:
    static constexpr EventEnum kNoEvent = 0;
    static constexpr EventEnum kPanelEvent = 0;
    static constexpr EventEnum kQuitEvent = 6;
    static constexpr EventEnum kPushInputBlockerEvent = 60;
    // The input blocker's, panel catcher's and palette background's layer,
    // and the box they cover.
    static constexpr int32_t kOverlayLayer = 20099;
    static constexpr MMShortBox kFullScreenBox{0, 0, 640, 480};
    // The palette entry of the background shown while the palette changes.
    static constexpr uint8_t kBackgroundColor = 10;
    // The ordering values scenes pass: the design scene's, the others'.
    static constexpr int16_t kDesignThreadOrder = 29999;
    static constexpr int16_t kSceneThreadOrder = 200;
    // The ordering value of the scene's event commands.
    static constexpr int16_t kEventCommandOrder = 30000;
    // The largest row count of a scene leaf's list.
    static constexpr int32_t kMaxListRows = 32766;

    // The scene's thread on the current stage, ordered and activated.
    explicit BaseScene(int16_t threadOrder);
    // Terminates the thread, hides a shown panel, pops every blocker level.
    ~BaseScene() override;

    // --- Scene life
    // Clears the palette members, runs the engine scene's Start (which
    // builds), then starts the palette change when a palette picture is
    // set: the timer and a full-screen box in palette entry 10.
    void Start(MMVisualEnclosure* enclosure) override;
    // Palette change, shown panel and blocker go; then the engine scene's
    // Stop. The scene's thread keeps running.
    void Stop() override;
    // Builds nothing here.
    void Build() override {}
    // Character 10 is swallowed; Ctrl+Q (17) quits at once; other
    // characters go to the engine scene.
    bool HandleChar(int32_t character) override;

    // The scene's thread: delivers a pending button event in its running
    // steps, then sleeps 1 ms; finishes when terminating.
    bool StepBody() override;

    // --- Events
    // 6 quits, 60 pushes the input blocker; other codes do nothing.
    virtual void HandleEvent(EventEnum event, int32_t value);
    // Switches to the application's scene of that number, under the wait
    // cursor; nothing when there is none.
    virtual void GoToScene(int32_t sceneNumber);

    // "event command" (ordering value 30000): runs HandleEvent (event,
    // value) when it runs.
    UUOwned<MMCommand> MakeEventCommand(EventEnum event, int32_t value);
    // "Button event command": records (event, value) for the scene's thread.
    UUOwned<MMCommand> MakeButtonEventCommand(EventEnum event, int32_t value);
    // Records the pending event; the thread delivers it on its next step.
    void PostButtonEvent(EventEnum event, int32_t value);
    EventEnum PendingEvent() const { return fPendingEvent; }
    int32_t PendingValue() const { return fPendingValue; }
    // Delivers and clears the pending event (the thread's step).
    void DeliverPendingEvent();

    // Pushes (true) or pops (false) the full-screen input blocker (arrow
    // cursor, no command).
    void PushMouseOverlay(bool push);
    int16_t GetOverlayDepth() const { return fOverlayDepth; }
    MMMouseVisualMolecule* Overlay() const { return fOverlay; }

    // Posts the application's quit command.
    void Quit();
    // The application takes the palette picture's colour table as its
    // palette; the background box leaves the scene.
    void ApplyPalette();
    // The picture applied after Start; -1 none. Set before Start.
    void SetPalettePicture(int32_t pictureId) { fPalettePicture = pictureId; }
    int32_t PalettePicture() const { return fPalettePicture; }
    PaletteChangeTimer* PaletteTimer() const { return fPaletteTimer.get(); }
    MMMolecule* Background() const { return fBackground; }

    // --- Panel
    // Hides a shown panel, builds the leaf into the panel's arrays, adds a
    // full-screen click catcher (event 0, value -1) and keeps the value; a
    // value other than 0 marks the panel shown. False when the build failed
    // (what was built stays in the panel).
    bool ShowPanel(ScriptedLeafID sceneLeaf, int32_t value);
    // Deletes the panel's items and its click catcher; the value becomes 0.
    void HidePanel();
    int32_t PanelValue() const { return fPanelValue; }
    BaseButton** PanelButtons() const { return fPanelButtons; }
    MMMouseVisualMolecule* PanelCatcher() const { return fPanelCatcher; }

    // --- Building from leaves
    // Builds the pictures (tag 0), selected items (tag 2), animations (tag
    // 5) and text molecules (tag 1) of the scene leaf; any out array may be
    // null. A leaf that cannot be read builds nothing and succeeds. False at
    // the first failure (what was built stays).
    bool BuildFromLeaf(ScriptedLeafID sceneLeaf, BaseButton*** molecules, MMStaticPicture*** pictures,
                       MMAnimationMolecule*** animations, StaticTextMolecule*** texts);

    MMStaticPicture* MakePicture(ScriptedLeafID pictureLeaf);
    // The item of the selector's first present tag 0..5; null for none.
    virtual BaseButton* MakeSelected(ScriptedLeafID selectorLeaf);
    MMAnimationMolecule* MakeAnimation(ScriptedLeafID animationLeaf);
    StaticTextMolecule* MakeVisualMolecule(ScriptedLeafID textLeaf);
    std::unique_ptr<StaticTextVisual> MakeStaticText(ScriptedLeafID textLeaf) {
        return MakeStaticTextVisual(textLeaf);
    }
    // The items of a selector, each added to the scene (null when the leaf
    // cannot be built).
    BaseButton* MakeButton(ScriptedLeafID leaf);
    BaseButton* MakeShiftHotSpot(ScriptedLeafID leaf);
    BaseButton* MakeTwoPictureHotSpot(ScriptedLeafID leaf);
    BaseButton* MakePopUp(ScriptedLeafID leaf);
    BaseButton* MakeAnimatedButton(ScriptedLeafID leaf);
    BaseButton* MakeClickAndHoldButton(ScriptedLeafID leaf);

    // Adds a molecule to the scene and answers it (null stays null).
    template <class T>
    T* AddToScene(std::unique_ptr<T> molecule) {
        T* raw = molecule.get();
        if (raw != nullptr) AddMolecule(std::move(molecule));
        return raw;
    }
    // The molecule an item's button part belongs to; null when none.
    static MMMolecule* MoleculeOf(BaseButton* button);

    // Walk the array to its null entry and take each element out of the
    // scene; with the flag, delete the elements and the array and clear the
    // caller's pointer.
    void FreeButtons(BaseButton*** array, bool deleteThem);
    void FreePictures(MMStaticPicture*** array, bool deleteThem);
    void FreeAnimations(MMAnimationMolecule*** array, bool deleteThem);
    void FreeVisuals(StaticTextMolecule*** array, bool deleteThem);

    // The n-th button (from 0; negative counts as 0) with that event and
    // value; null when there are fewer.
    static BaseButton* FindMolecule(BaseButton** array, EventEnum event, int32_t value, int32_t n);
    static int32_t CountMolecules(BaseButton** array, EventEnum event, int32_t value);
    // FindMolecule, then hides (true) or shows its part.
    static BaseButton* FindMoleculePart(BaseButton** array, EventEnum event, int32_t value, bool hide, int32_t n);
    // The first text molecule whose label has that number.
    static StaticTextMolecule* FindTextVisual(StaticTextMolecule** array, int16_t labelNumber);

    // The cursor of an item's cursor identifier: the engine's arrow for
    // 800, else a cursor of that identifier kept by the scene until it is
    // destroyed.
    MMCursorHandle* CursorById(int32_t cursorId);

private:
    template <class T>
    void FreeArray(T*** array, bool deleteThem);
    void EndPaletteChange();
    void DeleteOverlay();
    void RemoveAndDelete(MMMolecule* molecule);

    EventEnum fPendingEvent = kNoEvent;
    int32_t fPendingValue = -1;
    MMMouseVisualMolecule* fOverlay = nullptr; // owned while in the scene
    int16_t fOverlayDepth = 0;
    int32_t fPalettePicture = -1;
    MMMolecule* fBackground = nullptr; // a molecule of the scene
    std::unique_ptr<PaletteChangeTimer> fPaletteTimer;
    int32_t fPanelValue = 0;
    MMMouseVisualMolecule* fPanelCatcher = nullptr; // a molecule of the scene
    BaseButton** fPanelButtons = nullptr;
    MMStaticPicture** fPanelPictures = nullptr;
    MMAnimationMolecule** fPanelAnimations = nullptr;
    StaticTextMolecule** fPanelTexts = nullptr;
    std::vector<std::unique_ptr<MMCursorHandle>> fCursors;
};

} // namespace tavik
