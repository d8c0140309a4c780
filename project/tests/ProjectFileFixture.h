#pragma once
// What the project file's and the photo table's tests share: photos with
// distinct pixels (the engine tests' maker), a photo's stored bytes, a
// stream's bytes, and an asset kind that stores a field of its own behind
// the common ones (for kind 3 it is the photo slot the asset shows, which it
// reports as used).

#include "engine/MMPhotoImage.h"
#include "engine/tests/PhotoFixture.h"
#include "foundation/UUMemory.h"
#include "project/Asset.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace projectfiletest {

using photofixture::MakePhoto;

inline std::vector<uint8_t> BytesOf(const FSGrowableMemory& memory) {
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

// The stored form of a photo (empty for none).
inline std::vector<uint8_t> StoredPhoto(const MMPhotoImage* photo) {
    FSGrowableMemory memory(0, 0);
    if (photo != nullptr) {
        EXPECT_TRUE(photo->Write(memory));
    }
    return BytesOf(memory);
}

// A memory block of exactly the bytes, as a stream.
class ByteStream {
public:
    explicit ByteStream(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {
        if (fBytes.empty()) {
            fBytes.reserve(1);
        }
        fMemory = std::make_unique<UUMemory>(fBytes.data(), static_cast<int32_t>(fBytes.size()));
    }
    UUMemory& operator*() { return *fMemory; }
    UUMemory* operator->() { return fMemory.get(); }

private:
    std::vector<uint8_t> fBytes;
    std::unique_ptr<UUMemory> fMemory;
};

// The test kind: the common fields and one int32 of its own.
class StoredAsset : public Asset {
public:
    StoredAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields, int32_t own)
        : Asset(pane, kind, fields), fOwn(own) {}
    bool WriteBinary(UUWriter& stream) const override {
        return Asset::WriteBinary(stream) && stream.WriteLongs(&fOwn, 1);
    }
    void AddRequiredPacks(RequiredResourceManager& table) const override {
        Asset::AddRequiredPacks(table);
        if (Kind() == kAssetKindCookie) table.AddUsedPhoto(AssetClass(), fOwn);
    }
    int32_t fOwn;
};

inline AssetKindMakers StoredMakers(int32_t kind) {
    AssetKindMakers makers;
    makers.fRead = [kind](ProjectPane& pane, const AssetFields& fields, UURandomAccessStream& stream) {
        int32_t own = 0;
        if (!stream.ReadLongs(&own, 1)) return std::unique_ptr<Asset>();
        return std::unique_ptr<Asset>(new StoredAsset(pane, kind, fields, own));
    };
    makers.fFromRows = [kind](ProjectPane& pane, const AssetFields& fields, const AssetRows& rows) {
        return std::unique_ptr<Asset>(new StoredAsset(pane, kind, fields, 1000 * kind + rows.fFirstRow));
    };
    return makers;
}

// Registers the test kind for kinds 0 to 5 and forgets them afterwards.
class ScopedStoredKinds {
public:
    ScopedStoredKinds() {
        for (int32_t kind = 0; kind <= kAssetKindBorder; ++kind) EXPECT_TRUE(AssetFactory::Register(kind, StoredMakers(kind)));
    }
    ~ScopedStoredKinds() {
        for (int32_t kind = 0; kind < kAssetKindCount; ++kind) AssetFactory::Unregister(kind);
    }
    ScopedStoredKinds(const ScopedStoredKinds&) = delete;
    ScopedStoredKinds& operator=(const ScopedStoredKinds&) = delete;
};

inline StoredAsset* AddStored(ProjectPane& pane, int32_t kind, int32_t classKey, const UUBox& box, int32_t layer,
                              int32_t own) {
    AssetFields fields;
    fields.fAssetClass = classKey;
    fields.fLocation = box;
    fields.fLayer = layer;
    fields.fFlags = AssetFlags(AssetFlags::kMovable | AssetFlags::kRotatable);
    fields.fRotation = 90;
    fields.fHorizFlip = true;
    return static_cast<StoredAsset*>(pane.AddAsset(std::make_unique<StoredAsset>(pane, kind, fields, own)));
}

} // namespace projectfiletest
