// Drawing the pages of an e-mail document: on the screen through each page's
// cached 8-bit picture, and for the printer through a 24-bit picture of at
// most 180 pixels an inch. Boxes come from the layout record by the page's
// index, which the reader has held to its 21 entries.
#include "platform/DrawContext.h"
#include "tavik/engine/MMArtist.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerAssets.h"
#include "viewer/ViewerPalette.h"
#include "zibs/CentredBoxMapping.h"

#include <algorithm>

namespace viewer {

namespace {

constexpr int32_t kMostPrintDpi = 180;
// Offscreen pictures larger than this many pixels are not made: a printed
// picture, and a page's screen picture (shown in a window of 367 x 427).
constexpr int64_t kMostPicturePixels = int64_t{64} << 20;
// Applies to the picture that stays cached on its page between paints; a printed picture is
// dropped after each cell. 2048 x 2048 is exactly the limit and still passes.
constexpr int64_t kMostScreenPixels = int64_t{4} << 20;
constexpr int32_t kClipArtCode = 5;

// The limit of 32767 a side comes from the artists' boxes, whose edges are shorts. Empty and
// inverted boxes are refused too. At the default limit 8192 x 8192 passes and 8193 x 8192 does
// not.
bool UsableSize(const zibs::Box& box, int64_t most = kMostPicturePixels) {
    return box.Width() > 0 && box.Height() > 0 && box.Width() <= 32767 && box.Height() <= 32767 &&
           int64_t{box.Width()} * box.Height() <= most;
}

// The box must have passed UsableSize first: a width of 40000 would wrap to a negative edge in the
// cast.
tavik::MMShortBox LocalShortBox(const zibs::Box& box) {
    return tavik::MMShortBox{0, 0, static_cast<int16_t>(box.Width()), static_cast<int16_t>(box.Height())};
}

zibs::Box Mapped(const zibs::CentredBoxMapping& mapping, const zibs::Box& box) {
    zibs::Box out(0, 0, 0, 0);
    mapping.MapBoxesWide(&out, &box, 1);
    return out;
}

// Hands on the artist's own rows instead of copying them here, so the artist has to outlive the
// use of the image.
plat::PixelImage ImageOf(const tavik::MMArtist& artist) {
    const tavik::MMPixelMap& pixels = artist.PixelMap();
    return plat::PixelImage{pixels.topRow, pixels.width, pixels.height, pixels.stride, artist.Depth()};
}

// An index below 0 gives the first box and one past the end gives the last. The reference points
// into the document's layout record.
const zibs::Box& PageBox(const EmailDocument& document, int32_t index) {
    return document.Layout().pageBoxes[std::clamp(index, 0, kMostPages - 1)];
}

// The document's own clip art, read from the clip-art part: an int32 index,
// then a clip-art packet; null when there is none.
std::unique_ptr<ViewerAsset> DocumentClipArt(EmailDocument& document, ViewerPane& page) {
    std::unique_ptr<ViewerAsset> clipArt = MakeViewerAsset(kClipArtCode, document.Form());
    // The index is read to bring the stream to the packet behind it; its value plays no part in
    // the drawing. The packet has no enclosing one here, hence the null parent.
    const bool ok = document.ReadAt(document.Layout().clipArtOffset, [&](UURandomAccessStream& stream) {
        int32_t index = -1;
        return stream.ReadLongs(&index, 1) && clipArt->Read(stream, nullptr, document.Form());
    });
    if (!ok || clipArt->IsEmpty()) return nullptr;
    // A clip-art asset looks for a frame on its owning page while drawing, so the owner is set
    // before the asset is handed out.
    clipArt->SetOwner(&page);
    return clipArt;
}

} // namespace

// Divides rounding up, so that the reduced resolution stays at or below the cap: 600 dpi gives 779
// / 180 = 4, which is 150 dpi, and 181 already gives 2. Anything up to 180, zero included, gives
// 1, so callers can divide by the result.
int32_t PrintReductionFactor(int32_t dpi) {
    return dpi > kMostPrintDpi ? static_cast<int32_t>((int64_t{dpi} + kMostPrintDpi - 1) / kMostPrintDpi) : 1;
}

void EmailDocument::PaintCurrentPage(plat::DrawContext& dc, const zibs::Box& area, int16_t sheet) {
    ViewerPane* page = PageAt(static_cast<int16_t>(fCurrentPage));
    if (page == nullptr) return;
    const int32_t index = page->Index();
    const zibs::Box& screen = fLayout.screenBoxes[index];
    int32_t width = screen.Width();
    int32_t height = screen.Height();
    // Edition Zibs' screen boxes are its design screen's, which may be
    // larger than the viewer's page area: such a page is shrunk to fit the
    // area, keeping its shape, so that none of it is hidden.
    if (fForm == ViewerFileForm::kZibs && width > 0 && height > 0 &&
        (width > area.Width() || height > area.Height())) {
        zibs::Box fitted(0, 0, area.Width(), area.Height());
        zibs::FitAspect(fitted, zibs::Size(width, height));
        width = fitted.Width();
        height = fitted.Height();
    }
    // The right and bottom edges are made from the left and top plus the size, so the rounding of
    // the halves can shift the page by a pixel but not change its size.
    const int32_t left = area.fLeft + area.Width() / 2 - width / 2;
    const int32_t top = area.fTop + area.Height() / 2 - height / 2;
    const zibs::Box placed(left, top, left + width, top + height);
    // Filled before the checks below, so a page without a usable source box still shows as an
    // empty sheet. For a round project the fill would colour the corners outside the ellipse.
    if (!IsRoundProject()) dc.FillBox(placed.AsRECT(), plat::RgbColour(250, 250, 250));
    const zibs::Box& source = fLayout.screenSourceBoxes[index];
    if (source.Width() <= 0 || source.Height() <= 0 || width <= 0 || height <= 0) return;
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(source);
    mapping.SetDestinationBox(placed);
    // A sheet of -1 puts the page on whichever sheet is being painted. A page of another sheet
    // leaves just the background.
    if (page->fSheet == -1 || page->fSheet == sheet) DrawPageOnScreen(*page, dc, mapping);
}

void DrawPageOnScreen(ViewerPane& page, plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    EmailDocument* document = page.Owner();
    const int32_t index = page.Index();
    if (document == nullptr || index < 0) return;
    const zibs::Box& pageBox = PageBox(*document, index);
    const zibs::Box device = Mapped(mapping, pageBox);
    if (!UsableSize(device, kMostScreenPixels) || pageBox.Width() <= 0 || pageBox.Height() <= 0) return;
    // Built at the first drawing, in the size the page has then, and reused by later paints, which
    // skip the assets altogether.
    if (page.ScreenPicture() == nullptr) {
        std::unique_ptr<tavik::MMArtist> picture = tavik::MMArtist::Create(LocalShortBox(device), ViewerColorTable(), false);
        // Nothing is cached on failure, so the next paint tries again.
        if (picture == nullptr) return;
        picture->FillBox(picture->Bounds(), kViewerPageBackground);
        // The picture has its own origin at 0, 0; the page's place on the screen comes in only
        // with the final stretch.
        zibs::CentredBoxMapping local;
        local.SetSourceBox(pageBox);
        local.SetDestinationBox(zibs::Box(0, 0, device.Width(), device.Height()));
        const auto& assets = page.Assets();
        // Runs from the last asset to the first, so the first in the list ends up on top.
        // DrawPageCell keeps the same order.
        for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
            if (!(*it)->IsEmpty()) (*it)->DrawForScreen(*picture, local, 0);
        }
        page.SetScreenPicture(std::move(picture));
    }
    const tavik::MMArtist& picture = *page.ScreenPicture();
    // The saved state brings back the old clip after the ellipse has been set, so later drawing is
    // not cut by it.
    dc.SaveState();
    if (document->IsRoundProject()) {
        dc.BeginPath();
        dc.Ellipse(plat::Box{device.fLeft + 1, device.fTop + 1, device.fRight - 1, device.fBottom - 1});
        dc.EndPath();
        dc.ClipToPath();
    }
    // The pixels are palette indexes, so the picture's colours have to go along with them.
    dc.StretchPixels(ImageOf(picture), picture.Colors(), plat::Box{0, 0, device.Width(), device.Height()},
                     device.AsRECT());
    dc.RestoreState();
}

void DrawPageCell(ViewerPane& page, plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, int16_t index) {
    EmailDocument* document = page.Owner();
    if (document == nullptr) return;
    if (page.fLink != -1) {
        // The content comes from the linked page, drawn in this page's place.
        // The reader refused links that lead nowhere, so this ends.
        const ViewerPane* content = page.ContentPage();
        ViewerPane* linked = document->PageAt(page.fLink);
        if (content == nullptr || linked == nullptr) return;
        // Keeps this page's centre but takes the linked page's size, so the content is not
        // stretched to this page's own size.
        const zibs::Box here = zibs::CenteredOn(zibs::Pair(page.fCentreX, page.fCentreY),
                                                zibs::Size(linked->fWidth, linked->fHeight));
        const zibs::Box device = Mapped(mapping, here);
        if (!device.IsNotEmpty() || linked->fWidth <= 0 || linked->fHeight <= 0) return;
        zibs::CentredBoxMapping inner;
        inner.SetSourceBox(linked->Box());
        inner.SetDestinationBox(device);
        // Adding 0 reads out the outer mapping's angle, which is passed on to the linked page.
        inner.SetAngle(mapping.AddAngle(0));
        // The linked page is drawn with the first page box and the first clip-art box, whatever
        // index came in.
        DrawPageCell(*linked, dc, inner, 0);
        return;
    }
    if (page.IsBlank()) return;
    const zibs::Box& pageBox = PageBox(*document, index);
    zibs::CentredBoxMapping turned = mapping;
    turned.SetAngle(page.fRotation);
    const zibs::Box device = Mapped(turned, pageBox);
    if (!device.IsNotEmpty() || pageBox.Width() <= 0 || pageBox.Height() <= 0) return;
    zibs::Box local(0, 0, device.Width(), device.Height());
    // The horizontal resolution sets the factor for both directions. At 600 dpi a device box of
    // 2550 x 3300 is divided by 4 and gives a picture of 637 x 825.
    const int32_t factor = PrintReductionFactor(dc.Capabilities().dpiX);
    local = zibs::Box(0, 0, local.fRight / factor, local.fBottom / factor);
    // A side shorter than the factor has become 0 by now and is refused here, along with pictures
    // that are too large.
    if (!UsableSize(local)) return;
    zibs::CentredBoxMapping pageMapping;
    pageMapping.SetSourceBox(pageBox);
    pageMapping.SetDestinationBox(local);
    pageMapping.SetAngle(page.fRotation);
    std::unique_ptr<tavik::MM24BitArtist> picture =
        tavik::MM24BitArtist::Create(LocalShortBox(local), ViewerColorTable(), false, false);
    if (picture == nullptr) return;
    picture->FillBox(picture->Bounds(), kViewerWhite);
    const auto& assets = page.Assets();
    for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
        if (!(*it)->IsEmpty()) (*it)->DrawForPrint(*picture, pageMapping);
    }
    const int32_t clipIndex = std::clamp<int32_t>(index, 0, kMostPages - 1);
    // Drawn after the page's assets and so on top of them. It is read from the document again for
    // each cell, and turned by the incoming mapping's angle, not by the page's rotation.
    if (std::unique_ptr<ViewerAsset> clipArt = DocumentClipArt(*document, page)) {
        const zibs::Box box = Mapped(pageMapping, document->Layout().clipArtBoxes[clipIndex]);
        const zibs::Box own = clipArt->Box();
        if (box.IsNotEmpty() && own.Width() > 0 && own.Height() > 0) {
            zibs::CentredBoxMapping clipMapping;
            clipMapping.SetSourceBox(own);
            clipMapping.SetDestinationBox(box);
            clipMapping.SetAngle(mapping.AddAngle(0));
            clipArt->DrawForPrint(*picture, clipMapping);
        }
    }
    // Cuts the page to an ellipse: the mask is black with a white ellipse, and each pixel still
    // black in it is whitened in the picture. This comes last so that it cuts the clip art too. If
    // no mask can be made, the page is printed uncut.
    if (document->IsRoundProject()) {
        std::unique_ptr<tavik::MMArtist> mask = tavik::MMArtist::Create(LocalShortBox(local), ViewerColorTable(), false);
        if (mask != nullptr) {
            mask->FillBox(mask->Bounds(), kViewerBlack);
            mask->FillEllipse(tavik::MMShortBox{1, 1, static_cast<int16_t>(local.fRight), static_cast<int16_t>(local.fBottom)},
                              kViewerWhite);
            const tavik::MMPixelMap& bits = mask->PixelMap();
            const tavik::MMPixelMap& out = picture->PixelMap();
            for (int32_t y = 0; y < std::min(bits.height, out.height); ++y) {
                for (int32_t x = 0; x < std::min(bits.width, out.width); ++x) {
                    if (*bits.PixelAddress(x, y) == kViewerBlack) std::fill_n(out.PixelAddress(x, y), 3, uint8_t{255});
                }
            }
        }
    }
    dc.SaveState();
    // Stretches the reduced picture back over the full device box. Its pixels hold their own
    // colours, so no colour table is passed.
    dc.StretchPixels(ImageOf(*picture), nullptr, local.AsRECT(), device.AsRECT());
    dc.RestoreState();
}

} // namespace viewer
