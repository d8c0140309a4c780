/*
 * Runs the viewer's main window and the licence dialog that can be shown apart from it. Buttons
 * and the page label are small child windows with their own procedures; a click is posted to the
 * main window as a command, which Dispatch turns into printing, closing or a change of page.
 * Changing the page only stores its number in the document and invalidates the page area, and the
 * next paint message draws everything into a memory picture and presents it whole. Create has to
 * come before OpenDocument, since the navigation controls OpenDocument makes are children of the
 * main window.
 */
#include "viewer/ViewerWindow.h"

#include "platform/Control.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/ModalDialog.h"
#include "platform/Printing.h"
#include "platform/Resources.h"
#include "platform/RichEdit.h"
#include "platform/Window.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerPrinting.h"

#include <algorithm>
#include <cstring>

namespace viewer {

namespace {

constexpr const char* kButtonClassName = "ViewerButton";
constexpr const char* kLabelClassName = "ViewerLabel";
// Window property under which MakeControl stores a control's id; DrawOwnerButton and Clicked read
// it back. ShowAgreementDialog spells the same name out for its text box.
constexpr const char* kButtonIdProperty = "ViewerControlId";
constexpr uint16_t kAgreementDialog = 115;
constexpr uint16_t kAgreementText = 110;
constexpr uint16_t kAgreeId = 1;

constexpr plat::ColourValue kBandColour = plat::RgbColour(99, 0, 41);
constexpr plat::ColourValue kPageAreaColour = plat::RgbColour(254, 113, 109);
constexpr plat::ColourValue kFaceColour = plat::RgbColour(255, 218, 195);
constexpr plat::ColourValue kWhite = plat::RgbColour(255, 255, 255);
constexpr plat::ColourValue kBlack = plat::RgbColour(0, 0, 0);
constexpr plat::ColourValue kLightGrey = plat::RgbColour(223, 223, 223);
constexpr plat::ColourValue kDarkGrey = plat::RgbColour(127, 127, 127);
constexpr plat::ColourValue kDisabledText = plat::RgbColour(255, 123, 16);

// The agreement's rich text (the program's content).
constexpr const char* kAgreementRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 "
    "{\\b Licence Agreement}\\par\\par "
    "This viewer shows and prints the e-mail document it was sent with. "
    "You may use it and pass it on together with that document, free of charge.\\par\\par "
    "The viewer comes without any warranty. By choosing I Agree you accept these terms; "
    "choose I Disagree to leave the viewer.\\par}";

// Null until Create has stored the object, and again once the destructor has cleared it, so
// callers must test the result.
ViewerWindow* Owner(plat::WindowHandle window) {
    return reinterpret_cast<ViewerWindow*>(plat::UserData(window));
}

plat::Font& ButtonFont() {
    // Made on first use and then shared by the push buttons and the page label.
    static plat::Font font(plat::FontDescription{"MS Sans Serif", 13});
    return font;
}

// A 32-bit picture of a window's client area and a drawing context on it.
struct Canvas {
    // Stays empty when the caller passes its own vector to the constructor.
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    // Draws straight into the vector's memory, so that vector must not be resized while this
    // context is in use.
    std::unique_ptr<plat::DrawContext> dc;

    // With keep, the picture goes into the caller's vector and outlives the canvas; Render uses
    // this to present the window after its canvas is gone.
    Canvas(int32_t w, int32_t h, std::vector<uint32_t>* keep = nullptr) : width(w), height(h) {
        std::vector<uint32_t>& target = keep != nullptr ? *keep : pixels;
        // At least one pixel is allocated, so an empty client area still gives a valid image;
        // width and height keep the sizes as passed. Pixels start at zero, four bytes each.
        target.assign(static_cast<size_t>(std::max(w, 1)) * static_cast<size_t>(std::max(h, 1)), 0);
        plat::PixelImage image{target.data(), std::max(w, 1), std::max(h, 1), std::max(w, 1) * 4, 32};
        // May come out null; the drawing functions test it before they paint.
        dc = plat::DrawContext::ForPixels(image);
    }
};

void Present(plat::WindowHandle window, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // The update box is taken but its value is not used: the whole picture is presented, whatever
    // part was invalid.
    plat::TakeUpdateBox(window);
    plat::PresentPixels(window, pixels.data(), width, height, width * 4, plat::Box{0, 0, width, height},
                        plat::Point{0, 0});
}

void DrawCentredText(plat::DrawContext& dc, const plat::Box& box, const std::string& text, plat::ColourValue colour) {
    const plat::Font& font = ButtonFont();
    const plat::TextMetrics metrics = font.Metrics();
    dc.SelectFont(&font);
    dc.SetTextColour(colour);
    // The spare width is halved: a text 20 wide in a box 60 wide starts 20 from the left. A text
    // wider than the box sticks out on both sides.
    const int32_t x = box.left + (box.right - box.left - font.TextWidth(text)) / 2;
    // Adding the ascent turns the top of the centred line into its baseline. In a box 24 high, a
    // font of height 16 and ascent 13 gives (24 - 16) / 2 + 13 = 17.
    const int32_t y = box.top + (box.bottom - box.top - metrics.height) / 2 + metrics.ascent;
    dc.TextOutAt(plat::Point{x, y}, text);
    dc.SelectFont(nullptr);
}

// The previous and next buttons show an arrow (the program's bitmaps 109
// and 108): black where the arrow is.
void DrawArrow(plat::DrawContext& dc, const plat::Box& box, bool next) {
    const int32_t cx = (box.left + box.right) / 2;
    const int32_t cy = (box.top + box.bottom) / 2;
    // The flat side and the point swap places with the direction. Around cx 12, next has its back
    // at 9 and its tip at 15, previous the reverse; both are 10 pixels tall.
    const int32_t back = next ? cx - 3 : cx + 3;
    const int32_t tip = next ? cx + 3 : cx - 3;
    const plat::Point points[3] = {plat::Point{back, cy - 5}, plat::Point{tip, cy}, plat::Point{back, cy + 5}};
    // The null pen leaves only the brush's filling, so no outline widens the small triangle.
    dc.SetPen(plat::Pen{plat::PenKind::kNull, 1, kBlack, plat::LineCap::kFlat, plat::LineJoin::kMiter});
    dc.SetBrush(plat::Brush{plat::BrushKind::kSolid, kBlack});
    dc.Polygon(points, 3);
}

void Edge(plat::DrawContext& dc, const plat::Box& box, plat::ColourValue light, plat::ColourValue dark) {
    // The dark sides are filled after the light ones, so the top right and bottom left corner
    // pixels, which both share, end up dark.
    dc.FillBox(plat::Box{box.left, box.top, box.right, box.top + 1}, light);
    dc.FillBox(plat::Box{box.left, box.top, box.left + 1, box.bottom}, light);
    dc.FillBox(plat::Box{box.left, box.bottom - 1, box.right, box.bottom}, dark);
    dc.FillBox(plat::Box{box.right - 1, box.top, box.right, box.bottom}, dark);
}

// Paints one push button: the face, the bevels (swapped while pressed), the
// text (moved by one pixel while pressed; shadowed when disabled) or the
// arrow, and the dotted ring of the focus.
void DrawOwnerButton(plat::WindowHandle button) {
    const plat::Box client = plat::ClientBox(button);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    Canvas canvas(width, height);
    if (canvas.dc == nullptr) return;
    plat::DrawContext& dc = *canvas.dc;
    // The button's user data is its pressed flag, kept by ButtonProcedure; zero means up.
    const bool pressed = plat::UserData(button) != 0;
    const auto id = static_cast<uint16_t>(plat::Property(button, kButtonIdProperty));
    const plat::Box item{0, 0, width, height};
    // Two pixels on each side are left to the two bevel rings drawn below.
    plat::Box text{2, 2, width - 2, height - 2};
    if (pressed) text = plat::Box{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
    dc.FillBox(item, kFaceColour);
    Edge(dc, item, pressed ? kBlack : kWhite, pressed ? kWhite : kBlack);
    Edge(dc, plat::Box{1, 1, width - 1, height - 1}, pressed ? kDarkGrey : kLightGrey, pressed ? kLightGrey : kDarkGrey);
    // An empty title is what marks an arrow button: MakeNavigation gives none to the previous and
    // next buttons. Without a title, only kNextId gets the right-hand arrow.
    const std::string title = plat::WindowTitle(button);
    if (!title.empty()) {
        if (!plat::IsWindowEnabled(button)) {
            // The white copy goes first, one pixel down and right, so that the coloured text
            // covers it and only a rim shows.
            DrawCentredText(dc, plat::Box{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1}, title, kWhite);
            DrawCentredText(dc, text, title, kDisabledText);
        } else {
            DrawCentredText(dc, text, title, kBlack);
        }
    } else {
        DrawArrow(dc, text, id == kNextId);
    }
    if (plat::FocusWindow() == button) {
        // The ring lies three pixels inside the edge, and the parity test keeps every second
        // pixel. On a button 60 by 24 the rows are 3 and 20: row 3 gets x = 3, 5, 7 and so on, row
        // 20 gets x = 4, 6, 8.
        for (int32_t x = 3; x < width - 3; ++x) {
            for (int32_t y : {3, height - 4}) {
                if ((x + y) % 2 == 0) dc.SetPixel(plat::Point{x, y}, kBlack);
            }
        }
        for (int32_t y = 3; y < height - 3; ++y) {
            for (int32_t x : {3, width - 4}) {
                if ((x + y) % 2 == 0) dc.SetPixel(plat::Point{x, y}, kBlack);
            }
        }
    }
    Present(button, canvas.pixels, width, height);
}

// Posts the button's click to its parent, as a push button does.
void Clicked(plat::WindowHandle button) {
    const auto id = static_cast<uint16_t>(plat::Property(button, kButtonIdProperty));
    // Posted, not sent, so the button's own handling of the message is over before the parent acts
    // on the command. The id travels in the low word, where Dispatch looks for it.
    plat::PostToWindow(plat::WindowParent(button), plat::kMsgCommand, plat::MakeLongParam(id, plat::kButtonClicked),
                       plat::ToParam(button));
}

// A push button: pressed while the left button or the space bar is held on
// it, clicked when released over it; it takes the focus when pressed.
plat::LResult ButtonProcedure(plat::WindowHandle button, uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    switch (message) {
    case plat::kMsgPaint: DrawOwnerButton(button); return 0;
    case plat::kMsgSetFocus:
    // The dotted ring depends on the focus, so both gaining and losing it need a repaint.
    case plat::kMsgKillFocus: plat::InvalidateBox(button); return 0;
    case plat::kMsgLeftButtonDown:
        plat::SetFocusWindow(button);
        // With the mouse captured, the release reaches this button even when the pointer has left
        // it; otherwise the pressed state could stay set.
        plat::CaptureMouse(button);
        plat::SetUserData(button, 1);
        plat::InvalidateBox(button);
        return 0;
    case plat::kMsgLeftButtonUp: {
        // Read before the flag is cleared, since the click test below still needs it. A release
        // with no press on this button must not click.
        const bool wasPressed = plat::UserData(button) != 0;
        plat::SetUserData(button, 0);
        if (plat::MouseCaptureWindow() == button) plat::ReleaseMouse();
        plat::InvalidateBox(button);
        const plat::Point point = plat::PointFromParam(lParam);
        const plat::Box client = plat::ClientBox(button);
        // Releasing outside the client area cancels the click. The right and bottom limits are
        // exclusive: a button 60 wide accepts x from 0 to 59.
        if (wasPressed && point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom) {
            Clicked(button);
        }
        return 0;
    }
    case plat::kMsgKeyDown:
        if (wParam != plat::kKeySpace) break;
        // Key repeat just sets the flag again; the click waits for the key's release.
        plat::SetUserData(button, 1);
        plat::InvalidateBox(button);
        return 0;
    case plat::kMsgKeyUp:
        // A space bar that went down while another window had the focus left no flag here, so its
        // release does not click.
        if (wParam != plat::kKeySpace || plat::UserData(button) == 0) break;
        plat::SetUserData(button, 0);
        plat::InvalidateBox(button);
        Clicked(button);
        return 0;
    default: break;
    }
    return plat::DefaultWindowProcedure(button, message, wParam, lParam);
}

// The page label: centred text of the button face colour on the band colour.
plat::LResult LabelProcedure(plat::WindowHandle label, uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    // Only painting is special; text changes go through the default procedure, and ShowPageLabel
    // invalidates the label after setting its title.
    if (message != plat::kMsgPaint) return plat::DefaultWindowProcedure(label, message, wParam, lParam);
    const plat::Box client = plat::ClientBox(label);
    Canvas canvas(client.right, client.bottom);
    if (canvas.dc != nullptr) {
        canvas.dc->FillBox(plat::Box{0, 0, client.right, client.bottom}, kBandColour);
        DrawCentredText(*canvas.dc, plat::Box{0, 0, client.right, client.bottom}, plat::WindowTitle(label), kFaceColour);
        Present(label, canvas.pixels, client.right, client.bottom);
    }
    return 0;
}

bool RegisterClasses() {
    // The static runs the registration once, on the first call, and keeps its result, including a
    // failure, for later calls.
    static const bool registered = [] {
        plat::WindowClass main;
        main.name = kViewerClassName;
        main.style = plat::kClassVerticalRedraw | plat::kClassHorizontalRedraw;
        main.procedure = [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) -> plat::LResult {
            // Messages that arrive while CreateWindow is still running find no owner yet and take
            // the default path.
            ViewerWindow* owner = Owner(w);
            return owner != nullptr ? owner->Dispatch(m, wp, lp) : plat::DefaultWindowProcedure(w, m, wp, lp);
        };
        main.hasBackground = true;
        main.backgroundRgb = 0x008080; // palette entry 6
        plat::WindowClass button;
        button.name = kButtonClassName;
        button.procedure = &ButtonProcedure;
        plat::WindowClass label;
        label.name = kLabelClassName;
        label.procedure = &LabelProcedure;
        // A class that is already registered counts as success, so a failed registration matters
        // only when the class cannot be found either.
        return (plat::RegisterWindowClass(main) || plat::FindWindowClass(kViewerClassName)) &&
               (plat::RegisterWindowClass(button) || plat::FindWindowClass(kButtonClassName)) &&
               (plat::RegisterWindowClass(label) || plat::FindWindowClass(kLabelClassName));
    }();
    return registered;
}

} // namespace

std::string ViewerString(uint16_t id) {
    // A missing string becomes an empty one, which the callers here take as the sign to use their
    // built-in English text.
    const char* text = plat::FindStringResource(id);
    return text != nullptr ? text : "";
}

std::string PageLabel(int32_t page, int32_t count) {
    std::string format = ViewerString(9);
    if (format.empty()) format = "%d of %d";
    // The first two %d are replaced in this order, page then count: "%d of %d" with 2 and 5 gives
    // "2 of 5". The substitution is done by hand, so a resource text with further % signs just
    // shows them as they are and cannot read arguments that were not passed.
    const int32_t values[2] = {page, count};
    std::string out;
    int32_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (used < 2 && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(values[used++]);
            // Skips the d of the placeholder just replaced.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

ViewerWindow::ViewerWindow(EmailDocument& document) : fDocument(document) {}

ViewerWindow::~ViewerWindow() {
    // The window may already be gone: closing it destroys it while fWindow keeps the old handle.
    if (fWindow != plat::kNoWindow && plat::WindowExists(fWindow)) {
        // Cleared before the window is destroyed, so that the messages this causes do not reach
        // Dispatch on an object that is ending. The destroy case there is therefore skipped, and
        // no quit message is posted from here.
        plat::SetUserData(fWindow, 0);
        plat::DestroyWindow(fWindow);
    }
    // Repeats the reset that the destroy message makes, for the paths where that message never
    // reached Dispatch. The document is held by reference and must outlive the viewer.
    fDocument.SetProjectKind(-1);
}

bool ViewerWindow::Create() {
    if (!RegisterClasses()) return false;
    plat::Box box{0, 0, kClientWidth, kClientHeight};
    const std::vector<plat::MonitorInfo> monitors = plat::Monitors();
    if (!monitors.empty()) {
        // Centres the window in the first monitor's work area: for a work area 1000 wide and a
        // window 600 wide, left is 200 further in. With no monitor listed the window stays at 0,
        // 0.
        const plat::Box& work = monitors.front().workBox;
        const int32_t left = work.left + (work.right - work.left - kClientWidth) / 2;
        const int32_t top = work.top + (work.bottom - work.top - kClientHeight) / 2;
        box = plat::Box{left, top, left + kClientWidth, top + kClientHeight};
    }
    plat::WindowCreation creation;
    creation.className = kViewerClassName;
    creation.title = kViewerClassName;
    creation.style = plat::kStyleCaption;
    creation.box = box;
    fWindow = plat::CreateWindow(creation);
    if (fWindow == plat::kNoWindow) return false;
    // From here on messages reach Dispatch. A failed creation has returned above, leaving fWindow
    // at kNoWindow.
    plat::SetUserData(fWindow, reinterpret_cast<intptr_t>(this));
    // Print and Quit are made once here and stay; the navigation controls are remade for each
    // document.
    MakeControl(kPrintId, kPrintButtonBox, ViewerString(5).empty() ? "Print" : ViewerString(5), false);
    MakeControl(kQuitId, kQuitButtonBox, ViewerString(6).empty() ? "Quit" : ViewerString(6), false);
    return true;
}

plat::WindowHandle ViewerWindow::MakeControl(uint16_t id, const plat::Box& box, const std::string& text, bool label) {
    plat::WindowCreation creation;
    creation.className = label ? kLabelClassName : kButtonClassName;
    creation.title = text;
    creation.style = plat::kStyleChild | plat::kStyleVisible;
    creation.box = box;
    creation.parent = fWindow;
    const plat::WindowHandle control = plat::CreateWindow(creation);
    // A control that could not be made is not recorded, so Control later answers kNoWindow for its
    // id, as for one that was never asked for.
    if (control != plat::kNoWindow) {
        plat::SetProperty(control, kButtonIdProperty, id);
        fControls.emplace_back(id, control);
    }
    return control;
}

plat::WindowHandle ViewerWindow::Control(uint16_t id) const {
    for (const auto& [controlId, handle] : fControls) {
        if (controlId == id) return handle;
    }
    // The answer for an absent control is a normal result: ShowPageLabel uses it to find out which
    // kind of navigation is present.
    return plat::kNoWindow;
}

std::string ViewerWindow::ControlText(uint16_t id) const {
    const plat::WindowHandle control = Control(id);
    return control != plat::kNoWindow ? plat::WindowTitle(control) : std::string();
}

void ViewerWindow::DestroyNavigation() {
    // Only the navigation ids are listed, so Print and Quit survive. Ids without a control are
    // passed over, which makes the call harmless when there is nothing to destroy.
    for (uint16_t id : {kInsideOutsideId, kPageLabelId, kNextId, kPreviousId}) {
        const plat::WindowHandle control = Control(id);
        if (control != plat::kNoWindow) plat::DestroyWindow(control);
        // The entry has to go with the window, or Control would hand out a dead handle.
        fControls.erase(std::remove_if(fControls.begin(), fControls.end(),
                                       [id](const auto& entry) { return entry.first == id; }),
                        fControls.end());
    }
}

void ViewerWindow::MakeNavigation() {
    DestroyNavigation();
    // The answer comes from the document, so OpenDocument calls this only after the file has been
    // read.
    switch (fDocument.Navigation()) {
    case ViewerNavigation::kInsideOutside:
        MakeControl(kInsideOutsideId, kInsideOutsideBox, ViewerString(8).empty() ? "Outside" : ViewerString(8), false);
        break;
    case ViewerNavigation::kPageArrows:
        // The empty titles make DrawOwnerButton paint arrows.
        MakeControl(kPreviousId, kPreviousBox, "", false);
        MakeControl(kNextId, kNextBox, "", false);
        // Starts at page 1, matching the current page 0 that OpenDocument has set.
        MakeControl(kPageLabelId, kPageLabelBox, PageLabel(1, fDocument.PageCount()), true);
        break;
    case ViewerNavigation::kNone: break;
    }
}

bool ViewerWindow::OpenDocument(const std::string& path) {
    // The old state is dropped before anything can fail, so after a failed open Render paints no
    // page and no navigation controls are left.
    fDocumentLoaded = false;
    fDocument.fCurrentPage = 0;
    if (fFile.IsOpen()) fFile.Close();
    DestroyNavigation();
    // Splits at the last slash, which stays with the folder: "mail/in/a.doc" gives "mail/in/" and
    // "a.doc". A bare name is looked up in "./".
    const size_t slash = path.rfind('/');
    const UUDirectory folder(slash == std::string::npos ? "./" : path.substr(0, slash + 1).c_str());
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!fFile.Open(folder, name.c_str(), 0)) return false;
    // A file that cannot be read is closed again at once; after a successful read it stays open
    // until the next OpenDocument.
    if (!ReadEmailFile(fDocument, fFile)) {
        fFile.Close();
        return false;
    }
    fDocumentLoaded = true;
    MakeNavigation();
    if (fWindow != plat::kNoWindow) plat::InvalidateBox(fWindow);
    return true;
}

void ViewerWindow::ShowPageLabel(int32_t page) {
    const int32_t count = fDocument.PageCount();
    // Wraps round at both ends, so callers may pass one page too far. With 4 pages, 4 becomes 0
    // and -1 becomes 3; with no pages the result is 0.
    if (page >= count) page = 0;
    if (page < 0) page = count > 0 ? count - 1 : 0;
    fDocument.fCurrentPage = page;
    const plat::WindowHandle label = Control(kPageLabelId);
    const plat::WindowHandle insideOutside = Control(kInsideOutsideId);
    // At most one kind of navigation exists at a time. A document with neither still gets its page
    // changed and repainted.
    if (label != plat::kNoWindow) {
        plat::SetWindowTitle(label, PageLabel(page + 1, count));
        plat::InvalidateBox(label);
    } else if (insideOutside != plat::kNoWindow) {
        // Page 0 shows string 8 or "Outside", the other page string 7 or "Inside".
        const std::string text = ViewerString(page == 0 ? 8 : 7);
        plat::SetWindowTitle(insideOutside, !text.empty() ? text : page == 0 ? "Outside" : "Inside");
        plat::InvalidateBox(insideOutside);
    }
    const plat::Box area = kPageAreaBox;
    if (fWindow != plat::kNoWindow) plat::InvalidateBox(fWindow, &area);
}

void ViewerWindow::DrawTitle(plat::DrawContext& dc) {
    const uint8_t* header = fDocument.TitleHeader();
    const uint8_t* bits = fDocument.TitleBits();
    // Without a title picture the plain band stays as Render filled it.
    if (header == nullptr || bits == nullptr) return;
    // Puts a little-endian 32-bit value together byte by byte, so neither the alignment of the
    // header nor the machine's byte order matters.
    const auto word = [header](int32_t at) {
        return static_cast<int32_t>(uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 |
                                    uint32_t{header[at + 2]} << 16 | uint32_t{header[at + 3]} << 24);
    };
    // The reader kept only a 1-bit header that agrees with its bits.
    const int32_t width = word(4);
    // By the bitmap format's rule, a negative height means the rows are stored from the top down;
    // a positive one, from the bottom up.
    const int32_t storedHeight = word(8);
    const int32_t height = storedHeight < 0 ? -storedHeight : storedHeight;
    // Stored rows are padded to whole 32-bit words: a width of 32 takes 4 bytes, a width of 33
    // takes 8.
    const int32_t rowBytes = ((width + 31) / 32) * 4;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // For a bottom-up picture 10 rows high, y = 0 reads stored row 9.
        const int32_t stored = storedHeight < 0 ? y : height - 1 - y;
        const uint8_t* row = bits + static_cast<size_t>(stored) * static_cast<size_t>(rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down
            // by 5. Each bit becomes a whole byte, because the image below is passed with 8 bits a
            // pixel.
            indices[static_cast<size_t>(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    plat::PaletteEntry palette[plat::kPaletteSize] = {};
    for (int32_t i = 0; i < 2; ++i) {
        // The two colours follow the 40-byte header, four bytes each, so the second starts at 44.
        // Three bytes are copied in their stored order and the fourth is dropped. Pixels are only
        // 0 or 1, so the other palette entries are not used.
        palette[i] = plat::PaletteEntry{header[40 + 4 * i], header[41 + 4 * i], header[42 + 4 * i], 0};
    }
    dc.SaveState();
    // Keeps a title taller than the band from painting over the areas below it.
    dc.IntersectClipBox(kHeaderBandBox);
    const plat::PixelImage image{indices.data(), width, height, width, 8};
    // Source and target have the same size, so nothing is scaled; the title is only moved 10
    // pixels to the right.
    dc.StretchPixels(image, palette, plat::Box{0, 0, width, height}, plat::Box{10, 0, 10 + width, height});
    dc.RestoreState();
}

void ViewerWindow::Render() {
    // Canvas sizes and clears fPixels before it makes the context, so Present gets a full-sized
    // picture even when the next line returns early.
    Canvas canvas(kClientWidth, kClientHeight, &fPixels);
    if (canvas.dc == nullptr) return;
    plat::DrawContext& dc = *canvas.dc;
    dc.FillBox(kHeaderBandBox, kBandColour);
    dc.FillBox(kPageAreaBox, kPageAreaColour);
    dc.FillBox(kButtonBarBox, kBandColour);
    DrawTitle(dc);
    if (fDocumentLoaded) {
        dc.SaveState();
        // Holds the page's drawing inside its area; the state must be restored afterwards to lift
        // the clip.
        dc.IntersectClipBox(kPageAreaBox);
        fDocument.PaintCurrentPage(dc, zibs::Box(kPageAreaBox.left, kPageAreaBox.top, kPageAreaBox.right,
                                                 kPageAreaBox.bottom),
                                   0);
        dc.RestoreState();
    }
}

plat::LResult ViewerWindow::Dispatch(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    switch (message) {
    case plat::kMsgPaint:
        Render();
        Present(fWindow, fPixels, kClientWidth, kClientHeight);
        return 0;
    // Answers that the background is done: each paint covers the whole client area, and erasing
    // first would only flicker.
    case plat::kMsgEraseBackground: return 1;
    case plat::kMsgClose: plat::DestroyWindow(fWindow); return 0;
    case plat::kMsgDestroy:
        fDocument.SetProjectKind(-1);
        // The child windows go with their parent, so their handles are no longer valid.
        fControls.clear();
        plat::PostQuit(0);
        return 0;
    case plat::kMsgCommand:
        switch (plat::LowWord(wParam)) {
        // Runs until printing is over. Waiting messages are dispatched meanwhile, so Dispatch can
        // be entered again, for instance to paint, before this call returns.
        case kPrintId: PrintPages(fDocument, fWindow); return 0;
        // Posts a close message, so the button ends the window through the same case as closing it
        // does.
        case kQuitId: plat::PostToWindow(fWindow, plat::kMsgClose, 0, 0); return 0;
        // Works as a toggle: from page 0 to 1, from any other page back to 0.
        case kInsideOutsideId: ShowPageLabel(fDocument.fCurrentPage == 0 ? 1 : 0); break;
        // No range check is needed here or for the previous page, since ShowPageLabel wraps the
        // number.
        case kNextId: ShowPageLabel(fDocument.fCurrentPage + 1); break;
        case kPreviousId: ShowPageLabel(fDocument.fCurrentPage - 1); break;
        default: break;
        }
        break;
    default: break;
    }
    return plat::DefaultWindowProcedure(fWindow, message, wParam, lParam);
}

bool ShowAgreementDialog() {
    plat::DialogTemplate dialog;
    dialog.caption = "Licence Agreement";
    dialog.box = plat::Box{0, 0, 280, 254};
    dialog.fontFace = "MS Sans Serif";
    dialog.items.push_back(plat::DialogItem{kAgreeId, plat::DialogItemKind::kPushButton, "I Agree", plat::Box{70, 232, 130, 246}});
    dialog.items.push_back(
        plat::DialogItem{plat::kDialogCancel, plat::DialogItemKind::kPushButton, "I Disagree", plat::Box{150, 232, 210, 246}});
    plat::RegisterDialogTemplate(kAgreementDialog, dialog);
    // Has to come before the dialog runs, because its init handler creates a window of this class.
    plat::RegisterRichEditClass();
    const int32_t result = plat::RunModalDialog(
        kAgreementDialog, plat::kNoWindow,
        [](plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam) {
            if (message == plat::kMsgInitDialog) {
                // The agreement's text in a bordered rich-text box (dialog
                // units 7, 38, 266 x 186).
                plat::WindowCreation creation;
                creation.className = plat::kRichEditClassName;
                creation.style = plat::kStyleChild | plat::kStyleVisible;
                // The same place in pixels, at about 1.5 by 1.625 pixels a dialog unit: 38 units
                // down are 61.75, rounded to 62. The numbers are fixed, so a change of the
                // dialog's font or size needs them worked out again.
                creation.box = plat::Box{10, 62, 410, 364};
                creation.parent = window;
                const plat::WindowHandle text = plat::CreateWindow(creation);
                if (text != plat::kNoWindow) {
                    plat::SetProperty(text, "ViewerControlId", kAgreementText);
                    plat::RichEdit(text).StreamIn(kAgreementRtf);
                }
                return true;
            }
            // A zero high word is a plain button click; notifications with another code must not
            // end the dialog. The button's id becomes the dialog's result.
            if (message == plat::kMsgCommand && plat::HighWord(wParam) == 0) {
                plat::EndModalDialog(window, plat::LowWord(wParam));
                return true;
            }
            return false;
        },
        0);
    // Any result other than the agree button's id counts as a refusal.
    return result == kAgreeId;
}

} // namespace viewer
