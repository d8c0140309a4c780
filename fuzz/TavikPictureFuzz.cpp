// The bytes as a first-generation picture file of edition Tavik: opened by
// the picture loader, then every picture measured, read at points in and
// around it, its colour table copied, and drawn into a small artist at
// places that clip it on every side.

#include "fuzz/ContainerFuzzSupport.h"
#include "foundation/AFErrorState.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMPictureCollection.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static containerfuzz::WorkFolder folder("tavik-picture-fuzz");
    folder.WriteInput("grelpic.pic", data, size);
    AFErrorState::Clear();
    tavik::MMColorEntry colors[tavik::kColorTableEntries] = {};
    tavik::MMPictureCollection* collection = tavik::MMPictureLoader::Open(folder.fDirectory, "grelpic.pic");
    if (collection != nullptr) {
        const int32_t number = collection->File()->FileNumber();
        std::unique_ptr<tavik::MMArtist> artist = tavik::MMArtist::Create(tavik::MMShortBox{0, 0, 48, 40}, colors, false);
        const int32_t entries = std::min(collection->EntryCount() + 1, 32);
        for (int32_t entry = 0; entry < entries; ++entry) {
            const auto picture = tavik::MMPictureHandle::MMPictureHandleFromID(tavik::MakeFirstGenID(number, entry));
            int16_t width = 0;
            int16_t height = 0;
            if (!picture.Size(width, height)) {
                continue;
            }
            (void)picture.IsOpaque();
            (void)picture.Colors(colors);
            for (int32_t y : {-1, 0, height / 2, height - 1, static_cast<int>(height)}) {
                for (int32_t x : {-1, 0, width / 2, width - 1, static_cast<int>(width)}) {
                    (void)picture.PixelAt(x, y);
                }
            }
            if (artist) {
                for (tavik::MMShortPoint at : {tavik::MMShortPoint{0, 0}, tavik::MMShortPoint{-5, -7},
                                              tavik::MMShortPoint{40, 30}}) {
                    artist->DrawPicture(picture, at, nullptr);
                }
            }
        }
    }
    tavik::MMPictureLoader::CloseAll();
    AFErrorState::Clear();
    return 0;
}
