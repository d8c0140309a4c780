/*
 * Runs the title screen in two stages. Build makes a hidden scroll bar and, until the scene has
 * been stopped once, starts an intro under a click catcher; the intro's end, a click or a key
 * sends kShowEvent, and ShowContent then builds the pictures, buttons, animations and texts.
 * Without an intro Build sends that event itself. Afterwards HandleEvent passes scrolling to
 * Scroll, category buttons to NextAlternative and decorations to NewProject. fBuilt keeps the
 * content from being built twice, and Stop frees it but keeps the scroll position.
 */
#include "tavik/scenes/TitleScene.h"

#include "tavik/engine/Preferences.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/SceneServices.h"
#include "tavik/scenes/ScriptLeaf.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tavik {

namespace {

constexpr int32_t kScreenWidth = 640;
constexpr int16_t kIntroOrder = 200;
constexpr int16_t kCatcherOrder = 201;
constexpr int16_t kQuitOrder = 50;
constexpr int32_t kDecorationEvent = 11;

// Saturates to the int16 range: 40000 gives 32767, where a plain cast would wrap to -25536.
int16_t Held(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

const TitleScene::Category* CategoryOfButton(int32_t button) {
    for (const auto& c : TitleScene::kCategories) {
        if (c.button == button) return &c;
    }
    return nullptr;
}

const TitleScene::Category* CategoryOfKind(int32_t kind) {
    for (const auto& c : TitleScene::kCategories) {
        if (c.firstKind == kind) return &c;
    }
    return nullptr;
}

// The palette picture of the application leaf's tag (0 intro, 1 after).
int32_t PalettePictureOf(int16_t tag) { return ApplicationLeaf().OptionalLong(tag, -1); }

} // namespace

TitleScene::TitleScene() : BaseScene(kSceneThreadOrder) {}

TitleScene::~TitleScene() {
    fScrollBar.reset();
    FreeContent();
}

// The two lists run in parallel: position n among the tag-0 rows picks position n among the tag-1
// strings, so both must grow in step. The first match wins when a number occurs twice.
std::string TitleScene::PreferenceKeyName(int32_t key) {
    const TypedLeaf keys(kKeyLeaf, 0);
    const int32_t count = keys.CountRows(0, 0);
    for (int32_t n = 0; n < count; ++n) {
        if (keys.FindRowShort(0, 0, n) == key) return keys.FindRowString(1, 0, n);
    }
    return {};
}

// The product is taken in 64 bits because value times d can exceed int32. With a maximum of 15000,
// a picture 1240 wide has d = 600, and value 7500 gives -300; a picture no wider than the screen
// stays at 0.
int16_t TitleScene::PanoramaX(int32_t value, int32_t width) {
    const int32_t d = std::max(0, width - kScreenWidth);
    const auto x = static_cast<int32_t>(-(int64_t{value} * d / AnimatedScrollBar::kMaxValue));
    return Held(std::clamp(x, -d, 0));
}

void TitleScene::Start(MMVisualEnclosure* enclosure) {
    // Set before the base Start, which builds: without an intro Build replaces this picture by the
    // tag-1 one, and the reverse order would undo that.
    SetPalettePicture(PalettePictureOf(0));
    BaseScene::Start(enclosure);
}

void TitleScene::Build() {
    const TypedLeaf scene(kSceneLeaf, 6);
    const int32_t barEntry = scene.Leaf(4);
    if (!IsNoLeaf(barEntry)) {
        fScrollBar = std::make_unique<AnimatedScrollBar>(barEntry, this, &kTitleScrollBarTransitions);
        fScrollBar->Start();
        fScrollBar->HidePart(true);
        fScrollBar->SetOrder(kBarOrder);
        fScrollBar->Activate();
    }
    const int32_t intro = scene.Leaf(3);
    if (fIntroPending && !IsNoLeaf(intro)) {
        auto animation = std::unique_ptr<MMAnimationMolecule>(new (std::nothrow)
                                                                  MMAnimationMolecule(intro, kAnimationRealtime));
        // If the allocation fails the catcher is still added below, so a click or a key remains
        // the way on to the content.
        if (animation != nullptr) {
            animation->SetLayer(kIntroLayer);
            animation->SetOrder(kIntroOrder);
            // A non-zero argument makes ShowContent stop the intro and drop the catcher: 1 comes
            // from the intro's own end, -1 from a click or a key.
            animation->SetEndCommand(MakeEventCommand(kShowEvent, 1));
            animation->StartAt(1);
            fIntro = AddToScene(std::move(animation));
        }
        UUOwned<MMCommand> skip = MakeEventCommand(kShowEvent, -1);
        if (skip.IsSet()) skip->SetPriority(kCatcherOrder);
        fCatcher = AddToScene(std::make_unique<MMMouseVisualMolecule>(skip, kFullScreenBox, kCatcherLayer,
                                                                       CursorById(AnimatedButtonMolecule::kArrowCursor)));
        return;
    }
    fBuilt = false;
    SetPalettePicture(PalettePictureOf(1));
    // Argument 0 marks a direct build, the one case in which ShowContent restores the saved scroll
    // position.
    HandleEvent(kShowEvent, 0);
}

void TitleScene::DropCatcher() {
    if (fCatcher == nullptr) return;
    MMMolecule* catcher = fCatcher;
    fCatcher = nullptr;
    TakeMolecule(catcher);
}

void TitleScene::FreeContent() {
    FreePictures(&fPictures, true);
    FreeButtons(&fButtons, true);
    FreeAnimations(&fAnimations, true);
    FreeVisuals(&fTexts, true);
    // Points at the first entry of fPictures, so it must not outlive that list; Scroll does
    // nothing while it is null.
    fPanorama = nullptr;
}

void TitleScene::Stop() {
    FreeContent();
    // Read before the bar is destroyed, and only when the content was shown, so leaving during the
    // intro records no position.
    if (fBuilt && fScrollBar != nullptr) {
        fSavedScroll = fScrollBar->ThumbPosition();
        fHasSavedScroll = true;
    }
    fScrollBar.reset();
    DropCatcher();
    if (fQuitAnimation != nullptr) {
        MMMolecule* quit = fQuitAnimation;
        fQuitAnimation = nullptr;
        TakeMolecule(quit);
    }
    fIntro = nullptr;
    BaseScene::Stop();
    fIntroPending = false;
    fBuilt = false;
    fFirstScroll = true;
}

void TitleScene::ShowContent(int32_t argument) {
    if (argument != 0) {
        if (fIntro != nullptr) fIntro->Stop();
        DropCatcher();
    }
    if (fIntroPending) {
        // The screen takes the palette of the title proper.
        const int32_t picture = PalettePictureOf(1);
        if (picture >= 0) {
            SetPalettePicture(picture);
            ApplyPalette();
        }
    }
    if (fBuilt) return;
    BuildFromLeaf(kSceneLeaf, &fButtons, &fPictures, &fAnimations, &fTexts);
    fPanorama = fPictures != nullptr ? fPictures[0] : nullptr;
    // Makes the next Scroll take its base from the new panorama's own position.
    fFirstScroll = true;
    if (fScrollBar != nullptr) {
        fScrollBar->HidePart(false);
        fScrollBar->PostEvent(AnimatedScrollBar::kRefreshArrows);
    }
    fBuilt = true;
    if (argument == 0 && fHasSavedScroll && fScrollBar != nullptr) fScrollBar->SetThumbPosition(fSavedScroll);
    // Each number here needs an entry in kCategories, since the lookup result is dereferenced
    // untested. Without a preferences file or key name stored stays 0, which leaves the button as
    // built and selects decoration 0.
    for (int32_t button : {12, 13, 14, 15, 16, 18, 17}) {
        const Category& category = *CategoryOfButton(button);
        int16_t stored = 0;
        const char* file = CurrentSceneServices().PreferenceFile();
        const std::string key = PreferenceKeyName(category.key);
        if (file != nullptr && !key.empty()) ReadPreferenceShort(file, key.c_str(), 0, &stored);
        BaseButton* item = CategoryButton(button);
        if (item != nullptr && stored > 0) item->SetCurrent(item->Current() + stored);
        ShowDecoration(category, stored);
    }
}

BaseButton* TitleScene::CategoryButton(int32_t button) const { return FindMolecule(fButtons, button, 0, 0); }

int32_t TitleScene::DecorationCount(int32_t firstKind) const {
    return CountMolecules(fButtons, kDecorationEvent, firstKind);
}

BaseButton* TitleScene::Decoration(int32_t firstKind, int32_t n) const {
    return FindMolecule(fButtons, kDecorationEvent, firstKind, n);
}

void TitleScene::ShowDecoration(const Category& category, int32_t index) {
    const int32_t count = DecorationCount(category.firstKind);
    if (count < 2) return;
    // Brings any index into 0..count-1, negative ones too: with three decorations 7 gives 1 and -1
    // gives 2.
    const int32_t shown = ((index % count) + count) % count;
    for (int32_t n = 0; n < count; ++n) {
        FindMoleculePart(fButtons, kDecorationEvent, category.firstKind, n != shown, n);
    }
}

void TitleScene::NextAlternative(const Category& category) {
    BaseButton* item = CategoryButton(category.button);
    if (item == nullptr) return;
    // The same index goes to the preferences file and to the decoration, so the two agree at the
    // next start; without a file or key name nothing is written.
    const int16_t index = item->Next();
    const char* file = CurrentSceneServices().PreferenceFile();
    const std::string key = PreferenceKeyName(category.key);
    if (file != nullptr && !key.empty()) WritePreferenceShort(file, key.c_str(), index);
    ShowDecoration(category, index);
}

// The kind is the category's first kind plus the button's current alternative: 8 with alternative
// 1 gives 9. A base that no category has is used as it is. A sum outside 0..31, such as 28 + 4,
// changes neither the chosen kind nor the scene.
void TitleScene::NewProject(int32_t kindBase) {
    int32_t index = 0;
    if (const Category* category = CategoryOfKind(kindBase)) {
        if (BaseButton* item = CategoryButton(category->button)) index = item->Current();
    }
    const int32_t kind = kindBase + index;
    if (kind < 0 || kind >= 32) return;
    // The program gives its project that kind before the design screen starts.
    fChosenKind = kind;
    GoToScene(1);
}

void TitleScene::StartQuit() {
    if (fScrollBar != nullptr && fScrollBar->BarState() != 1 && fScrollBar->Facing() == -1) fScrollBar->TurnAround();
    DropCatcher();
    fCatcher = AddToScene(std::make_unique<MMMouseVisualMolecule>(UUOwned<MMCommand>(), kFullScreenBox, kCatcherLayer,
                                                                   CursorById(AnimatedButtonMolecule::kArrowCursor)));
    const TypedLeaf quit(kQuitLeaf, 6);
    const int32_t script = quit.Leaf(0);
    if (!IsNoLeaf(script) && fQuitAnimation == nullptr) {
        MMShortPoint at = fScrollBar != nullptr ? fScrollBar->ThumbPosition() : MMShortPoint{0, 0};
        // Takes the leaf's tag-1 offset from the thumb's x, so a thumb at 320 with offset 100
        // gives 220; without a bar the base is 0.
        at = {Held(at.x - quit.OptionalLong(1, 0)), 0};
        auto animation = std::unique_ptr<MMAnimationMolecule>(new (std::nothrow)
                                                                  MMAnimationMolecule(script, kAnimationRealtime));
        if (animation != nullptr) {
            animation->SetOrder(kQuitOrder);
            animation->SetLayer(kQuitLayer);
            animation->SetPosition(at);
            animation->SetEndCommand(MakeClassCommand("Really Quit command", Stage(), this, &TitleScene::ReallyQuit));
            animation->StartAt(1);
            fQuitAnimation = AddToScene(std::move(animation));
        }
    }
    ReallyQuit();
}

// The loop ends only because PushMouseOverlay(false) lowers the overlay depth; it must keep doing
// so.
void TitleScene::ReallyQuit() {
    GoToScene(3);
    while (GetOverlayDepth() > 0) PushMouseOverlay(false);
}

void TitleScene::Scroll(int32_t value) {
    if (fPanorama == nullptr || fPanorama->GetVisual() == nullptr) return;
    // Value 0 leaves the saved position untouched.
    if (value != 0 && fScrollBar != nullptr) {
        fSavedScroll = fScrollBar->ThumbPosition();
        fHasSavedScroll = true;
    }
    MMPictureVisual* picture = fPanorama->GetVisual();
    const MMShortBox bounds = picture->Bounds();
    const int16_t x = PanoramaX(value, bounds.right - bounds.left);
    if (fFirstScroll) {
        fPanoramaX = picture->Position().x;
        fFirstScroll = false;
    }
    // Texts move by this difference because each has its own x, while buttons and animations take
    // x itself. From -100 to -150 delta is -50, and a text at 300 goes to 250.
    const int32_t delta = x - fPanoramaX;
    fPanoramaX = x;
    picture->SetPosition({x, picture->Position().y});
    for (BaseButton** p = fButtons; p != nullptr && *p != nullptr; ++p) {
        const bool decoration = (*p)->Event() == kDecorationEvent && (*p)->Value() >= 0 && (*p)->Value() < 32;
        const bool category = CategoryOfButton((*p)->Event()) != nullptr;
        // Buttons that are neither category buttons nor decorations stay fixed on the screen.
        if (!decoration && !category) continue;
        if (auto* animated = dynamic_cast<AnimatedButtonMolecule*>(*p)) animated->SetOffset({x, 0});
    }
    for (MMAnimationMolecule** a = fAnimations; a != nullptr && *a != nullptr; ++a) (*a)->SetPosition({x, 0});
    for (StaticTextMolecule** t = fTexts; t != nullptr && *t != nullptr; ++t) {
        MMVisual* visual = (*t)->GetVisual();
        if (visual == nullptr || visual->IsHidden()) continue;
        const MMShortPoint at = visual->Position();
        visual->SetPosition({Held(at.x + delta), at.y});
    }
}

void TitleScene::HandleEvent(EventEnum event, int32_t value) {
    // Takes off at most one overlay level per event, before the event is handled; events 0 and 1
    // leave the overlays alone.
    if (event != 0 && event != 1 && GetOverlayDepth() > 0) PushMouseOverlay(false);
    switch (event) {
    case kOpenEvent:
        // The program runs the open (the design screen's open dialog).
        return;
    case kQuitEvent:
        StartQuit();
        return;
    case kShowEvent:
        ShowContent(value);
        return;
    case kNewProjectEvent:
        NewProject(value);
        return;
    case kScrollEvent:
        Scroll(value);
        return;
    default:
        if (const Category* category = CategoryOfButton(event)) {
            NextAlternative(*category);
            return;
        }
        BaseScene::HandleEvent(event, value);
        return;
    }
}

// Keys are swallowed while an overlay is up. Otherwise kShowEvent goes first, ending the intro and
// building the content, so the commands below act on a finished screen.
bool TitleScene::HandleChar(int32_t character) {
    if (GetOverlayDepth() > 0) return true;
    HandleEvent(kShowEvent, -1);
    switch (character) {
    case 15: // Ctrl+O
        HandleEvent(kOpenEvent, 0);
        return true;
    case 19: // Ctrl+S
        BaseScene::HandleEvent(33, 0);
        return true;
    // Consumed without effect, so the base class does not see them.
    case 18: // Ctrl+R
    case 26: // Ctrl+Z
        return true;
    default:
        return BaseScene::HandleChar(character);
    }
}

// Keeps HandleChar's order: overlay test, then kShowEvent, then the base class.
bool TitleScene::HandleKeyDown(int32_t key) {
    if (GetOverlayDepth() > 0) return true;
    HandleEvent(kShowEvent, -1);
    return BaseScene::HandleKeyDown(key);
}

} // namespace tavik
