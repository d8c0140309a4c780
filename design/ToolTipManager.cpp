/*
 * Advances a tool tip by reading the clock inside incoming mouse events; no timer is set here, so
 * a tip comes up or times out only when HandleEvent is next called. SetText starts a cycle,
 * HandleEvent moves it on through NotePoint and Show, and Hide ends it. fDue serves first as the
 * end of the rest and then as the end of the display. The redirector keeps no tip state and only
 * converts points before passing calls on.
 */
#include "design/ToolTipManager.h"

#include "design/DesignLayout.h"
#include "design/NewObject.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "foundation/ALThread.h"
#include "foundation/UUStrings.h"


namespace {

// The tip font's size: the design layout table's, or the fallback where the
// table gives none that a font can have.
int16_t TipSize() {
    const MMScriptTable layout(kDesignLayoutTableID);
    const int32_t size = TableShort(layout, 0, kDesignLayoutTipSizeColumn, 0);
    return size > 0 ? static_cast<int16_t>(size) : ToolTipManager::kFallbackSize;
}

} // namespace

// --- The tip's visuals --------------------------------------------------------------------

bool VirtualPointTextVisual::HitTest(int32_t, int32_t) const { return false; }

bool VirtualSolidBoxVisual::HitTest(int32_t, int32_t) const { return false; }

// --- ToolTipManager -----------------------------------------------------------------------

ToolTipManager::ToolTipManager(MMBaseScene* designScene, int16_t layer)
    : fBoxColor(MMColor::MMColorFromRGB(255, 255, 255)), fTextColor(MMColor::MMColorFromRGB(0, 0, 0)),
      fSize(TipSize()), fLayer(layer), fText("uninitialized"), fDesignScene(designScene) {
    (void)UUGetString(kFaceText, fFace);
}

// The text visual holds a plain pointer to the font, so the font has to outlive the text molecule.
ToolTipManager::~ToolTipManager() {
    DeleteMolecule(fTextMolecule);
    DeleteMolecule(fBoxMolecule);
    fFont.reset();
}

// An empty holder is left alone, so callers need not know whether a tip was ever made. Focus is
// released while the molecule still exists.
void ToolTipManager::DeleteMolecule(UUOwned<MMVisualMolecule>& molecule) {
    if (!molecule.IsSet()) return;
    molecule->ReleaseFocus();
    molecule.Reset();
}

void ToolTipManager::SetText(const char* text) {
    // A new text while a tip is shown (a button entered without the last
    // one's leaving) must not leave the old tip on the stage for good: once
    // the state is no longer 3 nothing would remove it.
    if (fState == kShown) Hide();
    fText.Set(text);
    fState = kTextGiven;
}

void ToolTipManager::NotePoint(const MMStageEvent& event, int32_t now) {
    fPoint = UUPoint(event.fPoint.x, event.fPoint.y);
    fDue = ALClockAfter(now, kRestMs);
}

void ToolTipManager::HandleEvent(const MMStageEvent& event) {
    if (fState == kIdle) return;
    if (event.MouseFlags() & kHidingFlags) {
        Hide();
        return;
    }
    const int32_t now = ALMilliseconds();
    // The comparison is strict: a point noted at 1000 is due at 1500, an event at 1500 still
    // waits, and one at 1501 shows the tip if the mouse has not moved.
    const bool overdue = ALClockDistance(fDue, now) > 0;
    switch (fState) {
    case kShown:
        if (overdue) Hide();
        break;
    case kTextGiven:
        NotePoint(event, now);
        fState = kWaiting;
        break;
    case kWaiting:
        // Movement is tested before the due time, so an event at a new point restarts the wait
        // even when the old one had already run out.
        if (UUPoint(event.fPoint.x, event.fPoint.y) != fPoint) {
            NotePoint(event, now);
        } else if (overdue) {
            Show(now);
        }
        break;
    default: break;
    }
}

void ToolTipManager::Show(int32_t now) {
    // A previous tip's molecules go before the font their text was drawn
    // with, so that no visual is left pointing at a deleted font.
    DeleteMolecule(fTextMolecule);
    DeleteMolecule(fBoxMolecule);
    fFont = std::make_unique<MMSystemFont>(fFace.Text(), fSize, MMSystemFont::kWeightNormal, false, false);

    auto* text = NewObject<VirtualPointTextVisual>(fPoint, fText.Text(), fLayer + 1);
    if (!text) return;
    fTextMolecule.Set(NewObject<MMVisualMolecule>(fDesignScene, UUOwned<MMVisual>(text)));
    // Leaving early keeps the state at kWaiting with the old due time, so the next event at the
    // same point tries again.
    if (!fTextMolecule.IsSet()) return;
    // The manager deletes its molecules; the scene's Stop must not.
    fTextMolecule->SetOwnedByScene(0);
    const MMTextAttributes& attributes = text->Attributes();
    text->SetStyle(fFont.get(), fTextColor, attributes.fVerticalAnchor, attributes.fJustification);

    UUBox bounds = text->Bounds();
    MMEnclosure* enclosure = fDesignScene ? fDesignScene->Enclosure() : nullptr;
    if (enclosure) {
        const UUBox area = enclosure->Bounds();
        UUPoint point = fPoint;
        // Shifts the point by exactly the overhang: with a point at 700, a text ending at 830 and
        // an area ending at 800, the new point is 670. The sums are done in 64 bits so they cannot
        // overflow before Saturate.
        if (bounds.fRight > area.fRight) {
            point.fX = UUDefaultGeometryTraits::Saturate(int64_t{point.fX} - (int64_t{bounds.fRight} - area.fRight));
        }
        if (bounds.fBottom > area.fBottom) {
            point.fY =
                UUDefaultGeometryTraits::Saturate(int64_t{point.fY} - (int64_t{bounds.fBottom} - area.fBottom));
        }
        if (point != fPoint) {
            // fPoint itself moves, so NotedPoint reports where the tip really lies. The bounds are
            // read again because the box is built from them.
            fPoint = point;
            text->SetPosition(fPoint);
            bounds = text->Bounds();
        }
    }

    UUOwned<MMVisual> box(NewObject<VirtualSolidBoxVisual>(bounds, fBoxColor, fLayer));
    fBoxMolecule.Set(NewObject<MMVisualMolecule>(fDesignScene, box));
    if (fBoxMolecule.IsSet()) fBoxMolecule->SetOwnedByScene(0);

    fState = kShown;
    fDue = ALClockAfter(now, kShowMs);
}

// Before a tip is shown this only cancels the wait. Once idle, HandleEvent ignores events until
// SetText is called again, so a tip that timed out does not return while the mouse stays on the
// button.
void ToolTipManager::Hide() {
    if (fState == kShown) {
        DeleteMolecule(fBoxMolecule);
        DeleteMolecule(fTextMolecule);
    }
    fState = kIdle;
}

// --- ToolTipRedirector --------------------------------------------------------------------

ToolTipRedirector::ToolTipRedirector(ToolTipManager* target, MMEnclosure* childEnclosure)
    : fTarget(target), fChildEnclosure(childEnclosure),
      fDesignEnclosure(target && target->DesignScene() ? target->DesignScene()->Enclosure() : nullptr) {}

ToolTipRedirector::~ToolTipRedirector() = default;

void ToolTipRedirector::SetText(const char* text) {
    if (fTarget) fTarget->SetText(text);
}

void ToolTipRedirector::Hide() {
    if (fTarget) fTarget->Hide();
}

void ToolTipRedirector::HandleEvent(const MMStageEvent& event) {
    // Events need both enclosures for the conversion and are dropped without them, whereas SetText
    // and Hide need only the target.
    if (!fTarget || !fChildEnclosure || !fDesignEnclosure) return;
    UUPoint point(event.fPoint.x, event.fPoint.y);
    fChildEnclosure->PointToStage(point);
    fDesignEnclosure->PointToLocal(point);
    MMStageEvent converted = event;
    converted.fPoint = plat::Point{point.fX, point.fY};
    fTarget->HandleEvent(converted);
}
