#pragma once
// Vector clip art: every vector picture of the content (clip art, pattern
// tiles, border elements, photo shapes, pane overlays) is a blob holding a
// stream of 32-bit words, a compiled drawing of paths, paint instructions,
// pen and colour settings, saved states, named layers and colour layers.
//
//   AIWords         a word stream lent by its owner (words and their count)
//   AIBlob          loads a blob of a content pack's blob file whole
//   AIParser        walks the words, one virtual handler per instruction
//   AIInfo          what a drawing declares: its box, its named layers with
//                   their bounds and switches, its colour layers and an
//                   optional element placement
//   AIInfoGrabber   the parser that fills an AIInfo; GrabAIInfo runs it
//
// The stream: one opcode word, then its operands; no header, no length; the
// end opcode (21) closes it. Operands: a number is one signed word; a point
// x, y; a box left, top, right, bottom (art units); a colour one word with
// red in bits 0-7, green 8-15, blue 16-23 (the top byte ignored); a string a
// count word n and n words of one character each in their low 8 bits (the
// first 255 characters are kept, the rest skipped).
//
//   0 BeginLayer   1 LayerName (string)   2 EndPath, then EndLayer
//   3 ArtBox (box)   4 StrokeColor (colour)   5 FillColor (colour)
//   6 MoveTo (point)   7 LineTo (n, n points)   8 CurveTo (n, n points:
//   two control points and an end point per segment)   9 Stroke   10 Fill
//   11 FillAndStroke   12 EndPath   13 ClosePath   14 LineJoin (0 miter,
//   1 round, 2 bevel)   15 LineCap (0 butt, 1 round, 2 square)
//   16 LineWidth (art units)   17 Reserved (no effect)   18 Save
//   19 Restore   20 ColorLayer (colour, string)   21 End
//
// The parser never reads outside the stream it was given: Parse answers
// false for an opcode outside 0-21, a stream that ends inside an
// instruction or before opcode 21, a negative count, a count whose operands
// reach past the end, and a line or curve instruction of more points than
// the drawers' scratch array holds (kMaxPathPoints).
//
// Colour-layer names read as "<name part>-<blanks><red>.<green>.<blue>": the
// name part runs up to the first '-'; its decimal digits, read in order as
// one number, are the layer's region number (none without a digit).
//
// Threads: the stage thread; parsers and infos take no lock.
// Ownership: a parser does not own its words, which must outlive it; an
// AIBlob owns its words; an AIInfo owns its layers and colour layers but not
// its placement boxes, which must outlive it (or be set again).

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUList.h"

#include <cstdint>
#include <memory>

// A word stream lent by its owner: fCount words from fWords.
struct AIWords {
    const int32_t* fWords = nullptr;
    int32_t fCount = 0;
};

// The points of one line or curve instruction, read from the stream where
// they lie.
class AIPoints {
public:
    AIPoints(const int32_t* words, int32_t count) : fWords(words), fCount(count) {}
    int32_t Count() const { return fCount; }
    UUPoint At(int32_t i) const { return UUPoint(fWords[2 * i], fWords[2 * i + 1]); }

private:
    const int32_t* fWords;
    int32_t fCount;
};

// --- Loading ---------------------------------------------------------------------

class AIBlob {
public:
    // Loads the blob of the id (see Load); -1 loads nothing.
    explicit AIBlob(int32_t blobID = -1);
    ~AIBlob();
    AIBlob(const AIBlob&) = delete;
    AIBlob& operator=(const AIBlob&) = delete;

    // Reads the whole blob of the id (file number in the high 16 bits, entry
    // in the low 16 bits) from its registered blob file, reversing the bytes
    // of every word when the file is "MM". True when the blob is loaded (at
    // once when id is the blob already held). A failed load holds no words
    // and keeps the old id. Bytes past the last whole word are dropped.
    bool Load(int32_t id);
    bool IsLoaded() const { return fWords != nullptr && fBlobID != -1; }
    AIWords Words() const { return AIWords{fWords.get(), fWordCount}; }
    int32_t BlobID() const { return fBlobID; }
    // Frees the words.
    void Unload();

private:
    int32_t fBlobID;
    std::unique_ptr<int32_t[]> fWords;
    int32_t fWordCount = 0;
};

// --- Parsing ---------------------------------------------------------------------

class AIParser {
public:
    // The most points one line or curve instruction may carry: the drawers'
    // shared scratch array holds this many.
    static constexpr int32_t kMaxPathPoints = 5000;
    // The characters of a string that reach a handler.
    static constexpr int32_t kMaxStringLength = 255;

    enum Opcode : int32_t {
        kBeginLayer = 0,
        kLayerName = 1,
        kEndLayer = 2,
        kArtBox = 3,
        kStrokeColor = 4,
        kFillColor = 5,
        kMoveTo = 6,
        kLineTo = 7,
        kCurveTo = 8,
        kStroke = 9,
        kFill = 10,
        kFillAndStroke = 11,
        kEndPath = 12,
        kClosePath = 13,
        kLineJoin = 14,
        kLineCap = 15,
        kLineWidth = 16,
        kReserved = 17,
        kSave = 18,
        kRestore = 19,
        kColorLayer = 20,
        kEnd = 21,
    };

    explicit AIParser(const AIWords& words) : fWords(words) {}
    virtual ~AIParser();
    AIParser(const AIParser&) = delete;
    AIParser& operator=(const AIParser&) = delete;

    // Runs the stream from its first word: true when opcode 21 was reached
    // (End was called); false when a handler answered false or the stream
    // is damaged (see the top of this file).
    bool Parse();

    // The handlers, each answering true to go on. These do nothing.
    virtual bool BeginLayer() { return true; }
    virtual bool LayerName(const char*) { return true; }
    virtual bool EndLayer() { return true; }
    virtual bool ArtBox(const UUBox&) { return true; }
    virtual bool StrokeColor(const MMRGB&) { return true; }
    virtual bool FillColor(const MMRGB&) { return true; }
    virtual bool MoveTo(const UUPoint&) { return true; }
    virtual bool LineTo(const AIPoints&) { return true; }
    virtual bool CurveTo(const AIPoints&) { return true; }
    virtual bool ClosePath() { return true; }
    virtual bool Stroke() { return true; }
    virtual bool Fill() { return true; }
    virtual bool FillAndStroke() { return true; }
    virtual bool Reserved() { return true; }
    virtual bool EndPath() { return true; }
    virtual bool LineJoin(int32_t) { return true; }
    virtual bool LineCap(int32_t) { return true; }
    virtual bool LineWidth(int32_t) { return true; }
    virtual bool Save() { return true; }
    virtual bool Restore() { return true; }
    virtual bool ColorLayer(const MMRGB&, const char*) { return true; }
    virtual void End() {}

protected:
    const AIWords& Words() const { return fWords; }

private:
    // One instruction from word `at`: calls its handler(s) and sets `next`
    // to the word after it. Answers 1 to go on, 0 at the end opcode, -1 to
    // stop (damaged stream or a handler's false).
    int32_t Step(int32_t at, int32_t& next);

    AIWords fWords;
};

// --- What a drawing declares --------------------------------------------------------

class AIInfo {
public:
    struct LayerInfo {
        char fName[256] = {};
        uint8_t fEnabled = 0;
        UUBox fBounds = UUBox(0, 0, 0, 0);
    };

    class ColorLayer {
    public:
        ColorLayer() = default;
        ColorLayer(int32_t regionNumber, const MMColor& defaultColor, const MMColor& currentColor,
                   const MMColor& artColor)
            : fRegionNumber(regionNumber), fDefaultColor(defaultColor), fCurrentColor(currentColor),
              fArtColor(artColor) {}

        // A region number of 0 or more and a default colour.
        bool IsValid() const { return fRegionNumber >= 0 && fDefaultColor.IsSet(); }
        // The colour when it is set, otherwise the default colour, becomes
        // the current colour.
        void SetColorOrDefault(const MMColor& color);
        // The current colour, or the art colour when none is set.
        MMColor CurrentColor() const { return fCurrentColor.IsSet() ? fCurrentColor : fArtColor; }
        bool IsSameRegion(const ColorLayer& other) const { return fRegionNumber == other.fRegionNumber; }

        int32_t fRegionNumber = -1;
        MMColor fDefaultColor;
        MMColor fCurrentColor;
        MMColor fArtColor;
    };

    AIInfo();
    ~AIInfo();
    AIInfo(const AIInfo&) = delete;
    AIInfo& operator=(const AIInfo&) = delete;

    // The drawing's box (that of its last art-box instruction); the zero box
    // when it has none.
    const UUBox& Bounds() const { return fBounds; }
    void SetBounds(const UUBox& bounds) { fBounds = bounds; }

    // --- named layers (the first layer of a name answers for the name;
    // names are equal as the user's locale compares them). A lookup by name
    // goes through an index of the names built at the first lookup after
    // layers were added, so that looking up every layer of a drawing of
    // thousands of layers does not compare each name with all the others.
    const UUList<LayerInfo>& Layers() const { return fLayers; }
    // False when no layer has the name.
    bool IsLayerEnabled(const char* name) const;
    // The zero box when no layer has the name.
    UUBox LayerBounds(const char* name) const;
    // Nothing when no layer has the name.
    void SetLayerEnabled(const char* name, bool enabled);
    void DisableAllLayers();
    // Appends a layer (also when one of the name exists); a name longer
    // than 255 characters is cut.
    void AddLayer(const char* name, bool enabled, const UUBox& bounds);

    // --- colour layers
    int32_t ColorLayerCount() const { return fColorLayers.Count(); }
    // Layer i, 0 <= i < ColorLayerCount().
    ColorLayer& ColorLayerAt(int32_t i) const { return *fColorLayers.ItemAt(i); }
    // Appends the colour layer when it is valid; nothing otherwise.
    void AddColorLayer(int32_t regionNumber, const MMColor& defaultColor, const MMColor& currentColor,
                       const MMColor& artColor);
    // When the first colour layer's region number is 0, every colour
    // layer's region number goes up by 1 (regions then count from 1).
    void BumpLayerCounters();
    // The current colour of the first colour layer whose art colour is set
    // and equals the colour; none when no layer matches.
    MMColor FindLayerColor(const MMColor& color) const;

    // --- element placement: count boxes, then at index count the box they
    // are laid out in, all in art units (not owned; null: no placement)
    void SetPlacement(const UUBox* boxes, int32_t count, int32_t layerNumber);
    const UUBox* PlacementBoxes() const { return fPlacementBoxes; }
    int32_t PlacementCount() const { return fPlacementCount; }
    int32_t PlacementLayer() const { return fPlacementLayer; }

private:
    class LayerIndex;

    LayerInfo* FindLayer(const char* name) const;

    UUList<LayerInfo> fLayers;
    mutable std::unique_ptr<LayerIndex> fLayerIndex; // null until a lookup; dropped when a layer is added
    UUBox fBounds = UUBox(0, 0, 0, 0);
    UUGrowableArray<ColorLayer> fColorLayers;
    const UUBox* fPlacementBoxes = nullptr;
    int32_t fPlacementCount = 0;
    int32_t fPlacementLayer = 0;
};

// Reads a colour layer's name: the region number of its name part (-1 when
// it holds no digit; a number past the int32 range is held at its largest
// value) and how many of the four fields "%[^-]- %d.%d.%d" read (0 to 4);
// red, green and blue are set only when all four read.
struct AIColorLayerName {
    int32_t fFieldsRead = 0;
    int32_t fRegionNumber = -1;
    int32_t fRed = 0;
    int32_t fGreen = 0;
    int32_t fBlue = 0;
};
AIColorLayerName ReadColorLayerName(const char* name);

class AIInfoGrabber : public AIParser {
public:
    // info is filled, not owned; withLayerBounds: collect each layer's
    // bounds from its points (else layers get the zero box).
    AIInfoGrabber(const AIWords& words, AIInfo& info, bool withLayerBounds);

    bool BeginLayer() override;
    bool LayerName(const char* name) override;
    bool EndLayer() override;
    bool ArtBox(const UUBox& box) override;
    bool MoveTo(const UUPoint& point) override;
    bool LineTo(const AIPoints& points) override;
    bool CurveTo(const AIPoints& points) override;
    bool ColorLayer(const MMRGB& color, const char* name) override;

private:
    void Widen(const UUPoint& point);

    AIInfo& fInfo;
    char fLayerName[256] = {};
    bool fWithLayerBounds;
    // Points seen before any BeginLayer widen this empty start too.
    UUBox fAccumulator = UUBox(2147483647, 2147483647, -2147483647, -2147483647);
};

// A new info filled from the stream; null when the stream does not parse.
std::unique_ptr<AIInfo> GrabAIInfo(const AIWords& words, bool withLayerBounds);
