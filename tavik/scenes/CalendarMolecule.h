#pragma once
// One month of a calendar on the first-generation stage: a background box,
// the month's grid drawn as lines, and one point text for each text of the
// month (title, weekday names, day numbers), laid out by the calendar
// drawing engine in the box shrunk by one pixel.
//
// CalendarMolecule is the engine's client for the texts: it makes a text
// visual for each while it is built. CalendarHashVisual keeps a copy of the
// engine's layout and walks its lines again, as the engine's client, each
// time the stage draws it; it lies one layer above the background and the
// texts.
//
// Threads: the main loop's thread. Ownership: the molecule owns its visuals
// and the three fonts (made on the first text of their kind, shared by the
// texts of that kind).

#include "framework/CalendarDrawingEngine.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMMolecule.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMArtist;
class MMPointTextVisual;
class MMSystemFont;

class CalendarHashVisual : public MMBoxBasedVisual, public CalendarDrawingClient {
public:
    static constexpr uint8_t kLineColor = 10;

    // Copies the engine's layout.
    CalendarHashVisual(const MMShortBox& box, const CalendarDrawingEngine& engine);

    MMShortBox HitBox() const override { return Bounds(); }

    // One-pixel line in colour 10 into the artist being drawn; true.
    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    // Texts are the molecule's: nothing; true.
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override;

protected:
    // Draws the grid lines.
    void DrawContent(MMArtist& artist) override;

private:
    CalendarDrawingEngine fEngine;
    MMArtist* fArtist = nullptr; // only while drawing
};

class CalendarMolecule : public MMMolecule, public CalendarDrawingClient {
public:
    static constexpr uint8_t kBackgroundColor = 11;
    static constexpr int32_t kTextColor = 10;

    // Builds the background, the grid and every text of the month; the
    // engine parameter is the engine's gap, handed on unchanged.
    CalendarMolecule(const MMShortBox& box, int16_t month, int16_t year, int16_t layer, int16_t engineParameter,
                     int16_t titleColor);
    ~CalendarMolecule() override;

    // The hash visual, the background and the texts, in that order.
    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    // Lines are the hash visual's: nothing; true.
    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    // Adds the text visual of a title (kind 0), weekday name (1) or day
    // number (2); false for any other kind, which stops the engine's visit.
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override;

    const std::vector<std::unique_ptr<MMPointTextVisual>>& Texts() const { return fTexts; }
    CalendarHashVisual* HashVisual() const { return fHash.get(); }
    MMSolidBoxVisual* Background() const { return fBackground.get(); }
    // The fonts by text kind (0 to 2); null until a text of the kind came.
    MMSystemFont* Font(int32_t kind) const;

private:
    int16_t fLayer;
    int16_t fTitleColor;
    // Declared before the texts, which use them, so they outlive them.
    std::unique_ptr<MMSystemFont> fDayFont;
    std::unique_ptr<MMSystemFont> fWeekdayFont;
    std::unique_ptr<MMSystemFont> fTitleFont;
    std::vector<std::unique_ptr<MMPointTextVisual>> fTexts;
    std::unique_ptr<CalendarHashVisual> fHash;
    std::unique_ptr<MMSolidBoxVisual> fBackground;
};

} // namespace tavik
