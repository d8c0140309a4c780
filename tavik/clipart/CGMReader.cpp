/*
 * Decodes a binary metafile held in memory, one element at a time, and passes its polylines and
 * polygons to virtual hooks. Read loops over the data: ReadCommandHeader copies one element's
 * parameters into a buffer, and the handler for the element's class decodes them through the
 * cursor. Descriptor, control and attribute elements mostly store state, which Primitive hands on
 * with the points, so an attribute affects the primitives that follow it. The loop runs while
 * fStatus is kCGMReading; Fail keeps the first error, so a handler may go on decoding after one.
 * fPhase holds the delimiters to their order. The parser at the end uses the same walk to measure
 * bounds.
 */
#include "tavik/clipart/CGMReader.h"

#include "tavik/engine/MMShortBox.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavik {

namespace {

// Element classes.
constexpr int16_t kClassDelimiter = 0;
constexpr int16_t kClassMetafileDescriptor = 1;
constexpr int16_t kClassPictureDescriptor = 2;
constexpr int16_t kClassControl = 3;
constexpr int16_t kClassPrimitive = 4;
constexpr int16_t kClassAttribute = 5;

// The longest parameter list of the short form; a length field above it
// (31, raised to 32) selects the long form.
constexpr int32_t kShortFormLimit = 30;

// Unsigned 16-bit, so a full span fits: -32768 to 32767 gives 65535, which an int16 could not
// hold. A reversed pair wraps instead of going negative: low 10, high 0 gives 65526.
uint16_t Difference(int16_t low, int16_t high) { return static_cast<uint16_t>(high - low); }

} // namespace

// --- Reading ---------------------------------------------------------------------------------------

bool CGMReader::Read(const uint8_t* data, size_t length) {
    // Returns before any state is touched, so Status() keeps its earlier value.
    if (data == nullptr) return false;
    fCapacity = kParameterCapacity;
    fStatus = kCGMReading;
    fParameterBuffer.reset(new (std::nothrow) uint8_t[kParameterCapacity]);
    // A point takes four parameter bytes, so a full parameter buffer decodes to at most 32767 / 4
    // = 8191 points and ReadPointList needs no bound check of its own.
    fPointBuffer.reset(new (std::nothrow) CGMPoint[kParameterCapacity / 4]);
    if (fParameterBuffer == nullptr || fPointBuffer == nullptr) {
        fStatus = kCGMOutOfMemory;
        fParameterBuffer.reset();
        fPointBuffer.reset();
        return false;
    }
    fData = data;
    fDataLength = length;
    // The test of the first element only peeks at its header. The loop starts again at offset 0,
    // so Delimiter still handles that element and moves the phase on.
    fReadOffset = 0;
    // The first element must be BEGIN METAFILE (class 0, id 1).
    if (length < 2 || data[0] != 0 || (data[1] & 0xE0) != 0x20) fStatus = kCGMFormatError;
    while (fStatus == kCGMReading) {
        ReadCommandHeader();
        // A failed header may leave the parameters incomplete, so no handler may run on it.
        if (fStatus != kCGMReading) break;
        switch (fElementClass) {
        case kClassDelimiter: Delimiter(); break;
        case kClassMetafileDescriptor: MetafileDescriptor(); break;
        case kClassPictureDescriptor: PictureDescriptor(); break;
        case kClassControl: Control(); break;
        case kClassPrimitive: Primitive(); break;
        case kClassAttribute: Attribute(); break;
        default: break; // escape, external and reserved classes are skipped
        }
    }
    // The cursor points into the parameter buffer and must not outlive it. The decoded state stays
    // available to the accessors.
    fParameterBuffer.reset();
    fPointBuffer.reset();
    fCursor = nullptr;
    fData = nullptr;
    return fStatus == kCGMEnded;
}

// Takes a big-endian word. The length is tested for 2 first because fDataLength - 2 is unsigned
// and would wrap on shorter data.
bool CGMReader::TakeWord(uint16_t& word) {
    if (fDataLength < 2 || fReadOffset > fDataLength - 2) {
        Fail(kCGMFormatError);
        return false;
    }
    word = static_cast<uint16_t>((fData[fReadOffset] << 8) | fData[fReadOffset + 1]);
    fReadOffset += 2;
    return true;
}

// fReadOffset never exceeds fDataLength, so the subtraction cannot wrap. The offset moves by all n
// bytes even when the buffer has room for fewer; otherwise the next header would be read from the
// middle of this element's data.
bool CGMReader::TakeParameters(int32_t n, int32_t& held) {
    if (static_cast<size_t>(n) > fDataLength - fReadOffset) {
        Fail(kCGMFormatError);
        return false;
    }
    const int32_t copied = std::min(n, fCapacity - held);
    if (copied > 0) {
        std::memcpy(fParameterBuffer.get() + held, fData + fReadOffset, static_cast<size_t>(copied));
        held += copied;
    }
    fReadOffset += static_cast<size_t>(n);
    return true;
}

// The header word holds class (4 bits), id (7 bits) and length (5 bits). 0x4027 is class 4, id 1,
// length 7: 8 bytes are taken with the pad, fParameterLength becomes 8 and fRemaining 7. Handlers
// that tell formats apart by fParameterLength therefore compare with padded lengths.
void CGMReader::ReadCommandHeader() {
    uint16_t header = 0;
    if (!TakeWord(header)) return;
    fElementClass = static_cast<int16_t>(header >> 12);
    fElementId = static_cast<int16_t>((header >> 5) & 0x7F);
    const int32_t field = header & 0x1F;
    const int32_t length = field + (field & 1);
    if (fElementClass == kClassMetafileDescriptor && fElementId == 12) {
        Fail(kCGMUnsupported); // METAFILE DEFAULTS REPLACEMENT; still read past below
    }
    int32_t held = 0;
    if (length <= kShortFormLimit) {
        if (!TakeParameters(length, held)) return;
        fParameterLength = length;
        fRemaining = field; // the pad byte is not a parameter
    } else {
        // Long form: partitions, each padded on its own, until one without
        // the continuation flag. Data beyond the buffer's capacity is skipped.
        int32_t total = 0;
        bool lastOdd = false;
        for (;;) {
            uint16_t partition = 0;
            if (!TakeWord(partition)) return;
            // The low 15 bits are the partition's length, the top bit says that another partition
            // follows.
            const int32_t bytes = partition & 0x7FFF;
            const int32_t padded = bytes + (bytes & 1);
            if (!TakeParameters(padded, held)) return;
            // Capping the sum at each step keeps it from overflowing, however many partitions
            // follow one another.
            total = std::min(total + padded, int32_t{kParameterCapacity});
            lastOdd = (bytes & 1) != 0;
            if ((partition & 0x8000) == 0) break;
        }
        fParameterLength = total;
        // A single partition of 35 bytes is stored as 36 and leaves 35 to read. When the total has
        // reached the capacity, the final pad lies beyond the buffer and was not stored, so
        // nothing is taken off: 32767 bytes pad to 32768, and the 32767 held are all parameters.
        fRemaining = std::min(held, total - (lastOdd && total < kParameterCapacity ? 1 : 0));
    }
    // Each element starts at the front of the buffer, so a handler may leave parameters unread
    // without disturbing the next element.
    fCursor = fParameterBuffer.get();
}

// --- Parameter decoders ------------------------------------------------------------------------

uint8_t CGMReader::ReadByte() {
    if (fRemaining < 1) {
        fRemaining = 0;
        Fail(kCGMFormatError);
        return 0;
    }
    --fRemaining;
    return *fCursor++;
}

int16_t CGMReader::ReadInt16() {
    // A single byte left over is an error too, and is discarded rather than used as half a word.
    if (fRemaining < 2) {
        fRemaining = 0;
        Fail(kCGMFormatError);
        return 0;
    }
    const int16_t value = static_cast<int16_t>((fCursor[0] << 8) | fCursor[1]);
    fCursor += 2;
    fRemaining -= 2;
    return value;
}

int16_t CGMReader::ReadVDC() {
    if (fVDCType != 0) {
        Fail(kCGMUnsupported);
        return 0;
    }
    return ReadInt16();
}

CGMPointList CGMReader::ReadPointList() {
    if (fVDCType != 0) {
        Fail(kCGMUnsupported);
        return {};
    }
    // Only whole points count: 10 bytes are 5 words and give 2 points, and the fifth word is
    // dropped without an error. The list returned points into fPointBuffer, which the next
    // primitive overwrites.
    const int32_t words = fRemaining / 2;
    const int32_t count = words / 2;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = fCursor + 4 * i;
        fPointBuffer[i] = CGMPoint{static_cast<int16_t>((p[0] << 8) | p[1]), static_cast<int16_t>((p[2] << 8) | p[3])};
    }
    fCursor += 2 * words;
    fRemaining = 0;
    return CGMPointList{fPointBuffer.get(), count};
}

// The target changes only when all three components were read and are in range; on failure it
// keeps its old colour.
void CGMReader::ReadColour(CGMColour& target) {
    if (fColourSelectionMode == 0) {
        Fail(kCGMUnsupported); // indexed colour is outside the subset
        return;
    }
    uint16_t c[3];
    // The component width comes from the element's length, not from fColourPrecision: 6 bytes are
    // three words, while three single bytes arrive padded to a length of 4.
    for (uint16_t& v : c) v = fParameterLength == 6 ? static_cast<uint16_t>(ReadInt16()) : ReadByte();
    if (fStatus != kCGMReading) return;
    ScaleColour(c[0], c[1], c[2], target);
}

void CGMReader::ScaleColour(uint16_t red, uint16_t green, uint16_t blue, CGMColour& target) {
    const uint16_t c[3] = {red, green, blue};
    uint8_t scaled[3];
    for (int i = 0; i < 3; ++i) {
        if (c[i] > fColourMaximum[i]) {
            Fail(kCGMFormatError);
            return;
        }
        // Scales to 0-255, rounding down: with a maximum of 63, 32 becomes 8160 / 63 = 129 and 63
        // becomes 255. A maximum of 0 lets only the value 0 past the test above and must not be
        // divided by.
        scaled[i] = fColourMaximum[i] == 0 ? 0 : static_cast<uint8_t>(uint32_t{c[i]} * 255 / fColourMaximum[i]);
    }
    target = CGMColour{scaled[0], scaled[1], scaled[2]};
}

int32_t CGMReader::MaxExtent() const {
    return std::max(Difference(fVDCExtent.x1, fVDCExtent.x2), Difference(fVDCExtent.y1, fVDCExtent.y2));
}

// A nonzero mode gives fixed sizes; mode 0 takes a fraction of the box. A side of 32767 gives
// height 327 and width 32, the same as the members' initial values. For a side of 500 the line
// width is held at 1 but the edge width becomes 0, a case Primitive handles for interior style 0.
void CGMReader::SetSizeDefaults(int32_t maxBox) {
    fCharacterHeight = ClampToShort(maxBox / 100);
    fLineWidth = ClampToShort(fLineWidthMode != 0 ? 1 : std::max(1, maxBox / 1000));
    fEdgeWidth = ClampToShort(fEdgeWidthMode != 0 ? 1 : maxBox / 1000);
    fMarkerSize = ClampToShort(fMarkerSizeMode != 0 ? 4 : maxBox / 100);
}

// Runs once the picture descriptor has set the size modes, and replaces any widths and sizes
// stored before the body. An override that still wants these defaults must call this one.
void CGMReader::BeginPictureBody() { SetSizeDefaults(MaxExtent()); }

// With these empty bodies a plain CGMReader walks and checks a metafile without drawing.
void CGMReader::DrawPolygon(CGMColour, int16_t, CGMColour, CGMColour, int16_t, int16_t, int16_t, const CGMPointList&) {}
void CGMReader::DrawPolyline(CGMColour, int16_t, CGMColour, int16_t, int16_t, const CGMPointList&) {}

// --- Element classes ----------------------------------------------------------------------------

void CGMReader::Delimiter() {
    switch (fElementId) {
    case 0: break; // no-op
    case 1:        // BEGIN METAFILE; its name is not read
        if (fPhase != kCGMBeforeMetafile) {
            Fail(kCGMFormatError);
            return;
        }
        fPhase = kCGMInMetafile;
        fVDCRealPrecisionForm = 1;
        break;
    case 2: // END METAFILE
        if (fStatus == kCGMReading) fStatus = kCGMEnded;
        break;
    case 3: // BEGIN PICTURE: one picture per metafile
        if (fPhase != kCGMInMetafile) {
            Fail(kCGMFormatError);
            return;
        }
        // Set before the hook runs, so that an override already sees the new phase.
        fPhase = kCGMInPictureDescriptor;
        if (fVDCType != 0) fClipRectangle = CGMExtent{0, 0, 1, 1};
        BeginPicture();
        break;
    case 4: // BEGIN PICTURE BODY
        if (fPhase != kCGMInPictureDescriptor) {
            Fail(kCGMFormatError);
            return;
        }
        fPhase = kCGMInPictureBody;
        BeginPictureBody();
        break;
    case 5: // END PICTURE
        // The phase does not return to kCGMInMetafile, so a further BEGIN PICTURE is a format
        // error.
        fPhase = kCGMAfterPicture;
        EndPicture();
        break;
    default: Fail(kCGMUnsupported); break;
    }
}

void CGMReader::ReadDescription() {
    int32_t count = ReadByte();
    // A count byte of 255 announces a longer string whose length is in the low 15 bits of the next
    // word: 300 is stored as 255, then 0x012C.
    if (count == 255) count = ReadInt16() & 0x7FFF;
    if (fStatus != kCGMReading) return;
    // The copy below reads straight from the cursor, so the count must be checked against the
    // bytes left first.
    if (count > fRemaining) {
        fRemaining = 0;
        Fail(kCGMFormatError);
        return;
    }
    // At most 255 characters are kept, which leaves a zero at the end of the cleared array. The
    // cursor still passes the whole string.
    const int32_t kept = std::min(count, kDescriptionCapacity - 1);
    std::memset(fDescription, 0, sizeof fDescription);
    std::memcpy(fDescription, fCursor, static_cast<size_t>(kept));
    fCursor += count;
    fRemaining -= count;
}

void CGMReader::MetafileDescriptor() {
    if (fPhase != kCGMInMetafile) {
        Fail(kCGMFormatError);
        return;
    }
    switch (fElementId) {
    case 1: fMetafileVersion = ReadInt16(); break;
    case 2: ReadDescription(); break;
    case 3: fVDCType = ReadInt16(); break;
    case 4: fIntegerPrecision = ReadInt16(); break;
    case 5:
        fRealPrecisionForm = ReadInt16();
        if (fRealPrecisionForm != 0) {
            ReadInt16();
            ReadInt16();
        }
        break;
    case 6: fIndexPrecision = ReadInt16(); break;
    case 7: fColourPrecision = ReadInt16(); break;
    case 8: fColourIndexPrecision = ReadInt16(); break;
    // The width depends on COLOUR INDEX PRECISION, so that element takes effect here only if it
    // came earlier.
    case 9: fMaximumColourIndex = fColourIndexPrecision == 8 ? ReadByte() : ReadInt16(); break;
    case 10: { // COLOUR VALUE EXTENT: minima, then maxima; the minima are not used
        // Six words make 12 bytes, six single bytes make 6. The maxima stored here are the
        // divisors in ScaleColour for the colours that follow.
        const bool wide = fParameterLength == 12;
        uint16_t values[6];
        for (uint16_t& v : values) v = wide ? static_cast<uint16_t>(ReadInt16()) : ReadByte();
        if (fStatus != kCGMReading) return;
        for (int i = 0; i < 3; ++i) fColourMaximum[i] = values[3 + i];
        fColourPrecision = wide ? 16 : 8;
        break;
    }
    case 11: break; // METAFILE ELEMENT LIST
    case 13: break; // FONT LIST
    case 14:        // CHARACTER SET LIST
    case 15:        // CHARACTER CODING ANNOUNCER
        // Read before failing, so that an element too short for one word ends as a format error;
        // Fail ignores the second status.
        ReadInt16();
        Fail(kCGMUnsupported);
        break;
    default: Fail(kCGMUnsupported); break; // METAFILE DEFAULTS REPLACEMENT (12) and unknown ids
    }
}

void CGMReader::PictureDescriptor() {
    // Ids 1 to 5 are tied to the picture descriptor phase; 6 and 7 are handled in any phase.
    if (fElementId >= 1 && fElementId <= 5 && fPhase != kCGMInPictureDescriptor) {
        Fail(kCGMFormatError);
        return;
    }
    switch (fElementId) {
    case 1: break; // SCALING MODE
    case 2: fColourSelectionMode = ReadInt16(); break;
    case 3:
        fLineWidthMode = ReadInt16();
        // Holds only until BEGIN PICTURE BODY, where the base hook sets the width to 1 in this
        // mode. The marker and edge sizes below are replaced in the same way.
        if (fLineWidthMode != 0) fLineWidth = static_cast<int16_t>(MaxExtent() / 1000);
        break;
    case 4:
        fMarkerSizeMode = ReadInt16();
        if (fMarkerSizeMode != 0) fMarkerSize = static_cast<int16_t>(MaxExtent() / 100);
        break;
    case 5:
        fEdgeWidthMode = ReadInt16();
        if (fEdgeWidthMode != 0) fEdgeWidth = static_cast<int16_t>(MaxExtent() / 1000);
        break;
    case 6: // VDC EXTENT: the extent stays as preset; only its centre is taken
        // Half the unsigned span is added to the low corner, which avoids overflow for wide
        // extents: -32768 to 32767 gives -32768 + 32767 = -1.
        fExtentCentre = CGMPoint{
            static_cast<int16_t>(fVDCExtent.x1 + Difference(fVDCExtent.x1, fVDCExtent.x2) / 2),
            static_cast<int16_t>(fVDCExtent.y1 + Difference(fVDCExtent.y1, fVDCExtent.y2) / 2)};
        break;
    // Decoded here rather than by ReadColour, which would refuse it while colour selection is
    // indexed.
    case 7: { // BACKGROUND COLOUR
        uint16_t c[3];
        for (uint16_t& v : c) v = fParameterLength == 6 ? static_cast<uint16_t>(ReadInt16()) : ReadByte();
        if (fStatus != kCGMReading) return;
        ScaleColour(c[0], c[1], c[2], fBackgroundColour);
        break;
    }
    default: Fail(kCGMUnsupported); break;
    }
}

void CGMReader::Control() {
    switch (fElementId) {
    case 1:
        fVDCIntegerPrecision = ReadInt16();
        if (fVDCIntegerPrecision != 16) Fail(kCGMUnsupported);
        break;
    case 2:
        fVDCRealPrecisionForm = ReadInt16();
        if (fVDCRealPrecisionForm != 0) {
            ReadInt16();
            ReadInt16();
        }
        break;
    case 3: ReadColour(fAuxiliaryColour); break;
    case 4: fTransparency = ReadInt16(); break;
    case 5: {
        // Gathered in a local, so that a short element leaves the previous clip rectangle whole.
        CGMExtent clip;
        clip.x1 = ReadVDC();
        clip.y1 = ReadVDC();
        clip.x2 = ReadVDC();
        clip.y2 = ReadVDC();
        if (fStatus == kCGMReading) fClipRectangle = clip;
        break;
    }
    case 6: fClipIndicator = ReadInt16(); break;
    // Unknown control elements are skipped, whereas the other handled classes stop the reader on
    // an unknown id.
    default: break;
    }
}

void CGMReader::Primitive() {
    switch (fElementId) {
    case 1: { // POLYLINE
        const CGMPointList points = ReadPointList();
        // Fewer than two points, or fewer than three for a polygon, is no error: the primitive is
        // skipped and reading goes on.
        if (fStatus == kCGMReading && points.count >= 2) {
            DrawPolyline(fLineColour, fTransparency, fAuxiliaryColour, fLineWidth, fLineType, points);
        }
        break;
    }
    case 7: { // POLYGON
        const CGMPointList points = ReadPointList();
        if (fStatus != kCGMReading || points.count < 3) break;
        // One number carries both style and index: style 1 passes 1, style 2 the pattern index,
        // style 3 the hatch index. Styles 0 and 4 both pass 0 and differ only in the outline
        // chosen below.
        int16_t fillParameter = fInteriorStyle;
        if (fInteriorStyle == 2) {
            fillParameter = fPatternIndex;
        } else if (fInteriorStyle == 3) {
            fillParameter = fHatchIndex;
        } else if (fInteriorStyle == 4) {
            fillParameter = 0;
        }
        // Style 0 has no interior to show, so its outline takes the fill colour and is given a
        // width even when edges are invisible.
        const CGMColour outline = fInteriorStyle == 0 ? fFillColour : fEdgeColour;
        int16_t edgeWidth = 0;
        if (fInteriorStyle == 0) {
            // A zero edge width falls back to a thousandth of the extent, 32 for a side of 32767;
            // an extent under 1000 still gives 0.
            edgeWidth = fEdgeWidth != 0 ? fEdgeWidth : static_cast<int16_t>(MaxExtent() / 1000);
        } else if (fEdgeVisibility != 0) {
            edgeWidth = fEdgeWidth;
        }
        DrawPolygon(fFillColour, fTransparency, outline, fAuxiliaryColour, fillParameter, edgeWidth, fEdgeType,
                    points);
        break;
    }
    default: Fail(kCGMUnsupported); break; // any other primitive stops the metafile
    }
}

void CGMReader::Attribute() {
    switch (fElementId) {
    case 1: fLineBundleIndex = ReadInt16(); break;
    case 2: fLineType = ReadInt16(); break;
    case 3: // LINE WIDTH: absolute widths in integer VDC only
        // Nonzero mode would make the value a scale factor, and a real VDC type would change its
        // encoding; ReadInt16 fits neither.
        if (fLineWidthMode != 0 || fVDCType != 0) {
            Fail(kCGMUnsupported);
            return;
        }
        fLineWidth = ReadInt16();
        break;
    case 4: ReadColour(fLineColour); break;
    case 5: fMarkerBundleIndex = ReadInt16(); break;
    case 6: fMarkerType = ReadInt16(); break;
    case 7:
        if (fMarkerSizeMode != 0 || fVDCType != 0) {
            Fail(kCGMUnsupported);
            return;
        }
        fMarkerSize = ReadInt16();
        break;
    case 8: ReadColour(fMarkerColour); break;
    case 9: fTextBundleIndex = ReadInt16(); break;
    case 10: fTextFontIndex = ReadInt16(); break;
    case 11: fTextPrecision = ReadInt16(); break;
    case 14: ReadColour(fTextColour); break;
    case 15:
        if (fVDCType != 0) {
            Fail(kCGMUnsupported);
            return;
        }
        fCharacterHeight = ReadInt16();
        break;
    case 16: // CHARACTER ORIENTATION: read, not used by any drawing
        // The values are dropped, but decoding them still reports a short element or a real VDC
        // type.
        for (int i = 0; i < 4; ++i) ReadVDC();
        break;
    case 17: fTextPath = ReadInt16(); break;
    case 18: { // TEXT ALIGNMENT
        const int16_t horizontal = ReadInt16();
        const int16_t vertical = ReadInt16();
        if (fStatus != kCGMReading) return;
        if (horizontal == 4 || vertical == 6) {
            Fail(kCGMUnsupported); // continuous alignment
            return;
        }
        // Values 0 and 1 both become 0, 2 becomes 1 and 3 becomes 2. The vertical value is stored
        // unshifted.
        fHorizontalAlignment = static_cast<int16_t>(horizontal == 0 ? 0 : horizontal - 1);
        fVerticalAlignment = vertical;
        break;
    }
    case 21: fFillBundleIndex = ReadInt16(); break;
    case 22: fInteriorStyle = ReadInt16(); break;
    case 23: ReadColour(fFillColour); break;
    case 24: fHatchIndex = ReadInt16(); break;
    // Stored one higher: index 1 becomes 2, which as a fill parameter differs from the 1 passed
    // for interior style 1.
    case 25: fPatternIndex = static_cast<int16_t>(ReadInt16() + 1); break;
    case 26: fEdgeBundleIndex = ReadInt16(); break;
    case 27: fEdgeType = ReadInt16(); break;
    case 28: // EDGE WIDTH
        if (fEdgeWidthMode != 0) {
            // In this mode a 4-byte parameter is refused, while a 2-byte one is taken as an
            // absolute width and switches the mode to 0 for the rest of the metafile.
            if (fParameterLength == 4) {
                Fail(kCGMUnsupported);
                return;
            }
            fEdgeWidthMode = 0;
        }
        if (fVDCType != 0) {
            Fail(kCGMUnsupported);
            return;
        }
        fEdgeWidth = ReadInt16();
        break;
    case 29: ReadColour(fEdgeColour); break;
    case 30: fEdgeVisibility = ReadInt16(); break;
    case 35: break; // ASPECT SOURCE FLAGS
    default: Fail(kCGMUnsupported); break; // expansion, spacing, character sets, patterns, colour table ...
    }
}

// --- The parser ------------------------------------------------------------------------------------

void CGMParser::AddPoints(const CGMPointList& points) {
    // Only primitives that passed the minimum point counts in Primitive arrive here, so a
    // one-point polyline does not widen the box. Points (5, 9) and (2, 12) give bounds 2, 9, 5,
    // 12. Line and edge widths are not included, so a stroke may reach outside the box.
    for (int32_t i = 0; i < points.count; ++i) {
        const CGMPoint p = points.points[i];
        // A flag, not all-zero bounds, says whether a point was seen: a first
        // point at the origin counts like any other.
        if (!fSeenPoint) {
            fBounds = CGMExtent{p.x, p.y, p.x, p.y};
            fSeenPoint = true;
            continue;
        }
        fBounds.x1 = std::min(fBounds.x1, p.x);
        fBounds.y1 = std::min(fBounds.y1, p.y);
        fBounds.x2 = std::max(fBounds.x2, p.x);
        fBounds.y2 = std::max(fBounds.y2, p.y);
    }
    // The largest single count, not a sum: enough to size one point array that is reused for each
    // primitive.
    fMaxPointCount = std::max(fMaxPointCount, points.count);
}

void CGMParser::DrawPolygon(CGMColour, int16_t, CGMColour, CGMColour, int16_t, int16_t, int16_t,
                            const CGMPointList& points) {
    AddPoints(points);
}

void CGMParser::DrawPolyline(CGMColour, int16_t, CGMColour, int16_t, int16_t, const CGMPointList& points) {
    AddPoints(points);
}

} // namespace tavik
