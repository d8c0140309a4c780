/*
 * Finds content packs under the data folder, opens them with their string, picture and blob files,
 * and keeps the records they list for lookup. A folder walk hands each pack name to AddPack;
 * ContentPack::Open checks and opens the files, and Register reads the pack's index and builds one
 * object per known row. Lookups then scan these arrays in the order of registration, so the first
 * match wins. The records point into their packs for texts, so the packs have to outlive them.
 * Failures pass through the shared AFErrorState, which is shown or cleared before the next pack.
 */
#include "project/ContentCatalog.h"

#include "engine/MMBlobFile.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMPictureResourceFile.h"
#include "engine/MMScriptFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/SKUTextTable.h"
#include "foundation/UUStrings.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "platform/MessageBox.h"
#include "project/AssetClassInfo.h"
#include "project/CatalogRecord.h"
#include "project/PaperDefinition.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Part-file record tags.
constexpr int16_t kPartStrings = 0;
constexpr int16_t kPartBlobs = 1;
constexpr int16_t kPartPictures = 2;

// Category record tags.
constexpr int16_t kCategoryName = 0;
constexpr int16_t kCategoryValue1 = 1;
constexpr int16_t kCategoryButtons = 2;
constexpr int16_t kCategoryID = 3;
constexpr int16_t kCategoryValue4 = 4;
constexpr int16_t kCategoryValue5 = 5;

// Project type record tags.
constexpr int16_t kTypeCategory = 0;
constexpr int16_t kTypeProjectID = 1;
constexpr int16_t kTypeName = 2;
constexpr int16_t kTypeExtension = 3;
constexpr int16_t kTypeButtons = 4;
constexpr int16_t kTypeSingleItem = 5;
constexpr int16_t kTypeOutputKind = 6;
constexpr int16_t kTypeDefaultPaper = 7;
constexpr int16_t kTypeDefaultPaperRegion1 = 8;

// Ready-made record tags read here (the project build reads the rest).
constexpr int16_t kReadyThumbnail = 0;
constexpr int16_t kReadyName = 1;
constexpr int16_t kReadyBlank = 2;
constexpr int16_t kReadyProject = 3;

constexpr char kPackExtension[] = ".mms";
constexpr char kStringFileExtension[] = ".txt";
constexpr char kBlobNamePrefix[] = "BID_";

// Only the text is folded to lower case, so the tail has to be given in lower case: "PACK.MMS"
// ends with ".mms". Letters outside A to Z are compared as they are.
bool EndsWithIgnoringCase(const char* text, const char* tail) {
    const size_t length = std::strlen(text);
    const size_t tailLength = std::strlen(tail);
    if (length < tailLength) return false;
    const char* start = text + length - tailLength;
    for (size_t i = 0; i < tailLength; ++i) {
        char c = start[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// A part file lies in the pack's folder: a plain name, no folder in it.
bool IsPlainFileName(const char* name) {
    // The empty name is refused too; CatalogRecord::Text gives one when a row holds no usable
    // text.
    return name[0] != '\0' && std::strchr(name, kUUPathSeparator) == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// The number in a resource file's header, read without checksum test; -1
// when the file cannot be opened (nothing stays recorded).
template <class File>
int32_t HeaderFileNumber(const UUDirectory& folder, const char* name) {
    File file;
    if (!file.Open(folder, name, false, false)) {
        AFErrorState::Clear();
        return -1;
    }
    const int32_t number = static_cast<int16_t>(file.FileNumber());
    // Closed again at once, because the loader opens the same file for itself afterwards.
    file.CloseIfOpen();
    return number;
}

// The error has to be recorded first, since ShowPackError takes its text from the error state and
// then clears it.
void ShowPackErrorFor(int32_t code, const UUDirectory& folder, const char* file) {
    AFErrorState::Record(code, folder, file, 0);
    ShowPackError();
}

// Opens the picture or blob file of a pack as its loader; null after the
// pack error when the name is not a plain file name, the file's number is
// taken by an open file of its kind, or the file does not open.
template <class File, class Loader, class Collection>
Loader* OpenPartLoader(const UUDirectory& folder, const char* file, int32_t notFoundCode,
                       Collection* (*registered)(int32_t id), bool keepNames) {
    if (!IsPlainFileName(file)) {
        ShowPackErrorFor(notFoundCode, folder, file);
        return nullptr;
    }
    const int32_t number = HeaderFileNumber<File>(folder, file);
    // A file whose header could not be read (-1) is let through: the loader's own attempt then
    // fails and leaves the error that is shown below.
    if (number != -1 && registered(MakeResourceID(number, 0)) != nullptr) {
        ShowPackErrorFor(MME_RESOURCE_FILE_NUMBER_IN_USE, folder, file);
        return nullptr;
    }
    Loader* loader = Loader::Open(folder, file, keepNames);
    if (loader == nullptr) ShowPackError();
    return loader;
}

// The walk of the data folder: every pack file goes to the catalog.
class ResourceProcessor : public RecursiveDirectoryEntryProcessor {
public:
    explicit ResourceProcessor(ContentCatalog& catalog) : fCatalog(catalog) {}

    bool VisitFile(const UUDirectory& directory, const UUDirectoryEntry& entry) override {
        // Files with other names are passed over without a message.
        if (ContentCatalog::IsPackName(entry.fName.Text())) (void)fCatalog.AddPack(directory, entry.fName.Text());
        return true; // a pack that fails never stops the walk
    }

private:
    ContentCatalog& fCatalog;
};

// Gives a borrowed pointer, null outside the array. The loops below stay under Count and can use
// the result directly; the public At methods pass the null on to their callers.
template <class T>
T* At(const UUGrowableArray<UUOwned<T>>& array, int32_t index) {
    return index >= 0 && index < array.Count() ? array.ItemAt(index)->Get() : nullptr;
}

// The array takes ownership of the object, so the caller must not delete it afterwards.
template <class T>
void Append(UUGrowableArray<UUOwned<T>>& array, T* object) {
    array.InsertAt(array.Count(), UUOwned<T>(object));
}

// No record tag here is negative, so -1 can mean that any loaded record will do, as for
// ready-mades.
constexpr int16_t kNoIdentifyingTag = -1;

// A new, empty record of the kind for the loaded record; null when the
// record does not load, lacks the tag that identifies its kind (unless
// kNoIdentifyingTag) or memory runs out.
template <class T>
T* NewRecordFor(const CatalogRecord& record, int16_t identifyingTag) {
    if (!record.IsLoaded() || (identifyingTag != kNoIdentifyingTag && !record.Has(identifyingTag))) return nullptr;
    return new (std::nothrow) T();
}

} // namespace

// --- The pack error -----------------------------------------------------------------------

void ShowPackError() {
    UUFixedString caption;
    UUGetStringWithDefault(kAFErrorCaptionNumber, caption, kAFErrorCaptionDefault);
    // MessageText and SystemText share one buffer: the first is copied
    // before the second is asked for.
    std::string body = AFErrorState::MessageText();
    if (AFErrorState::SystemErrorNumber() != 0) {
        body += "\n";
        body += AFErrorState::SystemText();
    }
    (void)plat::ShowMessageBox(plat::kNoWindow, body, caption.Text(), plat::MessageBoxButtons::kOk,
                               plat::MessageBoxIcon::kInformation);
    // Without this the next pack's failure could be mixed up with the error just shown.
    AFErrorState::Clear();
}

// --- ContentPack --------------------------------------------------------------------------

// Editions Korvad and Plinkoro keep no developer flag: their packs open the
// picture and blob files without entry names.
ContentPack::ContentPack(int16_t fileNumber, MMScriptLoader* scripts, bool developer)
    : fFileNumber(fileNumber), fDeveloper(developer && CurrentEditionKind() == EditionKind::kFenk),
      fScripts(scripts) {}

// Also runs for a pack whose OpenPartFiles gave up halfway, so the picture and blob loaders may
// still be null here.
ContentPack::~ContentPack() {
    SKUTextTable::Delete(fStrings);
    fStrings = nullptr;
    delete fPictures;
    fPictures = nullptr;
    delete fBlobs;
    fBlobs = nullptr;
    delete fScripts;
    fScripts = nullptr;
}

// Entry 0 of the pack's script file is its index, the record from which Open and Register start.
int32_t ContentPack::IndexID() const { return MakeResourceID(fFileNumber, 0); }

// Numbers of 0 or less mean no text, which matches the fallback of 0 used when the records are
// read. The answer is then null, not an empty string, so callers have to test it.
const char* ContentPack::Text(int32_t number) const {
    if (fStrings == nullptr || number <= 0) return nullptr;
    return fStrings->Find(static_cast<uint32_t>(number));
}

// Returns a pack with its part files open, or null with nothing left open by it. A pack file that
// cannot be opened is passed over silently; a file number already in use, or a picture or blob
// file that fails, shows the pack error.
ContentPack* ContentPack::Open(const UUDirectory& folder, const char* name, bool developer) {
    const int32_t number = HeaderFileNumber<MMScriptFile>(folder, name);
    if (number == -1) return nullptr;
    // A second loader of a number would take the number over from the first
    // pack, whose records would then read the second pack's entries.
    if (gScriptRegistry.Find(static_cast<uint16_t>(number)) != nullptr) {
        ShowPackErrorFor(MME_RESOURCE_FILE_NUMBER_IN_USE, folder, name);
        return nullptr;
    }
    MMScriptLoader* scripts = MMScriptLoader::Open(folder, name);
    if (scripts == nullptr) {
        AFErrorState::Clear();
        return nullptr;
    }
    ContentPack* pack = new (std::nothrow) ContentPack(static_cast<int16_t>(number), scripts, developer);
    // The loader belongs to the pack only once the pack exists, so it has to be deleted here by
    // hand.
    if (pack == nullptr) {
        delete scripts;
        return nullptr;
    }
    // The index is found through the open script file, so it can be read only after the loader is
    // in place.
    const CatalogRecord index(pack->IndexID());
    pack->fNameText = index.Long(kCatalogPackName, 0);
    pack->fValue2 = index.Long(kCatalogPackValue, 0);
    // A pack without this row is complete without part files. When the row is there but names no
    // entry, the id is -1, the record has no rows, and the pack opens without parts as well.
    if (index.Has(kCatalogPartFiles) && !pack->OpenPartFiles(folder, index.ResourceID(kCatalogPartFiles))) {
        delete pack;
        return nullptr;
    }
    return pack;
}

// A part without a row is optional, but one that is named has to open. After a failure the parts
// opened so far stay in the pack, and Open deletes them with it.
bool ContentPack::OpenPartFiles(const UUDirectory& folder, int32_t recordID) {
    const CatalogRecord record(recordID);

    if (record.Has(kPartStrings)) {
        // The string file is named with or without its ".txt".
        std::string base = record.Text(kPartStrings);
        // The size of the constant counts its closing zero, hence the minus 1: "PARTS.TXT" loses 4
        // characters and becomes "PARTS". A bare ".txt" becomes empty and fails the name test
        // below.
        if (EndsWithIgnoringCase(base.c_str(), kStringFileExtension))
            base.resize(base.size() - (sizeof(kStringFileExtension) - 1));
        fStrings = IsPlainFileName(base.c_str()) ? SKUTextTable::Create(folder, base.c_str()) : nullptr;
        // Unlike a picture or blob file, a string file that does not open drops the pack without
        // calling ShowPackError.
        if (fStrings == nullptr) {
            AFErrorState::Clear();
            return false;
        }
    }

    if (record.Has(kPartPictures)) {
        // The error code passed here serves the case of a name that is not a plain file name; for
        // other failures the loader's own error or the number clash is shown.
        fPictures = OpenPartLoader<MMPictureResourceFile, MMPictureLoader>(
            folder, record.Text(kPartPictures), MME_PICTURE_RESOURCE_FILE_NOT_FOUND, &MMPictureCollectionFromID,
            fDeveloper);
        if (fPictures == nullptr) return false;
    }
    if (record.Has(kPartBlobs)) {
        fBlobs = OpenPartLoader<MMBlobResourceFile, MMBlobLoader>(
            folder, record.Text(kPartBlobs), MME_BLOB_RESOURCE_FILE_NOT_FOUND, &MMBlobCollectionFromID, fDeveloper);
        if (fBlobs == nullptr) return false;
    }
    return true;
}

// --- Records ------------------------------------------------------------------------------

const char* CategoryRecord::Name() const { return fPack ? fPack->Text(fNameText) : nullptr; }

const char* ProjectTypeRecord::Name() const { return fPack ? fPack->Text(fNameText) : nullptr; }

const char* ProjectTypeRecord::Extension() const { return fPack ? fPack->Text(fExtensionText) : nullptr; }

// Name and Text give null without a pack or without a text of that number, so a caller needs its
// own substitute.
const char* ReadyMadeShortFormInfo::Name() const { return fNameText != 0 ? Text(fNameText) : nullptr; }

const char* ReadyMadeShortFormInfo::Text(int32_t number) const { return fPack ? fPack->Text(number) : nullptr; }

// A linear search through the project codes that ReadReadyMade collected; a ready-made with no
// project rows serves none.
bool ReadyMadeShortFormInfo::ServesProject(GlobalProjectID code) const {
    for (int32_t i = 0; i < fProjects.Count(); ++i)
        if (*fProjects.ItemAt(i) == code) return true;
    return false;
}

// --- ContentCatalog ------------------------------------------------------------------------

ContentCatalog::ContentCatalog()
    : fForm(CurrentEditionKind() == EditionKind::kKorvad ? CatalogRecordForm::kKorvad : CatalogRecordForm::kBase) {
    UUDirectory folder;
    // Without a data folder the catalog simply stays empty. The form is already set at this point,
    // which matters because Register reads records by it during the scan.
    if (DataFolder(folder)) ScanDataFolder(folder);
}

// Takes folder and record form from the caller, so neither the program directory nor the edition
// is consulted for them.
ContentCatalog::ContentCatalog(const UUDirectory& dataFolder, CatalogRecordForm form) : fForm(form) {
    ScanDataFolder(dataFolder);
}

ContentCatalog::~ContentCatalog() {
    // Records first: they point into the packs.
    fPapers.RemoveAll();
    fProjectTypes.RemoveAll();
    fAssetClasses.RemoveAll();
    fCategories.RemoveAll();
    fReadyMades.RemoveAll();
    fPacks.RemoveAll();
}

bool ContentCatalog::DataFolder(UUDirectory& out) {
    // Cleared first, so that the early return below leaves no old path behind.
    out.Clear();
    UUDirectory program;
    UUFixedString name;
    if (!UUGetProgramDirectory(program) || !UUGetString(kCatalogDataFolderText, name)) return false;
    return UUMakeSubdirectoryPath(program, name.Text(), out);
}

void ContentCatalog::ScanDataFolder(const UUDirectory& folder) {
    if (!UUDirectoryExists(folder)) return;
    ResourceProcessor processor(*this);
    (void)processor.Walk(folder);
}

bool ContentCatalog::IsPackName(const char* name) {
    // The length test keeps out a file named just ".mms"; "a.mms" is the shortest name that
    // passes.
    return name != nullptr && std::strlen(name) > 4 && EndsWithIgnoringCase(name, kPackExtension);
}

bool ContentCatalog::AddPack(const UUDirectory& folder, const char* name) {
    const Application* application = Application::Current();
    // Without a running application the pack is opened as for an ordinary user.
    return AddPack(folder, name, application != nullptr && application->IsVantorUser());
}

bool ContentCatalog::AddPack(const UUDirectory& folder, const char* name, bool developer) {
    ContentPack* pack = ContentPack::Open(folder, name, developer);
    if (pack == nullptr) return false;
    // The pack is stored before its records are made, because they keep a pointer to it. A pack
    // that opens counts as added even when none of its rows yields a record.
    Append(fPacks, pack);
    Register(pack);
    return true;
}

// Goes through the index once; the tag of a row picks the reader and its value names the record to
// read. A reader that gives null costs that one entry, and the walk goes on.
void ContentCatalog::Register(ContentPack* pack) {
    const CatalogRecord index(pack->IndexID());
    for (int32_t row = 0; row < index.RowCount(); ++row) {
        // Read for each row before the tag is looked at; for header rows the result is meaningless
        // and goes unused.
        const int32_t id = index.ResourceIDAtRow(row);
        switch (index.TagAt(row)) {
        case kCatalogPaper:
            if (PaperDefinition* paper = PaperDefinition::Create(pack, id, fForm)) Append(fPapers, paper);
            break;
        case kCatalogProjectType:
            if (ProjectTypeRecord* type = ReadProjectType(pack, id, fForm)) Append(fProjectTypes, type);
            break;
        case kCatalogAssetClass:
            if (AssetClassInfoBase* info = MakeAssetClassInfo(pack, id)) {
                // Asset classes are the one kind joined across packs: a second info with the same
                // key is merged into the first and deleted, so pointers to the registered one stay
                // valid. The other kinds are appended even when a code repeats.
                if (AssetClassInfoBase* registered = FindAssetClass(info->ClassKey())) {
                    registered->MergeFrom(*info);
                    delete info;
                } else {
                    Append(fAssetClasses, info);
                }
            }
            break;
        case kCatalogReadyMade:
            if (ReadyMadeShortFormInfo* readyMade = ReadReadyMade(pack, id)) Append(fReadyMades, readyMade);
            break;
        case kCatalogCategory:
            if (CategoryRecord* category = ReadCategory(pack, id)) Append(fCategories, category);
            break;
        default:
            break; // header rows and unknown kinds register nothing
        }
    }
}

CategoryRecord* ContentCatalog::ReadCategory(const ContentPack* pack, int32_t id) {
    const CatalogRecord record(id);
    // A category nobody can choose (no id) is no entry.
    CategoryRecord* category = NewRecordFor<CategoryRecord>(record, kCategoryID);
    if (category == nullptr) return nullptr;
    // Missing rows leave 0 in the number fields and -1 as the button table, so one absent value
    // does not cost the category.
    category->fNameText = record.Long(kCategoryName, 0);
    category->fValue1 = record.Long(kCategoryValue1, 0);
    category->fButtonTable = record.ResourceID(kCategoryButtons);
    category->fCategoryID = record.Long(kCategoryID, 0);
    category->fValue4 = record.Long(kCategoryValue4, 0);
    category->fValue5 = record.Long(kCategoryValue5, 0);
    category->fPack = pack;
    return category;
}

// Reads the fields common to both forms, then those of the given form. Only a record with a
// project id row becomes a type, since FindProjectType looks types up by that id.
ProjectTypeRecord* ContentCatalog::ReadProjectType(const ContentPack* pack, int32_t id, CatalogRecordForm form) {
    const CatalogRecord record(id);
    ProjectTypeRecord* type = NewRecordFor<ProjectTypeRecord>(record, kTypeProjectID);
    if (type == nullptr) return nullptr;
    type->fCategoryID = record.Long(kTypeCategory, 0);
    type->fProjectID = record.Long(kTypeProjectID, 0);
    type->fButtonTable = record.ResourceID(kTypeButtons);
    type->fSingleItem = record.Long(kTypeSingleItem, 0);
    type->fOutputKind = record.Long(kTypeOutputKind, 0);
    type->fNameText = record.Long(kTypeName, 0);
    type->fExtensionText = record.Long(kTypeExtension, 0);
    type->fPack = pack;
    if (form == CatalogRecordForm::kKorvad) {
        if (!ReadKorvadProjectTypeFields(record, *type)) {
            // The type is not yet in the catalog, so it is deleted here; a Korvad record whose own
            // fields cannot be read registers nothing.
            delete type;
            return nullptr;
        }
    } else {
        type->fDefaultPaper = record.Long(kTypeDefaultPaper, 0);
        type->fDefaultPaperRegion1 = record.Long(kTypeDefaultPaperRegion1, 0);
    }
    return type;
}

ReadyMadeShortFormInfo* ContentCatalog::ReadReadyMade(const ContentPack* pack, int32_t id) {
    const CatalogRecord record(id);
    ReadyMadeShortFormInfo* readyMade = NewRecordFor<ReadyMadeShortFormInfo>(record, kNoIdentifyingTag);
    if (readyMade == nullptr) return nullptr;
    readyMade->fRecordID = id;
    // Read as a plain number and not through ResourceID, so it is not tied to entries of this
    // record's own file; -1 stands for no thumbnail.
    readyMade->fThumbnail = record.Long(kReadyThumbnail, -1);
    readyMade->fProjects.Reserve(record.Count(kReadyProject));
    readyMade->fBlank = record.Bool(kReadyBlank, false);
    readyMade->fNameText = record.Long(kReadyName, 0);
    readyMade->fPack = pack;
    // The project tag may repeat, and each of its rows adds one code: two such rows holding 12 and
    // 40 make the list 12, 40. The getters by tag would see the first row only.
    for (int32_t row = 0; row < record.RowCount(); ++row) {
        if (record.TagAt(row) != kReadyProject) continue;
        readyMade->fProjects.InsertAt(readyMade->fProjects.Count(), record.LongAtRow(row, 0));
    }
    return readyMade;
}

// --- Lookups -------------------------------------------------------------------------------

const ProjectTypeRecord* ContentCatalog::FindProjectType(GlobalProjectID code) const {
    // When two packs bring the same project id, the type registered first is the one found.
    for (int32_t i = 0; i < fProjectTypes.Count(); ++i)
        if (At(fProjectTypes, i)->fProjectID == code) return At(fProjectTypes, i);
    return nullptr;
}

const PaperDefinition* ContentCatalog::FindPaper(GlobalPaperID code) const {
    for (int32_t i = 0; i < fPapers.Count(); ++i)
        if (At(fPapers, i)->PaperID() == code) return At(fPapers, i);
    return nullptr;
}

// Register also uses this to decide between merging and adding, which keeps each class key in the
// array once.
AssetClassInfoBase* ContentCatalog::FindAssetClass(int32_t classKey) const {
    for (int32_t i = 0; i < fAssetClasses.Count(); ++i)
        if (At(fAssetClasses, i)->ClassKey() == classKey) return At(fAssetClasses, i);
    return nullptr;
}

// At most one pack can match, because ContentPack::Open refuses a file number that is already
// open.
const ContentPack* ContentCatalog::FindPack(int16_t fileNumber) const {
    for (int32_t i = 0; i < fPacks.Count(); ++i)
        if (At(fPacks, i)->FileNumber() == fileNumber) return At(fPacks, i);
    return nullptr;
}

const char* ContentCatalog::PackName(int16_t fileNumber) const {
    const ContentPack* pack = FindPack(fileNumber);
    return pack ? pack->Name() : nullptr;
}

const CategoryRecord* ContentCatalog::CategoryAt(int32_t index) const { return At(fCategories, index); }
const ProjectTypeRecord* ContentCatalog::ProjectTypeAt(int32_t index) const { return At(fProjectTypes, index); }
const ReadyMadeShortFormInfo* ContentCatalog::ReadyMadeAt(int32_t index) const { return At(fReadyMades, index); }
AssetClassInfoBase* ContentCatalog::AssetClassAt(int32_t index) const { return At(fAssetClasses, index); }
const PaperDefinition* ContentCatalog::PaperAt(int32_t index) const { return At(fPapers, index); }
const ContentPack* ContentCatalog::PackAt(int32_t index) const { return At(fPacks, index); }

// Fills the list with borrowed pointers that are good as long as the catalog lives. What the list
// held before is dropped, even when nothing matches and the answer is false.
bool ContentCatalog::CollectEntriesWithKey(GlobalCategoryID key,
                                           UUGrowableArray<const ProjectTypeRecord*>& list) const {
    list.RemoveAll();
    for (int32_t i = 0; i < fProjectTypes.Count(); ++i) {
        const ProjectTypeRecord* type = At(fProjectTypes, i);
        if (type->fCategoryID == key) list.InsertAt(list.Count(), type);
    }
    return list.Count() > 0;
}

// A ready-made that names several projects turns up under each of them, but once per call even if
// it names this code twice.
bool ContentCatalog::ReadyMadesForProject(GlobalProjectID code,
                                          UUGrowableArray<const ReadyMadeShortFormInfo*>& list) const {
    list.RemoveAll();
    for (int32_t i = 0; i < fReadyMades.Count(); ++i) {
        const ReadyMadeShortFormInfo* readyMade = At(fReadyMades, i);
        if (readyMade->ServesProject(code)) list.InsertAt(list.Count(), readyMade);
    }
    return list.Count() > 0;
}

bool ContentCatalog::PapersForProjectType(GlobalProjectID code, UUGrowableArray<PaperListEntry>& list) const {
    const Application* application = Application::Current();
    return PapersForProjectType(code, application ? application->PaperRegion() : 0, list);
}

bool ContentCatalog::PapersForProjectType(GlobalProjectID code, int32_t region,
                                          UUGrowableArray<PaperListEntry>& list) const {
    list.RemoveAll();
    const ProjectTypeRecord* type = FindProjectType(code);
    // Printed types get their default paper as the first entry, under a general name, and region 1
    // has a default of its own. The same paper may follow again below under its own name.
    if (type != nullptr && type->fOutputKind == ProjectTypeRecord::kOutputPrinted) {
        PaperListEntry entry;
        entry.fPaperID = region == 1 ? type->fDefaultPaperRegion1 : type->fDefaultPaper;
        UUGetString(kCatalogDefaultPaperText, entry.fName);
        list.InsertAt(list.Count(), entry);
    }
    // In this form an unknown project code gives an empty list. The base form below matches papers
    // by the code alone and can list some without a type record.
    if (fForm == CatalogRecordForm::kKorvad) {
        if (type != nullptr) AddKorvadPapers(*type, list);
        list.Compact();
        return list.Count() > 0;
    }
    for (int32_t i = 0; i < fPapers.Count(); ++i) {
        const PaperDefinition* paper = At(fPapers, i);
        // Region 2 matches on either side: a caller in region 0 sees papers of regions 0 and 2 but
        // not 1, and a caller asking for region 2 sees them all.
        if (paper->Region() != 2 && paper->Region() != region && region != 2) continue;
        // Each matching entry of a paper is listed with its own name, so a paper that names the
        // code twice appears twice.
        for (int32_t j = 0; j < paper->ProjectTypeCount(); ++j) {
            if (paper->ProjectType(j) != code) continue;
            PaperListEntry entry;
            entry.fPaperID = paper->PaperID();
            entry.fName.Set(paper->NameForProjectType(j));
            list.InsertAt(list.Count(), entry);
        }
    }
    list.Compact();
    return list.Count() > 0;
}

// Matches in two stages: the paper as a whole has to fit the type, then each of its entries is
// tested by key and value. The region plays no part here; it has only chosen the default paper.
void ContentCatalog::AddKorvadPapers(const ProjectTypeRecord& type, UUGrowableArray<PaperListEntry>& list) const {
    for (int32_t i = 0; i < fPapers.Count(); ++i) {
        const PaperDefinition* paper = At(fPapers, i);
        if (!PaperFitsProjectType(type, *paper)) continue;
        for (int32_t j = 0; j < paper->ProjectTypeCount(); ++j) {
            if (!PaperEntryMatches(type, paper->EntryKey(j), paper->EntryValue(j))) continue;
            PaperListEntry entry;
            entry.fPaperID = paper->PaperID();
            entry.fName.Set(paper->NameForProjectType(j));
            list.InsertAt(list.Count(), entry);
        }
    }
}

// Null both for an unknown paper and when the paper itself gives no prompt.
const char* ContentCatalog::PagePrompt(int32_t paperID, int32_t cellIndex) const {
    const PaperDefinition* paper = FindPaper(paperID);
    return paper ? paper->PagePrompt(cellIndex) : nullptr;
}

// --- Blob names ------------------------------------------------------------------------------

UUFixedString BlobIdName(int32_t blobID) {
    UUFixedString result;
    MMBlobLoader* loader = dynamic_cast<MMBlobLoader*>(MMBlobCollectionFromID(blobID));
    // The cast gives null when no collection is open for the id or when it is not a blob loader;
    // the result is then the empty string.
    if (loader == nullptr || blobID == -1) return result;
    const char* name = loader->File().SubfileName(MMResourceEntryIndex(blobID));
    if (name[0] == '\0') return result;
    std::string text = kBlobNamePrefix;
    // The name ends at the first dot or tilde, and anything but ASCII letters and digits turns
    // into an underscore: "Red car.w~1" becomes "BID_Red_car". Different entries can therefore end
    // up with the same name.
    for (const char* c = name; *c != '\0' && *c != '.' && *c != '~'; ++c) {
        const bool kept = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
        text += kept ? *c : '_';
    }
    result.Set(text.c_str());
    return result;
}
