/*
 * Keeps the rules of a scrolling font list apart from any drawing: which faces are listed, how
 * names are compared, copied and shortened, and the row and offset arithmetic. Nothing is
 * remembered between calls; the caller holds the current row and the scroll offset and passes them
 * in. Offsets run from 0 at the top down to minus the maximum scroll, and MakeFontListGeometry
 * supplies the visible row count and maximum scroll that the scrolling and key functions take.
 */
#include "zibs/design/FontListRules.h"

#include "platform/CodePage.h"
#include "platform/Font.h"
#include "platform/FontList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace zibs {

namespace {

// Where each character of the text starts, so that shortening never cuts a
// double-byte character in half.
std::vector<size_t> CharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        // A lead byte that ends the text counts as a character of one byte, so the index never
        // passes the end.
        i += plat::IsLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return starts;
}

} // namespace

// Bytes compare as signed, so those from 0x80 up sort before ASCII letters.
int CompareFaceNames(const char* a, const char* b) {
    for (int32_t i = 0; i < kFaceNameBytes; ++i) {
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

// The field is cleared before the name is read, so the name must not lie inside it. With size 32,
// thirty single bytes followed by a double-byte character stop at 30, since 32 would leave no room
// for the NUL.
void CopyFaceName(char* field, size_t size, const char* name) {
    if (size == 0) return;
    std::memset(field, 0, size);
    if (name == nullptr) return;
    size_t n = 0;
    while (name[n] != '\0') {
        const size_t step = plat::IsLeadByte(static_cast<uint8_t>(name[n])) && name[n + 1] != '\0' ? 2 : 1;
        if (n + step > size - 1) break;
        n += step;
    }
    std::memcpy(field, name, n);
}

// The result points into the reported vector, which must outlive it unchanged, and keeps its
// order.
std::vector<const plat::FontFamily*> ListedFaces(const std::vector<plat::FontFamily>& reported,
                                                 int16_t minimumHeight, int16_t maximumHeight, bool skipVertical) {
    const bool limited = minimumHeight > 0 || maximumHeight > 0;
    std::vector<const plat::FontFamily*> faces;
    std::set<std::string> seen;
    for (const plat::FontFamily& family : reported) {
        // Keeps the count within int16_t.
        if (faces.size() >= 32767) break;
        if (!family.scalable || family.face.empty()) continue;
        if (skipVertical && family.face[0] == '@') continue;
        // Names are recorded before the height test, so only the first family of a name is ever
        // considered.
        if (!seen.insert(family.face).second) continue;
        if (limited) {
            plat::FontDescription description;
            description.face = family.face;
            const int32_t ascent = plat::Font(description).Metrics().ascent;
            if (ascent < minimumHeight) continue;
            if (maximumHeight > 0 && ascent > maximumHeight) continue;
        }
        faces.push_back(&family);
    }
    return faces;
}

std::string ShortenText(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    if (text.empty() || fits(text)) return text;
    std::vector<size_t> starts = CharacterStarts(text);
    std::string shortened = text;
    while (!starts.empty() && !fits(shortened)) {
        shortened.resize(starts.back());
        starts.pop_back();
    }
    // If seven characters of "Garamond" fit, "Garamon" loses three more and the result is
    // "Gara...".
    for (int i = 0; i < 3 && !starts.empty(); ++i) {
        shortened.resize(starts.back());
        starts.pop_back();
    }
    return shortened + "...";
}

FontListGeometry MakeFontListGeometry(int32_t x, int32_t y, int32_t width, int32_t rowHeight, int32_t count,
                                      int32_t maximumListHeight) {
    FontListGeometry g;
    if (rowHeight <= 0) rowHeight = 1;
    g.listHeight = rowHeight * std::max(0, count);
    g.left = x;
    g.top = y + rowHeight;
    g.right = x + width;
    g.bottom = y + rowHeight * (std::max(0, count) + 1);
    if (maximumListHeight < g.listHeight) {
        const int32_t maximum = std::max(0, maximumListHeight);
        // Cuts the window to whole rows: with y 100, 10 rows of 16 and a limit of 100, the window
        // is 96 high (116 to 212), showing 6 rows with a maximum scroll of 64.
        g.bottom = g.top + (maximum - maximum % rowHeight);
    }
    g.visibleRows = g.Height() / rowHeight;
    g.maximumScroll = std::max(0, g.listHeight - g.Height());
    return g;
}

int32_t FontListRowAt(int32_t y, int32_t windowTop, int32_t offsetY, int32_t rowHeight, int32_t count) {
    if (rowHeight <= 0 || count <= 0) return 0;
    // With the window top at 116, rows of 16 and offset -32, y 150 gives 2 + 2, row 4.
    const int32_t row = (y - windowTop) / rowHeight + std::abs(offsetY) / rowHeight;
    return std::clamp(row, 0, count - 1);
}

int32_t FontListVisibleRow(int32_t row, int32_t offsetY, int32_t rowHeight) {
    if (rowHeight <= 0) return row;
    return row - std::abs(offsetY) / rowHeight;
}

std::pair<int32_t, bool> FontListScrolledUp(int32_t offsetY, int32_t rowHeight) {
    const int32_t y = offsetY + rowHeight;
    // Landing exactly on 0 still counts as a scroll; only a step past it answers false.
    if (y > 0) return {0, false};
    return {y, true};
}

std::pair<int32_t, bool> FontListScrolledDown(int32_t offsetY, int32_t rowHeight, int32_t maximumScroll) {
    const int32_t y = offsetY - rowHeight;
    if (y < -maximumScroll) return {-maximumScroll, false};
    return {y, true};
}

int32_t FontListOffsetFor(int32_t row, int32_t visibleRows, int32_t rowHeight, int32_t maximumScroll) {
    int32_t y = 0;
    if (row >= visibleRows) y = -(rowHeight * (row - 1));
    // Stops at the last full window: row 9 of 10, with 6 visible rows of 16, gives -128, held to
    // -64.
    return std::max(y, -maximumScroll);
}

FontListKeyStep StepFontListUp(int32_t current, int32_t offsetY, int32_t rowHeight) {
    FontListKeyStep step;
    step.keyRow = current - 1;
    if (step.keyRow < 0) {
        step.keyRow = 0;
        return step;
    }
    step.moves = true;
    // Only requests the scroll; the caller must apply it to its own offset.
    if (FontListVisibleRow(step.keyRow, offsetY, rowHeight) < 0) step.scroll = -1;
    return step;
}

FontListKeyStep StepFontListDown(int32_t current, int32_t count, int32_t visibleRows, int32_t offsetY,
                                 int32_t rowHeight) {
    FontListKeyStep step;
    // A current row of -1, meaning none yet, steps to row 0.
    step.keyRow = current + 1;
    if (step.keyRow > count - 1) {
        step.keyRow = std::max(0, count - 1);
        return step;
    }
    step.moves = true;
    // With 6 visible rows at offset 0, moving from row 5 to 6 requests a scroll.
    if (FontListVisibleRow(step.keyRow, offsetY, rowHeight) > visibleRows - 1) step.scroll = 1;
    return step;
}

} // namespace zibs
