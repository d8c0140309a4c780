/*
 * Text is broken greedily: WrapLine adds whole words to a line while the measured width fits,
 * WrapBox stacks such lines down one box, and Wrap hands the position where one box stopped to the
 * next. The molecule supplies the hooks: BeginBox and EndBox store offsets into its text, and
 * EmitLine creates visuals. Its setters end in Relayout when line breaks or visible boxes change.
 * Relayout either wraps everything again or replays shown boxes from their stored starts,
 * depending on fRewrap. The font must be selected into the surface before any wrapping starts.
 */
#include "engine/MMWordWrapper.h"

#include "engine/MMEnclosure.h"
#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/ALAllocator.h"
#include "platform/CodePage.h"

#include <cstring>
#include <string_view>

namespace {

constexpr int32_t kAllocationFlag = 1;
constexpr char kLineFeed = '\n';

// The terminating zero counts as a word end, so scanning a word cannot run past the text.
bool IsWordEnd(char c) { return c == ' ' || c == kLineFeed || c == '\0'; }

const char* SkipSpaces(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// The width of the length bytes from text (0 for none: the surface would
// read a length of 0 as "up to the terminating zero").
int32_t WidthOf(MMSurface& surface, const char* text, const char* end) {
    const auto length = static_cast<int32_t>(end - text);
    return length > 0 ? surface.TextWidth(text, length) : 0;
}

} // namespace

// --- MMWordWrapper -----------------------------------------------------------------------

MMWordWrapper::MMWordWrapper(int32_t boxCount)
    : fBoxCount(boxCount > 0 ? boxCount : 0), fBoxes(new UUBox[static_cast<size_t>(fBoxCount > 0 ? fBoxCount : 1)]) {
    // One element is allocated even for zero boxes, but index checks go by fBoxCount, so that
    // spare element is never reached.
    for (int32_t i = 0; i < fBoxCount; ++i) fBoxes[i] = UUBox::UUBoxBaseZero();
}

MMWordWrapper::~MMWordWrapper() = default;

void MMWordWrapper::SetBox(int32_t index, const UUBox& box) {
    if (index >= 0 && index < fBoxCount) fBoxes[index] = box;
}

UUBox MMWordWrapper::BoxAt(int32_t index) const {
    return index >= 0 && index < fBoxCount ? fBoxes[index] : UUBox::UUBoxBaseZero();
}

void MMWordWrapper::BeginBox(int32_t, const char*) {}
void MMWordWrapper::EndBox(int32_t, const char*) {}

void MMWordWrapper::Wrap(MMSurface& fontSource, const char* text) {
    fBoxesUsed = 0;
    fWordBroken = 0;
    fAllFitted = 1;
    if (text == nullptr) return;
    // Counted wide: the count kept is 16-bit, the boxes need not be.
    int32_t used = 0;
    // An empty text uses no boxes and still counts as fitted. Text left over when the boxes run
    // out clears fAllFitted.
    while (*text != '\0') {
        if (used >= fBoxCount) {
            fAllFitted = 0;
            break;
        }
        text = WrapBox(used, fontSource, text);
        ++used;
    }
    fBoxesUsed = static_cast<int16_t>(used < INT16_MAX ? used : INT16_MAX);
}

const char* MMWordWrapper::WrapBox(int32_t index, MMSurface& fontSource, const char* text) {
    if (text == nullptr || index < 0 || index >= fBoxCount) return text;
    const UUBox& box = fBoxes[index];
    BeginBox(index, text);
    const int32_t descent = fontSource.FontDescent();
    const int32_t lineHeight = fontSource.FontLineHeight();
    // The sum is made in 64 bits and clamped, so a box near the coordinate limit cannot overflow
    // the first baseline.
    UUPoint pen(box.fLeft, UUDefaultGeometryTraits::Saturate(int64_t{box.fTop} + fontSource.FontAscent()));
    const int32_t width = box.Width();
    while (*text != '\0') {
        // A descent that just touches the bottom still fits. With top 0, bottom 30, ascent 10,
        // descent 3 and line height 13, baselines 10 and 23 are used, and 36 is refused because 39
        // exceeds 30. A box too short for one line returns the text unchanged.
        if (int64_t{pen.fY} + descent > box.fBottom) break;
        const char* next = WrapLine(index, text, pen, width, fontSource);
        // Without a line height every line lands on the same baseline and
        // the box would never fill: a line that placed nothing ends the box.
        if (lineHeight <= 0 && next == text) break;
        text = next;
        const int64_t nextY = int64_t{pen.fY} + lineHeight;
        if (nextY > INT32_MAX) break;
        pen.fY = static_cast<int32_t>(nextY);
    }
    EndBox(index, text);
    return text;
}

const char* MMWordWrapper::WrapLine(int32_t index, const char* begin, const UUPoint& pen, int32_t width,
                                    MMSurface& fontSource) {
    const char* fitted = begin; // the end of what fits
    // Zero means that no word has been accepted yet, which is what sends an overlong word to the
    // cutting loop below.
    int32_t fittedWidth = 0;
    const char* q = begin;
    for (;;) {
        q = SkipSpaces(q);
        if (*q == '\0' || *q == kLineFeed) break;
        while (!IsWordEnd(*q)) ++q;
        // Measuring starts at begin each time. For width 50, if "aa" measures 20, "aa bb" 45 and
        // "aa bb cc" 70, the line is "aa bb" and the next one starts at "cc".
        const int32_t w = WidthOf(fontSource, begin, q);
        if (w <= width) {
            fitted = q;
            fittedWidth = w;
            if (w == width) break;
            continue;
        }
        if (fittedWidth > 0) break;
        // The first word alone is too wide: keep the longest part of it that
        // fits, taking whole characters off its end (a double-byte character
        // is never split across two lines). Reaching the line's start or a
        // space leaves the line empty.
        const std::string_view line(begin, static_cast<size_t>(q - begin));
        for (;;) {
            q = begin + plat::CharPrev(line, static_cast<size_t>(q - begin));
            if (q == begin || *q == ' ') break;
            if (WidthOf(fontSource, begin, q) <= width) {
                fitted = q;
                fWordBroken = 1;
                break;
            }
        }
        break;
    }
    EmitLine(index, begin, static_cast<int32_t>(fitted - begin), pen.fX, pen.fY);
    // One line feed at most is consumed, so blank lines survive: "ab\n\ncd" gives "ab", then an
    // empty line, then "cd".
    const char* next = SkipSpaces(fitted);
    if (*next == kLineFeed) ++next;
    return next;
}

// --- MMWordWrapMolecule ------------------------------------------------------------------

MMWordWrapMolecule::MMWordWrapMolecule(MMBaseScene* scene, int32_t boxCount)
    : MMMolecule(scene), MMWordWrapper(boxCount),
      fBoxStates(new MMWordWrapBoxState[static_cast<size_t>(BoxCount() > 0 ? BoxCount() : 1)]) {}

MMWordWrapMolecule::MMWordWrapMolecule(MMBaseScene* scene, int32_t boxCount, const MMColor& colour,
                                       MMSystemFont* font, int32_t layer, const char* text)
    : MMWordWrapMolecule(scene, boxCount) {
    // These are set before SetText because it lays out at once and the new lines take their font,
    // colour and layer from here.
    fColour = colour;
    fFont = font;
    fLayer = layer;
    SetText(text);
}

MMWordWrapMolecule::MMWordWrapMolecule(MMBaseScene* scene, const UUBox& box, const MMColor& colour,
                                       MMSystemFont* font, int32_t layer, const char* text)
    : MMWordWrapMolecule(scene, 1) {
    fColour = colour;
    fFont = font;
    fLayer = layer;
    // The base version just stores the box; the molecule's own SetBox would also trigger a layout
    // before the text is there.
    MMWordWrapper::SetBox(0, box);
    SetText(text);
}

MMWordWrapMolecule::~MMWordWrapMolecule() {
    DeleteLines();
}

void MMWordWrapMolecule::SetText(const char* text) {
    fRewrap = 1;
    fText.reset();
    if (text != nullptr) {
        const size_t size = std::strlen(text) + 1;
        fText.reset(new char[size]);
        std::memcpy(fText.get(), text, size);
    }
    Relayout();
}

// The base SetBox is not virtual: a call through an MMWordWrapper reference stores the box without
// marking a rewrap or laying out.
void MMWordWrapMolecule::SetBox(int32_t index, const UUBox& box) {
    fRewrap = 1;
    MMWordWrapper::SetBox(index, box);
    Relayout();
}

void MMWordWrapMolecule::SetFont(MMSystemFont* font) {
    fRewrap = 1;
    fFont = font;
    Relayout();
}

// fRewrap is left alone, so if no full wrap is pending the other boxes keep their text.
void MMWordWrapMolecule::SetBoxShown(int32_t index, bool shown) {
    if (!IsBoxIndex(index)) return;
    fBoxStates[index].fShown = shown ? 1 : 0;
    Relayout();
}

bool MMWordWrapMolecule::BoxShown(int32_t index) const {
    return IsBoxIndex(index) && fBoxStates[index].fShown != 0;
}

const MMWordWrapBoxState& MMWordWrapMolecule::BoxState(int32_t index) const {
    static const MMWordWrapBoxState sNone{};
    return IsBoxIndex(index) ? fBoxStates[index] : sNone;
}

// Neither layer nor colour affects line breaks, so existing visuals are updated in place without a
// new layout.
void MMWordWrapMolecule::SetLayer(int32_t layer) {
    fLayer = layer;
    for (auto it = fLines.Begin(); it != fLines.End(); ++it) (*it.Value())->SetLayer(layer);
}

void MMWordWrapMolecule::SetColour(const MMColor& colour) {
    fColour = colour;
    for (auto it = fLines.Begin(); it != fLines.End(); ++it) (*it.Value())->SetStyle(fFont, fColour, 0, 0);
}

void MMWordWrapMolecule::Freeze() {
    ++fFreezeCount;
}

// Freezes nest: after two calls to Freeze, the second Thaw is the one that lays out. Changes made
// meanwhile are remembered in fRewrap.
void MMWordWrapMolecule::Thaw() {
    --fFreezeCount;
    Relayout();
}

void MMWordWrapMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    // The base goes first because Relayout asks IsHidden() before it creates lines.
    MMMolecule::DoSetVisibility(visibility);
    if (visibility == MMVisual::kShown) {
        Relayout();
    } else {
        DeleteLines();
    }
}

void MMWordWrapMolecule::BeginBox(int32_t index, const char* position) {
    if (IsBoxIndex(index)) fBoxStates[index].fStart = OffsetOf(position);
}

void MMWordWrapMolecule::EndBox(int32_t index, const char* position) {
    if (IsBoxIndex(index)) fBoxStates[index].fEnd = OffsetOf(position);
}

void MMWordWrapMolecule::EmitLine(int32_t index, const char* text, int32_t length, int32_t x, int32_t y) {
    // Hidden boxes are filtered here and not in Wrap, so they still take up their share of the
    // text and later boxes start at the same place.
    if (!BoxShown(index) || length <= 0) return;
    auto* line = new (ALObjectAllocator.load(), kAllocationFlag) MMPointTextVisual(UUPoint(x, y), fLayer);
    if (line == nullptr) return;
    line->SetText(text, length);
    line->SetStyle(fFont, fColour, 0, 0);
    fLines.PushBack(UUOwned<MMPointTextVisual>(line));
}

int32_t MMWordWrapMolecule::OffsetOf(const char* position) const {
    if (position == nullptr || !fText) return MMWordWrapBoxState::kNoPosition;
    return static_cast<int32_t>(position - fText.get());
}

void MMWordWrapMolecule::Relayout() {
    MMEnclosure* enclosure = Enclosure();
    // Returning here leaves fRewrap set, so a pending full wrap is done by a later call.
    if (fFreezeCount != 0 || enclosure == nullptr) return;
    DeleteLines();
    MMSurface* surface = enclosure->Surface();
    if (fText && !IsHidden() && surface != nullptr) {
        surface->SetFont(fFont);
        if (fRewrap) {
            fRewrap = 0;
            // Boxes the text no longer reaches must lose their old starts, or a later replay would
            // show text in them.
            for (int32_t i = 0; i < BoxCount(); ++i) fBoxStates[i].fStart = fBoxStates[i].fEnd = MMWordWrapBoxState::kNoPosition;
            Wrap(*surface, fText.get());
        } else {
            // Each box is independent here: if box 1 started at offset 40, it is wrapped from 40
            // even while box 0 is hidden. BoxesUsed and AllFitted keep the results of the last
            // full wrap.
            for (int32_t i = 0; i < BoxCount(); ++i) {
                const MMWordWrapBoxState& state = fBoxStates[i];
                if (state.fShown && state.fStart != MMWordWrapBoxState::kNoPosition)
                    WrapBox(i, *surface, fText.get() + state.fStart);
            }
        }
        surface->ReleaseFont();
    }
    for (auto it = fLines.Begin(); it != fLines.End(); ++it) enclosure->AddVisual(it.Value()->Get());
}

void MMWordWrapMolecule::DeleteLines() {
    for (auto it = fLines.Begin(); it != fLines.End(); ++it) {
        MMPointTextVisual* line = it.Value()->Get();
        // The enclosure must let go of a visual before Clear destroys it; a line without an
        // enclosure needs no removal.
        if (line->Enclosure() != nullptr) line->Enclosure()->RemoveVisual(line);
    }
    fLines.Clear();
}
