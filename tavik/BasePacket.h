#pragma once
// Edition Tavik's packets: the project, its pages and their assets stored as
// chunks of the engine's chunk stream, framed exactly as edition Zibs frames
// them (zibs/BasePacket.h: type code, total length, header length, header,
// body; the empty end marker 0, 12, 12 closes the innermost body). The
// framing helpers are the Zibs ones; what differs is the factory: the same
// type code makes another class here (5 is clip art read from the vector
// file, not Zibs' path art), and the viewer form of a packet takes edition
// Tavik's own page.
//
// Threads: a packet and its stream are used by one thread at a time; makers
// are registered at start-up, before any thread reads packets.
// Ownership: the factory hands over the packet it made.

#include "engine/UUChunkStream.h"
#include "zibs/BasePacket.h"

#include <cstdint>
#include <memory>

namespace tavik {

class Pane;

// The type codes are the Zibs ones (zibs::PacketCode): 2 project, 3 page,
// 4 the asset part, 5 clip art, 6 text, 11 calendar, 12 photo, 15 calendar
// text, 16 picture.
using zibs::PacketCode;
using zibs::PacketWriter;

class BasePacket {
public:
    // The class numbers (not stored in files), one per packet class.
    enum ClassNumber : int32_t {
        kProjectClass = 1,
        kPaneClass,
        kCGMAssetClass,
        kTXTAssetClass,
        kCalAssetClass,
        kCalTextAssetClass,
        kPhotoAssetClass,
    };

    explicit BasePacket(int32_t classNumber) : fClassNumber(classNumber) {}
    BasePacket(const BasePacket& other) = default;
    BasePacket& operator=(const BasePacket& other) = default;
    virtual ~BasePacket() = default;

    // The project-file form; returns the packet's total length (0 when the
    // stream failed).
    virtual int32_t Write(UURandomAccessStream& stream) = 0;
    // The self-contained form for the viewer file; pane is the page the
    // packet belongs to. Returns the bytes written.
    virtual int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) = 0;
    // Reads a packet of the class's own type code, which must end inside
    // parent (null: inside the stream); false makes the factory drop the
    // object. The stream ends past the packet unless it is in error.
    virtual bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) = 0;

    int32_t ClassNumber() const { return fClassNumber; }

    // Reads the packet at the stream's position through the maker registered
    // for its type code; null for a code without maker (the stream stays at
    // the packet's start) and for a failed read (the object is dropped).
    static std::unique_ptr<BasePacket> Create(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);
    static int32_t WriteEndMarker(UURandomAccessStream& stream) { return zibs::BasePacket::WriteEndMarker(stream); }
    static bool ReadEndMarker(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr) {
        return zibs::BasePacket::ReadEndMarker(stream, parent);
    }

    // The makers of edition Tavik's factory: an empty packet of a type code,
    // ready to Read. Each packet class registers its own when it is built
    // into the program; a later registration of a code replaces the earlier
    // one, null removes it.
    using Maker = std::unique_ptr<BasePacket> (*)();
    static void RegisterMaker(int32_t code, Maker maker);

private:
    int32_t fClassNumber;
};

} // namespace tavik
