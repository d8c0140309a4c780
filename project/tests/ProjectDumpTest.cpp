// The project dump: the text a test compares to see the model a program
// holds, on a document built from the hand-made pack.

#include "project/ProjectDump.h"

#include "project/Asset.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/tests/DocumentPackFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ProjectDumpTest : public documenttest::DocumentPackTest {};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(ProjectDumpTest, NamesTheProjectItsPanesAndEveryAssetAndFollowsAMove) {
    LoadPack();
    const std::unique_ptr<ProjectDocument> document = ProjectDocument::BuildFromReadyMade(
        nullptr, fCatalog->FindProjectType(21), fCatalog->FindPaper(0), ReadyMade(0), *fCatalog, UUBox(0, 0, 800, 600));
    ASSERT_NE(document, nullptr);
    const std::vector<std::string> lines = Lines(ProjectDumpText(*document));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "project category=" + std::to_string(document->CategoryID()) +
                            " project=21 paper=0 output=" + std::to_string(document->OutputKind()) +
                            " name=\"Card\" items=1");
    EXPECT_EQ(lines[1], " item 0 panes=4");
    EXPECT_EQ(lines[2], "  pane 0.0 index=0 box=200,0,400,250 inner=210,10,390,240 assets=1");
    EXPECT_EQ(lines[3].rfind("   asset kind=0 class=10 layer=0 depth=1500 location=200,0,300,125 rotation=0 flips=00 flags=", 0),
              0u)
        << lines[3];
    // The asset's own lines of the ready-made text follow, indented.
    EXPECT_EQ(lines[4], "    { assetClass(10) },");
    // Then the three empty panes.
    EXPECT_EQ(lines[lines.size() - 1].rfind("  pane 0.3 index=3 ", 0), 0u) << lines.back();

    // A moved asset shows at its new place, and only there.
    Asset* art = document->Item(0)->Pane(0)->MiddleList().Front().Get();
    art->SetBox(UUBox(220, 20, 320, 145));
    const std::vector<std::string> moved = Lines(ProjectDumpText(*document));
    ASSERT_EQ(moved.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 3 || i == 5) {
            EXPECT_NE(moved[i], lines[i]) << i;
        } else {
            EXPECT_EQ(moved[i], lines[i]) << i;
        }
    }
    EXPECT_NE(moved[3].find("location=220,20,320,145"), std::string::npos) << moved[3];
}

TEST_F(ProjectDumpTest, WithoutADesignSceneNothingIsWritten) {
    EXPECT_FALSE(WriteStageProjectDump(nullptr, "/nonexistent/dump"));
}
