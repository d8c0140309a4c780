// Speed of styled text drawing (project/StyledTextDrawer.h): a card pane
// (425 x 550 units) holding six text assets of mixed faces, sizes, weights,
// slants and justifications (about 600 characters in all, a few lines each)
// drawn through the drawer as a text asset draws itself, at the screen
// mapping (the pane 1:1 onto a 425 x 550 32-bit surface) and at a 300-dpi
// print mapping (the pane at 100 units per inch, three times larger, onto a
// 1275 x 1650 surface).
//
//   Pane/<target>/cached   the fonts kept in each asset's cache from one
//                          frame to the next (what a text asset does)
//   Pane/<target>/cold     a new cache every frame: every font the pane
//                          needs is made again (one per style and scale)
//   Font/<target>/make     making and first selecting one font of the pane's
//                          sizes: the cost a frame pays per font it makes
//
// The counter `fonts` is the fonts a frame makes. The share of a cold frame
// that goes to font creation is (cold - cached) / cold. Before anything is
// timed the program checks that both mappings put ink inside every text
// box and none outside, and stops with a message otherwise.
//
// One thread.

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "engine/TSMStyledText.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "platform/Font.h"
#include "platform/Gui.h"
#include "project/StyledTextDrawer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const UUBox kPane(0, 0, 425, 550);
constexpr int32_t kPrintScale = 3; // 100 units per inch printed at 300 dpi

StyleInfo Style(const char* face, int16_t size, int32_t justification, bool bold, bool italic, uint8_t red) {
    StyleInfo style;
    style.SetFace(face);
    style.fSize = size;
    style.fBold = bold ? 1 : 0;
    style.fItalic = italic ? 1 : 0;
    style.fColour = MMColor::MMColorFromRGB(red, 40, 90);
    style.fJustification = justification;
    return style;
}

// One text asset: its text box, styled text, lines and font cache.
struct PaneText {
    UUBox fBox;
    std::unique_ptr<TSMStyledText> fText;
    std::unique_ptr<LineFixins> fLayout;
    std::unique_ptr<StyledTextFontCache> fCache = std::make_unique<StyledTextFontCache>();
};

using Pieces = std::vector<std::pair<std::string, StyleInfo>>;

// The text of the pieces, one line per "\r\n", each line below the last by
// its own height, measured with the text's fonts as the editor's lines are.
PaneText MakeText(const UUBox& box, const Pieces& pieces, MMSurface& measure) {
    PaneText pane;
    pane.fBox = box;
    pane.fText = TSMStyledText::Create(nullptr, nullptr, 64, 32, TSMStyledText::kNoPracticalMaximum);
    for (const auto& [bytes, style] : pieces) pane.fText->InsertText(pane.fText->CharacterCount(), bytes.c_str(), style);
    pane.fLayout = std::make_unique<LineFixins>();
    const std::string all(pane.fText->Text(), static_cast<size_t>(pane.fText->ByteLength()));
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        end = end == std::string::npos ? all.size() : end + 2;
        LineFixins::LineInfo line;
        line.fFirst = static_cast<int32_t>(start);
        line.fEnd = static_cast<int32_t>(end);
        pane.fLayout->fLines.PushBack(line);
        start = end;
    }
    pane.fLayout->MeasureLines(pane.fText.get(), &measure);
    int32_t top = 0;
    for (auto it = pane.fLayout->fLines.Begin(); it != pane.fLayout->fLines.End(); ++it) {
        it.Value()->fPosition = UUPoint(0, top);
        top += it.Value()->fAscent + it.Value()->fDescent;
    }
    return pane;
}

std::vector<PaneText> MakePane(MMSurface& measure) {
    const char* sans = "DejaVu Sans";
    const char* serif = "DejaVu Serif";
    std::vector<PaneText> pane;
    pane.push_back(MakeText(UUBox(20, 20, 405, 110),
                            {{"Happy Birthday,\r\n", Style(sans, 34, 1, true, false, 200)},
                             {"dear Alexandra!", Style(serif, 30, 1, false, true, 120)}},
                            measure));
    pane.push_back(MakeText(UUBox(20, 120, 205, 260),
                            {{"Wishing you a day full of\r\nfun, cake and surprises,\r\n", Style(sans, 14, 0, false, false, 0)},
                             {"and a year of ", Style(sans, 14, 0, false, false, 0)},
                             {"good luck", Style(sans, 14, 0, true, false, 220)},
                             {"\r\nwherever you go. May all\r\nyour wishes come true and\r\nevery candle shine bright!", Style(sans, 14, 0, false, false, 0)}},
                            measure));
    pane.push_back(MakeText(UUBox(220, 120, 405, 260),
                            {{"Party at our place\r\nSaturday at seven\r\n", Style(serif, 16, 2, false, false, 30)},
                             {"bring your dancing shoes\r\nand your best smile\r\n", Style(serif, 16, 2, false, true, 90)},
                             {"presents are optional,\r\nhugs are not", Style(serif, 16, 2, true, false, 90)}},
                            measure));
    pane.push_back(MakeText(UUBox(20, 280, 405, 380),
                            {{"Games, music and a cake\r\n", Style(sans, 20, 1, false, false, 160)},
                             {"with forty-two candles", Style(sans, 20, 1, true, true, 10)},
                             {" on it!\r\n", Style(serif, 20, 1, false, false, 250)},
                             {"Fireworks after dark", Style(sans, 20, 1, false, false, 160)}},
                            measure));
    pane.push_back(MakeText(UUBox(20, 400, 405, 470),
                            {{"Please answer by Thursday so that we\r\n", Style(serif, 12, 0, false, false, 60)},
                             {"can count the chairs and the plates.\r\n", Style(serif, 12, 0, false, true, 60)},
                             {"Parking is behind the bakery on Elm Street,\r\nthe door is open from six o'clock.", Style(serif, 12, 0, false, false, 60)}},
                            measure));
    pane.push_back(MakeText(UUBox(60, 480, 365, 530),
                            {{"With love from all of us", Style(sans, 18, 1, false, true, 180)},
                             {"  ", Style(sans, 18, 1, false, false, 180)}},
                            measure));
    return pane;
}

int32_t Characters(const std::vector<PaneText>& pane) {
    int32_t count = 0;
    for (const PaneText& text : pane) count += text.fText->CharacterCount();
    return count;
}

UUBox Scaled(const UUBox& box, int32_t scale) {
    return UUBox(box.fLeft * scale, box.fTop * scale, box.fRight * scale, box.fBottom * scale);
}

// Draws the pane onto the surface at the scale; with cold, through a new
// cache per text (every font made again). Answers the fonts made.
int32_t DrawPane(std::vector<PaneText>& pane, MMSurface& surface, int32_t scale, bool cold) {
    int32_t made = 0;
    for (PaneText& text : pane) {
        StyledTextFontCache fresh;
        StyledTextFontCache& cache = cold ? fresh : *text.fCache;
        const int32_t before = cache.Creations();
        StyledTextDrawer(text.fBox, text.fText.get(), text.fLayout.get(), &cache)
            .Draw(surface, Scaled(text.fBox, scale), 0);
        made += cache.Creations() - before;
    }
    return made;
}

// The surfaces of the two targets.
struct Targets {
    UUOwned<WinMMOffscreenSurface> fScreen;
    UUOwned<WinMMOffscreenSurface> fPrint;
    std::vector<PaneText> fPane;
    MMSurface& Of(int32_t scale) { return scale == 1 ? *fScreen : *fPrint; }
};

Targets* gTargets = nullptr;

// Ink inside each text box (scaled) and none elsewhere.
bool InkWhereTheBoxesMap(MMSurface& surface, int32_t scale) {
    MMBitmap image;
    if (!surface.GetBitmap(image)) return false;
    std::vector<int64_t> inside(gTargets->fPane.size(), 0);
    int64_t outside = 0;
    const UUBox bounds = Scaled(kPane, scale);
    for (int32_t y = 0; y < bounds.fBottom; ++y)
        for (int32_t x = 0; x < bounds.fRight; ++x) {
            const uint8_t* p = image.PixelAddress(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            bool found = false;
            for (size_t i = 0; i < gTargets->fPane.size() && !found; ++i) {
                // A glyph's ink may reach a little past its box (italics).
                const UUBox box = Scaled(gTargets->fPane[i].fBox, scale);
                if (x >= box.fLeft - 4 * scale && x < box.fRight + 4 * scale && y >= box.fTop - 4 * scale &&
                    y < box.fBottom + 4 * scale) {
                    ++inside[i];
                    found = true;
                }
            }
            if (!found) ++outside;
        }
    for (size_t i = 0; i < inside.size(); ++i)
        if (inside[i] == 0) {
            std::fprintf(stderr, "bench_text: text %zu drew nothing at scale %d\n", i, scale);
            return false;
        }
    if (outside != 0) {
        std::fprintf(stderr, "bench_text: %lld pixels drawn outside the text boxes at scale %d\n",
                     static_cast<long long>(outside), scale);
        return false;
    }
    return true;
}

void Clear(MMSurface& surface, int32_t scale) {
    surface.FillBox(Scaled(kPane, scale), MMColor::MMColorFromRGB(255, 255, 255));
}

void Pane(benchmark::State& state, int32_t scale, bool cold) {
    MMSurface& surface = gTargets->Of(scale);
    int32_t fonts = 0;
    DrawPane(gTargets->fPane, surface, scale, false); // the cached fonts made once
    for (auto _ : state) fonts = DrawPane(gTargets->fPane, surface, scale, cold);
    state.counters["fonts"] = fonts;
    state.counters["chars"] = Characters(gTargets->fPane);
}

// One font of the pane's sizes at the scale, made and selected (its metrics
// read), as a frame does for each font it makes.
void Font(benchmark::State& state, int32_t scale) {
    MMSurface& surface = gTargets->Of(scale);
    int32_t height = 12 * scale;
    for (auto _ : state) {
        plat::FontDescription description;
        description.face = "DejaVu Sans";
        description.characterHeight = height;
        std::unique_ptr<MMSystemFont> font = MMSystemFont::MMSystemFontFromHandle(std::make_unique<plat::Font>(description));
        surface.SetFont(font.get());
        benchmark::DoNotOptimize(surface.FontAscent());
        surface.ReleaseFont();
        height = height >= 34 * scale ? 12 * scale : height + 1; // sizes the pane uses, never the same twice running
    }
}

bool Ready() {
    for (const int32_t scale : {1, kPrintScale}) {
        MMSurface& surface = gTargets->Of(scale);
        Clear(surface, scale);
        const int32_t made = DrawPane(gTargets->fPane, surface, scale, true);
        if (made == 0 || !InkWhereTheBoxesMap(surface, scale)) return false;
    }
    const int32_t characters = Characters(gTargets->fPane);
    if (characters < 550 || characters > 700) {
        std::fprintf(stderr, "bench_text: the pane holds %d characters, not about 600\n", characters);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    plat::GuiSession gui;
    {
        Targets targets;
        targets.fScreen = MMMakeOffscreenSurface(32, kPane, MMPalette256{});
        targets.fPrint = MMMakeOffscreenSurface(32, Scaled(kPane, kPrintScale), MMPalette256{});
        if (!targets.fScreen.IsSet() || !targets.fPrint.IsSet()) {
            std::fprintf(stderr, "bench_text: no surfaces\n");
            return 1;
        }
        targets.fPane = MakePane(*targets.fScreen);
        gTargets = &targets;
        if (!Ready()) return 1;
        benchmark::RegisterBenchmark("Pane/screen/cached", Pane, 1, false);
        benchmark::RegisterBenchmark("Pane/screen/cold", Pane, 1, true);
        benchmark::RegisterBenchmark("Pane/print300/cached", Pane, kPrintScale, false);
        benchmark::RegisterBenchmark("Pane/print300/cold", Pane, kPrintScale, true);
        benchmark::RegisterBenchmark("Font/screen/make", Font, 1);
        benchmark::RegisterBenchmark("Font/print300/make", Font, kPrintScale);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        gTargets = nullptr;
    }
    return 0;
}
