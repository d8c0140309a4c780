/*
 * Builds a dialog's pictures, interactive items and texts from a scene leaf and passes their
 * events on to the stage's current scene. BuildFromLeaf walks three lists of the leaf; the makers
 * create molecules in this scene and record the pointers in the matching vector. The vectors do
 * not own: Stop lets the engine delete the items and then empties them. Event commands are bound
 * to the dialog, which looks up the receiving scene only when a command runs.
 */
#include "zibs/scenes/BaseDialogScene.h"

#include "engine/MMCursor.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/text/FontList.h"
#include "zibs/scenes/ItemLeaves.h"
#include "zibs/scenes/ItemMolecules.h"

#include <new>
#include <string>

namespace zibs {

namespace {

constexpr int32_t kButtonThreadOrder = 100;
constexpr int32_t kResourceMode = 1;
constexpr int32_t kMaxListRows = BaseScene::kMaxListRows;

} // namespace

BaseDialogScene::BaseDialogScene() = default;

BaseDialogScene::~BaseDialogScene() {
    fButtons.clear();
    fPictures.clear();
    fTexts.clear();
}

void BaseDialogScene::Stop() {
    // The engine's Stop deletes the molecules, so from here on the pointers in the lists must not
    // be followed, only cleared.
    MMDialogScene::Stop();
    fButtons.clear();
    fPictures.clear();
    fTexts.clear();
}

void BaseDialogScene::ForwardEvent(EventEnum event, int32_t value) {
    MMStage* stage = Stage();
    if (stage == nullptr) return;
    // Looked up at each event rather than stored, so later events follow a change of the current
    // scene. The cast gives null both for no current scene and for one of another type, and the
    // event is then dropped.
    if (auto* scene = dynamic_cast<BaseScene*>(stage->CurrentScene())) scene->HandleEvent(event, value);
}

UUOwned<MMCommand> BaseDialogScene::MakeEventCommand(EventEnum event, int32_t value) {
    return MakeClassCommand("event command", Stage(), this, &BaseDialogScene::ForwardEvent, event, value);
}

MMCursor* BaseDialogScene::CursorById(int32_t cursorId) { return StageCursorById(Stage(), cursorId); }

bool BaseDialogScene::BuildFromLeaf(ScriptedLeafID sceneLeaf) {
    if (sceneLeaf == kNoLeaf) return true;
    const SceneLeaf leaf(sceneLeaf);
    bool all = true;
    const int32_t pictures = std::min(leaf.PictureCount(), kMaxListRows);
    // The maker stands left of the && so that it runs even after a failure; with the flag on the
    // left, the first failed item would stop the building of the rest. If item 1 of 3 fails, item
    // 2 is still made and the answer is false.
    for (int32_t i = 0; i < pictures; ++i) all = MakePicture(leaf.Picture(i)) && all;
    const int32_t selectors = std::min(leaf.SelectorCount(), kMaxListRows);
    for (int32_t i = 0; i < selectors; ++i) all = MakeSelected(leaf.Selector(i)) && all;
    const int32_t texts = std::min(leaf.PointTextCount(), kMaxListRows);
    for (int32_t i = 0; i < texts; ++i) all = MakeText(leaf.PointText(i)) && all;
    return all;
}

bool BaseDialogScene::MakePicture(ScriptedLeafID pictureLeaf) {
    const PictureLeaf leaf(pictureLeaf);
    auto* picture = new (std::nothrow) MMPictureMolecule(this, leaf.PictureID(), leaf.Position(), leaf.Layer());
    if (picture == nullptr) return false;
    fPictures.push_back(picture);
    return true;
}

bool BaseDialogScene::MakeSelected(ScriptedLeafID selectorLeaf) {
    const SelectorLeaf selector(selectorLeaf);
    const ScriptedLeafID item = selector.ChoiceLeaf();
    switch (selector.ChoiceTag()) {
    case SelectorLeaf::kButton:
        // The maker has already recorded the item through Append, so only its success is passed
        // on.
        return MakeButton(item) != nullptr;
    case SelectorLeaf::kShiftHotSpot:
        return MakeShiftHotSpot(item) != nullptr;
    case SelectorLeaf::kTwoPictureHotSpot:
        return MakeTwoPictureHotSpot(item) != nullptr;
    case SelectorLeaf::kAnimatedButton:
        return MakeAnimatedButton(item) != nullptr;
    default:
        return false;
    }
}

BaseButton* BaseDialogScene::Append(BaseButton* button) {
    // Null means that a check or the allocation failed; keeping it out lets users of Buttons
    // follow each entry without testing it.
    if (button != nullptr) fButtons.push_back(button);
    return button;
}

BaseButton* BaseDialogScene::MakeButton(ScriptedLeafID buttonLeaf) {
    const ButtonLeaf leaf(buttonLeaf);
    const std::string label = leaf.Label();
    // Both pictures must exist in a dialog.
    const int32_t normal = MakeLabelledPicture(leaf.NormalPicture(), label.c_str());
    const int32_t highlighted = MakeLabelledPicture(leaf.HighlightedPicture(), label.c_str());
    UUOwned<MMCommand> command = MakeEventCommand(leaf.EventCode(), leaf.EventValue());
    // A missing highlighted picture fails the button here, whereas BaseScene falls back to the
    // normal one.
    if (!PictureExists(normal) || !PictureExists(highlighted) || !command.IsSet()) return nullptr;
    return Append(new (std::nothrow) StubButton(this, leaf.Position(), normal, highlighted, leaf.EventCode(),
                                                leaf.EventValue(), command, leaf.Layer()));
}

BaseButton* BaseDialogScene::MakeShiftHotSpot(ScriptedLeafID hotSpotLeaf) {
    const ShiftHotSpotLeaf leaf(hotSpotLeaf);
    const Pair shift = leaf.Shift();
    return Append(new (std::nothrow) ShiftHotSpotMolecule(leaf.Picture(), leaf.Position(), leaf.Layer(), this,
                                                          leaf.EventCode(), leaf.EventValue(),
                                                          Size(shift.fX, shift.fY), HotSpotSounds(leaf), leaf.CursorID(),
                                                          MakeCaptionList(leaf, 11)));
}

BaseButton* BaseDialogScene::MakeTwoPictureHotSpot(ScriptedLeafID hotSpotLeaf) {
    const TwoPictureHotSpotLeaf leaf(hotSpotLeaf);
    return Append(new (std::nothrow) TwoPictureHotSpotMolecule(
        leaf.NormalPicture(), leaf.HighlightedPicture(), leaf.Position(), leaf.Layer(), this, leaf.EventCode(),
        leaf.EventValue(), HotSpotSounds(leaf), leaf.CursorID(), MakeCaptionList(leaf, 11)));
}

BaseButton* BaseDialogScene::MakeAnimatedButton(ScriptedLeafID buttonLeaf) {
    const AnimatedButtonLeaf leaf(buttonLeaf);
    // The click sends the event unless the script posts the leaf's cue (0
    // included): then the cue sends it and the click raises the blocker. A
    // button whose cue the script lacks stays a plain button rather than
    // one that does nothing.
    const int16_t cue = leaf.Cue();
    auto* button = new (std::nothrow) AnimatedButtonMolecule(
        this, leaf.EventCode(), leaf.EventValue(), leaf.Script(), MakeEventCommand(leaf.EventCode(), leaf.EventValue()),
        leaf.Layer(), leaf.CursorID(), CaptionList(), kButtonThreadOrder, kResourceMode, false);
    if (button == nullptr) return nullptr;
    // The dialog has no timer thread, so the cue's command runs ForwardEvent itself instead of
    // recording the event as BaseScene does.
    if (cue >= 0)
        button->OfferCue(cue, MakeEventCommand(leaf.EventCode(), leaf.EventValue()),
                         MakeEventCommand(kPushInputBlockerEvent, -1));
    button->Goto(1);
    return Append(button);
}

bool BaseDialogScene::MakeText(ScriptedLeafID textLeaf) {
    const TextLeaf leaf(textLeaf);
    // 1.
    auto* visual = new (std::nothrow) MMPointTextVisual(UUPoint(0, 0), 0);
    if (visual == nullptr) return false;
    // The owner releases the visual if the molecule cannot be made below; the raw pointer stays in
    // use for the setup.
    UUOwned<MMVisual> owner(visual);
    // 2. As stored: no conversion.
    const std::string text = StringListLeaf(leaf.TextList()).StringAt(0);
    // 3.
    FontDescription description;
    description.SetFace(StringListLeaf(leaf.FaceList()).StringAt(0).c_str());
    description.sizeClass = 2;
    visual->SetFont(FontList::Application().FindOrCreate(leaf.FontSize(), description));
    // 4.
    visual->SetText(text.c_str(), 0);
    // A copy is changed and written back, so that the attributes other than the colour keep the
    // values they have by now.
    MMTextAttributes attributes = visual->Attributes();
    const ColorLeaf color(leaf.Color());
    attributes.fColor = MMColor::MMColorFromRGB(static_cast<uint8_t>(color.Red()), static_cast<uint8_t>(color.Green()),
                                                static_cast<uint8_t>(color.Blue()));
    // The copy also holds a justification and a vertical anchor, so it goes back before the style
    // calls, which it could otherwise undo.
    visual->SetAttributes(attributes);
    // 5.
    if (leaf.HasSecondStyle()) visual->SetVerticalAnchor(leaf.SecondStyle());
    // A style that the leaf lacks leaves the visual's own default in place; BaseScene asks the
    // scene services instead.
    if (leaf.HasFirstStyle()) visual->SetJustification(leaf.FirstStyle());
    // 6.
    visual->SetPosition(leaf.Anchor());
    visual->SetLayer(leaf.Layer());
    // 7.
    auto* molecule = new (std::nothrow) MMVisualMolecule(this, owner);
    if (molecule == nullptr) return false;
    fTexts.push_back(molecule);
    return true;
}

} // namespace zibs
