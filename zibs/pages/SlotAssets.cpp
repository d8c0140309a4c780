/*
 * Wraps the base-asset packet in an outer packet whose code is set at construction, and answers
 * true to each drawing call without drawing. The text and selection live only in memory: writing
 * leaves them out, and reading a packet leaves them as they were.
 */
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
    // The base packet is read with this chunk as its parent, since it lies in this chunk's body.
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
    // Each offset is clamped by itself: on a text of 3 bytes, -1 to 9 becomes 0 to 3, while 3 to 1
    // stays reversed.
    const auto length = static_cast<int32_t>(fText.size());
    const auto clamp = [length](int32_t v) { return v < 0 ? 0 : (v > length ? length : v); };
    fSelectionStart = clamp(selectionStart);
    fSelectionEnd = clamp(selectionEnd);
}

} // namespace zibs
