// clipart-pack run as the build runs it: the blob file it writes, checked
// byte by byte against the container and blob headers' layout and read back
// through the engine's blob loader, and the lists and pictures it refuses,
// each with a message that names the line and leaves no file behind.

#include "engine/MMBlobFile.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUPath.h"
#include "tools/ClipArtWriter.h"
#include "tools/SvgClipArt.h"
#include "tools/tests/ToolTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char kSquare[] =
    "<svg viewBox=\"0 0 4 4\"><rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill=\"#ff8000\"/></svg>";
constexpr const char kRing[] =
    "<svg viewBox=\"0 0 4 4\"><circle cx=\"2\" cy=\"2\" r=\"1\" fill=\"none\" stroke=\"teal\"/></svg>";
constexpr const char kEvenOdd[] = "<svg viewBox=\"0 0 4 4\"><path d=\"M0 0H4V4z\" fill-rule=\"evenodd\"/></svg>";

using tooltest::ReadFile;
using tooltest::WriteFile;

// The drawing of a picture of the art folder (the art set's numbering of
// colour regions).
std::string Drawing(const char* svg) {
    ClipArtWriter writer;
    std::string error;
    EXPECT_TRUE(ConvertSvgToClipArt(svg, SvgPieceReader(), SvgPictureKind::kArtSet, writer, error)) << error;
    return writer.Bytes(ClipArtWriter::ByteOrder::kIntel);
}

std::string Le16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

std::string Padded(const std::string& text, size_t size) {
    return text + std::string(size - text.size(), '\0');
}

class ClipArtPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        fWork = tooltest::FreshTestFolder(PC_TEST_WORK_FOLDER);
        WriteFile(fWork / "art/square.svg", kSquare);
        WriteFile(fWork / "art/more/ring.svg", kRing);
        WriteFile(fWork / "art/evenodd.svg", kEvenOdd);
    }

    // Runs the tool over a list; true when it succeeded. Its messages go to
    // fMessages.
    bool Run(const std::string& list) {
        WriteFile(fWork / "pieces.list", list);
        const std::string command = std::string("'") + PC_CLIPART_PACK + "' '" + (fWork / "pieces.list").string() +
                                    "' '" + (fWork / "art").string() + "' '" + Output().string() + "' 2> '" +
                                    (fWork / "messages.txt").string() + "'";
        const int status = std::system(command.c_str());
        fMessages = ReadFile(fWork / "messages.txt");
        return status == 0;
    }

    fs::path Output() const { return fWork / "Pack.mmb"; }

    fs::path fWork;
    std::string fMessages;
};

TEST_F(ClipArtPackTest, WritesOneBlobAPieceAfterTheHeaders) {
    ASSERT_TRUE(Run("# two pieces\n"
                    "0x00070000 Square square.svg\n"
                    "\n"
                    "458753     Ring   more/ring.svg\r\n"))
        << fMessages;
    const std::string square = Drawing(kSquare);
    const std::string ring = Drawing(kRing);
    // The square's drawing opens with its art box and ends with the end.
    ASSERT_GE(square.size(), 24u);
    EXPECT_EQ(square.substr(0, 20), Le32(3) + Le32(1600) + Le32(1600) + Le32(4800) + Le32(4800));
    EXPECT_EQ(square.substr(square.size() - 4), Le32(21));

    // Container header (48 bytes for two entries), named-subfile header (2 +
    // 2 x 32 + 2 x 4), blob header (2 + 4 + 4), then the drawings.
    const uint32_t first = 48 + 74 + 10;
    const std::string expected = Padded("ZURO Blobs", 16) + "II" + Le16(3) + "????" + Le16(7) + Le32(0) + Le32(0) +
                                 Le16(2) + Le32(first) + Le32(first + static_cast<uint32_t>(square.size())) +
                                 Le32(first + static_cast<uint32_t>(square.size() + ring.size())) + Le16(0) +
                                 Padded("Square", 32) + Padded("Ring", 32) + Le32(0) + Le32(0) + Le16(1) + Le32(0) +
                                 Le32(0) + square + ring;
    std::string bytes = ReadFile(Output());
    ASSERT_EQ(bytes.size(), expected.size());
    bytes.replace(20, 4, "????"); // the checksum, which the loader checks below
    EXPECT_EQ(bytes, expected);

    UUDirectory folder;
    ASSERT_TRUE(folder.Set((fWork.string() + "/").c_str()));
    MMBlobLoader* loader = MMBlobLoader::Open(folder, "Pack.mmb", true);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->Number(), 7);
    EXPECT_EQ(loader->EntryCount(), 2);
    EXPECT_FALSE(loader->IsSwapped());
    EXPECT_STREQ(loader->File().SubfileName(1), "Ring");
    {
        const MMBlobHandle handle(MakeResourceID(7, 1));
        ASSERT_EQ(handle.Size(), static_cast<int32_t>(ring.size()));
        std::string read(ring.size(), '\0');
        ASSERT_TRUE(handle.Read(read.data(), 0, handle.Size()));
        EXPECT_EQ(read, ring);
    }
    delete loader;
}

struct Case {
    const char* fList;
    const char* fMessage;
};

TEST_F(ClipArtPackTest, OurOwnPicturesLieBesideTheListAndPlacePiecesOfTheArtFolder) {
    // "./" names a picture beside the list; it places the art folder's square
    // (data-art) in a layer of its own. The result is the same drawing as
    // the converter's with a reader of the art folder.
    const std::string own = "<svg viewBox=\"0 0 8 8\"><g data-layer=\"1\"><rect width=\"8\" height=\"8\" "
                            "fill=\"teal\"/></g><g data-layer=\"2\" data-art=\"square.svg\"/></svg>";
    WriteFile(fWork / "own/framed.svg", own);
    WriteFile(fWork / "own/escape.svg", "<svg viewBox=\"0 0 8 8\"><g data-art=\"../evenodd.svg\"/></svg>");
    WriteFile(fWork / "own/missing.svg", "<svg viewBox=\"0 0 8 8\"><g data-art=\"nothing.svg\"/></svg>");
    ASSERT_TRUE(Run("0x00070000 Square square.svg\n0x00070001 Framed ./own/framed.svg\n")) << fMessages;
    const SvgPieceReader reader = [&](const std::string& name, std::string& svg, std::string&) {
        svg = ReadFile(fWork / "art" / name);
        return !svg.empty();
    };
    ClipArtWriter writer;
    std::string error;
    ASSERT_TRUE(ConvertSvgToClipArt(own, reader, writer, error)) << error;
    const std::string framed = writer.Bytes(ClipArtWriter::ByteOrder::kIntel);
    const std::string bytes = ReadFile(Output());
    ASSERT_GE(bytes.size(), framed.size());
    EXPECT_EQ(bytes.substr(bytes.size() - framed.size()), framed);

    const Case cases[] = {
        {"0x00070000 Escape ./own/escape.svg\n", "a placed picture must lie below the art folder"},
        {"0x00070000 Missing ./own/missing.svg\n", "nothing.svg cannot be read"},
        {"0x00070000 Absent ./own/absent.svg\n", "own/absent.svg cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fList);
        EXPECT_FALSE(Run(c.fList));
        EXPECT_NE(fMessages.find(c.fMessage), std::string::npos) << fMessages;
        EXPECT_FALSE(fs::exists(Output()));
    }
}

TEST_F(ClipArtPackTest, RefusesBadListsAndPicturesNamingTheLine) {
    const Case cases[] = {
        {"0x00070000 Square square.svg\n0x00070001 Odd evenodd.svg\n",
         "pieces.list:2: Odd ("},
        {"0x00070000 Square square.svg\n0x00070002 Ring more/ring.svg\n", "is not 0x00070001"},
        {"0x00070001 Square square.svg\n", "is not 0x00070000"},
        {"0x00070000 Square square.svg\n0x00080001 Ring more/ring.svg\n", "is not 0x00070001"},
        {"0x00070000 Square square.svg\n0x00070001 Square more/ring.svg\n", "used twice"},
        {"0x00070000 Sq-uare square.svg\n", "letters and digits"},
        {"0x00070000 ThisNameIsLongerThanThirtyOneBytes square.svg\n", "letters and digits"},
        {"0x00070000 Square ../square.svg\n", "below the art folder"},
        {"0x00070000 Square /etc/passwd\n", "below the art folder"},
        {"0x00070000 Square missing.svg\n", "missing.svg cannot be read"},
        {"0x00070000 Square\n", "a piece is"},
        {"-1 Square square.svg\n", "bad blob id"},
        {"# nothing\n", "lists no piece"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fList);
        // What an earlier run left is gone after a failed one.
        WriteFile(Output(), "old");
        EXPECT_FALSE(Run(c.fList));
        EXPECT_NE(fMessages.find(c.fMessage), std::string::npos) << fMessages;
        EXPECT_EQ(fMessages.rfind("clipart-pack: ", 0), 0u) << fMessages;
    }
    // A picture's refusal names the picture and the reason.
    Run("0x00070000 Odd evenodd.svg\n");
    EXPECT_NE(fMessages.find("evenodd.svg) cannot be converted: line 1: fill-rule evenodd"), std::string::npos)
        << fMessages;
    EXPECT_FALSE(fs::exists(Output()));
}

// The disc's blob file, built from data/content/art/clipart.list: one
// drawing a listed piece, named as listed, under the listed blob id.
TEST(ClipArtPackDisc, HoldsEveryListedPiece) {
    UUDirectory folder;
    ASSERT_TRUE(folder.Set(PC_DISC_FOLDER "/Content/Basics/"));
    MMBlobLoader* loader = MMBlobLoader::Open(folder, "Basics.mmb", true);
    ASSERT_NE(loader, nullptr);
    std::ifstream list(PC_DATA_FOLDER "/content/art/clipart.list");
    int32_t count = 0;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string id, name;
        if (!(fields >> id >> name) || id[0] == '#') continue;
        SCOPED_TRACE(line);
        const auto blobID = static_cast<int32_t>(std::stoul(id, nullptr, 0));
        EXPECT_EQ(blobID, MakeResourceID(64, count));
        EXPECT_STREQ(loader->File().SubfileName(count), name.c_str());
        const MMBlobHandle handle(blobID);
        ASSERT_GT(handle.Size(), 24);
        std::string first(4, '\0');
        std::string last(4, '\0');
        ASSERT_TRUE(handle.Read(first.data(), 0, 4));
        ASSERT_TRUE(handle.Read(last.data(), handle.Size() - 4, 4));
        EXPECT_EQ(first, Le32(3)) << "a drawing opens with its art box";
        EXPECT_EQ(last, Le32(21)) << "and ends with the end";
        ++count;
    }
    EXPECT_EQ(loader->EntryCount(), count);
    EXPECT_GE(count, 36) << "a few dozen pieces";
    delete loader;
}

} // namespace
