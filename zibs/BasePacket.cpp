/*
 * Maps packet type codes to maker functions and turns a stream position into a finished packet
 * object. Create peeks at the code, seeks back and lets the made object read its packet whole, so
 * a code needs its maker registered before the first read. End markers go through the same chunk
 * classes as other packets.
 */
#include "zibs/BasePacket.h"

#include <map>

namespace zibs {

namespace {

// The map is built on the first call, so a maker can be registered even while other files' static
// objects are still being set up.
std::map<int32_t, BasePacket::Maker>& Makers() {
    static std::map<int32_t, BasePacket::Maker> makers;
    return makers;
}

} // namespace

int32_t PacketWriter::End() {
    const int32_t size = fChunk.SizeSoFar();
    return fChunk.End() ? size : 0;
}

void BasePacket::RegisterMaker(int32_t code, Maker maker) {
    if (maker == nullptr) {
        Makers().erase(code);
    } else {
        Makers()[code] = maker;
    }
}

std::unique_ptr<BasePacket> BasePacket::Create(UURandomAccessStream& stream, const UUChunkReader* parent) {
    const int32_t start = stream.Tell();
    int32_t code = 0;
    if (start < 0 || !stream.ReadLongs(&code, 1)) return nullptr;
    // The peek returns to the packet's start, so the packet reads whole.
    if (!stream.Seek(start, kUUSeekBegin)) return nullptr;
    auto it = Makers().find(code);
    if (it == Makers().end()) return nullptr;
    std::unique_ptr<BasePacket> packet = it->second();
    if (packet == nullptr || !packet->Read(stream, parent)) return nullptr;
    return packet;
}

int32_t BasePacket::WriteEndMarker(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kEndMarkerCode);
    writer.EndHeader();
    return writer.End();
}

bool BasePacket::ReadEndMarker(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    chunk.Begin(stream, kEndMarkerCode, parent);
    const bool isEnd = chunk.IsValid();
    chunk.Skip();
    return isEnd && stream.IsGood();
}

} // namespace zibs
