#pragma once
// Hand-made script files for the project model's tests: each table is given
// as its row width, its rows as 16-bit units and its text area; the fixture
// writes them as one script file of its own number (each table its own
// format) in a private folder and opens it, so that MMScriptTable
// (MakeResourceID (number, index)) loads them.

#include "engine/MMScriptFile.h"
#include "engine/tests/ContainerFixture.h"
#include "foundation/MMResourceID.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scripttable {

struct Table {
    uint16_t width = 2;            // bytes per row
    std::vector<uint16_t> units;   // the rows, width / 2 units each
    std::string text;              // the text area
};

// Builds the units of a row: a tag and values, each a 16-bit unit.
class Rows {
public:
    explicit Rows(uint16_t width) : fWidth(width) {}
    // A row of the tag and the 16-bit values, padded with zeros.
    Rows& Row(uint16_t tag, std::vector<uint16_t> values = {}) {
        fUnits.push_back(tag);
        for (size_t i = 0; i + 1 < fWidth / 2u; ++i) fUnits.push_back(i < values.size() ? values[i] : 0);
        return *this;
    }
    // A row of the tag and one int32 value (low unit first).
    Rows& Long(uint16_t tag, int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        return Row(tag, {static_cast<uint16_t>(v & 0xFFFFu), static_cast<uint16_t>(v >> 16)});
    }
    Table Done(std::string text = "") const { return Table{fWidth, fUnits, std::move(text)}; }

private:
    uint16_t fWidth;
    std::vector<uint16_t> fUnits;
};

inline containerfixture::Bytes ScriptBytes(uint16_t fileNumber, const std::vector<Table>& tables) {
    containerfixture::Writer w(false);
    const auto n = static_cast<uint32_t>(tables.size());
    w.Text("ZURO 3 Script", 16).Text("II", 2).U16(3).U32(0);
    w.U16(fileNumber).U32(0).U32(0).U16(n);
    const size_t offsets = w.Size();
    for (uint32_t i = 0; i <= n; ++i) w.U32(0);
    w.U16(9).U16(0xFFFF).U16(plat::kCodePageWestern).U16(0);
    w.U16(n);
    for (const Table& t : tables) w.U16(t.width);
    const auto pool = [&w](uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) text += std::string("t") + std::to_string(i) + '\0';
        w.U16(count).U32(static_cast<uint32_t>(text.size()));
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            w.U32(offset);
            offset += static_cast<uint32_t>(std::string("t").size() + std::to_string(i).size() + 1);
        }
        w.Text(text, text.size());
    };
    pool(n);
    for (const Table& t : tables) w.U32(static_cast<uint32_t>(t.units.size() * 2 / (t.width ? t.width : 2)));
    for (uint32_t i = 0; i < n; ++i) w.U16(i);
    pool(n);
    for (uint32_t i = 0; i < n; ++i) {
        w.Patch(offsets + 4 * i, static_cast<uint32_t>(w.Size()), 4);
        for (const uint16_t unit : tables[i].units) w.U16(unit);
        w.Text(tables[i].text, tables[i].text.size());
    }
    containerfixture::FinishFile(w, offsets, n);
    return w.Data();
}

class ScriptTableTest : public containerfixture::ContainerFileTest {
protected:
    static constexpr uint16_t kFileNumber = 0x0123;

    ScriptTableTest() : ContainerFileTest("project-script") {}

    void TearDown() override {
        MMDeleteAllScriptLoaders();
        ContainerFileTest::TearDown();
    }

    // Writes and opens the tables as one script file.
    void OpenTables(const std::vector<Table>& tables) {
        WriteFile("tables.mms", ScriptBytes(kFileNumber, tables));
        ASSERT_NE(MMScriptLoader::Open(fDirectory, "tables.mms"), nullptr);
    }
    static int32_t TableID(int32_t index) { return MakeResourceID(kFileNumber, index); }
};

} // namespace scripttable
