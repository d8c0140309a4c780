// The programs korvad and plinkoro as the build leaves them, each in its own
// build folder with the sample disc's files and its edition's own beside it.
// Headless: a second copy is refused with the edition's own text, Plinkoro
// without its blob file DazoZadid.MMB ends with the edition's error (so that
// file, not the sample disc's Sample.mmb, is the one it opens), and Korvad
// without its own effect sound file asks for its disc.
// Under Xvfb (when it is installed): each runs into the design scene, whose
// background is waited for on the screen, and ends when its window is closed
// without a box shown, the default project's art on the page. Message boxes
// are answered by a dialog script and logged.

#include "platform/Process.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kWork = PC_TEST_WORK_FOLDER;

// Only turns a hung program into a failure (the exit status of timeout's
// kill).
constexpr const char* kHangSeconds = "120";
constexpr int kKilled = 128 + 9;

struct Edition {
    const char* program;     // the built program, in its own build folder
    const char* productName; // the name its texts give it
};

const Edition kKorvad = {PC_KORVAD_PROGRAM, "Korvad Folivant"};
const Edition kPlinkoro = {PC_PLINKORO_PROGRAM, "Plinkoro Folivant"};

// One run's folders: a home with its configuration, cache, data and runtime
// folders, the dialog script and log, and a folder for a program copy.
class EditionRun {
public:
    EditionRun() {
        fs::create_directories(kWork);
        std::string pattern = kWork + "/run-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) fRoot = pattern;
        EXPECT_FALSE(fRoot.empty());
        for (const char* folder : {"home/.config", "home/.cache", "home/.local/share", "runtime", "program"}) {
            fs::create_directories(fRoot + "/" + folder);
        }
        fs::permissions(RuntimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
        SetScript("");
        fEnvironment = {{"HOME", fRoot + "/home"},
                        {"XDG_CONFIG_HOME", fRoot + "/home/.config"},
                        {"XDG_CACHE_HOME", fRoot + "/home/.cache"},
                        {"XDG_DATA_HOME", fRoot + "/home/.local/share"},
                        {"XDG_RUNTIME_DIR", RuntimeFolder()},
                        {"QT_QPA_PLATFORM", "offscreen"},
                        {"PC_SOUND_OUTPUT", "none"},
                        {"PC_DIALOG_SCRIPT", fRoot + "/script"},
                        {"PC_DIALOG_LOG", fRoot + "/log"},
                        {"PC_EXTRA_VOLUMES", ""},
                        {"PC_CONFIG_HOME", ""}};
    }
    ~EditionRun() {
        std::error_code ignored;
        if (!fRoot.empty()) fs::remove_all(fRoot, ignored);
    }
    EditionRun(const EditionRun&) = delete;
    EditionRun& operator=(const EditionRun&) = delete;

    const std::string& Root() const { return fRoot; }
    std::string RuntimeFolder() const { return fRoot + "/runtime"; }
    void SetScript(const std::string& lines) { std::ofstream(fRoot + "/script", std::ios::trunc) << lines; }
    // An empty value removes the variable.
    void SetEnvironment(const std::string& name, const std::string& value) { fEnvironment[name] = value; }
    std::vector<std::string> LogLines() const { return testsupport::ReadLines(fRoot + "/log"); }

    // A program folder of its own: the program and every file of its build
    // folder's data but the one named.
    std::string ProgramFolderWithout(const Edition& edition, const std::string& missing) {
        const fs::path program(edition.program);
        const std::string folder = fRoot + "/program/";
        for (const fs::directory_entry& entry : fs::directory_iterator(program.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name == missing || name == "CMakeFiles" || entry.path().extension() == ".cpp" ||
                entry.path().extension() == ".cmake")
                continue;
            fs::copy(entry.path(), folder + name, fs::copy_options::recursive);
        }
        return folder + program.filename().string();
    }

    // Runs the program with the arguments to its end (killed after
    // kHangSeconds); the exit status, -1 when it did not exit.
    int Run(const std::string& program, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (fEnvironment.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
        }
        for (const auto& [name, value] : fEnvironment) {
            if (!value.empty()) environment.push_back(name + "=" + value);
        }
        std::vector<std::string> words = {"/usr/bin/timeout", "-s", "KILL", kHangSeconds, program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    std::string fRoot;
    std::map<std::string, std::string> fEnvironment;
};

std::string BoxLine(const char* icon, const char* buttons, const std::string& caption, const std::string& text,
                    const char* answer) {
    return std::string("messagebox icon=") + icon + " buttons=" + buttons + " caption=\"" + caption + "\" text=\"" +
           text + "\" -> " + answer;
}

TEST(EditionsTest, ASecondCopyIsRefusedWithTheEditionsOwnText) {
    for (const Edition& edition : {kKorvad, kPlinkoro}) {
        SCOPED_TRACE(edition.productName);
        EditionRun run;
        plat::InstanceLock running;
        plat::InstanceLockResult taken;
        {
            const testsupport::ScopedEnvironment runtime("XDG_RUNTIME_DIR", run.RuntimeFolder().c_str());
            taken = running.Acquire("KorvadFolivantSemephore");
        }
        ASSERT_EQ(taken, plat::InstanceLockResult::kAcquired);
        run.SetScript("messagebox ok\n");
        const int status = run.Run(edition.program);
        EXPECT_NE(status, 0);
        EXPECT_NE(status, kKilled);
        EXPECT_EQ(run.LogLines(),
                  (std::vector<std::string>{BoxLine("information", "ok", "PCSAMPLE",
                                                    std::string(edition.productName) + " is already running.", "ok")}));
    }
}

TEST(EditionsTest, PlinkoroOpensItsOwnBlobFile) {
    EditionRun run;
    const std::string program = run.ProgramFolderWithout(kPlinkoro, "DazoZadid.MMB");
    ASSERT_TRUE(fs::exists(run.Root() + "/program/Sample.mmb")) << "the sample disc's blob file is there";
    run.SetScript("messagebox ok\n");
    const int status = run.Run(program);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kKilled);
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{BoxLine(
                  "information", "ok", "Application Error",
                  "The data file DazoZadid.MMB could not be found. Please reinstall Plinkoro Folivant.", "ok")}));
}

TEST(EditionsTest, KorvadLooksForItsOwnSoundFile) {
    // Korvad's effect sounds under its own numbers are among the files the
    // start-up looks for in the program folder; without them it asks for the
    // disc, in Korvad's words.
    EditionRun run;
    const std::string program = run.ProgramFolderWithout(kKorvad, "KorvadEffects.mma");
    run.SetScript("messagebox cancel\nmessagebox ok\n");
    const int status = run.Run(program);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kKilled);
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{
                  BoxLine("information", "ok-cancel", "Application Error",
                          "A required file is missing. Please insert the Korvad Folivant CD, or reinstall Korvad "
                          "Folivant.",
                          "cancel"),
                  BoxLine("information", "ok", "Application Error", "Korvad Folivant needs its CD to run.", "ok"),
              }));
}

// --- Under Xvfb ------------------------------------------------------------------------------

// Closes every shown top-level window that takes the close request, as a
// window manager's close button does; fails when there is none.
const char kCloseWindows[] = R"(
import sys
from Xlib import X, display, protocol
d = display.Display()
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
closed = 0
for w in d.screen().root.query_tree().children:
    try:
        shown = w.get_attributes().map_state == X.IsViewable
        takes = delete in (w.get_wm_protocols() or [])
    except Exception:
        continue
    if shown and takes:
        w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                                  data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        closed += 1
d.flush()
sys.exit(0 if closed else 1)
)";

std::string MissingForRunsToTheDesignScene() {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        const std::string missing = testsupport::MissingProgram(program);
        if (!missing.empty()) return missing;
    }
    const bool xlib = std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") == 0;
    return xlib ? std::string() : std::string("Python's X library (Debian package python3-xlib)");
}

// Runs the program under Xvfb (1024 x 768, the 800 x 600 stage centred in
// it) until the screen shows the design scene's background (the orange of
// its top bar at stage point (20, 40)), closes the window and answers the
// program's exit status; 2 when it ended before, 3 when the design scene
// never showed, 4 when no window took the close request. Each edition starts
// its search for a display number elsewhere, apart from fenk's tests.
int RunToTheDesignSceneAndClose(EditionRun& run, const std::string& program, const char* server) {
    run.SetEnvironment("QT_QPA_PLATFORM", "");
    const std::string shot = run.Root() + "/design.png";
    const std::string script = "\"$0\" & pid=$!\n"
                               "for i in $(seq 1 200); do\n"
                               "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
                               "  if timeout 10 import -window root \"$1\" 2>/dev/null &&\n"
                               "     [ \"$(convert \"$1\" -format '%[pixel:p{132,124}]' info:)\" = 'srgb(247,178,103)' ]; then\n"
                               "    /usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
                               "    wait $pid; exit $?\n"
                               "  fi\n"
                               "done\n"
                               "kill $pid; wait $pid; exit 3\n";
    return run.Run("/usr/bin/xvfb-run", {"-f", run.Root() + "/Xauthority", "-n", server, "-a", "-s",
                                         "-screen 0 1024x768x24", "/bin/bash", "-c", script, program, shot,
                                         kCloseWindows});
}

// The screenshot's colour at a stage point (the stage centred on the
// 1024 x 768 screen), as ImageMagick names it ("srgb(r,g,b)"); empty when the
// shot cannot be read.
std::string StagePixel(const std::string& shot, int x, int y) {
    const std::string command = "convert '" + shot + "' -format '%[pixel:p{" + std::to_string(x + 112) + "," +
                                std::to_string(y + 84) + "}]' info: 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    return text;
}

// The design scene shows the default project, the sample birthday card,
// whose art lies at the middle of the pane area. (That Korvad's pack offers
// the sample papers in its own record forms is the paper fit's test,
// project/tests/PaperFitTest.cpp.)
TEST(EditionsUnderXvfbTest, EachRunsFromItsOwnFolderIntoTheDesignSceneAndEndsWhenTheWindowIsClosed) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    struct Case {
        Edition edition;
        const char* server;
    };
    for (const Case& c : {Case{kKorvad, "320"}, Case{kPlinkoro, "350"}}) {
        SCOPED_TRACE(c.edition.productName);
        EditionRun run;
        EXPECT_EQ(RunToTheDesignSceneAndClose(run, c.edition.program, c.server), 0)
            << "2: it ended first; 3: no design scene; 4: no window to close";
        EXPECT_EQ(run.LogLines(), std::vector<std::string>{}) << "no box was shown";
        const std::string page = StagePixel(run.Root() + "/design.png", 500, 296);
        EXPECT_NE(page, "") << "the screenshot";
        EXPECT_NE(page, "srgb(255,255,255)") << "the default card's art";
    }
}

} // namespace
