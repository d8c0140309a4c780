/*
 * Answers text measuring, glyph placing and outline requests for a font through Qt's raw fonts,
 * working without a display if no Qt application exists yet. Construction only stores a cleaned
 * description; the first request that needs the face runs Ready, which must come before any use of
 * the font, its metrics or its slots. Strings go from the code page to code points, and Glyph
 * turns each into a slot, a glyph index and a whole-pixel advance, cached per character. Slot 0 is
 * the requested face and later slots are substitute faces, so a glyph index means something only
 * together with its slot.
 */
#include "platform/Font.h"

#include "platform/CodePage.h"
#include "platform/DrawingQt.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace plat {
namespace dq {

void EnsureGuiApplication() {
    // Serialises the test and the creation, so two threads asking for their first font can't both
    // construct an application.
    static std::mutex sLock;
    std::lock_guard<std::mutex> lock(sLock);
    // An application that already exists, such as a session's with real windows, is used as it is.
    if (QCoreApplication::instance() != nullptr) return;
    // Fonts and painting only: the offscreen platform needs no display. The
    // application stays for the rest of the process (Qt keeps it reachable).
    static int sArgc = 3;
    static char sName[] = "papercraft";
    static char sPlatformOption[] = "-platform";
    static char sPlatform[] = "offscreen";
    static char* sArgv[] = {sName, sPlatformOption, sPlatform, nullptr};
    // Qt keeps a reference to the argument count and uses the argument array for as long as the
    // application lives, hence the static storage of everything passed here.
    new QGuiApplication(sArgc, sArgv);
}

std::u32string CodePoints(std::string_view text) {
    if (text.empty()) return {};
    const std::string utf8 = ToUtf8(text);
    // UCS-4 gives one element per character even outside the basic plane, where UTF-16 would give
    // two surrogates and so two glyph lookups.
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    std::u32string result;
    result.reserve(static_cast<size_t>(ucs4.size()));
    for (uint c : ucs4) result.push_back(static_cast<char32_t>(c));
    return result;
}

} // namespace dq

namespace {

int32_t WholeAdvance(const QRawFont& font, uint32_t glyph) {
    const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{glyph});
    // Rounds to the nearest whole pixel, so 7.4 becomes 7 and 7.5 becomes 8; a face that returns
    // no advance counts as 0.
    return advances.isEmpty() ? 0 : static_cast<int32_t>(std::lround(advances.front().x()));
}

FixedPoint ToFixed(const QPointF& p) {
    // Outlines point up; Qt's glyph paths point down.
    return FixedPoint{static_cast<int32_t>(std::lround(p.x() * 65536.0)),
                      static_cast<int32_t>(std::lround(-p.y() * 65536.0))};
}

// One unit is 1/65536 of a pixel; this slack absorbs the rounding in ToFixed and the integer
// halving of a midpoint.
bool Near(const FixedPoint& a, const FixedPoint& b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

// Turns Qt's glyph path (lines and cubic curves, the cubics being TrueType's
// quadratic curves raised in degree) back into contours of line and
// quadratic records. A cubic that is not a raised quadratic (a CFF face) gets
// the quadratic through the mean of its two control-point estimates.
void PathToOutline(const QPainterPath& path, GlyphOutline& outline) {
    OutlineContour* contour = nullptr;
    QPointF current;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            outline.contours.push_back(OutlineContour{ToFixed(e), {}});
            // Taken anew after each push_back, because growing the vector may move the contours
            // and leave the old pointer dangling.
            contour = &outline.contours.back();
            current = e;
        } else if (contour == nullptr) {
            continue;
        } else if (e.type == QPainterPath::LineToElement) {
            // Successive lines share one record; a curve in between ends it.
            if (contour->records.empty() || contour->records.back().kind != OutlineRecord::Kind::kLine)
                contour->records.push_back(OutlineRecord{OutlineRecord::Kind::kLine, {}});
            contour->records.back().points.push_back(ToFixed(e));
            current = e;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPointF c1 = path.elementAt(i);
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF end = path.elementAt(i + 2);
            // A cubic takes three path elements: two are skipped here and the third by the loop's
            // own increment.
            i += 2;
            // Raising a quadratic puts the first cubic control at (start + 2q) / 3, so q is (3 *
            // c1 - start) / 2, and likewise from the end. With start 0, q 6 and end 12 the cubic
            // controls are 4 and 8, and both estimates give 6 again.
            const QPointF q1 = (3.0 * c1 - current) / 2.0;
            const QPointF q2 = (3.0 * c2 - end) / 2.0;
            const FixedPoint control = ToFixed((q1 + q2) / 2.0);
            const FixedPoint endPoint = ToFixed(end);
            OutlineRecord* last = contour->records.empty() ? nullptr : &contour->records.back();
            // Consecutive segments whose joint is the midpoint of their
            // control points form one record, as the face stores them.
            if (last != nullptr && last->kind == OutlineRecord::Kind::kQuadratic && last->points.size() >= 2) {
                const FixedPoint previousControl = last->points[last->points.size() - 2];
                const FixedPoint joint = last->points.back();
                // Summed in 64 bits, since two large 32-bit coordinates could overflow before the
                // halving.
                const FixedPoint middle{
                    static_cast<int32_t>((static_cast<int64_t>(previousControl.x) + control.x) / 2),
                    static_cast<int32_t>((static_cast<int64_t>(previousControl.y) + control.y) / 2)};
                if (Near(joint, middle)) {
                    // The joint is implied by its neighbours, so the new control replaces it. A
                    // record with control 10 and end 15, followed by control 20 and end 24,
                    // becomes 10, 20, 24; the last point of a record is thus its only stored
                    // on-curve point.
                    last->points.back() = control;
                    last->points.push_back(endPoint);
                    current = end;
                    continue;
                }
            }
            contour->records.push_back(OutlineRecord{OutlineRecord::Kind::kQuadratic, {control, endPoint}});
            current = end;
        }
    }
    // Contours close by themselves: a last line back to the start is dropped.
    for (OutlineContour& c : outline.contours) {
        if (c.records.empty() || c.records.back().kind != OutlineRecord::Kind::kLine) continue;
        std::vector<FixedPoint>& points = c.records.back().points;
        if (!points.empty() && points.back() == c.start) points.pop_back();
        // If the closing line was the record's only point, the record goes too, so no empty record
        // is left.
        if (points.empty()) c.records.pop_back();
    }
}

FontDescription Normalised(const FontDescription& description) {
    FontDescription d = description;
    if (d.characterHeight < 1) d.characterHeight = kDefaultCharacterHeight;
    if (d.characterHeight > 0x7FFF) d.characterHeight = 0x7FFF;
    // Zero means unspecified and must be replaced before the clamp, which would otherwise make it
    // 1, the thinnest weight.
    if (d.weight == 0) d.weight = kFontWeightNormal;
    d.weight = std::clamp(d.weight, 1, 1000);
    // Tenths of a degree within one turn; the sign is kept, so 3700 becomes 100 and -3700 becomes
    // -100.
    d.escapement %= 3600;
    return d;
}

} // namespace

void Font::Impl::Ready() {
    if (fReady) return;
    fReady = true;
    dq::EnsureGuiApplication();
    const std::string face = ToUtf8(fDescription.face);
    fFont = QFont(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
    fFont.setPixelSize(fDescription.characterHeight);
    fFont.setWeight(static_cast<QFont::Weight>(fDescription.weight));
    fFont.setItalic(fDescription.italic);
    // Text is placed glyph by glyph at whole-pixel advances: no kerning; the
    // underline is drawn with the glyphs.
    fFont.setKerning(false);
    fFont.setStyleStrategy(QFont::NoSubpixelAntialias);
    // Becomes slot 0, which Glyph relies on as the primary face.
    fSlots.push_back(QRawFont::fromFont(fFont));

    const QFontMetrics metrics(fFont);
    fMetrics.ascent = metrics.ascent();
    fMetrics.descent = metrics.descent();
    fMetrics.height = fMetrics.ascent + fMetrics.descent;
    // The part of the line height beyond the requested size: ascent 15 and descent 4 at size 16
    // give 3, and a face shorter than its size gives 0.
    fMetrics.internalLeading = std::max(0, fMetrics.height - fDescription.characterHeight);
    fMetrics.externalLeading = std::max(0, metrics.leading());
    fMetrics.averageCharWidth = metrics.averageCharWidth();
    fMetrics.maxCharWidth = metrics.maxWidth();
    fMetrics.overhang = 0;
}

// Tries the primary face, then a substitute, then glyph 0 of the primary. The outcome is cached
// whichever way it ends, so a character without a glyph is searched for only once.
const dq::GlyphInfo& Font::Impl::Glyph(char32_t c) {
    Ready();
    const auto known = fGlyphs.find(c);
    if (known != fGlyphs.end()) return known->second;

    dq::GlyphInfo info;
    const QRawFont& primary = fSlots.front();
    const QString text = QString::fromUcs4(&c, 1);
    bool found = false;
    if (primary.isValid() && primary.supportsCharacter(static_cast<uint>(c))) {
        const QList<quint32> glyphs = primary.glyphIndexesForString(text);
        // Glyph index 0 is the face's missing-glyph shape, so it counts as not found.
        if (!glyphs.isEmpty() && glyphs.front() != 0) {
            info = dq::GlyphInfo{0, glyphs.front(), WholeAdvance(primary, glyphs.front())};
            found = true;
        }
    }
    // Control characters skip the substitute search and go straight to glyph 0.
    if (!found && c >= 0x20 && c != 0x7F) {
        // Another installed face that has the character, as the system's
        // font configuration orders them.
        QTextLayout layout(text, fFont);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (!runs.isEmpty() && !runs.front().glyphIndexes().isEmpty() && runs.front().glyphIndexes().front() != 0) {
            const QRawFont raw = runs.front().rawFont();
            const uint32_t glyph = runs.front().glyphIndexes().front();
            int32_t slot = -1;
            // Reuses the slot of a face met before. Slots are only appended here, so the numbers
            // held in cached glyphs stay valid.
            for (size_t i = 0; i < fSlots.size(); ++i)
                if (fSlots[i] == raw) slot = static_cast<int32_t>(i);
            if (slot < 0) {
                fSlots.push_back(raw);
                slot = static_cast<int32_t>(fSlots.size() - 1);
            }
            info = dq::GlyphInfo{slot, glyph, WholeAdvance(raw, glyph)};
            found = true;
        }
    }
    if (!found) info = dq::GlyphInfo{0, 0, primary.isValid() ? WholeAdvance(primary, 0) : 0};
    return fGlyphs.emplace(c, info).first->second;
}

// Each glyph is placed at the sum of the advances before it: advances 7, 5 and 8 give positions 0,
// 7 and 12 and a returned width of 20. With a null list it only measures; otherwise it appends to
// what the list holds.
int32_t Font::Impl::Layout(std::string_view text, std::vector<dq::PlacedGlyph>* placed) {
    int32_t x = 0;
    for (char32_t c : dq::CodePoints(text)) {
        const dq::GlyphInfo& g = Glyph(c);
        if (placed != nullptr) placed->push_back(dq::PlacedGlyph{g.slot, g.glyph, x});
        x += g.advance;
    }
    return x;
}

Font::Font(const FontDescription& description) : fImpl(std::make_unique<Impl>()) {
    fImpl->fDescription = Normalised(description);
}

Font::~Font() = default;

const FontDescription& Font::Description() const { return fImpl->fDescription; }

std::string Font::ResolvedFace() const {
    fImpl->Ready();
    // The family Qt actually matched, which may differ from the requested face when that one isn't
    // installed.
    return FromUtf8(QFontInfo(fImpl->fFont).family().toStdString());
}

TextMetrics Font::Metrics() const {
    fImpl->Ready();
    return fImpl->fMetrics;
}

int32_t Font::TextWidth(std::string_view text) const {
    if (text.empty()) return 0;
    return fImpl->Layout(text, nullptr);
}

bool Font::CharWidths(uint32_t first, uint32_t last, int32_t* widths) const {
    // The limit of 255 keeps each code within one byte. The caller's array needs last - first + 1
    // entries and stays untouched on refusal.
    if (widths == nullptr || first > last || last > 255) return false;
    for (uint32_t code = first; code <= last; ++code) {
        const char byte = static_cast<char>(code);
        const std::u32string points = dq::CodePoints(std::string_view(&byte, 1));
        widths[code - first] = points.empty() ? 0 : fImpl->Glyph(points.front()).advance;
    }
    return true;
}

bool Font::CharAbcWidths(std::string_view character, AbcWidths& widths) const {
    // Only the first character of the string is measured; text that yields no code point returns
    // false and leaves the widths alone.
    const std::u32string points = dq::CodePoints(character.substr(0, CharNext(character, 0)));
    if (points.empty()) return false;
    const dq::GlyphInfo& g = fImpl->Glyph(points.front());
    const QRectF ink = fImpl->fSlots[static_cast<size_t>(g.slot)].boundingRect(g.glyph);
    // A glyph without ink, such as a space, puts its whole advance into the third width.
    if (ink.width() <= 0.0) {
        widths = AbcWidths{0, 0, g.advance};
        return true;
    }
    // Rounding outwards keeps all the ink inside b, and the three widths still add up to the
    // advance. Ink from 1.2 to 6.4 with advance 8 gives 1, 6 and 1; ink reaching past the advance
    // makes c negative.
    const int32_t left = static_cast<int32_t>(std::floor(ink.left()));
    const int32_t right = static_cast<int32_t>(std::ceil(ink.right()));
    widths.a = left;
    widths.b = right - left;
    widths.c = g.advance - right;
    return true;
}

bool Font::Outline(std::string_view character, GlyphOutline& outline) const {
    const std::u32string points = dq::CodePoints(character.substr(0, CharNext(character, 0)));
    if (points.empty()) return false;
    const dq::GlyphInfo& g = fImpl->Glyph(points.front());
    // Cleared first because PathToOutline appends contours. A blank glyph therefore succeeds with
    // an advance and no contours.
    outline = GlyphOutline{};
    outline.advance = g.advance;
    PathToOutline(fImpl->fSlots[static_cast<size_t>(g.slot)].pathForGlyph(g.glyph), outline);
    return true;
}

} // namespace plat
