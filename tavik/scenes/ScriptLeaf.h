#pragma once
// Edition Tavik's typed leaves: the scene, picture, animation, text and
// selector leaves that its script-built scenes are made from, read from the
// first-generation script files (tavik/engine/MMScriptTable.h).
//
// A leaf is a script entry of 10-byte rows: an int16 tag at byte 0 and the
// value at byte 2, in the form the leaf's layout gives the tag (short, byte,
// long, point of two int16, box of four int16, int32 offset into the entry's
// text pool, 16-bit leaf reference). Several rows with one tag form a list in
// row order. String lists are entries of 4-byte rows, row i the pool offset of
// string i (the script texts of MMScriptTable.h are such lists).
//
// Leaf identifiers are 16 bits wide: the script file number in the top two
// bits, the entry in the low 14 bits; 0xFFFF (and -1) name no leaf. A leaf
// value read from a row keeps the file number of the leaf that holds it and
// takes its own low 14 bits as the entry: there is no index table.
//
// Checks: every getter reads through the table's bounded accessors, so a
// missing row, a row too short for the field, a text offset outside the pool
// or a text without its end inside the pool gives the neutral value (0,
// false, (0, 0), the empty box, "", -1 for a leaf). A leaf that cannot be
// read has no rows. The tools write these leaves with TavikLeafWriter.h
// (tools/), the `leaf` statement of tavik-pack.
//
// Threads: the main loop's thread. Ownership: a leaf owns a copy of its
// entry.

#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/MMShortBox.h"

#include <cstdint>
#include <string>

namespace tavik {

// The script file number in the top two bits, the entry in the low 14 bits.
using ScriptedLeafID = int32_t;
inline constexpr ScriptedLeafID kNoLeaf = -1;
inline constexpr uint16_t kNoLeafReference = 0xFFFF;
inline constexpr int32_t kLeafRowWidth = 10;

// Whether the identifier names no leaf (-1 or 0xFFFF).
constexpr bool IsNoLeaf(ScriptedLeafID leaf) { return leaf == kNoLeaf || (leaf & 0xFFFF) == kNoLeafReference; }

// One leaf read with a row width fixed by the reader.
class LeafTable {
public:
    LeafTable(ScriptedLeafID leaf, int32_t rowWidth);
    virtual ~LeafTable() = default;
    LeafTable(const LeafTable&) = delete;
    LeafTable& operator=(const LeafTable&) = delete;

    // The index of the n-th row (from 0) at or after start whose tag equals
    // the tag; -1 when none. n = -1: start itself, whatever its tag (-1 when
    // it is no row).
    int32_t FindRow(int16_t tag, int32_t start, int32_t n) const;
    // Rows at or after start with the tag; 0 when start is past the end.
    int32_t CountRows(int16_t tag, int32_t start) const;
    bool HasTag(int16_t tag) const { return FindRow(tag, 0, 0) >= 0; }

    int16_t FindRowShort(int16_t tag, int32_t start, int32_t n) const;
    // The low byte of the row's short.
    uint8_t FindRowByte(int16_t tag, int32_t start, int32_t n) const;
    int32_t FindRowInt(int16_t tag, int32_t start, int32_t n) const;
    MMShortPoint FindRowPoint(int16_t tag, int32_t start, int32_t n) const;
    MMShortBox FindRowBox(int16_t tag, int32_t start, int32_t n) const;
    std::string FindRowString(int16_t tag, int32_t start, int32_t n) const;
    // The 16-bit reference with this leaf's file number; -1 for 0xFFFF or a
    // missing row.
    ScriptedLeafID FindRowResourceID(int16_t tag, int32_t start, int32_t n) const;

    int32_t RowCount() const { return fTable.RowCount(); }
    int32_t RowWidth() const { return fRowWidth; }
    ScriptedLeafID ID() const { return fID; }
    const MMScriptTable& Table() const { return fTable; }

private:
    ScriptedLeafID fID;
    int32_t fRowWidth;
    MMScriptTable fTable;
};

// A string list: 4-byte rows, row i the pool offset of string i.
class StringListLeaf : public LeafTable {
public:
    explicit StringListLeaf(ScriptedLeafID leaf) : LeafTable(leaf, 4) {}
    // "" for a row the leaf does not have.
    std::string StringAt(int32_t row) const { return Table().StringAt(row, 0); }
};

// Base of the typed leaves: 10-byte rows and the layout's kind number (the
// count of tags it defines; kept, not compared with the entry).
class TypedLeaf : public LeafTable {
public:
    TypedLeaf(ScriptedLeafID leaf, int16_t kind) : LeafTable(leaf, kLeafRowWidth), fKind(kind) {}
    int16_t Kind() const { return fKind; }

    int16_t Short(int16_t tag, int32_t n = 0) const { return FindRowShort(tag, 0, n); }
    int32_t Long(int16_t tag, int32_t n = 0) const { return FindRowInt(tag, 0, n); }
    ScriptedLeafID Leaf(int16_t tag, int32_t n = 0) const { return FindRowResourceID(tag, 0, n); }
    MMShortPoint Point(int16_t tag, int32_t n = 0) const { return FindRowPoint(tag, 0, n); }
    MMShortBox Box(int16_t tag, int32_t n = 0) const { return FindRowBox(tag, 0, n); }
    std::string String(int16_t tag, int32_t n = 0) const { return FindRowString(tag, 0, n); }
    int32_t Count(int16_t tag) const { return CountRows(tag, 0); }
    // The value when the row is there, else the fallback.
    int32_t OptionalLong(int16_t tag, int32_t fallback) const { return HasTag(tag) ? Long(tag) : fallback; }
    int16_t OptionalShort(int16_t tag, int16_t fallback) const { return HasTag(tag) ? Short(tag) : fallback; }

private:
    int16_t fKind;
};

// Scene (kind 6): lists of picture leaves (tag 0), text leaves shown as
// visual molecules (1), molecule selectors (2), animation scripts of the
// scene's own animations (3, read by particular scenes) and animation leaves
// (5).
class SceneLeaf : public TypedLeaf {
public:
    enum Tag : int16_t { kPictures = 0, kTexts = 1, kSelectors = 2, kAnimationScripts = 3, kAnimations = 5 };
    explicit SceneLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 6) {}
    int32_t PictureCount() const { return Count(kPictures); }
    ScriptedLeafID Picture(int32_t i) const { return Leaf(kPictures, i); }
    int32_t TextCount() const { return Count(kTexts); }
    ScriptedLeafID Text(int32_t i) const { return Leaf(kTexts, i); }
    int32_t SelectorCount() const { return Count(kSelectors); }
    ScriptedLeafID Selector(int32_t i) const { return Leaf(kSelectors, i); }
    int32_t AnimationCount() const { return Count(kAnimations); }
    ScriptedLeafID Animation(int32_t i) const { return Leaf(kAnimations, i); }
    // The n-th tag-3 row from the start row: an animation script.
    ScriptedLeafID AnimationScript(int32_t start, int32_t n) const {
        return FindRowResourceID(kAnimationScripts, start, n);
    }
};

// Picture (kind 3): picture identifier, position, layer.
class PictureLeaf : public TypedLeaf {
public:
    explicit PictureLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 3) {}
    int32_t PictureID() const { return Long(0); }
    MMShortPoint Position() const { return Point(1); }
    int32_t Layer() const { return Long(2); }
};

// Animation (kind 2): the animation script and the layer.
class AnimationLeaf : public TypedLeaf {
public:
    explicit AnimationLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 2) {}
    ScriptedLeafID Script() const { return Leaf(0); }
    int32_t Layer() const { return Long(1); }
};

// Text (kind 9): text and face string lists, layer, size, the palette index
// of the colour, anchor, two optional alignment words and an optional label
// number.
class TextLeaf : public TypedLeaf {
public:
    explicit TextLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 9) {}
    ScriptedLeafID TextList() const { return Leaf(0); }
    ScriptedLeafID FaceList() const { return Leaf(1); }
    int32_t Layer() const { return Long(2); }
    int16_t FontSize() const { return Short(3); }
    int16_t ColorIndex() const { return Short(4); }
    MMShortPoint Anchor() const { return Point(5); }
    bool HasHorizontalAlignment() const { return HasTag(6); }
    int32_t HorizontalAlignment() const { return Long(6); }
    bool HasVerticalAlignment() const { return HasTag(7); }
    int32_t VerticalAlignment() const { return Long(7); }
    // 0 when the row is absent.
    int16_t LabelNumber() const { return Short(8); }
};

// Molecule selector (kind 6): one of tags 0..5 names the leaf of the item.
class SelectorLeaf : public TypedLeaf {
public:
    enum Choice : int16_t {
        kButton = 0,
        kShiftHotSpot = 1,
        kTwoPictureHotSpot = 2,
        kPopUp = 3,
        kAnimatedButton = 4,
        kClickAndHoldButton = 5,
    };
    explicit SelectorLeaf(ScriptedLeafID leaf) : TypedLeaf(leaf, 6) {}
    // The first of tags 0..5 present; -1 when none.
    int16_t ChoiceTag() const;
    // The leaf of that tag; -1 when none.
    ScriptedLeafID ChoiceLeaf() const;
};

// The application's text-style leaf (132, kind 2): the default horizontal
// (tag 0) and vertical (tag 1) alignments of text leaves that give none.
class TextStyleLeaf : public TypedLeaf {
public:
    static constexpr ScriptedLeafID kLeaf = 132;
    explicit TextStyleLeaf(ScriptedLeafID leaf = kLeaf) : TypedLeaf(leaf, 2) {}
    int32_t HorizontalAlignment() const { return Long(0); }
    int32_t VerticalAlignment() const { return Long(1); }
};

// The application's identifier leaf (441, kind 4); tag 3 is the credits
// palette picture (-1 when the row is absent).
class ApplicationLeaf : public TypedLeaf {
public:
    static constexpr ScriptedLeafID kLeaf = 441;
    explicit ApplicationLeaf(ScriptedLeafID leaf = kLeaf) : TypedLeaf(leaf, 4) {}
    int32_t CreditsPalettePicture() const { return OptionalLong(3, -1); }
};

} // namespace tavik
