#pragma once
// The photo thumbnail cache: one file in the user's cache folder that keeps,
// for up to 200 photo files, the file's identity (volume label, folder, name,
// last write time) and a 100 x 100 thumbnail of 8-bit palette indices, so
// that a folder visited before shows at once. Byte layout, little-endian:
//
//   offset        size      content
//   0             L         signature, cut or padded with spaces to L bytes
//   L             82400     200 records of 412 bytes (below)
//   L + 82400     2000000   200 slots of 10000 bytes (100 rows of 100
//                           indices, top row first)
//
//   record: int32 has thumbnail, int32 in use, int32 reusable (each 0 or 1),
//   label[64], folder[256], name[64] (zero-terminated), uint32 last write
//   time low and high word, int32 time of the pass that last took it,
//   int32 slot offset (L + 82400 + index x 10000)
//
// Reading trusts nothing: a file of another size or signature is deleted and
// made anew; a record whose flags are not 0 or 1, whose texts are not
// terminated inside their fields, whose file name holds a '/' (it would
// name a file outside its folder) or whose slot offset is not its own is
// dropped (emptied), never followed.
//
// A caching pass walks a folder, gives each photo file (by its extension) a
// record and makes the missing thumbnails: in mode 0 at once behind the
// "Loading Thumbnails" window (its Stop button ends the loop), in the other
// modes three at once and the rest in the background, one per step of the
// cache's lightweight thread "photo cache thread" followed by a pause of one
// second plus the step's own time, each finished thumbnail handed to the
// PhotoCacheCallback. JPEGs are decoded at the smallest reduced scale that
// still covers the thumbnail.
//
// Threads: the stage thread. The background work is a lightweight thread
// stepped by the stage's scheduler: no thread of the system is started.
// Ownership: the callback is not owned.

#include "engine/MMColor.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/UUFile.h"
#include "foundation/UUPath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

inline constexpr int32_t kThumbnailSide = 100;
inline constexpr int32_t kThumbnailBytes = kThumbnailSide * kThumbnailSide;
inline constexpr int32_t kThumbnailRecords = 200;
inline constexpr int32_t kThumbnailRecordSize = 412;
inline constexpr int32_t kThumbnailRecordTableSize = kThumbnailRecords * kThumbnailRecordSize;
inline constexpr int32_t kMaxCacheSignature = 256;

struct ThumbnailRecord {
    int32_t fHasThumbnail = 0;
    int32_t fInUse = 0;
    int32_t fReusable = 1;
    char fLabel[64] = {};
    char fFolder[256] = {};
    char fName[64] = {};
    uint32_t fTimeLow = 0;
    uint32_t fTimeHigh = 0;
    int32_t fPassTime = 0;
    int32_t fSlotOffset = 0;

    // Not in use, reusable, no thumbnail, empty texts; the slot kept.
    void Empty();
};

using ThumbnailRecords = std::array<ThumbnailRecord, kThumbnailRecords>;

// The slot offset of record index for a signature of length L.
inline int32_t ThumbnailSlotOffset(int32_t signatureLength, int32_t index) {
    return signatureLength + kThumbnailRecordTableSize + index * kThumbnailBytes;
}
// The whole file's size.
inline int64_t ThumbnailCacheFileSize(int32_t signatureLength) {
    return int64_t{signatureLength} + kThumbnailRecordTableSize + int64_t{kThumbnailRecords} * kThumbnailBytes;
}

// Reads signature and record table from bytes (the file's first L + 82400
// bytes at least). False when they are too few or the signature differs
// (the cache is then made anew). Damaged records are emptied and counted in
// dropped.
bool DecodeThumbnailRecords(const uint8_t* bytes, size_t size, const std::string& signature,
                            ThumbnailRecords& records, int32_t* dropped);
// The record table as stored.
void EncodeThumbnailRecords(const ThumbnailRecords& records, uint8_t* out);
// The signature cut or padded with spaces to length bytes.
std::string PaddedCacheSignature(const std::string& text, int32_t length);

// What the edition gives the cache.
struct ThumbnailCacheSettings {
    // Where the file lives; empty: the user's cache folder.
    std::string fCacheFolder;
    std::string fFileName = "grel.csh";
    std::string fSignature;        // the text, cut or padded to its length
    int32_t fSignatureLength = 16; // 0 .. kMaxCacheSignature
    std::vector<std::string> fExtensions{".jpg", ".bmp"}; // with their dot, any case
    MMPalette256 fPalette{};       // the thumbnails' colours
    // Mode 5 takes a file ending in fMode5Ending only when the same name
    // ending in fMode5Companion does not exist.
    std::string fMode5Ending;
    std::string fMode5Companion;
};

// The design scene: told of each thumbnail the background made. n is the
// file's position among the current folder's files; pixels are 100 rows of
// 100 indices, valid during the call.
class PhotoCacheCallback {
public:
    virtual ~PhotoCacheCallback() = default;
    virtual void ThumbnailReady(int32_t n, const uint8_t* pixels) = 0;
    virtual void ThumbnailFailed(int32_t n) = 0;
};

class ThumbnailCache : public UUDirectoryEntryProcessor, public MMLightweightThread {
public:
    // Opens, checks (or makes) the cache file; see IsUsable. stage runs the
    // background thread (null: no background work, the thumbnails are then
    // made by Step calls of the caller's own).
    ThumbnailCache(const ThumbnailCacheSettings& settings, PhotoCacheCallback* callback, MMStageBase* stage);
    ~ThumbnailCache() override;

    bool IsUsable() const { return fUsable; }
    const std::string& FilePath() const { return fPath; }

    // One caching pass (modes: see the head of this file); the number of
    // cached files of the folder, 0 when the cache or the folder is not usable.
    int32_t CacheFolder(const char* label, const char* folder, int32_t mode);
    // Stops the thread, re-checks the current folder's records against the
    // disk and marks all others reusable.
    void Refresh();
    // Records in use for the current label and folder.
    int32_t Count() const;

    enum class Thumbnail { kNone, kPlaceholder, kPicture };
    // The n-th file's thumbnail read from the file into pixels (10000
    // bytes): kPicture; kPlaceholder when it has none yet; kNone when the
    // cache is not usable, n is out of range or the slot cannot be read.
    Thumbnail GetThumbnail(int32_t n, uint8_t* pixels);
    bool GetFile(int32_t n, std::string& folder, std::string& name) const;
    void GetCurrent(std::string& label, std::string& folder) const;

    int16_t FindRecord(const char* label, const char* folder, const char* name) const;
    int16_t FindFreeOrOldest() const;
    // The record index of the n-th file of the current folder, -1 for none.
    int16_t RecordIndexOf(int16_t n) const;
    // Makes the thumbnail of record r; false (record emptied) when the photo
    // cannot be read or the slot not written.
    bool MakeThumbnail(int32_t r);

    // Writes the records back and closes the file.
    void Close();

    const ThumbnailRecords& Records() const { return fRecords; }
    int32_t DroppedRecords() const { return fDropped; }
    bool WasRebuilt() const { return fRebuilt; }

    // The directory walk's call per entry; always goes on.
    bool Visit(const UUDirectoryEntry& entry) override;
    // One background step: at most one thumbnail; false when done.
    bool StepBody() override;

private:
    bool OpenFile();
    bool CreateFile();
    void StopThread();
    void Recheck(ThumbnailRecord& record);
    bool IsCurrent(const ThumbnailRecord& record) const;
    bool Render(const char* path, uint8_t* pixels);
    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue);

    ThumbnailCacheSettings fSettings;
    PhotoCacheCallback* fCallback;
    std::string fSignature;
    UUDirectory fFolder;
    std::string fPath;
    UUFile fFile;
    bool fUsable = false;
    bool fRebuilt = false;
    int32_t fDropped = 0;
    int32_t fPassTime = 0;
    std::string fCurrentLabel;
    std::string fCurrentFolder;
    int32_t fMode = 0;
    ThumbnailRecords fRecords;
    std::vector<int16_t> fColourLookup; // 32 x 32 x 32 levels of red, green, blue -> index, -1 not yet known
};

} // namespace tavik
