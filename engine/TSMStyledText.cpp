/*
 * Keeps one character buffer and a linked chain of style runs in step, and walks and measures the
 * text through that chain. An insertion validates the string, makes room in the buffer, finds the
 * byte position, changes the runs and only then moves the bytes and raises the totals. That order
 * matters, because the position lookup and the run split both rely on totals and chain still
 * describing the old text. The iterator holds plain pointers into the text and its runs and moves
 * only forward, so a backward seek starts again at the first run. Measuring drives such an
 * iterator, one font per run.
 */
#include "engine/TSMStyledText.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "engine/ProjectServices.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Lengths, offsets and run counts are kept as int32_t, so a text may not hold more bytes than that
// type can count.
constexpr uint64_t kMaxBytes = std::numeric_limits<int32_t>::max();

// The size of the character at `bytes` when at most `available` bytes may be
// read: 2 for a lead byte with its second byte in reach, else 1.
int32_t CharSizeWithin(const char* bytes, int32_t available) {
    // The range is tested first, so bytes[0] is not read when fewer than two bytes are available.
    return available >= 2 && UUCharByteCount(static_cast<uint8_t>(bytes[0])) == 2 ? 2 : 1;
}

} // namespace

// --- Styled text -----------------------------------------------------------------------------

bool TSMStyledText::MeasureString(const char* string, int32_t& bytes, int32_t& characters) {
    // Both outputs are cleared before the null test, so a null string succeeds as an empty one.
    // After a refusal for an incomplete character, characters may hold a partial count; use the
    // outputs only when the result is true.
    bytes = 0;
    characters = 0;
    if (string == nullptr) return true;
    const size_t length = std::strlen(string);
    if (length > kMaxBytes) return false;
    const auto total = static_cast<int32_t>(length);
    // The index moves by whole characters: a lead byte, its second byte and a plain 'a' make total
    // = 3, with steps at 0 and 2, so characters ends at 2.
    for (int32_t at = 0; at < total; ++characters) {
        if (UUCharByteCount(static_cast<uint8_t>(string[at])) == 2) {
            if (at + 1 >= total) return false; // a lead byte without its second byte
            at += 2;
        } else {
            at += 1;
        }
    }
    bytes = total;
    return true;
}

std::unique_ptr<TSMStyledText> TSMStyledText::Create(const char* string, const StyleInfo* style, uint32_t capacity,
                                                     uint32_t growthStep, uint32_t maximumCapacity) {
    int32_t bytes = 0;
    int32_t characters = 0;
    if (!MeasureString(string, bytes, characters)) return nullptr;
    if (bytes > 0 && style == nullptr) return nullptr;
    // The room includes the terminator. With capacity 0 and "abc" it is max(1, 3 + 1) = 4, so a
    // maximumCapacity of 3 gives null.
    uint64_t room = std::max<uint64_t>(capacity, 1);
    room = std::max<uint64_t>(room, uint64_t{static_cast<uint32_t>(bytes)} + 1);
    if (room > maximumCapacity) return nullptr;

    // From here each early return lets the unique_ptr destroy the half-built text, which frees the
    // buffer and the run made so far.
    std::unique_ptr<TSMStyledText> text(new (std::nothrow) TSMStyledText());
    if (!text) return nullptr;
    text->fText.reset(new (std::nothrow) char[room]);
    if (!text->fText) return nullptr;
    text->fCapacity = static_cast<uint32_t>(room);
    text->fGrowthStep = growthStep;
    text->fMaximumCapacity = maximumCapacity;
    if (bytes > 0) {
        // The first run hangs behind the anchor, so its fPrevious is the anchor and not null;
        // InsertRunPart relies on this.
        if (text->NewRunAfter(&text->fAnchor, *style, characters, bytes) == nullptr) return nullptr;
        std::memcpy(text->fText.get(), string, static_cast<size_t>(bytes));
        text->fByteLength = bytes;
        text->fCharacterCount = characters;
    }
    // Written outside the branch above so that an empty text is terminated too.
    text->fText[static_cast<size_t>(bytes)] = '\0';
    return text;
}

TSMStyledText::~TSMStyledText() {
    TSMStyleRun* run = fAnchor.fNext;
    while (run != nullptr) {
        // The link is read before the delete, since it lives in the run being freed. The anchor is
        // a member of the text and is not deleted here.
        TSMStyleRun* next = run->fNext;
        delete run;
        run = next;
    }
}

const TSMStyleRun* TSMStyledText::LastRun() const {
    const TSMStyleRun* run = fAnchor.fNext;
    while (run != nullptr && run->fNext != nullptr) run = run->fNext;
    return run;
}

int32_t TSMStyledText::RunCount() const {
    int32_t count = 0;
    for (const TSMStyleRun* run = fAnchor.fNext; run != nullptr; run = run->fNext) ++count;
    return count;
}

// Adds up whole runs through FindRun, then steps character by character inside the run found. With
// runs of 3 characters in 4 bytes and 2 characters in 2 bytes, character 4 starts from
// runCharacter 3 and runByte 4 and takes one step, giving 5.
int32_t TSMStyledText::ByteOffset(int32_t characterIndex) const {
    // The end position belongs to no run, so FindRun would answer null for it; it must be handled
    // first for appending to work.
    if (characterIndex == fCharacterCount) return fByteLength;
    int32_t runCharacter = 0;
    int32_t runByte = 0;
    const TSMStyleRun* run = FindRun(characterIndex, &runCharacter, &runByte);
    if (run == nullptr) return 0;
    // Characters are counted within their run, never across its end.
    const char* bytes = fText.get() + runByte;
    int32_t offset = 0;
    for (int32_t i = runCharacter; i < characterIndex && offset < run->fBytes; ++i)
        offset += CharSizeWithin(bytes + offset, run->fBytes - offset);
    return runByte + offset;
}

const TSMStyleRun* TSMStyledText::FindRun(int32_t characterIndex, int32_t* runCharacterStart,
                                          int32_t* runByteStart) const {
    if (characterIndex < 0 || characterIndex >= fCharacterCount) return nullptr;
    int32_t character = 0;
    int32_t byte = 0;
    for (const TSMStyleRun* run = fAnchor.fNext; run != nullptr; run = run->fNext) {
        // The comparison is strict, so an index on a border belongs to the run that begins there:
        // with runs of 3 and 2 characters, index 3 finds the second run.
        if (characterIndex < character + run->fCharacters) {
            if (runCharacterStart) *runCharacterStart = character;
            if (runByteStart) *runByteStart = byte;
            return run;
        }
        character += run->fCharacters;
        byte += run->fBytes;
    }
    return nullptr;
}

// Growth: the text needs byteLength + n + 1 bytes. The capacity grows by
// whole growth steps, at least n + 1 bytes' worth (capacity + step x ((n +
// 1) / step + 1)), cut to the maximum capacity.
bool TSMStyledText::Reserve(int32_t n) {
    // The sum is formed in 64 bits so that it cannot wrap before it is compared with the limits.
    const uint64_t need = uint64_t{static_cast<uint32_t>(fByteLength)} + static_cast<uint32_t>(n) + 1;
    if (need <= fCapacity) return true;
    if (need > fMaximumCapacity || need - 1 > kMaxBytes) return false;
    uint64_t grown = need;
    if (fGrowthStep != 0) {
        const uint64_t step = fGrowthStep;
        // With capacity 10, step 32, 9 bytes held and n = 5, need is 15 and grown is 10 + 32 x (6
        // / 32 + 1) = 42. The added part always exceeds n + 1, and the cut below cannot fall under
        // need, which was already checked against the maximum.
        grown = fCapacity + step * ((static_cast<uint64_t>(n) + 1) / step + 1);
    }
    grown = std::min<uint64_t>(grown, fMaximumCapacity);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[grown]);
    if (!buffer) return false;
    // The extra byte carries the terminator along, so the text stays readable even if the
    // insertion fails after this.
    std::memcpy(buffer.get(), fText.get(), static_cast<size_t>(fByteLength) + 1);
    fText = std::move(buffer);
    fCapacity = static_cast<uint32_t>(grown);
    return true;
}

// Links a new run directly behind before, which must not be null but may be the anchor. The text's
// totals are not touched; the caller keeps them in agreement with the chain.
TSMStyleRun* TSMStyledText::NewRunAfter(TSMStyleRun* before, const StyleInfo& style, int32_t c, int32_t b) {
    auto* run = new (std::nothrow) TSMStyleRun();
    if (run == nullptr) return nullptr;
    run->fStyle = style;
    run->fCharacters = c;
    run->fBytes = b;
    run->fPrevious = before;
    run->fNext = before->fNext;
    if (before->fNext != nullptr) before->fNext->fPrevious = run;
    before->fNext = run;
    return run;
}

TSMStyleRun* TSMStyledText::SplitRunAt(int32_t i) {
    int32_t r = 0;
    int32_t q = 0;
    auto* run = const_cast<TSMStyleRun*>(FindRun(i, &r, &q));
    if (run == nullptr) return nullptr;
    if (i == r) return run; // already begins a run
    const int32_t splitByte = ByteOffset(i);
    // The right half gets what lies beyond the split. For a run starting at character 2, byte 3,
    // with 5 characters in 7 bytes, a split at character 4, byte 6 gives the right half 3
    // characters in 4 bytes and leaves 2 in 3. The left half is shortened only after the
    // allocation succeeded, and stays in the same object.
    TSMStyleRun* right = NewRunAfter(run, run->fStyle, r + run->fCharacters - i, run->fBytes + q - splitByte);
    if (right == nullptr) return nullptr;
    run->fCharacters = i - r;
    run->fBytes = splitByte - q;
    return right;
}

// Prefers widening an existing run of equal style over making a new one, which keeps equal styles
// from becoming neighbours. It changes only the chain; InsertText raises the totals afterwards.
bool TSMStyledText::InsertRunPart(int32_t i, int32_t c, int32_t b, const StyleInfo& style) {
    if (i == fCharacterCount) {
        TSMStyleRun* last = const_cast<TSMStyleRun*>(LastRun());
        if (last != nullptr && last->fStyle.Equals(style)) {
            last->fCharacters += c;
            last->fBytes += b;
            return true;
        }
        return NewRunAfter(last != nullptr ? last : &fAnchor, style, c, b) != nullptr;
    }
    int32_t r = 0;
    auto* run = const_cast<TSMStyleRun*>(FindRun(i, &r, nullptr));
    if (run == nullptr) return false;
    // Any position in a run of the same style will do, its first character included, because only
    // the counts grow.
    if (run->fStyle.Equals(style)) {
        run->fCharacters += c;
        run->fBytes += b;
        return true;
    }
    TSMStyleRun* before = run->fPrevious;
    // At a border the run on the left may take the text instead. The anchor has to be excluded: it
    // has a style too, and widening it would put characters outside the chain that FindRun walks.
    if (i == r && before != &fAnchor && before->fStyle.Equals(style)) {
        before->fCharacters += c;
        before->fBytes += b;
        return true;
    }
    if (i != r) {
        // The new run goes between the two halves; made before the split so
        // that a failure leaves the runs whole.
        auto* fresh = new (std::nothrow) TSMStyleRun();
        if (fresh == nullptr) return false;
        TSMStyleRun* right = SplitRunAt(i);
        if (right == nullptr) {
            delete fresh;
            return false;
        }
        fresh->fStyle = style;
        fresh->fCharacters = c;
        fresh->fBytes = b;
        // SplitRunAt has linked the halves to each other, and run is still the left one, so these
        // four links are all that placing fresh between them takes.
        fresh->fPrevious = run;
        fresh->fNext = right;
        run->fNext = fresh;
        right->fPrevious = fresh;
        return true;
    }
    // Here i begins a run and neither neighbour has the style; before may be the anchor, which
    // makes the new run the first.
    return NewRunAfter(before, style, c, b) != nullptr;
}

bool TSMStyledText::InsertText(int32_t characterIndex, const char* string, const StyleInfo& style) {
    if (string == nullptr || string[0] == '\0') return false;
    const char* own = fText.get();
    // Reserve may free the old buffer and the move below shifts its contents, so a source inside
    // it would not survive until the copy.
    if (string >= own && string < own + fCapacity) return false;
    if (characterIndex < 0 || characterIndex > fCharacterCount) return false;
    int32_t b = 0;
    int32_t c = 0;
    if (!MeasureString(string, b, c)) return false;
    if (uint64_t{static_cast<uint32_t>(fByteLength)} + static_cast<uint32_t>(b) > kMaxBytes) return false;
    // Everything that can fail comes before the bytes move. If the run cannot be made afterwards,
    // the text and its runs are as before and at most the capacity has grown.
    if (!Reserve(b)) return false;
    const int32_t offset = ByteOffset(characterIndex); // before the runs change
    if (!InsertRunPart(characterIndex, c, b, style)) return false;
    // Fetched only now, because Reserve may have replaced the buffer.
    char* buffer = fText.get();
    // The ranges can overlap, hence memmove. Inserting "XY" at offset 1 of "abcd" moves "bcd" to
    // offset 3 and yields "aXYbcd". The terminator is not moved but written anew below.
    std::memmove(buffer + offset + b, buffer + offset, static_cast<size_t>(fByteLength - offset));
    std::memcpy(buffer + offset, string, static_cast<size_t>(b));
    fByteLength += b;
    fCharacterCount += c;
    buffer[fByteLength] = '\0';
    return true;
}

// --- Run iterator -----------------------------------------------------------------------------

void TSMStyleRunIterator::Attach(const TSMStyledText* text) {
    fText = text;
    Reset();
}

void TSMStyleRunIterator::StartRun(const TSMStyleRun* run, int32_t characterStart, int32_t byteStart) {
    fRun = run;
    fRunCharacterStart = characterStart;
    fRunByteStart = byteStart;
    fCharacterInRun = 0;
    fByteInRun = 0;
}

void TSMStyleRunIterator::Reset() {
    StartRun(fText != nullptr ? fText->FirstRun() : nullptr, 0, 0);
}

const StyleInfo& TSMStyleRunIterator::CurrentStyle() const {
    return IsValid() ? fRun->fStyle : DefaultStyleInfo();
}

const char* TSMStyleRunIterator::CurrentChar() const {
    return IsValid() ? fText->Text() + ByteOffset() : nullptr;
}

int32_t TSMStyleRunIterator::CurrentCharSize() const {
    if (!IsValid()) return 0;
    return CharSizeWithin(CurrentChar(), fRun->fBytes - fByteInRun);
}

int32_t TSMStyleRunIterator::RemainingCharsInRun() const { return IsValid() ? fRun->fCharacters - fCharacterInRun : 0; }

int32_t TSMStyleRunIterator::RemainingBytesInRun() const { return IsValid() ? fRun->fBytes - fByteInRun : 0; }

bool TSMStyleRunIterator::NextRun() {
    if (!IsValid()) return false;
    // The arguments are computed from the old run before StartRun replaces it. Past the last run
    // fRun becomes null while the start positions hold the sums of all runs.
    StartRun(fRun->fNext, fRunCharacterStart + fRun->fCharacters, fRunByteStart + fRun->fBytes);
    return IsValid();
}

bool TSMStyleRunIterator::NextChar(Step* step) {
    if (step) *step = Step::kInRun;
    if (!IsValid()) return false;
    // The size must be taken at the old position, before either counter moves.
    fByteInRun += CurrentCharSize();
    fCharacterInRun += 1;
    // A run whose counts disagree ends at whichever count runs out first.
    if (fCharacterInRun >= fRun->fCharacters || fByteInRun >= fRun->fBytes) {
        // Reported at the end of the last run as well, where the result is false because no run
        // follows.
        if (step) *step = Step::kCrossedRun;
        return NextRun();
    }
    return true;
}

void TSMStyleRunIterator::SeekTo(int32_t characterIndex) {
    if (fText == nullptr || characterIndex < 0 || characterIndex >= fText->CharacterCount()) {
        Invalidate();
        return;
    }
    // An invalid cursor is revived here by starting over, so a failed seek does not prevent a
    // later one. Whole runs are then skipped by their counts, and only the target run is walked by
    // character.
    if (!IsValid() || characterIndex < CharacterIndex()) Reset();
    while (IsValid() && characterIndex >= fRunCharacterStart + fRun->fCharacters) NextRun();
    while (IsValid() && CharacterIndex() < characterIndex) NextChar();
}

void TSMStyleRunIterator::SeekToByte(int32_t byteOffset) {
    if (fText == nullptr || byteOffset < 0 || byteOffset >= fText->ByteLength()) {
        Invalidate();
        return;
    }
    // With 'a', a two-byte character and 'b', a seek to byte 2 passes 'a' (0 + 1 <= 2) and stops
    // at byte 1, since 1 + 2 is greater than 2.
    if (!IsValid() || byteOffset < ByteOffset()) Reset();
    while (IsValid() && byteOffset >= fRunByteStart + fRun->fBytes) NextRun();
    // Stops on the character that holds the byte.
    while (IsValid() && ByteOffset() + CurrentCharSize() <= byteOffset) NextChar();
}

// --- Measuring -------------------------------------------------------------------------------

void MeasureStyledText(MMSurface& surface, const TSMStyledText& text, int32_t startCharacter, int32_t count,
                       UUDelta& size, int32_t& descent) {
    size = UUDelta(0, 0);
    descent = 0;
    if (count <= 0) return;
    TSMStyleRunIterator runs(&text);
    runs.SeekTo(std::max(startCharacter, 0));
    // Characters before the text use up part of the count: start -2 with count 5 measures 3
    // characters from index 0. A result of zero or less skips the loop.
    int32_t remaining = startCharacter < 0 ? count + startCharacter : count;
    while (remaining > 0 && runs.IsValid()) {
        std::unique_ptr<MMSystemFont> font = runs.CurrentStyle().MakeFont();
        surface.SetFont(font.get());
        const int32_t ascent = surface.FontAscent();
        const int32_t fontDescent = surface.FontDescent();
        const int32_t characters = std::min(remaining, runs.RemainingCharsInRun());
        // The bytes of those characters: the run's rest, or as many bytes as
        // the characters take.
        int32_t bytes = runs.RemainingBytesInRun();
        if (characters < runs.RemainingCharsInRun()) {
            const char* first = runs.CurrentChar();
            // A copy walks ahead to find the end, because runs must stay on the first character
            // for the TextWidth call.
            TSMStyleRunIterator end = runs;
            for (int32_t i = 0; i < characters; ++i) end.NextChar();
            bytes = static_cast<int32_t>(end.CurrentChar() - first);
        }
        // Widths are added in 64 bits and clamped, so a very long text gives the largest
        // coordinate instead of overflowing.
        if (bytes > 0) size.fDx = UUDefaultGeometryTraits::Saturate(int64_t{size.fDx} + surface.TextWidth(runs.CurrentChar(), bytes));
        size.fDy = std::max(size.fDy, ascent + fontDescent);
        descent = std::max(descent, fontDescent);
        // The surface was given a plain pointer, so the font is released before the unique_ptr
        // destroys it at the end of this pass.
        surface.ReleaseFont();
        remaining -= characters;
        // Correct after a partly measured run too: remaining is then 0 and the loop ends.
        runs.NextRun();
    }
}
