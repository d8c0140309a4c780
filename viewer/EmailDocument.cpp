/*
 * Loads a viewer file into an EmailDocument and serves later reads from the same open file.
 * ReadEmailFile checks the byte order, outer packet and layout record, then EmailDocument::Read
 * builds the pages and each ViewerPane::Read builds its assets; CheckLinks runs last because a
 * link can name a later page. A failed page or project travels up as false to ReadEmailFile, which
 * empties the document and reports the damage. The stream and file size are stored only after
 * success, so ReadAt, ReadBlock and the clip-art cache have nothing to read from before then.
 */
#include "viewer/EmailDocument.h"

#include "tavik/engine/MMArtist.h"
#include "viewer/ViewerAssets.h"
#include "zibs/AlertBox.h"
#include "zibs/BasePacket.h"

#include <cstring>
#include <new>
#include <utility>

namespace viewer {

namespace {

constexpr int32_t kProjectCode = 2;
constexpr int32_t kPageCode = 3;
constexpr int32_t kTitleHeaderBytes = 48;
constexpr int32_t kMostTitleSide = 2048;

// The static is built on first use and starts empty; an empty report makes ReportDamagedFile show
// the message box. It is returned by reference so that SetDamagedFileReport can replace it.
EmailDocument::DamagedFileReport& Report() {
    static EmailDocument::DamagedFileReport report;
    return report;
}

// Added in 64 bits because the lengths come from the file: 2147483000 + 1608 would overflow an
// int32.
int64_t HeaderEnd(const UUChunkReader& chunk) { return int64_t{chunk.Start()} + chunk.HeaderLength(); }

// Bytes of the chunk still behind the stream's position.
int64_t Remaining(UURandomAccessStream& stream, const UUChunkReader& chunk) {
    // A position that cannot be told counts as nothing left, so ReadAssets then refuses any count
    // above zero.
    const int32_t here = stream.Tell();
    return here < 0 ? 0 : chunk.End() - here;
}

// n boxes of four values of T (int16 or int32) each.
template <class T>
bool ReadBoxesOf(UURandomAccessStream& stream, zibs::Box* boxes, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        T v[4] = {0, 0, 0, 0};
        if (!(sizeof(T) == 2 ? stream.ReadShorts(v, 4) : stream.ReadLongs(v, 4))) return false;
        boxes[i] = zibs::Box(v[0], v[1], v[2], v[3]);
    }
    return stream.IsGood();
}

bool ReadBoxes(UURandomAccessStream& stream, zibs::Box* boxes, int32_t n) { return ReadBoxesOf<int32_t>(stream, boxes, n); }
bool ReadShortBoxes(UURandomAccessStream& stream, zibs::Box* boxes, int32_t n) {
    return ReadBoxesOf<int16_t>(stream, boxes, n);
}

// The type code of the packet at the stream's position; the stream stays.
bool PeekCode(UURandomAccessStream& stream, int32_t& code) {
    // Seeking back lets the packet's own Begin read the head again. The code only decides which
    // reader gets the packet.
    const int32_t start = stream.Tell();
    return start >= 0 && stream.ReadLongs(&code, 1) && stream.Seek(start, kUUSeekBegin);
}

// The empty base part that closes the document's and the pages' packets:
// the end marker, in the body (found right after the header's fields when
// they filled the header).
bool ReadBasePart(UURandomAccessStream& stream, UUChunkReader& chunk) {
    // If earlier packets lay in the body, the stream is already past the header and the marker
    // follows the last of them; seeking to the body's start would then land on the first packet
    // instead.
    if (stream.Tell() <= HeaderEnd(chunk) && !chunk.SeekData()) return false;
    return zibs::BasePacket::ReadEndMarker(stream, &chunk) && chunk.IsValid();
}

} // namespace

const UUChunkReader* ParentAt(UURandomAccessStream& stream, const UUChunkReader& chunk) {
    return stream.Tell() >= HeaderEnd(chunk) ? &chunk : nullptr;
}

// Ending exactly on the limit counts as inside: for a header that ends at 500, a packet leaving
// the stream at 500 passes and one leaving it at 501 fails. An unknown position fails too.
bool EndsInside(UURandomAccessStream& stream, const UUChunkReader& chunk, bool inHeader) {
    const int32_t here = stream.Tell();
    return here >= 0 && here <= (inHeader ? HeaderEnd(chunk) : chunk.End());
}

// --- ViewerLayout ---------------------------------------------------------------

bool ViewerLayout::Read(UURandomAccessStream& stream, ViewerFileForm form) {
    *this = ViewerLayout();
    // Results of the single reads are not looked at. The IsGood at the end decides, which relies
    // on the stream keeping an error once it is set.
    int16_t head[4] = {0, 0, 0, 0};
    int32_t face[3] = {0, 0, 0};
    stream.ReadShorts(head, 4);
    stream.ReadLongs(face, 3);
    kind = head[0];
    pageCount = head[1];
    orientation = head[2];
    faceWidth = face[0];
    faceHeight = face[1];
    printMode = face[2];
    ReadBoxes(stream, pageBoxes, kMostPages);
    for (zibs::Pair& centre : centres) {
        int32_t v[2] = {0, 0};
        stream.ReadLongs(v, 2);
        centre = zibs::Pair(v[0], v[1]);
    }
    ReadBoxes(stream, clipArtBoxes, kMostPages);
    // The forms agree for the first 860 bytes: 8 + 12 + 336 + 168 + 336. Tavik then adds 336 + 168
    // + 8 and the two offsets, 1380 in all; Zibs adds 336 skipped, 336 + 16 and the offsets, 1556
    // in all. A changed read here must keep these sums.
    if (form == ViewerFileForm::kTavik) {
        ReadBoxes(stream, screenSourceBoxes, kMostPages);
        ReadShortBoxes(stream, screenBoxes, kMostPages);
        ReadShortBoxes(stream, &pageScreenBox, 1);
    } else {
        // Page size, rotation, side and outer left of each page: the viewer
        // shows the whole page box instead.
        stream.Skip(kMostPages * 16);
        for (int32_t i = 0; i < kMostPages; ++i) screenSourceBoxes[i] = pageBoxes[i];
        ReadBoxes(stream, screenBoxes, kMostPages);
        ReadBoxes(stream, &pageScreenBox, 1);
    }
    int32_t offsets[2] = {0, 0};
    stream.ReadLongs(offsets, 2);
    dataOffset = offsets[0];
    clipArtOffset = offsets[1];
    return stream.IsGood();
}

// --- ViewerPane -------------------------------------------------------------------

ViewerPane::~ViewerPane() = default;

// Assigning deletes the previous picture, so pointers from ScreenPicture end here. It needs the
// full MMArtist type, which the header only declares.
void ViewerPane::SetScreenPicture(std::unique_ptr<tavik::MMArtist> picture) { fScreenPicture = std::move(picture); }

// Found by searching the owner's list. The answer is -1 while the page is still being read,
// because the document appends it only afterwards.
int16_t ViewerPane::Index() const {
    if (fOwner == nullptr) return -1;
    for (int32_t i = 0; i < fOwner->PageCount(); ++i) {
        if (fOwner->PageAt(static_cast<int16_t>(i)) == this) return static_cast<int16_t>(i);
    }
    return -1;
}

// Follows links until a page has none (-1). With two pages linked 0 to 1 and 1 to 0, steps 0 and 1
// are taken and step 2 meets the limit of 2, giving null. An out-of-range link also gives null,
// through PageAt.
const ViewerPane* ViewerPane::ContentPage() const {
    const ViewerPane* page = this;
    const int32_t limit = fOwner != nullptr ? fOwner->PageCount() : 0;
    for (int32_t steps = 0; page != nullptr && page->fLink != -1; ++steps) {
        if (steps >= limit || fOwner == nullptr) return nullptr;
        page = fOwner->PageAt(page->fLink);
    }
    return page;
}

bool ViewerPane::IsBlank() const {
    const ViewerPane* page = ContentPage();
    if (page == nullptr) return true;
    for (const auto& asset : page->fAssets) {
        if (!asset->IsEmpty()) return false;
    }
    return true;
}

zibs::Box ViewerPane::Box() const { return zibs::CenteredOn(zibs::Pair(fCentreX, fCentreY), zibs::Size(fWidth, fHeight)); }

// Looks at this page's own assets and does not follow its link; for a linked page, ask the
// ContentPage instead.
const ViewerAsset* ViewerPane::FindAssetOfRole(int32_t role) const {
    for (const auto& asset : fAssets) {
        if (asset->Role() == role && !asset->IsEmpty()) return asset.get();
    }
    return nullptr;
}

bool ViewerPane::Read(UURandomAccessStream& stream, const UUChunkReader* parent, ViewerFileForm form) {
    fAssets.clear();
    // The cached picture shows the old assets, so it goes with them.
    fScreenPicture.reset();
    UUChunkReader chunk;
    bool ok = chunk.Begin(stream, kPageCode, parent);
    if (ok) ok = form == ViewerFileForm::kTavik ? ReadTavikHeader(chunk) : ReadZibsHeader(stream, chunk);
    ok = ok && ReadAssets(stream, chunk, form) && ReadBasePart(stream, chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

bool ViewerPane::ReadPlace(UUChunkReader& chunk) {
    // The fields are set even when the read fails, so the result must be checked before they are
    // used.
    int32_t longs[5] = {0, 0, 0, 1, 1};
    const bool ok = chunk.ReadHeaderLongs(longs, 5, 0);
    fId = longs[0];
    fCentreX = longs[1];
    fCentreY = longs[2];
    fWidth = longs[3];
    fHeight = longs[4];
    return ok;
}

bool ViewerPane::ReadTavikHeader(UUChunkReader& chunk) {
    int16_t shorts[4] = {0, -1, -1, 0};
    const bool ok = ReadPlace(chunk) && chunk.ReadHeaderShorts(shorts, 4, 0);
    fRotation = shorts[0];
    fLink = shorts[1];
    fSheet = shorts[2];
    fUnused = shorts[3];
    return ok;
}

// The fields must be read in file order even though the outer values, the overlays and the middle
// short are not kept, since each read moves the stream to the next field.
bool ViewerPane::ReadZibsHeader(UURandomAccessStream& stream, UUChunkReader& chunk) {
    int32_t outer[2] = {0, 0};
    int16_t shorts[3] = {0, 0, 0};
    int32_t overlays[2] = {0, 0};
    int32_t items = 0;
    bool ok = ReadPlace(chunk) && chunk.ReadHeaderLongs(outer, 2, 0) &&
              chunk.ReadHeaderShorts(shorts, 3, 0) && chunk.ReadHeaderLongs(overlays, 2, 0) &&
              chunk.ReadHeaderLongs(&items, 1, 0);
    // The item boxes (four int16 each) and the outer box are for editing.
    ok = ok && items >= 0 && int64_t{items} * 8 + 8 <= HeaderEnd(chunk) - stream.Tell();
    // The check above runs first and in 64 bits, so this int32 product cannot overflow. Three
    // items skip 3 * 8 + 8 = 32 bytes.
    ok = ok && stream.Skip(items * 8 + 8);
    fRotation = shorts[0];
    fUnused = shorts[2];
    // Every page of edition Zibs shows on the screen and prints on its own.
    fLink = -1;
    fSheet = -1;
    return ok;
}

bool ViewerPane::ReadAssets(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) {
    int32_t count = 0;
    if (!chunk.ReadHeaderLongs(&count, 1, 0)) return false;
    // Every packet takes at least its 12-byte head.
    if (count < 0 || int64_t{count} * kUUChunkHeadSize > Remaining(stream, chunk)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t code = 0;
        if (!stream.IsGood() || !PeekCode(stream, code)) return false;
        std::unique_ptr<ViewerAsset> asset = MakeViewerAsset(code, form);
        // Taken afresh for each packet, since assets may start in the header and go on in the
        // body.
        const UUChunkReader* parent = ParentAt(stream, chunk);
        bool read = false;
        if (asset == nullptr) {
            // An asset of another kind is passed over.
            UUChunkReader other;
            other.Begin(stream, code, parent);
            other.Skip();
        } else {
            read = asset->Read(stream, parent, form);
        }
        // A packet in the header must end inside it.
        if (!EndsInside(stream, chunk, parent == nullptr)) return false;
        // An asset whose read fails is dropped without refusing the page, provided the stream is
        // still good and inside the packet. The owner is set only now, so an asset cannot use it
        // while reading.
        if (read) {
            asset->SetOwner(this);
            fAssets.push_back(std::move(asset));
        }
    }
    return stream.IsGood();
}

// --- ViewerClipArtSource --------------------------------------------------------------

const uint8_t* ViewerClipArtSource::Data(EmailDocument& document, int16_t index, const int32_t reference[4],
                                         size_t& length) {
    // A hit depends on the index alone and ignores the reference, so one index must keep meaning
    // one block while the cache lives.
    if (index != fIndex || fIndex == -1) {
        // Cleared before reading, so a failed read leaves no index that would pass off an empty
        // block as valid.
        fIndex = -1;
        fBlock.clear();
        if (index == -1 || !document.ReadBlock(reference[0], reference[2], fBlock)) {
            length = 0;
            return nullptr;
        }
        fIndex = index;
    }
    length = fBlock.size();
    return fBlock.data();
}

void ViewerClipArtSource::Forget() {
    fIndex = -1;
    fBlock.clear();
}

// --- EmailDocument ------------------------------------------------------------------

void EmailDocument::SetDamagedFileReport(DamagedFileReport report) { Report() = std::move(report); }

void EmailDocument::ReportDamagedFile() {
    if (Report()) {
        Report()();
        return;
    }
    // Its caption is string 1 and its icon the stop sign (by its text id).
    zibs::AlertBox(kDamagedFileMessage, zibs::AlertBox::kOk).Show();
}

// Defined here, where ViewerAsset is a complete type; the owning pointers need that to delete
// their objects.
EmailDocument::EmailDocument() = default;
EmailDocument::~EmailDocument() = default;

// Deletes the pages whatever the kind, so pointers from PageAt are invalid afterwards. PageCount
// drops to 0, but fPageCount, the number read from the file, stays.
void EmailDocument::SetProjectKind(int32_t kind) {
    fPages.clear();
    fProjectKind = kind;
}

// Out-of-range indexes give null, so unchecked links can be passed in.
ViewerPane* EmailDocument::PageAt(int16_t index) const {
    return index >= 0 && index < PageCount() ? fPages[static_cast<size_t>(index)].get() : nullptr;
}

bool EmailDocument::ReadTitle(UURandomAccessStream& stream, const UUChunkReader& chunk) {
    fTitleHeader.reset();
    fTitleBits.reset();
    int32_t size = 0;
    uint8_t header[kTitleHeaderBytes];
    // The size is read first, so the bound covers just the header bytes behind it. The 48 header
    // bytes and the bits must both fit there before anything is allocated.
    if (!stream.ReadLongs(&size, 1) || size < 0 ||
        int64_t{size} + kTitleHeaderBytes > HeaderEnd(chunk) - stream.Tell()) {
        return false;
    }
    fTitleBitmapSize = size;
    // The extra byte keeps the allocation from being empty when the size is 0.
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (bits == nullptr || !stream.ReadBytes(header, kTitleHeaderBytes) || !stream.ReadBytes(bits.get(), size)) {
        return false;
    }
    // The header is little-endian whatever the file's order (it is a
    // bitmap's own header); it is kept only when it describes these bits.
    const auto word = [&](int32_t at) {
        return static_cast<int32_t>(uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 |
                                    uint32_t{header[at + 2]} << 16 | uint32_t{header[at + 3]} << 24);
    };
    const auto half = [&](int32_t at) { return static_cast<int32_t>(header[at] | header[at + 1] << 8); };
    const int32_t width = word(4);
    const int32_t height = word(8);
    const int32_t bitCount = half(14);
    // Two colour entries follow the information header: a 1-bit picture.
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    // With rows padded to four bytes, 100 pixels take 16 bytes, so 50 rows need a size of exactly
    // 800. A mismatch only leaves the document without a title; it does not refuse the file.
    if (word(0) == 40 && half(12) == 1 && bitCount == 1 && word(16) == 0 && width > 0 && width <= kMostTitleSide &&
        rows > 0 && rows <= kMostTitleSide && int64_t{zibs::DibRowBytes(width, bitCount)} * rows == size) {
        fTitleHeader.reset(new (std::nothrow) uint8_t[kTitleHeaderBytes]);
        if (fTitleHeader != nullptr) {
            std::memcpy(fTitleHeader.get(), header, kTitleHeaderBytes);
            fTitleBits = std::move(bits);
        }
    }
    return stream.IsGood();
}

bool EmailDocument::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    fNavigation = ViewerNavigation::kNone;
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kProjectCode, parent)) {
        chunk.Skip();
        return false;
    }
    int32_t head[2] = {0, 0};
    chunk.ReadHeaderLongs(head, 2, 0);
    // Replaces the kind that ReadEmailFile took from the outer header.
    fProjectKind = head[0];
    fPageCount = head[1];
    // The layout record holds 21 pages.
    bool ok = stream.IsGood() && fPageCount >= 0 && fPageCount <= kMostPages;
    if (ok) {
        // The same number can mean different things: kind 6 asks for inside and outside in Tavik's
        // form, but in Zibs' form gets arrows from two pages up. fForm must therefore be set
        // before this call.
        const int32_t kind = fProjectKind;
        if (fForm == ViewerFileForm::kZibs) {
            // Edition Zibs numbers its kinds its own way: its two-sided
            // projects are kinds 4, 5 and 15; any other project of several
            // pages is paged with the arrows.
            if (kind == 4 || kind == 5 || kind == 15) {
                fNavigation = ViewerNavigation::kInsideOutside;
            } else if (fPageCount >= 2) {
                fNavigation = ViewerNavigation::kPageArrows;
            }
        } else if (kind == 0 || kind == 2 || kind == 14 || kind == 21 || kind == 25 || kind == 26) {
            fNavigation = ViewerNavigation::kNone;
        } else if (kind == 5 || kind == 6) {
            fNavigation = ViewerNavigation::kInsideOutside;
        } else if (fPageCount >= 2) {
            fNavigation = ViewerNavigation::kPageArrows;
        }
        int32_t box[4] = {0, 0, 0, 0};
        int32_t more[2] = {0, 0};
        ok = chunk.ReadHeaderLongs(&fSecondSide, 1, 0) && chunk.ReadHeaderShorts(&fUnused, 1, 0) &&
             chunk.ReadHeaderLongs(box, 4, 0) && chunk.ReadHeaderLongs(more, 2, 0);
        fPageBox = zibs::Box(box[0], box[1], box[2], box[3]);
        fUnitsPerInch = more[0];
        fTileDirection = more[1];
        // Reads straight from the stream, so it must come right after the header fields above.
        ok = ok && ReadTitle(stream, chunk);
    }
    fPages.clear();
    for (int32_t i = 0; ok && i < fPageCount; ++i) {
        int32_t code = 0;
        ok = PeekCode(stream, code) && code == kPageCode;
        auto page = std::make_unique<ViewerPane>();
        // Set before reading, unlike an asset's owner. The page joins the list only once it has
        // been read whole and ends within bounds.
        page->SetOwner(this);
        const UUChunkReader* parent = ParentAt(stream, chunk);
        ok = ok && page->Read(stream, parent, fForm) && EndsInside(stream, chunk, parent == nullptr);
        if (ok) fPages.push_back(std::move(page));
    }
    ok = ok && ReadBasePart(stream, chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

bool EmailDocument::CheckLinks() const {
    for (int32_t i = 0; i < PageCount(); ++i) {
        const int16_t link = fPages[static_cast<size_t>(i)]->fLink;
        if (link < -1 || link >= PageCount() || link == i) return false;
        // A cycle among several pages never reaches a page without link.
        if (fPages[static_cast<size_t>(i)]->ContentPage() == nullptr) return false;
    }
    return true;
}

bool EmailDocument::ReadAt(int32_t offset, const std::function<bool(UURandomAccessStream&)>& read) {
    if (fFile == nullptr || offset < 0 || offset >= fFileSize) return false;
    const int32_t back = fFile->Tell();
    fFile->SetError(kUUErrorNone);
    // The result is taken before the error is cleared, so a failed read is still reported although
    // the stream is left clean for the next one.
    const bool ok = fFile->Seek(offset, kUUSeekBegin) && read(*fFile) && fFile->IsGood();
    fFile->SetError(kUUErrorNone);
    if (back >= 0) fFile->Seek(back, kUUSeekBegin);
    fFile->SetError(kUUErrorNone);
    return ok;
}

bool EmailDocument::ReadBlock(int32_t offset, int32_t length, std::vector<uint8_t>& block) {
    block.clear();
    // The sum is made in 64 bits. In a file of 1000 bytes, offset 900 with length 100 passes and
    // length 101 is refused.
    if (length <= 0 || length > kMostBlockBytes || offset < 0 || int64_t{offset} + length > fFileSize) return false;
    try {
        block.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool ok = ReadAt(offset, [&](UURandomAccessStream& s) { return s.ReadBytes(block.data(), length); });
    if (!ok) block.clear();
    return ok;
}

bool ReadEmailFile(EmailDocument& document, UURandomAccessStream& stream) {
    // The clip-art cache must be forgotten too: it is keyed by index only and would serve the old
    // file's block for the same index in a new file.
    const auto clear = [&document] {
        document.SetProjectKind(12);
        document.fTitleHeader.reset();
        document.fTitleBits.reset();
        document.fTitleBitmapSize = 0;
        document.fNavigation = ViewerNavigation::kNone;
        document.fLayout = ViewerLayout();
        document.fFile = nullptr;
        document.fFileSize = 0;
        document.fCurrentPage = 0;
        document.fPageCount = 0;
        document.fClipArt.Forget();
    };
    // Runs before the first check, so the previous content is gone even when the new file is
    // refused.
    clear();
    const auto refuse = [&] {
        clear();
        EmailDocument::ReportDamagedFile();
        return false;
    };
    int32_t size = -1;
    stream.SetError(kUUErrorNone);
    if (!stream.Seek(0, kUUSeekEnd, &size) || !stream.Seek(0, kUUSeekBegin) || size < 2) return refuse();
    uint8_t mark[2] = {0, 0};
    stream.SetSwapBytes(false);
    if (!stream.ReadBytes(mark, 2)) return refuse();
    // Any mark but "II" means the numbers are stored swapped.
    stream.SetSwapBytes(!(mark[0] == 'I' && mark[1] == 'I'));

    UUChunkReader outer;
    if (!outer.Begin(stream, kViewerFileCode, nullptr)) return refuse();
    ViewerFileForm form = ViewerFileForm::kTavik;
    if (outer.HeaderLength() == kZibsHeaderLength) {
        form = ViewerFileForm::kZibs;
    } else if (outer.HeaderLength() != kTavikHeaderLength) {
        return refuse();
    }
    char text[kViewerFileHeaderBytes];
    int32_t head[2] = {0, 0};
    if (!stream.ReadBytes(text, kViewerFileHeaderBytes)) return refuse();
    // Forces an end within the buffer, so strcmp cannot run past text that fills all 32 bytes.
    text[kViewerFileHeaderBytes - 1] = '\0';
    if (std::strcmp(text, kViewerFileHeader) != 0) return refuse();
    stream.ReadLongs(head, 2);
    document.fProjectKind = head[1];
    document.fForm = form;
    // The layout record lies in the outer header and the project packet in the body, so the record
    // is read before SeekData moves on.
    if (!document.fLayout.Read(stream, form) || !outer.SeekData()) return refuse();
    if (!document.Read(stream, &outer) || !document.CheckLinks() || !stream.IsGood()) return refuse();
    // The stream keeps the byte order set above, which later number reads through ReadAt depend
    // on.
    document.fFile = &stream;
    document.fFileSize = size;
    document.fCurrentPage = 0;
    return true;
}

} // namespace viewer
