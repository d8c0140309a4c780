// JPEG and BMP import and export (platform/ImageCodec.h).
//
// Fixtures are made at test time in a temporary folder: BMP files by
// ImageMagick's convert (paletted 1, 4 and 8 bits, RLE8, 16-bit bit fields,
// 24 and 32 bits, OS/2 core headers) and JPEG files by cjpeg (baseline,
// progressive, grey) and convert (CMYK, density). Decoded pixels are compared
// with what the tools themselves read from the same file (`convert file txt:-`,
// `djpeg -pnm`). Forms the tools do not write (RLE4, top-down rows, plain
// 16-bit and 32-bit pixels, odd masks, short colour tables, damaged files) are
// built byte by byte here. Tests that need a tool are skipped when it is
// missing.

#include "platform/ImageCodec.h"

#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using plat::ImageCodecResult;
using plat::ImageInfo;
using plat::ImportCallbacks;
using plat::ImportOptions;
using plat::RowForm;
using Bytes = std::vector<uint8_t>;

// ---- tools and files --------------------------------------------------------

// Runs a shell command; its standard output, or false when it failed.
bool RunTool(const std::string& command, Bytes* output = nullptr) {
    // The added redirection attaches to the last command of a "cd ... && tool ..." list, so the
    // tool's warnings vanish while its standard output still comes through the pipe.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return false;
    Bytes out;
    uint8_t buffer[65536];
    // Reads until fread gives 0, so the pipe is drained before pclose waits for the shell. Closing
    // early could kill a tool that is still writing, and its status would then count as a failure.
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
    // pclose answers the shell's wait status, which is 0 only for a normal exit with code 0. For
    // commands joined by && a failing cd therefore counts as a failure too.
    const int status = ::pclose(pipe);
    // The output is handed over even when the command failed, so callers look at the return value
    // before they use the bytes.
    if (output != nullptr) *output = std::move(out);
    return status == 0;
}

// A file that cannot be opened gives an empty vector, not an error: the stream's first read
// already meets its end.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reports no failure itself. The stream is flushed and closed when it goes out of scope, so a tool
// started after the call finds the whole file.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Owns a fresh folder under /tmp for the length of one test. When the folder cannot be made, fPath
// stays empty and the destructor removes nothing.
class TempFolder {
public:
    TempFolder() {
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it chose.
        char pattern[] = "/tmp/image-codec-test-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) fPath = pattern;
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal there instead of throwing,
        // since an exception leaving a destructor would end the process.
        std::error_code ignored;
        if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
    }
    // Only joins the two names. The result need not exist, which lets tests name files that a tool
    // is about to write.
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    std::string fPath;
};

// ---- pictures ----------------------------------------------------------------

// Red, green, blue, top row first.
struct Picture {
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    // Three bytes a pixel with no padding between rows, so the size is 3 * width * height.
    // MaxDifference compares these arrays directly and relies on that.
    Bytes fRgb;
    // In a picture 13 wide, pixel (2, 1) starts at byte 3 * (1 * 13 + 2) = 45. The coordinates are
    // not checked, so they must lie inside the picture.
    const uint8_t* At(int32_t x, int32_t y) const { return &fRgb[3 * (size_t(y) * fWidth + x)]; }
};

// Exactly one newline may follow 255, since the pixel bytes start right after it. The picture's
// own layout is already that of a P6 file, so the bytes are appended unchanged.
Bytes PpmOf(const Picture& picture) {
    const std::string head = "P6\n" + std::to_string(picture.fWidth) + " " + std::to_string(picture.fHeight) + "\n255\n";
    Bytes bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), picture.fRgb.begin(), picture.fRgb.end());
    return bytes;
}

// A colourful picture with edges and gradients, the same on every run.
Picture Pattern(int32_t width, int32_t height) {
    // The cast comes first in the product, so the size is worked out in size_t and not in 32-bit
    // int.
    Picture picture{width, height, Bytes(size_t(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &picture.fRgb[3 * (size_t(y) * width + x)];
            // The remainder makes sharp edges where the ramp wraps: at x = 12, y = 6 the sum is
            // 228 + 42 = 270, which is stored as 14.
            p[0] = static_cast<uint8_t>((x * 19 + y * 7) % 256);
            p[1] = static_cast<uint8_t>((y * 37) % 256);
            // The left and right parts follow different formulas, which puts a vertical edge in
            // the picture. With width 13 the split is at 13 / 2 = 6. On the right the value falls
            // by 9 a row; from row 29 on it is below zero and the cast wraps it, so -6 becomes
            // 250.
            p[2] = static_cast<uint8_t>(x < width / 2 ? (x * y * 11) % 256 : 255 - y * 9);
        }
    return picture;
}

// Smooth gradients in three directions: a JPEG keeps them closely, so a
// decoded picture far from it shows channels in the wrong order or rows in
// the wrong place.
Picture Smooth(int32_t width, int32_t height) {
    // The three channels run in different directions on purpose: red grows to the right, green
    // falls downwards, blue grows along both. A swapped channel or a flipped picture then gives
    // large differences.
    Picture picture{width, height, Bytes(size_t(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &picture.fRgb[3 * (size_t(y) * width + x)];
            // The ranges stay inside a byte so that no value wraps and makes an edge. For 37 x 21,
            // red ends at 40 + 36 * 180 / 37 = 215, green at 220 - 20 * 180 / 21 = 49 and blue at
            // 60 + 76 * 120 / 79 = 175.
            p[0] = static_cast<uint8_t>(40 + x * 180 / width);
            p[1] = static_cast<uint8_t>(220 - y * 180 / height);
            p[2] = static_cast<uint8_t>(60 + (x + 2 * y) * 120 / (width + 2 * height));
        }
    return picture;
}

// Reads a binary PPM (P6) or PGM (P5), as djpeg writes them.
bool ParsePnm(const Bytes& bytes, Picture* picture) {
    // Only the first 64 bytes are turned into text, which is ample for the short header. The
    // stream extraction stops at the white space after the maximum value, so the pixel bytes
    // behind it do no harm.
    std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream in(text);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Only 8-bit files are taken: a maximum of 255 means one byte per value, which the size
    // calculation below depends on.
    if ((magic != "P6" && magic != "P5") || maximum != 255 || width <= 0 || height <= 0) return false;
    // tellg stands just behind "255", and one white-space byte separates it from the pixels. For
    // "P6 37 21 255" with single separators that is 12 + 1 = 13.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    const int channels = magic == "P6" ? 3 : 1;
    // The length must match exactly, so both cut output and trailing bytes are refused, and the
    // loop below cannot index past the end. A 37 x 21 colour file is 13 + 2331 = 2344 bytes long.
    if (bytes.size() != start + size_t(width) * height * channels) return false;
    picture->fWidth = width;
    picture->fHeight = height;
    picture->fRgb.resize(size_t(width) * height * 3);
    // A grey file has one value per pixel, which is repeated in all three channels, so grey and
    // colour results compare in the same form.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (int c = 0; c < 3; ++c) picture->fRgb[3 * i + c] = bytes[start + i * channels + (channels == 3 ? c : 0)];
    return true;
}

// Reads ImageMagick's pixel enumeration ("x,y: (r,g,b[,a])" or "(grey[,a])").
bool ParseTxt(const Bytes& bytes, Picture* picture) {
    // Fills the picture from the listing by the coordinates on each line, not by line order. On
    // false the picture may be partly filled and is not meant to be used.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    if (!std::getline(in, line)) return false;
    int width = 0, height = 0;
    // Only the width and height are taken from the header line; whatever follows them there is
    // ignored by sscanf.
    if (std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d", &width, &height) != 2) return false;
    picture->fWidth = width;
    picture->fHeight = height;
    picture->fRgb.assign(size_t(width) * height * 3, 0);
    size_t count = 0;
    while (std::getline(in, line)) {
        int x = 0, y = 0;
        int v[4] = {0, 0, 0, 0};
        // The number of converted fields tells the form, with x and y counted in: "(r,g,b,a)"
        // gives 6, "(r,g,b)" gives 5, "(grey,a)" gives 4 and "(grey)" gives 3. Fewer than 3 means
        // that the line holds no pixel.
        const int n = std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d,%d", &x, &y, &v[0], &v[1], &v[2], &v[3]);
        // The coordinates come from the text, so they are checked before they are used to index
        // the pixel array.
        if (n < 3 || x < 0 || y < 0 || x >= width || y >= height) return false;
        const bool grey = n <= 4; // one value, or one with alpha
        uint8_t* p = &picture->fRgb[3 * (size_t(y) * width + x)];
        // The values are narrowed to a byte, so the listing must be written with -depth 8. Deeper
        // values would lose their upper bits here.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(grey ? v[0] : v[c]);
        ++count;
    }
    // Counts lines, so a listing that broke off early is refused instead of leaving black pixels
    // that look like a decoding error.
    return count == size_t(width) * height;
}

// ---- decoding through the codec --------------------------------------------

struct Decoded {
    // Holds the import's return value when the decode helpers below are used. Tests that call an
    // importer themselves either store it here or check the return value directly.
    ImageCodecResult fResult = ImageCodecResult::kOk;
    bool fHeaderCalled = false;
    // The recorder clears the colour-table pointer in this copy; the table's bytes are in fTable
    // instead.
    ImageInfo fInfo;
    Bytes fTable;                 // copy of the colour table when given
    std::vector<Bytes> fRows;     // in delivery order
    std::vector<int32_t> fOrder;  // row indices in delivery order

    // The rows as a picture (indices looked up in the table).
    Picture ToPicture() const {
        // fHeight is taken as positive. The top-down test shows that the codec reports it so, with
        // the stored direction given separately in fTopDown.
        Picture picture{fInfo.fWidth, fInfo.fHeight, Bytes(size_t(fInfo.fWidth) * fInfo.fHeight * 3)};
        // The numeric value of the row form serves as the bytes per pixel, so the enumerators for
        // the direct forms must keep the values 3 and 4.
        const int32_t bytes = static_cast<int32_t>(fInfo.fRowForm);
        // Rows are placed by delivery position and not by fOrder, so a wrong order has to be
        // caught by ExpectRowsInOrder. Rows that were not delivered stay black.
        for (size_t y = 0; y < fRows.size() && y < size_t(fInfo.fHeight); ++y)
            for (int32_t x = 0; x < fInfo.fWidth; ++x) {
                // An index selects a four-byte table entry, so index 7 starts at byte 28. In the
                // direct forms the pixel itself holds the colour.
                const uint8_t* bgr = fInfo.fRowForm == RowForm::kIndex8 ? &fTable[4 * fRows[y][x]]
                                                                        : &fRows[y][size_t(x) * bytes];
                uint8_t* p = &picture.fRgb[3 * (y * fInfo.fWidth + x)];
                // Rows and table entries are stored blue first, while Picture is red first, so the
                // outer two channels change places.
                p[0] = bgr[2];
                p[1] = bgr[1];
                p[2] = bgr[0];
            }
        return picture;
    }
};

// The receiving side of an import: its static functions get the recorder back through the context
// pointer and copy what they are given into a Decoded. It owns neither the Decoded nor the input,
// and both the recorder and the Decoded must outlive the import call.
struct Recorder {
    explicit Recorder(Decoded* decoded, int32_t stopAtRow = -1, bool refuseHeader = false)
        : fDecoded(decoded), fStopAtRow(stopAtRow), fRefuseHeader(refuseHeader) {}

    Decoded* fDecoded;
    // Rows count from 0, so the default -1 matches no row and the import runs to its end.
    int32_t fStopAtRow = -1;  // the row callback answers false on this row
    bool fRefuseHeader = false;

    static bool Header(void* context, const ImageInfo& info) {
        auto* self = static_cast<Recorder*>(context);
        Decoded& d = *self->fDecoded;
        d.fHeaderCalled = true;
        d.fInfo = info;
        // Copies all 256 entries of four bytes, also for a file with fewer colours. The bytes are
        // copied because the Decoded is read after the import has returned.
        if (info.fColourTable != nullptr) d.fTable.assign(info.fColourTable, info.fColourTable + 1024);
        // Dropped so that no test can follow a pointer whose memory may be gone after the import.
        d.fInfo.fColourTable = nullptr;
        return !self->fRefuseHeader;
    }
    static bool Row(void* context, int32_t rowIndex, uint8_t* rowData) {
        auto* self = static_cast<Recorder*>(context);
        Decoded& d = *self->fDecoded;
        d.fOrder.push_back(rowIndex);
        // The row length comes from the info that Header stored, so the header callback has to run
        // before the first row. The copy is needed because the pointer is only used during the
        // call.
        d.fRows.emplace_back(rowData, rowData + d.fInfo.fRowBytes);
        // The row is recorded before the answer is given, so the row that stops the import is part
        // of the record: stopping at row 1 leaves rows 0 and 1.
        return rowIndex != self->fStopAtRow;
    }
    // The third member is the row destination. It is null here, so rows arrive through Row; the
    // tests with a Target use the other way. The result points to this recorder.
    ImportCallbacks Callbacks() { return ImportCallbacks{this, Header, nullptr, Row}; }
};

// DecodeBytes is meant for the memory kinds and DecodeFile for the file kinds. Each tests only for
// its JPEG kind and treats everything else as BMP.
enum class Source { kBmpMemory, kBmpFile, kJpegMemory, kJpegFile };

// The bytes are copied into a block of exactly their size, so that the
// sanitizer sees any read beyond them.
Decoded DecodeBytes(Source source, const Bytes& bytes, const ImportOptions& options = ImportOptions()) {
    Decoded decoded;
    Recorder recorder{&decoded};
    const Bytes exact(bytes.begin(), bytes.end());
    // data() of an empty vector may be null, and null data is a different case with its own
    // result, kBadArgument. Empty input is passed as a valid pointer with size 0, so that the
    // decoder's own length check is tested.
    const void* data = exact.empty() ? static_cast<const void*>("") : exact.data();
    decoded.fResult = source == Source::kJpegMemory
                          ? plat::ImportJpegMemory(data, exact.size(), recorder.Callbacks(), options)
                          : plat::ImportBmpMemory(data, exact.size(), recorder.Callbacks(), options);
    // The recorder and the input copy end here. The result stays usable because Recorder copied
    // the rows and the table.
    return decoded;
}

Decoded DecodeFile(Source source, const std::string& path, const ImportOptions& options = ImportOptions()) {
    Decoded decoded;
    Recorder recorder{&decoded};
    decoded.fResult = source == Source::kJpegFile ? plat::ImportJpegFile(path.c_str(), recorder.Callbacks(), options)
                                                  : plat::ImportBmpFile(path.c_str(), recorder.Callbacks(), options);
    return decoded;
}

// Largest difference of any channel; -1 when the sizes differ.
int MaxDifference(const Picture& a, const Picture& b) {
    // The sizes are compared first, so the loop can use one index for both arrays. Callers must
    // rule out -1 themselves, since it would pass a plain upper limit.
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight || a.fRgb.size() != b.fRgb.size()) return -1;
    int most = 0;
    for (size_t i = 0; i < a.fRgb.size(); ++i) most = std::max(most, std::abs(int(a.fRgb[i]) - int(b.fRgb[i])));
    return most;
}

// Rows are expected top row first, numbered from 0 without gaps, however the file stores them. A
// failed ASSERT leaves only this function; the calling test goes on.
void ExpectRowsInOrder(const Decoded& decoded) {
    ASSERT_EQ(decoded.fOrder.size(), size_t(decoded.fInfo.fHeight));
    for (size_t i = 0; i < decoded.fOrder.size(); ++i) EXPECT_EQ(decoded.fOrder[i], int32_t(i));
}

// ---- BMP files built byte by byte ---------------------------------------------

void Put16(Bytes& b, uint32_t v) {
    // BMP fields are little-endian: 0x1234 is stored as 0x34, 0x12. Bits above the lowest 16 are
    // dropped, which Put32 and the callers with wider values count on.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    // Low half first, so 0x12345678 comes out as 78 56 34 12.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Builds BMP bytes from fields that are written as they stand. Nothing is checked or corrected, so
// a test can describe an inconsistent file as easily as a sound one. The defaults give a 1 x 1
// uncompressed 24-bit picture, to which a test adds its bits.
struct BmpFixture {
    // 12 selects the OS/2 core header, 40 the usual info header, and a larger value a header that
    // carries the masks inside it.
    uint32_t fHeaderSize = 40;
    int32_t fWidth = 1;
    // A negative height marks rows stored top row first; a positive one means the bottom row comes
    // first.
    int32_t fHeight = 1;
    uint16_t fBitCount = 24;
    uint32_t fCompression = 0;
    // 0 stands for the full table of the bit depth, such as 16 entries for 4 bits. A shorter
    // fTable should normally come with its count here.
    uint32_t fColoursUsed = 0;
    int32_t fPelsX = 0;
    int32_t fPelsY = 0;
    std::vector<uint32_t> fMasks; // after a 40-byte header, inside a larger one
    Bytes fTable;                 // colour-table bytes as stored
    // Rows as stored. The test itself adds the padding that brings each uncompressed row to a
    // multiple of four bytes.
    Bytes fBits;

    // Info header, masks and colour table: the packed DIB without its bits.
    Bytes InfoBlock() const {
        Bytes b;
        Put32(b, fHeaderSize);
        if (fHeaderSize == 12) {
            // The core header has 16-bit sizes and ends after the bit count, so compression,
            // density and the colour count cannot be expressed in it and are left out.
            Put16(b, uint32_t(fWidth));
            Put16(b, uint32_t(fHeight));
            Put16(b, 1);
            Put16(b, fBitCount);
        } else {
            Put32(b, uint32_t(fWidth));
            // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF
            // FF, which is how a top-down file is marked.
            Put32(b, uint32_t(fHeight));
            Put16(b, 1);
            Put16(b, fBitCount);
            Put32(b, fCompression);
            Put32(b, uint32_t(fBits.size()));
            Put32(b, uint32_t(fPelsX));
            Put32(b, uint32_t(fPelsY));
            Put32(b, fColoursUsed);
            Put32(b, 0);
            // In a larger header the masks occupy bytes 40 to 55 and belong to the header; missing
            // ones are written as 0. The resize then fills the rest with zeros and works because b
            // holds nothing but the header so far.
            if (fHeaderSize > 40) {
                for (size_t i = 0; i < 4; ++i) Put32(b, i < fMasks.size() ? fMasks[i] : 0);
                b.resize(fHeaderSize, 0);
            } else {
                // With a 40-byte header the masks are separate and lie between header and colour
                // table, which is file offset 54 onwards.
                for (uint32_t mask : fMasks) Put32(b, mask);
            }
        }
        b.insert(b.end(), fTable.begin(), fTable.end());
        return b;
    }
    // A packed DIB is the file without its 14-byte file header. It therefore has no stored offset
    // to the bits, and a reader must work it out from the header.
    Bytes PackedDib() const {
        Bytes b = InfoBlock();
        b.insert(b.end(), fBits.begin(), fBits.end());
        return b;
    }
    Bytes File() const {
        const Bytes info = InfoBlock();
        Bytes b{'B', 'M'};
        // The 14-byte file header: the total size, a reserved field and the offset of the bits.
        // With a 40-byte header and a full 16-entry table the offset is 14 + 40 + 64 = 118. The
        // damage tests overwrite this offset at byte 10.
        Put32(b, uint32_t(14 + info.size() + fBits.size()));
        Put32(b, 0);
        Put32(b, uint32_t(14 + info.size()));
        b.insert(b.end(), info.begin(), info.end());
        b.insert(b.end(), fBits.begin(), fBits.end());
        return b;
    }
};

// A colour table of n entries: entry i = blue i * 10, green i * 20, red 255 - i.
Bytes GreyishTable(int n, int entryBytes = 4) {
    // Entries are kept apart by their red value even where the products wrap: entry 13 has green
    // 260, stored as 4. Three-byte entries suit the core header.
    Bytes t;
    for (int i = 0; i < n; ++i) {
        t.push_back(uint8_t(i * 10));
        t.push_back(uint8_t(i * 20));
        t.push_back(uint8_t(255 - i));
        if (entryBytes == 4) t.push_back(0x77); // the fourth byte is not passed on
    }
    return t;
}

// ---- BMP: files written by ImageMagick -----------------------------------------

struct ConvertCase {
    // Becomes the suffix of the test's name, for which GoogleTest allows letters, digits and
    // underscores, and it must be unique in the suite.
    const char* fName;
    const char* fArguments; // between the source and the output
    // The prefix before the colon chooses the BMP variant that convert writes. The test takes the
    // part after the colon as the file name.
    const char* fOutput;    // format prefix and file name
    int32_t fBitCount;      // what the file must hold, to be sure the case tests its form
    int fTolerance;         // 16-bit fields are widened to 8 bits in different ways
};

class BmpReaderConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(BmpReaderConvertTest, DecodesAsImageMagickReadsIt) {
    NEED_MACHINE(testsupport::MissingProgram("convert"));
    const ConvertCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.fPath.empty());
    // 13 pixels make the row padding matter in these depths: 39 bytes become 40 at 24 bits, 13
    // become 16 at 8 bits, and 7 become 8 at 4 bits. A reader with the wrong row step would shear
    // the picture.
    WriteFile(folder / "source.ppm", PpmOf(Pattern(13, 7)));
    ASSERT_TRUE(RunTool("cd '" + folder.fPath + "' && convert source.ppm " + c.fArguments + " " + c.fOutput));
    const std::string output = c.fOutput;
    const std::string path = folder / output.substr(output.find(':') + 1);

    Bytes txt;
    // The expected pixels come from the written file and not from the source picture, because
    // reducing colours or bit depth has already changed them.
    ASSERT_TRUE(RunTool("convert '" + path + "' -depth 8 txt:-", &txt));
    Picture expected;
    ASSERT_TRUE(ParseTxt(txt, &expected));

    const Decoded fromFile = DecodeFile(Source::kBmpFile, path);
    ASSERT_EQ(fromFile.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(fromFile.fInfo.fBitsPerPixel, c.fBitCount);
    EXPECT_EQ(fromFile.fInfo.fWidth, 13);
    EXPECT_EQ(fromFile.fInfo.fHeight, 7);
    ExpectRowsInOrder(fromFile);
    const Picture decoded = fromFile.ToPicture();
    EXPECT_LE(MaxDifference(decoded, expected), c.fTolerance);
    // MaxDifference answers -1 for different sizes, which would slip through the upper limit
    // above.
    EXPECT_GE(MaxDifference(decoded, expected), 0);

    if (c.fBitCount <= 8) {
        EXPECT_EQ(fromFile.fInfo.fRowForm, RowForm::kIndex8);
        // One index byte a pixel without padding, also when the file packs eight or two pixels
        // into a byte.
        EXPECT_EQ(fromFile.fInfo.fRowBytes, 13);
        EXPECT_GT(fromFile.fInfo.fColoursInFile, 0);
        // Expanded through the colour table: the same picture.
        ImportOptions expand;
        expand.fExpandColourTable = true;
        const Decoded expanded = DecodeFile(Source::kBmpFile, path, expand);
        ASSERT_EQ(expanded.fResult, ImageCodecResult::kOk);
        EXPECT_EQ(expanded.fInfo.fRowForm, RowForm::kBgrx32);
        // Looking up the colours in the codec and looking them up in ToPicture must agree exactly,
        // so no tolerance is allowed here.
        EXPECT_EQ(MaxDifference(expanded.ToPicture(), decoded), 0);
    } else {
        // The engine's form: four bytes, the fourth 0.
        EXPECT_EQ(fromFile.fInfo.fRowForm, RowForm::kBgrx32);
        EXPECT_EQ(fromFile.fInfo.fRowBytes, 13 * 4);
        for (const Bytes& row : fromFile.fRows)
            for (size_t x = 0; x < 13; ++x) EXPECT_EQ(row[4 * x + 3], 0);
        ImportOptions three;
        // The three-byte form must differ from the default only by the missing fourth byte.
        three.fDirectForm = ImportOptions::Direct::kBgr24;
        const Decoded bgr = DecodeFile(Source::kBmpFile, path, three);
        ASSERT_EQ(bgr.fResult, ImageCodecResult::kOk);
        EXPECT_EQ(bgr.fInfo.fRowForm, RowForm::kBgr24);
        EXPECT_EQ(MaxDifference(bgr.ToPicture(), decoded), 0);
    }

    // The same file from memory; and its packed-DIB form where the bits
    // follow the colour table directly.
    const Bytes bytes = ReadFile(path);
    const Decoded fromMemory = DecodeBytes(Source::kBmpMemory, bytes);
    ASSERT_EQ(fromMemory.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(MaxDifference(fromMemory.ToPicture(), decoded), 0);

    // Skips the 14-byte file header. The file was decoded successfully above, so it is known to be
    // longer than that.
    const Bytes dib(bytes.begin() + 14, bytes.end());
    plat::PackedDibLayout layout;
    ASSERT_EQ(plat::MeasurePackedDib(dib.data(), dib.size(), &layout), ImageCodecResult::kOk);
    // The offset of the bits, little-endian at byte 10. The highest byte is cast before its shift
    // because it would otherwise be shifted as a signed int and could reach the sign bit.
    const uint32_t bitsOffset = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | uint32_t(bytes[13]) << 24;
    // The layout counts from the DIB, the file's offset from the file header, hence the 14. If the
    // file has a gap before its bits, the packed form would be read from the wrong place, so the
    // comparison is left out.
    if (layout.fBitsOffset == bitsOffset - 14) {
        Decoded packed;
        Recorder recorder{&packed};
        packed.fResult = plat::ImportBmpPackedDib(dib.data(), dib.size(), recorder.Callbacks());
        ASSERT_EQ(packed.fResult, ImageCodecResult::kOk);
        EXPECT_EQ(MaxDifference(packed.ToPicture(), decoded), 0);
    }
}

// The tolerance is 0 except for the three 16-bit forms. The last lambda turns fName into the
// test's name, so a failure shows which form broke.
INSTANTIATE_TEST_SUITE_P(
    Forms, BmpReaderConvertTest,
    ::testing::Values(ConvertCase{"Paletted1", "-type bilevel", "BMP3:p1.bmp", 1, 0},
                      ConvertCase{"Paletted4", "-colors 16 -type palette", "BMP3:p4.bmp", 4, 0},
                      ConvertCase{"Paletted8", "-colors 200 -type palette -compress none", "BMP3:p8.bmp", 8, 0},
                      ConvertCase{"Rle8", "-colors 200 -type palette -compress RLE", "BMP3:r8.bmp", 8, 0},
                      ConvertCase{"Rgb565", "-define bmp:subtype=RGB565", "BMP:s565.bmp", 16, 3},
                      ConvertCase{"Rgb555", "-define bmp:subtype=RGB555", "BMP:s555.bmp", 16, 1},
                      ConvertCase{"Argb1555", "-alpha on -define bmp:subtype=ARGB1555", "BMP:s1555.bmp", 16, 1},
                      ConvertCase{"Rgb24", "", "BMP3:t24.bmp", 24, 0},
                      ConvertCase{"Argb32", "-alpha on", "BMP:t32.bmp", 32, 0},
                      ConvertCase{"Core4", "-colors 16", "BMP2:c4.bmp", 4, 0},
                      ConvertCase{"Core24", "", "BMP2:c24.bmp", 24, 0}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.fName); });

TEST(BmpReaderTest, ConvertRle8FileIsCompressed) {
    // Guards the fixture above: convert must really write RLE8 for the RLE case.
    NEED_MACHINE(testsupport::MissingProgram("convert"));
    TempFolder folder;
    WriteFile(folder / "source.ppm", PpmOf(Pattern(13, 7)));
    ASSERT_TRUE(RunTool("cd '" + folder.fPath + "' && convert source.ppm -colors 200 -type palette -compress RLE BMP3:r8.bmp"));
    const Bytes bytes = ReadFile(folder / "r8.bmp");
    // The compression field starts at byte 14 + 16 = 30 and takes four bytes, so the file must
    // reach beyond byte 33 for it to be there.
    ASSERT_GT(bytes.size(), 34u);
    EXPECT_EQ(bytes[30], 1); // BI_RLE8
}

// ---- BMP: forms built by hand ---------------------------------------------------

TEST(BmpReaderTest, Rle4RunsAbsoluteRunsDeltasAndClipping) {
    BmpFixture bmp;
    bmp.fWidth = 6;
    bmp.fHeight = 3;
    bmp.fBitCount = 4;
    bmp.fCompression = 2;
    bmp.fTable = GreyishTable(16);
    bmp.fBits = {
        0x05, 0x12, 0x00, 0x00,             // bottom row: 1 2 1 2 1, end of line
        0x00, 0x03, 0x34, 0x50,             // absolute: 3 4 5 (two bytes, already even)
        0x04, 0x77, 0x00, 0x00,             // a run of four 7s, one beyond the width; end of line
        0x00, 0x02, 0x02, 0x00,             // delta: two to the right
        0x02, 0x9A, 0x00, 0x01,             // 9 10; end of bitmap
    };
    const Decoded decoded = DecodeBytes(Source::kBmpMemory, bmp.File());
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    ASSERT_EQ(decoded.fInfo.fRowForm, RowForm::kIndex8);
    // The stream starts with the bottom row, while the rows are delivered from the top, so the
    // list is in reverse stream order. Pixels that no code writes are 0: columns 0 and 1 of the
    // top row are jumped over by the delta, and columns 4 and 5 come after the end of the bitmap.
    const std::vector<Bytes> expected = {{0, 0, 9, 10, 0, 0}, {3, 4, 5, 7, 7, 7}, {1, 2, 1, 2, 1, 0}};
    EXPECT_EQ(decoded.fRows, expected);
    // The table as given, the fourth byte 0.
    ASSERT_EQ(decoded.fTable.size(), 1024u);
    // Entry 3 of GreyishTable: 3 * 10, 3 * 20 and 255 - 3. The 0x77 stored as its fourth byte must
    // come out as 0.
    EXPECT_EQ(decoded.fTable[4 * 3 + 0], 30);
    EXPECT_EQ(decoded.fTable[4 * 3 + 1], 60);
    EXPECT_EQ(decoded.fTable[4 * 3 + 2], 252);
    EXPECT_EQ(decoded.fTable[4 * 3 + 3], 0);
    EXPECT_EQ(decoded.fTable[4 * 16 + 2], 0); // beyond the file's 16 entries
    // The header leaves the colour count at 0, so the 16 is derived from the depth of 4 bits.
    EXPECT_EQ(decoded.fInfo.fColoursInFile, 16);
}

TEST(BmpReaderTest, Rle8DeltasAbsoluteRunsAndClipping) {
    BmpFixture bmp;
    bmp.fWidth = 4;
    bmp.fHeight = 4;
    bmp.fBitCount = 8;
    bmp.fCompression = 1;
    bmp.fTable = GreyishTable(10);
    // Without this count the header would claim 256 entries for 8 bits.
    bmp.fColoursUsed = 10;
    bmp.fBits = {
        0x03, 0x05, 0x00, 0x00,             // bottom row: 5 5 5, end of line
        0x00, 0x02, 0x01, 0x01,             // delta (1, 1): column 1 of row 2
        0x02, 0x08,                         // 8 8
        0x00, 0x03, 0x01, 0x02, 0x03, 0x00, // absolute 1 2 3 (padded): only 1 fits
        0x00, 0x00,                         // end of line
        0x00, 0x02, 0x00, 0x09,             // a delta far beyond the picture ends it
    };
    const Decoded decoded = DecodeBytes(Source::kBmpMemory, bmp.File());
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    // From the bottom: 5 5 5, then a row the delta jumps over, then 8 8 in columns 1 and 2 with
    // the 1 in column 3, then an empty top row. The stream has no end-of-bitmap code; leaving the
    // picture by a delta is enough to finish with kOk.
    const std::vector<Bytes> expected = {{0, 0, 0, 0}, {0, 8, 8, 1}, {0, 0, 0, 0}, {5, 5, 5, 0}};
    EXPECT_EQ(decoded.fRows, expected);
    EXPECT_EQ(decoded.fInfo.fColoursInFile, 10);
}

TEST(BmpReaderTest, TopDownRowsComeOutLikeBottomUpOnes) {
    BmpFixture bottomUp;
    bottomUp.fWidth = 3;
    bottomUp.fHeight = 2;
    // Three pixels of three bytes make 9, padded to 12. The values differ in each byte, so a row
    // or channel out of place shows at once.
    bottomUp.fBits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,         // bottom row (stored first), padded
                      11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}; // top row
    // Only the sign of the height and the order of the stored rows change, so both files describe
    // the same picture.
    BmpFixture topDown = bottomUp;
    topDown.fHeight = -2;
    topDown.fBits = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    const Decoded up = DecodeBytes(Source::kBmpMemory, bottomUp.File());
    const Decoded down = DecodeBytes(Source::kBmpMemory, topDown.File());
    ASSERT_EQ(up.fResult, ImageCodecResult::kOk);
    ASSERT_EQ(down.fResult, ImageCodecResult::kOk);
    EXPECT_FALSE(up.fInfo.fTopDown);
    EXPECT_TRUE(down.fInfo.fTopDown);
    // The sign is not passed on: the height is reported as 2, and only fTopDown tells how the file
    // was stored.
    EXPECT_EQ(down.fInfo.fHeight, 2);
    const std::vector<Bytes> expected = {{11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19, 0},
                                         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}};
    EXPECT_EQ(up.fRows, expected);
    EXPECT_EQ(down.fRows, expected);
}

TEST(BmpReaderTest, ImageMagickReadsHandMadeTopDownFileTheSameWay) {
    // Our byte builder against an independent reader.
    NEED_MACHINE(testsupport::MissingProgram("convert"));
    TempFolder folder;
    BmpFixture bmp;
    bmp.fWidth = 5;
    bmp.fHeight = -3;
    // Each row has 15 colour bytes and one byte of padding, making 16. The largest sum is 160 +
    // 154 = 314, which wraps to 58; any value will do, as both readers get the same file.
    for (int i = 0; i < 3; ++i) {
        for (int x = 0; x < 15; ++x) bmp.fBits.push_back(uint8_t(i * 80 + x * 11));
        bmp.fBits.push_back(0);
    }
    WriteFile(folder / "top-down.bmp", bmp.File());
    Bytes txt;
    ASSERT_TRUE(RunTool("convert '" + (folder / "top-down.bmp") + "' -depth 8 txt:-", &txt));
    Picture expected;
    ASSERT_TRUE(ParseTxt(txt, &expected));
    const Decoded decoded = DecodeFile(Source::kBmpFile, folder / "top-down.bmp");
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(MaxDifference(decoded.ToPicture(), expected), 0);
}

// One pixel and the colour it must decode to. For 16-bit cases only the lower half of fPixel is
// used. An alpha field, where there is one, does not appear in the expected values.
struct DirectCase {
    const char* fName;
    uint16_t fBitCount;
    uint32_t fCompression;
    std::vector<uint32_t> fMasks;
    uint32_t fPixel;
    uint8_t fBlue, fGreen, fRed;
};

class BmpReaderDirectTest : public ::testing::TestWithParam<DirectCase> {};

TEST_P(BmpReaderDirectTest, WidensEachFieldToEightBits) {
    const DirectCase& c = GetParam();
    // Runs each case with the masks behind a 40-byte header and again with the masks inside a
    // 124-byte one, because the reader finds them in different ways.
    for (const uint32_t headerSize : {40u, 124u}) {
        if (headerSize == 124 && c.fCompression == 6) continue; // alpha bit fields with a 40-byte header only
        BmpFixture bmp;
        bmp.fHeaderSize = headerSize;
        bmp.fWidth = 1;
        bmp.fBitCount = c.fBitCount;
        bmp.fCompression = c.fCompression;
        bmp.fMasks = c.fMasks;
        // A 16-bit pixel fills two bytes of a row that must be four long. Writing it as a 32-bit
        // number with an empty upper half adds the padding in the same step.
        if (c.fBitCount == 16)
            Put32(bmp.fBits, c.fPixel & 0xFFFF);
        else
            Put32(bmp.fBits, c.fPixel);
        const Decoded decoded = DecodeBytes(Source::kBmpMemory, bmp.File());
        ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk) << headerSize;
        ASSERT_EQ(decoded.fRows.size(), 1u);
        const Bytes expected = {c.fBlue, c.fGreen, c.fRed, 0};
        EXPECT_EQ(decoded.fRows[0], expected) << headerSize;
    }
}

// Fields of other widths are scaled to the full range of a byte. In Plain16IsRgb555 the pixel is
// 0x061F: red 1 of 31 becomes 8, green 16 becomes 132 and blue 31 becomes 255. In Fields444 the
// digits F, 8 and 1 become 255, 136 and 17. In Fields101010 green 512 of 1023 becomes 128, and
// blue 1 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, BmpReaderDirectTest,
    ::testing::Values(
        DirectCase{"Plain16IsRgb555", 16, 0, {}, 0x0400 | 0x0010 << 5 | 0x1F, 255, 132, 8},
        DirectCase{"Plain16White", 16, 0, {}, 0x7FFF, 255, 255, 255},
        DirectCase{"Plain32IgnoresFourthByte", 32, 0, {}, 0x80102030, 0x30, 0x20, 0x10},
        DirectCase{"Fields565", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 255, 255, 255},
        DirectCase{"Fields444", 16, 3, {0x0F00, 0x00F0, 0x000F}, 0x0F81, 17, 136, 255},
        DirectCase{"Fields101010", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF80001, 0, 128, 255},
        DirectCase{"FieldsSwapped", 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00112233, 0x11, 0x22, 0x33},
        DirectCase{"AlphaFields", 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0x7F010203, 3, 2, 1}),
    [](const ::testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.fName); });

TEST(BmpReaderTest, ShortColourTablesLeaveTheRestBlack) {
    // biClrUsed 3: indices 3 and up look up black entries.
    BmpFixture used;
    used.fWidth = 4;
    used.fBitCount = 8;
    used.fColoursUsed = 3;
    used.fTable = GreyishTable(3);
    used.fBits = {0, 2, 5, 255};
    Decoded decoded = DecodeBytes(Source::kBmpMemory, used.File());
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fColoursInFile, 3);
    // Indices beyond the table are passed on unchanged; it is the table that is filled up with
    // black, so a lookup stays inside its 1024 bytes.
    EXPECT_EQ(decoded.fRows[0], (Bytes{0, 2, 5, 255}));
    for (int i = 3; i < 256; ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(decoded.fTable[4 * i + c], 0) << i;
    ImportOptions expand;
    expand.fExpandColourTable = true;
    decoded = DecodeBytes(Source::kBmpMemory, used.File(), expand);
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    // Index 0 gives blue 0, green 0, red 255, and index 2 gives 20, 40, 253. Indices 5 and 255
    // have no entry in the file and come out black.
    EXPECT_EQ(decoded.fRows[0], (Bytes{0, 0, 255, 0, 20, 40, 253, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A 4-bit file that claims 16 entries but whose bits start after two.
    BmpFixture cut;
    cut.fWidth = 2;
    cut.fBitCount = 4;
    cut.fTable = GreyishTable(2);
    // The high half of a byte is the left pixel, so 0x1F holds index 1 and then index 15. The
    // table has room for two entries only, as the bits start at 14 + 40 + 8 = 62.
    cut.fBits = {0x1F, 0, 0, 0};
    decoded = DecodeBytes(Source::kBmpMemory, cut.File());
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fColoursInFile, 2);
    EXPECT_EQ(decoded.fRows[0], (Bytes{1, 15}));
    EXPECT_EQ(decoded.fTable[4 * 1 + 1], 20);
    EXPECT_EQ(decoded.fTable[4 * 15 + 1], 0);
}

TEST(BmpReaderTest, DensityInPixelsPerMetre) {
    BmpFixture bmp;
    // The two directions differ so that exchanged axes would be noticed. 300 dots per inch are 300
    // / 0.0254 = 11811 per metre; the codec is expected to hand on the stored numbers without
    // converting them.
    bmp.fPelsX = 11811; // 300 per inch
    bmp.fPelsY = 5906;
    bmp.fBits = {1, 2, 3, 0};
    const Decoded decoded = DecodeBytes(Source::kBmpMemory, bmp.File());
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fDensityUnit, plat::DensityUnit::kPerMetre);
    EXPECT_EQ(decoded.fInfo.fDensityX, 11811);
    EXPECT_EQ(decoded.fInfo.fDensityY, 5906);
}

TEST(BmpReaderTest, PackedDibBitsFollowMasksAndTheColoursUsed) {
    // A 4-bit DIB using two colours: the bits start 40 + 2 x 4 bytes in.
    BmpFixture four;
    four.fWidth = 3;
    four.fHeight = 2;
    four.fBitCount = 4;
    four.fColoursUsed = 2;
    four.fTable = GreyishTable(2);
    // Three 4-bit pixels take two bytes, padded to four. The bottom row 0x10 0x10 reads 1 0 1 and
    // the top row 0x01 0x00 reads 0 1 0; the last half byte of each is unused.
    four.fBits = {0x10, 0x10, 0, 0, 0x01, 0x00, 0, 0};
    const Bytes dib = four.PackedDib();
    plat::PackedDibLayout layout;
    ASSERT_EQ(plat::MeasurePackedDib(dib.data(), dib.size(), &layout), ImageCodecResult::kOk);
    EXPECT_EQ(layout.fHeaderBytes, 40u);
    EXPECT_EQ(layout.fColourTableBytes, 8u);
    EXPECT_EQ(layout.fBitsOffset, 48u);
    EXPECT_EQ(layout.fBitsBytes, 8u);
    EXPECT_EQ(layout.fTotalBytes, dib.size());
    Decoded decoded;
    Recorder recorder{&decoded};
    ASSERT_EQ(plat::ImportBmpPackedDib(dib.data(), dib.size(), recorder.Callbacks()), ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fRows, (std::vector<Bytes>{{0, 1, 0}, {1, 0, 1}}));

    // Header and bits apart (the library's memory form).
    const Bytes header = four.InfoBlock();
    Decoded apart;
    Recorder apartRecorder{&apart};
    // Here the caller says where the bits are, so the offset calculation plays no part. Equal rows
    // show that the two ways in agree.
    ASSERT_EQ(plat::ImportBmpDib(header.data(), header.size(), four.fBits.data(), four.fBits.size(),
                                 apartRecorder.Callbacks()),
              ImageCodecResult::kOk);
    EXPECT_EQ(apart.fRows, decoded.fRows);

    // A 16-bit DIB with bit fields after a 40-byte header: 12 bytes of masks.
    BmpFixture fields;
    fields.fBitCount = 16;
    fields.fCompression = 3;
    fields.fMasks = {0xF800, 0x07E0, 0x001F};
    // The 16-bit value 0x001F in little-endian order: all five bits of the blue mask set, then two
    // bytes of padding.
    fields.fBits = {0x1F, 0x00, 0, 0};
    const Bytes fieldsDib = fields.PackedDib();
    ASSERT_EQ(plat::MeasurePackedDib(fieldsDib.data(), fieldsDib.size(), &layout), ImageCodecResult::kOk);
    // 40 bytes of header and 12 of masks, with no colour table behind them.
    EXPECT_EQ(layout.fBitsOffset, 52u);
    Decoded blue;
    Recorder blueRecorder{&blue};
    ASSERT_EQ(plat::ImportBmpPackedDib(fieldsDib.data(), fieldsDib.size(), blueRecorder.Callbacks()),
              ImageCodecResult::kOk);
    EXPECT_EQ(blue.fRows[0], (Bytes{255, 0, 0, 0}));

    // A DIB cut inside its bits.
    const Bytes cut(dib.begin(), dib.end() - 3);
    Decoded none;
    Recorder noneRecorder{&none};
    // Cutting three bytes leaves the last row with one byte of the two that its pixels need.
    // Cutting two would remove only padding, which the reader accepts in a last row.
    EXPECT_EQ(plat::ImportBmpPackedDib(cut.data(), cut.size(), noneRecorder.Callbacks()), ImageCodecResult::kBadData);
    EXPECT_FALSE(none.fHeaderCalled);
}

TEST(BmpReaderTest, CallbacksStopAndRowDestinations) {
    BmpFixture bmp;
    bmp.fWidth = 2;
    bmp.fHeight = 3;
    bmp.fBitCount = 8;
    bmp.fTable = GreyishTable(4);
    bmp.fColoursUsed = 4;
    // Each row is two indices and two bytes of padding, bottom row first, so the top row consists
    // of 3s.
    bmp.fBits = {1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0};
    const Bytes file = bmp.File();

    Decoded refused;
    Recorder refuse{&refused, -1, true};
    EXPECT_EQ(plat::ImportBmpMemory(file.data(), file.size(), refuse.Callbacks()), ImageCodecResult::kStoppedByCaller);
    // Refusing happens in the header callback itself, so it was called, but no row may follow.
    EXPECT_TRUE(refused.fHeaderCalled);
    EXPECT_TRUE(refused.fRows.empty());

    Decoded stopped;
    Recorder stop{&stopped, 1};
    EXPECT_EQ(plat::ImportBmpMemory(file.data(), file.size(), stop.Callbacks()), ImageCodecResult::kStoppedByCaller);
    // Row 1 was delivered and then answered with false; row 2 must not arrive after that.
    EXPECT_EQ(stopped.fOrder, (std::vector<int32_t>{0, 1}));

    // Rows decoded straight into the caller's memory, bottom row first in
    // that memory as the engine keeps photos; no row callback.
    struct Target {
        // Filled with 0xEE, a value the picture does not contain, so a byte that was not written
        // would show in the comparison.
        Bytes fPixels = Bytes(2 * 3, 0xEE);
        int32_t fStopAt = -1;
        static uint8_t* Destination(void* context, int32_t rowIndex) {
            auto* self = static_cast<Target*>(context);
            // A null destination is the way to stop an import that has no row callback.
            if (rowIndex == self->fStopAt) return nullptr;
            // Turns the picture over: row 0, the top one, goes to bytes 4 and 5, and row 2 to
            // bytes 0 and 1.
            return &self->fPixels[size_t(2 - rowIndex) * 2];
        }
        // The destinations leave room for exactly two bytes a row, so any other row length is
        // refused before something is written.
        static bool Header(void*, const ImageInfo& info) { return info.fRowBytes == 2; }
    } target;
    // With a destination function the row callback may be left out; the decoded bytes are already
    // where the caller wants them.
    ImportCallbacks callbacks{&target, Target::Header, Target::Destination, nullptr};
    ASSERT_EQ(plat::ImportBmpMemory(file.data(), file.size(), callbacks), ImageCodecResult::kOk);
    EXPECT_EQ(target.fPixels, (Bytes{1, 1, 2, 2, 3, 3}));
    // The callbacks hold a pointer to target, so the changed stop row takes effect without
    // building them again.
    target.fStopAt = 2;
    EXPECT_EQ(plat::ImportBmpMemory(file.data(), file.size(), callbacks), ImageCodecResult::kStoppedByCaller);

    // Missing callbacks are the caller's mistake.
    EXPECT_EQ(plat::ImportBmpMemory(file.data(), file.size(), ImportCallbacks{}), ImageCodecResult::kBadArgument);
    EXPECT_EQ(plat::ImportBmpFile("/nonexistent/folder/x.bmp", stop.Callbacks()), ImageCodecResult::kOpenFailed);
}

// ---- BMP: damaged files --------------------------------------------------------

void Set32(Bytes& b, size_t at, uint32_t v) {
    // Overwrites four bytes in place, little-endian, and does not extend the vector, so at + 3
    // must lie inside it. Set16 below works in the same way.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The base for most damage cases. Its bits start at 14 + 40 + 16 = 70 and the file is 82 bytes
// long. Rows of four indices need no padding and the 12 bits bytes fill three rows exactly, so one
// more row or column already asks for bytes that are not there.
BmpFixture Paletted8() {
    BmpFixture bmp;
    bmp.fWidth = 4;
    bmp.fHeight = 3;
    bmp.fBitCount = 8;
    bmp.fColoursUsed = 4;
    bmp.fTable = GreyishTable(4);
    bmp.fBits = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    return bmp;
}

BmpFixture Rle8() {
    BmpFixture bmp = Paletted8();
    bmp.fCompression = 1;
    // A run of four 1s, end of line, the absolute run 1 2 3 0, end of line, a run of two 3s, end
    // of bitmap. The RLE damage cases count their positions from the end of these 16 bytes, so a
    // change here shifts what they hit.
    bmp.fBits = {4, 1, 0, 0, 0, 4, 1, 2, 3, 0, 0, 0, 2, 3, 0, 1};
    return bmp;
}

BmpFixture Fields32() {
    BmpFixture bmp;
    bmp.fWidth = 2;
    bmp.fBitCount = 32;
    bmp.fCompression = 3;
    // With a 40-byte header the masks stand at file offsets 54, 58 and 62 and the bits begin at
    // 66. The damage cases write to these offsets.
    bmp.fMasks = {0xFF0000, 0xFF00, 0xFF};
    bmp.fBits = {1, 2, 3, 4, 5, 6, 7, 8};
    return bmp;
}

struct DamageCase {
    // Not only a label: for a kBadData case the test looks for the prefix "Rle" and then does not
    // check whether the header callback ran. A renamed case may be checked differently.
    const char* fName;
    // A function and not a finished fixture, so each case damages a fresh file.
    std::function<BmpFixture()> fBase;
    std::function<void(Bytes&)> fDamage; // on the file bytes (info header at 14)
    ImageCodecResult fExpected;
};

class BmpReaderDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BmpReaderDamageTest, IsRefusedWithoutReadingBeyondTheData) {
    const DamageCase& c = GetParam();
    Bytes file = c.fBase().File();
    c.fDamage(file);
    const Decoded decoded = DecodeBytes(Source::kBmpMemory, file);
    EXPECT_EQ(decoded.fResult, c.fExpected);
    // Failures found from the header and the sizes come before the header
    // callback; bad RLE data shows only while decoding.
    if (c.fExpected != ImageCodecResult::kBadData || std::string(c.fName).rfind("Rle", 0) != 0) {
        EXPECT_FALSE(decoded.fHeaderCalled);
    }
    // Holds for the RLE cases too, although the first rows of their streams are sound: a stream
    // that turns out bad must not have delivered some of its rows before.
    EXPECT_TRUE(decoded.fRows.empty());
}

// Offsets the cases write to: 10 start of the bits, 14 header size, 18 width, 22 height, 28 bit
// count, 30 compression, 54 and 58 the first two masks. Each case alters as little as it can, so
// that the refusal comes from the rule in its name. kTooLarge is expected although the bits are
// missing as well, so the size limit is judged first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpReaderDamageTest,
    ::testing::Values(
        DamageCase{"NotBm", Paletted8, [](Bytes& b) { b[1] = 'A'; }, ImageCodecResult::kBadData},
        DamageCase{"BitsBeyondTheFile", Paletted8, [](Bytes& b) { Set32(b, 10, uint32_t(b.size() + 1)); },
                   ImageCodecResult::kBadData},
        DamageCase{"BitsInsideTheHeader", Paletted8, [](Bytes& b) { Set32(b, 10, 30); }, ImageCodecResult::kBadData},
        DamageCase{"BitsOffsetHuge", Paletted8, [](Bytes& b) { Set32(b, 10, 0xFFFFFFF0); },
                   ImageCodecResult::kBadData},
        DamageCase{"HeaderSizeUnknown", Paletted8, [](Bytes& b) { Set32(b, 14, 41); }, ImageCodecResult::kBadData},
        DamageCase{"HeaderSizeBeyondTheBits", Paletted8, [](Bytes& b) { Set32(b, 14, 124); },
                   ImageCodecResult::kBadData},
        DamageCase{"WidthZero", Paletted8, [](Bytes& b) { Set32(b, 18, 0); }, ImageCodecResult::kBadData},
        DamageCase{"WidthNegative", Paletted8, [](Bytes& b) { Set32(b, 18, uint32_t(-4)); },
                   ImageCodecResult::kBadData},
        DamageCase{"HeightZero", Paletted8, [](Bytes& b) { Set32(b, 22, 0); }, ImageCodecResult::kBadData},
        DamageCase{"HeightMostNegative", Paletted8, [](Bytes& b) { Set32(b, 22, 0x80000000); },
                   ImageCodecResult::kBadData},
        DamageCase{"WidthHuge", Paletted8, [](Bytes& b) { Set32(b, 18, 0x7FFFFFFF); }, ImageCodecResult::kTooLarge},
        DamageCase{"PixelsBeyondTheCap", Paletted8,
                   [](Bytes& b) {
                       // Each side alone would fit in 16 bits; it is the product, about 4.29
                       // thousand million pixels, that goes beyond the limit.
                       Set32(b, 18, 65535);
                       Set32(b, 22, 65535);
                   },
                   ImageCodecResult::kTooLarge},
        DamageCase{"TallerThanItsBits", Paletted8, [](Bytes& b) { Set32(b, 22, 4); }, ImageCodecResult::kBadData},
        DamageCase{"WiderThanItsBits", Paletted8, [](Bytes& b) { Set32(b, 18, 5); }, ImageCodecResult::kBadData},
        DamageCase{"LargeSizesThatWrapIn32Bits", Paletted8,
                   [](Bytes& b) {
                       Set32(b, 18, 65536 - 1);
                       // The negative height counts by its absolute value, which makes 65535 *
                       // 4097 = 268,496,895 pixels.
                       Set32(b, 22, uint32_t(-4097)); // 65535 x 4097 x 1 byte overflows nothing in 64 bits
                   },
                   ImageCodecResult::kTooLarge},
        DamageCase{"BitCount2", Paletted8, [](Bytes& b) { Set16(b, 28, 2); }, ImageCodecResult::kUnsupported},
        DamageCase{"BitCount7", Paletted8, [](Bytes& b) { Set16(b, 28, 7); }, ImageCodecResult::kBadData},
        DamageCase{"EmbeddedJpeg", Paletted8, [](Bytes& b) { Set32(b, 30, 4); }, ImageCodecResult::kUnsupported},
        DamageCase{"CompressionUnknown", Paletted8, [](Bytes& b) { Set32(b, 30, 9); }, ImageCodecResult::kBadData},
        DamageCase{"Rle4On8Bits", Paletted8, [](Bytes& b) { Set32(b, 30, 2); }, ImageCodecResult::kBadData},
        DamageCase{"FieldsOn8Bits", Paletted8, [](Bytes& b) { Set32(b, 30, 3); }, ImageCodecResult::kBadData},
        DamageCase{"RleTopDown", Rle8, [](Bytes& b) { Set32(b, 22, uint32_t(-3)); }, ImageCodecResult::kBadData},
        DamageCase{"RleAbsoluteRunBeyondTheData", Rle8, [](Bytes& b) { b[b.size() - 11] = 20; },
                   ImageCodecResult::kBadData},
        DamageCase{"RleDeltaCut", Rle8,
                   [](Bytes& b) {
                       // Drops the end-of-bitmap code and turns the run before it into 0 2, the
                       // start of a delta. Its two distance bytes would lie beyond the data.
                       b.resize(b.size() - 2);
                       b[b.size() - 2] = 0;
                       b[b.size() - 1] = 2;
                   },
                   ImageCodecResult::kBadData},
        DamageCase{"RleWithoutEnd", Rle8, [](Bytes& b) { b.resize(b.size() - 4); }, ImageCodecResult::kBadData},
        DamageCase{"FieldsNotContiguous", Fields32, [](Bytes& b) { Set32(b, 54, 0xF0F000); },
                   ImageCodecResult::kBadData},
        DamageCase{"FieldsZeroMask", Fields32, [](Bytes& b) { Set32(b, 58, 0); }, ImageCodecResult::kBadData},
        DamageCase{"FieldsMaskBeyond16Bits", Fields32,
                   [](Bytes& b) {
                       Set16(b, 28, 16);
                       // The mask is one unbroken block of bits and not zero, so only the check
                       // against the pixel's 16 bits can refuse it.
                       Set32(b, 54, 0x1F0000);
                   },
                   ImageCodecResult::kBadData},
        DamageCase{"FieldsMasksCut", Fields32, [](Bytes& b) { Set32(b, 10, 14 + 40 + 8); },
                   ImageCodecResult::kBadData}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.fName); });

TEST(BmpReaderTest, EveryCutOfAFileFailsCleanly) {
    // Each file cut at every length: never a read beyond the bytes (the
    // sanitizer watches), and no success before the last row's pixels.
    const std::vector<std::pair<const char*, BmpFixture>> bases = {
        {"paletted", Paletted8()}, {"rle", Rle8()}, {"fields", Fields32()}};
    for (const auto& [name, bmp] : bases) {
        const Bytes file = bmp.File();
        // Goes from an empty file up to two bytes short of the whole. Adding 1 on the left avoids
        // subtracting from an unsigned size.
        for (size_t n = 0; n + 1 < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + n);
            const Decoded decoded = DecodeBytes(Source::kBmpMemory, cut);
            // RLE data cut after its last end of line has every row.
            const bool rowsComplete = std::string(name) == "rle" && n + 2 >= file.size();
            // The last two bytes of the RLE file are its end-of-bitmap code. Without them the
            // stream has still reached the last row, so either result is allowed; the decoding
            // itself still runs under the sanitizer.
            if (!rowsComplete) {
                EXPECT_NE(decoded.fResult, ImageCodecResult::kOk) << name << " cut at " << n;
            }
        }
    }
    // A packed DIB cut at every length.
    const Bytes dib = Paletted8().PackedDib();
    for (size_t n = 0; n < dib.size(); ++n) {
        const Bytes cut(dib.begin(), dib.begin() + n);
        Decoded decoded;
        Recorder recorder{&decoded};
        plat::PackedDibLayout layout;
        // Unlike DecodeBytes, the empty cut is passed as a null pointer here, and it must be
        // refused as well.
        EXPECT_NE(plat::ImportBmpPackedDib(cut.empty() ? nullptr : cut.data(), cut.size(), recorder.Callbacks()),
                  ImageCodecResult::kOk)
            << n;
        // Below 40 bytes not even the header is complete, so measuring has to fail. For longer
        // cuts only the import's refusal is required.
        if (n < 40) {
            EXPECT_NE(plat::MeasurePackedDib(cut.data(), cut.size(), &layout), ImageCodecResult::kOk);
        }
    }
}

TEST(BmpReaderTest, LastRowWithoutItsPaddingIsAccepted) {
    // Some writers leave the padding of the last row off; nothing is read
    // beyond the pixels.
    BmpFixture bmp;
    bmp.fWidth = 1;
    bmp.fHeight = 2;
    // Each row has three colour bytes and one of padding. Two full rows would be 8 bytes, and only
    // 7 are given.
    bmp.fBits = {1, 2, 3, 0, 4, 5, 6};
    const Decoded decoded = DecodeBytes(Source::kBmpMemory, bmp.File());
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fRows, (std::vector<Bytes>{{4, 5, 6, 0}, {1, 2, 3, 0}}));
}

// ---- JPEG import ------------------------------------------------------------------

struct JpegCase {
    const char* fName;
    // Must begin with the program's name followed by a space, because the test cuts out that first
    // word to see whether the program is installed.
    const char* fCommand; // makes out.jpg from source.ppm in the folder
    int32_t fComponents;
    bool fProgressive;
};

class JpegImportTest : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegImportTest, DecodesAsDjpegDoes) {
    const JpegCase& c = GetParam();
    NEED_MACHINE(testsupport::MissingProgram("djpeg"));
    // Takes the text up to the first space, such as "cjpeg" from "cjpeg -quality 85 ...".
    const std::string tool = std::string(c.fCommand).substr(0, std::string(c.fCommand).find(' '));
    NEED_MACHINE(testsupport::MissingProgram(tool.c_str()));
    TempFolder folder;
    // 37 x 21 is no multiple of the 8-pixel JPEG block in either direction, so the right and
    // bottom blocks are used only in part and cropping is tested too.
    WriteFile(folder / "source.ppm", PpmOf(Smooth(37, 21)));
    ASSERT_TRUE(RunTool("cd '" + folder.fPath + "' && " + c.fCommand));
    const std::string path = folder / "out.jpg";
    Bytes pnm;
    ASSERT_TRUE(RunTool("djpeg -pnm '" + path + "'", &pnm));
    Picture expected;
    ASSERT_TRUE(ParsePnm(pnm, &expected));

    const Decoded decoded = DecodeFile(Source::kJpegFile, path);
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fWidth, 37);
    EXPECT_EQ(decoded.fInfo.fHeight, 21);
    EXPECT_EQ(decoded.fInfo.fComponents, c.fComponents);
    // Describes the file and not the rows: a CMYK file reports 32 bits while its rows still arrive
    // as three bytes a pixel.
    EXPECT_EQ(decoded.fInfo.fBitsPerPixel, 8 * c.fComponents);
    EXPECT_EQ(decoded.fInfo.fProgressive, c.fProgressive);
    // Three bytes are the default for JPEG, whereas the BMP tests get four bytes without asking.
    EXPECT_EQ(decoded.fInfo.fRowForm, RowForm::kBgr24);
    // 111 bytes, with no padding to a multiple of four as a BMP row would have.
    EXPECT_EQ(decoded.fInfo.fRowBytes, 37 * 3);
    ExpectRowsInOrder(decoded);
    // No tolerance: decoding has no room for rounding differences here, so the codec must work in
    // the same way as the installed djpeg. The loose comparison below guards against both being
    // handed a wrong picture.
    EXPECT_EQ(MaxDifference(decoded.ToPicture(), expected), 0);
    // Near the source picture too (lossy, so loosely; grey has no colour).
    if (c.fComponents >= 3) {
        EXPECT_LT(MaxDifference(decoded.ToPicture(), Smooth(37, 21)), 12);
    }

    const Decoded fromMemory = DecodeBytes(Source::kJpegMemory, ReadFile(path));
    ASSERT_EQ(fromMemory.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(fromMemory.fRows, decoded.fRows);

    ImportOptions four;
    // Asks for the four-byte form. The colours must stay the same and the added byte must be 0.
    four.fDirectForm = ImportOptions::Direct::kBgrx32;
    const Decoded wide = DecodeFile(Source::kJpegFile, path, four);
    ASSERT_EQ(wide.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(wide.fInfo.fRowForm, RowForm::kBgrx32);
    EXPECT_EQ(MaxDifference(wide.ToPicture(), expected), 0);
    for (const Bytes& row : wide.fRows)
        for (size_t x = 0; x < 37; ++x) EXPECT_EQ(row[4 * x + 3], 0);
}

// The cases vary the coding, not the picture. Restarts adds restart markers and stores colour at
// full resolution; Grey and Cmyk cover one and four components.
INSTANTIATE_TEST_SUITE_P(
    Forms, JpegImportTest,
    ::testing::Values(JpegCase{"Baseline", "cjpeg -quality 85 source.ppm > out.jpg", 3, false},
                      JpegCase{"Progressive", "cjpeg -progressive source.ppm > out.jpg", 3, true},
                      JpegCase{"Grey", "cjpeg -grayscale source.ppm > out.jpg", 1, false},
                      JpegCase{"Restarts", "cjpeg -restart 1 -sample 1x1 source.ppm > out.jpg", 3, false},
                      JpegCase{"Cmyk", "convert source.ppm -colorspace CMYK out.jpg", 4, false}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.fName); });

TEST(JpegImportTest, DensityFromTheJfifHeader) {
    NEED_MACHINE(testsupport::MissingProgram("convert"));
    TempFolder folder;
    WriteFile(folder / "source.ppm", PpmOf(Pattern(8, 8)));
    // Different values for the two directions would reveal exchanged axes.
    ASSERT_TRUE(RunTool("cd '" + folder.fPath + "' && convert source.ppm -density 300x150 -units PixelsPerInch out.jpg"));
    const Decoded decoded = DecodeFile(Source::kJpegFile, folder / "out.jpg");
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fDensityUnit, plat::DensityUnit::kPerInch);
    EXPECT_EQ(decoded.fInfo.fDensityX, 300);
    EXPECT_EQ(decoded.fInfo.fDensityY, 150);
}

// A small valid JPEG made by our own exporter (no tool needed).
Bytes MadeJpeg(int32_t width, int32_t height);

TEST(JpegImportTest, DamagedDataIsRefused) {
    const Bytes good = MadeJpeg(40, 24);
    ASSERT_FALSE(good.empty());
    // Makes sure that the undamaged bytes decode, so the refusals below are due to the damage.
    ASSERT_EQ(DecodeBytes(Source::kJpegMemory, good).fResult, ImageCodecResult::kOk);

    struct Case {
        const char* fName;
        Bytes fBytes;
        bool fHeaderSeen; // the header was sound, the damage lies in the data
    };
    // The first half is kept, and with it the headers, so the header callback is expected before
    // the failure. The last two bytes, the end marker, are left alone.
    Bytes garbledScan = good;
    for (size_t i = good.size() / 2; i < good.size() - 2; ++i) garbledScan[i] = 0xFF; // markers everywhere
    Bytes noStart = good;
    noStart[1] = 0x00; // no start-of-image marker
    Bytes hugeSize = good;
    // Starts behind the two-byte start marker and looks for the baseline frame header. After the
    // marker come two length bytes and the precision, so the height is at i + 5 and the width at i
    // + 7, high byte first. If none were found, the bytes would stay valid and the check for
    // kTooLarge would fail.
    for (size_t i = 2; i + 8 < hugeSize.size(); ++i)
        if (hugeSize[i] == 0xFF && hugeSize[i + 1] == 0xC0) { // SOF0: precision, height, width
            hugeSize[i + 5] = 0xFF; // 65280 x 65280: within JPEG's limits, beyond ours
            hugeSize[i + 6] = 0x00;
            hugeSize[i + 7] = 0xFF;
            hugeSize[i + 8] = 0x00;
            break;
        }
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"one byte", {0xFF}, false},
        {"not a JPEG", {'B', 'M', 0, 0, 0, 0}, false},
        {"cut in the header", Bytes(good.begin(), good.begin() + 40), false},
        {"cut in the scan", Bytes(good.begin(), good.begin() + good.size() * 3 / 4), true},
        {"garbled scan", garbledScan, true},
        {"no start of image", noStart, false},
    };
    for (const Case& c : cases) {
        const Decoded decoded = DecodeBytes(Source::kJpegMemory, c.fBytes);
        EXPECT_EQ(decoded.fResult, ImageCodecResult::kBadData) << c.fName;
        EXPECT_EQ(decoded.fHeaderCalled, c.fHeaderSeen) << c.fName;
    }
    // Kept out of the table because the file is well formed and only its size is refused, with a
    // result of its own.
    const Decoded huge = DecodeBytes(Source::kJpegMemory, hugeSize);
    EXPECT_EQ(huge.fResult, ImageCodecResult::kTooLarge);
    EXPECT_FALSE(huge.fHeaderCalled);

    // Every cut of the file fails, never reading beyond it.
    for (size_t n = 0; n + 2 < good.size(); n += 7)
        EXPECT_NE(DecodeBytes(Source::kJpegMemory, Bytes(good.begin(), good.begin() + n)).fResult, ImageCodecResult::kOk)
            << n;
}

TEST(JpegImportTest, CallbacksStopAndRowDestinations) {
    const Bytes jpeg = MadeJpeg(16, 9);
    Decoded refused;
    Recorder refuse{&refused, -1, true};
    EXPECT_EQ(plat::ImportJpegMemory(jpeg.data(), jpeg.size(), refuse.Callbacks()), ImageCodecResult::kStoppedByCaller);
    EXPECT_TRUE(refused.fRows.empty());
    Decoded stopped;
    Recorder stop{&stopped, 3};
    EXPECT_EQ(plat::ImportJpegMemory(jpeg.data(), jpeg.size(), stop.Callbacks()), ImageCodecResult::kStoppedByCaller);
    // Rows 0 to 3: the row that answers false has been recorded as well.
    EXPECT_EQ(stopped.fOrder.size(), 4u);

    const Decoded reference = DecodeBytes(Source::kJpegMemory, jpeg);
    struct Target {
        // Nine rows of 16 * 3 = 48 bytes, top row first and without padding.
        Bytes fPixels = Bytes(16 * 3 * 9, 0);
        static uint8_t* Destination(void* context, int32_t rowIndex) {
            return &static_cast<Target*>(context)->fPixels[size_t(rowIndex) * 48];
        }
        static bool Header(void*, const ImageInfo&) { return true; }
    } target;
    ImportCallbacks callbacks{&target, Target::Header, Target::Destination, nullptr};
    ASSERT_EQ(plat::ImportJpegMemory(jpeg.data(), jpeg.size(), callbacks), ImageCodecResult::kOk);
    // Rows written straight into the caller's memory must equal those handed to a row callback.
    for (int32_t y = 0; y < 9; ++y)
        EXPECT_EQ(Bytes(target.fPixels.begin() + y * 48, target.fPixels.begin() + (y + 1) * 48), reference.fRows[y]);

    // Null data with a length is the caller's mistake and is told apart from empty or damaged
    // data, which gives kBadData.
    EXPECT_EQ(plat::ImportJpegMemory(nullptr, 10, stop.Callbacks()), ImageCodecResult::kBadArgument);
    EXPECT_EQ(plat::ImportJpegMemory(jpeg.data(), jpeg.size(), ImportCallbacks{}), ImageCodecResult::kBadArgument);
    EXPECT_EQ(plat::ImportJpegFile("/nonexistent/folder/x.jpg", stop.Callbacks()), ImageCodecResult::kOpenFailed);
}

// ---- JPEG export --------------------------------------------------------------------

// The pulled export's source: a picture handed over row by row as BGR (or
// grey) with the rows counted.
struct PictureSource {
    // Takes the picture over by value, so the source does not depend on the caller's copy. The
    // tests use 1, 3 and 4 bytes a pixel.
    explicit PictureSource(Picture picture, int32_t bytesPerPixel = 3)
        : fPicture(std::move(picture)), fBytesPerPixel(bytesPerPixel) {}

    Picture fPicture;
    int32_t fBytesPerPixel = 3;
    // -1 matches no row, so the export runs to its end unless a test sets it.
    int32_t fStopAtRow = -1;
    // The row numbers in the order the exporter asked for them, including a row that was answered
    // with false.
    std::vector<int32_t> fAsked;
    plat::DensityUnit fDensityUnit = plat::DensityUnit::kNone;

    static bool Header(void* context, plat::ExportHeader* header) {
        auto* self = static_cast<PictureSource*>(context);
        header->fWidth = self->fPicture.fWidth;
        header->fHeight = self->fPicture.fHeight;
        header->fBytesPerPixel = self->fBytesPerPixel;
        // Without a unit the density fields keep what the exporter put there. With one, the fixed
        // values 200 and 100 are what the density test expects to read back.
        if (self->fDensityUnit != plat::DensityUnit::kNone) {
            header->fDensityUnit = self->fDensityUnit;
            header->fDensityX = 200;
            header->fDensityY = 100;
        }
        return true;
    }
    static bool Row(void* context, int32_t rowIndex, uint8_t* rowData) {
        auto* self = static_cast<PictureSource*>(context);
        self->fAsked.push_back(rowIndex);
        for (int32_t x = 0; x < self->fPicture.fWidth; ++x) {
            const uint8_t* p = self->fPicture.At(x, rowIndex);
            uint8_t* out = rowData + size_t(x) * self->fBytesPerPixel;
            if (self->fBytesPerPixel == 1) {
                // The grey form takes the red channel alone and not a weighted brightness. The
                // round-trip test builds its expected picture in the same way.
                out[0] = p[0];
            } else {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                // The fourth byte carries a value other than 0, so an encoder that took it for
                // colour would spoil the picture.
                if (self->fBytesPerPixel == 4) out[3] = 0xAB;
            }
        }
        return rowIndex != self->fStopAtRow;
    }
    // The result points to this object, which therefore has to stay alive and in place during the
    // export.
    plat::ExportCallbacks Callbacks() { return plat::ExportCallbacks{this, Header, Row}; }
};

Bytes MadeJpeg(int32_t width, int32_t height) {
    // Uses the sharp-edged pattern, as its callers compare decoders with each other or test
    // refusals and do not measure closeness to the source.
    PictureSource source{Pattern(width, height)};
    Bytes out;
    // Failure is answered with an empty vector, which callers can test before they use the bytes.
    if (plat::ExportJpegMemory(&out, source.Callbacks(), 90) != ImageCodecResult::kOk) return {};
    return out;
}

// Reduced-scale decoding gives what djpeg's -scale gives; the smallest
// scale that keeps a longer side of at least n pixels is chosen; other
// denominators are refused before anything is decoded.
TEST(JpegImportTest, ReducedScalesAgreeWithDjpeg) {
    NEED_MACHINE(testsupport::MissingProgram("djpeg"));
    TempFolder folder;
    // Neither side can be divided by 2, 4 or 8, so each reduced scale has to round.
    const Bytes jpeg = MadeJpeg(203, 121);
    ASSERT_FALSE(jpeg.empty());
    WriteFile(folder / "in.jpg", jpeg);
    ImportOptions options;
    options.fJpegScaleDenominator = 4;
    const Decoded quarter = DecodeBytes(Source::kJpegMemory, jpeg, options);
    ASSERT_EQ(quarter.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(quarter.fInfo.fWidth, 51); // rounded up
    EXPECT_EQ(quarter.fInfo.fHeight, 31);
    EXPECT_EQ(quarter.fRows.size(), 31u);
    Bytes pnm;
    ASSERT_TRUE(RunTool("djpeg -scale 1/4 -pnm '" + (folder / "in.jpg") + "'", &pnm));
    Picture expected;
    ASSERT_TRUE(ParsePnm(pnm, &expected));
    EXPECT_EQ(MaxDifference(quarter.ToPicture(), expected), 0);

    const struct {
        int32_t minLongSide;
        int32_t width;
    } fits[] = {{1, 26}, {26, 26}, {27, 51}, {51, 51}, {100, 102}, {102, 102}, {103, 203}, {5000, 203}};
    for (const auto& fit : fits) {
        SCOPED_TRACE(fit.minLongSide);
        ImportOptions fitted;
        fitted.fJpegMinLongSide = fit.minLongSide;
        const Decoded decoded = DecodeBytes(Source::kJpegMemory, jpeg, fitted);
        ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
        EXPECT_EQ(decoded.fInfo.fWidth, fit.width);
        EXPECT_EQ(static_cast<int32_t>(decoded.fRows.size()), decoded.fInfo.fHeight);
    }
    // 4 is accepted above, and the fitted widths show eighths and halves in use. 0, a negative
    // number, a value between the steps and one beyond 8 must be refused.
    for (int32_t denominator : {0, 3, 16, -2}) {
        ImportOptions bad;
        bad.fJpegScaleDenominator = denominator;
        const Decoded refused = DecodeBytes(Source::kJpegMemory, jpeg, bad);
        EXPECT_EQ(refused.fResult, ImageCodecResult::kBadArgument);
        EXPECT_FALSE(refused.fHeaderCalled);
    }
}

TEST(JpegExportTest, RoundTripAgreesWithDjpeg) {
    TempFolder folder;
    NEED_MACHINE(testsupport::MissingProgram("djpeg"));
    for (const int32_t bytesPerPixel : {3, 4, 1}) {
        SCOPED_TRACE(bytesPerPixel);
        PictureSource source{Smooth(45, 30), bytesPerPixel};
        const std::string path = folder / ("out" + std::to_string(bytesPerPixel) + ".jpg");
        ASSERT_EQ(plat::ExportJpegFile(path.c_str(), source.Callbacks(), 92), ImageCodecResult::kOk);
        // Each row is asked for exactly once and from the top, so a source may produce its rows as
        // it goes.
        ASSERT_EQ(source.fAsked.size(), 30u);
        for (int32_t y = 0; y < 30; ++y) EXPECT_EQ(source.fAsked[y], y);

        const Decoded decoded = DecodeFile(Source::kJpegFile, path);
        ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
        // The fourth byte of the four-byte form is dropped: the file has three components, not
        // four.
        EXPECT_EQ(decoded.fInfo.fComponents, bytesPerPixel == 1 ? 1 : 3);
        const Picture picture = decoded.ToPicture();
        // Lossy, but close to the source: the mean error is small.
        Picture wanted = source.fPicture;
        if (bytesPerPixel == 1)
            for (size_t i = 0; i < wanted.fRgb.size(); i += 3) wanted.fRgb[i + 1] = wanted.fRgb[i + 2] = wanted.fRgb[i];
        ASSERT_EQ(picture.fRgb.size(), wanted.fRgb.size());
        // The average is taken over 45 * 30 * 3 = 4050 values, so the absolute differences may add
        // up to less than 8100. An average lets single pixels differ more, as a lossy format will.
        double total = 0;
        for (size_t i = 0; i < wanted.fRgb.size(); ++i) total += std::abs(int(picture.fRgb[i]) - int(wanted.fRgb[i]));
        EXPECT_LT(total / double(wanted.fRgb.size()), 2.0);

        // The memory form gives the very same bytes.
        PictureSource again{Smooth(45, 30), bytesPerPixel};
        // Starts with other content, so the comparison with the file fails if the export appended
        // instead of replacing it.
        Bytes memory{1, 2, 3};
        ASSERT_EQ(plat::ExportJpegMemory(&memory, again.Callbacks(), 92), ImageCodecResult::kOk);
        EXPECT_EQ(memory, ReadFile(path));

        Bytes pnm;
        ASSERT_TRUE(RunTool("djpeg -pnm '" + path + "'", &pnm));
        Picture expected;
        ASSERT_TRUE(ParsePnm(pnm, &expected));
        EXPECT_EQ(MaxDifference(picture, expected), 0);
    }
}

TEST(JpegExportTest, DensityIsWrittenAndReadBack) {
    PictureSource source{Pattern(8, 8)};
    // A JFIF header can hold dots per centimetre as such, so unit and numbers are expected back
    // unchanged and not converted to inches.
    source.fDensityUnit = plat::DensityUnit::kPerCentimetre;
    Bytes out;
    ASSERT_EQ(plat::ExportJpegMemory(&out, source.Callbacks(), 75), ImageCodecResult::kOk);
    const Decoded decoded = DecodeBytes(Source::kJpegMemory, out);
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fDensityUnit, plat::DensityUnit::kPerCentimetre);
    EXPECT_EQ(decoded.fInfo.fDensityX, 200);
    EXPECT_EQ(decoded.fInfo.fDensityY, 100);
}

TEST(JpegExportTest, QualityChangesTheSize) {
    // The same picture three times, so a difference in size can only come from the quality.
    PictureSource low{Pattern(64, 64)};
    PictureSource high{Pattern(64, 64)};
    PictureSource beyond{Pattern(64, 64)};
    Bytes lowBytes, highBytes, beyondBytes;
    ASSERT_EQ(plat::ExportJpegMemory(&lowBytes, low.Callbacks(), 10), ImageCodecResult::kOk);
    ASSERT_EQ(plat::ExportJpegMemory(&highBytes, high.Callbacks(), 100), ImageCodecResult::kOk);
    ASSERT_EQ(plat::ExportJpegMemory(&beyondBytes, beyond.Callbacks(), 1000), ImageCodecResult::kOk);
    EXPECT_LT(lowBytes.size(), highBytes.size());
    EXPECT_EQ(beyondBytes, highBytes); // clamped to 100
}

TEST(JpegExportTest, StoppedOrRefusedExportsLeaveFilesAlone) {
    TempFolder folder;
    const std::string path = folder / "kept.jpg";
    // Three bytes that are no JPEG: any write to the file would show in the comparisons below.
    WriteFile(path, Bytes{'o', 'l', 'd'});

    PictureSource stop{Pattern(10, 10)};
    // Stops when rows have already been taken in. The old file must still be whole, so the output
    // may not replace it before the export has succeeded.
    stop.fStopAtRow = 4;
    EXPECT_EQ(plat::ExportJpegFile(path.c_str(), stop.Callbacks(), 80), ImageCodecResult::kStoppedByCaller);
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));

    struct Refusing {
        static bool Header(void*, plat::ExportHeader*) { return false; }
        static bool BadHeader(void*, plat::ExportHeader* header) {
            header->fWidth = 10;
            header->fHeight = 10;
            // Two bytes a pixel is none of the forms that the round-trip test exports, so a header
            // that is otherwise sound is refused for this alone.
            header->fBytesPerPixel = 2;
            return true;
        }
        static bool HugeHeader(void*, plat::ExportHeader* header) {
            // JPEG stores width and height in 16 bits, so 70000 is beyond the largest side of
            // 65535, however few pixels there are.
            header->fWidth = 70000;
            header->fHeight = 1;
            return true;
        }
        static bool Row(void*, int32_t, uint8_t*) { return true; }
    };
    // The context may be null because these functions do not use it. It also follows that the
    // refusal comes from the header's answer.
    EXPECT_EQ(plat::ExportJpegFile(path.c_str(), {nullptr, Refusing::Header, Refusing::Row}, 80),
              ImageCodecResult::kStoppedByCaller);
    EXPECT_EQ(plat::ExportJpegFile(path.c_str(), {nullptr, Refusing::BadHeader, Refusing::Row}, 80),
              ImageCodecResult::kBadArgument);
    EXPECT_EQ(plat::ExportJpegFile(path.c_str(), {nullptr, Refusing::HugeHeader, Refusing::Row}, 80),
              ImageCodecResult::kBadArgument);
    // A missing header callback is refused as an argument error, before anything could be asked
    // for.
    EXPECT_EQ(plat::ExportJpegFile(path.c_str(), {nullptr, nullptr, Refusing::Row}, 80),
              ImageCodecResult::kBadArgument);
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));

    PictureSource fine{Pattern(10, 10)};
    EXPECT_EQ(plat::ExportJpegFile((folder / "no-such-folder/x.jpg").c_str(), fine.Callbacks(), 80),
              ImageCodecResult::kWriteFailed);
    // A missing folder must make the export fail and must not be created on the way.
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

TEST(JpegExportTest, PushedRowsKeepTheirOrderAndCount) {
    plat::ExportHeader header;
    header.fWidth = 4;
    header.fHeight = 2;
    // One row of four pixels at three bytes each, all in the same mid grey. The header's bytes per
    // pixel are left at their default.
    const Bytes row(12, 0x80);

    // The writer is driven by hand here: Start, then one WriteRow for each row of the header's
    // height, then Finish. Each of the writers below breaks this order in one way, and a separate
    // writer is used for each because a failure stays with it.
    plat::JpegWriter early;
    std::vector<uint8_t> out;
    EXPECT_EQ(early.WriteRow(row.data()), ImageCodecResult::kBadArgument); // before Start
    EXPECT_EQ(early.Start(header, 80), ImageCodecResult::kBadArgument);    // a failure sticks

    plat::JpegWriter shortOne;
    ASSERT_EQ(shortOne.Start(header, 80), ImageCodecResult::kOk);
    ASSERT_EQ(shortOne.WriteRow(row.data()), ImageCodecResult::kOk);
    EXPECT_EQ(shortOne.Finish(&out), ImageCodecResult::kBadArgument); // a row missing

    plat::JpegWriter longOne;
    ASSERT_EQ(longOne.Start(header, 80), ImageCodecResult::kOk);
    ASSERT_EQ(longOne.WriteRow(row.data()), ImageCodecResult::kOk);
    ASSERT_EQ(longOne.WriteRow(row.data()), ImageCodecResult::kOk);
    EXPECT_EQ(longOne.WriteRow(row.data()), ImageCodecResult::kBadArgument); // one too many

    plat::JpegWriter good;
    ASSERT_EQ(good.Start(header, 80), ImageCodecResult::kOk);
    ASSERT_EQ(good.WriteRow(row.data()), ImageCodecResult::kOk);
    ASSERT_EQ(good.WriteRow(row.data()), ImageCodecResult::kOk);
    ASSERT_EQ(good.Finish(&out), ImageCodecResult::kOk);
    const Decoded decoded = DecodeBytes(Source::kJpegMemory, out);
    ASSERT_EQ(decoded.fResult, ImageCodecResult::kOk);
    EXPECT_EQ(decoded.fInfo.fWidth, 4);
    EXPECT_EQ(decoded.fInfo.fHeight, 2);
    // A flat grey area survives the lossy coding almost unchanged, so a tolerance of 2 is enough.
    for (const Bytes& r : decoded.fRows)
        for (uint8_t v : r) EXPECT_NEAR(v, 0x80, 2);
    EXPECT_EQ(good.Finish(&out), ImageCodecResult::kBadArgument); // finished once
}

} // namespace
