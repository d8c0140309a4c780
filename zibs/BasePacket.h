#pragma once
// Packets: how edition Zibs stores a project (and the viewer file) as a tree
// of chunks of the engine's chunk stream (engine/UUChunkStream.h):
//
//   offset         field (int32, the stream's byte order)
//   0              type code
//   4              total length, these 12 bytes included
//   8              header length, these 12 bytes included
//   12             header fields of the type (read with defaults past the
//                  stored header's end)
//   header length  body: nested packets, or the end marker in the innermost
//
// The end marker is an empty chunk: type code 0, total and header length 12.
//
// Damaged data: the chunk reader refuses a packet whose header length is
// below 12, whose total length is below its header length, or that does not
// end inside its parent (or the stream): the stream's error word is set and
// the read fails. Every seek a stored length drives goes forward, to the
// body or past the packet; only the factory's peek at the next type code
// returns to the packet's start.
//
// Threads: a packet and its stream are used by one thread at a time.
// Ownership: the factory hands over the packet it made.

#include "engine/UUChunkStream.h"

#include <cstdint>
#include <memory>

namespace zibs {

class Pane;

// Type codes of the packets.
enum PacketCode : int32_t {
    kEndMarkerCode = 0,
    kProjectCode = 2,
    kPaneCode = 3,
    kBaseAssetCode = 4,
    kAIAssetCode = 5,
    kTXTAssetCode = 6,
    kFileHeaderCode = 7,
    kCalAssetCode = 11,
    kPhotoAssetCode = 12,
    kCalTextAssetCode = 15,
    kCDibCode = 16,
    kCompressedBlockCode = 17,
};

class BasePacket {
public:
    // The class numbers (not stored in files).
    enum ClassNumber : int32_t {
        kProjectClass = 1,
        kPaneClass,
        kAIAssetClass,
        kTXTAssetClass,
        kCalAssetClass,
        kCalTextAssetClass,
        kPhotoAssetClass,
    };

    explicit BasePacket(int32_t classNumber) : fClassNumber(classNumber) {}
    BasePacket(const BasePacket& other) = default;
    BasePacket& operator=(const BasePacket& other) = default;
    virtual ~BasePacket() = default;

    // The self-contained form for the viewer file; pane is the page the
    // packet belongs to (null for the project and pages themselves). Returns
    // the bytes written.
    virtual int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) = 0;
    // The project-file form; returns the packet's total length.
    virtual int32_t Write(UURandomAccessStream& stream) = 0;
    // Reads a packet of the class's own type code, which must end inside
    // parent (null: inside the stream); false makes the factory drop the
    // object. The stream ends past the packet unless it is in error.
    virtual bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) = 0;

    int32_t ClassNumber() const { return fClassNumber; }

    // Reads the packet at the stream's position through the maker registered
    // for its type code; null for a code without maker (the stream stays at
    // the packet's start) and for a failed read (the object is dropped).
    static std::unique_ptr<BasePacket> Create(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);
    // Writes 0, 12, 12; returns 12 (0 when the stream failed).
    static int32_t WriteEndMarker(UURandomAccessStream& stream);
    // Reads one chunk inside parent and moves past it; true when its code is 0.
    static bool ReadEndMarker(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);

    // The makers of the factory: an empty packet of a type code, ready to
    // Read. A later registration of a code replaces the earlier one; null
    // removes it. Registered at start-up, before any thread reads packets.
    using Maker = std::unique_ptr<BasePacket> (*)();
    static void RegisterMaker(int32_t code, Maker maker);

private:
    int32_t fClassNumber;
};

// Writing one packet: Begin writes the head, EndHeader marks the body's
// start, End fills in the lengths and returns the total length.
class PacketWriter {
public:
    void Begin(UURandomAccessStream& stream, int32_t code) { fChunk.Begin(stream, code); }
    void EndHeader() { fChunk.BeginData(); }
    // The total length; 0 when the stream failed.
    int32_t End();

private:
    UUChunkWriter fChunk;
};

} // namespace zibs
