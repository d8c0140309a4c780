// The calendar month molecule and its grid visual (CalendarMolecule.h).

#include "tavik/scenes/CalendarMolecule.h"

#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"
#include "tavik/scenes/SceneMolecules.h"

namespace tavik {

namespace {

// Narrows without a range check, so a value beyond 16 bits changes.
int16_t Short(int32_t value) { return static_cast<int16_t>(value); }

} // namespace

CalendarHashVisual::CalendarHashVisual(const MMShortBox& box, const CalendarDrawingEngine& engine)
    : MMBoxBasedVisual(box, 0) {
    // The engine passed in is a local of CalendarMolecule's constructor, so later drawing works
    // from the visual's own fEngine.
    fEngine.CopyLayout(engine);
}

bool CalendarHashVisual::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // fArtist is set only while DrawContent runs; a call outside it draws nothing and still
    // returns true.
    if (fArtist != nullptr) fArtist->DrawLine(MMShortPoint{Short(x1), Short(y1)}, MMShortPoint{Short(x2), Short(y2)}, kLineColor, 1);
    return true;
}

// Texts are skipped here because CalendarMolecule makes them as separate visuals.
bool CalendarHashVisual::DrawText(int32_t, const UUBox&, const char*) { return true; }

void CalendarHashVisual::DrawContent(MMArtist& artist) {
    // DrawGrid calls back into DrawLine, which has no artist parameter, so the artist is passed
    // through this member. It is cleared afterwards so that no pointer outlives the call.
    fArtist = &artist;
    fEngine.DrawGrid(*this);
    fArtist = nullptr;
}

CalendarMolecule::CalendarMolecule(const MMShortBox& box, int16_t month, int16_t year, int16_t layer,
                                   int16_t engineParameter, int16_t titleColor)
    : fLayer(layer), fTitleColor(titleColor) {
    // Insets the layout by one on each side: a box of 0, 0, 100, 80 is laid out in 1, 1, 99, 79.
    // The background still fills the whole box.
    const UUBox inner(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    CalendarDrawingEngine engine(inner, month, year, engineParameter, false);
    fHash = std::make_unique<CalendarHashVisual>(box, engine);
    // The grid lies one layer above the background and the texts, which share the given layer.
    fHash->SetLayer(Short(layer + 1));
    fBackground = std::make_unique<MMSolidBoxVisual>(box, kBackgroundColor, 0, layer);
    // Calls back into DrawText on this object during construction, so fLayer and fTitleColor must
    // already be set.
    engine.DrawTexts(*this);
}

CalendarMolecule::~CalendarMolecule() = default;

void CalendarMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) return;
    // The enclosure gets plain pointers; the molecule keeps ownership.
    enclosure->AddVisual(fHash.get());
    enclosure->AddVisual(fBackground.get());
    for (const auto& text : fTexts) enclosure->AddVisual(text.get());
}

// Takes out the same visuals that AddToEnclosure put in, which relies on fTexts not changing in
// between.
void CalendarMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) return;
    enclosure->RemoveVisual(fHash.get());
    enclosure->RemoveVisual(fBackground.get());
    for (const auto& text : fTexts) enclosure->RemoveVisual(text.get());
}

// Lines are ignored because fHash draws the grid.
bool CalendarMolecule::DrawLine(int32_t, int32_t, int32_t, int32_t) { return true; }

// Null for an unknown kind, and also until DrawText has made the first text of that kind.
MMSystemFont* CalendarMolecule::Font(int32_t kind) const {
    switch (kind) {
    case CalendarDrawingClient::kTitle: return fTitleFont.get();
    case CalendarDrawingClient::kWeekdayName: return fWeekdayFont.get();
    case CalendarDrawingClient::kDayNumber: return fDayFont.get();
    default: return nullptr;
    }
}

// Draws nothing itself: each call appends one text visual to fTexts.
bool CalendarMolecule::DrawText(int32_t kind, const UUBox& box, const char* text) {
    // 16-bit arithmetic, divisions truncating, as the stage's boxes are.
    const int16_t left = Short(box.fLeft);
    const int16_t top = Short(box.fTop);
    const int16_t w = Short(box.fRight - box.fLeft);
    const int16_t h = Short(box.fBottom - box.fTop);
    // Centre of the box: left 10 and right 50 give x 30. Day numbers replace it with a point a
    // tenth in from the top left, here x 14.
    MMShortPoint point{Short(left + w / 2), Short(top + h / 2)};
    std::unique_ptr<MMSystemFont>* font = nullptr;
    const char* face = "";
    int16_t size = 0;
    int32_t color = kTextColor;
    int32_t horizontal = 1;
    int32_t vertical = 1;
    switch (kind) {
    case CalendarDrawingClient::kTitle:
        font = &fTitleFont;
        face = "courier";
        size = Short(h / 2);
        color = fTitleColor;
        break;
    case CalendarDrawingClient::kWeekdayName:
        font = &fWeekdayFont;
        face = "Times New Roman";
        size = Short(h / 2);
        break;
    case CalendarDrawingClient::kDayNumber:
        font = &fDayFont;
        // The face name as the calendar has always asked for it; a system
        // without it substitutes its own.
        face = "ariel";
        size = Short(h / 3);
        point = MMShortPoint{Short(left + w / 10), Short(top + h / 10)};
        horizontal = 0;
        vertical = 2;
        break;
    // Leaves before font, still null for an unknown kind, is dereferenced.
    default: return false;
    }
    // One font per kind, sized from the first box seen; later boxes reuse it whatever their
    // height.
    if (*font == nullptr) *font = std::make_unique<MMSystemFont>(face, size, false, false, false);
    auto visual = std::make_unique<MMPointTextVisual>(point, text != nullptr ? text : "", fLayer);
    // The style takes a plain pointer to a font the molecule owns, and the vertical value comes
    // before the horizontal one.
    visual->SetStyle(font->get(), color, vertical, horizontal);
    fTexts.push_back(std::move(visual));
    return true;
}

} // namespace tavik
