#pragma once
// Paths, directories, directory walks and volumes.
//
// Every file of the system is named by a directory and a file name. Paths are
// native: the separator is '/', a directory always ends in '/', and it always
// starts at the file-system root "/" (anything else is stored as an empty
// directory). The root of a volume is its mount point. Path buffers hold up to
// the platform's path limit; a path that does not fit is never cut: the
// operation that would produce it fails instead.
//
// Text is in the system code page; the platform layer converts names at its
// edge. Directory names compare without regard to case (ASCII letters; the
// bytes of a double-byte character compare exactly).
//
// Every function returns false and leaves its outputs empty on failure; none
// shows anything. Any thread may call the free functions; the objects are
// plain values used by one thread at a time.

#include "foundation/UUList.h"
#include "platform/File.h"

#include <cstdint>

// Capacity of a path buffer in bytes, the terminating NUL included.
inline constexpr uint32_t kUUPathCapacity = plat::kPathMax;
inline constexpr char kUUPathSeparator = '/';

// A path or file name: a NUL-terminated text, empty after construction.
class UUPathName {
public:
    UUPathName() { fText[0] = '\0'; }
    explicit UUPathName(const char* text) { Set(text); }

    // Copies the text (null: empty). A text that does not fit leaves the name
    // empty and returns false: a cut path would name another file.
    bool Set(const char* text);
    void Clear() { fText[0] = '\0'; }
    bool IsSet() const { return fText[0] != '\0'; }
    const char* Text() const { return fText; }
    uint32_t Length() const;

private:
    char fText[kUUPathCapacity];
};

// A directory: a path that ends in '/' and starts with "/", else empty.
class UUDirectory {
public:
    UUDirectory() { fText[0] = '\0'; }
    explicit UUDirectory(const char* text) { Set(text); }

    // Copies the text, appends '/' when it does not end in one, and keeps it
    // only when it starts at the root; otherwise, and when it does not fit,
    // the directory becomes empty. Returns IsSet().
    bool Set(const char* text);
    void Clear() { fText[0] = '\0'; }
    bool IsSet() const { return fText[0] != '\0'; }
    const char* Text() const { return fText; }
    uint32_t Length() const;

    // Equal when both are empty, or both are set and equal ignoring case.
    bool operator==(const UUDirectory& other) const;

private:
    char fText[kUUPathCapacity];
};

// Length of the root at the start of text: 1 for "/", 0 when there is none.
uint32_t UURootLength(const char* text);

// ----------------------------------------------------------------------------
// Directory walks

// One entry of a walked directory.
struct UUDirectoryEntry {
    UUPathName fName;
    bool fIsFile = false;  // false for a directory
    bool fIsLink = false;  // the entry itself is a symbolic link (fIsFile tells what it leads to)
    int32_t fSize = -1;    // bytes, at most INT32_MAX; -1 for a directory
    uint32_t fDateTime = 0; // last write: DOS date (high 16 bits), DOS time (low); 0 for a directory
};

// Receives each entry of a walked directory; false stops the walk.
class UUDirectoryEntryProcessor {
public:
    virtual ~UUDirectoryEntryProcessor() = default;
    virtual bool Visit(const UUDirectoryEntry& entry) = 0;
};

// Walks a tree breadth-first: directories wait in a first-in first-out queue
// that starts with the start directory; each file goes to VisitFile with the
// directory being walked, each subdirectory joins the end of the queue. No
// symbolic link is followed: a subdirectory reached through one is not
// entered and a file reached through one is not visited, so the walk never
// leaves its tree and never loops (what a link inside the tree leads to is
// met at its own place).
class RecursiveDirectoryEntryProcessor : public UUDirectoryEntryProcessor {
public:
    // Walks the tree under start; false when a visit stopped the walk or the
    // start directory does not exist.
    bool Walk(const UUDirectory& start);

    bool Visit(const UUDirectoryEntry& entry) override;
    virtual bool VisitFile(const UUDirectory& directory, const UUDirectoryEntry& entry) = 0;

protected:
    UUList<UUDirectory> fQueue;
};

// ----------------------------------------------------------------------------
// Volumes

struct UUVolumeEntry {
    UUDirectory fRoot;  // the mount point
    UUPathName fLabel;  // empty when the volume has none
};

class UUVolumeEntryProcessor {
public:
    virtual ~UUVolumeEntryProcessor() = default;
    // False stops the enumeration.
    virtual bool Visit(const UUVolumeEntry& entry) = 0;
};

// Finds the first volume whose label equals the wanted one ignoring case.
class FSMatchVolumeName : public UUVolumeEntryProcessor {
public:
    explicit FSMatchVolumeName(const char* labelWanted);
    bool Visit(const UUVolumeEntry& entry) override;
    const UUDirectory& RootFound() const { return fRootFound; }

private:
    UUDirectory fRootFound;
    UUPathName fLabelWanted;
};

// ----------------------------------------------------------------------------
// Files and directories

// True when the directory is set and exists.
bool UUDirectoryExists(const UUDirectory& directory);
// True when the directory exists and is the root "/".
bool UUIsRootDirectory(const UUDirectory& directory);
// path = directory + name when the directory exists and the result fits;
// else empty. True when the path is not empty.
bool UUJoinPath(UUPathName& path, const UUDirectory& directory, const char* name);
// True when both are set and a file (not a directory) of that name exists.
bool UUFileExists(const UUDirectory& directory, const char* name);
// True when the file exists and is marked read-only (no write permission bit).
bool UUIsReadOnlyFile(const UUDirectory& directory, const char* name);
// size = -1 first; when the file exists, its size (INT32_MAX for a file of 2
// GB or more). True when the file was found.
bool UUGetFileSize(const UUDirectory& directory, const char* name, int32_t& size);
// out = directory + name as a directory when that directory exists.
bool UUMakeSubdirectoryPath(const UUDirectory& directory, const char* name, UUDirectory& out);
// Creates directory + name; true and the new directory on success.
bool UUCreateSubdirectory(const UUDirectory& directory, const char* name, UUDirectory& out);
// True when the file was deleted or did not exist; false when the directory
// does not exist or the file could not be deleted.
bool UUDeleteFile(const UUDirectory& directory, const char* name);
// Renames a file within the directory; fails when the new name exists.
bool UURenameFile(const UUDirectory& directory, const char* oldName, const char* newName);

// Splits an existing directory into its last component and its parent; the
// root gives name "/" and an empty parent.
bool UUSplitDirectory(const UUDirectory& directory, UUPathName& name, UUDirectory& parent);
// An existing directory gives itself and an empty name; otherwise the text up
// to the last '/' (an existing directory) and the rest as the name.
bool UUSplitPath(const char* fullPath, UUDirectory& directory, UUPathName& name);
// Resolves a path against a base directory. A path that starts with neither
// ':' nor '.' is absolute (UUSplitPath). ":a:b" is the colon form, each ':'
// going up one level after the first; "./a", "../a/b" are converted to it
// component by component. Names that are existing subdirectories are entered;
// a name that is not must come last and becomes the file name.
bool UUResolvePath(const char* path, const UUDirectory& base, UUDirectory& directory, UUPathName& name);

// ----------------------------------------------------------------------------
// Special folders

bool UUGetProgramDirectoryAndName(UUDirectory& directory, UUPathName& name);
bool UUGetProgramDirectory(UUDirectory& directory);
// The texts as the system gives them (not made directories); false and empty
// when there is none or it does not fit. The "Windows folder", where shared
// settings files live, is the user's configuration folder.
bool UUGetCurrentDirectory(UUPathName& path);
bool UUGetTempDirectory(UUPathName& path);
bool UUGetWindowsDirectory(UUPathName& path);
bool UUSetCurrentDirectory(const UUDirectory& directory);
// The user's desktop folder; false when it does not exist.
bool UUGetDesktopDirectory(UUDirectory& directory);
// The path as the system's programs should be given it. File systems here have
// no short names, so this is the joined path itself.
bool UUGetShortPath(const UUDirectory& directory, UUPathName& path);
bool UUGetShortPath(const UUDirectory& directory, const char* name, UUPathName& path);

// ----------------------------------------------------------------------------
// Walks and volumes

// Gives every entry of the directory except "." and ".." to the processor, in
// the order the system lists them. False when the directory does not exist or
// the processor stopped the walk. Entries that cannot be examined (a dangling
// link) are left out.
bool UUWalkDirectory(const UUDirectory& directory, UUDirectoryEntryProcessor& processor);

// Gives the mounted volumes to the processor: first the fixed, optical and
// other local volumes, then the network volumes; removable volumes are never
// examined. False when the processor stopped it or no volume list exists.
bool UUEnumerateVolumes(UUVolumeEntryProcessor& processor);
// The root of the first volume whose label equals the text ignoring case.
bool UUFindVolumeByLabel(const char* label, UUDirectory& root);
// The label of the volume that holds the directory (the volume whose root is
// the nearest one above it).
bool UUVolumeLabelOfPath(const UUDirectory& directory, UUPathName& label);
