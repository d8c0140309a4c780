/*
 * Decodes and encodes JPEG pictures row by row through libjpeg. Both import calls end in
 * DecodeJpeg, which reads the header, describes the picture to the header callback and then fills
 * the caller's row buffers or its own. Export runs through JpegWriter in a fixed order: Start, one
 * WriteRow for each row, then Finish; EncodePulled drives that order from callbacks. The
 * compressed bytes gather in a vector and go to a file only once the picture is complete. A
 * library failure makes a Guarded* function return false and leaves its reason in
 * ErrorManager::fFailure.
 */
#include "platform/ImageCodec.h"

#include "platform/File.h"
#include "platform/ImageFileRead.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours longjmps back to the setjmp of the step that called into the library.
// Every such step is a small function of its own (the Guarded* functions
// below) that holds no object with a destructor, so the jump never skips C++
// clean-up; the objects that own the library state live outside, in the
// caller, and release it (jpeg_destroy_*) whatever the outcome.

namespace plat {
namespace {

// More scans than any sensible progressive picture has; a damaged or
// malicious file can announce thousands of tiny scans that each cost a pass.
constexpr int kMaxScans = 500;

// The library keeps a pointer to the first member, which ErrorsOf casts back to the whole, so the
// object must stay in place as long as the library state exists.
struct ErrorManager {
    jpeg_error_mgr fLibrary; // first: the library sees this part
    // Valid only while the function that last called setjmp is still running, which is why each
    // Guarded* function sets it anew.
    jmp_buf fJump;
    // Preset because OnErrorExit singles out just one cause, lack of memory; other fatal errors
    // are reported as bad data.
    ImageCodecResult fFailure = ImageCodecResult::kBadData;
};

ErrorManager* ErrorsOf(j_common_ptr info) { return reinterpret_cast<ErrorManager*>(info->err); }

[[noreturn]] void OnErrorExit(j_common_ptr info) {
    ErrorManager* errors = ErrorsOf(info);
    if (info->err->msg_code == JERR_OUT_OF_MEMORY) errors->fFailure = ImageCodecResult::kOutOfMemory;
    std::longjmp(errors->fJump, 1);
}

// Warnings that mean the picture is damaged (its data cut short or not
// decodable) end the decoding as errors; the others (extra bytes before a
// marker, an unknown JFIF version ...) leave a sound picture and are ignored.
void OnEmitMessage(j_common_ptr info, int level) {
    // Warnings come with a negative level.
    if (level >= 0) return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        // Does not return: OnErrorExit jumps to the active setjmp, and fFailure stays kBadData as
        // the code is that of a warning.
        info->err->error_exit(info);
        break;
    default:
        break;
    }
}

// The library's default prints to stderr; this keeps it quiet.
void OnOutputMessage(j_common_ptr) {}

// The library calls this repeatedly while it works. The object's kind is tested before the cast,
// as input_scan_number exists only for decompression. The count may reach 500; scan 501 ends the
// decoding.
void OnProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) info->err->error_exit(info);
}

// jpeg_std_error fills in every handler, so ours must be set after it. Run this before the library
// object is created, since creation can already fail.
void SetUpErrors(ErrorManager* errors) {
    jpeg_std_error(&errors->fLibrary);
    errors->fLibrary.error_exit = OnErrorExit;
    errors->fLibrary.emit_message = OnEmitMessage;
    errors->fLibrary.output_message = OnOutputMessage;
}

// ---- import -------------------------------------------------------------------

struct Decoder {
    // A zeroed struct has a null memory manager, which jpeg_destroy_decompress takes as nothing to
    // release.
    Decoder() { std::memset(&fInfo, 0, sizeof fInfo); }
    ~Decoder() {
        if (fCreated) jpeg_destroy_decompress(&fInfo);
    }
    // fInfo points at fErrors and fProgress in the same object; a copy would still use the
    // original's and release the library state twice.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    jpeg_decompress_struct fInfo;
    ErrorManager fErrors;
    jpeg_progress_mgr fProgress{};
    bool fCreated = false;
};

bool GuardedReadHeader(Decoder* decoder, const uint8_t* data, size_t size) {
    // The first return is 0; a jump from OnErrorExit comes back here with 1.
    if (setjmp(decoder->fErrors.fJump) != 0) return false;
    // Set before creation, which keeps this pointer while it clears the rest of the struct. For
    // the same reason the progress hook can only be set afterwards.
    decoder->fInfo.err = &decoder->fErrors.fLibrary;
    decoder->fCreated = true; // destroying a half-made object is safe
    jpeg_create_decompress(&decoder->fInfo);
    decoder->fProgress.progress_monitor = OnProgress;
    decoder->fInfo.progress = &decoder->fProgress;
    // The bytes are not copied: the library reads from them until the last row, so they must
    // outlive the decoder.
    jpeg_mem_src(&decoder->fInfo, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&decoder->fInfo, TRUE) == JPEG_HEADER_OK;
}

// Works out the reduced size without starting to decode, so that the caller can be told it, and
// can refuse, beforehand.
bool GuardedCalcOutputDimensions(Decoder* decoder) {
    if (setjmp(decoder->fErrors.fJump) != 0) return false;
    jpeg_calc_output_dimensions(&decoder->fInfo);
    return true;
}

// For a picture of several scans this call reads them all before it returns, so the scan limit
// takes effect mostly here.
bool GuardedStartDecompress(Decoder* decoder) {
    if (setjmp(decoder->fErrors.fJump) != 0) return false;
    return jpeg_start_decompress(&decoder->fInfo) == TRUE;
}

bool GuardedReadRow(Decoder* decoder, uint8_t* row) {
    if (setjmp(decoder->fErrors.fJump) != 0) return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&decoder->fInfo, rows, 1) == 1;
}

// Rounded a x b / 255 for bytes.
inline uint8_t Scale255(uint32_t a, uint32_t b) {
    // Divides by 255 with shifts: 128 rounds, and adding the product's 256th part makes up for
    // dividing by 256. For 255 x 255 the sum is 65153, plus 254 is 65407, shifted 255.
    const uint32_t product = a * b + 128;
    return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

// CMYK (or YCCK turned CMYK) to blue, green, red. Adobe's writers store the
// inks inverted (0 = full ink).
void ConvertCmykRow(const uint8_t* cmyk, uint8_t* out, int32_t width, int32_t outBytes, bool inverted) {
    for (int32_t x = 0; x < width; ++x, cmyk += 4, out += outBytes) {
        uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // Brings both forms to 255 = no ink, so each value is the share of light let through. Full
        // cyan without black, stored as c = 255 and k = 0, becomes c = 0 and k = 255, which gives
        // red 0.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Yellow holds back blue, magenta green and cyan red; black dims all three by
        // multiplication.
        out[0] = Scale255(y, k);
        out[1] = Scale255(m, k);
        out[2] = Scale255(c, k);
        if (outBytes == 4) out[3] = 0;
    }
}

ImageCodecResult DecodeJpeg(const uint8_t* data, size_t size, const ImportCallbacks& callbacks,
                            const ImportOptions& options) {
    // With neither a row callback nor a row destination the pixels would have nowhere to go.
    if (data == nullptr || callbacks.header == nullptr ||
        (callbacks.row == nullptr && callbacks.rowDestination == nullptr))
        return ImageCodecResult::kBadArgument;
    const bool fourBytes = options.fDirectForm == ImportOptions::Direct::kBgrx32;
    const int32_t denominator = options.fJpegScaleDenominator;
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return ImageCodecResult::kBadArgument;

    Decoder decoder;
    SetUpErrors(&decoder.fErrors);
    if (!GuardedReadHeader(&decoder, data, size)) return decoder.fErrors.fFailure;
    jpeg_decompress_struct& info = decoder.fInfo;

    if (info.image_width == 0 || info.image_height == 0) return ImageCodecResult::kBadData;
    // Tested before any buffer is sized from the header, and on the full size even when a reduced
    // picture is asked for. The 64-bit product cannot overflow.
    if (info.image_width > static_cast<JDIMENSION>(kMaxImageSide) ||
        info.image_height > static_cast<JDIMENSION>(kMaxImageSide) ||
        int64_t(info.image_width) * int64_t(info.image_height) > kMaxImagePixels)
        return ImageCodecResult::kTooLarge;

    bool cmyk = false;
    // The library turns grey, RGB and YCbCr into blue-green-red order itself. It does not do so
    // for CMYK, so those rows come out as four inks and go through ConvertCmykRow.
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
        info.out_color_space = fourBytes ? JCS_EXT_BGRX : JCS_EXT_BGR;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        return ImageCodecResult::kUnsupported;
    }

    int32_t reduction = denominator;
    // A minimum long side overrides the given denominator. The search starts at the strongest
    // reduction and halves it until the rounded-up side is long enough: for 4000 with a minimum of
    // 800, 8 gives 500 and 4 gives 1000, so 4 is used. A picture already below the minimum ends at
    // 1.
    if (options.fJpegMinLongSide > 0) {
        const int64_t longSide = std::max<int64_t>(info.image_width, info.image_height);
        reduction = 8;
        while (reduction > 1 && (longSide + reduction - 1) / reduction < options.fJpegMinLongSide) reduction /= 2;
    }
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(reduction);
    if (!GuardedCalcOutputDimensions(&decoder)) return decoder.fErrors.fFailure;
    if (info.output_width == 0 || info.output_height == 0) return ImageCodecResult::kBadData;

    ImageInfo image;
    image.fWidth = static_cast<int32_t>(info.output_width);
    image.fHeight = static_cast<int32_t>(info.output_height);
    // These describe the file, not the delivered rows: a CMYK picture reports 4 components and 32
    // bits even when its rows are 24-bit.
    image.fComponents = info.num_components;
    image.fBitsPerPixel = 8 * info.num_components;
    image.fProgressive = info.progressive_mode != 0;
    // Without a JFIF marker, or with a zero in either direction, the density fields keep their
    // initial values.
    if (info.saw_JFIF_marker && info.X_density != 0 && info.Y_density != 0) {
        image.fDensityX = info.X_density;
        image.fDensityY = info.Y_density;
        image.fDensityUnit = info.density_unit == 1   ? DensityUnit::kPerInch
                             : info.density_unit == 2 ? DensityUnit::kPerCentimetre
                                                      : DensityUnit::kAspectOnly;
    }
    image.fRowForm = fourBytes ? RowForm::kBgrx32 : RowForm::kBgr24;
    image.fRowBytes = image.fWidth * (fourBytes ? 4 : 3);
    if (!callbacks.header(callbacks.context, image)) return ImageCodecResult::kStoppedByCaller;

    if (!GuardedStartDecompress(&decoder)) return decoder.fErrors.fFailure;
    // The caller may have sized its buffers from the header callback, so a picture that now
    // differs must end here before a row is written past them.
    if (info.output_width != static_cast<JDIMENSION>(image.fWidth) ||
        info.output_height != static_cast<JDIMENSION>(image.fHeight) ||
        info.output_components != (cmyk ? 4 : fourBytes ? 4 : 3))
        return ImageCodecResult::kBadData;

    std::vector<uint8_t> ownRow;
    std::vector<uint8_t> cmykRow;
    try {
        // Allocated only when the caller supplies no destination of its own.
        if (callbacks.rowDestination == nullptr) ownRow.resize(static_cast<size_t>(image.fRowBytes));
        if (cmyk) cmykRow.resize(static_cast<size_t>(image.fWidth) * 4);
    } catch (const std::bad_alloc&) {
        return ImageCodecResult::kOutOfMemory;
    }
    // An Adobe marker is taken as the sign of inverted inks.
    const bool invertedInks = info.saw_Adobe_marker != 0;

    for (int32_t y = 0; y < image.fHeight; ++y) {
        uint8_t* row = ownRow.data();
        if (callbacks.rowDestination != nullptr) {
            // The returned buffer must hold fRowBytes bytes; null is the caller's way to stop.
            row = callbacks.rowDestination(callbacks.context, y);
            if (row == nullptr) return ImageCodecResult::kStoppedByCaller;
        }
        // CMYK rows take a detour through cmykRow because they need four bytes per pixel, while a
        // 24-bit destination has room for three.
        if (!GuardedReadRow(&decoder, cmyk ? cmykRow.data() : row)) return decoder.fErrors.fFailure;
        if (cmyk) {
            ConvertCmykRow(cmykRow.data(), row, image.fWidth, fourBytes ? 4 : 3, invertedInks);
        } else if (fourBytes) {
            // The library leaves the fourth byte undefined in this form; zero matches what
            // ConvertCmykRow writes.
            for (int32_t x = 0; x < image.fWidth; ++x) row[4 * x + 3] = 0;
        }
        // When both callbacks are set, this one receives the destination buffer after it has been
        // filled.
        if (callbacks.row != nullptr && !callbacks.row(callbacks.context, y, row))
            return ImageCodecResult::kStoppedByCaller;
    }
    // The rest of the file (markers after the last scan) is not read: the
    // picture is whole, and the decoder is destroyed without finishing.
    return ImageCodecResult::kOk;
}

// ---- export -------------------------------------------------------------------

// Collects the compressed bytes in a vector that grows as needed.
struct VectorDestination {
    jpeg_destination_mgr fLibrary; // first: the library sees this part
    // During compression the vector's size is the room available, not the amount written; that is
    // the size less free_in_buffer, until OnTermDestination trims it.
    std::vector<uint8_t>* fBytes = nullptr;
};

constexpr size_t kDestinationStep = 64 * 1024;

// Called by the library from jpeg_start_compress.
void OnInitDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->fBytes->clear();
    // The error exit jumps away: it is taken outside the handler, so that no
    // exception is left in flight.
    bool grown = true;
    try {
        destination->fBytes->resize(kDestinationStep);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->fLibrary.next_output_byte = destination->fBytes->data();
    destination->fLibrary.free_in_buffer = destination->fBytes->size();
}

boolean OnEmptyBuffer(j_compress_ptr info) {
    // Called when the whole buffer is full (free_in_buffer is 0).
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    std::vector<uint8_t>& bytes = *destination->fBytes;
    const size_t used = bytes.size();
    bool grown = true;
    try {
        // Grows by half, but by 64 KiB at least: 64, 128, 192, 288 KiB and so on. Proportional
        // steps keep the total copying small for large pictures.
        bytes.resize(used + std::max(kDestinationStep, used / 2));
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
    // resize may have moved the bytes, so the write position is taken from the new buffer.
    destination->fLibrary.next_output_byte = bytes.data() + used;
    destination->fLibrary.free_in_buffer = bytes.size() - used;
    return TRUE;
}

// Called from jpeg_finish_compress after the last byte; cuts off the unused tail so that the size
// is the true length.
void OnTermDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->fBytes->resize(destination->fBytes->size() - destination->fLibrary.free_in_buffer);
}

bool GuardedCreateCompress(jpeg_compress_struct* info, ErrorManager* errors, bool* created) {
    if (setjmp(errors->fJump) != 0) return false;
    // The error pointer and the flag are both set before the library is called: creation can
    // already report an error, and the destructor must then release what was made.
    info->err = &errors->fLibrary;
    *created = true;
    jpeg_create_compress(info);
    return true;
}

bool GuardedStartCompress(jpeg_compress_struct* info, ErrorManager* errors, const ExportHeader& header,
                          int32_t quality) {
    if (setjmp(errors->fJump) != 0) return false;
    info->image_width = static_cast<JDIMENSION>(header.fWidth);
    info->image_height = static_cast<JDIMENSION>(header.fHeight);
    info->input_components = header.fBytesPerPixel;
    info->in_color_space = header.fBytesPerPixel == 1 ? JCS_GRAYSCALE
                           : header.fBytesPerPixel == 3 ? JCS_EXT_BGR
                                                        : JCS_EXT_BGRX;
    // The defaults depend on in_color_space, which must be set before. Quality and density come
    // after, as this call would overwrite them.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    if (header.fDensityUnit == DensityUnit::kPerInch || header.fDensityUnit == DensityUnit::kPerCentimetre) {
        info->density_unit = header.fDensityUnit == DensityUnit::kPerInch ? 1 : 2;
        // ValidExportHeader has limited the densities to 1 to 65535, so the narrowing loses
        // nothing.
        info->X_density = static_cast<UINT16>(header.fDensityX);
        info->Y_density = static_cast<UINT16>(header.fDensityY);
    }
    jpeg_start_compress(info, TRUE);
    return true;
}

// Takes one row of the width and pixel size given at the start; the length of the buffer is not
// checked.
bool GuardedWriteRow(jpeg_compress_struct* info, ErrorManager* errors, const uint8_t* row) {
    if (setjmp(errors->fJump) != 0) return false;
    // The library does not change the input rows; its interface is not const.
    JSAMPROW rows[1] = {const_cast<uint8_t*>(row)};
    return jpeg_write_scanlines(info, rows, 1) == 1;
}

bool GuardedFinishCompress(jpeg_compress_struct* info, ErrorManager* errors) {
    if (setjmp(errors->fJump) != 0) return false;
    // Writes out what the library still holds and then calls OnTermDestination.
    jpeg_finish_compress(info);
    return true;
}

bool ValidExportHeader(const ExportHeader& header) {
    if (header.fWidth <= 0 || header.fHeight <= 0 || header.fWidth > kMaxImageSide ||
        header.fHeight > kMaxImageSide || int64_t(header.fWidth) * header.fHeight > kMaxImagePixels)
        return false;
    if (header.fBytesPerPixel != 1 && header.fBytesPerPixel != 3 && header.fBytesPerPixel != 4) return false;
    // The densities end up in 16-bit fields. For other units they are not written and so not
    // checked.
    if ((header.fDensityUnit == DensityUnit::kPerInch || header.fDensityUnit == DensityUnit::kPerCentimetre) &&
        (header.fDensityX <= 0 || header.fDensityY <= 0 || header.fDensityX > 65535 || header.fDensityY > 65535))
        return false;
    return true;
}

// Writes bytes to path; on a failed write the partial file is removed.
ImageCodecResult WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
    if (path == nullptr) return ImageCodecResult::kBadArgument;
    File file;
    if (file.Open(path, FileAccess::kWrite, FileCreation::kCreateAlways) != 0) return ImageCodecResult::kWriteFailed;
    size_t at = 0;
    bool ok = true;
    while (ok && at < bytes.size()) {
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - at, size_t(1) << 30));
        int32_t done = 0;
        // A short write counts as failure here, unlike a short read in ReadWholeImageFile, which
        // is simply continued.
        ok = file.Write(bytes.data() + at, chunk, &done) == 0 && done == chunk;
        at += static_cast<size_t>(done);
    }
    // Closed explicitly because a failed close must count as a failed write, and before the file
    // is deleted.
    if (file.Close() != 0) ok = false;
    if (!ok) {
        (void)DeleteFile(path);
        return ImageCodecResult::kWriteFailed;
    }
    return ImageCodecResult::kOk;
}

} // namespace

ImageCodecResult ImportJpegFile(const char* path, const ImportCallbacks& callbacks, const ImportOptions& options) {
    std::vector<uint8_t> bytes;
    const ImageCodecResult read = ReadWholeImageFile(path, &bytes);
    if (read != ImageCodecResult::kOk) return read;
    return DecodeJpeg(bytes.data(), bytes.size(), callbacks, options);
}

ImageCodecResult ImportJpegMemory(const void* data, size_t size, const ImportCallbacks& callbacks,
                                  const ImportOptions& options) {
    // The caller's bytes are used in place and need to stay valid during this call only.
    return DecodeJpeg(static_cast<const uint8_t*>(data), size, callbacks, options);
}

// ---- JpegWriter -----------------------------------------------------------------

struct JpegWriter::Impl {
    Impl() { std::memset(&fInfo, 0, sizeof fInfo); }
    ~Impl() {
        if (fCreated) jpeg_destroy_compress(&fInfo);
    }
    // fInfo points at fErrors and fDestination within this object, so it must not be copied.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    jpeg_compress_struct fInfo;
    ErrorManager fErrors;
    VectorDestination fDestination;
    std::vector<uint8_t> fBytes;
    bool fCreated = false;
    bool fStarted = false;
    bool fFinished = false;
    // The first failure stays: Start, WriteRow and Finish return it from then on without touching
    // the library again.
    ImageCodecResult fFailure = ImageCodecResult::kOk;
};

// A failed allocation leaves fImpl null instead of throwing; the methods then answer kOutOfMemory.
JpegWriter::JpegWriter() : fImpl(new (std::nothrow) Impl) {}

JpegWriter::~JpegWriter() = default;

ImageCodecResult JpegWriter::Start(const ExportHeader& header, int32_t quality) {
    if (fImpl == nullptr) return ImageCodecResult::kOutOfMemory;
    Impl& impl = *fImpl;
    if (impl.fFailure != ImageCodecResult::kOk) return impl.fFailure;
    // fStarted is not reset, so one writer makes one picture, and a second Start also spoils the
    // one under way.
    if (impl.fStarted || !ValidExportHeader(header)) return impl.fFailure = ImageCodecResult::kBadArgument;
    SetUpErrors(&impl.fErrors);
    if (!GuardedCreateCompress(&impl.fInfo, &impl.fErrors, &impl.fCreated)) return impl.fFailure = impl.fErrors.fFailure;
    // The destination is attached after creation, which clears fInfo, and before the start, which
    // calls OnInitDestination.
    impl.fDestination.fLibrary.init_destination = OnInitDestination;
    impl.fDestination.fLibrary.empty_output_buffer = OnEmptyBuffer;
    impl.fDestination.fLibrary.term_destination = OnTermDestination;
    impl.fDestination.fBytes = &impl.fBytes;
    impl.fInfo.dest = &impl.fDestination.fLibrary;
    if (!GuardedStartCompress(&impl.fInfo, &impl.fErrors, header, std::clamp(quality, 1, 100)))
        return impl.fFailure = impl.fErrors.fFailure;
    impl.fStarted = true;
    return ImageCodecResult::kOk;
}

ImageCodecResult JpegWriter::WriteRow(const uint8_t* rowData) {
    if (fImpl == nullptr) return ImageCodecResult::kOutOfMemory;
    Impl& impl = *fImpl;
    if (impl.fFailure != ImageCodecResult::kOk) return impl.fFailure;
    // next_scanline counts the rows taken so far, so a row beyond the announced height is refused.
    if (!impl.fStarted || rowData == nullptr || impl.fInfo.next_scanline >= impl.fInfo.image_height)
        return impl.fFailure = ImageCodecResult::kBadArgument;
    if (!GuardedWriteRow(&impl.fInfo, &impl.fErrors, rowData)) return impl.fFailure = impl.fErrors.fFailure;
    return ImageCodecResult::kOk;
}

ImageCodecResult JpegWriter::Finish(std::vector<uint8_t>* out) {
    if (fImpl == nullptr) return ImageCodecResult::kOutOfMemory;
    Impl& impl = *fImpl;
    if (impl.fFailure != ImageCodecResult::kOk) return impl.fFailure;
    // Every announced row must have been written. fFinished is needed as well, because the row
    // count still matches after a first Finish.
    if (out == nullptr || !impl.fStarted || impl.fFinished || impl.fInfo.next_scanline != impl.fInfo.image_height)
        return impl.fFailure = ImageCodecResult::kBadArgument;
    if (!GuardedFinishCompress(&impl.fInfo, &impl.fErrors)) return impl.fFailure = impl.fErrors.fFailure;
    impl.fFinished = true;
    *out = std::move(impl.fBytes);
    // A moved-from vector has no defined content; this makes it empty.
    impl.fBytes.clear();
    return ImageCodecResult::kOk;
}

ImageCodecResult JpegWriter::FinishToFile(const char* path) {
    // Checked before Finish, so a null path neither uses up the writer nor sets fFailure. Once
    // Finish has succeeded, a failed file write cannot be repeated, as the bytes have left the
    // writer.
    if (path == nullptr) return ImageCodecResult::kBadArgument;
    std::vector<uint8_t> bytes;
    const ImageCodecResult finished = Finish(&bytes);
    if (finished != ImageCodecResult::kOk) return finished;
    return WriteWholeFile(path, bytes);
}

// ---- pulled export ----------------------------------------------------------------

namespace {

ImageCodecResult EncodePulled(const ExportCallbacks& callbacks, int32_t quality, std::vector<uint8_t>* out) {
    if (callbacks.header == nullptr || callbacks.row == nullptr) return ImageCodecResult::kBadArgument;
    ExportHeader header;
    if (!callbacks.header(callbacks.context, &header)) return ImageCodecResult::kStoppedByCaller;
    // Start checks the header again, but the row size below is computed first, and a negative
    // width would turn into a huge one.
    if (!ValidExportHeader(header)) return ImageCodecResult::kBadArgument;
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(header.fWidth) * static_cast<size_t>(header.fBytesPerPixel));
    } catch (const std::bad_alloc&) {
        return ImageCodecResult::kOutOfMemory;
    }
    JpegWriter writer;
    ImageCodecResult result = writer.Start(header, quality);
    // The same buffer serves every row: the callback fills it, and the library takes it in before
    // the next turn.
    for (int32_t y = 0; result == ImageCodecResult::kOk && y < header.fHeight; ++y) {
        if (!callbacks.row(callbacks.context, y, row.data())) return ImageCodecResult::kStoppedByCaller;
        result = writer.WriteRow(row.data());
    }
    if (result != ImageCodecResult::kOk) return result;
    return writer.Finish(out);
}

} // namespace

ImageCodecResult ExportJpegFile(const char* path, const ExportCallbacks& callbacks, int32_t quality) {
    if (path == nullptr) return ImageCodecResult::kBadArgument;
    std::vector<uint8_t> bytes;
    // The picture is encoded in full before the file is opened, so a failed or stopped export
    // leaves an existing file alone.
    const ImageCodecResult encoded = EncodePulled(callbacks, quality, &bytes);
    if (encoded != ImageCodecResult::kOk) return encoded;
    return WriteWholeFile(path, bytes);
}

ImageCodecResult ExportJpegMemory(std::vector<uint8_t>* out, const ExportCallbacks& callbacks, int32_t quality) {
    if (out == nullptr) return ImageCodecResult::kBadArgument;
    // A local vector keeps the caller's untouched unless the export succeeds.
    std::vector<uint8_t> bytes;
    const ImageCodecResult encoded = EncodePulled(callbacks, quality, &bytes);
    if (encoded != ImageCodecResult::kOk) return encoded;
    *out = std::move(bytes);
    return ImageCodecResult::kOk;
}

} // namespace plat
