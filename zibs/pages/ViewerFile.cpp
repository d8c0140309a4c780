/*
 * Writes a project as a viewer file: an opening packet whose header ends with a fixed-size layout
 * record, then the project's own packet with its title bitmap and pages, then the clip art when
 * the project has a frame record. WriteViewerFile drives the order and ViewerFileFrame keeps the
 * position of the record. The record is written twice, because the clip art's offset is known only
 * after the project is out; the second pass must have the same size and leave the stream at its
 * end. Numbers in the record are stored low byte first by ViewerLayoutRecord.
 */
#include "zibs/pages/ViewerFile.h"

#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "zibs/ScriptText.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"

#include <cstring>
#include <memory>

namespace zibs {

namespace {

constexpr int32_t kViewerHeaderTextSize = 32;
constexpr int32_t kTitleFontHeight = 45;
constexpr int32_t kTitleMostCharacters = 31;
// Edition Zibs' title: its face and colours.
constexpr char kZibsTitleFace[] = "Tumm";
constexpr MMRGB kZibsTitleBackground = MMRGB::MMRGBFromValues(0x32, 0x8B, 0x30);
constexpr MMRGB kZibsTitleText = MMRGB::MMRGBFromValues(0xF9, 0xEB, 0x27);
// The clip-art part's asset: the slot of the banner's clip art.
constexpr int32_t kFrameArtSlot = 4;

// Offsets in edition Zibs' layout record past the shared fields.
enum ZibsRecordOffset : int32_t {
    // A box takes 16 bytes, so the 336 bytes from 1196 to 1532 hold 21 screen boxes. The page
    // screen box then ends at 1548, where the two 4-byte offsets begin. Moving one entry means
    // moving those after it.
    kScreenSourcesAt = kViewerRecordFormAt,
    kScreenBoxesAt = 1196,
    kPageScreenBoxAt = 1532,
    kDataOffsetAt = 1548,
    kClipArtOffsetAt = 1552,
};

// The script texts describing edition Zibs' kinds 0 to 26.
constexpr int32_t kKindTexts[] = {227, 227, 227, 228, 216, 216, 208, 208, 209, 209, 226, 214, 221, 207,
                                  207, 218, 206, 223, 215, 225, 211, 222, 219, 210, 210, 224, 217};

} // namespace

// --- Record -----------------------------------------------------------------

void ViewerLayoutRecord::PutShort(int32_t offset, int32_t value) {
    // A field that does not fit wholly inside the record is dropped without notice. Only the low
    // 16 bits are kept: 0x1234 is stored as 34 12, and -1 as FF FF.
    if (offset < 0 || offset + 2 > Size()) return;
    const auto v = static_cast<uint32_t>(value);
    fBytes[static_cast<size_t>(offset)] = static_cast<uint8_t>(v);
    fBytes[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(v >> 8);
}

// Same bounds rule as PutShort, for four bytes: 1196 (0x4AC) is stored as AC 04 00 00.
void ViewerLayoutRecord::PutLong(int32_t offset, int32_t value) {
    if (offset < 0 || offset + 4 > Size()) return;
    const auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) fBytes[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Takes 16 bytes. Each side is checked on its own, so a box that crosses the record's end is
// stored in part.
void ViewerLayoutRecord::PutBox(int32_t offset, const Box& box) {
    PutLong(offset, box.fLeft);
    PutLong(offset + 4, box.fTop);
    PutLong(offset + 8, box.fRight);
    PutLong(offset + 12, box.fBottom);
}

// --- Frame ------------------------------------------------------------------

void ViewerFileFrame::Begin(UURandomAccessStream& stream, int32_t kind) {
    // The stream is borrowed and used by the later calls, so it must outlive the frame. Begin
    // comes first, then WriteRecord, RewriteRecord and End.
    fStream = &stream;
    stream.WriteByteOrder();
    fPacket.Begin(stream, kFileHeaderCode);
    char text[kViewerHeaderTextSize] = {};
    // The array is zeroed first, so the text is padded with zeros to 32 bytes. The constant must
    // not grow beyond that size, or the copy would run past the array.
    std::memcpy(text, kViewerFileHeaderText, sizeof kViewerFileHeaderText);
    stream.WriteBytes(text, kViewerHeaderTextSize);
    const int32_t words[2] = {1, kind};
    stream.WriteLongs(words, 2);
    // Taken after the 32 text bytes and the two 4-byte words, just where WriteRecord puts the
    // record. RewriteRecord and the data offset depend on nothing being written in between.
    fRecordPosition = stream.Tell();
}

void ViewerFileFrame::WriteRecord(const ViewerLayoutRecord& record) {
    fStream->WriteBytes(record.Bytes(), record.Size());
    // The record is the last part of the packet's header; whatever is written after this belongs
    // to its body.
    fPacket.EndHeader();
}

// Overwrites the record in place, then returns to the end so that End closes the packet there. The
// record must have the size it had in WriteRecord, since a longer one would overwrite the project
// data behind it. Nothing is written when either position is negative.
void ViewerFileFrame::RewriteRecord(const ViewerLayoutRecord& record) {
    const int32_t end = fStream->Tell();
    if (end < 0 || fRecordPosition < 0) return;
    fStream->Seek(fRecordPosition, kUUSeekBegin);
    fStream->WriteBytes(record.Bytes(), record.Size());
    fStream->Seek(end, kUUSeekBegin);
}

bool ViewerFileFrame::End() {
    const bool good = fStream->IsGood();
    // The packet is closed first in this expression, so it is ended even when the stream had
    // already failed.
    return fPacket.End() != 0 && good;
}

// --- Title ------------------------------------------------------------------

std::vector<uint8_t> DrawViewerTitle(const std::string& text, const char* face) {
    // Drawn on 8-bit pixels with a two-colour palette: index 0 the
    // background, index 1 white; 8-bit text has no antialiasing, so every
    // pixel is one or the other.
    constexpr int32_t kStride = (kViewerTitleWidth + 3) / 4 * 4;
    // Rows are padded to a multiple of four bytes (a width of 250 would take 252), so this buffer
    // is addressed with kStride and not with the width. It starts as all background, which is also
    // the result when there is no context or no text.
    std::vector<uint8_t> pixels(static_cast<size_t>(kStride) * kViewerTitleHeight, 0);
    plat::PaletteEntry palette[plat::kPaletteSize] = {};
    palette[1] = plat::PaletteEntry{255, 255, 255, 0};
    const plat::PixelImage image{pixels.data(), kViewerTitleWidth, kViewerTitleHeight, kStride, 8};
    std::unique_ptr<plat::DrawContext> dc = plat::DrawContext::ForPixels(image, palette);
    if (dc != nullptr && !text.empty()) {
        // The height names the whole character cell, as the title's
        // font asks: the em height is narrowed until the cell fits.
        plat::FontDescription description;
        description.face = face;
        description.characterHeight = kTitleFontHeight;
        auto font = std::make_unique<plat::Font>(description);
        const int32_t cell = font->Metrics().height;
        if (cell > kTitleFontHeight) {
            // Scales the em height by the ratio of wanted to measured cell. A cell of 54 gives 45
            // * 45 / 54 = 37, rounded down so that the new cell stays near or below 45.
            description.characterHeight = kTitleFontHeight * kTitleFontHeight / cell;
            font = std::make_unique<plat::Font>(description);
        }
        dc->SelectFont(font.get());
        dc->SetTextColour(plat::RgbColour(255, 255, 255));
        dc->TextOutAt(plat::Point{0, font->Metrics().ascent}, text.substr(0, kTitleMostCharacters));
        // The font dies at the end of this block while the context lives on, so it is deselected
        // first.
        dc->SelectFont(nullptr);
    }
    dc.reset();
    std::vector<uint8_t> rows(static_cast<size_t>(kViewerTitleWidth) * kViewerTitleHeight, 0);
    for (int32_t y = 0; y < kViewerTitleHeight; ++y) {
        for (int32_t x = 0; x < kViewerTitleWidth; ++x) {
            // Copies without the row padding and turns each pixel into 0 or 1, the form
            // WriteViewerTitle indexes by width alone.
            rows[static_cast<size_t>(y) * kViewerTitleWidth + x] =
                pixels[static_cast<size_t>(y) * kStride + x] != 0 ? 1 : 0;
        }
    }
    return rows;
}

bool WriteViewerTitle(UURandomAccessStream& stream, const std::string& text, const char* face,
                      const MMRGB& background, const MMRGB& textColour) {
    const std::vector<uint8_t> rows = DrawViewerTitle(text, face);
    // The leading size counts the pixel bits only, without the 40-byte header and the 8 colour
    // bytes that follow.
    const int32_t size = kViewerTitleBitsSize;
    stream.WriteLongs(&size, 1);
    // The information header: size 40, width, height, one plane, one bit,
    // no compression, every other field 0.
    const int32_t header[3] = {40, kViewerTitleWidth, kViewerTitleHeight};
    // These 12 bytes, the 4 of the planes and bits and the 24 zero bytes below add up to the 40
    // named in the first field.
    stream.WriteLongs(header, 3);
    const int16_t planesAndBits[2] = {1, 1};
    stream.WriteShorts(planesAndBits, 2);
    const int32_t rest[6] = {0, 0, 0, 0, 0, 0};
    stream.WriteLongs(rest, 6);
    // Two palette entries in the order blue, green, red, 0. The background must come first,
    // because a clear bit selects entry 0 and a set bit entry 1.
    const uint8_t colours[8] = {background.fBlue, background.fGreen, background.fRed, 0,
                                textColour.fBlue, textColour.fGreen, textColour.fRed, 0};
    stream.WriteBytes(colours, 8);
    std::vector<uint8_t> bits(static_cast<size_t>(kViewerTitleBitsSize), 0);
    for (int32_t y = 0; y < kViewerTitleHeight; ++y) {
        // Bottom row first; the leftmost pixel in a byte's highest bit.
        uint8_t* out = bits.data() + static_cast<size_t>(kViewerTitleHeight - 1 - y) * kViewerTitleRowBytes;
        for (int32_t x = 0; x < kViewerTitleWidth; ++x) {
            // For x = 10 this sets bit 0x80 >> 2 = 0x20 in the row's second byte.
            if (rows[static_cast<size_t>(y) * kViewerTitleWidth + x] != 0) out[x / 8] |= 0x80 >> (x % 8);
        }
    }
    return stream.WriteBytes(bits.data(), kViewerTitleBitsSize);
}

// The fields follow each other without padding: three 4-byte counts, a 2-byte face count and six
// 4-byte values, 38 bytes before the title.
bool WriteViewerProjectHead(UURandomAccessStream& stream, const ViewerProjectHead& head, const std::string& title,
                            const ViewerTitleStyle& style) {
    const int32_t counts[3] = {head.kind, head.pageCount, head.secondSide};
    stream.WriteLongs(counts, 3);
    stream.WriteShorts(&head.faceCount, 1);
    const int32_t kindValues[6] = {head.pageBox.fLeft,  head.pageBox.fTop,  head.pageBox.fRight,
                                   head.pageBox.fBottom, head.unitsPerInch, head.orientation};
    stream.WriteLongs(kindValues, 6);
    return WriteViewerTitle(stream, title, style.face, style.background, style.text);
}

std::string ViewerKindDescription(int32_t kind) {
    constexpr auto kKinds = static_cast<int32_t>(sizeof kKindTexts / sizeof kKindTexts[0]);
    // The table has 27 entries, so 26 is the last kind with a text; others, negative ones
    // included, get the fixed word.
    if (kind < 0 || kind >= kKinds) return "Description";
    return LoadScriptText(static_cast<ScriptedLeafID>(kKindTexts[kind])).substr(0, kTitleMostCharacters);
}

// --- Project part -----------------------------------------------------------

int32_t Project::WriteForViewer(UURandomAccessStream& stream, const zibs::Pane*) {
    PacketWriter writer;
    writer.Begin(stream, kProjectCode);
    // Comes before the head is built, because the head copies the project's fields as they stand
    // at that moment.
    ReloadKindRecord();
    const ViewerProjectHead head{fKind,     static_cast<int32_t>(fPanes.size()), fKindFlag != 0 ? 1 : 0, fFaceCount,
                                 fPageBox, fUnitsPerInch,                        fOrientation};
    WriteViewerProjectHead(stream, head, ViewerKindDescription(fKind),
                           ViewerTitleStyle{kZibsTitleFace, kZibsTitleBackground, kZibsTitleText});
    for (const auto& pane : fPanes) pane->WriteForViewer(stream, pane.get());
    // The pages' packets are written before this call and so lie inside the project packet's
    // header; its body holds just the end marker.
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

// --- The file ---------------------------------------------------------------

bool WriteViewerFile(Project& project, UURandomAccessStream& stream, const ViewerScreenBoxes& screen) {
    const int32_t count = project.PaneCount();
    // Refused before the first byte is written. The record's per-page arrays have fixed room, and
    // a further page would run into the fields behind them.
    if (count > kViewerMostPages) return false;

    ViewerFileFrame frame;
    frame.Begin(stream, project.GetKind());
    ViewerLayoutRecord record(kZibsViewerRecordSize);
    record.PutShort(kViewerKindAt, project.GetKind());
    record.PutShort(kViewerPageCountAt, count);
    record.PutShort(kViewerOrientationAt, project.Orientation());
    const LayoutPart* face = project.FaceTemplate(0);
    if (face != nullptr) {
        record.PutLong(kViewerFaceWidthAt, face->FaceSize().fX);
        record.PutLong(kViewerFaceHeightAt, face->FaceSize().fY);
    }
    record.PutLong(kViewerPrintModeAt, project.PrintMode());
    const Pane* shown = project.CurrentPane();
    // One centre, that of the current page, is stored for each page in the loop below; (0, 0) when
    // no page is current.
    const Pair centre = shown != nullptr ? shown->PageCentre() : Pair(0, 0);
    for (int32_t i = 0; i < count; ++i) {
        const Pane& pane = *project.Pane(i);
        // A page without an applied layout record keeps zero boxes.
        const LayoutRecord* layout = project.Records().FindOrLoad(pane.LayoutID());
        if (layout != nullptr) {
            record.PutBox(kViewerPageBoxesAt + i * kViewerBoxBytes, layout->OuterBox());
            record.PutBox(kViewerClipArtBoxesAt + i * kViewerBoxBytes, layout->PictureBox());
        }
        record.PutLong(kViewerCentresAt + i * kViewerPointBytes, centre.fX);
        record.PutLong(kViewerCentresAt + i * kViewerPointBytes + 4, centre.fY);
        // Each entry has the stride of a box but mixed fields: page width at +0, height at +4,
        // rotation and side as 16-bit values at +8 and +10, and the left of the outer box at +12.
        const int32_t source = kScreenSourcesAt + i * kViewerBoxBytes;
        record.PutLong(source, pane.PageSize().fX);
        record.PutLong(source + 4, pane.PageSize().fY);
        record.PutShort(source + 8, pane.Rotation());
        record.PutShort(source + 10, pane.Side());
        record.PutLong(source + 12, pane.OuterBox().fLeft);
        const Box& page = pane.GetBox();
        // Chosen by the page's own shape; a square page takes the portrait box.
        record.PutBox(kScreenBoxesAt + i * kViewerBoxBytes, page.Width() > page.Height() ? screen.landscape : screen.portrait);
    }
    // The position just past the record, known before the record is written because its size is
    // fixed.
    record.PutLong(kDataOffsetAt, frame.RecordPosition() + kZibsViewerRecordSize);
    frame.WriteRecord(record);

    project.WriteForViewer(stream, nullptr);

    // Changes only the record in memory; RewriteRecord below brings it into the file. It is set
    // even when no frame record is found, and then names the position where the data ended.
    record.PutLong(kClipArtOffsetAt, stream.Tell());
    const LayoutRecord* frameRecord = project.Records().FindOrLoad(project.FrameRecordID());
    if (frameRecord != nullptr) {
        // The leaf number goes in front of the art's packet as a plain 4-byte value. The asset is
        // a temporary one, made only to write that packet for the first page.
        const ScriptedLeafID leaf = frameRecord->Picture();
        stream.WriteLongs(&leaf, 1);
        AIAsset art(kFrameArtSlot);
        art.SetLeaf(leaf);
        art.SetPane(project.Pane(0));
        art.WriteForViewer(stream, project.Pane(0));
    }

    // Chosen by the project's orientation, unlike the per-page boxes above. It is set after the
    // first writing of the record, so it too reaches the file only through the rewrite.
    record.PutBox(kPageScreenBoxAt, project.Orientation() == 1 ? screen.portrait : screen.landscape);
    frame.RewriteRecord(record);
    return frame.End();
}

} // namespace zibs
