// The project file: documents built from the sample disc's content pack
// (with the test kind standing in for every asset kind, and photos in the
// photo table) saved and opened again; damaged files that open as far as
// they read or are refused; boxes the file cannot hold; saves interrupted
// after any number of bytes, which must leave the old file as it was.

#include "project/ProjectFile.h"

#include "engine/UUChunkStream.h"
#include "project/AIAsset.h"
#include "foundation/tests/FailingSafeFile.h"
#include "foundation/UUSafeFile.h"
#include "project/CalAsset.h"
#include "project/CookieAsset.h"
#include "project/ContentCatalog.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"
#include "project/tests/CatalogFixture.h"
#include "project/tests/ProjectFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using projectfiletest::AddStored;
using projectfiletest::ByteStream;
using projectfiletest::BytesOf;
using projectfiletest::MakePhoto;
using projectfiletest::StoredAsset;
using projectfiletest::StoredPhoto;

// Class key under which the card's two photo assets and its photo group are both filed.
// BirthdayCard must use the same key for the assets and the group, as the tests look photos up by
// this class and a slot number.
constexpr int32_t kPhotoClass = 400;

// --- Where things lie in a saved file ---

struct Head {
    // Offset of the chunk's first byte in the file. The other three fields are the 12 bytes stored
    // there: total counts from this offset to the next chunk, and header counts from it to the
    // chunk's body, so both include the 12 bytes of the head itself.
    size_t at = 0;
    int32_t id = 0;
    int32_t total = 0;
    int32_t header = 0;
};

// Copies the bytes because fields may lie at odd places, such as the pack count at offset 14,
// where a cast pointer would be misaligned. Nothing checks the range: the caller must have four
// bytes from the offset on, and the value is read in the host's byte order.
int32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Overwrites four bytes in place and never grows the vector, so all offsets found earlier stay
// valid. The tests use it to damage one field of a good file, or to set a total once the size is
// known.
void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
void Put16(std::vector<uint8_t>& bytes, size_t at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }

// Reads the three numbers as they stand, without checking the id or whether the lengths make
// sense, so it fits intact files and offsets already known to start a chunk.
Head HeadAt(const std::vector<uint8_t>& bytes, size_t at) {
    return Head{at, Get32(bytes, at), Get32(bytes, at + 4), Get32(bytes, at + 8)};
}

// The chunks of a file whose first item's first pane holds assets.
struct Layout {
    // Walks an intact saved file once. A chunk's body starts at its offset plus its header, and
    // its neighbour at its offset plus its total. The walk trusts these lengths, so it must run on
    // good bytes before a test damages a copy.
    explicit Layout(const std::vector<uint8_t>& bytes) {
        project = HeadAt(bytes, 0);
        size_t p = static_cast<size_t>(project.header);
        productName = HeadAt(bytes, p);
        p += static_cast<size_t>(productName.total);
        version = HeadAt(bytes, p);
        p += static_cast<size_t>(version.total);
        restrictions = HeadAt(bytes, p);
        p += static_cast<size_t>(restrictions.total);
        photos = HeadAt(bytes, p);
        p += static_cast<size_t>(photos.total);
        // The item count is a bare 32-bit number between the photo chunk and the first item, not a
        // chunk of its own, which is why the item's head is read four bytes further on.
        itemCount = p;
        // With no items the file ends behind the count, so reading on would leave the buffer. The
        // heads from the item onwards then stay zero and must not be used.
        if (Get32(bytes, itemCount) == 0) return;
        item = HeadAt(bytes, p + 4);
        pane = HeadAt(bytes, item.at + static_cast<size_t>(item.header));
        // Only meaningful when the first item has at least two panes, as the birthday card does.
        // The bytes behind a sole pane would be something else, or the end of the file.
        secondPane = HeadAt(bytes, pane.at + static_cast<size_t>(pane.total));
        placements = HeadAt(bytes, pane.at + static_cast<size_t>(pane.header));
        assetCount = placements.at + static_cast<size_t>(placements.total);
        firstAsset = HeadAt(bytes, assetCount + 4);
    }
    Head project, productName, version, restrictions, photos, item, pane, secondPane, placements, firstAsset;
    // Offsets of the two bare counts, not their values: read them with Get32, or write there to
    // damage them.
    size_t itemCount = 0;
    size_t assetCount = 0;
};

// The asset records of a pane chunk, in file order.
std::vector<Head> AssetRecords(const std::vector<uint8_t>& bytes, const Head& pane) {
    // A pane's body opens with its placement chunk, then comes a bare 32-bit asset count, then the
    // records end to end. Each record's total leads to the next, so records of different kinds and
    // lengths are passed without knowing their fields.
    const Head placements = HeadAt(bytes, pane.at + static_cast<size_t>(pane.header));
    const size_t countAt = placements.at + static_cast<size_t>(placements.total);
    std::vector<Head> records;
    size_t at = countAt + 4;
    for (int32_t i = 0; i < Get32(bytes, countAt); ++i) {
        records.push_back(HeadAt(bytes, at));
        at += static_cast<size_t>(records.back().total);
    }
    return records;
}

// One text record as the text kind stores it: its kind, the common fields
// (class, no flags, layer, box, upright and unflipped), no selection, zoom
// level 0 and the rich text's bytes.
std::vector<uint8_t> TextRecord(int32_t classKey, int32_t layer, const UUBox& box, const std::string& rtf) {
    std::vector<uint8_t> bytes;
    // Appends the low bytes of the value, lowest first. The cast to unsigned keeps the shift free
    // of sign extension, so -1 with a width of 2 gives the bytes FF FF.
    const auto put = [&bytes](int32_t value, int width) {
        for (int b = 0; b < width; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b)));
    };
    // Joins two 16-bit coordinates into one word, the first in the low half. Masking the low one
    // keeps a negative value from spilling into the other: -30 becomes 0xFFE2. For the box (10,
    // 10, 200, 60) the words are 0x000A000A and 0x003C00C8.
    const auto packed = [](int32_t low, int32_t high) {
        return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFFu) | (static_cast<uint32_t>(high) << 16));
    };
    // The first three numbers are the chunk's head: its id, a total that is still unknown, and a
    // header of 16 bytes, which is the 12 of the head and the 4 of the kind. The last zero is the
    // rotation.
    for (int32_t field : {kAssetChunkId, 0, 16, kAssetKindText, classKey, 0, layer, packed(box.fLeft, box.fTop),
                          packed(box.fRight, box.fBottom), 0})
        put(field, 4);
    put(0, 2); // no flips
    put(0, 2);
    put(-1, 2);
    put(0, 4);
    put(static_cast<int32_t>(rtf.size()), 4);
    bytes.insert(bytes.end(), rtf.begin(), rtf.end());
    // The total can only be set now that the text has been appended. It must cover the whole
    // record, since a reader uses it to find the record behind this one.
    Put32(bytes, 4, static_cast<int32_t>(bytes.size()));
    return bytes;
}

// Where a text record's rich-text length lies: behind its head, its kind,
// the common fields, the selection and the zoom level.
constexpr size_t kTextLengthOffset = 12 + 4 + 26 + 4 + 4;

// Removes the assets of the test kind that the predicate picks.
template <class Pick>
void RemoveStored(ProjectDocument& document, Pick pick) {
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        for (int32_t j = 0; j < document.Item(i)->PaneCount(); ++j) {
            ProjectPane& pane = *document.Item(i)->Pane(j);
            // The visit only gathers pointers and the removal follows when it is over, so a list
            // is not changed while it is being walked. The cast passes over assets of the real
            // kinds, even if the predicate would have picked them.
            struct Collect : AssetProcessor {
                explicit Collect(Pick& p) : fPick(p) {}
                bool Visit(Asset& a) override {
                    if (dynamic_cast<StoredAsset*>(&a) != nullptr && fPick(a)) fFound.push_back(&a);
                    return true;
                }
                Pick& fPick;
                std::vector<Asset*> fFound;
            } stored(pick);
            pane.VisitBackToFront(stored);
            for (Asset* asset : stored.fFound) pane.RemoveAsset(asset);
        }
    }
}

// Each pane's assets by kind and class, back to front.
std::string KindsAndClasses(const ProjectDocument& document) {
    std::ostringstream out;
    // Uses just the kind and class, which any asset has, so it also works on documents with real
    // texts or calendars, where AssetDescriber would throw. An asset of kind 1 and class 299 shows
    // as " 1/299", and the tests search for that form. It writes to the same stream as the loop
    // below, so the assets land behind their pane's label.
    struct Kinds : AssetProcessor {
        explicit Kinds(std::ostream& o) : fOut(o) {}
        bool Visit(Asset& a) override {
            fOut << ' ' << a.Kind() << '/' << a.AssetClass();
            return true;
        }
        std::ostream& fOut;
    } kinds(out);
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        for (int32_t j = 0; j < document.Item(i)->PaneCount(); ++j) {
            out << "pane " << i << '.' << j << ':';
            document.Item(i)->Pane(j)->VisitBackToFront(kinds);
            out << '\n';
        }
    }
    return out.str();
}

// --- Describing a document, field by field ---

void Describe(std::ostream& out, const UUBox& box) {
    out << '(' << box.fLeft << ',' << box.fTop << ',' << box.fRight << ',' << box.fBottom << ')';
}

// Prints one line per asset, depth included, so two equal descriptions also mean equal depths. The
// cast to a StoredAsset reference throws std::bad_cast for any other kind: visit only panes whose
// assets all come from the test kind.
class AssetDescriber : public AssetProcessor {
public:
    explicit AssetDescriber(std::ostream& out) : fOut(out) {}
    bool Visit(Asset& asset) override {
        fOut << "  asset kind " << asset.Kind() << " class " << asset.AssetClass() << " layer " << asset.Layer()
             << " depth " << asset.Depth() << " flags " << asset.Flags().fBits << " rotation " << asset.Rotation()
             << " flips " << asset.HorizFlip() << asset.VertFlip() << " own "
             << dynamic_cast<StoredAsset&>(asset).fOwn << ' ';
        Describe(fOut, asset.OwnLocation());
        fOut << '\n';
        return true;
    }

private:
    std::ostream& fOut;
};

// A pane's fields, placements and assets (of the test kind).
std::string Describe(const ProjectPane& pane) {
    std::ostringstream out;
    out << " rotation " << pane.Rotation() << " fit " << pane.PrintFit() << " zoom " << pane.Zoom() << ' ';
    for (const UUBox& box : {pane.Box(), pane.InnerBox(), pane.FirstViewBox(), pane.ZoomedViewBox()})
        Describe(out, box);
    out << '\n';
    for (int32_t l = 0; l < pane.PlacementCount(); ++l) {
        // Placements are compared through the bytes they save rather than through their fields.
        // The bytes are printed as int, because a stream would write a uint8_t as a character.
        FSGrowableMemory record(0, 0);
        EXPECT_TRUE(pane.Placement(l).Save(record));
        out << "  placement";
        for (uint8_t b : BytesOf(record)) out << ' ' << int(b);
        out << '\n';
    }
    AssetDescriber describer(out);
    pane.VisitBackToFront(describer);
    return out.str();
}

// Two documents are compared by comparing these strings, so a failing test prints the differing
// field. Photos are not part of it, since they live in the PhotoTable and are compared apart. An
// empty restriction list still gives a line, so a missing list shows up as well.
std::string Describe(const ProjectDocument& document) {
    std::ostringstream out;
    out << "project " << document.ProjectID() << " paper " << document.PaperID() << '\n';
    for (int32_t l = 0; l < document.RestrictionListCount(); ++l) {
        out << "restrictions";
        const UUGrowableArray<AssetRestriction>& list = *document.RestrictionsFor(l);
        for (int32_t r = 0; r < list.Count(); ++r) {
            const AssetRestriction& x = *list.ItemAt(r);
            out << ' ' << x.fClassKey << '/' << x.fLimit << '/' << x.fLayer << '/' << x.fFlags;
        }
        out << '\n';
    }
    for (int32_t i = 0; i < document.ItemCount(); ++i) {
        const ProjectItem& item = *document.Item(i);
        for (int32_t j = 0; j < item.PaneCount(); ++j) out << "pane " << i << '.' << j << Describe(*item.Pane(j));
    }
    return out.str();
}

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string, so a test that compares old and new contents should also know that the old one was not
// empty.
std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Used to see that a save leaves no temporary file behind. The directory iterator gives no fixed
// order, which does not matter for the comparisons here, as they expect a single name.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The sample pack (a copy in the test's data folder) and the birthday card
// built from it, its assets made by the test kind, two photo assets of the
// photo class on the inside left pane and photos in three of its slots.
class ProjectFileTest : public catalogtest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // A fatal failure inside a helper leaves only that helper. The wrapper makes it end SetUp
        // too, before a catalog is opened on a folder without the copied pack.
        ASSERT_NO_FATAL_FAILURE(CopyBasicsPack());
        fCatalog = std::make_unique<ContentCatalog>(catalogtest::Dir(Data()));
    }

    // Returns null when the card cannot be built. It uses EXPECT throughout because the ASSERT
    // macros need a function returning void, so each caller has to check the pointer itself. The
    // side sets the size of the photos, and so of the file: tests that load or save once per byte
    // pass a small one.
    std::unique_ptr<ProjectDocument> BirthdayCard(int32_t photoSide = 40) {
        UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
        EXPECT_TRUE(fCatalog->ReadyMadesForProject(21, readyMades));
        EXPECT_EQ(readyMades.Count(), 2);
        if (readyMades.Count() < 2) return nullptr;
        std::unique_ptr<ProjectDocument> document =
            ProjectDocument::BuildFromReadyMade(nullptr, fCatalog->FindProjectType(21), fCatalog->FindPaper(0),
                                                *readyMades.ItemAt(0), *fCatalog, UUBox(0, 0, 800, 600));
        EXPECT_NE(document, nullptr);
        if (document == nullptr) return nullptr;
        ProjectPane& pane = *document->Item(0)->Pane(2);
        // The last arguments, 1 and 2, match the photo slots filled below. The clip art has layers
        // -3 and 5, so that the pane has assets behind and in front of those with layer 0.
        AddStored(pane, kAssetKindCookie, kPhotoClass, UUBox(10, 20, 110, 95), 0, 1);
        AddStored(pane, kAssetKindCookie, kPhotoClass, UUBox(-30, 40, 60, 140), 0, 2);
        AddStored(pane, kAssetKindClipArt, 100, UUBox(0, 0, 50, 50), -3, 7);
        AddStored(pane, kAssetKindClipArt, 101, UUBox(5, 5, 55, 55), 5, 8);

        // The table belongs to the fixture, so it is emptied first and ends with exactly one
        // group, however often a test builds a card.
        fPhotos.Clear();
        fPhotos.AddPhotoGroup(kPhotoClass);
        const auto entry = [](UUOwned<MMPhotoImage> photo, int32_t shape) {
            return UUOwned<CookieData>(new CookieData(photo, shape, UUBox(2, 3, 30, 20), UUBox(0, 0, 32, 24)));
        };
        // With the default side of 40 the photos measure 40 by 30 and 20 by 10; with 8 they
        // measure 8 by 6 and 4 by 2. Each uses another pixel depth, and each shape ID is 0x400000
        // plus the slot, which the round trip test relies on.
        fPhotos.SetPhoto(kPhotoClass, 1, entry(MakePhoto(photoSide, photoSide * 3 / 4, kMMDepth24, 1), 0x400001));
        fPhotos.SetPhoto(kPhotoClass, 2, entry(MakePhoto(photoSide / 2, photoSide / 4, kMMDepth8, 2), 0x400002));
        // Chosen by the user, but no asset of the project shows it.
        fPhotos.SetPhoto(kPhotoClass, 3, entry(MakePhoto(8, 8, kMMDepth32, 3), 0x400003));
        return document;
    }

    // Saves with the fixture's photo table, not one given by the caller, so a card's photos are in
    // the bytes only after BirthdayCard has run. For a document loaded into another table, call
    // ProjectFile::Save directly.
    std::vector<uint8_t> Saved(const ProjectDocument& document) {
        FSGrowableMemory memory(0, 0);
        EXPECT_TRUE(ProjectFile::Save(document, fPhotos, memory));
        return BytesOf(memory);
    }

    std::unique_ptr<ProjectDocument> Load(const std::vector<uint8_t>& bytes, PhotoTable& photos,
                                          ProjectFile::LoadReport* report = nullptr) {
        ByteStream stream(bytes);
        return ProjectFile::Load(nullptr, *fCatalog, *stream, photos, report);
    }

    projectfiletest::ScopedStoredKinds fKinds;
    // The photos of the project being saved. Loads go into a table local to the test, so what was
    // read can be compared with what was written.
    PhotoTable fPhotos;
};

TEST_F(ProjectFileTest, TheBirthdayCardWithPhotosReadsBackAsItWasSaved) {
    const std::unique_ptr<ProjectDocument> card = BirthdayCard();
    ASSERT_NE(card, nullptr);
    const std::vector<uint8_t> bytes = Saved(*card);

    PhotoTable photos;
    photos.AddPhotoGroup(777); // the open project's, replaced by the file's
    ProjectFile::LoadReport report;
    const std::unique_ptr<ProjectDocument> loaded = Load(bytes, photos, &report);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(report.fDamaged);
    // Compares everything Describe prints, so a field added to the file format is only covered
    // here once Describe prints it too.
    EXPECT_EQ(Describe(*loaded), Describe(*card));
    EXPECT_EQ(loaded->Catalog(), fCatalog.get());
    EXPECT_EQ(loaded->Item(0)->Pane(2)->AssetCount(), card->Item(0)->Pane(2)->AssetCount());

    EXPECT_EQ(photos.FindGroup(777), nullptr);
    ASSERT_EQ(photos.GroupCount(), 1);
    for (int32_t slot : {1, 2}) {
        EXPECT_TRUE(photos.FindGroup(kPhotoClass)->IsUsed(slot)) << slot;
        EXPECT_EQ(photos.FindPhoto(kPhotoClass, slot)->ShapeID(), 0x400000 + slot);
        EXPECT_EQ(StoredPhoto(photos.FindPhoto(kPhotoClass, slot)->Photo()),
                  StoredPhoto(fPhotos.FindPhoto(kPhotoClass, slot)->Photo()));
    }
    EXPECT_FALSE(photos.FindGroup(kPhotoClass)->IsUsed(3)) << "no asset showed it: not saved";

    // What was read writes the very same file again.
    FSGrowableMemory again(0, 0);
    // Saves what was read together with the photos that were read, not the fixture's. Equal bytes
    // show that nothing the writer stores was lost or changed on the way in, including anything
    // Describe does not print.
    EXPECT_TRUE(ProjectFile::Save(*loaded, photos, again));
    EXPECT_EQ(BytesOf(again), bytes);

    // The file's frame: chunks 2, 6, 7, 8, 9, then the item count and
    // chunk 3; a pane's header is 42 bytes behind its head, a placement 68.
    const Layout layout(bytes);
    EXPECT_EQ(layout.project.id, 2);
    // The project chunk encloses all the others, so its total is the size of the file. A test that
    // takes bytes out has to lower it.
    EXPECT_EQ(static_cast<size_t>(layout.project.total), bytes.size());
    EXPECT_EQ(layout.productName.id, 6);
    // The name starts right behind the 12-byte head, and building the string from a plain pointer
    // relies on the zero that ends it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + layout.productName.at + 12)),
              "Vantor Folivant");
    EXPECT_EQ(layout.version.id, 7);
    EXPECT_EQ(Get32(bytes, layout.version.at + 12), 0x00010002);
    EXPECT_EQ(layout.restrictions.id, 8);
    EXPECT_EQ(layout.photos.id, 9);
    EXPECT_EQ(Get32(bytes, layout.itemCount), 1);
    EXPECT_EQ(layout.item.id, 3);
    EXPECT_EQ(layout.pane.id, 4);
    EXPECT_EQ(layout.pane.header, 12 + 42);
    EXPECT_EQ(layout.placements.id, 10);
    // The placement chunk is a 12-byte head, a 32-bit count and 68 bytes for each placement, so
    // two placements would give 16 + 136 = 152 bytes.
    EXPECT_EQ(layout.placements.total, 16 + 68 * Get32(bytes, layout.placements.at + 12));
    EXPECT_EQ(layout.firstAsset.id, 5);
    // Offset 14 follows the 12-byte head and two flag bytes. The pack count is 32 bits wide there,
    // and the 16-bit pack keys start at 18.
    EXPECT_EQ(Get32(bytes, 14), 1) << "one pack: type, paper and assets all come from the sample pack";
}

TEST_F(ProjectFileTest, AnEmptyProjectIsItsFrameAndNoItems) {
    const ProjectDocument empty(*fCatalog->FindProjectType(23), *fCatalog->FindPaper(2), fCatalog.get());
    const std::vector<uint8_t> bytes = Saved(empty);
    const Layout layout(bytes);
    // 14 is the 12-byte head and a 16-bit list count, with no lists behind it.
    EXPECT_EQ(layout.restrictions.total, 14) << "L = 0";
    EXPECT_EQ(Get32(bytes, layout.itemCount), 0);
    // Nothing follows the item count, so the file ends four bytes after its offset. Layout returns
    // early for this file, and its item and pane heads must not be read.
    EXPECT_EQ(layout.itemCount + 4, bytes.size());
    PhotoTable photos;
    const std::unique_ptr<ProjectDocument> loaded = Load(bytes, photos);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ProjectID(), 23);
    EXPECT_EQ(loaded->PaperID(), 2);
    EXPECT_EQ(loaded->ItemCount(), 0);
    EXPECT_EQ(loaded->RestrictionListCount(), 0);
}

// The product name and the version word carry no meaning: a file without
// them reads the same, whether its flags say so or not.
TEST_F(ProjectFileTest, AFileWithoutProductNameAndVersionReadsTheSame) {
    const std::unique_ptr<ProjectDocument> card = BirthdayCard(8);
    ASSERT_NE(card, nullptr);
    const std::vector<uint8_t> good = Saved(*card);
    const Layout layout(good);
    // Keeps the bytes up to the product name and goes on with the restrictions, so the two chunks
    // between them are gone and the rest is untouched.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(layout.productName.at));
    bytes.insert(bytes.end(), good.begin() + static_cast<std::ptrdiff_t>(layout.restrictions.at), good.end());
    // Without the new total the project chunk would claim more bytes than the file has, and the
    // load would report damage for that reason instead of reading cleanly.
    Put32(bytes, 4, static_cast<int32_t>(bytes.size()));
    for (uint8_t flag : {1, 0}) {
        SCOPED_TRACE(int(flag));
        // The two bytes behind the project chunk's head are the flags for these chunks. Both
        // values must read alike, so the reader has to go by the chunks it meets and not by the
        // flags.
        bytes[12] = flag;
        bytes[13] = flag;
        PhotoTable photos;
        ProjectFile::LoadReport report;
        const std::unique_ptr<ProjectDocument> loaded = Load(bytes, photos, &report);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(report.fDamaged);
        EXPECT_EQ(Describe(*loaded), Describe(*card));
        EXPECT_EQ(photos.GroupCount(), 1);
    }
}

TEST_F(ProjectFileTest, MoreRestrictionListsThanTheFileCountsFailTheSave) {
    ProjectDocument empty(*fCatalog->FindProjectType(23), *fCatalog->FindPaper(2), fCatalog.get());
    // 32767 is the largest number a signed 16-bit count can hold, so this save still works and the
    // one with a list more, 32768, has to fail.
    for (int32_t l = 0; l < 32767; ++l) empty.AppendRestrictionList();
    FSGrowableMemory fits(0, 0);
    EXPECT_TRUE(ProjectFile::Save(empty, fPhotos, fits));
    empty.AppendRestrictionList();
    FSGrowableMemory cut(0, 0);
    EXPECT_FALSE(ProjectFile::Save(empty, fPhotos, cut));
}

// Depths are not stored: the assets come back in their lists' order with
// fresh depths, whatever depths they had.
TEST_F(ProjectFileTest, AnAssetBlockRebuildsTheListsWithFreshDepths) {
    ProjectPane pane(UUBox(0, 0, 400, 300), UUBox(10, 10, 390, 290), nullptr);
    AddStored(pane, kAssetKindClipArt, 1, UUBox(0, 0, 10, 10), 0, 1);
    AddStored(pane, kAssetKindClipArt, 2, UUBox(0, 0, 10, 10), 5, 2);
    AddStored(pane, kAssetKindClipArt, 3, UUBox(0, 0, 10, 10), 0, 3);
    AddStored(pane, kAssetKindClipArt, 4, UUBox(0, 0, 10, 10), -3, 4);
    // Gives one middle asset a depth that a fresh list would not have. If depths went into the
    // file, 1900 would turn up in the result below.
    pane.MiddleList().Front()->SetDepth(1900); // depths mean nothing in the file
    FSGrowableMemory block(0, 0);
    ASSERT_TRUE(ProjectFile::WriteAssets(pane, block));

    ProjectPane other(UUBox(0, 0, 400, 300), UUBox(10, 10, 390, 290), nullptr);
    AddStored(other, kAssetKindText, 9, UUBox(0, 0, 10, 10), 0, 9); // replaced
    // Writing left the position at the end of the block, so it has to go back to the start before
    // the assets can be read.
    block.Seek(0, kUUSeekBegin);
    ASSERT_TRUE(ProjectFile::ReplaceAssets(other, block));
    std::ostringstream out;
    AssetDescriber describer(out);
    other.VisitBackToFront(describer);
    const std::string described = out.str();
    std::vector<std::pair<int32_t, int32_t>> classAndDepth;
    // A local class cannot use the function's variables, so the result vector is handed in through
    // a pointer, which has to be set before the visit.
    struct Collect : AssetProcessor {
        std::vector<std::pair<int32_t, int32_t>>* fOut;
        bool Visit(Asset& a) override {
            fOut->emplace_back(a.AssetClass(), a.Depth());
            return true;
        }
    } collect;
    collect.fOut = &classAndDepth;
    other.VisitBackToFront(collect);
    // Back to front: layer -3 comes back at 97, the two assets of layer 0 at 1500 and 1508 in the
    // order they were added, and layer 5 at 2005. The 1900 set above and the text of class 9 are
    // both gone.
    EXPECT_EQ(classAndDepth, (std::vector<std::pair<int32_t, int32_t>>{{4, 97}, {1, 1500}, {3, 1508}, {2, 2005}}))
        << described;
}

TEST_F(ProjectFileTest, AnAssetOfAnUnknownKindOpensTheRestAndReportsDamage) {
    const std::unique_ptr<ProjectDocument> card = BirthdayCard();
    ASSERT_NE(card, nullptr);
    const std::vector<uint8_t> bytes = Saved(*card);
    int32_t texts = 0;
    int32_t all = 0;
    // Counts across all four panes through pointers, as a new visitor is made for each pane while
    // the sums go on.
    struct CountTexts : AssetProcessor {
        int32_t* fTexts;
        int32_t* fAll;
        bool Visit(Asset& a) override {
            *fTexts += a.Kind() == kAssetKindText;
            ++*fAll;
            return true;
        }
    };
    for (int32_t j = 0; j < 4; ++j) {
        CountTexts count;
        count.fTexts = &texts;
        count.fAll = &all;
        card->Item(0)->Pane(j)->VisitBackToFront(count);
    }
    // Without a text on the card the load would meet no unknown kind and the test would prove
    // nothing.
    ASSERT_GT(texts, 0);

    // Comes after the save on purpose: the file holds texts that were valid when written, and only
    // the reader no longer knows their kind.
    AssetFactory::Unregister(kAssetKindText);
    PhotoTable photos;
    ProjectFile::LoadReport report;
    const std::unique_ptr<ProjectDocument> loaded = Load(bytes, photos, &report);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(report.fDamaged);
    int32_t kept = 0;
    for (int32_t j = 0; j < 4; ++j) kept += loaded->Item(0)->Pane(j)->AssetCount();
    EXPECT_EQ(kept, all - texts) << "every asset of a known kind is kept, also those behind a text";
    EXPECT_EQ(photos.GroupCount(), 1);
}

// A record of a known kind whose own fields are damaged (here a text whose
// rich text runs past its record, past the file, or has a negative length)
// is passed over by its chunk's lengths: every asset behind it, in its pane
// and in the panes after, opens, and the file says it was damaged.
TEST_F(ProjectFileTest, ARecordWithDamagedFieldsLosesOnlyItself) {
    // Must come before the card is built, so that its texts and the one read below are of the real
    // text kind, whose fields can be damaged. From here on the document is compared with
    // KindsAndClasses, as AssetDescriber would throw on a real text.
    ASSERT_TRUE(RegisterTextAssetKind());
    const std::unique_ptr<ProjectDocument> card = BirthdayCard(8);
    ASSERT_NE(card, nullptr);
    ProjectPane& pane = *card->Item(0)->Pane(2);
    const std::string rtf = "{\\rtf1\\ansi Happy birthday}";
    // A class of its own, to tell it from the card's texts.
    ByteStream record(TextRecord(299, 0, UUBox(10, 10, 200, 60), rtf));
    std::unique_ptr<Asset> text = Asset::ReadAsset(pane, *record, nullptr);
    ASSERT_NE(text, nullptr);
    pane.AddAsset(std::move(text));
    // Behind the text in its own list, then the front list and pane 3.
    AddStored(pane, kAssetKindClipArt, 102, UUBox(1, 2, 30, 40), 0, 9);
    const std::vector<uint8_t> good = Saved(*card);

    PhotoTable photos;
    ProjectFile::LoadReport report;
    // The undamaged file is loaded first, so that any loss in the cases below comes from the
    // changed length alone.
    std::unique_ptr<ProjectDocument> loaded = Load(good, photos, &report);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(report.fDamaged);
    const std::string all = KindsAndClasses(*card);
    ASSERT_EQ(KindsAndClasses(*loaded), all);
    std::string withoutText = all;
    ASSERT_NE(withoutText.find(" 1/299"), std::string::npos);
    // " 1/299" is six characters long, with its leading space. Class 299 is used for this one
    // text, so erasing it gives exactly what should be left once the record is skipped.
    withoutText.erase(withoutText.find(" 1/299"), 6);

    const Layout layout(good);
    Head pane2 = layout.pane;
    // Panes lie end to end inside the item, so two steps by the total lead from the first pane to
    // the third, the one with index 2.
    for (int j = 0; j < 2; ++j) pane2 = HeadAt(good, pane2.at + static_cast<size_t>(pane2.total));
    // The loop keeps the last text of the pane, which should be the one added above. The check of
    // the stored length against the size of the rich text confirms that the right field was found.
    size_t lengthAt = 0;
    for (const Head& r : AssetRecords(good, pane2))
        if (Get32(good, r.at + 12) == kAssetKindText) lengthAt = r.at + kTextLengthOffset;
    ASSERT_NE(lengthAt, 0u);
    ASSERT_EQ(Get32(good, lengthAt), static_cast<int32_t>(rtf.size()));
    struct Case {
        const char* what;
        int32_t length;
    };
    // The rich text has 27 bytes. A length of 67 stays inside the file but reaches into the
    // records behind, so checking against the end of the file alone would not catch it.
    const Case cases[] = {
        {"a rich text past the file", 0x7FFFFFF0},
        {"a rich text past its record", static_cast<int32_t>(rtf.size()) + 40},
        {"a negative length", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // Only the inner length changes. The record's chunk total stays right, and it is what lets
        // the reader step to the next asset.
        Put32(bytes, lengthAt, c.length);
        PhotoTable damagedPhotos;
        loaded = Load(bytes, damagedPhotos, &report);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(report.fDamaged);
        EXPECT_EQ(KindsAndClasses(*loaded), withoutText);
    }
}

// Counts and lengths that the file's chunks cannot hold: the document
// opens with what could be read and reports damage, or is refused; a
// refused file leaves the open project's photos in place.
TEST_F(ProjectFileTest, BadCountsOpenAsFarAsTheyReadOrAreRefused) {
    const std::unique_ptr<ProjectDocument> card = BirthdayCard();
    ASSERT_NE(card, nullptr);
    const std::vector<uint8_t> good = Saved(*card);
    const Layout layout(good);
    // Refused means that no document comes back; damaged means that one opens with the report's
    // flag set. In these cases a file is refused when its frame cannot be read or when no pane is
    // left.
    enum Outcome { kRefused, kDamaged };
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        int width;
        Outcome outcome;
    };
    // Each case changes one field. In the project chunk, 0, 4 and 8 are the head, 14 is the pack
    // count, 18 the first pack's key, and the last eight bytes of the header are the type and the
    // paper. In the other chunks 12 is the first field behind the head. When a field is added to
    // the format, these plain offsets have to move with it.
    const Case cases[] = {
        {"not a project file", 0, 3, 4, kRefused},
        {"a chunk longer than the file", 4, static_cast<int32_t>(good.size()) + 1, 4, kDamaged},
        {"a header longer than its chunk", 8, static_cast<int32_t>(good.size()) + 1, 4, kRefused},
        {"a pack count beyond the header", 14, 2, 4, kRefused},
        {"a negative pack count", 14, -1, 4, kRefused},
        {"a missing pack", 18, 99, 2, kRefused},
        {"an unknown project type", static_cast<size_t>(layout.project.header) - 8, 99, 4, kRefused},
        {"an unknown paper", static_cast<size_t>(layout.project.header) - 4, 99, 4, kRefused},
        {"more items than the file holds", layout.itemCount, 1000000, 4, kRefused},
        {"a negative item count", layout.itemCount, -1, 4, kRefused},
        {"restriction lists beyond their header", layout.restrictions.at + 12, 30000, 2, kDamaged},
        {"a restriction list beyond its header", layout.restrictions.at + 14, 30000, 2, kDamaged},
        {"a group of five photo slots", layout.photos.at + 20, 5, 4, kDamaged},
        {"more photo groups than the body holds", layout.photos.at + 12, 100000, 4, kDamaged},
        {"the photo table's header longer than the chunk", layout.photos.at + 8, 100000, 4, kRefused},
        {"more panes than the item holds", layout.item.at + 12, 1000000, 4, kDamaged},
        {"a negative pane count: no pane left", layout.item.at + 12, -5, 4, kRefused},
        {"the first pane's chunk longer than its item: no pane left", layout.pane.at + 4, 1000000, 4, kRefused},
        {"the second pane's chunk longer than its item", layout.secondPane.at + 4, 1000000, 4, kDamaged},
        {"a pane header cut short", layout.pane.at + 8, 20, 4, kDamaged},
        {"more placements than the chunk holds", layout.placements.at + 12, 1000000, 4, kDamaged},
        {"a negative placement count", layout.placements.at + 12, -1, 4, kDamaged},
        {"more assets than the pane holds", layout.assetCount, 1000000, 4, kDamaged},
        {"a negative asset count", layout.assetCount, -7, 4, kDamaged},
        {"an asset chunk longer than its pane", layout.firstAsset.at + 4, 1000000, 4, kDamaged},
        {"an asset of kind 6", layout.firstAsset.at + 12, 6, 4, kDamaged},
        {"an asset of kind 1000", layout.firstAsset.at + 12, 1000, 4, kDamaged},
        {"an asset body shorter than its fields", layout.firstAsset.at + 4, 20, 4, kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // The width matters because the 16-bit fields have neighbours: four bytes written at the
        // restriction list count would also change the count of the first list.
        if (c.width == 4) Put32(bytes, c.at, c.value);
        else Put16(bytes, c.at, static_cast<int16_t>(c.value));
        PhotoTable photos;
        photos.AddPhotoGroup(777);
        ProjectFile::LoadReport report;
        const std::unique_ptr<ProjectDocument> loaded = Load(bytes, photos, &report);
        // Group 777 stands for the project that is open during the load. It must survive a refusal
        // and must be gone after a load that succeeds, even a damaged one, so the table may be
        // replaced only once the outcome is known.
        if (c.outcome == kRefused) {
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(photos.GroupCount(), 1);
            EXPECT_NE(photos.FindGroup(777), nullptr) << "the open project's photos stay";
        } else {
            ASSERT_NE(loaded, nullptr);
            EXPECT_TRUE(report.fDamaged);
            EXPECT_EQ(loaded->ItemCount(), 1);
            EXPECT_EQ(photos.FindGroup(777), nullptr);
        }
    }
}

// A file cut at any byte keeps the panes that lie whole before the cut,
// each as it was saved, and says it was damaged; cut before its first whole
// pane it is refused and the open project's photos stay.
TEST_F(ProjectFileTest, AFileCutShortKeepsItsWholePanesAndAnyByteChangedNeverCrashes) {
    // A small card, because the file is loaded twice for each of its bytes, once cut there and
    // once with that byte changed.
    const std::unique_ptr<ProjectDocument> card = BirthdayCard(8);
    ASSERT_NE(card, nullptr);
    const std::vector<uint8_t> good = Saved(*card);
    const Layout layout(good);
    const ProjectItem& item = *card->Item(0);
    ASSERT_EQ(item.PaneCount(), 4);
    std::vector<size_t> paneEnds;
    // Each pane starts where the one before it ends. The check below that the last pane ends with
    // the file makes sure that any shorter file really lacks part of a pane.
    for (size_t at = layout.pane.at; paneEnds.size() < 4; at = paneEnds.back())
        paneEnds.push_back(at + static_cast<size_t>(HeadAt(good, at).total));
    ASSERT_EQ(paneEnds.back(), good.size());
    for (size_t cut = 0; cut < good.size(); ++cut) {
        PhotoTable photos;
        photos.AddPhotoGroup(777);
        ProjectFile::LoadReport report;
        const std::unique_ptr<ProjectDocument> loaded =
            Load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), photos, &report);
        // Counts the panes that end at or before the cut. If the first two ended at 1000 and 2000,
        // a cut at 1999 would keep one pane and a cut at 2000 two.
        const auto whole = static_cast<int32_t>(std::count_if(paneEnds.begin(), paneEnds.end(),
                                                              [cut](size_t end) { return end <= cut; }));
        if (whole == 0) {
            ASSERT_EQ(loaded, nullptr) << cut;
            ASSERT_NE(photos.FindGroup(777), nullptr) << cut;
            continue;
        }
        ASSERT_NE(loaded, nullptr) << cut;
        // Also holds when the cut falls exactly between two panes: what is there reads well, but
        // the item counts more panes than the file still has.
        EXPECT_TRUE(report.fDamaged) << cut;
        ASSERT_EQ(loaded->ItemCount(), 1) << cut;
        ASSERT_EQ(loaded->Item(0)->PaneCount(), whole) << cut;
        for (int32_t j = 0; j < whole; ++j)
            ASSERT_EQ(Describe(*loaded->Item(0)->Pane(j)), Describe(*item.Pane(j))) << cut << " pane " << j;
    }
    int32_t opened = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> bytes = good;
        // The mask is not zero, so the byte is certain to change. What follows depends on where it
        // lies, so the loop asks only that a refused load leaves the open project's photos alone.
        bytes[at] ^= 0xA5;
        PhotoTable photos;
        photos.AddPhotoGroup(777);
        const std::unique_ptr<ProjectDocument> loaded = Load(bytes, photos);
        opened += loaded != nullptr;
        if (loaded == nullptr) {
            ASSERT_NE(photos.FindGroup(777), nullptr) << at;
        }
    }
    // Guards against a reader that passes the loop above by refusing everything.
    EXPECT_GT(opened, 0);
}

TEST_F(ProjectFileTest, BoxesBeyondSixteenBitsRefuseTheSaveBeforeAnythingIsWritten) {
    testsupport::TempFolder folder;
    const UUDirectory directory(folder.Path().c_str());
    const std::unique_ptr<ProjectDocument> card = BirthdayCard();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(ProjectFile::SaveToFile(*card, fPhotos, directory, "card.prj"), ProjectFile::SaveResult::kSaved);
    const std::string old = FileContents(folder.File("card.prj"));
    EXPECT_TRUE(ProjectFile::FitsFileCoordinates(*card));

    // The right edge of 40000 is above 32767, the most a signed 16-bit coordinate can hold.
    StoredAsset* far = AddStored(*card->Item(0)->Pane(1), kAssetKindClipArt, 100, UUBox(0, 0, 40000, 10), 0, 1);
    EXPECT_FALSE(ProjectFile::FitsFileCoordinates(*card));
    FSGrowableMemory memory(0, 0);
    EXPECT_FALSE(ProjectFile::Save(*card, fPhotos, memory));
    // An empty memory shows that the boxes are checked before the first byte goes out, not when
    // the bad asset is reached.
    EXPECT_EQ(memory.Size(), 0);
    EXPECT_EQ(ProjectFile::SaveToFile(*card, fPhotos, directory, "card.prj"),
              ProjectFile::SaveResult::kCoordinatesRange);
    EXPECT_EQ(FileContents(folder.File("card.prj")), old);
    // The asset has to go first, so that the pane's own box is the only reason for the refusal
    // that follows.
    card->Item(0)->Pane(1)->RemoveAsset(far);

    // The left edge lies below -32768. This covers the pane's box and the lower bound, where the
    // case above covered an asset and the upper one.
    card->Item(0)->Pane(3)->SetBox(UUBox(-40000, 0, 10, 10));
    EXPECT_FALSE(ProjectFile::FitsFileCoordinates(*card));
    EXPECT_EQ(ProjectFile::SaveToFile(*card, fPhotos, directory, "card.prj"),
              ProjectFile::SaveResult::kCoordinatesRange);
    EXPECT_EQ(FileContents(folder.File("card.prj")), old);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"card.prj"});
}

// A save cut short after every possible number of bytes leaves the old
// file byte for byte and no temporary file; the complete save replaces it.
TEST_F(ProjectFileTest, ASaveInterruptedAtAnyByteLeavesTheOldFile) {
    testsupport::TempFolder folder;
    const UUDirectory directory(folder.Path().c_str());
    const std::unique_ptr<ProjectDocument> card = BirthdayCard(12);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(ProjectFile::SaveToFile(*card, fPhotos, directory, "card.prj"), ProjectFile::SaveResult::kSaved);
    const std::string old = FileContents(folder.File("card.prj"));
    ASSERT_FALSE(old.empty());

    // The new file has to differ from the old one, otherwise the comparisons in the loop could not
    // tell which of the two is on the disc.
    AddStored(*card->Item(0)->Pane(0), kAssetKindClipArt, 101, UUBox(1, 2, 3, 4), 0, 42);
    const std::vector<uint8_t> next = Saved(*card);
    ASSERT_NE(std::string(next.begin(), next.end()), old);
    // The budget is the number of bytes that may be written before the file fails. It stops one
    // short of the full size, so each pass leaves at least one byte unwritten and has to report a
    // failed write.
    for (int64_t budget = 0; budget < static_cast<int64_t>(next.size()); ++budget) {
        FailingSafeFile file(budget);
        ASSERT_TRUE(file.Create(directory, "card.prj"));
        ASSERT_EQ(ProjectFile::SaveToFile(*card, fPhotos, file), ProjectFile::SaveResult::kWriteFailed) << budget;
        ASSERT_EQ(FileContents(folder.File("card.prj")), old) << budget;
        // The safe file is still in scope at this point, so the temporary file must already have
        // been removed by the failed save, not by the destructor.
        ASSERT_EQ(Names(folder.Path()).size(), 1u) << budget;
    }
    // A budget above what the save needs, so the same class now lets it finish and the old file is
    // replaced.
    FailingSafeFile file(static_cast<int64_t>(next.size()) * 2);
    ASSERT_TRUE(file.Create(directory, "card.prj"));
    EXPECT_EQ(ProjectFile::SaveToFile(*card, fPhotos, file), ProjectFile::SaveResult::kSaved);
    EXPECT_EQ(FileContents(folder.File("card.prj")), std::string(next.begin(), next.end()));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"card.prj"});

    // A file of the project opens again from the disc.
    UUFile saved(directory, "card.prj");
    PhotoTable photos;
    // Reads through a real file, where the other loads in these tests read from memory.
    EXPECT_NE(ProjectFile::Load(nullptr, *fCatalog, saved, photos), nullptr);
}

// The fuzz target's seeds are files this writer makes with the kinds the
// programs register: the birthday card with clip art, a pattern, a border,
// texts, a photo in a shape (stored as the photo kind stores it) and photos,
// a blank postcard, a designed calendar with its calendar assets, an empty
// project, and damaged copies of the card. Each must open as said; with
// PC_PROJECT_FILE_SEEDS naming a folder they are written there.
TEST_F(ProjectFileTest, TheFuzzSeedsOpenAsTheySay) {
    // The real kinds have to be registered before any document is built, as the seeds are meant to
    // hold records the way these kinds store them.
    ASSERT_TRUE(RegisterAIAssetKinds());
    ASSERT_TRUE(RegisterCalendarAssetKind());
    ASSERT_TRUE(RegisterCookieAssetKind());
    ASSERT_TRUE(RegisterTextAssetKind());
    struct Seed {
        std::string name;
        std::vector<uint8_t> bytes;
        bool damaged;
    };
    std::vector<Seed> seeds;
    const std::unique_ptr<ProjectDocument> card = BirthdayCard(16);
    ASSERT_NE(card, nullptr);
    // Assets of the test kind other than photos (the extra clip art) would
    // not read as the fuzz target's kinds.
    RemoveStored(*card, [](const Asset& a) { return a.Kind() != kAssetKindCookie; });
    const std::vector<uint8_t> cardBytes = Saved(*card);
    // The last field says whether the load has to report damage. It is compared with the report at
    // the end of the test.
    seeds.push_back({"birthday.prj", cardBytes, false});
    UUGrowableArray<const ReadyMadeShortFormInfo*> postcards;
    ASSERT_TRUE(fCatalog->ReadyMadesForProject(22, postcards));
    const std::unique_ptr<ProjectDocument> postcard =
        ProjectDocument::BuildFromReadyMade(nullptr, fCatalog->FindProjectType(22), fCatalog->FindPaper(1),
                                            *postcards.ItemAt(0), *fCatalog, UUBox(0, 0, 800, 600));
    ASSERT_NE(postcard, nullptr);
    seeds.push_back({"postcard.prj", Saved(*postcard), false});
    const ProjectDocument empty(*fCatalog->FindProjectType(23), *fCatalog->FindPaper(2), fCatalog.get());
    seeds.push_back({"empty.prj", Saved(empty), false});
    UUGrowableArray<const ReadyMadeShortFormInfo*> calendars;
    ASSERT_TRUE(fCatalog->ReadyMadesForProject(23, calendars));
    for (int32_t r = 0; r < calendars.Count(); ++r) {
        const std::unique_ptr<ProjectDocument> calendar =
            ProjectDocument::BuildFromReadyMade(nullptr, fCatalog->FindProjectType(23), fCatalog->FindPaper(2),
                                                *calendars.ItemAt(r), *fCatalog, UUBox(0, 0, 800, 600));
        ASSERT_NE(calendar, nullptr);
        const std::string kinds = KindsAndClasses(*calendar);
        // Takes the first ready-made calendar that has both a text, kind 1, and a calendar asset,
        // kind 2. The space and the slash in the search keep other kinds, such as 12 or 21, from
        // matching.
        if (kinds.find(" 1/") != std::string::npos && kinds.find(" 2/") != std::string::npos) {
            seeds.push_back({"calendar.prj", Saved(*calendar), false});
            break;
        }
    }
    ASSERT_EQ(seeds.back().name, "calendar.prj") << "a designed calendar with texts and calendars";

    // The offsets come from the good card and stay valid for the copies below, since each of them
    // is changed in place without moving a byte.
    const Layout layout(cardBytes);
    seeds.push_back({"damaged-unknown-kind.prj", cardBytes, true});
    // The kind is the first field behind the record's 12-byte head.
    Put32(seeds.back().bytes, layout.firstAsset.at + 12, 1000);
    seeds.push_back({"damaged-five-slots.prj", cardBytes, true});
    Put32(seeds.back().bytes, layout.photos.at + 20, 5);
    seeds.push_back({"damaged-pane-header.prj", cardBytes, true});
    // 20 is less than the 54 bytes of a full pane header, so the first pane loses part of its
    // fields while the panes behind it stay whole.
    Put32(seeds.back().bytes, layout.pane.at + 8, 20);
    // A text of the first pane whose rich text runs past the file.
    for (const Head& r : AssetRecords(cardBytes, layout.pane)) {
        // Only the first text is damaged, then the loop ends. If the pane had none, no seed would
        // be added and the check of the last name below would fail.
        if (Get32(cardBytes, r.at + 12) != kAssetKindText) continue;
        seeds.push_back({"damaged-text-length.prj", cardBytes, true});
        Put32(seeds.back().bytes, r.at + kTextLengthOffset, 0x7FFFFFF0);
        break;
    }
    ASSERT_EQ(seeds.back().name, "damaged-text-length.prj");
    // Cut inside the second pane.
    seeds.push_back({"damaged-cut.prj",
                     std::vector<uint8_t>(cardBytes.begin(),
                                          cardBytes.begin() + static_cast<std::ptrdiff_t>(layout.secondPane.at + 60)),
                     true});

    // Without the variable the seeds are only loaded and checked. The folder has to exist already,
    // since opening a file for output does not create one.
    const char* folder = std::getenv("PC_PROJECT_FILE_SEEDS");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        PhotoTable photos;
        ProjectFile::LoadReport report;
        // The damaged seeds have to open as well. Each was given damage that still leaves panes to
        // read; the cut one, for example, ends 60 bytes into its second pane and keeps the first.
        EXPECT_NE(Load(seed.bytes, photos, &report), nullptr);
        EXPECT_EQ(report.fDamaged, seed.damaged);
        if (folder != nullptr) {
            std::ofstream(std::string(folder) + "/" + seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        }
    }
}

} // namespace
