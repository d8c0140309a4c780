// Edition Tavik's word-wrapped text editor: one character typed into a
// 2,000-character styled paragraph (eight runs in four fonts) and taken back
// with Backspace, each keystroke laying the text out again as typing does
// (StyledEditWordWrapMolecule on a headless top enclosure). The goal is under
// 1 ms a keystroke; the counter "per_keystroke" is the time of one.
// WrapWholeText times the layout alone (WrapAll), which every keystroke runs
// once; the rest of a keystroke is the edit itself.
//
// Before timing, the lines after a typed character must be those a fresh
// layout of the same text gives.

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/text/StyledEditWordWrapMolecule.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLength = 2000;

bool SameLines(const tavik::StyledWordWrapVisual& a, const tavik::StyledWordWrapVisual& b) {
    if (a.RegionCount() != b.RegionCount()) return false;
    for (int32_t r = 0; r < a.RegionCount(); ++r) {
        const auto& x = a.Region(r)->lines;
        const auto& y = b.Region(r)->lines;
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (x[i].start != y[i].start || x[i].end != y[i].end || x[i].width != y[i].width ||
                x[i].ascent != y[i].ascent || x[i].descent != y[i].descent || x[i].height != y[i].height)
                return false;
        }
    }
    return true;
}

void AddRegions(tavik::StyledWordWrapVisual* visual, tavik::StyledEditWordWrapMolecule* molecule) {
    tavik::TextRegion box;
    box.kind = tavik::kRegionFixed;
    box.box = {20, 20, 420, 460};
    tavik::TextRegion column;
    column.kind = tavik::kRegionColumn;
    column.box = {440, 20, 620, 21};
    if (molecule != nullptr) {
        molecule->AddRegion(box);
        molecule->AddRegion(column);
    } else {
        visual->AddRegion(box);
        visual->AddRegion(column);
    }
}

// Which of the two the program times.
enum class Timed { kKeystrokes, kWholeLayout };

void Run(benchmark::State& state, Timed timed) {
    tavik::EngineStage stage;
    tavik::EngineStage::SetCurrent(&stage);
    std::vector<tavik::MMColorEntry> colors(tavik::kColorTableEntries);
    tavik::MMTopEnclosure top(nullptr, nullptr, tavik::MMArtist::Create(tavik::MMShortBox{0, 0, 640, 480}, colors.data(), false));
    tavik::MMSystemFont fonts[] = {{"Sans", 14, false, false, false},
                                   {"Serif", 16, true, false, false},
                                   {"Monospace", 12, false, false, false},
                                   {"Sans", 20, false, true, false}};

    // Words of two to nine letters, a few sentences ending in newlines.
    std::string text;
    for (uint32_t seed = 7; static_cast<int32_t>(text.size()) < kLength;) {
        seed = seed * 1103515245u + 12345u;
        const int letters = 2 + static_cast<int>((seed >> 16) % 8);
        for (int i = 0; i < letters; ++i) text += static_cast<char>('a' + (seed >> (i + 8)) % 26);
        text += (seed >> 24) % 40 == 0 ? '\n' : ' ';
    }
    text.resize(kLength);
    std::vector<tavik::StyleRun> runs(8);
    for (size_t i = 0; i < runs.size(); ++i) {
        tavik::InitRunStyle(runs[i].style, &fonts[i % 4], static_cast<int32_t>(4 + i), tavik::kJustifyLeft);
        runs[i].count = kLength / 8;
        runs[i].previous = i > 0 ? &runs[i - 1] : nullptr;
        runs[i].next = i + 1 < runs.size() ? &runs[i + 1] : nullptr;
    }

    tavik::StyledEditWordWrapMolecule molecule(10, 9, text.c_str(), runs.data(), 4000, 2, 400);
    AddRegions(nullptr, &molecule);
    molecule.AddToEnclosure(&top);
    const int32_t at = 1000; // in the middle of the paragraph, in its fifth run
    molecule.SetSelection(at, at);

    // The check: the lines after a typed character are those of a fresh
    // layout of the same text and runs.
    molecule.InsertCharacter('x');
    {
        const tavik::StyledTextBuffer& buffer = molecule.TextVisual()->Buffer();
        tavik::StyledWordWrapVisual fresh(10, buffer.Text(), buffer.FirstRun(), 4000);
        AddRegions(&fresh, nullptr);
        top.AddVisual(&fresh);
        fresh.RunPendingWrap();
        const bool same = SameLines(*molecule.TextVisual(), fresh);
        top.RemoveVisual(&fresh);
        if (!same || molecule.TextVisual()->Region(0)->lines.size() < 10) {
            state.SkipWithError("the typed character's layout differs from a fresh one");
        }
    }
    molecule.HandleKeyDown(tavik::StyledEditWordWrapMolecule::kKeyBackspace);

    if (timed == Timed::kWholeLayout) {
        for (auto _ : state) molecule.TextVisual()->WrapAll();
    } else {
        for (auto _ : state) {
            molecule.InsertCharacter('x');
            molecule.HandleKeyDown(tavik::StyledEditWordWrapMolecule::kKeyBackspace);
        }
        state.counters["per_keystroke"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    molecule.RemoveFromEnclosure(&top);
    tavik::EngineStage::SetCurrent(nullptr);
}

void TypeOneCharacter(benchmark::State& state) { Run(state, Timed::kKeystrokes); }
void WrapWholeText(benchmark::State& state) { Run(state, Timed::kWholeLayout); }

} // namespace

BENCHMARK(TypeOneCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(WrapWholeText)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
