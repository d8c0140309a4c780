// Speed of edition Zibs' page texts and calendars: a letter page's three
// texts (a bold headline and two paragraphs in two faces, 14 lines in all,
// laid out as the rich-text control broke them) drawn by the text asset's
// line drawer (`TextLineDrawer::DrawLines`, zibs/pages/TXTAsset.h), and a
// month grid (February 2026 with the disc's calendar names) laid out and
// drawn by `CalendarPrinter` (zibs/pages/CalAsset.h: the calendar engine's
// walk, fitting its two fonts, the lines and texts), each at screen size
// (50 dots per inch) and at 300 dots per inch; beside them the same output
// drawn directly by the platform's painter: for the texts each line's
// characters with one font made before timing at the line's start, for the
// calendar the engine's lines and texts recorded once and replayed with the
// fitted fonts made before timing. The difference is what the line
// drawer's measuring and per-character fonts, and the calendar's layout and
// font fitting, cost over the painting.
//
// Goal: each drawing at most 1.5 times the direct drawing at both sizes.
//
// Before anything is timed both ways draw into their own surface and must
// ink about the same number of pixels (within a tenth); the program stops
// with a message and a non-zero status otherwise. One thread.

#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "framework/CalendarDrawingEngine.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/text/FontList.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const zibs::Box kPage(0, 0, 8500, 11000);

[[noreturn]] void Stop(const char* why) {
    std::fprintf(stderr, "bench_zibs_text: %s\n", why);
    std::exit(1);
}

// One text of the page: its box on the page, its words, style and lines
// (as the control broke them in its 72-pixels-an-inch editor box).
struct PageText {
    zibs::TXTAsset asset;
    std::unique_ptr<zibs::TSMStyledText> text;
    LineFixins lines;
    std::string face;
    int16_t size = 0;
    bool bold = false;
    MMColor colour;
};

// Breaks the words into lines no wider than the editor box, measured with
// the style's font at 72 pixels an inch.
void Layout(PageText& t, const zibs::Box& box, const std::string& words) {
    t.asset.SetBox(box);
    const zibs::Box editor(0, 0, box.Width() * 72 / 1000, box.Height() * 72 / 1000);
    t.asset.SetTextBox(editor);
    plat::FontDescription d;
    d.face = t.face;
    d.characterHeight = t.size;
    d.weight = t.bold ? 700 : 400;
    plat::Font font(d);
    const plat::TextMetrics m = font.Metrics();
    std::string text;
    int32_t lineStart = 0;
    int32_t y = 0;
    size_t at = 0;
    auto endLine = [&](int32_t end) {
        t.lines.fLines.PushBack(LineFixins::LineInfo{lineStart, end, UUPoint(0, y), static_cast<int16_t>(editor.Width()),
                                                     static_cast<int16_t>(m.ascent), static_cast<int16_t>(m.descent), 0});
        y += m.ascent + m.descent;
        lineStart = end;
    };
    while (at < words.size()) {
        size_t next = words.find(' ', at);
        if (next == std::string::npos) next = words.size();
        const std::string word = words.substr(at, next - at);
        const std::string tried = text.substr(static_cast<size_t>(lineStart)) + word;
        if (font.TextWidth(tried) > editor.Width() && static_cast<int32_t>(text.size()) > lineStart) {
            endLine(static_cast<int32_t>(text.size()));
        }
        text += word;
        if (next < words.size()) text += ' ';
        at = next + 1;
    }
    endLine(static_cast<int32_t>(text.size()));
    const zibs::StyleInformation style(t.colour, t.face.c_str(), t.size, zibs::StyleInformation::kLeft, false, false,
                                       t.bold);
    t.text = zibs::TSMStyledText::Create(text.c_str(), &style, static_cast<uint32_t>(text.size() + 2), 32, 0xFFFFFFFEu);
    if (t.text == nullptr) Stop("a styled text could not be made");
}

// A drawing target of the page at a resolution.
struct Target {
    explicit Target(int32_t dpi)
        : box(0, 0, kPage.Width() * dpi / 1000, kPage.Height() * dpi / 1000),
          surface(MMMakeOffscreenSurface(32, UUBox(box.fLeft, box.fTop, box.fRight, box.fBottom), MMPalette256{})) {
        if (!surface.IsSet()) Stop("no surface");
        mapping.SetSourceBox(kPage);
        mapping.SetDestinationBox(box);
    }
    void Clear() { surface->FillBox(surface->Bounds(), MMColor::MMColorFromRGB(255, 255, 255)); }
    int64_t Ink() {
        MMBitmap b;
        if (!surface->GetBitmap(b)) return 0;
        int64_t n = 0;
        for (int32_t y = b.fBounds.fTop; y < b.fBounds.fBottom; ++y)
            for (int32_t x = b.fBounds.fLeft; x < b.fBounds.fRight; ++x)
                if (b.PixelAddress(x, y)[1] < 160) ++n;
        return n;
    }
    zibs::Box box;
    UUOwned<WinMMOffscreenSurface> surface;
    zibs::CentredBoxMapping mapping;
};

struct Page {
    Page() {
        if (!plat::SetActiveCodePage(plat::kCodePageWestern)) Stop("no code page");
        const char* words =
            "Come and celebrate with us on the first Saturday of the month, when the garden is in bloom and the "
            "evenings are long. There will be music, lemonade and cake for everyone, and a table of games for the "
            "children. Bring a friend and a blanket to sit on.";
        for (int i = 0; i < 3; ++i) texts.push_back(std::make_unique<PageText>());
        texts[0]->face = "DejaVu Serif";
        texts[0]->size = 36;
        texts[0]->bold = true;
        texts[0]->colour = MMColor::MMColorFromRGB(0, 0, 160);
        Layout(*texts[0], zibs::Box(500, 500, 8000, 2000), "Summer Garden Party");
        texts[1]->face = "DejaVu Sans";
        texts[1]->size = 14;
        texts[1]->colour = MMColor::MMColorFromRGB(0, 0, 0);
        Layout(*texts[1], zibs::Box(500, 2200, 8000, 5000), words);
        texts[2]->face = "DejaVu Serif";
        texts[2]->size = 12;
        texts[2]->colour = MMColor::MMColorFromRGB(80, 0, 0);
        Layout(*texts[2], zibs::Box(500, 9500, 8000, 10500), "Saturday, 6 June, from four o'clock. Please reply by 30 May.");
    }
    std::vector<std::unique_ptr<PageText>> texts;
};

Page& ThePage() {
    static Page page;
    return page;
}

// --- texts ------------------------------------------------------------------------------

void DrawTextsByTheAsset(Target& target) {
    MMSurfaceUse use(*target.surface);
    for (auto& each : ThePage().texts) {
        PageText& t = *each;
        zibs::TextLineDrawer drawer(t.asset, *t.text, t.lines);
        bool overflow = false;
        drawer.DrawLines(*target.surface->DC(), target.mapping, t.asset.Box(), &overflow);
    }
}

// Each line's start and bytes with its font, found once.
struct DirectLines {
    struct Line {
        plat::Point start;
        std::string bytes;
        size_t font;
        plat::ColourValue colour;
    };
    DirectLines(Target& target) {
        for (auto& each : ThePage().texts) {
        PageText& t = *each;
            zibs::CentredBoxMapping toPage;
            toPage.SetSourceBox(t.asset.TextBox());
            toPage.SetDestinationBox(t.asset.Box());
            plat::FontDescription d;
            d.face = t.face;
            d.characterHeight = target.mapping.ScaleVertical(t.asset.PointSizeToPage(t.size));
            d.weight = t.bold ? 700 : 400;
            fonts.push_back(std::make_unique<plat::Font>(d));
            for (auto it = t.lines.fLines.Begin(); it != t.lines.fLines.End(); ++it) {
                const LineFixins::LineInfo& line = *it.Value();
                const zibs::Pair inPage = toPage.MapPoint(t.asset.TextBox().fLeft,
                                                          t.asset.TextBox().fTop + line.fPosition.fY + line.fAscent);
                const zibs::Pair at = target.mapping.MapPoint(inPage.fX, inPage.fY);
                std::string bytes(t.text->Text() + line.fFirst, static_cast<size_t>(line.fEnd - line.fFirst));
                while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
                lines.push_back(Line{plat::Point{at.fX, at.fY}, bytes, fonts.size() - 1, t.colour.ColorRef()});
            }
        }
    }
    void Draw(Target& target) {
        MMSurfaceUse use(*target.surface);
        plat::DrawContext& dc = *target.surface->DC();
        for (const Line& line : lines) {
            dc.SetTextColour(line.colour);
            const plat::Font* old = dc.SelectFont(fonts[line.font].get());
            dc.TextOutAt(line.start, line.bytes);
            dc.SelectFont(old);
        }
    }
    std::vector<std::unique_ptr<plat::Font>> fonts;
    std::vector<Line> lines;
};

// --- calendar -----------------------------------------------------------------------------

struct CalendarSetup {
    CalendarSetup() {
        const std::string zibs = std::string(PC_DISC_FOLDER) + "/Zibs/";
        loader = zibs::ScriptLoader::Open(UUDirectory(zibs.c_str()), "Sample.mms");
        if (loader == nullptr) Stop("cannot open Zibs/Sample.mms (build the target disc-zibs-II)");
        zibs::TheCalendarNames().Load(zibs::MakeLeafID(0, zibs::kCalendarNamesLeaf));
        if (std::string(zibs::TheCalendarNames().MonthName(2)).empty()) Stop("no calendar names on the disc");
        font.SetFace("DejaVu Sans");
    }
    std::unique_ptr<zibs::ScriptLoader> loader;
    zibs::FontDescription font;
};

CalendarSetup& TheCalendar() {
    static CalendarSetup setup;
    return setup;
}

zibs::Box CalendarBox(Target& target) {
    zibs::Box box(500, 5800, 8000, 10500);
    target.mapping.MapBoxes(&box, &box, 1);
    return box;
}

zibs::CalendarPrinter MakePrinter(Target& target) {
    const int32_t daySize = target.mapping.ScaleVertical(24 * 1000 / 72);
    const int32_t weekdaySize = target.mapping.ScaleVertical(12 * 1000 / 72);
    return zibs::CalendarPrinter(CalendarBox(target), 2, 2026, daySize, weekdaySize, TheCalendar().font,
                                 MMRGB::MMRGBFromValues(0, 0, 0), 1, &zibs::TheCalendarNames());
}

void DrawCalendarByThePrinter(Target& target) {
    zibs::CalendarPrinter printer = MakePrinter(target);
    printer.Print(*target.surface);
}

// The engine's calls recorded once, replayed with fonts made before timing.
class DirectCalendar : public CalendarDrawingClient {
public:
    explicit DirectCalendar(Target& target) {
        zibs::CalendarPrinter printer = MakePrinter(target);
        printer.Print(*target.surface); // the fitted heights
        fDayFont = zibs::MakeScreenFont(static_cast<int16_t>(printer.DayFontHeight()), &TheCalendar().font);
        fWeekdayFont = zibs::MakeScreenFont(static_cast<int16_t>(printer.WeekdayFontHeight()), &TheCalendar().font);
        if (fDayFont == nullptr || fWeekdayFont == nullptr) Stop("no calendar fonts");
        CalendarDrawingEngine engine;
        engine.UseMonthRule(&zibs::TheCalendarNames());
        engine.SetBox(CalendarBox(target));
        engine.SetMonthYear(2, 2026);
        engine.Draw(*this);
    }
    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        fLines.push_back({x1, y1, x2, y2});
        return true;
    }
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override {
        if (text != nullptr && text[0] != '\0') fTexts.push_back(Text{kind, box, text, 0, 0});
        return true;
    }
    // Places every text as the printer does, once.
    void Place(Target& target) {
        MMSurface& s = *target.surface;
        for (Text& t : fTexts) {
            s.SetFont(t.kind == kWeekdayName ? fWeekdayFont.get() : fDayFont.get());
            const int32_t cap = s.FontCapHeight();
            const int32_t width = t.box.fRight - t.box.fLeft;
            if (t.kind == kWeekdayName) {
                const UUBox ink = s.TextInkBox(t.text.c_str());
                t.x = t.box.fLeft + (width - (ink.fRight - ink.fLeft)) / 2;
                t.y = t.box.fTop + (t.box.fBottom - t.box.fTop + cap) / 2;
            } else {
                const int32_t pad = width / 10 > 1 ? width / 10 : 1;
                t.x = t.box.fLeft + pad;
                t.y = t.box.fTop + cap + pad;
            }
            s.ReleaseFont();
        }
    }
    void Draw(Target& target) {
        MMSurface& s = *target.surface;
        for (const auto& l : fLines) s.DrawLine(l[0], l[1], l[2], l[3], MMColor::MMColorFromRGB(0, 0, 0), 1);
        for (const Text& t : fTexts) {
            s.SetFont(t.kind == kWeekdayName ? fWeekdayFont.get() : fDayFont.get());
            s.MoveTo(t.x, t.y);
            s.DrawText(MMColor::MMColorFromRGB(0, 0, 0), t.text.c_str());
            s.ReleaseFont();
        }
    }

private:
    struct Text {
        int32_t kind;
        UUBox box;
        std::string text;
        int32_t x;
        int32_t y;
    };
    std::unique_ptr<MMSystemFont> fDayFont;
    std::unique_ptr<MMSystemFont> fWeekdayFont;
    std::vector<std::array<int32_t, 4>> fLines;
    std::vector<Text> fTexts;
};

// --- the check and the benchmarks ---------------------------------------------------------

void CheckSameInk(int64_t ours, int64_t direct, const char* what) {
    if (ours == 0 || direct == 0 || std::llabs(ours - direct) * 10 > direct) {
        std::fprintf(stderr, "bench_zibs_text: %s inks %lld pixels, the direct drawing %lld\n", what,
                     static_cast<long long>(ours), static_cast<long long>(direct));
        std::exit(1);
    }
}

void CheckBothWays() {
    for (int32_t dpi : {50, 300}) {
        Target a(dpi);
        Target b(dpi);
        a.Clear();
        b.Clear();
        DrawTextsByTheAsset(a);
        DirectLines lines(b);
        lines.Draw(b);
        CheckSameInk(a.Ink(), b.Ink(), "the texts");
        a.Clear();
        b.Clear();
        DrawCalendarByThePrinter(a);
        DirectCalendar calendar(b);
        b.Clear();
        calendar.Place(b);
        calendar.Draw(b);
        CheckSameInk(a.Ink(), b.Ink(), "the calendar");
    }
}

void TextsByTheAsset(benchmark::State& state) {
    Target target(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) DrawTextsByTheAsset(target);
}

void TextsDirect(benchmark::State& state) {
    Target target(static_cast<int32_t>(state.range(0)));
    DirectLines lines(target);
    for (auto _ : state) lines.Draw(target);
}

void CalendarByThePrinter(benchmark::State& state) {
    Target target(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) DrawCalendarByThePrinter(target);
}

void CalendarDirect(benchmark::State& state) {
    Target target(static_cast<int32_t>(state.range(0)));
    DirectCalendar calendar(target);
    calendar.Place(target);
    for (auto _ : state) calendar.Draw(target);
}

BENCHMARK(TextsByTheAsset)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextsDirect)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(CalendarByThePrinter)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(CalendarDirect)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ThePage();
    TheCalendar();
    CheckBothWays();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
