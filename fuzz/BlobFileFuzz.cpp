// Fuzz target: the blob resource file reader, the blob loader's range reads
// and blob handles.
//
// Each input is written to a file and opened as a blob file with and without
// the optional data and checksum verification. A refused file must record one
// of the blob file's codes (25 to 33) and be released. A file that opens must
// keep the reader's promises: its shared data and every record lie in memory
// with their sizes (or are absent), every entry lies within the file. The
// input is then opened through a blob loader, and each blob is read whole
// and in pieces into exact-size blocks (so that the sanitizers see any byte
// written outside), the pieces must give the whole, ranges outside the blob
// must be refused without writing, and handles must count their uses. A
// broken promise aborts.
//
// Seeds (corpus/blob-file/): `blobs.mmb`, `plain.mmb` and `empty.mmb` are
// written by tools/blob-pack from seeds/blob-file/ (`<output
// name>.manifest`); the test blob-pack_remakes_blob-file_seeds makes them
// again and requires the very same bytes. `swapped.mmb` is `blobs.mmb`
// written by hand in big-endian order ("MM"). `damaged-*.mmb` are
// `blobs.mmb` with one fault each (checksum made right again): the
// sub-version, shared data larger than the file, records larger than the
// file, shared data that runs into the entries, a file cut inside the blob
// header.

#include "engine/MMBlobFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "fuzz/ContainerFuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxBlobs = 256;
constexpr int32_t kMaxBlobBytes = 4 << 20;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "blob file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

using containerfuzz::Exact;

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("blob-fuzz");
    return sWork;
}

void ExerciseFile(MMBlobResourceFile& file, size_t fileSize) {
    const int32_t n = file.EntryCount();
    const MMBlobBytes shared = file.SharedData();
    Check((shared.fBytes == nullptr) == (shared.fSize == 0), "shared data is there or absent");
    Check(shared.fSize == (file.SharedSize() > 0 ? file.SharedSize() : 0), "shared data has its size");
    uint64_t sum = 0;
    for (int32_t k = 0; k < shared.fSize; ++k) sum += shared.fBytes[k];
    for (int32_t i = -1; i <= n; ++i) {
        const MMBlobBytes record = file.Record(i);
        Check((record.fBytes == nullptr) == (record.fSize == 0), "a record is there or absent");
        if (i < 0 || i == n) Check(record.fBytes == nullptr, "no record outside the entries");
        for (int32_t k = 0; k < record.fSize; ++k) sum += record.fBytes[k];
        if (i >= 0 && i < n) {
            Check(file.EntryOffset(i) + static_cast<uint64_t>(file.EntrySize(i)) <= fileSize,
                  "an entry lies within the file");
        }
    }
    (void)sum;
}

void ExerciseLoader(MMBlobLoader& loader) {
    const int32_t n = loader.EntryCount();
    for (int32_t i = 0; i < n && i < kMaxBlobs; ++i) {
        const int32_t size = loader.EntrySize(i);
        if (size > kMaxBlobBytes) continue;
        const MMBlobHandle handle(&loader, i);
        Check(handle.Size() == size, "a handle answers for its blob");
        Check(handle.BlobID() == MakeResourceID(loader.Number(), i), "a handle's identifier");
        Check(loader.ReferenceManager()->UseCount(i) >= 1, "a handle counts");
        Exact whole(static_cast<size_t>(size));
        Check(handle.Read(whole.fBytes, 0, size), "a whole blob reads");
        // In pieces of 7 bytes from the end backwards: the same bytes.
        Exact pieces(static_cast<size_t>(size));
        for (int32_t end = size; end > 0; end -= 7) {
            const int32_t start = end > 7 ? end - 7 : 0;
            Check(loader.Read(i, pieces.fBytes + start, start, end - start), "a piece reads");
        }
        Check(size == 0 || std::memcmp(whole.fBytes, pieces.fBytes, static_cast<size_t>(size)) == 0,
              "the pieces are the whole");
        // Ranges beyond the blob are refused and write nothing.
        Exact probe(8);
        Check(!loader.Read(i, probe.fBytes, size, 1) && !loader.Read(i, probe.fBytes, size > 0 ? size - 1 : 0, 2) &&
                  !loader.Read(i, probe.fBytes, -1, 1),
              "ranges beyond the blob are refused");
        for (size_t k = 0; k < probe.fSize; ++k) Check(probe.fBytes[k] == 0, "a refused read writes nothing");
        (void)handle.Record();
        (void)handle.SharedData();
    }
    Check(!loader.Read(n, nullptr, 0, 0), "no blob beyond the entries");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    const containerfuzz::WorkFolder& work = Work();
    work.WriteInput("input.mmb", data, size);

    for (int mode = 0; mode < 4; ++mode) {
        const bool optional = (mode & 1) != 0;
        const bool verify = (mode & 2) != 0;
        AFErrorState::Clear();
        MMBlobResourceFile file;
        if (file.Open(work.fDirectory, "input.mmb", optional, verify)) {
            Check(AFErrorState::NoErrorPending(), "an open file records no error");
            ExerciseFile(file, size);
            Check(file.CloseIfOpen(), "a read file closes");
        } else {
            const int32_t code = AFErrorState::Code();
            Check(code >= MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_READ && code <= MME_BLOB_RESOURCE_FILE_BAD_SEEK,
                  "a refused file records a blob file code");
            Check(!file.IsInUse() && file.SharedData().fBytes == nullptr && file.Record(0).fBytes == nullptr,
                  "a refused file is released");
        }
    }

    AFErrorState::Clear();
    if (MMBlobLoader* loader = MMBlobLoader::Open(work.fDirectory, "input.mmb", true)) {
        ExerciseLoader(*loader);
        Check(loader->ReferenceManager()->UseCount(0) == 0, "handles give their counts back");
    }
    MMDeleteAllBlobCollections();
    AFErrorState::Clear();
    return 0;
}
