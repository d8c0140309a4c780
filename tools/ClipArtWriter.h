#pragma once
// ClipArtWriter: writes the word stream of a vector clip-art drawing, the
// compiled form in which the content packs store every vector picture as a
// blob: one opcode word followed by its operands per instruction, ended by
// the end opcode, with no header and no length.
//
//   number  one signed word
//   point   x, y (art units; y grows downwards)
//   box     left, top, right, bottom
//   colour  one word: red in bits 0-7, green 8-15, blue 16-23, the top byte 0
//   string  a count word n, then n words holding one character each in
//           their low 8 bits
//
// Every writing call appends one instruction, or none after recording a
// failure: the first failure sticks (Failed, Failure) and later calls append
// nothing, so a writer that failed can never yield a half-written drawing.
// What the readers of the format cannot take is refused rather than written:
// strings of more than 255 characters or holding a zero character, joins and
// caps outside 0-2, empty point lists, curve lists that are not whole
// segments, and any instruction after the end.
//
// Readers map the points of one line or curve instruction into a shared
// scratch array of kMaxPointsPerInstruction points, so LineTo and CurveTo
// split longer lists into several instructions (curves on segment borders).
//
// Bytes gives the stream in the byte order of the blob file that will hold
// it: "II" files store words lowest byte first, "MM" files highest first
// (the readers swap each word of an "MM" file).
//
// Single-threaded tool code; the writer owns its words.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ClipArtWriter {
public:
    enum Opcode : int32_t {
        kBeginLayer = 0,
        kLayerName = 1,
        kEndLayer = 2,
        kArtBox = 3,
        kStrokeColor = 4,
        kFillColor = 5,
        kMoveTo = 6,
        kLineTo = 7,
        kCurveTo = 8,
        kStroke = 9,
        kFill = 10,
        kFillAndStroke = 11,
        kEndPath = 12,
        kClosePath = 13,
        kLineJoin = 14,
        kLineCap = 15,
        kLineWidth = 16,
        kReserved = 17,
        kSave = 18,
        kRestore = 19,
        kColorLayer = 20,
        kEnd = 21,
    };

    enum class ByteOrder { kIntel, kMotorola };

    // The readers keep this many characters of a string.
    static constexpr size_t kMaxStringLength = 255;
    // The points a reader maps for one line or curve instruction.
    static constexpr size_t kMaxPointsPerInstruction = 5000;

    struct Point {
        int32_t fX = 0;
        int32_t fY = 0;
        bool operator==(const Point&) const = default;
    };
    struct Box {
        int32_t fLeft = 0;
        int32_t fTop = 0;
        int32_t fRight = 0;
        int32_t fBottom = 0;
        bool operator==(const Box&) const = default;
    };
    struct Rgb {
        uint8_t fRed = 0;
        uint8_t fGreen = 0;
        uint8_t fBlue = 0;
        bool operator==(const Rgb&) const = default;
    };

    void BeginLayer();
    void LayerName(std::string_view name);
    void EndLayer();
    void ArtBox(const Box& box);
    void StrokeColor(Rgb colour);
    void FillColor(Rgb colour);
    void MoveTo(Point point);
    // Straight segments to each point in turn.
    void LineTo(std::span<const Point> points);
    // Cubic segments: two control points and the end point each.
    void CurveTo(std::span<const Point> points);
    void Stroke();
    void Fill();
    void FillAndStroke();
    void EndPath();
    void ClosePath();
    // 0 miter, 1 round, 2 bevel.
    void LineJoin(int32_t join);
    // 0 butt, 1 round, 2 projecting square.
    void LineCap(int32_t cap);
    void LineWidth(int32_t width);
    void Save();
    void Restore();
    // A colour layer whose name the readers take apart as "<name part>-
    // <red>.<green>.<blue>": the digits of the name part are its region
    // number, the numbers its default colour; art is the colour the
    // drawing's instructions use for it.
    void ColorLayer(Rgb art, std::string_view name);
    // The same with the name "Color <region>- <r>.<g>.<b>" of the default
    // colour. The region must not be negative.
    void ColorLayer(Rgb art, int32_t region, Rgb defaultColour);
    // Ends the drawing; nothing can follow.
    void End();

    bool Failed() const { return !fFailure.empty(); }
    // What was refused first; empty while nothing was.
    const std::string& Failure() const { return fFailure; }
    bool Ended() const { return fEnded; }

    const std::vector<int32_t>& Words() const { return fWords; }
    // The words as bytes in the given order.
    std::string Bytes(ByteOrder order) const;

    // The colour word of a colour.
    static int32_t ColorWord(Rgb colour);

private:
    // False (recording nothing new) when the writer failed or has ended.
    bool CanWrite(const char* what);
    void Fail(std::string message);
    void Points(Opcode opcode, std::span<const Point> points, size_t maxPerInstruction);
    void String(std::string_view text);

    std::vector<int32_t> fWords;
    std::string fFailure;
    bool fEnded = false;
};
