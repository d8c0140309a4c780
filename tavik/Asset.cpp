/*
 * Stores the placement part of a page asset as one nested chunk, reads it back, and keeps the
 * geometry and flags that the concrete asset classes share. Write and Read must take the fields in
 * the same order: six int32, the int16 rotation, the int32 flip, then the end marker as the body.
 * Read collects everything in locals and assigns the members only after the whole part has passed,
 * so a refused part leaves the asset as it was.
 */
#include "tavik/Asset.h"

namespace tavik {

Asset::Asset(int32_t classNumber, int32_t role, int32_t type)
    : BasePacket(classNumber), fRole(role), fType(type) {}

int32_t Asset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, zibs::kBaseAssetCode);
    const int32_t head[6] = {fRole, fType, fCentreX, fCentreY, fWidth, fHeight};
    stream.WriteLongs(head, 6);
    stream.WriteShorts(&fRotation, 1);
    const int32_t flip = fFlip != 0 ? 1 : 0;
    stream.WriteLongs(&flip, 1);
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

bool Asset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    bool ok = chunk.Begin(stream, zibs::kBaseAssetCode, parent);
    if (ok) {
        int32_t head[6];
        const int32_t defaults[6] = {fRole, fType, fCentreX, fCentreY, fWidth, fHeight};
        // Stops at the first failed read, which leaves the later elements of head unset; the
        // checks below test ok first and so never look at them.
        for (int32_t i = 0; i < 6 && ok; ++i) ok = chunk.ReadHeaderLongs(&head[i], 1, defaults[i]);
        int16_t rotation = fRotation;
        int32_t flip = fFlip;
        ok = ok && chunk.ReadHeaderShorts(&rotation, 1, fRotation) && chunk.ReadHeaderLongs(&flip, 1, fFlip);
        // The type number is only compared, never assigned: it belongs to the reading class. Roles
        // -1 to 10 pass, 11 is refused.
        ok = ok && head[0] >= kNoRole && head[0] < kRoleCount && head[1] == fType;
        ok = ok && chunk.SeekData() && ReadEndMarker(stream, &chunk) && stream.IsGood();
        if (ok) {
            fRole = head[0];
            fCentreX = head[2];
            fCentreY = head[3];
            fWidth = head[4];
            fHeight = head[5];
            fRotation = rotation;
            fFlip = flip != 0 ? 1 : 0;
        }
    }
    // Runs for a refused part too, so the stream moves on to whatever follows in the parent.
    chunk.Skip();
    return ok && stream.IsGood();
}

zibs::Box Asset::Box() const { return zibs::CenteredOn(Centre(), zibs::Size(fWidth, fHeight)); }

bool Asset::CanClear() const { return fRole != kUnclearableRole; }

bool Asset::Draw(plat::DrawContext&, const zibs::CentredBoxMapping&) { return true; }

bool Asset::DrawToArtist(MMArtist&, const zibs::CentredBoxMapping&, bool) { return true; }

bool Asset::DrawFitted(MMArtist&) { return true; }

void Asset::SetBox(const zibs::Box& box) {
    const zibs::Pair centre = box.Center();
    fCentreX = centre.fX;
    fCentreY = centre.fY;
    fWidth = box.Width();
    fHeight = box.Height();
}

void Asset::SetCentre(int32_t x, int32_t y) {
    fCentreX = x;
    fCentreY = y;
}

void Asset::SetSize(int32_t width, int32_t height) {
    fWidth = width;
    fHeight = height;
}

void Asset::SetWidth(int32_t width) { fWidth = width; }

void Asset::SetHeight(int32_t height) { fHeight = height; }

void Asset::SetRotation(int16_t rotation) { fRotation = rotation; }

void Asset::ToggleFlip() { fFlip = fFlip != 0 ? 0 : 1; }

} // namespace tavik
