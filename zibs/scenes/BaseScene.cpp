/*
 * Runs a script-built scene: it builds molecules from leaves, routes their events to HandleEvent
 * and manages the helpers beside them. Start creates the timer thread and, where wanted, the rich
 * text proxy, the palette timer and the background; Stop takes the helpers down before the
 * engine's own Stop. Item commands call HandleEvent directly, while cue commands record one
 * pending event that the timer thread delivers on a later step. The built arrays end with a null
 * pointer and go to the caller, who frees them with the matching Free method. Labelled pictures
 * and fonts are cached across scenes.
 */
#include "zibs/scenes/BaseScene.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMCursor.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMFont.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "zibs/Agent.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/ItemLeaves.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/scenes/SceneArrays.h"
#include "zibs/scenes/SceneServices.h"

#include <map>
#include <string>
#include <tuple>

namespace zibs {

namespace {

constexpr size_t kMaxSceneText = 255;
constexpr char kCtrlQ = 17;
constexpr char kLineFeed = 10;
// The system font of the labels drawn on push buttons.
constexpr char kSystemFontFace[] = "Sans";
constexpr int16_t kSystemFontSize = 13;
// What the animated buttons of a scene are given.
constexpr int32_t kButtonThreadOrder = 100;
constexpr int32_t kResourceMode = 1;

// Each component is cut to its low 8 bits, so the leaf's values have to lie in 0 .. 255; 256 would
// come out as 0.
MMColor ColorOfLeaf(ScriptedLeafID leaf) {
    const ColorLeaf color(leaf);
    return MMColor::MMColorFromRGB(static_cast<uint8_t>(color.Red()), static_cast<uint8_t>(color.Green()),
                                   static_cast<uint8_t>(color.Blue()));
}

// The labelled copies by (collection, picture, label); each keeps its
// picture's slot in use. Made once and never destroyed, so that a program
// that ends without clearing it never reaches a collection that is gone.
using LabelKey = std::tuple<MMBitmapPictureCollection*, int32_t, std::string>;
std::map<LabelKey, MMPictureHandle>& LabelledPictures() {
    static auto* pictures = new std::map<LabelKey, MMPictureHandle>();
    return *pictures;
}

template <class T>
void FreeArray(T*** array, bool deleteThem) {
    // With deleteThem false nothing is freed, not even the array itself, and the caller keeps its
    // pointer. Otherwise the pointer is set to null at the end, so a second call does nothing.
    if (array == nullptr || *array == nullptr || !deleteThem) return;
    // The array carries no count; the null entry at its end stops the walk.
    for (T** p = *array; *p != nullptr; ++p) delete *p;
    delete[] *array;
    *array = nullptr;
}

} // namespace

StaticTextVisual::~StaticTextVisual() = default;

FontCache& SceneFontCache() {
    static FontCache cache;
    return cache;
}

// Draws a label into a copy of a picture and answers the copy's identifier. A failure on the way
// answers the unlabelled picture's identifier instead and stores nothing in the cache, so a button
// can still be built and the next call tries again. The same collection, picture and label give
// the same copy, so buttons that look alike share one slot.
int32_t MakeLabelledPicture(int32_t pictureId, const char* label) {
    // 1. Nothing to label.
    if (!PictureExists(pictureId) || label == nullptr || label[0] == '\0') return pictureId;
    SceneServices& services = CurrentSceneServices();
    MMBitmapPictureCollection* collection = services.GeneratedPictures();
    if (collection == nullptr) return pictureId;
    // The collection is part of the key, so that a copy stored in one collection is not answered
    // while another is current.
    const LabelKey key(collection, pictureId, label);
    auto found = LabelledPictures().find(key);
    if (found != LabelledPictures().end()) return found->second.GlobalID();

    // 2. The picture on white.
    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(pictureId);
    const UUDelta size = picture.Size();
    ArtistAgent artist;
    WinMMOffscreenSurface* surface = artist.CreateSurfaceFilled(size, MMColor::MMColorFromRGB(255, 255, 255));
    if (surface == nullptr) return pictureId;
    const UUBox whole = UUBox::UUBoxBaseFromPointAndSize(UUPoint(0, 0), size);
    MMDrawPicture(*surface, picture, whole, whole, nullptr, nullptr);

    // 3. The label in black, centred.
    MMTextAttributes attributes;
    attributes.fFont = SceneFontCache().Find(kSystemFontFace, kSystemFontSize);
    attributes.fColor = MMColor::MMColorFromRGB(0, 0, 0);
    attributes.fJustification = 1;
    attributes.fVerticalAnchor = 1;
    // With both alignments set to 1, the point given here is the label's centre: in a picture of
    // 80 x 20 it is (40, 10).
    surface->DrawStyledText(label, size.fDx / 2, size.fDy / 2, attributes);

    // 4. Kept as a new picture with the program's palette.
    BitmapAgent pixels;
    const MMBitmap bitmap = pixels.FromSurface(*surface);
    if (bitmap.fPixelBase == nullptr) return pictureId;
    MMPalette256 palette{};
    const MMPalette256* applicationPalette = services.ApplicationPalette();
    if (applicationPalette != nullptr) {
        palette = *applicationPalette;
        for (auto& entry : palette.fEntries) entry.fSpare = 0;
    }
    MMPictureHandle labelled =
        collection->StoreBitmapInFreeSlot(bitmap, applicationPalette != nullptr ? &palette : nullptr);
    if (!labelled.IsSet()) return pictureId;
    const int32_t id = labelled.GlobalID();
    LabelledPictures().emplace(key, labelled);
    return id;
}

// Lets go of the slots, so identifiers that MakeLabelledPicture answered earlier should no longer
// be in use by a button.
void ClearLabelledPictures() { LabelledPictures().clear(); }

// --- Threads ---------------------------------------------------------------------------------

BSceneThread::BSceneThread(BaseScene* scene) : MMLightweightThread("Base Scene Timer", scene->Stage()), fScene(scene) {}

bool BSceneThread::StepBody() {
    if (State() == kTerminating) return false;
    // A running step delivers at most one event and then sleeps. Recording an event is therefore
    // enough to have it handled outside the code that recorded it.
    if (State() == kRunning) fScene->DeliverPendingEvent();
    SleepFor(1);
    return true;
}

PaletteChangeTimer::PaletteChangeTimer(BaseScene* scene)
    : MMLightweightThread("PaletteChangeTimer", scene->Stage()), fScene(scene) {}

bool PaletteChangeTimer::StepBody() {
    if (State() == kTerminating) return false;
    if (State() == kRunning) {
        // The first running step only clears the flag and sleeps, so the palette is applied on the
        // second; false then ends the thread, while its object stays until EndPaletteChange.
        if (!fFirstStep) {
            fScene->ApplyPalette();
            return false;
        }
        fFirstStep = false;
    }
    SleepFor(1);
    return true;
}

// --- BaseScene -------------------------------------------------------------------------------

BaseScene::BaseScene(MMStage* stage, int16_t threadOrder) : MMScene(stage), fThreadOrder(threadOrder) {}

// Repeats Stop's clean-up for a scene that is deleted without being stopped. After a Stop the
// pointers are already null and the owners empty, so nothing is deleted twice.
BaseScene::~BaseScene() {
    DeleteOverlay();
    fOverlayDepth = 0;
    EndPaletteChange();
    EndTimerThread();
    fOwnedMouseMolecule.Reset();
    if (fRichTextProxy != nullptr) {
        fRichTextProxy->SetOwnedByScene(1);
        delete fRichTextProxy;
        fRichTextProxy = nullptr;
    }
}

void BaseScene::Start() {
    // 1.
    fRichTextProxy = nullptr;
    // The raw pointers are overwritten here, not deleted, so a Stop has to come between two
    // Starts.
    fBackground = nullptr;
    fPaletteTimer.Reset();
    // 2.
    fTimerThread.Set(new (std::nothrow) BSceneThread(this));
    if (fTimerThread.IsSet()) {
        fTimerThread->SetOrder(fThreadOrder);
        fTimerThread->Activate();
    }
    // 3.
    if (UsesRichTextProxy()) {
        // The styled-text form, so that text assets read their lines back.
        fRichTextProxy = new (std::nothrow) TSMRichTextProxyMolecule(this, UUBox(0, 0, 1, 1), true);
        // Flag 0 keeps the proxy out of the engine's own clean-up; Stop and the destructor set it
        // back to 1 and delete the proxy themselves.
        if (fRichTextProxy != nullptr) fRichTextProxy->SetOwnedByScene(0);
    }
    // 4.
    if (PictureExists(fPalettePicture)) {
        // The palette picture has to be set before Start to have an effect here, and again before
        // each restart, since Stop resets it to -1.
        fPaletteTimer.Set(new (std::nothrow) PaletteChangeTimer(this));
        if (fPaletteTimer.IsSet()) fPaletteTimer->Activate();
        UUOwned<MMVisual> box(new (std::nothrow)
                                  MMSolidBoxVisual(kFullSceneBox, MMColor::MMColorFromIndex(10), kOverlayLayer));
        if (box.IsSet()) fBackground = new (std::nothrow) MMVisualMolecule(this, box);
    }
}

void BaseScene::Stop() {
    fPalettePicture = -1;
    EndPaletteChange();
    if (fRichTextProxy != nullptr) {
        fRichTextProxy->SetOwnedByScene(1);
        delete fRichTextProxy;
        fRichTextProxy = nullptr;
    }
    DeleteOverlay();
    fOverlayDepth = 0;
    EndTimerThread();
    fOwnedMouseMolecule.Reset();
    fBackground = nullptr; // a molecule of the scene: the engine's Stop deletes it
    MMScene::Stop();
}

void BaseScene::EndPaletteChange() {
    // The thread is taken off the schedule before it is deleted, so that no step runs on a deleted
    // thread or reaches a scene that is going away.
    if (fPaletteTimer.IsSet()) fPaletteTimer->StopIfScheduled();
    fPaletteTimer.Reset();
}

void BaseScene::EndTimerThread() {
    if (fTimerThread.IsSet()) fTimerThread->StopIfScheduled();
    fTimerThread.Reset();
}

void BaseScene::DeleteOverlay() {
    // The depth is left alone: Stop and the destructor reset it themselves, and PushMouseOverlay
    // comes here only once it has counted down to 0.
    if (fOverlay == nullptr) return;
    fOverlay->SetOwnedByScene(1);
    delete fOverlay;
    fOverlay = nullptr;
}

bool BaseScene::KeyDown(uint32_t key) {
    const MMKeyEvent keyEvent = MMKeyEvent::MMKeyEventFromPayload(key);
    // Only plain single characters are treated here; special keys and those with a second
    // character go on to the engine. Ctrl+Q counts as handled even when the user declines to quit.
    if (!keyEvent.IsSpecialKey() && keyEvent.fSecondCharacter == 0) {
        if (keyEvent.fCharacter == kLineFeed) return true;
        if (keyEvent.fCharacter == kCtrlQ) {
            if (CurrentSceneServices().ConfirmQuit()) Quit();
            return true;
        }
    }
    return MMScene::KeyDown(key);
}

void BaseScene::HandleEvent(EventEnum event, int32_t) {
    // The blocker event only raises the overlay. Whoever handles the event that follows has to
    // call PushMouseOverlay(false), or the scene stays closed to the mouse.
    if (event == kQuitEvent) Quit();
    else if (event == kPushInputBlockerEvent) PushMouseOverlay(true);
}

void BaseScene::GoToScene(int32_t sceneNumber) {
    if (Stage() == nullptr) return;
    // Lives to the end of the method, so the wait cursor covers the lookup of the scene. The
    // change itself is only posted here.
    WaitCursorAgent wait(*Stage());
    MMBaseScene* scene = CurrentSceneServices().StageScene(sceneNumber);
    if (scene == nullptr) return;
    UUOwned<MMCommand> change = Stage()->MakeChangeSceneCommand(scene, nullptr, nullptr);
    if (change.IsSet()) change->Post();
}

UUOwned<MMCommand> BaseScene::MakeEventCommand(EventEnum event, int32_t value) {
    return MakeClassCommand("event command", Stage(), this, &BaseScene::HandleEvent, event, value);
}

UUOwned<MMCommand> BaseScene::MakeButtonEventCommand(EventEnum event, int32_t value) {
    // Runs PostButtonEvent, which only records; HandleEvent follows on a step of the timer thread.
    // A command from MakeEventCommand calls HandleEvent itself.
    return MakeClassCommand("Button event command", Stage(), this, &BaseScene::PostButtonEvent, event, value);
}

void BaseScene::PostButtonEvent(EventEnum event, int32_t value) {
    // There is one slot, so a second event recorded before the next delivery replaces the first:
    // after 20 and then 21, only 21 is handled.
    fPendingEvent = event;
    fPendingValue = value;
}

void BaseScene::DeliverPendingEvent() {
    // kNoEvent doubles as the mark of an empty slot, so a recorded event of code 0 is not
    // delivered.
    if (fPendingEvent == kNoEvent) return;
    const EventEnum event = fPendingEvent;
    const int32_t value = fPendingValue;
    // Cleared first: the handler may record the next event.
    fPendingEvent = kNoEvent;
    fPendingValue = -1;
    HandleEvent(event, value);
}

void BaseScene::PushMouseOverlay(bool push) {
    // Pushes are counted: the first makes the overlay and the last pop deletes it, so two pushes
    // and one pop leave depth 1 and the mouse still blocked. A pop at depth 0 is ignored.
    if (push) {
        if (fOverlayDepth == 0 && fOverlay == nullptr) {
            fOverlay = new (std::nothrow)
                MMMouseVisualMolecule(this, UUOwned<MMCommand>(), kFullSceneBox, kOverlayLayer, nullptr);
            if (fOverlay != nullptr) fOverlay->SetOwnedByScene(0);
        }
        // Counted also when the molecule could not be made, so pops balance.
        if (fOverlayDepth < INT16_MAX) ++fOverlayDepth;
        return;
    }
    if (fOverlayDepth <= 0) return;
    if (--fOverlayDepth == 0) DeleteOverlay();
}

void BaseScene::Quit() {
    if (Stage() == nullptr) return;
    UUOwned<MMCommand> quit = Stage()->MakeQuitCommand();
    if (quit.IsSet()) quit->Post();
}

void BaseScene::ApplyPalette() {
    if (!PictureExists(fPalettePicture)) return;
    MMPalette256 palette{};
    if (MMPictureHandle::MMPictureHandleFromID(fPalettePicture).CopyPalette(palette))
        CurrentSceneServices().SetStagePalette(palette);
}

void BaseScene::SetOwnedMouseMolecule(UUOwned<MMMouseVisualMolecule> molecule) {
    // The scene must not delete what fOwnedMouseMolecule deletes, so the molecule is marked before
    // it is stored. An unset argument empties the slot.
    if (molecule.IsSet()) molecule->SetOwnedByScene(0);
    fOwnedMouseMolecule = molecule;
}

MMCursor* BaseScene::CursorById(int32_t cursorId) { return StageCursorById(Stage(), cursorId); }

// --- Building --------------------------------------------------------------------------------

bool BaseScene::BuildFromLeaf(ScriptedLeafID sceneLeaf, BaseButton*** molecules, MMPictureMolecule*** pictures,
                              MMAnimationMolecule*** animations, MMVisualMolecule*** texts) {
    // Answers false and leaves the four outputs untouched, so callers should set them to null
    // beforehand. BaseDialogScene answers true for the same identifier.
    if (sceneLeaf == kNoLeaf) return false;
    if (molecules != nullptr) *molecules = nullptr;
    if (pictures != nullptr) *pictures = nullptr;
    if (animations != nullptr) *animations = nullptr;
    if (texts != nullptr) *texts = nullptr;
    const SceneLeaf leaf(sceneLeaf);
    bool ok = true;
    // The numbers are the leaf's tags: 0 for pictures, 2 for selected items, 5 for animations and
    // 1 for texts. One flag is shared by the four lists, so the answer covers them together.
    BuildItemList(leaf, 0, kMaxListRows, pictures, ok, [this](ScriptedLeafID id) { return MakePicture(id); });
    BuildItemList(leaf, 2, kMaxListRows, molecules, ok, [this](ScriptedLeafID id) { return MakeSelected(id); });
    BuildItemList(leaf, 5, kMaxListRows, animations, ok, [this](ScriptedLeafID id) { return MakeAnimation(id); });
    BuildItemList(leaf, 1, kMaxListRows, texts, ok, [this](ScriptedLeafID id) { return MakeVisualMolecule(id); });
    return ok;
}

MMPictureMolecule* BaseScene::MakePicture(ScriptedLeafID pictureLeaf) {
    const PictureLeaf leaf(pictureLeaf);
    return new (std::nothrow) MMPictureMolecule(this, leaf.PictureID(), leaf.Position(), leaf.Layer());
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
    default:
        return nullptr;
    }
}

MMAnimationMolecule* BaseScene::MakeAnimation(ScriptedLeafID animationLeaf) {
    const AnimationLeaf leaf(animationLeaf);
    auto* animation = new (std::nothrow) MMAnimationMolecule(this, leaf.Script(), kResourceMode,
                                                             UUOwned<MMAnimationThread>());
    if (animation == nullptr) return nullptr;
    animation->SetLayerOffset(leaf.Layer());
    if (animation->Thread() != nullptr) animation->Thread()->StopIfScheduled();
    animation->Goto(1);
    return animation;
}

MMVisualMolecule* BaseScene::MakeVisualMolecule(ScriptedLeafID textLeaf) {
    UUOwned<MMVisual> text(MakeStaticText(textLeaf));
    if (!text.IsSet()) return nullptr;
    return new (std::nothrow) MMVisualMolecule(this, text);
}

StaticTextVisual* MakeStaticTextVisual(ScriptedLeafID textLeaf) {
    const TextLeaf leaf(textLeaf);
    // 1.
    const std::string text = LoadScriptText(leaf.TextList()).substr(0, kMaxSceneText);
    const std::string face = LoadScriptText(leaf.FaceList()).substr(0, kMaxSceneText);
    // 2. - 4.
    SceneServices& services = CurrentSceneServices();
    // Each style falls back on its own, so a leaf can give one and leave the other to the
    // services.
    const int32_t horizontal = leaf.HasFirstStyle() ? leaf.FirstStyle() : services.DefaultHorizontalAlignment();
    const int32_t vertical = leaf.HasSecondStyle() ? leaf.SecondStyle() : services.DefaultVerticalAlignment();
    // 5.
    MMSystemFont* font = SceneFontCache().Find(face.c_str(), leaf.FontSize());
    // 6.
    auto* visual = new (std::nothrow) StaticTextVisual(leaf.Anchor(), text.c_str(), leaf.LabelNumber());
    // Without a font the visual is still answered, with the style and layer its constructor gave
    // it. SetStyle takes the vertical alignment before the horizontal one.
    if (visual != nullptr && font != nullptr) {
        visual->SetStyle(font, ColorOfLeaf(leaf.Color()), vertical, horizontal);
        visual->SetLayer(leaf.Layer());
    }
    return visual;
}

CaptionList MakeCaptionList(const TypedLeaf& leaf, int16_t tag) {
    CaptionList captions;
    const int32_t count = std::min(leaf.CountRows(tag, 0), BaseScene::kMaxListRows);
    for (int32_t i = 0; i < count; ++i) {
        // A caption that cannot be made is skipped and the later ones move up: if row 1 of 3
        // fails, row 2 becomes caption 1. SetCurrent counts these positions, not the leaf's rows.
        if (StaticTextVisual* caption = MakeStaticTextVisual(leaf.FindRowResourceID(tag, 0, i)))
            captions.emplace_back(caption);
    }
    return captions;
}

BaseButton* BaseScene::MakeButton(ScriptedLeafID buttonLeaf) {
    const ButtonLeaf leaf(buttonLeaf);
    const std::string label = leaf.Label();
    const int32_t normal = MakeLabelledPicture(leaf.NormalPicture(), label.c_str());
    // Without a highlighted picture the button shows the normal one in both states. If the leaf
    // names the same picture twice, the cache answers one labelled copy for both.
    const int32_t highlighted =
        PictureExists(leaf.HighlightedPicture()) ? MakeLabelledPicture(leaf.HighlightedPicture(), label.c_str()) : normal;
    UUOwned<MMCommand> command = MakeEventCommand(leaf.EventCode(), leaf.EventValue());
    if (!PictureExists(normal) || !PictureExists(highlighted) || !command.IsSet()) return nullptr;
    return new (std::nothrow) StubButton(this, leaf.Position(), normal, highlighted, leaf.EventCode(),
                                         leaf.EventValue(), command, leaf.Layer());
}

BaseButton* BaseScene::MakeShiftHotSpot(ScriptedLeafID hotSpotLeaf) {
    const ShiftHotSpotLeaf leaf(hotSpotLeaf);
    const Pair shift = leaf.Shift();
    return new (std::nothrow) ShiftHotSpotMolecule(leaf.Picture(), leaf.Position(), leaf.Layer(), this,
                                                   leaf.EventCode(), leaf.EventValue(), Size(shift.fX, shift.fY),
                                                   HotSpotSounds(leaf), leaf.CursorID(), MakeCaptionList(leaf, 11));
}

BaseButton* BaseScene::MakeTwoPictureHotSpot(ScriptedLeafID hotSpotLeaf) {
    const TwoPictureHotSpotLeaf leaf(hotSpotLeaf);
    return new (std::nothrow) TwoPictureHotSpotMolecule(
        leaf.NormalPicture(), leaf.HighlightedPicture(), leaf.Position(), leaf.Layer(), this, leaf.EventCode(),
        leaf.EventValue(), HotSpotSounds(leaf), leaf.CursorID(), MakeCaptionList(leaf, 11));
}

BaseButton* BaseScene::MakePopUp(ScriptedLeafID popUpLeaf) {
    const PopUpLeaf leaf(popUpLeaf);
    PopUpFields fields;
    fields.fEvent = leaf.EventCode();
    fields.fMinimum = leaf.Minimum();
    fields.fMaximum = leaf.Maximum();
    fields.fStep = leaf.Step();
    fields.fLayer = leaf.Layer();
    fields.fFace = LoadScriptText(leaf.FaceList()).substr(0, kMaxSceneText);
    fields.fFontSize = leaf.FontSize();
    fields.fSpacing = leaf.Spacing();
    fields.fCellBox = leaf.CellBox();
    fields.fMargin = leaf.Margin();
    fields.fFrameColor = ColorOfLeaf(leaf.Color(0));
    fields.fColors.fText = ColorOfLeaf(leaf.Color(1));
    fields.fColors.fBackground = ColorOfLeaf(leaf.Color(2));
    fields.fColors.fHighlightedText = ColorOfLeaf(leaf.Color(3));
    fields.fColors.fHighlightedBackground = ColorOfLeaf(leaf.Color(4));
    fields.fSounds = {leaf.Sound(0), leaf.Sound(1), leaf.Sound(2), leaf.Sound(3)};
    fields.fPicture = leaf.Picture();
    fields.fPicturePosition = leaf.PicturePosition();
    fields.fPressedOffset = leaf.PressedOffset();
    return new (std::nothrow) IntegerPopUpMolecule(this, fields, MakeCaptionList(leaf, 22));
}

BaseButton* BaseScene::MakeAnimatedButton(ScriptedLeafID buttonLeaf) {
    // 1.-3.
    const AnimatedButtonLeaf leaf(buttonLeaf);
    UUOwned<MMCommand> command = MakeEventCommand(leaf.EventCode(), leaf.EventValue());
    auto* button = new (std::nothrow) AnimatedButtonMolecule(
        this, leaf.EventCode(), leaf.EventValue(), leaf.Script(), command, leaf.Layer(), leaf.CursorID(),
        MakeCaptionList(leaf, 7), kButtonThreadOrder, kResourceMode, leaf.KeepsAnimatingWhenPaused());
    if (button == nullptr) return nullptr;
    // 4. A cue of the script sends the event through the timer thread; the
    // click raises the input blocker, which the scene's handler lowers.
    const int16_t cue = leaf.Cue();
    // Only cues above 0 count here, while the dialog's builder also takes cue 0. The event goes
    // through PostButtonEvent, so the scene's handler runs in a step of the timer thread and not
    // inside the command that the cue posts.
    if (cue > 0)
        button->OfferCue(cue, MakeButtonEventCommand(leaf.EventCode(), leaf.EventValue()),
                         MakeEventCommand(kPushInputBlockerEvent, -1));
    // 5.
    button->Goto(1);
    return button;
}

// --- Arrays ----------------------------------------------------------------------------------

void BaseScene::FreeButtons(BaseButton*** array, bool deleteThem) {
    if (array == nullptr || *array == nullptr || !deleteThem) return;
    // Deleting through BaseButton relies on its virtual destructor: items derive from their
    // molecule class first, so this pointer need not be the start of the object.
    for (BaseButton** p = *array; *p != nullptr; ++p) {
        // Items of kinds this edition does not make are not its to delete.
        if ((*p)->Kind() <= BaseButton::kIntegerPopUp) delete *p;
    }
    delete[] *array;
    *array = nullptr;
}

void BaseScene::FreePictures(MMPictureMolecule*** array, bool deleteThem) { FreeArray(array, deleteThem); }
void BaseScene::FreeAnimations(MMAnimationMolecule*** array, bool deleteThem) { FreeArray(array, deleteThem); }
void BaseScene::FreeVisuals(MMVisualMolecule*** array, bool deleteThem) { FreeArray(array, deleteThem); }

BaseButton* BaseScene::FindMolecule(BaseButton** array, EventEnum event, int32_t value, int32_t n) {
    return FindItem(array, event, value, n);
}

int32_t BaseScene::CountMolecules(BaseButton** array, EventEnum event, int32_t value) {
    return CountItems(array, event, value);
}

BaseButton* BaseScene::FindMoleculePart(BaseButton** array, EventEnum event, int32_t value, bool hide, int32_t n) {
    BaseButton* button = FindMolecule(array, event, value, n);
    if (button != nullptr) button->HidePart(hide);
    return button;
}

MMVisualMolecule* BaseScene::FindTextVisual(MMVisualMolecule** array, int16_t labelNumber) {
    if (array == nullptr) return nullptr;
    for (MMVisualMolecule** p = array; *p != nullptr; ++p) {
        // Visuals of other types are passed over, and so are molecules without a visual, since the
        // cast of null gives null. With a repeated number the first match wins.
        const auto* label = dynamic_cast<const StaticTextVisual*>((*p)->Visual());
        if (label != nullptr && label->LabelNumber() == labelNumber) return *p;
    }
    return nullptr;
}

} // namespace zibs
