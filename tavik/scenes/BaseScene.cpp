/*
 * Runs a scene whose items are built from script leaves and whose button events are delivered by
 * the scene's own lightweight thread. A button's command records its event in a single slot, and
 * the next running step hands it to HandleEvent. Start can cover the stage with a box until a
 * timer has changed the palette; Stop and the destructor both end that timer and remove the panel
 * and the mouse overlay. The scene owns the molecules added to it, while the item arrays and plain
 * pointers kept beside them only refer to them, so these are cleared whenever a molecule is taken
 * out.
 */
#include "tavik/scenes/BaseScene.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/scenes/SceneServices.h"
#include "zibs/scenes/SceneArrays.h"

#include <algorithm>
#include <new>
#include <string>

namespace tavik {

namespace {

constexpr size_t kMaxSceneText = 255;
constexpr int32_t kCtrlQ = 17;
constexpr int32_t kLineFeed = 10;
// The item kinds the builder makes (0 to 4); others are not the scene's to
// free.
constexpr int32_t kLastBuiltKind = 4;

// The test for a negative number comes first, so a palette picture of -1 means no palette change
// and no picture is looked up.
bool PictureExists(int32_t pictureId) {
    return pictureId >= 0 && MMPictureHandle::MMPictureHandleFromID(pictureId).IsValid();
}

} // namespace

// --- Text labels -----------------------------------------------------------------------

std::unique_ptr<StaticTextVisual> MakeStaticTextVisual(ScriptedLeafID textLeaf) {
    const TextLeaf leaf(textLeaf);
    // 1. The text and the face, each cut to 255 characters.
    const std::string text = StringListLeaf(leaf.TextList()).StringAt(0).substr(0, kMaxSceneText);
    const std::string face = StringListLeaf(leaf.FaceList()).StringAt(0).substr(0, kMaxSceneText);
    // 2. - 4.
    SceneServices& services = CurrentSceneServices();
    // An alignment given in the leaf wins; the services' default is used only where the leaf has
    // none.
    const int32_t horizontal =
        leaf.HasHorizontalAlignment() ? leaf.HorizontalAlignment() : services.DefaultHorizontalAlignment();
    const int32_t vertical =
        leaf.HasVerticalAlignment() ? leaf.VerticalAlignment() : services.DefaultVerticalAlignment();
    // 5.
    MMFont* font = SceneFont(face, leaf.FontSize());
    // 6.
    auto visual = std::unique_ptr<StaticTextVisual>(new (std::nothrow) StaticTextVisual(
        leaf.Anchor(), text.c_str(), leaf.LabelNumber()));
    // Without a font the visual is still returned, but gets no style and no layer here.
    if (visual != nullptr && font != nullptr) {
        visual->SetStyle(font, leaf.ColorIndex(), vertical, horizontal);
        visual->SetLayer(ClampToShort(leaf.Layer()));
    }
    return visual;
}

CaptionList MakeCaptionList(const TypedLeaf& leaf, int16_t tag) {
    CaptionList captions;
    const int32_t count = std::min(leaf.CountRows(tag, 0), BaseScene::kMaxListRows);
    for (int32_t i = 0; i < count; ++i) {
        // A caption that cannot be made is skipped, and later ones move up: if row 1 fails, row 2
        // becomes caption 1. Caption indexes therefore match row numbers only when every row
        // succeeds.
        if (std::unique_ptr<StaticTextVisual> caption = MakeStaticTextVisual(leaf.FindRowResourceID(tag, 0, i)))
            captions.push_back(std::move(caption));
    }
    return captions;
}

// --- Palette timer ---------------------------------------------------------------------

PaletteChangeTimer::PaletteChangeTimer(BaseScene* scene)
    : MMLightweightThread("PaletteChangeTimer", scene->Stage()), fScene(scene) {}

bool PaletteChangeTimer::StepBody() {
    if (State() == kTerminating) return false;
    if (State() == kRunning) {
        // The first running step only clears the flag and sleeps; the next one applies the palette
        // and ends the thread by returning false. This leaves a pause in which the covering box
        // can appear before the colors change.
        if (!fFirstStep) {
            fScene->ApplyPalette();
            return false;
        }
        fFirstStep = false;
    }
    SleepFor(1);
    return true;
}

// --- BaseScene -------------------------------------------------------------------------

BaseScene::BaseScene(int16_t threadOrder) : MMLightweightThread("Scene Button Handler thread", EngineStage::Current()) {
    // The thread is set going at construction and not in Start, so events can be delivered as soon
    // as its first running step comes. The order is set before activation.
    SetOrder(threadOrder);
    Activate();
}

BaseScene::~BaseScene() {
    // The thread is ended first, so no event is delivered while the parts below are taken down.
    // The rest repeats the cleanup of Stop for a scene destroyed without it; each call does
    // nothing when its part is already gone.
    Terminate();
    EndPaletteChange();
    HidePanel();
    DeleteOverlay();
    fOverlayDepth = 0;
}

bool BaseScene::StepBody() {
    if (State() == kTerminating) return false;
    // In a state other than running, a recorded event is not dropped but waits in its slot for the
    // next running step.
    if (State() == kRunning) DeliverPendingEvent();
    SleepFor(1);
    return true;
}

void BaseScene::Start(MMVisualEnclosure* enclosure) {
    fBackground = nullptr;
    // Ends a timer left from an earlier Start before the engine's Start runs, so an old timer
    // cannot act on the new scene contents.
    EndPaletteChange();
    MMScene::Start(enclosure);
    if (PictureExists(fPalettePicture)) {
        fPaletteTimer.reset(new (std::nothrow) PaletteChangeTimer(this));
        if (fPaletteTimer) fPaletteTimer->Activate();
        auto box = std::unique_ptr<MMSolidBoxVisual>(
            new (std::nothrow) MMSolidBoxVisual(kFullScreenBox, kBackgroundColor, 0, kOverlayLayer));
        if (box) {
            // The scene owns the box; fBackground only remembers it so that ApplyPalette can
            // remove it.
            fBackground = AddToScene(std::unique_ptr<MMVisualMolecule<MMSolidBoxVisual>>(
                new (std::nothrow) MMVisualMolecule<MMSolidBoxVisual>(std::move(box))));
        }
    }
}

void BaseScene::Stop() {
    // The palette picture counts for one run of the scene: it must be set again before the next
    // Start to get another palette change.
    fPalettePicture = -1;
    EndPaletteChange();
    // Panel and overlay go before the engine's Stop deletes the scene's molecules; afterwards the
    // pointers used to find them would dangle.
    HidePanel();
    DeleteOverlay();
    fOverlayDepth = 0;
    fBackground = nullptr; // a molecule of the scene: the engine's Stop deletes it
    MMScene::Stop();
}

void BaseScene::EndPaletteChange() {
    // Terminated before it is deleted, because the timer holds a plain pointer to this scene and
    // calls ApplyPalette through it.
    if (fPaletteTimer) fPaletteTimer->Terminate();
    fPaletteTimer.reset();
}

void BaseScene::RemoveAndDelete(MMMolecule* molecule) {
    // TakeMolecule hands ownership back, and the reset deletes the molecule at once. The caller's
    // own pointer is not changed, so it has to be cleared after the call.
    if (molecule != nullptr) TakeMolecule(molecule).reset();
}

void BaseScene::DeleteOverlay() {
    RemoveAndDelete(fOverlay);
    fOverlay = nullptr;
}

bool BaseScene::HandleChar(int32_t character) {
    // A line feed counts as handled and goes no further, so the engine's scene does not see it.
    if (character == kLineFeed) return true;
    if (character == kCtrlQ) {
        Quit();
        return true;
    }
    return MMScene::HandleChar(character);
}

void BaseScene::HandleEvent(EventEnum event, int32_t) {
    if (event == kQuitEvent) Quit();
    else if (event == kPushInputBlockerEvent) PushMouseOverlay(true);
}

void BaseScene::GoToScene(int32_t sceneNumber) {
    MMCursorManager* cursors = MMCursorManager::Global();
    // The wait is begun and ended in pairs on every path, also when no scene or application is
    // found. The scene change itself is only posted here and happens when the command runs.
    if (cursors != nullptr) cursors->BeginWait();
    SceneServices& services = CurrentSceneServices();
    MMScene* scene = services.StageScene(sceneNumber);
    MMApplication* application = services.Application();
    if (scene != nullptr && application != nullptr) {
        UUOwned<MMCommand> change = application->MakeChangeSceneCommand(scene, nullptr);
        if (change.IsSet()) change->Post();
    }
    if (cursors != nullptr) cursors->EndWait();
}

UUOwned<MMCommand> BaseScene::MakeEventCommand(EventEnum event, int32_t value) {
    // This command calls HandleEvent directly when it runs, at its own priority. Compare
    // MakeButtonEventCommand, whose command only records the event for the scene's next step.
    UUOwned<MMCommand> command = MakeClassCommand("event command", Stage(), this, &BaseScene::HandleEvent, event, value);
    if (command.IsSet()) command->SetPriority(kEventCommandOrder);
    return command;
}

UUOwned<MMCommand> BaseScene::MakeButtonEventCommand(EventEnum event, int32_t value) {
    return MakeClassCommand("Button event command", Stage(), this, &BaseScene::PostButtonEvent, event, value);
}

void BaseScene::PostButtonEvent(EventEnum event, int32_t value) {
    // There is one slot and no queue: if two button events are recorded before the next step, only
    // the second is delivered.
    fPendingEvent = event;
    fPendingValue = value;
}

void BaseScene::DeliverPendingEvent() {
    if (fPendingEvent == kNoEvent) return;
    const EventEnum event = fPendingEvent;
    const int32_t value = fPendingValue;
    // Cleared first: the handler may record the next event.
    fPendingEvent = kNoEvent;
    fPendingValue = -1;
    HandleEvent(event, value);
}

void BaseScene::PushMouseOverlay(bool push) {
    if (push) {
        // Overlays are counted, and all pushes share one molecule. Two pushes bring the depth to
        // 2, the first pop to 1 with the overlay still in place, and the second to 0, which
        // deletes it.
        if (fOverlayDepth == 0 && fOverlay == nullptr) {
            fOverlay = AddToScene(std::unique_ptr<MMMouseVisualMolecule>(new (std::nothrow) MMMouseVisualMolecule(
                UUOwned<MMCommand>(), kFullScreenBox, kOverlayLayer, ArrowCursor())));
        }
        // Counted also when the molecule could not be made, so pops balance.
        if (fOverlayDepth < INT16_MAX) ++fOverlayDepth;
        return;
    }
    // A pop without a matching push is ignored, so the depth cannot become negative and upset
    // later pushes.
    if (fOverlayDepth <= 0) return;
    if (--fOverlayDepth == 0) DeleteOverlay();
}

void BaseScene::Quit() {
    MMApplication* application = CurrentSceneServices().Application();
    if (application == nullptr) return;
    UUOwned<MMCommand> quit = application->MakeQuitCommand();
    if (quit.IsSet()) quit->Post();
}

void BaseScene::ApplyPalette() {
    MMApplication* application = CurrentSceneServices().Application();
    MMColorEntry colors[kColorTableEntries];
    // If there is no application, no picture or no readable colors, the old palette stays, but the
    // box below is removed all the same; otherwise the stage would remain covered.
    if (application != nullptr && PictureExists(fPalettePicture) &&
        MMPictureHandle::MMPictureHandleFromID(fPalettePicture).Colors(colors)) {
        application->SetColors(colors);
    }
    // The box covered the stage only until the palette changed.
    RemoveAndDelete(fBackground);
    fBackground = nullptr;
}

MMCursorHandle* BaseScene::CursorById(int32_t cursorId) {
    if (cursorId == kCursorArrow) return ArrowCursor();
    // The scene keeps ownership of the handle, so callers must not delete the pointer they get.
    // Asking twice for the same number, other than the arrow's, makes two handles.
    fCursors.push_back(std::make_unique<MMCursorHandle>(cursorId));
    return fCursors.back().get();
}

// --- Panel -----------------------------------------------------------------------------

bool BaseScene::ShowPanel(ScriptedLeafID sceneLeaf, int32_t value) {
    // The old panel must go first: BuildFromLeaf sets the four arrays to null, and the old items
    // could then no longer be found through them.
    HidePanel();
    const bool built = BuildFromLeaf(sceneLeaf, &fPanelButtons, &fPanelPictures, &fPanelAnimations, &fPanelTexts);
    // The catcher covers the full screen and carries the panel event with value -1. It is added
    // even when building reports a failure, and the items that were built stay until HidePanel.
    fPanelCatcher = AddToScene(std::unique_ptr<MMMouseVisualMolecule>(new (std::nothrow) MMMouseVisualMolecule(
        MakeEventCommand(kPanelEvent, -1), kFullScreenBox, kOverlayLayer, ArrowCursor())));
    // Set after the HidePanel call above, which resets the value to 0.
    fPanelValue = value;
    return built;
}

void BaseScene::HidePanel() {
    // Freed whatever the value: a panel shown with value 0 still has items.
    FreeButtons(&fPanelButtons, true);
    FreePictures(&fPanelPictures, true);
    FreeAnimations(&fPanelAnimations, true);
    FreeVisuals(&fPanelTexts, true);
    RemoveAndDelete(fPanelCatcher);
    fPanelCatcher = nullptr;
    fPanelValue = 0;
}

// --- Building --------------------------------------------------------------------------

bool BaseScene::BuildFromLeaf(ScriptedLeafID sceneLeaf, BaseButton*** molecules, MMStaticPicture*** pictures,
                              MMAnimationMolecule*** animations, StaticTextMolecule*** texts) {
    // All requested arrays are null before anything is built, so a caller can pass them to the
    // Free methods whatever the result. A caller may pass null for an array it does not want.
    if (molecules != nullptr) *molecules = nullptr;
    if (pictures != nullptr) *pictures = nullptr;
    if (animations != nullptr) *animations = nullptr;
    if (texts != nullptr) *texts = nullptr;
    const SceneLeaf leaf(sceneLeaf);
    bool ok = true;
    // The four lists share the ok flag, and each call is made whatever the earlier ones reported.
    zibs::BuildItemList(leaf, SceneLeaf::kPictures, kMaxListRows, pictures, ok,
                        [this](ScriptedLeafID id) { return MakePicture(id); });
    zibs::BuildItemList(leaf, SceneLeaf::kSelectors, kMaxListRows, molecules, ok,
                        [this](ScriptedLeafID id) { return MakeSelected(id); });
    zibs::BuildItemList(leaf, SceneLeaf::kAnimations, kMaxListRows, animations, ok,
                        [this](ScriptedLeafID id) { return MakeAnimation(id); });
    zibs::BuildItemList(leaf, SceneLeaf::kTexts, kMaxListRows, texts, ok,
                        [this](ScriptedLeafID id) { return MakeVisualMolecule(id); });
    return ok;
}

MMStaticPicture* BaseScene::MakePicture(ScriptedLeafID pictureLeaf) {
    const PictureLeaf leaf(pictureLeaf);
    return AddToScene(std::unique_ptr<MMStaticPicture>(
        new (std::nothrow) MMStaticPicture(leaf.PictureID(), leaf.Position(), leaf.Layer(), 0, 0)));
}

BaseButton* BaseScene::MakeSelected(ScriptedLeafID selectorLeaf) {
    const SelectorLeaf selector(selectorLeaf);
    const ScriptedLeafID item = selector.ChoiceLeaf();
    switch (selector.ChoiceTag()) {
    case SelectorLeaf::kButton:
        return MakeButton(item);
    case SelectorLeaf::kShiftHotSpot:
        return MakeShiftHotSpot(item);
    case SelectorLeaf::kTwoPictureHotSpot:
        return MakeTwoPictureHotSpot(item);
    case SelectorLeaf::kPopUp:
        return MakePopUp(item);
    case SelectorLeaf::kAnimatedButton:
        return MakeAnimatedButton(item);
    case SelectorLeaf::kClickAndHoldButton:
        return MakeClickAndHoldButton(item);
    // An unknown tag gives no item rather than a substitute.
    default:
        return nullptr;
    }
}

MMAnimationMolecule* BaseScene::MakeAnimation(ScriptedLeafID animationLeaf) {
    const AnimationLeaf leaf(animationLeaf);
    auto animation = std::unique_ptr<MMAnimationMolecule>(new (std::nothrow)
                                                              MMAnimationMolecule(leaf.Script(), kAnimationRealtime));
    if (!animation) return nullptr;
    animation->SetLayer(ClampToShort(leaf.Layer()));
    // The animation is stopped and set to label 1 while it is still owned here; only then does the
    // scene take it over.
    animation->Stop();
    animation->StartAt(1);
    return AddToScene(std::move(animation));
}

StaticTextMolecule* BaseScene::MakeVisualMolecule(ScriptedLeafID textLeaf) {
    std::unique_ptr<StaticTextVisual> text = MakeStaticText(textLeaf);
    if (!text) return nullptr;
    return AddToScene(std::unique_ptr<StaticTextMolecule>(new (std::nothrow) StaticTextMolecule(std::move(text))));
}

// --- Arrays ----------------------------------------------------------------------------

MMMolecule* BaseScene::MoleculeOf(BaseButton* button) { return dynamic_cast<MMMolecule*>(button); }

template <class T>
void BaseScene::FreeArray(T*** array, bool deleteThem) {
    if (array == nullptr || *array == nullptr) return;
    // The arrays end with a null pointer and carry no count: for A, B, null the loop takes A and B
    // out of the scene and stops.
    for (T** p = *array; *p != nullptr; ++p) {
        std::unique_ptr<MMMolecule> taken = TakeMolecule(*p);
        // Without deletion the caller owns the element from now on.
        if (!deleteThem) taken.release();
    }
    // Without deletion the array itself also stays allocated and the caller's pointer unchanged,
    // since it is the only list of the released elements.
    if (!deleteThem) return;
    delete[] *array;
    *array = nullptr;
}

void BaseScene::FreeButtons(BaseButton*** array, bool deleteThem) {
    if (array == nullptr || *array == nullptr) return;
    for (BaseButton** p = *array; *p != nullptr; ++p) {
        // Items of kinds the builder does not make are not the scene's to free.
        if ((*p)->Kind() > kLastBuiltKind) continue;
        // A button part is not itself a molecule, so MoleculeOf crosses over to the item's other
        // base with a dynamic_cast, which gives null for an item that has none.
        std::unique_ptr<MMMolecule> taken = TakeMolecule(MoleculeOf(*p));
        if (!deleteThem) taken.release();
    }
    if (!deleteThem) return;
    delete[] *array;
    *array = nullptr;
}

void BaseScene::FreePictures(MMStaticPicture*** array, bool deleteThem) { FreeArray(array, deleteThem); }
void BaseScene::FreeAnimations(MMAnimationMolecule*** array, bool deleteThem) { FreeArray(array, deleteThem); }
void BaseScene::FreeVisuals(StaticTextMolecule*** array, bool deleteThem) { FreeArray(array, deleteThem); }

BaseButton* BaseScene::FindMolecule(BaseButton** array, EventEnum event, int32_t value, int32_t n) {
    return zibs::FindItem(array, event, value, n);
}

int32_t BaseScene::CountMolecules(BaseButton** array, EventEnum event, int32_t value) {
    return zibs::CountItems(array, event, value);
}

BaseButton* BaseScene::FindMoleculePart(BaseButton** array, EventEnum event, int32_t value, bool hide, int32_t n) {
    BaseButton* button = FindMolecule(array, event, value, n);
    // Virtual, so an item with its own HidePart hides more than a caption; the scroll bar, for
    // one, hides its arrows, thumb and track. Null is returned, and nothing hidden, when no item
    // matches.
    if (button != nullptr) button->HidePart(hide);
    return button;
}

StaticTextMolecule* BaseScene::FindTextVisual(StaticTextMolecule** array, int16_t labelNumber) {
    if (array == nullptr) return nullptr;
    for (StaticTextMolecule** p = array; *p != nullptr; ++p) {
        // The first match wins when several texts share a label number, and molecules without a
        // visual are passed over.
        if ((*p)->GetVisual() != nullptr && (*p)->GetVisual()->LabelNumber() == labelNumber) return *p;
    }
    return nullptr;
}

} // namespace tavik
