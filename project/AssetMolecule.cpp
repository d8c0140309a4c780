/*
 * Puts an asset on the stage as a visual that can be clicked, dragged, dropped and deleted, and
 * builds the picker's buttons. A molecule registers under a serial, and the click and delete
 * commands look that serial up when they run, so a molecule deleted meanwhile is not found.
 * SetSelected switches the mouse interpreter between a click command and, for movable assets,
 * three drag callbacks. DragPressed must come first in a drag, as it stores the start point and
 * grab offset used later; DragReleased then lets PlacementTest decide whether the asset stays, is
 * deleted or goes back.
 */
#include "project/AssetMolecule.h"

#include "engine/MMBitmap.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMThreadScheduler.h"
#include "framework/Edition.h"
#include "framework/VantorStage.h"
#include "project/Asset.h"
#include "project/AssetClassInfo.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/DragInterpreter.h"
#include "project/PaperDefinition.h"
#include "project/ProjectPane.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace {

// Transparency is the fourth byte of a pixel. Only 255 counts as unpainted, so a nearly clear 254
// is still paint to the placement test.
constexpr uint8_t kClear = 255;

// The ordering value of a command that must run right after what runs now.
constexpr int32_t kRunNextDistance = 10;

// The living molecules by serial, so that queued commands never reach a
// deleted one.
std::unordered_map<uint64_t, AssetMolecule*>& LivingMolecules() {
    // The map is built on first use, so it exists even when a molecule is made before other
    // statics are ready.
    static std::unordered_map<uint64_t, AssetMolecule*> sLiving;
    return sLiving;
}

uint64_t NextSerial() {
    static uint64_t sLast = 0;
    // Counting starts at 1, so 0 is not given to any molecule, and a serial is not reused after
    // its molecule is gone.
    return ++sLast;
}

// The transparency of a drawing's pixel at a point of its own coordinates;
// clear outside the drawing.
uint8_t TransparencyAt(const MMBitmap& drawing, const UUPoint& point) {
    // The bounds test has to come first, because PixelAddress may only be asked for a point that
    // the drawing holds.
    if (!drawing.fBounds.Contains(point)) return kClear;
    return drawing.PixelAddress(point.fX, point.fY)[3];
}

// A * percent / 100, rounded to nearest.
int32_t PercentOf(int32_t value, int32_t percent) {
    // The product is formed in 64 bits so that it cannot overflow. Half of 100 is added away from
    // zero because integer division cuts toward zero: 333 at 50 percent is 16650, then 16700, then
    // 167, and -333 gives -167.
    const int64_t product = int64_t{value} * percent;
    const int64_t rounded = product >= 0 ? (product + 50) / 100 : (product - 50) / 100;
    return UUDefaultGeometryTraits::Saturate(rounded);
}

} // namespace

AssetClassBehaviour BehaviourOfClass(const AssetClassInfoBase* info) {
    AssetClassBehaviour behaviour;
    // A null class keeps the defaults of the struct, so callers can pass the result of a failed
    // lookup straight in.
    if (info == nullptr) return behaviour;
    behaviour.fBaseSizePercent = info->BaseSizePercent();
    behaviour.fHitTestByPixel = info->HitTestByPixel();
    behaviour.fPlacementMode = info->PlacementMode();
    return behaviour;
}

// --- The click command ----------------------------------------------------------------------

// "ASC": the click on an unselected asset, for the molecule of the serial
// while it lives.
class AssetClickCommand : public MMCommand {
public:
    AssetClickCommand(MMStageBase* stage, uint64_t molecule) : MMCommand("ASC", stage), fMolecule(molecule) {}

    // The copy carries the serial and no pointer to the molecule, so each copy makes its own
    // lookup when it executes.
    UUOwned<MMCommand> Clone() const override { return Own(new (ALObjectAllocator, 1) AssetClickCommand(*this)); }
    void Execute() override {
        if (AssetMolecule* molecule = AssetMolecule::FindLiving(fMolecule)) molecule->ClickSelect();
    }

private:
    AssetClickCommand(const AssetClickCommand& other) = default;

    uint64_t fMolecule;
};

// --- AssetMolecule --------------------------------------------------------------------------

AssetMolecule::AssetMolecule() : MMMolecule(nullptr) {}

AssetMolecule::AssetMolecule(AssetMoleculeHost& host, const BoxMapping& viewMapping, Asset& asset,
                             UUOwned<MMCommand> selectCommand)
    : MMMolecule(host.Scene()),
      fAsset(&asset),
      fHost(&host),
      fViewMapping(&viewMapping),
      fSelectCommand(selectCommand) {
    // The serial must exist before SetSelected runs below, because the click command made there is
    // built from it.
    Register();
    fAsset->SetMolecule(this);
    fVisual.Set(new AssetVisual(*this, viewMapping, asset));
    if (MMEnclosure* enclosure = fHost->PaneEnclosure()) enclosure->AddVisual(fVisual.Get());
    // Without an interpreter SetSelected returns at once, so an asset that is not selectable gets
    // neither a click command nor drag callbacks.
    if (fAsset->Flags().IsSelectable()) {
        fInterpreter.Set(new DragInterpreter(Stage(), nullptr));
        fVisual->SetMouseInterpreter(fInterpreter.Get());
        // From a selected start, so that the click command is set.
        fSelected = 1;
        SetSelected(false);
    }
}

AssetMolecule::~AssetMolecule() {
    // Leaving the map comes first, so that from here on no lookup by serial can reach a molecule
    // that is half taken down.
    LivingMolecules().erase(fSerial);
    if (fInterpreter.IsSet()) {
        // The interpreter gives up the mouse and is detached from the visual before it is dropped,
        // so the visual is not left pointing at it.
        fInterpreter->ReleaseMouse();
        if (fVisual.IsSet()) fVisual->SetMouseInterpreter(nullptr);
        fInterpreter.Reset();
    }
    if (fVisual.IsSet()) {
        if (MMEnclosure* enclosure = fVisual->Enclosure()) enclosure->RemoveVisual(fVisual.Get());
        fVisual.Reset();
    }
    // The asset may have been given a newer molecule in the meantime, so the link is cleared only
    // if it still names this one.
    if (fAsset != nullptr && fAsset->Molecule() == this) fAsset->SetMolecule(nullptr);
}

void AssetMolecule::Register() {
    fSerial = NextSerial();
    LivingMolecules()[fSerial] = this;
}

AssetMolecule* AssetMolecule::FindLiving(uint64_t serial) {
    const auto found = LivingMolecules().find(serial);
    return found == LivingMolecules().end() ? nullptr : found->second;
}

MMStageCursors* AssetMolecule::CursorState() const {
    MMStage* stage = Stage();
    return stage != nullptr ? stage->CursorState() : nullptr;
}

MMCursor* AssetMolecule::StageCursor(int32_t type) const {
    // The cast gives null both for a missing stage and for a stage of another type, so the cursor
    // is then null as well.
    const auto* stage = dynamic_cast<const VantorStage*>(Stage());
    return stage != nullptr ? stage->CursorForType(type) : nullptr;
}

void AssetMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    // The mouse is released before the visual goes out of sight, so that hiding an asset in the
    // middle of a drag does not leave the mouse held by something hidden.
    if (visibility != MMVisual::kShown && fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    if (fVisual.IsSet()) fVisual->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}

// --- Selection ------------------------------------------------------------------------------

void AssetMolecule::SetSelected(bool selected) {
    // Asking for the state already in force changes nothing, which spares the interpreter a new
    // set of commands and callbacks.
    if ((fSelected != 0) == selected || fAsset == nullptr || !fInterpreter.IsSet()) return;
    if (!fAsset->Flags().IsSelectable()) return;
    fSelected = selected ? 1 : 0;
    const bool movable = fAsset->Flags().IsMovable();
    if (selected) {
        // The empty command removes the click action, so clicking an asset that is already
        // selected does not select it again.
        fInterpreter->SetClickCommand(UUOwned<MMCommand>());
        if (movable) {
            using Callback = MouseEventClassCallback<AssetMolecule>;
            // Each use makes a new callback object for its setter to own. The callbacks hold this
            // directly, without the serial lookup of the commands, so no event may arrive after
            // the molecule is gone; the destructor releases the mouse and detaches the interpreter
            // for that reason.
            const auto own = [this](void (AssetMolecule::*member)(const MMStageEvent&)) {
                return UUOwned<MouseEventCallback>(new Callback(this, member));
            };
            fInterpreter->SetPressCallback(own(&AssetMolecule::DragPressed));
            fInterpreter->SetDragCallback(own(&AssetMolecule::DragMoved));
            fInterpreter->SetReleaseCallback(own(&AssetMolecule::DragReleased));
        }
        fInterpreter->SetIdleCursor(StageCursor(kCursorMove));
        fInterpreter->SetCursor(StageCursor(kCursorDrag));
    } else {
        fInterpreter->SetClickCommand(
            UUOwned<MMCommand>(new (ALObjectAllocator, 1) AssetClickCommand(Stage(), fSerial)));
        // The movable flag is read anew here, so it must not change while the asset is selected,
        // or the callbacks set above would stay in place.
        if (movable) {
            fInterpreter->SetPressCallback(UUOwned<MouseEventCallback>());
            fInterpreter->SetDragCallback(UUOwned<MouseEventCallback>());
            fInterpreter->SetReleaseCallback(UUOwned<MouseEventCallback>());
        }
        // An unselected asset cannot be dragged, so the cursor is the same whether the mouse idles
        // over it or is pressed.
        MMCursor* pointer = StageCursor(kCursorPointer);
        fInterpreter->SetIdleCursor(pointer);
        fInterpreter->SetCursor(pointer);
    }
}

void AssetMolecule::ClickSelect() {
    if (fSelectCommand.IsSet()) fSelectCommand->Post();
    // Only an asset in layer 0 comes to the front when clicked; assets of other layers keep their
    // place.
    if (fAsset != nullptr && fAsset->Layer() == 0) fAsset->MoveToFront();
}

// --- Boxes ----------------------------------------------------------------------------------

UUBox AssetMolecule::StageBox() const {
    if (!fVisual.IsSet()) return UUBox(0, 0, 0, 0);
    UUBox box = fVisual->Bounds();
    // The bounds are relative to the enclosure, which converts them to stage coordinates. Without
    // an enclosure they are returned as they are.
    if (MMEnclosure* enclosure = fVisual->Enclosure()) enclosure->BoxToStage(box);
    return box;
}

UUBox AssetMolecule::EnclosureBox() const {
    if (fHost == nullptr) return UUBox(0, 0, 0, 0);
    const UUBox visible = StageBox().Intersection(fHost->AreaBox());
    // An empty intersection is replaced by the zero box, so callers see one form of not visible,
    // whatever coordinates the intersection had.
    return visible.IsNotEmpty() ? visible : UUBox(0, 0, 0, 0);
}

void AssetMolecule::ShowBox(const UUBox& stageBox) {
    if (!fVisual.IsSet()) return;
    UUBox box = stageBox;
    if (MMEnclosure* enclosure = fVisual->Enclosure()) enclosure->BoxToLocal(box);
    fVisual->ShowBox(box);
}

void AssetMolecule::SetVisualBox(const UUBox& stageBox) {
    if (!fVisual.IsSet()) return;
    UUBox box = stageBox;
    if (MMEnclosure* enclosure = fVisual->Enclosure()) enclosure->BoxToLocal(box);
    // The conversion is the same as in ShowBox; the difference is that the visual is told to
    // commit the box and not just to show it.
    fVisual->CommitBox(box);
}

UUDelta AssetMolecule::BaseSize() const {
    if (fAsset == nullptr || fHost == nullptr || fViewMapping == nullptr) return UUDelta(0, 0);
    const int32_t percent = fHost->ClassBehaviour(fAsset->AssetClass()).fBaseSizePercent;
    const UUBox& paneBox = fAsset->Pane().Box();
    // The smaller of the two results is used for both sides, so the base is square on the pane: 50
    // percent of 800 by 600 gives 400 and 300, hence 300 by 300 before the mapping.
    const int32_t side = std::min(PercentOf(paneBox.Width(), percent), PercentOf(paneBox.Height(), percent));
    const UUDelta mapped = fViewMapping->MapDelta(UUDelta(side, side));
    // A mapping that mirrors an axis gives a negative side, so the magnitude is taken. It is
    // widened to 64 bits first because the magnitude of the lowest int32 does not fit an int32.
    return UUDelta(UUDefaultGeometryTraits::Saturate(std::llabs(int64_t{mapped.fDx})),
                   UUDefaultGeometryTraits::Saturate(std::llabs(int64_t{mapped.fDy})));
}

UUDelta AssetMolecule::ClampHalfSize(const UUDelta& halfSize) const {
    const UUDelta base = BaseSize();
    const UUBox area = fHost != nullptr ? fHost->AreaBox() : UUBox(0, 0, 0, 0);
    const bool korvad = CurrentEditionKind() == EditionKind::kKorvad;
    const auto clamp = [korvad](int32_t half, int32_t baseSide, int32_t areaSide) {
        // With a base side of 160 and an area side of 1200, the low limit is 10 and the high limit
        // 960 for korvad, otherwise 1200. A half size of 1100 thus becomes 960 in the first case
        // and stays 1100 in the second. A base side below 16 gives a low limit of 0.
        const int64_t low = baseSide / 16;
        const int64_t high = korvad ? 6 * int64_t{baseSide} : std::max<int64_t>(6 * int64_t{baseSide}, areaSide);
        // The inner max keeps the limits in order, because std::clamp has undefined behaviour when
        // the low limit exceeds the high one.
        return UUDefaultGeometryTraits::Saturate(std::clamp<int64_t>(half, low, std::max(low, high)));
    };
    return UUDelta(clamp(halfSize.fDx, base.fDx, area.Width()), clamp(halfSize.fDy, base.fDy, area.Height()));
}

// --- The placement test ---------------------------------------------------------------------

bool AssetMolecule::PlacementTest() {
    if (fAsset == nullptr || fHost == nullptr || !fVisual.IsSet()) return false;
    const UUBox box = fVisual->Bounds();
    const UUBox view = fHost->ViewBox();
    const UUBox inside = box.Intersection(view);
    // An asset that misses the page altogether is refused in each mode, before mask or pixels are
    // looked at.
    if (!inside.IsNotEmpty()) return false;

    // An asset that cannot be deleted must lie wholly on the page.
    const int32_t mode =
        fAsset->Flags().IsRemovable() ? fHost->ClassBehaviour(fAsset->AssetClass()).fPlacementMode : 1;
    const bool whollyInside = inside == box;
    if (mode == 1 && !whollyInside) return false;

    const MMSurface* mask = fHost->MaskDrawing();
    MMBitmap maskPixels;
    const bool hasMask = mask != nullptr && mask->GetBitmap(maskPixels);
    // Without a mask, modes 2 and up need only the overlap found above, and a box wholly on the
    // page needs nothing more. That leaves the pixel scan to a mode 0 asset hanging partly off the
    // page.
    if (!hasMask && (mode >= 2 || whollyInside)) return true;

    // The drawing is requested only once pixels really have to be compared. If it cannot be had,
    // the test refuses the asset.
    WinMMOffscreenSurface* cache = fVisual->MakeCache();
    MMBitmap drawing;
    if (cache == nullptr || !cache->GetBitmap(drawing)) return false;
    const auto assetAt = [&](int32_t x, int32_t y) {
        // Turns a page point into one of the drawing's own: with the box's left edge at 100, page
        // x 130 reads column 30.
        return TransparencyAt(drawing, UUPoint(x - box.fLeft, y - box.fTop));
    };

    // Only the part shared with the page is scanned, so paint beyond the page edge has no say, and
    // the first pixel that settles the question ends the scan.
    for (int32_t y = inside.fTop; y < inside.fBottom; ++y) {
        for (int32_t x = inside.fLeft; x < inside.fRight; ++x) {
            const uint8_t asset = assetAt(x, y);
            if (!hasMask) {
                // Partly off the page: some of its paint must be on it.
                if (asset != kClear) return true;
                continue;
            }
            // The mask is open (clear) where the page shows.
            const bool open = TransparencyAt(maskPixels, UUPoint(x, y)) == kClear;
            // Mode 0 accepts at the first painted pixel over an open part. Mode 1 can only refuse
            // inside the loop. Mode 2 accepts as soon as the box covers an open pixel, painted or
            // not.
            switch (mode) {
            case 0:
                if (open && asset != kClear) return true;
                break;
            case 1:
                // Paint over a covered part of the page refuses the asset.
                if (!open && asset != kClear) return false;
                break;
            case 2:
                if (open) return true;
                break;
            default: return false;
            }
        }
    }
    // Reaching the end means different things. Mode 1 met no paint over a covered part and
    // accepts; modes 0 and 2 found nothing to accept and refuse, as does the scan without a mask
    // that met no paint.
    return hasMask && mode == 1;
}

// --- Dragging -------------------------------------------------------------------------------

void AssetMolecule::DragPressed(const MMStageEvent& event) {
    if (fHost == nullptr || !fVisual.IsSet()) return;
    // The snapshot is taken before the first move, so that it holds the asset at its old place.
    fHost->TakeUndoSnapshot();
    fStartPoint = fVisual->Bounds().TopLeft();
    // With the corner at (100, 80) and a press at (112, 95) the offset is (12, 15). A later move
    // to (150, 120) then puts the corner at (138, 105), and the asset does not jump to the
    // pointer.
    fGrabOffset = UUPoint::UUPointBaseFromPOINT(event.fPoint) - fStartPoint;
    fHost->HideHandles();
}

void AssetMolecule::DragMoved(const MMStageEvent& event) {
    if (fHost == nullptr || !fVisual.IsSet()) return;
    // The position is worked out from the event alone and not as a step from the last one, so
    // skipped move events cause no drift.
    fVisual->MoveTo(UUPoint::UUPointBaseFromPOINT(event.fPoint) - fGrabOffset);
    fHost->FollowSelection();
}

void AssetMolecule::DragReleased(const MMStageEvent&) {
    if (fHost == nullptr || !fVisual.IsSet() || fAsset == nullptr) return;
    // The handles hidden by DragPressed come back before the outcome is known, so that each of the
    // branches below has them showing.
    fHost->ShowHandles();
    MMStage* stage = Stage();
    // The value is 10 below the scheduler's current one, for example 190 when that is 200. Without
    // a stage it is -1, which tells PostDelete to leave the priority alone.
    const int32_t runNext = stage != nullptr ? stage->Scheduler().CurrentValue() - kRunNextDistance : -1;
    if (PlacementTest()) {
        // PlacementTest judged the page, while this asks about the area the pane shows. An asset
        // that passes both stays selected where it was dropped.
        if (EnclosureBox().IsNotEmpty()) return;
        // Dropped where the pane area does not show it: nothing stays selected.
        UUOwned<MMCommand> deselect = fHost->MakeSelectCommand(nullptr);
        if (!deselect.IsSet()) return;
        deselect->SetPriority(static_cast<int16_t>(runNext));
        deselect->Post();
    } else if (fAsset->Flags().IsRemovable()) {
        fHost->PlayEffect(kDropRefusedSound);
        // The deletion is posted and not done here, because this method still runs as a callback
        // of the very molecule that the command will delete.
        PostDelete(runNext);
    } else {
        // An asset that may not be removed returns to the corner saved by DragPressed, and the
        // handles are brought along.
        fVisual->MoveTo(fStartPoint);
        fHost->FollowSelection();
    }
}

void AssetMolecule::PostDelete(int32_t order) {
    if (fAsset == nullptr) return;
    AssetDeleteCommand command(fAsset);
    if (order != -1) command.SetPriority(static_cast<int16_t>(order));
    command.Post();
}

// --- AssetDeleteCommand ---------------------------------------------------------------------

namespace {

MMStageBase* StageOfAsset(const Asset* asset) {
    const AssetMolecule* molecule = asset != nullptr ? asset->Molecule() : nullptr;
    return molecule != nullptr ? molecule->Stage() : nullptr;
}

} // namespace

AssetDeleteCommand::AssetDeleteCommand(Asset* asset)
    : MMCommand("AssetDeleteCommand", StageOfAsset(asset)), fAsset(asset) {
    // The serial is noted beside the asset pointer, so that Execute can find out whether that
    // pointer may still be followed.
    if (asset != nullptr && asset->Molecule() != nullptr) fMolecule = asset->Molecule()->Serial();
}

UUOwned<MMCommand> AssetDeleteCommand::Clone() const {
    return Own(new (ALObjectAllocator, 1) AssetDeleteCommand(*this));
}

void AssetDeleteCommand::Execute() {
    // Until this lookup succeeds, fAsset is only compared and not followed, because the asset may
    // have been deleted since the command was posted.
    AssetMolecule* molecule = AssetMolecule::FindLiving(fMolecule);
    // The asset went, or lost the molecule it was refused on, before this
    // ran: there is nothing of it left to delete here.
    if (molecule == nullptr || molecule->TheAsset() != fAsset) return;
    // The selection is dropped while asset and molecule still exist, so that the host can let go
    // of them in an orderly way.
    if (AssetMoleculeHost* host = molecule->Host()) host->SelectNoAsset();
    ProjectPane& pane = fAsset->Pane();
    // The molecule goes before the asset, since its destructor still reads the asset to clear the
    // link between them. The pane was fetched above because fAsset may not be followed once it is
    // removed.
    delete molecule;
    pane.RemoveAsset(fAsset);
}

// --- AssetPicture ---------------------------------------------------------------------------

AssetPicture::~AssetPicture() {
    MMVisual* visual = Visual();
    if (visual == nullptr || visual->MouseInterpreter() == nullptr) return;
    MMMouseInterpreter* interpreter = visual->MouseInterpreter();
    // The interpreter is detached before it is deleted, so the visual does not hold a dangling
    // pointer while the rest of the picture is taken down.
    visual->SetMouseInterpreter(nullptr);
    delete interpreter;
}

// --- AssetButton ----------------------------------------------------------------------------

namespace {

// A molecule made for another one: the scene's Stop leaves it to its owner.
template <class T>
void TakeFromScene(const UUOwned<T>& molecule) {
    if (molecule.IsSet()) molecule->SetOwnedByScene(0);
}

// Gives a molecule back to the scene's rules just before its owner deletes it.
template <class T>
void DeleteOwned(UUOwned<T>& molecule) {
    if (!molecule.IsSet()) return;
    molecule->SetOwnedByScene(1);
    molecule.Reset();
}

} // namespace

AssetButton::AssetButton(MMBaseScene* scene, UUOwned<AssetPicture> background, UUOwned<MMMolecule> button)
    : MMMolecule(scene), fBackground(background), fButton(button) {
    TakeFromScene(fBackground);
    TakeFromScene(fButton);
    MMVisual* backgroundVisual = fBackground.IsSet() ? fBackground->Visual() : nullptr;
    // The foreground gets the depth just above the background's, for example 8 over 7, or 0 when
    // there is no background visual.
    const int32_t layer = backgroundVisual != nullptr ? backgroundVisual->Depth() + 1 : 0;
    fForeground.Set(new AssetPicture(scene, Origin(), layer));
    TakeFromScene(fForeground);
    // Nothing in the button keeps this interpreter; the destructor of AssetPicture takes it from
    // the visual and deletes it.
    if (MMVisual* visual = fForeground->Visual()) visual->SetMouseInterpreter(new MMSingleEventInterpreter(Stage()));
}

AssetButton::~AssetButton() {
    // The three molecules owned by the button are deleted here. The photo is not among them,
    // because ShowPhoto only borrows it.
    DeleteOwned(fForeground);
    DeleteOwned(fButton);
    DeleteOwned(fBackground);
}

UUPoint AssetButton::Origin() const {
    if (!fBackground.IsSet() || fBackground->Visual() == nullptr) return UUPoint(0, 0);
    return fBackground->Visual()->Position();
}

void AssetButton::Hide() {
    // ShowPhoto has already hidden background and foreground, so in photo mode only the button and
    // the photo are left to hide.
    if (fPhotoMode != 0) {
        if (fButton.IsSet()) fButton->SetVisibility(MMVisual::kHidden);
        if (fPhoto != nullptr && fPhoto->Visual() != nullptr) fPhoto->Visual()->Hide();
        return;
    }
    if (fBackground.IsSet()) fBackground->SetVisibility(MMVisual::kHidden);
    fForeground->SetVisibility(MMVisual::kHidden);
}

void AssetButton::ShowPicture(const MMPictureHandle& picture, UUOwned<MMCommand> command) {
    // Only the mode changes here; a photo and button shown earlier are left as they are. Hide
    // therefore has to be called before this, while the mode still says photo.
    fPhotoMode = 0;
    auto* visual = dynamic_cast<MMPictureVisual*>(fForeground->Visual());
    if (visual == nullptr) return;
    visual->SetPicture(picture);
    // The new command replaces the one of the picture shown before, so a reused button acts for
    // the picture it now shows.
    if (auto* interpreter = dynamic_cast<MMStandardMouseInterpreter*>(visual->MouseInterpreter()))
        interpreter->SetClickCommand(command);
    // The size is read after SetPicture, so that it belongs to the new picture and the centring
    // below is right.
    const UUDelta size = visual->Bounds().Size();
    const UUPoint origin = Origin();
    // Half the spare room goes on either side: in a cell 80 wide, a picture 50 wide starts 15 to
    // the right of the origin. A picture wider than the cell gets a negative offset and sticks out
    // on both sides.
    visual->SetPosition(UUPoint(origin.fX + (kCellWidth - size.fDx) / 2, origin.fY + (kCellHeight - size.fDy) / 2));
    if (fBackground.IsSet()) fBackground->SetVisibility(MMVisual::kShown);
    fForeground->SetVisibility(MMVisual::kShown);
}

void AssetButton::ShowPhoto(MMVisualMolecule* photo, const UUDelta& size) {
    fPhotoMode = 1;
    // The pointer is kept without ownership so that Hide can reach the photo later; the photo must
    // stay alive until then.
    fPhoto = photo;
    if (fBackground.IsSet()) fBackground->SetVisibility(MMVisual::kHidden);
    fForeground->SetVisibility(MMVisual::kHidden);
    if (fPhoto != nullptr) {
        const UUPoint origin = Origin();
        // The inset moves only the left and top edges. With an inset of 4 and a cell 80 wide, the
        // photo has the 76 from 4 to 80 to fit into.
        UUBox cell(origin.fX + kPhotoInset, origin.fY + kPhotoInset, origin.fX + kCellWidth, origin.fY + kCellHeight);
        FitBoxToAspect(cell, size);
        // A visual that is not box-based keeps its own place and size, but is still shown below.
        if (auto* visual = dynamic_cast<MMBoxBasedVisual*>(fPhoto->Visual())) visual->SetBox(cell);
        fPhoto->SetVisibility(MMVisual::kShown);
        if (fPhoto->Visual() != nullptr) fPhoto->Visual()->Show();
    }
    if (fButton.IsSet()) fButton->SetVisibility(MMVisual::kShown);
}
