// The builders of the scene items a selector leaf names (push buttons, hot
// spots, the integer pop-up, animated and click-and-hold buttons): each reads
// its leaf, makes the item with the scene's event command and adds it to the
// scene.

#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/BaseScene.h"
#include "tavik/scenes/ItemLeaves.h"
#include "tavik/scenes/ItemMolecules.h"
#include "tavik/scenes/SceneServices.h"

#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace tavik {

namespace {

// Longest face name, in bytes, that the pop-up builder takes from a leaf's string list; a longer
// one is cut there and a shorter one is kept whole.
constexpr size_t kMaxSceneText = 255;
// What the animated buttons of a scene are given.
constexpr int32_t kButtonThreadOrder = 100;
constexpr int32_t kResourceMode = 1;

// Negative identifiers are refused before a handle is asked for, so -1, the usual mark for no
// picture, counts as missing.
bool PictureExists(int32_t pictureId) {
    return pictureId >= 0 && MMPictureHandle::MMPictureHandleFromID(pictureId).IsValid();
}

// The slots keep the leaf's order, but the items read them differently: slot 2 is the press sound
// of a shift hot spot and the activation sound of a two-picture one.
SoundSet HotSpotSounds(const HotSpotLeaf& leaf) { return {leaf.Sound(0), leaf.Sound(1), leaf.Sound(2), leaf.Sound(3)}; }

// Keeps the low byte only, so any leaf value gives an index from 0 to 255: 256 becomes 0 and -1
// becomes 255.
uint8_t PaletteIndex(int16_t value) { return static_cast<uint8_t>(value & 0xFF); }

// The labels of push buttons: the system font in entry 10 on entry 11.
constexpr char kLabelFace[] = "Sans";
constexpr int16_t kLabelFontSize = 13;
constexpr uint8_t kLabelBackground = 11;
constexpr uint8_t kLabelColor = 10;

// Maps a picture and its label to the identifier of the picture drawn for them, so buttons that
// share both also share one generated picture. Only identifiers are held here, not pixels.
std::map<std::pair<int32_t, std::string>, int32_t>& LabelledPictures() {
    static std::map<std::pair<int32_t, std::string>, int32_t> pictures;
    return pictures;
}

} // namespace

// Every failure returns the identifier that came in, so a button loses its label rather than its
// picture. A picture that doesn't exist also comes back unchanged, which is why MakeButton tests
// the result itself. Failures are not remembered, and the next call tries again.
int32_t MakeLabelledPicture(int32_t pictureId, const std::string& label) {
    // 1. Nothing to label.
    if (!PictureExists(pictureId) || label.empty()) return pictureId;
    const auto key = std::make_pair(pictureId, label);
    const auto found = LabelledPictures().find(key);
    if (found != LabelledPictures().end()) return found->second;
    // 2. The picture on entry 11, with the program's colours.
    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(pictureId);
    int16_t width = 0;
    int16_t height = 0;
    if (!picture.Size(width, height) || width <= 0 || height <= 0) return pictureId;
    MMApplication* application = CurrentSceneServices().Application();
    // Without an application the artist is created with null for its colours.
    std::unique_ptr<MMArtist> artist = MMArtist::Create(MMShortBox{0, 0, width, height},
                                                        application != nullptr ? application->Colors() : nullptr, false);
    if (!artist) return pictureId;
    // Filling comes first so that pixels the picture leaves untouched hold a known entry when the
    // bytes are copied below.
    artist->FillBox(MMShortBox{0, 0, width, height}, kLabelBackground);
    artist->DrawPicture(picture, MMShortPoint{0, 0}, nullptr);
    // 3. The label in entry 10, centred.
    MMTextStyle style;
    style.font = SceneFont(kLabelFace, kLabelFontSize);
    style.color = kLabelColor;
    style.horizontalAlignment = 1;
    style.verticalAlignment = 1;
    // The anchor is the middle of the picture in whole pixels: a 101 by 40 picture gives the point
    // 50, 20.
    artist->DrawAlignedText(label.c_str(), MMShortPoint{static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2)},
                            style);
    // 4. Kept as a new picture of the program.
    const MMPixelMap map = artist->LockPixels();
    std::vector<uint8_t> pixels;
    // The copy needs one byte per pixel and a map of exactly the picture's size. Otherwise the
    // vector stays empty, which is the failure tested after unlocking.
    if (map.topRow != nullptr && map.width == width && map.height == height && map.bytesPerPixel == 1) {
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Rows are copied one at a time, so any padding between rows of the map is dropped and the
        // result is width times height bytes without gaps. The address at x = width is the end of
        // the row, one past its last pixel.
        for (int32_t y = 0; y < height; ++y) pixels.insert(pixels.end(), map.PixelAddress(0, y), map.PixelAddress(width, y));
    }
    // Unlocked before the test, so the failing path releases the pixels too.
    artist->UnlockPixels();
    if (pixels.empty()) return pictureId;
    const int32_t labelled = CurrentSceneServices().AddGeneratedPicture(width, height, pixels.data());
    if (labelled < 0) return pictureId;
    LabelledPictures().emplace(key, labelled);
    return labelled;
}

// Forgets the identifiers without removing the pictures; the same picture and label are drawn anew
// on the next request.
void ClearLabelledPictures() { LabelledPictures().clear(); }

BaseButton* BaseScene::MakeButton(ScriptedLeafID buttonLeaf) {
    const ButtonLeaf leaf(buttonLeaf);
    const std::string label = leaf.Label();
    const int32_t normal = MakeLabelledPicture(leaf.NormalPicture(), label);
    // A missing highlighted picture falls back to the normal one already labelled, so a leaf with
    // picture 5 and highlight -1 gives the button the same identifier twice.
    const int32_t highlighted =
        PictureExists(leaf.HighlightedPicture()) ? MakeLabelledPicture(leaf.HighlightedPicture(), label) : normal;
    UUOwned<MMCommand> command = MakeEventCommand(leaf.EventCode(), leaf.EventValue());
    // Tested before the button is made, so a leaf without a usable picture or command adds nothing
    // to the scene.
    if (!PictureExists(normal) || !PictureExists(highlighted) || !command.IsSet()) return nullptr;
    return AddToScene(std::unique_ptr<StubButton>(new (std::nothrow) StubButton(
        leaf.Position(), normal, highlighted, leaf.EventCode(), leaf.EventValue(), std::move(command), leaf.Layer(),
        MakeCaptionList(leaf, 7))));
}

BaseButton* BaseScene::MakeShiftHotSpot(ScriptedLeafID hotSpotLeaf) {
    const ShiftHotSpotLeaf leaf(hotSpotLeaf);
    // The event code and value go in twice: as plain numbers for the item and inside the command
    // that a click posts.
    return AddToScene(std::unique_ptr<ShiftHotSpotMolecule>(new (std::nothrow) ShiftHotSpotMolecule(
        leaf.Picture(), leaf.Position(), leaf.Layer(), leaf.EventCode(), leaf.EventValue(), leaf.Shift(),
        HotSpotSounds(leaf), leaf.CursorID(), MakeEventCommand(leaf.EventCode(), leaf.EventValue()),
        MakeCaptionList(leaf, 11))));
}

BaseButton* BaseScene::MakeTwoPictureHotSpot(ScriptedLeafID hotSpotLeaf) {
    const TwoPictureHotSpotLeaf leaf(hotSpotLeaf);
    return AddToScene(std::unique_ptr<TwoPictureHotSpotMolecule>(new (std::nothrow) TwoPictureHotSpotMolecule(
        leaf.NormalPicture(), leaf.HighlightedPicture(), leaf.Position(), leaf.Layer(), leaf.EventCode(),
        leaf.EventValue(), HotSpotSounds(leaf), leaf.CursorID(), MakeEventCommand(leaf.EventCode(), leaf.EventValue()),
        MakeCaptionList(leaf, 11))));
}

// The cursor is not set from the leaf, so the pop-up keeps the default of PopUpFields, the arrow
// 800.
BaseButton* BaseScene::MakePopUp(ScriptedLeafID popUpLeaf) {
    const PopUpLeaf leaf(popUpLeaf);
    PopUpFields fields;
    fields.event = leaf.EventCode();
    fields.minimum = leaf.Minimum();
    fields.maximum = leaf.Maximum();
    fields.step = leaf.Step();
    fields.layer = leaf.Layer();
    fields.face = StringListLeaf(leaf.FaceList()).StringAt(0).substr(0, kMaxSceneText);
    fields.fontSize = leaf.FontSize();
    fields.spacing = leaf.Spacing();
    fields.cellBox = leaf.CellBox();
    fields.margin = leaf.Margin();
    // Colour slot 0 is the frame; slots 1 to 4 fill the text and background pairs, plain first,
    // then highlighted.
    fields.frameColor = PaletteIndex(leaf.ColorIndex(0));
    fields.colors.text = PaletteIndex(leaf.ColorIndex(1));
    fields.colors.background = PaletteIndex(leaf.ColorIndex(2));
    fields.colors.highlightedText = PaletteIndex(leaf.ColorIndex(3));
    fields.colors.highlightedBackground = PaletteIndex(leaf.ColorIndex(4));
    fields.sounds = {leaf.Sound(0), leaf.Sound(1), leaf.Sound(2), leaf.Sound(3)};
    fields.picture = leaf.Picture();
    fields.picturePosition = leaf.PicturePosition();
    fields.pressedOffset = leaf.PressedOffset();
    // The chosen values reach the scene's handler.
    EventReporter owner = [this](int32_t event, int32_t value) {
        // The function holds a bare pointer to the scene, so the scene must outlive the pop-up.
        // The value is known only once chosen, so it arrives as an argument instead of in a
        // command made beforehand.
        HandleEvent(event, value);
        return true;
    };
    return AddToScene(std::unique_ptr<IntegerPopUpMolecule>(
        new (std::nothrow) IntegerPopUpMolecule(std::move(owner), fields, MakeCaptionList(leaf, 22))));
}

BaseButton* BaseScene::MakeAnimatedButton(ScriptedLeafID buttonLeaf) {
    const AnimatedButtonLeaf leaf(buttonLeaf);
    auto button = std::unique_ptr<AnimatedButtonMolecule>(new (std::nothrow) AnimatedButtonMolecule(
        leaf.EventCode(), leaf.EventValue(), leaf.Script(), MakeEventCommand(leaf.EventCode(), leaf.EventValue()),
        leaf.Layer(), leaf.CursorID(), MakeCaptionList(leaf, 6), kButtonThreadOrder, kResourceMode));
    if (!button) return nullptr;
    // A cue of the script sends the event through the scene's thread; the
    // click raises the input blocker, which the scene's handler lowers.
    const int16_t cue = leaf.Cue();
    // The cue is offered only when the leaf gives a positive number and the script declares cues;
    // otherwise the button has just the command from its constructor.
    if (cue > 0 && button->DeclaredCueCount() > 0) {
        button->OfferCue(cue, MakeButtonEventCommand(leaf.EventCode(), leaf.EventValue()),
                         MakeEventCommand(kPushInputBlockerEvent, -1));
    }
    // The cue is in place before the start, and the start comes before the move, after which this
    // pointer is empty.
    button->StartAt(1);
    return AddToScene(std::move(button));
}

BaseButton* BaseScene::MakeClickAndHoldButton(ScriptedLeafID buttonLeaf) {
    const ClickAndHoldButtonLeaf leaf(buttonLeaf);
    auto button = std::unique_ptr<AnimatedClickAndHoldButton>(new (std::nothrow) AnimatedClickAndHoldButton(
        leaf.EventCode(), leaf.EventValue(), leaf.Timing(), leaf.RepeatInterval(), leaf.Script(),
        MakeEventCommand(leaf.EventCode(), leaf.EventValue()), leaf.Layer(), leaf.CursorID(),
        MakeCaptionList(leaf, 8), kButtonThreadOrder, kResourceMode));
    if (!button) return nullptr;
    // Here the order differs from the animated button: it is stopped, added, and started only once
    // it is in the scene.
    button->Stop();
    AnimatedClickAndHoldButton* raw = AddToScene(std::move(button));
    // The start goes through the returned pointer because the move above left the local one empty.
    raw->StartAt(1);
    return raw;
}

} // namespace tavik
