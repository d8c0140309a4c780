// The sample content pack as the build leaves it in <build>/disc/Content/
// Basics/: its script, picture, blob and string files, read through the
// engine's own readers (script tables, picture and blob loaders, the text
// table), never through the catalog that reads them in the program, so that
// the pack and the catalog are each checked against the record layouts on
// their own. Every record the pack index names is walked: tags, texts,
// pictures, clip art, face layouts and ready-made asset rows must all lie
// within the pack's files.

#include "engine/MMBitmap.h"
#include "engine/MMBlobFile.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMPictureResourceFile.h"
#include "engine/MMScriptFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "foundation/SKUTextTable.h"
#include "platform/tests/ScopedEnvironment.h"
#include "tests/DiscFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kPackFolder = PC_DISC_FOLDER "/Content/Basics/";
constexpr int16_t kPackNumber = 64;

// Record kinds of the pack index.
constexpr int32_t kPaper = 3;
constexpr int32_t kProjectType = 4;
constexpr int32_t kAssetClass = 5;
constexpr int32_t kReadyMade = 6;
constexpr int32_t kCategory = 7;

// The first row with the tag, -1 when there is none.
int32_t RowOf(const MMScriptTable& record, int32_t tag) {
    return record.FindRow(0, 0, 0, tag);
}
// A record row is a two-byte tag at offset 0 with its value at offset 2. A missing tag hands row
// -1 straight to LongAt, so a value from here does not prove that the row exists; tests that
// require a tag compare RowOf with -1 themselves.
int32_t LongOf(const MMScriptTable& record, int32_t tag) {
    return record.LongAt(RowOf(record, tag), 2);
}
// References are stored as two-byte entry numbers within the file, not as full ids, so they are
// read with ResourceIDAt; LongAt would take in the bytes after them.
int32_t RefOf(const MMScriptTable& record, int32_t tag) {
    return record.ResourceIDAt(RowOf(record, tag), 2);
}
// A tag may occur in several rows. The values keep the order of the rows, which callers rely on
// when they match two lists, or prompts and cells, by position.
std::vector<int32_t> LongsOf(const MMScriptTable& record, int32_t tag) {
    std::vector<int32_t> values;
    for (int32_t row = 0; row < record.RowCount(); ++row) {
        if (record.UShortAt(row, 0) == tag) values.push_back(record.LongAt(row, 2));
    }
    return values;
}
std::vector<int32_t> RefsOf(const MMScriptTable& record, int32_t tag) {
    std::vector<int32_t> ids;
    for (int32_t row = 0; row < record.RowCount(); ++row) {
        if (record.UShortAt(row, 0) == tag) ids.push_back(record.ResourceIDAt(row, 2));
    }
    return ids;
}

// Opens the pack's four files for each test and sorts the records named by the index into
// fRecords, so that a test walks one kind of record and follows its references from there.
class ContentPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/content-pack-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        // Set before the loaders open, so that anything they cache under this variable lands in
        // the scratch folder, which TearDown removes.
        fCache.emplace("XDG_CACHE_HOME", (fRoot + "/cache/").c_str());
        ASSERT_TRUE(fFolder.Set(kPackFolder.c_str()));
        // Cleared first, so that a code printed by the assertions below comes from these opens and
        // not from an earlier test.
        AFErrorState::Clear();
        fScripts = MMScriptLoader::Open(fFolder, "Basics.mms");
        ASSERT_NE(fScripts, nullptr) << "code " << AFErrorState::Code();
        fPictures = MMPictureLoader::Open(fFolder, "Basics.mmp", true);
        ASSERT_NE(fPictures, nullptr) << "code " << AFErrorState::Code();
        fBlobs = MMBlobLoader::Open(fFolder, "Basics.mmb", true);
        ASSERT_NE(fBlobs, nullptr) << "code " << AFErrorState::Code();
        fStrings = SKUTextTable::Create(fFolder, "Basics");
        ASSERT_NE(fStrings, nullptr);

        // The pack index: every record by kind.
        const MMScriptTable index(MakeResourceID(kPackNumber, 0));
        ASSERT_GT(index.RowCount(), 0);
        for (int32_t row = 0; row < index.RowCount(); ++row) {
            const int32_t kind = index.UShortAt(row, 0);
            ASSERT_LE(kind, 7) << "index row " << row;
            // Rows below 3 describe the pack itself, such as its name and its part files, and are
            // read by the tests that need them; from 3 on, the row's tag is the kind of the record
            // it refers to.
            if (kind >= kPaper) {
                const int32_t id = index.ResourceIDAt(row, 2);
                ASSERT_TRUE(IsEntry(id)) << "index row " << row;
                fRecords[kind].emplace_back(id);
            }
        }
    }
    void TearDown() override {
        SKUTextTable::Delete(fStrings);
        MMDeleteAllBlobCollections();
        MMDeleteAllPictureCollections();
        MMDeleteAllScriptLoaders();
        AFErrorState::Clear();
        // The variable is given up before the folder it points into is deleted.
        fCache.reset();
        fs::remove_all(fRoot);
    }

    bool IsEntry(int32_t id) const { return disctest::NamesEntry(id, kPackNumber, fScripts->File().EntryCount()); }
    bool IsPicture(int32_t id) const { return disctest::NamesEntry(id, kPackNumber, fPictures->EntryCount()); }
    // Blobs are checked against the number of the blob file itself, scripts and pictures against
    // kPackNumber; the first test makes sure that these are the same.
    bool IsBlob(int32_t id) const { return disctest::NamesEntry(id, fBlobs->Number(), fBlobs->EntryCount()); }
    std::string Text(int32_t number) const {
        // Numbers start at 1. The test for that comes before the cast, which would turn -1 into
        // 4294967295. A missing text and an empty one both come back as "", so IsText rejects
        // both.
        const char* text = number > 0 ? fStrings->Find(static_cast<uint32_t>(number)) : nullptr;
        return text ? text : "";
    }
    bool IsText(int32_t number) const { return !Text(number).empty(); }
    // A button table: row 0 holds three pictures.
    void ExpectButtonTable(int32_t id) const {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next record.
        ASSERT_TRUE(IsEntry(id));
        const MMScriptTable buttons(id);
        ASSERT_GE(buttons.RowCount(), 1);
        // Pictures are held as full four-byte ids, hence LongAt and steps of 4, unlike the
        // two-byte references to script tables.
        for (const int32_t column : {0, 4, 8}) EXPECT_TRUE(IsPicture(buttons.LongAt(0, column))) << column;
    }
    // A text style: face, size, justification and colour.
    void ExpectStyle(int32_t id) const {
        ASSERT_TRUE(IsEntry(id));
        const MMScriptTable style(id);
        ASSERT_GE(style.RowCount(), 1);
        EXPECT_STRNE(style.StringAt(0, 0), "");
        EXPECT_GT(style.LongAt(0, 4), 0);
        EXPECT_GE(style.LongAt(0, 14), 0);
        EXPECT_LE(style.LongAt(0, 14), 2);
    }

    std::string fRoot;
    std::optional<testsupport::ScopedEnvironment> fCache;
    UUDirectory fFolder;
    MMScriptLoader* fScripts = nullptr;
    MMPictureLoader* fPictures = nullptr;
    MMBlobLoader* fBlobs = nullptr;
    SKUTextTable* fStrings = nullptr;
    // Filled by SetUp and not resized afterwards. Asking for a kind without records gives an empty
    // list, over which a loop passes without checking anything, so the tests also compare the
    // number or the set of what they found.
    std::map<int32_t, std::vector<MMScriptTable>> fRecords;
};

TEST_F(ContentPackTest, TheEditionTableNamesTheContentFolderAndThePackNamesItsFiles) {
    UUDirectory disc;
    ASSERT_TRUE(disc.Set(PC_DISC_FOLDER "/"));
    SKUTextTable* edition = SKUTextTable::Create(disc, "System");
    ASSERT_NE(edition, nullptr);
    ASSERT_NE(edition->Find(1000), nullptr);
    EXPECT_STREQ(edition->Find(1000), "Content");
    SKUTextTable::Delete(edition);

    EXPECT_EQ(fScripts->Number(), kPackNumber);
    EXPECT_EQ(fPictures->Number(), kPackNumber);
    EXPECT_EQ(fBlobs->Number(), kPackNumber);
    const MMScriptTable index(MakeResourceID(kPackNumber, 0));
    EXPECT_EQ(Text(LongOf(index, 1)), "Basics");
    // Tag 0 of the index leads to a record of file names held as strings: tag 0 for the texts, 1
    // for the blobs, 2 for the pictures. The script file, in which the index itself lies, is not
    // listed.
    const MMScriptTable files(RefOf(index, 0));
    ASSERT_EQ(files.RowCount(), 3);
    EXPECT_STREQ(files.StringAt(RowOf(files, 0), 2), "Basics.txt");
    EXPECT_STREQ(files.StringAt(RowOf(files, 2), 2), "Basics.mmp");
    EXPECT_STREQ(files.StringAt(RowOf(files, 1), 2), "Basics.mmb");
    for (const char* name : {"Basics.txt", "Basics.mmp", "Basics.mmb"}) {
        EXPECT_TRUE(fs::is_regular_file(kPackFolder + name)) << name;
    }
}

TEST_F(ContentPackTest, CategoriesAndProjectTypesNameTheirTextsAndButtons) {
    std::map<int32_t, std::string> categories;
    for (const MMScriptTable& record : fRecords[kCategory]) {
        // An upper bound on the tags makes a row of an unknown sort fail here instead of being
        // passed over.
        for (int32_t row = 0; row < record.RowCount(); ++row) EXPECT_LE(record.UShortAt(row, 0), 5);
        ExpectButtonTable(RefOf(record, 2));
        // Gathered by id, so that one comparison after the loop covers the ids, the names and the
        // absence of further categories, whatever the order of the records.
        categories[LongOf(record, 3)] = Text(LongOf(record, 0));
    }
    EXPECT_EQ(categories, (std::map<int32_t, std::string>{{1, "Cards"}, {2, "Calendars"}, {3, "Celebrations"}}));

    struct Type {
        int32_t category;
        int32_t outputKind;
        std::string name;
    };
    std::map<int32_t, Type> types;
    for (const MMScriptTable& record : fRecords[kProjectType]) {
        for (int32_t row = 0; row < record.RowCount(); ++row) EXPECT_LE(record.UShortAt(row, 0), 8);
        // Together with the bound above, this makes the tags exactly 0 to 8, each present at least
        // once.
        for (const int32_t tag : {0, 1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_NE(RowOf(record, tag), -1) << tag;
        ExpectButtonTable(RefOf(record, 4));
        EXPECT_TRUE(IsText(LongOf(record, 3)));
        types[LongOf(record, 1)] = Type{LongOf(record, 0), LongOf(record, 6), Text(LongOf(record, 2))};
    }
    // Indexing the map with an unknown code would add a zeroed entry. The size is therefore
    // checked first, and a wrong code then shows up as category 0 where 1, 2 or 3 is expected.
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[21].category, 1);
    EXPECT_EQ(types[21].outputKind, 1);
    EXPECT_EQ(types[22].category, 1);
    EXPECT_EQ(types[22].outputKind, 2);
    EXPECT_EQ(types[23].category, 2);
    EXPECT_EQ(types[23].outputKind, 1);
    for (const int32_t code : {24, 25}) {
        EXPECT_EQ(types[code].category, 3) << code;
        EXPECT_EQ(types[code].outputKind, 1) << code;
    }
    for (const auto& [code, type] : types) EXPECT_FALSE(type.name.empty()) << code;
}

// Papers: the mandatory tags, the names for each type served, face layouts
// of 40-byte placements with text-size tables, prompts and item pictures.
TEST_F(ContentPackTest, PapersHoldTheirFaceLayoutsPromptsAndItemPictures) {
    // Points into the vectors of fRecords, which holds good because nothing is added to them after
    // SetUp.
    std::map<int32_t, const MMScriptTable*> papers;
    for (const MMScriptTable& record : fRecords[kPaper]) {
        SCOPED_TRACE(Text(LongOf(record, 0)));
        for (const int32_t tag : {0, 1, 2, 5, 6, 7, 8, 12}) EXPECT_NE(RowOf(record, tag), -1) << tag;
        for (int32_t row = 0; row < record.RowCount(); ++row) EXPECT_LE(record.UShortAt(row, 0), 15);
        EXPECT_TRUE(IsText(LongOf(record, 0)));
        // Tags 3 and 4 form parallel lists: the nth name is the one shown for the nth project
        // type, so their lengths have to agree.
        const std::vector<int32_t> names = LongsOf(record, 3);
        EXPECT_EQ(names.size(), LongsOf(record, 4).size());
        for (const int32_t name : names) EXPECT_TRUE(IsText(name));
        EXPECT_LE(LongOf(record, 2), 2);
        // 0 stands for a cell without a prompt and keeps the later prompts in step with their
        // cells.
        for (const int32_t prompt : LongsOf(record, 15)) EXPECT_TRUE(prompt == 0 || IsText(prompt));
        for (const int32_t picture : LongsOf(record, 14)) EXPECT_TRUE(IsPicture(picture));
        if (RowOf(record, 11) != -1) {
            const MMScriptTable panes(RefOf(record, 11));
            for (int32_t row = 0; row < panes.RowCount(); ++row) {
                for (const int32_t column : {0, 4, 8}) EXPECT_TRUE(IsPicture(panes.LongAt(row, column)));
                EXPECT_TRUE(IsText(panes.LongAt(row, 24)));
            }
        }
        const UUPoint cell = record.PointAt(RowOf(record, 6), 2);
        const UUPoint cells = RowOf(record, 9) == -1 ? UUPoint{1, 1} : record.PointAt(RowOf(record, 9), 2);
        const UUPoint gap = RowOf(record, 10) == -1 ? UUPoint{0, 0} : record.PointAt(RowOf(record, 10), 2);
        // The sheet is its cells plus the gaps between them, one gap fewer than cells: two cells
        // of 400 with a gap of 20 make 2 * 400 + 1 * 20 = 820. Without tags 9 and 10 it is a
        // single cell and no gap, so the sheet equals the cell.
        const int32_t width = cells.fX * cell.fX + (cells.fX - 1) * gap.fX;
        const int32_t height = cells.fY * cell.fY + (cells.fY - 1) * gap.fY;
        for (const int32_t id : RefsOf(record, 13)) {
            ASSERT_TRUE(IsEntry(id));
            const MMScriptTable face(id);
            // The last value read below is the two-byte reference at offset 38, which ends at 40;
            // a narrower row would make the reads run into the next one.
            EXPECT_GE(face.RowWidth(), 40);
            EXPECT_GT(face.RowCount(), 0);
            for (int32_t row = 0; row < face.RowCount(); ++row) {
                const UUBox box = face.BoxAt(row, 0);
                // Edges may touch the sheet's border, but the box has to have a positive width and
                // height, which the next line checks.
                EXPECT_TRUE(box.fLeft >= 0 && box.fTop >= 0 && box.fRight <= width && box.fBottom <= height);
                EXPECT_TRUE(box.fLeft < box.fRight && box.fTop < box.fBottom);
                // The angle is a signed 16-bit value read as unsigned. Without the cast, -90 would
                // arrive as 65446, which leaves 16 when divided by 90.
                EXPECT_EQ(static_cast<int16_t>(face.UShortAt(row, 12)) % 90, 0);
                for (const int32_t column : {26, 30}) {
                    EXPECT_GE(face.LongAt(row, column), 0);
                    EXPECT_LE(face.LongAt(row, column), 3);
                }
                for (const int32_t column : {36, 38}) {
                    const MMScriptTable sizes(face.ResourceIDAt(row, column));
                    ASSERT_GE(sizes.RowCount(), 1) << "row " << row << " column " << column;
                    // Eight 16-bit sizes at offsets 0, 2, up to 14. The cast makes a stored
                    // negative size fail the check instead of passing as a large positive one.
                    for (int32_t k = 0; k < 8; ++k) EXPECT_GT(static_cast<int16_t>(sizes.UShortAt(0, 2 * k)), 0);
                }
            }
        }
        papers[LongOf(record, 1)] = &record;
    }
    // Five entries that include 0 to 4 leave no room for another id, and a repeated id would make
    // the map smaller. It also means that the pointers fetched below are not null; an unknown id
    // would yield a null one.
    ASSERT_EQ(papers.size(), 5u);
    ASSERT_TRUE(papers.count(0) && papers.count(1) && papers.count(2) && papers.count(3) && papers.count(4));

    // The folded card: one face layout of four placements, one of them (at
    // least) upside down, two zoom levels.
    const MMScriptTable& card = *papers[0];
    EXPECT_EQ(LongsOf(card, 4), (std::vector<int32_t>{21, 24}));
    ASSERT_EQ(RefsOf(card, 13).size(), 1u);
    const MMScriptTable cardFace(RefsOf(card, 13)[0]);
    ASSERT_EQ(cardFace.RowCount(), 4);
    int32_t upsideDown = 0;
    for (int32_t row = 0; row < 4; ++row) {
        // The comparison adds 1 for a placement turned by 180 and 0 for the others.
        upsideDown += cardFace.UShortAt(row, 12) == 180;
        EXPECT_NE(cardFace.LongAt(row, 26), cardFace.LongAt(row, 30));
    }
    EXPECT_GE(upsideDown, 1);

    // The two-up postcard: two cells, a prompt for the second only.
    const MMScriptTable& postcard = *papers[1];
    // The order counts here: 22 comes first although it is not the lowest code.
    EXPECT_EQ(LongsOf(postcard, 4), (std::vector<int32_t>{22, 21, 24}));
    EXPECT_EQ(postcard.PointAt(RowOf(postcard, 9), 2).fY, 2);
    const std::vector<int32_t> prompts = LongsOf(postcard, 15);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], 0);
    EXPECT_TRUE(IsText(prompts[1]));

    // The calendars (letter for region 0, A4 for region 1): twelve face
    // layouts with as many item pictures.
    for (const int32_t id : {2, 3}) {
        const MMScriptTable& calendar = *papers[id];
        // Paper 2 belongs to region 0 and paper 3 to region 1, so the region is the id less 2.
        EXPECT_EQ(LongOf(calendar, 2), id - 2);
        EXPECT_EQ(LongsOf(calendar, 4), std::vector<int32_t>{23});
        EXPECT_EQ(RefsOf(calendar, 13).size(), 12u);
        EXPECT_EQ(LongsOf(calendar, 14).size(), 12u);
    }
}

// Asset classes of every kind with their preview, blob and bitmap tables;
// records of one class key are counted together, as the catalog merges them.
TEST_F(ContentPackTest, AssetClassesOfEveryKindNameTheirArt) {
    std::set<int32_t> kinds;
    std::map<int32_t, int32_t> blobEntries;
    for (const MMScriptTable& record : fRecords[kAssetClass]) {
        const int32_t kind = LongOf(record, 0);
        const int32_t key = LongOf(record, 1);
        SCOPED_TRACE(key);
        for (const int32_t tag : {0, 1, 2, 3, 4, 5, 6}) EXPECT_NE(RowOf(record, tag), -1) << tag;
        kinds.insert(kind);
        // A preview row holds six picture ids of four bytes each, so the number of its tip text
        // follows at 6 * 4 = 24. Only the first picture is checked.
        const MMScriptTable preview(RefOf(record, 3));
        ASSERT_GE(preview.RowCount(), 1);
        EXPECT_TRUE(IsPicture(preview.LongAt(0, 0)));
        EXPECT_TRUE(IsText(preview.LongAt(0, 24)));
        // Kinds 0, 3, 4 and 5 keep their art in a blob table under tag 7, kind 6 in a bitmap table
        // under tag 8, and kinds 1 and 2 have neither. The comparisons work both ways: a missing
        // table fails, and so does one that the kind should not have.
        const bool blobBased = kind == 0 || kind == 3 || kind == 4 || kind == 5;
        EXPECT_EQ(RowOf(record, 7) != -1, blobBased);
        EXPECT_EQ(RowOf(record, 8) != -1, kind == 6);
        if (blobBased) {
            const MMScriptTable blobs(RefOf(record, 7));
            ASSERT_GT(blobs.RowCount(), 0);
            // The blob's id is the second long of the row, at offset 4.
            for (int32_t row = 0; row < blobs.RowCount(); ++row) EXPECT_TRUE(IsBlob(blobs.LongAt(row, 4))) << row;
            // Added up over the records that share a key; the first use of a key starts from 0.
            blobEntries[key] += blobs.RowCount();
        } else if (kind == 6) {
            const MMScriptTable bitmaps(RefOf(record, 8));
            ASSERT_GT(bitmaps.RowCount(), 0);
            for (int32_t row = 0; row < bitmaps.RowCount(); ++row) {
                EXPECT_TRUE(IsPicture(bitmaps.LongAt(row, 0)));
                EXPECT_STRNE(bitmaps.StringAt(row, 4), "");
            }
        }
    }
    EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(blobEntries[100], 11) << "class 100 comes in two records of 6 and 5 pieces";
}

// Ready-mades: a blank and a designed one per project type, except the
// certificate, which has a single designed one; every asset row names a
// class of the pack and lies in its pane's design box; designed ones place
// real clip art.
TEST_F(ContentPackTest, EveryProjectTypeHasABlankAndADesignedReadyMade) {
    // Asset rows name only the key of their class, while the number of rows they take depends on
    // its kind, so the kinds are looked up here before the ready-mades are walked.
    std::map<int32_t, int32_t> classKinds;
    for (const MMScriptTable& record : fRecords[kAssetClass]) classKinds[LongOf(record, 1)] = LongOf(record, 0);

    std::map<int32_t, std::set<bool>> blankness;
    for (const MMScriptTable& record : fRecords[kReadyMade]) {
        const bool blank = record.BoolAt(RowOf(record, 2), 2);
        SCOPED_TRACE(Text(LongOf(record, 1)));
        EXPECT_TRUE(IsText(LongOf(record, 1)));
        EXPECT_TRUE(IsPicture(LongOf(record, 0)));
        // One ready-made can serve several project types. Each type collects the flags it meets,
        // so {false, true} means that it has both a designed and a blank one.
        for (const int32_t code : LongsOf(record, 3)) blankness[code].insert(blank);
        ASSERT_FALSE(RefsOf(record, 4).empty());
        for (const int32_t id : RefsOf(record, 4)) {
            const MMScriptTable restrictions(id);
            EXPECT_GT(restrictions.RowCount(), 0);
            for (int32_t row = 0; row < restrictions.RowCount(); ++row) {
                EXPECT_EQ(classKinds.count(restrictions.LongAt(row, 0)), 1u) << restrictions.LongAt(row, 0);
            }
        }
        std::vector<UUBox> designBoxes;
        for (int32_t row = 0; row < record.RowCount(); ++row) {
            // Kept in row order, because panes find their box by position.
            if (record.UShortAt(row, 0) == 5) designBoxes.push_back(record.BoxAt(row, 2));
        }
        ASSERT_FALSE(designBoxes.empty());
        int32_t clipArt = 0;
        std::vector<int32_t> monthOffsets; // of the calendars, item by item
        for (const int32_t itemID : RefsOf(record, 6)) {
            const MMScriptTable item(itemID);
            ASSERT_GT(item.RowCount(), 0);
            for (int32_t pane = 0; pane < item.RowCount(); ++pane) {
                // Panes beyond the last box share it: with one box, pane 1 takes min(1, 0) = 0.
                // The subtraction cannot wrap below zero, as the list was found not to be empty.
                const UUBox design = designBoxes[std::min<size_t>(static_cast<size_t>(pane), designBoxes.size() - 1)];
                const MMScriptTable assets(item.ResourceIDAt(pane, 0));
                // The table stores no lengths. An asset is a run of rows that opens with its class
                // key and its box, and the kind of the class gives the length of the run, so each
                // branch has to advance r by the right amount. A kind 0 asset at row 0 followed by
                // one of kind 1 ends at 0 + 8 + 10 = 18. A wrong step would make the next class
                // key be read from the middle of an asset.
                for (int32_t r = 0; r < assets.RowCount();) {
                    const auto kind = classKinds.find(assets.LongAt(r, 2));
                    ASSERT_NE(kind, classKinds.end()) << "row " << r;
                    const UUBox box = assets.BoxAt(r + 1, 2);
                    EXPECT_TRUE(box.fLeft >= design.fLeft && box.fTop >= design.fTop && box.fRight <= design.fRight &&
                                box.fBottom <= design.fBottom)
                        << "row " << r;
                    if (kind->second == 0 || kind->second == 4 || kind->second == 5) {
                        EXPECT_TRUE(IsBlob(assets.LongAt(r + 7, 2))) << "row " << r;
                        // Kinds 4 and 5 name a blob in the same row, but only kind 0 counts as
                        // clip art for the check against the blank flag.
                        clipArt += kind->second == 0;
                        r += 8;
                    } else if (kind->second == 3) {
                        r += 8;
                    } else if (kind->second == 1) {
                        EXPECT_TRUE(IsText(assets.LongAt(r + 7, 2))) << "row " << r;
                        // A kind 1 asset has its text in row 7 and its style in row 8; kind 2 has
                        // no text, so its style moves up to row 7 and the month offset follows.
                        ExpectStyle(assets.ResourceIDAt(r + 8, 2));
                        r += 10;
                    } else if (kind->second == 2) {
                        ExpectStyle(assets.ResourceIDAt(r + 7, 2));
                        monthOffsets.push_back(assets.LongAt(r + 8, 2));
                        r += 9;
                    } else {
                        // Only kind 6 is left here; its asset takes the seven common rows and no
                        // more.
                        r += 7;
                    }
                    // Equality is the normal end of the table; a larger value means that the last
                    // asset was cut short or a step was wrong.
                    ASSERT_LE(r, assets.RowCount()) << "an asset's rows run past its table";
                }
            }
        }
        // Fails both for a blank one with clip art and for a designed one without any.
        EXPECT_EQ(clipArt > 0, !blank);
        // A wall calendar: twelve items whose calendars each step by their
        // own month offset from the current month, so the year runs on.
        const std::vector<int32_t> codes = LongsOf(record, 3);
        if (std::find(codes.begin(), codes.end(), 23) != codes.end()) {
            EXPECT_EQ(RefsOf(record, 6).size(), 12u);
            // Offsets are gathered across items and panes, so this also proves that the twelve
            // items hold one calendar each on average and in rising order of month.
            EXPECT_EQ(monthOffsets, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        }
    }
    for (const int32_t code : {21, 22, 23, 24}) {
        EXPECT_EQ(blankness[code], (std::set<bool>{false, true})) << code;
    }
    // false means not blank, so this type has designed ready-mades only.
    EXPECT_EQ(blankness[25], std::set<bool>{false});
}

// Every picture unpacks as a 32-bit picture the engine can draw.
TEST_F(ContentPackTest, EveryPictureUnpacks) {
    ASSERT_GT(fPictures->EntryCount(), 0);
    for (int32_t i = 0; i < fPictures->EntryCount(); ++i) {
        SCOPED_TRACE(fPictures->File().SubfileName(i));
        const UUDelta size = fPictures->PictureSize(i);
        EXPECT_GT(size.fDx, 0);
        EXPECT_GT(size.fDy, 0);
        MMBitmap bitmap;
        const MMPalette256* palette = nullptr;
        ASSERT_TRUE(fPictures->GetBitmap(i, bitmap, &palette));
        EXPECT_EQ(fPictures->BitDepth(i), 32);
        // Given back before the next round, so that the unpacked pictures do not pile up over the
        // loop.
        fPictures->ReleaseData(i);
    }
    // Catches an error that was reported while the calls above still returned success; SetUp left
    // the state clear.
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

// --- The writer on sources of its own --------------------------------------

class ContentPackTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/content-pack-tool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the tool is run. The list gives the two pieces of clip art that the sources below
        // can name.
        std::ofstream(fRoot + "/clipart.list")
            << "# id name source\n0x00400000 Star star.svg\n0x00400001 Moon moon.svg\n";
    }
    void TearDown() override { fs::remove_all(fRoot); }

    // Runs content-pack on the source; its exit status, its messages in
    // fMessages.
    int Run(const std::string& source) {
        std::ofstream(fRoot + "/Test.content") << source;
        // Only the error stream goes to the messages file. The tool gets the source, the output
        // folder and an art folder, which turns up as a prefix in the render list.
        const std::string command = std::string(PC_CONTENT_PACK) + " " + fRoot + "/Test.content " + fRoot +
                                    "/out /art 2>" + fRoot + "/messages";
        const int status = std::system(command.c_str());
        fMessages = Read("messages");
        // std::system returns a wait status, not the exit code, so it has to be decoded. A tool
        // ended by a signal gives -1, which matches neither the 0 nor the 1 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, so missing output shows up as a
        // failed comparison.
        std::ifstream in(fRoot + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string fRoot;
    std::string fMessages;
};

const char kPackHead[] = "pack\n"
                         "  file-number 64\n"
                         "  name \"Test\"\n"
                         "  strings Test.txt\n"
                         "  pictures Test.mmp\n"
                         "  clipart clipart.list\n";

// The tables as script-pack reads them: entry 0 the index with the record
// kinds, the part-file record, texts numbered once each, references as entry
// index + 1, clip art by its blob id, pictures by the pack's number.
TEST_F(ContentPackTool, WritesRecordsTextsAndReferences) {
    // The source uses each sort of reference once. The text "Test" occurs three times, as the name
    // of the pack, the tip of the preview and the name of the category, and has to come out as
    // text 1 in each place.
    ASSERT_EQ(Run(std::string(kPackHead) +
                  "picture dot 8 8 none plain\n"
                  "  art Moon 0 0 8 8\n"
                  "text-sizes s 1 2 3 4 5 6 7 8\n"
                  "asset-class\n"
                  "  kind 0\n"
                  "  key 9\n"
                  "  preview dot \"Test\"\n"
                  "  blob 1 Moon\n"
                  "category\n"
                  "  name \"Test\"\n"
                  "  id 3\n"
                  "paper\n"
                  "  face\n"
                  "    place 0 0 100 50 inner 5 5 -5 -5 turn 180 zoom 0 eFitToWindowX2 sizes s s\n"),
              0)
        << fMessages;
    const std::string manifest = Read("out/Test.manifest");
    EXPECT_NE(manifest.find("file-number 64\ntable index tables/0.table\ntable files tables/1.table\n"),
              std::string::npos)
        << manifest;
    // index: name text 1, the part files (entry 1), the class (entry 3), the
    // category (entry 6), the paper (entry 7).
    EXPECT_EQ(Read("out/tables/0.table"), "format record 10\nrow 1 long:1\nrow 0 2\nrow 5 4\nrow 7 7\nrow 3 8\n");
    EXPECT_EQ(Read("out/tables/1.table"), "format record 10\nrow 0 \"Test.txt\"\nrow 2 \"Test.mmp\"\n");
    EXPECT_EQ(Read("out/tables/2.table"), "format sizes 16\nrow 1 2 3 4 5 6 7 8\n");
    // The references 5 and 6 are the preview at entry 4 and the blob table at entry 5, each stored
    // as its index plus 1.
    EXPECT_EQ(Read("out/tables/3.table"), "format record 10\nrow 0 long:0\nrow 1 long:9\nrow 3 5\nrow 7 6\n");
    // The picture id is the file number in the upper 16 bits and the index in the lower: 64 *
    // 65536 + 0 = 4194304.
    EXPECT_EQ(Read("out/tables/4.table"),
              "format preview 28\nrow long:4194304 long:4194304 long:4194304 long:4194304 long:4194304 "
              "long:4194304 long:1\n"); // picture 0 of file 64 for the tab's six looks, tip 1
    // Moon's id 0x00400001 from the clip-art list is 4194305 in decimal.
    EXPECT_EQ(Read("out/tables/5.table"), "format blobs 8\nrow long:1 long:4194305\n");
    EXPECT_EQ(Read("out/tables/6.table"), "format record 10\nrow 0 long:1\nrow 3 long:3\n");
    // Adding up the widths gives the offsets that the pack test reads: the box fills 0 to 7, the
    // long -1 starts at 8, the turn at 12, the next long at 14, the inner box at 18, the zoom
    // levels at 26 and 30, a 16-bit 100 at 34 and the two size references at 36 and 38. Both
    // references are 3, the size table at entry 2 plus 1.
    EXPECT_EQ(Read("out/tables/8.table"),
              "format face 40\nrow 0 0 100 50 long:-1 180 long:0 5 5 -5 -5 long:0 long:3 100 3 3\n");
    // The first line is skipped and not compared; the texts start after it.
    EXPECT_EQ(Read("out/Test.txt").substr(Read("out/Test.txt").find('\n') + 1), "1, \"Test\"\n");
    EXPECT_EQ(Read("out/pictures.manifest").substr(Read("out/pictures.manifest").find('\n') + 1),
              "file-number 64\npicture dot art/dot.ppm mask=art/dot.mask.pgm packed mode=3\n");
    // The clip art is named Moon in the source, and the list turns that name into the file
    // moon.svg.
    EXPECT_EQ(Read("out/render.list"), "picture dot 8 8 none plain\nart /art/moon.svg 0 0 8 8\nend\n");
}

// Sources the writer refuses, each with a message that names its line.
TEST_F(ContentPackTool, RefusesWhatTheRecordsCannotHold) {
    // Each body is the smallest source that breaks one rule, and the message is looked for as a
    // part of the output, so the path printed before it does not matter.
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"asset-class\n  key 1\n", ":8: a class names its kind before its key"},
        {"asset-class\n  kind 1\n  key 2\nready-made\n  item\n  pane\n  art 2 0 0 9 9 Star\n",
         ":13: class 2 is of kind 1; art rows take classes of kind 0"},
        {"asset-class\n  kind 0\n  key 2\n  blob 1 Sun\n", ":10: no clip art 'Sun'"},
        {"ready-made\n  thumbnail nothing\n", ":8: no picture 'nothing' declared before"},
        {"paper\n  face\n  place 0 0 9 9\n", ":9: a placement names its two text-size tables"},
        {"paper\n  place 0 0 9 9\n", ":8: a placement belongs to a face"},
        {"paper\n  face\n  place 0 0 9 9 turn 45\n", ":9: a placement turns by 0, 90, 180 or 270 degrees"},
        {"category\n  name \"a \\q\"\n", ":8: only \\\" and \\\\ are escapes"},
        {"paper\n  dpi 70000\n", ":8: '70000' is not a number from 1 to 32767"},
        {"category\n  colour 3\n", ":8: unknown category statement 'colour'"},
        {"ready-made\n  pane\n", ":8: a pane belongs to an item"},
        {"asset-class\n  kind 0\n  key 5\nasset-class\n  kind 1\n  key 5\n", ":12: class 5 is of kind 0 already"},
        {"text-sizes s 1 2 3 4 5 6 7 8\ntext-sizes s 1 2 3 4 5 6 7 8\n", ":8: text-size table 's' is declared twice"},
        // Checked when the block ends (here at the end of the source).
        {"text-sizes s 1 2 3 4 5 6 7 8\npaper\n  face\n  place 0 0 9 9 sizes s s\n  face\n",
         "at the end: paper.3: face layout 1 has 0 placements, the first 1"},
        {"picture p 8 8 none plain\npaper\n  face\n  item-picture p\n",
         "item pictures go with two or more face layouts, one for each"},
        {"paper\n  cells 1 2\n  prompt 0\n  prompt \"a\"\n  prompt 0\n", "more prompts than sheet cells"},
        {"ready-made\n  restrictions\n", "a ready-made has a restriction table and an item table at least"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each run overwrites the source and the messages of the one before, so a message found
        // below belongs to this case. The status has to be exactly 1, which tells a refusal from a
        // crash.
        EXPECT_EQ(Run(std::string(kPackHead) + c.body), 1);
        EXPECT_NE(fMessages.find(c.message), std::string::npos) << fMessages;
    }
}

} // namespace
