/*
 * Keeps a string in one zero-terminated buffer and describes its styling through a separate chain
 * of runs holding character and byte counts. An edit checks its range, makes room, splits a run
 * where the edit begins, moves the bytes, brings the run counts in line and ends in MergeRuns.
 * Positions are found by walking the chain from its anchor, so the counts must match the buffer
 * whenever an index is turned into a byte offset. The cursor walks the same chain and buffer,
 * remembering its place so that moving forward need not start over.
 */
#include "zibs/text/TSMStyledText.h"

#include "engine/ProjectServices.h"
#include "engine/TSMStyledText.h"
#include "zibs/TSMTextEditor.h"
#include "zibs/text/StyleInformation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace zibs {

namespace {

// Byte lengths are kept in int32_t. The limit itself is 64 bits wide so that sums compared with it
// are formed without wrapping.
constexpr uint64_t kMaxBytes = std::numeric_limits<int32_t>::max();

// The size of the character at bytes when at most available bytes may be
// read: 2 for a lead byte with its second byte in reach, else 1.
int32_t CharSizeWithin(const char* bytes, int32_t available) {
    // The length test comes first, so with fewer than two bytes in reach no byte is read. The
    // second byte itself is not examined.
    return available >= 2 && UUCharByteCount(static_cast<uint8_t>(bytes[0])) == 2 ? 2 : 1;
}

} // namespace

// --- runs

std::unique_ptr<TSMStyleRun> TSMStyleRun::NewRun(const StyleInfoBase& style) {
    // The constructor is private, which rules out make_unique, and nothrow turns a failed
    // allocation into the null tested below.
    std::unique_ptr<TSMStyleRun> run(new (std::nothrow) TSMStyleRun());
    if (run == nullptr) {
        return nullptr;
    }
    run->fStyle = style.Clone();
    return run->fStyle != nullptr ? std::move(run) : nullptr;
}

// Defined here because the header only forward-declares StyleInfoBase, and deleting the owned
// style needs the complete type.
TSMStyleRun::~TSMStyleRun() = default;

std::unique_ptr<TSMStyleRun> TSMStyleRun::CloneRun() const {
    if (fStyle == nullptr) {
        return nullptr; // the anchor
    }
    std::unique_ptr<TSMStyleRun> run = NewRun(*fStyle);
    if (run != nullptr) {
        run->Grow(fCharacters, fBytes);
    }
    return run;
}

// The links are raw pointers, so ownership passes from the unique_ptr to the chain. The run must
// not be null. Its own links are set before fNext is overwritten, as the old successor is still
// needed for them.
TSMStyleRun* TSMStyleRun::LinkAfter(std::unique_ptr<TSMStyleRun> run) {
    TSMStyleRun* linked = run.release();
    linked->fPrevious = this;
    linked->fNext = fNext;
    if (fNext != nullptr) {
        fNext->fPrevious = linked;
    }
    fNext = linked;
    return linked;
}

// Ownership goes back to the caller, which is why UnlinkAndDelete merely drops the result. The
// links are cleared here, so a caller walking the chain must read Next() beforehand.
std::unique_ptr<TSMStyleRun> TSMStyleRun::Unlink() {
    if (fPrevious == nullptr) {
        return nullptr;
    }
    fPrevious->fNext = fNext;
    if (fNext != nullptr) {
        fNext->fPrevious = fPrevious;
    }
    fPrevious = nullptr;
    fNext = nullptr;
    return std::unique_ptr<TSMStyleRun>(this);
}

// --- creation

std::unique_ptr<TSMStyledText> TSMStyledText::Create(const char* string, const StyleInfoBase* style,
                                                     uint32_t capacity, uint32_t growthStep,
                                                     uint32_t maximumCapacity) {
    int32_t bytes = 0;
    int32_t characters = 0;
    if (!MeasureString(string, bytes, characters) || (bytes > 0 && style == nullptr)) {
        return nullptr;
    }
    // One byte is the least that can hold the terminator. With capacity 0 and a string of 3 bytes,
    // room becomes 1 and then 4. A maximumCapacity of 0 therefore refuses even an empty text.
    uint64_t room = std::max<uint64_t>(capacity, 1);
    room = std::max<uint64_t>(room, uint64_t{static_cast<uint32_t>(bytes)} + 1);
    if (room > maximumCapacity) {
        return nullptr;
    }
    std::unique_ptr<TSMStyledText> text(new (std::nothrow) TSMStyledText());
    if (text == nullptr) {
        return nullptr;
    }
    text->fText.reset(new (std::nothrow) char[room]);
    if (text->fText == nullptr) {
        return nullptr;
    }
    text->fCapacity = static_cast<uint32_t>(room);
    text->fGrowthStep = growthStep;
    text->fMaximumCapacity = maximumCapacity;
    if (bytes > 0) {
        // An early return from here on destroys the text, which frees the buffer and whatever has
        // been linked.
        std::unique_ptr<TSMStyleRun> run = TSMStyleRun::NewRun(*style);
        if (run == nullptr) {
            return nullptr;
        }
        run->Grow(characters, bytes);
        text->fAnchor.LinkAfter(std::move(run));
        std::memcpy(text->fText.get(), string, static_cast<size_t>(bytes));
        text->fByteLength = bytes;
        text->fCharacterCount = characters;
    }
    // Written for the empty text too, since Reserve and Duplicate copy fByteLength + 1 bytes and
    // rely on a terminator being there.
    text->fText[static_cast<size_t>(bytes)] = '\0';
    return text;
}

std::unique_ptr<TSMUndoBuffer> TSMStyledText::CreateUndoBuffer(uint32_t capacity, uint32_t maximumCapacity,
                                                               uint32_t growthStep) {
    // The two functions order their arguments differently: the maximum comes before the growth
    // step here and after it in Create.
    return TSMUndoBuffer::Create(Create(nullptr, nullptr, capacity, growthStep, maximumCapacity));
}

TSMStyledText::~TSMStyledText() { DeleteRuns(); }

// The anchor lets go of the chain first, and each successor is read before its run is deleted. The
// text's counts are left alone, so Clear resets them itself.
void TSMStyledText::DeleteRuns() {
    TSMStyleRun* run = fAnchor.fNext;
    fAnchor.fNext = nullptr;
    while (run != nullptr) {
        TSMStyleRun* next = run->fNext;
        delete run;
        run = next;
    }
}

// --- strings

bool TSMStyledText::MeasureString(const char* string, int32_t& bytes, int32_t& characters) {
    // Strings count alike in the engine's styled text and in this one.
    return ::TSMStyledText::MeasureString(string, bytes, characters);
}

int32_t TSMStyledText::CountChars(const char* string) {
    int32_t characters = 0;
    for (const char* p = string; p != nullptr && *p != '\0'; ++characters) {
        // A lead byte before the terminator counts as a character of its own.
        p += UUCharByteCount(static_cast<uint8_t>(*p)) == 2 && p[1] != '\0' ? 2 : 1;
    }
    return characters;
}

int32_t TSMStyledText::BytesOfChars(const char* string, int32_t n) {
    if (string == nullptr || n < 0) {
        return 0;
    }
    const char* p = string;
    for (int32_t i = 0; i < n; ++i) {
        // The string ended before n characters were passed: "abc" with n = 5 gives 0, with n = 2
        // it gives 2. As n = 0 gives 0 as well, the result alone does not tell the cases apart.
        if (*p == '\0') {
            return 0;
        }
        p += UUCharByteCount(static_cast<uint8_t>(*p)) == 2 && p[1] != '\0' ? 2 : 1;
    }
    return static_cast<int32_t>(p - string);
}

// --- positions

int32_t TSMStyledText::FreeRoom() const {
    // One byte is set aside for the terminator: capacity 16 with 5 bytes of text leaves 10. The
    // sum is made in 64 bits and cut to what int32_t can hold.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{fCapacity} - fByteLength - 1, kMaxBytes));
}

int32_t TSMStyledText::RunCount() const {
    int32_t count = 0;
    for (const TSMStyleRun* run = fAnchor.fNext; run != nullptr; run = run->fNext) {
        ++count;
    }
    return count;
}

TSMStyleRun* TSMStyledText::FindRun(int32_t characterIndex, int32_t* runCharacterStart,
                                    int32_t* runByteStart) const {
    if (characterIndex < 0 || characterIndex >= fCharacterCount) {
        return nullptr;
    }
    int32_t character = 0;
    int32_t byte = 0;
    for (TSMStyleRun* run = fAnchor.fNext; run != nullptr; run = run->fNext) {
        // The start belongs to a run and the end does not. With runs of 3 and 4 characters, index
        // 3 fails 3 < 3 and is found in the second run, which starts at 3. A run without
        // characters can never match.
        if (characterIndex < character + run->fCharacters) {
            if (runCharacterStart != nullptr) {
                *runCharacterStart = character;
            }
            if (runByteStart != nullptr) {
                *runByteStart = byte;
            }
            return run;
        }
        character += run->fCharacters;
        byte += run->fBytes;
    }
    return nullptr;
}

int32_t TSMStyledText::ByteOffset(int32_t characterIndex) const {
    // The end of the text lies in no run, so FindRun would refuse it. Insertions at the end depend
    // on this answer.
    if (characterIndex == fCharacterCount) {
        return fByteLength;
    }
    int32_t runCharacter = 0;
    int32_t runByte = 0;
    const TSMStyleRun* run = FindRun(characterIndex, &runCharacter, &runByte);
    if (run == nullptr) {
        return 0;
    }
    // Characters are counted within their run, never across its end.
    const char* bytes = fText.get() + runByte;
    int32_t offset = 0;
    // Only the characters of the run before the index are measured. If a run starts at character 2
    // and byte 2 and holds a double-byte character followed by a single one, index 3 steps over 2
    // bytes and yields 4.
    for (int32_t i = runCharacter; i < characterIndex && offset < run->fBytes; ++i) {
        offset += CharSizeWithin(bytes + offset, run->fBytes - offset);
    }
    return runByte + offset;
}

int32_t TSMStyledText::CharEnd(int32_t characterIndex) const {
    const int32_t offset = ByteOffset(characterIndex);
    int32_t runByte = 0;
    const TSMStyleRun* run = FindRun(characterIndex, nullptr, &runByte);
    if (run == nullptr) {
        return offset;
    }
    // As ByteOffset counts: a character never reaches past its run.
    return offset + CharSizeWithin(fText.get() + offset, runByte + run->fBytes - offset) - 1;
}

int32_t TSMStyledText::RangeByteLength(int32_t a, int32_t n) const {
    if (n <= 0) {
        return 0;
    }
    // CharEnd is inclusive, hence the + 1. In the run described in ByteOffset, characters 2 and 3
    // end at byte 4 and begin at byte 2, giving 3 bytes. The range is not checked here, so the
    // caller must keep it inside the text.
    return CharEnd(a + n - 1) - ByteOffset(a) + 1;
}

// Limits from above only: a negative n comes back unchanged, and the start of a range is not taken
// into account.
int32_t TSMStyledText::ClampCount(int32_t n) const { return std::min(n, fCharacterCount); }

const StyleInfoBase* TSMStyledText::StyleAt(int32_t characterIndex) const {
    const TSMStyleRun* run = FindRun(characterIndex);
    return run != nullptr ? run->fStyle.get() : nullptr;
}

const StyleInfoBase* TSMStyledText::StyleBefore(int32_t characterIndex) const {
    if (fAnchor.fNext == nullptr) {
        return nullptr;
    }
    // At the border of two runs the left one decides. The style answered lives in its run and goes
    // with it when an edit or MergeRuns deletes that run.
    return characterIndex == 0 ? fAnchor.fNext->fStyle.get() : StyleAt(characterIndex - 1);
}

// InsertText calls this after SplitAt and before the counts change, so that the run holding a - 1
// ends exactly at a.
TSMStyleRun* TSMStyledText::RunBefore(int32_t a) {
    if (a <= 0) {
        return &fAnchor;
    }
    TSMStyleRun* run = FindRun(a - 1);
    return run != nullptr ? run : &fAnchor;
}

// --- growth and raw bytes

// The text needs byteLength + n + 1 bytes. The capacity grows by whole
// growth steps, at least n + 1 bytes' worth, cut to the maximum capacity.
bool TSMStyledText::Reserve(int32_t n) {
    if (n < 0) {
        return false;
    }
    // The sum is made in 64 bits, so a large n cannot wrap round and look as if it fitted.
    const uint64_t need = uint64_t{static_cast<uint32_t>(fByteLength)} + static_cast<uint32_t>(n) + 1;
    if (need <= fCapacity) {
        return true;
    }
    if (need > fMaximumCapacity || need - 1 > kMaxBytes) {
        return false;
    }
    uint64_t grown = need;
    if (fGrowthStep != 0) {
        const uint64_t step = fGrowthStep;
        // With capacity 16, length 10, n = 20 and step 16, need is 31 and the buffer grows by 16 *
        // (21 / 16 + 1) = 32 to 48. A maximum of 40 would cut that to 40, which still covers need
        // because of the test above.
        grown = fCapacity + step * ((static_cast<uint64_t>(n) + 1) / step + 1);
    }
    grown = std::min<uint64_t>(std::max(grown, need), fMaximumCapacity);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[grown]);
    if (buffer == nullptr) {
        return false;
    }
    std::memcpy(buffer.get(), fText.get(), static_cast<size_t>(fByteLength) + 1);
    // The old buffer is freed here, so pointers taken from it, including earlier results of
    // Text(), no longer hold.
    fText = std::move(buffer);
    fCapacity = static_cast<uint32_t>(grown);
    return true;
}

bool TSMStyledText::InsertBytes(int32_t offset, const char* bytes, int32_t b, int32_t c) {
    if (bytes == nullptr || bytes[0] == '\0') {
        return false;
    }
    if (b == 0 || c == 0) {
        return true;
    }
    // The capacity must cover the terminator as well as the new bytes. The offset is not tested
    // for lying between two characters; the callers pass 0 or a result of ByteOffset.
    if (b < 0 || c < 0 || offset < 0 || offset > fByteLength ||
        uint64_t{fCapacity} < uint64_t{static_cast<uint32_t>(fByteLength)} + static_cast<uint32_t>(b) + 1) {
        return false;
    }
    char* buffer = fText.get();
    // Source and target overlap when the tail moves up, which needs memmove. The inserted bytes go
    // in by memcpy and so must not come from this buffer.
    std::memmove(buffer + offset + b, buffer + offset, static_cast<size_t>(fByteLength - offset));
    std::memcpy(buffer + offset, bytes, static_cast<size_t>(b));
    fByteLength += b;
    buffer[fByteLength] = '\0';
    fCharacterCount += c;
    return true;
}

// --- runs of the text

bool TSMStyledText::SplitAt(int32_t i) {
    if (i < 0 || i > fCharacterCount) {
        return false;
    }
    if (i == 0 || i == fCharacterCount) {
        return true;
    }
    int32_t r = 0;
    int32_t s = 0;
    TSMStyleRun* run = FindRun(i, &r, &s);
    if (run == nullptr) {
        return false;
    }
    if (r == i) {
        return true;
    }
    // The right half is made before the left one is cut, so a failed allocation leaves the chain
    // as it was.
    std::unique_ptr<TSMStyleRun> right = TSMStyleRun::NewRun(*run->fStyle);
    if (right == nullptr) {
        return false;
    }
    // Taken while the run still has its old counts, because ByteOffset reads them.
    const int32_t q = ByteOffset(i);
    // Take a run at character 2 and byte 2 with 4 characters in 6 bytes, split at i = 4 where q is
    // 5. The right part gets 2 + 4 - 4 = 2 characters and 6 + 2 - 5 = 3 bytes, the left keeps 2
    // and 3, and the sums stay 4 and 6.
    right->Grow(r + run->fCharacters - i, run->fBytes + s - q);
    run->fCharacters = i - r;
    run->fBytes = q - s;
    run->LinkAfter(std::move(right));
    return true;
}

// Deletes runs, so pointers to runs or their styles held across this call may be left dangling.
void TSMStyledText::MergeRuns() {
    TSMStyleRun* current = fAnchor.fNext;
    // Empty runs at the head go first: there is no run before them to join.
    while (current != nullptr && current->fCharacters == 0) {
        TSMStyleRun* next = current->fNext;
        current->UnlinkAndDelete();
        current = next;
    }
    while (current != nullptr && current->fNext != nullptr) {
        TSMStyleRun* next = current->fNext;
        // Empty runs go before styles are compared, so that the neighbours on either side of one
        // meet and can be joined. After a removal or a join current stays put, which lets a row of
        // equal runs collapse into one.
        if (next->fCharacters == 0) {
            next->UnlinkAndDelete();
        } else if (current->fStyle->IsEqual(*next->fStyle)) {
            current->Grow(next->fCharacters, next->fBytes);
            next->UnlinkAndDelete();
        } else {
            current = next;
        }
    }
}

// --- editing

bool TSMStyledText::InsertText(int32_t characterIndex, const char* string, const StyleInfoBase& style) {
    if (string == nullptr || string[0] == '\0') {
        return false;
    }
    const char* own = fText.get();
    // Reserve may free this buffer and the memmove below shifts it, so a string inside it would
    // change while being read.
    if (string >= own && string < own + fCapacity) {
        return false;
    }
    if (characterIndex < 0 || characterIndex > fCharacterCount) {
        return false;
    }
    int32_t b = 0;
    int32_t c = 0;
    if (!MeasureString(string, b, c) ||
        uint64_t{static_cast<uint32_t>(fByteLength)} + static_cast<uint32_t>(b) > kMaxBytes) {
        return false;
    }
    // Everything that can fail comes before the first change.
    std::unique_ptr<TSMStyleRun> run = TSMStyleRun::NewRun(style);
    // The style has been cloned by now, so the caller may pass one belonging to this text even
    // though MergeRuns can delete its run.
    if (run == nullptr || !Reserve(b) || !SplitAt(characterIndex)) {
        return false;
    }
    // Must be found before the new run is linked: afterwards the chain would count bytes that are
    // not yet in the buffer.
    const int32_t offset = ByteOffset(characterIndex);
    run->Grow(c, b);
    RunBefore(characterIndex)->LinkAfter(std::move(run));
    // Fetched again because Reserve may have replaced the buffer that own pointed to.
    char* buffer = fText.get();
    std::memmove(buffer + offset + b, buffer + offset, static_cast<size_t>(fByteLength - offset));
    std::memcpy(buffer + offset, string, static_cast<size_t>(b));
    fByteLength += b;
    fCharacterCount += c;
    buffer[fByteLength] = '\0';
    // Inserting 1 character at index 3 of a 5-character run of equal style makes parts of 3, 1 and
    // 2, which join here into one run of 6.
    MergeRuns();
    return true;
}

bool TSMStyledText::DeleteText(int32_t a, int32_t n) {
    // The count is compared with fCharacterCount - a because a + n could overflow. A start at the
    // very end is refused even when n is 0.
    if (a < 0 || n < 0 || a >= fCharacterCount || n > fCharacterCount - a) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    // Both values are worked out from the runs and must be taken before Shrink alters them.
    const int32_t q = ByteOffset(a);
    const int32_t b = RangeByteLength(a, n);
    // Each run loses the characters and bytes it shares with the range,
    // counted before the bytes move.
    int32_t character = 0;
    int32_t byte = 0;
    for (TSMStyleRun* run = fAnchor.fNext; run != nullptr && character < a + n; run = run->fNext) {
        // Saved because Shrink changes the run, while the running positions must advance by the
        // sizes it had before.
        const int32_t runCharacters = run->fCharacters;
        const int32_t runBytes = run->fBytes;
        const int32_t from = std::max(character, a);
        const int32_t to = std::min(character + runCharacters, a + n);
        if (from < to) {
            // Only the two ends of the range can fall inside a run; elsewhere the run's own
            // borders serve. With single-byte runs of 3 and 4 characters, a = 2 and n = 3, the
            // first run loses 1 character and byte and the second loses 2, leaving 2 and 2.
            const int32_t fromByte = from == a ? q : byte;
            const int32_t toByte = to == a + n ? q + b : byte + runBytes;
            run->Shrink(to - from, toByte - fromByte);
        }
        character += runCharacters;
        byte += runBytes;
    }
    char* buffer = fText.get();
    // The + 1 carries the terminator along with the tail.
    std::memmove(buffer + q, buffer + q + b, static_cast<size_t>(fByteLength - q - b) + 1);
    fCharacterCount -= n;
    fByteLength -= b;
    // Runs that lost their whole content are removed here, and the runs on either side of the gap
    // are joined if their styles are equal.
    MergeRuns();
    return true;
}

bool TSMStyledText::InsertStyledText(int32_t a, const TSMStyledText& other) {
    if (&other == this || (other.fText != nullptr && other.fText == fText) || a < 0 || a > fCharacterCount) {
        return false;
    }
    if (other.fCharacterCount == 0) {
        return true;
    }
    const TSMStyleRun* first = other.fAnchor.fNext;
    if (first == nullptr) {
        return false; // characters without runs: a broken text
    }
    // A single run covers the other text, so the plain insertion does the whole job.
    if (first->fCharacters == other.fCharacterCount) {
        return InsertText(a, other.fText.get(), *first->fStyle);
    }
    if (uint64_t{static_cast<uint32_t>(fByteLength)} + static_cast<uint32_t>(other.fByteLength) > kMaxBytes) {
        return false;
    }
    // The runs are cloned before this text is touched, so a failed clone leaves it unchanged.
    // Until they are linked, the vector owns the copies.
    std::vector<std::unique_ptr<TSMStyleRun>> copies;
    for (const TSMStyleRun* run = first; run != nullptr; run = run->fNext) {
        std::unique_ptr<TSMStyleRun> copy = run->CloneRun();
        if (copy == nullptr) {
            return false;
        }
        copies.push_back(std::move(copy));
    }
    if (!Reserve(other.fByteLength) || !SplitAt(a)) {
        return false;
    }
    if (!InsertBytes(ByteOffset(a), other.fText.get(), other.fByteLength, other.fCharacterCount)) {
        MergeRuns(); // the split alone changed nothing the reader sees
        return false;
    }
    // The runs that held the text before the insertion still count the
    // characters before a, so the run holding a - 1 is found as before.
    int32_t before = 0;
    TSMStyleRun* after = &fAnchor;
    // After SplitAt some run ends at a, so the walk stops with before equal to a. With runs of 2
    // and 3 and a = 2 it passes the first and stops, as 2 + 3 > 2. With a = 0 it stays at the
    // anchor.
    while (after->fNext != nullptr && before + after->fNext->fCharacters <= a) {
        after = after->fNext;
        before += after->fCharacters;
    }
    // Each copy is linked behind the one before it, which keeps the other text's order.
    for (std::unique_ptr<TSMStyleRun>& copy : copies) {
        after = after->LinkAfter(std::move(copy));
    }
    MergeRuns();
    return true;
}

bool TSMStyledText::CopyRangeInto(TSMStyledText& destination, int32_t a, int32_t n) const {
    if (&destination == this) {
        return false; // clearing the destination would lose the source
    }
    // Comes before the range test so that a refused range also leaves the destination empty. An n
    // of 0 then succeeds whatever a is.
    destination.Clear();
    if (n == 0) {
        return true;
    }
    if (a < 0 || n < 0 || a >= fCharacterCount || n > fCharacterCount - a) {
        return false;
    }
    const int32_t q = ByteOffset(a);
    const int32_t b = CharEnd(a + n - 1) - q + 1;
    // The destination grows under its own growth step and maximum, so the copy can fail although
    // the source is larger.
    if (!destination.Reserve(b) || !destination.InsertBytes(0, fText.get() + q, b, n)) {
        destination.Clear();
        return false;
    }
    int32_t r = 0;
    int32_t s = 0;
    const TSMStyleRun* run = FindRun(a, &r, &s);
    TSMStyleRun* last = &destination.fAnchor;
    int32_t characters = n;
    int32_t bytes = b;
    bool first = true;
    while (run != nullptr && characters > 0) {
        std::unique_ptr<TSMStyleRun> copy = run->CloneRun();
        if (copy == nullptr) {
            destination.Clear();
            return false;
        }
        // The range may begin inside the first run, whose part before a is dropped from the copy.
        // For single-byte runs of 3 and 4 with a = 2 and n = 3, the first copy shrinks from 3 to
        // 1.
        if (first && r < a) {
            copy->Shrink(a - r, q - s);
        }
        first = false;
        // The run in which the range ends takes just what is left, in the same example 2 of the
        // second run's 4 characters.
        if (copy->fCharacters >= characters) {
            copy->fCharacters = characters;
            copy->fBytes = bytes;
            characters = 0;
        } else {
            characters -= copy->fCharacters;
            bytes -= copy->fBytes;
        }
        last = last->LinkAfter(std::move(copy));
        run = run->fNext;
    }
    if (characters > 0) {
        destination.Clear(); // the runs did not cover the text
        return false;
    }
    return true;
}

std::unique_ptr<TSMStyledText> TSMStyledText::Duplicate() const {
    if (fText == nullptr) {
        return nullptr;
    }
    std::unique_ptr<TSMStyledText> copy(new (std::nothrow) TSMStyledText());
    if (copy == nullptr) {
        return nullptr;
    }
    copy->fByteLength = fByteLength;
    copy->fCharacterCount = fCharacterCount;
    copy->fCapacity = fCapacity;
    copy->fGrowthStep = fGrowthStep;
    copy->fMaximumCapacity = fMaximumCapacity;
    TSMStyleRun* last = &copy->fAnchor;
    for (const TSMStyleRun* run = fAnchor.fNext; run != nullptr; run = run->fNext) {
        std::unique_ptr<TSMStyleRun> clone = run->CloneRun();
        if (clone == nullptr) {
            return nullptr;
        }
        last = last->LinkAfter(std::move(clone));
    }
    // The full capacity is allocated, not just the used part, because copy->fCapacity already
    // promises it. On failure the copy's destructor deletes the cloned runs.
    copy->fText.reset(new (std::nothrow) char[fCapacity]);
    if (copy->fText == nullptr) {
        return nullptr;
    }
    std::memcpy(copy->fText.get(), fText.get(), static_cast<size_t>(fByteLength) + 1);
    return copy;
}

void TSMStyledText::Clear() {
    if (fText != nullptr) {
        fText[0] = '\0';
    }
    fByteLength = 0;
    fCharacterCount = 0;
    DeleteRuns();
}

bool TSMStyledText::ApplyToRange(TSMStyleChange& change, int32_t a, int32_t n) {
    if (a < 0 || n < 0 || a > fCharacterCount || n > fCharacterCount - a) {
        return false;
    }
    // A change works on a whole run's style, so the range must begin and end at run borders before
    // anything is applied.
    if ((a != 0 && !SplitAt(a)) || (a + n < fCharacterCount && !SplitAt(a + n))) {
        return false;
    }
    // FindRun gives null when a is the end of the text, and nothing is applied. Otherwise n
    // reaches exactly 0 at the border made above: a run of 10 with a = 3 and n = 4 becomes 3, 4
    // and 3, and one pass takes n from 4 to 0.
    for (TSMStyleRun* run = FindRun(a); run != nullptr && n > 0; run = run->fNext) {
        change.Apply(*run->fStyle);
        n -= run->fCharacters;
    }
    // The change may have made neighbours equal. For n = 0 inside a run, this also joins the two
    // halves again.
    MergeRuns();
    return true;
}

// --- cursor

void StyleRunCursor::Attach(const TSMStyledText* text) {
    fText = text;
    Reset();
}

// Sets the whole position at once, so run and offsets cannot drift apart. A null run makes the
// cursor invalid.
void StyleRunCursor::StartRun(const TSMStyleRun* run, int32_t characterStart, int32_t byteStart) {
    fRun = run;
    fRunCharacterStart = characterStart;
    fRunByteStart = byteStart;
    fCharacterInRun = 0;
    fByteInRun = 0;
}

void StyleRunCursor::Reset() { StartRun(fText != nullptr ? fText->FirstRun() : nullptr, 0, 0); }

const StyleInfoBase* StyleRunCursor::GetStyle() const { return IsValid() ? fRun->Style() : nullptr; }

const char* StyleRunCursor::CurrentChar() const { return IsValid() ? fText->Text() + ByteOffset() : nullptr; }

int32_t StyleRunCursor::GetByteWidth() const {
    // Uses the same measure as ByteOffset in the text, limited to the rest of the run, so cursor
    // and text agree on where characters lie.
    return IsValid() ? CharSizeWithin(CurrentChar(), fRun->Bytes() - fByteInRun) : 0;
}

int32_t StyleRunCursor::RemainingCharsInRun() const { return IsValid() ? fRun->Characters() - fCharacterInRun : 0; }

int32_t StyleRunCursor::RemainingBytesInRun() const { return IsValid() ? fRun->Bytes() - fByteInRun : 0; }

bool StyleRunCursor::NextRun() {
    if (!IsValid()) {
        return false;
    }
    // The arguments are worked out from the old run before StartRun replaces it. Past the last
    // run, the starts hold the totals of the runs walked over.
    StartRun(fRun->Next(), fRunCharacterStart + fRun->Characters(), fRunByteStart + fRun->Bytes());
    return IsValid();
}

bool StyleRunCursor::NextChar(bool* newRun) {
    if (newRun != nullptr) {
        *newRun = false;
    }
    if (!IsValid()) {
        return false;
    }
    fByteInRun += GetByteWidth();
    fCharacterInRun += 1;
    // A run whose counts disagree ends at whichever runs out first.
    if (fCharacterInRun >= fRun->Characters() || fByteInRun >= fRun->Bytes()) {
        // Also set when the last run ends, so newRun can be true while the return value is false.
        if (newRun != nullptr) {
            *newRun = true;
        }
        return NextRun();
    }
    return true;
}

void StyleRunCursor::SeekTo(int32_t characterIndex) {
    if (fText == nullptr || characterIndex < 0 || characterIndex >= fText->CharacterCount()) {
        fRun = nullptr;
        return;
    }
    // The cursor moves forward only, so a target behind it means starting again at the first run.
    if (!IsValid() || characterIndex < CharacterIndex()) {
        Reset();
    }
    // Whole runs are skipped by their counts before single characters are stepped. With runs of 3
    // and 4 and the cursor at 1, seeking 5 jumps to 3 and then takes two steps.
    while (IsValid() && characterIndex >= fRunCharacterStart + fRun->Characters()) {
        NextRun();
    }
    while (IsValid() && CharacterIndex() < characterIndex) {
        NextChar();
    }
}

void StyleRunCursor::SeekToByte(int32_t byteOffset) {
    if (fText == nullptr || byteOffset < 0 || byteOffset >= fText->ByteLength()) {
        fRun = nullptr;
        return;
    }
    if (!IsValid() || byteOffset < ByteOffset()) {
        Reset();
    }
    while (IsValid() && byteOffset >= fRunByteStart + fRun->Bytes()) {
        NextRun();
    }
    // Moves on only while the current character ends at or before the target. If a double-byte
    // character covers bytes 2 and 3, seeking byte 3 stays at 2, because 2 + 2 is beyond 3.
    while (IsValid() && ByteOffset() + GetByteWidth() <= byteOffset) {
        NextChar();
    }
}

} // namespace zibs
