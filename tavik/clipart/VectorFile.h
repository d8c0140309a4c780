#pragma once
// Edition Tavik's vector clip-art file: an index of pictures followed by
// their metafiles (binary CGM, CGMReader.h). Pictures are named everywhere by
// their index in this file (VectorPicture); they are loaded on demand and
// the last one loaded stays cached.
//
// File (all integers big-endian):
//   0   23     "Vector File Version 1.0" (no terminator)
//   23  2      N, int16: the number of pictures
//   25  8 x N  entry i: int32 file offset of picture i's metafile, int32 its
//              length in bytes
//   ...        the metafiles, anywhere after the index
//
// Bounds: the index must lie inside the file (N from 0 up); a picture whose
// offset and length do not lie inside the file after the index, or that is
// longer than kMaxPictureBytes, is not loaded; an index outside 0..N-1 loads
// nothing.
//
// The application opens one instance after its start-up and sets it as the
// global (SetGlobal); every drawing of a VectorPicture goes through it and
// draws nothing while there is none.
//
// Threads: the application's one thread. Ownership: the file owns its cached
// block; a block Picture hands out stays valid until the next Picture call
// for another index.

#include "tavik/engine/FSFile.h"
#include "tavik/engine/MMShortBox.h"

#include "platform/Message.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class DrawContext;
}

namespace tavik {

class MMArtist;

inline constexpr char kVectorFileHeader[] = "Vector File Version 1.0";
inline constexpr int32_t kVectorFileHeaderBytes = 23;
inline constexpr int32_t kVectorFileIndexStart = 25;
inline constexpr int32_t kVectorFileEntryBytes = 8;

struct VectorFileEntry {
    int32_t offset = 0;
    int32_t length = 0;
};

class VectorFile {
public:
    // A metafile longer than this is refused (the largest this program draws
    // is a few kilobytes).
    static constexpr int32_t kMaxPictureBytes = 16 << 20;

    // The file named by item 0 of the application's vector-file string list,
    // found as the application finds its data files; not open without a
    // running application or when the file is missing or damaged.
    VectorFile();
    // The named file in the folder.
    VectorFile(const UUDirectory& folder, const char* name);
    ~VectorFile();
    VectorFile(const VectorFile&) = delete;
    VectorFile& operator=(const VectorFile&) = delete;

    bool IsOpen() const { return fOpen; }
    int16_t Count() const { return fCount; }
    // The metafile of picture index (the cached block, or loaded); null when
    // it cannot be had. length receives its length (0 on failure).
    const uint8_t* Picture(int32_t index, size_t& length);
    // The index entry; offset and length 0 outside 0..N-1.
    VectorFileEntry Entry(int32_t index) const;

    int32_t CachedIndex() const { return fCachedIndex; }
    // How many times a picture was read from the file.
    int32_t LoadCount() const { return fLoadCount; }

    static VectorFile* Global();
    // Not owned; null: none.
    static void SetGlobal(VectorFile* file);

private:
    bool Open(const UUDirectory& folder, const char* name);
    const uint8_t* LoadPicture(int32_t index);
    void FreeCache();

    bool fOpen = false;
    FSFile fFile;
    int32_t fFileSize = 0;
    int16_t fCount = 0;
    std::vector<VectorFileEntry> fEntries;
    int32_t fCachedIndex = -1;
    std::unique_ptr<uint8_t[]> fCachedData;
    size_t fCachedLength = 0;
    int32_t fLoadCount = 0;
};

// A picture of the global vector file by its index; -1 means none.
class VectorPicture {
public:
    VectorPicture() = default;
    explicit VectorPicture(int32_t index) : fIndex(index) {}

    void Set(int32_t index) { fIndex = index; }
    int32_t Index() const { return fIndex; }

    // Draws the picture into the artist (CGMDrawer::Draw); with encodedTarget
    // the artist must be an EncodedArtist, which first takes the picture's
    // tint. Nothing without a picture or an open global vector file.
    void DrawIntoArtist(MMArtist* artist, const plat::Box& destBox, const MMShortBox& clipBox, bool hflip,
                        bool upright, int16_t angle, bool stretch, bool encodedTarget, bool whiteOut) const;
    // The same through a drawing context, without smoothing; false without a
    // picture or when it could not be drawn.
    bool DrawIntoDC(plat::DrawContext* dc, const plat::Box& destBox, const MMShortBox& clipBox, bool hflip,
                    bool upright, int16_t angle, bool stretch, bool whiteOut) const;

private:
    int32_t fIndex = -1;
};

} // namespace tavik
