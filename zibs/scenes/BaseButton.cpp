/*
 * Keeps an item's captions in the scene's enclosure from construction to destruction and shows one
 * at a time. fCurrent names the shown caption, and the part-hiding calls act on that one alone.
 */
#include "zibs/scenes/BaseButton.h"

#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMVisual.h"
#include "zibs/scenes/ItemRules.h"

#include <cstdint>

namespace zibs {

BaseButton::BaseButton(MMBaseScene* scene, int32_t kind, EventEnum event, int32_t value, CaptionList captions)
    : fScene(scene), fKind(kind), fEvent(event), fValue(value), fCaptions(std::move(captions)) {
    // CaptionCount answers 16 bits, so a longer list would give a wrong or negative count.
    if (fCaptions.size() > INT16_MAX) fCaptions.resize(INT16_MAX);
    MMEnclosure* enclosure = fScene != nullptr ? fScene->Enclosure() : nullptr;
    for (size_t i = 0; i < fCaptions.size(); ++i) {
        MMVisual* caption = fCaptions[i].get();
        if (caption == nullptr) continue;
        if (i != 0) caption->Hide();
        if (enclosure != nullptr) enclosure->AddVisual(caption);
    }
}

BaseButton::~BaseButton() {
    for (auto& caption : fCaptions) {
        // The enclosure is asked of the caption, not of fScene, so this does not depend on the
        // scene pointer.
        if (caption != nullptr && caption->Enclosure() != nullptr) caption->Enclosure()->RemoveVisual(caption.get());
    }
}

bool BaseButton::IsPartHidden() const {
    const MMVisual* caption = Caption(fCurrent);
    return caption != nullptr && !caption->IsShown();
}

void BaseButton::HidePart(bool hide) {
    if (MMVisual* caption = Caption(fCurrent)) caption->SetVisibility(hide ? MMVisual::kHidden : MMVisual::kShown);
}

int16_t BaseButton::SetCurrent(int32_t index) {
    const int32_t count = CaptionCount();
    if (count == 0) return fCurrent;
    // Hiding first and showing last leaves the caption visible when the old and new index are
    // equal, as with Next on a single caption. The new caption is shown even if HidePart had
    // hidden the old one.
    if (MMVisual* old = Caption(fCurrent)) old->Hide();
    fCurrent = static_cast<int16_t>(WrapCaptionIndex(index, count));
    if (MMVisual* shown = Caption(fCurrent)) shown->Show();
    return fCurrent;
}

int16_t BaseButton::Next() { return SetCurrent(int32_t{fCurrent} + 1); }

MMVisual* BaseButton::Caption(int32_t index) const {
    if (index < 0 || index >= CaptionCount()) return nullptr;
    return fCaptions[static_cast<size_t>(index)].get();
}

void BaseButton::MoveCaptions(const UUDelta& delta) {
    for (auto& caption : fCaptions) {
        if (caption == nullptr) continue;
        caption->SetPosition(caption->Position() + delta);
    }
}

void BaseButton::RaiseCaptionLayers(int32_t amount) {
    for (auto& caption : fCaptions) {
        if (caption != nullptr) caption->SetLayer(caption->Depth() + amount);
    }
}

} // namespace zibs
