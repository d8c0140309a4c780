// Fuzz target: edition Zibs' project file.
//
// The input is read as a whole project file into a project that holds one
// page of its own: a refused file must leave that project exactly as it was
// (its bytes written before and after compare equal). A file that reads
// writes a project file that reads again and writes the very same bytes,
// and, when it has at most 21 pages, a viewer file (refused beyond that).
// The packet makers of the pages and every asset kind are registered; the
// layout lists are empty, so kinds resolve to nothing. The sanitizers see
// any byte read or written out of bounds; a huge stored count must end at
// the first stream error rather than loop.
//
// Seeds (corpus/zibs-project-file/): written by the test
// zibs_ProjectFileTest when PC_ZIBS_PROJECT_FILE_SEEDS names a folder:
// filled projects of every test kind, hand-made headers ("II" and "MM", a
// project header without the background flag), and damaged files (bad
// mark, header text and format, lengths beyond their parents, huge and
// negative counts, unknown codes, cuts).

#include "foundation/UUMemory.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ProjectFile.h"
#include "zibs/pages/ViewerFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "project file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

std::vector<uint8_t> Written(zibs::Project& project) {
    FSGrowableMemory memory(1024, 4096);
    Check(zibs::WriteProjectFile(project, memory), "a project writes");
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

bool Load(zibs::Project& project, std::vector<uint8_t>& bytes) {
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    return zibs::LoadProjectFile(project, stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    static const bool registered = [] {
        zibs::RegisterAssetPacketMakers();
        return true;
    }();
    (void)registered;
    static zibs::LayoutList layouts;
    static zibs::LayoutRecordList records;

    zibs::Project project(layouts, records);
    auto own = std::make_unique<zibs::Pane>();
    own->SetPageBox(zibs::Box(0, 0, 300, 200));
    project.AppendPane(std::move(own));
    const std::vector<uint8_t> before = Written(project);

    std::vector<uint8_t> bytes(data, data + size);
    if (!Load(project, bytes)) {
        Check(Written(project) == before, "a refused file leaves the project");
        return 0;
    }
    std::vector<uint8_t> first = Written(project);
    zibs::Project again(layouts, records);
    Check(Load(again, first), "what was written reads again");
    Check(Written(again) == first, "a second round writes the same bytes");

    FSGrowableMemory viewer(1024, 4096);
    const bool wrote = zibs::WriteViewerFile(project, viewer, zibs::ViewerScreenBoxes{});
    Check(wrote == (project.PaneCount() <= zibs::kViewerMostPages), "the viewer file takes at most 21 pages");
    if (!wrote) Check(viewer.Size() == 0, "a refused viewer file writes nothing");
    return 0;
}
