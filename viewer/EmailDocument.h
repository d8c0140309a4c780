#pragma once
// The e-mail viewer's document: the viewer file read into a project (the
// document), its pages (ViewerPane) and their assets (ViewerAssets.h).
//
// A viewer file comes in two forms, told apart by the header length of its
// outer packet (type code 7): edition Tavik's (1432 bytes: a 1380-byte
// layout record) and edition Zibs' (1608 bytes: a 1556-byte record). Both
// start with the byte-order mark, the outer packet's 32-byte header text
// "Viewer File Version 1.0", an int32, the int32 project kind and the
// layout record; the outer packet's body holds the project packet (type
// code 2) with the pages (type code 3) and their assets, then the document's
// clip-art part, which the layout record's clip-art offset points at.
//
// The file arrives by e-mail, so every number in it is a stranger's:
//   - every packet must end inside its parent (the chunk reader), counts are
//     bounded by the bytes their packet still holds, and a loop stops at the
//     first stream error;
//   - more than 21 pages (the layout record's arrays) refuse the file;
//   - a page link must name another page of the document; links are
//     followed at most page-count steps;
//   - the title bitmap is kept only when its header and byte count agree
//     (1, 4 or 8 bits, at most 2048 x 2048 pixels);
//   - pictures and clip art read later from the open file are bounded by
//     the file's size and a cap before anything is allocated.
// A file that fails any check is refused whole: the reader answers false,
// the document keeps nothing of it, and the damaged-file report (message
// 212) runs once.
//
// Threads: the viewer's one thread. Ownership: the document owns its pages
// and they own their assets; the open file's stream is the caller's and must
// outlive the document's use of it (pictures are read from it on demand).

#include "engine/UUChunkStream.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat {
class DrawContext;
}
namespace tavik {
class MMArtist;
}
namespace zibs {
class CentredBoxMapping;
struct PrintSheetRequest;
}

namespace viewer {

class EmailDocument;
class ViewerAsset;

inline constexpr char kViewerFileHeader[] = "Viewer File Version 1.0";
inline constexpr int32_t kViewerFileHeaderBytes = 32;
inline constexpr int32_t kMostPages = 21;
inline constexpr int32_t kTavikLayoutBytes = 1380;
inline constexpr int32_t kZibsLayoutBytes = 1556;
// Outer packet header: 12-byte head, 32-byte text, two int32, the record.
inline constexpr int32_t kTavikHeaderLength = 12 + 32 + 8 + kTavikLayoutBytes; // 1432
inline constexpr int32_t kZibsHeaderLength = 12 + 32 + 8 + kZibsLayoutBytes;   // 1608
inline constexpr int32_t kDamagedFileMessage = 212;
// The outer packet's type code.
inline constexpr int32_t kViewerFileCode = 7;
// The largest block (clip-art data, stored picture) read from the file.
inline constexpr int32_t kMostBlockBytes = 16 << 20;

enum class ViewerFileForm { kTavik, kZibs };

// The layout record as the viewer uses it, in both forms. Screen boxes are
// int16 in edition Tavik's record and int32 in edition Zibs'; edition Zibs'
// record has no screen source boxes (its 16-byte entries describe the page
// instead), so the page box stands in for them.
struct ViewerLayout {
    int16_t kind = 0;
    int16_t pageCount = 0;
    int16_t orientation = 0; // 1 portrait, otherwise landscape
    int32_t faceWidth = 0;
    int32_t faceHeight = 0;
    int32_t printMode = 0;
    zibs::Box pageBoxes[kMostPages] = {};
    zibs::Pair centres[kMostPages] = {};
    zibs::Box clipArtBoxes[kMostPages] = {};
    zibs::Box screenSourceBoxes[kMostPages] = {};
    zibs::Box screenBoxes[kMostPages] = {};
    zibs::Box pageScreenBox = {};
    int32_t dataOffset = 0;
    int32_t clipArtOffset = 0;

    // Reads the record of the form at the stream's position; the stream's
    // state afterwards.
    bool Read(UURandomAccessStream& stream, ViewerFileForm form);
};

// The navigation a document asks the window for (made by the window).
enum class ViewerNavigation { kNone, kInsideOutside, kPageArrows };

class ViewerPane {
public:
    ViewerPane() = default;
    ~ViewerPane();
    ViewerPane(const ViewerPane&) = delete;
    ViewerPane& operator=(const ViewerPane&) = delete;

    // The page packet (type code 3) inside parent, in the file's form.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent, ViewerFileForm form);

    EmailDocument* Owner() const { return fOwner; }
    void SetOwner(EmailDocument* owner) { fOwner = owner; }
    int16_t Index() const;
    // The page whose content this page shows (itself without a link), at
    // most page-count links away; null when the links lead nowhere.
    const ViewerPane* ContentPage() const;
    // True when every asset of the content page is empty (or it has none).
    bool IsBlank() const;
    // centre and size as a box
    zibs::Box Box() const;

    const std::vector<std::unique_ptr<ViewerAsset>>& Assets() const { return fAssets; }
    // The first non-empty asset of the role; null when none.
    const ViewerAsset* FindAssetOfRole(int32_t role) const;

    tavik::MMArtist* ScreenPicture() const { return fScreenPicture.get(); }
    void SetScreenPicture(std::unique_ptr<tavik::MMArtist> picture);

    int16_t fUnused = 0;
    int16_t fLink = -1;
    int16_t fSheet = -1;
    int32_t fCentreX = 0;
    int32_t fCentreY = 0;
    int32_t fWidth = 1;
    int32_t fHeight = 1;
    int32_t fId = 0;
    int16_t fRotation = 0;

private:
    // The id, centre and size that begin both forms' page packets.
    bool ReadPlace(UUChunkReader& chunk);
    bool ReadTavikHeader(UUChunkReader& chunk);
    bool ReadZibsHeader(UURandomAccessStream& stream, UUChunkReader& chunk);
    bool ReadAssets(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form);

    std::unique_ptr<tavik::MMArtist> fScreenPicture;
    EmailDocument* fOwner = nullptr;
    std::vector<std::unique_ptr<ViewerAsset>> fAssets;
};

// The clip-art data of one asset, read from the open file and kept for one
// clip-art index at a time.
class ViewerClipArtSource {
public:
    // The data of word 0 (offset) and word 2 (length) of the reference; null
    // when it cannot be read. Valid until the next call with another index.
    const uint8_t* Data(EmailDocument& document, int16_t index, const int32_t reference[4], size_t& length);
    void Forget();

private:
    int32_t fIndex = -1;
    std::vector<uint8_t> fBlock;
};

class EmailDocument {
public:
    // The report of a damaged file; by default the message box with text
    // 212. Tests and the fuzz target set their own (null: the default).
    using DamagedFileReport = std::function<void()>;
    static void SetDamagedFileReport(DamagedFileReport report);
    static void ReportDamagedFile();

    EmailDocument();
    ~EmailDocument();
    EmailDocument(const EmailDocument&) = delete;
    EmailDocument& operator=(const EmailDocument&) = delete;

    // The project packet (type code 2) inside parent.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent);

    // -1 deletes every page.
    void SetProjectKind(int32_t kind);
    ViewerPane* PageAt(int16_t index) const;
    int32_t PageCount() const { return static_cast<int32_t>(fPages.size()); }
    // Edition Tavik's kinds 0 to 3 are round; edition Zibs has no round
    // projects (its kinds 0 to 3 are cards and the like).
    bool IsRoundProject() const {
        return fForm == ViewerFileForm::kTavik && fProjectKind >= 0 && fProjectKind <= 3;
    }
    ViewerNavigation Navigation() const { return fNavigation; }

    // Paints the current page centred in the area (window pixels): the
    // page's screen box, filled near white unless the project is round, and
    // the page itself when it belongs to the sheet (or to every sheet).
    void PaintCurrentPage(plat::DrawContext& dc, const zibs::Box& area, int16_t sheet);

    // The title bitmap: the 48-byte header (40-byte information header and
    // two colours) and its bits; null without a title.
    const uint8_t* TitleHeader() const { return fTitleHeader.get(); }
    const uint8_t* TitleBits() const { return fTitleBits.get(); }

    // Printing (ViewerPrinting.cpp). Draws the pages of one sheet by the
    // layout's print mode and says whether another sheet follows; false
    // when the sheet cannot be drawn (no context, or a tiled sheet that
    // would not advance or goes past kMostTiledSheets).
    bool DrawPrintSheet(const zibs::PrintSheetRequest& request);
    // The document's say in printing: it can always print, is ready for the
    // second side at once, and needs nothing done before or after.
    int16_t CanPrint() const { return 1; }
    bool ReadyForSecondSide() const { return true; }
    void BeforePrint() {}
    void AfterPrint() {}

    // The open file (null before a read), its size and form.
    UURandomAccessStream* File() const { return fFile; }
    int32_t FileSize() const { return fFileSize; }
    ViewerFileForm Form() const { return fForm; }
    const ViewerLayout& Layout() const { return fLayout; }
    ViewerClipArtSource& ClipArt() { return fClipArt; }

    // Reads length bytes at offset of the open file into block, when they
    // lie inside the file and length is 1..kMostBlockBytes; the stream's
    // error is cleared and its position kept either way.
    bool ReadBlock(int32_t offset, int32_t length, std::vector<uint8_t>& block);
    // Runs read with the file at offset (inside the file), then clears any
    // error and goes back where the stream stood.
    bool ReadAt(int32_t offset, const std::function<bool(UURandomAccessStream&)>& read);

    int32_t fProjectKind = 12;
    zibs::Box fPageBox = {};
    int32_t fUnitsPerInch = 0;
    int32_t fSecondSide = 0;
    int16_t fUnused = 0;
    int32_t fTileDirection = 0;
    int32_t fPageCount = 0;
    int32_t fCurrentPage = 0;
    int32_t fTitleBitmapSize = 0;

private:
    friend bool ReadEmailFile(EmailDocument& document, UURandomAccessStream& stream);
    bool ReadTitle(UURandomAccessStream& stream, const UUChunkReader& chunk);
    bool CheckLinks() const;
    void TakeFrom(EmailDocument& other);

    std::vector<std::unique_ptr<ViewerPane>> fPages;
    std::unique_ptr<uint8_t[]> fTitleHeader;
    std::unique_ptr<uint8_t[]> fTitleBits;
    ViewerNavigation fNavigation = ViewerNavigation::kNone;
    ViewerLayout fLayout;
    ViewerFileForm fForm = ViewerFileForm::kTavik;
    UURandomAccessStream* fFile = nullptr;
    int32_t fFileSize = 0;
    ViewerClipArtSource fClipArt;
};

// Draws the page through its cached 8-bit screen picture (made on first
// use) into the page box of its index mapped into the context; round
// projects are clipped to the inscribed ellipse.
void DrawPageOnScreen(ViewerPane& page, plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping);
// Draws the page for the printer (a 24-bit picture of at most 180 pixels an
// inch, stretched onto the context) at the pixel size the mapping gives,
// with the document's clip art over it; nothing for a blank page.
void DrawPageCell(ViewerPane& page, plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, int16_t index);
// The whole factor by which the printed picture is smaller than the device
// box on each side: ceil(dpi / 180) above 180 pixels an inch, else 1.
int32_t PrintReductionFactor(int32_t dpi);

// Packets of the viewer file lie in their parent's header as well as in its
// body; the chunk reader checks a parent only for chunks in its body.
// ParentAt: the chunk when the stream stands in its body, else null (the
// stream's end bounds the packet); EndsInside: the stream stands inside the
// chunk's header (inHeader) or the whole chunk afterwards.
const UUChunkReader* ParentAt(UURandomAccessStream& stream, const UUChunkReader& chunk);
bool EndsInside(UURandomAccessStream& stream, const UUChunkReader& chunk, bool inHeader);

// Reads a whole viewer file from the stream's start into the document. On
// success the document holds the file's pages (current page 0) and keeps the
// stream for later reads. On failure the document is emptied (no pages, no
// title, kind 12, no file), the damaged-file report runs and the answer is
// false.
bool ReadEmailFile(EmailDocument& document, UURandomAccessStream& stream);

} // namespace viewer
