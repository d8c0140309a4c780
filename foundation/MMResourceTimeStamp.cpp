/*
 * Packs calendar times into 32-bit stamps and looks up file names built from an extension and
 * number in an installed table. The look-up goes through the same name builder and compares text
 * only, so stamp values never affect its result. The table pointer is the one piece of shared
 * state and is atomic.
 */
#include "foundation/MMResourceTimeStamp.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char kTimeStampPrefix[] = "MM_TIMESTAMP";

// The empty name ends the look-up loop at once, so the pointer never has to be null.
const MMKnownTimeStamp kNoStamps[] = {{"", 0}};

std::atomic<const MMKnownTimeStamp*> gKnownStamps{kNoStamps};

uint32_t Field(int32_t value, uint32_t width, uint32_t shift) {
    // Masking stops an oversized value from spilling into the neighbouring field: year 2054 gives
    // 64, which masks to 0 and packs like 1990.
    return (static_cast<uint32_t>(value) & ((1u << width) - 1u)) << shift;
}

} // namespace

uint32_t MMPackTimeStamp(int32_t year, int32_t month0, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    return Field(second, 6, 0) | Field(minute, 6, 6) | Field(hour, 5, 12) | Field(day, 5, 17) |
           Field(month0, 4, 22) | Field(year - 1990, 6, 26);
}

uint32_t MMCurrentTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return MMPackTimeStamp(local.tm_year + 1900, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec);
}

bool MMTimeStampName(const char* extension, uint16_t fileNumber, char* name, uint32_t capacity) {
    if (name == nullptr || capacity == 0) {
        return false;
    }
    const int length = std::snprintf(name, capacity, "%s_%s_%04X", kTimeStampPrefix,
                                     extension != nullptr ? extension : "", static_cast<unsigned>(fileNumber));
    // snprintf returns the uncut length without the NUL, so a 21-character name needs capacity 22;
    // at 21 it counts as cut.
    return length >= 0 && static_cast<uint32_t>(length) < capacity;
}

void MMSetKnownTimeStamps(const MMKnownTimeStamp* table) {
    // Only the pointer is kept, so the table must outlive its use here.
    gKnownStamps.store(table != nullptr ? table : kNoStamps);
}

bool MMLookUpTimeStamp(const char* extension, uint16_t fileNumber, uint32_t firstStamp, uint32_t secondStamp) {
    // The stamps are carried for the look-up only: a file whose stamps differ
    // from the table's loads like any other.
    (void)firstStamp;
    (void)secondStamp;
    char name[kMMTimeStampNameCapacity];
    if (!MMTimeStampName(extension, fileNumber, name, sizeof name)) {
        return false;
    }
    for (const MMKnownTimeStamp* stamp = gKnownStamps.load(); stamp->fName != nullptr && stamp->fName[0] != '\0';
         ++stamp) {
        if (std::strcmp(stamp->fName, name) == 0) {
            return true;
        }
    }
    return false;
}

bool MMIsTimeStampName(const char* text) {
    return text != nullptr && std::strncmp(text, kTimeStampPrefix, sizeof kTimeStampPrefix - 1) == 0;
}

const char* MMRegisterTimeStampName() {
    return "MM_REGISTER_TIMESTAMP";
}
