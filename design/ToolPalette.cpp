/*
 * Chooses where a palette opens and runs it from entry to closing. Start leads to Enter, which
 * builds the tool-tip redirector, then the buttons and the drag bar, because the buttons are given
 * the redirector. A button's command calls back into the palette, which looks the asset up again
 * from the stored serial and, if it still lives, takes the undo snapshot, plays the sound and
 * changes the asset. Dragging moves the host's enclosure visual, and Close reads the resulting
 * offset to save the position. Leave clears the scene's molecules before the redirector goes.
 */
#include "design/ToolPalette.h"

#include "design/DesignLayout.h"
#include "design/DesignScene.h"
#include "design/DesignSubScene.h"
#include "design/NewObject.h"
#include "design/ToolTipManager.h"
#include "design/ToolTippedButton.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMVisual.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "framework/ToolPalettePositions.h"
#include "framework/VantorStage.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/DragInterpreter.h"

#include <algorithm>

namespace {

// The design sub-scene that hosts the palette (the tool bar); null when the
// palette is shown elsewhere.
DesignSubScene* HostingSubScene(const MMChildScene& palette) {
    // A palette without a host, or one hosted by another kind of scene, gives null, so callers
    // must test the result.
    MMChildWindowMolecule* host = palette.Host();
    return host != nullptr ? dynamic_cast<DesignSubScene*>(host->Scene()) : nullptr;
}

} // namespace

// --- Where a palette opens --------------------------------------------------------------------

UUPoint PalettePlace(const UUPoint& wanted, const UUDelta& size, const UUBox& area,
                     const std::vector<UUBox>& keepClear) {
    // The far edges are summed in 64 bits and narrowed last. Callers pass corners already found to
    // lie within the area, so the results fit 32 bits.
    const auto boxAt = [&](int64_t x, int64_t y) {
        return UUBox(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + size.fDx),
                     static_cast<int32_t>(y + size.fDy));
    };
    // Shared area in pixels, multiplied in 64 bits so that large boxes cannot overflow. An overlap
    // of 40 by 10 gives 400; boxes that share no area give 0.
    const auto covered = [&](const UUBox& box, const UUBox& clear) {
        const UUBox common = box.Intersection(clear);
        return common.IsNotEmpty() ? int64_t{common.Width()} * common.Height() : 0;
    };
    // An empty list leaves each place free.
    const auto free = [&](const UUBox& box) {
        for (const UUBox& clear : keepClear) {
            if (covered(box, clear) > 0) return false;
        }
        return true;
    };
    // The furthest top-left at which the palette still fits. An area from (0, 0) to (100, 50) and
    // a palette of 30 by 20 give lastX 70 and lastY 30. In 64 bits the subtraction cannot
    // overflow.
    const int64_t lastX = int64_t{area.fRight} - size.fDx;
    const int64_t lastY = int64_t{area.fBottom} - size.fDy;
    // A palette larger than the area, or no area: where it was wanted.
    if (size.fDx <= 0 || size.fDy <= 0 || lastX < area.fLeft || lastY < area.fTop) return wanted;
    // The wanted place is tested exactly as given, off the search grid, so a good position is kept
    // to the pixel. The grid search runs only when this test fails.
    if (wanted.fX >= area.fLeft && wanted.fX <= lastX && wanted.fY >= area.fTop && wanted.fY <= lastY &&
        free(boxAt(wanted.fX, wanted.fY)))
        return wanted;

    bool found = false;
    int64_t bestCover = 0;
    int64_t bestDistance = 0;
    UUPoint best = wanted;
    // Scores one candidate and keeps it if it beats the best so far. The comparisons are strict,
    // so on a full tie the earlier candidate stays: the upper row first, then the one further
    // left.
    const auto consider = [&](int64_t x, int64_t y) {
        const UUBox box = boxAt(x, y);
        // A place that is not free may still score 0, when it covers a later box but not the
        // first. So -1 (free) beats 0, and 0 beats 400 pixels of the first box. front() is reached
        // only with a non-empty list.
        const int64_t cover = free(box) ? -1 : keepClear.empty() ? 0 : covered(box, keepClear.front());
        // The squared distance orders places just as the distance would, without a square root.
        const int64_t dx = x - wanted.fX, dy = y - wanted.fY;
        const int64_t distance = dx * dx + dy * dy;
        // Free places (cover -1) beat every other; then less of the
        // selection covered; then nearer.
        if (!found || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
            found = true;
            bestCover = cover;
            bestDistance = distance;
            best = UUPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    };
    // Steps from the area's top-left and clamps the last step, so the bottom row and right column
    // are tried even when the span is no multiple of the step. With lastX 70, x runs 0, 8, ... 64,
    // 70. The breaks come after the clamped candidate is considered; testing in the loop head
    // would lose that edge.
    for (int64_t y = area.fTop;; y += kPalettePlaceStep) {
        const int64_t row = std::min(y, lastY);
        for (int64_t x = area.fLeft;; x += kPalettePlaceStep) {
            consider(std::min(x, lastX), row);
            if (x >= lastX) break;
        }
        if (y >= lastY) break;
    }
    // At least one candidate was considered, since the area holds the palette. With the 100 by 50
    // area, a 30 by 20 palette wanted at (80, 10) and nothing to keep clear, the result is (70,
    // 8): squared distance 104, against 136 for (70, 16).
    return best;
}

// --- StupidOtherMouseVisualMolecule -----------------------------------------------------------

StupidOtherMouseVisualMolecule::StupidOtherMouseVisualMolecule(MMBaseScene* scene, const UUBox& box, int32_t layer,
                                                               UUOwned<MMStandardMouseInterpreter> interpreter)
    : MMVisualMolecule(scene, UUOwned<MMVisual>(NewObject<MMBoxVisual>(box, layer))), fInterpreter(interpreter) {
    // The base class creates the visual before the interpreter member is set, so the two are
    // joined here in the body. The visual gets a plain pointer; this molecule remains the owner.
    if (Visual() != nullptr) Visual()->SetMouseInterpreter(fInterpreter.Get());
}

// The order matters: the mouse is given back while the interpreter exists, then the visual lets go
// of its pointer, then the interpreter is deleted. The visual belongs to the base, which is
// destroyed after this body, so without the detaching it would hold a pointer to a deleted
// interpreter.
StupidOtherMouseVisualMolecule::~StupidOtherMouseVisualMolecule() {
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    if (Visual() != nullptr) Visual()->SetMouseInterpreter(nullptr);
    fInterpreter.Reset();
}

// Hiding may come in the middle of a drag, and a hidden bar must not go on holding the mouse.
// Other visibilities go straight to the base.
void StupidOtherMouseVisualMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (visibility == MMVisual::kHidden && fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    MMVisualMolecule::DoSetVisibility(visibility);
}

// --- BaseToolPalette: construction ------------------------------------------------------------

BaseToolPalette::BaseToolPalette(ToolTipManagerBase* manager, AssetVisual* visual, int32_t tableId)
    : fToolTipManager(manager), fTable(tableId) {
    // Without a visual, a molecule or an asset the serial stays 0, and the palette then acts as
    // one whose asset is gone.
    AssetMolecule* molecule = visual != nullptr ? visual->Molecule() : nullptr;
    if (molecule != nullptr && molecule->TheAsset() != nullptr) fMolecule = molecule->Serial();
}

// The explicit resets fix the order. Left to the members' own destruction, which runs against
// declaration order, the redirector would go last.
BaseToolPalette::~BaseToolPalette() {
    fRedirector.Reset();
    fSoundHook.Reset();
    fUndoHook.Reset();
}

// The result holds for the current call only; keep the serial, not the pointer, between events.
AssetMolecule* BaseToolPalette::Attached() const {
    return fMolecule != 0 ? AssetMolecule::FindLiving(fMolecule) : nullptr;
}

Asset* BaseToolPalette::TheAsset() const {
    AssetMolecule* molecule = Attached();
    return molecule != nullptr ? molecule->TheAsset() : nullptr;
}

// A molecule that lives but has lost its asset counts as gone, so no action reaches its visual.
AssetVisual* BaseToolPalette::TheVisual() const {
    AssetMolecule* molecule = Attached();
    return molecule != nullptr && molecule->TheAsset() != nullptr ? molecule->Visual() : nullptr;
}

// Read from the table at each call, so it works before Enter has built the background.
UUDelta BaseToolPalette::Size() const {
    const int32_t picture = TableLong(fTable, 0, kBackgroundColumn, -1);
    return MMPictureHandle::MMPictureHandleFromID(picture).Size();
}

// The enclosure is made first because the visual is built around it. If either creation fails, the
// returned owner is empty.
UUOwned<MMEnclosureVisual> BaseToolPalette::CreateEnclosureVisual() {
    UUOwned<MMChildEnclosure> enclosure(NewObject<MMChildEnclosure>());
    if (!enclosure.IsSet()) return UUOwned<MMEnclosureVisual>();
    UUOwned<MMEnclosureVisual> visual(NewObject<MMChildWindowVisual>(enclosure));
    if (visual.IsSet()) {
        const UUDelta size = Size();
        visual->SetLayer(kEnclosureVisualLayer);
        visual->SetBox(UUBox(0, 0, size.fDx, size.fDy));
    }
    return visual;
}

// --- Entering and leaving ---------------------------------------------------------------------

void BaseToolPalette::Enter() {
    // Must come before BuildButtons: each button receives the redirector's pointer when it is
    // created. The cast gives null when the manager is not a ToolTipManager.
    fRedirector.Set(NewObject<ToolTipRedirector>(dynamic_cast<::ToolTipManager*>(fToolTipManager), Enclosure()));
    BuildButtons();
    BuildDragBar();
}

void BaseToolPalette::Leave() {
    // Named with its class on purpose: a plain Stop() would be this class's override, which calls
    // Leave again without end. The pointers below refer to molecules that this call deletes, so
    // they are cleared after it, and the redirector outlives the buttons that use it.
    MMChildScene::Stop();
    fCloseButton = nullptr;
    fDeleteButton = nullptr;
    fForwardButton = nullptr;
    fBackwardButton = nullptr;
    fDragBar = nullptr;
    fRedirector.Reset();
}

ToolTippedThreeStateButton* BaseToolPalette::BuildButton(int32_t column, UUOwned<MMCommand> command) {
    return BuildButtonFromDescription(fTable.ResourceIDAt(0, column), std::move(command));
}

ToolTippedThreeStateButton* BaseToolPalette::BuildButtonFromDescription(int32_t description,
                                                                        UUOwned<MMCommand> command) {
    // With no description there is no button, and the command goes unused.
    if (description == -1) return nullptr;
    auto* button = NewObject<ToolTippedThreeStateButton>(this, fRedirector.Get(), command, description, nullptr);
    if (button != nullptr && button->Visual() != nullptr) button->Visual()->SetHitThreshold(kWholeBoxHitThreshold);
    return button;
}

// Removability and layer are read once, on entry, so a later change to them does not add or remove
// buttons until the palette is entered again.
void BaseToolPalette::BuildButtons() {
    const int32_t background = TableLong(fTable, 0, kBackgroundColumn, -1);
    NewObject<MMPictureMolecule>(this, background, UUPoint(0, 0), kBackgroundLayer);
    // Built before the asset is looked up, so a palette without an asset can still be closed.
    fCloseButton = BuildButton(kCloseColumn, MakeClassCommand("close palette cmd", Stage(), this,
                                                              &BaseToolPalette::ClosePalette));
    Asset* asset = TheAsset();
    if (asset == nullptr) return;
    if (asset->Flags().IsRemovable()) {
        fDeleteButton =
            BuildButton(kDeleteColumn, MakeClassCommand("delete cmd", Stage(), this, &BaseToolPalette::DeleteAsset));
    }
    if (asset->Layer() == 0) {
        fForwardButton = BuildButton(kForwardColumn, MakeClassCommand("palette layer chg cmd", Stage(), this,
                                                                      &BaseToolPalette::ChangeLayer, int32_t{1}));
        fBackwardButton = BuildButton(kBackwardColumn, MakeClassCommand("palette layer chg cmd", Stage(), this,
                                                                        &BaseToolPalette::ChangeLayer, int32_t{-1}));
    }
}

void BaseToolPalette::BuildDragBar() {
    fDragBarBox = fTable.BoxAt(0, kDragBarColumn);
    auto* stage = dynamic_cast<VantorStage*>(Stage());
    // On a stage that is not a VantorStage the cursor is null, and the drag bar is built all the
    // same.
    MMCursor* cursor = stage != nullptr ? stage->CursorForType(kDragBarCursor) : nullptr;
    UUOwned<DragInterpreter> interpreter(NewObject<DragInterpreter>(Stage(), cursor));
    if (!interpreter.IsSet()) return;
    using Callback = MouseEventClassCallback<BaseToolPalette>;
    interpreter->SetPressCallback(
        UUOwned<MouseEventCallback>(NewObject<Callback>(this, &BaseToolPalette::DragBarPressed)));
    interpreter->SetDragCallback(
        UUOwned<MouseEventCallback>(NewObject<Callback>(this, &BaseToolPalette::DragBarDragged)));
    // The callbacks need the DragInterpreter type, while the molecule takes the base type, so
    // ownership moves over only after both are set.
    UUOwned<MMStandardMouseInterpreter> owned(interpreter.Release());
    fDragBar = NewObject<StupidOtherMouseVisualMolecule>(this, fDragBarBox, kDragBarLayer, owned);
}

// --- Moving and closing -----------------------------------------------------------------------

void BaseToolPalette::DragBarPressed(const MMStageEvent& event) {
    // Moving the palette changes nothing in the project: no undo snapshot,
    // so the project is not marked unsaved by it.
    // The stage hands the event in the palette's coordinates.
    fGrabOffset = UUDelta::UUDeltaBaseFromPoint(UUPoint::UUPointBaseFromPOINT(event.fPoint));
}

// The grab offset stays fixed through the drag. Grabbed at (10, 5) with the enclosure at (200,
// 100), an event at (13, 7) puts the palette at (203, 102): it moves by the mouse's (3, 2).
void BaseToolPalette::DragBarDragged(const MMStageEvent& event) {
    MMChildWindowMolecule* host = Host();
    MMEnclosureVisual* visual = host != nullptr ? host->EnclosureVisual() : nullptr;
    auto* enclosure = dynamic_cast<MMChildEnclosure*>(Enclosure());
    if (visual == nullptr || enclosure == nullptr) return;
    // The event's point is the palette's: the pressed point's new place,
    // less the grab offset, is the new top-left; the enclosure's offset
    // takes it into the tool bar's coordinates.
    const UUPoint point = UUPoint::UUPointBaseFromPOINT(event.fPoint);
    visual->SetPosition(point - fGrabOffset + enclosure->Offset());
}

// The sound and the hiding do not depend on the asset. The saving does, as the asset's class is
// the key, and so a palette whose asset is gone stores no position.
void BaseToolPalette::Close() {
    PlaySound(kCloseSound);
    MMChildWindowMolecule* host = Host();
    if (host != nullptr) host->SetVisibility(MMVisual::kHidden);
    Asset* asset = TheAsset();
    auto* enclosure = dynamic_cast<MMChildEnclosure*>(Enclosure());
    if (asset == nullptr || enclosure == nullptr) return;
    // A store set by SetPositionStore wins over the application's. With neither, the position is
    // dropped.
    ToolPalettePositions* store = fPositionStore;
    if (store == nullptr) {
        auto* application = Application::Current();
        store = application != nullptr ? application->PalettePositions() : nullptr;
    }
    // The palette's own top-left, where the tool bar places the next
    // palette of the class.
    if (store != nullptr) store->SavePosition(asset->AssetClass(), UUPoint(0, 0) + enclosure->Offset(), Size());
}

// Works through the selection instead of hiding the host itself. As this closes the palette, the
// call comes last and no member is used after it.
void BaseToolPalette::ClosePalette() {
    DesignSubScene* subScene = HostingSubScene(*this);
    DesignScene* scene = subScene != nullptr ? subScene->Scene() : nullptr;
    if (scene != nullptr) scene->SelectAsset(nullptr);
}

// --- Asset actions ----------------------------------------------------------------------------

void BaseToolPalette::PlaySound(MMSoundID sound) {
    // The constants are edition Fenk's ids; the running edition's stand in.
    if (fSoundHook.IsSet()) fSoundHook->PlayEffect(EditionSoundID(sound));
}

void BaseToolPalette::TakeUndoSnapshot() {
    if (fUndoHook.IsSet()) fUndoHook->Invoke();
}

// Call this after checking that the target exists and before changing it: the snapshot must hold
// the old state, and an action on a vanished asset must leave neither a snapshot nor a sound.
void BaseToolPalette::BeginAction(MMSoundID sound) {
    TakeUndoSnapshot();
    PlaySound(sound);
}

void BaseToolPalette::DeleteAsset() {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr || molecule->TheAsset() == nullptr) return;
    BeginAction(kDeleteSound);
    // The deletion is posted, not done on the spot.
    molecule->PostDelete(-1);
}

// The buttons pass 1 and -1; 0 counts as backward. The sound and the move test d in the same way
// and must stay in step.
void BaseToolPalette::ChangeLayer(int32_t d) {
    Asset* asset = TheAsset();
    if (asset == nullptr) return;
    BeginAction(d <= 0 ? kBackwardSound : kForwardSound);
    if (d <= 0) {
        asset->MoveBackward();
    } else {
        asset->MoveForward();
    }
}

// --- StandardManipulatorToolPalette -----------------------------------------------------------

StandardManipulatorToolPalette::StandardManipulatorToolPalette(ToolTipManagerBase* manager, AssetVisual* visual)
    : BaseToolPalette(manager, visual, kTableId) {}

void StandardManipulatorToolPalette::Enter() {
    // The base's Leave does not clear these three, and the code below sets them only if the flags
    // allow. Clearing them first keeps a second entry from showing buttons deleted with the
    // earlier scene contents.
    fFlipHorizontallyButton = nullptr;
    fFlipVerticallyButton = nullptr;
    fTurnButton = nullptr;
    // Comes before the extra buttons, which need the redirector it creates.
    BaseToolPalette::Enter();
    Asset* asset = TheAsset();
    if (asset == nullptr) return;
    if (asset->Flags().IsFlippable()) {
        fFlipHorizontallyButton =
            BuildButton(kFlipHorizontallyColumn, MakeClassCommand("Hflip cmd", Stage(), this,
                                                                  &StandardManipulatorToolPalette::FlipHorizontally));
        fFlipVerticallyButton =
            BuildButton(kFlipVerticallyColumn, MakeClassCommand("Vflip cmd", Stage(), this,
                                                                &StandardManipulatorToolPalette::FlipVertically));
    }
    if (asset->Flags().IsRotatable()) {
        fTurnButton = BuildButton(
            kTurnColumn, MakeClassCommand("Rotate cmd", Stage(), this, &StandardManipulatorToolPalette::Rotate));
    }
}

// The visual is looked up before BeginAction, so a lost asset ends the command without a trace.
void StandardManipulatorToolPalette::FlipHorizontally() {
    AssetVisual* visual = TheVisual();
    if (visual == nullptr) return;
    BeginAction(kFlipHorizontallySound);
    visual->FlipHorizontally();
}

void StandardManipulatorToolPalette::FlipVertically() {
    AssetVisual* visual = TheVisual();
    if (visual == nullptr) return;
    BeginAction(kFlipVerticallySound);
    visual->FlipVertically();
}

void StandardManipulatorToolPalette::Rotate() {
    AssetVisual* visual = TheVisual();
    if (visual == nullptr) return;
    BeginAction(kTurnSound);
    visual->Turn();
    // The visual is not used after Turn, since a refused turn may delete the asset. The frame is
    // updated through the design scene instead, a step the flips do not take; outside a design
    // sub-scene it is skipped.
    DesignSubScene* subScene = HostingSubScene(*this);
    if (subScene != nullptr && subScene->Scene() != nullptr) subScene->Scene()->UpdateManipulator();
}
