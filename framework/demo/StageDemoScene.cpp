/*
 * Builds the demo scene from molecules when the stage starts it, then answers the commands the
 * stage runs. Start makes the font, boxes, texts, animation, panel and buttons in that order; the
 * panel is a child scene that builds its own contents and a second child nested in it. Presses and
 * animation events, from whichever child they come, arrive as calls on the one StageDemoScene,
 * which counts them and rewrites the status line. The pointers it keeps to molecules and visuals
 * are borrowed, so they hold only between Start and Stop.
 */
#include "framework/demo/StageDemoScene.h"

#include "engine/MMAnimation.h"
#include "engine/MMFont.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;

// Engine objects come from the engine's allocator; null when memory ran out.
template <class T, class... A>
T* New(A&&... arguments) {
    // The allocator is loaded anew for each object. When the allocation gives null the constructor
    // is not run, so callers test the result before using it.
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

constexpr const char kFontFace[] = "DejaVu Sans";
constexpr int32_t kFontSize = 16;
// The label of a button stands this far right of the button's picture, half
// a cap height above the picture's middle line.
constexpr int32_t kLabelGap = 10;
constexpr int32_t kButtonLabelAnchor = 1;
// The inset's layer in the panel, above the panel's own visuals (0 to 3).
constexpr int32_t kInsetLayer = 4;

// A solid box of one colour, as a molecule of the scene.
void AddBox(MMBaseScene* scene, const UUBox& box, const MMColor& color, int32_t layer) {
    // The molecule's pointer is dropped here: it belongs to the scene passed in, whose Stop
    // deletes it.
    New<MMVisualMolecule>(scene, UUOwned<MMVisual>(New<MMSolidBoxVisual>(box, color, layer)));
}

// One line of text, as a molecule of the scene; returns its visual (null when
// memory ran out).
MMPointTextVisual* AddText(MMBaseScene* scene, const UUPoint& anchor, const char* text, MMFont* font,
                           int32_t verticalAnchor, int32_t layer) {
    MMPointTextVisual* visual = New<MMPointTextVisual>(anchor, text, layer);
    if (!visual) return nullptr;
    // Not placed yet: the setter only stores.
    visual->SetStyle(font, StageDemoScene::kTextColor, verticalAnchor, 0);
    // Null is also the answer when only the molecule could not be made, so a caller that keeps the
    // pointer does not hold a visual that no molecule shows.
    return New<MMVisualMolecule>(scene, UUOwned<MMVisual>(visual)) ? visual : nullptr;
}

// A hover box with its highlight interpreter, whose command counts the
// presses; tells the owner scene where it is.
void AddHoverBox(MMBaseScene* scene, StageDemoScene* owner, int32_t which, const UUBox& box, const MMColor& color,
                 const MMColor& litColor, int32_t layer) {
    MMStage* stage = scene->Stage();
    StageDemoHoverBox* visual = New<StageDemoHoverBox>(box, color, litColor, layer);
    // Until the molecule takes it over, nothing owns the visual, so both early exits delete it by
    // hand. Deleting null does nothing, which covers a failed allocation.
    if (!visual || !stage) {
        delete visual;
        return;
    }
    // The same visual plays two parts: the interpreter gets it as the thing to light, the molecule
    // below as the thing to draw. The box number is bound into the command, so one HoverBoxPressed
    // serves both boxes.
    UUOwned<MMStandardMouseInterpreter> interpreter(New<MMHighlightInterpreter>(
        stage, MakeClassCommand("hover box pressed", stage, owner, &StageDemoScene::HoverBoxPressed,
                                static_cast<int16_t>(which)),
        visual, nullptr));
    if (!interpreter.IsSet()) {
        delete visual;
        return;
    }
    // The owner hears of the box only once its molecule exists; until then HoverBox(which) stays
    // null.
    if (New<MMMouseVisualMolecule>(scene, interpreter, UUOwned<MMVisual>(visual))) owner->SetHoverBox(which, visual);
}

// A child scene shown in a child window visual at a box of its host's
// enclosure: the panel (level 1) holds pictures, a hover box and the inset
// (level 2), which holds the second hover box.
class StageDemoPanel : public MMChildScene {
public:
    // Level 1 builds the panel, another level the inset. Both get the same owner, so they share
    // its font and report their presses to it.
    StageDemoPanel(StageDemoScene* owner, int32_t level) : fOwner(owner), fLevel(level) {}

    // Gives an empty owner when either the enclosure or the window visual could not be allocated.
    UUOwned<MMEnclosureVisual> CreateEnclosureVisual() override {
        UUOwned<MMChildEnclosure> enclosure(New<MMChildEnclosure>());
        if (!enclosure.IsSet()) return UUOwned<MMEnclosureVisual>();
        UUOwned<MMEnclosureVisual> visual(New<MMChildWindowVisual>(enclosure));
        if (visual.IsSet()) {
            // Not placed yet: both setters only store; the box also sets the
            // child's offset, so the child draws from (0, 0) at its corner.
            visual->SetLayer(fLevel == 1 ? StageDemoScene::kPanelLayer : kInsetLayer);
            // The two boxes use different coordinates: kPanelBox the stage's, kInsetBox the
            // panel's. The inset's corner (176, 100) thus lands at (420 + 176, 80 + 100) = (596,
            // 180) on the stage.
            visual->SetBox(fLevel == 1 ? StageDemoScene::kPanelBox : StageDemoScene::kInsetBox);
        }
        return visual;
    }

    void Start() override {
        // Borrowed from the owner, which must have made its font before this child starts and must
        // keep it until the child's texts are gone.
        MMSystemFont* font = fOwner->Font();
        if (fLevel == 1) {
            const UUBox box = StageDemoScene::kPanelBox;
            // The background starts at (0, 0), not at the box's own corner, because drawing here
            // is relative to the child. For the panel that gives a box of 340 by 360.
            AddBox(this, UUBox(0, 0, box.Width(), box.Height()), StageDemoScene::kPanelColor, 0);
            AddText(this, StageDemoScene::kPanelLabelAnchor, "Pictures, a hover box, an inset", font, 0,
                    1);
            // Layers count from 0 within each child scene: here background 0, label 1, pictures 2,
            // hover box 3, and the inset above them on kInsetLayer.
            New<MMPictureMolecule>(this, StageDemoScene::kBackdropPictureId, StageDemoScene::kBackdropAt, 2);
            New<MMPictureMolecule>(this, StageDemoScene::kBallPictureId, StageDemoScene::kBallAt, 2);
            New<MMPictureMolecule>(this, StageDemoScene::kButtonPictureId, StageDemoScene::kButtonPictureAt, 2);
            New<MMPictureMolecule>(this, StageDemoScene::kBadgePictureId, StageDemoScene::kBadgeAt, 2);
            AddHoverBox(this, fOwner, 0, StageDemoScene::kPanelHoverBox, StageDemoScene::kPanelHoverColor,
                        StageDemoScene::kPanelHoverLitColor, 3);
            // Level 2 takes the other branch of Start, which makes no further child, so the
            // nesting ends there.
            UUOwned<MMChildScene> inset(New<StageDemoPanel>(fOwner, 2));
            if (inset.IsSet()) New<MMChildWindowMolecule>(this, inset);
        } else {
            const UUBox box = StageDemoScene::kInsetBox;
            AddBox(this, UUBox(0, 0, box.Width(), box.Height()), StageDemoScene::kInsetColor, 0);
            AddText(this, StageDemoScene::kInsetLabelAnchor, "Inset", font, 0, 1);
            AddHoverBox(this, fOwner, 1, StageDemoScene::kInsetHoverBox, StageDemoScene::kInsetHoverColor,
                        StageDemoScene::kInsetHoverLitColor, 2);
        }
    }

private:
    StageDemoScene* fOwner; // not owned; outlives the child scenes
    int32_t fLevel;
};

} // namespace

// --- StageDemoHoverBox --------------------------------------------------------------

StageDemoHoverBox::StageDemoHoverBox(const UUBox& box, const MMColor& color, const MMColor& litColor, int32_t layer)
    : MMOpaqueBoxVisual(box, layer), fColor(color), fLitColor(litColor) {}

void StageDemoHoverBox::DoSetHighlight(int32_t state) {
    // The base class takes the state first, since DrawContent later picks its colour from
    // HighlightState through ShownColor.
    MMHighlightable::DoSetHighlight(state);
    // Only the colour changes: the box is drawn again where it is.
    Invalidate();
}

void StageDemoHoverBox::DrawContent(MMSurface& surface) { surface.FillBox(Bounds(), ShownColor()); }

// --- StageDemoScene -----------------------------------------------------------------

StageDemoScene::StageDemoScene(MMStage* stage, Animation animation) : MMScene(stage), fAnimationMode(animation) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// MMSystemFont, which the header only declares.
StageDemoScene::~StageDemoScene() = default;

void StageDemoScene::Start() {
    MMStage* stage = Stage();
    // Comes before everything else: the texts, the child scenes and the button labels borrow this
    // pointer.
    fFont = std::make_unique<MMSystemFont>(kFontFace, kFontSize, MMSystemFont::kWeightNormal, false, false);

    AddBox(this, kStageBox, kBackgroundColor, kBackgroundLayer);
    AddBox(this, kAnimationFrame, kFrameColor, kFrameLayer);
    fTitle = AddText(this, kTitleAnchor, "Stage demo", fFont.get(), 0, kTextLayer);
    fStatus = AddText(this, kStatusAnchor, "Move the mouse over the boxes; press a button.", fFont.get(), 0,
                      kTextLayer);

    // The animation plays in the frame: its layers (and its own enclosure,
    // when its script gives one) move from the stage's corner to the frame's.
    fAnimation = New<MMAnimationMolecule>(this, kIntroScriptId, MMAnimationResourceUsage::kHoldAndLoadForLife,
                                          UUOwned<MMAnimationThread>());
    if (fAnimation) {
        fAnimation->SetOffset(UUDelta(kAnimationFrame.fLeft, kAnimationFrame.fTop));
        // Both commands are set before the animation is sent off, so no round or ending can go by
        // uncounted. In kStill mode the molecule exists but is not sent to its start label until
        // the Start button does so.
        fAnimation->SetCommand(kRoundCommandKey,
                               MakeClassCommand("animation round", stage, this, &StageDemoScene::AnimationRound));
        fAnimation->SetDoneCommand(MakeClassCommand("animation done", stage, this, &StageDemoScene::AnimationDone));
        if (fAnimationMode == Animation::kPlay) fAnimation->Goto(MMScriptedAnimationContext::kStartLabel);
    }

    UUOwned<MMChildScene> panel(New<StageDemoPanel>(this, 1));
    if (panel.IsSet()) New<MMChildWindowMolecule>(this, panel);

    MakeButtons();
}

// Turns table rows into picture buttons, kMaxButtons at most. fButtons and fButtonKeys are filled
// side by side without gaps: when the button of row 1 cannot be made, row 2 takes index 1.
void StageDemoScene::MakeButtons() {
    MMStage* stage = Stage();
    const MMScriptTable table(kButtonScriptId);
    fButtonCount = 0;
    for (int32_t row = 0; row < table.RowCount() && fButtonCount < kMaxButtons; ++row) {
        // Read as unsigned and turned into a signed 16-bit value, the type ButtonPressed receives;
        // 0xFFFF becomes -1.
        const int32_t key = static_cast<int16_t>(table.UShortAt(row, kButtonKeyColumn));
        const UUPoint at = table.PointAt(row, kButtonPositionColumn);
        auto* button = New<MMPictureButtonMolecule>(
            this, at, table.LongAt(row, kButtonPictureColumn), table.ResourceIDAt(row, kButtonPressedColumn),
            MakeClassCommand("button", stage, this, &StageDemoScene::ButtonPressed, static_cast<int16_t>(key)),
            kButtonLayer, nullptr, UUOwned<MMPushButtonInterpreter>());
        if (!button) continue;
        fButtons[fButtonCount] = button;
        fButtonKeys[fButtonCount] = key;
        ++fButtonCount;
        // The label is placed from the picture's real bounds, so pictures may differ in size.
        // Bounds from x 40 to 104 and y 500 to 532 put the anchor at (104 + 10, 1032 / 2) = (114,
        // 516).
        const UUBox bounds = button->Visual()->Bounds();
        AddText(this, UUPoint(bounds.fRight + kLabelGap, (bounds.fTop + bounds.fBottom) / 2),
                table.StringAt(row, kButtonLabelColumn), fFont.get(), kButtonLabelAnchor, kButtonLayer);
    }
}

void StageDemoScene::Stop() {
    // The base class deletes the molecules while the font they borrow still exists; the font goes
    // last. Press and round counts are kept, so they can be read after the scene has stopped, and
    // another Start adds to them.
    MMScene::Stop();
    fAnimation = nullptr;
    fTitle = nullptr;
    fStatus = nullptr;
    for (auto& button : fButtons) button = nullptr;
    for (auto& box : fHoverBoxes) box = nullptr;
    fButtonCount = 0;
    fFont.reset();
}

void StageDemoScene::Tick() {
    MMScene::Tick();
    // fQuitAsked lets the request go out once although ticks go on. While the stage has no window
    // nothing is marked as asked, so a later tick tries again.
    if (fQuitTime >= 0 && !fQuitAsked && Stage()->Now() >= fQuitTime && Stage()->Window()) {
        fQuitAsked = true;
        Stage()->Window()->QuitApplication();
    }
}

MMPictureButtonMolecule* StageDemoScene::Button(int32_t i) const {
    return i >= 0 && i < fButtonCount ? fButtons[i] : nullptr;
}

int32_t StageDemoScene::ButtonKey(int32_t i) const { return i >= 0 && i < fButtonCount ? fButtonKeys[i] : 0; }

StageDemoHoverBox* StageDemoScene::HoverBox(int32_t i) const {
    return i >= 0 && i < kHoverBoxes ? fHoverBoxes[i] : nullptr;
}

void StageDemoScene::SetHoverBox(int32_t i, StageDemoHoverBox* box) {
    if (i >= 0 && i < kHoverBoxes) fHoverBoxes[i] = box;
}

// The array has four slots and is indexed by the key itself, so slot 0 is not used.
int32_t StageDemoScene::ButtonPresses(int32_t key) const { return key >= 1 && key <= 3 ? fButtonPresses[key] : 0; }

int32_t StageDemoScene::HoverPresses(int32_t i) const {
    return i >= 0 && i < kHoverBoxes ? fHoverPresses[i] : 0;
}

void StageDemoScene::ShowStatus(const char* text) {
    // fStatus is null before Start, after Stop and when the text could not be made; the message is
    // then dropped.
    if (fStatus) fStatus->SetText(text, 0);
}

void StageDemoScene::ButtonPressed(int16_t key) {
    // Keys outside 1 to 3 are not counted, but still become the last key and reach the default
    // branch: key 9 shows "Button 9."
    if (key >= 1 && key <= 3) ++fButtonPresses[key];
    fLastButtonKey = key;
    char text[96];
    switch (key) {
    case kStartKey:
        // Cleared before the restart, so that AnimationEnded speaks of the new run until
        // AnimationDone sets it again.
        fAnimationEnded = false;
        if (fAnimation) fAnimation->InterruptGoto(MMScriptedAnimationContext::kStartLabel);
        std::snprintf(text, sizeof text, "Start: the animation plays from its first frame.");
        break;
    case kNextKey:
        if (fAnimation) fAnimation->WakeUp();
        std::snprintf(text, sizeof text, "Next: the animation goes on from a held frame.");
        break;
    case kQuitKey:
        // Without a window there is nothing to ask, yet the press stays counted and the status
        // line still changes.
        if (Stage() && Stage()->Window()) Stage()->Window()->QuitApplication();
        std::snprintf(text, sizeof text, "Quit.");
        break;
    default:
        std::snprintf(text, sizeof text, "Button %d.", static_cast<int>(key));
        break;
    }
    ShowStatus(text);
}

void StageDemoScene::HoverBoxPressed(int16_t which) {
    if (which < 0 || which >= kHoverBoxes) return;
    ++fHoverPresses[which];
    char text[96];
    std::snprintf(text, sizeof text, "%s box pressed %d times.", which == 0 ? "Panel" : "Inset",
                  static_cast<int>(fHoverPresses[which]));
    ShowStatus(text);
}

void StageDemoScene::AnimationRound() { ++fRounds; }

void StageDemoScene::AnimationDone() {
    fAnimationEnded = true;
    ShowStatus("The animation has ended: Start plays it again.");
}
