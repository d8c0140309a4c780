// The picture import dialog answered through the dialog script: the file
// chosen comes back as the picture previewed, fitted to the preview pane;
// a damaged or foreign file gives no picture and the dialog refuses it;
// Cancel gives nothing.

#include "zibs/design/PictureImportDialog.h"

#include "engine/MMPhotoImage.h"
#include "engine/tests/PhotoFixture.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zibs {
namespace {

using frameworktest::DialogLog;

void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit BMP file of one colour (0xRRGGBB), written from the file's
// layout: file header, info header, rows bottom-up padded to 4 bytes.
std::string SolidBmp(int32_t width, int32_t height, uint32_t rgb, uint16_t bitCount = 24) {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::string out = "BM";
    PutLE(out, 54 + imageBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(width), 4);
    PutLE(out, static_cast<uint32_t>(height), 4);
    PutLE(out, 1, 2);
    PutLE(out, bitCount, 2);
    PutLE(out, 0, 4);
    PutLE(out, imageBytes, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            row.push_back(static_cast<char>(rgb & 0xFF));
            row.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            row.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

class PictureImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fFolder = fTemp.Path();
        ASSERT_TRUE(fDirectory.Set(fFolder.c_str()));
        Write("red.bmp", SolidBmp(120, 60, 0xFF0000));
        Write("tall.bmp", SolidBmp(50, 100, 0x0000FF));
        UUOwned<MMPhotoImage> photo = photofixture::MakePhoto(90, 30, kMMDepth24);
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->SaveJPEG(fDirectory, "BEACH.JPG"));
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(fFolder + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(fFolder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    frameworktest::TempFolder fTemp;
    std::string fFolder; // ends in '/'
    UUDirectory fDirectory;
};

// The file chosen comes back as the picture previewed, with one use and its
// path; its preview keeps its proportions in the 200 x 200 pane. A ".jpg"
// in capitals goes to the JPEG importer. Cancel gives nothing.
TEST_F(PictureImportDialogTest, TakesTheFileChosenWithItsPreview) {
    const std::string script =
        "filedialog " + fFolder + "red.bmp\nfiledialog " + fFolder + "BEACH.JPG\nfiledialog cancel\n";
    DialogLog log(&script);
    std::string path;
    CDibPtr red = RunPictureImportDialog(fDirectory, &path);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(path, fFolder + "red.bmp");
    EXPECT_EQ(red->Width(), 120);
    EXPECT_EQ(red->Height(), 60);
    EXPECT_EQ(red->Uses(), 1);

    CDibPtr beach = RunPictureImportDialog(fDirectory, &path);
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(path, fFolder + "BEACH.JPG");
    EXPECT_EQ(beach->Width(), 90);
    EXPECT_EQ(beach->BitCount(), 24);

    path = "untouched";
    EXPECT_EQ(RunPictureImportDialog(fDirectory, &path), nullptr);
    EXPECT_EQ(path, "untouched");

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("kind=open folder=\"" + fFolder + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("filters=\"BMP JPEG (*.bmp,*.jpg) (*.bmp;*.jpg)\""), std::string::npos) << lines[0];

    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t pixel;
    };
    for (const Case& c : {Case{"red.bmp", 200, 100, 0xFF0000u}, Case{"tall.bmp", 100, 200, 0x0000FFu}}) {
        CDibPtr picture = ReadImportPicture(fFolder, c.name);
        ASSERT_NE(picture, nullptr) << c.name;
        plat::PreviewPicture preview;
        ASSERT_TRUE(PreviewOfDib(*picture, kImportPreviewSize, kImportPreviewSize, preview)) << c.name;
        EXPECT_EQ(preview.width, c.width) << c.name;
        EXPECT_EQ(preview.height, c.height) << c.name;
        ASSERT_EQ(preview.pixels.size(), static_cast<size_t>(c.width * c.height));
        for (uint32_t p : preview.pixels) ASSERT_EQ(p & 0xFFFFFF, c.pixel) << c.name;
    }
    plat::PreviewPicture none;
    EXPECT_FALSE(PreviewOfDib(CDib(), kImportPreviewSize, kImportPreviewSize, none));
    EXPECT_FALSE(PreviewOfDib(*red, 0, kImportPreviewSize, none));
}

// A file that gives no picture is refused: no picture, and the dialog keeps
// OK refused (under the script: the choice shows no picture and counts as
// cancel). A damaged file never reads past its end.
TEST_F(PictureImportDialogTest, ADamagedOrForeignFileIsRefused) {
    const std::string bmp = Read("red.bmp");
    const std::string jpeg = Read("BEACH.JPG");
    ASSERT_GT(bmp.size(), 100u);
    ASSERT_GT(jpeg.size(), 100u);
    Write("notes.jpg", "not a picture at all");
    Write("cut.bmp", bmp.substr(0, 80));
    Write("cut.jpg", jpeg.substr(0, jpeg.size() / 3));
    Write("jpeg.bmp", jpeg);      // a JPEG under another name is read as BMP
    Write("camera.fot", jpeg);    // so is a ".fot" here
    Write("seven.bmp", SolidBmp(4, 4, 0x00FF00, 7));
    Write("empty.bmp", "");
    fs::create_directories(fFolder + "folder.jpg");
    const std::vector<std::string> refused = {"notes.jpg",  "cut.bmp",   "cut.jpg",    "jpeg.bmp", "camera.fot",
                                              "seven.bmp",  "empty.bmp", "folder.jpg", "missing.bmp"};
    std::string script;
    for (const std::string& name : refused) script += "filedialog " + fFolder + name + "\n";
    DialogLog log(&script);
    for (const std::string& name : refused) {
        EXPECT_EQ(ReadImportPicture(fFolder, name), nullptr) << name;
        std::string path = "untouched";
        EXPECT_EQ(RunPictureImportDialog(fDirectory, &path), nullptr) << name;
        EXPECT_EQ(path, "untouched") << name;
    }
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_NE(lines[i].find("-> cancel (script: \"" + fFolder + refused[i] + "\" shows no picture)"),
                  std::string::npos)
            << lines[i];
    }
}

} // namespace
} // namespace zibs

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
