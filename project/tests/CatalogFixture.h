#pragma once
// Hand-made content packs for the catalog's tests: tagged records and plain
// tables written byte by byte from the record layouts (scripttable's
// ScriptBytes, not the engine's writer), a string file in the text table's
// text form, a data folder of the test's own, and the edition texts the
// catalog reads (101 the default paper's name, 425 the error caption and the
// message of the taken-number error).

#include "foundation/AFErrorState.h"
#include "foundation/SKUTextTable.h"
#include "foundation/UUPath.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "project/ContentCatalog.h"
#include "project/tests/ScriptTableFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace catalogtest {

// A tagged record (rows of a tag and 8 value bytes) or a plain table, with
// its own text area.
class Record {
public:
    explicit Record(uint16_t width = 10) : fWidth(width) {}

    // A row of 16-bit units as they stand (the tag first), padded.
    Record& Units(std::vector<uint16_t> units) {
        units.resize(fWidth / 2u, 0);
        fUnits.insert(fUnits.end(), units.begin(), units.end());
        return *this;
    }
    Record& Long(int16_t tag, int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        return Units({static_cast<uint16_t>(tag), static_cast<uint16_t>(v & 0xFFFFu), static_cast<uint16_t>(v >> 16)});
    }
    Record& Short(int16_t tag, int16_t value) {
        return Units({static_cast<uint16_t>(tag), static_cast<uint16_t>(value)});
    }
    Record& Point(int16_t tag, int16_t x, int16_t y) {
        return Units({static_cast<uint16_t>(tag), static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    }
    // A reference to entry `index` of the same file (stored as index + 1).
    Record& Ref(int16_t tag, int32_t index) { return Short(tag, static_cast<int16_t>(index + 1)); }
    // A text: its offset into the text area.
    Record& Text(int16_t tag, const std::string& text) {
        Long(tag, static_cast<int32_t>(fText.size()));
        fText += text;
        fText += '\0';
        return *this;
    }
    // Appends a text to the text area without a row (for rows written by
    // Units that hold offsets).
    Record& Area(const std::string& text) {
        fText += text;
        fText += '\0';
        return *this;
    }
    // A text offset given by hand (to point outside the text area).
    Record& TextOffset(int16_t tag, int32_t offset) { return Long(tag, offset); }

    scripttable::Table Done() const {
        scripttable::Table table;
        table.width = fWidth;
        table.units = fUnits;
        table.text = fText;
        return table;
    }

private:
    uint16_t fWidth;
    std::vector<uint16_t> fUnits;
    std::string fText;
};

// Row units of a face layout table row (40 bytes): box, overlay art,
// rotation, print fit, inner offsets, zoom levels, pattern scale, the two
// text-size tables (entry indexes of the file, -1 none).
inline std::vector<uint16_t> PlacementRow(int16_t l, int16_t t, int16_t r, int16_t b, int32_t art, int16_t rotation,
                                          int32_t printFit, int16_t dl, int16_t dt, int16_t dr, int16_t db,
                                          int32_t zoom, int32_t zoomed, int16_t pattern, int32_t sizes,
                                          int32_t zoomedSizes) {
    const auto lo = [](int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu); };
    const auto hi = [](int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16); };
    return {lo(l),      lo(t),    lo(r),       lo(b),         lo(art),  hi(art), lo(rotation),
            lo(printFit), hi(printFit), lo(dl), lo(dt),      lo(dr),   lo(db),  lo(zoom),
            hi(zoom),   lo(zoomed), hi(zoomed), lo(pattern), lo(sizes + 1), lo(zoomedSizes + 1)};
}

inline void WriteBytes(const std::string& path, const containerfixture::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the records as one pack file of the number.
inline void WritePack(const std::string& path, uint16_t number, const std::vector<Record>& records) {
    std::vector<scripttable::Table> tables;
    for (const Record& record : records) tables.push_back(record.Done());
    WriteBytes(path, scripttable::ScriptBytes(number, tables));
}

// A string file in the text table's text form.
inline void WriteTexts(const std::string& path, const std::vector<std::pair<uint32_t, std::string>>& texts) {
    std::ofstream out(path);
    for (const auto& [number, text] : texts) out << number << ", \"" << text << "\"\n";
}

// The paper codes of a paper page's list, in order.
inline std::vector<int32_t> PaperIDs(const UUGrowableArray<PaperListEntry>& list) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(list.ItemAt(i)->fPaperID);
    return ids;
}

inline UUDirectory Dir(const std::string& path) {
    UUDirectory directory;
    directory.Set(path.c_str());
    return directory;
}

// A test with a data folder of its own, the user's cache folder inside it,
// the edition texts set, and pack error boxes answered and logged.
class CatalogTest : public testsupport::DialogScriptTest {
protected:
    void SetUp() override {
        setenv("XDG_CACHE_HOME", fCache.Path().c_str(), 1);
        WriteTexts(fEdition.File("System.txt"),
                   {{101, "Default paper"}, {425, "Application Error"},
                    {425000, "MME_RESOURCE_FILE_NUMBER_IN_USE:The file %s has a taken number."}});
        fEditionTable = SKUTextTable::Create(Dir(fEdition.Path()), "System");
        ASSERT_NE(fEditionTable, nullptr);
        UUSetEditionTextTable(fEditionTable);
        Answer("messagebox ok\nmessagebox ok\nmessagebox ok\n");
    }
    void TearDown() override {
        UUSetEditionTextTable(nullptr);
        SKUTextTable::Delete(fEditionTable);
        AFErrorState::Clear();
        unsetenv("XDG_CACHE_HOME");
        DialogScriptTest::TearDown();
    }

    std::string Data(const std::string& relative = "") const { return fData.Path() + relative; }

    // Writes the pack "<name>.mms" of the number whose index names each
    // record (entries 1 to n) with the tag, the tables behind them (entries
    // n + 1 on) and its part-file record last, with the string file
    // "<name>.txt" of the texts; answers the catalog of the data folder.
    const ContentCatalog& LoadRecords(uint16_t number, const std::string& name, int16_t tag,
                                      const std::vector<Record>& records, const std::vector<Record>& tables,
                                      const std::vector<std::pair<uint32_t, std::string>>& texts) {
        std::vector<Record> entries(1);
        entries[0].Ref(0, static_cast<int32_t>(1 + records.size() + tables.size()));
        for (size_t i = 0; i < records.size(); ++i) entries[0].Ref(tag, static_cast<int32_t>(i + 1));
        entries.insert(entries.end(), records.begin(), records.end());
        entries.insert(entries.end(), tables.begin(), tables.end());
        entries.push_back(Record().Text(0, name));
        WritePack(Data(name + ".mms"), number, entries);
        WriteTexts(Data(name + ".txt"), texts);
        fCatalog = std::make_unique<ContentCatalog>(Dir(Data()));
        return *fCatalog;
    }
    void MakeFolder(const std::string& relative) { std::filesystem::create_directories(Data(relative)); }

#ifdef PC_DISC_FOLDER
    // Copies the sample disc's Basics pack (its script, string, picture and
    // blob files) into the data folder's Content/Basics; fails the test when
    // the built disc lacks it. Call as ASSERT_NO_FATAL_FAILURE(CopyBasicsPack()).
    void CopyBasicsPack() {
        const std::filesystem::path pack = std::filesystem::path(PC_DISC_FOLDER) / "Content" / "Basics";
        ASSERT_TRUE(std::filesystem::exists(pack / "Basics.mms")) << pack;
        MakeFolder("Content/Basics");
        for (const char* name : {"Basics.mms", "Basics.txt", "Basics.mmp", "Basics.mmb"})
            std::filesystem::copy_file(pack / name, Data("Content/Basics/") + name);
    }
#endif

    testsupport::TempFolder fData;
    std::unique_ptr<ContentCatalog> fCatalog;
    testsupport::TempFolder fCache;
    testsupport::TempFolder fEdition;
    SKUTextTable* fEditionTable = nullptr;
};

} // namespace catalogtest
