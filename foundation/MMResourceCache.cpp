/*
 * Keeps the loaded blocks of many caches within one byte budget by freeing the least recently used
 * ones. Each cache links itself into a shared chain, which PurgeOne searches for a victim and
 * NextStamp walks to rescale stamps. Allocate makes room, takes a block, adds its size to the
 * shared count and stamps the entry; Lock and Unlock then guard its use, and Unload or Purge takes
 * the size off again. A block's size is read from the block itself, so it has to be read before
 * the block is freed. Dump writes the state of the whole chain to a text file.
 */
#include "foundation/MMResourceCache.h"

#include "foundation/ALAllocator.h"
#include "platform/File.h"
#include "platform/Folders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

MMResourceCache* MMResourceCache::sFirstCache = nullptr;
// While this is 0, Allocate purges only when the heap refuses a block.
uint64_t MMResourceCache::sByteLimit = 0;
// Allocate adds to this and Unload subtracts; both use BlockSize, so the sum returns to its old
// value once a block is gone.
uint64_t MMResourceCache::sCachedBytes = 0;
uint32_t MMResourceCache::sUseClock = 0;

// ----------------------------------------------------------------------------
// Construction

MMResourceCache::MMResourceCache(const char* name, int16_t entryCount) : fName(name) {
    if (entryCount > 0) {
        // Rounds up to whole blocks: 600 entries give (600 + 255) / 256 = 3 blocks, the last
        // holding 600 - 512 = 88. With a count of 0 or less, fEntries stays null and EntryAt
        // refuses every index.
        const int32_t blocks = (entryCount + kEntriesPerBlock - 1) / kEntriesPerBlock;
        fEntries = ALNewArray<Entry*>(static_cast<size_t>(blocks), ALDefaultAllocator.load(), 1);
        if (!fEntries) {
            ALStopOutOfMemory("resource cache");
        }
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t inBlock =
                b == blocks - 1 ? entryCount - b * kEntriesPerBlock : kEntriesPerBlock;
            fEntries[b] = ALNewArray<Entry>(static_cast<size_t>(inBlock), ALDefaultAllocator.load(), 1);
            if (!fEntries[b]) {
                ALStopOutOfMemory("resource cache");
            }
            for (int32_t e = 0; e < inBlock; ++e) {
                // Starts at the current clock value without advancing it, so entries of a new
                // cache do not look older than those already in use.
                fEntries[b][e].fLastUse = sUseClock;
            }
        }
        fEntryCount = entryCount;
    }
    fNext = sFirstCache;
    sFirstCache = this;
}

MMResourceCache::~MMResourceCache() {
    // Walks the links rather than the caches, so the head pointer and an inner fNext are rewritten
    // by the same assignment.
    for (MMResourceCache** link = &sFirstCache; *link; link = &(*link)->fNext) {
        if (*link == this) {
            *link = fNext;
            break;
        }
    }
    if (fEntries) {
        // The pointer array records its own length, which is the number of entry blocks. Each of
        // those has to go before the array that holds their addresses.
        const size_t blocks = ALArrayCount(fEntries);
        for (size_t b = 0; b < blocks; ++b) {
            ALDeleteArray(fEntries[b]);
        }
        ALDeleteArray(fEntries);
    }
}

MMResourceCache::Entry* MMResourceCache::EntryAt(int32_t i) const {
    if (i < 0 || i >= fEntryCount) {
        return nullptr;
    }
    // The shift and the mask are kEntriesPerBlock written out for 256 and must change with it:
    // index 600 is block 600 >> 8 = 2, slot 600 & 0xFF = 88.
    return &fEntries[i >> 8][i & 0xFF];
}

// ----------------------------------------------------------------------------
// Memory primitives: plain heap blocks whose size the block itself records.

MMBlockHandle MMResourceCache::AllocateBlock(int32_t, uint32_t bytes) {
    // One array element stands for one byte, because BlockSize reports the array count as the size
    // in bytes.
    return ALNewArrayBlock(bytes, 1, nullptr, 0);
}

void MMResourceCache::FreeBlock(int32_t, MMBlockHandle block) {
    ALDeleteArrayBlock(block);
}

bool MMResourceCache::LockBlock(int32_t, MMBlockHandle block) {
    return block != nullptr;
}

void MMResourceCache::UnlockBlock(int32_t, MMBlockHandle) {}

void* MMResourceCache::BlockAddress(int32_t, MMBlockHandle block) {
    return block;
}

uint32_t MMResourceCache::BlockSize(int32_t, MMBlockHandle block) {
    return block ? static_cast<uint32_t>(ALArrayCount(block)) : 0;
}

// ----------------------------------------------------------------------------
// Use clock

uint32_t MMResourceCache::NextStamp() {
    // A clock of 0x80000000 becomes 0x8000, and a stamp of 0x7FFF1234 becomes 0x7FFF. Stamps that
    // differ only in their low 16 bits become equal, and PurgeOne then decides by its search
    // order.
    if (sUseClock > kUseClockLimit) {
        // Shifting every stamp and the clock alike keeps their order.
        for (MMResourceCache* cache = sFirstCache; cache; cache = cache->fNext) {
            for (int32_t i = 0; i < cache->fEntryCount; ++i) {
                cache->EntryAt(i)->fLastUse >>= 16;
            }
        }
        sUseClock >>= 16;
    }
    return sUseClock++;
}

uint32_t MMResourceCache::UseClock() {
    return sUseClock;
}

void MMResourceCache::SetUseClockForTest(uint32_t value) {
    sUseClock = value;
}

// ----------------------------------------------------------------------------
// Entries

bool MMResourceCache::Allocate(int32_t i, uint32_t bytes) {
    Entry* entry = EntryAt(i);
    if (!entry) {
        return false;
    }
    if (sByteLimit != 0) {
        // With a limit of 1000, 900 bytes cached and 200 asked for, 1100 is too much; purging a
        // block of 150 leaves 750 + 200 = 950, which fits. The entry's own old block still counts
        // here and may be the one purged. A request larger than the whole budget keeps purging
        // until PurgeOne frees nothing, then fails.
        while (sCachedBytes + bytes > sByteLimit) {
            if (PurgeOne() == 0) {
                return false;
            }
        }
    }
    MMBlockHandle block = nullptr;
    // Each refusal by the heap costs one purged block and is followed by another try; the loop
    // ends with a block or when nothing more can be purged.
    for (;;) {
        block = AllocateBlock(i, bytes);
        if (block || PurgeOne() == 0) {
            break;
        }
    }
    if (block) {
        // A block the entry still has is replaced; free it so that neither
        // the memory nor its bytes in the budget are lost.
        if (entry->fBlock) {
            sCachedBytes -= BlockSize(i, entry->fBlock);
            FreeBlock(i, entry->fBlock);
        }
        // Counts what BlockSize reports, not the bytes asked for, since Unload later subtracts
        // that same figure; an override may make blocks larger than requested.
        sCachedBytes += BlockSize(i, block);
    }
    entry->fLastUse = NextStamp();
    entry->fLockCount = 0;
    entry->fMarks &= static_cast<uint16_t>(~kMarkPurged);
    if (!block) {
        return false;
    }
    entry->fBlock = block;
    return true;
}

void MMResourceCache::Unload(int32_t i) {
    Entry* entry = EntryAt(i);
    if (!entry) {
        return;
    }
    // The purged mark goes even when there is no block, so an explicit unload also forgets an
    // earlier purge. Unlike Purge, this frees the block whatever the lock count is.
    entry->fMarks &= static_cast<uint16_t>(~kMarkPurged);
    if (entry->fBlock) {
        sCachedBytes -= BlockSize(i, entry->fBlock);
        FreeBlock(i, entry->fBlock);
        entry->fBlock = nullptr;
    }
}

void MMResourceCache::UnloadAll() {
    for (int32_t i = 0; i < fEntryCount; ++i) {
        Unload(i);
    }
}

uint32_t MMResourceCache::Purge(int32_t i) {
    Entry* entry = EntryAt(i);
    if (!entry || !entry->fBlock || entry->fLockCount != 0) {
        return 0;
    }
    const uint32_t size = BlockSize(i, entry->fBlock);
    Unload(i);
    // Has to follow Unload, which clears this very mark.
    entry->fMarks |= kMarkPurged;
    return size;
}

bool MMResourceCache::Lock(int32_t i) {
    Entry* entry = EntryAt(i);
    if (!entry || !entry->fBlock) {
        return false;
    }
    // Only the step from 0 to 1 locks the block itself; nested locks just count. The count rises
    // after LockBlock succeeds, so a failed lock needs no Unlock.
    if (entry->fLockCount == 0 && !LockBlock(i, entry->fBlock)) {
        return false;
    }
    ++entry->fLockCount;
    return true;
}

void MMResourceCache::Unlock(int32_t i) {
    Entry* entry = EntryAt(i);
    if (!entry || entry->fLockCount == 0) {
        return;
    }
    --entry->fLockCount;
    // Stamping happens here and not in Lock, so the age of an entry runs from the end of its last
    // use.
    entry->fLastUse = NextStamp();
    // The block may have been unloaded while the entry was locked, in which case there is nothing
    // left to unlock.
    if (entry->fLockCount == 0 && entry->fBlock) {
        UnlockBlock(i, entry->fBlock);
    }
}

bool MMResourceCache::IsLoaded(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry && entry->fBlock;
}

bool MMResourceCache::IsLocked(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry && entry->fLockCount != 0;
}

uint16_t MMResourceCache::LockCount(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry ? entry->fLockCount : 0;
}

MMBlockHandle MMResourceCache::EntryBlock(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry ? entry->fBlock : nullptr;
}

void* MMResourceCache::EntryData(int32_t i) {
    const Entry* entry = EntryAt(i);
    return entry && entry->fBlock ? BlockAddress(i, entry->fBlock) : nullptr;
}

uint32_t MMResourceCache::EntrySizeInCache(int32_t i) {
    const Entry* entry = EntryAt(i);
    return entry && entry->fBlock ? BlockSize(i, entry->fBlock) : 0;
}

uint32_t MMResourceCache::LastUse(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry ? entry->fLastUse : 0;
}

// ----------------------------------------------------------------------------
// Marks

void MMResourceCache::MarkUsed(int32_t i) {
    if (Entry* entry = EntryAt(i)) {
        entry->fMarks |= kMarkUsed;
    }
}

void MMResourceCache::ClearUsed(int32_t i) {
    Entry* entry = EntryAt(i);
    if (!entry) {
        return;
    }
    entry->fMarks &= static_cast<uint16_t>(~kMarkUsed);
    // Purge refuses a locked entry, so its block stays; a later Unlock does not purge it.
    if (entry->fMarks & kMarkAutoPurge) {
        Purge(i);
    }
}

bool MMResourceCache::IsUsed(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry && (entry->fMarks & kMarkUsed);
}

bool MMResourceCache::WasPurged(int32_t i) const {
    const Entry* entry = EntryAt(i);
    // The mark lasts until the next Allocate or Unload, which tells a block dropped for space from
    // one that its owner unloaded.
    return entry && (entry->fMarks & kMarkPurged);
}

void MMResourceCache::MarkValuable(int32_t i) {
    if (Entry* entry = EntryAt(i)) {
        entry->fMarks |= kMarkValuable;
    }
}

void MMResourceCache::ClearValuable(int32_t i) {
    if (Entry* entry = EntryAt(i)) {
        // Clears only the first of the two bits that IsValuable and PurgeOne test.
        entry->fMarks &= static_cast<uint16_t>(~kMarkValuable);
    }
}

bool MMResourceCache::IsValuable(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry && (entry->fMarks & (kMarkValuable | kMarkValuableToo));
}

void MMResourceCache::MarkAutoPurge(int32_t i) {
    if (Entry* entry = EntryAt(i)) {
        entry->fMarks |= kMarkAutoPurge;
    }
}

void MMResourceCache::ClearAutoPurge(int32_t i) {
    if (Entry* entry = EntryAt(i)) {
        entry->fMarks &= static_cast<uint16_t>(~kMarkAutoPurge);
    }
}

bool MMResourceCache::IsAutoPurge(int32_t i) const {
    const Entry* entry = EntryAt(i);
    return entry && (entry->fMarks & kMarkAutoPurge);
}

// ----------------------------------------------------------------------------
// Shared budget

void MMResourceCache::SetByteLimit(uint64_t bytes) {
    sByteLimit = bytes;
    if (bytes == 0) {
        return;
    }
    // Locked and valuable blocks can keep the total above the new limit; the loop then ends when
    // PurgeOne returns 0.
    while (sCachedBytes > sByteLimit) {
        if (PurgeOne() == 0) {
            break;
        }
    }
}

uint64_t MMResourceCache::ByteLimit() {
    return sByteLimit;
}

uint64_t MMResourceCache::CachedBytes() {
    return sCachedBytes;
}

uint32_t MMResourceCache::PurgeOne() {
    MMResourceCache* candidateCache = nullptr;
    int32_t candidateIndex = -1;
    uint32_t candidateUse = 0;
    // First pass: only blocks nobody uses; second pass: used ones too.
    for (int pass = 0; pass < 2 && !candidateCache; ++pass) {
        const bool skipUsed = pass == 0;
        for (MMResourceCache* cache = sFirstCache; cache; cache = cache->fNext) {
            // Caches are visited newest first and entries from the highest index down, so among
            // equal stamps the newest cache's highest index wins.
            for (int32_t i = cache->fEntryCount - 1; i >= 0; --i) {
                const Entry* entry = cache->EntryAt(i);
                if (!entry->fBlock || entry->fLockCount != 0 ||
                    (entry->fMarks & (kMarkValuable | kMarkValuableToo)) ||
                    (skipUsed && (entry->fMarks & kMarkUsed))) {
                    continue;
                }
                // Only a strictly older stamp replaces the candidate, so on
                // equal stamps the first one met stays.
                if (!candidateCache || entry->fLastUse < candidateUse) {
                    candidateCache = cache;
                    candidateIndex = i;
                    candidateUse = entry->fLastUse;
                }
            }
        }
    }
    // The search accepted only unlocked entries with a block, which is what Purge demands. A
    // result of 0 tells the loops in Allocate and SetByteLimit to stop.
    return candidateCache ? candidateCache->Purge(candidateIndex) : 0;
}

void MMResourceCache::CompactHeap() {}

// ----------------------------------------------------------------------------
// Diagnostic report

namespace {

// Appends lines to a file; every line is built in a buffer of 120 bytes, so
// it holds at most 119 characters and longer text is cut.
class DumpWriter {
public:
    explicit DumpWriter(plat::File& file) : fFile(file) {}

    // The attribute counts the hidden this pointer as argument 1, so the format is 2 and its
    // values begin at 3.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(fLine, sizeof fLine, format, arguments);
        va_end(arguments);
        Write();
    }

    // Builds a line piece by piece, then writes it with Flush.
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // Continues at the terminator: with 50 characters used, 70 bytes remain, enough for 69
        // more and a new terminator. The text never passes 119 characters, so at least one byte is
        // left.
        const size_t used = std::strlen(fLine);
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(fLine + used, sizeof fLine - used, format, arguments);
        va_end(arguments);
    }
    // Needed before the first Append of a line, because Line and Flush leave their text in the
    // buffer.
    void Start() { fLine[0] = '\0'; }
    void Flush() { Write(); }

private:
    void Write() {
        int32_t done = 0;
        (void)fFile.Write(fLine, static_cast<int32_t>(std::strlen(fLine)), &done);
    }

    // Held by reference, so the file must outlive the writer.
    plat::File& fFile;
    char fLine[120] = {};
};

} // namespace

void MMResourceCache::Dump() {
    const std::string base = plat::UserDataFolder();
    if (base.empty()) {
        return;
    }
    // The program's own folder under the user's data folder; made when
    // missing (a failure shows when the file does not open).
    const std::string folder = base + "papercraft/";
    (void)plat::MakeDirectory(folder.c_str());
    const std::string path = folder + "HEAPDUMP.TXT";
    plat::File file;
    if (file.Open(path.c_str(), plat::FileAccess::kWrite, plat::FileCreation::kOpenAlways) != 0) {
        return;
    }
    int64_t position = 0;
    // Opening does not clear an existing file, so without this move the new report would overwrite
    // the start of earlier ones.
    if (file.Seek(0, plat::SeekOrigin::kEnd, &position) != 0) {
        return;
    }
    DumpWriter out(file);
    out.Line("==============\n");
    out.Line("time %lu\n", static_cast<unsigned long>(sUseClock));
    out.Line("max memory %lu\n", static_cast<unsigned long>(sByteLimit));
    out.Line("cur memory %lu\n", static_cast<unsigned long>(sCachedBytes));
    int chainPosition = 0;
    // Position 0 is the cache constructed last, as the chain runs from newest to oldest.
    for (MMResourceCache* cache = sFirstCache; cache; cache = cache->fNext, ++chainPosition) {
        out.Line("cache %s: %d\n", cache->fName.Text(), chainPosition);
        out.Line("itemCount %d\n", static_cast<int>(cache->fEntryCount));
        for (int32_t i = 0; i < cache->fEntryCount; ++i) {
            const Entry* entry = cache->EntryAt(i);
            // Entries without a block are listed only when marked used or purged; a valuable or
            // auto-purge mark alone does not bring an empty entry into the report.
            if (!entry->fBlock && !(entry->fMarks & (kMarkUsed | kMarkPurged))) {
                continue;
            }
            const uint32_t size = entry->fBlock ? cache->BlockSize(i, entry->fBlock) : 0;
            out.Start();
            // The longest line fits the buffer: 39 characters here, 38 for all five marks and the
            // newline make 78 of the 119 possible.
            out.Append("%05d size(%08lx) lastUsed(%08lx)", static_cast<int>(i),
                       static_cast<unsigned long>(size), static_cast<unsigned long>(entry->fLastUse));
            if (entry->fMarks & kMarkUsed) {
                out.Append(" Used");
            }
            if (entry->fMarks & kMarkPurged) {
                out.Append(" Purged");
            }
            if (entry->fLockCount != 0) {
                out.Append(" Locked");
            }
            if (entry->fMarks & (kMarkValuable | kMarkValuableToo)) {
                out.Append(" Valuable");
            }
            if (entry->fMarks & kMarkAutoPurge) {
                out.Append(" AutoPurge");
            }
            out.Append("\n");
            out.Flush();
        }
        out.Line("\n");
    }
    out.Line("\n");
}
