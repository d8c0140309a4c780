// The bytes as edition Tavik's photo thumbnail cache file. First the record
// table alone is decoded twice: as the bytes stand (almost always refused
// for their signature) and behind the right signature. Whatever decodes must
// hold only sound records (flags 0 or 1, texts ended inside their fields,
// each slot its own) and encode to a table that decodes to the same records
// with nothing dropped. Then the bytes, behind the signature and cut or
// padded with zeros to the file's exact size, are opened as a cache file in
// a work folder of their own: the cache must be usable, keep only sound
// records, answer every file and thumbnail query in and around its range,
// cache a folder and close (writing the records back) without reading or
// writing outside the file.

#include "fuzz/ContainerFuzzSupport.h"
#include "tavik/photos/ThumbnailCache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kSignatureText[] = "TAVIK THUMBS";
constexpr int32_t kSignatureLength = 16;

void CheckSound(const tavik::ThumbnailRecords& records) {
    for (int32_t i = 0; i < tavik::kThumbnailRecords; ++i) {
        const tavik::ThumbnailRecord& r = records[static_cast<size_t>(i)];
        if ((r.fHasThumbnail | r.fInUse | r.fReusable) & ~1 || (r.fHasThumbnail && !r.fInUse) ||
            std::memchr(r.fLabel, 0, sizeof r.fLabel) == nullptr ||
            std::memchr(r.fFolder, 0, sizeof r.fFolder) == nullptr ||
            std::memchr(r.fName, 0, sizeof r.fName) == nullptr || std::strchr(r.fName, '/') != nullptr ||
            r.fSlotOffset != tavik::ThumbnailSlotOffset(kSignatureLength, i)) {
            std::abort();
        }
    }
}

void Decode(const std::vector<uint8_t>& bytes, const std::string& signature) {
    tavik::ThumbnailRecords records;
    int32_t dropped = -1;
    if (!tavik::DecodeThumbnailRecords(bytes.data(), bytes.size(), signature, records, &dropped)) return;
    if (dropped < 0 || dropped > tavik::kThumbnailRecords) std::abort();
    CheckSound(records);
    std::vector<uint8_t> again(signature.begin(), signature.end());
    again.resize(signature.size() + tavik::kThumbnailRecordTableSize);
    tavik::EncodeThumbnailRecords(records, again.data() + signature.size());
    tavik::ThumbnailRecords second;
    if (!tavik::DecodeThumbnailRecords(again.data(), again.size(), signature, second, &dropped) || dropped != 0 ||
        std::memcmp(&second, &records, sizeof records) != 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static containerfuzz::WorkFolder work("thumbnail-cache-fuzz");
    const std::string signature = tavik::PaddedCacheSignature(kSignatureText, kSignatureLength);

    // The record table exactly as given, then behind the signature.
    std::vector<uint8_t> plain(data, data + size);
    Decode(plain, signature);
    std::vector<uint8_t> file(signature.begin(), signature.end());
    file.insert(file.end(), data, data + size);
    Decode(file, signature);

    // The whole file.
    file.resize(static_cast<size_t>(tavik::ThumbnailCacheFileSize(kSignatureLength)), 0);
    work.WriteInput("cache.csh", file.data(), file.size());
    tavik::ThumbnailCacheSettings settings;
    settings.fCacheFolder = work.fPath;
    settings.fFileName = "cache.csh";
    settings.fSignature = kSignatureText;
    settings.fSignatureLength = kSignatureLength;
    tavik::ThumbnailCache cache(settings, nullptr, nullptr);
    if (!cache.IsUsable()) std::abort();
    CheckSound(cache.Records());
    std::vector<uint8_t> pixels(tavik::kThumbnailBytes);
    std::string folder;
    std::string name;
    for (int32_t n = -1; n <= tavik::kThumbnailRecords; ++n) {
        cache.GetThumbnail(n, pixels.data());
        cache.GetFile(n, folder, name);
    }
    cache.CacheFolder("", work.fPath.c_str(), 1);
    cache.Refresh();
    if (cache.Count() != 0) std::abort(); // the work folder holds no photo
    cache.Close();
    return 0;
}
