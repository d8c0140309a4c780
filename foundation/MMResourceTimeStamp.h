#pragma once
// Time stamps of resource files: the packed form of the two stamps in every
// resource file header, the packing of the local time now, and the names under
// which an edition knows the stamps of the data files it was built with.
//
// Packed stamp (u32), fields from the lowest bit, each value masked to its
// width before it is shifted into place:
//
//   bits    field
//   0-5     seconds (0 to 59)
//   6-11    minutes (0 to 59)
//   12-16   hours (0 to 23)
//   17-21   day of the month (1 to 31)
//   22-25   month, 0 for January to 11 for December
//   26-31   years since 1990
//
// A stamp's name is "MM_TIMESTAMP", the file's three-letter extension and its
// file number as four upper-case hexadecimal digits, joined by underscores:
// "MM_TIMESTAMP_MMP_00C8" for picture file 200. Stamps never decide whether a
// file is accepted: the look-up changes nothing.
//
// Threads: any thread may pack and name stamps. The known-stamps table is set
// once at start-up, before the stage thread runs, and only read afterwards.

#include <cstdint>

// Room for a stamp name, terminating NUL included.
inline constexpr uint32_t kMMTimeStampNameCapacity = 32;

// Packs a date and time; month0 counts from 0 for January.
uint32_t MMPackTimeStamp(int32_t year, int32_t month0, int32_t day, int32_t hour, int32_t minute, int32_t second);

// The local time now, packed.
uint32_t MMCurrentTimeStamp();

// Writes the stamp name of the file into name (capacity bytes, at least
// kMMTimeStampNameCapacity for any three-letter extension). False when it did
// not fit (the text is then cut and terminated).
bool MMTimeStampName(const char* extension, uint16_t fileNumber, char* name, uint32_t capacity);

// One known stamp; a table of them ends with an entry whose name is empty.
struct MMKnownTimeStamp {
    const char* fName;
    uint32_t fStamp;
};

// Installs the edition's table of known stamps (null: none, the default).
void MMSetKnownTimeStamps(const MMKnownTimeStamp* table);

// Forms the file's stamp name and searches the known stamps for it. Loaders
// call it after opening a file with the file's two header stamps (scripts
// with 0 for both). True when the name is known; nothing depends on it.
bool MMLookUpTimeStamp(const char* extension, uint16_t fileNumber, uint32_t firstStamp, uint32_t secondStamp);

// True when the text begins with "MM_TIMESTAMP".
bool MMIsTimeStampName(const char* text);

// The text "MM_REGISTER_TIMESTAMP".
const char* MMRegisterTimeStampName();
