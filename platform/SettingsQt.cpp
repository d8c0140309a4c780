/*
 * Keeps the settings store in text files and serves typed reads and writes on it through
 * SettingsKey. A change runs through Modify, which takes the locks, parses the file into a Store,
 * lets a callback edit it and writes it back if the callback asks for that. A read goes through
 * Get, which parses a fresh Store without a lock and picks one value out of it. No parsed data is
 * kept between calls, so a key object holds just its root and path and sees what other processes
 * have written.
 */
#include "platform/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <mutex>

// The file, one per root, is text of our own so that a person can read it:
//
//   PaperCraft settings 1
//   [Software\Maker\Program\1.0]
//   "paper"=dword:00000001
//   "Photo Directory"=sz:"/home/me/Photos/"
//   "blob"=hex:00ff10
//
// A section line names a key by its components joined with backslashes; the
// value lines below it belong to that key. In names and texts every byte
// outside 0x20..0x7E, and '%' and '"', is written as '%' and two hexadecimal
// digits, so every value reads back exactly. Lines that do not parse are
// skipped; a file whose first line is not the header is refused (never
// overwritten), so a foreign file is not destroyed by a write.

namespace plat {
namespace {

// ReadStore compares the whole first line with this text and WriteStore puts it out, so changing
// it makes the program refuse the files it wrote before.
constexpr char kHeader[] = "PaperCraft settings 1";
constexpr size_t kMaxComponent = 255;
// A change that cannot get the file lock within 20 seconds gives up with kFailed. The waiting
// thread holds gWriteMutex meanwhile, so other writers of this process wait behind it.
constexpr int kLockTimeoutMs = 20000;

// The bytes are raw and unescaped for all three types; the type decides how the file shows them
// and which getter accepts them.
struct Value {
    std::string name;
    SettingType type;
    std::string bytes; // a number is its 4 bytes, little-endian
};

// The tree is flat here: a key carries its full joined path, which is compared as one string.
struct Key {
    std::string path;
    std::vector<Value> values;
};

struct Store {
    std::vector<Key> keys;
};

// Threads of one process take this before the file lock, so that one
// process's writers queue up here rather than on the lock file.
std::mutex gWriteMutex;

// Folds A to Z alone, whatever the locale. Bytes above 0x7F compare exactly, so accented letters
// that differ in case stay distinct.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// The folder that holds "settings/": $PC_CONFIG_HOME as it stands, else our
// folder in the user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
// The text is the file system's own (UTF-8), not the system code page.
std::string ConfigFolder() {
    const char* own = std::getenv("PC_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (own && *own)
        return own;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return (base + QStringLiteral("/papercraft")).toStdString();
}

const char kHex[] = "0123456789abcdef";

// Gives -1 for a byte that is no hexadecimal digit. Upper case is accepted although kHex writes
// lower case, so a file edited by hand still reads.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns the text 50% followed by a line feed into 50%25%0a. Since line feeds are escaped a value
// stays on one line, and since quotes are escaped ParseValue can take the next bare quote as the
// end.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        // Where char is signed, a byte such as 0xE9 would be negative, and the shift below would
        // index kHex out of range.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E || c == '%' || c == '"') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text. For a%4 the sign is at 1, and 1 + 2 reaches the
        // size 3, so the text is refused.
        if (i + 2 >= text.size())
            return false;
        int hi = HexDigit(text[i + 1]);
        int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Empty text succeeds and gives an empty block. On failure out may hold the bytes decoded so far,
// so callers must look at the result first.
bool ParseHexBytes(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]);
        int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Parses one value line ("name"=type:data); false when it is not one.
bool ParseValue(std::string_view line, Value& value) {
    if (line.size() < 2 || line[0] != '"')
        return false;
    // A quote inside a name is stored as %22, so the first bare quote after the opening one ends
    // the name. An empty name is accepted.
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=')
        return false;
    if (!Unescape(line.substr(1, close - 1), value.name))
        return false;
    std::string_view data = line.substr(close + 2);
    if (data.starts_with("sz:\"")) {
        data.remove_prefix(4);
        // With the prefix gone, an empty string still leaves its closing quote here; nothing left
        // at all means that quote is missing.
        if (data.empty() || data.back() != '"')
            return false;
        data.remove_suffix(1);
        if (data.find('"') != std::string_view::npos)
            return false;
        value.type = SettingType::kString;
        return Unescape(data, value.bytes);
    }
    if (data.starts_with("dword:")) {
        data.remove_prefix(6);
        std::string be;
        // Exactly eight digits are needed, so a number that was read has 4 bytes. The text has the
        // high byte first: 00000201 parses to 00 00 02 01 and is reversed to 01 02 00 00.
        if (data.size() != 8 || !ParseHexBytes(data, be))
            return false;
        value.type = SettingType::kNumber;
        value.bytes.assign(be.rbegin(), be.rend());
        return true;
    }
    if (data.starts_with("hex:")) {
        value.type = SettingType::kBinary;
        return ParseHexBytes(data.substr(4), value.bytes);
    }
    return false;
}

enum class ReadStatus { kOk, kFailed };

// Reads the whole store; a missing file is an empty store.
ReadStatus ReadStore(const QString& fileName, Store& store) {
    store.keys.clear();
    QFile file(fileName);
    if (!file.exists())
        return ReadStatus::kOk;
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::kFailed;
    QByteArray all = file.readAll();
    // A partly read file must not pass as the store, or Modify would write it back without the
    // values that were missed.
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::kFailed;
    std::string_view rest(all.constData(), static_cast<size_t>(all.size()));

    bool first = true;
    Key* current = nullptr;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its line feed; find then gives npos and the rest is used up,
        // which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (first) {
            // The check sits inside the loop, so a file of zero bytes has no first line to fail it
            // and reads as an empty store.
            if (line != kHeader)
                return ReadStatus::kFailed;
            first = false;
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string path;
            // Cleared before the path is decoded: if that fails, the value lines below are skipped
            // instead of landing in the previous key. Only the outer brackets are cut off, so a
            // path may itself contain a bracket.
            current = nullptr;
            if (!Unescape(line.substr(1, line.size() - 2), path))
                continue;
            // A path that appears twice, even in another case, continues the key already read, so
            // keys stay unique in the store.
            for (Key& key : store.keys)
                if (EqualFold(key.path, path))
                    current = &key;
            if (!current) {
                store.keys.push_back({std::move(path), {}});
                // Taken again after push_back, which may move the keys and leave older pointers
                // dangling.
                current = &store.keys.back();
            }
            continue;
        }
        Value value;
        if (!current || !ParseValue(line, value))
            continue;
        bool replaced = false;
        // When a name is repeated within a key, the later line wins, along with its spelling of
        // the name.
        for (Value& v : current->values)
            if (EqualFold(v.name, value.name)) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            current->values.push_back(std::move(value));
    }
    return ReadStatus::kOk;
}

// Writes the whole store anew, from parsed data alone, so lines that ReadStore skipped are not in
// the new file.
bool WriteStore(const QString& fileName, const Store& store) {
    std::string text = kHeader;
    text += '\n';
    for (const Key& key : store.keys) {
        text += '[';
        AppendEscaped(text, key.path);
        text += "]\n";
        for (const Value& v : key.values) {
            text += '"';
            AppendEscaped(text, v.name);
            text += "\"=";
            switch (v.type) {
            case SettingType::kString:
                text += "sz:\"";
                AppendEscaped(text, v.bytes);
                text += '"';
                break;
            case SettingType::kNumber:
                text += "dword:";
                // Runs from the last byte to the first, because the bytes are little-endian and
                // the text has the high digit first: 01 02 00 00 becomes 00000201.
                for (size_t i = v.bytes.size(); i-- > 0;) {
                    auto c = static_cast<unsigned char>(v.bytes[i]);
                    text += kHex[c >> 4];
                    text += kHex[c & 15];
                }
                break;
            case SettingType::kBinary:
                text += "hex:";
                for (char ch : v.bytes) {
                    auto c = static_cast<unsigned char>(ch);
                    text += kHex[c >> 4];
                    text += kHex[c & 15];
                }
                break;
            }
            text += '\n';
        }
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure before
    // that leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The pointer holds only until store.keys grows or is destroyed.
Key* FindKey(Store& store, std::string_view path) {
    for (Key& key : store.keys)
        if (EqualFold(key.path, path))
            return &key;
    return nullptr;
}

// Runs change on the store under the process's mutex and the file lock, and
// writes the store back when change asks for it.
template <typename Change>
SettingsResult Modify(SettingsRoot root, Change change) {
    std::string fileName = SettingsFileOf(root);
    if (fileName.empty())
        return SettingsResult::kFailed;
    QString qName = QString::fromUtf8(fileName.c_str());
    // Taken before the file lock and released after it, since locals are destroyed in reverse
    // order.
    std::lock_guard<std::mutex> guard(gWriteMutex);
    // The folder must exist before the lock is tried, because the lock file lies next to the
    // settings file.
    if (!QDir().mkpath(QFileInfo(qName).absolutePath()))
        return SettingsResult::kFailed;
    QLockFile lock(qName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        return SettingsResult::kFailed;
    Store store;
    // Read after the lock is held, so the change builds on the last file written. A refused or
    // unreadable file ends here, before anything could overwrite it.
    if (ReadStore(qName, store) != ReadStatus::kOk)
        return SettingsResult::kFailed;
    bool write = false;
    SettingsResult result = change(store, write);
    // A change that leaves write false, such as deleting a missing value, does not touch the file.
    // A failed write replaces the callback's own result.
    if (write && !WriteStore(qName, store))
        return SettingsResult::kFailed;
    return result;
}

// Barring the backslash keeps joined paths unambiguous: no single component can look like two.
bool ValidComponent(const std::string& component) {
    if (component.empty() || component.size() > kMaxComponent)
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would count as below 0x20 and be
    // refused.
    for (char ch : component)
        if (ch == '\\' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return false;
    return true;
}

} // namespace

std::string SettingsFileOf(SettingsRoot root) {
    std::string folder = ConfigFolder();
    if (folder.empty())
        return {};
    return folder + (root == SettingsRoot::kMachine ? "/settings/machine.reg" : "/settings/user.reg");
}

bool SettingsKey::Create(SettingsRoot root, const std::vector<std::string>& path) {
    // Closed first, so a failure on any path below leaves the key closed even if it was open
    // before.
    fOpen = false;
    if (path.empty())
        return false;
    std::string joined;
    for (const std::string& component : path) {
        if (!ValidComponent(component))
            return false;
        // Components are known not to be empty here, so an empty joined text means this is the
        // first one and needs no separator.
        if (!joined.empty())
            joined += '\\';
        joined += component;
    }
    // A key that exists is not written again, yet the locks and the folder are still needed, so
    // opening can fail even then.
    SettingsResult result = Modify(root, [&](Store& store, bool& write) {
        if (!FindKey(store, joined)) {
            store.keys.push_back({joined, {}});
            write = true;
        }
        return SettingsResult::kOk;
    });
    if (result != SettingsResult::kOk)
        return false;
    fRoot = root;
    fPath = std::move(joined);
    fOpen = true;
    return true;
}

// Fills bytes only on kOk, so the typed getters can leave the caller's output alone on any other
// result.
SettingsResult SettingsKey::Get(std::string_view name, SettingType type, std::string& bytes) const {
    if (!fOpen)
        return SettingsResult::kFailed;
    std::string fileName = SettingsFileOf(fRoot);
    if (fileName.empty())
        return SettingsResult::kFailed;
    // No lock: a writer replaces the file in one rename, so this sees either
    // the old or the new file whole.
    Store store;
    if (ReadStore(QString::fromUtf8(fileName.c_str()), store) != ReadStatus::kOk)
        return SettingsResult::kFailed;
    Key* key = FindKey(store, fPath);
    if (!key)
        return SettingsResult::kNotFound;
    for (Value& v : key->values) {
        if (!EqualFold(v.name, name))
            continue;
        // Names are unique within a key whatever the type, so the search can stop at a value of
        // another type.
        if (v.type != type)
            return SettingsResult::kWrongType;
        bytes = std::move(v.bytes);
        return SettingsResult::kOk;
    }
    return SettingsResult::kNotFound;
}

SettingsResult SettingsKey::Set(std::string_view name, SettingType type, std::string_view bytes) {
    if (!fOpen)
        return SettingsResult::kFailed;
    return Modify(fRoot, [&](Store& store, bool& write) {
        Key* key = FindKey(store, fPath);
        if (!key) {
            // Another program removed the key from the file: put it back.
            store.keys.push_back({fPath, {}});
            key = &store.keys.back();
        }
        write = true;
        // Replacing changes type and bytes but not the name, which keeps the case it was first
        // written with.
        for (Value& v : key->values)
            if (EqualFold(v.name, name)) {
                v.type = type;
                v.bytes.assign(bytes);
                return SettingsResult::kOk;
            }
        key->values.push_back({std::string(name), type, std::string(bytes)});
        return SettingsResult::kOk;
    });
}

SettingsResult SettingsKey::GetString(std::string_view name, std::string& out) const {
    std::string bytes;
    SettingsResult result = Get(name, SettingType::kString, bytes);
    if (result == SettingsResult::kOk)
        out = std::move(bytes);
    return result;
}

SettingsResult SettingsKey::GetNumber(std::string_view name, uint32_t& out) const {
    std::string bytes;
    SettingsResult result = Get(name, SettingType::kNumber, bytes);
    if (result != SettingsResult::kOk)
        return result;
    if (bytes.size() != 4)
        return SettingsResult::kFailed;
    out = 0;
    // Builds the number from the high byte down: 01 02 00 00 gives 0, 0, 2 and then 0x0201, which
    // is 513. SetNumber lays the bytes out in the matching order.
    for (size_t i = 4; i-- > 0;)
        out = (out << 8) | static_cast<unsigned char>(bytes[i]);
    return SettingsResult::kOk;
}

SettingsResult SettingsKey::GetBinary(std::string_view name, std::vector<uint8_t>& out) const {
    std::string bytes;
    SettingsResult result = Get(name, SettingType::kBinary, bytes);
    if (result == SettingsResult::kOk)
        out.assign(bytes.begin(), bytes.end());
    return result;
}

SettingsResult SettingsKey::SetString(std::string_view name, std::string_view text) {
    return Set(name, SettingType::kString, text);
}

SettingsResult SettingsKey::SetNumber(std::string_view name, uint32_t value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return Set(name, SettingType::kNumber, std::string_view(bytes, 4));
}

SettingsResult SettingsKey::SetBinary(std::string_view name, const void* data, size_t size) {
    // A null pointer is accepted with size 0 and stores an empty block.
    if (size > 0 && !data)
        return SettingsResult::kFailed;
    return Set(name, SettingType::kBinary, std::string_view(static_cast<const char*>(data), size));
}

SettingsResult SettingsKey::DeleteValue(std::string_view name) {
    if (!fOpen)
        return SettingsResult::kFailed;
    // Unlike Set, this does not put a missing key back. A key whose last value is erased stays in
    // the file as an empty section.
    return Modify(fRoot, [&](Store& store, bool& write) {
        Key* key = FindKey(store, fPath);
        if (!key)
            return SettingsResult::kNotFound;
        for (size_t i = 0; i < key->values.size(); ++i)
            if (EqualFold(key->values[i].name, name)) {
                key->values.erase(key->values.begin() + static_cast<ptrdiff_t>(i));
                write = true;
                return SettingsResult::kOk;
            }
        return SettingsResult::kNotFound;
    });
}

} // namespace plat
