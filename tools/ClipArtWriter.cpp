/*
 * Builds a vector drawing as a list of 32-bit words, each instruction being an opcode followed by
 * its operands, and turns that list into bytes in a chosen byte order. The drawing methods first
 * ask CanWrite, then check their arguments, then append to fWords. The first failure is kept and
 * turns later writes into no-ops, so a caller can issue a whole drawing and look for a failure
 * once. End must come last, since it closes the drawing to further instructions. Pairing layers,
 * saves and paths is left to the caller.
 */
#include "tools/ClipArtWriter.h"

#include <algorithm>

void ClipArtWriter::BeginLayer() {
    if (CanWrite("a layer")) fWords.push_back(kBeginLayer);
}

void ClipArtWriter::LayerName(std::string_view name) {
    if (!CanWrite("a layer name")) return;
    // The opcode goes in before String checks the text, so a refused name is rolled back to this
    // mark; otherwise an opcode without its operand would stay in the list.
    const size_t mark = fWords.size();
    fWords.push_back(kLayerName);
    String(name);
    if (Failed()) fWords.resize(mark);
}

void ClipArtWriter::EndLayer() {
    if (CanWrite("a layer end")) fWords.push_back(kEndLayer);
}

void ClipArtWriter::ArtBox(const Box& box) {
    if (!CanWrite("an art box")) return;
    fWords.insert(fWords.end(), {kArtBox, box.fLeft, box.fTop, box.fRight, box.fBottom});
}

void ClipArtWriter::StrokeColor(Rgb colour) {
    if (CanWrite("a stroke colour")) fWords.insert(fWords.end(), {kStrokeColor, ColorWord(colour)});
}

void ClipArtWriter::FillColor(Rgb colour) {
    if (CanWrite("a fill colour")) fWords.insert(fWords.end(), {kFillColor, ColorWord(colour)});
}

void ClipArtWriter::MoveTo(Point point) {
    if (CanWrite("a move")) fWords.insert(fWords.end(), {kMoveTo, point.fX, point.fY});
}

void ClipArtWriter::LineTo(std::span<const Point> points) {
    if (!CanWrite("lines")) return;
    // Points would write nothing for an empty span, so the empty case is reported here instead of
    // vanishing silently.
    if (points.empty()) return Fail("a line instruction needs at least one point");
    Points(kLineTo, points, kMaxPointsPerInstruction);
}

void ClipArtWriter::CurveTo(std::span<const Point> points) {
    if (!CanWrite("curves")) return;
    if (points.empty() || points.size() % 3 != 0) {
        return Fail("a curve instruction needs three points a segment, " + std::to_string(points.size()) +
                    " given");
    }
    // The limit is rounded down to a multiple of three so that splitting a long curve never cuts a
    // segment in two: a limit of 100 would become 99.
    Points(kCurveTo, points, kMaxPointsPerInstruction - kMaxPointsPerInstruction % 3);
}

void ClipArtWriter::Stroke() {
    if (CanWrite("a stroke")) fWords.push_back(kStroke);
}

void ClipArtWriter::Fill() {
    if (CanWrite("a fill")) fWords.push_back(kFill);
}

void ClipArtWriter::FillAndStroke() {
    if (CanWrite("a fill and stroke")) fWords.push_back(kFillAndStroke);
}

void ClipArtWriter::EndPath() {
    if (CanWrite("a path end")) fWords.push_back(kEndPath);
}

void ClipArtWriter::ClosePath() {
    if (CanWrite("a close")) fWords.push_back(kClosePath);
}

void ClipArtWriter::LineJoin(int32_t join) {
    if (!CanWrite("a line join")) return;
    if (join < 0 || join > 2) return Fail("line join " + std::to_string(join) + " is not 0, 1 or 2");
    fWords.insert(fWords.end(), {kLineJoin, join});
}

void ClipArtWriter::LineCap(int32_t cap) {
    if (!CanWrite("a line cap")) return;
    if (cap < 0 || cap > 2) return Fail("line cap " + std::to_string(cap) + " is not 0, 1 or 2");
    fWords.insert(fWords.end(), {kLineCap, cap});
}

void ClipArtWriter::LineWidth(int32_t width) {
    if (!CanWrite("a line width")) return;
    if (width < 0) return Fail("line width " + std::to_string(width) + " is negative");
    fWords.insert(fWords.end(), {kLineWidth, width});
}

void ClipArtWriter::Save() {
    if (CanWrite("a save")) fWords.push_back(kSave);
}

void ClipArtWriter::Restore() {
    if (CanWrite("a restore")) fWords.push_back(kRestore);
}

void ClipArtWriter::ColorLayer(Rgb art, std::string_view name) {
    if (!CanWrite("a colour layer")) return;
    const size_t mark = fWords.size();
    fWords.insert(fWords.end(), {kColorLayer, ColorWord(art)});
    String(name);
    if (Failed()) fWords.resize(mark);
}

// Builds the layer's name from its region and default colour, then hands over to the overload
// taking a name, which also does the rollback. Region 2 with the colour 255, 128, 0 is named
// "Color 2- 255.128.0".
void ClipArtWriter::ColorLayer(Rgb art, int32_t region, Rgb defaultColour) {
    if (!CanWrite("a colour layer")) return;
    if (region < 0) return Fail("colour layer region " + std::to_string(region) + " is negative");
    ColorLayer(art, "Color " + std::to_string(region) + "- " + std::to_string(defaultColour.fRed) + "." +
                        std::to_string(defaultColour.fGreen) + "." + std::to_string(defaultColour.fBlue));
}

void ClipArtWriter::End() {
    if (!CanWrite("the end")) return;
    fWords.push_back(kEnd);
    // Set only after the end word is in; from here CanWrite refuses everything, a second End
    // included.
    fEnded = true;
}

// Gives four bytes for each word written so far, whether or not End was called. The word
// 0x01020304 comes out as 04 03 02 01 for kIntel and as 01 02 03 04 otherwise.
std::string ClipArtWriter::Bytes(ByteOrder order) const {
    std::string bytes;
    bytes.reserve(4 * fWords.size());
    for (const int32_t word : fWords) {
        const auto value = static_cast<uint32_t>(word);
        for (int k = 0; k < 4; ++k) {
            const int shift = order == ByteOrder::kIntel ? 8 * k : 24 - 8 * k;
            bytes.push_back(static_cast<char>((value >> shift) & 0xFFu));
        }
    }
    return bytes;
}

// Red takes the lowest byte, then green, then blue: the colour 1, 2, 3 becomes 0x030201.
int32_t ClipArtWriter::ColorWord(Rgb colour) {
    return static_cast<int32_t>(static_cast<uint32_t>(colour.fRed) | static_cast<uint32_t>(colour.fGreen) << 8 |
                                static_cast<uint32_t>(colour.fBlue) << 16);
}

// After a failure this refuses quietly, leaving the first message in place; after the end it
// records a failure that names the refused instruction.
bool ClipArtWriter::CanWrite(const char* what) {
    if (Failed()) return false;
    if (fEnded) {
        Fail(std::string(what) + " after the end of the drawing");
        return false;
    }
    return true;
}

void ClipArtWriter::Fail(std::string message) {
    if (!Failed()) fFailure = std::move(message);
}

// Splits a long list over several instructions, each with its own opcode and point count: five
// points with a maximum of two give counts of 2, 2 and 1. The maximum must be above zero, or the
// loop would not advance.
void ClipArtWriter::Points(Opcode opcode, std::span<const Point> points, size_t maxPerInstruction) {
    for (size_t at = 0; at < points.size(); at += maxPerInstruction) {
        const size_t count = std::min(maxPerInstruction, points.size() - at);
        fWords.push_back(opcode);
        fWords.push_back(static_cast<int32_t>(count));
        for (size_t k = at; k < at + count; ++k) {
            fWords.push_back(points[k].fX);
            fWords.push_back(points[k].fY);
        }
    }
}

// Writes the length, then one word for each byte: "AB" becomes 2, 65, 66, and an empty text just
// 0. Both checks come before the first push, so a refused text adds no words of its own.
void ClipArtWriter::String(std::string_view text) {
    if (text.size() > kMaxStringLength) {
        return Fail("a string of " + std::to_string(text.size()) + " characters is longer than " +
                    std::to_string(kMaxStringLength));
    }
    if (text.find('\0') != std::string_view::npos) {
        return Fail("a string holds a zero character");
    }
    fWords.push_back(static_cast<int32_t>(text.size()));
    for (const char c : text) {
        // Going through unsigned char keeps bytes from 0x80 up positive where char is signed: 0xE9
        // is written as 233, not -23.
        fWords.push_back(static_cast<int32_t>(static_cast<unsigned char>(c)));
    }
}
