// picture-pack: builds a picture resource file ("ZURO Pictures") from a
// manifest and the small images and palettes it names, through the engine's
// own writing code: the picture file's setters (MMPictureResourceFile.h), the
// run-length encoder (MMEncodedImage.h), the palette writer and the LZO1X
// compressor (MMLZO.h).
//
//   picture-pack <manifest> <output file>
//
// The manifest holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Paths are relative to the
// manifest's folder.
//
//   file-number 2                 0 to 65535 (decimal or 0x hexadecimal)
//   time-stamps 0x26FF7EFB 0      the two header stamps (default 0 0)
//   shared-palette grey.pal       the next shared palette (0, 1, ... in order)
//   picture <name> <image> [option ...]
//                                 one entry, in manifest order: its name (at
//                                 most 31 bytes) and its image, then options:
//     encoded                     stored as a run-length encoded image
//     packed                      packed with the LZO1X codec (level 9)
//     mode=<0..3>                 the transfer mode (default 0)
//     palette=inline:<file.pal>   the entry's own palette, before its pixels
//     palette=shared:<k>          shared palette k (default: no palette)
//     mask=<file.pgm>             32-bit images: each pixel's transparency
//                                 byte (0 opaque .. 255 clear; default 0)
//     value=<n>                   the entry's 32-bit value (default 0)
//     info=<0..63>                the info byte's fields, bits 0 to 5
//
// Images are netpbm files, plain (P2, P3) or raw (P5, P6), with a maximum
// sample value of at most 255; samples are taken as they stand. A grey map
// (PGM) is an 8-bit picture whose samples are palette indices (0 is the
// transparent index); a pixel map (PPM) is a 32-bit picture. Widths and
// heights are 1 to 32767. A palette file (.pal) is text: up to 256 lines
// "red green blue [fourth byte]" for the entries from 0 on ('#' starts a
// comment); entries not given are zero.
//
// Nothing of the output depends on the time or the machine: the same
// manifest and files always give the same bytes. On failure the output file
// is removed and the program ends with status 1.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMImageDescription.h"
#include "engine/MMPictureResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMLZO.h"
#include "foundation/MMResourceFile.h"
#include "foundation/UUPath.h"
#include "tools/PackTool.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::ParseNumber;
using packtool::ReadWholeFile;
using packtool::Statement;

namespace {

constexpr int32_t kMaxSide = 32767;
constexpr int32_t kPackLevel = kMMLZOMaxLevel;

struct Picture {
    std::string fName;
    std::string fImagePath;
    std::string fMaskPath;
    std::string fInlinePalettePath;
    bool fEncoded = false;
    bool fPacked = false;
    int32_t fMode = kMMTransferCopy;
    int32_t fPaletteKind = kMMPaletteNone;
    int32_t fSharedIndex = 0;
    uint32_t fValue = 0;
    int32_t fInfo = 0;
    std::string fWhere; // manifest line, for messages
};

struct Manifest {
    packtool::CommonManifest fCommon;
    std::vector<std::string> fSharedPalettePaths;
    std::vector<Picture> fPictures;
};

// An image read from a netpbm file: 1 byte per pixel for grey maps, 4 (blue,
// green, red, transparency 0) for pixel maps; rows unpadded.
struct Image {
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fBytesPerPixel = 0;
    std::vector<uint8_t> fPixels;
};

// --- Sources ----------------------------------------------------------------------

bool ReadNetpbm(const std::string& path, Image& image) {
    packtool::NetpbmImage read;
    if (!packtool::ReadNetpbm(path, read, kMaxSide)) {
        return false;
    }
    image.fWidth = read.width;
    image.fHeight = read.height;
    image.fBytesPerPixel = read.channels == 3 ? 4 : 1;
    if (read.channels == 1) {
        image.fPixels = std::move(read.samples);
        return true;
    }
    const size_t count = static_cast<size_t>(read.width) * static_cast<size_t>(read.height);
    image.fPixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        image.fPixels[4 * i + 0] = read.samples[3 * i + 2];
        image.fPixels[4 * i + 1] = read.samples[3 * i + 1];
        image.fPixels[4 * i + 2] = read.samples[3 * i + 0];
        image.fPixels[4 * i + 3] = kMMOpaque;
    }
    return true;
}

bool ReadPaletteFile(const std::string& path, MMPalette256& palette) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(path + ": cannot be read");
    }
    palette = MMPalette256{};
    std::string line;
    int32_t entry = 0;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.resize(comment);
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.empty()) continue;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        if (entry >= MMPalette256::kEntries) {
            return Fail(where + "a palette has at most 256 entries");
        }
        uint64_t v[4] = {0, 0, 0, 0};
        if (fields.size() < 3 || fields.size() > 4) {
            return Fail(where + "an entry is red green blue [fourth byte]");
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!ParseNumber(fields[i], 255, v[i])) {
                return Fail(where + "values are 0 to 255");
            }
        }
        palette.fEntries[entry] = MMRGB{static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[1]),
                                        static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[3])};
        ++entry;
    }
    return true;
}

// --- Manifest ---------------------------------------------------------------------

bool ParseOption(const std::string& option, const fs::path& base, const std::string& where, Picture& picture) {
    uint64_t number = 0;
    const size_t equals = option.find('=');
    const std::string key = option.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    if (option == "encoded") {
        picture.fEncoded = true;
    } else if (option == "packed") {
        picture.fPacked = true;
    } else if (key == "mode" && equals != std::string::npos) {
        if (!ParseNumber(value, 3, number)) return Fail(where + "mode is 0 to 3");
        picture.fMode = static_cast<int32_t>(number);
    } else if (key == "palette" && value.rfind("inline:", 0) == 0 && value.size() > 7) {
        picture.fPaletteKind = kMMPaletteInline;
        picture.fInlinePalettePath = (base / value.substr(7)).string();
    } else if (key == "palette" && value.rfind("shared:", 0) == 0) {
        if (!ParseNumber(value.substr(7), 253, number)) return Fail(where + "a shared palette is 0 to 253");
        picture.fPaletteKind = kMMPaletteShared;
        picture.fSharedIndex = static_cast<int32_t>(number);
    } else if (key == "palette" && value == "none") {
        picture.fPaletteKind = kMMPaletteNone;
    } else if (key == "mask" && !value.empty()) {
        picture.fMaskPath = (base / value).string();
    } else if (key == "value" && equals != std::string::npos) {
        if (!ParseNumber(value, 0xFFFFFFFFu, number)) return Fail(where + "a value is a 32-bit number");
        picture.fValue = static_cast<uint32_t>(number);
    } else if (key == "info" && equals != std::string::npos) {
        if (!ParseNumber(value, 63, number)) return Fail(where + "info is 0 to 63");
        picture.fInfo = static_cast<int32_t>(number);
    } else {
        return Fail(where + "unknown option '" + option + "'");
    }
    return true;
}

bool ReadManifest(const fs::path& path, Manifest& manifest) {
    const fs::path base = path.parent_path();
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& arguments,
                               const std::string&, const std::string& where) {
        if (keyword == "shared-palette") {
            if (arguments.size() != 1) {
                Fail(where + "shared-palette takes one palette file");
                return Statement::kFailed;
            }
            manifest.fSharedPalettePaths.push_back((base / arguments[0]).string());
        } else if (keyword == "picture") {
            if (arguments.size() < 2) {
                Fail(where + "picture takes a name and an image, then options");
                return Statement::kFailed;
            }
            Picture picture;
            picture.fWhere = where;
            picture.fName = arguments[0];
            if (picture.fName.size() >= static_cast<size_t>(kMMSubfileNameSize)) {
                Fail(where + "a picture name has at most 31 bytes");
                return Statement::kFailed;
            }
            picture.fImagePath = (base / arguments[1]).string();
            for (size_t i = 2; i < arguments.size(); ++i) {
                if (!ParseOption(arguments[i], base, where, picture)) {
                    return Statement::kFailed;
                }
            }
            manifest.fPictures.push_back(picture);
        } else {
            return Statement::kUnknown;
        }
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, manifest.fCommon, statement)) {
        return false;
    }
    if (!packtool::CheckEntryCount(path, manifest.fPictures.size(), "pictures")) {
        return false;
    }
    for (const Picture& picture : manifest.fPictures) {
        if (picture.fPaletteKind == kMMPaletteShared &&
            static_cast<size_t>(picture.fSharedIndex) >= manifest.fSharedPalettePaths.size()) {
            return Fail(picture.fWhere + "shared palette " + std::to_string(picture.fSharedIndex) +
                        " is not in the manifest");
        }
    }
    return true;
}

// --- Entries ----------------------------------------------------------------------

// The entry's data as the file stores it (palette, then rows or the encoded
// block; packed when asked) and its unpacked size (0 when not packed).
bool MakeEntry(const Picture& picture, const Image& image, std::vector<uint8_t>& data, uint32_t& unpackedSize) {
    data.clear();
    if (picture.fPaletteKind == kMMPaletteInline) {
        MMPalette256 palette;
        if (!ReadPaletteFile(picture.fInlinePalettePath, palette)) {
            return false;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(&palette);
        data.insert(data.end(), bytes, bytes + sizeof palette);
    }
    const int32_t depth = image.fBytesPerPixel == 1 ? kMMDepth8 : kMMDepth32;
    MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, image.fWidth, image.fHeight), depth,
                                             const_cast<uint8_t*>(image.fPixels.data()),
                                             image.fWidth * image.fBytesPerPixel);
    bitmap.fTransferMode = picture.fMode;
    if (picture.fEncoded) {
        // The size computation refuses rows of more than 1024 bytes, which
        // encode well enough; the largest block is tried then.
        int32_t size = MMEncodedImageSize(bitmap);
        std::vector<uint8_t> block(static_cast<size_t>(size > 0 ? size : 0xFFFF));
        MMEncodedImage encoded;
        size = encoded.Encode(bitmap, block.data(), static_cast<uint16_t>(block.size()));
        if (size == 0) {
            return Fail(picture.fWhere + "the encoded image would reach 65536 bytes; store it plain");
        }
        data.insert(data.end(), block.begin(), block.begin() + size);
    } else {
        const size_t rowBytes = static_cast<size_t>(image.fWidth) * static_cast<size_t>(image.fBytesPerPixel);
        const size_t padded = static_cast<size_t>(UURowBytes(static_cast<int64_t>(rowBytes)));
        for (int32_t y = 0; y < image.fHeight; ++y) {
            const uint8_t* row = image.fPixels.data() + static_cast<size_t>(y) * rowBytes;
            data.insert(data.end(), row, row + rowBytes);
            data.insert(data.end(), padded - rowBytes, 0);
        }
    }
    unpackedSize = 0;
    if (!picture.fPacked) {
        return true;
    }
    if (data.size() > 0xFFFFFFFFu) {
        return Fail(picture.fWhere + "the picture is too large to be packed");
    }
    std::vector<uint8_t> packed(data.size() + data.size() / 16 + 64 + 3);
    size_t packedSize = 0;
    MMLZOCompressResult result =
        MMLZOCompress(data.data(), data.size(), packed.data(), packed.size(), &packedSize, nullptr, kPackLevel);
    if (result == kMMLZOOutputTooSmall) {
        packed.resize(packedSize);
        result = MMLZOCompress(data.data(), data.size(), packed.data(), packed.size(), &packedSize, nullptr, kPackLevel);
    }
    if (result != kMMLZOCompressed) {
        return Fail(picture.fWhere + "the picture could not be packed");
    }
    unpackedSize = static_cast<uint32_t>(data.size());
    packed.resize(packedSize);
    data.swap(packed);
    return true;
}

bool LoadImage(const Picture& picture, Image& image) {
    if (!ReadNetpbm(picture.fImagePath, image)) {
        return false;
    }
    if (picture.fMaskPath.empty()) {
        return true;
    }
    if (image.fBytesPerPixel != 4) {
        return Fail(picture.fWhere + "a mask belongs to a PPM image");
    }
    Image mask;
    if (!ReadNetpbm(picture.fMaskPath, mask)) {
        return false;
    }
    if (mask.fBytesPerPixel != 1 || mask.fWidth != image.fWidth || mask.fHeight != image.fHeight) {
        return Fail(picture.fWhere + "the mask must be a PGM image of the picture's size");
    }
    for (size_t i = 0; i < mask.fPixels.size(); ++i) {
        image.fPixels[4 * i + 3] = mask.fPixels[i];
    }
    return true;
}

bool Pack(const Manifest& manifest, const fs::path& output) {
    // Everything is read and made before the file is created, so that a bad
    // source leaves no file behind.
    const size_t n = manifest.fPictures.size();
    std::vector<MMPalette256> shared(manifest.fSharedPalettePaths.size());
    for (size_t k = 0; k < shared.size(); ++k) {
        if (!ReadPaletteFile(manifest.fSharedPalettePaths[k], shared[k])) {
            return false;
        }
    }
    if (shared.size() > 0xFFFF) {
        return Fail(output.string() + ": a file holds at most 65535 shared palettes");
    }
    std::vector<Image> images(n);
    std::vector<std::vector<uint8_t>> data(n);
    std::vector<uint32_t> unpacked(n);
    for (size_t i = 0; i < n; ++i) {
        if (!LoadImage(manifest.fPictures[i], images[i]) ||
            !MakeEntry(manifest.fPictures[i], images[i], data[i], unpacked[i])) {
            return false;
        }
    }

    MMPictureResourceFile file;
    if (!packtool::CreateOutput(file, output, n, manifest.fCommon)) {
        return false;
    }
    bool ok = file.SetSharedPaletteCount(static_cast<int32_t>(shared.size()));
    for (size_t k = 0; k < shared.size() && ok; ++k) {
        ok = file.SetSharedPalette(static_cast<int32_t>(k), shared[k]);
    }
    for (size_t i = 0; i < n && ok; ++i) {
        const Picture& picture = manifest.fPictures[i];
        const Image& image = images[i];
        const auto index = static_cast<int32_t>(i);
        ok = file.SetEightBit(index, image.fBytesPerPixel == 1) && file.SetTransferMode(index, picture.fMode) &&
             file.SetEncoded(index, picture.fEncoded) && file.SetPictureSize(index, image.fWidth, image.fHeight) &&
             file.SetUnpackedSize(index, unpacked[i]) &&
             file.SetPaletteKind(index, picture.fPaletteKind, picture.fSharedIndex) &&
             file.SetInfoBits0To2(index, picture.fInfo & 7) && file.SetInfoBits3To4(index, (picture.fInfo >> 3) & 3) &&
             file.SetInfoBit5(index, (picture.fInfo >> 5) & 1) && file.SetSubfileName(index, picture.fName.c_str()) &&
             file.SetSubfileValue(index, picture.fValue);
    }
    // The header now has its final size; the entries follow it.
    ok = ok && file.RewriteHeader();
    for (size_t i = 0; i < n && ok; ++i) {
        ok = packtool::WriteEntry(file, static_cast<int32_t>(i), {{data[i].data(), data[i].size()}}, output);
    }
    return packtool::FinishOutput(file, ok, manifest.fCommon, output);
}

} // namespace

int main(int argc, char** argv) {
    Manifest manifest;
    return packtool::RunTool(
        argc, argv, "picture-pack", [&](const fs::path& path) { return ReadManifest(path, manifest); },
        [&](const fs::path& output) { return Pack(manifest, output); });
}
