// Fuzz target: the reader of the engine's resource file container.
//
// Each input is written to a file and opened as every reader of the
// container opens files: the placeholder kind (common header only) and a
// named-subfile kind, each with and without the optional names and with and
// without checksum verification. A file that opens must keep the reader's
// promises: its offsets rise and end within the file, every entry reads back
// the very bytes of the input, and every name is a terminated text of at most
// 32 bytes. A broken promise aborts; a read out of bounds is the sanitizers'
// to catch.

#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "fuzz/ContainerFuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A named-subfile file of any kind.
class AnyNamedFile : public MMResourceFileWithNamedSubfiles {
public:
    AnyNamedFile() : MMResourceFileWithNamedSubfiles(kMMBlobErrorBase) {}
    const char* Extension() const override { return kMMDummyExtension; }
    const char* KindName() const override { return nullptr; }
};

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "resource file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("zuro-fuzz");
    return sWork;
}

void Exercise(MMGenericResourceFile& file, const uint8_t* data, size_t size, bool named) {
    const int32_t n = file.EntryCount();
    Check(n >= 0 && n <= 0xFFFF, "entry count within 0..65535");
    Check(file.FileSize() == static_cast<int32_t>(size), "file size as written");
    Check(file.EntryOffset(n) <= size, "last offset within the file");
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < n; ++i) {
        Check(file.EntryOffset(i) <= file.EntryOffset(i + 1), "offsets rise");
        const int32_t entrySize = file.EntrySize(i);
        Check(entrySize >= 0 && static_cast<uint32_t>(entrySize) == file.EntryOffset(i + 1) - file.EntryOffset(i),
              "entry size from the offsets");
        bytes.resize(static_cast<size_t>(entrySize));
        Check(file.Stream().Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin), "seek to an entry");
        Check(file.Stream().ReadBytes(bytes.data(), entrySize), "an entry reads");
        Check(entrySize == 0 || std::memcmp(bytes.data(), data + file.EntryOffset(i), bytes.size()) == 0,
              "an entry reads the file's bytes");
        if (named) {
            const auto& namedFile = static_cast<MMResourceFileWithNamedSubfiles&>(file);
            Check(std::strlen(namedFile.SubfileName(i)) <= 32, "names of at most 32 bytes");
            (void)namedFile.SubfileValue(i);
        }
    }
    Check(file.EntrySize(n) == 0 && file.EntrySize(-1) == 0, "no entry outside the table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    const containerfuzz::WorkFolder& work = Work();
    work.WriteInput("input.bin", data, size);

    for (int mode = 0; mode < 8; ++mode) {
        const bool named = (mode & 1) != 0;
        const bool optional = (mode & 2) != 0;
        const bool verify = (mode & 4) != 0;
        AFErrorState::Clear();
        MMDummyResourceFile dummy(kMMBlobErrorBase);
        AnyNamedFile namedFile;
        MMGenericResourceFile& file = named ? static_cast<MMGenericResourceFile&>(namedFile) : dummy;
        if (file.Open(work.fDirectory, "input.bin", optional, verify)) {
            Check(AFErrorState::NoErrorPending(), "an open file records no error");
            Exercise(file, data, size, named);
            Check(file.CloseIfOpen(), "a read file closes");
        } else {
            Check(AFErrorState::IsErrorPending(), "a refused file records its error");
            Check(!file.IsInUse() && file.EntryCount() == 0, "a refused file is released");
        }
    }
    AFErrorState::Clear();
    return 0;
}
