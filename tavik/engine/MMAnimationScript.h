#pragma once
// The script of a first-generation animation (MMAnimationMolecule): one table
// of a script file (MMScriptTable) of 12-byte rows, six int16 in the file's
// byte order, the row type first, then values a to e:
//   1 frame   a layer (0 to 15), b picture id (16 bits; 0xffff hides the
//             layer), c x, d y (the picture's offset from the animation's
//             position), e duration in milliseconds of the engine clock
//             (0 to 32767; 0 goes straight on to the next row)
//   2 cue     a cue number: posts the command bound to the cue
//   3 goto    a label number: goes on after that label's row
//   4 label   a label number (unique in the script): where playing starts
//   5 end     the animation ends: its end command is posted
// Running past the last row ends the animation too. Values a row type does
// not use are 0. The number of visual layers is one more than the highest
// layer of a frame row; a layer shows the picture of its first frame row
// until the animation plays.
//
// A script is refused whole when it has no rows, a row type is unknown, a
// layer or a duration is out of range, a label is given twice, a goto names
// no label, or the rows run from a label can come round to a row again
// without passing a frame that lasts or an end (it would play for ever
// without time passing). The reader and the writer check with the same code.
//
// Threads: any; plain functions.

#include <cstdint>
#include <vector>

namespace tavik {

inline constexpr int32_t kAnimationRowSize = 12;
inline constexpr int32_t kAnimationMaxLayers = 16;

enum MMAnimationRowType : int16_t {
    kAnimationFrame = 1,
    kAnimationCue = 2,
    kAnimationGoto = 3,
    kAnimationLabel = 4,
    kAnimationEnd = 5,
};

struct AnimationRow {
    int16_t type;
    int16_t values[5];
};

// The row of the label, or -1.
int32_t FindAnimationLabel(const std::vector<AnimationRow>& rows, int16_t label);
// Whether the rows make a script that can be played (see above).
bool CheckAnimationScript(const std::vector<AnimationRow>& rows);

} // namespace tavik
