/*
 * Keeps thumbnails of photos in one file, made of a signature, a table of fixed-size records and a
 * pixel slot for each record. CacheFolder runs a pass: it walks the folder through Visit, which
 * assigns records, rechecks them against the files and makes thumbnails, at once in mode 0 and
 * otherwise a few at first and the rest in StepBody on the thread. GetFile and GetThumbnail number
 * photos by their position among the records of the current label and folder. The thread shares
 * the records and fFile, so CacheFolder, Refresh and the destructor stop it first.
 */
#include "tavik/photos/ThumbnailCache.h"

#include "platform/Folders.h"
#include "tavik/photos/CDib.h"
#include "zibs/PhotoFolders.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace tavik {

namespace {

constexpr int32_t kThreadOrder = 25;
constexpr int32_t kMakeAtOnce = 3;
constexpr int32_t kPauseMs = 1000;

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A text field must end inside its bytes.
bool Terminated(const uint8_t* field, size_t size) {
    return std::memchr(field, 0, size) != nullptr;
}

// Copies text into a field when it fits with its terminator.
template <size_t N>
bool CopyText(char (&field)[N], const char* text) {
    const size_t n = std::strlen(text);
    // A 64-byte field takes at most 63 characters. Longer text is refused rather than cut, since a
    // cut name would point at another file or none.
    if (n >= N) return false;
    std::memcpy(field, text, n + 1);
    // The rest is cleared because EncodeThumbnailRecords writes the whole field to the file.
    std::memset(field + n + 1, 0, N - n - 1);
    return true;
}

bool EndsWithNoCase(const std::string& text, const std::string& ending) {
    // An empty ending matches nothing; otherwise an empty entry among the extensions would let in
    // every file.
    return !ending.empty() && text.size() >= ending.size() &&
           strcasecmp(text.c_str() + text.size() - ending.size(), ending.c_str()) == 0;
}

// The file's last write time, in the clock's own ticks; false when the file
// is missing (or no regular file).
bool LastWriteTime(const std::string& path, uint64_t& time) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    const auto stamp = fs::last_write_time(path, error);
    if (error) return false;
    time = static_cast<uint64_t>(stamp.time_since_epoch().count());
    return true;
}

} // namespace

// fSlotOffset stays as it is: the slot belongs to the record's index, not to the photo held in it.
void ThumbnailRecord::Empty() {
    fHasThumbnail = 0;
    fInUse = 0;
    fReusable = 1;
    std::memset(fLabel, 0, sizeof fLabel);
    std::memset(fFolder, 0, sizeof fFolder);
    std::memset(fName, 0, sizeof fName);
    fTimeLow = fTimeHigh = 0;
    fPassTime = 0;
}

std::string PaddedCacheSignature(const std::string& text, int32_t length) {
    // Cuts or pads to the exact length, so "AB" at length 4 gains two spaces and "ABCDE" becomes
    // "ABCD". The slot offsets and the file size are worked out from this length.
    std::string signature = text.substr(0, static_cast<size_t>(std::max(length, 0)));
    signature.resize(static_cast<size_t>(std::max(length, 0)), ' ');
    return signature;
}

bool DecodeThumbnailRecords(const uint8_t* bytes, size_t size, const std::string& signature,
                            ThumbnailRecords& records, int32_t* dropped) {
    const size_t length = signature.size();
    if (dropped != nullptr) *dropped = 0;
    if (bytes == nullptr || length > static_cast<size_t>(kMaxCacheSignature) ||
        size < length + static_cast<size_t>(kThumbnailRecordTableSize) ||
        std::memcmp(bytes, signature.data(), length) != 0) {
        return false;
    }
    for (int32_t i = 0; i < kThumbnailRecords; ++i) {
        const uint8_t* p = bytes + length + static_cast<size_t>(i) * kThumbnailRecordSize;
        ThumbnailRecord& record = records[static_cast<size_t>(i)];
        // The offset comes from the index; the copy in the file has to agree with it but is not
        // used for seeking.
        record.fSlotOffset = ThumbnailSlotOffset(static_cast<int32_t>(length), i);
        const uint32_t flags[3] = {Get32(p), Get32(p + 4), Get32(p + 8)};
        // The text fields are tested for a terminator before strlen runs over the name, and the
        // order of the conditions keeps it so. A thumbnail on a record not in use is refused, as
        // is a name with a slash, which would lead out of the record's folder when the two are
        // joined.
        const bool sound = flags[0] <= 1 && flags[1] <= 1 && flags[2] <= 1 && Terminated(p + 12, 64) &&
                           Terminated(p + 76, 256) && Terminated(p + 332, 64) &&
                           static_cast<int32_t>(Get32(p + 408)) == record.fSlotOffset &&
                           (flags[1] == 1 || flags[0] == 0) &&
                           std::memchr(p + 332, '/', std::strlen(reinterpret_cast<const char*>(p + 332))) == nullptr;
        if (!sound) {
            record.Empty();
            if (dropped != nullptr) ++*dropped;
            continue;
        }
        record.fHasThumbnail = static_cast<int32_t>(flags[0]);
        record.fInUse = static_cast<int32_t>(flags[1]);
        record.fReusable = static_cast<int32_t>(flags[2]);
        std::memcpy(record.fLabel, p + 12, 64);
        std::memcpy(record.fFolder, p + 76, 256);
        std::memcpy(record.fName, p + 332, 64);
        record.fTimeLow = Get32(p + 396);
        record.fTimeHigh = Get32(p + 400);
        record.fPassTime = static_cast<int32_t>(Get32(p + 404));
    }
    return true;
}

// The offsets mirror DecodeThumbnailRecords, and a change to one has to be made in the other. out
// needs room for kThumbnailRecordTableSize bytes.
void EncodeThumbnailRecords(const ThumbnailRecords& records, uint8_t* out) {
    for (int32_t i = 0; i < kThumbnailRecords; ++i) {
        const ThumbnailRecord& record = records[static_cast<size_t>(i)];
        uint8_t* p = out + static_cast<size_t>(i) * kThumbnailRecordSize;
        Put32(p, static_cast<uint32_t>(record.fHasThumbnail));
        Put32(p + 4, static_cast<uint32_t>(record.fInUse));
        Put32(p + 8, static_cast<uint32_t>(record.fReusable));
        std::memcpy(p + 12, record.fLabel, 64);
        std::memcpy(p + 76, record.fFolder, 256);
        std::memcpy(p + 332, record.fName, 64);
        Put32(p + 396, record.fTimeLow);
        Put32(p + 400, record.fTimeHigh);
        Put32(p + 404, static_cast<uint32_t>(record.fPassTime));
        Put32(p + 408, static_cast<uint32_t>(record.fSlotOffset));
    }
}

// --- Set-up ---------------------------------------------------------------------------

ThumbnailCache::ThumbnailCache(const ThumbnailCacheSettings& settings, PhotoCacheCallback* callback,
                               MMStageBase* stage)
    : MMLightweightThread("photo cache thread", stage), fSettings(settings), fCallback(callback) {
    SetOrder(kThreadOrder);
    const int32_t length = std::clamp(fSettings.fSignatureLength, 0, kMaxCacheSignature);
    fSignature = PaddedCacheSignature(fSettings.fSignature, length);
    // The offsets have to be set before OpenFile, because CreateFile writes them into the table
    // and Empty does not supply them.
    for (int32_t i = 0; i < kThumbnailRecords; ++i) {
        fRecords[static_cast<size_t>(i)].fSlotOffset = ThumbnailSlotOffset(length, i);
    }
    std::string folder = fSettings.fCacheFolder;
    if (folder.empty()) {
        const std::string base = plat::UserCacheFolder();
        if (!base.empty()) folder = base + "papercraft/tavik/";
    }
    std::error_code error;
    // Leaving early here or below skips OpenFile, whose answer sets fUsable; CacheFolder,
    // GetThumbnail and MakeThumbnail do nothing without it.
    if (folder.empty() || fSettings.fFileName.empty()) return;
    if (folder.back() != '/') folder += '/';
    fs::create_directories(folder, error);
    if (!fFolder.Set(folder.c_str()) || !UUDirectoryExists(fFolder)) return;
    fPath = folder + fSettings.fFileName;
    fUsable = OpenFile();
}

ThumbnailCache::~ThumbnailCache() {
    StopThread();
    Close();
}

bool ThumbnailCache::OpenFile() {
    // A file is taken over when its size is exactly right, its signature matches and its table can
    // be read. One that fails this, such as a file cut short, is deleted and built anew with empty
    // records.
    if (UUFileExists(fFolder, fSettings.fFileName.c_str()) &&
        fFile.Open(fFolder, fSettings.fFileName.c_str(), kUUFileModeOpenAlways)) {
        int32_t size = -1;
        const size_t head = fSignature.size() + static_cast<size_t>(kThumbnailRecordTableSize);
        std::vector<uint8_t> bytes(head);
        if (fFile.Seek(0, kUUSeekEnd, &size) && size == ThumbnailCacheFileSize(static_cast<int32_t>(fSignature.size())) &&
            fFile.Seek(0, kUUSeekBegin) && fFile.ReadBytes(bytes.data(), static_cast<int32_t>(head)) &&
            DecodeThumbnailRecords(bytes.data(), bytes.size(), fSignature, fRecords, &fDropped)) {
            return true;
        }
        fFile.Close();
        UUDeleteFile(fFolder, fSettings.fFileName.c_str());
    }
    fRebuilt = true;
    return CreateFile();
}

bool ThumbnailCache::CreateFile() {
    fDropped = 0;
    for (ThumbnailRecord& record : fRecords) record.Empty();
    if (!fFile.Open(fFolder, fSettings.fFileName.c_str(), kUUFileModeCreate)) return false;
    // Signature, empty table and zeroed slots are all written now, so that the file has the full
    // size OpenFile asks for and later slot writes fall inside it.
    std::vector<uint8_t> table(kThumbnailRecordTableSize);
    EncodeThumbnailRecords(fRecords, table.data());
    fFile.WriteBytes(fSignature.data(), static_cast<int32_t>(fSignature.size()));
    fFile.WriteBytes(table.data(), kThumbnailRecordTableSize);
    const std::vector<uint8_t> slot(kThumbnailBytes, 0);
    for (int32_t i = 0; i < kThumbnailRecords && fFile.IsGood(); ++i) fFile.WriteBytes(slot.data(), kThumbnailBytes);
    if (fFile.IsGood()) return true;
    fFile.Close();
    UUDeleteFile(fFolder, fSettings.fFileName.c_str());
    return false;
}

void ThumbnailCache::Close() {
    if (!fFile.IsOpen()) return;
    if (fUsable) {
        std::vector<uint8_t> table(kThumbnailRecordTableSize);
        // Changes to the records reach the file here, while pixels are written as soon as they are
        // made.
        EncodeThumbnailRecords(fRecords, table.data());
        fFile.SetError(kUUErrorNone);
        if (fFile.Seek(static_cast<int32_t>(fSignature.size()), kUUSeekBegin)) {
            fFile.WriteBytes(table.data(), kThumbnailRecordTableSize);
        }
    }
    fFile.Close();
    fUsable = false;
}

void ThumbnailCache::StopThread() {
    StopIfScheduled();
}

// --- Records ----------------------------------------------------------------------------

bool ThumbnailCache::IsCurrent(const ThumbnailRecord& record) const {
    return record.fInUse != 0 && fCurrentLabel == record.fLabel && fCurrentFolder == record.fFolder;
}

int32_t ThumbnailCache::Count() const {
    int32_t count = 0;
    for (const ThumbnailRecord& record : fRecords) count += IsCurrent(record) ? 1 : 0;
    return count;
}

int16_t ThumbnailCache::FindRecord(const char* label, const char* folder, const char* name) const {
    for (int32_t i = 0; i < kThumbnailRecords; ++i) {
        const ThumbnailRecord& record = fRecords[static_cast<size_t>(i)];
        if (record.fInUse != 0 && std::strcmp(record.fLabel, label) == 0 && std::strcmp(record.fFolder, folder) == 0 &&
            std::strcmp(record.fName, name) == 0) {
            return static_cast<int16_t>(i);
        }
    }
    return -1;
}

// A free record wins at once. Otherwise the reusable record with the smallest pass time is taken:
// at pass 120, with records of passes 100, 90 and 95 of which the one of 90 is not reusable, that
// is the one of 95. Records of the running pass do not qualify, and -1 means that no record can be
// given up.
int16_t ThumbnailCache::FindFreeOrOldest() const {
    int32_t oldest = -1;
    for (int32_t i = 0; i < kThumbnailRecords; ++i) {
        const ThumbnailRecord& record = fRecords[static_cast<size_t>(i)];
        if (record.fInUse == 0) return static_cast<int16_t>(i);
        if (record.fReusable != 0 && record.fPassTime < fPassTime &&
            (oldest < 0 || record.fPassTime < fRecords[static_cast<size_t>(oldest)].fPassTime)) {
            oldest = i;
        }
    }
    return static_cast<int16_t>(oldest);
}

// Numbers follow record order, not names: with current records at 2, 5 and 9, n = 1 answers 5.
// Emptying record 2 would make 5 number 0, so a number holds just until the records change.
int16_t ThumbnailCache::RecordIndexOf(int16_t n) const {
    int32_t seen = 0;
    for (int32_t i = 0; i < kThumbnailRecords; ++i) {
        if (!IsCurrent(fRecords[static_cast<size_t>(i)])) continue;
        if (seen++ == n) return static_cast<int16_t>(i);
    }
    return -1;
}

bool ThumbnailCache::GetFile(int32_t n, std::string& folder, std::string& name) const {
    if (n < 0 || n > INT16_MAX) return false;
    const int16_t r = RecordIndexOf(static_cast<int16_t>(n));
    if (r < 0) return false;
    folder = fRecords[static_cast<size_t>(r)].fFolder;
    name = fRecords[static_cast<size_t>(r)].fName;
    return true;
}

void ThumbnailCache::GetCurrent(std::string& label, std::string& folder) const {
    label = fCurrentLabel;
    folder = fCurrentFolder;
}

void ThumbnailCache::Recheck(ThumbnailRecord& record) {
    uint64_t time = 0;
    // Folder and name are joined without a separator, so the folder text has to bring its own. A
    // file that is gone gives up its record.
    if (!LastWriteTime(std::string(record.fFolder) + record.fName, time)) {
        record.Empty();
        return;
    }
    const auto low = static_cast<uint32_t>(time);
    const auto high = static_cast<uint32_t>(time >> 32);
    // A changed file keeps its record but loses its thumbnail, which makes it due for
    // MakeThumbnail again. With equal times the stored pixels are used as they are.
    if (record.fHasThumbnail != 0 && (record.fTimeLow != low || record.fTimeHigh != high)) record.fHasThumbnail = 0;
    record.fTimeLow = low;
    record.fTimeHigh = high;
}

// Sorts out the entries of the walk and ties an accepted photo to a record. Every path answers
// true, also for entries passed over.
bool ThumbnailCache::Visit(const UUDirectoryEntry& entry) {
    if (!entry.fIsFile) return true;
    const std::string name = entry.fName.Text();
    bool photo = false;
    for (const std::string& extension : fSettings.fExtensions) photo = photo || EndsWithNoCase(name, extension);
    if (!photo) return true;
    if (fMode == 5) {
        if (!EndsWithNoCase(name, fSettings.fMode5Ending)) return true;
        // In mode 5 a photo is left out when its companion exists. With an ending of "_s.jpg" and
        // a companion of ".jpg", "a_s.jpg" is taken if "a.jpg" is missing.
        const std::string companion =
            name.substr(0, name.size() - fSettings.fMode5Ending.size()) + fSettings.fMode5Companion;
        std::error_code error;
        if (fs::exists(fCurrentFolder + companion, error)) return true;
    } else if (fMode != 0 && fMode != 1 && fMode != 2 && fMode != 4) {
        return true;
    }
    const int16_t found = FindRecord(fCurrentLabel.c_str(), fCurrentFolder.c_str(), name.c_str());
    if (found >= 0) {
        // Kept for this pass, so that no other file of the folder takes it.
        ThumbnailRecord& record = fRecords[static_cast<size_t>(found)];
        record.fReusable = 0;
        record.fPassTime = fPassTime;
        Recheck(record);
        return true;
    }
    const int16_t free = FindFreeOrOldest();
    // With no record to give, the photo is left out of this pass.
    if (free < 0) return true;
    ThumbnailRecord& record = fRecords[static_cast<size_t>(free)];
    record.Empty();
    if (!CopyText(record.fLabel, fCurrentLabel.c_str()) || !CopyText(record.fFolder, fCurrentFolder.c_str()) ||
        !CopyText(record.fName, name.c_str())) {
        record.Empty();
        return true;
    }
    record.fInUse = 1;
    record.fReusable = 0;
    record.fPassTime = fPassTime;
    // Comes last because it may empty the record when the file has just vanished; setting fInUse
    // afterwards would bring an empty record back.
    Recheck(record);
    return true;
}

// --- Passes -----------------------------------------------------------------------------

int32_t ThumbnailCache::CacheFolder(const char* label, const char* folder, int32_t mode) {
    StopThread();
    UUDirectory directory;
    if (!fUsable || label == nullptr || folder == nullptr || std::strlen(label) >= 64 || std::strlen(folder) >= 256 ||
        !directory.Set(folder) || !UUDirectoryExists(directory)) {
        return 0;
    }
    // Releases the holds of earlier passes; Visit takes them again for the photos it finds.
    for (ThumbnailRecord& record : fRecords) record.fReusable = 1;
    fCurrentLabel = label;
    // The directory's own form of the text is kept, because IsCurrent and FindRecord compare it
    // character by character with the records.
    fCurrentFolder = directory.Text();
    fMode = mode;
    // The pass time only grows, so that records of an earlier pass in the
    // same second still count as older.
    int32_t latest = 0;
    for (const ThumbnailRecord& record : fRecords) latest = std::max(latest, record.fPassTime);
    // If the newest record is of time 1000 and the clock says 1000 or less, the pass gets 1001,
    // which lets FindFreeOrOldest tell the older records from its own. At INT32_MAX the time stays
    // there rather than overflow.
    fPassTime = std::max(static_cast<int32_t>(std::time(nullptr)), latest == INT32_MAX ? latest : latest + 1);

    const bool walked = UUWalkDirectory(directory, *this);
    Refresh();
    // Counted after the re-check, so that files gone since the last pass
    // are not counted.
    const int32_t count = walked ? Count() : 0;
    if (count == 0) return count;

    if (mode == 0) {
        zibs::ThumbnailLoadingDialog dialog;
        for (int32_t r = 0; r < kThumbnailRecords; ++r) {
            const ThumbnailRecord& record = fRecords[static_cast<size_t>(r)];
            if (!IsCurrent(record) || record.fHasThumbnail != 0) continue;
            MakeThumbnail(r);
            // Opened after the first thumbnail has been tried, so a folder whose thumbnails are
            // all there shows no dialog.
            if (!dialog.IsOpen()) dialog.Open();
            dialog.PumpMessages();
            // Stopping leaves the remaining photos listed without a thumbnail, which GetThumbnail
            // answers as kPlaceholder.
            if (!zibs::ThumbnailLoadingDialog::KeepGoing()) break;
        }
        dialog.Close();
    } else {
        int32_t made = 0;
        for (int32_t r = 0; r < kThumbnailRecords && made < kMakeAtOnce; ++r) {
            const ThumbnailRecord& record = fRecords[static_cast<size_t>(r)];
            if (!IsCurrent(record) || record.fHasThumbnail != 0) continue;
            // Failures do not count, so the loop goes on past unreadable files until three
            // pictures are ready or the records run out.
            if (MakeThumbnail(r)) ++made;
        }
        Activate();
    }
    return count;
}

void ThumbnailCache::Refresh() {
    StopThread();
    for (ThumbnailRecord& record : fRecords) {
        if (IsCurrent(record)) {
            Recheck(record);
        } else {
            record.fReusable = 1;
        }
    }
}

ThumbnailCache::Thumbnail ThumbnailCache::GetThumbnail(int32_t n, uint8_t* pixels) {
    if (!fUsable || pixels == nullptr || n < 0 || n > INT16_MAX) return Thumbnail::kNone;
    const int16_t r = RecordIndexOf(static_cast<int16_t>(n));
    if (r < 0) return Thumbnail::kNone;
    const ThumbnailRecord& record = fRecords[static_cast<size_t>(r)];
    if (record.fHasThumbnail == 0) return Thumbnail::kPlaceholder;
    fFile.SetError(kUUErrorNone);
    if (!fFile.Seek(record.fSlotOffset, kUUSeekBegin) || !fFile.ReadBytes(pixels, kThumbnailBytes)) {
        fFile.SetError(kUUErrorNone);
        return Thumbnail::kNone;
    }
    return Thumbnail::kPicture;
}

// --- Making thumbnails -------------------------------------------------------------------

uint8_t ThumbnailCache::NearestIndex(uint8_t red, uint8_t green, uint8_t blue) {
    // The nearest palette entry of each colour at 5 bits a channel, found
    // the first time the colour is met.
    if (fColourLookup.empty()) fColourLookup.assign(32 * 32 * 32, -1);
    const int32_t r = red >> 3;
    const int32_t g = green >> 3;
    const int32_t b = blue >> 3;
    // Five bits a channel pack into 15: red 200, green 100 and blue 50 give 25, 12 and 6, thus 25
    // * 1024 + 12 * 32 + 6 = 25990. An entry of -1 has not been worked out yet.
    int16_t& known = fColourLookup[static_cast<size_t>((r << 10) | (g << 5) | b)];
    if (known >= 0) return static_cast<uint8_t>(known);
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < MMPalette256::kEntries; ++i) {
        const MMRGB& e = fSettings.fPalette.fEntries[i];
        // Distances are taken from the middle of the cell, 204 for reds 200 to 207, so the answer
        // does not depend on which colour of the cell came first.
        const int32_t dr = e.fRed - (r * 8 + 4);
        const int32_t dg = e.fGreen - (g * 8 + 4);
        const int32_t db = e.fBlue - (b * 8 + 4);
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    known = static_cast<int16_t>(best);
    return static_cast<uint8_t>(best);
}

bool ThumbnailCache::Render(const char* path, uint8_t* pixels) {
    CDib dib;
    zibs::PictureFileRules rules;
    rules.fFotIsJpeg = false;
    rules.fJpegMinLongSide = kThumbnailSide;
    if (!zibs::LoadPictureInto(dib, path, rules)) return false;
    const int32_t width = dib.Width();
    const int32_t height = dib.Height();
    const int32_t bits = dib.BitCount();
    if (width <= 0 || height <= 0 || bits == 16) return false;
    // The picture fitted into the box, its proportions kept, centred.
    int32_t boxWidth = kThumbnailSide;
    int32_t boxHeight = kThumbnailSide;
    if (width > height) {
        boxHeight = static_cast<int32_t>(int64_t{kThumbnailSide} * height / width);
    } else if (height > width) {
        boxWidth = static_cast<int32_t>(int64_t{kThumbnailSide} * width / height);
    }
    // A very long strip would round down to 0, which the divisions below could not take.
    boxWidth = std::max(boxWidth, 1);
    boxHeight = std::max(boxHeight, 1);
    const int32_t left = (kThumbnailSide - boxWidth) / 2;
    const int32_t top = (kThumbnailSide - boxHeight) / 2;

    // The picture as blue-green-red rows, top row first.
    uint8_t table[1024] = {};
    if (bits <= 8) dib.CopyColorTable(table);
    std::vector<uint8_t> image;
    std::vector<uint8_t> row;
    try {
        image.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        // Wide enough for either way of filling it: GetRow's output or the 4 bytes a pixel copied
        // for 32 bits.
        row.resize(static_cast<size_t>(std::max(dib.PixelRowBytes(), 4 * width)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < height; ++y) {
        if (bits == 32) {
            // The stored rows are taken from the bottom up here: y = 0 copies row height - 1 of
            // the stored pixels.
            std::memcpy(row.data(), dib.Pixels() + int64_t{height - 1 - y} * dib.RowBytes(), static_cast<size_t>(4 * width));
        } else if (!dib.GetRow(y, row.data())) {
            return false;
        }
        uint8_t* out = image.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        if (bits == 24) {
            std::memcpy(out, row.data(), static_cast<size_t>(width) * 3);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            // Up to 8 bits, a row byte is an index into the table of 4-byte entries; of a 32-bit
            // pixel the fourth byte is dropped.
            const uint8_t* bgr = bits <= 8 ? table + 4 * row[static_cast<size_t>(x)]
                                           : row.data() + static_cast<size_t>(x) * (bits == 32 ? 4 : 3);
            std::memcpy(out + 3 * x, bgr, 3);
        }
    }
    // Each box pixel is the average of the picture pixels under it (at
    // least one: pictures smaller than the box are enlarged).
    std::memset(pixels, 0, kThumbnailBytes);
    // Picture rows are first summed into one total per column and channel, which the loop over tx
    // then adds up across, so a box row reads its picture rows just once.
    std::vector<uint32_t> columns(static_cast<size_t>(width) * 3);
    for (int32_t ty = 0; ty < boxHeight; ++ty) {
        const int32_t y0 = static_cast<int32_t>(int64_t{ty} * height / boxHeight);
        // Shrinking 300 rows to 100 gives box row 0 the picture rows 0 to 2. Enlarging 50 to 100,
        // box row 0 would run from 0 up to 0, and the minimum of one row makes it picture row 0.
        const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(int64_t{ty + 1} * height / boxHeight));
        uint32_t* sums = columns.data();
        const size_t count = columns.size();
        std::memset(sums, 0, count * sizeof *sums);
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = image.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
            for (size_t i = 0; i < count; ++i) sums[i] += in[i];
        }
        uint8_t* out = pixels + (top + ty) * kThumbnailSide + left;
        for (int32_t tx = 0; tx < boxWidth; ++tx) {
            const int32_t x0 = static_cast<int32_t>(int64_t{tx} * width / boxWidth);
            const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(int64_t{tx + 1} * width / boxWidth));
            uint32_t sum[3] = {0, 0, 0};
            for (const uint32_t* column = sums + 3 * x0; column < sums + 3 * x1; column += 3) {
                sum[0] += column[0];
                sum[1] += column[1];
                sum[2] += column[2];
            }
            const uint32_t area = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            // The sums stand in blue, green, red order, so they are handed over in reverse.
            out[tx] = NearestIndex(static_cast<uint8_t>(sum[2] / area), static_cast<uint8_t>(sum[1] / area),
                                   static_cast<uint8_t>(sum[0] / area));
        }
    }
    return true;
}

bool ThumbnailCache::MakeThumbnail(int32_t r) {
    if (!fUsable || r < 0 || r >= kThumbnailRecords) return false;
    ThumbnailRecord& record = fRecords[static_cast<size_t>(r)];
    const std::string path = std::string(record.fFolder) + record.fName;
    // The record is not among the current ones until a picture has been rendered and its slot
    // reached.
    record.fInUse = 0;
    record.fReusable = 1;
    std::vector<uint8_t> pixels(kThumbnailBytes);
    if (!Render(path.c_str(), pixels.data())) {
        // An unreadable photo gives up its record, which also keeps StepBody from trying it again
        // and again.
        record.Empty();
        return false;
    }
    fFile.SetError(kUUErrorNone);
    if (!fFile.Seek(record.fSlotOffset, kUUSeekBegin)) {
        record.Empty();
        return false;
    }
    record.fHasThumbnail = 1;
    record.fInUse = 1;
    record.fReusable = 0;
    if (!fFile.WriteBytes(pixels.data(), kThumbnailBytes)) {
        fFile.SetError(kUUErrorNone);
        record.Empty();
        return false;
    }
    return true;
}

bool ThumbnailCache::StepBody() {
    if (State() == kTerminating || !fs::is_directory(fCurrentFolder)) return false;
    const auto started = std::chrono::steady_clock::now();
    // Counts the current records with a thumbnail passed so far. The first one without is handled,
    // so n is by then its photo number as GetThumbnail uses it.
    int32_t n = 0;
    for (int32_t r = 0; r < kThumbnailRecords; ++r) {
        const ThumbnailRecord& record = fRecords[static_cast<size_t>(r)];
        if (!IsCurrent(record)) continue;
        if (record.fHasThumbnail != 0) {
            ++n;
            continue;
        }
        std::vector<uint8_t> pixels(kThumbnailBytes);
        // The pixels are read back from the file through the photo number, so the callback gets
        // what a later GetThumbnail reads from the same slot.
        if (MakeThumbnail(r) && GetThumbnail(n, pixels.data()) == Thumbnail::kPicture) {
            if (fCallback != nullptr) fCallback->ThumbnailReady(n, pixels.data());
        } else if (fCallback != nullptr) {
            fCallback->ThumbnailFailed(n);
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // The pause grows with the work: 250 ms spent give 1250 ms of sleep. The bound keeps the
        // sum within int32.
        SleepFor(kPauseMs + static_cast<int32_t>(std::min<int64_t>(took.count(), INT32_MAX - kPauseMs)));
        return true;
    }
    return false;
}

} // namespace tavik
