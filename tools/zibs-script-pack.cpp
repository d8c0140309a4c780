// zibs-script-pack: builds an edition Zibs script file (the resource
// container of kind "ZURO 3 Script" with the version-7 header: Macintosh
// script code, index table of entry references) from one source file of
// leaves written as text. Every value is written in the byte order asked
// for, so the same source gives a little-endian ("II") and a big-endian
// ("MM") twin.
//
//   zibs-script-pack <source> <output file> [--big-endian]
//   zibs-script-pack --help
//
// The source holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped.
//
//   file <n>                  the file number (0 to 65535, default 0)
//   mac-script <n>            -1 (default): the texts are Windows texts;
//                             0 and up: Macintosh texts, converted on reading
//   leaf <name> typed         a leaf of 10-byte tagged rows, in file order
//   leaf <name> strings       a string-list leaf (4-byte rows)
//   row <tag> <form> <value>  a row of the typed leaf above; forms:
//                               short <v>       long <v>       byte <v>
//                               point <x> <y>   box <l> <t> <r> <b>
//                               string "<text>" leaf <name> | leaf none
//                               words <v1> [<v2> <v3> <v4>]  (16-bit units;
//                               an animation script's rows)
//   text "<text>"             a row of the string-list leaf above
//
// Texts take \" \\ and \xNN escapes and go into the leaf's string pool in
// row order. A leaf reference is written as the entry's reference number,
// which the index table maps to the entry's index; references are numbered
// from the last entry down (reference r names entry N - 1 - r), so a reader
// that skipped the table would read the wrong leaf.

#include "foundation/MMResourceFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::vector<uint16_t> fWords;
    std::string fText;      // the row's pool text (string rows)
    bool fHasText = false;
    int32_t fTextWord = -1; // where the pool offset goes
    std::string fLeafName;  // a leaf row's target
    int32_t fLeafWord = -1;
};

struct Leaf {
    std::string fName;
    int32_t fWidth = 10;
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
        std::puts("zibs-script-pack <source> <output file> [--big-endian]: see the head of zibs-script-pack.cpp");
        return 0;
    }
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--big-endian") != 0)) {
        std::fputs("usage: zibs-script-pack <source> <output file> [--big-endian]\n", stderr);
        return 2;
    }
    const bool big = argc == 4;
    std::ifstream source(argv[1]);
    if (!source) Fail(argv[1], "cannot be read");

    long fileNumber = 0;
    long macScript = -1;
    std::vector<Leaf> leaves;
    std::string line;
    for (int lineNumber = 1; std::getline(source, line); ++lineNumber) {
        const std::string where = std::string(argv[1]) + ":" + std::to_string(lineNumber);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        if (word == "file") {
            fileNumber = Number(in, where, 0, 65535);
        } else if (word == "mac-script") {
            macScript = Number(in, where, -1, 32767);
        } else if (word == "leaf") {
            Leaf leaf;
            std::string kind;
            if (!(in >> leaf.fName >> kind) || (kind != "typed" && kind != "strings")) {
                Fail(where, "leaf <name> typed|strings");
            }
            leaf.fWidth = kind == "typed" ? 10 : 4;
            leaves.push_back(leaf);
        } else if (word == "row" || word == "text") {
            if (leaves.empty()) Fail(where, "a row before any leaf");
            Leaf& leaf = leaves.back();
            Row row;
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
                } else if (form == "words") {
                    row.fWords.push_back(static_cast<uint16_t>(Number(in, where, -32768, 65535)));
                    for (std::string more; row.fWords.size() < 5 && in >> more;) {
                        std::istringstream word(more);
                        row.fWords.push_back(static_cast<uint16_t>(Number(word, where, -32768, 65535)));
                    }
                } else if (form == "string") {
                    row.fText = Text(in, where);
                    row.fHasText = true;
                    row.fTextWord = 1;
                    row.fWords.push_back(0);
                    row.fWords.push_back(0);
                } else if (form == "leaf") {
                    if (!(in >> row.fLeafName)) Fail(where, "leaf <name> or leaf none");
                    row.fLeafWord = 1;
                    row.fWords.push_back(0xFFFF);
                } else {
                    Fail(where, "unknown form: " + form);
                }
            }
            row.fWords.resize(static_cast<size_t>(leaf.fWidth / 2), 0);
            leaf.fRows.push_back(row);
        } else {
            Fail(where, "unknown statement: " + word);
        }
    }
    const auto n = static_cast<uint32_t>(leaves.size());
    if (n > 0xFFFE) Fail(argv[1], "too many leaves");
    std::map<std::string, uint32_t> indexOf;
    for (uint32_t i = 0; i < n; ++i) {
        if (!indexOf.emplace(leaves[i].fName, i).second) Fail(argv[1], "two leaves named " + leaves[i].fName);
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
            if (row.fLeafWord >= 0 && row.fLeafName != "none") {
                auto it = indexOf.find(row.fLeafName);
                if (it == indexOf.end()) Fail(argv[1], "no leaf named " + row.fLeafName);
                row.fWords[static_cast<size_t>(row.fLeafWord)] = static_cast<uint16_t>(n - 1 - it->second);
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

    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr || std::fwrite(out.fBytes.data(), 1, out.Size(), file) != out.Size() ||
        std::fclose(file) != 0) {
        Fail(argv[2], "cannot be written");
    }
    return 0;
}
