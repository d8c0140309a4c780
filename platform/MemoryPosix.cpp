#include "platform/Memory.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

namespace plat {

namespace {

// Reads /proc/self/maps one character at a time through a fixed buffer, so
// that a check allocates nothing and needs no cache: every check sees the map
// as it is.
class MapsReader {
public:
    MapsReader() {
        do {
            fFd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        } while (fFd < 0 && errno == EINTR);
    }
    ~MapsReader() {
        if (fFd >= 0) {
            ::close(fFd);
        }
    }
    MapsReader(const MapsReader&) = delete;
    MapsReader& operator=(const MapsReader&) = delete;

    bool IsOpen() const { return fFd >= 0; }

    // The next character, or -1 at the end (or on a read error).
    int Next() {
        if (fPos == fLength) {
            ssize_t got;
            do {
                got = ::read(fFd, fBuffer, sizeof fBuffer);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                return -1;
            }
            fLength = got;
            fPos = 0;
        }
        return static_cast<unsigned char>(fBuffer[fPos++]);
    }

private:
    int fFd = -1;
    char fBuffer[4096];
    ssize_t fLength = 0;
    ssize_t fPos = 0;
};

int HexValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads a hexadecimal number and the character that ends it.
bool ReadHex(MapsReader& reader, uintptr_t& value, int& terminator) {
    value = 0;
    int digits = 0;
    for (;;) {
        const int c = reader.Next();
        const int digit = HexValue(c);
        if (digit < 0) {
            terminator = c;
            return digits > 0;
        }
        value = (value << 4) | static_cast<uintptr_t>(digit);
        ++digits;
    }
}

struct Mapping {
    uintptr_t fStart;
    uintptr_t fEnd;
    bool fReadable;
    bool fWritable;
};

// Reads one line "start-end perms ..." of the map; false at the end or when a
// line does not have that form.
bool ReadMapping(MapsReader& reader, Mapping& mapping) {
    int terminator = 0;
    if (!ReadHex(reader, mapping.fStart, terminator) || terminator != '-') {
        return false;
    }
    if (!ReadHex(reader, mapping.fEnd, terminator) || terminator != ' ') {
        return false;
    }
    const int r = reader.Next();
    const int w = reader.Next();
    if (r < 0 || w < 0) {
        return false;
    }
    mapping.fReadable = r == 'r';
    mapping.fWritable = w == 'w';
    for (int c = reader.Next(); c != '\n'; c = reader.Next()) {
        if (c < 0) {
            break;
        }
    }
    return true;
}

enum class Access { kRead, kWrite };

// The map lists its mappings in ascending address order, so the range is
// covered when consecutive mappings with the access reach from its start to
// its end without a gap.
bool RangeHasAccess(const void* address, size_t n, Access access) {
    if (n == 0) {
        return true;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    if (n - 1 > UINTPTR_MAX - start) {
        return false;
    }
    const uintptr_t last = start + (n - 1);

    MapsReader reader;
    if (!reader.IsOpen()) {
        return false;
    }
    uintptr_t cursor = start;
    Mapping mapping{};
    while (ReadMapping(reader, mapping)) {
        if (mapping.fEnd <= cursor) {
            continue;
        }
        if (mapping.fStart > cursor) {
            return false;
        }
        const bool allowed = access == Access::kRead ? mapping.fReadable : mapping.fWritable;
        if (!allowed) {
            return false;
        }
        if (mapping.fEnd - 1 >= last) {
            return true;
        }
        cursor = mapping.fEnd;
    }
    return false;
}

} // namespace

bool CanRead(const void* address, size_t n) {
    return RangeHasAccess(address, n, Access::kRead);
}

bool CanWrite(const void* address, size_t n) {
    return RangeHasAccess(address, n, Access::kWrite);
}

} // namespace plat
