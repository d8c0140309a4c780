// text-table: checks a text table and writes its binary cache, through the
// table's own reading and writing code (SKUTextTable.h).
//
//   text-table <file.txt> <out.itx>
//
// The table is loaded from the text file exactly as a program loads it, with
// the user's cache folder pointed at a private temporary folder: the table
// finds no cache there, parses the text file and writes its cache, which is
// then copied to the output. The cache holds nothing but the text file's
// entries and its last-write time, so the same text file with the same date
// always gives the same bytes. A text file that does not load (missing, a
// syntax error, no entry) ends the program with status 1 and no output.

#include "foundation/SKUTextTable.h"
#include "foundation/UUPath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kTextExtension[] = ".txt";

int Fail(const std::string& message) {
    std::fprintf(stderr, "text-table: %s\n", message.c_str());
    return 1;
}

// A temporary folder that is removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "text-table-XXXXXX").string();
        if (!error && mkdtemp(pattern.data()) != nullptr) {
            fPath = pattern + "/";
        }
    }
    ~ScratchFolder() {
        if (!fPath.empty()) {
            std::error_code ignored;
            fs::remove_all(fPath, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool IsMade() const { return !fPath.empty(); }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: text-table <file.txt> <out.itx>\n");
        return 2;
    }
    std::error_code error;
    const fs::path text = fs::absolute(argv[1], error);
    const fs::path output = argv[2];
    const std::string fileName = text.filename().string();
    // The table adds ".txt" to its base name, and file names are compared by
    // the file system, so the name must end in exactly that.
    const size_t extensionLength = sizeof(kTextExtension) - 1;
    if (error || fileName.size() <= extensionLength ||
        fileName.compare(fileName.size() - extensionLength, extensionLength, kTextExtension) != 0) {
        return Fail(std::string(argv[1]) + ": not the name of a \".txt\" file");
    }
    const std::string baseName = fileName.substr(0, fileName.size() - extensionLength);
    const std::string folder = text.parent_path().string() + "/";

    ScratchFolder scratch;
    if (!scratch.IsMade()) {
        return Fail("no temporary folder");
    }
    // Only this process's own cache folder changes: the cache the table
    // writes goes into the scratch folder, never into the user's.
    if (setenv("XDG_CACHE_HOME", scratch.Path().c_str(), 1) != 0) {
        return Fail("cannot point the cache folder at the temporary folder");
    }

    UUDirectory directory;
    if (!directory.Set(folder.c_str())) {
        return Fail(folder + ": folder name too long");
    }
    SKUTextTable* table = SKUTextTable::Create(directory, baseName.c_str());
    if (!table) {
        return Fail(text.string() + ": cannot be read, has a syntax error or holds no entry");
    }
    const uint32_t count = table->Count();
    SKUTextTable::Delete(table);

    UUDirectory cacheDirectory;
    if (!SKUTextTable::CacheDirectory(directory, cacheDirectory)) {
        return Fail("no cache folder");
    }
    const fs::path cache = std::string(cacheDirectory.Text()) + baseName + ".itx";
    if (!fs::is_regular_file(cache, error)) {
        return Fail("the table wrote no cache");
    }
    fs::copy_file(cache, output, fs::copy_options::overwrite_existing, error);
    if (error) {
        fs::remove(output, error);
        return Fail(output.string() + ": cannot be written");
    }
    std::printf("text-table: %s: %u texts\n", output.string().c_str(), count);
    return 0;
}
