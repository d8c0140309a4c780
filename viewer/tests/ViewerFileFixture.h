#pragma once
// Viewer files of both editions put together byte by byte from their
// layouts (little-endian, "II"), so that the reader is not tested against a
// writer of its own. Positions of interest are kept by name (marks) for the
// tests that damage a file. Test thread only.

#include "foundation/UUMemory.h"
#include "tavik/photos/CDib.h"
#include "tavik/tests/CgmBytes.h"
#include "viewer/ViewerPalette.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewertest {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r, g, b;
};

class Writer {
public:
    Bytes b;
    std::map<std::string, size_t> marks;
    // Starts of every chunk written, for the truncation tests.
    std::vector<size_t> chunkStarts;

    // Numbers are written most significant byte first (an "MM" file).
    bool bigEndian = false;

    size_t Pos() const { return b.size(); }
    void Mark(const std::string& name) { marks[name] = Pos(); }
    void U8(uint8_t v) { b.push_back(v); }
    void I16(int32_t v) {
        for (int i = 0; i < 2; ++i) U8(static_cast<uint8_t>(v >> (8 * (bigEndian ? 1 - i : i))));
    }
    void I32(int64_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * (bigEndian ? 3 - i : i))));
    }
    void Raw(const Bytes& bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); }
    void Patch32(size_t at, int64_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * (bigEndian ? 3 - i : i)));
        }
    }
    void Box(int32_t l, int32_t t, int32_t r, int32_t bt) {
        I32(l);
        I32(t);
        I32(r);
        I32(bt);
    }

    void Begin(int32_t code) {
        chunkStarts.push_back(Pos());
        fStack.push_back({Pos(), 0});
        I32(code);
        I32(0);
        I32(0);
    }
    void EndHeader() { fStack.back().data = Pos(); }
    void End() {
        const Open open = fStack.back();
        fStack.pop_back();
        const size_t data = open.data != 0 ? open.data : Pos();
        Patch32(open.start + 4, static_cast<int64_t>(Pos() - open.start));
        Patch32(open.start + 8, static_cast<int64_t>(data - open.start));
    }
    void EndMarker() {
        chunkStarts.push_back(Pos());
        I32(0);
        I32(12);
        I32(12);
    }

private:
    struct Open {
        size_t start;
        size_t data;
    };
    std::vector<Open> fStack;
};

// A BMP file image; pixel (x, y) counted from the top.
inline Bytes Bmp(int32_t width, int32_t height, int32_t bits, const std::function<Rgb(int32_t, int32_t)>& colour,
                 const std::function<uint8_t(int32_t, int32_t)>& index = nullptr) {
    const int32_t rowBytes = ((width * bits + 31) / 32) * 4;
    const int32_t table = bits == 8 ? 1024 : 0;
    const int32_t offset = 54 + table;
    Writer w;
    w.U8('B');
    w.U8('M');
    w.I32(offset + rowBytes * height);
    w.I32(0);
    w.I32(offset);
    w.I32(40);
    w.I32(width);
    w.I32(height);
    w.I16(1);
    w.I16(bits);
    for (int i = 0; i < 6; ++i) w.I32(0);
    if (bits == 8) {
        const tavik::MMColorEntry* colours = viewer::ViewerColorTable();
        for (int i = 0; i < 256; ++i) {
            w.U8(colours[i].blue);
            w.U8(colours[i].green);
            w.U8(colours[i].red);
            w.U8(0);
        }
    }
    for (int32_t y = height - 1; y >= 0; --y) {
        const size_t start = w.Pos();
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 8) {
                w.U8(index(x, y));
            } else {
                const Rgb c = colour(x, y);
                w.U8(c.b);
                w.U8(c.g);
                w.U8(c.r);
                if (bits == 32) w.U8(0);
            }
        }
        while (w.Pos() - start < static_cast<size_t>(rowBytes)) w.U8(0);
    }
    return w.b;
}

// A packed 24-bit DIB of one colour as the picture packet carries it.
inline Bytes PackedDib(int32_t width, int32_t height, Rgb c) {
    Bytes file = Bmp(width, height, 24, [c](int32_t, int32_t) { return c; });
    return Bytes(file.begin() + 14, file.end());
}

// A square of one colour filling the metafile's extent.
inline Bytes SquareCgm(uint8_t r, uint8_t g, uint8_t b) {
    return taviktest::Cgm().Open().InteriorStyle(1).FillColour(r, g, b).Polygon({0, 0, 100, 0, 100, 100, 0, 100}).Close();
}

// Edition Tavik's picture packet (type code 16) of a packed DIB, as its
// picture class writes it.
inline Bytes TavikPicturePacket(const Bytes& dib, bool bigEndian = false) {
    zibs::CDibPtr picture(new tavik::CDib);
    auto block = std::make_unique<unsigned char[]>(dib.size());
    std::copy(dib.begin(), dib.end(), block.get());
    picture->AttachBlock(std::move(block), dib.size());
    FSGrowableMemory stream(1024, 0);
    picture->Write(stream);
    Bytes packet(stream.Data(), stream.Data() + stream.Size());
    if (bigEndian) {
        // Packet 16: three int32 of its head, two int16, the int32 count;
        // packet 17: three int32 of its head and the int32 count.
        const auto swap = [&packet](size_t at, size_t width) {
            std::reverse(packet.begin() + static_cast<long>(at), packet.begin() + static_cast<long>(at + width));
        };
        for (size_t at : {0, 4, 8}) swap(at, 4);
        swap(12, 2);
        swap(14, 2);
        for (size_t at : {16, 20, 24, 28, 32}) swap(at, 4);
    }
    return packet;
}

struct PlacedAsset {
    int32_t cx, cy, w, h;
};

// The layout shared by the fixtures: page i of pages has the page box
// (0, 0, 1000, 1000), shown 200 x 200 pixels on the screen.
inline void WriteLayout(Writer& w, bool zibs, int32_t kind, int32_t pages) {
    w.Mark("layout");
    w.I16(kind);
    w.I16(pages);
    w.I16(1);
    w.I16(0);
    w.I32(1000);
    w.I32(1000);
    w.I32(0);
    for (int i = 0; i < 21; ++i) i < pages ? w.Box(0, 0, 1000, 1000) : w.Box(0, 0, 0, 0); // page boxes
    for (int i = 0; i < 21; ++i) {
        w.I32(500);
        w.I32(500);
    }
    for (int i = 0; i < 21; ++i) i < pages ? w.Box(0, 0, 1000, 1000) : w.Box(0, 0, 0, 0); // clip-art boxes
    if (!zibs) {
        for (int i = 0; i < 21; ++i) i < pages ? w.Box(0, 0, 1000, 1000) : w.Box(0, 0, 0, 0);
        for (int i = 0; i < 21; ++i) {
            w.I16(0);
            w.I16(0);
            w.I16(i < pages ? 200 : 0);
            w.I16(i < pages ? 200 : 0);
        }
        for (int v : {0, 0, 200, 200}) w.I16(v);
    } else {
        for (int i = 0; i < 21; ++i) {
            w.I32(1000);
            w.I32(1000);
            w.I16(0);
            w.I16(0);
            w.I32(0);
        }
        for (int i = 0; i < 21; ++i) i < pages ? w.Box(0, 0, 200, 200) : w.Box(0, 0, 0, 0);
        w.Box(0, 0, 200, 200);
    }
    w.Mark("dataOffset");
    w.I32(0);
    w.Mark("clipArtOffset");
    w.I32(0);
}

inline void WriteTitle(Writer& w) {
    w.Mark("titleSize");
    w.I32(2640);
    // The bitmap's own header and colours: little-endian in either file.
    Writer header;
    header.I32(40);
    header.I32(366);
    header.I32(55);
    header.I16(1);
    header.I16(1);
    for (int i = 0; i < 6; ++i) header.I32(0);
    header.I32(0x00630029); // blue, green, red, 0: RGB(0x63, 0x00, 0x29)
    header.I32(0x00FFAA00); // RGB(0xFF, 0xAA, 0x00)
    w.Raw(header.b);
    for (int i = 0; i < 2640; ++i) w.U8(static_cast<uint8_t>(i % 3 == 0 ? 0xFF : 0));
}

// The asset part of each form.
inline void TavikAssetPart(Writer& w, int32_t role, int32_t kind, const PlacedAsset& a) {
    w.Begin(4);
    for (int32_t v : {role, kind, a.cx, a.cy, a.w, a.h}) w.I32(v);
    w.I16(0);
    w.I32(0);
    w.EndHeader();
    w.EndMarker();
    w.End();
}

inline void ZibsAssetPart(Writer& w, int32_t type, int32_t slot, const PlacedAsset& a) {
    w.Begin(4);
    for (int32_t v : {type, a.cx, a.cy, a.w, a.h}) w.I32(v);
    w.I16(0);
    w.I32(0);
    w.EndHeader();
    w.I32(slot);
    w.EndMarker();
    w.End();
}

// Four words: screen picture, print picture, size, 0, each picture written
// right after it (absent ones as -1).
inline void PicturesAfterReference(Writer& w, const Bytes& screen, const Bytes& print, int32_t none = -1) {
    const size_t at = w.Pos();
    w.I32(none);
    w.I32(none);
    w.I32(static_cast<int32_t>(screen.size()));
    w.I32(0);
    if (!screen.empty()) {
        w.Patch32(at, static_cast<int64_t>(w.Pos()));
        w.Raw(screen);
    }
    if (!print.empty()) {
        w.Patch32(at + 4, static_cast<int64_t>(w.Pos()));
        w.Raw(print);
    }
}

// Colours the page fixtures draw (exact colours of the viewer palette).
inline constexpr Rgb kPhotoRed{255, 0, 0};
inline constexpr Rgb kTextBlue{0, 0, 255};
inline constexpr Rgb kClipArtGreen{0, 255, 0};
inline constexpr uint8_t kCalendarIndex = 12 + 4 * 36 + 2 * 6 + 0; // (204, 102, 0)
inline constexpr Rgb kCalendarPrint{204, 102, 0};

// Page 0 of both fixtures: a photo at the top left, a text at the top right
// (its picture white on the left half), a calendar at the bottom left and
// clip art at the bottom right, each 300 x 300 units about the quarter's
// centre (60 x 60 pixels on the 200 x 200 screen page).
inline constexpr PlacedAsset kPhotoPlace{250, 250, 300, 300};
inline constexpr PlacedAsset kTextPlace{750, 250, 300, 300};
inline constexpr PlacedAsset kCalendarPlace{250, 750, 300, 300};
inline constexpr PlacedAsset kClipArtPlace{750, 750, 300, 300};

inline Bytes TextPicture(int32_t bits) {
    return Bmp(8, 8, bits, [](int32_t x, int32_t) { return x < 4 ? Rgb{255, 255, 255} : kTextBlue; });
}

inline Bytes CalendarScreenPicture() {
    return Bmp(40, 40, 8, nullptr, [](int32_t, int32_t) { return kCalendarIndex; });
}

struct FixtureOptions {
    int32_t kind = 7;
    int32_t pages = 2;
    int16_t page1Link = -1;
    bool bigEndian = false;
};

// The byte-order mark, the outer packet's header with the layout record,
// and the project packet's fields up to its first page.
inline Writer FileHead(const FixtureOptions& options, bool zibs) {
    Writer w;
    w.U8(options.bigEndian ? 'M' : 'I');
    w.U8(options.bigEndian ? 'M' : 'I');
    w.bigEndian = options.bigEndian;
    w.Begin(7);
    char text[32] = {};
    std::strcpy(text, "Viewer File Version 1.0");
    for (char c : text) w.U8(static_cast<uint8_t>(c));
    w.I32(1);
    w.I32(options.kind);
    WriteLayout(w, zibs, options.kind, options.pages);
    w.EndHeader();
    w.Patch32(w.marks["dataOffset"], static_cast<int64_t>(w.Pos()));
    w.Mark("project");
    w.Begin(2);
    w.I32(options.kind);
    w.Mark("pageCount");
    w.I32(options.pages);
    w.I32(0);
    w.I16(zibs ? 1 : 0); // face count
    w.Box(0, 0, 1000, 1000);
    w.I32(1000);
    w.I32(2);
    WriteTitle(w);
    return w;
}

// Edition Tavik's form: page 0 with the four assets (and an asset of an
// unknown type code, passed over), page 1 empty or linked.
inline Writer TavikFile(const FixtureOptions& options = {}) {
    Writer w = FileHead(options, false);
    for (int32_t p = 0; p < options.pages; ++p) {
        w.Mark("page" + std::to_string(p));
        w.Begin(3);
        for (int32_t v : {p, 500, 500, 1000, 1000}) w.I32(v);
        w.I16(0);
        w.Mark("link" + std::to_string(p));
        w.I16(p == 1 ? options.page1Link : -1);
        w.I16(-1);
        w.I16(0);
        w.Mark("assetCount" + std::to_string(p));
        w.I32(p == 0 ? 5 : 0);
        if (p == 0) {
            w.Mark("photo");
            w.Begin(12);
            w.I16(100);
            w.Box(100, 100, 400, 400);
            w.I16(1);
            w.Raw(TavikPicturePacket(PackedDib(4, 4, kPhotoRed), options.bigEndian));
            w.EndHeader();
            TavikAssetPart(w, 3, 4, kPhotoPlace);
            w.End();
            w.Mark("text");
            w.Begin(6);
            w.I32(0);
            w.I32(0);
            w.I32(2);
            PicturesAfterReference(w, TextPicture(24), TextPicture(24));
            w.EndHeader();
            TavikAssetPart(w, 2, 2, kTextPlace);
            w.End();
            w.Mark("unknown");
            w.Begin(40);
            w.I32(1234);
            w.EndHeader();
            w.End();
            w.Mark("calendar");
            w.Begin(11);
            w.I16(1);
            w.I16(2);
            w.I16(2001);
            PicturesAfterReference(w, CalendarScreenPicture(),
                                   Bmp(8, 8, 24, [](int32_t, int32_t) { return kCalendarPrint; }));
            w.EndHeader();
            TavikAssetPart(w, 6, 3, kCalendarPlace);
            w.End();
            w.Mark("clipart");
            w.Begin(5);
            w.I32(7);
            const Bytes cgm = SquareCgm(kClipArtGreen.r, kClipArtGreen.g, kClipArtGreen.b);
            w.Mark("cgmReference");
            w.I32(static_cast<int64_t>(w.Pos()) + 16);
            w.I32(0);
            w.I32(static_cast<int32_t>(cgm.size()));
            w.I32(0);
            w.Raw(cgm);
            w.EndHeader();
            TavikAssetPart(w, 1, 1, kClipArtPlace);
            w.End();
        }
        w.EndHeader();
        w.EndMarker();
        w.End();
    }
    w.EndHeader();
    w.EndMarker();
    w.End();
    // The clip-art part: no picture for the document.
    w.Patch32(w.marks["clipArtOffset"], static_cast<int64_t>(w.Pos()));
    w.Mark("documentClipArt");
    w.I32(-1);
    w.Begin(5);
    w.I32(-1);
    for (int32_t v : {-1, 0, 0, 0}) w.I32(v);
    w.EndHeader();
    TavikAssetPart(w, 3, 1, PlacedAsset{500, 500, 1000, 1000});
    w.End();
    w.End();
    return w;
}

// Edition Zibs' form: the same page 0 (photo, text and calendar as stored
// pictures, the clip art as path data), page 1 empty; no document clip art.
inline Writer ZibsFile(const FixtureOptions& options = {}) {
    Writer w = FileHead(options, true);
    for (int32_t p = 0; p < options.pages; ++p) {
        w.Mark("page" + std::to_string(p));
        w.Begin(3);
        for (int32_t v : {p, 500, 500, 1000, 1000}) w.I32(v);
        w.I32(0); // outer box, packed
        w.I32(0);
        w.I16(0);
        w.I16(-1);
        w.I16(0);
        w.I32(-1);
        w.I32(-1);
        w.Mark("itemCount" + std::to_string(p));
        w.I32(1);
        for (int v : {10, 10, 20, 20, 0, 0, 1000, 1000}) w.I16(v);
        w.Mark("assetCount" + std::to_string(p));
        w.I32(p == 0 ? 4 : 0);
        if (p == 0) {
            w.Mark("photo");
            w.Begin(12);
            w.I16(100);
            w.Box(100, 100, 400, 400);
            w.I32(1);
            PicturesAfterReference(w, Bytes(), Bmp(4, 4, 32, [](int32_t, int32_t) { return kPhotoRed; }), 0);
            w.EndHeader();
            ZibsAssetPart(w, 4, 7, kPhotoPlace);
            w.End();
            w.Mark("text");
            w.Begin(6);
            w.I32(0);
            w.I32(0);
            w.I32(3);
            PicturesAfterReference(w, Bytes(), TextPicture(32), 0);
            w.EndHeader();
            ZibsAssetPart(w, 2, 3, kTextPlace);
            w.End();
            w.Mark("calendar");
            w.Begin(11);
            w.I16(2);
            w.I16(2001);
            w.U8(10);
            w.U8(20);
            w.U8(30);
            PicturesAfterReference(w, Bytes(), Bmp(8, 8, 32, [](int32_t, int32_t) { return kCalendarPrint; }), 0);
            w.EndHeader();
            ZibsAssetPart(w, 3, 8, kCalendarPlace);
            w.End();
            w.Mark("clipart");
            w.Begin(5);
            w.I32(1);
            for (int v : {0, 0, 100, 100}) w.I16(v);
            w.I16(1);
            w.Mark("pointCount");
            w.I32(4);
            for (int v : {0, 0, 100, 0, 100, 100, 0, 100}) w.I32(int64_t{v} << 16);
            w.I16(4);
            w.I16(6); // fill colour
            for (int v : {int{kClipArtGreen.r}, int{kClipArtGreen.g}, int{kClipArtGreen.b}, 0}) w.I16(v);
            w.I16(2); // move
            w.I16(0);
            w.I16(3); // three lines
            w.I16(3);
            w.I16(7); // fill
            w.I16(1);
            w.EndHeader();
            ZibsAssetPart(w, 1, 4, kClipArtPlace);
            w.End();
        }
        w.EndHeader();
        w.EndMarker();
        w.End();
    }
    w.EndHeader();
    w.EndMarker();
    w.End();
    w.Patch32(w.marks["clipArtOffset"], static_cast<int64_t>(w.Pos()));
    w.I32(-1);
    w.Begin(5);
    w.I32(0);
    w.EndHeader();
    ZibsAssetPart(w, 1, 4, PlacedAsset{500, 500, 1000, 1000});
    w.End();
    w.End();
    return w;
}

} // namespace viewertest
