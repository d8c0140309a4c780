#pragma once
// The dialog script: scripted answers for message boxes and dialogs, so that
// an end-to-end test can drive a whole program without a person.
//
// When the environment variable PC_DIALOG_SCRIPT names a file, every message
// box (and every dialog built on this facility) takes its answer from the
// next line of that file instead of showing itself; when PC_DIALOG_LOG names
// a file, each of them appends one line saying what it would have shown and
// what it answered. The variables are read at first use (RestartDialogScript
// reads them again).
//
// Script lines:
//   - blank lines and lines whose first non-blank character is '#' are skipped;
//   - every other line is one answer, used in order: a kind word, then blanks,
//     then the answer text up to the end of the line (blanks around it
//     dropped). Kinds and answers compare without regard to ASCII case.
//   - message boxes: kind `messagebox`, answer one of `ok`, `cancel`, `retry`,
//     `yes`, `no`, e.g. "messagebox yes".
//   - file open and save dialogs (platform/FileDialog.h): kind `filedialog`,
//     answer `cancel` or the chosen path, e.g. "filedialog /tmp/photo.jpg".
//   - choice dialogs (platform/FileDialog.h): kind `choice`, answer `cancel`,
//     `ok` (the preselected entry) or `select <entry text>`.
//   - a scanner source's settings dialog (platform/Scanner.h): kind
//     `scanner`, answer `cancel` or `scan`, the latter optionally followed by
//     `resolution=<dpi>` and, last, `mode=<colour mode>` (each one the device
//     offers), e.g. "scanner scan resolution=75 mode=Gray".
// A request whose next line has another kind, or an answer the request does
// not offer, takes that line anyway, logs the mismatch and answers as if the
// person had dismissed it (message boxes: Cancel, else No, else OK). With no
// line left, the request logs that and is dismissed the same way.
//
// Log lines (UTF-8, one per request):
//   <kind> <field>=<value> ... -> <answer>
// where text values are written in double quotes with \\, \", \n, \r and \t
// escaped, e.g.
//   messagebox icon=question buttons=yes-no-cancel caption="Fenk" text="Save?" -> yes
// A scripted request that did not match adds " (script: <what went wrong>)";
// a message box that could not be shown at all adds " (no user interface)".
// The log is opened, appended to and closed for each line.
//
// Every function may be called from any thread; requests are answered in the
// order they take their lines.

#include <string>
#include <string_view>

namespace plat {

// True when a script file is named (the file may still be missing: then
// every request is dismissed and logged).
bool DialogScriptActive();

enum class ScriptResult {
    kAnswered, // `answer` holds the line's answer text
    kMismatch, // the next line was for another kind; it was used up
    kExhausted, // no line left
};

// Takes the next script line for a request of `kind`.
ScriptResult TakeDialogAnswer(std::string_view kind, std::string& answer);

// Appends one line (a newline is added) to the log named by PC_DIALOG_LOG;
// does nothing when none is named.
void LogDialog(std::string_view line);

// The text in double quotes with the escapes of the log format.
std::string QuoteForDialogLog(std::string_view text);

// Reads the environment variables again and starts over at the script's first
// line.
void RestartDialogScript();

} // namespace plat
