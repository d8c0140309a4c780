// tavik-pack: writes a first-generation script, picture or sound file of
// edition Tavik from a manifest, through the engine's own writer
// (tavik/engine/FirstGenWriter.h), so the file is what the loaders read.
//
//   tavik-pack <manifest> <output file>
//
// One statement a line; blank lines and lines whose first non-blank
// character is '#' are skipped.
//
//   kind script | pictures | sounds
//   file-number 1                   0 to 3: the collection bits of the ids
//   at <entry>                      the next entry's number (0 to 65534), in
//                                   any order: the entries after it follow
//                                   it; numbers no statement gives are empty
//                                   entries; a number given twice is refused
//                                   (so blocks of different authors can be
//                                   joined in any order)
//   (script)   text <the rest of the line>
//                                   a text resource (one entry)
//   (script)   table <row size>     starts a table entry (rows of that size)
//   (script)   row <value>...       a row of the table: s16:N, u16:N, s32:N,
//                                   ref:N (a 16-bit reference, none = 0xffff)
//                                   or text:WORD (an int32 offset of WORD in
//                                   the table's text pool)
//   (script)   animation            starts an animation entry (the rows of
//                                   tavik/engine/MMAnimationScript.h), whose
//                                   rows follow, one statement each:
//     label <n>                     a label row
//     frame <layer> <picture> <x> <y> <milliseconds>
//                                   a frame row; picture is a picture id or
//                                   none (the layer hidden)
//     cue <n>                       a cue row
//     goto <label>                  a goto row
//     end                           an end row
//                                   numbers are -32768 to 32767 (picture ids
//                                   0 to 65534); an animation the engine
//                                   would refuse is refused here
//   (script)   leaf                 starts a typed-leaf entry (10-byte rows: an
//                                   int16 tag, then the value; the leaves of
//                                   tavik/scenes/ScriptLeaf.h), whose rows
//                                   follow, one statement each, tags 0 to
//                                   32767:
//     short <tag> <n>               -32768 to 32767
//     byte <tag> <n>                0 to 255
//     long <tag> <n>                -2147483648 to 4294967295
//     point <tag> <x> <y>           two shorts
//     box <tag> <l> <t> <r> <b>     four shorts
//     ref <tag> <entry>|none        a leaf of this file, entry 0 to 16383
//     string <tag> <the rest of the line>
//                                   a text of the leaf's pool
//   (pictures) picture <width> <height> <pattern> [opaque] [encoded]
//                                   a generated picture with its colour table:
//                                   pattern rings (a disc of coloured rings on
//                                   index 0), bars (colour bars), face (a
//                                   small button face like the buttons' art:
//                                   cream inside a brown rounded edge on
//                                   light blue) or face:<index> (the same
//                                   filled with palette index 1 to 255, a
//                                   colour swatch); encoded keeps it as
//                                   row-encoded rows
//   (pictures) image <file> [mask=<file>] [opaque] [encoded]
//                                   a picture drawn elsewhere: a netpbm pixel
//                                   map (beside the manifest) dithered into
//                                   the edition's colour table; with a grey
//                                   mask (0 keeps a pixel, from 128 up it is
//                                   clear) the clear pixels take index 0,
//                                   which no kept pixel takes
//   (sounds)   tone <hertz> <milliseconds> [loud|soft] [streamed]
//                                   a sine tone, 22050 Hz 8-bit mono
//
// The entries are written in number order; the same manifest always gives
// the same bytes. On failure the program ends with status 1 and leaves no
// output behind.

#include "foundation/AFErrorState.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tools/PackTool.h"
#include "tools/TavikLeafWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::ParseNumber;
using packtool::Statement;

namespace {

struct Table {
    int32_t rowSize = 0;
    std::vector<uint8_t> rows;
    std::string pool;
};

struct Manifest {
    std::string kind;
    packtool::CommonManifest common;
    std::vector<std::vector<uint8_t>> entries;
    // Which entries a statement gave, and the number of the next one.
    std::vector<bool> given;
    size_t next = 0;
    bool tableOpen = false;
    Table table;
    bool animationOpen = false;
    std::string animationStart; // "<manifest>:<line>: " of its statement
    std::vector<tavik::AnimationRow> animation;
    bool leafOpen = false;
    tavik::TavikLeafWriter leaf;
};

// Puts the entry at the next number; false after a message when a statement
// gave that number already.
bool Place(Manifest& m, std::vector<uint8_t> entry, const std::string& where = std::string()) {
    if (m.next >= m.entries.size()) {
        m.entries.resize(m.next + 1);
        m.given.resize(m.next + 1, false);
    }
    if (m.given[m.next]) {
        return Fail(where + "entry " + std::to_string(m.next) + " is given twice");
    }
    m.entries[m.next] = std::move(entry);
    m.given[m.next] = true;
    ++m.next;
    return true;
}

// Ends an open table or animation entry; false after a message when the
// animation would be refused or its number is taken.
bool CloseEntry(Manifest& m) {
    if (m.tableOpen) {
        const bool placed = Place(m, tavik::BuildScriptEntry(m.table.rowSize, m.table.rows, m.table.pool));
        m.tableOpen = false;
        m.table = Table{};
        if (!placed) {
            return false;
        }
    }
    if (m.animationOpen) {
        m.animationOpen = false;
        if (!tavik::CheckAnimationScript(m.animation)) {
            return Fail(m.animationStart +
                        "the animation is refused: no rows, a label given twice, or a loop without a lasting frame");
        }
        const bool placed = Place(m, tavik::BuildAnimationEntry(m.animation));
        m.animation.clear();
        if (!placed) {
            return false;
        }
    }
    if (m.leafOpen) {
        const bool placed = Place(m, m.leaf.Entry());
        m.leafOpen = false;
        m.leaf = tavik::TavikLeafWriter{};
        if (!placed) {
            return false;
        }
    }
    return true;
}

// A number from -32768 to 32767.
bool ParseShort(const std::string& token, int16_t& out) {
    const bool negative = !token.empty() && token[0] == '-';
    uint64_t value = 0;
    if (!ParseNumber(negative ? token.substr(1) : token, negative ? 32768 : 32767, value)) {
        return false;
    }
    out = static_cast<int16_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    return true;
}

// One row statement of an open animation; kUnknown for other keywords.
Statement ReadAnimationRow(const std::string& keyword, const std::vector<std::string>& args, const std::string& where,
                       Manifest& m) {
    tavik::AnimationRow row{0, {0, 0, 0, 0, 0}};
    bool good = true;
    if (keyword == "label" || keyword == "cue" || keyword == "goto") {
        row.type = keyword == "label" ? tavik::kAnimationLabel
                   : keyword == "cue" ? tavik::kAnimationCue
                                      : tavik::kAnimationGoto;
        good = args.size() == 1 && ParseShort(args[0], row.values[0]);
    } else if (keyword == "end") {
        row.type = tavik::kAnimationEnd;
        good = args.empty();
    } else if (keyword == "frame") {
        row.type = tavik::kAnimationFrame;
        uint64_t picture = 0xFFFF;
        good = args.size() == 5 && ParseShort(args[0], row.values[0]) && row.values[0] >= 0 &&
               row.values[0] < tavik::kAnimationMaxLayers &&
               (args[1] == "none" || ParseNumber(args[1], 0xFFFE, picture)) && ParseShort(args[2], row.values[2]) &&
               ParseShort(args[3], row.values[3]) && ParseShort(args[4], row.values[4]) && row.values[4] >= 0;
        row.values[1] = static_cast<int16_t>(static_cast<uint16_t>(picture));
        if (!good) {
            Fail(where + "frame takes a layer (0 to 15), a picture id or none, x, y and milliseconds (0 to 32767)");
            return Statement::kFailed;
        }
    } else {
        return Statement::kUnknown;
    }
    if (!good) {
        Fail(where + keyword + (keyword == "end" ? " takes nothing" : " takes one number"));
        return Statement::kFailed;
    }
    m.animation.push_back(row);
    return Statement::kDone;
}

// A signed number from low to high (high may pass INT64_MAX's half: the
// unsigned range of a long).
bool ParseSigned(const std::string& token, int64_t low, int64_t high, int64_t& out) {
    const bool negative = !token.empty() && token[0] == '-';
    uint64_t value = 0;
    if (!ParseNumber(negative ? token.substr(1) : token, negative ? static_cast<uint64_t>(-low) : static_cast<uint64_t>(high),
                     value)) {
        return false;
    }
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

// One row statement of an open typed leaf; kUnknown for other keywords.
Statement ReadLeafRow(const std::string& keyword, const std::vector<std::string>& args, const std::string& line,
                      const std::string& where, Manifest& m) {
    static const std::vector<std::pair<std::string, size_t>> kForms = {
        {"short", 1}, {"byte", 1}, {"long", 1}, {"point", 2}, {"box", 4}, {"ref", 1}, {"string", 0}};
    size_t want = 0;
    bool known = false;
    for (const auto& [name, count] : kForms) {
        if (keyword == name) {
            known = true;
            want = count;
        }
    }
    if (!known) {
        return Statement::kUnknown;
    }
    int64_t tag = 0;
    if (args.empty() || !ParseSigned(args[0], 0, 32767, tag)) {
        Fail(where + keyword + " takes a tag (0 to 32767) first");
        return Statement::kFailed;
    }
    bool good = true;
    int64_t v[4] = {0, 0, 0, 0};
    const auto t = static_cast<int32_t>(tag);
    if (keyword == "string") {
        // The rest of the line after the tag, as it stands.
        const size_t keywordEnd = line.find(keyword) + keyword.size();
        const size_t tagStart = line.find_first_not_of(" \t", keywordEnd);
        const size_t tagEnd = line.find_first_of(" \t", tagStart);
        const size_t textStart = tagEnd == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", tagEnd);
        good = m.leaf.String(t, textStart == std::string::npos ? std::string() : line.substr(textStart));
    } else if (args.size() != want + 1) {
        good = false;
    } else if (keyword == "ref") {
        good = args[1] == "none" ? m.leaf.Leaf(t, tavik::TavikLeafWriter::kNone)
                                 : ParseSigned(args[1], 0, tavik::TavikLeafWriter::kMaxEntry, v[0]) &&
                                       m.leaf.Leaf(t, static_cast<int32_t>(v[0]));
    } else if (keyword == "long") {
        good = ParseSigned(args[1], INT32_MIN, UINT32_MAX, v[0]) && m.leaf.Long(t, v[0]);
    } else {
        for (size_t i = 0; i < want && good; ++i) {
            good = ParseSigned(args[i + 1], keyword == "byte" ? 0 : INT16_MIN, keyword == "byte" ? 255 : INT16_MAX, v[i]);
        }
        const auto s = [&](int i) { return static_cast<int32_t>(v[i]); };
        good = good && (keyword == "short"  ? m.leaf.Short(t, s(0))
                        : keyword == "byte" ? m.leaf.Byte(t, s(0))
                        : keyword == "point" ? m.leaf.Point(t, s(0), s(1))
                                             : m.leaf.Box(t, s(0), s(1), s(2), s(3)));
    }
    if (!good) {
        Fail(where + keyword + " takes a tag and " +
             (keyword == "short"   ? "a number from -32768 to 32767"
              : keyword == "byte"  ? "a number from 0 to 255"
              : keyword == "long"  ? "a number from -2147483648 to 4294967295"
              : keyword == "point" ? "x and y (-32768 to 32767)"
              : keyword == "box"   ? "left, top, right and bottom (-32768 to 32767)"
              : keyword == "ref"   ? "an entry from 0 to 16383 or none"
                                   : "a text"));
        return Statement::kFailed;
    }
    return Statement::kDone;
}

// The edition's colour table: index 0 black (the clear index of pictures
// that are not opaque), 1 to 15 greys from light to black but for 11 white
// (the program's ink and paper: labels, the first text colour and calendar
// lines are drawn in 10, a dark grey; label grounds, the text editor's panel
// and calendars are filled with 11), 16 to 231 a 6 x 6 x 6 colour cube,
// 232 to 254 the greys between, 255 white (the paper under the design
// screen, whose pages show it). Every picture carries it, so whichever one
// sets the screen's colours, the others show true.
void MakeColors(tavik::MMColorEntry* colors) {
    colors[0] = {0, 0, 0, 0};
    for (int i = 1; i < 16; ++i) {
        const auto grey = static_cast<uint8_t>(255 - i * 17);
        colors[i] = {grey, grey, grey, 0};
    }
    colors[11] = {255, 255, 255, 0};
    for (int i = 16; i < 232; ++i) {
        const int c = i - 16;
        colors[i] = {static_cast<uint8_t>(c % 6 * 51), static_cast<uint8_t>(c / 6 % 6 * 51),
                     static_cast<uint8_t>(c / 36 * 51), 0};
    }
    for (int i = 232; i < 255; ++i) {
        const auto grey = static_cast<uint8_t>(8 + (i - 232) * 10);
        colors[i] = {grey, grey, grey, 0};
    }
    colors[255] = {255, 255, 255, 0};
}

// The nearest entry of the colour table to a colour, index 0 left out.
uint8_t NearestColor(const tavik::MMColorEntry* colors, int red, int green, int blue) {
    int best = 1;
    int bestDistance = INT32_MAX;
    for (int i = 1; i < 256; ++i) {
        const int dr = red - colors[i].red;
        const int dg = green - colors[i].green;
        const int db = blue - colors[i].blue;
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// A netpbm pixel map dithered into the colour table (Floyd and Steinberg,
// in whole numbers, so every run gives the same bytes); clear pixels of the
// mask become index 0 and pass no error on.
bool MakeImagePicture(const fs::path& image, const fs::path& mask, bool opaque, bool encoded,
                      std::vector<uint8_t>& entry) {
    packtool::NetpbmImage pixels;
    if (!packtool::ReadNetpbm(image.string(), pixels, 2048)) return false;
    if (pixels.channels != 3) return Fail(image.string() + ": not a pixel map");
    packtool::NetpbmImage clear;
    if (!mask.empty()) {
        if (!packtool::ReadNetpbm(mask.string(), clear, 2048)) return false;
        if (clear.channels != 1 || clear.width != pixels.width || clear.height != pixels.height) {
            return Fail(mask.string() + ": the mask is a grey map of the image's size");
        }
    }
    tavik::MMColorEntry colors[256];
    MakeColors(colors);
    const int w = pixels.width;
    const int h = pixels.height;
    // Errors of this row and the next, in sixteenths, per channel.
    std::vector<int> thisRow(static_cast<size_t>(w + 2) * 3, 0);
    std::vector<int> nextRow(thisRow.size(), 0);
    std::vector<uint8_t> indexes(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        std::fill(nextRow.begin(), nextRow.end(), 0);
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (!clear.samples.empty() && clear.samples[at] >= 128) continue;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const int value = pixels.samples[at * 3 + static_cast<size_t>(c)] +
                                  thisRow[static_cast<size_t>(x + 1) * 3 + static_cast<size_t>(c)] / 16;
                channel[c] = std::clamp(value, 0, 255);
            }
            const uint8_t index = NearestColor(colors, channel[0], channel[1], channel[2]);
            indexes[at] = index;
            const int got[3] = {colors[index].red, colors[index].green, colors[index].blue};
            for (int c = 0; c < 3; ++c) {
                const int error = channel[c] - got[c];
                const auto cx = [&](int dx) { return static_cast<size_t>(x + 1 + dx) * 3 + static_cast<size_t>(c); };
                thisRow[cx(1)] += error * 7;
                nextRow[cx(-1)] += error * 3;
                nextRow[cx(0)] += error * 5;
                nextRow[cx(1)] += error;
            }
        }
        std::swap(thisRow, nextRow);
    }
    const auto width = static_cast<uint16_t>(w);
    const auto height = static_cast<uint16_t>(h);
    entry = encoded ? tavik::BuildEncodedPictureEntry(width, height, opaque, colors, indexes.data())
                    : tavik::BuildPictureEntry(width, height, opaque, colors, indexes.data());
    return true;
}

// A button face of width x height: a 2-pixel brown edge with rounded
// corners around the fill, light blue outside the corners (the colours of
// the buttons' art, matched to the colour table).
void DrawFace(int width, int height, uint8_t fill, std::vector<uint8_t>& pixels) {
    tavik::MMColorEntry colors[256];
    MakeColors(colors);
    const uint8_t edge = NearestColor(colors, 0xb5, 0x65, 0x1d);
    const uint8_t outside = NearestColor(colors, 0x8f, 0xd3, 0xff);
    const double radius = std::max(2, std::min(width, height) / 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The distance from the nearest corner's circle centre, for the
            // pixels in a corner square.
            const double cx = x < radius ? radius : x >= width - radius ? width - 1 - radius : x;
            const double cy = y < radius ? radius : y >= height - radius ? height - 1 - radius : y;
            const double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            const bool inCorner = cx != x && cy != y;
            const double inset = inCorner ? radius - r : std::min({x, y, width - 1 - x, height - 1 - y});
            uint8_t index = fill;
            if (inCorner && r > radius) index = outside;
            else if (inset < 2) index = edge;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
        }
    }
}

// The fill of a face pattern ("face": cream; "face:N": palette index N, 1
// to 255); false for other patterns.
bool FaceFill(const std::string& pattern, uint8_t& fill) {
    if (pattern == "face") {
        tavik::MMColorEntry colors[256];
        MakeColors(colors);
        fill = NearestColor(colors, 0xff, 0xf1, 0xc9);
        return true;
    }
    if (pattern.rfind("face:", 0) != 0 || pattern.size() < 6 || pattern.size() > 8) return false;
    int value = 0;
    for (size_t i = 5; i < pattern.size(); ++i) {
        if (pattern[i] < '0' || pattern[i] > '9') return false;
        value = value * 10 + (pattern[i] - '0');
    }
    if (value < 1 || value > 255) return false;
    fill = static_cast<uint8_t>(value);
    return true;
}

std::vector<uint8_t> MakePicture(int width, int height, const std::string& pattern, bool opaque, bool encoded,
                                 bool& ok) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    uint8_t fill = 0;
    const bool face = FaceFill(pattern, fill);
    if (face) DrawFace(width, height, fill, pixels);
    ok = face || pattern == "rings" || pattern == "bars";
    for (int y = 0; y < height && ok && !face; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t index = 0;
            if (pattern == "bars") {
                index = static_cast<uint8_t>(16 + (x * 240 / width));
            } else {
                const double dx = x - width / 2.0;
                const double dy = y - height / 2.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double radius = std::min(width, height) / 2.0;
                if (r < radius) {
                    index = static_cast<uint8_t>(16 + static_cast<int>(r / radius * 239.0) % 240);
                }
            }
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
        }
    }
    tavik::MMColorEntry colors[256];
    MakeColors(colors);
    const auto w = static_cast<uint16_t>(width);
    const auto h = static_cast<uint16_t>(height);
    return encoded ? tavik::BuildEncodedPictureEntry(w, h, opaque, colors, pixels.data())
                   : tavik::BuildPictureEntry(w, h, opaque, colors, pixels.data());
}

std::vector<uint8_t> MakeTone(int hertz, int ms, double level, bool streamed) {
    const size_t count = static_cast<size_t>(ms) * 22050 / 1000;
    std::vector<uint8_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        // A short fade at both ends keeps the edges from clicking.
        const double fade = std::min({1.0, t / 0.01, (static_cast<double>(count - i) / 22050.0) / 0.01});
        samples[i] = static_cast<uint8_t>(std::lround(128 + level * fade * 127 * std::sin(2 * M_PI * hertz * t)));
    }
    return tavik::BuildSoundEntry(2, streamed, samples);
}

bool ParseRowValue(const std::string& token, Table& table, std::string& error) {
    const size_t colon = token.find(':');
    if (colon == std::string::npos) {
        error = "a row value is type:value";
        return false;
    }
    const std::string type = token.substr(0, colon);
    const std::string text = token.substr(colon + 1);
    if (type == "text") {
        tavik::PutU32(table.rows, static_cast<uint32_t>(table.pool.size()));
        table.pool += text;
        table.pool.push_back('\0');
        return true;
    }
    if (type == "ref" && text == "none") {
        tavik::PutU16(table.rows, 0xFFFF);
        return true;
    }
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t value = 0;
    if (!ParseNumber(negative ? text.substr(1) : text, 0xFFFFFFFFu, value)) {
        error = "a row value's number is not valid";
        return false;
    }
    const uint64_t stored = negative ? (0 - value) : value;
    if (type == "s16" || type == "u16" || type == "ref") {
        tavik::PutU16(table.rows, static_cast<uint16_t>(stored));
    } else if (type == "s32") {
        tavik::PutU32(table.rows, static_cast<uint32_t>(stored));
    } else {
        error = "a row value's type is s16, u16, s32, ref or text";
        return false;
    }
    return true;
}

bool ReadManifest(const fs::path& path, Manifest& m) {
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& args,
                               const std::string& line, const std::string& where) {
        uint64_t a = 0;
        uint64_t b = 0;
        Statement rowResult = Statement::kUnknown;
        if (keyword == "kind") {
            if (args.size() != 1 || (args[0] != "script" && args[0] != "pictures" && args[0] != "sounds")) {
                Fail(where + "kind is script, pictures or sounds");
                return Statement::kFailed;
            }
            m.kind = args[0];
        } else if (m.animationOpen &&
                   (rowResult = ReadAnimationRow(keyword, args, where, m)) != Statement::kUnknown) {
            return rowResult;
        } else if (keyword == "at") {
            if (!CloseEntry(m)) {
                return Statement::kFailed;
            }
            if (args.size() != 1 || !ParseNumber(args[0], 0xFFFE, a)) {
                Fail(where + "at takes an entry number from 0 to 65534");
                return Statement::kFailed;
            }
            m.next = static_cast<size_t>(a);
        } else if (m.leafOpen && (rowResult = ReadLeafRow(keyword, args, line, where, m)) != Statement::kUnknown) {
            return rowResult;
        } else if (keyword == "leaf" && m.kind == "script" && args.empty()) {
            if (!CloseEntry(m)) {
                return Statement::kFailed;
            }
            m.leafOpen = true;
        } else if (keyword == "text" && m.kind == "script") {
            if (!CloseEntry(m)) {
                return Statement::kFailed;
            }
            const size_t start = line.find_first_not_of(" \t", line.find("text") + 4);
            if (!Place(m, tavik::BuildScriptText(start == std::string::npos ? "" : line.substr(start)), where)) {
                return Statement::kFailed;
            }
        } else if (keyword == "animation" && m.kind == "script" && args.empty()) {
            if (!CloseEntry(m)) {
                return Statement::kFailed;
            }
            m.animationOpen = true;
            m.animationStart = where;
        } else if (keyword == "table" && m.kind == "script") {
            if (!CloseEntry(m)) {
                return Statement::kFailed;
            }
            if (args.size() != 1 || !ParseNumber(args[0], 256, a) || a == 0) {
                Fail(where + "table takes a row size of 1 to 256 bytes");
                return Statement::kFailed;
            }
            m.tableOpen = true;
            m.table.rowSize = static_cast<int32_t>(a);
        } else if (keyword == "row" && m.tableOpen) {
            const size_t before = m.table.rows.size();
            std::string error;
            for (const std::string& token : args) {
                if (!ParseRowValue(token, m.table, error)) {
                    Fail(where + error);
                    return Statement::kFailed;
                }
            }
            if (m.table.rows.size() - before != static_cast<size_t>(m.table.rowSize)) {
                Fail(where + "the row's values do not fill the row size");
                return Statement::kFailed;
            }
        } else if (keyword == "picture" && m.kind == "pictures") {
            bool opaque = false;
            bool encoded = false;
            bool good = args.size() >= 3 && ParseNumber(args[0], 2048, a) && ParseNumber(args[1], 2048, b) && a > 0 &&
                        b > 0;
            for (size_t i = 3; i < args.size() && good; ++i) {
                opaque = opaque || args[i] == "opaque";
                encoded = encoded || args[i] == "encoded";
                good = args[i] == "opaque" || args[i] == "encoded";
            }
            if (!good) {
                Fail(where + "picture takes a width and height (1 to 2048), a pattern, then opaque or encoded");
                return Statement::kFailed;
            }
            bool ok = false;
            std::vector<uint8_t> entry = MakePicture(static_cast<int>(a), static_cast<int>(b), args[2], opaque, encoded, ok);
            if (!ok) {
                Fail(where + "the pattern is rings, bars, face or face:<index 1 to 255>");
                return Statement::kFailed;
            }
            if (!Place(m, std::move(entry), where)) {
                return Statement::kFailed;
            }
        } else if (keyword == "image" && m.kind == "pictures") {
            bool opaque = false;
            bool encoded = false;
            fs::path mask;
            bool good = !args.empty();
            for (size_t i = 1; i < args.size() && good; ++i) {
                if (args[i] == "opaque") {
                    opaque = true;
                } else if (args[i] == "encoded") {
                    encoded = true;
                } else if (args[i].rfind("mask=", 0) == 0 && args[i].size() > 5) {
                    mask = path.parent_path() / args[i].substr(5);
                } else {
                    good = false;
                }
            }
            if (!good) {
                Fail(where + "image takes a file, then mask=<file>, opaque or encoded");
                return Statement::kFailed;
            }
            std::vector<uint8_t> entry;
            if (!MakeImagePicture(path.parent_path() / args[0], mask, opaque, encoded, entry)) {
                return Statement::kFailed;
            }
            if (!Place(m, std::move(entry), where)) {
                return Statement::kFailed;
            }
        } else if (keyword == "tone" && m.kind == "sounds") {
            if (args.size() < 2 || !ParseNumber(args[0], 11025, a) || !ParseNumber(args[1], 60000, b)) {
                Fail(where + "tone takes hertz (to 11025) and milliseconds (to 60000)");
                return Statement::kFailed;
            }
            double level = 0.5;
            bool streamed = false;
            for (size_t i = 2; i < args.size(); ++i) {
                if (args[i] == "loud") {
                    level = 0.9;
                } else if (args[i] == "soft") {
                    level = 0.2;
                } else if (args[i] == "streamed") {
                    streamed = true;
                } else {
                    Fail(where + "a tone's options are loud, soft and streamed");
                    return Statement::kFailed;
                }
            }
            if (!Place(m, MakeTone(static_cast<int>(a), static_cast<int>(b), level, streamed), where)) {
                return Statement::kFailed;
            }
        } else {
            return Statement::kUnknown;
        }
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, m.common, statement)) {
        return false;
    }
    if (!CloseEntry(m)) {
        return false;
    }
    if (m.kind.empty()) {
        return Fail(path.string() + ": the manifest names no kind");
    }
    if (m.common.fFileNumber > 3) {
        return Fail(path.string() + ": a first-generation file number is 0 to 3");
    }
    return packtool::CheckEntryCount(path, m.entries.size(), "entries");
}

} // namespace

int main(int argc, char** argv) {
    Manifest manifest;
    const auto read = [&](const fs::path& path) { return ReadManifest(path, manifest); };
    const auto pack = [&](const fs::path& output) {
        const char* kind = manifest.kind == "script"     ? tavik::kFirstGenScriptKind
                           : manifest.kind == "pictures" ? tavik::kFirstGenPictureKind
                                                         : tavik::kFirstGenSoundKind;
        UUDirectory folder((output.parent_path().string() + "/").c_str());
        if (!folder.IsSet()) {
            return Fail(output.string() + ": the folder cannot be used");
        }
        if (!tavik::WriteFirstGenFile(folder, output.filename().string().c_str(), kind, manifest.common.fFileNumber,
                                      manifest.entries)) {
            return packtool::FailWithPendingError(output);
        }
        return true;
    };
    return packtool::RunTool(argc, argv, "tavik-pack", read, pack);
}
