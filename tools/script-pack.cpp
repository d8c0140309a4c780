// script-pack: builds a script resource file ("ZURO 3 Script") from a
// manifest and the tables it names, written as text, through the engine's own
// writing code (MMScriptFile.h). Each table becomes one entry.
//
//   script-pack <manifest> <output file>
//   script-pack --help
//
// The manifest holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Paths are relative to the
// manifest's folder.
//
//   file-number 2                 0 to 65535 (decimal or 0x hexadecimal)
//   time-stamps 0x26FF7EFB 0      the two header stamps (default 0 0)
//   code-page 1252                the Windows code page the texts are meant
//                                 for (default 1252)
//   mac-script -1                 -1 (the default): the texts are in that
//                                 code page; 0 and up: they are Macintosh
//                                 texts of that script, which the reader
//                                 converts
//   extra 0                       the value carried into every table
//                                 (-32768 to 65535, default 0)
//   table <name> <file>           one entry, in manifest order: its name (no
//                                 blanks) and its table file
//
// A table file holds one statement a line; blank lines are skipped and a
// '#' outside a text starts a comment that runs to the end of the line:
//
//   format <name> <width>         the table's format (first, once): its name
//                                 and its row width in bytes (an even number,
//                                 2 to 65534); tables that name the same
//                                 format share it and must give the same
//                                 width
//   row <field> <field> ...       one row: the fields are laid out from byte
//                                 column 0 on, in order; the rest of the row
//                                 is zeros
//
// Fields:
//
//   12   -3   0x7FFF              a 16-bit field (-32768 to 65535)
//   byte:200                      an 8-bit field (-128 to 255)
//   long:70000                    a 32-bit field, low 16 bits first
//   id:2:5                        a 32-bit resource identifier: file number 2
//                                 in the high 16 bits, entry 5 in the low;
//                                 id:none is -1
//   "a text"                      a 32-bit offset into the table's text area,
//                                 where the text is stored with its NUL (\"
//                                 \\ \n \t and \xNN inside the quotes)
//
// 16- and 32-bit fields start at an even column. Texts are bytes as they
// stand in the file (the system code page, or the Macintosh script's). The
// texts follow the rows in the order they appear.
//
// Nothing of the output depends on the time or the machine: the same
// manifest and files always give the same bytes. On failure the output file
// is removed and the program ends with status 1.

#include "engine/MMScriptFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "tools/PackTool.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::ParseNumber;
using packtool::Statement;

namespace {

constexpr const char kHelp[] =
    "usage: script-pack <manifest> <output file>\n"
    "\n"
    "Builds a script resource file (ZURO 3 Script) from a manifest of tables.\n"
    "\n"
    "Manifest statements (one a line, '#' starts a comment line):\n"
    "  file-number <0..65535>        time-stamps <first> <second>\n"
    "  code-page <n> (default 1252)  mac-script <-1..32767> (default -1)\n"
    "  extra <n> (default 0)         table <name> <table file>\n"
    "\n"
    "Table file statements ('#' outside a text starts a comment):\n"
    "  format <name> <even width in bytes>   (first, once)\n"
    "  row <field> ...                       (fields from byte column 0 on)\n"
    "\n"
    "Fields: 16-bit numbers (-32768..65535), byte:<n>, long:<n>,\n"
    "id:<file>:<entry> or id:none (32-bit resource identifiers), and\n"
    "\"texts\" (32-bit offsets into the table's text area; escapes \\\" \\\\\n"
    "\\n \\t \\xNN). 16- and 32-bit fields start at an even column.\n";

struct Table {
    std::string fName;
    std::string fPath;
    std::string fFormat;
    int32_t fWidth = 0;
    std::string fRows;
    std::string fText;
    uint32_t fRowCount = 0;
};

struct Manifest {
    packtool::CommonManifest fCommon;
    uint16_t fCodePage = 1252;
    int16_t fMacScript = -1;
    int16_t fExtra = 0;
    std::vector<Table> fTables;
};

bool ParseSigned(const std::string& token, int64_t low, int64_t high, int64_t& value) {
    const bool negative = !token.empty() && token[0] == '-';
    uint64_t magnitude = 0;
    if (!ParseNumber(negative ? token.substr(1) : token, static_cast<uint64_t>(high > -low ? high : -low),
                     magnitude)) {
        return false;
    }
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return value >= low && value <= high;
}

void PutLittle(std::string& row, size_t column, uint32_t value, int width) {
    for (int k = 0; k < width; ++k) {
        row[column + static_cast<size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFFu);
    }
}

// Splits a table line into tokens: blank-separated words, texts in double
// quotes (kept with their quotes and escapes), up to a '#' that starts a
// token. False when a text is left open.
bool Tokens(const std::string& line, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        if (line[at] == '#') {
            break;
        }
        const size_t start = at;
        if (line[at] == '"') {
            ++at;
            while (at < line.size() && line[at] != '"') {
                at += line[at] == '\\' && at + 1 < line.size() ? 2 : 1;
            }
            if (at >= line.size()) {
                return false;
            }
            ++at;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
                ++at;
            }
        }
        tokens.push_back(line.substr(start, at - start));
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a quoted token; false for an unknown escape or a NUL inside.
bool Unquote(const std::string& token, std::string& text) {
    text.clear();
    for (size_t at = 1; at + 1 < token.size(); ++at) {
        char c = token[at];
        if (c == '\\') {
            const char e = token[++at];
            if (e == 'n') {
                c = '\n';
            } else if (e == 't') {
                c = '\t';
            } else if (e == '"' || e == '\\') {
                c = e;
            } else if (e == 'x' && at + 2 < token.size() - 1 && HexDigit(token[at + 1]) >= 0 &&
                       HexDigit(token[at + 2]) >= 0) {
                c = static_cast<char>(HexDigit(token[at + 1]) * 16 + HexDigit(token[at + 2]));
                at += 2;
            } else {
                return false;
            }
        }
        if (c == '\0') {
            return false;
        }
        text += c;
    }
    return true;
}

// Lays out one row's fields; false after a message.
bool PutRow(Table& table, const std::vector<std::string>& fields, const std::string& where) {
    std::string row(static_cast<size_t>(table.fWidth), '\0');
    size_t column = 0;
    for (const std::string& field : fields) {
        int width = 2;
        uint32_t value = 0;
        int64_t number = 0;
        if (field[0] == '"') {
            std::string text;
            if (!Unquote(field, text)) {
                return Fail(where + "bad escape or NUL in " + field);
            }
            width = 4;
            value = static_cast<uint32_t>(table.fText.size());
            table.fText += text;
            table.fText += '\0';
        } else if (field.rfind("byte:", 0) == 0) {
            if (!ParseSigned(field.substr(5), -128, 255, number)) {
                return Fail(where + field + ": a byte is -128 to 255");
            }
            width = 1;
            value = static_cast<uint32_t>(number);
        } else if (field.rfind("long:", 0) == 0) {
            if (!ParseSigned(field.substr(5), INT32_MIN, UINT32_MAX, number)) {
                return Fail(where + field + ": a long is a 32-bit number");
            }
            width = 4;
            value = static_cast<uint32_t>(number);
        } else if (field.rfind("id:", 0) == 0) {
            width = 4;
            const std::string rest = field.substr(3);
            const size_t colon = rest.find(':');
            uint64_t file = 0;
            uint64_t entry = 0;
            if (rest == "none") {
                value = 0xFFFFFFFFu;
            } else if (colon == std::string::npos || !ParseNumber(rest.substr(0, colon), 0xFFFF, file) ||
                       !ParseNumber(rest.substr(colon + 1), 0x7FFF, entry)) {
                return Fail(where + field + ": an identifier is id:<file 0..65535>:<entry 0..32767> or id:none");
            } else {
                value = static_cast<uint32_t>(MakeResourceID(static_cast<int32_t>(file), static_cast<int32_t>(entry)));
            }
        } else {
            if (!ParseSigned(field, -32768, 65535, number)) {
                return Fail(where + field + ": not a 16-bit number or a known field");
            }
            value = static_cast<uint32_t>(number);
        }
        if (width > 1 && column % 2 != 0) {
            return Fail(where + field + ": 16- and 32-bit fields start at an even column (column " +
                        std::to_string(column) + ")");
        }
        if (column + static_cast<size_t>(width) > row.size()) {
            return Fail(where + "the fields do not fit the row width of " + std::to_string(table.fWidth));
        }
        PutLittle(row, column, value, width);
        column += static_cast<size_t>(width);
    }
    table.fRows += row;
    ++table.fRowCount;
    return true;
}

bool ReadTable(Table& table) {
    std::ifstream in(table.fPath, std::ios::binary);
    if (!in) {
        return Fail(table.fPath + ": cannot be read");
    }
    std::string line;
    std::vector<std::string> tokens;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = table.fPath + ":" + std::to_string(lineNumber) + ": ";
        if (!Tokens(line, tokens)) {
            return Fail(where + "a text is left open");
        }
        if (tokens.empty()) {
            continue;
        }
        const std::string keyword = tokens[0];
        tokens.erase(tokens.begin());
        if (keyword == "format") {
            uint64_t width = 0;
            if (!table.fFormat.empty()) {
                return Fail(where + "a table has one format");
            }
            if (tokens.size() != 2 || !ParseNumber(tokens[1], 65534, width) || width < 2 || width % 2 != 0) {
                return Fail(where + "format takes a name and an even width from 2 to 65534");
            }
            table.fFormat = tokens[0];
            table.fWidth = static_cast<int32_t>(width);
        } else if (keyword == "row") {
            if (table.fFormat.empty()) {
                return Fail(where + "the format comes before the rows");
            }
            if (!PutRow(table, tokens, where)) {
                return false;
            }
        } else {
            return Fail(where + "unknown statement '" + keyword + "'");
        }
    }
    if (table.fFormat.empty()) {
        return Fail(table.fPath + ": the table has no format");
    }
    if (table.fRows.size() + table.fText.size() > 0x7FFFFFFFu) {
        return Fail(table.fPath + ": the table is larger than 2 GB");
    }
    return true;
}

bool ReadManifest(const fs::path& path, Manifest& manifest) {
    const fs::path base = path.parent_path();
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& arguments,
                               const std::string&, const std::string& where) {
        int64_t number = 0;
        if (keyword == "code-page") {
            if (arguments.size() != 1 || !ParseSigned(arguments[0], 0, 65535, number)) {
                Fail(where + "code-page takes one number from 0 to 65535");
                return Statement::kFailed;
            }
            manifest.fCodePage = static_cast<uint16_t>(number);
        } else if (keyword == "mac-script") {
            if (arguments.size() != 1 || !ParseSigned(arguments[0], -1, 32767, number)) {
                Fail(where + "mac-script takes one number from -1 to 32767");
                return Statement::kFailed;
            }
            manifest.fMacScript = static_cast<int16_t>(number);
        } else if (keyword == "extra") {
            if (arguments.size() != 1 || !ParseSigned(arguments[0], -32768, 65535, number)) {
                Fail(where + "extra takes one number from -32768 to 65535");
                return Statement::kFailed;
            }
            manifest.fExtra = static_cast<int16_t>(static_cast<uint16_t>(number));
        } else if (keyword == "table") {
            if (arguments.size() != 2) {
                Fail(where + "table takes a name and a file");
                return Statement::kFailed;
            }
            Table table;
            table.fName = arguments[0];
            table.fPath = (base / arguments[1]).string();
            manifest.fTables.push_back(table);
        } else {
            return Statement::kUnknown;
        }
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, manifest.fCommon, statement)) {
        return false;
    }
    if (!packtool::CheckEntryCount(path, manifest.fTables.size(), "tables")) {
        return false;
    }
    for (Table& table : manifest.fTables) {
        if (!ReadTable(table)) {
            return false;
        }
    }
    return true;
}

bool Pack(const Manifest& manifest, const fs::path& output) {
    // The formats in the order the tables first name them.
    std::vector<const Table*> formats;
    std::vector<uint16_t> formatOf;
    for (const Table& table : manifest.fTables) {
        size_t f = 0;
        while (f < formats.size() && formats[f]->fFormat != table.fFormat) {
            ++f;
        }
        if (f == formats.size()) {
            formats.push_back(&table);
        } else if (formats[f]->fWidth != table.fWidth) {
            return Fail(table.fPath + ": format " + table.fFormat + " has width " + std::to_string(formats[f]->fWidth) +
                        " in " + formats[f]->fPath);
        }
        formatOf.push_back(static_cast<uint16_t>(f));
    }
    if (formats.size() > 0xFFFF) {
        return Fail("a file holds at most 65535 formats");
    }
    uint64_t formatNames = 0;
    for (const Table* table : formats) formatNames += table->fFormat.size() + 1;
    uint64_t entryNames = 0;
    for (const Table& table : manifest.fTables) entryNames += table.fName.size() + 1;

    MMScriptFile file;
    if (!packtool::CreateOutput(file, output, manifest.fTables.size(), manifest.fCommon)) {
        return false;
    }
    bool ok = file.SetMacScript(manifest.fMacScript) && file.SetCodePage(manifest.fCodePage) &&
              file.SetExtra(manifest.fExtra) && file.SetFormatCount(static_cast<int32_t>(formats.size())) &&
              file.ResetFormatNames(static_cast<uint32_t>(formatNames)) &&
              file.ResetEntryNames(static_cast<uint32_t>(entryNames));
    for (size_t f = 0; f < formats.size() && ok; ++f) {
        const auto index = static_cast<int32_t>(f);
        ok = file.SetFormatWidth(index, static_cast<uint16_t>(formats[f]->fWidth)) &&
             file.SetFormatName(index, formats[f]->fFormat.c_str());
    }
    for (size_t i = 0; i < manifest.fTables.size() && ok; ++i) {
        const Table& table = manifest.fTables[i];
        const auto index = static_cast<int32_t>(i);
        ok = file.SetEntryName(index, table.fName.c_str()) && file.SetRowCount(index, table.fRowCount) &&
             file.SetEntryFormat(index, formatOf[i]) &&
             packtool::WriteEntry(file, index,
                                  {{table.fRows.data(), table.fRows.size()}, {table.fText.data(), table.fText.size()}},
                                  output);
    }
    return packtool::FinishOutput(file, ok, manifest.fCommon, output);
}

} // namespace

int main(int argc, char** argv) {
    Manifest manifest;
    return packtool::RunTool(
        argc, argv, "script-pack", [&](const fs::path& path) { return ReadManifest(path, manifest); },
        [&](const fs::path& output) { return Pack(manifest, output); }, kHelp);
}
