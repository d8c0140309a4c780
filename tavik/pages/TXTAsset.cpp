/*
 * Holds a styled text with its wrapped lines, and measures, draws, stores and reads it. Runs count
 * the text's characters and lines hold offsets into it, so the three must fit together; new text
 * and runs do not touch the lines, which makes SetLineList the step that follows. Both drawing
 * methods need text and lines and meet in DrawLinesInto, which chooses between glyph outlines and
 * the wrapped line drawer. Write and Read share one order of nested chunks: lines if there are
 * some, text, runs, then the base asset.
 */
#include "tavik/pages/TXTAsset.h"

#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/WrappedLineDrawer.h"
#include "tavik/text/DesignSceneTextSize.h"
#include "tavik/text/FontList.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/text/GlyphRun.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include "engine/UUChunkStream.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace tavik {

namespace {

constexpr int32_t kTXTAssetCode = zibs::kTXTAssetCode;
constexpr int32_t kTextChunk = 8;
constexpr int32_t kLinesChunk = 9;
constexpr int32_t kRunsChunk = 10;
// One stored line is two longs and four shorts, 16 bytes. Read divides by this to limit the line
// count, so it must change together with the record that Write produces.
constexpr int32_t kLineBytes = 4 + 4 + 4 * 2;

// The bytes left in the header of the chunk being read.
int64_t HeaderRoom(const UUChunkReader& chunk) {
    // The result turns negative once the stream has passed the header's end, which is how Read
    // notices a run list that ran over. For a start of 100 and a header length of 40 it is 10 at
    // position 130 and -5 at 145.
    UURandomAccessStream* stream = chunk.Stream();
    return stream != nullptr ? int64_t{chunk.Start()} + chunk.HeaderLength() - stream->Tell() : 0;
}

int32_t ClampedLength(size_t length) { return static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)); }

// Boxes that do not meet give a reversed box, not a zero one: 0 to 10 against 20 to 30 yields left
// 20 and right 10. IsEmptyBox accounts for that by testing with <=.
zibs::Box Intersection(const zibs::Box& a, const zibs::Box& b) {
    return zibs::Box(std::max(a.fLeft, b.fLeft), std::max(a.fTop, b.fTop), std::min(a.fRight, b.fRight),
                     std::min(a.fBottom, b.fBottom));
}

bool IsEmptyBox(const zibs::Box& box) { return box.fRight <= box.fLeft || box.fBottom <= box.fTop; }

// What a glyph run asks of a text asset. The letters keep the size the
// design screen laid them out at: a run's font height (text-box units) in
// page units, by the smaller of the text box's two scales onto the asset's
// box, so that a line is no wider than laid out. A glyph run reads a
// style's size as points and takes the height of the size class those
// points fall in; here the classes are the point sizes of the runs met, in
// the order met.
class GlyphRunSource final : public zibs::GlyphRunAsset {
public:
    explicit GlyphRunSource(const TXTAsset& asset) : fAsset(asset) {}
    zibs::Box AssetBox() const override { return fAsset.Box(); }
    int32_t AssetKind() const override { return fAsset.Role(); }
    int32_t ProjectKind() const override { return PageQueries().ProjectKind(fAsset); }
    int32_t UnitsPerInch() const override { return PageQueries().UnitsPerInch(fAsset); }
    int32_t FaceItemValue(int32_t key, int32_t index) const override {
        const bool known = key == zibs::GlyphRun::kSizeClassItemKey && index >= 0 &&
                           static_cast<size_t>(index) < fPoints.size();
        return known ? fPoints[static_cast<size_t>(index)] : 0;
    }
    // The sizes given are already the page's: nothing is halved, and the
    // letters are not mapped onto a design screen.
    bool KindUsesDoubleScale() const override { return false; }
    bool MapPaneToDesignScreen(zibs::CentredBoxMapping&) const override { return false; }
    // Points that StyleSize has not met fall into class 0, so a run's style must be made with this
    // source before the run is laid out.
    int32_t TextSizeClassForLength(int32_t points) const override {
        const auto found = std::find(fPoints.begin(), fPoints.end(), points);
        return found != fPoints.end() ? static_cast<int32_t>(found - fPoints.begin()) : 0;
    }

    // The style size (as a glyph run reads it) of a height in page units,
    // whose points become a class.
    int32_t StyleSize(int32_t pageUnits) {
        // Without a resolution or a positive height the style size is 0 and no class is added.
        const int32_t unitsPerInch = UnitsPerInch();
        if (unitsPerInch <= 0 || pageUnits <= 0) return 0;
        // Rounded as the glyph run turns sizes into points.
        const auto points = static_cast<int32_t>(std::lround(static_cast<double>(pageUnits) * 72 / unitsPerInch));
        // A size's position in the list is its class number. Entries are only appended, so the
        // numbers given for earlier lines stay valid.
        if (std::find(fPoints.begin(), fPoints.end(), points) == fPoints.end()) fPoints.push_back(points);
        // The page units themselves are returned, not the points or the class, because the glyph
        // run does that conversion again. The limit keeps the value intact when GlyphStyle narrows
        // it to 16 bits.
        return std::min<int32_t>(pageUnits, INT16_MAX);
    }

private:
    const TXTAsset& fAsset;
    std::vector<int32_t> fPoints;
};

// The glyph run's style of a run: its face, effects, colour and laid-out
// size.
zibs::StyleInformation GlyphStyle(const StyleRun& run, const TXTAsset& asset, GlyphRunSource& source,
                                  int32_t colourMode, const MMColorEntry* colors) {
    const zibs::FontDescription font = WrappedLineDrawer::RunDescription(run);
    const plat::ColourValue colour = WrappedLineDrawer::TextColour(colourMode, run.style.color, colors);
    // A run may have no font; its height is then 0.
    const int32_t height = run.style.font != nullptr ? run.style.font->PlatformFont().Description().characterHeight : 0;
    // The face is a fixed array that may be filled to its last byte without a zero, hence the
    // bounded length.
    const std::string face(font.face, strnlen(font.face, sizeof font.face));
    // The colour value has red in its lowest byte: 0x332211 gives red 0x11, green 0x22 and blue
    // 0x33. The size is the smaller of two mappings: with a text box of 100 by 100 on an asset box
    // of 200 by 150, a height of 20 maps to 30 vertically and 40 horizontally, and 30 is taken.
    return zibs::StyleInformation(
        MMColor::MMColorFromRGB(static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                static_cast<uint8_t>(colour >> 16)),
        face.c_str(),
        static_cast<int16_t>(source.StyleSize(std::min(asset.PointSizeToPage(height), asset.LengthToPage(height)))),
        zibs::StyleInformation::kLeft, font.underline != 0, font.italic != 0, font.bold != 0);
}

} // namespace

TXTAsset::TXTAsset(int32_t role) : Asset(kTXTAssetClass, role, kTXTAssetType) { MakeDefaultRun(); }

TXTAsset::~TXTAsset() { FreeRuns(fRuns); }

void TXTAsset::Register() { BasePacket::RegisterMaker(kTXTAssetCode, &TXTAsset::Make); }

std::unique_ptr<BasePacket> TXTAsset::Make() { return std::make_unique<TXTAsset>(kNoRole); }

void TXTAsset::MakeDefaultRun() {
    FreeRuns(fRuns);
    fRuns = nullptr;
    MMSystemFont* font = nullptr;
    if (FontList* list = FontList::ApplicationList()) {
        zibs::FontDescription description;
        description.SetFace(list->DefaultFace());
        description.sizeClass = kDefaultSizeNumber;
        const int32_t size = DesignSceneTextSize::Convert(kDefaultSizeNumber, Role());
        // The font stays null without a font list or when the converted size does not fit a
        // positive 16-bit value. The default run is made all the same, with its colour and
        // justification.
        if (size > 0 && size <= INT16_MAX) font = list->FindOrCreate(static_cast<int16_t>(size), description);
    }
    RunStyle style;
    InitRunStyle(style, font, kDefaultColor, kJustifyCentre);
    fRuns = NewRun(style, 0);
}

// --- Content ----------------------------------------------------------------------------------

bool TXTAsset::Reset() {
    // Only text and runs go; the text box and the lines stay. fRuns must become null here, since
    // the destructor and MakeDefaultRun free whatever it points to.
    fText.reset();
    FreeRuns(fRuns);
    fRuns = nullptr;
    return true;
}

// Neither argument may point into this asset's own text or runs, because Reset frees those before
// anything is copied. Null text leaves the asset without text, while an empty string is stored as
// one. The caller keeps its run list.
void TXTAsset::SetTextAndRuns(const char* text, const StyleRun* runs) {
    Reset();
    if (text != nullptr) {
        const size_t length = std::strlen(text);
        fText.reset(new (std::nothrow) char[length + 1]);
        if (fText != nullptr) std::memcpy(fText.get(), text, length + 1);
    }
    fRuns = runs != nullptr ? CopyRuns(runs) : nullptr;
}

// The returned list is a copy that the caller has to free with FreeRuns. Missing text and empty
// text both arrive as an empty buffer.
StyleRun* TXTAsset::TextAndRuns(std::string& buffer) const {
    buffer = fText != nullptr ? fText.get() : "";
    return fRuns != nullptr ? CopyRuns(fRuns) : nullptr;
}

// Takes the lines over and drops the former ones. Null is allowed and makes the asset draw
// nothing.
void TXTAsset::SetLineList(std::unique_ptr<std::vector<WrappedLine>> lines) { fLines = std::move(lines); }

void TXTAsset::SetTextBox(const zibs::Box& box) { fTextBox = box; }

// Maps a square from the text box to the asset's box and takes its height, so this is the vertical
// scale, and LengthToPage the horizontal one. As the aspect is not kept, the two can differ: a
// text box of 400 by 200 on a box of 800 by 300 turns 20 into 30 here and into 40 there.
int32_t TXTAsset::PointSizeToPage(int32_t size) const {
    const bool keepAspect = false;
    const zibs::BoxFitter fitter(fTextBox, Box(), keepAspect);
    return fitter.Fit(zibs::Box(0, 0, size, size)).Height();
}

int32_t TXTAsset::LengthToPage(int32_t length) const {
    const bool keepAspect = false;
    const zibs::BoxFitter fitter(fTextBox, Box(), keepAspect);
    return fitter.Fit(zibs::Box(0, 0, length, length)).Width();
}

zibs::Size TXTAsset::TextExtent() const {
    if (fText == nullptr || fText[0] == '\0') return zibs::Size(0, 0);
    // One line at the page's sizes: the sum of the characters' advances and
    // the tallest font's height.
    const PageAssetQueries& queries = PageQueries();
    const int32_t unitsPerInch = queries.UnitsPerInch(*this);
    int64_t width = 0;
    int32_t height = 0;
    int64_t start = 0;
    const auto length = static_cast<int64_t>(std::strlen(fText.get()));
    for (const StyleRun* run = fRuns; run != nullptr && start < length; run = run->next) {
        // The last run is cut to the characters left: with ten characters and runs of 6 and 8, the
        // counts are 6 and 4.
        const int64_t count = std::min<int64_t>(run->count, length - start);
        const zibs::FontDescription description = WrappedLineDrawer::RunDescription(*run);
        // A size of 12 points at 300 units per inch is 12 * 300 / 72 = 50 units. The product is
        // formed in 64 bits so that it cannot overflow before the range test below.
        const int64_t size =
            int64_t{queries.TextSize(*this, Role(), description.sizeClass)} * unitsPerInch / 72;
        if (size > 0 && size <= INT16_MAX && count > 0) {
            plat::FontDescription wanted;
            wanted.face.assign(description.face, strnlen(description.face, sizeof description.face));
            wanted.characterHeight = static_cast<int32_t>(size);
            wanted.weight = description.bold != 0 ? plat::kFontWeightBold : plat::kFontWeightNormal;
            wanted.italic = description.italic != 0;
            wanted.underline = description.underline != 0;
            const plat::Font font(wanted);
            width += font.TextWidth(std::string_view(fText.get() + start, static_cast<size_t>(count)));
            height = std::max(height, font.Metrics().height);
        }
        // Advanced even when the run was not measured, so that later runs still start at their own
        // characters.
        start += run->count;
    }
    return zibs::Size(static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), height);
}

// --- Drawing ----------------------------------------------------------------------------------

void TXTAsset::DrawLinesInto(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, const zibs::Box& box,
                             int32_t colourMode, const MMColorEntry* colors) const {
    if (PageQueries().ProjectKind(*this) == kGlyphOutlineKind) {
        DrawGlyphOutlines(dc, mapping, colourMode, colors);
        return;
    }
    WrappedLineDrawer drawer(fText.get(), fRuns, fLines.get(), *this, colors);
    drawer.DrawLines(dc, mapping, box, colourMode);
}

void TXTAsset::DrawGlyphOutlines(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, int32_t colourMode,
                                 const MMColorEntry* colors) const {
    if (fText == nullptr || fLines == nullptr) return;
    // One source serves all lines, so equal sizes on different lines share a class.
    GlyphRunSource source(*this);
    const zibs::Box box = Box();
    const auto textLength = static_cast<int32_t>(std::strlen(fText.get()));
    int64_t lineTop = 0; // text-box units
    for (const WrappedLine& line : *fLines) {
        const int32_t top = box.fTop + PointSizeToPage(static_cast<int32_t>(std::min<int64_t>(lineTop, INT32_MAX)));
        // Added before the line can be skipped below, so that an empty line still takes its
        // height.
        lineTop += line.height;
        // Only characters that exist; line feeds and the blanks before them
        // take no room on the line.
        const int32_t first = std::max(line.start, 0);
        // Lines and text are set separately, so a line's end is held to the text's real length
        // before characters are read.
        int32_t end = std::min(line.end, textLength);
        while (end > first && (fText[end - 1] == '\n' || fText[end - 1] == ' ')) --end;
        if (end <= first) continue;

        // The line's characters with their runs' styles.
        std::unique_ptr<zibs::TSMStyledText> styled;
        const StyleRun* firstRun = nullptr;
        int32_t runStart = 0;
        for (const StyleRun* run = fRuns; run != nullptr && runStart < end; run = run->next) {
            // The part of the run that lies on this line. For a line from 5 to 12 and runs of 8
            // and 10 characters, the pieces are 5 to 8 and 8 to 12.
            const int32_t from = std::max(first, runStart);
            const int32_t to = std::min(end, runStart + run->count);
            runStart += run->count;
            if (from >= to) continue;
            // The first run with characters on the line decides the justification of the whole
            // line.
            if (firstRun == nullptr) firstRun = run;
            const std::string piece(fText.get() + from, static_cast<size_t>(to - from));
            const zibs::StyleInformation style = GlyphStyle(*run, *this, source, colourMode, colors);
            if (styled == nullptr) {
                // Room for all the line's characters and one more, since the pieces of later runs
                // are appended to this same text.
                const auto capacity = static_cast<uint32_t>(end - first + 1);
                styled = zibs::TSMStyledText::Create(piece.c_str(), &style, capacity, 0, capacity);
                if (styled == nullptr) break;
            } else if (!styled->InsertText(styled->CharacterCount(), piece.c_str(), style)) {
                break;
            }
        }
        // When the styled text could not be created the line is left out; when a later piece could
        // not be inserted, the pieces gathered so far are still drawn.
        if (styled == nullptr || firstRun == nullptr) continue;

        zibs::GlyphRun glyphs;
        glyphs.Layout(*styled, true, nullptr, source, 0);
        int32_t left = box.fLeft;
        // Placed by the width of the glyphs as laid out, not by the stored line width. In a box
        // 200 wide a line of 120 starts 40 from the left; a line wider than the box gets a
        // negative offset and sticks out on both sides alike.
        if (firstRun->style.justification == kJustifyCentre) left += (box.Width() - glyphs.TotalWidth()) / 2;
        if (firstRun->style.justification == kJustifyRight) left = box.fRight - glyphs.TotalWidth();
        glyphs.Draw(dc, mapping, zibs::Pair(left, top));
    }
}

bool TXTAsset::DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool) {
    if (fText == nullptr || fLines == nullptr) return true;
    const zibs::Box mapped = MapBox(mapping, Box());
    const MMShortBox clip = artist.ClipBox();
    // Tested before the enlarged picture is made, so that text wholly outside the clip costs
    // little.
    if (IsEmptyBox(Intersection(mapped, zibs::Box(clip.left, clip.top, clip.right, clip.bottom)))) return true;

    // Three times larger, with a margin for the strokes that reach out of
    // the box.
    zibs::CentredBoxMapping large;
    // The same mapping with only its destination enlarged; source box and angle are kept, so the
    // text is placed and turned as in the original mapping.
    large.SetSourceBox(mapping.SourceBox());
    const zibs::Box& destination = mapping.DestinationBox();
    large.SetDestinationBox(zibs::Box(destination.fLeft * kDrawScale, destination.fTop * kDrawScale,
                                      destination.fRight * kDrawScale, destination.fBottom * kDrawScale));
    large.SetAngle(mapping.Angle());
    const zibs::Box largeBox = MapBox(large, Box());
    const int32_t margin = kDrawMargin * kDrawScale;
    // The sizes are added in 64 bits and checked against the 16-bit limit before they are narrowed
    // for the artist.
    const int64_t width = int64_t{largeBox.Width()} + 2 * margin;
    const int64_t height = int64_t{largeBox.Height()} + 2 * margin;
    const MMColorEntry* colors = artist.Colors();
    std::unique_ptr<MMArtist> picture =
        width <= INT16_MAX && height <= INT16_MAX
            ? MakePageArtist(static_cast<int32_t>(width), static_cast<int32_t>(height), colors, 0)
            : nullptr;
    // Text too large for such a picture, or one that could not be made, is left out and still
    // reported as drawn.
    if (picture == nullptr) return true;
    if (plat::DrawContext* dc = picture->GetDC()) {
        // The picture's top-left is the large box's top-left less the margin.
        const plat::Point origin = dc->SetOrigin(plat::Point{largeBox.fLeft - margin, largeBox.fTop - margin});
        // The application's colours come first; the artist's own serve only when there are none.
        const MMColorEntry* table = ApplicationColors();
        DrawLinesInto(*dc, large, largeBox, 1, table != nullptr ? table : colors);
        dc->SetOrigin(origin);
    }
    picture->ReleaseDC();
    // The margin of kDrawMargin * kDrawScale in the large picture shrinks to kDrawMargin here, so
    // the reduced picture starts that much above and left of the mapped box.
    ReducePicture(*picture, artist,
                  MMShortPoint{ClampToShort(mapped.fLeft - kDrawMargin), ClampToShort(mapped.fTop - kDrawMargin)},
                  kDrawScale);
    return true;
}

bool TXTAsset::Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    if (fText == nullptr || fLines == nullptr) return true;
    // The clipped box only decides whether to draw at all. The lines are given the unclipped box,
    // so their places do not depend on the clip.
    const zibs::Box box = zibs::ClipBoxToDC(dc, MapBox(mapping, Box()));
    if (IsEmptyBox(box)) return true;
    DrawLinesInto(dc, mapping, MapBox(mapping, Box()), 0, ApplicationColors());
    return true;
}

bool TXTAsset::DrawFitted(MMArtist& artist) {
    const zibs::CentredBoxMapping mapping = FittedMapping(*this, artist);
    return DrawToArtist(artist, mapping, false);
}

// --- Packets ----------------------------------------------------------------------------------

int32_t TXTAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kTXTAssetCode);
    // The text box is stored in shorts, so coordinates beyond their range are held to the nearest
    // limit.
    const int16_t box[4] = {ClampToShort(fTextBox.fLeft), ClampToShort(fTextBox.fTop), ClampToShort(fTextBox.fRight),
                            ClampToShort(fTextBox.fBottom)};
    stream.WriteShorts(box, 4);
    // The second value tells Read whether a lines chunk follows. An empty list still sets it and
    // writes a count of 0, so it stays distinct from having no list.
    const int32_t values[2] = {Role(), fLines != nullptr ? 1 : 0};
    stream.WriteLongs(values, 2);
    writer.EndHeader();
    if (fLines != nullptr) {
        PacketWriter lines;
        lines.Begin(stream, kLinesChunk);
        const int32_t count = ClampedLength(fLines->size());
        stream.WriteLongs(&count, 1);
        for (int32_t i = 0; i < count; ++i) {
            const WrappedLine& line = (*fLines)[static_cast<size_t>(i)];
            const int32_t ends[2] = {line.start, line.end};
            const int16_t metrics[4] = {line.width, line.ascent, line.descent, line.height};
            stream.WriteLongs(ends, 2);
            stream.WriteShorts(metrics, 4);
        }
        // The records lie wholly in the chunk's header, as do text and runs below, because Read
        // checks their sizes against the room left in the header.
        lines.EndHeader();
        lines.End();
    }
    PacketWriter text;
    text.Begin(stream, kTextChunk);
    // The length leaves out the closing zero, which Read puts back. Missing text is stored as
    // length 0 and so comes back as empty text.
    const int32_t length = fText != nullptr ? ClampedLength(std::strlen(fText.get())) : 0;
    stream.WriteLongs(&length, 1);
    if (length > 0) stream.WriteBytes(fText.get(), length);
    text.EndHeader();
    text.End();
    PacketWriter runs;
    runs.Begin(stream, kRunsChunk);
    WriteRunList(fRuns, stream);
    runs.EndHeader();
    runs.End();
    // Written before the outer packet ends, so that the base asset's data lies inside it, where
    // Read looks for it.
    Asset::Write(stream);
    return writer.End();
}

bool TXTAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kTXTAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    // Everything is read into locals first, and the asset's own text, runs, lines and text box
    // change only after all parts have passed.
    int16_t box[4] = {ClampToShort(fTextBox.fLeft), ClampToShort(fTextBox.fTop), ClampToShort(fTextBox.fRight),
                      ClampToShort(fTextBox.fBottom)};
    int32_t values[2] = {Role(), 0};
    bool ok = chunk.ReadHeaderShorts(box, 4, 0) && chunk.ReadHeaderLongs(values, 2, 0) && chunk.SeekData();

    // Lines.
    std::unique_ptr<std::vector<WrappedLine>> lines;
    if (ok && values[1] != 0) {
        UUChunkReader part;
        int32_t count = 0;
        // The count is checked against the bytes left before memory is taken for it: 40 bytes hold
        // at most two lines, so a damaged count cannot ask for a huge list.
        ok = part.Begin(stream, kLinesChunk, &chunk) && part.ReadHeaderLongs(&count, 1, 0) && count >= 0 &&
             count <= HeaderRoom(part) / kLineBytes;
        if (ok) {
            lines = std::make_unique<std::vector<WrappedLine>>(static_cast<size_t>(count));
            for (WrappedLine& line : *lines) {
                int32_t ends[2] = {0, 0};
                int16_t metrics[4] = {0, 0, 0, 0};
                // After a failed read the loop goes on without reading, and the remaining lines
                // become zeros that are thrown away with the list.
                ok = ok && part.ReadHeaderLongs(ends, 2, 0) && part.ReadHeaderShorts(metrics, 4, 0);
                line = WrappedLine{ends[0], ends[1], metrics[0], metrics[1], metrics[2], metrics[3]};
            }
        }
        // Skip stands first so that it runs even when ok is already false; the same holds for the
        // text and the runs.
        ok = part.Skip() && ok;
    }

    // Text.
    std::unique_ptr<char[]> text;
    int32_t length = 0;
    if (ok) {
        UUChunkReader part;
        ok = part.Begin(stream, kTextChunk, &chunk) && part.ReadHeaderLongs(&length, 1, 0) && length >= 0 &&
             length <= HeaderRoom(part);
        if (ok) {
            text.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
            ok = text != nullptr && part.ReadHeaderBytes(text.get(), length, '\0');
            if (ok) {
                text[length] = '\0';
                // A zero inside the text is refused because other methods measure it with strlen:
                // eight stored bytes with a zero in the fourth would count as three characters,
                // while runs and lines were checked against eight.
                ok = std::memchr(text.get(), '\0', static_cast<size_t>(length)) == nullptr;
            }
        }
        ok = part.Skip() && ok;
    }

    // Runs: read from the stream, so the list must end inside its chunk.
    StyleRun* runs = nullptr;
    if (ok) {
        UUChunkReader part;
        ok = part.Begin(stream, kRunsChunk, &chunk) && ReadRunList(stream, values[0], length, runs) &&
             HeaderRoom(part) >= 0;
        ok = part.Skip() && ok;
    }

    // The lines come before the text in the packet, so their offsets can be checked only now that
    // the length is known. A line with equal start and end is accepted.
    if (ok && lines != nullptr) {
        for (const WrappedLine& line : *lines) {
            ok = ok && line.start >= 0 && line.start <= line.end && line.end <= length;
        }
    }
    ok = ok && Asset::Read(stream, &chunk);
    if (ok) {
        // Reset frees the old runs before the new list takes their place.
        Reset();
        fTextBox = zibs::Box(box[0], box[1], box[2], box[3]);
        fText = std::move(text);
        fRuns = runs;
        // The asset owns the list now; without this the FreeRuns below would free it a second
        // time.
        runs = nullptr;
        // Assigned even when null, so that old lines do not survive beside the new text.
        fLines = std::move(lines);
    }
    // Frees the list when a later check failed after the runs had been read.
    FreeRuns(runs);
    chunk.Skip();
    return ok && stream.IsGood();
}

// The viewer's packet has the same code but another content: text box and role, then pictures of
// the text instead of the lines, text and runs chunks.
int32_t TXTAsset::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    PacketWriter writer;
    writer.Begin(stream, kTXTAssetCode);
    const int16_t box[4] = {ClampToShort(fTextBox.fLeft), ClampToShort(fTextBox.fTop), ClampToShort(fTextBox.fRight),
                            ClampToShort(fTextBox.fBottom)};
    stream.WriteShorts(box, 4);
    // Any role other than the second text slot is pictured as the first one, though the role
    // itself is written unchanged.
    const int32_t role = Role();
    stream.WriteLongs(&role, 1);

    // As the design screen shows the slot's text, and at print resolution.
    WriteAssetViewerPictures(stream, *this, pane, role == kSecondTextSlot ? kSecondTextSlot : kFirstTextSlot);
    // The header ends only after the pictures, so they belong to it, and the base asset forms the
    // body.
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

} // namespace tavik
