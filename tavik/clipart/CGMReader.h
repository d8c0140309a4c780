#pragma once
// Reading edition Tavik's vector clip art: Computer Graphics Metafiles in the
// binary encoding, held in memory.
//
// CGMReader walks one metafile element by element, keeps the metafile and
// picture state (descriptor, control and attribute elements) and hands every
// POLYLINE and POLYGON to a virtual hook with the attributes that apply to
// it. The subset it takes: one picture per metafile, 16-bit integer VDC,
// direct colour, and the primitives POLYLINE and POLYGON. Anything outside
// the subset stops the reader with kCGMUnsupported; malformed or out-of-order
// data with kCGMFormatError.
//
// Bounds: Read takes the metafile's length. Every element header, partition
// and parameter is checked against it; a metafile that runs out before END
// METAFILE is a format error, never a read past the block. Parameter
// decoders likewise never read past the element's parameters.
//
// CGMParser only measures a picture: the bounding box of its points and the
// largest point count. CGMDrawer (CGMDrawer.h) draws it.
//
// Threads: a reader belongs to the thread that made it. Lifecycle: a reader
// is made for one metafile and read once (a second Read fails at BEGIN
// METAFILE). The parameter buffer lives only during Read.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavik {

// Reader status.
enum CGMStatus : int32_t {
    kCGMNotStarted = 0,
    kCGMFormatError = 1,
    kCGMReading = 2,
    kCGMOutOfMemory = 3,
    kCGMUnsupported = 4,
    kCGMEnded = 6, // END METAFILE reached
};

// Phase of the reader within the metafile.
enum CGMPhase : int32_t {
    kCGMBeforeMetafile = 0,
    kCGMInMetafile = 1,
    kCGMInPictureDescriptor = 2,
    kCGMInPictureBody = 3,
    kCGMAfterPicture = 4,
};

struct CGMColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const CGMColour&, const CGMColour&) = default;
};

struct CGMPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// Points of one primitive. A list handed out by the reader points into its
// parameter buffer and is valid only during the hook that receives it.
struct CGMPointList {
    const CGMPoint* points = nullptr;
    int32_t count = 0;
};

// A box of four int16 (x1, y1, x2, y2).
struct CGMExtent {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
};

class CGMReader {
public:
    static constexpr int32_t kParameterCapacity = 0x7fff;
    static constexpr int32_t kDescriptionCapacity = 256;

    CGMReader() = default;
    virtual ~CGMReader() = default;
    CGMReader(const CGMReader&) = delete;
    CGMReader& operator=(const CGMReader&) = delete;

    // Reads the metafile of `length` bytes at data from its first byte. True
    // only when END METAFILE was reached without an error; false at once for
    // null data.
    bool Read(const uint8_t* data, size_t length);

    int32_t Status() const { return fStatus; }
    int32_t Phase() const { return fPhase; }
    const char* Description() const { return fDescription; }
    int16_t MetafileVersion() const { return fMetafileVersion; }
    const CGMExtent& VDCExtent() const { return fVDCExtent; }
    CGMColour BackgroundColour() const { return fBackgroundColour; }
    int16_t LineWidth() const { return fLineWidth; }
    int16_t EdgeWidth() const { return fEdgeWidth; }
    int16_t CharacterHeight() const { return fCharacterHeight; }
    int16_t MarkerSize() const { return fMarkerSize; }
    CGMPoint ExtentCentre() const { return fExtentCentre; }

    // Presets the VDC extent (a drawer does before it reads).
    void SetVDCExtent(const CGMExtent& extent) { fVDCExtent = extent; }

protected:
    // --- Hooks, empty unless said ---
    virtual void BeginPicture() {}
    // Recomputes the size defaults from the VDC extent.
    virtual void BeginPictureBody();
    virtual void EndPicture() {}
    virtual void DrawPolygon(CGMColour fillColour, int16_t transparency, CGMColour outlineColour,
                             CGMColour auxiliaryColour, int16_t fillParameter, int16_t edgeWidth, int16_t edgeType,
                             const CGMPointList& points);
    virtual void DrawPolyline(CGMColour lineColour, int16_t transparency, CGMColour auxiliaryColour, int16_t lineWidth,
                              int16_t lineType, const CGMPointList& points);

    // max(x2 - x1, y2 - y1) of the VDC extent, the differences unsigned 16-bit.
    int32_t MaxExtent() const;
    void SetStatus(int32_t status) { fStatus = status; }

    // --- Parameter decoders: each consumes from the cursor; short data gives
    // 0, empties the parameters and sets kCGMFormatError. ---
    uint8_t ReadByte();
    int16_t ReadInt16();
    // ReadInt16, but kCGMUnsupported when the VDC type is real.
    int16_t ReadVDC();
    CGMPointList ReadPointList();
    void ReadColour(CGMColour& target);
    void ScaleColour(uint16_t red, uint16_t green, uint16_t blue, CGMColour& target);

    // Size defaults for a box whose larger side is maxBox.
    void SetSizeDefaults(int32_t maxBox);

    // --- Reader state ---
    int16_t fElementClass = 0;
    int16_t fElementId = 0;
    int32_t fRemaining = 0;       // parameter bytes not yet consumed
    int32_t fParameterLength = 0; // the element's parameter length, pads counted
    const uint8_t* fCursor = nullptr;
    const uint8_t* fData = nullptr;
    size_t fDataLength = 0;
    size_t fReadOffset = 0;
    std::unique_ptr<uint8_t[]> fParameterBuffer;
    // The points of the element being handled, in native order.
    std::unique_ptr<CGMPoint[]> fPointBuffer;
    int32_t fCapacity = kParameterCapacity;

    int16_t fMetafileVersion = 0;
    char fDescription[kDescriptionCapacity] = {};
    int16_t fVDCType = 0;
    int16_t fIntegerPrecision = 16;
    int16_t fRealPrecisionForm = 1;
    int16_t fIndexPrecision = 16;
    int16_t fColourPrecision = 8;
    int16_t fColourIndexPrecision = 8;
    int16_t fMaximumColourIndex = 63;
    uint16_t fColourMaximum[3] = {255, 255, 255};
    int16_t fColourSelectionMode = 0;
    int16_t fLineWidthMode = 1;
    int16_t fMarkerSizeMode = 1;
    int16_t fEdgeWidthMode = 1;
    CGMExtent fVDCExtent{0, 0, 32767, 32767};
    CGMColour fBackgroundColour{0, 0, 0};
    int16_t fVDCIntegerPrecision = 16;
    int16_t fVDCRealPrecisionForm = 1;
    CGMColour fAuxiliaryColour{0, 0, 0};
    int16_t fTransparency = 1;
    CGMExtent fClipRectangle{0, 0, 32767, 32767};
    int16_t fClipIndicator = 1;
    int16_t fLineBundleIndex = 1;
    int16_t fLineType = 1;
    int16_t fLineWidth = 32;
    CGMColour fLineColour{255, 255, 255};
    int16_t fMarkerBundleIndex = 1;
    int16_t fMarkerType = 3;
    int16_t fMarkerSize = 327;
    CGMColour fMarkerColour{255, 255, 255};
    int16_t fTextBundleIndex = 1;
    int16_t fTextFontIndex = 1;
    int16_t fTextPrecision = 0;
    CGMColour fTextColour{255, 255, 255};
    int16_t fCharacterHeight = 327;
    int16_t fTextPath = 0;
    int16_t fHorizontalAlignment = 0;
    int16_t fVerticalAlignment = 0;
    int16_t fFillBundleIndex = 1;
    int16_t fInteriorStyle = 0;
    CGMColour fFillColour{255, 255, 255};
    int16_t fHatchIndex = 2;
    int16_t fPatternIndex = 2;
    int16_t fEdgeBundleIndex = 1;
    int16_t fEdgeType = 1;
    int16_t fEdgeWidth = 32;
    CGMColour fEdgeColour{255, 255, 255};
    int16_t fEdgeVisibility = 0;
    int32_t fStatus = kCGMNotStarted;
    int32_t fPhase = kCGMBeforeMetafile;
    CGMPoint fExtentCentre{0, 0};

private:
    void ReadCommandHeader();
    // Appends n bytes at the read offset to the parameter buffer (as far as
    // it has room) and moves past them; false (kCGMFormatError) when the
    // metafile holds fewer.
    bool TakeParameters(int32_t n, int32_t& held);
    bool TakeWord(uint16_t& word);
    void Delimiter();
    void MetafileDescriptor();
    void PictureDescriptor();
    void Control();
    void Primitive();
    void Attribute();
    void ReadDescription();
    void Fail(int32_t status) {
        if (fStatus == kCGMReading) fStatus = status;
    }
};

// Measures a picture: the box of all primitive points (all four zero when
// none was seen) and the largest point count of one primitive.
class CGMParser : public CGMReader {
public:
    CGMParser() = default;
    bool Parse(const uint8_t* data, size_t length) { return Read(data, length); }

    const CGMExtent& Bounds() const { return fBounds; }
    int32_t MaxPointCount() const { return fMaxPointCount; }

protected:
    void DrawPolygon(CGMColour fillColour, int16_t transparency, CGMColour outlineColour, CGMColour auxiliaryColour,
                     int16_t fillParameter, int16_t edgeWidth, int16_t edgeType, const CGMPointList& points) override;
    void DrawPolyline(CGMColour lineColour, int16_t transparency, CGMColour auxiliaryColour, int16_t lineWidth,
                      int16_t lineType, const CGMPointList& points) override;

private:
    void AddPoints(const CGMPointList& points);

    CGMExtent fBounds{};
    bool fSeenPoint = false;
    int32_t fMaxPointCount = 0;
};

} // namespace tavik
