#pragma once
// RequiredResourceManager: the content packs a project draws on (its
// project type's, its paper's, and those of its assets' classes and clip-art
// blobs), by file number with each pack's name, each once in the order first
// added. Saving writes the table into the project file's header; opening
// reads it back and checks that every pack is installed. While saving it
// also collects which photo slots of the photo groups the project's photos
// in shapes use, so that only those photos are written.
//
// File form, little-endian: int32 n, then n entries of an int16 pack file
// number and 256 bytes holding the pack's name, zero-terminated (the bytes
// after the terminator mean nothing). The used-photo list is not written.
//
// Threads: the stage thread only. Ownership: the manager does not own its
// catalog, which must outlive it (it may be null: then every name is empty
// and no pack is available).

#include "foundation/UUList.h"

#include <bitset>
#include <cstdint>

class ContentCatalog;
class UUReader;
class UUWriter;

class RequiredResourceManager {
public:
    // Bytes of an entry's name in the file form, terminator included.
    static constexpr int32_t kNameBytes = 256;
    // The edition text of the message naming a missing pack, and the wording
    // used when the edition text table has none.
    static constexpr uint32_t kMissingPackText = 204;
    static constexpr const char* kMissingPackDefault = "%s required";

    struct EnumAndDescription {
        int16_t fPack = 0;
        char fName[kNameBytes] = {};
    };
    struct UsedCookie {
        int32_t fGroupKey = 0;
        int32_t fSlot = 0;
    };

    explicit RequiredResourceManager(const ContentCatalog* catalog);
    RequiredResourceManager(const RequiredResourceManager&) = delete;
    RequiredResourceManager& operator=(const RequiredResourceManager&) = delete;

    // Appends the pack unless an entry has its number; the name is the
    // catalog's name of the pack (empty when the catalog lacks the pack or
    // its name).
    void AddPack(int16_t fileNumber);
    // The pack of the project type, of the paper; nothing when the catalog
    // has no record of the code.
    void AddProjectTypePack(int32_t projectID);
    void AddPaperPack(int32_t paperID);

    // Appends the pair unless it is there.
    void AddUsedPhoto(int32_t groupKey, int32_t slot);
    bool UsesPhoto(int32_t groupKey, int32_t slot) const;

    // The file form; both stop at the first field that fails and answer
    // false then. Read appends what it read to the list (entries read before
    // a failure stay; a pack already listed is not added again), and
    // refuses a negative count.
    bool Write(UUWriter& writer) const;
    bool Read(UUReader& reader);

    // True when every listed pack is in the catalog. Otherwise the missing
    // packs are named to the user in one box (text kMissingPackText, OK, the
    // stop icon): its "%s" becomes the name of the first missing pack in
    // list order, or with more of them the names of the first
    // kNamedMissingPacks and how many others are missing. A damaged or
    // hostile file may list thousands of packs; one box tells as much as
    // thousands would.
    bool CheckAvailable() const;
    // The missing packs a message names by name.
    static constexpr int32_t kNamedMissingPacks = 3;

    int32_t PackCount() const { return fPacks.Count(); }
    const UUList<EnumAndDescription>& Packs() const { return fPacks; }
    // An entry has the file number.
    bool HasPack(int16_t fileNumber) const;
    const UUList<UsedCookie>& UsedPhotos() const { return fUsedPhotos; }

private:
    UUList<EnumAndDescription> fPacks;
    const ContentCatalog* fCatalog;
    UUList<UsedCookie> fUsedPhotos;
    // The file numbers listed in fPacks: a table of tens of thousands of
    // entries is read without walking the list for each.
    std::bitset<65536> fListed;
};
