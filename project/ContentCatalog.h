#pragma once
// The content catalog: every content pack (a ".mms" script file with an
// optional string, picture and blob file beside it) found under the
// program's data folder, and the records the packs register: categories,
// project types, ready-made designs, asset classes and paper definitions.
// The choice pages list categories, the project types of a category, the
// papers of a project type and its ready-mades; the project build and the
// required-pack table look records and packs up here.
//
// The data folder is walked breadth-first (all files of a folder before
// those of its subfolders); no symbolic link is followed, neither to a
// folder nor to a file, so the walk stays inside the data folder and never
// loops (a pack reached through a link inside the folder is found at its own
// place anyway). A pack whose file number is already taken by an open
// script, picture or blob file is refused with the pack error: its loaders
// would take over the first pack's number.
//
// Records are read through CatalogRecord, which bounds every row, text and
// resource id by the entry. A record that cannot be read, or lacks the tag
// that identifies it, is skipped; the pack stays registered.
//
// Threads: built and read on the stage thread only.
// Ownership: the catalog owns its packs and records; a pack owns its string
// table and its loaders. Every pointer the catalog hands out stays valid
// while the catalog lives; the catalog never changes after its scan.

#include "framework/ContentCatalogServices.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "project/PaperFit.h"

#include <cstdint>

class AssetClassInfoBase;
class MMBlobLoader;
class MMPictureLoader;
class MMScriptLoader;
class PaperDefinition;
class SKUTextTable;

using GlobalCategoryID = int32_t;
using GlobalProjectID = int32_t;
using GlobalPaperID = int32_t;

// The tags of the pack index's rows: 0 to 2 are header rows, 3 to 7 name one
// record each.
enum CatalogRecordKind : int16_t {
    kCatalogPartFiles = 0,
    kCatalogPackName = 1,
    kCatalogPackValue = 2,
    kCatalogPaper = 3,
    kCatalogProjectType = 4,
    kCatalogAssetClass = 5,
    kCatalogReadyMade = 6,
    kCatalogCategory = 7,
};

// Numbers of the edition text table the catalog uses.
inline constexpr uint32_t kCatalogDataFolderText = 1000; // the data folder under the program's folder
inline constexpr uint32_t kCatalogDefaultPaperText = 101; // the name of a project type's default paper

// --- Packs ----------------------------------------------------------------------------

class ContentPack {
public:
    // Opens the pack folder + name (a script file) and the files its
    // part-file record names. Null when the script file cannot be opened,
    // its file number is taken (pack error), its string file cannot be read,
    // or its picture or blob file cannot be opened (pack error). Nothing of
    // a refused pack stays open or registered.
    static ContentPack* Open(const UUDirectory& folder, const char* name, bool developer);
    // Deletes the string table, the picture loader, the blob loader and the
    // script loader, in that order.
    ~ContentPack();
    ContentPack(const ContentPack&) = delete;
    ContentPack& operator=(const ContentPack&) = delete;

    // The number in the script file's header: the high 16 bits of every
    // resource id of the pack.
    int16_t FileNumber() const { return fFileNumber; }
    // The pack index's id (file number, entry 0).
    int32_t IndexID() const;
    int32_t Value2() const { return fValue2; }
    int32_t NameText() const { return fNameText; }
    bool IsDeveloper() const { return fDeveloper; }
    // The text of that number in the pack's string file; null without a
    // string file or when the number is absent (or not above 0).
    const char* Text(int32_t number) const;
    // The pack's name text; null when it has none.
    const char* Name() const { return Text(fNameText); }

    SKUTextTable* Strings() const { return fStrings; }
    MMScriptLoader* Scripts() const { return fScripts; }
    MMPictureLoader* Pictures() const { return fPictures; }
    MMBlobLoader* Blobs() const { return fBlobs; }

private:
    ContentPack(int16_t fileNumber, MMScriptLoader* scripts, bool developer);
    // Reads the part-file record and opens its files; false (with the pack
    // error shown where the files call for it) when one fails.
    bool OpenPartFiles(const UUDirectory& folder, int32_t recordID);

    int16_t fFileNumber;
    int32_t fValue2 = 0;
    int32_t fNameText = 0;
    SKUTextTable* fStrings = nullptr;
    bool fDeveloper;
    MMScriptLoader* fScripts;
    MMPictureLoader* fPictures = nullptr;
    MMBlobLoader* fBlobs = nullptr;
};

// Shows the pending error in the pack error box (no owner window, caption
// text 425, the message and, with a system error, a line break and the
// system's text; OK only) and clears it.
void ShowPackError();

// --- Records --------------------------------------------------------------------------

struct CategoryRecord {
    int32_t fNameText = 0; // 0: the category page does not show the entry
    int32_t fValue1 = 0;
    int32_t fValue5 = 0;
    int32_t fButtonTable = -1;
    GlobalCategoryID fCategoryID = 0;
    int32_t fValue4 = 0;
    const ContentPack* fPack = nullptr;

    // The name text of the pack; null when there is none.
    const char* Name() const;
};

struct ProjectTypeRecord {
    static constexpr int32_t kOutputPrinted = 1;
    static constexpr int32_t kOutputEmailed = 2;

    GlobalCategoryID fCategoryID = 0;
    GlobalProjectID fProjectID = 0;
    GlobalPaperID fDefaultPaper = 0;        // for regions other than 1
    GlobalPaperID fDefaultPaperRegion1 = 0; // for region 1
    int32_t fSingleItem = 0;
    int32_t fOutputKind = 0;
    int32_t fButtonTable = -1;
    const ContentPack* fPack = nullptr;
    int32_t fNameText = 0;
    int32_t fExtensionText = 0;
    // Edition Korvad's form only (project/PaperFit.h): the key test of a
    // paper's entries, the fit units and ranges, and the face layout counts.
    int32_t fPaperKey = 0;
    int32_t fPaperValue = 0;
    int32_t fPaperMask = 0;
    int32_t fFitDPI = 0;
    int32_t fMinFaceLayouts = 0;
    int32_t fMaxFaceLayouts = 0;
    UUOwned<PaperFitSet> fPaperFit; // empty in the base form

    const char* Name() const;
    const char* Extension() const;
    // The fit set of the record of the resource id (defaults for what it
    // lacks); null when memory runs out.
    static PaperFitSet* ReadPaperFitSet(int32_t id);
};

class ReadyMadeShortFormInfo {
public:
    int32_t fRecordID = -1;
    int32_t fThumbnail = -1; // picture id; -1 none
    UUGrowableArray<GlobalProjectID> fProjects;
    const ContentPack* fPack = nullptr;
    bool fBlank = false;
    int32_t fNameText = 0; // 0: no name

    // The name text; null for number 0 or when the pack lacks it.
    const char* Name() const;
    // Any text of the ready-made's pack; null when absent.
    const char* Text(int32_t number) const;
    bool ServesProject(GlobalProjectID code) const;
};

// One line of the paper page.
struct PaperListEntry {
    GlobalPaperID fPaperID = 0;
    UUFixedString fName;
};

// --- The catalog ------------------------------------------------------------------------

class ContentCatalog : public ContentCatalogServices {
public:
    // Scans the program folder's data folder (text 1000 of the edition
    // text table), in the record form of the running edition (Korvad's in
    // edition Korvad, else the base form).
    ContentCatalog();
    // Scans the given data folder instead (tests and tools), in the form
    // given.
    explicit ContentCatalog(const UUDirectory& dataFolder, CatalogRecordForm form = CatalogRecordForm::kBase);
    // Deletes paper definitions, project types, class infos, categories,
    // ready-mades, then the packs.
    ~ContentCatalog() override;
    ContentCatalog(const ContentCatalog&) = delete;
    ContentCatalog& operator=(const ContentCatalog&) = delete;

    // The program's data folder: the program folder joined with text 1000;
    // false when it does not exist.
    static bool DataFolder(UUDirectory& out);
    // Walks the folder and adds every pack found; nothing when it does not
    // exist.
    void ScanDataFolder(const UUDirectory& folder);
    // Opens one pack and registers its records; false when the pack cannot
    // be opened. The developer flag is the application's (false without one).
    bool AddPack(const UUDirectory& folder, const char* name);
    bool AddPack(const UUDirectory& folder, const char* name, bool developer);

    // --- lookups: linear, first match wins, null when absent

    const ProjectTypeRecord* FindProjectType(GlobalProjectID code) const;
    const PaperDefinition* FindPaper(GlobalPaperID code) const;
    AssetClassInfoBase* FindAssetClass(int32_t classKey) const;
    bool HasAssetClass(int32_t classKey) const { return FindAssetClass(classKey) != nullptr; }
    // File numbers compare as int16.
    const ContentPack* FindPack(int16_t fileNumber) const;
    bool HasPack(int16_t fileNumber) const { return FindPack(fileNumber) != nullptr; }
    const char* PackName(int16_t fileNumber) const;

    int32_t CategoryCount() const { return fCategories.Count(); }
    const CategoryRecord* CategoryAt(int32_t index) const;
    int32_t ProjectTypeCount() const { return fProjectTypes.Count(); }
    const ProjectTypeRecord* ProjectTypeAt(int32_t index) const;
    int32_t ReadyMadeCount() const { return fReadyMades.Count(); }
    const ReadyMadeShortFormInfo* ReadyMadeAt(int32_t index) const;
    int32_t AssetClassCount() const { return fAssetClasses.Count(); }
    AssetClassInfoBase* AssetClassAt(int32_t index) const;
    int32_t PaperCount() const { return fPapers.Count(); }
    const PaperDefinition* PaperAt(int32_t index) const;
    int32_t PackCount() const { return fPacks.Count(); }
    const ContentPack* PackAt(int32_t index) const;

    // Empties the list and fills it with the project types of the category,
    // in catalog order; true when at least one.
    bool CollectEntriesWithKey(GlobalCategoryID key, UUGrowableArray<const ProjectTypeRecord*>& list) const;
    // Empties the list and fills it with the ready-mades that serve the
    // project type, in catalog order; true when at least one.
    bool ReadyMadesForProject(GlobalProjectID code, UUGrowableArray<const ReadyMadeShortFormInfo*>& list) const;
    // The record form of project types and papers.
    CatalogRecordForm RecordForm() const { return fForm; }

    // The paper page's list for the project type in the application's paper
    // region; true when it is not empty. In edition Korvad's form the papers
    // are those that fit the project type, once for each entry that passes
    // its key test (project/PaperFit.h); the region only chooses the
    // default paper.
    bool PapersForProjectType(GlobalProjectID code, UUGrowableArray<PaperListEntry>& list) const;
    // The same in the given region (0, 1 or 2).
    bool PapersForProjectType(GlobalProjectID code, int32_t region, UUGrowableArray<PaperListEntry>& list) const;

    // ContentCatalogServices: the paper's prompt for the sheet cell.
    const char* PagePrompt(int32_t paperID, int32_t cellIndex) const override;

    // The file hook of the walk: a name longer than four characters ending
    // in ".mms" (any case) is a pack.
    static bool IsPackName(const char* name);

    // The record readers of the pack index's kinds 7, 4 and 6: a new record
    // owned by the caller, null when the record cannot be read or lacks the
    // code that identifies it (category tag 3, project type tag 1). The pack
    // may be null (no texts).
    static CategoryRecord* ReadCategory(const ContentPack* pack, int32_t id);
    static ProjectTypeRecord* ReadProjectType(const ContentPack* pack, int32_t id,
                                              CatalogRecordForm form = CatalogRecordForm::kBase);
    static ReadyMadeShortFormInfo* ReadReadyMade(const ContentPack* pack, int32_t id);

private:
    void Register(ContentPack* pack);
    void AddKorvadPapers(const ProjectTypeRecord& type, UUGrowableArray<PaperListEntry>& list) const;

    CatalogRecordForm fForm = CatalogRecordForm::kBase;
    UUGrowableArray<UUOwned<CategoryRecord>> fCategories;
    UUGrowableArray<UUOwned<ProjectTypeRecord>> fProjectTypes;
    UUGrowableArray<UUOwned<ReadyMadeShortFormInfo>> fReadyMades;
    UUGrowableArray<UUOwned<AssetClassInfoBase>> fAssetClasses;
    UUGrowableArray<UUOwned<PaperDefinition>> fPapers;
    UUGrowableArray<UUOwned<ContentPack>> fPacks;
};

// The identifier under which a blob is written in ready-made scripts: "BID_"
// and the blob file's name of the entry (kept only when the file was opened
// with its names), letters and digits kept, "." or "~" ending it, every
// other character "_". Empty when the id's file is not an open blob file or
// the entry has no name.
UUFixedString BlobIdName(int32_t blobID);
