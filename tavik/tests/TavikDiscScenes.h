#pragma once
// Shared by the scene tests over the sample disc's own files (the preview,
// the title): the running application of TavikSceneFixture.h started on
// copies of the disc's script, picture, sound and clip-art files in its
// test volume, with the disc's kind and layout tables loaded. The disc lies
// in disc-tavik/ beside the test program's folder (target disc-tavik); the
// test is skipped without it. Test thread only.

#include "platform/Folders.h"
#include "tavik/KindTable.h"
#include "tavik/tests/TavikSceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace taviktest {

class DiscSceneApp : public RunningSceneApp {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        const std::string disc = plat::ProgramFolder() + "../disc-tavik/";
        if (!std::filesystem::exists(disc + "GVT.MMS")) GTEST_SKIP() << "build the target disc-tavik";
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        plat::AddTestVolume("GRELSCENE", fPath);
        for (const char* name : {"GVT.MMS", "GRELPIC.PIC", "GRELINT.PIC", "GRELSND.SND", "GRELVEC.VEC"}) {
            std::filesystem::copy_file(disc + name, fPath + name);
        }
        ASSERT_TRUE(fApp.Initialize());
        tavik::SetSceneServices(&fServices);
        ASSERT_EQ(tavik::TheKindTable().Load(tavik::kKindTableEntry), tavik::KindTable::LoadResult::kLoaded);
        ASSERT_TRUE(tavik::TheLayoutTable().Load(tavik::kLayoutTableEntry));
    }
};

} // namespace taviktest
