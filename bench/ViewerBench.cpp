// bench_viewer: the e-mail viewer showing a received card.
//
// A five-page edition Tavik greeting card of the Tavik disc's kind table
// (each page with clip art, an 800 x 600 photo and a laid-out text) is
// written by edition Tavik's viewer-file writer into memory, then:
//   Viewer/ReadAndDrawFirstPage  the viewer file read by a new document and
//       its first page drawn into the window's page area (367 x 336, 32
//       bits), as the viewer does when it opens a file;
//   Viewer/DrawPhotoDirectly     the yardstick: the page's photo alone, an
//       800 x 600 24-bit picture, stretched by the platform's drawing context
//       onto the page's place in the same area;
//   Viewer/ProgramToFirstPage    the whole road a receiver takes: the card
//       packed into NAME.run with the built starter and viewer, run
//       offscreen in a home of its own, timed from its start until the
//       viewer's log says it read the file and drew the first page (goal:
//       under a second); the viewer is then ended.
// Before timing, the viewer must read the file with its five pages and draw
// ink on the first. The console output ends with the ratio of the first to
// the second and the program's time against its goal.
#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "platform/FontList.h"
#include "platform/Gui.h"
#include "tavik/mail/MakeEmailFile.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/ViewerFileWriter.h"
#include "tavik/tests/TavikDiscFixture.h"
#include "tavik/text/FontList.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerPalette.h"
#include "zibs/mail/EmailPackerTools.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPages = 5;
constexpr int32_t kCardKind = 5;
constexpr int32_t kAreaWidth = 367;
constexpr int32_t kAreaHeight = 336;
constexpr int32_t kPhotoWidth = 800;
constexpr int32_t kPhotoHeight = 600;
constexpr uint32_t kAreaColour = 0x123456u;
constexpr zibs::ViewerScreenBoxes kScreen{zibs::Box(0, 0, 240, 310), zibs::Box(0, 0, 310, 240)};
// The viewer's black in its palette.
constexpr uint8_t kTextColour = 10;

struct Setup {
    std::vector<uint8_t> fFile;
    std::vector<uint8_t> fPhoto; // 24-bit rows, top first, padded to 4 bytes
    std::string fRoot;
    std::string fProgram;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// An 800 x 600 BMP file of gradients (a photo that does not pack to nothing).
void WritePhoto(const std::string& path, std::vector<uint8_t>& rows) {
    const int32_t rowBytes = (kPhotoWidth * 3 + 3) / 4 * 4;
    rows.assign(static_cast<size_t>(rowBytes) * kPhotoHeight, 0);
    for (int32_t y = 0; y < kPhotoHeight; ++y) {
        for (int32_t x = 0; x < kPhotoWidth; ++x) {
            uint8_t* p = &rows[static_cast<size_t>(y) * rowBytes + 3 * static_cast<size_t>(x)];
            p[0] = static_cast<uint8_t>(x * 255 / kPhotoWidth);
            p[1] = static_cast<uint8_t>(y * 255 / kPhotoHeight);
            p[2] = static_cast<uint8_t>((x + y) % 256);
        }
    }
    std::vector<uint8_t> b{'B', 'M'};
    const auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(54 + static_cast<uint32_t>(rows.size()), 4);
    put(0, 4);
    put(54, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(kPhotoWidth), static_cast<uint32_t>(kPhotoHeight)}) put(v, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    // A BMP file holds its rows bottom first.
    for (int32_t y = kPhotoHeight - 1; y >= 0; --y) {
        const auto row = rows.begin() + static_cast<ptrdiff_t>(y) * rowBytes;
        b.insert(b.end(), row, row + rowBytes);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the file into a new document and draws its first page; the page
// area's pixels that are not the area's colour.
int32_t ReadAndDraw(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& area) {
    std::vector<uint8_t> copy = bytes;
    UUMemory stream(copy.data(), static_cast<int32_t>(copy.size()));
    viewer::EmailDocument document;
    if (!viewer::ReadEmailFile(document, stream) || document.PageCount() != kPages) return -1;
    std::fill(area.begin(), area.end(), kAreaColour);
    auto dc = plat::DrawContext::ForPixels(plat::PixelImage{area.data(), kAreaWidth, kAreaHeight, kAreaWidth * 4, 32});
    if (dc == nullptr) return -1;
    document.PaintCurrentPage(*dc, zibs::Box(0, 0, kAreaWidth, kAreaHeight), 0);
    dc.reset();
    int32_t ink = 0;
    for (uint32_t p : area) ink += (p & 0xFFFFFFu) != kAreaColour ? 1 : 0;
    return ink;
}

void ReadAndDrawFirstPage(benchmark::State& state) {
    const Setup& s = TheSetup();
    std::vector<uint32_t> area(static_cast<size_t>(kAreaWidth) * kAreaHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadAndDraw(s.fFile, area));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.fFile.size()));
}

void DrawPhotoDirectly(benchmark::State& state) {
    Setup& s = TheSetup();
    std::vector<uint32_t> area(static_cast<size_t>(kAreaWidth) * kAreaHeight, kAreaColour);
    auto dc = plat::DrawContext::ForPixels(plat::PixelImage{area.data(), kAreaWidth, kAreaHeight, kAreaWidth * 4, 32});
    const int32_t rowBytes = (kPhotoWidth * 3 + 3) / 4 * 4;
    const plat::PixelImage photo{s.fPhoto.data(), kPhotoWidth, kPhotoHeight, rowBytes, 24};
    for (auto _ : state) {
        dc->StretchPixels(photo, nullptr, plat::Box{0, 0, kPhotoWidth, kPhotoHeight}, plat::Box{63, 13, 303, 323});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.fPhoto.size()));
}

// One run of the e-mail program: seconds from its start to the viewer's log
// line; negative when the line never came.
double RunProgramOnce(const Setup& s) {
    const std::string run = s.fRoot + "run/";
    const std::string log = s.fRoot + "viewer.log";
    fs::remove(log);
    const std::string command = "env HOME='" + s.fRoot + "home' XDG_RUNTIME_DIR='" + s.fRoot + "runtime' TMPDIR='" +
                                run + "' PC_DIALOG_SCRIPT='" + s.fRoot + "agree' PC_VIEWER_LOG='" + log +
                                "' QT_QPA_PLATFORM=offscreen '" + s.fProgram + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t program = -1;
    if (posix_spawn(&program, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    std::string line;
    double seconds = -1;
    // A watchdog only: the loop ends when the log line is there.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        line = ReadText(log);
        if (line.find('\n') != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        if (waitpid(program, nullptr, WNOHANG) == program) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const size_t at = line.find(" pid ");
    if (at != std::string::npos) kill(std::atoi(line.c_str() + at + 5), SIGTERM);
    waitpid(program, nullptr, 0);
    return line.rfind("opened ", 0) == 0 ? seconds : -1;
}

void ProgramToFirstPage(benchmark::State& state) {
    const Setup& s = TheSetup();
    for (auto _ : state) {
        const double seconds = RunProgramOnce(s);
        if (seconds < 0) {
            state.SkipWithError("the viewer did not open the card");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// The console output, then the ratio (of processor times) and the goal.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, or the medians of repetitions.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                fTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
                fCpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
                fUnits[run.run_name.function_name] = run.time_unit;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto read = fTimes.find("Viewer/ReadAndDrawFirstPage");
        const auto photo = fTimes.find("Viewer/DrawPhotoDirectly");
        if (read != fTimes.end() && photo != fTimes.end() && fCpu[photo->first] > 0 &&
            fUnits[read->first] == fUnits[photo->first]) {
            std::printf("\nReadAndDrawFirstPage / DrawPhotoDirectly = %.2f\n", fCpu[read->first] / fCpu[photo->first]);
        }
        const auto program = fTimes.find("Viewer/ProgramToFirstPage");
        if (program != fTimes.end()) {
            std::printf("ProgramToFirstPage = %.0f ms (goal: under 1000 ms)\n", program->second);
        }
    }

private:
    std::map<std::string, double> fTimes;
    std::map<std::string, double> fCpu;
    std::map<std::string, benchmark::TimeUnit> fUnits;
};

bool MakeCard(Setup& s, tavik::FontList& fonts, const std::string& face) {
    const std::string photo = s.fRoot + "photo.bmp";
    WritePhoto(photo, s.fPhoto);
    tavik::Project project;
    project.SetProjectKind(kCardKind);
    if (project.PaneCount() <= 0) return false;
    while (project.PaneCount() < kPages) {
        auto pane = std::make_unique<tavik::Pane>();
        pane->SetCentre(project.PaneAt(0)->PageCentre());
        pane->SetSize(project.PaneAt(0)->PageSize());
        project.AppendPane(std::move(pane));
    }
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        tavik::Pane& pane = *project.PaneAt(i);
        pane.SetClipArt(tavik::Pane::kClipArtSlot, 1 + i % 3, true);
        if (!pane.SetPhotoFromFile(tavik::Pane::kPhotoSlot, photo, true)) return false;
        const std::string text = "Happy birthday, page " + std::to_string(i + 1);
        if (!tavik::PutLaidOutText(fonts, face, pane, tavik::Pane::kFirstTextSlot, text.c_str(), kTextColour)) {
            return false;
        }
    }
    FSGrowableMemory memory(64 * 1024, 256 * 1024);
    if (!tavik::WriteViewerFile(project, memory, kScreen)) return false;
    const auto* data = static_cast<const uint8_t*>(memory.Data());
    s.fFile.assign(data, data + memory.Size());

    // The e-mail program, packed with the built starter and viewer.
    for (const char* sub : {"program", "tmp", "run", "home", "runtime"}) fs::create_directories(s.fRoot + sub);
    fs::permissions(s.fRoot + "runtime", fs::perms::owner_all);
    fs::copy_file(PC_EMAIL_STARTER, s.fRoot + "program/" + zibs::kEmailStarterName);
    fs::copy_file(PC_VIEWER_PROGRAM, s.fRoot + "program/" + zibs::kEmailViewerName);
    std::ofstream(s.fRoot + "agree") << "dialog I Agree\n";
    s.fProgram = s.fRoot + "Card.run";
    zibs::PlatformZipLibrary zip;
    zibs::PlatformSelfExtractorBuilder builder;
    return tavik::MakeEmailFileAs(project, kScreen, s.fProgram,
                                  zibs::EmailFilePlaces{s.fRoot + "program/", s.fRoot + "tmp/"}, zip, builder);
}

} // namespace

int main(int argc, char** argv) {
    plat::GuiSession session;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Setup& s = TheSetup();
    char root[] = "/tmp/bench-viewer-XXXXXX";
    if (mkdtemp(root) == nullptr) return 1;
    s.fRoot = std::string(root) + "/";

    std::unique_ptr<tavik::VectorFile> vectors;
    std::string problem;
    if (!tavik::OpenTavikDisc(vectors, &problem)) {
        std::fprintf(stderr, "bench_viewer: %s\n", problem.c_str());
        return 1;
    }
    tavik::ColouredPageQueries queries(tavik::PageQueries(), viewer::ViewerColorTable());
    tavik::SetPageAssetQueries(&queries);
    std::string face;
    for (const plat::FontFamily& family : plat::FontFamilies()) {
        if (family.scalable) {
            face = family.face;
            break;
        }
    }
    tavik::FontList fonts;
    fonts.SetInstalledFaces({face});
    fonts.ChooseDefaultFace(face.c_str());
    tavik::FontList::SetApplicationList(&fonts);
    viewer::EmailDocument::SetDamagedFileReport([] { std::fprintf(stderr, "bench_viewer: the file is damaged\n"); });

    int status = 0;
    std::vector<uint32_t> area(static_cast<size_t>(kAreaWidth) * kAreaHeight);
    if (!MakeCard(s, fonts, face)) {
        std::fprintf(stderr, "bench_viewer: the card or its e-mail program cannot be made\n");
        status = 1;
    } else if (const int32_t ink = ReadAndDraw(s.fFile, area); ink < 1000) {
        std::fprintf(stderr, "bench_viewer: the viewer does not show the card (%d pixels of ink)\n", ink);
        status = 1;
    } else {
        std::printf("bench_viewer: a card of %d pages, %zu bytes of viewer file, %ju bytes of e-mail program\n",
                    kPages, s.fFile.size(), static_cast<uintmax_t>(fs::file_size(s.fProgram)));
        benchmark::RegisterBenchmark("Viewer/ReadAndDrawFirstPage", ReadAndDrawFirstPage)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Viewer/DrawPhotoDirectly", DrawPhotoDirectly)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Viewer/ProgramToFirstPage", ProgramToFirstPage)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    tavik::FontList::SetApplicationList(nullptr);
    viewer::EmailDocument::SetDamagedFileReport(nullptr);
    tavik::CloseTavikDisc();
    std::error_code error;
    fs::remove_all(s.fRoot, error);
    return status;
}
