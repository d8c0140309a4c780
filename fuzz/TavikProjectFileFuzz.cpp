// Fuzz target: edition Tavik's project file.
//
// The input is read as a whole project file into a project that holds one
// page of its own: a refused file must leave that project exactly as it was
// (its bytes written before and after compare equal). A file that reads has
// pages whose links name another page of the list, each page answers
// whether it is blank (following links ends), and it writes a project file
// that reads again and writes the very same bytes. The packet makers of the
// page and every asset kind are registered; no kind table is loaded, so
// kinds answer the table's defaults. The sanitizers see any byte read or
// written out of bounds; a huge stored count must end at the first stream
// error rather than loop.
//
// Seeds (corpus/tavik-project-file/): written by the test
// tavik_lib_TavikProjectFileTest when PC_TAVIK_PROJECT_FILE_SEEDS names a
// folder: filled projects of sample kinds, hand-made files ("II" and "MM",
// pages linked to each other), and damaged files (bad mark, header text and
// format, lengths beyond their parents, huge and negative counts, links
// outside the pages or to the page itself, unknown codes, cuts).

#include "foundation/UUMemory.h"
#include "platform/FontList.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/ProjectFile.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/text/FontList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "project file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

const std::string& InstalledFace() {
    static const std::string face = [] {
        for (const plat::FontFamily& family : plat::FontFamilies()) {
            if (family.scalable) return family.face;
        }
        return std::string("Sans");
    }();
    return face;
}

std::vector<uint8_t> Written(tavik::Project& project) {
    FSGrowableMemory memory(1024, 4096);
    Check(tavik::WriteProjectFile(project, memory), "a project writes");
    const auto* data = static_cast<const uint8_t*>(memory.Data());
    return std::vector<uint8_t>(data, data + memory.Size());
}

bool Load(tavik::Project& project, std::vector<uint8_t>& bytes) {
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    return tavik::LoadProjectFile(project, stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    static const bool registered = [] {
        tavik::CGMAsset::Register();
        tavik::TXTAsset::Register();
        tavik::CalAsset::Register();
        tavik::CalTextAsset::Register();
        tavik::PhotoAsset::Register();
        tavik::Pane::Register();
        return true;
    }();
    (void)registered;
    tavik::FontList list;
    list.SetInstalledFaces({InstalledFace()});
    list.ChooseDefaultFace(InstalledFace().c_str());
    tavik::FontList::SetApplicationList(&list);

    {
        tavik::Project project;
        auto own = std::make_unique<tavik::Pane>();
        own->SetSize(zibs::Pair(300, 200));
        project.AppendPane(std::move(own));
        const std::vector<uint8_t> before = Written(project);

        std::vector<uint8_t> bytes(data, data + size); // exact size: a read past it is caught
        if (!Load(project, bytes)) {
            Check(Written(project) == before, "a refused file leaves the project");
        } else {
            for (int32_t i = 0; i < project.PaneCount(); ++i) {
                const tavik::Pane& pane = *project.PaneAt(i);
                Check(pane.Owner() == &project, "a page read belongs to the project");
                Check(pane.Link() >= -1 && pane.Link() < project.PaneCount() && pane.Link() != i,
                      "a link names another page");
                (void)pane.IsBlank();
            }
            std::vector<uint8_t> first = Written(project);
            tavik::Project again;
            Check(Load(again, first), "what was written reads again");
            Check(Written(again) == first, "a second round writes the same bytes");
        }
    }
    tavik::FontList::SetApplicationList(nullptr);
    return 0;
}
