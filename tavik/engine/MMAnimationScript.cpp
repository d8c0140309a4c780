/*
 * Looks up labels and decides whether a script can be played. The check first tests each row on
 * its own, then follows the rows from each label to prove that playing cannot loop without time
 * passing. The player relies on it for its layer indexes and goto targets.
 */
#include "tavik/engine/MMAnimationScript.h"

#include <cstddef>

namespace tavik {

int32_t FindAnimationLabel(const std::vector<AnimationRow>& rows, int16_t label) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].type == kAnimationLabel && rows[r].values[0] == label) {
            return static_cast<int32_t>(r);
        }
    }
    return -1;
}

bool CheckAnimationScript(const std::vector<AnimationRow>& rows) {
    if (rows.empty()) {
        return false;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const AnimationRow& row = rows[r];
        switch (row.type) {
        case kAnimationFrame:
            if (row.values[0] < 0 || row.values[0] >= kAnimationMaxLayers || row.values[4] < 0) {
                return false;
            }
            break;
        case kAnimationGoto:
            if (FindAnimationLabel(rows, row.values[0]) < 0) {
                return false;
            }
            break;
        case kAnimationLabel:
            // The lookup returns the first row with the number, so a second label 7 at row 5 finds
            // the one at row 2 and fails.
            if (FindAnimationLabel(rows, row.values[0]) != static_cast<int32_t>(r)) {
                return false; // given twice
            }
            break;
        case kAnimationCue:
        case kAnimationEnd:
            break;
        default:
            return false;
        }
    }
    // From every label the rows run must reach a lasting frame, an end row or
    // the last row within one pass over the rows.
    const auto count = static_cast<int32_t>(rows.size());
    for (int32_t start = 0; start < count; ++start) {
        if (rows[static_cast<std::size_t>(start)].type != kAnimationLabel) {
            continue;
        }
        int32_t pc = start;
        bool settled = false;
        // count + 1 steps are enough: a run not settled by then has visited some row twice. Label
        // 1 followed by goto 1 has count 2, stands at pc 0, 1, 1 and is refused.
        for (int32_t steps = 0; steps <= count && !settled; ++steps) {
            if (pc >= count) {
                settled = true;
                break;
            }
            const AnimationRow& row = rows[static_cast<std::size_t>(pc)];
            if ((row.type == kAnimationFrame && row.values[4] > 0) || row.type == kAnimationEnd) {
                settled = true;
            } else if (row.type == kAnimationGoto) {
                pc = FindAnimationLabel(rows, row.values[0]) + 1;
            } else {
                ++pc;
            }
        }
        if (!settled) {
            return false;
        }
    }
    return true;
}

} // namespace tavik
