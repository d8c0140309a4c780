#include "engine/ProjectServices.h"

#include "engine/MMFont.h"
#include "foundation/UUText.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"

#include <algorithm>
#include <cstring>

int UUCharByteCount(uint8_t byte) { return plat::IsLeadByte(byte) ? 2 : 1; }

// --- Styled text ---------------------------------------------------------------------------

std::unique_ptr<TSMStyledText> TSMStyledText::Make(const char* text, const StyleInfo* style, uint32_t capacity,
                                                   uint32_t growth, uint32_t maximum) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length > 0 && style == nullptr) return nullptr;
    if (length >= 0x7FFFFFFFu) return nullptr;
    uint64_t room = std::max<uint64_t>(capacity, 1);
    room = std::max<uint64_t>(room, length + 1);
    if (maximum < room) return nullptr;
    std::unique_ptr<TSMStyledText> styled(new TSMStyledText());
    styled->fText.assign(static_cast<size_t>(room), '\0');
    styled->fGrowth = growth;
    styled->fMaximum = maximum;
    if (length > 0) {
        std::memcpy(styled->fText.data(), text, length);
        styled->fByteLength = static_cast<int32_t>(length);
        styled->fCharCount = static_cast<int32_t>(UUCharacterCount(styled->fText.data()));
        Run run;
        run.fStart = 0;
        run.fLength = styled->fByteLength;
        run.fStyle = *style;
        styled->fRuns.push_back(run);
    }
    return styled;
}

int32_t TSMStyledText::ByteOffsetOf(int32_t charIndex) const {
    int32_t offset = 0;
    for (int32_t i = 0; i < charIndex && offset < fByteLength; ++i) {
        const int bytes = UUCharByteCount(static_cast<uint8_t>(fText[static_cast<size_t>(offset)]));
        offset += (bytes == 2 && offset + 1 < fByteLength) ? 2 : 1;
    }
    return offset;
}

bool TSMStyledText::Insert(int32_t charIndex, const char* text, const StyleInfo& style) {
    if (text == nullptr || text[0] == '\0') return false;
    const char* begin = fText.data();
    if (text >= begin && text < begin + fText.size()) return false;
    if (charIndex < 0 || charIndex > fCharCount) return false;
    const size_t length = std::strlen(text);
    const uint64_t needed = static_cast<uint64_t>(fByteLength) + length + 1;
    if (needed > 0x7FFFFFFFu) return false;
    if (needed > fText.size()) {
        uint64_t room = fText.size();
        if (fGrowth == 0) {
            room = needed;
        } else {
            while (room < needed) room += fGrowth;
        }
        room = std::min<uint64_t>(room, fMaximum);
        if (room < needed) return false;
        fText.resize(static_cast<size_t>(room), '\0');
    }

    const int32_t offset = ByteOffsetOf(charIndex);
    const int32_t added = static_cast<int32_t>(length);
    char* buffer = fText.data();
    std::memmove(buffer + offset + added, buffer + offset, static_cast<size_t>(fByteLength - offset) + 1);
    std::memcpy(buffer + offset, text, length);
    fByteLength += added;
    fCharCount = static_cast<int32_t>(UUCharacterCount(buffer));

    // Split the run that holds the offset, put the new run in, move the runs
    // after it and join neighbours of one style.
    size_t at = fRuns.size();
    for (size_t i = 0; i < fRuns.size(); ++i) {
        Run& run = fRuns[i];
        if (offset <= run.fStart) {
            at = i;
            break;
        }
        if (offset < run.fStart + run.fLength) {
            Run tail = run;
            tail.fStart = offset;
            tail.fLength = run.fStart + run.fLength - offset;
            run.fLength = offset - run.fStart;
            fRuns.insert(fRuns.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            at = i + 1;
            break;
        }
    }
    for (size_t i = at; i < fRuns.size(); ++i) fRuns[i].fStart += added;
    Run run;
    run.fStart = offset;
    run.fLength = added;
    run.fStyle = style;
    fRuns.insert(fRuns.begin() + static_cast<std::ptrdiff_t>(at), run);
    std::vector<Run> joined;
    for (const Run& r : fRuns) {
        if (!joined.empty() && joined.back().fStyle.Equals(r.fStyle))
            joined.back().fLength += r.fLength;
        else
            joined.push_back(r);
    }
    fRuns.swap(joined);
    return true;
}

// --- Run iterator -----------------------------------------------------------------------------

TSMStyleRunIterator::TSMStyleRunIterator(const TSMStyledText* text) : fText(text) {
    if (fText && !fText->Runs().empty() && fText->ByteLength() > 0) fRun = 0;
}

bool TSMStyleRunIterator::IsValid() const {
    return fText && fRun >= 0 && static_cast<size_t>(fRun) < fText->Runs().size();
}

void TSMStyleRunIterator::SeekTo(int32_t byteIndex) {
    fRun = -1;
    if (!fText || byteIndex < 0 || byteIndex >= fText->ByteLength()) return;
    const auto& runs = fText->Runs();
    for (size_t i = 0; i < runs.size(); ++i) {
        if (byteIndex >= runs[i].fStart && byteIndex < runs[i].fStart + runs[i].fLength) {
            fRun = static_cast<int32_t>(i);
            fCursor = byteIndex;
            return;
        }
    }
}

const char* TSMStyleRunIterator::CurrentChar() const { return IsValid() ? fText->Text() + fCursor : nullptr; }

const StyleInfo& TSMStyleRunIterator::CurrentStyle() const {
    return IsValid() ? fText->Runs()[static_cast<size_t>(fRun)].fStyle : DefaultStyleInfo();
}

int32_t TSMStyleRunIterator::BytesToRunEnd() const {
    if (!IsValid()) return 0;
    const TSMStyledText::Run& run = fText->Runs()[static_cast<size_t>(fRun)];
    return run.fStart + run.fLength - fCursor;
}

bool TSMStyleRunIterator::NextRun() {
    if (!IsValid()) return false;
    ++fRun;
    if (!IsValid()) {
        fRun = -1;
        return false;
    }
    fCursor = fText->Runs()[static_cast<size_t>(fRun)].fStart;
    return true;
}

void MeasureStyleRuns(plat::DrawContext& context, const TSMStyledText& text, const char* start, int32_t byteCount,
                      int32_t* extent, int32_t* descent) {
    if (byteCount <= 0 || extent == nullptr || descent == nullptr) return;
    extent[0] = 0;
    extent[1] = 0;
    *descent = 0;
    if (start == nullptr || start < text.Text() || start >= text.Text() + text.ByteLength()) return;
    const int32_t offset = static_cast<int32_t>(start - text.Text());
    int32_t remaining = std::min(byteCount, text.ByteLength() - offset);
    TSMStyleRunIterator runs(&text);
    runs.SeekTo(offset);
    while (remaining > 0 && runs.IsValid()) {
        const int32_t count = std::min(remaining, runs.BytesToRunEnd());
        const StyleInfo& style = runs.CurrentStyle();
        MMSystemFont font(style.fFace, style.fSize, style.fBold ? MMSystemFont::kWeightBold : MMSystemFont::kWeightNormal,
                          style.fItalic != 0, style.fUnderline != 0);
        font.Select(context);
        extent[0] += font.TextWidth(runs.CurrentChar(), count);
        extent[1] = std::max(extent[1], font.Ascent() + font.Descent());
        *descent = std::max(*descent, font.Descent());
        font.Deselect();
        remaining -= count;
        runs.NextRun();
    }
}
