// zibs-script-pack: builds an edition Zibs script file (the resource
// container of kind "ZURO 3 Script" with the version-7 header: Macintosh
// script code, index table of entry references) from one source file of
// leaves written as text. Every value is written in the byte order asked
// for, so the same source gives a little-endian ("II") and a big-endian
// ("MM") twin.
//
//   zibs-script-pack <source> [<source>...] <output file> [--big-endian]
//   zibs-script-pack --help
//
// The sources are read one after another as one text (a leaf of one may
// name a leaf of another). Each holds one statement a line; blank lines and
// lines whose first non-blank character is '#' are skipped.
//
//   file <n>                  the file number (0 to 65535, default 0)
//   mac-script <n>            -1 (default): the texts are Windows texts;
//                             0 and up: Macintosh texts, converted on reading
//   at <n>                    the next leaf is entry n: empty leaves (no
//                             rows) fill the entries before it
//   leaf <name> typed         a leaf of 10-byte tagged rows, in file order
//   leaf <name> strings       a string-list leaf (4-byte rows)
//   leaf <name> data <width>  a leaf of untyped rows of an even width of
//                             2 to 64 bytes (word lists, points, items)
//   row <tag> <form> <value>  a row of the typed leaf above; forms:
//                               short <v>       long <v>       byte <v>
//                               point <x> <y>   box <l> <t> <r> <b>
//                               string "<text>" leaf <name> | leaf none
//                               id <name>       words <word>...
//   text "<text>"             a row of the string-list leaf above
//   data <word>...            a row of the data leaf above
//
// A <word> is a number (one 16-bit word), a number ending in L (a 32-bit
// value: two words, the low one first), @<name> (a leaf reference, @none
// for none), #<name> (the leaf's identifier as a 32-bit value: the file
// number in the high 16 bits, the entry index in the low ones; the form
// "id" writes the same after the tag) or %<name> (the entry index alone as
// one word: the identifier in a 16-bit list when the file number is 0). Rows shorter than their leaf's width
// are filled with zero words; longer ones are refused.
//
// Texts take \" \\ and \xNN escapes and go into the leaf's string pool in
// row order. A leaf reference is written as the entry's reference number,
// which the index table maps to the entry's index; references are numbered
// from the last entry down (reference r names entry N - 1 - r), so a reader
// that skipped the table would read the wrong leaf.

#include "foundation/MMResourceFile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A word of a row that names a leaf, filled in once every leaf is known.
struct LeafWord {
    int32_t fWord;     // where it goes
    std::string fName; // the leaf ("none" for no leaf)
    enum Form { kReference, kIdentifier, kIndex } fForm;
};

struct Row {
    std::vector<uint16_t> fWords;
    std::string fText;      // the row's pool text (string rows)
    bool fHasText = false;
    int32_t fTextWord = -1; // where the pool offset goes
    std::vector<LeafWord> fLeafWords;
};

struct Leaf {
    std::string fName;
    int32_t fWidth = 10;
    bool fData = false;
    std::vector<Row> fRows;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "zibs-script-pack: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

long Number(std::istringstream& in, const std::string& where, long low, long high) {
    std::string word;
    if (!(in >> word)) Fail(where, "a number is missing");
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 0);
    if (*end != '\0' || value < low || value > high) Fail(where, "not a number in range: " + word);
    return value;
}

std::string Text(std::istringstream& in, const std::string& where) {
    in >> std::ws;
    if (in.get() != '"') Fail(where, "a text must start with \"");
    std::string text;
    for (int c = in.get(); c != '"'; c = in.get()) {
        if (c == EOF) Fail(where, "a text must end with \"");
        if (c == '\\') {
            c = in.get();
            if (c == 'x') {
                char hex[3] = {static_cast<char>(in.get()), static_cast<char>(in.get()), 0};
                c = static_cast<int>(std::strtol(hex, nullptr, 16));
            }
        }
        text += static_cast<char>(c);
    }
    return text;
}

// Appends one <word> (see the head of the file) to the row.
void Word(Row& row, const std::string& word, const std::string& where) {
    if (word.size() > 1 && (word[0] == '@' || word[0] == '#' || word[0] == '%')) {
        const auto form = word[0] == '@'   ? LeafWord::kReference
                          : word[0] == '#' ? LeafWord::kIdentifier
                                           : LeafWord::kIndex;
        row.fLeafWords.push_back(LeafWord{static_cast<int32_t>(row.fWords.size()), word.substr(1), form});
        row.fWords.push_back(0xFFFF);
        if (form == LeafWord::kIdentifier) row.fWords.push_back(0xFFFF);
        return;
    }
    const bool wide = word.back() == 'L';
    const std::string digits = wide ? word.substr(0, word.size() - 1) : word;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 0);
    if (digits.empty() || *end != '\0' || value < (wide ? INT32_MIN : -32768) || value > (wide ? UINT32_MAX : 65535)) {
        Fail(where, "not a word: " + word);
    }
    const auto v = static_cast<uint32_t>(value);
    row.fWords.push_back(static_cast<uint16_t>(v));
    if (wide) row.fWords.push_back(static_cast<uint16_t>(v >> 16));
}

// Fills the row to its leaf's width with zero words and appends it.
void AddRow(Leaf& leaf, Row& row, const std::string& where) {
    const auto words = static_cast<size_t>(leaf.fWidth / 2);
    if (row.fWords.size() > words) Fail(where, "the row is wider than its leaf");
    row.fWords.resize(words, 0);
    leaf.fRows.push_back(row);
}

void Words(Row& row, std::istringstream& in, const std::string& where) {
    for (std::string word; in >> word;) Word(row, word, where);
}

class Output {
public:
    explicit Output(bool bigEndian) : fBig(bigEndian) {}
    void U16(uint32_t v) {
        const uint8_t a = static_cast<uint8_t>(v), b = static_cast<uint8_t>(v >> 8);
        Put(fBig ? b : a);
        Put(fBig ? a : b);
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Put(static_cast<uint8_t>(v >> (fBig ? 24 - 8 * i : 8 * i)));
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        fBytes.insert(fBytes.end(), p, p + n);
    }
    void PatchU32(size_t at, uint32_t v) {
        Output word(fBig);
        word.U32(v);
        std::memcpy(fBytes.data() + at, word.fBytes.data(), 4);
    }
    size_t Size() const { return fBytes.size(); }
    std::vector<uint8_t> fBytes;

private:
    void Put(uint8_t b) { fBytes.push_back(b); }
    bool fBig;
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("zibs-script-pack <source> [<source>...] <output file> [--big-endian]: see the head of "
                  "zibs-script-pack.cpp");
        return 0;
    }
    const bool big = argc > 1 && std::strcmp(argv[argc - 1], "--big-endian") == 0;
    const int files = argc - (big ? 1 : 0);
    if (files < 3) {
        std::fputs("usage: zibs-script-pack <source> [<source>...] <output file> [--big-endian]\n", stderr);
        return 2;
    }
    const char* output = argv[files - 1];

    long fileNumber = 0;
    long macScript = -1;
    std::vector<Leaf> leaves;
    for (int f = 1; f < files - 1; ++f) {
        std::ifstream source(argv[f]);
        if (!source) Fail(argv[f], "cannot be read");
        std::string line;
        for (int lineNumber = 1; std::getline(source, line); ++lineNumber) {
            const std::string where = std::string(argv[f]) + ":" + std::to_string(lineNumber);
            std::istringstream in(line);
            std::string word;
            if (!(in >> word) || word[0] == '#') continue;
            if (word == "file") {
                fileNumber = Number(in, where, 0, 65535);
            } else if (word == "mac-script") {
                macScript = Number(in, where, -1, 32767);
            } else if (word == "at") {
                const long index = Number(in, where, 0, 0xFFFE);
                if (static_cast<size_t>(index) < leaves.size()) {
                    Fail(where, "entry " + std::to_string(index) + " is taken");
                }
                while (leaves.size() < static_cast<size_t>(index)) {
                    Leaf empty;
                    empty.fName = "(entry " + std::to_string(leaves.size()) + ")";
                    leaves.push_back(empty);
                }
            } else if (word == "leaf") {
                Leaf leaf;
                std::string kind;
                if (!(in >> leaf.fName >> kind) || (kind != "typed" && kind != "strings" && kind != "data")) {
                    Fail(where, "leaf <name> typed|strings|data <width>");
                }
                if (leaf.fName == "none" || leaf.fName[0] == '(') Fail(where, "a leaf cannot be named " + leaf.fName);
                leaf.fWidth = kind == "typed" ? 10 : 4;
                if (kind == "data") {
                    leaf.fWidth = static_cast<int32_t>(Number(in, where, 2, 64));
                    if (leaf.fWidth % 2 != 0) Fail(where, "a data row's width is even");
                    leaf.fData = true;
                }
                leaves.push_back(leaf);
            } else if (word == "data") {
                if (leaves.empty() || !leaves.back().fData) Fail(where, "data rows belong to data leaves");
                Leaf& leaf = leaves.back();
                Row row;
                Words(row, in, where);
                AddRow(leaf, row, where);
            } else if (word == "row" || word == "text") {
                if (leaves.empty()) Fail(where, "a row before any leaf");
                Leaf& leaf = leaves.back();
                Row row;
                if (leaf.fData) Fail(where, "a data leaf takes data rows");
                if (word == "text") {
                    if (leaf.fWidth != 4) Fail(where, "text rows belong to string-list leaves");
                    row.fText = Text(in, where);
                    row.fHasText = true;
                    row.fTextWord = 0;
                    row.fWords = {0, 0};
                } else {
                    if (leaf.fWidth != 10) Fail(where, "tagged rows belong to typed leaves");
                    row.fWords.push_back(static_cast<uint16_t>(Number(in, where, -32768, 65535)));
                    std::string form;
                    in >> form;
                    if (form == "short" || form == "byte") {
                        row.fWords.push_back(static_cast<uint16_t>(Number(in, where, -32768, 65535)));
                    } else if (form == "long") {
                        const auto v = static_cast<uint32_t>(Number(in, where, INT32_MIN, UINT32_MAX));
                        row.fWords.push_back(static_cast<uint16_t>(v));
                        row.fWords.push_back(static_cast<uint16_t>(v >> 16));
                    } else if (form == "point" || form == "box") {
                        for (int i = 0; i < (form == "point" ? 2 : 4); ++i) {
                            row.fWords.push_back(static_cast<uint16_t>(Number(in, where, -32768, 32767)));
                        }
                    } else if (form == "string") {
                        row.fText = Text(in, where);
                        row.fHasText = true;
                        row.fTextWord = 1;
                        row.fWords.push_back(0);
                        row.fWords.push_back(0);
                    } else if (form == "leaf" || form == "id") {
                        std::string name;
                        if (!(in >> name)) Fail(where, form + " <name> or " + form + " none");
                        Word(row, (form == "leaf" ? "@" : "#") + name, where);
                    } else if (form == "words") {
                        Words(row, in, where);
                    } else {
                        Fail(where, "unknown form: " + form);
                    }
                }
                AddRow(leaf, row, where);
            } else {
                Fail(where, "unknown statement: " + word);
            }
        }
    }
    const auto n = static_cast<uint32_t>(leaves.size());
    if (n > 0xFFFE) Fail(output, "too many leaves");
    std::map<std::string, uint32_t> indexOf;
    for (uint32_t i = 0; i < n; ++i) {
        if (!indexOf.emplace(leaves[i].fName, i).second) Fail(output, "two leaves named " + leaves[i].fName);
    }

    Output out(big);
    char kind[kMMKindNameSize] = {};
    std::strncpy(kind, kMMScriptKindName, sizeof kind - 1);
    out.Bytes(kind, sizeof kind);
    out.Bytes(big ? "MM" : "II", 2);
    out.U16(kMMContainerVersion);
    out.U32(0); // checksum, patched below
    out.U16(static_cast<uint32_t>(fileNumber));
    out.U32(0);
    out.U32(0);
    out.U16(n);
    const size_t offsets = out.Size();
    for (uint32_t i = 0; i <= n; ++i) out.U32(0);
    out.U16(7);
    out.U16(static_cast<uint32_t>(macScript) & 0xFFFF);
    out.U16(0);
    for (uint32_t r = 0; r < n; ++r) out.U16(n - 1 - r); // reference -> index
    for (uint32_t i = 0; i < n; ++i) out.U16(n - 1 - i); // index -> reference

    for (uint32_t i = 0; i < n; ++i) {
        out.PatchU32(offsets + 4 * i, static_cast<uint32_t>(out.Size()));
        Leaf& leaf = leaves[i];
        std::string pool;
        for (Row& row : leaf.fRows) {
            if (row.fHasText) {
                const auto offset = static_cast<uint32_t>(pool.size());
                row.fWords[static_cast<size_t>(row.fTextWord)] = static_cast<uint16_t>(offset);
                row.fWords[static_cast<size_t>(row.fTextWord) + 1] = static_cast<uint16_t>(offset >> 16);
                pool += row.fText;
                pool += '\0';
            }
            for (const LeafWord& target : row.fLeafWords) {
                if (target.fName == "none") continue;
                auto it = indexOf.find(target.fName);
                if (it == indexOf.end()) Fail(output, "no leaf named " + target.fName);
                const auto at = static_cast<size_t>(target.fWord);
                if (target.fForm == LeafWord::kIdentifier) {
                    row.fWords[at] = static_cast<uint16_t>(it->second);
                    row.fWords[at + 1] = static_cast<uint16_t>(fileNumber);
                } else if (target.fForm == LeafWord::kIndex) {
                    row.fWords[at] = static_cast<uint16_t>(it->second);
                } else {
                    row.fWords[at] = static_cast<uint16_t>(n - 1 - it->second);
                }
            }
        }
        out.U32(static_cast<uint32_t>(leaf.fRows.size()));
        for (const Row& row : leaf.fRows) {
            for (uint16_t w : row.fWords) out.U16(w);
        }
        out.Bytes(pool.data(), pool.size());
    }
    out.PatchU32(offsets + 4 * n, static_cast<uint32_t>(out.Size()));
    out.PatchU32(kMMChecksumOffset,
                 MMChecksum(0, out.fBytes.data() + kMMChecksummedFrom, out.Size() - kMMChecksummedFrom));

    std::FILE* file = std::fopen(output, "wb");
    if (file == nullptr || std::fwrite(out.fBytes.data(), 1, out.Size(), file) != out.Size() ||
        std::fclose(file) != 0) {
        Fail(output, "cannot be written");
    }
    return 0;
}
