/*
 * Draws filled boxes, outlines and lines of text on the page that a print session has open. An
 * item answers false and draws nothing when the session has no page context. Otherwise it sets its
 * tools, draws, and puts null tools back, so the next item on that context does not inherit its
 * pen, brush or font.
 */
#include "framework/AFPrintable.h"

#include "framework/AFPrintSession.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"

#include <cstring>
#include <string>
#include <string_view>

AFPrintable::~AFPrintable() = default;

bool AFPrintableBox::PrintOn(AFPrintSession& session) {
    plat::DrawContext* dc = session.PageDC();
    if (!dc) return false;
    const plat::ColourValue colour = fColor.ColorRef();
    dc->SetBrush(plat::Brush{plat::BrushKind::kSolid, colour});
    dc->FillBox(fBox.AsRECT(), colour);
    dc->SetBrush(plat::Brush{plat::BrushKind::kNull});
    return true;
}

bool AFPrintableFrame::PrintOn(AFPrintSession& session) {
    plat::DrawContext* dc = session.PageDC();
    if (!dc) return false;
    dc->SetPen(plat::Pen{plat::PenKind::kInsideFrame, fPenWidth, fColor.ColorRef()});
    dc->SetBrush(plat::Brush{plat::BrushKind::kNull});
    dc->Rectangle(fBox.AsRECT());
    dc->SetBrush(plat::Brush{plat::BrushKind::kNull});
    dc->SetPen(plat::Pen{plat::PenKind::kNull});
    return true;
}

AFPrintableText::AFPrintableText(const UUPoint& position, const char* text, const MMColor& color,
                                 const char* faceName, int32_t height)
    : fPosition(position), fText(text), fColor(color) {
    plat::FontDescription description;
    if (faceName) {
        // Whole characters only: a double-byte character is never cut.
        const std::string_view face(faceName, strnlen(faceName, kMaxFaceLength + 1));
        // `kept` is the byte length of the whole characters that fit. With 30 single-byte
        // characters followed by a double-byte one, `next` becomes 32, which is over 31, so 30
        // bytes stay. Reading at most 32 bytes is enough to see that a name is too long.
        size_t kept = 0;
        while (kept < face.size()) {
            const size_t next = plat::CharNext(face, kept);
            if (next > kMaxFaceLength) break;
            kept = next;
        }
        description.face.assign(face.substr(0, kept));
    }
    description.characterHeight = height;
    fFont = std::make_unique<plat::Font>(description);
}

AFPrintableText::~AFPrintableText() = default;

bool AFPrintableText::PrintOn(AFPrintSession& session) {
    plat::DrawContext* dc = session.PageDC();
    if (!dc) return false;
    dc->SelectFont(fFont.get());
    dc->SetTextColour(fColor.ColorRef());
    dc->TextOutAt(plat::Point{fPosition.fX, fPosition.fY}, fText.Text());
    // The font belongs to this item and goes with it, so it must not stay selected afterwards.
    dc->SelectFont(nullptr);
    return true;
}
