// The e-mail packer: with recording doubles, the zip and builder calls come
// in their order with their values and stop at the first failure; with the
// real zip library and builder, the program made from the built starter is
// an archive that unzip lists and tests, and running it unpacks into a
// fresh private folder, starts the viewer (here a stand-in script that
// records its arguments) on the data file, removes the folder and ends
// with the viewer's status. A damaged or hostile program is refused with a
// message and a failure status.

#include "zibs/mail/EmailPacker.h"
#include "zibs/mail/EmailPackerTools.h"

#include "platform/DialogScript.h"
#include "platform/Resources.h"
#include "platform/SelfExtract.h"
#include "platform/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zibs {
namespace {

// The message boxes' caption; their texts come from zibs/AlertTexts.txt.
const plat::StringResource kStrings[] = {{1, "Zibs"}};
// Both objects sit at namespace scope, so they are built before the tests start, in the order they
// are written: strings, table, registration. The table points at kStrings instead of holding text
// itself, which is why the array has to come first and live as long as the program.
const plat::ResourceTable kTable{kStrings, 1, nullptr, 0, 0, 0};
const plat::ResourceRegistration kRegistration(kTable);

// ---------------------------------------------------------------------------
// Recording doubles: every call as one line of text; a call answers the
// code set for its place in the list (0 otherwise).

struct Recording {
    // The zip double and the builder double write into this one list, so it shows the order
    // between the two kinds of call as well as within each.
    std::vector<std::string> fCalls;
    // Addresses for comparison only. They point at the packer's context, so they are compared
    // while that packer is still alive.
    std::vector<const SelfExtractorContext*> fContexts;
    // An index that the list cannot reach, so without further setting each call answers 0.
    size_t fFailAt = SIZE_MAX;
    int32_t fFailure = 0;

    // The call is added before the check, so its own index is size() - 1 and a failing call is in
    // the list too. With fFailAt = 2 the first two calls answer 0, the third answers fFailure, and
    // fCalls then holds three entries.
    int32_t Answer(std::string call) {
        fCalls.push_back(std::move(call));
        return fCalls.size() - 1 == fFailAt ? fFailure : 0;
    }
};

// Keeps a reference, so the Recording has to be declared before the double and outlive it.
class RecordingZip : public ZipLibrary {
public:
    explicit RecordingZip(Recording& r) : fRecording(r) {}
    int32_t Zip(ZipRequest& request) override {
        // Stores a copy, because the request comes in by reference and may change between calls;
        // the checks on size, level and callback then see the values as they were at each call.
        fRequests.push_back(request);
        // The brackets keep an empty file list visible: it is written as "[]".
        return fRecording.Answer("zip " + std::to_string(request.fFunctionCode) + " " + request.fZipName + " [" +
                                 request.fFileList + "]");
    }
    std::vector<ZipRequest> fRequests;

private:
    Recording& fRecording;
};

class RecordingBuilder : public SelfExtractorBuilder {
public:
    explicit RecordingBuilder(Recording& r) : fRecording(r) {}
    int32_t Begin(SelfExtractorContext& c) override { return Record(c, "begin " + c.fStarterPath); }
    int32_t SetNumber(SelfExtractorContext& c, int32_t setting, int32_t value) override {
        return Record(c, "number " + std::to_string(setting) + " " + std::to_string(value));
    }
    int32_t SetText(SelfExtractorContext& c, int32_t setting, const std::string& text) override {
        return Record(c, "text " + std::to_string(setting) + " " + text);
    }
    int32_t Make(SelfExtractorContext& c, int32_t flags) override {
        return Record(c, "make " + std::to_string(flags));
    }

private:
    // The four overrides end here, so a builder call adds one context address and one line of
    // text, and its answer comes from the same counter that the zip calls use.
    int32_t Record(SelfExtractorContext& c, std::string call) {
        fRecording.fContexts.push_back(&c);
        return fRecording.Answer(std::move(call));
    }
    Recording& fRecording;
};

// The positions matter to the tests below. Entries 0 and 1 are the zip calls and entries 2 to 14
// the builder calls, which is what the failure test's "failAt < 2" rests on; entry 8, the text for
// setting 103, is the one removed for Tavik. A step added or moved here needs both of those
// adjusted.
const std::vector<std::string> kZibsCalls = {
    "zip 4 /w/t3522946.zip [/p/viewer]",
    "zip 2 /w/t3522946.zip [/p/viewer]",
    "begin /p/zibs-mail-stub",
    "number 0 0",
    "number 200 1",
    "text 100 /w/t3522946.zip",
    "text 101 /d/Card.run",
    "number 301 1",
    "text 103 /p/viewer;0",
    "number 600 0",
    "number 501 1",
    "text 8500 1;/p/viewer",
    "text 8600 1;/w/49836453.zbv",
    "text 8700 1;",
    "make 0",
};

TEST(EmailPackerCalls, EveryCallInOrderWithItsValues) {
    for (const EmailForm form : {EmailForm::kZibs, EmailForm::kTavik}) {
        // New doubles and a new packer for each form, so the second form's calls start again at
        // index 0.
        Recording r;
        RecordingZip zip(r);
        RecordingBuilder builder(r);
        EmailPacker packer(zip, builder, form);
        const EmailParameterBlock block =
            MakeEmailParameterBlock(form, "/p/", "/w/", "/d/Card.run", "49836453.zbv");
        EXPECT_TRUE(packer.Build(block));

        std::vector<std::string> expected = kZibsCalls;
        if (form == EmailForm::kTavik) {
            for (std::string& call : expected) {
                // The archive name occurs in entries 0, 1 and 5; the other entries are left as
                // they are. The 12 is the length of "t3522946.zip", so the folder in front and the
                // file list behind it stay in place.
                const size_t at = call.find("t3522946.zip");
                if (at != std::string::npos) call.replace(at, 12, "t3654925696.zip");
            }
            // Tavik names no program to start.
            expected.erase(expected.begin() + 8);
        }
        EXPECT_EQ(r.fCalls, expected);
        // Every builder call gets the packer's one context.
        for (const SelfExtractorContext* c : r.fContexts) EXPECT_EQ(c, &packer.Context());

        // The zip request's record: size, level, folder-less names, callback.
        ASSERT_EQ(zip.fRequests.size(), 2u);
        for (const ZipRequest& request : zip.fRequests) {
            EXPECT_EQ(request.fSize, 188);
            EXPECT_EQ(request.fLevel, 5);
            EXPECT_EQ(request.fNoFolderNames, 1);
            EXPECT_EQ(request.fCallback, &EmailPackerCallback);
        }
        // After a successful Build the failure text is 0, the same value as after a zip failure,
        // so the result of Build has to be looked at first.
        EXPECT_EQ(packer.FailureText(), 0);
    }
}

TEST(EmailPackerCalls, StopsAtTheFirstFailure) {
    const EmailParameterBlock block =
        MakeEmailParameterBlock(EmailForm::kZibs, "/p/", "/w/", "/d/Card.run", "49836453.zbv");
    // A builder failure gives the message text that fits it; a zip failure
    // has been shown by the zip library's callback already.
    const struct {
        int32_t fCode;
        int32_t fText;
    } kFailures[] = {
        {SelfExtractorBuilder::kRefused, 223},
        {SelfExtractorBuilder::kFileMissing, 223},
        {SelfExtractorBuilder::kWriteFailed, 222},
        {SelfExtractorBuilder::kNoMemory, 224},
    };
    // Lets each of the 15 calls fail with each of the four codes, 60 runs in all, so that no
    // step's answer can be dropped without a test failing.
    for (size_t failAt = 0; failAt < kZibsCalls.size(); ++failAt) {
        for (const auto& failure : kFailures) {
            // Fresh objects in each run keep a failure from one run out of the next.
            Recording r;
            r.fFailAt = failAt;
            r.fFailure = failure.fCode;
            RecordingZip zip(r);
            RecordingBuilder builder(r);
            EmailPacker packer(zip, builder);
            EXPECT_FALSE(packer.Build(block)) << failAt;
            // The expected list is the first failAt + 1 entries: the failing call itself is made,
            // and nothing after it. For failAt = 2 that is both zip calls and "begin".
            EXPECT_EQ(r.fCalls, std::vector<std::string>(kZibsCalls.begin(), kZibsCalls.begin() + failAt + 1))
                << failAt;
            // The code alone does not decide the text. The same kNoMemory gives 0 when a zip call
            // (index 0 or 1) returns it and 224 when a builder call does.
            EXPECT_EQ(packer.FailureText(), failAt < 2 ? 0 : failure.fText) << failAt;
        }
    }
}

TEST(EmailPackerCalls, RequestEditsAndTheEmptyFileList) {
    Recording r;
    RecordingZip zip(r);
    RecordingBuilder builder(r);
    EmailPacker packer(zip, builder);
    EmailParameterBlock block = MakeEmailParameterBlock(EmailForm::kZibs, "/p/", "/w/", "/d/Card.run", "x.zbv");
    // An empty list does not stop the packer: both zip calls are still made, with nothing between
    // the brackets, and Build succeeds.
    block.fEntries[EmailParameterBlock::kViewerFiles].clear();
    EXPECT_TRUE(packer.Build(block));
    EXPECT_EQ(r.fCalls[0], "zip 4 /w/t3522946.zip []");
    EXPECT_EQ(r.fCalls[1], "zip 2 /w/t3522946.zip []");

    // Levels from 0 to 10 are accepted, both ends included. A refused level leaves the earlier one
    // standing, here the 5 that a new packer starts with.
    for (const int32_t level : {-1, 11, 100}) EXPECT_FALSE(packer.SetLevel(level)) << level;
    EXPECT_EQ(packer.Request().fLevel, 5);
    EXPECT_TRUE(packer.SetLevel(0));
    EXPECT_TRUE(packer.SetLevel(10));
    EXPECT_EQ(packer.Request().fLevel, 10);
    // AddFile appends the text as given and puts nothing between two names, so "/a" and "/b"
    // become "/a/b". The exact match also relies on the list having been emptied above.
    packer.AddFile("/a");
    packer.AddFile("/b");
    EXPECT_EQ(packer.Request().fFileList, "/a/b");
    // Called by itself, CallZip sends the request as it stands: function code 2 and the archive
    // name are left from Build, while the file list is the edited one.
    EXPECT_EQ(packer.CallZip(), 0);
    EXPECT_EQ(r.fCalls.back(), "zip 2 /w/t3522946.zip [/a/b]");
}

// The block is compared by position, so this pins which index holds which value. The folders are
// joined to the names as they are, "/w/" + "d.x" giving "/w/d.x", and Tavik leaves the last two
// entries empty.
TEST(EmailPackerCalls, ParameterBlockAndFolder) {
    const EmailParameterBlock zibs = MakeEmailParameterBlock(EmailForm::kZibs, "/p/", "/w/", "/d/C.run", "d.x");
    EXPECT_EQ(zibs.fEntries, (std::array<std::string, 8>{"/p/viewer", "/p/zibs-mail-stub", "/w/t3522946.zip",
                                                         "/d/C.run", "/p/viewer", "/w/d.x", "/p/viewer;0", "/p/"}));
    const EmailParameterBlock tavik = MakeEmailParameterBlock(EmailForm::kTavik, "/p/", "/w/", "/d/C.run", "d.x");
    EXPECT_EQ(tavik.fEntries, (std::array<std::string, 8>{"/p/viewer", "/p/zibs-mail-stub", "/w/t3654925696.zip",
                                                          "/d/C.run", "/p/viewer", "/w/d.x", "", ""}));
    const std::string folder = EmailProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The closing slash is required because the block's paths are made by plain joining; without
    // it "/p" and "viewer" would run together.
    EXPECT_EQ(folder.back(), '/');
}

// ---------------------------------------------------------------------------
// The zip library's callback.

class EmailPackerDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/email-packer-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = std::string(folder) + "/";
        // The variables and the script file are put in place before the restart, so that the
        // dialog script begins with this test's own folder.
        setenv("PC_DIALOG_SCRIPT", (fFolder + "script").c_str(), 1);
        setenv("PC_DIALOG_LOG", (fFolder + "log").c_str(), 1);
        std::ofstream(fFolder + "script") << "";
        plat::RestartDialogScript();
    }
    void TearDown() override {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        // Restarted after the variables are gone, so a later test does not go on with this one's
        // script.
        plat::RestartDialogScript();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not end the test run.
        fs::remove_all(fFolder, ignored);
    }
    // A file that is missing or cannot be opened reads as an empty string, so a search for a
    // message in it fails the check and does not throw.
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Script(const std::string& lines) {
        // The stream is a temporary that closes at the end of this statement, so the lines are on
        // disk before the restart.
        std::ofstream(fFolder + "script") << lines;
        plat::RestartDialogScript();
    }
    std::string fFolder;
};

TEST_F(EmailPackerDialogs, CallbackAnswersAndMessages) {
    // Pairs of the callback's kind and the message text number that must come out for it; several
    // kinds share one text. The kinds 0, 2, 13 and 20 give 223, the number that the builder's
    // kRefused and kFileMissing also lead to.
    const struct {
        int32_t fKind;
        int32_t fText;
    } kKinds[] = {{1, 224}, {3, 224}, {4, 224}, {10, 211}, {12, 211}, {11, 222}, {14, 222},
                  {15, 222}, {17, 222}, {18, 222}, {19, 222}, {0, 223}, {2, 223}, {13, 223}, {20, 223}};
    for (const auto& k : kKinds) EXPECT_EQ(EmailZipErrorText(k.fKind), k.fText) << k.fKind;

    std::string text;
    // These calls need no scripted answer. Kinds 12 and 7 are answered with 1 and kind 13 with 0,
    // so the return value depends on the kind.
    EXPECT_EQ(EmailPackerCallback(12, 0, 0, 0, &text, 0, 0), 1);
    EXPECT_EQ(text, "File to be zipped not found");
    EXPECT_EQ(EmailPackerCallback(13, 0, 0, 0, &text, 0, 0), 0);
    EXPECT_EQ(EmailPackerCallback(7, 0, 0, 0, &text, 0, 0), 1);
    Script("messagebox ok\n");
    // This call, with its third argument 1, puts up a message box. The scripted "ok" has to be
    // there first, and the log is where the test reads what the box said.
    EXPECT_EQ(EmailPackerCallback(11, 0, 1, 0, &text, 0, 0), 1);
    EXPECT_NE(Read(fFolder + "log").find("You don't have enough memory"), std::string::npos) << Read(fFolder + "log");
}

// ---------------------------------------------------------------------------
// The real zip library and builder with the built starter.

class EmailProgram : public EmailPackerDialogs {
protected:
    void SetUp() override {
        // The base part comes first because it makes fFolder, from which the paths below are
        // built.
        EmailPackerDialogs::SetUp();
        for (const char* sub : {"program", "work", "out", "tmp"}) fs::create_directory(fFolder + sub);
        fProgramFolder = fFolder + "program/";
        fWorkFolder = fFolder + "work/";
        // The starter is copied in under the name the packer looks for, so that a test can delete
        // this copy without touching the built one.
        fs::copy_file(EMAIL_STARTER_PATH, fProgramFolder + kEmailStarterName);
        // The stand-in viewer records its name, its arguments, its folder's
        // mode, the files beside it and the data it was given.
        Write(fProgramFolder + kEmailViewerName,
              "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$#\" \"$1\"; stat -c %a \"$(dirname \"$1\")\"; "
              "ls \"$(dirname \"$1\")\"; cat \"$1\"; } > '" +
                  fFolder + "record'\nexit 7\n",
              fs::perms(0755));
        Write(fWorkFolder + kDataName, "viewer file bytes");
        fOutput = fFolder + "out/Card.run";
    }
    void Write(const std::string& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
        // The temporary stream is closed before the mode is set and before anything runs the file;
        // Linux refuses to execute a file that is still open for writing. Setting the mode
        // explicitly makes it independent of the umask.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        fs::permissions(path, mode);
    }
    EmailParameterBlock Block() {
        return MakeEmailParameterBlock(EmailForm::kZibs, fProgramFolder, fWorkFolder, fOutput, kDataName);
    }
    // Packs with the real zip library and builder: -1 on success, else the
    // packer's failure text.
    int32_t Pack() {
        PlatformZipLibrary zip;
        PlatformSelfExtractorBuilder builder;
        EmailPacker packer(zip, builder);
        // Success needs a value of its own: 0 is already taken by a zip failure whose message has
        // been shown, as in the missing viewer case below.
        return packer.Build(Block()) ? -1 : packer.FailureText();
    }
    // Runs a command through the shell and answers its exit status; its
    // output goes to "out.txt".
    int Shell(const std::string& command) {
        const std::string status = fFolder + "status.txt";
        // Without this, a shell that fails to write the file would leave the status of the command
        // before it to be read.
        fs::remove(status);
        // The command's status is written to a file by echo, because the value of std::system is
        // that of the whole line, in the system's encoded form. A value of -1 means that no shell
        // could be started.
        if (std::system((command + " > '" + fFolder + "out.txt' 2>&1; echo $? > '" + status + "'").c_str()) == -1) {
            return -1;
        }
        const std::string text = Read(status);
        return text.empty() ? -1 : std::atoi(text.c_str());
    }
    // Runs the program at path with the test's temp folder.
    int Run(const std::string& path) {
        // Written in front of the command, the assignment holds for this one program and leaves
        // the test's own environment alone. The private folder is then made below "tmp", where the
        // tests can look for leftovers.
        return Shell("TMPDIR='" + fFolder + "tmp' '" + path + "'");
    }
    std::string Output() { return Read(fFolder + "out.txt"); }

    static constexpr char kDataName[] = "49836453.zbv";
    std::string fProgramFolder;
    std::string fWorkFolder;
    std::string fOutput;
};

TEST_F(EmailProgram, PackedProgramIsAZipThatRunsTheViewer) {
    ASSERT_EQ(Pack(), -1);
    EXPECT_EQ(fs::status(fOutput).permissions() & fs::perms::all, fs::perms(0755));
    // The literal is split because a hex escape takes in as many hex digits as follow; written
    // together, the E of "ELF" would become part of it.
    EXPECT_EQ(Read(fOutput).compare(0, 4, "\x7f" "ELF"), 0);

    ASSERT_EQ(Shell("unzip -l '" + fOutput + "'"), 0) << Output();
    EXPECT_NE(Output().find("viewer"), std::string::npos) << Output();
    EXPECT_NE(Output().find(kDataName), std::string::npos) << Output();
    EXPECT_NE(Output().find("2 files"), std::string::npos) << Output();
    ASSERT_EQ(Shell("unzip -t '" + fOutput + "'"), 0) << Output();
    EXPECT_NE(Output().find("No errors detected"), std::string::npos) << Output();
    // unzip prints this warning when an archive's offsets do not count the bytes in front of it.
    // Its absence shows that they are measured from the start of the whole program, starter
    // included.
    EXPECT_EQ(Output().find("extra bytes"), std::string::npos) << Output();

    EXPECT_EQ(Run(fOutput), 7) << Output();
    // The record lies outside the private folder and so outlasts it. The lines are read in the
    // order the script writes them: name, argument count, argument, mode, two file names, then the
    // data.
    std::istringstream record(Read(fFolder + "record"));
    std::string viewer, count, data, mode, first, second, content;
    std::getline(record, viewer);
    std::getline(record, count);
    std::getline(record, data);
    std::getline(record, mode);
    std::getline(record, first);
    std::getline(record, second);
    std::getline(record, content);
    const std::string folder = fs::path(data).parent_path().string();
    EXPECT_EQ(fs::path(folder).parent_path().string(), fFolder + "tmp");
    EXPECT_EQ(viewer, folder + "/viewer");
    EXPECT_EQ(count, "1");
    EXPECT_EQ(data, folder + "/" + kDataName);
    // Mode 700 gives access to the owner alone.
    EXPECT_EQ(mode, "700");
    // ls sorts its names, which puts the digits before "viewer". A third file would push the data
    // one line down, so the check on content below would notice it as well.
    EXPECT_EQ(first + " " + second, std::string(kDataName) + " viewer");
    EXPECT_EQ(content, "viewer file bytes");
    // The folder is gone, and nothing else was left.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(fFolder + "tmp"));

    // Packing again replaces the program.
    Write(fWorkFolder + kDataName, "second");
    ASSERT_EQ(Pack(), -1);
    EXPECT_EQ(Run(fOutput), 7) << Output();
    EXPECT_NE(Read(fFolder + "record").find("second"), std::string::npos);

    // A viewer that the system's loader cannot start (status 127, as when
    // its Qt libraries are missing) gets a message naming the packages.
    Write(fProgramFolder + kEmailViewerName, "#!/bin/sh\nexit 127\n", fs::perms(0755));
    // The viewer is stored inside the program, so a changed viewer takes effect only after packing
    // again.
    ASSERT_EQ(Pack(), -1);
    EXPECT_EQ(Run(fOutput), 127);
    EXPECT_NE(Output().find("libqt6widgets6"), std::string::npos) << Output();
}

TEST_F(EmailProgram, FailuresAreReportedAndKeepTheOldProgram) {
    // Known bytes in the output's place; the last check of this test finds them unchanged after
    // three failed packings.
    Write(fOutput, "old program");
    // No viewer: the zip library says so through its callback's box.
    Script("messagebox ok\n");
    fs::rename(fProgramFolder + kEmailViewerName, fFolder + "viewer.away");
    // 0 and not 223, because the failure came from the zip step, which has already shown its
    // message.
    EXPECT_EQ(Pack(), 0);
    EXPECT_NE(Read(fFolder + "log").find("A required file is missing"), std::string::npos) << Read(fFolder + "log");
    fs::rename(fFolder + "viewer.away", fProgramFolder + kEmailViewerName);

    // No starter: the builder fails at its last step.
    fs::remove(fProgramFolder + kEmailStarterName);
    EXPECT_EQ(Pack(), 223);
    // No data file.
    fs::copy_file(EMAIL_STARTER_PATH, fProgramFolder + kEmailStarterName);
    fs::remove(fWorkFolder + kDataName);
    // The zip calls name only the viewer, while the data file reaches the builder as a setting.
    // Its absence is therefore a builder failure with text 223, not a zip failure with 0.
    EXPECT_EQ(Pack(), 223);
    EXPECT_EQ(Read(fOutput), "old program");
}

TEST_F(EmailProgram, DamagedOrHostileProgramsAreRefused) {
    ASSERT_EQ(Pack(), -1);
    // The cases below are altered copies of this program or of its archive, so each starts from
    // something that is known to pack.
    const std::string good = Read(fOutput);
    const std::string starter = Read(EMAIL_STARTER_PATH);
    const std::string archivePath = fWorkFolder + kEmailZipNameZibs;
    const std::string archive = Read(archivePath);
    std::vector<plat::ZipMember> members;
    // The archive is still in the work folder after packing. It is read here as a file of its own,
    // with base 0, so the members' offsets count from its first byte.
    ASSERT_TRUE(plat::ReadZipDirectory(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), 0, &members));
    ASSERT_EQ(members.size(), 2u);
    // The alterations below use index 1 for the data file; if the order changed they would hit the
    // viewer instead, so the test stops here.
    ASSERT_EQ(members[1].fName, kDataName);

    auto image = [&](const std::string& zip, const std::vector<std::string>& names) {
        std::string result;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // lambda that returns a string.
        EXPECT_TRUE(plat::MakeSelfExtractingImage(starter, zip, names, &result));
        return result;
    };
    // Builds a regular archive with the viewer and one member of the given name, and passes the
    // same name to the image. The name is thus the one thing left to refuse.
    auto hostile = [&](const std::string& name) {
        const std::string source = fFolder + "source";
        Write(source, "x");
        plat::ZipWriter writer;
        const std::string path = fFolder + "hostile.zip";
        EXPECT_EQ(writer.Open(path.c_str(), plat::ZipWriter::Mode::kCreate), 0);
        EXPECT_EQ(writer.AddFile("viewer", (fProgramFolder + kEmailViewerName).c_str(), 6), 0);
        EXPECT_EQ(writer.AddFile(name.c_str(), source.c_str(), 6), 0);
        EXPECT_EQ(writer.Close(), 0);
        return image(Read(path), {"viewer", name});
    };
    std::string trailer = good;
    // Flipping a single bit with XOR is sure to change the byte, whatever its value.
    trailer[trailer.size() - 3] ^= 0x20;
    std::string payload = good;
    // The archive follows the starter in the program, so an archive offset is moved on by the
    // starter's size: with a starter of 1000 bytes and data at 200, byte 1200 is changed.
    payload[starter.size() + members[1].fDataOffset] ^= 0x20;
    std::string oversized = archive;
    for (int i = 0; i < 4; ++i) {
        // Offset 24 of a zip directory entry holds the unpacked size as four bytes, lowest first.
        // The loop writes 00 00 00 50, a claimed 1342177280 bytes for a member that has 17. The
        // archive is altered before the image is made from it.
        oversized[members[1].fDirectoryEntry + 24 + i] = static_cast<char>(0x50000000u >> (8 * i));
    }

    const struct {
        const char* fName;
        std::string fImage;
        const char* fMessage;
    } kCases[] = {
        {"damaged trailer", trailer, "cannot be found"},
        {"damaged payload", payload, "does not match its checksum"},
        {"member with ..", hostile("..hidden"), "unsafe name \"..hidden\""},
        {"member with /", hostile("sub/file"), "unsafe name \"sub/file\""},
        {"member leaving", hostile("../../file"), "unsafe name"},
        {"oversized member", image(oversized, {"viewer", kDataName}), "too large \"49836453.zbv\""},
    };
    for (const auto& c : kCases) {
        // A record left by an earlier case would look like a viewer started in this one.
        fs::remove(fFolder + "record");
        Write(fFolder + "case.run", c.fImage, fs::perms(0755));
        EXPECT_EQ(Run(fFolder + "case.run"), 125) << c.fName << ": " << Output();
        EXPECT_NE(Output().find(c.fMessage), std::string::npos) << c.fName << ": " << Output();
        EXPECT_FALSE(fs::exists(fFolder + "record")) << c.fName;
        // A refusal also leaves nothing behind in the temp folder, whether it came before or after
        // unpacking began.
        EXPECT_TRUE(fs::is_empty(fFolder + "tmp")) << c.fName;
    }
}

} // namespace
} // namespace zibs
