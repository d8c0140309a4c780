// Fitting a banner (kind 18) and an envelope (kind 20) to the printer's
// paper: the Pane operations FitBannerToPrinter and FitEnvelopeToPrinter.

#include "tavik/pages/Pane.h"

#include "tavik/pages/TXTAsset.h"

#include <cmath>
#include <cstdlib>

namespace tavik {

namespace {

// a x b / c in double precision, truncated toward zero (0 for c = 0).
int32_t TruncMulDiv(int64_t a, int64_t b, int64_t c) {
    // The zero test comes first, since the quotient would otherwise be infinite or not a number
    // when cast. At 300 dots and 1000 units per inch, 100 dots give 333 and -100 give -333.
    if (c == 0) return 0;
    return UUDefaultGeometryTraits::Saturate(static_cast<int64_t>(std::trunc(double(a) * double(b) / double(c))));
}

// a x b / c rounded half away from zero; -1 for c = 0.
int32_t RoundMulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    // Half the divisor is added to the magnitude before the whole division: 50 x 1000 / 300
    // becomes (50000 + 150) / 300 = 167. Working on magnitudes rounds both signs alike, so -50
    // gives -167.
    const int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return UUDefaultGeometryTraits::Saturate(negative ? -magnitude : magnitude);
}

} // namespace

void Pane::TakeBox(const zibs::Box& box) {
    fPageCentre = box.Center();
    fPageSize = zibs::Pair(box.Width(), box.Height());
}

void Pane::FitEnvelopeToPrinter(const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                                const zibs::Box& printableBox) {
    const int32_t u = TheKindTable().UnitsPerInch(ProjectKind());
    if (fOwner == nullptr || u <= 0 || dotsPerInch.fX <= 0 || dotsPerInch.fY <= 0) return;
    const auto k = [u](int32_t n) { return static_cast<int32_t>(int64_t{u} * n / 1000); };
    const auto toUnits = [&](const zibs::Box& box) {
        // Measuring from the paper's corner puts the sheet at (0, 0) and the printable box at its
        // margins.
        const int64_t dx = paperBox.fLeft;
        const int64_t dy = paperBox.fTop;
        return zibs::Box(TruncMulDiv(box.fLeft - dx, u, dotsPerInch.fX), TruncMulDiv(box.fTop - dy, u, dotsPerInch.fY),
                         TruncMulDiv(box.fRight - dx, u, dotsPerInch.fX),
                         TruncMulDiv(box.fBottom - dy, u, dotsPerInch.fY));
    };
    zibs::Box s = toUnits(paperBox);
    zibs::Box b = toUnits(printableBox);
    // The project gets the sheet before the turn; the page takes it afterwards, through TakeBox.
    fOwner->SetProjectPageBox(s);
    if (s.Width() < s.Height()) {
        fRotation = 90;
        // The centre is copied before the turns, so both boxes turn about the same point. A 4000 x
        // 9000 sheet centred on (2000, 4500) becomes 9000 x 4000 with its left edge at -2500, so
        // the positions below start from s.fLeft and s.fTop, not from 0.
        const zibs::Pair centre = s.Center();
        zibs::RotateQuarterTurns(b, 90, centre);
        zibs::RotateQuarterTurns(s, 90, centre);
    }
    TakeBox(s);

    zibs::Box r(s.fLeft + 3 * u / 4, s.fTop + u / 2, s.fLeft + u / 2 + 3 * u, s.fTop + u + u / 2);
    if (r.fLeft < b.fLeft) {
        r.fLeft = b.fLeft;
        r.fRight = r.fLeft + k(2750);
    }
    // The box a starts at the sheet's middle but is pulled back until its 3 x 1.875 inches leave
    // 0.75 inch at the right and 0.5 inch at the bottom. On a 6500 x 3625 sheet at 1000 units per
    // inch it moves from (3250, 1812) to (2750, 1250). There it would run into an unmoved r, so y
    // drops to 1625, an eighth of an inch below r.
    int32_t x = s.fLeft + s.Width() / 2;
    if (x >= s.fRight - k(3750)) x = s.fRight - k(3750);
    int32_t y = s.fTop + s.Height() / 2;
    if (y >= s.fBottom - k(2375)) y = s.fBottom - k(2375);
    if (x < r.fRight + k(125) && r.fBottom + k(125) >= y) y = r.fBottom + k(125);
    const zibs::Box a(x, y, x + k(3000), y + k(1875));

    // p begins with r's width and a's height; the next two tests keep it an eighth of an inch
    // below r and left of a.
    zibs::Box p(r.fLeft, a.fTop, r.fRight, a.fBottom);
    if (a.fTop < r.fBottom + k(125)) p.fTop = r.fBottom + k(125);
    if (r.fRight >= a.fLeft - k(125)) p.fRight = a.fLeft - k(125);
    if (a.fBottom >= s.fBottom - k(750)) p.fBottom = s.fBottom - k(750);
    if (b.fBottom < p.fBottom + k(2500)) p.fBottom = b.fBottom - k(250);

    if (Asset* asset = FindAssetOfKind(kFirstTextSlot, true)) asset->SetBox(r);
    if (Asset* asset = FindAssetOfKind(kSecondTextSlot, true)) asset->SetBox(a);
    if (Asset* asset = FindAssetOfKind(kClipArtSlot, true)) asset->SetBox(p);
}

void Pane::FitBannerToPrinter(const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                              const zibs::Box& printableBox) {
    const int32_t u = TheKindTable().UnitsPerInch(ProjectKind());
    if (fOwner == nullptr || u <= 0 || dotsPerInch.fX <= 0 || dotsPerInch.fY <= 0) return;
    const int32_t h = u / 2;
    const int32_t q = u / 4;
    const int32_t t = 3 * u / 4;
    const auto toUnits = [&](const zibs::Box& box) {
        return zibs::Box(RoundMulDiv(box.fLeft, u, dotsPerInch.fX), RoundMulDiv(box.fTop, u, dotsPerInch.fY),
                         RoundMulDiv(box.fRight, u, dotsPerInch.fX), RoundMulDiv(box.fBottom, u, dotsPerInch.fY));
    };
    const zibs::Box p = toUnits(paperBox);
    const zibs::Box r = toUnits(printableBox);
    const int32_t lm = r.fLeft - p.fLeft;
    const int32_t rm = p.fRight - r.fRight;
    const zibs::Size s(p.Width() - h - u, p.Height() - u - q);

    // Both right edges stay 0 until the right picture is placed. The banner reaches 0.75 inch past
    // the content at each end and 0.5 inch above and below.
    zibs::Box banner(-t, -h, 0, p.Height() - h);
    zibs::Box content(0, 0, 0, p.Height() - u);
    // The left picture's box is the same with and without text.
    const zibs::Box left = zibs::CenteredOn(zibs::Pair(s.fDx / 2, (p.Height() - u - q) / 2), s);
    zibs::Box right;
    zibs::Box text;
    const Asset* textAsset = FindAssetOfKind(kFirstTextSlot, false);
    const auto* words = textAsset != nullptr && textAsset->Type() == kTXTAssetType
                            ? static_cast<const TXTAsset*>(textAsset)
                            : nullptr;
    if (words != nullptr && words->Text() != nullptr && words->Text()[0] != '\0') {
        // The text's own extent; the size of its box where it has none.
        zibs::Size extent = words->TextExtent();
        if (extent.fDx <= 0 || extent.fDy <= 0) extent = zibs::Size(words->Width(), words->Height());
        // The cap of about twenty printable widths also bounds the number of steps in the loop
        // below.
        extent.fDx = static_cast<int32_t>(std::min<int64_t>(extent.fDx, int64_t{rm} + 20 * int64_t{r.Width()} - t));
        text = zibs::CenteredOn(zibs::Pair(r.Width() + extent.fDx / 2, content.Height() / 2), extent);
        // With 8500 wide paper, 250 margins, 1000 units per inch and text 12000 wide, the text
        // first spans 8000 to 20000 and v steps through 7500, 15500 and 23500, so the right
        // picture starts at 24000. The text is then centred between 7000 and 24000, from 9500 to
        // 21500.
        int64_t v = p.Width() - rm - t;
        // A printable width a sheet; the last sheet's end lies past the text.
        while (v < text.fRight && r.Width() > 0) v += r.Width();
        const int32_t x = UUDefaultGeometryTraits::Saturate(v - lm + t);
        right = zibs::Box(x, 0, x + s.fDx, s.fDy);
        zibs::SetCenter(text, zibs::Pair((right.fLeft + left.fRight) / 2, text.Center().fY));
    } else {
        const int32_t x = p.Width() - rm - lm - q + s.fDx - s.fDx / 2;
        right = zibs::Box(x, left.fTop, x + left.Width(), left.fBottom);
        // Without words the text box is parked below the banner, whose bottom edge lies half an
        // inch higher.
        text = zibs::Box(0, p.Height(), 4 * u, p.Height() + u);
    }
    content.fRight = right.fRight;
    banner.fRight = right.fRight + t;
    TakeBox(content);
    fOwner->SetProjectPageBox(banner);

    if (Asset* asset = FindAssetOfKind(kClipArtSlot, true)) asset->SetBox(left);
    if (Asset* asset = FindAssetOfKind(kPairSlot, true)) asset->SetBox(right);
    if (Asset* asset = FindAssetOfKind(kFirstTextSlot, true)) asset->SetBox(text);
}

} // namespace tavik
