// The required-pack table: what a document collects, the file form against
// hand-made bytes, truncated tables, and the availability check with one
// message per missing pack.

#include "project/RequiredResourceManager.h"

#include "foundation/UUMemory.h"
#include "framework/Edition.h"
#include "project/Asset.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/tests/DocumentPackFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Asset classes of other packs, as a class directory would name them.
class OtherPacks : public AssetClassDirectory {
public:
    // Every key is known, and its pack is the key divided by 100, so 300 and 301 both belong to
    // pack 3.
    bool FindClass(int32_t classKey, AssetClassFacts& facts) const override {
        facts = AssetClassFacts{kAssetKindClipArt, 0, classKey / 100};
        return true;
    }
};

// Keeps the table's own order, so the tests check the order of packs as well as which are there.
std::vector<int16_t> Numbers(const RequiredResourceManager& table) {
    std::vector<int16_t> numbers;
    for (auto it = table.Packs().Begin(); it != table.Packs().End(); ++it) numbers.push_back(it.Value()->fPack);
    return numbers;
}

// The file form of one entry: the number, then the name in 256 bytes.
void Entry(Bytes& bytes, int16_t number, const std::string& name) {
    // Low byte first, with negative numbers in two's complement: -3 becomes FD FF.
    bytes.push_back(static_cast<uint8_t>(number & 0xFF));
    bytes.push_back(static_cast<uint8_t>((number >> 8) & 0xFF));
    Bytes field(RequiredResourceManager::kNameBytes, 0);
    // The copy has no length check, so a name may have at most kNameBytes characters. One of
    // exactly that length fills the field and leaves no terminating zero.
    std::memcpy(field.data(), name.data(), name.size());
    bytes.insert(bytes.end(), field.begin(), field.end());
}

// Four bytes, low byte first. The count goes through uint32_t, so -1 becomes four FF bytes, which
// the negative count case relies on.
Bytes Count(int32_t n) {
    const auto v = static_cast<uint32_t>(n);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

class RequiredResourceManagerTest : public documenttest::DocumentPackTest {};

TEST_F(RequiredResourceManagerTest, ADocumentOfOnePackNeedsThatPackOnce) {
    LoadPack();
    const std::unique_ptr<ProjectDocument> document = ProjectDocument::BuildFromReadyMade(
        nullptr, fCatalog->FindProjectType(21), fCatalog->FindPaper(0), ReadyMade(0), *fCatalog, UUBox(0, 0, 8, 6));
    ASSERT_NE(document, nullptr);
    // The catalog is where the table gets the pack's name from; the document supplies just the
    // number.
    RequiredResourceManager table(fCatalog.get());
    document->CollectRequired(table);
    EXPECT_EQ(Numbers(table), (std::vector<int16_t>{documenttest::kPackNumber}));
    EXPECT_STREQ(table.Packs().Front().fName, "Doc pack");

    // The file form: n = 1, the number and the name zero-padded.
    FSGrowableMemory memory(64, 0);
    ASSERT_TRUE(table.Write(memory));
    // The whole output is compared, 4 + 2 + 256 = 262 bytes, so stray bytes after the name would
    // fail too.
    Bytes expected = Count(1);
    Entry(expected, documenttest::kPackNumber, "Doc pack");
    EXPECT_EQ(Bytes(memory.Data(), memory.Data() + memory.Size()), expected);
    // The fixture's pack is loaded, so the check passes and logs nothing.
    EXPECT_TRUE(table.CheckAvailable());
    EXPECT_TRUE(Log().empty());
}

TEST_F(RequiredResourceManagerTest, AssetsOfOtherPacksAddEachPackOnceInVisitingOrder) {
    OtherPacks classes;
    ProjectPane pane(UUBox(0, 0, 10, 10), UUBox(0, 0, 10, 10), &classes);
    // These keys stand for packs 3, 5, 3, 3 and 2. Key 200 goes to layer -1, the back list, so its
    // pack is met first although it is added last.
    for (int32_t key : {300, 500, 301, 300, 200}) {
        AssetFields fields;
        fields.fAssetClass = key;
        fields.fLayer = key == 200 ? -1 : 0;
        pane.AddAsset(AssetFactory::Create(kAssetKindClipArt, pane, fields, {}));
    }
    RequiredResourceManager table(nullptr);
    table.AddPack(9);
    // Pack 9 was already in the table and keeps its place; the pane's packs follow it as 2, 3, 5,
    // with the repeats of 3 dropped.
    pane.AddRequiredPacks(table);
    EXPECT_EQ(Numbers(table), (std::vector<int16_t>{9, 2, 3, 5})) << "back list first";
    EXPECT_STREQ(table.Packs().Front().fName, "") << "without a catalog no pack has a name";

    // A used photo is the pair of asset class and slot. The repeated 400 with slot 2 counts once,
    // and 401 with the same slot is another photo.
    table.AddUsedPhoto(400, 2);
    table.AddUsedPhoto(400, 2);
    table.AddUsedPhoto(401, 2);
    EXPECT_EQ(table.UsedPhotos().Count(), 2);
    EXPECT_TRUE(table.UsesPhoto(401, 2));
    EXPECT_FALSE(table.UsesPhoto(400, 3));
}

TEST_F(RequiredResourceManagerTest, ReadingKeepsWhatItReadAndStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool read;
        std::vector<int16_t> numbers;
    };
    Bytes two = Count(2);
    Entry(two, 64, "Basics");
    // 255 characters are the most that fit with a terminator, and the negative number shows that
    // pack numbers are read as signed.
    Entry(two, -3, std::string(255, 'x'));
    // The count promises three entries, but the bytes end one byte into the second. Reading fails,
    // and pack 64 stays in the table.
    Bytes cut = Count(3);
    Entry(cut, 64, "Basics");
    cut.push_back(7); // half of the next number
    // The name fills all 256 bytes without a zero. Reading still succeeds, and the length check in
    // the loop below shows that the stored name is cut to end inside its field.
    Bytes unterminated = Count(1);
    Entry(unterminated, 12, std::string(256, 'y'));
    // A pack named again is the same pack: it is kept once, so a damaged
    // file never asks for one missing pack in message after message.
    Bytes repeated = Count(4);
    Entry(repeated, 65, "Holidays");
    Entry(repeated, 64, "Basics");
    Entry(repeated, 65, "Holidays");
    Entry(repeated, 65, "Other name");
    const Case cases[] = {
        {"two entries", two, true, {64, -3}},
        {"none", Count(0), true, {}},
        {"cut in the second entry", cut, false, {64}},
        {"a negative count", Count(-1), false, {}},
        {"no count", Bytes{1, 0}, false, {}},
        {"a name without its terminator", unterminated, true, {12}},
        {"a pack named again", repeated, true, {65, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const while UUMemory is given a writable pointer, so it works on a copy,
        // which has to outlive the reading.
        Bytes copy = c.bytes;
        UUMemory memory(copy.data(), static_cast<int32_t>(copy.size()));
        RequiredResourceManager table(nullptr);
        EXPECT_EQ(table.Read(memory), c.read);
        EXPECT_EQ(Numbers(table), c.numbers);
        for (auto it = table.Packs().Begin(); it != table.Packs().End(); ++it)
            EXPECT_LT(std::strlen(it.Value()->fName), size_t{RequiredResourceManager::kNameBytes});
    }
}

// However many packs are missing, the user gets one message: the first
// missing packs by name and how many more there are.
TEST_F(RequiredResourceManagerTest, MissingPacksAreNamedInOneMessage) {
    LoadPack();
    // The table's text: the names replace the first "%s" only; the rest is
    // never a format.
    testsupport::TempFolder edition;
    catalogtest::WriteTexts(edition.File("Texts.txt"), {{1, "Fenk"}, {204, "Pack %s needed (100%d %s)"}});
    // The global pointer is cleared before the old table is deleted, so at no moment does it point
    // at a freed table. The new one is set once it is known to have loaded.
    UUSetEditionTextTable(nullptr);
    SKUTextTable::Delete(fEditionTable);
    fEditionTable = SKUTextTable::Create(catalogtest::Dir(edition.Path()), "Texts");
    ASSERT_NE(fEditionTable, nullptr);
    UUSetEditionTextTable(fEditionTable);

    // The loaded pack stands last in this file, first in some others or between missing ones, so
    // an available pack must be skipped wherever it is.
    Bytes one = Count(2);
    Entry(one, documenttest::kPackNumber, "Doc pack");
    Entry(one, 65, "Holidays");
    Bytes two = Count(3);
    Entry(two, 65, "Holidays");
    Entry(two, documenttest::kPackNumber, "Doc pack");
    Entry(two, 66, "Seasons");
    // Four of the five are missing. The message names the first three in table order and counts
    // the rest, 4 - 3 = 1.
    Bytes four = Count(5);
    for (int16_t number : {65, 66, 67, 68})
        Entry(four, number, "P" + std::to_string(number));
    Entry(four, documenttest::kPackNumber, "Doc pack");
    // Every file number there is, all but one of them missing.
    Bytes every = Count(65536);
    // The loop counter is an int32_t because an int16_t could never exceed 32767 and the loop
    // would not end. Of the 65536 numbers one is available and three are named, which leaves the
    // 65532 in the message.
    for (int32_t number = -32768; number <= 32767; ++number)
        Entry(every, static_cast<int16_t>(number), "N" + std::to_string(number));
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"one missing", one, "Pack Holidays needed (100%d %s)"},
        {"two missing", two, "Pack Holidays, Seasons needed (100%d %s)"},
        {"four missing", four, "Pack P65, P66, P67 and 1 more packs needed (100%d %s)"},
        {"every other number missing", every, "Pack N-32768, N-32767, N-32766 and 65532 more packs needed (100%d %s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps growing from case to case, so each case is measured from its own start and
        // must add exactly one message.
        const size_t before = Log().size();
        Bytes copy = c.bytes;
        UUMemory memory(copy.data(), static_cast<int32_t>(copy.size()));
        RequiredResourceManager table(fCatalog.get());
        ASSERT_TRUE(table.Read(memory));
        EXPECT_FALSE(table.CheckAvailable());
        const std::vector<std::string> log = Log();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_NE(log.back().find(c.message), std::string::npos) << log.back();
    }

    RequiredResourceManager empty(fCatalog.get());
    EXPECT_TRUE(empty.CheckAvailable()) << "a table of no entries passes";
}

TEST_F(RequiredResourceManagerTest, EditionPlinkoroNeverReportsPack6666Missing) {
    LoadPack();
    struct Case {
        EditionKind edition;
        std::vector<int16_t> packs;
        std::vector<std::string> missing; // the packs the messages name
    };
    // Each case gives the edition, the packs in the file and the packs that must be reported. An
    // empty last list means that the check has to pass without a message.
    const Case cases[] = {
        {EditionKind::kFenk, {6666}, {"Pack 6666"}},
        {EditionKind::kKorvad, {6666}, {"Pack 6666"}},
        {EditionKind::kPlinkoro, {6666}, {}},
        // Only that number: another missing pack is still reported.
        {EditionKind::kPlinkoro, {6666, 65}, {"Pack 65"}},
        {EditionKind::kPlinkoro, {documenttest::kPackNumber, 6666}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edition));
        SetEditionKind(c.edition);
        Bytes bytes = Count(static_cast<int32_t>(c.packs.size()));
        for (int16_t pack : c.packs) Entry(bytes, pack, "Pack " + std::to_string(pack));
        UUMemory memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        RequiredResourceManager table(fCatalog.get());
        const size_t before = Log().size();
        const bool read = table.Read(memory);
        const bool available = table.CheckAvailable();
        // The edition is global and is put back before the first assertion, since a failing ASSERT
        // leaves the function at once and would let this case's edition leak into later tests.
        // That is why both results are stored first.
        SetEditionKind(EditionKind::kFenk);
        ASSERT_TRUE(read);
        EXPECT_EQ(available, c.missing.empty());
        const std::vector<std::string> log = Log();
        // Must be an ASSERT: the loop below indexes the log by this count and would run past its
        // end if messages were missing.
        ASSERT_EQ(log.size() - before, c.missing.size());
        for (size_t i = 0; i < c.missing.size(); ++i)
            EXPECT_NE(log[before + i].find(c.missing[i]), std::string::npos) << log[before + i];
    }
}

} // namespace
