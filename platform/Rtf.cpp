// The RTF writer and reader, and the format helpers of platform/RichEdit.h
// (plain code, no Qt), which say what the control and its RTF hold.

#include "platform/Rtf.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace plat {

// --- Format helpers --------------------------------------------------------------------------

void SetFaceName(CharFormat& format, std::string_view face) {
    // find returns npos when there is no NUL, and the min turns that into the whole view.
    face = face.substr(0, std::min(face.find('\0'), face.size()));
    size_t length = 0;
    while (length < face.size()) {
        const size_t next = CharNext(face, length);
        // The name is cut only at a position CharNext has returned, and the last byte of the array
        // stays free for the NUL.
        if (next > kFaceNameCapacity - 1) break;
        length = next;
    }
    // The whole array is cleared before the copy, which also supplies the terminator. The view
    // must therefore not point into format.faceName itself.
    std::memset(format.faceName, 0, sizeof format.faceName);
    std::memcpy(format.faceName, face.data(), length);
}

// Brings a format to the one spelling used for comparison and storage: unknown effects dropped,
// height on a step of ten, name zero-filled.
CharFormat HeldCharFormat(const CharFormat& format) {
    CharFormat held = format;
    held.effects &= kEffectsHeld;
    // An automatic colour forces textColour to 0, so a leftover value cannot make two automatic
    // formats differ. Other colours keep their low 24 bits.
    held.textColour = (held.effects & kEffectAutoColour) ? 0 : (held.textColour & 0xFFFFFFu);
    // Rounds to the nearest ten, so 244 becomes 240 and 245 becomes 250, because \fs can only
    // state tenths of this height. The 64-bit sum keeps the +5 from overflowing.
    const int64_t rounded = (static_cast<int64_t>(held.height) + 5) / 10 * 10;
    held.height = static_cast<int32_t>(std::clamp<int64_t>(rounded, kMinCharHeight, kMaxCharHeight));
    const uint8_t family = held.pitchAndFamily >> 4;
    const uint8_t pitch = held.pitchAndFamily & 0x0F;
    // A family above 5 or a pitch above 2 becomes 0, each on its own: 0x22 stays, 0x62 becomes
    // 0x02.
    held.pitchAndFamily = static_cast<uint8_t>(((family <= 5 ? family : 0) << 4) | (pitch <= 2 ? pitch : 0));
    // Through SetFaceName: cut to the capacity and zero-filled behind the NUL.
    const std::string face(held.faceName, strnlen(held.faceName, kFaceNameCapacity));
    // The name goes through a copy because SetFaceName clears the array before it reads its
    // argument; a view of held.faceName would be wiped first.
    SetFaceName(held, face);
    return held;
}

ParaFormat HeldParaFormat(const ParaFormat& format) {
    ParaFormat held = format;
    held.startIndent = std::clamp(held.startIndent, -kMaxIndent, kMaxIndent);
    held.rightIndent = std::clamp(held.rightIndent, -kMaxIndent, kMaxIndent);
    held.offset = std::clamp(held.offset, -kMaxIndent, kMaxIndent);
    if (held.alignment != kAlignLeft && held.alignment != kAlignRight && held.alignment != kAlignCenter) {
        held.alignment = kAlignLeft;
    }
    return held;
}

// Only the properties named in change.mask are taken over. The result keeps the mask of base, and
// nothing is rounded or clamped here.
CharFormat MergeCharFormat(const CharFormat& base, const CharFormat& change) {
    CharFormat merged = base;
    const auto effect = [&](uint32_t maskBit, uint32_t effectBit) {
        // A mask bit with its effect bit clear switches the effect off: bold in base, with the
        // bold mask and no effects in change, gives text that is not bold.
        if (change.mask & maskBit) merged.effects = (merged.effects & ~effectBit) | (change.effects & effectBit);
    };
    effect(kCharMaskBold, kEffectBold);
    effect(kCharMaskItalic, kEffectItalic);
    effect(kCharMaskUnderline, kEffectUnderline);
    effect(kCharMaskProtected, kEffectProtected);
    if (change.mask & kCharMaskColour) {
        // The automatic flag travels with the colour value; otherwise a new explicit colour would
        // stay hidden behind the flag left in base.
        merged.effects = (merged.effects & ~kEffectAutoColour) | (change.effects & kEffectAutoColour);
        merged.textColour = change.textColour;
    }
    if (change.mask & kCharMaskFace) {
        std::memcpy(merged.faceName, change.faceName, sizeof merged.faceName);
        // Pitch and family belong to the face and share its mask bit, while the character set has
        // a bit of its own.
        merged.pitchAndFamily = change.pitchAndFamily;
    }
    if (change.mask & kCharMaskCharSet) merged.charSet = change.charSet;
    if (change.mask & kCharMaskSize) merged.height = change.height;
    return merged;
}

ParaFormat MergeParaFormat(const ParaFormat& base, const ParaFormat& change) {
    ParaFormat merged = base;
    if (change.mask & kParaMaskStartIndent) merged.startIndent = change.startIndent;
    if (change.mask & kParaMaskRightIndent) merged.rightIndent = change.rightIndent;
    if (change.mask & kParaMaskOffset) merged.offset = change.offset;
    if (change.mask & kParaMaskAlignment) merged.alignment = change.alignment;
    return merged;
}

// The state that \plain returns to. The reader resolves every format on top of it, so it has to
// agree with the defaults of CharState.
CharFormat RtfPlainFormat() {
    CharFormat format;
    format.mask = kCharMaskAll;
    format.effects = kEffectAutoColour;
    format.height = 240; // \fs24
    return format;
}

ParaFormat RtfParagraphDefault() {
    ParaFormat format;
    format.mask = kParaMaskAll;
    return format;
}

namespace {

// --- Writer -----------------------------------------------------------------------------------

constexpr const char* kFamilyWords[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor"};

// Identity of a font table entry. The same face with another character set or pitch is another
// entry, so all three come back on reading.
struct FontKey {
    std::string face;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};

// strnlen bounds the read for a name that fills the array without a NUL.
FontKey KeyOf(const CharFormat& format) {
    return FontKey{std::string(format.faceName, strnlen(format.faceName, kFaceNameCapacity)), format.charSet,
                   format.pitchAndFamily};
}

// Writes one RichText, which it holds by reference and which must outlive it. The tables are
// gathered first, then each paragraph states its format, its runs and the format of its mark.
class RtfWriter {
public:
    explicit RtfWriter(const RichText& text) : fText(text) {}

    std::string Write() {
        // This has to come first: the tables precede the text in the output, and WriteCharFormat
        // looks up its numbers in them.
        CollectTables();
        char head[64];
        // The fixed part has 34 characters and an int adds at most 11, so 64 bytes suffice. The
        // page named here is the one in which the \' bytes of the text are to be read.
        std::snprintf(head, sizeof head, "{\\rtf1\\ansi\\ansicpg%d\\deff0{\\fonttbl", ActiveCodePage());
        fOut += head;
        for (size_t i = 0; i < fFonts.size(); ++i) {
            const FontKey& font = fFonts[i];
            const uint8_t family = font.pitchAndFamily >> 4;
            const uint8_t pitch = font.pitchAndFamily & 0x0F;
            fOut += "{\\f" + std::to_string(i) + "\\" + kFamilyWords[family <= 5 ? family : 0];
            if (pitch != 0) fOut += "\\fprq" + std::to_string(pitch);
            fOut += "\\fcharset" + std::to_string(font.charSet) + " ";
            Escape(font.face, true);
            fOut += ";}";
        }
        fOut += "}";
        if (!fColours.empty()) {
            // The lone semicolon is entry 0, the automatic colour. Real colours start at 1, which
            // is why WriteCharFormat adds one to the index.
            fOut += "\r\n{\\colortbl ;";
            for (ColourValue colour : fColours) {
                // Red is in the low byte: 0xFF8000 is written as \red0\green128\blue255.
                fOut += "\\red" + std::to_string(colour & 0xFF) + "\\green" + std::to_string((colour >> 8) & 0xFF) +
                        "\\blue" + std::to_string((colour >> 16) & 0xFF) + ";";
            }
            fOut += "}";
        }
        fOut += "\r\n";
        static const RichParagraph kEmpty{RtfParagraphDefault(), RtfPlainFormat(), {}};
        // A text without paragraphs is written as one empty paragraph.
        const size_t count = std::max<size_t>(fText.paragraphs.size(), 1);
        for (size_t p = 0; p < count; ++p) {
            const RichParagraph& paragraph = fText.paragraphs.empty() ? kEmpty : fText.paragraphs[p];
            WriteParagraphFormat(paragraph.format);
            for (const RichRun& run : paragraph.runs) {
                if (run.text.empty()) continue;
                WriteCharFormat(run.format);
                Escape(run.text, false);
            }
            // The reader takes the mark's format from the state in force at \par, or at the
            // closing brace for the last paragraph, so it must be stated just before either.
            WriteCharFormat(paragraph.mark);
            // \par separates paragraphs here and does not end them: three paragraphs have two. One
            // after the last would read back as an extra empty paragraph.
            if (p + 1 < count) fOut += "\\par\r\n";
        }
        fOut += "}";
        // The output is moved out, so a writer serves for one call.
        return std::move(fOut);
    }

private:
    // Numbers fonts and colours in the order they are first met, without duplicates. Paragraph
    // marks count too, since their formats are written like those of runs.
    void CollectTables() {
        const auto note = [this](const CharFormat& format) {
            const FontKey key = KeyOf(format);
            if (std::find(fFonts.begin(), fFonts.end(), key) == fFonts.end()) fFonts.push_back(key);
            if (!(format.effects & kEffectAutoColour) &&
                std::find(fColours.begin(), fColours.end(), format.textColour) == fColours.end()) {
                fColours.push_back(format.textColour);
            }
        };
        for (const RichParagraph& paragraph : fText.paragraphs) {
            for (const RichRun& run : paragraph.runs) note(run.format);
            note(paragraph.mark);
        }
        // Keeps the font table from being empty, so \deff0 and the \f0 of an empty text have an
        // entry to name.
        if (fFonts.empty()) note(RtfPlainFormat());
    }

    // \pard resets the paragraph state, so only values that differ from the default need a word.
    void WriteParagraphFormat(const ParaFormat& format) {
        fOut += "\\pard";
        if (format.alignment == kAlignRight) fOut += "\\qr";
        if (format.alignment == kAlignCenter) fOut += "\\qc";
        // RTF indents the other lines by \li and the first one by \li + \fi.
        const int64_t left = static_cast<int64_t>(format.startIndent) + format.offset;
        // A startIndent of 720 with an offset of -360 gives \li360 and \fi360; ResolvePara adds
        // them back to 720. The sum is 64-bit, so unclamped indents cannot overflow it.
        if (left != 0) fOut += "\\li" + std::to_string(left);
        if (format.rightIndent != 0) fOut += "\\ri" + std::to_string(format.rightIndent);
        if (format.offset != 0) fOut += "\\fi" + std::to_string(-static_cast<int64_t>(format.offset));
        fCurrent.reset(); // a fresh paragraph restates its character format
    }

    // Each change starts from \plain, so effects are only ever switched on and no word is needed
    // to end bold or italic.
    void WriteCharFormat(const CharFormat& format) {
        if (fCurrent && *fCurrent == format) return;
        fCurrent = format;
        const FontKey key = KeyOf(format);
        // The search always succeeds, because CollectTables has noted each format that is written.
        // A new place that writes formats must be noted there as well.
        const size_t font = static_cast<size_t>(std::find(fFonts.begin(), fFonts.end(), key) - fFonts.begin());
        // The division drops a remainder: a height of 195 is written as \fs19. Heights that went
        // through HeldCharFormat are multiples of ten and lose nothing.
        fOut += "\\plain\\f" + std::to_string(font) + "\\fs" + std::to_string(format.height / 10);
        if (!(format.effects & kEffectAutoColour)) {
            const size_t colour =
                static_cast<size_t>(std::find(fColours.begin(), fColours.end(), format.textColour) - fColours.begin());
            fOut += "\\cf" + std::to_string(colour + 1);
        }
        if (format.effects & kEffectBold) fOut += "\\b";
        if (format.effects & kEffectItalic) fOut += "\\i";
        if (format.effects & kEffectUnderline) fOut += "\\ul";
        if (format.effects & kEffectProtected) fOut += "\\protect";
        // The space ends the last control word and is swallowed by the reader. Without it, the
        // text "2" after \fs24 would read as \fs242.
        fOut += " ";
    }

    // Leaves only printable ASCII in the output; other bytes become \' and two hex digits.
    void Escape(std::string_view text, bool inName) {
        static const char kHex[] = "0123456789abcdef";
        const auto hex = [this](uint8_t b) {
            fOut += "\\'";
            fOut += kHex[b >> 4];
            fOut += kHex[b & 0xF];
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<uint8_t>(text[i]);
            // The bound keeps ++i inside the text when a lead byte comes last without its trail
            // byte.
            if (IsLeadByte(b) && i + 1 < text.size()) {
                // Both bytes escaped: a trail byte may look like \ { or }.
                hex(b);
                hex(static_cast<uint8_t>(text[++i]));
            } else if (b == '\\' || b == '{' || b == '}') {
                fOut += '\\';
                fOut += static_cast<char>(b);
            } else if (b == '\t' && !inName) {
                fOut += "\\tab ";
            } else if (b < 0x20 || b >= 0x7F || (inName && b == ';')) {
                // Line ends within a run come here as well: raw ones would be dropped by the
                // reader, while \'0d and \'0a are kept as text.
                hex(b);
            } else {
                fOut += static_cast<char>(b);
            }
        }
    }

    const RichText& fText;
    std::vector<FontKey> fFonts;
    std::vector<ColourValue> fColours;
    // The format last stated in this paragraph; empty when none is in force and the next one must
    // be written out.
    std::optional<CharFormat> fCurrent;
    std::string fOut;
};

// --- Reader ------------------------------------------------------------------------------------

constexpr size_t kMaxFonts = 4096;
constexpr size_t kMaxColours = 4096;
// Longer words are read to their end but compared by their first 32 letters, which is more than
// any known word has.
constexpr size_t kMaxWordLength = 32;
constexpr size_t kMaxFontNameBytes = 256;

// Says where Text sends the bytes of a group. Nested groups inherit it, so a skipped group also
// skips what is inside it.
enum class Destination { kBody, kFontTable, kColourTable, kSkip };

// Character properties as RTF states them: fonts and colours by number,
// resolved through the tables when text comes.
struct CharState {
    int32_t font = -1; // -1: the default font
    int32_t colour = 0; // 0: automatic
    // Height and effects match RtfPlainFormat, because \plain simply assigns a fresh CharState.
    int32_t height = 240;
    uint32_t effects = 0;
};

// Paragraph properties as RTF states them: the other lines start at \li,
// the first at \li + \fi.
struct ParaState {
    uint16_t alignment = kAlignLeft;
    int32_t left = 0;
    int32_t first = 0;
    int32_t right = 0;
};

// Everything a pair of braces scopes. An opening brace copies the top entry and a closing one
// drops it, which restores the state outside.
struct Group {
    CharState chr;
    ParaState para;
    Destination destination = Destination::kBody;
    int32_t unicodeSkip = 1;
};

struct FontEntry {
    std::string name;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
};

// Destinations whose content is not text of the document.
constexpr std::string_view kSkippedDestinations[] = {
    "stylesheet", "info",     "pict",      "object",  "objdata",   "header",       "headerl",  "headerr",
    "headerf",    "footer",   "footerl",   "footerr", "footerf",   "footnote",     "annotation", "fldinst",
    "listtable",  "listoverridetable",     "revtbl",  "rsidtbl",   "generator",    "xmlnstbl", "themedata",
    "colorschememapping",     "latentstyles",         "datastore", "filetbl",      "pntext",   "pntxta",
    "pntxtb",     "nonshppict", "shp",     "shpinst", "txe",       "bkmkstart",    "bkmkend",  "docvar",
    "atnid",      "atnauthor", "comment",  "keywords", "subject",  "title",        "author",   "operator",
    "template",   "buptim",    "creatim",  "printim", "revtim",    "falt",         "panose",   "leveltext",
    "levelnumbers", "mmathPr", "userprops", "xe",     "tc",        "private",      "upr",      "fontemb",
    "fontfile",
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point as bytes of the active page ("" when it has no such
// character).
std::string PageBytes(char32_t codePoint) {
    // NUL, surrogate halves and values past the Unicode range give no bytes. Unicode relies on
    // this when it passes 0 for an unpaired low half.
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    std::string utf8;
    AppendUtf8(utf8, codePoint);
    return FromUtf8(utf8);
}

// Reads the bytes in one pass. Step passes them on, body text gathers in fText, and FlushText
// turns it into a run before the state it was read under changes. The data is only viewed and must
// outlive the reader, which serves for one Read.
class RtfReader {
public:
    explicit RtfReader(std::string_view data) : fData(data) {}

    void Read(RichText& text) {
        fParagraph = NewParagraph();
        while (fPos < fData.size() && !fDone) Step();
        // Runs however the loop ended, so input that breaks off still yields what was read, and
        // the result has at least one paragraph.
        FlushText();
        EndParagraph();
        text.paragraphs = std::move(fParagraphs);
    }

private:
    // Needs an open group. Once the first is open the stack never empties again, because the
    // outermost group is not popped.
    Group& Top() { return fGroups.back(); }

    void Step() {
        const char c = fData[fPos++];
        switch (c) {
        case '{':
            FlushText();
            // Too deep a nesting ends the reading altogether; the text gathered up to here is
            // kept.
            if (static_cast<int32_t>(fGroups.size()) >= kMaxRtfGroupDepth) {
                fDone = true;
                return;
            }
            fGroups.push_back(fGroups.empty() ? Group{} : Top());
            return;
        case '}':
            FlushText();
            if (fGroups.empty()) {
                fDone = true;
                return;
            }
            // Stores a font whose entry closes without a semicolon. After a semicolon nothing is
            // pending and the call does nothing.
            if (Top().destination == Destination::kFontTable) CommitFont();
            // The outermost group holds the document; its state at the end
            // gives the last paragraph's formats.
            if (fGroups.size() == 1) {
                fDone = true;
                return;
            }
            fGroups.pop_back();
            return;
        case '\\': ControlWord(); return;
        case '\r':
        case '\n':
        // Raw line ends only lay out the RTF source; the paragraphs of the text come from control
        // words.
        case '\0': return;
        default: Text(static_cast<uint8_t>(c)); return;
        }
    }

    // Bytes before the first group are not part of the document.
    bool InDocument() const { return !fGroups.empty(); }

    void Text(uint8_t byte) {
        if (!InDocument() || byte == 0) return;
        if (fSkip > 0) {
            --fSkip;
            return;
        }
        switch (Top().destination) {
        case Destination::kBody: fText += static_cast<char>(byte); break;
        case Destination::kFontTable:
            if (byte == ';') {
                CommitFont();
            } else if (fFontName.size() < kMaxFontNameBytes) {
                fFontName += static_cast<char>(byte);
                fFontPending = true;
            }
            break;
        case Destination::kColourTable:
            // The components come as control words, so of the plain characters here only the
            // semicolon matters.
            if (byte == ';') CommitColour();
            break;
        case Destination::kSkip: break;
        }
    }

    // Takes characters that control words stand for. They are not fallback characters, so fSkip is
    // not consulted.
    void BodyText(std::string_view bytes) {
        if (!InDocument() || Top().destination != Destination::kBody) return;
        fText += bytes;
    }

    void ControlWord() {
        if (fPos >= fData.size()) return;
        const char c = fData[fPos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++fPos;
            ControlSymbol(c);
            return;
        }
        const size_t start = fPos;
        while (fPos < fData.size() && std::isalpha(static_cast<unsigned char>(fData[fPos]))) ++fPos;
        // The view is cut, not the reading position, so an overlong word leaves no letters behind
        // as text.
        const std::string_view word = fData.substr(start, std::min(fPos - start, kMaxWordLength));
        bool hasParameter = false;
        int64_t parameter = 0;
        bool negative = false;
        // A minus belongs to the word only when a digit follows: \b-x switches bold on and leaves
        // "-x" as text.
        if (fPos < fData.size() && fData[fPos] == '-' && fPos + 1 < fData.size() &&
            std::isdigit(static_cast<unsigned char>(fData[fPos + 1]))) {
            negative = true;
            ++fPos;
        }
        while (fPos < fData.size() && std::isdigit(static_cast<unsigned char>(fData[fPos]))) {
            hasParameter = true;
            // Digits past any sensible value only keep it at the largest.
            parameter = std::min<int64_t>(parameter * 10 + (fData[fPos] - '0'), int64_t{1} << 32);
            ++fPos;
        }
        // Just one space is the delimiter; a second one is text.
        if (fPos < fData.size() && fData[fPos] == ' ') ++fPos;
        const int32_t value = static_cast<int32_t>(
            std::clamp<int64_t>(negative ? -parameter : parameter, INT32_MIN, INT32_MAX));
        if (word == "bin") {
            // Raw bytes follow; they are never text here.
            FlushText();
            // Without a positive count nothing is skipped, and a count past the end stops at the
            // end.
            fPos += std::min<size_t>(hasParameter && value > 0 ? static_cast<size_t>(value) : 0, fData.size() - fPos);
            return;
        }
        // Handled apart from Word, which would flush the text and so cut it at each such
        // character. Unicode sets fSkip itself; for other words it is cleared below, which ends a
        // pending fallback.
        if (word == "u" && hasParameter) {
            Unicode(value);
            return;
        }
        fSkip = 0;
        Word(word, hasParameter, value);
    }

    void ControlSymbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}': Text(static_cast<uint8_t>(c)); return;
        case '\'': {
            // An escape cut off by the end of the data ends the reading without adding a byte.
            if (fPos + 2 > fData.size()) {
                fPos = fData.size();
                return;
            }
            const int high = HexValue(fData[fPos]);
            const int low = HexValue(fData[fPos + 1]);
            if (high < 0 || low < 0) return; // not an escape: the bytes are read as they come
            fPos += 2;
            Text(static_cast<uint8_t>(high * 16 + low));
            return;
        }
        case '*':
            FlushText();
            // The whole group is skipped, even if the next word is a known one, because Word
            // returns early for this destination.
            if (InDocument()) Top().destination = Destination::kSkip;
            return;
        case '~': {
            fSkip = 0;
            const std::string space = PageBytes(0xA0);
            // A page without the no-break space gives "" or "?" for it; an ordinary space takes
            // its place.
            BodyText(space == "?" || space.empty() ? " " : space);
            return;
        }
        case '_': fSkip = 0; BodyText("-"); return;
        case '\r':
        case '\n':
            fSkip = 0;
            // A backslash before a line end counts as \par. With CR LF the LF then reaches Step
            // and is ignored, so the pair makes one paragraph.
            if (InDocument() && Top().destination == Destination::kBody) EndParagraphInBody();
            return;
        default: return; // \- \| \: and the rest: nothing shown
        }
    }

    void Unicode(int32_t value) {
        char32_t unit = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        fSkip = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            fHighSurrogate = unit;
        } else {
            char32_t codePoint = unit;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low
                // half without a high one becomes 0 and so no text.
                codePoint = fHighSurrogate ? 0x10000 + ((fHighSurrogate - 0xD800) << 10) + (unit - 0xDC00) : 0;
            }
            fHighSurrogate = 0;
            if (InDocument() && Top().destination == Destination::kFontTable) {
                const std::string bytes = PageBytes(codePoint);
                // The bytes of a character are added together or not at all, so the limit does not
                // split one.
                if (fFontName.size() + bytes.size() <= kMaxFontNameBytes) fFontName += bytes;
                fFontPending = true;
            } else {
                BodyText(PageBytes(codePoint));
            }
        }
        fSkip = InDocument() ? Top().unicodeSkip : 0;
    }

    void Word(std::string_view word, bool hasParameter, int32_t value) {
        // The text so far belongs to the state before this word, so it must become a run before
        // anything below changes that state.
        FlushText();
        if (!InDocument()) return;
        Group& g = Top();
        if (g.destination == Destination::kSkip) return;
        // A switch without a number, or with any but 0, is on: \b and \b1 start bold, \b0 ends it.
        const bool on = !hasParameter || value != 0;
        for (std::string_view skipped : kSkippedDestinations) {
            if (word == skipped) {
                g.destination = Destination::kSkip;
                return;
            }
        }
        if (word == "fonttbl") {
            g.destination = Destination::kFontTable;
            return;
        }
        if (word == "colortbl") {
            g.destination = Destination::kColourTable;
            fColourPending = ColourEntry{};
            return;
        }
        if (word == "uc") {
            g.unicodeSkip = std::clamp(value, 0, 10);
            return;
        }
        // Must come before the body words: here \f opens a font entry, while in the body it
        // selects one.
        if (g.destination == Destination::kFontTable) {
            FontWord(word, value);
            return;
        }
        if (g.destination == Destination::kColourTable) {
            const int32_t component = std::clamp(value, 0, 255);
            if (word == "red") fColourPending.red = component;
            else if (word == "green") fColourPending.green = component;
            else if (word == "blue") fColourPending.blue = component;
            else return;
            // Marks the entry as a real colour, so that \red0\green0\blue0 is black and not the
            // automatic colour.
            fColourPending.set = true;
            return;
        }
        // The body.
        if (word == "deff") fDefaultFont = value;
        else if (word == "plain") g.chr = CharState{};
        else if (word == "f") g.chr.font = value;
        else if (word == "fs") g.chr.height = std::clamp(hasParameter ? value : 24, 1, kMaxCharHeight / 10) * 10;
        else if (word == "cf") g.chr.colour = std::max(value, 0);
        else if (word == "b") SetEffect(g, kEffectBold, on);
        else if (word == "i") SetEffect(g, kEffectItalic, on);
        else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" ||
                 word == "ulth" || word == "ulwave") SetEffect(g, kEffectUnderline, on);
        else if (word == "ulnone") SetEffect(g, kEffectUnderline, false);
        else if (word == "protect") SetEffect(g, kEffectProtected, on);
        else if (word == "pard") g.para = ParaState{};
        else if (word == "ql" || word == "qj") g.para.alignment = kAlignLeft;
        else if (word == "qr") g.para.alignment = kAlignRight;
        else if (word == "qc") g.para.alignment = kAlignCenter;
        else if (word == "li") g.para.left = value;
        else if (word == "fi") g.para.first = value;
        else if (word == "ri") g.para.right = value;
        else if (word == "par" || word == "line") EndParagraphInBody();
        else if (word == "tab") BodyText("\t");
        else if (word == "emdash") BodyText(PageBytes(0x2014));
        else if (word == "endash") BodyText(PageBytes(0x2013));
        else if (word == "lquote") BodyText(PageBytes(0x2018));
        else if (word == "rquote") BodyText(PageBytes(0x2019));
        else if (word == "ldblquote") BodyText(PageBytes(0x201C));
        else if (word == "rdblquote") BodyText(PageBytes(0x201D));
        else if (word == "bullet") BodyText(PageBytes(0x2022));
        else if (word == "emspace" || word == "enspace") BodyText(" ");
    }

    void FontWord(std::string_view word, int32_t value) {
        if (word == "f") {
            // The next \f also closes an entry that had no semicolon.
            CommitFont();
            fFontNumber = value;
            fFontEntry = FontEntry{};
            fFontPending = true;
            return;
        }
        for (size_t family = 0; family < std::size(kFamilyWords); ++family) {
            if (word == kFamilyWords[family]) {
                // The index in kFamilyWords is the family number the writer used: \fswiss is 2 and
                // gives 0x20, with the pitch left in the low half.
                fFontEntry.pitchAndFamily = static_cast<uint8_t>((family << 4) | (fFontEntry.pitchAndFamily & 0x0F));
                return;
            }
        }
        if (word == "ftech" || word == "fbidi") {
            fFontEntry.pitchAndFamily &= 0x0F;
        } else if (word == "fprq") {
            fFontEntry.pitchAndFamily =
                static_cast<uint8_t>((fFontEntry.pitchAndFamily & 0xF0) | (value >= 0 && value <= 2 ? value : 0));
        } else if (word == "fcharset") {
            fFontEntry.charSet = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }

    // Reached from a semicolon, a closing brace or the next \f, whichever comes first; the pending
    // flag lets only that one store the entry.
    void CommitFont() {
        if (!fFontPending) return;
        fFontPending = false;
        fFontEntry.name = std::move(fFontName);
        fFontName.clear();
        // A number that is already there is replaced even when the table is full; only new numbers
        // are refused.
        if (fFonts.size() < kMaxFonts || fFonts.count(fFontNumber) != 0) fFonts[fFontNumber] = fFontEntry;
        fFontEntry.name.clear();
    }

    void CommitColour() {
        if (fColours.size() < kMaxColours) {
            // An entry without any component is kept as nullopt, so the numbers of later colours
            // stay right. A component not stated is 0.
            fColours.push_back(fColourPending.set ? std::optional<ColourValue>(RgbColour(
                                                        static_cast<uint8_t>(fColourPending.red),
                                                        static_cast<uint8_t>(fColourPending.green),
                                                        static_cast<uint8_t>(fColourPending.blue)))
                                                  : std::nullopt);
        }
        fColourPending = ColourEntry{};
    }

    static void SetEffect(Group& g, uint32_t effect, bool on) {
        g.chr.effects = on ? (g.chr.effects | effect) : (g.chr.effects & ~effect);
    }

    // Turns numbers into a format when text is stored, so a run depends on the tables as read up
    // to that point.
    CharFormat Resolve(const CharState& state) const {
        CharFormat format = RtfPlainFormat();
        format.effects = (state.effects & ~kEffectAutoColour) | kEffectAutoColour;
        format.height = state.height;
        auto font = fFonts.find(state.font < 0 ? fDefaultFont : state.font);
        // An unknown font number falls back to the default font; if that is missing too, the plain
        // format's font fields stay.
        if (font == fFonts.end()) font = fFonts.find(fDefaultFont);
        if (font != fFonts.end()) {
            SetFaceName(format, font->second.name);
            format.charSet = font->second.charSet;
            format.pitchAndFamily = font->second.pitchAndFamily;
        }
        // \cfN names entry N of the table; an empty entry is the automatic colour.
        if (static_cast<size_t>(state.colour) < fColours.size() && fColours[state.colour]) {
            // Reached only for a colour the table states; a number past its end leaves the text
            // automatic.
            format.effects &= ~kEffectAutoColour;
            format.textColour = *fColours[state.colour];
        }
        // Normalising here lets FlushText recognise equal formats by comparison.
        return HeldCharFormat(format);
    }

    ParaFormat ResolvePara() {
        const ParaState& state = Top().para;
        ParaFormat format = RtfParagraphDefault();
        format.alignment = state.alignment;
        const auto held = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxIndent, kMaxIndent));
        };
        // Reverses WriteParagraphFormat: \li360\fi360 gives a startIndent of 720 and an offset of
        // -360. The values are clamped only here, so the sums are made in 64 bits.
        format.startIndent = held(int64_t{state.left} + state.first);
        format.offset = held(-int64_t{state.first});
        format.rightIndent = held(state.right);
        return HeldParaFormat(format);
    }

    RichParagraph NewParagraph() {
        RichParagraph paragraph;
        paragraph.format = RtfParagraphDefault();
        paragraph.mark = RtfPlainFormat();
        return paragraph;
    }

    void FlushText() {
        if (fText.empty()) return;
        const CharFormat format = Resolve(Top().chr);
        // Neighbouring text of equal format joins the last run, so groups and words that change
        // nothing leave no extra runs.
        if (!fParagraph.runs.empty() && fParagraph.runs.back().format == format) {
            fParagraph.runs.back().text += fText;
        } else {
            fParagraph.runs.push_back(RichRun{format, std::move(fText)});
        }
        // A moved-from string has no certain content, and the next text must start from an empty
        // one.
        fText.clear();
    }

    void EndParagraphInBody() {
        // The flush comes first, or the last text of this paragraph would land in the next one.
        FlushText();
        EndParagraph();
        fParagraph = NewParagraph();
    }

    void EndParagraph() {
        if (!fGroups.empty()) {
            // Both formats are those in force at the paragraph's end, so a \qc in the middle of a
            // paragraph centres all of it.
            fParagraph.mark = Resolve(Top().chr);
            fParagraph.format = ResolvePara();
        }
        fParagraphs.push_back(std::move(fParagraph));
    }

    struct ColourEntry {
        int32_t red = 0;
        int32_t green = 0;
        int32_t blue = 0;
        bool set = false;
    };

    std::string_view fData;
    size_t fPos = 0;
    bool fDone = false;
    std::vector<Group> fGroups;
    int32_t fSkip = 0;
    char32_t fHighSurrogate = 0;
    std::string fText; // body text not yet given to a run
    int32_t fDefaultFont = 0;
    std::map<int32_t, FontEntry> fFonts;
    int32_t fFontNumber = 0;
    FontEntry fFontEntry;
    std::string fFontName;
    // True from the \f, or the first byte of a name, until CommitFont stores the entry; a font
    // without a name is therefore stored too.
    bool fFontPending = false;
    std::vector<std::optional<ColourValue>> fColours;
    ColourEntry fColourPending;
    RichParagraph fParagraph;
    std::vector<RichParagraph> fParagraphs;
};

} // namespace

std::string WriteRtf(const RichText& text) { return RtfWriter(text).Write(); }

bool ReadRtf(std::string_view data, RichText& text) {
    // Cleared before the check, so a false result leaves no paragraphs of the former text behind.
    text.paragraphs.clear();
    // Only this opening is checked. Anything after it, even if damaged or cut short, is read as
    // far as it goes and gives true.
    if (data.substr(0, 5) != "{\\rtf") return false;
    RtfReader(data).Read(text);
    return true;
}

} // namespace plat
