// Edition Tavik's design screen: the index of design-screen leaves, the
// scene's life (build at start, stop), the layout of the project's kind,
// the event table, the keys and the exit countdown. Tabs, slots and the page
// on screen are in DesignSceneTabs.cpp.

#include "tavik/design/DesignScene.h"

#include "tavik/KindTable.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/design/PhotoTabAssets.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMSoundMixer.h"
#include "tavik/engine/Preferences.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/photos/PhotoFolderChoice.h"
#include "tavik/photos/ThumbnailCache.h"
#include "tavik/scenes/AnimatedScrollBar.h"
#include "tavik/scenes/FontDropDown.h"
#include "tavik/scenes/SceneServices.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/design/DesignSceneScanner.h"
#include "zibs/scenes/HotSpotVisuals.h"

#include <new>

namespace tavik {

namespace {

// Carries the current tab and the scroll positions across a visit to the
// preview scene.
bool gKeepState = false;
// While this is false, LoadLayout hides the e-mail button of the layout.
bool gUseViewer = true;

// Control characters of the keys.
constexpr int32_t kCtrlC = 3;
// Ctrl with a letter arrives as the letter's place in the alphabet: O is the fifteenth, hence 15.
constexpr int32_t kCtrlO = 15;
constexpr int32_t kCtrlP = 16;
constexpr int32_t kCtrlR = 18;
constexpr int32_t kCtrlS = 19;
constexpr int32_t kCtrlV = 22;
constexpr int32_t kCtrlX = 24;
constexpr int32_t kCtrlZ = 26;
constexpr int32_t kLineFeed = 10;
constexpr int32_t kCtrlQ = 17;

// The white under the scene: the last entry of the stage's palette.
constexpr uint8_t kWhiteIndex = 255;

// The length counts bytes; a text that already fits comes back unchanged.
std::string Cut(std::string text, size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

// The text of a string-list leaf (its first string).
std::string LeafText(ScriptedLeafID leaf) {
    // A missing leaf and a list without rows both give an empty text, so callers treat them alike.
    if (IsNoLeaf(leaf)) return std::string();
    const StringListLeaf list(leaf);
    return list.RowCount() > 0 ? list.StringAt(0) : std::string();
}

// The design scene on the stage: the photo choosers open at the values of
// the photo on its current page.
DesignScene* gPhotoScene = nullptr;

// Registered as a plain function that is given no scene, so the scene comes from gPhotoScene. On
// false the values are left untouched: there is no scene, no page, or no photo in the slot.
bool ReadShownPagePhoto(zibs::PhotoChooserValues& values) {
    const Pane* pane = gPhotoScene != nullptr ? gPhotoScene->CurrentPane() : nullptr;
    const auto* photo = pane != nullptr ? dynamic_cast<const PhotoAsset*>(pane->FindAssetOfKind(Pane::kPhotoSlot, true))
                                        : nullptr;
    if (photo == nullptr) return false;
    values.contrast = photo->Contrast();
    values.brightness = photo->Brightness();
    values.scalePercent = photo->ScalePercent();
    return true;
}

void ForgetPhotoScene(const DesignScene* scene) {
    // Only the scene that is registered may clear the reader; one that goes after another has
    // taken over must not cut the newer one off. A second call, from the destructor after Stop,
    // does nothing.
    if (gPhotoScene != scene) return;
    zibs::SetPhotoValuesReader(nullptr);
    gPhotoScene = nullptr;
}

} // namespace

void DesignScreenIndex::Read(ScriptedLeafID indexLeaf) {
    // Filled before the index is read, so a kind that is not listed, or an index without rows,
    // leaves kNoLeaf.
    leaves.fill(kNoLeaf);
    const TypedLeaf index(indexLeaf, DesignScene::kIndexLeafKind);
    if (index.RowCount() == 0) return;
    separator = Cut(LeafText(index.Leaf(11)), kSeparatorLength);
    photoPopUp = index.HasTag(2) ? index.Leaf(2) : kNoLeaf;
    for (int32_t i = 0; i < kTextCount; ++i) {
        // Text 0 is read from tag 3, text 1 from tag 4 and so on. Tag 11 is the separator, so
        // kTextCount can be at most 8 without running into it.
        const auto tag = static_cast<int16_t>(3 + i);
        texts[static_cast<size_t>(i)] = index.HasTag(tag) ? Cut(LeafText(index.Leaf(tag)), kTextLength) : std::string();
    }
    const int32_t n = index.Count(12);
    for (int32_t row = 0; row < n; ++row) {
        const ScriptedLeafID leaf = index.Leaf(12, row);
        if (IsNoLeaf(leaf)) continue;
        const TypedLeaf design(leaf, DesignScene::kDesignLeafKind);
        if (!design.HasTag(0)) continue;
        const int32_t kind = design.Long(0);
        // The kind comes from the script file and is used as an array index below, so values
        // outside the table are passed over.
        if (kind < 0 || kind >= kKindCount) continue;
        // The first leaf listed for a kind is kept.
        if (IsNoLeaf(leaves[static_cast<size_t>(kind)])) leaves[static_cast<size_t>(kind)] = leaf;
    }
}

// --- Construction -------------------------------------------------------------------------------

DesignScene::DesignScene(Project* project)
    : BaseScene(kDesignThreadOrder), SimpleTaskBase(nullptr), fProject(project) {
    fTabSceneLeaves.fill(kNoLeaf);
    // Read before Build runs, because LoadLayout asks the index for the leaf of the project's
    // kind.
    fIndex.Read(kIndexLeaf);
}

DesignScene::~DesignScene() {
    // This and the steps below also cover a scene that is destroyed without Stop; each one tests
    // its state first, so running after Stop does no harm.
    ForgetPhotoScene(this);
    if (IsRegistered()) Unregister();
    if (DesignSceneTextSize::Current() == this) DesignSceneTextSize::SetCurrent(nullptr);
    fScrollBar.reset();
    // The tabs go before the cache the photo tab reads from. Terminate then comes before the cache
    // is deleted, as the cache reports thumbnails to this scene.
    fTabs.Clear();
    if (fPhotoCache) fPhotoCache->Terminate();
    fPhotoCache.reset();
}

void DesignScene::SetKeepState(bool keep) { gKeepState = keep; }
bool DesignScene::KeepState() { return gKeepState; }
void DesignScene::SetUseViewer(bool use) { gUseViewer = use; }
bool DesignScene::UseViewer() { return gUseViewer; }

Pane* DesignScene::CurrentPane() const {
    if (fProject == nullptr) return nullptr;
    return fProject->PaneAt(fProject->CurrentPaneIndex());
}

int32_t DesignScene::CurrentPaneIndex() const { return fProject != nullptr ? fProject->CurrentPaneIndex() : -1; }

int32_t DesignScene::ProjectKind() const { return fProject != nullptr ? fProject->Kind() : Project::kNoKind; }

// --- Scene life ---------------------------------------------------------------------------------

void DesignScene::Build() {
    StartDelayThread();
    // After a visit to the preview the positions saved by Stop are used again; otherwise every row
    // starts at 0.
    if (!gKeepState) fSavedPositions.fill(0);
    LoadLayout();
    BuildFromLeaf(kStandingButtonsLeaf, &fStandingButtons, nullptr, nullptr, nullptr);
    // This scene becomes the source of text sizes before the page is shown and its texts are laid
    // out.
    DesignSceneTextSize::SetCurrent(this);
    gPhotoScene = this;
    zibs::SetPhotoValuesReader(&ReadShownPagePhoto);
    ShowPane(CurrentPaneIndex(), -1);
    // Every page's texts are laid out for this screen's fonts.
    RelayoutPageTexts();
    if (IsCalendarKind(ProjectKind())) ShowCalendarDate();
    // By now LoadLayout has settled the tab: the one in use before the preview, or the one the
    // layout names in tag 7.
    SwitchTab(fCurrentTab, true);
    auto box = std::unique_ptr<MMSolidBoxVisual>(new (std::nothrow)
                                                     MMSolidBoxVisual(kFullScreenBox, kWhiteIndex, 0, 0));
    if (box) {
        fWhiteBox = AddToScene(std::unique_ptr<MMVisualMolecule<MMSolidBoxVisual>>(
            new (std::nothrow) MMVisualMolecule<MMSolidBoxVisual>(std::move(box))));
    }
    // Cleared last, since LoadLayout reads it too. It serves one build only, so the next one
    // starts afresh unless the flag is set again.
    gKeepState = false;
}

void DesignScene::Stop() {
    // Saved first, while the tabs still exist; UnloadLayout deletes them.
    SaveScrollPosition();
    RemoveAssetScrollBar();
    StopDelayThread();
    StopTextEditing();
    UnloadLayout();
    if (IsRegistered()) Unregister();
    fCountdownArmed = false;
    if (DesignSceneTextSize::Current() == this) DesignSceneTextSize::SetCurrent(nullptr);
    ForgetPhotoScene(this);
    BaseScene::Stop();
    // These pointers are only cleared, not deleted. ScreenTextSize tests fPageMolecule for null
    // before it asks for the selected slot.
    fPageMolecule = nullptr;
    fWhiteBox = nullptr;
}

// --- Layout of the project's kind ---------------------------------------------------------------

PageFramePicture DesignScene::ReadFramePicture(ScriptedLeafID pictureLeaf) const {
    PageFramePicture frame;
    // Without a leaf, or with one that has no rows, the default frame is returned, so LoadLayout
    // can pass kNoLeaf for a missing tag.
    if (IsNoLeaf(pictureLeaf)) return frame;
    const PictureLeaf leaf(pictureLeaf);
    if (leaf.RowCount() == 0) return frame;
    frame.picture = leaf.PictureID();
    frame.position = leaf.Position();
    frame.layer = leaf.Layer();
    return frame;
}

void DesignScene::LoadLayout() {
    // Kept in a member because MapCurrentPane refuses to map while no design leaf is known.
    fDesignLeaf = fIndex.LeafOfKind(ProjectKind());
    const TypedLeaf leaf(fDesignLeaf, kDesignLeafKind);
    fPortraitArea = leaf.Box(1);
    fLandscapeArea = leaf.Box(2);
    // Tags 3 to 6 fill places 0 to 3.
    for (int16_t i = 0; i < 4; ++i) fLayoutShorts[static_cast<size_t>(i)] = leaf.Short(static_cast<int16_t>(3 + i));
    // Coming back from the preview, the tab that was in use wins over the layout's own choice.
    if (!gKeepState && leaf.HasTag(7)) fCurrentTab = leaf.Long(7);
    fFrameLayer = leaf.Short(8);
    fRefusalSound = leaf.HasTag(9) ? leaf.Long(9) : -1;
    fHoverCursorID = leaf.HasTag(10) ? leaf.Long(10) : -1;
    fDragCursorID = leaf.HasTag(11) ? leaf.Long(11) : -1;
    // An absent tag gives -1, and -1 gives a null cursor instead of a lookup.
    fHoverCursor = fHoverCursorID != -1 ? CursorById(fHoverCursorID) : nullptr;
    fDragCursor = fDragCursorID != -1 ? CursorById(fDragCursorID) : nullptr;
    fPageLayoutSelector = leaf.Long(12);
    // Unlike tag 7, this is applied after a preview as well.
    if (leaf.HasTag(26)) fSelectedFurtherTab = leaf.Long(26);

    // The tabs: the first and second from their tables, the photo tab over
    // the cache in kinds that take photos, else the further tabs.
    const int32_t kind = ProjectKind();
    // The kind is asked first, so the cache is started only for kinds that take photos. If it
    // cannot be used, SetUp gets null and makes the further tabs instead.
    const bool photos = ProjectKindTakesPhotos(kind) && StartPhotoCache();
    fTabs.SetUp(leaf.HasTag(13) ? leaf.Long(13) : kNoLeaf, leaf.HasTag(14) ? leaf.Long(14) : kNoLeaf,
                leaf.HasTag(15) ? leaf.Leaf(15) : kNoLeaf, kind, photos ? fPhotoCache.get() : nullptr);
    fFurtherTabCount = static_cast<int16_t>(fTabs.FurtherCount());
    // The second tab was just made from the layout's own table, which counts as portrait, 1 in
    // OrientationTable.
    fSecondOrientation = 1;

    for (int32_t tab = 0; tab < kTabCount; ++tab) {
        // Tab 0 has its scene leaf in tag 16, tab 1 in tag 17. Tag 22 holds the layout's buttons,
        // so kTabCount can be at most 6 with this numbering.
        const auto tag = static_cast<int16_t>(16 + tab);
        fTabSceneLeaves[static_cast<size_t>(tab)] = leaf.HasTag(tag) ? leaf.Leaf(tag) : kNoLeaf;
    }
    if (leaf.HasTag(22)) BuildFromLeaf(leaf.Leaf(22), &fLayoutButtons, &fLayoutPictures, nullptr, &fLayoutTexts);
    fPortraitFrame = ReadFramePicture(leaf.HasTag(23) ? leaf.Leaf(23) : kNoLeaf);
    fLandscapeFrame = ReadFramePicture(leaf.HasTag(24) ? leaf.Leaf(24) : kNoLeaf);
    ShowPageFrame();
    if (fPageLayoutSelector == 1 || fPageLayoutSelector == 2) {
        // Subtracting from 3 swaps the two values, 1 to 2 and 2 to 1, so the buttons are given the
        // other orientation.
        ShowOrientationButtons(kEventOrientation, 3 - fPageLayoutSelector);
    }
    FlipSideButtons();
    if (!gUseViewer) FindMoleculePart(fLayoutButtons, kEventEmail, -1, true, 0);
    ShowPageLabel();
}

void DesignScene::UnloadLayout() {
    fTabs.Clear();
    fTabSceneLeaves.fill(kNoLeaf);
    FreeButtons(&fLayoutButtons, true);
    // These are made by Build and not by LoadLayout, but they are freed here with the rest.
    FreeButtons(&fStandingButtons, true);
    FreePictures(&fLayoutPictures, true);
    FreeVisuals(&fLayoutTexts, true);
    FreeButtons(&fTabButtons, true);
    FreePictures(&fTabPictures, true);
    FreeVisuals(&fTabTexts, true);
    // The molecule is first taken back from the scene and then deleted, so the scene is not left
    // holding it.
    if (fPageFrame != nullptr) TakeMolecule(fPageFrame).reset();
    fPageFrame = nullptr;
}

// --- Events -------------------------------------------------------------------------------------

void DesignScene::HandleEvent(EventEnum event, int32_t value) {
    if (GetOverlayDepth() > 0 && event != 0 && event != kEventNothing) PushMouseOverlay(false);
    switch (event) {
    case kEventNothing:
        // In spite of the event's name, a value other than 0 reloads the photo tab.
        if (value != 0) ReloadPhotoTab();
        return;
    // These events end here and do not reach the base scene.
    case kEventSlotArrow:
    case kEventNothing52:
    case kEventNothing53:
    case kEventNothing61:
        return;
    case kEventCountdown:
        ArmCountdown();
        return;
    case kEventOpen:
        // DelayCall puts the work off instead of running it inside the event. Opening, printing,
        // saving, mailing, clearing and leaving go this way; the edits to page and text run at
        // once.
        DelayCall(&DesignScene::OpenProject);
        return;
    case kEventPrint:
        DelayCall(&DesignScene::PrintProjectCommand);
        return;
    case kEventTurnPage:
        TurnPage(value);
        return;
    case kEventScrollTab:
        ScrollTabTo(value);
        return;
    case kEventNextLayout:
        NextPageLayout();
        return;
    case kEventSwitchTab:
        SwitchTab(value, false);
        return;
    case kEventFurtherTab:
        SelectFurtherTab(value);
        return;
    case kEventPickSlot:
        PickSlot(value);
        return;
    case kEventTextFace: {
        FontDropDown* fonts = FontList();
        const char* face = fonts != nullptr ? fonts->FaceName(value) : nullptr;
        // Without a font list, or for a row without a name, the text keeps its face.
        if (face != nullptr) SetTextFace(face);
        return;
    }
    case kEventTextSize:
        SetTextSize(value);
        return;
    case kEventTextStyle:
        SetTextStyle(value);
        return;
    case kEventTextColor:
        SetTextColor(value);
        return;
    case kEventTextAlignment:
        // Calendars keep their own alignment; a diary page's text takes it
        // while its heading is not selected.
        SetTextAlignment(value);
        return;
    case kEventEditText:
        BeginTextEditing(kTextKind, true);
        return;
    case kEventLeave:
    case kEventLeaveToo:
        DelayCall(&DesignScene::GoToTitle);
        return;
    case kEventPhotoPopUp:
        ShowPhotoPopUp();
        return;
    case kEventSave:
        DelayCall(&DesignScene::SaveProjectCommand);
        return;
    case kEventPreview:
        GoToPreview();
        return;
    case kEventClear:
        DelayCall(&DesignScene::ClearProject);
        return;
    case kEventFirstSide:
    case kEventSecondSide:
        // The event itself is passed on, not its value, as it is what tells the two sides apart.
        ShowSide(event);
        return;
    case kEventEmail:
        DelayCall(&DesignScene::MailProjectCommand);
        return;
    case kEventDeleteAsset:
        DeleteSelected();
        return;
    case kEventCopyPage:
        CopyPageToNext();
        return;
    case kEventPhotoStep:
        AdjustPhoto(value);
        return;
    case kEventContrast:
        SetPhotoContrast(value);
        return;
    case kEventBrightness:
        SetPhotoBrightness(value);
        return;
    case kEventScale:
        SetPhotoScale(value);
        return;
    case kEventMonth:
        StepMonth(value);
        return;
    case kEventDay:
        StepDay(value);
        return;
    case kEventYear:
        StepYear(value);
        return;
    case kEventPhotoChoice:
        PhotoChoice(value);
        return;
    default:
        // kEventUndo, which Ctrl+Z raises, has no case above and so is handled by the base scene.
        BaseScene::HandleEvent(event, value);
        return;
    }
}

// --- Keys ---------------------------------------------------------------------------------------

bool DesignScene::HandleChar(int32_t character) {
    // Keys are swallowed while an overlay or the font list is open, so no shortcut acts on the
    // page beneath it.
    if (GetOverlayDepth() > 0 || IsFontListOpen()) return true;
    switch (character) {
    case kCtrlO:
        // The shortcuts go through HandleEvent with the same events as the table above, so they
        // get the same delay.
        HandleEvent(kEventOpen, 0);
        return true;
    case kCtrlP:
        HandleEvent(kEventPrint, 0);
        return true;
    case kCtrlS:
        HandleEvent(kEventSave, 0);
        return true;
    case kCtrlZ:
        HandleEvent(kEventUndo, 0);
        return true;
    case kCtrlR:
        // Taken without any effect, so the base scene does not see it.
        return true;
    case kLineFeed:
    case kCtrlQ:
        // Offered to the edited text first; the editor takes neither, so the
        // line feed stays swallowed and Ctrl+Q still quits.
        if (IsEditingText() && EditorChar(character)) return true;
        return BaseScene::HandleChar(character);
    case kCtrlC:
    case kCtrlX:
    case kCtrlV:
        // The clipboard keys act on the edited text, if any.
        EditorChar(character);
        return true;
    default:
        break;
    }
    // Typing reaches a text only while it is edited; it starts no editing.
    if (!IsEditingText()) return true;
    // Every character is stored and the palette follows.
    EditorChar(character);
    return true;
}

bool DesignScene::HandleKeyDown(int32_t key) {
    if (GetOverlayDepth() > 0 || IsFontListOpen()) return true;
    // While a text is edited its keys go through the scene, so that each
    // change is stored and the palette follows the caret; without one the
    // editing keys are swallowed and Return goes to the font list.
    if (IsEditingText()) {
        // Whether the editor used the key does not matter here; the base scene gets no keys during
        // editing.
        EditorKey(key);
        return true;
    }
    if (EditorKey(key)) return true;
    return BaseScene::HandleKeyDown(key);
}

// --- The exit countdown -------------------------------------------------------------------------

void DesignScene::ArmCountdown() {
    // Being registered as a task is what brings the calls to Step. The total is not reset here, so
    // arming again in mid-count goes on from the time already summed.
    fCountdownArmed = true;
    if (!IsRegistered()) Register();
}

void DesignScene::Step(int32_t elapsedMs) { AddElapsedTime(elapsedMs); }

void DesignScene::AddElapsedTime(int32_t milliseconds) {
    if (!fCountdownArmed) return;
    // Only positive times count, so the total never runs backwards.
    if (milliseconds > 0) fCountdownTotal += milliseconds;
    if (fCountdownTotal < kCountdownMs) return;
    // Disarmed and reset before AskAndLeave, so a step that arrives while it runs returns at the
    // first test and does not ask twice.
    fCountdownArmed = false;
    fCountdownTotal = 0;
    // Leaving the task thread from inside its step: the thread walks a
    // copy-safe list, but the removal is kept to the next turn all the same.
    if (IsRegistered()) {
        UUOwned<MMCommand> leave = MakeUnregisterCommand();
        if (leave.IsSet()) leave->Post();
        else Unregister();
    }
    AskAndLeave();
}

// --- The photo tab and the photo pop-up ---------------------------------------------------------

std::vector<std::string> DesignScene::PhotoExtensions() {
    std::vector<std::string> extensions;
    const TypedLeaf table(kPhotoExtensionsLeaf, 0);
    const int32_t n = table.Count(6);
    for (int32_t i = 0; i < n; ++i) {
        std::string text = LeafText(table.Leaf(6, i));
        // A usable extension has a dot and at least one character after it: ".jpg" passes, "jpg"
        // and "." do not.
        if (text.size() > 1 && text[0] == '.') extensions.push_back(std::move(text));
    }
    // With no usable entry in the table the cache still gets two common picture types to look for.
    if (extensions.empty()) extensions = {".jpg", ".bmp"};
    return extensions;
}

// An empty text means that no folder is remembered: there is no preference file, the key cannot be
// read, or the folder is not set. Callers test for empty rather than for an error.
std::string DesignScene::RememberedPhotoFolder() {
    const char* file = CurrentSceneServices().PreferenceFile();
    if (file == nullptr) return std::string();
    UUDirectory folder;
    if (!ReadPreferenceFolder(file, kPhotoFolderKey, UUDirectory(), folder) || !folder.IsSet()) return std::string();
    return folder.Text();
}

bool DesignScene::StartPhotoCache() {
    // Made on the first call and then kept when layouts change. A failed attempt leaves the
    // pointer null, so the next call tries again.
    if (!fPhotoCache) {
        ThumbnailCacheSettings settings;
        settings.fSignature = kPhotoCacheSignature;
        settings.fExtensions = PhotoExtensions();
        MMApplication* application = CurrentSceneServices().Application();
        const MMColorEntry* colors = application != nullptr ? application->Colors() : nullptr;
        // Without an application there are no colours; the loop does not run and the palette keeps
        // its defaults.
        for (int32_t i = 0; i < kColorTableEntries && colors != nullptr; ++i) {
            settings.fPalette.fEntries[i] = MMRGB::MMRGBFromValues(colors[i].red, colors[i].green, colors[i].blue);
        }
        fPhotoCache.reset(new (std::nothrow) ThumbnailCache(settings, this, Stage()));
        if (fPhotoCache && !fPhotoCache->IsUsable()) fPhotoCache.reset();
        if (!fPhotoCache) return false;
        const std::string folder = RememberedPhotoFolder();
        if (!folder.empty()) fPhotoCache->CacheFolder("", folder.c_str(), 0);
    }
    return fPhotoCache->IsUsable();
}

void DesignScene::StopPhotoCacheThread() {
    // The cache object stays, since the photo tab may still refer to it; only the destructor
    // deletes it.
    if (fPhotoCache) fPhotoCache->Terminate();
}

void DesignScene::ThumbnailReady(int32_t n, const uint8_t* pixels) {
    PhotoTabAssets* photos = fTabs.Photo();
    if (photos == nullptr) return;
    // Stored whichever tab is on screen, so the picture is there when the user switches to the
    // photo tab. The slots are redrawn only if that tab is showing now.
    photos->SetThumbnail(n, pixels);
    if (fCurrentTab == kPhotoTab) ShowTabSlots();
}

void DesignScene::ThumbnailFailed(int32_t) {}

void DesignScene::ReloadPhotoTab() {
    // The cache is brought up to date first, then the tab reads it, then the slots show the tab;
    // in another order the old entries would be shown.
    if (fPhotoCache) {
        const std::string folder = RememberedPhotoFolder();
        if (folder.empty()) fPhotoCache->Refresh();
        else fPhotoCache->CacheFolder("", folder.c_str(), 0);
    }
    if (PhotoTabAssets* photos = fTabs.Photo()) photos->Reload();
    if (fCurrentTab == kPhotoTab) ShowTabSlots();
}

void DesignScene::ShowPhotoPopUp() {
    if (IsNoLeaf(fIndex.photoPopUp)) return;
    // The panel has to be up before its buttons are looked for below.
    if (!ShowPanel(fIndex.photoPopUp, 1)) return;
    // The scanner button while the session has a source; the one without
    // stands in for it otherwise.
    const bool scanner = IsScannerAvailable();
    // The two calls get opposite flags, so one of the two buttons is hidden and the other shown.
    FindMoleculePart(PanelButtons(), kEventPhotoChoice, kPhotoScan, !scanner, 0);
    FindMoleculePart(PanelButtons(), kEventPhotoChoice, kPhotoNoScan, scanner, 0);
}

bool DesignScene::IsScannerAvailable() {
    // The session is made when it is first asked for and then kept, so opening the pop-up again
    // does not start another.
    if (!fScanner) {
        MMApplication* application = CurrentSceneServices().Application();
        // The program's window and stage share one thread: the session is
        // started, brought up and served there while the scene waits.
        fScanner.reset(new (std::nothrow)
                           zibs::DesignSceneScanner(application != nullptr ? application->MainWindow() : plat::kNoWindow));
    }
    return fScanner && fScanner->IsAvailable();
}

zibs::CDibPtr DesignScene::ScanPicture() {
    return IsScannerAvailable() ? fScanner->Acquire() : nullptr;
}

void DesignScene::PhotoChoice(int32_t value) {
    MMCursorManager* cursors = MMCursorManager::Global();
    // Each BeginWait needs its EndWait at the bottom, so no path between the two may return early.
    if (cursors != nullptr) cursors->BeginWait();
    HidePanel();
    if (value == kPhotoFolderChoice) {
        // The folder chooser remembers the folder in the preferences.
        const char* file = CurrentSceneServices().PreferenceFile();
        MMApplication* application = CurrentSceneServices().Application();
        const UUDirectory programFolder = application != nullptr ? application->ProgramFolder() : UUDirectory();
        zibs::SelectDirectory chooser(RememberedPhotoFolder().c_str(),
                                      PhotoFolderTraits(PhotoExtensions(), file != nullptr ? file : "",
                                                        kPhotoFolderKey, programFolder, programFolder.Text()));
        // The chooser's answer is tested first, so the cache is not started when no folder was
        // chosen.
        if (chooser.Run() && StartPhotoCache()) {
            fPhotoCache->CacheFolder("", chooser.Chosen().Text(), 0);
            if (PhotoTabAssets* photos = fTabs.Photo()) photos->Reload();
        }
    } else if (value == kPhotoScan || value == kPhotoScanToo) {
        AcquirePhoto();
    }
    // The photo tab is shown after every choice but kPhotoCancel, even when the folder chooser
    // gave no folder.
    if (value != kPhotoCancel) SwitchTab(kPhotoTab, false);
    if (cursors != nullptr) cursors->EndWait();
}

// --- Sounds -------------------------------------------------------------------------------------

void DesignScene::PlayRefusalSound() {
    // A layout without tag 9 leaves -1 here, and the refusal is silent.
    if (fRefusalSound < 0) return;
    // The channel is made at the first refusal and used again for later ones; if it cannot be
    // made, no sound is played.
    if (!fRefusalChannel) fRefusalChannel.reset(new (std::nothrow) MMSoundChannel("Refusal sound channel"));
    if (fRefusalChannel) fRefusalChannel->Queue(SoundReferenceFromID(fRefusalSound), false);
}

// --- Text sizes on the screen -------------------------------------------------------------------

bool DesignScene::MapCurrentPane(zibs::CentredBoxMapping& mapping) const {
    const Pane* pane = CurrentPane();
    // On false the mapping is left as the caller made it, so the result has to be tested before
    // scaling with it.
    if (pane == nullptr || IsNoLeaf(fDesignLeaf)) return false;
    const MMShortBox area = AreaOfPane(*pane);
    mapping.SetSourceBoxCopy(pane->FrameBox());
    // The destination box is a temporary, so the mapping has to keep its own copy.
    mapping.SetDestinationBoxCopy(zibs::Box(area.left, area.top, area.right, area.bottom));
    return true;
}

int32_t DesignScene::ScreenTextSize(int32_t sizeClass, int32_t kind) const {
    // A kind of -1 asks for the slot selected on the page; with no page on screen it stays -1.
    if (kind == -1 && fPageMolecule != nullptr) kind = fPageMolecule->SelectedSlot();
    zibs::CentredBoxMapping mapping;
    if (fProject == nullptr || !MapCurrentPane(mapping)) return 0;
    // The kind table's size in points, in project units, on the screen.
    const int32_t points = TheKindTable().TextSize(ProjectKind(), kind, sizeClass);
    // A point is a 72nd of an inch, and adding 36 rounds to the nearest unit: 10 points at 100
    // units per inch give 1036 / 72 = 14, where plain division would give 13. The product is
    // formed in 64 bits so that it cannot overflow.
    const int64_t units = (int64_t{fProject->UnitsPerInch()} * points + 36) / 72;
    return mapping.ScaleVertical(static_cast<int32_t>(units));
}

int32_t DesignScene::LayoutTextSize(int32_t storedSize, int32_t assetKind) const {
    // The stored size is a size class to be looked up in the kind table, not a size in points.
    return ScreenTextSize(storedSize, assetKind);
}

} // namespace tavik
