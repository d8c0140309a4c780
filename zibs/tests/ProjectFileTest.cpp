// Edition Zibs' project file: projects of every test kind filled with clip
// art, photos, texts and calendars read back the same; the header's bytes
// against a file made by hand from the layout; damaged files are refused
// and leave the open project as it was; a save that fails at any byte
// leaves the old file as it was.
//
// With PC_ZIBS_PROJECT_FILE_SEEDS naming a folder, the files written here
// (whole and damaged) are also stored there as the fuzz target's seeds.
#include "zibs/pages/ProjectFile.h"

#include "foundation/tests/FailingSafeFile.h"
#include "foundation/UUFile.h"
#include "foundation/UUMemory.h"
#include "foundation/UUSafeFile.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "zibs/CDib.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/pages/ViewerFile.h"
#include "zibs/tests/PagesFixture.h"
#include "zibs/tests/ProjectFileBytes.h"
#include "zibs/tests/SampleDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zibs {
namespace {

using namespace projectfiletest;
using Bytes = FileBytes;

void KeepSeed(const std::string& name, const Bytes& bytes) {
    projectfiletest::KeepSeed("PC_ZIBS_PROJECT_FILE_SEEDS", name, bytes);
}

// What a project holds, as text, so that two projects compare field by
// field with a readable difference.
std::string Describe(const Project& project) {
    std::ostringstream o;
    const auto box = [&o](const Box& b) { o << '(' << b.fLeft << ',' << b.fTop << ',' << b.fRight << ',' << b.fBottom << ')'; };
    o << "kind " << project.GetKind() << " pages " << project.PaneCount() << " units " << project.UnitsPerInch()
      << " orientation " << project.Orientation() << " flag " << project.KindFlag() << " page ";
    box(project.PageBox());
    const CDib* background = project.Background();
    o << " background " << (background != nullptr ? background->Width() : -1) << '\n';
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        const Pane& p = *project.Pane(i);
        o << "page " << i << " owner " << (p.Owner() == &project) << " face " << p.FaceValue() << " intact "
          << p.IsLayoutIntact() << " layout " << p.LayoutID() << " rotation " << p.Rotation() << " side "
          << p.Side() << " cycle " << p.LayoutCycle() << " overlays " << p.FirstOverlayID() << ' '
          << p.SecondOverlayID() << " boxes ";
        for (const Box& b : {p.GetBox(), p.OuterBox(), p.FirstOverlayBox(), p.SecondOverlayBox(),
                             p.BackgroundSlotBox()}) {
            box(b);
        }
        o << " items";
        for (int32_t k = 0; k < p.ItemCount(); ++k) o << ' ' << p.ItemPosition(k).fX << ',' << p.ItemPosition(k).fY;
        o << '\n';
        for (int32_t a = 0; a < p.AssetCount(); ++a) {
            const Asset& asset = *p.AssetAt(a);
            // Empty assets are not stored.
            if (asset.IsEmpty()) continue;
            o << "  asset type " << asset.TypeNumber() << " slot " << asset.GetKind() << " empty "
              << asset.IsEmpty() << " page " << (asset.GetPane() == &p) << " at " << asset.Centre().fX << ','
              << asset.Centre().fY << " size " << asset.AssetSize().fX << ',' << asset.AssetSize().fY
              << " turn " << asset.Rotation() << " flip " << int{asset.Flip()};
            switch (asset.TypeNumber()) {
            case Asset::kAIAssetType:
                o << " leaf " << static_cast<const AIAsset&>(asset).Leaf();
                break;
            case Asset::kTXTAssetType: {
                const char* text = static_cast<const TXTAsset&>(asset).Text();
                o << " text " << (text != nullptr ? text : "-");
                break;
            }
            case Asset::kPhotoAssetType: {
                const auto& photo = static_cast<const PhotoAsset&>(asset);
                o << " photo " << photo.Brightness() << ' ' << photo.Contrast() << ' ' << photo.ScalePercent()
                  << ' ' << (photo.Picture() != nullptr ? photo.Picture()->Width() : -1);
                break;
            }
            case Asset::kCalAssetType: {
                const auto& calendar = static_cast<const CalAsset&>(asset);
                o << " month " << calendar.Month() << '/' << calendar.Year() << " blue "
                  << int{calendar.Color().fBlue};
                break;
            }
            case Asset::kCalTextAssetType: {
                const auto& heading = static_cast<const CalTextAsset&>(asset);
                o << " date " << heading.Day() << '/' << heading.Month() << '/' << heading.Year();
                break;
            }
            default:
                break;
            }
            o << '\n';
        }
    }
    return o.str();
}

class ProjectFileTest : public test::PagesFixture {
protected:
    // Every page gets clip art, a photo, a text and a calendar with its
    // heading; page 0 an item beyond 16 bits; the project a background.
    void Fill(Project& project) {
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            project.SetCurrentPane(i);
            Pane& pane = *project.Pane(i);
            pane.SetClipArt(Pane::kClipArtSlot, kArt1);
            pane.SetClipArt(Pane::kBannerSlot, kArt2);
            pane.SetClipArt(Pane::kKeptClipArtSlot, kArt3);
            ASSERT_TRUE(pane.SetPhotoFromFile(Pane::kPrintPhotoSlot, fFolder + "beach.bmp", true));
            pane.SetBrightness(Pane::kPrintPhotoSlot, 60 + i);
            TXTAsset* text = pane.TextAssetOfSlot(Pane::kTextSlot);
            ASSERT_NE(text, nullptr);
            text->SetText(("{\\rtf1 Page " + std::to_string(i) + "}").c_str());
            pane.SetCalendarDate(Pane::kCalendarSlot, 1, 3 + i, 2027, false);
            pane.SetCalendarColor(Pane::kCalendarSlot, MMRGB::MMRGBFromValues(10, 20, static_cast<uint8_t>(30 + i)),
                                  false);
            pane.SetCalendarTextDate(Pane::kCalendarTextSlot, 3 + i, 2027, 1, false);
            pane.SetCalendarTextSize(Pane::kCalendarTextSlot, 3, true);
        }
        project.Pane(0)->AddItemPosition(Pair(40000, -5));
        project.SetCurrentPane(0);
        CDibPtr background = LoadPictureFile((fFolder + "other.bmp").c_str());
        ASSERT_NE(background, nullptr);
        project.SetBackground(background.get());
    }

    static Bytes Written(Project& project) {
        FSGrowableMemory memory(1024, 4096);
        EXPECT_TRUE(WriteProjectFile(project, memory));
        return BytesOf(memory);
    }

    static bool Load(Project& project, const Bytes& bytes) {
        UUMemory stream(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        return LoadProjectFile(project, stream);
    }

    // Every test kind, filled.
    static constexpr int32_t kKinds[] = {0, 1, 3, 4, 6, 7, 16, 18, 20};
};

TEST_F(ProjectFileTest, EveryKindFilledReadsBackTheSame) {
    for (int32_t kind : kKinds) {
        SCOPED_TRACE(kind);
        Project& project = *fProject;
        project.SetProjectKind(kind);
        ASSERT_GT(project.PaneCount(), 0);
        ASSERT_NO_FATAL_FAILURE(Fill(project));
        project.MarkChanged();
        const Bytes bytes = Written(project);
        KeepSeed("kind-" + std::to_string(kind) + ".kvt", bytes);

        Project read(fLayouts, fRecords);
        ASSERT_TRUE(Load(read, bytes));
        // Coordinates beyond 16 bits wrap, as the file stores them.
        EXPECT_EQ(read.Pane(0)->ItemPosition(project.Pane(0)->ItemCount() - 1), Pair(40000 - 65536, -5));
        project.Pane(0)->SetItemPosition(project.Pane(0)->ItemCount() - 1, Pair(40000 - 65536, -5));
        EXPECT_EQ(Describe(read), Describe(project));
        EXPECT_EQ(Written(read), bytes);
        // Writing changes nothing, not even the change mark.
        EXPECT_TRUE(project.IsChanged());
    }
}

TEST_F(ProjectFileTest, TheFileHeaderIsTheLayoutsBytes) {
    // Made by hand: the mark, the header packet, an empty kind-10 project
    // (no pages, no background), the end marker.
    const auto le = [](std::initializer_list<int32_t> words) {
        Bytes b;
        for (int32_t w : words) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
        }
        return b;
    };
    Bytes hand{'I', 'I'};
    const auto append = [&hand](const Bytes& more) { hand.insert(hand.end(), more.begin(), more.end()); };
    append(le({7, 88, 52}));
    Bytes text(32, 0);
    std::memcpy(text.data(), "ZibsTale Version 1.0", 20);
    append(text);
    append(le({1, 1}));
    append(le({2, 36, 24, 10, 0, 0}));
    append(le({0, 12, 12}));
    ASSERT_EQ(hand.size(), 90u);

    Project empty(fLayouts, fRecords);
    EXPECT_EQ(Written(empty), hand);

    // Read over a project of kind 0: it becomes the empty kind-10 project.
    fProject->SetProjectKind(0);
    ASSERT_TRUE(Load(*fProject, hand));
    EXPECT_EQ(fProject->GetKind(), 10);
    EXPECT_EQ(fProject->PaneCount(), 0);
    EXPECT_EQ(fProject->Background(), nullptr);

    // Bytes after the text's terminator are never read.
    Bytes noisy = hand;
    for (size_t i = 14 + 21; i < 14 + 32; ++i) noisy[i] = 0xA5;
    fProject->SetProjectKind(0);
    EXPECT_TRUE(Load(*fProject, noisy));
    EXPECT_EQ(fProject->PaneCount(), 0);

    // A project packet whose header ends after the page count: no
    // background flag stored, so no background.
    Bytes shortHeader{'I', 'I'};
    hand.swap(shortHeader);
    append(le({7, 84, 52}));
    append(text);
    append(le({1, 1}));
    append(le({2, 32, 20, 10, 0}));
    append(le({0, 12, 12}));
    hand.swap(shortHeader);
    fProject->SetProjectKind(0);
    CDibPtr picture = LoadPictureFile((fFolder + "other.bmp").c_str());
    fProject->SetBackground(picture.get());
    EXPECT_TRUE(Load(*fProject, shortHeader));
    EXPECT_EQ(fProject->Background(), nullptr);
    KeepSeed("hand-empty.kvt", hand);
    KeepSeed("hand-short-project-header.kvt", shortHeader);

    // The big-endian twin reads the same.
    Bytes swapped = hand;
    swapped[0] = swapped[1] = 'M';
    for (size_t at : {2, 6, 10, 46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 86}) {
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(at), swapped.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    }
    fProject->SetProjectKind(0);
    EXPECT_TRUE(Load(*fProject, swapped));
    EXPECT_EQ(fProject->GetKind(), 10);
    KeepSeed("hand-empty-mm.kvt", swapped);
}

TEST_F(ProjectFileTest, DamagedFilesAreRefusedAndTheOpenProjectStays) {
    // The file to damage: a filled two-page card with a background.
    Project& source = *fProject;
    source.SetProjectKind(0);
    ASSERT_NO_FATAL_FAILURE(Fill(source));
    const Bytes good = Written(source);
    // Its packets: the project at 54, page 0 at 74, its item count after
    // the fixed fields, then its asset count.
    constexpr size_t kProject = 54, kPage = 74, kItems = kPage + 78;
    const int32_t items = LongAt(good, kItems);
    const size_t assetsAt = kItems + 4 + 4 * static_cast<size_t>(items);
    const size_t firstAsset = assetsAt + 4;
    const size_t secondPage = kPage + static_cast<size_t>(LongAt(good, kPage + 4));
    ASSERT_EQ(LongAt(good, kPage), 3);
    ASSERT_EQ(LongAt(good, secondPage), 3);

    struct Damage {
        std::string name;
        std::function<void(Bytes&)> apply;
    };
    std::vector<Damage> damages = {
        {"mark", [](Bytes& b) { b[0] = 'X'; }},
        {"header-code", [](Bytes& b) { PutLong(b, 2, 8); }},
        {"header-text", [](Bytes& b) { b[14] = 'z'; }},
        {"header-text-unterminated", [](Bytes& b) { std::memset(b.data() + 14 + 20, 'x', 12); }},
        {"format", [](Bytes& b) { PutLong(b, 46, 2); }},
        {"header-length-short", [](Bytes& b) { PutLong(b, 10, 30); }},
        {"header-length-below-head", [](Bytes& b) { PutLong(b, 10, 4); }},
        {"file-length-beyond", [](Bytes& b) { PutLong(b, 6, static_cast<int32_t>(b.size())); }},
        {"file-length-huge", [](Bytes& b) { PutLong(b, 6, 0x7fffffff); }},
        {"file-length-inside", [](Bytes& b) { PutLong(b, 6, 60); }},
        {"project-code", [](Bytes& b) { PutLong(b, kProject, 5); }},
        {"project-length-beyond", [](Bytes& b) { PutLong(b, kProject + 4, LongAt(b, kProject + 4) + 1); }},
        {"project-header-beyond", [](Bytes& b) { PutLong(b, kProject + 8, LongAt(b, kProject + 4) + 4); }},
        {"page-count-huge", [](Bytes& b) { PutLong(b, kProject + 16, 0x7fffffff); }},
        {"page-count-negative", [](Bytes& b) { PutLong(b, kProject + 16, -1); }},
        {"page-count-one-more", [](Bytes& b) { PutLong(b, kProject + 16, 3); }},
        {"page-code", [=](Bytes& b) { PutLong(b, secondPage, 99); }},
        {"page-length-beyond", [](Bytes& b) { PutLong(b, kPage + 4, 0x10000000); }},
        {"page-header-beyond", [](Bytes& b) { PutLong(b, kPage + 8, LongAt(b, kPage + 4) + 8); }},
        {"item-count-huge", [](Bytes& b) { PutLong(b, kItems, 0x7fffffff); }},
        {"item-count-negative", [](Bytes& b) { PutLong(b, kItems, -7); }},
        {"asset-count-huge", [=](Bytes& b) { PutLong(b, assetsAt, 0x7fffffff); }},
        {"asset-length-beyond", [=](Bytes& b) { PutLong(b, firstAsset + 4, 0x10000000); }},
        {"asset-header-below-head", [=](Bytes& b) { PutLong(b, firstAsset + 8, 2); }},
        {"end-marker-code", [](Bytes& b) { PutLong(b, b.size() - 12, 4); }},
    };
    // Cut short at many points, the header's fields among them.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{13}, size_t{14}, size_t{45}, size_t{53}, size_t{54},
                       size_t{70}, kPage, kItems, assetsAt, firstAsset, secondPage, good.size() - 13,
                       good.size() - 12, good.size() - 1}) {
        damages.push_back({"cut-" + std::to_string(cut), [cut](Bytes& b) { b.resize(cut); }});
    }
    for (size_t cut = 3; cut < good.size(); cut += good.size() / 40 + 1) {
        damages.push_back({"cut-" + std::to_string(cut), [cut](Bytes& b) { b.resize(cut); }});
    }

    // The open project: a filled kind-1 card, marked changed.
    Project open(fLayouts, fRecords);
    open.SetProjectKind(1);
    ASSERT_NO_FATAL_FAILURE(Fill(open));
    open.SetFile("/projects/", "card.kvt");
    open.MarkChanged();
    const std::string before = Describe(open);
    const Bytes beforeBytes = Written(open);

    std::string script;
    for (size_t i = 0; i < damages.size(); ++i) script += "messagebox ok\n";
    frameworktest::DialogLog log(&script);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes bytes = good;
        damage.apply(bytes);
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_FALSE(ReadProjectFile(open, stream));
        EXPECT_EQ(Describe(open), before);
        EXPECT_EQ(Written(open), beforeBytes);
        EXPECT_EQ(open.FileName(), "card.kvt");
        EXPECT_TRUE(open.IsChanged());
        if (damage.name.rfind("cut-", 0) != 0 || damage.name == "cut-54") KeepSeed("damaged-" + damage.name + ".kvt", bytes);
    }
    const std::vector<std::string> lines = log.Lines();
    size_t refusals = 0;
    for (const std::string& line : lines) refusals += line.find("Error loading project!") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, damages.size());

    // The good file still reads over it (the item beyond 16 bits wrapped).
    EXPECT_TRUE(Load(open, good));
    source.Pane(0)->SetItemPosition(source.Pane(0)->ItemCount() - 1, Pair(40000 - 65536, -5));
    EXPECT_EQ(Describe(open), Describe(source));
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFileByteForByte) {
    const UUDirectory folder(fFolder.c_str());
    const std::string path = fFolder + "card.kvt";
    fProject->SetProjectKind(1);
    std::string script;
    for (int i = 0; i < 200; ++i) script += "messagebox ok\n";
    frameworktest::DialogLog log(&script);
    ASSERT_TRUE(SaveProjectFileTo(*fProject, folder, "card.kvt"));
    const Bytes old = ReadFileBytes(path);
    ASSERT_EQ(old, Written(*fProject));

    // The new contents: filled, so much longer than the old file.
    ASSERT_NO_FATAL_FAILURE(Fill(*fProject));
    fProject->MarkChanged();
    const Bytes next = Written(*fProject);
    ASSERT_GT(next.size(), old.size());
    std::vector<int64_t> budgets = {0, 1, 2, 3, 13, 14, 46, 54, 55, 74, static_cast<int64_t>(old.size()),
                                    static_cast<int64_t>(next.size()) - 12, static_cast<int64_t>(next.size()) - 1};
    for (int64_t b = 5; b < static_cast<int64_t>(next.size()); b += static_cast<int64_t>(next.size()) / 30 + 1) {
        budgets.push_back(b);
    }
    const auto Entries = [this] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder)) ++count;
        return count;
    };
    const size_t entries = Entries();
    for (int64_t budget : budgets) {
        SCOPED_TRACE(budget);
        FailingSafeFile file(budget);
        ASSERT_TRUE(file.Create(folder, "card.kvt"));
        EXPECT_FALSE(SaveProjectFileTo(*fProject, file));
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_TRUE(fProject->IsChanged());
        // No temporary file is left behind.
        EXPECT_EQ(Entries(), entries);
    }
    size_t failures = 0;
    for (const std::string& line : log.Lines()) failures += line.find("Error saving file!") != std::string::npos ? 1 : 0;
    EXPECT_EQ(failures, budgets.size());

    // With room for every byte the save goes through and marks the project.
    // (The budget counts the lengths written back into each packet's head.)
    FailingSafeFile roomy(INT64_MAX);
    ASSERT_TRUE(roomy.Create(folder, "card.kvt"));
    EXPECT_TRUE(SaveProjectFileTo(*fProject, roomy));
    EXPECT_EQ(ReadFileBytes(path), next);
    EXPECT_FALSE(fProject->IsChanged());

    // A folder that does not exist: refused, reported.
    EXPECT_FALSE(SaveProjectFileTo(*fProject, UUDirectory((fFolder + "missing/").c_str()), "card.kvt"));
    // A stream that fails: reported, still changed.
    fProject->MarkChanged();
    Bytes small(40, 0);
    UUMemory tooSmall(small.data(), static_cast<int32_t>(small.size()));
    EXPECT_FALSE(SaveProjectFile(*fProject, tooSmall));
    EXPECT_TRUE(fProject->IsChanged());
    FSGrowableMemory room(1024, 4096);
    EXPECT_TRUE(SaveProjectFile(*fProject, room));
    EXPECT_FALSE(fProject->IsChanged());
}

// The sample disc's kinds (Zibs/Sample.mms), every slot of each page's first
// layout filled with the disc's clip art and photographs, texts and
// calendars: the file reads back the same, and the viewer file is written.
class SampleProjectFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDisc = new test::SampleDisc;
        ASSERT_NE(sDisc->Loader(), nullptr) << "build the target disc-zibs-II first";
        ASSERT_TRUE(sDisc->KindsLoaded());
        RegisterAssetPacketMakers();
    }
    static void TearDownTestSuite() {
        delete sDisc;
        sDisc = nullptr;
    }
    void SetUp() override {
        if (sDisc == nullptr || !sDisc->KindsLoaded()) GTEST_SKIP();
        // Small photographs of their own: the disc's are large enough to
        // make every write slow, and the file stores any picture alike.
        for (const char* name : {"one.bmp", "two.bmp"}) {
            fPhotos.push_back(fFolder.File(name));
            WriteBmp(fPhotos.back(), name[0] == 'o' ? 0x2080FF : 0xFF8020);
        }
    }
    void Fill(Project& project) {
        int32_t art = 0;
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            project.SetCurrentPane(i);
            Pane& pane = *project.Pane(i);
            const LayoutPart* face = project.FaceTemplate(i);
            ASSERT_NE(face, nullptr);
            const LayoutRecord* record = project.Records().FindOrLoad(face->GetWord(0));
            ASSERT_NE(record, nullptr) << "page " << i;
            for (int32_t e = 0; e < record->GetEntryCount(); ++e) {
                const int32_t slot = record->GetAssetAt(e)->fKind;
                switch (slot) {
                case Pane::kPrintPhotoSlot:
                    EXPECT_TRUE(pane.SetPhotoFromFile(slot, fPhotos[static_cast<size_t>(i) % fPhotos.size()], true));
                    break;
                case 1:
                case 4:
                case 6:
                case 12:
                    // The disc's clip art: the catalog's first entries.
                    pane.SetClipArt(slot, ClipArt(art++));
                    break;
                case Pane::kTextSlot:
                case Pane::kSecondTextSlot:
                    if (TXTAsset* text = pane.TextAssetOfSlot(slot)) text->SetText("{\\rtf1 Greetings}");
                    break;
                case Pane::kCalendarSlot:
                    pane.SetCalendarDate(slot, 1, 5, 2027, false);
                    break;
                case Pane::kCalendarTextSlot:
                    pane.SetCalendarTextDate(slot, 5, 2027, 1, false);
                    break;
                default:
                    break;
                }
            }
            pane.ApplyLayout(Pane::kResetPhotos);
        }
        project.SetCurrentPane(0);
    }
    static ScriptedLeafID ClipArt(int32_t n) {
        constexpr ScriptedLeafID kClipArtCatalog = 1500;
        const TypedLeaf catalog(MakeLeafID(0, kClipArtCatalog), 1);
        return catalog.FindRowResourceID(0, 0, n % std::max(1, catalog.RowCount()));
    }

    static inline test::SampleDisc* sDisc = nullptr;
    testsupport::TempFolder fFolder;
    std::vector<std::string> fPhotos;
};

TEST_F(SampleProjectFileTest, EverySampleKindReadsBackTheSameAndGoesToTheViewer) {
    int32_t clipArtParts = 0;
    for (int32_t kind : {0, 1, 4, 6, 7, 12, 16, 18, 20}) {
        SCOPED_TRACE(kind);
        Project project(sDisc->Layouts(), sDisc->Records());
        project.SetProjectKind(kind);
        ASSERT_GT(project.PaneCount(), 0);
        ASSERT_NO_FATAL_FAILURE(Fill(project));
        FSGrowableMemory memory(4096, 65536);
        ASSERT_TRUE(WriteProjectFile(project, memory));
        const Bytes bytes = BytesOf(memory);

        Project read(sDisc->Layouts(), sDisc->Records());
        UUMemory stream(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        ASSERT_TRUE(LoadProjectFile(read, stream));
        EXPECT_EQ(Describe(read), Describe(project));
        FSGrowableMemory again(4096, 65536);
        ASSERT_TRUE(WriteProjectFile(read, again));
        EXPECT_EQ(BytesOf(again), bytes);

        // The viewer file of what was read: its frame covers the file and
        // its clip-art part holds the clip art's path data. (Texts, photos
        // and calendars are drawn into it at print size, which takes long
        // for the kinds of many pages: a few kinds stand for them.)
        if (kind != 0 && kind != 6 && kind != 7 && kind != 18) continue;
        FSGrowableMemory viewer(4096, 65536);
        ASSERT_TRUE(WriteViewerFile(read, viewer, ViewerScreenBoxes{}));
        const Bytes v = BytesOf(viewer);
        ASSERT_GT(v.size(), 1610u);
        EXPECT_EQ(LongAt(v, 6), static_cast<int32_t>(v.size()) - 2);
        EXPECT_EQ(LongAt(v, 10), 1608);
        const int32_t clipArtAt = LongAt(v, 54 + 1552);
        EXPECT_EQ(clipArtAt, 1610 + LongAt(v, 1614));
        if (static_cast<size_t>(clipArtAt) < v.size()) {
            ++clipArtParts;
            EXPECT_EQ(LongAt(v, static_cast<size_t>(clipArtAt) + 4), kAIAssetCode);
        }
    }
    EXPECT_GT(clipArtParts, 0);
}

} // namespace
} // namespace zibs
