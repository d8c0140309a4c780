// The rich-text control on Qt: each control window's widget holds a QTextEdit
// filling it. Records and widgets live on the UI thread only; the operations
// hop there with CallOnUiThread.
//
// The document is Qt's; the system's view of it (code-page bytes, CR LF
// breaks, byte positions) is computed from it: a table of the byte offset of
// every Qt position, rebuilt after each change of the document. Every change
// of the text goes through this file (SetText, the user's edits, Undo,
// StreamIn): the editor's own editing keys, input method, paste and drop are
// turned into those edits, so that protection and the limit apply and the
// document only ever holds characters of the code page. Drawing into a
// context (FormatRange) lays the text out anew for the context's resolution
// with the platform's fonts, on the calling thread.

#include "platform/RichEdit.h"

#include "platform/CodePage.h"
#include "platform/Font.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Rtf.h"
#include "platform/TextQt.h"
#include "platform/WidgetsQt.h"
#include "platform/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace plat {
namespace {

// Our members of Qt's formats, kept exactly as the system gave them.
enum : int {
    // The ids start above QTextFormat::UserProperty, the range Qt leaves to applications, so they
    // cannot collide with its own properties. They are part of the format itself: text that
    // differs only in protection or character set forms fragments of its own, and undo restores
    // them together with the rest.
    kProtectedProperty = QTextFormat::UserProperty + 1,
    kFaceProperty,
    kCharSetProperty,
    kPitchProperty,
    kStartIndentProperty,
    kRightIndentProperty,
    kOffsetProperty,
};

// Twips per pixel of the document, which Qt lays out at 96 dots per inch.
constexpr double kTwipsPerPixel = 15.0;

class RichTextWidget;

// A line as laid out in the window.
struct Line {
    int start = 0;  // Qt position
    int length = 0; // Qt positions, the break not counted
};

// One per control window: kMsgCreate makes it before there has to be a widget, kMsgNcDestroy
// erases it. Until EnsureWidget has found the window's host widget, `widget` is null and
// WithRecord treats the control as not there.
struct RichRecord {
    WindowHandle window = kNoWindow;
    WindowHandle parent = kNoWindow;
    // A child of the window's host widget, which Qt deletes together with its parent. The QPointer
    // then turns null, so it has to be tested each time before DocumentOf or any other use.
    QPointer<RichTextWidget> widget;
    uint32_t eventMask = 0;
    int32_t limit = kDefaultRichTextLimit;
    bool modified = false;
    // While an operation changes the document, Qt's signals are not reported:
    // the operation reports once it is done.
    int32_t busy = 0;
    // The format an empty selection was given: the next typed text gets it.
    bool hasPending = false;
    // Replace, UndoEdit and the operations that set the whole text drop it, and so does
    // ReportSelection once the byte offsets have moved: the format belongs to the caret where it
    // was set.
    QTextCharFormat pending;
    // Complete, with all mask bits set: SystemCharFormat takes from it whatever a Qt format does
    // not state, such as the colour of text in the automatic colour.
    CharFormat defaultFormat;
    // What was reported last.
    int32_t reportedStart = 0;
    int32_t reportedEnd = 0;
    // No real height is negative, so the first ReportChange always finds a difference and reports.
    int32_t reportedHeight = -1;
    // A lead byte typed as a character message of its own.
    uint8_t leadByte = 0;
    // The byte offset of every Qt position (see the top of the file).
    bool mapValid = false;
    // The page `byteAt` was counted with. The same document has other byte offsets in another
    // page, so Map compares this as well as mapValid.
    int32_t mapPage = 0;
    std::vector<int32_t> byteAt;
    // The lines, kept until the document or the width changes.
    bool linesValid = false;
    std::vector<Line> lines;
};

// UI thread only.
std::unordered_map<uint32_t, std::unique_ptr<RichRecord>> gRecords;

// UI thread only. The table owns the records through unique_ptr, so a pointer stays good when the
// table grows, but not past kMsgNcDestroy. Code that sends a message to the parent has to call
// this again afterwards.
RichRecord* RecordOf(WindowHandle window) {
    auto it = gRecords.find(HandleValue(window));
    return it == gRecords.end() ? nullptr : it->second.get();
}


// Runs `call` with the record and its editor on the UI thread; false when the
// window is no rich-text control with an editor.
template <class F>
bool WithRecord(WindowHandle window, F&& call) {
    if (!HasGui()) return false;
    bool done = false;
    // The lambda holds the caller's locals by reference and `done` is read right after, so this
    // relies on CallOnUiThread returning only once the lambda has run.
    CallOnUiThread([&] {
        RichRecord* record = RecordOf(window);
        if (!record || !record->widget) return;
        done = true;
        // The reference holds until a notification goes out, as a receiver may destroy the
        // control. That is why the callbacks below call ReportChange, ReportSelection or UserEdit
        // as their last step and do not touch the record after it.
        call(*record);
    });
    return done;
}

// --- Formats between Qt and the system ---------------------------------------------------------

uint8_t CharSetOfCodePage(int page) {
    switch (page) {
    case 1252: return 0;
    case 932: return 128;
    case 949: return 129;
    case 936: return 134;
    case 950: return 136;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1251: return 204;
    case 874: return 222;
    case 1250: return 238;
    default: return 1;
    }
}

// Heights are in twentieths of a point: 200 is 10 points. The mask is full because this format
// serves as the fallback for all others.
CharFormat InitialDefaultFormat() {
    CharFormat format;
    format.mask = kCharMaskAll;
    format.effects = kEffectAutoColour;
    format.height = 200;
    format.charSet = CharSetOfCodePage(ActiveCodePage());
    format.pitchAndFamily = 0x20; // swiss, default pitch
    SetFaceName(format, "Arial");
    return format;
}

// The name may fill the whole array without a terminator, so the length is bounded by the
// capacity.
std::string FaceOf(const CharFormat& format) {
    return std::string(format.faceName, strnlen(format.faceName, kFaceNameCapacity));
}

// Ignores the mask and writes all members, so a partial format must first go through
// MergeCharFormat; passing it directly would reset the members the caller did not mean to set.
QTextCharFormat QtCharFormat(const CharFormat& format) {
    QTextCharFormat q;
    q.setFontWeight(format.effects & kEffectBold ? QFont::Bold : QFont::Normal);
    q.setFontItalic((format.effects & kEffectItalic) != 0);
    q.setFontUnderline((format.effects & kEffectUnderline) != 0);
    q.setProperty(kProtectedProperty, (format.effects & kEffectProtected) != 0);
    // For the automatic colour no foreground is set at all. That absence is the flag:
    // SystemCharFormat reads a format without a ForegroundBrush back as automatic.
    if (!(format.effects & kEffectAutoColour)) {
        const ColourValue c = format.textColour;
        q.setForeground(QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                               static_cast<int>((c >> 16) & 0xFF)));
    }
    q.setFontPointSize(format.height / 20.0);
    const QString face = ToQt(FaceOf(format));
    // The face is kept a second time as our own property, because an empty name sets no font
    // family. Reading it back from here returns the name as given, not a font Qt chose for it.
    q.setProperty(kFaceProperty, face);
    if (!face.isEmpty()) q.setFontFamilies(QStringList{face});
    q.setProperty(kCharSetProperty, static_cast<int>(format.charSet));
    q.setProperty(kPitchProperty, static_cast<int>(format.pitchAndFamily));
    return q;
}

// Members Qt's format does not hold come from `fallback`.
CharFormat SystemCharFormat(const QTextCharFormat& q, const CharFormat& fallback) {
    CharFormat format = fallback;
    format.mask = kCharMaskAll;
    uint32_t effects = 0;
    // Qt knows more weights than the system's single bold flag; everything from DemiBold up counts
    // as bold, and going back through QtCharFormat turns it into plain Bold.
    if (q.fontWeight() >= QFont::DemiBold) effects |= kEffectBold;
    if (q.fontItalic()) effects |= kEffectItalic;
    if (q.fontUnderline()) effects |= kEffectUnderline;
    if (q.boolProperty(kProtectedProperty)) effects |= kEffectProtected;
    if (q.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor c = q.foreground().color();
        format.textColour = RgbColour(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                      static_cast<uint8_t>(c.blue()));
    } else {
        effects |= kEffectAutoColour;
    }
    format.effects = effects;
    // Without a point size the fallback's height stays. The rounding undoes the division by 20 in
    // QtCharFormat, so 165 twips, stored as 8.25 points, come back as 165.
    if (q.hasProperty(QTextFormat::FontPointSize)) {
        format.height = static_cast<int32_t>(std::lround(q.fontPointSize() * 20.0));
    }
    if (q.hasProperty(kFaceProperty)) SetFaceName(format, FromQt(q.stringProperty(kFaceProperty)));
    if (q.hasProperty(kCharSetProperty)) format.charSet = static_cast<uint8_t>(q.intProperty(kCharSetProperty));
    if (q.hasProperty(kPitchProperty)) format.pitchAndFamily = static_cast<uint8_t>(q.intProperty(kPitchProperty));
    return HeldCharFormat(format);
}

// The three indents are stored as properties as well as margins, since the margins are converted
// to pixels and cut at zero, and could not give the exact twips back.
QTextBlockFormat QtParaFormat(const ParaFormat& format) {
    QTextBlockFormat q;
    q.setAlignment(format.alignment == kAlignRight    ? Qt::AlignRight
                   : format.alignment == kAlignCenter ? Qt::AlignHCenter
                                                      : Qt::AlignLeft);
    q.setProperty(kStartIndentProperty, format.startIndent);
    q.setProperty(kRightIndentProperty, format.rightIndent);
    q.setProperty(kOffsetProperty, format.offset);
    // Qt indents every line by the left margin and the first one by the text
    // indent on top.
    const double left = std::max<int64_t>(0, int64_t{format.startIndent} + format.offset) / kTwipsPerPixel;
    // With startIndent 720 and offset 360 the left margin is 1080 / 15 = 72 pixels and the text
    // indent -24, so the first line starts at 48 pixels, which is 720 twips, and the others at 72.
    // The sum is taken in 64 bits so that large indents cannot overflow.
    q.setLeftMargin(left);
    q.setTextIndent(-format.offset / kTwipsPerPixel);
    q.setRightMargin(std::max(0, format.rightIndent) / kTwipsPerPixel);
    return q;
}

// Reads the indents from our own properties, not from Qt's margins. A block that never went
// through QtParaFormat lacks them, and intProperty then gives 0.
ParaFormat SystemParaFormat(const QTextBlockFormat& q) {
    ParaFormat format;
    format.mask = kParaMaskAll;
    const Qt::Alignment align = q.alignment() & Qt::AlignHorizontal_Mask;
    format.alignment = (align & Qt::AlignRight) ? kAlignRight : (align & Qt::AlignHCenter) ? kAlignCenter : kAlignLeft;
    format.startIndent = q.intProperty(kStartIndentProperty);
    format.rightIndent = q.intProperty(kRightIndentProperty);
    format.offset = q.intProperty(kOffsetProperty);
    return HeldParaFormat(format);
}

// Clears the mask bits of the members in which `other` differs.
void NarrowMask(CharFormat& format, const CharFormat& other) {
    // The xor leaves just the effects that differ. Bits are only cleared here, so comparing the
    // first stretch with each later one is enough: a bit that survives stands for a value the
    // whole selection shares. The values themselves stay those of the first stretch.
    const uint32_t differ = format.effects ^ other.effects;
    if (differ & kEffectBold) format.mask &= ~kCharMaskBold;
    if (differ & kEffectItalic) format.mask &= ~kCharMaskItalic;
    if (differ & kEffectUnderline) format.mask &= ~kCharMaskUnderline;
    if (differ & kEffectProtected) format.mask &= ~kCharMaskProtected;
    if ((differ & kEffectAutoColour) || format.textColour != other.textColour) format.mask &= ~kCharMaskColour;
    if (std::memcmp(format.faceName, other.faceName, kFaceNameCapacity) != 0 ||
        format.pitchAndFamily != other.pitchAndFamily) {
        format.mask &= ~kCharMaskFace;
    }
    if (format.charSet != other.charSet) format.mask &= ~kCharMaskCharSet;
    if (format.height != other.height) format.mask &= ~kCharMaskSize;
}

// The same scheme for paragraphs: `format` is the first one's, and a cleared bit tells the caller
// that the selected paragraphs disagree on that member.
void NarrowMask(ParaFormat& format, const ParaFormat& other) {
    if (format.startIndent != other.startIndent) format.mask &= ~kParaMaskStartIndent;
    if (format.rightIndent != other.rightIndent) format.mask &= ~kParaMaskRightIndent;
    if (format.offset != other.offset) format.mask &= ~kParaMaskOffset;
    if (format.alignment != other.alignment) format.mask &= ~kParaMaskAlignment;
}

// --- Text between the system and the document --------------------------------------------------

// The text as the document would hold it: no NUL, every break CR LF, and only
// characters of the code page (a byte the page lacks becomes what reading it
// back gives).
std::string CleanText(std::string_view text) {
    // "a\nb\rc" becomes "a\r\nb\r\nc". The reserve is only a first guess, as lone breaks grow by a
    // byte.
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') continue;
        if (c == '\r' || c == '\n') {
            lines += "\r\n";
            // Takes the LF of a CR LF pair along, so that the pair gives one break. The other
            // order, LF CR, gives two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        lines += c;
    }
    // The way through UTF-8 and back replaces what the page cannot hold before anything is
    // counted. The bytes FittingLength measures are thereby the ones the document will give back.
    return FromUtf8(ToUtf8(lines));
}

// Clean text cut at its breaks.
std::vector<std::string_view> Paragraphs(std::string_view text) {
    // The pieces point into `text`, which has to outlive them. There is one more piece than
    // breaks: "a\r\n" gives "a" and "", and an empty text gives one empty piece. The callers rely
    // on this when they insert a new block before each piece but the first.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The longest start of clean text within `room` bytes that cuts neither a
// character nor a break.
size_t FittingLength(std::string_view text, int64_t room) {
    // "ab\r\ncd" with room for 3 bytes gives 2, because the break would end at 4. Zero or negative
    // room gives 0, since even the first character ends at 1 or later.
    size_t length = 0;
    while (length < text.size()) {
        const size_t next = text.compare(length, 2, "\r\n") == 0 ? length + 2 : CharNext(text, length);
        if (static_cast<int64_t>(next) > room) break;
        length = next;
    }
    return length;
}

// The bytes a code point takes in the active page (at least 1: a character
// the page lacks reads back as one byte).
int32_t BytesOf(char32_t codePoint) {
    if (codePoint < 0x80) return 1;
    // The sizes are remembered because Map asks for every character after every change. The table
    // has no lock: it is reached only through Map, on the UI thread. A change of the active page
    // empties it.
    static std::unordered_map<char32_t, int32_t> sSizes;
    static int sPage = 0;
    if (sPage != ActiveCodePage()) {
        sSizes.clear();
        sPage = ActiveCodePage();
    }
    auto it = sSizes.find(codePoint);
    if (it != sSizes.end()) return it->second;
    const QString one = QString::fromUcs4(&codePoint, 1);
    const int32_t size = std::max<int32_t>(1, static_cast<int32_t>(FromQt(one).size()));
    sSizes.emplace(codePoint, size);
    return size;
}

QTextDocument* DocumentOf(RichRecord& record);

// Has one entry for each Qt position, the end of the document included, in rising order. For "a",
// a break and "b" the entries are 0, 1, 3, 4: the break is one position for Qt but two bytes here.
// An empty document gives a single 0, so the table is never empty. The reference holds until the
// next rebuild.
const std::vector<int32_t>& Map(RichRecord& record) {
    if (record.mapValid && record.mapPage == ActiveCodePage()) return record.byteAt;
    QTextDocument* doc = DocumentOf(record);
    record.byteAt.clear();
    record.byteAt.reserve(static_cast<size_t>(doc->characterCount()));
    int32_t bytes = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size();) {
            char32_t codePoint = text[i].unicode();
            record.byteAt.push_back(bytes);
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
                // A character outside Qt's 16-bit range takes two positions there. Both get the
                // same offset, and QtOf goes back to the first, so a byte offset never lands
                // between the halves.
                record.byteAt.push_back(bytes); // no position of its own
                i += 2;
            } else {
                ++i;
            }
            bytes += BytesOf(codePoint);
        }
        // Each block adds an entry for its end, but the two bytes only when another block follows.
        // The last entry is therefore the length of the text, which TextLengthOf reads.
        record.byteAt.push_back(bytes); // the break, or the end
        if (block.next().isValid()) bytes += 2;
    }
    // Stays set until the editor's contentsChange connection clears it, or the active page
    // changes.
    record.mapValid = true;
    record.mapPage = ActiveCodePage();
    return record.byteAt;
}

int32_t TextLengthOf(RichRecord& record) { return Map(record).back(); }

// Positions outside the document are drawn to its start or end instead of reading beyond the
// table.
int32_t ByteOf(RichRecord& record, int qtPosition) {
    const std::vector<int32_t>& map = Map(record);
    return map[static_cast<size_t>(std::clamp<qsizetype>(qtPosition, 0, static_cast<qsizetype>(map.size()) - 1))];
}

// The Qt position of a byte offset: the start of the character or break
// holding it.
int QtOf(RichRecord& record, int32_t byte) {
    // The search finds the first entry above `byte`; the one before it holds the byte. With
    // entries 0, 1, 3, 4, byte 2, the LF of the break, gives index 1, the break itself. A byte
    // beyond the end gives the last position.
    const std::vector<int32_t>& map = Map(record);
    auto it = std::upper_bound(map.begin(), map.end(), std::max(byte, 0));
    size_t index = static_cast<size_t>(it - map.begin());
    index = index > 0 ? index - 1 : 0;
    while (index > 0 && map[index - 1] == map[index]) --index;
    return static_cast<int>(index);
}

// Joins the paragraphs with the same two-byte break Map counts. SelectedText cuts this string at
// Map's offsets, so the two must keep to one view of the text.
std::string TextOf(RichRecord& record) {
    std::string text;
    for (QTextBlock block = DocumentOf(record)->begin(); block.isValid(); block = block.next()) {
        if (block != DocumentOf(record)->begin()) text += "\r\n";
        text += FromQt(block.text());
    }
    return text;
}

// --- The editor ----------------------------------------------------------------------------------

bool UserEdit(WindowHandle window, int from, int to, std::string_view text);
// Declared ahead for the key handlers of the editor. They take the window's handle and find the
// record themselves, so a call stays harmless when the control has gone in the meantime.
void TypeText(WindowHandle window, std::string_view text);
void DeleteAtCaret(WindowHandle window, bool forward, bool word);
void ReportSelection(WindowHandle window);
void UndoEdit(WindowHandle window);

// QTextEdit keeps the caret keys, the mouse, copying and selecting all; what changes the text is
// passed to UserEdit or a caller of it. The class holds the handle instead of a record, as its
// signals can fire while the record is not yet linked to it.
class RichTextWidget : public QTextEdit {
public:
    RichTextWidget(WindowHandle window, QWidget* parent) : QTextEdit(parent), fWindow(window) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The wrap width is set by EnsureWidget from the client box, not taken from the viewport.
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setAcceptRichText(false);
        setAcceptDrops(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        setTabChangesFocus(false);
        // Without a margin, the document's height is that of its lines, which NeededHeight
        // reports, and positions in the document are positions in the window.
        document()->setDocumentMargin(0);
        // The text does not scroll: what does not fit stays below the window.
        for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
            connect(bar, &QScrollBar::valueChanged, this, [bar](int value) {
                // Setting 0 emits the signal once more, and that call stops at the test.
                if (value != 0) bar->setValue(0);
            });
        }
        const WindowHandle w = window;
        // Runs regardless of `busy`: an operation may ask for offsets or lines while it still
        // holds the count, and must not get those from before its change.
        connect(document(), &QTextDocument::contentsChange, this, [w](int, int, int) {
            if (RichRecord* r = RecordOf(w)) r->mapValid = r->linesValid = false;
        });
        const auto selectionMoved = [w] {
            RichRecord* r = RecordOf(w);
            // In the middle of an operation the caret passes through states nobody should see. The
            // operation itself reports once at its end.
            if (r && r->busy == 0) ReportSelection(w);
        };
        // One move of the caret can raise both signals. ReportSelection drops the second, because
        // the offsets are then the ones it has just reported.
        connect(this, &QTextEdit::cursorPositionChanged, this, selectionMoved);
        connect(this, &QTextEdit::selectionChanged, this, selectionMoved);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // AltGr can arrive as Ctrl and Alt together and types characters, so only Ctrl without Alt
        // counts as a command.
        const bool command = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
        if (event->matches(QKeySequence::Undo)) {
            UndoEdit(fWindow);
        } else if (event->matches(QKeySequence::Cut)) {
            if (textCursor().hasSelection()) {
                // Copying comes first, because the edit takes the selection away. The cursor is
                // then copied into a local, as the edit may end the editor while its positions are
                // still in use.
                copy();
                const QTextCursor c = textCursor();
                UserEdit(fWindow, c.selectionStart(), c.selectionEnd(), {});
            }
        } else if (event->matches(QKeySequence::Paste)) {
            if (const QMimeData* data = QApplication::clipboard()->mimeData()) insertFromMimeData(data);
        } else if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
            QTextEdit::keyPressEvent(event);
        } else if (key == Qt::Key_Backspace) {
            DeleteAtCaret(fWindow, false, command);
        } else if (key == Qt::Key_Delete) {
            DeleteAtCaret(fWindow, true, command);
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TypeText(fWindow, "\r\n");
        } else if (key == Qt::Key_Tab) {
            TypeText(fWindow, "\t");
        } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                   key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Only moves the caret or extends the selection, so Qt may handle it; the connections
            // in the constructor report the result.
            QTextEdit::keyPressEvent(event);
        } else if (!command && Printable(event->text())) {
            // Reached after all the special keys. The text goes through the code page here
            // already, and CleanText in UserEdit does the rest.
            TypeText(fWindow, FromQt(event->text()));
        }
        // Every other key does nothing here and goes nowhere else: the
        // focused control takes the keyboard (the event is not touched
        // before: the edits above may have ended the editor).
        event->accept();
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        // Accepted before the text is typed, since the receiver of a notification may destroy the
        // editor. Only committed text is used; the text still being composed does not enter the
        // document.
        event->accept();
        if (!event->commitString().isEmpty()) TypeText(fWindow, FromQt(event->commitString()));
    }

    bool canInsertFromMimeData(const QMimeData* source) const override { return source && source->hasText(); }

    void insertFromMimeData(const QMimeData* source) override {
        // Takes the plain text only. The inserted text gets the format of its place, whatever
        // formatting the source offers.
        if (source && source->hasText()) TypeText(fWindow, FromQt(source->text()));
    }

    void focusInEvent(QFocusEvent* event) override {
        QTextEdit::focusInEvent(event);
        // A click gives the control the focus as the window system counts it.
        if (FocusWindow() != fWindow) SetFocusWindow(fWindow);
    }

private:
    static bool Printable(const QString& text) {
        // Keys such as Shift have no text, and others give control characters; neither is to be
        // typed. One control character rejects the whole string.
        if (text.isEmpty()) return false;
        for (QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        }
        return true;
    }

    WindowHandle fWindow;
};

// Needs a live widget. WithRecord and the `!r || !r->widget` tests see to that before any call.
QTextDocument* DocumentOf(RichRecord& record) { return record.widget->document(); }

// Lays the document out (Qt does it lazily) so that lines have their places.
void EnsureLayout(QTextDocument* doc) {
    // The last block can only be placed once all blocks before it are, so asking for its box
    // forces the layout of the whole document.
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    layout->blockBoundingRect(doc->lastBlock());
    layout->documentSize();
}

int32_t NeededHeight(RichRecord& record) {
    QTextDocument* doc = DocumentOf(record);
    EnsureLayout(doc);
    // Rounded up, so that a window of this height does not cut a part of a pixel off the last
    // line.
    return static_cast<int32_t>(std::ceil(doc->documentLayout()->documentSize().height()));
}

// The format of the character at the position (a break: its paragraph's).
QTextCharFormat FormatAtChar(QTextDocument* doc, int position) {
    // Breaks belong to no fragment. For them, and for the end of the document, the loop finds
    // nothing and the paragraph's character format is the answer.
    const QTextBlock block = doc->findBlock(position);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && fragment.contains(position)) return fragment.charFormat();
    }
    return block.charFormat();
}

// The format text typed at the position gets.
QTextCharFormat InsertionFormat(RichRecord& record, int position) {
    // A format set on an empty selection goes first. Otherwise Qt decides, which as a rule
    // continues the character before the caret.
    if (record.hasPending) return record.pending;
    QTextCursor cursor(DocumentOf(record));
    cursor.setPosition(position);
    return cursor.charFormat();
}

// A stretch [from, to) of one format, or the break at `from` (to = from + 1,
// isBreak) whose paragraph's format is `format`.
struct Stretch {
    int from = 0;
    int to = 0;
    bool isBreak = false;
    QTextCharFormat format;
};

// `to` is not included, and an empty range gives no stretches. For "ab", a break and "cd", the
// range 1 to 4 gives [1, 2), the break [2, 3) and [3, 4), with more cuts where the format changes.
std::vector<Stretch> StretchesOf(QTextDocument* doc, int from, int to) {
    std::vector<Stretch> stretches;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const int a = std::max(from, fragment.position());
            const int b = std::min(to, fragment.position() + fragment.length());
            if (a < b) stretches.push_back(Stretch{a, b, false, fragment.charFormat()});
        }
        // A block's length counts its separator, so this is the position of the break. The last
        // block's separator is no break of the text and is left out.
        const int breakAt = block.position() + block.length() - 1;
        if (block.next().isValid() && breakAt >= from && breakAt < to) {
            stretches.push_back(Stretch{breakAt, breakAt + 1, true, block.charFormat()});
        }
    }
    return stretches;
}

bool TouchesProtected(QTextDocument* doc, int from, int to) {
    // Breaks count too, through their paragraph's character format. An empty range touches
    // nothing, which is why UserEdit checks the format of the insertion itself when nothing is
    // selected.
    for (const Stretch& s : StretchesOf(doc, from, to)) {
        if (s.format.boolProperty(kProtectedProperty)) return true;
    }
    return false;
}

// Replaces [from, to) by the clean text in `format`, as one step to undo,
// and leaves the caret after it.
void Replace(RichRecord& record, int from, int to, std::string_view text, const QTextCharFormat& format) {
    // Both positions must lie in the document and `text` must come from CleanText, as Paragraphs
    // cuts at CR LF only. Nothing is checked or reported here: limit, protection and notifications
    // are up to the caller.
    ++record.busy;
    QTextCursor cursor(DocumentOf(record));
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    bool first = true;
    for (std::string_view piece : Paragraphs(text)) {
        // The new paragraph takes the paragraph format of the one being split, so typing Return
        // keeps alignment and indents. `format` also becomes its character format, for text typed
        // while it is empty.
        if (!first) cursor.insertBlock(cursor.blockFormat(), format);
        first = false;
        if (!piece.empty()) cursor.insertText(ToQt(piece), format);
    }
    cursor.endEditBlock();
    // Still inside the busy count, so that the move of the caret is not reported before the change
    // itself.
    record.widget->setTextCursor(cursor);
    record.hasPending = false;
    --record.busy;
}

// --- Notifications ------------------------------------------------------------------------------

void ReportSelection(WindowHandle window) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return;
    const QTextCursor cursor = r->widget->textCursor();
    const int32_t start = ByteOf(*r, cursor.selectionStart());
    const int32_t end = ByteOf(*r, cursor.selectionEnd());
    // Compares bytes, not Qt positions. An edit that ends with the same offsets as last reported
    // sends nothing.
    if (start == r->reportedStart && end == r->reportedEnd) return;
    // Stored before sending, because the receiver may set the selection or cause another report
    // from inside the notification. That inner call then compares with the current values.
    r->reportedStart = start;
    r->reportedEnd = end;
    r->hasPending = false;
    if (r->eventMask & kRichEditEventSelectionChange) {
        RichEditSelectionChange notify;
        notify.header = NotifyHeader{window, 0, kRichEditSelectionChange};
        notify.start = start;
        notify.end = end;
        // `notify` lives on this stack, so it is only good during the call; a receiver must copy
        // what it wants to keep. The record is not used after this, as it may be gone.
        SendToWindow(r->parent, kMsgNotify, 0, static_cast<LParam>(reinterpret_cast<intptr_t>(&notify)));
    }
}

// After a change: the needed height, the change itself, the selection. Each
// step finds the record again: a receiver may have destroyed the control.
void ReportChange(WindowHandle window, bool textChanged) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return;
    const int32_t height = NeededHeight(*r);
    if (height != r->reportedHeight) {
        // Stored before sending: the usual answer is to resize the control, which comes back here
        // through kMsgSize. With the new height already noted, that inner call does not ask again.
        r->reportedHeight = height;
        if (r->eventMask & kRichEditEventRequestResize) {
            RichEditRequestResize notify;
            notify.header = NotifyHeader{window, 0, kRichEditRequestResize};
            notify.box = Box{0, 0, ClientBox(window).Width(), height};
            SendToWindow(r->parent, kMsgNotify, 0, static_cast<LParam>(reinterpret_cast<intptr_t>(&notify)));
            r = RecordOf(window);
            if (!r || !r->widget) return;
        }
    }
    if (textChanged && (r->eventMask & kRichEditEventChange)) {
        // The notification code goes into the high word of the parameter, the window into the
        // other parameter. `r` may be stale after this, so ReportSelection gets the handle.
        SendNotify(r->parent, kMsgCommand, static_cast<WParam>(kEditChanged) << 16,
                   static_cast<LParam>(ToParam(window)));
    }
    ReportSelection(window);
}

// --- The user's edits --------------------------------------------------------------------------

// Replaces [from, to) (Qt positions) by `text` as the user's edit: protected
// text is asked for, the limit cuts what is inserted. True when the edit was
// made.
bool UserEdit(WindowHandle window, int from, int to, std::string_view typed) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return false;
    // Cleaned before the test for an empty edit, so that text made only of NUL bytes counts as
    // nothing. `fitting` below points into this string.
    const std::string text = CleanText(typed);
    if (from > to) std::swap(from, to);
    // characterCount includes the final separator, so one less is the last position a caret can
    // have.
    const int end = DocumentOf(*r)->characterCount() - 1;
    from = std::clamp(from, 0, end);
    to = std::clamp(to, 0, end);
    if (from == to && text.empty()) return false;
    // Kept as bytes over the notification: the receiver may change formats or the control, and the
    // Qt positions are worked out anew from these.
    const int32_t byteFrom = ByteOf(*r, from);
    const int32_t byteTo = ByteOf(*r, to);
    const int32_t length = TextLengthOf(*r);
    // Text that replaces something takes the format of the first character replaced; inserted text
    // takes the caret's. The lambda refers to `r`, `from` and `to` themselves, so the second call
    // uses the record and positions found after the notification.
    const auto formatFor = [&] {
        return from < to ? FormatAtChar(DocumentOf(*r), from) : InsertionFormat(*r, from);
    };
    QTextCharFormat format = formatFor();
    if (r->eventMask & kRichEditEventProtected) {
        const bool touches = from < to ? TouchesProtected(DocumentOf(*r), from, to)
                                       : format.boolProperty(kProtectedProperty);
        if (touches) {
            RichEditProtected notify;
            notify.header = NotifyHeader{window, 0, kRichEditProtected};
            notify.start = byteFrom;
            notify.end = byteTo;
            const LResult answer =
                SendToWindow(r->parent, kMsgNotify, 0, static_cast<LParam>(reinterpret_cast<intptr_t>(&notify)));
            // Looked up before anything else is touched. A nonzero answer refuses the edit, and so
            // does the end of the control during the call.
            r = RecordOf(window);
            if (!r || !r->widget || answer != 0) return false;
            // The receiver may have changed the control: the edit stands only
            // while the text is as it was.
            if (TextLengthOf(*r) != length) return false;
            from = QtOf(*r, byteFrom);
            to = QtOf(*r, byteTo);
            format = formatFor();
        }
    }
    // What is replaced makes room first. With a limit of 10, a length of 8 and 3 bytes replaced,
    // the room is 10 - (8 - 3) = 5. Text already over the limit can make it negative; then nothing
    // may be inserted, while deleting still works.
    const int64_t room = int64_t{r->limit} - (length - (byteTo - byteFrom));
    const std::string_view fitting = std::string_view(text).substr(0, FittingLength(text, room));
    // When not even the first character fits, the edit is dropped whole. Going on would delete the
    // selection and put nothing in its place.
    if (!text.empty() && fitting.empty()) return false;
    Replace(*r, from, to, fitting, format);
    r->modified = true;
    ReportChange(window, true);
    return true;
}

// The selection is replaced by what is typed; without one, both positions are the caret's and the
// text is inserted there.
void TypeText(WindowHandle window, std::string_view text) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return;
    const QTextCursor c = r->widget->textCursor();
    UserEdit(window, c.selectionStart(), c.selectionEnd(), text);
}

void DeleteAtCaret(WindowHandle window, bool forward, bool word) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return;
    // A copy of the editor's cursor: extending it selects the character or word to delete without
    // moving the visible caret. At the start or end of the document the move does nothing, and no
    // edit follows. Backspace at the start of a paragraph takes the break and so joins two
    // paragraphs.
    QTextCursor c = r->widget->textCursor();
    if (!c.hasSelection()) {
        const QTextCursor::MoveOperation move = forward ? (word ? QTextCursor::NextWord : QTextCursor::NextCharacter)
                                                        : (word ? QTextCursor::PreviousWord
                                                                : QTextCursor::PreviousCharacter);
        c.movePosition(move, QTextCursor::KeepAnchor);
    }
    if (c.hasSelection()) UserEdit(window, c.selectionStart(), c.selectionEnd(), {});
}

// A character message: one byte of the code page (a lead byte waits for its
// trail byte) or control characters of the keyboard.
void TypeByte(WindowHandle window, uint8_t byte) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return;
    // A waiting lead byte comes before the control characters, so the next byte completes the pair
    // whatever its value. In page 932, 0x82 is kept and 0xA0 then types one two-byte character.
    if (r->leadByte != 0) {
        const char pair[2] = {static_cast<char>(r->leadByte), static_cast<char>(byte)};
        // Cleared before typing, as the record may no longer exist afterwards.
        r->leadByte = 0;
        TypeText(window, std::string_view(pair, 2));
        return;
    }
    switch (byte) {
    case 0x08: DeleteAtCaret(window, false, false); return;
    case 0x09: TypeText(window, "\t"); return;
    case 0x0A:
    case 0x0D: TypeText(window, "\r\n"); return;
    default: break;
    }
    if (byte < 0x20 || byte == 0x7F) return;
    if (IsLeadByte(byte)) {
        r->leadByte = byte;
        return;
    }
    const char one = static_cast<char>(byte);
    TypeText(window, std::string_view(&one, 1));
}

void UndoEdit(WindowHandle window) {
    RichRecord* r = RecordOf(window);
    if (!r || !r->widget) return;
    // One step of undo can take back formats only. Comparing the plain text tells the two apart,
    // so that the parent hears of a change of the text only when there was one.
    const QString before = DocumentOf(*r)->toPlainText();
    ++r->busy;
    r->widget->undo();
    r->hasPending = false;
    --r->busy;
    const bool textChanged = DocumentOf(*r)->toPlainText() != before;
    ReportChange(window, textChanged);
}

// --- Whole content ------------------------------------------------------------------------------

RichText RichTextOf(RichRecord& record) {
    RichText text;
    for (QTextBlock block = DocumentOf(record)->begin(); block.isValid(); block = block.next()) {
        RichParagraph paragraph;
        paragraph.format = SystemParaFormat(block.blockFormat());
        // The paragraph's own character format, which an empty paragraph needs for its height when
        // drawn.
        paragraph.mark = SystemCharFormat(block.charFormat(), record.defaultFormat);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0) continue;
            const CharFormat format = SystemCharFormat(fragment.charFormat(), record.defaultFormat);
            std::string bytes = FromQt(fragment.text());
            // Qt may split text more finely than the system's formats can tell apart. Neighbours
            // that read the same are joined into one run, which keeps the RTF short and lets the
            // painter draw longer stretches.
            if (!paragraph.runs.empty() && paragraph.runs.back().format == format) {
                paragraph.runs.back().text += bytes;
            } else {
                paragraph.runs.push_back(RichRun{format, std::move(bytes)});
            }
        }
        text.paragraphs.push_back(std::move(paragraph));
    }
    return text;
}

// Replaces the whole content; the caret goes to the start.
void ReplaceAll(RichRecord& record, const RichText& text) {
    // Unlike SetText this keeps the undo history: the edit block makes the whole exchange one
    // step. The limit and protection are not consulted.
    ++record.busy;
    QTextCursor cursor(DocumentOf(record));
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    bool firstParagraph = true;
    for (const RichParagraph& paragraph : text.paragraphs) {
        const QTextBlockFormat blockFormat = QtParaFormat(HeldParaFormat(paragraph.format));
        const QTextCharFormat mark = QtCharFormat(HeldCharFormat(paragraph.mark));
        // Removing everything leaves one empty block, which the first paragraph takes over.
        // Inserting a block for it too would leave an empty line at the top.
        if (firstParagraph) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(mark);
        } else {
            cursor.insertBlock(blockFormat, mark);
        }
        firstParagraph = false;
        for (const RichRun& run : paragraph.runs) {
            const QTextCharFormat format = QtCharFormat(HeldCharFormat(run.format));
            bool firstPiece = true;
            const std::string clean = CleanText(run.text);
            for (std::string_view piece : Paragraphs(clean)) {
                // Breaks inside a run start paragraphs of their own with the same paragraph
                // format, so the document gets the same text as if they had come as separate
                // paragraphs.
                if (!firstPiece) cursor.insertBlock(blockFormat, format);
                firstPiece = false;
                if (!piece.empty()) cursor.insertText(ToQt(piece), format);
            }
        }
    }
    cursor.endEditBlock();
    cursor.setPosition(0);
    record.widget->setTextCursor(cursor);
    record.hasPending = false;
    --record.busy;
}

// --- Lines --------------------------------------------------------------------------------------

const std::vector<Line>& LinesOf(RichRecord& record) {
    // Kept until the document changes, which the contentsChange connection notes, or the wrap
    // width does, which EnsureWidget notes. The lines come in rising order of `start`, as LineAt
    // needs, and there is at least one, because a document has at least one block.
    if (record.linesValid) return record.lines;
    QTextDocument* doc = DocumentOf(record);
    EnsureLayout(doc);
    std::vector<Line>& lines = record.lines;
    lines.clear();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block without laid-out lines still counts as one line, so the numbering does not skip
        // it. Its length leaves the separator out.
        if (count == 0) {
            lines.push_back(Line{block.position(), block.length() - 1});
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(Line{block.position() + line.textStart(), line.textLength()});
        }
    }
    record.linesValid = true;
    return lines;
}

// The index of the line holding the Qt position.
size_t LineAt(const std::vector<Line>& lines, int position) {
    auto it = std::upper_bound(lines.begin(), lines.end(), position,
                               [](int p, const Line& line) { return p < line.start; });
    return it == lines.begin() ? 0 : static_cast<size_t>(it - lines.begin()) - 1;
}

// --- The window -----------------------------------------------------------------------------------

// UI thread: makes the editor when the window's widget exists and sizes it
// to the window; the text wraps at the window's width.
void EnsureWidget(WindowHandle window) {
    RichRecord* record = RecordOf(window);
    if (!record) return;
    if (!record->widget) {
        // The host may not exist yet when the window is created. The next kMsgSize tries again,
        // and until then the record has no editor.
        QWidget* host = ws::WindowWidgetOf(window);
        if (!host) return;
        auto* edit = new RichTextWidget(window, host);
        record->widget = edit;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        edit->setPalette(palette);
        const QTextCharFormat initial = QtCharFormat(record->defaultFormat);
        edit->document()->setDefaultFont(initial.font());
        QTextCursor cursor(edit->document());
        // Gives the empty first paragraph the default format. Qt records that as a step to undo,
        // so the stacks are cleared next; otherwise the user's first undo could take the default
        // format away.
        cursor.setBlockCharFormat(initial);
        edit->document()->clearUndoRedoStacks();
        host->setFocusProxy(edit);
        edit->show();
    }
    const Box box = ClientBox(window);
    record->widget->setGeometry(0, 0, box.Width(), box.Height());
    // A window without width still gets a wrap width of 1. The cached lines are dropped by hand
    // here, as a new width is no change of the contents and the signal does not clear them.
    if (record->widget->lineWrapColumnOrWidth() != std::max(box.Width(), 1)) {
        record->widget->setLineWrapColumnOrWidth(std::max(box.Width(), 1));
        record->linesValid = false;
    }
}

LResult RichEditProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kMsgCreate:
        if (HasGui()) {
            // Asked on the thread that handles the message, before the hop, and kept in the record
            // for all later notifications.
            const WindowHandle parent = WindowParent(window);
            CallOnUiThread([&] {
                auto record = std::make_unique<RichRecord>();
                record->window = window;
                record->parent = parent;
                record->defaultFormat = InitialDefaultFormat();
                // Must be in the table before EnsureWidget, which looks it up there.
                gRecords[HandleValue(window)] = std::move(record);
                EnsureWidget(window);
            });
        }
        return 0;
    case kMsgSize:
        if (HasGui()) {
            CallOnUiThread([window] {
                EnsureWidget(window);
                // A new width can wrap the text differently and so change the needed height; the
                // text itself is the same.
                ReportChange(window, false);
            });
        }
        return 0;
    case kMsgChar:
        if (HasGui()) CallOnUiThread([&] { TypeByte(window, static_cast<uint8_t>(wParam & 0xFF)); });
        return 0;
    case kMsgImeChar:
        if (HasGui()) {
            CallOnUiThread([&] {
                // Both bytes come in one message here, the lead byte in the higher one, so the
                // pair does not pass through the record's leadByte. A zero lead byte means a
                // single-byte character, which TypeByte handles with the rest.
                const auto lead = static_cast<uint8_t>((wParam >> 8) & 0xFF);
                const auto trail = static_cast<uint8_t>(wParam & 0xFF);
                if (lead == 0) {
                    TypeByte(window, trail);
                } else {
                    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    TypeText(window, std::string_view(pair, 2));
                }
            });
        }
        return 0;
    case kMsgNcDestroy:
        if (HasGui()) {
            CallOnUiThread([window] {
                auto it = gRecords.find(HandleValue(window));
                if (it == gRecords.end()) return;
                // The editor goes first, while the record still exists. When Qt has already
                // deleted it with its parent, the pointer is null and the delete does nothing.
                delete it->second->widget.data();
                gRecords.erase(it);
            });
        }
        return DefaultWindowProcedure(window, message, wParam, lParam);
    default: return DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

// --- Drawing into a context -----------------------------------------------------------------------

// Lays rich text out for a drawing context and draws it, with the platform's
// fonts at the context's resolution (not Qt's screen layout): lines break
// after spaces, or inside a word longer than the line; tabs stop every half
// inch.
class RichTextPainter {
public:
    // Both arguments are kept by reference and must outlive the painter. A context that gives no
    // resolution is drawn at 96 dots per inch.
    RichTextPainter(DrawContext& context, const RichText& text) : fContext(context), fText(text) {
        const DeviceCaps caps = context.Capabilities();
        fDpiX = caps.dpiX > 0 ? caps.dpiX : 96;
        fDpiY = caps.dpiY > 0 ? caps.dpiY : 96;
    }

    // Draws [first, last) of a text of `length` bytes.
    int32_t Draw(const Box& areaTwips, int32_t first, int32_t last, int32_t length) {
        const Box area{PixelsX(areaTwips.left), PixelsY(areaTwips.top), PixelsX(areaTwips.right),
                       PixelsY(areaTwips.bottom)};
        fContext.SaveState();
        fContext.IntersectClipBox(area);
        int32_t y = area.top;
        int32_t start = 0;
        // Becomes the offset of the first byte not drawn, so a caller can pass the result as
        // `first` for the next page. It is clamped to the range at the end.
        int32_t reached = first;
        bool drewLine = false;
        bool full = false;
        for (size_t p = 0; p < fText.paragraphs.size() && !full; ++p) {
            const RichParagraph& paragraph = fText.paragraphs[p];
            // Measures paragraphs outside the range as well; `start` has to move over each of them
            // anyway to keep the byte offsets in step with Map.
            std::vector<Char> chars = CharsOf(paragraph, start);
            int32_t end = start;
            for (const RichRun& run : paragraph.runs) end += static_cast<int32_t>(run.text.size());
            const bool lastParagraph = p + 1 == fText.paragraphs.size();
            const int32_t next = lastParagraph ? end : end + 2;
            // A paragraph is drawn when its text or break lies in the range;
            // an empty last paragraph when the range reaches the end.
            const bool inRange = (start < last && next > first) ||
                                 (lastParagraph && start == end && start >= first && last == length);
            if (inRange) {
                // Cuts the paragraph down to the range, so that a page starting in the middle of
                // it lays out the rest from its first remaining character.
                chars.erase(std::remove_if(chars.begin(), chars.end(),
                                           [&](const Char& c) { return c.position < first || c.position >= last; }),
                            chars.end());
                const ParaFormat& format = paragraph.format;
                const int32_t right = area.right - PixelsX(format.rightIndent);
                size_t begin = 0;
                // The first line's indent applies only when the paragraph itself starts in the
                // range. A paragraph carried over from the page before goes on with the indent of
                // its later lines.
                bool firstLine = start >= first;
                do {
                    const int32_t indent =
                        area.left + PixelsX(firstLine ? int64_t{format.startIndent}
                                                      : int64_t{format.startIndent} + format.offset);
                    const size_t lineEnd = BreakLine(chars, begin, indent, right, area.left);
                    int32_t ascent = 0;
                    int32_t descent = 0;
                    Measure(chars, begin, lineEnd, paragraph.mark, ascent, descent);
                    // The first line is drawn even when it is taller than the area. Otherwise the
                    // result would stay at `first`, and a caller going page by page would never
                    // get on.
                    if (drewLine && y + ascent + descent > area.bottom) {
                        full = true;
                        reached = begin < chars.size() ? chars[begin].position : std::max(start, first);
                        break;
                    }
                    DrawLine(chars, begin, lineEnd, indent, right, area.left, y + ascent, format.alignment);
                    drewLine = true;
                    y += ascent + descent;
                    // After the paragraph's last line its break counts as drawn too, so the next
                    // page starts with the following paragraph.
                    reached = lineEnd < chars.size() ? chars[lineEnd].position : std::min(next, last);
                    begin = lineEnd;
                    firstLine = false;
                } while (begin < chars.size());
            }
            start = next;
        }
        fContext.RestoreState();
        return std::clamp(reached, first, last);
    }

private:
    struct Char {
        const RichRun* run = nullptr;
        size_t offset = 0; // in the run's text
        size_t size = 0;
        int32_t position = 0; // in the whole text
        int32_t width = 0;
        bool space = false;
        bool tab = false;
    };

    // A twip is 1/1440 inch: 720 twips at 600 dots per inch are 300 pixels. The product is formed
    // in 64 bits, so large measures at printer resolutions do not overflow.
    int32_t PixelsX(int64_t twips) const { return static_cast<int32_t>(twips * fDpiX / 1440); }
    int32_t PixelsY(int64_t twips) const { return static_cast<int32_t>(twips * fDpiY / 1440); }

    Font& FontOf(const CharFormat& format) {
        FontDescription description;
        description.face = FaceOf(format);
        // Adding half of 1440 rounds to the nearest pixel: 200 twips at 96 dots per inch give
        // 19920 / 1440 = 13. A height that rounds to nothing becomes 1.
        description.characterHeight = std::max<int32_t>(1, static_cast<int32_t>(
                                                               (int64_t{format.height} * fDpiY + 720) / 1440));
        description.weight = (format.effects & kEffectBold) ? kFontWeightBold : kFontWeightNormal;
        description.italic = (format.effects & kEffectItalic) != 0;
        description.underline = (format.effects & kEffectUnderline) != 0;
        for (const auto& [known, font] : fFonts) {
            if (known.face == description.face && known.characterHeight == description.characterHeight &&
                known.weight == description.weight && known.italic == description.italic &&
                known.underline == description.underline) {
                return *font;
            }
        }
        // The fonts are held by pointer, so the references handed out stay good when the list
        // grows. They live as long as the painter.
        fFonts.emplace_back(description, std::make_unique<Font>(description));
        return *fFonts.back().second;
    }

    // Each entry points to its run, so the paragraph must outlive the list. Offsets count within
    // the run, positions within the whole text starting at `start`.
    std::vector<Char> CharsOf(const RichParagraph& paragraph, int32_t start) {
        std::vector<Char> chars;
        int32_t position = start;
        for (const RichRun& run : paragraph.runs) {
            Font& font = FontOf(run.format);
            for (size_t i = 0; i < run.text.size();) {
                const size_t next = CharNext(run.text, i);
                Char c;
                c.run = &run;
                c.offset = i;
                c.size = next - i;
                c.position = position + static_cast<int32_t>(i);
                c.tab = run.text[i] == '\t';
                c.space = c.tab || run.text[i] == ' ';
                // A tab keeps the width 0, as its real width depends on where it stands in the
                // line; TabStop works that out while breaking and drawing.
                if (!c.tab) c.width = font.TextWidth(std::string_view(run.text).substr(i, c.size));
                chars.push_back(c);
                i = next;
            }
            position += static_cast<int32_t>(run.text.size());
        }
        return chars;
    }

    // Stops are counted from the left edge of the area, not from the indent. At 96 dots per inch
    // the step is 48 pixels, and a text standing exactly on a stop moves to the next one, so a tab
    // always has some width.
    int32_t TabStop(int32_t x, int32_t left) const {
        const int32_t step = std::max(1, PixelsX(720));
        return left + ((x - left) / step + 1) * step;
    }

    // The end of the line that starts at `begin`: after the last space that
    // lets the line fit, else before the first character that does not fit
    // (at least one character per line).
    size_t BreakLine(const std::vector<Char>& chars, size_t begin, int32_t indent, int32_t right, int32_t left) const {
        // With characters 10 pixels wide and 40 pixels of room, "ab cd" breaks at `d`, which would
        // end at 50, and gives 3: the line is "ab " and "cd" follows. The space stays with the
        // line it ends.
        int32_t x = indent;
        size_t lastBreak = begin;
        for (size_t i = begin; i < chars.size(); ++i) {
            const Char& c = chars[i];
            if (c.space) {
                // Spaces and tabs never cause a break themselves; they may run past the right
                // edge, where DrawLine leaves them out at the end of a line.
                x = c.tab ? TabStop(x, left) : x + c.width;
                lastBreak = i + 1;
                continue;
            }
            // The test `i > begin` keeps one character on the line however narrow it is. Each line
            // thus takes something away, and the loop in Draw comes to its end.
            if (x + c.width > right && i > begin) return lastBreak > begin ? lastBreak : i;
            x += c.width;
        }
        return chars.size();
    }

    void Measure(const std::vector<Char>& chars, size_t begin, size_t end, const CharFormat& mark, int32_t& ascent,
                 int32_t& descent) {
        // Only raises the values, so the caller passes zeros. The tallest font decides the height
        // of the line, and a line without characters takes the height of the paragraph's mark.
        const auto take = [&](const CharFormat& format) {
            const TextMetrics m = FontOf(format).Metrics();
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
        };
        if (begin == end) take(mark);
        const RichRun* last = nullptr;
        for (size_t i = begin; i < end; ++i) {
            if (chars[i].run != last) take(chars[i].run->format);
            last = chars[i].run;
        }
    }

    void DrawLine(const std::vector<Char>& chars, size_t begin, size_t end, int32_t indent, int32_t right, int32_t left,
                  int32_t baseline, uint16_t alignment) {
        // The width without the spaces that end the line.
        size_t shown = end;
        while (shown > begin && chars[shown - 1].space) --shown;
        int32_t width = 0;
        for (size_t i = begin; i < shown; ++i) {
            // A tab sets the width to the distance from the indent to its stop; other characters
            // add to it. This has to follow BreakLine, or aligned lines would end elsewhere than
            // measured.
            width = chars[i].tab ? TabStop(indent + width, left) - indent : width + chars[i].width;
        }
        int32_t x = indent;
        if (alignment == kAlignCenter) x += std::max(0, (right - indent - width) / 2);
        if (alignment == kAlignRight) x += std::max(0, right - indent - width);
        // Tab stops are worked out for the line as if it were left-aligned and then moved by this
        // amount. The drawn width therefore equals the one measured above; taking stops at the
        // shifted place would change it.
        const int32_t shift = x - indent;
        for (size_t i = begin; i < shown;) {
            if (chars[i].tab) {
                x = TabStop(x - shift, left) + shift;
                ++i;
                continue;
            }
            // One drawing per stretch of one run without tabs.
            size_t j = i;
            int32_t stretchWidth = 0;
            while (j < shown && chars[j].run == chars[i].run && !chars[j].tab) stretchWidth += chars[j++].width;
            const RichRun& run = *chars[i].run;
            const size_t from = chars[i].offset;
            const size_t to = chars[j - 1].offset + chars[j - 1].size;
            fContext.SelectFont(&FontOf(run.format));
            fContext.SetTextColour((run.format.effects & kEffectAutoColour) ? RgbColour(0, 0, 0)
                                                                            : run.format.textColour);
            // Drawn as one string from the first to the last character of the stretch, whose bytes
            // lie side by side in the run. `x` then moves on by the sum of the single widths.
            fContext.TextOutAt(Point{x, baseline}, std::string_view(run.text).substr(from, to - from));
            x += stretchWidth;
            i = j;
        }
        // Lets go of the font, because the fonts belong to this painter while the context lives on
        // after it.
        fContext.SelectFont(nullptr);
    }

    DrawContext& fContext;
    const RichText& fText;
    int32_t fDpiX = 96;
    int32_t fDpiY = 96;
    std::vector<std::pair<FontDescription, std::unique_ptr<Font>>> fFonts;
};

} // namespace

// --- Class ---------------------------------------------------------------------------------------

bool RegisterRichEditClass() {
    // Runs once for the process, on the first call, and the result is kept, a failure included.
    static const bool sRegistered = [] {
        WindowClass windowClass;
        windowClass.name = kRichEditClassName;
        windowClass.procedure = &RichEditProcedure;
        windowClass.hasBackground = true;
        windowClass.backgroundRgb = 0xFFFFFF;
        // A class of this name that is there already counts as success.
        return RegisterWindowClass(windowClass) || FindWindowClass(kRichEditClassName);
    }();
    return sRegistered;
}

bool RichEditAvailable() { return HasGui() && RegisterRichEditClass(); }

// --- The handle ------------------------------------------------------------------------------------

bool RichEdit::IsValid() const {
    return WithRecord(fWindow, [](RichRecord&) {});
}

int32_t RichEdit::TextLength() const {
    int32_t length = 0;
    WithRecord(fWindow, [&](RichRecord& r) { length = TextLengthOf(r); });
    return length;
}

std::string RichEdit::Text() const {
    std::string text;
    WithRecord(fWindow, [&](RichRecord& r) { text = TextOf(r); });
    return text;
}

int32_t RichEdit::GetText(char* buffer, int32_t size) const {
    // `size` counts the terminator, so at most size - 1 bytes of text are copied. FittingLength
    // keeps the cut from splitting a two-byte character or a break, so the result may be shorter
    // than the buffer allows.
    if (buffer == nullptr || size < 1) return 0;
    if (!IsValid()) {
        buffer[0] = '\0';
        return 0;
    }
    const std::string text = Text();
    const size_t length = FittingLength(text, size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

bool RichEdit::SetText(std::string_view text) {
    // Ends the text at its first NUL, as for a C string. CleanText would instead drop the NUL and
    // join what follows. Without a NUL, find gives npos and the minimum is the full size.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        const std::string clean = CleanText(text);
        QTextDocument* doc = DocumentOf(r);
        // Taken before the old text is removed, as the caret's surroundings decide the format. The
        // paragraph format likewise comes from the first paragraph as it was.
        const QTextCharFormat format = InsertionFormat(r, r.widget->textCursor().position());
        const QTextBlockFormat blockFormat = doc->begin().blockFormat();
        ++r.busy;
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(blockFormat);
        cursor.setBlockCharFormat(format);
        bool first = true;
        for (std::string_view piece : Paragraphs(clean)) {
            if (!first) cursor.insertBlock(blockFormat, format);
            first = false;
            if (!piece.empty()) cursor.insertText(ToQt(piece), format);
        }
        cursor.endEditBlock();
        // New content starts with no history and unmodified, so neither Undo nor IsModified leads
        // back to the old text.
        doc->clearUndoRedoStacks();
        cursor.setPosition(0);
        r.widget->setTextCursor(cursor);
        r.hasPending = false;
        r.modified = false;
        --r.busy;
        ReportChange(window, true);
    });
}

bool RichEdit::ReplaceSelection(std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        // Works like the user's typing, with the same choice of format, but does not ask the
        // parent about protected text and does not apply the limit. It can be undone.
        const std::string clean = CleanText(text);
        const QTextCursor caret = r.widget->textCursor();
        const int from = caret.selectionStart();
        const int to = caret.selectionEnd();
        if (from == to && clean.empty()) return;
        const QTextCharFormat format = from < to ? FormatAtChar(DocumentOf(r), from) : InsertionFormat(r, from);
        Replace(r, from, to, clean, format);
        r.modified = true;
        ReportChange(window, true);
    });
}

std::string RichEdit::SelectedText() const {
    std::string text;
    WithRecord(fWindow, [&](RichRecord& r) {
        const QTextCursor c = r.widget->textCursor();
        // Both ends are turned into bytes and cut out of the full text, so breaks come out as CR
        // LF.
        const int32_t start = ByteOf(r, c.selectionStart());
        const int32_t end = ByteOf(r, c.selectionEnd());
        const std::string all = TextOf(r);
        const size_t from = std::min(static_cast<size_t>(start), all.size());
        text = all.substr(from, static_cast<size_t>(end - start));
    });
    return text;
}

bool RichEdit::SetSelection(int32_t start, int32_t end) {
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        QTextCursor cursor = r.widget->textCursor();
        if (start == -1) {
            // A start of -1 removes the selection and leaves the caret where it is. Other negative
            // starts count as 0, and a negative end means the end of the text.
            cursor.clearSelection();
        } else {
            const int32_t length = TextLengthOf(r);
            const int32_t from = std::clamp(start, 0, length);
            const int32_t to = end < 0 ? length : std::min(end, length);
            // The first position is the anchor, the second the caret. An offset inside a character
            // or a break moves to its start, so Selection can return smaller values than were set
            // here.
            cursor.setPosition(QtOf(r, from));
            cursor.setPosition(QtOf(r, to), QTextCursor::KeepAnchor);
        }
        ++r.busy;
        r.widget->setTextCursor(cursor);
        --r.busy;
        ReportSelection(window);
    });
}

bool RichEdit::Selection(int32_t& start, int32_t& end) const {
    start = end = 0;
    return WithRecord(fWindow, [&](RichRecord& r) {
        const QTextCursor c = r.widget->textCursor();
        start = ByteOf(r, c.selectionStart());
        end = ByteOf(r, c.selectionEnd());
    });
}

bool RichEdit::DeleteSelection() {
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        const QTextCursor c = r.widget->textCursor();
        // Takes the user's way, so the parent is asked about protected text and may refuse. The
        // returned value only tells whether the control exists, not whether something was deleted.
        if (c.hasSelection()) UserEdit(window, c.selectionStart(), c.selectionEnd(), {});
    });
}

bool RichEdit::SetTextLimit(int32_t limit) {
    // Governs later edits by the user only; text that is already longer stays.
    return WithRecord(fWindow, [&](RichRecord& r) { r.limit = limit <= 0 ? kLargestRichTextLimit : limit; });
}

int32_t RichEdit::TextLimit() const {
    int32_t limit = 0;
    WithRecord(fWindow, [&](RichRecord& r) { limit = r.limit; });
    return limit;
}

bool RichEdit::SetModified(bool modified) {
    return WithRecord(fWindow, [&](RichRecord& r) { r.modified = modified; });
}

bool RichEdit::IsModified() const {
    bool modified = false;
    WithRecord(fWindow, [&](RichRecord& r) { modified = r.modified; });
    return modified;
}

bool RichEdit::Undo() {
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord&) { UndoEdit(window); });
}

bool RichEdit::CanUndo() const {
    bool can = false;
    WithRecord(fWindow, [&](RichRecord& r) { can = DocumentOf(r)->isUndoAvailable(); });
    return can;
}

bool RichEdit::EmptyUndoBuffer() {
    return WithRecord(fWindow, [&](RichRecord& r) { DocumentOf(r)->clearUndoRedoStacks(); });
}

uint32_t RichEdit::SetEventMask(uint32_t mask) {
    uint32_t previous = 0;
    WithRecord(fWindow, [&](RichRecord& r) {
        previous = r.eventMask;
        r.eventMask = mask;
    });
    return previous;
}

uint32_t RichEdit::EventMask() const {
    uint32_t mask = 0;
    WithRecord(fWindow, [&](RichRecord& r) { mask = r.eventMask; });
    return mask;
}

bool RichEdit::SetCharFormat(FormatTarget target, const CharFormat& format) {
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        QTextDocument* doc = DocumentOf(r);
        const QTextCursor caret = r.widget->textCursor();
        // Goes to the system's form, merges there and comes back, because QtCharFormat writes all
        // members. Each stretch is merged on its own, so members the caller leaves out keep their
        // different values along the selection.
        const auto merged = [&](const QTextCharFormat& q) {
            return QtCharFormat(HeldCharFormat(MergeCharFormat(SystemCharFormat(q, r.defaultFormat), format)));
        };
        ++r.busy;
        if (target == FormatTarget::kDefault) {
            r.defaultFormat = HeldCharFormat(MergeCharFormat(r.defaultFormat, format));
            // Filled up again after the merge, since this format is the fallback for reading all
            // others.
            r.defaultFormat.mask = kCharMaskAll;
            doc->setDefaultFont(QtCharFormat(r.defaultFormat).font());
            // An empty control's text gets the default format.
            if (doc->characterCount() == 1) {
                // Reached when the document holds only its final separator, which means no text.
                // Text that is already there keeps its formats.
                QTextCursor block(doc);
                block.setBlockCharFormat(merged(block.blockCharFormat()));
                if (r.hasPending) r.pending = merged(r.pending);
            }
            --r.busy;
            return;
        }
        if (!caret.hasSelection()) {
            r.pending = merged(InsertionFormat(r, caret.position()));
            r.hasPending = true;
            // An empty paragraph keeps it for the text typed into it later.
            QTextCursor block(doc);
            block.setPosition(caret.position());
            // A length of 1 is the separator alone. Without this the format would be lost when the
            // caret leaves the empty paragraph, because `pending` is dropped then.
            if (block.block().length() == 1) block.setBlockCharFormat(r.pending);
            --r.busy;
            return;
        }
        // Collected in full before the first change: setting formats splits and joins fragments,
        // which would upset a walk over them. The ranges stay right, because formats do not move
        // positions.
        const std::vector<Stretch> stretches = StretchesOf(doc, caret.selectionStart(), caret.selectionEnd());
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        for (const Stretch& s : stretches) {
            if (s.isBreak) {
                cursor.setPosition(s.from);
                cursor.setBlockCharFormat(merged(s.format));
            } else {
                cursor.setPosition(s.from);
                cursor.setPosition(s.to, QTextCursor::KeepAnchor);
                cursor.setCharFormat(merged(s.format));
            }
        }
        cursor.endEditBlock();
        r.modified = true;
        --r.busy;
        ReportChange(window, false);
    });
}

CharFormat RichEdit::CharFormatOf(FormatTarget target) const {
    CharFormat result;
    WithRecord(fWindow, [&](RichRecord& r) {
        if (target == FormatTarget::kDefault) {
            result = r.defaultFormat;
            return;
        }
        const QTextCursor caret = r.widget->textCursor();
        QTextDocument* doc = DocumentOf(r);
        if (!caret.hasSelection()) {
            result = SystemCharFormat(InsertionFormat(r, caret.position()), r.defaultFormat);
            return;
        }
        bool first = true;
        for (const Stretch& s : StretchesOf(doc, caret.selectionStart(), caret.selectionEnd())) {
            // Breaks are left out so that a paragraph's mark cannot blur the format of the visible
            // text. When the selection holds nothing else, `first` is still set after the loop and
            // the mark's format is used.
            if (s.isBreak) continue;
            const CharFormat format = SystemCharFormat(s.format, r.defaultFormat);
            if (first) result = format;
            else NarrowMask(result, format);
            first = false;
        }
        if (first) result = SystemCharFormat(FormatAtChar(doc, caret.selectionStart()), r.defaultFormat);
    });
    return result;
}

namespace {

// The paragraphs the selection touches (the caret's when nothing is
// selected).
std::vector<QTextBlock> SelectedBlocks(RichRecord& r) {
    const QTextCursor caret = r.widget->textCursor();
    QTextDocument* doc = DocumentOf(r);
    const int from = caret.selectionStart();
    // The last selected position, not the one after it. For "ab" and "cd", a selection from 0 to 3
    // ends right after the break, so it touches the first paragraph only.
    const int to = caret.hasSelection() ? caret.selectionEnd() - 1 : from;
    std::vector<QTextBlock> blocks;
    const QTextBlock last = doc->findBlock(std::max(from, to));
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        blocks.push_back(block);
        if (block == last) break;
    }
    return blocks;
}

} // namespace

bool RichEdit::SetParaFormat(const ParaFormat& format) {
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        ++r.busy;
        QTextCursor cursor(DocumentOf(r));
        cursor.beginEditBlock();
        // The list is made before the loop changes anything; new paragraph formats neither add nor
        // remove blocks, so its entries stay good.
        for (const QTextBlock& block : SelectedBlocks(r)) {
            const ParaFormat merged = HeldParaFormat(MergeParaFormat(SystemParaFormat(block.blockFormat()), format));
            cursor.setPosition(block.position());
            cursor.setBlockFormat(QtParaFormat(merged));
        }
        cursor.endEditBlock();
        r.modified = true;
        --r.busy;
        ReportChange(window, false);
    });
}

ParaFormat RichEdit::ParaFormatOf() const {
    ParaFormat result;
    WithRecord(fWindow, [&](RichRecord& r) {
        bool first = true;
        for (const QTextBlock& block : SelectedBlocks(r)) {
            const ParaFormat format = SystemParaFormat(block.blockFormat());
            if (first) result = format;
            else NarrowMask(result, format);
            first = false;
        }
    });
    return result;
}

bool RichEdit::SetBackgroundColour(ColourValue colour) {
    return WithRecord(fWindow, [&](RichRecord& r) {
        QPalette palette = r.widget->palette();
        palette.setColor(QPalette::Base, QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                                static_cast<int>((colour >> 16) & 0xFF)));
        r.widget->setPalette(palette);
    });
}

int32_t RichEdit::LineCount() const {
    int32_t count = 0;
    WithRecord(fWindow, [&](RichRecord& r) { count = static_cast<int32_t>(LinesOf(r).size()); });
    return count;
}

int32_t RichEdit::LineIndex(int32_t line) const {
    int32_t index = -1;
    WithRecord(fWindow, [&](RichRecord& r) {
        const std::vector<Line>& lines = LinesOf(r);
        // A line of -1 asks for the one with the caret. Other numbers outside the table leave the
        // result at -1.
        if (line == -1) line = static_cast<int32_t>(LineAt(lines, r.widget->textCursor().position()));
        if (line >= 0 && static_cast<size_t>(line) < lines.size()) index = ByteOf(r, lines[line].start);
    });
    return index;
}

int32_t RichEdit::LineLength(int32_t position) const {
    int32_t length = 0;
    WithRecord(fWindow, [&](RichRecord& r) {
        const std::vector<Line>& lines = LinesOf(r);
        // `position` is a byte offset and may lie anywhere in the line; a negative one stands for
        // the caret. The result is in bytes as well, so it is the difference of two offsets and
        // not the line's length in Qt positions.
        const int q = position < 0 ? r.widget->textCursor().position() : QtOf(r, position);
        const Line& line = lines[LineAt(lines, q)];
        length = ByteOf(r, line.start + line.length) - ByteOf(r, line.start);
    });
    return length;
}

Point RichEdit::PositionFromChar(int32_t position) const {
    Point point;
    WithRecord(fWindow, [&](RichRecord& r) {
        QTextDocument* doc = DocumentOf(r);
        EnsureLayout(doc);
        const int q = QtOf(r, std::clamp(position, 0, TextLengthOf(r)));
        const QTextBlock block = doc->findBlock(q);
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) return;
        const int inBlock = q - block.position();
        QTextLine line = layout->lineAt(0);
        // Ends on the last line that starts at or before the position, so a position at a wrap is
        // placed at the start of the later line, as LineAt has it.
        for (int i = 1; i < layout->lineCount() && layout->lineAt(i).textStart() <= inBlock; ++i) {
            line = layout->lineAt(i);
        }
        const double x = layout->position().x() + line.cursorToX(inBlock) - r.widget->horizontalScrollBar()->value();
        const double y = layout->position().y() + line.y() - r.widget->verticalScrollBar()->value();
        point = Point{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
    });
    return point;
}

std::string RichEdit::StreamOut() const {
    std::string rtf;
    WithRecord(fWindow, [&](RichRecord& r) { rtf = WriteRtf(RichTextOf(r)); });
    return rtf;
}

bool RichEdit::StreamIn(std::string_view data) {
    const WindowHandle window = fWindow;
    return WithRecord(window, [&](RichRecord& r) {
        RichText text;
        // The paragraph format comes from the first paragraph and the character format from the
        // caret, both read before ReplaceAll removes the old text.
        if (!ReadRtf(data, text)) {
            // Not RTF: the bytes are the text, in the format the next typed
            // text would get.
            RichParagraph paragraph;
            paragraph.format = SystemParaFormat(DocumentOf(r)->begin().blockFormat());
            paragraph.mark = SystemCharFormat(InsertionFormat(r, r.widget->textCursor().position()), r.defaultFormat);
            const std::string clean = CleanText(data);
            if (!clean.empty()) paragraph.runs.push_back(RichRun{paragraph.mark, clean});
            text.paragraphs.push_back(std::move(paragraph));
        }
        ReplaceAll(r, text);
        ReportChange(window, true);
    });
}

int32_t RichEdit::FormatRange(DrawContext& context, const Box& area, const Box&, int32_t first, int32_t last) const {
    RichText text;
    int32_t length = 0;
    // Takes a copy of the content on the UI thread; the layout and drawing below then work without
    // the record, which may change or go meanwhile. Without a control the result is -1, which no
    // offset can be.
    if (!WithRecord(fWindow, [&](RichRecord& r) {
            text = RichTextOf(r);
            length = TextLengthOf(r);
        })) {
        return -1;
    }
    first = std::clamp(first, 0, length);
    // A negative `last` means the end of the text. It is also kept from falling below `first`,
    // because the clamp in Draw needs the two in order.
    last = last < 0 ? length : std::clamp(last, first, length);
    return RichTextPainter(context, text).Draw(area, first, last, length);
}

} // namespace plat
