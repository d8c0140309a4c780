#pragma once
// The design-screen layouts of the project kinds, read from script leaves:
//
//   LayoutList        one LayoutScreen per project kind (leaf of kind 1: one
//                     screen leaf per row of tag 0), read at start-up
//   LayoutScreen      a project kind (leaf of kind 10): its page box, scale,
//                     print mode, layout mode, orientation, second-side flag
//                     and its faces
//   LayoutPart        one face (leaf of kind 9): frame record, page size,
//                     side, lists of layout identifiers, keyed item values
//                     and item positions, the face's content leaf
//   LayoutRecord      a face's asset placements (leaf of kind 11): page box,
//                     outer box, overlay pictures, screen frame, rotation
//                     and one box per asset slot
//   LayoutRecordList  the records read so far, found by leaf identifier
//
// A required field whose row is missing reads as the leaf's neutral value
// (ScriptLeaf.h); a leaf with no rows loads nothing and reports false. A
// screen is loaded when it has a face, a face when it has an item position,
// a record when it has a placement; the fields are read either way. Every
// look-up by kind, key or leaf takes the first match in list order.
//
// Threads: read and used on the stage thread.
// Ownership: each list owns its objects; a screen owns its parts.

#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {

// A list of 16-bit values read from a leaf of 2-byte rows, kept as int32.
class LayoutWordList {
public:
    // Empties the list and reads the leaf; true when it holds data.
    bool Load(ScriptedLeafID leaf);
    void Clear();

    ScriptedLeafID Leaf() const { return fLeaf; }
    int32_t Count() const { return static_cast<int32_t>(fWords.size()); }
    bool HasData() const { return !fWords.empty(); }
    // 0 outside the list.
    int32_t At(int32_t index) const;

private:
    ScriptedLeafID fLeaf = kNoLeaf;
    std::vector<int32_t> fWords;
};

class LayoutRecord {
public:
    // One asset placement: the slot's asset kind and its box.
    struct Entry {
        int32_t fKind;
        Box fBox;
    };

    // Reads the record; true (and kept) when it has at least one placement.
    bool Load(ScriptedLeafID leaf);
    bool IsLoaded() const { return fLoaded; }

    int32_t RecordValue() const { return fRecordValue; }
    const Box& PageBox() const { return fRecordBox; }
    // The first overlay clip-art leaf (-1 none) and its box.
    ScriptedLeafID Picture() const { return fPicture; }
    const Box& OuterBox() const { return fBox4; }
    const Box& PictureBox() const { return fPictureBox; }
    // The second overlay clip-art leaf (-1 none) and its box.
    ScriptedLeafID SecondPicture() const { return fRecordValue7; }
    const Box& SecondPictureBox() const { return fBox8; }
    // The frame of the page on the design screen.
    const Box& ScreenFrame() const { return fBox6; }
    ScriptedLeafID LeafID() const { return fLeafID; }
    // 0 or 90.
    int16_t Rotation() const { return fRecordShort; }

    int32_t GetEntryCount() const { return static_cast<int32_t>(fEntries.size()); }
    // The index-th placement; null outside.
    const Entry* GetAssetAt(int32_t index) const;
    // The box of the first placement of the asset kind; false when none.
    bool GetAssetBox(int32_t kind, Box& box) const;

private:
    bool fLoaded = false;
    int32_t fRecordValue = 0;
    Box fRecordBox{0, 0, 0, 0};
    ScriptedLeafID fPicture = kNoLeaf;
    Box fBox4{0, 0, 0, 0};
    Box fPictureBox{0, 0, 0, 0};
    ScriptedLeafID fRecordValue7 = kNoLeaf;
    Box fBox8{0, 0, 0, 0};
    Box fBox6{0, 0, 0, 0};
    ScriptedLeafID fLeafID = kNoLeaf;
    int16_t fRecordShort = 0;
    std::vector<Entry> fEntries;
};

class LayoutPart {
public:
    // A keyed item: five 16-bit values.
    struct Item {
        int32_t fKey;
        int16_t fValues[5];
    };

    // Empties the lists and reads the face; true (and kept) when it has at
    // least one item position.
    bool Load(ScriptedLeafID leaf);
    bool IsLoaded() const { return fLoaded; }

    // The identifier of the face's frame record.
    int32_t FaceValue() const { return fFaceValue; }
    // The page size (width, height).
    const Pair& FaceSize() const { return fFaceSize; }
    // The side the face prints on; -1 both sides.
    int16_t Side() const { return fFaceShort1; }
    int16_t FaceShort2() const { return fFaceShort2; }
    // The face's ready-made content; -1 none.
    ScriptedLeafID ContentLeaf() const { return fContentLeaf; }

    // The index-th value (0 to 4) of the first item with the key; 0 when
    // there is no such item or the index is outside.
    int32_t GetItemValue(int32_t key, int32_t index) const;
    int32_t GetPointCount() const { return static_cast<int32_t>(fPoints.size()); }
    // The empty point outside the list.
    Pair GetPoint(int32_t index) const;
    // The first and second lists of layout identifiers; 0 outside.
    int32_t GetWord(int32_t index) const { return fWordsA.At(index); }
    int32_t GetWordCount() const { return fWordsA.Count(); }
    int32_t GetSecondWord(int32_t index) const { return fWordsB.At(index); }
    int32_t GetSecondWordCount() const { return fWordsB.Count(); }
    const LayoutWordList& FirstWords() const { return fWordsA; }
    const LayoutWordList& SecondWords() const { return fWordsB; }

private:
    LayoutWordList fWordsA;
    LayoutWordList fWordsB;
    bool fLoaded = false;
    int32_t fFaceValue = 0;
    Pair fFaceSize{0, 0};
    int16_t fFaceShort1 = 0;
    int16_t fFaceShort2 = 1;
    std::vector<Item> fItems;
    std::vector<Pair> fPoints;
    ScriptedLeafID fContentLeaf = kNoLeaf;
};

class LayoutScreen {
public:
    // Reads the screen and its faces (every face is kept, loaded or not);
    // true (and kept) when it has at least one face.
    bool Load(ScriptedLeafID leaf);
    bool IsLoaded() const { return fLoaded; }

    int32_t ProjectKind() const { return fProjectKind; }
    // Project units per inch.
    int16_t Scale() const { return fScreenValue1; }
    // Print mode 0 to 3.
    int32_t PrintMode() const { return fScreenValue2; }
    const Box& PageBox() const { return fPageBox; }
    // Layout mode: 2 adds the preview's side strips.
    int32_t LayoutMode() const { return fScreenValue3; }
    // 1 or 2.
    int32_t Orientation() const { return fScreenValue4; }
    // The second-side flag.
    int16_t KindFlag() const { return fScreenFlag; }

    int32_t GetPartCount() const { return static_cast<int32_t>(fParts.size()); }
    // Null outside.
    const LayoutPart* GetPart(int32_t index) const;

private:
    bool fLoaded = false;
    int32_t fProjectKind = 0;
    int16_t fScreenValue1 = 0;
    int32_t fScreenValue2 = 0;
    Box fPageBox{0, 0, 0, 0};
    int32_t fScreenValue3 = 0;
    int32_t fScreenValue4 = 0;
    int16_t fScreenFlag = 0;
    std::vector<std::unique_ptr<LayoutPart>> fParts;
};

class LayoutList {
public:
    // Empties the list and reads one screen per row of tag 0; screens that
    // do not load are dropped. True when at least one screen loaded.
    bool Load(ScriptedLeafID leaf);
    bool IsLoaded() const { return fLoaded; }

    int32_t Count() const { return static_cast<int32_t>(fScreens.size()); }
    const LayoutScreen* FindByKind(int32_t projectKind) const;
    // The page box of the kind's screen; the zero box without one.
    Box GetBoxOfKind(int32_t projectKind) const;
    // True when the kind's page box is wider than high.
    bool IsLandscape(int32_t projectKind) const;

private:
    bool fLoaded = false;
    std::vector<std::unique_ptr<LayoutScreen>> fScreens;
};

class LayoutRecordList {
public:
    // The record read from the leaf, reading and keeping it on first use;
    // null when the leaf gives nothing (a later call tries again).
    const LayoutRecord* FindOrLoad(ScriptedLeafID leaf);
    int32_t Count() const { return static_cast<int32_t>(fRecords.size()); }

private:
    std::vector<std::unique_ptr<LayoutRecord>> fRecords;
};

// The leaf the stage reads the layout list from at start-up.
inline constexpr ScriptedLeafID kLayoutListLeaf = 1239;

// The edition's layout list and record list, made at stage start-up.
LayoutList& TheLayoutList();
LayoutRecordList& TheLayoutRecordList();

} // namespace zibs
