#pragma once
// The pick-a-project scene (stage scene 1), where the user starts work: a wide
// panorama of project buttons (event 10, value = a base project kind) that
// the user scrolls sideways with an animated scroll bar, seven group buttons
// (events 11 to 17) that step the variant of their group, and buttons that
// open a project file (event 4) and show the credits (event 5). Choosing a
// project button sets the project's kind and changes to the design scene
// (scene 2).
//
// - PickAProjectServices: what the scene asks of the program: the numbered
//   settings that remember each group's variant, the open-project dialog and
//   the project's kind. By default a numbered setting is the number value
//   of the edition's registry key named by the row of that tag in the
//   settings-name leaf (entry 469 of script file 0); without a key or a
//   name it is kept for the run only. The default opens no dialog and sets
//   the kind of the edition's project.
// - PPScrollBarEventManager: the scroll bar's event manager. The arrows,
//   the thumb's grab box and cues, the track and an ambient thread only post
//   events; the manager decides the thumb creature's next animation and the
//   scroll value (0 to the thumb's range), which it hands to the scene.
// - PickAProjectScene: built from its scene leaf at every start, with the
//   scroll bar of the leaf's tag-4 table; the scroll value and the variants
//   survive a stop and come back at the next start.
//
// Threads: the stage thread only; the manager and the ambient thread are
// lightweight threads of the stage's scheduler, stepped one at a time.
// Ownership: the stage owns the scene; the scene owns, while started, its
// molecules (through the stage's scene), the manager, the ambient thread,
// the track's box and interpreter. The manager owns none of the parts it
// points to. The services belong to whoever installs them.

#include "engine/MMVisual.h"
#include "foundation/UUOwned.h"
#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/EventManager.h"

#include <cstdint>
#include <map>
#include <string>

class UURegistryKey;

namespace zibs {

class AmbientThread;
class AnimatedArrowButton;
class AnimatedScrollThumb;
class PressDownReleaseEventInterpreter;
class PickAProjectScene;

class PickAProjectServices {
public:
    // The leaf that names the numbered settings.
    static constexpr uint16_t kSettingNamesEntry = 469;

    // The key (not owned; null: the running application's registry key)
    // and the leaf of the settings' names.
    explicit PickAProjectServices(UURegistryKey* key = nullptr,
                                  ScriptedLeafID names = MakeLeafID(0, kSettingNamesEntry))
        : fKey(key), fNames(names) {}
    virtual ~PickAProjectServices() = default;
    PickAProjectServices(const PickAProjectServices&) = delete;
    PickAProjectServices& operator=(const PickAProjectServices&) = delete;

    // The numbered setting (default 0 when unset).
    virtual int32_t RegistrySlot(int32_t slot);
    virtual void SetRegistrySlot(int32_t slot, int32_t value);
    // Runs the open-project dialog; true when a project was read.
    virtual bool OpenProjectDialog() { return false; }
    // Sets the kind of the program's project (0 to 26).
    virtual void SetProjectKind(int32_t kind);

private:
    // The key, or null; the slot's value name, or empty.
    UURegistryKey* Key() const;
    std::string ValueName(int32_t slot) const;

    UURegistryKey* fKey; // not owned
    ScriptedLeafID fNames;
    std::map<int32_t, int32_t> fSlots;
};

class PPScrollBarEventManager : public EventManager {
public:
    enum Kind : int32_t {
        kPlusPressed = 0,
        kPlusReleased = 1,
        kMinusPressed = 2,
        kMinusReleased = 3,
        kTrackPressed = 8,
        kTrackDragged = 9,
        kTrackReleased = 10,
        kAmbient = 14,
        kUpdateArrows = 15,
        kSetValue = 16,
        kThumbPressed = 17,
        kThumbDragged = 18,
        kThumbReleased = 19,
        kArrowEntered = 20,
        kArrowLeft = 21,
        kNextStep = 22,
        kStepDown = 23,
        kStepUp = 24,
        kTurnUp = 25,
        kTurnDown = 26,
        kFacedPlus = 27,
        kFacedMinus = 28,
        kPageUp = 29,
        kPageDown = 30,
        kPageStepDown = 31,
        kPageStepUp = 32,
        kPagingDownGoesOn = 33,
        kPagingUpGoesOn = 34,
        kPagingDownEnds = 35,
        kPagingUpEnds = 36,
        kTurnUpForTrack = 37,
        kTurnDownForTrack = 38,
        kFacedPlusForTrack = 39,
        kFacedMinusForTrack = 40,
        kStartDrag = 41,
        kDragGoesOn = 42,
        kDragEnds = 43,
        kStepEnded = 44,
        kOneStepUp = 45,
        kStepUpGoesOn = 46,
        kOneStepDown = 47,
        kStepDownGoesOn = 48,
        kBackToIdle = 49,
    };
    enum Mode : int32_t {
        kIdle = 0,
        kSteppingDown = 1,
        kSteppingUp = 2,
        kPagingDown = 3,
        kPagingUp = 4,
        kDragging = 5,
    };
    static constexpr int32_t kStep = 125;
    static constexpr int32_t kPage = 200;

    explicit PPScrollBarEventManager(MMStageBase* stage);
    ~PPScrollBarEventManager() override;

    void HandleEvent(EventHandle event) override;
    int32_t GetValue() const { return fValue; }
    // Store the part (null detaches).
    void SetPlusArrow(AnimatedArrowButton* arrow) { fPlusArrow = arrow; }
    void SetMinusArrow(AnimatedArrowButton* arrow) { fMinusArrow = arrow; }
    void SetThumb(AnimatedScrollThumb* thumb) { fThumb = thumb; }
    void SetScene(PickAProjectScene* scene) { fScene = scene; }

    bool CanDecrease() const { return fValue > 0; }
    // A thumb and a value below its range.
    bool CanIncrease() const;
    // False without both arrows and the thumb; else whether an arrow is
    // latched, the thumb dragged or the scene's track pressed.
    bool IsBusy() const;
    void ChooseNextAction();
    void PlayIdleAnimation();

    // State, for tests.
    int32_t GetMode() const { return fMode; }
    int32_t GetHoverCount() const { return fHoverCount; }
    bool IsFacingMinus() const { return fFacing != 0; }
    bool IsPlusHeld() const { return fPlusHeld; }
    bool IsMinusHeld() const { return fMinusHeld; }
    bool IsThumbHeld() const { return fThumbHeld; }
    bool IsTrackHeld() const { return fTrackPressed; }
    const Pair& TrackMouse() const { return fTrackMouse; }

private:
    void Goto(int32_t label);
    void PostValue(int32_t value) { PostEvent(kSetValue, Pair(0, 0), value); }
    // The thumb box does not contain the track mouse.
    bool TrackOffThumb() const;
    int32_t Range() const;
    void PressArrow(AnimatedArrowButton* arrow, bool can, bool& held);
    void ReleaseArrow(AnimatedArrowButton* arrow, bool can, bool& held);
    void UpdateArrow(AnimatedArrowButton* arrow, bool can, bool held);
    void Turn(bool up, int32_t label);
    void Faced(bool minus, bool allowed);

    int32_t fValue = 0;
    int32_t fHoverCount = 0;
    AnimatedArrowButton* fPlusArrow = nullptr;  // not owned
    AnimatedArrowButton* fMinusArrow = nullptr; // not owned
    AnimatedScrollThumb* fThumb = nullptr;      // not owned
    PickAProjectScene* fScene = nullptr;        // not owned
    bool fMinusHeld = false;
    bool fPlusHeld = false;
    bool fThumbHeld = false;
    Pair fThumbMouse{0, 0};
    UUDelta fGrabOffset{0, 0};
    bool fTrackPressed = false;
    Pair fTrackMouse{0, 0};
    int32_t fMode = kIdle;
    uint8_t fFacing = 0;
    bool fTurningUp = false;
    bool fTurningDown = false;
};

class PickAProjectScene : public BaseScene {
public:
    // Scene events.
    static constexpr EventEnum kOpenProjectEvent = 4;
    static constexpr EventEnum kCreditsEvent = 5;
    static constexpr EventEnum kProjectEvent = 10;
    static constexpr EventEnum kFirstGroupEvent = 11;
    static constexpr EventEnum kLastGroupEvent = 17;
    static constexpr EventEnum kScrollEvent = 18;
    // Stage scene numbers.
    static constexpr int32_t kDesignScene = 2;
    static constexpr int32_t kCreditsScene = 4;
    // The scroll range, the screen width and the number of project kinds.
    static constexpr int32_t kRange = 15000;
    static constexpr int32_t kScreenWidth = 640;
    static constexpr int32_t kKindCount = 27;
    // The scene's leaf on the disc.
    static constexpr uint16_t kSceneLeafEntry = 585;

    struct Group {
        EventEnum code;
        int32_t baseKind;
        int32_t slot;
    };
    static constexpr Group kGroups[7] = {{11, 0, 3}, {12, 4, 2}, {13, 6, 5}, {14, 8, 6},
                                         {15, 23, 7}, {16, 13, 8}, {17, 25, 9}};

    // Thread order 200, nothing built; the scene leaf defaults to the disc's.
    explicit PickAProjectScene(MMStage* stage, ScriptedLeafID sceneLeaf = MakeLeafID(0, kSceneLeafEntry));
    ~PickAProjectScene() override;

    // Null: back to the defaults. Set before Start.
    void SetServices(PickAProjectServices* services) { fServices = services; }

    // Builds the scene, its scroll bar and the variants; restores the
    // scroll value of the last stop.
    void Start() override;
    // Frees everything the start made; keeps the scroll value.
    void Stop() override;
    bool KeyDown(uint32_t key) override;
    void HandleEvent(EventEnum event, int32_t value) override;
    bool UsesRichTextProxy() const override { return true; }

    // The manager's entry: scrolls the panorama to the value.
    void SetScrollValue(int32_t value) { ScrollTo(value); }
    void ScrollTo(int32_t value);
    bool IsTrackPressed() const;
    void RestoreVariant(const Group& group);
    void NextVariant(const Group& group);
    // The kind a project button of the base kind starts.
    int32_t KindForBase(int32_t baseKind) const;
    void StartProject(int32_t kind);
    void OpenProject();

    // Parts, for tests (null while stopped).
    BaseButton** Molecules() const { return fMolecules; }
    MMVisualMolecule** Visuals() const { return fVisuals; }
    MMPictureMolecule* Panorama() const { return fPanorama; }
    PPScrollBarEventManager* Manager() const { return fManager.Get(); }
    AnimatedArrowButton* PlusArrow() const { return fPlusArrow; }
    AnimatedArrowButton* MinusArrow() const { return fMinusArrow; }
    AnimatedScrollThumb* Thumb() const { return fThumb; }
    AmbientThread* Ambient() const { return fAmbient.Get(); }
    MMBoxVisual* TrackArea() const { return fTrackArea.Get(); }
    int32_t RememberedValue() const { return fRememberedValue; }
    bool IsFirstActivation() const { return fFirstActivation; }

private:
    PickAProjectServices& Services();
    void Build(bool firstActivation);
    void BuildArrows(const TypedLeaf& table);
    void BuildThumb(const TypedLeaf& table);
    AnimatedArrowButton* MakeArrow(int32_t direction, ScriptedLeafID script, int32_t layer, int32_t press,
                                   int32_t release);
    BaseButton* GroupButton(EventEnum code) const;
    // Hides every project button of the base kind but the one of the index
    // (modulo their number); nothing with fewer than two.
    void ShowVariant(int32_t baseKind, int32_t index);
    void RemoveTrackArea();

    ScriptedLeafID fSceneLeaf;
    MMPictureMolecule** fPictures = nullptr;
    BaseButton** fMolecules = nullptr;
    MMAnimationMolecule** fAnimations = nullptr;
    MMVisualMolecule** fVisuals = nullptr;
    MMPictureMolecule* fPanorama = nullptr; // fPictures[0]
    bool fFirstScroll = true;
    int16_t fPanoramaX = 0;
    UUOwned<PPScrollBarEventManager> fManager;
    AnimatedArrowButton* fPlusArrow = nullptr;  // a molecule of the scene
    AnimatedArrowButton* fMinusArrow = nullptr; // a molecule of the scene
    UUOwned<AmbientThread> fAmbient;
    AnimatedScrollThumb* fThumb = nullptr; // a molecule of the scene
    int32_t fRememberedValue = 0;
    UUOwned<MMBoxVisual> fTrackArea;
    UUOwned<PressDownReleaseEventInterpreter> fTrackInterpreter;
    bool fFirstActivation = true;
    PickAProjectServices* fServices = nullptr; // not owned
};

} // namespace zibs
