#include "platform/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

namespace {

enum class ByteKind : uint8_t { kSingle, kLead, kUndefined };

// What the platform knows about one code page: its converter name and the
// kind of every byte when it stands at the start of a character.
struct PageTable {
    int fCodePage = 0;
    std::string fIconvName; // empty: no converter, bytes above 0x7F are replaced
    ByteKind fKinds[256] = {};
    bool fHasLeadBytes = false;
};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The tables live until the process ends (never destroyed, so that text
// helpers still work during static destruction); the active page points into
// them.
struct Registry {
    std::mutex fLock;
    std::vector<std::unique_ptr<PageTable>> fTables;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<const PageTable*> gActive{nullptr};

void ResetState(iconv_t cd) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

// Writes what the converter holds back: the Vietnamese page keeps a letter
// until it knows whether a combining mark follows.
size_t Flush(iconv_t cd, char** outPtr, size_t* outLeft) {
    return iconv(cd, nullptr, nullptr, outPtr, outLeft);
}

// Derives the byte kinds through the converter: a byte alone that the
// converter reports as an incomplete sequence starts a double-byte character;
// one it refuses is not defined by the page. Returns false when the page does
// not keep ASCII as it is (such pages, like the EBCDIC ones, cannot carry this
// system's text).
bool DeriveKinds(iconv_t toUtf8, PageTable& table) {
    for (int b = 0; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[16];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        ResetState(toUtf8);
        size_t result = iconv(toUtf8, &inPtr, &inLeft, &outPtr, &outLeft);
        if (result != static_cast<size_t>(-1))
            result = Flush(toUtf8, &outPtr, &outLeft);
        if (result != static_cast<size_t>(-1)) {
            table.fKinds[b] = ByteKind::kSingle;
            if (b < 0x80 && (outPtr - out != 1 || out[0] != in[0]))
                return false;
        } else if (errno == EINVAL) {
            table.fKinds[b] = ByteKind::kLead;
            table.fHasLeadBytes = true;
        } else {
            table.fKinds[b] = ByteKind::kUndefined;
        }
        if (b < 0x80 && table.fKinds[b] != ByteKind::kSingle)
            return false;
    }
    return true;
}

// Builds the table of a page the converter library knows under one of the
// usual names; null when none works in both directions.
std::unique_ptr<PageTable> BuildTable(int codePage) {
    if (codePage <= 0)
        return nullptr;
    const std::string candidates[] = {"CP" + std::to_string(codePage),
                                      "WINDOWS-" + std::to_string(codePage)};
    for (const std::string& name : candidates) {
        iconv_t toUtf8 = iconv_open("UTF-8", name.c_str());
        if (toUtf8 == kNoConverter)
            continue;
        iconv_t fromUtf8 = iconv_open(name.c_str(), "UTF-8");
        if (fromUtf8 == kNoConverter) {
            iconv_close(toUtf8);
            continue;
        }
        auto table = std::make_unique<PageTable>();
        table->fCodePage = codePage;
        table->fIconvName = name;
        const bool usable = DeriveKinds(toUtf8, *table);
        iconv_close(toUtf8);
        iconv_close(fromUtf8);
        if (usable)
            return table;
    }
    return nullptr;
}

// The last resort when not even the western page has a converter: ASCII as it
// is, every other byte a single unconvertible character.
std::unique_ptr<PageTable> BuildAsciiTable() {
    auto table = std::make_unique<PageTable>();
    table->fCodePage = kCodePageWestern;
    for (int b = 0x80; b < 256; ++b)
        table->fKinds[b] = ByteKind::kUndefined;
    return table;
}

const PageTable* FindOrBuildLocked(Registry& registry, int codePage) {
    for (const auto& table : registry.fTables) {
        if (table->fCodePage == codePage)
            return table.get();
    }
    std::unique_ptr<PageTable> table = BuildTable(codePage);
    if (!table)
        return nullptr;
    registry.fTables.push_back(std::move(table));
    return registry.fTables.back().get();
}

// The pages of the languages whose text is not written in the western page,
// by the language code of a locale name.
struct LanguagePage {
    std::string_view fLanguage;
    int fCodePage;
};

constexpr LanguagePage kLanguagePages[] = {
    {"ja", 932}, {"zh", 936}, {"ko", 949},
    // Central European
    {"cs", 1250}, {"hr", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"sk", 1250}, {"sl", 1250},
    {"sq", 1250}, {"bs", 1250}, {"tk", 1250},
    // Cyrillic
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251},
    {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"tg", 1251}, {"ba", 1251},
    {"el", 1253},
    // Turkish, and the Turkic languages written in its Latin letters
    {"tr", 1254}, {"az", 1254}, {"uz", 1254},
    {"he", 1255}, {"iw", 1255},
    // Arabic script
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"ug", 1256}, {"ckb", 1256},
    // Baltic
    {"lt", 1257}, {"lv", 1257}, {"et", 1257},
    {"vi", 1258}, {"th", 874},
};

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The page named by a setting: PC_CODEPAGE, or 0 when the variable is absent
// or not a page number.
int CodePageFromSetting() {
    const char* value = std::getenv("PC_CODEPAGE");
    if (value == nullptr || *value == '\0')
        return 0;
    char* end = nullptr;
    const long page = std::strtol(value, &end, 10);
    if (*end != '\0' || page <= 0 || page > 65535)
        return 0;
    return static_cast<int>(page);
}

const PageTable* Active() {
    const PageTable* active = gActive.load(std::memory_order_acquire);
    if (active != nullptr)
        return active;

    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    active = gActive.load(std::memory_order_acquire);
    if (active != nullptr)
        return active;
    // The setting first, then the user's locale; a page without a converter
    // falls through to the next.
    if (const int page = CodePageFromSetting(); page != 0)
        active = FindOrBuildLocked(registry, page);
    if (active == nullptr)
        active = FindOrBuildLocked(registry, CodePageOfLocale(CharacterLocaleName()));
    if (active == nullptr)
        active = FindOrBuildLocked(registry, kCodePageWestern);
    if (active == nullptr) {
        registry.fTables.push_back(BuildAsciiTable());
        active = registry.fTables.back().get();
    }
    gActive.store(active, std::memory_order_release);
    return active;
}

size_t NextIn(const PageTable& table, std::string_view text, size_t offset) {
    if (offset >= text.size())
        return text.size();
    const auto byte = static_cast<uint8_t>(text[offset]);
    if (table.fKinds[byte] == ByteKind::kLead && offset + 1 < text.size() && text[offset + 1] != '\0')
        return offset + 2;
    return offset + 1;
}

// Each thread keeps the two converters of the page it used last: a converter
// carries state and must not be shared between threads, and opening one per
// call would cost more than most conversions.
struct Converters {
    int fCodePage = 0;
    iconv_t fToUtf8 = kNoConverter;
    iconv_t fFromUtf8 = kNoConverter;

    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters() { Close(); }

    void Close() {
        if (fToUtf8 != kNoConverter)
            iconv_close(fToUtf8);
        if (fFromUtf8 != kNoConverter)
            iconv_close(fFromUtf8);
        fToUtf8 = kNoConverter;
        fFromUtf8 = kNoConverter;
        fCodePage = 0;
    }

    void Select(const PageTable& table) {
        if (fCodePage == table.fCodePage)
            return;
        Close();
        fCodePage = table.fCodePage;
        if (table.fIconvName.empty())
            return;
        fToUtf8 = iconv_open("UTF-8", table.fIconvName.c_str());
        fFromUtf8 = iconv_open(table.fIconvName.c_str(), "UTF-8");
    }
};

Converters& ConvertersFor(const PageTable& table) {
    thread_local Converters converters;
    converters.Select(table);
    return converters;
}

// Decodes one UTF-8 character at the start of text. Returns its length and
// code point, or 0 when the bytes are not a valid, complete character.
size_t DecodeUtf8(std::string_view text, uint32_t& codePoint) {
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Runs the converter over the whole input. Where it stops at input it cannot
// convert, onBad appends a replacement and returns how many input bytes to
// step over (at least one), so every input ends in finite steps.
template <class OnBad>
void Convert(iconv_t cd, std::string_view in, std::string& out, OnBad onBad) {
    ResetState(cd);
    size_t pos = 0;
    char buffer[1024];
    const auto flush = [&] {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        Flush(cd, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
    };
    while (pos < in.size()) {
        char* inPtr = const_cast<char*>(in.data() + pos);
        size_t inLeft = in.size() - pos;
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        pos = in.size() - inLeft;
        if (result != static_cast<size_t>(-1))
            break;
        if (error == E2BIG)
            continue;
        flush();
        pos += onBad(pos, out);
        ResetState(cd);
    }
    flush();
}

} // namespace

int ActiveCodePage() {
    return Active()->fCodePage;
}

int CodePageOfLocale(std::string_view localeName) {
    // language[_territory][.codeset][@modifier]
    const size_t modifierAt = localeName.find('@');
    const std::string modifier =
        modifierAt == std::string_view::npos ? std::string() : Lower(localeName.substr(modifierAt + 1));
    const std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    const size_t territoryAt = name.find('_');
    const std::string language = Lower(name.substr(0, territoryAt));
    const std::string territory =
        territoryAt == std::string_view::npos ? std::string() : Lower(name.substr(territoryAt + 1));

    if (language == "zh" && (territory == "tw" || territory == "hk" || territory == "mo"))
        return 950;
    // Serbian is written in Cyrillic unless the locale says Latin; Uzbek in
    // Latin unless it says Cyrillic.
    if (language == "sr" && modifier == "latin")
        return 1250;
    if (language == "uz" && modifier == "cyrillic")
        return 1251;
    for (const LanguagePage& entry : kLanguagePages) {
        if (entry.fLanguage == language)
            return entry.fCodePage;
    }
    return kCodePageWestern;
}

std::string CharacterLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

bool SetActiveCodePage(int codePage) {
    Active(); // the first use reads the environment; a later call overrides it
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    const PageTable* table = FindOrBuildLocked(registry, codePage);
    if (table == nullptr)
        return false;
    gActive.store(table, std::memory_order_release);
    return true;
}

bool IsLeadByte(uint8_t byte) {
    return Active()->fKinds[byte] == ByteKind::kLead;
}

size_t CharNext(std::string_view text, size_t offset) {
    return NextIn(*Active(), text, offset);
}

size_t CharPrev(std::string_view text, size_t offset) {
    if (offset > text.size())
        offset = text.size();
    if (offset == 0)
        return 0;
    const PageTable& table = *Active();
    if (!table.fHasLeadBytes)
        return offset - 1;
    // A trail byte can look like a lead byte, so the character boundaries
    // are only known when scanning from the start.
    const std::string_view head = text.substr(0, offset);
    size_t position = 0;
    for (;;) {
        const size_t next = NextIn(table, head, position);
        if (next >= offset)
            return position;
        position = next;
    }
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string ToUtf8(std::string_view text, size_t* unconvertible) {
    const PageTable& table = *Active();
    size_t bad = 0;
    std::string out;
    out.reserve(text.size() + text.size() / 2);

    auto replace = [&](size_t pos, std::string& result) -> size_t {
        const auto byte = static_cast<uint8_t>(text[pos]);
        ++bad;
        if (byte >= 0x80 && byte <= 0x9F && table.fKinds[byte] == ByteKind::kUndefined)
            AppendUtf8(result, byte);
        else
            AppendUtf8(result, 0xFFFD);
        return 1;
    };

    Converters& converters = ConvertersFor(table);
    if (converters.fToUtf8 == kNoConverter) {
        for (size_t pos = 0; pos < text.size(); ++pos) {
            if (static_cast<uint8_t>(text[pos]) < 0x80)
                out += text[pos];
            else
                replace(pos, out);
        }
    } else {
        Convert(converters.fToUtf8, text, out, replace);
    }
    if (unconvertible != nullptr)
        *unconvertible = bad;
    return out;
}

std::string FromUtf8(std::string_view utf8, size_t* unconvertible) {
    const PageTable& table = *Active();
    size_t bad = 0;
    std::string out;
    out.reserve(utf8.size());

    auto replace = [&](size_t pos, std::string& result) -> size_t {
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(utf8.substr(pos), codePoint);
        if (length == 0) {
            ++bad;
            result += '?';
            return 1;
        }
        // The control characters that stand for the gaps of a single-byte
        // page go back to their bytes.
        if (codePoint >= 0x80 && codePoint <= 0x9F && table.fKinds[codePoint] == ByteKind::kUndefined) {
            result += static_cast<char>(codePoint);
        } else {
            ++bad;
            result += '?';
        }
        return length;
    };

    Converters& converters = ConvertersFor(table);
    if (converters.fFromUtf8 == kNoConverter) {
        for (size_t pos = 0; pos < utf8.size();) {
            if (static_cast<uint8_t>(utf8[pos]) < 0x80)
                out += utf8[pos++];
            else
                pos += replace(pos, out);
        }
    } else {
        Convert(converters.fFromUtf8, utf8, out, replace);
    }
    if (unconvertible != nullptr)
        *unconvertible = bad;
    return out;
}

} // namespace plat
