// cursor-pack <cursors.txt> <output.cpp>: the program's cursor resources,
// compiled in. Reads cursor pictures drawn as text and writes a C++ source
// that holds each one as a PNG image with its hot spot and registers them
// with the platform layer (platform/Cursor.h) while the program's static
// objects are made. cmake/CursorResources.cmake runs it.
//
// The text file: blank lines and lines starting with '#' are ignored;
//
//   cursor <number> <hot spot x> <hot spot y>
//   <one line of characters per pixel row, all of the same length>
//   end
//
// Pixel characters: '.' clear, 'X' black, 'o' white, '-' grey. Numbers are
// decimal; a cursor number appears once; the picture is 1 to 256 pixels each
// way and the hot spot lies inside it. The same text always gives the same
// output.

#include "platform/Deflate.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int line = 0; // where its "cursor" line stands
    uint32_t id = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<std::string> rows;
};

bool Fail(const std::string& where, const std::string& message) {
    std::fprintf(stderr, "cursor-pack: %s: %s\n", where.c_str(), message.c_str());
    return false;
}

bool Number(const std::string& token, uint32_t max, uint32_t& value) {
    if (token.empty() || token.size() > 9 || token.find_first_not_of("0123456789") != std::string::npos) return false;
    value = static_cast<uint32_t>(std::stoul(token));
    return value <= max;
}

bool ReadPictures(const std::string& path, std::vector<Picture>& pictures) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot be read");
    std::string text;
    int lineNumber = 0;
    Picture* open = nullptr;
    std::set<uint32_t> seen;
    while (std::getline(in, text)) {
        ++lineNumber;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::string where = path + ":" + std::to_string(lineNumber);
        if (open) {
            if (text == "end") {
                if (open->rows.empty()) return Fail(where, "a cursor without rows");
                if (open->rows.size() > 256) return Fail(where, "more than 256 rows");
                if (open->hotX >= static_cast<int32_t>(open->rows[0].size()) ||
                    open->hotY >= static_cast<int32_t>(open->rows.size())) {
                    return Fail(where, "the hot spot lies outside the picture");
                }
                open = nullptr;
                continue;
            }
            if (text.empty() || text.size() > 256) return Fail(where, "a row of 1 to 256 pixels expected");
            if (text.find_first_not_of(".Xo-") != std::string::npos) return Fail(where, "pixels are . X o or -");
            if (!open->rows.empty() && text.size() != open->rows[0].size()) return Fail(where, "rows differ in length");
            open->rows.push_back(text);
            continue;
        }
        if (text.empty() || text[0] == '#') continue;
        std::istringstream words(text);
        std::string keyword, id, x, y, extra;
        words >> keyword >> id >> x >> y;
        Picture picture;
        picture.line = lineNumber;
        uint32_t hotX = 0, hotY = 0;
        if (keyword != "cursor" || (words >> extra) || !Number(id, 65535, picture.id) || !Number(x, 255, hotX) ||
            !Number(y, 255, hotY)) {
            return Fail(where, "expected: cursor <number> <hot spot x> <hot spot y>");
        }
        if (!seen.insert(picture.id).second) return Fail(where, "cursor " + id + " appears twice");
        picture.hotX = static_cast<int32_t>(hotX);
        picture.hotY = static_cast<int32_t>(hotY);
        pictures.push_back(picture);
        open = &pictures.back();
    }
    if (open) return Fail(path, "the last cursor has no end line");
    return true;
}

// --- PNG: 8-bit RGBA, no filtering, one zlib stream --------------------------------

uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    Put32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, Crc(typed.data(), typed.size()));
}

bool Compress(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    plat::Deflater deflater;
    if (!deflater.Start(9)) return false;
    deflater.SetInput(raw.data(), raw.size());
    std::vector<uint8_t> buffer(16384);
    for (;;) {
        deflater.SetOutput(buffer.data(), buffer.size());
        const plat::CodecResult result = deflater.Deflate(true);
        packed.insert(packed.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(buffer.size() -
                                                                                               deflater.OutputLeft()));
        if (result == plat::CodecResult::kStreamEnd) break;
        if (result != plat::CodecResult::kOk) return false;
    }
    return deflater.End();
}

bool Png(const Picture& picture, std::vector<uint8_t>& png) {
    const auto width = static_cast<uint32_t>(picture.rows[0].size());
    const auto height = static_cast<uint32_t>(picture.rows.size());
    std::vector<uint8_t> raw;
    for (const std::string& row : picture.rows) {
        raw.push_back(0); // filter: none
        for (char c : row) {
            const uint8_t grey = c == 'o' ? 255 : c == '-' ? 128 : 0;
            raw.insert(raw.end(), {grey, grey, grey, static_cast<uint8_t>(c == '.' ? 0 : 255)});
        }
    }
    std::vector<uint8_t> packed;
    if (!Compress(raw, packed)) return false;

    png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // depth 8, RGBA, deflate, no filter set, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return true;
}

bool WriteSource(const std::string& inputPath, const std::string& outputPath, const std::vector<Picture>& pictures) {
    const size_t slash = inputPath.find_last_of('/');
    const std::string inputName = slash == std::string::npos ? inputPath : inputPath.substr(slash + 1);
    std::ostringstream out;
    out << "// Generated from " << inputName << " by cursor-pack; do not edit.\n"
        << "#include \"platform/Cursor.h\"\n\nnamespace {\n\n";
    for (const Picture& picture : pictures) {
        std::vector<uint8_t> png;
        if (!Png(picture, png)) return Fail(inputPath + ":" + std::to_string(picture.line), "cannot be compressed");
        out << "const uint8_t kCursor" << picture.id << "[] = {";
        for (size_t i = 0; i < png.size(); ++i) {
            out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(png[i]) << ",";
        }
        out << "\n};\n\n";
    }
    out << "const plat::CursorResource kEntries[] = {\n";
    for (const Picture& picture : pictures) {
        out << "    {" << picture.id << ", plat::CursorResourceKind::kImage, kCursor" << picture.id << ", sizeof kCursor"
            << picture.id << ", " << picture.hotX << ", " << picture.hotY << "},\n";
    }
    out << "};\nconst plat::CursorResourceTable kTable = {kEntries, " << pictures.size() << "};\n"
        << "plat::CursorResourceRegistration gRegistration(kTable);\n\n} // namespace\n";

    std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) return Fail(outputPath, "cannot be written");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cursor-pack <cursors.txt> <output.cpp>\n");
        return 2;
    }
    std::vector<Picture> pictures;
    if (!ReadPictures(argv[1], pictures)) return 1;
    if (pictures.empty()) {
        Fail(argv[1], "no cursor");
        return 1;
    }
    return WriteSource(argv[1], argv[2], pictures) ? 0 : 1;
}
