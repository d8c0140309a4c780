#pragma once
// The program's own string resources and version resource: numbered texts and
// named version strings compiled into the program. A text file beside the
// program's sources lists them; the build turns it into a source file
// (cmake/StringTable.cmake, `pc_add_string_table`) that defines the table and
// registers it while the program's static objects are constructed, so the
// table is in place before main runs.
//
// Texts are 8-bit bytes of the system code page, NUL-terminated, stored in the
// program's read-only data; a lookup hands out a pointer to them, valid for
// the life of the process. Registration happens before main (single-threaded);
// afterwards any thread may look up.

#include <cstddef>
#include <cstdint>

namespace plat {

struct StringResource {
    uint16_t id;
    const char* text;
};

struct VersionString {
    const char* name; // for example "FileVersion"
    const char* text;
};

struct ResourceTable {
    const StringResource* strings;
    size_t stringCount;
    const VersionString* versions;
    size_t versionCount;
    // The version resource's translation: a language id (0x0409 for U.S.
    // English) and a code page (1252). A table without version strings may
    // leave both 0.
    uint16_t language;
    uint16_t codePage;
};

// A static object of the generated source: registers its table on
// construction and takes it out again on destruction. Tables registered
// earlier are searched first.
class ResourceRegistration {
public:
    explicit ResourceRegistration(const ResourceTable& table);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    friend struct ResourceChain;
    const ResourceTable& fTable;
    ResourceRegistration* fNext = nullptr;
};

// The text of string resource id, or null when the program has none.
const char* FindStringResource(uint16_t id);

// True when the program has a version resource (a table with at least one
// version string); gives its translation.
bool FindVersionTranslation(uint16_t& language, uint16_t& codePage);

// The version string of that name (ASCII case ignored), or null.
const char* FindVersionString(const char* name);

} // namespace plat
