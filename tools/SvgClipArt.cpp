/*
 * Turns SVG text into the instructions of a clip-art drawing in three stages. XmlReader builds a
 * tree of elements; Converter walks the tree, resolves styles, transforms and gradients, and
 * collects a flat list of painted items in art units; WriteDrawing measures those items and writes
 * them layer by layer. Anything that cannot be represented is refused by throwing Refusal, which
 * ends in the caller's error text. Pieces named by data-art run through the first two stages again
 * with a Converter of their own, and their items join the outer list. The drawing is built in a
 * local writer and handed over only when it is complete.
 */
#include "tools/SvgClipArt.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Every refusal travels as this exception up to ConvertSvgToClipArt, which
// turns it into the caller's message.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn lets callers use it as the last statement of a function that returns a value, or
// in front of code that relies on the checked condition.
[[noreturn]] void Refuse(int line, const std::string& message) {
    throw Refusal("line " + std::to_string(line) + ": " + message);
}

// --- XML ---------------------------------------------------------------------------

struct XmlElement {
    std::string fName;
    // In document order, with names as written including a prefix such as "xlink:" and values
    // already decoded.
    std::vector<std::pair<std::string, std::string>> fAttributes;
    std::vector<std::unique_ptr<XmlElement>> fChildren;
    // The line of the element's '<', so messages about a tag spread over several lines point at
    // its start.
    int fLine = 0;

    // Null when the attribute is absent. The first of two equal names wins, and the pointer stays
    // valid only while the element's list is unchanged.
    const std::string* Attribute(std::string_view name) const {
        for (const auto& [key, value] : fAttributes) {
            if (key == name) return &value;
        }
        return nullptr;
    }
};

// A small reader of the XML that SVG files use: elements, attributes, the
// five named entities and numeric character references; text, comments,
// CDATA, processing instructions and a doctype without internal subset are
// skipped. Nesting deeper than kMaxDepth is refused, so no input exhausts
// the stack.
class XmlReader {
public:
    // The root has depth 0. Converter's IndexIds and Walk recurse over the same tree, so this
    // limit bounds their stack use as well.
    static constexpr int kMaxDepth = 200;

    // The text is only viewed, so it must outlive the reader. The finished tree holds copies and
    // does not depend on it.
    explicit XmlReader(std::string_view text) : fText(text) {}

    std::unique_ptr<XmlElement> ReadDocument() {
        SkipMisc();
        if (!Next("<")) Refuse(Line(), "no root element");
        auto root = ReadElement(0);
        SkipMisc();
        if (fAt < fText.size()) Refuse(Line(), "content after the root element");
        return root;
    }

private:
    // Counts newlines only from where the last call stopped up to fAt. fAt never moves back, so
    // each newline is counted once and asking for the line of every element stays cheap on large
    // files.
    int Line() {
        for (; fLineAt < fAt && fLineAt < fText.size(); ++fLineAt) {
            if (fText[fLineAt] == '\n') ++fLine;
        }
        return fLine;
    }

    // A lookahead that consumes nothing. Near the end substr returns a shorter view, which
    // compares unequal; fAt must not exceed the size, or substr would throw.
    bool Next(std::string_view what) const { return fText.substr(fAt, what.size()) == what; }

    // Leaves fAt just behind the end mark. The search starts at fAt, that is at the construct's
    // opening characters.
    void SkipTo(std::string_view end, const char* what) {
        const size_t found = fText.find(end, fAt);
        if (found == std::string_view::npos) Refuse(Line(), std::string("unterminated ") + what);
        fAt = found + end.size();
    }

    void SkipSpace() {
        while (fAt < fText.size() && IsSpace(fText[fAt])) ++fAt;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Bytes from 0x80 up count as name characters, so names in UTF-8 are kept whole without being
    // decoded.
    static bool IsNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
    }

    // Whitespace, comments, processing instructions and the doctype between
    // the elements of the document's top level.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (Next("<?")) {
                SkipTo("?>", "processing instruction");
            } else if (Next("<!--")) {
                SkipTo("-->", "comment");
            } else if (Next("<!DOCTYPE")) {
                const size_t close = fText.find('>', fAt);
                const size_t bracket = fText.find('[', fAt);
                // A missing bracket is npos, the largest value, so the comparison is false for a
                // plain doctype. A '[' beyond the closing '>' belongs to later text and does no
                // harm.
                if (bracket < close) Refuse(Line(), "a doctype with its own declarations");
                SkipTo(">", "doctype");
            } else {
                return;
            }
        }
    }

    std::string ReadName() {
        const size_t start = fAt;
        while (fAt < fText.size() && IsNameChar(fText[fAt])) ++fAt;
        if (fAt == start) Refuse(Line(), "a name was expected");
        return std::string(fText.substr(start, fAt - start));
    }

    // Copies the value and replaces references: "a&lt;b" becomes "a<b" and "&#x41;" becomes "A".
    // Called while fAt is still at the value's start, so a refusal names the line where the value
    // begins.
    std::string Decode(std::string_view raw) {
        std::string out;
        for (size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] != '&') {
                out.push_back(raw[k]);
                continue;
            }
            const size_t semi = raw.find(';', k);
            if (semi == std::string_view::npos) Refuse(Line(), "an unterminated character reference");
            const std::string_view entity = raw.substr(k + 1, semi - k - 1);
            static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
                {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
            bool known = false;
            for (const auto& [name, c] : kNamed) {
                if (entity == name) {
                    out.push_back(c);
                    known = true;
                }
            }
            if (!known && entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const std::string digits(entity.substr(hex ? 2 : 1));
                char* end = nullptr;
                const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                // Only characters of one byte can matter to the attributes
                // read here (numbers, names, colours).
                if (!digits.empty() && end != nullptr && *end == '\0' && code > 0 && code < 0x80) {
                    out.push_back(static_cast<char>(code));
                    known = true;
                }
            }
            if (!known) Refuse(Line(), "unknown character reference &" + std::string(entity) + ";");
            // Continues behind the semicolon once the loop adds one. The replaced character is not
            // scanned again, so "&amp;lt;" yields "&lt;" and not "<".
            k = semi;
        }
        return out;
    }

    // Reads an element whose '<' is at fAt.
    std::unique_ptr<XmlElement> ReadElement(int depth) {
        if (depth > kMaxDepth) Refuse(Line(), "elements nested too deeply");
        auto element = std::make_unique<XmlElement>();
        element->fLine = Line();
        ++fAt;
        // No space is allowed between '<' and the name, because ReadName refuses when it finds no
        // name character at once.
        element->fName = ReadName();
        for (;;) {
            SkipSpace();
            if (Next("/>")) {
                fAt += 2;
                return element;
            }
            if (Next(">")) {
                ++fAt;
                break;
            }
            std::string name = ReadName();
            SkipSpace();
            if (!Next("=")) Refuse(Line(), "attribute " + name + " has no value");
            ++fAt;
            SkipSpace();
            if (fAt >= fText.size() || (fText[fAt] != '"' && fText[fAt] != '\'')) {
                Refuse(Line(), "attribute " + name + " has no quoted value");
            }
            // The value runs to the same kind of quote that opened it, so the other kind may
            // appear inside.
            const char quote = fText[fAt++];
            const size_t end = fText.find(quote, fAt);
            if (end == std::string_view::npos) Refuse(Line(), "unterminated value of attribute " + name);
            element->fAttributes.emplace_back(std::move(name), Decode(fText.substr(fAt, end - fAt)));
            fAt = end + 1;
        }
        // Content is read by jumping from one '<' to the next, which drops the text in between.
        // The end tag must repeat the element's exact name, so crossed tags are refused.
        for (;;) {
            const size_t open = fText.find('<', fAt);
            if (open == std::string_view::npos) Refuse(Line(), "element <" + element->fName + "> is not closed");
            fAt = open;
            if (Next("</")) {
                fAt += 2;
                const std::string name = ReadName();
                SkipSpace();
                if (name != element->fName || !Next(">")) {
                    Refuse(Line(), "</" + name + "> does not close <" + element->fName + ">");
                }
                ++fAt;
                return element;
            }
            // The comment and CDATA marks are tested before the child case, as they also begin
            // with '<' and their content may hold anything that looks like a tag.
            if (Next("<!--")) {
                SkipTo("-->", "comment");
            } else if (Next("<![CDATA[")) {
                SkipTo("]]>", "CDATA section");
            } else if (Next("<?")) {
                SkipTo("?>", "processing instruction");
            } else {
                // The child consumes everything through its own end tag, so the loop goes on
                // behind it.
                element->fChildren.push_back(ReadElement(depth + 1));
            }
        }
    }

    std::string_view fText;
    size_t fAt = 0;
    size_t fLineAt = 0;
    int fLine = 1;
};

// --- Numbers and lists -------------------------------------------------------------

bool IsSpaceOrComma(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

// Reads SVG numbers ("-.5e2", "1.5.5" is 1.5 then .5) from a text.
class NumberScanner {
public:
    // Only a view of the text is kept; the string behind it must live as long as the scanner.
    NumberScanner(std::string_view text, int line) : fText(text), fLine(line) {}

    void SkipSeparators() {
        while (fAt < fText.size() && IsSpaceOrComma(fText[fAt])) ++fAt;
    }
    bool AtEnd() {
        SkipSeparators();
        return fAt >= fText.size();
    }
    // Skips separators first, so it gives the next meaningful character, or zero at the end of the
    // text.
    char Peek() {
        SkipSeparators();
        return fAt < fText.size() ? fText[fAt] : '\0';
    }
    // Drops exactly the character Peek returned. It is to be called only after Peek gave something
    // other than zero, or fAt would pass the end.
    void Skip() { ++fAt; }
    bool StartsNumber() {
        const char c = Peek();
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }

    // The token's extent is found by hand before strtod converts it, since strtod alone would also
    // accept "inf", "nan" and hexadecimal. For "1.5.5" the scan stops at the second dot, giving
    // 1.5 and leaving .5 for the next call.
    double Number(const char* what) {
        SkipSeparators();
        const size_t start = fAt;
        if (fAt < fText.size() && (fText[fAt] == '-' || fText[fAt] == '+')) ++fAt;
        bool digits = false;
        while (fAt < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fAt]))) {
            ++fAt;
            digits = true;
        }
        if (fAt < fText.size() && fText[fAt] == '.') {
            ++fAt;
            while (fAt < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fAt]))) {
                ++fAt;
                digits = true;
            }
        }
        // At least one digit is needed on either side of the dot, so "5." and ".5" pass while "."
        // and "-" do not.
        if (!digits) Refuse(fLine, std::string("a number was expected in ") + what);
        if (fAt < fText.size() && (fText[fAt] == 'e' || fText[fAt] == 'E')) {
            // The exponent is taken only if a digit follows the 'e' and its sign. In "2em" the
            // scan stops after 2, and Length then sees "em" as the unit and refuses it.
            size_t at = fAt + 1;
            if (at < fText.size() && (fText[at] == '-' || fText[at] == '+')) ++at;
            if (at < fText.size() && std::isdigit(static_cast<unsigned char>(fText[at]))) {
                while (at < fText.size() && std::isdigit(static_cast<unsigned char>(fText[at]))) ++at;
                fAt = at;
            }
        }
        const std::string token(fText.substr(start, fAt - start));
        const double value = std::strtod(token.c_str(), nullptr);
        // An overflowing text such as "1e999" becomes infinite in strtod and is refused here with
        // the finite values above 1e9.
        if (!std::isfinite(value) || std::fabs(value) > 1e9) Refuse(fLine, std::string("a number out of range in ") + what);
        return value;
    }

    // An arc flag: one character 0 or 1, which may stand right before the
    // next number.
    bool Flag(const char* what) {
        // Number must not be used for flags: in "0110" the two flags are 0 and 1 and the following
        // coordinate is 10, while Number would take all four digits at once.
        SkipSeparators();
        if (fAt < fText.size() && (fText[fAt] == '0' || fText[fAt] == '1')) return fText[fAt++] == '1';
        Refuse(fLine, std::string("an arc flag (0 or 1) was expected in ") + what);
    }

    std::string_view Rest() const { return fText.substr(fAt); }

private:
    std::string_view fText;
    size_t fAt = 0;
    int fLine;
};

// A length in user units: a number, optionally followed by "px".
double Length(const std::string& text, int line, const char* what) {
    NumberScanner scanner(text, line);
    const double value = scanner.Number(what);
    std::string_view rest = scanner.Rest();
    while (!rest.empty() && IsSpaceOrComma(rest.back())) rest.remove_suffix(1);
    while (!rest.empty() && IsSpaceOrComma(rest.front())) rest.remove_prefix(1);
    // Percentages and units such as "cm" or "em" would need a context that is not known here, so
    // they are refused rather than read as plain numbers.
    if (!rest.empty() && rest != "px") {
        Refuse(line, std::string(what) + " \"" + text + "\" is not in user units");
    }
    return value;
}

// The text without white space at either end.
std::string Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// --- Geometry ----------------------------------------------------------------------

struct Pt {
    double fX = 0;
    double fY = 0;
};

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    // The defaults form the identity, so an Affine with only some fields set changes nothing else.
    double fA = 1, fB = 0, fC = 0, fD = 1, fE = 0, fF = 0;

    Pt Apply(Pt p) const { return {fA * p.fX + fC * p.fY + fE, fB * p.fX + fD * p.fY + fF}; }
    // this after other: first other, then this.
    Affine After(const Affine& o) const {
        return {fA * o.fA + fC * o.fB,        fB * o.fA + fD * o.fB,        fA * o.fC + fC * o.fD,
                fB * o.fC + fD * o.fD,        fA * o.fE + fC * o.fF + fE,   fB * o.fE + fD * o.fF + fF};
    }
    // The square root of the area factor, which gives one mean scale for pen widths. Scaling by 2
    // across and 8 down has the determinant 16 and so the scale 4; rotation and mirroring leave it
    // unchanged.
    double Scale() const { return std::sqrt(std::fabs(fA * fD - fB * fC)); }
};

// A segment does not store where it starts: that is the end of the segment before it, or the
// figure's start for the first. The control points mean something only when fCurve is set.
struct Segment {
    bool fCurve = false;
    Pt fControl1;
    Pt fControl2;
    Pt fEnd;
};

// One connected outline. A figure without segments is a lone move, which WriteDrawing leaves out.
struct Figure {
    Pt fStart;
    std::vector<Segment> fSegments;
    bool fClosed = false;
};

using Shape = std::vector<Figure>;

// Each step is appended with result.After(step), so the rightmost transform in the text acts on a
// point first. For "translate(10 0) scale(2)" the point (3, 0) becomes (6, 0) and then (16, 0).
// Blank text yields the identity.
Affine ParseTransform(const std::string& text, int line) {
    Affine result;
    NumberScanner scanner(text, line);
    while (!scanner.AtEnd()) {
        std::string name;
        while (!scanner.AtEnd() && std::isalpha(static_cast<unsigned char>(scanner.Peek()))) {
            name.push_back(scanner.Peek());
            scanner.Skip();
        }
        if (scanner.Peek() != '(') Refuse(line, "malformed transform \"" + text + "\"");
        scanner.Skip();
        std::vector<double> args;
        while (scanner.Peek() != ')') {
            // At the end of the text Peek returns zero, which is not ')', so the AtEnd test is
            // what stops a list that is never closed. A seventh number is refused before it is
            // read.
            if (scanner.AtEnd() || args.size() == 6) Refuse(line, "malformed transform \"" + text + "\"");
            args.push_back(scanner.Number("a transform"));
        }
        scanner.Skip();
        Affine step;
        const size_t n = args.size();
        if (name == "matrix" && n == 6) {
            step = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            step.fE = args[0];
            step.fF = n == 2 ? args[1] : 0;
        } else if (name == "scale" && (n == 1 || n == 2)) {
            step.fA = args[0];
            step.fD = n == 2 ? args[1] : args[0];
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double r = args[0] * std::numbers::pi / 180;
            const Affine turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
            if (n == 3) {
                const Affine to{1, 0, 0, 1, args[1], args[2]};
                const Affine back{1, 0, 0, 1, -args[1], -args[2]};
                // Moves the centre to the origin, turns, and moves back. With "rotate(90 10 10)"
                // the point (20, 10) becomes (10, 0), then (0, 10), and ends at (10, 20).
                step = to.After(turn).After(back);
            } else {
                step = turn;
            }
        } else if (name == "skewX" && n == 1) {
            step.fC = std::tan(args[0] * std::numbers::pi / 180);
        } else if (name == "skewY" && n == 1) {
            step.fB = std::tan(args[0] * std::numbers::pi / 180);
        } else {
            Refuse(line, "unknown transform " + name + " with " + std::to_string(n) + " numbers");
        }
        result = result.After(step);
    }
    return result;
}

// The cubic curves of an elliptical arc (SVG's endpoint form), at most a
// quarter turn each.
void AppendArc(Figure& figure, Pt from, double rx, double ry, double angle, bool large, bool sweep, Pt to) {
    // An arc between equal points draws nothing, as SVG defines it. A full ellipse therefore has
    // to be given as several arcs, which is how Ellipse builds it.
    if (from.fX == to.fX && from.fY == to.fY) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // With one radius zero the arc degenerates to a straight line; this also protects the
    // divisions by the radii below.
    if (rx == 0 || ry == 0) {
        figure.fSegments.push_back({false, {}, {}, to});
        return;
    }
    const double phi = angle * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (from.fX - to.fX) / 2;
    const double dy = (from.fY - to.fY) / 2;
    // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin. In
    // these coordinates the arc starts at (x1, y1) and ends at (-x1, -y1).
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // The radii are too short to span the chord and are enlarged until they just do. A circle of
    // radius 5 between points 20 apart has lambda 100 / 25 = 4, so the radius doubles to 10 and
    // the centre falls on the midpoint.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After enlarged radii the numerator is zero in theory and may come out slightly negative; the
    // maximum keeps the square root from giving NaN.
    double factor = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses of this size pass through both points, with centres on opposite sides of the
    // chord. The sign chooses the one whose arc fits both flags.
    if (large == sweep) factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.fX + to.fX) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.fY + to.fY) / 2;
    const auto vectorAngle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = vectorAngle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = vectorAngle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives an angle from -pi to pi. The sweep flag fixes the sign of the turn, so one full
    // turn is added or removed when the sign disagrees: -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // A half turn gives 2 pieces and 270 degrees gives 3. The small subtraction keeps a quarter
    // turn whose ratio comes out a hair above 1 from being split in two, and the maximum ensures
    // at least one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    // The handle length that makes a cubic follow a circular arc, about 0.5523 for a quarter turn.
    // A negative step makes k negative too, which turns the handles the right way for a backward
    // sweep.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](double t) {
        const double x = rx * std::cos(t);
        const double y = ry * std::sin(t);
        return Pt{cosPhi * x - sinPhi * y + cx, sinPhi * x + cosPhi * y + cy};
    };
    const auto derivative = [&](double t) {
        const double x = -rx * std::sin(t);
        const double y = ry * std::cos(t);
        return Pt{cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y};
    };
    for (int i = 0; i < pieces; ++i) {
        const double t1 = theta1 + i * step;
        const double t2 = t1 + step;
        const Pt p1 = point(t1);
        const Pt d1 = derivative(t1);
        const Pt d2 = derivative(t2);
        // The last end is the given point itself, so figures close exactly.
        const Pt p2 = i == pieces - 1 ? to : point(t2);
        // The control points lie on the tangents, ahead of the piece's start and behind its end,
        // so neighbouring pieces join without a kink.
        figure.fSegments.push_back(
            {true, {p1.fX + k * d1.fX, p1.fY + k * d1.fY}, {p2.fX - k * d2.fX, p2.fY - k * d2.fY}, p2});
    }
}

// Each round of the loop handles one command with one set of operands. command survives the round,
// so further numbers without a letter repeat it: "L 1 1 2 2" gives two lines. current is the pen
// position in user units, and lastControl is the control point that S and T may reflect.
Shape ParsePathData(const std::string& data, int line) {
    Shape shape;
    NumberScanner scanner(data, line);
    Pt current;
    Pt lastControl;
    char previous = 0;
    char command = 0;
    // Must be called before current moves on, because a figure begun here starts at the old pen
    // position. That is why the drawing cases fetch the figure or push the segment before they
    // rely on a new current.
    const auto figure = [&]() -> Figure& {
        if (shape.empty() || shape.back().fClosed) {
            // Drawing on after a close starts a new figure at the close's end.
            shape.push_back({current, {}, false});
        }
        return shape.back();
    };
    while (!scanner.AtEnd()) {
        if (std::isalpha(static_cast<unsigned char>(scanner.Peek()))) {
            command = scanner.Peek();
            scanner.Skip();
        } else if (command == 0) {
            Refuse(line, "path data does not start with a command");
        } else if (command == 'z' || command == 'Z') {
            Refuse(line, "numbers after a close command in path data");
        }
        if (shape.empty() && command != 'M' && command != 'm') {
            Refuse(line, "path data does not start with a move");
        }
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        // Taken once per operand set, so all points of one relative curve are measured from the
        // pen position before the curve and not from each other.
        const Pt base = relative ? current : Pt{};
        const auto at = [&](double x, double y) { return Pt{base.fX + x, base.fY + y}; };
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        switch (upper) {
        case 'M': {
            // The first coordinate is read in a statement of its own, because C++ does not fix the
            // order in which function arguments are evaluated and x and y could otherwise be
            // swapped.
            const double x = scanner.Number("a move");
            current = at(x, scanner.Number("a move"));
            shape.push_back({current, {}, false});
            // Further pairs are lines.
            command = relative ? 'l' : 'L';
            break;
        }
        case 'L': {
            Figure& into = figure();
            const double x = scanner.Number("a line");
            current = at(x, scanner.Number("a line"));
            into.fSegments.push_back({false, {}, {}, current});
            break;
        }
        case 'H': {
            Figure& into = figure();
            // Only one coordinate is given; the other stays the pen's, also in the absolute form.
            current = Pt{(relative ? current.fX : 0) + scanner.Number("a line"), current.fY};
            into.fSegments.push_back({false, {}, {}, current});
            break;
        }
        case 'V': {
            Figure& into = figure();
            current = Pt{current.fX, (relative ? current.fY : 0) + scanner.Number("a line")};
            into.fSegments.push_back({false, {}, {}, current});
            break;
        }
        case 'C': {
            std::array<double, 6> v{};
            for (double& n : v) n = scanner.Number("a curve");
            const Pt c1 = at(v[0], v[1]);
            const Pt c2 = at(v[2], v[3]);
            const Pt end = at(v[4], v[5]);
            figure().fSegments.push_back({true, c1, c2, end});
            lastControl = c2;
            current = end;
            break;
        }
        case 'S': {
            std::array<double, 4> v{};
            for (double& n : v) n = scanner.Number("a curve");
            const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
            // The first control point mirrors the previous curve's last one through the pen
            // position: with the pen at (10, 0) and the control point at (8, -4) it is (12, 4).
            // After anything but C or S it is the pen position itself.
            const Pt c1 = (p == 'C' || p == 'S') ? Pt{2 * current.fX - lastControl.fX, 2 * current.fY - lastControl.fY}
                                                 : current;
            const Pt c2 = at(v[0], v[1]);
            const Pt end = at(v[2], v[3]);
            figure().fSegments.push_back({true, c1, c2, end});
            lastControl = c2;
            current = end;
            break;
        }
        case 'Q':
        case 'T': {
            Pt q;
            if (upper == 'Q') {
                const double x = scanner.Number("a curve");
                q = at(x, scanner.Number("a curve"));
            } else {
                const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
                // T mirrors the control point of a preceding Q or T in the same manner; after
                // another command the control point coincides with the pen and the curve is
                // straight.
                q = (p == 'Q' || p == 'T') ? Pt{2 * current.fX - lastControl.fX, 2 * current.fY - lastControl.fY}
                                           : current;
            }
            const double x = scanner.Number("a curve");
            const Pt end = at(x, scanner.Number("a curve"));
            // The cubic form of the quadratic curve, exactly.
            figure().fSegments.push_back({true,
                                          {current.fX + 2.0 / 3 * (q.fX - current.fX), current.fY + 2.0 / 3 * (q.fY - current.fY)},
                                          {end.fX + 2.0 / 3 * (q.fX - end.fX), end.fY + 2.0 / 3 * (q.fY - end.fY)},
                                          end});
            // Keeps the quadratic control point and not one of the two cubic ones, since a
            // following T has to mirror the former. From (0, 0) over (3, 3) to (6, 0) the cubic
            // controls are (2, 2) and (4, 2), but (3, 3) is remembered.
            lastControl = q;
            current = end;
            break;
        }
        case 'A': {
            const double rx = scanner.Number("an arc");
            const double ry = scanner.Number("an arc");
            const double angle = scanner.Number("an arc");
            const bool large = scanner.Flag("an arc");
            const bool sweep = scanner.Flag("an arc");
            const double x = scanner.Number("an arc");
            const Pt end = at(x, scanner.Number("an arc"));
            AppendArc(figure(), current, rx, ry, angle, large, sweep, end);
            current = end;
            break;
        }
        case 'Z':
            // Closing returns the pen to the figure's start, from which a relative command then
            // counts. A second close in a row changes nothing.
            if (!shape.empty() && !shape.back().fClosed) {
                shape.back().fClosed = true;
                current = shape.back().fStart;
            }
            break;
        default:
            Refuse(line, std::string("unknown path command '") + command + "'");
        }
        previous = command;
        // The move case has already changed command to a line for further pairs, so the move
        // itself is recorded from upper.
        if (upper == 'M') previous = upper;
    }
    return shape;
}

// A closed figure of four quarter ellipses around (cx, cy).
Figure Ellipse(double cx, double cy, double rx, double ry) {
    // The four arcs meet exactly on the axes, and the last one ends on the start point. Each spans
    // a quarter turn and so becomes a single cubic.
    Figure figure{{cx + rx, cy}, {}, true};
    AppendArc(figure, {cx + rx, cy}, rx, ry, 0, false, true, {cx, cy + ry});
    AppendArc(figure, {cx, cy + ry}, rx, ry, 0, false, true, {cx - rx, cy});
    AppendArc(figure, {cx - rx, cy}, rx, ry, 0, false, true, {cx, cy - ry});
    AppendArc(figure, {cx, cy - ry}, rx, ry, 0, false, true, {cx + rx, cy});
    return figure;
}

// --- Paint -------------------------------------------------------------------------

using Rgb = ClipArtWriter::Rgb;

// Channels as doubles from 0 to 255, so that gradient sums are not rounded before the final mean.
struct Colour {
    double fRed = 0, fGreen = 0, fBlue = 0;
};

std::optional<Rgb> NamedColour(const std::string& name) {
    static const std::map<std::string, Rgb> kNames = {
        {"black", {0, 0, 0}},        {"white", {255, 255, 255}},  {"red", {255, 0, 0}},
        {"lime", {0, 255, 0}},       {"green", {0, 128, 0}},      {"blue", {0, 0, 255}},
        {"yellow", {255, 255, 0}},   {"cyan", {0, 255, 255}},     {"aqua", {0, 255, 255}},
        {"magenta", {255, 0, 255}},  {"fuchsia", {255, 0, 255}},  {"gray", {128, 128, 128}},
        {"grey", {128, 128, 128}},   {"silver", {192, 192, 192}}, {"maroon", {128, 0, 0}},
        {"olive", {128, 128, 0}},    {"purple", {128, 0, 128}},   {"teal", {0, 128, 128}},
        {"navy", {0, 0, 128}},       {"orange", {255, 165, 0}},   {"pink", {255, 192, 203}},
        {"brown", {165, 42, 42}},    {"gold", {255, 215, 0}},
    };
    std::string lower;
    // The table's keys are lower case, so "Red" and "RED" are found as "red". A name outside the
    // table gives no value, and ParseColour then refuses it.
    for (const char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const auto found = kNames.find(lower);
    if (found == kNames.end()) return std::nullopt;
    return found->second;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Rgb ParseColour(const std::string& raw, int line) {
    const std::string text = Trimmed(raw);
    if (!text.empty() && text[0] == '#') {
        std::vector<int> d;
        for (size_t k = 1; k < text.size(); ++k) d.push_back(HexDigit(text[k]));
        // One bad digit, or a length other than 3 or 6, falls through to the refusal at the end of
        // the function.
        if (std::find(d.begin(), d.end(), -1) == d.end()) {
            if (d.size() == 3) {
                // Multiplying by 17 doubles the hex digit: 8 becomes 136, which is 0x88, so "#f80"
                // equals "#ff8800".
                return {static_cast<uint8_t>(d[0] * 17), static_cast<uint8_t>(d[1] * 17), static_cast<uint8_t>(d[2] * 17)};
            }
            if (d.size() == 6) {
                return {static_cast<uint8_t>(d[0] * 16 + d[1]), static_cast<uint8_t>(d[2] * 16 + d[3]),
                        static_cast<uint8_t>(d[4] * 16 + d[5])};
            }
        }
    } else if (text.rfind("rgb(", 0) == 0 && text.back() == ')') {
        // Removes the four characters of "rgb(" and the closing parenthesis. The result needs a
        // name of its own because the scanner only views it.
        const std::string inside = text.substr(4, text.size() - 5);
        NumberScanner scanner(inside, line);
        std::array<uint8_t, 3> channel{};
        for (uint8_t& c : channel) {
            double value = scanner.Number("an rgb() colour");
            if (scanner.Peek() == '%') {
                scanner.Skip();
                // 50% becomes 127.5 and is rounded to 128. Values outside the range are clamped,
                // so 300 counts as 255 and -5 as 0.
                value = value * 255 / 100;
            }
            c = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
        // Anything left after the third channel, a fourth number for instance, leads to the
        // refusal.
        if (scanner.AtEnd()) return {channel[0], channel[1], channel[2]};
    } else if (const auto named = NamedColour(text)) {
        return *named;
    }
    Refuse(line, "colour \"" + raw + "\" cannot be read");
}

double Opacity(const std::string& text, int line) {
    const double value = Length(text, line, "an opacity");
    // Out-of-range values are clamped as SVG does, so an opacity of 2 counts as fully opaque.
    return std::clamp(value, 0.0, 1.0);
}

// --- The document ------------------------------------------------------------------

struct Paint {
    // When set, nothing is painted and fColour has no meaning.
    bool fNone = false;
    Rgb fColour;
};

// The starting values are SVG's: black fill, no stroke, a pen one unit wide, miter joins and butt
// ends. The join and cap numbers are the codes that ClipArtWriter takes.
struct Style {
    Paint fFill;
    Paint fStroke{true, {}};
    double fStrokeWidth = 1;
    int32_t fJoin = 0;
    int32_t fCap = 0;
};

// One painted shape in art units, in its layer.
struct Item {
    std::string fLayer;
    Shape fShape;
    // Walk adds an item only when at least one of the two paints is present, and WriteDrawing
    // relies on that.
    std::optional<Rgb> fFill;
    std::optional<Rgb> fStroke;
    // Already multiplied by the transform's scale; stays 0 without a stroke.
    double fStrokeWidth = 0;
    int32_t fJoin = 0;
    int32_t fCap = 0;
    // Painted by a picture of the art set (see the region numbers in the
    // header).
    bool fArtSet = false;
};

// Turns one parsed picture into items. An object serves for a single Convert or ConvertAsPiece
// call, since both move the collected items out. It keeps references to the tree and the piece
// reader, which must outlive it. The depth is 0 for a picture's own art and grows by one for each
// piece placed inside another.
class Converter {
public:
    Converter(const XmlElement& root, const SvgPieceReader& pieces, int depth = 0)
        : fRoot(root), fPieces(pieces), fDepth(depth) {}

    std::vector<Item> Convert() {
        if (fRoot.fName != "svg") Refuse(fRoot.fLine, "the root element is <" + fRoot.fName + ">, not <svg>");
        // Done before the walk, so a paint may refer to a gradient that is defined later in the
        // file.
        IndexIds(fRoot);
        double x = 0, y = 0, w = 0, h = 0;
        if (const std::string* box = fRoot.Attribute("viewBox")) {
            NumberScanner scanner(*box, fRoot.fLine);
            x = scanner.Number("the viewBox");
            y = scanner.Number("the viewBox");
            w = scanner.Number("the viewBox");
            h = scanner.Number("the viewBox");
            if (!scanner.AtEnd()) Refuse(fRoot.fLine, "the viewBox has more than four numbers");
        } else {
            const std::string* width = fRoot.Attribute("width");
            const std::string* height = fRoot.Attribute("height");
            if (width == nullptr || height == nullptr) Refuse(fRoot.fLine, "the picture has neither viewBox nor size");
            w = Length(*width, fRoot.fLine, "the width");
            h = Length(*height, fRoot.fLine, "the height");
        }
        // Written as a negated conjunction so that zero and negative sides are both caught before
        // the division below.
        if (!(w > 0 && h > 0)) Refuse(fRoot.fLine, "the picture's box is empty");
        // The longer side becomes kClipArtSize and the proportions are kept: for a view box of 200
        // by 100 the height takes half of kClipArtSize.
        const double scale = kClipArtSize / std::max(w, h);
        // Also moves the view box's corner (x, y) to the art origin.
        const Affine toArt{scale, 0, 0, scale, -x * scale, -y * scale};
        Walk(fRoot, Style{}, toArt, true, kDefaultLayer);
        return std::move(fItems);
    }

    // The items of this picture drawn with its view box's origin at the
    // transform's origin, one user unit as one unit of the transform, in the
    // layer (a piece of the art set placed into another picture).
    std::vector<Item> ConvertAsPiece(const Affine& transform, const std::string& layer) {
        if (fRoot.fName != "svg") Refuse(fRoot.fLine, "the root element is <" + fRoot.fName + ">, not <svg>");
        IndexIds(fRoot);
        double x = 0, y = 0;
        // Only the origin is needed, since a piece is not fitted to a size; without a view box it
        // is (0, 0).
        if (const std::string* box = fRoot.Attribute("viewBox")) {
            NumberScanner scanner(*box, fRoot.fLine);
            x = scanner.Number("the viewBox");
            y = scanner.Number("the viewBox");
        }
        // The shift to the view box's origin acts first, then the placing transform. The piece
        // starts from a default Style, so it does not take over fill or stroke from the group that
        // places it.
        Walk(fRoot, Style{}, transform.After(Affine{1, 0, 0, 1, -x, -y}), true, layer);
        return std::move(fItems);
    }

private:
    void IndexIds(const XmlElement& element) {
        // emplace keeps the entry already there, so the first element with a given id wins.
        if (const std::string* id = element.Attribute("id")) fIds.emplace(*id, &element);
        for (const auto& child : element.fChildren) IndexIds(*child);
    }

    // A property from the style attribute, else from its presentation
    // attribute.
    static std::optional<std::string> Property(const XmlElement& element, std::string_view name) {
        // Declarations in the style attribute take precedence over the attribute of the same name,
        // and the last of several equal ones counts: "fill:red;fill:blue" gives blue. Parent
        // elements are not consulted; Inherit passes their values down.
        if (const std::string* style = element.Attribute("style")) {
            std::optional<std::string> found;
            size_t at = 0;
            while (at < style->size()) {
                size_t end = style->find(';', at);
                if (end == std::string::npos) end = style->size();
                const std::string declaration = style->substr(at, end - at);
                const size_t colon = declaration.find(':');
                if (colon != std::string::npos && Trimmed(declaration.substr(0, colon)) == name) {
                    found = Trimmed(declaration.substr(colon + 1));
                }
                at = end + 1;
            }
            if (found) return found;
        }
        if (const std::string* value = element.Attribute(name)) return Trimmed(*value);
        return std::nullopt;
    }

    // Reduces a paint to one flat colour or none. The text must be trimmed already, as Property
    // delivers it.
    Paint ReadPaint(const std::string& text, int line) {
        if (text == "none" || text == "transparent") return {true, {}};
        if (text.rfind("url(", 0) == 0) {
            const size_t close = text.find(')');
            // For "url(#g)" the parenthesis is at 6, so the two characters from 4 on give "#g".
            // Text behind the parenthesis, such as a fallback colour, is not looked at.
            std::string id = close == std::string::npos ? std::string() : Trimmed(text.substr(4, close - 4));
            if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'')) id = id.substr(1, id.size() - 2);
            if (id.empty() || id[0] != '#') Refuse(line, "paint \"" + text + "\" is not a reference within the file");
            return {false, GradientColour(id.substr(1), line)};
        }
        // Both words depend on context that Style does not carry, so they get a message of their
        // own instead of failing as an unknown colour.
        if (text == "currentColor" || text == "inherit") Refuse(line, "paint \"" + text + "\" is not supported");
        return {false, ParseColour(text, line)};
    }

    // The mean colour along a gradient, each stop weighted by its opacity.
    Rgb GradientColour(const std::string& id, int line) {
        const XmlElement* gradient = Find(id, line);
        if (gradient->fName != "linearGradient" && gradient->fName != "radialGradient") {
            Refuse(line, "paint #" + id + " is a <" + gradient->fName + ">, which cannot be converted");
        }
        // The stops may come from the gradients it refers to.
        const XmlElement* withStops = gradient;
        // Follows the references until an element with stops is found. The depth limit ends the
        // search when gradients refer to each other in a circle.
        for (int depth = 0; withStops != nullptr && !HasStops(*withStops); ++depth) {
            const std::string* href = withStops->Attribute("xlink:href");
            if (href == nullptr) href = withStops->Attribute("href");
            if (depth > 16 || href == nullptr || href->empty() || (*href)[0] != '#') {
                Refuse(line, "gradient #" + id + " has no stops");
            }
            withStops = Find(href->substr(1), line);
        }
        struct Stop {
            double fOffset;
            Colour fColour;
            double fOpacity;
        };
        std::vector<Stop> stops;
        for (const auto& child : withStops->fChildren) {
            if (child->fName != "stop") continue;
            // Offset 0 and full opacity apply when the stop does not set them.
            Stop stop{0, {}, 1};
            if (const auto offset = Property(*child, "offset")) {
                double value = 0;
                if (!offset->empty() && offset->back() == '%') {
                    value = Length(offset->substr(0, offset->size() - 1), child->fLine, "a stop offset") / 100;
                } else {
                    value = Length(*offset, child->fLine, "a stop offset");
                }
                stop.fOffset = std::clamp(value, 0.0, 1.0);
            }
            // Offsets never go back (as SVG draws them).
            if (!stops.empty()) stop.fOffset = std::max(stop.fOffset, stops.back().fOffset);
            const Rgb colour = ParseColour(Property(*child, "stop-color").value_or("black"), child->fLine);
            stop.fColour = {static_cast<double>(colour.fRed), static_cast<double>(colour.fGreen),
                            static_cast<double>(colour.fBlue)};
            if (const auto opacity = Property(*child, "stop-opacity")) stop.fOpacity = Opacity(*opacity, child->fLine);
            stops.push_back(stop);
        }
        // The mean of the colour over offsets 0 to 1: flat before the first
        // stop and after the last, linear between them.
        Colour sum;
        double weight = 0;
        // Adds one interval by the trapezoid rule with colours multiplied by their opacity. Opaque
        // red to opaque blue over the full length sums to 127.5 each with weight 1, giving (128,
        // 0, 128). If the blue end is transparent, red is 127.5 with weight 0.5, so the mean stays
        // pure red.
        const auto add = [&](const Stop& a, const Stop& b, double length) {
            sum.fRed += length * (a.fColour.fRed * a.fOpacity + b.fColour.fRed * b.fOpacity) / 2;
            sum.fGreen += length * (a.fColour.fGreen * a.fOpacity + b.fColour.fGreen * b.fOpacity) / 2;
            sum.fBlue += length * (a.fColour.fBlue * a.fOpacity + b.fColour.fBlue * b.fOpacity) / 2;
            weight += length * (a.fOpacity + b.fOpacity) / 2;
        };
        // The two flat ends and the intervals between the stops add up to the length 1. A single
        // stop works too: its two flat parts cover everything.
        add(stops.front(), stops.front(), stops.front().fOffset);
        for (size_t k = 1; k < stops.size(); ++k) add(stops[k - 1], stops[k], stops[k].fOffset - stops[k - 1].fOffset);
        add(stops.back(), stops.back(), 1 - stops.back().fOffset);
        // Also prevents the division by zero in channel.
        if (weight <= 0) Refuse(line, "gradient #" + id + " is wholly transparent");
        const auto channel = [&](double value) {
            return static_cast<uint8_t>(std::lround(std::clamp(value / weight, 0.0, 255.0)));
        };
        return {channel(sum.fRed), channel(sum.fGreen), channel(sum.fBlue)};
    }

    // Guarantees that GradientColour collects at least one stop, which its use of front and back
    // depends on.
    static bool HasStops(const XmlElement& element) {
        return std::any_of(element.fChildren.begin(), element.fChildren.end(),
                           [](const auto& child) { return child->fName == "stop"; });
    }

    const XmlElement* Find(const std::string& id, int line) const {
        const auto found = fIds.find(id);
        if (found == fIds.end()) Refuse(line, "#" + id + " is not defined");
        return found->second;
    }

    // Starts from a copy of the parent's style and replaces what the element sets, so unset
    // properties are inherited. It also refuses effects the drawing cannot express. Walk calls it
    // for groups too, so an effect on a group is refused there and need not be passed down.
    Style Inherit(const XmlElement& element, const Style& parent) {
        Style style = parent;
        const int line = element.fLine;
        for (const char* refused : {"clip-path", "mask", "filter"}) {
            const auto value = Property(element, refused);
            if (value && *value != "none") Refuse(line, std::string(refused) + " cannot be converted");
        }
        if (const auto value = Property(element, "stroke-dasharray"); value && *value != "none") {
            Refuse(line, "dashed strokes cannot be converted");
        }
        for (const char* opacity : {"opacity", "fill-opacity", "stroke-opacity"}) {
            // Each element is checked by itself: as no level may go below 1, opacities never have
            // to be multiplied along the tree.
            if (const auto value = Property(element, opacity); value && Opacity(*value, line) < 1) {
                Refuse(line, std::string(opacity) + " below 1 cannot be converted (the drawing has no transparency)");
            }
        }
        if (const auto value = Property(element, "fill-rule"); value && *value == "evenodd") {
            Refuse(line, "fill-rule evenodd cannot be converted (drawings are filled by the winding rule)");
        }
        if (const auto value = Property(element, "fill")) style.fFill = ReadPaint(*value, line);
        if (const auto value = Property(element, "stroke")) style.fStroke = ReadPaint(*value, line);
        if (const auto value = Property(element, "stroke-width")) {
            style.fStrokeWidth = Length(*value, line, "the stroke width");
            // Zero is allowed and simply means that Walk treats the shape as not stroked.
            if (style.fStrokeWidth < 0) Refuse(line, "a negative stroke width");
        }
        if (const auto value = Property(element, "stroke-linejoin")) {
            if (*value == "miter") style.fJoin = 0;
            else if (*value == "round") style.fJoin = 1;
            else if (*value == "bevel") style.fJoin = 2;
            else Refuse(line, "stroke-linejoin " + *value + " cannot be converted");
        }
        if (const auto value = Property(element, "stroke-linecap")) {
            if (*value == "butt") style.fCap = 0;
            else if (*value == "round") style.fCap = 1;
            else if (*value == "square") style.fCap = 2;
            else Refuse(line, "stroke-linecap " + *value + " cannot be converted");
        }
        return style;
    }

    double Number(const XmlElement& element, const char* name, double fallback = 0) {
        const std::string* value = element.Attribute(name);
        // The fallback covers a missing attribute only; one that is present but malformed is
        // refused.
        return value == nullptr ? fallback : Length(*value, element.fLine, name);
    }

    std::vector<Pt> PointList(const XmlElement& element) {
        std::vector<Pt> points;
        const std::string* value = element.Attribute("points");
        if (value == nullptr) return points;
        NumberScanner scanner(*value, element.fLine);
        // Points are read in pairs, so a list with an odd count of numbers is refused when the
        // missing y is read.
        while (!scanner.AtEnd()) {
            const double x = scanner.Number("the points");
            points.push_back({x, scanner.Number("the points")});
        }
        return points;
    }

    // The shape of a drawing element in its own user units; empty when the
    // element draws nothing.
    Shape Geometry(const XmlElement& element) {
        const std::string& name = element.fName;
        const int line = element.fLine;
        Shape shape;
        if (name == "path") {
            if (const std::string* data = element.Attribute("d")) shape = ParsePathData(*data, line);
        } else if (name == "rect") {
            const double x = Number(element, "x");
            const double y = Number(element, "y");
            const double w = Number(element, "width");
            const double h = Number(element, "height");
            if (w < 0 || h < 0) Refuse(line, "a rectangle of negative size");
            if (w == 0 || h == 0) return shape;
            const std::string* rxText = element.Attribute("rx");
            const std::string* ryText = element.Attribute("ry");
            double rx = rxText != nullptr ? Length(*rxText, line, "rx") : -1;
            double ry = ryText != nullptr ? Length(*ryText, line, "ry") : -1;
            // -1 marks a radius that was not given, and a missing one takes the other's value. If
            // both are missing, the clamp turns -1 into 0. With rx 20 alone on a rectangle of 30
            // by 100, rx is cut to 15 while ry stays 20.
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
            rx = std::clamp(rx, 0.0, w / 2);
            ry = std::clamp(ry, 0.0, h / 2);
            // The outline starts behind the top left corner and runs clockwise on the screen, so
            // its last corner arc ends on the start point.
            Figure figure{{x + rx, y}, {}, true};
            const auto lineTo = [&](double px, double py) { figure.fSegments.push_back({false, {}, {}, {px, py}}); };
            const auto corner = [&](Pt from, double px, double py) {
                if (rx > 0 && ry > 0) AppendArc(figure, from, rx, ry, 0, false, true, {px, py});
            };
            lineTo(x + w - rx, y);
            corner({x + w - rx, y}, x + w, y + ry);
            lineTo(x + w, y + h - ry);
            corner({x + w, y + h - ry}, x + w - rx, y + h);
            lineTo(x + rx, y + h);
            corner({x + rx, y + h}, x, y + h - ry);
            lineTo(x, y + ry);
            corner({x, y + ry}, x + rx, y);
            shape.push_back(figure);
        } else if (name == "circle" || name == "ellipse") {
            const double cx = Number(element, "cx");
            const double cy = Number(element, "cy");
            const double rx = name == "circle" ? Number(element, "r") : Number(element, "rx");
            // A circle takes both radii from r, so the ellipse code serves for both.
            const double ry = name == "circle" ? rx : Number(element, "ry");
            if (rx < 0 || ry < 0) Refuse(line, "a negative radius");
            if (rx == 0 || ry == 0) return shape;
            shape.push_back(Ellipse(cx, cy, rx, ry));
        } else if (name == "line") {
            Figure figure{{Number(element, "x1"), Number(element, "y1")}, {}, false};
            figure.fSegments.push_back({false, {}, {}, {Number(element, "x2"), Number(element, "y2")}});
            shape.push_back(figure);
        } else if (name == "polyline" || name == "polygon") {
            const std::vector<Pt> points = PointList(element);
            // A single point encloses and connects nothing, so the empty shape is returned and
            // Walk drops the element.
            if (points.size() < 2) return shape;
            Figure figure{points.front(), {}, name == "polygon"};
            for (size_t k = 1; k < points.size(); ++k) figure.fSegments.push_back({false, {}, {}, points[k]});
            shape.push_back(figure);
        }
        return shape;
    }

    // Visits an element and its descendants in document order, which is the painting order. Style,
    // transform and layer are passed down by value or constant reference, so a child's changes
    // never reach its siblings. Groups only recurse; drawing elements become one Item each.
    void Walk(const XmlElement& element, const Style& parent, const Affine& parentTransform, bool isRoot,
              const std::string& parentLayer) {
        const std::string& name = element.fName;
        const int line = element.fLine;
        // Definitions are drawn only where they are used; elements of other
        // vocabularies (an editor's own settings) draw nothing.
        static constexpr std::array<std::string_view, 12> kSkipped = {
            "defs",   "title",  "desc", "metadata", "linearGradient", "radialGradient",
            "clipPath", "symbol", "mask", "pattern", "marker",         "filter"};
        if (std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end()) return;
        if (name.find(':') != std::string::npos) return;
        // Tested before Inherit, so a hidden subtree may contain features that would otherwise be
        // refused.
        if (Property(element, "display") == "none") return;
        if (name == "style") Refuse(line, "style sheets cannot be converted");
        if (name == "svg" && !isRoot) Refuse(line, "a nested <svg> cannot be converted");
        static constexpr std::array<std::string_view, 9> kDrawn = {
            "svg", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
        // An element outside both lists, such as text or an image, is refused instead of dropped,
        // since dropping it would change the picture without notice.
        if (std::find(kDrawn.begin(), kDrawn.end(), name) == kDrawn.end()) {
            Refuse(line, "<" + name + "> cannot be converted");
        }
        const Style style = Inherit(element, parent);
        Affine transform = parentTransform;
        if (const std::string* text = element.Attribute("transform"); text != nullptr && !isRoot) {
            // The element's own transform acts first and the inherited one after it, as nested
            // coordinate systems require.
            transform = parentTransform.After(ParseTransform(*text, line));
        }
        std::string layer = parentLayer;
        if (const std::string* named = element.Attribute("data-layer"); named != nullptr && name == "g") {
            // The innermost named group decides the layer. The upper limit is the string length
            // ClipArtWriter accepts; checking it here gives a message with the line.
            layer = Trimmed(*named);
            if (layer.empty() || layer.size() > 255) Refuse(line, "a data-layer name is 1 to 255 characters");
        }
        if (const std::string* piece = element.Attribute("data-art"); piece != nullptr && name == "g") {
            if (!element.fChildren.empty()) Refuse(line, "a data-art group holds nothing of its own");
            // The layer goes along, so the piece's items are drawn with the group that places it.
            PlacePiece(*piece, transform, layer, line);
            return;
        }
        if (name == "svg" || name == "g") {
            for (const auto& child : element.fChildren) Walk(*child, style, transform, false, layer);
            return;
        }
        Shape shape = Geometry(element);
        const bool filled = !style.fFill.fNone;
        const bool stroked = !style.fStroke.fNone && style.fStrokeWidth > 0;
        // Comes after Geometry, so malformed shape data is refused even on an element that paints
        // nothing.
        if (shape.empty() || (!filled && !stroked)) return;
        for (Figure& figure : shape) {
            figure.fStart = transform.Apply(figure.fStart);
            for (Segment& segment : figure.fSegments) {
                // Transforming the control points transforms the whole curve exactly, so no curve
                // has to be subdivided. For lines the unused controls are transformed too, without
                // effect.
                segment.fControl1 = transform.Apply(segment.fControl1);
                segment.fControl2 = transform.Apply(segment.fControl2);
                segment.fEnd = transform.Apply(segment.fEnd);
            }
        }
        Item item;
        item.fLayer = layer;
        item.fArtSet = fDepth > 0;
        item.fShape = std::move(shape);
        if (filled) item.fFill = style.fFill.fColour;
        if (stroked) {
            item.fStroke = style.fStroke.fColour;
            // A pen of width 2 under a threefold scale becomes 6. With unequal scales the mean
            // from Scale is used, as an item has only one pen width.
            item.fStrokeWidth = style.fStrokeWidth * transform.Scale();
            item.fJoin = style.fJoin;
            item.fCap = style.fCap;
        }
        fItems.push_back(std::move(item));
    }

    // Converts the art-set picture the reader gives for the name and adds
    // its items, placed by the transform, to this picture's.
    void PlacePiece(const std::string& name, const Affine& transform, const std::string& layer, int line) {
        // Also ends the recursion of a piece that places itself. A picture starting at depth 0 can
        // nest pieces four levels deep, and one starting at depth 1 three.
        if (fDepth >= kMaxPieceDepth) Refuse(line, "pieces placed inside pieces nest too deep");
        std::string svg;
        std::string why;
        // The reader may be an empty function, which would throw when called; then, as after a
        // failed read, the piece is refused.
        if (!fPieces || !fPieces(name, svg, why)) {
            Refuse(line, "the piece " + name + " cannot be read" + (why.empty() ? "" : ": " + why));
        }
        try {
            XmlReader reader(svg);
            const std::unique_ptr<XmlElement> root = reader.ReadDocument();
            // The piece has its own Converter and so its own id table: ids in the piece cannot
            // clash with those of the outer picture. The returned items own their data, so the
            // piece's text and tree may go away afterwards.
            Converter piece(*root, fPieces, fDepth + 1);
            for (Item& item : piece.ConvertAsPiece(transform, layer)) fItems.push_back(std::move(item));
        } catch (const Refusal& refusal) {
            Refuse(line, "the piece " + name + ": " + refusal.what());
        }
    }

    static constexpr int kMaxPieceDepth = 4;
    static inline const std::string kDefaultLayer = "Art";

    const XmlElement& fRoot;
    const SvgPieceReader& fPieces;
    int fDepth;
    // Points into the tree of fRoot, which is not changed during the conversion.
    std::map<std::string, const XmlElement*> fIds;
    std::vector<Item> fItems;
};

// --- Writing -----------------------------------------------------------------------

struct Bounds {
    // Starts inside out with infinite values, so the first Add sets all four sides.
    double fLeft = HUGE_VAL, fTop = HUGE_VAL, fRight = -HUGE_VAL, fBottom = -HUGE_VAL;

    // The margin is half the pen width; it widens the box on each side of the point.
    void Add(Pt p, double margin) {
        fLeft = std::min(fLeft, p.fX - margin);
        fRight = std::max(fRight, p.fX + margin);
        fTop = std::min(fTop, p.fY - margin);
        fBottom = std::max(fBottom, p.fY + margin);
    }
};

// The extremes of a cubic curve along one axis: its ends and the points
// where its derivative is zero.
void AddCurveExtremes(Pt p0, const Segment& s, double margin, Bounds& bounds) {
    const auto at = [&](double t) {
        const double u = 1 - t;
        return Pt{u * u * u * p0.fX + 3 * u * u * t * s.fControl1.fX + 3 * u * t * t * s.fControl2.fX + t * t * t * s.fEnd.fX,
                  u * u * u * p0.fY + 3 * u * u * t * s.fControl1.fY + 3 * u * t * t * s.fControl2.fY + t * t * t * s.fEnd.fY};
    };
    const auto roots = [&](double a0, double a1, double a2, double a3) {
        // Derivative / 3: (a1-a0)(1-t)^2 + 2(a2-a1)(1-t)t + (a3-a2)t^2.
        const double p = a1 - a0, q = a2 - a1, r = a3 - a2;
        // The derivative rearranged as a t^2 + b t + c. For the ordinates 0, 4, 4, 0 this gives a
        // = 0, b = -8, c = 4 and the root 0.5, where the curve reaches 3. The box therefore ends
        // at 3 and not at the control points' 4.
        const double a = p - 2 * q + r, b = 2 * (q - p), c = p;
        std::vector<double> ts;
        // With a close to zero the quadratic formula would divide by almost nothing, so the linear
        // equation is solved. If b vanishes too, the derivative is constant and there is no
        // extreme between the ends.
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12) ts.push_back(-c / b);
        } else {
            const double d = b * b - 4 * a * c;
            if (d >= 0) {
                ts.push_back((-b + std::sqrt(d)) / (2 * a));
                ts.push_back((-b - std::sqrt(d)) / (2 * a));
            }
        }
        return ts;
    };
    // The start is not added here: the caller has already added it as the figure's start or the
    // previous segment's end.
    bounds.Add(s.fEnd, margin);
    for (const double t : roots(p0.fX, s.fControl1.fX, s.fControl2.fX, s.fEnd.fX)) {
        // Roots outside the open interval lie on the curve's extension and would make the box too
        // large. The full point is added, which is harmless for the other axis because it is on
        // the curve.
        if (t > 0 && t < 1) bounds.Add(at(t), margin);
    }
    for (const double t : roots(p0.fY, s.fControl1.fY, s.fControl2.fY, s.fEnd.fY)) {
        if (t > 0 && t < 1) bounds.Add(at(t), margin);
    }
}

int32_t ArtSetRegion(Rgb colour) {
    // The number depends on the colour alone, so the same art-set colour gets the same region in
    // every drawing. Red 1, green 2, blue 3 gives the base plus 66051.
    return kArtSetRegionBase + (int32_t{colour.fRed} << 16 | int32_t{colour.fGreen} << 8 | int32_t{colour.fBlue});
}

// Rounds to the nearest art unit. The point must have passed WriteDrawing's range check, since an
// oversized value would not fit the 32-bit word.
ClipArtWriter::Point ArtPoint(Pt p) {
    return {static_cast<int32_t>(std::lround(p.fX)), static_cast<int32_t>(std::lround(p.fY))};
}

// Goes over the items twice. The first pass checks ranges, measures the art box and collects the
// colours, because the box and the colour layers stand ahead of the artwork in the stream. The
// second pass writes the layers. Nothing is written before all checks have passed.
void WriteDrawing(const std::vector<Item>& items, ClipArtWriter& writer) {
    // Transforms can throw points (control points too) and pen widths far
    // outside the view box, even to infinity: every one must stay well
    // within the range of an art unit word.
    constexpr double kLimit = 1e8;
    bool inRange = true;
    // A NaN fails both comparisons and so clears inRange. The bounds alone would not show it,
    // since std::min and std::max keep the old value when the new one is NaN.
    const auto check = [&](Pt p) { inRange = inRange && std::fabs(p.fX) < kLimit && std::fabs(p.fY) < kLimit; };
    Bounds bounds;
    bool painted = false;
    // Each colour with its region, in order of first use.
    std::vector<std::pair<Rgb, int32_t>> colours;
    int32_t ownRegions = 0;
    // The first use of a colour fixes its region, so a colour that own art used first keeps its
    // small number even if a piece uses it later. Own colours are numbered 1, 2, 3 and so on;
    // art-set colours do not use up a number.
    const auto remember = [&](Rgb colour, bool artSet) {
        for (const auto& known : colours) {
            if (known.first == colour) return;
        }
        colours.emplace_back(colour, artSet ? ArtSetRegion(colour) : 1 + ownRegions++);
    };
    for (const Item& item : items) {
        const double margin = item.fStroke ? item.fStrokeWidth / 2 : 0;
        inRange = inRange && margin < kLimit;
        for (const Figure& figure : item.fShape) {
            if (figure.fSegments.empty()) continue;
            painted = true;
            check(figure.fStart);
            bounds.Add(figure.fStart, margin);
            Pt from = figure.fStart;
            for (const Segment& segment : figure.fSegments) {
                check(segment.fEnd);
                if (segment.fCurve) {
                    check(segment.fControl1);
                    check(segment.fControl2);
                    AddCurveExtremes(from, segment, margin, bounds);
                } else {
                    bounds.Add(segment.fEnd, margin);
                }
                from = segment.fEnd;
            }
        }
        if (item.fFill) remember(*item.fFill, item.fArtSet);
        if (item.fStroke) remember(*item.fStroke, item.fArtSet);
    }
    // These two refusals concern the picture as a whole and so are thrown without a line number.
    if (!painted) throw Refusal("the picture paints nothing");
    if (!inRange || !(bounds.fLeft > -kLimit && bounds.fTop > -kLimit && bounds.fRight < kLimit &&
                      bounds.fBottom < kLimit)) {
        throw Refusal("the picture reaches too far outside its box");
    }
    // Rounded outwards, but not for the last bits of a rotation's sine and
    // cosine.
    constexpr double kSlack = 1e-6;
    // A left edge of 2.9999999999 becomes 3 instead of 2, and a right edge of 7.0000000001 becomes
    // 7 instead of 8; a real fraction such as 7.3 still widens the box to 8.
    writer.ArtBox({static_cast<int32_t>(std::floor(bounds.fLeft + kSlack)),
                   static_cast<int32_t>(std::floor(bounds.fTop + kSlack)),
                   static_cast<int32_t>(std::ceil(bounds.fRight - kSlack)),
                   static_cast<int32_t>(std::ceil(bounds.fBottom - kSlack))});
    for (const auto& [colour, region] : colours) writer.ColorLayer(colour, region, colour);
    // The layers in the order their first items come, each drawn on its own:
    // its paint settings are written afresh, since a drawing may switch the
    // layers before it off.
    std::vector<std::string> layers;
    // Items of a layer that comes back later are gathered under its first appearance: with the
    // order A, B, A both A items are written before B. Stacking across layers thus follows the
    // layers, and only within a layer the document.
    for (const Item& item : items) {
        if (std::find(layers.begin(), layers.end(), item.fLayer) == layers.end()) layers.push_back(item.fLayer);
    }
    for (const std::string& layer : layers) {
        writer.BeginLayer();
        writer.LayerName(layer);
        // Unset values differ from any setting, so the first item of the layer writes all it
        // needs. After that a setting is written only when it changes.
        std::optional<Rgb> fill;
        std::optional<Rgb> stroke;
        std::optional<int32_t> width, join, cap;
        for (const Item& item : items) {
            if (item.fLayer != layer) continue;
            if (item.fFill && fill != item.fFill) {
                fill = item.fFill;
                writer.FillColor(*fill);
            }
            if (item.fStroke) {
                if (stroke != item.fStroke) {
                    stroke = item.fStroke;
                    writer.StrokeColor(*stroke);
                }
                // A thin pen could round to 0; the minimum of 1 keeps it at one art unit.
                const auto artWidth = static_cast<int32_t>(std::max(1L, std::lround(item.fStrokeWidth)));
                if (width != artWidth) writer.LineWidth(*(width = artWidth));
                if (join != item.fJoin) writer.LineJoin(*(join = item.fJoin));
                if (cap != item.fCap) writer.LineCap(*(cap = item.fCap));
            }
            for (const Figure& figure : item.fShape) {
                // A lone move paints nothing.
                if (figure.fSegments.empty()) continue;
                writer.MoveTo(ArtPoint(figure.fStart));
                // Collects neighbouring segments of the same kind into one instruction. Two lines,
                // a curve and a line become a LineTo with 2 points, a CurveTo with 3 and a LineTo
                // with 1.
                std::vector<ClipArtWriter::Point> run;
                bool runIsCurve = false;
                const auto flush = [&]() {
                    if (run.empty()) return;
                    if (runIsCurve) writer.CurveTo(run);
                    else writer.LineTo(run);
                    run.clear();
                };
                for (const Segment& segment : figure.fSegments) {
                    // The flush must come before runIsCurve changes, because it chooses the
                    // instruction by the kind of the points already collected.
                    if (segment.fCurve != runIsCurve) flush();
                    runIsCurve = segment.fCurve;
                    if (segment.fCurve) {
                        run.push_back(ArtPoint(segment.fControl1));
                        run.push_back(ArtPoint(segment.fControl2));
                    }
                    run.push_back(ArtPoint(segment.fEnd));
                }
                // The last run has to be written before the close, or its segments would come
                // after it.
                flush();
                if (figure.fClosed) writer.ClosePath();
            }
            // All figures of an item are painted by one instruction, so that holes formed by
            // several figures take effect. The last branch may assume a stroke, as an item has at
            // least one paint.
            if (item.fFill && item.fStroke) writer.FillAndStroke();
            else if (item.fFill) writer.Fill();
            else writer.Stroke();
        }
        writer.EndLayer();
    }
    writer.End();
}

} // namespace

bool ConvertSvgToClipArt(std::string_view svg, ClipArtWriter& writer, std::string& error) {
    // With an empty piece reader a picture can still be converted, but any data-art group that is
    // drawn is refused.
    return ConvertSvgToClipArt(svg, SvgPieceReader(), writer, error);
}

bool ConvertSvgToClipArt(std::string_view svg, const SvgPieceReader& pieces, ClipArtWriter& writer,
                         std::string& error) {
    return ConvertSvgToClipArt(svg, pieces, SvgPictureKind::kOwnArt, writer, error);
}

bool ConvertSvgToClipArt(std::string_view svg, const SvgPieceReader& pieces, SvgPictureKind kind,
                         ClipArtWriter& writer, std::string& error) {
    try {
        XmlReader reader(svg);
        const std::unique_ptr<XmlElement> root = reader.ReadDocument();
        // A picture of the art set is converted as a piece of one.
        Converter converter(*root, pieces, kind == SvgPictureKind::kArtSet ? 1 : 0);
        const std::vector<Item> items = converter.Convert();
        // The drawing is built in a local writer, so on failure the caller's writer keeps its
        // previous content.
        ClipArtWriter drawing;
        WriteDrawing(items, drawing);
        // Writer calls do not throw; the first thing the writer refused is fetched here and
        // becomes the message.
        if (drawing.Failed()) {
            error = drawing.Failure();
            return false;
        }
        writer = std::move(drawing);
        return true;
    } catch (const Refusal& refusal) {
        // Only Refusal is caught; other exceptions, such as running out of memory, pass on to the
        // caller. On success error is left untouched.
        error = refusal.what();
        return false;
    }
}
