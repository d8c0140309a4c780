#pragma once
// The leaves edition Tavik's scene items are built from (typed leaves,
// ScriptLeaf.h): push buttons, the two hot spots, animated buttons,
// click-and-hold buttons and integer pop-ups. Optional rows give their
// defaults when they are absent (sounds -1, cursor 800, cue -1, points
// (0, 0), picture -1); every other missing row reads as the neutral value.
//
// Threads: as ScriptLeaf.h (the main loop's thread).

#include "tavik/scenes/ScriptLeaf.h"

#include <cstdint>
#include <string>

namespace tavik {

// The defaults of optional rows.
struct ItemLeafDefaults {
    static constexpr int32_t kSound = -1;
    static constexpr int32_t kCursor = 800;
};

// Push button (kind 8); tag 7 lists its caption text leaves.
class ButtonLeaf : public TypedLeaf {
public:
    static constexpr size_t kMaxLabel = 63;
    explicit ButtonLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 8) {}
    int32_t NormalPicture() const { return Long(0); }
    int32_t HighlightedPicture() const { return Long(1); }
    // At most 63 characters.
    std::string Label() const { return String(2).substr(0, kMaxLabel); }
    MMShortPoint Position() const { return Point(3); }
    int32_t Layer() const { return Long(4); }
    int32_t EventCode() const { return Long(5); }
    int32_t EventValue() const { return Long(6); }
    int32_t CaptionCount() const { return Count(7); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(7, i); }
};

// What the hot spots share (kind 12): sounds of tags 6 to 9, the cursor of
// tag 10 and the caption text leaves of tag 11.
class HotSpotLeaf : public TypedLeaf {
public:
    explicit HotSpotLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 12) {}
    // Sound i (0 to 3) of tags 6 to 9.
    int32_t Sound(int32_t i) const { return OptionalLong(static_cast<int16_t>(6 + i), ItemLeafDefaults::kSound); }
    int32_t CursorID() const { return OptionalLong(10, ItemLeafDefaults::kCursor); }
    int32_t CaptionCount() const { return Count(11); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(11, i); }
};

// Shift hot spot: picture, position, layer, event, value, shift offset.
class ShiftHotSpotLeaf : public HotSpotLeaf {
public:
    using HotSpotLeaf::HotSpotLeaf;
    int32_t Picture() const { return Long(0); }
    MMShortPoint Position() const { return Point(1); }
    int32_t Layer() const { return Long(2); }
    int32_t EventCode() const { return Long(3); }
    int32_t EventValue() const { return Long(4); }
    MMShortPoint Shift() const { return Point(5); }
};

// Two-picture hot spot: normal and highlighted pictures, position, layer,
// event, value.
class TwoPictureHotSpotLeaf : public HotSpotLeaf {
public:
    using HotSpotLeaf::HotSpotLeaf;
    int32_t NormalPicture() const { return Long(0); }
    int32_t HighlightedPicture() const { return Long(1); }
    MMShortPoint Position() const { return Point(2); }
    int32_t Layer() const { return Long(3); }
    int32_t EventCode() const { return Long(4); }
    int32_t EventValue() const { return Long(5); }
};

// Animated button (kind 7): script, layer, event, value, cursor, optional
// cue, caption text leaves; no pause flag.
class AnimatedButtonLeaf : public TypedLeaf {
public:
    explicit AnimatedButtonLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 7) {}
    ScriptedLeafID Script() const { return Leaf(0); }
    int32_t Layer() const { return Long(1); }
    int32_t EventCode() const { return Long(2); }
    int32_t EventValue() const { return Long(3); }
    int32_t CursorID() const { return Long(4); }
    int16_t Cue() const { return OptionalShort(5, -1); }
    int32_t CaptionCount() const { return Count(6); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(6, i); }
};

// Click-and-hold button (kind 9, selector tag 5): script, layer, event,
// value, cursor, a second timing value, the repeat interval in
// milliseconds; tag 7 is not read; tag 8 lists the caption text leaves.
class ClickAndHoldButtonLeaf : public TypedLeaf {
public:
    explicit ClickAndHoldButtonLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 9) {}
    ScriptedLeafID Script() const { return Leaf(0); }
    int32_t Layer() const { return Long(1); }
    int32_t EventCode() const { return Long(2); }
    int32_t EventValue() const { return Long(3); }
    int32_t CursorID() const { return Long(4); }
    int32_t Timing() const { return Long(5); }
    int32_t RepeatInterval() const { return Long(6); }
    int32_t CaptionCount() const { return Count(8); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(8, i); }
};

// Integer pop-up (kind 23); tags 10 to 14 are palette indices.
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
    MMShortBox CellBox() const { return Box(8); }
    int16_t Margin() const { return Short(9); }
    // Palette index i (0 to 4) of tags 10 to 14: frame, text, background,
    // highlighted text, highlighted background.
    int16_t ColorIndex(int32_t i) const { return Short(static_cast<int16_t>(10 + i)); }
    // Sound i (0 to 3) of tags 15 to 18.
    int32_t Sound(int32_t i) const { return OptionalLong(static_cast<int16_t>(15 + i), ItemLeafDefaults::kSound); }
    int32_t Picture() const { return OptionalLong(19, -1); }
    MMShortPoint PicturePosition() const { return Point(20); }
    MMShortPoint PressedOffset() const { return Point(21); }
    int32_t CaptionCount() const { return Count(22); }
    ScriptedLeafID Caption(int32_t i) const { return Leaf(22, i); }
};

} // namespace tavik
