/*
 * Holds an item's caption visuals and keeps track of which one is current. Captions are owned here
 * but only lent to an enclosure, so they are placed, taken out and finally removed again before
 * they are deleted. An entry may be null: it keeps its index, and the loops and lookups pass over
 * it.
 */
#include "tavik/scenes/BaseButton.h"

#include "tavik/engine/MMVisual.h"
#include "zibs/scenes/ItemRules.h"

#include <utility>

namespace tavik {

BaseButton::BaseButton(int32_t kind, int32_t event, int32_t value, CaptionList captions)
    : fKind(kind), fEvent(event), fValue(value), fCaptions(std::move(captions)) {
    // CaptionCount and the current index are 16-bit, so a longer list would overflow them.
    if (fCaptions.size() > INT16_MAX) {
        fCaptions.resize(INT16_MAX);
    }
    for (size_t i = 1; i < fCaptions.size(); ++i) {
        if (fCaptions[i] != nullptr) {
            fCaptions[i]->SetHidden(true);
        }
    }
}

BaseButton::~BaseButton() {
    // Runs before the list itself is destroyed, so no enclosure is left holding a pointer to a
    // deleted caption.
    for (auto& caption : fCaptions) {
        if (caption != nullptr && caption->Enclosure() != nullptr) {
            caption->Enclosure()->RemoveVisual(caption.get());
        }
    }
}

void BaseButton::AddCaptions(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) {
        return;
    }
    for (auto& caption : fCaptions) {
        // A caption that already lies in an enclosure stays there, so a repeated call adds nothing
        // twice.
        if (caption != nullptr && caption->Enclosure() == nullptr) {
            enclosure->AddVisual(caption.get());
        }
    }
}

void BaseButton::RemoveCaptions(MMVisualEnclosure* enclosure) {
    for (auto& caption : fCaptions) {
        if (caption == nullptr || caption->Enclosure() == nullptr) {
            continue;
        }
        // A null enclosure takes every caption out, wherever it is placed; otherwise captions in
        // other enclosures stay.
        if (enclosure == nullptr || caption->Enclosure() == enclosure) {
            caption->Enclosure()->RemoveVisual(caption.get());
        }
    }
}

bool BaseButton::IsPartHidden() const {
    const MMVisual* caption = Caption(fCurrent);
    return caption != nullptr && caption->IsHidden();
}

void BaseButton::HidePart(bool hide) {
    if (MMVisual* caption = Caption(fCurrent)) {
        caption->SetHidden(hide);
    }
}

int16_t BaseButton::SetCurrent(int32_t index) {
    const int32_t count = CaptionCount();
    if (count == 0) {
        return fCurrent;
    }
    // Hiding comes before showing, so that choosing the current caption again, or having just one,
    // leaves it visible.
    if (MMVisual* old = Caption(fCurrent)) {
        old->SetHidden(true);
    }
    // With three captions, Next from caption 2 asks for 3 and wraps to 0.
    fCurrent = static_cast<int16_t>(zibs::WrapCaptionIndex(index, count));
    if (MMVisual* shown = Caption(fCurrent)) {
        shown->SetHidden(false);
    }
    return fCurrent;
}

int16_t BaseButton::Next() { return SetCurrent(int32_t{fCurrent} + 1); }

MMVisual* BaseButton::Caption(int32_t index) const {
    if (index < 0 || index >= CaptionCount()) {
        return nullptr;
    }
    return fCaptions[static_cast<size_t>(index)].get();
}

void BaseButton::MoveCaptions(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) {
        return;
    }
    for (auto& caption : fCaptions) {
        if (caption != nullptr) {
            const MMShortPoint p = caption->Position();
            // The sums are computed as int and clamped, so a large move stops at the 16-bit limit
            // instead of wrapping round.
            caption->SetPosition({ClampToShort(p.x + dx), ClampToShort(p.y + dy)});
        }
    }
}

void BaseButton::RaiseCaptionLayers(int32_t amount) {
    for (auto& caption : fCaptions) {
        if (caption != nullptr) {
            caption->SetLayer(ClampToShort(caption->Layer() + amount));
        }
    }
}

} // namespace tavik
