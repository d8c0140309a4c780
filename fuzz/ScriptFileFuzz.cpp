// Fuzz target: the script resource file reader and the loading of its
// tables.
//
// Each input is written to a file and opened as a script file with and
// without the optional data and checksum verification. A refused file must
// record one of the script file's codes (35 to 43) and be released. A file
// that opens must keep the reader's promises: every entry's format number
// names a format and its rows fit the entry; every name lookup answers a
// terminated text. The input is then opened through the script loader, in
// the western code page (Macintosh texts meant for it are converted as the
// tables load, texts meant for another page refuse the file with code 44),
// and every table is loaded and read field by field, inside and around its
// rows and columns, copied and searched. The sanitizers see any byte read
// outside a table. A broken promise aborts.
//
// Seeds (corpus/script-file/): `tables.mms`, `mac.mms` and `empty.mms` are
// written by tools/script-pack from seeds/script-file/ (`<output
// name>.manifest`); the test script-pack_remakes_script-file_seeds makes them
// again and requires the very same bytes. `swapped.mms` is `tables.mms`
// written by hand in big-endian order ("MM"). `damaged-*.mms` are
// `tables.mms` with one fault each (checksum made right again): the
// sub-version, a format number beyond the formats, rows beyond their entry,
// a name pool larger than the file, a file cut inside the script header,
// entries that start inside the header, and `wrong-language.mms` holds
// Macintosh texts meant for the Japanese page.

#include "engine/MMScriptFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "fuzz/ContainerFuzzSupport.h"
#include "fuzz/ScriptFuzzSupport.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Tables beyond these are not loaded or walked (time, not safety).
constexpr int32_t kMaxTables = 64;
constexpr int32_t kMaxEntryBytes = 4 << 20;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "script file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("script-fuzz");
    return sWork;
}

// Reads every field of the table at every row and column around its extent;
// the answers outside must be the outside values.
void Walk(const MMScriptTable& table) {
    const int32_t width = table.RowWidth();
    uint64_t sum = 0;
    scriptfuzz::ForEachPlaceAround(table, [&](int32_t row, int32_t column) {
        const bool inside = row >= 0 && row < table.RowCount() && column >= 0;
        const char* text = table.StringAt(row, column);
        Check(text != nullptr, "a text is never null");
        sum += scriptfuzz::ReadEveryField(table, row, column);
        const int32_t id = table.ResourceIDAt(row, column);
        if (!inside || column + 2 > width) {
            Check(id == -1 && table.UShortAt(row, column) == 0 && *text == '\0', "outside values outside");
        }
        if (id != -1) {
            Check(MMResourceFileNumber(id) == MMResourceFileNumber(table.ID()), "relative ids keep the number");
        }
    });
    // The searches run over every row, so only the first rows start one.
    for (int32_t row = 0; row < table.RowCount() && row < 16 && width >= 2; ++row) {
        const uint16_t value = table.UShortAt(row, 0);
        const int32_t count = table.CountRows(row, 0, value);
        Check(count >= 1, "a row's own value counts");
        Check(table.FindRow(row, 0, 0, value) == row, "a row finds itself first");
        Check(table.FindRow(row, 0, count - 1, value) >= row, "the last match lies at or after the row");
        Check(table.FindRow(row, 0, count, value) == -1, "no match beyond the count");
    }
    (void)sum;
}

void ExerciseTables(MMScriptLoader& loader) {
    const int32_t n = loader.File().EntryCount();
    for (int32_t i = 0; i < n && i < kMaxTables; ++i) {
        if (loader.File().EntrySize(i) > kMaxEntryBytes) continue;
        const MMScriptTable table(MakeResourceID(loader.Number(), i));
        Check(table.RowCount() == loader.File().RowCount(i), "a table has its entry's rows");
        Check(int64_t{table.RowCount()} * table.RowWidth() <= table.Size(), "the rows lie within the table");
        Walk(table);
        MMScriptTable copy;
        copy = table;
        Check(copy.Size() == table.Size() && copy.RowCount() == table.RowCount(), "a copy is the table");
        for (int32_t column = 0; column + 4 <= table.RowWidth() && column < scriptfuzz::kMaxColumns; column += 2) {
            for (int32_t row = 0; row < table.RowCount() && row < 8; ++row) {
                Check(std::strcmp(copy.StringAt(row, column), table.StringAt(row, column)) == 0,
                      "a copy has the same texts");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    const containerfuzz::WorkFolder& work = Work();
    work.WriteInput("input.mms", data, size);
    plat::SetActiveCodePage(plat::kCodePageWestern);

    for (int mode = 0; mode < 4; ++mode) {
        const bool optional = (mode & 1) != 0;
        const bool verify = (mode & 2) != 0;
        AFErrorState::Clear();
        MMScriptFile file;
        if (file.Open(work.fDirectory, "input.mms", optional, verify)) {
            Check(AFErrorState::NoErrorPending(), "an open file records no error");
            for (int32_t i = 0; i < file.EntryCount(); ++i) {
                const int32_t format = file.EntryFormat(i);
                Check(format < file.FormatCount(), "an entry's format exists");
                Check(int64_t{file.RowCount(i)} * file.FormatWidth(format) <= file.EntrySize(i),
                      "an entry's rows fit it");
                Check(file.EntryName(i) != nullptr, "entry names are texts");
            }
            for (int32_t f = -1; f <= file.FormatCount(); ++f) (void)std::strlen(file.FormatName(f));
            Check(file.CloseIfOpen(), "a read file closes");
        } else {
            const int32_t code = AFErrorState::Code();
            Check(code >= MME_SCRIPT_FILE_BAD_OPEN_FOR_READ && code <= MME_SCRIPT_FILE_BAD_SEEK,
                  "a refused file records a script file code");
            Check(!file.IsInUse() && file.EntryCount() == 0 && file.FormatCount() == 0, "a refused file is released");
        }
    }

    AFErrorState::Clear();
    MMScriptLoader* loader = MMScriptLoader::Open(work.fDirectory, "input.mms");
    if (loader != nullptr) {
        Check(loader->File().MacScript() == MMScriptFile::kNoMacScript ||
                  loader->File().CodePage() == plat::kCodePageWestern,
              "Macintosh texts are meant for the system's page");
        ExerciseTables(*loader);
    } else {
        const int32_t code = AFErrorState::Code();
        Check((code >= MME_SCRIPT_FILE_BAD_OPEN_FOR_READ && code <= MME_SCRIPT_FILE_BAD_SEEK) ||
                  code == MME_SCRIPT_FILE_WRONG_LANGUAGE,
              "a refused loader records a script file code");
    }
    MMDeleteAllScriptLoaders();
    AFErrorState::Clear();
    return 0;
}
