// The bytes as a first-generation script file of edition Tavik: opened by the
// script loader, then every entry read as a table of 10-byte and of 4-byte
// rows at every row and offset in and around it, searched, read as a
// script text and as an animation script.

#include "fuzz/ContainerFuzzSupport.h"
#include "foundation/AFErrorState.h"
#include "tavik/engine/MMAnimationMolecule.h"
#include "tavik/engine/MMAnimationScript.h"
#include "tavik/engine/MMScriptTable.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static containerfuzz::WorkFolder folder("tavik-script-fuzz");
    folder.WriteInput("gvt.mms", data, size);
    AFErrorState::Clear();
    if (tavik::MMScriptLoader::Open(folder.fDirectory, "gvt.mms")) {
        for (int32_t collection = 0; collection < 4; ++collection) {
            tavik::FirstGenResourceFile* file = tavik::MMScriptLoader::File(collection);
            if (file == nullptr) {
                continue;
            }
            const int32_t entries = std::min(file->EntryCount() + 1, 64);
            for (int32_t entry = 0; entry < entries; ++entry) {
                const int32_t id = tavik::MakeFirstGenID(collection, entry);
                for (int32_t rowSize : {10, 4}) {
                    const tavik::MMScriptTable table(id, rowSize);
                    const int32_t rows = std::min(table.RowCount() + 1, 200);
                    for (int32_t row = -1; row <= rows; ++row) {
                        for (int32_t offset = -2; offset <= rowSize + 1; ++offset) {
                            int16_t box[4];
                            (void)table.UShortAt(row, offset);
                            (void)table.LongAt(row, offset);
                            (void)table.ResourceIDAt(row, offset);
                            table.BoxAt(row, offset, box);
                            (void)table.StringAt(row, offset).size();
                        }
                    }
                    (void)table.CountRows(0, 0, 1);
                    (void)table.FindRow(0, 2, 1, 0);
                }
                (void)std::strlen(tavik::ScriptText(id));
                const std::vector<tavik::AnimationRow> rows = tavik::ReadAnimationRows(id);
                if (tavik::CheckAnimationScript(rows)) {
                    (void)tavik::FindAnimationLabel(rows, 1);
                }
            }
        }
    }
    tavik::MMScriptLoader::CloseAll();
    AFErrorState::Clear();
    return 0;
}
