#include "tavik/engine/MMRunLengthPicture.h"

namespace tavik {

// FIXME: bodies follow in the next commit; these keep the interface building.
size_t EncodeRunLengthPicture(const MMPixelMap&, bool, uint8_t*, size_t) { return 0; }
bool IsValidRunLengthPicture(const uint8_t*, size_t) { return false; }
int16_t RunLengthWidth(const uint8_t*) { return 0; }
int16_t RunLengthHeight(const uint8_t*) { return 0; }
const uint8_t* RunLengthRowCode(const uint8_t*, int32_t) { return nullptr; }
uint8_t RunLengthRowPixel(const uint8_t*, int32_t, int32_t) { return 0; }
void RunLengthRowCopy(const uint8_t*, int32_t, int32_t, uint8_t*) {}
void RunLengthRowCopyMirrored(const uint8_t*, int32_t, int32_t, uint8_t*) {}
void BlitRunLengthPicture(const MMPixelBlitRequest&, const uint8_t*) {}

bool MMEncodedPicture::Size(int16_t& width, int16_t& height) const {
    width = RunLengthWidth(fBlock);
    height = RunLengthHeight(fBlock);
    return fBlock != nullptr;
}

bool MMEncodedPicture::IsOpaque() const { return false; }

void MMEncodedPicture::Blit(const MMPixelBlitRequest& request) const { BlitRunLengthPicture(request, fBlock); }

} // namespace tavik
