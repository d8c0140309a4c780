#pragma once
// The scene of the stage demo: an 800 x 600 stage of boxes, pictures and
// text in nested enclosures, the sample disc's intro animation and a row of
// picture buttons read from the disc's button table. The demo program shows
// it in a real stage window; its test builds the same scene on a stage
// without thread and drives it by hand.
//
//   background      a solid box over the whole stage
//   title, status   point texts; the status line says what happened last
//   animation       the intro animation of Sample.mms in a dark frame at
//                   (40, 80); its script posts command 7 once a round
//   panel           a child scene in a child window visual at kPanelBox:
//                   its own background, a label, four of the disc's pictures,
//                   a hover box, and the inset
//   inset           a child scene nested in the panel at kInsetBox (panel
//                   coordinates): background, label, a second hover box
//   buttons         one picture button per row of the button table; command
//                   key 1 restarts the animation, 2 wakes it from its held
//                   frame, 3 asks the stage's window to quit
//
// A hover box is lit while the mouse is over it and counts the presses on it.
//
// Threads: made on the UI thread (the program) or the test's thread; Start,
// Stop and everything the stage calls run on the stage thread (the test's
// thread without one).
// Ownership: the stage owns the scene (MMScene adds itself to the stage's
// list). The scene owns its font; its molecules belong to it as to every
// scene (Stop deletes them); the pointers kept below are not owned.

#include "engine/MMColor.h"
#include "engine/MMScene.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMResourceID.h"

#include <cstdint>
#include <memory>

class MMAnimationMolecule;
class MMMouseVisualMolecule;
class MMPictureButtonMolecule;
class MMPointTextVisual;
class MMStage;
class MMSystemFont;
class StageDemoHoverBox;

class StageDemoScene : public MMScene {
public:
    static constexpr int32_t kWidth = 800;
    static constexpr int32_t kHeight = 600;

    // The sample disc: its script file and picture file both carry file
    // number 2 (Sample.mms, Sample.mmp).
    static constexpr int32_t kDiscFileNumber = 2;
    static constexpr int32_t kIntroScriptId = MakeResourceID(kDiscFileNumber, 0);
    static constexpr int32_t kButtonScriptId = MakeResourceID(kDiscFileNumber, 1);
    static constexpr int32_t kButtonPictureId = MakeResourceID(kDiscFileNumber, 0);
    static constexpr int32_t kBallPictureId = MakeResourceID(kDiscFileNumber, 2);
    static constexpr int32_t kBackdropPictureId = MakeResourceID(kDiscFileNumber, 4);
    static constexpr int32_t kBadgePictureId = MakeResourceID(kDiscFileNumber, 5);

    // The button table: command key, position, picture, pressed picture (a
    // reference relative to the table's file) and label, by byte column.
    static constexpr int32_t kButtonKeyColumn = 0;
    static constexpr int32_t kButtonPositionColumn = 2;
    static constexpr int32_t kButtonPictureColumn = 6;
    static constexpr int32_t kButtonPressedColumn = 10;
    static constexpr int32_t kButtonLabelColumn = 12;
    // The buttons' command keys.
    static constexpr int32_t kStartKey = 1;
    static constexpr int32_t kNextKey = 2;
    static constexpr int32_t kQuitKey = 3;
    // The key of the command the intro script posts once a round.
    static constexpr int32_t kRoundCommandKey = 7;

    // Places, in stage coordinates unless said otherwise.
    static constexpr UUBox kStageBox = UUBox(0, 0, kWidth, kHeight);
    static constexpr UUPoint kTitleAnchor = UUPoint(40, 52);
    static constexpr UUPoint kStatusAnchor = UUPoint(40, 572);
    static constexpr UUBox kAnimationFrame = UUBox(40, 80, 360, 320);
    static constexpr UUBox kPanelBox = UUBox(420, 80, 760, 440);
    // In panel coordinates.
    static constexpr UUPoint kPanelLabelAnchor = UUPoint(16, 30);
    static constexpr UUPoint kBackdropAt = UUPoint(16, 44);
    static constexpr UUPoint kBallAt = UUPoint(56, 44);
    static constexpr UUPoint kButtonPictureAt = UUPoint(88, 48);
    static constexpr UUPoint kBadgeAt = UUPoint(16, 76);
    static constexpr UUBox kPanelHoverBox = UUBox(16, 100, 156, 180);
    static constexpr UUBox kInsetBox = UUBox(176, 100, 324, 340);
    // In inset coordinates.
    static constexpr UUPoint kInsetLabelAnchor = UUPoint(12, 28);
    static constexpr UUBox kInsetHoverBox = UUBox(12, 48, 136, 128);

    // Layers of the full scene (the animation's own enclosure takes the
    // layer its script gives).
    static constexpr int32_t kBackgroundLayer = 0;
    static constexpr int32_t kFrameLayer = 2;
    static constexpr int32_t kTextLayer = 10;
    static constexpr int32_t kPanelLayer = 20;
    static constexpr int32_t kButtonLayer = 30;

    // Colours.
    static constexpr MMColor kBackgroundColor = MMColor::MMColorFromRGB(32, 40, 72);
    static constexpr MMColor kFrameColor = MMColor::MMColorFromRGB(12, 16, 28);
    static constexpr MMColor kTextColor = MMColor::MMColorFromRGB(240, 240, 232);
    static constexpr MMColor kPanelColor = MMColor::MMColorFromRGB(70, 90, 130);
    static constexpr MMColor kInsetColor = MMColor::MMColorFromRGB(40, 60, 100);
    static constexpr MMColor kPanelHoverColor = MMColor::MMColorFromRGB(180, 120, 40);
    static constexpr MMColor kPanelHoverLitColor = MMColor::MMColorFromRGB(250, 200, 80);
    static constexpr MMColor kInsetHoverColor = MMColor::MMColorFromRGB(60, 160, 90);
    static constexpr MMColor kInsetHoverLitColor = MMColor::MMColorFromRGB(120, 240, 150);

    // Whether Start sets the animation going.
    enum class Animation { kPlay, kStill };

    // Adds the scene to the stage's list; nothing is built before Start.
    StageDemoScene(MMStage* stage, Animation animation);
    ~StageDemoScene() override;

    // Builds the font and every molecule; plays the animation unless still.
    void Start() override;
    // Deletes the molecules, then the font.
    void Stop() override;
    // The scene's tick broadcast, then the quit time (SetQuitTime) checked.
    void Tick() override;

    // Ends the program through the stage's window once the stage time has
    // reached `ms` (negative: never). For unattended runs.
    void SetQuitTime(int32_t ms) { fQuitTime = ms; }

    // --- What the scene shows and counts (tests and the program's log)

    MMAnimationMolecule* AnimationMolecule() const { return fAnimation; }
    int32_t ButtonCount() const { return fButtonCount; }
    // Button i in the order of the table's rows; null outside.
    MMPictureButtonMolecule* Button(int32_t i) const;
    int32_t ButtonKey(int32_t i) const;
    // The hover boxes: 0 in the panel, 1 in the inset; null outside.
    StageDemoHoverBox* HoverBox(int32_t i) const;
    MMPointTextVisual* StatusText() const { return fStatus; }
    MMPointTextVisual* TitleText() const { return fTitle; }
    // Presses of each button key (1 to 3), of each hover box, rounds of the
    // animation (its command 7) and whether its script ran to its end.
    int32_t ButtonPresses(int32_t key) const;
    int32_t LastButtonKey() const { return fLastButtonKey; }
    int32_t HoverPresses(int32_t i) const;
    int32_t AnimationRounds() const { return fRounds; }
    bool AnimationEnded() const { return fAnimationEnded; }

    // The commands (run by the stage's scheduler).
    void ButtonPressed(int16_t key);
    void HoverBoxPressed(int16_t which);
    void AnimationRound();
    void AnimationDone();

    // Called by the child scenes as they build.
    MMSystemFont* Font() const { return fFont.get(); }
    void SetHoverBox(int32_t i, StageDemoHoverBox* box);

    static constexpr int32_t kMaxButtons = 8;
    static constexpr int32_t kHoverBoxes = 2;

private:
    // The status line's new text.
    void ShowStatus(const char* text);
    void MakeButtons();

    Animation fAnimationMode;
    int32_t fQuitTime = -1;
    bool fQuitAsked = false;
    std::unique_ptr<MMSystemFont> fFont;
    MMAnimationMolecule* fAnimation = nullptr;
    MMPointTextVisual* fTitle = nullptr;
    MMPointTextVisual* fStatus = nullptr;
    MMPictureButtonMolecule* fButtons[kMaxButtons] = {};
    int32_t fButtonKeys[kMaxButtons] = {};
    int32_t fButtonCount = 0;
    StageDemoHoverBox* fHoverBoxes[kHoverBoxes] = {};
    int32_t fButtonPresses[4] = {};
    int32_t fLastButtonKey = 0;
    int32_t fHoverPresses[kHoverBoxes] = {};
    int32_t fRounds = 0;
    bool fAnimationEnded = false;
};

// A box of one colour that shows a second colour while highlighted (the
// hover boxes: a highlight interpreter lights it while the mouse is over it).
class StageDemoHoverBox : public MMOpaqueBoxVisual, public MMHighlightable {
public:
    StageDemoHoverBox(const UUBox& box, const MMColor& color, const MMColor& litColor, int32_t layer);

    // Stores the state and invalidates the box when it changed the colour.
    void DoSetHighlight(int32_t state) override;
    void DrawContent(MMSurface& surface) override;

    const MMColor& ShownColor() const { return HighlightState() ? fLitColor : fColor; }

private:
    MMColor fColor;
    MMColor fLitColor;
};
