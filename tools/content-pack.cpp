// content-pack: turns the readable source of a content pack (categories,
// project types, papers, asset classes, ready-made designs and the pictures
// they show) into the files the other tools pack: the tables of the pack's
// script file as a script-pack manifest, the pack's string file, a
// picture-pack manifest and the list of pictures to render from the clip art.
// It knows the layout of every catalog record, so the source names fields,
// texts, pictures and clip art, never tags, offsets or entry numbers.
//
//   content-pack <source> <output folder> <art folder> [<Korvad fit file>]
//   content-pack --help
//
// With a fit file the pack is written in edition Korvad's record forms
// (project/PaperFit.h): a project type's default papers go to tags 11 and 12,
// its key test admits the paper entries of its own id (key = the id, mask
// all bits, value 0) and its fit ranges come from the fit file; a paper has
// no region, each "serves <type> <name>" becomes an entry (name, the type as
// key, value 0), and its other tags from dots per inch on lie one higher.
// The texts and pictures are those of the base form. The fit file's lines:
//   fit <type id> dpi <n> face-layouts <min> <max> panes <min> <max>
//   range <type id> <min w> <min h> <max w> <max h> <ratio x> <ratio y> <ratio x> <ratio y>
// (ranges in placement order); every project type of the source needs its
// "fit" line.
//
// The output folder receives:
//   <pack>.manifest, tables/*.table   for script-pack (the pack's .mms)
//   <strings file>                    the string file (numbered texts)
//   pictures.manifest                 for picture-pack (the pack's .mmp),
//                                     naming art/<picture>.ppm and its mask
//   render.list                       what tools/content-art.sh draws into
//                                     art/ (canvas, clip art, captions)
//
// The source format is described in data/README.md ("The content pack").
// Every record of the script file is a tagged record: rows of a 16-bit tag
// and a value from byte 2 on. Entry 0 is the pack index; the other entries
// follow in the order the source makes them, and records name them by
// relative reference (entry index + 1). Texts are numbered from 1 in the
// order they first appear; the same text is stored once. Pictures are
// numbered from 0 in the order they are declared; a picture's id is the
// pack's file number in the high 16 bits and that number in the low.
//
// Names must be declared before they are used (pictures, buttons, text-size
// tables, text styles and asset classes before the records that name them).
// Nothing of the output depends on the time or the machine. On failure a
// message names the source line and the program ends with status 1.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char kHelp[] = "usage: content-pack <source> <output folder> <art folder> [<Korvad fit file>]\n"
                               "\n"
                               "Writes the script-pack manifest and tables, the string file, the\n"
                               "picture-pack manifest and the render list of a content pack from its\n"
                               "readable source (format: data/README.md, \"The content pack\").\n"
                               "With a fit file the records take edition Korvad's forms.\n";

// The record kinds of the pack index.
constexpr int kPaperKind = 3;
constexpr int kProjectTypeKind = 4;
constexpr int kAssetClassKind = 5;
constexpr int kReadyMadeKind = 6;
constexpr int kCategoryKind = 7;

// Row widths of the tables the catalog reads.
constexpr int kRecordWidth = 10;      // tag + the widest value (a box)
constexpr int kFaceWidth = 40;        // one placement
constexpr int kSizesWidth = 16;       // eight int16 text sizes
constexpr int kBlobRowWidth = 8;      // key, blob id
constexpr int kBitmapRowWidth = 8;    // value, name
constexpr int kPreviewWidth = 28;     // picture ids at 0 to 20, tool tip at 24
constexpr int kRestrictionWidth = 16; // class, limit, layer, flags
constexpr int kItemWidth = 2;         // asset table reference
constexpr int kButtonWidth = 12;      // normal, highlighted, pressed
constexpr int kStyleWidth = 22;       // face, size, bold, italic, underline, justification, colour

struct SourceError {
    std::string fMessage;
};

[[noreturn]] void Error(const std::string& message) {
    throw SourceError{message};
}

// One entry of the script file: a format, its width and rows of script-pack
// fields.
struct Table {
    std::string fName;
    std::string fFormat;
    int fWidth = 0;
    std::vector<std::string> fRows;
};

struct Texts {
    std::vector<std::string> fTexts;
    std::map<std::string, int> fNumbers;

    int Number(const std::string& text) {
        if (text.empty()) {
            return 0;
        }
        const auto found = fNumbers.find(text);
        if (found != fNumbers.end()) {
            return found->second;
        }
        fTexts.push_back(text);
        const int number = static_cast<int>(fTexts.size());
        fNumbers[text] = number;
        return number;
    }
};

struct ClipArt {
    int32_t fBlobID = -1;
    std::string fSource;
};

struct Picture {
    int32_t fID = -1;
    std::vector<std::string> fRender; // the render list's lines for it
};

// A statement: its words, texts without their quotes (fQuoted tells which).
struct Line {
    std::vector<std::string> fWords;
    std::vector<bool> fQuoted;
    std::string fWhere;

    size_t Size() const { return fWords.size(); }
    const std::string& operator[](size_t i) const {
        if (i >= fWords.size()) {
            Error("too few values");
        }
        return fWords[i];
    }
    std::string Text(size_t i) const {
        if (i >= fWords.size() || !fQuoted[i]) {
            Error("a text in double quotes is expected");
        }
        return fWords[i];
    }
};

Line Tokenise(const std::string& text) {
    Line line;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t') {
            ++at;
        } else if (c == '#' &&
                   (at + 1 == text.size() || text[at + 1] == ' ' || text[at + 1] == '\t' || line.fWords.empty())) {
            // A comment: a '#' that stands alone or starts the line ("#ffd6e4"
            // inside a statement is a colour).
            break;
        } else if (c == '"') {
            std::string word;
            ++at;
            while (at < text.size() && text[at] != '"') {
                if (text[at] == '\\' && at + 1 < text.size()) {
                    ++at;
                    if (text[at] != '"' && text[at] != '\\') {
                        Error("only \\\" and \\\\ are escapes");
                    }
                }
                word += text[at++];
            }
            if (at >= text.size()) {
                Error("a text is left open");
            }
            ++at;
            line.fWords.push_back(word);
            line.fQuoted.push_back(true);
        } else {
            const size_t start = at;
            while (at < text.size() && text[at] != ' ' && text[at] != '\t') {
                ++at;
            }
            line.fWords.push_back(text.substr(start, at - start));
            line.fQuoted.push_back(false);
        }
    }
    return line;
}

// A decimal number, or a hexadecimal one after "0x"; a leading zero does not
// make it octal.
int64_t Number(const std::string& word, int64_t low, int64_t high) {
    const size_t digits = word[0] == '-' ? 1 : 0;
    const bool hex = word.compare(digits, 2, "0x") == 0 || word.compare(digits, 2, "0X") == 0;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
    if (word.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
        Error("'" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

int32_t Long(const std::string& word) {
    return static_cast<int32_t>(Number(word, INT32_MIN, INT32_MAX));
}

int Short(const std::string& word) {
    return static_cast<int>(Number(word, -32768, 32767));
}

std::string LongField(int64_t value) {
    return "long:" + std::to_string(value);
}

// Four 16-bit fields from the words at first, first + 1, ... (a box: left,
// top, right, bottom).
std::string ShortFields(const Line& line, size_t first, size_t count = 4) {
    std::string fields;
    for (size_t i = first; i < first + count; ++i) {
        fields += (i > first ? " " : "") + std::to_string(Short(line[i]));
    }
    return fields;
}

// Quotes a text for a script-pack row.
std::string TextField(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Asset flags by name, joined with commas, or a number.
int32_t Flags(const std::string& word) {
    static const std::map<std::string, int32_t> kBits = {{"stylable", 1},  {"movable", 2},    {"removable", 4},
                                                         {"rotatable", 8}, {"flippable", 16}, {"resizable", 32},
                                                         {"aspect", 64},   {"none", 0}};
    if (!word.empty() && (word[0] == '-' || (word[0] >= '0' && word[0] <= '9'))) {
        return Long(word);
    }
    int32_t flags = 0;
    std::stringstream names(word);
    std::string name;
    while (std::getline(names, name, ',')) {
        const auto bit = kBits.find(name);
        if (bit == kBits.end()) {
            Error("unknown asset flag '" + name + "'");
        }
        flags |= bit->second;
    }
    return flags;
}

int32_t ZoomLevel(const std::string& word) {
    static const std::map<std::string, int32_t> kLevels = {
        {"eFitToWindow", 0}, {"eFitWidthToWindow", 1}, {"eFitHeightToWindow", 2}, {"eFitToWindowX2", 3}};
    const auto level = kLevels.find(word);
    return level != kLevels.end() ? level->second : Long(word);
}

// Edition Korvad's fit of one project type: what its papers' faces may hold.
struct KorvadFit {
    bool fDeclared = false;
    int32_t fDPI = 0;
    int32_t fMinLayouts = 0;
    int32_t fMaxLayouts = 0;
    int32_t fMinPanes = -1;
    int32_t fMaxPanes = -1;
    std::vector<std::string> fRanges; // each: the four points' fields
};

class ContentPack {
public:
    ContentPack(fs::path source, fs::path output, fs::path art)
        : fSourcePath(std::move(source)), fOutput(std::move(output)), fArt(std::move(art)) {
        fTables.push_back(Table{"index", "record", kRecordWidth, {}});
    }

    // Writes the records in edition Korvad's forms, with the fits of the file.
    void UseKorvadForms(const fs::path& fitFile);
    void Read();
    void Write() const;

private:
    // --- tables and references
    int NewTable(const std::string& name, const std::string& format, int width) {
        fTables.push_back(Table{name, format, width, {}});
        return static_cast<int>(fTables.size()) - 1;
    }
    // The relative reference of an entry: its index + 1.
    static std::string Ref(int table) { return std::to_string(table + 1); }
    void Row(int table, const std::string& fields) { fTables[static_cast<size_t>(table)].fRows.push_back(fields); }
    void Tag(int table, int tag, const std::string& fields) { Row(table, std::to_string(tag) + " " + fields); }
    void Index(int kind, int table) { Tag(0, kind, Ref(table)); }

    const std::string& RecordName() const { return fTables[static_cast<size_t>(fRecord)].fName; }

    int32_t PictureID(const std::string& name) const {
        if (name == "none") {
            return -1;
        }
        const auto found = fPictures.find(name);
        if (found == fPictures.end()) {
            Error("no picture '" + name + "' declared before");
        }
        return found->second.fID;
    }
    const ClipArt& Art(const std::string& name) const {
        const auto found = fClipArt.find(name);
        if (found == fClipArt.end()) {
            Error("no clip art '" + name + "' in the clip-art list");
        }
        return found->second;
    }
    int32_t BlobID(const std::string& name) const { return name == "none" ? -1 : Art(name).fBlobID; }
    int Named(const std::map<std::string, int>& tables, const std::string& name, const char* what) const {
        const auto found = tables.find(name);
        if (found == tables.end()) {
            Error(std::string("no ") + what + " '" + name + "' declared before");
        }
        return found->second;
    }

    // --- statements
    void Statement(const Line& line);
    void PackStatement(const Line& line);
    void PictureStatement(const Line& line);
    void PaperStatement(const Line& line);
    void ReadyMadeStatement(const Line& line);
    void AssetRow(const Line& line);
    void ReadClipArtList(const fs::path& path);
    void EndPicture();
    // Ends the block being read: a picture's states, a paper's or
    // ready-made's checks, a Korvad project type's fit.
    void EndBlock();
    void EndKorvadProjectType();
    // A paper tag of the form being written: Korvad's lie one higher from
    // dots per inch (5) on.
    int PaperTag(int tag) const { return fKorvad && tag >= 5 ? tag + 1 : tag; }

    fs::path fSourcePath;
    fs::path fOutput;
    fs::path fArt;

    std::vector<Table> fTables;
    Texts fTexts;
    std::map<std::string, ClipArt> fClipArt;
    std::map<std::string, Picture> fPictures;
    std::vector<std::string> fPictureOrder;
    std::map<std::string, int> fButtons;
    std::map<std::string, int> fSizeTables;
    std::map<std::string, int> fStyles;
    std::map<int32_t, int32_t> fClassKinds;

    // The pack's own values.
    int fFileNumber = -1;
    std::string fPackName;
    std::string fStrings;
    std::string fPictureFile;
    std::string fBlobFile;
    int fPartFiles = -1;

    // The block being read: its keyword and table.
    std::string fBlock;
    int fRecord = -1;
    std::string fPicture; // picture or button being drawn
    bool fPictureIsButton = false;
    int fFace = -1;         // paper: the face layout being filled
    int fRestrictions = -1; // ready-made: the restriction table being filled
    int fItem = -1;         // ready-made: the item table being filled
    int fPane = -1;         // ready-made: the asset table being filled
    int fPaneCount = 0;
    int fTableNumber = 0;    // numbers the tables a record makes
    int fClassTable = -1;    // asset class: its blob or bitmap table
    int fPaneButtons = -1;   // paper: its pane button table
    int32_t fClassKind = -1; // asset class: its kind
    // What a paper or ready-made holds, checked when its block ends.
    std::vector<int> fPlacements; // paper: the placements of each face layout
    int fItemPictures = 0;
    int fPrompts = 0;
    int64_t fCells = 1;
    int fRestrictionTables = 0;
    int fItemTables = 0;
    // Edition Korvad's forms: the fits by project type id, and the id of the
    // project type being read.
    bool fKorvad = false;
    std::map<int32_t, KorvadFit> fFits;
    int32_t fTypeID = INT32_MIN;
};

void ContentPack::UseKorvadForms(const fs::path& fitFile) {
    fKorvad = true;
    std::ifstream in(fitFile);
    if (!in) {
        Error(fitFile.string() + " cannot be read");
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        try {
            const Line line = Tokenise(text);
            if (line.Size() == 0) {
                continue;
            }
            KorvadFit& fit = fFits[Long(line[1])];
            if (line[0] == "fit" && line.Size() == 10 && line[2] == "dpi" && line[4] == "face-layouts" &&
                line[7] == "panes") {
                fit.fDeclared = true;
                fit.fDPI = Long(line[3]);
                fit.fMinLayouts = Long(line[5]);
                fit.fMaxLayouts = Long(line[6]);
                fit.fMinPanes = Long(line[8]);
                fit.fMaxPanes = Long(line[9]);
            } else if (line[0] == "range" && line.Size() == 10) {
                fit.fRanges.push_back(ShortFields(line, 2, 8));
            } else {
                Error("a fit line is 'fit <type> dpi <n> face-layouts <min> <max> panes <min> <max>' or 'range "
                      "<type> <eight numbers>'");
            }
        } catch (const SourceError& error) {
            Error(fitFile.string() + ":" + std::to_string(number) + ": " + error.fMessage);
        }
    }
}

void ContentPack::EndKorvadProjectType() {
    const auto found = fFits.find(fTypeID);
    if (found == fFits.end() || !found->second.fDeclared) {
        Error(RecordName() + ": the fit file has no fit for project type " + std::to_string(fTypeID));
    }
    const KorvadFit& fit = found->second;
    Tag(fRecord, 7, LongField(fTypeID));
    Tag(fRecord, 8, LongField(0));
    Tag(fRecord, 9, LongField(-1));
    Tag(fRecord, 10, LongField(fit.fDPI));
    const int set = NewTable(RecordName() + ".fit", "record", kRecordWidth);
    Tag(fRecord, 13, Ref(set));
    Tag(fRecord, 14, LongField(fit.fMinLayouts));
    Tag(fRecord, 15, LongField(fit.fMaxLayouts));
    Tag(set, 0, LongField(fit.fMinPanes));
    Tag(set, 1, LongField(fit.fMaxPanes));
    for (size_t i = 0; i < fit.fRanges.size(); ++i) {
        const int range = NewTable(RecordName() + ".range" + std::to_string(i), "record", kRecordWidth);
        Tag(set, 2, Ref(range));
        std::istringstream points(fit.fRanges[i]);
        for (int tag = 0; tag < 4; ++tag) {
            std::string x;
            std::string y;
            points >> x >> y;
            Tag(range, tag, x + " " + y);
        }
    }
}

void ContentPack::ReadClipArtList(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
        Error(path.string() + " cannot be read");
    }
    std::string text;
    while (std::getline(in, text)) {
        const Line line = Tokenise(text);
        if (line.Size() == 0) {
            continue;
        }
        if (line.Size() < 3) {
            Error(path.string() + ": a clip-art line is <blob id> <name> <source>");
        }
        fClipArt[line[1]] = ClipArt{Long(line[0]), line[2]};
    }
}

void ContentPack::PackStatement(const Line& line) {
    const std::string& key = line[0];
    if (key == "file-number") {
        fFileNumber = static_cast<int>(Number(line[1], 0, 32767));
    } else if (key == "name") {
        fPackName = line.Text(1);
        Tag(0, 1, LongField(fTexts.Number(fPackName)));
    } else if (key == "value") {
        Tag(0, 2, LongField(Long(line[1])));
    } else if (key == "strings" || key == "pictures" || key == "blobs") {
        if (fPartFiles < 0) {
            fPartFiles = NewTable("files", "record", kRecordWidth);
            Tag(0, 0, Ref(fPartFiles));
        }
        const int tag = key == "strings" ? 0 : key == "pictures" ? 2 : 1;
        (key == "strings" ? fStrings : key == "pictures" ? fPictureFile : fBlobFile) = line[1];
        Tag(fPartFiles, tag, TextField(line[1]));
    } else if (key == "clipart") {
        ReadClipArtList(fSourcePath.parent_path() / line[1]);
    } else {
        Error("unknown pack statement '" + key + "'");
    }
}

// The render list's lines of a picture: "picture <file> <w> <h> <background>
// <frame>", "art <svg> <x> <y> <w> <h>", "caption <x> <y> <size> <colour>
// <text>", "end". A button is drawn three times (states normal, hi, down).
void ContentPack::PictureStatement(const Line& line) {
    Picture& picture = fPictures[fPicture];
    const std::string& key = line[0];
    if (key == "art") {
        picture.fRender.push_back("art " + (fArt / Art(line[1]).fSource).string() + " " + ShortFields(line, 2));
    } else if (key == "box") {
        // box <x> <y> <w> <h> <#fill> <#edge>: a rectangle (the cells of a
        // sheet in the pictures of papers and panes).
        picture.fRender.push_back("box " + ShortFields(line, 1) + " " + line[5] + " " + line[6]);
    } else if (key == "caption") {
        picture.fRender.push_back("caption " + (line[1] == "centre" ? line[1] : std::to_string(Short(line[1]))) + " " +
                                  std::to_string(Short(line[2])) + " " + std::to_string(Short(line[3])) + " " +
                                  line[4] + " " + line.Text(5));
    } else {
        Error("unknown picture statement '" + key + "'");
    }
}

void ContentPack::EndPicture() {
    if (fPicture.empty()) {
        return;
    }
    Picture& picture = fPictures[fPicture];
    picture.fRender.push_back("end");
    if (fPictureIsButton) {
        // The highlighted and pressed states: the same drawing in the state's
        // look, as pictures of their own.
        const int table = fButtons[fPicture];
        std::string fields;
        for (const char* state : {"", ".hi", ".down"}) {
            const std::string name = fPicture + state;
            Picture& drawn = fPictures[name];
            if (*state) {
                drawn.fRender = picture.fRender;
                // "picture <name> ..." names the state's own picture.
                drawn.fRender[0] = "picture " + name + drawn.fRender[0].substr(8 + fPicture.size()) + " " + (state + 1);
                drawn.fID = (fFileNumber << 16) | static_cast<int32_t>(fPictureOrder.size());
                fPictureOrder.push_back(name);
            }
            fields += (fields.empty() ? "" : " ") + LongField(fPictures[name].fID);
        }
        Row(table, fields);
    }
    fPicture.clear();
}

void ContentPack::EndBlock() {
    EndPicture();
    if (fBlock == "project-type" && fKorvad) {
        EndKorvadProjectType();
    } else if (fBlock == "paper") {
        // What the catalog would drop or the project build cannot use.
        for (size_t i = 1; i < fPlacements.size(); ++i) {
            if (fPlacements[i] != fPlacements[0]) {
                Error(RecordName() + ": face layout " + std::to_string(i) + " has " + std::to_string(fPlacements[i]) +
                      " placements, the first " + std::to_string(fPlacements[0]));
            }
        }
        if (fItemPictures != 0 && (fPlacements.size() < 2 || fItemPictures != static_cast<int>(fPlacements.size()))) {
            Error(RecordName() + ": item pictures go with two or more face layouts, one for each");
        }
        if (fPrompts > fCells) {
            Error(RecordName() + ": more prompts than sheet cells");
        }
    } else if (fBlock == "ready-made" && (fRestrictionTables == 0 || fItemTables == 0)) {
        Error(RecordName() + ": a ready-made has a restriction table and an item table at least");
    }
}

void ContentPack::PaperStatement(const Line& line) {
    const std::string& key = line[0];
    if (key == "name") {
        Tag(fRecord, 0, LongField(fTexts.Number(line.Text(1))));
    } else if (key == "id") {
        Tag(fRecord, 1, LongField(Long(line[1])));
    } else if (key == "region") {
        // Korvad's papers have no region.
        const int32_t region = static_cast<int32_t>(Number(line[1], 0, 2));
        if (!fKorvad) {
            Tag(fRecord, 2, LongField(region));
        }
    } else if (key == "serves") {
        // One project type and the paper's name for it: parallel tag 3 and 4
        // rows (Korvad's: an entry of the name, the type as key and value 0).
        Tag(fRecord, 3, LongField(fTexts.Number(line.Text(2))));
        Tag(fRecord, 4, LongField(Long(line[1])));
        if (fKorvad) {
            Tag(fRecord, 5, LongField(0));
        }
    } else if (key == "dpi") {
        Tag(fRecord, PaperTag(5), std::to_string(Number(line[1], 1, 32767)));
    } else if (key == "cell") {
        Tag(fRecord, PaperTag(6), ShortFields(line, 1, 2));
    } else if (key == "paper-size") {
        Tag(fRecord, PaperTag(7), LongField(Long(line[1])));
    } else if (key == "orientation") {
        Tag(fRecord, PaperTag(8), LongField(line[1] == "landscape" ? 2 : line[1] == "portrait" ? 1 : Long(line[1])));
    } else if (key == "cells") {
        const int64_t across = Number(line[1], 1, 32767);
        const int64_t down = Number(line[2], 1, 32767);
        fCells = across * down;
        Tag(fRecord, PaperTag(9), std::to_string(across) + " " + std::to_string(down));
    } else if (key == "gap") {
        Tag(fRecord, PaperTag(10), ShortFields(line, 1, 2));
    } else if (key == "pane-button") {
        // pane-button <button> "<tool tip>": one row of the pane button table
        // per pane: first state (normal) at 0, third (pressed) at 4, second
        // (highlighted) at 8, the tool tip's text number at 24.
        if (fPaneButtons < 0) {
            fPaneButtons = NewTable(RecordName() + ".panes", "panes", kPreviewWidth);
            Tag(fRecord, PaperTag(11), Ref(fPaneButtons));
        }
        const std::string& button = line[1];
        Named(fButtons, button, "button");
        Row(fPaneButtons, LongField(PictureID(button)) + " " + LongField(PictureID(button + ".down")) + " " +
                              LongField(PictureID(button + ".hi")) + " 0 0 0 0 0 0 " +
                              LongField(fTexts.Number(line.Text(2))));
    } else if (key == "fit") {
        Tag(fRecord, PaperTag(12), LongField(Long(line[1])));
    } else if (key == "face") {
        fFace = NewTable(RecordName() + ".face" + std::to_string(fTableNumber++), "face", kFaceWidth);
        Tag(fRecord, PaperTag(13), Ref(fFace));
        fPlacements.push_back(0);
    } else if (key == "item-picture") {
        Tag(fRecord, PaperTag(14), LongField(PictureID(line[1])));
        ++fItemPictures;
    } else if (key == "prompt") {
        Tag(fRecord, PaperTag(15), LongField(line.fQuoted.size() > 1 && line.fQuoted[1] ? fTexts.Number(line.Text(1)) : 0));
        ++fPrompts;
    } else if (key == "place") {
        // place <l> <t> <r> <b> [inner <l> <t> <r> <b>] [turn <deg>] [fit <n>]
        //       [zoom <normal> <zoomed>] [pattern <percent>] [overlay <art>]
        //       sizes <table> <zoomed table>
        if (fFace < 0) {
            Error("a placement belongs to a face");
        }
        const std::string box = ShortFields(line, 1);
        std::string inner = "0 0 0 0";
        int turn = 0;
        int32_t fit = 0;
        int32_t zoom = 0;
        int32_t zoomed = 3;
        int pattern = 100;
        int32_t overlay = -1;
        int sizes = -1;
        int zoomedSizes = -1;
        for (size_t i = 5; i < line.Size();) {
            const std::string& option = line[i];
            if (option == "inner") {
                inner = ShortFields(line, i + 1);
                i += 5;
            } else if (option == "turn") {
                turn = Short(line[i + 1]);
                if (turn % 90 != 0 || turn < 0 || turn > 270) {
                    Error("a placement turns by 0, 90, 180 or 270 degrees");
                }
                i += 2;
            } else if (option == "fit") {
                fit = Long(line[i + 1]);
                i += 2;
            } else if (option == "zoom") {
                zoom = ZoomLevel(line[i + 1]);
                zoomed = ZoomLevel(line[i + 2]);
                i += 3;
            } else if (option == "pattern") {
                pattern = Short(line[i + 1]);
                i += 2;
            } else if (option == "overlay") {
                overlay = BlobID(line[i + 1]);
                i += 2;
            } else if (option == "sizes") {
                sizes = Named(fSizeTables, line[i + 1], "text-size table");
                zoomedSizes = Named(fSizeTables, line[i + 2], "text-size table");
                i += 3;
            } else {
                Error("unknown placement option '" + option + "'");
            }
        }
        if (sizes < 0) {
            Error("a placement names its two text-size tables (sizes <normal> <zoomed>)");
        }
        ++fPlacements.back();
        Row(fFace, box + " " + LongField(overlay) + " " + std::to_string(turn) + " " + LongField(fit) + " " + inner +
                       " " + LongField(zoom) + " " + LongField(zoomed) + " " + std::to_string(pattern) + " " +
                       Ref(sizes) + " " + Ref(zoomedSizes));
    } else {
        Error("unknown paper statement '" + key + "'");
    }
}

// One asset of a pane, as the rows BuildAssetsFromRows reads:
//   art|pattern|border <class> <l> <t> <r> <b> <clip art> [options]
//   photo <class> <l> <t> <r> <b> <cookie index> [options]
//   text <class> <l> <t> <r> <b> "<text>" <style> [zoom <level>] [options]
//   calendar <class> <l> <t> <r> <b> <style|none> [months <offset>] [options]
//   bitmap <class> <l> <t> <r> <b> [options]
// options: layer <n>, flags <names>, turn <deg>, flip-h, flip-v.
void ContentPack::AssetRow(const Line& line) {
    if (fPane < 0) {
        Error("an asset belongs to a pane");
    }
    const std::string& key = line[0];
    const int32_t classKey = Long(line[1]);
    const auto kind = fClassKinds.find(classKey);
    if (kind == fClassKinds.end()) {
        Error("no asset class " + line[1] + " declared before");
    }
    static const std::map<std::string, int32_t> kRowKinds = {
        {"art", 0}, {"text", 1}, {"calendar", 2}, {"photo", 3}, {"pattern", 4}, {"border", 5}, {"bitmap", 6}};
    if (kRowKinds.at(key) != kind->second) {
        Error("class " + line[1] + " is of kind " + std::to_string(kind->second) + "; " + key +
              " rows take classes of kind " + std::to_string(kRowKinds.at(key)));
    }
    const bool blobKind = kind->second == 0 || kind->second == 4 || kind->second == 5;
    const std::string box = ShortFields(line, 2);
    std::vector<std::string> extra;
    size_t i = 6;
    if (blobKind) {
        extra.push_back(LongField(BlobID(line[i++])));
    } else if (key == "photo") {
        extra.push_back(LongField(Long(line[i++])));
    } else if (key == "text") {
        extra.push_back(LongField(fTexts.Number(line.Text(i++))));
        extra.push_back(Ref(Named(fStyles, line[i++], "text style")));
        extra.push_back(LongField(0));
    } else if (key == "calendar") {
        extra.push_back(line[i] == "none" ? "0" : Ref(Named(fStyles, line[i], "text style")));
        ++i;
        extra.push_back(LongField(0));
    }
    int32_t layer = 0;
    int32_t flags = 0;
    int turn = 0;
    int flipH = 0;
    int flipV = 0;
    while (i < line.Size()) {
        const std::string& option = line[i];
        if (option == "layer") {
            layer = Long(line[i + 1]);
            i += 2;
        } else if (option == "flags") {
            flags = Flags(line[i + 1]);
            i += 2;
        } else if (option == "turn") {
            turn = Short(line[i + 1]);
            i += 2;
        } else if (option == "flip-h" || option == "flip-v") {
            (option == "flip-h" ? flipH : flipV) = 1;
            ++i;
        } else if (option == "zoom" && key == "text") {
            extra[2] = LongField(ZoomLevel(line[i + 1]));
            i += 2;
        } else if (option == "months" && key == "calendar") {
            extra[1] = LongField(Long(line[i + 1]));
            i += 2;
        } else {
            Error("unknown asset option '" + option + "'");
        }
    }
    std::vector<std::string> rows = {
        LongField(classKey),  box, LongField(layer), LongField(flags), std::to_string(turn), std::to_string(flipH),
        std::to_string(flipV)};
    rows.insert(rows.end(), extra.begin(), extra.end());
    // Each row is tagged with its place in the asset, which the reader does
    // not look at but which keeps the table readable.
    for (size_t r = 0; r < rows.size(); ++r) {
        Tag(fPane, static_cast<int>(r), rows[r]);
    }
}

void ContentPack::ReadyMadeStatement(const Line& line) {
    const std::string& key = line[0];
    if (key == "thumbnail") {
        Tag(fRecord, 0, LongField(PictureID(line[1])));
    } else if (key == "name") {
        Tag(fRecord, 1, LongField(fTexts.Number(line.Text(1))));
    } else if (key == "blank") {
        if (line[1] != "yes" && line[1] != "no") {
            Error("blank is yes or no");
        }
        Tag(fRecord, 2, line[1] == "yes" ? "1" : "0");
    } else if (key == "serves") {
        for (size_t i = 1; i < line.Size(); ++i) {
            Tag(fRecord, 3, LongField(Long(line[i])));
        }
    } else if (key == "restrictions") {
        fRestrictions =
            NewTable(RecordName() + ".allowed" + std::to_string(fTableNumber++), "restrictions", kRestrictionWidth);
        Tag(fRecord, 4, Ref(fRestrictions));
        ++fRestrictionTables;
    } else if (key == "allow") {
        // allow <class> [limit <n>] [layer <n>] [flags <names>]
        if (fRestrictions < 0) {
            Error("allow belongs to a restriction table");
        }
        int32_t limit = 0;
        int32_t layer = 0;
        int32_t flags = 0;
        for (size_t i = 2; i < line.Size(); i += 2) {
            if (line[i] == "limit") {
                limit = Long(line[i + 1]);
            } else if (line[i] == "layer") {
                layer = Long(line[i + 1]);
            } else if (line[i] == "flags") {
                flags = Flags(line[i + 1]);
            } else {
                Error("unknown restriction option '" + line[i] + "'");
            }
        }
        Row(fRestrictions,
            LongField(Long(line[1])) + " " + LongField(limit) + " " + LongField(layer) + " " + LongField(flags));
    } else if (key == "design-box") {
        Tag(fRecord, 5, ShortFields(line, 1));
    } else if (key == "item") {
        fItem = NewTable(RecordName() + ".item" + std::to_string(fTableNumber++), "items", kItemWidth);
        Tag(fRecord, 6, Ref(fItem));
        ++fItemTables;
        fPane = -1;
    } else if (key == "pane") {
        if (fItem < 0) {
            Error("a pane belongs to an item");
        }
        fPane = NewTable(RecordName() + ".pane" + std::to_string(fPaneCount++), "record", kRecordWidth);
        Row(fItem, Ref(fPane));
    } else if (key == "dpi") {
        Tag(fRecord, 7, std::to_string(Number(line[1], 1, 32767)));
    } else if (key == "art" || key == "pattern" || key == "border" || key == "photo" || key == "text" ||
               key == "calendar" || key == "bitmap") {
        AssetRow(line);
    } else {
        Error("unknown ready-made statement '" + key + "'");
    }
}

void ContentPack::Statement(const Line& line) {
    const std::string& key = line[0];
    const bool block = key == "pack" || key == "picture" || key == "button-picture" || key == "text-sizes" ||
                       key == "text-style" || key == "category" || key == "project-type" || key == "paper" ||
                       key == "asset-class" || key == "ready-made";
    if (!block) {
        if (fBlock == "pack") {
            PackStatement(line);
        } else if (fBlock == "picture") {
            PictureStatement(line);
        } else if (fBlock == "paper") {
            PaperStatement(line);
        } else if (fBlock == "ready-made") {
            ReadyMadeStatement(line);
        } else if (fBlock == "category") {
            static const std::map<std::string, int> kTags = {{"name", 0}, {"value1", 1}, {"button", 2},
                                                             {"id", 3},   {"value4", 4}, {"value5", 5}};
            const auto tag = kTags.find(key);
            if (tag == kTags.end()) {
                Error("unknown category statement '" + key + "'");
            }
            Tag(fRecord, tag->second,
                key == "name"     ? LongField(fTexts.Number(line.Text(1)))
                : key == "button" ? Ref(Named(fButtons, line[1], "button"))
                                  : LongField(Long(line[1])));
        } else if (fBlock == "project-type") {
            static const std::map<std::string, int> kTags = {{"in-category", 0},
                                                             {"id", 1},
                                                             {"name", 2},
                                                             {"extension", 3},
                                                             {"button", 4},
                                                             {"single-item", 5},
                                                             {"output", 6},
                                                             {"default-paper", 7},
                                                             {"default-paper-region1", 8}};
            const auto tag = kTags.find(key);
            if (tag == kTags.end()) {
                Error("unknown project-type statement '" + key + "'");
            }
            if (key == "id") {
                fTypeID = Long(line[1]);
            }
            // Korvad's default papers lie at tags 11 and 12.
            const int number = fKorvad && tag->second >= 7 ? tag->second + 4 : tag->second;
            Tag(fRecord, number,
                key == "name" || key == "extension" ? LongField(fTexts.Number(line.Text(1)))
                : key == "button"                   ? Ref(Named(fButtons, line[1], "button"))
                                                    : LongField(Long(line[1])));
        } else if (fBlock == "asset-class") {
            static const std::map<std::string, int> kTags = {{"kind", 0},      {"key", 1},          {"location", 2},
                                                             {"base-size", 4}, {"hit-by-pixel", 5}, {"placement", 6}};
            const auto tag = kTags.find(key);
            if (tag != kTags.end()) {
                const int32_t value = Long(line[1]);
                Tag(fRecord, tag->second, LongField(value));
                if (key == "kind") {
                    fClassKind = value;
                } else if (key == "key") {
                    if (fClassKind < 0) {
                        Error("a class names its kind before its key");
                    }
                    const auto known = fClassKinds.find(value);
                    if (known != fClassKinds.end() && known->second != fClassKind) {
                        Error("class " + line[1] + " is of kind " + std::to_string(known->second) + " already");
                    }
                    fClassKinds[value] = fClassKind;
                }
            } else if (key == "preview") {
                // preview <picture> "<tool tip>": the row is also the class's
                // tab in the options panel (normal, highlighted and pressed
                // pictures of its off and on states at 0 to 20), which shows
                // the preview picture in every state.
                const int table = NewTable(RecordName() + ".preview", "preview", kPreviewWidth);
                const std::string picture = LongField(PictureID(line[1]));
                std::string pictures = picture;
                for (int state = 1; state < 6; ++state) pictures += " " + picture;
                Row(table, pictures + " " + LongField(fTexts.Number(line.Text(2))));
                Tag(fRecord, 3, Ref(table));
            } else if (key == "blob" || key == "bitmap") {
                // blob <key> <clip art>; bitmap <picture> "<name>": one row of
                // the class's blob or bitmap table. A blob key that is a name
                // is a picture's id (a photo class's shape thumbnails).
                const bool blob = key == "blob";
                if (fClassTable < 0) {
                    fClassTable = NewTable(RecordName() + (blob ? ".blobs" : ".bitmaps"), blob ? "blobs" : "bitmaps",
                                           blob ? kBlobRowWidth : kBitmapRowWidth);
                    Tag(fRecord, blob ? 7 : 8, Ref(fClassTable));
                }
                const bool named = !line[1].empty() && std::isalpha(static_cast<unsigned char>(line[1][0]));
                Row(fClassTable, blob ? LongField(named ? PictureID(line[1]) : Long(line[1])) + " " +
                                            LongField(BlobID(line[2]))
                                      : LongField(PictureID(line[1])) + " " + TextField(line.Text(2)));
            } else {
                Error("unknown asset-class statement '" + key + "'");
            }
        } else if (fBlock.empty()) {
            Error("'" + key + "' outside a block");
        } else {
            Error("unknown " + fBlock + " statement '" + key + "'");
        }
        return;
    }

    EndBlock();
    fBlock = key;
    fFace = fRestrictions = fItem = fPane = fClassTable = fPaneButtons = -1;
    fClassKind = -1;
    fTableNumber = 0;
    fPlacements.clear();
    fItemPictures = fPrompts = fRestrictionTables = fItemTables = 0;
    fCells = 1;
    fTypeID = INT32_MIN;
    if (key == "pack") {
        return;
    }
    if (fFileNumber < 0) {
        Error("the pack's file number comes first");
    }
    if (key == "picture" || key == "button-picture") {
        // picture|button-picture <name> <width> <height> <background> [<frame>]
        const std::string& name = line[1];
        if (fPictures.count(name) != 0) {
            Error("picture '" + name + "' is declared twice");
        }
        fPicture = name;
        fPictureIsButton = key == "button-picture";
        fBlock = "picture";
        Picture& picture = fPictures[name];
        picture.fID = (fFileNumber << 16) | static_cast<int32_t>(fPictureOrder.size());
        fPictureOrder.push_back(name);
        picture.fRender.push_back("picture " + name + " " + std::to_string(Number(line[2], 1, 2000)) + " " +
                                  std::to_string(Number(line[3], 1, 2000)) + " " + line[4] + " " +
                                  (line.Size() > 5 ? line[5] : "plain"));
        if (fPictureIsButton) {
            fButtons[name] = NewTable("button." + name, "buttons", kButtonWidth);
        }
    } else if (key == "text-sizes") {
        // text-sizes <name> <eight sizes>
        std::string fields;
        for (size_t i = 2; i < 10; ++i) {
            fields += (i > 2 ? " " : "") + std::to_string(Number(line[i], 0, 32767));
        }
        if (line.Size() != 10) {
            Error("a text-size table has eight sizes");
        }
        if (fSizeTables.count(line[1]) != 0) {
            Error("text-size table '" + line[1] + "' is declared twice");
        }
        fSizeTables[line[1]] = NewTable("sizes." + line[1], "sizes", kSizesWidth);
        Row(fSizeTables[line[1]], fields);
    } else if (key == "text-style") {
        // text-style <name> "<face>" <size> <colour index> <justify> [bold] [italic] [underline]
        int bold = 0;
        int italic = 0;
        int underline = 0;
        for (size_t i = 6; i < line.Size(); ++i) {
            if (line[i] == "bold") {
                bold = 1;
            } else if (line[i] == "italic") {
                italic = 1;
            } else if (line[i] == "underline") {
                underline = 1;
            } else {
                Error("unknown style '" + line[i] + "'");
            }
        }
        const std::string& justify = line[5];
        const int justification = justify == "left" ? 0 : justify == "centre" ? 1 : justify == "right" ? 2 : -1;
        if (justification < 0) {
            Error("justification is left, centre or right");
        }
        if (fStyles.count(line[1]) != 0) {
            Error("text style '" + line[1] + "' is declared twice");
        }
        fStyles[line[1]] = NewTable("style." + line[1], "style", kStyleWidth);
        Row(fStyles[line[1]], TextField(line.Text(2)) + " " + LongField(Number(line[3], 0, 32767)) +
                                  " byte:" + std::to_string(bold) + " byte:0 byte:" + std::to_string(italic) +
                                  " byte:0 byte:" + std::to_string(underline) + " byte:0 " + LongField(justification) +
                                  " " + LongField(Long(line[4])));
    } else {
        static const std::map<std::string, std::pair<const char*, int>> kKinds = {
            {"category", {"category", kCategoryKind}},
            {"project-type", {"type", kProjectTypeKind}},
            {"paper", {"paper", kPaperKind}},
            {"asset-class", {"class", kAssetClassKind}},
            {"ready-made", {"design", kReadyMadeKind}}};
        const auto kind = kKinds.at(key);
        const std::string label = line.Size() > 1 ? line[1] : std::to_string(fTables.size());
        fRecord = NewTable(std::string(kind.first) + "." + label, "record", kRecordWidth);
        Index(kind.second, fRecord);
        fBlock = key;
        fPaneCount = 0;
    }
}

void ContentPack::Read() {
    std::ifstream in(fSourcePath);
    if (!in) {
        Error(fSourcePath.string() + " cannot be read");
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        try {
            const Line line = Tokenise(text);
            if (line.Size() > 0) {
                Statement(line);
            }
        } catch (const SourceError& error) {
            Error(fSourcePath.string() + ":" + std::to_string(number) + ": " + error.fMessage);
        }
    }
    try {
        EndBlock();
    } catch (const SourceError& error) {
        Error(fSourcePath.string() + ": at the end: " + error.fMessage);
    }
    if (fFileNumber < 0 || fStrings.empty() || fPictureFile.empty()) {
        Error(fSourcePath.string() + ": the pack names its file number, string file and picture file");
    }
    if (fTables.size() > 32767) {
        Error(fSourcePath.string() + ": more entries than a relative reference reaches");
    }
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
        Error(path.string() + " cannot be written");
    }
}

void ContentPack::Write() const {
    fs::create_directories(fOutput / "tables");
    fs::create_directories(fOutput / "art");
    const std::string pack = fSourcePath.stem().string();

    std::string manifest = "# Written by content-pack from " + fSourcePath.filename().string() + ".\nfile-number " +
                           std::to_string(fFileNumber) + "\n";
    for (size_t i = 0; i < fTables.size(); ++i) {
        const Table& table = fTables[i];
        const std::string file = "tables/" + std::to_string(i) + ".table";
        std::string rows = "format " + table.fFormat + " " + std::to_string(table.fWidth) + "\n";
        for (const std::string& row : table.fRows) {
            rows += "row " + row + "\n";
        }
        WriteFile(fOutput / file, rows);
        manifest += "table " + table.fName + " " + file + "\n";
    }
    WriteFile(fOutput / (pack + ".manifest"), manifest);

    std::string strings = "// The texts of the content pack " + fPackName + ", written by content-pack.\n";
    for (size_t i = 0; i < fTexts.fTexts.size(); ++i) {
        strings += std::to_string(i + 1) + ", \"";
        for (const char c : fTexts.fTexts[i]) {
            strings += c == '"' ? std::string("\\\"") : std::string(1, c);
        }
        strings += "\"\n";
    }
    // The record names the file with its ".txt"; the engine's text table
    // takes the name without it.
    WriteFile(fOutput / fs::path(fStrings).replace_extension(".txt"), strings);

    std::string pictures = "# Written by content-pack: the pictures of " + fPictureFile + ".\nfile-number " +
                           std::to_string(fFileNumber) + "\n";
    std::string render;
    for (const std::string& name : fPictureOrder) {
        const Picture& picture = fPictures.at(name);
        pictures += "picture " + name + " art/" + name + ".ppm mask=art/" + name + ".mask.pgm packed mode=3\n";
        for (const std::string& line : picture.fRender) {
            render += line + "\n";
        }
    }
    WriteFile(fOutput / "pictures.manifest", pictures);
    WriteFile(fOutput / "render.list", render);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc != 4 && argc != 5) {
        std::fputs("usage: content-pack <source> <output folder> <art folder> [<Korvad fit file>]\n", stderr);
        return 2;
    }
    try {
        ContentPack pack(argv[1], argv[2], argv[3]);
        if (argc == 5) {
            pack.UseKorvadForms(argv[4]);
        }
        pack.Read();
        pack.Write();
    } catch (const SourceError& error) {
        std::fprintf(stderr, "content-pack: %s\n", error.fMessage.c_str());
        return 1;
    } catch (const fs::filesystem_error& error) {
        std::fprintf(stderr, "content-pack: %s\n", error.what());
        return 1;
    }
    return 0;
}
