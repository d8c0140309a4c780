#pragma once
// OptionsSubScene: the picker panel on the left of the design scene (depth
// 200). It shows one tab per asset class the current pane allows (the text
// and calendar classes share one tab), at most five at a time with scroll
// buttons, and beside the tabs a picture set of four cells with the choices
// of the chosen class: its clip art, patterns or borders (drawn by the
// class), the four photo slots of a photo class (photos in their shapes,
// each with an "Edit This Photo" button), or one cell per text-like class.
// A click on a cell asks the design scene to add that asset
// (DesignScene::AddAsset). The panel keeps per class how far its picture
// set was scrolled, and which class and first tab were shown, in the design
// scene's options state, so that returning to the design scene or to a pane
// restores the panel (unless a new or opened project made it stale).
//
// Differences from a literal reading, kept on purpose: tabs are counted in
// tabs, not in entries of the restriction list (the text-like classes
// share one), both when scrolling and when deciding which tabs to show; a
// class of fewer than four entries gets the range 0, never a negative one;
// rebuilt tabs and picture-set views delete the molecules they replace
// instead of leaving them hidden until the panel stops.
//
// While it lives, the panel makes the design scene's catalog the one whose
// photo classes give the default photo entries (CookieData::MakeDefault),
// since the scene builds and opens projects only while it has its panel.
//
// Threads: the stage thread only. Ownership: its host molecule owns it; the
// panel owns its tool-tip redirector; its molecules are its scene's (the
// panel deletes those it replaces); it does not own the pane, the catalog or
// the class infos.

#include "design/DesignScene.h"
#include "design/DesignSubScene.h"
#include "engine/MMSoundCollection.h"
#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class AssetButton;
class AssetClassInfoBase;
class ContentCatalog;
class CookieMolecule;
class MMMolecule;
class PictureScrollBarMolecule;
class ProjectPane;
class ToolTipRedirector;
class ToolTippedSixStateToggleButton;
class ToolTippedThreeStateButton;

class OptionsSubScene : public DesignSubScene {
public:
    using PictureSetPosition = DesignScene::PictureSetPosition;

    // Layout (the sub-scene's coordinates) and pictures of Design.mmp.
    static constexpr int32_t kLayer = 200;
    static constexpr int32_t kTabLayer = 201;
    static constexpr int32_t kPreviewLayer = 202;
    static constexpr int32_t kPanelPicture = 0xC80139;
    static constexpr UUPoint kPanelPosition{0, 43};
    static constexpr UUPoint kScrollUpPosition{44, 87};
    static constexpr UUPoint kScrollDownPosition{44, 558};
    static constexpr int32_t kScrollUpPictures[3] = {0xC80177, 0xC80177, 0xC80178};
    static constexpr int32_t kScrollDownPictures[3] = {0xC80174, 0xC80174, 0xC80175};
    static constexpr int32_t kTabX = 7;
    static constexpr int32_t kFirstTabY = 119;
    static constexpr int32_t kVisibleTabs = 5;
    static constexpr int32_t kTabGap = 2;
    static constexpr UUBox kScrollBarBox{226, 184, 252, 431};
    static constexpr int32_t kScrollBarPictures[7] = {0xC80177, 0xC80178, 0xC80174, 0xC80175,
                                                      0xC8017A, 0xC8017B, 0xC80138};
    static constexpr int32_t kCellCount = 4;
    static constexpr int32_t kCellPicture = 0xC80137;
    static constexpr int32_t kEditPhotoPictures[3] = {0xC80140, 0xC80142, 0xC80141};
    static constexpr int32_t kCellX = 108;
    static constexpr int32_t kFirstCellY = 117;
    static constexpr int32_t kCellGap = 2;
    // Sounds: the scroll buttons' press (in every edition; the bar's steps
    // play EditionScrollBarSound); the tabs' entered, left (none), pressed
    // and released sounds.
    static constexpr MMSoundID kScrollSound = 0x06B00024;
    static constexpr MMSoundID kTabSounds[4] = {0x06B00005, static_cast<MMSoundID>(-1), 0x06B00004, 0x06B00006};
    static constexpr const char* kScrollUpTip = "Scroll Up";
    static constexpr const char* kScrollDownTip = "Scroll Down";
    static constexpr const char* kEditPhotoTip = "Edit This Photo";
    // The numbers of edition Plinkoro's texts for these tips.
    static constexpr uint32_t kScrollUpTipText = 260;
    static constexpr uint32_t kScrollDownTipText = 261;
    static constexpr uint32_t kEditPhotoTipText = 264;

    // Stopped, without pane.
    explicit OptionsSubScene(DesignScene* scene);
    ~OptionsSubScene() override;

    // Stops the panel of the pane held, keeps the new pane and starts the
    // panel for it (nothing more for null). The design scene calls it
    // whenever it shows a pane.
    void SetPane(ProjectPane* pane);
    // Builds the panel for the pane held (nothing without one, or when
    // started already).
    void Start() override;
    // Saves the panel's state into the design scene (unless stale) and
    // takes the panel down.
    void Stop() override;

    // --- command targets
    // "Increment TabSet": one tab back when the first shown is not the first.
    void ScrollTabsUp();
    // "Decrement TabSet": one tab on while tabs lie below the five shown.
    void ScrollTabsDown();
    // "ReDraw Picture Set": the bar moved; the cells show its position.
    void RedrawPictureSet();
    // "Change Assets Command": the class becomes the current one (a tab
    // was chosen).
    void ChangeAssetClass(const AssetClassInfoBase* info);

    // --- what the panel shows (tests and the design scene)
    bool IsStarted() const { return fStarted != 0; }
    ProjectPane* Pane() const { return fPane; }
    int32_t FirstTabIndex() const { return fFirstTab; }
    int32_t TabCount() const { return fTabCount; }
    int32_t ShownTabCount() const { return fTabs.Count(); }
    ToolTippedSixStateToggleButton* Tab(int32_t i) const;
    // The class a shown tab chooses; null outside.
    const AssetClassInfoBase* TabClass(int32_t i) const;
    AssetButton* Cell(int32_t i) const;
    PictureScrollBarMolecule* ScrollBar() const { return fScrollBar; }
    ToolTippedThreeStateButton* ScrollUpButton() const { return fScrollUp; }
    ToolTippedThreeStateButton* ScrollDownButton() const { return fScrollDown; }
    const AssetClassInfoBase* CurrentClass() const { return fCurrentClass; }
    // The remembered picture-set position of the class; -1 without a pair.
    int32_t PositionOf(int32_t classKey) const;
    // The molecule a cell shows over its background (a class preview or a
    // photo); null for an empty cell or one that shows a picture.
    MMMolecule* CellContent(int32_t i) const;
    // The picture-set range of the class: its entries less the four shown,
    // never below 0.
    static int32_t PictureSetRange(const AssetClassInfoBase* info);

private:
    struct TabEntry {
        const AssetClassInfoBase* fClass = nullptr;
        bool fTextLike = false;
    };

    // The classes of the pane's restriction list that the catalog knows, in
    // list order.
    UUGrowableArray<const AssetClassInfoBase*> RestrictionClasses() const;
    // The tabs in order: one per class that is not text-like, one for the
    // first text-like class (which stands for them all); fills the
    // text-like list and the tab count.
    void CollectTabs();
    void BuildTabs();
    void DeleteTabs();
    void BuildScrollBar();
    void BuildCells();
    // The bar's range and position for the current class, then the cells.
    void ShowCurrentClass();
    void ShowPictureSet(int32_t position);
    // Deletes the molecules the cells show over their backgrounds.
    void DropCellContents();
    // The position of the class's pair, adding (0, key) when it has none.
    PictureSetPosition& PairOf(int32_t classKey);
    bool IsCurrentTextLike() const;

    uint8_t fStarted = 0;
    int32_t fFirstTab = 0;
    ProjectPane* fPane = nullptr; // not owned
    UUOwned<ToolTipRedirector> fRedirector;
    AssetButton* fCells[kCellCount] = {};          // the scene's molecules
    MMMolecule* fCellContents[kCellCount] = {};   // the scene's molecules
    UUGrowableArray<ToolTippedSixStateToggleButton*> fTabs; // the scene's molecules
    PictureScrollBarMolecule* fScrollBar = nullptr;          // the scene's molecule
    ToolTippedThreeStateButton* fScrollUp = nullptr;         // the scene's molecule
    ToolTippedThreeStateButton* fScrollDown = nullptr;       // the scene's molecule
    UUGrowableArray<PictureSetPosition> fPositions;
    int32_t fTabCount = 0;
    UUGrowableArray<const AssetClassInfoBase*> fTextClasses;
    UUGrowableArray<TabEntry> fTabEntries;
    ContentCatalog* fCatalog = nullptr;                 // not owned
    // The catalog this panel made the source of default photo entries.
    const ContentCatalog* fDefaultsCatalog = nullptr;   // not owned
    const AssetClassInfoBase* fCurrentClass = nullptr; // not owned
};
