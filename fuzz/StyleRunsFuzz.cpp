// The bytes as edition Tavik's stored text styles (tavik/text/StyleRuns.h).
// The first byte chooses the reading: bit 0 reads the stream swapped (as an
// "MM" file gives it), bit 1 measures in the double-byte page 932. The rest
// is read as one stored style and, from its start again, as a stored run
// list (counts up to 4,096 characters), each time with a fresh font list
// whose one installed face is the first scalable face of the machine.
//
// A list that reads is used as an editor uses it on a text of its total
// length (made from the input's bytes, exactly that long): every index is
// looked up (RunAt) in both preferences and must land inside the list, in a
// run that holds it; segments are copied between such places and must hold
// exactly the characters between them; a copy is split at every fifth index
// and normalised without changing its total, and leaves no empty run beside
// another and no two equal neighbours; the text and its prefixes are
// measured and drawn into a small artist. Written again and read back, the
// list gives the same styles and counts.
//
// Seeds (corpus/style-runs/) are written by seeds/style-runs/make-seeds.py.

#include "foundation/UUMemory.h"
#include "platform/CodePage.h"
#include "platform/FontList.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"
#include "tavik/text/FontList.h"
#include "tavik/text/StyleRuns.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaximumTotal = 4096;

const std::string& InstalledFace() {
    static const std::string face = [] {
        for (const plat::FontFamily& family : plat::FontFamilies()) {
            if (family.scalable) return family.face;
        }
        return std::string("Sans");
    }();
    return face;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

// The place of run in the list; -1 when it is not in it.
int32_t PlaceInList(const tavik::StyleRun* first, const tavik::StyleRun* run) {
    int32_t place = 0;
    for (const tavik::StyleRun* r = first; r != nullptr; r = r->next, ++place) {
        if (r == run) return place;
    }
    return -1;
}

bool InList(const tavik::StyleRun* first, const tavik::StyleRun* run) { return PlaceInList(first, run) >= 0; }

// Links both ways, no negative count, the total as given.
void CheckList(const tavik::StyleRun* first, int32_t total) {
    Require(first != nullptr && first->previous == nullptr);
    int64_t sum = 0;
    for (const tavik::StyleRun* r = first; r != nullptr; r = r->next) {
        Require(r->count >= 0);
        Require(r->next == nullptr || r->next->previous == r);
        sum += r->count;
    }
    Require(sum == total);
}

void UseRuns(tavik::StyleRun* runs, const std::vector<char>& text, tavik::MMArtist& artist) {
    const int32_t length = static_cast<int32_t>(text.size()) - 1;
    CheckList(runs, length);

    // Every index in and around the text, in both preferences.
    for (int32_t index = -2; index <= length + 2; ++index) {
        for (const bool following : {false, true}) {
            int32_t offset = -1;
            tavik::StyleRun* run = tavik::RunAt(runs, length, index, following, offset);
            Require(InList(runs, run));
            Require(offset >= 0 && offset <= run->count);
            const int32_t start = tavik::RunStart(runs, run);
            if (index >= 0 && index < length) Require(start + offset == index);
            if (index >= length) Require(run->next == nullptr && offset == run->count);
        }
    }

    // Segments between places found by RunAt hold exactly their characters.
    const int32_t step = std::max(1, length / 7);
    for (int32_t a = 0; a <= length; a += step) {
        for (int32_t b = a; b <= length; b += step) {
            int32_t firstOffset = 0;
            int32_t lastOffset = 0;
            const tavik::StyleRun* first = tavik::RunAt(runs, length, a, true, firstOffset);
            const tavik::StyleRun* last = tavik::RunAt(runs, length, b, false, lastOffset);
            // Not preferring the following run, RunAt may find an empty run
            // before the one the segment starts in: copy only forward.
            if (PlaceInList(runs, last) < PlaceInList(runs, first)) continue;
            tavik::StyleRun* segment = tavik::CopyRunSegment(first, firstOffset, last, lastOffset);
            Require(segment != nullptr);
            CheckList(segment, b - a);
            tavik::FreeRuns(segment);
        }
    }

    // A copy split at every fifth index, then normalised.
    tavik::StyleRun* copy = tavik::CopyRuns(runs);
    Require(copy != nullptr);
    CheckList(copy, length);
    for (int32_t index = 0; index < length; index += 5) {
        int32_t offset = 0;
        tavik::StyleRun* run = tavik::RunAt(copy, length, index, true, offset);
        tavik::StyleRun* follower = nullptr;
        Require(tavik::SplitRunAt(run, offset, follower));
        Require(follower == nullptr || InList(copy, follower));
    }
    CheckList(copy, length);
    tavik::StyleRun* current = tavik::LastRun(copy);
    tavik::NormalizeRunList(copy, current);
    CheckList(copy, length);
    Require(InList(copy, current));
    for (const tavik::StyleRun* r = copy; r != nullptr; r = r->next) {
        Require(r->count > 0 || (r == copy && r->next == nullptr));
        Require(r->next == nullptr || !tavik::RunStylesEqual(r->style, r->next->style));
    }
    tavik::FreeRuns(copy);

    // Measured whole and in prefixes, and drawn run by run.
    const tavik::StyleRunsExtent whole = tavik::MeasureStyleRuns(artist, text.data(), runs);
    Require(whole.width >= 0 && whole.ascent >= 0 && whole.descent >= 0);
    for (int32_t n = 1; n <= length; n += step) {
        const tavik::StyleRunsExtent prefix = tavik::MeasureStyleRunsPrefix(artist, text.data(), n, runs);
        Require(prefix.width >= 0);
    }
    int32_t at = 0;
    for (const tavik::StyleRun* r = runs; r != nullptr && at < length; r = r->next) {
        const int32_t count = std::min(r->count, length - at);
        artist.SetFont(r->style.font);
        artist.MoveTextTo(tavik::MMShortPoint{2, 20});
        tavik::DrawRunText(artist, r->style.color, text.data() + at, count);
        artist.ReleaseFont();
        at += count;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    const uint8_t flags = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size); // exact size: a read past it is caught
    plat::SetActiveCodePage((flags & 2) != 0 ? 932 : 1252);

    tavik::FontList list;
    list.SetInstalledFaces({InstalledFace()});
    list.ChooseDefaultFace(InstalledFace().c_str());
    tavik::FontList::SetApplicationList(&list);
    static tavik::MMColorEntry colors[tavik::kColorTableEntries] = {};
    auto artist = tavik::MMArtist::Create(tavik::MMShortBox{0, 0, 64, 32}, colors, false);
    Require(artist != nullptr);

    {
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetSwapBytes((flags & 1) != 0);
        tavik::RunStyle style;
        if (tavik::ReadRunStyle(style, stream, 0)) {
            Require(style.font != nullptr && list.GetInfo(style.font) != nullptr);
            Require(style.justification >= tavik::kJustifyLeft && style.justification <= tavik::kJustifyRight);
        }
    }

    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetSwapBytes((flags & 1) != 0);
    tavik::StyleRun* runs = nullptr;
    const bool read = tavik::ReadRunList(stream, 0, kMaximumTotal, runs);
    if (!read) Require(runs == nullptr);
    if (read && runs != nullptr) {
        // The text: the input's bytes over and over, without NULs.
        const int32_t length = tavik::TotalCount(runs);
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        for (int32_t i = 0; i < length; ++i) {
            const uint8_t c = data[static_cast<size_t>(i) % size];
            text[static_cast<size_t>(i)] = static_cast<char>(c != 0 ? c : ' ');
        }
        UseRuns(runs, text, *artist);

        // Written and read back: the same styles and counts.
        FSGrowableMemory written(256, 256);
        Require(tavik::WriteRunList(runs, written));
        Require(written.Seek(0, kUUSeekBegin));
        tavik::StyleRun* again = nullptr;
        Require(tavik::ReadRunList(written, 0, kMaximumTotal, again));
        const tavik::StyleRun* a = runs;
        const tavik::StyleRun* b = again;
        for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
            Require(a->count == b->count && tavik::RunStylesEqual(a->style, b->style));
        }
        Require(a == nullptr && b == nullptr);
        tavik::FreeRuns(again);
    }
    tavik::FreeRuns(runs);
    tavik::FontList::SetApplicationList(nullptr);
    return 0;
}
