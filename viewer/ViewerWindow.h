#pragma once
// The viewer's main window: 367 x 427 pixels of client area in three bands
// (the document's title bitmap, the page area showing one page, the button
// bar with Print, Quit and the page navigation), and the agreement dialog
// shown before it.
//
// The window draws itself into a 32-bit picture of its client area and
// presents it; its push buttons are child windows of the viewer's own button
// class, drawn by DrawOwnerButton (face, bevels, text or arrow, focus ring),
// which send kMsgCommand with their id to the main window when clicked.
// Navigation controls are made when a document is read: the Inside/Outside
// button for project kinds 5 and 6, the page label and the arrows for other
// kinds with two pages or more (none for kinds 0, 2, 14, 21, 25 and 26).
//
// Threads: the UI thread (the main thread with its GuiSession) owns the
// window and runs everything. Ownership: the window keeps the document and
// the open file it reads pictures from; the document is the caller's.

#include "platform/Message.h"
#include "tavik/engine/FSFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class DrawContext;
}

namespace viewer {

class EmailDocument;

inline constexpr int32_t kClientWidth = 367;
inline constexpr int32_t kClientHeight = 427;
inline constexpr plat::Box kHeaderBandBox{0, 0, 367, 43};
inline constexpr plat::Box kPageAreaBox{0, 43, 367, 379};
inline constexpr plat::Box kButtonBarBox{0, 379, 367, 427};
inline constexpr plat::Box kPrintButtonBox{8, 388, 89, 418};
inline constexpr plat::Box kQuitButtonBox{272, 388, 353, 418};
inline constexpr plat::Box kInsideOutsideBox{143, 388, 224, 418};
inline constexpr plat::Box kPageLabelBox{123, 382, 243, 401};
inline constexpr plat::Box kPreviousBox{158, 404, 183, 423};
inline constexpr plat::Box kNextBox{184, 404, 209, 423};

enum ViewerControlId : uint16_t {
    kPrintId = 5,
    kQuitId = 6,
    kInsideOutsideId = 106,
    kPageLabelId = 107,
    kNextId = 108,
    kPreviousId = 109,
};

// The class name, also the window's title.
inline constexpr const char* kViewerClassName = "Vantor's Tavik Folivant E-mail";

class ViewerWindow {
public:
    explicit ViewerWindow(EmailDocument& document);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Registers the classes and makes the window (hidden) with its Print and
    // Quit buttons, centred on the primary screen; false when it cannot be
    // made.
    bool Create();
    // Opens the viewer file and reads it; on success makes the navigation
    // controls, page 0 current, and the page area repainted. A file that
    // cannot be opened gives no message; a damaged one shows message 212.
    bool OpenDocument(const std::string& path);
    // Makes a page current (wrapped into the pages) and shows its label or
    // the Inside/Outside caption.
    void ShowPageLabel(int32_t page);

    plat::WindowHandle Window() const { return fWindow; }
    plat::WindowHandle Control(uint16_t id) const;
    bool IsDocumentLoaded() const { return fDocumentLoaded; }
    // The text of a control made by the window (empty without it).
    std::string ControlText(uint16_t id) const;
    // The client area as last drawn: 32-bit pixels, rows from the top.
    const std::vector<uint32_t>& Pixels() const { return fPixels; }
    // Draws the client area into Pixels() (what kMsgPaint presents).
    void Render();

    // The window procedure's work for this window.
    plat::LResult Dispatch(uint32_t message, plat::WParam wParam, plat::LParam lParam);

private:
    void DrawTitle(plat::DrawContext& dc);
    void MakeNavigation();
    void DestroyNavigation();
    plat::WindowHandle MakeControl(uint16_t id, const plat::Box& box, const std::string& text, bool label);

    EmailDocument& fDocument;
    tavik::FSFile fFile;
    plat::WindowHandle fWindow = plat::kNoWindow;
    std::vector<std::pair<uint16_t, plat::WindowHandle>> fControls;
    std::vector<uint32_t> fPixels;
    bool fDocumentLoaded = false;
};

// The text of a string resource of the program (empty when missing).
std::string ViewerString(uint16_t id);
// String 9 "%d of %d" with the two numbers put in (never used as a format).
std::string PageLabel(int32_t page, int32_t count);

// Runs the agreement dialog; true only for "I Agree".
bool ShowAgreementDialog();

} // namespace viewer
