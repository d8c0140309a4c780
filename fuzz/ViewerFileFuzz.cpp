// Fuzz target: the e-mail viewer's file, which arrives by e-mail from a
// stranger. The bytes are read as a viewer file from memory (either
// edition's form). A refused file must leave the document empty (no pages,
// no title, no file). A file that reads has at most 21 pages, each page's
// content page is found without running away, and every page is shown (its
// cached 8-bit picture made and copied into a small window) and printed into
// a small 32-bit image, reading its stored pictures and clip art from the
// same bytes. The sanitizers see any byte read outside the input or any
// allocation the file's numbers would drive beyond their caps.
//
// Seeds (corpus/viewer-file/) are written by the test
// EmailDocumentTest.WritesFuzzSeeds into the folder named by
// PC_VIEWER_FILE_SEEDS (viewer/tests/ViewerFileFixture.h: files of both
// editions put together from their layouts, and the same files damaged).

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "viewer/EmailDocument.h"
#include "zibs/CentredBoxMapping.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "viewer file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    viewer::EmailDocument::SetDamagedFileReport([] {});
    std::vector<uint8_t> bytes(data, data + size);
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    viewer::EmailDocument document;
    if (!viewer::ReadEmailFile(document, stream)) {
        Check(document.PageCount() == 0 && document.File() == nullptr && document.TitleHeader() == nullptr,
              "a refused file leaves the document empty");
        return 0;
    }
    Check(document.PageCount() <= viewer::kMostPages, "at most 21 pages");
    std::vector<uint32_t> window(160 * 160, 0);
    std::vector<uint32_t> paper(160 * 160, 0);
    plat::PixelImage windowImage{window.data(), 160, 160, 640, 32};
    plat::PixelImage paperImage{paper.data(), 160, 160, 640, 32};
    auto windowDC = plat::DrawContext::ForPixels(windowImage);
    auto paperDC = plat::DrawContext::ForPixels(paperImage);
    if (windowDC == nullptr || paperDC == nullptr) return 0;
    for (int16_t i = 0; i < document.PageCount(); ++i) {
        viewer::ViewerPane& page = *document.PageAt(i);
        Check(page.Index() == i, "a page knows its place");
        Check(page.fLink == -1 || page.ContentPage() != nullptr, "links end at a page");
        page.IsBlank();
        document.fCurrentPage = i;
        document.PaintCurrentPage(*windowDC, zibs::Box(0, 0, 160, 160), 0);
        zibs::CentredBoxMapping mapping;
        const zibs::Box source = document.fPageBox;
        if (source.Width() > 0 && source.Height() > 0) {
            mapping.SetSourceBox(source);
            mapping.SetDestinationBox(zibs::Box(0, 0, 160, 160));
            viewer::DrawPageCell(page, *paperDC, mapping, i);
        }
    }
    return 0;
}
