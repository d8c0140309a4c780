// Fuzz target: the RTF reader of the rich-text control (platform/Rtf.h).
//
// Each input is read as RTF in the western page and again in the double-byte
// page, where the writer escapes lead and trail bytes together.
//
// Promises: reading ends and gives at least one paragraph for data that
// starts with "{\rtf" (none otherwise); every format read is a held format
// with every member meant; no run is empty, no neighbouring runs share a
// format, no text holds a NUL; the text read is never longer than the data
// (each byte of text comes from at least one byte of data, a \u escape from
// at least three); and writing what was read and reading it back gives the
// very same rich text.

#include "platform/CodePage.h"
#include "platform/Rtf.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "RTF reader broke its promise: %s\n", promise);
        std::abort();
    }
}

void CheckFormats(const plat::CharFormat& format) {
    Check(format.mask == plat::kCharMaskAll, "every character member is meant");
    Check(plat::HeldCharFormat(format) == format, "character formats are held");
}

void ReadInPage(std::string_view data, int page) {
    Check(plat::SetActiveCodePage(page), "the code page exists");
    plat::RichText text;
    const bool isRtf = plat::ReadRtf(data, text);
    Check(isRtf == (data.substr(0, 5) == "{\\rtf"), "RTF is known by its start");
    if (!isRtf) {
        Check(text.paragraphs.empty(), "what is not RTF gives nothing");
        return;
    }
    Check(!text.paragraphs.empty(), "RTF gives at least one paragraph");
    size_t bytes = 0;
    for (const plat::RichParagraph& paragraph : text.paragraphs) {
        Check(paragraph.format.mask == plat::kParaMaskAll, "every paragraph member is meant");
        Check(plat::HeldParaFormat(paragraph.format) == paragraph.format, "paragraph formats are held");
        CheckFormats(paragraph.mark);
        for (size_t i = 0; i < paragraph.runs.size(); ++i) {
            const plat::RichRun& run = paragraph.runs[i];
            CheckFormats(run.format);
            Check(!run.text.empty(), "no run is empty");
            Check(run.text.find('\0') == std::string::npos, "no text holds a NUL");
            Check(i == 0 || !(paragraph.runs[i - 1].format == run.format), "neighbouring runs differ");
            bytes += run.text.size();
        }
    }
    Check(bytes <= data.size(), "the text is never longer than the data");

    plat::RichText again;
    Check(plat::ReadRtf(plat::WriteRtf(text), again), "what was written is RTF");
    Check(again == text, "writing and reading back gives the same rich text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadInPage(input, plat::kCodePageWestern);
    ReadInPage(input, plat::kCodePageJapanese);
    plat::SetActiveCodePage(plat::kCodePageWestern);
    return 0;
}
