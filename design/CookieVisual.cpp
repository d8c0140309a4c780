/*
 * Shows one photo table entry as a visual and wraps that visual in a molecule that reacts to the
 * mouse. The visual stores the group key and slot, not the entry, and looks the entry up whenever
 * it draws its content, so it holds no pointer that could go stale.
 */
#include "design/CookieVisual.h"

#include "design/NewObject.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "project/CookieAsset.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"

// --- CookieVisual -----------------------------------------------------------------------------

CookieVisual::CookieVisual(const UUBox& box, int32_t layer, int32_t groupKey, int32_t slot, ProjectDocument* document)
    : CacheVisual(true, box, layer), fGroupKey(groupKey), fSlot(slot), fDocument(document) {}

// A null document falls back to the shared photo groups; the result can be null, so check it
// before use.
CookieData* CookieVisual::Entry() const {
    return fDocument != nullptr ? fDocument->FindPhotoEntry(fGroupKey, fSlot)
                                : PhotoTable::Groups().FindPhoto(fGroupKey, fSlot);
}

// The entry is not consulted, so the whole box hits even when nothing is drawn.
bool CookieVisual::HitTest(int32_t x, int32_t y) const {
    return Bounds().Contains(UUPoint(x, y));
}

// Without an entry the surface stays untouched.
void CookieVisual::DrawInto(MMSurface& surface, const UUBox& box) {
    if (const CookieData* entry = Entry()) DrawCookie(*entry, surface, box, 0, false, false, nullptr);
}

// --- CookieMolecule ---------------------------------------------------------------------------

namespace {

UUOwned<MMStandardMouseInterpreter> PressInterpreter(MMBaseScene* scene, UUOwned<MMCommand> command) {
    return UUOwned<MMStandardMouseInterpreter>(
        NewObject<MMSingleEventInterpreter>(scene != nullptr ? scene->Stage() : nullptr, command, nullptr));
}

} // namespace

CookieMolecule::CookieMolecule(MMBaseScene* scene, UUOwned<MMCommand> command, const UUBox& box, int32_t layer,
                               int32_t groupKey, int32_t slot, ProjectDocument* document)
    : MMMouseVisualMolecule(scene, PressInterpreter(scene, command),
                            UUOwned<MMVisual>(NewObject<CookieVisual>(box, layer, groupKey, slot, document))) {}

// The unchecked cast relies on the constructor having installed a CookieVisual.
CookieVisual* CookieMolecule::TheVisual() const {
    return static_cast<CookieVisual*>(Visual());
}
