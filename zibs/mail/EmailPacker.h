#pragma once
// The e-mail program's packer: it zips the viewer program and has the
// self-extractor builder make one program of the viewer and the project's
// viewer file, which the user attaches to an e-mail. The receiver runs it;
// it unpacks both into a private folder and starts the viewer on the file.
//
// The packer talks to the zip library and the builder only through the two
// interfaces below, in a fixed order with fixed values, and stops at the
// first call that fails. PlatformZipLibrary and PlatformSelfExtractorBuilder
// (EmailPackerTools.h) are the real ones; tests put recording doubles in
// their place. One class serves both editions: edition Tavik's form differs
// only in what it packs (no start-program step; the first member starts).
//
// Threads: the caller's thread; a packer lives on its caller's stack for
// one packing. The zip library calls the request's callback on that thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zibs {

// The one name of the viewer program, wherever it is named: the file in
// the program folder, the member of the e-mail program, the program started.
inline constexpr char kEmailViewerName[] = "viewer";
// The starter program that the builder puts in front of the archive; it
// lies in the program folder, beside the edition's program.
inline constexpr char kEmailStarterName[] = "zibs-mail-stub";
// The temporary archive's names (in a private work folder) and the viewer
// file's name without its extension.
inline constexpr char kEmailZipNameZibs[] = "t3522946.zip";
inline constexpr char kEmailZipNameTavik[] = "t3654925696.zip";
inline constexpr char kEmailDataStem[] = "49836453";
// The e-mail program's extension.
inline constexpr char kEmailProgramExtension[] = "run";

// Where the e-mail program is saved by default: the user's desktop folder,
// else the home folder (ends in '/').
std::string EmailProgramFolder();

// The texts of the packing, filled by the caller and read by
// EmailPacker::Build. Tavik's form leaves the last two empty.
struct EmailParameterBlock {
    enum Entry : size_t {
        kViewerFiles = 0,  // program folder + viewer: the file list handed to the zip library
        kStarter = 1,      // program folder + starter: what the builder begins the program with
        kZipFile = 2,      // work folder + temporary archive name
        kOutput = 3,       // the e-mail program's path, chosen by the user
        kViewerMember = 4, // program folder + viewer: the program's first member
        kDataFile = 5,     // work folder + the viewer file's name
        kStartProgram = 6, // program folder + viewer + ";0": the member to start
        kProgramFolder = 7,
        kEntryCount = 8,
    };
    std::array<std::string, kEntryCount> fEntries;
};

enum class EmailForm { kZibs, kTavik };

// Fills the block from its parts: the program folder and the work folder
// end in '/'; dataFileName is the viewer file's name in the work folder.
EmailParameterBlock MakeEmailParameterBlock(EmailForm form, const std::string& programFolder,
                                            const std::string& workFolder, const std::string& outputPath,
                                            const std::string& dataFileName);

// The zip library's callback: type 11 reports an error of the given kind
// (a message box; answers 1), type 12 asks for the missing-file text (into
// *text; answers 1), type 13 answers 0, any other 1. The arguments not named
// are passed on by the library and not read.
using EmailZipCallback = int32_t (*)(int32_t type, int32_t, int32_t kind, int32_t, std::string* text,
                                     int32_t, int32_t);
int32_t EmailPackerCallback(int32_t type, int32_t, int32_t kind, int32_t, std::string* text, int32_t, int32_t);
// The message text id the callback shows for an error kind.
int32_t EmailZipErrorText(int32_t kind);

// The zip library's parameter record.
struct ZipRequest {
    static constexpr int32_t kAddFiles = 4; // make the archive from the file list
    static constexpr int32_t kTest = 2;     // read the archive back and check every member

    int32_t fSize = 188;
    int32_t fFunctionCode = 0;
    std::string fZipName;
    std::string fFileList;      // paths, one a line
    int32_t fLevel = 5;         // 0 (store) to 10
    int32_t fNoFolderNames = 1; // members are named by their file names alone
    EmailZipCallback fCallback = nullptr;
};

// The zip library: one call with the request; 0 is success. A non-zero
// answer has already been reported through the request's callback.
class ZipLibrary {
public:
    virtual ~ZipLibrary() = default;
    virtual int32_t Zip(ZipRequest& request) = 0;
};

// The builder's working state, handed to every builder call. The packer
// sets the starter's path; the rest belongs to the builder.
struct SelfExtractorContext {
    std::string fStarterPath;
    bool fBegun = false;
    std::string fZipPath;
    std::string fOutputPath;
    std::string fStartProgram;
    std::vector<std::string> fMemberPaths;
    bool fMembersEnded = false;
};

// The self-extractor builder. Every call answers 0 for success or one of
// the failure codes below.
class SelfExtractorBuilder {
public:
    // Settings (the second argument of SetNumber and SetText).
    static constexpr int32_t kDefaults = 0;           // number: 0
    static constexpr int32_t kZipArchive = 200;       // number: 1, the payload is a zip archive
    static constexpr int32_t kStartAfterUnpacking = 301; // number: 1
    static constexpr int32_t kAskForFolder = 600;     // number: 0, unpack into a private folder
    static constexpr int32_t kRemoveAfterwards = 501; // number: 1
    static constexpr int32_t kArchivePath = 100;      // text: the archive to pack
    static constexpr int32_t kOutputPath = 101;       // text: the program to write
    static constexpr int32_t kStartProgram = 103;     // text: "path;0", the member to start
    static constexpr int32_t kFirstMember = 8500;     // text: "1;path", members at 8500, 8600, 8700
    static constexpr int32_t kMemberStep = 100;
    static constexpr int32_t kMemberSlots = 3;

    // Failure codes.
    static constexpr int32_t kRefused = 1;     // a call out of order or a value the builder does not know
    static constexpr int32_t kFileMissing = 2; // the starter, the archive or a member file is missing
    static constexpr int32_t kWriteFailed = 3; // the program could not be written
    static constexpr int32_t kNoMemory = 4;

    virtual ~SelfExtractorBuilder() = default;
    virtual int32_t Begin(SelfExtractorContext& context) = 0;
    virtual int32_t SetNumber(SelfExtractorContext& context, int32_t setting, int32_t value) = 0;
    virtual int32_t SetText(SelfExtractorContext& context, int32_t setting, const std::string& text) = 0;
    virtual int32_t Make(SelfExtractorContext& context, int32_t flags) = 0;
};

class EmailPacker {
public:
    EmailPacker(ZipLibrary& zip, SelfExtractorBuilder& builder, EmailForm form = EmailForm::kZibs);
    ~EmailPacker() = default;
    EmailPacker(const EmailPacker&) = delete;
    EmailPacker& operator=(const EmailPacker&) = delete;

    // Zips the viewer, then builds the program; true when every zip and
    // builder call answered 0. Stops at the first that does not.
    bool Build(const EmailParameterBlock& block);

    void SetZipName(const std::string& path);
    // The two zip calls (make, then test) with fileList as the list; false
    // at the first that fails (the second is then not made).
    bool ZipFiles(const std::string& fileList);
    // Appends a name to the file list (no separator is added).
    void AddFile(const std::string& name);
    // 0 to 10: stored, true; other values: false.
    bool SetLevel(int32_t level);
    // One zip call with the request as it stands.
    int32_t CallZip();

    // The builder's calls in their order; false at the first that fails.
    // The folder is not used by the builder.
    bool BuildSelfExtractor(const std::string& zipPath, const std::string& outputPath,
                            const std::string& viewerPath, const std::string& dataPath,
                            const std::string& viewerMember, const std::string& folder);

    const ZipRequest& Request() const { return fRequest; }
    const SelfExtractorContext& Context() const { return fContext; }
    // After a failed Build: the message text id for the caller to show
    // (222 disk, 223 file missing, 224 memory), or 0 when the zip library
    // has already shown its own message.
    int32_t FailureText() const { return fFailureText; }

private:
    bool Step(int32_t result);

    ZipLibrary& fZip;
    SelfExtractorBuilder& fBuilder;
    EmailForm fForm;
    ZipRequest fRequest;
    SelfExtractorContext fContext;
    int32_t fFailureText = 0;
};

} // namespace zibs
