#pragma once
// Numbered texts and the version resource.
//
// Numbered texts are grouped in lists of up to 1000 entries: number = list x
// 1000 + entry. The UUGet... lookups read the edition text table
// (SKUTextTable.h, UUEditionTextTable); the UULoad... lookups read the
// program's own string resources, compiled into the program
// (platform/Resources.h), which are numbered with the low 16 bits of the
// number (list 475 entry 0 is resource 16248, list 476 entry 0 is 17248).
//
// Every lookup copies the text into a UUFixedString (at most 255 bytes, whole
// characters) and returns true when the text exists; when it does not, the
// out text is empty, or the given default where one is taken.
//
// UUVersionInfo reads the strings of the program's version resource (a table
// compiled into the program beside its string resources).
//
// Threads: any thread may look up once the edition table is set (the lookups
// only read); a UUVersionInfo is used by one thread at a time.

#include "foundation/UUFixedString.h"
#include "foundation/UUPath.h"

#include <cstdint>

class ALAllocator;

bool UUGetString(uint32_t number, UUFixedString& out);
bool UUGetListString(uint32_t list, uint32_t entry, UUFixedString& out);
bool UUGetStringWithDefault(uint32_t number, UUFixedString& out, const char* defaultText);
bool UUGetListStringWithDefault(uint32_t list, uint32_t entry, UUFixedString& out, const char* defaultText);

bool UULoadString(uint32_t number, UUFixedString& out);
bool UULoadListString(uint32_t list, uint32_t entry, UUFixedString& out);

class UUVersionInfo {
public:
    // Reads the version resource of the file directory + name. Only the
    // program file itself has one (its compiled table); any other file, and a
    // program without version strings, gives an invalid object. The allocator
    // is the one the version block would come from; the compiled table needs
    // no block.
    UUVersionInfo(const UUDirectory& directory, const char* name, ALAllocator* allocator);

    bool IsValid() const { return fValid; }
    // Eight upper-case hexadecimal digits: the language's high and low byte,
    // then the code page's ("040904E4" for U.S. English, code page 1252);
    // empty when invalid.
    const char* Translation() const { return fTranslation; }

    // The version string of that name ("FileVersion", "Comments", ...): true
    // and the text, or false and an empty text.
    bool Query(const char* name, UUFixedString& out) const;

private:
    bool fValid = false;
    char fTranslation[9] = {};
};

// The same query for the program file itself.
bool UUGetProgramVersionString(const char* name, UUFixedString& out);
