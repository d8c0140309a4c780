/*
 * Keeps the script's answer lines in memory and hands them out one at a time, and appends log
 * lines to a file. The functions that use this state take one lock and load the environment and
 * script on demand, so whichever is called first does the reading. QuoteForDialogLog touches no
 * shared state.
 */
#include "platform/DialogScript.h"

#include "platform/TextCompare.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace plat {
namespace {

struct Script {
    std::mutex fLock;
    bool fLoaded = false;
    bool fActive = false;
    std::string fLogPath;
    std::vector<std::string> fLines; // answer lines only
    size_t fNext = 0;
};

Script& TheScript() {
    // Never deleted, so dialogs raised while static objects are being destroyed can still use it.
    static Script* script = new Script;
    return *script;
}

// Carriage return counts as blank, so a script with CRLF line ends reads the same although it is
// opened in binary mode.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result points into the argument's storage and must not outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The caller holds fLock.
void LoadLocked(Script& script) {
    if (script.fLoaded) return;
    // Set before reading, so a script that cannot be opened is not tried again; it stays active
    // with no lines.
    script.fLoaded = true;
    script.fLines.clear();
    script.fNext = 0;
    const char* scriptPath = std::getenv("PC_DIALOG_SCRIPT");
    const char* logPath = std::getenv("PC_DIALOG_LOG");
    // Read before the early return, so logging works without a script.
    script.fLogPath = logPath ? logPath : "";
    script.fActive = scriptPath && *scriptPath;
    if (!script.fActive) return;
    std::ifstream in(scriptPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        script.fLines.emplace_back(trimmed);
    }
}

} // namespace

bool DialogScriptActive() {
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.fLock);
    LoadLocked(script);
    return script.fActive;
}

ScriptResult TakeDialogAnswer(std::string_view kind, std::string& answer) {
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.fLock);
    LoadLocked(script);
    answer.clear();
    if (script.fNext >= script.fLines.size()) return ScriptResult::kExhausted;
    // Advances before the kind is checked, which is what uses up a mismatched line.
    const std::string& line = script.fLines[script.fNext++];
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (!EqualsIgnoringAsciiCase(std::string_view(line).substr(0, end), kind)) {
        answer = line;
        return ScriptResult::kMismatch;
    }
    // For "messagebox yes", end is 10 and the rest trims to "yes". A kind word alone gives an
    // empty answer, still kAnswered.
    answer = std::string(Trim(std::string_view(line).substr(end)));
    return ScriptResult::kAnswered;
}

void LogDialog(std::string_view line) {
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.fLock);
    LoadLocked(script);
    if (script.fLogPath.empty()) return;
    // The lock is held throughout, so lines from different threads do not mix. If the file cannot
    // be opened, the line is dropped.
    if (std::FILE* file = std::fopen(script.fLogPath.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

std::string QuoteForDialogLog(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default: quoted += c; break;
        }
    }
    quoted += '"';
    return quoted;
}

void RestartDialogScript() {
    Script& script = TheScript();
    std::lock_guard<std::mutex> lock(script.fLock);
    // Clearing the flag is enough: LoadLocked resets the lines and the position itself.
    script.fLoaded = false;
    LoadLocked(script);
}

} // namespace plat
