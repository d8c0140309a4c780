/*
 * Draws single lines of text, wraps an invisible clickable box as a molecule and keeps one table
 * of shared fonts. Text visuals hold bare pointers to their fonts, so clearing the table while a
 * label still uses one leaves that label with a dangling pointer. A label is measured with its
 * enclosure's artist and therefore has no box until it is in an enclosure.
 */
#include "tavik/scenes/SceneMolecules.h"

#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMCursorManager.h"

#include <map>
#include <new>
#include <utility>

namespace tavik {

// --- MMPointTextVisual -----------------------------------------------------------------

MMPointTextVisual::MMPointTextVisual(MMShortPoint point, const char* text, int32_t layer)
    : MMVisual(ClampToShort(layer)), fPoint(point), fText(text != nullptr ? text : "") {}

// The box depends on the style, so the first call covers the area of the old style and the second
// that of the new one.
void MMPointTextVisual::SetStyle(MMFont* font, int32_t color, int32_t verticalAlignment, int32_t horizontalAlignment) {
    Invalidate();
    fStyle.font = font;
    fStyle.color = color;
    fStyle.verticalAlignment = verticalAlignment;
    fStyle.horizontalAlignment = horizontalAlignment;
    Invalidate();
}

// Invalidated on both sides for the same reason: a shorter text would otherwise leave the end of
// the old one on screen. Null counts as an empty text.
void MMPointTextVisual::SetText(const char* text) {
    Invalidate();
    fText = text != nullptr ? text : "";
    Invalidate();
}

MMShortBox MMPointTextVisual::Bounds() const {
    MMArtist* artist = Enclosure() != nullptr ? Enclosure()->Artist() : nullptr;
    if (artist == nullptr || fStyle.font == nullptr || fText.empty()) return {};
    return artist->AlignedTextBox(fText.c_str(), fPoint, fStyle);
}

void MMPointTextVisual::DrawContent(MMArtist& artist) {
    if (fStyle.font == nullptr || fText.empty()) return;
    artist.DrawAlignedText(fText.c_str(), fPoint, fStyle);
}

// --- MMMouseVisualMolecule -------------------------------------------------------------

MMMouseVisualMolecule::MMMouseVisualMolecule(UUOwned<MMCommand> command, const MMShortBox& box, int32_t layer,
                                             MMCursorHandle* cursor)
    : fVisual(std::make_unique<MMBoxVisual>(box, layer)) {
    fVisual->SetMouseInterpreter(std::make_unique<MMMouseInterpreter>(std::move(command), cursor));
}

MMMouseVisualMolecule::~MMMouseVisualMolecule() {
    // Asks the visual where it is, so the molecule may be destroyed while still added; the
    // enclosure must not keep a pointer to the deleted visual.
    if (fVisual->Enclosure() != nullptr) fVisual->Enclosure()->RemoveVisual(fVisual.get());
}

void MMMouseVisualMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure != nullptr) enclosure->AddVisual(fVisual.get());
}

void MMMouseVisualMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure != nullptr) enclosure->RemoveVisual(fVisual.get());
}

MMCursorHandle* ArrowCursor() {
    MMCursorManager* manager = MMCursorManager::Global();
    return manager != nullptr ? manager->ArrowHandle() : nullptr;
}

// --- Scene fonts -----------------------------------------------------------------------

namespace {

constexpr size_t kMaxSceneFonts = 64;

// Each size of a face is a font of its own. The map owns the fonts through pointers, so their
// addresses stay valid as it grows.
std::map<std::pair<std::string, int16_t>, std::unique_ptr<MMFont>>& SceneFonts() {
    static std::map<std::pair<std::string, int16_t>, std::unique_ptr<MMFont>> fonts;
    return fonts;
}

} // namespace

MMFont* SceneFont(const std::string& face, int16_t size) {
    if (size <= 0 || face.empty()) return nullptr;
    auto& fonts = SceneFonts();
    const auto key = std::make_pair(face, size);
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second.get();
    // Tested after the lookup, so a full table still returns the fonts it has.
    if (fonts.size() >= kMaxSceneFonts) return nullptr;
    auto font = std::unique_ptr<MMFont>(new (std::nothrow) MMSystemFont(face.c_str(), size, false, false, false));
    MMFont* raw = font.get();
    // A failed allocation is not stored, so a later call tries again.
    if (raw != nullptr) fonts.emplace(key, std::move(font));
    return raw;
}

void ClearSceneFonts() { SceneFonts().clear(); }

} // namespace tavik
