#pragma once
// The text, calendar and calendar-heading assets as far as the page uses
// them: small forms with the names, setters and getters the page calls and
// the least behaviour (values are kept; nothing is drawn). The full assets,
// with their drawing and packets, replace these.
//
//   TXTAsset      text box of slots 3 and 11: a plain text and a selection;
//                 empty while the text is
//   CalAsset      calendar of slot 8: date (day, month, year), font, colour
//   CalTextAsset  calendar heading of slot 9: date (month, year, day), font,
//                 colour
//
// Their packets (codes 6, 11, 15) carry the base-asset packet as body and
// no fields of their own yet.
//
// Threads: the stage thread.
// Ownership: the page owns them.

#include "engine/MMColor.h"
#include "zibs/pages/Asset.h"
#include "zibs/text/FontList.h"

#include <cstdint>
#include <string>

namespace zibs {

// Shared by the three: the packet around the base-asset packet and the
// drawing operations that do nothing yet.
class SlotAssetBase : public Asset {
public:
    SlotAssetBase(int32_t typeNumber, int32_t kind, int32_t classNumber, int32_t code);

    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;
    bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) override;
    bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) override;
    bool DrawFitted(MMSurface& surface) override;

private:
    int32_t fCode;
};

class TXTAsset : public SlotAssetBase {
public:
    explicit TXTAsset(int32_t kind = 3);

    bool IsEmpty() const override { return fText.empty(); }
    bool Reset() override;
    // Drops the text; true.
    bool Clear();
    // The text and the selection (offsets into the text).
    void SetText(const std::string& text, int32_t selectionStart, int32_t selectionEnd);
    const std::string& Text() const { return fText; }
    int32_t SelectionStart() const { return fSelectionStart; }
    int32_t SelectionEnd() const { return fSelectionEnd; }

private:
    std::string fText;
    int32_t fSelectionStart = 0;
    int32_t fSelectionEnd = 0;
};

// The calendar's and the heading's common values.
class CalendarValues {
public:
    void SetFaceName(const std::string& face);
    void SetSizeClass(int16_t sizeClass) { fFont.sizeClass = sizeClass; }
    // which: 0 clears the three styles; 1 bold, 2 italic, 3 underline toggle.
    void ToggleStyle(int32_t which);
    void SetColor(const MMRGB& color) { fColor = color; }
    const MMRGB& Color() const { return fColor; }
    const FontDescription& Font() const { return fFont; }

protected:
    FontDescription fFont;
    MMRGB fColor{};
    int32_t fDay = 1;
    int32_t fMonth = 1;
    int32_t fYear = 2000;
};

class CalAsset : public SlotAssetBase, public CalendarValues {
public:
    explicit CalAsset(int32_t kind = 8);

    bool IsEmpty() const override { return false; }
    bool Reset() override { return true; }
    void SetDate(int32_t day, int32_t month, int32_t year);
    int32_t Day() const { return fDay; }
    int32_t Month() const { return fMonth; }
    int32_t Year() const { return fYear; }
};

class CalTextAsset : public SlotAssetBase, public CalendarValues {
public:
    explicit CalTextAsset(int32_t kind = 9);

    bool IsEmpty() const override { return false; }
    bool Reset() override { return true; }
    void SetDate(int32_t month, int32_t year, int32_t day);
    void GetDate(int32_t& month, int32_t& year, int32_t& day) const;
};

} // namespace zibs
