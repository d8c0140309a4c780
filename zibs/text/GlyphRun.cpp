/*
 * Turns styled text into filled glyph shapes, working in page units until the moment of drawing.
 * Layout has to come first: it walks the text with a cursor, makes one font per style run, and
 * stores the measurements and outline bytes of the characters in fCharacters together with the
 * line's totals. Draw then moves a pen along that table and hands each outlined character to
 * BuildGlyphPaths, which maps its cell to the device and has BuildGlyphPath replay the bytes as a
 * path. NativeOutline writes those bytes and BuildGlyphPath reads them, so the two must agree on
 * the layout given by the constants below.
 */
#include "zibs/text/GlyphRun.h"

#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace zibs {

namespace {

constexpr uint32_t kPolygonType = 24;
constexpr uint16_t kLineRecord = 1;
constexpr uint16_t kQuadraticRecord = 2;
constexpr size_t kContourHeaderSize = 16;
constexpr size_t kRecordHeaderSize = 4;
constexpr size_t kPointSize = 8;

// a x b / c rounded half away from zero; -1 when c is 0 (as the system's
// MulDiv answers).
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) {
        return -1;
    }
    const double exact = static_cast<double>(a) * b / c;
    const double rounded = std::round(exact);
    // Converting a double outside the int32_t range is undefined in C++, so the value is clamped
    // before the cast.
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The casts keep the bit pattern, so negative coordinates survive the round trip through GetFixed:
// -1.0 is 0xFFFF0000 and is stored as 00 00 FF FF.
void PutFixed(std::vector<uint8_t>& out, const plat::FixedPoint& p) {
    PutU32(out, static_cast<uint32_t>(p.x));
    PutU32(out, static_cast<uint32_t>(p.y));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t GetU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

FixedPair GetFixed(const uint8_t* p) {
    return FixedPair{static_cast<int32_t>(GetU32(p)), static_cast<int32_t>(GetU32(p + 4))};
}

plat::Point Mapped(const CentredBoxMapping& mapping, const FixedPair& point) {
    Pair out;
    mapping.ScaleFixedPoints(&out, &point, 1);
    return plat::Point{out.fX, out.fY};
}

// (a + 2 b) / 3 on 16.16 values, truncated as integer division does.
int32_t Third(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + 2 * int64_t{b}) / 3); }
// The sum is taken in 64 bits because two large 16.16 values can exceed 32 bits; an odd sum is cut
// towards zero, so Mid(1, 4) is 2.
int32_t Mid(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); }

} // namespace

bool IsBannerTextTooLong(int64_t width, int32_t unitsPerInch) {
    // A text of exactly the limit still passes: at 1440 units per inch the limit is 316800, and
    // only 316801 and up is too long. The 64-bit product cannot overflow.
    return width > int64_t{kBannerLimitInches} * unitsPerInch;
}

// --- the asset's side

int32_t GlyphRunAsset::TextSizeClassForLength(int32_t points) const {
    // The first match wins, so the item's values must ascend for this to be the smallest class
    // that fits. With values 10, 14, 18 and 24, a size of 15 gives class 2 and a size of 30 gives
    // 4. Class 4's own value is not looked at, and where the item is missing (values 0) a positive
    // size ends in class 4.
    for (int32_t sizeClass = 0; sizeClass < 4; ++sizeClass) {
        if (FaceItemValue(AssetKind(), sizeClass) >= points) {
            return sizeClass;
        }
    }
    return 4;
}

// --- fonts

int32_t GlyphRun::FontHeightForIndex(const GlyphRunAsset& asset, int32_t sizeClass) {
    // Worked in 64 bits and clamped on return: 36 points at 1440 units per inch make 36 x 1440 /
    // 72 = 720. A missing item gives height 0, which CreateRunFont raises to 1.
    const int64_t points = asset.FaceItemValue(kSizeClassItemKey, sizeClass);
    const int64_t height = points * asset.UnitsPerInch() / 72;
    return static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

std::unique_ptr<plat::Font> GlyphRun::CreateRunFont(const StyleInfoBase* style, const GlyphRunAsset& asset,
                                                    const CentredBoxMapping* screenMapping) {
    // A null style, or one of another kind, leaves information null; the font then gets size 0, no
    // face of its own, normal weight and no effects.
    const auto* information = dynamic_cast<const StyleInformation*>(style);
    int32_t size = information != nullptr ? information->Size() : 0;
    // The halving comes before the unscaling because the style's size is still in design screen
    // units here.
    if (asset.KindUsesDoubleScale()) {
        size /= 2;
    }
    if (screenMapping != nullptr) {
        size = screenMapping->UnscaleVertical(size);
    }
    // The exact size only selects a class, so all sizes within one class come out equally high.
    // Without a mapping, at 96 units per inch, size 24 is 18 points; if class 1 is the first with
    // a value of at least 18, say 20, the height becomes 20 x 96 / 72 = 26.
    const int32_t points = MulDiv(size, 72, asset.UnitsPerInch());
    const int32_t height = FontHeightForIndex(asset, asset.TextSizeClassForLength(points));

    plat::FontDescription description;
    if (information != nullptr && information->Face() != nullptr) {
        description.face = information->Face();
    }
    description.characterHeight = std::max(height, 1);
    description.weight = information != nullptr && information->Bold() ? plat::kFontWeightBold
                                                                          : plat::kFontWeightNormal;
    description.italic = information != nullptr && information->Italic();
    description.underline = information != nullptr && information->Underline();
    return std::make_unique<plat::Font>(description);
}

// --- layout

GlyphRun::GlyphRun() = default;
GlyphRun::~GlyphRun() = default;

bool GlyphRun::Layout(const TSMStyledText& text, bool withOutlines, const CentredBoxMapping* mapping,
                      const GlyphRunAsset& asset, int32_t flag) {
    (void)flag;
    // A second pass is refused because the total width and the largest ascent and descent
    // accumulate; they would be added on top of the first layout's values.
    if (fLaidOut) {
        return false;
    }
    fLaidOut = true;
    fAsset = &asset;
    fWithOutlines = withOutlines;
    // Declared at function level because mapping may point to it for the whole loop below.
    CentredBoxMapping screen;
    if (mapping == nullptr && asset.MapPaneToDesignScreen(screen)) {
        mapping = &screen;
    }

    // The table is sized up front. Should the cursor end early, the remaining entries keep their
    // zeros, and Draw passes over them without moving the pen.
    fCharacters.resize(static_cast<size_t>(text.CharacterCount()));
    std::unique_ptr<plat::Font> font;
    plat::TextMetrics metrics;
    StyleRunCursor cursor(&text);
    // Starts true so that the first character makes a font; afterwards NextChar sets it at a run
    // boundary, and font and metrics are shared by the whole run.
    bool newRun = true;
    for (size_t i = 0; i < fCharacters.size() && cursor.IsValid(); ++i) {
        if (newRun) {
            font = CreateRunFont(cursor.GetStyle(), asset, mapping);
            metrics = font->Metrics();
        }
        Character& c = fCharacters[i];
        const char* bytes = cursor.CurrentChar();
        c.byteCount = cursor.GetByteWidth();
        c.bytes[0] = bytes[0] == '\n' ? ' ' : bytes[0];
        c.bytes[1] = c.byteCount == 2 ? bytes[1] : '\0';
        c.ascent = metrics.ascent;
        c.descent = metrics.descent;
        c.overhang = metrics.overhang;
        c.maxCharWidth = metrics.maxCharWidth;
        fLargestAscent = std::max(fLargestAscent, metrics.ascent);
        fLargestDescent = std::max(fLargestDescent, metrics.descent);
        const auto* style = dynamic_cast<const StyleInformation*>(cursor.GetStyle());
        c.color = style != nullptr ? style->Color().ColorRef() : 0;
        const std::string_view character(c.bytes, static_cast<size_t>(c.byteCount));
        c.extent = Size(font->TextWidth(character), metrics.height);
        // Neighbours overlap by the overhang, so it is taken off for all but the last character:
        // three characters of width 10 and overhang 2 give 8 + 8 + 10 = 26. Draw advances its pen
        // by the same difference, so the two must change together.
        fTotalWidth += c.extent.fDx - (i + 1 < fCharacters.size() ? c.overhang : 0);

        // Tab, line feed and carriage return have no outline; a blank has
        // an empty one. A double-byte character's outline is fetched with
        // both its bytes.
        const uint8_t first = static_cast<uint8_t>(bytes[0]);
        // Tests the text's own byte, since c.bytes already holds a blank in place of a line feed.
        if (withOutlines && first != '\t' && first != '\n' && first != '\r') {
            plat::GlyphOutline outline;
            const std::string_view original(bytes, static_cast<size_t>(c.byteCount));
            // When no outline can be had, hasOutline stays 0, but the character keeps its width
            // and still moves the pen in Draw.
            if (font->Outline(original, outline)) {
                c.hasOutline = 1;
                c.outline = NativeOutline(outline);
            }
        }
        cursor.NextChar(&newRun);
    }
    // The two maxima may come from different characters: 20 above and 4 below next to 16 above and
    // 6 below gives a line of 26.
    fLineHeight = fLargestAscent + fLargestDescent;
    return true;
}

// --- drawing

void GlyphRun::Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping, Pair origin) const {
    if (fCharacters.empty() || fAsset == nullptr) {
        return;
    }
    // Alternate filling leaves areas enclosed by an even number of contours empty, which keeps the
    // hole in a letter such as "o" open.
    const plat::FillMode oldMode = dc.SetFillMode(plat::FillMode::kAlternate);
    const Box box = fAsset->AssetBox();
    // The pen runs on the baseline, not the top of the line; characters of different sizes share
    // it because the largest ascent is used for all.
    Pair pen(origin.fX, origin.fY + fLargestAscent);
    for (const Character& c : fCharacters) {
        // The right and bottom edges count as outside. Only the pen is tested, so a character that
        // starts inside is drawn even if it reaches past the edge, and a baseline outside the box
        // draws nothing.
        if (pen.fX < box.fLeft || pen.fX >= box.fRight || pen.fY < box.fTop || pen.fY >= box.fBottom) {
            break;
        }
        if (c.hasOutline != 0) {
            BuildGlyphPaths(dc, mapping, c, pen);
        }
        pen.fX += c.extent.fDx - c.overhang;
    }
    dc.SetFillMode(oldMode);
}

void GlyphRun::BuildGlyphPaths(plat::DrawContext& dc, const CentredBoxMapping& mapping, const Character& c,
                               Pair pen) const {
    // The cell has the height of the whole line, not of this character's font, to match the source
    // box set below.
    const Box page(pen.fX, pen.fY - fLargestAscent, pen.fX + c.extent.fDx, pen.fY + fLargestDescent);
    Box device;
    mapping.MapBoxesWide(&device, &page, 1);
    const plat::Box clip = dc.ClipBounds();
    // Ink can reach past the cell, so the font's widest character, scaled to the device, serves as
    // slack. With a clip from 0 to 800 and a margin of 30, a cell whose right edge is at -30 is
    // skipped and one at -29 is drawn.
    const int32_t margin = std::abs(mapping.ScaleHorizontal(c.maxCharWidth));
    if (device.fRight <= clip.left - margin || device.fLeft >= clip.right + margin) {
        return;
    }
    // Outline points have y pointing up from the baseline: the source box's
    // top is the ascent and its bottom minus the descent, which turns the
    // glyph upright; the glyph is scaled, never turned, with the page.
    CentredBoxMapping outlineMapping;
    // With ascent 20 and descent 5, y = 20 lands on the cell's top, the baseline y = 0 four fifths
    // of the way down, and y = -5 on its bottom.
    outlineMapping.SetSourceBox(Box(0, fLargestAscent, c.extent.fDx, -fLargestDescent));
    outlineMapping.SetDestinationBox(device);

    const plat::Brush oldBrush = dc.SetBrush(plat::Brush{plat::BrushKind::kSolid, c.color});
    plat::Pen nullPen;
    nullPen.kind = plat::PenKind::kNull;
    const plat::Pen oldPen = dc.SetPen(nullPen);
    // Each glyph gets a path of its own, so alternate filling counts crossings within one glyph
    // only and overlapping neighbours do not cut holes into each other.
    dc.BeginPath();
    BuildGlyphPath(dc, outlineMapping, c.outline.data(), c.outline.size());
    dc.EndPath();
    dc.FillPath();
    dc.SetPen(oldPen);
    dc.SetBrush(oldBrush);
}

// --- outline buffers

std::vector<uint8_t> GlyphRun::NativeOutline(const plat::GlyphOutline& outline) {
    std::vector<uint8_t> out;
    for (const plat::OutlineContour& contour : outline.contours) {
        const size_t start = out.size();
        PutU32(out, 0); // the size, filled in below
        PutU32(out, kPolygonType);
        PutFixed(out, contour.start);
        for (const plat::OutlineRecord& record : contour.records) {
            // A record counts its points in 16 bits; no glyph comes near
            // that, and a spline cannot be cut without changing its curve,
            // so a glyph with a longer record has no outline.
            if (record.points.size() > 65535) {
                // Contours already written are dropped too, so the glyph is either whole or empty.
                return {};
            }
            PutU16(out, record.kind == plat::OutlineRecord::Kind::kQuadratic ? kQuadraticRecord : kLineRecord);
            PutU16(out, static_cast<uint16_t>(record.points.size()));
            for (const plat::FixedPoint& point : record.points) {
                PutFixed(out, point);
            }
        }
        // Known only once the records are written: a contour with one line record of 3 points
        // takes 16 + 4 + 3 x 8 = 44 bytes. The reader uses this size to step to the next contour.
        const auto size = static_cast<uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i) {
            out[start + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        }
    }
    return out;
}

int32_t GlyphRun::BuildGlyphPath(plat::DrawContext& dc, const CentredBoxMapping& outlineMapping,
                                 const uint8_t* buffer, size_t size) {
    int32_t contours = 0;
    size_t at = 0;
    // at never exceeds size, since a contour is accepted only if it fits, so the unsigned
    // subtraction cannot wrap. An empty outline ends here with 0 contours.
    while (buffer != nullptr && size - at >= kContourHeaderSize) {
        const uint32_t contourSize = GetU32(buffer + at);
        // A size smaller than the header is refused as well; a size of 0 would otherwise keep the
        // loop at the same place for ever.
        if (contourSize < kContourHeaderSize || contourSize > size - at) {
            break;
        }
        const size_t end = at + contourSize;
        FixedPair current = GetFixed(buffer + at + 8);
        dc.MoveTo(Mapped(outlineMapping, current));
        size_t p = at + kContourHeaderSize;
        bool damaged = false;
        while (end - p >= kRecordHeaderSize) {
            const uint16_t type = GetU16(buffer + p);
            const size_t count = GetU16(buffer + p + 2);
            p += kRecordHeaderSize;
            // Checked before any point is read. The contour begun so far is still closed and
            // counted, then reading stops.
            if (count * kPointSize > end - p) {
                damaged = true;
                break;
            }
            const uint8_t* points = buffer + p;
            if (type == kLineRecord) {
                for (size_t k = 0; k < count; ++k) {
                    current = GetFixed(points + k * kPointSize);
                    dc.LineTo(Mapped(outlineMapping, current));
                }
            } else if (type == kQuadraticRecord) {
                // n points make n - 1 quadratic segments: segment k has the
                // control point P[k] and ends halfway to P[k + 1], the last
                // at P[n - 1]. Each is drawn as the cubic with controls
                // (current + 2 P[k]) / 3 and (end + 2 P[k]) / 3.
                for (size_t k = 0; k + 1 < count; ++k) {
                    const FixedPair control = GetFixed(points + k * kPointSize);
                    const FixedPair next = GetFixed(points + (k + 1) * kPointSize);
                    const FixedPair endPoint =
                        k + 2 == count ? next : FixedPair{Mid(control.fX, next.fX), Mid(control.fY, next.fY)};
                    // For x, starting at 0 with points 6, 12 and 18: the first segment ends at
                    // Mid(6, 12) = 9 with controls 4 and 7, the second ends at 18 with controls 11
                    // and 14. A record with fewer than two points draws nothing.
                    const plat::Point bezier[3] = {
                        Mapped(outlineMapping, FixedPair{Third(current.fX, control.fX), Third(current.fY, control.fY)}),
                        Mapped(outlineMapping,
                               FixedPair{Third(endPoint.fX, control.fX), Third(endPoint.fY, control.fY)}),
                        Mapped(outlineMapping, endPoint),
                    };
                    dc.PolyBezierTo(bezier, 3);
                    // Kept in unmapped 16.16 form, so the rounding of mapped points does not carry
                    // into the next segment.
                    current = endPoint;
                }
            }
            // Also steps over records of unknown type, whose points are taken to have the same
            // 8-byte size.
            p += count * kPointSize;
        }
        dc.CloseFigure();
        ++contours;
        if (damaged) {
            break;
        }
        at = end;
    }
    return contours;
}

} // namespace zibs
