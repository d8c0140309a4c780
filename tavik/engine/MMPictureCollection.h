#pragma once
// First-generation picture files and pictures.
//
// MMPictureLoader opens a picture file ("ZURO Pictures", entry layout in
// MMResourceCollection.h) and makes its MMPictureCollection, registered by
// the file number in its header (0 to 3, the top two bits of a picture id).
// A collection loads an entry into its heap when asked and checks it once:
// sizes, flags, the colour table and the pixels (or the row-encoded block)
// against the entry's length; an entry that fails is never drawn.
//
// MMGeneratedPictureCollection holds pictures the program draws while it
// runs (the labelled buttons), kept in memory under a collection number of
// their own, in the file's entry layout (little-endian), checked as a
// file's entries are.
//
// MMPictureHandle is a picture by id, as artists draw it (MMPicture):
// raw pixels through BlitPixelRows (index 0 left out unless the picture is
// opaque), row-encoded ones through BlitRunLengthPicture.
//
// Threads: the main loop's thread. Ownership: the loader's registry owns the
// collections; a collection owns its file and heap.

#include "foundation/UUPath.h"
#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMPicture.h"
#include "tavik/engine/MMResourceCollection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

inline constexpr uint16_t kPictureOpaque = 1;
inline constexpr uint16_t kPictureRowEncoded = 2;
inline constexpr uint16_t kPictureHasColors = 4;
inline constexpr int32_t kPictureHeaderBytes = 6;

class MMPictureCollection : public MMResourceCollection {
public:
    explicit MMPictureCollection(std::unique_ptr<FirstGenResourceFile> file);
    ~MMPictureCollection() override;

    bool Load(int32_t entry) override;

    // What a loaded, checked entry holds; false when it cannot be loaded or
    // fails its checks.
    struct View {
        int16_t width = 0;
        int16_t height = 0;
        uint16_t flags = 0;
        const MMColorEntry* colors = nullptr; // null when the entry has none
        const uint8_t* pixels = nullptr;      // raw rows or the row-encoded block
        size_t pixelBytes = 0;
    };
    bool ViewOf(int32_t entry, View& view);

    // The picture file; null for generated pictures.
    FirstGenResourceFile* File() { return fFile.get(); }

protected:
    // A collection of entryCount entries that reads no file.
    explicit MMPictureCollection(int32_t entryCount);

private:
    std::unique_ptr<FirstGenResourceFile> fFile;
    std::vector<int8_t> fChecked; // 0 not yet, 1 good, -1 bad
};

class MMGeneratedPictureCollection final : public MMPictureCollection {
public:
    explicit MMGeneratedPictureCollection(int32_t capacity);

    // Keeps a picture entry (FirstGenWriter.h's layout); its entry index, or
    // -1 when the collection is full or the entry is empty.
    int32_t Add(std::vector<uint8_t> entry);
    bool Load(int32_t entry) override;

private:
    std::vector<std::vector<uint8_t>> fEntries;
};

class MMPictureLoader {
public:
    // Opens the file and registers its collection; null (the error
    // recorded) when it cannot be opened or its file number is above 3.
    static MMPictureCollection* Open(const UUDirectory& folder, const char* name);
    // Makes the generated-picture collection of the number (0 to 3, in
    // place of any collection of that number) with room for capacity
    // pictures; null for a number outside 0 to 3.
    static MMGeneratedPictureCollection* OpenGenerated(int32_t number, int32_t capacity);
    static void CloseAll();
    // The collection of a picture id's top two bits, or null.
    static MMPictureCollection* Collection(int32_t id);
};

class MMPictureHandle final : public MMPicture {
public:
    MMPictureHandle() = default;
    static MMPictureHandle MMPictureHandleFromID(int32_t id);

    bool IsValid() const;
    bool Size(int16_t& width, int16_t& height) const override;
    bool IsOpaque() const override;
    void Blit(const MMPixelBlitRequest& request) const override;
    // The colour index at (x, y); 0 outside the picture.
    uint8_t PixelAt(int32_t x, int32_t y) const;
    // Copies the picture's colour table; false (and nothing copied) when it
    // carries none.
    bool Colors(MMColorEntry* out) const;

private:
    bool GetView(MMPictureCollection::View& view) const;
    MMResourceReference fReference;
};

} // namespace tavik
