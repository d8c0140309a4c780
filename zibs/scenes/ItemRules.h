#pragma once
// Engine-free rules of the scene items that both editions' item classes
// follow (zibs/scenes and tavik/scenes): cycling caption indices, the looks
// of animated buttons with their fallbacks, and the arithmetic of the
// integer pop-up's cells.
//
// Threads: plain functions and values.

#include <cstdint>
#include <initializer_list>

namespace zibs {

// The index brought into 0 .. count - 1 (modulo the count, negative indices
// wrapped upward); 0 for a count of 0 or less.
constexpr int32_t WrapCaptionIndex(int32_t index, int32_t count) {
    if (count <= 0) return 0;
    index %= count;
    return index < 0 ? index + count : index;
}

// Labels of an animated button's looks.
inline constexpr int32_t kRestLabel = 1;
inline constexpr int32_t kPressedLabel = 5;
inline constexpr int32_t kSelectedLabel = 6;
inline constexpr int32_t kDisabledLabel = 7;
inline constexpr int32_t kEndLabel = 999;

// The first label of the list that the script has (has (label) true), or -1
// when it has none of them. The looks use it with these lists:
//   selected / inactive / arrow released  6, 7, 1
//   disabled                              7, 1
inline constexpr std::initializer_list<int32_t> kSelectedLookLabels = {kSelectedLabel, kDisabledLabel, kRestLabel};
inline constexpr std::initializer_list<int32_t> kDisabledLookLabels = {kDisabledLabel, kRestLabel};

template <class HasLabel>
int32_t FirstPresentLabel(std::initializer_list<int32_t> labels, HasLabel has) {
    for (int32_t label : labels) {
        if (has(label)) return label;
    }
    return -1;
}

// The cells of an integer pop-up: from a minimum to a maximum in steps.
// Cell 0 = minimum, cell count - 1 = maximum, any other cell i = i x step +
// base, base = step x (minimum / step).
struct PopUpCells {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    int32_t base = 0;
    int16_t count = 0; // 0: a chooser without cells

    // A step of 0 or less, or a minimum not below the maximum, gives no
    // cells; so does a list longer than a 16-bit count, or one whose cells of
    // that height reach past the 16-bit range (no screen could show it).
    static PopUpCells Make(int32_t minimum, int32_t maximum, int32_t step, int32_t cellHeight) {
        PopUpCells cells;
        cells.minimum = minimum;
        cells.maximum = maximum;
        cells.step = step;
        if (step <= 0 || minimum >= maximum) return cells;
        cells.base = static_cast<int32_t>(int64_t{step} * (minimum / step));
        int64_t top = int64_t{step} * (maximum / step);
        if (top < maximum) top += step;
        const int64_t count = (top - cells.base) / step + 1;
        if (count > INT16_MAX || count * (cellHeight > 0 ? cellHeight : 1) > INT16_MAX) return cells;
        cells.count = static_cast<int16_t>(count);
        return cells;
    }

    // The value a cell offers; no cell (negative) or one past the end: the
    // current value.
    int32_t Value(int32_t cell, int32_t current) const {
        if (cell < 0 || cell >= count) return current;
        if (cell == 0) return minimum;
        if (cell == count - 1) return maximum;
        return static_cast<int32_t>(int64_t{cell} * step + base);
    }

    // The cell of a point's y inside a list whose first cell starts at
    // listTop, cells of the height; -1 when the caller found the point
    // outside the list or there are no cells.
    int16_t CellAtY(int32_t y, int32_t listTop, int32_t cellHeight) const {
        if (count == 0 || cellHeight <= 0 || y < listTop) return -1;
        const int32_t cell = (y - listTop) / cellHeight;
        return cell < count ? static_cast<int16_t>(cell) : static_cast<int16_t>(-1);
    }
};

// The photo choosers' tags and the value a chooser starts with: 100 for the
// zoom chooser, else the middle of the range.
inline constexpr int32_t kContrastChooserTag = '.';
inline constexpr int32_t kBrightnessChooserTag = '/';
inline constexpr int32_t kZoomChooserTag = '0';
constexpr int32_t PopUpStartValue(int32_t tag, int32_t minimum, int32_t maximum) {
    return tag == kZoomChooserTag ? 100 : static_cast<int32_t>((int64_t{maximum} - minimum) / 2);
}
// The value a photo chooser takes without a photo: 50 for contrast and
// brightness, 100 for zoom; -1 for a chooser of another tag (no change).
constexpr int32_t PhotoChooserDefault(int32_t tag) {
    return tag == kZoomChooserTag ? 100 : (tag == kContrastChooserTag || tag == kBrightnessChooserTag ? 50 : -1);
}

// The integer pop-up interpreter's handling of one mouse sample, for either
// edition's pop-up visual: when whether a button is held changes, a press
// opens the list and tracks the point (SetPressed (true), TrackPoint) and a
// release chooses (SetPressed (false), then ChooseAtPoint); while held the
// point is tracked. The choice goes to the scene's handler, which may
// rebuild the scene: nothing of the interpreter or the visual is touched
// after it. Answers whether to keep the mouse (a button held).
template <class Visual, class Point>
bool PopUpMouseSample(Visual* visual, bool& wasHeld, bool held, const Point& point) {
    if (visual == nullptr) return false;
    if (held != wasHeld) {
        wasHeld = held;
        if (!held) {
            visual->SetPressed(false);
            visual->ChooseAtPoint(point);
            return false;
        }
        visual->SetPressed(true);
    }
    if (held) visual->TrackPoint(point);
    return held;
}

} // namespace zibs
