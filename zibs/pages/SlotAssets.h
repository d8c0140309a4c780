#pragma once
// The text asset as far as the page uses it: a small form with the names,
// setters and getters the page calls and the least behaviour (values are
// kept; nothing is drawn). The full asset, with its drawing and packets,
// replaces it.
//
//   TXTAsset      text box of slots 3 and 11: a plain text and a selection;
//                 empty while the text is
//
// Its packet (code 6) carries the base-asset packet as body and no fields
// of its own yet.
//
// Threads: the stage thread.
// Ownership: the page owns them.

#include "engine/MMColor.h"
#include "zibs/pages/Asset.h"
#include "zibs/text/FontList.h"

#include <cstdint>
#include <string>

namespace zibs {

// The packet around the base-asset packet and the drawing operations that
// do nothing yet.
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

} // namespace zibs
