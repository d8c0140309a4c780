// The vector clip-art word stream read from hand-made words: every opcode
// with its operands, strings, colours, refusals of damaged streams, what the
// info grabber collects (layers, bounds, colour layers) and blobs loaded in
// either byte order.

#include "project/AIParser.h"

#include "engine/MMBlobFile.h"
#include "foundation/UUPath.h"
#include "foundation/UUText.h"
#include "project/tests/AIWordStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using aitest::WordStream;

std::string Text(const UUBox& b) {
    return std::to_string(b.fLeft) + "," + std::to_string(b.fTop) + "," + std::to_string(b.fRight) + "," +
           std::to_string(b.fBottom);
}

std::string Text(const MMRGB& c) {
    return std::to_string(c.fRed) + "." + std::to_string(c.fGreen) + "." + std::to_string(c.fBlue);
}

std::string Text(const AIPoints& points) {
    std::string s = std::to_string(points.Count());
    for (int32_t i = 0; i < points.Count(); ++i)
        s += " " + std::to_string(points.At(i).fX) + "," + std::to_string(points.At(i).fY);
    return s;
}

// Writes one line per handler call; answers false from the handler named by
// stopAt.
class Recorder : public AIParser {
public:
    explicit Recorder(const AIWords& words, std::string stopAt = "") : AIParser(words), fStopAt(std::move(stopAt)) {}

    std::vector<std::string> fCalls;

    bool Log(const std::string& call) {
        fCalls.push_back(call);
        return call.rfind(fStopAt, 0) != 0 || fStopAt.empty();
    }
    bool BeginLayer() override { return Log("BeginLayer"); }
    bool LayerName(const char* s) override { return Log(std::string("LayerName ") + s); }
    bool EndLayer() override { return Log("EndLayer"); }
    bool ArtBox(const UUBox& b) override { return Log("ArtBox " + Text(b)); }
    bool StrokeColor(const MMRGB& c) override { return Log("StrokeColor " + Text(c)); }
    bool FillColor(const MMRGB& c) override { return Log("FillColor " + Text(c)); }
    bool MoveTo(const UUPoint& p) override { return Log("MoveTo " + std::to_string(p.fX) + "," + std::to_string(p.fY)); }
    bool LineTo(const AIPoints& p) override { return Log("LineTo " + Text(p)); }
    bool CurveTo(const AIPoints& p) override { return Log("CurveTo " + Text(p)); }
    bool ClosePath() override { return Log("ClosePath"); }
    bool Stroke() override { return Log("Stroke"); }
    bool Fill() override { return Log("Fill"); }
    bool FillAndStroke() override { return Log("FillAndStroke"); }
    bool Reserved() override { return Log("Reserved"); }
    bool EndPath() override { return Log("EndPath"); }
    bool LineJoin(int32_t n) override { return Log("LineJoin " + std::to_string(n)); }
    bool LineCap(int32_t n) override { return Log("LineCap " + std::to_string(n)); }
    bool LineWidth(int32_t n) override { return Log("LineWidth " + std::to_string(n)); }
    bool Save() override { return Log("Save"); }
    bool Restore() override { return Log("Restore"); }
    bool ColorLayer(const MMRGB& c, const char* s) override { return Log("ColorLayer " + Text(c) + " " + s); }
    void End() override { Log("End"); }

private:
    std::string fStopAt;
};

TEST(AIParser, CallsOneHandlerPerOpcode) {
    WordStream s;
    s.BeginLayer()
        .LayerName("Sky")
        .ArtBox(-5, 0, 100, 200)
        .StrokeColor(static_cast<int32_t>(0x12FF8040)) // bytes 40 80 FF 12: the top byte is ignored
        .FillColor(WordStream::Colour(1, 2, 3))
        .MoveTo(-7, 8)
        .LineTo({{1, 2}, {3, 4}})
        .CurveTo({{5, 6}, {7, 8}, {9, 10}})
        .ClosePath()
        .Stroke()
        .Fill()
        .FillAndStroke()
        .EndPath()
        .LineJoin(1)
        .LineCap(2)
        .LineWidth(-3)
        .Reserved()
        .Save()
        .Restore()
        .ColorLayer(WordStream::Colour(0, 0, 255), "Color 1- 0.0.255")
        .EndLayer()
        .End()
        .Word(99); // never read
    Recorder parser(s.Words());
    EXPECT_TRUE(parser.Parse());
    const std::vector<std::string> expected = {
        "BeginLayer", "LayerName Sky", "ArtBox -5,0,100,200", "StrokeColor 64.128.255", "FillColor 1.2.3",
        "MoveTo -7,8", "LineTo 2 1,2 3,4", "CurveTo 3 5,6 7,8 9,10", "ClosePath", "Stroke", "Fill", "FillAndStroke",
        "EndPath", "LineJoin 1", "LineCap 2", "LineWidth -3", "Reserved", "Save", "Restore",
        "ColorLayer 0.0.255 Color 1- 0.0.255",
        "EndPath", "EndLayer", // opcode 2 ends the path first
        "End"};
    EXPECT_EQ(parser.fCalls, expected);
}

TEST(AIParser, KeepsTheFirst255CharactersAndSkipsTheRest) {
    WordStream s;
    s.Op(1).Word(300);
    for (int i = 0; i < 300; ++i) s.Word(0x4100 + 'a' + i % 26); // upper bits ignored
    s.Op(17).End();
    Recorder parser(s.Words());
    ASSERT_TRUE(parser.Parse());
    ASSERT_EQ(parser.fCalls.size(), 3u);
    std::string expected = "LayerName ";
    for (int i = 0; i < 255; ++i) expected += static_cast<char>('a' + i % 26);
    EXPECT_EQ(parser.fCalls[0], expected);
    EXPECT_EQ(parser.fCalls[1], "Reserved") << "the next opcode is the 302nd word after the string's opcode";

    // Empty strings and empty point lists are fine.
    WordStream e;
    e.LayerName("").LineTo({}).ColorLayer(0, "").End();
    Recorder empty(e.Words());
    EXPECT_TRUE(empty.Parse());
    EXPECT_EQ(empty.fCalls, (std::vector<std::string>{"LayerName ", "LineTo 0", "ColorLayer 0.0.0 ", "End"}));
}

TEST(AIParser, RefusesDamagedStreamsWithoutReadingPastThem) {
    struct Case {
        const char* what;
        std::vector<int32_t> words;
        size_t callsBefore; // handlers called before the refusal
    };
    std::vector<int32_t> tooManyPoints = {7, AIParser::kMaxPathPoints + 1};
    tooManyPoints.resize(2 + 2 * (AIParser::kMaxPathPoints + 1), 0);
    tooManyPoints.push_back(21);
    const std::vector<Case> cases = {
        {"an empty stream", {}, 0},
        {"no end opcode", {0, 17}, 2},
        {"opcode 22", {17, 22, 21}, 1},
        {"a negative opcode", {-1, 21}, 0},
        {"a box cut short", {3, 1, 2, 3}, 0},
        {"a point cut short", {17, 6, 1}, 1},
        {"a colour without its word", {4}, 0},
        {"a number without its word", {16}, 0},
        {"a line without its count", {7}, 0},
        {"a negative line count", {7, -1, 21}, 0},
        {"a negative curve count", {8, -3, 21}, 0},
        {"points past the end", {7, 3, 1, 2, 3, 21}, 0},
        {"a huge point count", {8, 0x7FFFFFFF, 1, 2, 21}, 0},
        {"more points than the scratch array holds", tooManyPoints, 0},
        {"a string without its count", {1}, 0},
        {"a negative string count", {1, -5, 21}, 0},
        {"characters past the end", {1, 3, 'a', 'b'}, 0},
        {"a huge string count", {1, 0x7FFFFFFF, 'a', 21}, 0},
        {"a colour layer without its colour", {20}, 0},
        {"a colour layer without its string", {20, 255}, 0},
        {"a colour layer's characters past the end", {20, 255, 2, 'a'}, 0},
    };
    for (const Case& c : cases) {
        WordStream s;
        for (int32_t w : c.words) s.Word(w);
        Recorder parser(s.Words());
        EXPECT_FALSE(parser.Parse()) << c.what;
        EXPECT_EQ(parser.fCalls.size(), c.callsBefore) << c.what;
    }

    // Exactly as many points as the scratch array holds parse.
    std::vector<int32_t> most = {7, AIParser::kMaxPathPoints};
    most.resize(2 + 2 * AIParser::kMaxPathPoints, 5);
    most.push_back(21);
    WordStream s;
    for (int32_t w : most) s.Word(w);
    Recorder parser(s.Words());
    EXPECT_TRUE(parser.Parse());
    EXPECT_EQ(parser.fCalls.size(), 2u);

    // A null stream parses to nothing.
    Recorder none(AIWords{});
    EXPECT_FALSE(none.Parse());
}

TEST(AIParser, StopsWhenAHandlerAnswersFalse) {
    WordStream s;
    s.BeginLayer().LayerName("a").EndLayer().Fill().End();
    Recorder stopAtName(s.Words(), "LayerName");
    EXPECT_FALSE(stopAtName.Parse());
    EXPECT_EQ(stopAtName.fCalls.size(), 2u);
    // Opcode 2: only EndLayer's answer counts.
    Recorder stopAtEndPath(s.Words(), "EndPath");
    EXPECT_TRUE(stopAtEndPath.Parse());
    Recorder stopAtEndLayer(s.Words(), "EndLayer");
    EXPECT_FALSE(stopAtEndLayer.Parse());
    EXPECT_EQ(stopAtEndLayer.fCalls.back(), "EndLayer");
}

// --- Colour-layer names ------------------------------------------------------------------------

TEST(ReadColorLayerName, ReadsRegionAndDefaultColour) {
    struct Case {
        const char* name;
        int32_t fields;
        int32_t region;
        int32_t red, green, blue; // when all four fields read
    };
    const Case cases[] = {
        {"Color 12- 0.0.255", 4, 12, 0, 0, 255},
        {"Word 2- 255.0.0", 4, 2, 255, 0, 0},
        {"a1b2c-   7.8.9", 4, 12, 7, 8, 9},   // blanks after '-' skipped, digits anywhere in the name part
        {"x3-\t+7.-1.300", 4, 3, 7, -1, 300}, // signs as scanf reads them
        {"Layer 3", 1, 3, 0, 0, 0},           // no '-'
        {"Color 4-", 1, 4, 0, 0, 0},          // nothing after '-'
        {"Color 4- 1.2", 3, 4, 0, 0, 0},
        {"Color 4- 1 .2.3", 2, 4, 0, 0, 0}, // '.' must follow the number directly
        {"Colour- 1.2.3", 4, -1, 1, 2, 3},  // no digit: no region
        {"- 1.2.3", 0, -1, 0, 0, 0},        // no name part
        {"", 0, -1, 0, 0, 0},
        {"99999999999999- 1.2.3", 4, 2147483647, 1, 2, 3},
    };
    for (const Case& c : cases) {
        const AIColorLayerName read = ReadColorLayerName(c.name);
        EXPECT_EQ(read.fFieldsRead, c.fields) << c.name;
        EXPECT_EQ(read.fRegionNumber, c.region) << c.name;
        if (c.fields == 4) {
            EXPECT_EQ(read.fRed, c.red) << c.name;
            EXPECT_EQ(read.fGreen, c.green) << c.name;
            EXPECT_EQ(read.fBlue, c.blue) << c.name;
        }
    }
}

// --- The info grabber ------------------------------------------------------------------------------

TEST(GrabAIInfo, CollectsColourLayers) {
    const int32_t art = WordStream::Colour(10, 20, 30);
    WordStream s;
    s.ColorLayer(art, "Color 12- 0.0.255")    // region 12, default blue, art and current the word's colour
        .ColorLayer(art, "Layer 3")           // region 3, default the word's colour, no art colour
        .ColorLayer(art, "Colour- 1.2.3")     // no digit: no colour layer
        .ColorLayer(art, "- 1.2.3")           // nothing read: no colour layer
        .ColorLayer(WordStream::Colour(1, 1, 1), "Color 0- 9.9.9")
        .End();
    auto info = GrabAIInfo(s.Words(), false);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->ColorLayerCount(), 3);
    const AIInfo::ColorLayer& first = info->ColorLayerAt(0);
    EXPECT_EQ(first.fRegionNumber, 12);
    EXPECT_EQ(first.fDefaultColor, MMColor::MMColorFromRGB(0, 0, 255));
    EXPECT_EQ(first.fCurrentColor, MMColor::MMColorFromRGB(10, 20, 30));
    EXPECT_EQ(first.fArtColor, MMColor::MMColorFromRGB(10, 20, 30));
    const AIInfo::ColorLayer& second = info->ColorLayerAt(1);
    EXPECT_EQ(second.fRegionNumber, 3);
    EXPECT_EQ(second.fDefaultColor, MMColor::MMColorFromRGB(10, 20, 30));
    EXPECT_FALSE(second.fCurrentColor.IsSet());
    EXPECT_FALSE(second.fArtColor.IsSet());
    EXPECT_TRUE(first.IsSameRegion(first));
    EXPECT_FALSE(first.IsSameRegion(second));

    // The colour the drawing uses is painted in the first matching layer's
    // current colour; a layer without an art colour never matches.
    const MMColor artColour = MMColor::MMColorFromRGB(10, 20, 30);
    EXPECT_EQ(info->FindLayerColor(artColour), artColour);
    info->ColorLayerAt(0).SetColorOrDefault(MMColor::MMColorFromRGB(0, 255, 0));
    EXPECT_EQ(info->FindLayerColor(artColour), MMColor::MMColorFromRGB(0, 255, 0));
    info->ColorLayerAt(0).SetColorOrDefault(MMColor());
    EXPECT_EQ(info->FindLayerColor(artColour), MMColor::MMColorFromRGB(0, 0, 255));
    EXPECT_FALSE(info->FindLayerColor(MMColor::MMColorFromRGB(10, 20, 31)).IsSet());
    EXPECT_FALSE(info->FindLayerColor(MMColor::MMColorFromIndex(3)).IsSet());

    // Region numbers 12, 3, 0: the first is not 0, nothing changes.
    info->BumpLayerCounters();
    EXPECT_EQ(info->ColorLayerAt(0).fRegionNumber, 12);
    AIInfo counted;
    for (int32_t region : {0, 1, 2}) counted.AddColorLayer(region, artColour, MMColor(), artColour);
    counted.AddColorLayer(-1, artColour, MMColor(), artColour); // invalid: not added
    counted.AddColorLayer(5, MMColor(), MMColor(), artColour);  // no default: not added
    ASSERT_EQ(counted.ColorLayerCount(), 3);
    counted.BumpLayerCounters();
    EXPECT_EQ(counted.ColorLayerAt(0).fRegionNumber, 1);
    EXPECT_EQ(counted.ColorLayerAt(2).fRegionNumber, 3);
}

TEST(GrabAIInfo, CollectsLayersWithTheirBounds) {
    WordStream s;
    s.ArtBox(0, 0, 10, 10)
        .BeginLayer()
        .LayerName("one")
        .MoveTo(5, 7)
        .Fill()
        .EndLayer()
        .BeginLayer()
        .LayerName("two")
        .MoveTo(9, 1)
        .LineTo({{4, 3}})             // falling x: both edges still set
        .CurveTo({{-2, 8}, {3, 20}, {1, 1}}) // control points count
        .EndLayer()
        .BeginLayer()
        .LayerName("one") // a second layer of the same name
        .MoveTo(100, 100)
        .EndLayer()
        .ArtBox(-1, -2, 30, 40) // the last art box is the drawing's box
        .End();
    for (bool withBounds : {true, false}) {
        auto info = GrabAIInfo(s.Words(), withBounds);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Text(info->Bounds()), "-1,-2,30,40");
        ASSERT_EQ(info->Layers().Count(), 3);
        EXPECT_STREQ(info->Layers().Front().fName, "one");
        EXPECT_TRUE(info->IsLayerEnabled("two"));
        if (withBounds) {
            EXPECT_EQ(Text(info->LayerBounds("one")), "5,7,5,7");
            EXPECT_EQ(Text(info->LayerBounds("two")), "-2,1,9,20");
        } else {
            EXPECT_EQ(Text(info->LayerBounds("one")), "0,0,0,0");
            EXPECT_EQ(Text(info->LayerBounds("two")), "0,0,0,0");
        }
        // The first layer of a name answers for it.
        info->SetLayerEnabled("one", false);
        EXPECT_FALSE(info->IsLayerEnabled("one"));
        EXPECT_EQ(info->Layers().Begin().Value()->fEnabled, 0);
        EXPECT_EQ((++info->Layers().Begin()).Value()->fEnabled, 1);
        EXPECT_EQ((--info->Layers().End()).Value()->fEnabled, 1);
        // Unknown names: false, the zero box, nothing set.
        EXPECT_FALSE(info->IsLayerEnabled("three"));
        EXPECT_EQ(Text(info->LayerBounds("three")), "0,0,0,0");
        info->SetLayerEnabled("three", true);
        EXPECT_EQ(info->Layers().Count(), 3);
        info->DisableAllLayers();
        EXPECT_FALSE(info->IsLayerEnabled("two"));
        EXPECT_FALSE(info->IsLayerEnabled("One")) << "names are case-sensitive";
    }
}

// Lookups by name go through an index, but answer as a walk over the
// layers would: the first layer whose name the user's locale holds equal to
// the name asked for (spelled alike or not), or none.
TEST(AIInfo, LooksLayersUpAsTheLocaleComparesNames) {
    const std::vector<std::string> names = {
        "ab", "a\x01" "b", "Ab", "AB", "caf\xE9", "cafe", "ab", "", std::string(255, 'z'), "b", "a b", "\x01",
        "layer 10", "layer 9", "Layer 9",
    };
    AIInfo info;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto k = static_cast<int32_t>(i);
        info.AddLayer(names[i].c_str(), true, UUBox(k, k, k + 1, k + 1));
    }
    std::vector<std::string> asked = names;
    for (const char* other : {"a", "abc", "cafe ", "\x02", "layer 1", "zz"}) asked.emplace_back(other);
    asked.push_back(std::string(256, 'z'));
    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        UUBox first(0, 0, 0, 0);
        for (size_t i = 0; i < names.size(); ++i) {
            if (name.size() <= 255 && UUCompareStrings(names[i].c_str(), name.c_str()) == 0) {
                const auto k = static_cast<int32_t>(i);
                first = UUBox(k, k, k + 1, k + 1);
                break;
            }
        }
        EXPECT_EQ(Text(info.LayerBounds(name.c_str())), Text(first));
    }
    // A layer added after a lookup is found too.
    info.AddLayer("new", true, UUBox(7, 7, 70, 70));
    EXPECT_EQ(Text(info.LayerBounds("new")), "7,7,70,70");
}

TEST(GrabAIInfo, GivesNothingForADamagedStream) {
    WordStream s;
    s.BeginLayer().LayerName("a").EndLayer().Op(30).End();
    EXPECT_EQ(GrabAIInfo(s.Words(), true), nullptr);
    WordStream cut;
    cut.ArtBox(0, 0, 1, 1);
    EXPECT_EQ(GrabAIInfo(cut.Words(), true), nullptr);
}

// --- Blobs ---------------------------------------------------------------------------------------

// The blob-file seeds hold the same entries in "II" (blobs.mmb) and in "MM"
// (swapped.mmb), both file number 7: entry 0 is the bytes 0 to 39, entry 2
// the 14 bytes "the last blob\n".
std::vector<int32_t> LoadedWords(const char* fileName, int32_t entry) {
    UUDirectory folder(PC_BLOB_SEEDS "/");
    MMBlobLoader* loader = MMBlobLoader::Open(folder, fileName, true);
    EXPECT_NE(loader, nullptr) << fileName;
    if (loader == nullptr) return {};
    std::vector<int32_t> words;
    {
        AIBlob blob;
        EXPECT_FALSE(blob.IsLoaded());
        EXPECT_FALSE(blob.Load((9 << 16) | entry)) << "no such file";
        EXPECT_FALSE(blob.IsLoaded());
        EXPECT_FALSE(blob.Load((7 << 16) | 50)) << "no such entry";
        EXPECT_EQ(blob.BlobID(), -1);
        EXPECT_FALSE(blob.Load((7 << 16) | 1)) << "an empty entry";
        if (blob.Load((7 << 16) | entry)) {
            EXPECT_TRUE(blob.IsLoaded());
            EXPECT_TRUE(blob.Load((7 << 16) | entry)) << "the same id again";
            words.assign(blob.Words().fWords, blob.Words().fWords + blob.Words().fCount);
            blob.Unload();
            EXPECT_FALSE(blob.IsLoaded());
            EXPECT_TRUE(blob.Load((7 << 16) | entry)) << "loads again after Unload";
        }
    }
    AIBlob constructed((7 << 16) | entry);
    EXPECT_TRUE(constructed.IsLoaded());
    delete loader;
    return words;
}

TEST(AIBlob, LoadsWordsInTheFilesByteOrder) {
    const std::vector<int32_t> intel = LoadedWords("blobs.mmb", 0);
    const std::vector<int32_t> motorola = LoadedWords("swapped.mmb", 0);
    ASSERT_EQ(intel.size(), 10u);
    ASSERT_EQ(motorola.size(), 10u);
    EXPECT_EQ(intel[0], 0x03020100);
    EXPECT_EQ(motorola[0], 0x00010203);
    EXPECT_EQ(motorola[9], 0x24252627);
    // Bytes past the last whole word are dropped.
    const std::vector<int32_t> last = LoadedWords("blobs.mmb", 2);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0], 0x20656874); // "the "
}

} // namespace
