#include "zibs/pages/SlotAssets.h"

namespace zibs {

SlotAssetBase::SlotAssetBase(int32_t typeNumber, int32_t kind, int32_t classNumber, int32_t code)
    : Asset(typeNumber, kind, classNumber), fCode(code) {}

int32_t SlotAssetBase::WriteForViewer(UURandomAccessStream& stream, const Pane*) {
    return Write(stream);
}

int32_t SlotAssetBase::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, fCode);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool SlotAssetBase::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, fCode, parent)) {
        chunk.Skip();
        return false;
    }
    const bool ok = chunk.SeekData() && Asset::Read(stream, &chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

bool SlotAssetBase::Draw(plat::DrawContext&, const CentredBoxMapping&) {
    return true;
}

bool SlotAssetBase::DrawToSurface(MMSurface&, const CentredBoxMapping&, int32_t) {
    return true;
}

bool SlotAssetBase::DrawFitted(MMSurface&) {
    return true;
}

TXTAsset::TXTAsset(int32_t kind) : SlotAssetBase(kTXTAssetType, kind, kTXTAssetClass, kTXTAssetCode) {}

bool TXTAsset::Reset() {
    return Clear();
}

bool TXTAsset::Clear() {
    fText.clear();
    fSelectionStart = fSelectionEnd = 0;
    return true;
}

void TXTAsset::SetText(const std::string& text, int32_t selectionStart, int32_t selectionEnd) {
    fText = text;
    const auto length = static_cast<int32_t>(fText.size());
    const auto clamp = [length](int32_t v) { return v < 0 ? 0 : (v > length ? length : v); };
    fSelectionStart = clamp(selectionStart);
    fSelectionEnd = clamp(selectionEnd);
}

void CalendarValues::SetFaceName(const std::string& face) {
    fFont.SetFace(face.c_str());
}

void CalendarValues::ToggleStyle(int32_t which) {
    switch (which) {
    case 0:
        fFont.bold = fFont.italic = fFont.underline = 0;
        break;
    case 1:
        fFont.bold = fFont.bold != 0 ? 0 : 1;
        break;
    case 2:
        fFont.italic = fFont.italic != 0 ? 0 : 1;
        break;
    case 3:
        fFont.underline = fFont.underline != 0 ? 0 : 1;
        break;
    default:
        break;
    }
}

CalAsset::CalAsset(int32_t kind) : SlotAssetBase(kCalAssetType, kind, kCalAssetClass, kCalAssetCode) {}

void CalAsset::SetDate(int32_t day, int32_t month, int32_t year) {
    fDay = day;
    fMonth = month;
    fYear = year;
}

CalTextAsset::CalTextAsset(int32_t kind)
    : SlotAssetBase(kCalTextAssetType, kind, kCalTextAssetClass, kCalTextAssetCode) {}

void CalTextAsset::SetDate(int32_t month, int32_t year, int32_t day) {
    fMonth = month;
    fYear = year;
    fDay = day;
}

void CalTextAsset::GetDate(int32_t& month, int32_t& year, int32_t& day) const {
    month = fMonth;
    year = fYear;
    day = fDay;
}

} // namespace zibs
