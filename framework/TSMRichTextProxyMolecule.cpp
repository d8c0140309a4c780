/*
 * Copies what a rich-text control shows into objects that can outlive it: the text with a style
 * per character, and the byte ranges and positions of its lines. Both reads work alike: a
 * stage-thread method puts a new object in a member slot, a callback on the UI thread fills it
 * from the control, and the method then moves it out to the caller. ReadTextAndLayout joins the
 * two and measures the lines last, because the byte ranges mean something only against the text
 * read with them.
 */
#include "framework/TSMRichTextProxyMolecule.h"

#include "engine/MMSurface.h"
#include "engine/ProjectServices.h"
#include "foundation/ALAllocator.h"
#include "framework/AFEditRichTextControl.h"
#include "platform/DrawContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Saturates instead of wrapping: a width of 40000 is stored as 32767, where a plain cast would
// give -25536.
int16_t ToShort(int32_t value) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

// --- Line layout ---------------------------------------------------------------------------

void LineFixins::MeasureLines(const TSMStyledText* text, MMSurface* surface) {
    if (fLines.Count() == 0 || text == nullptr || surface == nullptr) return;
    MMSurfaceUse use(*surface);
    const int32_t length = text->ByteLength();
    // A line at the end of the text (the empty line after a final break)
    // goes on in the style the text ends with.
    const TSMStyleRun* last = text->LastRun();
    const StyleInfo& lastStyle = last != nullptr ? last->fStyle : DefaultStyleInfo();
    TSMStyleRunIterator runs(text);
    // The character index of a byte offset within 0..length.
    const auto characterAt = [&](int32_t byte) {
        // The end of the text has no run to seek to, so its index is the character count.
        if (byte >= length) return text->CharacterCount();
        runs.SeekToByte(byte);
        return runs.CharacterIndex();
    };
    for (auto it = fLines.Begin(); it != fLines.End(); ++it) {
        LineInfo& line = *it.Value();
        const int32_t first = std::clamp(line.fFirst, 0, length);
        const int32_t end = std::clamp(line.fEnd, first, length);
        const StyleInfo* style = &lastStyle;
        if (first < length) {
            runs.SeekToByte(first);
            style = &runs.CurrentStyle();
        }
        // A line with no bytes keeps these zeros but still gets a justification below.
        UUDelta extent(0, 0);
        int32_t descent = 0;
        if (end > first) {
            // Lines hold byte offsets while measuring takes characters: five bytes with one
            // two-byte character among them are four characters.
            const int32_t firstCharacter = characterAt(first);
            MeasureStyledText(*surface, *text, firstCharacter, characterAt(end) - firstCharacter, extent, descent);
        }
        line.fWidth = ToShort(extent.fDx);
        line.fDescent = ToShort(descent);
        line.fAscent = ToShort(extent.fDy - descent);
        line.fJustification = style->fJustification;
    }
}

// --- The design scene's proxy --------------------------------------------------------------

TSMRichTextProxyMolecule::TSMRichTextProxyMolecule(MMBaseScene* scene, const UUBox& box, bool startHidden)
    : MMRichTextProxyMolecule(scene, box, startHidden) {}

TSMRichTextProxyMolecule::~TSMRichTextProxyMolecule() {
    fLineLayout.Reset();
    fStyledText.Reset();
}

// The callback carries no arguments or result, so the text travels through fStyledText.
UUOwned<TSMStyledText> TSMRichTextProxyMolecule::ReadStyledText() {
    fStyledText.Set(TSMStyledText::Create(nullptr, nullptr, kReadCapacity, kReadGrowth,
                                          std::numeric_limits<uint32_t>::max())
                        .release());
    if (fStyledText.IsSet()) RunOnUIThread(MakeClassCallback(this, &TSMRichTextProxyMolecule::ReadStyledTextOnUIThread));
    UUOwned<TSMStyledText> result(fStyledText); // the slot ends empty
    return result;
}

// Walks the text by selecting one character at a time and asking for the selection's format. An
// early return leaves the styled text empty, not null.
void TSMRichTextProxyMolecule::ReadStyledTextOnUIThread() {
    AFEditRichTextControl* control = Control();
    if (control == nullptr || !fStyledText.IsSet()) return;
    int32_t length = 0;
    int16_t unused = 0;
    control->GetTextLength(length, unused);
    if (length <= 0) return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!buffer) return;
    control->GetText(buffer.get(), length + 1);
    const char* bytes = buffer.get();
    // Stops at the first null byte, should the control copy less than the length it reported.
    const auto count = static_cast<int32_t>(strnlen(bytes, static_cast<size_t>(length)));
    for (int32_t position = 0; position < count;) {
        const auto byte = static_cast<uint8_t>(bytes[position]);
        const bool twoBytes = position + 1 < count && UUCharByteCount(byte) == 2;
        // The control's paragraph break is one character of two bytes, CR
        // LF; selecting its CR reads the format a break typed there gets.
        const bool isBreak = byte == '\r' && position + 1 < count && bytes[position + 1] == '\n';
        // For "A", CR, LF, "B" the selections are 0..1, 1..2 and 3..4, so the break is stored
        // once, with both bytes.
        const int32_t size = (twoBytes || isBreak) ? 2 : 1;
        control->SetSelection(position, position + (isBreak ? 1 : size));
        // Order matters: the selection is set first, then the control's formats are refreshed,
        // then the proxy's copy that CurrentStyle reads.
        control->RefreshFormats();
        RefreshFormatCache();
        StyleInfo style;
        CurrentStyle(style);
        char character[3] = {bytes[position], size == 2 ? bytes[position + 1] : '\0', '\0'};
        fStyledText->InsertText(fStyledText->CharacterCount(), character, style);
        position += size;
    }
}

// Without a control this returns null, whereas ReadStyledText still returns an empty text.
UUOwned<LineFixins> TSMRichTextProxyMolecule::ReadLineLayout() {
    fLineLayout.Reset();
    if (Control() == nullptr) return UUOwned<LineFixins>();
    fLineLayout.Set(new (ALObjectAllocator, 1) LineFixins());
    if (fLineLayout.IsSet()) RunOnUIThread(MakeClassCallback(this, &TSMRichTextProxyMolecule::ReadLineLayoutOnUIThread));
    UUOwned<LineFixins> result(fLineLayout); // the slot ends empty
    return result;
}

void TSMRichTextProxyMolecule::ReadLineLayoutOnUIThread() {
    AFEditRichTextControl* control = Control();
    if (control == nullptr || !fLineLayout.IsSet()) return;
    const int32_t count = control->LineCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t first = control->LineIndex(i);
        // Lines gathered before a failed index are kept.
        if (first < 0) break;
        const int32_t length = control->LineLength(first);
        int32_t end = first + length;
        if (length == 0) {
            // An empty control: no line at all.
            if (count == 1) break;
            // An empty line stands for the break before it.
            if (first > 0) {
                // After "A", CR, LF the empty last line starts at 3 and is recorded as 2..3.
                first -= 1;
            } else {
                end = 1;
            }
        }
        LineFixins::LineInfo line;
        line.fFirst = first;
        line.fEnd = end;
        line.fPosition = control->PositionFromChar(first);
        // Width, ascent, descent and justification stay zero until MeasureLines runs.
        fLineLayout->fLines.PushBack(line);
    }
}

UUOwned<TSMTextAndLayout> ReadTextAndLayout(TSMRichTextProxyMolecule* proxy, MMSurface* surface) {
    if (proxy == nullptr) return UUOwned<TSMTextAndLayout>();
    UUOwned<TSMTextAndLayout> pair(new (ALObjectAllocator, 1) TSMTextAndLayout());
    if (!pair.IsSet()) return pair;
    pair->fText = proxy->ReadStyledText();
    pair->fLayout = proxy->ReadLineLayout();
    // If no text could be made, the layout is kept unmeasured.
    if (pair->fLayout.IsSet()) pair->fLayout->MeasureLines(pair->fText.Get(), surface);
    return pair;
}
