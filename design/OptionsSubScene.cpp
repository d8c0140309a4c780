/*
 * Turns the current pane's restriction list into a column of tabs, and the class behind the chosen
 * tab into the content of four cells. SetPane drives the life cycle: it stops a running panel,
 * then starts one that builds tabs, scroll bar and cells in that order and fills them through
 * ShowCurrentClass. Afterwards a tab's command enters at ChangeAssetClass and a bar movement at
 * RedrawPictureSet; both save the bar's position in fPositions and end in ShowPictureSet, which
 * replaces the cells' content. Start copies the remembered state out of the DesignScene and Stop
 * writes it back, so the two must stay in step.
 */
#include "design/OptionsSubScene.h"

#include "design/CookieVisual.h"
#include "design/NewObject.h"
#include "design/PictureScrollBar.h"
#include "design/ToolTipManager.h"
#include "design/ToolTippedButton.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMStage.h"
#include "foundation/UUStrings.h"
#include "framework/Edition.h"
#include "project/AssetClassInfo.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/ContentCatalog.h"
#include "project/CookieAsset.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPane.h"

#include <algorithm>

// --- The design scene's options state ----------------------------------------------------------

void DesignScene::RememberPictureSetPosition(int16_t position, int32_t classKey) {
    // Appends without looking for an existing pair of the same class; Stop empties the list
    // through ForgetOptionsState before it adds its pairs, which keeps one save from piling onto
    // the last.
    fPictureSetPositions.InsertAt(fPictureSetPositions.Count(), PictureSetPosition{position, classKey});
}

// Clears the scroll positions only. The last class and first tab are separate values that Stop
// sets itself.
void DesignScene::ForgetOptionsState() {
    fPictureSetPositions.RemoveAll();
}

namespace {

// A picture-set cell's view of one entry of a blob-based class: the class's
// own preview drawing of the entry, made once and kept.
class ClassPreviewVisual : public CacheVisual {
public:
    ClassPreviewVisual(const UUBox& box, int32_t layer, const AssetClassInfoBase* info, AssetConstructionInfo entry)
        : CacheVisual(true, box, layer), fClass(info), fEntry(entry) {}
    // The whole rectangle takes the click, including spots the class's preview leaves undrawn.
    bool HitTest(int32_t x, int32_t y) const override { return Bounds().Contains(UUPoint(x, y)); }
    void DrawInto(MMSurface& surface, const UUBox& box) override {
        if (fClass != nullptr) fClass->DrawPreview(surface, box, fEntry);
    }

private:
    const AssetClassInfoBase* fClass; // not owned (the catalog's)
    // Held by value, because the entry handed in is a local of the loop in ShowPictureSet.
    AssetConstructionInfo fEntry;
};

// The box a cell's content takes: the cell (110 x 100 from its top-left)
// inset by 4.
UUBox ContentBox(const UUPoint& cell) {
    // For a cell at (108, 117) this gives left 112, top 121, right 108 + 110 - 4 = 214 and bottom
    // 117 + 100 - 4 = 213.
    return UUBox(cell.fX + AssetButton::kPhotoInset, cell.fY + AssetButton::kPhotoInset,
                 cell.fX + AssetButton::kCellWidth - AssetButton::kPhotoInset,
                 cell.fY + AssetButton::kCellHeight - AssetButton::kPhotoInset);
}

// A scene molecule deleted by its owner before the scene's Stop.
template <class T>
void DeleteMolecule(T*& molecule) {
    // Deleting null does nothing, so empty slots may be passed. The pointer comes in by reference
    // and is nulled, which makes a second call on the same slot harmless.
    delete molecule;
    molecule = nullptr;
}

// The height of the visual's bounds; fallback without a visual or height.
int32_t Height(const MMVisual* visual, int32_t fallback) {
    if (visual == nullptr) return fallback;
    const UUBox bounds = visual->Bounds();
    // An empty or inverted box counts as having no height, so the result is negative only if the
    // fallback is.
    return bounds.fBottom > bounds.fTop ? bounds.fBottom - bounds.fTop : fallback;
}

} // namespace

// --- OptionsSubScene --------------------------------------------------------------------------

OptionsSubScene::OptionsSubScene(DesignScene* scene) : DesignSubScene(scene) {
    // The default photo entries of the photo classes come from the design
    // scene's catalog while this panel lives (the scene deletes its catalog
    // only after its sub-scenes have gone, or just before: then nothing
    // makes an entry in between).
    fDefaultsCatalog = scene != nullptr ? scene->TheCatalog() : nullptr;
    // This sets one value shared by all CookieData, not one per panel, hence the check in the
    // destructor before it is taken back.
    if (fDefaultsCatalog != nullptr) CookieData::SetDefaultsCatalog(fDefaultsCatalog);
}

OptionsSubScene::~OptionsSubScene() {
    // Stop has to run here, while this class's members still exist; it also saves the panel's
    // state if the panel is still started.
    Stop();
    // Withdraws the catalog only if it is still the one set here. If another catalog has been set
    // since, that one stays in force.
    if (fDefaultsCatalog != nullptr && CookieData::DefaultsCatalog() == fDefaultsCatalog)
        CookieData::SetDefaultsCatalog(nullptr);
}

void OptionsSubScene::SetPane(ProjectPane* pane) {
    // Passing the pane already held also goes through a full stop and start, so it rebuilds the
    // panel. Stop sets fPane to null, which is why the new pane is stored after it.
    if (fPane != nullptr) Stop();
    fPane = pane;
    if (fPane != nullptr) Start();
}

void OptionsSubScene::Start() {
    DesignScene* scene = Scene();
    // A second call without a Stop in between must not build a second set of molecules over the
    // first.
    if (fPane == nullptr || fStarted != 0 || scene == nullptr) return;
    fCatalog = scene->TheCatalog();
    fStarted = 1;
    // Taken as remembered, possibly from a pane with more tabs; it is clamped below once the tabs
    // of this pane are counted.
    fFirstTab = scene->FirstTab();
    // If the scene's tool tips are of another type, or missing, the redirector stays empty and the
    // buttons and tabs are made with a null one.
    if (auto* manager = dynamic_cast<ToolTipManager*>(scene->ToolTips()))
        fRedirector.Set(NewObject<ToolTipRedirector>(manager, Enclosure()));
    (void)NewObject<MMPictureMolecule>(this, kPanelPicture, kPanelPosition, kLayer);
    // From here on the mark means that the project changed while this panel was running. Left over
    // from earlier, it would make Stop throw away the state the user is about to build up.
    scene->ClearOptionsStateStale();

    // The scroll buttons, hidden until the tabs say otherwise.
    fScrollUp = NewObject<ToolTippedThreeStateButton>(
        this, EditionTableText(kScrollUpTip, kScrollUpTipText).c_str(), fRedirector.Get(),
        MakeClassCommand("Increment TabSet", Stage(), this, &OptionsSubScene::ScrollTabsUp), kScrollUpPosition,
        kScrollUpPictures[0], kScrollUpPictures[1], kScrollUpPictures[2], kLayer, nullptr);
    fScrollDown = NewObject<ToolTippedThreeStateButton>(
        this, EditionTableText(kScrollDownTip, kScrollDownTipText).c_str(), fRedirector.Get(),
        MakeClassCommand("Decrement TabSet", Stage(), this, &OptionsSubScene::ScrollTabsDown), kScrollDownPosition,
        kScrollDownPictures[0], kScrollDownPictures[1], kScrollDownPictures[2], kLayer, nullptr);
    // Either button may be null when memory ran out, so each use of them in this class checks
    // first.
    for (ToolTippedThreeStateButton* button : {fScrollUp, fScrollDown}) {
        if (button == nullptr) continue;
        button->SetPressSound(kScrollSound);
        if (button->Visual() != nullptr) button->Visual()->SetHitThreshold(255);
        button->SetVisibility(MMVisual::kHidden);
    }

    // The remembered pairs, else one fresh pair per class of the pane.
    fPositions.RemoveAll();
    // The pairs are copied, so scrolling changes only the panel's own list until Stop writes it
    // back to the scene.
    const UUGrowableArray<PictureSetPosition>& remembered = scene->RememberedPictureSetPositions();
    for (int32_t i = 0; i < remembered.Count(); ++i) fPositions.InsertAt(fPositions.Count(), *remembered.ItemAt(i));
    const UUGrowableArray<const AssetClassInfoBase*> classes = RestrictionClasses();
    // With remembered pairs present, a class that has none yet is not added here; PairOf adds it
    // when BuildTabs or ShowCurrentClass first asks for it.
    if (fPositions.Count() == 0) {
        for (int32_t i = 0; i < classes.Count(); ++i) PairOf((*classes.ItemAt(i))->ClassKey());
    }

    // The class shown last when the pane allows it, else the first.
    fCurrentClass = nullptr;
    for (int32_t i = 0; i < classes.Count(); ++i) {
        const AssetClassInfoBase* info = *classes.ItemAt(i);
        if (info->ClassKey() == scene->LastAssetClass()) fCurrentClass = info;
    }
    // With no allowed class the current one stays null: no tabs are made, the bar's range is 0 and
    // the cells stay hidden.
    if (fCurrentClass == nullptr && classes.Count() > 0) fCurrentClass = *classes.ItemAt(0);

    // The order matters from here: the clamp needs the tab count, BuildTabs needs the current
    // class and the clamped first tab, and ShowCurrentClass needs the bar and the cells.
    CollectTabs();
    // With 8 tabs the last valid first tab is 8 - 5 = 3, so a remembered 6 becomes 3. With 4 tabs
    // the inner max turns -1 into 0, which also keeps the clamp's bounds in order.
    fFirstTab = std::clamp(fFirstTab, 0, std::max(0, fTabCount - kVisibleTabs));
    BuildTabs();
    BuildScrollBar();
    BuildCells();
    ShowCurrentClass();
}

void OptionsSubScene::Stop() {
    // Makes repeated calls harmless: SetPane and the destructor may both call it without knowing
    // whether the panel runs.
    if (fStarted == 0) return;
    DesignScene* scene = Scene();
    if (scene != nullptr) {
        // Done in both cases: before a save it prevents duplicate pairs, and for a stale state it
        // drops the old project's positions.
        scene->ForgetOptionsState();
        if (!scene->IsOptionsStateStale()) {
            // The bar is asked once more while its pointer is still set, so the saved pair holds
            // the position last shown for the current class.
            if (fScrollBar != nullptr && fCurrentClass != nullptr)
                PairOf(fCurrentClass->ClassKey()).fPosition = static_cast<int16_t>(fScrollBar->Position());
            for (int32_t i = 0; i < fPositions.Count(); ++i)
                scene->RememberPictureSetPosition(fPositions.ItemAt(i)->fPosition, fPositions.ItemAt(i)->fClassKey);
            // The value 0 stands for no class; at the next Start it matches no class key other
            // than 0, so normally the pane's first class is taken.
            scene->SetLastAssetClass(fCurrentClass != nullptr ? fCurrentClass->ClassKey() : 0);
            scene->SetFirstTab(fFirstTab);
        } else {
            // A new or opened project: the panel starts afresh.
            scene->SetLastAssetClass(0);
            scene->SetFirstTab(0);
        }
    }
    // The arrays and pointers below are only cleared, not deleted through: the molecules belong to
    // the scene. Clearing them before the base class's Stop leaves no pointer here to a molecule
    // it takes down.
    fPositions.RemoveAll();
    fTextClasses.RemoveAll();
    fTabEntries.RemoveAll();
    fTabs.RemoveAll();
    std::fill(std::begin(fCells), std::end(fCells), nullptr);
    std::fill(std::begin(fCellContents), std::end(fCellContents), nullptr);
    fScrollBar = nullptr;
    fScrollUp = nullptr;
    fScrollDown = nullptr;
    MMBaseScene::Stop();
    fPane = nullptr;
    // Released after the base class's Stop, since the tabs and buttons were given a plain pointer
    // to the redirector.
    fRedirector.Reset();
    fCurrentClass = nullptr;
    fTabCount = 0;
    fStarted = 0;
}

// --- Tabs -------------------------------------------------------------------------------------

UUGrowableArray<const AssetClassInfoBase*> OptionsSubScene::RestrictionClasses() const {
    // Returned empty when there is no pane, no restriction list or no catalog, so callers need no
    // null checks. Keys the catalog does not know are left out, so an index into this list is not
    // an index into the restriction list.
    UUGrowableArray<const AssetClassInfoBase*> classes;
    const UUGrowableArray<AssetRestriction>* list = fPane != nullptr ? fPane->Restrictions() : nullptr;
    if (list == nullptr || fCatalog == nullptr) return classes;
    for (int32_t i = 0; i < list->Count(); ++i) {
        const AssetClassInfoBase* info = fCatalog->FindAssetClass(list->ItemAt(i)->fClassKey);
        if (info != nullptr) classes.InsertAt(classes.Count(), info);
    }
    return classes;
}

// Example: clip art, text, calendar, border, where the middle two have text, gives three entries
// (clip art, text marked as text-like, border), a tab count of 3 and two classes in fTextClasses.
void OptionsSubScene::CollectTabs() {
    fTabEntries.RemoveAll();
    fTextClasses.RemoveAll();
    const UUGrowableArray<const AssetClassInfoBase*> classes = RestrictionClasses();
    for (int32_t i = 0; i < classes.Count(); ++i) {
        const AssetClassInfoBase* info = *classes.ItemAt(i);
        if (info->HasText()) {
            // The test must come before the insertion below: an empty list is what marks the first
            // text-like class, the only one that gets a tab.
            if (fTextClasses.Count() == 0) fTabEntries.InsertAt(fTabEntries.Count(), TabEntry{info, true});
            fTextClasses.InsertAt(fTextClasses.Count(), info);
        } else {
            fTabEntries.InsertAt(fTabEntries.Count(), TabEntry{info, false});
        }
    }
    fTabCount = fTabEntries.Count();
}

void OptionsSubScene::DeleteTabs() {
    for (int32_t i = 0; i < fTabs.Count(); ++i) {
        // This is a copy of the array's pointer, so DeleteMolecule nulls the copy only; the array
        // keeps dangling pointers until RemoveAll just after the loop.
        ToolTippedSixStateToggleButton* tab = *fTabs.ItemAt(i);
        DeleteMolecule(tab);
    }
    fTabs.RemoveAll();
}

// Makes the visible tabs anew from fFirstTab, so it serves scrolling and class changes alike.
// CollectTabs must have run, and fFirstTab must already be in range.
void OptionsSubScene::BuildTabs() {
    DeleteTabs();
    int32_t y = kFirstTabY;
    const bool textShown = IsCurrentTextLike();
    for (int32_t t = fFirstTab; t < fTabCount && fTabs.Count() < kVisibleTabs; ++t) {
        const TabEntry& entry = *fTabEntries.ItemAt(t);
        const AssetClassInfoBase* info = entry.fClass;
        // Called for its side effect: a class without a pair gets one at position 0.
        PairOf(info->ClassKey());
        const char* tip = info->ToolTipText();
        // The same command is given twice, so whichever of the two the button runs, the class is
        // chosen.
        auto* tab = NewObject<ToolTippedSixStateToggleButton>(
            this, fRedirector.Get(), tip != nullptr ? tip : "", info->PreviewTable(), UUPoint(kTabX, y),
            MakeClassCommand("Change Assets Command", Stage(), this, &OptionsSubScene::ChangeAssetClass, info),
            MakeClassCommand("Change Assets Command", Stage(), this, &OptionsSubScene::ChangeAssetClass, info),
            kTabLayer, SixStateToggleButton::kSelectMode, 0, nullptr);
        if (tab == nullptr) continue;
        for (const bool on : {false, true}) tab->SetSounds(on, kTabSounds[0], kTabSounds[1], kTabSounds[2], kTabSounds[3]);
        // The shared text tab is lit for any current class with text, not just for the one it
        // carries; other tabs compare the class itself.
        tab->SetState(entry.fTextLike ? textShown : info == fCurrentClass);
        fTabs.InsertAt(fTabs.Count(), tab);
        // Starting from y 119, a tab 60 high puts the next one at 181, or at 179 when it is the
        // text-like tab, which gets no gap below it.
        y += Height(tab->Visual(), 0) + (entry.fTextLike ? 0 : kTabGap);
    }
    // Example with 7 tabs: at first tab 2 the up button shows, and the down button hides because 2
    // + 5 is not below 7.
    if (fScrollUp != nullptr) fScrollUp->SetVisibility(fFirstTab > 0 ? MMVisual::kShown : MMVisual::kHidden);
    if (fScrollDown != nullptr)
        fScrollDown->SetVisibility(fFirstTab + kVisibleTabs < fTabCount ? MMVisual::kShown : MMVisual::kHidden);
}

void OptionsSubScene::ScrollTabsUp() {
    if (fStarted == 0 || fFirstTab <= 0) return;
    --fFirstTab;
    BuildTabs();
}

void OptionsSubScene::ScrollTabsDown() {
    // Uses the same test as the down button's visibility, so the first tab never passes the tab
    // count less five by scrolling.
    if (fStarted == 0 || fFirstTab + kVisibleTabs >= fTabCount) return;
    ++fFirstTab;
    BuildTabs();
}

// Counts from the first shown tab, not from the first tab of the pane.
ToolTippedSixStateToggleButton* OptionsSubScene::Tab(int32_t i) const {
    return i >= 0 && i < fTabs.Count() ? *fTabs.ItemAt(i) : nullptr;
}

const AssetClassInfoBase* OptionsSubScene::TabClass(int32_t i) const {
    // Turns the shown index into one of fTabEntries: with first tab 2, shown tab 1 is entry 3.
    const int32_t t = fFirstTab + i;
    return i >= 0 && i < fTabs.Count() && t < fTabEntries.Count() ? fTabEntries.ItemAt(t)->fClass : nullptr;
}

// --- The picture set --------------------------------------------------------------------------

int32_t OptionsSubScene::PictureSetRange(const AssetClassInfoBase* info) {
    int32_t count = 0;
    // A null class fails both casts and gives the range 0, as does a class of any other type.
    if (const auto* blobs = dynamic_cast<const AIAssetClassInfoBase*>(info)) {
        count = blobs->BlobCount();
    } else if (const auto* bitmaps = dynamic_cast<const BitmapAssetClassInfo*>(info)) {
        count = bitmaps->BitmapCount();
    }
    // Ten entries give 10 - 4 = 6: at position 6 the cells stand for entries 6 to 9, so the last
    // one is reachable without an empty cell.
    return std::max(0, count - kCellCount);
}

void OptionsSubScene::BuildScrollBar() {
    UUOwned<PictureScrollBarVisual> visual(NewObject<PictureScrollBarVisual>(
        kScrollBarBox, kScrollBarPictures[0], kScrollBarPictures[1], kScrollBarPictures[2], kScrollBarPictures[3],
        kScrollBarPictures[4], kScrollBarPictures[5], kScrollBarPictures[6], kLayer));
    fScrollBar = NewObject<PictureScrollBarMolecule>(this, visual, 0, kCellCount, kLayer);
    // The bar stays null when memory ran out; ShowCurrentClass and RedrawPictureSet then return
    // without doing anything.
    if (fScrollBar == nullptr) return;
    fScrollBar->SetLineStep(1);
    fScrollBar->SetSound(EditionScrollBarSound());
    fScrollBar->SetCommand(MakeClassCommand("ReDraw Picture Set", Stage(), this, &OptionsSubScene::RedrawPictureSet));
}

void OptionsSubScene::BuildCells() {
    // The photo class of the pane (the first of kind 3), whose slots the
    // cells' "Edit This Photo" buttons open.
    int32_t photoClass = 0;
    const UUGrowableArray<const AssetClassInfoBase*> classes = RestrictionClasses();
    // The search ends at the first key found. Without a photo class the key stays 0, and the edit
    // buttons are made all the same but start hidden.
    for (int32_t i = 0; i < classes.Count() && photoClass == 0; ++i)
        if ((*classes.ItemAt(i))->Kind() == kAssetKindCookie) photoClass = (*classes.ItemAt(i))->ClassKey();

    int32_t y = kFirstCellY;
    for (int32_t i = 0; i < kCellCount; ++i) {
        UUOwned<AssetPicture> background(NewObject<AssetPicture>(this, kCellPicture, UUPoint(kCellX, y), kLayer));
        if (background.IsSet()) background->SetVisibility(MMVisual::kHidden);
        UUOwned<ToolTippedThreeStateButton> edit(NewObject<ToolTippedThreeStateButton>(
            this, EditionTableText(kEditPhotoTip, kEditPhotoTipText).c_str(), fRedirector.Get(),
            MakeClassCommand("Call Up Photo Dialog", Stage(), Scene(), &DesignScene::OpenCookieSubScene,
                             static_cast<long>(photoClass), static_cast<int>(i)),
            UUPoint(kCellX, y), kEditPhotoPictures[0], kEditPhotoPictures[1], kEditPhotoPictures[2], kLayer, nullptr));
        if (edit.IsSet()) edit->SetVisibility(MMVisual::kHidden);
        fCells[i] = NewObject<AssetButton>(this, background, edit);
        const AssetPicture* cell = fCells[i] != nullptr ? fCells[i]->Background() : nullptr;
        // The next cell starts below the real height of this one's picture; without a picture 100
        // is used, which gives tops of 117, 219, 321 and 423.
        const int32_t height = Height(cell != nullptr ? cell->Visual() : nullptr, AssetButton::kCellHeight);
        y += height + kCellGap;
    }
}

bool OptionsSubScene::IsCurrentTextLike() const {
    return fCurrentClass != nullptr && fCurrentClass->HasText();
}

// The result refers into fPositions. Use it at once and do not hold it over another call, which
// may insert into the array and move its items.
OptionsSubScene::PictureSetPosition& OptionsSubScene::PairOf(int32_t classKey) {
    for (int32_t i = 0; i < fPositions.Count(); ++i)
        if (fPositions.ItemAt(i)->fClassKey == classKey) return *fPositions.ItemAt(i);
    fPositions.InsertAt(fPositions.Count(), PictureSetPosition{0, classKey});
    return *fPositions.ItemAt(fPositions.Count() - 1);
}

// Looks only, unlike PairOf: asking for an unknown class adds nothing.
int32_t OptionsSubScene::PositionOf(int32_t classKey) const {
    for (int32_t i = 0; i < fPositions.Count(); ++i)
        if (fPositions.ItemAt(i)->fClassKey == classKey) return fPositions.ItemAt(i)->fPosition;
    return -1;
}

AssetButton* OptionsSubScene::Cell(int32_t i) const {
    return i >= 0 && i < kCellCount ? fCells[i] : nullptr;
}

MMMolecule* OptionsSubScene::CellContent(int32_t i) const {
    return i >= 0 && i < kCellCount ? fCellContents[i] : nullptr;
}

void OptionsSubScene::ShowCurrentClass() {
    if (fScrollBar == nullptr) return;
    // The range is set before the position, so that the position is applied against the range of
    // this class and not of the one shown before.
    fScrollBar->SetRange(PictureSetRange(fCurrentClass));
    if (fCurrentClass != nullptr) {
        PictureSetPosition& pair = PairOf(fCurrentClass->ClassKey());
        fScrollBar->SetPosition(pair.fPosition);
        // Read back from the bar, so that pair and bar agree even if the bar settled on another
        // value than the one asked for.
        pair.fPosition = static_cast<int16_t>(fScrollBar->Position());
    }
    ShowPictureSet(fScrollBar->Position());
}

void OptionsSubScene::DropCellContents() {
    for (int32_t i = 0; i < kCellCount; ++i) {
        // A cell in photo mode points to its photo: it leaves that mode
        // (hidden) before the photo goes.
        if (fCells[i] != nullptr && fCells[i]->InPhotoMode()) {
            // An empty picture with no command replaces the photo; Hide then keeps that empty
            // frame from showing.
            fCells[i]->ShowPicture(MMPictureHandle(), UUOwned<MMCommand>());
            fCells[i]->Hide();
        }
        DeleteMolecule(fCellContents[i]);
    }
}

void OptionsSubScene::ShowPictureSet(int32_t position) {
    // Every cell is hidden first, and the branches below show just those they fill; a cell skipped
    // later simply stays hidden.
    for (AssetButton* cell : fCells)
        if (cell != nullptr) cell->Hide();
    DropCellContents();
    const AssetClassInfoBase* info = fCurrentClass;
    if (info == nullptr) return;
    DesignScene* scene = Scene();

    if (info->HasText()) {
        if (fScrollBar != nullptr) fScrollBar->SetVisibility(MMVisual::kHidden);
        // The zoom is read now and goes into each cell's command, so a later change of the pane's
        // zoom counts only once the set is shown again.
        const int32_t zoom = fPane != nullptr ? fPane->Zoom() : 0;
        // The position plays no part here: cell i stands for text class i, and classes beyond the
        // fourth get no cell.
        for (int32_t i = 0; i < fTextClasses.Count() && i < kCellCount; ++i) {
            const AssetClassInfoBase* text = *fTextClasses.ItemAt(i);
            if (fCells[i] == nullptr) continue;
            fCells[i]->ShowPicture(MMPictureHandle::MMPictureHandleFromID(text->PreviewPicture()),
                                   MakeClassCommand("Return Selected Asset", Stage(), scene, &DesignScene::AddAsset,
                                                    text->ClassKey(),
                                                    AssetConstructionInfo{AssetConstructionInfo::kZoomLevel, zoom}));
        }
        return;
    }
    if (fScrollBar != nullptr) fScrollBar->SetVisibility(MMVisual::kShown);
    const auto* blobs = dynamic_cast<const AIAssetClassInfoBase*>(info);
    if (blobs == nullptr) return;

    if (info->Kind() == kAssetKindCookie) {
        // A photo class has just the four slots, one per cell, so there is nothing to scroll and
        // the position is ignored.
        if (fScrollBar != nullptr) fScrollBar->SetVisibility(MMVisual::kHidden);
        // The photos shown are the photo table's; a class without its group
        // gets its default one.
        PhotoTable::Groups().AddPhotoGroup(info->ClassKey());
        ProjectDocument* document = scene != nullptr ? scene->Document() : nullptr;
        for (int32_t slot = 0; slot < kCellCount; ++slot) {
            if (fCells[slot] == nullptr) continue;
            // The photo starts in a 1 x 1 box; the cell receives the shape's size with it in
            // ShowPhoto, or 1 x 1 when the table has no entry for the slot.
            auto* photo = NewObject<CookieMolecule>(
                this,
                MakeClassCommand("Photo Asset Chosen", Stage(), scene, &DesignScene::AddAsset, info->ClassKey(),
                                 AssetConstructionInfo{AssetConstructionInfo::kCookieIndex, slot}),
                UUBox(0, 0, 1, 1), kTabLayer, info->ClassKey(), slot, document);
            // Kept so that the next DropCellContents can delete the photo after taking the cell
            // out of photo mode.
            fCellContents[slot] = photo;
            const CookieData* entry = PhotoTable::Groups().FindPhoto(info->ClassKey(), slot);
            fCells[slot]->ShowPhoto(photo, entry != nullptr ? entry->ShapeBounds() : UUDelta(1, 1));
        }
        return;
    }

    const int32_t kind = info->Kind();
    const bool pictured = kind == kAssetKindClipArt || kind == kAssetKindPattern || kind == kAssetKindBorder;
    // A clip art, pattern or border class fills up to four cells, three if it has three blobs; any
    // other blob-based kind shows a single cell.
    const int32_t count = pictured ? std::min(blobs->BlobCount(), kCellCount) : 1;
    for (int32_t i = 0; i < count; ++i) {
        // Cell i shows entry position + i: at position 6, cells 0 to 3 take entries 6 to 9. An
        // entry with the ID -1 leaves its cell hidden.
        const AssetBlobEntry entry = blobs->BlobAt(position + i);
        if (fCells[i] == nullptr || entry.fBlobID == -1) continue;
        const AssetConstructionInfo construction{AssetConstructionInfo::kBlobID, entry.fBlobID};
        // The cell's frame, then the class's drawing of the entry over it,
        // which takes the click.
        fCells[i]->ShowPicture(MMPictureHandle(), UUOwned<MMCommand>());
        const UUPoint origin = fCells[i]->Background() != nullptr && fCells[i]->Background()->Visual() != nullptr
                                   ? fCells[i]->Background()->Visual()->Position()
                                   : UUPoint(kCellX, kFirstCellY);
        UUOwned<MMVisual> visual(NewObject<ClassPreviewVisual>(ContentBox(origin), kPreviewLayer, info, construction));
        // The click goes to this interpreter, whose command carries the class key and blob ID,
        // since the cell's own picture was given no command.
        UUOwned<MMStandardMouseInterpreter> interpreter(NewObject<MMSingleEventInterpreter>(
            Stage(),
            MakeClassCommand("Return Selected Asset", Stage(), scene, &DesignScene::AddAsset, info->ClassKey(),
                             construction),
            nullptr));
        fCellContents[i] = NewObject<MMMouseVisualMolecule>(this, interpreter, visual);
    }
}

void OptionsSubScene::RedrawPictureSet() {
    if (fStarted == 0 || fScrollBar == nullptr) return;
    // Saving on each movement means that the pair is current when the user leaves the class for
    // another tab.
    if (fCurrentClass != nullptr)
        PairOf(fCurrentClass->ClassKey()).fPosition = static_cast<int16_t>(fScrollBar->Position());
    ShowPictureSet(fScrollBar->Position());
}

void OptionsSubScene::ChangeAssetClass(const AssetClassInfoBase* info) {
    if (fStarted == 0 || info == nullptr) return;
    // Must come before fCurrentClass changes; otherwise the old class's position would be stored
    // under the new class.
    if (fScrollBar != nullptr && fCurrentClass != nullptr)
        PairOf(fCurrentClass->ClassKey()).fPosition = static_cast<int16_t>(fScrollBar->Position());
    fCurrentClass = info;
    // The tabs are rebuilt to move the lit state to the new class; fFirstTab is unchanged, so the
    // same tabs stay in view.
    BuildTabs();
    ShowCurrentClass();
}
