#pragma once
// The rich-text control: a child window that holds styled text (character
// formats in runs, paragraph formats per paragraph), lets the user type into
// it, and streams its content in and out as RTF (platform/Rtf.h). Make it with
// CreateWindow from kRichEditClassName (after RegisterRichEditClass) as the
// child of a window; RichEdit is a plain handle through which the system's
// code works on it. Its pixels and the user's input are a Qt text editor of
// the UI thread inside the window.
//
// Text and positions: text crosses in the system code page (platform/
// CodePage.h), and every position is a byte offset into the text as Text()
// gives it. A paragraph break counts as the two bytes CR LF; a lone CR or LF
// given to the control becomes a break too. A position inside a double-byte
// character or inside a break means the start of that character or break.
//
// Notifications go to the parent window on its owner thread, each only while
// its bit is in the event mask (SetEventMask; none at first):
//   kRichEditEventChange: kMsgCommand with wParam high word kEditChanged and
//     lParam the control, after every change of the text (not of formats);
//   kRichEditEventRequestResize: kMsgNotify with a RichEditRequestResize
//     record whenever the height the text needs changes (before the change
//     notification of the same edit);
//   kRichEditEventSelectionChange: kMsgNotify with a RichEditSelectionChange
//     record when the selection changed;
//   kRichEditEventProtected: kMsgNotify with a RichEditProtected record before
//     the user changes protected text; an answer other than 0 refuses the
//     change. Without this bit protected text is edited like any other.
// The user's edits are typing (on the Qt editor, or kMsgChar / kMsgImeChar
// posted to the control), deleting, cutting and pasting, and DeleteSelection.
// The text limit bounds only those; SetText and StreamIn are never cut.
//
// Threads and ownership: the window belongs to the thread that made it. The
// operations may be called from any thread; they run on the UI thread while
// the caller waits (notifications are sent from there). The window owns the
// control's state; destroying the window ends it, and a handle of a window
// that is gone (or is no rich-text control) makes every operation do nothing
// and answer 0, false or empty. Without a GuiSession the control is absent:
// RichEditAvailable answers false and windows of the class hold nothing.
//
// Contents: class; formats; notifications; the handle and its operations.

#include "platform/Control.h"
#include "platform/DrawContext.h"
#include "platform/Message.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// --- Class -------------------------------------------------------------------------------

inline constexpr const char* kRichEditClassName = "PlatRichEdit";

// Registers the class once; true when it is registered.
bool RegisterRichEditClass();
// True when rich-text controls can be made: the class is registered and a
// GuiSession exists.
bool RichEditAvailable();

// --- Formats -----------------------------------------------------------------------------

// Character effects (CharFormat::effects).
inline constexpr uint32_t kEffectBold = 0x00000001;
inline constexpr uint32_t kEffectItalic = 0x00000002;
inline constexpr uint32_t kEffectUnderline = 0x00000004;
inline constexpr uint32_t kEffectProtected = 0x00000010;
// The text shows in the window's text colour; textColour is then not used.
inline constexpr uint32_t kEffectAutoColour = 0x40000000;
inline constexpr uint32_t kEffectsHeld =
    kEffectBold | kEffectItalic | kEffectUnderline | kEffectProtected | kEffectAutoColour;

// Which members of a CharFormat are meant (CharFormat::mask). Colour covers
// textColour and kEffectAutoColour, face covers faceName and pitchAndFamily.
inline constexpr uint32_t kCharMaskBold = 0x00000001;
inline constexpr uint32_t kCharMaskItalic = 0x00000002;
inline constexpr uint32_t kCharMaskUnderline = 0x00000004;
inline constexpr uint32_t kCharMaskProtected = 0x00000010;
inline constexpr uint32_t kCharMaskCharSet = 0x08000000;
inline constexpr uint32_t kCharMaskFace = 0x20000000;
inline constexpr uint32_t kCharMaskColour = 0x40000000;
inline constexpr uint32_t kCharMaskSize = 0x80000000;
inline constexpr uint32_t kCharMaskAll = kCharMaskBold | kCharMaskItalic | kCharMaskUnderline | kCharMaskProtected |
                                         kCharMaskCharSet | kCharMaskFace | kCharMaskColour | kCharMaskSize;

// A face name holds at most 31 bytes of the system code page and its NUL.
inline constexpr size_t kFaceNameCapacity = 32;

// Heights the control holds: whole half points (multiples of 10 twips), from
// half a point to 1638 points.
inline constexpr int32_t kMinCharHeight = 10;
inline constexpr int32_t kMaxCharHeight = 32760;

struct CharFormat {
    uint32_t mask = 0;
    uint32_t effects = 0;
    int32_t height = 0;           // twips (1/1440 inch)
    ColourValue textColour = 0;   // red + green x 256 + blue x 65536
    uint8_t charSet = 0;          // the font's character set number
    uint8_t pitchAndFamily = 0;   // family in the high nibble (0 to 5), pitch in the low bits (0 to 2)
    char faceName[kFaceNameCapacity] = {}; // NUL-terminated, zero-filled

    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

// Copies the face into the format: at most 31 bytes, never cutting a
// double-byte character, the rest of the field zero-filled.
void SetFaceName(CharFormat& format, std::string_view face);

// Paragraph alignments (ParaFormat::alignment).
inline constexpr uint16_t kAlignLeft = 1;
inline constexpr uint16_t kAlignRight = 2;
inline constexpr uint16_t kAlignCenter = 3;

// Which members of a ParaFormat are meant.
inline constexpr uint32_t kParaMaskStartIndent = 0x1;
inline constexpr uint32_t kParaMaskRightIndent = 0x2;
inline constexpr uint32_t kParaMaskOffset = 0x4;
inline constexpr uint32_t kParaMaskAlignment = 0x8;
inline constexpr uint32_t kParaMaskAll =
    kParaMaskStartIndent | kParaMaskRightIndent | kParaMaskOffset | kParaMaskAlignment;

// Indents are held within this many twips either way.
inline constexpr int32_t kMaxIndent = 1 << 22;

struct ParaFormat {
    uint32_t mask = 0;
    int32_t startIndent = 0; // twips: the first line's indent from the left edge
    int32_t rightIndent = 0; // twips from the right edge
    int32_t offset = 0;      // twips: the other lines' indent relative to the first line's
    uint16_t alignment = kAlignLeft;

    friend bool operator==(const ParaFormat&, const ParaFormat&) = default;
};

// The form in which the control (and RTF) holds a format: effects and
// members outside what is held are dropped, the height is rounded to a half
// point within kMinCharHeight..kMaxCharHeight, the colour keeps its RGB part,
// the pitch and family keep the values RTF names, indents are held within
// kMaxIndent and an unknown alignment is left. The mask is kept.
CharFormat HeldCharFormat(const CharFormat& format);
ParaFormat HeldParaFormat(const ParaFormat& format);

// The members of `change` its mask names, written over `base`.
CharFormat MergeCharFormat(const CharFormat& base, const CharFormat& change);
ParaFormat MergeParaFormat(const ParaFormat& base, const ParaFormat& change);

// Where SetCharFormat / CharFormatOf act: on the selection (an empty
// selection: the format the next typed text gets), or on the control's
// default format (which an empty control's text gets).
enum class FormatTarget { kSelection, kDefault };

// --- Notifications -----------------------------------------------------------------------

inline constexpr uint32_t kRichEditEventChange = 0x00000001;
inline constexpr uint32_t kRichEditEventRequestResize = 0x00040000;
inline constexpr uint32_t kRichEditEventSelectionChange = 0x00080000;
inline constexpr uint32_t kRichEditEventProtected = 0x00200000;

// NotifyHeader::code of the control's kMsgNotify records.
inline constexpr uint32_t kRichEditRequestResize = 0x701;
inline constexpr uint32_t kRichEditSelectionChange = 0x702;
inline constexpr uint32_t kRichEditProtected = 0x704;

// The box the text needs, in the control's client coordinates: the control's
// width and the height of all its lines.
struct RichEditRequestResize {
    NotifyHeader header;
    Box box;
};

// The new selection (start <= end).
struct RichEditSelectionChange {
    NotifyHeader header;
    int32_t start = 0;
    int32_t end = 0;
};

// The protected text the user's edit would change (start < end), or the
// place where it would insert into protected text (start == end).
struct RichEditProtected {
    NotifyHeader header;
    int32_t start = 0;
    int32_t end = 0;
};

// --- The handle ------------------------------------------------------------------------

// The limit of a new control, and the one that SetTextLimit(0) gives.
inline constexpr int32_t kDefaultRichTextLimit = 32767;
inline constexpr int32_t kLargestRichTextLimit = 65536;

class RichEdit {
public:
    RichEdit() = default;
    explicit RichEdit(WindowHandle window) : fWindow(window) {}

    WindowHandle Window() const { return fWindow; }
    // True when the window is a rich-text control that holds its state.
    bool IsValid() const;

    // --- Text ---
    int32_t TextLength() const;
    std::string Text() const;
    // Copies at most size - 1 bytes of the text, never cutting a double-byte
    // character, and a NUL into the buffer; answers the bytes copied (0,
    // writing nothing, when size < 1).
    int32_t GetText(char* buffer, int32_t size) const;
    // Replaces the whole text (up to its first NUL) by `text`, which takes
    // the format the next typed text would get and the first paragraph's
    // paragraph format. Clears the modify flag and the undo history; the
    // selection goes to the start.
    bool SetText(std::string_view text);
    std::string SelectedText() const;
    // Replaces the selected text (nothing selected: inserts at the caret) by
    // `text` (up to its first NUL) as the program's own change: neither the
    // limit nor protection applies. The text takes the format the next typed
    // text would get (a selection: the format of its first character); the
    // paragraphs its breaks start take the caret's paragraph format. The
    // caret goes after it. One step to undo; sets the modify flag.
    bool ReplaceSelection(std::string_view text);

    // --- Selection ---
    // start 0 and end -1 select everything; end -1 means the end of the
    // text; start -1 removes the selection, keeping the caret where it is.
    // The caret goes to `end`. Positions are held within the text.
    bool SetSelection(int32_t start, int32_t end);
    // start <= end.
    bool Selection(int32_t& start, int32_t& end) const;
    // Deletes the selected text as the user's edit (protection applies).
    bool DeleteSelection();

    // --- Limit, modify flag, undo ---
    // The most bytes the user's edits may bring the text to; 0 or less gives
    // kLargestRichTextLimit.
    bool SetTextLimit(int32_t limit);
    int32_t TextLimit() const;
    // Set by the user's edits and by format changes of text; cleared by
    // SetText.
    bool SetModified(bool modified);
    bool IsModified() const;
    // Takes back the last edit or format change (repeatable).
    bool Undo();
    bool CanUndo() const;
    bool EmptyUndoBuffer();

    // --- Notifications ---
    // Answers the previous mask (0 when the control is absent).
    uint32_t SetEventMask(uint32_t mask);
    uint32_t EventMask() const;

    // --- Formats ---
    // Writes the members `format.mask` names over the target's format; a
    // change of text (not of an empty selection or the default) sets the
    // modify flag. Formats are held as HeldCharFormat says.
    bool SetCharFormat(FormatTarget target, const CharFormat& format);
    // The target's format; for a selection the mask holds the members that
    // are the same over all of it (the others are those of its start).
    CharFormat CharFormatOf(FormatTarget target) const;
    // Writes the members the mask names over the paragraphs the selection
    // touches (the caret's paragraph when nothing is selected).
    bool SetParaFormat(const ParaFormat& format);
    // The format of those paragraphs; the mask as for CharFormatOf.
    ParaFormat ParaFormatOf() const;
    // The colour behind the text.
    bool SetBackgroundColour(ColourValue colour);

    // --- Lines (as laid out in the window: a wrapped paragraph has several) ---
    int32_t LineCount() const;
    // The position of the line's first character; -1 for the caret's line;
    // -1 answered for a line that does not exist.
    int32_t LineIndex(int32_t line) const;
    // The length of the line holding the position, its break not counted;
    // -1 for the caret's line.
    int32_t LineLength(int32_t position) const;
    // The top-left corner of the character at the position, in the
    // control's client coordinates (the end of the text: where the caret
    // goes there).
    Point PositionFromChar(int32_t position) const;

    // --- Streams ---
    // The whole content as RTF.
    std::string StreamOut() const;
    // Replaces the whole content by the RTF (platform/Rtf.h); data that is
    // not RTF becomes the text as it stands. The selection goes to the start;
    // the undo history and the modify flag are left alone.
    bool StreamIn(std::string_view data);

    // --- Drawing ---
    // Draws the text from position `first` up to `last` (-1: the end) into
    // the context, laid out for the context's resolution within `area`
    // (twips, in the context's logical coordinates: x twips = x x dpi / 1440
    // pixels); `page` is the whole page (twips) and is not needed here. Only
    // the ink is drawn, nothing outside `area`. Lines that do not fit below
    // the first are left out; answers the position after the last character
    // drawn (`first` when nothing fits), or -1 when the control is absent.
    int32_t FormatRange(DrawContext& context, const Box& area, const Box& page, int32_t first, int32_t last) const;

private:
    WindowHandle fWindow = kNoWindow;
};

} // namespace plat
