/*
 * Writes a project as a viewer file: a layout record of fixed size, the project packet with its
 * pages, then the first page's main clip art. WriteViewerFile drives this and writes the record
 * twice, because the clip art's offset is known only once the project packet is in the stream. The
 * page boxes in the record come from ViewerPageLayout, which follows page links to find the
 * layout, and the title in the packet comes from ViewerKindDescription.
 */
#include "tavik/pages/ViewerFileWriter.h"

#include "engine/MMColor.h"
#include "platform/Resources.h"
#include "tavik/KindTable.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"

namespace tavik {

namespace {

constexpr int32_t kTitleMostCharacters = 31;
constexpr char kTitleFace[] = "Zaffo";
constexpr MMRGB kTitleBackground = MMRGB::MMRGBFromValues(0x63, 0x00, 0x29);
constexpr MMRGB kTitleText = MMRGB::MMRGBFromValues(0xFF, 0xAA, 0x00);
// The clip-art part's asset: the slot of a page's main clip art.
constexpr int32_t kDocumentArtSlot = Pane::kClipArtSlot;

// Offsets in edition Tavik's layout record past the shared fields.
enum TavikRecordOffset : int32_t {
    kScreenSourcesAt = zibs::kViewerRecordFormAt,
    // The 168 bytes up to kPageScreenBoxAt hold 21 boxes of 8 bytes; a further page would
    // overwrite the fields behind them.
    kScreenBoxesAt = 1196,
    kPageScreenBoxAt = 1364,
    kDataOffsetAt = 1372,
    kClipArtOffsetAt = 1376,
};
constexpr int32_t kShortBoxBytes = 8;

// The kinds described by a string resource of their own, and its text.
struct KindDescription {
    int32_t firstKind;
    int32_t lastKind;
    uint16_t stringId;
    const char* text;
};
// Both ends of a range count and the ranges do not overlap, so the first match is the only one.
// Kinds in the gaps, such as 7 or 12 to 18, take their name from the kind table.
constexpr KindDescription kDescriptions[] = {
    {0, 1, 512, "Large Round Sticker"}, {2, 3, 514, "Small Round Sticker"}, {4, 4, 515, "Square Sticker"},
    {5, 6, 508, "Greeting Card"},       {8, 9, 511, "Calendar"},            {10, 11, 513, "Certificate"},
    {19, 19, 510, "Place Mat"},         {28, 28, 509, "Postcard"},
};

void PutShortBox(zibs::ViewerLayoutRecord& record, int32_t offset, const zibs::Box& box) {
    record.PutShort(offset, box.fLeft);
    record.PutShort(offset + 2, box.fTop);
    record.PutShort(offset + 4, box.fRight);
    record.PutShort(offset + 6, box.fBottom);
}

} // namespace

// The string resource wins over the built-in text, which serves when the resource is not found. A
// kind that is in neither table gives an empty string.
std::string ViewerKindDescription(int32_t kind) {
    std::string text;
    bool found = false;
    for (const KindDescription& d : kDescriptions) {
        if (kind >= d.firstKind && kind <= d.lastKind) {
            const char* resource = plat::FindStringResource(d.stringId);
            text = resource != nullptr ? resource : d.text;
            found = true;
            break;
        }
    }
    if (!found) {
        const KindTable& kinds = TheKindTable();
        // The name of the kind itself; the table's own name is not one.
        if (kinds.IsLoaded() && kind >= 0 && kind < kKindCount) text = kinds.Name(kind);
    }
    return text.substr(0, kTitleMostCharacters);
}

// A missing page, a broken link or a circle of links gives a default Layout instead of null.
std::unique_ptr<Layout> ViewerPageLayout(const Project& project, int32_t i) {
    const Pane* page = project.PaneAt(i);
    if (page == nullptr) return std::make_unique<Layout>();
    // The reader of the project file refuses links outside the list, but a
    // circle of links is followed no further than the page count.
    const Pane* content = page;
    // A chain without a circle has fewer links than there are pages. With 3 pages in a circle,
    // links are followed at steps 0, 1 and 2, and step 3 gives up.
    for (int32_t steps = 0; content != nullptr && content->Link() != -1; ++steps) {
        if (steps >= project.PaneCount()) return std::make_unique<Layout>();
        content = project.PaneAt(content->Link());
    }
    if (content == nullptr) return std::make_unique<Layout>();
    // The layout number comes from the page at the end of the links, but the box is that of the
    // page asked for, so the layout is fitted to the page it is shown on.
    return TheLayoutTable().LayoutFor(content->LayoutID(), page->PageBox());
}

// The project part of the viewer file (the project file has its own packet).
int32_t Project::WriteForViewer(UURandomAccessStream& stream, const Pane*) {
    PacketWriter writer;
    writer.Begin(stream, zibs::kProjectCode);
    // Has to run before head is built, since head copies the members as they are at that moment.
    ReloadKindValues();
    const zibs::ViewerProjectHead head{fKind, PaneCount(), fSecondSide, fFaceCount, fPageBox, fUnitsPerInch, fOrientation};
    zibs::WriteViewerProjectHead(stream, head, ViewerKindDescription(fKind),
                                 zibs::ViewerTitleStyle{kTitleFace, kTitleBackground, kTitleText});
    // The pages are written before EndHeader and so lie in the packet's header; only the end
    // marker follows as its body.
    for (const auto& pane : fPanes) pane->WriteForViewer(stream, pane.get());
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

bool WriteViewerFile(Project& project, UURandomAccessStream& stream, const zibs::ViewerScreenBoxes& screen) {
    const int32_t count = project.PaneCount();
    // Checked before anything is written, so a refused project leaves the stream as it was. The
    // record has a fixed size and its page arrays cannot grow.
    if (count > zibs::kViewerMostPages) return false;
    const int32_t kind = project.Kind();
    const KindTable& kinds = TheKindTable();

    zibs::ViewerFileFrame frame;
    frame.Begin(stream, kind);
    zibs::ViewerLayoutRecord record(kTavikViewerRecordSize);
    record.PutShort(zibs::kViewerKindAt, kind);
    record.PutShort(zibs::kViewerPageCountAt, count);
    record.PutShort(zibs::kViewerOrientationAt, kinds.Orientation(kind));
    const zibs::Size face = kinds.PaneSize(kind, nullptr);
    record.PutLong(zibs::kViewerFaceWidthAt, face.fDx);
    record.PutLong(zibs::kViewerFaceHeightAt, face.fDy);
    record.PutLong(zibs::kViewerPrintModeAt, kinds.Value2(kind));
    for (int32_t i = 0; i < count; ++i) {
        const std::unique_ptr<Layout> layout = ViewerPageLayout(project, i);
        record.PutBox(zibs::kViewerPageBoxesAt + i * zibs::kViewerBoxBytes, layout->boxD);
        record.PutBox(zibs::kViewerClipArtBoxesAt + i * zibs::kViewerBoxBytes, layout->boxB);
        record.PutBox(kScreenSourcesAt + i * zibs::kViewerBoxBytes, layout->boxE);
        const zibs::Pair centre = kinds.PaneCentre(kind, i, nullptr);
        record.PutLong(zibs::kViewerCentresAt + i * zibs::kViewerPointBytes, centre.fX);
        record.PutLong(zibs::kViewerCentresAt + i * zibs::kViewerPointBytes + 4, centre.fY);
        const zibs::Box page = project.PaneAt(i)->PageBox();
        // The comparison is strict, so a square page gets the portrait box.
        PutShortBox(record, kScreenBoxesAt + i * kShortBoxBytes,
                    page.Width() > page.Height() ? screen.landscape : screen.portrait);
    }
    // The project packet starts right behind the record, so this offset can be worked out before
    // either is written.
    record.PutLong(kDataOffsetAt, frame.RecordPosition() + kTavikViewerRecordSize);
    // This first writing takes up the record's space in the stream; the clip art offset and the
    // page screen box are not filled in yet.
    frame.WriteRecord(record);

    project.WriteForViewer(stream, nullptr);

    // Taken only now because the length of the project packet is not known before it is written.
    record.PutLong(kClipArtOffsetAt, stream.Tell());
    // The picture number of the first page's layout, with links followed; a project without pages
    // stores -1. It is written on its own ahead of the asset.
    const int32_t picture = count > 0 ? ViewerPageLayout(project, 0)->value7 : -1;
    stream.WriteLongs(&picture, 1);
    CGMAsset art(kDocumentArtSlot);
    art.SetPicture(picture);
    art.SetPane(project.PaneAt(0));
    art.WriteForViewer(stream, project.PaneAt(0));

    // Chosen by the orientation of the kind, not by a page's shape as in the loop above;
    // orientation 1 means portrait here.
    PutShortBox(record, kPageScreenBoxAt, kinds.Orientation(kind) == 1 ? screen.portrait : screen.landscape);
    // Must come after the last Put into the record, as later changes would stay in memory and not
    // reach the file.
    frame.RewriteRecord(record);
    return frame.End();
}

} // namespace tavik
