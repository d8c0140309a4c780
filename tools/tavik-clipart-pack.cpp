// tavik-clipart-pack: writes edition Tavik's vector clip-art file (an index
// of pictures and their binary CGM metafiles; tavik/clipart/VectorFile.h)
// from simple shapes.
//
//   tavik-clipart-pack <manifest> <output file> [--cgm-folder <folder>]
//
// --cgm-folder also writes every picture's metafile alone as
// <folder>/<name>.cgm.
//
// One statement a line; blank lines and lines whose first non-blank
// character is '#' are skipped. Coordinates are integers from -32768 to
// 32767, y growing downwards; colours are red, green, blue from 0 to 255.
// The metafiles are written with y pointing up, as clip-art metafiles are
// drawn (every y negated, the VDC extent with them).
//
//   picture <name>                    starts a picture
//   outline <r> <g> <b> <width>       later polygons and ellipses get an
//                                     outline of that colour and width
//   outline off                       ... and none again (the start)
//   polygon <r> <g> <b> <x> <y>...    a filled polygon of three points or more
//   ellipse <r> <g> <b> <cx> <cy> <rx> <ry>
//                                     a filled ellipse (a polygon of 48 points)
//   polyline <r> <g> <b> <width> <x> <y>...
//                                     an open line of two points or more
//
// Each metafile holds one picture: BEGIN METAFILE, version 1, its name as
// the description, BEGIN PICTURE, direct colour, absolute line and edge
// widths, the VDC extent of its points, BEGIN PICTURE BODY, the shapes with
// their attributes, END PICTURE, END METAFILE. Point lists longer than the
// short form go in long-form partitions. The same manifest always gives the
// same bytes; on failure the program ends with status 1 and leaves no output
// behind.

#include "tools/PackTool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::Statement;

namespace {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// Writes binary CGM elements.
class MetafileWriter {
public:
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

    void Element(int cls, int id, const std::vector<uint8_t>& parameters) {
        const size_t n = parameters.size();
        if (n <= 30) {
            PutWord(static_cast<uint16_t>((cls << 12) | (id << 5) | static_cast<int>(n)));
            fBytes.insert(fBytes.end(), parameters.begin(), parameters.end());
            if (n % 2 != 0) fBytes.push_back(0);
            return;
        }
        // Long form: partitions of at most kPartition bytes (even, so no pads
        // fall between them).
        constexpr size_t kPartition = 0x7FFE;
        PutWord(static_cast<uint16_t>((cls << 12) | (id << 5) | 31));
        for (size_t start = 0; start < n; start += kPartition) {
            const size_t part = std::min(kPartition, n - start);
            const bool more = start + part < n;
            PutWord(static_cast<uint16_t>((more ? 0x8000 : 0) | part));
            fBytes.insert(fBytes.end(), parameters.begin() + static_cast<ptrdiff_t>(start),
                          parameters.begin() + static_cast<ptrdiff_t>(start + part));
            if (part % 2 != 0) fBytes.push_back(0);
        }
    }
    static void Int16(std::vector<uint8_t>& p, int32_t v) {
        p.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        p.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    static std::vector<uint8_t> Text(const std::string& text) {
        std::vector<uint8_t> p{static_cast<uint8_t>(std::min<size_t>(text.size(), 254))};
        p.insert(p.end(), text.begin(), text.begin() + p[0]);
        return p;
    }
    static std::vector<uint8_t> Shorts(std::initializer_list<int32_t> values) {
        std::vector<uint8_t> p;
        for (int32_t v : values) Int16(p, v);
        return p;
    }

private:
    void PutWord(uint16_t w) {
        fBytes.push_back(static_cast<uint8_t>(w >> 8));
        fBytes.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    std::vector<uint8_t> fBytes;
};

struct Shape {
    enum Kind { kPolygon, kPolyline } kind = kPolygon;
    uint8_t rgb[3] = {};
    int32_t width = 0;
    bool outlined = false;
    uint8_t outline[3] = {};
    int32_t outlineWidth = 0;
    std::vector<Point> points;
};

struct Picture {
    std::string name;
    std::vector<Shape> shapes;
};

struct Manifest {
    std::vector<Picture> pictures;
    bool outlined = false;
    uint8_t outline[3] = {};
    int32_t outlineWidth = 0;
};

bool ParseInt(const std::string& token, int32_t low, int32_t high, int32_t& value) {
    const bool negative = !token.empty() && token[0] == '-';
    uint64_t magnitude = 0;
    if (!packtool::ParseNumber(negative ? token.substr(1) : token, 0x10000, magnitude)) return false;
    const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (v < low || v > high) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Numbers from args[first] on: a colour (3), then `extra` numbers, then
// coordinate pairs (none when pairs is false).
bool ParseShape(const std::vector<std::string>& args, size_t extra, bool pairs, Shape& shape,
                std::vector<int32_t>& numbers) {
    if (args.size() < 3 + extra) return false;
    for (size_t i = 0; i < 3; ++i) {
        int32_t c = 0;
        if (!ParseInt(args[i], 0, 255, c)) return false;
        shape.rgb[i] = static_cast<uint8_t>(c);
    }
    for (size_t i = 3; i < args.size(); ++i) {
        int32_t v = 0;
        if (!ParseInt(args[i], -32768, 32767, v)) return false;
        numbers.push_back(v);
    }
    if (!pairs) return numbers.size() == extra;
    if ((numbers.size() - extra) % 2 != 0) return false;
    for (size_t i = extra; i < numbers.size(); i += 2) shape.points.push_back(Point{numbers[i], numbers[i + 1]});
    return true;
}

bool ReadManifest(const fs::path& path, Manifest& m) {
    packtool::CommonManifest common;
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& args, const std::string&,
                               const std::string& where) {
        if (keyword == "picture") {
            if (args.size() != 1) {
                Fail(where + "picture takes one name");
                return Statement::kFailed;
            }
            m.pictures.push_back(Picture{args[0], {}});
            return Statement::kDone;
        }
        if (m.pictures.empty() && (keyword == "polygon" || keyword == "ellipse" || keyword == "polyline")) {
            Fail(where + "a shape before the first picture");
            return Statement::kFailed;
        }
        Shape shape;
        shape.outlined = m.outlined;
        std::memcpy(shape.outline, m.outline, 3);
        shape.outlineWidth = m.outlineWidth;
        std::vector<int32_t> numbers;
        if (keyword == "outline") {
            if (args.size() == 1 && args[0] == "off") {
                m.outlined = false;
                return Statement::kDone;
            }
            if (!ParseShape(args, 1, false, shape, numbers) || numbers[0] < 0) {
                Fail(where + "outline takes off, or a colour and a width");
                return Statement::kFailed;
            }
            m.outlined = true;
            std::memcpy(m.outline, shape.rgb, 3);
            m.outlineWidth = numbers[0];
            return Statement::kDone;
        }
        if (keyword == "polygon") {
            if (!ParseShape(args, 0, true, shape, numbers) || shape.points.size() < 3) {
                Fail(where + "polygon takes a colour and three points or more");
                return Statement::kFailed;
            }
        } else if (keyword == "ellipse") {
            if (!ParseShape(args, 4, false, shape, numbers) || numbers[2] <= 0 || numbers[3] <= 0) {
                Fail(where + "ellipse takes a colour, a centre and two radii");
                return Statement::kFailed;
            }
            constexpr int kSteps = 48;
            for (int i = 0; i < kSteps; ++i) {
                const double a = 2 * M_PI * i / kSteps;
                const auto x = static_cast<int32_t>(std::lround(numbers[0] + numbers[2] * std::cos(a)));
                const auto y = static_cast<int32_t>(std::lround(numbers[1] + numbers[3] * std::sin(a)));
                shape.points.push_back(Point{std::clamp(x, -32768, 32767), std::clamp(y, -32768, 32767)});
            }
        } else if (keyword == "polyline") {
            shape.kind = Shape::kPolyline;
            if (!ParseShape(args, 1, true, shape, numbers) || numbers[0] < 0 || shape.points.size() < 2) {
                Fail(where + "polyline takes a colour, a width and two points or more");
                return Statement::kFailed;
            }
            shape.width = numbers[0];
        } else {
            return Statement::kUnknown;
        }
        if (shape.points.size() > 8000) {
            Fail(where + "a shape holds at most 8000 points");
            return Statement::kFailed;
        }
        m.pictures.back().shapes.push_back(shape);
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, common, statement)) return false;
    if (m.pictures.empty()) return Fail(path.string() + ": no picture");
    if (m.pictures.size() > 32767) return Fail(path.string() + ": a vector file holds at most 32767 pictures");
    for (const Picture& p : m.pictures) {
        if (p.shapes.empty()) return Fail(path.string() + ": picture " + p.name + " has no shape");
    }
    return true;
}

std::vector<uint8_t> Colour(const uint8_t rgb[3]) { return std::vector<uint8_t>(rgb, rgb + 3); }

// A y of the manifest in the metafile's y-up space: negated (-32768 becomes
// 32767, one unit short, to stay in the 16-bit range).
int32_t UpY(int32_t y) { return std::min(32767, -y); }

std::vector<uint8_t> WriteMetafile(const Picture& picture) {
    MetafileWriter w;
    using M = MetafileWriter;
    w.Element(0, 1, M::Text(picture.name));       // BEGIN METAFILE
    w.Element(1, 1, M::Shorts({1}));              // METAFILE VERSION
    w.Element(1, 2, M::Text(picture.name));       // METAFILE DESCRIPTION
    w.Element(1, 3, M::Shorts({0}));              // VDC TYPE integer
    w.Element(0, 3, M::Text(picture.name));       // BEGIN PICTURE
    w.Element(2, 2, M::Shorts({1}));              // COLOUR SELECTION MODE direct
    w.Element(2, 3, M::Shorts({0}));              // LINE WIDTH SPECIFICATION MODE absolute
    w.Element(2, 5, M::Shorts({0}));              // EDGE WIDTH SPECIFICATION MODE absolute
    // Extent and points in the metafile's y-up space (y negated).
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    for (const Shape& s : picture.shapes) {
        for (const Point& p : s.points) {
            x1 = std::min(x1, p.x);
            y1 = std::min(y1, UpY(p.y));
            x2 = std::max(x2, p.x);
            y2 = std::max(y2, UpY(p.y));
        }
    }
    w.Element(2, 6, M::Shorts({x1, y1, x2, y2})); // VDC EXTENT
    w.Element(0, 4, {});                          // BEGIN PICTURE BODY
    for (const Shape& s : picture.shapes) {
        std::vector<uint8_t> points;
        for (const Point& p : s.points) {
            M::Int16(points, p.x);
            M::Int16(points, UpY(p.y));
        }
        if (s.kind == Shape::kPolyline) {
            w.Element(5, 4, Colour(s.rgb));           // LINE COLOUR
            w.Element(5, 3, M::Shorts({s.width}));    // LINE WIDTH
            w.Element(4, 1, points);                  // POLYLINE
            continue;
        }
        w.Element(5, 22, M::Shorts({1}));             // INTERIOR STYLE solid
        w.Element(5, 23, Colour(s.rgb));              // FILL COLOUR
        w.Element(5, 30, M::Shorts({s.outlined ? 1 : 0})); // EDGE VISIBILITY
        if (s.outlined) {
            w.Element(5, 29, Colour(s.outline));      // EDGE COLOUR
            w.Element(5, 28, M::Shorts({s.outlineWidth})); // EDGE WIDTH
            // The outline is drawn open: the first point again closes it.
            M::Int16(points, s.points[0].x);
            M::Int16(points, UpY(s.points[0].y));
        }
        w.Element(4, 7, points);                      // POLYGON
    }
    w.Element(0, 5, {}); // END PICTURE
    w.Element(0, 2, {}); // END METAFILE
    return w.Bytes();
}

void PutLong(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
}

// Writes to a temporary file beside the target and renames it over.
bool WriteFile(const fs::path& output, const std::vector<uint8_t>& bytes) {
    const fs::path temporary = output.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.flush();
        if (!file) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return Fail(output.string() + ": cannot be written");
        }
    }
    std::error_code error;
    fs::rename(temporary, output, error);
    if (error) {
        fs::remove(temporary, error);
        return Fail(output.string() + ": cannot be written");
    }
    return true;
}

bool Pack(const Manifest& m, const fs::path& output, const fs::path& cgmFolder) {
    std::vector<std::vector<uint8_t>> metafiles;
    for (const Picture& p : m.pictures) metafiles.push_back(WriteMetafile(p));
    static const char kHeader[] = "Vector File Version 1.0";
    std::vector<uint8_t> file(kHeader, kHeader + 23);
    file.push_back(static_cast<uint8_t>(metafiles.size() >> 8));
    file.push_back(static_cast<uint8_t>(metafiles.size() & 0xFF));
    uint64_t offset = 25 + 8 * metafiles.size();
    for (const auto& metafile : metafiles) {
        if (offset + metafile.size() > 0x7FFFFFFF) return Fail(output.string() + ": the file would pass 2 GB");
        PutLong(file, static_cast<uint32_t>(offset));
        PutLong(file, static_cast<uint32_t>(metafile.size()));
        offset += metafile.size();
    }
    for (const auto& metafile : metafiles) file.insert(file.end(), metafile.begin(), metafile.end());
    if (!cgmFolder.empty()) {
        for (size_t i = 0; i < metafiles.size(); ++i) {
            if (!WriteFile(cgmFolder / (m.pictures[i].name + ".cgm"), metafiles[i])) return false;
        }
    }
    return WriteFile(output, file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--cgm-folder") == 0)) {
        std::fprintf(stderr, "usage: tavik-clipart-pack <manifest> <output file> [--cgm-folder <folder>]\n");
        return 2;
    }
    packtool::SetToolName("tavik-clipart-pack");
    Manifest manifest;
    if (!ReadManifest(argv[1], manifest)) return 1;
    return Pack(manifest, fs::absolute(argv[2]), argc == 5 ? fs::path(argv[4]) : fs::path()) ? 0 : 1;
}
