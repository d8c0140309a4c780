// Edition Tavik's project file: projects of sample kinds of the disc's kind
// table, filled with clip art, a photo, a text and a calendar, read back the
// same and written again to the same bytes; the header and an empty project
// against a file made by hand; the kinds' extensions and the open dialog's
// list; damaged files refused with the open project unchanged; a save that
// fails at any byte leaves the old file as it was.
//
// With PC_TAVIK_PROJECT_FILE_SEEDS naming a folder, the files written here
// (whole and damaged) are also stored there as the fuzz target's seeds.

#include "tavik/pages/ProjectFile.h"

#include "foundation/tests/FailingSafeFile.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "foundation/UUSafeFile.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/PageAssetFixture.h"
#include "tavik/tests/TavikDiscFixture.h"
#include "zibs/tests/ProjectFileBytes.h"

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

namespace tavik {
namespace {

using namespace projectfiletest;

void KeepSeed(const std::string& name, const FileBytes& bytes) {
    projectfiletest::KeepSeed("PC_TAVIK_PROJECT_FILE_SEEDS", name, bytes);
}

// What a project holds, as text, so that two projects compare field by
// field with a readable difference.
std::string Describe(const Project& project) {
    std::ostringstream o;
    const auto box = [&o](const zibs::Box& b) {
        o << '(' << b.fLeft << ',' << b.fTop << ',' << b.fRight << ',' << b.fBottom << ')';
    };
    o << "kind " << project.Kind() << " pages " << project.PaneCount() << " second side "
      << project.SecondSideFlag() << " faces " << project.FaceCount() << " units " << project.UnitsPerInch()
      << " orientation " << project.Orientation() << " page ";
    box(project.PageBox());
    o << '\n';
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        const Pane& p = *project.PaneAt(i);
        o << "page " << i << " owner " << (p.Owner() == &project) << " flag " << p.Flag() << " centre "
          << p.PageCentre().fX << ',' << p.PageCentre().fY << " size " << p.PageSize().fX << ',' << p.PageSize().fY
          << " rotation " << p.Rotation() << " link " << p.Link() << " sheet " << p.Sheet() << " cycle "
          << p.LayoutCycle() << " blank " << p.IsBlank();
        // The file stores no layout: a page without link takes the one its
        // content chooses, a linked page shows its linked page's.
        if (p.Link() == -1) o << " layout " << p.LayoutID();
        o << '\n';
        for (int32_t a = 0; a < p.AssetCount(); ++a) {
            const Asset& asset = *p.AssetAt(a);
            o << "  type " << asset.Type() << " slot " << asset.Role() << " empty " << asset.IsEmpty() << " page "
              << (asset.GetPane() == &p) << " box ";
            box(asset.Box());
            std::string text;
            switch (asset.Type()) {
            case kTXTAssetType:
                FreeRuns(p.TextOfSlot(asset.Role(), text));
                o << " text " << text;
                break;
            case kPhotoAssetType:
                o << " photo " << p.Brightness(asset.Role()) << ' ' << p.Contrast(asset.Role()) << ' '
                  << p.ScalePercent(asset.Role());
                break;
            case kCalAssetType:
                o << " colour " << p.CalendarColor(asset.Role()) << " size " << p.CalendarSize(asset.Role());
                break;
            case kCalTextAssetType: {
                int32_t month = 0, year = 0, day = 0;
                p.GetCalendarTextDate(asset.Role(), month, year, day);
                o << " date " << day << '/' << month << '/' << year;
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

class TavikProjectFileTest : public PageAssetTest {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(OpenTavikDisc(fVectors, &problem)) << problem;
        fPhoto = fFolder.File("photo.bmp");
        WriteBmp(fPhoto, 0x2080FF);
    }
    void TearDown() override { CloseTavikDisc(); }

    // A text of one run in the default face.
    void PutText(Pane& pane, int32_t slot, const std::string& text) {
        zibs::FontDescription description;
        description.SetFace(fFace.c_str());
        description.sizeClass = 2;
        RunStyle style;
        InitRunStyle(style, fList.FindOrCreate(24, description), kTestBlack, kJustifyCentre);
        StyleRun* run = NewRun(style, static_cast<int32_t>(text.size()));
        pane.SetStyledText(slot, text.c_str(), run, true);
        FreeRuns(run);
    }

    // Every page gets clip art, the photo, a text and a calendar with its
    // heading, each page's a little different.
    void Fill(Project& project) {
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            Pane& pane = *project.PaneAt(i);
            pane.SetClipArt(Pane::kClipArtSlot, 1 + i % 3, true);
            ASSERT_TRUE(pane.SetPhotoFromFile(Pane::kPhotoSlot, fPhoto, true));
            pane.SetBrightness(Pane::kPhotoSlot, 60 + i);
            PutText(pane, Pane::kFirstTextSlot, "Page " + std::to_string(i));
            pane.SetCalendarDate(Pane::kCalendarSlot, 1, 3 + i, 2027, false);
            pane.SetCalendarColor(Pane::kCalendarSlot, static_cast<int16_t>(12 + i), false);
            pane.SetCalendarTextDate(Pane::kCalendarTextSlot, 3 + i, 2027, 1, true);
        }
    }

    static FileBytes Written(Project& project) {
        FSGrowableMemory memory(1024, 4096);
        EXPECT_TRUE(WriteProjectFile(project, memory));
        return BytesOf(memory);
    }

    static bool Load(Project& project, const FileBytes& bytes) {
        UUMemory stream(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        return LoadProjectFile(project, stream);
    }

    std::unique_ptr<VectorFile> fVectors;
    testsupport::TempFolder fFolder;
    std::string fPhoto;
};

TEST_F(TavikProjectFileTest, SampleKindsFilledReadBackTheSame) {
    // A card, a calendar, a sticker sheet, a banner and an envelope.
    for (int32_t kind : {5, 8, 0, 18, 20}) {
        SCOPED_TRACE(kind);
        Project project;
        project.SetProjectKind(kind);
        ASSERT_GT(project.PaneCount(), 0);
        ASSERT_NO_FATAL_FAILURE(Fill(project));
        ASSERT_TRUE(project.IsChanged());
        const FileBytes bytes = Written(project);
        KeepSeed("kind-" + std::to_string(kind) + ".tvk", bytes);
        // Writing changes nothing, not even the change mark.
        EXPECT_TRUE(project.IsChanged());

        Project read;
        ASSERT_TRUE(Load(read, bytes));
        EXPECT_EQ(Describe(read), Describe(project));
        EXPECT_EQ(Written(read), bytes);
        EXPECT_FALSE(read.IsChanged());
    }
}

TEST_F(TavikProjectFileTest, TheFileIsTheLayoutsBytes) {
    // Made by hand: the mark, the header packet, an empty project of no
    // kind (no pages), the end marker.
    const auto file = [](int32_t kind, int32_t flag, int16_t faces, const Bytes& pages, int32_t count) {
        Bytes header;
        header.L(kind).L(count).L(flag).S(faces).Add(pages);
        Bytes end;
        end.L(0).L(12).L(12);
        Bytes head;
        head.Text("Tavik Version 1.0", 32).L(1).L(1);
        Bytes out;
        out.Text("II").Add(Chunk(7, head, Chunk(2, header, end)));
        return out.b;
    };
    const FileBytes hand = file(-1, 0, 0, Bytes{}, 0);
    ASSERT_EQ(hand.size(), 92u);
    Project empty;
    EXPECT_EQ(Written(empty), hand);
    KeepSeed("hand-empty.tvk", hand);

    // A kind without pages: the stored flag and face count, the kind
    // table's page box, units and orientation.
    const FileBytes card = file(5, 1, 3, Bytes{}, 0);
    Project project;
    project.SetProjectKind(8);
    ASSERT_TRUE(Load(project, card));
    EXPECT_EQ(project.Kind(), 5);
    EXPECT_EQ(project.PaneCount(), 0);
    EXPECT_EQ(project.SecondSideFlag(), 1);
    EXPECT_EQ(project.FaceCount(), 3);
    EXPECT_EQ(project.PageBox(), TheKindTable().PageBox(5, nullptr));
    EXPECT_EQ(project.UnitsPerInch(), TheKindTable().UnitsPerInch(5));
    EXPECT_EQ(Written(project), card);

    // Bytes after the text's terminator are never read.
    FileBytes noisy = card;
    std::fill(noisy.begin() + 14 + 18, noisy.begin() + 14 + 32, uint8_t{0xA5});
    EXPECT_TRUE(Load(project, noisy));

    // Two pages that show each other read (the links name pages of the
    // list); following them ends.
    Bytes pages;
    for (int16_t link : {int16_t{1}, int16_t{0}}) {
        Bytes page;
        page.L(0).L(100).L(100).L(200).L(200).S(0).S(link).S(-1).S(0).L(0);
        Bytes end;
        end.L(0).L(12).L(12);
        pages.Add(Chunk(3, page, end));
    }
    const FileBytes cycle = file(5, 0, 2, pages, 2);
    ASSERT_TRUE(Load(project, cycle));
    ASSERT_EQ(project.PaneCount(), 2);
    EXPECT_TRUE(project.PaneAt(0)->IsBlank());
    EXPECT_EQ(project.PaneAt(1)->LinkedPane(), project.PaneAt(0));
    EXPECT_EQ(Written(project), cycle);
    KeepSeed("hand-linked-pages.tvk", cycle);

    // The big-endian twin of the empty file reads the same.
    FileBytes swapped = hand;
    swapped[0] = swapped[1] = 'M';
    for (size_t at : {2, 6, 10, 46, 50, 54, 58, 62, 66, 70, 74}) {
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(at),
                     swapped.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    }
    for (size_t at : {80, 84, 88}) {
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(at),
                     swapped.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    }
    ASSERT_TRUE(Load(project, swapped));
    EXPECT_EQ(project.Kind(), -1);
    KeepSeed("hand-empty-mm.tvk", swapped);
}

TEST_F(TavikProjectFileTest, KindsGiveTheirExtensionsAndTheOpenDialogListsThemAll) {
    std::string expected;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        const std::string extension = ProjectFileExtension(kind);
        ASSERT_FALSE(extension.empty()) << kind;
        EXPECT_EQ(extension, TheKindTable().Extension(kind));
        expected += std::string(TheKindTable().Name(kind)) + " (*." + extension + ")|*." + extension + "|";
    }
    EXPECT_EQ(ProjectFileFilter(), expected + "|");
    EXPECT_EQ(ProjectFileExtension(-1), "");
    EXPECT_EQ(ProjectFileExtension(kKindCount), "");
}

TEST_F(TavikProjectFileTest, DamagedFilesAreRefusedAndTheOpenProjectStays) {
    // The file to damage: a filled calendar of several pages.
    Project source;
    source.SetProjectKind(8);
    ASSERT_GE(source.PaneCount(), 2);
    ASSERT_NO_FATAL_FAILURE(Fill(source));
    const FileBytes good = Written(source);
    const auto count = static_cast<int16_t>(source.PaneCount());
    // The project at 54, its first page at 80, the page's fields and its
    // first asset after them, the second page after the first.
    constexpr size_t kProject = 54, kPage = 80, kLink = kPage + 34, kAssetCount = kPage + 40;
    constexpr size_t kFirstAsset = kPage + 44;
    const size_t secondPage = kPage + static_cast<size_t>(LongAt(good, kPage + 4));
    ASSERT_EQ(LongAt(good, kPage), 3);
    ASSERT_EQ(LongAt(good, secondPage), 3);
    ASSERT_GT(LongAt(good, kAssetCount), 0);

    struct Damage {
        std::string name;
        std::function<void(FileBytes&)> apply;
    };
    std::vector<Damage> damages = {
        {"mark", [](FileBytes& b) { b[0] = 'X'; }},
        {"header-code", [](FileBytes& b) { PutLong(b, 2, 8); }},
        {"header-text", [](FileBytes& b) { b[14] = 't'; }},
        {"header-text-of-the-other-edition",
         [](FileBytes& b) { std::memcpy(b.data() + 14, "ZibsTale Version 1.0", 21); }},
        {"header-text-unterminated", [](FileBytes& b) { std::memset(b.data() + 14 + 17, 'x', 15); }},
        {"format", [](FileBytes& b) { PutLong(b, 46, 2); }},
        {"header-length-short", [](FileBytes& b) { PutLong(b, 10, 30); }},
        {"header-length-below-head", [](FileBytes& b) { PutLong(b, 10, 4); }},
        {"file-length-beyond", [](FileBytes& b) { PutLong(b, 6, static_cast<int32_t>(b.size())); }},
        {"file-length-huge", [](FileBytes& b) { PutLong(b, 6, 0x7fffffff); }},
        {"file-length-inside", [](FileBytes& b) { PutLong(b, 6, 60); }},
        {"project-code", [](FileBytes& b) { PutLong(b, kProject, 5); }},
        {"project-length-beyond", [](FileBytes& b) { PutLong(b, kProject + 4, LongAt(b, kProject + 4) + 1); }},
        {"project-header-beyond", [](FileBytes& b) { PutLong(b, kProject + 8, LongAt(b, kProject + 4) + 4); }},
        {"kind-beyond-the-table", [](FileBytes& b) { PutLong(b, kProject + 12, 32); }},
        {"kind-below-none", [](FileBytes& b) { PutLong(b, kProject + 12, -2); }},
        {"page-count-huge", [](FileBytes& b) { PutLong(b, kProject + 16, 0x7fffffff); }},
        {"page-count-beyond-the-bytes", [](FileBytes& b) { PutLong(b, kProject + 16, 200); }},
        {"page-count-negative", [](FileBytes& b) { PutLong(b, kProject + 16, -1); }},
        {"page-count-one-more", [=](FileBytes& b) { PutLong(b, kProject + 16, count + 1); }},
        {"page-code", [=](FileBytes& b) { PutLong(b, secondPage, 99); }},
        {"page-length-beyond", [](FileBytes& b) { PutLong(b, kPage + 4, 0x10000000); }},
        {"page-header-beyond", [](FileBytes& b) { PutLong(b, kPage + 8, LongAt(b, kPage + 4) + 8); }},
        {"link-past-the-pages", [=](FileBytes& b) { PutShort(b, kLink, count); }},
        {"link-huge", [](FileBytes& b) { PutShort(b, kLink, 0x7fff); }},
        {"link-below-none", [](FileBytes& b) { PutShort(b, kLink, -2); }},
        {"link-to-itself", [](FileBytes& b) { PutShort(b, kLink, 0); }},
        {"second-link-to-itself", [=](FileBytes& b) { PutShort(b, secondPage + 34, 1); }},
        {"sheet-below-every-pass", [](FileBytes& b) { PutShort(b, kPage + 36, -2); }},
        {"asset-count-huge", [](FileBytes& b) { PutLong(b, kAssetCount, 0x7fffffff); }},
        {"asset-count-negative", [](FileBytes& b) { PutLong(b, kAssetCount, -3); }},
        {"asset-length-beyond", [](FileBytes& b) { PutLong(b, kFirstAsset + 4, 0x10000000); }},
        {"asset-header-below-head", [](FileBytes& b) { PutLong(b, kFirstAsset + 8, 2); }},
        {"end-marker-code", [](FileBytes& b) { PutLong(b, b.size() - 12, 4); }},
    };
    // Cut short at many points, the header's fields among them.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{13}, size_t{14}, size_t{45}, size_t{53}, size_t{54},
                       size_t{70}, size_t{78}, kPage, kAssetCount, kFirstAsset, secondPage, good.size() - 13,
                       good.size() - 12, good.size() - 1}) {
        damages.push_back({"cut-" + std::to_string(cut), [cut](FileBytes& b) { b.resize(cut); }});
    }
    for (size_t cut = 3; cut < good.size(); cut += good.size() / 40 + 1) {
        damages.push_back({"cut-" + std::to_string(cut), [cut](FileBytes& b) { b.resize(cut); }});
    }

    // The open project: a filled card, marked changed.
    Project open;
    open.SetProjectKind(5);
    ASSERT_NO_FATAL_FAILURE(Fill(open));
    open.SetFile("/projects/", "card.tvk");
    const std::string before = Describe(open);
    const FileBytes beforeBytes = Written(open);

    std::string script;
    for (size_t i = 0; i < damages.size(); ++i) script += "messagebox ok\n";
    frameworktest::DialogLog log(&script);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        FileBytes bytes = good;
        damage.apply(bytes);
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_FALSE(ReadProjectFile(open, stream));
        EXPECT_EQ(Describe(open), before);
        EXPECT_EQ(Written(open), beforeBytes);
        EXPECT_EQ(open.FileName(), "card.tvk");
        EXPECT_TRUE(open.IsChanged());
        for (int32_t i = 0; i < open.PaneCount(); ++i) EXPECT_EQ(open.PaneAt(i)->Owner(), &open);
        if (damage.name.rfind("cut-", 0) != 0 || damage.name == "cut-54") {
            KeepSeed("damaged-" + damage.name + ".tvk", bytes);
        }
    }
    size_t refusals = 0;
    for (const std::string& line : log.Lines()) {
        refusals += line.find("Error loading project!") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refusals, damages.size());

    // The good file still reads over it.
    EXPECT_TRUE(Load(open, good));
    EXPECT_EQ(Describe(open), Describe(source));
    EXPECT_EQ(open.FileName(), "card.tvk");
}

TEST_F(TavikProjectFileTest, AFailedSaveLeavesTheOldFileByteForByte) {
    const UUDirectory folder(fFolder.Path().c_str());
    const std::string path = fFolder.File("card.tvk");
    Project project;
    project.SetProjectKind(5);
    std::string script;
    for (int i = 0; i < 200; ++i) script += "messagebox ok\n";
    frameworktest::DialogLog log(&script);
    ASSERT_TRUE(SaveProjectFileTo(project, folder, "card.tvk"));
    const FileBytes old = ReadFileBytes(path);
    ASSERT_EQ(old, Written(project));

    // The new contents: filled, so much longer than the old file.
    ASSERT_NO_FATAL_FAILURE(Fill(project));
    ASSERT_TRUE(project.IsChanged());
    const FileBytes next = Written(project);
    ASSERT_GT(next.size(), old.size());
    std::vector<int64_t> budgets = {0, 1, 2, 3, 13, 14, 46, 54, 55, 80, static_cast<int64_t>(old.size()),
                                    static_cast<int64_t>(next.size()) - 12, static_cast<int64_t>(next.size()) - 1};
    for (int64_t b = 5; b < static_cast<int64_t>(next.size()); b += static_cast<int64_t>(next.size()) / 30 + 1) {
        budgets.push_back(b);
    }
    const auto entries = [this] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder.Path())) ++n;
        return n;
    };
    const size_t before = entries();
    for (int64_t budget : budgets) {
        SCOPED_TRACE(budget);
        FailingSafeFile file(budget);
        ASSERT_TRUE(file.Create(folder, "card.tvk"));
        EXPECT_FALSE(SaveProjectFileTo(project, file));
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_TRUE(project.IsChanged());
        // No temporary file is left behind.
        EXPECT_EQ(entries(), before);
    }
    size_t failures = 0;
    for (const std::string& line : log.Lines()) {
        failures += line.find("Error saving file!") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(failures, budgets.size());

    // With room for every byte the save goes through and marks the project.
    FailingSafeFile roomy(INT64_MAX);
    ASSERT_TRUE(roomy.Create(folder, "card.tvk"));
    EXPECT_TRUE(SaveProjectFileTo(project, roomy));
    EXPECT_EQ(ReadFileBytes(path), next);
    EXPECT_FALSE(project.IsChanged());

    // A stream that fails: reported, still changed; a good one marks saved.
    project.MarkChanged();
    FileBytes small(40, 0);
    UUMemory tooSmall(small.data(), static_cast<int32_t>(small.size()));
    EXPECT_FALSE(SaveProjectFile(project, tooSmall));
    EXPECT_TRUE(project.IsChanged());
    FSGrowableMemory room(1024, 4096);
    EXPECT_TRUE(SaveProjectFile(project, room));
    EXPECT_FALSE(project.IsChanged());
}

} // namespace
} // namespace tavik
