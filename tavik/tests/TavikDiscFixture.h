#pragma once
// What the tests of edition Tavik's pages over the sample disc share: the
// disc's script file opened, its kind and layout tables loaded, its vector
// clip-art file made the global one, and the page packets registered; and
// undone again; a text put on a page laid out. The disc lies in disc-tavik/ beside the test program's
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
#include "tavik/tests/PageAssetFixture.h"
#include "tavik/text/FontList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

// Opens the disc (vectors keeps the vector file open); a fatal failure when
// a part of it is missing.
inline void OpenTavikDisc(std::unique_ptr<VectorFile>& vectors) {
    const std::string disc = plat::ProgramFolder() + "../disc-tavik/";
    ASSERT_TRUE(std::filesystem::exists(disc + "GVT.MMS")) << "build the target disc-tavik first";
    UUDirectory folder;
    ASSERT_TRUE(folder.Set(disc.c_str()));
    ASSERT_TRUE(MMScriptLoader::Open(folder, "GVT.MMS"));
    ASSERT_EQ(TheKindTable().Load(kKindTableEntry), KindTable::LoadResult::kLoaded);
    ASSERT_TRUE(TheLayoutTable().Load(kLayoutTableEntry));
    vectors = std::make_unique<VectorFile>(folder, "GRELVEC.VEC");
    ASSERT_TRUE(vectors->IsOpen());
    VectorFile::SetGlobal(vectors.get());
    CGMAsset::Register();
    TXTAsset::Register();
    CalAsset::Register();
    CalTextAsset::Register();
    PhotoAsset::Register();
    Pane::Register();
}

// The page queries, the global vector file and the script file let go.
inline void CloseTavikDisc() {
    SetPageAssetQueries(nullptr);
    SetAssetPaneQueries(nullptr);
    VectorFile::SetGlobal(nullptr);
    MMScriptLoader::CloseAll();
}

// A text of one run in the face at 24 points on the page's slot, laid out
// in two lines of a 200 x 100 text box (the design screen's word wrap lays
// texts out; without it a text draws nothing).
inline void PutLaidOutText(FontList& fonts, const std::string& face, Pane& pane, int32_t slot, const char* text) {
    FontDescription description;
    description.SetFace(face.c_str());
    description.sizeClass = 2;
    RunStyle style;
    InitRunStyle(style, fonts.FindOrCreate(24, description), kTestBlack, kJustifyCentre);
    const auto n = static_cast<int32_t>(std::strlen(text));
    StyleRun* run = NewRun(style, n);
    pane.SetStyledText(slot, text, run, true);
    FreeRuns(run);
    auto* asset = static_cast<TXTAsset*>(pane.FindAssetOfKind(slot, false));
    ASSERT_NE(asset, nullptr);
    asset->SetTextBox(zibs::Box(0, 0, 200, 100));
    asset->SetLineList(std::make_unique<std::vector<WrappedLine>>(
        std::vector<WrappedLine>{{0, n / 2, 90, 22, 6, 30}, {n / 2, n, 90, 22, 6, 30}}));
}

} // namespace tavik
