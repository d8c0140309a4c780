#pragma once
// Rich text as the rich-text control holds it (paragraphs of runs, each run
// of one character format) and its RTF form: the writer and reader of the
// RTF subset such a control produces. Project files store these bytes, so
// writing what the control holds and reading it back gives the same text and
// formats (HeldCharFormat / HeldParaFormat of platform/RichEdit.h say what is
// held).
//
// The subset: the font table (\fonttbl with \f, the family words, \fprq,
// \fcharset), the colour table (\colortbl, \red \green \blue, an empty first
// entry for the automatic colour), \deff, \plain, \f, \fs, \cf, \b, \i, \ul,
// \ulnone, \protect, \pard, \ql \qr \qc \qj, \li \ri \fi, \par, \tab, \'hh,
// \u with \uc, \bin, and escaped \ { }. Other destinations are skipped, other
// control words ignored. Text bytes are those of the system code page
// (platform/CodePage.h); the writer escapes every byte outside printable
// ASCII, and both bytes of a double-byte character, as \'hh.
//
// The reader takes hostile input: it reads iteratively with a bounded group
// stack, checks every number, and never reads past the data; it always ends
// with usable rich text (at least one paragraph), however damaged the data.
//
// Plain values and functions; any thread.

#include "platform/RichEdit.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Formats in rich text always have every member meant (kCharMaskAll,
// kParaMaskAll) and are held forms.
struct RichRun {
    CharFormat format;
    std::string text; // no NUL; a CR or LF in it (only an escape gives one) breaks the paragraph in the control

    friend bool operator==(const RichRun&, const RichRun&) = default;
};

struct RichParagraph {
    ParaFormat format;
    // The format of the paragraph's break: what text typed into the empty
    // paragraph gets.
    CharFormat mark;
    std::vector<RichRun> runs; // neighbouring runs differ in format; no empty run

    friend bool operator==(const RichParagraph&, const RichParagraph&) = default;
};

struct RichText {
    std::vector<RichParagraph> paragraphs; // at least one when read

    friend bool operator==(const RichText&, const RichText&) = default;
};

// The default formats of RTF (\plain with the default font, \pard).
CharFormat RtfPlainFormat();
ParaFormat RtfParagraphDefault();

// The rich text as RTF. Paragraphs without runs and empty rich text write a
// paragraph each, the empty rich text one.
std::string WriteRtf(const RichText& text);

// Reads RTF into `text`. False, leaving `text` empty, when the data does not
// start with "{\rtf"; true otherwise, with what could be read (reading stops
// at the end of the outermost group, at the end of the data, or where groups
// nest deeper than kMaxRtfGroupDepth).
inline constexpr int32_t kMaxRtfGroupDepth = 200;
bool ReadRtf(std::string_view data, RichText& text);

} // namespace plat
