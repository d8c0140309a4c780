// The launcher's decision and its start: a table of ini contents and paths,
// each started or refused with its message; the running check through the
// edition's single-instance lock; a started program's exit status passed on;
// the current folder never consulted.

#include "launcher/Autorun.h"

#include "launcher/tests/LauncherWorld.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using launchertest::RecordEdition;
using launchertest::Script;
using launchertest::WriteFile;

class AutorunTest : public launchertest::LauncherWorld {};

// Each row is judged against a world built anew for it, so rows don't depend on each other or on
// their order. The changes are plain function pointers, which only lambdas without captures
// convert to, so the root comes in as an argument.
struct PlanCase {
    const char* name;
    // Changes the world of the fixture; answers false when the case cannot
    // be made here (changing a file's owner needs root).
    bool (*prepare)(const std::string& root);
    AutorunAction action;
    // The program started (relative to the root), or a part of the message.
    std::string expected;
};

// The leading slash keeps the value absolute, so a refusal can only be about its length.
// Long(3000) has 3001 characters.
std::string Long(size_t length) {
    return "/" + std::string(length, 'x');
}

// For a start, the expected text is the program path after the root. For a refusal, it is a
// fragment of the message that tells which check refused.
const PlanCase kPlanCases[] = {
    {"recorded program", [](const std::string& r) {
         RecordEdition(r, "Fenk", r + "/app", "edition");
         return true;
     }, AutorunAction::kStartInstalled, "/app/edition"},
    {"folder with its slash", [](const std::string& r) {
         // PlanAutorun adds a slash only when the folder lacks one, so the path must not become
         // "/app//edition". The section is written "fenk" here and "Fenk" above, and both must be
         // found from the same APPNAME.
         RecordEdition(r, "fenk", r + "/app/", "edition");
         return true;
     }, AutorunAction::kStartInstalled, "/app/edition"},
    {"no shared ini file", [](const std::string&) { return true; },
     AutorunAction::kStartSetup, "/disc/Setup/Setup"},
    {"no section of the name", [](const std::string& r) {
         RecordEdition(r, "Korvad", r + "/app", "edition");
         return true;
     }, AutorunAction::kStartSetup, "/disc/Setup/Setup"},
    {"no install file: section -", [](const std::string& r) {
         // Without the file, ReadValue answers the default "-", which is then looked up as a
         // section name like any other.
         fs::remove(r + "/disc/Setup/install.ini");
         RecordEdition(r, "-", r + "/app", "edition");
         return true;
     }, AutorunAction::kStartInstalled, "/app/edition"},
    {"folder of one character", [](const std::string& r) {
         // "/" has one character and fails the size() > 1 test, so EXE_ENTRY is not even read and
         // "/bin/true" is never formed.
         RecordEdition(r, "Fenk", "/", "bin/true");
         return true;
     }, AutorunAction::kStartSetup, "/disc/Setup/Setup"},
    {"no program name", [](const std::string& r) {
         // EXE_ENTRY is left out, so the entry is empty. The plan then moves on to the set-up
         // program instead of examining the folder itself as a program.
         WriteFile(r + "/config/vantor.ini", "[Fenk]\nFullAppPath=" + r + "/app\n");
         return true;
     }, AutorunAction::kStartSetup, "/disc/Setup/Setup"},
    {"recorded program missing", [](const std::string& r) {
         // A record whose program is gone is not a refusal: FileExists fails and the plan falls
         // through to the set-up program.
         RecordEdition(r, "Fenk", r + "/app", "gone");
         return true;
     }, AutorunAction::kStartSetup, "/disc/Setup/Setup"},
    {"relative folder", [](const std::string& r) {
         RecordEdition(r, "Fenk", "app", "edition");
         return true;
     }, AutorunAction::kRefuse, "is not an absolute path"},
    {"parent folder in the folder", [](const std::string& r) {
         // The path leads to the very program that other rows start, so only the ".." component
         // can cause the refusal.
         RecordEdition(r, "Fenk", r + "/app/../app", "edition");
         return true;
     }, AutorunAction::kRefuse, "contains \"..\""},
    {"parent folder in the program name", [](const std::string& r) {
         // The check runs on the joined path, so a ".." that comes from EXE_ENTRY is caught as
         // well.
         RecordEdition(r, "Fenk", r + "/disc", "../app/edition");
         return true;
     }, AutorunAction::kRefuse, "contains \"..\""},
    {"symbolic link", [](const std::string& r) {
         fs::create_symlink(r + "/app/edition", r + "/app/link");
         RecordEdition(r, "Fenk", r + "/app", "link");
         return true;
     }, AutorunAction::kRefuse, "is a symbolic link"},
    {"world-writable program", [](const std::string& r) {
         ::chmod((r + "/app/edition").c_str(), 0757);
         // Mode 0757 lets others write but not the group, and 0775 in the next row does the
         // reverse, so each permission is shown to be enough for a refusal.
         RecordEdition(r, "Fenk", r + "/app", "edition");
         return true;
     }, AutorunAction::kRefuse, "can be changed by other users"},
    {"group-writable program", [](const std::string& r) {
         ::chmod((r + "/app/edition").c_str(), 0775);
         RecordEdition(r, "Fenk", r + "/app", "edition");
         return true;
     }, AutorunAction::kRefuse, "can be changed by other users"},
    {"program of another user", [](const std::string& r) {
         RecordEdition(r, "Fenk", r + "/app", "edition");
         // A group of -1 leaves the group unchanged. Without the right to change owners chown
         // fails, prepare answers false and the row is skipped.
         return ::chown((r + "/app/edition").c_str(), 54321, static_cast<gid_t>(-1)) == 0;
     }, AutorunAction::kRefuse, "belongs to another user"},
    {"program not executable", [](const std::string& r) {
         ::chmod((r + "/app/edition").c_str(), 0644);
         RecordEdition(r, "Fenk", r + "/app", "edition");
         return true;
     }, AutorunAction::kRefuse, "is not executable"},
    {"program is a folder", [](const std::string& r) {
         // The joined path is the app folder itself. It exists, so it gets as far as
         // InstalledProgramProblem and is refused for not being a regular file.
         RecordEdition(r, "Fenk", r, "app");
         return true;
     }, AutorunAction::kRefuse, "is not a program file"},
    {"over-long folder", [](const std::string& r) {
         RecordEdition(r, "Fenk", Long(5000), "edition");
         return true;
     }, AutorunAction::kRefuse, "\"FullAppPath\" in"},
    {"over-long program name", [](const std::string& r) {
         RecordEdition(r, "Fenk", r + "/app", std::string(5000, 'e'));
         return true;
     }, AutorunAction::kRefuse, "\"EXE_ENTRY\" in"},
    {"joined path over-long", [](const std::string& r) {
         // The parts have 3001 and 3000 characters, and with the slash between them the joined
         // path has 6002. Checking each value alone is not enough, so the length is checked again
         // after joining.
         RecordEdition(r, "Fenk", Long(3000), std::string(3000, 'e'));
         return true;
     }, AutorunAction::kRefuse, "is too long"},
    {"over-long application name", [](const std::string& r) {
         WriteFile(r + "/disc/Setup/install.ini", "[TITLE COMPONENTS]\nAPPNAME=" + std::string(5000, 'n') + "\n");
         return true;
     }, AutorunAction::kRefuse, "\"APPNAME\" in"},
    {"over-long title", [](const std::string& r) {
         WriteFile(r + "/disc/Setup/autoplay.ini",
                   "[OPEN WINDOWS]\nWindowCount=1\n[TITLE COMPONENTS]\n1=" + std::string(5000, 't') + "\n");
         return true;
     }, AutorunAction::kRefuse, "\"1\" in"},
    {"zero byte in the folder", [](const std::string& r) {
         // The zero byte is added as a counted string, because a "\0" literal would be taken as
         // empty text and add nothing.
         WriteFile(r + "/config/vantor.ini",
                   "[Fenk]\nFullAppPath=" + r + "/app" + std::string(1, '\0') + "x\nEXE_ENTRY=edition\n");
         return true;
     }, AutorunAction::kRefuse, "holds a zero byte"},
    {"too many running checks", [](const std::string& r) {
         // This is the largest int32_t. The count must be refused before the loop, whose condition
         // i <= count could never turn false for it.
         WriteFile(r + "/disc/Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=2147483647\n");
         return true;
     }, AutorunAction::kRefuse, "running checks"},
    {"no set-up program", [](const std::string& r) {
         fs::remove(r + "/disc/Setup/Setup");
         return true;
     }, AutorunAction::kRefuse, "was not found"},
    {"set-up program linked outside the disc", [](const std::string& r) {
         fs::remove(r + "/disc/Setup/Setup");
         // The target is a program that may be started when it is recorded, so the refusal rests
         // only on where the resolved path lies.
         fs::create_symlink(r + "/app/edition", r + "/disc/Setup/Setup");
         return true;
     }, AutorunAction::kRefuse, "leads outside the disc's folder"},
    {"Setup folder linked outside the disc", [](const std::string& r) {
         fs::rename(r + "/disc/Setup", r + "/outside");
         // Here a folder on the way is the link, not the program. The ini files are still read
         // through it, and comparing resolved paths finds that Setup/Setup lies outside.
         fs::create_directory_symlink(r + "/outside", r + "/disc/Setup");
         return true;
     }, AutorunAction::kRefuse, "leads outside the disc's folder"},
    {"set-up program linked inside the disc", [](const std::string& r) {
         fs::rename(r + "/disc/Setup/Setup", r + "/disc/Install");
         // The link's target is relative to the folder holding the link, so it resolves to
         // /disc/Install. The plan carries that resolved path, not the link's.
         fs::create_symlink("../Install", r + "/disc/Setup/Setup");
         return true;
     }, AutorunAction::kStartSetup, "/disc/Install"},
    {"set-up program not executable", [](const std::string& r) {
         ::chmod((r + "/disc/Setup/Setup").c_str(), 0644);
         return true;
     }, AutorunAction::kRefuse, "is not executable"},
};

TEST_F(AutorunTest, PlansFromTheIniFilesAndRefusesUnsafePaths) {
    for (const PlanCase& row : kPlanCases) {
        SCOPED_TRACE(row.name);
        // The framework has already called SetUp once for the whole test, so the world is taken
        // down before it is built again. Without this, removed files and changed modes would leak
        // into later rows. The last world is left to the framework's own TearDown.
        TearDown();
        SetUp();
        if (!row.prepare(fRoot)) {
            std::printf("[ SKIPPED  ] case \"%s\" cannot be made here\n", row.name);
            // GTEST_SKIP would end the whole test here, so only this row is passed over.
            continue;
        }
        const AutorunPlan plan = PlanAutorun(fDisc);
        EXPECT_EQ(plan.fAction, row.action) << plan.fMessage;
        if (row.action == AutorunAction::kRefuse) {
            EXPECT_NE(plan.fMessage.find(row.expected), std::string::npos) << plan.fMessage;
            EXPECT_TRUE(plan.fProgram.empty());
        } else {
            EXPECT_EQ(plan.fProgram, fRoot + row.expected);
        }
    }
}

TEST_F(AutorunTest, TheFolderGetsItsSlash) {
    Record("Fenk", fRoot + "/app", "edition");
    std::string folder = fDisc;
    folder.pop_back();
    const AutorunPlan plan = PlanAutorun(folder);
    EXPECT_EQ(plan.fAction, AutorunAction::kStartInstalled);
    EXPECT_EQ(plan.fProgram, fProgram);
    // An empty folder must be refused before its last character is looked at, which is undefined
    // for an empty string.
    EXPECT_EQ(PlanAutorun("").fAction, AutorunAction::kRefuse);
}

TEST_F(AutorunTest, AHeldEditionLockStartsNothing) {
    Record("Fenk", fRoot + "/app", "edition");
    WriteFile(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=2\n[TITLE COMPONENTS]\n1=Other\n2=EditionLock\n");
    plat::InstanceLock edition;
    // The lock is held by another object in this same process, and that already counts as held
    // elsewhere, so no second process is needed.
    ASSERT_EQ(edition.Acquire("EditionLock"), plat::InstanceLockResult::kAcquired);
    EXPECT_EQ(PlanAutorun(fDisc).fAction, AutorunAction::kNothing);
    // The check let go of the locks it tried.
    plat::InstanceLock other;
    // LockHeld tries "Other" before it reaches "EditionLock". Its local lock must be released on
    // return, or the launcher would block the edition it is about to start.
    EXPECT_EQ(other.Acquire("Other"), plat::InstanceLockResult::kAcquired);

    // Titles past the count are not looked at.
    WriteFile(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=1\n[TITLE COMPONENTS]\n1=Free\n2=EditionLock\n");
    EXPECT_EQ(PlanAutorun(fDisc).fAction, AutorunAction::kStartInstalled);
    // Once the edition has ended, it is started.
    edition.Release();
    // The first title is now "Other2" because the variable other still holds "Other", which would
    // make the plan kNothing.
    WriteFile(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=2\n[TITLE COMPONENTS]\n1=Other2\n2=EditionLock\n");
    EXPECT_EQ(PlanAutorun(fDisc).fAction, AutorunAction::kStartInstalled);
}

TEST_F(AutorunTest, AMissingTitleChecksTheDefaultLock) {
    WriteFile(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=1\n");
    plat::InstanceLock empty;
    ASSERT_EQ(empty.Acquire("Empty"), plat::InstanceLockResult::kAcquired);
    // The count asks for title 1 but no such key exists, so ReadValue answers "Empty" and the lock
    // of that name is tested.
    EXPECT_EQ(PlanAutorun(fDisc).fAction, AutorunAction::kNothing);
    // No autoplay file: no check at all.
    fs::remove(fDisc + "Setup/autoplay.ini");
    // The "Empty" lock is still held. The plan goes on only because a missing file gives a count
    // of 0 and the loop never runs.
    EXPECT_EQ(PlanAutorun(fDisc).fAction, AutorunAction::kStartSetup);
    // A title that cannot name a lock is not running.
    WriteFile(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=1\n[TITLE COMPONENTS]\n1=../Empty\n");
    // Only kHeldElsewhere counts as running; any other result of Acquire lets the plan go on. The
    // name must not reach the "Empty" lock, which is still held.
    EXPECT_EQ(PlanAutorun(fDisc).fAction, AutorunAction::kStartSetup);
}

class RunAutorunTest : public AutorunTest {
protected:
    int Run() {
        // Cleared for each run, so a test that runs the launcher several times can expect exactly
        // one report from each.
        fReports.clear();
        return RunAutorun(fDisc, [this](const std::string& text) { fReports.push_back(text); });
    }
    std::vector<std::string> fReports;
};

TEST_F(RunAutorunTest, StartsTheRecordedProgramAndPassesItsStatusOn) {
    // A folder with blanks: the path is one argument, never split.
    const std::string folder = fRoot + "/my editions/";
    WriteFile(folder + "the edition", Script(fRoot, "edition", 7), 0755);
    Record("Fenk", folder, "the edition");
    // 7 is neither 0 nor kAutorunFailed, so it can only be the program's own exit status.
    EXPECT_EQ(Run(), 7);
    EXPECT_TRUE(fReports.empty());
    EXPECT_EQ(RanAs("edition"), folder + "the edition");
    EXPECT_FALSE(Ran("decoy"));
}

TEST_F(RunAutorunTest, StartsTheDiscsSetupWhenNothingIsRecorded) {
    EXPECT_EQ(Run(), 5);
    EXPECT_TRUE(fReports.empty());
    EXPECT_EQ(RanAs("setup"), fDisc + "Setup/Setup");
    EXPECT_FALSE(Ran("decoy"));
}

TEST_F(RunAutorunTest, ARunningEditionEndsTheLauncherQuietly) {
    plat::InstanceLock edition;
    ASSERT_EQ(edition.Acquire("EditionLock"), plat::InstanceLockResult::kAcquired);
    // No autoplay file is written here, so the fixture's own one must name "EditionLock".
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(fReports.empty());
    EXPECT_FALSE(Ran("setup"));
}

TEST_F(RunAutorunTest, RefusalsAndFailedStartsAreReportedWithAFailingStatus) {
    Record("Fenk", "app", "edition");
    EXPECT_EQ(Run(), kAutorunFailed);
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_NE(fReports[0].find("is not an absolute path"), std::string::npos);

    // An executable file the system cannot run.
    WriteFile(fProgram, "not a program\n", 0755);
    Record("Fenk", fApp, "edition");
    EXPECT_EQ(Run(), kAutorunFailed);
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_NE(fReports[0].find("could not be started"), std::string::npos) << fReports[0];

    fs::remove(fProgram);
    // Both programs have to go: with only the recorded one missing, the plan would fall back to
    // the set-up program and start it.
    fs::remove(fDisc + "Setup/Setup");
    EXPECT_EQ(Run(), kAutorunFailed);
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_NE(fReports[0].find("was not found"), std::string::npos);
    EXPECT_FALSE(Ran("edition"));
    EXPECT_FALSE(Ran("setup"));
    EXPECT_FALSE(Ran("decoy"));
}

} // namespace
