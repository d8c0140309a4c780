#pragma once
// TitleScene: edition Tavik's first screen, scene 0 of the application. On
// its first start it plays the intro animation, cut short by a click or a
// key; then it shows a panorama wider than the screen, scrolled with an
// animated scroll bar (AnimatedScrollBar.h), on which seven category
// buttons stand. Each category button cycles through its alternatives; the
// choice of each category is kept in the preferences file (its key names
// come from leaf 442). From here the user starts a new project (a
// decoration of a category: event 11 with the category's first kind), opens
// one (event 4, Ctrl+O) or quits (event 5: the quit animation, then the
// credits scene).
//
// Leaves: 564 the scene (pictures, items, animations, texts; its first
// picture is the panorama; tag 3 the intro animation script, tag 4 the
// scroll bar's entry); 565 the quit animation script (tag 0) and its x
// offset from the scroll bar's position (tag 1); 441 the palette pictures
// (tag 0 while the intro plays, tag 1 afterwards); 442 the preference keys
// (the n-th tag-0 short is a key number, the n-th tag-1 string its name).
// Category buttons are the scene's items of event 12 to 18 and value 0;
// their decorations the items of event 11 whose value is the category's
// first kind.
//
// A new project records its kind (ChosenKind) and asks for scene 1, the
// design screen; opening does nothing here. The program (editions/tavik)
// gives its project the chosen kind and runs the open through the design
// screen's open dialog.
//
// Threads: the main loop's thread. Ownership: the scene owns its scroll
// bar, intro and click catcher while it runs (the bar's parts through
// the bar, the rest as molecules of the scene).

#include "tavik/scenes/AnimatedScrollBar.h"
#include "tavik/scenes/BaseScene.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tavik {

class TitleScene : public BaseScene {
public:
    static constexpr ScriptedLeafID kSceneLeaf = 564;
    static constexpr ScriptedLeafID kQuitLeaf = 565;
    static constexpr ScriptedLeafID kKeyLeaf = 442;
    static constexpr int32_t kOpenEvent = 4;
    static constexpr int32_t kQuitEvent = 5;
    static constexpr int32_t kShowEvent = 10;
    static constexpr int32_t kNewProjectEvent = 11;
    static constexpr int32_t kScrollEvent = 19;
    static constexpr int32_t kIntroLayer = 20100;
    static constexpr int32_t kCatcherLayer = 20400;
    static constexpr int32_t kQuitLayer = 10000;
    static constexpr int16_t kBarOrder = 29998;

    struct Category {
        int32_t button;   // the item's event
        int32_t firstKind;
        int32_t key;      // preference key number
    };
    static constexpr std::array<Category, 7> kCategories{
        {{12, 0, 2}, {13, 5, 1}, {14, 8, 4}, {15, 10, 5}, {16, 25, 6}, {17, 15, 7}, {18, 28, 8}}};

    TitleScene();
    ~TitleScene() override;

    // The palette picture of the intro (441 tag 0), then BaseScene's Start,
    // which builds.
    void Start(MMVisualEnclosure* enclosure) override;
    // The scroll bar, and the intro when it is pending; otherwise the
    // content at once (event 10, 0).
    void Build() override;
    // The content goes, the scroll position is kept, the bar, catcher and cut
    // go; then BaseScene's Stop. The intro is no longer pending.
    void Stop() override;

    void HandleEvent(EventEnum event, int32_t value) override;
    bool HandleChar(int32_t character) override;
    bool HandleKeyDown(int32_t key) override;

    // The quit animation's end: scene 3 (credits), no overlays.
    void ReallyQuit();

    // The key name of a preference key number (leaf 442); empty when none.
    static std::string PreferenceKeyName(int32_t key);
    // The panorama's x for a value: -(v x (width - 640) / 15000), held to
    // -(width - 640) .. 0.
    static int16_t PanoramaX(int32_t value, int32_t width);

    AnimatedScrollBar* ScrollBar() const { return fScrollBar.get(); }
    MMAnimationMolecule* Intro() const { return fIntro; }
    MMMouseVisualMolecule* ClickCatcher() const { return fCatcher; }
    MMStaticPicture* Panorama() const { return fPanorama; }
    MMAnimationMolecule* QuitAnimation() const { return fQuitAnimation; }
    BaseButton* CategoryButton(int32_t button) const;
    int32_t DecorationCount(int32_t firstKind) const;
    // The n-th decoration of a category (from 0); null when none.
    BaseButton* Decoration(int32_t firstKind, int32_t n) const;
    bool IntroPending() const { return fIntroPending; }
    bool IsBuilt() const { return fBuilt; }
    int32_t ChosenKind() const { return fChosenKind; }
    MMShortPoint SavedScrollPosition() const { return fSavedScroll; }

private:
    void ShowContent(int32_t argument);
    void NextAlternative(const Category& category);
    void ShowDecoration(const Category& category, int32_t index);
    void NewProject(int32_t kindBase);
    void StartQuit();
    void Scroll(int32_t value);
    void DropCatcher();
    void FreeContent();

    std::unique_ptr<AnimatedScrollBar> fScrollBar;
    MMAnimationMolecule* fIntro = nullptr;      // a molecule of the scene
    MMMouseVisualMolecule* fCatcher = nullptr;  // a molecule of the scene
    MMAnimationMolecule* fQuitAnimation = nullptr; // a molecule of the scene
    MMStaticPicture** fPictures = nullptr;
    BaseButton** fButtons = nullptr;
    MMAnimationMolecule** fAnimations = nullptr;
    StaticTextMolecule** fTexts = nullptr;
    MMStaticPicture* fPanorama = nullptr;
    bool fIntroPending = true;
    bool fFirstScroll = true;
    bool fBuilt = false;
    int16_t fPanoramaX = 0;
    MMShortPoint fSavedScroll{0, 0};
    bool fHasSavedScroll = false;
    int32_t fChosenKind = -1;
};

} // namespace tavik
