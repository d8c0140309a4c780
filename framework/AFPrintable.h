#pragma once
// Printable items: things a print session (framework/AFPrintSession.h) draws
// on the open page, in the page's device pixels. AFPrintSessionFromList
// prints a page as a list of them.
//   AFPrintableBox    a box filled with a colour;
//   AFPrintableFrame  a box outlined with a pen of a width, inside the box;
//   AFPrintableText   a line of text from a baseline point, in a colour and
//                     a font of a face and character height (owned).
//
// Threads: made, printed and deleted on the thread that prints the job.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/UUFixedString.h"

#include <cstdint>
#include <memory>

class AFPrintSession;

namespace plat {
class Font;
}

class AFPrintable {
public:
    AFPrintable() = default;
    virtual ~AFPrintable();
    AFPrintable(const AFPrintable&) = delete;
    AFPrintable& operator=(const AFPrintable&) = delete;

    // Draws the item on the session's open page; false when it could not.
    virtual bool PrintOn(AFPrintSession& session) = 0;
};

class AFPrintableBox : public AFPrintable {
public:
    AFPrintableBox(const UUBox& box, const MMColor& color) : fBox(box), fColor(color) {}
    // Fills the box with the colour; false outside a page.
    bool PrintOn(AFPrintSession& session) override;

private:
    UUBox fBox;
    MMColor fColor;
};

class AFPrintableFrame : public AFPrintable {
public:
    AFPrintableFrame(const UUBox& box, const MMColor& color, int16_t penWidth)
        : fBox(box), fColor(color), fPenWidth(penWidth) {}
    // Outlines the box with an inside-frame pen (nothing filled); false
    // outside a page.
    bool PrintOn(AFPrintSession& session) override;

private:
    UUBox fBox;
    MMColor fColor;
    int16_t fPenWidth;
};

class AFPrintableText : public AFPrintable {
public:
    // Face names longer than kMaxFaceLength are cut; `height` is the
    // character height in device pixels.
    static constexpr uint32_t kMaxFaceLength = 31;

    AFPrintableText(const UUPoint& position, const char* text, const MMColor& color, const char* faceName,
                    int32_t height);
    ~AFPrintableText() override;
    // Draws the whole text with its baseline starting at the position;
    // false outside a page.
    bool PrintOn(AFPrintSession& session) override;

private:
    UUPoint fPosition;
    UUFixedString fText;
    MMColor fColor;
    std::unique_ptr<plat::Font> fFont;
};
