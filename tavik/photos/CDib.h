#pragma once
// Edition Tavik's photo picture: the Zibs picture (zibs/CDib.h: the packed
// DIB, its use count, quarter turns, mirrors, drawing) with what the edition
// does its own way:
//   - packet 16 stores brightness and contrast as int16 (then the int32 DIB
//     byte count and the compressed block as in edition Zibs);
//   - only ".jpg" (any case) goes to the JPEG importer, every other name is
//     read as BMP, and the loader reports its progress row by row;
//   - a picture reads itself from a stream holding a BMP file image.
//
// Threads: as zibs::CDib, one thread at a time.
// Ownership: zibs::CDibPtr holds one use; Duplicate copies keep this class.

#include "zibs/CDib.h"

#include <cstdint>
#include <functional>

namespace tavik {

using zibs::CDibPtr;

class CDib : public zibs::CDib {
public:
    CDib() = default;
    ~CDib() override = default;

    int32_t Write(UURandomAccessStream& stream) const override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr) override;

    // Reads a BMP file image at the stream's position: the 14-byte file
    // header ("BM", then the image's byte count) and that many bytes in all.
    // The count is checked against the stream's end before anything is
    // allocated; on success the stream stands past the image. False, no
    // picture, for damaged or cut images.
    bool ReadBitmapFileImage(UURandomAccessStream& stream);

protected:
    zibs::CDib* NewEmpty() const override;
};

// Called as rows arrive: rows read so far and all rows.
using PictureProgress = std::function<void(int32_t rowsDone, int32_t rows)>;

// A picture file: ".jpg" through the JPEG importer, anything else as BMP;
// null when the file does not open or is no picture. progress (optional)
// advances as the rows are read. scaleDenominator (1, 2, 4 or 8) decodes a
// JPEG at that fraction of its size.
CDibPtr LoadPictureFile(const char* path, const PictureProgress& progress = PictureProgress(),
                        int32_t scaleDenominator = 1);

} // namespace tavik
