// zibs-clipart-pack: converts SVG pictures of the art set into edition Zibs'
// clip-art leaves, written as zibs-script-pack source text, so that the
// sample script file carries them beside its other leaves.
//
//   zibs-clipart-pack <list> <art folder> <output source>
//   zibs-clipart-pack --help
//
// The list holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped:
//
//   at <n>               the catalog leaf is entry n (default: after the
//                        leaves the sources before this one hold)
//   <name> <svg file>    a picture: its SVG file below the art folder
//
// Each picture goes through the SVG converter (tools/SvgClipArt.h) into the
// vector drawing's instructions, which become four leaves (zibs/pages/
// AIAsset.h gives their layout):
//   art-<name>           the group: tag 1 its bounds (the drawing's art box),
//                        tag 4 its path
//   art-<name>-path      row 0: the commands leaf at bytes 4-5, drawing
//                        order 0
//   art-<name>-commands  the commands: points leaf, moves, lines, Bezier
//                        points, colours, joins, ends, widths (16.16) and
//                        the operations stroke, fill and new path
//   art-<name>-points    8-byte rows: x, y in 16.16 art units
// A closed figure gets a line back to its start (the leaves have no "close"
// command); a path both filled and stroked is written twice, since filling
// uses it up. Before the pictures come the catalog: the typed leaf
// "clipart-catalog" whose tag-0 rows name every group in list order, and the
// string list "clipart-names" with their names.
//
// A picture that cannot be converted stops the tool with a message naming
// the list line and the reason; nothing is written then. The same list and
// pictures always give the same text.

#include "tools/ClipArtWriter.h"
#include "tools/SvgClipArt.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "zibs-clipart-pack: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// The command tags and operations of the commands leaf.
enum : int { kPoints = 1, kMove = 2, kLines = 3, kBeziers = 4, kStrokeColour = 5, kFillColour = 6 };
enum : int { kOperation = 7, kJoin = 8, kCap = 9, kWidth = 10 };
enum : int { kOpStroke = 0, kOpFill = 1, kOpNewPath = 2 };

struct Point {
    int32_t x;
    int32_t y;
};

// One segment of the path being built: a move, lines or curves.
struct Segment {
    int fTag;
    std::vector<Point> fPoints;
};

// Turns a drawing's instruction words into the rows of one picture's leaves.
class PictureWriter {
public:
    PictureWriter(std::string name, std::string where) : fName(std::move(name)), fWhere(std::move(where)) {}

    void Convert(const std::vector<int32_t>& words) {
        size_t at = 0;
        const auto take = [&]() -> int32_t {
            if (at >= words.size()) Fail(fWhere, "the drawing ends inside an instruction");
            return words[at++];
        };
        bool ended = false;
        while (!ended) {
            const int32_t opcode = take();
            switch (opcode) {
            case ClipArtWriter::kBeginLayer:
            case ClipArtWriter::kEndLayer:
            case ClipArtWriter::kReserved: break;
            case ClipArtWriter::kLayerName: {
                const int32_t n = take();
                for (int32_t i = 0; i < n; ++i) take();
                break;
            }
            case ClipArtWriter::kColorLayer: {
                take();
                const int32_t n = take();
                for (int32_t i = 0; i < n; ++i) take();
                break;
            }
            case ClipArtWriter::kArtBox:
                for (int32_t& v : fBounds) v = take();
                break;
            case ClipArtWriter::kStrokeColor: Colour(kStrokeColour, take()); break;
            case ClipArtWriter::kFillColor: Colour(kFillColour, take()); break;
            case ClipArtWriter::kMoveTo: {
                const int32_t x = take();
                const int32_t y = take();
                fPath.push_back(Segment{kMove, {{x, y}}});
                fStart = {x, y};
                fLast = {x, y};
                break;
            }
            case ClipArtWriter::kLineTo:
            case ClipArtWriter::kCurveTo: {
                Segment segment{opcode == ClipArtWriter::kLineTo ? kLines : kBeziers, {}};
                const int32_t n = take();
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t x = take();
                    segment.fPoints.push_back({x, take()});
                }
                if (!segment.fPoints.empty()) fLast = segment.fPoints.back();
                fPath.push_back(std::move(segment));
                break;
            }
            case ClipArtWriter::kClosePath:
                if (fLast.x != fStart.x || fLast.y != fStart.y) fPath.push_back(Segment{kLines, {fStart}});
                fLast = fStart;
                break;
            case ClipArtWriter::kStroke: Paint({kOpStroke}); break;
            case ClipArtWriter::kFill: Paint({kOpFill}); break;
            case ClipArtWriter::kFillAndStroke: Paint({kOpFill, kOpStroke}); break;
            case ClipArtWriter::kEndPath: Paint({kOpNewPath}); break;
            case ClipArtWriter::kLineJoin: Row(kJoin, "long " + std::to_string(take())); break;
            case ClipArtWriter::kLineCap: {
                // The writer's ends are butt, round, square; the leaves'
                // 0 square, 1 round, 2 flat.
                const int32_t cap = take();
                Row(kCap, "long " + std::to_string(cap == 0 ? 2 : cap == 2 ? 0 : 1));
                break;
            }
            case ClipArtWriter::kLineWidth: {
                const int64_t width = int64_t{take()} * 65536;
                if (width > INT32_MAX) Fail(fWhere, "a line width too wide for 16.16");
                Row(kWidth, "long " + std::to_string(width));
                break;
            }
            case ClipArtWriter::kSave: Row(kOperation, "long 4"); break;
            case ClipArtWriter::kRestore: Row(kOperation, "long 5"); break;
            case ClipArtWriter::kEnd: ended = true; break;
            default: Fail(fWhere, "unknown drawing instruction " + std::to_string(opcode));
            }
        }
    }

    // The picture's four leaves as source text.
    std::string Source() const {
        std::ostringstream out;
        const std::string group = "art-" + fName;
        out << "\nleaf " << group << " typed\n";
        out << "row 1 box " << fBounds[0] << ' ' << fBounds[1] << ' ' << fBounds[2] << ' ' << fBounds[3] << '\n';
        out << "row 4 leaf " << group << "-path\n";
        out << "leaf " << group << "-path typed\n";
        out << "row 0 words 0 @" << group << "-commands 0\n";
        out << "leaf " << group << "-commands typed\n";
        out << "row " << kPoints << " leaf " << group << "-points\n";
        out << fCommands.str();
        out << "leaf " << group << "-points data 8\n";
        out << fPoints.str();
        return out.str();
    }

private:
    void Row(int tag, const std::string& value) { fCommands << "row " << tag << ' ' << value << '\n'; }

    void Colour(int tag, int32_t word) {
        Row(tag, "words " + std::to_string(word & 0xFF) + ' ' + std::to_string((word >> 8) & 0xFF) + ' ' +
                     std::to_string((word >> 16) & 0xFF));
    }

    void Point16(const Point& p) {
        // 16.16 fixed point; art units stay well inside 16 bits.
        if (p.x < -32768 || p.x > 32767 || p.y < -32768 || p.y > 32767) Fail(fWhere, "a point beyond 16 bits");
        fPoints << "data " << int64_t{p.x} * 65536 << "L " << int64_t{p.y} * 65536 << "L\n";
    }

    // Writes the path built so far once per operation, then forgets it.
    void Paint(std::initializer_list<int> operations) {
        for (int operation : operations) {
            if (operation != kOpNewPath) {
                for (const Segment& segment : fPath) {
                    if (segment.fTag == kMove) {
                        Row(kMove, "short 1");
                    } else {
                        Row(segment.fTag, "short " + std::to_string(segment.fPoints.size()));
                    }
                    for (const Point& p : segment.fPoints) Point16(p);
                }
            }
            Row(kOperation, "long " + std::to_string(operation));
        }
        fPath.clear();
    }

    std::string fName;
    std::string fWhere;
    int32_t fBounds[4] = {0, 0, 10, 10};
    std::vector<Segment> fPath;
    Point fStart{0, 0};
    Point fLast{0, 0};
    std::ostringstream fCommands;
    std::ostringstream fPoints;
};

std::string ReadFile(const std::string& path, const std::string& where) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(where, path + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("zibs-clipart-pack <list> <art folder> <output source>: see the head of zibs-clipart-pack.cpp");
        return 0;
    }
    if (argc != 4) {
        std::fputs("usage: zibs-clipart-pack <list> <art folder> <output source>\n", stderr);
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) Fail(argv[1], "cannot be read");
    const std::string folder = std::string(argv[2]) + "/";

    std::string at;
    std::vector<std::string> names;
    std::string pictures;
    std::set<std::string> seen;
    std::string line;
    for (int lineNumber = 1; std::getline(list, line); ++lineNumber) {
        const std::string where = std::string(argv[1]) + ":" + std::to_string(lineNumber);
        std::istringstream in(line);
        std::string first;
        if (!(in >> first) || first[0] == '#') continue;
        std::string second;
        if (!(in >> second)) Fail(where, "<name> <svg file> or at <n>");
        if (first == "at") {
            at = "at " + second + "\n";
            continue;
        }
        for (char c : first) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') Fail(where, "a name of letters and digits");
        }
        if (!seen.insert(first).second) Fail(where, "the name " + first + " is used twice");
        ClipArtWriter writer;
        std::string error;
        if (!ConvertSvgToClipArt(ReadFile(folder + second, where), writer, error)) Fail(where, second + ": " + error);
        PictureWriter picture(first, where + " (" + second + ")");
        picture.Convert(writer.Words());
        names.push_back(first);
        pictures += picture.Source();
    }

    std::ostringstream out;
    out << "# Written by zibs-clipart-pack from " << argv[1] << "; do not edit.\n" << at;
    out << "leaf clipart-catalog typed\n";
    for (const std::string& name : names) out << "row 0 leaf art-" << name << '\n';
    out << "leaf clipart-names strings\n";
    for (const std::string& name : names) out << "text \"" << name << "\"\n";
    out << pictures;
    const std::string text = out.str();
    const std::string temporary = std::string(argv[3]) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0 ||
        std::rename(temporary.c_str(), argv[3]) != 0) {
        std::remove(temporary.c_str());
        Fail(argv[3], "cannot be written");
    }
    return 0;
}
