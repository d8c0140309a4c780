#include "platform/DrawContext.h"

#include "platform/DrawingQt.h"
#include "platform/Font.h"
#include "platform/Window.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

namespace plat {

// Engine pixels are read and written as 32-bit words: blue in the lowest
// byte, the transparency byte in the highest, as Qt's RGB32 words have them.
static_assert(std::endian::native == std::endian::little, "pixel words assume a little-endian machine");

namespace {

constexpr int32_t kScreenDpi = 96;
constexpr uint32_t kColourMask = 0x00FFFFFFu;

int32_t PixelsToMm(int32_t pixels, int32_t dpi) {
    return dpi > 0 ? static_cast<int32_t>(std::lround(pixels * 25.4 / dpi)) : 0;
}

Box Normalised(const Box& box) {
    return Box{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
               std::max(box.top, box.bottom)};
}

// Coordinates far outside any device are held to a range where Qt's integer
// boxes and our sums cannot overflow.
constexpr int64_t kFarAway = 0x3FFFFFFF;
int HeldCoordinate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kFarAway, kFarAway)); }
int32_t HeldSum(int32_t a, int64_t b) { return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

// The box, moved by -offset, as Qt's box (empty when the box is).
QRect HeldRect(const Box& box, Point offset) {
    const Box b = Normalised(box);
    const int l = HeldCoordinate(static_cast<int64_t>(b.left) - offset.x);
    const int t = HeldCoordinate(static_cast<int64_t>(b.top) - offset.y);
    const int r = HeldCoordinate(static_cast<int64_t>(b.right) - offset.x);
    const int bottom = HeldCoordinate(static_cast<int64_t>(b.bottom) - offset.y);
    return QRect(QPoint(l, t), QPoint(r - 1, bottom - 1));
}

bool SameSize(const Box& a, const Box& b) {
    return static_cast<int64_t>(a.right) - a.left == static_cast<int64_t>(b.right) - b.left &&
           static_cast<int64_t>(a.bottom) - a.top == static_cast<int64_t>(b.bottom) - b.top;
}

Box ToBox(const QRect& rect) {
    if (rect.isEmpty()) return Box{};
    return Box{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// --- Clip ------------------------------------------------------------------------

struct Clip {
    enum class Kind { kNone, kBox, kPath };
    Kind kind = Kind::kNone;
    QRect box;         // device pixels
    QPainterPath path; // device pixels

    QRect Bounds(const QRect& device) const {
        switch (kind) {
        case Kind::kBox: return box & device;
        case Kind::kPath: return path.boundingRect().toAlignedRect() & device;
        case Kind::kNone: break;
        }
        return device;
    }
    bool Contains(const QPoint& p) const {
        switch (kind) {
        case Kind::kBox: return box.contains(p);
        case Kind::kPath: return path.contains(QPointF(p.x() + 0.5, p.y() + 0.5));
        case Kind::kNone: break;
        }
        return true;
    }
    void ApplyTo(QPainter& painter) const {
        if (kind == Kind::kBox) painter.setClipRect(box);
        if (kind == Kind::kPath) painter.setClipPath(path);
    }
};

// --- Palette -------------------------------------------------------------------------

class PaletteMap {
public:
    void Set(const PaletteEntry* entries) {
        if (entries != nullptr)
            std::copy(entries, entries + kPaletteSize, fEntries.begin());
        else
            fEntries.fill(PaletteEntry{});
        fNearest.clear();
    }
    const PaletteEntry* Entries() const { return fEntries.data(); }
    uint32_t Rgb(uint32_t index) const {
        const PaletteEntry& e = fEntries[index < kPaletteSize ? index : 0];
        return (static_cast<uint32_t>(e.red) << 16) | (static_cast<uint32_t>(e.green) << 8) | e.blue;
    }
    // The first entry nearest the colour (0x00RRGGBB), by squared distance.
    uint8_t Nearest(uint32_t rgb) {
        rgb &= kColourMask;
        const auto known = fNearest.find(rgb);
        if (known != fNearest.end()) return known->second;
        const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
                  b = static_cast<int>(rgb & 0xFF);
        int best = 0;
        int bestDistance = 0x7FFFFFFF;
        for (int i = 0; i < kPaletteSize && bestDistance > 0; ++i) {
            const PaletteEntry& e = fEntries[static_cast<size_t>(i)];
            const int dr = e.red - r, dg = e.green - g, db = e.blue - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        if (fNearest.size() > 65536) fNearest.clear();
        fNearest.emplace(rgb, static_cast<uint8_t>(best));
        return static_cast<uint8_t>(best);
    }

private:
    std::array<PaletteEntry, kPaletteSize> fEntries{};
    std::unordered_map<uint32_t, uint8_t> fNearest;
};

// --- Targets ----------------------------------------------------------------------------

// How a painted area goes back into pixels.
enum class PaintMode {
    kColour,     // painted pixels take their colour
    kXor,        // painted pixels take their colour exclusive-or'ed in (on 8-bit
                 // pixels the painted colours are palette indexes)
    kTextOnIndex // 8-bit text: pixels covered at least half take the text colour
};

// The colour (0x00RRGGBB) of pixel x of a row of 32-, 24- or 8-bit pixels;
// 8-bit pixels are looked up in the palette.
uint32_t PixelRgb(const uint8_t* row, int32_t bitsPerPixel, int32_t x, const PaletteMap& palette) {
    switch (bitsPerPixel) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
        return v & kColourMask;
    }
    case 24: {
        const uint8_t* p = row + static_cast<size_t>(x) * 3;
        return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    default: return palette.Rgb(row[x]);
    }
}

// An engine pixel (transparency byte on top) as Qt's premultiplied pixel
// (opacity on top), and back. A pixel without opacity is clear black.
uint32_t Premultiplied(uint32_t pixel) {
    const uint32_t opacity = 255 - (pixel >> 24);
    if (opacity == 255) return 0xFF000000u | pixel;
    uint32_t result = opacity << 24;
    for (int shift : {0, 8, 16}) result |= (((pixel >> shift) & 0xFF) * opacity + 127) / 255 << shift;
    return result;
}
uint32_t WithTransparency(uint32_t premultiplied) {
    const uint32_t opacity = premultiplied >> 24;
    if (opacity == 0) return 0xFF000000u;
    uint32_t result = (255 - opacity) << 24;
    for (int shift : {0, 8, 16}) {
        const uint32_t channel = (((premultiplied >> shift) & 0xFF) * 255 + opacity / 2) / opacity;
        result |= std::min<uint32_t>(channel, 255) << shift;
    }
    return result;
}

class Target {
public:
    virtual ~Target() = default;
    // Called before every use: a window follows its client size here.
    virtual void Prepare() {}
    virtual DeviceCaps Caps() const = 0;
    virtual QRect DeviceRect() const = 0;
    virtual bool SupportsRasterOps() const = 0;
    // Runs `draw` with a painter in device pixels, clipped to `clip`; only
    // `bounds` (within the device) can change.
    virtual void Paint(const QRect& bounds, const Clip& clip, PaintMode mode, uint32_t textRgb,
                       const std::function<void(QPainter&)>& draw) = 0;
};

// Pixels in memory. Painting copies the affected area into a 32-bit scratch
// image whose transparency bytes are all 0 (to Qt: fully transparent), lets
// Qt paint there (every pixel Qt paints becomes non-zero in that byte), and
// writes back exactly the painted pixels in the target's format. XOR is done
// here, not by Qt (whose raster operations keep the transparency byte): the
// shape is painted in its colours on an empty scratch and each painted
// colour is combined with the pixel.
// Plain painting on 32-bit pixels takes their transparency into account: the
// scratch holds them as Qt's premultiplied alpha (opacity = 255 minus the
// transparency byte), so a text edge that partly covers a clear pixel keeps
// the text's colour and becomes partly clear, instead of being mixed with
// whatever colour the clear pixel happens to hold (black in a new drawing:
// a dark fringe once the drawing is laid over the page). Only pixels whose
// scratch value changed are written back, so untouched ones keep their bytes.
class PixelTarget : public Target {
public:
    PixelTarget(const PixelImage& image, PaletteMap& palette) : fImage(image), fPalette(palette) {}

    DeviceCaps Caps() const override {
        DeviceCaps caps;
        caps.width = fImage.width;
        caps.height = fImage.height;
        caps.bitsPerPixel = fImage.bitsPerPixel;
        caps.dpiX = kScreenDpi;
        caps.dpiY = kScreenDpi;
        caps.widthMm = PixelsToMm(fImage.width, kScreenDpi);
        caps.heightMm = PixelsToMm(fImage.height, kScreenDpi);
        return caps;
    }
    QRect DeviceRect() const override { return QRect(0, 0, fImage.width, fImage.height); }
    bool SupportsRasterOps() const override { return true; }
    int32_t Depth() const { return fImage.bitsPerPixel; }

    void Paint(const QRect& bounds, const Clip& clip, PaintMode mode, uint32_t textRgb,
               const std::function<void(QPainter&)>& draw) override {
        const int w = bounds.width(), h = bounds.height();
        fScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        const bool withTransparency = mode == PaintMode::kColour && fImage.bitsPerPixel == 32;
        if (mode == PaintMode::kXor)
            std::fill(fScratch.begin(), fScratch.end(), 0u);
        else if (withTransparency)
            LoadPremultiplied(bounds);
        else
            Load(bounds);
        {
            QImage image(reinterpret_cast<uchar*>(fScratch.data()), w, h, w * 4,
                         withTransparency ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            QPainter painter(&image);
            painter.translate(-bounds.x(), -bounds.y());
            clip.ApplyTo(painter);
            draw(painter);
        }
        if (withTransparency)
            StorePremultiplied(bounds);
        else
            Store(bounds, mode, textRgb);
        Touched(bounds);
    }

    // Direct pixel work (no Qt), on device pixels within the device.
    // Every pixel of one colour has the same bytes: the top row is written
    // pixel by pixel and the rows below are copies of it (a fill is the
    // stage's background under every redrawn box, so it must be cheap).
    void FillRect(const QRect& rect, uint32_t rgb, int32_t index) {
        if (rect.isEmpty()) return;
        for (int x = rect.left(); x <= rect.right(); ++x) Write(x, rect.top(), rgb, index);
        const size_t bytes = static_cast<size_t>(fImage.bitsPerPixel / 8);
        const size_t offset = static_cast<size_t>(rect.left()) * bytes;
        const size_t length = static_cast<size_t>(rect.width()) * bytes;
        const uint8_t* first = Row(rect.top()) + offset;
        for (int y = rect.top() + 1; y <= rect.bottom(); ++y) std::memcpy(Row(y) + offset, first, length);
        Touched(rect);
    }
    void SetPixel(const QPoint& p, uint32_t rgb, int32_t index) {
        Write(p.x(), p.y(), rgb, index);
        Touched(QRect(p, QSize(1, 1)));
    }
    uint32_t Read(int x, int y) const {
        return PixelRgb(Row(y), fImage.bitsPerPixel, x, fPalette);
    }
    // Moves the pixels of `from` (within the device) to start at `to`, bytes as
    // they are.
    void Move(const QRect& from, const QPoint& to) {
        const size_t bytes = static_cast<size_t>(fImage.bitsPerPixel / 8);
        const size_t length = static_cast<size_t>(from.width()) * bytes;
        const int dy = to.y() - from.y();
        auto moveRow = [&](int y) {
            std::memmove(Row(y + dy) + static_cast<size_t>(to.x()) * bytes,
                         Row(y) + static_cast<size_t>(from.x()) * bytes, length);
        };
        if (dy > 0)
            for (int y = from.bottom(); y >= from.top(); --y) moveRow(y);
        else
            for (int y = from.top(); y <= from.bottom(); ++y) moveRow(y);
        Touched(QRect(to, from.size()));
    }
    // After direct writes: the pixels of `rect` changed.
    void Changed(const QRect& rect) { Touched(rect); }
    // Writes a colour (0x00RRGGBB) at a device pixel; on 8-bit pixels
    // `index` (0 to 255) when given, else the nearest palette entry.
    void Write(int x, int y, uint32_t rgb, int32_t index = -1) {
        uint8_t* row = Row(y);
        switch (fImage.bitsPerPixel) {
        case 32: {
            const uint32_t v = rgb & kColourMask; // transparency byte 0: opaque
            std::memcpy(row + static_cast<size_t>(x) * 4, &v, 4);
            break;
        }
        case 24: {
            uint8_t* p = row + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(rgb);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb >> 16);
            break;
        }
        default: row[x] = index >= 0 ? static_cast<uint8_t>(index) : fPalette.Nearest(rgb); break;
        }
    }

protected:
    // The window's presentation follows every change.
    virtual void Touched(const QRect&) {}
    void Reset(const PixelImage& image) { fImage = image; }

private:
    uint8_t* Row(int y) const {
        return static_cast<uint8_t*>(fImage.topRow) + static_cast<ptrdiff_t>(y) * fImage.strideBytes;
    }

    void Load(const QRect& bounds) {
        uint32_t* out = fScratch.data();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y)
            for (int x = bounds.left(); x <= bounds.right(); ++x) *out++ = Read(x, y);
    }

    // 32-bit pixels as premultiplied Qt pixels; fLoaded keeps them to tell
    // what painting changed.
    void LoadPremultiplied(const QRect& bounds) {
        uint32_t* out = fScratch.data();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            const uint8_t* row = Row(y);
            for (int x = bounds.left(); x <= bounds.right(); ++x) {
                uint32_t v;
                std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
                *out++ = Premultiplied(v);
            }
        }
        fLoaded = fScratch;
    }
    void StorePremultiplied(const QRect& bounds) {
        const uint32_t* in = fScratch.data();
        const uint32_t* was = fLoaded.data();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            uint8_t* row = Row(y);
            for (int x = bounds.left(); x <= bounds.right(); ++x, ++in, ++was) {
                if (*in == *was) continue;
                const uint32_t v = WithTransparency(*in);
                std::memcpy(row + static_cast<size_t>(x) * 4, &v, 4);
            }
        }
    }

    void Store(const QRect& bounds, PaintMode mode, uint32_t textRgb) {
        const uint32_t* in = fScratch.data();
        const int32_t textIndex = (mode == PaintMode::kTextOnIndex) ? fPalette.Nearest(textRgb) : -1;
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            for (int x = bounds.left(); x <= bounds.right(); ++x) {
                const uint32_t v = *in++;
                const uint32_t painted = v >> 24;
                if (painted == 0) continue;
                switch (mode) {
                case PaintMode::kColour: Write(x, y, v); break;
                case PaintMode::kXor:
                    if (fImage.bitsPerPixel == 8)
                        Write(x, y, 0, static_cast<int32_t>((Row(y)[x] ^ v) & 0xFF));
                    else
                        Write(x, y, Read(x, y) ^ (v & kColourMask));
                    break;
                case PaintMode::kTextOnIndex:
                    if (painted >= 128) Write(x, y, textRgb, textIndex);
                    break;
                }
            }
        }
    }

    PixelImage fImage;
    PaletteMap& fPalette;
    std::vector<uint32_t> fScratch;
    std::vector<uint32_t> fLoaded;
};

// A window's pixels: kept here at the client size and presented after every
// change.
class WindowTarget : public PixelTarget {
public:
    WindowTarget(WindowHandle window, PaletteMap& palette) : PixelTarget(PixelImage{}, palette), fWindow(window) {
        Prepare();
    }

    void Prepare() override {
        const Box client = ClientBox(fWindow);
        const int32_t w = std::max(0, client.Width()), h = std::max(0, client.Height());
        if (w == fWidth && h == fHeight) return;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int32_t y = 0; y < std::min(h, fHeight); ++y)
            std::copy_n(fPixels.begin() + static_cast<ptrdiff_t>(y) * fWidth, std::min(w, fWidth),
                        pixels.begin() + static_cast<ptrdiff_t>(y) * w);
        fPixels.swap(pixels);
        fWidth = w;
        fHeight = h;
        Reset(PixelImage{fPixels.empty() ? nullptr : fPixels.data(), w, h, w * 4, 32});
    }

    DeviceCaps Caps() const override {
        DeviceCaps caps = PixelTarget::Caps();
        caps.bitsPerPixel = 32;
        return caps;
    }

protected:
    void Touched(const QRect& rect) override {
        if (rect.isEmpty()) return;
        PresentPixels(fWindow, fPixels.data(), fWidth, fHeight, fWidth * 4, ToBox(rect),
                      Point{rect.left(), rect.top()});
    }

private:
    WindowHandle fWindow;
    std::vector<uint32_t> fPixels;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
};

// A printer page: Qt paints on the page's device directly.
class PageTarget : public Target {
public:
    PageTarget(QPainter& painter, const DeviceCaps& caps) : fPainter(painter), fCaps(caps) {}

    DeviceCaps Caps() const override { return fCaps; }
    QRect DeviceRect() const override { return QRect(0, 0, fCaps.width, fCaps.height); }
    bool SupportsRasterOps() const override { return false; }
    void Paint(const QRect&, const Clip& clip, PaintMode, uint32_t,
               const std::function<void(QPainter&)>& draw) override {
        fPainter.save();
        fPainter.resetTransform();
        fPainter.setClipping(false);
        // Pixels go to the page as they are (not recompressed lossily).
        fPainter.setRenderHint(QPainter::LosslessImageRendering);
        clip.ApplyTo(fPainter);
        draw(fPainter);
        fPainter.restore();
    }

private:
    QPainter& fPainter;
    DeviceCaps fCaps;
};

// --- State ---------------------------------------------------------------------------------

struct State {
    Pen pen;
    Brush brush;
    FillMode fillMode = FillMode::kAlternate;
    RasterOp rasterOp = RasterOp::kCopyPen;
    ColourValue textColour = RgbColour(0, 0, 0);
    const Font* font = nullptr;
    Point origin;
    Point position;
    Clip clip;
    // The path: built between BeginPath and EndPath, in device pixels.
    bool pathBuilding = false;
    bool pathEnded = false;
    bool figureOpen = false;
    QPainterPath path;
};

// What an operation paints, for the choice of how its pixels go back.
enum class Usage {
    kShape, // pen and brush: the raster operation applies
    kPlain, // fills and pixel copies: always painted
    kText,
};

} // namespace

// --- The context's implementation -------------------------------------------------------------

struct DrawContext::Impl {
    std::unique_ptr<Target> fTarget;
    PixelTarget* fPixels = nullptr; // fTarget when it holds pixels
    PaletteMap fPalette;
    State fState;
    std::vector<State> fSaved;
    std::unique_ptr<Font> fDefaultFont;
    // During an XOR operation on 8-bit pixels colours are palette indexes.
    bool fIndexColours = false;

    static std::unique_ptr<DrawContext> Wrap(std::unique_ptr<Impl> impl) {
        return std::unique_ptr<DrawContext>(new DrawContext(std::move(impl)));
    }

    QPointF Device(Point p) const {
        return QPointF(static_cast<double>(p.x) - fState.origin.x, static_cast<double>(p.y) - fState.origin.y);
    }
    QRectF DeviceBox(const Box& box) const {
        return QRectF(Device(Point{box.left, box.top}), Device(Point{box.right, box.bottom}));
    }
    QRect DeviceRectOf(const Box& box) const { return HeldRect(box, fState.origin); }
    // A device box in logical coordinates; empty stays empty (all zero).
    Box LogicalBox(const QRect& rect) const {
        if (rect.isEmpty()) return Box{};
        const Box b = ToBox(rect);
        const Point o = fState.origin;
        return Box{HeldSum(b.left, o.x), HeldSum(b.top, o.y), HeldSum(b.right, o.x), HeldSum(b.bottom, o.y)};
    }

    bool Is8Bit() const { return fPixels != nullptr && fPixels->Depth() == 8; }
    // A colour as 0x00RRGGBB.
    uint32_t Rgb(ColourValue colour) const {
        if (IsPaletteColour(colour)) return fPalette.Rgb(colour & 0xFFFF);
        return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    }
    int32_t ExactIndex(ColourValue colour) const {
        if (!IsPaletteColour(colour)) return -1;
        const uint32_t index = colour & 0xFFFF;
        return index < kPaletteSize ? static_cast<int32_t>(index) : 0;
    }
    // The colour Qt paints with.
    QColor PaintColour(ColourValue colour) {
        if (fIndexColours) {
            const int32_t exact = ExactIndex(colour);
            return QColor::fromRgb(0xFF000000u |
                                   (exact >= 0 ? static_cast<QRgb>(exact) : fPalette.Nearest(Rgb(colour))));
        }
        return QColor::fromRgb(0xFF000000u | Rgb(colour));
    }

    // --- Painting ---
    QRect Visible(const QRectF& deviceBounds) const {
        const QRect device = fTarget->DeviceRect();
        const QRectF held = deviceBounds.adjusted(-1, -1, 1, 1) & QRectF(device);
        if (held.isEmpty()) return QRect();
        return held.toAlignedRect() & fState.clip.Bounds(device);
    }

    void Paint(const QRectF& deviceBounds, Usage usage, const std::function<void(QPainter&)>& draw) {
        fTarget->Prepare();
        const QRect bounds = Visible(deviceBounds);
        if (bounds.isEmpty()) return;
        const bool xorOp = usage == Usage::kShape && XorActive();
        PaintMode mode = PaintMode::kColour;
        if (xorOp) mode = PaintMode::kXor;
        if (Is8Bit() && usage == Usage::kText) mode = PaintMode::kTextOnIndex;
        fIndexColours = xorOp && Is8Bit();
        fTarget->Paint(bounds, fState.clip, mode, Rgb(fState.textColour), draw);
        fIndexColours = false;
    }

    bool XorActive() const { return fState.rasterOp == RasterOp::kXorPen && fTarget->SupportsRasterOps(); }

    // --- Pens and brushes ---
    bool HasPen() const { return fState.pen.kind != PenKind::kNull; }
    bool HasBrush() const { return fState.brush.kind != BrushKind::kNull; }
    bool WidePen() const { return fState.pen.width > 1; }
    double PenWidth() const { return WidePen() ? fState.pen.width : 1.0; }
    QPen MakePen() {
        const Pen& pen = fState.pen;
        QPen qpen(PaintColour(pen.colour));
        if (!WidePen()) {
            // Qt's one-pixel lines with flat ends leave out the last pixel.
            qpen.setWidth(0);
            qpen.setCapStyle(Qt::FlatCap);
            qpen.setJoinStyle(Qt::MiterJoin);
            return qpen;
        }
        qpen.setWidth(std::min(pen.width, kMaxPenWidth));
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(Qt::RoundJoin);
        if (pen.kind == PenKind::kGeometric) {
            qpen.setCapStyle(pen.cap == LineCap::kFlat     ? Qt::FlatCap
                             : pen.cap == LineCap::kSquare ? Qt::SquareCap
                                                           : Qt::RoundCap);
            // Qt's SVG miter bevels a join longer than the limit, measured as
            // the system's is: from the inner to the outer corner, in widths.
            qpen.setJoinStyle(pen.join == LineJoin::kBevel   ? Qt::BevelJoin
                              : pen.join == LineJoin::kMiter ? Qt::SvgMiterJoin
                                                             : Qt::RoundJoin);
            qpen.setMiterLimit(kMiterLimit);
        }
        return qpen;
    }
    double StrokeMargin() const {
        if (!WidePen()) return 2.0;
        const bool miter = fState.pen.kind == PenKind::kGeometric && fState.pen.join == LineJoin::kMiter;
        return (miter ? PenWidth() * kMiterLimit / 2.0 : PenWidth()) + 2.0;
    }
    Qt::FillRule FillRule() const { return fState.fillMode == FillMode::kWinding ? Qt::WindingFill : Qt::OddEvenFill; }

    // Fills `fill` with the brush and strokes `stroke` with the pen (either
    // may be empty). Filled shapes take pixel corners, lines pixel centres:
    // a wide pen's line is moved half a pixel onto the centres of the pixels
    // it names (Qt's one-pixel lines already cover them).
    void DrawShape(QPainterPath fill, QPainterPath stroke) {
        const bool pen = HasPen() && !stroke.isEmpty();
        const bool brush = HasBrush() && !fill.isEmpty();
        if (!pen && !brush) return;
        if (pen && WidePen()) stroke.translate(0.5, 0.5);
        fill.setFillRule(FillRule());
        QRectF bounds;
        if (brush) bounds = fill.boundingRect();
        if (pen) {
            const double m = StrokeMargin();
            bounds |= stroke.boundingRect().adjusted(-m, -m, m, m);
        }
        Paint(bounds, Usage::kShape, [&](QPainter& painter) {
            if (brush) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(PaintColour(fState.brush.colour));
                painter.drawPath(fill);
            }
            if (pen) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(MakePen());
                painter.drawPath(stroke);
            }
        });
    }

    // The outline box of Rectangle and Ellipse, in the coordinates of the
    // pixels the line runs through (see DrawShape). Where the pen overlaps
    // the brush, the pen's pixel counts (also under XOR: each pixel is
    // combined once).
    QRectF OutlineBox(const QRectF& area) const {
        if (fState.pen.kind == PenKind::kInsideFrame && WidePen()) {
            const double inset = (PenWidth() - 1.0) / 2.0;
            return QRectF(area.left() + inset, area.top() + inset, area.width() - PenWidth(),
                          area.height() - PenWidth());
        }
        return QRectF(area.left(), area.top(), area.width() - 1.0, area.height() - 1.0);
    }

    // --- Paths ---
    void StartFigure() {
        if (!fState.figureOpen) {
            fState.path.moveTo(Device(fState.position));
            fState.figureOpen = true;
        }
    }
    void AddFigure(const QPainterPath& figure) {
        fState.path.addPath(figure);
        fState.figureOpen = false;
    }
    bool TakeEndedPath(QPainterPath& path) {
        if (!fState.pathEnded) return false;
        path = fState.path;
        fState.path = QPainterPath();
        fState.pathEnded = false;
        return true;
    }

    QPolygonF DevicePolygon(const Point* points, int32_t count) const {
        QPolygonF polygon;
        polygon.reserve(count);
        for (int32_t i = 0; i < count; ++i) polygon << Device(points[i]);
        return polygon;
    }

    const Font& CurrentFont() {
        if (fState.font != nullptr) return *fState.font;
        if (!fDefaultFont) fDefaultFont = std::make_unique<Font>(FontDescription{});
        return *fDefaultFont;
    }

    // Draws the text with its baseline starting at the logical point;
    // answers how far the pen moved (logical).
    Point DrawText(Point at, std::string_view text) {
        Font::Impl& font = CurrentFont().Internals();
        std::vector<dq::PlacedGlyph> placed;
        const int32_t width = font.Layout(text, &placed);
        const double degrees = font.fDescription.escapement / 10.0;
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        if (!placed.empty()) {
            const QPointF start = Device(at);
            QTransform turn;
            turn.translate(start.x(), start.y());
            turn.rotate(-degrees);
            const TextMetrics& m = font.fMetrics;
            const double h = font.fDescription.characterHeight;
            const QRectF cell(-h, -(m.ascent + h), width + 2.0 * h, m.ascent + m.descent + 2.0 * h);
            // The underline runs along the whole text, under the baseline
            // where the primary face puts it.
            QRectF underline;
            if (font.fDescription.underline) {
                const QRawFont& face = font.fSlots.front();
                const double thickness = std::max(1.0, std::round(face.lineThickness()));
                const double below = std::max(1.0, std::round(face.underlinePosition()));
                underline = QRectF(0.0, below, width, thickness);
            }
            Paint(turn.mapRect(cell), Usage::kText, [&](QPainter& painter) {
                painter.setTransform(turn, true);
                painter.setPen(PaintColour(fState.textColour));
                size_t first = 0;
                while (first < placed.size()) {
                    size_t end = first;
                    QList<quint32> glyphs;
                    QList<QPointF> positions;
                    while (end < placed.size() && placed[end].slot == placed[first].slot) {
                        glyphs.push_back(placed[end].glyph);
                        positions.push_back(QPointF(placed[end].x, 0.0));
                        ++end;
                    }
                    QGlyphRun run;
                    run.setRawFont(font.fSlots[static_cast<size_t>(placed[first].slot)]);
                    run.setGlyphIndexes(glyphs);
                    run.setPositions(positions);
                    painter.drawGlyphRun(QPointF(0.0, 0.0), run);
                    first = end;
                }
                if (!underline.isEmpty()) painter.fillRect(underline, painter.pen().color());
            });
        }
        return Point{static_cast<int32_t>(std::lround(width * std::cos(radians))),
                     static_cast<int32_t>(-std::lround(width * std::sin(radians)))};
    }
};

// --- Makers --------------------------------------------------------------------------------------

bool IsUsablePixelImage(const PixelImage& image) {
    if (image.topRow == nullptr || image.width <= 0 || image.height <= 0) return false;
    if (image.bitsPerPixel != 8 && image.bitsPerPixel != 24 && image.bitsPerPixel != 32) return false;
    const int64_t rowBytes = static_cast<int64_t>(image.width) * (image.bitsPerPixel / 8);
    return std::abs(static_cast<int64_t>(image.strideBytes)) >= rowBytes;
}

DrawContext::DrawContext(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}
DrawContext::~DrawContext() = default;

std::unique_ptr<DrawContext> DrawContext::ForPixels(const PixelImage& image, const PaletteEntry* palette) {
    if (!IsUsablePixelImage(image)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->fPalette.Set(palette);
    auto target = std::make_unique<PixelTarget>(image, impl->fPalette);
    impl->fPixels = target.get();
    impl->fTarget = std::move(target);
    return Impl::Wrap(std::move(impl));
}

std::unique_ptr<DrawContext> DrawContext::ForWindow(WindowHandle window) {
    if (!WindowExists(window)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->fPalette.Set(nullptr);
    auto target = std::make_unique<WindowTarget>(window, impl->fPalette);
    impl->fPixels = target.get();
    impl->fTarget = std::move(target);
    return Impl::Wrap(std::move(impl));
}

namespace dq {

std::unique_ptr<DrawContext> NewPageContext(QPainter& painter, const DeviceCaps& caps) {
    auto impl = std::make_unique<DrawContext::Impl>();
    impl->fPalette.Set(nullptr);
    impl->fTarget = std::make_unique<PageTarget>(painter, caps);
    return DrawContext::Impl::Wrap(std::move(impl));
}

} // namespace dq

DeviceCaps DrawContext::Capabilities() const {
    fImpl->fTarget->Prepare();
    return fImpl->fTarget->Caps();
}

// --- State ------------------------------------------------------------------------------------------

int32_t DrawContext::SaveState() {
    fImpl->fSaved.push_back(fImpl->fState);
    return static_cast<int32_t>(fImpl->fSaved.size());
}

bool DrawContext::RestoreState() {
    if (fImpl->fSaved.empty()) return false;
    fImpl->fState = std::move(fImpl->fSaved.back());
    fImpl->fSaved.pop_back();
    return true;
}

Pen DrawContext::SetPen(const Pen& pen) { return std::exchange(fImpl->fState.pen, pen); }
Brush DrawContext::SetBrush(const Brush& brush) { return std::exchange(fImpl->fState.brush, brush); }
FillMode DrawContext::SetFillMode(FillMode mode) { return std::exchange(fImpl->fState.fillMode, mode); }
RasterOp DrawContext::SetRasterOp(RasterOp op) { return std::exchange(fImpl->fState.rasterOp, op); }
ColourValue DrawContext::SetTextColour(ColourValue colour) { return std::exchange(fImpl->fState.textColour, colour); }
const Font* DrawContext::SelectFont(const Font* font) { return std::exchange(fImpl->fState.font, font); }
Point DrawContext::SetOrigin(Point origin) { return std::exchange(fImpl->fState.origin, origin); }
Point DrawContext::Origin() const { return fImpl->fState.origin; }
void DrawContext::SetPalette(const PaletteEntry* entries) { fImpl->fPalette.Set(entries); }
const PaletteEntry* DrawContext::Palette() const { return fImpl->fPalette.Entries(); }

// --- Clip ----------------------------------------------------------------------------------------------

void DrawContext::SetClipBox(const Box* deviceBox) {
    Clip& clip = fImpl->fState.clip;
    if (deviceBox == nullptr) {
        clip = Clip{};
        return;
    }
    clip = Clip{Clip::Kind::kBox, HeldRect(*deviceBox, Point{}), {}};
}

void DrawContext::IntersectClipBox(const Box& box) {
    Clip& clip = fImpl->fState.clip;
    const QRect rect = fImpl->DeviceRectOf(box);
    switch (clip.kind) {
    case Clip::Kind::kNone: clip = Clip{Clip::Kind::kBox, rect, {}}; break;
    case Clip::Kind::kBox: clip.box = clip.box & rect; break;
    case Clip::Kind::kPath: {
        QPainterPath area;
        area.addRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height()));
        clip.path = clip.path.intersected(area);
        break;
    }
    }
}

Box DrawContext::ClipBounds() const {
    fImpl->fTarget->Prepare();
    const QRect bounds = fImpl->fState.clip.Bounds(fImpl->fTarget->DeviceRect());
    if (bounds.isEmpty()) return Box{};
    return fImpl->LogicalBox(bounds);
}

// --- Current position ------------------------------------------------------------------------------------

Point DrawContext::MoveTo(Point point) {
    State& s = fImpl->fState;
    if (s.pathBuilding) {
        s.path.moveTo(fImpl->Device(point));
        s.figureOpen = true;
    }
    return std::exchange(s.position, point);
}

Point DrawContext::CurrentPosition() const { return fImpl->fState.position; }

// --- Drawing -----------------------------------------------------------------------------------------------

void DrawContext::FillBox(const Box& box, ColourValue colour) {
    Impl& d = *fImpl;
    const Box b = Normalised(box);
    if (b.IsEmpty()) return;
    if (d.fPixels != nullptr && d.fState.clip.kind != Clip::Kind::kPath) {
        d.fTarget->Prepare();
        const QRect rect = d.DeviceRectOf(b) & d.fState.clip.Bounds(d.fTarget->DeviceRect());
        if (!rect.isEmpty()) d.fPixels->FillRect(rect, d.Rgb(colour), d.ExactIndex(colour));
        return;
    }
    const QRectF area = d.DeviceBox(b);
    d.Paint(area, Usage::kPlain, [&](QPainter& painter) { painter.fillRect(area, d.PaintColour(colour)); });
}

void DrawContext::SetPixel(Point point, ColourValue colour) {
    Impl& d = *fImpl;
    const QPoint p(HeldCoordinate(static_cast<int64_t>(point.x) - d.fState.origin.x),
                   HeldCoordinate(static_cast<int64_t>(point.y) - d.fState.origin.y));
    const QRect device(p, QSize(1, 1));
    if (d.fPixels != nullptr) {
        d.fTarget->Prepare();
        if (d.fTarget->DeviceRect().contains(p) && d.fState.clip.Contains(p))
            d.fPixels->SetPixel(p, d.Rgb(colour), d.ExactIndex(colour));
        return;
    }
    d.Paint(QRectF(device), Usage::kPlain, [&](QPainter& painter) { painter.fillRect(device, d.PaintColour(colour)); });
}

void DrawContext::LineTo(Point point) {
    Impl& d = *fImpl;
    State& s = d.fState;
    if (s.pathBuilding) {
        d.StartFigure();
        s.path.lineTo(d.Device(point));
    } else {
        QPainterPath line(d.Device(s.position));
        line.lineTo(d.Device(point));
        d.DrawShape(QPainterPath(), line);
    }
    s.position = point;
}

void DrawContext::Polyline(const Point* points, int32_t count) {
    if (points == nullptr || count < 2) return;
    Impl& d = *fImpl;
    QPainterPath line;
    line.addPolygon(d.DevicePolygon(points, count));
    if (d.fState.pathBuilding)
        d.AddFigure(line);
    else
        d.DrawShape(QPainterPath(), line);
}

void DrawContext::PolyBezierTo(const Point* points, int32_t count) {
    if (points == nullptr || count <= 0 || count % 3 != 0) return;
    Impl& d = *fImpl;
    State& s = d.fState;
    QPainterPath curve(d.Device(s.position));
    if (s.pathBuilding) d.StartFigure();
    for (int32_t i = 0; i < count; i += 3) {
        const QPointF c1 = d.Device(points[i]), c2 = d.Device(points[i + 1]), end = d.Device(points[i + 2]);
        (s.pathBuilding ? s.path : curve).cubicTo(c1, c2, end);
    }
    if (!s.pathBuilding) d.DrawShape(QPainterPath(), curve);
    s.position = points[count - 1];
}

void DrawContext::Polygon(const Point* points, int32_t count) {
    if (points == nullptr || count < 2) return;
    PolyPolygon(points, &count, 1);
}

void DrawContext::PolyPolygon(const Point* points, const int32_t* counts, int32_t polygonCount) {
    if (points == nullptr || counts == nullptr || polygonCount <= 0) return;
    for (int32_t i = 0; i < polygonCount; ++i)
        if (counts[i] < 2) return;
    Impl& d = *fImpl;
    QPainterPath shape;
    const Point* next = points;
    for (int32_t i = 0; i < polygonCount; ++i) {
        QPolygonF polygon = d.DevicePolygon(next, counts[i]);
        polygon << polygon.front();
        shape.addPolygon(polygon);
        shape.closeSubpath();
        next += counts[i];
    }
    if (d.fState.pathBuilding)
        d.AddFigure(shape);
    else
        d.DrawShape(shape, shape);
}

void DrawContext::Rectangle(const Box& box) {
    Impl& d = *fImpl;
    const Box b = Normalised(box);
    if (b.IsEmpty()) return;
    const QRectF area = d.DeviceBox(b);
    QPainterPath fill;
    fill.addRect(area);
    if (d.fState.pathBuilding) {
        d.AddFigure(fill);
        return;
    }
    QPainterPath outline;
    const QRectF line = d.OutlineBox(area);
    if (line.width() < 0.0 || line.height() < 0.0) {
        // An inside-frame line wider than the box fills it.
        Brush brush = std::exchange(d.fState.brush, Brush{BrushKind::kSolid, d.fState.pen.colour});
        d.DrawShape(fill, QPainterPath());
        d.fState.brush = brush;
        return;
    }
    outline.addRect(line);
    d.DrawShape(fill, outline);
}

void DrawContext::Ellipse(const Box& box) {
    Impl& d = *fImpl;
    const Box b = Normalised(box);
    if (b.IsEmpty()) return;
    const QRectF area = d.DeviceBox(b);
    if (d.fState.pathBuilding) {
        QPainterPath figure;
        figure.addEllipse(area);
        d.AddFigure(figure);
        return;
    }
    // Curves, unlike straight lines, are drawn through pixel centres: the
    // ellipse runs through the centres of the box's outermost pixels, and
    // the brush fills what lies within (as the line would leave it).
    const QRectF centres(area.left() + 0.5, area.top() + 0.5, area.width() - 1.0, area.height() - 1.0);
    QPainterPath fill;
    fill.addEllipse(centres);
    QRectF line = d.OutlineBox(area);
    if (line.width() < 0.0 || line.height() < 0.0) {
        // An inside-frame line wider than the box fills the ellipse.
        Brush brush = std::exchange(d.fState.brush, Brush{BrushKind::kSolid, d.fState.pen.colour});
        d.DrawShape(fill, QPainterPath());
        d.fState.brush = brush;
        return;
    }
    if (!d.WidePen()) line.translate(0.5, 0.5);
    QPainterPath outline;
    outline.addEllipse(line);
    d.DrawShape(fill, outline);
}

// --- Paths -----------------------------------------------------------------------------------------------------

void DrawContext::BeginPath() {
    State& s = fImpl->fState;
    s.path = QPainterPath();
    s.pathBuilding = true;
    s.pathEnded = false;
    s.figureOpen = false;
}

bool DrawContext::EndPath() {
    State& s = fImpl->fState;
    if (!s.pathBuilding) return false;
    s.pathBuilding = false;
    s.pathEnded = true;
    s.figureOpen = false;
    return true;
}

bool DrawContext::CloseFigure() {
    State& s = fImpl->fState;
    if (!s.pathBuilding || !s.figureOpen) return false;
    s.path.closeSubpath();
    s.figureOpen = false;
    return true;
}

bool DrawContext::StrokePath() {
    QPainterPath path;
    if (!fImpl->TakeEndedPath(path)) return false;
    fImpl->DrawShape(QPainterPath(), path);
    return true;
}

bool DrawContext::FillPath() {
    QPainterPath path;
    if (!fImpl->TakeEndedPath(path)) return false;
    fImpl->DrawShape(path, QPainterPath());
    return true;
}

bool DrawContext::StrokeAndFillPath() {
    QPainterPath path;
    if (!fImpl->TakeEndedPath(path)) return false;
    fImpl->DrawShape(path, path);
    return true;
}

bool DrawContext::ClipToPath() {
    QPainterPath path;
    if (!fImpl->TakeEndedPath(path)) return false;
    path.setFillRule(fImpl->FillRule());
    // A path reaching past the range of integer coordinates is cut to it:
    // the clip's bounds and Qt's own clipping round it to integer boxes.
    const QRectF held(-kFarAway, -kFarAway, 2.0 * kFarAway, 2.0 * kFarAway);
    if (!held.contains(path.boundingRect())) {
        QPainterPath within;
        within.addRect(held);
        path = path.intersected(within);
    }
    fImpl->fState.clip = Clip{Clip::Kind::kPath, QRect(), path};
    return true;
}

// --- Text ---------------------------------------------------------------------------------------------------------

void DrawContext::TextOut(std::string_view text) {
    State& s = fImpl->fState;
    const Point moved = fImpl->DrawText(s.position, text);
    s.position = Point{HeldSum(s.position.x, moved.x), HeldSum(s.position.y, moved.y)};
}

void DrawContext::TextOutAt(Point point, std::string_view text) { fImpl->DrawText(point, text); }

// --- Pixels ---------------------------------------------------------------------------------------------------------

bool DrawContext::StretchPixels(const PixelImage& source, const PaletteEntry* sourcePalette, const Box& sourceBox,
                                const Box& destinationBox) {
    if (!IsUsablePixelImage(source)) return false;
    if (source.bitsPerPixel == 8 && sourcePalette == nullptr) return false;
    if (sourceBox.IsEmpty() || destinationBox.IsEmpty()) return false;
    if (sourceBox.left < 0 || sourceBox.top < 0 || sourceBox.right > source.width || sourceBox.bottom > source.height)
        return false;

    PaletteMap sourceColours;
    if (source.bitsPerPixel == 8) sourceColours.Set(sourcePalette);
    const auto sourceRow = [&](int32_t y) {
        return static_cast<const uint8_t*>(source.topRow) + static_cast<ptrdiff_t>(y) * source.strideBytes;
    };
    const auto sourceRgb = [&](int32_t x, int32_t y) -> uint32_t {
        return PixelRgb(sourceRow(y), source.bitsPerPixel, x, sourceColours);
    };

    Impl& d = *fImpl;
    if (d.fPixels != nullptr && SameSize(sourceBox, destinationBox) && d.fState.clip.kind != Clip::Kind::kPath) {
        // A plain copy: pixel by pixel, no Qt.
        d.fTarget->Prepare();
        const QRect visible = d.DeviceRectOf(destinationBox) & d.fState.clip.Bounds(d.fTarget->DeviceRect());
        // Source pixel = device pixel - the destination's device corner +
        // the source box's corner (kept wide: the corner may lie far away).
        const int64_t shiftX = static_cast<int64_t>(sourceBox.left) - destinationBox.left + d.fState.origin.x;
        const int64_t shiftY = static_cast<int64_t>(sourceBox.top) - destinationBox.top + d.fState.origin.y;
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x)
                d.fPixels->Write(x, y, sourceRgb(static_cast<int32_t>(x + shiftX), static_cast<int32_t>(y + shiftY)));
        if (!visible.isEmpty()) d.fPixels->Changed(visible);
        return true;
    }

    QImage image(sourceBox.Width(), sourceBox.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < sourceBox.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < sourceBox.Width(); ++x)
            line[x] = 0xFF000000u | sourceRgb(sourceBox.left + x, sourceBox.top + y);
    }
    const QRectF destination = d.DeviceBox(destinationBox);
    d.Paint(destination, Usage::kPlain, [&](QPainter& painter) { painter.drawImage(destination, image); });
    return true;
}

bool DrawContext::Scroll(const Box& box, int32_t dx, int32_t dy, Box& uncovered) {
    Impl& d = *fImpl;
    uncovered = Box{};
    if (d.fPixels == nullptr) return false;
    d.fTarget->Prepare();
    const QRect area = d.DeviceRectOf(box) & d.fTarget->DeviceRect();
    // Any move at least as large as the device moves everything out.
    dx = std::clamp(dx, -0x10000000, 0x10000000);
    dy = std::clamp(dy, -0x10000000, 0x10000000);
    if (area.isEmpty()) return true;
    const QRect reached = area & area.translated(dx, dy);
    if (!reached.isEmpty()) d.fPixels->Move(reached.translated(-dx, -dy), reached.topLeft());
    // The part of the area that no moved pixel reached: the area itself, or
    // the bounds of the strips beside the reached part.
    QRect open = area;
    if (dx == 0 && dy == 0)
        open = QRect();
    else if (!reached.isEmpty() && dy == 0)
        open = QRect(dx > 0 ? area.left() : reached.right() + 1, area.top(), std::abs(dx), area.height());
    else if (!reached.isEmpty() && dx == 0)
        open = QRect(area.left(), dy > 0 ? area.top() : reached.bottom() + 1, area.width(), std::abs(dy));
    uncovered = d.LogicalBox(open);
    return true;
}

} // namespace plat
