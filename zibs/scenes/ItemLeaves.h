#pragma once
// The leaves the interactive items of script-built scenes are built from
// (typed leaves, ScriptLeaf.h): push buttons, the two hot spots, animated
// buttons and integer pop-ups. Optional rows give their defaults when they
// are absent (sounds -1, cursor 800, cue -1, pause flag false, points
// (0, 0)); every other missing row reads as the neutral value.
//
// Threads: as ScriptLeaf.h (the stage thread).

#include "zibs/ScriptLeaf.h"

#include <cstdint>
#include <string>

namespace zibs {

inline constexpr int32_t kNoSound = -1;
inline constexpr int32_t kArrowCursorId = 800;

// Push button (kind 8).
class ButtonLeaf : public TypedLeaf {
public:
    static constexpr size_t kMaxLabel = 63;
    explicit ButtonLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 8) {}
    int32_t NormalPicture() const { return Long(0); }
    int32_t HighlightedPicture() const { return Long(1); }
    // At most 63 characters.
    std::string Label() const { return FindRowString(2, 0, 0).substr(0, kMaxLabel); }
    Pair Position() const { return FindRowPoint(3, 0, 0); }
    int32_t Layer() const { return Long(4); }
    int32_t EventCode() const { return Long(5); }
    int32_t EventValue() const { return Long(6); }
};

// What the hot spots share: sounds of tags 6 to 9, the cursor of tag 10 and
// the caption text leaves of tag 11.
class HotSpotLeaf : public TypedLeaf {
public:
    explicit HotSpotLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 12) {}
    // Sound i (0 to 3) of tags 6 to 9.
    int32_t Sound(int32_t i) const { return OptionalLong(static_cast<int16_t>(6 + i), kNoSound); }
    int32_t CursorID() const { return OptionalLong(10, kArrowCursorId); }
    int32_t CaptionCount() const { return Count(11); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(11, i); }

protected:
    int32_t OptionalLong(int16_t tag, int32_t fallback) const { return HasTag(tag) ? Long(tag) : fallback; }
};

// Shift hot spot (kind 12); sounds on enter, leave, press and activation.
class ShiftHotSpotLeaf : public HotSpotLeaf {
public:
    using HotSpotLeaf::HotSpotLeaf;
    int32_t Picture() const { return Long(0); }
    Pair Position() const { return FindRowPoint(1, 0, 0); }
    int32_t Layer() const { return Long(2); }
    int32_t EventCode() const { return Long(3); }
    int32_t EventValue() const { return Long(4); }
    Pair Shift() const { return FindRowPoint(5, 0, 0); }
};

// Two-picture hot spot (kind 12); sounds on enter, leave, activation and
// release.
class TwoPictureHotSpotLeaf : public HotSpotLeaf {
public:
    using HotSpotLeaf::HotSpotLeaf;
    int32_t NormalPicture() const { return Long(0); }
    int32_t HighlightedPicture() const { return Long(1); }
    Pair Position() const { return FindRowPoint(2, 0, 0); }
    int32_t Layer() const { return Long(3); }
    int32_t EventCode() const { return Long(4); }
    int32_t EventValue() const { return Long(5); }
};

// Animated button (kind 8).
class AnimatedButtonLeaf : public TypedLeaf {
public:
    explicit AnimatedButtonLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 8) {}
    ScriptedLeafID Script() const { return Leaf(0); }
    int32_t Layer() const { return Long(1); }
    int32_t EventCode() const { return Long(2); }
    int32_t EventValue() const { return Long(3); }
    int32_t CursorID() const { return Long(4); }
    int16_t Cue() const { return HasTag(5) ? Short(5) : int16_t{-1}; }
    bool KeepsAnimatingWhenPaused() const { return HasTag(6) && FindRowByte(6, 0, 0) != 0; }
    int32_t CaptionCount() const { return Count(7); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(7, i); }
};

// Integer pop-up (kind 23).
class PopUpLeaf : public TypedLeaf {
public:
    explicit PopUpLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 23) {}
    int32_t EventCode() const { return Long(0); }
    int32_t Minimum() const { return Long(1); }
    int32_t Maximum() const { return Long(2); }
    int32_t Step() const { return Long(3); }
    int32_t Layer() const { return Long(4); }
    ScriptedLeafID FaceList() const { return Leaf(5); }
    int16_t FontSize() const { return Short(6); }
    int16_t Spacing() const { return Short(7); }
    Box CellBox() const { return FindRowBox(8, 0, 0); }
    int16_t Margin() const { return Short(9); }
    // Colour leaf i (0 to 4) of tags 10 to 14: frame, text, background,
    // highlighted text, highlighted background.
    ScriptedLeafID Color(int32_t i) const { return Leaf(static_cast<int16_t>(10 + i)); }
    // Sound i (0 to 3) of tags 15 to 18.
    int32_t Sound(int32_t i) const {
        const auto tag = static_cast<int16_t>(15 + i);
        return HasTag(tag) ? Long(tag) : kNoSound;
    }
    int32_t Picture() const { return HasTag(19) ? Long(19) : -1; }
    Pair PicturePosition() const { return FindRowPoint(20, 0, 0); }
    Pair PressedOffset() const { return FindRowPoint(21, 0, 0); }
    int32_t CaptionCount() const { return Count(22); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(22, i); }
};

} // namespace zibs
