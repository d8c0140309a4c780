/*
 * Peeks the type code at the stream's position, seeks back and lets the object made by that code's
 * registered maker read the packet whole, so makers must be registered before Create meets their
 * codes.
 */
#include "tavik/BasePacket.h"

#include <map>

namespace tavik {

namespace {

std::map<int32_t, BasePacket::Maker>& Makers() {
    // Built on the first call, so a registration made during static initialisation already finds a
    // usable map.
    static std::map<int32_t, BasePacket::Maker> makers;
    return makers;
}

} // namespace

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
    const auto it = Makers().find(code);
    if (it == Makers().end()) return nullptr;
    std::unique_ptr<BasePacket> packet = it->second();
    if (packet == nullptr || !packet->Read(stream, parent)) return nullptr;
    return packet;
}

} // namespace tavik
