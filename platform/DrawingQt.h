#pragma once
// Private to the platform layer's Qt files: the Qt side of fonts, drawing
// contexts and print documents, and the seam through which printers (made
// with Qt's print support) hand out print documents.

#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "platform/PrintDocument.h"

#include <QFont>
#include <QRawFont>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace plat::dq {

// Makes a headless Qt application (offscreen platform) when the process has
// none, so that fonts work without a GuiSession. Any thread.
void EnsureGuiApplication();

// Text of the system code page as Unicode code points.
std::u32string CodePoints(std::string_view text);

// One character's glyph: which of the font's raw fonts has it (0 the primary
// face, others fallbacks), its index there and its whole-pixel advance.
struct GlyphInfo {
    int32_t slot = 0;
    uint32_t glyph = 0;
    int32_t advance = 0;
};

// A glyph placed on a line: its pen position from the line's start.
struct PlacedGlyph {
    int32_t slot = 0;
    uint32_t glyph = 0;
    int32_t x = 0;
};

} // namespace plat::dq

namespace plat {

struct Font::Impl {
    FontDescription fDescription; // as used
    bool fReady = false;
    QFont fFont;
    std::vector<QRawFont> fSlots; // [0]: the primary face
    std::unordered_map<char32_t, dq::GlyphInfo> fGlyphs;
    TextMetrics fMetrics;

    // Builds the Qt objects on first use (on the thread that uses the font).
    void Ready();
    const dq::GlyphInfo& Glyph(char32_t c);
    // Places the glyphs of the text; answers its width.
    int32_t Layout(std::string_view text, std::vector<dq::PlacedGlyph>* placed);
};

namespace dq {

// A drawing context over a page being painted by `painter` (open on the
// page's device, origin at the printable area's top-left in device pixels).
// The painter must outlive the context.
std::unique_ptr<DrawContext> NewPageContext(QPainter& painter, const DeviceCaps& caps);

// A print document over a paged device: `setTitle` names the document before
// it starts, `discard` undoes an aborted one (removes its file, cancels its
// job). Capabilities come from the device's page layout and resolution.
std::unique_ptr<PrintDocument> NewPrintDocument(std::unique_ptr<QPagedPaintDevice> device,
                                                std::function<void(const QString&)> setTitle,
                                                std::function<void()> discard);

} // namespace dq
} // namespace plat
