/*
 * Runs a rich-text editor as three nested windows: an outer clip window, which is the control's
 * own handle, the rich edit inside it, and a white cover-up that hides a partly visible last line.
 * LoadLibrary has to succeed before a control is constructed, or the constructor stops before
 * making any window. Content and format calls go to the rich edit, and its notifications come back
 * through HandleMessage, which moves the cover-up, refreshes the cached formats and runs the
 * change callback. The cached formats and their changed flag are shared under a lock:
 * RefreshFormats fills them, CopyFormats hands them out and clears the flag. Geometry is given in
 * the parent window's client coordinates and converted where a window is moved.
 */
#include "framework/AFEditRichTextControl.h"

#include "framework/AFWindow.h"
#include "framework/Edition.h"
#include "platform/Control.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The rich-text facility is started: one flag for the process.
std::atomic<bool> sLibraryLoaded{false};

// HandleMessage depends on these three: changes move the cover-up, resize requests supply the
// text's extent, and selection changes refresh the cached formats. The protected event stays off
// until SetTextChangeEvents turns it on.
constexpr uint32_t kInitialEvents =
    plat::kRichEditEventChange | plat::kRichEditEventRequestResize | plat::kRichEditEventSelectionChange;

// The static local makes the registration run once for the process, even with several threads
// arriving together. Its answer is kept, so a failure is not tried again.
bool RegisterClasses() {
    static const bool sRegistered = [] {
        // The clip window runs the default procedure until the control
        // subclasses it.
        plat::WindowClass clip;
        clip.name = kAFRichEditClipClassName;
        clip.style = plat::kClassOwnDc | plat::kClassDoubleClicks;
        clip.procedure = &plat::DefaultWindowProcedure;
        // The cover-up window shows white wherever it is.
        plat::WindowClass coverUp;
        coverUp.name = kAFCoverUpClassName;
        coverUp.procedure = &plat::DefaultWindowProcedure;
        coverUp.hasBackground = true;
        coverUp.backgroundRgb = 0xFFFFFF;
        // A class that is already registered makes the registration fail but is still usable,
        // hence the lookup. Both results are computed before they are combined, so trouble with
        // the first class does not skip the second.
        const bool clipKnown = plat::RegisterWindowClass(clip) || plat::FindWindowClass(clip.name);
        const bool coverUpKnown = plat::RegisterWindowClass(coverUp) || plat::FindWindowClass(coverUp.name);
        return clipKnown && coverUpKnown;
    }();
    return sRegistered;
}

UUBox FromPlat(const plat::Box& box) { return UUBox(box.left, box.top, box.right, box.bottom); }

// The mask says which attributes are to change and the effects give their new state. A bit set in
// the mask but clear in the effects switches that attribute off: SetBold(false) passes the bold
// mask with effects 0.
plat::CharFormat Change(uint32_t mask, uint32_t effects) {
    plat::CharFormat format;
    format.mask = mask;
    format.effects = effects;
    return format;
}

// The members the cached format is compared by.
bool SameCharFormat(const plat::CharFormat& a, const plat::CharFormat& b) {
    // The mask takes no part, so two formats that differ only there count as equal. The name
    // comparison stops at the terminator, so leftover bytes behind it cannot cause a false change.
    return a.effects == b.effects && a.height == b.height && a.textColour == b.textColour &&
           a.charSet == b.charSet && a.pitchAndFamily == b.pitchAndFamily &&
           std::strncmp(a.faceName, b.faceName, plat::kFaceNameCapacity) == 0;
}

} // namespace

// --- The facility ----------------------------------------------------------------------------------

bool AFEditRichTextControl::LoadLibrary() {
    // The platform is asked only while the flag is down, so a failed attempt may be repeated later
    // and a successful one is not.
    if (!sLibraryLoaded.load()) sLibraryLoaded = plat::RichEditAvailable();
    return sLibraryLoaded.load();
}

bool AFEditRichTextControl::IsLibraryLoaded() { return sLibraryLoaded.load(); }

// Lowers the flag and answers whether it was up, in one step: of two simultaneous callers only one
// gets true. Existing controls keep their windows; the constructor refuses new ones until
// LoadLibrary succeeds again.
bool AFEditRichTextControl::FreeLibrary() { return sLibraryLoaded.exchange(false); }

// --- Construction and geometry ---------------------------------------------------------------------

AFEditRichTextControl::AFEditRichTextControl(AFWindow* parent, const UUBox& box)
    : WinAFSystemControl(parent, box) {
    // On an early return the object exists without its windows, and fRichEdit and fCoverUp stay
    // kNoWindow, which the geometry and visibility methods test for.
    if (!IsLibraryLoaded() || !RegisterClasses()) return;
    if (!CreateControl(kAFRichEditClipClassName, "", plat::kStyleClipChildren, box)) return;

    // The border: where the client area starts inside the window's box.
    const plat::Point clientOrigin = plat::ClientToScreen(Handle(), plat::Point{0, 0});
    const plat::Box outer = plat::WindowBox(Handle());
    fBorderSize = UUPoint(clientOrigin.x - outer.left, clientOrigin.y - outer.top);
    // Only now is the border known, so the box is applied again: SetBox grows it by the border and
    // the client area, not the frame, lands on the requested box. With a border of 2, a box from
    // 10 to 110 gives a window from 8 to 112.
    SetBox(box);

    plat::WindowCreation edit;
    edit.className = plat::kRichEditClassName;
    edit.style = plat::kStyleChild | plat::kStyleClipSiblings;
    edit.box = plat::Box{0, 0, box.Width(), box.Height()};
    edit.parent = Handle();
    fRichEdit = plat::CreateWindow(edit);
    if (fRichEdit == plat::kNoWindow) return;
    // The rich edit carries this object in its user data as the clip window does, so
    // AFControl::FromHandle finds the control from either window.
    plat::SetUserData(fRichEdit, reinterpret_cast<intptr_t>(this));
    plat::BringToTop(fRichEdit);
    Edit().SetEventMask(kInitialEvents);
    Edit().SetBackgroundColour(plat::RgbColour(255, 255, 255));

    plat::WindowCreation coverUp;
    coverUp.className = kAFCoverUpClassName;
    coverUp.style = plat::kStyleChild | plat::kStyleClipSiblings;
    coverUp.box = plat::Box{0, 0, 10, 10};
    coverUp.parent = Handle();
    fCoverUp = plat::CreateWindow(coverUp);
    // Raised after the rich edit, so it lies above it and can hide text.
    if (fCoverUp != plat::kNoWindow) plat::BringToTop(fCoverUp);

    // Setting up the window must not count as a user's edit, and the first refresh gives the
    // format cache real values to compare later ones with.
    Edit().SetModified(false);
    RefreshFormats();
}

AFEditRichTextControl::~AFEditRichTextControl() {
    // The base destructor runs after this one and destroys the windows. Clearing the pointer first
    // keeps messages sent during that time from reaching a half-destroyed object through the rich
    // edit.
    if (fRichEdit != plat::kNoWindow) plat::SetUserData(fRichEdit, 0);
    // AFControl destroys the clip window, and with it the other two.
}

// Answers the client area without the border, the inverse of SetBox, so a box that was set reads
// back unchanged. The border measured at the left and top is taken to be the same at the right and
// bottom.
UUBox AFEditRichTextControl::Box() {
    UUBox box = AFControl::Box();
    box.fLeft += fBorderSize.fX;
    box.fTop += fBorderSize.fY;
    box.fRight -= fBorderSize.fX;
    box.fBottom -= fBorderSize.fY;
    return box;
}

void AFEditRichTextControl::SetBox(const UUBox& box) {
    AFControl::SetBox(UUBox(box.fLeft - fBorderSize.fX, box.fTop - fBorderSize.fY, box.fRight + fBorderSize.fX,
                            box.fBottom + fBorderSize.fY));
}

// Places the rich edit within the clip window from a box in the parent's client coordinates, going
// through screen coordinates. The box may reach past the clip window, which cuts off the rest:
// with the clip area starting at y 30, a box from 10 to 210 becomes -20 to 180 and its top 20 rows
// are out of sight.
void AFEditRichTextControl::SetEditBox(const UUBox& box) {
    if (fRichEdit == plat::kNoWindow || ParentWindow() == nullptr) return;
    const plat::WindowHandle parent = ParentWindow()->Handle();
    const auto toClip = [&](int32_t x, int32_t y) {
        return plat::ScreenToClient(Handle(), plat::ClientToScreen(parent, plat::Point{x, y}));
    };
    const plat::Point topLeft = toClip(box.fLeft, box.fTop);
    const plat::Point bottomRight = toClip(box.fRight, box.fBottom);
    const plat::Box wanted{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    // Moved and sized at once, or only what changed.
    if (!(plat::WindowBoxInParent(fRichEdit) == wanted)) plat::MoveWindow(fRichEdit, wanted);
    if (!IsVisible()) {
        plat::SetWindowVisible(fRichEdit, true);
        plat::SetWindowVisible(fRichEdit, false);
    }
}

// The rich edit's whole box, including parts the clip window cuts off, in the parent's client
// coordinates. Without a rich edit or a parent it is the zero box.
UUBox AFEditRichTextControl::ChildBox() {
    if (fRichEdit == plat::kNoWindow || ParentWindow() == nullptr) return UUBox::UUBoxBaseZero();
    const plat::WindowHandle parent = ParentWindow()->Handle();
    const plat::Box screen = plat::WindowBox(fRichEdit);
    const plat::Point topLeft = plat::ScreenToClient(parent, plat::Point{screen.left, screen.top});
    const plat::Point bottomRight = plat::ScreenToClient(parent, plat::Point{screen.right, screen.bottom});
    return UUBox(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// --- Visibility and focus ----------------------------------------------------------------------------

void AFEditRichTextControl::Show(bool show) {
    if (CurrentEditionKind() == EditionKind::kPlinkoro) {
        WinAFSystemControl::Show(show);
    } else {
        ChangeVisibility(show ? kStateShown : kStateHidden);
    }
}

bool AFEditRichTextControl::IsVisible() {
    return CurrentEditionKind() == EditionKind::kPlinkoro ? IsStateOne() : AFControl::IsVisible();
}

// Any state other than kStateShown hides both inner windows. The focus is moved last because a
// window has to be visible before it can usefully take the keyboard, so showing the control also
// takes the focus from wherever it was.
void AFEditRichTextControl::ChangeVisibility(int32_t state) {
    WinAFSystemControl::ChangeVisibility(state);
    const bool show = state == kStateShown;
    if (fRichEdit != plat::kNoWindow) plat::SetWindowVisible(fRichEdit, show);
    if (fCoverUp != plat::kNoWindow) plat::SetWindowVisible(fCoverUp, show);
    if (show && fRichEdit != plat::kNoWindow) plat::SetFocusWindow(fRichEdit);
}

// Typing goes to the inner rich edit, so the focus on either window counts as the control's own.
bool AFEditRichTextControl::HasFocus() {
    const plat::WindowHandle focus = plat::FocusWindow();
    return focus != plat::kNoWindow && (focus == Handle() || focus == fRichEdit);
}

void AFEditRichTextControl::OnKillFocus() {
    // Acts only while the focus still lies in this control; when it has already moved to another
    // window, the parent's choice is left alone.
    if (HasFocus() && ParentWindow() != nullptr) ParentWindow()->SetFocusTo(nullptr);
}

void AFEditRichTextControl::FocusRichEdit() {
    if (fRichEdit != plat::kNoWindow) plat::SetFocusWindow(fRichEdit);
}

// --- Content ----------------------------------------------------------------------------------------

void AFEditRichTextControl::IsEmpty(bool& empty) { empty = Edit().TextLength() == 0; }

void AFEditRichTextControl::IsModified(bool& modified) { modified = Edit().IsModified(); }

void AFEditRichTextControl::SetModified(bool modified) { Edit().SetModified(modified); }

void AFEditRichTextControl::Undo() { Edit().Undo(); }

void AFEditRichTextControl::EmptyUndoBuffer() { Edit().EmptyUndoBuffer(); }

void AFEditRichTextControl::Clear() { Edit().DeleteSelection(); }

// The second argument is not written and keeps the caller's value.
void AFEditRichTextControl::GetTextLength(int32_t& length, int16_t&) { length = Edit().TextLength(); }

void AFEditRichTextControl::GetText(char* buffer, int32_t size) { Edit().GetText(buffer, size); }

void AFEditRichTextControl::SetText(const char* text, int16_t) { Edit().SetText(text ? text : ""); }

void AFEditRichTextControl::SetTextCounted(const char* text, int32_t n) {
    // A null text or a negative count empties the control. An early zero byte ends the text: "ab",
    // a zero and "cd" with n 5 sets only "ab".
    if (text == nullptr || n < 0) n = 0;
    // Never past the n bytes the caller vouches for.
    const size_t length = n > 0 ? strnlen(text, static_cast<size_t>(n)) : 0;
    Edit().SetText(std::string_view(text ? text : "", length));
}

void AFEditRichTextControl::ReplaceSelection(const char* text, int32_t n) {
    // Unlike SetTextCounted, a null text or a count of 0 changes nothing here; Clear is the call
    // that deletes the selection.
    if (text == nullptr || n <= 0) return;
    Edit().ReplaceSelection(std::string_view(text, strnlen(text, static_cast<size_t>(n))));
}

void AFEditRichTextControl::GetSelectedText(char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return;
    int32_t start = 0;
    int32_t end = 0;
    Edit().Selection(start, end);
    // The extra 1 is for the terminator: a selection from 3 to 8 needs 6 bytes, and with a smaller
    // size the buffer is left untouched, not shortened. The unsigned comparison also turns away a
    // negative length.
    if (static_cast<uint32_t>(end - start + 1) > static_cast<uint32_t>(size)) return;
    const std::string selected = Edit().SelectedText();
    // The text may hold more bytes than the selection has positions, so the copy is bounded once
    // more by the buffer, with one byte kept for the terminator.
    const size_t count = std::min(selected.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, selected.data(), count);
    buffer[count] = '\0';
}

void AFEditRichTextControl::GetSelection(int16_t& start, int16_t& end) {
    int32_t from = 0;
    int32_t to = 0;
    Edit().Selection(from, to);
    start = static_cast<int16_t>(from & 0xFFFF);
    end = static_cast<int16_t>(to & 0xFFFF);
}

void AFEditRichTextControl::SetSelection(int32_t start, int32_t end) { Edit().SetSelection(start, end); }

void AFEditRichTextControl::SetTextLimit(int32_t limit) { Edit().SetTextLimit(limit); }

int32_t AFEditRichTextControl::TextLimit() { return Edit().TextLimit(); }

void AFEditRichTextControl::SetTextChangeEvents(bool on) {
    // Only the protected bit is switched; the events HandleMessage relies on stay as they are.
    // SetColor marks text as protected, which is what makes edits to it raise this event.
    const uint32_t mask = Edit().EventMask();
    Edit().SetEventMask(on ? (mask | plat::kRichEditEventProtected) : (mask & ~plat::kRichEditEventProtected));
}

void AFEditRichTextControl::StreamOut(AFEditStream& stream) {
    if (stream.fCallback == nullptr) return;
    const std::string rtf = Edit().StreamOut();
    uint8_t chunk[kStreamChunkBytes];
    for (size_t at = 0; at < rtf.size();) {
        const int32_t size = static_cast<int32_t>(std::min<size_t>(rtf.size() - at, sizeof chunk));
        std::memcpy(chunk, rtf.data() + at, static_cast<size_t>(size));
        int32_t done = 0;
        // The callback may take less than it is offered. If it takes 40 of 100 bytes, the next
        // chunk starts at byte 40 and the rest is offered again. Zero or a negative count stops
        // the output without recording an error, and a count above the offer is cut to it.
        const int32_t error = stream.fCallback(stream.fCookie, chunk, size, &done);
        if (error != 0) {
            stream.fError = error;
            return;
        }
        if (done <= 0) return;
        at += static_cast<size_t>(std::min(done, size));
    }
}

void AFEditRichTextControl::StreamIn(AFEditStream& stream) {
    if (stream.fCallback == nullptr) return;
    std::string data;
    uint8_t chunk[kStreamChunkBytes];
    // Everything is collected before the control sees it. A read of zero bytes ends the data
    // normally; an error is recorded in the stream, yet what arrived before it is still loaded.
    while (data.size() < static_cast<size_t>(kMaxStreamInBytes)) {
        int32_t done = 0;
        const int32_t error = stream.fCallback(stream.fCookie, chunk, kStreamChunkBytes, &done);
        if (error != 0) {
            stream.fError = error;
            break;
        }
        if (done <= 0) break;
        data.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(std::min(done, kStreamChunkBytes)));
    }
    // The size is tested only before each read, so the last chunk can run past the limit and is
    // trimmed here.
    data.resize(std::min(data.size(), static_cast<size_t>(kMaxStreamInBytes)));
    Edit().StreamIn(data);
    // The loaded text becomes the new starting point: it cannot be undone and does not count as
    // modified.
    Edit().EmptyUndoBuffer();
    Edit().SetModified(false);
    RefreshFormats();
}

void AFEditRichTextControl::Render(plat::DrawContext* context, const UUBox& twips) {
    RenderRange(context, twips, twips);
}

void AFEditRichTextControl::RenderRange(plat::DrawContext* context, const UUBox& area, const UUBox& page) {
    if (context != nullptr) Edit().FormatRange(*context, area.AsRECT(), page.AsRECT(), 0, -1);
}

int32_t AFEditRichTextControl::LineCount() { return Edit().LineCount(); }

UUPoint AFEditRichTextControl::LinePosition(int32_t line) {
    // Goes from the line to its first character and from there to a point in the rich edit's
    // client coordinates; VisibleTextBox adds the window's origin to compare it with other boxes.
    const plat::Point point = Edit().PositionFromChar(Edit().LineIndex(line));
    return UUPoint(point.x, point.y);
}

int32_t AFEditRichTextControl::LineIndex(int32_t line) { return Edit().LineIndex(line); }

int32_t AFEditRichTextControl::LineLength(int32_t position) { return Edit().LineLength(position); }

UUPoint AFEditRichTextControl::PositionFromChar(int32_t position) {
    const plat::Point point = Edit().PositionFromChar(position);
    return UUPoint(point.x, point.y);
}

// --- Formats -------------------------------------------------------------------------------------------

// The cached formats follow what was applied: a caret moved afterwards into
// text of the old format is then seen as a change.
void AFEditRichTextControl::SetCharFormat(const plat::CharFormat& format) {
    // With fFormatTarget set, the format becomes the default one instead of applying to the
    // selection.
    Edit().SetCharFormat(fFormatTarget.load() ? plat::FormatTarget::kDefault : plat::FormatTarget::kSelection,
                         format);
    RefreshFormats();
}

void AFEditRichTextControl::SetColor(plat::ColourValue colour) {
    // The protected effect goes along with the colour, so later edits to this text can be reported
    // through HandleMessage.
    plat::CharFormat format = Change(plat::kCharMaskColour | plat::kCharMaskProtected, plat::kEffectProtected);
    format.textColour = colour;
    SetCharFormat(format);
}

void AFEditRichTextControl::SetBold(bool bold) {
    SetCharFormat(Change(plat::kCharMaskBold, bold ? plat::kEffectBold : 0));
}

void AFEditRichTextControl::SetItalic(bool italic) {
    SetCharFormat(Change(plat::kCharMaskItalic, italic ? plat::kEffectItalic : 0));
}

void AFEditRichTextControl::SetUnderline(bool underline) {
    SetCharFormat(Change(plat::kCharMaskUnderline, underline ? plat::kEffectUnderline : 0));
}

void AFEditRichTextControl::ClearEffects() {
    SetCharFormat(Change(plat::kCharMaskBold | plat::kCharMaskItalic | plat::kCharMaskUnderline, 0));
}

void AFEditRichTextControl::SetFace(const char* face, uint8_t pitchAndFamily, uint8_t charSet) {
    plat::CharFormat format = Change(plat::kCharMaskFace | plat::kCharMaskCharSet, 0);
    plat::SetFaceName(format, face ? face : "");
    format.pitchAndFamily = pitchAndFamily;
    format.charSet = charSet;
    SetCharFormat(format);
}

void AFEditRichTextControl::SetHeight(int32_t twips) {
    plat::CharFormat format = Change(plat::kCharMaskSize, 0);
    // A twip is a twentieth of a point, so 12-point text has a height of 240.
    format.height = twips;
    SetCharFormat(format);
}

void AFEditRichTextControl::SetAlignment(int16_t alignment) {
    plat::ParaFormat format;
    format.mask = plat::kParaMaskAlignment;
    format.alignment = static_cast<uint16_t>(alignment);
    Edit().SetParaFormat(format);
    RefreshFormats();
}

void AFEditRichTextControl::ReapplyParagraphFormat() { Edit().SetParaFormat(Edit().ParaFormatOf()); }

// Compares the selection's formats with the cached ones and raises the flag on a difference; it
// never lowers it, so a change stays noted until CopyFormats collects it. The control is queried
// outside the lock for the character format and for the paragraph format, so other threads wait
// only for the short comparison.
void AFEditRichTextControl::RefreshFormats() {
    const plat::CharFormat charFormat = Edit().CharFormatOf(plat::FormatTarget::kSelection);
    {
        ALCriticalSectionLock lock(fLock);
        if (!SameCharFormat(charFormat, fCachedChar)) {
            fFormatChanged = true;
            fCachedChar = charFormat;
        }
    }
    const plat::ParaFormat paraFormat = Edit().ParaFormatOf();
    ALCriticalSectionLock lock(fLock);
    // Only the alignment is compared, so a change in other paragraph members alone neither raises
    // the flag nor updates the cache.
    if (paraFormat.alignment != fCachedPara.alignment) {
        fFormatChanged = true;
        fCachedPara = paraFormat;
    }
}

void AFEditRichTextControl::CopyFormats(plat::CharFormat* charFormat, plat::ParaFormat* paraFormat) {
    // Copying and lowering the flag under one lock means a change that comes in between cannot be
    // lost. The flag drops even when both pointers are null.
    ALCriticalSectionLock lock(fLock);
    if (charFormat != nullptr) *charFormat = fCachedChar;
    if (paraFormat != nullptr) *paraFormat = fCachedPara;
    fFormatChanged = false;
}

bool AFEditRichTextControl::FormatChanged() {
    ALCriticalSectionLock lock(fLock);
    return fFormatChanged;
}

void AFEditRichTextControl::SetChangeCallback(UUOwned<AFCallback> callback) { fChangeCallback = callback; }

// --- The cover-up -----------------------------------------------------------------------------------

UUBox AFEditRichTextControl::VisibleTextBox() {
    const UUBox child = ChildBox();
    const UUBox request = fRequestedTextBox + UUDelta(child.fLeft, child.fTop);
    // Text that fits entirely needs no cutting, so the whole window counts as visible.
    if (child.ContainsBox(request)) return child;
    UUBox visible = child;
    const int32_t count = LineCount();
    for (int32_t line = 1; line < count; ++line) {
        const UUPoint top = LinePosition(line) + UUDelta(child.fLeft, child.fTop);
        // The requested area is half-open: a line starting at its bottom
        // starts outside it.
        if (top.fY >= request.fBottom) break;
        visible.fBottom = top.fY;
    }
    return visible;
}

void AFEditRichTextControl::PlaceCoverUp() {
    if (fCoverUp == plat::kNoWindow) return;
    UUBox text = VisibleTextBox();
    UUBox child = ChildBox();
    if (text == child) {
        plat::MoveWindow(fCoverUp, plat::Box{child.fRight + 1, child.fBottom + 1, child.fRight + 11,
                                             child.fBottom + 11});
        return;
    }
    const UUBox clip = Box();
    // The cover-up is a child of the clip window, so both boxes are shifted from the parent's
    // coordinates to the clip window's. With the clip area at y 20, a window ending at 120 and
    // text ending at 116 give a strip from 96 to 100.
    text -= UUDelta(clip.fLeft, clip.fTop);
    child -= UUDelta(clip.fLeft, clip.fTop);
    // A text whose last starting line begins below the window leaves
    // nothing to hide.
    const int32_t height = std::max(0, child.fBottom - text.fBottom);
    plat::MoveWindow(fCoverUp, plat::Box{child.fLeft, text.fBottom, child.fRight, text.fBottom + height});
    plat::InvalidateBox(fCoverUp, nullptr);
}

// --- Messages ---------------------------------------------------------------------------------------

bool AFEditRichTextControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                          plat::LParam lParam, plat::LResult& result) {
    // The clip window losing the focus takes the default way only.
    if (message == plat::kMsgKillFocus && window == Handle()) return false;
    if (message == plat::kMsgCommand) {
        if (plat::HighWord(wParam) == plat::kEditChanged) {
            // The callback comes last so that it finds the cover-up placed and the cached formats
            // already up to date.
            PlaceCoverUp();
            RefreshFormats();
            if (fChangeCallback.IsSet()) fChangeCallback->Invoke();
            result = 0;
            return true;
        }
        // For the rich edit's other commands a default answer of 0 counts as not handled, so the
        // caller goes on with the message.
        if (fRichEdit != plat::kNoWindow && plat::WindowFromParam(static_cast<uint64_t>(lParam)) == fRichEdit) {
            result = plat::DefaultWindowProcedure(window, message, wParam, lParam);
            return result != 0;
        }
    }
    if (message == plat::kMsgNotify && lParam != 0) {
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(static_cast<intptr_t>(lParam));
        switch (header->code) {
        // Moving the caret changes no text, so this is where a format difference at the new
        // position is noticed.
        case plat::kRichEditSelectionChange: RefreshFormats(); break;
        case plat::kRichEditProtected:
            fTextTouched = true;
            ReapplyParagraphFormat();
            // Not handled: the default answer 0 lets the edit happen.
            return false;
        case plat::kRichEditRequestResize: {
            const plat::Box box = reinterpret_cast<const plat::RichEditRequestResize*>(header)->box;
            // The box is relative to the rich edit and is only stored here; VisibleTextBox shifts
            // it by the window's origin when the cover-up is next placed.
            fRequestedTextBox = FromPlat(box);
            break;
        }
        default: break;
        }
    }
    return WinAFSystemControl::HandleMessage(window, message, wParam, lParam, result);
}
