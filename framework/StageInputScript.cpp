/*
 * Replays a script of mouse, key, wait, dump, shot and close lines against a running stage.
 * StartFromEnvironment reads the script, parses it into a flat list of steps before anything runs,
 * and activates the driver on the stage. StepBody then walks the list: an input step is injected
 * once and held until the stage has read it, a wait step is held until its condition is met or the
 * timeout passes, and other steps run at once. Steps keep their one-based line number, which links
 * them to the line texts in messages.
 */
#include "framework/StageInputScript.h"

#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "foundation/ALThread.h"
#include "foundation/CommandTimer.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace {

// Atomic so that they may be set on another thread than the stage thread, where the driver loads
// them.
std::atomic<StageInputDumpWriter> gDumpWriter{nullptr};
std::atomic<StageInputFailureHandler> gFailureHandler{nullptr};

// Moves of a drag between its press and its release.
constexpr int32_t kDragMoves = 8;

void DefaultFailure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    // std::_Exit need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    // The program is in the middle of something a person would not leave it
    // in; nothing of its own end would tell more than the message.
    std::_Exit(kStageInputFailureStatus);
}

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    std::string word;
    while (stream >> word) words.push_back(word);
    return words;
}

// Takes a whole word as a number: "12x" fails because stol stops after 2 of 3 characters, and a
// word without digits makes it throw. The bound of 100000 keeps later arithmetic inside int32_t: a
// drag multiplies a difference of at most 200000 by 8. On failure value is left untouched.
bool ParseNumber(const std::string& word, int32_t& value) {
    if (word.empty()) return false;
    size_t used = 0;
    long parsed = 0;
    try {
        parsed = std::stol(word, &used);
    } catch (...) {
        return false;
    }
    if (used != word.size() || parsed < -100000 || parsed > 100000) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The words from `first` on as modifiers and, when `button` is given, one
// button name; false for any other word.
bool ParseModifiers(const std::vector<std::string>& words, size_t first, uint32_t& modifiers,
                    plat::MouseButton* button) {
    modifiers = 0;
    for (size_t i = first; i < words.size(); ++i) {
        const std::string word = Lower(words[i]);
        if (word == "shift") {
            modifiers |= plat::kModifierShift;
        } else if (word == "ctrl") {
            modifiers |= plat::kModifierControl;
        } else if (word == "alt") {
            modifiers |= plat::kModifierAlt;
        } else if (button && word == "right") {
            *button = plat::MouseButton::kRight;
        } else if (button && word == "middle") {
            *button = plat::MouseButton::kMiddle;
        } else if (button && word == "left") {
            *button = plat::MouseButton::kLeft;
        } else {
            return false;
        }
    }
    return true;
}

struct NamedKey {
    const char* fName;
    uint32_t fKey;
    const char* fText;
};

constexpr NamedKey kNamedKeys[] = {
    {"return", plat::kKeyReturn, "\r"}, {"enter", plat::kKeyReturn, "\r"},  {"tab", plat::kKeyTab, "\t"},
    {"escape", plat::kKeyEscape, "\x1b"}, {"space", plat::kKeySpace, " "}, {"back", plat::kKeyBack, "\b"},
    {"backspace", plat::kKeyBack, "\b"}, {"delete", plat::kKeyDelete, ""}, {"insert", plat::kKeyInsert, ""},
    {"home", plat::kKeyHome, ""},         {"end", plat::kKeyEnd, ""},       {"pageup", plat::kKeyPageUp, ""},
    {"pagedown", plat::kKeyPageDown, ""}, {"left", plat::kKeyLeft, ""},     {"right", plat::kKeyRight, ""},
    {"up", plat::kKeyUp, ""},             {"down", plat::kKeyDown, ""},
};

// The key a name stands for and what it types with the modifiers.
bool ParseKeyName(const std::string& name, uint32_t modifiers, uint32_t& key, std::string& text) {
    // A single letter or digit is taken first, so f is the letter and f5 the function key. The key
    // code is the upper-case character whatever the modifiers are.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        key = static_cast<uint8_t>(upper);
        if (std::isdigit(static_cast<unsigned char>(upper))) {
            text = (modifiers & plat::kModifierControl) ? "" : std::string(1, upper);
        } else if (modifiers & plat::kModifierControl) {
            // Control with a letter types the control character: A is 0x41, and 0x41 & 0x1F gives
            // 1. Control is tested before shift, so shift makes no difference here.
            text = std::string(1, static_cast<char>(upper & 0x1F));
        } else {
            text = std::string(1, (modifiers & plat::kModifierShift) ? upper : static_cast<char>(upper + 32));
        }
        return true;
    }
    const std::string lower = Lower(name);
    if (lower.size() >= 2 && lower[0] == 'f') {
        int32_t number = 0;
        // f5 becomes kKeyF1 + 4. f0 or f13 fall through to the table, where no name matches.
        if (ParseNumber(lower.substr(1), number) && number >= 1 && number <= 12) {
            key = plat::kKeyF1 + static_cast<uint32_t>(number - 1);
            text.clear();
            return true;
        }
    }
    for (const NamedKey& named : kNamedKeys) {
        if (lower == named.fName) {
            key = named.fKey;
            text = named.fText;
            return true;
        }
    }
    return false;
}

// An input step of the line, not its last.
StageInputStep InputStep(StageInputStep::Kind kind, int32_t line, uint32_t modifiers) {
    StageInputStep step;
    step.fKind = kind;
    step.fLine = line;
    step.fLastOfLine = false;
    step.fModifiers = modifiers;
    return step;
}

// A key pressed and released.
void AddKey(std::vector<StageInputStep>& steps, int32_t line, uint32_t key, uint32_t modifiers,
            const std::string& text) {
    StageInputStep down = InputStep(StageInputStep::Kind::kKey, line, modifiers);
    down.fDown = true;
    down.fKey = key;
    down.fText = text;
    steps.push_back(down);
    // The release repeats key and modifiers but carries no text, so the character is typed once,
    // by the press.
    StageInputStep up = down;
    up.fDown = false;
    up.fText.clear();
    steps.push_back(up);
}

void AddMouse(std::vector<StageInputStep>& steps, int32_t line, plat::MouseAction action, plat::MouseButton button,
              plat::Point point, uint32_t modifiers) {
    StageInputStep step = InputStep(StageInputStep::Kind::kMouse, line, modifiers);
    step.fAction = action;
    step.fButton = button;
    step.fPoint = point;
    steps.push_back(step);
}

// The rest of the line after its first word and one blank.
std::string RestAfterKeyword(std::string_view line) {
    // Leading blanks, the keyword and one blank are skipped, so further blanks belong to the text:
    // with two blanks after type, the first typed character is a blank. start does not pass
    // line.size(), so substr gets a valid position even for a bare keyword.
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    while (start < line.size() && line[start] != ' ' && line[start] != '\t') ++start;
    if (start < line.size()) ++start;
    return std::string(line.substr(start));
}

// One line's steps; false with `error` for a line of no meaning.
bool ParseLine(std::string_view line, int32_t number, std::vector<StageInputStep>& steps, std::string& error) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') return true;
    const std::string keyword = Lower(words[0]);
    const size_t before = steps.size();
    auto point = [&](size_t at, plat::Point& p) {
        return at + 1 < words.size() && ParseNumber(words[at], p.x) && ParseNumber(words[at + 1], p.y);
    };
    auto simple = [&](StageInputStep::Kind kind) {
        StageInputStep step;
        step.fKind = kind;
        step.fLine = number;
        steps.push_back(step);
        return &steps.back();
    };
    bool good = false;
    if (keyword == "move" || keyword == "press" || keyword == "release" || keyword == "click" ||
        keyword == "doubleclick") {
        plat::Point p{};
        plat::MouseButton button = plat::MouseButton::kLeft;
        uint32_t modifiers = 0;
        good = point(1, p) && ParseModifiers(words, 3, modifiers, keyword == "move" ? nullptr : &button);
        if (good) {
            using plat::MouseAction;
            if (keyword == "move") {
                AddMouse(steps, number, MouseAction::kMove, plat::MouseButton::kNone, p, modifiers);
            }
            if (keyword == "press" || keyword == "click" || keyword == "doubleclick") {
                AddMouse(steps, number, MouseAction::kPress, button, p, modifiers);
            }
            if (keyword == "release" || keyword == "click" || keyword == "doubleclick") {
                AddMouse(steps, number, MouseAction::kRelease, button, p, modifiers);
            }
            if (keyword == "doubleclick") {
                // A double click is press, release, double click, release: the second press
                // arrives as kDoubleClick, and the first pair was added by the two branches above.
                AddMouse(steps, number, MouseAction::kDoubleClick, button, p, modifiers);
                AddMouse(steps, number, MouseAction::kRelease, button, p, modifiers);
            }
        }
    } else if (keyword == "drag") {
        plat::Point from{};
        plat::Point to{};
        uint32_t modifiers = 0;
        good = point(1, from) && point(3, to) && ParseModifiers(words, 5, modifiers, nullptr);
        if (good) {
            AddMouse(steps, number, plat::MouseAction::kPress, plat::MouseButton::kLeft, from, modifiers);
            for (int32_t i = 1; i <= kDragMoves; ++i) {
                // Eighths of the way in integer arithmetic, computed from the start point so that
                // rounding does not add up: from x 0 to 10 the moves are at 1, 2, 3, 5, 6, 7, 8
                // and 10. The last one falls on the end point, where the release follows.
                const plat::Point at{from.x + (to.x - from.x) * i / kDragMoves, from.y + (to.y - from.y) * i / kDragMoves};
                AddMouse(steps, number, plat::MouseAction::kMove, plat::MouseButton::kNone, at, modifiers);
            }
            AddMouse(steps, number, plat::MouseAction::kRelease, plat::MouseButton::kLeft, to, modifiers);
        }
    } else if (keyword == "key") {
        uint32_t modifiers = 0;
        uint32_t key = 0;
        std::string text;
        // The modifiers are parsed before the key name because the text that the key types depends
        // on them.
        good = words.size() >= 2 && ParseModifiers(words, 2, modifiers, nullptr) &&
               ParseKeyName(words[1], modifiers, key, text);
        if (good) AddKey(steps, number, key, modifiers, text);
    } else if (keyword == "type") {
        const std::string text = RestAfterKeyword(line);
        good = !text.empty();
        // Each byte becomes a press and a release with the byte as its text. Letters, digits and
        // the blank also get a key code, with shift for a capital; other characters go out with
        // key 0 and their text alone.
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            uint32_t key = 0;
            uint32_t modifiers = 0;
            if (std::islower(byte)) {
                key = static_cast<uint32_t>(std::toupper(byte));
            } else if (std::isupper(byte)) {
                key = byte;
                modifiers = plat::kModifierShift;
            } else if (std::isdigit(byte)) {
                key = byte;
            } else if (c == ' ') {
                key = plat::kKeySpace;
            }
            AddKey(steps, number, key, modifiers, std::string(1, c));
        }
    } else if (keyword == "wait" && words.size() >= 2) {
        const std::string what = Lower(words[1]);
        if (what == "idle") {
            good = words.size() == 2;
            if (good) simple(StageInputStep::Kind::kWaitIdle);
        } else if (what == "scene" || what == "noscene") {
            good = words.size() == 3;
            if (good) {
                simple(what == "scene" ? StageInputStep::Kind::kWaitScene : StageInputStep::Kind::kWaitNoScene)->fText =
                    words[2];
            }
        } else if (what == "dialog") {
            int32_t lines = 0;
            good = words.size() == 3 && ParseNumber(words[2], lines) && lines >= 0;
            if (good) simple(StageInputStep::Kind::kWaitDialog)->fNumber = lines;
        }
    } else if (keyword == "timeout") {
        int32_t seconds = 0;
        // The script gives seconds and the step holds milliseconds: timeout 30 stores 30000. The
        // upper bound gives 3600000, well inside int32_t.
        good = words.size() == 2 && ParseNumber(words[1], seconds) && seconds > 0 && seconds <= 3600;
        if (good) simple(StageInputStep::Kind::kTimeout)->fNumber = seconds * 1000;
    } else if (keyword == "dump" || keyword == "shot") {
        const std::string path = RestAfterKeyword(line);
        good = !Words(path).empty();
        if (good) simple(keyword == "dump" ? StageInputStep::Kind::kDump : StageInputStep::Kind::kShot)->fText = path;
    } else if (keyword == "close") {
        good = words.size() == 1;
        if (good) simple(StageInputStep::Kind::kClose);
    }
    if (!good) {
        steps.resize(before);
        error = "line " + std::to_string(number) + ": no meaning: " + std::string(line);
        return false;
    }
    // Each good branch has appended at least one step, so back() exists and belongs to this line.
    // StepBody logs the line when it has done this step.
    steps.back().fLastOfLine = true;
    return true;
}

// The script's lines without their line ends.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its line end. Empty lines are kept, because a line's index plus
        // one is its number in steps and messages; a line end at the very end of the text adds no
        // further line.
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The dynamic class of the scene is `name`. The mangled name of a class at
// namespace scope is "<length><name>"; a nested or namespaced one is
// "N<length><name>...E" with the class's own name last.
bool SceneOfClass(const MMBaseScene& scene, std::string_view name) {
    // "7MyScene" gives MyScene with nothing left, and "N3app7MySceneE" gives app, then MyScene,
    // with E left. A subclass of the named class does not match, as the names are compared
    // exactly.
    std::string_view mangled = typeid(scene).name();
    const bool nested = !mangled.empty() && mangled.front() == 'N';
    if (nested) mangled.remove_prefix(1);
    std::string_view last;
    while (!mangled.empty() && std::isdigit(static_cast<unsigned char>(mangled.front()))) {
        size_t length = 0;
        while (!mangled.empty() && std::isdigit(static_cast<unsigned char>(mangled.front()))) {
            length = length * 10 + static_cast<size_t>(mangled.front() - '0');
            mangled.remove_prefix(1);
            // Stops a long run of digits before length can overflow.
            if (length > 4096) return false;
        }
        if (length > mangled.size()) return false;
        last = mangled.substr(0, length);
        mangled.remove_prefix(length);
        if (!nested) break;
    }
    // What is left must be exactly the closing E or nothing, so a name with more encoded in it,
    // such as template arguments, does not match.
    return !last.empty() && last == name && (nested ? mangled == "E" : mangled.empty());
}

// Looks at the scene itself first, then descends into the scenes of its child windows. A hidden
// child window is skipped with whatever it holds, and a null scene, also that of a child window,
// counts as not shown.
bool SceneShown(MMBaseScene* scene, std::string_view name) {
    if (!scene) return false;
    if (SceneOfClass(*scene, name)) return true;
    for (auto it = scene->Molecules().Begin(); it != scene->Molecules().End(); ++it) {
        auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
        if (host && !host->IsHidden() && SceneShown(host->ChildScene(), name)) return true;
    }
    return false;
}

// Mouse or key messages the calling thread has still to read.
bool InputMessagesWaiting() {
    plat::Message message;
    const plat::MessageFilter ranges[] = {
        {plat::kNoWindow, plat::kMsgMouseFirst, plat::kMsgMouseLast},
        {plat::kNoWindow, plat::kMsgKeyFirst, plat::kMsgKeyLast},
        {plat::kNoWindow, plat::kMsgImeChar, plat::kMsgImeChar},
    };
    for (const plat::MessageFilter& filter : ranges) {
        // kKeep leaves the message in the queue, so the stage still gets it. A quit message does
        // not count as input, and the remaining ranges are still looked at after one.
        if (plat::PeekNextMessage(message, filter, plat::PeekAction::kKeep) && message.message != plat::kMsgQuit) {
            return true;
        }
    }
    return false;
}

} // namespace

void SetStageInputDumpWriter(StageInputDumpWriter writer) { gDumpWriter = writer; }

void SetStageInputFailureHandler(StageInputFailureHandler handler) { gFailureHandler = handler; }

bool ParseStageInputScript(std::string_view text, std::vector<StageInputStep>& steps, std::string& error) {
    steps.clear();
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ParseLine(lines[i], static_cast<int32_t>(i + 1), steps, error)) return false;
    }
    return true;
}

bool IsStageSceneShown(MMStage* stage, std::string_view className) {
    return stage && SceneShown(stage->CurrentScene(), className);
}

StageInputDriver::StageInputDriver(MMStage* stage, plat::WindowHandle control, plat::WindowHandle host,
                                   std::vector<StageInputStep> steps, std::string scriptName, std::string logPath)
    : MMLightweightThread("stage input script", stage), fStage(stage), fControl(control), fHost(host),
      fSteps(std::move(steps)), fScriptName(std::move(scriptName)), fLogPath(std::move(logPath)) {
    SetOrder(kOrder);
}

// Takes the driver off the scheduler before its fields go, so it must be deleted while the
// scheduler still exists.
StageInputDriver::~StageInputDriver() { StopIfScheduled(); }

// Returns null when no script is named, when there is no stage, or when the script cannot be read
// or parsed. In the last two cases Fail has run first, and with the default handler the program
// ends there.
std::unique_ptr<StageInputDriver> StageInputDriver::StartFromEnvironment(MMStage* stage, plat::WindowHandle control,
                                                                         plat::WindowHandle host) {
    const char* script = std::getenv("PC_STAGE_INPUT");
    if (!script || !*script || !stage) return nullptr;
    const char* log = std::getenv("PC_STAGE_INPUT_LOG");
    auto driver = std::make_unique<StageInputDriver>(stage, control, host, std::vector<StageInputStep>{}, script,
                                                     log ? log : "");
    std::ifstream file(script, std::ios::binary);
    if (!file) {
        driver->Fail(nullptr, "the script cannot be read");
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<StageInputStep> steps;
    std::string error;
    if (!ParseStageInputScript(text.str(), steps, error)) {
        driver->Fail(nullptr, error);
        return nullptr;
    }
    // The steps must be in place before Activate: StepBody would take an empty list for a finished
    // script, log the end and stop.
    driver->fSteps = std::move(steps);
    driver->SetLineTexts(Lines(text.str()));
    const char* dialogLog = std::getenv("PC_DIALOG_LOG");
    // Without PC_DIALOG_LOG the count is 0: wait dialog 0 passes at once, and a higher number runs
    // into the timeout.
    driver->fDialogLogPath = dialogLog != nullptr ? dialogLog : "";
    driver->Activate();
    return driver;
}

// The dialog log is only appended to during a run: only what it gained
// since the last look is read (a dialog wait looks on every pass).
size_t StageInputDriver::DialogLogLines() {
    if (fDialogLogPath.empty()) return 0;
    std::ifstream file(fDialogLogPath, std::ios::binary);
    if (!file) return fDialogLogLines;
    file.seekg(static_cast<std::streamoff>(fDialogLogRead));
    char c = 0;
    while (file.get(c)) {
        // The position moves past the bytes of an unfinished line too. If the log gains one whole
        // line and half of another, the count goes up by 1; when the other half arrives, reading
        // resumes in the middle of that line and its line end counts 1 more.
        ++fDialogLogRead;
        fDialogLogLines += c == '\n' ? 1 : 0;
    }
    return fDialogLogLines;
}

void StageInputDriver::Log(const std::string& line) const {
    if (fLogPath.empty()) return;
    // Opened for append and closed again for one line, so the line has left the stream's buffer
    // before a failure can end the program.
    std::ofstream(fLogPath, std::ios::binary | std::ios::app) << line << '\n';
}

// Builds a message such as "stage input s.txt:3 (wait idle): not reached within 30 s"; without a
// step the line part is left out.
void StageInputDriver::Fail(const StageInputStep* step, const std::string& what) {
    // If an installed handler returns, this flag keeps StepBody from going on with the script.
    fFailed = true;
    std::string message = "stage input " + fScriptName;
    if (step) {
        message += ":" + std::to_string(step->fLine);
        const size_t index = static_cast<size_t>(step->fLine - 1);
        if (index < fLineTexts.size()) message += " (" + fLineTexts[index] + ")";
    }
    message += ": " + what;
    // Logged before the handler is called, because the default one does not return.
    Log("failed: " + message);
    const StageInputFailureHandler handler = gFailureHandler.load();
    (handler ? handler : &DefaultFailure)(message);
}

bool StageInputDriver::Inject(const StageInputStep& step) {
    if (step.fKind == StageInputStep::Kind::kMouse) {
        return plat::SimulateMouse(fControl, step.fAction, step.fButton, step.fPoint, step.fModifiers);
    }
    return plat::SimulateKey(step.fDown, step.fKey, step.fModifiers, step.fText);
}

// Input can wait in two places: as messages not yet read, and in the stage's own input count. Both
// must be empty. The message check looks at the calling thread's queue, so this belongs on the
// stage thread.
bool StageInputDriver::InputTaken() const { return fStage->InputCount() == 0 && !InputMessagesWaiting(); }

// Idle: no scene waiting to start, no command due, all input read, the
// stage reading input, and the window taking input. The stage reads none
// while its switch hold is set: a tool-bar button released inside sets it
// and plays its animation up to the frame that posts its command, which
// clears it once it has run; no command is due until that frame. A window
// is disabled while a modal dialog or a scanner's own dialog and transfer
// are up (run by the UI thread while the stage has nothing to do); a click
// sent then would be lost.
bool StageInputDriver::StageIdle() const {
    return fStage->PendingScene() == nullptr && !fStage->SwitchHold() && CommandTimer::PendingInAllTimers() == 0 &&
           InputTaken() && (fHost == plat::kNoWindow || plat::IsWindowEnabled(fHost));
}

bool StageInputDriver::WaitMet(const StageInputStep& step) {
    switch (step.fKind) {
    case StageInputStep::Kind::kMouse:
    case StageInputStep::Kind::kKey:
        return InputTaken();
    case StageInputStep::Kind::kWaitIdle:
        // Two passes in a row must find the stage idle; a busy one starts the count again. Idle,
        // busy, idle, idle counts 1, 0, 1, 2 and is met on the fourth pass.
        fIdlePasses = StageIdle() ? fIdlePasses + 1 : 0;
        return fIdlePasses >= 2;
    case StageInputStep::Kind::kWaitScene:
        return IsStageSceneShown(fStage, step.fText);
    case StageInputStep::Kind::kWaitNoScene:
        return !IsStageSceneShown(fStage, step.fText);
    case StageInputStep::Kind::kWaitDialog:
        return DialogLogLines() >= static_cast<size_t>(step.fNumber);
    default:
        return true;
    }
}

bool StageInputDriver::Dump(const StageInputStep& step, std::string& error) {
    const StageInputDumpWriter writer = gDumpWriter.load();
    if (!writer) {
        error = "the program has no dump writer";
        return false;
    }
    if (!writer(fStage, step.fText.c_str())) {
        error = "the dump could not be written to " + step.fText;
        return false;
    }
    return true;
}

bool StageInputDriver::Shot(const StageInputStep& step, std::string& error) {
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    if (!plat::GrabWindowPixels(fHost, pixels, width, height)) {
        error = "the stage window could not be grabbed";
        return false;
    }
    // The stage's part of the window (the window may be larger, the stage in
    // its middle).
    const UUBox& box = fStage->Box();
    // The box is cut to the window so that no pixel outside the grabbed array is read. With an 800
    // by 600 window and a box from (100, 50) to (900, 650) the shot is 700 by 550.
    const int32_t left = std::max<int32_t>(box.fLeft, 0);
    const int32_t top = std::max<int32_t>(box.fTop, 0);
    const int32_t right = std::min<int32_t>(box.fRight, width);
    const int32_t bottom = std::min<int32_t>(box.fBottom, height);
    if (right <= left || bottom <= top) {
        error = "the stage lies outside the window";
        return false;
    }
    std::ofstream file(step.fText, std::ios::binary | std::ios::trunc);
    file << "P6\n" << (right - left) << ' ' << (bottom - top) << "\n255\n";
    std::string row;
    for (int32_t y = top; y < bottom; ++y) {
        row.clear();
        for (int32_t x = left; x < right; ++x) {
            // The engine's layout: blue, green, red, then transparency.
            const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // The P6 format wants red first and has no fourth byte: pixel 0x00FF8040 is written as
            // FF, 80, 40.
            row.push_back(static_cast<char>((pixel >> 16) & 0xFF));
            row.push_back(static_cast<char>((pixel >> 8) & 0xFF));
            row.push_back(static_cast<char>(pixel & 0xFF));
        }
        file.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // Closing flushes the rest, so the one test after it catches a failed open, write or flush.
    file.close();
    if (!file) {
        error = "the shot could not be written to " + step.fText;
        return false;
    }
    return true;
}

// Runs one pass of the script. Returns true while a step is still held, and false when the script
// has ended or failed. Steps that need no waiting, and waits already met, are done in the same
// pass, so one call can cover several lines.
bool StageInputDriver::StepBody() {
    if (fFailed) return false;
    while (fNext < fSteps.size()) {
        const StageInputStep& step = fSteps[fNext];
        const bool input = step.fKind == StageInputStep::Kind::kMouse || step.fKind == StageInputStep::Kind::kKey;
        const bool wait = input || step.fKind == StageInputStep::Kind::kWaitIdle ||
                          step.fKind == StageInputStep::Kind::kWaitScene ||
                          step.fKind == StageInputStep::Kind::kWaitNoScene ||
                          step.fKind == StageInputStep::Kind::kWaitDialog;
        // The clock starts at the first pass of a step, for input just before it is injected.
        // fWaiting keeps later passes from starting it anew, which would put the timeout off for
        // ever.
        if (wait && !fWaiting) {
            fWaiting = true;
            fWaitStart = ALMilliseconds();
            fIdlePasses = 0;
        }
        if (input && !fInjected) {
            if (!Inject(step)) {
                Fail(&step, "the input could not be delivered to the stage");
                return false;
            }
            fInjected = true;
            // The stage's loop reads the input after this tick: its wait is
            // looked at from the next pass on.
            return true;
        }
        if (wait) {
            if (!WaitMet(step)) {
                if (ALClockDistance(fWaitStart, ALMilliseconds()) > fTimeoutMs) {
                    const std::string bound = std::to_string(fTimeoutMs / 1000) + " s";
                    Fail(&step, input ? "the stage did not take the input within " + bound
                                      : "not reached within " + bound);
                    return false;
                }
                return true;
            }
        } else {
            std::string error;
            bool done = true;
            switch (step.fKind) {
            // Holds for the waits that follow, until another timeout line changes it.
            case StageInputStep::Kind::kTimeout: fTimeoutMs = step.fNumber; break;
            case StageInputStep::Kind::kDump: done = Dump(step, error); break;
            case StageInputStep::Kind::kShot: done = Shot(step, error); break;
            case StageInputStep::Kind::kClose:
                done = plat::PostToWindow(fHost, plat::kMsgClose, 0, 0);
                if (!done) error = "the stage window is gone";
                break;
            default: break;
            }
            if (!done) {
                Fail(&step, error);
                return false;
            }
        }
        // These fields belong to the current step and must be cleared before fNext moves on; a
        // leftover fInjected would let the next input step count as delivered without being sent.
        fInjected = false;
        fWaiting = false;
        fIdlePasses = 0;
        if (step.fLastOfLine) {
            const size_t index = static_cast<size_t>(step.fLine - 1);
            Log("line " + std::to_string(step.fLine) + ": " + (index < fLineTexts.size() ? fLineTexts[index] : ""));
        }
        ++fNext;
    }
    Log("end");
    return false;
}
