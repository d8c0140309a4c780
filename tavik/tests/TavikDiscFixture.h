#pragma once
// What the tests of edition Tavik's pages over the sample disc share: the
// disc's script file opened, its kind and layout tables loaded, its vector
// clip-art file made the global one, and the page packets registered; and
// undone again; a text put on a page laid out. Without GoogleTest, so that
// the benchmarks share it. The disc lies in disc-tavik/ beside the test program's
// folder (the target disc-tavik makes it). Test thread only.

#include "foundation/UUPath.h"
#include "platform/Folders.h"
#include "tavik/KindTable.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/clipart/VectorFile.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/text/StyleRuns.h"
#include "tavik/text/FontList.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

// Opens the disc (vectors keeps the vector file open); false, with what is
// missing in *problem, when a part of it cannot be read.
inline bool OpenTavikDisc(std::unique_ptr<VectorFile>& vectors, std::string* problem = nullptr) {
    const auto fail = [problem](const std::string& what) {
        if (problem != nullptr) *problem = what;
        return false;
    };
    const std::string disc = plat::ProgramFolder() + "../disc-tavik/";
    if (!std::filesystem::exists(disc + "GVT.MMS")) return fail("no " + disc + "GVT.MMS: build the target disc-tavik first");
    UUDirectory folder;
    if (!folder.Set(disc.c_str()) || !MMScriptLoader::Open(folder, "GVT.MMS")) return fail("GVT.MMS does not open");
    if (TheKindTable().Load(kKindTableEntry) != KindTable::LoadResult::kLoaded) return fail("no kind table");
    if (!TheLayoutTable().Load(kLayoutTableEntry)) return fail("no layout table");
    vectors = std::make_unique<VectorFile>(folder, "GRELVEC.VEC");
    if (!vectors->IsOpen()) return fail("GRELVEC.VEC does not open");
    VectorFile::SetGlobal(vectors.get());
    CGMAsset::Register();
    TXTAsset::Register();
    CalAsset::Register();
    CalTextAsset::Register();
    PhotoAsset::Register();
    Pane::Register();
    return true;
}

// The page queries, the global vector file and the script file let go.
inline void CloseTavikDisc() {
    SetPageAssetQueries(nullptr);
    SetAssetPaneQueries(nullptr);
    VectorFile::SetGlobal(nullptr);
    MMScriptLoader::CloseAll();
}

// A text of one run in the face at 24 points in the colour (an index) on the page's slot, laid out
// in two lines of a 200 x 100 text box (the design screen's word wrap lays
// texts out; without it a text draws nothing). False when the page made no
// text asset.
inline bool PutLaidOutText(FontList& fonts, const std::string& face, Pane& pane, int32_t slot, const char* text,
                           uint8_t colour) {
    zibs::FontDescription description;
    description.SetFace(face.c_str());
    description.sizeClass = 2;
    RunStyle style;
    InitRunStyle(style, fonts.FindOrCreate(24, description), colour, kJustifyCentre);
    const auto n = static_cast<int32_t>(std::strlen(text));
    StyleRun* run = NewRun(style, n);
    pane.SetStyledText(slot, text, run, true);
    FreeRuns(run);
    auto* asset = static_cast<TXTAsset*>(pane.FindAssetOfKind(slot, false));
    if (asset == nullptr) return false;
    asset->SetTextBox(zibs::Box(0, 0, 200, 100));
    asset->SetLineList(std::make_unique<std::vector<WrappedLine>>(
        std::vector<WrappedLine>{{0, n / 2, 90, 22, 6, 30}, {n / 2, n, 90, 22, 6, 30}}));
    return true;
}

// The page's answers with a colour table of the caller's in place of the
// running application's (there is none in tests and benchmarks): the
// pictures the assets store for the viewer are 8-bit over the colours the
// pages draw with, and start on index 0, which should be white.
class ColouredPageQueries : public PageAssetQueries {
public:
    ColouredPageQueries(const PageAssetQueries& page, const MMColorEntry* colors) : fPage(page), fColors(colors) {}
    int32_t ProjectKind(const Asset& asset) const override { return fPage.ProjectKind(asset); }
    int32_t UnitsPerInch(const Asset& asset) const override { return fPage.UnitsPerInch(asset); }
    int32_t TextSize(const Asset& asset, int32_t key, int32_t n) const override {
        return fPage.TextSize(asset, key, n);
    }
    bool ShownPictureSize(const Asset& asset, int32_t slot, int16_t& width, int16_t& height) const override {
        return fPage.ShownPictureSize(asset, slot, width, height);
    }
    Asset* FindAssetOfKind(const Pane& pane, int32_t role) const override { return fPage.FindAssetOfKind(pane, role); }
    const MMColorEntry* PaletteColors() const override { return fColors; }

private:
    const PageAssetQueries& fPage;
    const MMColorEntry* fColors;
};

} // namespace tavik
