#pragma once
// AFEditRichTextControl: the rich-text control over the stage window, on which
// the user types styled text directly on the page being designed. It is made
// of three windows: the clip window (the control's own window, which bounds
// the visible page area), the rich-text window inside it (platform/
// RichEdit.h) and a small white cover-up window that hides the lines which
// start below the text's requested area. The control keeps a copy of the
// character and paragraph format at the selection, so that the stage thread
// can read the current style without a round trip.
//
// The rich-text facility is started by the application (LoadLibrary) and
// ended by it (FreeLibrary). A control made while it is not started has no
// windows, and every operation on it is a harmless no-op.
//
// Threads: the windows live on the UI thread, and every operation runs there
// (the stage thread calls them through callbacks run on the UI thread), except
// these, which the stage thread calls directly: CopyFormats and FormatChanged
// (the cached formats and the format-changed flag are guarded by the
// control's lock), TextTouched / ClearTextTouched (an atomic flag; clearing
// answers what it cleared, one step) and SetFormatTarget (an atomic store).
//
// Ownership: as AFControl (by default deleted with the parent window); the
// control owns its change callback. Positions are byte offsets of the system
// code page; boxes are in the parent window's client coordinates unless
// said otherwise.

#include "framework/WinAFSystemControl.h"
#include "foundation/ALAllocator.h"
#include "platform/RichEdit.h"

#include <atomic>
#include <cstdint>

namespace plat {
class DrawContext;
}

// The window classes of the control's own windows.
inline constexpr char kAFRichEditClipClassName[] = "RichEditClip";
inline constexpr char kAFCoverUpClassName[] = "CoverUpTheRichEdit";

// A transfer of the control's content to or from its caller (StreamOut,
// StreamIn). The callback gets the cookie, a buffer and its size in bytes;
// it reports through `done` how many bytes it took from the buffer (out) or
// put into it (in), and answers 0 to go on or any other value to stop, which
// is then kept in fError. Reporting 0 bytes ends the transfer.
using AFEditStreamCallback = int32_t (*)(uintptr_t cookie, uint8_t* buffer, int32_t size, int32_t* done);

struct AFEditStream {
    uintptr_t fCookie = 0;
    int32_t fError = 0;
    AFEditStreamCallback fCallback = nullptr;
};

class AFEditRichTextControl : public WinAFSystemControl {
public:
    // The bytes StreamIn takes at most; a stream that gives more is cut there.
    static constexpr int32_t kMaxStreamInBytes = 16 * 1024 * 1024;
    // The size of the buffers handed to a stream's callback.
    static constexpr int32_t kStreamChunkBytes = 4096;

    // --- The facility ---
    // Starts the rich-text facility when it is not started; true when it is
    // started (the platform has it).
    static bool LoadLibrary();
    static bool IsLibraryLoaded();
    // Ends it; false when it was not started.
    static bool FreeLibrary();

    // --- Construction and geometry ---
    // `box` becomes the client area of the clip window. No window is shown
    // until Show (true).
    AFEditRichTextControl(AFWindow* parent, const UUBox& box);
    ~AFEditRichTextControl() override;

    // The clip window's client area.
    UUBox Box() override;
    // Makes `box` the clip window's client area.
    void SetBox(const UUBox& box) override;
    // Places the rich-text window; a hidden control lays its text out for
    // the new size at once.
    void SetEditBox(const UUBox& box);
    // The rich-text window's box.
    UUBox ChildBox();
    // The width and height of the clip window's border.
    UUPoint BorderSize() const { return fBorderSize; }
    plat::WindowHandle RichEditHandle() const { return fRichEdit; }
    plat::WindowHandle CoverUpHandle() const { return fCoverUp; }

    // --- Visibility and focus ---
    // Shows or hides all three windows; showing gives the rich-text window
    // the keyboard focus. In edition Plinkoro, whose wrapped controls keep
    // their visibility as a state, only a changed state does so.
    void Show(bool show) override;
    // Edition Plinkoro: the visibility state is 1; the others: the clip
    // window is visible.
    bool IsVisible() override;
    // True when the clip or the rich-text window has the keyboard focus.
    bool HasFocus() override;
    // When the control has the focus, the parent window takes it away.
    void OnKillFocus() override;
    void FocusRichEdit();

    // --- Content ---
    void IsEmpty(bool& empty);
    void IsModified(bool& modified);
    void SetModified(bool modified);
    void Undo();
    // Forgets every edit and format change made so far (nothing to undo).
    void EmptyUndoBuffer();
    // Deletes the selected text.
    void Clear();
    // `unused` is not used.
    void GetTextLength(int32_t& length, int16_t& unused);
    // At most size - 1 bytes and a NUL.
    void GetText(char* buffer, int32_t size);
    // The text up to its NUL; `unused` is not used.
    void SetText(const char* text, int16_t unused);
    // At most n bytes of the text, up to a NUL.
    void SetTextCounted(const char* text, int32_t n);
    // Replaces the selection (nothing selected: inserts at the caret) by at
    // most n bytes of the text, up to a NUL, in the format the next typed
    // text would get; the caret goes after it. Neither the text limit nor
    // protection applies (the program's own change, as SetText).
    void ReplaceSelection(const char* text, int32_t n);
    // The selected text and a NUL when they fit into size bytes; otherwise
    // the buffer is left untouched.
    void GetSelectedText(char* buffer, int32_t size);
    // The low 16 bits of each end.
    void GetSelection(int16_t& start, int16_t& end);
    // As plat::RichEdit::SetSelection (0, -1: everything).
    void SetSelection(int32_t start, int32_t end);
    void SetTextLimit(int32_t limit);
    int32_t TextLimit();
    // Switches the protected-text notification on or off: with it on, an
    // edit of protected text (every coloured text is) sets the text-touched
    // flag.
    void SetTextChangeEvents(bool on);
    // The content as RTF through the stream's callback.
    void StreamOut(AFEditStream& stream);
    // Replaces the content by the RTF the stream's callback gives; then the
    // undo history is emptied, the modify flag cleared and the formats
    // refreshed.
    void StreamIn(AFEditStream& stream);
    // Draws the whole text into the context within `twips` (the context's
    // logical coordinates in twips).
    void Render(plat::DrawContext* context, const UUBox& twips);
    void RenderRange(plat::DrawContext* context, const UUBox& area, const UUBox& page);
    int32_t LineCount();
    // Where the line's first character is shown, in the rich-text window's
    // client coordinates.
    UUPoint LinePosition(int32_t line);
    // As plat::RichEdit: the position of the line's first character (-1 for
    // a line that does not exist), the length of the line holding the
    // position (its break not counted), and where the character at the
    // position is shown, in the rich-text window's client coordinates.
    int32_t LineIndex(int32_t line);
    int32_t LineLength(int32_t position);
    UUPoint PositionFromChar(int32_t position);

    // --- Formats (to the selection, or to the default format: SetFormatTarget) ---
    // The colour, which also marks the text protected.
    void SetColor(plat::ColourValue colour);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    void SetUnderline(bool underline);
    // Bold, italic and underline off.
    void ClearEffects();
    // At most 31 bytes of the face are kept.
    void SetFace(const char* face, uint8_t pitchAndFamily, uint8_t charSet);
    void SetHeight(int32_t twips);
    // plat::kAlignLeft, kAlignRight or kAlignCenter, to the selection's
    // paragraphs.
    void SetAlignment(int16_t alignment);
    // Writes the selection's paragraph format back unchanged.
    void ReapplyParagraphFormat();
    // false: format changes go to the selection; true: to the default format.
    void SetFormatTarget(bool toDefault) { fFormatTarget = toDefault; }
    // Reads the selection's formats; when they differ from the cached ones,
    // caches them and raises the format-changed flag.
    void RefreshFormats();
    // Copies the cached formats (either pointer may be null) and lowers the
    // format-changed flag. Any thread.
    void CopyFormats(plat::CharFormat* charFormat, plat::ParaFormat* paraFormat);
    bool TextTouched() const { return fTextTouched.load(); }
    // Lowers the text-touched flag; answers whether it was up.
    bool ClearTextTouched() { return fTextTouched.exchange(false); }
    bool FormatChanged();
    // Takes the callback run after every change of the text (deleting the
    // previous one).
    void SetChangeCallback(UUOwned<AFCallback> callback);

    // --- The cover-up ---
    // The part of the rich-text window that whole lines of text cover.
    UUBox VisibleTextBox();
    // Hides the lines that start below the requested area, or moves the
    // cover-up window out of the way when the text fits.
    void PlaceCoverUp();
    // The box of the last resize request, in the rich-text window's client
    // coordinates.
    UUBox RequestedTextBox() const { return fRequestedTextBox; }

    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

private:
    plat::RichEdit Edit() const { return plat::RichEdit(fRichEdit); }
    // Records the state; state 1 shows the three windows and gives the
    // rich-text window the focus, any other hides them.
    void ChangeVisibility(int32_t state) override;
    void SetCharFormat(const plat::CharFormat& format);

    UUOwned<AFCallback> fChangeCallback;
    std::atomic<bool> fFormatTarget{false};
    std::atomic<bool> fTextTouched{false};
    bool fFormatChanged = false;  // guarded by fLock
    plat::CharFormat fCachedChar; // guarded by fLock
    plat::ParaFormat fCachedPara; // guarded by fLock
    ALCriticalSection fLock;
    plat::WindowHandle fRichEdit = plat::kNoWindow;
    UUPoint fBorderSize{0, 0};
    plat::WindowHandle fCoverUp = plat::kNoWindow;
    UUBox fRequestedTextBox = UUBox::UUBoxBaseZero();
};
