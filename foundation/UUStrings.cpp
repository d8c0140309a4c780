/*
 * Looks up texts by number in the edition text table or the program's string resources, and by
 * name in its version resource. The list forms fold list and entry into one number and end in the
 * plain lookups. Each lookup clears the out text before it searches, so a miss cannot leave an
 * older text behind. UUVersionInfo settles its validity once, in the constructor, and Query relies
 * on that flag.
 */
#include "foundation/UUStrings.h"

#include "foundation/SKUTextTable.h"
#include "platform/Resources.h"

#include <cstring>

namespace {

uint32_t ListNumber(uint32_t list, uint32_t entry) {
    // List 475 entry 3 gives 475003. Entry 1000 would give 476000, which is entry 0 of list 476,
    // so entries must stay below 1000.
    return list * 1000 + entry;
}

} // namespace

bool UUGetString(uint32_t number, UUFixedString& out) {
    out.Clear();
    const SKUTextTable* table = UUEditionTextTable();
    // A missing table is answered like a missing number.
    const char* text = table ? table->Find(number) : nullptr;
    if (!text) {
        return false;
    }
    out.Set(text);
    return true;
}

bool UUGetListString(uint32_t list, uint32_t entry, UUFixedString& out) {
    return UUGetString(ListNumber(list, entry), out);
}

bool UUGetStringWithDefault(uint32_t number, UUFixedString& out, const char* defaultText) {
    if (UUGetString(number, out)) {
        return true;
    }
    // The result stays false although out now holds a text, so the caller can tell the default
    // from a found one.
    out.Set(defaultText);
    return false;
}

bool UUGetListStringWithDefault(uint32_t list, uint32_t entry, UUFixedString& out, const char* defaultText) {
    return UUGetStringWithDefault(ListNumber(list, entry), out, defaultText);
}

bool UULoadString(uint32_t number, UUFixedString& out) {
    out.Clear();
    // Numbers that differ by a multiple of 65536 reach the same resource.
    const char* text = plat::FindStringResource(static_cast<uint16_t>(number & 0xFFFFu));
    if (!text) {
        return false;
    }
    out.Set(text);
    return true;
}

bool UULoadListString(uint32_t list, uint32_t entry, UUFixedString& out) {
    return UULoadString(ListNumber(list, entry), out);
}

UUVersionInfo::UUVersionInfo(const UUDirectory& directory, const char* name, ALAllocator*) {
    UUPathName path;
    UUDirectory programDirectory;
    UUPathName programName;
    UUPathName programPath;
    // The operands run left to right, so strcmp sees two completely built paths. It compares exact
    // bytes: another spelling of the program's path leaves the object invalid.
    if (!name || !UUJoinPath(path, directory, name) || !UUGetProgramDirectoryAndName(programDirectory, programName) ||
        !UUJoinPath(programPath, programDirectory, programName.Text()) ||
        std::strcmp(path.Text(), programPath.Text()) != 0) {
        return;
    }
    uint16_t language = 0;
    uint16_t codePage = 0;
    if (!plat::FindVersionTranslation(language, codePage)) {
        return;
    }
    const char* digits = "0123456789ABCDEF";
    const uint8_t bytes[4] = {static_cast<uint8_t>(language >> 8), static_cast<uint8_t>(language & 0xFF),
                              static_cast<uint8_t>(codePage >> 8), static_cast<uint8_t>(codePage & 0xFF)};
    for (int i = 0; i < 4; ++i) {
        // High nibble first: for i = 1 and byte 0x09, positions 2 and 3 receive '0' and '9'.
        fTranslation[2 * i] = digits[bytes[i] >> 4];
        fTranslation[2 * i + 1] = digits[bytes[i] & 15];
    }
    fTranslation[8] = '\0';
    // Set last, so every early return leaves the object invalid with an empty translation.
    fValid = true;
}

bool UUVersionInfo::Query(const char* name, UUFixedString& out) const {
    out.Clear();
    const char* text = fValid ? plat::FindVersionString(name) : nullptr;
    if (!text) {
        return false;
    }
    out.Set(text);
    return true;
}

bool UUGetProgramVersionString(const char* name, UUFixedString& out) {
    UUDirectory directory;
    UUPathName programName;
    if (!UUGetProgramDirectoryAndName(directory, programName)) {
        out.Clear();
        return false;
    }
    // The constructor does not use its allocator argument, so null is enough here.
    UUVersionInfo info(directory, programName.Text(), nullptr);
    return info.Query(name, out);
}
