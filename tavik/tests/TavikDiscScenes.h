#pragma once
// Shared by the scene tests over the sample disc's own files (the preview,
// the title): the running application of TavikSceneFixture.h started on
// copies of the disc's script, picture, sound and clip-art files in its
// test volume, with the disc's kind and layout tables loaded. The disc lies
// in disc-tavik/ beside the test program's folder (target disc-tavik); the
// test is skipped without it. Test thread only.

#include "platform/Folders.h"
#include "tavik/KindTable.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/scenes/ItemLeaves.h"
#include "tavik/scenes/ScriptLeaf.h"
#include "tavik/tests/TavikSceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// A button of a scene leaf where the leaf places it: its event, value and
// label, and the box of its normal picture.
struct PlacedButton {
    int32_t event;
    int32_t value;
    std::string label;
    tavik::MMShortBox box;
};

inline std::vector<PlacedButton> PlacedButtons(tavik::ScriptedLeafID sceneLeaf) {
    std::vector<PlacedButton> buttons;
    const tavik::SceneLeaf scene(sceneLeaf);
    for (int32_t i = 0; i < scene.SelectorCount(); ++i) {
        const tavik::SelectorLeaf selector(scene.Selector(i));
        if (selector.ChoiceTag() != tavik::SelectorLeaf::kButton) continue;
        const tavik::ButtonLeaf button(selector.ChoiceLeaf());
        int16_t width = 0, height = 0;
        const tavik::MMPictureHandle picture = tavik::MMPictureHandle::MMPictureHandleFromID(button.NormalPicture());
        EXPECT_TRUE(picture.IsValid() && picture.Size(width, height)) << button.Label();
        const tavik::MMShortPoint at = button.Position();
        buttons.push_back({button.EventCode(), button.EventValue(), button.Label(),
                           {at.x, at.y, static_cast<int16_t>(at.x + width), static_cast<int16_t>(at.y + height)}});
    }
    return buttons;
}

// Something placed on the screen: what it is and its box.
struct Placed {
    std::string what;
    tavik::MMShortBox box;
};

// Everything lies on the 640 x 480 screen and nothing covers another.
inline void ExpectOnScreenAndApart(const std::vector<Placed>& placed) {
    for (size_t i = 0; i < placed.size(); ++i) {
        const tavik::MMShortBox& a = placed[i].box;
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= 640 && a.bottom <= 480) << placed[i].what;
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const tavik::MMShortBox& b = placed[j].box;
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << placed[i].what << " and " << placed[j].what;
        }
    }
}

} // namespace taviktest
